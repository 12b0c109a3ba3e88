/*
 * Turns the segments of the current contour into output points held in the shared traceWork()
 * state. An opening point goes down first, then the list is walked from head to tail: a straight
 * segment adds its joint alone, while a curved one has points sampled, refined and given extreme
 * points. Fitting works on the end of the growing list, so a curve has to be finished before the
 * next segment adds anything. Near points are merged once the walk is done.
 */
#include "graphics/contour_outline.h"

#include <cstddef>

#include "graphics/curve_refine.h"
#include "graphics/outline_marks.h"
#include "graphics/trace_work.h"

namespace {

// Shifts an anchor by whole turns of the contour, so that a place past the wrap still compares as
// later than the points before it: with 200 steps, point 5 one lap on becomes 205.
ContourAnchor lapOn(ContourAnchor a, int32_t laps) {
    a.point += laps * traceWork().stepCount;
    return a;
}

// Curve points of a curved segment, refined; `trailing` points at the list's end follow the
// segment's joint for the tangents only.
int32_t fitCurve(int32_t segment, size_t before, int32_t trailing) {
    // `before` is the list size ahead of the sampler; the joint and the trailing points come on
    // top. With before = 6 and trailing = 1, a size of 8 means that no sampled point lies between.
    if (traceWork().outline.size() <= before + size_t(trailing) + 1)
        return 0; // the sampler placed nothing: the joints alone describe the stretch
    if (int32_t rc = refineCurvePoints(segment, trailing))
        return rc;
    return addExtremePoints(segment, trailing);
}

} // namespace

int32_t emitContourOutline(double mergeDistance) {
    TraceWork& w = traceWork();
    if (w.head < 0)
        return 0;
    const TraceSegment& head = traceSegment(w.head);
    const bool single = w.closed && w.head == w.tail && head.jointKind == 14;
    int32_t rc = 0;
    if (!single) {
        if (w.closed) {
            const TraceSegment& tail = traceSegment(w.tail);
            // On a closed contour the tail's joint opens the list, and the walk appends it once
            // more when it reaches the tail.
            rc = appendOutlinePoint(tail.jointKind, tail.jointX, tail.jointY, head.startAnchor,
                                    OutlinePlace::AtEnd);
        } else {
            rc = appendOutlinePoint(12, w.openStartX, w.openStartY, head.startAnchor,
                                    OutlinePlace::AtEnd);
        }
    }
    for (int32_t s = w.head; s >= 0 && rc == 0; s = traceSegment(s).next) {
        const TraceSegment& seg = traceSegment(s);
        const int32_t next = w.closed ? segmentSuccessor(s) : traceSegment(s).next;
        if (seg.status == kSegmentStraight) {
            const ContourAnchor at =
                seg.jointKind == 15 || next < 0 ? seg.endAnchor : traceSegment(next).startAnchor;
            rc = appendOutlinePoint(seg.jointKind, seg.jointX, seg.jointY, at, OutlinePlace::AtEnd);
            continue;
        }
        const size_t before = w.outline.size();
        if (single) {
            rc = curveSampler(s);
            if (rc == 0 && w.outline.size() > 1)
                rc = closeOutlineList(w.stepCount);
            if (rc == 0)
                rc = fitCurve(s, 0, 0);
            continue;
        }
        rc = curveSampler(s);
        if (rc)
            break;
        // The tail's successor lies one lap on.
        const int32_t laps = s == w.tail && next >= 0 ? 1 : 0;
        if (seg.jointKind == 15 && next >= 0) {
            const TraceSegment& n = traceSegment(next);
            rc = appendOutlinePoint(15, seg.jointX, seg.jointY, lapOn(n.startAnchor, laps),
                                    OutlinePlace::AtEnd);
            const size_t withJoint = w.outline.size();
            if (rc == 0)
                rc = appendOutlinePoint(n.jointKind, n.jointX, n.jointY, lapOn(n.endAnchor, laps),
                                        OutlinePlace::AtEnd);
            // Counted rather than taken as 1: the append can leave the list unchanged, and the
            // removal below must then not drop the joint itself.
            const int32_t trailing = int32_t(w.outline.size() - withJoint);
            if (rc == 0)
                rc = fitCurve(s, before, trailing);
            if (trailing > 0)
                removeLastOutlinePoint();
        } else {
            const size_t withoutJoint = w.outline.size();
            rc = appendOutlinePoint(seg.jointKind, seg.jointX, seg.jointY, seg.endAnchor,
                                    OutlinePlace::AtEnd);
            // Without this check, a joint that did not go in would make the removal below drop a
            // sampled curve point instead.
            const bool jointAdded = w.outline.size() > withoutJoint;
            if (rc == 0)
                rc = fitCurve(s, before, 0);
            if (rc == 0 && next >= 0 && jointAdded) {
                // The corner takes its place in anchor order at the next segment's start.
                const OutlinePoint joint = w.outline.back();
                removeLastOutlinePoint();
                rc = appendOutlinePoint(joint.kind, joint.x, joint.y,
                                        lapOn(traceSegment(next).startAnchor, laps),
                                        OutlinePlace::AtEnd);
            }
        }
    }
    if (rc)
        return rc;
    mergeNearOutlinePoints(mergeDistance);
    if (w.closed)
        restartAtLastPoint();
    return 0;
}
