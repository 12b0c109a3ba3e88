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
    const double* r = space.getFreeRects(3, 1, 20, 180, 6, &n, true);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0], 17); // snapped to the outer left edge (1 < 0.9 x 3)
    EXPECT_EQ(r[1], 177);
    EXPECT_EQ(r[3], 183);
    r = space.getFreeRects(1, 1, 20, 180, 6, &n, true);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0], 23); // 3 points in: not snapped
    space.getFreeRects(4, 1, 20, 180, 6, &n, true);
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

TEST(PDFPageBleed, ObjectsAtTheTrimEdgeReachIntoTheBleed) {
    fptest::TempDir dir;
    ContentPage original(kBleedPage);
    build(original);
    original.save(dir / "original.pdf");
    ContentPage page(kBleedPage);
    build(page);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    const double trim[4] = {20, 20, 180, 180}, outer[4] = {11, 11, 189, 189};
    BorderSpace space(trim, outer);
    model.layers()->registerBorderContacts(space, trim, 9, nullptr);
    space.prepare();
    EXPECT_TRUE(model.addBleed(space, trim, 9, nullptr, false));
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output, true, false, false));
    page.save(dir / "bleed.pdf");
    EXPECT_EQ(qpdfCheck(dir / "bleed.pdf"), "");
    const std::string stored = streamData(page.contents());
    EXPECT_NE(stored.find("/KRVS_Bleed BMC"), std::string::npos) << stored;

    const auto before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "b", 72);
    const auto after = contenttest::inkPlates(dir / "bleed.pdf", 1, dir / "a", 72);
    for (const auto& [ink, plate] : before) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(after.count(ink));
        // The trim box prints as before.
        std::vector<unsigned char> a = after.at(ink), b = plate;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (x < 20 || x >= 180 || y < 20 || y >= 180)
                    a[y * 200 + x] = b[y * 200 + x] = 0;
        EXPECT_LE(contenttest::inkDifference(a, b), 1);
    }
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
