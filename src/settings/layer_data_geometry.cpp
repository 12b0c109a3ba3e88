// LayerData: placing, scaling, rotating, mirroring and aligning the selected objects, the
// frame drags of the page view, paint order, splitting, duplicating and deleting, and the
// rectangles and ellipses dragged onto the page.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fixed_point.h"
#include "fpsdk/calls.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_text_layer.h"
#include "toolui/tool_run_context.h"

namespace {

// NaN and infinity both fail here. transformSelection asks this before it records an undo step, so
// a refused matrix leaves neither a step nor a changed object.
bool layerMatrixFinite(const double m[6]) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// Relies on the numeric order of the kind constants: everything from kXObj through kPS counts. A
// new kind numbered between them is included without a change here, one outside them is not.
bool layerIsDrawableKind(PDFLayer* l) {
    const int k = l->getKind();
    return k >= PDFLayer::kXObj && k <= PDFLayer::kPS;
}

// A scale from an old extent to a new one; an old extent of zero keeps the axis as it is, so
// a flat selection never gets an infinite factor.
double layerScaleOf(double oldExtent, double newExtent) {
    // Written as a negated comparison so that a NaN extent is refused as well. An extent going
    // from 100 to 150 gives 1.5, one going from 0 to 150 gives 1.
    if (!(std::abs(oldExtent) > 1e-9) || !std::isfinite(oldExtent) || !std::isfinite(newExtent))
        return 1;
    return newExtent / oldExtent;
}

} // namespace

// The common last step of placing, scaling, rotating, mirroring and frame scaling: those methods
// call beginChange and build the matrix, this one records undo, transforms, redraws and stores. A
// point maps as x' = m[0]x + m[2]y + m[4] and y' = m[1]x + m[3]y + m[5]. undoRect, when given,
// stands in for box_ as the area to record and redraw.
bool LayerData::transformSelection(const double m[6], const double* undoRect, StatusText status) {
    PDFLayerList* list = layerList();
    if (!ready() || !list || selected_ <= 0 || !layerMatrixFinite(m))
        return false;
    // A page shown as wire frame applies no clip, so the clips stay where they are.
    const PDFLayer::Clip clip = wireFrame() ? PDFLayer::Clip::Stays : PDFLayer::Clip::Follows;
    // A copy, so that the area before the change is still at hand for the redraw after the objects
    // have moved.
    double old[4];
    std::copy(undoRect ? undoRect : box_, (undoRect ? undoRect : box_) + 4, old);
    // Has to come before transformSelected: the step must hold the objects as they were.
    recordUndo(old);
    list->transformSelected(m, clip);
    RedrawSelection(old, {.statusText = status == StatusText::Shown, .store = true});
    // The summary follows the first selected object. One without a matrix of its own counts as
    // having the identity.
    if (first_) {
        const double* fm = first_->findMatrix();
        static const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(fm ? fm : identity, (fm ? fm : identity) + 6, summary_.matrix);
    }
    return true;
}

// Measures from the page's reference point (pagePoint_) to the selection's (objectPoint_) and
// converts the result with FromPoints. PlaceSelection takes the same four values back. When there
// is nothing to measure, all four outputs are set to zero.
bool LayerData::GetSelectionPlacement(double* x, double* y, double* width, double* height) {
    double page[4];
    // A box whose right or top edge lies below its left or bottom one counts as no box at all.
    if (selected_ <= 0 || box_[2] < box_[0] || box_[3] < box_[1] || !GetReferenceBox(page)) {
        *x = *y = *width = *height = 0;
        return false;
    }
    double box[4], ox, oy, px, py;
    // The reference points are picked after the turn into display space, so that the corner chosen
    // is the one seen on the shown page.
    toDisplay(box_, box);
    ReferencePoint(box, objectPoint_, ox, oy);
    ReferencePoint(page, pagePoint_, px, py);
    *x = FromPoints(ox - px);
    *y = FromPoints(oy - py);
    *width = FromPoints(box[2] - box[0]);
    *height = FromPoints(box[3] - box[1]);
    return true;
}

// The counterpart of GetSelectionPlacement: x and y say where the selection's reference point
// goes, w and h how large the box becomes. The target rectangle is worked out first, then box_ is
// mapped onto it with one scale and shift. The numbers are checked before beginChange, so bad
// input starts no change.
bool LayerData::PlaceSelection(double x, double y, double w, double h) {
    double page[4];
    if (!ready() || selected_ <= 0 || !GetReferenceBox(page))
        return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    // The first reading of the reference box only serves to refuse early. The one taken after
    // beginChange is used for the calculation, as that call may alter the page's state.
    if (!beginChange() || !GetReferenceBox(page))
        return false;
    // objectPoint_ numbers a grid of three by three points row by row, with the top row first.
    // Index 5 is column 2, row 1, the middle of the right edge: x then loses the whole width and y
    // half the height. The extra modulo and the clamp keep an index outside 0 to 8 within the
    // grid.
    const int column = ((objectPoint_ % 3) + 3) % 3;
    const int row = std::clamp(objectPoint_ / 3, 0, 2);
    if (column == 1)
        x -= w / 2;
    else if (column == 2)
        x -= w;
    // y grows upwards, so a point in the top row lies a full height above the lower edge that is
    // wanted here.
    if (row == 0)
        y -= h;
    else if (row == 1)
        y -= h / 2;
    double px, py;
    ReferencePoint(page, pagePoint_, px, py);
    const double nx0 = ToPoints(x) + px, ny0 = ToPoints(y) + py;
    const double nx1 = ToPoints(x + w) + px, ny1 = ToPoints(y + h) + py;
    // A flat selection, such as a horizontal line, keeps the factor 1 on its flat axis and is only
    // moved there.
    const double sx = layerScaleOf(box_[2] - box_[0], nx1 - nx0);
    const double sy = layerScaleOf(box_[3] - box_[1], ny1 - ny0);
    // The shift is what brings the scaled lower left corner to its target. For a box from 100 to
    // 200 going to 50 to 250 the factor is 2 and the shift 50 - 200 = -150: 100 lands on 50 and
    // 200 on 250.
    const double m[6] = {sx, 0, 0, sy, nx0 - box_[0] * sx, ny0 - box_[1] * sy};
    return transformSelection(m, nullptr, StatusText::Shown);
}

// The factors are ratios, not percentages: 1 changes nothing and 0.01 is the smallest allowed.
// Negative factors are refused, since flipping is the work of MirrorSelection. The negated
// comparisons also turn NaN away.
bool LayerData::ScaleSelection(double sx, double sy) {
    if (!(sx >= 0.01) || !(sy >= 0.01) || !std::isfinite(sx) || !std::isfinite(sy))
        return false;
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    double px, py;
    ReferencePoint(box_, objectPoint_, px, py);
    // The shift (1 - s) * p keeps the reference point where it is. With sx = 2 and px = 100 it is
    // -100: 100 stays at 100, while 150 moves to 200.
    const double m[6] = {sx, 0, 0, sy, (1 - sx) * px, (1 - sy) * py};
    return transformSelection(m, nullptr, StatusText::Shown);
}

// The angle is in degrees; positive values turn counterclockwise in page space, about the
// selection's reference point.
bool LayerData::RotateSelection(double angle) {
    if (!std::isfinite(angle) || !ready() || selected_ <= 0 || !beginChange())
        return false;
    const double t = angle / 180 * M_PI;
    const double c = std::cos(t), s = std::sin(t);
    double px, py;
    ReferencePoint(box_, objectPoint_, px, py);
    // The last two entries hold the pivot in place. For 90 degrees about (100, 50) they are 150
    // and -50, so the point (110, 50) goes to (100, 60).
    const double m[6] = {c, s, -s, c, px - px * c + py * s, py - px * s - py * c};
    return transformSelection(m, nullptr, StatusText::Shown);
}

// Flips about the centre of box_ and ignores objectPoint_, unlike scaling and rotating, so the box
// covers the same area afterwards. With a box from 100 to 200 the shift 2 * cx is 300, which swaps
// 100 and 200.
bool LayerData::MirrorSelection(Mirror axis) {
    const bool horizontal = axis == Mirror::Horizontally;
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    const double cx = (box_[0] + box_[2]) / 2, cy = (box_[1] + box_[3]) / 2;
    const double h[6] = {-1, 0, 0, 1, 2 * cx, 0};
    const double v[6] = {1, 0, 0, -1, 0, 2 * cy};
    return transformSelection(horizontal ? h : v, nullptr, StatusText::Omitted);
}

// Modes 0, 1 and 2 line up left edges, centres and right edges; 3, 4 and 5 do the same for bottom
// edges, middles and top edges. At least two objects must be selected. Every object gets a shift
// of its own, which is why transformSelection with its single matrix is not used.
bool LayerData::AlignSelection(int mode, AlignTo reference) {
    const bool toFirst = reference == AlignTo::FirstObject;
    if (!ready() || selected_ < 2 || mode < 0 || mode > 5 || !beginChange())
        return false;
    // The box of the whole selection is the reference unless the first object is asked for and has
    // a box; without one, the whole selection serves after all.
    double ref[4];
    std::copy(box_, box_ + 4, ref);
    if (toFirst && first_) {
        double b[4];
        if (first_->getBBox(b, {}))
            std::copy(b, b + 4, ref);
    }
    // A page shown as wire frame applies no clip, so the clips stay where they are.
    const PDFLayer::Clip clip = wireFrame() ? PDFLayer::Clip::Stays : PDFLayer::Clip::Follows;
    recordUndo(box_);
    double old[4];
    std::copy(box_, box_ + 4, old);
    for (PDFLayer* l : selectedLayers()) {
        double b[4];
        // An object without a box has no edge to line up and stays where it is.
        if (!l->getBBox(b, {}))
            continue;
        double tx = 0, ty = 0;
        switch (mode) {
        case 0:
            tx = ref[0] - b[0];
            break;
        case 1:
            // Halving the difference of the sums moves centre onto centre: for a reference from
            // 100 to 300 and an object from 120 to 160 it is (400 - 280) / 2 = 60, which puts the
            // object at 180 to 220.
            tx = ((ref[0] + ref[2]) - (b[0] + b[2])) / 2;
            break;
        case 2:
            tx = ref[2] - b[2];
            break;
        case 3:
            ty = ref[1] - b[1];
            break;
        case 4:
            ty = ((ref[1] + ref[3]) - (b[1] + b[3])) / 2;
            break;
        default:
            ty = ref[3] - b[3];
            break;
        }
        // Objects already in line, among them the first object when it is the reference itself,
        // are not transformed.
        if (tx == 0 && ty == 0)
            continue;
        const double m[6] = {1, 0, 0, 1, tx, ty};
        l->transform(m, clip);
    }
    RedrawSelection(old, {.statusText = true, .store = true});
    return true;
}

// Maps the old frame rectangle onto the new one, so the same code serves a plain move, a drag at
// one side and a drag at a corner.
bool LayerData::DragScaleSelection(const AVDevRect& oldRect, const AVDevRect& newRect) {
    // The rectangles are the view's: read in the page's space once it is upright.
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    double o[4], n[4];
    deviceRectToPoints(oldRect, o);
    deviceRectToPoints(newRect, n);
    // Compared in device pixels, before conversion: when a side keeps its length in pixels its
    // factor is exactly 1, and rounding in the conversion to points cannot creep in as a tiny
    // scale.
    const bool sameWidth = (oldRect.right - oldRect.left) == (newRect.right - newRect.left);
    const bool sameHeight = (oldRect.bottom - oldRect.top) == (newRect.bottom - newRect.top);
    double sx = sameWidth ? 1 : layerScaleOf(o[2] - o[0], n[2] - n[0]);
    double sy = sameHeight ? 1 : layerScaleOf(o[3] - o[1], n[3] - n[1]);
    // Factors that differ by no more than 0.01 become their mean, so a drag that is proportional
    // but for pixel rounding stays proportional: 1.500 and 1.508 both become 1.504.
    if (sx != sy && std::abs(sx - sy) <= 0.01)
        sx = sy = (sx + sy) / 2;
    const double m[6] = {sx, 0, 0, sy, n[0] - o[0] * sx, n[1] - o[1] * sy};
    // Passes the old frame as the area for undo and redraw, in place of box_.
    return transformSelection(m, o, StatusText::Shown);
}

// Answers what the panel shows while a drag is under way: nothing is changed, and no undo step is
// recorded. Besides the placement it gives the two scale factors.
bool LayerData::GetDragPlacement(const AVDevRect& oldRect, const AVDevRect& newRect, double* x,
                                 double* y, double* width, double* height, double* sx, double* sy) {
    double page[4];
    if (selected_ <= 0 || !GetReferenceBox(page))
        return false;
    // In the upright page's space, as the panel shows the page.
    double o[4], n[4], box[4];
    deviceRectToPoints(oldRect, o);
    deviceRectToPoints(newRect, n);
    toDisplay(o, o);
    toDisplay(n, n);
    toDisplay(box_, box);
    const double fx = layerScaleOf(o[2] - o[0], n[2] - n[0]);
    const double fy = layerScaleOf(o[3] - o[1], n[3] - n[1]);
    // The box takes over the shift of the frame's lower left corner and then grows from its own. A
    // frame going from 100..200 to 110..260 gives a shift of 10 and a factor of 1.5, so a box at
    // 100..200 is reported as 110..260.
    const double x0 = box[0] + n[0] - o[0], y0 = box[1] + n[1] - o[1];
    const double moved[4] = {x0, y0, x0 + (box[2] - box[0]) * fx, y0 + (box[3] - box[1]) * fy};
    double ox, oy, px, py;
    ReferencePoint(moved, objectPoint_, ox, oy);
    ReferencePoint(page, pagePoint_, px, py);
    *x = FromPoints(ox - px);
    *y = FromPoints(oy - py);
    *width = FromPoints(moved[2] - moved[0]);
    *height = FromPoints(moved[3] - moved[1]);
    *sx = fx;
    *sy = fy;
    return true;
}

// Needs no selection, as the rectangle is one being dragged. Position is measured from the page's
// lower left corner, not from pagePoint_; the smaller of each pair of page coordinates is taken,
// so the order of the box's corners does not matter.
bool LayerData::GetRectPlacement(const AVDevRect& rect, double* x, double* y, double* width,
                                 double* height) {
    double page[4];
    if (!GetReferenceBox(page))
        return false;
    double r[4];
    deviceRectToPoints(rect, r);
    toDisplay(r, r);
    *x = FromPoints(r[0] - std::min(page[0], page[2]));
    *y = FromPoints(r[1] - std::min(page[1], page[3]));
    *width = FromPoints(r[2] - r[0]);
    *height = FromPoints(r[3] - r[1]);
    return true;
}

// Returns true once the request was carried out, even if the order came out the same. Redrawing
// and storing happen only when reorderSelected reports a change.
bool LayerData::ArrangeSelection(Towards towards, ArrangeStep step) {
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    PDFLayerList* list = layerList();
    recordUndo(box_);
    if (list->reorderSelected(towards == Towards::Top ? PDFLayer::Toward::Front
                                                      : PDFLayer::Toward::Back,
                              step == ArrangeStep::PastOverlap ? PDFLayer::Reorder::Stepwise
                                                               : PDFLayer::Reorder::AtOnce))
        RedrawSelection(box_, {.statusText = true, .store = true});
    return true;
}

// With several objects selected, or no first object known, the answer is true without a closer
// look. For a single object, its neighbours in the same list decide: next leads towards the top,
// previous towards the bottom.
bool LayerData::CanArrange(Towards towards) {
    const bool towardsTop = towards == Towards::Top;
    PDFLayerList* list = layerList();
    if (!list || selected_ <= 0)
        return false;
    if (selected_ != 1 || !first_)
        return true;
    // Goes on past entries that are not drawable; one drawable object anywhere in that direction
    // is enough.
    for (PDFLayer* l = towardsTop ? first_->next : first_->previous; l;
         l = towardsTop ? l->next : l->previous)
        if (layerIsDrawableKind(l))
            return true;
    return false;
}

bool LayerData::SplitSelection() {
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    PDFLayerList* list = layerList();
    recordUndo(box_);
    const bool split = list->splitSelected();
    // Splitting may replace the object that first_ points at, so the pointer is dropped whatever
    // the result.
    first_ = nullptr;
    if (split)
        RedrawSelection(box_, {.statusText = true, .store = true});
    return split;
}

// Tells whether a selected text has at least two character codes, that is, something that could be
// taken apart.
bool LayerData::HasMultiCharText() {
    for (PDFLayer* l : selectedLayers()) {
        if (l->getKind() != PDFLayer::kText)
            continue;
        const PDFTextState* ts = l->findTextState();
        // Render modes from 4 upwards add the glyphs to the clipping path; such texts are left out
        // here, as are texts without a font.
        if (!ts || !ts->font || ts->renderMode >= 4)
            continue;
        const int bytes = static_cast<PDFTextLayer*>(l)->length();
        // An identity encoded Type0 font uses two bytes for each code, so 4 bytes are 2 codes
        // there. With other fonts the bytes themselves are counted.
        const int codes = ts->font->isType0() && ts->font->isIdentityEncoded() ? bytes / 2 : bytes;
        if (codes >= 2)
            return true;
    }
    return false;
}

bool LayerData::DuplicateSelection() {
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    PDFLayerList* list = layerList();
    recordUndo(box_);
    const bool done = list->duplicateSelected();
    if (done) {
        // Only a successful duplication drops the first object; otherwise the selection keeps it.
        first_ = nullptr;
        RedrawSelection(box_, {.statusText = true, .store = true});
    }
    return done;
}

bool LayerData::DeleteSelection() {
    if (!ready() || selected_ <= 0)
        return false;
    // Done first, while box_ and the selection still describe the frame that has to vanish from
    // the view.
    InvalidateSelectionFrame(ViewRedraw::Later);
    if (!beginChange())
        return false;
    PDFLayerList* list = layerList();
    // clearSelectionState runs before the redraw, so the area of the deleted objects is kept in a
    // copy.
    double old[4];
    std::copy(box_, box_ + 4, old);
    recordUndo(old);
    list->removeSelected(true);
    // Follows the removal directly, so that the selection state does not go on describing deleted
    // objects. With fill and stroke off as well, CanDrawPolygon refuses for an empty selection
    // until one of them is switched on.
    clearSelectionState();
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, summary_.matrix);
    fillOn_ = false;
    strokeOn_ = false;
    RedrawSelection(old, {.statusText = true});
    return true;
}

// Gives the paint flags for a new shape: 0x20 alone when it is to clip clipTarget_, otherwise 0x08
// for fill and 0x02 for stroke, which combine to 0x0A. createShape must ask before placeNewShape,
// because that resets clipTarget_.
ASInt32 LayerData::newShapePaint() {
    if (clipTarget_)
        return 0x20;
    // With neither fill nor stroke the shape would be invisible, so fill is switched on. This
    // changes fillOn_ itself and lasts beyond this shape.
    fillOn_ = fillOn_ || !strokeOn_;
    return (fillOn_ ? 0x08 : 0) | (strokeOn_ ? 0x02 : 0);
}

// Either wraps the clip target in a save and restore pair together with the shape, or inserts the
// shape as an object of its own. The identity matrix fits both cases, as the shape's coordinates
// are already in page space.
void LayerData::placeNewShape(PDFLayerList& list, PDFPathLayer* shape) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    if (clipTarget_) {
        shape->setMatrix(identity, PDFLayer::OwnPart::Forced);
        // The target may sit in a nested list, for instance inside a form, and the wrapping has to
        // happen in the list that holds it. The page's own list is the fallback.
        PDFLayerList* owner = list.findOwner(clipTarget_);
        clipTarget_->encloseInSaveRestore(owner ? *owner : list, clipTarget_, shape);
        // Clip mode serves a single shape; the next one drawn is painted again unless SetClipMode
        // is called anew.
        clipTarget_ = nullptr;
    } else {
        list.insert(shape, nullptr);
        // The new shape takes the current paint settings of the summary but not its matrix, which
        // belongs to the object selected before and would displace the shape.
        PDFGState g = summary_;
        std::copy(identity, identity + 6, g.matrix);
        shape->setGraphicsState(g, tool_->getCosDoc());
    }
}

// Returns false only when no change could be started. A rectangle or ellipse that cannot be built
// still gives true.
bool LayerData::createShape(int dx0, int dy0, int dx1, int dy1, ShapeKind kind) {
    if (!ready() || !DialogData::pageView())
        return false;
    InvalidateSelectionFrame(ViewRedraw::Later);
    // The corners are the view's: read in the page's space once it is upright.
    if (!beginChange())
        return false;
    PDFLayerList* list = layerList();
    double x0, y0, x1, y1;
    deviceToPoints(dx0, dy0, x0, y0);
    deviceToPoints(dx1, dy1, x1, y1);
    // With this modifier bit set, both extents become their mean: a drag of 100 by 60 gives 80 by
    // 80, measured from the first corner.
    if (modifiers() & 1) {
        const double u = ((x1 - x0) + (y1 - y0)) / 2;
        x1 = x0 + u;
        y1 = y0 + u;
    }
    const ASInt32 paint = newShapePaint();
    double area[4] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    double targetBox[4] = {0, 0, 0, 0};
    if (clipTarget_ && clipTarget_->getBBox(targetBox, {.clipped = true}))
        std::copy(targetBox, targetBox + 4, box_);
    // When the shape is to clip, it is the target whose look changes, so the target's box is
    // recorded, not the shape's.
    recordUndo(clipTarget_ ? targetBox : area);
    PDFPathLayer* shape = nullptr;
    if (kind == ShapeKind::Ellipse) {
        shape = PDFPathLayer::ellipse((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2,
                                      paint, nullptr, PDFLayer::ClipFit::Bounds);
    } else {
        const double rect[4] = {x0, y0, x1, y1};
        const int mode = GetCornerMode();
        // Mode 0 draws square corners. Mode 1 takes a fixed radius in the panel's unit, while
        // other modes take a share of the shorter side: a ratio of 0.25 on 200 by 80 gives a
        // radius of 20.
        if (mode == 0) {
            shape = PDFPathLayer::rectangles(rect, 1, paint, nullptr, PDFLayer::ClipFit::Bounds);
        } else {
            const double radius =
                mode == 1 ? ToPoints(GetCornerRadius())
                          : GetCornerRatio() * std::min(std::abs(x1 - x0), std::abs(y1 - y0));
            shape = PDFPathLayer::roundedRectangle(rect, radius, paint, nullptr,
                                                   PDFLayer::ClipFit::Bounds);
        }
    }
    // The old selection is left as it is here, because deselectAll comes only after this check.
    if (!shape) {
        ShowObjectInfo(nullptr, MessageList::Cleared);
        return true;
    }
    list->deselectAll();
    first_ = shape;
    // Clipping can hide parts of the target that lie outside the shape, so the redraw must cover
    // both. This has to happen before placeNewShape clears clipTarget_.
    if (clipTarget_) {
        area[0] = std::min(area[0], targetBox[0]);
        area[1] = std::min(area[1], targetBox[1]);
        area[2] = std::max(area[2], targetBox[2]);
        area[3] = std::max(area[3], targetBox[3]);
    }
    placeNewShape(*list, shape);
    shape->selected = true;
    selected_ = 1;
    RedrawSelection(area, {.store = true});
    ShowObjectInfo(nullptr, MessageList::Cleared);
    return true;
}

bool LayerData::CreateRectangle(int x0, int y0, int x1, int y1) {
    return createShape(x0, y0, x1, y1, ShapeKind::Rectangle);
}

bool LayerData::CreateEllipse(int x0, int y0, int x1, int y1) {
    return createShape(x0, y0, x1, y1, ShapeKind::Ellipse);
}

// Forgets any earlier target first, so a refused call also ends clip mode. Only a single selected
// image, image mask or shading is accepted; the next shape from createShape then becomes its clip.
bool LayerData::SetClipMode() {
    clipTarget_ = nullptr;
    if (selected_ != 1 || !first_)
        return false;
    const int k = first_->getKind();
    if (k == PDFLayer::kXIma || k == PDFLayer::kIIma || k == PDFLayer::kXImaMask ||
        k == PDFLayer::kIImaMask || k == PDFLayer::kShade) {
        clipTarget_ = first_;
        return true;
    }
    return false;
}

// A single selected path is enough by itself. With nothing selected, fill or stroke must be on,
// since a polygon would otherwise not show; any other selection refuses.
bool LayerData::CanDrawPolygon() {
    if (selected_ == 1 && first_ && first_->getKind() == PDFLayer::kPath)
        return true;
    return selected_ == 0 && (fillOn_ || strokeOn_);
}
