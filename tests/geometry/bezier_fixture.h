// Bezier contours for the kernel tests, written as point tables with their kinds.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "base/mem_pool.h"
#include "geometry/lc_bpath.h"

namespace geo_oracle {

struct KindPt {
    int32_t x, y;
    int kind;
};
constexpr int kS = PT_START, kL = PT_CORNER, kC = PT_CURVE, kE = PT_CURVE_END;

// The points appended as they stand (no reduction), with room for `spare` more; rectangle
// and area computed.
inline LC_BPath* makeBezier(MemPool* pool, const std::vector<KindPt>& pts, int32_t spare = 4) {
    bool ok = false;
    void* mem = pool->take(sizeof(LC_BPath));
    if (!mem)
        return nullptr;
    LC_BPath* p = new (mem) LC_BPath(&ok, int32_t(pts.size()) + spare, pool);
    if (!ok)
        return nullptr;
    for (const KindPt& q : pts)
        p->addPoint(q.x, q.y, q.kind, {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

} // namespace geo_oracle
