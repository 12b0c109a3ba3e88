// The coating tool's model on the page view: forms made for the objects in a rectangle or under a
// click, drawn rectangles, removal at a point or in a rectangle, and free-form outlines drawn or
// reshaped with the polygon editor. Each change is one step of the page's contents history.
#include "settings/coating_data.h"

#include <algorithm>
#include <cstring>

#include "base/obj_rect.h"
#include "coating/varnish_handler.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/obj_graphic.h"
#include "pdf/doc/contents_history.h"
#include "pdf/doc/unwritten_run.h"
#include "trapping/color_layer.h"
#include "trapping/layer.h"
#include "view/cpe_app_if_pdf.h"
#include "view/polygon_editor.h"

namespace {

// The outline being drawn or reshaped shows in pure green, as the other page-view editors do.
constexpr PDColorValueRec kCoatOutlineColour{PDDeviceRGB, {0, 0x10000, 0, 0}};

// Expects x0, y0, x1, y1 with the smaller corner first: {10, 10, 20, 20} grown by 2 becomes {8, 8,
// 22, 22}.
void coatGrow(double r[4], double by) {
    r[0] -= by;
    r[1] -= by;
    r[2] += by;
    r[3] += by;
}

// r is in points and um in microns, so each side is converted before it is compared.
void coatUnite(double r[4], const ObjRect& um) {
    const double k = kPointsPerMicron;
    r[0] = std::min(r[0], um.x0 * k);
    r[1] = std::min(r[1], um.y0 * k);
    r[2] = std::max(r[2], um.x1 * k);
    r[3] = std::max(r[3], um.y1 * k);
}

} // namespace

// The ink still belongs to coatingInks_, so the pointer must not be kept across a change of that
// table. Callers take null as no ink to coat with.
SColor* CoatingData::currentInk() const {
    return coatingInk_.empty() ? nullptr : coatingInks_->find(coatingInk_.c_str());
}

// -1 stands for tints taken over from the separation, which needs a filter that names a single
// ink. Otherwise the amount becomes a factor: 7500 gives 0.75.
double CoatingData::editAmount(bool bySeparation) const {
    if (bySeparation && !separation_.empty() && separation_ != "All" && separation_ != "CMYK")
        return -1;
    return amount / 10000.0;
}

// Closes what startViewEdit opened, so an edit that got past it must end here whether or not it
// changed the page: the snapshot becomes an undo step or is dropped.
void CoatingData::finishEdit(bool changed, const double area[4], int margin, SColor* ink) {
    if (history_)
        history_->push(changed ? ContentsHistory::Snapshot::Keep : ContentsHistory::Snapshot::Drop,
                       area);
    if (changed) {
        // The document table takes a copy, since the ink itself belongs to coatingInks_. Removals
        // pass null, as they bring no ink in.
        if (ink && documentInks_ && !documentInks_->contains(ink->getName()))
            documentInks_->add(ink, SColTable::InkEntry::Copied);
        InvalidatePageRect(area, margin);
    }
    ShowMessages({.clearList = true});
}

// The snapshot comes after the tests, so a refused edit leaves none open, and before the engine
// touches the page, so that undo has the earlier state. True also means engine_ is set, which the
// callers use without testing again.
bool CoatingData::startViewEdit(bool ready) {
    if (!engine_ || !ready || !CheckRun(nullptr)) {
        ShowMessages({.clearList = true});
        return false;
    }
    if (history_)
        history_->snapshot(nullptr);
    return true;
}

// The corners are converted one by one and not sorted: they come back in the order of the drag.
std::array<double, 4> CoatingData::devicePageRect(int x0, int y0, int x1, int y1) const {
    std::array<double, 4> r;
    DeviceToPage(x0, y0, r[0], r[1]);
    DeviceToPage(x1, y1, r[2], r[3]);
    return r;
}

// The engine fills area with what it changed, and finishEdit uses that for both the undo step and
// the redraw. The value limits go over as factors, a maximum of 99900 as 9.99.
int32_t CoatingData::CreateInRect(int x0, int y0, int x1, int y1, Tints tints) {
    const bool bySeparation = tints == Tints::FromSeparation;
    SColor* ink = currentInk();
    if (!startViewEdit(ink != nullptr))
        return 0;
    UnwrittenRun unwritten(tool_->getPDDoc());
    const auto [ax, ay, bx, by] = devicePageRect(x0, y0, x1, y1);
    double area[4] = {0, 0, 0, 0};
    const int32_t n =
        engine_->addRegionCoating(ax, ay, bx, by, ink, editAmount(bySeparation), GetPageBoxName(),
                                  SpreadValue(), VarnishHandler::edgeJoinOf(roundJoins),
                                  separation_.c_str(), minimum / 10000.0, maximum / 10000.0, area);
    if (n == 0)
        unwritten.madeNothing();
    finishEdit(n > 0, area, 2, ink);
    return n;
}

int32_t CoatingData::CreateAtPoint(int x, int y, Tints tints) {
    const bool bySeparation = tints == Tints::FromSeparation;
    SColor* ink = currentInk();
    if (!startViewEdit(ink != nullptr))
        return 0;
    UnwrittenRun unwritten(tool_->getPDDoc());
    double px, py;
    DeviceToPage(x, y, px, py);
    double area[4] = {0, 0, 0, 0};
    const bool made =
        engine_->addObjectCoating(px, py, ink, editAmount(bySeparation), GetPageBoxName(),
                                  SpreadValue(), VarnishHandler::edgeJoinOf(roundJoins), area,
                                  separation_.c_str(), minimum / 10000.0, maximum / 10000.0);
    if (!made)
        unwritten.madeNothing();
    finishEdit(made, area, 2, ink);
    return made ? 1 : 0;
}

// Coats the drawn rectangle itself: no page box, separation or value range is passed, and the
// amount is used directly instead of through editAmount.
bool CoatingData::CreateRectangle(int x0, int y0, int x1, int y1) {
    SColor* ink = currentInk();
    if (!startViewEdit(ink != nullptr))
        return false;
    UnwrittenRun unwritten(tool_->getPDDoc());
    const auto [ax, ay, bx, by] = devicePageRect(x0, y0, x1, y1);
    double area[4] = {0, 0, 0, 0};
    const bool made = engine_->addRectCoating(ax, ay, bx, by, ink, amount / 10000.0, SpreadValue(),
                                              VarnishHandler::edgeJoinOf(roundJoins), area);
    if (!made)
        unwritten.madeNothing();
    finishEdit(made, area, 2, ink);
    return made;
}

// Removal needs no current ink, hence the true; the engine gets just the point, not an ink name.
int32_t CoatingData::RemoveAtPoint(int x, int y) {
    if (!startViewEdit(true))
        return 0;
    UnwrittenRun unwritten(tool_->getPDDoc());
    double px, py;
    DeviceToPage(x, y, px, py);
    double area[4] = {0, 0, 0, 0};
    const bool removed = engine_->deleteCoatingAt(px, py, area);
    // The hovered layer may be the one just deleted, so the pointer is cleared before anything can
    // use it.
    hovered_ = nullptr;
    if (!removed)
        unwritten.madeNothing();
    finishEdit(removed, area, 2, nullptr);
    return removed ? 1 : 0;
}

int32_t CoatingData::RemoveInRect(int x0, int y0, int x1, int y1) {
    if (!startViewEdit(true))
        return 0;
    UnwrittenRun unwritten(tool_->getPDDoc());
    const auto [ax, ay, bx, by] = devicePageRect(x0, y0, x1, y1);
    double area[4] = {0, 0, 0, 0};
    const int32_t n = engine_->deleteCoatingInRect(ax, ay, bx, by, area);
    hovered_ = nullptr;
    if (n == 0)
        unwritten.madeNothing();
    finishEdit(n > 0, area, 2, nullptr);
    return n;
}

// An open editor ends the call before hovered_ is cleared, because EndEdit decides by that layer
// whether to reshape a form or add one. A form whose mask cannot give an outline is not hovered,
// as there would be nothing to edit.
bool CoatingData::HoverAt(int x, int y) {
    if (polygon_)
        return false;
    hovered_ = nullptr;
    if (!pageView_ || !engine_ || coatingInk_.empty())
        return false;
    double px, py;
    DeviceToPage(x, y, px, py);
    Layer* l = engine_->findLayerAt(px, py, coatingInk_.c_str(), 0, 9.99);
    if (l && l->isColorLayer()) {
        auto* c = static_cast<ColorLayer*>(l);
        if (c->mask() && c->mask()->canOutline())
            hovered_ = l;
    }
    return hovered_ != nullptr;
}

// With an editor already open nothing changes and the answer is true, whatever keepHovered says.
// Keeping the hovered form when there is none starts an empty outline.
bool CoatingData::StartPolygon(bool keepHovered) {
    if (!polygon_ && pageView_ && engine_) {
        if (!keepHovered)
            hovered_ = nullptr;
        GraphicHandler::pageView = pageView_;
        polygon_ = std::make_unique<PolygonEditor>(this, PolygonEditor::Creation::Allowed);
        polygon_->SetColor(kCoatOutlineColour, PolygonEditor::Redraw::Later);
        polygon_->StartEditing();
        // The opening press at the mouse makes the editing objects and loads the reshaped
        // form's outline, so the outline shows before the first click on the page.
        AVDevCoord mx = 0, my = 0;
        AVPageViewGetMousePosition(pageView_, &mx, &my);
        polygon_->OnMouseDown(pageView_, mx, my, 0, 1);
    }
    return polygon_ != nullptr;
}

// hovered_ is cleared after the editor has ended, since EndEdit needs it to tell a reshaped form
// from a new one. The answer is true even when no editor was open.
bool CoatingData::EndPolygon(EditEnd end) {
    if (polygon_) {
        polygon_->EndEditing(end);
        polygon_.reset();
    }
    hovered_ = nullptr;
    return true;
}

// Loads the hovered form's contours into the editor for reshaping. With no hovered form, or an
// outline without points, none are added.
bool CoatingData::BeginEdit(cPE_App_IF* appIF) {
    if (appIF && hovered_ && hovered_->isColorLayer()) {
        auto* c = static_cast<ColorLayer*>(hovered_);
        ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(
            c->mask() ? c->mask()->toGraphic(OutlineJoin::Unite) : nullptr);
        if (outline && outline->totalPointCount() > 0)
            AddPolygonsFromGraphic(*appIF, *outline);
    }
    return GraphicHandler::BeginEdit(appIF);
}

bool CoatingData::EndEdit(cPE_App_IF* appIF, EditEnd end) {
    // A refused edit still goes through the base class, so that the editing session is closed.
    // Cancelling skips the check, as it writes no coating.
    if (end == EditEnd::Applied && !CheckRun(nullptr)) {
        GraphicHandler::EndEdit(appIF, end);
        ShowMessages({.clearList = true});
        return false;
    }
    // The view transform goes first, so that the undo state and the written page are the page.
    RemoveViewTransform();
    // Cancelling, or applying with nothing drawn, counts as success.
    bool result = true;
    SColor* ink = currentInk();
    if (end == EditEnd::Applied && appIF && ink && engine_) {
        ObjRef<ObjGraphic> outline =
            ObjRef<ObjGraphic>::adopt(ExportPolygonsAsGraphic(*appIF, ExportedContours::Closed));
        if (outline && outline->items().count() > 0) {
            outline->updateBounds();
            double area[4] = {0, 0, 0, 0};
            if (ObjRect* b = outline->bounds()) {
                area[0] = b->x0 * kPointsPerMicron;
                area[1] = b->y0 * kPointsPerMicron;
                area[2] = b->x1 * kPointsPerMicron;
                area[3] = b->y1 * kPointsPerMicron;
            }
            if (history_)
                history_->snapshot(nullptr);
            UnwrittenRun unwritten(tool_->getPDDoc());
            const double spreadValue = SpreadValue();
            if (hovered_ && hovered_->isColorLayer()) {
                // The area has to cover the old shape as well as the new one, or the parts the
                // form has left would not be redrawn.
                ObjRef<ObjRect> old = ObjRef<ObjRect>::adopt(hovered_->getBBox());
                if (old)
                    coatUnite(area, *old);
                // The coating is rewritten only once the layer has accepted the new mask.
                result = static_cast<ColorLayer*>(hovered_)->setMask(outline.get()) &&
                         engine_->rewriteCoating(PageViews::Redrawn);
            } else {
                result = engine_->addShapeCoating(outline.get(), ink, amount / 10000.0, spreadValue,
                                                  VarnishHandler::edgeJoinOf(roundJoins), nullptr);
                // A positive spread reaches beyond the outline: type 2 with 0.25 widens a side
                // from 10 to 20 into 9.75 to 20.25. With a negative or zero spread the outline's
                // own box is enough.
                if (spreadValue > 0)
                    coatGrow(area, spreadValue);
            }
            if (!result)
                unwritten.madeNothing();
            if (history_)
                history_->push(result ? ContentsHistory::Snapshot::Keep
                                      : ContentsHistory::Snapshot::Drop,
                               area);
            if (result) {
                if (documentInks_ && !documentInks_->contains(ink->getName()))
                    documentInks_->add(ink, SColTable::InkEntry::Copied);
                InvalidatePageRect(area, 10);
            }
        }
    }
    GraphicHandler::EndEdit(appIF, end);
    ShowMessages({.clearList = true});
    return result;
}
