/*
 * Turns window events into page coordinates and key codes for the one active handler, and keeps
 * zoom, scrolling and painting in step. Size, scroll and zoom changes pass through
 * UpdateScrollbars, which clamps the offset and hands it to the screen device; Invalidate then
 * records the page area to draw. OnPaint lends the device the window's cairo context, and DoPaint
 * draws pending content into layer 2, the handler's overlay into layer 1, and presents the result.
 * Repaint flags left on the device start the timer, whose tick clears them and asks for a full
 * drawing again. The same timer serves handlers that want ticks.
 */
#include "view/qvx_view.h"

#include <cairo.h>
#include <cmath>
#include <sstream>
#include <wx/dcclient.h>
#include <wx/log.h>
#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include "infra/dbg_client.h"
#include "view/qvx_system.h"

namespace {

// The view's own image cursors, ids 11 to 17.
struct CursorFile {
    int id;
    const wchar_t* file;
    // Tried when the first file does not exist; null when there is no second choice.
    const wchar_t* fallback;
    // The hot spot, in image pixels from the top-left corner.
    int hotX;
    int hotY;
};
// The rows need not be in id order, but cursors_ is filled in this order and SetCursorId uses a
// row's index for both, so the row count, the size of cursors_ and both loops must change
// together.
const CursorFile kCursorFiles[7] = {
    {12, L"i16_zoom+_cursor_def.png", nullptr, 5, 5},
    {13, L"i16_zoom-_cursor_def.png", nullptr, 5, 5},
    {11, L"i16_crosshair_cursor_def.png", nullptr, 6, 6},
    {14, L"16x16_BC_Pipette.png", L"16x16_Pipette.png", 1, 15},
    {15, L"16x16_Brush.png", nullptr, 1, 15},
    {16, L"16x16_Hand.png", nullptr, 6, 6},
    {17, L"16x16_Drag.png", nullptr, 6, 6},
};

// A missing or unreadable image gives an invalid cursor, not an error. SetCursorId still counts
// the id as found, and wx then shows the window's default cursor.
wxCursor loadCursor(const CursorFile& c) {
    QVXSystem& sys = QVXSystem::Instance();
    OSPath path = sys.GetImageFile(c.file);
    if (!path.exists() && c.fallback) {
        path = sys.GetImageFile(c.fallback);
    }
    if (!path.exists()) {
        return wxCursor();
    }
    // Keeps wx from reporting a damaged PNG to the user; it lasts until the function returns.
    wxLogNull quiet;
    wxImage image(wxString::FromUTF8(path.nativePath()), wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) {
        return wxCursor();
    }
    // The hot spot has to be in the image's options before the cursor is made from it.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, c.hotX);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, c.hotY);
    return wxCursor(image);
}

} // namespace

wxBEGIN_EVENT_TABLE(QVXView, wxPanel) EVT_SIZE(QVXView::OnSize) EVT_SCROLLWIN(QVXView::OnScroll)
    EVT_PAINT(QVXView::OnPaint) EVT_MOUSE_EVENTS(QVXView::OnMouseEvent)
        EVT_KEY_DOWN(QVXView::OnKeyEvent) EVT_KEY_UP(QVXView::OnKeyEvent) EVT_CHAR(QVXView::OnChar)
            EVT_TIMER(wxID_ANY, QVXView::OnTimer) wxEND_EVENT_TABLE()

                QVXView::QVXView(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : default_(std::make_unique<GEVEventHandler>()), hScroll_((style & 0x40000000) != 0),
      vScroll_((style & 0x80000000) != 0), timer_(this) {
    // Background painted by the view itself; arrow keys reach the view.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style | wxWANTS_CHARS, "panel");
    for (int i = 0; i < 7; ++i) {
        cursors_[i] = loadCursor(kCursorFiles[i]);
    }
    int x = 0;
    int y = 0;
    UpdateScrollbars(x, y);
    redrawPending_ = true;
    // A page area of 8 by 8 units holds until SetExtent gives another.
    dc_.set_Extent(0, 0, 8, 8);
    active_ = default_.get();
    const wxColour bg = GetBackgroundColour();
    dc_.SetBackground(GEVColor{bg.Red(), bg.Green(), bg.Blue(), 255});
    const wxSize client = GetClientSize();
    dc_.SetClientRect(0, 0, client.x, client.y);
    dc_.ResizeBuffers(client.x, client.y);
}

QVXView::~QVXView() {
    DBG_TRACE_SCOPE("QVXView::~QVXView");
    timer_.Stop();
}

void QVXView::GetExtent(GEVRect& r) {
    r = dc_.get_Extent();
}

void QVXView::DrawContent(const GEVRect&) {
    dc_.SelectLayer(2);
}

// Cancels the handler in charge and puts the new one in its place. The new handler must not be
// null, as its cursorId is read, and it must stay alive while active, since the view keeps only a
// plain pointer. The return value is the handler active on entry, read before EndHandler runs, so
// a caller can put it back through UnRegisterEventHandler.
GEVEventHandler* QVXView::RegisterEventHandler(GEVEventHandler* handler) {
    DBG_TRACE_SCOPE("QVXView::RegisterEventHandler");
    GEVEventHandler* previous = active_;
    if (active_) {
        active_->EndHandler(*this, HandlerEnd::Cancelled);
    }
    active_ = handler;
    SetCursorId(handler->cursorId);
    return previous;
}

// The argument is the handler that takes over, not the one that leaves; null brings back the
// default handler. Unlike RegisterEventHandler, this does not call EndHandler on the one leaving.
void QVXView::UnRegisterEventHandler(GEVEventHandler* handler) {
    DBG_TRACE_SCOPE("QVXView::UnRegisterEventHandler");
    active_ = handler ? handler : default_.get();
    SetCursorId(active_->cursorId);
}

// Image cursors are looked up first, then the stock ones for 6 to 10; any other id shows the
// arrow. cursorId_ keeps the id asked for even then.
void QVXView::SetCursorId(int id) {
    cursorId_ = id;
    wxCursor cursor;
    bool found = false;
    for (int i = 0; i < 7; ++i) {
        if (kCursorFiles[i].id == id) {
            cursor = cursors_[i];
            found = true;
        }
    }
    if (!found) {
        switch (id) {
        case 6:
            cursor = wxCursor(wxCURSOR_HAND);
            break;
        case 7:
            cursor = wxCursor(wxCURSOR_SIZENWSE);
            break;
        case 8:
            cursor = wxCursor(wxCURSOR_SIZENESW);
            break;
        case 9:
            cursor = wxCursor(wxCURSOR_SIZEWE);
            break;
        case 10:
            cursor = wxCursor(wxCURSOR_SIZENS);
            break;
        default:
            cursor = wxCursor(wxCURSOR_ARROW);
            break;
        }
    }
    SetCursor(cursor);
}

// A running timer keeps its interval: asking for 10 ms while it ticks every 50 ms changes nothing.
void QVXView::StartTimer(int milliseconds) {
    if (!timer_.IsRunning()) {
        timer_.Start(milliseconds, wxTIMER_CONTINUOUS);
    }
}

// Leaves redrawPending_ alone, so unless content was already pending the coming paint renews just
// the overlay and presents it over the content buffer as it stands.
void QVXView::DrawHandler() {
    dc_.SelectLayer(1);
    active_->Draw(*this);
    Refresh(false);
}

GEVScreenDC& QVXView::get_DC() {
    DBG_TRACE_SCOPE("QVXView::get_DC");
    return dc_;
}

void QVXView::DeviceToPagePoint(const GEVPoint& client, GEVPoint& page) {
    dc_.DeviceToPagePoint(client, page);
}

void QVXView::ScreenToPagePoint(const wxPoint& screen, GEVPoint& page) {
    const wxPoint c = ScreenToClient(screen);
    dc_.DeviceToPagePoint({double(c.x), double(c.y)}, page);
}

// Uses the position from the last mouse event, not the pointer's present one, mapped with the
// present zoom and scroll offset.
void QVXView::GetMousePagePos(GEVPoint& p) {
    dc_.DeviceToPagePoint({mouseX_, mouseY_}, p);
}

void QVXView::get_VisibleRect(GEVRect& r) {
    const wxSize c = GetClientSize();
    dc_.DeviceToPageRect({0, 0, double(c.x), double(c.y)}, r);
}

bool QVXView::IsScreenPointVisible(const wxPoint& screen) {
    GEVPoint p;
    ScreenToPagePoint(screen, p);
    GEVRect v;
    get_VisibleRect(v);
    // The right and bottom edges are outside, as in AutoScroll.
    return v.x <= p.x && p.x < v.x + v.width && v.y <= p.y && p.y < v.y + v.height;
}

void QVXView::KeepPageFitted(std::function<bool()> hasPage) {
    // Judged in the view's own size event, against the size it had before. The window's size
    // event comes before its panes have their new sizes: a fit chosen there from the view's old
    // size fitted a page to a width again that the new view no longer had the height for.
    Bind(wxEVT_SIZE, [this, hasPage](wxSizeEvent& event) {
        // A bound handler runs before the event table's, so Skip is what lets OnSize still resize
        // the buffers and scroll bars.
        event.Skip();
        const wxSize before = fitClient_;
        fitClient_ = GetClientSize();
        if (before == fitClient_ || !hasPage() || !PageFilled(before))
            return;
        // The fit waits until this event has been handled. If the zoom has changed by then, that
        // newer choice stands, and hasPage is asked again because the page may have gone
        // meanwhile.
        const double zoom = get_DC().get_Zoom();
        CallAfter([this, zoom, hasPage] {
            if (hasPage() && get_DC().get_Zoom() == zoom)
                ZoomTo(4);
        });
    });
}

// Takes the given size at the present zoom, whatever the scroll position. If it shows 7.8 by 12
// units of an 8 by 10 page, the shares are 0.975 and 1.2 and the page counts as filled; a width of
// 7 gives 0.875 and does not.
bool QVXView::PageFilled(const wxSize& client) {
    // The first size the view gets: the page was fitted before the view had one.
    if (client.x <= 0 || client.y <= 0)
        return true;
    GEVRect shown, page;
    dc_.DeviceToPageRect({0, 0, double(client.x), double(client.y)}, shown);
    GetZoomExtent(page);
    // Each side at least 95 % shown, as the fit commands leave a page.
    return page.width > 0 && page.height > 0 && shown.width / page.width >= 0.95 &&
           shown.height / page.height >= 0.95;
}

// Compares sizes only, not the scroll position: true once either side of the zoom extent is longer
// than the view shows. A side of zero length is passed over, which also avoids dividing by it.
bool QVXView::IsZoomActive() {
    DBG_TRACE_SCOPE("QVXView::IsZoomActive");
    GEVRect v;
    GEVRect e;
    get_VisibleRect(v);
    GetZoomExtent(e);
    return (e.width > 0 && v.width / e.width < 1) || (e.height > 0 && v.height / e.height < 1);
}

void QVXView::SetExtent(const GEVRect& r, MinSize minSize) {
    dc_.set_Extent(r.x, r.y, r.width, r.height);
    if (minSize == MinSize::FromExtent) {
        // The added pixel makes up for the fraction the cast to int cuts off. The size holds for
        // the zoom at the time of the call.
        SetMinSize(wxSize(int(dc_.PageToDeviceLenX(r.width) + 1),
                          int(dc_.PageToDeviceLenY(r.height) + 1)));
    }
    // The old offset may lie beyond the new extent, so it is clamped again.
    int x = int(dc_.get_ScrollX());
    int y = int(dc_.get_ScrollY());
    UpdateScrollbars(x, y);
    Invalidate(GEVRect());
}

// An empty rectangle stands for everything. pending_ counts only while redrawPending_ is set;
// after a finished paint it still holds the old area, which the next request replaces.
void QVXView::Invalidate(const GEVRect& r) {
    // A second request before the paint adds to the first: their union, or everything when
    // either asks for everything.
    if (redrawPending_ && !pending_.IsEmpty() && !r.IsEmpty()) {
        UnionRect(pending_, r);
    } else if (redrawPending_ && pending_.IsEmpty()) {
        // Everything is pending already.
    } else {
        // Reached with nothing pending, or with an empty r that widens a partial request to
        // everything.
        pending_ = r;
    }
    redrawPending_ = true;
    Refresh(false);
}

void QVXView::Redraw(const GEVRect& r) {
    Invalidate(r);
    Update();
}

void QVXView::RedrawAll() {
    pending_ = GEVRect();
    redrawPending_ = true;
    Refresh(false);
    Update();
}

// Clamps the wanted offset in place, so callers get back the one really set. With an extent of
// 1000 pixels and a client width of 300, 900 becomes 700; with an extent of 200 the limit is -100
// and the outer max makes it 0.
void QVXView::UpdateScrollbars(int& x, int& y) {
    const GEVRect& ext = dc_.GetDeviceExtent();
    const wxSize client = GetClientSize();
    x = std::max(0, std::min(x, int(ext.width) - client.x));
    y = std::max(0, std::min(y, int(ext.height) - client.y));
    dc_.set_ScrollOffset(x, y);
    if (hScroll_) {
        SetScrollbar(wxHORIZONTAL, x, client.x, int(ext.width), true);
    }
    if (vScroll_) {
        SetScrollbar(wxVERTICAL, y, client.y, int(ext.height), true);
    }
    // Set even when the offset stays the same: the next DoPaint sees the flag and starts the timer
    // for another full drawing.
    dc_.RepaintFlags() |= 2;
}

// Line steps are 16 pixels and page steps a full client length, while thumb events carry an
// absolute position. Other event types leave the offset as it is.
void QVXView::scrollBy(int orientation, wxEventType type, int position) {
    int x = int(dc_.get_ScrollX());
    int y = int(dc_.get_ScrollY());
    const wxSize client = GetClientSize();
    int& v = orientation == wxHORIZONTAL ? x : y;
    const int page = orientation == wxHORIZONTAL ? client.x : client.y;
    if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        v += 16;
    } else if (type == wxEVT_SCROLLWIN_LINEUP) {
        v -= 16;
    } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        v += page;
    } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
        v -= page;
    } else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) {
        v = position;
    }
    const double oldX = dc_.get_ScrollX();
    const double oldY = dc_.get_ScrollY();
    UpdateScrollbars(x, y);
    // Compared after clamping, so a step against the end of the range causes no redraw.
    if (dc_.get_ScrollX() != oldX || dc_.get_ScrollY() != oldY) {
        Invalidate(GEVRect());
    }
}

void QVXView::OnScroll(wxScrollWinEvent& event) {
    scrollBy(event.GetOrientation(), event.GetEventType(), event.GetPosition());
}

void QVXView::ScrollLine(wxOrientation orientation, LineStep step) {
    wxScrollWinEvent event(
        step == LineStep::Down ? wxEVT_SCROLLWIN_LINEDOWN : wxEVT_SCROLLWIN_LINEUP, 0, orientation);
    event.SetEventObject(this);
    // Sent through the window's event handler, so it takes the same path as a real scroll event
    // and ends in OnScroll.
    GetEventHandler()->ProcessEvent(event);
}

void QVXView::OnSize(wxSizeEvent&) {
    takeArea(GetClientSize());
    ClientSized();
}

// The offset is clamped after the resize because a larger area leaves less to scroll: with 1000
// pixels of extent, growing from 300 to 500 lowers the limit from 700 to 500.
void QVXView::takeArea(const wxSize& area) {
    dc_.SetClientRect(0, 0, area.x, area.y);
    dc_.ResizeBuffers(area.x, area.y);
    int x = int(dc_.get_ScrollX());
    int y = int(dc_.get_ScrollY());
    UpdateScrollbars(x, y);
    Invalidate(GEVRect());
}

void QVXView::DoGetClientSize(int* width, int* height) const {
#ifdef __WXGTK3__
    // Once GTK has laid the view out at the size it has, its client area is the one GTK gave
    // its drawing widget. wx's own figure is an estimate that takes the room of the scroll bars
    // shown off the view's size: GTK's overlay bars take none, and as a bar coming or going
    // brings no new layout, that estimate stood until the next real size change (buffers, fit
    // and scroll bars made by it left the view's last rows undrawn).
    if (m_widget && m_wxwindow && gtk_widget_get_realized(m_wxwindow)) {
        GtkAllocation outer, inner;
        gtk_widget_get_allocation(m_widget, &outer);
        gtk_widget_get_allocation(m_wxwindow, &inner);
        if (outer.width == m_width && outer.height == m_height) {
            const wxSize border = GetWindowBorderSize();
            if (width)
                *width = std::max(0, inner.width - border.x);
            if (height)
                *height = std::max(0, inner.height - border.y);
            return;
        }
    }
#endif
    wxPanel::DoGetClientSize(width, height);
}

// PageToDevicePoint gives a position relative to the window, so the present offset is added: a
// point 40 pixels into a view scrolled by 100 needs offset 140. For AtCentre the point first moves
// back by half the visible size at the present zoom, so any zoom change must come before this
// call.
void QVXView::ScrollTo(const GEVPoint& point, ScrollPoint centre) {
    GEVPoint p = point;
    if (centre == ScrollPoint::AtCentre) {
        GEVRect v;
        get_VisibleRect(v);
        p.x -= v.width / 2;
        p.y -= v.height / 2;
    }
    GEVPoint d;
    dc_.PageToDevicePoint(p, d);
    int x = int(dc_.get_ScrollX()) + int(d.x);
    int y = int(dc_.get_ScrollY()) + int(d.y);
    const double oldX = dc_.get_ScrollX();
    const double oldY = dc_.get_ScrollY();
    UpdateScrollbars(x, y);
    if (dc_.get_ScrollX() != oldX || dc_.get_ScrollY() != oldY) {
        Invalidate(GEVRect());
    }
}

// Overwrites p with the mouse's page position from before the scroll. Outside the view it makes
// one line step and returns true, even if the end of the range stops the step. When the mouse is
// out both ways, the horizontal step wins.
bool QVXView::AutoScroll(GEVPoint& p) {
    GetMousePagePos(p);
    GEVRect v;
    get_VisibleRect(v);
    if (v.x <= p.x && p.x < v.x + v.width && v.y <= p.y && p.y < v.y + v.height) {
        return false;
    }
    wxOrientation orientation = wxVERTICAL;
    LineStep step = LineStep::Down;
    if (p.x < v.x) {
        orientation = wxHORIZONTAL;
        step = LineStep::Up;
    } else if (p.x >= v.x + v.width) {
        orientation = wxHORIZONTAL;
    } else if (p.y < v.y) {
        step = LineStep::Up;
    }
    ScrollLine(orientation, step);
    return true;
}

// Sets the magnification only; scrolling and redrawing are left to the caller. Mode 1 takes the
// factor, 2 and 3 step by 1.5, 5 fits the width, 6 the height, and 4 picks one of these by the
// page's longer side. A view showing 10 units of an 8 unit wide page at zoom 1 gets 1.25 in mode
// 5. Unlisted modes keep the zoom.
void QVXView::SetZoom(int mode, double factor) {
    DBG_TRACE_SCOPE("QVXView::SetZoom");
    GEVRect v;
    GEVRect e;
    get_VisibleRect(v);
    GetZoomExtent(e);
    if (mode == 4) {
        mode = e.width < e.height ? 6 : 5;
    }
    double z = dc_.get_Zoom();
    switch (mode) {
    case 1:
        z = factor;
        break;
    case 2:
        z *= 1.5;
        break;
    case 3:
        z /= 1.5;
        break;
    case 5:
        if (e.width > 0) {
            z = v.width / e.width * z;
        }
        break;
    case 6:
        if (e.height > 0) {
            z = v.height / e.height * z;
        }
        break;
    default:
        break;
    }
    // The limits hold for fits too, so a very large or small page may not fit exactly.
    dc_.SetZoom(std::clamp(z, 0.05, 40.0));
}

// Keeps the view from before the zoom for mode 7, so using mode 7 twice in a row switches between
// two views. It also turns painting on again, so both ZoomTo functions must end here.
void QVXView::finishZoom(const GEVRect& v, double z0, ZoomChange change) {
    previousOrigin_ = {v.x, v.y};
    previousZoom_ = z0;
    if (change == ZoomChange::Changed) {
        get_VisibleRect(dc_.LastVisibleRect());
        Invalidate(GEVRect());
    }
    paintEnabled_ = true;
}

void QVXView::ZoomTo(int mode) {
    DBG_TRACE_SCOPE("QVXView::ZoomTo");
    GEVRect v;
    get_VisibleRect(v);
    const double z0 = dc_.get_Zoom();
    // A paint arriving between the zoom and the scroll would show a half-made state; OnPaint draws
    // nothing until finishZoom.
    paintEnabled_ = false;
    GEVRect e;
    GetZoomExtent(e);
    bool changed = true;
    if (mode == 4) {
        // Compares proportions, so the whole page fits: 8 by 10 in a view of 12 by 10 is 0.8
        // against 1.2, which gives the height fit.
        mode = (e.height > 0 && v.height > 0 && e.width / e.height < v.width / v.height) ? 6 : 5;
    }
    switch (mode) {
    case 7: {
        const GEVPoint origin = previousOrigin_;
        SetZoom(1, previousZoom_);
        ScrollTo(origin, ScrollPoint::AtTopLeft);
        break;
    }
    case 5:
        SetZoom(5, 1);
        // Centres the page across the view but keeps the middle height of the old view, as v was
        // read before the zoom. Mode 6 does the reverse.
        ScrollTo({e.x + e.width * 0.5, v.y + v.height * 0.5}, ScrollPoint::AtCentre);
        break;
    case 6:
        SetZoom(6, 1);
        ScrollTo({v.x + v.width * 0.5, e.y + e.height * 0.5}, ScrollPoint::AtCentre);
        break;
    case 2: {
        SetZoom(2, 1);
        const double z1 = dc_.get_Zoom();
        // At the upper limit of 40 the zoom stays, and finishZoom then asks for no redraw.
        changed = z1 != z0;
        const double r = z1 / z0;
        GEVPoint target{v.x, v.y};
        // The top-left corner stays unless the page starts inside the view and would grow past its
        // far side. Lengths are in page units of the old zoom. With v from 0 to 12, e.x at 1 and r
        // at 1.5, a width of 9 grows to 13.5 and the view starts at 1; a width of 7.5 grows to
        // 11.25 and is about centred, starting at 0.67.
        if (e.x > v.x && r * e.width > v.width - (e.x - v.x) * r) {
            target.x = r * e.width > v.width ? e.x : e.x - (v.width - r * e.width - 0.09) * 0.5;
        }
        if (e.y > v.y && r * e.height > v.height - (e.y - v.y) * r) {
            target.y = r * e.height > v.height ? e.y : e.y - (v.height - r * e.height) * 0.5;
        }
        ScrollTo(target, ScrollPoint::AtTopLeft);
        break;
    }
    case 3:
        SetZoom(3, 1);
        changed = dc_.get_Zoom() != z0;
        ScrollTo({v.x, v.y}, ScrollPoint::AtTopLeft);
        break;
    case 8:
    case 9: {
        GEVPoint p;
        // Read before SetZoom, since the mapping depends on the zoom.
        GetMousePagePos(p);
        SetZoom(1, mode == 8 ? z0 * 1.3 : z0 / 1.3);
        const double z1 = dc_.get_Zoom();
        // Keeps the page point under the mouse in place. With v.x 2, p.x 6 and the zoom going from
        // 1.3 to 1, the new left edge is 6 - 4 * 1.3 = 0.8. z1 is read back because the limits may
        // have cut the step.
        ScrollTo({p.x - (p.x - v.x) * z0 / z1, p.y - (p.y - v.y) * z0 / z1},
                 ScrollPoint::AtTopLeft);
        break;
    }
    default:
        break;
    }
    finishZoom(v, z0, changed ? ZoomChange::Changed : ZoomChange::None);
}

// The caller names the point to show, and factor counts only in mode 1. SetZoom has no case for
// modes 7 to 9, so here they only scroll.
void QVXView::ZoomTo(int mode, const GEVPoint& p, ScrollPoint centre, double factor) {
    DBG_TRACE_SCOPE("QVXView::ZoomTo");
    GEVRect v;
    get_VisibleRect(v);
    const double z0 = dc_.get_Zoom();
    paintEnabled_ = false;
    SetZoom(mode, factor);
    ScrollTo(p, centre);
    finishZoom(v, z0, ZoomChange::Changed);
}

// Shift and Control each set two bits, so Shift with Control gives 0x17; test with a mask rather
// than for equality.
int QVXView::Modifiers(const wxKeyboardState& state) {
    int m = 0;
    if (state.ShiftDown()) {
        m |= 0x3;
    }
    if (state.RawControlDown()) {
        m |= 0x4 | 0x10;
    }
    if (state.AltDown()) {
        m |= 0x8;
    }
    return m;
}

// Code and kind belong together, since codes repeat between kinds: F1 is code 2 of kind 2, F2 is
// code 2 of kind 3. Letters are expected in upper case, as wx reports them in key-down events.
void QVXView::TranslateKey(int k, int& code, int& kind) {
    if (k >= 'A' && k <= 'Z') {
        code = k;
        kind = 1;
        return;
    }
    if (k >= WXK_F2 && k <= WXK_F12) {
        code = k - WXK_F1 + 1;
        kind = 3;
        return;
    }
    kind = 2;
    switch (k) {
    case WXK_RETURN:
        code = 1;
        return;
    case WXK_HELP:
    case WXK_F1:
        code = 2;
        return;
    case WXK_UP:
        code = 3;
        return;
    case WXK_DOWN:
        code = 4;
        return;
    case WXK_LEFT:
        code = 5;
        return;
    case WXK_RIGHT:
        code = 6;
        return;
    case WXK_TAB:
        code = 7;
        return;
    case WXK_ESCAPE:
        code = 8;
        return;
    case WXK_INSERT:
        code = 9;
        return;
    case WXK_DELETE:
        code = 10;
        return;
    case WXK_BACK:
        code = 11;
        return;
    case WXK_HOME:
        code = 12;
        return;
    case WXK_END:
        code = 13;
        return;
    case WXK_PAGEUP:
        code = 14;
        return;
    case WXK_PAGEDOWN:
        code = 15;
        return;
    case WXK_SPACE:
        code = 16;
        return;
    case WXK_NUMPAD_ADD:
        code = 43;
        return;
    case WXK_NUMPAD_SUBTRACT:
        code = 45;
        return;
    default:
        break;
    }
    if (k >= WXK_NUMPAD0 && k <= WXK_NUMPAD9) {
        // Keypad digits become the character codes of the main row, so keypad 7 and the 7 key both
        // give 55.
        code = '0' + (k - WXK_NUMPAD0);
        return;
    }
    code = k;
}

bool QVXView::HandleKeyEvent(wxKeyEvent& event) {
    GEVKeyRecord key;
    key.modifiers = Modifiers(event);
    TranslateKey(event.GetKeyCode(), key.code, key.kind);
    bool consumed = false;
    if (event.GetEventType() == wxEVT_KEY_UP) {
        consumed = active_->OnKeyUp(*this, key);
    } else {
        consumed = active_->OnKeyDown(*this, key);
    }
    return !consumed;
}

void QVXView::OnKeyEvent(wxKeyEvent& event) {
    if (HandleKeyEvent(event)) {
        // Without Skip, wx takes the key as handled and sends no character event for it.
        event.Skip();
    }
}

// Only traces; the handlers get their keys from OnKeyEvent. In the state, 20 is the decimal value
// of the Control bits 0x4 and 0x10, and Shift is not shown.
void QVXView::OnChar(wxKeyEvent& event) {
    if (DBG_IS_ENABLED(DBG::LEVEL_INFO, "QVXView::OnChar")) {
        std::wostringstream msg;
        msg << L"Code = " << event.GetKeyCode() << L"  State = "
            << ((event.AltDown() ? 8 : 0) + (event.RawControlDown() ? 20 : 0)) << L"  Type = " << 1;
        DBG::DBG_Client2::instance().trace(DBG::LEVEL_INFO, "QVXView::OnChar", msg.str().c_str(),
                                           __FILE__, __LINE__);
    }
}

void QVXView::OnMouseEvent(wxMouseEvent& event) {
    const int modifiers = Modifiers(event);
    // Stored for every mouse event, since GetMousePagePos and AutoScroll work from it later.
    mouseX_ = event.GetX();
    mouseY_ = event.GetY();
    GEVPoint p;
    dc_.DeviceToPagePoint({mouseX_, mouseY_}, p);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        mouseInside_ = true;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        mouseInside_ = false;
        active_->OnMouseLeave(*this);
    }
    bool consumed = false;
    if (type == wxEVT_MOTION) {
        consumed = active_->OnMouseMove(*this, p, modifiers);
    } else if (type == wxEVT_LEFT_DOWN) {
        // Takes the focus so that key events reach this view after a click.
        SetFocus();
        consumed = active_->OnButtonDown(*this, p, modifiers);
    } else if (type == wxEVT_LEFT_UP) {
        consumed = active_->OnButtonUp(*this, p, modifiers);
    } else if (type == wxEVT_LEFT_DCLICK) {
        // wx sends this in place of the second button-down, so a handler gets no OnButtonDown for
        // it.
        consumed = active_->OnDoubleClick(*this, p, modifiers);
    } else if (type == wxEVT_MOUSEWHEEL && mouseInside_) {
        consumed = active_->OnMouseWheel(*this, p,
                                         event.GetWheelRotation() < 0 ? GEVEventHandler::Wheel::Down
                                                                      : GEVEventHandler::Wheel::Up,
                                         modifiers);
    }
    if (!consumed) {
        event.Skip();
    }
}

void QVXView::OnPaint(wxPaintEvent&) {
    DBG_TRACE_SCOPE("QVXView::OnPaint");
    // wx needs a paint DC made in every paint handler, so it comes before the early return.
    wxPaintDC dc(this);
    if (!paintEnabled_) {
        return;
    }
    // The buffers are the area painted, whatever size event came before: buffers of another
    // size left the window's rows beyond them black, and buffers made anew are blank, so the
    // whole content is drawn into them.
    const wxSize area = dc.GetSize();
    if (area.x > 0 && area.y > 0 && area != wxSize(dc_.BufferWidth(), dc_.BufferHeight())) {
        takeArea(area);
        pending_ = GEVRect();
        redrawPending_ = true;
    }
    dc_.AttachHDC(static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext()));
    DoPaint();
    // The cairo context belongs to the local paint DC and ends with it, so the device must not
    // keep it.
    dc_.AttachHDC(nullptr);
}

// Draws content only when some is pending, but the overlay on every paint. An empty request is
// first turned into the visible page area, so DrawContent gets a real rectangle.
void QVXView::DoPaint() {
    if (redrawPending_) {
        GEVRect device;
        const wxSize client = GetClientSize();
        if (pending_.IsEmpty()) {
            device = {0, 0, double(client.x), double(client.y)};
            dc_.DeviceToPageRect(device, pending_);
        } else {
            dc_.PageToDeviceRect(pending_, device);
        }
        dc_.SetClientRect(int(device.x), int(device.y), int(device.width), int(device.height));
        dc_.SelectLayer(2);
        DrawContent(pending_);
    }
    dc_.SelectLayer(1);
    active_->Draw(*this);
    dc_.Present();
    ++paintCount_;
    // While flags are set the request stays pending. The tick after 10 ms clears them and asks for
    // everything, and a paint that finds no flags ends the cycle.
    if (dc_.RepaintFlags() != 0) {
        StartTimer(10);
    } else {
        redrawPending_ = false;
    }
}

// Clears the flags before asking for the redraw, so the next paint can finish. The timer stops
// only when the active handler wants no ticks.
void QVXView::HandleTimer() {
    if (dc_.RepaintFlags() != 0) {
        dc_.RepaintFlags() = 0;
        Invalidate(GEVRect());
    }
    if (active_->timerWanted) {
        active_->OnTimer(*this);
    } else {
        timer_.Stop();
    }
}

void QVXView::OnTimer(wxTimerEvent&) {
    HandleTimer();
}
