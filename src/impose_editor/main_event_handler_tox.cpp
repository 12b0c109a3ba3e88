// The sheet view's standing handler: selection, panning and the view keys.
#include "impose_editor/main_event_handler_tox.h"

#include <cmath>

#include "impose_editor/go_delegates.h"
#include "impose_editor/imposed_view.h"
#include "infra/dbg_client.h"

namespace {
constexpr int kControl = 0x14;
} // namespace

MainEventHandlerTOX::MainEventHandlerTOX(ImposedView* view, GEVNotify* notify, int kind)
    : view_(view), notify_(notify), kind_(kind) {
    DBG_TRACE_SCOPE("MainEventHandlerTOX::MainEventHandlerTOX");
    if (view_)
        view_->RegisterEventHandler(this);
}

MainEventHandlerTOX::~MainEventHandlerTOX() {
    DBG_TRACE_SCOPE("MainEventHandlerTOX::~MainEventHandlerTOX");
    // The view's own handler takes over; this one is gone.
    if (view_ && view_->ActiveHandler() == this)
        view_->UnRegisterEventHandler(nullptr);
}

bool MainEventHandlerTOX::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    if (PansWith(view, modifiers)) {
        StartPan(view, p, modifiers);
        return true;
    }
    if (view_ && modifiers == 0 && view_->MarkDelegate()) {
        // The topmost movable mark under the point, on either surface: the back shows its
        // own side as it lies when turned, so a drag there moves the mark the same way.
        const auto& objects = view_->Objects();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            auto* placed = dynamic_cast<GOPlacedObject*>(*it);
            if (!placed || !placed->IsMark() || !placed->HitTest(view_->get_DC(), p))
                continue;
            const GOImpoSurface* s = view_->SurfaceAt(p);
            if (!s || !view_->MarkDelegate()->CanMove(placed->Placed()))
                continue;
            movingMark_ = true;
            moved_ = placed->Placed();
            moveStart_ = p;
            view.SetCursorId(16);
            return true;
        }
    }
    if (view_)
        view_->SelectAt(p, modifiers);
    return true;
}

bool MainEventHandlerTOX::OnButtonUp(QVXView& view, const GEVPoint& p, int) {
    if (!movingMark_)
        return false;
    movingMark_ = false;
    view.SetCursorId(1);
    // View inches with y downward into sheet points with y upward.
    const double dx = (p.x - moveStart_.x) * 72, dy = -(p.y - moveStart_.y) * 72;
    if (std::abs(dx) < 0.5 && std::abs(dy) < 0.5)
        return true;
    if (view_ && view_->MarkDelegate() && view_->MarkDelegate()->MoveMark(moved_, dx, dy) &&
        notify_)
        notify_->Event(L"ParamsModified", 1, 0, kind_);
    return true;
}

bool MainEventHandlerTOX::OnDoubleClick(QVXView& view, const GEVPoint& p, int modifiers) {
    // A double click on a surface zooms onto it; elsewhere it selects as a click does.
    if (view_ && !view_->SelectAt(p, modifiers)) {
        if (const GOImpoSurface* s = view_->SurfaceAt(p)) {
            const GEVRect b = const_cast<GOImpoSurface*>(s)->GetBounds();
            if (b.x <= p.x && p.x < b.x + b.width && b.y <= p.y && p.y < b.y + b.height)
                view.ZoomTo(3, p, QVXView::ScrollPoint::AtCentre, 1.0);
        }
    }
    return true;
}

bool MainEventHandlerTOX::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    const bool consumed = HandCursorForAlt(view, key);
    if (key.kind == 1 && key.modifiers == 0 && view_) {
        switch (key.code) {
        case 'F':
            view.ZoomTo(5);
            return true;
        case 'H':
            view.ZoomTo(6);
            return true;
        case 'L':
            view.ZoomTo(7);
            return true;
        case 'M':
            view_->StartTapeMeasure();
            return true;
        case 'Z':
            view_->StartZoomRect();
            return true;
        default:
            break;
        }
    }
    if (key.kind == 2 && key.modifiers == kControl && ZoomByKey(view, key.code))
        return true;
    return consumed;
}

bool MainEventHandlerTOX::OnMouseMove(QVXView& view, const GEVPoint&, int modifiers) {
    SetCursor(view, PansWith(view, modifiers) ? 16 : 1);
    return false;
}
