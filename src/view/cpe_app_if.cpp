/*
 * Turns mouse events and edit commands into calls on the polygon kernel and tells the host which
 * areas to repaint. Mouse positions and offsets are converted to model space first; when the
 * kernel reports a change, UpdateSelection compares the new selection bounds with the stored
 * frame. A drag runs through OnButtonDown, OnMouseMove and OnButtonUp, which share mouseState,
 * pressPos, lastPos and the kernel's dragMode.
 */
#include "view/cpe_app_if.h"

#include <algorithm>

#include "view/cpe_dc.h"

cPE_App_IF::cPE_App_IF(cPE_CoordTrans* ct, uint32_t undoDepth)
    : coordTrans(ct), kernel(ct, undoDepth) {}

// Without a coordTrans, device coordinates serve unchanged as model coordinates.
tGT_Point cPE_App_IF::toModel(double x, double y) {
    tGT_Point m{x, y};
    if (coordTrans) {
        coordTrans->DeviceToModel({x, y}, m);
    }
    return m;
}

// Subtracting the mapped origin cancels any translation. If x maps to 2x + 100, an offset of 5
// gives 110 - 100 = 10.
tGT_Point cPE_App_IF::modelDelta(double dx, double dy) {
    const tGT_Point a = toModel(dx, dy);
    const tGT_Point o = toModel(0, 0);
    return {a.x - o.x, a.y - o.y};
}

namespace {

// A shared edge counts as not inside, so two equal rectangles fail the test both ways.
bool strictlyInside(const tGT_Rect& inner, const tGT_Rect& outer) {
    return inner.xmin > outer.xmin && inner.ymin > outer.ymin && inner.xmax < outer.xmax &&
           inner.ymax < outer.ymax;
}

} // namespace

// Does nothing while tracking is off or no callback is set; frame and hasSelection then keep their
// old values.
void cPE_App_IF::UpdateSelection() {
    if (!frameTracking || !onInvalidate) {
        return;
    }
    tGT_Rect now{};
    const bool any = kernel.SelectionBounds(now);
    // A rectangle is skipped when the other one encloses it. With the old frame at 0 to 10 on both
    // axes, new bounds of 2 to 8 report only the old frame, while 5 to 15 report both. With
    // nothing selected, the new bounds are not reported.
    if (any && !strictlyInside(now, frame)) {
        onInvalidate(&now);
    }
    if (!strictlyInside(frame, now)) {
        const tGT_Rect old = frame;
        onInvalidate(&old);
    }
    // The frame is replaced only now because both tests above need the previous one.
    frame = cPE_Rect(now.xmin, now.ymin, now.xmax, now.ymax);
    hasSelection = any ? 1 : 0;
}

void cPE_App_IF::OnButtonDown(int flags, double x, double y) {
    pressFlags = TranslateModifiers(flags);
    mouseState = 1;
    if (pressFlags & 16) {
        kernel.toggleMode = 1;
    }
    // Both positions start at the press, so the first move is measured from there.
    lastPos = pressPos = {x, y};
}

void cPE_App_IF::OnMouseMove(int flags, double x, double y) {
    if (mouseState == 0) {
        return;
    }
    // If the first move did not start a drag, later ones only report hovering until the button is
    // released.
    if (mouseState == 4 && kernel.dragMode != 3) {
        if (onHover) {
            onHover(kernel.PolygonAt(toModel(x, y), nullptr));
        }
        return;
    }
    mouseState = 4;
    // The lookup uses the press position, since the pointer has already moved away from the point
    // that was grabbed.
    cPE_Point* pressed = kernel.NearestPoint(toModel(pressPos.x, pressPos.y));
    if (pressed && kernel.IsSelected(pressed) && kernel.dragMode != 3) {
        kernel.dragMode = 3;
        // Runs once per drag, before anything moves, and not again for each mouse step.
        kernel.SaveUndo(2);
    }
    if (kernel.dragMode == 3) {
        cPE_Point* at = kernel.NearestPoint(toModel(lastPos.x, lastPos.y));
        // The cast below relies on this kind check; other points, or none, go to DragTo, which
        // moves the selection.
        if (at && at->kind == 1) {
            const tGT_Point a = toModel(lastPos.x, lastPos.y);
            const tGT_Point b = toModel(x, y);
            kernel.currentCtrl = static_cast<cPE_CtrlPnt*>(at);
            if (kernel.MoveControlBy(b.x - a.x, b.y - a.y)) {
                UpdateSelection();
            }
        } else {
            DragTo(x, y);
        }
    } else if (onHover) {
        onHover(kernel.PolygonAt(toModel(x, y), nullptr));
    }
    // Must come after the move, which measures from lastPos. A press at 10 followed by moves to 13
    // and 17 gives steps of 3 and 4.
    lastPos = {x, y};
}

void cPE_App_IF::OnButtonUp() {
    // State 1 means the button went down and no move followed, so this is a click and toggles the
    // pressed point.
    if (mouseState == 1) {
        cPE_Point* p = kernel.NearestPoint(toModel(pressPos.x, pressPos.y));
        if (kernel.SelectPoint(kernel.PolygonOfPoint(p), p, cPE_Kernel::Pick::Toggle)) {
            UpdateSelection();
        }
    } else if (mouseState == 4) {
        kernel.FinishChange();
    }
    mouseState = 0;
    pressFlags = 0;
    kernel.toggleMode = 0;
    kernel.dragMode = 0;
    UpdateSelection();
}

void cPE_App_IF::Draw(cPE_DC& dc, const tGT_Rect* clip) {
    // A null clip leaves the kernel's drawRect as an earlier call set it. DrawSelection shares
    // that field and behaves the same way.
    if (clip) {
        kernel.drawRect = cPE_Rect(clip->xmin, clip->ymin, clip->xmax, clip->ymax);
    }
    kernel.DrawAll(dc);
}

void cPE_App_IF::DrawSelection(cPE_DC& dc, const tGT_Rect* clip) {
    if (clip) {
        kernel.drawRect = cPE_Rect(clip->xmin, clip->ymin, clip->xmax, clip->ymax);
    }
    kernel.DrawSelection(dc);
}

void cPE_App_IF::AddPolygon(int count, const tPE_Point* points, cPE_Polygon::Outline outline) {
    kernel.AddPolygon(count, points, outline);
    UpdateSelection();
}

bool cPE_App_IF::DeleteSelection() {
    const bool changed = kernel.DeleteSelection();
    if (changed) {
        UpdateSelection();
    }
    return changed;
}

bool cPE_App_IF::DeletePolygon(int id) {
    const bool deleted = kernel.DeletePolygon(id, cPE_Kernel::OwnUndo::Saved);
    if (deleted) {
        UpdateSelection();
    }
    return deleted;
}

bool cPE_App_IF::InsertVertexAt(double x, double y) {
    const bool inserted = kernel.InsertVertexAt(toModel(x, y));
    if (inserted) {
        UpdateSelection();
    }
    return inserted;
}

bool cPE_App_IF::SelectInRect(const tGT_Point corners[2], cPE_Kernel::PriorSelection prior,
                              cPE_Kernel::Pick pick) {
    const tGT_Point a = toModel(corners[0].x, corners[0].y);
    const tGT_Point b = toModel(corners[1].x, corners[1].y);
    const bool changed = kernel.SelectInRect(peRectOf(a.x, a.y, b.x, b.y), prior, pick);
    if (changed) {
        UpdateSelection();
    }
    return changed;
}

bool cPE_App_IF::SelectPolygon(cPE_Polygon* polygon) {
    const bool changed = kernel.SelectPolygon(polygon);
    if (changed) {
        UpdateSelection();
    }
    return changed;
}

// Takes a position, not an offset, and leaves lastPos alone; OnMouseMove advances it afterwards.
// Repeated calls without that would each measure from the same start.
bool cPE_App_IF::DragTo(double x, double y) {
    const tGT_Point a = toModel(lastPos.x, lastPos.y);
    const tGT_Point b = toModel(x, y);
    const bool moved = kernel.MoveSelectionBy(b.x - a.x, b.y - a.y);
    if (moved) {
        UpdateSelection();
    }
    return moved;
}

bool cPE_App_IF::MoveSelectionBy(double dx, double dy) {
    const tGT_Point d = modelDelta(dx, dy);
    const bool moved = kernel.MoveSelectionBy(d.x, d.y);
    if (moved) {
        UpdateSelection();
    }
    return moved;
}

// Does not set kernel.currentCtrl, which OnMouseMove assigns before its own control move.
bool cPE_App_IF::MoveControlBy(double dx, double dy) {
    const tGT_Point d = modelDelta(dx, dy);
    const bool moved = kernel.MoveControlBy(d.x, d.y);
    if (moved) {
        UpdateSelection();
    }
    return moved;
}

bool cPE_App_IF::MovePolygonsBy(double dx, double dy) {
    const tGT_Point d = modelDelta(dx, dy);
    const bool moved = kernel.MovePolygonsBy(d.x, d.y);
    if (moved) {
        UpdateSelection();
    }
    return moved;
}

bool cPE_App_IF::Undo() {
    const bool changed = kernel.Undo();
    if (changed) {
        UpdateSelection();
    }
    return changed;
}

bool cPE_App_IF::Redo() {
    const bool changed = kernel.Redo();
    if (changed) {
        UpdateSelection();
    }
    return changed;
}

const tPE_Point* cPE_App_IF::NearestPointAtDevice(double x, double y) {
    return kernel.NearestPoint(toModel(x, y));
}

bool cPE_App_IF::SelectNearest(double x, double y, cPE_Kernel::Pick pick) {
    cPE_Point* p = kernel.NearestPoint(toModel(x, y));
    if (kernel.SelectPoint(p ? kernel.PolygonOfPoint(p) : nullptr, p, pick)) {
        UpdateSelection();
    }
    // Reports whether a point was found, even if the selection did not change.
    return p != nullptr;
}
