/*
 * Tests the polygon editing kernel from single outlines up to long chains of edits. Polygons are
 * built from flat point arrays, changed through selection, and exported again as text, which is
 * how states are compared. Curve splitting and distances are checked against a numpy script
 * instead of fixed numbers. The undo tests keep a list of such states beside the kernel and expect
 * undo and redo to walk along it. Polygons are followed by id across edits, because undo and
 * deletion may replace or destroy the objects.
 */
#include "view/cpe_kernel.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "support/test_support.h"
#include "view/cpe_dc.h"

namespace {

struct Identity : cPE_CoordTrans {
    void DeviceToModel(const tGT_Point& d, tGT_Point& m) override { m = d; }
    void ModelToDevice(const tGT_Point& m, tGT_Point& d) override { d = m; }
};

// Kind 0 marks a point on the outline. Kind 1, below, marks a control point, which comes in pairs
// between two vertices.
tPE_Point V(double x, double y) {
    return tPE_Point{{x, y}, 0};
}
tPE_Point C(double x, double y) {
    return tPE_Point{{x, y}, 1};
}

// Everything a polygon is, for comparing states.
using State = std::map<int, std::string>;

// Uses the exported points, so it covers outline and curves but not selection, name or tag.
// Numbers print with the stream's six significant digits, which hides tiny rounding differences
// after an undo.
std::string describe(const cPE_Polygon& p) {
    std::vector<tPE_Point> pts;
    bool closed = false;
    p.ExportPoints(pts, closed);
    std::ostringstream out;
    out << (closed ? "closed" : "open");
    for (const tPE_Point& q : pts) {
        out << " " << q.kind << ":" << q.x << "," << q.y;
    }
    return out.str();
}

// The map is ordered by id, so a polygon that undo puts back at another place in the kernel's list
// still gives an equal state.
State stateOf(const cPE_Kernel& k) {
    State s;
    for (const cPE_Polygon* p : k.Polygons()) {
        s[p->id] = describe(*p);
    }
    return s;
}

// Gives null once the polygon is gone, which the deletion tests rely on. Callers look a polygon up
// again after an edit instead of keeping its pointer.
cPE_Polygon* byId(cPE_Kernel& k, int id) {
    for (cPE_Polygon* p : k.Polygons()) {
        if (p->id == id) {
            return p;
        }
    }
    return nullptr;
}

// Selects the vertex at index i of polygon id alone.
void selectVertex(cPE_Kernel& k, int id, size_t i) {
    // With toggle mode off, the pick replaces the selection instead of adding to it.
    k.toggleMode = 0;
    cPE_Polygon* p = byId(k, id);
    // A failure here leaves just this helper; the calling test carries on.
    ASSERT_NE(p, nullptr);
    k.SelectPoint(p, p->Vertices()[i], cPE_Kernel::Pick::Select);
}

} // namespace

TEST(cPE_Polygon, MalformedPointArraysThrowAndBuildNothing) {
    struct Case {
        std::vector<tPE_Point> pts;
        bool countError;
    };
    // The flag tells too few vertices from a wrong sequence. A vertex with two control points has
    // three entries but one vertex, so it is a count error, while three control points in a row
    // are a sequence error.
    const Case cases[] = {
        {{V(0, 0)}, true},
        {{}, true},
        {{C(0, 0), V(1, 1)}, false},
        {{V(0, 0), C(1, 1), V(2, 2)}, false},          // a lone control point
        {{V(0, 0), V(1, 1), C(2, 2)}, false},          // ending in a lone control point
        {{V(0, 0), C(1, 1), C(2, 2), C(3, 3)}, false}, // three in a row
        {{V(0, 0), C(1, 1), C(2, 2)}, true},           // one vertex only
        {{V(0, 0), tPE_Point{{1, 1}, 7}}, false},      // unknown kind
    };
    Identity t;
    cPE_Kernel kernel(&t, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pts.size());
        try {
            // For the empty case data() may be null, so the count has to be checked before a point
            // is read.
            kernel.AddPolygon(int(c.pts.size()), c.pts.data(), cPE_Polygon::Outline::Open);
            ADD_FAILURE() << "no exception";
        } catch (const cPE_PointArrayError& e) {
            EXPECT_EQ(e.isCount, c.countError);
        }
        // One kernel serves the whole table, so a half-built polygon left by one case would also
        // show up in the next.
        EXPECT_TRUE(kernel.Polygons().empty());
    }
}

TEST(cPE_Polygon, PointArraysRoundTripAndCopiesKeepTheirId) {
    // Three vertices with a curve, a straight edge and a closing curve. The last control pair
    // belongs to the edge from (4, -4) back to (0, 0).
    const std::vector<tPE_Point> pts = {V(0, 0),  C(1, 2),  C(3, 2), V(4, 0),
                                        V(4, -4), C(2, -6), C(0, -6)};
    cPE_Polygon p(int(pts.size()), pts.data(), cPE_Polygon::Outline::Closed);
    EXPECT_EQ(p.Vertices().size(), 3u);
    EXPECT_EQ(p.Edges().size(), 3u);
    // Three vertices and two control pairs make 7. The straight edge has control points of its
    // own, but they are neither counted nor exported.
    EXPECT_EQ(p.PointCount(), 7);
    std::vector<tPE_Point> out;
    bool closed = false;
    EXPECT_EQ(p.ExportPoints(out, closed), 7);
    EXPECT_TRUE(closed);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(out[i].kind, pts[i].kind);
        EXPECT_DOUBLE_EQ(out[i].x, pts[i].x);
        EXPECT_DOUBLE_EQ(out[i].y, pts[i].y);
    }
    p.name = L"zone";
    p.tag = 7;
    p.userValue = 3;
    p.ToggleSelected(p.Vertices()[1], cPE_Polygon::Pick::Select);
    // The copy takes over the id, unlike a polygon built anew from the same points, so a snapshot
    // can be matched with its original.
    cPE_Polygon copy(p);
    EXPECT_EQ(copy.id, p.id);
    EXPECT_EQ(copy.name, L"zone");
    EXPECT_EQ(copy.tag, 7u);
    EXPECT_EQ(copy.userValue, 3);
    ASSERT_EQ(copy.selection.size(), 1u);
    EXPECT_DOUBLE_EQ(copy.selection[0]->x, 4);
    // A selection made in another order than the outline's keeps its order in a copy.
    p.ToggleSelected(p.Vertices()[2], cPE_Polygon::Pick::Select);
    p.ToggleSelected(p.Vertices()[0], cPE_Polygon::Pick::Select);
    cPE_Polygon ordered(p);
    ASSERT_EQ(ordered.selection.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        // The copied selection must point at the copy's own vertices. Pointers into the source
        // would let an edit of one polygon reach the other, or outlive it.
        EXPECT_NE(ordered.selection[k], p.selection[k]);
        EXPECT_DOUBLE_EQ(ordered.selection[k]->x, p.selection[k]->x);
        EXPECT_DOUBLE_EQ(ordered.selection[k]->y, p.selection[k]->y);
    }
    // Picked in the order 1, 2, 0, the middle entry is vertex 2 at y = -4. Outline order would put
    // vertex 1 with y = 0 there.
    EXPECT_DOUBLE_EQ(ordered.selection[1]->y, -4);
    cPE_Polygon other(int(pts.size()), pts.data(), cPE_Polygon::Outline::Open);
    EXPECT_NE(other.id, p.id);
    // Without the closing edge, the last control pair has no edge to shape, yet the array is still
    // accepted.
    EXPECT_EQ(other.Edges().size(), 2u); // open: one edge fewer
}

TEST(cPE_Polygon, VerticesEdgesAndControlPoints) {
    const std::vector<tPE_Point> two = {V(0, 0), V(3, 0)};
    cPE_Polygon pair(2, two.data(), cPE_Polygon::Outline::Open);
    pair.ToggleSelected(pair.Vertices()[0], cPE_Polygon::Pick::Select);
    EXPECT_FALSE(pair.DeleteVertex(pair.Vertices()[0])); // keeps 2 vertices
    // The refused deletion keeps the vertex but still takes it out of the selection.
    EXPECT_TRUE(pair.selection.empty());
    EXPECT_EQ(pair.Vertices().size(), 2u);

    const std::vector<tPE_Point> open = {V(0, 0), V(3, 0), V(3, 3)};
    cPE_Polygon path(3, open.data(), cPE_Polygon::Outline::Open);
    EXPECT_TRUE(path.DeleteVertex(path.Vertices()[2])); // an open end: one edge goes
    EXPECT_EQ(path.Edges().size(), 1u);
    // The new end of the path must not keep a pointer to the edge that was removed.
    EXPECT_EQ(path.Vertices()[1]->nextEdge, nullptr);

    // A straight edge keeps its control points at the thirds when a vertex moves.
    cPE_Polygon line(2, two.data(), cPE_Polygon::Outline::Open);
    line.ToggleSelected(line.Vertices()[1], cPE_Polygon::Pick::Select);
    // The end moves from (3, 0) to (6, 3), so the first third lies at (2, 1).
    line.MoveSelected({3, 3});
    const cPE_Edge* e = line.Edges()[0];
    EXPECT_FALSE(e->IsCurve());
    EXPECT_DOUBLE_EQ(e->c1.x, 2);
    EXPECT_DOUBLE_EQ(e->c1.y, 1);
    // Moving a control point makes a curve; the point form with curve bits 0 does not.
    cPE_Polygon curve(2, two.data(), cPE_Polygon::Outline::Open);
    cPE_CtrlPnt& c1 = curve.Edges()[0]->c1;
    c1.SetPos(tGT_Point{1, 5});
    EXPECT_FALSE(curve.Edges()[0]->IsCurve());
    // The control point is still on the straight line from (0, 0) to (3, 0), at its first third
    // (1, 0). The two-number overload called next is the one that bends the edge.
    EXPECT_DOUBLE_EQ(c1.y, 0);
    c1.SetPos(1, 5);
    EXPECT_TRUE(curve.Edges()[0]->IsCurve());
    // The tangent follows a selected vertex of a curve.
    curve.ToggleSelected(curve.Vertices()[0], cPE_Polygon::Pick::Select);
    // The control point shifts by the same (1, 1) as its vertex, from (1, 5) to (2, 6), which
    // keeps the direction of the curve there.
    curve.MoveSelected({1, 1});
    EXPECT_DOUBLE_EQ(c1.x, 2);
    EXPECT_DOUBLE_EQ(c1.y, 6);
}

// Splits, distances and nearest points against numpy sampling of the same cubics.
TEST(cPE_Edge, CurveSplitsAndDistancesAgreeWithSampling) {
    fptest::TempDir dir;
    // Each case prints one row: columns 0-7 the cubic's four points, 8 the split parameter, 9-10
    // the split point, 11-14 the control points of the first half, 15-18 those of the second,
    // 19-20 a query point and 21 its distance. The halves come from repeated interpolation, the
    // distance from 200001 samples. The fixed seed makes the cases repeatable, and the C++ side
    // indexes these columns directly.
    const std::string script = R"(
import numpy as np
rng = np.random.default_rng(7)
for case in range(12):
    P = rng.uniform(-1000, 1000, size=(4, 2))
    t0 = rng.uniform(0.05, 0.95)
    def at(t):
        t = np.asarray(t)[..., None]
        return ((1-t)**3)*P[0] + 3*((1-t)**2)*t*P[1] + 3*(1-t)*t*t*P[2] + t**3*P[3]
    T = at(t0)
    q0 = P[0] + (P[1]-P[0])*t0; q1 = P[1] + (P[2]-P[1])*t0; q2 = P[2] + (P[3]-P[2])*t0
    r0 = q0 + (q1-q0)*t0; r1 = q1 + (q2-q1)*t0
    samples = at(np.linspace(0, 1, 200001))
    # Hit tests ask near the curve: points within 40 units of it.
    Q = at(rng.uniform(0, 1)) + rng.uniform(-40, 40, size=2)
    d = np.min(np.hypot(samples[:,0]-Q[0], samples[:,1]-Q[1]))
    row = list(P.ravel()) + [t0] + list(T) + list(q0) + list(r0) + list(r1) + list(q2) + list(Q) + [d]
    print(' '.join('%.12f' % v for v in row))
)";
    fptest::writeFile(dir / "oracle.py", script);
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), (dir / "oracle.py").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    // Twelve rows are required, or the loop below could pass without testing a curve.
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[8]);
        const std::vector<tPE_Point> pts = {V(row[0], row[1]), C(row[2], row[3]), C(row[4], row[5]),
                                            V(row[6], row[7])};
        cPE_Polygon p(4, pts.data(), cPE_Polygon::Outline::Open);
        cPE_Edge* edge = p.Edges()[0];
        // Distance near the curve (where hit tests ask): the chord search against the dense
        // sampling.
        const double d = edge->Distance(row[19], row[20]);
        // Query points lie at most about 57 units from the curve, 40 in x and 40 in y, so the
        // allowance stays below about 2.6 units.
        EXPECT_NEAR(d, row[21], 2.0 + row[21] * 0.01);
        // Split at the point of parameter t0: vertex and control points of both halves.
        const tGT_Point cubic[4] = {pts[0], pts[1], pts[2], pts[3]};
        // Looks up the parameter from the split point alone. The insertion below is likewise given
        // a position and no parameter.
        EXPECT_NEAR(peCurveParameter(cubic, {row[9], row[10]}), row[8], 1e-3);
        p.InsertVertex(edge, row[9], row[10], 10);
        // Insertion takes two calls, and the new vertex is read after the second one.
        p.CommitInsertion();
        ASSERT_EQ(p.Vertices().size(), 3u);
        const cPE_Vertex* mid = p.Vertices()[1];
        EXPECT_NEAR(mid->x, row[9], 0.5);
        EXPECT_NEAR(mid->y, row[10], 0.5);
        const cPE_Edge* first = p.Edges()[0];
        const cPE_Edge* second = p.Edges()[1];
        // Control points get a wider margin than the vertex. A parameter error of 0.001 shifts a
        // point along a leg of 1000 units by a whole unit.
        EXPECT_NEAR(first->c1.x, row[11], 2.0);
        EXPECT_NEAR(first->c1.y, row[12], 2.0);
        EXPECT_NEAR(first->c2.x, row[13], 2.0);
        EXPECT_NEAR(second->c1.x, row[15], 2.0);
        EXPECT_NEAR(second->c2.y, row[18], 2.0);
        // Both halves must remain curves, or their control points would return to the thirds at
        // the next move.
        EXPECT_TRUE(first->IsCurve() && second->IsCurve());
    }
}

TEST(cPE_Kernel, HitTestsSelectionAndDeletion) {
    Identity t;
    cPE_Kernel k(&t, 10);
    const std::vector<tPE_Point> a = {V(0, 0), V(10, 0), V(10, 10)};
    const std::vector<tPE_Point> b = {V(20, 0), V(30, 0), V(30, 10)};
    k.AddPolygon(3, a.data(), cPE_Polygon::Outline::Closed);
    k.AddPolygon(3, b.data(), cPE_Polygon::Outline::Closed);
    // Tolerance 1 or less: no limit.
    EXPECT_EQ(k.NearestPoint({500, 500}), k.Polygons()[1]->Vertices()[2]);
    // Equal distance: the earlier polygon wins.
    EXPECT_EQ(k.NearestPoint({15, 0}), k.Polygons()[0]->Vertices()[1]);
    k.tolerance = 5;
    // The nearest vertex, (30, 10), is about 679 units away, which passes without a limit and
    // fails with 5.
    EXPECT_EQ(k.NearestPoint({500, 500}), nullptr);

    // Deleting two of three vertices removes the whole polygon; one of three leaves two.
    cPE_Polygon* first = k.Polygons()[0];
    // The id is saved because the deletion destroys the polygon, after which the pointer must not
    // be used.
    const int firstId = first->id;
    k.SelectPoint(first, first->Vertices()[0], cPE_Kernel::Pick::Select);
    // Toggle mode lets the next picks add to the selection, also across polygons.
    k.toggleMode = 1;
    k.SelectPoint(first, first->Vertices()[1], cPE_Kernel::Pick::Select);
    cPE_Polygon* second = k.Polygons()[1];
    k.SelectPoint(second, second->Vertices()[0], cPE_Kernel::Pick::Select);
    // One call treats the two polygons differently: the first would keep a single vertex and goes
    // as a whole, the second keeps two and stays.
    EXPECT_TRUE(k.DeleteSelection());
    EXPECT_EQ(byId(k, firstId), nullptr);
    ASSERT_EQ(k.Polygons().size(), 1u);
    EXPECT_EQ(k.Polygons()[0]->Vertices().size(), 2u);
    // Nothing may remain selected, since the selected vertices no longer exist.
    EXPECT_FALSE(k.Query(2));

    // A control point selects its vertex; toggling it again in toggle mode clears both.
    const std::vector<tPE_Point> c = {V(0, 50), C(5, 60), C(15, 60), V(20, 50)};
    k.toggleMode = 0;
    k.AddPolygon(4, c.data(), cPE_Polygon::Outline::Open);
    cPE_Polygon* curve = k.Polygons().back();
    // The first control point of edge 0 belongs to the vertex where that edge starts, so picking
    // it selects vertex 0.
    cPE_CtrlPnt* c1 = &curve->Edges()[0]->c1;
    k.SelectPoint(curve, c1, cPE_Kernel::Pick::Toggle);
    EXPECT_EQ(k.currentCtrl, c1);
    EXPECT_TRUE(k.IsSelected(curve->Vertices()[0]));
    k.toggleMode = 1;
    k.SelectPoint(curve, c1, cPE_Kernel::Pick::Toggle);
    EXPECT_EQ(k.currentCtrl, nullptr);
    EXPECT_FALSE(k.IsSelected(curve->Vertices()[0]));
}

TEST(cPE_Kernel, UndoAndRedoTable) {
    Identity t;
    cPE_Kernel k(&t, 10);
    const std::vector<tPE_Point> a = {V(0, 0), V(100, 0), V(100, 100), V(0, 100)};
    const std::vector<tPE_Point> b = {V(200, 0), V(300, 0), V(300, 100)};
    const std::vector<tPE_Point> c = {V(0, 300), V(100, 300)};
    k.AddPolygon(4, a.data(), cPE_Polygon::Outline::Closed);
    k.AddPolygon(3, b.data(), cPE_Polygon::Outline::Closed);
    k.AddPolygon(2, c.data(), cPE_Polygon::Outline::Open);
    // Ids are kept instead of pointers, as the edits, undos and redos below may replace the
    // polygon objects.
    const int ia = k.Polygons()[0]->id, ib = k.Polygons()[1]->id, ic = k.Polygons()[2]->id;
    // Entry 0 is the state before an edit and entry i the state after edit i, so undoing edit i
    // has to lead to entry i - 1.
    std::vector<State> states{stateOf(k)};

    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    // The edits run in this order on one kernel and build on each other, so moving or dropping one
    // changes what the later ones find.
    const Edit edits[] = {
        {"move",
         [&] {
             selectVertex(k, ia, 1);
             // A move is preceded by SaveUndo so that it can be undone. The other edits in this
             // table leave an undo step without that call.
             k.SaveUndo(2);
             k.MoveSelectionBy(7, 9);
         }},
        {"insert",
         [&] {
             // After the move the edge runs from (0, 0) to (107, 9) and passes about 4 units from
             // this point. The new vertex becomes index 1 and pushes the moved one to index 2,
             // which the next edit bends.
             EXPECT_TRUE(k.InsertVertexAt({50, 0}));
         }},
        {"toggle curve",
         [&] {
             selectVertex(k, ia, 2);
             EXPECT_TRUE(k.ToggleCurve(byId(k, ia)->Vertices()[2], cPE_Kernel::Edges::Curved));
         }},
        {"delete selection removing a polygon",
         [&] {
             selectVertex(k, ib, 0);
             k.toggleMode = 1;
             k.SelectPoint(byId(k, ib), byId(k, ib)->Vertices()[1], cPE_Kernel::Pick::Select);
             // Switched back at once so that later direct picks replace the selection again.
             k.toggleMode = 0;
             EXPECT_TRUE(k.DeleteSelection());
             EXPECT_EQ(byId(k, ib), nullptr);
         }},
        {"move another",
         [&] {
             selectVertex(k, ic, 0);
             k.SaveUndo(2);
             k.MoveSelectionBy(-3, 4);
         }},
        {"delete by id, not selected",
         [&] {
             // The selection is put on another polygon on purpose: undo then has to bring back one
             // that was not selected when it was deleted.
             selectVertex(k, ia, 0);
             EXPECT_TRUE(k.DeletePolygon(ic, cPE_Kernel::OwnUndo::Saved));
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        e.run();
        states.push_back(stateOf(k));
        // Query(1) is true while an undo step is left and Query(8) while a redo step is left. A
        // fresh edit must give the first and not the second.
        EXPECT_TRUE(k.Query(1));
        EXPECT_FALSE(k.Query(8));
    }
    const int n = int(std::size(edits));
    // Six edits are undone from the last to the first: i = 6 leads to entry 5, and i = 1 to entry
    // 0, after which no undo step remains.
    for (int i = n; i > 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(k.Query(1));
        EXPECT_TRUE(k.Undo());
        EXPECT_EQ(stateOf(k), states[size_t(i - 1)]);
        EXPECT_TRUE(k.Query(8));
        EXPECT_EQ(k.Query(1), i > 1);
    }
    // With nothing left to undo, the call reports false instead of failing.
    EXPECT_FALSE(k.Undo());
    // Redo climbs the same list, and after the last step no redo may be left.
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(k.Query(8));
        EXPECT_TRUE(k.Redo());
        EXPECT_EQ(stateOf(k), states[size_t(i)]);
        EXPECT_TRUE(k.Query(1));
    }
    EXPECT_FALSE(k.Query(8));
    // A new edit after an undo drops the redo.
    k.Undo();
    selectVertex(k, ia, 0);
    k.SaveUndo(2);
    k.MoveSelectionBy(1, 1);
    EXPECT_FALSE(k.Query(8));
}

TEST(cPE_Kernel, ElevenEditsAtDepthTenAndDepthZero) {
    Identity t;
    cPE_Kernel k(&t, 10);
    const std::vector<tPE_Point> a = {V(0, 0), V(100, 0), V(100, 100)};
    k.AddPolygon(3, a.data(), cPE_Polygon::Outline::Closed);
    const int id = k.Polygons()[0]->id;
    std::vector<State> states{stateOf(k)};
    // Edit i moves vertex 0 one unit to the right, so the entries 0 to 11 differ in a single x.
    for (int i = 0; i < 11; ++i) {
        selectVertex(k, id, 0);
        k.SaveUndo(2);
        k.MoveSelectionBy(1, 0);
        states.push_back(stateOf(k));
    }
    // One ring position stays free for the redo snapshot: nine edits can be undone.
    EXPECT_EQ(k.undoCount, 9);
    // The first undo leads to entry 10 and the ninth to entry 2. The tenth returns false and
    // leaves the kernel at entry 2, as the two oldest edits have fallen out of the ring.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const bool did = k.Undo();
        EXPECT_EQ(did, i < 9);
        EXPECT_EQ(stateOf(k), states[size_t(i < 9 ? 10 - i : 2)]);
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(k.Redo());
    }
    // Nine redos from entry 2 end at entry 11, the newest.
    EXPECT_EQ(stateOf(k), states[11]);

    // At depth 0 editing still works but records nothing, so there is no undo step to ask for and
    // Step(0) is null.
    cPE_Kernel none(&t, 0);
    none.AddPolygon(3, a.data(), cPE_Polygon::Outline::Closed);
    selectVertex(none, none.Polygons()[0]->id, 0);
    none.SaveUndo(2);
    none.MoveSelectionBy(1, 0);
    EXPECT_FALSE(none.Query(1));
    EXPECT_FALSE(none.Undo());
    EXPECT_EQ(none.undo.Step(0), nullptr);
    cPE_Kernel zero(&t, 10);
    // Asking for a snapshot with 0 must leave neither a step nor a pending snapshot behind.
    zero.SaveUndo(0);
    EXPECT_EQ(zero.undoCount, 0);
    EXPECT_EQ(zero.snapshotPending, 0);
}

TEST(cPE_Kernel, SeededRandomEditsAgreeWithFullSnapshots) {
    Identity t;
    // The fixed seed repeats the same edits from run to run, so a failure can be reproduced.
    std::mt19937 rng(2024);
    cPE_Kernel k(&t, 10);
    // Two closed and two open outlines with a gap of 200 units between neighbours, so both kinds
    // meet random edits.
    for (int i = 0; i < 4; ++i) {
        const double x = 300.0 * i;
        const std::vector<tPE_Point> p = {V(x, 0), V(x + 100, 0), V(x + 100, 100), V(x, 100),
                                          V(x + 50, 150)};
        k.AddPolygon(int(p.size()), p.data(),
                     i % 2 == 0 ? cPE_Polygon::Outline::Closed : cPE_Polygon::Outline::Open);
    }
    std::vector<State> states{stateOf(k)};
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    for (int step = 0; step < 40; ++step) {
        // The list is taken afresh on each step, because the last edit, undo or redo may have
        // replaced or removed polygons.
        const std::vector<cPE_Polygon*> polys = k.Polygons();
        if (polys.empty()) {
            break;
        }
        cPE_Polygon* p = polys[pick(polys.size())];
        const int id = p->id;
        const size_t vi = pick(p->Vertices().size());
        bool edited = false;
        switch (rng() % 5) {
        case 0:
            selectVertex(k, id, vi);
            k.SaveUndo(2);
            // Moves range from -10 to 10 in both directions.
            edited = k.MoveSelectionBy(double(rng() % 21) - 10, double(rng() % 21) - 10);
            break;
        case 1: {
            const cPE_Edge* e = p->Edges()[pick(p->Edges().size())];
            // The middle of a random edge is a point that lies on the outline. Should another edge
            // pass through it as well, the test still holds, since it compares whole states rather
            // than a certain edge.
            const tGT_Point m = e->PointAt(0.5);
            edited = k.InsertVertexAt(m);
            break;
        }
        case 2:
            selectVertex(k, id, vi);
            // The bend is random and may ask for what the edges already are. The return value then
            // decides whether the step counts.
            edited = k.ToggleCurve(byId(k, id)->Vertices()[vi], rng() % 2 == 0
                                                                    ? cPE_Kernel::Edges::Curved
                                                                    : cPE_Kernel::Edges::Straight);
            break;
        case 3:
            selectVertex(k, id, vi);
            edited = k.DeleteSelection();
            break;
        default:
            // Clearing the selection makes the deletion depend on the id alone.
            k.ClearSelection();
            edited = k.DeletePolygon(id, cPE_Kernel::OwnUndo::Saved);
            break;
        }
        // An edit that reports no change must not enter the list, or the list and the undo steps
        // would no longer match one to one.
        if (!edited) {
            continue;
        }
        states.push_back(stateOf(k));
        // Now and then go back a few steps and forward again.
        if (rng() % 4 == 0) {
            // Goes back one to three steps, but not past entry 0. The query in the loop stops
            // earlier if the ring holds fewer steps.
            const int back = int(std::min<size_t>(states.size() - 1, 1 + rng() % 3));
            for (int j = 1; j <= back && k.Query(1); ++j) {
                ASSERT_TRUE(k.Undo());
                ASSERT_EQ(stateOf(k), states[states.size() - 1 - size_t(j)]) << "undo " << j;
            }
            // Redoing to the end makes the newest entry the current state again. Otherwise the
            // next edit would drop the redo steps while their states stayed in the list.
            while (k.Query(8)) {
                ASSERT_TRUE(k.Redo());
            }
            ASSERT_EQ(stateOf(k), states.back());
        }
    }
    // All the way back as far as the ring goes.
    size_t at = states.size() - 1;
    // The index falls by one with each undo. The ring runs out before or at entry 0, so how far
    // back this goes is left to the kernel while the states passed must match exactly.
    while (k.Query(1)) {
        ASSERT_TRUE(k.Undo());
        ASSERT_EQ(stateOf(k), states[--at]);
    }
}
