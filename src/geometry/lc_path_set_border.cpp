// The zone along the common border of two regions, from which the trapping engine builds its
// traps: the part of A not covered by B (D) is grown or the receiving region T is, and the
// grown side is intersected with the other one. A zone much larger than what the
// construction can give (D, and the band the offset adds along D's outline when D is the grown
// side, or the band inside T's outline when the zone is cut from that band) means the
// construction went wrong; it is dropped with code 3 so that the caller's rescaling ladder can
// try again.
#include <algorithm>
#include <cstdint>

#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

namespace {

// The set grown outward by (dx, dy), its nesting recomputed first.
int grow(LC_PathSet& s, const BorderZoneParams& p, LC_PathSet** out, MemPool* pool) {
    s.resetNesting();
    double limit = p.limit;
    return s.offset(p.dx, p.dy, LC_Path::OffsetDirection::Outward, p.join, &limit, out, pool);
}

int intersect(LC_PathSet& a, LC_PathSet& b, bool markOwners, LC_PathSet** out, MemPool* pool) {
    a.resetNesting();
    b.resetNesting();
    return a.combine(b, LC_PathSet::kIntersect, out, pool, {.markOwners = markOwners});
}

// The length of the set's outlines (chords for arcs, which only shortens it).
double outlineLength(LC_PathSet& s) {
    double length = 0;
    s.forEach([&](LC_Path* c) { length += c->totalLength(); });
    return length;
}

} // namespace

int LC_PathSet::refineAtPointInfos(int mode, int32_t dx, int32_t dy, LC_PathSet* ownerA,
                                   LC_PathSet* setA, LC_PathSet* ownerB, LC_PathSet* setB,
                                   JunctionCallback callback, void* userData) {
    int code = 0;
    cursor = first;
    while (cursor->item && code == 0) {
        LC_Path* c = static_cast<LC_Path*>(cursor->item);
        code = c->refineAtPointInfos(mode, dx, dy, ownerA, setA, ownerB, setB, callback, userData);
        c->_ptinfo = nullptr;
        if (c->_number <= 3)
            removeCurrent(CursorTo::Following);
        else
            cursor = cursor->next;
    }
    return code;
}

int borderZone(LC_PathSet& T, const BorderZoneParams& p, LC_PathSet** out, MemPool* pool) {
    *out = nullptr;
    if (!p.a || !p.b || !pool)
        return 1;
    LC_PathSet& A = *p.a;
    LC_PathSet& B = *p.b;
    const bool refine = p.callback != nullptr;
    const bool narrowCheck = p.narrowCheck && p.modeNotOne && !p.modeNonZero;
    const double aA = narrowCheck ? A.area(LC_PathSet::AreaForm::Signed) : 0;

    LC_PathSet* D = nullptr;
    int code = A.combine(B, LC_PathSet::kSubtract, &D, pool, {.markOwners = refine});
    if (code != 0 || !D)
        return code;
    const int64_t sum = int64_t(p.dx) + p.dy;
    const int64_t m = sum > 100 ? sum / 4 : 25;
    int32_t dx0, dy0, dx1, dy1, tx0, ty0, tx1, ty1;
    D->bounds(&dx0, &dy0, &dx1, &dy1);
    T.bounds(&tx0, &ty0, &tx1, &ty1);
    const bool sized = int64_t(dx1) - dx0 > m && int64_t(dy1) - dy0 > m;
    const bool reaches = (dx1 > tx0 + m && dx0 < tx1 - m) || (dy1 > ty0 + m && dy0 < ty1 - m);
    if (!sized || !reaches)
        return 0;
    const double aD = D->area(LC_PathSet::AreaForm::Signed);
    bool narrow = false;
    if (narrowCheck && aD < aA - 1) {
        int32_t tol = int32_t(sum / 2);
        bool ok = true;
        const double shared = T.sharedLength(A, &tol, &ok);
        if (!ok)
            return 1;
        narrow = shared <= 2.5 * double(sum);
    }

    LC_PathSet* zone = nullptr;
    // Whether the zone was cut from D grown: it then lies within D or the band the offset
    // adds around D's outline, which may be many times D when D is a sliver narrower than the
    // offset (a shape abutting the other one along an edge leaves such slivers).
    bool grownD = false;
    // Whether the zone was cut from the band inside T's outline (a narrow contact): it then lies
    // within that band, which may be many times D when D is a sliver showing only where a wider
    // part of A under T reaches T's edge.
    bool bandOfT = false;
    auto refineZone = [&](LC_PathSet* z, int mode, LC_PathSet* grown, LC_PathSet* s1,
                          LC_PathSet* s2) {
        if (!refine || isEmptySet(z))
            return 0;
        return z->refineAtPointInfos(mode, p.dx, p.dy, grown, D, s1, s2, p.callback, p.userData);
    };
    if (!p.modeNotOne) {
        LC_PathSet* TG = nullptr;
        code = grow(T, p, &TG, pool);
        if (code == 0 && TG)
            code = intersect(*D, *TG, refine, &zone, pool);
        if (code == 0)
            code = refineZone(zone, 1, TG, &A, &T);
    } else if (p.modeNonZero) {
        grownD = true;
        LC_PathSet* DG = nullptr;
        LC_PathSet* TG = nullptr;
        code = grow(*D, p, &DG, pool);
        if (code == 0)
            code = grow(T, p, &TG, pool);
        if (code == 0 && refine) {
            LC_PathSet* zone1 = nullptr;
            int c1 = DG ? intersect(T, *DG, true, &zone1, pool) : 0;
            if (c1 == 0)
                c1 = refineZone(zone1, 0, DG, &A, &B);
            LC_PathSet* zone2 = nullptr;
            if (TG)
                code = intersect(*D, *TG, true, &zone2, pool);
            if (code == 0)
                code = refineZone(zone2, 1, TG, &A, &T);
            if (code == 0) {
                if (c1 != 0 || isEmptySet(zone1)) {
                    zone = zone2;
                } else {
                    if (!isEmptySet(zone2) && !zone1->takeIdentical(*zone2, nullptr, nullptr))
                        code = 1;
                    for (PtrNode* n = zone2 ? zone2->first : nullptr; code == 0 && n && n->item;
                         n = n->next)
                        if (!zone1->append(n->item))
                            code = 1;
                    zone = zone1;
                }
            }
        } else if (code == 0 && DG && TG) {
            code = intersect(*DG, *TG, false, &zone, pool);
        }
    } else {
        bool done = false;
        if (narrow) {
            LC_PathSet* shrunk = nullptr;
            T.resetNesting();
            double limit = p.limit;
            code = T.offset(p.dx, p.dy, LC_Path::OffsetDirection::Inward, p.join, &limit, &shrunk,
                            pool);
            if (code == 0) {
                LC_PathSet* band = shrunk;
                if (!band)
                    band = newPoolSet(pool);
                if (!band)
                    code = 1;
                for (PtrNode* n = T.first; code == 0 && n->item; n = n->next)
                    if (!band->append(n->item))
                        code = 1;
                if (code == 0) {
                    code = intersect(A, *band, false, &zone, pool);
                    done = code == 0 || code == 1;
                    bandOfT = code == 0;
                }
            } else {
                done = true;
            }
            if (!done) {
                zone = nullptr;
                code = 0;
            }
        }
        if (!done) {
            grownD = true;
            LC_PathSet* DG = nullptr;
            code = grow(*D, p, &DG, pool);
            if (code == 0 && DG)
                code = intersect(T, *DG, refine, &zone, pool);
            if (code == 0)
                code = refineZone(zone, 0, DG, &B, &A);
        }
    }
    if (code != 0)
        return code;
    if (isEmptySet(zone))
        return 0;
    const double az = zone->area(LC_PathSet::AreaForm::Signed);
    if (az > 5 * aD) {
        // The band's depth times the outline it runs along bounds its area (areas in mm²).
        const double depth = std::max(p.dx, p.dy) / 1e6;
        LC_PathSet* along = grownD ? D : bandOfT ? &T : nullptr;
        if (!along || az > 5 * (aD + outlineLength(*along) * depth))
            return 3;
    }
    *out = zone;
    return 0;
}
