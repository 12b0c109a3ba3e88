/*
 * Edits polygons in a page view through its own mouse loops, with one kernel inside appIF holding
 * the polygons and their selection. The first press builds the adapters and loads the owner's
 * polygons; later presses go through handleClick, which splits them into drags, clicks on a
 * polygon and clicks on empty space. Changes reach the screen by InvalidateRect, after which the
 * host calls back into draw. While dc->xorMode is set both of these return at once, so code that
 * sets the flag must clear it before it asks for a repaint. EndEditing hands the polygons back to
 * the owner and drops the adapters.
 */
#include "view/polygon_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "view/graphic_handler.h"

bool IntersectDeviceRects(AVDevRect& r, const AVDevRect* clip) {
    if (!clip)
        return true;
    const AVDevRect i{std::max(r.left, clip->left), std::max(r.top, clip->top),
                      std::min(r.right, clip->right), std::min(r.bottom, clip->bottom)};
    // Rectangles that only touch count as empty: 0 to 10 against 10 to 20 gives left 10 and right
    // 10, so the result is false and r keeps its old value.
    if (i.right <= i.left || i.bottom <= i.top)
        return false;
    r = i;
    return true;
}

PolygonEditor::PolygonEditor(GraphicHandler* owner, Creation creation)
    : owner(owner), creationAllowed(creation == Creation::Allowed ? 1 : 0) {}

// Unregisters only the drawing callback, which would otherwise be called with a dangling editor
// pointer. The polygons are not handed to the owner here; that takes EndEditing.
PolygonEditor::~PolygonEditor() {
    if (drawProc) {
        AVAppUnregisterForPageViewDrawingEx(drawProc, this);
        ASCallbackDestroy(drawProc);
    }
}

void PolygonEditor::StartEditing() {
    drawing = 1;
    // A repeated call keeps the existing registration, so the editor is not drawn twice. Until the
    // first press has made appIF, the callback has nothing to draw.
    if (!drawProc) {
        drawProc = ASCallbackCreateProto(&PolygonEditor::drawProcedure);
        AVAppRegisterForPageViewDrawing(drawProc, this);
    }
}

void PolygonEditor::EndEditing(EditEnd end) {
    if (drawProc) {
        // The registration with this editor's data: another editor's stays.
        AVAppUnregisterForPageViewDrawingEx(drawProc, this);
        // The callback is destroyed only after it is unregistered, so the host holds no pointer to
        // a dead one. The null lets StartEditing register again.
        ASCallbackDestroy(drawProc);
        drawProc = nullptr;
    }
    if (drawing && owner && appIF) {
        appIF->kernel.RecomputeBounds();
        // The bounds are copied because the kernel goes away with appIF, yet the area must be
        // repainted after that to remove the editor's drawing.
        const tGT_Rect bounds = appIF->kernel.allBounds;
        owner->EndEdit(appIF.get(), end);
        // appIF goes before coordTrans, whose raw pointer it was given. With dc gone too, no
        // xorMode can hold back the InvalidateRect below.
        appIF.reset();
        coordTrans.reset();
        dc.reset();
        pendingStart.reset();
        InvalidateRect(bounds);
    }
    drawing = 0;
}

void PolygonEditor::drawProcedure(AVPageView pageView, AVDevRect* update, void* data) {
    if (data && update)
        static_cast<PolygonEditor*>(data)->draw(pageView, *update);
}

AVDevRect PolygonEditor::aperture() {
    AVDevRect r{};
    AVPageViewGetAperture(owner->pageView, &r);
    return r;
}

AVDevRect PolygonEditor::deviceRectOf(const tGT_Rect& model) {
    tGT_Point a, b;
    owner->ModelToDevice({model.xmin, model.ymin}, a);
    owner->ModelToDevice({model.xmax, model.ymax}, b);
    // The y axes may run in opposite directions, so the corner with the model's ymin can have the
    // larger device y. Taking the minimum and maximum keeps left <= right and top <= bottom, which
    // IntersectDeviceRects needs.
    return AVDevRect{AVDevCoord(std::min(a.x, b.x)), AVDevCoord(std::min(a.y, b.y)),
                     AVDevCoord(std::max(a.x, b.x)), AVDevCoord(std::max(a.y, b.y))};
}

// Device y grows downwards, so the bottom edge is paired with the left one to give the lower model
// corner.
tGT_Rect PolygonEditor::modelRectOf(const AVDevRect& device) {
    cPE_CoordTransPDF convert(owner);
    tGT_Point a, b;
    convert.DeviceToModel({double(device.left), double(device.bottom)}, a);
    convert.DeviceToModel({double(device.right), double(device.top)}, b);
    return peRectOf(a.x, a.y, b.x, b.y);
}

void PolygonEditor::draw(AVPageView pageView, const AVDevRect& update) {
    // The host reports the drawing of other page views as well, hence the comparison. During an
    // XOR drag an ordinary drawing would upset the pairs of drawings that cancel each other.
    if (!owner || !dc || !appIF || dc->xorMode || pageView != owner->pageView)
        return;
    AVDevRect r = update;
    const AVDevRect visible = aperture();
    if (!IntersectDeviceRects(r, &visible))
        return;
    const tGT_Rect clip = modelRectOf(r);
    appIF->Draw(*dc, &clip);
    // The pending start is not yet part of a polygon in the kernel, so appIF->Draw can't show it.
    if (pendingStart)
        dc->DrawHandle(pendingStart->x, pendingStart->y, PESelection::Selected);
}

void PolygonEditor::InvalidateRect(const tGT_Rect& model) {
    if (!owner || !owner->pageView || (dc && dc->xorMode))
        return;
    AVDevRect r = deviceRectOf(model);
    // The margin makes room for handles, which reach beyond the model bounds. It also gives a
    // single point an area: device point (50, 60) becomes 40, 50, 70, 70 less the right margin's
    // excess, that is 40 to 60 by 50 to 70, where an empty rectangle would fail the intersection.
    r.left -= 10;
    r.top -= 10;
    r.right += 10;
    r.bottom += 10;
    const AVDevRect visible = aperture();
    if (IntersectDeviceRects(r, &visible))
        AVPageViewInvalidateRect(owner->pageView, &r);
}

void PolygonEditor::repaintPoint(const tGT_Point& p) {
    InvalidateRect(tGT_Rect{p.x, p.y, p.x, p.y});
}

void PolygonEditor::repaintPolygon(const cPE_Polygon& polygon) {
    InvalidateRect(polygon.bounds);
}

void PolygonEditor::removePendingStart() {
    if (!pendingStart)
        return;
    // The position is saved first, since the repaint must come after the reset; otherwise draw
    // could paint the handle again.
    const tGT_Point at{pendingStart->x, pendingStart->y};
    pendingStart.reset();
    repaintPoint(at);
}

void PolygonEditor::SetColor(const PDColorValueRec& colour, Redraw redraw) {
    // A colour may be set before the first press. The dc made here is then kept by OnMouseDown,
    // and the colour with it.
    if (!dc && owner && owner->pageView)
        dc = std::make_unique<cPE_DC_PDF>(owner->pageView, new cPE_CoordTransPDF(owner));
    if (!dc)
        return;
    dc->colour = colour;
    AVPageViewSetColor(dc->pageView, &dc->colour);
    if (redraw == Redraw::Now && !dc->xorMode && appIF) {
        const tGT_Rect all = modelRectOf(aperture());
        appIF->Draw(*dc, &all);
    }
}

void PolygonEditor::OnMouseDown(AVPageView pageView, AVDevCoord x, AVDevCoord y, int modifiers,
                                int clicks) {
    if (!owner)
        return;
    owner->pageView = pageView;
    if (dc)
        dc->xorMode = 0;
    else
        dc = std::make_unique<cPE_DC_PDF>(pageView, new cPE_CoordTransPDF(owner));
    // With an adapter in place the press is an edit. The very first press only loads and shows the
    // polygons and does not itself select or create anything.
    if (appIF) {
        handleClick(x, y, modifiers, clicks);
        return;
    }
    coordTrans = std::make_unique<cPE_CoordTransPDF>(owner);
    appIF = std::make_unique<cPE_App_IF_PDF>(coordTrans.get());
    appIF->onInvalidate = [this](const tGT_Rect* r) {
        if (r)
            InvalidateRect(*r);
    };
    appIF->kernel.tolerance = 5.0;
    // Nothing is repainted while the owner loads its polygons.
    appIF->frameTracking = 0;
    // Together with frameTracking this silences InvalidateRect during BeginEdit. The single
    // repaint of allBounds further down replaces the many small ones.
    dc->xorMode = 1;
    owner->BeginEdit(appIF.get());
    appIF->frameTracking = 1;
    dc->xorMode = 0;
    if (!appIF->kernel.Polygons().empty()) {
        appIF->kernel.RecomputeBounds();
        InvalidateRect(appIF->kernel.allBounds);
        AVPageViewDrawNow(pageView);
    }
}

void PolygonEditor::handleClick(AVDevCoord x, AVDevCoord y, int modifiers, int clicks) {
    cPE_Kernel& kernel = appIF->kernel;
    const bool shift = (modifiers & kShift) != 0;
    tGT_Point model;
    coordTrans->DeviceToModel({double(x), double(y)}, model);
    cPE_Point* hit = kernel.NearestPoint(model);
    cPE_Polygon* hitPolygon = hit ? kernel.PolygonOfPoint(hit) : kernel.NearestEdgePolygon(model);
    // A press on a point turns into a drag after 2 device units, any other press after 4. With no
    // hit at x = 100, the mouse at 103 is still a click and at 104 a drag.
    const int threshold = hit ? 2 : 4;

    // A drag starts when the mouse leaves the open square of the threshold about the press.
    bool down = false;
    // The loop holds control until the button is released or the threshold is reached, so down
    // means a drag and not merely a pressed button.
    while (AVSysMouseIsStillDown()) {
        AVDevCoord mx, my;
        AVPageViewGetMousePosition(owner->pageView, &mx, &my);
        if (std::abs(mx - x) >= threshold || std::abs(my - y) >= threshold) {
            down = true;
            break;
        }
    }
    if (hit && !shift)
        owner->Notify(hit->x, hit->y, 1, 1);

    if (down) {
        // Shift always gives the rubber band, even on a point, so that a band can be added to the
        // selection. Only a plain press on a point moves it.
        if (!hit || shift)
            rubberBand(x, y, shift);
        else
            dragPoint(hit, x, y);
        // A drag abandons a polygon of which only the first point was set.
        removePendingStart();
        ReportCoordinates();
        return;
    }

    if (hitPolygon) {
        if ((modifiers & kInsertModifier) && hit) {
            // The point is selected on its own before its edges change; toggleMode must be 0 or
            // the pick could act as a toggle. Shift asks for curved edges, no shift for straight
            // ones.
            kernel.toggleMode = 0;
            if (kernel.SelectPoint(hitPolygon, hit, cPE_Kernel::Pick::Select))
                appIF->UpdateSelection();
            if (kernel.ToggleCurve(hit,
                                   shift ? cPE_Kernel::Edges::Curved : cPE_Kernel::Edges::Straight))
                appIF->UpdateSelection();
        } else if (modifiers & kInsertModifier) {
            if (!shift)
                kernel.insertStraight = 1;
            appIF->InsertVertexAt(x, y);
        } else {
            kernel.toggleMode = shift ? 1 : 0;
            if (hit) {
                appIF->SelectNearest(x, y,
                                     shift ? cPE_Kernel::Pick::Toggle : cPE_Kernel::Pick::Select);
            } else if (!shift) {
                // Nothing lies near the point of an edge: this clears the selection.
                appIF->SelectNearest(x, y, cPE_Kernel::Pick::Select);
                appIF->SelectPolygon(hitPolygon);
            }
            // A double click on an end point closes an open polygon. It takes at least three
            // points and a selected first or last vertex; the first click of the pair has normally
            // made that selection.
            if (clicks > 1 && !shift && hit && !hitPolygon->closed &&
                hitPolygon->PointCount() > 2) {
                const auto& vs = hitPolygon->Vertices();
                const bool endSelected = !vs.empty() && (hitPolygon->IsInSelection(vs.front()) ||
                                                         hitPolygon->IsInSelection(vs.back()));
                if (endSelected) {
                    // The undo state is saved before the change, and the bounds are recomputed
                    // before the repaint, which reads them.
                    appIF->SaveUndo(3);
                    hitPolygon->Close();
                    kernel.RecomputeBounds();
                    repaintPolygon(*hitPolygon);
                }
            }
        }
        removePendingStart();
        // The clicked polygon becomes current, so if it is open the next click on empty space adds
        // a vertex to it.
        kernel.SetCurrent(hitPolygon);
    } else if (creationAllowed) {
        clickOnEmptySpace(x, y, modifiers);
    }
    ReportCoordinates();
}

// Four outcomes, tested in this order: a pending start becomes a two-point polygon, an open
// current polygon grows by a vertex, a new pending start is set, or the click only changes the
// selection.
void PolygonEditor::clickOnEmptySpace(AVDevCoord x, AVDevCoord y, int modifiers) {
    cPE_Kernel& kernel = appIF->kernel;
    const bool shift = (modifiers & kShift) != 0;
    const bool insert = (modifiers & kInsertModifier) != 0;
    tGT_Point m;
    owner->DeviceToModel({double(x), double(y)}, m);
    tGT_Point device{double(x), double(y)};
    cPE_Polygon* candidate = nullptr;
    // The insert modifier forces a new polygon. It drops any pending start and leaves candidate
    // null, so the click reaches the third branch below even if an open polygon is current.
    if (insert) {
        if (pendingStart)
            removePendingStart();
        else
            InvalidateRect(appIF->frame);
    } else if (!pendingStart && kernel.current && !kernel.current->closed) {
        candidate = kernel.current;
    }
    if (shift && (pendingStart || candidate)) {
        bool haveRef = false;
        tGT_Point ref;
        if (pendingStart) {
            ref = {pendingStart->x, pendingStart->y};
            haveRef = true;
        } else {
            bool sameX = false, sameY = false;
            haveRef = kernel.CommonCoordinates(ref.x, ref.y, sameX, sameY) == 1;
        }
        if (haveRef) {
            // Shift keeps the new segment level or upright, whichever is nearer. From (10, 10) a
            // click at model (13, 20) differs by 3 and 10, so x is set to 10 and the point becomes
            // (10, 20).
            if (std::fabs(m.y - ref.y) >= std::fabs(m.x - ref.x))
                m.x = ref.x;
            else
                m.y = ref.y;
            // The device position must follow the adjusted point, because SelectNearest below
            // searches there for the new vertex.
            owner->ModelToDevice(m, device);
        }
    }
    if (pendingStart) {
        const tPE_Point pts[2] = {{{pendingStart->x, pendingStart->y}, 0}, {{m.x, m.y}, 0}};
        auto* polygon = new cPE_Polygon(2, pts, cPE_Polygon::Outline::Open);
        appIF->AddPolygonObject(polygon);
        appIF->SelectNearest(device.x, device.y, cPE_Kernel::Pick::Select);
        repaintPolygon(*polygon);
        pendingStart.reset();
    } else if (candidate) {
        appIF->SaveUndo(3);
        candidate->InsertVertex(nullptr, m.x, m.y, 4);
        candidate->CommitInsertion();
        kernel.RecomputeBounds();
        repaintPolygon(*candidate);
        kernel.toggleMode = 0;
        // The new vertex is taken as the last one, which relies on the insertion having appended
        // it. Selecting it makes it the reference for the next shift click.
        if (kernel.SelectPoint(candidate, candidate->Vertices().back(), cPE_Kernel::Pick::Select))
            appIF->UpdateSelection();
    } else if (kernel.Polygons().empty() || insert) {
        kernel.toggleMode = 0;
        appIF->SelectNearest(x, y, cPE_Kernel::Pick::Select);
        pendingStart = std::make_unique<cPE_Point>(m.x, m.y, 0);
        repaintPoint(m);
    } else {
        kernel.toggleMode = 0;
        appIF->SelectNearest(x, y, cPE_Kernel::Pick::Select);
    }
}

namespace {

// Hands every new mouse position to follow while the button is down, and the release position
// last; mx, my end at the release position.
template <typename Follow>
void trackMouse(AVPageView pv, AVDevCoord& mx, AVDevCoord& my, Follow&& follow) {
    while (AVSysMouseIsStillDown()) {
        AVPageViewGetMousePosition(pv, &mx, &my);
        follow(mx, my);
    }
    AVPageViewGetMousePosition(pv, &mx, &my);
    // The final call covers movement between the last poll and the release, and the case where the
    // loop body never ran.
    follow(mx, my);
}

} // namespace

// The outline is drawn by inversion, so inverting the same rectangle a second time removes it.
// Every outline shown must therefore be inverted exactly once more, with unchanged coordinates.
void PolygonEditor::rubberBand(AVDevCoord x, AVDevCoord y, bool shift) {
    AVPageView pv = owner->pageView;
    auto band = [&](AVDevCoord bx, AVDevCoord by) {
        return AVDevRect{std::min(x, bx), std::min(y, by), std::max(x, bx), std::max(y, by)};
    };
    // Both sides must be zero for the band to count as empty. A purely horizontal drag still shows
    // a line.
    auto empty = [](const AVDevRect& r) { return r.right <= r.left && r.bottom <= r.top; };
    AVDevRect shown = band(x, y);
    AVDevCoord lastX = x, lastY = y;
    auto follow = [&](AVDevCoord mx, AVDevCoord my) {
        if (mx == lastX && my == lastY)
            return;
        if (!empty(shown))
            AVPageViewInvertRectOutline(pv, &shown);
        shown = band(mx, my);
        AVPageViewInvertRectOutline(pv, &shown);
        lastX = mx;
        lastY = my;
    };
    AVDevCoord mx = x, my = y;
    trackMouse(pv, mx, my, follow);
    // The band goes whether or not it selects anything.
    if (!empty(shown))
        AVPageViewInvertRectOutline(pv, &shown);
    // A drag that returns to its start selects nothing and leaves the earlier selection alone.
    if (mx == x && my == y)
        return;
    // Lower left corner first, then upper right, in device units where the lower edge has the
    // larger y. A drag from (50, 80) to (20, 30) gives (20, 80) and (50, 30).
    const tGT_Point corners[2] = {{double(std::min(x, mx)), double(std::max(y, my))},
                                  {double(std::max(x, mx)), double(std::min(y, my))}};
    cPE_Kernel& kernel = appIF->kernel;
    kernel.toggleMode = shift ? 1 : 0;
    appIF->SelectInRect(
        corners, shift ? cPE_Kernel::PriorSelection::Kept : cPE_Kernel::PriorSelection::Cleared,
        cPE_Kernel::Pick::Select);
    kernel.toggleMode = 0;
    cPE_Polygon* current = nullptr;
    // The first open polygon with a selected point becomes current and can be extended by a click;
    // if there is none, current is cleared.
    for (cPE_Polygon* p : kernel.Polygons()) {
        if (!p->closed && !p->Selection().empty()) {
            current = p;
            break;
        }
    }
    kernel.SetCurrent(current);
}

void PolygonEditor::dragPoint(cPE_Point* hit, AVDevCoord x, AVDevCoord y) {
    cPE_Kernel& kernel = appIF->kernel;
    AVPageView pv = owner->pageView;
    // A point that is already selected keeps the whole selection, so several points move together.
    if (!kernel.IsSelected(hit)) {
        kernel.toggleMode = 0;
        appIF->SelectNearest(x, y, cPE_Kernel::Pick::Select);
    }
    // Saved once before the loop, so one undo takes back the entire drag rather than a single
    // mouse step.
    appIF->SaveUndo(2);
    // The frame from before the move marks the area where the old outline has to be cleared after
    // the drag.
    const tGT_Rect captured = appIF->frame;
    appIF->frameTracking = 0;
    dc->xorMode = 1;
    const bool control = hit->kind == 1;
    if (control) {
        kernel.toggleMode = 1;
        appIF->SelectNearest(x, y, cPE_Kernel::Pick::Select);
    }
    const tGT_Rect visible = modelRectOf(aperture());
    AVDevCoord lastX = x, lastY = y;
    auto follow = [&](AVDevCoord mx, AVDevCoord my) {
        if (mx == lastX && my == lastY)
            return;
        // In XOR mode the first drawing erases the selection at its old place and the second shows
        // it at the new one, so nothing may move it outside this pair.
        appIF->DrawSelection(*dc, &visible);
        if (control)
            appIF->MoveControlBy(mx - lastX, my - lastY);
        else
            appIF->MoveSelectionBy(mx - lastX, my - lastY);
        appIF->DrawSelection(*dc, &visible);
        owner->Notify(hit->x, hit->y, 1, 1);
        lastX = mx;
        lastY = my;
    };
    AVDevCoord mx = x, my = y;
    trackMouse(pv, mx, my, follow);
    kernel.toggleMode = 0;
    // XOR mode ends first, since InvalidateRect does nothing while it is set.
    dc->xorMode = 0;
    InvalidateRect(captured);
    appIF->frameTracking = 1;
    appIF->UpdateSelection();
}

bool PolygonEditor::HandleKey(int key, int modifiers) {
    if (!appIF)
        return false;
    if (key >= ASKEY_LEFT && key <= ASKEY_DOWN) {
        // With nothing to move the arrow key still counts as handled, so the host doesn't act on
        // it.
        if (!appIF->kernel.Query(4))
            return true;
        // The step is in device units, as in a mouse drag, so moving up is a negative y.
        const double step = (modifiers & kShift) ? 5 : 1;
        appIF->SaveUndo(2);
        switch (key) {
        case ASKEY_LEFT:
            appIF->MoveSelectionBy(-step, 0);
            break;
        case ASKEY_RIGHT:
            appIF->MoveSelectionBy(step, 0);
            break;
        case ASKEY_UP:
            appIF->MoveSelectionBy(0, -step);
            break;
        default:
            appIF->MoveSelectionBy(0, step);
            break;
        }
        ReportCoordinates();
        return true;
    }
    if (key == ASKEY_DELETE) {
        appIF->DeleteSelection();
        return true;
    }
    return false;
}

void PolygonEditor::DoCommand(int command) {
    if (!appIF)
        return;
    switch (command) {
    case kUndo:
        appIF->Undo();
        break;
    case kDelete:
        // A pending start is deleted before any selection, and CanDoCommand accepts either one to
        // match.
        if (pendingStart)
            removePendingStart();
        else
            appIF->DeleteSelection();
        break;
    case kRedo:
        appIF->Redo();
        break;
    default:
        break;
    }
}

bool PolygonEditor::CanDoCommand(int command) {
    if (!appIF)
        return false;
    switch (command) {
    case kUndo:
        return appIF->kernel.Query(1);
    case kHasSelection:
        return appIF->kernel.Query(3);
    case kDelete:
        return pendingStart || appIF->kernel.Query(4);
    case kRedo:
        return appIF->kernel.Query(8);
    default:
        return false;
    }
}

void PolygonEditor::SetCoordinates(double x, double y, bool setX, bool setY) {
    if (!appIF)
        return;
    // Without a pending start the values go to the selected points, after an undo state is saved.
    // A pending start is changed directly and saves none.
    if (!pendingStart) {
        appIF->SaveUndo(2);
        if (appIF->kernel.SetSelectionCoordinates(x, y, setX, setY) > 0)
            appIF->UpdateSelection();
        return;
    }
    const tGT_Point old{pendingStart->x, pendingStart->y};
    if (setX)
        pendingStart->x = x;
    if (setY)
        pendingStart->y = y;
    // One rectangle spans the old and the new position, so the handle is erased and drawn in a
    // single repaint.
    InvalidateRect(peRectOf(old.x, old.y, pendingStart->x, pendingStart->y));
}

void PolygonEditor::ReportCoordinates() {
    if (!owner || !owner->callback)
        return;
    if (pendingStart) {
        owner->Notify(pendingStart->x, pendingStart->y, 1, 1);
        return;
    }
    if (!appIF)
        return;
    double x = 0, y = 0;
    bool sameX = false, sameY = false;
    const int n = appIF->kernel.CommonCoordinates(x, y, sameX, sameY);
    // The flags tell the owner which coordinate is valid for the selection; with no points counted
    // both are 0.
    owner->Notify(x, y, n > 0 && sameX, n > 0 && sameY);
}
