/*
 * Exercises a list of graphic objects, and the shapes it holds, against a GEVScreenDC with 300 x
 * 300 pixel buffers. The fixture makes a fresh context for each test, so zoom, scroll offset and
 * layer contents do not carry over from one test to the next. Expected positions are worked out by
 * hand in page inches, at 72 device pixels an inch times the zoom. Most tests compare bounds,
 * selection flags and returned pointers; the last one draws pictures and reads pixels back from
 * layer 2. That one also changes the image path of a process-wide singleton and has to put it
 * back.
 */
#include "view/gev_go_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/test_support.h"
#include "view/gev_align_helper.h"
#include "view/gev_screen_dc.h"
#include "view/gev_shapes.h"
#include "view/qvx_system.h"
#include "view/view_toolkit.h"

namespace {

class GoList : public ::testing::Test {
protected:
    void SetUp() override {
        VIEWTEST_NEED_TOOLKIT();
        dc = std::make_unique<GEVScreenDC>();
        dc->ResizeBuffers(300, 300);
    }
    // Returns a bare pointer that nothing here frees. The caller hands it to a default-constructed
    // list, or wraps it in a unique_ptr as TransformsAndRotation does; a list built with 1 does
    // not own its objects.
    GORect* rect(double x, double y, double w, double h) {
        return new GORect(*dc, GEV::kFillDefault, GEV::kLineDefault, {x, y, w, h}, 0);
    }
    // As a fixture member it outlives the lists and objects local to a test body, which are built
    // with a reference to it.
    std::unique_ptr<GEVScreenDC> dc;
};

// Counts its own destruction.
struct Counted : GORect {
    Counted(GEVDeviceContext& dc, int& deaths)
        : GORect(dc, GEV::kFillDefault, GEV::kLineDefault, {0, 0, 1, 1}, 0), deaths_(deaths) {}
    ~Counted() override { ++deaths_; }
    // Refers to the test's own counter, which must therefore be declared before, and outlive,
    // every object that counts into it.
    int& deaths_;
};

// Keeps the update areas it is drawn with; a page takes them in device pixels.
struct Drawn : GORect {
    Drawn(GEVDeviceContext& dc, const GEVRect& r, bool page = false)
        : GORect(dc, GEV::kFillDefault, GEV::kLineDefault, r, 0), page_(page) {}
    // Paints nothing, so a test sees only which objects the list called and with what rectangle.
    void Draw(GEVDeviceContext&, const GEVRect& update) override { updates.push_back(update); }
    bool TakesUpdateInDevicePixels() const override { return page_; }
    std::vector<GEVRect> updates;
    bool page_;
};

} // namespace

TEST_F(GoList, DrawingGivesTheUpdateToTheObjectsItMeetsAndAPageItInDevicePixels) {
    // The objects below live on the stack, so the list must be a non-owning one; an owning list
    // would delete them.
    GEVGoList list(1);
    dc->SetZoom(2);
    Drawn page(*dc, {0, 0, 4, 4}, true);
    Drawn mark(*dc, {1, 1, 1, 1});
    Drawn away(*dc, {10, 10, 1, 1});
    Drawn hidden(*dc, {0, 0, 4, 4}, true);
    hidden.visible = false;
    for (Drawn* d : {&page, &mark, &away, &hidden})
        list.AddGraficObject(d, GEVGoList::Stacking::OnTop);
    // The update spans 0.5 to 1.5 on both axes. It overlaps page and mark, which starts at 1, but
    // not away, which starts at 10. It also overlaps hidden, so only the visible flag keeps that
    // one from being drawn.
    list.Draw(*dc, {0.5, 0.5, 1, 1});
    // The sizes are asserted, not just expected, because updates[0] is read below and must exist.
    ASSERT_EQ(page.updates.size(), 1u);
    ASSERT_EQ(mark.updates.size(), 1u);
    EXPECT_TRUE(away.updates.empty());
    EXPECT_TRUE(hidden.updates.empty());
    // 144 pixels an inch at zoom 2 for the page; the view's inches for everything else.
    EXPECT_DOUBLE_EQ(page.updates[0].x, 72);
    EXPECT_DOUBLE_EQ(page.updates[0].width, 144);
    EXPECT_DOUBLE_EQ(mark.updates[0].x, 0.5);
    EXPECT_DOUBLE_EQ(mark.updates[0].width, 1);
}

TEST_F(GoList, SelectionByPointFollowsTheModifiers) {
    GEVGoList list;
    GORect* a = rect(0, 0, 2, 2);
    GORect* b = rect(1, 1, 2, 2);
    GORect* c = rect(5, 5, 1, 1);
    list.AddGraficObject(a, GEVGoList::Stacking::OnTop);
    list.AddGraficObject(b, GEVGoList::Stacking::OnTop);
    list.AddGraficObject(c, GEVGoList::Stacking::OnTop);
    // Both a (0 to 2) and b (1 to 3) cover this point; b was added on top later, so it is the one
    // returned.
    EXPECT_EQ(list.Select(*dc, {1.5, 1.5}, 0), b); // the one on top
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(list.Select(*dc, {5.5, 5.5}, 0x3), c); // Shift adds
    EXPECT_TRUE(b->selected && c->selected);
    // The point lies on c, yet the result is null: a null return also covers a click that
    // deselects, not only one that misses.
    EXPECT_EQ(list.Select(*dc, {5.5, 5.5}, 0x14), nullptr); // Control deselects
    EXPECT_FALSE(c->selected);
    EXPECT_EQ(list.Select(*dc, {9, 9}, 0), nullptr); // empty area deselects everything
    EXPECT_FALSE(b->selected);

    // Edges: left and top hit, right and bottom do not.
    EXPECT_TRUE(c->HitTest(*dc, {5, 5}));
    EXPECT_FALSE(c->HitTest(*dc, {6, 5.5}));
    EXPECT_FALSE(c->HitTest(*dc, {5.5, 6}));

    // Not selectable: Select leaves it alone.
    c->selectable = false;
    // c was already deselected above, so a flag that is still false afterwards shows that the call
    // was refused.
    c->Select(*dc);
    EXPECT_FALSE(c->selected);
}

TEST_F(GoList, SelectionByRectangleTouchOrInside) {
    GEVGoList list;
    GORect* a = rect(0, 0, 2, 2);
    GORect* b = rect(1.9, 1.9, 1, 1);
    GORect* c = rect(3, 3, 1, 1);
    list.AddGraficObject(a, GEVGoList::Stacking::OnTop);
    list.AddGraficObject(b, GEVGoList::Stacking::OnTop);
    list.AddGraficObject(c, GEVGoList::Stacking::OnTop);
    // The pick rectangle runs from 1.95 to 3.45. It overlaps a (ends at 2) by 0.05, takes in part
    // of b (1.9 to 2.9) and reaches c (starts at 3).
    list.Select(*dc, {1.95, 1.95, 1.5, 1.5}, GEVGoList::RectPick::Touched); // all three
    EXPECT_TRUE(a->selected && b->selected && c->selected);
    // Clears the first pick, so that c's flag below can only come from the second one.
    list.DeselectAll(*dc);
    list.Select(*dc, {3, 3, 1, 1}, GEVGoList::RectPick::Enclosed); // bounds equal to it
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(c->selected);
}

TEST_F(GoList, ExtentsFindAndDelete) {
    int deaths = 0;
    {
        GEVGoList list(1); // not owning
        auto* a = new Counted(*dc, deaths);
        auto* b = new Counted(*dc, deaths);
        list.AddGraficObject(a, GEVGoList::Stacking::OnTop);
        list.AddGraficObject(b, GEVGoList::Stacking::Underneath);
        // Must be set before Select, which leaves an object that is not selectable unselected.
        a->selectable = true;
        a->Select(*dc);
        a->Properties()[L"Page"] = 3;
        EXPECT_EQ(list.FindObject(L"Rect", L"Page", 3), a);
        EXPECT_EQ(list.FindObject(L"Rect", L"Page", 4), nullptr);
        // One matching pair is enough: a has no Other property but is found by its Page of 3.
        // Other alone, in the next search, finds nothing.
        EXPECT_EQ(list.FindObject(L"Rect", {{L"Page", 3}, {L"Other", 1}}), a);
        EXPECT_EQ(list.FindObject(L"Rect", {{L"Other", 1}}), nullptr);
        // Destroys a, so the pointer must not be used after this call.
        list.DeleteSelected(); // deletes even when not owning
        EXPECT_EQ(deaths, 1);
        list.Clear();
        EXPECT_EQ(deaths, 1);
        // Clear only let go of b, so the test frees it itself, once the list no longer refers to
        // it.
        delete b;
    }
    GEVGoList list;
    EXPECT_TRUE(list.get_Extends().IsEmpty());
    list.AddGraficObject(rect(1, 1, 2, 2), GEVGoList::Stacking::OnTop);
    list.AddGraficObject(rect(-1, 4, 1, 1), GEVGoList::Stacking::OnTop);
    // The union of both rectangles: x runs from -1 to 1 + 2 = 3 and y from 1 to 4 + 1 = 5, hence 4
    // by 4.
    const GEVRect e = list.get_Extends();
    EXPECT_DOUBLE_EQ(e.x, -1);
    EXPECT_DOUBLE_EQ(e.y, 1);
    EXPECT_DOUBLE_EQ(e.width, 4);
    EXPECT_DOUBLE_EQ(e.height, 4);
}

TEST_F(GoList, TransformsAndRotation) {
    std::unique_ptr<GORect> r(rect(1, 1, 2, 1));
    // An identity matrix must leave the bounds alone however far away the pivot is; an offset not
    // taken back would show up in x.
    r->TransformAbout(*dc, GEVMatrix(), {7, 9});
    GEVRect b = r->GetBounds();
    EXPECT_DOUBLE_EQ(b.x, 1);
    EXPECT_DOUBLE_EQ(b.width, 2);
    // The rectangle spans 1 to 3 by 1 to 2. A quarter turn swaps its sides about the centre,
    // giving x from 1.5 to 2.5 and a height of 2.
    r->SetRotation(*dc, 90);
    b = r->GetBounds();
    EXPECT_NEAR(b.x, 1.5, 1e-9); // turned about the centre (2, 1.5)
    EXPECT_NEAR(b.width, 1, 1e-9);
    EXPECT_NEAR(b.height, 2, 1e-9);
    // The angle is absolute, not added to the last one: a total of 180 degrees would bring x back
    // to 1.
    r->SetRotation(*dc, 90);
    EXPECT_NEAR(r->GetBounds().x, 1.5, 1e-9);
    // Scale by 2 about the origin corner.
    std::unique_ptr<GORect> s(rect(1, 1, 1, 1));
    // The pivot is the rectangle's own corner, so x stays at 1 while the width doubles; scaling
    // about (0, 0) would move x to 2.
    s->TransformAbout(*dc, GEVMatrix{2, 0, 0, 2, 0, 0}, {1, 1});
    EXPECT_DOUBLE_EQ(s->GetBounds().width, 2);
    EXPECT_DOUBLE_EQ(s->GetBounds().x, 1);
}

TEST_F(GoList, ShapeBounds) {
    GOLine flat(*dc, GEV::kLineDefault, {1, 2}, {3, 2});
    // A line without extent is widened in one direction only: a horizontal one gets a height of
    // 0.01, while a single point gets a width of 0.01 and keeps a height of 0.
    EXPECT_DOUBLE_EQ(flat.GetBounds().height, 0.01);
    GOLine dot(*dc, GEV::kLineDefault, {1, 2}, {1, 2});
    EXPECT_DOUBLE_EQ(dot.GetBounds().width, 0.01);
    EXPECT_DOUBLE_EQ(dot.GetBounds().height, 0);
    GOPie pie(*dc, GEV::kFillDefault, GEV::kLineDefault, {2, 2}, 1, 0.5, 0, 90);
    EXPECT_DOUBLE_EQ(pie.GetBounds().x, 1);
    EXPECT_DOUBLE_EQ(pie.GetBounds().height, 1);
    GEVFont small = GEV::kDefaultFont;
    small.size = 12;
    GOText text(*dc, small, {0, 0}, L"Text");
    const double w = text.GetBounds().width;
    GEVFont large = small;
    large.size = 24;
    // Changing the font must measure the text again. Twice the size should give about twice the
    // width; the factor 1.5 leaves room for uneven glyph metrics.
    text.SetFont(*dc, large);
    EXPECT_GT(text.GetBounds().width, w * 1.5);
    // A label with empty text still has its margins: 2 m h + 0.6 h wide.
    GOLabel label(*dc, {0, 0}, 14, L"");
    const GEVRect lb = label.GetBounds();
    EXPECT_GT(lb.width, 0);
    // The height is 1.6 h and the width 2 h + 0.6 h = 2.6 h, so comparing the two avoids relying
    // on the font's actual h.
    EXPECT_NEAR(lb.width, 2.6 * lb.height / 1.6, 1e-9);
    EXPECT_FALSE(label.selectable);
}

TEST_F(GoList, AlignmentSnapsToTheNearestTargetLines) {
    GEVGoList list;
    GORect* moving = rect(0, 0, 1, 1);
    GORect* target = rect(3, 3, 2, 2);
    moving->selectable = true;
    // Selected objects are not snap targets. The top of moving is at 0, exactly the dragged top,
    // so yFound would be true below if it counted.
    moving->Select(*dc);
    list.AddGraficObject(moving, GEVGoList::Stacking::OnTop);
    list.AddGraficObject(target, GEVGoList::Stacking::OnTop);
    GEVAlignHelper req;
    for (int i = 0; i < 3; ++i) {
        req.xEnable[i] = req.yEnable[i] = 1;
    }
    // The dragged rectangle's left edge 0.03 from the target's left edge (tolerance 5/72).
    req.dragged = {3.03, 0, 1, 1};
    list.GetAlign(*dc, req, {0, 0, 10, 10});
    EXPECT_TRUE(req.xFound);
    EXPECT_EQ(req.xKind, 1);
    EXPECT_DOUBLE_EQ(req.xSnapped, 3);
    EXPECT_DOUBLE_EQ(req.vFrom, 3);
    EXPECT_FALSE(req.yFound);
    // Centre-only: the dragged centre snaps to the target's left edge.
    GEVAlignHelper centre;
    centre.xEnable[0] = 1;
    centre.Reset(0.1);
    // The centre is at 2.46 + 0.5 = 2.96, 0.04 from the target's left edge and within the 0.1
    // given to Reset. The dragged edges, 2.46 and 3.46, are too far from 3, 4 and 5 to match
    // instead.
    centre.dragged = {2.46, 0, 1, 1};
    EXPECT_TRUE(target->SnapX(*dc, centre, GEVGraficObject::SnapLines::CentreOnly));
    EXPECT_EQ(centre.xKind, 2);
    EXPECT_DOUBLE_EQ(centre.xSnapped, 3);
}

namespace {

// A w x h PNG of one colour written by Python's zlib, not by the toolkit that reads it back.
void writePng(const std::filesystem::path& file, int w, int h, int r, int g, int b) {
    // Builds the least a PNG needs: each chunk is a big-endian length, type, data and a CRC over
    // type and data. Each row starts with filter byte 0, and the header asks for 8-bit RGB.
    static const char* kScript = R"(
import struct, sys, zlib
path, w, h, r, g, b = sys.argv[1], *map(int, sys.argv[2:])
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
rows = b"".join(b"\x00" + bytes([r, g, b]) * w for _ in range(h))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
)";
    fptest::runProgram({"/usr/bin/python3", "-c", kScript, file.string(), std::to_string(w),
                        std::to_string(h), std::to_string(r), std::to_string(g),
                        std::to_string(b)});
}

// Allows 8 levels of difference per channel and ignores alpha.
bool isColour(const GEVColor& c, int r, int g, int b) {
    return std::abs(c.red - r) <= 8 && std::abs(c.green - g) <= 8 && std::abs(c.blue - b) <= 8;
}

} // namespace

// Pictures of the image folder: a bitmap covers its pixels at 72 to the page unit, an icon its
// own pixels at its truncated device position (centred for anchor 2); pixels one inside and
// one outside every edge lie where the test's own arithmetic puts them. A missing file draws
// nothing.
TEST_F(GoList, PicturesOfTheImageFolderLieWhereTheirPixelsGo) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Images");
    writePng(dir.path() / "Images" / "blue.png", 18, 12, 0, 0, 255);
    // The image path belongs to a singleton shared with other tests, so it is saved here and
    // restored at the end. Keep to EXPECT in between: a failing ASSERT would return before the
    // path is restored.
    const OSPath savedImages = QVXSystem::Instance().GetImagePath();
    OSPath images;
    images.assign((dir.path() / "Images").string());
    QVXSystem::Instance().SetImagePath(images);
    const GEVColor white{255, 255, 255, 255};
    dc->SetBackground(white);
    struct Case {
        double zoom, scrollX, scrollY;
    };
    const GEVPoint at{0.5, 0.75};
    GOBitmap bitmap(*dc, L"blue.png", at);
    GOIcon icon(L"blue.png", {2.5, 1.5}, 0);
    GOIcon centred(L"blue.png", {2.5, 2.5}, 2);
    GOBitmap missing(*dc, L"none.png", at);
    EXPECT_DOUBLE_EQ(bitmap.GetBounds().width, 18 / 72.0);
    EXPECT_DOUBLE_EQ(bitmap.GetBounds().height, 12 / 72.0);
    // An icon's size is in device pixels and does not grow with the zoom, unlike the bitmap's
    // bounds in inches.
    EXPECT_DOUBLE_EQ(icon.PixelWidth(), 18);
    EXPECT_DOUBLE_EQ(icon.PixelHeight(), 12);
    EXPECT_DOUBLE_EQ(missing.GetBounds().width, 0);
    struct Probe {
        int x, y;
        bool inside;
    };
    // Checks the box at the middle of each side, one probe inside and one outside. For a left edge
    // of 36, a strict box probes 36 and 35, a loose one 37 and 34; for an exclusive right edge of
    // 54, they are 53 and 54, or 52 and 55.
    auto probeBox = [&](int left, int top, int right, int bottom, bool strict) {
        // right and bottom are exclusive; a bitmap's scaled edges may blend their edge pixel.
        const int in = strict ? 0 : 1, out = strict ? 1 : 2;
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        const Probe probes[] = {
            {left + in, midY, true},       {left - out, midY, false},
            {right - 1 - in, midY, true},  {right - 1 + out, midY, false},
            {midX, top + in, true},        {midX, top - out, false},
            {midX, bottom - 1 - in, true}, {midX, bottom - 1 + out, false},
        };
        for (const Probe& p : probes) {
            // Larger zooms push parts of the pictures off the 300 x 300 buffer, where there is no
            // pixel to read.
            if (p.x < 0 || p.y < 0 || p.x >= 300 || p.y >= 300)
                continue;
            SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
            const GEVColor c = dc->GetLayerPixel(2, p.x, p.y);
            EXPECT_TRUE(p.inside ? isColour(c, 0, 0, 255) : isColour(c, 255, 255, 255))
                << int(c.red) << " " << int(c.green) << " " << int(c.blue);
        }
    };
    for (const Case& c :
         {Case{0.5, 0, 0}, Case{1, 0, 0}, Case{3.7, 0, 0}, Case{1, 13, 27}, Case{3.7, 101, 55}}) {
        SCOPED_TRACE(::testing::Message() << c.zoom << " " << c.scrollX << " " << c.scrollY);
        dc->SetZoom(c.zoom);
        dc->set_ScrollOffset(c.scrollX, c.scrollY);
        dc->SelectLayer(2);
        dc->SetBackground(white);
        const double s = 72 * c.zoom;
        {
            SCOPED_TRACE("bitmap");
            bitmap.Draw(*dc, bitmap.GetBounds());
            // Drawn after the bitmap and before the probes, so anything it painted over them would
            // be noticed.
            missing.Draw(*dc, bitmap.GetBounds());
            // Rounds inward to pixels the bitmap covers completely. At zoom 3.7 without scroll, x
            // runs from 133.2 to 199.8, giving 134 and an exclusive 199.
            probeBox(int(std::ceil(at.x * s - c.scrollX)), int(std::ceil(at.y * s - c.scrollY)),
                     int(std::floor((at.x + 18 / 72.0) * s - c.scrollX)),
                     int(std::floor((at.y + 12 / 72.0) * s - c.scrollY)), false);
        }
        dc->SetBackground(white);
        {
            SCOPED_TRACE("icon");
            icon.Draw(*dc, icon.GetBounds());
            // Only the position is scaled and cut to whole pixels: at zoom 3.7 without scroll, y
            // is 399.6 and becomes 399. The size stays 18 x 12.
            const int x = int(std::trunc(2.5 * s - c.scrollX)),
                      y = int(std::trunc(1.5 * s - c.scrollY));
            probeBox(x, y, x + 18, y + 12, true);
        }
        dc->SetBackground(white);
        {
            SCOPED_TRACE("centred icon");
            centred.Draw(*dc, centred.GetBounds());
            // Half of the 18 x 12 pixels is taken off in device space, after scaling: at zoom 1
            // without scroll, the corner is at (171, 174).
            const int x = int(std::trunc(2.5 * s - c.scrollX - 9));
            const int y = int(std::trunc(2.5 * s - c.scrollY - 6));
            probeBox(x, y, x + 18, y + 12, true);
        }
    }
    QVXSystem::Instance().SetImagePath(savedImages);
}
