// Job documents and content over PDFs made here: boxes, bleed and clipping, page sizes of
// turned pages, placeholders, shared documents, variable-data records from bookmarks made with
// pikepdf, colorants against tiffsep's plates, the page-metadata conversion of the run and the
// parameter views (print ranges, media, snapshot).
#include "impose_editor/job_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_res_std.h"
#include "jobticket/support/trace_capture.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

// Writes small PDFs with Python into the test's folder, lists them as documents of a JobResStd and
// checks what JobContent, ImpoCalc and ImpoParam make of that job. The usual path is a script that
// writes the file, jobOver() to fill jobData, JobContent::Init() to open the documents, and
// GetPagesmetaData() to give their pages as one flat list in job order. Two tests pass such a list
// to ImpoCalc, which writes the result back into the job. ImpoParam works on the job directly,
// without content. Alerts raised on the way collect in the fixture's alerts_.
class JobDocuments : public EditorEnvironment {
protected:
    // The script finds the target path in sys.argv[1]. The assertion needs a function returning
    // void and leaves just this helper, so the calling test goes on after a failed script and
    // stops at its own checks.
    void pikepdf(const std::string& script, const fs::path& file) {
        const fptest::RunResult r =
            fptest::runProgram({fptest::python3(), "-c", script, file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    // Ranges belong to paths by index, and a path without an entry gets {1, -1}, the whole
    // document. The pairs are 1-based and include both ends: {{3, 3}, {1, 1}} means page 3, then
    // page 1.
    std::unique_ptr<JobResStd> jobOver(const std::vector<std::wstring>& paths,
                                       std::vector<std::vector<std::pair<int, int>>> ranges = {}) {
        auto job =
            std::make_unique<JobResStd>(JobResStd::OpenRec{OSPath(), 1, JobResStd::kNewLayout});
        for (size_t i = 0; i < paths.size(); ++i) {
            ImpoDocumentRec d;
            d.url = paths[i];
            d.pageRanges =
                i < ranges.size() ? ranges[i] : std::vector<std::pair<int, int>>{{1, -1}};
            job->jobData.vDocuments.push_back(d);
        }
        return job;
    }
};

TEST_F(JobDocuments, BoxesBleedAndClipping) {
    const fs::path pdf = dir_.path() / "boxes.pdf";
    // One page per case. Page 1 has a bleed 0.02 pt beyond the trim on the right, page 2 one of
    // 0.005 pt on each side. Page 3 has boxes reaching outside the media, and page 4 is turned,
    // with a MediaBox that does not start at zero.
    pikepdf(R"(
import sys, pikepdf
pdf = pikepdf.new()
def page(media, crop=None, trim=None, bleed=None, rotate=0):
    p = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=media)
    if crop: p.CropBox = crop
    if trim: p.TrimBox = trim
    if bleed: p.BleedBox = bleed
    if rotate: p.Rotate = rotate
    pdf.pages.append(pikepdf.Page(p))
page([0, 0, 600, 800], trim=[10, 10, 590, 790], bleed=[10, 10, 590.02, 790])
page([0, 0, 600, 800], trim=[10, 10, 590, 790], bleed=[9.995, 9.995, 590.005, 790.005])
page([0, 0, 600, 800], crop=[-20, -20, 700, 900], trim=[-5, 10, 590, 790], bleed=[-8, 10, 590, 790])
page([10, 20, 622, 812], rotate=90)
pdf.save(sys.argv[1])
)",
            pdf);
    auto job = jobOver({pdf.wstring()});
    JobContent content;
    content.Init(job.get());
    ASSERT_EQ(content.GetNumDocuments(), 1u);
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].hasBleed, 1);
    // Together with page 1 this brackets the tolerance: a difference of 0.005 pt is no bleed, one
    // of 0.02 pt is.
    EXPECT_EQ(pages[1].hasBleed, 0);
    // Clipped to the MediaBox, bleed judged on the boxes as given.
    EXPECT_EQ(pages[2].hasBleed, 1);
    EXPECT_DOUBLE_EQ(pages[2].cropBox[0], 0);
    EXPECT_DOUBLE_EQ(pages[2].cropBox[3], 800);
    // The trim's left edge of -5 becomes 0, and the bleed's -8 would be clipped to the same 0.
    // Comparing the boxes after clipping would therefore find no bleed on this page.
    EXPECT_DOUBLE_EQ(pages[2].trimBox[0], 0);
    for (const PageMetaData& p : pages) {
        // The document number counts from 1, while GetDocument() takes an index from 0.
        EXPECT_EQ(p.documentNumber, 1);
        EXPECT_EQ(p.pageKind, 0);
    }
    // A changeable document is turned upright, boxes with it.
    EXPECT_EQ(pages[3].rotation, 0);
    // The box is 622 - 10 = 612 wide and 812 - 20 = 792 high, so the turned page is 792 wide. The
    // difference is compared so that the check does not depend on where the box's origin ends up.
    EXPECT_NEAR(pages[3].mediaBox[2] - pages[3].mediaBox[0], 792, 1e-6);

    std::vector<JobPageSize> sizes;
    content.GetDocument(0)->GetPagesSize(sizes);
    ASSERT_EQ(sizes.size(), 4u);
    // Page sizes are in inches, unlike the boxes in points: v[2] is the width and v[3] the height.
    // The turned page gives 792 / 72 = 11 by 612 / 72 = 8.5.
    EXPECT_NEAR(sizes[0].v[2], 600 / 72.0, 1e-9);
    EXPECT_NEAR(sizes[3].v[2], 792 / 72.0, 1e-9);
    EXPECT_NEAR(sizes[3].v[3], 612 / 72.0, 1e-9);
}

// A document the user may not change is reported once and left as it is: its pages keep their
// rotation, which the metadata hands to the engine.
TEST_F(JobDocuments, ProtectedDocumentKeepsItsRotation) {
    const fs::path plain = dir_.path() / "plain.pdf";
    const fs::path locked = dir_.path() / "locked.pdf";
    pikepdf(R"(
import sys, pikepdf
pdf = pikepdf.new()
p = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 600, 800], Rotate=90)
pdf.pages.append(pikepdf.Page(p))
pdf.save(sys.argv[1])
)",
            plain);
    // The --modify=none option withholds the right to change the document, which is what
    // IsChangeable() reports below.
    ASSERT_EQ(fptest::runProgram({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--",
                                  plain.string(), locked.string()})
                  .exitCode,
              0);
    auto job = jobOver({locked.wstring()});
    JobContent content;
    content.Init(job.get());
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(L"locked.pdf"), std::wstring::npos);
    EXPECT_FALSE(content.GetDocument(0)->IsChangeable());
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rotation, 90);
    // Turning the page upright would have made this 800, so 600 shows that the box was left alone
    // along with the rotation.
    EXPECT_DOUBLE_EQ(pages[0].mediaBox[2], 600);
}

// The colours of each page against the plates Ghostscript's tiffsep separates the page into:
// every spot plate with ink on the page is a colorant of the page, and no colorant is missing.
TEST_F(JobDocuments, ColorantsAreTheSeparationPlates) {
    const fs::path pdf = dir_.path() / "spots.pdf";
    // Each page has a spot colour of its own, so a colorant credited to the wrong page shows up.
    // The cyan rectangle adds a process colour to page 1 that must not count as a spot.
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColorSep, CMYKColor
c = canvas.Canvas(sys.argv[1], pagesize=(300, 300))
c.setFillColor(CMYKColorSep(0.1, 0.9, 0.2, 0.0, spotName="Brand Red", density=1))
c.rect(20, 20, 100, 100, fill=1, stroke=0)
c.setFillColor(CMYKColor(1, 0, 0, 0))
c.rect(150, 150, 50, 50, fill=1, stroke=0)
c.showPage()
c.setFillColor(CMYKColorSep(0.8, 0.1, 0.0, 0.0, spotName="Deep Blue", density=1))
c.rect(20, 20, 100, 100, fill=1, stroke=0)
c.showPage()
c.save()
)";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string()}).exitCode, 0);
    auto job = jobOver({pdf.wstring()});
    JobContent content;
    content.Init(job.get());
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ASSERT_EQ(pages.size(), 2u);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        // A folder for each page keeps the plates apart; in a shared one the second page's listing
        // would also hold the first page's spots.
        const fs::path out = dir_.path() / ("sep" + std::to_string(page));
        fs::create_directories(out);
        // Ten dots per inch is enough, as the plates are used for their file names and not for
        // their pixels.
        const fptest::RunResult gs = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r10",
             "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
             "-sOutputFile=" + (out / "p.tif").string(), pdf.string()});
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        std::set<std::string> spots;
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            // A plate's name stands in parentheses in its file name: "p(Brand Red).tif" has a = 1
            // and b = 11, so the nine characters from 2 on are the name. The composite p.tif has
            // none and is skipped. Searching for the last closing parenthesis keeps a name that
            // contains parentheses whole.
            const size_t a = name.find('('), b = name.rfind(')');
            if (a == std::string::npos || b == std::string::npos)
                continue;
            const std::string plate = name.substr(a + 1, b - a - 1);
            // tiffsep writes the four process plates whether or not they carry ink, so their
            // presence says nothing about the page. They are dropped here and from the job's
            // colorants below.
            if (plate != "Cyan" && plate != "Magenta" && plate != "Yellow" && plate != "Black")
                spots.insert(plate);
        }
        std::set<std::string> ours;
        for (const ImpoColorant& c : pages[page - 1].vColorants) {
            const std::string n = DBG::toNarrow(c.name);
            if (n != "Cyan" && n != "Magenta" && n != "Yellow" && n != "Black")
                ours.insert(n);
        }
        EXPECT_EQ(ours, spots);
        // Two empty sets would also be equal; this makes sure the separation really produced a
        // spot plate.
        EXPECT_FALSE(spots.empty());
    }
}

TEST_F(JobDocuments, PlaceholdersAndSharedDocuments) {
    JobResStd empty({OSPath(), 1, JobResStd::kNewLayout});
    JobContent content;
    content.Init(&empty);
    ASSERT_EQ(content.GetNumDocuments(), 1u);
    ASSERT_EQ(content.GetPageLists().size(), 1u);
    // The placeholder's four pages count from 0, whereas the lists of real documents further down
    // count from 1.
    EXPECT_EQ(content.GetPageLists()[0].pages, (std::vector<int32_t>{0, 1, 2, 3}));
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ASSERT_EQ(pages.size(), 4u);
    // Kind 5 marks a placeholder page; pages of a real PDF have kind 0.
    EXPECT_EQ(pages[0].pageKind, 5);
    EXPECT_NEAR(pages[0].trimBox[3], 841.89, 1e-9);
    std::vector<JobPageSize> sizes;
    content.GetDocument(0)->GetPagesSize(sizes);
    // This is 297 mm / 25.4. The rounded 841.89 pt divided by 72 would be about 3e-6 larger, so
    // the tight tolerance tells the two apart.
    EXPECT_NEAR(sizes[0].v[3], 11.69291338582677, 1e-12);
    EXPECT_EQ(content.GetDocument(1), nullptr);

    const fs::path a = dir_.path() / "a.pdf";
    const fs::path b = dir_.path() / "b.pdf";
    impotest::makeNumberedPdf(a, 5);
    impotest::makeNumberedPdf(b, 2);
    // The first document is listed twice with different ranges: pages 3 and 1 in that order, and
    // later 2 to 4.
    auto job =
        jobOver({a.wstring(), b.wstring(), a.wstring()}, {{{3, 3}, {1, 1}}, {{1, -1}}, {{2, 4}}});
    // The same content is initialised again, and the placeholder from the first call must not
    // remain among the documents.
    content.Init(job.get());
    // Three entries give two documents, because the repeated path is opened once. There is still
    // one page list per entry, and lists 0 and 2 point to the same document.
    ASSERT_EQ(content.GetNumDocuments(), 2u);
    const auto& lists = content.GetPageLists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].document, lists[2].document);
    EXPECT_EQ(lists[0].pages, (std::vector<int32_t>{3, 1}));
    // The open end -1 is resolved to the document's last page, here 2.
    EXPECT_EQ(lists[1].pages, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(lists[2].pages, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(content.GetDocument(1)->GetDocumentNumber(), 2);
    EXPECT_EQ(content.GetJobDoc(content.GetDocument(1)->GetPDDoc()), content.GetDocument(1));
    EXPECT_EQ(content.GetJobDoc(static_cast<PDDoc>(nullptr)), nullptr);

    // A missing file: one alert, a placeholder, no exception.
    auto missing = jobOver({(dir_.path() / "gone.pdf").wstring()});
    answers_.clear();
    content.Init(missing.get());
    EXPECT_EQ(content.GetNumDocuments(), 1u);
    EXPECT_EQ(content.GetDocument(0)->GetPDDoc(), nullptr);
}

// Record starts from top-level bookmarks: the prefixes byte for byte, nested ones not, a
// destination beyond the document passed over.
TEST_F(JobDocuments, VariableDataRecordsFromBookmarks) {
    const fs::path pdf = dir_.path() / "records.pdf";
    impotest::makeNumberedPdf(pdf, 10);
    // OutlineItem takes 0-based pages. The lower-case title and "Record4" without its blank are
    // near misses that must not start a record. Two matching titles point to page 4, which must
    // still give a single start. The script saves over the file it reads, hence
    // allow_overwriting_input.
    pikepdf(R"(
import sys, pikepdf
from pikepdf import OutlineItem
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
with pdf.open_outline() as o:
    o.root.append(OutlineItem("vPDF Record 1", 0))
    o.root.append(OutlineItem("Cover", 1))
    o.root.append(OutlineItem("ZAD VPDF Record 2", 3))
    o.root.append(OutlineItem("vpdf record 3", 5))
    o.root.append(OutlineItem("vPDF Record4", 6))
    parent = OutlineItem("Chapter", 7)
    parent.children.append(OutlineItem("vPDF Record 9", 8))
    o.root.append(parent)
    o.root.append(OutlineItem("vPDF Record 5", 3))
    o.root.append(OutlineItem("vPDF Record 6", 9))
pdf.save(sys.argv[1])
)",
            pdf);
    // The document second in the content: its starts are its own pages.
    const fs::path other = dir_.path() / "other.pdf";
    impotest::makeNumberedPdf(other, 3);
    // The other document fills positions 0 to 2, pages 1 to 6 of the record document follow at 3
    // to 8, and its page 10 comes last at 9. The starts must follow these positions and not the
    // page numbers.
    auto job = jobOver({other.wstring(), pdf.wstring()}, {{{1, -1}}, {{1, 6}, {10, 10}}});
    JobContent content;
    content.Init(job.get());
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ASSERT_EQ(pages.size(), 10u);
    std::vector<int> starts;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].segmentStart)
            starts.push_back(static_cast<int>(i));
    // Pages 1 and 4 of the record document (positions 3 and 6), and its page 10 (position 9).
    EXPECT_EQ(starts, (std::vector<int>{3, 6, 9}));

    ImpoCalc calc;
    calc.ConvertPagesMetaData(pages, *job);
    // The converted starts count from 1, so positions 3, 6 and 9 become 4, 7 and 10.
    EXPECT_EQ(job->pagesMetaData.vSegmentStarts, (std::vector<int32_t>{4, 7, 10}));
    EXPECT_EQ(job->pagesMetaData.segmented, 1);
}

// Titles far longer than any line are read whole: a record title of 2000 characters after its
// prefix starts a record and is traced whole; as long a title of a cover is no record.
TEST_F(JobDocuments, VariableDataRecordsWithLongTitles) {
    const fs::path pdf = dir_.path() / "long.pdf";
    impotest::makeNumberedPdf(pdf, 4);
    // The END after the filler makes a title cut short visible: the traced line would lack it.
    pikepdf(R"(
import sys, pikepdf
from pikepdf import OutlineItem
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
with pdf.open_outline() as o:
    o.root.append(OutlineItem("vPDF Record 1 " + "a" * 1985 + "END", 0))
    o.root.append(OutlineItem("Cover " + "b" * 1994, 1))
    o.root.append(OutlineItem("ZAD VPDF Record 2 " + "c" * 1982, 2))
pdf.save(sys.argv[1])
)",
            pdf);
    // The capture has to exist before the content is read, or the trace lines checked at the end
    // would be missed.
    jttest::TraceCapture trace;
    auto job = jobOver({pdf.wstring()});
    JobContent content;
    content.Init(job.get());
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ASSERT_EQ(pages.size(), 4u);
    std::vector<int> starts;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].segmentStart)
            starts.push_back(static_cast<int>(i));
    EXPECT_EQ(starts, (std::vector<int>{0, 2}));
    const std::wstring first = L"vPDF Record 1 " + std::wstring(1985, L'a') + L"END";
    EXPECT_TRUE(trace.has(L"Found first bookmark = " + first));
    EXPECT_TRUE(trace.has(L"Found next bookmark = ZAD VPDF Record 2 " + std::wstring(1982, L'c')));
}

TEST_F(JobDocuments, PageMetadataConversionKeepsPrintRanges) {
    JobResStd job({OSPath(), 1, JobResStd::kNewLayout});
    std::vector<PageMetaData> pages(6);
    for (int i = 0; i < 6; ++i)
        pages[i].pageNumber = i + 1;
    // Page 5 starts a record, so each case also shows where that start goes once pages are left
    // out.
    pages[4].segmentStart = 1;
    struct Case {
        int32_t mode;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        // Kept holds page numbers, starts holds 1-based positions among the kept pages. With
        // ranges 2-3 and 5-5, page 5 is the third page kept, so its start is 3. Mode 1 with no
        // ranges keeps nothing, while modes 0 and 3 ignore the ranges.
        std::vector<int32_t> kept, starts;
    } cases[] = {
        {1, {{2, 3}, {5, 5}}, {2, 3, 5}, {3}},
        {1, {}, {}, {}},
        {0, {{2, 3}}, {1, 2, 3, 4, 5, 6}, {5}},
        {3, {{1, 1}}, {1, 2, 3, 4, 5, 6}, {5}},
    };
    ImpoCalc calc;
    // One job serves all the cases, so each conversion has to replace the pages and starts of the
    // one before instead of adding to them.
    for (const Case& c : cases) {
        job.jobData.printRangeMode = c.mode;
        job.jobData.vPrintRanges = c.ranges;
        calc.ConvertPagesMetaData(pages, job);
        std::vector<int32_t> kept;
        for (const PageMetaData& p : job.pagesMetaData.vPages)
            kept.push_back(p.pageNumber);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(job.pagesMetaData.vSegmentStarts, c.starts);
        EXPECT_EQ(job.pagesMetaData.segmented, c.starts.empty() ? 0 : 1);
    }
    // Converting the metadata lays out no sheets.
    EXPECT_EQ(calc.CountSheets(), 0u);
}

TEST_F(JobDocuments, ParameterViews) {
    JobResStd job({OSPath(), 1, JobResStd::kNewLayout});
    ImpoParam param;
    param.Init(&job);
    // Kind and text are what is entered, stored and pairs what the job then holds, back what is
    // read from it again. The numbering differs between the two sides: kind 2 is stored as mode 1,
    // kinds 0 and 4 both as 3. What separates those two on reading is whether pairs are stored,
    // and without pairs the kind comes back as 0.
    struct Case {
        int32_t kind;
        std::wstring text;
        bool ok;
        int32_t stored;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        PrintRangeText back;
    } cases[] = {
        {2, L"1-4, 7 ,9-12", true, 1, {{1, 4}, {7, 7}, {9, 12}}, {2, L"1-4,7-7,9-12"}},
        {1, L"1-2-3", false, 0, {}, {0, L""}},
        {1, L"a-3", false, 0, {}, {0, L""}},
        {1, L"a", false, 0, {}, {0, L""}},
        // An item of blanks only is no page, unlike no item at all.
        {1, L" ", false, 0, {}, {0, L""}},
        {1, L"1, ,3", false, 0, {}, {0, L""}},
        {3, L",,,", true, 2, {}, {0, L""}},
        {3, L"", true, 2, {}, {0, L""}},
        {0, L"1-2", true, 3, {}, {0, L""}},
        {4, L"5", true, 3, {{5, 5}}, {4, L"5-5"}},
        {1, L"-3", true, 0, {{3, 3}}, {1, L"3-3"}},
    };
    // The job is carried from case to case, so the order matters: the first refused text follows a
    // stored list of three ranges and must leave mode 0 and no ranges, not the earlier values.
    for (const Case& c : cases) {
        SCOPED_TRACE(DBG::toNarrow(c.text));
        EXPECT_EQ(ImpoParam::IsPageRangeText(c.text), c.ok);
        EXPECT_EQ(param.SetPrintRange({c.kind, c.text}), c.ok);
        EXPECT_EQ(job.jobData.printRangeMode, c.stored);
        EXPECT_EQ(job.jobData.vPrintRanges, c.pairs);
        PrintRangeText back;
        param.GetPrintRange(back);
        EXPECT_EQ(back.kind, c.back.kind);
        EXPECT_EQ(back.text, c.back.text);
    }
    // A long list has no limit.
    std::wstring many;
    // Each item ends in a comma, so the text closes with an empty item, which is dropped and
    // leaves 400 ranges.
    for (int i = 1; i <= 400; ++i)
        many += std::to_wstring(i) + L"-" + std::to_wstring(i) + L",";
    EXPECT_TRUE(param.SetPrintRange({2, many}));
    EXPECT_EQ(job.jobData.vPrintRanges.size(), 400u);

    MediaSize a, b, c;
    a.name = L"first";
    a.dimension[0] = 100;
    a.dimension[1] = 200;
    b.name = L"second";
    param.SetMedia(a);
    EXPECT_EQ(job.impoData.PrintLayout.Media.theMConfigInfo.vMediaTypes.size(), 3u);
    // The third entry is removed and the second renamed, so that GetMediaData() has to fill one of
    // its three results without an entry of its own.
    job.impoData.PrintLayout.Media.theMConfigInfo.vMediaTypes.resize(2);
    job.impoData.PrintLayout.Media.theMConfigInfo.vMediaTypes[1].Resource.name = L"second";
    MediaSize x, y, z;
    int32_t cover = -1;
    param.GetMediaData(x, y, z, cover);
    EXPECT_EQ(x.name, L"first");
    EXPECT_EQ(y.name, L"second");
    // With the third entry gone, the first medium stands in for it.
    EXPECT_EQ(z.name, L"first");
    EXPECT_EQ(cover, 0);
    double size[2];
    job.impoData.PrintLayout.spreadOrientation = 1;
    param.GetMediaSize(size);
    // Spread orientation 1 swaps the sides: the 100 by 200 medium reports 200 first.
    EXPECT_EQ(size[0], 200);

    // A cancelled edit leaves the job as it was at the snapshot.
    param.TakeSnapshot();
    // The pointer leads to the job's own data, so the edit takes effect at once and only the
    // snapshot can undo it.
    param.GetImpoData()->PrintLayout.FoldingSchema.name = L"edited";
    const double at[2] = {1, 2};
    param.AddPDFMark(OSPath(L"/marks/logo.pdf"), at);
    // Mark positions are given in inches and stored in points: 2 * 72 = 144.
    EXPECT_EQ(job.impoData.PrintLayout.Marks.vPDFMarks.back().positionFront[1], 144);
    param.RevertToSnapshot();
    // This is the name a new layout starts with; nothing had changed it before the snapshot.
    EXPECT_EQ(job.impoData.PrintLayout.FoldingSchema.name, L"F4-1 2x1");
    EXPECT_TRUE(job.impoData.PrintLayout.Marks.vPDFMarks.empty());
}

} // namespace
