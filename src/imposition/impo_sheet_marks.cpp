// The sheet-level marks of a calculated sheet: information text, colour control strips and
// colour pickers (with their repeats along the edge), PDF marks, register marks around the
// grid, the sheet lay and the pull lays, placed from the sheet's media box, the press's
// imaging area, the signature margins and the grid's cut blocks.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"

namespace RIRI {

namespace {

constexpr double kRegisterWidth = 19.84251968503937;  // 7 mm
constexpr double kRegisterHeight = 28.34645669291339; // 10 mm
constexpr double kPickerLine = 14.173228346456694;    // 5 mm

double pullLayDefault(const std::wstring& type, bool width, double value) {
    if (type == L"1")
        return width ? 39.68503937007874 : 119.05511811023624;
    if (type == L"2")
        return width ? 11.338582677165354 : 102.0472440944882;
    if (type == L"3")
        return width ? 22.677165354330707 : 119.05511811023624;
    return value;
}

void moveMarkRect(PlacedObjectRec& po, double dx, double dy) {
    po.rect[0] += dx;
    po.rect[2] += dx;
    po.rect[1] += dy;
    po.rect[3] += dy;
}

void placeMarkAt(PlacedObjectRec& po, double x1, double y1, double w, double h) {
    po.rect[0] = x1;
    po.rect[1] = y1;
    po.rect[2] = x1 + w;
    po.rect[3] = y1 + h;
    po.ctm[4] = x1;
    po.ctm[5] = y1;
}

// The edges a placement code names: "LL" the bottom, "UR" the top, "UL" the left, "LR" the
// right; any other code ("custom", empty) keeps the mark where the engine sets it.
enum class MarkEdge { kKeep, kBottom, kTop, kLeft, kRight };

MarkEdge markEdgeOf(const std::wstring& code) {
    return code == L"LL"   ? MarkEdge::kBottom
           : code == L"UR" ? MarkEdge::kTop
           : code == L"UL" ? MarkEdge::kLeft
           : code == L"LR" ? MarkEdge::kRight
                           : MarkEdge::kKeep;
}

// The marks of one kind that this surface got last (the information line, or the control strip
// with its copies), set along the sheet's top or bottom edge, moved to the edge their placement
// code names: as far from that edge as they were from their own (at least inset), starting
// as far along it, turned a quarter for the sides (reading up the left edge, down the right
// one) and cut to the sheet's length there. Returns how far they reach in from the edge.
double moveMarksToEdge(std::vector<PlacedObjectRec>& objects, std::size_t from, int32_t kind,
                       MarkEdge natural, MarkEdge wanted, const double media[4], double inset) {
    if (wanted == MarkEdge::kKeep)
        wanted = natural;
    double R[4] = {0, 0, 0, 0};
    bool any = false;
    for (std::size_t i = from; i < objects.size(); ++i) {
        const PlacedObjectRec& o = objects[i];
        if (o.markFlag != 1 || o.Details.markKind != kind)
            continue;
        const double* r = o.rect;
        if (!any)
            std::copy(r, r + 4, R);
        R[0] = std::min(R[0], r[0]);
        R[1] = std::min(R[1], r[1]);
        R[2] = std::max(R[2], r[2]);
        R[3] = std::max(R[3], r[3]);
        any = true;
    }
    if (!any)
        return 0;
    const double mx1 = media[0], my1 = media[1], mx2 = media[2], my2 = media[3];
    const double h = R[3] - R[1];
    const double own = natural == MarkEdge::kTop ? my2 - R[3] : R[1] - my1;
    const double d = std::max(own, inset);
    const double s = R[0] - mx1;
    if (wanted == natural && d == own)
        return d + h;
    double T[6] = {1, 0, 0, 1, 0, 0};
    switch (wanted) {
    case MarkEdge::kBottom:
        T[5] = my1 + d - R[1];
        break;
    case MarkEdge::kTop:
        T[5] = my2 - d - R[3];
        break;
    case MarkEdge::kLeft: // a quarter turn counter-clockwise
        T[0] = 0, T[1] = 1, T[2] = -1, T[3] = 0;
        T[4] = mx1 + d + h + R[1];
        T[5] = my1 + s - R[0];
        break;
    case MarkEdge::kRight: // a quarter turn clockwise
        T[0] = 0, T[1] = -1, T[2] = 1, T[3] = 0;
        T[4] = mx2 - d - h - R[1];
        T[5] = my2 - s + R[0];
        break;
    default:
        return 0;
    }
    for (std::size_t i = from; i < objects.size();) {
        PlacedObjectRec& o = objects[i];
        if (o.markFlag != 1 || o.Details.markKind != kind) {
            ++i;
            continue;
        }
        _concat(o.ctm, T);
        for (double* r : {o.rect, o.clipRect, o.rect2})
            _transRect(r, T, true);
        // A copy of the strip past the sheet's end along the new edge is left out, the last
        // one cut there.
        double cut[4];
        if (!_intersectRects(cut, o.clipRect, media) || cut[2] - cut[0] <= 0.01 ||
            cut[3] - cut[1] <= 0.01) {
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        std::copy(cut, cut + 4, o.clipRect);
        std::copy(cut, cut + 4, o.rect);
        ++i;
    }
    return d + h;
}

} // namespace

void ImpoAllocateScheme::CreateSheetMarks(const ImpoDataRec& params, const PagesMetaDataRec& pages,
                                          ImpoSheetRec& sheet, int32_t sideNo) {
    constexpr const char* kName = "ImpoAllocateScheme::CreateSheetMarks";
    DBG_TRACE_SCOPE(kName);
    const ImpoLayoutParams& layout = params.PrintLayout;
    const ImpoMarksParams& marks = layout.Marks;
    const bool anyMarks = !marks.InfoText.infoTextMethod.empty() || !marks.ColorBar.name.empty() ||
                          !marks.ColorPickerStrip.name.empty() ||
                          !marks.registerMarkPlacement.empty() || !marks.PullLay.type.empty() ||
                          !marks.vPDFMarks.empty() || (marks.markMode & 0x10);
    if (!anyMarks || unpopulatedEmbeddedLayout || layout.Sig.vSheets.empty())
        return;
    if (sideNo == 1 && sides != 2)
        return;
    const bool back = sideNo == 1;
    std::vector<PlacedObjectRec>& surfaceObjects =
        back ? sheet.Back.vPlacedObjects : sheet.Front.vPlacedObjects;
    const std::size_t marksFrom = surfaceObjects.size();

    const double* mb = sheet.Front.mediaBox;
    const double mx1 = mb[0], my1 = mb[1], mx2 = mb[2], my2 = mb[3];
    const double W = mx2 - mx1, H = my2 - my1;
    const double* pa = layout.Media.ImagingArea.rect;
    const double px1 = pa[0], py1 = pa[1], px2 = pa[2], py2 = pa[3];
    const double dW = px2 - W, dH = py2 - H;
    const double mL = margins[0], mB = margins[1], mR = margins[2], mT = margins[3];
    const int32_t n = sheet.outputSheetNumber;
    const bool F = foldingSchemaFlag;
    const bool P = layout.pageProofer != 0;
    const int32_t T = sideOption != 0 ? 0 : layout.spreadAxis;

    double U[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < sheet.Front.vCutBlocks.size(); ++i) {
        const ImpoRect& b = sheet.Front.vCutBlocks[i];
        if (i == 0) {
            std::copy(b.begin(), b.end(), U);
        } else {
            U[0] = std::min(U[0], b[0]);
            U[1] = std::min(U[1], b[1]);
            U[2] = std::max(U[2], b[2]);
            U[3] = std::max(U[3], b[3]);
        }
    }
    // The back's grid: the front's mirrored across the medium. On the press sheet the medium
    // lies where the run put the fronts, at the window's media offset (which the phase driver
    // may have centred), not at the imaging area's corner.
    const double mediumX = runPhase == 3 ? sheetOffset[0] : px1;
    const double mediumY = runPhase == 3 ? sheetOffset[1] : py1;
    double V[4];
    std::copy(U, U + 4, V);
    if (layout.spreadAxis == 0) {
        V[0] = W + 2 * mediumX - U[2];
        V[2] = W + 2 * mediumX - U[0];
    } else {
        V[1] = H + 2 * mediumY - U[3];
        V[3] = H + 2 * mediumY - U[1];
    }
    const double* G = back ? V : U; // the grid the register marks surround

    // The back of work turned about the vertical axis swaps the side margins; tumbled work
    // swaps bottom and top.
    const bool sideSwap = back && T == 0;
    const bool tumble = back && T != 0;
    const double hx = sideSwap ? px1 + mR - dW : px1 + mL;
    const double r = sideSwap ? mL - dW : mR - dW;
    const double x2Edge = sideSwap ? mx2 - r - dW : mx2 - r;
    const double y1Add = tumble ? mT - dH : mB;
    const double y2Edge = tumble ? my2 - mB : my2 - (mT - dH);
    auto topRow = [&](double offset) {
        return tumble ? py1 + H - mB + offset : py1 + H - mT + dH + offset;
    };
    const double sideOrd = (n - 1) * markOrdFactor + (back ? 1 : 0);

    auto place = [&](PlacedObjectRec& po) { PushBackPo(sheet, po, pages, sideNo, L""); };

    int32_t pdfIndex = 0;
    for (const PlacedObjectRec& source : layout.Sig.vSheets.front().Front.vPlacedObjects) {
        if (source.markFlag == 0)
            continue;
        PlacedObjectRec po = source;
        const int32_t kind = po.Details.markKind;
        switch (kind) {
        case 4: {
            if (runPhase != 3)
                break;
            po.ord = static_cast<int32_t>(sideOrd);
            const double* ip = marks.InfoText.position;
            const double dx = px1 + (back ? ip[2] - ip[0] : 0);
            const double dy = py1 + (back ? ip[3] - ip[1] : 0);
            po.ctm[4] += dx;
            po.ctm[5] += dy;
            moveMarkRect(po, dx, dy);
            place(po);
            break;
        }
        case 5:
        case 7: {
            if (runPhase != 3)
                break;
            const ColorBarParams& bar = marks.ColorBar;
            po.ord = static_cast<int32_t>(sideOrd);
            po.ctm[4] += px1;
            po.ctm[5] += py1;
            if (bar.Bar.secondName.empty()) {
                moveMarkRect(po, px1, py1);
                place(po);
                break;
            }
            const PlacedObjectRec K = po;
            moveMarkRect(po, hx, py1);
            po.rect[2] = x2Edge;
            const double fw = bar.Bar.fieldSize[0], fh = bar.Bar.fieldSize[1];
            const double py = bar.position[1];
            if (kind == 5) {
                if (bar.rotation == 1) {
                    po.ctm[4] += sideSwap ? mR - dW : mL;
                    po.rect[0] = po.ctm[4] - fh;
                    po.rect[2] = po.rect[0] + fh;
                    po.rect[1] += y1Add;
                    po.rect[3] = y2Edge;
                } else {
                    po.ctm[5] = topRow(py);
                    if (F)
                        po.ctm[5] -= 2 * py + fh;
                    po.rect[1] = po.ctm[5];
                    po.rect[3] = po.ctm[5] + fh;
                }
                if (P && bar.rotation == 0 && G[2] > G[0] && G[3] > G[1]) {
                    // A page proof's strip stands above its page and the marks placed around
                    // it, along the page on whole fields: set from the sheet's edges, it stood
                    // over the page or off the sheet, and its last patch was cut by the edge.
                    const ImpoSurfaceRec& side = back ? sheet.Back : sheet.Front;
                    double top = G[3];
                    // The information line is not yet set (it goes to the foot).
                    for (const PlacedObjectRec& o : side.vPlacedObjects)
                        if (o.Details.markKind != 4 && o.clipRect[2] > o.clipRect[0] &&
                            o.clipRect[3] > o.clipRect[1])
                            top = std::max(top, o.clipRect[3]);
                    po.ctm[4] = G[0];
                    po.ctm[5] = top + std::max(py, 0.0);
                    po.rect[0] = G[0];
                    po.rect[1] = po.ctm[5];
                    po.rect[3] = po.ctm[5] + fh;
                    const double fields = fw > 0 ? std::floor((G[2] - G[0]) / fw + 1e-6) : 0;
                    po.rect[2] = fields >= 1 ? G[0] + fields * fw : G[2];
                }
                if (!F && !P) {
                    // The strip ends on whole fields of the bar.
                    if (!(fw > 0))
                        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
                    const int lo = bar.rotation == 1 ? 1 : 0;
                    const double base = bar.rotation == 1 ? py1 : px1;
                    po.rect[lo] = std::trunc((po.rect[lo] - base) / fw) * fw + base + 0.1;
                    po.rect[lo + 2] =
                        std::trunc((po.rect[lo + 2] - base + fw) / fw) * fw + base - 0.1;
                }
            } else {
                const ColorPickerStripParams& cp = marks.ColorPickerStrip;
                const int fields = static_cast<int>(
                    std::count_if(std::begin(cp.fieldTexts), std::end(cp.fieldTexts),
                                  [](const std::wstring& t) { return t != L"-"; }));
                po.ctm[5] = topRow(cp.offset);
                if (F)
                    po.ctm[5] -= 2 * cp.offset + fields * kPickerLine;
                po.rect[1] = po.ctm[5];
                po.rect[3] = po.ctm[5] + fields * kPickerLine;
            }
            place(po);
            if (bar.flags[0]) {
                double step = fw;
                if (bar.Bar.vRects.size() >= 2) {
                    const ImpoRect& second = bar.Bar.vRects[1];
                    if (second[2] - second[0] > 0)
                        step = second[2] - second[0];
                }
                if (bar.Bar.scale > 0)
                    step *= bar.Bar.scale;
                // A step that does not advance would repeat without end.
                if (!(step > 0))
                    throwEngineError(kInvalidTicketParameters, kName, __LINE__);
                // The copies continue the strip along its edge. The strip's page is made as
                // long as the surface is printable along that edge (density rows or a tint
                // ramp over the whole length, a picker across the width): a copy starts where
                // the page before it ends, so that no patch is printed over another one.
                const bool upright = kind == 5 && (bar.rotation == 1 || bar.rotation == 3);
                const double* area = sheet.Front.printableArea;
                double length = upright ? area[3] - area[1] : area[2] - area[0];
                if (!(length > 0))
                    length = upright ? H : W;
                if (kind == 7 || !bar.name.empty())
                    step = std::max(step, length);
                const long long count = static_cast<long long>(std::trunc(mx2 / step)) + 1;
                for (long long i = 1; i < count; ++i) {
                    PlacedObjectRec rep = K;
                    moveMarkRect(rep, hx, py1);
                    // Along the strip's own row (or column): the copy of the marks sheet lies
                    // where the strip was before it was moved to its edge.
                    if (upright) {
                        rep.ctm[4] = po.ctm[4];
                        rep.rect[0] = po.rect[0];
                        rep.rect[2] = po.rect[2];
                        rep.ctm[5] = po.ctm[5];
                    } else {
                        rep.ctm[5] = po.ctm[5];
                        rep.rect[1] = po.rect[1];
                        rep.rect[3] = po.rect[3];
                        rep.ctm[4] = po.ctm[4];
                    }
                    switch (bar.rotation) {
                    case 0:
                        rep.ctm[4] += i * step;
                        rep.rect[2] = P ? po.rect[2] : x2Edge;
                        if (P)
                            rep.rect[0] = po.rect[0];
                        break;
                    case 1:
                        rep.ctm[5] += i * step;
                        rep.rect[1] = po.rect[1];
                        rep.rect[3] = y2Edge;
                        break;
                    case 2:
                        rep.ctm[4] -= i * step;
                        rep.rect[0] = hx;
                        rep.rect[2] = x2Edge;
                        break;
                    case 3:
                        rep.ctm[5] -= i * step;
                        rep.rect[0] = po.rect[0];
                        rep.rect[1] = tumble ? py1 + mT - dH : mB + py1;
                        rep.rect[3] = y2Edge;
                        break;
                    default:
                        break;
                    }
                    // A copy that starts where the strip's edge ends adds nothing.
                    if ((bar.rotation == 0 && rep.ctm[4] >= (P ? po.rect[2] : x2Edge) - 0.01) ||
                        (bar.rotation == 1 && rep.ctm[5] >= y2Edge - 0.01))
                        break;
                    place(rep);
                }
            }
            break;
        }
        case 6: {
            const int32_t j = pdfIndex++;
            if (runPhase != 3)
                break;
            po.ord = static_cast<int32_t>(sideOrd);
            po.Details.pdfMarkIndex = j;
            const ImpoMarkRec& E = impoAt(marks.vPDFMarks, j);
            const double ddx = back ? E.positionBack[0] - E.positionFront[0] : 0;
            const double ddy = back ? E.positionBack[1] - E.positionFront[1] : 0;
            po.ctm[4] += px1 + ddx;
            po.ctm[5] += py1 + ddy;
            double w = po.rect[2] - po.rect[0], h = po.rect[3] - po.rect[1], ox = 0, oy = 0;
            if (E.PieceInfo.vRects.size() >= 2) {
                const ImpoRect& R = E.PieceInfo.vRects[1];
                w = R[2] - R[0];
                h = R[3] - R[1];
                ox = R[0];
                oy = R[1];
            }
            if (E.rotation == 1 || E.rotation == 3) {
                std::swap(w, h);
                std::swap(ox, oy);
            }
            if (!P) {
                po.rect[0] += px1 + ddx;
                po.rect[1] += py1 + ddy;
                po.rect[2] = po.rect[0] + w;
                po.rect[3] = po.rect[1] + h;
            } else {
                po.rect[0] = px1 + mL;
                po.rect[1] += py1;
                if (E.rotation == 0) {
                    if (back) {
                        po.ctm[4] = px1;
                    } else {
                        const double c = ((U[2] - U[0]) - w) / 2;
                        po.ctm[4] = px1 + c;
                        po.rect[0] += c;
                    }
                    po.ctm[5] = H - mT + dH + po.ctm[5];
                    po.rect[1] = po.ctm[5];
                } else if (E.rotation == 1) {
                    if (!back) {
                        const double c = ((U[3] - U[1]) - h) / 2;
                        po.ctm[5] += c;
                        po.rect[1] += c;
                    }
                    po.ctm[4] += mL;
                    po.rect[0] = po.ctm[4] - w;
                    po.rect[1] += mB;
                }
                po.rect[2] = po.rect[0] + w + ox;
                po.rect[3] = po.rect[1] + h + oy;
            }
            if (back ? E.onBack : E.onFront)
                place(po);
            break;
        }
        case 8: {
            if (runPhase != 3)
                break;
            double w = marks.registerMarkValues[2], h = marks.registerMarkValues[3];
            if (w <= 0)
                w = kRegisterWidth * marks.registerMarkScale;
            if (h <= 0)
                h = kRegisterHeight * marks.registerMarkScale;
            double ox = marks.registerMarkValues[0], oy = marks.registerMarkValues[1];
            const int c = marks.registerMarkMode == 1 ? 2 : marks.registerMarkMode == 2 ? 4 : 0;
            const std::wstring& text = marks.registerMarkPlacement;
            if (F) {
                ox = -ox - w;
                oy = oy + w;
                if (text == L"LRTB" && c == 2)
                    oy = -oy;
            }
            const double a = (G[3] - G[1]) / 2, b = (G[2] - G[0]) / 2;
            auto mark = [&](double x, double y, int32_t ord, bool turned) {
                PlacedObjectRec m = source;
                m.ord = ord;
                placeMarkAt(m, x, y, turned ? h : w, turned ? w : h);
                place(m);
            };
            if (text == L"LR" || text == L"LRTB") {
                for (int i = 0; i < c; ++i) {
                    if (i == 0)
                        mark(G[0] - w - ox, c == 2 ? G[1] + a - h / 2 : G[1] + oy, 1, false);
                    else if (i == 1 && c == 2)
                        mark(G[2] + ox, G[1] + a - h / 2, 0, false);
                    else if (i == 1)
                        mark(G[0] - w - ox, G[3] - h - oy, 1, false);
                    else if (i == 2)
                        mark(G[2] + ox, G[3] - h - oy, 0, false);
                    else
                        mark(G[2] + ox, G[1] + oy, 0, false);
                }
            }
            if (text == L"TB" || text == L"LRTB") {
                for (int i = 0; i < c; ++i) {
                    if (i == 0)
                        mark(c == 2 ? G[0] + b - h / 2 : G[0] + oy,
                             c == 2 ? G[1] - w - oy : G[1] - w - ox, 3, true);
                    else if (i == 1)
                        mark(c == 2 ? G[0] + b - h / 2 : G[0] + oy, c == 2 ? G[3] + oy : G[3] + ox,
                             2, true);
                    else if (i == 2)
                        mark(G[2] - h - oy, G[3] + ox, 2, true);
                    else
                        mark(G[2] - h - oy, G[1] - w - ox, 3, true);
                }
            }
            break;
        }
        case 9: {
            if (runPhase != 2 || (!back && sides != 1))
                break;
            const double O = marks.sheetLayOWL[0], Wl = marks.sheetLayOWL[1],
                         Ll = marks.sheetLayOWL[2];
            po.ord = back ? 1 : 0;
            const double x1 = back ? U[0] - Ll - O + Ll / 2 : U[2] - (Wl - Ll) + O - Ll / 2;
            placeMarkAt(po, x1, U[1] - Ll - O + Ll / 2, Wl, Wl);
            place(po);
            break;
        }
        case 11: {
            const PullLayParams& pl = marks.PullLay;
            if (runPhase != 3 || (!back && pl.sides == 2) || (back && pl.sides == 1))
                break;
            double w = pl.size[0], h = pl.size[1];
            if (w < 0)
                w = pullLayDefault(pl.type, true, w);
            if (h < 0)
                h = pullLayDefault(pl.type, false, h);
            if (pl.scale > 0) {
                w *= pl.scale;
                h *= pl.scale;
            }
            const int32_t q = back ? pl.backPosition : pl.frontPosition;
            for (int i = 0; i < (q == 3 ? 2 : 1); ++i) {
                PlacedObjectRec m = source;
                m.ord = 0;
                double x1 = m.rect[0];
                if (i == 1)
                    x1 = mx2 - w / 2;
                else if (q == 1 || q == 3)
                    x1 = mx1 - w / 2;
                else if (q == 2)
                    x1 = mx2 - w / 2;
                placeMarkAt(m, x1, my1 + pl.offset, w, h);
                place(m);
            }
            break;
        }
        default:
            break;
        }
    }

    // The information line and the control strip at the edges their placement codes name
    // ("KVX:Mode"): set at the foot and the top of the sheet, unturned, they are moved there. A
    // mark the ticket turns keeps its own place, and a page proof the arrangement around its page.
    // Asked for at the same edge, the line stays outside and the strip lies within it.
    if (runPhase == 3 && !P) {
        const MarkEdge lineEdge = marks.InfoText.rotation == 0
                                      ? markEdgeOf(marks.InfoText.positionCode)
                                      : MarkEdge::kKeep;
        const MarkEdge stripEdge = marks.ColorBar.rotation == 0
                                       ? markEdgeOf(marks.ColorBar.positionCode)
                                       : MarkEdge::kKeep;
        const MarkEdge line = lineEdge == MarkEdge::kKeep ? MarkEdge::kBottom : lineEdge;
        const MarkEdge strip = stripEdge == MarkEdge::kKeep ? MarkEdge::kTop : stripEdge;
        double reach = 0;
        if (marks.InfoText.rotation == 0)
            reach = moveMarksToEdge(surfaceObjects, marksFrom, 4, MarkEdge::kBottom, lineEdge,
                                    mb, 0);
        if (marks.ColorBar.rotation == 0)
            moveMarksToEdge(surfaceObjects, marksFrom, 5, MarkEdge::kTop, stripEdge, mb,
                            line == strip && reach > 0 ? reach : 0);
    }
}

} // namespace RIRI
