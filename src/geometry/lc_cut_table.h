// Cut table of a contour: one list of cut points per segment, ordered along the segment.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"

class LC_Path;
class LC_CutPt;

class LC_CutTable {
public:
    // One empty list per point of the owner; ok is false (count 0) when the head array could
    // not be had. A contour without points gets no head array and ok true.
    LC_CutTable(LC_Path* owner, bool* ok, MemPool* pool);
    // Frees the head array when there is no pool.
    ~LC_CutTable();
    LC_CutTable(const LC_CutTable&) = delete;
    LC_CutTable& operator=(const LC_CutTable&) = delete;

    LC_CutPt** heads = nullptr; // head of the list of segment i at index i
    LC_Path* owner;
    int32_t count = 0; // number of heads: the owner's point count at creation
    MemPool* pool;
    uint8_t nearFlag = 0;       // a cut point was placed within 2 units of another of its list
    uint8_t coincidentFlag = 0; // two cut points of a list were judged the same crossing
    uint8_t contactFlag = 0;    // a touch or overlap end was linked or unlinked
};
