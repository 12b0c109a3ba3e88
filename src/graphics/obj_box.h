// Outline item of an axis-aligned rectangle: the corner where the outline starts and a signed
// width and height; equal signs run counter-clockwise.
#pragma once

#include "graphics/obj_geom.h"

class ObjBox : public ObjGeom {
public:
    ObjBox(const double* x, const double* y, const double* w, const double* h);
    ObjBox(double x, double y, double w, double h) : x(x), y(y), w(w), h(h) {}
    explicit ObjBox(const ObjRect& r);
    // How a bar's ends sit: shortEnds keeps them within 1 µm, else they project by half the
    // width.
    struct BarEnds {
        bool shortEnds = false;
    };
    // Bar over an axis-parallel segment.
    ObjBox(const double* x0, const double* y0, const double* x1, const double* y1, const double* wx,
           const double* wy, BarEnds ends);

    void dump(std::ostream& out = std::cout) const override;
    ObjRect* getBounds() const override;
    bool boundsInto(ObjRect& out) const override;
    double area() const override { return (h / 1000) * (w / 1000); }
    bool isClosed() const override { return true; }
    ObjPath* asPath(ItemCopy copy) override;
    ObjBox* asBox(ItemCopy copy) override;
    // Always new points: a box holds no point arrays to view.
    LC_Path* toLCPath(ItemCopy copy, MemPool* pool) const override;
    void translate(const double* dx, const double* dy) override;
    bool transform(const ObjTrfm& t, ItemCleanUp clamp) override;
    bool containsPoint(const double* px, const double* py, double tolerance) const override;
    double distanceTo(const double* px, const double* py) const override;
    bool isRectangle() const override { return true; }
    bool isPolygon() const override { return true; }
    bool isThinnerThan(double width) const override;
    int32_t pointCount() const override { return 5; }
    ObjGeom* clone() const override;
    bool isSameGeometry(ObjGeom* other, const ObjTrfm* t, double tolerance) override;
    bool isSameShape(ObjGeom* other, const ObjTrfm* t, double tolerance) override;
    bool enclosesRect(const ObjRect& r, double margin) const override;
    bool writePath(PDFContentBuf& buffer, Direction direction) const override;
    bool toScanShape(ScanShape& shape, const double* resolution, const double* ox,
                     const double* oy) const override;
    bool canStrokeSimply(int join, int mode, const double* miterLimit, int endKind) const override;
    void strokeSimply(int join, int mode, const double* miterLimit, int endKind, const double* wx,
                      const double* wy, ObjGraphic& target) const override;
    bool collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool) const override;
    bool touchesRect(const ObjRect& r, const double* margin) const override;
    bool mergeBox(ObjGeom* other, BoxOrientation orientation) override;
    bool isSliver(double width) const override;
    void walkOutline(LineWalkFn line, CurveWalkFn curve, void* data,
                     const ObjTrfm* t) const override;
    double barWidth() const override;

    // The normalised rectangle.
    double xMin() const { return w < 0 ? x + w : x; }
    double xMax() const { return w < 0 ? x : x + w; }
    double yMin() const { return h < 0 ? y + h : y; }
    double yMax() const { return h < 0 ? y : y + h; }

    // The rectangle as the page content gave it, before reading widened it for the shape
    // operations: written back while the box is as it was built, so that a page read and
    // written again keeps its rectangles as they stood.
    void setAsRead(double rx, double ry, double rw, double rh);

    double x = 0, y = 0, w = 0, h = 0;

private:
    // isSameGeometry and isSameShape: through the box's path where a transform applies, else by
    // bounds; Geometry also asks the same winding.
    enum class BoxMatch : bool { Shape, Geometry };
    bool matches(ObjGeom* other, const ObjTrfm* t, double tolerance, BoxMatch match);

    bool hasRead_ = false;
    double read_[4] = {0, 0, 0, 0};
    double built_[4] = {0, 0, 0, 0};
};
