// The path layer's geometry edits: shapes, baking the matrix, splitting and merging (which must
// not change the look, judged by mutool renders), thin lines and their widening.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include <memory>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// A path's operators or coordinates as a vector, to compare with the expected ones.
template <typename T>
std::vector<std::remove_const_t<T>> asVector(std::span<T> s) {
    return {s.begin(), s.end()};
}

// The values are the path's operator numbers. M and L take two coordinates, C six, RE four (x y w
// h) and H none, so a kinds list fixes how long its coordinate list must be.
enum : ASInt32 { M = 0, L = 1, C = 2, H = 5, RE = 6 };

// The layer gets pointers into local vectors that are gone when this returns, so the tests rely on
// it holding its own operators and coordinates. Flags default to 4, a plain fill.
std::unique_ptr<PDFPathLayer> path(std::initializer_list<ASInt32> kinds,
                                   std::initializer_list<double> coords, ASInt32 flags = 4) {
    const std::vector<ASInt32> k(kinds);
    const std::vector<double> c(coords);
    return std::make_unique<PDFPathLayer>(k.data(), static_cast<int>(k.size()), c.data(),
                                          static_cast<int>(c.size()), flags, nullptr,
                                          PDFLayer::ClipFit::Bounds);
}

// The paint operator is written only if the path itself was, and a failure is reported without
// stopping the test. The string takes its length from used(), not from a terminating zero.
std::string written(const PDFPathLayer& p) {
    PDFContentBuf buffer(nullptr, 4096);
    EXPECT_TRUE(p.writePath(buffer) && p.writePaint(buffer));
    return std::string(buffer.data(), buffer.used());
}

} // namespace

TEST(PDFPathLayerEdits, ShapesAndOperands) {
    // The box is left, bottom, right, top, so it is 0.06 wide and 10 high. The asked radius of 1
    // is held to half the shorter side, which leaves no straight part on the top and bottom.
    const double thin[4] = {0, 0, 0.06, 10};
    std::unique_ptr<PDFPathLayer> rounded(
        PDFPathLayer::roundedRectangle(thin, 1, 4, nullptr, PDFLayer::ClipFit::Bounds));
    // Radius 0.03: linetos on the left and right sides only.
    EXPECT_EQ(asVector(rounded->kinds()), (std::vector<ASInt32>{M, C, L, C, C, L, C, H}));
    std::unique_ptr<PDFPathLayer> ellipse(
        PDFPathLayer::ellipse(50, 50, 20, 10, 4, nullptr, PDFLayer::ClipFit::Bounds));
    // One moveto, four curves and a closepath: 2 + 4 * 6 = 26 coordinates. The outline starts at
    // the top, at (50, 50 + 10), so the fourth argument is the vertical radius.
    EXPECT_EQ(ellipse->kinds().size(), 6u);
    EXPECT_EQ(ellipse->coords().size(), 26u);
    EXPECT_EQ(ellipse->coords()[0], 50);
    EXPECT_EQ(ellipse->coords()[1], 60);

    // A moveto at the end draws nothing and is dropped, but a path that is only a moveto keeps it,
    // as the next check shows.
    EXPECT_EQ(asVector(path({M, L, L, H, M}, {0, 0, 1, 0, 1, 1, 5, 5})->kinds()),
              (std::vector<ASInt32>{M, L, L, H}));
    EXPECT_EQ(asVector(path({M}, {3, 4})->kinds()), (std::vector<ASInt32>{M}));
    // Fixed coordinates are 16.16 numbers: 0x10000 is 1 and 0x8000 is 0.5. They are stored as
    // doubles.
    const ASFixed fixed[] = {0x10000, 0x20000, 0x8000, 0x8000};
    const ASInt32 re[] = {RE};
    PDFPathLayer fromFixed(re, 1, fixed, 4, 4, nullptr, PDFLayer::ClipFit::Bounds);
    EXPECT_EQ(asVector(fromFixed.coords()), (std::vector<double>{1, 2, 0.5, 0.5}));

    auto single = path({RE}, {0, 0, 10, 10});
    // addRect takes corners while the path stores x y w h. This box shares the whole edge x = 10
    // with the first rectangle, so the two become one of width 20 instead of a second operator.
    const double beside[4] = {10, 0, 20, 10};
    single->addRect(beside, nullptr);
    EXPECT_EQ(asVector(single->coords()), (std::vector<double>{0, 0, 20, 10}));
    const double apart[4] = {30, 0, 40, 10};
    single->addRect(apart, nullptr);
    EXPECT_EQ(single->kinds().size(), 2u);
    // A turned rectangle cannot be written as one rectangle operator, so it adds M L L L H: 2 + 5
    // = 7 operators. Each of the three shapes still counts four points, and expanding the two
    // remaining rectangles gives 3 * 5 = 15 operators.
    const double rotate[6] = {0.6, 0.8, -0.8, 0.6, 0, 0};
    single->addRects(apart, 1, rotate);
    EXPECT_EQ(single->kinds().size(), 7u); // the rotated rectangle comes as a closed polygon
    EXPECT_EQ(single->countSubpaths(), 3);
    EXPECT_EQ(single->getPointCount(), 4 + 4 + 4);
    EXPECT_EQ(single->expandRects(), 15);

    // A clip-only path ends with "W " and "n".
    EXPECT_EQ(written(*path({RE}, {10, 20, 30.5, 40}, 16)), "10 20 30.5 40 re\nW n\n");
    EXPECT_EQ(written(*path({RE}, {10, 20, 30.5, 40}, 4)), "10 20 30.5 40 re\nf\n");
}

TEST(PDFPathLayerEdits, BakingTheMatrix) {
    PDFLayerList list;
    auto* p = path({RE}, {0, 0, 100, 50}).release();
    // The mirror maps y to 792 - y, so the rectangle lands between 742 and 792. Its stored width
    // turns negative because a mirror reverses the direction of the outline: starting at (100,
    // 742) and going left keeps that reversed direction, which a nonzero winding fill depends on.
    const double mirror[6] = {1, 0, 0, -1, 0, 792};
    p->setMatrix(mirror, PDFLayer::OwnPart::Forced);
    list.insert(p, nullptr);
    // This layer sets no matrix and takes the one in force before it in the list. Once the first
    // layer gives its matrix up, this one must receive it as its own or it would jump to another
    // place.
    auto* after = path({RE}, {0, 0, 1, 1}).release();
    list.insert(after, nullptr);
    ASSERT_TRUE(p->absorbMatrix());
    EXPECT_EQ(asVector(p->coords()), (std::vector<double>{100, 742, -100, 50}));
    // The next layer keeps drawing under the old matrix.
    ASSERT_TRUE(after->hasOwnMatrix());
    EXPECT_EQ(after->findMatrix()[5], 792);
    EXPECT_FALSE(p->absorbMatrix()); // identity now
    // The line width is measured in user space too, so moving the points alone is not enough for a
    // stroke. The layer refuses even for a mirror, which would leave the width as it is.
    auto stroked = path({RE}, {0, 0, 1, 1}, 2);
    stroked->setMatrix(mirror, PDFLayer::OwnPart::Forced);
    EXPECT_FALSE(stroked->absorbMatrix());
}

TEST(PDFPathLayerEdits, ThinLinesAndMinimumWidths) {
    // The path runs to (10, 0) and straight back before going on to (20, 20). The way out and back
    // encloses nothing, so both of its points go.
    auto spike = path({M, L, L, L}, {0, 0, 10, 0, 0, 0, 20, 20});
    EXPECT_TRUE(spike->removeThinLines(0.1));
    EXPECT_EQ(asVector(spike->kinds()), (std::vector<ASInt32>{M, L}));
    EXPECT_EQ(asVector(spike->coords()), (std::vector<double>{0, 0, 20, 20}));

    // The changed field is the expected return value and left the operators that remain. Each case
    // uses a limit of 0.1.
    struct Case {
        const char* name;
        std::vector<ASInt32> kinds;
        std::vector<double> coords;
        bool changed;
        std::vector<ASInt32> left;
    };
    // In the axis-parallel run (5, 0) lies on the line from (0, 0) to (10, 0) and is dropped
    // without changing the shape. When everything is thin, a single moveto stays behind so that
    // the path never runs out of operators.
    const Case cases[] = {
        {"thin rectangle", {RE, RE}, {0, 0, 0.05, 10, 5, 5, 2, 2}, true, {RE}},
        {"lone moveto before a moveto",
         {M, M, L, L, H},
         {0, 0, 1, 1, 5, 1, 5, 5},
         true,
         {M, L, L, H}},
        {"moveto and closepath", {M, H, RE}, {0, 0, 1, 1, 2, 2}, true, {RE}},
        {"axis-parallel run", {M, L, L, L, H}, {0, 0, 5, 0, 10, 0, 10, 10}, true, {M, L, L, H}},
        {"everything thin", {RE}, {0, 0, 0.01, 0.01}, true, {M}},
        {"nothing to do", {M, L, L, H}, {0, 0, 10, 0, 10, 10}, false, {M, L, L, H}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFPathLayer p(c.kinds.data(), static_cast<int>(c.kinds.size()), c.coords.data(),
                       static_cast<int>(c.coords.size()), 4, nullptr, PDFLayer::ClipFit::Bounds);
        EXPECT_EQ(p.removeThinLines(0.1), c.changed);
        EXPECT_EQ(asVector(p.kinds()), c.left);
    }
    // A level line has no height, so removal takes the stroke as well and the layer no longer
    // paints.
    auto stroke = path({M, L}, {0, 0, 10, 0}, 2);
    EXPECT_TRUE(stroke->removeThinLines(0.1));
    EXPECT_FALSE(stroke->isPainted());

    // Widths: a stroke under a doubling matrix, a thin filled rectangle widened about its
    // centre.
    PDFLayerList list;
    auto* line = path({M, L}, {0, 0, 10, 0}, 2).release();
    const double twice[6] = {2, 0, 0, 2, 0, 0};
    line->setMatrix(twice, PDFLayer::OwnPart::Forced);
    PDFLineState ls;
    ls.width = 0.1;
    line->setLineState(&ls, PDFLayer::OwnPart::Forced);
    list.insert(line, nullptr);
    auto* later = path({M, L}, {0, 5, 10, 5}, 2).release();
    list.insert(later, nullptr);
    // The width counts as seen on the page: 0.1 under a scale of 2 is 0.2. A minimum of 0.5 is
    // therefore stored as 0.5 / 2 = 0.25.
    EXPECT_DOUBLE_EQ(line->getThinnestLine(), 0.2);
    EXPECT_TRUE(line->setMinLineWidth(0.5));
    EXPECT_DOUBLE_EQ(line->findLineState()->width, 0.25);
    // The later layer had its width from the first one and must keep 0.1, so the widening may not
    // leak down the list.
    EXPECT_DOUBLE_EQ(later->findLineState()->width, 0.1);
    EXPECT_FALSE(line->setMinLineWidth(0.5));

    // The bar spans 10 to 10.2, centre 10.1, and becomes 9.6 to 10.6. The negative one below spans
    // 9.8 to 10, centre 9.9, and becomes 9.4 to 10.4 with the sign of its width kept.
    auto bar = path({RE}, {10, 10, 0.2, 20});
    EXPECT_DOUBLE_EQ(bar->getThinnestLine(), 0.2);
    EXPECT_TRUE(bar->setMinLineWidth(1));
    EXPECT_EQ(asVector(bar->coords()), (std::vector<double>{9.6, 10, 1, 20}));
    auto negative = path({RE}, {10, 10, -0.2, 20});
    EXPECT_TRUE(negative->setMinLineWidth(1));
    EXPECT_EQ(asVector(negative->coords()), (std::vector<double>{10.4, 10, -1, 20}));
}

TEST(PDFPathLayerEdits, SplittingAndMerging) {
    {
        // The letter O with its hole stays one layer; three dots give two new layers.
        PDFLayerList list;
        // The inner rectangle lies within the outer one. As a layer of its own the outer one would
        // be filled solid and the hole lost.
        auto* o = path({RE, RE}, {0, 0, 50, 50, 10, 10, 30, 30}, 8).release();
        list.insert(o, nullptr);
        EXPECT_FALSE(o->split(list));
        EXPECT_EQ(list.count, 1);
        auto* dots = path({RE, RE, RE}, {0, 0, 2, 2, 10, 0, 2, 2, 20, 0, 2, 2}).release();
        list.insert(dots, nullptr);
        EXPECT_TRUE(dots->split(list));
        EXPECT_EQ(list.count, 4);
        // The layer that was split stays in the list with the last subpath; the new layers hold
        // the others.
        EXPECT_EQ(asVector(dots->coords()), (std::vector<double>{20, 0, 2, 2}));
        // Stroke only: every subpath alone.
        auto* lines = path({M, L, M, L}, {0, 0, 1, 1, 5, 5, 6, 6}, 2).release();
        list.insert(lines, nullptr);
        EXPECT_TRUE(lines->split(list));
        EXPECT_EQ(list.count, 6);
        // Successive clips intersect, so two separate squares split into two clips would leave
        // nothing visible. One clip path shows both.
        auto* clip = path({RE, RE}, {0, 0, 1, 1, 5, 5, 1, 1}, 16).release();
        list.insert(clip, nullptr);
        EXPECT_FALSE(clip->canSplit());
    }
    {
        auto a = path({RE}, {0, 0, 10, 10});
        auto far = path({RE}, {100, 100, 10, 10});
        auto touching = path({RE}, {10, 0, 10, 10});
        auto overlapping = path({RE}, {5, 5, 10, 10});
        // Only shapes that meet along an edge without overlapping are merged here. Unlike addRect,
        // the merge keeps both rectangles as operators.
        EXPECT_FALSE(a->mergeWith(far.get()));
        EXPECT_FALSE(a->mergeWith(overlapping.get()));
        EXPECT_TRUE(a->mergeWith(touching.get()));
        EXPECT_EQ(a->kinds().size(), 2u);
        // This square touches the merged shape at x = 20, so only its different paint flags stand
        // in the way.
        auto stroked = path({RE}, {20, 0, 10, 10}, 2);
        EXPECT_FALSE(a->mergeWith(stroked.get()));
    }
}

// Splitting every path and merging neighbours renders as before.
TEST(PDFPathLayerEdits, SplitAndMergeRenderAsBefore) {
    // The page mixes a square with an even-odd hole, three separate squares, three gray squares
    // that share edges, and two strokes in one path.
    ContentPage page("0.2 0.4 0 0 k 10 10 40 40 re 20 20 20 20 re f* "
                     "0 0 0 1 k 100 10 20 20 re 130 10 20 20 re 160 10 20 20 re f "
                     "0.5 g 10 100 30 30 re f 40 100 30 30 re f 70 100 30 30 re f "
                     "1 0 0 1 0 0 cm 0 0 1 0 K 2 w 10 200 m 100 200 l 10 220 m 100 220 l S");
    fptest::TempDir dir;
    page.save(dir / "before.pdf");
    int merged = 0;
    ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
        for (PDFLayer* l = model.layers()->first; l; l = l->next)
            l->selected = true;
        // The split runs first so that the merge works on single pieces and has to put them
        // together again.
        model.layers()->splitSelected();
        merged = model.layers()->mergeAdjacent();
        return true;
    }));
    // Joining the three gray squares into one layer alone takes two merges.
    EXPECT_GE(merged, 2);
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    EXPECT_LE(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 1);
    // The page paints in DeviceCMYK as well, where different ink mixtures can look alike in RGB,
    // so both renders are compared.
    EXPECT_LE(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "cmyk"), 1);
}
