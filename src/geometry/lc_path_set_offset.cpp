// Offsets, strokes and dashes of whole path sets: every contour is offset or outlined on its
// own, and the pieces are rebuilt into one region by the boolean combination. Implausible or
// unresolved offsets are retried on the cleaned and normalised set; what stays implausible is
// clamped against the operand so that an outward offset never loses the operand's area and an
// inward one never leaves it.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

namespace {

constexpr double kMinStep = 0.05235987755982988;   // 3 degrees
constexpr double kMaxClipped = 1.5533430342749532; // 89 degrees
constexpr double kMaxMitre = 3.12413936106985;     // 179 degrees
constexpr double kPlainMitre = 1.3962634015954636; // 80 degrees

// The set offset and the contour offset call each other on their retries.
constexpr int kMaxSetRetryDepth = 3;
int setRetryDepth = 0;

void clampStep(int join, double* limit) {
    if (!limit)
        return;
    if (!(*limit >= kMinStep)) // NaN too
        *limit = kMinStep;
    if (join == 1 && *limit > kMaxClipped)
        *limit = kMaxClipped;
    if (join == 2 && *limit > kMaxMitre)
        *limit = kMaxMitre;
}

bool appendAllContours(LC_PathSet& to, const LC_PathSet& from) {
    for (PtrNode* n = from.first; n->item; n = n->next)
        if (!to.append(n->item))
            return false;
    return true;
}

bool wideAndHigh(const LC_PathSet& s, int32_t size) {
    int32_t x0, y0, x1, y1;
    s.bounds(&x0, &y0, &x1, &y1);
    return int64_t(x1) - x0 > size && int64_t(y1) - y0 > size;
}

// A copy of a contour in the pool (arcs, rank and nesting links as they stand), of its own
// class; null when the pool is full.
LC_Path* copyContour(const LC_Path& p, MemPool* pool) {
    bool made = false;
    LC_Path* c = p.isBezierPath()
                     ? static_cast<LC_Path*>(poolOrHeapNew<LC_BPath>(pool, p, &made, pool, 0))
                     : poolOrHeapNew<LC_Path>(pool, p, LC_Path::Arcs::With, &made, pool, 0);
    return made ? c : nullptr;
}

// A copy of every contour of `from` in a new set of the pool; null when the pool is full.
LC_PathSet* copyContours(const LC_PathSet& from, MemPool* pool) {
    LC_PathSet* to = newPoolSet(pool);
    if (!to)
        return nullptr;
    bool ok = true;
    from.forEach([&](LC_Path* p) {
        if (!ok)
            return;
        LC_Path* c = copyContour(*p, pool);
        ok = c && to->append(c);
    });
    return ok ? to : nullptr;
}

// The pieces of one closed contour's stroke as a region of their own: outlines
// counter-clockwise and holes clockwise, as a union would leave them (a lone piece set is no
// union's operand), with the nesting left unknown. False when the nesting cannot be had.
bool orientPieces(LC_PathSet& pieces) {
    pieces.resetNesting();
    if (!pieces.computeNesting(LC_PathSet::Clusters::Allowed))
        return false;
    pieces.orient({.outlinePositive = true});
    pieces.resetNesting();
    return true;
}

// Union of two stroke piece sets. Small ones (a box of at most 100 units) are united at 20
// times the scale, away from rounding trouble. The pieces may hold the caller's own contours
// (a one-sided stroke keeps the contour beside its offset), so the scaled work is done on
// copies and the pieces never change.
int unitePieces(LC_PathSet& a, LC_PathSet& b, LC_PathSet** u, MemPool* pool) {
    *u = nullptr;
    if ((wideAndHigh(a, 100) && wideAndHigh(b, 100)) || !a.canScale(20) || !b.canScale(20))
        return a.combine(b, LC_PathSet::kUnion, u, pool);
    LC_PathSet* sa = copyContours(a, pool);
    LC_PathSet* sb = sa ? copyContours(b, pool) : nullptr;
    if (!sb)
        return 1;
    sa->resetNesting();
    sb->resetNesting();
    sa->scale(20);
    sb->scale(20);
    const int code = sa->combine(*sb, LC_PathSet::kUnion, u, pool);
    if (code == 0 && *u)
        (*u)->scale(0.05);
    return code;
}

// Unites the sets pairwise, level by level, into sets[0]. Uniting each set into one growing
// result sweeps that result once per set, which is quadratic in the number of sets; here each
// contour takes part in about log n unions. The union is associative, so the region is the
// same. Empty unions drop out; the first failing union ends with its code.
template <typename Unite>
int uniteTree(std::vector<LC_PathSet*>& sets, Unite unite) {
    while (sets.size() > 1) {
        size_t kept = 0;
        for (size_t i = 0; i < sets.size(); i += 2) {
            if (i + 1 == sets.size()) {
                sets[kept++] = sets[i];
                break;
            }
            LC_PathSet* U = nullptr;
            const int code = unite(*sets[i], *sets[i + 1], &U);
            if (code != 0)
                return code;
            if (!isEmptySet(U))
                sets[kept++] = U;
        }
        sets.resize(kept);
    }
    return 0;
}

} // namespace

bool LC_PathSet::checkOffset(int32_t dx, int32_t dy, LC_Path::OffsetDirection direction, int join,
                             double limit, LC_PathSet* result) {
    const bool outward = direction == LC_Path::OffsetDirection::Outward;
    int32_t bx0, by0, bx1, by1;
    bounds(&bx0, &by0, &bx1, &by1);
    const int64_t w = std::min(dx, dy), q = w / 4;
    if (isEmptySet(result))
        return !outward;
    int32_t rx0, ry0, rx1, ry1;
    result->bounds(&rx0, &ry0, &rx1, &ry1);
    if (!outward)
        return rx0 > bx0 + q && ry0 > by0 + q && rx1 < bx1 - q && ry1 < by1 - q;
    if (join != 0) {
        if (!(rx0 <= bx0 && ry0 <= by0 && rx1 >= bx1 && ry1 >= by1))
            return false;
        if (limit <= kPlainMitre)
            return true;
    } else if (!(rx0 < bx0 - q && ry0 < by0 - q && rx1 > bx1 + q && ry1 > by1 + q)) {
        return false;
    }
    // The far bound comes from the larger distance: with unequal ones a side moves by that, and
    // four times the smaller would call a correct offset by (20, 400) implausible.
    const int64_t W = 4 * int64_t(std::max(dx, dy));
    return rx0 > bx0 - W && ry0 > by0 - W && rx1 < bx1 + W && ry1 < by1 + W;
}

namespace {

// One offset of a set: its distances, side, join and step angle, and the pool its pieces go to.
struct SetOffset {
    int32_t dx, dy;
    LC_Path::OffsetDirection direction;
    int join;
    double* limit;
    MemPool* pool;
    bool outward() const { return direction == LC_Path::OffsetDirection::Outward; }
};

// The pieces of one rank made one set each: united where pieces of that rank can overlap (the
// option on, outward for outlines, inward for holes), else gathered into the first.
int gatherRanks(std::vector<std::vector<LC_PathSet*>>& pieces, std::vector<LC_PathSet*>& slots,
                const SetOffset& o) {
    const bool unite = geometryOption(5);
    const int32_t maxR = int32_t(pieces.size()) - 1;
    int code = 0;
    for (int32_t rank = 1; rank <= maxR && code == 0; ++rank) {
        std::vector<LC_PathSet*>& ps = pieces[size_t(rank)];
        if (ps.empty())
            continue;
        if (unite && (rank % 2 == 1) == o.outward() && ps.size() > 1) {
            code = uniteTree(ps, [&](LC_PathSet& a, LC_PathSet& b, LC_PathSet** u) {
                return a.combine(b, LC_PathSet::kUnion, u, o.pool, {.matchIdentical = false});
            });
            slots[size_t(rank)] = code == 0 && !ps.empty() ? ps[0] : nullptr;
            continue;
        }
        slots[size_t(rank)] = ps[0];
        for (size_t k = 1; k < ps.size() && code == 0; ++k)
            if (!appendAllContours(*ps[0], *ps[k]))
                code = 1;
    }
    return code;
}

// The region from the ranks' sets: each outline rank less the holes of the rank inside it
// (outward, the outermost outlines stand whole, the holes growing into them).
int joinRanks(const std::vector<LC_PathSet*>& slots, const SetOffset& o, LC_PathSet** out) {
    LC_PathSet* R = newPoolSet(o.pool);
    if (!R)
        return 1;
    const int32_t maxR = int32_t(slots.size()) - 1;
    int code = 0;
    int32_t start = 1;
    if (o.outward()) {
        if (!isEmptySet(slots[1]) && !appendAllContours(*R, *slots[1]))
            code = 1;
        start = 2;
    }
    for (int32_t i = start; i <= maxR && code == 0; i += 2) {
        if (isEmptySet(slots[size_t(i)]))
            continue;
        if (i < maxR && !isEmptySet(slots[size_t(i) + 1])) {
            LC_PathSet* D = nullptr;
            code =
                slots[size_t(i)]->combine(*slots[size_t(i) + 1], LC_PathSet::kSubtract, &D, o.pool);
            if (code == 0 && D && !appendAllContours(*R, *D))
                code = 1;
        } else if (!appendAllContours(*R, *slots[size_t(i)])) {
            code = 1;
        }
    }
    if (code == 0)
        R->resetNesting();
    *out = R;
    return code;
}

// The offset of the set by its contours: each closed contour offset on its own, holes the other
// way, the pieces of every rank gathered and the ranks joined. Kernel codes; 4: a contour
// without a rank.
int offsetByRank(LC_PathSet& set, int32_t maxR, const SetOffset& o, LC_PathSet** out) {
    // Pieces of every rank; those of ranks whose pieces can overlap are united at the end.
    std::vector<std::vector<LC_PathSet*>> pieces;
    std::vector<LC_PathSet*> slots;
    try {
        slots.assign(size_t(maxR) + 1, nullptr);
        pieces.resize(size_t(maxR) + 1);
    } catch (...) {
        return 1;
    }
    int code = 0;
    for (PtrNode* n = set.first; n->item && code == 0; n = n->next) {
        LC_Path* C = static_cast<LC_Path*>(n->item);
        if (C->_rank <= 0) {
            code = 4;
            break;
        }
        if (C->_number < 3 || !C->isClosed())
            continue;
        const bool odd = C->_rank % 2 == 1;
        LC_PathSet* P = nullptr;
        // Holes move the other way.
        const LC_Path::OffsetDirection way = odd == o.outward() ? LC_Path::OffsetDirection::Outward
                                                                : LC_Path::OffsetDirection::Inward;
        code = C->offset(o.dx, o.dy, way, o.join, o.limit, &P, o.pool);
        if (code != 0 || isEmptySet(P))
            continue;
        try {
            pieces[size_t(C->_rank)].push_back(P);
        } catch (...) {
            code = 1;
        }
    }
    if (code == 0)
        code = gatherRanks(pieces, slots, o);
    pieces.clear();
    if (code == 0)
        code = joinRanks(slots, o, out);
    return code;
}

// The offset again on the cleaned and normalised set (it replaces the set's contours), the
// slivers the clean-up took away stroked back in outward. Answers 0 with the result, else the
// code the retry failed with (failed, where it found nothing better).
int offsetCleanedSet(LC_PathSet& set, const SetOffset& o, int failed, LC_PathSet** result) {
    MemPool* pool = o.pool;
    int retry = failed;
    NestingLevel depth(setRetryDepth);
    countSetOpStep(STEP_SET_OFFSET_REDONE);
    LC_PathSet slivers(pool);
    const bool cleaned = set.cleanUp(0, &slivers, LC_Path::CollectCuts::WhenRemoved);
    LC_PathSet* N = nullptr;
    int c = set.normalize(&N, pool, {.contactMode = false, .keepDegenerate = true});
    LC_PathSet* K = nullptr;
    bool done = false;
    if (c != 0 || !N) {
        retry = c != 0 ? c : retry;
        done = true;
    }
    bool cleanedN = false;
    const bool replaced = !done && N != &set;
    if (replaced) {
        set.clear(false);
        if (!appendAllContours(set, *N)) {
            retry = 1;
            done = true;
        } else {
            cleanedN = set.cleanUp(0, &slivers, LC_Path::CollectCuts::WhenRemoved);
        }
    }
    if (!done && !cleaned && !cleanedN && !replaced)
        done = true;
    if (!done && (cleaned || cleanedN) && o.outward() && slivers.count > 0) {
        c = slivers.stroke(2 * o.dx, 2 * o.dy, LC_Path::LeftSide::On, LC_Path::RightSide::On,
                           o.join, o.limit, 2, 2, &K, pool);
        if (c != 0) {
            retry = c;
            done = true;
        }
    }
    if (!done) {
        LC_PathSet* M = nullptr;
        if (set.count > 0) {
            set.resetNesting();
            c = set.offset(o.dx, o.dy, o.direction, o.join, o.limit, &M, pool);
            if (c != 0) {
                retry = c;
                done = true;
            }
        }
        if (!done) {
            LC_PathSet* out = nullptr;
            if (!isEmptySet(K) && !isEmptySet(M)) {
                c = K->combine(*M, LC_PathSet::kUnion, &out, pool);
                if (c != 0) {
                    retry = c;
                    done = true;
                }
            } else {
                out = !isEmptySet(K) ? K : M;
            }
            if (!done && !isEmptySet(out)) {
                slivers.clear(false);
                *result = out;
                return 0;
            }
        }
    }
    slivers.clear(false);
    return retry;
}

// An offset that stays implausible, clamped against the set: outward it keeps the set's area,
// inward it stays inside the set.
int clampImplausibleOffset(LC_PathSet& set, LC_PathSet& implausible, const SetOffset& o,
                           LC_PathSet** result) {
    if (!set.isNested())
        set.computeNesting(LC_PathSet::Clusters::Allowed);
    LC_PathSet* clamped = nullptr;
    countSetOpStep(STEP_SET_OFFSET_CLAMPED);
    implausible.resetNesting();
    const int c = set.combine(
        implausible, o.outward() ? LC_PathSet::kUnion : LC_PathSet::kIntersect, &clamped, o.pool);
    if (c == 0) {
        *result = isEmptySet(clamped) ? nullptr : clamped;
        return 0;
    }
    return c;
}

} // namespace

int LC_PathSet::offset(int32_t dx, int32_t dy, LC_Path::OffsetDirection direction, int join,
                       double* limit, LC_PathSet** result, MemPool* pool) {
    double localLimit = 0;
    if (!limit)
        limit = &localLimit;
    clampStep(join, limit);
    *result = nullptr;
    if (count == 0)
        return 0;
    if (!pool)
        return 1;
    if (!isNested() && !computeNesting(LC_PathSet::Clusters::Allowed))
        return 1;
    const int32_t maxR = maxRank();
    if (maxR < 0 || maxR > 1000000)
        return 1;
    const SetOffset o{dx, dy, direction, join, limit, pool};
    LC_PathSet* R = nullptr;
    int code = offsetByRank(*this, maxR, o, &R);
    if (code == 0 && !checkOffset(dx, dy, direction, join, *limit, R))
        code = 3;
    code = attemptCode(STEP_SET_OFFSET_REDONE, code);
    if (code != 2 && code != 3) {
        *result = code == 0 && !isEmptySet(R) ? R : nullptr;
        return code;
    }
    LC_PathSet* implausible = code == 3 ? R : nullptr;
    int retry = code;
    if (setRetryDepth < kMaxSetRetryDepth) {
        retry = offsetCleanedSet(*this, o, code, result);
        if (retry == 0)
            return 0;
    }
    if (retry == 1)
        return 1;
    if (retry == 3 && !isEmptySet(implausible))
        return clampImplausibleOffset(*this, *implausible, o, result);
    return retry;
}

int LC_PathSet::stroke(int32_t dx, int32_t dy, LC_Path::LeftSide leftSide,
                       LC_Path::RightSide rightSide, int join, double* limit, int32_t startCap,
                       int32_t endCap, LC_PathSet** result, MemPool* pool) {
    double localLimit = 0;
    if (!limit)
        limit = &localLimit;
    clampStep(join, limit);
    *result = nullptr;
    if (!pool)
        return 1;
    LC_PathSet Q(pool);
    LC_PathSet* out = nullptr;
    std::vector<LC_PathSet*> strokePieces;
    const bool left = leftSide == LC_Path::LeftSide::On;
    const bool both = left && rightSide == LC_Path::RightSide::On;
    int code = 0;
    for (PtrNode* node = first; node->item && code == 0; node = node->next) {
        LC_Path* C = static_cast<LC_Path*>(node->item);
        if (C->_number == 1 && !C->appendPoint(C->x[0] + 20, C->y[0], PT_CORNER)) {
            code = 1;
            break;
        }
        if (C->_number <= 1)
            continue;
        const bool closed = C->isClosed();
        const bool coarse = C->_number > 5 && closed && C->isDenseFor(dx, dy);
        const LC_Path::PieceEnd end =
            join != 0 ? LC_Path::PieceEnd::OneSegmentOn : LC_Path::PieceEnd::AtCut;
        if (!C->splitAtCorners(Q, LC_Path::CutVertices::Corners,
                               coarse ? LC_Path::CutExtremes::Cut : LC_Path::CutExtremes::Skipped,
                               end)) {
            code = 1;
            break;
        }
        if (!coarse && !(closed && isAxisRectangle(*C))) {
            bool crosses = false;
            for (PtrNode* q = Q.first; q->item && !crosses; q = q->next) {
                LC_Path* U = static_cast<LC_Path*>(q->item);
                if (!U->isClosed() || U->_number <= 2 || isAxisRectangle(*U))
                    continue;
                LC_PathSet one(pool);
                if (!one.append(U)) {
                    code = 1;
                    break;
                }
                const int32_t rank = U->_rank;
                LC_Path* encl = U->_enclosing;
                LC_PathSet* N = nullptr;
                const int c = one.normalize(&N, pool);
                U->_rank = rank;
                U->_enclosing = encl;
                crosses = c != 0 || N != &one;
                one.clear(false);
            }
            if (code != 0)
                break;
            if (crosses) {
                Q.clear(false);
                if (!C->splitAtCorners(Q, LC_Path::CutVertices::Corners, LC_Path::CutExtremes::Cut,
                                       end)) {
                    code = 1;
                    break;
                }
            }
        }
        const int32_t pieces = Q.count;
        int32_t i = 0;
        for (PtrNode* q = Q.first; q->item && code == 0; q = q->next, ++i) {
            LC_Path* U = static_cast<LC_Path*>(q->item);
            LC_PathSet* P = nullptr;
            if (U->isClosed() && U->_number >= 3) {
                if (both) {
                    LC_PathSet* outer = nullptr;
                    LC_PathSet* inner = nullptr;
                    code = U->offset(dx / 2, dy / 2, LC_Path::OffsetDirection::Outward, join, limit,
                                     &outer, pool);
                    if (code == 0)
                        code = U->offset(dx / 2, dy / 2, LC_Path::OffsetDirection::Inward, join,
                                         limit, &inner, pool);
                    if (code == 0) {
                        if (!isEmptySet(outer) && !isEmptySet(inner)) {
                            if (!appendAllContours(*outer, *inner))
                                code = 1;
                            outer->resetNesting();
                            P = outer;
                        } else {
                            P = !isEmptySet(outer) ? outer : inner;
                        }
                    }
                } else {
                    // The band between the contour and its offset is bounded by a copy: the
                    // union of the pieces turns its operands' contours, and the caller's
                    // contour keeps its orientation.
                    code = U->offset(dx, dy,
                                     left ? LC_Path::OffsetDirection::Outward
                                          : LC_Path::OffsetDirection::Inward,
                                     join, limit, &P, pool);
                    if (code == 0) {
                        if (!P)
                            P = newPoolSet(pool);
                        LC_Path* side = P ? copyContour(*U, pool) : nullptr;
                        if (!side || !P->append(side))
                            code = 1;
                    }
                }
                if (code == 0 && !isEmptySet(P) && !orientPieces(*P))
                    code = 1;
            } else if (U->_number >= 2) {
                const int32_t joinedCap = join == 0 ? 0 : 2;
                const int32_t sc = i == 0 && !closed ? startCap : joinedCap;
                const int32_t ec = i == pieces - 1 && !closed ? endCap : joinedCap;
                code = U->offsetOpen(dx, dy, leftSide, rightSide, join, limit, sc, ec, 0,
                                     U->_number - 1, &P, pool, LC_Path::StrokeRetries::Allowed);
            }
            if (code != 0 || isEmptySet(P))
                continue;
            try {
                strokePieces.push_back(P);
            } catch (...) {
                code = 1;
            }
        }
        Q.clear(false);
    }
    Q.clear(false);
    if (code == 0) {
        code = uniteTree(strokePieces, [&](LC_PathSet& a, LC_PathSet& b, LC_PathSet** u) {
            return unitePieces(a, b, u, pool);
        });
        if (code == 0 && !strokePieces.empty())
            out = strokePieces[0];
    }
    if (code == 0 && both && isEmptySet(out))
        code = 3;
    *result = code == 0 && !isEmptySet(out) ? out : nullptr;
    return code;
}

int LC_PathSet::dash(double phase, double* lengths, int32_t count, LC_PathSet** result) {
    *result = nullptr;
    LC_PathSet* D = poolOrHeapNew<LC_PathSet>(pool, pool);
    if (!D)
        return 1;
    int code = 0;
    for (PtrNode* n = first; n->item && code == 0; n = n->next) {
        LC_Path* C = static_cast<LC_Path*>(n->item);
        code = C->dash(phase, lengths, count, *D);
    }
    *result = D;
    return code;
}

double LC_PathSet::sharedLength(LC_PathSet& other, int32_t* tol, bool* ok) {
    *ok = true;
    if (count == 0 || other.count == 0)
        return 0;
    const int32_t t = tol ? *tol : 0;
    int32_t sx0, sy0, sx1, sy1, ox0, oy0, ox1, oy1;
    bounds(&sx0, &sy0, &sx1, &sy1);
    other.bounds(&ox0, &oy0, &ox1, &oy1);
    const int64_t bx0 = std::max<int64_t>(ox0, int64_t(sx0) - t);
    const int64_t by0 = std::max<int64_t>(oy0, int64_t(sy0) - t);
    const int64_t bx1 = std::min<int64_t>(ox1, int64_t(sx1) + t);
    const int64_t by1 = std::min<int64_t>(oy1, int64_t(sy1) + t);
    if (bx1 < bx0 || by1 < by0)
        return 0;
    const bool alongX = bx1 - bx0 >= by1 - by0;
    auto meets = [](const GeoBox& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        return int64_t(b.xmax) + 1 >= x0 && int64_t(b.xmin) - 1 <= x1 &&
               int64_t(b.ymax) + 1 >= y0 && int64_t(b.ymin) - 1 <= y1;
    };
    // Items carry their set in the low bit: this set's contours even, the other's odd.
    std::vector<CutEvent> events;
    try {
        auto add = [&](const LC_PathSet& s, uintptr_t tag) {
            for (PtrNode* n = s.first; n->item; n = n->next) {
                LC_Path* p = static_cast<LC_Path*>(n->item);
                if (!meets(p->_encl_area, bx0, by0, bx1, by1))
                    continue;
                void* item = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) | tag);
                const GeoBox& b = p->_encl_area;
                events.push_back({alongX ? b.xmin : b.ymin, 1, item});
                events.push_back({alongX ? b.xmax : b.ymax, 0, item});
            }
        };
        add(*this, 0);
        add(other, 1);
    } catch (...) {
        *ok = false;
        return 0;
    }
    if (events.empty())
        return 0;
    if (!mergeSort(events.data(), int32_t(events.size()), sizeof(CutEvent), compareCutEvents)) {
        *ok = false;
        return 0;
    }
    std::vector<uintptr_t> active[2];
    double sum = 0;
    try {
        for (const CutEvent& e : events) {
            const uintptr_t v = reinterpret_cast<uintptr_t>(e.item);
            const int side = int(v & 1);
            LC_Path* C = reinterpret_cast<LC_Path*>(v & ~uintptr_t(1));
            if (e.isStart) {
                active[side].push_back(v);
                continue;
            }
            auto& mine = active[side];
            mine.erase(std::find(mine.begin(), mine.end(), v));
            const GeoBox& c = C->_encl_area;
            for (uintptr_t w : active[1 - side]) {
                LC_Path* D = reinterpret_cast<LC_Path*>(w & ~uintptr_t(1));
                if (meets(D->_encl_area, int64_t(c.xmin) - t, int64_t(c.ymin) - t,
                          int64_t(c.xmax) + t, int64_t(c.ymax) + t))
                    sum += C->sharedLength(*D, t, 0);
            }
        }
    } catch (...) {
        *ok = false;
    }
    return sum;
}
