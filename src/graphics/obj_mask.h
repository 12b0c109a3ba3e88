// Base of every page object the program reasons about by its area: filled and clipping paths,
// text, strokes and images. Micrometres of PDF user space, y up; areas in mm². Operations that
// return an object or rectangle hand the caller a new reference; where a subclass has no cheaper
// answer the base answers through the filled outline (toGraphic) or the bounds.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/mem_pool.h"
#include "base/object.h"
#include "graphics/item_copy.h"
#include "graphics/obj_geom.h"

// How a mask made of several pieces (a text's glyphs) becomes one outline: the pieces united
// into one area, or appended as they come.
enum class OutlineJoin { Unite, Append };

// Whether the holes of an outline (its pieces of even nesting rank) are taken off its area, or
// added like its other pieces.
enum class Holes { Added, Subtracted };

// Whether a transform removes from an outline the closed items it leaves without area; the
// items tidy themselves in the same case (ItemCleanUp::Applied).
enum class EmptyItems { Kept, Dropped };

class ObjGraphic;
class ObjLayerColor;
class ObjList;
class ObjOutputContext;
class ObjRect;
class ObjTrfm;
class PDFContentBuf;
class PtrList;
struct ScanShapeList;

// What isNear reads of a plain outline, taken once (nearProbe): its bounds, and the box its
// items give over any window (collectBoxes), when there is one. A trap run asks millions of
// times whether two of a few thousand outlines lie near each other.
struct NearProbe {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double reach = -1;
    bool hasBox = false;
    // The grown sides and the lanes fit in 32 bits.
    bool reached = false;
    bool ownOpen = false;
    // For questions at `reach` (reachProbe): the bounds grown by it and rounded as isNear
    // rounds its window's sides (gx0, gy0, gx1, gy1), and it rounded (m). The window of two
    // outlines takes the nearer of their two sides, so each of isNear's tests on the window and
    // the two boxes is one probe's side against the other's, or against its own: with the box's
    // sides (sx0, sy0, sx1, sy1), a's low lane below b's high lane and b's low below a's high,
    // in x (the first four, y the same with its sides)
    //   gx0 < gx1 - 1, sx0 < gx1 + 2, gx0 - 2 < sx1, sx0 < sx1 + m + 1,
    // and the first three lanes of each probe against its own (ownOpen). What a question reads
    // comes first, the box (read only by the rounding) last.
    alignas(16) int32_t low[8] = {}, high[8] = {};
    int32_t box[4] = {0, 0, 0, 0};
};

class ObjMask : public Object {
public:
    ObjMask() = default;
    ~ObjMask() override;
    ObjMask(const ObjMask& other);

    virtual ObjRect* getBounds() const;
    virtual void transform(const ObjTrfm& t, EmptyItems empties);
    virtual void dropTransform();
    virtual void dropBounds();
    virtual void updateBounds() {}
    virtual double area(Holes holes);
    // Scanline shapes at the resolution (pixels per cm) within the window; none when empty.
    virtual ScanShapeList* createScanlines(double resolution, const ObjRect& window,
                                           const ObjTrfm* t, double minItemArea);
    virtual bool isNear(ObjMask& other, double distance);
    // Fills the probe when isNear between this outline and another probed one can be told from
    // the two probes (probesNear); false when it needs more of the outline. A probe holds while
    // the outline stays as it is.
    virtual bool nearProbe(NearProbe& probe) { return false; }
    // a.isNear(b, distance) of the outlines the probes were taken of; quicker when both were
    // reached for the distance.
    [[gnu::always_inline]] static bool probesNear(const NearProbe& a, const NearProbe& b,
                                                  double distance) {
        if (!(a.x0 <= b.x1 + distance && a.x1 >= b.x0 - distance && a.y0 <= b.y1 + distance &&
              a.y1 >= b.y0 - distance))
            return false;
        // Without a box the window's lists hold none to overlap.
        if (!a.hasBox || !b.hasBox)
            return false;
        if (!(a.reached && b.reached && a.reach == distance && b.reach == distance))
            return probesNearRounding(a, b, distance);
        return reachedLanesMeet(a, b);
    }
    // probesNear of two probes with boxes, both reached for the distance, once the bounds test
    // has passed: the window test and the boxes' overlap as the lanes tell them.
    [[gnu::always_inline]] static bool reachedLanesMeet(const NearProbe& a, const NearProbe& b) {
#if defined(__SSE2__)
        const auto lane = [](const int32_t* v) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
        };
        const __m128i x = _mm_and_si128(_mm_cmpgt_epi32(lane(b.high), lane(a.low)),
                                        _mm_cmpgt_epi32(lane(a.high), lane(b.low)));
        const __m128i y = _mm_and_si128(_mm_cmpgt_epi32(lane(b.high + 4), lane(a.low + 4)),
                                        _mm_cmpgt_epi32(lane(a.high + 4), lane(b.low + 4)));
        return (_mm_movemask_epi8(_mm_and_si128(x, y)) == 0xFFFF) & a.ownOpen & b.ownOpen;
#else
        bool meet = a.ownOpen & b.ownOpen;
        for (int i = 0; i < 8; ++i)
            meet = meet & (a.low[i] < b.high[i]) & (b.low[i] < a.high[i]);
        return meet;
#endif
    }
    // Rounds the probe's sides for questions at the distance.
    static void reachProbe(NearProbe& probe, double distance);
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
    // Whether an outline's items are written as drawn, or turned by their nesting (odd ranks
    // against even ones) so that the nonzero rule paints the even-odd area.
    enum class Orient : bool { AsDrawn, ByNesting };
    // The forcing switch of the painting calls (Paint::forceNative), handed on by a plain
    // outline as it came; none of the outline writers reads it.
    enum class OwnOperators : bool { MayOutline, Forced };
    virtual bool writePath(PDFContentBuf& buffer, Orient orient, OwnOperators forcing);
    // The switches of writeTrap, beginOutput and endOutput: the fill is painted, else the stroke
    // (beginOutput and endOutput bracket a painting of that side); and the object writes its
    // own operators where it would otherwise hand the painting to its outline (a text's text
    // operators, a stroke's line). A plain outline passes the second on as it came.
    struct Paint {
        bool fill = false;
        bool forceNative = false;
    };
    // writePainted's switches: the side and the forcing as in Paint, the overprint and
    // overprint-mode options the colour is written with, and the stroke colour painted too
    // (fill and stroke, "B").
    struct PaintedOptions {
        bool fill = false;
        int32_t overprint = 0;
        int32_t overprintMode = 0;
        bool forceNative = false;
        bool fillAndStroke = false;
    };
    virtual bool writePainted(PDFContentBuf& buffer, ObjOutputContext& context,
                              ObjLayerColor& color, PaintedOptions how);
    virtual bool writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                           Paint paint);
    // Whether a text may clip through its cached outline (where it would paint as one) or always
    // writes its text operators; other masks write the same clip either way.
    enum class TextClip : bool { MayOutline, AsText };
    virtual bool writeClip(PDFContentBuf& buffer, ObjOutputContext& context, TextClip form);
    // After the object's own painting (not a trap's) was written: text written as the outlines
    // of its glyphs follows as invisible text (render mode 3) in its own font, so that a reader
    // still finds its words. (Stroked text is always written as text.)
    virtual bool writeOutlinedWords(PDFContentBuf& buffer, ObjOutputContext& context) {
        return true;
    }
    virtual bool writeInverseClip(const ObjRect& r, PDFContentBuf& buffer, OwnOperators forcing);
    virtual bool isSameStyle(ObjMask& other) { return false; }
    virtual bool beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint,
                             double lineWidth);
    virtual bool endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint) {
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
    virtual ObjGraphic* toGraphic(OutlineJoin join) {
        return nullptr;
    }
    // Makes what coverage measures on, without measuring: the filled outline of a mask that
    // has one (kept by a stroke, whose bounds then follow it).
    void buildCoverageOutline();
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
    // The corners of an offset outline and the ways it moves, by the codes the engines' records
    // use (a record's join or mode passes as it is).
    enum OffsetJoin : int { kJoinRound = 0, kJoinClipped = 1, kJoinMiter = 2 };
    enum OffsetMode : int { kOffsetShrink = 0, kOffsetGrow = 1, kOffsetBothHalves = 2 };
    // force: the distances as given (else at least 10, and modes 0 and 1 add the source items to
    // the result); sourceItems: whether the result shares those items or holds clones.
    struct OffsetFlags {
        bool force = false;
        ItemCopy sourceItems = ItemCopy::Shared;
    };
    // Closed outlines grown, shrunk or both ways by half.
    int offset(int join, int mode, const double* dx, const double* dy, const double* miterLimit,
               OffsetFlags flags, ObjGraphic** out);
    virtual bool isSimple() { return false; }
    virtual bool exceedsLimits(int32_t maxItems, int32_t maxPoints) { return false; }
    // Whether the parts a nesting split gives are joined again where they are small (more than
    // two parts).
    enum class SmallParts : bool { Separate, Merged };
    // Parts within the limits appended to the list, which holds one reference to each; false
    // when the object does not split.
    virtual bool splitToLimits(ObjList& out, int32_t maxItems, int32_t maxPoints,
                               SmallParts small) {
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
    // nearProbe of an outline that isNear answers as ObjMask::isNear does, from its bounds and
    // the boxes collectBoxes gives over any window: false when those are more than one (the
    // window then picks among them) or the scratch pool is out.
    bool probeOfOneBox(NearProbe& probe);

private:
    static bool probesNearRounding(const NearProbe& a, const NearProbe& b, double distance);
    // The rest of isNear once the window is known: both boxes pass the items' window test
    // (ObjBox's and ObjPath's collectBoxes) and overlap within the margin (boxListsOverlap).
    static bool windowHoldsBoxes(const int32_t w[4], const NearProbe& a, const NearProbe& b,
                                 int64_t m) {
        if (!(w[0] < w[2] - 1 && w[1] < w[3] - 1))
            return false;
        const auto inWindow = [w](const int32_t* box) {
            return w[2] + 1 >= box[0] && box[2] >= w[0] - 1 && w[3] + 1 >= box[1] &&
                   box[3] >= w[1] - 1;
        };
        const int32_t* s = a.box;
        const int32_t* r = b.box;
        return inWindow(s) && inWindow(r) &&
               !(s[0] > int64_t(r[2]) + m || s[2] < int64_t(r[0]) - m || s[1] > int64_t(r[3]) + m ||
                 s[3] < int64_t(r[1]) - m);
    }

protected:
    ObjTrfm* _transform = nullptr;
    ObjRect* _bounds = nullptr;
};

// A pool laid over the shared scratch buffer (capacity rounded down to 8), reserving 10 MiB when
// the buffer is empty; empty when the buffer cannot be had.
MemPool scratchPool();
// Doubles the scratch buffer while it is below 640 MiB; false at the limit or on failure.
bool growScratchBuffer();
