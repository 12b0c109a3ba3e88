// The trap editor's changes: the panel's settings applied to the current pair or a scope,
// deleting, computing anew, overprint, outline edits in the polygon editor, and the one-level
// undo and redo of each of them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "trapping/cont_mod.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"
#include "view/cpe_app_if_pdf.h"
#include "view/trap_ui_handler.h"

namespace {

// Borrowed pointer into the layer's trap info; null for no layer or no trap info. The helpers
// below accept that null.
const LayerTrapColor* trapEditColour(const Layer* l) {
    return l && l->trapInfo() ? &l->trapInfo()->tints : nullptr;
}

// Yields -1 for a missing colour or an index past its tints, so callers can loop over the whole
// ink table even when a layer's list is shorter.
int16_t trapEditTint(const LayerTrapColor* c, size_t i) {
    return c && i < c->tints.size() ? c->tints[i] : int16_t(-1);
}

bool trapEditPartial(const LayerTrapColor* c, size_t i) {
    return c && i < c->tints.size() && !c->isWholeInk(int32_t(i));
}

// Whole percentage w lies strictly between those of a and b (either order).
bool trapEditBetween(int32_t w, int32_t a, int32_t b) {
    // Tints count in hundredths of a percent and the division drops the fraction: 2550 between
    // 2500 and 4000 is refused, since 25 is not above 25, while 2600 passes. A missing ink, -1,
    // becomes 0 here.
    const int32_t pw = w / 100, pa = a / 100, pb = b / 100;
    return (pa < pw && pw < pb) || (pb < pw && pw < pa);
}

// Counts the traps with nonzero flags; a trap with flags 0 has no shape to show and is treated as
// absent. A missing layer, info or list gives 0.
int32_t trapEditLiveCount(Layer* l) {
    TrapList* list = l && l->trapInfo() ? l->trapInfo()->traps : nullptr;
    int32_t live = 0;
    for (int32_t i = 0; list && i < list->count(); ++i)
        live += list->at(i)->flags != 0;
    return live;
}

} // namespace

// --- undo records ---

TrapUndo::TrapUndo(Layer* layer, int32_t inkCount) {
    // The graphics state is held by reference, whereas trap info and colour are copied, because
    // edits change the trap info in place and a plain reference would follow them.
    replaceRef(gstate_, layer->gstate());
    if (layer->trapInfo())
        info_ = new TrapInfo(*layer->trapInfo(), inkCount);
    // Overprint changes give a colour layer a new colour object; keep the old one's value.
    if (layer->isColorLayer() && layer->getLayerColor())
        colour_ = new LayerColor(*layer->getLayerColor());
}

TrapUndo::~TrapUndo() {
    Object::Release(gstate_);
    Object::Release(info_);
    Object::Release(colour_);
}

// Exchanges the record's contents with the layer's, so the same record serves undo and then redo:
// a second call brings back the state before the first.
void TrapUndo::Swap(Layer* layer) {
    LayGState* g = layer->gstate();
    // The extra reference keeps the old state alive while the setter replaces it, and then becomes
    // the record's own. The trap info below goes through the same steps.
    if (g)
        g->Retain();
    layer->setGState(gstate_);
    Object::Release(gstate_);
    gstate_ = g;

    TrapInfo* t = layer->trapInfo();
    if (t)
        t->Retain();
    layer->setTrapInfo(info_);
    Object::Release(info_);
    info_ = t;

    // The current colour is copied before setColor replaces it, so the record holds a value of its
    // own for the way back. Layers without a recorded colour skip this.
    if (colour_ && layer->isColorLayer() && layer->getLayerColor()) {
        LayerColor* mine = new LayerColor(*layer->getLayerColor());
        layer->setColor(colour_);
        Object::Release(colour_);
        colour_ = mine;
    }
}

// Must run before the layer is changed. A second call for the same layer does nothing, so the
// record keeps the state from before the whole operation. An undoState_ of 0 means nothing to
// swap, 1 undo possible, 2 redo possible.
void TrapUIHandler::RecordUndo(int32_t i) {
    if (i < 0 || size_t(i) >= undo_.size() || undo_[size_t(i)])
        return;
    undo_[size_t(i)] = new TrapUndo(layers_[size_t(i)], table_.count());
    undoState_ = 1;
}

// Takes back a record made ahead of a change that then did not happen; records of other layers
// stay valid.
void TrapUIHandler::DropUndo(int32_t i) {
    if (i < 0 || size_t(i) >= undo_.size())
        return;
    Object::Release(undo_[size_t(i)]);
    undo_[size_t(i)] = nullptr;
    // Nothing left to give back: the operation changed nothing.
    if (std::none_of(undo_.begin(), undo_.end(), [](TrapUndo* u) { return u != nullptr; }))
        undoState_ = 0;
}

void TrapUIHandler::ClearUndo() {
    for (TrapUndo*& u : undo_) {
        Object::Release(u);
        u = nullptr;
    }
    undoState_ = 0;
}

// Records are matched to layers by position, so undo_ and layers_ must keep the same order for as
// long as a record exists.
void TrapUIHandler::SwapUndo() {
    for (size_t i = 0; i < undo_.size(); ++i)
        if (undo_[i])
            undo_[i]->Swap(layers_[i]);
}

// Works only from state 1 and leaves state 2, from which Redo leads back to 1. A refused call
// changes nothing.
bool TrapUIHandler::Undo() {
    if (undoState_ != 1)
        return false;
    SwapUndo();
    undoState_ = 2;
    // The swap exchanged the layers' trap info, so the pair's trap has to be looked up again in
    // the lists now in force.
    restorePair(MissingA::Picked);
    return true;
}

bool TrapUIHandler::Redo() {
    if (undoState_ != 2)
        return false;
    SwapUndo();
    undoState_ = 1;
    restorePair(MissingA::Picked);
    return true;
}

// Brings the description back in line with the layers after their traps changed. A pair without a
// trap keeps its neighbour selected; a layer without a neighbour shows its first trap or none.
// With no current layer, a trap is picked only when the caller asks for it.
void TrapUIHandler::restorePair(MissingA missing) {
    const bool pickWithoutA = missing == MissingA::Picked;
    TrapViewDescr& d = *descr_;
    if (!d.current) {
        if (pickWithoutA)
            PickTrap(-1, -1);
        return;
    }
    if (d.neighbour) {
        Layer* b = d.neighbour;
        if (ContMod* t = FindTrap(d.current, b))
            d.SetTrap(t);
        else
            d.SetNeighbour(b);
        return;
    }
    const std::vector<ContMod*> own = trapsOf(d.current);
    d.SetTrap(own.empty() ? nullptr : own.front());
}

// --- changed area ---

void TrapUIHandler::setChangedToSelection() {
    double x1, y1, x2, y2;
    SelectedBounds(x1, y1, x2, y2);
    *changed_ = ObjRect(x1, y1, x2, y2);
}

// Takes over the caller's reference to the box and releases it. The box is scaled to points here,
// whereas the selection's bounds above are stored as they come. No box means an empty area.
void TrapUIHandler::setChangedTo(ObjRect* box) {
    if (box)
        *changed_ = ObjRect(box->x0 * kPointsPerMicron, box->y0 * kPointsPerMicron,
                            box->x1 * kPointsPerMicron, box->y1 * kPointsPerMicron);
    else
        *changed_ = ObjRect();
    Object::Release(box);
}

// --- decisions ---

bool TrapViewDescr::Trappable(Layer* l, Layer::TrapColorTest test) {
    // The stored flag is tested before the colours; forms and groups are refused in this check. A
    // missing layer or trap info gives false.
    return l && l->trapInfo() && l->trapInfo()->trappable &&
           l->checkTrapColors(Layer::FormsAndGroups::Refused, test);
}

bool TrapUIHandler::trappable(Layer* l, Layer::TrapColorTest test) const {
    return TrapViewDescr::Trappable(l, test);
}

// Proposes a trap for the current layer and its neighbour, or for the layer alone, without
// changing either. It returns the mode, where 5 means no trap, and direction 2 means neither side
// is preferred. The caller supplies tints, and flags unless null, with one entry per ink of the
// table. Two flat colours go to the table's decision first; the density estimate handles the rest.
int32_t TrapViewDescr::ProposeTrap(int32_t& direction, int16_t* tints, uint8_t* flags,
                                   const TrapParams& params) {
    const int32_t n = table.count();
    Layer* A = current;
    Layer* B = neighbour;
    const LayerTrapColor* ca = trapEditColour(A);
    const LayerTrapColor* cb = trapEditColour(B);
    // A missing colour counts as kind 3, which does not qualify below; kind 0 is a flat colour.
    const int32_t kindA = ca ? ca->kind : 3;
    const int32_t kindB = cb ? cb->kind : 3;
    const bool flatA = kindA == 0;
    const bool flatB = !B || kindB == 0;
    int32_t mode = 5;
    direction = 2;
    for (int32_t i = 0; i < n; ++i)
        tints[i] = -1;
    const bool qualifies =
        A && Trappable(A, {.excludeMasks = B != nullptr, .requireOpaque = true}) && kindA != 3 &&
        (!B || (Trappable(B, {.excludeMasks = true, .requireOpaque = true}) && kindB != 3));
    bool decided = false;
    bool estimate = qualifies;
    if (!qualifies && A && !B && Trappable(A, {.requireOpaque = true}))
        estimate = true; // A alone with a colour of kind 3: the density estimate
    // When decideTrap declines, decided stays false and the estimate below gets its turn.
    if (qualifies && B && flatA && flatB) {
        TrapDecision d;
        d.tints.assign(size_t(n), -1);
        if (table.decideTrap(*ca, *cb, d, {.flatNeighbour = A->acceptsTrapFrom(B)})) {
            // As in the run: a choke that would flood a thin A (small text, a hairline) spreads
            // A into B instead.
            if (d.direction == 0) {
                float tw = 0, th = 0;
                ContMod::chokeWidths(A, params, d, &tw, &th);
                if (ContMod::chokeFloods(A, params, tw, th))
                    table.moveTrapToNeighbour(*cb, d);
            }
            mode = d.mode;
            direction = d.direction;
            // The decision's list may be shorter than the table; the remaining inks get -1.
            for (int32_t i = 0; i < n; ++i)
                tints[i] = i < int32_t(d.tints.size()) ? d.tints[size_t(i)] : int16_t(-1);
            decided = true;
        }
    }
    if (!decided && estimate) {
        std::vector<int16_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            a[size_t(i)] = trapEditTint(ca, size_t(i));
            b[size_t(i)] = trapEditTint(cb, size_t(i));
        }
        const double dA = table.neutralDensity(a.data());
        // A layer without a neighbour is weighed against half the black density limit.
        const double dB = B ? table.neutralDensity(b.data()) : table.BlackDensityLimit / 2;
        const double s = table.SlidingLimit;
        const Layer::TrapColorTest spreadTest{
            .excludeMasks = B != nullptr, .testTransparency = true, .requireOpaque = true};
        // The densities must differ clearly before a side is chosen. With a sliding limit of 0.7,
        // for example, 1.0 against 0.6 gives direction 0, since 0.6 is below 0.7, while 1.0
        // against 0.8 leaves it at 2. A layer that fails the spread test gets direction 0 whatever
        // the densities say.
        if (!Trappable(A, spreadTest) || (dA > dB && dB < dA * s))
            direction = 0;
        else if (dA < dB && dA < dB * s)
            direction = 1;
        mode = flatA && flatB ? 1 : (B && A->acceptsTrapFrom(B)) ? 2 : 0;
        // A pair takes the larger tint of each ink. A layer alone drops its tints under 5 percent:
        // 499 becomes -1 and 500 stays. Zero also becomes -1, so an ink that adds nothing counts
        // as absent.
        for (int32_t i = 0; i < n; ++i) {
            int16_t t = B ? std::max(a[size_t(i)], b[size_t(i)])
                          : (a[size_t(i)] < 500 ? int16_t(-1) : a[size_t(i)]);
            tints[i] = t == 0 ? int16_t(-1) : t;
        }
    }
    if (mode == 5)
        for (int32_t i = 0; i < n; ++i)
            tints[i] = -1;
    for (int32_t i = 0; flags && i < n; ++i) {
        const int16_t t = tints[i];
        // Marks the inks whose proposed tint is a value of its own: within 1 to 10000 and
        // different from the tint of each flat side. Against a sampled side the comparison is
        // skipped, since its single tint does not stand for the whole layer. Mode 1 marks nothing.
        flags[i] = mode != 1 && t >= 1 && t <= 10000 &&
                   (t != trapEditTint(ca, size_t(i)) || !flatA) &&
                   (!B || !flatB || t != trapEditTint(cb, size_t(i)));
    }
    return mode;
}

// Tells whether ApplyTrap may be offered. An existing trap can be changed in each scope, so it is
// accepted before the colours are tested. Otherwise both sides must be trappable, and a pair of
// two form layers is refused.
bool TrapUIHandler::CanApply(int32_t scope) {
    TrapViewDescr& d = *descr_;
    Layer* A = d.current;
    Layer* B = d.neighbour;
    if (!A)
        return false;
    if (d.trap)
        return true;
    if (B) {
        if (!trappable(A, {.excludeMasks = true, .requireOpaque = true}) ||
            !trappable(B, {.excludeMasks = true, .requireOpaque = true}) ||
            (A->isFormLayer() && B->isFormLayer()))
            return false;
    } else if (!trappable(A, {.requireOpaque = true})) {
        return false;
    }
    if (scope != 2)
        return true;
    // For the whole selection, other selected layers must have no traps and exactly the current
    // layer's colour. With a neighbour chosen, a selected layer other than the current one is
    // enough to refuse.
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer* l = layers_[i];
        if (!selected_[i] || l == A)
            continue;
        if (B || !trapsOf(l).empty() || !SameColour(l, A, ColourMatch::Exact))
            return false;
    }
    return true;
}

// Classifies a pair by how its trap colour can be given: 1 for fixed tints over flat colours, 2
// when the upper layer accepts a trap from the lower, 0 for other pairs with a sampled side, 5 for
// no trap. A null lower means the upper layer alone.
int32_t TrapUIHandler::PairKind(Layer* upper, Layer* lower) const {
    if (!upper)
        return 5;
    const LayerTrapColor* cu = trapEditColour(upper);
    const LayerTrapColor* cl = trapEditColour(lower);
    const bool upperBad =
        !trappable(upper, {.excludeMasks = lower != nullptr, .requireOpaque = true}) || !cu ||
        cu->kind == 3;
    const bool lowerBad =
        lower &&
        (!trappable(lower, {.excludeMasks = true, .requireOpaque = true}) || !cl || cl->kind == 3);
    // An image mask that fails the tests still gets fixed tints instead of being refused.
    if (upperBad || lowerBad)
        return upper->isImageMask() ? 1 : 5;
    if (cu->kind == 0 && (!lower || cl->kind == 0))
        return 1;
    if (lower && upper->acceptsTrapFrom(lower))
        return 2;
    return 0;
}

// Turns the panel's settings, given as seen from layer, into a decision as seen from the upper of
// the two layers. First the mode is settled from the pair's kind and the wanted tints, then each
// tint is written in the form that mode reads. Nothing in the layers changes.
void TrapUIHandler::BuildDecision(TrapDecision& decision, Layer* layer, Layer* other,
                                  const TrapEditSettings& s) const {
    const bool l2Upper = other && numberOf(other) >= numberOf(layer);
    Layer* upper = l2Upper ? other : layer;
    Layer* lower = l2Upper ? layer : other;
    const int32_t k = PairKind(upper, lower);
    // Flat pairs always use mode 1, whatever the panel says; the panel's 5 counts as 0 for the
    // others.
    int32_t m = k == 1 ? 1 : (s.mode == 5 ? 0 : s.mode);
    decision.blackTrap = false;
    decision.widthScale = 1.0f;
    // The direction turns round when layer is the lower one: 0 becomes 1 and 1 becomes 0.
    // Direction 2 has no side and stays.
    decision.direction = s.direction == 2 ? 2 : (layer == upper ? s.direction : 1 - s.direction);

    const size_t n = size_t(table_.count());
    const LayerTrapColor* cu = trapEditColour(upper);
    const LayerTrapColor* cl = trapEditColour(lower);
    const int32_t ku = cu ? cu->kind : 3;
    const int32_t kl = cl ? cl->kind : 3;
    auto wanted = [&](size_t i) { return s.tints ? int32_t(s.tints[i]) : -1; };

    if (m != 1) {
        // X records that a wanted tint cannot be had from the layers' own colours, for instance an
        // ink wanted at 3000 that a lone upper layer does not have.
        bool X = false, Y = false;
        for (size_t i = 0; i < n; ++i) {
            const int32_t w = wanted(i), u = trapEditTint(cu, i), l = trapEditTint(cl, i);
            if (!lower) {
                X = X || (u <= 0 && w >= 1);
            } else if (ku != 0 && kl != 0) {
                X = X || (w >= 1 && !trapEditPartial(cu, i) && !trapEditPartial(cl, i));
            } else if (w > 0) {
                // A sampled upper is judged by its own tint, a flat upper by the lower's.
                const int32_t side = ku != 0 ? u : l;
                if (side <= 0 || side >= 10000)
                    X = true;
                else
                    Y = trapEditBetween(w, u, l);
            }
        }
        // Kind 0 answers both X and Y with mode 3. Kind 2 keeps them apart: with a single ink, a
        // sampled upper at 2000, a flat lower at 6000 and 4000 wanted, Y alone is set and mode 2
        // results.
        if (k == 0)
            m = X || Y ? 3 : 0;
        else if (k == 2)
            m = X && Y ? 4 : X ? 3 : Y ? 2 : 0;
    }

    decision.tints.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const int32_t w = wanted(i);
        // Mode 1 stores the wanted tint itself, and a negative tint means the ink is not used;
        // values below -1 are brought to -1.
        if (m == 1 || w < 0) {
            decision.tints[i] = int16_t(w < -1 ? -1 : w);
            continue;
        }
        const int32_t u = trapEditTint(cu, i), l = trapEditTint(cl, i);
        const bool partial = trapEditPartial(cu, i) || trapEditPartial(cl, i);
        int32_t t = w;
        if (lower) {
            // In these cases the entry is no tint but a position between the layers: 0 stands for
            // the lower one and 10000 for the upper. Other inks of modes 3 and 4 keep the wanted
            // tint.
            if (m == 0 || m == 2 || partial) {
                // Modes 0 and 3 select one layer, while 2 and 4 mix. With lower 2000 and upper
                // 8000, a wanted 4000 selects the lower, 0, but mixes to 3333. A tie such as 5000
                // selects the upper, and a mix outside the two tints is clamped to 0 or 10000.
                const bool select = m == 0 || m == 3;
                // Equal tints are handled first, because the mix below divides by their
                // difference.
                if (l == u)
                    t = select ? 10001 : 10000;
                else if (select)
                    t = u < 0 ? 0 : l < 0 ? 10000 : (std::abs(w - l) < std::abs(w - u) ? 0 : 10000);
                else
                    t = std::clamp(int32_t(std::floor(double(w - l) * 10000.0 / (u - l) + 0.5)), 0,
                                   10000);
            }
        } else {
            // With no lower layer the position is always the upper's, except for a mode 3 ink that
            // is not partial, which takes the wanted tint.
            t = m != 3 || trapEditPartial(cu, i) ? 10000 : w;
        }
        decision.tints[i] = int16_t(t);
    }
    decision.mode = m;
}

// Refreshes the given trap or makes a new one for the pair, and returns null if no trap remains. A
// null decision refreshes with the parameters alone and never makes a trap. Callers must record
// undo first, since the upper layer's trap info is changed in place.
ContMod* TrapUIHandler::SetTrap(Layer* L, Layer* L2, ContMod* trap, const TrapDecision* decision,
                                TrapParams& params) {
    AnyInfo* info = page_ ? page_->info() : nullptr;
    const char* temp = page_ ? page_->tempFolder().c_str() : nullptr;
    if (trap) {
        trap->refresh(&table_, decision, params, limit_, info, temp);
        // Flags of 0 after the refresh mean the trap came out empty; it is then taken from its
        // upper layer's list, and the caller must drop its old pointer.
        if (trap->flags != 0)
            return trap;
        if (trap->upper && trap->upper->trapInfo() && trap->upper->trapInfo()->traps)
            trap->upper->trapInfo()->traps->traps().remove(trap);
        return nullptr;
    }
    if (!decision || !L)
        return nullptr;
    // The trap belongs to the layer with the higher number, whichever order the caller used.
    Layer* upper = L2 && numberOf(L2) > numberOf(L) ? L2 : L;
    Layer* other = upper == L ? L2 : L;
    TrapInfo* ui = upper->trapInfo();
    if (!ui)
        return nullptr;
    ObjRef<ContMod> fresh =
        ObjRef<ContMod>::adopt(new ContMod(*decision, table_.count(), upper, other));
    // computeShape gets a working decision with one entry per ink, apart from the one the trap was
    // built with.
    TrapDecision scratch;
    scratch.tints.assign(size_t(table_.count()), -1);
    fresh->computeShape(&table_, params, scratch, upper->isText() ? upper->fontSize() : 0,
                        upper->isStroke() ? upper->lineWidth() : 0, limit_, info, temp);
    // Tested before the list is touched, so an empty trap neither enters a list nor causes one to
    // be created; the handle lets it go.
    if (fresh->flags == 0)
        return nullptr;
    if (!ui->traps)
        ui->traps = new TrapList();
    ui->traps->insertSorted(fresh.get());
    // The handle gives up its reference on return, so the caller's pointer lives on through the
    // list.
    return fresh.get();
}

// --- applying the panel's settings ---

ContMod* TrapUIHandler::applyTo(Layer* j, Layer* other, const TrapEditSettings& s,
                                TrapParams& params) {
    // The settings are read from the side of j. Without wanted tints only an existing trap is
    // refreshed; with them a missing trap is made.
    ContMod* existing = FindTrap(j, other);
    if (!s.tints)
        return existing ? SetTrap(j, other, existing, nullptr, params) : nullptr;
    TrapDecision d;
    BuildDecision(d, j, other, s);
    return SetTrap(j, other, existing, &d, params);
}

// Scope 0 treats the current pair, 1 the selection matching its colours, 2 the whole selection.
// The result counts the traps that exist after treatment, so a trap that came out empty is not
// counted. Undo records of the previous operation are dropped at the start, even if an early
// return then changes nothing.
int32_t TrapUIHandler::ApplyTrap(const TrapEditSettings& s, int32_t scope) {
    TrapParams params;
    params.set({.widthX = s.widthX,
                .widthY = s.widthY,
                .cangle = s.cangle,
                .miter = s.miter,
                .miteredCorners = s.miteredCorners,
                .clippedChokes = s.clippedChokes,
                .lineSplit = 0});
    ClearUndo();
    *changed_ = ObjRect();
    // Wanted tints are applied only where the colours match the current ones, so scope 2 with
    // tints runs as scope 1.
    const int32_t effective = scope == 2 && s.tints ? 1 : scope;
    TrapViewDescr& dv = *descr_;
    Layer* A = dv.current;
    Layer* B = dv.neighbour;
    int32_t count = 0;

    if (effective == 0) {
        if (!A)
            return 0;
        // The upper layer's list holds the trap, so that layer needs the undo record.
        Layer* keep = B && numberOf(B) > numberOf(A) ? B : A;
        // The bottom layer alone gets no trap; the loops below start at 1 for the same reason.
        if (!B && numberOf(A) == 0)
            return 0;
        // A pair keeps one trap: a neighbour chosen without its trap still finds it.
        ContMod* current = dv.trap ? dv.trap : B ? FindTrap(A, B) : nullptr;
        ContMod* result = nullptr;
        if (s.tints) {
            RecordUndo(numberOf(keep));
            TrapDecision d;
            BuildDecision(d, A, B, s);
            result = SetTrap(A, B, current, &d, params);
        } else if (current) {
            RecordUndo(numberOf(keep));
            result = SetTrap(A, B, current, nullptr, params);
        }
        // If no trap results, the layer's whole box is taken, which needs no pointer to a removed
        // trap.
        setChangedTo(result ? result->getBBox() : A->getBBox());
        count = result ? 1 : 0;
    } else {
        setChangedToSelection();
        const int32_t n = int32_t(layers_.size());
        if (!B) {
            if (effective == 1 && !A)
                return 0;
            // A flat colour must match exactly; a sampled one is compared by its inks.
            const ColourMatch match = A && A->trapInfo() && A->trapInfo()->tints.kind == 0
                                          ? ColourMatch::Exact
                                          : ColourMatch::ByInks;
            for (int32_t j = 1; j < n; ++j) {
                Layer* lj = layers_[size_t(j)];
                if (!selected_[size_t(j)] || (effective == 1 && !SameColour(lj, A, match)))
                    continue;
                RecordUndo(j);
                count += applyTo(lj, nullptr, s, params) != nullptr;
            }
        } else if (effective == 2 || !s.tints) {
            // Without wanted tints there is no decision to build: the matching traps are
            // refreshed with the parameter set alone.
            for (int32_t j = 1; j < n; ++j) {
                Layer* lj = layers_[size_t(j)];
                // The hits are gathered before anything changes, so a layer without hits gets no
                // undo record and SetTrap may remove traps without disturbing the walk.
                std::vector<ContMod*> hit;
                for (ContMod* t : trapsOf(lj))
                    if (effective == 2 ? selected_[size_t(j)] || isSelectedLayer(t->lower)
                                       : TrapMatches(t, 1))
                        hit.push_back(t);
                if (hit.empty())
                    continue;
                RecordUndo(j);
                for (ContMod* t : hit)
                    count += SetTrap(lj, t->lower, t, nullptr, params) != nullptr;
            }
        } else {
            for (int32_t j = 1; j < n; ++j) {
                Layer* lj = layers_[size_t(j)];
                if (!lj->trapInfo())
                    continue;
                const bool isA = SameColour(lj, A, ColourMatch::Exact);
                // A layer matching both colours counts as A's, so a pair of equal colours is
                // handled from one side only.
                const bool isB = !isA && SameColour(lj, B, ColourMatch::Exact);
                if (!isA && !isB)
                    continue;
                RecordUndo(j);
                // For each upper layer the layers below it are searched for the partner colour.
                // One selected layer of the two is enough for the pair to be treated.
                const std::vector<Layer*> below = itemsOf<Layer>(&lj->trapInfo()->below);
                for (Layer* P : below) {
                    if (!SameColour(P, isA ? B : A, ColourMatch::Exact))
                        continue;
                    if (!selected_[size_t(j)] && !isSelectedLayer(P))
                        continue;
                    TrapDecision d;
                    // The settings are meant from A's side, so the layer with A's colour goes
                    // first even when it is the lower one; BuildDecision then turns the direction.
                    if (isA)
                        BuildDecision(d, lj, P, s);
                    else
                        BuildDecision(d, P, lj, s);
                    count += SetTrap(lj, P, FindTrap(lj, P), &d, params) != nullptr;
                }
            }
        }
    }
    if (A) {
        // The current trap may have been removed or newly made above, so the description is set
        // from a fresh lookup.
        if (ContMod* t = FindTrap(A, B))
            dv.SetTrap(t);
        else
            dv.SetNeighbour(B);
    }
    return count;
}

// --- deleting, computing anew, overprint ---

int32_t TrapUIHandler::DeleteTraps(int32_t scope) {
    ClearUndo();
    // The current trap's box is read while the trap is still in its list.
    if (scope == 0)
        setChangedTo(descr_->trap ? descr_->trap->getBBox() : nullptr);
    else
        setChangedToSelection();
    int32_t count = 0;
    for (size_t i = 1; i < layers_.size(); ++i) {
        // Collecting first keeps the undo record ahead of the first removal and leaves layers
        // without hits unrecorded.
        std::vector<ContMod*> hit;
        for (ContMod* t : trapsOf(layers_[i]))
            if (TrapMatches(t, scope))
                hit.push_back(t);
        if (hit.empty())
            continue;
        RecordUndo(int32_t(i));
        ObjList& list = layers_[i]->trapInfo()->traps->traps();
        for (ContMod* t : hit)
            count += list.remove(t);
    }
    // The description may still point at a removed trap, so it is cleared before another one is
    // picked.
    descr_->SetCurrent(nullptr);
    PickTrap(-1, -1);
    return count;
}

// Computes the traps of the selected layers anew and reports the outcome as messages in info. An
// abort or an error ends the loop between layers; what was done until then stays and can be
// undone.
void TrapUIHandler::Retrap(TrapColor& table, TrapParams& params, AnyInfo& info, AnyAbort* abort,
                           AnyProgress* progress) {
    ClearUndo();
    const auto start = std::chrono::steady_clock::now();
    setChangedToSelection();
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    int32_t reported = begin;
    const int32_t n = int32_t(layers_.size());
    TrapColor* tables[] = {&table};
    TrapParams* sets[] = {&params};
    TrapDecision decision;
    const bool transparency = page_ && page_->root() && page_->root()->hasTransparentGState();
    int32_t added = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (info.hasErrors() || (abort && abort->isAborted()))
            break;
        Layer* l = layers_[size_t(i)];
        const std::vector<ContMod*> own = trapsOf(l);
        // A layer whose first trap has no lower layer is left as it is, so a trap set on a layer
        // alone survives this run.
        if (selected_[size_t(i)] && (own.empty() || own.front()->lower)) {
            // Counted before and after, so the total is the net gain in live traps: 3 before and 5
            // after add 2, and fewer traps than before lower it.
            const int32_t before = trapEditLiveCount(l);
            RecordUndo(i);
            const int32_t after =
                l->trapLeaf(tables, sets, 1, decision, nullptr, page_->keptImageMasks(), abort,
                            progress, limit_, &info, page_->tempFolder().c_str(), transparency);
            added += after - before;
        }
        // Maps the layer's position into the caller's span; with 0 to 100 and 200 layers, index 99
        // gives 50. The 64-bit product avoids overflow, and a report goes out only after an
        // advance of at least 5.
        const int32_t position = begin + int32_t(int64_t(i + 1) * (end - begin) / n);
        if (progress && position > reported + 4) {
            progress->setProgress(position);
            reported = position;
        }
    }
    restorePair(MissingA::Picked);
    if (abort && abort->isAborted()) {
        info.addMessage(kInfoInformation, 5, nullptr, kInfoMergeEqual);
    } else if (added <= 0) {
        info.addMessage(kInfoInformation, 1101, nullptr, kInfoMergeEqual);
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%d", int(added));
        info.addMessage(kInfoInformation, 1100, text, kInfoMergeEqual);
        const auto secs =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        // Minutes and two-digit seconds: 125 seconds read "2:05".
        std::snprintf(text, sizeof text, "%ld:%02ld", long(secs / 60), long(secs % 60));
        info.addMessage(kInfoInformation, 1102, text, kInfoMergeEqual);
    }
}

// A selected layer that has traps ends the run with false; layers handled before it keep their
// change and their undo records.
bool TrapUIHandler::SetOverprint(bool on) {
    ClearUndo();
    setChangedToSelection();
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (!selected_[i])
            continue;
        Layer* l = layers_[i];
        if (!trapsOf(l).empty())
            return false;
        RecordUndo(int32_t(i));
        const Layer::ModeRule rule =
            l->isColorLayer() || l->isImageMask() ? Layer::ModeRule::Applied : Layer::ModeRule::Off;
        const Overprint overprint = on ? Overprint::On : Overprint::Off;
        // The record has to exist before the call, as the old colour is gone afterwards; when
        // setOverprint reports no change, the record is dropped again.
        if (!l->setOverprint(table_, overprint, overprint, rule, Layer::GrayColour::ToCMYK,
                             nullptr))
            DropUndo(int32_t(i));
    }
    return true;
}

// --- outline edits ---

ObjGraphic* TrapUIHandler::editableShape() const {
    // Hands out a new reference that the caller must take over, or null when there is nothing to
    // edit. The trap's own shape is not touched.
    ContMod* t = descr_->trap;
    if (!t || !t->shape)
        return nullptr;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(t->shape->toGraphic(OutlineJoin::Append));
    if (!g)
        return nullptr;
    if ((t->flags & ContMod::kStroke) && t->decision.direction != 2 && t->upper) {
        // A trap along the object's own outline: edit only the part on the trap's side.
        ObjRef<ObjMask> base = ObjRef<ObjMask>::adopt(t->upper->getClipShape(ClipCache::Use));
        ObjRef<ObjGraphic> outline =
            base ? ObjRef<ObjGraphic>::adopt(base->toGraphic(OutlineJoin::Append))
                 : ObjRef<ObjGraphic>();
        if (!outline)
            return nullptr;
        ObjGraphic* out = nullptr;
        // Direction 0 keeps the part inside the object's outline, direction 1 the part outside it.
        // Direction 2 has no side and does not get here.
        const ObjGraphic::Combine op =
            t->decision.direction == 0 ? ObjGraphic::kIntersect : ObjGraphic::kSubtract;
        if (g->booleanOp(*outline, op, &out, {.precise = true}) != 0 || !out) {
            Object::Release(out);
            return nullptr;
        }
        return out;
    }
    if (!g->canOutline())
        return nullptr;
    return g.release();
}

bool TrapUIHandler::BeginEdit(cPE_App_IF* appIF) {
    if (!appIF)
        return false;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(editableShape());
    // Editing starts only if the shape yields polygons; otherwise the base class is not called and
    // no edit begins.
    if (!g || !AddPolygonsFromGraphic(*appIF, *g))
        return false;
    return GraphicHandler::BeginEdit(appIF);
}

// Only an applied edit changes the trap; a cancelled one goes straight to the base class, which
// ends the edit in both cases.
bool TrapUIHandler::EndEdit(cPE_App_IF* appIF, EditEnd end) {
    ContMod* t = descr_->trap;
    if (end == EditEnd::Applied && t && appIF) {
        ClearUndo();
        setChangedTo(t->getBBox());
        // Recorded while the trap still has its old outline. The record belongs to the upper
        // layer, whose list holds the trap.
        RecordUndo(numberOf(t->upper));
        ObjRef<ObjGraphic> edited =
            ObjRef<ObjGraphic>::adopt(ExportPolygonsAsGraphic(*appIF, ExportedContours::Closed));
        if (edited) {
            t->setShape(edited.get());
        } else {
            // Every polygon deleted: the trap has no outline left, so it goes.
            Layer* a = descr_->current;
            // The list's reference ends here, so t must not be used past this line.
            t->upper->trapInfo()->traps->traps().remove(t);
            descr_->SetCurrent(a);
            restorePair(MissingA::Picked);
        }
    }
    return GraphicHandler::EndEdit(appIF, end);
}
