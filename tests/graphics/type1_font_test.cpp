// The Type 1 reader of the font object on real programs (fonts-urw-base35, TeX's) and their
// t1utils variants (hexadecimal eexec, PFB segments, lenIV 0 and -1, seac, custom encodings),
// glyph by glyph against FreeType, and on broken programs.
#include "graphics/obj_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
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

// Gives a null reference when the file does not open or the reader refuses it, so callers assert
// on the result. The stream is opened and closed here. The open is checked with EXPECT because
// ASSERT returns without a value and would not compile in a function that returns one.
ObjRef<ObjFont> readFile(const fs::path& path) {
    ObjRef<ObjFont> font = ObjRef<ObjFont>::adopt(new ObjFont(nullptr));
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    const bool ok = f && font->readType1File(f);
    if (f)
        std::fclose(f);
    return ok ? font : ObjRef<ObjFont>();
}

// The text of a decrypted Type 1 charstring as t1disasm prints it: each operator on a line of
// its own after its operands.
std::string disassemble(const uint8_t* p, int32_t length) {
    // Indexed by the operator byte. Null entries print as UNKNOWN_ and the number; the one at 12
    // is not reached, since 12 introduces a two-byte operator that goes through escaped().
    static const char* const one[32] = {
        nullptr,   "hstem",     nullptr,     "vstem",    "vmoveto", "rlineto", "hlineto",
        "vlineto", "rrcurveto", "closepath", "callsubr", "return",  nullptr,   "hsbw",
        "endchar", nullptr,     nullptr,     nullptr,    nullptr,   nullptr,   nullptr,
        "rmoveto", "hmoveto",   nullptr,     nullptr,    nullptr,   nullptr,   nullptr,
        nullptr,   nullptr,     "vhcurveto", "hvcurveto"};
    auto escaped = [](int op) -> std::string {
        switch (op) {
        case 0:
            return "dotsection";
        case 1:
            return "vstem3";
        case 2:
            return "hstem3";
        case 6:
            return "seac";
        case 7:
            return "sbw";
        case 12:
            return "div";
        case 16:
            return "callothersubr";
        case 17:
            return "pop";
        case 33:
            return "setcurrentpoint";
        default:
            return "escape_" + std::to_string(op);
        }
    };
    std::string out, line;
    for (int32_t i = 0; i < length;) {
        const int v = p[i++];
        if (v >= 32) {
            long n = 0;
            if (v <= 246) {
                // One byte holds -107 to 107: 32 - 139 and 246 - 139.
                n = v - 139;
            } else if (v <= 250) {
                // Two bytes hold 108 to 1131: 248 10 is 256 + 10 + 108 = 374, and in the next
                // branch 252 10 is -374. A second byte beyond the end counts as 0, so nothing is
                // read past length.
                n = (v - 247) * 256 + (i < length ? p[i++] : 0) + 108;
            } else if (v <= 254) {
                n = -(v - 251) * 256 - (i < length ? p[i++] : 0) - 108;
            } else {
                // The byte 255 leads a signed 32-bit number, high byte first. It is gathered
                // unsigned, so shifting does not touch a sign bit, then converted: 255 255 255 254
                // after it gives -2.
                uint32_t u = 0;
                for (int k = 0; k < 4; ++k)
                    u = (u << 8) | (i < length ? p[i++] : 0);
                n = int32_t(u);
            }
            line += std::to_string(n) + " ";
            continue;
        }
        std::string op;
        if (v == 12)
            op = escaped(i < length ? p[i++] : -1);
        else
            op = one[v] ? one[v] : "UNKNOWN_" + std::to_string(v);
        out += line + op + "\n";
        line.clear();
    }
    // Operands without a closing operator are kept in the result, so a truncated charstring shows
    // up as a difference.
    return out + line;
}

// Charstrings ("/name {" ... "}ND") and subroutines ("dup n {" ... "}NP") of t1disasm's text.
void readDisassembly(const std::string& text, std::map<std::string, std::string>& glyphs,
                     std::map<int, std::string>& subrs) {
    std::istringstream in(text);
    std::string line, key, body;
    // A scan in two states. Outside, lines are ignored until an opening one sets the key; inside,
    // they collect in body until a closing one files it. isSubr, set by the opening line, decides
    // which map receives it.
    bool inside = false, isSubr = false;
    while (std::getline(in, line)) {
        if (!inside) {
            if (line.size() > 3 && line[0] == '/' && line.compare(line.size() - 2, 2, " {") == 0) {
                // Drops the slash and the final " {": "/A {" has four characters and gives A.
                key = line.substr(1, line.size() - 3), isSubr = false, inside = true;
            } else if (line.rfind("dup ", 0) == 0 && line.size() > 6 &&
                       line.compare(line.size() - 2, 2, " {") == 0) {
                // "dup 5 {" has seven characters and leaves 5 for stoi. Encoding entries such as
                // "dup 65 /A put" also begin with dup, but lack the brace and are passed over.
                key = line.substr(4, line.size() - 6), isSubr = true, inside = true;
            }
            body.clear();
            continue;
        }
        if (line == "\t}ND" || line == "\t}NP" || line == "\t} ND" || line == "\t} NP") {
            if (isSubr)
                subrs[std::stoi(key)] = body;
            else
                glyphs[key] = body;
            inside = false;
            continue;
        }
        // Indentation goes and the line end is put back, so a body has the same form as the result
        // of disassemble().
        body += line.substr(line.find_first_not_of('\t')) + "\n";
    }
}

void expectGlyphsMatch(ObjFont& font, const fs::path& path, int first, int count) {
    const std::vector<OracleGlyph> oracle = runGlyphOracle(path, first, count);
    ASSERT_FALSE(oracle.empty());
    for (const OracleGlyph& g : oracle) {
        const uint8_t* data = nullptr;
        // Looked up by name, so the order of glyphs in the store need not agree with the numbering
        // of the oracle. A failed ASSERT leaves just this function; the calling test goes on to
        // its next file.
        const int32_t length =
            font.store()->findByName(g.name.c_str(), int32_t(g.name.size()), &data, nullptr);
        ASSERT_GT(length, 0) << g.name;
        bool ok = false;
        ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(new ObjChar(
            uint32_t(g.gid), 0, data, length, *font.store(), &ok, ObjChar::Outline::AsDrawn));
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

// TeX's fonts carry what the URW programs never use: flex through the other subroutines and
// div (Computer Modern), div and the three-stem hints in quantity (Latin Modern).
TEST(Type1Font, TeXFilesMatchFreeType) {
    const char* const files[] = {
        "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb",
        "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmmi10.pfb",
        "/usr/share/texmf/fonts/type1/public/lm/lmr10.pfb"};
    int read = 0;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // An absent font is passed over so that the others are still compared, and the test counts
        // as skipped when none was read. The URW test above instead skips at the first absent
        // font.
        if (!fs::exists(file))
            continue;
        ObjRef<ObjFont> font = readFile(file);
        ASSERT_TRUE(font);
        expectGlyphsMatch(*font, file, 0, 400);
        ++read;
    }
    if (read == 0)
        GTEST_SKIP() << "texlive-base and lmodern not installed";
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
    // Glyph 31 also falls in the range 0 to 59 of the loop; alone, it ties a failure to the accent
    // placement.
    expectGlyphsMatch(*seac, dir / "seac.pfa", 31, 1);
    // An encoding array of the program gives the glyph names by code.
    ObjRef<ObjFont> custom = readFile(dir / "custom.pfa");
    ASSERT_TRUE(custom);
    ASSERT_EQ(custom->codeNames().size(), 256u);
    EXPECT_EQ(custom->codeNames()[200], "A");
    EXPECT_EQ(custom->codeNames()[201], "acute");
    // Code 65 is A in the standard encoding, so B here shows that the names come from the
    // program's own array.
    EXPECT_EQ(custom->codeNames()[65], "B");
    EXPECT_EQ(custom->codeNames()[0], ".notdef");
}

// Every decrypted charstring and subroutine the reader stores, in t1disasm's words.
TEST(Type1Font, DecryptedCharstringsEqualT1disasm) {
    if (!fptest::haveProgram("t1disasm") || !fs::exists(kNimbusSans))
        GTEST_SKIP() << "t1utils or fonts-urw-base35 not installed";
    fptest::TempDir dir;
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/t1_variants.py").string(),
         kNimbusSans, dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    struct Case {
        fs::path file;
    };
    // With lenIV -1 charstrings are stored unencrypted and with 0 no random bytes lead them, so
    // these two files cover the special paths of decryption beside the ordinary URW programs.
    for (const Case& c :
         {Case{kNimbusSans}, Case{"/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1"},
          Case{dir / "lenivm1.pfa"}, Case{dir / "leniv0.pfa"}}) {
        SCOPED_TRACE(c.file.string());
        const fptest::RunResult text = fptest::runProgram({"t1disasm", c.file.string()});
        ASSERT_EQ(text.exitCode, 0);
        std::map<std::string, std::string> glyphs;
        std::map<int, std::string> subrs;
        readDisassembly(text.out, glyphs, subrs);
        // Guards the loops below: had readDisassembly recognised nothing, they would compare
        // nothing and still pass.
        ASSERT_GT(glyphs.size(), 200u);
        ASSERT_FALSE(subrs.empty());
        ObjRef<ObjFont> font = readFile(c.file);
        ASSERT_TRUE(font);
        FontStore& store = *font->store();
        // Equal counts together with every listed name being found mean that the store holds no
        // glyph t1disasm does not show.
        EXPECT_EQ(store.glyphCount(), int32_t(glyphs.size()));
        int compared = 0;
        for (const auto& [name, body] : glyphs) {
            const uint8_t* data = nullptr;
            const int32_t length =
                store.findByName(name.c_str(), int32_t(name.size()), &data, nullptr);
            ASSERT_GT(length, 0) << name;
            EXPECT_EQ(disassemble(data, length), body) << name;
            ++compared;
        }
        EXPECT_EQ(store.subrCount(), int32_t(subrs.size()));
        for (const auto& [index, body] : subrs) {
            const uint8_t* data = nullptr;
            // Subroutines are fetched by the number t1disasm prints, so a shift in numbering shows
            // as differing text even where the count agrees.
            const int32_t length = store.getSubr(index, &data, 0);
            ASSERT_GT(length, 0) << index;
            EXPECT_EQ(disassemble(data, length), body) << "subr " << index;
        }
        EXPECT_EQ(compared, int(glyphs.size()));
    }
}

} // namespace
