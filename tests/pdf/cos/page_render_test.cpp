/*
 * Draws pages into caller-supplied pixel buffers and checks sizes, row order, clipping to the
 * update area and the error results. Each test fills in the page's dictionary first, then acquires
 * the page through PageHold, and passes a matrix from page space to pixels together with an update
 * rectangle in page space. The buffer must have room for rows padded to four bytes, yet the pixels
 * come back packed without padding, and the return value is the packed byte count.
 */
#include "pdf/cos/page_render.h"

#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

// Owns one acquired page and releases it on scope exit, also when an ASSERT leaves the test early.
// Declare it after the TestDoc so that the page goes before its document, and don't copy it, since
// both copies would release the same page.
struct PageHold {
    PDPage p;
    PageHold(PDDoc doc, int n) : p(PDDocAcquirePage(doc, n)) {}
    ~PageHold() { PDPageRelease(p); }
};

} // namespace

TEST(PageRender, RendersPackedRowsAndRefusesSmallBuffers) {
    TestDoc d;
    CosDoc c = d.cos();
    // Left half of the page painted black.
    CosDictPutKeyString(d.page(0), "Contents",
                        stream(c, "0 g 0 0 306 792 re f", CosNewDict(c, false, 1)));
    PageHold page(d.pd(), 0);
    // 612 x 792 points to 5 x 4 pixels (stride 16 for RGB).
    const ASFixedMatrix m{static_cast<ASFixed>(5.0 / 612 * 65536), 0, 0,
                          static_cast<ASFixed>(4.0 / 792 * 65536), 0, 0};
    // The fields run left, top, right, bottom, unlike a MediaBox array, which gives the bottom
    // before the right and top.
    const ASFixedRect update{0, 792 << 16, 612 << 16, 0};
    const ASUns8 white[3] = {255, 255, 255};
    std::vector<ASUns8> buf(16 * 4, 7);
    // One byte short of the 64 that four padded rows need, although the packed result is only 60.
    // The call must refuse with -1 and leave the fill value 7 in place.
    std::vector<ASUns8> small(16 * 4 - 1, 7);
    EXPECT_EQ(pdfDrawPageToMemory(page.p, &m, &update, 3, 5, 4, white,
                                  {.smooth = false, .overprintPreview = false}, small.data(),
                                  small.size()),
              -1);
    EXPECT_EQ(small[0], 7);
    ASSERT_EQ(pdfDrawPageToBuffer(page.p, &m, &update, 3, 5, 4, white,
                                  {.smooth = false, .overprintPreview = false}, buf.data(),
                                  buf.size()),
              60);
    // Rows are 15 bytes apart, 5 pixels of 3 bytes. The black half ends at pixel 2.5, so the first
    // and last pixels are clear of the edge.
    for (int y = 0; y < 4; ++y) {
        EXPECT_LT(buf[y * 15 + 0], 30) << y;   // left pixel black
        EXPECT_EQ(buf[y * 15 + 14], 255) << y; // right pixel white
    }
    // Gray rows of 5 bytes are padded to 8 while drawing, so 32 bytes are needed and 20 come back.
    // The buffer starts at 0 so that the white paper must have been written.
    std::vector<ASUns8> gray(8 * 4, 0);
    const ASUns8 g = 255;
    CosDictPutKeyString(d.page(0), "Contents", stream(c, "", CosNewDict(c, false, 1)));
    PageHold empty(d.pd(), 0);
    EXPECT_EQ(pdfDrawPageToMemory(empty.p, &m, &update, 1, 5, 4, &g,
                                  {.smooth = false, .overprintPreview = false}, gray.data(),
                                  gray.size()),
              20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(gray[i], 255) << i;
    // A null device context is answered with -3.
    EXPECT_EQ(pdfDrawPageToDC(page.p, &m, &update, 5, 4, PageDrawing{}, nullptr), -3);
}

TEST(PageRender, TopRowIsTheTopOfThePageAndOnlyTheUpdateAreaIsDrawn) {
    TestDoc d;
    CosDoc c = d.cos();
    // Top half black, lower-left quarter gray, on a page whose corner is not at the origin.
    CosDictPutKeyString(d.page(0), "MediaBox", numbers(c, {100, 200, 300, 400}));
    CosDictPutKeyString(
        d.page(0), "Contents",
        stream(c, "0 g 100 300 200 100 re f 0.5 g 100 200 100 100 re f", CosNewDict(c, false, 1)));
    PageHold page(d.pd(), 0);
    // 200 x 200 points at 144 dpi: 400 x 400 pixels, the media box onto 0..400 both ways.
    const ASFixedMatrix m{2 << 16, 0, 0, 2 << 16, -200 << 16, -400 << 16};
    const ASUns8 white[3] = {255, 255, 255};
    // A row takes 400 * 3 = 1200 bytes, already a multiple of four, so the padded and the packed
    // size are the same.
    std::vector<ASUns8> buf(400 * 3 * 400);
    const ASFixedRect whole{100 << 16, 400 << 16, 300 << 16, 200 << 16};
    ASSERT_EQ(pdfDrawPageToMemory(page.p, &m, &whole, 3, 400, 400, white,
                                  {.smooth = false, .overprintPreview = false}, buf.data(),
                                  buf.size()),
              400 * 3 * 400);
    // Row 10, column 200 is the page point (200, 395), inside the black upper half. Row 300 lies
    // at y = 250, where column 100 falls at x = 150 in the gray and column 300 at x = 250 on bare
    // paper.
    EXPECT_LT(buf[(10 * 400 + 200) * 3], 30);        // top: black
    EXPECT_NEAR(buf[(300 * 400 + 100) * 3], 128, 8); // lower left: gray
    EXPECT_EQ(buf[(300 * 400 + 300) * 3], 255);      // lower right: white
    // Only the left half of the page: the right half keeps the paper colour.
    const ASFixedRect left{100 << 16, 400 << 16, 200 << 16, 200 << 16};
    ASSERT_GT(pdfDrawPageToMemory(page.p, &m, &left, 3, 400, 400, white,
                                  {.smooth = false, .overprintPreview = false}, buf.data(),
                                  buf.size()),
              0);
    EXPECT_LT(buf[(10 * 400 + 100) * 3], 30);
    // The first drawing left black at this pixel, so white here shows that the paper colour was
    // laid down afresh and that nothing was painted outside the update area.
    EXPECT_EQ(buf[(10 * 400 + 300) * 3], 255);
}

TEST(PageRender, OlderHostHasNoMemoryRenderer) {
    TestDoc d;
    PageHold page(d.pd(), 0);
    const ASFixedMatrix m{65536 / 100, 0, 0, 65536 / 100, 0, 0};
    const ASFixedRect update{0, 4 << 16, 5 << 16, 0};
    std::vector<ASUns8> buf(16 * 4, 7);
    // The version is a global shared with other tests, so it is lowered for the three calls alone
    // and put back before the results are checked.
    const ASVersion saved = gPDModelVersion;
    gPDModelVersion = 0x000B0000u;
    const ASInt32 gray =
        pdfDrawPageToMemory(page.p, &m, &update, 1, 5, 4, nullptr,
                            {.smooth = false, .overprintPreview = false}, buf.data(), buf.size());
    // Four components would need 5 * 4 * 4 = 80 bytes and the buffer has 64, yet 0 is expected and
    // not -1: the missing renderer is reported ahead of the buffer size.
    const ASInt32 cmyk =
        pdfDrawPageToBuffer(page.p, &m, &update, 4, 5, 4, nullptr,
                            {.smooth = false, .overprintPreview = false}, buf.data(), buf.size());
    // RGB goes on to the device-context path, which has no context here.
    const ASInt32 rgb =
        pdfDrawPageToBuffer(page.p, &m, &update, 3, 5, 4, nullptr,
                            {.smooth = false, .overprintPreview = false}, buf.data(), buf.size());
    gPDModelVersion = saved;
    EXPECT_EQ(gray, 0);
    EXPECT_EQ(cmyk, 0);
    EXPECT_EQ(rgb, -3);
    EXPECT_EQ(buf[0], 7);
}
