/*
 * Exercises the shared cache of page bitmaps: which stored bitmap a lookup settles for, what is
 * dropped when the total grows, and how a crop box becomes a pixel size. The cache is one instance
 * for the whole process, so tests that fill it release it before and after. Lookup and trimming
 * run on fakes without pixels and on made-up document handles, with a counter showing that dropped
 * bitmaps are really destroyed. The last test lets the real renderer draw a page and reads the
 * pixels back.
 */
#include "view/cached_bitmap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pdf/cos/support/cos_host.h"
#include "view/gev_page_bitmap.h"

namespace {

// Counts the living fakes through a shared counter and reports a size without allocating pixels,
// so a bitmap of 30000 x 10000 costs nothing.
class FakeBitmap : public PageBitmap {
public:
    FakeBitmap(int w, int h, int* alive) : w_(w), h_(h), alive_(alive) { ++*alive_; }
    ~FakeBitmap() override { --*alive_; }
    int width() const override { return w_; }
    int height() const override { return h_; }

private:
    int w_, h_;
    int* alive_;
};

// No document lies behind these handles. They serve as two different keys and must not reach code
// that opens a document.
PDDoc docA = reinterpret_cast<PDDoc>(0x10);
PDDoc docB = reinterpret_cast<PDDoc>(0x20);

// Scales by s and turns y downwards, with page height 800 landing on device 0: for s = 2, y = 800
// gives -1600 + 1600 = 0.
BmpTransform scaled(double s) {
    BmpTransform t;
    t.a = s;
    t.d = -s;
    t.f = 800 * s;
    return t;
}

// A fresh cache for each test.
class CachedBitmapTest : public ::testing::Test {
protected:
    void SetUp() override { CachedBitmap::ReleaseInstance(); }
    void TearDown() override {
        // The release has to come before the check, since cached fakes still count as alive. It
        // also has to happen while the fixture exists, because the fakes' destructors write to its
        // counter.
        CachedBitmap::ReleaseInstance();
        EXPECT_EQ(alive, 0);
    }
    // Files a fake under the given key and hands its ownership to the cache. The instance is
    // fetched on each call, so the helper still works after a test has released the cache.
    void keep(PDDoc doc, int page, const BmpTransform& t, int w, int h) {
        CachedBmpEntry e;
        e.doc = doc;
        e.page = page;
        e.transform = t;
        e.width = w;
        e.height = h;
        CachedBitmap::Instance()->Keep(e, std::make_unique<FakeBitmap>(w, h, &alive));
    }
    int alive = 0;
};

} // namespace

TEST_F(CachedBitmapTest, FindPrefersExactThenSharperThenNearest) {
    CachedBitmap* cache = CachedBitmap::Instance();
    EXPECT_EQ(CachedBitmap::Instance(), cache);
    CachedBmpEntry out;
    // The result is a grade: 0 for nothing usable, 1 for a coarser bitmap, 2 for an exact or at
    // least equally sharp one.
    EXPECT_EQ(cache->FindCachedBmp(out, docA, 1, scaled(1.0)), 0);

    keep(docA, 1, scaled(2.0), 10, 10);
    EXPECT_EQ(cache->FindCachedBmp(out, docA, 1, scaled(1.0)), 2);
    // The entry handed back describes the stored bitmap with its scale of 2.0, not the scale asked
    // for.
    EXPECT_DOUBLE_EQ(out.transform.a, 2.0);
    EXPECT_EQ(cache->FindCachedBmp(out, docA, 2, scaled(1.0)), 0);
    EXPECT_EQ(cache->FindCachedBmp(out, docB, 1, scaled(1.0)), 0);

    // From here on the local pointer is stale, so the calls below ask for the instance again.
    CachedBitmap::ReleaseInstance();
    keep(docA, 1, scaled(0.5), 10, 10);
    EXPECT_EQ(CachedBitmap::Instance()->FindCachedBmp(out, docA, 1, scaled(1.0)), 1);
    EXPECT_DOUBLE_EQ(out.transform.a, 0.5);
    // Once a sharp enough bitmap is found, a nearer but coarser one does not replace it.
    CachedBitmap::ReleaseInstance();
    keep(docA, 1, scaled(2.0), 10, 10);
    keep(docA, 1, scaled(0.5), 10, 10);
    // By distance alone 0.5 would win, being 0.5 away from 1.0 while 2.0 is 1.0 away.
    EXPECT_EQ(CachedBitmap::Instance()->FindCachedBmp(out, docA, 1, scaled(1.0)), 2);
    EXPECT_DOUBLE_EQ(out.transform.a, 2.0);
    // Among sharp enough ones the nearest wins.
    keep(docA, 1, scaled(1.5), 10, 10);
    EXPECT_EQ(CachedBitmap::Instance()->FindCachedBmp(out, docA, 1, scaled(1.0)), 2);
    EXPECT_DOUBLE_EQ(out.transform.a, 1.5);
    // Another rotation does not count.
    BmpTransform rotated;
    // A quarter turn at scale 1. Three bitmaps of this very page are stored, yet none may be
    // offered.
    rotated.a = 0;
    rotated.b = 1;
    rotated.c = -1;
    rotated.d = 0;
    EXPECT_EQ(CachedBitmap::Instance()->FindCachedBmp(out, docA, 1, rotated), 0);
}

TEST_F(CachedBitmapTest, ExactMatchWithinTenToTheMinusSevenMovesToTheEnd) {
    keep(docA, 1, scaled(1.0), 10, 10);
    keep(docA, 2, scaled(1.0), 10, 10);
    CachedBitmap* cache = CachedBitmap::Instance();
    CachedBmpEntry out;
    BmpTransform near = scaled(1.0);
    // A shift of 5e-8 is within the limit of 1e-7 and counts as exact. Page 1 then changes places
    // with page 2, so the order 1, 2 becomes 2, 1.
    near.e += 5e-8;
    EXPECT_EQ(cache->FindCachedBmp(out, docA, 1, near), 2);
    EXPECT_EQ(cache->entry(1).page, 1); // exchanged with the last entry
    BmpTransform off = scaled(1.0);
    // Page 2 now stands at index 0. Had this counted as an exact match, page 2 would have moved to
    // index 1.
    off.e += 2e-7;
    EXPECT_EQ(cache->FindCachedBmp(out, docA, 2, off), 2); // same scale: at least as sharp
    EXPECT_EQ(cache->entry(1).page, 1);                    // not exact: no exchange
}

TEST_F(CachedBitmapTest, TrimKeepsTheNewestAndStopsAtTheLowerTarget) {
    keep(docA, 1, scaled(1.0), 15000, 10000); // 150,000,000
    EXPECT_EQ(CachedBitmap::Instance()->size(), 1u);
    // The total counts pixels, width times height. At 210,000,000 the older entry goes and takes
    // its 150,000,000 along.
    keep(docA, 2, scaled(1.0), 6000, 10000); // 60,000,000 -> 210,000,000
    EXPECT_EQ(CachedBitmap::Instance()->size(), 1u);
    EXPECT_EQ(CachedBitmap::Instance()->total(), 60000000u);
    EXPECT_EQ(CachedBitmap::Instance()->entry(0).page, 2);
    // The counter shows that the bitmap itself was destroyed, not just its entry.
    EXPECT_EQ(alive, 1);

    CachedBitmap::ReleaseInstance();
    // The entry just added is kept even though it is larger than the total that caused the
    // trimming above.
    keep(docA, 1, scaled(1.0), 30000, 10000); // 300,000,000 alone stays
    EXPECT_EQ(CachedBitmap::Instance()->size(), 1u);
    EXPECT_EQ(CachedBitmap::Instance()->total(), 300000000u);
}

TEST_F(CachedBitmapTest, RemoveBmpForgetsOnlyThatDocument) {
    keep(docA, 1, scaled(1.0), 10, 10);
    keep(docB, 1, scaled(1.0), 20, 10);
    keep(docA, 2, scaled(1.0), 10, 10);
    // The entries to remove lie on both sides of the one that stays, so the removal must neither
    // skip an entry nor stop at the first. The remaining total is 20 x 10 = 200.
    CachedBitmap::Instance()->RemoveBmp(docA);
    EXPECT_EQ(CachedBitmap::Instance()->size(), 1u);
    EXPECT_EQ(CachedBitmap::Instance()->entry(0).doc, docB);
    EXPECT_EQ(CachedBitmap::Instance()->total(), 200u);
    EXPECT_EQ(alive, 1);
}

TEST(CachedBitmapGeometry, ClipBoxFromTheCropBox) {
    struct Case {
        const char* name;
        BmpTransform t;
        double box[4];
        bool ok;
        int w, h;
        double xOff, yOff;
    };
    BmpTransform unit;
    BmpTransform tiny = scaled(0.001);
    BmpTransform half;
    half.a = 0.5;
    half.d = 0.5;
    // Sizes round to the nearest pixel: 595.3 becomes 595, and 101 x 0.5 = 50.5 becomes 51.
    // Offsets drop the fraction and change sign, so 10.7 gives -10, not -11. A side of 595 x 0.001
    // = 0.595 pixels is refused.
    const Case cases[] = {
        {"A4 at 1:1", unit, {0, 0, 595.3, 841.9}, true, 595, 842, -0.0, -0.0},
        {"offset box", unit, {10.7, 20.2, 110.7, 70.2}, true, 100, 50, -10, -20},
        {"half scale", half, {0, 0, 101, 51}, true, 51, 26, -0.0, -0.0},
        {"under one pixel", tiny, {0, 0, 595, 842}, false, 0, 0, 0, 0},
        {"empty box", unit, {5, 5, 5, 100}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CachedBmpEntry e;
        bool ok = CachedBitmap::ClipBoxFromCrop(e, c.t, c.box[0], c.box[1], c.box[2], c.box[3]);
        EXPECT_EQ(ok, c.ok);
        if (!ok)
            continue;
        EXPECT_EQ(e.width, c.w);
        EXPECT_EQ(e.height, c.h);
        // This comparison treats -0.0 and 0.0 as equal, so the sign of a zero offset does not
        // matter.
        EXPECT_DOUBLE_EQ(e.xOffset, c.xOff);
        EXPECT_DOUBLE_EQ(e.yOffset, c.yOff);
        // The size in inches comes from the unscaled box: at half scale it is still 101 / 72.
        EXPECT_DOUBLE_EQ(e.cropInches[2], (c.box[2] - c.box[0]) / 72.0);
    }
}

TEST(CachedBitmap, ConcurrentFirstCallsShareOneInstance) {
    // A race shows up only now and then, hence the rounds. The release makes the threads meet a
    // first call again in each of them.
    for (int round = 0; round < 20; ++round) {
        CachedBitmap::ReleaseInstance();
        // Each thread writes its own slot and the vector keeps its size, so no lock is needed. The
        // slots are read after the joins.
        std::vector<CachedBitmap*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = CachedBitmap::Instance(); });
        for (std::thread& t : threads)
            t.join();
        for (CachedBitmap* c : seen)
            EXPECT_EQ(c, seen.front());
    }
    CachedBitmap::ReleaseInstance();
}

// A page drawn by the host into the view framework's bitmap at the cache's transform.
TEST(CachedBitmap, PagesAreDrawnIntoTheFrameworksBitmap) {
    costest::TestDoc doc(1);
    CosObj content =
        costest::stream(doc.cos(), "1 0 0 rg 100 100 200 100 re f", costest::dict(doc.cos()));
    CosDictPut(doc.page(0), ASAtomFromString("Contents"), content);
    CachedBitmap::ReleaseInstance();
    CachedBitmap::SetRenderer(RenderPageBitmap);
    // Half size, y down: the page's top at device y 4 (792 x 0.5 = 396 below 400).
    BmpTransform t = scaled(0.5);
    CachedBmpEntry e;
    // Pages count from 1 here, while doc.page counts from 0. The test does not delete the bitmap
    // and reads it before the final release.
    ASSERT_TRUE(CachedBitmap::Instance()->CreateCachedBmp(e, t, doc.pd(), 1, 0xFFFFFFFF, nullptr,
                                                          CachedBitmap::BmpOwner::Cache));
    ASSERT_EQ(e.width, 306);
    ASSERT_EQ(e.height, 396);
    auto* page = dynamic_cast<GEVPageBitmap*>(e.bitmap);
    ASSERT_NE(page, nullptr);
    // Three bytes per pixel and no padding between rows: a row is 306 x 3 = 918 bytes, which the
    // lookup below relies on.
    std::vector<uint8_t> rgb(size_t(e.width) * size_t(e.height) * 3);
    ASSERT_TRUE(page->bitmap().GetRGBPixels(rgb.data()));
    // Rows come bottom first.
    auto at = [&](int x, int yDown) {
        const uint8_t* p = rgb.data() + (size_t(e.height - 1 - yDown) * size_t(e.width) + x) * 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    // The red rectangle: page (100..300, 100..200) -> device x 50..150, y 300..350, in the
    // bitmap y 296..346; the rest shows the background.
    EXPECT_EQ(at(100, 321), 0xFF0000u);
    // The four background samples lie 4 to 6 pixels outside the left, right, top and bottom edges,
    // so a shifted or flipped rectangle would be caught.
    EXPECT_EQ(at(45, 321), 0xFFFFFFu);
    EXPECT_EQ(at(155, 321), 0xFFFFFFu);
    EXPECT_EQ(at(100, 290), 0xFFFFFFu);
    EXPECT_EQ(at(100, 350), 0xFFFFFFu);
    CachedBitmap::ReleaseInstance();
}
