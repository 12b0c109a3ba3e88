// One outline of the polygon editor: vertices and edges in outline order (a closed polygon has
// as many edges as vertices), the selection of vertices, a pending vertex insertion, and the
// operations the kernel edits it with. Built from, exported to and copied through point arrays:
// a vertex is followed by the next vertex or by the two control points of its outgoing curve.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/pe_geometry.h"

class cPE_Polygon {
public:
    // Whether the last vertex joins the first by an edge of its own, or the outline is a line
    // with two ends.
    enum class Outline : bool { Open, Closed };
    // What picking a vertex does: selects it, or turns its selection over.
    enum class Pick : bool { Select, Toggle };
    // Whether a rectangle's pick first clears the selection there is, or adds to it.
    enum class PriorSelection : bool { Cleared, Kept };
    // Throws cPE_PointArrayError for a malformed array; takes a new id.
    cPE_Polygon(int count, const tPE_Point* points, Outline outline);
    // Same id, name, tag and user value; the selection mapped by position.
    cPE_Polygon(const cPE_Polygon& other);
    virtual ~cPE_Polygon();
    cPE_Polygon& operator=(const cPE_Polygon&) = delete;

    virtual double Unused(const tGT_Point&) { return 0.0; }
    virtual void Draw(cPE_DC& dc, const tGT_Rect& clip, bool polygonSelected);
    virtual void MoveBy(double dx, double dy);
    virtual void MoveBy(const tGT_Point& delta) { MoveBy(delta.x, delta.y); }

    // Flags: 4 append after the last vertex, 1 prepend, otherwise split the edge (the last
    // edge when none); 8 keeps a split curve's shape, 16 makes both new edges straight.
    void InsertVertex(cPE_Edge* edge, double x, double y, int flags);
    void CommitInsertion();
    // False (the selection cleared instead) for a polygon of 2 vertices or fewer.
    bool DeleteVertex(cPE_Vertex* v);
    bool DeleteSelectedVertices();
    void Close();
    int ExportPoints(std::vector<tPE_Point>& out, bool& closedOut) const;
    int PointCount() const;

    bool ToggleSelected(cPE_Vertex* v, Pick pick);
    bool SelectInRect(const tGT_Rect& r, PriorSelection prior, Pick pick);
    bool ClearSelection();
    bool IsInSelection(const cPE_Point* p) const;
    bool MoveSelected(const tGT_Point& delta);
    bool MoveControl(cPE_CtrlPnt* control, const tGT_Point& delta);
    int SetSelectionCoordinates(double x, double y, bool setX, bool setY);
    int CommonCoordinates(double& x, double& y, bool& sameX, bool& sameY) const;
    bool SelectionBounds(tGT_Rect& out) const;
    // Vertex or control point of a curve; none for an empty polygon.
    cPE_Point* NearestPoint(double x, double y, double& distance) const;
    cPE_Edge* NearestEdge(double x, double y, double& distance) const;
    bool ContainsPoint(double x, double y) const { return peRectContains(bounds, x, y); }
    void SelectAll();
    void DrawSelection(cPE_DC& dc, const tGT_Rect& clip);
    void RecomputeBounds();

    bool HasVertex(const cPE_Point* p) const;
    bool HasEdge(const cPE_Edge* e) const;
    // The vertex a point belongs to: itself, or the control point's end of its edge.
    cPE_Vertex* VertexOf(const cPE_Point* p) const;
    const std::vector<cPE_Vertex*>& Vertices() const { return vertexView_; }
    const std::vector<cPE_Edge*>& Edges() const { return edgeView_; }
    const std::vector<cPE_Vertex*>& Selection() const { return selection; }

    int32_t id;
    cPE_Rect bounds;
    cPE_Rect selBounds;
    std::vector<cPE_Vertex*> selection;
    bool pending = false;
    bool closed = false;
    std::wstring name;
    uint32_t tag = 0xFFFFFFFFu;
    int32_t userValue = 0;

private:
    void build(int count, const tPE_Point* points, Outline outline);
    void clear();
    void syncViews();
    tGT_Rect moveVertex(cPE_Vertex* v, double dx, double dy);

    std::vector<std::unique_ptr<cPE_Vertex>> vertices_;
    std::vector<std::unique_ptr<cPE_Edge>> edges_;
    std::vector<cPE_Vertex*> vertexView_;
    std::vector<cPE_Edge*> edgeView_;
    cPE_Edge* pendingOldEdge_ = nullptr;
    std::unique_ptr<cPE_Vertex> pendingVertex_;
    std::unique_ptr<cPE_Edge> pendingFirst_;
    std::unique_ptr<cPE_Edge> pendingSecond_;
    int pendingMode_ = 0; // 4 append, 1 prepend, 0 split
};
