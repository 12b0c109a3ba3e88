#include "graphics/curve_refine.h"

#include <cmath>
#include <vector>

#include "graphics/curve_tangents.h"
#include "graphics/outline_marks.h"
#include "graphics/trace_work.h"

bool spanNeedsPoint(int32_t span) {
    const double tol = traceWork().tolerance;
    const SpanDeviation d = spanDeviation(span);
    if (!(d.length > 2 * tol))
        return false;
    if (std::fabs(d.largest) > tol)
        return true;
    return d.balance > 0.9 && d.mean > tol / 3 && d.mean > std::fabs(d.start) + std::fabs(d.end);
}

int32_t refineCurvePoints(int32_t segment) {
    TraceWork& w = traceWork();
    const TraceSegment& s = traceSegment(segment);
    const int32_t first = segmentFirstPoint(segment), last = s.lastPoint;
    int32_t r0 = 0, count = 0;
    currentCurveRun(r0, count);
    for (int iteration = 0; iteration < 1000; ++iteration) {
        const int32_t r1 = int32_t(w.outline.size()) - 1;
        if (r1 - r0 + 1 <= 2)
            return 0;
        computeTangents(r0, r1);
        std::vector<ContourAnchor> added;
        for (int32_t i = r0; i < r1 && added.size() < 100; ++i)
            if (spanNeedsPoint(i))
                added.push_back(pointBetweenAnchors(w.outlineAnchors[size_t(i)],
                                                    w.outlineAnchors[size_t(i + 1)], 0, 1));
        if (added.empty())
            return 0;
        const size_t before = w.outline.size();
        for (const ContourAnchor& a : added) {
            double x = 0, y = 0;
            curvePointAt(first, last, a, s.length, x, y);
            if (int32_t rc = appendOutlinePoint(14, x, y, a, true))
                return rc;
        }
        if (w.outline.size() == before)
            return 0; // every new point fell on an existing one
    }
    return 0;
}
