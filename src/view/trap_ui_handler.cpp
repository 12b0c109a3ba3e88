/*
 * Holds the editing state for one page: a numbered list of its leaf layers, a selection flag for
 * each, and a description naming the current layer, its neighbour and the trap between them.
 * Picking and stepping calls change that state, and the count, match and highlight calls read it.
 * A layer's number is its place in the leaf walk, and a higher number lies above a lower one.
 * Positions and boxes cross the interface in page points, while layers and traps are tested in
 * microns. Highlighting stores forms under the page dictionary and draws them through a registered
 * callback, taking them away around each save.
 */
#include "view/trap_ui_handler.h"

#include <algorithm>
#include <cmath>

#include "base/obj_rect.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "view/page_view_drawing.h"

namespace {

// Writes out only on success, so callers start from their own default. Both a null layer and a
// layer without a box give false.
bool trapUiBox(Layer* l, ObjRect& out) {
    if (!l)
        return false;
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
    if (!b)
        return false;
    out = *b;
    return true;
}

int16_t trapUiTint(const Layer* l, int32_t i) {
    const TrapInfo* t = l ? l->trapInfo() : nullptr;
    // A negative i turns into a huge size_t, so the one comparison rejects it along with indexes
    // past the end. Either way the answer is -1, the same as for a layer with no trap info.
    return t && size_t(i) < t->tints.tints.size() ? t->tints.tints[size_t(i)] : int16_t(-1);
}

bool trapUiPartial(const Layer* l, int32_t i) {
    const TrapInfo* t = l ? l->trapInfo() : nullptr;
    return t && !t->tints.isWholeInk(i);
}

} // namespace

// --- the view description ---

void TrapViewDescr::SetCurrent(Layer* layer) {
    // A new current layer invalidates the pair, so neighbour and trap are cleared with it. Callers
    // that want a trap set it afterwards.
    current = layer;
    neighbour = nullptr;
    trap = nullptr;
}

void TrapViewDescr::SetTrap(ContMod* t) {
    trap = t;
    if (!t) {
        neighbour = nullptr;
        return;
    }
    // The neighbour is whichever side is not the current layer, so current has to be right before
    // this runs. It becomes null when the current layer is the upper side of a trap that has no
    // lower one.
    neighbour = t->lower == current ? t->upper : t->lower;
}

void TrapViewDescr::SetNeighbour(Layer* layer) {
    // A neighbour set by hand has no trap attached. Keeping the old one would describe a different
    // pair.
    neighbour = layer;
    trap = nullptr;
}

bool TrapViewDescr::boundsOf(Layer* l, double& x1, double& y1, double& x2, double& y2) {
    ObjRect b;
    // Zeroed first, so a caller that ignores a false result still reads an empty rectangle.
    x1 = y1 = x2 = y2 = 0;
    if (!trapUiBox(l, b))
        return false;
    // Converts microns to points and then widens the box by 2 points on each side. A box from 100
    // to 300 points comes out as 98 to 302.
    x1 = b.x0 * kPointsPerMicron - 2;
    y1 = b.y0 * kPointsPerMicron - 2;
    x2 = b.x1 * kPointsPerMicron + 2;
    y2 = b.y1 * kPointsPerMicron + 2;
    return true;
}

bool TrapViewDescr::GetCurrentBounds(double& x1, double& y1, double& x2, double& y2) {
    if (current) {
        // The outline is built on first use: asking for it makes the box the outline's.
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(current->getClipShape(ClipCache::Use));
    }
    return boundsOf(current, x1, y1, x2, y2);
}

bool TrapViewDescr::GetNeighbourBounds(double& x1, double& y1, double& x2, double& y2) {
    return boundsOf(neighbour, x1, y1, x2, y2);
}

// The order of the tests decides the kind. A blend layer that holds an image must give 10, so it
// is tested before the plain image branch, which would give 4 or 5. No layer and an unrecognised
// layer both give 11.
void TrapViewDescr::kindOf(Layer* l, int32_t& kind, int32_t& subKind) {
    subKind = 0;
    if (!l) {
        kind = 11;
        return;
    }
    if (l->isColorLayer()) {
        PDFCSpace* s = l->getColorSpace();
        kind = s && s->kind() == PDFCSpace::kPattern ? 8 : 0;
    } else if (l->isBlendLayer()) {
        kind = l->holdsImageXObject() ? 10 : 1;
    } else if (l->isShadeLayer()) {
        kind = 2;
    } else if (l->isInlineImage()) {
        kind = l->isImageMask() ? 6 : 3;
    } else if (l->holdsImageXObject()) {
        kind = l->isImageMask() ? 5 : 4;
    } else if (l->isRasterImageForm()) {
        kind = 9;
    } else if (l->isFormLayer()) {
        kind = 7;
    } else {
        kind = 11;
    }
    // Text wins over stroke when a layer answers to both.
    subKind = l->isText() ? 1 : l->isStroke() ? 2 : 0;
}

void TrapViewDescr::GetCurrentKind(int32_t& kind, int32_t& subKind) {
    kindOf(current, kind, subKind);
}

void TrapViewDescr::GetNeighbourKind(int32_t& kind, int32_t& subKind) {
    kindOf(neighbour, kind, subKind);
    // Kind 11 alone does not tell a missing neighbour from an unrecognised one. Sub-kind 3, which
    // kindOf never returns, marks the missing one.
    if (!neighbour)
        subKind = 3;
}

// Fills one entry per ink of the table, so tints, and flags when given, need room for
// table.count() values. Two markers lie outside the 0 to 10000 range: -1 for no layer or no stored
// value, and 10001 for a layer without trap info.
void TrapViewDescr::GetLayerTints(Layer* l, int16_t* tints, uint8_t* flags) {
    const int32_t n = table.count();
    for (int32_t i = 0; i < n; ++i) {
        if (!l)
            tints[i] = -1;
        else if (!l->trapInfo())
            tints[i] = 10001;
        else
            tints[i] = trapUiTint(l, i);
        // Only a tint strictly between nothing and full can be flagged. On a layer that is neither
        // a colour layer nor an image mask, 5000 gives 1, while 0, 10000 and both markers give 0.
        if (flags)
            flags[i] = l && l->trapInfo() && !l->isColorLayer() && !l->isImageMask() &&
                       tints[i] >= 1 && tints[i] <= 9999;
    }
}

void TrapViewDescr::GetNeighbourTints(int16_t* tints, uint8_t* flags) {
    GetLayerTints(neighbour, tints, flags);
}

void TrapViewDescr::GetCurrentTints(int16_t* tints, uint8_t* flags) {
    // The colours each side shows where the two meet: A over B's box (its own without B), B
    // over A's; the layer above keeps its own colour, the one below is seen through it.
    TrapInfo* a = current ? current->trapInfo() : nullptr;
    TrapInfo* b = neighbour ? neighbour->trapInfo() : nullptr;
    if (a) {
        // The larger number is the upper layer. With a at 7 and b at 4, a is above and is asked
        // for its own colour while b is asked for the composed one. Without b, a counts as above.
        const bool aAbove = !b || b->number < a->number;
        ObjRef<ObjRect> aBox = ObjRef<ObjRect>::adopt(current->getBBox());
        // Without a neighbour the current layer is judged over its own box, so the call below
        // still has an area to work on.
        ObjRef<ObjRect> bBox =
            ObjRef<ObjRect>::adopt(neighbour ? neighbour->getBBox() : current->getBBox());
        if (bBox)
            current->colorAt(table, a->tints, *bBox,
                             aAbove ? Layer::SeenColour::OwnOnly : Layer::SeenColour::Composed);
        if (b && aBox)
            neighbour->colorAt(table, b->tints, *aBox,
                               aAbove ? Layer::SeenColour::Composed : Layer::SeenColour::OwnOnly);
    }
    // Comes after the colorAt calls, because they are given the same a->tints that this reads.
    GetLayerTints(current, tints, flags);
}

// Leaves both outputs untouched and returns false when no trap is set.
bool TrapViewDescr::GetTrapModeAndDirection(int32_t& mode, int32_t& direction) {
    if (!trap)
        return false;
    mode = trap->decision.mode;
    const int32_t d = trap->decision.direction;
    // The stored direction is relative to the upper layer, and the caller wants it relative to the
    // current one. 0 and 1 therefore swap when the current layer is the lower side, so a stored 1
    // is reported as 0. 2 has no side and stays as it is.
    direction = d == 2 ? 2 : trap->upper == current ? d : 1 - d;
    return true;
}

// Works out the tint the trap shows for each ink. sideA holds the tints of the current layer and
// sideB those of its neighbour. The mode decides whether a stored value is a final tint, a mixing
// weight or a choice of side. All flag arrays may be null.
void TrapViewDescr::GetTrapTints(const int16_t* sideA, const int16_t* sideB, int16_t* result,
                                 const uint8_t* flagsA, const uint8_t* flagsB,
                                 uint8_t* resultFlags) {
    const int32_t n = table.count();
    if (!trap) {
        for (int32_t i = 0; i < n; ++i) {
            result[i] = -1;
            if (resultFlags)
                resultFlags[i] = 0;
        }
        return;
    }
    const int32_t m = trap->decision.mode;
    const bool aUpper = trap->upper == current;
    // From here on the sides are named by their place in the stack, since stored weights and
    // choices refer to upper and lower. When sideB is null one of these two is null as well, which
    // is why the branches that read them test sideB first.
    const int16_t* up = aUpper ? sideA : sideB;
    const int16_t* low = aUpper ? sideB : sideA;
    const uint8_t* upF = aUpper ? flagsA : flagsB;
    const uint8_t* lowF = aUpper ? flagsB : flagsA;
    auto flagOf = [](const uint8_t* f, int32_t i) { return f ? f[i] : uint8_t(0); };
    for (int32_t i = 0; i < n; ++i) {
        // The decision may list fewer inks than the table. The missing ones count as -1, which
        // leaves the ink out of the trap in each mode.
        const int16_t t = i < int32_t(trap->decision.tints.size()) ? trap->decision.tints[size_t(i)]
                                                                   : int16_t(-1);
        int16_t r = -1;
        uint8_t f = 0;
        // One side lacking the ink as a whole ink is enough. In modes 3 and 4 this sends the ink
        // to the mixing or choosing rule instead of taking the stored tint directly.
        const bool partial = trapUiPartial(trap->upper, i) || trapUiPartial(trap->lower, i);
        if (m == 1) {
            r = t;
        } else if (sideB && trap->lower && (m == 2 || m == 4)) {
            if (t < 0) {
                r = -1;
            } else if (m == 4 && !partial) {
                r = t;
            } else {
                // Here t is the share of the upper tint in ten-thousandths. With t 2500, upper
                // 8000 and lower 4000 the result is 0.25 * 8000 + 0.75 * 4000 = 5000.
                const double x = t / 10000.0;
                const double v = x * up[i] + (1 - x) * low[i];
                // Rounds to the nearest whole tint and clamps to 0 to 10000, so a marker of -1 or
                // 10001 in either side cannot come out of the mix.
                r = int16_t(std::min(10000.0, std::max(0.0, std::floor(v + 0.5))));
                // A weight of 0 or 10000 shows one side alone, so that side's flag is used. Any
                // weight between them shows both, and one flagged side is enough.
                if (r >= 1 && (flagOf(upF, i) || flagOf(lowF, i)))
                    f = t == 0 ? flagOf(lowF, i) : t == 10000 ? flagOf(upF, i) : 1;
            }
        } else if (sideB && trap->lower && (m == 0 || m == 3)) {
            if (t < 0) {
                r = -1;
            } else if (m == 3 && !partial) {
                r = t;
            } else if (t == 10001) {
                r = sideA[i], f = flagOf(flagsA, i);
            } else if (t == 0) {
                r = low[i], f = flagOf(lowF, i);
            } else {
                r = up[i], f = flagOf(upF, i);
            }
        } else if (t >= 0) {
            if (m != 3 || trapUiPartial(current, i))
                r = sideA[i], f = flagOf(flagsA, i);
            else
                r = t;
        }
        result[i] = r;
        if (resultFlags)
            resultFlags[i] = f;
    }
}

double TrapViewDescr::Density(const int16_t* tints) {
    return table.neutralDensity(tints);
}

// --- the handler ---

TrapUIHandler::TrapUIHandler(Page* page, TrapColor& table) : page_(page), table_(table) {
    // The page is held until the destructor, since the layer list is taken from it.
    if (page_)
        page_->Retain();
    if (page_ && page_->root())
        for (Layer* l = page_->root()->firstLeaf(); l; l = l->nextLeaf())
            layers_.push_back(l);
    for (size_t i = 0; i < layers_.size(); ++i)
        numbers_[layers_[i]] = int32_t(i);
    selected_.assign(layers_.size(), false);
    undo_.assign(layers_.size(), nullptr);
    changed_ = new ObjRect();
    descr_ = new TrapViewDescr(page_, table_);
}

TrapUIHandler::~TrapUIHandler() {
    // The callbacks carry this object as their data, so they are unregistered before any member is
    // released.
    watchHighlightSaves(false);
    if (drawProc_) {
        AVAppUnregisterForPageViewDrawingEx(drawProc_, this);
        ASCallbackDestroy(drawProc_);
    }
    ClearUndo();
    Object::Release(changed_);
    Object::Release(descr_);
    Object::Release(page_);
}

int32_t TrapUIHandler::numberOf(const Layer* l) const {
    if (!l)
        return -1;
    // An unknown layer gets -1, as null does, so callers need just one test for both.
    const auto it = numbers_.find(l);
    return it == numbers_.end() ? -1 : it->second;
}

// The top index that selecting and layer stepping may reach, lowered by limit_ when that is a
// known layer. With ten layers and the limit at 6 it gives 6, and without a usable limit 9. An
// empty page gives -1, which makes the loops from 1 to lastIndex() run zero times.
int32_t TrapUIHandler::lastIndex() const {
    const int32_t n = int32_t(layers_.size()) - 1;
    const int32_t l = numberOf(limit_);
    return l >= 0 ? std::min(l, n) : n;
}

bool TrapUIHandler::isSelectedLayer(const Layer* l) const {
    const int32_t i = numberOf(l);
    return i >= 0 && selected_[size_t(i)];
}

bool TrapUIHandler::skipped(Layer* l) const {
    return skipOption && l->hasTransparentInkBelow(table_.count(), table_);
}

// Returns a copy of the list of traps in which this layer is the upper side. Those in which it is
// the lower side are listed with the layers above it. The order, by the lower layer's number, is
// kept and the searches below depend on it.
std::vector<ContMod*> TrapUIHandler::trapsOf(Layer* l) const {
    std::vector<ContMod*> out;
    TrapList* list = l && l->trapInfo() ? l->trapInfo()->traps : nullptr;
    for (int32_t i = 0; list && i < list->count(); ++i)
        out.push_back(list->at(i));
    return out;
}

bool TrapUIHandler::HasTransparentInks() const {
    for (int32_t i = 0; i < table_.count(); ++i)
        if (table_.isTransparentInk(i))
            return true;
    return false;
}

bool TrapUIHandler::PageHasTraps() const {
    return page_ && page_->root() && page_->root()->hasTraps({.all = true});
}

bool TrapUIHandler::SelectionLacksInk() const {
    return selectedInkCount(InkCount::Lacking);
}

bool TrapUIHandler::SelectionHasAllInks() const {
    return selectedInkCount(InkCount::All);
}

// False when a selected layer holds traps already.
bool TrapUIHandler::selectedInkCount(InkCount wanted) const {
    if (!descr_->current)
        return false;
    const int32_t inks = table_.count();
    bool found = false;
    for (size_t i = 1; i < layers_.size(); ++i) {
        if (!selected_[i])
            continue;
        if (!trapsOf(layers_[i]).empty())
            return false;
        const TrapInfo* t = layers_[i]->trapInfo();
        // Once found is set the counting stops, but the loop goes on, because a later selected
        // layer with traps still has to turn the answer to false.
        if (!found && t) {
            const int32_t n = t->countInks(inks, 0);
            // With a table of 6 inks, a layer that counts 4 satisfies Lacking and one that counts
            // 6 satisfies All.
            found = wanted == InkCount::All ? n == inks : n < inks;
        }
    }
    return found;
}

bool TrapUIHandler::HasSiblingsBothSides() const {
    Layer* a = descr_->current;
    return a && a != limit_ && a->prev() && a->next();
}

bool TrapUIHandler::HasNextLayer() const {
    return descr_->current && descr_->current->nextLeaf();
}

bool TrapUIHandler::HasPreviousLayer() const {
    return descr_->current && descr_->current->previousLeaf();
}

bool TrapUIHandler::HasOtherTraps() const {
    return descr_->current && descr_->trap && trapsOf(descr_->current).size() > 1;
}

bool TrapUIHandler::ScopeMatchesPair(int32_t scope) {
    if (scope != 2 || !descr_->trap)
        return true;
    // Each trap that matches scope 1 also has a selected side and so matches scope 2. Equal counts
    // therefore mean that both scopes cover exactly the same traps.
    return CountTraps(2) == CountTraps(1);
}

bool TrapUIHandler::CanEditOutline(int32_t scope) {
    ContMod* t = descr_->trap;
    return CountTraps(scope) == 1 && t && t->shape && t->shape->isGraphic() &&
           t->shape->canOutline();
}

int32_t TrapUIHandler::CountSelected() const {
    return int32_t(std::count(selected_.begin(), selected_.end(), true));
}

bool TrapUIHandler::AllSelected() const {
    // Index 0 is left out, as in SelectAll. With no layer beyond it the answer is true.
    for (int32_t i = 1; i <= lastIndex(); ++i)
        if (!selected_[size_t(i)])
            return false;
    return true;
}

void TrapUIHandler::SelectAll() {
    // The lowest leaf is explicitly deselected, while layers above lastIndex() keep whatever state
    // they had.
    if (!selected_.empty())
        selected_[0] = false;
    for (int32_t i = 1; i <= lastIndex(); ++i)
        selected_[size_t(i)] = true;
    if (!descr_->current)
        PickTrap(-1, -1);
}

void TrapUIHandler::ClearSelection() {
    std::fill(selected_.begin(), selected_.end(), false);
    // Clears the neighbour and the trap too.
    descr_->SetCurrent(nullptr);
}

bool TrapUIHandler::SameKind(Layer* layer, Layer* other, KindMatch match) {
    // A layer matches itself even without trap info, so the current layer is never dropped by its
    // own comparison.
    if (layer == other)
        return true;
    if (!layer || !other || !layer->trapInfo() || !other->trapInfo())
        return false;
    const LayerTrapColor& x = layer->trapInfo()->tints;
    const LayerTrapColor& y = other->trapInfo()->tints;
    if (x.kind != y.kind || x.inkClass != y.inkClass)
        return false;
    // ByColour stops at kind and ink class. The stricter match also wants text paired with text
    // and stroke with stroke.
    return match == KindMatch::ByColour ||
           (layer->isText() == other->isText() && layer->isStroke() == other->isStroke());
}

bool TrapUIHandler::SameColour(Layer* layer, Layer* other, ColourMatch match) {
    if (layer == other)
        return true;
    // For two different layers this also guarantees that both have trap info, which the next lines
    // read without a test.
    if (!SameKind(layer, other, KindMatch::ByColour))
        return false;
    const auto& x = layer->trapInfo()->tints.tints;
    const auto& y = other->trapInfo()->tints.tints;
    if (x.size() != y.size())
        return false;
    // Exact compares values, while the other match only asks whether the same inks are present.
    // Tints {0, 5000} and {0, 200} differ in the first sense and agree in the second. -1 and 0
    // both count as absent.
    for (size_t i = 0; i < x.size(); ++i)
        if (match == ColourMatch::Exact ? x[i] != y[i] : (x[i] > 0) != (y[i] > 0))
            return false;
    return true;
}

void TrapUIHandler::SelectSameColour(bool restrict) {
    selectLikeCurrent(restrict, [](Layer* layer, Layer* current) {
        return SameColour(layer, current, ColourMatch::Exact);
    });
}

void TrapUIHandler::SelectSameKind(bool restrict) {
    selectLikeCurrent(restrict, [](Layer* layer, Layer* current) {
        return SameKind(layer, current, KindMatch::Strict);
    });
}

void TrapUIHandler::selectLikeCurrent(bool restrict, bool (*like)(Layer*, Layer*)) {
    Layer* current = descr_->current;
    if (!current)
        return;
    for (int32_t i = 1; i <= lastIndex(); ++i) {
        // With restrict the selection can only shrink, and without it only grow. Layers that do
        // not match are left alone in the second case.
        const bool match = like(layers_[size_t(i)], current);
        if (restrict)
            selected_[size_t(i)] = selected_[size_t(i)] && match;
        else if (match)
            selected_[size_t(i)] = true;
    }
}

void TrapUIHandler::SelectInRect(double x1, double y1, double x2, double y2) {
    // The corners may come in any order, as from a drag up or to the left. They arrive in points
    // and are compared in microns.
    const ObjRect r(std::min(x1, x2) * kMicronsPerPoint, std::min(y1, y2) * kMicronsPerPoint,
                    std::max(x1, x2) * kMicronsPerPoint, std::max(y1, y2) * kMicronsPerPoint);
    const ObjRect* page = page_ ? page_->mediaBox() : nullptr;
    for (int32_t i = 1; i <= lastIndex(); ++i) {
        Layer* l = layers_[size_t(i)];
        ObjRect b;
        if (selected_[size_t(i)] || skipped(l) || !trapUiBox(l, b))
            continue;
        if (page) {
            const bool inside = b.x0 >= page->x0 && b.y0 >= page->y0 && b.x1 <= page->x1 &&
                                b.y1 <= page->y1;
            // A layer reaching out of the page is judged by its part on the page.
            if (!inside && !b.intersect(*page))
                continue;
        }
        // The box must lie inside by more than 0.001, so one that merely touches the edge of the
        // rectangle is not taken.
        if (b.x0 > r.x0 + 0.001 && b.y0 > r.y0 + 0.001 && b.x1 < r.x1 - 0.001 &&
            b.y1 < r.y1 - 0.001)
            selected_[size_t(i)] = true;
    }
    if (!descr_->current)
        PickTrap(-1, -1);
}

Layer* TrapUIHandler::HitLayer(double x, double y, Layer* start, InkClassOne inkClassOne) {
    const bool skipClass = inkClassOne == InkClassOne::Skipped;
    // With a start layer the search begins just below it, so repeated calls can dig through a
    // stack. An unknown start gives -2 and the loop does not run.
    int32_t from = start ? numberOf(start) - 1 : limit_ ? numberOf(limit_) : lastIndex();
    // Runs from the top down, so the first hit is the uppermost visible candidate. x and y are in
    // microns here, and the callers convert.
    for (int32_t i = std::min(from, int32_t(layers_.size()) - 1); i >= 0; --i) {
        Layer* l = layers_[size_t(i)];
        if (skipClass && l->trapInfo() && l->trapInfo()->tints.inkClass == 1)
            continue;
        if (skipped(l))
            continue;
        if (l->hitTest(x, y, 0.001))
            return l;
    }
    return nullptr;
}

// Without a second layer this looks for the trap of first that has no lower side. With one, the
// order of the two arguments does not matter.
ContMod* TrapUIHandler::FindTrap(Layer* first, Layer* second) const {
    if (!first)
        return nullptr;
    if (!second) {
        for (ContMod* t : trapsOf(first))
            if (!t->lower)
                return t;
        return nullptr;
    }
    // The list is ordered by the neighbour's number: walk it from the top neighbour down.
    Layer* upper = numberOf(second) > numberOf(first) ? second : first;
    Layer* other = upper == first ? second : first;
    const int32_t o = numberOf(other);
    const std::vector<ContMod*> list = trapsOf(upper);
    // With lower numbers 2, 5 and 9, a search for 5 passes 9 and returns the second entry. A
    // search for 4 passes 9 and 5, meets 2 and ends with null. An entry without a lower layer also
    // ends the walk.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->lower && numberOf((*it)->lower) > o)
            continue;
        return (*it)->lower == other ? *it : nullptr;
    }
    return nullptr;
}

void TrapUIHandler::SelectAt(double x, double y, Layer* start) {
    Layer* l = HitLayer(x * kMicronsPerPoint, y * kMicronsPerPoint, start, InkClassOne::Skipped);
    // The first click chooses the current layer and later clicks choose its neighbour. The
    // selection flags are not changed by either.
    if (!descr_->current) {
        descr_->SetCurrent(l);
        PickTrap(-1, -1);
        return;
    }
    if (!l || l == descr_->current)
        return;
    // An existing trap is preferred, because SetTrap fills in the neighbour as well. Otherwise the
    // pair is shown without a trap.
    if (ContMod* t = FindTrap(descr_->current, l))
        descr_->SetTrap(t);
    else
        descr_->SetNeighbour(l);
}

void TrapUIHandler::ToggleAt(double x, double y, Layer* start) {
    Layer* l = HitLayer(x * kMicronsPerPoint, y * kMicronsPerPoint, start, InkClassOne::Hit);
    const int32_t i = numberOf(l);
    if (i < 0)
        return;
    selected_[size_t(i)] = !selected_[size_t(i)];
    if (selected_[size_t(i)]) {
        descr_->SetCurrent(l);
        // Passed on in points, because PickTrap does its own conversion to microns.
        PickTrap(x, y);
    } else if (l == descr_->current) {
        // PickTrap moves on to the lowest layer still selected, if there is one. Deselecting a
        // layer that is not current leaves the description as it was.
        descr_->SetCurrent(nullptr);
        PickTrap(-1, -1);
    }
}

bool TrapUIHandler::NextLayer() {
    const int32_t a = numberOf(descr_->current);
    if (a < 0 || a + 1 > lastIndex())
        return false;
    // Only the current layer's flag moves up by one, and other selected layers stay selected.
    selected_[size_t(a)] = false;
    selected_[size_t(a + 1)] = true;
    descr_->SetCurrent(layers_[size_t(a + 1)]);
    PickTrap(-1, -1);
    return true;
}

bool TrapUIHandler::PreviousLayer() {
    const int32_t a = numberOf(descr_->current);
    if (a <= 0)
        return false;
    selected_[size_t(a)] = false;
    selected_[size_t(a - 1)] = true;
    descr_->SetCurrent(layers_[size_t(a - 1)]);
    PickTrap(-1, -1);
    return true;
}

ContMod* TrapUIHandler::NearestTrap(Layer* layer, double x, double y) {
    ContMod* best = nullptr;
    double bestDistance = 2e9;
    auto consider = [&](ContMod* t) {
        if (!t || !t->shape)
            return;
        const double d = t->shape->distanceTo(x, y);
        // The strict comparison keeps the earlier of two equally distant traps, and the layer's
        // own traps are considered first, from the top neighbour down.
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    };
    const std::vector<ContMod*> own = trapsOf(layer);
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        consider(*it);
    // Traps in which this layer is the lower side are stored with the layers above, so those have
    // to be searched too.
    if (layer && layer->trapInfo())
        for (Layer* k : itemsOf<Layer>(&layer->trapInfo()->above))
            for (ContMod* t : trapsOf(k))
                if (t->lower == layer) {
                    consider(t);
                    break;
                }
    // When no candidate has a shape to measure, the first trap from this layer on is taken
    // instead.
    return best ? best : NextTrapAfter(layer, nullptr, nullptr);
}

// Takes a point in page points. Coordinates that are not both positive, such as -1 and -1, mean no
// point, and then the first trap from the current layer on is chosen.
void TrapUIHandler::PickTrap(double x, double y) {
    if (!descr_->current) {
        // The lowest selected layer becomes current when none is set.
        for (size_t i = 0; i < selected_.size() && !descr_->current; ++i)
            if (selected_[i])
                descr_->SetCurrent(layers_[i]);
        if (!descr_->current)
            return;
    }
    Layer* a = descr_->current;
    ContMod* c = x > 0 && y > 0 ? NearestTrap(a, x * kMicronsPerPoint, y * kMicronsPerPoint)
                                : NextTrapAfter(a, nullptr, nullptr);
    if (!c)
        return;
    // The search may run on into other layers, so the trap found need not list the current layer
    // as its upper side. A selected upper side becomes current. Otherwise the trap is used only if
    // the current layer is its lower side.
    if (c->upper != a) {
        if (isSelectedLayer(c->upper))
            descr_->SetCurrent(c->upper);
        else if (a != c->lower)
            return;
    }
    descr_->SetTrap(c);
}

// Traps are ordered by the number of the upper layer and then by that of the lower one. The pair
// layer and other gives the position to continue from, in either order, and null for both starts
// at the bottom. The shown callers never give other without layer.
ContMod* TrapUIHandler::NextTrapAfter(Layer* layer, Layer* other, ContMod* trap) {
    const int32_t n = int32_t(layers_.size());
    const int32_t a = layer ? numberOf(layer) : n;
    const int32_t b = other ? numberOf(other) : n;
    ContMod* found = nullptr;
    Layer* walk = nullptr;
    // Here layer is the upper side. Standing on 5 over 2 with traps 5 over 2, 5 over 3 and 7 over
    // 5, this finds 5 over 3. From there nothing is left in the list, and the walk reaches 7 over
    // 5 if 5 or 7 is selected.
    if (other && b < a) {
        for (ContMod* t : trapsOf(layer))
            if (t->lower && numberOf(t->lower) > b) {
                found = t;
                break;
            }
        walk = layer->nextLeaf();
    } else if (other) {
        bool past = false;
        for (ContMod* t : trapsOf(other)) {
            // Stays true once the list has passed the current pair, so a following entry can still
            // be taken when the first one has an unselected lower layer.
            past = past || (t->lower && numberOf(t->lower) > a);
            if (past && (!t->lower || isSelectedLayer(t->lower))) {
                found = t;
                break;
            }
        }
        // The current trap has no lower layer and so stands at the front of its list. The next one
        // is the first entry that has a lower layer.
        walk = other->nextLeaf();
    } else if (trap && layer) {
        for (ContMod* t : trapsOf(layer))
            if (t->lower) {
                found = t;
                break;
            }
        walk = layer->nextLeaf();
    } else {
        walk = layer;
    }
    // Past the last layer the walk starts again at the first.
    if (!found && !walk && n > 0)
        walk = layers_[0];
    // Runs to the last leaf without wrapping round a second time, so null means that nothing lies
    // between the start and the end. stepToTrap then repeats the search from the beginning.
    for (Layer* l = walk; l && !found; l = l->nextLeaf()) {
        const bool sel = isSelectedLayer(l);
        for (ContMod* t : trapsOf(l))
            if (sel || (t->lower && isSelectedLayer(t->lower))) {
                found = t;
                break;
            }
    }
    return found;
}

// The mirror of NextTrapAfter, walking the layers and each list backwards. Entries without a lower
// layer count as lower than any number, because they come last in this direction.
ContMod* TrapUIHandler::PreviousTrapBefore(Layer* layer, Layer* other, ContMod* trap) {
    const int32_t n = int32_t(layers_.size());
    const int32_t a = layer ? numberOf(layer) : n;
    const int32_t b = other ? numberOf(other) : n;
    ContMod* found = nullptr;
    Layer* walk = nullptr;
    if (other && b < a) {
        const std::vector<ContMod*> list = trapsOf(layer);
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!(*it)->lower || numberOf((*it)->lower) < b) {
                found = *it;
                break;
            }
        walk = layer->previousLeaf();
    } else if (other) {
        const std::vector<ContMod*> list = trapsOf(other);
        bool past = false;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            past = past || !(*it)->lower || numberOf((*it)->lower) < a;
            if (past && (*it)->lower && isSelectedLayer((*it)->lower)) {
                found = *it;
                break;
            }
        }
        walk = other->previousLeaf();
    } else if (trap && layer) {
        walk = layer->previousLeaf();
    } else {
        walk = layer ? layer : (n > 0 ? layers_[size_t(n - 1)] : nullptr);
    }
    if (!found && !walk && n > 0)
        walk = layers_[size_t(n - 1)];
    for (Layer* l = walk; l && !found; l = l->previousLeaf()) {
        const bool sel = isSelectedLayer(l);
        const std::vector<ContMod*> list = trapsOf(l);
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (sel || ((*it)->lower && isSelectedLayer((*it)->lower))) {
                found = *it;
                break;
            }
    }
    return found;
}

bool TrapUIHandler::NextTrap() {
    return stepToTrap(&TrapUIHandler::NextTrapAfter);
}

bool TrapUIHandler::PreviousTrap() {
    return stepToTrap(&TrapUIHandler::PreviousTrapBefore);
}

bool TrapUIHandler::stepToTrap(TrapSearch search) {
    TrapViewDescr& d = *descr_;
    // From the current trap on; past the end the search starts again at the first.
    ContMod* c = d.current ? (this->*search)(d.current, d.neighbour, d.trap)
                           : (this->*search)(nullptr, nullptr, nullptr);
    if (!c)
        c = (this->*search)(nullptr, nullptr, nullptr);
    if (!c)
        return false;
    // The order matters: SetCurrent clears the trap, and SetTrap derives the neighbour from the
    // current layer.
    d.SetCurrent(isSelectedLayer(c->upper) ? c->upper : c->lower);
    d.SetTrap(c);
    return true;
}

// Scope 0 means the current trap alone and scope 2 any trap with a selected side. Any other value
// means traps with a selected side whose colours equal those of the current pair.
bool TrapUIHandler::TrapMatches(ContMod* t, int32_t scope) {
    TrapViewDescr& d = *descr_;
    if (!t)
        return false;
    if (scope == 0)
        return t == d.trap;
    if (scope == 2)
        return isSelectedLayer(t->upper) || isSelectedLayer(t->lower);
    if (!d.current)
        return false;
    if (t->lower && d.neighbour) {
        if (!isSelectedLayer(t->upper) && !isSelectedLayer(t->lower))
            return false;
        // The colours may sit either way round, so a trap of red over blue matches a current pair
        // of blue and red.
        return (SameColour(t->upper, d.current, ColourMatch::Exact) &&
                SameColour(t->lower, d.neighbour, ColourMatch::Exact)) ||
               (SameColour(t->lower, d.current, ColourMatch::Exact) &&
                SameColour(t->upper, d.neighbour, ColourMatch::Exact));
    }
    // Without a neighbour only the upper colour is compared, whether or not t has a lower layer.
    // With one, a trap that has no lower layer is refused.
    return !d.neighbour && isSelectedLayer(t->upper) &&
           SameColour(t->upper, d.current, ColourMatch::Exact);
}

int32_t TrapUIHandler::CountTraps(int32_t scope) {
    if (scope == 0)
        return descr_->trap ? 1 : 0;
    int32_t count = 0;
    // Each trap is listed with its upper layer alone, so walking the lists counts it once even
    // when both sides are selected.
    for (size_t i = 1; i < layers_.size(); ++i)
        for (ContMod* t : trapsOf(layers_[i]))
            count += TrapMatches(t, scope);
    return count;
}

// Returns how many selected layers had a box, which can be fewer than CountSelected gives. When it
// is 0 the four outputs are 0. Unlike GetCurrentBounds this adds no margin.
int32_t TrapUIHandler::SelectedBounds(double& x1, double& y1, double& x2, double& y2) const {
    x1 = y1 = x2 = y2 = 0;
    int32_t count = 0;
    ObjRect all;
    for (size_t i = 0; i < layers_.size(); ++i) {
        ObjRect b;
        if (!selected_[i] || !trapUiBox(layers_[i], b))
            continue;
        // The first box replaces the default rectangle instead of being united with it, so the
        // default does not stretch the result.
        if (count++ == 0)
            all = b;
        else
            all.unite(b);
    }
    if (count > 0) {
        x1 = std::min(all.x0, all.x1) * kPointsPerMicron;
        y1 = std::min(all.y0, all.y1) * kPointsPerMicron;
        x2 = std::max(all.x0, all.x1) * kPointsPerMicron;
        y2 = std::max(all.y0, all.y1) * kPointsPerMicron;
    }
    return count;
}

void TrapUIHandler::LayerBounds(int32_t index, double& x1, double& y1, double& x2,
                                double& y2) const {
    x1 = y1 = x2 = y2 = 0;
    ObjRect b;
    if (index < 0 || index >= layerCount() || !trapUiBox(layers_[size_t(index)], b))
        return;
    x1 = b.x0 * kPointsPerMicron;
    y1 = b.y0 * kPointsPerMicron;
    x2 = b.x1 * kPointsPerMicron;
    y2 = b.y1 * kPointsPerMicron;
}

// --- highlighting ---

namespace {

// The rectangle with corners (x1 y1) and (x2 y2) in page points, in the view's device pixels.
AVDevRect trapUiDeviceRect(AVPageView view, double x1, double y1, double x2, double y2) {
    const ASFixedRect r =
        PageViewFixedRect(x1, y1, x2, y2, [](double v) { return ASFloatToFixed(v); });
    AVDevRect d{};
    AVPageViewRectToDevice(view, &r, &d);
    return d;
}

// The BBox is taken directly as page points and no form matrix is applied, so the forms have to be
// built in page coordinates. out is written only on success.
bool trapUiFormRect(AVPageView view, CosObj form, AVDevRect& out) {
    double b[4];
    if (CosObjGetType(form) != CosStream)
        return false;
    CosObj box = pdfDictGet(CosStreamDict(form), "BBox");
    if (CosObjGetType(box) != CosArray || CosArrayLength(box) != 4 ||
        pdfGetNumberArray(box, b) != 4)
        return false;
    out = trapUiDeviceRect(view, b[0], b[1], b[2], b[3]);
    return true;
}

} // namespace

namespace {

void trapUiInvalidatePoints(AVPageView view, double x1, double y1, double x2, double y2) {
    const AVDevRect d = trapUiDeviceRect(view, x1, y1, x2, y2);
    AVPageViewInvalidateRect(view, &d);
}

} // namespace

void TrapUIHandler::InvalidateSelection(AVPageView view, ViewRedraw redraw) {
    if (!view)
        return;
    double x1, y1, x2, y2;
    if (SelectedBounds(x1, y1, x2, y2) > 0)
        trapUiInvalidatePoints(view, x1, y1, x2, y2);
    if (descr_->GetNeighbourBounds(x1, y1, x2, y2))
        trapUiInvalidatePoints(view, x1, y1, x2, y2);
    if (redraw == ViewRedraw::Now)
        AVPageViewDrawNow(view);
}

// Gives a null object when any step on the way is missing, so callers test the type for an array.
CosObj TrapUIHandler::highlightArray() const {
    if (!page_ || !page_->pdPage())
        return CosNewNull();
    CosObj tools = pdfDictGet(PDPageGetCosObj(page_->pdPage()), "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return CosNewNull();
    CosObj a = pdfDictGet(tools, "THilight");
    return CosObjGetType(a) == CosArray ? a : CosNewNull();
}

void TrapUIHandler::HighlightTraps(AVPageView view, double red, double green, double blue,
                                   int32_t scope) {
    if (!page_ || !page_->pdPage())
        return;
    // Leaving this block with a plain return would skip the macro's clean-up of the exception
    // frame, so the code runs through to HANDLER. Errors raised inside end the work quietly.
    DURING
    CosObj pageDict = PDPageGetCosObj(page_->pdPage());
    CosObj tools = pdfDictGet(pageDict, "KRVS_Tools");
    PDDoc pd = PDPageGetDoc(page_->pdPage());
    // Read before anything is changed, because the edits below may mark the document as needing a
    // save.
    const ASInt32 flags = PDDocGetFlags(pd);
    // Without the tools dictionary there is nowhere to store the forms, so the count is forced to
    // 0 and nothing is shown.
    const int32_t count = CosObjGetType(tools) == CosDict ? CountTraps(scope) : 0;
    if (count > 0) {
        CosDoc doc = CosObjGetDoc(pageDict);
        CosObj forms = CosNewArray(doc, false, count);
        CosDictPut(tools, ASAtomFromString("THilight"), forms);
        LayerColor colour(red, green, blue, ASAtomNull);
        std::vector<ContMod*> shown;
        if (scope == 0 && descr_->trap) {
            shown.push_back(descr_->trap);
        } else {
            for (size_t i = 1; i < layers_.size(); ++i)
                for (ContMod* t : trapsOf(layers_[i]))
                    if (TrapMatches(t, scope))
                        shown.push_back(t);
        }
        ASTArraySize stored = 0;
        for (ContMod* t : shown) {
            CosObj form = t->makeForm(*page_, colour, table_);
            // stored moves on only for real streams, so a trap that yields no form leaves no gap
            // in the array.
            if (CosObjGetType(form) == CosStream)
                CosArrayInsert(forms, stored++, form);
        }
        // Registered before the areas are invalidated: a view may draw them at once.
        if (stored > 0 && !drawProc_) {
            drawProc_ = ASCallbackCreateProto(&TrapUIHandler::drawHighlight);
            AVAppRegisterForPageViewDrawing(drawProc_, this);
        }
        if (stored > 0) {
            // Kept because highlightDidSave calls this method again with the same arguments.
            highlightView_ = view;
            highlightColour_[0] = red;
            highlightColour_[1] = green;
            highlightColour_[2] = blue;
            highlightScope_ = scope;
            watchHighlightSaves(true);
        }
        for (ASTArraySize i = 0; view && i < stored; ++i) {
            AVDevRect r;
            if (trapUiFormRect(view, CosArrayGet(forms, i), r))
                AVPageViewInvalidateRect(view, &r);
        }
    }
    // Showing traps changes nothing the user would save.
    if ((flags & PDDocNeedsSave) == 0)
        PDDocClearFlags(pd, PDDocNeedsSave);
    HANDLER
    END_HANDLER
}

void TrapUIHandler::RemoveHighlight(AVPageView view, ViewRedraw redraw) {
    // Watching ends and the held mark is cleared first, so a save that is under way cannot bring
    // the highlight back.
    watchHighlightSaves(false);
    highlightHeld_ = false;
    highlightView_ = nullptr;
    dropHighlight(view, redraw);
}

// The forms are no content of the page: a save writes the page without them and they come
// back, drawn anew, after it (whether the save succeeded or not).
void TrapUIHandler::watchHighlightSaves(bool on) {
    // hlWillSave_ stands for all three callbacks: they are created and destroyed together.
    // Repeated calls with the same value therefore do nothing.
    if (on && !hlWillSave_) {
        hlWillSave_ = ASCallbackCreateProto(&TrapUIHandler::highlightWillSave);
        hlDidSave_ = ASCallbackCreateProto(&TrapUIHandler::highlightDidSave);
        hlWillClose_ = ASCallbackCreateProto(&TrapUIHandler::highlightWillClose);
        AVAppRegisterNotification(PDDocWillSaveNSEL, gExtensionID, hlWillSave_, this);
        AVAppRegisterNotification(PDDocDidSaveNSEL, gExtensionID, hlDidSave_, this);
        AVAppRegisterNotification(PDDocWillCloseNSEL, gExtensionID, hlWillClose_, this);
    } else if (!on && hlWillSave_) {
        // Unregistered with the same callback and data as at registration, and before the
        // callbacks are destroyed.
        AVAppUnregisterNotification(PDDocWillSaveNSEL, gExtensionID, hlWillSave_, this);
        AVAppUnregisterNotification(PDDocDidSaveNSEL, gExtensionID, hlDidSave_, this);
        AVAppUnregisterNotification(PDDocWillCloseNSEL, gExtensionID, hlWillClose_, this);
        ASCallbackDestroy(hlWillSave_);
        ASCallbackDestroy(hlDidSave_);
        ASCallbackDestroy(hlWillClose_);
        hlWillSave_ = hlDidSave_ = hlWillClose_ = nullptr;
    }
}

void TrapUIHandler::highlightWillSave(PDDoc doc, void* data) {
    auto* h = static_cast<TrapUIHandler*>(data);
    // The notification arrives for every document, so those that do not own this page are ignored.
    if (!h->page_ || !h->page_->pdPage() || PDPageGetDoc(h->page_->pdPage()) != doc)
        return;
    if (CosObjGetType(h->highlightArray()) != CosArray)
        return;
    // Tells highlightDidSave that there was a highlight to restore. dropHighlight is used here
    // because RemoveHighlight would forget the view and stop the watching.
    h->highlightHeld_ = true;
    h->dropHighlight(nullptr, ViewRedraw::Later);
}

void TrapUIHandler::highlightDidSave(PDDoc doc, ASInt32, void* data) {
    auto* h = static_cast<TrapUIHandler*>(data);
    if (!h->highlightHeld_ || !h->page_ || !h->page_->pdPage() ||
        PDPageGetDoc(h->page_->pdPage()) != doc)
        return;
    h->highlightHeld_ = false;
    // The traps are matched again at this moment, so the restored highlight follows the present
    // selection.
    h->HighlightTraps(h->highlightView_, h->highlightColour_[0], h->highlightColour_[1],
                      h->highlightColour_[2], h->highlightScope_);
}

void TrapUIHandler::highlightWillClose(PDDoc doc, void* data) {
    auto* h = static_cast<TrapUIHandler*>(data);
    if (!h->page_ || !h->page_->pdPage() || PDPageGetDoc(h->page_->pdPage()) != doc)
        return;
    // The view may be gone already: nothing is invalidated.
    h->RemoveHighlight(nullptr, ViewRedraw::Later);
}

void TrapUIHandler::dropHighlight(AVPageView view, ViewRedraw redraw) {
    if (!page_ || !page_->pdPage())
        return;
    DURING
    PDDoc pd = PDPageGetDoc(page_->pdPage());
    const ASInt32 flags = PDDocGetFlags(pd);
    // Drawing is unregistered before the forms are destroyed, so no redraw can reach a form that
    // is gone.
    if (drawProc_) {
        AVAppUnregisterForPageViewDrawingEx(drawProc_, this);
        ASCallbackDestroy(drawProc_);
        drawProc_ = nullptr;
    }
    CosObj forms = highlightArray();
    if (CosObjGetType(forms) == CosArray) {
        // Counts from the length down and reads i - 1, so the index stays at 0 or above. The
        // rectangle has to be read before the form is destroyed.
        for (ASTArraySize i = CosArrayLength(forms); i > 0; --i) {
            CosObj form = CosArrayGet(forms, i - 1);
            AVDevRect r;
            if (view && trapUiFormRect(view, form, r))
                AVPageViewInvalidateRect(view, &r);
            if (CosObjGetType(form) == CosStream)
                CosObjDestroy(form);
        }
        CosObj tools = pdfDictGet(PDPageGetCosObj(page_->pdPage()), "KRVS_Tools");
        // The entry leaves the dictionary before the array is destroyed, so the page keeps no
        // reference to it.
        CosDictRemove(tools, ASAtomFromString("THilight"));
        CosObjDestroy(forms);
    }
    if (redraw == ViewRedraw::Now && view)
        AVPageViewDrawNow(view);
    if ((flags & PDDocNeedsSave) == 0)
        PDDocClearFlags(pd, PDDocNeedsSave);
    HANDLER
    END_HANDLER
}

void TrapUIHandler::drawHighlight(AVPageView view, AVDevRect* update, void* data) {
    auto* h = static_cast<TrapUIHandler*>(data);
    if (!h || !view || !update || !h->page_ || !h->page_->pdPage())
        return;
    DURING
    PDPage shownPage = AVPageViewGetPage(view);
    // Only the view of the edited page.
    if (shownPage && CosObjEqual(PDPageGetCosObj(shownPage), PDPageGetCosObj(h->page_->pdPage()))) {
        CosObj forms = h->highlightArray();
        const ASTArraySize n = CosObjGetType(forms) == CosArray ? CosArrayLength(forms) : 0;
        for (ASTArraySize i = 0; i < n; ++i) {
            CosObj form = CosArrayGet(forms, i);
            AVDevRect r;
            if (!trapUiFormRect(view, form, r))
                continue;
            // Draws only forms that overlap the area being updated. Sharing an edge is not enough:
            // a form from 0 to 10 is passed over for an update from 10 to 20.
            if (r.left < update->right && update->left < r.right && r.top < update->bottom &&
                update->top < r.bottom)
                AVPageViewDrawCosObj(view, form, &r);
        }
    }
    HANDLER
    END_HANDLER
}
