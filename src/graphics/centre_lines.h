// The thinning road of the tracer's centre-line mode: whole run lists thinned pass after pass
// by the four table-driven sub-passes until the ends stop moving.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/run_list.h"

enum class ThinPass { WestEnds, EastEnds, NextSide, PreviousSide };

// One sub-pass over every scanline of a list (each scanline with its two neighbours), into a new
// list. unchanged reports whether an end pass shortened no run (always true for the sides).
// 0 or 5000.
int32_t thinPass(const std::vector<int32_t>& list, ThinPass pass, std::vector<int32_t>& out,
                 bool& unchanged);

// Passes of east ends, next side, previous side and west ends, each reading the list the one
// before wrote, until both end passes report no change or passLimit passes are done; passes
// gives the number done. 0 or 5000 (the list is then left as it was).
int32_t thinRunList(std::vector<int32_t>& list, int32_t passLimit, int32_t& passes);

// The road that keeps thick parts whole: `thick` is the part of the mask that a square of side
// 2 radius + 1 fits in (erosion, then dilation, by that square); the rest of the mask, thinned
// to lines one pixel wide, gives `lines`. Both keep the mask's scanlines. 0 or 5000.
int32_t separateThickParts(const std::vector<int32_t>& mask, int32_t radius,
                           std::vector<int32_t>& lines, std::vector<int32_t>& thick);

// The bar road of the centre-line driver: the mask thinned by at most passLimit passes
// (passes gives the number done); the runs still thicker than a line after them are taken out
// by extractBars, grown by twice the passes and clipped to the mask: that is `thick`. The
// thinned rest, less what lies in the wide and tall parts of `thick` (removeThickParts, limit
// twice the passes), gives `lines`. Both keep the mask's scanlines. 0 or 5000.
int32_t separateBars(const std::vector<int32_t>& mask, int32_t passLimit,
                     std::vector<int32_t>& lines, std::vector<int32_t>& thick, int32_t& passes);

struct ScanlineList;

// A run list whose scanlines do not match the list it replaces (the tracer's 5101).
inline constexpr int32_t kRunListMismatch = 5101;

// The rows of a tracer's list (pairs (s, e) covering pixels s + 1 .. e) as a run list (runs
// (s + 1, e + 1)), and back into the list's own arrays.
int32_t runListOfScanlines(const ScanlineList* list, std::vector<int32_t>& out);
int32_t replaceScanlineRuns(ScanlineList* list, const std::vector<int32_t>& runs);

// The centre-line driver's thinning of a tracer's list in place: 0 or 5000.
int32_t thinScanlineList(ScanlineList* list, int32_t passLimit, int32_t& passes);

// The same on a tracer's list: the list keeps the thick parts, *lines receives a new list
// (the same header and scanlines) of the thinned strokes, to be released with
// freeScanlineList. 0 or 5000.
int32_t separateScanlineList(ScanlineList* list, int32_t radius, ScanlineList** lines);

// The bar road on a tracer's list, handing back the list and the lines as above.
int32_t separateBarScanlineList(ScanlineList* list, int32_t passLimit, ScanlineList** lines);
