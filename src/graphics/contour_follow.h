// Boundary following on run-length rows: every outer boundary and hole of a mask becomes a closed
// contour of quarter-pixel steps, without a bitmap. Runs passed are marked (sign bit inverted) so
// that each boundary is followed once; comparisons double the values, so marks drop out.
#pragma once

#include <cstdint>

struct ScanlineList;

// Follower codes.
inline constexpr int32_t FOLLOW_OK = 0;
inline constexpr int32_t FOLLOW_NOTHING_KEPT = 1;
inline constexpr int32_t FOLLOW_INCONSISTENT = 2;
inline constexpr int32_t FOLLOW_NO_MEMORY = 3;

struct ContourRecord {
    int32_t endPosition = 0; // steps stored up to and including this contour, plus one
    int16_t orientation = 0; // -1 outer boundary, +1 hole
    int16_t hole = 0;
    int32_t label = 0;
    int32_t deltaCount = 0;
    int32_t startRow = 0, startColumn = 0; // quarter pixels
    int32_t minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;
    int32_t area = 0; // sixteenths of a square pixel
};

struct ContourSet {
    int32_t totalDeltas = 0;
    int32_t count = 0;
    ContourRecord* records = nullptr;
    int32_t recordCapacity = 0;
    int16_t* rowDeltas = nullptr; // one block: row deltas, then column deltas
    int16_t* columnDeltas = nullptr;
    int32_t deltaCapacity = 0;
    int32_t deltaGrowth = 0;
    // The result's bounds: width, 0 (or the list's fourth header word), width, 0, then the
    // smallest and largest row and column (quarter pixels for contours, pixels for the list).
    double* bounds = nullptr;
};

// The process-wide contour set of the running trace.
ContourSet& contourSet();
void freeContourSet();
// Grows both step arrays (one block) to at least `need` entries; false when the budget refuses.
bool growContourSteps(int32_t need);
// A new zeroed record at the end of the set, or none when the budget refuses.
ContourRecord* newContourRecord();
// The signed area sum of the steps firstStep..lastStep: row step times (half the column step
// plus the column reached so far), sixteenths of a square pixel.
int64_t contourArea(int32_t firstStep, int32_t lastStep);

// Frames the list, follows its boundaries with the dust area and maps the follower's codes to
// the entry's (0, 5000, 5100, 5101).
int32_t extractContours(ScanlineList* list, int32_t dustArea);
// Adds an empty row before the first and after the last and fills the per-row counts; false
// when the arrays cannot grow.
bool frameScanlineList(ScanlineList* list);
// Follows every boundary of a framed list into contourSet(): 0, 1, 2 or 3.
int32_t followContours(ScanlineList* list, int32_t dustArea, int32_t upperAreaLimit);

// The first unmarked run value from the cursors on: pixel number and orientation (-1 start
// value, +1 end value); done when the rows are exhausted. Row is the framed row index.
void nextUntracedStart(const ScanlineList* list, int32_t& rowCursor, int32_t& valueCursor,
                       int32_t& row, int32_t& pixel, int32_t& orientation, bool& done);
// Marks the one-pixel run of an isolated pixel and takes the contour count back.
void markRunTraced(ScanlineList* list, int32_t row, int32_t pixel, int32_t& contourCounter);
// Keeps or drops the contour whose steps start at firstStep; 0 or 3. A clipped contour is also
// dropped when its box leaves the clip rectangle.
enum class ContourClip : bool { Off, On };
int32_t keepContour(int32_t& stepCursor, int32_t firstStep, int32_t stepCount, int32_t startRow,
                    int32_t startColumn, int32_t dustArea, int32_t upperAreaLimit,
                    int32_t& contourCounter, int16_t orientation, ContourClip clipping,
                    int32_t label);
// The bounds record from the box of all stored contours; 0 or 3.
int32_t resultBounds();

// Offsets (row, column) in quarter pixels of the boundary point at a pixel reached by c1 and
// left by c2 of the window (c0, c1, c2, c3), from (4 r + 2, 4 v - 6); the way back tells whether
// the neighbour one step clockwise of it is free. Exposed for the tests.
enum class WayBack : bool { Taken, Free };
void windowOffset(int c0, int c1, int c2, int c3, WayBack wayBack, int& rowOffset,
                  int& columnOffset);
