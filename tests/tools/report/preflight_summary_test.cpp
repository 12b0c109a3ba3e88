// The result rows, problem lists, ink coverage table, job data and thumbnail of the preflight
// report, read back with pdftotext, pikepdf and pdfminer.
#include "tools/report/preflight_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/sep_raster.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// Drives PreflightMaker without a checking run: the tests fill the store by hand and call the
// writing steps one by one. The order they keep is allocPageState(), newStore(), add() where
// findings are needed, setupWriter(), beginPage(), the write calls, finishPage(), dropWriter() and
// at last save() on the report's tool.
struct SummaryMaker : PreflightMaker {
    SummaryMaker() : PreflightMaker(nullptr) {
        // The tests search for English labels such as "Pages" and "Job data", so the English
        // strings are loaded before anything is written.
        texts().Load(englishTexts().c_str(), 0);
        lengthUnit = 2;
    }
    // page is zero-based, and a negative page means a finding of the document. rects is the number
    // of rectangles: 0 passes a null pointer, 1 passes {10, 10, 20, 20}, and 3 adds {30, 30, 35,
    // 35} and {60, 30, 65, 35} to it.
    void add(int group, int severity, const char* text, int page, int rects = 0) {
        ReportMessage m;
        const double r[4] = {10, 10, 20, 20};
        m.set(severity, group, 0, text, rects ? r : nullptr, page);
        // Starts at 1 because m already has the first rectangle. Three rectangles end up in one
        // message, which the report counts as 3 and marks "#3".
        for (int i = 1; i < rects; ++i) {
            ReportMessage more;
            const double r2[4] = {30.0 * i, 30, 30.0 * i + 5, 35};
            more.set(severity, group, 0, text, r2, page);
            m.mergeRects(more, 100);
        }
        // The lists come from the store, so newStore() has to run before the first add().
        ReportMessageList& list = page < 0 ? store()->documentList() : store()->pageList(page);
        // A finding goes into the list of its own page, so equal findings on several pages are
        // still separate here; they become one line when the group's details are written.
        list.add(m, ReportMessageList::Merge::IntoEqual, 100);
    }
};

// Link annotations of every report page as "page: target-page /FitR" lines (own pages), or
// "page: remote" for links into another file.
const char* const kLinks = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
own = {p.objgen: i for i, p in enumerate(pdf.pages)}
for i, page in enumerate(pdf.pages):
    for a in page.obj.get('/Annots', []):
        if a.get('/Subtype') != '/Link':
            continue
        if '/Dest' in a:
            d = a.Dest
            print(i, own.get(d[0].objgen, '?'), d[1])
        else:
            act = a.A
            print(i, str(act.S), int(act.D[0]), act.D[1])
)PY";

} // namespace

TEST(PreflightSummary, ResultRowsProblemListsAndLinks) {
    fptest::TempDir dir;
    const fs::path checkedFile = dir.path() / "checked.pdf";
    doctest::makePdf(checkedFile, 10);
    doctest::ToolOnFile checked(checkedFile);
    NewDoc report(dir.path() / "report.pdf", dir.path());
    SummaryMaker r;
    // Here and in newStore() the count is that of the checked file, 10, which covers the page
    // indexes 0 to 9 used below.
    r.allocPageState(10, kPDFXAll);
    r.newStore(10);
    // Pages: equal findings on pages 3, 4, 5 and 7 (one line "3-5,7"), one with three
    // rectangles, a document finding, a group with fixed findings only.
    for (int page : {2, 3, 4, 6})
        r.add(kGroupPage, kSevError, "Trim box is missing", page);
    // Index 1 is printed as page 2. The three rectangles raise the warning count of the colour row
    // to 3, although this is one message.
    r.add(kGroupColor, kSevWarning, "RGB object", 1, 3);
    r.add(kGroupDocument, kSevWarning, "Document finding", -1);
    r.add(kGroupFont, kSevFixed, "Font embedded", 0);
    // One finding on each of the ten pages: the summary counts 10, while the list shows a single
    // line for pages 1-10.
    for (int page = 0; page < 10; ++page)
        r.add(kGroupImage, kSevInfo, "Image info", page);
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    r.setReportDate();
    ASSERT_TRUE(r.beginPage());
    // The order of the rows in the report. Each number is paired with the name at the same
    // position, so group 5 is the fourth row, "Colours", ahead of fonts (3) and images (4).
    // Changing one array without the other puts findings under the wrong heading.
    const int groups[7] = {0, 1, 2, 5, 3, 4, 6};
    const char* names[7] = {"IDS_PDFR_NAME_DOCUMENT", "IDS_PDFR_NAME_PDFX",
                            "IDS_PDFR_NAME_PAGES",    "IDS_PDFR_NAME_COLORS",
                            "IDS_PDFR_NAME_FONTS",    "IDS_PDFR_NAME_IMAGES",
                            "IDS_PDFR_NAME_CONTENT"};
    // writeGroupSummary() fills in the rectangle of its row, and writeGroupDetails() later takes
    // the same rectangle to link the row to its list.
    double rects[7][4];
    for (int g = 0; g < 7; ++g)
        ASSERT_TRUE(r.writeGroupSummary(groups[g], names[g], rects[g]));
    // Runs as a second loop because the summary rows stand together at the top and their
    // rectangles must be known before the lists are written.
    for (int g = 0; g < 7; ++g)
        ASSERT_TRUE(r.writeGroupDetails(groups[g], names[g], *report.tool, *checked.tool, rects[g]));
    // The page is finished and the writer dropped before the document is saved; the other tests
    // keep the same order.
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));

    const fs::path file = dir.path() / "report.pdf";
    EXPECT_EQ(costest::qpdfCheck(file), "");
    const std::string text = pdfText(file);
    std::vector<std::string> rows;
    // The width of the gaps between columns depends on the layout, so runs of spaces are cut to
    // one and leading spaces dropped: "  Pages    4  -" becomes "Pages 4 -".
    for (const std::string& line : lines(text)) {
        std::string squeezed;
        for (char c : line)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' '))
                squeezed += c;
        rows.push_back(squeezed);
    }
    // Looks for a part of a line, so a row may have more text before or after the piece asked for.
    auto hasRow = [&](const std::string& row) {
        for (const auto& r2 : rows)
            if (r2.find(row) != std::string::npos)
                return true;
        return false;
    };
    // The four columns are errors, warnings, fixed findings and information, and a dash stands for
    // zero. One warning therefore reads "- 1 - -", and the four trim box errors read "4 - - -".
    EXPECT_TRUE(hasRow("Document - 1 - -")) << text;
    EXPECT_TRUE(hasRow("PDF/X - - - -")) << text;
    EXPECT_TRUE(hasRow("Pages 4 - - -")) << text;
    EXPECT_TRUE(hasRow("Colours - 3 - -")) << text;
    EXPECT_TRUE(hasRow("Fonts - - 1 -")) << text;
    EXPECT_TRUE(hasRow("Images - - - 10")) << text;
    // The zero-based pages 2, 3, 4 and 6 are printed as 3, 4, 5 and 7; neighbours form a range and
    // the page after the gap follows a comma.
    EXPECT_TRUE(hasRow("Trim box is missing (Page 3-5,7)")) << text;
    EXPECT_TRUE(hasRow("RGB object #3 (Page 2)")) << text;
    EXPECT_TRUE(hasRow("Image info (Page 1-10)")) << text;
    EXPECT_TRUE(hasRow("Document finding")) << text;
    // The open bracket would start a page list, which a document finding must not have.
    EXPECT_FALSE(hasRow("Document finding (")) << text;

    // Each output line starts with the zero-based index of the report page that carries the link.
    // Remote links then show the action, the target page and the kind of view.
    const auto links = python(kLinks, {file.string()});
    ASSERT_EQ(links.exitCode, 0) << links.out;
    // Problem lines link into the checked file (remote go-to), the summary rows to the lists.
    EXPECT_TRUE(has(links.out, "0 /GoToR 2 /FitR")) << links.out;
    // Target pages are zero-based in the file: the RGB finding printed as page 2 links to 1, and
    // the trim box line links to 2, the first of its pages.
    EXPECT_TRUE(has(links.out, "0 /GoToR 1 /FitR")) << links.out;
    // A link from the first report page to a place on that same page, as the summary and the lists
    // both fit there.
    EXPECT_TRUE(has(links.out, "0 0 /FitR")) << links.out;
}

// A finding of a whole page links to the page a reader shows: a crop box past the media is cut
// to it.
TEST(PreflightSummary, PageLinksShowThePageAReaderShows) {
    fptest::TempDir dir;
    const fs::path checkedFile = dir.path() / "checked.pdf";
    doctest::makePdf(checkedFile, 3);
    // The fixture counts pages from 1, so its page 2 is the page with index 1 that gets the
    // finding below. The box starts at negative coordinates and reaches up to 2000, past the media
    // of the page.
    fptest::writePageEntries(checkedFile, 2, {{"CropBox", {-40, -10, 500, 2000}}});
    // The expected box comes from a reader's view of the file and not from the numbers above,
    // which the link must not repeat.
    const std::vector<double> crop = fptest::readerPageBox(checkedFile, 2, "CropBox");
    doctest::ToolOnFile checked(checkedFile);
    NewDoc report(dir.path() / "report.pdf", dir.path());
    SummaryMaker r;
    r.allocPageState(3, kPDFXAll);
    r.newStore(3);
    // Without rectangles the message stands for the whole page, which makes the link aim at the
    // page box.
    r.add(kGroupPage, kSevError, "Trim box is missing", 1);
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    r.setReportDate();
    ASSERT_TRUE(r.beginPage());
    double rect[4];
    ASSERT_TRUE(r.writeGroupSummary(kGroupPage, "IDS_PDFR_NAME_PAGES", rect));
    ASSERT_TRUE(
        r.writeGroupDetails(kGroupPage, "IDS_PDFR_NAME_PAGES", *report.tool, *checked.tool, rect));
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    // Prints the target page and the four numbers that follow /FitR. The link of the summary row
    // has a /Dest and no /A, so it is passed over and one row remains.
    const auto links = python(R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].obj.get('/Annots', []):
    if a.get('/Subtype') == '/Link' and '/A' in a:
        print(int(a.A.D[0]), *[float(x) for x in list(a.A.D)[2:]])
)PY",
                              {(dir.path() / "report.pdf").string()});
    ASSERT_EQ(links.exitCode, 0) << links.out;
    const std::vector<std::vector<double>> rows = fptest::numberRows(links.out);
    ASSERT_EQ(rows.size(), 1u) << links.out;
    ASSERT_EQ(rows[0].size(), 5u) << links.out;
    EXPECT_EQ(rows[0][0], 1);
    // Column 0 is the page, so the box starts at column 1.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rows[0][i + 1], crop[i], 0.01) << i;
}

TEST(PreflightSummary, LongPageListsBecomeACount) {
    fptest::TempDir dir;
    const fs::path checkedFile = dir.path() / "checked.pdf";
    doctest::makePdf(checkedFile, 600);
    doctest::ToolOnFile checked(checkedFile);
    NewDoc report(dir.path() / "report.pdf", dir.path());
    SummaryMaker r;
    r.allocPageState(600, kPDFXAll);
    r.newStore(600);
    // Pages 0, 2, 4 and so on give 300 findings with no two neighbours, so no ranges can shorten
    // the list.
    for (int page = 0; page < 600; page += 2)
        r.add(kGroupPage, kSevWarning, "Every other page", page);
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    ASSERT_TRUE(r.beginPage());
    // No summary row was written in this test, so there is no rectangle to link from and null is
    // passed.
    ASSERT_TRUE(r.writeGroupDetails(kGroupPage, "IDS_PDFR_NAME_PAGES", *report.tool,
                                    *checked.tool, nullptr));
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    const std::string text = pdfText(dir.path() / "report.pdf");
    EXPECT_TRUE(has(text, "Every other page (300 x)")) << text;
}

TEST(PreflightSummary, InkCoverageJobDataAndTheWindingPicture) {
    fptest::TempDir dir;
    NewDoc report(dir.path() / "report.pdf", dir.path());
    SummaryMaker r;
    // The ink coverage tests switch this flag on in the profile before any page state is
    // allocated.
    r.profile().reportFlags |= PreflightProfile::kFlagInkCov;
    r.allocPageState(2, kPDFXAll);
    r.newStore(2);
    // Page 1: Cyan 0.4 % (shown as 1), Gold 0; page 2: Cyan 50 %, no Gold.
    auto raster = [](std::vector<const char*> inks, std::vector<uint8_t> pixels) {
        SColTable table(4);
        for (const char* ink : inks)
            table.add(std::make_unique<SColor>(ink, kColorNormal, 0, nullptr, 0));
        // One pixel covers the whole unit box, so its bytes, one for each ink in table order, are
        // the mean coverage of the page.
        const double box[4] = {0, 0, 1, 1};
        return std::make_unique<SepRaster>(1, 1, pixels.data(), box, &table);
    };
    // A byte of 1 is 1 / 255, about 0.4 %. It shows as 1 and not as 0, so a trace of ink can be
    // told from none.
    r.coverage[0] = raster({"Cyan", "Gold"}, {1, 0});
    r.coverage[1] = raster({"Cyan"}, {128});
    // coverage is indexed by page from 0, but inkedPlates and pageInks are filled at index 2, the
    // page count, one past the last page. The set plate flag and Gold are the two columns of the
    // rows expected below.
    r.inkedPlates[2] = {1, 0, 0, 0};
    r.pageInks[2] = std::make_unique<SColTable>(4);
    r.pageInks[2]->add(std::make_unique<SColor>("Gold", kColorNormal, 0, nullptr, 0));
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    ASSERT_TRUE(r.beginPage());
    // The other job fields stay unset; the name and the winding are enough to get the section.
    ReportJobData job;
    job.jobName = std::make_unique<std::u16string>(u"Brochure");
    job.winding = 3;
    ASSERT_TRUE(r.writeJobData(job));
    ASSERT_TRUE(r.writeInkCoverage(*report.tool));
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    const fs::path file = dir.path() / "report.pdf";
    EXPECT_EQ(costest::qpdfCheck(file), "");
    const std::string text = pdfText(file);
    EXPECT_TRUE(has(text, "Job data")) << text;
    EXPECT_TRUE(has(text, "Brochure")) << text;
    EXPECT_TRUE(has(text, "Winding")) << text;
    EXPECT_TRUE(has(text, "Ink coverage (%)")) << text;
    std::vector<std::string> rows;
    for (const std::string& line : lines(text)) {
        std::string squeezed;
        for (char c : line)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' '))
                squeezed += c;
        rows.push_back(squeezed);
    }
    auto hasRow = [&](const std::string& row) {
        for (const auto& r2 : rows)
            if (r2.find(row) != std::string::npos)
                return true;
        return false;
    };
    // After the page number come Cyan and Gold. An ink that the page has with no coverage is 0,
    // one missing from the page is a dash.
    EXPECT_TRUE(hasRow("Page 1 1 0")) << text;
    EXPECT_TRUE(hasRow("Page 2 50 -")) << text;
    // The mean over both pages: (1 + 128) / 2 / 255 is 25.3 %, shown as 25. Averaging the printed
    // 1 and 50 would give 25.5 instead.
    EXPECT_TRUE(hasRow("Document 25 0")) << text;
}

TEST(PreflightSummary, TwentyInksMakeTheTableSmaller) {
    fptest::TempDir dir;
    NewDoc report(dir.path() / "report.pdf", dir.path());
    SummaryMaker r;
    r.profile().reportFlags |= PreflightProfile::kFlagInkCov;
    r.allocPageState(1, kPDFXAll);
    r.newStore(1);
    SColTable table(20);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("Spot " + std::to_string(i));
    for (const auto& n : names)
        table.add(std::make_unique<SColor>(n.c_str(), kColorNormal, 0, nullptr, 0));
    // Twenty inks on a single pixel need twenty bytes; 255 is full coverage.
    std::vector<uint8_t> pixels(20, 255);
    const double box[4] = {0, 0, 1, 1};
    r.coverage[0] = std::make_unique<SepRaster>(1, 1, pixels.data(), box, &table);
    // Index 1 is again the page count, here of a one-page document.
    r.pageInks[1] = std::make_unique<SColTable>(table);
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    ASSERT_TRUE(r.beginPage());
    ASSERT_TRUE(r.writeInkCoverage(*report.tool));
    ASSERT_TRUE(r.writer()->finishPage());
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    // Collects the distinct sizes of the Courier characters, rounded to one decimal.
    const auto sizes = python("import sys\n"
                              "from pdfminer.high_level import extract_pages\n"
                              "from pdfminer.layout import LTTextContainer, LTChar\n"
                              "s=set()\n"
                              "def walk(o):\n"
                              "    if isinstance(o, LTChar):\n"
                              "        if 'Courier' in o.fontname: s.add(round(o.size, 1))\n"
                              "        return\n"
                              "    for c in getattr(o, '__iter__', lambda: [])():\n"
                              "        walk(c)\n"
                              "for p in extract_pages(sys.argv[1]):\n"
                              "    walk(p)\n"
                              "print(sorted(s))\n",
                              {(dir.path() / "report.pdf").string()});
    ASSERT_EQ(sizes.exitCode, 0) << sizes.out;
    // A single entry means that the whole table was set in one reduced size, not just the columns
    // that would not fit.
    EXPECT_EQ(sizes.out, "[8.8]\n");
}

TEST(PreflightSummary, ThumbnailAndWindingPictureOnTheFirstPage) {
    fptest::TempDir dir;
    const fs::path checkedFile = dir.path() / "checked.pdf";
    doctest::makePdf(checkedFile, 1);
    doctest::ToolOnFile checked(checkedFile);
    int32_t made = 0;
    // The picture placed further down is taken from the checked file, so its thumbnail has to
    // exist first.
    ASSERT_TRUE(checked.tool->makeThumbnails(0, 0, &made, 72, PDFTool::ThumbBackground::White,
                                             nullptr, nullptr));
    NewDoc report(dir.path() / "report.pdf", dir.path());
    SummaryMaker r;
    // The winding picture comes from this PDF of icons in the build directory.
    r.iconsPath = (fptest::binaryDir() / "resources" / "Icons.pdf").string();
    r.allocPageState(1, kPDFXAll);
    r.newStore(1);
    ASSERT_TRUE(r.setupWriter(*report.tool, nullptr, nullptr, nullptr));
    ASSERT_TRUE(r.beginPage());
    ReportJobData job;
    job.winding = 2;
    ASSERT_TRUE(r.writeJobData(job));
    // Sets the lower edge by hand, which makes the vertical position 500.0 in the last check.
    r.thumbnailBottom = 500;
    ASSERT_TRUE(r.writer()->finishPage());
    // Comes after finishPage() but before the writer is dropped and the report saved.
    ASSERT_TRUE(r.placeThumbnail(*checked.tool, *report.tool));
    r.dropWriter();
    ASSERT_TRUE(report.tool->save(PDFTool::Save::Full));
    const fs::path file = dir.path() / "report.pdf";
    EXPECT_EQ(costest::qpdfCheck(file), "");
    // Images sit inside figures, so the walk goes down through nested objects and prints left,
    // bottom, width and height for each.
    const auto images = python("import sys\n"
                               "from pdfminer.high_level import extract_pages\n"
                               "from pdfminer.layout import LTImage, LTFigure\n"
                               "def walk(o):\n"
                               "    if isinstance(o, LTImage):\n"
                               "        print(round(o.x0,1), round(o.y0,1), round(o.width,1), "
                               "round(o.height,1))\n"
                               "        return\n"
                               "    for c in getattr(o, '__iter__', lambda: [])():\n"
                               "        walk(c)\n"
                               "for p in extract_pages(sys.argv[1]):\n"
                               "    walk(p)\n",
                               {file.string()});
    ASSERT_EQ(images.exitCode, 0) << images.out;
    // The winding picture is 35 points high; the thumbnail of a 612 x 792 page (a view of
    // 396 x 512 pixels) is 150 points high and 116 wide, its right edge 50 points inside the
    // A4 page's (545.3).
    EXPECT_TRUE(has(images.out, " 35.0\n")) << images.out;
    // The width is 150 * 396 / 512 = 116.0, and the left edge is 545.3 - 116.0 = 429.3.
    EXPECT_TRUE(has(images.out, "429.3 500.0 116.0 150.0\n")) << images.out;
}
