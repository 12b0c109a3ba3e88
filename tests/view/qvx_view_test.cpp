#include "view/qvx_view.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/frame.h>

#include "view/gev_go_list.h"
#include "view/gev_object_handlers.h"
#include "view/gev_shapes.h"
#include "view/gev_spread_rect.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"
#include "view/tape_measure.h"
#include "view/view_toolkit.h"

namespace {

// A page view over an object list, as the tool views are built.
class ListView : public QVXView, public GEVGoList {
public:
    explicit ListView(wxWindow* parent, long style = 0)
        : QVXView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {}
    void DrawContent(const GEVRect& pending) override {
        ++contentDraws;
        lastPending = pending;
        GEVGoList::Draw(get_DC(), pending);
    }
    void StartZoomRect() override { ++zoomWindows; }
    void StartTapeMeasure() override { ++tapeMeasures; }
    int contentDraws = 0;
    int zoomWindows = 0;
    int tapeMeasures = 0;
    GEVRect lastPending;
};

struct Recorder : GEVNotify {
    void Event(const std::wstring& text, int a, int b, int flag) override {
        events.push_back({text, a, b, flag});
    }
    struct Rec {
        std::wstring text;
        int a, b, flag;
    };
    std::vector<Rec> events;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        VIEWTEST_NEED_TOOLKIT();
        // Away from the pointer in the middle of the screen, so that no real pointer event
        // reaches the view.
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(0, 0), wxSize(420, 340));
        view = new ListView(frame);
        view->SetExtent({0, 0, 8.5, 11}, QVXView::MinSize::Kept);
        frame->Show();
        // Wait for the toolkit to give the view its size.
        while (view->GetClientSize().x < 100 || !view->IsShownOnScreen()) {
            wxTheApp->Yield(true);
        }
        client = view->GetClientSize();
    }
    void TearDown() override {
        if (frame) {
            // The test's handlers end with the test; the view must not call them from a timer
            // while the frame waits for its deferred deletion.
            view->UnRegisterEventHandler(nullptr);
            frame->Destroy();
            while (wxTheApp->Pending()) {
                wxTheApp->Dispatch();
            }
            wxTheApp->ProcessIdle();
        }
    }
    void mouse(wxEventType type, double pageX, double pageY, int mods = 0, int wheel = 0) {
        GEVPoint d;
        view->get_DC().PageToDevicePoint({pageX, pageY}, d);
        wxMouseEvent e(type);
        e.m_x = int(std::lround(d.x));
        e.m_y = int(std::lround(d.y));
        e.SetShiftDown(mods & 1);
        e.SetControlDown(mods & 4);
        e.SetAltDown(mods & 8);
        e.m_wheelRotation = wheel;
        e.m_wheelDelta = 120;
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
    }
    void key(wxEventType type, int code, int mods = 0) {
        wxKeyEvent e(type);
        e.m_keyCode = code;
        e.SetShiftDown(mods & 1);
        e.SetControlDown(mods & 4);
        e.SetAltDown(mods & 8);
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
    }
    GEVColor overlayAt(double pageX, double pageY) {
        GEVPoint d;
        view->get_DC().PageToDevicePoint({pageX, pageY}, d);
        return view->get_DC().GetLayerPixel(1, int(d.x), int(d.y));
    }

    wxFrame* frame = nullptr;
    ListView* view = nullptr;
    wxSize client;
};

const GEVColor kRed{255, 0, 0, 255};

// The view as the toolkit draws it (its own paint, through GTK), over magenta: what the view
// leaves undrawn keeps that colour, and what its paint leaves out of its buffers turns black.
struct DrawnView {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
};

DrawnView drawView(wxWindow* view) {
    DrawnView img;
    // GTK draws nothing of a window whose layout is due: lay it out first, as its clock would.
    GtkWidget* top = static_cast<GtkWidget*>(wxGetTopLevelParent(view)->GetHandle());
    for (int round = 0; round < 3; ++round) {
        gtk_container_check_resize(GTK_CONTAINER(top));
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    GtkWidget* w = static_cast<GtkWidget*>(view->GetHandle());
    img.width = gtk_widget_get_allocated_width(w);
    img.height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
    cairo_surface_destroy(surface);
    return img;
}

bool sameRGB(const GEVColor& a, const GEVColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

TEST(QVXView, KeyTranslationTable) {
    struct Case {
        int toolkit, code, kind;
    };
    const Case cases[] = {
        {'A', 'A', 1},         {'Z', 'Z', 1},           {WXK_F2, 2, 3},
        {WXK_F12, 12, 3},      {WXK_RETURN, 1, 2},      {WXK_F1, 2, 2},
        {WXK_UP, 3, 2},        {WXK_DOWN, 4, 2},        {WXK_LEFT, 5, 2},
        {WXK_RIGHT, 6, 2},     {WXK_TAB, 7, 2},         {WXK_ESCAPE, 8, 2},
        {WXK_INSERT, 9, 2},    {WXK_DELETE, 10, 2},     {WXK_BACK, 11, 2},
        {WXK_HOME, 12, 2},     {WXK_END, 13, 2},        {WXK_PAGEUP, 14, 2},
        {WXK_PAGEDOWN, 15, 2}, {WXK_SPACE, 16, 2},      {WXK_NUMPAD0, '0', 2},
        {WXK_NUMPAD9, 57, 2},  {WXK_NUMPAD_ADD, 43, 2}, {WXK_NUMPAD_SUBTRACT, 45, 2},
        {WXK_ALT, 307, 2},     {'1', '1', 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolkit);
        int code = 0;
        int kind = 0;
        QVXView::TranslateKey(c.toolkit, code, kind);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(ViewTest, ZoomModes) {
    struct Case {
        int mode;
        double expected; // from a view at zoom 1
    };
    GEVRect v;
    view->get_VisibleRect(v);
    const double fitWidth = v.width / 8.5;
    const double fitHeight = v.height / 11;
    const Case cases[] = {
        {1, 1},
        {2, 1.5},
        {3, 1 / 1.5},
        {5, fitWidth},
        {6, fitHeight},
        {8, 1.3},
        {9, 1 / 1.3},
        // A portrait page in a landscape window fits the height.
        {4, fitHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view->SetZoom(1, 1);
        view->ZoomTo(c.mode);
        EXPECT_NEAR(view->get_DC().get_Zoom(), c.expected, 1e-9);
    }
    view->SetZoom(1, 100);
    EXPECT_DOUBLE_EQ(view->get_DC().get_Zoom(), 40);
    view->SetZoom(1, 0.001);
    EXPECT_DOUBLE_EQ(view->get_DC().get_Zoom(), 0.05);

    // Two "back" zooms in a row return to where they started.
    view->SetZoom(1, 1);
    view->ZoomTo(2);
    view->ZoomTo(2);
    const double z = view->get_DC().get_Zoom();
    view->ZoomTo(7);
    EXPECT_NEAR(view->get_DC().get_Zoom(), 1.5, 1e-9);
    view->ZoomTo(7);
    EXPECT_NEAR(view->get_DC().get_Zoom(), z, 1e-9);
}

TEST_F(ViewTest, ObjectsArePaintedWhereTheMatricesPutThem) {
    const GEVRect page{0.5, 0.75, 1.25, 0.8};
    view->AddGraficObject(new GORect(view->get_DC(), {1, kRed}, {0, 1, kRed}, page, 0),
                          GEVGoList::Stacking::OnTop);
    struct Case {
        double zoom;
        GEVPoint scrollTo;
    };
    for (const Case& c : {Case{0.5, {0, 0}}, Case{1, {0, 0}}, Case{3.7, {0, 0}},
                          Case{3.7, {1.0, 0.9}}, Case{1, {0.2, 0.3}}}) {
        SCOPED_TRACE(c.zoom);
        view->SetZoom(1, c.zoom);
        view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
        view->ScrollTo(c.scrollTo, QVXView::ScrollPoint::AtTopLeft);
        view->Invalidate(GEVRect());
        view->DoPaint();
        const double s = 72 * c.zoom;
        const double sx = view->get_DC().get_ScrollX();
        const double sy = view->get_DC().get_ScrollY();
        EXPECT_DOUBLE_EQ(sx, std::trunc(c.scrollTo.x * s));
        const int left = int(std::ceil(page.x * s - sx));
        const int top = int(std::ceil(page.y * s - sy));
        const int right = int(std::floor((page.x + page.width) * s - sx));
        const int bottom = int(std::floor((page.y + page.height) * s - sy));
        const int midX = std::clamp((left + right) / 2, 0, client.x - 1);
        const int midY = std::clamp((top + bottom) / 2, 0, client.y - 1);
        struct Probe {
            int x, y;
            bool inside;
        };
        for (const Probe& p :
             {Probe{left, midY, true}, Probe{left - 2, midY, false}, Probe{right - 1, midY, true},
              Probe{right + 1, midY, false}, Probe{midX, top, true}, Probe{midX, top - 2, false},
              Probe{midX, bottom - 1, true}, Probe{midX, bottom + 1, false}}) {
            if (p.x < 0 || p.y < 0 || p.x >= client.x || p.y >= client.y) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
            const GEVColor px = view->get_DC().GetLayerPixel(1, p.x, p.y);
            EXPECT_EQ(sameRGB(px, kRed), p.inside);
        }
    }
}

TEST_F(ViewTest, TwoInvalidationsBeforeAPaintRedrawTheirUnion) {
    // Every scroll asks for one more full pass; none is wanted here.
    view->get_DC().RepaintFlags() = 0;
    view->DoPaint();
    ASSERT_FALSE(view->RedrawPending());
    view->Invalidate({1, 1, 1, 1});
    view->Invalidate({3, 2, 1, 1});
    view->get_DC().RepaintFlags() = 0;
    view->DoPaint();
    EXPECT_DOUBLE_EQ(view->lastPending.x, 1);
    EXPECT_DOUBLE_EQ(view->lastPending.y, 1);
    EXPECT_DOUBLE_EQ(view->lastPending.width, 3);
    EXPECT_DOUBLE_EQ(view->lastPending.height, 2);
    // An empty request means everything and stays so.
    view->get_DC().RepaintFlags() = 0;
    view->DoPaint();
    view->Invalidate(GEVRect());
    view->Invalidate({1, 1, 1, 1});
    view->DoPaint();
    GEVRect visible;
    view->get_VisibleRect(visible);
    EXPECT_NEAR(view->lastPending.width, visible.width, 1e-9);
}

TEST_F(ViewTest, WheelScrollsOrZoomsOnlyWhileTheMouseIsInside) {
    view->SetZoom(1, 2);
    view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    mouse(wxEVT_MOUSEWHEEL, 1, 1, 0, -120); // not inside yet: no handler
    EXPECT_DOUBLE_EQ(view->get_DC().get_ScrollY(), 0);
    mouse(wxEVT_ENTER_WINDOW, 1, 1);
    mouse(wxEVT_MOUSEWHEEL, 1, 1, 0, -120);
    EXPECT_DOUBLE_EQ(view->get_DC().get_ScrollY(), 48); // three lines of 16 pixels
    EXPECT_DOUBLE_EQ(view->get_DC().get_Zoom(), 2);
    // With Control the page point under the mouse stays under it.
    GEVPoint before;
    view->get_DC().DeviceToPagePoint({100, 80}, before);
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_x = 100;
    e.m_y = 80;
    e.m_wheelRotation = 120;
    e.SetControlDown(true);
    e.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(e);
    EXPECT_NEAR(view->get_DC().get_Zoom(), 2.6, 1e-9);
    GEVPoint after;
    view->get_DC().DeviceToPagePoint({100, 80}, after);
    EXPECT_NEAR(after.x, before.x, 1.0 / (72 * 2.6));
    EXPECT_NEAR(after.y, before.y, 1.0 / (72 * 2.6));
    EXPECT_DOUBLE_EQ(view->get_DC().get_ScrollY(), view->get_DC().get_ScrollY());
}

TEST_F(ViewTest, RubberBandEndsWithItsTextAndFlag) {
    Recorder rec;
    GEVSpreadRect band;
    view->DoPaint();
    struct Case {
        bool escape;
        int flag;
        double w, h;
    };
    for (const Case& c : {Case{false, 1, 2, 1.5}, Case{true, 0, 0, 0}}) {
        SCOPED_TRACE(c.escape);
        rec.events.clear();
        band.Start(*view, &rec);
        ASSERT_EQ(view->ActiveHandler(), &band);
        mouse(wxEVT_LEFT_DOWN, 1, 1);
        mouse(wxEVT_MOTION, 3, 2.5);
        // The band is drawn into the overlay only.
        const GEVColor inside = overlayAt(2, 2);
        EXPECT_LT(inside.red, 255);
        if (c.escape) {
            key(wxEVT_KEY_DOWN, WXK_ESCAPE);
        } else {
            mouse(wxEVT_LEFT_UP, 3, 2.5);
        }
        ASSERT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(rec.events[0].text, L"GEVSpreadRect finished");
        EXPECT_EQ(rec.events[0].flag, c.flag);
        EXPECT_NE(view->ActiveHandler(), &band);
        EXPECT_FALSE(band.timerWanted);
        EXPECT_NEAR(band.Result().width, 2, 1e-9); // the last band drawn
    }
    // A click without moving gives flag 1 and an empty rectangle.
    rec.events.clear();
    band.Start(*view, &rec);
    mouse(wxEVT_LEFT_DOWN, 1, 1);
    mouse(wxEVT_MOTION, 1, 1);
    mouse(wxEVT_LEFT_UP, 1, 1);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].flag, 1);
    EXPECT_DOUBLE_EQ(band.Result().width, 0);
    // After the handler ends, the overlay is the content again.
    view->DoPaint();
    EXPECT_TRUE(sameRGB(overlayAt(2, 2), view->get_DC().GetLayerPixel(2, 144, 144)));
}

TEST_F(ViewTest, ZoomRectangleZoomsToFitOrByAClick) {
    GEVZoomRect zoom;
    view->SetZoom(1, 1);
    view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    zoom.Start(*view);
    EXPECT_EQ(view->CursorId(), 12);
    mouse(wxEVT_LEFT_DOWN, 1, 1);
    mouse(wxEVT_MOTION, 3, 2);
    mouse(wxEVT_LEFT_UP, 3, 2);
    GEVRect visibleBefore{0, 0, client.x / 72.0, client.y / 72.0};
    const GEVRect r = zoom.Result();
    EXPECT_NEAR(r.width / r.height, visibleBefore.width / visibleBefore.height, 1e-9);
    EXPECT_NEAR(view->get_DC().get_Zoom(), visibleBefore.width / r.width, 1e-9);

    // A click zooms in by 1.5; with Control out.
    view->SetZoom(1, 1);
    zoom.Start(*view);
    mouse(wxEVT_LEFT_DOWN, 1, 1);
    mouse(wxEVT_LEFT_UP, 1, 1);
    EXPECT_NEAR(view->get_DC().get_Zoom(), 1.5, 1e-9);
    // Control at the press: the band does not start; the idle cursor shows zoom-out.
    zoom.Start(*view);
    key(wxEVT_KEY_DOWN, WXK_CONTROL, 4);
    EXPECT_EQ(view->CursorId(), 13);
}

TEST_F(ViewTest, TapeMeasureShowsTheDistanceInTheUnit) {
    struct Case {
        const wchar_t* unit;
        const wchar_t* text;
    };
    for (const Case& c :
         {Case{L"mm", L"25.40mm"}, Case{L"pt", L"72.00pt"}, Case{L"points", L"72.00pt"},
          Case{L"inch", L"1.00in"}, Case{L"furlong", L"2.54cm"}}) {
        EXPECT_EQ(TapeMeasure::FormatDistance(1.0, c.unit), c.text);
    }
    QVXSystem::Instance().SetUnit(L"mm");
    TapeMeasure tape;
    tape.Start(*view);
    EXPECT_EQ(view->ActiveHandler(), &tape);
    mouse(wxEVT_LEFT_DOWN, 1, 1);
    // Shift alone pulls a (3, 3) drag onto the vertical.
    mouse(wxEVT_MOTION, 4, 4, 1);
    ASSERT_NE(tape.Label(), nullptr);
    EXPECT_EQ(tape.Label()->Text(), L"76.20mm");
    mouse(wxEVT_MOTION, 2, 1);
    EXPECT_EQ(tape.Label()->Text(), L"25.40mm");
    mouse(wxEVT_LEFT_UP, 2, 1);
    EXPECT_FALSE(tape.Measuring());
    EXPECT_NE(view->ActiveHandler(), &tape);
}

TEST_F(ViewTest, DragObjectMovesSnapsAndCancels) {
    view->SetZoom(1, 1);
    view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    auto* moving = new GORect(view->get_DC(), {1, kRed}, {0, 1, kRed}, {1, 1, 1, 1}, 0);
    moving->movable = moving->selectable = moving->copyable = true;
    auto* target = new GORect(view->get_DC(), {1, kRed}, {0, 1, kRed}, {4, 3, 1, 1}, 0);
    view->AddGraficObject(moving, GEVGoList::Stacking::OnTop);
    view->AddGraficObject(target, GEVGoList::Stacking::OnTop);
    moving->Select(view->get_DC());
    Recorder rec;
    GEVDragObj drag;
    struct Case {
        double dx, dy;
        bool escape;
        double x, y; // bounds afterwards
        int events, moved;
    };
    const Case cases[] = {
        {0.04, 0.04, false, 1, 1, 1, 0},    // 3 device pixels: unchanged, still notified
        {1.5, 0.2, false, 2.5, 1.2, 1, 1},  // plain move
        {1.0, 0.0, true, 2.5, 1.2, 0, 0},   // Escape: as it was, no notification
        {1.47, 0.5, false, 4.0, 1.7, 1, 1}, // left edge 0.03 from the target's: snaps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        rec.events.clear();
        const GEVRect b = moving->GetBounds();
        mouse(wxEVT_MOTION, b.x + 0.5, b.y + 0.5);
        GEVPoint p;
        drag.Start(*view, &rec, view, moving, p);
        EXPECT_FALSE(moving->visible);
        mouse(wxEVT_MOTION, p.x + c.dx, p.y + c.dy);
        if (c.escape) {
            key(wxEVT_KEY_DOWN, WXK_ESCAPE);
        } else {
            mouse(wxEVT_LEFT_UP, p.x + c.dx, p.y + c.dy);
        }
        EXPECT_TRUE(moving->visible);
        // Mouse positions are whole device pixels; a snapped edge is exact.
        EXPECT_NEAR(moving->GetBounds().x, c.x, c.x == 4.0 ? 1e-9 : 1.0 / 72);
        EXPECT_NEAR(moving->GetBounds().y, c.y, 1.0 / 72);
        ASSERT_EQ(int(rec.events.size()), c.events);
        if (c.events) {
            EXPECT_EQ(rec.events[0].text, L"GEVDragObj finished");
            EXPECT_EQ(rec.events[0].flag, c.moved);
        }
        EXPECT_NE(view->ActiveHandler(), &drag);
    }
}

TEST_F(ViewTest, ScaleByCornerEdgeAndCancel) {
    view->SetZoom(1, 1);
    view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    auto* r = new GORect(view->get_DC(), {1, kRed}, {0, 1, kRed}, {1, 1, 2, 1}, 0);
    r->selectable = r->scalable = true;
    view->AddGraficObject(r, GEVGoList::Stacking::OnTop);
    r->Select(view->get_DC());
    Recorder rec;
    GEVScaleObj scale;
    struct Case {
        int grip;
        double dx, dy;
        bool cancel;
        double w, h;
    };
    const Case cases[] = {
        {3, 1.0, 0.1, false, 3, 1.5},   // corner: the larger factor on both axes
        {6, 1.5, 0.7, false, 4.5, 1.5}, // right edge: x only
        {3, 2.0, 2.0, true, 4.5, 1.5},  // cancelled: unchanged, still notified
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grip);
        rec.events.clear();
        const GEVRect b = r->GetBounds();
        const GEVPoint grip = c.grip == 3 ? GEVPoint{b.x + b.width, b.y + b.height}
                                          : GEVPoint{b.x + b.width, b.y + b.height / 2};
        mouse(wxEVT_MOTION, grip.x, grip.y);
        scale.Start(*view, &rec, view, c.grip);
        mouse(wxEVT_MOTION, grip.x + c.dx, grip.y + c.dy);
        if (c.cancel) {
            key(wxEVT_KEY_DOWN, WXK_ESCAPE);
        } else {
            mouse(wxEVT_LEFT_UP, grip.x + c.dx, grip.y + c.dy);
        }
        EXPECT_TRUE(r->visible);
        EXPECT_NEAR(r->GetBounds().x, 1, 1e-6); // the anchor stays
        EXPECT_NEAR(r->GetBounds().width, c.w, 0.02);
        EXPECT_NEAR(r->GetBounds().height, c.h, 0.02);
        ASSERT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(rec.events[0].text, L"GEVScaleObj finished");
    }
}

TEST_F(ViewTest, KnobsCursorsArrowStepsAndZoomKeysOfTheSelectionHandlers) {
    view->SetZoom(1, 2);
    view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    GEVEventHandler handler;
    const GEVRect box{1, 1, 2, 1};

    // Every knob drawn stands on a grip of its own, with a resize cursor.
    std::vector<int> grips;
    for (const GEVPoint& k : GEVEventHandler::KnobPoints(box)) {
        const int grip = handler.GetGripAt(*view, box, k);
        EXPECT_NE(GEVEventHandler::GripCursor(grip), 0) << k.x << "," << k.y;
        grips.push_back(grip);
        handler.ShowGripCursor(*view, box, k, GEVEventHandler::Drag::Page);
        EXPECT_EQ(view->CursorId(), GEVEventHandler::GripCursor(grip));
    }
    std::sort(grips.begin(), grips.end());
    EXPECT_EQ(grips, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Off the knobs, or with no box, the hand where a zoomed page drags, else the arrow.
    handler.ShowGripCursor(*view, box, {2, 1.5}, GEVEventHandler::Drag::Page);
    EXPECT_EQ(view->CursorId(), 16);
    handler.ShowGripCursor(*view, GEVRect{}, {1, 1}, GEVEventHandler::Drag::Objects);
    EXPECT_EQ(view->CursorId(), 1);

    // At zoom 2 a device pixel is 1/144 inch.
    struct Step {
        int code;
        bool fast;
        bool arrow;
        double dx, dy;
    };
    const double px = 1.0 / 144;
    const Step steps[] = {
        {3, false, true, 0, -px}, {4, false, true, 0, px},     {5, false, true, -px, 0},
        {6, false, true, px, 0},  {6, true, true, 10 * px, 0}, {3, true, true, 0, -10 * px},
        {7, false, false, 0, 0},  {10, true, false, 0, 0},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.code);
        double dx = 99, dy = 99;
        EXPECT_EQ(GEVEventHandler::ArrowStep(view->get_DC(), c.code, c.fast, dx, dy), c.arrow);
        EXPECT_NEAR(dx, c.dx, 1e-12);
        EXPECT_NEAR(dy, c.dy, 1e-12);
    }

    struct Zoom {
        int code;
        bool zooms;
        double zoom;
    };
    const Zoom zooms[] = {{'+', true, 1.5},     {'0', true, 1.5}, {'-', true, 1 / 1.5},
                          {'1', true, 1 / 1.5}, {'2', false, 1},  {'Z', false, 1}};
    for (const Zoom& c : zooms) {
        SCOPED_TRACE(c.code);
        view->SetZoom(1, 1);
        EXPECT_EQ(GEVEventHandler::ZoomByKey(*view, c.code), c.zooms);
        EXPECT_NEAR(view->get_DC().get_Zoom(), c.zoom, 1e-9);
    }

    // The letters: the zoom window, the page's width, the last view, the tape measure.
    view->SetZoom(1, 1);
    EXPECT_TRUE(GEVEventHandler::ViewLetterKey(*view, 'Z'));
    EXPECT_TRUE(GEVEventHandler::ViewLetterKey(*view, 'M'));
    EXPECT_EQ(view->zoomWindows, 1);
    EXPECT_EQ(view->tapeMeasures, 1);
    GEVRect v;
    view->get_VisibleRect(v);
    const double before = view->get_DC().get_Zoom();
    EXPECT_TRUE(GEVEventHandler::ViewLetterKey(*view, 'F'));
    EXPECT_NEAR(view->get_DC().get_Zoom(), before * v.width / 8.5, 1e-9);
    EXPECT_TRUE(GEVEventHandler::ViewLetterKey(*view, 'L'));
    EXPECT_NEAR(view->get_DC().get_Zoom(), before, 1e-9);
    EXPECT_FALSE(GEVEventHandler::ViewLetterKey(*view, 'Q'));
    EXPECT_EQ(view->zoomWindows + view->tapeMeasures, 2);

    // Alt alone shows the hand only over a zoomed page; letting it go brings the arrow back.
    struct Alt {
        double zoom;
        int modifiers;
        bool hand;
    };
    const Alt alts[] = {{3, 0x8, true}, {3, 0x8 | 0x3, false}, {3, 0, false}, {0.3, 0x8, false}};
    for (const Alt& c : alts) {
        SCOPED_TRACE(c.modifiers);
        view->SetZoom(1, c.zoom);
        view->SetCursorId(1);
        handler.cursorId = 1;
        EXPECT_EQ(handler.HandCursorForAlt(*view, {kGEVKeyAlt, 2, c.modifiers}), c.hand);
        EXPECT_EQ(view->CursorId(), c.hand ? 16 : 1);
        EXPECT_EQ(handler.cursorId, c.hand ? 16 : 1);
    }
    view->SetZoom(1, 3);
    ASSERT_TRUE(handler.HandCursorForAlt(*view, {kGEVKeyAlt, 2, 0x8}));
    EXPECT_FALSE(handler.ArrowCursorAfterAlt(*view, {'A', 1, 0}));
    EXPECT_EQ(view->CursorId(), 16);
    EXPECT_TRUE(handler.ArrowCursorAfterAlt(*view, {kGEVKeyAlt, 2, 0}));
    EXPECT_EQ(view->CursorId(), 1);
    EXPECT_EQ(handler.cursorId, 1);
}

// A page that filled the view before its size changed (each side at least 95 % shown: fitted,
// or zoomed out) is fitted whole at the new size; one zoomed into stays as it is.
TEST_F(ViewTest, AFittedPageStaysFittedWhenTheViewChangesSizeAndAZoomedOneDoesNot) {
    bool page = true;
    view->KeepPageFitted([&page] { return page; });
    struct Case {
        bool page;
        // The zoom after the fit, by this factor (1: as fitted).
        double zoomBy;
        bool refits;
    };
    const Case cases[] = {{true, 1, true}, {false, 1, false}, {true, 4, false}, {true, 0.5, true},
                          {true, 1.2, false}};
    int grow = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(grow);
        page = c.page;
        view->ZoomTo(4);
        if (c.zoomBy != 1)
            view->SetZoom(1, view->get_DC().get_Zoom() * c.zoomBy);
        const double before = view->get_DC().get_Zoom();
        const wxSize was = view->GetClientSize();
        grow += 60;
        frame->SetSize(wxSize(420 + grow, 340 + grow));
        while (view->GetClientSize() == was)
            wxTheApp->Yield(true);
        // The refit comes after the size event.
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        const double after = view->get_DC().get_Zoom();
        if (c.refits) {
            EXPECT_GT(after, before);
            view->ZoomTo(4);
            EXPECT_DOUBLE_EQ(view->get_DC().get_Zoom(), after);
        } else {
            EXPECT_DOUBLE_EQ(after, before);
        }
    }
}

// A size event can reach the view while the toolkit only estimates its client area: after a
// scroll bar came or went and before the toolkit laid the view out again, the estimate takes
// the shown bars' room off the area (GTK's overlay bars take none). Buffers made at that size
// left the view's last rows and columns undrawn (black) until the next real size change. Each
// case: a zoom that shows or hides the bars, then a size event (the toolkit sends them so, and
// so does wxWindow::SendSizeEvent), then a zoom back; the view's own drawing is whole.
TEST_F(ViewTest, ASizeEventBetweenAScrollBarsChangeAndTheLayoutLeavesTheViewWhole) {
    frame->Hide();
    auto* scrolled = new ListView(frame, wxHSCROLL | wxVSCROLL);
    view->Destroy();
    view = scrolled;
    view->SetExtent({0, 0, 8.5, 11}, QVXView::MinSize::Kept);
    view->AddGraficObject(new GORect(view->get_DC(), {1, kRed}, {0, 1, kRed}, {0, 0, 8.5, 11}, 0),
                          GEVGoList::Stacking::OnTop);
    frame->SendSizeEvent();
    frame->Show();
    auto settle = [] {
        for (int i = 0; i < 50; ++i) {
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            g_main_context_iteration(nullptr, FALSE);
        }
    };
    while (view->GetClientSize().x < 100 || !view->IsShownOnScreen())
        wxTheApp->Yield(true);
    settle();
    struct Case {
        const char* name;
        int first, then; // zoom commands: 2 in, 3 out, 4 fit
    };
    const Case cases[] = {{"bars shown, then hidden", 2, 4}, {"bars hidden, then shown", 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->ZoomTo(4);
        view->ZoomTo(2);
        settle();
        view->ZoomTo(c.first);
        view->SendSizeEvent();
        view->ZoomTo(c.then);
        settle();
        const wxSize area = view->GetClientSize();
        EXPECT_EQ(view->get_DC().BufferWidth(), area.x);
        EXPECT_EQ(view->get_DC().BufferHeight(), area.y);
        const DrawnView img = drawView(view);
        ASSERT_GE(img.width, area.x);
        ASSERT_GE(img.height, area.y);
        int black = 0;
        for (int y = 0; y < area.y; ++y)
            for (int x = 0; x < area.x; ++x)
                black += img.at(x, y) == 0;
        EXPECT_EQ(black, 0) << "of " << area.x << " x " << area.y;
    }
}

TEST_F(ViewTest, PanWithDragDoc) {
    view->SetZoom(1, 3);
    view->ScrollTo({2, 2}, QVXView::ScrollPoint::AtTopLeft);
    const double sx = view->get_DC().get_ScrollX();
    Recorder rec;
    GEVDragDoc pan;
    pan.Start(*view, &rec);
    mouse(wxEVT_MOTION, 2.5, 2.5);
    GEVPoint p;
    view->GetMousePagePos(p);
    pan.StartHandler(*view, p, 0x8);
    mouse(wxEVT_MOTION, p.x - 0.5, p.y);
    EXPECT_NEAR(view->get_DC().get_ScrollX(), sx + 0.5 * 72 * 3, 1.0);
    mouse(wxEVT_LEFT_UP, p.x - 0.5, p.y);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].text, L"GEVDragDoc finished");
    EXPECT_EQ(rec.events[0].flag, 1);
}

TEST_F(ViewTest, RotateAboutTheOppositeCorner) {
    view->SetZoom(1, 1);
    view->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    auto* r = new GORect(view->get_DC(), {1, kRed}, {0, 1, kRed}, {1, 1, 2, 1}, 0);
    r->selectable = r->rotatable = true;
    view->AddGraficObject(r, GEVGoList::Stacking::OnTop);
    Recorder rec;
    GEVRotateObj rotate;
    // Nothing selected: ends at once without a notification.
    rotate.Start(*view, &rec, view);
    EXPECT_NE(view->ActiveHandler(), &rotate);
    EXPECT_TRUE(rec.events.empty());

    r->Select(view->get_DC());
    struct Case {
        int mods;
        bool cancel;
        int step;
    };
    // The knob at (3, 2) turns about (1, 1); the mouse goes from angle 26.57 to 90 + 26.57.
    for (const Case& c : {Case{0, true, 90}, Case{0, false, 90}}) {
        rec.events.clear();
        rotate.Start(*view, &rec, view);
        const GEVRect b = r->GetBounds();
        const GEVPoint knob{b.x + b.width, b.y + b.height};
        mouse(wxEVT_MOTION, knob.x, knob.y);
        mouse(wxEVT_LEFT_DOWN, knob.x, knob.y);
        // Turn the start vector (2, 1) by 90 degrees: (-1, 2) about (1, 1).
        mouse(wxEVT_MOTION, 1 - 1, 1 + 2, c.mods);
        EXPECT_EQ(rotate.AngleStep(), c.step);
        // The label shows the angle with the language table's degree sign.
        view->DrawHandler();
        ASSERT_NE(rotate.Label(), nullptr);
        EXPECT_EQ(rotate.Label()->Text(),
                  std::to_wstring(c.step) + QVXProperties::Instance().GetString("IDS_DLG_DEG"));
        if (c.cancel) {
            key(wxEVT_KEY_DOWN, WXK_ESCAPE);
            EXPECT_NEAR(r->GetBounds().width, 2, 1e-9);
            EXPECT_TRUE(rec.events.empty());
        } else {
            mouse(wxEVT_LEFT_UP, 0, 3, c.mods);
            EXPECT_NEAR(r->GetBounds().width, 1, 0.02);
            EXPECT_NEAR(r->GetBounds().height, 2, 0.02);
            EXPECT_NEAR(r->GetBounds().x, 0, 0.02);
            ASSERT_EQ(rec.events.size(), 1u);
            EXPECT_EQ(rec.events[0].text, L"GEVRotateObj finished");
        }
        EXPECT_TRUE(r->visible);
    }
}
