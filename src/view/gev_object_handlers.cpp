/*
 * Runs the mouse gestures that scroll the page and that move, scale or turn the selected objects.
 * A handler registers itself with the view, keeps the previous one in previous_ and gives the view
 * back in EndHandler. During an object gesture the real objects are hidden and unchanged: mouse
 * moves alter an offset, a mouse position or an angle, and Draw paints a preview from it. On a
 * finished end the same values make the matrix that is applied to the objects, and target_
 * receives an event. BeforeChange is called on the list once, at the first move of a gesture.
 */
#include "view/gev_object_handlers.h"

#include <cmath>
#include <string>
#include <vector>
#include <wx/utils.h>

#include "view/gev_go_list.h"
#include "view/gev_grafic_object.h"
#include "view/gev_shapes.h"
#include "view/qvx_properties.h"
#include "view/qvx_view.h"

namespace {

// Asks for the mouse just when the view does not hold it yet, so that the single release at the
// end matches.
void capture(QVXView& view) {
    if (!view.HasCapture()) {
        view.CaptureMouse();
    }
}

void release(QVXView& view) {
    if (view.HasCapture()) {
        view.ReleaseMouse();
    }
}

// Gives the view back to the handler that was active before, when there was one.
void backToPrevious(QVXView& view, GEVEventHandler*& previous) {
    // previous is a reference to the handler's own member; clearing it makes a second call do
    // nothing.
    if (previous) {
        view.UnRegisterEventHandler(previous);
        previous = nullptr;
    }
}

// The end of a drag, scale or rotation that ran: the objects show again, the mouse is released
// and the view goes back to the previous handler.
void endObjectTransform(QVXView& view, const std::vector<GEVGraficObject*>& objects,
                        GEVEventHandler*& previous) {
    // The objects vector is left filled, because the callers still apply their matrix to it after
    // this returns.
    for (GEVGraficObject* o : objects) {
        o->visible = true;
    }
    release(view);
    view.UnRegisterEventHandler(previous);
    previous = nullptr;
}

// The maximum edges are outside, so an empty rectangle contains no point.
bool insideRect(const GEVRect& r, const GEVPoint& p) {
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

} // namespace

// --- GEVDragDoc

void GEVDragDoc::Start(QVXView& view, GEVNotify* target) {
    // Start just takes over the view; the page does not follow the mouse until StartHandler sets
    // dragging_.
    current_ = offset_ = GEVPoint();
    TakeOver(view, target);
}

void GEVDragDoc::SetIdleCursor(QVXView& view, int modifiers) {
    ShowCursor(view, modifiers, 16);
}

void GEVDragDoc::SetDragCursor(QVXView& view, int modifiers) {
    ShowCursor(view, modifiers, 17);
}

void GEVDragDoc::StartHandler(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    start_ = current_ = p;
    capture(view);
    dragging_ = true;
    SetDragCursor(view, modifiers);
}

bool GEVDragDoc::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    if (!dragging_) {
        return false;
    }
    current_ = p;
    // Measured from the fixed start point. With the start at 100, the mouse at 130 and the visible
    // left edge at 50, the offset is 30 and the view scrolls to 20; the mouse, 80 from the left
    // edge, is then over 100 again.
    offset_ = {p.x - start_.x, p.y - start_.y};
    // Tiny remainders from the conversion between mouse and page positions count as no movement,
    // or they would cause further scrolling.
    if (std::fabs(offset_.x) < 0.001) {
        offset_.x = 0;
    }
    if (std::fabs(offset_.y) < 0.001) {
        offset_.y = 0;
    }
    GEVRect v;
    view.get_VisibleRect(v);
    if (insideRect(v, p) && (offset_.x != 0 || offset_.y != 0)) {
        // The start point stays: after the scroll the page lies under the mouse again.
        view.ScrollTo({v.x - offset_.x, v.y - offset_.y}, QVXView::ScrollPoint::AtTopLeft);
        return true;
    }
    return false;
}

bool GEVDragDoc::OnKeyUp(QVXView& view, const GEVKeyRecord& key) {
    if (key.code == 307) { // Alt released
        modifiers_ = key.modifiers;
        return EndHandler(view, HandlerEnd::Cancelled);
    }
    return OnKeyDown(view, key);
}

// Ends either a running drag or the mere readiness for one. A drag reports 1 when finished and 0
// when cancelled and returns true. Without a drag just a cancel is reported, with 0, and the
// result is false.
bool GEVDragDoc::EndHandler(QVXView& view, HandlerEnd end) {
    const bool cancelled = end == HandlerEnd::Cancelled;
    // The key is read directly, since the handler can also end by other ways than the release of
    // Alt; with Alt still down the hand cursor of the idle state stays.
    const int cursor = wxGetKeyState(WXK_ALT) ? 16 : 1;
    view.SetCursorId(cursor);
    if (previous_) {
        // The previous handler gets the same cursor, so that it does not bring back an outdated
        // one when it takes over.
        previous_->cursorId = cursor;
    }
    if (dragging_) {
        dragging_ = false;
        release(view);
        view.UnRegisterEventHandler(previous_);
        if (target_) {
            target_->Event(L"GEVDragDoc finished", 0, 0, cancelled ? 0 : 1);
        }
        view.Redraw(GEVRect());
        return true;
    }
    if (cancelled) {
        view.UnRegisterEventHandler(previous_);
        offset_ = GEVPoint();
        if (target_) {
            target_->Event(L"GEVDragDoc finished", 0, 0, 0);
        }
    } else if (previous_) {
        view.UnRegisterEventHandler(previous_);
    }
    modifiers_ = 0;
    return false;
}

// --- GEVDragObj

GEVDragObj::GEVDragObj() : copyIcon_(std::make_unique<GOIcon>(L"plus.png", GEVPoint{0, 0}, 2)) {}

// Defined here, where GOIcon is complete, as std::unique_ptr needs in order to delete it.
GEVDragObj::~GEVDragObj() = default;

// point is an output: it receives the mouse position at which the drag starts. hit may be null; it
// supplies the rectangle to align and the copy permission, while the objects moved are the
// selected, movable ones of the list.
void GEVDragObj::Start(QVXView& view, GEVNotify* target, GEVGoList* list, GEVGraficObject* hit,
                       GEVPoint& point) {
    capture(view);
    view.GetMousePagePos(point);
    list_ = list;
    hit_ = hit;
    firstMove_ = false;
    hitRect_ = hit ? hit->GetBounds() : GEVRect();
    current_ = start_ = last_ = point;
    target_ = target;
    cursorId = 1;
    modifiers_ = 0;
    offset_ = GEVPoint();
    align_.xFound = align_.yFound = false;
    // The view is given back before registering anew; otherwise a restart would record this
    // handler as its own predecessor.
    backToPrevious(view, previous_);
    previous_ = view.RegisterEventHandler(this);
    dragging_ = true;
    StartTimer(view, 10);
    objects_.clear();
    box_ = GEVRect();
    for (GEVGraficObject* o : list->Objects()) {
        if (o->selected && o->movable) {
            objects_.push_back(o);
            UnionRect(box_, o->GetBounds());
        }
    }
    // dragging_ is already true here, so EndHandler takes its full path: it releases the mouse,
    // restores the previous handler and reports a finished drag that moved nothing.
    if (objects_.empty()) {
        EndHandler(view, HandlerEnd::Finished);
        return;
    }
    // Hidden objects are skipped by the list's drawing, so they do not show at the old place while
    // the preview moves.
    for (GEVGraficObject* o : objects_) {
        o->visible = false;
    }
    view.Redraw(GEVRect());
}

// Limits offset_ so that the box around all dragged objects stays in confineRect. With a box from
// 10 to 30, an area from 0 to 100 and an offset of 85, the right edge would be at 115; the offset
// becomes 100 - 30 = 70.
void GEVDragObj::Confine() {
    if (!confine || confineRect.IsEmpty()) {
        return;
    }
    const GEVRect& c = confineRect;
    const GEVRect moved{box_.x + offset_.x, box_.y + offset_.y, box_.width, box_.height};
    if (moved.x >= c.x && moved.y >= c.y && moved.x + moved.width <= c.x + c.width &&
        moved.y + moved.height <= c.y + c.height) {
        return;
    }
    // The limit acts on an axis just where the area is larger than the box; otherwise the offset
    // passes unchanged.
    if (c.width > box_.width) {
        if (moved.x < c.x) {
            offset_.x = c.x - box_.x;
        } else if (moved.x + moved.width > c.x + c.width) {
            offset_.x = c.x + c.width - (box_.x + box_.width);
        }
    }
    if (box_.height < c.height) {
        if (moved.y < c.y) {
            offset_.y = c.y - box_.y;
        } else if (moved.y + moved.height > c.y + c.height) {
            offset_.y = c.y + c.height - (box_.y + box_.height);
        }
    }
}

// Aligns the object under the mouse, not the box of the whole selection, and corrects the common
// offset so that the others follow.
void GEVDragObj::CheckAlign(QVXView& view) {
    for (int i = 0; i < 3; ++i) {
        align_.xEnable[i] = align_.yEnable[i] = 1;
    }
    align_.dragged = {hitRect_.x + offset_.x, hitRect_.y + offset_.y, hitRect_.width,
                      hitRect_.height};
    // The visible area found at the first move is kept for the rest of the drag; EndHandler
    // empties it again.
    if (alignArea.IsEmpty()) {
        view.get_VisibleRect(alignArea);
    }
    list_->GetAlign(view.get_DC(), align_, alignArea);
    // Indexed by kind, with slot 0 unused. The offset is the snapped line less the object's
    // original line: an object from 100 to 140 has its centre at 120, so a centre snap to 150
    // gives an offset of 30.
    const double lines[4] = {0, hitRect_.x, hitRect_.x + hitRect_.width / 2,
                             hitRect_.x + hitRect_.width};
    const double linesY[4] = {0, hitRect_.y, hitRect_.y + hitRect_.height / 2,
                              hitRect_.y + hitRect_.height};
    // Kinds: 1 minimum edge, 2 centre, 3 maximum edge.
    if (align_.xFound && align_.xKind >= 1 && align_.xKind <= 3) {
        offset_.x = align_.xSnapped - lines[align_.xKind];
    }
    if (align_.yFound && align_.yKind >= 1 && align_.yKind <= 3) {
        offset_.y = align_.ySnapped - linesY[align_.yKind];
    }
}

void GEVDragObj::MoveTo(QVXView& view, const GEVPoint& p) {
    // While the mouse is outside confineRect the offset keeps its last value, but last_ still
    // follows, so that the copy icon stays at the mouse.
    const bool outside = !confineRect.IsEmpty() && !insideRect(confineRect, p);
    if (!outside) {
        current_ = p;
        offset_ = {current_.x - start_.x, current_.y - start_.y};
    }
    // Confine comes first and CheckAlign second, so a snap has the last word on the offset.
    Confine();
    CheckAlign(view);
    last_ = p;
}

bool GEVDragObj::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    if (!dragging_) {
        return false;
    }
    if (!firstMove_) {
        list_->BeforeChange();
        firstMove_ = true;
    }
    MoveTo(view, p);
    // Modifier value 3 holds the move to one axis, the one with the larger offset: (12, -5)
    // becomes (12, 0). It comes after MoveTo, so a snap on the other axis is dropped as well.
    if (modifiers == 3) {
        if (std::fabs(offset_.x) > std::fabs(offset_.y)) {
            offset_.y = 0;
        } else {
            offset_.x = 0;
        }
    }
    view.DrawHandler();
    return true;
}

bool GEVDragObj::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (key.code == kGEVKeyEscape && key.modifiers == 0) {
        return EndHandler(view, HandlerEnd::Cancelled);
    }
    return false;
}

bool GEVDragObj::OnButtonUp(QVXView& view, const GEVPoint&, int) {
    return EndHandler(view, HandlerEnd::Finished);
}

void GEVDragObj::OnTimer(QVXView& view) {
    if (!dragging_) {
        return;
    }
    GEVPoint p;
    // Scrolling moves the page under a resting mouse, so the page position must be read again for
    // the objects to keep up.
    if (view.AutoScroll(p)) {
        view.GetMousePagePos(p);
        MoveTo(view, p);
    }
}

void GEVDragObj::Draw(QVXView& view) {
    if (!dragging_) {
        return;
    }
    GEVDeviceContext& dc = view.get_DC();
    GEVRect all;
    view.get_VisibleRect(all);
    // A pure translation, the same that EndHandler applies, so the preview shows where the objects
    // will land.
    const GEVMatrix m{1, 0, 0, 1, offset_.x, offset_.y};
    for (GEVGraficObject* o : objects_) {
        o->DrawTransformed(dc, all, m, {0, 0});
    }
    align_.DrawGuides(dc, all);
    if (modifiers_ == 0x4 && hit_ && hit_->copyable) {
        // Ten device pixels beside the mouse, converted to page units so that the distance on
        // screen does not depend on the zoom.
        copyIcon_->SetPosition(
            {last_.x + dc.DeviceToPageLenX(10), last_.y + dc.DeviceToPageLenY(10)}, 2);
        copyIcon_->Draw(dc, all);
    }
}

// Ends the drag, moving the objects unless it was cancelled. A cancelled drag sends no event.
bool GEVDragObj::EndHandler(QVXView& view, HandlerEnd end) {
    const bool cancelled = end == HandlerEnd::Cancelled;
    timerWanted = false;
    // The limits apply to a single drag: they are cleared even when none was running, so a caller
    // sets them anew each time.
    box_ = GEVRect();
    confineRect = GEVRect();
    alignArea = GEVRect();
    if (!dragging_) {
        backToPrevious(view, previous_);
        return false;
    }
    const double devX = std::fabs(view.get_DC().PageToDeviceLenX(offset_.x));
    const double devY = std::fabs(view.get_DC().PageToDeviceLenY(offset_.y));
    endObjectTransform(view, objects_, previous_);
    if (!cancelled) {
        // A drag must exceed five device pixels on one axis: at exactly 5 the objects stay where
        // they were, at 6 they move. This keeps a slightly shaky click from shifting them, at any
        // zoom.
        const bool moved = devX > 5 || devY > 5;
        if (moved) {
            const GEVMatrix m{1, 0, 0, 1, offset_.x, offset_.y};
            for (GEVGraficObject* o : objects_) {
                o->TransformAbout(view.get_DC(), m, {0, 0});
            }
        }
        // The flag uses the modifiers of the last mouse move, as OnButtonUp does not take over its
        // own. The dragged objects have been moved in either case; the event merely tells the
        // target that a copy was asked for.
        const int copy = (moved && modifiers_ == 0x4 && hit_ && hit_->copyable) ? 1 : 0;
        if (target_) {
            target_->Event(L"GEVDragObj finished", 0, copy, moved ? 1 : 0);
        }
    }
    dragging_ = false;
    view.Redraw(GEVRect());
    return true;
}

// --- GEVScaleObj

void GEVScaleObj::Start(QVXView& view, GEVNotify* target, GEVGoList* list, int grip) {
    grip_ = grip;
    list_ = list;
    target_ = target;
    firstMove_ = false;
    objects_.clear();
    box_ = GEVRect();
    for (GEVGraficObject* o : list->Objects()) {
        // The box covers the whole selection, scalable or not; the scalable flag is looked at when
        // drawing and when applying.
        if (o->selected) {
            objects_.push_back(o);
            UnionRect(box_, o->GetBounds());
        }
    }
    // Nothing has been registered or captured yet, so there is nothing to undo.
    if (objects_.empty()) {
        return;
    }
    backToPrevious(view, previous_);
    previous_ = view.RegisterEventHandler(this);
    capture(view);
    StartTimer(view, 10);
    static const int kCursors[9] = {1, 7, 8, 7, 8, 10, 9, 10, 9};
    SetCursor(view, (grip >= 1 && grip <= 8) ? kCursors[grip] : 1);
    scaling_ = true;
    view.GetMousePagePos(start_);
    current_ = start_;
    const double x = box_.x, y = box_.y, w = box_.width, h = box_.height;
    centre_ = {x + w / 2, y + h / 2};
    // The anchor is the point opposite the grip, which stays in place. Grips 1 to 4 are the
    // corners, from minimum x and y by way of maximum x; 5 to 8 are the edges at minimum y,
    // maximum x, maximum y and minimum x. An edge shares the anchor of a corner, since its other
    // axis is not scaled.
    switch (grip) {
    case 1:
    case 5:
        anchor_ = {x + w, y + h};
        break;
    case 2:
    case 6:
        anchor_ = {x, y + h};
        break;
    case 3:
    case 7:
        anchor_ = {x, y};
        break;
    default:
        anchor_ = {x + w, y};
        break;
    }
    for (GEVGraficObject* o : objects_) {
        o->visible = false;
    }
    view.Redraw(GEVRect());
}

// A modifier value of exactly 0x8 scales about the centre. It is read at each call, so pressing or
// releasing the key switches in mid-gesture.
GEVPoint GEVScaleObj::reference() const {
    return modifiers_ == 0x8 ? centre_ : anchor_;
}

// Turns the mouse travel into factors relative to the original box. With x = 100, width 50, the
// anchor at 150 and the mouse going from 100 to 80, ex is -20, turned to 20, and sx is 70 / 50 =
// 1.4.
GEVMatrix GEVScaleObj::ComputeScale() const {
    const GEVPoint r = reference();
    double ex = current_.x - start_.x;
    double ey = current_.y - start_.y;
    // The sign is turned where the grab point lies before the reference, so that pulling away from
    // it is positive on either side. Pulling beyond the reference can make the factor negative,
    // which mirrors the objects.
    if (start_.x < r.x) {
        ex = -ex;
    }
    if (start_.y < r.y) {
        ey = -ey;
    }
    // A box of zero extent along an axis keeps factor 1 there.
    double sx = box_.width != 0 ? (box_.width + ex) / box_.width : 1;
    double sy = box_.height != 0 ? (box_.height + ey) / box_.height : 1;
    if (grip_ == 5 || grip_ == 7) {
        sx = 1;
    } else if (grip_ == 6 || grip_ == 8) {
        sy = 1;
    } else {
        // Corner grips keep the proportions: the factor of larger magnitude goes to both axes with
        // its sign, so 1.4 and 1.1 give 1.4 twice.
        const double s = std::fabs(sx) >= std::fabs(sy) ? sx : sy;
        sx = sy = s;
    }
    // No translation is included; the reference point travels separately as the pivot of
    // TransformAbout.
    return GEVMatrix{sx, 0, 0, sy, 0, 0};
}

void GEVScaleObj::CheckAlign(QVXView& view) {
    const GEVMatrix m = ComputeScale();
    const GEVPoint r = reference();
    const GEVPoint c1{r.x + (box_.x - r.x) * m.a, r.y + (box_.y - r.y) * m.d};
    const GEVPoint c2{r.x + (box_.x + box_.width - r.x) * m.a,
                      r.y + (box_.y + box_.height - r.y) * m.d};
    // A negative factor swaps the two corners, so minimum and magnitude are taken to get a proper
    // rectangle.
    align_.dragged = {std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::fabs(c2.x - c1.x),
                      std::fabs(c2.y - c1.y)};
    for (int i = 0; i < 3; ++i) {
        align_.xEnable[i] = align_.yEnable[i] = 0;
    }
    const int g = grip_;
    // Just the edges that the grip moves may snap; slot 1 is the minimum edge, slot 2 the maximum
    // edge, and the centre in slot 0 stays off.
    align_.yEnable[1] = (g == 1 || g == 2 || g == 5);
    align_.yEnable[2] = (g == 3 || g == 4 || g == 7);
    align_.xEnable[1] = (g == 1 || g == 4 || g == 8);
    align_.xEnable[2] = (g == 2 || g == 3 || g == 6);
    GEVRect area;
    view.get_VisibleRect(area);
    list_->GetAlign(view.get_DC(), align_, area);
    if (align_.xFound) {
        if (align_.xKind == 1 && (g == 1 || g == 4 || g == 8)) {
            // The snap is written back as a mouse position, from which ComputeScale works. With
            // the edge at 100, grabbed at 103, and a line at 90, current_.x becomes 93: a travel
            // of exactly -10, without the 3 by which the grab missed the edge.
            current_.x = start_.x + (align_.xSnapped - box_.x);
        } else if (align_.xKind == 3 && (g == 2 || g == 3 || g == 6)) {
            current_.x = start_.x + (align_.xSnapped - (box_.x + box_.width));
        }
    }
    if (align_.yFound) {
        if (align_.yKind == 1 && (g == 1 || g == 2 || g == 5)) {
            current_.y = start_.y + (align_.ySnapped - box_.y);
        } else if (align_.yKind == 3 && (g == 3 || g == 4 || g == 7)) {
            current_.y = start_.y + (align_.ySnapped - (box_.y + box_.height));
        }
    }
}

bool GEVScaleObj::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    if (!scaling_) {
        return false;
    }
    if (!firstMove_) {
        list_->BeforeChange();
        firstMove_ = true;
    }
    // current_ must be set first, as CheckAlign computes the scaled box from it and may then
    // replace it.
    current_ = p;
    CheckAlign(view);
    view.DrawHandler();
    return true;
}

// Keeps the modifiers current between mouse moves and takes every key, so that none reaches other
// handling during the gesture.
bool GEVScaleObj::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    modifiers_ = key.modifiers;
    if (key.code == kGEVKeyEscape) {
        EndHandler(view, HandlerEnd::Cancelled);
    }
    return true;
}

bool GEVScaleObj::OnKeyUp(QVXView& view, const GEVKeyRecord& key) {
    return OnKeyDown(view, key);
}

bool GEVScaleObj::OnButtonUp(QVXView& view, const GEVPoint&, int modifiers) {
    // The modifiers at the release decide whether the final scale is about the centre or the
    // anchor.
    modifiers_ = modifiers;
    return EndHandler(view, HandlerEnd::Finished);
}

void GEVScaleObj::OnTimer(QVXView& view) {
    if (scaling_) {
        GEVPoint p;
        view.AutoScroll(p);
    }
}

void GEVScaleObj::Draw(QVXView& view) {
    if (!scaling_) {
        return;
    }
    GEVRect all;
    view.get_VisibleRect(all);
    const GEVMatrix m = ComputeScale();
    for (GEVGraficObject* o : objects_) {
        if (o->scalable) {
            o->DrawTransformed(view.get_DC(), all, m, reference());
        }
    }
    align_.DrawGuides(view.get_DC(), all);
}

bool GEVScaleObj::EndHandler(QVXView& view, HandlerEnd end) {
    const bool cancelled = end == HandlerEnd::Cancelled;
    timerWanted = false;
    if (!scaling_) {
        backToPrevious(view, previous_);
        view.DrawHandler();
        modifiers_ = 0;
        return false;
    }
    scaling_ = false;
    endObjectTransform(view, objects_, previous_);
    if (!cancelled) {
        // box_, start_ and current_ are still those of the last move, so this is the matrix of the
        // preview, apart from a change of modifiers at the release.
        const GEVMatrix m = ComputeScale();
        for (GEVGraficObject* o : objects_) {
            if (o->scalable) {
                o->TransformAbout(view.get_DC(), m, reference());
            }
        }
    }
    view.Redraw(GEVRect());
    if (target_) {
        target_->Event(L"GEVScaleObj finished", 0, 1, 1);
    }
    return true;
}

// --- GEVRotateObj

GEVRotateObj::GEVRotateObj()
    : knob_(std::make_unique<GOIcon>(L"RotKnobbie.png", GEVPoint{0, 0}, 2)) {
    // The grip area follows the icon's size; when the icon reports no width, the default size
    // stays.
    if (knob_->PixelWidth() > 0) {
        gripWidth = knob_->PixelWidth();
        gripHeight = knob_->PixelHeight();
    }
}

// Defined here, where GOIcon and GOLabel are complete types for their smart pointers.
GEVRotateObj::~GEVRotateObj() = default;

// Rotation has two phases. Start shows the knobs and waits with the objects still visible and the
// mouse free; a press on a grip leads to BeginRotate, which captures the mouse and hides the
// objects.
void GEVRotateObj::Start(QVXView& view, GEVNotify* target, GEVGoList* list) {
    target_ = target;
    list_ = list;
    firstMove_ = false;
    GEVDeviceContext& dc = view.get_DC();
    label_ = std::make_unique<GOLabel>(dc, GEVPoint{0, 0}, fontSize_, L"");
    label_->SetAlpha(dc, 150);
    label_->SetMargin(dc, 0.3);
    label_->SetOffset(dc, -1.5);
    backToPrevious(view, previous_);
    cursorId = 11;
    previous_ = view.RegisterEventHandler(this);
    objects_.clear();
    box_ = GEVRect();
    for (GEVGraficObject* o : list->Objects()) {
        if (o->selected && o->rotatable) {
            objects_.push_back(o);
            UnionRect(box_, o->GetBounds());
        }
    }
    if (objects_.empty()) {
        EndHandler(view, HandlerEnd::Finished);
        return;
    }
    view.DrawHandler();
}

// Direction from the pivot in degrees. atan2 gives negative values for half of the circle, so a
// full turn is added there: -90 becomes 270.
double GEVRotateObj::AngleAt(const GEVPoint& p) const {
    double a = std::atan2(p.y - pivot_.y, p.x - pivot_.x);
    if (a < 0) {
        a += 2 * M_PI;
    }
    return a * 180 / M_PI;
}

GEVMatrix GEVRotateObj::rotation() const {
    GEVMatrix m;
    MakeRotationMatrix(m, step_);
    // The translation holds the pivot and not a movement, in the form that TransformPivot takes.
    m.e = pivot_.x;
    m.f = pivot_.y;
    return m;
}

bool GEVRotateObj::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    current_ = p;
    if (!rotating_) {
        // Before the press, moves just track which grip lies under the mouse and show it by the
        // cursor.
        grip_ = GetGripAt(view, box_, p);
        view.SetCursorId(grip_ != 0 ? cursorId : 1);
        return false;
    }
    if (!firstMove_) {
        list_->BeforeChange();
        firstMove_ = true;
    }
    currentAngle_ = AngleAt(p);
    // Whole degrees, cut toward zero. Crossing the zero direction needs no special care: from 350
    // to 10 gives -340, the same turn as 20.
    step_ = int(currentAngle_ - startAngle_);
    if (modifiers == 3) {
        // Integer division drops the remainder, so the step is a multiple of 5: 13 becomes 10 and
        // -13 becomes -10.
        step_ = step_ / 5 * 5;
    }
    view.DrawHandler();
    return true;
}

bool GEVRotateObj::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    const double x = box_.x, y = box_.y, w = box_.width, h = box_.height;
    // A corner grip turns about the opposite corner. The pivot has to be set before BeginRotate,
    // which measures the start angle from it.
    switch (GetGripAt(view, box_, p)) {
    case 1:
        pivot_ = {x + w, y + h};
        break;
    case 2:
        pivot_ = {x, y + h};
        break;
    case 3:
        pivot_ = {x, y};
        break;
    case 4:
        pivot_ = {x + w, y};
        break;
    default:
        break; // edge grips keep the previous pivot
    }
    if (grip_ != 0) {
        BeginRotate(view, p, modifiers);
    } else {
        // A press away from the grips leaves the rotation mode without an event.
        EndHandler(view, HandlerEnd::Finished);
    }
    return true;
}

void GEVRotateObj::BeginRotate(QVXView& view, const GEVPoint& p, int modifiers) {
    step_ = 0;
    objectAngle_ = 0;
    // A single object's own angle, rounded, is added to the label, which then shows its resulting
    // angle; for several objects the label shows the turn alone.
    if (objects_.size() == 1) {
        objectAngle_ = int(objects_[0]->get_Matrix().GetRotation() + 0.5);
    }
    modifiers_ = modifiers;
    current_ = p;
    GEVPoint mouse;
    view.GetMousePagePos(mouse);
    startAngle_ = currentAngle_ = AngleAt(mouse);
    capture(view);
    rotating_ = true;
    StartTimer(view, 10);
    view.SetCursorId(cursorId);
    for (GEVGraficObject* o : objects_) {
        o->visible = false;
    }
    view.Redraw(GEVRect());
}

bool GEVRotateObj::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    modifiers_ = key.modifiers;
    if (key.code == kGEVKeyEscape) {
        EndHandler(view, HandlerEnd::Cancelled);
    }
    return true;
}

bool GEVRotateObj::OnButtonUp(QVXView& view, const GEVPoint&, int modifiers) {
    modifiers_ = modifiers;
    return EndHandler(view, HandlerEnd::Finished);
}

void GEVRotateObj::OnTimer(QVXView& view) {
    if (rotating_) {
        GEVPoint p;
        view.AutoScroll(p);
    }
}

void GEVRotateObj::Draw(QVXView& view) {
    GEVDeviceContext& dc = view.get_DC();
    GEVRect all;
    view.get_VisibleRect(all);
    if (!rotating_) {
        const double x = box_.x, y = box_.y, w = box_.width, h = box_.height;
        for (const GEVPoint& c :
             {GEVPoint{x, y}, GEVPoint{x + w, y}, GEVPoint{x + w, y + h}, GEVPoint{x, y + h}}) {
            knob_->SetPosition(c, 2);
            knob_->Draw(dc, all);
        }
        return;
    }
    const GEVMatrix m = rotation();
    for (GEVGraficObject* o : objects_) {
        o->DrawPivotTransformed(dc, all, m);
    }
    // Brings the sum into a full circle: a step of -30 counts as 330, and with an object angle of
    // 45 the label shows 375 % 360 = 15.
    const int shown = ((step_ < 0 ? step_ + 360 : step_) + int(objectAngle_)) % 360;
    const std::wstring text =
        std::to_wstring(shown) + QVXProperties::Instance().GetString("IDS_DLG_DEG");
    // Dividing by the zoom offsets the page scaling, so the text keeps its size on screen.
    label_->SetFontSize(dc, fontSize_ / dc.get_Zoom());
    label_->SetText(dc, text);
    label_->SetPosition(dc, current_.x, current_.y);
    label_->Draw(dc, all);
}

bool GEVRotateObj::EndHandler(QVXView& view, HandlerEnd end) {
    const bool cancelled = end == HandlerEnd::Cancelled;
    timerWanted = false;
    // Covers the phase in which just the knobs show: no object was hidden or turned, so giving the
    // view back is enough and the target hears nothing.
    if (!rotating_) {
        backToPrevious(view, previous_);
        view.DrawHandler();
        modifiers_ = 0;
        return false;
    }
    rotating_ = false;
    endObjectTransform(view, objects_, previous_);
    if (!cancelled) {
        // step_ and pivot_ are unchanged since the last move, so the objects take the position the
        // preview showed. A cancelled rotation skips this and the event.
        const GEVMatrix m = rotation();
        for (GEVGraficObject* o : objects_) {
            o->TransformPivot(view.get_DC(), m);
        }
        if (target_) {
            target_->Event(L"GEVRotateObj finished", 0, 1, 1);
        }
    }
    view.Redraw(GEVRect());
    return true;
}
