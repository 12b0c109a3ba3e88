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

bool TrapInfo::computeTraps(TrapColor& T, TrapDecision& decision, TrapParams& P, Layer* X,
                            ObjList* keptMasks, AnyInfo* info) {
    const int32_t n = T.count();
    bool result = false;
    const int32_t painted = countInks(n, 0);
    if (painted <= 1 && !seeThrough)
        return false;
    const double wx = P.WidthX, wy = P.WidthY;
    const double d = (wx + wy) * 0.25;
    const int32_t maxTraps = tints.kind == 1 ? 50 : 250;
    const int32_t existing = traps->count();
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(X->getBBox());
    const bool keepaway = T.Keepaway;
    const bool mask = X->isImageMask();
    const bool text = !mask && X->isText();
    bool N = mask || X->isColorLayer();
    const bool black = isBlack(T);
    const bool opaque = T.hasOpaqueInk(tints.tints.data());
    const bool opaqueIgnore = T.hasOpaqueIgnoreInk(tints.tints.data());
    const bool small = X->isSmallShape(wx, wy);
    LayerTrapColor effX = tints;
    auto refreshEffX = [&]() {
        if (seeThrough)
            effectiveTints(T, effX);
        else
            effX = tints;
    };
    refreshEffX();
    ObjRef<ObjRect> area = ObjRef<ObjRect>::adopt(P.zone() ? boundsOf(P.zone()) : nullptr);
    auto nd = [&](const std::vector<int16_t>& v) { return T.neutralDensity(v.data()); };
    auto addSelf = [&](TrapDecision& s) {
        ObjRef<ContMod> e = ObjRef<ContMod>::adopt(new ContMod(s, n, X, nullptr));
        traps->add(e.get());
    };
    bool sticky = false;
    // Whether a choke of the last widths asked floods X (measured once per width pair).
    float lastChoke[2] = {-1, -1};
    bool lastFloods = false;
    bool skipToEight = !box || opaqueIgnore;
    if (!skipToEight) {
        const bool noWalk = mask && (existing > 0 || !T.Bitmaps);
        const std::vector<Layer*> under = noWalk ? std::vector<Layer*>() : itemsOf<Layer>(&below);
        LayerTrapColor mixedL;
        // A flat fill's tints (ColorLayer::tintsInRect) are the same for any rectangle asked
        // about, and nothing in this walk changes its colour: they are worked out once.
        const bool flatTints = X->isColorLayer();
        bool tintsTaken = false;
        // X's own part of the pair decisions, held while its working tints stay as they are.
        bool sideHeld = false;
        ObjRef<ObjMask> shapeX;
        bool shapeTaken = false;
        // Each partner's records are a wait on memory on a crowded page: they are fetched a
        // few partners ahead, the layer first, then what it points to, then what that points to.
        const size_t partners = under.size();
        for (size_t u = 0; u < partners; ++u) {
            if (u + 3 < partners)
                under[u + 3]->prefetchSelf();
            if (u + 2 < partners)
                under[u + 2]->prefetchTrapRecords(0);
            if (u + 1 < partners)
                under[u + 1]->prefetchTrapRecords(1);
            Layer* L = under[u];
            if (traps->count() >= maxTraps)
                break;
            TrapInfo* li = L->trapInfo();
            if (!li)
                continue;
            const bool refused = !L->checkTrapColors(1, true, false, false);
            const bool skip = refused || li->trappable == 0 || L->hasSameColor(X) ||
                              L->isSameImage(X) || (inSeeThroughChain(L) && painted <= 1) ||
                              (existing > 0 && traps->hasPartner(L)) ||
                              (seeThrough && trapNumberOf(L) >= trapNumberOf(seeThrough));
            if (skip) {
                // A neighbour that cannot take part leaves X to spread its own colour, unless it
                // has X's colour: one colour beside itself has no edge to cover.
                if (refused && !L->isImageMask() && !L->hasSameColor(X))
                    sticky = true;
                continue;
            }
            // The partner's box read in place (boxInto gives getBBox's box without a new one).
            ObjRect boxL;
            const ObjRect* bbL = L->boxInto(boxL) ? &boxL : nullptr;
            // A fill or stroke is see-through only by the alpha of the way it paints:
            // matplotlib gives its borderless patches a stroke alpha of 0, and a black axis
            // beside such a white patch would spread its black over it.
            const bool transp =
                bbL && L->hasTransparency() && (!L->isColorLayer() || L->paintsSeeThrough());
            const bool bridge = keptMasks && bbL && hasBridgingMask(keptMasks, P, X, L, *box, *bbL);
            if (bbL) {
                // A flat fill's own tints stand as they were taken (and its working tints too,
                // unless they are mixed with a see-through layer's).
                if (!flatTints || !tintsTaken) {
                    X->colorAt(T, tints, *bbL, true);
                    refreshEffX();
                    sideHeld = false;
                } else if (seeThrough) {
                    refreshEffX();
                    sideHeld = false;
                }
                tintsTaken = true;
                if (mask)
                    effX.inkClass = 0;
            }
            L->colorAt(T, li->tints, *box, false);
            // The partner's tints as they stand, unless mixed with its see-through layer's.
            if (li->seeThrough)
                li->effectiveTints(T, mixedL);
            const LayerTrapColor& effL = li->seeThrough ? mixedL : li->tints;
            bool decide = false;
            if (bbL) {
                if (!sideHeld) {
                    T.holdSide(effX);
                    sideHeld = true;
                }
                decide =
                    T.decideTrapHeld(effX, effL, &li->keptSide, decision, X->acceptsTrapFrom(L),
                                     (transp || bridge) && !X->parent());
                if (decide && small && !decision.blackTrap)
                    decide = false;
            }
            if (decide && seeThrough && seeThrough->trapInfo() &&
                seeThrough->trapInfo()->countInks(n, 0) <= 1) {
                const LayerTrapColor& st = seeThrough->trapInfo()->tints;
                for (int32_t i = 0; i < n; ++i)
                    if (tints.tints[size_t(i)] < 0 && st.tints[size_t(i)] >= 0 &&
                        decision.tints[size_t(i)] != -1)
                        decision.tints[size_t(i)] = -1;
            }
            if (decide && decision.direction == 0) {
                bool keep = false;
                for (int32_t i = 0; i < n && !keep; ++i) {
                    if (decision.mode == 1)
                        keep = decision.tints[size_t(i)] != tints.tints[size_t(i)];
                    else if (decision.mode == 0)
                        keep = tints.tints[size_t(i)] >= 0 && decision.tints[size_t(i)] != 10000;
                    else
                        keep = true;
                }
                decide = keep;
            }
            // A choke that would take a thin object whole (small text, a hairline) floods it
            // in the trap colour, so that magenta text on cyan would print blue: the object
            // spreads into its neighbour instead.
            if (decide && decision.direction == 0) {
                float tw = 0, th = 0;
                ContMod::chokeWidths(X, P, decision, &tw, &th);
                if (tw != lastChoke[0] || th != lastChoke[1]) {
                    lastChoke[0] = tw;
                    lastChoke[1] = th;
                    lastFloods = ContMod::chokeFloods(X, P, tw, th);
                }
                if (lastFloods)
                    T.moveTrapToNeighbour(effL, decision);
            }
            if (N && !decide) {
                if (!black && !opaque) {
                    for (int32_t i = 0; i < n && N; ++i)
                        N = effX.tints[size_t(i)] + 500 >= effL.tints[size_t(i)];
                    if (N && bbL && !text && !L->isText() && nd(effL.tints) > 0.1)
                        N = deepOverlap(*box, *bbL, wx, wy) || !withinReach(*box, *bbL, wx, wy);
                }
                continue;
            }
            if (!decide)
                continue;
            if (L->isSmallShape(wx, wy))
                continue;
            if (area && !deepOverlap(*bbL, *area, wx, wy))
                continue;
            if (L->isColorLayer()) {
                // X's outline as its first asking made it (and kept it as the layer's shape)
                // for all the fills it is held against.
                if (!shapeTaken) {
                    shapeX = ObjRef<ObjMask>::adopt(X->getClipShape(true));
                    shapeTaken = true;
                }
                if (!static_cast<ColorLayer*>(L)->overlapsShape(shapeX.get(), d))
                    continue;
            } else if (!L->overlapsClip(X, d)) {
                continue;
            }
            if (decision.mode != 1) {
                const bool mix = seeThrough || li->seeThrough ||
                                 (decision.direction != 1 && X->parent() &&
                                  L->isTransparent(L->isStroke(), true, true));
                if (mix)
                    mixTrapTints(T, decision, effX, effL, li->tints);
            }
            ObjRef<ContMod> e = ObjRef<ContMod>::adopt(new ContMod(decision, n, X, L));
            if (bridge)
                e->flags |= ContMod::kBridged;
            traps->add(e.get());
            result = true;
        }
        if (mask)
            effX.inkClass = 1;
        const bool selfCand = sticky && effX.kind == 0 && (black || opaque);
        // 6. Image-to-object trap.
        const int32_t bit = effX.kind == 0 ? 2 : effX.kind == 2 ? 4 : effX.kind == 1 ? 8 : 0;
        if (sticky && existing == 0 && traps->count() == 0 && !mask && !selfCand && !seeThrough &&
            !keepaway && effX.inkClass == 0 && N && !X->parent() && (T.ImageToObject & bit)) {
            const double limit = effX.kind == 1 ? 0.4 : 0.7;
            TrapDecision s;
            s.direction = 0;
            s.blackTrap = false;
            s.mode = effX.kind == 0 ? 1 : 0;
            s.tints.assign(size_t(n), -1);
            int32_t unset = 0;
            for (int32_t i = 0; i < n; ++i) {
                const int16_t v = tints.tints[size_t(i)];
                const int32_t type = T.inkType(i);
                if (v > 0 || T.inkDensity(i) >= T.BlackDensityLimit || type != TRAP_INK_NORMAL)
                    s.tints[size_t(i)] = s.mode == 1 ? v : 10000;
                else
                    ++unset;
            }
            if (unset > 0 && unset < n && nd(tints.tints) > limit) {
                addSelf(s);
                return true;
            }
        }
        // 7. Black or opaque spread.
        if (sticky && selfCand && painted > 1) {
            if (existing > 0)
                goto limits;
            if (N && !X->parent()) {
                bool allSide0 = true;
                for (ContMod* e : itemsOf<ContMod>(&traps->traps()))
                    allSide0 = allSide0 && e->decision.direction == 0;
                if (allSide0) {
                    traps->clear();
                    TrapDecision s;
                    s.direction = 0;
                    s.mode = 1;
                    s.blackTrap = true;
                    s.tints.assign(size_t(n), -1);
                    for (int32_t i = 0; i < n; ++i) {
                        const int16_t v = tints.tints[size_t(i)];
                        const bool qualifies =
                            (black && T.inkDensity(i) >= T.BlackDensityLimit) ||
                            (opaque && T.isOpaqueInk(i));
                        if (v >= 5000 && qualifies)
                            s.tints[size_t(i)] = v;
                    }
                    addSelf(s);
                    result = true;
                }
            }
        }
    }
    if (existing != 0)
        goto limits;
    {
        // 8. Consolidation.
        if (traps->count() > 1) {
            bool merge = false;
            if (!T.isProcessSet())
                merge = T.countOpaqueInks() > 0 || T.countDarkInks() > 1;
            traps->redirectTraps(n, merge);
        }
        // 9. One trap around the whole outline.
        bool outlineMade = false;
        if (traps->count() > 0 && N && !sticky && !X->parent()) {
            bool whole = true;
            bool ok = true;
            if (!mask) {
                ok = X->isColorLayer() &&
                     (traps->count() >= maxTraps || traps->hasFormNeighbour(false));
                ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(X->getClipShape(true));
                if (!ok && shape) {
                    if (X->isText() && X->isType1Text()) {
                        whole = false;
                        bool type3 = false;
                        bool transformed = false;
                        if (shape->isText()) {
                            for (ObjText* t = static_cast<ObjText*>(shape.get()); t; t = t->next())
                                type3 = type3 || t->isType3Font();
                            transformed = shape->pendingTransform() &&
                                          !shape->pendingTransform()->_shift;
                        }
                        ok = wx == wy && !transformed && !type3;
                    } else if (X->isStroke()) {
                        ok = strokeNeedsOutlineTrap(X, wx, wy);
                    }
                }
            }
            if (ok) {
                const std::vector<ContMod*> entries = itemsOf<ContMod>(&traps->traps());
                bool uniform = !entries.empty();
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
                for (ContMod* e : entries) {
                    if (!uniform)
                        break;
                    if (e->decision.direction != (keepaway ? 1 : 0)) {
                        uniform = false;
                        break;
                    }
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
                                e->lower && e->lower->trapInfo() &&
                                !e->lower->trapInfo()->tints.isWholeInk(i);
                            mode0 = partialOwn || partnerPartial;
                        } else if (m != 0 && m != 1) {
                            uniform = false;
                            break;
                        }
                        if (mode0)
                            uniform = own <= 200 || v == 10000 || v == 10001;
                        else
                            uniform = matches(e, i);
                    }
                }
                if (uniform && !whole) {
                    ObjRef<ObjGraphic> bg =
                        ObjRef<ObjGraphic>::adopt(box ? new ObjGraphic(*box) : nullptr);
                    if (bg) {
                        bg->updateBounds();
                        for (ContMod* e : entries) {
                            ObjRef<ObjMask> ps = ObjRef<ObjMask>::adopt(
                                e->lower ? e->lower->getClipShape(true) : nullptr);
                            if (ps) {
                                if (!ps->bounds())
                                    ps->updateBounds();
                                if (ps->relation(*bg) != 0) {
                                    whole = true;
                                    break;
                                }
                            }
                        }
                    }
                }
                if (uniform && mask && box) {
                    for (ObjList* list : {&below, &above})
                        for (Layer* l : itemsOf<Layer>(list)) {
                            if (!l->isImageMask())
                                continue;
                            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
                            if (b && !deepOverlap(*b, *box, wx, wy))
                                uniform = false;
                        }
                }
                if (uniform) {
                    traps->clear();
                    result = whole;
                    if (whole) {
                        TrapDecision s;
                        s.direction = keepaway ? 1 : 0;
                        s.mode = 1;
                        s.blackTrap = black;
                        s.tints.assign(size_t(n), -1);
                        for (int32_t i = 0; i < n; ++i) {
                            const int16_t v = tints.tints[size_t(i)];
                            if (keepaway)
                                s.tints[size_t(i)] = 0;
                            else if (black)
                                s.tints[size_t(i)] =
                                    T.inkDensity(i) >= T.BlackDensityLimit && v >= 5000 ? v : -1;
                            else if (opaque)
                                s.tints[size_t(i)] = T.isOpaqueInk(i) && v >= 5000 ? v : -1;
                            else
                                s.tints[size_t(i)] = v > 200 ? v : -1;
                        }
                        addSelf(s);
                        outlineMade = true;
                    }
                }
            }
        }
        // 10.1
        if (traps->count() >= maxTraps && effX.kind == 1) {
            traps->clear();
            return false;
        }
        if (mask && !outlineMade && !sticky && traps->count() > 0) {
            traps->clear();
            if (info)
                info->addMessage(1, 315, nullptr, false);
            return false;
        }
    }
    goto bitmap;
limits:
    if (mask && !sticky && existing == 0 && traps->count() > 0) {
        traps->clear();
        if (info)
            info->addMessage(1, 315, nullptr, false);
        return false;
    }
bitmap:
    // 11. Bitmap trap against image masks below.
    if (keptMasks && traps->count() == 0 && !mask && tints.kind == 0 && T.Bitmaps && !keepaway &&
        below.count() > 1 && painted > 1) {
        TrapDecision s;
        s.tints.assign(size_t(n), -1);
        for (int32_t i = 0; i < n; ++i)
            if (tints.tints[size_t(i)] > 200)
                s.tints[size_t(i)] = tints.tints[size_t(i)];
        const std::vector<Layer*> under = itemsOf<Layer>(&below);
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
                ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(L->getClipShape(true));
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
        result = true;
    }
    return result;
}
