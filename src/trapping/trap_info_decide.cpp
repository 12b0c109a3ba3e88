// The per-layer trap decision: which trap entries a layer gets against its related layers below,
// or one trap around its own outline, or a bitmap trap.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_text.h"
#include "trapping/color_layer.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

namespace {

bool deepOverlap(const ObjRect& a, const ObjRect& b, double wx, double wy) {
    return a.x0 <= b.x1 - wx && a.x1 >= b.x0 + wx && a.y0 <= b.y1 - wy && a.y1 >= b.y0 + wy;
}

bool withinReach(const ObjRect& a, const ObjRect& b, double wx, double wy) {
    return a.x0 <= b.x1 + wx && a.x1 >= b.x0 - wx && a.y0 <= b.y1 + wy && a.y1 >= b.y0 - wy;
}

} // namespace

void TrapInfo::mixTrapTints(TrapColor& table, TrapDecision& decision, const LayerTrapColor& effX,
                            const LayerTrapColor& effL, const LayerTrapColor& ownL) const {
    decision.mode = decision.mode != 0 ? 4 : 3;
    bool plain = true;
    const int32_t n = std::min<int32_t>(table.count(), int32_t(decision.tints.size()));
    for (int32_t i = 0; i < n; ++i) {
        const int16_t b = decision.tints[size_t(i)];
        if (b < 0)
            continue;
        const int16_t own = tints.tints[size_t(i)];
        const int16_t lown = ownL.tints[size_t(i)];
        const int16_t ex = effX.tints[size_t(i)], el = effL.tints[size_t(i)];
        const bool partial =
            (own > 0 && own < 10000 && tints.kind != 0) || (lown > 0 && lown < 10000 && ownL.kind != 0);
        if (!partial) {
            if (b >= 10000) {
                decision.tints[size_t(i)] = ex;
            } else if (b == 0) {
                decision.tints[size_t(i)] = el;
            } else {
                const double x = el * (1 - b / 10000.0) + ex * (b / 10000.0);
                decision.tints[size_t(i)] = x <= 0 ? 0 : x >= 10000 ? 10000 : int16_t(x + 0.5);
            }
        } else if (b < 10000 && el != lown) {
            decision.tints[size_t(i)] = -1;
        } else if (b <= 0 || ex == own) {
            plain = false;
        } else {
            decision.tints[size_t(i)] = -1;
        }
    }
    if (plain)
        decision.mode = 1;
}

bool TrapInfo::hasBridgingMask(ObjList* keptMasks, TrapParams& params, Layer* x, Layer* l,
                               const ObjRect& boxX, const ObjRect& boxL) {
    if (!keptMasks)
        return false;
    const double d = (params.WidthX + params.WidthY) * 0.25;
    const int32_t nx = trapNumberOf(x), nl = trapNumberOf(l);
    bool first = true;
    for (Layer* m : itemsOf<Layer>(keptMasks)) {
        const int32_t nm = trapNumberOf(m);
        if (nm < nl)
            continue;
        if (first && nm >= nx)
            return false;
        first = false;
        if (nm >= nx)
            break;
        if (m->hasSameColor(l))
            continue;
        ObjRef<ObjRect> r = ObjRef<ObjRect>::adopt(m->getBBox());
        if (!r)
            continue;
        if (boxX.x0 <= r->x1 - d && boxX.x1 >= r->x0 + d && boxX.y0 <= r->y1 - 0.001 &&
            boxX.y1 >= r->y0 + 0.001 && r->x1 - d >= boxL.x0 && r->x0 + d <= boxL.x1 &&
            r->y1 - 0.001 >= boxL.y0 && r->y0 + 0.001 <= boxL.y1 && x->overlapsClip(m, d) &&
            l->overlapsClip(m, d))
            return true;
    }
    return false;
}

bool TrapInfo::strokeNeedsOutlineTrap(Layer* x, double wx, double wy) {
    TrapInfo* t = x->trapInfo();
    if (!t || !t->traps)
        return false;
    const int32_t c = t->traps->count();
    const int32_t r = t->below.count() + t->above.count();
    bool result = false;
    if (c > 10 || r > 20) {
        if (c == 0)
            return true;
        result = true;
        ContMod* first = t->traps->at(0);
        if (first->lower && c <= 20 && r <= 40 && (wx + wy) * 5 <= x->lineWidth()) {
            ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(x->getBBox());
            if (!box)
                return false;
            const double d = (wx + wy) * 0.25;
            const int32_t stop = trapNumberOf(first->lower);
            const std::vector<Layer*> under = itemsOf<Layer>(&t->below);
            result = false;
            for (auto it = under.rbegin(); it != under.rend() && trapNumberOf(*it) >= stop; ++it) {
                ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt((*it)->getBBox());
                if (b && edgesAbut(*box, *b, d)) {
                    result = true;
                    break;
                }
            }
            if (!result)
                return false;
        }
    }
    if (!result)
        for (ContMod* e : itemsOf<ContMod>(&t->traps->traps()))
            if (e->lower && (e->lower->isText() || e->lower->isImageLayer() ||
                             e->lower->isMeshShading()))
                return true;
    return result;
}

namespace {

// One layer's trap decision against one trap set, step by step: the walk over the related layers
// below (a trap entry per partner that takes one), then, for a layer with no entries before the
// run, the traps of the layer alone (image to object, a black or opaque spread), the entries
// merged, one trap around the whole outline in place of the entries, and the bitmap trap against
// image masks below. What the steps share is the layer's own state, read once.
struct LayerTrapDecision {
    LayerTrapDecision(TrapInfo& self, TrapColor& table, TrapDecision& decision, TrapParams& params,
                      Layer* x, ObjList* keptMasks, AnyInfo* info);

    // Every step, in order; true when X has new entries.
    bool run();

    // The walk over the partners below; the entries it makes go to the layer's list.
    void walkPartners();
    // One partner: its trap entry, if any.
    void considerPartner(Layer* L, LayerTrapColor& mixedL);
    // Whether the pair's decision stands, before the outlines are asked (tints and direction).
    bool decidePair(Layer* L, TrapInfo* li, const ObjRect* bbL, const LayerTrapColor& effL,
                    bool transp, bool bridge);
    // Whether the layers' outlines come within the trap's reach of each other.
    bool outlinesMeet(Layer* L);
    // Without an entry, whether X still stays fit for a trap around its whole outline (N).
    void keepOutlineCandidate(Layer* L, const ObjRect* bbL, const LayerTrapColor& effL);

    // 6. X alone spreads into an image beside it; true when it did.
    bool imageToObjectTrap(bool selfCand);
    // 7. A black or opaque layer spreads over everything around it.
    void blackSpread();
    // 8. Entries of the same colour merged.
    void consolidate();
    // 9. One trap around the whole outline in place of the entries; true when it was made.
    bool outlineTrap();
    bool outlineTrapAllowed(bool& whole);
    bool entriesUniform(const std::vector<ContMod*>& entries);
    bool partnerOutlineMeetsBox(const std::vector<ContMod*>& entries);
    bool masksOverlapDeeply();
    void addOutlineTrap();
    // 11. A bitmap trap against image masks below; the run's answer.
    bool bitmapTrap();

    void addSelf(TrapDecision& s) {
        ObjRef<ContMod> e = ObjRef<ContMod>::adopt(new ContMod(s, n, X, nullptr));
        self.traps->add(e.get());
    }
    double nd(const std::vector<int16_t>& v) const { return T.neutralDensity(v.data()); }
    void refreshEffX() {
        if (self.seeThrough)
            self.effectiveTints(T, effX);
        else
            effX = self.tints;
    }

    TrapInfo& self;
    TrapColor& T;
    TrapDecision& decision;
    TrapParams& P;
    Layer* const X;
    ObjList* const keptMasks;
    AnyInfo* const info;

    const int32_t n;
    const int32_t painted;
    const double wx, wy, d;
    const int32_t maxTraps;
    const int32_t existing;
    ObjRef<ObjRect> box;
    const bool keepaway, mask, text;
    // X may still take one trap around its whole outline.
    bool N;
    const bool black, opaque, opaqueIgnore, small;
    LayerTrapColor effX;
    ObjRef<ObjRect> area;
    // A neighbour refused to take part: X spreads its own colour.
    bool sticky = false;
    bool result = false;

    // What the partner walk keeps between partners. A flat fill's tints
    // (ColorLayer::tintsInRect) are the same for any rectangle asked about, and nothing in the
    // walk changes its colour: they are worked out once.
    const bool flatTints;
    bool tintsTaken = false;
    // X's own part of the pair decisions, held while its working tints stay as they are.
    bool sideHeld = false;
    // X's outline as its first asking made it, for all the fills it is held against.
    ObjRef<ObjMask> shapeX;
    bool shapeTaken = false;
    // Whether a choke of the last widths asked floods X (measured once per width pair).
    float lastChoke[2] = {-1, -1};
    bool lastFloods = false;
};

LayerTrapDecision::LayerTrapDecision(TrapInfo& s, TrapColor& table, TrapDecision& dec,
                                     TrapParams& params, Layer* x, ObjList* masks, AnyInfo* i)
    : self(s), T(table), decision(dec), P(params), X(x), keptMasks(masks), info(i),
      n(table.count()), painted(s.countInks(n, 0)), wx(params.WidthX), wy(params.WidthY),
      d((wx + wy) * 0.25), maxTraps(s.tints.kind == 1 ? 50 : 250), existing(s.traps->count()),
      box(ObjRef<ObjRect>::adopt(x->getBBox())), keepaway(table.Keepaway), mask(x->isImageMask()),
      text(!mask && x->isText()), N(mask || x->isColorLayer()), black(s.isBlack(table)),
      opaque(table.hasOpaqueInk(s.tints.tints.data())),
      opaqueIgnore(table.hasOpaqueIgnoreInk(s.tints.tints.data())), small(x->isSmallShape(wx, wy)),
      effX(s.tints),
      area(ObjRef<ObjRect>::adopt(params.zone() ? boundsOf(params.zone()) : nullptr)),
      flatTints(x->isColorLayer()) {
    refreshEffX();
}

bool LayerTrapDecision::run() {
    if (box && !opaqueIgnore) {
        walkPartners();
        if (mask)
            effX.inkClass = 1;
        const bool selfCand = sticky && effX.kind == 0 && (black || opaque);
        if (imageToObjectTrap(selfCand))
            return true;
        // A layer that had entries before the run keeps them as they are: nothing of it is
        // merged, replaced or added alone.
        if (existing > 0)
            return result;
        if (sticky && selfCand && painted > 1)
            blackSpread();
    } else if (existing != 0) {
        return result;
    }
    consolidate();
    const bool outlineMade = outlineTrap();
    // 10. Limits: a spot-colour layer with too many entries takes none; an image mask takes
    // only a trap around its outline.
    if (self.traps->count() >= maxTraps && effX.kind == 1) {
        self.traps->clear();
        return false;
    }
    if (mask && !outlineMade && !sticky && self.traps->count() > 0) {
        self.traps->clear();
        if (info)
            info->addMessage(kInfoWarning, 315, nullptr, kInfoAddNew);
        return false;
    }
    return bitmapTrap();
}

void LayerTrapDecision::walkPartners() {
    const bool noWalk = mask && (existing > 0 || !T.Bitmaps);
    const std::vector<Layer*> under = noWalk ? std::vector<Layer*>() : itemsOf<Layer>(&self.below);
    LayerTrapColor mixedL;
    // Each partner's records are a wait on memory on a crowded page: they are fetched a few
    // partners ahead, the layer first, then what it points to, then what that points to.
    const size_t partners = under.size();
    for (size_t u = 0; u < partners; ++u) {
        if (u + 3 < partners)
            under[u + 3]->prefetchSelf();
        if (u + 2 < partners)
            under[u + 2]->prefetchTrapRecords(0);
        if (u + 1 < partners)
            under[u + 1]->prefetchTrapRecords(1);
        if (self.traps->count() >= maxTraps)
            break;
        considerPartner(under[u], mixedL);
    }
}

void LayerTrapDecision::considerPartner(Layer* L, LayerTrapColor& mixedL) {
    TrapInfo* li = L->trapInfo();
    if (!li)
        return;
    const bool refused =
        !L->checkTrapColors(Layer::FormsAndGroups::ByContent, {.excludeMasks = true});
    const bool skip = refused || li->trappable == 0 || L->hasSameColor(X) || L->isSameImage(X) ||
                      (self.inSeeThroughChain(L) && painted <= 1) ||
                      (existing > 0 && self.traps->hasPartner(L)) ||
                      (self.seeThrough && trapNumberOf(L) >= trapNumberOf(self.seeThrough));
    if (skip) {
        // A neighbour that cannot take part leaves X to spread its own colour, unless it has
        // X's colour: one colour beside itself has no edge to cover.
        if (refused && !L->isImageMask() && !L->hasSameColor(X))
            sticky = true;
        return;
    }
    // The partner's box read in place (boxInto gives getBBox's box without a new one).
    ObjRect boxL;
    const ObjRect* bbL = L->boxInto(boxL) ? &boxL : nullptr;
    // A fill or stroke is see-through only by the alpha of the way it paints: matplotlib gives
    // its borderless patches a stroke alpha of 0, and a black axis beside such a white patch
    // would spread its black over it.
    const bool transp =
        bbL && L->hasTransparency() && (!L->isColorLayer() || L->paintsSeeThrough());
    const bool bridge =
        keptMasks && bbL && TrapInfo::hasBridgingMask(keptMasks, P, X, L, *box, *bbL);
    if (bbL) {
        // A flat fill's own tints stand as they were taken (and its working tints too, unless
        // they are mixed with a see-through layer's).
        if (!flatTints || !tintsTaken) {
            X->colorAt(T, self.tints, *bbL, Layer::SeenColour::OwnOnly);
            refreshEffX();
            sideHeld = false;
        } else if (self.seeThrough) {
            refreshEffX();
            sideHeld = false;
        }
        tintsTaken = true;
        if (mask)
            effX.inkClass = 0;
    }
    L->colorAt(T, li->tints, *box, Layer::SeenColour::Composed);
    // The partner's tints as they stand, unless mixed with its see-through layer's.
    if (li->seeThrough)
        li->effectiveTints(T, mixedL);
    const LayerTrapColor& effL = li->seeThrough ? mixedL : li->tints;
    const bool decide = decidePair(L, li, bbL, effL, transp, bridge);
    if (!decide) {
        if (N)
            keepOutlineCandidate(L, bbL, effL);
        return;
    }
    if (L->isSmallShape(wx, wy))
        return;
    if (area && !deepOverlap(*bbL, *area, wx, wy))
        return;
    if (!outlinesMeet(L))
        return;
    if (decision.mode != 1) {
        const bool mix =
            self.seeThrough || li->seeThrough ||
            (decision.direction != 1 && X->parent() &&
             L->isTransparent({.stroke = L->isStroke(), .upwards = true, .checkBlend = true}));
        if (mix)
            self.mixTrapTints(T, decision, effX, effL, li->tints);
    }
    ObjRef<ContMod> e = ObjRef<ContMod>::adopt(new ContMod(decision, n, X, L));
    if (bridge)
        e->flags |= ContMod::kBridged;
    self.traps->add(e.get());
    result = true;
}

bool LayerTrapDecision::decidePair(Layer* L, TrapInfo* li, const ObjRect* bbL,
                                   const LayerTrapColor& effL, bool transp, bool bridge) {
    if (!bbL)
        return false;
    if (!sideHeld) {
        T.holdSide(effX);
        sideHeld = true;
    }
    bool decide = T.decideTrapHeld(effX, effL, &li->keptSide, decision,
                                   {.flatNeighbour = X->acceptsTrapFrom(L),
                                    .changedInksOnly = (transp || bridge) && !X->parent()});
    if (decide && small && !decision.blackTrap)
        decide = false;
    if (!decide)
        return false;
    // Inks X leaves unset show its see-through layer's colour: a trap leaves them alone.
    if (self.seeThrough && self.seeThrough->trapInfo() &&
        self.seeThrough->trapInfo()->countInks(n, 0) <= 1) {
        const LayerTrapColor& st = self.seeThrough->trapInfo()->tints;
        for (int32_t i = 0; i < n; ++i)
            if (self.tints.tints[size_t(i)] < 0 && st.tints[size_t(i)] >= 0 &&
                decision.tints[size_t(i)] != -1)
                decision.tints[size_t(i)] = -1;
    }
    if (decision.direction != 0)
        return true;
    // A choke that paints nothing X does not paint already is no trap.
    bool keep = false;
    for (int32_t i = 0; i < n && !keep; ++i) {
        if (decision.mode == 1)
            keep = decision.tints[size_t(i)] != self.tints.tints[size_t(i)];
        else if (decision.mode == 0)
            keep = self.tints.tints[size_t(i)] >= 0 && decision.tints[size_t(i)] != 10000;
        else
            keep = true;
    }
    if (!keep)
        return false;
    // A choke that would take a thin object whole (small text, a hairline) floods it in the
    // trap colour, so that magenta text on cyan would print blue: the object spreads into its
    // neighbour instead.
    float tw = 0, th = 0;
    ContMod::chokeWidths(X, P, decision, &tw, &th);
    if (tw != lastChoke[0] || th != lastChoke[1]) {
        lastChoke[0] = tw;
        lastChoke[1] = th;
        lastFloods = ContMod::chokeFloods(X, P, tw, th);
    }
    if (lastFloods)
        T.moveTrapToNeighbour(effL, decision);
    return true;
}

bool LayerTrapDecision::outlinesMeet(Layer* L) {
    if (!L->isColorLayer())
        return L->overlapsClip(X, d);
    // X's outline as its first asking made it (and kept it as the layer's shape) for all the
    // fills it is held against.
    if (!shapeTaken) {
        shapeX = ObjRef<ObjMask>::adopt(X->getClipShape(ClipCache::Use));
        shapeTaken = true;
    }
    return static_cast<ColorLayer*>(L)->overlapsShape(shapeX.get(), d);
}

void LayerTrapDecision::keepOutlineCandidate(Layer* L, const ObjRect* bbL,
                                             const LayerTrapColor& effL) {
    if (black || opaque)
        return;
    for (int32_t i = 0; i < n && N; ++i)
        N = effX.tints[size_t(i)] + 500 >= effL.tints[size_t(i)];
    if (N && bbL && !text && !L->isText() && nd(effL.tints) > 0.1)
        N = deepOverlap(*box, *bbL, wx, wy) || !withinReach(*box, *bbL, wx, wy);
}

bool LayerTrapDecision::imageToObjectTrap(bool selfCand) {
    const int32_t bit = effX.kind == 0 ? 2 : effX.kind == 2 ? 4 : effX.kind == 1 ? 8 : 0;
    if (!(sticky && existing == 0 && self.traps->count() == 0 && !mask && !selfCand &&
          !self.seeThrough && !keepaway && effX.inkClass == 0 && N && !X->parent() &&
          (T.ImageToObject & bit)))
        return false;
    const double limit = effX.kind == 1 ? 0.4 : 0.7;
    TrapDecision s;
    s.direction = 0;
    s.blackTrap = false;
    s.mode = effX.kind == 0 ? 1 : 0;
    s.tints.assign(size_t(n), -1);
    int32_t unset = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = self.tints.tints[size_t(i)];
        const int32_t type = T.inkType(i);
        if (v > 0 || T.inkDensity(i) >= T.BlackDensityLimit || type != TRAP_INK_NORMAL)
            s.tints[size_t(i)] = s.mode == 1 ? v : 10000;
        else
            ++unset;
    }
    if (!(unset > 0 && unset < n && nd(self.tints.tints) > limit))
        return false;
    addSelf(s);
    return true;
}

void LayerTrapDecision::blackSpread() {
    if (!N || X->parent())
        return;
    for (ContMod* e : itemsOf<ContMod>(&self.traps->traps()))
        if (e->decision.direction != 0)
            return;
    self.traps->clear();
    TrapDecision s;
    s.direction = 0;
    s.mode = 1;
    s.blackTrap = true;
    s.tints.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = self.tints.tints[size_t(i)];
        const bool qualifies =
            (black && T.inkDensity(i) >= T.BlackDensityLimit) || (opaque && T.isOpaqueInk(i));
        if (v >= 5000 && qualifies)
            s.tints[size_t(i)] = v;
    }
    addSelf(s);
    result = true;
}

void LayerTrapDecision::consolidate() {
    if (self.traps->count() <= 1)
        return;
    bool merge = false;
    if (!T.isProcessSet())
        merge = T.countOpaqueInks() > 0 || T.countDarkInks() > 1;
    self.traps->redirectTraps(n, merge);
}

bool LayerTrapDecision::outlineTrap() {
    if (!(self.traps->count() > 0 && N && !sticky && !X->parent()))
        return false;
    bool whole = true;
    if (!outlineTrapAllowed(whole))
        return false;
    const std::vector<ContMod*> entries = itemsOf<ContMod>(&self.traps->traps());
    bool uniform = entriesUniform(entries);
    if (uniform && !whole)
        whole = partnerOutlineMeetsBox(entries);
    if (uniform && mask && box)
        uniform = masksOverlapDeeply();
    if (!uniform)
        return false;
    self.traps->clear();
    result = whole;
    if (!whole)
        return false;
    addOutlineTrap();
    return true;
}

// Whether X may take one trap around its outline at all: image masks and fills with many
// entries or a form beside them may; type 1 text of one width in both directions, not
// transformed and not type 3 (then only where a partner's outline meets its box: whole is
// cleared), and strokes that need it.
bool LayerTrapDecision::outlineTrapAllowed(bool& whole) {
    if (mask)
        return true;
    bool ok = X->isColorLayer() &&
              (self.traps->count() >= maxTraps || self.traps->hasFormNeighbour(false));
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(X->getClipShape(ClipCache::Use));
    if (ok || !shape)
        return ok;
    if (X->isText() && X->isType1Text()) {
        whole = false;
        bool type3 = false;
        bool transformed = false;
        if (shape->isText()) {
            for (ObjText* t = static_cast<ObjText*>(shape.get()); t; t = t->next())
                type3 = type3 || t->isType3Font();
            transformed = shape->pendingTransform() && !shape->pendingTransform()->_shift;
        }
        return wx == wy && !transformed && !type3;
    }
    if (X->isStroke())
        return TrapInfo::strokeNeedsOutlineTrap(X, wx, wy);
    return false;
}

// Every entry goes the same way with X's own colour (or, keeping away, with no ink), so that one
// trap around the outline paints what they would.
bool LayerTrapDecision::entriesUniform(const std::vector<ContMod*>& entries) {
    const LayerTrapColor& tints = self.tints;
    auto matches = [&](ContMod* e, int32_t i) {
        const int16_t v = e->decision.tints[size_t(i)];
        const int16_t own = tints.tints[size_t(i)];
        if (std::abs(v - own) <= 100 || v == 10001)
            return true;
        if (own <= 200 && e->lower && e->lower->trapInfo()) {
            const int16_t lo = e->lower->trapInfo()->tints.tints[size_t(i)];
            return std::abs(lo - v) <= 100;
        }
        return false;
    };
    bool uniform = !entries.empty();
    for (ContMod* e : entries) {
        if (!uniform)
            break;
        if (e->decision.direction != (keepaway ? 1 : 0))
            return false;
        if (keepaway) {
            for (int32_t i = 0; i < n && uniform; ++i)
                uniform = e->decision.tints[size_t(i)] == 0;
            continue;
        }
        if (black || opaque)
            continue;
        const int32_t m = e->decision.mode;
        for (int32_t i = 0; i < n && uniform; ++i) {
            const int16_t v = e->decision.tints[size_t(i)];
            const int16_t own = tints.tints[size_t(i)];
            bool mode0 = m == 0;
            if (m == 3) {
                const bool partialOwn = own > 0 && own < 10000 && tints.kind != 0;
                const bool partnerPartial =
                    e->lower && e->lower->trapInfo() && !e->lower->trapInfo()->tints.isWholeInk(i);
                mode0 = partialOwn || partnerPartial;
            } else if (m != 0 && m != 1) {
                return false;
            }
            if (mode0)
                uniform = own <= 200 || v == 10000 || v == 10001;
            else
                uniform = matches(e, i);
        }
    }
    return uniform;
}

// Some partner's outline meets X's box.
bool LayerTrapDecision::partnerOutlineMeetsBox(const std::vector<ContMod*>& entries) {
    ObjRef<ObjGraphic> bg = ObjRef<ObjGraphic>::adopt(box ? new ObjGraphic(*box) : nullptr);
    if (!bg)
        return false;
    bg->updateBounds();
    for (ContMod* e : entries) {
        ObjRef<ObjMask> ps =
            ObjRef<ObjMask>::adopt(e->lower ? e->lower->getClipShape(ClipCache::Use) : nullptr);
        if (!ps)
            continue;
        if (!ps->bounds())
            ps->updateBounds();
        if (ps->relation(*bg) != 0)
            return true;
    }
    return false;
}

// Every image mask related to X overlaps it deeply (or not at all).
bool LayerTrapDecision::masksOverlapDeeply() {
    bool uniform = true;
    for (ObjList* list : {&self.below, &self.above})
        for (Layer* l : itemsOf<Layer>(list)) {
            if (!l->isImageMask())
                continue;
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
            if (b && !deepOverlap(*b, *box, wx, wy))
                uniform = false;
        }
    return uniform;
}

void LayerTrapDecision::addOutlineTrap() {
    TrapDecision s;
    s.direction = keepaway ? 1 : 0;
    s.mode = 1;
    s.blackTrap = black;
    s.tints.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = self.tints.tints[size_t(i)];
        if (keepaway)
            s.tints[size_t(i)] = 0;
        else if (black)
            s.tints[size_t(i)] = T.inkDensity(i) >= T.BlackDensityLimit && v >= 5000 ? v : -1;
        else if (opaque)
            s.tints[size_t(i)] = T.isOpaqueInk(i) && v >= 5000 ? v : -1;
        else
            s.tints[size_t(i)] = v > 200 ? v : -1;
    }
    addSelf(s);
}

bool LayerTrapDecision::bitmapTrap() {
    const LayerTrapColor& tints = self.tints;
    if (!(keptMasks && self.traps->count() == 0 && !mask && tints.kind == 0 && T.Bitmaps &&
          !keepaway && self.below.count() > 1 && painted > 1))
        return result;
    TrapDecision s;
    s.tints.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i)
        if (tints.tints[size_t(i)] > 200)
            s.tints[size_t(i)] = tints.tints[size_t(i)];
    const std::vector<Layer*> under = itemsOf<Layer>(&self.below);
    // Inks a layer below paints far darker near X are left to it.
    for (auto it = under.rbegin(); it != under.rend(); ++it) {
        Layer* L = *it;
        TrapInfo* li = L->trapInfo();
        if (!li)
            continue;
        bool asked = false, near = false;
        for (int32_t i = 0; i < n; ++i) {
            const int16_t v = s.tints[size_t(i)];
            if (v == -1 || v >= 2500 || li->tints.tints[size_t(i)] <= v + 2500)
                continue;
            if (!asked) {
                asked = true;
                near = L->overlapsClip(X, d);
            }
            if (!near)
                break;
            s.tints[size_t(i)] = -1;
        }
    }
    bool any = false;
    for (int16_t v : s.tints)
        any = any || v != -1;
    if (!any)
        return result;
    // The side: every image mask below darker than the trap, all on one side of its density.
    const double ndSpec = nd(s.tints);
    int side = 2;
    bool ok = true;
    for (auto it = under.rbegin(); it != under.rend() && ok; ++it) {
        Layer* L = *it;
        if (!L->isImageMask() || !L->trapInfo())
            continue;
        const std::vector<int16_t>& lt = L->trapInfo()->tints.tints;
        bool greater = false;
        for (int32_t i = 0; i < n && !greater; ++i)
            greater = lt[size_t(i)] > s.tints[size_t(i)] + 200;
        const double ndL = nd(lt);
        if (ndSpec > ndL) {
            ok = greater && side != 1;
            side = 0;
        } else if (ndSpec < ndL) {
            ok = greater && side != 0;
            side = 1;
        } else {
            ok = greater;
        }
    }
    if (!ok || side == 2)
        return result;
    if (side == 1) {
        bool contains = false;
        for (Layer* L : under) {
            if (L->isImageMask() || !L->trapInfo())
                continue;
            for (int32_t i = 0; i < n; ++i)
                if (s.tints[size_t(i)] != -1 &&
                    L->trapInfo()->tints.tints[size_t(i)] != s.tints[size_t(i)])
                    return result;
            ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(L->getClipShape(ClipCache::Use));
            if (shape && box && shape->containsRect(*box, 0.001))
                contains = true;
        }
        if (!contains)
            return result;
    }
    s.direction = side;
    s.mode = 1;
    s.blackTrap = black;
    addSelf(s);
    return true;
}

} // namespace

bool TrapInfo::computeTraps(TrapColor& table, TrapDecision& decision, TrapParams& params, Layer* x,
                            ObjList* keptMasks, AnyInfo* info) {
    // A layer of one ink or none, with nothing showing through it, takes no trap: told before
    // anything else of it is read (most layers of a page of black text).
    if (countInks(table.count(), 0) <= 1 && !seeThrough)
        return false;
    LayerTrapDecision steps(*this, table, decision, params, x, keptMasks, info);
    return steps.run();
}
