// Graphics stored as plain PDF arrays of polygons (the trap zones of the trap information):
// one direct array of x y numbers in points per item, the closing point not repeated.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "pdf/cos/cos_access.h"

// Reads one item per inner array and skips entries that are no array or hold no full pair; an
// object that is no array leaves the graphic empty.
ObjGraphic::ObjGraphic(CosObj array, PolygonRead read) {
    pdfTry([&] {
        if (CosObjGetType(array) != CosArray)
            return;
        const ASTArraySize n = CosArrayLength(array);
        std::vector<double> xs, ys;
        for (ASTArraySize i = 0; i < n; ++i) {
            CosObj polygon = CosArrayGet(array, i);
            if (CosObjGetType(polygon) != CosArray)
                continue;
            // A number left over without its partner is dropped: 7 numbers make 3 points.
            const ASTArraySize count = CosArrayLength(polygon) / 2;
            if (count == 0)
                continue;
            xs.resize(size_t(count));
            ys.resize(size_t(count));
            for (ASTArraySize k = 0; k < count; ++k) {
                // Anything that is no number reads as 0.
                xs[size_t(k)] = pdfGetNumber(CosArrayGet(polygon, 2 * k)) * MICRONS_PER_POINT;
                ys[size_t(k)] = pdfGetNumber(CosArrayGet(polygon, 2 * k + 1)) * MICRONS_PER_POINT;
            }
            ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(
                new ObjPath(xs.data(), ys.data(), int32_t(count), {.close = true}));
            if (!path->valid())
                continue;
            // A polygon that can be expressed as a box is kept as an ObjBox, any other as the path
            // itself.
            ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(path->asBox(ItemCopy::Shared));
            if (box)
                _items.Add(box.get());
            else
                _items.Add(path.get());
        }
    });
    // If normalising fails, the graphic is emptied, so no half-treated outlines remain; the bounds
    // are taken afterwards from what is left.
    if (read == PolygonRead::Normalised && normalize({.nonzero = true}) != 0)
        clear();
    updateBounds();
}

// The counterpart of the reading constructor: items are turned into paths and their micrometres
// back into points. Items without a valid path are left out.
CosObj ObjGraphic::writePolygons(CosDoc doc, CosStorage storage) const {
    CosObj outer = CosNewArray(doc, storage == CosStorage::Indirect, ASTArraySize(itemCount()));
    for (ObjGeom* item : itemVector()) {
        ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Shared));
        if (!path || !path->valid())
            continue;
        const LC_BPath& p = *path->path();
        int32_t n = p._number;
        // A square stored with 5 points is written with 4, that is 8 numbers; the constructor
        // closes it again.
        if (n > 1 && p.x[n - 1] == p.x[0] && p.y[n - 1] == p.y[0])
            --n; // the closing point is not repeated
        CosObj polygon = CosNewArray(doc, false, ASTArraySize(std::max(n * 2, 0)));
        auto number = [&](int32_t micrometres) {
            // Fixed numbers count in 1/65536 point: 25400 micrometres are 72 points, stored as
            // 4718592.
            double f = std::round(double(micrometres) * POINTS_PER_MICRON * 65536.0);
            // The host's fixed numbers hold magnitudes up to 32767 points.
            f = std::clamp(f, -32767.0 * 65536.0, 32767.0 * 65536.0);
            return CosNewFixed(doc, false, static_cast<ASFixed>(f));
        };
        for (int32_t k = 0; k < n; ++k) {
            CosArrayPut(polygon, ASTArraySize(2 * k), number(p.x[k]));
            CosArrayPut(polygon, ASTArraySize(2 * k + 1), number(p.y[k]));
        }
        // Appending at the current length leaves no gap where an item was skipped.
        CosArrayPut(outer, CosArrayLength(outer), polygon);
    }
    return outer;
}
