// The layout update after the variable marks, over the sheets made with the current parameter
// set: the print-layout signature alone when it holds sheets, else every signature.
#include "imposition/impo_layout_update.h"

#include <algorithm>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"

namespace RIRI {

namespace {

constexpr int32_t kImpoInfoTextKind = 4;
constexpr int32_t kImpoControlStripKind = 5;
constexpr int32_t kImpoPDFMarkKind = 6;

template <class F>
void forSelectedImpoSheets(const ImpoDataRec& params, ImpoOutputRec& result, F visit) {
    const std::wstring& name = params.PrintLayout.LayoutRef.name;
    auto walk = [&](ImpoSignatureRec& sig) {
        for (int32_t j = 0; j < sig.numSheets; ++j) {
            ImpoSheetRec& sheet = impoAt(sig.vSheets, j);
            if (sheet.Info.layoutName == name)
                visit(sheet);
        }
    };
    if (!result.PrintLayout.Sig.vSheets.empty()) {
        walk(result.PrintLayout.Sig);
        return;
    }
    for (ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        walk(sig);
}

void recomputeImpoObjectsBox(ImpoSurfaceRec& half) {
    if (half.vPlacedObjects.empty())
        return;
    std::copy(half.vPlacedObjects.front().clipRect, half.vPlacedObjects.front().clipRect + 4,
              half.allObjectsBox);
    for (const PlacedObjectRec& o : half.vPlacedObjects)
        uniteRect(half.allObjectsBox, o.clipRect);
}

void intersectImpoBox(double box[4], const double with[4]) {
    box[0] = std::max(box[0], with[0]);
    box[1] = std::max(box[1], with[1]);
    box[2] = std::min(box[2], with[2]);
    box[3] = std::min(box[3], with[3]);
}

// The object followed by the translation M: its matrix and its three boxes.
void moveImpoObject(PlacedObjectRec& o, const double M[6]) {
    _concat(o.ctm, M);
    _transRect(o.clipRect, M, RectOrder::AsMapped);
    _transRect(o.rect, M, RectOrder::AsMapped);
    _transRect(o.rect2, M, RectOrder::AsMapped);
}

// The info-text object's text box from its position and the measured text.
void placeImpoInfoText(PlacedObjectRec& o, int32_t rotation, double W, double T, double off,
                       bool down, const double sheetBox[4]) {
    double* b = o.Details.markBox;
    const double x = o.ctm[4], y = o.ctm[5];
    switch (rotation) {
    case 0:
        b[0] = x, b[2] = x + W;
        b[1] = y + off;
        b[3] = down ? b[1] - T : b[1] + T;
        o.ctm[5] = y + off;
        break;
    case 1:
        b[0] = x, b[2] = x + off + T;
        b[1] = y;
        b[3] = down ? y - W : y + W;
        o.ctm[4] = x + off + T;
        break;
    case 2:
        b[0] = x - W, b[2] = x;
        b[1] = y;
        b[3] = down ? y - (off + T) : y + (off + T);
        o.ctm[5] = b[3];
        break;
    case 3:
        b[0] = x - (off + T), b[2] = x;
        b[1] = y;
        b[3] = down ? y + W : y - W;
        o.ctm[4] = x - (off + T);
        break;
    default:
        return;
    }
    std::copy(b, b + 4, o.clipRect);
    intersectImpoBox(o.clipRect, sheetBox);
}

// A page proof's text at the foot (axis 1) or the left (axis 0) clear of what the half shows:
// marks set about the page (cut marks, the bleed's edge) reach further out than the text's
// height, and the objects move on until they stand beyond the text.
void clearImpoInfoText(ImpoSurfaceRec& half, int axis) {
    bool text = false, others = false;
    double reach = 0, low = 0;
    for (const PlacedObjectRec& o : half.vPlacedObjects) {
        const double* c = o.clipRect;
        if (o.Details.markKind == kImpoInfoTextKind) {
            const double end = o.Details.markBox[axis + 2];
            reach = text ? std::max(reach, end) : end;
            text = true;
        } else if (c[2] > c[0] && c[3] > c[1]) {
            low = others ? std::min(low, c[axis]) : c[axis];
            others = true;
        }
    }
    if (!text || !others || low >= reach)
        return;
    double M[6] = {1, 0, 0, 1, 0, 0};
    M[4 + axis] = reach - low;
    for (PlacedObjectRec& o : half.vPlacedObjects)
        if (o.Details.markKind != kImpoInfoTextKind)
            moveImpoObject(o, M);
    recomputeImpoObjectsBox(half);
}

} // namespace

void impoMoveLayoutForInfoText(ImpoDataRec& params, ImpoOutputRec& result, double fw, double ft,
                               double bw, double bt) {
    DBG_TRACE_SCOPE("ImpoDataWriter::put");
    ImpoLayoutParams& L = params.PrintLayout;
    const TextMarkParams& info = L.Marks.InfoText;
    const ColorBarParams& strip = L.Marks.ColorBar;
    const int32_t rotation = info.rotation;
    const bool proof = L.pageProofer != 0;
    const bool grow = proof && !info.infoTextMethod.empty();
    double M[6] = {1, 0, 0, 1, 0, 0};
    double s = 0, off = 0;
    if (grow) {
        s = ft;
        if (rotation == 0) {
            off = -info.position[1];
            s = ft + off;
            M[5] = s;
        } else if (rotation == 1) {
            off = -info.position[0];
            s = ft + off;
            M[4] = s;
        }
    }
    const bool down = result.viewMode == 1;
    forSelectedImpoSheets(params, result, [&](ImpoSheetRec& sheet) {
        if (grow && (rotation == 0 || rotation == 1)) {
            const int k = rotation == 0 ? 3 : 2;
            sheet.Front.mediaBox[k] += s;
            sheet.Front.surfaceRect[k] += s;
            if (rotation == 0)
                L.ExposingWindow.height += s;
            else
                L.ExposingWindow.width += s;
            sheet.Back.mediaBox[k] += s;
            sheet.Back.surfaceRect[k] += s;
        }
        for (int side = 0; side < 2; ++side) {
            ImpoSurfaceRec& half = side == 0 ? sheet.Front : sheet.Back;
            const double W = side == 0 ? fw : bw, T = side == 0 ? ft : bt;
            bool first = true;
            for (PlacedObjectRec& o : half.vPlacedObjects) {
                if (o.Details.markKind == kImpoInfoTextKind) {
                    placeImpoInfoText(o, rotation, W, T, off, down, half.mediaBox);
                } else if (proof) {
                    const bool pdfMarkHeld = o.Details.markKind == kImpoPDFMarkKind &&
                                             rotation == 1 && strip.rotation == 1;
                    if (pdfMarkHeld) {
                        if (side == 0 && strip.flags[3])
                            sheet.Front.surfaceRect[0] -= M[4];
                    } else if (side == 1 && L.spreadAxis == 1) {
                        // Work and tumble: the back's own info-text position.
                        double B[6] = {1, 0, 0, 1, 0, 0};
                        const bool again = o.Details.markKind == kImpoControlStripKind ||
                                           o.Details.pdfMarkIndex >= 0;
                        if (rotation == 1) {
                            B[4] = s - info.position[2];
                            if (again)
                                B[4] += info.position[2];
                        } else if (rotation == 0) {
                            B[5] = s - info.position[3];
                            if (again)
                                B[5] += info.position[3];
                        }
                        moveImpoObject(o, B);
                    } else {
                        moveImpoObject(o, M);
                    }
                }
                if (first)
                    std::copy(o.clipRect, o.clipRect + 4, half.allObjectsBox);
                else
                    uniteRect(half.allObjectsBox, o.clipRect);
                first = false;
            }
            // A page proof's sheet is its objects with the text beside them. A press sheet keeps
            // its medium with everything placed on it: cut to its objects alone, the sheet lost
            // the margins its marks stand in and its MediaBox was no longer the ticket's Media.
            if (proof) {
                intersectImpoBox(half.surfaceRect, half.allObjectsBox);
            } else {
                const double* m = half.mediaBox;
                const bool medium = m[2] > m[0] && m[3] > m[1];
                const bool objects = !half.vPlacedObjects.empty();
                double keep[4];
                std::copy(medium ? m : half.allObjectsBox, (medium ? m : half.allObjectsBox) + 4,
                          keep);
                if (medium && objects)
                    uniteRect(keep, half.allObjectsBox);
                if (medium || objects)
                    intersectImpoBox(half.surfaceRect, keep);
            }
        }
    });
}

void impoMoveLayoutForControlStrip(ImpoDataRec& params, ImpoOutputRec& result) {
    DBG_TRACE_SCOPE("ImpoDataWriter::put");
    const ImpoLayoutParams& L = params.PrintLayout;
    const TextMarkParams& info = L.Marks.InfoText;
    const ColorBarParams& strip = L.Marks.ColorBar;
    const bool proof = L.pageProofer != 0;
    double M[6] = {1, 0, 0, 1, 0, 0};
    if (proof && !strip.name.empty()) {
        double s = strip.Bar.fieldSize[1];
        if (!info.infoTextMethod.empty() && info.rotation == 1)
            s += info.position[2];
        s = std::max(s, 0.0);
        if (strip.rotation == 0)
            M[5] = -s;
        else if (strip.rotation == 1)
            M[4] = s;
    }
    forSelectedImpoSheets(params, result, [&](ImpoSheetRec& sheet) {
        recomputeImpoObjectsBox(sheet.Front);
        for (PlacedObjectRec& o : sheet.Back.vPlacedObjects)
            if (proof && o.Details.markKind != kImpoControlStripKind &&
                o.Details.markKind != kImpoInfoTextKind)
                moveImpoObject(o, M);
        recomputeImpoObjectsBox(sheet.Back);
    });
}

void impoUpdateObjectBoxes(ImpoDataRec& params, ImpoOutputRec& result) {
    forSelectedImpoSheets(params, result, [](ImpoSheetRec& sheet) {
        recomputeImpoObjectsBox(sheet.Front);
        recomputeImpoObjectsBox(sheet.Back);
    });
}

void impoFitPageProofSheets(ImpoDataRec& params, ImpoOutputRec& result) {
    DBG_TRACE_SCOPE("ImpoDataWriter::put");
    if (params.PrintLayout.pageProofer == 0)
        return;
    // The media-fit passes of the run measure the sheet before the marks are sized, and marks
    // set from the sheet's edges (cut marks left of the page, the strip over it) may still
    // stand off that sheet: the sheet is made the box of what it shows.
    //
    // The text's own box: its clip was cut to the half's sheet box, which on the back is the
    // front's mirror and not where the back's objects stand.
    auto shownBox = [](const PlacedObjectRec& o) {
        return o.Details.markKind == kImpoInfoTextKind ? o.Details.markBox : o.clipRect;
    };
    auto objectsBox = [&](const ImpoSurfaceRec& half, double box[4]) {
        bool any = false;
        for (const PlacedObjectRec& o : half.vPlacedObjects) {
            const double* c = shownBox(o);
            if (!(c[2] > c[0] && c[3] > c[1]))
                continue;
            if (!any)
                std::copy(c, c + 4, box);
            else
                uniteRect(box, c);
            any = true;
        }
        return any;
    };
    // A strip along the top goes above everything else its side shows (the cut marks are
    // set after it), the information line aside, which stands at the foot.
    const bool stripOnTop = params.PrintLayout.Marks.ColorBar.rotation == 0;
    const double gap = std::max(params.PrintLayout.Marks.ColorBar.position[1], 0.0);
    auto raiseStrip = [&](ImpoSurfaceRec& half) {
        bool others = false, strips = false;
        double top = 0, low = 0;
        for (const PlacedObjectRec& o : half.vPlacedObjects) {
            const double* c = o.clipRect;
            if (!(c[2] > c[0] && c[3] > c[1]) || o.Details.markKind == kImpoInfoTextKind)
                continue;
            if (o.Details.markKind == kImpoControlStripKind) {
                low = strips ? std::min(low, c[1]) : c[1];
                strips = true;
            } else {
                top = others ? std::max(top, c[3]) : c[3];
                others = true;
            }
        }
        if (!others || !strips || low >= top + gap)
            return;
        const double M[6] = {1, 0, 0, 1, 0, top + gap - low};
        for (PlacedObjectRec& o : half.vPlacedObjects)
            if (o.Details.markKind == kImpoControlStripKind)
                moveImpoObject(o, M);
    };
    const TextMarkParams& info = params.PrintLayout.Marks.InfoText;
    const bool textAside = !info.infoTextMethod.empty() && result.viewMode != 1 &&
                           (info.rotation == 0 || info.rotation == 1);
    forSelectedImpoSheets(params, result, [&](ImpoSheetRec& sheet) {
        if (textAside) {
            clearImpoInfoText(sheet.Front, info.rotation == 0 ? 1 : 0);
            clearImpoInfoText(sheet.Back, info.rotation == 0 ? 1 : 0);
        }
        if (stripOnTop) {
            raiseStrip(sheet.Front);
            raiseStrip(sheet.Back);
        }
        double front[4], back[4];
        const bool hasFront = objectsBox(sheet.Front, front);
        const bool hasBack = objectsBox(sheet.Back, back);
        if (!hasFront)
            return;
        // Both sides of a sheet are one size.
        double w = front[2] - front[0], h = front[3] - front[1];
        if (hasBack) {
            w = std::max(w, back[2] - back[0]);
            h = std::max(h, back[3] - back[1]);
        }
        // Both halves are placed from the sheet's own corner, the front's: the back's sheet box
        // is its mirror and not where its objects stand.
        const double x = sheet.Front.mediaBox[0], y = sheet.Front.mediaBox[1];
        const double sheetBox[4] = {x, y, x + w, y + h};
        auto fit = [&](ImpoSurfaceRec& half, const double box[4]) {
            const double M[6] = {1, 0, 0, 1, x - box[0], y - box[1]};
            for (PlacedObjectRec& o : half.vPlacedObjects) {
                moveImpoObject(o, M);
                if (o.Details.markKind == kImpoInfoTextKind) {
                    _transRect(o.Details.markBox, M, RectOrder::AsMapped);
                    std::copy(o.Details.markBox, o.Details.markBox + 4, o.clipRect);
                    intersectImpoBox(o.clipRect, sheetBox);
                }
            }
            std::copy(sheetBox, sheetBox + 4, half.surfaceRect);
            recomputeImpoObjectsBox(half);
        };
        fit(sheet.Front, front);
        std::copy(sheetBox, sheetBox + 4, sheet.Front.mediaBox);
        if (hasBack)
            fit(sheet.Back, back);
        double* b = sheet.Back.mediaBox;
        b[2] = b[0] + w;
        b[3] = b[1] + h;
    });
}

} // namespace RIRI
