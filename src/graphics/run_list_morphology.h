// Per-scanline kernels of the tracer's centre-line mode, working on run lists directly: the
// four table-driven thinning sub-passes, square dilation through a ring of scanlines,
// intersection, removal of thick parts and the separation of bar pieces. Each is handed the
// scanline before, the scanline itself and the scanline after (none reads as empty), writes
// its result scanline (runs and separator) to the output and returns 0 or 5000.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/run_list.h"

// The deletion tables by neighbourhood code (non-zero: deletable) and the bar-end table
// (1 a bar's west end, 2 its east end).
extern const std::array<uint8_t, 256> kWestEndTable;
extern const std::array<uint8_t, 256> kEastEndTable;
extern const std::array<uint8_t, 256> kNextSideTable;
extern const std::array<uint8_t, 256> kPreviousSideTable;
extern const std::array<uint8_t, 256> kBarEndTable;

// Thins the first (west) or last (east) pixel of every run; unchanged is false when a run was
// shortened (a dropped one-pixel run does not count).
int32_t thinWestEnds(const int32_t* previous, const int32_t* current, const int32_t* next,
                     RunBuffer& output, bool& unchanged);
int32_t thinEastEnds(const int32_t* previous, const int32_t* current, const int32_t* next,
                     RunBuffer& output, bool& unchanged);
// Thins the pixels without a pixel at the same x in the next (previous) scanline.
int32_t thinNextSide(const int32_t* previous, const int32_t* current, const int32_t* next,
                     RunBuffer& output);
int32_t thinPreviousSide(const int32_t* previous, const int32_t* current, const int32_t* next,
                         RunBuffer& output);

// Square dilation by radius: the widened runs of current (never below x 1) are merged into
// every scanline of the ring (2 radius + 1 scanlines of runs without separators); then ring
// scanline (radius + ringIndex + 1) mod ring size is complete, goes to the output and is
// cleared. Fed scanline i with ringIndex i mod ring size, it completes output scanline
// i - radius.
int32_t dilateScanline(const int32_t* current, std::vector<std::vector<int32_t>>& ring,
                       int32_t ringSize, int32_t radius, int32_t ringIndex, RunBuffer& output);

// current AND other.
int32_t intersectScanline(const int32_t* current, const int32_t* other, RunBuffer& output);
// current AND NOT other.
int32_t subtractScanline(const int32_t* current, const int32_t* other, RunBuffer& output);

// Cuts the runs of current against the runs of at least `limit` pixels of scanline `line` of
// the other list (whose scanline starts the table gives), dropping the parts that reach
// `limit` scanlines in height there.
int32_t removeThickParts(const int32_t* current, const std::vector<const int32_t*>& otherLines,
                         int32_t line, int32_t limit, RunBuffer& output);

// Moves the bar pieces of current to the output: candidate runs that fail the split test go
// whole and are marked consumed in current; those that pass give their piece up to the end of
// a neighbouring run that starts with them.
int32_t extractBars(const int32_t* previous, int32_t* current, const int32_t* next,
                    RunBuffer& output);
