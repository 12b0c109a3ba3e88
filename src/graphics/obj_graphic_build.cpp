// Building filled graphics from path arrays, the content interpreter's current path and content
// text.
#include "graphics/obj_graphic.h"

#include <cmath>
#include <cstring>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "fpsdk/calls.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "pdf/content/pdf_parse.h"

// Turns path segment codes and coordinates into the items of a graphic, measured in µm. The
// constructors end in buildFromPath, which hands a Builder the scratch pool and shaping flags and
// lets run walk the codes. Points pass through map and add into one open subpath; a move, a close,
// a rectangle or the end of the codes completes it into a path, hairline, dot or box. The subpath
// lives in the pool that startPath rewinds, so it must become an item before the next one starts.
// A failed walk leaves the items added so far in the graphic.
void clampPoint(double* x, double* y) {
    const double L = COORDINATE_LIMIT;
    // The other coordinate shrinks by the same factor, so the point slides along its line to the
    // origin and keeps its direction: with limit L, (2L, L) becomes (L, L/2). The test on y then
    // works on the values this one left.
    if (std::abs(*x) > L) {
        *y *= L / std::abs(*x);
        *x = *x < 0 ? -L : L;
    }
    if (std::abs(*y) > L) {
        *x *= L / std::abs(*y);
        *y = *y < 0 ? -L : L;
    }
}

namespace {

struct Builder {
    ObjGraphic& g;
    bool fill, keep, alignH, alignV, clamp, dots;
    const ObjTrfm* t;
    // May be null. Cleared when a stroke has a subpath that does not end where it began; a fill
    // leaves it alone.
    bool* allClosed;
    MemPool pool;
    LC_BPath* path = nullptr; // the open subpath, in the scratch pool
    // The current point, already mapped to µm. It is kept apart from the path, so a segment that
    // follows a close or a split loop can start a new subpath from it.
    double curX = 0, curY = 0;
    // False once a loop has been split off the subpath being read; complete then pulls in the
    // hairline made from what remains.
    bool fresh = true;

    // Point in µm after the transform and the clamp; false for a coordinate that is not finite
    // or does not fit 32 bits.
    bool map(double px, double py, double* ox, double* oy) const {
        double x = px * MICRONS_PER_POINT, y = py * MICRONS_PER_POINT;
        if (t) {
            const double tx = t->m00 * x + t->m01 * y + t->tx;
            const double ty = t->m10 * x + t->m11 * y + t->ty;
            x = tx, y = ty;
        }
        // Clamping divides by the coordinates, so values that are not finite skip it and are
        // refused by the test at the end.
        if (clamp && std::isfinite(x) && std::isfinite(y))
            clampPoint(&x, &y);
        *ox = x, *oy = y;
        return std::isfinite(x) && std::isfinite(y) && std::abs(x) < 2147483647.0 &&
               std::abs(y) < 2147483647.0;
    }

    bool startPath() {
        // Rewinding gives the new subpath the whole scratch buffer and overwrites the previous
        // one. Coordinates still needed from the old subpath must be copied out before this call.
        pool.used = 0;
        bool ok = false;
        // One point for every 16 bytes: a pool of 480000 bytes gives 30000 points. The product is
        // formed in 64 bits because three times a large capacity could overflow 32.
        const int32_t capacity = int32_t(int64_t(pool.capacity) * 3 / 48);
        path = newPoolBPath(&pool, capacity, &ok);
        if (!path || !ok) {
            path = nullptr;
            return false;
        }
        return add(curX, curY, PT_START);
    }

    bool add(double x, double y, int kind) {
        return path->addPoint(int32_t(roundAway(x)), int32_t(roundAway(y)), kind, {.reduce = fill});
    }

    void append(ObjGeom* item) {
        ObjRef<ObjGeom> ref = ObjRef<ObjGeom>::adopt(item);
        g.items().Add(item);
    }

    // Completes the open subpath into an item. False only when closing fails.
    bool complete(bool closing) {
        if (!path)
            return true;
        LC_BPath* p = path;
        // Cleared before the work starts, so whichever return is taken no open subpath remains and
        // the next segment begins a new one.
        path = nullptr;
        const int32_t n0 = p->_number;
        bool closed = n0 > 2 && p->x[0] == p->x[n0 - 1] && p->y[0] == p->y[n0 - 1];
        // The closing point is added where the ends differ. A single point gets none, so it can
        // still be recognised as a dot below.
        if (closing && !closed && n0 >= 2) {
            if (!p->addPoint(p->x[0], p->y[0], PT_CORNER, {.reduce = fill}))
                return false;
        }
        const int32_t n = p->_number;
        closed = n > 2 && p->x[0] == p->x[n - 1] && p->y[0] == p->y[n - 1];
        ObjRef<ObjGeom> item;
        bool itemClosed = closed;
        if (fill) {
            // A line encloses no area and would vanish from a fill, so it becomes a band 16 µm
            // wide. A closed line counts too: A, B, A has three points with the first equal to the
            // last.
            if (n == 2 || (n == 3 && closed)) {
                const double x0 = p->x[0], y0 = p->y[0], x1 = p->x[1], y1 = p->y[1];
                const double w = 16;
                // What remains after a loop was split off is pulled in by 5, but a line of length
                // 10 or less keeps its full length.
                const double pull = !fresh && std::hypot(x1 - x0, y1 - y0) > 10 ? 5 : 0;
                item = ObjRef<ObjGeom>::adopt(
                    new ObjPath(&x0, &y0, &x1, &y1, &w, &w, {.keepEnds = true, .pullIn = pull}));
                // The band is an outline with an inside although its subpath may be open, so it is
                // let through to the box test below.
                itemClosed = true;
            } else if (n < 2) {
                return true;
            } else {
                p->dropClosingCorner();
                p->computeArea();
                auto* copy = new ObjPath(*p);
                item = ObjRef<ObjGeom>::adopt(copy);
                if (copy->valid() && (alignH || alignV))
                    copy->nudgeBorderEdges(alignH, alignV);
            }
        } else {
            if (n == 1) {
                if (!dots)
                    return true;
                if (!p->appendPoint(p->x[0] + 4, p->y[0], PT_CORNER))
                    return false;
                item = ObjRef<ObjGeom>::adopt(new ObjPath(*p));
                itemClosed = false;
            } else if (n == 3 && closed) {
                // A line drawn out and back covers itself, so its first two points are kept as an
                // open line.
                item = ObjRef<ObjGeom>::adopt(new ObjPath(*p, 2));
                itemClosed = false;
            } else if (n < 2) {
                return true;
            } else {
                p->dropClosingCorner();
                p->computeArea();
                item = ObjRef<ObjGeom>::adopt(new ObjPath(*p));
            }
        }
        // The branches that reach this point have made an ObjPath, which the cast relies on; a new
        // branch must do the same or return early.
        auto* asPath = static_cast<ObjPath*>(item.get());
        if (!asPath->valid())
            return false;
        // A closed shape that is really a rectangle is stored as a box, unless the caller wants
        // paths kept. Where asBox answers null, the path itself is added.
        if (itemClosed && !keep) {
            ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(item->asBox(ItemCopy::Shared));
            if (box) {
                g.items().Add(box.get());
                return true;
            }
        }
        g.items().Add(item.get());
        return true;
    }

    bool rect(double x, double y, double w, double h) {
        x *= MICRONS_PER_POINT, y *= MICRONS_PER_POINT;
        w *= MICRONS_PER_POINT, h *= MICRONS_PER_POINT;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
            return false;
        // A rectangle without size is stroked as a dot, through a subpath of one point. The values
        // are already in µm, while map expects points, hence the division.
        if (!fill && w == 0 && h == 0) {
            if (!dots)
                return true;
            double ox, oy;
            if (!map(x / MICRONS_PER_POINT, y / MICRONS_PER_POINT, &ox, &oy))
                return false;
            curX = ox, curY = oy;
            if (!startPath())
                return false;
            return complete(false);
        }
        const bool noTransform = !t || t->_shift;
        if (noTransform) {
            if (t)
                x += t->tx, y += t->ty;
            // The rectangle after the shift but before it is widened, passed on so the box also
            // knows its size as read.
            const double readX = x, readY = y, readW = w, readH = h;
            if (fill) {
                // A thin fill grows to 18 µm about its centre and keeps the sign of its width: x
                // 100 and w 6 give centre 103, then x 94 and w 18. With w -6 the centre is 97,
                // then x 106 and w -18.
                if (std::abs(w) < 18) {
                    const double c = x + w / 2;
                    w = w < 0 ? -18 : 18;
                    x = c - w / 2;
                }
                if (std::abs(h) < 18) {
                    const double c = y + h / 2;
                    h = h < 0 ? -18 : 18;
                    y = c - h / 2;
                }
            }
            // One µm is added on both sides, following the sign: x 94, w 18 becomes x 93, w 20,
            // and x 106, w -18 becomes x 107, w -20.
            x += w >= 0 ? -1 : 1;
            y += h >= 0 ? -1 : 1;
            w += w >= 0 ? 2 : -2;
            h += h >= 0 ? 2 : -2;
            if (std::abs(x) >= 2147483647.0 || std::abs(y) >= 2147483647.0 ||
                std::abs(x + w) >= 2147483647.0 || std::abs(y + h) >= 2147483647.0)
                return false;
            auto* box = new ObjBox(x, y, w, h);
            box->setAsRead(readX, readY, readW, readH);
            append(box);
            return true;
        }
        // With one diagonal of the matrix close to zero the axes are scaled, mirrored or turned by
        // a quarter, so the result is still a box. Other transforms take the corner route below.
        const bool quarter = (std::abs(t->m01) <= 1e-6 && std::abs(t->m10) <= 1e-6) ||
                             (std::abs(t->m00) <= 1e-6 && std::abs(t->m11) <= 1e-6);
        if (quarter) {
            auto* box = new ObjBox(x, y, w, h);
            box->transform(*t, clamp ? ItemCleanUp::Applied : ItemCleanUp::Skipped);
            if (!std::isfinite(box->x) || !std::isfinite(box->w) || !std::isfinite(box->y) ||
                !std::isfinite(box->h) || std::abs(box->xMin()) >= 2147483647.0 ||
                std::abs(box->xMax()) >= 2147483647.0 || std::abs(box->yMin()) >= 2147483647.0 ||
                std::abs(box->yMax()) >= 2147483647.0) {
                // The box has not been handed to the list yet, so it has to be released here.
                Object::Release(box);
                return false;
            }
            append(box);
            return true;
        }
        const double cx[4] = {x, x + w, x + w, x}, cy[4] = {y, y, y + h, y + h};
        double px, py;
        for (int i = 0; i < 4; ++i) {
            if (!map(cx[i] / MICRONS_PER_POINT, cy[i] / MICRONS_PER_POINT, &px, &py))
                return false;
            if (i == 0) {
                curX = px, curY = py;
                if (!startPath())
                    return false;
            } else if (!add(px, py, PT_CORNER)) {
                return false;
            }
        }
        return complete(fill);
    }

    bool same(const LC_BPath& q, int32_t a, int32_t b) const {
        return q.x[a] == q.x[b] && q.y[a] == q.y[b];
    }

    // With both alignment flags, an open path that has come back to one of its first points
    // (or, before a line, to one of its last few) has its loop completed on its own. False only
    // when a point cannot be added or closing fails.
    bool splitLoops(int32_t nextCode) {
        // With just one alignment flag, or none, paths are left whole.
        if (!path || !(alignH && alignV))
            return true;
        LC_BPath& q = *path;
        const int32_t n = q._number, top = n - 1;
        if (n > 2 && same(q, 0, top)) {
            fresh = false;
            return complete(fill); // the next code starts a new subpath here
        }
        if (!fill)
            return true;
        for (int32_t k : {1, 2}) {
            // Back at point k after a straight start: the points before it are a lead-in.
            if (n >= k + 3 && q.kindAt(k) == PT_CORNER && same(q, k, top)) {
                // Taken before removePoints shifts the points and before startPath rewinds the
                // pool.
                const double lx[2] = {double(q.x[0]), double(q.x[1])};
                const double ly[2] = {double(q.y[0]), double(q.y[1])};
                q.removePoints(0, k - 1);
                if (q.typ)
                    q.typ[0] = PT_START;
                fresh = false;
                if (!complete(fill))
                    return false;
                // For points A, B, C, D, B the loop B, C, D, B has just been completed. The
                // lead-in is now rebuilt as a subpath A, B, and the current point returns to B so
                // that the next segment continues there.
                const double cx = curX, cy = curY;
                curX = lx[0], curY = ly[0];
                if (!startPath() || (k == 2 && !add(lx[1], ly[1], PT_CORNER)) ||
                    !add(cx, cy, PT_CORNER))
                    return false;
                curX = cx, curY = cy;
                return true;
            }
        }
        if (nextCode != PATH_LINE || n < 6)
            return true;
        // Shortest loop first: with eight points, top is 7 and k runs over 4, 3, 2. If point 7
        // equals point 4, points 4 to 7 form the loop and 0 to 4 stay open, still ending at the
        // current point.
        for (int32_t k = top - 3; k >= std::max(1, top - 5); --k) {
            if (q.kindAt(k) != PT_CORNER || !same(q, k, top))
                continue;
            LC_Path* loop = q.subPath(k, top, &pool);
            if (!loop)
                return false;
            q.removePoints(k + 1, top);
            // complete works on the member path, so the loop takes its place for the call. It does
            // not rewind the pool, which is why the open part can be put back afterwards.
            LC_BPath* open = path;
            path = static_cast<LC_BPath*>(loop);
            fresh = false;
            const bool ok = complete(fill);
            path = open;
            return ok;
        }
        return true;
    }

    bool run(const int32_t* codes, int32_t codeCount, const double* c, int32_t coordCount) {
        int32_t ci = 0;
        auto take = [&](int32_t pairs, double* out) {
            if (ci + 2 * pairs > coordCount)
                return false;
            for (int32_t k = 0; k < pairs; ++k) {
                if (!map(c[ci], c[ci + 1], &out[2 * k], &out[2 * k + 1]))
                    return false;
                ci += 2;
            }
            return true;
        };
        double p[6];
        for (int32_t i = 0; i < codeCount; ++i) {
            // Runs before the new segment is added: if a loop was completed, path is null and the
            // segment below starts a subpath at the current point.
            if (codes[i] >= PATH_LINE && codes[i] <= PATH_CURVE_V && !splitLoops(codes[i]))
                return false;
            switch (codes[i]) {
            case PATH_MOVE:
                if (path) {
                    const bool closedBefore = path->isClosed();
                    if (!fill && !closedBefore && allClosed)
                        *allClosed = false;
                    complete(fill);
                }
                fresh = true;
                if (!take(1, p))
                    return false;
                // A move just records the point. The subpath begins with the first drawing
                // segment, so a move followed by another move makes no item.
                curX = p[0], curY = p[1];
                break;
            case PATH_LINE:
                if (!path && !startPath())
                    return false;
                if (!take(1, p) || !add(p[0], p[1], PT_CORNER))
                    return false;
                curX = p[0], curY = p[1];
                break;
            case PATH_CURVE:
                if (!path && !startPath())
                    return false;
                if (!take(3, p) || !add(p[0], p[1], PT_CURVE) || !add(p[2], p[3], PT_CURVE) ||
                    !add(p[4], p[5], PT_CURVE_END))
                    return false;
                curX = p[4], curY = p[5];
                break;
            case PATH_CURVE_Y:
                if (!path && !startPath())
                    return false;
                // The end point serves as second control point as well, so two pairs are read and
                // three points added.
                if (!take(2, p) || !add(p[0], p[1], PT_CURVE) || !add(p[2], p[3], PT_CURVE) ||
                    !add(p[2], p[3], PT_CURVE_END))
                    return false;
                curX = p[2], curY = p[3];
                break;
            case PATH_CURVE_V: {
                if (!path && !startPath())
                    return false;
                if (!take(2, p))
                    return false;
                // The first control point is the current point, taken from the path as already
                // rounded so that both coincide exactly.
                const int32_t last = path->_number - 1;
                if (!path->addPoint(path->x[last], path->y[last], PT_CURVE, {.reduce = fill}) ||
                    !add(p[0], p[1], PT_CURVE) || !add(p[2], p[3], PT_CURVE_END))
                    return false;
                curX = p[2], curY = p[3];
                break;
            }
            case PATH_CLOSE:
                // A close without a subpath starts one of a single point when stroking, which may
                // become a dot; in a fill it does nothing.
                if (!path && !fill && !startPath())
                    return false;
                if (path) {
                    // After a close the current point is the start of the subpath. It must be read
                    // before complete lets go of the path.
                    curX = path->x[0], curY = path->y[0];
                    if (!fill && path->_number < 2 && allClosed)
                        *allClosed = false;
                    if (!complete(true))
                        return false;
                }
                fresh = true;
                break;
            case PATH_RECT:
                if (path) {
                    if (!fill && !path->isClosed() && allClosed)
                        *allClosed = false;
                    if (!complete(fill))
                        return false;
                }
                fresh = true;
                // The four numbers are a corner and a size rather than two points, so they bypass
                // take, and rect does the scaling and mapping.
                if (ci + 4 > coordCount || !rect(c[ci], c[ci + 1], c[ci + 2], c[ci + 3]))
                    return false;
                ci += 4;
                break;
            default:
                return false;
            }
        }
        if (path) {
            if (!fill && !(path->_number > 2 && path->isClosed()) && allClosed)
                *allClosed = false;
            return complete(fill);
        }
        return true;
    }
};

} // namespace

bool ObjGraphic::buildFromPath(const int32_t* codes, int32_t codeCount, const double* coords,
                               int32_t coordCount, PaintSide paint, bool* allClosed,
                               const ObjTrfm* t, void* reserved, PathShaping shaping) {
    // A shift of at most 0.01 in both directions is dropped, which leaves the coordinates
    // unchanged.
    if (t && t->_shift && std::abs(t->tx) <= 0.01 && std::abs(t->ty) <= 0.01)
        t = nullptr;
    if (allClosed)
        *allClosed = true;
    bool ok = true;
    if (codeCount > 0) {
        Builder b{*this,
                  paint == PaintSide::Fill,
                  shaping.keepPaths,
                  shaping.alignH,
                  shaping.alignV,
                  shaping.clamp,
                  shaping.dots,
                  t,
                  allClosed,
                  scratchPool()};
        ok = b.pool.buffer != nullptr && b.run(codes, codeCount, coords, coordCount);
    }
    // Done after a failed walk too, since items completed before the failure are in the list and
    // the bounds must match them.
    dropBounds();
    boundsFromItems();
    return ok;
}

ObjGraphic::ObjGraphic(const int32_t* codes, int32_t codeCount, const double* coords,
                       int32_t coordCount, PaintSide paint, bool* allClosed, const ObjTrfm* t,
                       void* reserved, PathShaping shaping) {
    buildFromPath(codes, codeCount, coords, coordCount, paint, allClosed, t, reserved, shaping);
}

ObjGraphic::ObjGraphic(PDFParse& parser, PaintSide paint, bool* allClosed, const ObjTrfm* t,
                       void* reserved, PathShaping shaping) {
    // Cap style 1 is the round cap in PDF; with it a subpath without length paints a dot.
    shaping.dots = parser.state().line.cap == 1;
    buildFromPath(parser.segmentKinds(), parser.segmentCount(), parser.coordinates(),
                  parser.coordinateCount(), paint, allClosed, t, reserved, shaping);
}

namespace {

// Keeps the last path the interpreter saw at a painting or clipping operator.
class PathCollector : public PDFParse {
public:
    std::vector<int32_t> codes;
    std::vector<double> coords;
    bool endPath(ASInt32 paintFlags) override {
        // Copied before the base class ends the path. The segments are appended, so several
        // painted paths in the content follow one another in the arrays.
        codes.insert(codes.end(), segmentKinds(), segmentKinds() + segmentCount());
        coords.insert(coords.end(), coordinates(), coordinates() + coordinateCount());
        return PDFParse::endPath(paintFlags);
    }
};

} // namespace

ObjGraphic::ObjGraphic(const char* content, PaintSide paint, const ObjTrfm* t) {
    PathCollector parser;
    // Null or empty content, or a stream that does not open, leaves the arrays empty, and the
    // graphic gets no items.
    const size_t n = content ? std::strlen(content) : 0;
    if (n > 0) {
        ASStm stm = ASMemStmRdOpen(content, n);
        if (stm) {
            ASInt32 consumed = 0;
            parser.parseStream(stm, &consumed);
            ASStmClose(stm);
        }
    }
    buildFromPath(parser.codes.data(), int32_t(parser.codes.size()), parser.coords.data(),
                  int32_t(parser.coords.size()), paint, nullptr, t, nullptr, {});
}
