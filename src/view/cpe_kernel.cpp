/*
 * Keeps the editor's polygons and carries out selection, editing, hit testing, export and drawing
 * on them. The polygon list owns the objects; the selected list, the current polygon, the current
 * control point and the nearest polygon are plain pointers into it, so a removal must clear them
 * first. Deleting, inserting a vertex and changing edge curvature save an undo step before they
 * touch anything, while the move methods leave that to their caller. Edits that change geometry
 * end by recomputing the overall bounds, and listeners hear of changes through the two callbacks.
 */
#include "view/cpe_kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "view/cpe_dc.h"

cPE_Kernel::cPE_Kernel(cPE_CoordTrans* coordTrans, uint32_t undoDepth)
    : coordTrans(coordTrans), undo(undoDepth) {}

cPE_Kernel::~cPE_Kernel() = default;

// polygonView_ mirrors the owning list as plain pointers and must be rebuilt whenever a polygon is
// added or removed, or it would keep dead pointers.
void cPE_Kernel::syncView() {
    polygonView_.clear();
    for (auto& p : polygons_) {
        polygonView_.push_back(p.get());
    }
}

double cPE_Kernel::modelTolerance() {
    if (!coordTrans) {
        return tolerance;
    }
    // Converting two device points and measuring between them cancels any page offset. At 2 device
    // pixels per model unit, a tolerance of 6 gives 3 model units.
    tGT_Point a;
    tGT_Point b;
    coordTrans->DeviceToModel({tolerance, 0}, a);
    coordTrans->DeviceToModel({0, 0}, b);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void cPE_Kernel::RecomputeBounds() {
    if (polygons_.empty()) {
        allBounds = cPE_Rect();
        return;
    }
    // Starts from a real polygon, so that the default rectangle does not enter the union.
    allBounds = polygons_[0]->bounds;
    for (auto& p : polygons_) {
        peRectUnion(allBounds, p->bounds);
    }
}

// The callback runs only when the polygon differs from the one last told. The first call always
// reports, even for null, because nothing has been told yet.
void cPE_Kernel::SetCurrent(cPE_Polygon* polygon) {
    current = polygon;
    if (!haveReported_ || reportedCurrent_ != polygon) {
        reportedCurrent_ = polygon;
        haveReported_ = true;
        if (onCurrentChanged) {
            onCurrentChanged(polygon);
        }
    }
}

// Keeps the rule that a polygon is listed in selected once, and only while its own selection is
// not empty. Call it after changing a polygon's selection.
void cPE_Kernel::RegisterSelected(cPE_Polygon* polygon) {
    auto it = std::find(selected.begin(), selected.end(), polygon);
    if (!polygon->selection.empty()) {
        if (it == selected.end()) {
            selected.push_back(polygon);
        }
    } else if (it != selected.end()) {
        selected.erase(it);
    }
}

void cPE_Kernel::unregisterSelected(cPE_Polygon* polygon) {
    selected.erase(std::remove(selected.begin(), selected.end(), polygon), selected.end());
}

void cPE_Kernel::removePolygon(cPE_Polygon* polygon) {
    unregisterSelected(polygon);
    // HasEdge needs the living polygon, so pointers into it are dropped before the erase below
    // destroys it.
    if (currentCtrl && polygon->HasEdge(currentCtrl->edge)) {
        currentCtrl = nullptr;
    }
    if (nearest == polygon) {
        nearest = nullptr;
    }
    if (current == polygon) {
        current = nullptr;
    }
    // Read before the next lines clear the pointer; afterwards, removing the reported polygon
    // would look as if none had been told.
    const bool wasReported = reportedCurrent_ != nullptr;
    if (reportedCurrent_ == polygon) {
        reportedCurrent_ = nullptr;
    }
    polygons_.erase(std::remove_if(polygons_.begin(), polygons_.end(),
                                   [&](const auto& p) { return p.get() == polygon; }),
                    polygons_.end());
    syncView();
    // The current polygon becomes none, told when one had been told.
    current = nullptr;
    if (wasReported) {
        reportedCurrent_ = nullptr;
        if (onCurrentChanged) {
            onCurrentChanged(nullptr);
        }
    }
}

int cPE_Kernel::AddPolygon(int count, const tPE_Point* points, cPE_Polygon::Outline outline) {
    auto polygon = std::make_unique<cPE_Polygon>(count, points, outline);
    return AddPolygonObject(polygon.release());
}

// Takes ownership of the polygon. Without a listener the result is 0, otherwise it is the
// listener's answer.
int cPE_Kernel::AddPolygonObject(cPE_Polygon* polygon) {
    polygons_.emplace_back(polygon);
    syncView();
    SetCurrent(polygon);
    RecomputeBounds();
    return onChanged ? onChanged(polygon) : 0;
}

// An id of -1 means the current polygon. DeleteSelection passes Skipped because it has already
// saved one step for the whole deletion.
bool cPE_Kernel::DeletePolygon(int id, OwnUndo undoStep) {
    cPE_Polygon* polygon = nullptr;
    if (id == -1) {
        polygon = current;
    } else {
        for (auto& p : polygons_) {
            if (p->id == id) {
                polygon = p.get();
                break;
            }
        }
    }
    if (!polygon) {
        return false;
    }
    if (undoStep == OwnUndo::Saved) {
        SaveUndo(7);
        // The deleted polygon is recorded whether or not it is selected, so that undo brings
        // it back.
        if (UndoStep* step = undo.Step(0)) {
            // A polygon already among the step's changed ones is not recorded a second time as
            // removed.
            const bool kept = std::any_of(step->changed.begin(), step->changed.end(),
                                          [&](const auto& c) { return c->id == polygon->id; });
            if (!kept) {
                step->removed.push_back(std::make_unique<cPE_Polygon>(*polygon));
            }
        }
    }
    // Told while the polygon still exists, so the listener can read it; the pointer is dead once
    // this method returns.
    if (onChanged) {
        onChanged(polygon);
    }
    removePolygon(polygon);
    RecomputeBounds();
    return true;
}

bool cPE_Kernel::DeleteSelection() {
    if (selected.empty()) {
        return false;
    }
    SaveUndo(4);
    dragMode = 0;
    // Works on a copy, because DeletePolygon takes entries out of selected during the loop.
    const std::vector<cPE_Polygon*> copy = selected;
    for (cPE_Polygon* p : copy) {
        // A polygon needs at least 2 vertices left. With 5 vertices, selecting 4 leaves 1 and
        // removes the whole polygon, while selecting 3 leaves 2 and removes just those. The casts
        // keep the subtraction signed.
        if (int(p->Vertices().size()) - int(p->selection.size()) < 2) {
            DeletePolygon(p->id, OwnUndo::Skipped);
        } else if (p->DeleteSelectedVertices() && onChanged) {
            onChanged(p);
        }
    }
    ClearSelection();
    RecomputeBounds();
    return true;
}

bool cPE_Kernel::InsertVertexAt(const tGT_Point& model) {
    cPE_Edge* edge = NearestEdge(model);
    if (!edge) {
        return false;
    }
    cPE_Polygon* polygon = PolygonOfEdge(edge);
    if (!polygon) {
        throw cPE_InternalError("cPE_Kernel::InsertVertexAt: an edge without polygon must never "
                                "occur");
    }
    // The polygon is listed before SaveUndo so that the step covers it even if nothing in it was
    // selected. ClearSelection then empties the list, and RegisterSelected lists it again only if
    // the insertion left a vertex selected.
    if (std::find(selected.begin(), selected.end(), polygon) == selected.end()) {
        selected.push_back(polygon);
    }
    SaveUndo(3);
    ClearSelection();
    dragMode = 1;
    polygon->InsertVertex(edge, model.x, model.y, insertStraight ? 26 : 10);
    polygon->CommitInsertion();
    RegisterSelected(polygon);
    RecomputeBounds();
    return true;
}

// Finds the closest candidate over all polygons and, as a side effect, sets nearest to its
// polygon; when nothing is found, nearest keeps its earlier value. A tolerance of 1 or less means
// no distance limit. On equal distances the earlier polygon wins.
template <class T, class Find>
T* cPE_Kernel::nearestOf(Find find) {
    const double limit =
        tolerance > 1.0 ? modelTolerance() : std::numeric_limits<double>::infinity();
    T* best = nullptr;
    double bestDistance = 0;
    for (auto& p : polygons_) {
        double d = 0;
        T* candidate = find(*p, d);
        if (candidate && d <= limit && (!best || d < bestDistance)) {
            best = candidate;
            bestDistance = d;
            nearest = p.get();
        }
    }
    return best;
}

cPE_Point* cPE_Kernel::NearestPoint(const tGT_Point& m) {
    return nearestOf<cPE_Point>(
        [&](const cPE_Polygon& p, double& d) { return p.NearestPoint(m.x, m.y, d); });
}

cPE_Edge* cPE_Kernel::NearestEdge(const tGT_Point& m) {
    return nearestOf<cPE_Edge>(
        [&](const cPE_Polygon& p, double& d) { return p.NearestEdge(m.x, m.y, d); });
}

cPE_Polygon* cPE_Kernel::NearestEdgePolygon(const tGT_Point& m) {
    cPE_Edge* e = NearestEdge(m);
    return e ? PolygonOfEdge(e) : nullptr;
}

// Searches in list order starting with from itself, so to find the next polygon under the same
// point a caller passes the one after the last hit. A from that is not in the list finds nothing.
cPE_Polygon* cPE_Kernel::PolygonAt(const tGT_Point& m, cPE_Polygon* from) {
    bool started = from == nullptr;
    for (auto& p : polygons_) {
        started = started || p.get() == from;
        if (started && p->ContainsPoint(m.x, m.y)) {
            return p.get();
        }
    }
    return nullptr;
}

cPE_Polygon* cPE_Kernel::PolygonOfPoint(const cPE_Point* point) {
    if (!point) {
        return nullptr;
    }
    for (auto& p : polygons_) {
        // Kind 0 is a vertex; any other kind is treated as a control point and found through its
        // edge.
        if (point->kind == 0 ? p->HasVertex(point)
                             : p->HasEdge(static_cast<const cPE_CtrlPnt*>(point)->edge)) {
            return p.get();
        }
    }
    return nullptr;
}

cPE_Polygon* cPE_Kernel::PolygonOfEdge(const cPE_Edge* edge) {
    for (auto& p : polygons_) {
        if (p->HasEdge(edge)) {
            return p.get();
        }
    }
    return nullptr;
}

// Steps through the list: null gives the first polygon, and the last one, or one not in the list,
// gives null.
cPE_Polygon* cPE_Kernel::NextPolygon(cPE_Polygon* after) {
    if (polygons_.empty()) {
        return nullptr;
    }
    if (!after) {
        return polygons_.front().get();
    }
    for (size_t i = 0; i < polygons_.size(); ++i) {
        if (polygons_[i].get() == after) {
            return i + 1 < polygons_.size() ? polygons_[i + 1].get() : nullptr;
        }
    }
    return nullptr;
}

bool cPE_Kernel::SelectPoint(cPE_Polygon* polygon, cPE_Point* point, Pick pick) {
    const bool toggle = pick == Pick::Toggle;
    bool changed = false;
    // Outside toggle mode a new pick replaces the old selection, even when the pick hits nothing.
    if (!toggleMode && !selected.empty()) {
        changed = ClearSelection();
    }
    if (!polygon || !point) {
        currentCtrl = nullptr;
        return changed;
    }
    if (point->kind != 0) {
        auto* ctrl = static_cast<cPE_CtrlPnt*>(point);
        // Toggling the control point that is already current drops it. This alone does not count
        // as a change in the result.
        currentCtrl = (toggle && currentCtrl == ctrl) ? nullptr : ctrl;
    }
    cPE_Vertex* vertex = polygon->VertexOf(point);
    if (!vertex) {
        return changed;
    }
    changed = polygon->ToggleSelected(vertex, pick) || changed;
    RegisterSelected(polygon);
    return changed;
}

bool cPE_Kernel::SelectInRect(const tGT_Rect& rect, PriorSelection prior, Pick pick) {
    bool any = false;
    for (auto& p : polygons_) {
        if (p->SelectInRect(rect, prior, pick)) {
            any = true;
            RegisterSelected(p.get());
        }
    }
    return any;
}

bool cPE_Kernel::SelectPolygon(cPE_Polygon* polygon) {
    if (!polygon) {
        return false;
    }
    const size_t before = polygon->selection.size();
    polygon->SelectAll();
    RegisterSelected(polygon);
    // Compares counts, so selecting an already fully selected polygon reports no change.
    return polygon->selection.size() != before;
}

bool cPE_Kernel::ClearSelection() {
    bool any = false;
    for (cPE_Polygon* p : selected) {
        // The call stands before the or, so every polygon is cleared even after one has reported a
        // change.
        any = p->ClearSelection() || any;
    }
    selected.clear();
    return any;
}

bool cPE_Kernel::IsSelected(const cPE_Point* point) {
    for (cPE_Polygon* p : selected) {
        if (p->IsInSelection(point)) {
            return true;
        }
    }
    return false;
}

// Saves no undo step, so a caller that wants one saves it before the first move. The move stands
// before the or so that no selected polygon is skipped.
bool cPE_Kernel::MoveSelectionBy(double dx, double dy) {
    bool moved = false;
    for (cPE_Polygon* p : selected) {
        moved = p->MoveSelected({dx, dy}) || moved;
    }
    RecomputeBounds();
    return moved;
}

bool cPE_Kernel::MoveControlBy(double dx, double dy) {
    if (!currentCtrl || !currentCtrl->edge) {
        return false;
    }
    cPE_Polygon* p = PolygonOfPoint(currentCtrl);
    if (!p) {
        return false;
    }
    p->MoveControl(currentCtrl, {dx, dy});
    RecomputeBounds();
    return true;
}

// Moves whole polygons, not just their selected vertices; one selected vertex is enough to list a
// polygon here.
bool cPE_Kernel::MovePolygonsBy(double dx, double dy) {
    for (cPE_Polygon* p : selected) {
        p->MoveBy(dx, dy);
    }
    RecomputeBounds();
    return !selected.empty();
}

int cPE_Kernel::SetSelectionCoordinates(double x, double y, bool setX, bool setY) {
    int n = 0;
    for (cPE_Polygon* p : selected) {
        n += p->SetSelectionCoordinates(x, y, setX, setY);
    }
    if (n > 0) {
        RecomputeBounds();
    }
    return n;
}

bool cPE_Kernel::ToggleCurve(cPE_Point* point, Edges made) {
    const bool makeCurve = made == Edges::Curved;
    cPE_Polygon* polygon = PolygonOfPoint(point);
    cPE_Vertex* v = polygon ? polygon->VertexOf(point) : nullptr;
    if (!v || (!v->nextEdge && !v->prevEdge)) {
        return false;
    }
    std::vector<cPE_Edge*> edges;
    if (v->nextEdge) {
        edges.push_back(v->nextEdge);
    }
    // When both sides are the same edge it is taken once.
    if (v->prevEdge && v->prevEdge != v->nextEdge) {
        edges.push_back(v->prevEdge);
    }
    const bool allCurve =
        std::all_of(edges.begin(), edges.end(), [](auto* e) { return e->IsCurve(); });
    const bool allStraight =
        std::none_of(edges.begin(), edges.end(), [](auto* e) { return e->IsCurve(); });
    // Returns before saving undo when nothing would change. A vertex with one curved and one
    // straight edge passes in either direction, and both edges end up alike.
    if ((allCurve && makeCurve) || (allStraight && !makeCurve)) {
        return false;
    }
    SaveUndo(9);
    for (cPE_Edge* e : edges) {
        if (makeCurve) {
            e->curve = 1;
            e->UpdateCoefficients();
            e->UpdateBounds();
        } else {
            e->ResetControlPoints(cPE_Edge::CurveReset::Forced);
        }
    }
    // Bounds are renewed from the inside out: the polygon first, then the union that reads it.
    polygon->RecomputeBounds();
    RecomputeBounds();
    return true;
}

bool cPE_Kernel::SelectionBounds(tGT_Rect& out) {
    bool any = false;
    for (cPE_Polygon* p : selected) {
        tGT_Rect r;
        if (p->SelectionBounds(r)) {
            if (!any) {
                // The first rectangle is copied, not united, as out may hold anything on entry; it
                // stays untouched when the result is false.
                out = r;
            } else {
                peRectUnion(out, r);
            }
            any = true;
        }
    }
    return any;
}

int cPE_Kernel::CommonCoordinates(double& x, double& y, bool& sameX, bool& sameY) {
    x = y = 0;
    sameX = sameY = true;
    int count = 0;
    bool haveFirst = false;
    for (cPE_Polygon* p : selected) {
        double px = 0, py = 0;
        bool sx = true, sy = true;
        const int n = p->CommonCoordinates(px, py, sx, sy);
        if (n == 0) {
            continue;
        }
        if (!haveFirst) {
            x = px;
            y = py;
            haveFirst = true;
        }
        sameX = sameX && sx && std::fabs(px - x) <= 0.1;
        sameY = sameY && sy && std::fabs(py - y) <= 0.1;
        count += n;
    }
    return count;
}

// The counts are in list order, so their positions serve as indexes for ExportPolygon as long as
// no polygon is added or removed in between.
void cPE_Kernel::PointCounts(std::vector<int>& counts) {
    counts.clear();
    for (auto& p : polygons_) {
        counts.push_back(p->PointCount());
    }
}

int cPE_Kernel::ExportPolygon(int index, std::vector<tPE_Point>& points, bool& closed) {
    // A bad index empties points but leaves closed as it was.
    if (index < 0 || size_t(index) >= polygons_.size()) {
        points.clear();
        return 0;
    }
    return polygons_[size_t(index)]->ExportPoints(points, closed);
}

void cPE_Kernel::DrawAll(cPE_DC& dc) {
    // Drawing a polygon may change the context's style, so the caller's is put back at the end.
    const tPE_Style* saved = dc.GetStyle();
    for (auto& p : polygons_) {
        const bool isSelected =
            std::find(selected.begin(), selected.end(), p.get()) != selected.end();
        p->Draw(dc, drawRect, isSelected);
    }
    dc.SetStyle(saved);
}

void cPE_Kernel::DrawSelection(cPE_DC& dc) {
    const tPE_Style* saved = dc.GetStyle();
    for (cPE_Polygon* p : selected) {
        p->DrawSelection(dc, allBounds);
    }
    dc.SetStyle(saved);
}

bool cPE_Kernel::Query(int kind) {
    switch (kind) {
    case 1:
        return undoCount > 0;
    case 8:
        return redoCount > 0;
    case 5:
        return true;
    case 6:
    case 7:
        return false;
    // Any kind not listed asks whether something is selected.
    default:
        return !selected.empty();
    }
}

void cPE_Kernel::FinishChange() {
    dragMode = 1;
    if (onChanged) {
        // Passes the current polygon, which may be null, so listeners must accept that.
        onChanged(current);
    }
}
