// Glyph outlines of real font programs against FreeType's unscaled outlines and fontTools' pens
// (tests/graphics/glyph_oracle.py), and the readers' edge cases on hand-made programs.
#include "graphics/obj_char.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/lc_bpath.h"
#include "graphics/cff_reader.h"
#include "graphics/font_store.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/support/cff_program.h"
#include "graphics/support/glyph_oracle.h"
#include "graphics/truetype_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace graphicstest;

namespace {

std::vector<uint8_t> readBytes(const fs::path& p) {
    const std::string s = fptest::readFile(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct FontCase {
    const char* file;
    int first, count;
};

class TrueTypeGlyphs : public ::testing::TestWithParam<FontCase> {};

TEST_P(TrueTypeGlyphs, MatchFreeTypeAndFontTools) {
    const FontCase c = GetParam();
    const fs::path font = c.file;
    if (!fs::exists(font))
        GTEST_SKIP() << "font not installed: " << font;
    const std::vector<uint8_t> program = readBytes(font);
    bool ok = false;
    TrueTypeReader reader(program.data(), int64_t(program.size()), &ok);
    ASSERT_TRUE(ok);
    const double scale = 100000.0 / reader.unitsPerEm;
    const std::vector<OracleGlyph> oracle = runGlyphOracle(font, c.first, c.count);
    ASSERT_FALSE(oracle.empty());
    for (const OracleGlyph& g : oracle) {
        bool built = false;
        ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(
            new ObjChar(uint32_t(g.gid), 0, reader, &built, ObjChar::Outline::AsDrawn));
        ASSERT_TRUE(built) << g.name;
        // fontTools and FreeType agree on every glyph but overlapping composites; compare
        // areas where the outline is a plain set of contours.
        expectSameGlyph(*ch, g, scale, std::fabs(g.ftArea - g.toolsArea) < 1.0, false);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, TrueTypeGlyphs,
    ::testing::Values(FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 900},
                      FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 300, 400},
                      FontCase{"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0,
                               700}));

class CffGlyphs : public ::testing::TestWithParam<FontCase> {};

TEST_P(CffGlyphs, MatchFreeTypeAndFontTools) {
    const FontCase c = GetParam();
    const fs::path font = c.file;
    if (!fs::exists(font))
        GTEST_SKIP() << "font not installed: " << font;
    const std::vector<uint8_t> program = readBytes(font);
    const CffProgram found(program);
    ASSERT_TRUE(found.ok());
    ASSERT_NE(found.cff(), nullptr);
    CFFReader& cff = *found.cff();
    ObjRef<FontStore> store = ObjRef<FontStore>::adopt(new FontStore());
    store->loadCFF(cff, FontStore::GlyphKeys::ByCode);
    const std::vector<OracleGlyph> oracle = runGlyphOracle(font, c.first, c.count);
    ASSERT_FALSE(oracle.empty());
    for (const OracleGlyph& g : oracle) {
        const uint8_t* data = nullptr;
        const int32_t length = cff.charStrings().entry(uint32_t(g.gid), &data);
        ASSERT_GT(length, 0);
        const uint32_t key = cff.cidKeyed ? cff.sidOfGlyph(uint32_t(g.gid)) : uint32_t(g.gid);
        bool built = false;
        // CFF charstrings carry widths only as deltas: the advance comes from hmtx.
        ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(
            new ObjChar(key, g.advance, data, length, *store, &built, ObjChar::Outline::AsDrawn));
        ASSERT_TRUE(built) << g.name;
        expectSameGlyph(*ch, g, 100.0, true, true);
    }
}

// The Type 2 operators no installed font uses (the flex, arithmetic and stack operators, 16.16
// operands, endchar as seac, masks after implicit stems, nested subroutines), in a font made by
// tests/graphics/charstring_operators.py; fontTools reads no arithmetic operator.
TEST(Type2Charstrings, RareOperatorsMatchFreeTypeAndFontTools) {
    fptest::TempDir dir;
    const fs::path font = dir.path() / "operators.otf";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/graphics/charstring_operators.py").string(), font.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const std::vector<uint8_t> program = readBytes(font);
    bool ok = false;
    TrueTypeReader reader(program.data(), int64_t(program.size()), &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(reader.cff(), nullptr);
    CFFReader& cff = *reader.cff();
    // By name, as a page's simple font holds it: seac finds its base and accent by name.
    ObjRef<FontStore> store = ObjRef<FontStore>::adopt(new FontStore());
    store->loadCFF(cff, FontStore::GlyphKeys::ByName);
    const std::vector<OracleGlyph> oracle = runGlyphOracle(font, 0, 100);
    ASSERT_EQ(oracle.size(), size_t(std::count(made.out.begin(), made.out.end(), '\n')));
    for (const OracleGlyph& g : oracle) {
        const uint8_t* data = nullptr;
        const int32_t length = cff.charStrings().entry(uint32_t(g.gid), &data);
        ASSERT_GT(length, 0);
        bool built = false;
        ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(new ObjChar(
            uint32_t(g.gid), g.advance, data, length, *store, &built, ObjChar::Outline::AsDrawn));
        ASSERT_TRUE(built) << g.name;
        // FreeType's unscaled points are whole units: for 16.16 operands fontTools' exact
        // area judges.
        OracleGlyph judged = g;
        if (!std::isnan(g.toolsArea) && std::fabs(g.ftArea - g.toolsArea) >= 1.0)
            judged.ftArea = g.toolsArea;
        expectSameGlyph(*ch, judged, 100.0, true, true);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, CffGlyphs,
    ::testing::Values(
        FontCase{"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, 900},
        FontCase{"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf", 0, 400},
        FontCase{"/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", 200, 300},
        // CID-keyed, with Font DICT subroutines
        FontCase{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, 300},
        FontCase{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 20000, 600},
        FontCase{"/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 60000, 300}));

} // namespace
