// A coverage mask: the pixels an object covers at a resolution (pixels per centimetre), as
// run-length scanlines. Made from an object through the rasteriser, from a 1-bit image, by
// combining two masks or by rescaling one; traced back into kernel outlines, or rendered into
// bitmap rows. A traced mask has given its rows to the tracer and cannot be used again.
#pragma once

#include <cstdint>
#include <iostream>

#include "base/mem_pool.h"
#include "base/object.h"
#include "graphics/fill_rule.h"
#include "graphics/scanline_list.h"
#include "graphics/scanline_rasteriser.h"

class LC_PathSet;
class ObjMask;
class ObjRect;
class ObjTrfm;
struct ScanlineList;
struct TraceResult;

class Mask_2D : public Object {
public:
    // Which bits of a 1-bit image the runs cover: the set ones, or the clear ones (an inverted
    // mask).
    using Covered = CoveredBits;
    // How an object's overlapping shapes fill.
    using FillRule = ::FillRule;

    // From height rows of (width + 7) / 8 bytes, most significant bit first. ok tells whether
    // every row was converted; maxLength (0 for none) bounds the number of values.
    Mask_2D(double resolution, int32_t width, int32_t height, const uint8_t* rows, Covered covered,
            bool* ok, int32_t maxLength);
    // The object's pixels within the window (micrometres), under the transform when given.
    Mask_2D(double resolution, ObjMask& object, const ObjRect& window, const ObjTrfm* t,
            FillRule rule);
    // a combined with b (4 union, 0 intersection, 2 difference) at the finer resolution.
    Mask_2D(const Mask_2D& a, const Mask_2D& b, int32_t code);
    // A copy scaled by the factors (the resolution scaled alike).
    Mask_2D(const Mask_2D& source, double sx, double sy);
    ~Mask_2D() override;
    Mask_2D(const Mask_2D&) = delete;
    Mask_2D& operator=(const Mask_2D&) = delete;

    void dump(std::ostream& out = std::cout) const override;

    // Outlines in the pool (its used count is reset first), or none when the mask is too complex
    // or the result too large for the release (AnyResult takes any result). Rectangles: one
    // rectangle per run is tried first, whatever the mask's size.
    enum class TraceStart : bool { BySize, Rectangles };
    enum class TraceLimits : bool { Applied, AnyResult };
    LC_PathSet* trace(MemPool* pool, int32_t version, TraceStart start, TraceLimits limits);
    // One rectangle per run, resolved; none when empty or the pool runs out.
    LC_PathSet* traceAsRects(MemPool* pool);
    // Traced by the tracing engine with the preset (1 fitted, 6 polygons); gives the rows away.
    LC_PathSet* traceOutlines(MemPool* pool, int16_t preset, int32_t dust);
    // Appends the contours of the trace result to the set; the number of contours handled.
    int32_t pathsFromTrace(LC_PathSet& set, int16_t preset, const TraceResult& result,
                           MemPool* pool);

    // Rows first..last OR-ed (union where one paints, intersection where zero paints) or AND-ed
    // into the bitmap; only codes 0 and 4 act. Columns are read shifted by -shift.
    void combineIntoBits(int32_t code, uint8_t* rows, bool onePaints, int32_t width, int32_t first,
                         int32_t last, int32_t shift) const;
    // Rows first..last into the bitmap, the runs as set or as clear bits; the bitmap's first row
    // is row first (TopDown) or row last (BottomUp).
    void renderRows(uint8_t* rows, Covered covered, int32_t width, int32_t first, int32_t last,
                    ScanRowOrder order, int32_t shift) const;
    // Pixel columns and rows that hold runs; false when there are none.
    bool occupiedBounds(int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) const;
    bool isEmpty() const;
    int64_t coveredPixels() const;

    // The tracing preset of a release for a list of that many values: polygons for small lists
    // from release 53 on, fitted outlines otherwise.
    static int16_t presetFor(int32_t version, int32_t usedLength);

    const ScanlineList* list() const { return _list; }
    // Rows all written: false after a failed rasterising, conversion or combination, and after
    // the rows went to the tracer. An incomplete mask traces into nothing.
    bool complete() const;
    double resolution() const { return _resolution; }

private:
    void rasterise(struct ScanShapeList& shapes, FillRule rule);

    ScanlineList* _list = nullptr;
    double _resolution = 0;
    bool _partial = false;
};
