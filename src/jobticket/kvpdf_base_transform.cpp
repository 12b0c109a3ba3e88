// General transforms of the layout (transform_Layout, with the reduce-to-fit scale) and the
// application of a finished Tile resource (tile_Layout).
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;
using namespace kvlayout;

// Applies the matrix of a side to its objects and boxes, then scales the sheet's media to match.
// Under size policy 2 it first works out a reduction to fit and hands that back through the
// caller's matrices and the fit scales in params.
bool KvPDF_Base::transform_Layout(double frontMatrix[6], double backMatrix[6],
                                  LayoutModificationParams& params) {
    constexpr const char* kName = "KvPDF_Base::transform_Layout";
    DBG_TRACE_SCOPE(kName);
    // M holds the matrix of the side handled last. It starts as the front matrix so that a sheet
    // whose surfaces have no recognised side can still be mapped.
    double M[6];
    std::copy(frontMatrix, frontMatrix + 6, M);
    if (!jdfDoc || layout.isNull())
        return true;
    const bool saveMarks = notAutoImposer(*jdfDoc);
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        const JDFSheet& sheet = visit.sheet;
        // Scaling factors other than 1 take precedence over fitting. The first surface's contents
        // box stands for the whole sheet, so a sheet without surfaces cannot be measured. The box
        // is read before the mapping below changes it.
        if (!visit.surfaces.empty() && params.sizePolicy == 2 && params.scalingX == 1 &&
            params.scalingY == 1) {
            double box[4] = {0, 0, 0, 0};
            readInheritedRect(visit.surfaces[0], "SurfaceContentsBox", box);
            const double w = box[2] - box[0], h = box[3] - box[1];
            // The margin is taken off at both edges: a media width of 595 with a margin of 10
            // leaves 575.
            const double roomX = params.media.dimensionX - 2 * params.printerMargin;
            const double roomY = params.media.dimensionY - 2 * params.printerMargin;
            // Without a size or without room on the media no scale exists: the sheet stays.
            if (w <= 0 || h <= 0 || roomX <= 0 || roomY <= 0) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Sheet '" << sheet.GetInheritedAttribute("Name") << "' (" << w << " x "
                                    << h << ") cannot be fitted to Media " << params.media.name
                                    << " (" << roomX << " x " << roomY
                                    << " inside the margins); it is left as it is");
                // This skips the whole sheet, including the matrices the caller supplied, so its
                // objects, boxes and media stay unchanged.
                continue;
            }
            if (w > roomX)
                params.fitScaleX = roomX / w;
            if (h > roomY)
                params.fitScaleY = roomY / h;
            // One factor for both axes keeps the proportions. With room 575 x 822, a 1150 x 1000
            // sheet gives 0.5 and 0.822; 0.5 is used and the content becomes 575 x 500. The
            // diagonal entries alone are replaced, so the caller's translation remains.
            const double s = std::min(params.fitScaleX, params.fitScaleY);
            frontMatrix[0] = frontMatrix[3] = s;
            backMatrix[0] = backMatrix[3] = s;
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "Scaling down content of '" << sheet.GetInheritedAttribute("Name") << "' ("
                                                  << w << " x " << h << ") by " << s * 100
                                                  << "% to fit Media " << params.media.name);
        }
        for (const JDFSurface& surface : visit.surfaces) {
            if (surface.HasAttribute("Side")) {
                const WString side = surface.GetAttribute("Side");
                const double* chosen = side == "Front"  ? frontMatrix
                                       : side == "Back" ? backMatrix
                                                        : nullptr;
                if (chosen) {
                    std::copy(chosen, chosen + 6, M);
                    for (KElement o : surface.GetPlacedObjects())
                        movePlacedObject(o, sheet, M, saveMarks, nullptr);
                }
            }
            mapRect(surface, "SurfaceContentsBox", M, RectOrder::AsMapped);
            mapRect(surface, "KVX:CMMBox", M, RectOrder::AsMapped);
        }
        // The sheet's box has no side of its own and follows the side handled last.
        mapRect(sheet, "SurfaceContentsBox", M, RectOrder::AsMapped);
        double mw = 0, mh = 0, ox, oy;
        getSheetMediaSizeAndOffset(sheet, mw, mh, ox, oy, params, SheetMedia::AsLaidOut);
        // The media takes the scale but not the translation, so a pure shift leaves its size as it
        // was.
        setSheetMediaDimension(sheet, M[0] * mw, M[3] * mh, MediaKind::NonPaper);
    }
    return true;
}

// Splits the surfaces into one TileID partition for each tile that has an ID. A partition receives
// copies of the objects that overlap the tile, cut and moved into tile coordinates, followed by
// the tile's own marks. Without Tile elements the layout is left alone.
bool KvPDF_Base::tile_Layout() {
    DBG_TRACE_SCOPE("KvPDF_Base::tile_Layout");
    if (!jdfDoc || layout.isNull())
        return true;
    std::vector<KElement> tiles;
    JDFResource tile = KvJDF_GetResource(*jdfDoc, "Tile", WString(), "Input");
    if (!tile.isNull())
        tiles = tile.GetResourceRoot().GetChildElements("Tile");
    if (tiles.empty())
        return true;
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        for (JDFSurface surface : visit.surfaces) {
            // The objects are collected before partitions are added below the surface, so copies
            // made for one tile are not taken as originals for the next.
            const std::vector<KElement> objects = surface.GetPlacedObjects();
            for (const KElement& T : tiles) {
                if (!T.HasAttribute("TileID"))
                    continue;
                JDFResource N = surface.AddPartition("TileID", T.GetAttribute("TileID"));
                double TC[4] = {0, 0, 0, 0};
                const bool tileClip = readRect(T, "ClipBox", TC);
                double R[6];
                if (!readMatrix(T, "CTM", R))
                    continue;
                // Starting at -1 makes the offset for tile marks zero when the surface has no
                // numbered marks. With surface marks numbered up to 3, a tile mark with Ord 0
                // becomes 4. Marks outside the tile count as well, because the number is read
                // before the overlap test.
                int maxOrd = -1;
                for (const KElement& O : objects) {
                    if (isMarkObject(O) && O.HasAttribute("Ord"))
                        maxOrd = std::max(maxOrd, O.GetIntAttribute("Ord"));
                    double C[4], I[4];
                    if (!readRect(O, "ClipBox", C) || !intersectRect(I, C, TC))
                        continue;
                    KElement copy = N.CopyElement(O);
                    // The cut is made in surface coordinates and the result is then mapped. An
                    // object 0 0 400 400 in a tile 300 0 600 400 leaves 300 0 400 400; a matrix
                    // that moves by -300 makes this 0 0 100 400.
                    _transRect(I, R, RectOrder::AsMapped);
                    writeRect(copy, "ClipBox", I);
                    // An object without a CTM stands at the identity, moved into the tile.
                    double ctm[6] = {1, 0, 0, 1, 0, 0};
                    readMatrix(O, "CTM", ctm);
                    concatCTM(ctm, R);
                    writeMatrix(copy, "CTM", ctm);
                }
                for (const KElement& mark : T.GetChildElements("MarkObject")) {
                    KElement copy = N.CopyElement(mark);
                    mapRect(copy, "ClipBox", R, RectOrder::AsMapped);
                    if (copy.HasAttribute("Ord"))
                        copy.SetIntAttribute("Ord", copy.GetIntAttribute("Ord") + maxOrd + 1);
                    double ctm[6];
                    // Unlike a placed object, a tile mark without a CTM is not given one.
                    if (readMatrix(copy, "CTM", ctm)) {
                        concatCTM(ctm, R);
                        writeMatrix(copy, "CTM", ctm);
                    }
                }
                double mapped[4] = {0, 0, 0, 0};
                if (tileClip) {
                    std::copy(TC, TC + 4, mapped);
                    _transRect(mapped, R, RectOrder::AsMapped);
                    writeRect(N, "SurfaceContentsBox", mapped);
                    // The surface and the sheet take the box of the current tile as well, so after
                    // several tiles they hold that of the last tile with a clip box, while the
                    // partitions keep their own.
                    writeRect(surface, "SurfaceContentsBox", mapped);
                    writeRect(visit.sheet, "SurfaceContentsBox", mapped);
                }
                double cmm[4];
                if (readRect(surface, "KVX:CMMBox", cmm)) {
                    double cut[4];
                    intersectRect(cut, cmm, mapped);
                    // The cut box goes to the partition alone. The surface keeps its full box,
                    // which the next tile needs for its own cut.
                    writeRect(N, "KVX:CMMBox", cut);
                }
            }
        }
    }
    return true;
}
