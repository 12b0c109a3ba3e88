// Unit tangents for runs of smooth points (kind 14) before they are replaced by biarcs: an open
// tangent spline with end conditions chosen by the kinds of the bounding points, a periodic
// spline for closed runs, a two-pass turn of the tangents so that every span can be bridged by
// a biarc, and the biarc feasibility test itself.
#pragma once

#include <cstdint>

// One record per point of a contour while its arcs are fitted. All fields but the point and
// the kind are scratch until the spline has run; afterwards (tx, ty) is the unit tangent,
// (ux, uy) the unit chord direction to the next point and chord its length.
struct CurveRecord {
    double x = 0, y = 0;
    int32_t kind = 0;
    double tx = 0, ty = 0;
    double weight = 0;
    double ux = 0, uy = 0;
    double chord = 0;
};

// 0 when no biarc bridges the span, else the turn sign: -1 when t1 lies counter-clockwise of
// the chord (the span turns clockwise), 1 otherwise. s1, s2 come back as magnitudes, c1, c2 as
// the cosines against the chord.
int biarcTest(double ux, double uy, double t1x, double t1y, double t2x, double t2y, double* s1,
              double* s2, double* c1, double* c2);

// Turns (tx, ty) toward balance between the previous span (p1, p2) and the current one
// (c1, c2); false when the turn would be below 0.01.
bool rotateForBiarc(int sign, double p1, double p2, double c1, double c2, double* tx, double* ty);

// Unit chords of records first..last-1 (and of the neighbours the end kinds ask for);
// contourFirst and contourLast are the first and last record of the whole contour.
void computeChords(CurveRecord* records, int32_t first, int32_t last, int32_t contourFirst,
                   int32_t contourLast);

// Tangents of the run bounded by records first and last: the spline solve, then the turn of
// the tangents that lets biarcs bridge every span. Always 0.
int tangentSpline(CurveRecord* records, int32_t first, int32_t last, int32_t contourFirst,
                  int32_t contourLast);

// The spline solve alone (also what the mask tracer calls, over records of this layout): chords
// of records first..last, then unit tangents of a cubic spline with chord-length weights. Start:
// kind 15 takes the chord before it, 14 keeps its tangent, others are free; end: 15 takes its
// own chord, 14 followed by more points keeps its tangent, others are free; a last record on the
// first's position with kind 14 closes the run. A run ending at a corner leaves the corner's
// incoming tangent in the weights of the two records before it, x first. Always 0.
int splineTangentSolve(CurveRecord* records, int32_t first, int32_t last, int32_t contourFirst,
                       int32_t contourLast);

void adjustTangents(CurveRecord* records, int32_t first, int32_t last);

// Periodic tangent spline of a closed run (records first and last at the same point): weights
// 1/chord (1 for chords of 0.1 or less); the other fields are scratch.
void closedSplineTangents(int32_t first, int32_t last, CurveRecord* records);
