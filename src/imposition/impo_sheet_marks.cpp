// The sheet-level marks of a calculated sheet: information text, colour control strips and
// colour pickers (with their repeats along the edge), PDF marks, register marks around the
// grid, the sheet lay and the pull lays, placed from the sheet's media box, the press's
// imaging area, the signature margins and the grid's cut blocks.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"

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
    bool none = true;
    for (std::size_t i = from; i < objects.size(); ++i) {
        const PlacedObjectRec& o = objects[i];
        if (o.markFlag == 1 && o.Details.markKind == kind)
            uniteRect(R, o.rect, none);
    }
    if (none)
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
            _transRect(r, T, RectOrder::Normalised);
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

constexpr const char* kSheetMarksName = "ImpoAllocateScheme::CreateSheetMarks";

// The geometry the sheet marks of one surface are placed by, and the marks of each kind.
// Letters as the placement rules name them: the media box (mx1 .. my2, W x H), the imaging area
// (px1 .. py2, dW and dH what it exceeds the medium by), the signature margins (mL, mB, mR, mT),
// F a folding scheme, P a page proof; U the union of the front's cut blocks, V the back's grid
// (the front's mirrored across the medium), G the grid of this surface.
struct SheetMarkFrame {
    const ImpoMarksParams& marks;
    const ImpoSheetRec& sheet;
    std::function<void(PlacedObjectRec&)> place;
    bool back = false;
    double mx1 = 0, my1 = 0, mx2 = 0, my2 = 0, W = 0, H = 0;
    double px1 = 0, py1 = 0, px2 = 0, py2 = 0, dW = 0, dH = 0;
    double mL = 0, mB = 0, mR = 0, mT = 0;
    bool F = false;
    bool P = false;
    double U[4] = {0, 0, 0, 0};
    double V[4] = {0, 0, 0, 0};
    const double* G = U;
    bool sideSwap = false;
    bool tumble = false;
    double hx = 0, r = 0, x2Edge = 0, y1Add = 0, y2Edge = 0;
    double sideOrd = 0;

    double topRow(double offset) const {
        return tumble ? py1 + H - mB + offset : py1 + H - mT + dH + offset;
    }
    void infoText(PlacedObjectRec po) const;
    void strip(PlacedObjectRec po, int32_t kind) const;
    void stripCopies(const PlacedObjectRec& unmoved, const PlacedObjectRec& po, int32_t kind) const;
    void pdfMark(PlacedObjectRec po, int32_t index) const;
    void registerMarks(const PlacedObjectRec& source) const;
    void sheetLay(PlacedObjectRec po) const;
    void pullLays(const PlacedObjectRec& source) const;
};

void SheetMarkFrame::infoText(PlacedObjectRec po) const {
    po.ord = static_cast<int32_t>(sideOrd);
    const double* ip = marks.InfoText.position;
    const double dx = px1 + (back ? ip[2] - ip[0] : 0);
    const double dy = py1 + (back ? ip[3] - ip[1] : 0);
    po.ctm[4] += dx;
    po.ctm[5] += dy;
    moveMarkRect(po, dx, dy);
    place(po);
}

// A control strip (kind 5) or a colour picker (kind 7), and its copies along its edge.
void SheetMarkFrame::strip(PlacedObjectRec po, int32_t kind) const {
    const ColorBarParams& bar = marks.ColorBar;
    po.ord = static_cast<int32_t>(sideOrd);
    po.ctm[4] += px1;
    po.ctm[5] += py1;
    if (bar.Bar.secondName.empty()) {
        moveMarkRect(po, px1, py1);
        place(po);
        return;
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
                throwEngineError(kInvalidTicketParameters, kSheetMarksName, __LINE__);
            const int lo = bar.rotation == 1 ? 1 : 0;
            const double base = bar.rotation == 1 ? py1 : px1;
            po.rect[lo] = std::trunc((po.rect[lo] - base) / fw) * fw + base + 0.1;
            po.rect[lo + 2] = std::trunc((po.rect[lo + 2] - base + fw) / fw) * fw + base - 0.1;
        }
    } else {
        const ColorPickerStripParams& cp = marks.ColorPickerStrip;
        const int fields =
            static_cast<int>(std::count_if(std::begin(cp.fieldTexts), std::end(cp.fieldTexts),
                                           [](const std::wstring& t) { return t != L"-"; }));
        po.ctm[5] = topRow(cp.offset);
        if (F)
            po.ctm[5] -= 2 * cp.offset + fields * kPickerLine;
        po.rect[1] = po.ctm[5];
        po.rect[3] = po.ctm[5] + fields * kPickerLine;
    }
    place(po);
    if (bar.flags[0])
        stripCopies(K, po, kind);
}

// The copies continue the strip along its edge. The strip's page is made as long as the
// surface is printable along that edge (density rows or a tint ramp over the whole length, a
// picker across the width): a copy starts where the page before it ends, so that no patch is
// printed over another one. unmoved: the strip before it was set at its edge.
void SheetMarkFrame::stripCopies(const PlacedObjectRec& unmoved, const PlacedObjectRec& po,
                                 int32_t kind) const {
    const ColorBarParams& bar = marks.ColorBar;
    double step = bar.Bar.fieldSize[0];
    if (bar.Bar.vRects.size() >= 2) {
        const ImpoRect& second = bar.Bar.vRects[1];
        if (second[2] - second[0] > 0)
            step = second[2] - second[0];
    }
    if (bar.Bar.scale > 0)
        step *= bar.Bar.scale;
    // A step that does not advance would repeat without end.
    if (!(step > 0))
        throwEngineError(kInvalidTicketParameters, kSheetMarksName, __LINE__);
    const bool upright = kind == 5 && (bar.rotation == 1 || bar.rotation == 3);
    const double* area = sheet.Front.printableArea;
    double length = upright ? area[3] - area[1] : area[2] - area[0];
    if (!(length > 0))
        length = upright ? H : W;
    if (kind == 7 || !bar.name.empty())
        step = std::max(step, length);
    const long long count = static_cast<long long>(std::trunc(mx2 / step)) + 1;
    for (long long i = 1; i < count; ++i) {
        PlacedObjectRec rep = unmoved;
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

// The PDF mark of the given index among the marks sheet's PDF marks.
void SheetMarkFrame::pdfMark(PlacedObjectRec po, int32_t index) const {
    po.ord = static_cast<int32_t>(sideOrd);
    po.Details.pdfMarkIndex = index;
    const ImpoMarkRec& E = impoAt(marks.vPDFMarks, index);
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
}

// The register marks around the grid, at the sides the placement names.
void SheetMarkFrame::registerMarks(const PlacedObjectRec& source) const {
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
    // The marks above and below the grid lie turned: their width and height swap.
    enum class Lie : bool { Upright, Turned };
    auto mark = [&](double x, double y, int32_t ord, Lie lie) {
        const bool turned = lie == Lie::Turned;
        PlacedObjectRec m = source;
        m.ord = ord;
        placeMarkAt(m, x, y, turned ? h : w, turned ? w : h);
        place(m);
    };
    if (text == L"LR" || text == L"LRTB") {
        for (int i = 0; i < c; ++i) {
            if (i == 0)
                mark(G[0] - w - ox, c == 2 ? G[1] + a - h / 2 : G[1] + oy, 1, Lie::Upright);
            else if (i == 1 && c == 2)
                mark(G[2] + ox, G[1] + a - h / 2, 0, Lie::Upright);
            else if (i == 1)
                mark(G[0] - w - ox, G[3] - h - oy, 1, Lie::Upright);
            else if (i == 2)
                mark(G[2] + ox, G[3] - h - oy, 0, Lie::Upright);
            else
                mark(G[2] + ox, G[1] + oy, 0, Lie::Upright);
        }
    }
    if (text == L"TB" || text == L"LRTB") {
        for (int i = 0; i < c; ++i) {
            if (i == 0)
                mark(c == 2 ? G[0] + b - h / 2 : G[0] + oy, c == 2 ? G[1] - w - oy : G[1] - w - ox,
                     3, Lie::Turned);
            else if (i == 1)
                mark(c == 2 ? G[0] + b - h / 2 : G[0] + oy, c == 2 ? G[3] + oy : G[3] + ox, 2,
                     Lie::Turned);
            else if (i == 2)
                mark(G[2] - h - oy, G[3] + ox, 2, Lie::Turned);
            else
                mark(G[2] - h - oy, G[1] - w - ox, 3, Lie::Turned);
        }
    }
}

void SheetMarkFrame::sheetLay(PlacedObjectRec po) const {
    const double O = marks.sheetLayOWL[0], Wl = marks.sheetLayOWL[1], Ll = marks.sheetLayOWL[2];
    po.ord = back ? 1 : 0;
    const double x1 = back ? U[0] - Ll - O + Ll / 2 : U[2] - (Wl - Ll) + O - Ll / 2;
    placeMarkAt(po, x1, U[1] - Ll - O + Ll / 2, Wl, Wl);
    place(po);
}

void SheetMarkFrame::pullLays(const PlacedObjectRec& source) const {
    const PullLayParams& pl = marks.PullLay;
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
}

// The box round the sheet's cut blocks.
void cutBlockUnion(const ImpoSheetRec& sheet, double U[4]) {
    bool none = true;
    for (const ImpoRect& b : sheet.Front.vCutBlocks)
        uniteRect(U, b.data(), none);
}

// The layout's marks of the first sheet placed on this side in the phase that places each kind:
// the press sheet run (3) the information line, strips, PDF marks (counted in order), register
// marks and pull lays of the side; the folding run (2) the sheet lays.
void placeLayoutMarks(SheetMarkFrame& f, const ImpoLayoutParams& layout, int32_t runPhase,
                      int32_t sides) {
    const bool back = f.back;
    int32_t pdfIndex = 0;
    for (const PlacedObjectRec& source : layout.Sig.vSheets.front().Front.vPlacedObjects) {
        if (source.markFlag == 0)
            continue;
        const int32_t kind = source.Details.markKind;
        switch (kind) {
        case 4:
            if (runPhase == 3)
                f.infoText(source);
            break;
        case 5:
        case 7:
            if (runPhase == 3)
                f.strip(source, kind);
            break;
        case 6: {
            const int32_t j = pdfIndex++;
            if (runPhase == 3)
                f.pdfMark(source, j);
            break;
        }
        case 8:
            if (runPhase == 3)
                f.registerMarks(source);
            break;
        case 9:
            if (runPhase == 2 && (back || sides == 1))
                f.sheetLay(source);
            break;
        case 11: {
            const PullLayParams& pl = layout.Marks.PullLay;
            if (runPhase == 3 && !(!back && pl.sides == 2) && !(back && pl.sides == 1))
                f.pullLays(source);
            break;
        }
        default:
            break;
        }
    }
}

// The information line and the control strip at the edges their placement codes name
// ("KVX:Mode"): set at the foot and the top of the sheet, unturned, they are moved there. A mark
// the ticket turns keeps its own place. Asked for at the same edge, the line stays outside and
// the strip lies within it.
void moveLineAndStripToEdges(const ImpoMarksParams& marks,
                             std::vector<PlacedObjectRec>& surfaceObjects, std::size_t marksFrom,
                             const double* mb) {
    const MarkEdge lineEdge =
        marks.InfoText.rotation == 0 ? markEdgeOf(marks.InfoText.positionCode) : MarkEdge::kKeep;
    const MarkEdge stripEdge =
        marks.ColorBar.rotation == 0 ? markEdgeOf(marks.ColorBar.positionCode) : MarkEdge::kKeep;
    const MarkEdge line = lineEdge == MarkEdge::kKeep ? MarkEdge::kBottom : lineEdge;
    const MarkEdge strip = stripEdge == MarkEdge::kKeep ? MarkEdge::kTop : stripEdge;
    double reach = 0;
    if (marks.InfoText.rotation == 0)
        reach = moveMarksToEdge(surfaceObjects, marksFrom, 4, MarkEdge::kBottom, lineEdge, mb, 0);
    if (marks.ColorBar.rotation == 0)
        moveMarksToEdge(surfaceObjects, marksFrom, 5, MarkEdge::kTop, stripEdge, mb,
                        line == strip && reach > 0 ? reach : 0);
}

} // namespace

void ImpoAllocateScheme::CreateSheetMarks(const ImpoDataRec& params, const PagesMetaDataRec& pages,
                                          ImpoSheetRec& sheet, int32_t sideNo) {
    DBG_TRACE_SCOPE(kSheetMarksName);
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
    SheetMarkFrame f{.marks = marks, .sheet = sheet, .place = [&](PlacedObjectRec& po) {
                         PushBackPo(sheet, po, pages, sideNo, L"");
                     }};
    f.back = back;
    f.mx1 = mb[0], f.my1 = mb[1], f.mx2 = mb[2], f.my2 = mb[3];
    f.W = f.mx2 - f.mx1, f.H = f.my2 - f.my1;
    const double* pa = layout.Media.ImagingArea.rect;
    f.px1 = pa[0], f.py1 = pa[1], f.px2 = pa[2], f.py2 = pa[3];
    f.dW = f.px2 - f.W, f.dH = f.py2 - f.H;
    f.mL = margins[0], f.mB = margins[1], f.mR = margins[2], f.mT = margins[3];
    f.F = foldingSchemaFlag;
    f.P = layout.pageProofer != 0;
    const int32_t T = sideOption != 0 ? 0 : layout.spreadAxis;
    double* U = f.U;
    cutBlockUnion(sheet, U);
    // The back's grid: the front's mirrored across the medium. On the press sheet the medium
    // lies where the run put the fronts, at the window's media offset (which the phase driver
    // may have centred), not at the imaging area's corner.
    const double mediumX = runPhase == 3 ? sheetOffset[0] : f.px1;
    const double mediumY = runPhase == 3 ? sheetOffset[1] : f.py1;
    double* V = f.V;
    std::copy(U, U + 4, V);
    if (layout.spreadAxis == 0) {
        V[0] = f.W + 2 * mediumX - U[2];
        V[2] = f.W + 2 * mediumX - U[0];
    } else {
        V[1] = f.H + 2 * mediumY - U[3];
        V[3] = f.H + 2 * mediumY - U[1];
    }
    f.G = back ? f.V : f.U; // the grid the register marks surround
    // The back of work turned about the vertical axis swaps the side margins; tumbled work
    // swaps bottom and top.
    f.sideSwap = back && T == 0;
    f.tumble = back && T != 0;
    f.hx = f.sideSwap ? f.px1 + f.mR - f.dW : f.px1 + f.mL;
    f.r = f.sideSwap ? f.mL - f.dW : f.mR - f.dW;
    f.x2Edge = f.sideSwap ? f.mx2 - f.r - f.dW : f.mx2 - f.r;
    f.y1Add = f.tumble ? f.mT - f.dH : f.mB;
    f.y2Edge = f.tumble ? f.my2 - f.mB : f.my2 - (f.mT - f.dH);
    f.sideOrd = (sheet.outputSheetNumber - 1) * markOrdFactor + (back ? 1 : 0);

    placeLayoutMarks(f, layout, runPhase, sides);
    // A page proof keeps the arrangement around its page.
    if (runPhase == 3 && !f.P)
        moveLineAndStripToEdges(marks, surfaceObjects, marksFrom, mb);
}

} // namespace RIRI
