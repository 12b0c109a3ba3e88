// Outline item of one integer kernel contour (line and cubic Bezier points).
#pragma once

#include "graphics/obj_geom.h"

class LC_BPath;

class ObjPath : public ObjGeom {
public:
    // How the band's ends sit: keepEnds off projects them by half the width, on with pullIn
    // pulls them in by pullIn (a segment longer than twice pullIn).
    struct BarEnds {
        bool keepEnds = false;
        double pullIn = 0;
    };
    // Closed four-corner band around the segment.
    ObjPath(const double* x0, const double* y0, const double* x1, const double* y1,
            const double* wx, const double* wy, BarEnds ends);
    // Counter-clockwise circle of four Bezier quarters.
    ObjPath(const double* cx, const double* cy, const double* radius);
    // Copy of a kernel contour.
    explicit ObjPath(const LC_Path& path);
    // The first min(count, limit) points of a kernel contour.
    ObjPath(const LC_Path& path, int32_t limit);
    // Whether the points make a polygon (closed at the first point unless they end there) or a
    // polyline.
    struct Closing {
        bool close = false;
    };
    ObjPath(const double* xs, const double* ys, int32_t count, Closing closing);
    ~ObjPath() override;

    // False when the constructor could not build its contour (the item must not be used).
    bool valid() const { return _path != nullptr; }
    LC_BPath* path() const { return _path; }
    void nudgeBorderEdges(bool horizontal, bool vertical);

    void dump(std::ostream& out = std::cout) const override;
    ObjRect* getBounds() const override;
    bool boundsInto(ObjRect& out) const override;
    double area() const override;
    bool isClosed() const override;
    ObjPath* asPath(ItemCopy copy) override;
    ObjBox* asBox(ItemCopy copy) override;
    // The box asBox gives for a copy of the contour, made without the copy: null unless the
    // contour is an axis rectangle whose area is known and which carries no arc data.
    static ObjBox* boxOf(const LC_Path& path);
    LC_Path* toLCPath(ItemCopy copy, MemPool* pool) const override;
    void translate(const double* dx, const double* dy) override;
    bool transform(const ObjTrfm& t, ItemCleanUp cleanUp) override;
    bool containsPoint(const double* x, const double* y, double tolerance) const override;
    double distanceTo(const double* x, const double* y) const override;
    bool isRectangle() const override;
    bool isTriangle() const override;
    bool isPolygon() const override;
    bool isRetraced() const override;
    bool isThinnerThan(double width) const override;
    int32_t pointCount() const override;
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
    bool reduceCurves() override;
    bool isSliver(double width) const override;
    void walkOutline(LineWalkFn line, CurveWalkFn curve, void* data,
                     const ObjTrfm* t) const override;
    double barWidth() const override;
    bool simplifyOutside(const ObjRect& window) override;
    bool addTo(ObjGraphic& target, int32_t pointLimit) override;

private:
    ObjPath() = default;
    LC_BPath* _path = nullptr;
};
