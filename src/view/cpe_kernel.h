// The polygon editor's kernel: the polygons, the selection across them, hit tests with a
// tolerance in device pixels, the editing operations, the drawing order and a bounded undo
// and redo history. It knows no window: it draws through cPE_DC and converts device lengths
// through cPE_CoordTrans.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "view/cpe_polygon.h"

class cPE_CoordTrans;
class cPE_DC;

class cPE_Kernel {
public:
    // Told a polygon (or none); the result of onChanged is handed back by AddPolygonObject.
    using PolygonCallback = std::function<int(cPE_Polygon*)>;

    struct UndoStep {
        int32_t type = 0;
        std::vector<std::unique_ptr<cPE_Polygon>> removed;
        std::vector<std::unique_ptr<cPE_Polygon>> changed;
        // Filled when the step is undone, for its redo: the touched polygons as they were
        // before the undo, and the ids the undo brought back.
        std::vector<std::unique_ptr<cPE_Polygon>> after;
        std::vector<int32_t> introduced;
        void Clear();
    };

    // A ring of `depth` steps; depth 0 disables undo.
    class cUndoBuffer {
    public:
        explicit cUndoBuffer(uint32_t depth);
        virtual ~cUndoBuffer() = default;
        void Initialise();
        // The step at ring position index + offset; none when depth is 0.
        UndoStep* Step(int offset);

        uint32_t depth;
        int32_t index = 0;
        std::deque<std::unique_ptr<UndoStep>> steps;
    };

    cPE_Kernel(cPE_CoordTrans* coordTrans, uint32_t undoDepth);
    virtual ~cPE_Kernel();
    cPE_Kernel(const cPE_Kernel&) = delete;
    cPE_Kernel& operator=(const cPE_Kernel&) = delete;

    // Types: 1 redo snapshot, 2 move, 3 insert/append/close, 4 delete selection, 7 delete
    // polygon, 9 curve toggle.
    virtual void SaveUndo(int type);
    virtual bool Undo();
    virtual bool Redo();

    // Throws cPE_PointArrayError for a malformed array; the kernel is then unchanged.
    int AddPolygon(int count, const tPE_Point* points, cPE_Polygon::Outline outline);
    // Takes ownership.
    int AddPolygonObject(cPE_Polygon* polygon);
    // Whether an operation records an undo step of its own, or is part of a caller's step.
    enum class OwnUndo : bool { Skipped, Saved };
    // id -1: the current polygon.
    bool DeletePolygon(int id, OwnUndo undoStep);
    bool DeleteSelection();
    bool InsertVertexAt(const tGT_Point& model);
    cPE_Point* NearestPoint(const tGT_Point& model);
    cPE_Edge* NearestEdge(const tGT_Point& model);
    cPE_Polygon* NearestEdgePolygon(const tGT_Point& model);
    cPE_Polygon* PolygonAt(const tGT_Point& model, cPE_Polygon* from);
    cPE_Polygon* PolygonOfPoint(const cPE_Point* point);
    cPE_Polygon* PolygonOfEdge(const cPE_Edge* edge);
    cPE_Polygon* NextPolygon(cPE_Polygon* after);
    // What picking a point does to its vertex: selects it, or turns its selection over (and a
    // control point already current stops being current).
    using Pick = cPE_Polygon::Pick;
    using PriorSelection = cPE_Polygon::PriorSelection;
    bool SelectPoint(cPE_Polygon* polygon, cPE_Point* point, Pick pick);
    bool SelectInRect(const tGT_Rect& rect, PriorSelection prior, Pick pick);
    bool SelectPolygon(cPE_Polygon* polygon);
    bool ClearSelection();
    bool IsSelected(const cPE_Point* point);
    bool MoveSelectionBy(double dx, double dy);
    bool MoveControlBy(double dx, double dy);
    bool MovePolygonsBy(double dx, double dy);
    int SetSelectionCoordinates(double x, double y, bool setX, bool setY);
    // The edges a vertex's edges are made.
    enum class Edges : bool { Straight, Curved };
    bool ToggleCurve(cPE_Point* point, Edges made);
    bool SelectionBounds(tGT_Rect& out);
    int CommonCoordinates(double& x, double& y, bool& sameX, bool& sameY);
    void PointCounts(std::vector<int>& counts);
    int ExportPolygon(int index, std::vector<tPE_Point>& points, bool& closed);
    void DrawAll(cPE_DC& dc);
    void DrawSelection(cPE_DC& dc);
    // 1 undo possible, 8 redo possible, 5 true, 6 and 7 false, otherwise: a selection exists.
    bool Query(int kind);
    void FinishChange();
    void RecomputeBounds();
    // Makes the polygon current, telling onCurrentChanged when that changes.
    void SetCurrent(cPE_Polygon* polygon);
    void RegisterSelected(cPE_Polygon* polygon);

    const std::vector<cPE_Polygon*>& Polygons() const { return polygonView_; }
    const std::vector<cPE_Polygon*>& Selected() const { return selected; }

    std::vector<cPE_Polygon*> selected;
    cPE_Polygon* current = nullptr;
    cPE_CtrlPnt* currentCtrl = nullptr;
    cPE_Polygon* nearest = nullptr;
    cPE_Rect drawRect;
    cPE_Rect allBounds;
    double tolerance = 0;
    cPE_CoordTrans* coordTrans;
    int32_t dragMode = 0;
    int32_t toggleMode = 0;
    uint8_t insertStraight = 0;
    PolygonCallback onCurrentChanged;
    PolygonCallback onChanged;
    cUndoBuffer undo;
    uint8_t snapshotPending = 0;
    int32_t undoCount = 0;
    int32_t redoCount = 0;

private:
    double modelTolerance();
    // The nearest candidate over the polygons within the tolerance; the first wins ties.
    template <class T, class Find>
    T* nearestOf(Find find);
    // Replaces the polygon of the same id (if any) by a copy of the saved one.
    void putBack(const cPE_Polygon& saved);
    void removePolygon(cPE_Polygon* polygon);
    bool restore(UndoStep* step);
    // Undo without the count check: restores the step at the ring position and steps back.
    bool restoreStepBack();
    bool redoStep(UndoStep* step);
    cPE_Polygon* polygonById(int32_t id);
    void syncView();
    void unregisterSelected(cPE_Polygon* polygon);
    int32_t undoLimit() const;

    std::vector<std::unique_ptr<cPE_Polygon>> polygons_;
    std::vector<cPE_Polygon*> polygonView_;
    // The current polygon last told to onCurrentChanged; per kernel, so that two editors never
    // compare against each other's polygons.
    cPE_Polygon* reportedCurrent_ = nullptr;
    bool haveReported_ = false;
};
