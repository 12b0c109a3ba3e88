// The record writers of CFF2 page export: each writes one die-line record (millimetres, two
// decimals) for a segment given in page points into the output, and answers the bytes
// written, 0 for nothing, or -1 when fewer than 100 bytes are free.
#pragma once

#include <cstdint>

// A straight line; a line shorter than 0.01 in both directions writes nothing.
int writeCFF2Line(void* context, char* out, int64_t room, double x1, double y1, double x2,
                  double y2, double pointage, int lineType);
// A cubic Bezier P0..P3: its chord when flat, else circular arcs (halving where needed).
int writeCFF2Curve(void* context, char* out, int64_t room, const double p[8], double pointage,
                   int lineType);
