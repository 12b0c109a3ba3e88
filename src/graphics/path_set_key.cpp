/*
 * Appends contours, whole sets and doubles as 32-bit words to one vector, so that two keys compare
 * word by word. The point count and kind flag come before the variable-length data, and a rejected
 * set is rolled back to the length it started from.
 */
#include "graphics/path_set_key.h"

#include <cstring>

#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

bool PathSetKey::addContour(const LC_Path& p, int32_t maxPoints) {
    if (p.xc || p._table || p._ptinfo || p._enclosing || p._number <= 0 ||
        p._number > maxPoints)
        return false;
    const int32_t n = p._number;
    int32_t area[2];
    std::memcpy(area, &p._area, sizeof area);
    words_.reserve(words_.size() + size_t(8 + 3 * n));
    words_.insert(words_.end(), {n, p.typ ? 1 : 0, p._encl_area.xmin, p._encl_area.ymin,
                                 p._encl_area.xmax, p._encl_area.ymax, area[0], area[1]});
    words_.insert(words_.end(), p.x, p.x + n);
    words_.insert(words_.end(), p.y, p.y + n);
    if (p.typ)
        words_.insert(words_.end(), p.typ, p.typ + n);
    return true;
}

bool PathSetKey::addSet(const LC_PathSet& s, int32_t maxPoints) {
    const size_t start = words_.size();
    bool ok = true;
    s.forEach([&](LC_Path* p) { ok = ok && addContour(*p, maxPoints); });
    if (!ok) {
        words_.resize(start);
        return false;
    }
    words_.push_back(s.count);
    return true;
}

void PathSetKey::addDoubles(const double* v, int count) {
    for (int i = 0; i < count; ++i) {
        int32_t w[2];
        std::memcpy(w, &v[i], sizeof w);
        words_.insert(words_.end(), {w[0], w[1]});
    }
}

uint32_t PathSetKey::slotOf(int bits) const {
    // Equal keys share a slot, but unequal ones can too, so a hit still needs the == comparison.
    // The shift leaves 24 bits, so bits above 24 opens no further slots.
    uint64_t h = 0x243F6A8885A308D3ull;
    for (int32_t v : words_)
        h = (h ^ uint32_t(v)) * 0x9E3779B97F4A7C15ull;
    return uint32_t(h >> 40) & ((1u << bits) - 1);
}
