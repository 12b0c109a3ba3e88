/*
 * Binds the polygon editor to the host's page view and moves contours between the editor and
 * graphic objects. Key and modifier queries are answered from host state, and drawing sets the
 * view's colour before the shared code runs. Import turns a graphic's items into polygons first
 * and hands them to the kernel only once all have converted. Export goes the other way: each
 * polygon is rebuilt as an integer contour in a scratch arena, gathered in a set, and made into a
 * new graphic. Objects placed in the arena are destroyed by hand, since the arena only supplies
 * memory.
 */
#include "view/cpe_app_if_pdf.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "fpsdk/calls.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "view/cpe_dc_pdf.h"

cPE_App_IF_PDF::cPE_App_IF_PDF(cPE_CoordTrans* coordTrans) : cPE_App_IF(coordTrans, 10) {}

int cPE_App_IF_PDF::TranslateKey(int key) {
    return key == 127 ? 46 : 0;
}

int cPE_App_IF_PDF::AuxQuery(int) {
    return 0;
}

// The host's flags are ignored; Shift is asked for at the moment of the call, so the answer
// follows the keyboard and not the event.
int cPE_App_IF_PDF::TranslateModifiers(int) {
    return (AVSysGetModifiers() & AV_SHIFT) ? 16 : 0;
}

void cPE_App_IF_PDF::OnMouseMove(int flags, double x, double y) {
    cPE_App_IF::OnMouseMove(TranslateModifiers(flags), x, y);
}

void cPE_App_IF_PDF::Draw(cPE_DC& dc, const tGT_Rect* clip) {
    // The cast is unchecked, so this interface may only be given a cPE_DC_PDF.
    auto& pdf = static_cast<cPE_DC_PDF&>(dc);
    AVPageViewSetColor(pdf.pageView, &pdf.colour);
    cPE_App_IF::Draw(dc, clip);
}

// Key 127 counts as handled even when nothing was selected to delete.
bool cPE_App_IF_PDF::OnKey(int key) {
    if (key != 127)
        return false;
    DeleteSelection();
    return true;
}

namespace {

// The contour of one item in the arena; its destructor must run before the arena is reused.
struct PooledPath {
    LC_Path* path = nullptr;
    ~PooledPath() {
        if (path)
            path->~LC_Path();
    }
};

} // namespace

bool AddPolygonsFromGraphic(cPE_App_IF& appIF, const ObjGraphic& graphic) {
    MemPool arena = scratchPool();
    // Every contour becomes a polygon before any is added, so that a refused graphic leaves
    // the editor as it was.
    std::vector<std::unique_ptr<cPE_Polygon>> polygons;
    const int32_t count = graphic.itemCount();
    for (int32_t i = 0; i < count; ++i) {
        // Reuses the whole arena for each item. The previous item's PooledPath has left scope by
        // now, so its destructor has already run on intact memory.
        arena.used = 0;
        PooledPath item;
        item.path = graphic.itemAt(i)->toLCPath(ItemCopy::Shared, &arena);
        if (!item.path)
            return false;
        const LC_Path& c = *item.path;
        int32_t n = c._number;
        if (n <= 0)
            continue;
        // The comparison is exact. A square stored as 5 points with the last equal to the first
        // gives closed and n = 4, because the outline flag replaces the repeated point; two equal
        // points stay an open contour.
        const bool closed = n > 2 && c.x[0] == c.x[n - 1] && c.y[0] == c.y[n - 1];
        if (closed)
            --n;
        auto* points = static_cast<tPE_Point*>(arena.take(int32_t(sizeof(tPE_Point)) * n));
        if (!points || int64_t(sizeof(tPE_Point)) * n > INT32_MAX)
            return false;
        for (int32_t k = 0; k < n; ++k) {
            // Arena memory is raw, so each point is constructed before its fields are set.
            new (&points[k]) tPE_Point();
            points[k].x = c.x[k];
            points[k].y = c.y[k];
            points[k].kind = c.kindAt(k) == PT_CURVE ? 1 : 0;
        }
        try {
            polygons.push_back(std::make_unique<cPE_Polygon>(
                n, points, closed ? cPE_Polygon::Outline::Closed : cPE_Polygon::Outline::Open));
        } catch (const cPE_PointArrayError&) {
            return false;
        }
    }
    // Ownership passes to the kernel here. The last polygon added ends as the current one.
    for (auto& p : polygons)
        appIF.AddPolygonObject(p.release());
    appIF.UpdateSelection();
    return true;
}

namespace {

// Clamps before converting, because a double outside the int32_t range has no defined conversion:
// 3e9 becomes 2147483000.
int32_t roundPoint(double v) {
    return int32_t(roundAway(std::clamp(v, -2147483000.0, 2147483000.0)));
}

// The contour of one exported polygon in the arena; null when it does not fit.
LC_BPath* exportContour(const std::vector<tPE_Point>& points, bool closed, bool closeAll,
                        MemPool& arena) {
    const int32_t n = int32_t(points.size());
    void* mem = arena.take(int32_t(sizeof(LC_BPath)));
    if (!mem)
        return nullptr;
    bool ok = false;
    auto* c = new (mem) LC_BPath(&ok, 2 * n + 2, &arena);
    // No reduction: the editor's points go out as the user placed them.
    for (int32_t k = 0; ok && k < n; ++k) {
        // The first point is a start whatever its kind, so kinds 0, 1, 1, 0 go out as start,
        // curve, curve, corner.
        const int code = k == 0 ? PT_START : points[size_t(k)].kind == 1 ? PT_CURVE : PT_CORNER;
        ok =
            c->addPoint(roundPoint(points[size_t(k)].x), roundPoint(points[size_t(k)].y), code, {});
    }
    const int32_t m = c->_number;
    if (ok && m > 0) {
        // A contour ending on a control point lacks the end of its last curve, so the first point
        // is repeated as that end even for an open polygon. Otherwise a corner closes it, but only
        // with more than 2 points and when the ends differ: a closed square of 4 points gets a
        // fifth.
        if (c->kindAt(m - 1) == PT_CURVE)
            ok = c->addPoint(c->x[0], c->y[0], PT_CURVE_END, {});
        else if ((closed || closeAll) && m > 2 &&
                 (c->x[0] != c->x[m - 1] || c->y[0] != c->y[m - 1]))
            ok = c->addPoint(c->x[0], c->y[0], PT_CORNER, {});
    }
    if (!ok) {
        c->~LC_BPath();
        return nullptr;
    }
    return c;
}

} // namespace

ObjGraphic* ExportPolygonsAsGraphic(cPE_App_IF& appIF, ExportedContours contours) {
    const bool closeAll = contours == ExportedContours::Closed;
    std::vector<int> counts;
    appIF.kernel.PointCounts(counts);
    // max_element on an empty list gives no element to read, hence the separate zero.
    const int largest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    std::vector<tPE_Point> points;
    points.reserve(size_t(largest));
    MemPool arena = scratchPool();
    LC_PathSet* set = newPoolSet(&arena);
    if (!set)
        return nullptr;
    bool failed = false;
    for (size_t i = 0; i < counts.size() && !failed; ++i) {
        bool closed = false;
        appIF.kernel.ExportPolygon(int(i), points, closed);
        LC_BPath* c = exportContour(points, closed, closeAll, arena);
        if (!c) {
            failed = true;
            break;
        }
        const int32_t m = c->_number;
        // Tested on the rounded contour, not on the polygon's flag. With Closed, a two-point line
        // fails m >= 3 and is dropped without failing the export.
        const bool isClosed = m >= 3 && c->x[0] == c->x[m - 1] && c->y[0] == c->y[m - 1];
        if (m == 0 || (closeAll && !isClosed)) {
            c->~LC_BPath();
            continue;
        }
        c->computeEnclosing();
        c->computeArea();
        // A contour the set did not take is destroyed here; those it took are left to the set's
        // clear below.
        if (!set->append(c)) {
            c->~LC_BPath();
            failed = true;
        }
    }
    ObjGraphic* graphic = nullptr;
    // Built while the set and its contours still exist in the arena; they are torn down right
    // after, on failure too.
    if (!failed && set->count > 0)
        graphic = new ObjGraphic(*set, ObjGraphic::Ranks::FromSet);
    set->clear(true);
    set->~LC_PathSet();
    return graphic;
}
