/*
 * Turns a mouse drag into a rectangle in page units and, for the zoom rectangle, into a new zoom
 * of the view. Button-down fixes one corner in start_, and each Draw during the drag recomputes
 * the rectangle from there to the mouse and stores it in result_. EndHandler reads result_, so
 * what it reports is the last band drawn. It notifies the target first and calls Finished last,
 * which is where the zoom rectangle acts. dragging_ tells a band under way from a handler that
 * still waits for its button.
 */
#include "view/gev_spread_rect.h"

#include <cmath>

#include "view/qvx_view.h"

namespace {

// An alpha of 30 out of 255 is about 12 percent, so the page shows through the band.
const GEVFillStyle kBandFill{1, GEVColor{0, 0, 0, 30}};
const GEVLineStyle kBandLine{1, 1, GEVColor{222, 222, 222, 255}};

} // namespace

void GEVSpreadRect::Start(QVXView& view, GEVNotify* target) {
    // Cleared so that Result does not give the rectangle of an earlier drag.
    result_ = GEVRect();
    TakeOver(view, target);
}

void GEVSpreadRect::SetIdleCursor(QVXView& view, int modifiers) {
    ShowCursor(view, modifiers, 11);
}

void GEVSpreadRect::SetDragCursor(QVXView& view, int modifiers) {
    ShowCursor(view, modifiers, 11);
}

void GEVSpreadRect::StartHandler(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    start_ = current_ = p;
    if (CanStart(modifiers)) {
        // With the mouse captured, moves and the button release still arrive when the pointer
        // leaves the window.
        if (!view.HasCapture()) {
            view.CaptureMouse();
        }
        dragging_ = true;
        StartTimer(view, 10);
        SetDragCursor(view, modifiers);
    } else {
        // No drag is allowed with these modifiers: the handler leaves the view and finishes at
        // once. modifiers_ is cleared only after Finished, because GEVZoomRect::Finished reads bit
        // 0x4 from it.
        view.SetCursorId(1);
        view.UnRegisterEventHandler(previous_);
        Finished(view, HandlerEnd::Finished);
        modifiers_ = 0;
    }
}

bool GEVSpreadRect::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    StartHandler(view, p, modifiers);
    return true;
}

bool GEVSpreadRect::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    modifiers_ = modifiers;
    if (!dragging_) {
        return false;
    }
    current_ = p;
    view.DrawHandler();
    return true;
}

void GEVSpreadRect::OnTimer(QVXView& view) {
    if (dragging_) {
        // The point is not used here, since Draw asks for the mouse position itself.
        GEVPoint p;
        view.AutoScroll(p);
    }
}

void GEVSpreadRect::Draw(QVXView& view) {
    if (!dragging_) {
        return;
    }
    view.GetMousePagePos(current_);
    GEVRect r{start_.x, start_.y, current_.x - start_.x, current_.y - start_.y};
    // A drag to the left or up gives a negative size. From x 5 to x 3 the width is -2, which
    // becomes x 3, width 2.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    GEVDeviceContext& dc = view.get_DC();
    dc.set_FillStyle(kBandFill);
    dc.set_LineStyle(kBandLine);
    dc.DrawRect(r);
    result_ = r;
}

bool GEVSpreadRect::EndHandler(QVXView& view, HandlerEnd end) {
    const bool cancelled = end == HandlerEnd::Cancelled;
    view.SetCursorId(1);
    timerWanted = false;
    if (dragging_) {
        // Cleared before the redraw, so that a Draw it causes returns early and paints no band.
        dragging_ = false;
        view.Redraw(GEVRect());
        if (view.HasCapture()) {
            view.ReleaseMouse();
        }
        view.UnRegisterEventHandler(previous_);
        GEVRect device;
        view.get_DC().PageToDeviceRect(result_, device);
        // Measured in device pixels, so the limit is the same at every zoom. Both sides must be
        // under 6 for a click; a band 3 wide and 40 high stays a band.
        if (device.width < 6 && device.height < 6) {
            result_.width = 0;
            result_.height = 0;
        }
        if (target_) {
            target_->Event(L"GEVSpreadRect finished", 0, 0, cancelled ? 0 : 1);
        }
        Finished(view, end);
        return true;
    }
    // Reached when no band was under way: a cancel still reports an empty result to the target,
    // with 0 as the last argument.
    if (cancelled) {
        if (previous_) {
            view.UnRegisterEventHandler(previous_);
        }
        result_.width = 0;
        result_.height = 0;
        if (target_) {
            target_->Event(L"GEVSpreadRect finished", 0, 0, 0);
        }
    } else if (previous_) {
        view.UnRegisterEventHandler(previous_);
    }
    modifiers_ = 0;
    return false;
}

void GEVZoomRect::SetIdleCursor(QVXView& view, int modifiers) {
    // Bit 0x4 is the one CanStart refuses and Finished uses to choose the zoom mode.
    ShowCursor(view, modifiers, (modifiers & 0x4) ? 13 : 12);
}

void GEVZoomRect::SetDragCursor(QVXView& view, int modifiers) {
    ShowCursor(view, modifiers, 11);
}

void GEVZoomRect::Draw(QVXView& view) {
    if (!dragging_) {
        return;
    }
    view.GetMousePagePos(current_);
    GEVRect visible;
    view.get_VisibleRect(visible);
    const double V = visible.width;
    const double U = visible.height;
    double W = std::fabs(current_.x - start_.x);
    double H = std::fabs(current_.y - start_.y);
    // Enlarges the shorter side until the band has the proportions of the visible area. With 8 x 6
    // visible and a drag of 2 x 3, 24 > 12, so the width becomes 3 * 8 / 6 = 4.
    if (V * H > U * W) {
        W = H * V / U;
    } else if (V * H < U * W) {
        H = W * U / V;
    }
    GEVRect r{start_.x, start_.y, W, H};
    // The side was changed above, so the rectangle is laid out from start_ towards the mouse
    // instead of ending at it.
    if (current_.x < start_.x) {
        r.x -= W;
    }
    if (current_.y < start_.y) {
        r.y -= H;
    }
    GEVDeviceContext& dc = view.get_DC();
    dc.set_FillStyle({1, GEVColor{0, 0, 0, 30}});
    dc.set_LineStyle({1, 1, GEVColor{222, 222, 222, 255}});
    dc.DrawRect(r);
    result_ = r;
}

void GEVZoomRect::Finished(QVXView& view, HandlerEnd end) {
    if (end == HandlerEnd::Cancelled) {
        return;
    }
    GEVRect device;
    view.get_DC().PageToDeviceRect(result_, device);
    // A band that EndHandler emptied also lands here as a click, which keeps zero sizes away from
    // the divisions below.
    if (device.width < 5 && device.height < 5) {
        view.ZoomTo((modifiers_ & 0x4) ? 3 : 2, {result_.x, result_.y},
                    QVXView::ScrollPoint::AtCentre, 1.0);
        return;
    }
    GEVRect visible;
    view.get_VisibleRect(visible);
    // A 4 x 3 band in an 8 x 6 view gives ratios 2 and 2, so the zoom doubles. The smaller ratio
    // keeps the whole band visible if rounding makes them differ.
    const double factor = view.get_DC().get_Zoom() *
                          std::min(visible.width / result_.width, visible.height / result_.height);
    view.ZoomTo(1, {result_.x, result_.y}, QVXView::ScrollPoint::AtTopLeft, factor);
}
