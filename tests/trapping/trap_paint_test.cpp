// Traps beside images, shadings and forms on real pages: each side of the trap repaints its own
// content into the trap outline. The page (an image XObject, an inline image, an axial shading
// or a form beside a flat magenta) is trapped and written by the engine; Ghostscript's tiffsep
// plates at 1200 dpi then show, row by row, that the band beside the edge carries the spreading
// object's own ink (a ramp stays a ramp), that it is the set width wide and that the other
// plates are untouched. The written files pass qpdf --check; the content holds what the
// repainting wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"
#include "trapping/layer.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// A 4 x 64 DeviceCMYK image whose cyan runs from 20 % (bottom row) to 80 % (top row), the
// same ramp as an axial shading from y 20 to y 80.
std::string cyanRampSamples() {
    std::string s;
    for (int row = 0; row < 64; ++row) {
        const int c = int(255 * (0.8 - 0.6 * row / 63.0) + 0.5);
        for (int x = 0; x < 4; ++x)
            s += std::string{char(c), 0, 0, 0};
    }
    return s;
}

// The page (200 x 100 points) with /Im0 (the ramp image), /Sh0 (the ramp shading), /Fm0 (a
// form filling 20 20 80 60 with 50 % cyan) and /Mg0 (a magenta image of 4 x 4), then written
// back without traps and trapped with 100 µm.
struct PaintRun {
    fptest::TempDir work;
    fs::path source = work / "source.pdf", plain = work / "plain.pdf",
             trapped = work / "trapped.pdf";
    AnyInfo info;
    bool written = false;

    explicit PaintRun(const std::string& content) {
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
            CosObj xobjects = dict(cos);
            pdfDictPut(xobjects, "Im0",
                       imageStream(cos, name(cos, "DeviceCMYK"), 4, 64, 8, cyanRampSamples()));
            {
                std::string m;
                for (int i = 0; i < 16; ++i)
                    m += std::string{0, char(230), 0, 0};
                pdfDictPut(xobjects, "Mg0", imageStream(cos, name(cos, "DeviceCMYK"), 4, 4, 8, m));
            }
            CosObj formDict = dict(cos);
            pdfDictPut(formDict, "Type", name(cos, "XObject"));
            pdfDictPut(formDict, "Subtype", name(cos, "Form"));
            pdfDictPut(formDict, "BBox", numbers(cos, {0, 0, 200, 100}));
            pdfDictPut(xobjects, "Fm0",
                       stream(cos, "0.5 0 0 0 k 20 20 80 60 re f\n", formDict));
            CosObj shading = dict(cos, true);
            pdfDictPut(shading, "ShadingType", integer(cos, 2));
            pdfDictPut(shading, "ColorSpace", name(cos, "DeviceCMYK"));
            pdfDictPut(shading, "Coords", numbers(cos, {0, 20, 0, 80}));
            pdfDictPut(shading, "Function",
                       exponentialFunction(cos, {0.2, 0, 0, 0}, {0.8, 0, 0, 0}));
            CosObj shadings = dict(cos);
            pdfDictPut(shadings, "Sh0", shading);
            CosObj resources = dict(cos);
            pdfDictPut(resources, "XObject", xobjects);
            pdfDictPut(resources, "Shading", shadings);
            pdfDictPut(doc.page(0), "Resources", resources);
            pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
            doc.save(source);
        }
        bindHost();
        TrapColor table;
        {
            TestDoc doc(source);
            Page::TrapOptions o;
            o.version = 400;
            ObjRef<Page> page = ObjRef<Page>::adopt(
                new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
            EXPECT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                       Page::TrapOutput::LeftOut))
                << messagesOf(info);
            doc.save(plain);
        }
        TestDoc doc(source);
        Page::TrapOptions o;
        o.version = 400;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        TrapParams params;
        params.WidthX = params.WidthY = 100;
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        EXPECT_TRUE(page->autoTrapSets(tables, sets, 1, &written, PageViews::Kept))
            << messagesOf(info);
        doc.save(trapped);
    }

    std::string content() {
        TestDoc doc(trapped);
        return streamData(pdfDictGet(doc.page(0), "Contents"));
    }
};

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct Follow {
    double width = 0;
    int follow = -1, spread = -1, others = -1;
};

Follow followBand(PaintRun& run, const char* ink, double x, int side) {
    const auto script = fptest::sourceDir() / "tests/trapping/trap_follow.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), run.plain.string(),
                                       run.trapped.string(), (run.work / "plates").string(),
                                       "1200", ink, std::to_string(x), "20", "80",
                                       std::to_string(side)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Follow f;
    std::istringstream in(r.out);
    in >> f.width >> f.follow >> f.spread >> f.others;
    return f;
}

} // namespace

// The cyan ramp (image, shading) or the flat cyan form, left of x = 100, is lighter than the
// magenta right of it: its cyan reaches 100 µm (4.72 px) into the magenta. In every row the
// band's cyan is the cyan of the object's own edge in that row: the ramp's 20..80 % runs on in
// the band (a flat sample would give one value), the form's 50 % stays 50 %. Magenta, yellow
// and black keep every pixel: the band overprints the magenta.
TEST(TrapPaint, ImagesShadingsAndFormsSpreadTheirOwnInkIntoTheBand) {
    struct Case {
        const char* name;
        const char* content;
        bool ramp;
        // What the repainting writes into the trap area: a one-ink copy of the image or the
        // shading, entered under its name and a number (cyan alone: the trap leaves magenta
        // to the flat painted after it); none for the form, whose flat colour is decided as
        // a flat trap colour.
        const char* wrote;
    };
    const Case cases[] = {
        {"image XObject", "q 80 0 0 60 20 20 cm /Im0 Do Q 0 1 0 0 k 100 20 80 60 re f\n", true,
         "/Im0_1 Do"},
        {"inline image", nullptr, true, "BI\n"},
        {"axial shading", "q 20 20 80 60 re W n /Sh0 sh Q 0 1 0 0 k 100 20 80 60 re f\n", true,
         "/Sh0_1 sh"},
        {"form", "/Fm0 Do 0 1 0 0 k 100 20 80 60 re f\n", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string inlineRamp =
            "q 80 0 0 60 20 20 cm BI /W 4 /H 64 /BPC 8 /CS /CMYK /F /AHx ID " +
            hexOf(cyanRampSamples()) + "> EI Q 0 1 0 0 k 100 20 80 60 re f\n";
        PaintRun run(c.content ? std::string(c.content) : inlineRamp);
        ASSERT_TRUE(run.written) << messagesOf(run.info);
        EXPECT_EQ(qpdfCheck(run.trapped), "");
        const std::string content = run.content();
        const size_t mark = content.find("/KRVS_Trap");
        ASSERT_NE(mark, std::string::npos) << content;
        const size_t end = content.find("EMC", mark);
        if (c.wrote)
            EXPECT_NE(content.substr(mark, end - mark).find(c.wrote), std::string::npos)
                << content.substr(mark, end - mark);
        const Follow f = followBand(run, "Cyan", 100, +1);
        EXPECT_NEAR(f.width, 100 * 1200 / 25400.0, 1.0);
        EXPECT_LE(f.follow, 12);
        if (c.ramp)
            EXPECT_GT(f.spread, 100);
        else
            EXPECT_LE(f.spread, 4);
        EXPECT_EQ(f.others, 0);
    }
}

// A flat cyan (lighter) painted after a magenta image reaches into the image: the band lies
// left of the edge over the image's pixels, holds cyan only, and the image's magenta stays.
TEST(TrapPaint, AFlatReachesIntoAnImageAndTheImageKeepsItsInk) {
    PaintRun run("q 80 0 0 60 20 20 cm /Mg0 Do Q 0.4 0 0 0 k 100 20 80 60 re f\n");
    ASSERT_TRUE(run.written) << messagesOf(run.info);
    EXPECT_EQ(qpdfCheck(run.trapped), "");
    const Follow f = followBand(run, "Cyan", 100, -1);
    EXPECT_NEAR(f.width, 100 * 1200 / 25400.0, 1.0);
    EXPECT_LE(f.follow, 12);
    EXPECT_EQ(f.others, 0);
}

// The split of a decision into what one side paints: selection codes keep an ink whole (weight
// 10000) on the side they select and hand the other side's backdrop through; blend positions
// weigh both sides and mix the backdrop; an ink outside the trap is never painted.
TEST(TrapPaint, TheDecisionSplitsIntoWeightsAndTintsPerSide) {
    struct Case {
        const char* name;
        int32_t mode;
        bool side;
        std::vector<int16_t> decision, backdrop, weights, tints;
    };
    const Case cases[] = {
        {"selection, upper side", 0, true, {10000, 0, -1, 10001}, {3000, 4000, 5000, 6000},
         {10000, 0, 0, 0}, {0, 4000, -1, 6000}},
        {"selection, lower side", 0, false, {10000, 0, -1, 10001}, {3000, 4000, 5000, 6000},
         {0, 10000, 0, 0}, {3000, 0, -1, 6000}},
        {"blend, upper side", 2, true, {2500, 10000, -1, 0}, {8000, 8000, 8000, 8000},
         {2500, 10000, 0, 0}, {6000, 0, -1, 8000}},
        {"blend, lower side", 2, false, {2500, 10000, -1, 0}, {8000, 8000, 8000, 8000},
         {7500, 0, 0, 10000}, {2000, 8000, -1, 0}},
        {"mixed tints of flat colours", 3, true, {2500, 0, -1, 10000}, {1, 1, 1, 1},
         {0, 0, 0, 0}, {2500, 0, -1, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrapDecision d;
        d.mode = c.mode;
        d.tints = c.decision;
        std::vector<int16_t> w(4), t(4);
        splitTrapTints(4, d, c.side, nullptr, nullptr, w.data(), t.data(), c.backdrop.data());
        EXPECT_EQ(w, c.weights);
        EXPECT_EQ(t, c.tints);
    }
}
