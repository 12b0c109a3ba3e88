// Pages made by Ghostscript, ReportLab and cairo read into the layered page model: its layers
// are mutool trace's painting calls; written back, the page passes qpdf and separates into the
// same plates as the original, and what a trap run keeps to undo itself is in place. Damaged
// content is a message that leaves the page as it was.
#include "trapping/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/support/messages.h"
#include "trapping/blend_layer.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// The producers' pages, made once per test program.
const fs::path& madePages() {
    static fptest::TempDir dir;
    static const bool made = [] {
        const auto script = fptest::sourceDir() / "tests/trapping/make_pages.py";
        const auto r = fptest::runProgram({fptest::python3(), script.string(), dir.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.exitCode == 0;
    }();
    (void)made;
    return dir.path();
}

struct PlateLine {
    std::string ink;
    int largest = 0;
    double share = 0;
};

// The plates of the two files, ink by ink, with the share of pixels that differ.
std::vector<PlateLine> comparePlates(const fs::path& a, const fs::path& b, const fs::path& work) {
    const auto script = fptest::sourceDir() / "tests/pdf/cos/support/plate_diff.py";
    const auto r = fptest::runProgram(
        {fptest::python3(), script.string(), "--share", a.string(), b.string(), work.string()});
    std::vector<PlateLine> out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        PlateLine p;
        words >> p.ink;
        if (p.ink.rfind("only-", 0) == 0) {
            std::string rest;
            words >> rest;
            p.ink += " " + rest;
            p.largest = -1;
        } else {
            words >> p.largest >> p.share;
        }
        out.push_back(p);
    }
    return out;
}

Page::TrapOptions trapOptions() {
    Page::TrapOptions o;
    o.version = 400;
    o.traceImageMasks = false;
    return o;
}

// The source's page read and written back from its layers: a valid file whose plates are the
// source's, ink by ink, but for a pixel along edges (under 0.4 % of the page).
void expectWrittenBackAlike(const fs::path& source, const fs::path& written, const fs::path& work) {
    {
        TestDoc doc(source);
        AnyInfo info;
        const std::string temp = work.string();
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, temp.c_str(), &info, nullptr, nullptr, trapOptions()));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        TrapColor table;
        ASSERT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                   Page::TrapOutput::LeftOut));
        doc.save(written);
    }
    EXPECT_EQ(qpdfCheck(written), "");
    const std::vector<PlateLine> plates = comparePlates(source, written, work);
    EXPECT_FALSE(plates.empty());
    for (const PlateLine& p : plates) {
        SCOPED_TRACE(p.ink);
        EXPECT_GE(p.largest, 0);
        EXPECT_LT(p.share, 0.004);
    }
}

} // namespace

namespace {

// A layer as trace_calls.py writes a painting call.
struct Call {
    std::string kind, space;
    std::vector<double> values;
    std::vector<double> box; // empty for none
};

std::string spaceFamily(const PDFCSpace& s) {
    switch (s.kind()) {
    case PDFCSpace::kDeviceCMYK: return "DeviceCMYK";
    case PDFCSpace::kDeviceRGB: return "DeviceRGB";
    case PDFCSpace::kDeviceGray: return "DeviceGray";
    case PDFCSpace::kSeparation: return "Separation";
    case PDFCSpace::kDeviceN: return "DeviceN";
    case PDFCSpace::kICCBased: return "ICCBased";
    case PDFCSpace::kIndexed: return "Indexed";
    case PDFCSpace::kLab: return "Lab";
    default: return "?";
    }
}

Call callOf(Layer* l) {
    Call c;
    c.kind = l->isShadeLayer()   ? "shade"
             : l->isImageMask()  ? "mask"
             : l->isImageLayer() ? "image"
             : l->isText()       ? "text"
             : l->isStroke()     ? "stroke"
                                 : "fill";
    c.space = "-";
    if (LayerColor* colour = c.kind == "shade" || c.kind == "image" ? nullptr : l->getLayerColor()) {
        c.space = spaceFamily(colour->space());
        double v[LayerColor::kMaxComponents] = {0};
        colour->GetComponents(v);
        c.values.assign(v, v + colour->count());
    }
    if (c.kind != "text" && c.kind != "shade")
        if (ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox()))
            c.box = {b->x0 / Page::kMicrometresPerPoint, b->y0 / Page::kMicrometresPerPoint,
                     b->x1 / Page::kMicrometresPerPoint, b->y1 / Page::kMicrometresPerPoint};
    return c;
}

std::vector<Call> traceCalls(const fs::path& pdf) {
    const auto script = fptest::sourceDir() / "tests/trapping/trace_calls.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Call> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        Call c;
        int n = 0;
        w >> c.kind >> c.space >> n;
        c.values.resize(size_t(n));
        for (double& v : c.values)
            w >> v;
        std::string first;
        w >> first;
        if (first != "-") {
            c.box.push_back(std::stod(first));
            for (int i = 0; i < 3; ++i) {
                double v = 0;
                w >> v;
                c.box.push_back(v);
            }
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

TEST(TrappingPageRead, ToolPagesAreTheTracesPaintingCalls) {
    const fs::path& folder = madePages();
    for (const char* file :
         {"gs_inks.pdf", "rl_spots.pdf", "cairo_rgb.pdf", "cairo_text.pdf", "gs_forms.pdf"}) {
        SCOPED_TRACE(file);
        bindHost();
        TestDoc doc(folder / file);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        std::vector<Call> ours;
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            ours.push_back(callOf(l));
        const std::vector<Call> traced = traceCalls(folder / file);
        ASSERT_EQ(ours.size(), traced.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE(i);
            const Call &a = ours[i], &b = traced[i];
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.space, b.space);
            ASSERT_EQ(a.values.size(), b.values.size());
            for (size_t k = 0; k < a.values.size(); ++k)
                EXPECT_NEAR(a.values[k], b.values[k], 1.5e-4);
            if (a.box.empty() || b.box.empty())
                continue;
            if (a.kind == "stroke") {
                // A stroke's box is the safe one, joins at the miter limit included: it holds
                // the traced path grown by half the line width.
                EXPECT_LE(a.box[0], b.box[0] + 0.01);
                EXPECT_LE(a.box[1], b.box[1] + 0.01);
                EXPECT_GE(a.box[2], b.box[2] - 0.01);
                EXPECT_GE(a.box[3], b.box[3] - 0.01);
                continue;
            }
            // Images stand on their unit square grown by 5 micrometres.
            const double tolerance = a.kind == "image" || a.kind == "mask" ? 0.02 : 0.01;
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(a.box[k], b.box[k], tolerance) << a.kind;
        }
    }
}

TEST(TrappingPageWrite, ProducersPagesSeparateAsBefore) {
    const fs::path& folder = madePages();
    const char* files[] = {"gs_inks.pdf", "rl_spots.pdf", "cairo_rgb.pdf", "cairo_text.pdf",
                           "gs_forms.pdf"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        bindHost();
        fptest::TempDir work;
        const fs::path written = work / "written.pdf";
        {
            TestDoc doc(folder / file);
            AnyInfo info;
            const std::string temp = work.path().string();
            ObjRef<Page> page = ObjRef<Page>::adopt(
                new Page(doc.pd(), 0, temp.c_str(), &info, nullptr, nullptr, trapOptions()));
            ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
            ASSERT_TRUE(page->root());
            EXPECT_GT(page->root()->leafCount(), 2);
            TrapColor table;
            ASSERT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                       Page::TrapOutput::LeftOut));
            // What a trap run keeps to be undone: the former contents and resources and the
            // length of the new contents.
            CosObj tools = pdfDictGet(doc.page(0), "KRVS_Tools");
            ASSERT_EQ(CosObjGetType(tools), CosDict);
            EXPECT_TRUE(CosObjIsIndirect(tools));
            EXPECT_NE(CosObjGetType(pdfDictGet(tools, "SaveContents")), CosNull);
            EXPECT_EQ(CosObjGetType(pdfDictGet(tools, "SaveResource")), CosDict);
            CosObj contents = pdfDictGet(doc.page(0), "Contents");
            ASSERT_EQ(CosObjGetType(contents), CosStream);
            EXPECT_EQ(CosIntegerValue(pdfDictGet(tools, "TrapMagicNumber")),
                      int(streamData(contents).size()));
            doc.save(written);
        }
        EXPECT_EQ(qpdfCheck(written), "");
        for (const PlateLine& p : comparePlates(folder / file, written, work.path())) {
            SCOPED_TRACE(p.ink);
            EXPECT_GE(p.largest, 0);
            // Edges may move by a pixel where curves are flattened; nothing more.
            EXPECT_LT(p.share, 0.004);
        }
    }
}

TEST(TrappingPageWrite, PlainContentsOfAToolPage) {
    const fs::path& folder = madePages();
    bindHost();
    fptest::TempDir work;
    const fs::path written = work / "plain.pdf";
    {
        TestDoc doc(folder / "gs_inks.pdf");
        AnyInfo info;
        const std::string temp = work.path().string();
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, temp.c_str(), nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        ASSERT_TRUE(page->writeContents(PageViews::Kept));
        EXPECT_EQ(CosObjGetType(pdfDictGet(doc.page(0), "KRVS_Tools")), CosNull);
        // Content beyond 1024 bytes is compressed.
        CosObj contents = pdfDictGet(doc.page(0), "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosStream);
        EXPECT_EQ(pdfNameIs(pdfDictGet(contents, "Filter"), "FlateDecode"),
                  streamData(contents).size() > 1024)
            << streamData(contents);
        doc.save(written);
    }
    EXPECT_EQ(qpdfCheck(written), "");
    for (const PlateLine& p : comparePlates(folder / "gs_inks.pdf", written, work.path())) {
        SCOPED_TRACE(p.ink);
        EXPECT_GE(p.largest, 0);
        EXPECT_LT(p.share, 0.004);
    }
}

TEST(TrappingPageWrite, DamagedContentLeavesThePage) {
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"operands missing", "0 0 1 0 k 0 0 10 10 re f 1 2 3 k 0 0 5 5 re f\n"},
        {"unknown XObject", "q /Nope Do Q 0 0 1 0 k 0 0 10 10 re f\n"},
        {"unbalanced text", "BT /F9 12 Tf (x) Tj\n"},
        {"string never closed", "0 g 10 10 m 20 20 l S BT (abc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bindHost();
        TestDoc doc(1);
        CosObj original = stream(doc.cos(), c.content, CosNewNull());
        pdfDictPut(doc.page(0), "Contents", original);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, nullptr, &info, nullptr, nullptr, trapOptions()));
        if (info.hasErrors()) {
            // The run stops here: nothing is written.
            EXPECT_TRUE(CosObjEqual(pdfDictGet(doc.page(0), "Contents"), original));
            continue;
        }
        // Content the reader could take: written back, it stays a valid page.
        TrapColor table;
        ASSERT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                   Page::TrapOutput::LeftOut));
        fptest::TempDir work;
        const fs::path out = work / "damaged_written.pdf";
        doc.save(out);
        EXPECT_EQ(qpdfCheck(out), "");
    }
}

TEST(TrappingPageWrite, DamagedCopiesOfTheProducersPagesLeaveThePage) {
    // Each producer's page content cut short at a third and at two thirds, and with a run of
    // its bytes overwritten: read as the trap run reads it, either the run stops with a message
    // and the page keeps its content, or what is written back is a valid page.
    const fs::path& folder = madePages();
    for (const char* file :
         {"gs_inks.pdf", "rl_spots.pdf", "cairo_rgb.pdf", "cairo_text.pdf", "gs_forms.pdf"}) {
        for (int damage = 0; damage < 3; ++damage) {
            SCOPED_TRACE(std::string(file) + " damage " + std::to_string(damage));
            bindHost();
            fptest::TempDir work;
            TestDoc doc(folder / file);
            CosObj contents = pdfDictGet(doc.page(0), "Contents");
            std::string data;
            if (CosObjGetType(contents) == CosStream) {
                data = streamData(contents);
            } else if (CosObjGetType(contents) == CosArray) {
                for (int i = 0; i < CosArrayLength(contents); ++i)
                    data += streamData(CosArrayGet(contents, i)) + "\n";
            }
            ASSERT_GT(data.size(), 30u);
            if (damage < 2) {
                data.resize(data.size() * size_t(damage + 1) / 3);
            } else {
                for (size_t i = data.size() / 3; i < data.size() / 3 + 40 && i < data.size(); ++i)
                    data[i] = "(<[{/"[i % 5];
            }
            CosObj damaged = stream(doc.cos(), data, CosNewNull());
            pdfDictPut(doc.page(0), "Contents", damaged);
            AnyInfo info;
            const std::string temp = work.path().string();
            ObjRef<Page> page = ObjRef<Page>::adopt(
                new Page(doc.pd(), 0, temp.c_str(), &info, nullptr, nullptr, trapOptions()));
            if (info.hasErrors() || !page->root()) {
                EXPECT_TRUE(CosObjEqual(pdfDictGet(doc.page(0), "Contents"), damaged));
                continue;
            }
            TrapColor table;
            if (!page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                Page::TrapOutput::LeftOut)) {
                EXPECT_TRUE(CosObjEqual(pdfDictGet(doc.page(0), "Contents"), damaged));
                continue;
            }
            const fs::path out = work / "written.pdf";
            doc.save(out);
            EXPECT_EQ(qpdfCheck(out), "");
        }
    }
}

TEST(TrappingPageWrite, AbsurdImageSizesAreMessagesOrLeaveThePage) {
    // Images whose dictionaries claim sizes their data cannot hold, up to 2^31 - 1 each way: the
    // tool page and the trap page either refuse with a message, leaving the content, or read
    // them and write back a valid page; nothing is sized from the claims.
    const struct {
        const char* what;
        int w, h, bpc;
        const char* space;
    } cases[] = {
        {"2^31 - 1 square", 2147483647, 2147483647, 8, "DeviceCMYK"},
        {"wide and 16 bits", 2147483647, 3, 16, "DeviceRGB"},
        {"tall of one bit", 1, 2147483647, 1, "DeviceGray"},
        {"large but plausible, data short", 60000, 60000, 8, "DeviceGray"},
        {"zero width", 0, 10, 8, "DeviceGray"},
        {"negative height", 10, -10, 8, "DeviceGray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bindHost();
        fptest::TempDir work;
        TestDoc doc(1);
        CosDoc cos = doc.cos();
        CosObj attrs = dict(cos);
        pdfDictPut(attrs, "Type", name(cos, "XObject"));
        pdfDictPut(attrs, "Subtype", name(cos, "Image"));
        pdfDictPut(attrs, "Width", integer(cos, c.w));
        pdfDictPut(attrs, "Height", integer(cos, c.h));
        pdfDictPut(attrs, "BitsPerComponent", integer(cos, c.bpc));
        pdfDictPut(attrs, "ColorSpace", name(cos, c.space));
        CosObj image = stream(cos, std::string(64, '\x5a'), attrs);
        CosObj xobjects = dict(cos);
        pdfDictPut(xobjects, "Im1", image);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "XObject", xobjects);
        pdfDictPut(doc.page(0), "Resources", resources);
        CosObj original = stream(
            cos, "0 0 1 0 k 0 0 100 100 re f q 200 0 0 200 50 50 cm /Im1 Do Q\n", CosNewNull());
        pdfDictPut(doc.page(0), "Contents", original);
        {
            AnyInfo info;
            ObjRef<Page> tool = ObjRef<Page>::adopt(new Page(
                doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept, ObjText::Glyphs::Skipped,
                Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
            if (!info.hasErrors())
                ASSERT_TRUE(tool->root());
        }
        AnyInfo info;
        const std::string temp = work.path().string();
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, temp.c_str(), &info, nullptr, nullptr, trapOptions()));
        TrapColor table;
        if (info.hasErrors() || !page->root() ||
            !page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                            Page::TrapOutput::LeftOut)) {
            EXPECT_TRUE(CosObjEqual(pdfDictGet(doc.page(0), "Contents"), original));
            continue;
        }
        const fs::path out = work / "written.pdf";
        doc.save(out);
        EXPECT_EQ(qpdfCheck(out), "");
    }
}

TEST(TrappingPageTidy, EachPageKeepsItsOwnEngineVersion) {
    // Two trap pages of different versions side by side: building the second changes neither
    // the first nor the process-wide version.
    const fs::path& folder = madePages();
    bindHost();
    const int32_t before = engineVersion();
    TestDoc doc(folder / "gs_forms.pdf");
    AnyInfo newInfo, oldInfo;
    Page::TrapOptions o = trapOptions();
    ObjRef<Page> current =
        ObjRef<Page>::adopt(new Page(doc.pd(), 0, nullptr, &newInfo, nullptr, nullptr, o));
    o.version = 30;
    ObjRef<Page> old =
        ObjRef<Page>::adopt(new Page(doc.pd(), 0, nullptr, &oldInfo, nullptr, nullptr, o));
    ASSERT_FALSE(newInfo.hasErrors()) << messagesOf(newInfo);
    ASSERT_FALSE(oldInfo.hasErrors()) << messagesOf(oldInfo);
    EXPECT_EQ(current->engineVersion(), 400);
    EXPECT_EQ(old->engineVersion(), 30);
    EXPECT_EQ(engineVersion(), before);
}

TEST(TrappingPageWrite, OverprintedEmptyCMYKPaintsNothing) {
    // Under overprint with mode 1, "0 0 0 0 k" leaves the cyan below; under mode 0 it knocks it
    // out. Written back from the trap tree, the plates are the source's.
    bindHost();
    fptest::TempDir work;
    const fs::path source = work / "source.pdf", written = work / "written.pdf";
    {
        TestDoc doc(1);
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        CosObj states = dict(cos);
        for (int mode : {0, 1}) {
            CosObj gs = dict(cos);
            pdfDictPut(gs, "OP", CosNewBoolean(cos, false, true));
            pdfDictPut(gs, "op", CosNewBoolean(cos, false, true));
            pdfDictPut(gs, "OPM", integer(cos, mode));
            pdfDictPut(states, mode ? "M1" : "M0", gs);
        }
        CosObj resources = dict(cos);
        pdfDictPut(resources, "ExtGState", states);
        pdfDictPut(doc.page(0), "Resources", resources);
        pdfDictPut(doc.page(0), "Contents",
                   stream(cos,
                          "1 0 0 0 k 0 0 200 100 re f\n"
                          "q /M1 gs 0 0 0 0 k 20 20 60 60 re f Q\n"
                          "q /M0 gs 0 0 0 0 k 120 20 60 60 re f Q\n"
                          "q /M1 gs 0 0.5 0 0 k 90 40 20 20 re f Q\n",
                          CosNewNull()));
        doc.save(source);
    }
    // Edges may move by a pixel; a square knocked out or left would be a fifth of the page.
    expectWrittenBackAlike(source, written, work.path());
}

TEST(TrappingPageWrite, ClippedStrokesUnderAnyMatrixStay) {
    // A stroke under a matrix that scales x and y apart (cairo's SVG pictures carry 1.0001 and
    // -0.999898) is read in its own space, near its origin; the clip's box must be carried there
    // before the cut, or a stroke clipped far from the page's origin is dropped as outside it.
    bindHost();
    const struct {
        const char* what;
        const char* matrix;
    } cases[] = {
        {"even scale", "0.1 0 0 0.1 30 220 cm"},
        {"x and y scaled apart", "0.10001 0 0 0.0999898 30 220 cm"},
        {"scaled apart and mirrored", "0.10001 0 0 -0.0999898 30 280 cm"},
        {"skewed", "0.1 0 0.01 0.1 25 220 cm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir work;
        const fs::path source = work / "source.pdf", written = work / "written.pdf";
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 300}));
            const std::string content =
                std::string("0.3 0 0 0 k 150 210 40 30 re f\n"
                            "q 20 210 170 80 re W n ") +
                c.matrix +
                " 0 0 0 0.6 K 20 w 0 J 0 j 100 100 m 1400 100 l 1400 600 l 100 600 l h S Q\n";
            pdfDictPut(doc.page(0), "Contents", stream(cos, content.c_str(), CosNewNull()));
            doc.save(source);
        }
        // Edges may move by a pixel; a lost frame would be a sixtieth of the page.
        expectWrittenBackAlike(source, written, work.path());
    }
}

TEST(TrappingPageWrite, ACMYKColourWithEveryInkUnsetIsWrittenUnderOverprintModeOne) {
    // Every ink unset must paint nothing, which "0 0 0 0 k" only does under overprint with mode
    // 1; one ink unset needs overprint but not the mode.
    bindHost();
    TestDoc doc(1);
    TrapColor table;
    PDPage pdPage = PDDocAcquirePage(doc.pd(), 0);
    TrapEnter context(pdPage, table);
    const struct {
        const char* what;
        std::vector<int16_t> values;
        bool overprint, modeOne;
    } cases[] = {
        {"every ink unset", {-1, -1, -1, -1}, true, true},
        {"cyan unset", {-1, 0, 0, 10000}, true, false},
        {"every ink set", {0, 0, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjRef<LayerColor> colour =
            ObjRef<LayerColor>::adopt(new LayerColor(0.0, 0.0, 0.0, 0.0, ASAtomNull));
        colour->setComponents(c.values.data());
        context.saveState();
        PDFContentBuf buffer(nullptr, 1 << 12);
        ASSERT_TRUE(colour->writeColor(buffer, context, PaintSide::Fill, 0, 0));
        const std::string text(buffer.data(), size_t(buffer.used()));
        context.restoreState();
        auto named = [&](const char* state) {
            return text.find(std::string("/") + state + " gs") != std::string::npos;
        };
        EXPECT_EQ(named(context.overprintName(true)), c.overprint) << text;
        EXPECT_EQ(named(context.overprintModeName(true)), c.modeOne) << text;
    }
    PDPageRelease(pdPage);
}

TEST(TrappingPageTidy, TheTrapTreeIsSmallerAndTheVignetteOneBlend) {
    const fs::path& folder = madePages();
    bindHost();
    TestDoc doc(folder / "gs_forms.pdf");
    AnyInfo plainInfo, trapInfo;
    ObjRef<Page> plain = ObjRef<Page>::adopt(
        new Page(doc.pd(), 0, &plainInfo, nullptr, nullptr, Page::Thumbs::Kept,
                 ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
    ObjRef<Page> trap = ObjRef<Page>::adopt(
        new Page(doc.pd(), 0, nullptr, &trapInfo, nullptr, nullptr, trapOptions()));
    ASSERT_FALSE(plainInfo.hasErrors()) << messagesOf(plainInfo);
    ASSERT_FALSE(trapInfo.hasErrors()) << messagesOf(trapInfo);
    int blends = 0, blendSteps = 0;
    for (Layer* l = trap->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->isBlendLayer()) {
            ++blends;
            blendSteps = std::max(blendSteps, static_cast<BlendLayer*>(l)->stepCount());
        }
    // The forty strips of the vignette are one blend.
    EXPECT_EQ(blends, 1);
    EXPECT_EQ(blendSteps, 40);
    EXPECT_LT(trap->root()->leafCount(), plain->root()->leafCount() - 30);
}

TEST(TrappingPageTidy, TracedImageMasksPaintWhereTheMaskDid) {
    // A 32 x 32 mask of blobs and holes in magenta over yellow, one mask pixel 2 points wide.
    std::string rows;
    for (int y = 0; y < 32; ++y)
        for (int bx = 0; bx < 4; ++bx) {
            unsigned char byte = 0;
            for (int b = 0; b < 8; ++b) {
                const int x = bx * 8 + b;
                const double d1 = std::hypot(x - 10.0, y - 12.0), d2 = std::hypot(x - 22.0, y - 20.0);
                const bool ink = (d1 < 8 && d1 > 3) || (d2 < 7) || (x > 26 && y < 6);
                byte = static_cast<unsigned char>(byte | (ink ? 0 : 1) << (7 - b));
            }
            rows.push_back(char(byte));
        }
    fptest::TempDir work;
    const fs::path before = work / "mask.pdf", after = work / "traced.pdf";
    {
        TestDoc doc(1);
        CosObj attrs = dict(doc.cos());
        pdfDictPut(attrs, "Type", name(doc.cos(), "XObject"));
        pdfDictPut(attrs, "Subtype", name(doc.cos(), "Image"));
        pdfDictPut(attrs, "Width", integer(doc.cos(), 32));
        pdfDictPut(attrs, "Height", integer(doc.cos(), 32));
        pdfDictPut(attrs, "BitsPerComponent", integer(doc.cos(), 1));
        pdfDictPut(attrs, "ImageMask", CosNewBoolean(doc.cos(), false, true));
        CosObj xobjects = dict(doc.cos());
        pdfDictPut(xobjects, "M1", stream(doc.cos(), rows, attrs));
        CosObj res = dict(doc.cos());
        pdfDictPut(res, "XObject", xobjects);
        pdfDictPut(doc.page(0), "Resources", res);
        pdfDictPut(doc.page(0), "Contents",
                   stream(doc.cos(),
                          "0 0 1 0 k 90 290 84 84 re f 0 1 0 0 k q 64 0 0 64 100 300 cm /M1 Do Q\n",
                          CosNewNull()));
        doc.save(before);
    }
    {
        bindHost();
        TestDoc doc(before);
        AnyInfo info;
        Page::TrapOptions o = trapOptions();
        o.traceImageMasks = true;
        ObjRef<Page> page =
            ObjRef<Page>::adopt(new Page(doc.pd(), 0, nullptr, &info, nullptr, nullptr, o));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        int masks = 0, colours = 0;
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf()) {
            masks += l->isImageMask();
            colours += l->isColorLayer();
        }
        EXPECT_EQ(masks, 0);
        EXPECT_GE(colours, 1);
        ASSERT_TRUE(page->writeContents(PageViews::Kept));
        doc.save(after);
    }
    EXPECT_EQ(qpdfCheck(after), "");
    // At 288 dpi a mask pixel is 8 device pixels: every difference lies within one of them of
    // the mask's edges.
    const auto script = fptest::sourceDir() / "tests/trapping/mask_band.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), before.string(),
                                       after.string(), work.path().string(), "288", "8"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto counts = fptest::numberRows(r.out);
    ASSERT_EQ(counts.size(), 1u);
    ASSERT_EQ(counts[0].size(), 3u);
    EXPECT_GT(counts[0][2], 10000); // the mask's ink
    EXPECT_EQ(counts[0][1], 0) << counts[0][0] << " pixels differ";
}
