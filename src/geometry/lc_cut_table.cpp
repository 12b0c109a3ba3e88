#include "geometry/lc_cut_table.h"

#include "geometry/geo_pool.h"
#include "geometry/lc_path.h"

LC_CutTable::LC_CutTable(LC_Path* owner, bool* ok, MemPool* pool) : owner(owner), pool(pool) {
    *ok = true;
    const int32_t n = owner->_number;
    if (n <= 0)
        return;
    heads = geoAllocArray<LC_CutPt*>(pool, n);
    if (!heads) {
        *ok = false;
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        heads[i] = nullptr;
    count = n;
}

LC_CutTable::~LC_CutTable() {
    geoFreeArray(pool, heads);
}
