// Base of every page object the program reasons about by its area: filled and clipping paths,
// text, strokes and images. Micrometres of PDF user space, y up; areas in mm². Operations that
// return an object or rectangle hand the caller a new reference; where a subclass has no cheaper
// answer the base answers through the filled outline (toGraphic) or the bounds.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"
#include "base/object.h"
#include "graphics/obj_geom.h"

class ObjGraphic;
class ObjLayerColor;
class ObjOutputContext;
class ObjRect;
class ObjTrfm;
class PDFContentBuf;
class PtrList;
struct ScanShapeList;

class ObjMask : public Object {
public:
    ObjMask() = default;
    ~ObjMask() override;
    ObjMask(const ObjMask& other);

    virtual ObjRect* getBounds() const;
    virtual void transform(const ObjTrfm& t, bool dropEmpty);
    virtual void dropTransform();
    virtual void dropBounds();
    virtual void updateBounds() {}
    virtual double area(bool holes);
    // Scanline shapes at the resolution (pixels per cm) within the window; none when empty.
    virtual ScanShapeList* createScanlines(double resolution, const ObjRect& window,
                                           const ObjTrfm* t, double minItemArea);
    virtual bool isNear(ObjMask& other, double distance);
    virtual bool touchesRect(const ObjRect& r, double distance);
    virtual bool collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool);
    virtual bool isSmall(double w, double h);
    virtual void walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t);
    // 0 apart, 1 overlapping, 2 contains the other, 3 same area.
    virtual int relation(ObjMask& other);
    virtual bool matches(ObjMask& other, double tolerance, int32_t limit);
    virtual ObjRect* getOutputBounds() const { return getBounds(); }
    virtual ObjMask* overlapShape(double margin);
    virtual bool isDashed() const { return false; }
    virtual bool writePath(PDFContentBuf& buffer, bool orient, bool spare);
    virtual bool writePainted(PDFContentBuf& buffer, ObjOutputContext& context,
                              ObjLayerColor& color, bool fill, int32_t overprintOption,
                              int32_t overprintModeOption, bool spare, bool fillAndStroke);
    virtual bool writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                           bool fill, bool spare);
    virtual bool writeClip(PDFContentBuf& buffer, ObjOutputContext& context, bool spare);
    virtual bool writeInverseClip(const ObjRect& r, PDFContentBuf& buffer, bool spare);
    virtual bool isSameStyle(ObjMask& other) { return false; }
    virtual bool beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, bool a, bool b,
                             double lineWidth);
    virtual bool endOutput(PDFContentBuf& buffer, ObjOutputContext& context, bool a, bool b) {
        return true;
    }
    virtual bool isText() const { return false; }
    virtual bool isGraphic() const { return false; }
    virtual bool isStroke() const { return false; }
    virtual bool isType0Font() const { return false; }
    virtual bool isType1Font() const { return false; }
    virtual bool isType3Font() const { return false; }
    virtual bool isTrueTypeFont() const { return false; }
    virtual bool isMMType1Font() const { return false; }
    virtual bool isBitmap() const { return false; }
    virtual bool isFilled() const { return true; }
    virtual bool isStroked() const { return false; }
    virtual bool textFlag() const { return false; }
    virtual ObjMask* clone() const { return nullptr; }
    virtual bool isRectangle() const { return false; }
    virtual bool isTriangle() const { return false; }
    virtual bool containsPoint(double x, double y, double tolerance) { return false; }
    virtual double distanceTo(double x, double y) { return 0; }
    virtual bool hasOutline() const { return true; }
    virtual bool tracesOutlineOf(ObjMask& other) { return false; }
    virtual double fontSize() const { return 0; }
    virtual double lineWidth() { return 0; }
    virtual int32_t charCount() const { return 0; }
    virtual bool writesNatively() const { return true; }
    virtual ObjGraphic* toGraphic(bool flag) { return nullptr; }
    virtual bool isSameGeometry(ObjMask& other, const ObjTrfm* t, double tolerance) {
        return &other == this;
    }
    virtual bool isSameGeometryExact(ObjMask& other, const ObjTrfm* t, double tolerance) {
        return &other == this;
    }
    virtual bool containsRect(const ObjRect& r, double tolerance) { return false; }
    virtual bool isThin(double w1, double w2) { return false; }
    virtual bool canOffsetDirectly(int join, int mode, double miterLimit, int endKind) {
        return false;
    }
    // Closed outlines grown (mode 1), shrunk (0) or both ways by half (2). Without force the
    // distances are at least 10 and modes 0 and 1 add the source items to the result.
    int offset(int join, int mode, const double* dx, const double* dy, const double* miterLimit,
               bool force, bool deep, ObjGraphic** out);
    virtual bool isSimple() { return false; }
    virtual bool exceedsLimits(int32_t maxItems, int32_t maxPoints) { return false; }
    virtual bool splitToLimits(void* outList, int32_t maxItems, int32_t maxPoints,
                               bool mergeSmall) {
        return false;
    }
    virtual bool allLinesOrRects(bool rects) { return false; }
    virtual void prepareOutline() {}
    virtual bool hasOverlappingGlyphs() { return false; }
    virtual bool canOutline() const { return true; }
    virtual const char* resourceName() const { return nullptr; }
    virtual bool allClosed() { return true; }
    // Covered part of the rectangle, 0..1.
    virtual double coverage(const ObjRect& r);

    ObjTrfm* pendingTransform() const { return _transform; }
    ObjRect* bounds() const { return _bounds; }

protected:
    ObjTrfm* _transform = nullptr;
    ObjRect* _bounds = nullptr;
};

// A pool laid over the shared scratch buffer (capacity rounded down to 8), reserving 10 MiB when
// the buffer is empty; empty when the buffer cannot be had.
MemPool scratchPool();
// Doubles the scratch buffer while it is below 640 MiB; false at the limit or on failure.
bool growScratchBuffer();
