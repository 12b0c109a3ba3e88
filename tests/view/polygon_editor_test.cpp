// The polygon editor in the host's page view: polygons drawn point by point, drags of vertices
// and control points, the rubber band, keys and commands played into the view itself; the
// inverted feedback undone by drawing it again; two editors at once; the exchange with graphic
// objects; and the page's content after the edit.
#include "view/polygon_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "pdf/doc/content_buffer.h"
#include "view/graphic_handler.h"
#include "view/page_view_drawing.h"
#include "view/page_view_host.h"
#include "views/view_state.h"

namespace {

using viewtest::PageViewHost;

// A point of a polygon as the tests compare them.
struct P {
    double x, y;
    int kind;
};

// One polygon: its points (kind 1 control points) and whether it is closed.
struct Outline {
    std::vector<P> points;
    bool closed = false;
};

// The tool's side: loads its outline into the editor and takes the edited one back.
class OutlineOwner : public GraphicHandler {
public:
    bool BeginEdit(cPE_App_IF* appIF) override {
        GraphicHandler::BeginEdit(appIF);
        ++begins;
        return !graphic || AddPolygonsFromGraphic(*appIF, *graphic);
    }
    bool EndEdit(cPE_App_IF* appIF, EditEnd end) override {
        ++ends;
        if (end == EditEnd::Applied)
            graphic = ObjRef<ObjGraphic>::adopt(
                ExportPolygonsAsGraphic(*appIF, ExportedContours::AsDrawn));
        return GraphicHandler::EndEdit(appIF, end);
    }
    ObjRef<ObjGraphic> graphic;
    int begins = 0, ends = 0;
};

// A graphic of kernel contours given as integer points with kinds (12 start, 13 corner, 14
// control point, 15 curve end), taken as they stand.
ObjGraphic* graphicOf(const std::vector<std::vector<std::array<int32_t, 3>>>& contours) {
    auto* g = new ObjGraphic();
    for (const auto& c : contours) {
        std::vector<int16_t> kinds;
        std::vector<int32_t> xs, ys;
        for (const auto& p : c) {
            xs.push_back(p[0]);
            ys.push_back(p[1]);
            kinds.push_back(int16_t(p[2]));
        }
        const int32_t n = int32_t(c.size());
        LC_BPath path(kinds.data(), xs.data(), ys.data(), n, n, LC_Path::Arrays::Borrowed, 1, 1, 0,
                      0, 0, 0, nullptr);
        ObjRef<ObjPath> item = ObjRef<ObjPath>::adopt(new ObjPath(path));
        EXPECT_TRUE(item->valid());
        g->items().Add(item.get());
    }
    return g;
}

// A closed outline whose second edge is a curve.
const std::vector<std::array<int32_t, 3>> kCurvedOutline{{10000, 10000, 12}, {60000, 10000, 13},
                                                         {70000, 30000, 14}, {50000, 50000, 14},
                                                         {30000, 50000, 15}, {10000, 10000, 13}};

std::vector<Outline> outlinesOf(cPE_Kernel& kernel) {
    std::vector<Outline> out;
    for (size_t i = 0; i < kernel.Polygons().size(); ++i) {
        std::vector<tPE_Point> pts;
        Outline o;
        kernel.ExportPolygon(int(i), pts, o.closed);
        for (const tPE_Point& p : pts)
            o.points.push_back({p.x, p.y, p.kind});
        out.push_back(o);
    }
    return out;
}

void expectSame(const std::vector<Outline>& a, const std::vector<Outline>& b, double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].closed, b[i].closed);
        ASSERT_EQ(a[i].points.size(), b[i].points.size());
        for (size_t k = 0; k < a[i].points.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(a[i].points[k].x, b[i].points[k].x, tol);
            EXPECT_NEAR(a[i].points[k].y, b[i].points[k].y, tol);
            EXPECT_EQ(a[i].points[k].kind, b[i].points[k].kind);
        }
    }
}

ASBool clickProc(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16 clicks,
                 void* data) {
    static_cast<PolygonEditor*>(data)->OnMouseDown(pv, x, y, flags, clicks);
    return true;
}

ASBool keyProc(AVPageView, ASUns16 key, AVFlagBits16 flags, void* data) {
    return static_cast<PolygonEditor*>(data)->HandleKey(key, flags);
}

class PolygonEditorTest : public PageViewHost {
protected:
    void SetUp() override {
        PageViewHost::SetUp();
        if (IsSkipped())
            return;
        owner.pageView = pv_;
        click_ = ASCallbackCreateProto(&clickProc);
        key_ = ASCallbackCreateProto(&keyProc);
    }
    void TearDown() override {
        if (editor) {
            AVAppUnregisterForPageViewClicks(click_, editor.get());
            AVAppUnregisterForPageViewKeyDown(key_, editor.get());
            editor.reset();
        }
        owner.RemoveViewTransform();
        PageViewHost::TearDown();
    }
    // An editor on the owner, started, with the page view's clicks and keys routed to it; the
    // first press (which makes the editing objects and loads the owner's outline) is played.
    void open(PolygonEditor::Creation creation = PolygonEditor::Creation::Allowed) {
        editor = std::make_unique<PolygonEditor>(&owner, creation);
        editor->SetColor(kGreen, PolygonEditor::Redraw::Later);
        editor->StartEditing();
        AVAppRegisterForPageViewClicks(click_, editor.get());
        AVAppRegisterForPageViewKeyDown(key_, editor.get());
        play("click 5 5");
        ASSERT_NE(editor->appIF, nullptr);
    }
    tGT_Point model(int x, int y) {
        tGT_Point m;
        owner.DeviceToModel({double(x), double(y)}, m);
        return m;
    }
    tGT_Point device(double mx, double my) {
        tGT_Point d;
        owner.ModelToDevice({mx, my}, d);
        return d;
    }
    std::string at(const tGT_Point& d, const char* verb = "click") {
        return std::string(verb) + " " + std::to_string(int(d.x)) + " " + std::to_string(int(d.y));
    }
    cPE_Kernel& kernel() { return editor->appIF->kernel; }
    std::vector<Outline> outlines() { return outlinesOf(kernel()); }

    static constexpr PDColorValueRec kGreen{PDDeviceRGB, {0, 0x10000, 0, 0}};
    OutlineOwner owner;
    std::unique_ptr<PolygonEditor> editor;
    ASCallback click_ = nullptr, key_ = nullptr;
};

TEST_F(PolygonEditorTest, APolygonIsDrawnPointByPointAndClosedByADoubleClick) {
    open();
    const int pts[4][2] = {{60, 180}, {200, 180}, {200, 60}, {120, 64}};
    play(at({60, 180}));
    // The start point shows as a selected handle; no polygon yet.
    ASSERT_NE(editor->pendingStart, nullptr);
    EXPECT_TRUE(kernel().Polygons().empty());
    EXPECT_EQ(pixel(60, 180), 0x00FF00u);
    EXPECT_EQ(pixel(60, 185), 0x00FF00u) << "the frame of a selected handle";
    EXPECT_TRUE(editor->CanDoCommand(PolygonEditor::kDelete));
    play(at({200, 180}));
    EXPECT_EQ(editor->pendingStart, nullptr);
    ASSERT_EQ(kernel().Polygons().size(), 1u);
    play(at({200, 60}));
    // Shift constrains the point to the line through the previous one (here horizontal).
    play(at({120, 64}) + " shift");
    ASSERT_EQ(kernel().Polygons().size(), 1u);
    std::vector<Outline> expected{{{}, false}};
    for (auto& p : pts) {
        const tGT_Point m = model(p[0], p[1] == 64 ? 60 : p[1]);
        expected[0].points.push_back({m.x, m.y, 0});
    }
    expected[0].points[3].y = expected[0].points[2].y;
    expectSame(outlines(), expected, 1e-6);
    EXPECT_EQ(kernel().current, kernel().Polygons()[0]);
    // Edges are drawn into the view: the middle of the first edge is no longer the page's.
    EXPECT_NE(pixel(130, 180), pagePixel(130, 180));
    // A double click on the first vertex closes the polygon.
    play(at({60, 180}, "dblclick"));
    expected[0].closed = true;
    expectSame(outlines(), expected, 1e-6);
    EXPECT_TRUE(editor->CanDoCommand(PolygonEditor::kUndo));
    editor->DoCommand(PolygonEditor::kUndo);
    EXPECT_FALSE(outlines()[0].closed);
    editor->DoCommand(PolygonEditor::kRedo);
    EXPECT_TRUE(outlines()[0].closed);
    // The owner takes the polygon back; the view shows the page alone again.
    editor->EndEditing(EditEnd::Applied);
    EXPECT_EQ(owner.ends, 1);
    ASSERT_TRUE(owner.graphic);
    EXPECT_EQ(difference(shown(), pageImage()), "");
}

TEST_F(PolygonEditorTest, CommandTwoRemovesOnlyThePendingStartPoint) {
    owner.graphic = ObjRef<ObjGraphic>::adopt(
        graphicOf({{{10000, 10000, 12}, {30000, 10000, 13}, {30000, 30000, 13}}}));
    open();
    const tGT_Point v = device(30000, 30000);
    play(at(v));
    ASSERT_TRUE(kernel().Query(4));
    // Modifier 4 on empty space starts a new polygon even with polygons present.
    play("click 280 40 ctrl");
    ASSERT_NE(editor->pendingStart, nullptr);
    EXPECT_FALSE(kernel().Query(4));
    EXPECT_NE(pixel(280, 40), pagePixel(280, 40));
    kernel().SelectPolygon(kernel().Polygons()[0]);
    editor->DoCommand(PolygonEditor::kDelete);
    EXPECT_EQ(editor->pendingStart, nullptr);
    EXPECT_TRUE(kernel().Query(4)) << "the selection stays";
    EXPECT_EQ(outlines()[0].points.size(), 3u);
    EXPECT_EQ(pixel(280, 40), pagePixel(280, 40));
}

TEST_F(PolygonEditorTest, VerticesAndControlPointsAreDraggedAndArrowKeysMoveTheSelection) {
    // A closed outline whose second edge is a curve.
    owner.graphic = ObjRef<ObjGraphic>::adopt(graphicOf({kCurvedOutline}));
    open();
    const std::vector<Outline> loaded = outlines();
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(loaded[0].points.size(), 5u);
    EXPECT_TRUE(loaded[0].closed);

    // A press on a vertex that moves 2 pixels drags it.
    const tGT_Point v = device(60000, 10000);
    const int vx = int(v.x), vy = int(v.y);
    play("drag " + std::to_string(vx) + " " + std::to_string(vy) + " " + std::to_string(vx + 30) +
         " " + std::to_string(vy - 20) + " 5");
    const tGT_Point a = model(vx, vy), b = model(vx + 30, vy - 20);
    std::vector<Outline> expected = loaded;
    // The vertex takes its control point along.
    for (int k : {1, 2}) {
        expected[0].points[k].x += b.x - a.x;
        expected[0].points[k].y += b.y - a.y;
    }
    expectSame(outlines(), expected, 0.05);
    EXPECT_TRUE(kernel().Query(1));
    EXPECT_EQ(editor->dc->xorMode, 0);

    // A control point drag moves only that control point.
    const tGT_Point c = device(50000, 50000);
    const int cx = int(c.x), cy = int(c.y);
    play("drag " + std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(cx - 15) +
         " " + std::to_string(cy + 10) + " 4");
    const tGT_Point ca = model(cx, cy), cb = model(cx - 15, cy + 10);
    expected[0].points[3].x += cb.x - ca.x;
    expected[0].points[3].y += cb.y - ca.y;
    expectSame(outlines(), expected, 0.05);

    // Arrow keys: 1 pixel, 5 with Shift; without a selection they are consumed and do nothing.
    play(at(device(10000, 10000)));
    ASSERT_TRUE(kernel().Query(4));
    const tGT_Point o = model(100, 100), r1 = model(101, 100), d5 = model(100, 105);
    play("key right\nkey down shift");
    expected[0].points[0].x += r1.x - o.x;
    expected[0].points[0].y += d5.y - o.y;
    expectSame(outlines(), expected, 0.05);
    editor->DoCommand(PolygonEditor::kUndo);
    editor->DoCommand(PolygonEditor::kUndo);
    expected[0].points[0] = loaded[0].points[0];
    expectSame(outlines(), expected, 0.05);
    editor->DoCommand(PolygonEditor::kRedo);
    expected[0].points[0].x += r1.x - o.x;
    expectSame(outlines(), expected, 0.05);
    EXPECT_TRUE(editor->HandleKey(ASKEY_DELETE, 0));
    EXPECT_LT(outlines()[0].points.size(), 5u);
    kernel().ClearSelection();
    ASSERT_FALSE(kernel().Query(4));
    const std::vector<Outline> now = outlines();
    EXPECT_TRUE(editor->HandleKey(ASKEY_LEFT, 0));
    expectSame(outlines(), now, 0);
    EXPECT_FALSE(editor->HandleKey('a', 0));
}

TEST_F(PolygonEditorTest, TheRubberBandSelectsAndLeavesNothingOnScreen) {
    owner.graphic = ObjRef<ObjGraphic>::adopt(
        graphicOf({{{10000, 10000, 12}, {30000, 10000, 13}, {30000, 30000, 13}, {10000, 10000, 13}},
                   {{60000, 40000, 12}, {90000, 40000, 13}, {90000, 60000, 13}}}));
    open();
    const std::vector<unsigned char> before = shown();
    // Released at the press position: nothing selected, nothing left.
    play("press 250 30\nmove 270 50\nmove 250 30\nrelease 250 30");
    EXPECT_FALSE(kernel().Query(4));
    EXPECT_EQ(difference(shown(), before), "");
    // Around the open polygon's points: they are selected and it becomes current.
    const tGT_Point p0 = device(60000, 60000), p1 = device(90000, 40000);
    play("drag " + std::to_string(int(p0.x) - 8) + " " + std::to_string(int(p0.y) - 8) + " " +
         std::to_string(int(p1.x) + 8) + " " + std::to_string(int(p1.y) + 8) + " 6");
    ASSERT_EQ(kernel().Polygons().size(), 2u);
    cPE_Polygon* open = kernel().Polygons()[1];
    EXPECT_EQ(open->Selection().size(), 3u);
    EXPECT_TRUE(kernel().Polygons()[0]->Selection().empty());
    EXPECT_EQ(kernel().current, open);
    // Shift adds the other polygon's points.
    const tGT_Point q0 = device(10000, 30000), q1 = device(30000, 10000);
    play("drag " + std::to_string(int(q0.x) - 8) + " " + std::to_string(int(q0.y) - 8) + " " +
         std::to_string(int(q1.x) + 8) + " " + std::to_string(int(q1.y) + 8) + " 6 shift");
    EXPECT_EQ(kernel().Polygons()[0]->Selection().size(), 3u);
    EXPECT_EQ(open->Selection().size(), 3u);
}

TEST_F(PolygonEditorTest, ModifierClicksToggleCurvesAndInsertVertices) {
    owner.graphic = ObjRef<ObjGraphic>::adopt(graphicOf(
        {{{10000, 10000, 12}, {50000, 10000, 13}, {50000, 40000, 13}, {10000, 10000, 13}}}));
    open();
    // Ctrl+Shift on a vertex makes its edges curves.
    play(at(device(50000, 10000)) + " ctrl shift");
    const std::vector<Outline> curved = outlines();
    ASSERT_EQ(curved[0].points.size(), 7u);
    // Ctrl on an edge inserts a vertex there.
    play(at(device(10000 + 20000, 10000 + 15000)) + " ctrl");
    EXPECT_EQ(outlines()[0].points.size(), 8u);
    editor->DoCommand(PolygonEditor::kUndo);
    expectSame(outlines(), curved, 1e-6);
    // The modifier state the application interface reads comes from the host.
    fphost::Views::instance().modifiers = AV_SHIFT;
    EXPECT_EQ(editor->appIF->TranslateModifiers(0), 16);
    fphost::Views::instance().modifiers = 0;
    EXPECT_EQ(editor->appIF->TranslateModifiers(1), 0);
    EXPECT_EQ(editor->appIF->TranslateKey(127), 46);
    EXPECT_EQ(editor->appIF->TranslateKey(27), 0);
}

TEST_F(PolygonEditorTest, InvertedFeedbackDrawnTwiceRestoresTheView) {
    owner.graphic = ObjRef<ObjGraphic>::adopt(graphicOf({kCurvedOutline}));
    open();
    kernel().SelectPolygon(kernel().Polygons()[0]);
    editor->SetColor(kGreen, PolygonEditor::Redraw::Now);
    const std::vector<unsigned char> before = shown();
    cPE_DC_PDF& dc = *editor->dc;
    dc.xorMode = 1;
    AVDevRect ap;
    AVPageViewGetAperture(pv_, &ap);
    const tGT_Point lo = model(ap.left, ap.bottom), hi = model(ap.right, ap.top);
    const tGT_Rect all{lo.x, lo.y, hi.x, hi.y};
    for (int round = 0; round < 2; ++round) {
        editor->appIF->DrawSelection(dc, &all);
        editor->appIF->Draw(dc, &all);
    }
    EXPECT_EQ(difference(shown(), before), "");
    editor->appIF->DrawSelection(dc, &all);
    EXPECT_NE(difference(shown(), before), "");
    editor->appIF->DrawSelection(dc, &all);
    // Bands of every slope and width, rectangle outlines.
    for (int deg = 0; deg < 360; deg += 15) {
        for (int width : {1, 2, 5}) {
            SCOPED_TRACE(deg * 10 + width);
            const int x2 = 150 + int(std::lround(90 * std::cos(deg * M_PI / 180)));
            const int y2 = 110 + int(std::lround(70 * std::sin(deg * M_PI / 180)));
            PageViewInvertThickLine(pv_, 150, 110, x2, y2, width);
            EXPECT_NE(difference(shown(), before), "");
            PageViewInvertThickLine(pv_, 150, 110, x2, y2, width);
            EXPECT_EQ(difference(shown(), before), "");
        }
    }
    const AVDevRect outline{40, 30, 220, 170};
    AVPageViewInvertRectOutline(pv_, &outline);
    AVPageViewInvertRectOutline(pv_, &outline);
    EXPECT_EQ(difference(shown(), before), "");
    // Repaint requests are ignored while the context draws inverted.
    editor->InvalidateRect(all);
    EXPECT_EQ(difference(shown(), before), "");
    dc.xorMode = 0;
}

TEST_F(PolygonEditorTest, TwoEditorsDrawTheirOwnPolygonsAndEndingOneKeepsTheOther) {
    owner.graphic = ObjRef<ObjGraphic>::adopt(
        graphicOf({{{10000, 10000, 12}, {30000, 10000, 13}, {30000, 30000, 13}}}));
    open();
    OutlineOwner second;
    second.pageView = pv_;
    second.graphic = ObjRef<ObjGraphic>::adopt(
        graphicOf({{{60000, 40000, 12}, {90000, 40000, 13}, {90000, 60000, 13}}}));
    PolygonEditor other(&second, PolygonEditor::Creation::Refused);
    const PDColorValueRec red{PDDeviceRGB, {0x10000, 0, 0, 0}};
    other.SetColor(red, PolygonEditor::Redraw::Later);
    other.StartEditing();
    other.OnMouseDown(pv_, 5, 5, 0, 1);
    ASSERT_NE(other.appIF, nullptr);
    other.appIF->SelectPolygon(other.appIF->kernel.Polygons()[0]);
    kernel().SelectPolygon(kernel().Polygons()[0]);
    AVPageViewInvalidateRect(pv_, nullptr);
    const tGT_Point mine = device(30000, 30000), theirs = device(90000, 60000);
    EXPECT_EQ(pixel(int(mine.x), int(mine.y)), 0x00FF00u);
    EXPECT_EQ(pixel(int(theirs.x), int(theirs.y)), 0xFF0000u);
    // Ending the first editor leaves the second one's drawing and registration.
    AVAppUnregisterForPageViewClicks(click_, editor.get());
    AVAppUnregisterForPageViewKeyDown(key_, editor.get());
    editor->EndEditing(EditEnd::Applied);
    AVPageViewInvalidateRect(pv_, nullptr);
    EXPECT_EQ(pixel(int(mine.x), int(mine.y)), pagePixel(int(mine.x), int(mine.y)));
    EXPECT_EQ(pixel(int(theirs.x), int(theirs.y)), 0xFF0000u);
    other.EndEditing(EditEnd::Cancelled);
    AVPageViewInvalidateRect(pv_, nullptr);
    EXPECT_EQ(difference(shown(), pageImage()), "");
    EXPECT_EQ(second.ends, 1);
}

TEST_F(PolygonEditorTest, AfterTheEditAndASaveDuringItThePageHasNoViewTransform) {
    open();
    play("click 60 180\nclick 200 180\nclick 200 60");
    owner.ZoomIn(130, 120, 2.0);
    const std::string during = saveAndDumpJson("during.pdf");
    EXPECT_EQ(during.find(kViewTransformKey), std::string::npos);
    editor->EndEditing(EditEnd::Applied);
    const std::string after = saveAndDumpJson("after.pdf");
    EXPECT_EQ(after.find(kViewTransformKey), std::string::npos);
    ASSERT_TRUE(owner.graphic);
    EXPECT_EQ(owner.graphic->itemCount(), 1);
}

// Contours to polygons and back: the edge cases as a table.
TEST_F(PolygonEditorTest, GraphicsAndPolygonsConvertBothWays) {
    open();
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 3>> contour;
        Outline polygon; // as loaded
        // Degenerate polygons do not come back: two vertices closed go out as an open contour,
        // two equal points as one.
        bool roundTrip;
    } cases[] = {
        {"three points, last equals first",
         {{0, 0, 12}, {1000, 0, 13}, {0, 0, 13}},
         {{{0, 0, 0}, {1000, 0, 0}}, true},
         false},
        {"two equal points stay open",
         {{5, 5, 12}, {5, 5, 13}},
         {{{5, 5, 0}, {5, 5, 0}}, false},
         false},
        {"open polyline",
         {{0, 0, 12}, {4000, 100, 13}, {8000, -300, 13}},
         {{{0, 0, 0}, {4000, 100, 0}, {8000, -300, 0}}, false},
         true},
        {"closed polygon",
         {{0, 0, 12}, {4000, 0, 13}, {3000, 3000, 13}, {-500, 2000, 13}, {0, 0, 13}},
         {{{0, 0, 0}, {4000, 0, 0}, {3000, 3000, 0}, {-500, 2000, 0}}, true},
         true},
        {"closing edge a curve",
         {{0, 0, 12}, {4000, 0, 13}, {5000, 3000, 14}, {1000, 4000, 14}, {0, 0, 15}},
         {{{0, 0, 0}, {4000, 0, 0}, {5000, 3000, 1}, {1000, 4000, 1}}, true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (!kernel().Polygons().empty())
            kernel().DeletePolygon(kernel().Polygons()[0]->id, cPE_Kernel::OwnUndo::Skipped);
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(graphicOf({c.contour}));
        ASSERT_TRUE(AddPolygonsFromGraphic(*editor->appIF, *g));
        expectSame(outlines(), {c.polygon}, 0);
        if (!c.roundTrip)
            continue;
        // Out and in again: unchanged.
        ObjRef<ObjGraphic> back = ObjRef<ObjGraphic>::adopt(
            ExportPolygonsAsGraphic(*editor->appIF, ExportedContours::AsDrawn));
        ASSERT_TRUE(back);
        while (!kernel().Polygons().empty())
            kernel().DeletePolygon(kernel().Polygons()[0]->id, cPE_Kernel::OwnUndo::Skipped);
        ASSERT_TRUE(AddPolygonsFromGraphic(*editor->appIF, *back));
        expectSame(outlines(), {c.polygon}, 0);
    }
    // The closing curve ends with code 15 and no closing line.
    ObjRef<ObjGraphic> curve = ObjRef<ObjGraphic>::adopt(
        ExportPolygonsAsGraphic(*editor->appIF, ExportedContours::AsDrawn));
    ASSERT_TRUE(curve);
    ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(curve->itemAt(0)->asPath(ItemCopy::Shared));
    ASSERT_TRUE(path);
    const LC_Path& lc = *path->path();
    ASSERT_EQ(lc._number, 5);
    EXPECT_EQ(lc.kindAt(4), PT_CURVE_END);
    EXPECT_EQ(lc.x[4], 0);
    EXPECT_EQ(lc.y[4], 0);
    // With closeAll an open polygon gets its closing line and a two-point one is dropped.
    while (!kernel().Polygons().empty())
        kernel().DeletePolygon(kernel().Polygons()[0]->id, cPE_Kernel::OwnUndo::Skipped);
    ObjRef<ObjGraphic> two = ObjRef<ObjGraphic>::adopt(
        graphicOf({{{0, 0, 12}, {9000, 0, 13}}, {{0, 0, 12}, {4000, 100, 13}, {8000, -300, 13}}}));
    ASSERT_TRUE(AddPolygonsFromGraphic(*editor->appIF, *two));
    ObjRef<ObjGraphic> closedAll = ObjRef<ObjGraphic>::adopt(
        ExportPolygonsAsGraphic(*editor->appIF, ExportedContours::Closed));
    ASSERT_TRUE(closedAll);
    ASSERT_EQ(closedAll->itemCount(), 1);
    EXPECT_TRUE(closedAll->itemAt(0)->isClosed());
    EXPECT_EQ(closedAll->itemAt(0)->pointCount(), 4);
    // Nothing to export: none.
    while (!kernel().Polygons().empty())
        kernel().DeletePolygon(kernel().Polygons()[0]->id, cPE_Kernel::OwnUndo::Skipped);
    EXPECT_EQ(ExportPolygonsAsGraphic(*editor->appIF, ExportedContours::AsDrawn), nullptr);
}

TEST_F(PolygonEditorTest, AGraphicTooLargeForTheScratchBufferIsRefusedWhole) {
    open();
    // More point records than the scratch buffer holds.
    ASSERT_GT(reserveContentBuffer(1), 0);
    const int32_t n = int32_t(contentBufferSize() / int64_t(sizeof(tPE_Point))) + 1000;
    std::vector<double> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        xs[size_t(i)] = 10.0 * i;
        ys[size_t(i)] = (i % 2) * 1000.0;
    }
    ObjRef<ObjGraphic> g =
        ObjRef<ObjGraphic>::adopt(graphicOf({{{0, 0, 12}, {1000, 0, 13}, {1000, 1000, 13}}}));
    ObjRef<ObjPath> big =
        ObjRef<ObjPath>::adopt(new ObjPath(xs.data(), ys.data(), n, {.close = true}));
    ASSERT_TRUE(big->valid());
    g->items().Add(big.get());
    ASSERT_LT(contentBufferSize(), int64_t(sizeof(tPE_Point)) * n);
    const size_t before = kernel().Polygons().size();
    EXPECT_FALSE(AddPolygonsFromGraphic(*editor->appIF, *g));
    EXPECT_EQ(kernel().Polygons().size(), before);
}

} // namespace
