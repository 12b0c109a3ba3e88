// Simple walks over the contours of a set (area, scaling, moves, orientation, identical
// contours, nesting) and two helpers of the boolean combination: the shift of its retries and
// the plausibility test of its result. The combination itself is in lc_path_combine.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "geometry/geometry_helpers.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/thread_scratch.h"

namespace {

// Carries out whole-set operations on contours kept in a node list whose walks end at a node with
// a null item. The walks share each contour's signed area and its rank: an odd rank adds area, an
// even one subtracts it, so ranks must be settled before orientation or signed area means
// anything. Settling the nesting rebuilds the ranks and drops contours that do not fit them, while
// the plausibility test only compares areas and boxes and answers a code. The trace is one pointer
// for the whole process, the cleaned-area sum one per thread.
SetOpTrace* gTrace = nullptr;
thread_local double* gCleanedArea = nullptr;

LC_Path* pathOf(PtrNode* n) {
    return static_cast<LC_Path*>(n->item);
}

// Each side is divided by 1000 before multiplying, so 2000 by 500 units gives 2 * 0.5 = 1. The
// 64-bit parameters keep the difference of two 32-bit coordinates from overflowing.
double boxArea(int64_t xmin, int64_t ymin, int64_t xmax, int64_t ymax) {
    return (double(xmax - xmin) / 1000) * (double(ymax - ymin) / 1000);
}

// Holds the absolute area, so that two contours of the same shape but opposite direction sort next
// to each other.
struct AreaRecord {
    LC_Path* path;
    int32_t points;
    double area;
};

int compareAreaRecords(const void* a, const void* b, void*) {
    const double x = static_cast<const AreaRecord*>(a)->area;
    const double y = static_cast<const AreaRecord*>(b)->area;
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

void countSetOpStep(SetOpStep step) {
    if (gTrace)
        ++gTrace->steps[step];
}

// Passes the real code through unless a trace asks for failures at this rung; a failCount of 2
// replaces the next two codes by failCode, and the third comes through again. The attempt itself
// has already run by then.
int attemptCode(SetOpStep rung, int code) {
    if (!gTrace || gTrace->failRung != rung || gTrace->failCount <= 0)
        return code;
    --gTrace->failCount;
    return gTrace->failCode;
}

// Hands out the slot rather than the sum, so a caller can point it at its own double. While it is
// null, noteCleanedArea does nothing.
double** cleanedAreaSumSlot() {
    return threadLocalAddress(gCleanedArea);
}

void noteCleanedArea(double area) {
    if (gCleanedArea)
        *gCleanedArea += area;
}

// Answers the former trace so the caller can put it back; null turns tracing off. The trace is not
// owned here and must outlive its use.
SetOpTrace* setSetOpTrace(SetOpTrace* trace) {
    SetOpTrace* old = gTrace;
    gTrace = trace;
    return old;
}

double LC_PathSet::area(AreaForm form) {
    if (form == AreaForm::Unsigned) {
        double a = 0;
        forEach([&](LC_Path* p) { a += std::fabs(p->_area); });
        return a;
    }
    // Ranks are computed on demand. A failure answers 0, which looks like an empty area;
    // checkCombination tells the two apart through isNested().
    if (!isNested() && !computeNesting(LC_PathSet::Clusters::Allowed))
        return 0;
    double a = 0;
    forEach(
        [&](LC_Path* p) { a += (p->_rank % 2 == 1) ? std::fabs(p->_area) : -std::fabs(p->_area); });
    return a;
}

void LC_PathSet::scale(double factor) {
    if (factor >= 0.75) {
        forEach([&](LC_Path* p) { p->scale(factor); });
        return;
    }
    // Strong shrinking can make a closed contour lose its closure, and such a contour is removed.
    // The removal moves the cursor on by itself, so only a kept contour advances it here. Contours
    // that were open before stay.
    cursor = first;
    while (cursor->item) {
        LC_Path* p = static_cast<LC_Path*>(cursor->item);
        const bool closed = p->isClosed();
        p->scale(factor);
        if (closed && !p->isClosed())
            removeCurrent(CursorTo::Following);
        else
            cursor = cursor->next;
    }
}

bool LC_PathSet::canScale(double factor) const {
    for (PtrNode* n = first; n->item; n = n->next)
        if (!pathOf(n)->canScale(factor))
            return false;
    return true;
}

void LC_PathSet::translate(int32_t dx, int32_t dy) {
    forEach([&](LC_Path* p) { p->translate(dx, dy); });
}

void LC_PathSet::perturb(int32_t amount) {
    forEach([&](LC_Path* p) { p->perturb(amount); });
}

void LC_PathSet::stretch(int32_t dw, int32_t dh) {
    forEach([&](LC_Path* p) { p->stretch(dw, dh); });
}

// Stops at the first failure; contours fitted before it keep their arcs.
bool LC_PathSet::fitArcs() {
    for (PtrNode* n = first; n->item; n = n->next) {
        LC_Path* p = pathOf(n);
        if (p->isArcPath() && !p->hasArcs() && !p->fitArcs())
            return false;
    }
    return true;
}

// Relies on ranks already computed: a contour of rank 0 is treated as a hole.
void LC_PathSet::orient(Orientation wanted) {
    forEach([&](LC_Path* p) {
        const bool want = (p->_rank % 2 == 1) ? wanted.outlinePositive : wanted.holePositive;
        // A zero area counts as not positive, so such a contour is reversed when a positive one is
        // wanted.
        if (p->_area == 0 ? want : ((p->_area > 0) != want))
            p->reverse();
    });
}

// The lists receive the same contour pointers while the set keeps its nodes. A failed append
// leaves both lists partly filled.
bool LC_PathSet::partitionByBox(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                                PtrList& nearList, PtrList& farList) {
    for (PtrNode* n = first; n->item; n = n->next) {
        const GeoBox& b = pathOf(n)->_encl_area;
        // Boxes one unit apart still meet: with xmin 100, a contour ending at 99 is near, one
        // ending at 98 is far. The 64-bit sums keep the margin from wrapping at the coordinate
        // limits.
        const bool meets =
            int64_t(b.xmax) >= int64_t(xmin) - 1 && int64_t(b.xmin) <= int64_t(xmax) + 1 &&
            int64_t(b.ymax) >= int64_t(ymin) - 1 && int64_t(b.ymin) <= int64_t(ymax) + 1;
        if (!(meets ? nearList : farList).append(n->item))
            return false;
    }
    return true;
}

// Pairs each contour with at most one of the other set and takes both out. A failed sort answers
// true with nothing taken; false means only that a list could not grow.
bool LC_PathSet::takeIdentical(LC_PathSet& other, PtrList* sameList, PtrList* oppositeList) {
    if (count == 0 || other.count == 0)
        return true;
    ThreadScratch<AreaRecord, 0> la;
    ThreadScratch<AreaRecord, 1> lb;
    ThreadScratch<uint8_t> lt;
    std::vector<AreaRecord>& ra = *la;
    std::vector<AreaRecord>& rb = *lb;
    forEach([&](LC_Path* p) { ra.push_back({p, p->_number, std::fabs(p->_area)}); });
    other.forEach([&](LC_Path* p) { rb.push_back({p, p->_number, std::fabs(p->_area)}); });
    if (!mergeSort(ra.data(), int32_t(ra.size()), sizeof(AreaRecord), compareAreaRecords) ||
        !mergeSort(rb.data(), int32_t(rb.size()), sizeof(AreaRecord), compareAreaRecords))
        return true;
    std::vector<uint8_t>& taken = *lt;
    taken.assign(rb.size(), 0);
    size_t k = 0;
    for (const AreaRecord& r : ra) {
        const double a = r.area;
        // The wider of the two tolerances decides: for area 10 records up to 8.5 are skipped, for
        // 0.02 those up to 0.01. As both arrays ascend, a record too small now is too small for
        // all later ones, so k never goes back.
        while (k < rb.size() && rb[k].area <= 0.85 * a && rb[k].area <= a - 0.01)
            ++k;
        for (size_t j = k; j < rb.size(); ++j) {
            const double b = rb[j].area;
            // The upper end of the same window: for area 10 the search stops above about 11.76.
            if (b > a / 0.85 && b > a + 0.01)
                break;
            if (taken[j])
                continue;
            LC_Path* pa = r.path;
            LC_Path* pb = rb[j].path;
            PtrList* list = nullptr;
            // Kept apart from list, because a match whose list the caller left null must still be
            // removed from both sets.
            bool found = true;
            if (pa->equalsWithin(*pb, 10, LC_Path::StartPoint::Fixed))
                list = sameList;
            else if (pa->equalsReversedWithin(*pb, 10, LC_Path::StartPoint::Fixed))
                list = oppositeList;
            else if (pa->isCongruentWith(*pb, 10.0))
                list = ((pa->_area > 0) == (pb->_area > 0)) ? sameList : oppositeList;
            else
                found = false;
            if (!found)
                continue;
            // Recording comes before removal, so a failed append leaves this pair in both sets.
            if (list && (!list->append(pa) || !list->append(pb)))
                return false;
            remove(pa, SearchFrom::Front);
            other.remove(pb, SearchFrom::Front);
            taken[j] = 1;
            if (j == k)
                ++k;
            break;
        }
    }
    return true;
}

// An empty set passes unless a single contour is demanded.
bool LC_PathSet::allRectangles(bool onlySingle) const {
    if (onlySingle && count != 1)
        return false;
    for (PtrNode* n = first; n->item; n = n->next)
        if (!isAxisRectangle(*pathOf(n)))
            return false;
    return true;
}

bool LC_PathSet::hasThinContour(int32_t width) {
    for (PtrNode* n = first; n->item; n = n->next)
        if (pathOf(n)->isThinnerThan(width))
            return true;
    return false;
}

bool LC_PathSet::recomputeAreas() {
    bool flipped = false;
    forEach([&](LC_Path* p) {
        const double before = p->_area;
        p->computeArea();
        // Zero counts as positive beforehand: going from 0 to negative is a flip, from negative to
        // 0 is not.
        if ((before < 0 && p->_area > 0) || (before >= 0 && p->_area < 0))
            flipped = true;
    });
    return flipped;
}

int LC_PathSet::settleNesting(GeoBox* kept) {
    bool anyKept = false;
    // Starts as an inverted box, which stays so when nothing is kept.
    if (kept)
        *kept = GeoBox{1, 1, 0, 0};
    if (count > 0) {
        resetNesting();
        if (!computeNesting(LC_PathSet::Clusters::Allowed))
            return 1;
    }
    if (count > 1) {
        forEach([](LC_Path* p) {
            LC_Path* e = p->_enclosing;
            // A hole that coincides with the outline directly around it leaves no region, so both
            // get rank 0 and the next walk removes them. An outline cancelled once no longer
            // matches the rank test for another hole.
            if (p->_rank > 0 && p->_rank % 2 == 0 && e && e->_rank == p->_rank - 1 &&
                (p->_area > 0) != (e->_area > 0) && p->isCongruentWith(*e, 10.0)) {
                p->_rank = 0;
                e->_rank = 0;
            }
        });
    }
    cursor = first;
    while (cursor->item) {
        LC_Path* p = static_cast<LC_Path*>(cursor->item);
        // The sign must fit the rank: rank 2 with area -3 stays, with +3 goes; rank 1 with area 0
        // stays.
        bool keep = p->_rank > 0 && ((p->_rank % 2 == 0) == (p->_area < 0));
        if (keep) {
            // The box grows before simplify, so it still covers spikes that are cut off
            // afterwards.
            if (kept && p->_encl_area.xmin <= p->_encl_area.xmax &&
                p->_encl_area.ymin <= p->_encl_area.ymax) {
                if (anyKept)
                    growBox(kept, p->_encl_area);
                else
                    *kept = p->_encl_area;
                anyKept = true;
            }
            // Needed for the cleaned sum: an outline going from 10 to 9.5 notes 0.5, one that
            // collapses notes the full 10.
            const double before = p->_area;
            p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
            keep = p->_number > 2 && p->isClosed();
            // a kept contour's sign is its share of the region's area
            noteCleanedArea(keep ? before - p->_area : before);
        }
        if (keep)
            cursor = cursor->next;
        else
            removeCurrent(CursorTo::Following);
    }
    return 0;
}

void LC_PathSet::retryShift(LC_PathSet& other, int kind, int32_t amount, int32_t* dx, int32_t* dy) {
    int32_t ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    bounds(&ax0, &ay0, &ax1, &ay1);
    other.bounds(&bx0, &by0, &bx1, &by1);
    // Compares only the lower bounds. With amount 10 and minima 0 and 5, kind 0 gives +10 and
    // other kinds -10; minima further apart than 10 swap the signs.
    auto pick = [&](int32_t a, int32_t b) {
        const bool apart = std::llabs(int64_t(a) - b) > amount;
        return ((apart && kind != 0) || (!apart && kind == 0)) ? amount : -amount;
    };
    *dy = pick(ay0, by0);
    *dx = pick(ax0, bx0);
}

// Answers 0 for plausible, 3 for implausible and 1 when the result's nesting fails. The limits fit
// a union for kind 0, an intersection for 1 and this set minus B for 2.
int LC_PathSet::checkCombination(double areaA, double areaB, LC_PathSet& B, int kind,
                                 LC_PathSet* R, const GeoBox* traced) {
    // Areas 10 and 4 allow a deviation of 1; areas 1 and 2 get the floor of 0.25.
    const double tol = std::max(0.1 * std::max(areaA, areaB), 0.25);
    int32_t ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    bounds(&ax0, &ay0, &ax1, &ay1);
    B.bounds(&bx0, &by0, &bx1, &by1);
    const bool withR = R && R->count > 0;
    int64_t rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
    double aR = 0;
    if (withR) {
        int32_t b[4];
        R->bounds(&b[0], &b[1], &b[2], &b[3]);
        if (traced && traced->xmin <= traced->xmax && traced->ymin <= traced->ymax) {
            b[0] = traced->xmin;
            b[1] = traced->ymin;
            b[2] = traced->xmax;
            b[3] = traced->ymax;
        }
        rx0 = b[0], ry0 = b[1], rx1 = b[2], ry1 = b[3];
        aR = R->area(AreaForm::Signed);
        if (!(aR > 0 || (aR == 0 && R->isNested())))
            return aR < 0 ? 3 : 1;
    }
    const int64_t ux0 = std::min(ax0, bx0), uy0 = std::min(ay0, by0);
    const int64_t ux1 = std::max(ax1, bx1), uy1 = std::max(ay1, by1);
    const int64_t ix0 = std::max(ax0, bx0), iy0 = std::max(ay0, by0);
    const int64_t ix1 = std::min(ax1, bx1), iy1 = std::min(ay1, by1);
    bool pass = true;
    if (kind == 0) {
        if (withR)
            pass = std::llabs(rx0 - ux0) < 500 && std::llabs(ry0 - uy0) < 500 &&
                   std::llabs(rx1 - ux1) < 500 && std::llabs(ry1 - uy1) < 500 && aR > areaA - tol &&
                   aR > areaB - tol && aR < boxArea(ux0, uy0, ux1, uy1) + tol &&
                   aR < areaA + areaB + tol;
        else
            pass = areaA < tol && areaB < tol;
    } else if (kind == 1) {
        // The least overlap two regions must have inside their common box: 6 and 7 in a box of 10
        // share at least 3, so an empty result fails there.
        const double D = areaA + areaB - boxArea(ux0, uy0, ux1, uy1);
        if (!withR)
            pass = D < tol;
        else
            pass = (D < tol || aR > D - tol) && rx0 > ix0 - 500 && rx0 < ix1 + 500 &&
                   rx1 > ix0 - 500 && rx1 < ix1 + 500 && ry0 > iy0 - 500 && ry0 < iy1 + 500 &&
                   ry1 > iy0 - 500 && ry1 < iy1 + 500 && aR < areaA + tol && aR < areaB + tol &&
                   aR < boxArea(ix0, iy0, ix1, iy1) + tol;
    } else if (kind == 2) {
        if (withR) {
            // The guard matters because a box inverted along both axes would yield a positive
            // area.
            const double overlap = (ix1 > ix0 && iy1 > iy0) ? boxArea(ix0, iy0, ix1, iy1) : 0;
            pass = rx0 > int64_t(ax0) - 500 && rx0 < int64_t(ax1) + 500 &&
                   rx1 > int64_t(ax0) - 500 && rx1 < int64_t(ax1) + 500 &&
                   ry0 > int64_t(ay0) - 500 && ry0 < int64_t(ay1) + 500 &&
                   ry1 > int64_t(ay0) - 500 && ry1 < int64_t(ay1) + 500 && aR < areaA + tol &&
                   aR > areaA - areaB - tol && aR > areaA - overlap - tol;
        } else {
            // An empty difference is plausible only if this set is tiny, or B is about as large
            // and its box covers this one within 500 units.
            pass = areaA < tol ||
                   (areaB + tol > areaA - tol && int64_t(ax0) > int64_t(bx0) - 500 &&
                    int64_t(ay0) > int64_t(by0) - 500 && int64_t(ax1) < int64_t(bx1) + 500 &&
                    int64_t(ay1) < int64_t(by1) + 500);
        }
    }
    return pass ? 0 : 3;
}
