/*
 * Turns a contour's raw offset or stroke outline into a filtered set of pieces. The raw curve may
 * cross itself, so its crossings are collected in a cut table, the curve is traced into separate
 * contours, and those are sorted by nesting rank, orientation, area and distance. Closed offsets
 * make a single attempt, and a separate retry step simplifies the contour or splits the distance.
 * Strokes run in sequence: outline to pieces, pieces filtered, then growth or a retry. Results are
 * int codes, where 0 is success, 1 a failure, 2 unresolved crossings and 3 a result that was lost;
 * 2 and 3 are the ones worth retrying.
 */
#include "geometry/contour_offset_steps.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/offset_clearance.h"

namespace {

// The offset retries nest (contour offset -> set offset -> contour offset ...): each level
// may simplify or normalise again, so the depth is bounded.
constexpr int kMaxContourRetryDepth = 4;

// The offset clean-ups follow the cut tables unless the kernel's first option is off.
LC_Path::CutTables cutTablesByOption() {
    return geometryOption(1) ? LC_Path::CutTables::Followed : LC_Path::CutTables::Ignored;
}

} // namespace

// Builds the raw offset curve, resolves its crossings and drops the traced pieces that are not
// part of the offset. *set stays null unless the code is 0, so a caller never receives a
// half-filtered set. A code of 0 can still come with a null set or with an empty one, and callers
// have to accept both.
int offsetClosedOnce(LC_Path& contour, int32_t dx, int32_t dy, LC_Path::OffsetDirection direction,
                     int join, double* limit, LC_PathSet** set, MemPool* pool,
                     const ClosedOffsetRules& rules) {
    *set = nullptr;
    const bool outward = direction == LC_Path::OffsetDirection::Outward;
    // A positive area has its interior on the left of travel, so outward is the right side; a
    // negative area swaps this. Example: outward with area -50 compares true with false and gives
    // Left.
    const LC_Path::OffsetSide side =
        outward == (contour._area > 0) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left;
    // Divided before multiplying, in double, so large distances cannot overflow an int32_t
    // product. dx = dy = 20000 gives a threshold of 2 * 2 = 4.
    const double minArea = (dx / 10000.0) * (dy / 10000.0);
    bool clean = true, ok = true;
    LC_Path* raw = contour.offsetStretch(dx, dy, side, join, limit, LC_Path::StretchEnd::Joined,
                                         LC_Path::StretchEnd::Joined, 0, contour._number - 1,
                                         &clean, &ok, pool);
    if (!ok)
        return 1;
    // No curve while ok is still true means the offset vanished: success, with *set left null.
    if (!raw)
        return 0;
    if (rules.fitRawArcs && !raw->xc && !raw->fitArcs())
        return 1;
    int32_t n = 0;
    if (!clean) {
        if (!raw->createCutTable())
            return 1;
        const int32_t cutLimit = cutSearchLimit(pool);
        n = raw->findCuts({.findAll = true}, &ok, nullptr, cutLimit);
        // Reaching the limit counts as an incomplete search even when ok is true, because tracing
        // from a partial list of crossings would join the wrong branches. The table is deleted
        // before either return.
        if (!ok || n >= cutLimit) {
            raw->deleteCutTable();
            return ok ? kTooManyCrossings : 1;
        }
        raw->_table->classifyAll(0);
    }
    LC_PathSet* S = newPoolSet(pool);
    int code = 0;
    if (!S) {
        code = 1;
    } else if (clean || n == 0) {
        // Without crossings the raw curve is the only candidate. It must be larger than minArea
        // and turn the same way as the contour; a flipped sign means an inward offset went past
        // the middle and turned inside out. A rejected curve leaves an empty set with code 0.
        raw->computeEnclosing();
        raw->computeArea();
        raw->_rank = 1;
        if (std::fabs(raw->_area) > minArea && (raw->_area > 0) == (contour._area > 0) &&
            !S->append(raw))
            code = 1;
    } else {
        code = raw->collectCutContours(*S, cutTablesByOption(), LC_Path::PointInfo::Omitted,
                                       LC_Path::OpenContours::Dropped);
        if (code == 0 && !S->computeNesting(LC_PathSet::Clusters::Allowed))
            code = 1;
        if (code == 0) {
            const bool s = contour._area > 0;
            const GeoBox mine = grownBox(contour._encl_area, dx, dy);
            // Inward, the pieces of the true offset are the outlines of the contour's
            // orientation that keep the offset distance from the contour, at whatever depth
            // the trace nests them; the others cross the contour or come far nearer to it.
            // The kernel's own approximations bring true pieces a little nearer: curves flat
            // within some units stored as lines, fitted arcs, the one cubic of a round join
            // (seen up to 5 % of the distance on shrunk stars); what that allowance lets
            // through beside them are slivers below any area worth keeping. A bevel cuts its
            // corner nearer still: with it the pieces are chosen by their nesting alone.
            const bool byClearance = !outward && join != rules.bevelJoin;
            std::unique_ptr<OffsetClearance> clearance;
            const double d = std::min(dx, dy);
            // The slack below d is d/16 + 8 units, but the reach never falls under half the
            // distance. d = 1000 gives max(500, 929.5) = 929.5, while d = 16 gives max(8, 7) = 8.
            const double reach = std::max(d / 2, d * 15 / 16 - 8);
            bool boxFailed = false;
            S->cursor = S->first;
            // The list ends at a node without an item. Removal already moves the cursor to the
            // following piece, so it is advanced only when a piece is kept.
            while (S->cursor->item) {
                LC_Path* T = static_cast<LC_Path*>(S->cursor->item);
                const bool same = (T->_area > 0) == s;
                bool keep = byClearance ? same && std::fabs(T->_area) > minArea
                                        : rules.keep(*T, same, outward, minArea);
                if (keep) {
                    // A piece expected to surround the contour (outward and same orientation, or
                    // inward and opposite) must, once grown, contain the contour's box. Any other
                    // piece must lie inside the contour's own grown box.
                    if (outward == same)
                        keep = boxContains(grownBox(T->_encl_area, dx, dy), contour._encl_area, 1);
                    else
                        keep = boxContains(mine, T->_encl_area, 1);
                    boxFailed = boxFailed || !keep;
                }
                if (keep && byClearance) {
                    // Built for the first piece that passes the box test and then shared by the
                    // rest, so calls with no such piece don't pay for it.
                    if (!clearance)
                        clearance = std::make_unique<OffsetClearance>(contour, reach);
                    keep = clearance->keepsClear(*T);
                }
                if (keep || geometryOption(2))
                    S->cursor = S->cursor->next;
                else
                    S->removeCurrent(CursorTo::Following);
            }
            // Separates a result lost to the box test, which a retry may recover, from an offset
            // that is really empty and stays 0.
            if (boxFailed && rules.failedBoxIsLoss && S->count == 0)
                code = 3;
        }
    }
    if (raw->_table)
        raw->deleteCutTable();
    if (code == 0)
        *set = S;
    return code;
}

// Works on the caller's contour in place: simplify may change its points and that change remains,
// while rank and enclosing contour are put back at the end. The nested offsets can come back here,
// which is why the depth counter is shared through the rules.
int retryClosedOffset(LC_Path& contour, int code, int32_t dx, int32_t dy,
                      LC_Path::OffsetDirection direction, int join, double* limit, LC_PathSet** set,
                      MemPool* pool, const OffsetRetryRules& rules) {
    *set = nullptr;
    // At the depth limit a first attempt with code 0 becomes 3, since it only got here with an
    // implausible result; every other code becomes 2.
    if (*rules.depth >= kMaxContourRetryDepth)
        return code == 0 ? 3 : 2;
    NestingLevel depth(*rules.depth);

    const bool changed =
        contour.simplify(std::min(dx, dy), nullptr, LC_Path::CollectCuts::WhenRemoved);
    const int32_t savedRank = contour._rank;
    LC_Path* savedEnclosing = contour._enclosing;
    // Inside the one-element set the contour has to stand as an outermost one, whatever its place
    // in the caller's set.
    contour._rank = 1;
    contour._enclosing = nullptr;
    LC_PathSet single(pool);
    LC_PathSet* N = nullptr;
    // Starts as a failure so that a failed append is reported through normCode as well.
    int normCode = 1;
    if (single.append(&contour))
        normCode = single.normalize(&N, pool, {.contactMode = false, .keepDegenerate = true});
    LC_PathSet* result = nullptr;
    // Simplifying may have left fewer than three points. Nothing remains to offset, so this is
    // success with a null set, and it is tested before the normalisation code.
    if (!contour.isClosed() || contour._number < 3) {
        code = 0;
    } else if (normCode != 0) {
        code = normCode;
    } else if (!N) {
        // Normalised to nothing: done, or (arc contours) crossings left unresolved.
        code = rules.emptyNormalFormIsDone ? 0 : 2;
    } else if (changed || N != &single) {
        // Offsetting again helps only if the input differs from the first attempt: either simplify
        // changed it or normalize returned another set. Otherwise the same crossings would come
        // back, and the distance is split instead.
        countSetOpStep(STEP_OFFSET_REDONE);
        code = N->offset(dx, dy, direction, join, limit, &result, pool);
    } else if (dx < rules.minHalvedStep || dy < rules.minHalvedStep) {
        code = 2;
    } else {
        countSetOpStep(STEP_OFFSET_HALVED);
        // Each row holds the first dx, dy and then the second dx, dy. The shifts of 2 units move
        // the intermediate curve off the position that failed. For dx = 1000 the rows give 498 +
        // 500, 502 + 498 and 331 + 667.
        const int32_t steps[3][4] = {
            {dx / 2 - 2, dy / 2 - 2, dx - dx / 2, dy - dy / 2},
            {dx / 2 + 2, dy / 2 - 2, dx - dx / 2 - 2, dy - dy / 2 + 2},
            {dx / 3 - 2, dy / 3 - 2, dx - dx / 3, dy - dy / 3},
        };
        for (const auto& st : steps) {
            LC_PathSet* M = nullptr;
            const int first = contour.offset(st[0], st[1], direction, join, limit, &M, pool);
            // Only unresolved crossings move on to the next row; any other failure ends the
            // attempts.
            if (first == 2) {
                code = 2;
                continue;
            }
            if (first != 0) {
                code = first;
                break;
            }
            result = nullptr;
            // If the first step already leaves nothing, the full distance leaves nothing either.
            if (!M || M->count == 0) {
                code = 0;
                break;
            }
            code = M->offset(st[2], st[3], direction, join, limit, &result, pool);
            if (code != 2)
                break;
        }
    }
    if (code == 0 && result && !result->computeNesting(LC_PathSet::Clusters::Allowed))
        code = 1;
    contour._rank = savedRank;
    contour._enclosing = savedEnclosing;
    // The set is local and only borrows the contour, which belongs to the caller, so it is emptied
    // before it goes out of scope.
    single.clear(false);
    *set = code == 0 ? result : nullptr;
    return code;
}

// *pieces is written as soon as the set exists, so after a later failure it may hold an empty or
// partial set; the code has to be checked first. Every path after the cut table is created deletes
// it.
int strokeOutlinePieces(LC_Path& outline, MemPool* pool, LC_PathSet** pieces,
                        const OutlineMarks& marks, bool allowRetry, bool both, double loopWidth,
                        int (LC_Path::*trimLoops)(int32_t, int32_t, double)) {
    outline.computeEnclosing();
    outline.computeArea();
    if (!outline.createCutTable())
        return 1;
    bool ok = true;
    const int32_t cutLimit = cutSearchLimit(pool);
    const int32_t n = outline.findCuts({.findAll = true}, &ok, nullptr, cutLimit);
    if (!ok || n >= cutLimit) {
        outline.deleteCutTable();
        return ok ? kTooManyCrossings : 1;
    }
    outline._table->classifyAll(0);
    LC_PathSet* S = newPoolSet(pool);
    *pieces = S;
    if (!S) {
        outline.deleteCutTable();
        return 1;
    }
    if (n < 1) {
        outline.deleteCutTable();
        return S->append(&outline) ? 0 : 1;
    }
    int code = 0;
    if (allowRetry) {
        // Appending may have merged points: the indices stay within the outline.
        const int32_t last = outline._number - 1;
        // Each range runs from its higher index down to its lower one, the second side first. With
        // 40 points left, a mark of 41 is clamped to 39.
        code = (outline.*trimLoops)(std::min(marks.beforeStartCap, last),
                                    std::min(marks.secondBegins, last), loopWidth);
        if (code == 0 && both)
            code = (outline.*trimLoops)(std::min(marks.raw1Last, last), 0, loopWidth);
    }
    if (code == 0)
        code = outline.collectCutContours(*S, cutTablesByOption(), LC_Path::PointInfo::Omitted,
                                          LC_Path::OpenContours::Dropped);
    outline.deleteCutTable();
    return code;
}

// Runs at most two passes: the second happens only if resolveMarked asked for a normalisation and
// that produced a different set.
int filterStrokePieces(LC_PathSet** pieces, MemPool* pool, double minArea,
                       bool (*resolveMarked)(LC_Path&)) {
    LC_PathSet* S = *pieces;
    int code = 0;
    bool firstPass = true;
    while (S && S->count > 0) {
        // Ranks and enclosing links are computed afresh on each pass, because a normalised set
        // holds different contours.
        if (!S->computeNesting(LC_PathSet::Clusters::Allowed)) {
            code = 1;
            break;
        }
        bool normalise = false;
        S->cursor = S->first;
        while (S->cursor->item) {
            LC_Path* s = static_cast<LC_Path*>(S->cursor->item);
            LC_Path* V = outermostEnclosing(s);
            bool keep = false;
            const bool even = s->_rank >= 2 && s->_rank <= 98 && s->_rank % 2 == 0;
            // Rank 1 is an outer piece. An even rank qualifies as a hole only if it turns against
            // its outermost contour; odd ranks from 3 up are dropped.
            if (s->_rank == 1 || (even && (s->_area > 0) != (V->_area > 0))) {
                keep = true;
                if (s->_rank > 3) {
                    // Climbs two levels at a time, so only even ranks are visited. For rank 4 this
                    // looks at the rank 2 contour: if that one is already a hole, the piece lies
                    // inside removed area and is dropped. The guard ends the climb if the links
                    // form a loop.
                    LC_Path* A = s->_enclosing ? s->_enclosing->_enclosing : nullptr;
                    for (int32_t guard = 0; A && guard < 100000; ++guard) {
                        if ((A->_area > 0) != (V->_area > 0)) {
                            keep = false;
                            break;
                        }
                        A = A->_enclosing ? A->_enclosing->_enclosing : nullptr;
                    }
                }
                if (keep && s->_rank >= 2) {
                    // A kept hole is attached directly to its outermost contour, since the levels
                    // between them may be removed.
                    s->_rank = 2;
                    s->_enclosing = V;
                }
                // Called before the size tests, so they judge the piece as it stands after its
                // corners are resolved.
                if (keep && firstPass && resolveMarked(*s))
                    normalise = true;
                // The closing point repeats the start, so a triangle has 4 points and anything
                // smaller encloses nothing.
                keep = keep && s->_number > 3 && std::fabs(s->_area) > minArea;
            }
            if (keep)
                S->cursor = S->cursor->next;
            else
                S->removeCurrent(CursorTo::Following);
        }
        if (!normalise || S->count == 0)
            break;
        LC_PathSet* M = nullptr;
        code = S->normalize(&M, pool, {.contactMode = false});
        if (code != 0 || !M || M == S)
            break;
        S = M;
        firstPass = false;
    }
    *pieces = S;
    return code;
}

// Writes *call.set only on success. The retries end because one side goes to a band, the band goes
// to a stroke without trimming, and that last call has retries switched off.
int finishStroke(LC_Path& contour, int code, LC_PathSet* S, const StrokeCall& call,
                 double outlineArea, double lossArea, int32_t capSize, int growJoin) {
    if (call.whole)
        code = attemptCode(call.bothSides() ? STEP_STROKE_NO_TRIM : STEP_STROKE_TWO_SIDED, code);
    if (code == 0) {
        if (!S || S->count == 0) {
            S = nullptr;
            // An outline with real area that leaves nothing is a loss, not an empty stroke:
            // the caller's rescaling retries recover it.
            if (call.wide || std::fabs(outlineArea) > lossArea)
                code = 3;
        }
        // S cannot be null here: in wide mode an empty set has just set the code to 3. The outline
        // is capSize wide, so each side grows by half the difference: dx = 1000 with capSize 200
        // grows by 400.
        if (code == 0 && call.wide) {
            S->resetNesting();
            LC_PathSet* grownSet = nullptr;
            double noLimit = 0;
            code = S->offset((call.dx - capSize) / 2, (call.dy - capSize) / 2,
                             LC_Path::OffsetDirection::Outward, growJoin, &noLimit, &grownSet,
                             call.pool);
            S = grownSet;
            if (code == 0 && (!S || S->count == 0)) {
                S = nullptr;
                code = 3;
            }
        }
        if (code == 0) {
            *call.set = S;
            return 0;
        }
    }
    if ((code == 2 || code == 3) && geometryOption(1) && call.whole) {
        // One side is retried as a full band, with retries still allowed so that the band can in
        // turn fall back to the untrimmed stroke below.
        if (!call.bothSides()) {
            countSetOpStep(STEP_STROKE_TWO_SIDED);
            return contour.offsetOpen(call.dx, call.dy, LC_Path::LeftSide::On,
                                      LC_Path::RightSide::On, call.join, call.limit, call.startCap,
                                      call.endCap, 0, call.last, call.set, call.pool,
                                      LC_Path::StrokeRetries::Allowed);
        }
        if (call.allowRetry == LC_Path::StrokeRetries::Allowed) {
            countSetOpStep(STEP_STROKE_NO_TRIM);
            return contour.offsetOpen(call.dx, call.dy, call.left, call.right, call.join,
                                      call.limit, call.startCap, call.endCap, 0, call.last,
                                      call.set, call.pool, LC_Path::StrokeRetries::Off);
        }
    }
    return code;
}
