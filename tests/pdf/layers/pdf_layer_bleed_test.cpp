// Bleed: the border cells of a trim box, and pages whose objects end at the trim edge getting
// bleed where they met it and nowhere else, the trim box rendering as before.
#include "pdf/layers/border_space.h"

#include <functional>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_page.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using namespace costest;

TEST(BorderSpace, MarksSmoothsAndFindsRuns) {
    BorderStrip strip(0, 10);
    EXPECT_EQ(strip.cellCount(), 41);
    strip.mark(1, 2.6, 3.1);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(strip.level(i), i >= 10 && i <= 12 ? 1 : 0) << i;
    double runs[8];
    ASSERT_EQ(strip.findRuns(0, 0, 10, 4, runs), 2);
    EXPECT_EQ(runs[0], 0);  // exactly at from
    EXPECT_EQ(runs[3], 10); // exactly at to
    EXPECT_EQ(strip.countRunsOf(1), 1);

    BorderStrip single(0, 10);
    single.mark(1, 5, 5);
    single.smooth();
    EXPECT_EQ(single.countRunsOf(1), 0);

    const double inner[4] = {20, 20, 180, 180}, outer[4] = {17, 17, 183, 183};
    BorderSpace space(inner, outer);
    space.mark(3, 1, 21, 60); // top run 1 point right of the inner left edge
    space.mark(1, 1, 23, 60); // bottom run 3 points right of it
    space.mark(7, 1, 0, 200); // no such side
    space.prepare();
    EXPECT_EQ(space.countRuns(1), 2);
    int n = -1;
    const double* r = space.getFreeRects(3, 1, 20, 180, 6, &n, BorderSpace::RunEnds::Snapped);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0], 17); // snapped to the outer left edge (1 < 0.9 x 3)
    EXPECT_EQ(r[1], 177);
    EXPECT_EQ(r[3], 183);
    r = space.getFreeRects(1, 1, 20, 180, 6, &n, BorderSpace::RunEnds::Snapped);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0], 23); // 3 points in: not snapped
    space.getFreeRects(4, 1, 20, 180, 6, &n, BorderSpace::RunEnds::Snapped);
    EXPECT_EQ(n, 0);
}

namespace {

// Trim box 20..180 on a 200 x 200 page, 9 points of bleed. A CMYK rectangle meets the left and
// bottom trim edges, a rectangle 5 points inside the right edge (too far in), an image meets
// the right edge, a spot rectangle already bleeds over the top edge, a gray one stays inside.
const char* const kBleedPage =
    "0.6 0.2 0 0 k 20 20 80 40 re f 0 0 1 0 k 120 30 55 20 re f "
    "q 60 0 0 60 120 100 cm /Im0 Do Q /CS0 cs 1 scn 40 120 40 69 re f 0.5 g 60 70 30 30 re f";

void build(ContentPage& page) {
    std::string ramp;
    for (int i = 0; i < 16; ++i)
        ramp += static_cast<char>(i * 16);
    page.addGrayImage("Im0", 4, 4, ramp);
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        contenttest::separationSpace(page.cos(), "Spot1", {0, 0.5, 1, 0}));
    CosDictPutKeyString(page.pageObj(), "MediaBox", numbers(page.cos(), {0, 0, 200, 200}));
}

// The largest ink of the plate within the box (points, 72 dpi, page height 200).
int inkIn(const std::vector<unsigned char>& plate, double x0, double y0, double x1, double y1) {
    int most = 0;
    for (int y = static_cast<int>(200 - y1); y < static_cast<int>(200 - y0); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
            most = std::max(most, static_cast<int>(plate[static_cast<size_t>(y) * 200 + x]));
    return most;
}

} // namespace

namespace {

// The page after a bleed pass, and its plates beside the original's.
struct BleedRun {
    contenttest::InkPlates before, after;
    std::string stored;
};

template <typename Prepare, typename Pass>
BleedRun runBleed(const char* content, Prepare prepare, Pass pass, const fptest::TempDir& dir) {
    BleedRun run;
    ContentPage original(content);
    prepare(original);
    original.save(dir / "original.pdf");
    ContentPage page(content);
    prepare(page);
    PDFPage model(nullptr, 1, 1);
    EXPECT_TRUE(model.setPage(page.page()));
    EXPECT_TRUE(model.parseContents(page.contents())) << model.errorText();
    EXPECT_TRUE(pass(model));
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    EXPECT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
    page.save(dir / "bleed.pdf");
    EXPECT_EQ(qpdfCheck(dir / "bleed.pdf"), "");
    run.stored = streamData(page.contents());
    run.before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "b", 72);
    run.after = contenttest::inkPlates(dir / "bleed.pdf", 1, dir / "a", 72);
    return run;
}

// Every plate inside the trim box 20..180 as before.
void expectTrimAsBefore(const BleedRun& run) {
    for (const auto& [ink, plate] : run.before) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(run.after.count(ink));
        std::vector<unsigned char> a = run.after.at(ink), b = plate;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (x < 20 || x >= 180 || y < 20 || y >= 180)
                    a[y * 200 + x] = b[y * 200 + x] = 0;
        EXPECT_LE(contenttest::inkDifference(a, b), 1) << run.stored;
    }
}

} // namespace

TEST(PDFPageBleed, ObjectsAtTheTrimEdgeReachIntoTheBleed) {
    fptest::TempDir dir;
    const double trim[4] = {20, 20, 180, 180}, outer[4] = {11, 11, 189, 189};
    const BleedRun run = runBleed(
        kBleedPage, build,
        [&](PDFPage& model) {
            BorderSpace space(trim, outer);
            model.layers()->registerBorderContacts(space, trim, 9, nullptr);
            space.prepare();
            return model.addBleed(space, trim, 9, nullptr, PDFLayer::FullPageImages::Kept);
        },
        dir);
    EXPECT_NE(run.stored.find("/KRVS_Bleed BMC"), std::string::npos) << run.stored;
    expectTrimAsBefore(run);
    const auto& before = run.before;
    const auto& after = run.after;
    const auto& cyan = after.at("Cyan");
    EXPECT_GT(inkIn(cyan, 11, 22, 19, 58), 100);                 // left strip beside the rectangle
    EXPECT_GT(inkIn(cyan, 22, 11, 98, 19), 100);                 // bottom strip under it
    EXPECT_GT(inkIn(cyan, 11, 11, 19, 19), 100);                 // and the corner
    EXPECT_EQ(inkIn(cyan, 11, 62, 19, 189), 0);                  // nothing else on the left
    EXPECT_EQ(inkIn(after.at("Yellow"), 181, 11, 189, 99), 0);   // too far in: no bleed
    EXPECT_GT(inkIn(after.at("Black"), 181, 102, 189, 158), 20); // the image, stretched
    EXPECT_EQ(inkIn(after.at("Black"), 181, 162, 189, 189), 0);
    EXPECT_EQ(inkIn(after.at("Black"), 11, 11, 189, 19), 0); // bottom strip: no gray
    // The spot rectangle bleeds already; nothing new at the top beside it.
    EXPECT_EQ(inkIn(after.at("Spot1"), 82, 181, 189, 189), 0);
    EXPECT_EQ(contenttest::inkDifference(after.at("Spot1"), before.at("Spot1")), 0);
}

TEST(PDFPageBleed, FormsAtTheTrimEdgeGrowTheirBoxIntoTheBleed) {
    // One form used twice: at the bottom-left trim corner and well inside the page.
    const char* content = "q 1 0 0 1 20 20 cm /Fm0 Do Q q 1 0 0 1 100 100 cm /Fm0 Do Q";
    auto prepare = [](ContentPage& page) {
        build(page);
        CosObj form = page.addForm("Fm0", "0 0 1 0 k 0 0 60 60 re f");
        CosDictPutKeyString(CosStreamDict(form), "Matrix", page.numbers("1 0 0 1 0 0"));
    };
    const double trim[4] = {20, 20, 180, 180}, outer[4] = {11, 11, 189, 189};
    struct Case {
        const char* name;
        bool border;
    };
    for (const Case& c : {Case{"extendToBleed", false}, Case{"addBleed", true}}) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        const BleedRun run = runBleed(
            content, prepare,
            [&](PDFPage& model) {
                if (!c.border)
                    return model.extendToBleed(trim, 9, nullptr);
                BorderSpace space(trim, outer);
                model.layers()->registerBorderContacts(space, trim, 9, nullptr);
                space.prepare();
                return model.addBleed(space, trim, 9, nullptr, PDFLayer::FullPageImages::Kept);
            },
            dir);
        expectTrimAsBefore(run);
        const auto& yellow = run.after.at("Yellow");
        EXPECT_GT(inkIn(yellow, 11, 25, 19, 80), 100); // left strip
        EXPECT_GT(inkIn(yellow, 25, 11, 80, 19), 100); // bottom strip
        EXPECT_EQ(inkIn(yellow, 11, 90, 19, 189), 0);
        EXPECT_EQ(inkIn(yellow, 181, 11, 189, 189), 0); // the other use did not move
        EXPECT_EQ(inkIn(yellow, 11, 181, 189, 189), 0);
        // The edited use names a new form; the other keeps the shared one.
        EXPECT_NE(run.stored.find("/Fm0 Do"), std::string::npos) << run.stored;
        EXPECT_NE(run.stored.find("x1 Do"), std::string::npos) << run.stored;
    }
}

TEST(PDFPageBleed, AFramedRectangleBecomesAFillThatTakesBleed) {
    const char* content = "0 0 1 0 K 0 0 1 0 k 4 w /GS0 gs 22 60 60 60 re B";
    auto prepare = [](ContentPage& page) {
        build(page);
        CosObj gs = CosNewDict(page.cos(), false, 2);
        CosDictPutKeyString(gs, "CA", real(page.cos(), 1));
        CosDictPutKeyString(gs, "ca", real(page.cos(), 1));
        CosDictPutKeyString(page.category("ExtGState"), "GS0", gs);
    };
    const double trim[4] = {20, 20, 180, 180}, outer[4] = {11, 11, 189, 189};
    fptest::TempDir dir;
    const BleedRun run = runBleed(
        content, prepare,
        [&](PDFPage& model) {
            // Another object left the whole left border without bleed.
            BorderSpace space(trim, outer);
            space.mark(0, 1, 20, 180);
            space.prepare();
            return model.addBleed(space, trim, 9, nullptr, PDFLayer::FullPageImages::Kept);
        },
        dir);
    // Ghostscript strokes cover the pixels their edge touches, fills only those whose centre
    // they cover: the outline's pixels may differ, the rest of the trim box may not.
    const auto& yellow = run.after.at("Yellow");
    const auto& was = run.before.at("Yellow");
    EXPECT_EQ(inkIn(yellow, 21, 59, 83, 121), inkIn(was, 21, 59, 83, 121));
    EXPECT_EQ(inkIn(yellow, 86, 20, 180, 180), 0);
    EXPECT_EQ(inkIn(yellow, 20, 20, 180, 56), 0);
    EXPECT_EQ(inkIn(yellow, 20, 124, 180, 180), 0);
    EXPECT_GT(inkIn(yellow, 11, 62, 19, 118), 100) << run.stored;
    EXPECT_EQ(inkIn(yellow, 11, 125, 19, 189), 0);
    EXPECT_EQ(run.stored.find(" B\n"), std::string::npos) << run.stored; // no stroke left
}

TEST(PDFPageBleed, InlineImagesReachForTheBleedFromTheFullDistance) {
    // Images 1 point inside the left and bottom trim edges and 4 points inside the right and
    // top ones; the limit leaves 3 points of bleed. Both kinds move the near sides to the
    // limit; only the inline image also moves the far ones, which lie within the full 9
    // points but not within the 3-point margin.
    const std::string gray(16, '\x80');
    struct Case {
        const char* name;
        std::string content;
        bool farSides;
    };
    const Case cases[] = {
        {"inline image", "q 155 0 0 155 21 21 cm BI /W 4 /H 4 /BPC 8 /CS /G ID " + gray + " EI Q",
         true},
        {"image XObject", "q 155 0 0 155 21 21 cm /Im1 Do Q", false},
    };
    const double trim[4] = {20, 20, 180, 180}, limit[4] = {17, 17, 183, 183};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        auto prepare = [&](ContentPage& page) {
            build(page);
            page.addGrayImage("Im1", 4, 4, gray);
        };
        const BleedRun run = runBleed(
            c.content.c_str(), prepare,
            [&](PDFPage& model) { return model.extendToBleed(trim, 9, limit); }, dir);
        const auto& black = run.after.at("Black");
        EXPECT_GT(inkIn(black, 17, 30, 19.9, 170), 100) << run.stored;  // left strip
        EXPECT_GT(inkIn(black, 30, 17, 170, 19.9), 100);                // bottom strip
        EXPECT_EQ(inkIn(black, 180.1, 30, 183, 170) > 100, c.farSides); // right strip
        EXPECT_EQ(inkIn(black, 30, 180.1, 170, 183) > 100, c.farSides); // top strip
        EXPECT_EQ(inkIn(black, 11, 11, 16.9, 189) + inkIn(black, 183.1, 11, 189, 189), 0);
    }
}
