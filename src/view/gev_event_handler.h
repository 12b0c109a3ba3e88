// The interaction handler protocol of the page view: the view hands every key, mouse, wheel and
// timer event and its overlay drawing to exactly one active handler. The base handler consumes
// keys, ignores the mouse and scrolls or zooms on the wheel.
#pragma once

#include <array>
#include <string>

#include "view/gev_types.h"

class GEVDeviceContext;
class GOIcon;
class QVXView;

// Key code (translated by the view), kind (1 letter, 2 other key, 3 F2..F12) and modifiers
// (Shift 0x3, Control 0x4 | 0x10, Alt 0x8).
struct GEVKeyRecord {
    int code = 0;
    int kind = 0;
    int modifiers = 0;
};

// The page keys among the view's codes: Up and Page Up turn a page back, Down and Page Down on.
inline bool IsPreviousPageKey(int code) {
    return code == 3 || code == 14;
}
inline bool IsNextPageKey(int code) {
    return code == 4 || code == 15;
}

// The string events between views, handlers, panels, frames and their factories. The owner of
// a handler learns through Event that the handler finished; a frame tells its factory of its
// closing through Notify; status texts go through the text form of Event. Targets are never
// owned by their senders.
class GEVNotify {
public:
    virtual ~GEVNotify() = default;
    virtual void Event(const std::wstring& text, int value, int detail, int flag) = 0;
    // name with its sender (a closing frame, for one); answers 0.
    virtual int Notify(const std::wstring& /*name*/, void* /*sender*/) { return 0; }
    // A text for a field of the target (a status-bar field for "SetStatusText").
    virtual void Event(const std::wstring& /*name*/, const std::wstring& /*text*/, int /*field*/) {}
};

// How an interaction handler ends: its gesture done, or broken off (Escape, another handler
// taking over, the view closing).
enum class HandlerEnd { Finished, Cancelled };

class GEVEventHandler {
public:
    GEVEventHandler() = default;
    virtual ~GEVEventHandler() = default;
    GEVEventHandler(const GEVEventHandler&) = delete;
    GEVEventHandler& operator=(const GEVEventHandler&) = delete;

    // True when the event was consumed.
    virtual bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) { return true; }
    virtual bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) { return true; }
    virtual bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) { return false; }
    // The way the wheel turned: up (away from the user) or down.
    enum class Wheel : bool { Up, Down };
    virtual bool OnMouseWheel(QVXView& view, const GEVPoint& p, Wheel wheel, int modifiers);
    virtual bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) { return false; }
    virtual bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) { return false; }
    virtual bool OnDoubleClick(QVXView& view, const GEVPoint& p, int modifiers) { return false; }
    virtual void OnTimer(QVXView& view) {}
    // The pointer left the view's window (no more moves come from it).
    virtual void OnMouseLeave(QVXView& view) {}
    virtual void Draw(QVXView& view);
    virtual bool EndHandler(QVXView& view, HandlerEnd end) { return true; }
    virtual void Spare() {}

    // Whether the point lies in the grip square (grip size in device pixels) about the centre.
    bool IsOnGrip(QVXView& view, const GEVPoint& centre, const GEVPoint& p);
    // 1..4 corners (x,y), (x+w,y), (x+w,y+h), (x,y+h); 5..8 edge middles; 0 none.
    int GetGripAt(QVXView& view, const GEVRect& r, const GEVPoint& p);
    // The view's resize cursor over a grip of GetGripAt (the corners' diagonals, the edges'
    // arrows), 0 for no grip.
    static int GripCursor(int grip);
    // The cursor over p: a grip's resize cursor of box (none for an empty box), else the hand
    // (16) for an Alt drag of a zoomed page, else the arrow.
    enum class Drag : bool { Objects, Page };
    void ShowGripCursor(QVXView& view, const GEVRect& box, const GEVPoint& p, Drag drag);
    // The eight knobs of a box in drawing order: corners and edge middles round it from (x, y).
    static std::array<GEVPoint, 8> KnobPoints(const GEVRect& box);
    // The knob icon at each of KnobPoints(box), clipped to clip.
    static void DrawKnobs(GEVDeviceContext& dc, GOIcon& knob, const GEVRect& box,
                          const GEVRect& clip);
    // The page offset of an arrow key (3 up, 4 down, 5 left, 6 right): one device pixel, ten
    // when fast. False for any other key.
    static bool ArrowStep(const GEVDeviceContext& dc, int code, bool fast, double& dx, double& dy);
    // Control with + or 0 zooms in, with - or 1 out; false for any other key.
    static bool ZoomByKey(QVXView& view, int code);
    // The page views' letters: Z the zoom window, F the page's width, L the last view, M the
    // tape measure; false for any other letter.
    static bool ViewLetterKey(QVXView& view, int code);
    // Alt alone over a zoomed page: the hand, as a drag then moves the page. False otherwise.
    bool HandCursorForAlt(QVXView& view, const GEVKeyRecord& key);
    // Alt let go: the arrow again. False for any other key.
    bool ArrowCursorAfterAlt(QVXView& view, const GEVKeyRecord& key);
    void StartTimer(QVXView& view, int milliseconds);
    // The cursor id of this handler, shown by the view at once.
    void SetCursor(QVXView& view, int id);

    bool timerWanted = false;
    int cursorId = 1;
    double gripWidth = 10;
    double gripHeight = 10;
};

// Escape and Alt as the view translates them.
inline constexpr int kGEVKeyEscape = 8;
inline constexpr int kGEVKeyAlt = 307;
