// Boolean combination of two path sets. The operands' contours are oriented so that, once the
// crossing contours are cut at their crossings and traced again, exactly the contours whose
// orientation agrees with their rank in the result bound it; settleNesting keeps those. When
// the integer geometry gets in the way (contacts, coincident edges, implausible results) the
// combination steps down a ladder of repairs before it gives up with code 2 or 3. When the
// clean-up of a result (thin contours, trimmed spikes) takes away a noticeable share of its
// area and the result, measured along lines across the operands, lacks that much of theirs,
// the slivers were real geometry, and the combination is repeated on a finer grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "geometry/geometry_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/line_sampled_area.h"
#include "geometry/locate_scope.h"

namespace {

bool appendContours(LC_PathSet& to, PtrList& from) {
    for (PtrNode* n = from.first; n->item; n = n->next)
        if (!to.append(n->item))
            return false;
    return true;
}

// The near lists are sets too, so that the set walks work on them.
struct Partition {
    explicit Partition(MemPool* pool) : aNear(pool), bNear(pool), aFar(pool), bFar(pool) {}
    LC_PathSet aNear, bNear, aFar, bFar;
};

// checked: the result was nested afresh by the plausibility check, the attempt's last step.
struct AttemptOut {
    LC_PathSet* result = nullptr;
    int32_t cuts = 0;
    bool trouble = false;
    bool checked = false;
};

// Contours of a near list whose cut tables carry coincidence or contact flags.
bool flagged(const LC_Path* p) {
    return p->_table && (p->_table->coincidentFlag || p->_table->contactFlag);
}

// When the first search met coincidences or contacts, the geometry is changed slightly:
// the rectangle operand is widened, or the touching contours are moved, widened or jittered.
void nudgeContacts(LC_PathSet& A, LC_PathSet& B, Partition& part, int kind) {
    if (part.bNear.allRectangles(true)) {
        part.bNear.stretch(6, 6);
    } else if (kind == 2 || !part.aNear.allRectangles(true)) {
        int32_t dx = 0, dy = 0;
        A.retryShift(B, kind, 2, &dx, &dy);
        part.bNear.forEach([&](LC_Path* p) {
            if (!flagged(p))
                return;
            if (p->_number >= 50)
                p->translate(dx, dy);
            else
                p->stretch(6, 6);
        });
        part.aNear.forEach([&](LC_Path* p) {
            if (flagged(p) && !isAxisRectangle(*p))
                p->perturb(2);
        });
    } else {
        part.aNear.stretch(6, 6);
    }
}

// One attempt of the combination (without the steps after it).
int combineAttempt(LC_PathSet& A, LC_PathSet& B, int kind, MemPool* pool, bool matchIdentical,
                   bool* resolveContacts, bool shifted, bool markOwners, AttemptOut* out) {
    if (markOwners) {
        A.setOwner();
        B.setOwner();
    }
    bool ok = true;
    int32_t ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0, bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    if (A.count > 0) {
        ok = A.fitArcs();
        A.bounds(&ax0, &ay0, &ax1, &ay1);
    }
    if (B.count > 0) {
        if (ok)
            ok = B.fitArcs();
        B.bounds(&bx0, &by0, &bx1, &by1);
    }
    const int32_t ix0 = std::max(ax0, bx0), iy0 = std::max(ay0, by0);
    const int32_t ix1 = std::min(ax1, bx1), iy1 = std::min(ay1, by1);
    const bool overlap = ok && A.count > 0 && B.count > 0 && ix1 >= ix0 && iy1 >= iy0;

    LC_PathSet* R = newPoolSet(pool);
    if (!R)
        return 1;
    out->result = R;
    if (!overlap) {
        if (kind == 0 || kind == 2) {
            if (!A.isNested() && !A.computeNesting(LC_PathSet::Clusters::Allowed))
                return 1;
            if (kind == 0 && !B.isNested() && !B.computeNesting(LC_PathSet::Clusters::Allowed))
                return 1;
            if (!appendContours(*R, A) || (kind == 0 && !appendContours(*R, B)))
                return 1;
        }
        return 0;
    }

    Partition part(pool);
    const double areaA = A.area(LC_PathSet::AreaForm::Signed);
    const double areaB = B.area(LC_PathSet::AreaForm::Signed);
    if ((areaA == 0 && !A.isNested()) || (areaB == 0 && !B.isNested()))
        return 1;
    if (!A.partitionByBox(ix0, iy0, ix1, iy1, part.aNear, part.aFar) ||
        !B.partitionByBox(ix0, iy0, ix1, iy1, part.bNear, part.bFar))
        return 1;
    // outlines and holes of the near contours: union keeps both outsides, intersection both
    // insides, difference A's outside against B's inside
    part.aNear.orient({.outlinePositive = kind != 1, .holePositive = kind == 1});
    part.bNear.orient({.outlinePositive = kind == 0, .holePositive = kind != 0});
    if (matchIdentical && !part.aNear.takeIdentical(part.bNear, R, nullptr))
        return 1;
    if (shifted) {
        part.aNear.translate(-2, -2);
        part.bNear.translate(2, 2);
    }
    const int32_t limit = cutSearchLimit(pool);
    int32_t n = part.aNear.findCuts(
        &part.bNear, {.all = true, .record = true, .contactMode = *resolveContacts}, &ok, limit);
    if (ok && n > 0 && n < limit && part.aNear.hasCutFlags({.coincident = true, .contact = true})) {
        // Once: contacts that persist after one nudge go to the retry ladder.
        out->trouble = true;
        countSetOpStep(STEP_CUT_NUDGE);
        nudgeContacts(A, B, part, kind);
        part.aNear.deleteCutTables();
        part.bNear.deleteCutTables();
        n = part.aNear.findCuts(&part.bNear,
                                {.all = true, .record = true, .contactMode = *resolveContacts}, &ok,
                                limit);
    }
    out->cuts = n;
    int code = ok ? 0 : 1;
    if (code == 0 && n >= limit)
        code = kTooManyCrossings;
    if (code == 0 && n == 0) {
        if (!appendContours(*R, part.aNear) || !appendContours(*R, part.bNear))
            code = 1;
    } else if (code == 0) {
        const LC_Path::CutTables useCuts =
            geometryOption(3) ? LC_Path::CutTables::Followed : LC_Path::CutTables::Ignored;
        const LC_Path::PointInfo pointInfo =
            markOwners ? LC_Path::PointInfo::Recorded : LC_Path::PointInfo::Omitted;
        const auto keepOpen = LC_Path::OpenContours::Kept;
        bool resolvedA = *resolveContacts, resolvedB = *resolveContacts;
        code = part.aNear.collectCutContours(*R, &resolvedA, useCuts, pointInfo, keepOpen, nullptr);
        if (code == 0)
            code = part.bNear.collectCutContours(*R, &resolvedB, useCuts, pointInfo, keepOpen,
                                                 nullptr);
        else
            resolvedB = false;
        // the flag now tells whether contact resolution changed anything
        const bool resolved = resolvedA || resolvedB;
        *resolveContacts = resolved;
        out->trouble = out->trouble || resolved || part.aNear.hasCutFlags({.nearFlag = true}) ||
                       part.bNear.hasCutFlags({.nearFlag = true});
    }
    part.aNear.deleteCutTables();
    part.bNear.deleteCutTables();
    if (shifted) {
        part.aNear.translate(2, 2);
        part.bNear.translate(-2, -2);
    }
    if (code != 0)
        return code;
    // The plausibility of the extent is judged on the contours as traced: the clean-up of
    // settleNesting trims spikes too thin to keep, which on dense input can shorten the
    // result's box by far more than the check's slack while the area stays the same.
    GeoBox traced{1, 1, 0, 0};
    if (R->count > 0)
        code = R->settleNesting(&traced);
    if (code != 0)
        return code;
    auto grow = [&traced](LC_PathSet& far) {
        far.forEach([&traced](LC_Path* p) {
            if (traced.xmin > traced.xmax)
                traced = p->_encl_area;
            else
                growBox(&traced, p->_encl_area);
        });
    };
    if (kind == 0 || kind == 2) {
        part.aFar.orient({.outlinePositive = true});
        if (!appendContours(*R, part.aFar))
            return 1;
        grow(part.aFar);
    }
    if (kind == 0) {
        part.bFar.orient({.outlinePositive = true});
        if (!appendContours(*R, part.bFar))
            return 1;
        grow(part.bFar);
    }
    R->resetNesting();
    out->checked = true;
    return A.checkCombination(areaA, areaB, B, kind, R, &traced);
}

// A troubled but successful result is normalised once more; identical and enclosed
// duplicates that normalisation leaves are removed under the nonzero rule.
int normalizeResult(LC_PathSet** result, MemPool* pool, int code) {
    if (code != 0 || !*result)
        return code;
    countSetOpStep(STEP_RESULT_NORMALIZE);
    LC_PathSet* N = nullptr;
    const int nc = (*result)->normalize(&N, pool, {.mutualCuts = false});
    if (nc == 1) {
        *result = nullptr;
        return 1;
    }
    if (nc != 0)
        return code;
    if (N && N != *result && N->count > 1) {
        int32_t removed = 0;
        N->resetNesting();
        if (N->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Nonzero) == 1) {
            *result = nullptr;
            return 1;
        }
    }
    *result = (N && N->count > 0) ? N : nullptr;
    return code;
}

// Arc contours and Bezier contours are cut and traced by different code that reads the other
// kind's segments wrongly once either side holds arcs or curves (an arc becomes its chord, a
// curve its control polygon): such operands would be combined into wrong geometry. Only when
// every contour is made of straight segments can the two kinds meet.
bool mixesArcAndBezierContours(const LC_PathSet& A, const LC_PathSet& B) {
    bool arcKind = false, bezierKind = false;
    auto kind = [&](LC_Path* p) { (p->isBezierPath() ? bezierKind : arcKind) = true; };
    A.forEach(kind);
    B.forEach(kind);
    // Nearly every combination holds one kind only: the segments are read only for two.
    if (!arcKind || !bezierKind)
        return false;
    bool curved = false;
    auto look = [&](LC_Path* p) { curved = curved || p->hasCurvedSegments(); };
    A.forEach(look);
    B.forEach(look);
    return curved;
}

// A copy of the set's contours, scaled by the factor, in the pool; null when the pool is full.
LC_PathSet* scaledCopy(const LC_PathSet& s, int32_t factor, MemPool* pool) {
    LC_PathSet* copy = newPoolSet(pool);
    if (!copy)
        return nullptr;
    bool failed = false;
    s.forEach([&](LC_Path* p) {
        if (failed)
            return;
        bool ok = false;
        LC_Path* c = p->isBezierPath()
                         ? static_cast<LC_Path*>(poolNew<LC_BPath>(pool, *p, &ok, pool, 0))
                         : poolNew<LC_Path>(pool, *p, LC_Path::Arcs::With, &ok, pool, 0);
        failed = !c || !ok || !copy->append(c);
        if (!failed && factor != 1)
            c->scale(double(factor));
    });
    if (failed)
        return nullptr;
    copy->resetNesting();
    return copy;
}

// The operands of the outermost combination as they were before its retries cleaned them in
// place (both null until then).
struct OperandSnapshot {
    LC_PathSet* a = nullptr;
    LC_PathSet* b = nullptr;
};
thread_local OperandSnapshot* gSnapshot = nullptr;

// The copies may take an eighth of the pool's room at most (with generous sizes per point and
// per contour): the retries that follow must not run short for their sake.
bool roomForCopies(const LC_PathSet& A, const LC_PathSet& B, const MemPool* pool) {
    const int64_t bytes =
        (int64_t(A.pointCount()) + B.pointCount()) * 48 + (int64_t(A.count) + B.count) * 512;
    return int64_t(poolFree(pool)) >= 8 * bytes;
}

// The signed area of a result whose outlines run counter-clockwise and holes clockwise.
double regionArea(const LC_PathSet& s) {
    double a = 0;
    s.forEach([&](LC_Path* p) { a += p->_area; });
    return a;
}

// Dense operands (spikes a few units wide that cross at shallow angles) combine into many
// slivers narrower than the widths the clean-up keeps, and together they hold real area. The
// combination is then repeated on copies of the operands on a grid `factor` times finer,
// where the same widths are that much thinner, and its result is brought back to the grid of
// the operands. Contours that rounding leaves without area go.
int combineOnFinerGrid(LC_PathSet& A, LC_PathSet& B, int kind, LC_PathSet** result, MemPool* pool,
                       LC_PathSet::CombineOptions options) {
    *result = nullptr;
    int32_t factor = 64;
    while (factor >= 4 && !(A.canScale(factor) && B.canScale(factor)))
        factor /= 2;
    if (factor < 4)
        return 1;
    LC_PathSet* fa = scaledCopy(A, factor, pool);
    LC_PathSet* fb = fa ? scaledCopy(B, factor, pool) : nullptr;
    if (!fb)
        return 1;
    LC_PathSet* fine = nullptr;
    const int code = fa->combine(*fb, kind, &fine, pool, options);
    if (code != 0 || !fine)
        return code;
    fine->scale(1.0 / factor);
    fine->cursor = fine->first;
    while (fine->cursor->item) {
        LC_Path* p = static_cast<LC_Path*>(fine->cursor->item);
        // below a square unit of area (the unit of _area is a million of them)
        if (p->_number <= 2 || !p->isClosed() || std::fabs(p->_area) < 1e-6)
            fine->removeCurrent(CursorTo::Following);
        else
            fine->cursor = fine->cursor->next;
    }
    if (fine->count == 0)
        return 0;
    fine->resetNesting();
    if (!fine->computeNesting(LC_PathSet::Clusters::Allowed))
        return 1;
    fine->orient({.outlinePositive = true});
    fine->resetNesting();
    *result = fine;
    return 0;
}

// The share of a result's area that its clean-up may take away, and that it may lack, before
// the combination is repeated on a finer grid: half of what a result may differ from the
// exact region.
constexpr double kCleanedShare = 5e-4;

// Lines across the operands along which a result's area is measured against theirs.
constexpr int32_t kSampleLines = 1024;

// Whether the result lacks a noticeable share of the region its operands describe, measured
// along lines across them. What the clean-up took is no such measure: on dense input it also
// takes away what the tracing made too much (the 50,000-vertex stars' union), and a repeat
// then costs as much again for nothing. Without a measure (curved contours, or an operand
// whose contours overlap, which the lines would read otherwise than its nesting does) the
// clean-up's share decides alone.
bool lacksArea(LC_PathSet& a, LC_PathSet& b, int kind, const LC_PathSet& result) {
    LineSampledAreas m;
    if (!sampleCombinedAreas(a, b, kind, &result, kSampleLines, &m) || m.combined <= 0)
        return true;
    // the unit of _area is a million square units
    auto agrees = [](double sampled, double exact) {
        return std::fabs(sampled - exact) <= 0.01 * std::max(std::fabs(exact), 1.0);
    };
    if (!agrees(m.a, a.area(LC_PathSet::AreaForm::Signed) * 1e6) ||
        (b.count > 0 && !agrees(m.b, b.area(LC_PathSet::AreaForm::Signed) * 1e6)))
        return true;
    return m.combined - m.result > kCleanedShare * m.combined;
}

// Replaces the operand's contours by those of its normalised form.
bool adopt(LC_PathSet& operand, LC_PathSet* normalised) {
    operand.PtrList::clear(false);
    if (!normalised)
        return true;
    return appendContours(operand, *normalised);
}

} // namespace

int LC_PathSet::combine(LC_PathSet& B, int kind, LC_PathSet** result, MemPool* pool,
                        CombineOptions options) {
    const bool markOwners = options.markOwners;
    if (mixesArcAndBezierContours(*this, B)) {
        *result = nullptr;
        return 1;
    }
    // A keyhole's bridge lies on itself: the tracing cannot pass it, and it holds no area.
    bool splitA = false, splitB = false;
    if (!dropRetracedEdges(pool, &splitA) || (&B != this && !B.dropRetracedEdges(pool, &splitB))) {
        *result = nullptr;
        return 1;
    }
    // The steps nest their results apart, mostly around the same large contours.
    LocateKeep keepIndexes;
    // The outermost combination sums what the clean-up of all its attempts takes away.
    double cleaned = 0;
    double** const installed = cleanedAreaSumSlot();
    double* const outer = *installed;
    *installed = outer ? outer : &cleaned;
    OperandSnapshot snapshot;
    if (!outer)
        gSnapshot = &snapshot;
    bool nestedAsIs = false;
    int code = combineSteps(B, kind, result, pool, options, &nestedAsIs);
    *installed = outer;
    if (!outer)
        gSnapshot = nullptr;
    // An operand contour that its clean-up in the retries wore down to a point or a line can
    // reach the result untraced (where the operands' rectangles no longer meet): like every
    // traced contour, a result contour has more than two points and is closed.
    if (code == 0 && *result) {
        LC_PathSet& r = **result;
        r.cursor = r.first;
        while (r.cursor->item) {
            LC_Path* p = static_cast<LC_Path*>(r.cursor->item);
            if (p->_number <= 2 || !p->isClosed()) {
                r.removeCurrent(CursorTo::Following);
                nestedAsIs = false;
            } else {
                r.cursor = r.cursor->next;
            }
        }
        if (r.count == 0)
            *result = nullptr;
    }
    // Traced contours keep the direction of the operands they came from (an intersection's
    // come out clockwise): outlines are turned counter-clockwise and holes clockwise, so that
    // the result reads the same under the even-odd and the nonzero rule. The nesting is left
    // unknown, as callers expect of a fresh result. With owners marked the junction records
    // name points and neighbours in the traced direction, which the junction refinement walks:
    // those results keep it.
    if (code == 0 && *result && !markOwners) {
        LC_PathSet& r = **result;
        if (!nestedAsIs) {
            r.resetNesting();
            if (!r.computeNesting(LC_PathSet::Clusters::Allowed)) {
                *result = nullptr;
                return 1;
            }
        }
        r.orient({.outlinePositive = true});
        r.resetNesting();
        // Only the outermost combination repeats; with owners marked the junction records
        // name the points as traced, and the result is never repeated (see above).
        const bool pristine = snapshot.a && snapshot.b;
        LC_PathSet& operandA = pristine ? *snapshot.a : *this;
        LC_PathSet& operandB = pristine ? *snapshot.b : B;
        if (!outer && std::fabs(cleaned) > kCleanedShare * std::fabs(regionArea(r)) &&
            lacksArea(operandA, operandB, kind, r)) {
            countSetOpStep(STEP_FINER_GRID);
            // The repeat's own clean-up is not judged again.
            double repeatCleaned = 0;
            *installed = &repeatCleaned;
            LC_PathSet* fine = nullptr;
            const int fineCode = combineOnFinerGrid(operandA, operandB, kind, &fine, pool, options);
            *installed = outer;
            // A repeat that fails leaves the first result standing.
            if (fineCode == 0 && fine)
                *result = fine;
        }
    }
    return code;
}

int LC_PathSet::combineSteps(LC_PathSet& B, int kind, LC_PathSet** result, MemPool* pool,
                             CombineOptions options, bool* nestedAsIs) {
    const auto [matchIdentical, allowRetry, resolveContacts, shifted, markOwners] = options;
    *result = nullptr;
    *nestedAsIs = false;
    // Only the clean-up of the result that is returned counts: a repeat that replaces this
    // attempt's result takes back what the attempt noted.
    double* const cleanedSum = *cleanedAreaSumSlot();
    const double cleanedAtEntry = cleanedSum ? *cleanedSum : 0;
    auto discardCleaned = [&]() {
        if (cleanedSum)
            *cleanedSum = cleanedAtEntry;
    };
    if (!pool)
        return 1;
    LC_PathSet& A = *this;
    AttemptOut at;
    bool resolve = resolveContacts;
    int code = combineAttempt(A, B, kind, pool, matchIdentical, &resolve, shifted, markOwners, &at);
    // Every rung of the ladder would search the same crossings again.
    if (code == kTooManyCrossings)
        return code;
    if (!shifted) {
        // Tests of the ladder fail unshifted attempts on purpose (inert without a trace).
        if (resolve)
            code = attemptCode(STEP_NO_CONTACTS, code);
        code = attemptCode(STEP_SHIFTED, code);
    }
    LC_PathSet* R = at.result;
    bool trouble = at.trouble;

    if (code == 3) {
        const bool flipA = A.recomputeAreas();
        const bool flipB = B.recomputeAreas();
        if (flipA || flipB) {
            countSetOpStep(STEP_AREA_SIGN);
            discardCleaned();
            A.resetNesting();
            B.resetNesting();
            return combine(B, kind, result, pool, options);
        }
    }
    bool thinDropped = false;
    if (code == 0 && at.cuts > 0 && R) {
        R->cursor = R->first;
        while (R->cursor->item) {
            LC_Path* p = static_cast<LC_Path*>(R->cursor->item);
            if (p->isThinnerThan(10)) {
                noteCleanedArea(p->_area);
                R->removeCurrent(CursorTo::Following);
                thinDropped = true;
            } else
                R->cursor = R->cursor->next;
        }
    }
    if (!R || R->count == 0 || code != 0)
        R = nullptr;

    if ((code == 0 || code == 1) && !trouble) {
        // The plausibility check nested the attempt's result last: while no contour has left
        // it since, those ranks are the ones a new nesting would give.
        *nestedAsIs = code == 0 && at.checked && R && !thinDropped && R->isNested();
        *result = R;
        return code;
    }
    if (!allowRetry && (code == 0 || code == 1)) {
        code = normalizeResult(&R, pool, code);
        *result = R;
        return code;
    }
    if (allowRetry) {
        // A repeat on a finer grid starts from the operands as they were before this.
        if (gSnapshot && !gSnapshot->a && roomForCopies(A, B, pool)) {
            gSnapshot->a = scaledCopy(A, 1, pool);
            gSnapshot->b = gSnapshot->a ? scaledCopy(B, 1, pool) : nullptr;
        }
        const bool cleanedA = A.cleanUp(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
        const bool cleanedB = B.cleanUp(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
        LC_PathSet* NA = nullptr;
        LC_PathSet* NB = nullptr;
        int na = A.normalize(&NA, pool);
        int nb = na == 0 ? B.normalize(&NB, pool) : 0;
        if (na == 1 || nb == 1)
            return 1;
        if (na == 0 && nb == 0) {
            const bool changedA = NA != &A, changedB = NB != &B;
            if ((changedA && !adopt(A, NA)) || (changedB && !adopt(B, NB)))
                return 1;
            if (cleanedA || cleanedB || changedA || changedB) {
                countSetOpStep(STEP_OPERAND_CLEAN);
                trouble = false;
                if (A.count == 0 || B.count == 0) {
                    // the result is the remaining operand (kind 1 keeps the first attempt's)
                    LC_PathSet* keep = kind == 0 ? (A.count ? &A : &B) : &A;
                    if (kind != 1)
                        discardCleaned();
                    if (kind == 0 || kind == 2) {
                        R = nullptr;
                        if (keep->count > 0) {
                            R = newPoolSet(pool);
                            if (!R || !appendContours(*R, *keep))
                                return 1;
                        }
                    }
                    code = 0;
                } else {
                    A.resetNesting();
                    B.resetNesting();
                    discardCleaned();
                    CombineOptions once = options;
                    once.allowRetry = false;
                    code = A.combine(B, kind, &R, pool, once);
                }
            }
        }
    }
    if (code == 2 || code == 3) {
        if (resolve) {
            countSetOpStep(STEP_NO_CONTACTS);
            discardCleaned();
            A.resetNesting();
            B.resetNesting();
            CombineOptions noContacts = options;
            noContacts.allowRetry = false;
            noContacts.resolveContacts = false;
            return A.combine(B, kind, result, pool, noContacts);
        }
        if (!shifted) {
            countSetOpStep(STEP_SHIFTED);
            discardCleaned();
            A.resetNesting();
            B.resetNesting();
            CombineOptions moved = options;
            moved.allowRetry = false;
            moved.resolveContacts = false;
            moved.shifted = true;
            return A.combine(B, kind, result, pool, moved);
        }
        return code;
    }
    if (trouble)
        code = normalizeResult(&R, pool, code);
    *result = (code == 0) ? R : nullptr;
    return code;
}
