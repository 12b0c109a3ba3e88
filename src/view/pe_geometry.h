// The polygon editor's geometric model below the polygon: points, vertices, Bezier control
// points and edges (straight lines or cubic curves), with their bookkeeping, distances and
// drawing. Coordinates are doubles in the owner's model unit.
#pragma once

#include <cstdint>
#include <stdexcept>

struct tGT_Point {
    double x = 0;
    double y = 0;
};

// kind 0 vertex, 1 control point.
struct tPE_Point : tGT_Point {
    int32_t kind = 0;
};

// All rectangle tests are inclusive of the bounds.
struct tGT_Rect {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

class cPE_Rect : public tGT_Rect {
public:
    cPE_Rect() = default;
    cPE_Rect(double x0, double y0, double x1, double y1) : tGT_Rect{x0, y0, x1, y1} {}
    virtual ~cPE_Rect() = default;
    cPE_Rect(const cPE_Rect&) = default;
    cPE_Rect& operator=(const cPE_Rect&) = default;
};

// Rectangle helpers of the editor (inclusive).
bool peRectsMeet(const tGT_Rect& rect, const tGT_Rect& other);
bool peRectContains(const tGT_Rect& r, double x, double y);
void peRectUnion(tGT_Rect& acc, const tGT_Rect& r);
// The box of two points, min <= max.
tGT_Rect peRectOf(double x0, double y0, double x1, double y1);

// A malformed point array: the count or the offending kind.
class cPE_PointArrayError : public std::runtime_error {
public:
    // What is wrong: the number of points or the kind of one of them.
    enum class Fault : bool { Kind, Count };
    cPE_PointArrayError(const char* what, Fault fault, uint32_t count, int32_t kind)
        : std::runtime_error(what), isCount(fault == Fault::Count), count(count), kind(kind) {}
    bool isCount;
    uint32_t count;
    int32_t kind;
};

// An edge without polygon where the kernel needs one.
class cPE_InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class cPE_DC;
class cPE_Edge;

// Whether a point, vertex or edge is drawn as selected (the selection style and a handle's frame).
enum class PESelection : bool { Unselected, Selected };

class cPE_Point : public tPE_Point {
public:
    cPE_Point() = default;
    cPE_Point(double x, double y, int32_t k) : tPE_Point{{x, y}, k} {}
    virtual ~cPE_Point() = default;
    cPE_Point(const cPE_Point&) = delete;
    cPE_Point& operator=(const cPE_Point&) = delete;

    virtual void SetPos(double nx, double ny) {
        x = nx;
        y = ny;
    }
    virtual void SetPos(const tGT_Point& p) { SetPos(p.x, p.y); }
    virtual void MoveBy(double dx, double dy) {
        x += dx;
        y += dy;
    }
    virtual void MoveBy(const tGT_Point& delta) { MoveBy(delta.x, delta.y); }
    virtual double Distance(double px, double py) const;
    virtual bool Difference(const tGT_Point& p, tGT_Point& out) const;
    virtual void Draw(cPE_DC& dc, const tGT_Rect& clip, PESelection selection);
    virtual bool IsCollinear(const tGT_Point& p, const tGT_Point& q) const;
};

class cPE_Vertex : public cPE_Point {
public:
    cPE_Vertex(double x, double y) : cPE_Point(x, y, 0) {}
    // Refreshes both adjacent edges after the change.
    void SetPos(double nx, double ny) override;
    void MoveBy(double dx, double dy) override;
    void Draw(cPE_DC& dc, const tGT_Rect& clip, PESelection selection) override;
    void SetPos(const tGT_Point& p) override { SetPos(p.x, p.y); }
    void MoveBy(const tGT_Point& delta) override { MoveBy(delta.x, delta.y); }

    cPE_Edge* nextEdge = nullptr;
    cPE_Edge* prevEdge = nullptr;

private:
    void refreshEdges();
};

class cPE_CtrlPnt : public cPE_Point {
public:
    cPE_CtrlPnt() : cPE_Point(0, 0, 1) {}
    // Makes the owning edge a curve.
    void SetPos(double nx, double ny) override { SetPos(nx, ny, 1); }
    void MoveBy(double dx, double dy) override { MoveBy(dx, dy, 1); }
    // With curveBits 0 a straight edge stays straight (its control points go to the thirds).
    void SetPos(const tGT_Point& p) override { SetPos(p.x, p.y, 0); }
    void MoveBy(const tGT_Point& delta) override { MoveBy(delta.x, delta.y, 0); }
    virtual void SetPos(double nx, double ny, int curveBits);
    virtual void MoveBy(double dx, double dy, int curveBits);

    cPE_Edge* edge = nullptr;
};

class cPE_Edge {
public:
    cPE_Edge(cPE_Vertex* s, cPE_Vertex* e);
    virtual ~cPE_Edge() = default;
    cPE_Edge(const cPE_Edge&) = delete;
    cPE_Edge& operator=(const cPE_Edge&) = delete;

    virtual double Distance(double px, double py) const;
    virtual void Draw(cPE_DC& dc, const tGT_Rect& clip, PESelection selection);

    void UpdateCoefficients();
    // Straight, control points at the thirds; a curve is kept unless the reset is forced.
    enum class CurveReset : bool { KeepCurve, Forced };
    void ResetControlPoints(CurveReset reset);
    void UpdateBounds();
    void Refresh() {
        ResetControlPoints(CurveReset::KeepCurve);
        UpdateCoefficients();
        UpdateBounds();
    }
    // P(t) = a t^3 + b t^2 + c t + start.
    tGT_Point PointAt(double t) const;
    bool IsCurve() const { return curve != 0; }

    uint8_t curve = 0;
    cPE_CtrlPnt c1;
    cPE_CtrlPnt c2;
    cPE_Rect bounds;
    cPE_Vertex* start;
    cPE_Vertex* end;
    double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
};

// Distance from P to the straight piece S-E.
double peSegmentDistance(const tGT_Point& s, const tGT_Point& e, const tGT_Point& p);

// The parameter t at which the point lies on the cubic P0..P3 (recursive halving search).
double peCurveParameter(const tGT_Point pts[4], const tGT_Point& t);
