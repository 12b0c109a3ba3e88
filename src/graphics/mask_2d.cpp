/*
 * Keeps a mask as a scanline list: for each row, the columns where covered runs start and end.
 * Constructors fill the list from packed bits, from rasterised shapes, from two masks or by
 * scaling one; the rest reads it back as counts, bounds, bit rows or outline paths. A build that
 * stops midway can leave _partial set or the list missing, and complete() is how later steps
 * recognise that. Tracing outlines is destructive: traceOutlines gives the list to the tracer, so
 * a mask has to be rendered or combined before that.
 */
#include "graphics/mask_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "graphics/mask_tracer.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/scanline_list.h"
#include "graphics/scanline_rasteriser.h"
#include "graphics/trace_mask.h"
#include "pdf/doc/content_buffer.h"

namespace {

int32_t nint(double v) {
    return int32_t(roundAway(v));
}

struct ResultHolder {
    TraceResult* p = nullptr;
    ~ResultHolder() { freeTraceResult(p); }
};

// The list with its columns moved by -shift (the arrays stay the mask's).
ScanlineList shifted(const ScanlineList& list, int32_t shift) {
    // A shallow copy: the view shares the run arrays, so it must neither be freed nor outlive the
    // mask.
    ScanlineList view = list;
    view.xmin -= shift;
    view.xmax -= shift;
    return view;
}

} // namespace

Mask_2D::Mask_2D(double resolution, int32_t width, int32_t height, const uint8_t* rows,
                 Covered covered, bool* ok, int32_t maxLength)
    : _resolution(resolution) {
    *ok = false;
    if (width <= 0 || height <= 0 || !rows)
        return;
    createSC(&_list, 0, 0, width - 1, height - 1, 21, ScanRows::Packed);
    if (!_list)
        return;
    const int32_t bytes = (width + 7) / 8;
    _partial = true;
    for (int32_t i = 0; i < height; ++i) {
        if (_list->dickte < int64_t(_list->isclen) + width) {
            const int64_t used = _list->isclen;
            // Makes room for at least width more entries and extrapolates from the rows done so
            // far: after 100 of 1000 rows with 5000 entries, it asks for width + 5000 * (9 + 2).
            // The cap of 2^29 keeps the count inside int32_t.
            const int64_t want = i == 0 ? width + 2 * used : width + used * ((height - i) / i + 2);
            growSC(_list, int32_t(std::min<int64_t>(want, int64_t(1) << 29)));
            if (!_list->isc)
                return;
        }
        // Reaching maxLength ends the build with *ok still false and _partial still set, so a
        // caller can give up on an over-detailed mask early.
        if (maxLength > 0 && _list->isclen >= maxLength)
            return;
        if (lineFromBits(_list, i, width, rows + int64_t(i) * bytes, covered) != 0)
            return;
    }
    _partial = false;
    *ok = true;
}

Mask_2D::Mask_2D(double resolution, ObjMask& object, const ObjRect& window, const ObjTrfm* t,
                 FillRule rule)
    : _resolution(resolution) {
    const double minArea = 50 / (resolution * resolution);
    ScanShapeList* shapes = object.createScanlines(resolution, window, t, minArea);
    if (!shapes) {
        createSC(&_list, 0, 0, 0, 0, 1, ScanRows::Packed);
        return;
    }
    const double s = resolution / 10000;
    const int32_t x0 = nint(window.x0 * s), y0 = nint(window.y0 * s);
    const int32_t x1 = std::max(x0, nint(window.x1 * s)), y1 = std::max(y0, nint(window.y1 * s));
    // The shapes' box is in eighths of a pixel, which rasterise divides out again: at resolution
    // 100 a window edge at 5000 is pixel 50 and becomes 400.
    shapes->x0 = x0 * 8;
    shapes->y0 = y0 * 8;
    shapes->x1 = x1 * 8;
    shapes->y1 = y1 * 8;
    createSC(&_list, x0 - 1, y0 - 1, x1 + 1, y1 + 1, 7, ScanRows::Packed);
    if (_list)
        rasterise(*shapes, rule);
    freeScanShapes(shapes);
}

void Mask_2D::rasterise(ScanShapeList& shapes, FillRule rule) {
    _partial = true; // until every row is written
    const int32_t first = shapes.y0 / 8, last = shapes.y1 / 8;
    if (first > _list->ymin && setLineRuns(_list, _list->ymin, 0, nullptr, first - _list->ymin))
        return;
    if (contentBufferSize() == 0)
        reserveContentBuffer(CONTENT_BUFFER_STEP);
    const int32_t box[4] = {shapes.x0, shapes.y0, shapes.x1, shapes.y1};
    int64_t code = rasteriseShapes(scanlineListWriter, _list, shapes.shapes, shapes.count, box,
                                   contentBuffer(), contentBufferSize(), ScanFill::On, 1,
                                   ScanRowOrder::TopDown, rule);
    // The rasteriser names the working memory it needs: get it and run again on fresh rows.
    if (code > 0 && reserveContentBuffer(code) >= code) {
        ScanlineList* fresh = nullptr;
        // The first run may already have written rows. The new list is created before the old one
        // is freed because its bounds are read from the old one.
        createSC(&fresh, _list->xmin, _list->ymin, _list->xmax, _list->ymax, 7, ScanRows::Packed);
        freeSC(_list);
        _list = fresh;
        if (!_list)
            return;
        if (first > _list->ymin && setLineRuns(_list, _list->ymin, 0, nullptr, first - _list->ymin))
            return;
        code = rasteriseShapes(scanlineListWriter, _list, shapes.shapes, shapes.count, box,
                               contentBuffer(), contentBufferSize(), ScanFill::On, 1,
                               ScanRowOrder::TopDown, rule);
    }
    if (code != 0)
        return; // the rows written so far stay
    if (last < _list->ymax && setLineRuns(_list, last + 1, 0, nullptr, _list->ymax - last) != 0)
        return;
    _partial = false;
}

Mask_2D::Mask_2D(const Mask_2D& a, const Mask_2D& b, int32_t code) {
    _resolution = std::max(a._resolution, b._resolution);
    if (!a.complete() || !b.complete())
        return;
    bool complemented = false;
    if (a._resolution == b._resolution) {
        combineSC(a._list, ListSense::Plain, b._list, ListSense::Plain, code, &_list,
                  &complemented);
        return;
    }
    // The coarser mask is brought to the finer resolution first.
    const bool aCoarse = a._resolution < b._resolution;
    const Mask_2D& coarse = aCoarse ? a : b;
    // With resolutions 150 and 300, f is 2; the scaled copy then has resolution 300 as well, and
    // its pixels line up with the other mask's.
    const double f = _resolution / coarse._resolution;
    ObjRef<Mask_2D> copy = ObjRef<Mask_2D>::adopt(new Mask_2D(coarse, f, f));
    if (!copy->complete())
        return;
    combineSC(aCoarse ? copy->_list : a._list, ListSense::Plain, aCoarse ? b._list : copy->_list,
              ListSense::Plain, code, &_list, &complemented);
}

Mask_2D::Mask_2D(const Mask_2D& m, double sx, double sy) : _resolution(m._resolution * sx) {
    if (!m.complete())
        return;
    if (sx == 1 && sy == 1) {
        copySC(m._list, &_list);
        return;
    }
    const ScanlineList& src = *m._list;
    const int32_t nx0 = nint(src.xmin * sx), ny0 = nint(src.ymin * sy);
    // The far edge of the last pixel, not its start, bounds the copy: an enlarged mask keeps
    // its last row and column.
    const int32_t nx1 = std::max(nx0, nint((src.xmax + 1) * sx) - 1);
    // Rows 0 to 9 doubled end at 10 * 2 - 1 = 19; scaling the start of row 9 would end at 18 and
    // lose a row.
    const int32_t ny1 = std::max(ny0, nint((src.ymax + 1) * sy) - 1);
    const int64_t rows = int64_t(ny1) - ny0 + 1;
    const int64_t perRow = int64_t(std::floor(sy + 0.99)) * src.isclen / rows + 3;
    createSC(&_list, nx0, ny0, nx1, ny1, int32_t(std::min<int64_t>(perRow, 1 << 20)),
             ScanRows::Packed);
    if (!_list)
        return;
    std::vector<int32_t> xs;
    for (int32_t i = ny0; i <= ny1; ++i) {
        // The clamp matters at the far end: row 19 of a doubled 10-row mask maps to 9.5, which can
        // round to a row that does not exist.
        const int32_t from = std::clamp(nint(i / sy), src.ymin, src.ymax);
        // xs alternates starts and ends, and dropping two boundaries at a time keeps that order.
        // At 0.5, boundaries 0, 3, 4, 8 become 0, 2, 2, 4: the second 2 removes the first, leaving
        // one run from 0 to 4.
        xs.clear();
        for (const int32_t* v = scanRow(&src, from); *v != SC_ROW_END && *v != SC_DATA_END; ++v) {
            const int32_t x = nint((*v + src.xmin - 1) * sx);
            // Runs that touch after scaling join; runs that shrink to nothing vanish.
            if (!xs.empty() && x <= xs.back())
                xs.pop_back();
            else
                xs.push_back(x);
        }
        if (setLineRuns(_list, i, int32_t(xs.size()), xs.data(), 1) != 0) {
            // Without a list complete() is false, so the half-built copy does not pass as a mask.
            freeSC(_list);
            _list = nullptr;
            return;
        }
    }
}

Mask_2D::~Mask_2D() {
    freeSC(_list);
}

void Mask_2D::dump(std::ostream& out) const {
    out << "=============== Mask_2D ===============\n";
    out.flush();
    dumpSC(_list);
    std::fflush(stdout);
    out << "_res       = " << _resolution << "\n";
    Object::dump(out);
}

// isc is null when growing the list failed, and _partial stays set when a constructor gave up
// between rows; all three cases must be ruled out before the runs are used.
bool Mask_2D::complete() const {
    return _list && _list->isc && !_partial;
}

bool Mask_2D::isEmpty() const {
    return !_list || isEmptySC(_list);
}

int64_t Mask_2D::coveredPixels() const {
    if (!_list || !_list->isc)
        return 0;
    int64_t n = 0;
    for (int32_t y = _list->ymin; y <= _list->ymax; ++y) {
        const int32_t* v = scanRow(_list, y);
        // Entries come in pairs, a run's start and the column after its end: 3 and 7 count 4
        // pixels.
        for (int32_t i = 0; v[i] != SC_ROW_END && v[i] != SC_DATA_END; i += 2)
            n += v[i + 1] - v[i];
    }
    return n;
}

bool Mask_2D::occupiedBounds(int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) const {
    *x0 = *y0 = INT32_MAX;
    *x1 = *y1 = INT32_MIN;
    if (!_list || !_list->isc)
        return false;
    for (int32_t y = _list->ymin; y <= _list->ymax; ++y) {
        const int32_t* v = scanRow(_list, y);
        if (v[0] == SC_ROW_END || v[0] == SC_DATA_END)
            continue;
        *y0 = std::min(*y0, y);
        *y1 = y;
        int32_t i = 0;
        // Entries count from 1 at xmin, and the end lies one past the run: with xmin 10, the pair
        // 3, 7 covers columns 12 to 15.
        for (; v[i] != SC_ROW_END && v[i] != SC_DATA_END; i += 2) {
            *x0 = std::min(*x0, v[i] + _list->xmin - 1);
            *x1 = std::max(*x1, v[i + 1] + _list->xmin - 2);
        }
    }
    // With no run at all the bounds still hold their opposite extremes, so the comparison is false
    // and the outputs are no usable box.
    return *y0 <= *y1;
}

void Mask_2D::combineIntoBits(int32_t code, uint8_t* rows, bool onePaints, int32_t width,
                              int32_t first, int32_t last, int32_t shift) const {
    if ((code != 0 && code != 4) || !_list || width <= 0)
        return;
    const ScanlineList view = shifted(*_list, shift);
    const int32_t bytes = (width + 7) / 8;
    std::vector<uint8_t> scratch(static_cast<size_t>(bytes));
    // With onePaints, code 4 unites by OR and code 0 intersects by AND. When 0 is the painted
    // value the two swap: OR leaves a 0 just where both inputs have one, which is the
    // intersection.
    const bool orInto = (code == 4 && onePaints) || (code == 0 && !onePaints);
    for (int32_t y = first; y <= last; ++y) {
        lineToBits(&view, y, width, scratch.data(),
                   onePaints ? CoveredBits::SetBits : CoveredBits::ClearBits);
        uint8_t* row = rows + int64_t(y - first) * bytes;
        for (int32_t k = 0; k < bytes; ++k)
            row[k] = orInto ? uint8_t(row[k] | scratch[size_t(k)])
                            : uint8_t(row[k] & scratch[size_t(k)]);
    }
}

void Mask_2D::renderRows(uint8_t* rows, Covered covered, int32_t width, int32_t first, int32_t last,
                         ScanRowOrder order, int32_t shift) const {
    const bool bottomUp = order == ScanRowOrder::BottomUp;
    if (!_list || width <= 0)
        return;
    const ScanlineList view = shifted(*_list, shift);
    const int32_t bytes = (width + 7) / 8;
    for (int32_t k = 0; k <= last - first; ++k)
        lineToBits(&view, bottomUp ? last - k : first + k, width, rows + int64_t(k) * bytes,
                   covered);
}

LC_PathSet* Mask_2D::traceAsRects(MemPool* pool) {
    if (!complete())
        return nullptr;
    LC_PathSet* set = newPoolSet(pool);
    if (!set)
        return nullptr;
    const double s = 10000 / _resolution;
    for (int32_t y = _list->ymin; y <= _list->ymax; ++y) {
        const int32_t* v = scanRow(_list, y);
        for (int32_t i = 0; v[i] != SC_ROW_END && v[i] != SC_DATA_END; i += 2) {
            const int32_t x0 = nint((v[i] + _list->xmin - 1) * s);
            const int32_t x1 = nint((v[i + 1] + _list->xmin - 1) * s);
            // Adjacent rows round the same product, (y + 1) * s here and y * s in the next row, so
            // no gap opens between them: at resolution 300 the edges are 0, 33, 67, 100.
            const int32_t y0 = nint(y * s), y1 = nint((y + 1) * s);
            bool ok = false;
            LC_BPath* p = newPoolBPath(pool, 5, &ok);
            if (!p || !p->appendPoint(x0, y0, PT_START) || !p->appendPoint(x0, y1, PT_CORNER) ||
                !p->appendPoint(x1, y1, PT_CORNER) || !p->appendPoint(x1, y0, PT_CORNER) ||
                !p->appendPoint(x0, y0, PT_CORNER))
                return nullptr;
            p->finish();
            if (!set->append(p))
                return nullptr;
        }
    }
    if (set->count == 0)
        return nullptr;
    if (set->count > 1) {
        LC_PathSet* resolved = nullptr;
        if (set->normalize(&resolved, pool, {.selfCuts = false}) != 0)
            return nullptr;
        if (resolved)
            set = resolved;
    }
    return set->count > 0 ? set : nullptr;
}

int32_t Mask_2D::pathsFromTrace(LC_PathSet& set, int16_t preset, const TraceResult& result,
                                MemPool* pool) {
    // Closed contours of more than three points, two-point hairlines as 10 µm bars.
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(graphicFromTrace(result, preset));
    for (ObjGeom* item : g->itemVector()) {
        // The graphic is released when this function ends, so the paths need copies of the points,
        // not views into its items.
        LC_Path* p = item->toLCPath(ItemCopy::Cloned, pool);
        if (!p || !set.append(p))
            break;
    }
    // Counts the contours the tracer found, not the paths appended; the two can differ when the
    // loop stops early.
    return traceResultContourCount(&result);
}

LC_PathSet* Mask_2D::traceOutlines(MemPool* pool, int16_t preset, int32_t dust) {
    if (!complete() || isEmpty())
        return nullptr;
    // Read now, because the list is no longer this mask's after the next lines.
    const double originX = _list->xmin, originY = _list->ymin;
    const double unit = 10000 / _resolution;
    ScanlineList* list = _list;
    _list = nullptr; // the tracer owns the rows from here on
    ResultHolder result;
    if (traceMask(list, unit, unit, preset, dust, originX, originY, &result.p) != TRACE_OK ||
        !result.p)
        return nullptr;
    LC_PathSet* set = newPoolSet(pool);
    if (!set)
        return nullptr;
    pathsFromTrace(*set, preset, *result.p, pool);
    return set;
}

int16_t Mask_2D::presetFor(int32_t version, int32_t usedLength) {
    return version > 52 && usedLength <= 25000 ? TRACE_PRESET_POLYGON : TRACE_PRESET_FITTED;
}

LC_PathSet* Mask_2D::trace(MemPool* pool, int32_t v, TraceStart start, TraceLimits limits) {
    const bool rectanglesFirst = start == TraceStart::Rectangles;
    const bool insist = limits == TraceLimits::AnyResult;
    if (!complete())
        return nullptr;
    const int32_t limit = v >= 52 ? 1000 : 8000;
    // e is the length of the run list, and x becomes the mean number of pixels per entry over an
    // area chosen by v: the full frame, twice the covered pixels, or the occupied box. A high e
    // means much detail, a high x large plain areas.
    const double e = std::max(1, _list->isclen);
    double x;
    if (v <= 7 || v == 20) {
        x = double(_list->xmax - _list->xmin + 1) * double(_list->ymax - _list->ymin + 1);
    } else if (v > 22) {
        x = 2.0 * double(coveredPixels());
    } else {
        int32_t x0, x1, y0, y1;
        x = occupiedBounds(&x0, &x1, &y0, &y1)
                ? std::max(1.0, double(x1 - x0 + 1)) * std::max(1.0, double(y1 - y0 + 1))
                : 1.0;
    }
    x = std::max(x, 1.0) / e;
    bool simple, rects;
    if (v <= 2) {
        simple = e < 10000 || (e < 100000 && x > 10) || (e < 200000 && x > 20) ||
                 (e < 300000 && x > 30) || (e < 400000 && x > 40) || (e < 500000 && x > 50);
        rects = rectanglesFirst || e < 1000;
    } else {
        // For an area of 1000000, e = 40000 gives x = 25 and e / x = 1600, which passes; e = 50000
        // gives x = 20 and 2500, which does not.
        simple = e < 500000 && e / x < 2000;
        rects = rectanglesFirst || e < 2000;
    }
    if (!simple && !insist)
        return nullptr;
    if (rects)
        if (LC_PathSet* r = traceAsRects(pool))
            return r;
    const int16_t preset = presetFor(v, _list->isclen);
    // Rewinds the pool to its start, dropping what a failed rectangle attempt left there; the
    // caller must keep nothing of its own in this pool.
    pool->used = 0;
    LC_PathSet* result;
    if (simple) {
        result = traceOutlines(pool, preset, 0);
    } else {
        // The copy's resolution is halved with its pixels, so the outlines keep their true size,
        // and this mask keeps its rows.
        ObjRef<Mask_2D> half = ObjRef<Mask_2D>::adopt(new Mask_2D(*this, 0.5, 0.5));
        result = half->traceOutlines(pool, preset, 0);
    }
    if (insist || v <= 7 || v == 20 || !result)
        return result;
    if (result->count > limit)
        return nullptr;
    if (v <= 51)
        return result;
    // From 52 on, a result of many tiny paths is refused as well: 300 paths with 3000 points fail,
    // with 3001 they pass.
    const int32_t points = result->pointCount();
    if (points > 100000 || (result->count > 100 && points <= 10 * result->count))
        return nullptr;
    return result;
}
