/*
 * Owns the vertices and edges of one outline and links them to each other by raw pointers, so an
 * edge leads to its two ends and a vertex to the edges before and after it. Point arrays are the
 * common route in: construction, copying and closing all end in build, which checks an array
 * before it replaces anything. Insertion takes two steps: InsertVertex links in a pending vertex,
 * and CommitInsertion moves it into the owning lists. Edits that change those lists must refresh
 * the raw-pointer views, the bounds and any selection entry that points to a removed vertex.
 */
#include "view/cpe_polygon.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "view/cpe_dc.h"

namespace {

int32_t g_nextId = 0;

// The coordinates are written directly, so the data derived from them has to be refreshed here,
// after the curve flag is set. The kind of a and b is not looked at.
void setControls(cPE_Edge* e, const tPE_Point& a, const tPE_Point& b) {
    e->c1.x = a.x;
    e->c1.y = a.y;
    e->c2.x = b.x;
    e->c2.y = b.y;
    e->curve = 1;
    e->UpdateCoefficients();
    e->UpdateBounds();
}

// A missing item gives list.size(), which DeleteVertex tests to refuse a vertex that is not in
// this polygon.
template <class T>
size_t indexOf(const std::vector<std::unique_ptr<T>>& list, const T* item) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == item) {
            return i;
        }
    }
    return list.size();
}

} // namespace

cPE_Polygon::cPE_Polygon(int count, const tPE_Point* points, Outline outline) : id(0) {
    // The id is drawn only after build has succeeded, so an array that throws uses up no id.
    build(count, points, outline);
    id = g_nextId++;
}

cPE_Polygon::cPE_Polygon(const cPE_Polygon& other)
    : id(other.id), name(other.name), tag(other.tag), userValue(other.userValue) {
    std::vector<tPE_Point> pts;
    bool isClosed = false;
    other.ExportPoints(pts, isClosed);
    build(int(pts.size()), pts.data(), isClosed ? Outline::Closed : Outline::Open);
    // Same structure, so the same positions: the selection maps by index, in its own order.
    // One pass over the source's vertices looks each up among the selected ones (a search per
    // selected vertex would cost a whole selection of a long outline n squared; a map of all
    // vertices would cost an allocation per vertex on every copy the undo makes).
    if (!other.selection.empty()) {
        // Maps each selected vertex to its rank in the selection. With v3 and then v1 selected,
        // the pass below meets v1 first and fills slot 1, then v3 fills slot 0, so the copy again
        // lists v3 before v1.
        std::unordered_map<const cPE_Vertex*, size_t> order;
        order.reserve(other.selection.size());
        for (size_t k = 0; k < other.selection.size(); ++k) {
            order.emplace(other.selection[k], k);
        }
        std::vector<cPE_Vertex*> mapped(other.selection.size(), nullptr);
        for (size_t i = 0; i < other.vertices_.size() && i < vertices_.size(); ++i) {
            auto it = order.find(other.vertices_[i].get());
            if (it != order.end()) {
                mapped[it->second] = vertices_[i].get();
            }
        }
        // A slot stays null when a selected pointer was not found among the source's vertices; it
        // is dropped and the rest close up in order.
        for (cPE_Vertex* v : mapped) {
            if (v) {
                selection.push_back(v);
            }
        }
    }
    // Must follow build, which sets selBounds to the bounds of the whole outline.
    selBounds = other.selBounds;
}

cPE_Polygon::~cPE_Polygon() = default;

// The selection and pendingOldEdge_ point into the lists emptied here, so they are reset along
// with them. The final syncViews leaves the views empty instead of pointing to destroyed objects.
void cPE_Polygon::clear() {
    selection.clear();
    pendingFirst_.reset();
    pendingSecond_.reset();
    pendingVertex_.reset();
    pendingOldEdge_ = nullptr;
    pending = false;
    edges_.clear();
    vertices_.clear();
    syncViews();
}

// Needed after every change to the owning lists, because HasVertex, HasEdge, SelectAll and callers
// of Vertices() read the views. Growing an owning list moves only the unique_ptrs, so pointers to
// surviving vertices and edges stay valid.
void cPE_Polygon::syncViews() {
    vertexView_.clear();
    vertexView_.reserve(vertices_.size());
    for (auto& v : vertices_) {
        vertexView_.push_back(v.get());
    }
    edgeView_.clear();
    edgeView_.reserve(edges_.size());
    for (auto& e : edges_) {
        edgeView_.push_back(e.get());
    }
}

// All checks come before clear(), so a rejected array leaves an existing polygon as it was. Name,
// tag, user value and id are not touched, which lets Close rebuild in place.
void cPE_Polygon::build(int count, const tPE_Point* pts, Outline outline) {
    if (count < 2 || !pts) {
        throw cPE_PointArrayError("point array too short", cPE_PointArrayError::Fault::Count,
                                  uint32_t(count), 0);
    }
    // This also makes the read of pts[i - 1] below valid: a control point can then be met only at
    // index 1 or later.
    if (pts[0].kind != 0) {
        throw cPE_PointArrayError("point array must start with a vertex",
                                  cPE_PointArrayError::Fault::Kind, 0, pts[0].kind);
    }
    int vertexCount = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t k = pts[i].kind;
        if (k == 0) {
            ++vertexCount;
            continue;
        }
        // A control point pair directly after a vertex, then a vertex or the end.
        const bool pairStart = k == 1 && pts[i - 1].kind == 0 && i + 1 < count &&
                               pts[i + 1].kind == 1 && (i + 2 == count || pts[i + 2].kind == 0);
        if (!pairStart) {
            throw cPE_PointArrayError("malformed control point", cPE_PointArrayError::Fault::Kind,
                                      0, k);
        }
        // Steps over the second control point, and the loop's own increment goes on to the next
        // vertex. For kinds 0 1 1 0 the pair is found at 1, i becomes 2, and the loop continues at
        // 3.
        ++i;
    }
    // The count check at the top does not cover this: kinds 0 1 1 are three points but a single
    // vertex.
    if (vertexCount < 2) {
        throw cPE_PointArrayError("fewer than two vertices", cPE_PointArrayError::Fault::Count,
                                  uint32_t(count), 0);
    }
    clear();
    closed = outline == Outline::Closed;
    std::vector<int> controlsAfter; // index of the first control point after each vertex, or -1
    controlsAfter.reserve(size_t(vertexCount));
    vertices_.reserve(size_t(vertexCount));
    edges_.reserve(size_t(vertexCount));
    for (int i = 0; i < count; ++i) {
        if (pts[i].kind == 0) {
            vertices_.push_back(std::make_unique<cPE_Vertex>(pts[i].x, pts[i].y));
            controlsAfter.push_back(-1);
        } else {
            // i is the first of a checked pair, and the extra increment skips its partner.
            controlsAfter.back() = i;
            ++i;
        }
    }
    const size_t n = vertices_.size();
    // A closed outline of 4 vertices gets 4 edges, the last running from vertex 3 back to vertex 0
    // through the modulo below. An open one gets 3, and the modulo never wraps.
    const size_t edgeCount = closed ? n : n - 1;
    for (size_t i = 0; i < edgeCount; ++i) {
        cPE_Vertex* s = vertices_[i].get();
        cPE_Vertex* e = vertices_[(i + 1) % n].get();
        auto edge = std::make_unique<cPE_Edge>(s, e);
        s->nextEdge = edge.get();
        e->prevEdge = edge.get();
        // Control points after the last vertex of an open outline pass the checks but are not
        // used, since no edge starts there.
        if (controlsAfter[i] >= 0) {
            setControls(edge.get(), pts[controlsAfter[i]], pts[controlsAfter[i] + 1]);
        }
        edges_.push_back(std::move(edge));
    }
    syncViews();
    RecomputeBounds();
    selBounds = bounds;
}

// Works from the edges' stored bounds, so these must be current before the call. While a split is
// pending, the edge being split is left out and the two pending edges count in its place.
void cPE_Polygon::RecomputeBounds() {
    bool first = true;
    auto add = [&](const tGT_Rect& r) {
        // The first rectangle replaces the old bounds instead of being joined to them; otherwise
        // the box could grow but never shrink.
        if (first) {
            bounds = cPE_Rect(r.xmin, r.ymin, r.xmax, r.ymax);
            first = false;
        } else {
            peRectUnion(bounds, r);
        }
    };
    for (auto& e : edges_) {
        if (e.get() != pendingOldEdge_) {
            add(e->bounds);
        }
    }
    if (pendingFirst_) {
        add(pendingFirst_->bounds);
    }
    if (pendingSecond_) {
        add(pendingSecond_->bounds);
    }
    if (first) {
        bounds = cPE_Rect();
    }
}

// Writes the form that build reads. A closed outline of three vertices whose closing edge alone is
// curved gives kinds 0 0 0 1 1 and returns 5, the final pair belonging to the edge back to the
// first vertex.
int cPE_Polygon::ExportPoints(std::vector<tPE_Point>& out, bool& closedOut) const {
    out.clear();
    out.reserve(size_t(PointCount()));
    for (const auto& v : vertices_) {
        out.push_back(tPE_Point{{v->x, v->y}, 0});
        if (v->nextEdge && v->nextEdge->IsCurve()) {
            out.push_back(tPE_Point{{v->nextEdge->c1.x, v->nextEdge->c1.y}, 1});
            out.push_back(tPE_Point{{v->nextEdge->c2.x, v->nextEdge->c2.y}, 1});
        }
    }
    closedOut = closed;
    return int(out.size());
}

int cPE_Polygon::PointCount() const {
    int n = int(vertices_.size());
    for (const auto& e : edges_) {
        n += e->IsCurve() ? 2 : 0;
    }
    return n;
}

// Neighbouring vertices are linked to the new edges at once, but edges_, vertices_ and their views
// stay as they are until CommitInsertion. Flag 4 wins over flag 1, and flags 8 and 16 matter only
// for a split.
void cPE_Polygon::InsertVertex(cPE_Edge* edge, double x, double y, int flags) {
    // There is room for one pending insertion, so an earlier one is committed before its members
    // are overwritten.
    if (pending) {
        CommitInsertion();
    }
    pendingVertex_ = std::make_unique<cPE_Vertex>(x, y);
    cPE_Vertex* nv = pendingVertex_.get();
    pendingOldEdge_ = nullptr;
    if (flags & 4) {
        pendingMode_ = 4;
        cPE_Vertex* last = edges_.empty() ? vertices_.back().get() : edges_.back()->end;
        pendingFirst_ = std::make_unique<cPE_Edge>(last, nv);
        last->nextEdge = pendingFirst_.get();
        nv->prevEdge = pendingFirst_.get();
    } else if (flags & 1) {
        pendingMode_ = 1;
        cPE_Vertex* first = vertices_.front().get();
        pendingFirst_ = std::make_unique<cPE_Edge>(nv, first);
        nv->nextEdge = pendingFirst_.get();
        first->prevEdge = pendingFirst_.get();
    } else {
        pendingMode_ = 0;
        if (!edge) {
            edge = edges_.back().get();
        }
        // The split edge stays alive in edges_ until the commit, which uses it to find the slot to
        // replace.
        pendingOldEdge_ = edge;
        cPE_Vertex* s = edge->start;
        cPE_Vertex* e = edge->end;
        pendingFirst_ = std::make_unique<cPE_Edge>(s, nv);
        pendingSecond_ = std::make_unique<cPE_Edge>(nv, e);
        // Splits the cubic at t by repeated interpolation. For points (0,0), (0,4), (4,4), (4,0)
        // and t = 0.5, q0 to q2 are (0,2), (2,4), (4,2), r0 and r1 are (1,3), (3,3), and the
        // vertex lands on (2,3). The halves take controls q0, r0 and r1, q2, so together they
        // trace the old curve.
        if ((flags & 8) && edge->IsCurve()) {
            const tGT_Point p[4] = {*s, edge->c1, edge->c2, *e};
            const double t = peCurveParameter(p, {x, y});
            auto lerp = [](const tGT_Point& a, const tGT_Point& b, double u) {
                return tGT_Point{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
            };
            const tGT_Point q0 = lerp(p[0], p[1], t), q1 = lerp(p[1], p[2], t),
                            q2 = lerp(p[2], p[3], t);
            const tGT_Point r0 = lerp(q0, q1, t), r1 = lerp(q1, q2, t);
            const tGT_Point sp = lerp(r0, r1, t);
            // The vertex moves from the requested position onto the curve after both edges were
            // made with it; setControls below then refreshes their coefficients and bounds.
            nv->x = sp.x;
            nv->y = sp.y;
            pendingFirst_->ResetControlPoints(cPE_Edge::CurveReset::Forced);
            pendingSecond_->ResetControlPoints(cPE_Edge::CurveReset::Forced);
            setControls(pendingFirst_.get(), tPE_Point{q0, 1}, tPE_Point{r0, 1});
            setControls(pendingSecond_.get(), tPE_Point{r1, 1}, tPE_Point{q2, 1});
        }
        // Runs after the shape-keeping branch, so with both flags set this reset has the last
        // word.
        if (flags & 16) {
            pendingFirst_->ResetControlPoints(cPE_Edge::CurveReset::Forced);
            pendingSecond_->ResetControlPoints(cPE_Edge::CurveReset::Forced);
        }
        s->nextEdge = pendingFirst_.get();
        nv->prevEdge = pendingFirst_.get();
        nv->nextEdge = pendingSecond_.get();
        e->prevEdge = pendingSecond_.get();
    }
    pending = true;
    tGT_Rect area = pendingFirst_->bounds;
    if (pendingSecond_) {
        peRectUnion(area, pendingSecond_->bounds);
    }
    selBounds = cPE_Rect(area.xmin, area.ymin, area.xmax, area.ymax);
    RecomputeBounds();
}

void cPE_Polygon::CommitInsertion() {
    if (!pending) {
        return;
    }
    // Taken before ownership moves into vertices_, because the code after the branches still needs
    // the vertex.
    cPE_Vertex* nv = pendingVertex_.get();
    if (pendingMode_ == 4) {
        edges_.push_back(std::move(pendingFirst_));
        vertices_.push_back(std::move(pendingVertex_));
    } else if (pendingMode_ == 1) {
        edges_.insert(edges_.begin(), std::move(pendingFirst_));
        vertices_.insert(vertices_.begin(), std::move(pendingVertex_));
    } else {
        const size_t ei = indexOf(edges_, pendingOldEdge_);
        // Read before pendingFirst_ is moved away; the new vertex goes directly after this one.
        cPE_Vertex* s = pendingFirst_->start;
        // Destroys the split edge. Splitting edge 1 puts the two halves at 1 and 2 and the new
        // vertex at index 2, so edges and vertices keep the same order.
        edges_[ei] = std::move(pendingFirst_);
        edges_.insert(edges_.begin() + ptrdiff_t(ei) + 1, std::move(pendingSecond_));
        const size_t vi = indexOf(vertices_, s);
        vertices_.insert(vertices_.begin() + ptrdiff_t(vi) + 1, std::move(pendingVertex_));
    }
    pendingFirst_.reset();
    pendingSecond_.reset();
    // Reset, like the two pending edges, before RecomputeBounds, which would otherwise still
    // compare the edges with one that no longer exists.
    pendingOldEdge_ = nullptr;
    pending = false;
    syncViews();
    RecomputeBounds();
    // The new vertex joins the existing selection. The check keeps entries unique, which
    // MoveSelected relies on to move a vertex once.
    if (std::find(selection.begin(), selection.end(), nv) == selection.end()) {
        selection.push_back(nv);
    }
    tGT_Rect area = peRectOf(nv->x, nv->y, nv->x, nv->y);
    if (nv->nextEdge) {
        peRectUnion(area, nv->nextEdge->bounds);
    }
    if (nv->prevEdge) {
        peRectUnion(area, nv->prevEdge->bounds);
    }
    selBounds = cPE_Rect(area.xmin, area.ymin, area.xmax, area.ymax);
}

// The size test comes first, so at two vertices the selection is cleared whichever vertex is
// passed. On success selBounds covers the vertex and its edges as they were before the deletion.
bool cPE_Polygon::DeleteVertex(cPE_Vertex* v) {
    if (vertices_.size() <= 2) {
        ClearSelection();
        return false;
    }
    const size_t vi = indexOf(vertices_, v);
    if (vi == vertices_.size()) {
        return false;
    }
    cPE_Edge* in = v->prevEdge;
    cPE_Edge* out = v->nextEdge;
    tGT_Rect area = peRectOf(v->x, v->y, v->x, v->y);
    if (in) {
        peRectUnion(area, in->bounds);
    }
    if (out) {
        peRectUnion(area, out->bounds);
    }
    // The joined edge takes the incoming edge's slot and the outgoing one is erased. Deleting
    // vertex 0 of a closed outline of 4 puts the join in slot 3 and erases slot 0, leaving the
    // edges from vertices 1, 2 and 3 in order. Control points of the two old edges are not carried
    // over.
    if (in && out) {
        cPE_Vertex* a = in->start;
        cPE_Vertex* b = out->end;
        auto joined = std::make_unique<cPE_Edge>(a, b);
        a->nextEdge = joined.get();
        b->prevEdge = joined.get();
        const size_t ii = indexOf(edges_, in);
        edges_[ii] = std::move(joined);
        edges_.erase(edges_.begin() + ptrdiff_t(indexOf(edges_, out)));
    } else if (in) {
        // The vertex was the last of an open outline; its neighbour becomes the end, and a null
        // link is how the other methods recognise one.
        in->start->nextEdge = nullptr;
        edges_.erase(edges_.begin() + ptrdiff_t(indexOf(edges_, in)));
    } else if (out) {
        out->end->prevEdge = nullptr;
        edges_.erase(edges_.begin() + ptrdiff_t(indexOf(edges_, out)));
    }
    // Must precede the erase below, which destroys the vertex.
    selection.erase(std::remove(selection.begin(), selection.end(), v), selection.end());
    vertices_.erase(vertices_.begin() + ptrdiff_t(vi));
    syncViews();
    selBounds = cPE_Rect(area.xmin, area.ymin, area.xmax, area.ymax);
    RecomputeBounds();
    return true;
}

bool cPE_Polygon::DeleteSelectedVertices() {
    // DeleteVertex removes entries from the selection, or clears it, so the loop needs its own
    // list. With 3 of 4 vertices selected, two are deleted, the third is refused and stays
    // unselected, and the result is still true.
    const std::vector<cPE_Vertex*> copy = selection;
    bool any = false;
    tGT_Rect area{};
    for (cPE_Vertex* v : copy) {
        if (DeleteVertex(v)) {
            if (!any) {
                area = selBounds;
            } else {
                peRectUnion(area, selBounds);
            }
            any = true;
        }
    }
    // Each deletion overwrites selBounds, and a refused one may do so through ClearSelection, so
    // the union is stored at the end.
    if (any) {
        selBounds = cPE_Rect(area.xmin, area.ymin, area.xmax, area.ymax);
    }
    return any;
}

// Rebuilding replaces all vertex and edge objects: pointers obtained earlier become invalid and
// the selection is empty afterwards. The id stays.
void cPE_Polygon::Close() {
    if (closed) {
        return;
    }
    std::vector<tPE_Point> pts;
    bool isClosed = false;
    ExportPoints(pts, isClosed);
    build(int(pts.size()), pts.data(), Outline::Closed);
}

// Returns whether the selection changed, so Select on a vertex already selected gives false.
bool cPE_Polygon::ToggleSelected(cPE_Vertex* v, Pick pick) {
    auto it = std::find(selection.begin(), selection.end(), v);
    if (it == selection.end()) {
        selection.push_back(v);
        return true;
    }
    if (pick == Pick::Toggle) {
        selection.erase(it);
        return true;
    }
    return false;
}

bool cPE_Polygon::SelectInRect(const tGT_Rect& r, PriorSelection prior, Pick pick) {
    bool changed = false;
    // Counts as a change even if the rectangle then picks the same vertices again.
    if (prior == PriorSelection::Cleared && !selection.empty()) {
        ClearSelection();
        changed = true;
    }
    for (auto& v : vertices_) {
        if (peRectContains(r, v->x, v->y)) {
            // The call stands to the left of || so that it runs for each vertex inside, even once
            // changed is true.
            changed = ToggleSelected(v.get(), pick) || changed;
        }
    }
    return changed;
}

bool cPE_Polygon::ClearSelection() {
    if (selection.empty()) {
        return false;
    }
    // Records where the selected vertices were before they are forgotten. Unlike SelectionBounds,
    // it leaves out their edges.
    tGT_Rect area = peRectOf(selection[0]->x, selection[0]->y, selection[0]->x, selection[0]->y);
    for (cPE_Vertex* v : selection) {
        peRectUnion(area, peRectOf(v->x, v->y, v->x, v->y));
    }
    selBounds = cPE_Rect(area.xmin, area.ymin, area.xmax, area.ymax);
    selection.clear();
    return true;
}

void cPE_Polygon::SelectAll() {
    selection = vertexView_;
}

// The kind decides the cast: 0 is a vertex, anything else is treated as a control point. Comparing
// addresses tells c1, which belongs to the edge's start, from c2, which belongs to its end.
// Whether the vertex is in this polygon is not checked.
cPE_Vertex* cPE_Polygon::VertexOf(const cPE_Point* p) const {
    if (!p) {
        return nullptr;
    }
    if (p->kind == 0) {
        return const_cast<cPE_Vertex*>(static_cast<const cPE_Vertex*>(p));
    }
    const auto* c = static_cast<const cPE_CtrlPnt*>(p);
    if (!c->edge) {
        return nullptr;
    }
    return &c->edge->c1 == c ? c->edge->start : c->edge->end;
}

bool cPE_Polygon::IsInSelection(const cPE_Point* p) const {
    const cPE_Vertex* v = VertexOf(p);
    return v && std::find(selection.begin(), selection.end(), v) != selection.end();
}

// Compares addresses without reading through p. A control point is never found, nor is a pending
// vertex before its commit.
bool cPE_Polygon::HasVertex(const cPE_Point* p) const {
    return std::find(vertexView_.begin(), vertexView_.end(), p) != vertexView_.end();
}

bool cPE_Polygon::HasEdge(const cPE_Edge* e) const {
    return std::find(edgeView_.begin(), edgeView_.end(), e) != edgeView_.end();
}

// Each vertex carries only its own side of a curve, c1 of the outgoing edge and c2 of the incoming
// one. When both ends of a curve are selected, each control point therefore moves once and the
// curve keeps its shape.
tGT_Rect cPE_Polygon::moveVertex(cPE_Vertex* v, double dx, double dy) {
    // The tangents follow the vertex.
    if (v->nextEdge && v->nextEdge->IsCurve()) {
        v->nextEdge->c1.cPE_Point::MoveBy(dx, dy);
    }
    if (v->prevEdge && v->prevEdge->IsCurve()) {
        v->prevEdge->c2.cPE_Point::MoveBy(dx, dy);
    }
    v->MoveBy(dx, dy);
    tGT_Rect area = peRectOf(v->x, v->y, v->x, v->y);
    if (v->nextEdge) {
        peRectUnion(area, v->nextEdge->bounds);
    }
    if (v->prevEdge) {
        peRectUnion(area, v->prevEdge->bounds);
    }
    return area;
}

bool cPE_Polygon::MoveSelected(const tGT_Point& d) {
    if (selection.empty()) {
        return false;
    }
    for (cPE_Vertex* v : selection) {
        moveVertex(v, d.x, d.y);
    }
    RecomputeBounds();
    return true;
}

bool cPE_Polygon::MoveControl(cPE_CtrlPnt* control, const tGT_Point& d) {
    if (!control || !control->edge) {
        return false;
    }
    // Taken before the move, so selBounds holds the area the edge is leaving.
    selBounds = control->edge->bounds;
    control->MoveBy(d.x, d.y);
    RecomputeBounds();
    return true;
}

int cPE_Polygon::SetSelectionCoordinates(double x, double y, bool setX, bool setY) {
    for (cPE_Vertex* v : selection) {
        // Absolute targets become offsets, and an axis that is not set gets 0. A vertex at (3,7)
        // with x = 10 and only setX moves by (7,0), and its tangents move with it.
        moveVertex(v, setX ? x - v->x : 0, setY ? y - v->y : 0);
    }
    RecomputeBounds();
    return int(selection.size());
}

// An empty selection returns 0 with both flags true and x and y unwritten, so callers must look at
// the count first.
int cPE_Polygon::CommonCoordinates(double& x, double& y, bool& sameX, bool& sameY) const {
    sameX = sameY = true;
    if (selection.empty()) {
        return 0;
    }
    x = selection[0]->x;
    y = selection[0]->y;
    for (cPE_Vertex* v : selection) {
        // Compared with the first selected vertex, not pairwise: 5.0, 5.08 and 4.93 count as the
        // same although the last two differ by 0.15.
        sameX = sameX && std::fabs(v->x - x) <= 0.1;
        sameY = sameY && std::fabs(v->y - y) <= 0.1;
    }
    return int(selection.size());
}

// Takes in the whole edges at each selected vertex, so it reaches beyond the vertices themselves.
// When nothing is selected, out is left as it was.
bool cPE_Polygon::SelectionBounds(tGT_Rect& out) const {
    if (selection.empty()) {
        return false;
    }
    bool first = true;
    for (cPE_Vertex* v : selection) {
        tGT_Rect area = peRectOf(v->x, v->y, v->x, v->y);
        if (v->nextEdge) {
            peRectUnion(area, v->nextEdge->bounds);
        }
        if (v->prevEdge) {
            peRectUnion(area, v->prevEdge->bounds);
        }
        if (first) {
            out = area;
            first = false;
        } else {
            peRectUnion(out, area);
        }
    }
    return true;
}

cPE_Point* cPE_Polygon::NearestPoint(double x, double y, double& distance) const {
    cPE_Point* best = nullptr;
    auto consider = [&](cPE_Point* p) {
        const double d = p->Distance(x, y);
        // The first candidate is taken without reading the caller's distance, which may be
        // uninitialised. The strict comparison lets the earlier point win a tie.
        if (!best || d < distance) {
            best = p;
            distance = d;
        }
    };
    for (const auto& v : vertices_) {
        consider(v.get());
        if (v->nextEdge && v->nextEdge->IsCurve()) {
            consider(&v->nextEdge->c1);
            consider(&v->nextEdge->c2);
        }
    }
    return best;
}

cPE_Edge* cPE_Polygon::NearestEdge(double x, double y, double& distance) const {
    cPE_Edge* best = nullptr;
    for (const auto& e : edges_) {
        const double d = e->Distance(x, y);
        if (!best || d < distance) {
            best = e.get();
            distance = d;
        }
    }
    return best;
}

void cPE_Polygon::MoveBy(double dx, double dy) {
    for (auto& v : vertices_) {
        // The qualified call moves just the point. Coefficients and bounds are refreshed once per
        // edge below, when its ends and control points have all moved.
        v->cPE_Point::MoveBy(dx, dy);
    }
    for (auto& e : edges_) {
        e->c1.cPE_Point::MoveBy(dx, dy);
        e->c2.cPE_Point::MoveBy(dx, dy);
        e->UpdateCoefficients();
        e->UpdateBounds();
    }
    RecomputeBounds();
}

void cPE_Polygon::Draw(cPE_DC& dc, const tGT_Rect& clip, bool polygonSelected) {
    if (!peRectsMeet(bounds, clip)) {
        return;
    }
    const tPE_Style* saved = dc.GetStyle();
    for (auto& v : vertices_) {
        v->Draw(dc, clip,
                IsInSelection(v.get()) ? PESelection::Selected : PESelection::Unselected);
    }
    // Set after the vertices are drawn, so the style applied for a selected polygon reaches only
    // its edges.
    if (polygonSelected) {
        dc.SetStyle(peStyle(5));
    }
    for (auto& e : edges_) {
        e->Draw(dc, clip, PESelection::Unselected);
    }
    dc.SetStyle(saved);
}

// During a pending insertion only the new edges and vertex are drawn, the vertex last so that it
// lies on top. Otherwise the selected vertices are drawn, then the edges with at least one
// selected end.
void cPE_Polygon::DrawSelection(cPE_DC& dc, const tGT_Rect& clip) {
    const tPE_Style* saved = dc.GetStyle();
    if (pending) {
        pendingFirst_->Draw(dc, clip, PESelection::Unselected);
        // Only a split has a second edge; appending and prepending create one.
        if (pendingSecond_) {
            pendingSecond_->Draw(dc, clip, PESelection::Unselected);
        }
        pendingVertex_->Draw(dc, clip, PESelection::Unselected);
    } else {
        for (cPE_Vertex* v : selection) {
            v->Draw(dc, clip, PESelection::Selected);
        }
        for (auto& e : edges_) {
            if (IsInSelection(e->start) || IsInSelection(e->end)) {
                e->Draw(dc, clip, PESelection::Selected);
            }
        }
    }
    dc.SetStyle(saved);
}
