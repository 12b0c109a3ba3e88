// Meetings of Bezier segments with lines and with each other, by recursive halving (no root
// finding). Outputs are two points with meeting kinds as in segment_meet.h, cleared on entry;
// `more`, when given, is set when the two met more than twice (a curve can cross a line three
// times and another curve nine): the two points then tell only part of it.
#pragma once

// A curve P0..P3 and a straight segment L1-L2.
void meetBezierLine(const double* p, double l1x, double l1y, double l2x, double l2y, double* x1,
                    double* y1, int* k1, double* x2, double* y2, int* k2, double tol,
                    bool* more = nullptr);
// Two curves A0..A3 and B0..B3.
void meetBezierBezier(const double* a, const double* b, double* x1, double* y1, int* k1, double* x2,
                      double* y2, int* k2, double tol, bool* more = nullptr);

// Folds the two meetings found on the second half into the pair of the first half.
// first / second: start and end points (x0, y0, x1, y1) of the two objects met.
struct MeetPair {
    double x[2] = {0, 0};
    double y[2] = {0, 0};
    int k[2] = {0, 0};
    // A third meeting was found (on either half) and left out.
    bool more = false;
};
void mergeHalfMeetings(const double* first, const double* second, const MeetPair& found,
                       MeetPair* pair, double tol);
