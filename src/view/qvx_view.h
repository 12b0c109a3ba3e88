// The zoomable, scrollable page view of the framework: a panel showing a page-like drawing
// through a double-buffered screen device, mapping between device pixels and page units
// (inches; 72 pixels per inch at zoom 1), and handing every mouse, key, wheel and timer event
// to exactly one active interaction handler. Tool views derive from it and draw their content
// in DrawContent.
#pragma once

#include <functional>
#include <memory>
#include <wx/cursor.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "view/gev_event_handler.h"
#include "view/gev_screen_dc.h"

class QVXPopupMenu;

class QVXView : public wxPanel {
public:
    // Style bits 0x40000000 and 0x80000000 (wxHSCROLL, wxVSCROLL) keep the scroll bars.
    QVXView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~QVXView() override;

    virtual void GetExtent(GEVRect& r);
    virtual void GetZoomExtent(GEVRect& r) { GetExtent(r); }
    virtual bool OnMenuCommand(const GEVPoint& p, int command) { return false; }
    virtual bool FillContextMenu(const GEVPoint& p, QVXPopupMenu& menu) { return false; }
    virtual void DrawContent(const GEVRect& pending);
    // The zoom window and the tape measure, for the views that offer them.
    virtual void StartZoomRect() {}
    virtual void StartTapeMeasure() {}

    GEVEventHandler* RegisterEventHandler(GEVEventHandler* handler);
    void UnRegisterEventHandler(GEVEventHandler* handler);
    GEVEventHandler* ActiveHandler() const { return active_; }
    void SetCursorId(int id);
    int CursorId() const { return cursorId_; }
    void StartTimer(int milliseconds);
    bool TimerRunning() const { return timer_.IsRunning(); }
    // Draws the active handler's overlay now (into the overlay buffer) and asks for a paint.
    void DrawHandler();

    GEVScreenDC& get_DC();
    void DeviceToPagePoint(const GEVPoint& client, GEVPoint& page);
    void ScreenToPagePoint(const wxPoint& screen, GEVPoint& page);
    void GetMousePagePos(GEVPoint& p);
    void get_VisibleRect(GEVRect& r);
    bool IsScreenPointVisible(const wxPoint& screen);
    // The pointer is over the view (the wheel acts only then).
    bool IsMouseInside() const { return mouseInside_; }
    bool IsZoomActive();
    // Whether setting the extent also makes the window's minimum size the extent's device size.
    enum class MinSize : bool { Kept, FromExtent };
    void SetExtent(const GEVRect& r, MinSize minSize);
    // The page is fitted when the view first takes its size (a window opens before the
    // window manager sizes it), and a page that filled the view (PageFilled at its size before)
    // is fitted whole again once the view has its new size, growing or shrinking; `hasPage`
    // tells whether there is a page to fit. The windows around the view leave its fit alone.
    void KeepPageFitted(std::function<bool()> hasPage);
    // Whether a view of that client size shows each side of the zoom extent at least 95 %
    // (a fit command or a zoom out left it so); true for a view without a size yet.
    bool PageFilled(const wxSize& client);

    void Invalidate(const GEVRect& r);
    void Redraw(const GEVRect& r);
    // Draws the whole content anew and repaints at once: every caller has changed what the
    // objects show (a selection, a transparency, a page put back by an undo), and a repaint from
    // the buffers alone kept the view as it was.
    void RedrawAll();

    void UpdateScrollbars(int& x, int& y);
    // Where ScrollTo puts the page point: the window's top-left corner or its centre.
    enum class ScrollPoint : bool { AtTopLeft, AtCentre };
    void ScrollTo(const GEVPoint& p, ScrollPoint centre);
    bool AutoScroll(GEVPoint& p);
    // One line-scroll step along wxHORIZONTAL or wxVERTICAL, as a scroll-bar click would give it.
    enum class LineStep : bool { Up, Down };
    void ScrollLine(wxOrientation orientation, LineStep step);
    void SetZoom(int mode, double factor);
    void ZoomTo(int mode);
    void ZoomTo(int mode, const GEVPoint& p, ScrollPoint centre, double factor);

    // Key translation and dispatch; true when the active handler did not consume the key.
    bool HandleKeyEvent(wxKeyEvent& event);
    // The paint steps without a window device: content (when pending), overlay, present.
    void DoPaint();
    // One tick of the view's timer.
    void HandleTimer();
    bool RedrawPending() const { return redrawPending_; }
    const GEVRect& PendingRect() const { return pending_; }
    int PaintCount() const { return paintCount_; }
    // Builds the modifier bits of the view from the toolkit's keyboard state.
    static int Modifiers(const wxKeyboardState& state);
    // The view's own key code and kind for a toolkit key code.
    static void TranslateKey(int toolkitCode, int& code, int& kind);

protected:
    void OnSize(wxSizeEvent& event);
    // After the view took a new client size (its drawing already follows it): what a view
    // laid out by its width does then, from the size it has rather than one it had.
    virtual void ClientSized() {}
    void OnScroll(wxScrollWinEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    void OnKeyEvent(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);
    void DoGetClientSize(int* width, int* height) const override;

private:
    // Buffers, client rectangle and scroll bars for the view's area of that size.
    void takeArea(const wxSize& area);
    void scrollBy(int orientation, wxEventType type, int position);
    // Whether a zoom changed the magnification; a changed view is drawn again whole.
    enum class ZoomChange : bool { None, Changed };
    void finishZoom(const GEVRect& visible, double z0, ZoomChange change);

    std::unique_ptr<GEVEventHandler> default_;
    GEVEventHandler* active_ = nullptr;
    bool paintEnabled_ = true;
    bool hScroll_ = false;
    bool vScroll_ = false;
    bool mouseInside_ = false;
    bool redrawPending_ = false;
    GEVRect pending_;
    GEVPoint previousOrigin_;
    double previousZoom_ = 1.0;
    // The client size of the last size event, at which a page's fit is judged (KeepPageFitted).
    wxSize fitClient_{0, 0};
    wxCursor cursors_[7];
    wxTimer timer_;
    double mouseX_ = 0;
    double mouseY_ = 0;
    int cursorId_ = 1;
    int paintCount_ = 0;
    GEVScreenDC dc_;

    wxDECLARE_EVENT_TABLE();
};
