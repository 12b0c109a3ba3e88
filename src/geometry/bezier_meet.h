// Meetings of Bezier segments with lines and with each other, by recursive halving (no root
// finding). Outputs are two points with meeting kinds as in segment_meet.h, cleared on entry.
#pragma once

// A curve P0..P3 and a straight segment L1-L2.
void meetBezierLine(const double* p, double l1x, double l1y, double l2x, double l2y, double* x1,
                    double* y1, int* k1, double* x2, double* y2, int* k2, double tol);
// Two curves A0..A3 and B0..B3.
void meetBezierBezier(const double* a, const double* b, double* x1, double* y1, int* k1, double* x2,
                      double* y2, int* k2, double tol);

// Folds the two meetings found on the second half into the pair of the first half.
// first / second: start and end points (x0, y0, x1, y1) of the two objects met.
struct MeetPair {
    double x[2] = {0, 0};
    double y[2] = {0, 0};
    int k[2] = {0, 0};
};
void mergeHalfMeetings(const double* first, const double* second, const MeetPair& found,
                       MeetPair* pair, double tol);
