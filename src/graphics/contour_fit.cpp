/*
 * Turns the followed contours into the points of the trace result, one contour at a time. Each
 * contour is written to the shared work outline, either step by step as a polygon or through the
 * segment stages of the curve fit, and then scaled and appended to the result. Tolerances pass
 * through the file-wide fit parameters into the work record before a fit starts. Contours must be
 * appended in order from 0, because a running point total places each one behind the last. Work
 * coordinates count quarter units, hence the many factors of 4.
 */
#include "graphics/contour_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "graphics/contour_follow.h"
#include "graphics/contour_outline.h"
#include "graphics/segment_joints.h"
#include "graphics/segment_split.h"
#include "graphics/segment_tidy.h"
#include "graphics/trace_tolerance.h"

namespace {

FitParameters g_fit;

// Running total of result points and the contours' point offsets.
int64_t g_pointTotal = 0;

// The work outline keeps the row in x and the column in y; appendContourToResult swaps them. Each
// point gets an empty anchor, so that both vectors keep the same length.
int32_t appendOutput(int32_t kind, double row, double column) {
    TraceWork& w = traceWork();
    try {
        OutlinePoint p;
        p.x = row;
        p.y = column;
        p.kind = kind;
        w.outline.push_back(p);
        w.outlineAnchors.push_back(ContourAnchor{});
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    return 0;
}

// First step position of contour i (steps of earlier contours come first).
int32_t firstStepOf(int32_t contour) {
    const ContourSet& s = contourSet();
    int32_t first = 0;
    for (int32_t i = 0; i < contour; ++i)
        first += s.records[i].deltaCount;
    return first;
}

} // namespace

FitParameters& fitParameters() {
    return g_fit;
}

// Only mode 2 takes its values from here; in other modes g_fit keeps its earlier numbers until
// something else sets them. Lengths are scaled to quarter units and the angle goes from degrees to
// radians, so 60 becomes about 1.04719. A tolerance near zero turns fitting off, and all contours
// come out as polygons.
void setFitSwitch(const TraceParams& preset) {
    g_fit.fitting = true;
    if (preset.fittingMode != 2)
        return;
    g_fit.tolerance = 4 * preset.fixedTolerance;
    g_fit.minLength = 4 * preset.fixedMinLength;
    g_fit.lineLength = 4 * preset.fixedLineLength;
    g_fit.cornerAngle = preset.fixedCornerAngle * 0.017453293 - 1e-5;
    if (g_fit.tolerance < 1e-7)
        g_fit.fitting = false;
}

// Perimeter, width and height are expected in whole units, as loadContourVertices returns them;
// the results are stored in quarter units.
void computeFitParameters(const TraceParams& preset, double perimeter, double width,
                          double height) {
    const double wh = width * height;
    const double s = wh > 0 ? std::sqrt(wh) : 0;
    // The bracket times pi approximates the perimeter of the ellipse that fills the box. Its ratio
    // to the real perimeter scales the mean size s: a circle 40 wide gives m = 40, and a ragged
    // contour in the same box gives less.
    const double m =
        perimeter > 0 ? (0.75 * (width + height) - 0.5 * s) * kTracePi * s / perimeter : 0;
    const double o = m / 1000; // not clamped
    // Reads a preset range as its value at m = 0 and at m = 1000; a range 1..2 gives 1.04 at m =
    // 40 and runs past 2 for larger contours.
    auto lerp = [o](const double* range) { return range[0] + (range[1] - range[0]) * o; };
    const double t = lerp(preset.tolerance);
    const double g = lerp(preset.minLength);
    const double a = lerp(preset.cornerAngle);
    double c = 0;
    // Chord of a circle of radius m whose arc rises t above it. For m = 50 and t = 1 it is about
    // 19.9, then lengthened by the capped factor 1.4 to about 27.9. The test keeps the root's
    // argument positive.
    if (m > t / 2 && 2 * t * m - t * t > 0)
        c = 2 * std::sqrt(2 * t * m - t * t);
    c *= std::min(1 + m / 100, 1.4);
    if (t > c)
        c = t;
    const double q = lerp(preset.lengthScale);
    // The two branches meet at c: q = 1 gives 0, q = 50 gives c and q = 99 gives the box diagonal.
    const double line = q < 50
                            ? (q - 1) / 49 * c
                            : (q - 50) / 49 * (std::sqrt(width * width + height * height) - c) + c;
    g_fit.tolerance = 4 * t;
    g_fit.minLength = 4 * g;
    g_fit.lineLength = 4 * line;
    g_fit.cornerAngle = a * 0.017453293 - 1e-5;
}

double traceMergeDistance(const TraceFrame& f) {
    double m = 0;
    const double xs[3] = {double(f.extent[0]), double(f.extent[4]), double(f.extent[5])};
    for (double v : xs)
        m = std::max(m, std::fabs(v * f.scaleX));
    const double ys[3] = {double(f.extent[6]), double(f.extent[7]),
                          double(f.extent[6]) - double(f.extent[7])};
    for (double v : ys)
        m = std::max(m, std::fabs(v * f.scaleY));
    // One output unit measured in quarter units, by the larger scale: a scale of 2 gives 40 / 20 =
    // 2.
    double d = 40 / std::max(10 * f.scaleX, 10 * f.scaleY);
    // Extents beyond 16 bits widen the distance by a whole factor, 3 for m = 70000. The cap of
    // 32767 keeps the cast within int16_t.
    if (m > 32767)
        d *= int16_t(std::min(std::floor(m / 32767 + 1), 32767.0));
    return d;
}

int32_t loadContourVertices(int32_t contour, double& perimeter, double& width, double& height) {
    const ContourSet& s = contourSet();
    const ContourRecord& r = s.records[contour];
    const int32_t first = firstStepOf(contour);
    // The contour has to be loaded first, since sumStepLengths is given only a range of points.
    const int32_t rc = setTraceContour(r.startRow, r.startColumn, s.rowDeltas + first,
                                       s.columnDeltas + first, r.deltaCount);
    if (rc)
        return rc;
    perimeter = sumStepLengths(1, r.deltaCount) / 4;
    width = (r.maxColumn - r.minColumn) / 4.0;
    height = (r.maxRow - r.minRow) / 4.0;
    return 0;
}

// Writes deltaCount + 1 points, the start and one corner for each step, without merging steps that
// run straight on.
int32_t emitPolygon(int32_t contour) {
    const ContourSet& s = contourSet();
    const ContourRecord& r = s.records[contour];
    const int32_t first = firstStepOf(contour);
    double row = r.startRow, column = r.startColumn;
    int32_t rc = appendOutput(TRACE_START, row, column);
    for (int32_t k = 0; k < r.deltaCount && rc == 0; ++k) {
        row += s.rowDeltas[first + k];
        column += s.columnDeltas[first + k];
        rc = appendOutput(TRACE_CORNER, row, column);
    }
    return rc;
}

int32_t appendContourToResult(int32_t contour, const TraceFrame& f, TraceResult& result) {
    const std::vector<OutlinePoint>& out = traceWork().outline;
    const int32_t count = int32_t(out.size());
    if (contour == 0)
        g_pointTotal = 0;
    // On failure the earlier contours go too, so the caller never gets half a result. The arrays
    // come from realloc and must be freed with std::free.
    auto releaseAll = [&result]() {
        std::free(result.points);
        std::free(result.contours);
        result.points = nullptr;
        result.contours = nullptr;
        result.pointCapacity = result.contourCapacity = 0;
        result.contourCount = 0;
    };
    // The limit lies 999 below INT32_MAX, so point offsets and counts fit int32_t.
    if (g_pointTotal + count >= 2147482648LL) {
        releaseAll();
        return TRACE_INCONSISTENT;
    }
    // Room for all contours' infos at the first one.
    const int32_t contours = contourSet().count;
    if (result.contourCapacity < contours) {
        auto* infos = static_cast<TraceContourInfo*>(
            std::realloc(result.contours, size_t(contours) * sizeof(TraceContourInfo)));
        if (!infos) {
            releaseAll();
            return TRACE_NO_MEMORY;
        }
        result.contours = infos;
        result.contourCapacity = contours;
    }
    if (g_pointTotal + count > result.pointCapacity) {
        // Up to 1000 contours the array grows in steps of 500 points; 6000 contours make it 1200,
        // which means fewer reallocations.
        const int64_t step = contours <= 1000 ? 500 : std::max<int64_t>(contours / 5, 500);
        int64_t cap = result.pointCapacity;
        while (cap < g_pointTotal + count)
            cap += step;
        auto* points = static_cast<OutlinePoint*>(
            cap * int64_t(sizeof(OutlinePoint)) <= int64_t(SIZE_MAX / 2)
                ? std::realloc(result.points, size_t(cap) * sizeof(OutlinePoint))
                : nullptr);
        if (!points) {
            releaseAll();
            return TRACE_NO_MEMORY;
        }
        result.points = points;
        // Rounding up to whole steps can carry cap past INT32_MAX although the points needed do
        // not.
        result.pointCapacity = int32_t(std::min<int64_t>(cap, INT32_MAX));
    }
    TraceContourInfo& info = result.contours[contour];
    info.label = contourSet().records[contour].label;
    info.pointCount = count;
    info.firstPoint = int32_t(g_pointTotal);
    info.open = contourSet().records[contour].orientation == 0;
    OutlinePoint* dst = result.points + g_pointTotal;
    for (int32_t k = 0; k < count; ++k) {
        dst[k] = OutlinePoint{};
        // The column becomes x: a stored 42 with originX 3 and scaleX 2 gives (10.5 + 3) * 2 = 27.
        dst[k].x = (out[size_t(k)].y / 4 + f.originX) * f.scaleX;
        dst[k].y = (out[size_t(k)].x / 4 + f.originY) * f.scaleY;
        dst[k].kind = out[size_t(k)].kind;
    }
    // An open path that comes back to its start stays open by a unit.
    if (info.open && count > 1 && dst[count - 1].x == dst[0].x && dst[count - 1].y == dst[0].y)
        dst[count - 1].x -= 1;
    g_pointTotal += count;
    result.contourCount = contour + 1;
    return 0;
}

// Expects the contour loaded and the tolerances set in the work record. The stages take no
// arguments and build on the segments left by the one before, so their order matters; the first
// nonzero code ends the run.
int32_t runCurveFit(double mergeDistance) {
    TraceWork& w = traceWork();
    int32_t rc = 0;
    const int32_t s = newSegment(rc);
    if (rc)
        return rc;
    // One segment over every point, both laps of a closed contour.
    TraceSegment& seg = traceSegment(s);
    seg.lastPoint = w.lastPoint + w.wrap;
    seg.length = sumStepLengths(1, seg.lastPoint);
    seg.status = kSegmentNew;
    insertSegment(s, -1, SegmentLink::After);
    for (int32_t (*stage)() : {splitContour, shiftSegmentBoundaries, absorbShortSegments,
                               classifySegments, rotateToCorner})
        if ((rc = stage()) != 0)
            return rc;
    return emitContourOutline(mergeDistance);
}

int32_t fitContours(const TraceParams& preset, const TraceFrame& frame, TraceResult& result,
                    const TraceCallbacks* callbacks) {
    setFitSwitch(preset);
    const double merge = traceMergeDistance(frame);
    const ContourSet& s = contourSet();
    TraceWork& w = traceWork();
    int32_t rc = 0;
    for (int32_t i = 0; i < s.count && rc == 0; ++i) {
        if (callbacks && callbacks->progress)
            callbacks->progress(callbacks->data,
                                30 + int32_t(70 * int64_t(i) / std::max<int32_t>(1, s.count)));
        if (callbacks && callbacks->abort && callbacks->abort(callbacks->data) == TRACE_ABORTED) {
            rc = TRACE_ABORTED;
            break;
        }
        w.outline.clear();
        w.outlineAnchors.clear();
        const ContourRecord& r = s.records[i];
        // The area is in squared quarter units, so 160 counts as 10 against minFitArea. Contours
        // that are too small or have under four steps keep their steps as a polygon.
        if (g_fit.fitting && r.area / 16 >= preset.minFitArea && r.deltaCount >= 4) {
            double perimeter = 0, width = 0, height = 0;
            rc = loadContourVertices(i, perimeter, width, height);
            if (rc == 0 && preset.fittingMode == 1)
                computeFitParameters(preset, perimeter, width, height);
            if (rc == 0 && preset.fittingMode == 3) {
                // The perimeter came back in whole units and is turned into quarter units again.
                setAutoTolerances(4 * perimeter);
            } else {
                w.tolerance = g_fit.tolerance;
                w.minLength = g_fit.minLength;
                w.lineLength = g_fit.lineLength;
                w.cornerAngle = g_fit.cornerAngle;
            }
            if (rc == 0)
                rc = runCurveFit(merge);
        } else {
            rc = emitPolygon(i);
        }
        if (rc == 0)
            rc = appendContourToResult(i, frame, result);
    }
    if (rc == 0 && callbacks && callbacks->progress)
        callbacks->progress(callbacks->data, 100);
    // The stage's buffers go with the call.
    std::vector<OutlinePoint>().swap(w.outline);
    std::vector<ContourAnchor>().swap(w.outlineAnchors);
    return rc;
}
