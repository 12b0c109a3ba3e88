// The area a stroked path paints: the stroked object (a graphic, or text) with the PDF line
// parameters. Cheap answers come from the stroked object and the width; answers that need the
// painted area use the filled outline, built on demand by the offset operation and kept until
// the pending transform is dropped. Written back natively (line state and S) or as the outline.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/obj_mask.h"

class PDFLineState;

class ObjStroke : public ObjMask {
public:
    // Micrometres per point.
    static constexpr double kMicronsPerPoint = 352.77777777777777;
    // Strokes thinner than this on the page (0.25 pt, µm) are hairlines: written as strokes even
    // with an outline, since a renderer gives a stroke at least its thinnest line but fills an
    // outline by its pixel centres, which breaks a hairline into dots.
    static constexpr double kHairlineMicrons = 0.25 * kMicronsPerPoint;

    // Closed: the content parser saw every subpath of the stroked path closed.
    enum class PathClosure { Open, Closed };
    // ClosedRings: closed subpaths are stroked as rings, with a join at every corner and no
    // caps; OpenLines: every subpath is stroked as an open line with caps at its ends.
    enum class Subpaths { OpenLines, ClosedRings };

    // Copy; with a replacement the stroke runs over it (no outline, bounds computed), else the
    // source's stroked object and outline are shared.
    ObjStroke(const ObjStroke& source, ObjMask* replacement);
    // The caps and joins of a stroke made from a width: Round (round cap and join), Mitred (butt
    // cap, mitre join), Bevelled (butt cap, bevel join; as any other code).
    enum class Style : int { Round = 0, Mitred = 1, Bevelled = 2 };
    // A solid stroke of the width (µm). A mitre limit below 1 becomes 1.
    ObjStroke(ObjMask& stroked, double widthMicrons, double miterLimit, Style style,
              Subpaths subpaths);
    // From the content's line state; the dash array is cleaned. An open item under a closed
    // path gets a round cap for round joins, else a butt cap.
    ObjStroke(ObjMask& stroked, const PDFLineState& state, PathClosure closure, int32_t unused,
              Subpaths subpaths);
    ~ObjStroke() override;

    void computeBounds();
    void buildOutline();
    void scaleStroke(double factor);
    // Brings the context's line state to this stroke's (width plus extraWidth, points), writing
    // only what differs; false when a write or flush fails.
    bool writeLineState(PDFContentBuf& buffer, ObjOutputContext& context, double extraWidth);
    // Appends strokes over parts of the stroked graphic to the list; false when it does not
    // split.
    bool splitToLimits(ObjList& out, int32_t maxItems, int32_t maxPoints,
                       SmallParts small) override;

    ObjMask* stroked() const { return _stroked; }
    ObjGraphic* outline() const { return _outline; }
    double width() const { return _width; }
    double dashPhase() const { return _phase; }
    const std::vector<double>& dashes() const { return _dash; }
    int32_t miterLimit() const { return _miter; }
    int16_t cap() const { return _cap; }
    int16_t join() const { return _join; }
    bool closed() const { return _closed; }
    bool closedRings() const { return _closedRings; }

    // ObjMask
    void transform(const ObjTrfm& t, EmptyItems empties) override;
    void dropTransform() override;
    void updateBounds() override;
    bool collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool) override;
    bool isSmall(double w, double h) override;
    void walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) override;
    int relation(ObjMask& other) override;
    bool matches(ObjMask& other, double tolerance, int32_t limit) override;
    ObjRect* getOutputBounds() const override;
    bool isDashed() const override { return !_dash.empty(); }
    bool isSameStyle(ObjMask& other) override;
    bool isStroke() const override { return true; }
    bool isStroked() const override { return true; }
    bool isFilled() const override { return false; }
    ObjMask* clone() const override { return new ObjStroke(*this, nullptr); }
    bool containsPoint(double x, double y, double tolerance) override;
    double distanceTo(double x, double y) override;
    bool hasOutline() const override;
    bool canOutline() const override { return hasOutline(); }
    bool tracesOutlineOf(ObjMask& other) override;
    double lineWidth() override;
    bool isHairline() const;
    bool writesNatively() const override;
    ObjGraphic* toGraphic(OutlineJoin join) override;
    bool isSameGeometry(ObjMask& other, const ObjTrfm* t, double tolerance) override;
    bool isSameGeometryExact(ObjMask& other, const ObjTrfm* t, double tolerance) override;
    bool containsRect(const ObjRect& r, double tolerance) override;
    bool isThin(double w1, double w2) override {
        return 2 * (w1 + w2) >= _width * kMicronsPerPoint;
    }
    bool isSimple() override;
    bool exceedsLimits(int32_t maxItems, int32_t maxPoints) override;
    bool allLinesOrRects(bool rects) override { return _stroked->allLinesOrRects(rects); }
    void prepareOutline() override;
    bool writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                      PaintedOptions how) override;
    bool writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                   Paint paint) override;
    bool beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint,
                     double extraWidth) override;
    bool endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint) override;

private:
    void cleanDashes();
    // Same width, phase, mitre limit, join, cap and dashes.
    bool sameLineParameters(const ObjStroke& o) const;
    // The stroked object's point of a page point (the inverse of the pending transform).
    void toStrokedSpace(double& x, double& y) const;
    // The width on the page (µm): the width through the pending transform's larger scale.
    double pageWidth() const;
    bool nativeFor(bool paint, bool forceNative) const {
        return paint && (forceNative || writesNatively());
    }

    // The boxes collectBoxes gives over any window, in its order, and the margin they were
    // grown by: a trap run asks a stroke for them at each question whether it lies near
    // another layer, and the stroked path need not be turned into the kernel's paths again.
    struct SegmentBoxes;
    std::unique_ptr<SegmentBoxes> _segmentBoxes;
    ObjMask* _stroked = nullptr;
    ObjGraphic* _outline = nullptr;
    double _width = 1;
    double _phase = 0;
    std::vector<double> _dash;
    int32_t _miter = 10 << 16;
    int16_t _cap = 0;
    int16_t _join = 0;
    bool _closed = false;
    bool _closedRings = false;
};
