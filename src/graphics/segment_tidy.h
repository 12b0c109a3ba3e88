// The tidying steps between segmentation and classification: single points handed from the
// ends of straight candidates to neighbouring straight stretches, and segments shorter than
// the minimum length merged into a neighbour. Both work on traceWork().
#pragma once

#include <cstdint>

#include "graphics/trace_work.h"

// Always 0 (83 never arises: no record is allocated).
int32_t shiftSegmentBoundaries();
// 0, or the merge's code.
int32_t absorbShortSegments();

// The neighbour that absorbs a short segment between pred and succ (either may be -1) with the
// turns predTurn (at the predecessor) and succTurn (at the successor); its turn comes back in turn.
int32_t chooseAbsorber(int32_t pred, int32_t succ, double predTurn, double succTurn, double& turn);
