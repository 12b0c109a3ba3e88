// Contour extraction by following pixel centres on a framed scanline list: each walk starts at
// the leftmost untraced pixel, turns by the eight-neighbour rule and consumes the runs it
// passes (their ends move with the walk, or the whole run is marked), so a thin line is walked
// once from end to end and a thick piece is walked round and spirals inwards until nothing is
// left beside the walk. The contours are open chains of one-pixel steps; they serve the
// centre-line modes, whose input is thinned first.
#pragma once

#include <cstdint>

#include "graphics/contour_follow.h"

struct ScanlineList;
struct TraceCallbacks;

// Result of extractContours besides the follower's 0, 1 and 3.
inline constexpr int32_t PIXEL_FOLLOW_ABORTED = 1015;

struct PixelFollowRequest {
    // A kept contour's size: this value plus 1 when its steps add up to more than 119 units
    // (about 30 pixels), minus 1 otherwise, so that the fitting threshold picks long ones.
    int32_t sizeValue = 0;
    // Collinear steps merge while tracing; off when smoothing follows.
    bool mergeSteps = true;
    // The traced share of the run values is reported as 0 .. 30.
    bool reportProgress = true;
    // Contours whose box leaves this rectangle (quarter units: rows, then columns) are dropped.
    bool clip = false;
    int32_t clipRows[2] = {0, 2147483647};
    int32_t clipColumns[2] = {0, 2147483647};
};

// Follows every untraced pixel of the framed list (frameScanlineList) into contourSet(),
// appending to what it holds: 0, 1 (no contour kept), 2 (a walk that never ends), 3 (memory
// or budget) or 1015 when the abort callback answers 1015. The runs are consumed on the way.
int32_t extractContours(ScanlineList* list, const PixelFollowRequest& request,
                        const TraceCallbacks* callbacks);

// The action (1 .. 31) of the walk's transition table for two consecutive chain values 1 .. 8.
int32_t pixelFollowAction(int32_t previous, int32_t current);

// The steps of a record from absolute positions: the start becomes the first position and the
// steps the differences of consecutive positions (one more position than steps).
void contourSteps(ContourRecord& record, int16_t* xSteps, int16_t* ySteps, const int64_t* xs,
                  const int64_t* ys);
