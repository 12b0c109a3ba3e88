// Paths against boxes: sizes and meetings per shape, rectangles cut to a box or clip, clips
// that cut nothing removed from pages that render as before, and the margin test at a box edge.
#include "pdf/layers/pdf_path_layer.h"

#include <memory>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// A path's operators or coordinates as a vector, to compare with the expected ones.
template <typename T>
std::vector<std::remove_const_t<T>> asVector(std::span<T> s) {
    return {s.begin(), s.end()};
}

// Rectangles x y w h as one path (paint flags: 4 fill, 2 stroke, 16 clip).
std::unique_ptr<PDFPathLayer> rects(std::initializer_list<double> coords, ASInt32 flags,
                                    const ASFixed* clip = nullptr) {
    std::vector<ASInt32> kinds(coords.size() / 4, PDFParse::kRectangle);
    std::vector<double> c(coords);
    return std::make_unique<PDFPathLayer>(kinds.data(), static_cast<int>(kinds.size()), c.data(),
                                          static_cast<int>(c.size()), flags, clip,
                                          PDFLayer::ClipFit::Exact);
}

ASFixed fx(double v) {
    return static_cast<ASFixed>(v * 65536);
}

} // namespace

TEST(PDFPathLayerBoxes, SizesAndMeetingsPerShape) {
    // Three dots of 1 x 1 fit a 1 x 1 cell as a fill, never as a stroke.
    EXPECT_TRUE(rects({10, 10, 1, 1, 50, 50, 1, 1, 90, 10, 1, 1}, 4)->isSmallerThan(1, 1));
    EXPECT_TRUE(rects({10, 10, 1.04, 1, 50, 50, 1, 1}, 8)->isSmallerThan(1, 1));
    EXPECT_FALSE(rects({10, 10, 1, 1, 50, 50, 1, 1}, 6)->isSmallerThan(1, 1));
    EXPECT_FALSE(rects({10, 10, 1, 1, 50, 50, 1.1, 1}, 4)->isSmallerThan(1, 1));

    // Two squares far apart: their common box meets the gap, the shapes do not.
    auto two = rects({0, 0, 10, 10, 90, 0, 10, 10}, 4);
    const ASFixed gap[4] = {fx(40), fx(10), fx(60), fx(0)};
    EXPECT_TRUE(two->intersectsBox(gap, PDFLayer::BoxTest::Bounds));
    EXPECT_FALSE(two->intersectsBox(gap, PDFLayer::BoxTest::PerSubpath));
    const ASFixed right[4] = {fx(95), fx(5), fx(200), fx(1)};
    EXPECT_TRUE(two->intersectsBox(right, PDFLayer::BoxTest::PerSubpath));
    // A clip always counts as meeting.
    EXPECT_TRUE(rects({0, 0, 10, 10, 90, 0, 10, 10}, 16)
                    ->intersectsBox(gap, PDFLayer::BoxTest::PerSubpath));
    // A shape meets the box but the clip box hides it there.
    const ASFixed clip[4] = {fx(0), fx(10), fx(50), fx(0)};
    EXPECT_FALSE(rects({0, 0, 10, 10, 90, 0, 10, 10}, 4, clip)
                     ->intersectsBox(right, PDFLayer::BoxTest::PerSubpath));
}

TEST(PDFPathLayerBoxes, RectanglesAreCutToABoxOrClip) {
    auto fill = rects({0, 0, 100, 100}, 4);
    const double inside[4] = {-10, -10, 200, 200};
    EXPECT_FALSE(fill->cropToBox(inside)); // nothing sticks out
    const double box[4] = {10, 20, 50, 200};
    ASSERT_TRUE(fill->cropToBox(box));
    EXPECT_EQ(asVector(fill->coords()), (std::vector<double>{10, 20, 40, 80}));
    const double away[4] = {300, 300, 400, 400};
    EXPECT_FALSE(fill->cropToBox(away)); // nothing would be left
    EXPECT_FALSE(rects({0, 0, 100, 100}, 6)->cropToBox(box));

    // Under a scale the cut is made in page space and stored in user space.
    auto scaled = rects({0, 0, 100, 100}, 16);
    const double m[6] = {2, 0, 0, 2, 10, 0};
    scaled->setMatrix(m, PDFLayer::OwnPart::Forced);
    const double half[4] = {0, 0, 110, 300};
    ASSERT_TRUE(scaled->cropToBox(half));
    EXPECT_EQ(asVector(scaled->coords()), (std::vector<double>{0, 0, 50, 100}));

    // A triangle is no rectangle; a rotation keeps no rectangle axis-aligned.
    const ASInt32 tri[4] = {0, 1, 1, 5};
    const double triCoords[6] = {0, 0, 100, 0, 50, 100};
    PDFPathLayer triangle(tri, 4, triCoords, 6, 4, nullptr, PDFLayer::ClipFit::Exact);
    EXPECT_FALSE(triangle.cropToBox(box));
    auto turned = rects({0, 0, 100, 100}, 4);
    const double r45[6] = {0.7071, 0.7071, -0.7071, 0.7071, 0, 0};
    turned->setMatrix(r45, PDFLayer::OwnPart::Forced);
    EXPECT_FALSE(turned->cropToBox(box));

    // Cutting to a clip: up to 0.01 pt out is no cut; the clip box the shape now lies in goes.
    const ASFixed c[4] = {fx(10), fx(90), fx(90), fx(10)};
    auto within = rects({10, 10, 80.005, 80}, 4, c);
    ASSERT_TRUE(within->cropToClip(c));
    EXPECT_EQ(asVector(within->coords()), (std::vector<double>{10, 10, 80.005, 80}));
    EXPECT_EQ(within->clipBox(), nullptr);
    const ASFixed wide[4] = {fx(0), fx(100), fx(100), fx(0)};
    auto out = rects({0, 0, 100, 100}, 4, wide);
    ASSERT_TRUE(out->cropToClip(c));
    EXPECT_EQ(asVector(out->coords()), (std::vector<double>{10, 10, 80, 80}));
    EXPECT_EQ(out->clipBox(), nullptr);
    const ASFixed narrow[4] = {fx(20), fx(100), fx(100), fx(0)};
    auto cut = rects({0, 0, 100, 100}, 4, narrow);
    ASSERT_TRUE(cut->cropToClip(c));
    EXPECT_NE(cut->clipBox(), nullptr); // it still cuts the new shape
}

TEST(PDFPathLayerBoxes, MarginTestAtTheBoxEdge) {
    struct Case {
        const char* name;
        std::vector<ASInt32> kinds;
        std::vector<double> coords;
        ASInt32 flags;
        bool touches;
    };
    costest::TestDoc doc; // colour questions go to the host
    const double box[4] = {0, 0, 200, 200};
    const Case cases[] = {
        {"frame on the edge", {6}, {0, 0, 200, 200}, 2, false},
        {"frame 1 pt inside", {6}, {1, 1, 198, 198}, 2, true},
        {"fill near the left edge", {6}, {5, 50, 45, 100}, 4, true},
        {"fill in the middle", {6}, {50, 50, 100, 100}, 4, false},
        {"dot of 0.5 mm at the edge", {6}, {2, 100, 1.4, 1.4}, 4, false},
        {"triangle near the top", {0, 1, 1, 5}, {60, 195, 120, 195, 90, 150}, 4, true},
        {"triangle in the middle", {0, 1, 1, 5}, {60, 120, 120, 120, 90, 60}, 4, false},
        {"clip only", {6}, {5, 50, 45, 100}, 16, false},
        {"shapes: one near the bottom", {6, 6}, {80, 80, 20, 20, 80, 3, 20, 20}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFPathLayer layer(c.kinds.data(), static_cast<int>(c.kinds.size()), c.coords.data(),
                           static_cast<int>(c.coords.size()), c.flags, nullptr,
                           PDFLayer::ClipFit::Exact);
        EXPECT_EQ(layer.touchesBoxEdge(box, 10), c.touches);
    }
}

TEST(PDFPathLayerBoxes, ClipsThatCutNothingGoAndThePageRendersAsBefore) {
    struct Case {
        const char* name;
        const char* content;
        int removed;
        int clipsLeft;
    };
    const Case cases[] = {
        {"content inside the clip", "q 0 0 300 300 re W n 1 0 0 rg 10 10 100 100 re f Q", 1, 0},
        {"a rectangle cut to the clip",
         "q 50 50 100 100 re W n 0 0 1 rg 40 40 30 30 re f 0 1 0 rg 60 60 20 20 re f Q", 1, 0},
        {"a triangle sticking out",
         "q 200 200 100 100 re W n 0 1 0 rg 250 250 m 350 250 l 300 350 l h f Q", 0, 1},
        {"the page inside the clip",
         "q -10 -10 1000 1000 re W n 0 0 1 rg 500 500 m 700 500 l 600 900 l h f Q", 1, 0},
        {"nested levels",
         "q 0 0 400 400 re W n q 1 0 0 rg 10 10 50 50 re f Q 0 g 300 300 50 50 re f Q "
         "0 0 1 rg 450 450 100 100 re f",
         1, 0},
        {"a later layer outside before the restore",
         "q 0 0 100 100 re W n 1 0 0 rg 10 10 50 50 re f q Q 0 g 10 10 m 150 150 l S Q", 0, 1},
        {"an even-odd clip under a scale",
         "q 2 0 0 2 0 0 cm 0 0 150 150 re W* n 1 0 0 rg 10 10 50 50 re f Q", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage original(c.content);
        original.save(dir / "original.pdf");
        ContentPage page(c.content);
        int changes = -1;
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& m) {
            changes = m.removeRedundantClips();
            return true;
        }));
        const std::string stored = costest::streamData(page.contents());
        int clips = 0;
        for (size_t at = stored.find("W"); at != std::string::npos; at = stored.find("W", at + 1))
            ++clips;
        // Clip boxes forgotten count too.
        EXPECT_GE(changes, c.removed) << stored;
        EXPECT_EQ(clips, c.clipsLeft) << stored;
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        EXPECT_EQ(layerstest::renderDifference(dir / "original.pdf", dir / "after.pdf", 1, "rgb"),
                  0);
    }
}
