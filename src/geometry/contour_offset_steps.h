// Steps that the arc and the Bezier contour classes share in their offsets and strokes: one
// offset of a closed contour into a filtered set, the retries after unresolved crossings, the
// pieces of a stroke outline, their filtering, and the last steps of a stroke (growing a thin
// outline, the retries as a band or without loop trimming). What differs between the classes
// comes in as rules.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"
#include "geometry/lc_path.h"

class LC_PathSet;

// What one offset of a closed contour keeps of its traced pieces, before the box test: T is
// a candidate of sufficient area (same: T turns the way the contour does).
using OffsetPieceTest = bool (*)(const LC_Path& T, bool same, bool outward, double minArea);

struct ClosedOffsetRules {
    bool fitRawArcs;      // the raw offset gets arcs before its crossings are searched
    OffsetPieceTest keep; // candidates among the traced pieces
    bool failedBoxIsLoss; // a candidate failing the box test makes an empty result 3
    int bevelJoin;        // the join kind whose corners come nearer than the distance, or -1
};

// One offset of a closed contour without retries: 0 (set written, possibly null when the
// offset vanished), 1 failure, 2 unresolved crossings, 3 (with failedBoxIsLoss) nothing left
// after candidates failed the box test.
int offsetClosedOnce(LC_Path& contour, int32_t dx, int32_t dy, LC_Path::OffsetDirection direction,
                     int join, double* limit, LC_PathSet** set, MemPool* pool,
                     const ClosedOffsetRules& rules);

struct OffsetRetryRules {
    int* depth;                 // nesting counter of the class's retries
    int32_t minHalvedStep;      // below this in dx or dy no two-step offset is tried
    bool emptyNormalFormIsDone; // a contour that normalises to nothing gives 0, else 2
};

// The retries after a first attempt that gave `code` (0 with implausible bounds, or 2): the
// contour simplified and normalised and offset again, or offset in two smaller steps. The
// contour's rank and enclosing contour are restored.
int retryClosedOffset(LC_Path& contour, int code, int32_t dx, int32_t dy,
                      LC_Path::OffsetDirection direction, int join, double* limit, LC_PathSet** set,
                      MemPool* pool, const OffsetRetryRules& rules);

// Indices of a stroke outline: where the first side ends, where the second side begins and
// where the start cap begins.
struct OutlineMarks {
    int32_t raw1Last, secondBegins, beforeStartCap;
};

// The outline's crossings resolved into pieces of a new set (*pieces, from the pool); with
// allowRetry the loops at its corners are cut first by trimLoops at loopWidth. 0, or the code of
// the failing step.
int strokeOutlinePieces(LC_Path& outline, MemPool* pool, LC_PathSet** pieces,
                        const OutlineMarks& marks, bool allowRetry, bool both, double loopWidth,
                        int (LC_Path::*trimLoops)(int32_t, int32_t, double));

// Keeps the outer pieces (and holes of the other orientation) above minArea; marked corners
// are resolved on the first pass by resolveMarked, which asks for a normalisation by
// returning true. *pieces follows the normalised set. 0, or the failing step's code.
int filterStrokePieces(LC_PathSet** pieces, MemPool* pool, double minArea,
                       bool (*resolveMarked)(LC_Path&));

struct StrokeCall {
    int32_t dx, dy;
    LC_Path::LeftSide left;
    LC_Path::RightSide right;
    int join;
    double* limit;
    int startCap, endCap;
    LC_PathSet** set;
    MemPool* pool;
    LC_Path::StrokeRetries allowRetry;
    int32_t last;     // the contour's last index
    bool whole, wide; // the contour is stroked whole; it is outlined thin and grown

    // Both flags alike: the outline of a stroke rather than one side.
    bool bothSides() const {
        return (left == LC_Path::LeftSide::On) == (right == LC_Path::RightSide::On);
    }
};

// After filtering: an empty result of an outline with area (above lossArea, or any in wide
// mode) is 3; a thin outline is grown by (d - capSize)/2 with growJoin; codes 2 and 3 of a
// whole contour are retried as a band (one side asked) or without loop trimming.
int finishStroke(LC_Path& contour, int code, LC_PathSet* pieces, const StrokeCall& call,
                 double outlineArea, double lossArea, int32_t capSize, int growJoin);
