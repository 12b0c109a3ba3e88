// Offsetting of graphics: closed outlines grown or shrunk, open paths outlined as strokes, dashes,
// and spreads kept inside a clip, with the kernel's recovery ladder.
#include "graphics/obj_graphic.h"

#include <algorithm>
#include <cmath>

#include "base/obj_rect.h"
#include "geometry/lc_path_set.h"
#include "graphics/raster_route.h"
#include "pdf/doc/content_buffer.h"

namespace {

// Callers check distances with valid() first, which keeps the rounded value well inside the range
// of int32_t.
int32_t nearestInt(double v) {
    return int32_t(roundAway(v));
}

// The miter limit is the ratio of miter length to stroke width, so this is the corner angle in
// radians at which the limit is just reached: a limit of 2 gives 2 * asin(0.5), or 60 degrees.
// Join 0 has no angle.
double joinAngle(int join, const double* miterLimit) {
    if (join == 0)
        return 0;
    // A missing limit counts as 1, and smaller ones are raised to 1, since asin is undefined for
    // arguments above 1.
    const double l = std::max(1.0, miterLimit ? *miterLimit : 1.0);
    return 2 * std::asin(1 / l);
}

// Run at the end of the public operations, so that the shared buffer is left with at least one
// step reserved.
void keepBuffer() {
    if (contentBufferSize() == 0)
        reserveContentBuffer(CONTENT_BUFFER_STEP);
}

// The junction callback of a spread kept inside a clip may run graphic operations of its own (a
// trap asks the outline of a neighbour, made on first use), whose pools lie over the scratch
// buffer from its start, where the kernel's operation calling back keeps its sets: the buffer is
// set aside while the callback runs.
struct AsideCallback {
    JunctionCallback callback;
    void* data;
};

// Has the kernel's own callback signature; data is the AsideCallback, from which the caller's
// callback and data are unwrapped. The guard lives until the callback's answer has been computed,
// so the buffer is back in place before the kernel goes on.
int callWithBufferAside(bool straight, bool foreign, int32_t* x, int32_t* y, void* data) {
    const auto* c = static_cast<const AsideCallback*>(data);
    ContentBufferAside aside;
    return c->callback(straight, foreign, x, y, c->data);
}

// Adds the set's paths as items (no ranks) to *out, making it when needed.
void addResult(LC_PathSet* set, ObjGraphic** out) {
    // An empty set makes no graphic, so *out stays null; callers read null with code 0 as a valid
    // empty result.
    if (!set || set->count == 0)
        return;
    if (!*out)
        *out = new ObjGraphic();
    (*out)->addPathSetItems(*set);
    (*out)->updateBounds();
}

// Runs the step over the scratch pool, again over a grown one while it answers 1 (the pool ran
// out) and the buffer can grow; the set a success hands out is added to *out. The step's last
// answer.
template <class Step>
int runOverScratch(ObjGraphic** out, Step step) {
    for (;;) {
        // Each round starts a fresh pool, so the step has to rebuild all its sets from the source
        // graphic and must not keep pointers from an earlier round.
        MemPool pool = scratchPool();
        LC_PathSet* r = nullptr;
        const int code = step(pool, r);
        if (code == 0) {
            addResult(r, out);
            return code;
        }
        if (code != 1 || !growScratchBuffer())
            return code;
    }
}

// Rejects NaN, infinities and magnitudes from 1e9 up.
bool valid(double v) {
    return std::isfinite(v) && std::abs(v) < 1e9;
}

// One closed-outline pass with the scaled retry; 0 with the result set (or none).
int closedPass(ObjGraphic& g, int32_t mx, int32_t my, LC_Path::OffsetDirection direction, int join,
               double angle, MemPool* pool, LC_PathSet** result) {
    *result = nullptr;
    LC_PathSet* set = g.toPathSet(pool, ObjGraphic::OpenItems::LeftOut);
    if (!set)
        return 1;
    // Without any closed outline there is nothing to offset, which is a success with a null
    // result.
    if (set->count == 0)
        return 0;
    int code = set->offsetClosed(mx, my, direction, join, angle, result, pool);
    // Codes 2 and 3 get a second try at 20 times the size, where rounding to whole coordinates
    // weighs less. The distances grow with the paths and the result is scaled back by 0.05: a
    // distance of 15 runs as 300 and comes out as 15 again.
    if ((code == 2 || code == 3) && set->canScale(20)) {
        // The set is read anew from the graphic, not taken over from the failed call.
        LC_PathSet* scaled = g.toPathSet(pool, ObjGraphic::OpenItems::LeftOut);
        if (!scaled)
            return 1;
        scaled->scale(20);
        scaled->resetNesting();
        *result = nullptr;
        code = scaled->offsetClosed(20 * mx, 20 * my, direction, join, angle, result, pool);
        if (code == 0 && *result) {
            (*result)->scale(0.05);
            (*result)->cleanUp(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
        }
    }
    return code;
}

} // namespace

// Mode 1 offsets outward, mode 0 inward, and mode 2 does both with half the distance each. Answers
// 0 on success, 1 when the pool ran out, 4 for unusable distances, and otherwise the kernel's
// code. On failure *out is null; on success it may be null too, when nothing is left.
int ObjMask::offset(int join, int mode, const double* pdx, const double* pdy,
                    const double* miterLimit, OffsetFlags flags, ObjGraphic** out) {
    const bool force = flags.force;
    *out = nullptr;
    double dx = *pdx, dy = *pdy;
    if (!valid(dx) || !valid(dy))
        return 4;
    // Unforced distances are at least 10, so 4 becomes 10. Forced ones pass unchanged.
    if (!force) {
        dx = std::max(dx, 10.0);
        dy = std::max(dy, 10.0);
    }
    ObjRef<ObjGraphic> source = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    if (!source)
        return 0;
    const double angle = joinAngle(join, miterLimit);
    // In mode 2 the distance is the full width of the band: 30 gives 15 outward and 15 inward.
    const int32_t mx = mode == 2 ? nearestInt(dx / 2) : nearestInt(dx);
    const int32_t my = mode == 2 ? nearestInt(dy / 2) : nearestInt(dy);
    int code;
    for (;;) {
        MemPool pool = scratchPool();
        // A pool without a buffer counts as one that ran out, so the first round can lead to
        // growth as well.
        code = pool.buffer ? 0 : 1;
        LC_PathSet* r = nullptr;
        if (code == 0 && mode != 0) {
            code = closedPass(*source, mx, my, LC_Path::OffsetDirection::Outward, join, angle,
                              &pool, &r);
            if (code == 0)
                addResult(r, out);
        }
        if (code == 0 && mode != 1) {
            code = closedPass(*source, mx, my, LC_Path::OffsetDirection::Inward, join, angle, &pool,
                              &r);
            if (code == 0)
                addResult(r, out);
        }
        if (code == 1 && growScratchBuffer()) {
            // The outward pass may already have added its paths when the inward one runs out of
            // pool. They are dropped here, or the next round would add them a second time.
            Object::Release(*out);
            *out = nullptr;
            continue;
        }
        break;
    }
    if (code != 0) {
        Object::Release(*out);
        *out = nullptr;
    }
    if (code == 2 || code == 3) {
        // Last rung: the traced mask of the outline, offset once without scaling.
        ObjGraphic* traced = nullptr;
        if (rasterCombine(*source, nullptr, 4, 600, &traced) == 0 && traced) {
            ObjRef<ObjGraphic> t = ObjRef<ObjGraphic>::adopt(traced);
            MemPool pool = scratchPool();
            int c = 0;
            for (const LC_Path::OffsetDirection direction :
                 {LC_Path::OffsetDirection::Outward, LC_Path::OffsetDirection::Inward}) {
                // Same choice of directions as in the passes above; once one direction has failed,
                // the other is skipped.
                const bool outward = direction == LC_Path::OffsetDirection::Outward;
                if ((outward && mode == 0) || (!outward && mode == 1) || c != 0)
                    continue;
                LC_PathSet* set = t->toPathSet(&pool, ObjGraphic::OpenItems::LeftOut);
                LC_PathSet* r = nullptr;
                c = set ? set->offsetClosed(mx, my, direction, join, angle, &r, &pool) : 1;
                if (c == 0)
                    addResult(r, out);
            }
            if (c == 0) {
                code = 0;
            } else {
                // Half a result is worse than none: the graphic is dropped and code keeps the 2 or
                // 3 of the first attempt.
                Object::Release(*out);
                *out = nullptr;
            }
        }
    }
    // One-sided, unforced offsets also carry the source's own items, so when the offset yields
    // nothing the answer is the source alone. Mode 2 and forced calls answer only the offset
    // paths.
    if (code == 0 && !force && mode != 2) {
        if (*out) {
            (*out)->appendFrom(*source, {.items = flags.sourceItems});
        } else {
            *out = new ObjGraphic(*source, flags.sourceItems);
        }
    }
    if (*out && (*out)->itemCount() == 0) {
        Object::Release(*out);
        *out = nullptr;
    }
    keepBuffer();
    return code;
}

// Answers true only with a graphic in *out. An empty result of either step counts as failure, even
// when its code is 0.
bool ObjGraphic::offsetBothWays(double distance, double miterLimit, ObjGraphic** out) {
    *out = nullptr;
    // Grown, then the grown outline shrunk: the centred offset grows and shrinks the source
    // itself and answers the band along its edges.
    ObjGraphic* grown = nullptr;
    // Forcing leaves out the minimum of 10 and the added source items, so both steps move the
    // outline by the same distance, and a distance of 4 stays 4.
    if (offset(kJoinRound, kOffsetGrow, &distance, &distance, &miterLimit,
               {.force = true, .sourceItems = ItemCopy::Cloned}, &grown) != 0 ||
        !grown) {
        Object::Release(grown);
        return false;
    }
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(grown);
    g->updateBounds();
    ObjGraphic* shrunk = nullptr;
    if (g->offset(kJoinRound, kOffsetShrink, &distance, &distance, &miterLimit,
                  {.force = true, .sourceItems = ItemCopy::Cloned}, &shrunk) != 0 ||
        !shrunk) {
        Object::Release(shrunk);
        return false;
    }
    *out = shrunk;
    return true;
}

bool ObjGraphic::canOffsetDirectly(int join, int mode, double miterLimit, int endKind) {
    return itemCount() == 1 && itemAt(0)->canStrokeSimply(join, mode, &miterLimit, endKind);
}

// Each item goes to exactly one of the two graphics, in its old order. Bounds are brought up to
// date once, after the last item.
void ObjGraphic::splitClosedOpen(ObjGraphic& open, ObjGraphic& closed) {
    for (ObjGeom* item : itemVector()) {
        (item->isClosed() ? closed : open).items().Add(item);
    }
    open.updateBounds();
    closed.updateBounds();
}

// Strokes the paths and always applies the minimum distance of 10. When the kernel answers 2 or 3,
// up to three further attempts follow, each rebuilding its set: scaled by 20, then a thin stroke
// grown to width (mode 2 only), then the paths cut at their corners.
int ObjGraphic::offsetOpen(int join, int mode, const double* pdx, const double* pdy,
                           const double* miterLimit, int endKind, ObjGraphic** out) {
    *out = nullptr;
    if (!valid(*pdx) || !valid(*pdy))
        return 4;
    const int32_t n = itemCount();
    // Large inputs are halved by item count, stroked separately and united: 11 items become 5 and
    // 6. The recursion ends because a part with fewer than 11 items, or fewer than 251 points, is
    // not split again.
    if (n >= 11 && totalPointCount() >= 251) {
        ObjRef<ObjGraphic> first = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        ObjRef<ObjGraphic> second = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        const std::vector<ObjGeom*> all = itemVector();
        for (int32_t i = 0; i < n; ++i)
            (i < n / 2 ? first : second)->items().Add(all[size_t(i)]);
        first->updateBounds();
        second->updateBounds();
        ObjGraphic *r1 = nullptr, *r2 = nullptr;
        const int c1 = first->offsetOpen(join, mode, pdx, pdy, miterLimit, endKind, &r1);
        const int c2 = second->offsetOpen(join, mode, pdx, pdy, miterLimit, endKind, &r2);
        ObjRef<ObjGraphic> a = ObjRef<ObjGraphic>::adopt(r1), b = ObjRef<ObjGraphic>::adopt(r2);
        if (a && b)
            return a->booleanOp(*b, ObjGraphic::kUnion, out);
        if (a || b) {
            *out = (a ? a : b).release();
            return 0;
        }
        // Neither half gave a graphic: the first error is answered, or 0 when both were merely
        // empty.
        return c1 != 0 ? c1 : c2;
    }
    const double dx = std::max(*pdx, 10.0), dy = std::max(*pdy, 10.0);
    const double angle = joinAngle(join, miterLimit);
    const int32_t mx = nearestInt(dx), my = nearestInt(dy);
    // Mode 0 strokes the left side only, mode 1 the right side only, and mode 2 both. The
    // distances are not halved here for mode 2, unlike in ObjMask::offset.
    const LC_Path::LeftSide inner = mode != 1 ? LC_Path::LeftSide::On : LC_Path::LeftSide::Off;
    const LC_Path::RightSide outer = mode != 0 ? LC_Path::RightSide::On : LC_Path::RightSide::Off;
    const int result = runOverScratch(out, [&](MemPool& pool, LC_PathSet*& r) {
        int code;
        LC_PathSet* set = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::Kept) : nullptr;
        if (!set) {
            code = 1;
        } else {
            code = set->offsetPaths(mx, my, inner, outer, join, angle, endKind, endKind, &r, &pool);
            if ((code == 2 || code == 3) && set->canScale(20)) {
                LC_PathSet* s = toPathSet(&pool, ObjGraphic::OpenItems::Kept);
                r = nullptr;
                // A set that cannot be built gives 1, which skips the remaining attempts and lets
                // runOverScratch grow the buffer and start over.
                code = s ? 0 : 1;
                if (s) {
                    s->scale(20);
                    code = s->offsetPaths(20 * mx, 20 * my, inner, outer, join, angle, endKind,
                                          endKind, &r, &pool);
                    if (code == 0 && r)
                        r->scale(0.05);
                }
            }
            if ((code == 2 || code == 3) && mode == 2 && set->canScale(20)) {
                LC_PathSet* s = toPathSet(&pool, ObjGraphic::OpenItems::Kept);
                r = nullptr;
                code = s ? 0 : 1;
                if (s) {
                    s->scale(20);
                    LC_PathSet* thin = nullptr;
                    // At 20 times the size, a stroke 20 wide reaches 10 to each side, and growing
                    // it by 10 * mx - 10 makes that 10 * mx. For mx = 30 that is 10 + 290 = 300 a
                    // side, 600 in all, which scales back to 30.
                    code = s->offsetPaths(20, 20, inner, outer, join, angle, endKind, endKind,
                                          &thin, &pool);
                    if (code == 0 && thin) {
                        code =
                            thin->offsetClosed(10 * mx - 10, 10 * my - 10,
                                               LC_Path::OffsetDirection::Outward, 1, 0, &r, &pool);
                        if (code == 0 && r)
                            r->scale(0.05);
                    }
                }
            }
            // Last attempt, at the original size: the pieces between corners are stroked one by
            // one, so no join has to be built. Their ends follow the join, not endKind, because
            // most of them lie at former corners.
            if (code == 2 || code == 3) {
                LC_PathSet* pieces = newPoolSet(&pool);
                LC_PathSet* s = toPathSet(&pool, ObjGraphic::OpenItems::Kept);
                r = nullptr;
                if (!pieces || !s ||
                    !s->splitAtCorners(*pieces, LC_Path::CutVertices::Corners,
                                       LC_Path::CutExtremes::Skipped)) {
                    code = 1;
                } else {
                    const int32_t ends = join != 0 ? 1 : 0;
                    code = pieces->offsetPaths(mx, my, inner, outer, join, angle, ends, ends, &r,
                                               &pool);
                }
            }
        }
        return code;
    });
    keepBuffer();
    return result;
}

int ObjGraphic::dash(double phase, const double* dashes, int32_t count, ObjGraphic** out) {
    *out = nullptr;
    const int result = runOverScratch(out, [&](MemPool& pool, LC_PathSet*& r) {
        int code;
        LC_PathSet* set = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::Kept) : nullptr;
        // The kernel works on a copy of the lengths, renewed each round, so a rerun after growth
        // starts from the caller's values.
        std::vector<double> lengths(dashes, dashes + count);
        code = set ? set->dash(phase, lengths.data(), count, &r) : 1;
        return code;
    });
    keepBuffer();
    return result;
}

// Dashes come first, then the direct route for a single simple item, then the general one, where
// open and closed items are offset separately and united. miterLimit must not be null, as it is
// read directly.
int ObjGraphic::offsetOutline(int join, int mode, const double* dx, const double* dy,
                              const double* miterLimit, int endKind, double dashPhase,
                              const double* dashes, int32_t dashCount, OffsetFlags flags,
                              ObjGraphic** out, OpenPaths openPaths) {
    *out = nullptr;
    if (dashCount > 0 && dashes) {
        ObjGraphic* dashed = nullptr;
        const int code = dash(dashPhase, dashes, dashCount, &dashed);
        ObjRef<ObjGraphic> d = ObjRef<ObjGraphic>::adopt(dashed);
        // The dashes are outlined by a second call without a dash pattern, so the recursion goes
        // one level deep. A pattern that leaves nothing answers 0 with *out null.
        if (code == 0 && d)
            return d->offsetOutline(join, mode, dx, dy, miterLimit, endKind, 0, nullptr, 0, flags,
                                    out, OpenPaths::ByShape);
        return code;
    }
    if (canOffsetDirectly(join, mode, *miterLimit, endKind)) {
        auto* g = new ObjGraphic();
        itemAt(0)->strokeSimply(join, mode, miterLimit, endKind, dx, dy, *g);
        if (g->itemCount() == 0) {
            Object::Release(g);
        } else {
            g->updateBounds();
            *out = g;
        }
        return 0;
    }
    ObjRef<ObjGraphic> open = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    ObjRef<ObjGraphic> closed = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    // With OpenPaths::All, closed items are stroked like open ones and the closed graphic stays
    // empty.
    if (openPaths == OpenPaths::All) {
        open->appendFrom(*this, {});
    } else {
        splitClosedOpen(*open, *closed);
    }
    ObjGraphic *ro = nullptr, *rc = nullptr;
    int code = 0;
    if (open->itemCount())
        code = open->offsetOpen(join, mode, dx, dy, miterLimit, endKind, &ro);
    ObjRef<ObjGraphic> openResult = ObjRef<ObjGraphic>::adopt(ro);
    // Closed items are tried only after the open ones succeeded. Both results are held by
    // references, so the early return below releases whatever was made.
    if (code == 0 && closed->itemCount())
        code = closed->offset(join, mode, dx, dy, miterLimit, flags, &rc);
    ObjRef<ObjGraphic> closedResult = ObjRef<ObjGraphic>::adopt(rc);
    if (code != 0)
        return code;
    if (openResult && closedResult)
        return closedResult->booleanOp(*openResult, ObjGraphic::kUnion, out);
    *out = (openResult ? openResult : closedResult).release();
    return 0;
}

// Offsets this graphic and second against clip in one kernel operation. Mode 1 grows only the
// receiver side, mode 0 only the uncovered side, and mode 2 both by half the distance.
int ObjGraphic::offsetAndClip(ObjGraphic& clip, ObjGraphic& second, int join, int mode,
                              const double* pdx, const double* pdy, const double* miterLimit,
                              int options, JunctionCallback callback, void* data,
                              ObjGraphic** out) {
    *out = nullptr;
    if (!valid(*pdx) || !valid(*pdy))
        return 4;
    const double dx = std::max(*pdx, 10.0), dy = std::max(*pdy, 10.0);
    const double angle = joinAngle(join, miterLimit);
    // Sizes the buffer by the item count to save reruns: 700 items give 700 / 500 + 1 = 2 steps.
    reserveContentBuffer((int64_t(itemCount() + clip.itemCount()) / 500 + 1) * CONTENT_BUFFER_STEP);
    const int32_t mx = mode == 2 ? nearestInt(dx / 2) : nearestInt(dx);
    const int32_t my = mode == 2 ? nearestInt(dy / 2) : nearestInt(dy);
    // Lives on this stack frame, outside the loop, so the pointer handed to the kernel stays valid
    // in every round.
    AsideCallback aside{callback, data};
    const JunctionCallback held = callback ? &callWithBufferAside : nullptr;
    int code;
    for (;;) {
        MemPool pool = scratchPool();
        LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
        LC_PathSet* c = a ? clip.toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
        // When second is this same graphic, its set is shared instead of built twice. A null from
        // any of the three builds carries through to s and becomes code 1.
        LC_PathSet* s =
            c ? (&second == this ? a : second.toPathSet(&pool, ObjGraphic::OpenItems::LeftOut))
              : nullptr;
        LC_PathSet* r = nullptr;
        const auto receiver =
            mode != 0 ? LC_PathSet::ReceiverSide::Grown : LC_PathSet::ReceiverSide::Kept;
        const auto uncovered =
            mode != 1 ? LC_PathSet::UncoveredSide::Grown : LC_PathSet::UncoveredSide::Kept;
        code = s ? a->offsetAndClip(*c, *s, mx, my, receiver, uncovered, join, angle, options, held,
                                    &aside, &r, &pool)
                 : 1;
        if (code == 0) {
            if (r && r->count > 0) {
                *out = new ObjGraphic(*r, Ranks::FromSet);
            }
            break;
        }
        if (code == 2) {
            // Code 2 falls back to a plain offset, cut by the clip afterwards; the junction
            // callback has no part in it. The caller's distances are passed on, not mx and my,
            // because offset applies the minimum and the halving itself.
            ObjGraphic& src = mode == 1 ? *this : second;
            ObjGraphic* grown = nullptr;
            code = src.offset(join, mode, pdx, pdy, miterLimit, OffsetFlags{}, &grown);
            ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(grown);
            if (code == 0 && g)
                code = g->booleanOp(clip, ObjGraphic::kIntersect, out);
            break;
        }
        // The next round rebuilds all sets and starts the operation afresh, so the callback may be
        // asked about the same junction more than once.
        if (code == 1 && growScratchBuffer())
            continue;
        break;
    }
    keepBuffer();
    return code;
}
