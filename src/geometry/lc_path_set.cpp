/*
 * Walks the set's linked list of contours to gather bounds, point totals and nesting ranks, or to
 * reset links and split contours. Each walk ends at the sentinel node, whose item is null, so an
 * empty set runs no loop body.
 */
#include "geometry/lc_path_set.h"

#include <algorithm>

#include "geometry/lc_path.h"

// Leaves the contours alive; a caller that wants them destroyed calls clear(true) first.
LC_PathSet::~LC_PathSet() {
    PtrList::clear(false);
}

void LC_PathSet::clear(bool deleteContours) {
    if (deleteContours) {
        // Only contours go here; the nodes stay until the list is cleared below, so n->next
        // remains readable.
        for (PtrNode* n = first; n->item; n = n->next) {
            LC_Path* p = static_cast<LC_Path*>(n->item);
            if (pool)
                p->~LC_Path();
            else
                delete p;
        }
    }
    PtrList::clear(false);
}

void LC_PathSet::setOwner() {
    forEach([this](LC_Path* p) { p->_owner = this; });
}

void LC_PathSet::bounds(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) const {
    bool any = false;
    GeoBox b{0, 0, 0, 0};
    forEach([&](LC_Path* p) {
        // The first rectangle replaces the zero box; growing from zeros would pull the origin in,
        // giving xmin 0 instead of 10 for boxes starting at 10 and 30.
        if (!any)
            b = p->_encl_area;
        else
            growBox(&b, p->_encl_area);
        any = true;
    });
    *xmin = b.xmin;
    *ymin = b.ymin;
    *xmax = b.xmax;
    *ymax = b.ymax;
}

int32_t LC_PathSet::pointCount() const {
    int64_t n = 0;
    forEach([&](LC_Path* p) { n += p->_number; });
    // Summed in 64 bits and capped, so two contours of 1.5 billion points give 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

int32_t LC_PathSet::maxRank() const {
    int32_t r = 0;
    forEach([&](LC_Path* p) { r = std::max(r, p->_rank); });
    return r;
}

// One contour of rank 0 makes this false; an empty set counts as nested.
bool LC_PathSet::isNested() const {
    bool nested = true;
    forEach([&](LC_Path* p) { nested = nested && p->_rank >= 1; });
    return nested;
}

void LC_PathSet::resetNesting() {
    forEach([](LC_Path* p) {
        p->_rank = 0;
        p->_enclosing = nullptr;
    });
}

bool LC_PathSet::splitAtCorners(LC_PathSet& pieces, LC_Path::CutVertices vertices,
                                LC_Path::CutExtremes extremes) {
    // Stops at the first failure; pieces from earlier contours are not taken back here.
    for (PtrNode* n = first; n->item; n = n->next)
        if (!static_cast<LC_Path*>(n->item)->splitAtCorners(pieces, vertices, extremes,
                                                            LC_Path::PieceEnd::AtCut))
            return false;
    return true;
}
