/*
 * Checks the text side of PDFTool: the width it computes for a string, and the fonts and text
 * operators it writes into page contents. Expected widths are summed from AFM files installed on
 * the machine. The other tests call bindHost, build a document in memory, append text through a
 * PDFTool, and then read the COS objects back or save the file and let programs such as pdftotext
 * extract the words. Text travels as NUL-terminated lines closed by one more NUL, so a string's
 * length is never passed along.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Character widths (code -> WX) of an AFM file.
std::map<int, int> afmWidths(const fs::path& file) {
    std::map<int, int> out;
    // A file that can't be opened yields no lines and so an empty map; the test asserts against
    // that before it looks up a width.
    std::ifstream in(file);
    std::string line;
    const std::regex re(R"(^C (-?\d+) ; WX (\d+) ;)");
    std::smatch m;
    // AFM files give unencoded glyphs the code -1, and these would all collide on one key, so only
    // codes from 0 up are kept. A line "C 65 ; WX 667 ; N A ;" gives out[65] = 667.
    while (std::getline(in, line))
        if (std::regex_search(line, m, re) && std::stoi(m[1]) >= 0)
            out[std::stoi(m[1])] = std::stoi(m[2]);
    return out;
}

// Character widths (glyph name -> WX) of an AFM file, for glyphs outside StandardEncoding too.
std::map<std::string, int> afmWidthsByName(const fs::path& file) {
    std::map<std::string, int> out;
    std::ifstream in(file);
    std::string line;
    // The code is matched but not captured, so group 1 is the width and group 2 the glyph name.
    // Glyphs with code -1 stay in, because their names are still distinct keys.
    const std::regex re(R"(^C -?\d+ ; WX (\d+) ; N (\S+) ;)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, re))
            out[m[2]] = std::stoi(m[1]);
    return out;
}

// lines({"a", "b"}) gives a, NUL, b, NUL, NUL, and an empty list gives a single NUL. An empty
// string after another line would produce the same two NULs as the end of the list.
std::string lines(std::initializer_list<std::string> list) {
    std::string out;
    for (const std::string& s : list) {
        out += s;
        out.push_back('\0');
    }
    out.push_back('\0');
    return out;
}

// A page may have no Resources yet, so the type is checked before Font is read; such a page gives
// a null object.
CosObj fontsOf(CosObj page) {
    CosObj res = CosDictGetKeyString(page, "Resources");
    return CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, "Font") : CosNewNull();
}

} // namespace

TEST(PDFToolText, WidthsMatchTheAFMsOfTheURWFonts) {
    const fs::path folder = "/usr/share/fonts/type1/urw-base35";
    struct Case {
        const char* font;
        const char* afm;
    } cases[] = {{"Helvetica", "NimbusSans-Regular.afm"},
                 {"Helvetica-Bold", "NimbusSans-Bold.afm"},
                 {"Times-Roman", "NimbusRoman-Regular.afm"},
                 {"Courier", "NimbusMonoPS-Regular.afm"}};
    // The AFM codes follow StandardEncoding while the call below reads WinAnsi. Letters, digits,
    // space and hyphen have the same code in both, so a byte can serve as the map key. An
    // apostrophe would not do: code 39 is quoteright in one and quotesingle in the other.
    const std::string text = "Tovanex Testchart - 0123456789 Wg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const auto widths = afmWidths(folder / c.afm);
        ASSERT_FALSE(widths.empty());
        double sum = 0;
        // The unsigned type keeps bytes above 127 from turning into negative keys, and at() throws
        // if a character has no width instead of quietly adding 0.
        for (unsigned char ch : text)
            sum += widths.at(ch);
        // AFM widths are thousandths of the font size: a glyph of width 611 at size 12 advances
        // 611 * 12 / 1000 = 7.332 units.
        EXPECT_NEAR(static_cast<double>(PDFTool::getTextWidth(
                        c.font, PDFTool::TextEncoding::WinAnsi, 12, text.c_str())),
                    sum * 12 / 1000, 1e-9);
    }
}

TEST(PDFToolText, WidthsAreReadInTheChosenEncoding) {
    // Bytes that name other glyphs in the two code tables (PDF reference, Annex D).
    const auto widths = afmWidthsByName("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm");
    ASSERT_FALSE(widths.empty());
    // The A is the same glyph in both encodings and the three bytes after it are not, so a call
    // that ignored its encoding argument would miss at least one of the two sums. The widths are
    // looked up by name because a glyph such as Agrave has no code in the AFM.
    const char* text = "A\xC0\xA5\xE9";
    struct Case {
        PDFTool::TextEncoding encoding;
        const char* glyphs[4];
    } cases[] = {{PDFTool::TextEncoding::WinAnsi, {"A", "Agrave", "yen", "eacute"}},
                 {PDFTool::TextEncoding::MacRoman, {"A", "questiondown", "bullet", "Egrave"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs[1]);
        double sum = 0;
        for (const char* g : c.glyphs)
            sum += widths.at(g);
        EXPECT_NEAR(static_cast<double>(PDFTool::getTextWidth("Helvetica", c.encoding, 10, text)),
                    sum * 10 / 1000, 1e-9);
    }
}

TEST(PDFToolText, FontKeysAndTheFontCache) {
    bindHost();
    AnyInfo info;
    TestDoc doc(2);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const double size = 12, x = 72, y = 700, tint = 1;
    const std::string text = lines({"Hello"});
    ASSERT_TRUE(tool.addTextToContents(0, nullptr, "Helvetica", PDFTool::TextEncoding::WinAnsi,
                                       &size, text.c_str(), &x, &y, &tint));
    ASSERT_TRUE(tool.addTextToContents(1, nullptr, "Helvetica", PDFTool::TextEncoding::WinAnsi,
                                       &size, text.c_str(), &x, &y, &tint));
    ASSERT_TRUE(tool.addTextToContents(1, nullptr, "Helvetica", PDFTool::TextEncoding::MacRoman,
                                       &size, text.c_str(), &x, &y, &tint));
    // The encoding is part of the resource key: Helvetica gets a key ending in W for WinAnsi and
    // in M for MacRoman. Changing how keys are built breaks these lookups.
    CosObj f0 = CosDictGetKeyString(fontsOf(doc.page(0)), "F4671W");
    CosObj f1 = CosDictGetKeyString(fontsOf(doc.page(1)), "F4671W");
    ASSERT_EQ(CosObjGetType(f0), CosDict);
    // Both pages must refer to one and the same font object, so the second call has to find the
    // first one's font and not build another.
    EXPECT_TRUE(CosObjEqual(f0, f1));
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(fontsOf(doc.page(1)), "F4671M")), CosDict);
    // The cache is read from page 0, though the MacRoman font was only used on page 1. Three calls
    // leave two entries, since the repeated WinAnsi request adds none.
    CosObj cache = CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "KRVS_Tools"), "Fonts");
    EXPECT_EQ(pdfDictSize(cache), 2);
    EXPECT_EQ(atomText(CosDictGetKeyString(f0, "Encoding")), "WinAnsiEncoding");
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(f0, "Widths")) > 0, true);
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(PDFToolText, StreamTextAnglesAndEmptyText) {
    bindHost();
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const double size = 10, x = 20, y = 30, tint = 0.5, angle = 90;
    // With no lines at all the call still succeeds and writes the complete text frame, just
    // without a Tj.
    const std::string empty = lines({});
    ASSERT_TRUE(tool.addTextToContentsEx(0, nullptr, "Courier", PDFTool::TextEncoding::WinAnsi,
                                         &size, empty.c_str(), nullptr, 0, &x, &y, &tint, &angle,
                                         PDFTool::FontEmbedding::Off));
    // Tf sets size 1 and the matrix carries the real size. At 90 degrees and size 10 its first
    // four numbers are 10 * (cos, sin, -sin, cos) = 0 10 -10 0, followed by the position 20 30.
    // Without an ink the colour is a plain grey.
    EXPECT_EQ(contentText(doc.page(0)),
              "q\n0.50 g\nBT 0 Tr\n/F3025W 1 Tf\n0.00 10.00 -10.00 0.00 20.00 30.00 Tm\nET\nQ\n");
    // Escapes, and a colour ink.
    const double v[4] = {0, 1, 0, 0};
    SColor magenta("Magenta", 0, 4, v, -1);
    const std::string text = lines({"a(b)c\\", "line 2"});
    ASSERT_TRUE(tool.addTextToContents(0, &magenta, "Courier", PDFTool::TextEncoding::WinAnsi,
                                       &size, text.c_str(), &x, &y, &tint));
    CosObj contents = CosDictGetKeyString(doc.page(0), "Contents");
    // The newest text is in the last stream of the Contents array, behind the empty text added
    // above.
    const std::string last = streamData(CosArrayGet(contents, CosArrayLength(contents) - 1));
    // Parentheses and backslashes delimit or escape PDF strings, so each gets a backslash in
    // front. The line step of -1.2 is in units of the font size, which makes 12 page units at size
    // 10.
    EXPECT_NE(last.find("(a\\(b\\)c\\\\)Tj\n0 -1.2 Td\n(line 2)Tj\n0 -1.2 Td\nET\nQ\n"),
              std::string::npos)
        << last;
    EXPECT_NE(last.find(" cs 0.50 scn\n"), std::string::npos);
}

TEST(PDFToolText, TextLandsWhereComputedAndLongTextsAreKept) {
    fptest::TempDir dir;
    bindHost();
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const double size = 20, x = 100, y = 600, tint = 0;
    std::vector<std::string> many;
    // Forty lines of 257 or 258 characters make more than 10000 in all. The word "Final" after
    // them shows whether the tail of a long text survives.
    for (int i = 0; i < 40; ++i)
        many.push_back("Line " + std::to_string(i) + " " + std::string(250, 'x'));
    many.push_back("Final");
    std::string text;
    for (const auto& s : many) {
        text += s;
        text.push_back('\0');
    }
    text.push_back('\0');
    // The literal spells out its two NULs, one for the line and one for the list.
    ASSERT_TRUE(tool.addTextToContents(0, nullptr, "Helvetica", PDFTool::TextEncoding::WinAnsi,
                                       &size, "Hello\0\0", &x, &y, &tint));
    // At size 2 a line step is 2.4 units, so the 41 lines run from 500 down to about 404 and stay
    // on the page.
    const double small = 2, y2 = 500;
    ASSERT_TRUE(tool.addTextToContents(0, nullptr, "Helvetica", PDFTool::TextEncoding::WinAnsi,
                                       &small, text.c_str(), &x, &y2, &tint));
    const fs::path out = dir / "text.pdf";
    doc.save(out);
    EXPECT_EQ(checkAll(out), "");
    // The -bbox option reports word boxes measured from the top left of the page, so y = 600 has
    // to be flipped. The bottom of the box lies a little below the baseline: 192 + 0.21 * 20 =
    // 196.2, give or take 3.
    auto r = fptest::runProgram({"pdftotext", "-bbox", out.string(), "-"});
    ASSERT_EQ(r.exitCode, 0);
    std::smatch m;
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Hello</word>)re");
    ASSERT_TRUE(std::regex_search(r.out, m, word)) << r.out.substr(0, 500);
    EXPECT_NEAR(std::stod(m[1]), 100, 0.5);
    const double width = static_cast<double>(
        PDFTool::getTextWidth("Helvetica", PDFTool::TextEncoding::WinAnsi, 20, "Hello"));
    // The right edge ties the computed width to the one another program finds in the saved file.
    EXPECT_NEAR(std::stod(m[3]), 100 + width, 0.5);
    // The baseline sits at 792 - 600 = 192 from the top.
    EXPECT_NEAR(std::stod(m[4]), 192 + 0.21 * 20, 3);
    EXPECT_NE(r.out.find(">Final</word>"), std::string::npos);
}

TEST(PDFToolText, CJKFontsComeFromTheFontFile) {
    fptest::TempDir dir;
    bindHost();
    // A font file of three pages, each with its Type 0 font first.
    const fs::path file = dir / "cjk.pdf";
    {
        // The inner scope ends this document once it is saved, so the tool below has only the file
        // to take fonts from.
        TestDoc fonts(3);
        const char* cmaps[3] = {"UniGB-UCS2-H", "UniJIS-UCS2-H", "UniKS-UCS2-H"};
        const char* names[3] = {"STSong-Light", "KozMinPr6N-Regular", "HYSMyeongJo-Medium"};
        for (int i = 0; i < 3; ++i) {
            CosDoc c = fonts.cos();
            CosObj f = CosNewDict(c, true, 4);
            CosDictPutKeyString(f, "Type", name(c, "Font"));
            CosDictPutKeyString(f, "Subtype", name(c, "Type0"));
            CosDictPutKeyString(f, "BaseFont", name(c, names[i]));
            CosDictPutKeyString(f, "Encoding", name(c, cmaps[i]));
            CosObj kid = CosNewDict(c, true, 4);
            CosDictPutKeyString(kid, "Type", name(c, "Font"));
            CosDictPutKeyString(kid, "Subtype", name(c, "CIDFontType0"));
            CosDictPutKeyString(kid, "BaseFont", name(c, names[i]));
            // The ordering has to belong to the same character collection as the CMap of the
            // parent font, such as GB1 with UniGB-UCS2-H. The three arrays are therefore indexed
            // together by page.
            CosObj info = CosNewDict(c, false, 3);
            CosDictPutKeyString(info, "Registry", CosNewString(c, false, "Adobe", 5));
            const char* ord[3] = {"GB1", "Japan1", "Korea1"};
            CosDictPutKeyString(info, "Ordering",
                                CosNewString(c, false, ord[i], std::strlen(ord[i])));
            CosDictPutKeyString(info, "Supplement", integer(c, 2));
            CosDictPutKeyString(kid, "CIDSystemInfo", info);
            CosObj kids = CosNewArray(c, false, 1);
            CosArrayPut(kids, 0, kid);
            CosDictPutKeyString(f, "DescendantFonts", kids);
            CosObj fontDict = CosNewDict(c, false, 1);
            CosDictPutKeyString(fontDict, "F0", f);
            CosObj res = CosNewDict(c, false, 1);
            CosDictPutKeyString(res, "Font", fontDict);
            CosDictPutKeyString(fonts.page(i), "Resources", res);
        }
        fonts.save(file);
    }
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const double v[4] = {0, 0, 1, 0.2};
    SColor gold("Gold", 0, 4, v, -1);
    const double size = 12, x = 72, y = 700, tint = 1;
    // One line of two big-endian UCS-2 codes, 65E5 and 672C. None of the four bytes is zero, so
    // they fit the NUL-terminated form.
    const std::string text = lines({std::string("\x65\xe5\x67\x2c", 4)});
    // Scripts 6, 7 and 5 each have their own font key, and script 0 is served with the same key as
    // 5.
    struct Case {
        int script;
        const char* key;
    } cases[] = {{6, "FxC"}, {7, "FxK"}, {5, "FxJ"}, {0, "FxJ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(tool.addCJKTextToContents(0, &gold, c.script, FilePath(file.c_str()), &size,
                                              text.c_str(), &x, &y, &tint))
            << messages(info);
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(fontsOf(doc.page(0)), c.key)), CosDict);
    }
    CosObj contents = CosDictGetKeyString(doc.page(0), "Contents");
    // The first stream comes from the script 6 case. The codes are written unchanged as a hex
    // string, whichever font is used.
    EXPECT_NE(streamData(CosArrayGet(contents, 0)).find("<65E5672C>Tj"), std::string::npos);
    // A missing font file gives no font and no text.
    TestDoc other(1);
    PDFTool second(other.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    EXPECT_FALSE(second.addCJKTextToContents(0, &gold, 6, FilePath((dir / "none.pdf").c_str()),
                                             &size, text.c_str(), &x, &y, &tint));
    // Both tools report into the same info, so this also says that the missing file was refused
    // without a message.
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(PDFToolText, TheShippedCJKFontFileServesEveryScript) {
    fptest::TempDir dir;
    // The font file is looked up beside the test binary, so the resources folder has to be there
    // before this test runs.
    const fs::path file = fptest::binaryDir() / "resources/CJKFonts.pdf";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(checkAll(file), "");
    auto fonts = fptest::runProgram({"pdffonts", file.string()});
    for (const char* f : {"UniGB-UCS2-H", "UniJIS-UCS2-H", "UniKS-UCS2-H", "DejaVuSans"})
        EXPECT_NE(fonts.out.find(f), std::string::npos) << f;
    auto text = fptest::runProgram({"pdftotext", file.string(), "-"});
    for (const char* t : {"中文", "日本語", "한국어", "Unicode ÄÖÜ €"})
        EXPECT_NE(text.out.find(t), std::string::npos) << t;
    // Text appended through it comes back.
    bindHost();
    AnyInfo info;
    TestDoc doc(3);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const double v[4] = {0, 0, 0, 1};
    const double size = 24, x = 72, y = 700, tint = 1;
    // The bytes are the UCS-2 codes of the expected text: 4E2D 6587 for the Chinese word, D55C
    // AD6D for the Korean one. The index of a case is also the page it is written to.
    struct Case {
        int script;
        std::string codes;
        const char* expected;
    } cases[] = {{6, std::string("\x4e\x2d\x65\x87", 4), "中文"},
                 {5, std::string("\x65\xe5\x67\x2c", 4), "日本"},
                 {7, std::string("\xd5\x5c\xad\x6d", 4), "한국"}};
    for (int i = 0; i < 3; ++i) {
        SColor fresh("Gold", 0, 4, v, -1);
        const std::string line = lines({cases[i].codes});
        ASSERT_TRUE(tool.addCJKTextToContents(i, &fresh, cases[i].script, FilePath(file.c_str()),
                                              &size, line.c_str(), &x, &y, &tint))
            << messages(info);
    }
    const fs::path out = dir / "cjk-text.pdf";
    doc.save(out);
    EXPECT_EQ(checkAll(out), "");
    // The words only come back if both the codes and the font's mapping to Unicode survive the
    // copy into the new document.
    auto back = fptest::runProgram({"pdftotext", out.string(), "-"});
    for (const Case& c : cases)
        EXPECT_NE(back.out.find(c.expected), std::string::npos) << c.expected << back.out;
}
