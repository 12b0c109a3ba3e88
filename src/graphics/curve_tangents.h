// Tangents of the tracer's curve points and how far each span between two output points strays
// from the traced polyline. The spline solve and the side correction are the path kernel's
// (geometry/tangent_spline.h), run over the tracer's output records.
#pragma once

#include <cstdint>

#include "graphics/trace_work.h"

// Tangents of the run first..last of the current output list (traceWork().outline): a closed
// curve (last on first, kind 14) by the periodic spline, others by the open spline with end
// conditions from the bounding kinds; then the side correction and the chords. Always 0.
int32_t computeTangents(int32_t first, int32_t last);

// The curve between two output points with unit tangents: a biarc when both tangents point
// forward (dot products of at least 0.1) and lie on opposite sides of the chord (cross
// products of at least 0.0015 in size), else the straight chord.
struct SpanModel {
    double px = 0, py = 0, qx = 0, qy = 0;
    double cx = 1, cy = 0; // unit chord
    double chord = 0;
    bool biarc = false;
    double radiusP = 0, radiusQ = 0;
    double centrePx = 0, centrePy = 0, centreQx = 0, centreQy = 0;
    double length = 0; // biarc or chord length
};

SpanModel spanModel(const OutlinePoint& p, const OutlinePoint& q);

struct SpanDeviation {
    double start = 0, end = 0; // deviation at the two anchors
    double largest = 0;        // largest deviation in size, signed
    ContourAnchor largestAt;   // and where
    double balance = 0.5;      // positive area share, folded to at least 0.5
    double length = 0;         // of the span model
    double mean = 0;           // half the absolute area over the length
};

// Compares the polyline between output points span and span + 1 (from their anchors) with
// the span's model: signed distance to the chord, or distance to the arc's centre minus its
// radius on the side of that arc.
SpanDeviation spanDeviation(int32_t span);
