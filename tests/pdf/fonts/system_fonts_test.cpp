// System fonts through the host: lists per code page against fontconfig, fonts made from system
// fonts against pdffonts, pdftotext and the renderers, and installed programs embedded.
#include "pdf/fonts/system_fonts.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/fonts/support/font_test_support.h"
#include "support/test_support.h"

using namespace fonttest;

namespace {

std::set<std::string> namesOf(const std::vector<SystemFontEntry>& list) {
    std::set<std::string> out;
    for (const auto& e : list)
        out.insert(ASAtomGetString(e.name));
    return out;
}

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.insert(line);
    return out;
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

} // namespace

TEST(SystemFonts, ListsPerCodePageAgreeWithFontconfig) {
    bindHost();
    const auto roman = namesOf(enumSystemFonts(0));
    const auto symbolic = namesOf(enumSystemFonts(6));
    const auto japanese = enumSystemFonts(2);
    const auto all = enumSystemFonts(-1);
    EXPECT_TRUE(roman.count("DejaVuSans"));
    EXPECT_TRUE(roman.count("NimbusSans-Regular"));
    EXPECT_TRUE(symbolic.count("StandardSymbolsPS"));
    EXPECT_TRUE(symbolic.count("D050000L"));
    EXPECT_FALSE(symbolic.count("DejaVuSans"));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return std::strcmp(ASAtomGetString(a.name), ASAtomGetString(b.name)) < 0;
    }));
    // Every font fontconfig lists in a usable format is there once per face.
    auto fc = fptest::runProgram(
        {"fc-list", "--format", "%{file}|%{index}|%{postscriptname}|%{fontformat}\n"});
    int usable = 0;
    for (const std::string& l : lines(fc.out)) {
        const size_t last = l.rfind('|');
        const std::string format = l.substr(last + 1);
        const std::string ps = l.substr(0, last).substr(l.substr(0, last).rfind('|') + 1);
        if (!ps.empty() && (format == "TrueType" || format == "CFF" || format == "Type 1" ||
                            format == "CID Type 1"))
            ++usable;
    }
    EXPECT_EQ(static_cast<int>(all.size()), usable);
    // Collections: fonts fontconfig gives the language of.
    const std::pair<int, const char*> langs[] = {{1, "zh-cn"}, {2, "ja"}, {3, "ko"}, {5, "zh-tw"}};
    for (const auto& [index, lang] : langs) {
        SCOPED_TRACE(lang);
        const auto list = enumSystemFonts(index);
        const auto fcNames = lines(fptest::runProgram({"fc-list", std::string(":lang=") + lang,
                                                       "--format", "%{postscriptname}\n"})
                                       .out);
        for (const auto& e : list) {
            EXPECT_TRUE(fcNames.count(ASAtomGetString(e.name))) << ASAtomGetString(e.name);
            EXPECT_STREQ(ASAtomGetString(e.type), "Type0");
        }
    }
    EXPECT_TRUE(namesOf(japanese).count("IPAGothic"));
    // Code pages: every listed font covers every character of the code page, by fontconfig's
    // charset and Python's codec.
    const char* script = R"(
import subprocess, sys
cp = sys.argv[1]
chars = set()
for b in range(32, 256):
    try: u = ord(bytes([b]).decode(cp))
    except UnicodeDecodeError: continue
    if u in (0x20, 0x7F, 0xA0, 0xAD) or 0x80 <= u < 0xA0: continue
    chars.add(u)
out = subprocess.run(['fc-list', '--format', '%{postscriptname}|%{charset}\n'],
                     capture_output=True, text=True).stdout
for line in out.splitlines():
    name, cs = line.split('|', 1)
    have = set()
    for part in cs.split():
        lo, _, hi = part.partition('-')
        have.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    if chars <= have: print(name)
)";
    const std::pair<int, const char*> pages[] = {{7, "cp1250"}, {8, "cp1251"}, {9, "cp1253"}};
    for (const auto& [index, cp] : pages) {
        SCOPED_TRACE(cp);
        const auto covered = lines(fptest::runProgram({fptest::python3(), "-c", script, cp}).out);
        const auto list = namesOf(enumSystemFonts(index));
        EXPECT_TRUE(list.count("DejaVuSans"));
        for (const std::string& n : list)
            EXPECT_TRUE(covered.count(n)) << n;
        // Roman fonts that cover the code page are listed.
        for (const std::string& n : roman) {
            if (covered.count(n)) {
                EXPECT_TRUE(list.count(n)) << n;
            }
        }
    }
    EXPECT_EQ(createCodePageEncoding(14), nullptr);
    EXPECT_EQ(createCodePageEncoding(3), nullptr);
}

TEST(SystemFonts, InstalledNamesMatchWithoutSeparators) {
    bindHost();
    const std::pair<const char*, bool> cases[] = {{"DejaVu Sans", true},
                                                  {"DejaVu,Sans", true},
                                                  {"NimbusSans Regular", true},
                                                  {"DejaVu", false},
                                                  {"DejaVuSans-", false},
                                                  {"Times New Roman", false},
                                                  {"", false}};
    for (const auto& [name, found] : cases)
        EXPECT_EQ(systemFontExists(name), found) << name;
}

TEST(SystemFonts, CyrillicTextInAFontForCodePage1251) {
    fptest::TempDir dir;
    TestDoc d;
    PDFFont font(d.cos(), "DejaVuSans", 8, true);
    ASSERT_TRUE(font.valid);
    EXPECT_TRUE(font.embedded);
    EXPECT_EQ(font.getCJKEncoding(), 8);
    const std::u16string text = u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!";
    std::string bytes(text.size() + 1, '\0');
    initFontEncodings().unicodeToCodePage(8, reinterpret_cast<const uint16_t*>(text.data()),
                                          static_cast<int>(text.size()),
                                          reinterpret_cast<unsigned char*>(bytes.data()));
    bytes.resize(text.size());
    // The widths follow the code page: Cyrillic Pe is DejaVu's, not WinAnsi's 0xCF.
    EXPECT_GT(font.widths[0xCF], 500);
    setPageText(d, font.object(), "BT /F1 24 Tf 72 700 Td <" + hexOf(bytes) + "> Tj ET");
    const auto pdf = dir / "cyrillic.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    auto out = fptest::runProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_NE(out.out.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                           "\xD0\xBC\xD0\xB8\xD1\x80!"),
              std::string::npos)
        << out.out;
    auto pf = fptest::runProgram({"pdffonts", pdf.string()});
    EXPECT_NE(pf.out.find("TrueType"), std::string::npos) << pf.out;
    EXPECT_NE(pf.out.find(" yes "), std::string::npos) << pf.out;
}

TEST(SystemFonts, JapaneseFontWithAPredefinedCMap) {
    fptest::TempDir dir;
    TestDoc d;
    PDFFont font(d.cos(), "IPAGothic", 2, true);
    ASSERT_TRUE(font.valid);
    EXPECT_TRUE(font.isType0());
    EXPECT_FALSE(font.embedded);
    EXPECT_TRUE(font.isJapan1());
    EXPECT_STREQ(ASAtomGetString(font.encodingName), "90msp-RKSJ-H");
    EXPECT_EQ(font.getCJKEncoding(), 2);
    const std::u16string text = u"\u65E5\u672C\u8A9E";
    char bytes[16];
    const int n = font.encodeUnicode(text.data(), 3, bytes);
    ASSERT_EQ(n, 6);
    setPageText(d, font.object(),
                "BT /F1 24 Tf 72 700 Td <" + hexOf(std::string(bytes, 6)) + "> Tj ET");
    const auto pdf = dir / "japanese.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    auto out = fptest::runProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_NE(out.out.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos) << out.out;
    auto pf = fptest::runProgram({"pdffonts", pdf.string()});
    EXPECT_NE(pf.out.find("90msp-RKSJ-H"), std::string::npos) << pf.out;
    EXPECT_NE(pf.out.find(" no "), std::string::npos) << pf.out;
}

// A vertical Type0 font end to end: made, read, set and drawn downwards.
TEST(SystemFonts, IdentityVFontRunsDownwards) {
    fptest::TempDir dir;
    TestDoc d;
    PDFFont made(d.cos(), "DejaVuSans", 4, false);
    ASSERT_TRUE(made.valid);
    EXPECT_TRUE(made.isType0());
    EXPECT_FALSE(made.horizontal);
    EXPECT_STREQ(ASAtomGetString(made.encodingName), "Identity-V");
    EXPECT_FALSE(made.embedded); // fonts for the CJK and Unicode indexes are not embedded
    // The host's embedded Identity-V font of the same system font.
    PDSysFontAttrs attrs{ASAtomFromString("DejaVuSans"), ASAtomNull, 0, 0, 0};
    PDSysFont sys = PDFindSysFont(&attrs, sizeof attrs, kPDSysFontMatchName);
    ASSERT_NE(sys, nullptr);
    PDEFont host =
        PDEFontCreateFromSysFontInDoc(sys, d.cos(), ASAtomFromString("Identity-V"), kPDEFontEmbed);
    PDFFont font(ASAtomNull, PDEFontGetCosObj(host));
    PDERelease(reinterpret_cast<PDEObject>(host));
    ASSERT_TRUE(font.valid);
    EXPECT_FALSE(font.horizontal);
    EXPECT_TRUE(font.embedded);
    EXPECT_DOUBLE_EQ(font.getVerticalMetrics(40, nullptr, nullptr), -1000);
    // Codes are glyph ids (Identity CIDToGIDMap): ask fontTools for them.
    auto gids = fptest::runProgram(
        {fptest::python3(), "-c",
         "from fontTools.ttLib import TTFont\n"
         "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
         "print(''.join('%04X' % f.getGlyphID(f.getBestCmap()[ord(c)]) for c in 'HHHHHH'))"});
    ASSERT_EQ(gids.exitCode, 0);
    std::string hex = gids.out.substr(0, 24);
    setPageText(d, font.object(), "BT /F1 36 Tf 300 700 Td <" + hex + "> Tj ET");
    const auto pdf = dir / "vertical.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    auto pf = fptest::runProgram({"pdffonts", pdf.string()});
    EXPECT_NE(pf.out.find("Identity-V"), std::string::npos) << pf.out;
    EXPECT_NE(pf.out.find("CID TrueType"), std::string::npos) << pf.out;
    for (const char* renderer : {"mutool", "pdftoppm"}) {
        SCOPED_TRACE(renderer);
        const auto box = inkBox(pdf, 36, renderer);
        ASSERT_GE(box[0], 0);
        // Six glyphs one under another: much taller than wide.
        EXPECT_GT(box[3] - box[1], 3 * (box[2] - box[0]));
    }
    // Read back from the saved file.
    TestDoc back{pdf};
    PDFFontSet set(1);
    PDPage page = PDDocAcquirePage(back.pd(), 0);
    ASSERT_TRUE(set.readPage(page, {.recordUse = true}));
    PDPageRelease(page);
    ASSERT_EQ(set.count(), 1);
    EXPECT_FALSE(set.font(0)->horizontal);
    EXPECT_TRUE(set.font(0)->isIdentityEncoded());
    EXPECT_TRUE(set.font(0)->isTrueTypeBased());
}

TEST(SystemFonts, EmbedsInstalledProgramsIntoFonts) {
    TestDoc d;
    FontDict dejavu(d.cos(), "TrueType", "DejaVuSans");
    dejavu.put("Encoding", name(d.cos(), "WinAnsiEncoding"));
    PDFFont f(ASAtomNull, dejavu.dict);
    EXPECT_FALSE(f.valid); // no widths yet: measured as Courier
    ASSERT_TRUE(f.embedSystemFont(PDFFont::StandardFonts::Skipped, PDFFont::SystemMatch::ByName,
                                  PDFFont::ProgramWidths::WhenMissing));
    EXPECT_TRUE(f.valid);
    EXPECT_TRUE(f.embedded);
    EXPECT_TRUE(f.hasWidths());
    EXPECT_NEAR(f.widths['A'], 684, 1);
    EXPECT_TRUE(pdfDictKnown(pdfDictGet(dejavu.dict, "FontDescriptor"), "FontFile2"));
    EXPECT_FALSE(f.embedSystemFont(PDFFont::StandardFonts::Embedded, PDFFont::SystemMatch::ByName,
                                   PDFFont::ProgramWidths::WhenMissing)); // already embedded

    FontDict helv(d.cos(), "Type1", "Helvetica");
    PDFFont h(ASAtomNull, helv.dict);
    EXPECT_FALSE(h.embedSystemFont(PDFFont::StandardFonts::Skipped, PDFFont::SystemMatch::ByName,
                                   PDFFont::ProgramWidths::WhenMissing));
    EXPECT_FALSE(h.embedded);

    // With the type required, a TrueType program does not serve a Type1 font.
    FontDict wrongType(d.cos(), "Type1", "DejaVuSans");
    wrongType.put("FirstChar", integer(d.cos(), 32)).put("LastChar", integer(d.cos(), 32));
    wrongType.put("Widths", numbers(d.cos(), {250}));
    PDFFont w(ASAtomNull, wrongType.dict);
    EXPECT_FALSE(w.embedSystemFont(PDFFont::StandardFonts::Skipped,
                                   PDFFont::SystemMatch::ByNameAndType,
                                   PDFFont::ProgramWidths::WhenMissing));
    EXPECT_FALSE(pdfDictKnown(wrongType.dict, "FontDescriptor"));
    EXPECT_STREQ(ASAtomGetString(w.subtype), "Type1");

    // The font set completes the fonts that lack programs.
    PDFFontSet set(2), target(1);
    FontDict again(d.cos(), "TrueType", "DejaVuSans-Bold");
    again.put("Encoding", name(d.cos(), "WinAnsiEncoding"));
    set.addFont(new PDFFont(ASAtomNull, again.dict), PDFFontSet::FontEntry::Adopted);
    set.addFont(new PDFFont(ASAtomNull, FontDict(d.cos(), "Type1", "Helvetica").dict),
                PDFFontSet::FontEntry::Adopted);
    EXPECT_EQ(set.completeWidths(d.cos(), 0, &target), 1);
    ASSERT_EQ(target.count(), 1);
    EXPECT_STREQ(target.font(0)->baseName.get(), "DejaVuSans-Bold");
}
