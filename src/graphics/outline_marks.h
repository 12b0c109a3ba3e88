// The output list of the contour being fitted (traceWork().outline with its anchors), the curve
// sampler of curved stretches and the break marks that choose their curve points.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/trace_work.h"

// Where a new point goes: at the end, or after the last point whose anchor lies before its own
// (the curve points a sampler adds between points already placed).
enum class OutlinePlace : bool { AtEnd, ByAnchor };

// Appends (or, ByAnchor, inserts by anchor) a point; a point within 1e-7 of its new neighbour is
// not added. 0, or 83 when the list cannot grow.
int32_t appendOutlinePoint(int32_t kind, double x, double y, const ContourAnchor& anchor,
                           OutlinePlace place);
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
// Whether the stretch is a single smooth closed curve (its marks wrap round its start) or any
// other stretch.
enum class ClosedCurve : bool { Other, Single };
// directions: of the sampler steps 1..s (index 0 unused); total = s - 1 + last fraction.
void addInflectionBreaks(const std::vector<double>& directions, double total, ClosedCurve curve,
                         std::vector<BreakMark>& marks);
void addDirectionBreaks(const std::vector<double>& directions, double total, ClosedCurve curve,
                        std::vector<BreakMark>& marks);
void addDefaultBreaks(double total, std::vector<BreakMark>& marks);
void cleanBreakList(std::vector<BreakMark>& marks);
void subdivideBreakGaps(std::vector<BreakMark>& marks);

// The sampler's record of one step: its direction, its length (the last step only the part
// reached) and the anchor where it ends.
struct SamplerStep {
    double direction = 0;
    double length = 0;
    ContourAnchor anchor;
};

// The polyline position of a break mark: back from the end of its step by what remains of the
// step, measured along the step's direction.
ContourAnchor breakToAnchor(const BreakMark& mark, const std::vector<SamplerStep>& steps,
                            double stepLength);
// The curve point at the anchor over the stretch first..last (a single closed curve is first
// centred on the anchor), added as kind 14 in anchor order. 0 or 83.
int32_t emitBreakPoint(const ContourAnchor& anchor, int32_t first, int32_t last, double length,
                       ClosedCurve curve);
// Samples the curved segment in straight steps of twice the minimum length and adds its curve
// points at the break marks (one at the middle of a short stretch). 0 or 83.
int32_t curveSampler(int32_t segment);
