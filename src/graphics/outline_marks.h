// The output list of the contour being fitted (traceWork().outline with its anchors) and the
// break marks that choose curve points along a sampled curved stretch.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/trace_work.h"

// Appends (or, sorted, inserts by anchor) a point; a point within 1e-7 of its new neighbour is
// not added. 0, or 83 when the list cannot grow.
int32_t appendOutlinePoint(int32_t kind, double x, double y, const ContourAnchor& anchor,
                           bool sorted);
void removeLastOutlinePoint();
// Appends a kind-14 copy of the first point anchored k points further on; the first point
// becomes kind 12.
int32_t closeOutlineList(int32_t k);
// The first point becomes kind 12 at the last point's coordinates.
void restartAtLastPoint();
// The run round the list's last stretch of curve points (kind 14): first index and count.
void currentCurveRun(int32_t& first, int32_t& count);
// Merges consecutive points at most d apart whose kinds add up to more than 25.
void mergeNearOutlinePoints(double distance);

// A break mark: position in sampler steps (integer part the step, fraction within it) and
// cause: 0 a 30-degree crossing or a filler, 1..4 a crossing of -180/180, -90, 0, 90 degrees,
// 5 an inflection.
struct BreakMark {
    double position = 0;
    int16_t cause = 0;
};

// Where the short turn from the first to the second direction crosses a multiple of 30
// degrees: relative position in the turn minus 0.5 (-1: none), with the cause of a multiple of
// 90 degrees (0 otherwise).
double directionCrossing(double first, double second, int16_t& cause);
// The multiples of 30 degrees inside the short turn in travel order (folded into -pi..pi),
// flagged when they are multiples of 90.
int32_t directionCrossingList(double first, double second, std::vector<double>& angles,
                              std::vector<bool>& quarter);

void insertBreak(std::vector<BreakMark>& marks, double position, int16_t cause);
// directions: of the sampler steps 1..s (index 0 unused); total = s - 1 + last fraction.
void addInflectionBreaks(const std::vector<double>& directions, double total, bool closed,
                         std::vector<BreakMark>& marks);
void addDirectionBreaks(const std::vector<double>& directions, double total, bool closed,
                        std::vector<BreakMark>& marks);
void addDefaultBreaks(double total, std::vector<BreakMark>& marks);
void cleanBreakList(std::vector<BreakMark>& marks);
void subdivideBreakGaps(std::vector<BreakMark>& marks);
