// libFuzzer target: the path kernel's booleans over any two sets of straight contours. The
// first bytes choose the operation, the contour class (Bezier or line-and-arc), the flags of
// the combination and a scale (1 to 4,096 units a step: both the integer grid's slivers and
// coordinates too large for the repeat on a finer grid are reached); the rest are the
// contours: a count, then 16-bit coordinates. Contours that do not close (all their points on one) are
// left out, as callers leave them out. Any combination answers one of its codes; a successful
// one gives closed contours inside the operands' bounds (within the slack of its repairs). The
// contours may cross themselves (the kernel hands untouched ones over as they are), so their
// areas are not judged here; the tests judge areas on simple operands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "base/mem_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

namespace {

// The bytes, read from the front; 0 once they run out.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int next() { return at < size ? data[at++] : 0; }
    int next16() { return int16_t(uint16_t(next()) | uint16_t(next() << 8)); }
    bool done() const { return at >= size; }
};

struct Box {
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    void grow(double x, double y) {
        if (x0 > x1) {
            x0 = x1 = x;
            y0 = y1 = y;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// Up to four contours of 3..64 points; arc contours with fitted arcs where the points allow.
LC_PathSet* readSet(Reader& in, MemPool* pool, bool arcClass, int32_t scale, Box* box) {
    LC_PathSet* s = new (pool->take(sizeof(LC_PathSet))) LC_PathSet(pool);
    const int contours = 1 + in.next() % 4;
    for (int c = 0; c < contours && !in.done(); ++c) {
        const int n = 3 + in.next() % 62;
        bool ok = false;
        LC_Path* p = arcClass ? new (pool->take(sizeof(LC_Path)))
                                    LC_Path(LC_Path::Arcs::With, &ok, n + 2, pool)
                              : static_cast<LC_Path*>(new (pool->take(sizeof(LC_BPath)))
                                                          LC_BPath(&ok, n + 2, pool));
        if (!ok)
            return s;
        int32_t x0 = 0, y0 = 0;
        for (int i = 0; i < n; ++i) {
            const int32_t x = in.next16() * scale, y = in.next16() * scale;
            if (i == 0) {
                x0 = x;
                y0 = y;
            }
            box->grow(x, y);
            const int kind = i == 0 ? PT_START : PT_CORNER;
            if (arcClass)
                p->appendArcPoint(x, y, kind, 0, 0, 0);
            else
                p->addPoint(x, y, kind, {});
        }
        if (arcClass)
            p->appendArcPoint(x0, y0, PT_CORNER, 0, 0, 0);
        else
            p->addPoint(x0, y0, PT_CORNER, {});
        p->computeEnclosing();
        p->computeArea();
        // as callers hand contours over: closed, with a point besides the closing one
        if (p->isClosed() && p->_number >= 4)
            s->append(p);
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const int mode = in.next();
    const int kind = mode % 3;
    const bool arcClass = (mode / 3) % 2 == 1;
    const bool matchIdentical = (mode & 0x20) == 0;
    const bool resolveContacts = (mode & 0x40) == 0;
    const bool markOwners = (mode & 0x80) != 0;
    // 1, 16, 256 or 4096 units per coordinate step: spans up to 1.3e8 units
    const int32_t scale = int32_t(1) << (4 * (in.next() % 4));
    constexpr size_t kPool = size_t(64) << 20;
    static std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPool]);
    MemPool pool;
    pool.buffer = buffer.get();
    pool.capacity = int32_t(kPool);
    Box box;
    LC_PathSet* a = readSet(in, &pool, arcClass, scale, &box);
    LC_PathSet* b = readSet(in, &pool, arcClass, scale, &box);
    LC_PathSet* r = nullptr;
    const int code = a->combine(*b, kind, &r, &pool,
                                {.matchIdentical = matchIdentical,
                                 .resolveContacts = resolveContacts,
                                 .markOwners = markOwners});
    if (code < 0 || code > 6)
        std::abort();
    if (code != 0 || !r)
        return 0;
    // The repairs move contours by a few units; a result never reaches far past the operands.
    const double slack = 64.0 * scale + 64;
    r->forEach([&](LC_Path* p) {
        if (!p->isClosed())
            std::abort();
        for (int32_t i = 0; i < p->_number; ++i)
            if (p->x[i] < box.x0 - slack || p->x[i] > box.x1 + slack ||
                p->y[i] < box.y0 - slack || p->y[i] > box.y1 + slack)
                std::abort();
    });
    return 0;
}
