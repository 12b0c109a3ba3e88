// The report writer base: formatting helpers and the report page layout, judged by pdftotext,
// qpdf and pikepdf.
#include "tools/report/pdf_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// The run's base settings: Lab/RGB on, A4, points, dpi, folder shown, 340 %.
struct TestReport : PDFReport {
    // The base is built before the body runs, so texts() can already be loaded here. The same
    // English table file serves each language number. The number goes to both the base and the
    // load, so a German or Russian report in these tests differs in its formats while its table
    // still comes from the English file.
    explicit TestReport(int language = 0)
        : PDFReport({.labRGB = true,
                     .a4 = true,
                     .language = language,
                     .lengthUnit = kPoint,
                     .resolutionUnit = kDotsPerInch,
                     .showFolder = true,
                     .coverageMax = 3.4}) {
        texts().Load(englishTexts().c_str(), language);
    }
};

// Sets the unit on the report and leaves it set, so a later direct call has to choose its own unit
// first. The buffer starts with a marker text: if formatLength writes nothing, as for unit 7, the
// marker comes back and shows that the output was left alone.
std::string length(PDFReport& r, int unit, double points, int precision) {
    r.lengthUnit = unit;
    char out[64] = "(unchanged)";
    r.formatLength(points, out, sizeof out, precision);
    return out;
}

// Has the plain function form that setReportClock takes. The page test looks for 11/14/2023 in the
// header text, so a new value here has to change together with that check.
std::time_t fixedClock() {
    return 1700000000; // 14 November 2023, 22:13:20 UTC
}

// The bytes are passed with their length because UTF-16 input holds zero bytes that would end a C
// string early. The result is read back up to its first zero, which works because the output is
// UTF-8.
std::string pdfString(PDFReport& r, const std::string& bytes, PDFReport::TextKind kind) {
    char out[512];
    r.convertPDFText(bytes.data(), static_cast<int>(bytes.size()), out, sizeof out, kind);
    return out;
}

} // namespace

TEST(PDFReport, FormatsLengthsResolutionsAndSizes) {
    TestReport r;
    // 72 points are one inch, so each unit shows the same length: 25.4 mm, 2.54 cm, 72 pt, 1 inch.
    EXPECT_EQ(length(r, 0, 72, 1), "25.4 mm");
    EXPECT_EQ(length(r, 1, 72, 2), "2.54 cm");
    EXPECT_EQ(length(r, 2, 72, 3), "72.000 pt");
    EXPECT_EQ(length(r, 3, 72, 4), "1.0000 inch");
    // A precision of 9 gives the same four decimals as a precision of 4.
    EXPECT_EQ(length(r, 3, 72, 9), "1.0000 inch");
    // Micrometres come out as a whole number although two decimals are asked for.
    EXPECT_EQ(length(r, 4, 72, 2), "25400 um");
    EXPECT_EQ(length(r, 7, 72, 2), "(unchanged)");
    char out[64];
    // Unit 1 counts lines per centimetre: 300 / 2.54 = 118.11, shown as 118.
    r.resolutionUnit = 1;
    r.formatResolution(300, out, sizeof out);
    EXPECT_STREQ(out, "118 lcm");
    r.resolutionUnit = 0;
    r.formatResolution(149.5, out, sizeof out);
    EXPECT_STREQ(out, "150 dpi");
    // A value far beyond the int range has to stop at the largest int, because converting such a
    // double to int directly is undefined in C++.
    r.formatResolution(1e300, out, sizeof out);
    EXPECT_STREQ(out, "2147483647 dpi");
    r.lengthUnit = 0;
    // A4 in points: 595.276 * 25.4 / 72 = 210.00 and 841.89 * 25.4 / 72 = 297.00. The unit is
    // written once, after both numbers.
    r.formatSize(595.276, 841.89, out, sizeof out);
    EXPECT_STREQ(out, "210.00 x 297.00 mm");
    r.lengthUnit = 3;
    r.formatSize(612, 792, out, sizeof out);
    EXPECT_STREQ(out, "8.50 x 11.00 inch");
}

TEST(PDFReport, ConvertsPDFTextStringsAndDates) {
    TestReport english(0);
    TestReport german(1);
    // Missing date parts fall back to the first month, the first day and midnight. Midnight reads
    // 12:00:00 AM on the English 12-hour clock and 00:00:00 on the German 24-hour one.
    EXPECT_EQ(pdfString(english, "D:2021", PDFReport::TextKind::Date), "01/01/2021 12:00:00 AM");
    EXPECT_EQ(pdfString(german, "D:2021", PDFReport::TextKind::Date), "01.01.2021 00:00:00");
    // The time is shown as written in the string: 13:30:05 becomes 01:30:05 PM, and the +02'00'
    // offset neither shifts it nor appears.
    EXPECT_EQ(pdfString(english, "D:20230514133005+02'00'", PDFReport::TextKind::Date),
              "05/14/2023 01:30:05 PM");
    // The same kind of string stays as it is when the caller asks for plain text; the kind
    // decides, not the D: prefix.
    EXPECT_EQ(pdfString(english, "D:2023", PDFReport::TextKind::Plain), "D:2023");
    // UTF-16 with its mark: at most 127 characters of a longer string.
    std::string utf16 = "\xFE\xFF";
    // Each round adds one big-endian code unit, a zero byte and an 'A'. The explicit length of 2
    // is needed, since a string built from the literal alone would stop at the zero and be empty.
    for (int i = 0; i < 149; ++i)
        utf16 += std::string("\0A", 2);
    EXPECT_EQ(pdfString(english, utf16, PDFReport::TextKind::Plain), std::string(127, 'A'));
    // Report text is UTF-8.
    EXPECT_EQ(pdfString(english, std::string("\xFE\xFF\0J\0\xFC", 6), PDFReport::TextKind::Plain),
              "J\xC3\xBC");
    // PDFDocEncoding's trademark sign (0x92) is the trademark sign; at most 128 bytes.
    EXPECT_EQ(pdfString(english, "a\x92z", PDFReport::TextKind::Plain), "a\xE2\x84\xA2z");
    EXPECT_EQ(pdfString(english, std::string(300, 'b'), PDFReport::TextKind::Plain).size(), 128u);
    // Cyrillic from UTF-16 stays Cyrillic in a Russian report, and in an English one.
    TestReport russian(9);
    EXPECT_EQ(pdfString(russian, std::string("\xFE\xFF\x04\x14", 4), PDFReport::TextKind::Plain),
              "\xD0\x94");
    EXPECT_EQ(pdfString(english, std::string("\xFE\xFF\x04\x14", 4), PDFReport::TextKind::Plain),
              "\xD0\x94");
}

TEST(PDFReport, FormatsPageLists) {
    TestReport r;
    // One flag byte per page, first page first. The size is the room the formatter is told it has,
    // which must not exceed the 64 bytes of the buffer in the loop.
    struct Case {
        std::vector<uint8_t> flags;
        size_t size;
        const char* list;
    };
    // Neighbouring pages join into a range, even when there are just two, and no page at all gives
    // a dash. In the last case the full list "1,3,5,7,9,11" needs 13 bytes with its ending zero,
    // but 12 are given. The list is cut after a whole number: "1,3,5,7..." takes 11 bytes, while
    // keeping the 9 as well would take 13.
    const Case cases[] = {
        {{1, 1, 1, 0, 1}, 64, "1-3,5"},
        {{0, 0, 0, 1}, 64, "4"},
        {{0, 1, 1, 0}, 64, "2-3"},
        {{0, 0, 0}, 64, "-"},
        {{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 12, "1,3,5,7..."},
    };
    for (const Case& c : cases) {
        char out[64];
        r.formatPageList(c.flags.data(), static_cast<int>(c.flags.size()), out, c.size);
        EXPECT_STREQ(out, c.list);
    }
}

TEST(PDFReport, PagesCarryHeaderFooterAndTheReportMark) {
    // The clock must be replaced before setReportDate is called, and it is shared by the whole
    // process, so the test puts the default back with nullptr once the report is saved.
    setReportClock(fixedClock);
    fptest::TempDir dir;
    NewDoc report(dir / "report.pdf", dir.path());
    TestReport r;
    const fs::path icons = fptest::binaryDir() / "resources" / "Icons.pdf";
    const fs::path background = fptest::binaryDir() / "resources" / "Report.pdf";
    ASSERT_TRUE(r.setupWriter(*report.tool, icons.c_str(), nullptr, background.c_str()));
    EXPECT_TRUE(r.iconsUsable());
    r.setReportDate();
    ASSERT_TRUE(r.beginPage());
    double rect[4];
    ASSERT_TRUE(r.writeLine("First finding", 4, nullptr, -1, 90, rect));
    // The first line's box has its lower edge at 744.89, counted from the bottom of an A4 page
    // 841.89 points high. A change to the top margin or the line height shows up here.
    EXPECT_DOUBLE_EQ(rect[1], 841.89 - 85 - 12);
    EXPECT_GT(rect[2], rect[0]);
    // A line that needs three lines when two are left starts a new page.
    while (r.linesLeft() > 2)
        ASSERT_TRUE(r.writeLine("filler", 2, nullptr, -1, 90, nullptr));
    std::string longText;
    // Builds 470 characters with a break chance after each comma. That is below the limit of 1024
    // passed to writeLine, so the text is wrapped and not cut, and word59 must still be found in
    // the saved report.
    for (int i = 0; i < 60; ++i)
        longText += "word" + std::to_string(i) + ", ";
    ASSERT_TRUE(r.writeLine(longText.c_str(), 3, nullptr, -1, 1024, nullptr));
    // Pages count from zero here, so 1 is the second page, the one whose footer reads "- 2 -".
    EXPECT_EQ(r.writer()->currentPage(), 1);
    // The last page is finished first, then the writer is dropped, and only then does the tool
    // save. The other tests that save a report keep the same order.
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    setReportClock(nullptr);

    const fs::path file = dir / "report.pdf";
    EXPECT_EQ(costest::qpdfCheck(file), "");
    const std::string text = reporttest::pdfText(file);
    EXPECT_TRUE(has(text, "Tovanex PDF Report 21.00.018")) << text;
    // pdftotext lays the centred page number out with or without its blanks.
    EXPECT_TRUE(has(text, "- 1 -") || has(text, "-1-")) << text;
    EXPECT_TRUE(has(text, "- 2 -") || has(text, "-2-")) << text;
    EXPECT_TRUE(has(text, "11/14/2023")) << text;
    EXPECT_TRUE(has(text, "First finding"));
    EXPECT_TRUE(has(text, "word59,"));
    // Prints one line per page: the version from the page's mark, or a dash without one, then the
    // sorted names of its XObjects. Sorting keeps the comparison independent of the dictionary's
    // order.
    const auto marks = python("import pikepdf,sys\n"
                              "p=pikepdf.open(sys.argv[1])\n"
                              "for page in p.pages:\n"
                              "    t=page.obj.get('/KRVS_Tools')\n"
                              "    print(t.Informer.Version if t is not None else '-', "
                              "sorted(page.Resources.XObject.keys()))\n",
                              {file.string()});
    ASSERT_EQ(marks.exitCode, 0) << marks.out;
    // The mark sits on the first page alone, while the background and the four icons are in the
    // resources of both pages.
    EXPECT_EQ(marks.out, "21.00.018 ['/FBg', '/Im0', '/Im1', '/Im2', '/Im3']\n"
                         "- ['/FBg', '/Im0', '/Im1', '/Im2', '/Im3']\n");
}

TEST(PDFReport, LinesAreCutOrWrappedByTheirKind) {
    fptest::TempDir dir;
    NewDoc report(dir / "report.pdf", dir.path());
    TestReport r;
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    EXPECT_FALSE(r.iconsUsable()); // circles instead of icons
    ASSERT_TRUE(r.beginPage());
    // With a limit of 10, a text of 12 characters stays whole, since cutting it to 10 and adding
    // three dots would make it longer. At 13 the cut text is just as long, and the cut is made.
    const std::string exact(12, 'e');     // the cut length + 2: kept
    const std::string longer(13, 'l');    // one more: cut
    const std::string unmarked(200, 'u'); // no mark, no tab: cut, never wrapped
    std::string words(300, 'w');          // marked, no break: one piece
    ASSERT_TRUE(r.writeLine(exact.c_str(), 0, nullptr, 5, 10, nullptr));
    ASSERT_TRUE(r.writeLine("tail", 0, nullptr, -1, 90, nullptr));
    ASSERT_TRUE(r.writeLine(longer.c_str(), 0, nullptr, 5, 10, nullptr));
    ASSERT_TRUE(r.writeLine("tail", 0, nullptr, -1, 90, nullptr));
    ASSERT_TRUE(r.writeLine(unmarked.c_str(), 0, nullptr, -1, 90, nullptr));
    ASSERT_TRUE(r.writeLine(words.c_str(), 4, nullptr, -1, 1024, nullptr));
    const double before = r.writer()->cursorY();
    const double square[4] = {0, 1, 1, 0};
    ASSERT_TRUE(r.writeLine("PANTONE 185 C", kMarkSquare, square, -1, 90, nullptr));
    // Page coordinates grow upwards, so the cursor's value falls as lines are written. The line
    // with a colour square must take exactly one line step, 14.4 points.
    EXPECT_NEAR(before - r.writer()->cursorY(), 1.2 * 12, 1e-6);
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    const std::string text = reporttest::pdfText(dir / "report.pdf");
    EXPECT_TRUE(has(text, exact)) << text;
    EXPECT_TRUE(has(text, std::string(10, 'l') + "..."));
    EXPECT_FALSE(has(text, std::string(11, 'l')));
    // The long lines run beyond the page, where pdftotext does not look: their strings.
    costest::TestDoc written(dir / "report.pdf");
    // The content stream holds each string as it was drawn, so the brackets in the checks below
    // prove that a piece begins and ends there and was not split.
    const std::string content = doctest::contentText(written.page(0));
    EXPECT_TRUE(has(content, "(" + std::string(90, 'u') + "...)")) << content;
    EXPECT_FALSE(has(content, std::string(91, 'u')));
    EXPECT_TRUE(has(content, "(" + words + ")")); // marked: wrapped, and without a break whole
    EXPECT_TRUE(has(text, "PANTONE 185 C"));
}

TEST(PDFReport, IconsFilesWithoutSomeIcons) {
    fptest::TempDir dir;
    struct Case {
        std::vector<const char*> names;
        bool usable;
        bool fixedIsInfo;
    };
    // The two sets differ in Im1 and Im4. Without Im1 the icons still count as usable; without Im4
    // they do not. Setup succeeds in both cases, and the line with the fixed mark must be written
    // either way.
    const Case cases[] = {
        {{"Im2", "Im3", "Im4"}, true, true},
        {{"Im1", "Im2", "Im3"}, false, false},
    };
    for (const Case& c : cases) {
        const fs::path icons = dir / "icons.pdf";
        {
            // The document lives in its own block so that it is saved and gone before setupWriter
            // opens the file. Each image is one grey pixel of 8 bits, so a single byte of data is
            // enough.
            costest::TestDoc doc(1);
            CosObj xobjects = CosNewDict(doc.cos(), false, 4);
            for (const char* n : c.names) {
                CosObj attrs = CosNewDict(doc.cos(), false, 6);
                CosDictPutKeyString(attrs, "Subtype", costest::name(doc.cos(), "Image"));
                CosDictPutKeyString(attrs, "Width", costest::integer(doc.cos(), 1));
                CosDictPutKeyString(attrs, "Height", costest::integer(doc.cos(), 1));
                CosDictPutKeyString(attrs, "ColorSpace", costest::name(doc.cos(), "DeviceGray"));
                CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc.cos(), 8));
                CosDictPutKeyString(xobjects, n, costest::stream(doc.cos(), "\x80", attrs));
            }
            CosObj resources = CosNewDict(doc.cos(), false, 1);
            CosDictPutKeyString(resources, "XObject", xobjects);
            CosDictPutKeyString(doc.page(0), "Resources", resources);
            doc.save(icons);
        }
        NewDoc report(dir / "report.pdf", dir.path());
        TestReport r;
        ASSERT_TRUE(r.setupWriter(*report.tool, icons.c_str(), nullptr, nullptr));
        EXPECT_EQ(r.iconsUsable(), c.usable);
        EXPECT_TRUE(r.writer()->hasIcon(3));
        ASSERT_TRUE(r.beginPage());
        ASSERT_TRUE(r.writeLine("fixed", kMarkFixed, nullptr, -1, 90, nullptr));
    }
}

TEST(PDFReport, BoxSizesGroupPagesOfEqualSize) {
    fptest::TempDir dir;
    const fs::path file = dir / "pages.pdf";
    {
        costest::TestDoc doc(4);
        // Page indexes start at zero, so the fourth page becomes A4 and the other three keep the
        // default 612 x 792.
        CosDictPutKeyString(doc.page(3), "MediaBox",
                            costest::numbers(doc.cos(), {0, 0, 595.276, 841.89}));
        doc.save(file);
    }
    doctest::ToolOnFile checked(file);
    NewDoc report(dir / "report.pdf", dir.path());
    TestReport r;
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    ASSERT_TRUE(r.beginPage());
    // The three equal pages share one entry and the A4 page adds a second, joined by " / ". The
    // last argument is the text key behind the label "Media size".
    ASSERT_TRUE(r.writeBoxSizes(*checked.tool, 4, "MediaBox", "IDS_PDFR_MEDIASIZE"));
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    const std::string text = reporttest::pdfText(dir / "report.pdf");
    EXPECT_TRUE(has(text, "Media size")) << text;
    EXPECT_TRUE(has(text, "612.00 x 792.00 pt / 595.28 x 841.89 pt")) << text;
}

// The sizes are those readers show: a trim box reaching past the media counts as its part on
// the media, so pages a reader shows alike make one group.
TEST(PDFReport, BoxSizesAreThoseAReaderShows) {
    fptest::TempDir dir;
    const fs::path file = dir / "pages.pdf";
    {
        costest::TestDoc doc(2);
        CosDictPutKeyString(doc.page(0), "CropBox",
                            costest::numbers(doc.cos(), {-20, -30, 700, 900}));
        // On a 612 x 792 page this box ends at the top edge of the media: 586 - 9 = 577 wide and
        // 792 - 9 = 783 high, instead of 824 as written. The second page's box is 597 - 20 = 577
        // by 788 - 5 = 783, so both show the same size. The crop box reaches past the media on all
        // sides and takes nothing away.
        CosDictPutKeyString(doc.page(0), "TrimBox", costest::numbers(doc.cos(), {9, 9, 586, 833}));
        CosDictPutKeyString(doc.page(1), "TrimBox", costest::numbers(doc.cos(), {20, 5, 597, 788}));
        doc.save(file);
    }
    std::string expected;
    // The expected size comes from the reader helper, which counts pages from one, and is
    // formatted like the report's own text. Both pages must agree, or the check for a single group
    // would mean nothing.
    for (int page : {1, 2}) {
        const std::vector<double> b = fptest::readerPageBox(file, page, "TrimBox");
        char size[64];
        std::snprintf(size, sizeof size, "%.2f x %.2f pt", b[2] - b[0], b[3] - b[1]);
        if (expected.empty())
            expected = size;
        else
            ASSERT_EQ(expected, size); // one group
    }
    doctest::ToolOnFile checked(file);
    NewDoc report(dir / "report.pdf", dir.path());
    TestReport r;
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    ASSERT_TRUE(r.beginPage());
    ASSERT_TRUE(r.writeBoxSizes(*checked.tool, 2, "TrimBox", "IDS_PDFR_TRIMSIZE"));
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    const std::string text = reporttest::pdfText(dir / "report.pdf");
    EXPECT_TRUE(has(text, expected)) << text;
    // The separator stands between groups, so its absence shows that both pages fell into one.
    EXPECT_FALSE(has(text, " / ")) << text;
}

// Every report text the engine asks for is in the English table, not empty.
TEST(PDFReport, EnglishTableHoldsEveryKeyTheReportUses) {
    FPStringTable table;
    ASSERT_TRUE(table.Load(englishTexts().c_str(), 0));
    std::set<std::string> keys;
    // Keys may hold lower-case letters ("IDS_PDFR_COLORUI_SPOT_Consider").
    const std::regex key("ID[SF]_PDFR_[A-Za-z0-9_]+");
    // Each file directly in the folder is scanned as plain text, so a key named in a comment
    // counts too. A key put together at run time would be seen as its literal part alone and
    // looked up as such, so keys need to be written out whole.
    for (const auto& entry : fs::directory_iterator(fptest::sourceDir() / "src/tools/report")) {
        const std::string source = fptest::readFile(entry.path());
        // The iterator points into the string and the expression, so both are named variables that
        // outlive the loop. The set drops repeated keys.
        for (auto it = std::sregex_iterator(source.begin(), source.end(), key);
             it != std::sregex_iterator(); ++it)
            keys.insert(it->str());
    }
    EXPECT_GT(keys.size(), 50u); // the scan found the sources
    for (const std::string& k : keys) {
        const std::wstring text = table.Lookup(k.c_str());
        // Lookup answers "X" for a key it does not hold, so a missing entry and an empty one are
        // told apart, and the key is printed with either failure.
        EXPECT_NE(text, L"X") << k;
        EXPECT_FALSE(text.empty()) << k;
    }
}
