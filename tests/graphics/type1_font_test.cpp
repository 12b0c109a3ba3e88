// The Type 1 reader of the font object on real programs (fonts-urw-base35) and their t1utils
// variants (hexadecimal eexec, PFB segments, lenIV 0 and -1, seac, custom encodings), glyph by
// glyph against FreeType, and on broken programs.
#include "graphics/obj_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/font_store.h"
#include "graphics/obj_char.h"
#include "graphics/obj_graphic.h"
#include "graphics/support/glyph_oracle.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace graphicstest;

namespace {

const char* const kNimbusSans = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

ObjRef<ObjFont> readFile(const fs::path& path) {
    ObjRef<ObjFont> font = ObjRef<ObjFont>::adopt(new ObjFont(nullptr));
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    const bool ok = f && font->readType1File(f);
    if (f)
        std::fclose(f);
    return ok ? font : ObjRef<ObjFont>();
}

void expectGlyphsMatch(ObjFont& font, const fs::path& path, int first, int count) {
    const std::vector<OracleGlyph> oracle = runGlyphOracle(path, first, count);
    ASSERT_FALSE(oracle.empty());
    for (const OracleGlyph& g : oracle) {
        const uint8_t* data = nullptr;
        const int32_t length =
            font.store()->findByName(g.name.c_str(), int32_t(g.name.size()), &data, nullptr);
        ASSERT_GT(length, 0) << g.name;
        bool ok = false;
        ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(
            new ObjChar(uint32_t(g.gid), 0, data, length, *font.store(), &ok, false));
        ASSERT_TRUE(ok) << g.name;
        expectSameGlyph(*ch, g, 100.0, true, true);
    }
}

TEST(Type1Font, UrwFilesMatchFreeType) {
    for (const char* file : {kNimbusSans, "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1",
                             "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1"}) {
        SCOPED_TRACE(file);
        if (!fs::exists(file))
            GTEST_SKIP() << "fonts-urw-base35 not installed";
        ObjRef<ObjFont> font = readFile(file);
        ASSERT_TRUE(font);
        ASSERT_NE(font->fontMatrix(), nullptr);
        EXPECT_NEAR(font->fontMatrix()->m00, 0.001, 1e-12);
        expectGlyphsMatch(*font, file, 0, 400);
    }
}

TEST(Type1Font, T1utilsVariantsMatchFreeType) {
    if (!fs::exists(kNimbusSans) || !fptest::haveProgram("t1asm"))
        GTEST_SKIP() << "fonts-urw-base35 or t1utils not installed";
    fptest::TempDir dir;
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/t1_variants.py").string(),
         kNimbusSans, dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const char* name : {"hex.pfa", "bin.pfb", "leniv0.pfa", "lenivm1.pfa", "seac.pfa"}) {
        SCOPED_TRACE(name);
        ObjRef<ObjFont> font = readFile(dir / name);
        ASSERT_TRUE(font);
        expectGlyphsMatch(*font, dir / name, 0, 60);
    }
    // The seac glyph: the accent placed by (adx + the glyph's side bearing).
    ObjRef<ObjFont> seac = readFile(dir / "seac.pfa");
    ASSERT_TRUE(seac);
    expectGlyphsMatch(*seac, dir / "seac.pfa", 31, 1);
    // An encoding array of the program gives the glyph names by code.
    ObjRef<ObjFont> custom = readFile(dir / "custom.pfa");
    ASSERT_TRUE(custom);
    ASSERT_EQ(custom->codeNames().size(), 256u);
    EXPECT_EQ(custom->codeNames()[200], "A");
    EXPECT_EQ(custom->codeNames()[201], "acute");
    EXPECT_EQ(custom->codeNames()[65], "B");
    EXPECT_EQ(custom->codeNames()[0], ".notdef");
}

} // namespace
