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
