/*
 * Builds, copies and edits the parallel point arrays of a contour and derives its box, signed area
 * and rank from them. Constructors get their storage through allocArrays and report failure
 * through ok. Points are appended by addPoint under curve rules or by appendArcPoint under arc
 * rules; both may grow the arrays, which moves them, so pointers into the arrays do not outlive
 * such a call. Arc data at index i describes the segment from point i-1 to point i, and a closed
 * contour repeats point 0 as its last point. Adding or removing points leaves _encl_area and _area
 * as they were, so computeEnclosing and computeArea have to follow when those are needed.
 */
#include "geometry/lc_path.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ptr_list.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_pt_info.h"

namespace {

// Curves that keep failing the shape test are halved at most this deep; real curves are
// flat long before.
constexpr int kMaxSplitDepth = 48;
using lc_path_detail::kControlLimit;
using lc_path_detail::near3;

} // namespace

// A failure can leave some of the arrays allocated. They stay in the fields, where the destructor
// of an owned heap contour finds and frees them.
bool LC_Path::allocArrays(int32_t capacity, PointKinds kinds, Arcs arcs) {
    const bool withKinds = kinds == PointKinds::With, withArcs = arcs == Arcs::With;
    _max = capacity < 0 ? 0 : capacity;
    bool ok = true;
    if (!_mem && withKinds) {
        // A heap contour (a graphic's outline copied from a boolean's result, most of them)
        // takes its points and kinds in one block: x, then y, then the kinds.
        const size_t n = static_cast<size_t>(_max == 0 ? 1 : _max);
        // A kind takes half a 32-bit slot, rounded up: 5 points need 10 + 3 slots, 52 bytes. With
        // the kinds last, the coordinates in front stay aligned.
        auto* block = static_cast<int32_t*>(
            ::operator new[]((2 * n + (n + 1) / 2) * sizeof(int32_t), std::nothrow));
        if (block) {
            x = block;
            y = block + n;
            typ = reinterpret_cast<int16_t*>(block + 2 * n);
            _points_block = true;
        }
        ok = block != nullptr;
    } else {
        x = geoAllocArray<int32_t>(_mem, _max);
        y = geoAllocArray<int32_t>(_mem, _max);
        ok = x && y;
        if (withKinds) {
            typ = geoAllocArray<int16_t>(_mem, _max);
            ok = ok && typ;
        }
    }
    if (withArcs) {
        xc = geoAllocArray<int32_t>(_mem, _max);
        yc = geoAllocArray<int32_t>(_mem, _max);
        r = geoAllocArray<int32_t>(_mem, _max);
        ok = ok && xc && yc && r;
    }
    return ok;
}

// The pointers are left dangling here; freeArrays resets them.
void LC_Path::freePointArrays() {
    // In the block layout y and typ point into the allocation that starts at x, so only x may be
    // deleted.
    if (_points_block) {
        ::operator delete[](x);
        _points_block = false;
    } else {
        delete[] typ;
        delete[] x;
        delete[] y;
    }
}

void LC_Path::freeArrays() {
    // Pool arrays and borrowed arrays are not the contour's to free, and their pointers stay set.
    if (_mem || !_own_mem)
        return;
    freePointArrays();
    delete[] xc;
    delete[] yc;
    delete[] r;
    typ = nullptr;
    x = y = xc = yc = r = nullptr;
}

LC_Path::LC_Path(int16_t* typ, int32_t* x, int32_t* y, int32_t* xc, int32_t* yc, int32_t* r,
                 int32_t number, int32_t max, Arrays arrays, int32_t xmin, int32_t ymin,
                 int32_t xmax, int32_t ymax, double area, int32_t rank, MemPool* pool, bool* ok)
    : _max(max), _number(number), typ(typ), x(x), y(y), xc(xc), yc(yc),
      r(r), _encl_area{xmin, ymin, xmax, ymax}, _area(area), _rank(rank),
      _own_mem(arrays == Arrays::Owned), _mem(pool) {
    // hasArcs and the edits test xc alone, so the three arc arrays must be all present or all
    // null.
    if (!(xc && yc && r))
        this->xc = this->yc = this->r = nullptr;
    if (ok)
        *ok = true;
    // The calls name LC_Path's versions because no derived override can run while the base part is
    // under construction.
    if (rectUnset())
        LC_Path::computeEnclosing();
    if (_area == 0)
        LC_Path::computeArea();
}

LC_Path::LC_Path(const LC_Path& src, int32_t from, int32_t to, bool* ok, MemPool* pool)
    : _own_mem(true), _mem(pool) {
    const int32_t n = src._number;
    *ok = false;
    if (from < 0 || to < 0 || from >= n || to >= n)
        return;
    const bool wrap = to < from;
    // The wrapped capacity is one more than needed. With n = 5, from 3 to 1 gives 5 + 1 - 3 + 1 =
    // 4 slots, while points 3, 4 and 1 fill three.
    const int32_t cap = wrap ? n + to - from + 1 : to - from + 1;
    if (!allocArrays(cap, PointKinds::With, src.hasArcs() ? Arcs::With : Arcs::Without))
        return;
    int32_t k = 0;
    auto take = [&](int32_t i) {
        x[k] = src.x[i];
        y[k] = src.y[i];
        typ[k] = static_cast<int16_t>(src.kindAt(i));
        if (xc) {
            xc[k] = src.xc[i];
            yc[k] = src.yc[i];
            r[k] = src.r[i];
        }
        ++k;
    };
    if (!wrap) {
        for (int32_t i = from; i <= to; ++i)
            take(i);
    } else {
        for (int32_t i = from; i < n; ++i)
            take(i);
        // Starts at 1 because the last point, just taken, already stands for point 0; starting at
        // 0 would double it.
        for (int32_t i = 1; i <= to; ++i)
            take(i);
    }
    _number = k;
    if (k > 0) {
        // The segment arriving at the first copied point is not part of the copy, so its arc data
        // is cleared with the change of kind.
        typ[0] = PT_START;
        if (xc)
            xc[0] = yc[0] = r[0] = 0;
    }
    *ok = true;
}

LC_Path::LC_Path(const LC_Path& src, Arcs withArcs, bool* ok, MemPool* pool, int32_t extra)
    : _own_mem(true), _mem(pool) {
    *ok = false;
    const bool arcs = withArcs == Arcs::With && src.hasArcs();
    // Join points only make sense with their arcs, so they go when the source has arcs and the
    // copy does not.
    const bool dropJoins = src.hasArcs() && !arcs;
    // Summed in 64 bits so that a large extra cannot wrap before the range check. A negative extra
    // counts as 0.
    const int64_t cap = int64_t(src._number) + std::max(extra, 0);
    if (cap > INT32_MAX || !allocArrays(static_cast<int32_t>(cap), PointKinds::With,
                                        arcs ? Arcs::With : Arcs::Without))
        return;
    int32_t k = 0;
    if (!dropJoins && src.typ) {
        // Every point as it stands, in bulk: a boolean copies each traced contour so.
        const int32_t n = src._number;
        std::copy(src.x, src.x + n, x);
        std::copy(src.y, src.y + n, y);
        std::copy(src.typ, src.typ + n, typ);
        if (arcs) {
            std::copy(src.xc, src.xc + n, xc);
            std::copy(src.yc, src.yc + n, yc);
            std::copy(src.r, src.r + n, r);
        }
        k = n;
    }
    // After the bulk copy k equals the source's count and this loop does nothing. Otherwise it
    // starts at 0, filters out joins and fills in kinds through kindAt for a source that stores
    // none.
    for (int32_t i = k; i < src._number; ++i) {
        const int kind = src.kindAt(i);
        if (dropJoins && kind == PT_ARC_JOIN)
            continue;
        x[k] = src.x[i];
        y[k] = src.y[i];
        typ[k] = static_cast<int16_t>(kind);
        if (arcs) {
            xc[k] = src.xc[i];
            yc[k] = src.yc[i];
            r[k] = src.r[i];
        }
        ++k;
    }
    _number = k;
    // These values are carried over rather than measured again. The cut table and the enclosing
    // contour are not copied.
    _encl_area = src._encl_area;
    _area = src._area;
    _rank = src._rank;
    _owner = src._owner;
    if (src._ptinfo && src._ptinfo->count > 0) {
        copyPointInfos(src);
        // copyPointInfos has no result of its own; a null list is its sign of failure.
        if (!_ptinfo)
            return;
    }
    *ok = true;
}

LC_Path::LC_Path(Arcs arcs, bool* ok, int32_t capacity, MemPool* pool)
    : _own_mem(true), _mem(pool) {
    *ok = allocArrays(capacity, PointKinds::With, arcs);
}

// Arrays a contour borrowed stay with their lender, but its cut table and point-info list are
// deleted all the same when there is no pool.
LC_Path::~LC_Path() {
    if (_mem) {
        // Everything lives in the pool and goes with it, but for a cut table's walk memory.
        deleteCutTable();
        return;
    }
    freeArrays();
    delete _table;
    _table = nullptr;
    if (_ptinfo) {
        // The list ends at a node whose item is null, not at a null node, so the item is what the
        // loop tests.
        for (PtrNode* n = _ptinfo->first; n->item; n = n->next)
            delete static_cast<LC_PtInfo*>(n->item);
        delete _ptinfo;
        _ptinfo = nullptr;
    }
}

// Duplicates each record instead of sharing it, since a heap contour deletes its records with
// itself.
void LC_Path::copyPointInfos(const LC_Path& src) {
    if (!createPointInfoList())
        return;
    for (PtrNode* n = src._ptinfo->first; n->item; n = n->next) {
        const LC_PtInfo* s = static_cast<const LC_PtInfo*>(n->item);
        LC_PtInfo* copy = poolOrHeapNew<LC_PtInfo>(_mem, *s);
        if (!copy || !_ptinfo->append(copy)) {
            // A record that did not get into the list has no other owner; from a pool it is simply
            // left there.
            if (!_mem)
                delete copy;
            _ptinfo = nullptr; // the copy is incomplete: report the failure
            return;
        }
    }
}

// Adds room for n more points. The new arrays are all obtained before the old ones are touched, so
// a failure leaves the contour usable at its old size.
bool LC_Path::growCapacity(int32_t n) {
    if (n <= 0 || !_own_mem)
        return false;
    // Both the addition and the limit are worked out in 64 bits, so doubling a huge contour is
    // refused instead of wrapping.
    const int64_t cap = int64_t(_max) + n;
    if (cap > INT32_MAX / 2)
        return false;
    int32_t* nx = geoAllocArray<int32_t>(_mem, cap);
    int32_t* ny = geoAllocArray<int32_t>(_mem, cap);
    int16_t* nt = typ ? geoAllocArray<int16_t>(_mem, cap) : nullptr;
    int32_t* nxc = xc ? geoAllocArray<int32_t>(_mem, cap) : nullptr;
    int32_t* nyc = xc ? geoAllocArray<int32_t>(_mem, cap) : nullptr;
    int32_t* nr = xc ? geoAllocArray<int32_t>(_mem, cap) : nullptr;
    if (!nx || !ny || (typ && !nt) || (xc && (!nxc || !nyc || !nr))) {
        geoFreeArrays(_mem, nx, ny, nt, nxc, nyc, nr);
        return false;
    }
    // Only counted points are moved; a value written in the slot beyond _number is lost by
    // growing.
    const size_t used = static_cast<size_t>(_number);
    std::memcpy(nx, x, used * sizeof(int32_t));
    std::memcpy(ny, y, used * sizeof(int32_t));
    if (typ)
        std::memcpy(nt, typ, used * sizeof(int16_t));
    if (xc) {
        std::memcpy(nxc, xc, used * sizeof(int32_t));
        std::memcpy(nyc, yc, used * sizeof(int32_t));
        std::memcpy(nr, r, used * sizeof(int32_t));
    }
    // This also clears _points_block for a heap contour. The new arrays are separate allocations,
    // and a flag left set would make the next free delete only x.
    freeArrays();
    adoptArrays(nt, nx, ny, nxc, nyc, nr, static_cast<int32_t>(cap));
    return true;
}

void LC_Path::adoptArrays(int16_t* kinds, int32_t* xs, int32_t* ys, int32_t* centresX,
                          int32_t* centresY, int32_t* radii, int32_t capacity) {
    typ = kinds;
    x = xs;
    y = ys;
    xc = centresX;
    yc = centresY;
    r = radii;
    _max = capacity;
}

// appendAsIs changes nothing when it answers false, so addPointAt starts from the same state. A
// full contour also takes that second way, since only addPointAt grows the arrays.
bool LC_Path::addPoint(int32_t px, int32_t py, int kind, AddRules rules) {
    return appendAsIs(px, py, kind, rules) || addPointAt(px, py, kind, rules, 0);
}

// True means the point was dealt with, not that _number grew: it may have been dropped, merged, or
// replaced by several points of a halved curve. False means there was no room.
bool LC_Path::addPointAt(int32_t px, int32_t py, int kind, AddRules rules, int depth) {
    // Doubles the capacity, for instance from 8 to 16, so that long runs of appends seldom copy.
    // Borrowed arrays are never grown.
    if (_number >= _max && _own_mem)
        growCapacity(_max);
    if (_number >= _max)
        return false;
    const int32_t n = _number;
    if (n > 0) {
        const int pk = kindAt(n - 1);
        // Keeps control points and curve ends paired: an end without a control point before it
        // becomes a corner, and a corner straight after a control point becomes the curve's end.
        if (kind == PT_CURVE_END && pk != PT_CURVE)
            kind = PT_CORNER;
        else if (isCornerKind(kind) && pk == PT_CURVE)
            kind = PT_CURVE_END;
        if (rules.reduce && kind == PT_CURVE &&
            (px < -kControlLimit || px > kControlLimit || py < -kControlLimit ||
             py > kControlLimit)) {
            px = x[n - 1];
            py = y[n - 1];
        }
    }
    // The point is written first and counted later. Until _number is raised the slot is scratch
    // space, so dropping the point needs no undo.
    x[n] = px;
    y[n] = py;
    if (typ)
        typ[n] = static_cast<int16_t>(kind);
    if (xc)
        xc[n] = yc[n] = r[n] = 0;
    if (isCornerKind(kind) && n > 0 && px == x[n - 1] && py == y[n - 1]) {
        // a repeated corner is not counted
    } else {
        _number = n + 1;
        if (kind == PT_CURVE) {
            if (n > 0 && near3(px, py, x[n - 1], y[n - 1])) {
                x[n] = x[n - 1];
                y[n] = y[n - 1];
            }
        } else if (kind == PT_CURVE_END && _number > 3) {
            // The last four points are the curve: start, two control points, end. cx and cy index
            // them 0 to 3.
            const int32_t i0 = _number - 4;
            int32_t* cx = x + i0;
            int32_t* cy = y + i0;
            if (near3(cx[3], cy[3], cx[2], cy[2])) {
                cx[2] = cx[3];
                cy[2] = cy[3];
            }
            const bool allSame = cx[0] == cx[1] && cx[1] == cx[2] && cx[2] == cx[3] &&
                                 cy[0] == cy[1] && cy[1] == cy[2] && cy[2] == cy[3];
            if (allSame) {
                // All four points coincide, so only the start is kept.
                _number -= 3;
            } else if (rules.reduce) {
                if (isBezierFlat(cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], 11, 40)) {
                    // A flat curve that returns to its start encloses nothing and vanishes; any
                    // other becomes a line. For the line the end moves into the first control
                    // point's slot as a corner, so 4 points become 2.
                    if (cx[3] == cx[0] && cy[3] == cy[0]) {
                        _number -= 3;
                    } else {
                        cx[1] = cx[3];
                        cy[1] = cy[3];
                        if (typ)
                            typ[i0 + 1] = PT_CORNER;
                        _number -= 2;
                    }
                } else if (depth < kMaxSplitDepth &&
                           !isBezierSimple(cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3],
                                           0)) {
                    int32_t q[10];
                    // The end point is saved by value because the appends below overwrite its slot
                    // and may grow the arrays, after which cx and cy point at freed memory.
                    const int32_t p3x = cx[3], p3y = cy[3];
                    splitBezierHalf(cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], &q[0],
                                    &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7], &q[8], &q[9]);
                    // Goes back to the curve's start, then appends both halves: q[4], q[5] is the
                    // shared midpoint. Four points become up to seven, and each half is tested
                    // again one level deeper.
                    _number -= 3;
                    return addPointAt(q[0], q[1], PT_CURVE, {.reduce = true}, depth + 1) &&
                           addPointAt(q[2], q[3], PT_CURVE, {.reduce = true}, depth + 1) &&
                           addPointAt(q[4], q[5], PT_CURVE_END, {.reduce = true}, depth + 1) &&
                           addPointAt(q[6], q[7], PT_CURVE, {.reduce = true}, depth + 1) &&
                           addPointAt(q[8], q[9], PT_CURVE, {.reduce = true}, depth + 1) &&
                           addPointAt(p3x, p3y, PT_CURVE_END, {.reduce = true}, depth + 1);
                }
            }
        }
    }
    // Final merge of the last corner into its neighbours.
    if (_number >= 2 && isCornerKind(kindAt(_number - 1))) {
        const int32_t l = _number - 1, q = _number - 2;
        if (rules.closeMerge && near3(x[l], y[l], x[q], y[q])) {
            // When the dropped corner is exactly the start point, its predecessor takes its place
            // so that the contour still closes exactly. After (0,0), (100,0), (100,100), (2,1),
            // adding (0,0) turns (2,1) into (0,0) and leaves 4 points.
            if (_number > 3 && x[l] == x[0] && y[l] == y[0]) {
                x[q] = x[l];
                y[q] = y[l];
            }
            _number -= 1;
        } else if (rules.reduce && _number >= 3 && isCornerKind(kindAt(q)) &&
                   kindAt(q - 1) != PT_CURVE) {
            const int32_t rr = q - 1;
            // The strict order demands that the run keeps its direction. (0,0), (5,0), (9,0) loses
            // its middle point, but (0,0), (9,0), (5,0) turns back and keeps all three.
            const bool vertical = x[rr] == x[q] && x[q] == x[l] &&
                                  ((y[rr] < y[q] && y[q] < y[l]) || (y[rr] > y[q] && y[q] > y[l]));
            const bool horizontal =
                y[rr] == y[q] && y[q] == y[l] &&
                ((x[rr] < x[q] && x[q] < x[l]) || (x[rr] > x[q] && x[q] > x[l]));
            if (vertical || horizontal) {
                x[q] = x[l];
                y[q] = y[l];
                _number -= 1;
            }
        }
    }
    return true;
}

// Points more than 3 units from the last one in x or y are simply counted. Nearer ones are merged
// by kind, so true does not mean that _number grew.
bool LC_Path::appendArcPoint(int32_t px, int32_t py, int kind, int32_t pxc, int32_t pyc,
                             int32_t pr) {
    if (_number >= _max && _own_mem)
        growCapacity(_max);
    if (_number >= _max)
        return false;
    const int32_t n = _number;
    x[n] = px;
    y[n] = py;
    if (typ)
        typ[n] = static_cast<int16_t>(kind);
    if (xc) {
        xc[n] = pxc;
        yc[n] = pyc;
        r[n] = pr;
    }
    if (n == 0) {
        _number = 1;
        return true;
    }
    const int32_t p = n - 1;
    if (!near3(px, py, x[p], y[p])) {
        _number = n + 1;
        return true;
    }
    // Moves the previous point onto the new one, arc data included, without counting another.
    auto takeOver = [&]() {
        x[p] = px;
        y[p] = py;
        if (xc) {
            xc[p] = pxc;
            yc[p] = pyc;
            r[p] = pr;
        }
    };
    // Settles the surviving point's kind: a corner stays a corner, a smooth point takes the new
    // kind, and any other kind becomes a corner unless the new point is PT_CURVE.
    auto adjust = [&]() {
        if (!typ)
            return;
        const int pk = typ[p];
        if (isCornerKind(pk))
            return;
        if (pk == PT_CURVE)
            typ[p] = static_cast<int16_t>(kind);
        else if (kind != PT_CURVE)
            typ[p] = PT_CORNER;
    };
    // A point exactly on the start closes the contour, so it replaces its near neighbour; dropping
    // it instead would leave a gap of up to 3 units.
    if (n > 1 && px == x[0] && py == y[0]) {
        takeOver();
        adjust();
        return true;
    }
    const bool differs = px != x[p] || py != y[p];
    if (typ && differs) {
        // Two distinct corners are both kept however close they are.
        if (isCornerKind(kind) && isCornerKind(typ[p])) {
            _number = n + 1;
            return true;
        }
        // Two distinct curve ends this close are kept too, but as corners.
        if (kind == PT_CURVE_END && typ[p] == PT_CURVE_END) {
            typ[p] = PT_CORNER;
            typ[n] = PT_CORNER;
            _number = n + 1;
            return true;
        }
    }
    // With n at 1 the previous point is the start, which must not move, so the new point is
    // dropped. Otherwise a corner, or the end of a curve, wins over its predecessor's position.
    if (typ && n > 1) {
        if (isCornerKind(kind) || (kind == PT_CURVE_END && typ[p] == PT_CURVE))
            takeOver();
        adjust();
    }
    return true;
}

bool LC_Path::appendPoint(int32_t px, int32_t py, int kind) {
    return appendArcPoint(px, py, kind, 0, 0, 0);
}

// An index equal to _number appends. No merging rule is applied, and the kind is stored as given.
bool LC_Path::insertPoint(int32_t index, int32_t px, int32_t py, int kind) {
    if (index < 0 || index > _number)
        return false;
    if (_number >= _max && _own_mem)
        growCapacity(2);
    if (_number >= _max)
        return false;
    const size_t tail = static_cast<size_t>(_number - index);
    std::memmove(x + index + 1, x + index, tail * sizeof(int32_t));
    std::memmove(y + index + 1, y + index, tail * sizeof(int32_t));
    if (typ)
        std::memmove(typ + index + 1, typ + index, tail * sizeof(int16_t));
    x[index] = px;
    y[index] = py;
    if (typ)
        typ[index] = static_cast<int16_t>(kind);
    ++_number;
    if (_ptinfo)
        for (PtrNode* nd = _ptinfo->first; nd->item; nd = nd->next) {
            LC_PtInfo* info = static_cast<LC_PtInfo*>(nd->item);
            // Records at or behind the new slot move up by one so that they still name the same
            // point.
            if (info->index >= index)
                ++info->index;
        }
    return true;
}

// The range is inclusive and clipped to the contour; an empty one changes nothing. Removing 0 to 1
// of 5 points moves the 3 behind them to the front.
void LC_Path::removePoints(int32_t first, int32_t last) {
    if (first < 0)
        first = 0;
    if (last > _number - 1)
        last = _number - 1;
    if (first > last)
        return;
    const int firstKind = kindAt(0);
    const int32_t gone = last - first + 1;
    const size_t tail = static_cast<size_t>(_number - last - 1);
    std::memmove(x + first, x + last + 1, tail * sizeof(int32_t));
    std::memmove(y + first, y + last + 1, tail * sizeof(int32_t));
    if (typ)
        std::memmove(typ + first, typ + last + 1, tail * sizeof(int16_t));
    if (xc) {
        std::memmove(xc + first, xc + last + 1, tail * sizeof(int32_t));
        std::memmove(yc + first, yc + last + 1, tail * sizeof(int32_t));
        std::memmove(r + first, r + last + 1, tail * sizeof(int32_t));
    }
    _number -= gone;
    // The point that moved to the front takes over the old first kind, so a contour that began
    // with PT_START still does.
    if (first == 0 && _number > 0 && typ)
        typ[0] = static_cast<int16_t>(firstKind);
}

void LC_Path::computeEnclosing() {
    if (_number <= 0)
        return;
    GeoBox b{x[0], y[0], x[0], y[0]};
    for (int32_t i = 1; i < _number; ++i) {
        // An arc can bulge beyond its end points, so its own bounds are merged in; a radius of 0
        // marks a straight segment.
        if (xc && r[i] != 0) {
            GeoBox a;
            arcBounds(x[i - 1], y[i - 1], x[i], y[i], xc[i], yc[i], r[i], &a.xmin, &a.ymin, &a.xmax,
                      &a.ymax);
            growBox(&b, a);
        } else {
            growBox(&b, GeoBox{x[i], y[i], x[i], y[i]});
        }
    }
    _encl_area = b;
}

// Sums the cross products of successive points, so the sign gives the orientation. Going (0,0),
// (1000,0), (1000,1000), (0,1000), (0,0) sums to 2,000,000 and gives 1.0; the other way round
// gives -1.0. Arcs count as their chords, and no closing edge is added, so the last point must
// repeat the first.
void LC_Path::computeArea() {
    if (_number < 2) {
        _area = 0;
        return;
    }
    // Products of two coordinates need 63 bits and their running sum more: exact in 128.
    __int128 sum = 0;
    for (int32_t i = 1; i < _number; ++i)
        sum += __int128(int64_t(x[i - 1]) * y[i]) - __int128(int64_t(y[i - 1]) * x[i]);
    _area = static_cast<double>(sum) / 2000000.0;
}

void LC_Path::computeRank() {
    int32_t rank = 1;
    // An outermost contour has rank 1 and each enclosing one adds 1. The limit ends the walk at
    // 501 even if the links form a ring.
    for (LC_Path* p = _enclosing; p && rank <= 500; p = p->_enclosing)
        ++rank;
    _rank = rank;
}

bool LC_Path::createCutTable() {
    if (_table)
        return true;
    bool ok = false;
    _table = poolOrHeapNew<LC_CutTable>(_mem, this, &ok, _mem);
    if (!_table)
        return false;
    // The table object exists even when its constructor reports failure, so it has to be destroyed
    // before _table is cleared.
    if (!ok) {
        deleteCutTable();
        return false;
    }
    return true;
}

void LC_Path::deleteCutTable() {
    if (_table && !_mem)
        delete _table;
    else if (_table)
        _table->~LC_CutTable(); // the pool keeps the table's bytes; its walk memory is heap
    _table = nullptr;
}

bool LC_Path::createPointInfoList() {
    if (_ptinfo)
        return true;
    _ptinfo = poolOrHeapNew<PtrList>(_mem, _mem);
    return _ptinfo != nullptr;
}

bool LC_Path::appendTo(PtrList& list) {
    return list.append(this);
}

LC_Path* LC_Path::finishSubPath(LC_Path* made, bool ok, MemPool* pool) {
    if (!made || !ok)
        return made ? discardMade(made, pool) : nullptr;
    // Measured here rather than in the constructor so that the virtual calls reach the overrides
    // of the class that was made.
    made->computeEnclosing();
    made->computeArea();
    return made;
}

LC_Path* LC_Path::subPath(int32_t from, int32_t to, MemPool* pool) {
    bool ok = false;
    LC_Path* p = poolOrHeapNew<LC_Path>(pool, *this, from, to, &ok, pool);
    return finishSubPath(p, ok, pool);
}

void LC_Path::dump(FILE* f) {
    std::fprintf(f, "============ LC_Path %p =============\n", static_cast<void*>(this));
    std::fprintf(f, "| no. | typ |    x    |    y    |    xc   |    yc   |    r    |\n");
    std::fprintf(f, "|-----|-----|---------|---------|---------|---------|---------|\n");
    for (int32_t i = 0; i < _number; ++i) {
        // Stored kinds are printed, not those kindAt would supply, so a contour without kinds
        // shows a blank column.
        if (xc && typ)
            std::fprintf(f, "|  %3d|  %2d |%6ld   |%6ld   |%6ld   |%6ld   |%6ld   |\n", i, typ[i],
                         long(x[i]), long(y[i]), long(xc[i]), long(yc[i]), long(r[i]));
        else if (typ)
            std::fprintf(f, "|  %3d|  %2d |%6ld   |%6ld   |\n", i, typ[i], long(x[i]), long(y[i]));
        else
            std::fprintf(f, "|  %3d|     |%6ld   |%6ld   |\n", i, long(x[i]), long(y[i]));
    }
    std::fprintf(f, "_max        = %d\n", _max);
    std::fprintf(f, "_number     = %d\n", _number);
    std::fprintf(f, "_rank       = %d\n", _rank);
    std::fprintf(f, "_area       = %f\n", _area);
    std::fprintf(f, "_encl-area  = (%d,%d) (%d,%d)\n", _encl_area.xmin, _encl_area.ymin,
                 _encl_area.xmax, _encl_area.ymax);
    std::fprintf(f, "_own_mem    = %d\n", _own_mem ? 1 : 0);
    std::fprintf(f, "_table      = %p\n", static_cast<void*>(_table));
    std::fprintf(f, "_enclosing  = %p\n", static_cast<void*>(_enclosing));
    std::fprintf(f, "_mem        = %p\n", static_cast<void*>(_mem));
    std::fflush(f);
}

int32_t LC_Path::next(int32_t i) const {
    // Skips the closing point's twin: with 5 points, 3 leads to 4 and 4 leads to 1, since 4 and 0
    // are the same place.
    return i >= _number - 1 ? 1 : i + 1;
}

int32_t LC_Path::prev(int32_t i) const {
    // The mirror of next: with 5 points, 0 leads back to 3.
    return i <= 0 ? _number - 2 : i - 1;
}

int32_t LC_Path::stepIndex(int32_t i, int direction) const {
    if (direction == 1) {
        const int32_t j = next(i);
        // Unlike next, a forward step names the closing point by index 0: with 5 points, 3 leads
        // to 0.
        return j == _number - 1 ? 0 : j;
    }
    if (direction == 0)
        return prev(i);
    return i;
}

void LC_Path::translate(int32_t dx, int32_t dy) {
    for (int32_t i = 0; i < _number; ++i) {
        x[i] += dx;
        y[i] += dy;
        // Centres move with the points; radii do not depend on position.
        if (xc) {
            xc[i] += dx;
            yc[i] += dy;
        }
    }
    _encl_area.xmin += dx;
    _encl_area.xmax += dx;
    _encl_area.ymin += dy;
    _encl_area.ymax += dy;
}

void LC_Path::reverse() {
    const int32_t n = _number;
    if (n <= 0)
        return;
    // The two end kinds belong to the positions, not to the points, and are put back after the
    // arrays are turned.
    const int firstKind = kindAt(0), lastKind = kindAt(n - 1);
    std::reverse(x, x + n);
    std::reverse(y, y + n);
    if (typ)
        std::reverse(typ, typ + n);
    if (xc) {
        std::reverse(xc, xc + n);
        std::reverse(yc, yc + n);
        std::reverse(r, r + n);
        // The sign of a radius carries the sense of the turn, which flips with the direction of
        // travel.
        for (int32_t k = 0; k < n; ++k)
            r[k] = -r[k];
        // Arc data sits at a segment's end point, which was its start before, so it moves up one
        // slot. Radii 0, a, b, c reverse to -c, -b, -a, 0 and end as 0, -c, -b, -a. Going
        // downwards reads each slot before it is overwritten.
        for (int32_t k = n - 1; k >= 1; --k) {
            xc[k] = xc[k - 1];
            yc[k] = yc[k - 1];
            r[k] = r[k - 1];
        }
        xc[0] = yc[0] = r[0] = 0;
    }
    if (typ) {
        typ[0] = static_cast<int16_t>(firstKind);
        typ[n - 1] = static_cast<int16_t>(lastKind);
    }
    _area = -_area;
}

bool isAxisRectangle(const LC_Path& p) {
    if (p._number != 5 || p.x[4] != p.x[0] || p.y[4] != p.y[0])
        return false;
    const int32_t* x = p.x;
    const int32_t* y = p.y;
    // The two cases are a first edge that is vertical and one that is horizontal, so either
    // orientation and any starting corner match. Zero width or height passes too, and kinds and
    // arc data are not looked at.
    return (x[0] == x[1] && x[2] == x[3] && y[0] == y[3] && y[1] == y[2]) ||
           (y[0] == y[1] && y[2] == y[3] && x[0] == x[3] && x[1] == x[2]);
}
