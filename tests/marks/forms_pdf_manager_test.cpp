// Mark forms managers on real documents: names and drawing streams of placed marks, the undo
// history back to the start (rendered by mutool draw, Contents and XObjects read back), copy
// and paste across pages with other TrimBox origins, page alignment, n-up slots and records.
#include "marks/barcode_pdf_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_generator.h"
#include "marks/mark_color.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/subset_fonts.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
constexpr auto kTrapsKept = FormsPDFManager::SourceTraps::Kept;

struct Doc {
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
    explicit Doc(int pages)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        bindHost();
        // Some artwork on every page, so the page has something to keep.
        for (int p = 0; p < pages; ++p) {
            const std::string art = "0 0 1 0 k 100 100 200 150 re f\n";
            PageHolder page(doc.pd(), p);
            PDFTool::appendContentStream(doc.cos(), page.get(), art.data(), art.size(), nullptr,
                                         PageViews::Kept);
        }
    }
};

// What the page shows and holds: its content text and its XObject names with their objects.
std::string pageState(CosObj page) {
    std::string out;
    CosObj contents = pdfDictGet(page, "Contents");
    if (CosObjGetType(contents) == CosArray)
        for (int i = 0; i < CosArrayLength(contents); ++i)
            out += streamData(CosArrayGet(contents, i)) + "|";
    else if (CosObjGetType(contents) == CosStream)
        out += streamData(contents);
    CosObj xobjects = pdfDictGet(pdfDictGet(page, "Resources"), "XObject");
    if (CosObjGetType(xobjects) == CosDict)
        for (const PDFEntry& e : pdfEntries(xobjects))
            out += std::string(" ") + ASAtomGetString(CosNameValue(e.key)) + "=" +
                   std::to_string(CosObjGetID(e.value));
    return out;
}

// The page rendered by mutool as PNM bytes.
std::string render(TestDoc& doc, const fs::path& dir, int page) {
    const fs::path pdf = dir / "render.pdf";
    doc.save(pdf);
    const fs::path out = dir / "render.pnm";
    fptest::runProgram({"mutool", "draw", "-q", "-r", "36", "-o", out.string(), pdf.string(),
                        std::to_string(page + 1)});
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// qpdf's reading of a page: its decoded content streams and, by name, the decoded data of the
// forms its resources hold (object numbers left out, as a save may renumber).
const char* kQpdfPageState = R"(import json, sys
j = json.load(open(sys.argv[1]))
objects = j["qpdf"][1]
def resolve(v):
    if isinstance(v, str) and v.endswith(" R"):
        o = objects["obj:" + v]
        return o["stream"] if "stream" in o else o["value"]
    return v
page = resolve(j["pages"][int(sys.argv[2])]["object"])
contents = resolve(page.get("/Contents", []))
if isinstance(contents, dict):
    contents = [page["/Contents"]]
out = [resolve(c).get("data", "") for c in contents]
xobjects = resolve(resolve(page.get("/Resources", {})).get("/XObject", {}))
for name in sorted(xobjects):
    form = resolve(xobjects[name])
    out.append(name + "=" + form.get("data", "") + json.dumps(form.get("dict", {}).get("/Matrix")))
print(chr(10).join(out))
)";

std::string qpdfPageState(TestDoc& doc, const fs::path& dir, int page) {
    const fs::path pdf = dir / "state.pdf", json = dir / "state.json", script = dir / "state.py";
    doc.save(pdf);
    std::ofstream(script) << kQpdfPageState;
    const auto r = fptest::runProgram({"qpdf", "--json=2", "--json-stream-data=inline",
                                       "--decode-level=generalized", pdf.string(), json.string()});
    if (r.exitCode != 0)
        return "qpdf failed: " + r.out;
    const auto state = fptest::runProgram(
        {fptest::python3(), script.string(), json.string(), std::to_string(page)});
    return state.exitCode == 0 ? state.out : "qpdf failed: " + state.out;
}

// A small source document: one 200 x 300 page with a cyan frame.
struct Source {
    AnyInfo info;
    TestDoc doc{1};
    PDFTool tool;
    explicit Source(const fs::path& dir)
        : tool(doc.pd(), FilePath(dir.c_str()), &info, nullptr, nullptr, FilePath()) {
        const double box[4] = {0, 0, 200, 300};
        tool.setPageBox(0, "MediaBox", box);
        const std::string art = "1 0 0 0 k 10 10 180 280 re f\n";
        PageHolder page(doc.pd(), 0);
        PDFTool::appendContentStream(doc.cos(), page.get(), art.data(), art.size(), nullptr,
                                     PageViews::Kept);
    }
};

} // namespace

TEST(FormsPDFManager, PlacedNamesAndDrawingStreams) {
    Doc d(1);
    {
        // The page already uses BC1 and BC3.
        PageHolder page(d.doc.pd(), 0);
        CosObj xo = pdfDictGetOrNewDict(d.doc.cos(), pdfPageResources(d.doc.cos(), page.obj()),
                                        atom("XObject"), {.indirect = true, .sizeHint = 4});
        PDFXObject empty(d.doc.cos());
        pdfDictPut(xo, "BC1", empty.object());
        pdfDictPut(xo, "BC3", empty.object());
    }
    PagePDFManager m(d.tool, 0);
    const double cmyk[4] = {0, 1, 0, 0};
    MarkColor magenta(cmyk);
    std::vector<std::string> names;
    for (double opacity : {1.0, 0.5, 0.995}) {
        const int i = m.AddRectangle(20, 10, kIdentity, magenta, opacity);
        ASSERT_GE(i, 0);
        names.push_back(ASAtomGetString(m.list()->form(i)->name()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BC2", "BC4", "BC5"}));
    CosObj contents = pdfDictGet(d.doc.page(0), "Contents");
    ASSERT_EQ(CosObjGetType(contents), CosArray);
    ASSERT_EQ(CosArrayLength(contents), 6); // [q, art, Q, mark, mark, mark]: bracketed once
    EXPECT_EQ(streamData(CosArrayGet(contents, 0)), "q\n");
    EXPECT_EQ(streamData(CosArrayGet(contents, 2)), "Q\n");
    EXPECT_EQ(streamData(CosArrayGet(contents, 3)), "/BC2 Do\n");
    EXPECT_EQ(streamData(CosArrayGet(contents, 4)), "q /BC4Tra gs /BC4 Do Q\n");
    EXPECT_EQ(streamData(CosArrayGet(contents, 5)), "/BC5 Do\n");
    CosObj gs =
        pdfDictGet(pdfDictGet(pdfDictGet(d.doc.page(0), "Resources"), "ExtGState"), "BC4Tra");
    EXPECT_DOUBLE_EQ(pdfGetNumber(pdfDictGet(gs, "CA")), 0.5);
    EXPECT_DOUBLE_EQ(pdfGetNumber(pdfDictGet(gs, "ca")), 0.5);
    // Removing leaves the drawing stream, which now draws the empty form.
    ASSERT_TRUE(m.Remove(0));
    EXPECT_EQ(CosArrayLength(pdfDictGet(d.doc.page(0), "Contents")), 6);
    CosObj bc2 = pdfDictGet(pdfDictGet(pdfDictGet(d.doc.page(0), "Resources"), "XObject"), "BC2");
    EXPECT_EQ(streamData(bc2), "q Q\n");
    EXPECT_FALSE(m.Remove(0));

    // A new manager lists the page's marks once, with their placements.
    PagePDFManager again(d.tool, 0);
    int listed = 0;
    for (int i = 0; i < again.list()->count(); ++i)
        listed += again.list()->form(i) != nullptr;
    EXPECT_EQ(listed, 2); // BC4 and BC5; BC2 now draws the empty form, BC1 and BC3 are not used
    d.doc.save(d.dir / "named.pdf");
    EXPECT_EQ(qpdfCheck(d.dir / "named.pdf"), "");
}

TEST(FormsPDFManager, UndoReturnsToTheStart) {
    if (!fptest::haveProgram("mutool"))
        GTEST_SKIP() << "mutool missing";
    Doc d(2);
    Source src(d.dir.path());
    {
        const double trim1[4] = {40, 60, 540, 760};
        d.tool.setPageBox(1, "TrimBox", trim1);
    }
    PagePDFManager m(d.tool, 0);
    m.SetUndoDepth(10);
    const std::string startState = pageState(d.doc.page(0));
    const std::string startImage = render(d.doc, d.dir.path(), 0);
    const std::string startState1 = pageState(d.doc.page(1));
    const std::string startImage1 = render(d.doc, d.dir.path(), 1);
    const std::string startJson = qpdfPageState(d.doc, d.dir.path(), 0);
    const std::string startJson1 = qpdfPageState(d.doc, d.dir.path(), 1);
    ASSERT_EQ(startJson.find("qpdf failed"), std::string::npos) << startJson;

    const double at[6] = {1, 0, 0, 1, 300, 400};
    const double cmyk[4] = {0, 0, 1, 0};
    int steps = 0;
    m.SaveUndoState();
    ASSERT_GE(m.AddRectangle(50, 40, at, MarkColor(cmyk), 1.0), 0);
    ++steps;
    m.SaveUndoState();
    const double place[6] = {1, 0, 0, 1, 100, 420};
    const int page = m.AddPageForm(src.tool, place, 0, 0.5, nullptr, kTrapsKept, 0, 0);
    ASSERT_GE(page, 0);
    ++steps;
    m.SaveUndoState();
    const double moved[6] = {0, 1, -1, 0, 500, 100};
    ASSERT_TRUE(m.SetMatrix(page, moved));
    ++steps;
    m.SaveUndoState();
    const int front = m.BringToFront(0);
    ASSERT_GE(front, 0);
    ++steps;
    m.SaveUndoState();
    ASSERT_TRUE(m.Remove(page));
    ++steps;
    EXPECT_NE(render(d.doc, d.dir.path(), 0), startImage);
    EXPECT_NE(qpdfPageState(d.doc, d.dir.path(), 0), startJson);
    for (int i = 0; i < steps; ++i) {
        double area[4];
        ASSERT_TRUE(m.Undo(area)) << i;
    }
    EXPECT_FALSE(m.Undo(nullptr));
    EXPECT_EQ(pageState(d.doc.page(0)), startState);
    EXPECT_EQ(render(d.doc, d.dir.path(), 0), startImage);
    EXPECT_EQ(qpdfPageState(d.doc, d.dir.path(), 0), startJson);
    // Redo brings the last state back; undo again returns to the start.
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE(m.Redo(nullptr)) << i;
    EXPECT_NE(render(d.doc, d.dir.path(), 0), startImage);
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE(m.Undo(nullptr));
    EXPECT_EQ(render(d.doc, d.dir.path(), 0), startImage);

    // Copy on page 0, paste on page 1 whose TrimBox starts elsewhere: the distance to the
    // TrimBox corner stays; undo on page 1 returns it to the start.
    m.SaveUndoState();
    ASSERT_GE(m.AddRectangle(30, 30, at, MarkColor(cmyk), 1.0), 0);
    m.list()->SelectAll(true);
    ASSERT_TRUE(m.Copy());
    m.ChangePage(1);
    m.SaveUndoState();
    ASSERT_TRUE(m.Paste());
    int pasted = -1;
    for (int i = 0; i < m.list()->count(); ++i)
        if (m.list()->form(i))
            pasted = i;
    ASSERT_GE(pasted, 0);
    EXPECT_DOUBLE_EQ(m.list()->placement(pasted)[4], 300 + 40);
    EXPECT_DOUBLE_EQ(m.list()->placement(pasted)[5], 400 + 60);
    EXPECT_NE(render(d.doc, d.dir.path(), 1), startImage1);
    ASSERT_TRUE(m.Undo(nullptr));
    EXPECT_EQ(pageState(d.doc.page(1)), startState1);
    EXPECT_EQ(render(d.doc, d.dir.path(), 1), startImage1);
    EXPECT_EQ(qpdfPageState(d.doc, d.dir.path(), 1), startJson1);
    d.doc.save(d.dir / "final.pdf");
    EXPECT_EQ(qpdfCheck(d.dir / "final.pdf"), "");
}

TEST(FormsPDFManager, HistoryDepth) {
    Doc d(1);
    PagePDFManager m(d.tool, 0);
    const double cmyk[4] = {0, 0, 0, 1};
    m.SaveUndoState(); // depth 0: nothing kept
    EXPECT_FALSE(m.Undo(nullptr));
    m.SetUndoDepth(10);
    for (int i = 0; i < 11; ++i) {
        m.SaveUndoState();
        const double at[6] = {1, 0, 0, 1, 10.0 * i, 10};
        ASSERT_GE(m.AddRectangle(5, 5, at, MarkColor(cmyk), 1.0), 0);
    }
    int undone = 0;
    while (m.Undo(nullptr))
        ++undone;
    EXPECT_EQ(undone, 10);
    ASSERT_TRUE(m.Redo(nullptr));
    m.SaveUndoState(); // a new save empties the redo stack
    EXPECT_FALSE(m.Redo(nullptr));
    m.SetUndoDepth(10); // not deeper: the history stays
    EXPECT_TRUE(m.Undo(nullptr));
}

TEST(FormsPDFManager, AlignBoxes) {
    struct Case {
        int h, v;
        double want[2];
    } cases[] = {{0, 0, {197.5, 271}},
                 {1, 1, {0, 0}},
                 {2, 2, {395, 542}},
                 {3, 3, {-200, -300}},
                 {4, 4, {595, 842}}};
    const double dst[4] = {0, 0, 595, 842}, src[4] = {0, 0, 200, 300};
    for (const Case& c : cases) {
        double m[6], u[4], dc[4], sc[4];
        FormsPDFManager::AlignBoxes(dst, src, dst, src, c.h, c.v, m, u, dc, sc);
        EXPECT_DOUBLE_EQ(m[4], c.want[0]) << c.h;
        EXPECT_DOUBLE_EQ(m[5], c.want[1]) << c.v;
    }
    // Outside right by trim box: clips at the trim edges, the union takes the source in.
    const double dTrim[4] = {20, 20, 575, 822}, sTrim[4] = {10, 10, 190, 290};
    double m[6], u[4], dc[4], sc[4];
    FormsPDFManager::AlignBoxes(dst, src, dTrim, sTrim, 4, 0, m, u, dc, sc);
    EXPECT_DOUBLE_EQ(m[4], 565);
    EXPECT_DOUBLE_EQ(dc[2], 575);
    EXPECT_DOUBLE_EQ(sc[0], 10);
    EXPECT_DOUBLE_EQ(u[2], 765);
}

TEST(FormsPDFManager, PlacedPageRendersLikeItsSource) {
    if (!fptest::haveProgram("mutool"))
        GTEST_SKIP() << "mutool missing";
    // Alignments (0 centred, 1 left or bottom, 2 right or top, 3 outside left or below, 4
    // outside right or above) of the 200 x 300 source on the 612 x 792 page, the source's
    // offset, and the page after placing (grown to take a source placed outside).
    struct Case {
        int h, v;
        double tx, ty;
        double media[4];
    } cases[] = {{0, 0, 206, 246, {0, 0, 612, 792}},  {1, 1, 0, 0, {0, 0, 612, 792}},
                 {2, 2, 412, 492, {0, 0, 612, 792}},  {4, 0, 612, 246, {0, 0, 812, 792}},
                 {0, 3, 206, -300, {0, -300, 612, 792}}, {3, 4, -200, 792, {-200, 0, 612, 1092}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v));
        Doc d(1);
        Source src(d.dir.path());
        PagePDFManager m(d.tool, 0);
        ASSERT_EQ(m.PlacePageAligned(src.tool, 0, 0, c.h, c.v, 1.0, 1, kTrapsKept, 0, 0), 0);
        const double* p = m.list()->placement(0);
        EXPECT_DOUBLE_EQ(p[4], c.tx);
        EXPECT_DOUBLE_EQ(p[5], c.ty);
        // The same picture drawn straight into a page of that size: the cyan frame moved by
        // the placement.
        Doc expect(1);
        ASSERT_TRUE(expect.tool.setPageBox(0, "MediaBox", c.media));
        const std::string art = "q 1 0 0 1 " + std::to_string(c.tx) + " " + std::to_string(c.ty) +
                                " cm 1 0 0 0 k 10 10 180 280 re f Q\n";
        {
            PageHolder page(expect.doc.pd(), 0);
            PDFTool::appendContentStream(expect.doc.cos(), page.get(), art.data(), art.size(),
                                         nullptr, PageViews::Kept);
        }
        EXPECT_EQ(render(d.doc, d.dir.path(), 0), render(expect.doc, expect.dir.path(), 0));
    }
}

// A mark file's page is aligned by its boxes as readers show them: a trim box reaching past the
// source's media aligns by its part on the media.
TEST(FormsPDFManager, PlacedPageAlignsByTheBoxesAReaderShows) {
    struct Case {
        int h, v; // 1 left or bottom, 2 right or top
    } cases[] = {{1, 1}, {2, 2}, {1, 2}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v));
        Doc d(1);
        Source src(d.dir.path());
        CosDictPutKeyString(src.doc.page(0), "TrimBox",
                            numbers(src.doc.cos(), {-30, 10, 250, 290}));
        src.doc.save(d.dir / "source.pdf");
        d.doc.save(d.dir / "page.pdf");
        const std::vector<double> s = fptest::readerPageBox(d.dir / "source.pdf", 1, "TrimBox");
        const std::vector<double> t = fptest::readerPageBox(d.dir / "page.pdf", 1, "TrimBox");
        PagePDFManager m(d.tool, 0);
        ASSERT_EQ(m.PlacePageAligned(src.tool, 0, 0, c.h, c.v, 1.0, 3, kTrapsKept, 0, 0), 0);
        const double* p = m.list()->placement(0);
        EXPECT_NEAR(p[4], c.h == 1 ? t[0] - s[0] : t[2] - s[2], 1e-6);
        EXPECT_NEAR(p[5], c.v == 1 ? t[1] - s[1] : t[3] - s[3], 1e-6);
    }
}

TEST(BarcodePDFManager, SlotsRecordsAndRepeats) {
    Doc d(1);
    std::ofstream(d.dir / "ten.csv") << "Lot\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    BarcodePDFManager m(d.tool, 0);
    AnyInfo scratchInfo;
    PDFTool scratch(nullptr, d.tool.getTempFolder(), &scratchInfo, nullptr, nullptr, FilePath());
    const auto add = [&](int slot, double x) {
        ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
        EXPECT_TRUE(b->SetContent("$[Lot]"));
        b->SetRecordId(slot);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(b.get()));
        EXPECT_TRUE(g->generate(scratch, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        const double at[6] = {1, 0, 0, 1, x, 500};
        return m.AddBarcode(*b, scratch, at, scratch.numPages() - 1);
    };
    ASSERT_GE(add(0, 50), 0);
    ASSERT_GE(add(1, 300), 0);
    ASSERT_TRUE(m.LoadMarkSet(nullptr, BarcodePDFManager::DefaultMarks::Left,
                              BarcodePDFManager::UnreferencedMarks::Kept, nullptr));
    ASSERT_TRUE(m.markSet()->setSource(FilePath((d.dir / "ten.csv").c_str()), 0, 0, nullptr));
    EXPECT_EQ(m.RebuildMarkSets(nullptr, BarcodePDFManager::RecordCount::Taken), 10);
    ASSERT_EQ(m.slotSetCount(), 2);
    struct Case {
        bool cut;
        int record;
        int want[2];
    } cases[] = {{true, 3, {3, 8}}, {false, 3, {2, 3}}, {false, 0, {0, 1}}};
    for (const Case& c : cases) {
        m.markSet()->setCutAndStack(c.cut);
        m.SetRecord(c.record);
        EXPECT_EQ(m.slotSet(0)->getPreviewRecord(), c.want[0]);
        EXPECT_EQ(m.slotSet(1)->getPreviewRecord(), c.want[1]);
        EXPECT_EQ(std::string(m.slotSet(1)->findMark("Lot", 0)->value()),
                  std::to_string(c.want[1] + 1));
    }
    // The set is stored with the page while it has variable barcodes.
    ASSERT_TRUE(m.SaveMarkSet(nullptr));
    VDPMarkSet stored(20);
    EXPECT_TRUE(stored.read(d.tool, 0));

    // Step and repeat of the slot-0 barcode, 3 columns and 2 rows, numbering 1: slots 1..5.
    m.list()->SelectAll(false);
    m.list()->select(0, PDFFormsList::SlotSelection::Selected);
    EXPECT_EQ(m.StepAndRepeat(3, 100, 2, -100, 1), 5);
    const auto slots = [&] {
        std::vector<int> out;
        for (int i = 0; i < m.list()->count(); ++i)
            if (BarcodeData* b = m.barcodes()->GetBarcodeData(i))
                out.push_back(b->GetRecordId());
        return out;
    };
    EXPECT_EQ(slots(), (std::vector<int>{0, 1, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(m.CompactNUpSlots());
    // Slots 0, 2 and 5 compact to 0, 1 and 2.
    for (int i = 0; i < m.list()->count(); ++i)
        m.barcodes()->GetBarcodeData(i)->SetRecordId(i == 0 ? 0 : i == 1 ? 2 : 5);
    EXPECT_TRUE(m.CompactNUpSlots());
    EXPECT_EQ(slots(), (std::vector<int>{0, 1, 2, 2, 2, 2, 2}));
    EXPECT_EQ(m.slotSetCount(), 3);

    // A manager opened later finds the barcodes with their data again.
    BarcodePDFManager again(d.tool, 0);
    EXPECT_EQ(again.CountVariableBarcodes(), 7);
    d.doc.save(d.dir / "barcodes.pdf");
    EXPECT_EQ(qpdfCheck(d.dir / "barcodes.pdf"), "");
}

TEST(PagePDFManager, WhichFormsAreMarks) {
    Doc d(1);
    CosDoc cos = d.doc.cos();
    struct Case {
        const char* what;
        double w, h, opacity;
        bool montage;
        bool listed;
    } cases[] = {{"artwork of twice the crop box", 900, 1100, 1.0, false, false},
                 {"artwork of the page's size", 612, 792, 1.0, false, true},
                 {"large but transparent", 900, 1100, 0.5, false, true},
                 {"smaller than 5 mm", 10, 200, 1.0, false, false},
                 {"a placed page of any size", 2000, 2000, 1.0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double box[4] = {0, 0, c.w, c.h};
        const std::string art = "0 0 1 rg 0 0 100 100 re f\n";
        PDFXObject form(cos, art.data(), ASInt64(art.size()), CosNewNull(), box, nullptr, nullptr);
        if (c.opacity < 1)
            form.setToolTransparency(c.opacity);
        if (c.montage)
            form.setMontage("21.00.018");
        EXPECT_EQ(IsPageForm(form, &d.tool, 0), c.listed);
    }
}

// The page a form is measured against is the one a reader shows: a crop box past the media
// counts as the media.
TEST(PagePDFManager, FormsAreMeasuredAgainstThePageAReaderShows) {
    Doc d(1);
    CosDoc cos = d.doc.cos();
    CosDictPutKeyString(d.doc.page(0), "CropBox", numbers(cos, {-300, -300, 900, 1100}));
    d.doc.save(d.dir / "past.pdf");
    const std::vector<double> crop = fptest::readerPageBox(d.dir / "past.pdf", 1, "CropBox");
    const double shownArea = (crop[2] - crop[0]) * (crop[3] - crop[1]);
    for (const double side : {650.0, 900.0, 1100.0}) {
        SCOPED_TRACE(side);
        const double box[4] = {0, 0, side, side};
        const std::string art = "0 0 1 rg 0 0 100 100 re f\n";
        PDFXObject form(cos, art.data(), ASInt64(art.size()), CosNewNull(), box, nullptr, nullptr);
        EXPECT_EQ(IsPageForm(form, &d.tool, 0), 2 * shownArea > side * side);
    }
}

TEST(FormsPDFManager, RectanglesKindsAndColours) {
    Doc d(1);
    PagePDFManager m(d.tool, 0);
    const double cmyk[4] = {0, 0.8, 0.9, 0.1};
    MarkColor red("Spot Red", cmyk, 0.6);
    const double at[6] = {1, 0, 0, 1, 50, 60};
    const int i = m.AddRectangle(70, 20, at, red, 1.0);
    ASSERT_GE(i, 0);
    std::unique_ptr<MarkColor> back(m.GetMarkColor(i));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetName(), "Spot Red");
    EXPECT_NEAR(back->tint(), 0.6, 1e-4);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(back->cmyk()[k], cmyk[k], 1e-3) << k;
    double w = 0, h = 0;
    ASSERT_TRUE(m.GetRectangleSize(i, &w, &h));
    EXPECT_DOUBLE_EQ(w, 70);
    EXPECT_DOUBLE_EQ(h, 20);
    const double cyan[4] = {1, 0, 0, 0};
    ASSERT_TRUE(m.RecolorRectangle(i, 70, 20, at, MarkColor(cyan)));
    back.reset(m.GetMarkColor(i));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->HasStoredName()); // a process colour, no spot
    EXPECT_NEAR(back->cyan(), 1, 1e-4);

    struct Kind {
        int set;
        int want;
    } kinds[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 4}};
    for (const Kind& k : kinds) {
        m.SetMarkKind(i, k.set);
        EXPECT_EQ(m.GetMarkKind(i), k.want) << k.set;
    }
    // Picking under the mark gives the page's own yellow artwork.
    MarkColor picked(cmyk);
    EXPECT_TRUE(m.PickColor(100, 70, FormsPDFManager::HitFrom::Top, picked));
    EXPECT_DOUBLE_EQ(picked.magenta(), 0);
    EXPECT_DOUBLE_EQ(picked.yellow(), 0);
    EXPECT_TRUE(m.PickColor(120, 110, FormsPDFManager::HitFrom::Top, picked));
    EXPECT_DOUBLE_EQ(picked.yellow(), 1);
    d.doc.save(d.dir / "rect.pdf");
    EXPECT_EQ(qpdfCheck(d.dir / "rect.pdf"), "");
}

// Ghostscript's separations: a spot rectangle paints its own plate and no process plate.
TEST(FormsPDFManager, SpotRectangleOnItsOwnPlate) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "ghostscript missing";
    AnyInfo info;
    fptest::TempDir dir;
    TestDoc doc(1);
    bindHost();
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    PagePDFManager m(tool, 0);
    const double cmyk[4] = {0, 0.8, 0.9, 0};
    const double at[6] = {1, 0, 0, 1, 100, 100};
    ASSERT_GE(m.AddRectangle(200, 100, at, MarkColor("Spot Red", cmyk, 1.0), 1.0), 0);
    const fs::path pdf = dir / "spot.pdf";
    doc.save(pdf);
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r36",
                        "-sOutputFile=" + (dir / "sep.tif").string(), pdf.string()});
    const std::string script =
        "import sys, glob, PIL.Image as I\n"
        "for f in sorted(glob.glob(sys.argv[1] + '/sep(*).tif')):\n"
        "    im = I.open(f).convert('L'); px = list(im.getdata())\n"
        "    print(f[f.index('(') + 1:f.rindex(')')] + '=' + str(sum(1 for p in px if p < 128)))\n";
    const std::string out =
        fptest::runProgram({fptest::python3(), "-c", script, dir.path().string()}).out;
    const auto inked = [&](const std::string& plate) {
        const size_t found = out.find(plate + "=");
        return found == std::string::npos ? -1 : std::atoi(out.c_str() + found + plate.size() + 1);
    };
    EXPECT_GT(inked("Spot Red"), 0) << out;
    for (const char* plate : {"Cyan", "Magenta", "Yellow", "Black"})
        EXPECT_EQ(inked(plate), 0) << plate << "\n" << out;
}

// A page of another document placed on every page is copied once: the forms share the copies
// of its font and image, and the source's pages keep theirs.
TEST(FormsPDFManager, PlacePagesCopiesTheSourceOnce) {
    Doc d(4);
    Source src(d.dir.path());
    CosDoc cos = src.doc.cos();
    CosObj font = dict(cos, true);
    CosDictPutKeyString(font, "Type", name(cos, "Font"));
    CosDictPutKeyString(font, "Subtype", name(cos, "Type1"));
    CosDictPutKeyString(font, "BaseFont", name(cos, "Helvetica"));
    CosObj fonts = dict(cos);
    CosDictPutKeyString(fonts, "F1", font);
    CosObj image = stream(cos, std::string(4, '\x80'), dict(cos));
    CosDictPutKeyString(image, "Type", name(cos, "XObject"));
    CosDictPutKeyString(image, "Subtype", name(cos, "Image"));
    CosDictPutKeyString(image, "Width", integer(cos, 2));
    CosDictPutKeyString(image, "Height", integer(cos, 2));
    CosDictPutKeyString(image, "ColorSpace", name(cos, "DeviceGray"));
    CosDictPutKeyString(image, "BitsPerComponent", integer(cos, 8));
    CosObj images = dict(cos);
    CosDictPutKeyString(images, "Im1", image);
    CosObj resources = pdfPageResources(cos, src.doc.page(0));
    CosDictPutKeyString(resources, "Font", fonts);
    CosDictPutKeyString(resources, "XObject", images);
    const std::string art = "BT /F1 12 Tf 20 20 Td (Copy) Tj ET q 50 0 0 50 20 60 cm /Im1 Do Q\n";
    {
        PageHolder page(src.doc.pd(), 0);
        ASSERT_TRUE(PDFTool::appendContentStream(cos, page.get(), art.data(), art.size(), nullptr,
                                                 PageViews::Kept));
    }
    PagePDFManager m(d.tool, 0);
    ASSERT_GE(m.PlacePages(src.tool, 0, 0, 3, 1, 0, 0, 1.0, 1, kTrapsKept, 0), -2);
    std::vector<CosObj> placedFonts, placedImages;
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        CosObj form =
            pdfDictGet(pdfDictGet(pdfDictGet(d.doc.page(p), "Resources"), "XObject"), "BC1");
        ASSERT_EQ(CosObjGetType(form), CosStream);
        CosObj own = pdfDictGet(form, "Resources");
        placedFonts.push_back(pdfDictGet(pdfDictGet(own, "Font"), "F1"));
        placedImages.push_back(pdfDictGet(pdfDictGet(own, "XObject"), "Im1"));
        ASSERT_EQ(CosObjGetType(placedFonts.back()), CosDict);
        ASSERT_EQ(CosObjGetType(placedImages.back()), CosStream);
        EXPECT_EQ(CosObjGetDoc(placedFonts.back()), d.doc.cos());
        EXPECT_TRUE(CosObjEqual(placedFonts.back(), placedFonts.front()));
        EXPECT_TRUE(CosObjEqual(placedImages.back(), placedImages.front()));
    }
    EXPECT_FALSE(pdfCopyCacheOpen());
    const fs::path pdf = d.dir / "placed.pdf";
    d.doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
}

TEST(FormsPDFManager, PlacePagesModes) {
    struct Case {
        int mode;
        std::vector<int> pages;
    } cases[] = {{2, {1, 3, 5}}, {3, {0, 2, 4}}, {1, {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Doc d(6);
        Source src(d.dir.path());
        PagePDFManager m(d.tool, 0);
        const int result = m.PlacePages(src.tool, 0, 0, 5, c.mode, 0, 0, 1.0, 1, kTrapsKept, 0);
        EXPECT_EQ(result, 0); // each placed page held no form before
        std::vector<int> placed;
        for (int p = 0; p < 6; ++p) {
            CosObj xo = pdfDictGet(pdfDictGet(d.doc.page(p), "Resources"), "XObject");
            if (CosObjGetType(xo) == CosDict && pdfDictKnown(xo, "BC1"))
                placed.push_back(p);
        }
        EXPECT_EQ(placed, c.pages);
    }
    // Three source pages on destination pages 0..6 of a two-page document: the document grows
    // to 8 pages in 4 records of 2, the forms of one call share a mark id.
    Doc d(2);
    TestDoc three(3);
    AnyInfo info;
    PDFTool source(three.pd(), FilePath(d.dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    PagePDFManager m(d.tool, 0);
    EXPECT_GE(m.PlacePages(source, -1, 0, 6, 1, 0, 0, 1.0, 1, kTrapsKept, 0), 0);
    EXPECT_EQ(d.tool.numPages(), 8);
    std::unique_ptr<DPartNode> tree = d.tool.readDPartTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->countRecords(), 4);
    EXPECT_TRUE(m.HasMarkID(0));
    m.SetPageMarkKind(2);
    EXPECT_EQ(m.GetPageMarkKind(), 2);
    m.SetPageMarkKind(0);
    EXPECT_EQ(m.GetPageMarkKind(), 0);
}

// The answer is the largest index a new form takes in its page's list, whether or not the
// page is the current one: with pages already holding placed pages, pikepdf counts the montage
// forms each placed page draws, and the answer is the largest count less one; each page the
// view then shows lists its new form at that place. A range of nothing to place answers -2.
TEST(FormsPDFManager, PlacePagesAnswersTheLargestNewFormIndex) {
    struct Case {
        const char* label;
        int current;
        int mode;
        std::vector<int> before; // placements made first, one destination page each
    };
    const Case cases[] = {
        {"odd pages, the current page not among them", 0, 2, {3, 3, 5}},
        {"even pages from the current one", 0, 3, {2, 2, 2, 4}},
        {"every page, the current one fullest", 1, 1, {1, 1, 1, 2}},
        {"the current page only", 2, 0, {2, 3, 3}},
    };
    const std::string script = R"(import sys
import pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    forms = page.Resources.get('/XObject', {})
    drawn = []
    for operands, op in pikepdf.parse_content_stream(page):
        if str(op) == 'Do':
            form = forms.get(str(operands[0]))
            tools = form.get('/KRVS_Tools') if form is not None else None
            if tools is not None and '/Montage' in tools and operands[0] not in drawn:
                drawn.append(operands[0])
    print(len(drawn))
)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Doc d(6);
        Source src(d.dir.path());
        {
            PagePDFManager first(d.tool, 0);
            for (int page : c.before)
                ASSERT_GE(first.PlacePageOnPage(src.tool, 0, page, kIdentity, 1.0, nullptr,
                                                kTrapsKept, 0, 0),
                          0);
        }
        std::vector<int> expected(6, 0);
        for (int page : c.before)
            ++expected[size_t(page)];
        PagePDFManager m(d.tool, c.current);
        const int answer = m.PlacePages(src.tool, 0, 0, 5, c.mode, 0, 0, 1.0, 1, kTrapsKept, 0);
        const fs::path pdf = d.dir / "placed.pdf";
        d.doc.save(pdf);
        const auto r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream counts(r.out);
        std::vector<int> drawn;
        for (int n; counts >> n;)
            drawn.push_back(n);
        ASSERT_EQ(drawn.size(), 6u) << r.out;
        int largest = -1;
        for (int p = 0; p < 6; ++p)
            if (drawn[size_t(p)] > expected[size_t(p)]) {
                EXPECT_EQ(drawn[size_t(p)], expected[size_t(p)] + 1) << "page " << p;
                largest = std::max(largest, drawn[size_t(p)] - 1);
                // The page, once current, lists the new form at the index answered for it.
                PagePDFManager shown(d.tool, p);
                ASSERT_NE(shown.list(), nullptr);
                EXPECT_EQ(shown.list()->count(), drawn[size_t(p)]) << "page " << p;
            }
        EXPECT_GE(largest, 0) << r.out;
        EXPECT_EQ(answer, largest) << r.out;
    }
    Doc d(2);
    Source src(d.dir.path());
    PagePDFManager m(d.tool, 0);
    // Every second page from the first odd index of a range of page 0 alone: nothing placed.
    EXPECT_EQ(m.PlacePages(src.tool, 0, 0, 0, 2, 0, 0, 1.0, 1, kTrapsKept, 0), -2);
}

namespace {

// The page's boxes as qpdf reads them from the saved file: "MediaBox x0 y0 x1 y1" and the same
// for BleedBox, TrimBox and CropBox where the page has them, then "Rotate r".
std::map<std::string, std::vector<double>> qpdfBoxes(TestDoc& doc, const fs::path& dir) {
    const fs::path pdf = dir / "boxes.pdf";
    doc.save(pdf);
    const std::string script = R"(import json, subprocess, sys
j = json.loads(subprocess.run(["qpdf", "--json=2", sys.argv[1]], capture_output=True,
                              check=True).stdout)
page = j["qpdf"][1]["obj:" + j["pages"][0]["object"]]["value"]
for key in ("/MediaBox", "/BleedBox", "/TrimBox", "/CropBox"):
    if key in page:
        print(key[1:], *page[key])
print("Rotate", page.get("/Rotate", 0))
)";
    const auto r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    std::map<std::string, std::vector<double>> boxes;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        for (double v; fields >> v;)
            boxes[key].push_back(v);
    }
    return boxes;
}

// Pixels mutool draws in other than white on the page at 72 dpi (one per square point).
long inkedPixels(TestDoc& doc, const fs::path& dir) {
    const fs::path pdf = dir / "inked.pdf", out = dir / "inked.pgm";
    doc.save(pdf);
    fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out.string(),
                        pdf.string(), "1"});
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    long inked = 0;
    for (int i = 0; i < w * h; ++i)
        inked += in.get() < 250;
    return inked;
}

} // namespace

// Normalising a page takes its crop box for the media box but never cuts the page's bleed or
// trim: the media box encloses them, and everything printed in the bleed is still on the page
// (mutool); off-origin and turned pages end at the origin unturned. Boxes read back by qpdf.
TEST(FormsPDFManager, NormalizePageKeepsTheBleed) {
    if (!fptest::haveProgram("mutool") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "mutool or qpdf missing";
    using Box = std::vector<double>;
    struct Case {
        const char* what;
        Box crop, bleed, trim; // empty: the page has none of its own
        int rotate;
        bool offOrigin;
        Box media;  // after normalising
        Box bleeds; // the box that is painted, after normalising
    } cases[] = {
        {"crop inside the bleed", {20, 20, 592, 772}, {10, 10, 602, 782}, {25, 25, 587, 767}, 0,
         false, {10, 10, 602, 782}, {10, 10, 602, 782}},
        {"off the origin: moved there", {20, 20, 592, 772}, {10, 10, 602, 782}, {25, 25, 587, 767},
         0, true, {0, 0, 592, 772}, {0, 0, 592, 772}},
        {"trim beyond the crop, no bleed", {50, 50, 500, 700}, {}, {40, 40, 510, 710}, 0, false,
         {40, 40, 510, 710}, {40, 40, 510, 710}},
        {"turned a quarter", {20, 20, 592, 772}, {10, 10, 602, 782}, {}, 90, false,
         {0, 0, 772, 592}, {0, 0, 772, 592}},
        {"no crop box of its own", {}, {10, 10, 602, 782}, {}, 0, false, {0, 0, 612, 792},
         {10, 10, 602, 782}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        AnyInfo info;
        TestDoc doc(1);
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        bindHost();
        const Box& painted = c.bleed.empty() ? c.trim : c.bleed;
        {
            const std::string art = "1 0 0 0 k " + std::to_string(painted[0]) + " " +
                                    std::to_string(painted[1]) + " " +
                                    std::to_string(painted[2] - painted[0]) + " " +
                                    std::to_string(painted[3] - painted[1]) + " re f\n";
            PageHolder page(doc.pd(), 0);
            PDFTool::appendContentStream(doc.cos(), page.get(), art.data(), art.size(), nullptr,
                                         PageViews::Kept);
        }
        for (const auto& [name, box] : {std::pair<const char*, const Box&>{"CropBox", c.crop},
                                        {"BleedBox", c.bleed},
                                        {"TrimBox", c.trim}}) {
            if (!box.empty()) {
                ASSERT_TRUE(tool.setPageBox(0, name, box.data()));
            }
        }
        if (c.rotate) {
            ASSERT_TRUE(tool.setPageRotate(0, c.rotate));
        }
        PagePDFManager m(tool, 0);
        ASSERT_TRUE(m.NormalizePage(nullptr, 0,
                                    c.offOrigin ? FormsPDFManager::OffOrigin::Moved
                                                : FormsPDFManager::OffOrigin::Left));
        auto boxes = qpdfBoxes(doc, dir.path());
        EXPECT_EQ(boxes.count("CropBox"), 0u);
        EXPECT_EQ(boxes["Rotate"], Box{0});
        EXPECT_EQ(boxes["MediaBox"], c.media);
        for (const char* key : {"BleedBox", "TrimBox"}) {
            if (!boxes.count(key))
                continue;
            const Box& b = boxes[key];
            EXPECT_TRUE(b[0] >= c.media[0] && b[1] >= c.media[1] && b[2] <= c.media[2] &&
                        b[3] <= c.media[3])
                << key;
        }
        const long area = long((c.bleeds[2] - c.bleeds[0]) * (c.bleeds[3] - c.bleeds[1]));
        EXPECT_EQ(inkedPixels(doc, dir.path()), area);
    }
}

// The image information of a placed raster image: its pixels and its resolution as placed (a
// 100 x 50 image on 200 x 100 points, placed at half size: 72 ppi); none for an empty slot.
TEST(FormsPDFManager, ImageInfoOfAPlacedImage) {
    Doc d(1);
    AnyInfo info;
    TestDoc picture(1);
    PDFTool source(picture.pd(), FilePath(d.dir.path().c_str()), &info, nullptr, nullptr,
                   FilePath());
    const double box[4] = {0, 0, 200, 100};
    ASSERT_TRUE(source.setPageBox(0, "MediaBox", box));
    {
        CosDoc cos = picture.cos();
        CosObj attrs = dict(cos);
        CosDictPutKeyString(attrs, "Type", name(cos, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(cos, "Image"));
        CosDictPutKeyString(attrs, "Width", integer(cos, 100));
        CosDictPutKeyString(attrs, "Height", integer(cos, 50));
        CosDictPutKeyString(attrs, "BitsPerComponent", integer(cos, 8));
        CosDictPutKeyString(attrs, "ColorSpace", name(cos, "DeviceGray"));
        CosObj image = stream(cos, std::string(5000, '\x80'), attrs);
        PageHolder page(picture.pd(), 0);
        CosObj xobjects = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()),
                                              atom("XObject"), {.indirect = true, .sizeHint = 1});
        pdfDictPut(xobjects, "Im1", image);
        const std::string draw = "q 200 0 0 100 0 0 cm /Im1 Do Q\n";
        ASSERT_TRUE(PDFTool::appendContentStream(cos, page.get(), draw.data(), draw.size(), nullptr,
                                                 PageViews::Kept));
    }
    PagePDFManager m(d.tool, 0);
    const int slot = m.PlacePageAligned(source, 0, 0, 1, 1, 1.0, 1, kTrapsKept, 0, 0);
    ASSERT_EQ(slot, 0);
    const double half[6] = {0.5, 0, 0, 0.5, 0, 0};
    m.list()->setBase(slot, half);
    std::unique_ptr<PDFImageInfo> image = m.GetImageInfo(slot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 100);
    EXPECT_EQ(image->height, 50);
    EXPECT_EQ(image->bits, 8);
    double x = 0, y = 0;
    image->getResolution(&x, &y);
    EXPECT_NEAR(x, 72, 0.01);
    EXPECT_NEAR(y, 72, 0.01);
    EXPECT_EQ(m.GetImageInfo(5), nullptr);
}

// The fonts the barcode editor offers for the page: sorted by name, one per name, without
// resource names; the same set until the page changes.
TEST(BarcodePDFManager, FontsOfThePageOncePerName) {
    Doc d(2);
    CosDoc cos = d.doc.cos();
    for (int p = 0; p < 2; ++p) {
        PageHolder page(d.doc.pd(), p);
        CosObj fonts = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()), atom("Font"),
                                           {.sizeHint = 3});
        std::string text = "BT\n";
        int n = 0;
        for (const char* base : p == 0 ? std::vector<const char*>{"Helvetica", "Courier", "Helvetica"}
                                       : std::vector<const char*>{"Times-Roman"}) {
            CosObj f = dict(cos, true);
            CosDictPutKeyString(f, "Type", name(cos, "Font"));
            CosDictPutKeyString(f, "Subtype", name(cos, "Type1"));
            CosDictPutKeyString(f, "BaseFont", name(cos, base));
            const std::string key = "F" + std::to_string(++n);
            pdfDictPut(fonts, key.c_str(), f);
            text += "/" + key + " 12 Tf (a) Tj\n";
        }
        text += "ET\n";
        ASSERT_TRUE(PDFTool::appendContentStream(cos, page.get(), text.data(), text.size(), nullptr,
                                                 PageViews::Kept));
    }
    BarcodePDFManager m(d.tool, 0);
    PDFFontSet* fonts = m.GetFonts(nullptr, 0);
    ASSERT_NE(fonts, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < fonts->count(); ++i) {
        names.push_back(fonts->font(i)->baseName ? fonts->font(i)->baseName.get() : "");
        EXPECT_EQ(fonts->at(i)->name(), ASAtomNull);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Courier", "Helvetica"}));
    EXPECT_EQ(m.GetFonts(nullptr, 0), fonts);
    m.ChangePage(1);
    PDFFontSet* other = m.GetFonts(nullptr, 0);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->count(), 1);
    EXPECT_STREQ(other->font(0)->baseName.get(), "Times-Roman");
}

// A barcode showing its text keeps its font object in the manager's document: stored into a
// slot, and again before each undo snapshot, the font drawn in the scratch document is moved.
TEST(BarcodePDFManager, TextFontsMoveIntoTheDocument) {
    Doc d(1);
    AnyInfo scratchInfo;
    TestDoc scratchDoc(1);
    PDFTool scratch(scratchDoc.pd(), FilePath(d.dir.path().c_str()), &scratchInfo, nullptr,
                    nullptr, FilePath());
    ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
    ASSERT_TRUE(b->SetContent("FONT-1"));
    b->SetShowText(true);
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(b.get()));
    ASSERT_TRUE(g->generate(scratch, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    PDFFont* font = b->GetFont().GetFontForDocument(nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(CosObjGetDoc(font->object()), scratchDoc.cos());
    BarcodePDFManager m(d.tool, 0);
    const int slot = m.AddBarcode(*b, scratch, kIdentity, 1);
    ASSERT_EQ(slot, 0);
    BarcodeData* stored = m.barcodes()->GetBarcodeData(slot);
    ASSERT_NE(stored, nullptr);
    PDFFont* moved = stored->GetFont().GetFontForDocument(nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(CosObjGetDoc(moved->object()), d.doc.cos());
    // Data stored without a tool keeps its font where it was, until the next snapshot.
    m.barcodes()->SetBarcodeData(slot, b->Clone(), nullptr);
    BarcodeData* other = m.barcodes()->GetBarcodeData(slot);
    ASSERT_EQ(CosObjGetDoc(other->GetFont().GetFontForDocument(nullptr)->object()),
              scratchDoc.cos());
    m.barcodes()->PrepareSnapshot(&d.tool);
    EXPECT_EQ(CosObjGetDoc(other->GetFont().GetFontForDocument(nullptr)->object()), d.doc.cos());
}

namespace {

// The largest difference in gray levels between the mark's page drawn alone (page 1 of alone,
// whole points wide and high) and the part of page 1 of out where it was placed with its
// origin at (x, y); 1000 when either does not draw or the mark falls off the page.
int markDiff(const fs::path& out, const fs::path& alone, int x, int y) {
    const doctest::Gray page = doctest::renderGray(out, 1, 72);
    const doctest::Gray mark = doctest::renderGray(alone, 1, 72);
    return doctest::landedDiff(page, mark, x, y);
}

} // namespace

// The barcode editor places a mark drawn in its scratch document into the user's document,
// whose page already draws with a different font under the name the mark's font has (a text
// mark in DejaVu Sans, embedded whole, beside a subset of it named "DejaVuSans") or under its
// subset tag (an image mark of a page drawn in a subset of its own); or under no name of it.
// The mark's font takes a fresh tag where a name clashes, the page's font keeps its name, and a
// free name stays. Both texts read, and the page and the mark each draw as they do alone.
TEST(BarcodePDFManager, PlacedMarksGiveAFontWhoseNameClashesAFreshTag) {
    bindHost();
    const struct Case {
        const char* name;
        doctest::Maker maker;
        bool image;   // an image mark (else a free text mark in DejaVu Sans)
        bool clash;   // the page's font carries a name of the mark's font
        bool redrawn; // the placed mark replaced by its drawing again (an edit of the mark)
    } cases[] = {
        {"a text mark, the page's font named as the mark's", doctest::Maker::Cairo, false, true,
         false},
        {"a text mark redrawn, the page's font named as the mark's", doctest::Maker::Cairo, false,
         true, true},
        {"a text mark, the page's font a tagged subset", doctest::Maker::Cairo, false, false,
         false},
        {"an image mark under the page's font's tag, ReportLab", doctest::Maker::ReportLab, true,
         true, false},
        {"an image mark under the page's font's tag, cairo", doctest::Maker::Cairo, true, true,
         false},
        {"an image mark under a tag of its own", doctest::Maker::Cairo, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        const fs::path made = dir / "made.pdf", a = dir / "a.pdf", image = dir / "image.pdf";
        doctest::makeTextPdf(made, c.maker, "Alpha quick fox");
        if (c.image || !c.clash)
            fs::copy_file(made, a);
        else
            doctest::giveFontName(made, a, "DejaVuSans");
        const doctest::FontRows aRows = doctest::fontRows(a);
        ASSERT_EQ(aRows.size(), 1u);
        const std::string aName = aRows.begin()->first;
        if (c.image) {
            const fs::path drawn = dir / "drawn.pdf";
            doctest::makeTextPdf(drawn, c.maker, "Bravo zebra jumps");
            doctest::giveSubsetTag(drawn, image, c.clash ? aName : "QRSTUV");
        }
        const fs::path destFile = dir / "dest.pdf", alone = dir / "alone.pdf",
                       out = dir / "out.pdf";
        fs::copy_file(a, destFile);
        doctest::ToolOnFile dest(destFile);
        PDFTool& tool = *dest.tool;
        const double media[4] = {0, 0, 300, 500};
        ASSERT_TRUE(tool.setPageBox(0, "MediaBox", media));
        // cairo leaves its flipped matrix in force at the end of the page's stream.
        ASSERT_TRUE(tool.encloseContents(0));

        // The mark as the editor draws it: on a page of a scratch document of its own.
        AnyInfo scratchInfo;
        PDFTool scratch(nullptr, FilePath(dir.path().c_str()), &scratchInfo, nullptr, nullptr,
                        FilePath());
        VDPMarkSet set(20);
        ObjRef<BarcodeData> data;
        if (c.image) {
            data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(60));
            auto* mark = static_cast<BarcodeDataImage*>(data.get());
            ASSERT_TRUE(mark->SetImageFile(FilePath(image.c_str())));
            mark->SetMarkSet(&set);
        } else {
            data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
            ASSERT_TRUE(data->SetFontName("DejaVuSans"));
            data->SetFontSize(14);
            data->SetFixedWidth(200);
            data->SetFixedHeight(40);
            ASSERT_TRUE(data->SetContent("Charlie mark text"));
        }
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(data.get()));
        ASSERT_TRUE(g && g->generate(scratch, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
            << doctest::messages(scratchInfo);
        ASSERT_EQ(scratch.numPages(), 1);
        doctest::saveCopy(scratch, alone);
        const doctest::FontRows markRows = doctest::fontRows(alone);
        ASSERT_EQ(markRows.size(), 1u);
        const std::string markName = markRows.begin()->first;
        ASSERT_EQ(markName == aName || (c.image && markName.substr(0, 7) == aName.substr(0, 7)),
                  c.clash)
            << markName << " beside " << aName;

        {
            BarcodePDFManager m(tool, 0);
            const double placement[6] = {1, 0, 0, 1, 0, 260};
            const int slot = m.AddBarcode(*data, scratch, placement, 0);
            ASSERT_GE(slot, 0);
            if (c.redrawn)
                ASSERT_TRUE(m.ReplaceBarcode(slot, *data, scratch, placement, 0));
            doctest::saveCopy(tool, out);
        }

        EXPECT_EQ(doctest::checkAll(out), "");
        EXPECT_EQ(doctest::fontNameFaults(out), "");
        const doctest::FontRows rows = doctest::fontRows(out);
        EXPECT_EQ(doctest::namesOfSeveralObjects(rows), "");
        EXPECT_EQ(doctest::fontObjectsOf(rows).size(), 2u);
        ASSERT_TRUE(rows.count(aName)) << "the page's own font renamed";
        if (!c.clash) {
            EXPECT_EQ(doctest::fontNamesOf(rows), (std::set<std::string>{aName, markName}));
        }
        const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
        EXPECT_NE(text.out.find("Alpha quick fox"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find(c.image ? "Bravo zebra jumps" : "Charlie mark text"),
                  std::string::npos)
            << text.out;
        EXPECT_LE(doctest::landingDiff(out, {1, &a, 0, 0}), 4);
        EXPECT_LE(markDiff(out, alone, 0, 260), 4);
    }
}
