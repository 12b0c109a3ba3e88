// Painting the area of a trap layer by layer: each side of the trap repaints its own content
// into the trap outline with its inks weighted and offset as the trap's decision splits them,
// so that images, shadings and forms keep their own pixels and gradients in the trap instead of
// one flat sample. The base helpers (tint split, overprint switch, the repainting of what lies
// under a transparent layer) and the colour, form and blend layers' painters live here.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/pdf_content_buf.h"
#include "trapping/blend_layer.h"
#include "trapping/color_layer.h"
#include "trapping/form_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"

namespace {

// Ink i of the layer's trap colour lies strictly between none and full on a colour that is
// not flat: the tint split then weighs it instead of selecting it.
bool paintPartialInk(Layer* l, int32_t i) {
    TrapInfo* t = l ? l->trapInfo() : nullptr;
    return t && !t->tints.isWholeInk(i);
}

// The slack of 0.001 lets boxes that just touch count as meeting: one ending at 10 meets one
// starting at 10.0005.
bool paintBoxesMeet(const ObjRect& a, const ObjRect& b) {
    return a.x0 <= b.x1 + 0.001 && b.x0 <= a.x1 + 0.001 && a.y0 <= b.y1 + 0.001 &&
           b.y0 <= a.y1 + 0.001;
}

} // namespace

// Gives each ink a weight w, in ten-thousandths of the painted layer's own value, and an offset t
// to add. With weight 0 the offset alone is the tint, and -1 leaves the ink out. The callers pass
// side as true for the upper layer's share and false for the lower one's.
void splitTrapTints(int32_t n, const TrapDecision& decision, bool side, Layer* self,
                    Layer* other, int16_t* w, int16_t* t, const int16_t* backdrop) {
    const int32_t mode = decision.mode;
    for (int32_t i = 0; i < n; ++i) {
        // Inks past the end of the decision read as -1, so they are left out like those the
        // decision itself excludes.
        const int16_t d = i < int32_t(decision.tints.size()) ? decision.tints[size_t(i)] : -1;
        const int32_t b = backdrop ? backdrop[i] : -1;
        const bool partial = paintPartialInk(self, i) || paintPartialInk(other, i);
        if (mode == 0 || mode == 3) {
            if (d < 0) {
                w[i] = 0, t[i] = -1;
            } else if (mode == 3 && !partial) {
                // For whole inks in mode 3 the decision already holds the finished tint, so
                // neither layer's own value counts.
                w[i] = 0, t[i] = d;
            } else if (d == 10001 || (side && d == 0) || (!side && d != 0)) {
                w[i] = 0, t[i] = int16_t(b);
            } else {
                w[i] = 10000, t[i] = 0;
            }
        } else if (mode == 2 || mode == 4) {
            if (d < 0) {
                w[i] = 0, t[i] = -1;
            } else if (mode == 2 || partial) {
                if (!backdrop) {
                    w[i] = int16_t(side ? d : 10000 - d), t[i] = -1;
                } else if (side) {
                    w[i] = d, t[i] = int16_t((b * (10000 - d) + 5000) / 10000);
                } else {
                    w[i] = int16_t(10000 - d), t[i] = int16_t((d * b + 5000) / 10000);
                }
            } else {
                w[i] = 0, t[i] = d;
            }
        } else {
            // In the remaining modes both sides get the decided tint as it stands.
            w[i] = 0, t[i] = d;
        }
    }
}

// When true, the callers lay down writeUnderlying inside the trap instead of tinting this layer,
// since its look depends on what lies beneath it.
bool Layer::needsIsolation(const TrapDecision& decision) {
    if (!parent_ || decision.direction == 1 || decision.mode == 1)
        return false;
    return isTransparent({.stroke = isStroke(), .upwards = true, .checkBlend = true});
}

// The walk does not stop at a parent that fails the limit: with parents numbered 7 and then 3 and
// a limit of 5, it passes the 7 and returns the 3. The layer itself is the answer when no parent
// qualifies.
Layer* Layer::outermostBelow(int32_t limit) {
    Layer* found = this;
    for (Layer* p = parent_; p; p = p->parent_)
        if (trapNumberOf(p) < limit)
            found = p;
    return found;
}

namespace {

// One layer written as it stands, its traps left out.
bool writeLayerPlainly(PDFContentBuf& buffer, TrapEnter& context, Layer* l) {
    // This reference keeps the record alive while the layer is without it. With no record, the
    // base output methods write neither mark, trap clip nor traps; the record goes back on the
    // layer after a failure too.
    ObjRef<TrapInfo> keep = ObjRef<TrapInfo>::retain(l->trapInfo());
    l->setTrapInfo(nullptr);
    bool ok = buffer.Write("q\n");
    context.saveState();
    ok = ok && l->beginOutput(buffer, context, {}) && l->writeContent(buffer, context, {}) &&
         l->endOutput(buffer, context, {});
    ok = ok && buffer.Write("Q\n");
    context.restoreState();
    l->setTrapInfo(keep.get());
    return ok;
}

} // namespace

// Rebuilds what shows through this layer: first the layers lying below both it and the other one,
// in list order, then this layer on top. With an area given, lower layers whose boxes miss it are
// skipped.
bool Layer::writeUnderlying(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                            const ObjRect* area) {
    if (!trapInfo_ || !other)
        return true;
    const int32_t n = trapNumberOf(other);
    Layer* root = this->root();
    TrapInfo* oi = other->trapInfo();
    Layer* last = nullptr;
    bool ok = true;
    std::vector<Layer*> below = itemsOf<Layer>(&trapInfo_->below);
    std::vector<Layer*> otherBelow = oi ? itemsOf<Layer>(&oi->below) : std::vector<Layer*>();
    // Once the root has been written whole, everything inside it is on the page, this layer
    // included, so the loop can end.
    for (size_t k = 0; k < below.size() && ok && last != root; ++k) {
        Layer* l = below[k];
        if (k == 0 && trapNumberOf(l) == 0 && l->isWhite())
            continue;
        if (std::find(otherBelow.begin(), otherBelow.end(), l) == otherBelow.end())
            continue;
        if (area) {
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
            if (!b || !paintBoxesMeet(*b, *area))
                continue;
        }
        // Neighbours in the list can belong to the same group. Writing the outermost parent still
        // under the other layer, and comparing it with the last one written, keeps that group from
        // being painted twice in a row.
        Layer* w = l->outermostBelow(n);
        if (w == last)
            continue;
        ok = writeLayerPlainly(buffer, context, w);
        last = w;
    }
    if (!ok)
        return false;
    // If the group just written already contains this layer, writing it again would apply its
    // transparency twice.
    Layer* self = outermostBelow(n);
    if (self == last)
        return true;
    return writeLayerPlainly(buffer, context, self);
}

// With tints, overprint has to be on exactly when some ink is negative, so that what lies below in
// that ink survives; without tints the layer's own state decides. For tints 0, 5000, -1, 0
// overprint is switched on if it was off.
bool Layer::switchOverprint(PDFContentBuf& buffer, TrapEnter& context, const int16_t* tints,
                            PaintSide side) {
    if (!buffer.ensureRoom(2049))
        return false;
    ObjOutputState& st = context.state();
    const bool cur = side == PaintSide::Fill ? st.fillOverprint : st.strokeOverprint;
    if (tints) {
        const int32_t n = context.inkCount();
        bool allSet = true;
        for (int32_t i = 0; i < n; ++i)
            allSet = allSet && tints[i] >= 0;
        // On: switch off only when nothing needs to show through; off: on when something must.
        if (cur != allSet)
            return true;
    } else {
        if (!gstate_)
            return true;
        const bool g = gstate_->overprint(side);
        if (g == cur)
            return true;
    }
    const bool now = !cur;
    // Both flags take the new value, though only one side was asked about. The context must match
    // what the gs operator sets, since the next call compares against it.
    st.fillOverprint = st.strokeOverprint = now;
    if (!context.overprintStates({.overprint = true}))
        return false;
    return buffer.putName(context.overprintName(now), " gs\n");
}

bool Layer::keepOwnOverprint(PDFContentBuf& buffer, TrapEnter& context) {
    if (!gstate_)
        return true;
    if (!switchOverprint(buffer, context, nullptr, PaintSide::Fill))
        return false;
    ObjOutputState& st = context.state();
    const bool modeOne = gstate_->overprintModeOne();
    // The overprint mode has an effect only while overprint is on, so it is left alone otherwise.
    if (!st.fillOverprint || st.overprintMode1 == modeOne)
        return true;
    st.overprintMode1 = modeOne;
    return context.overprintStates({.overprintMode = true}) &&
           buffer.putName(context.overprintModeName(modeOne), " gs\n");
}

// Paints no outline of its own, so the caller must already have clipped to the area that is to be
// filled.
bool Layer::writeColorFill(PDFContentBuf& buffer, TrapEnter& context, const int16_t* factors,
                           const int16_t* offsets) {
    if (!buffer.ensureRoom(2049))
        return false;
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
    if (!box || !trapInfo_)
        return true;
    const int32_t n = context.inkCount();
    std::vector<int16_t> t(size_t(std::max(n, 0)), -1);
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = i < int32_t(trapInfo_->tints.tints.size()) ? trapInfo_->tints.tints[size_t(i)]
                                                                : -1;
        // An unset or zero ink is not weighted. A tint of 8000 with factor 2500 becomes 2000, and
        // an offset of 1500 then brings it to 3500.
        if (factors && v > 0)
            v = (factors[i] * v + 5000) / 10000;
        if (offsets) {
            // An unset ink counts as 0 here, so its -1 does not eat into the offset, and the sum
            // stops at full ink. A negative offset switches off only an ink whose value is below
            // 1.
            if (offsets[i] > 0)
                v = std::min(10000, offsets[i] + std::max(v, 0));
            else if (offsets[i] < 0 && v < 1)
                v = -1;
        }
        t[size_t(i)] = int16_t(v);
    }
    // The rectangle reaches 10000 past the layer's box on each side, so the clip in force gives
    // the fill its shape.
    ObjRect r(box->x0 - 10000, box->y0 - 10000, box->x1 + 10000, box->y1 + 10000);
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(r));
    return g->writeTrap(buffer, context, t.data(), {.fill = true});
}

// A kind that does not override this adds nothing to the trap and still reports success, so the
// callers go on to the other side.
bool Layer::paintTinted(PDFContentBuf&, TrapEnter&, const ObjRect*, const int16_t*, int16_t*) {
    return true;
}

// Kinds without a painter of their own fill the outline with the tints this side takes.
bool Layer::paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                      const TrapDecision& decision, ObjMask* outline, bool, PaintedBy by, bool) {
    if (!outline)
        return true;
    const bool fromUpper = by == PaintedBy::Upper;
    const int32_t n = context.inkCount();
    std::vector<int16_t> w(static_cast<size_t>(n)), p(static_cast<size_t>(n)), own(static_cast<size_t>(n), -1);
    if (trapInfo_)
        for (int32_t i = 0; i < n && i < int32_t(trapInfo_->tints.tints.size()); ++i)
            own[size_t(i)] = trapInfo_->tints.tints[size_t(i)];
    // The split is made for the other layer with this one's tints as backdrop, so an ink of weight
    // 0 holds in p what the flat fill has to supply.
    splitTrapTints(n, decision, !fromUpper, other, this, w.data(), p.data(), own.data());
    // A weight other than 0 means the ink depends on the other layer's own value, which a flat
    // fill cannot give, so it is left out.
    for (int32_t i = 0; i < n; ++i)
        if (w[size_t(i)] != 0)
            p[size_t(i)] = -1;
    return outline->writeTrap(buffer, context, p.data(), {.fill = true});
}

// Clips to the trap outline and repaints both layers in it, the other one first so that this one
// lies on top. Chained stops at the first failure, while Independent paints this layer regardless
// and returns its result.
bool Layer::paintTrapBetween(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                             const TrapDecision& d, ObjMask* outline, bool c, PaintedBy by,
                             bool all, bool handOverKind, bool repaintKind, SidePainting sides) {
    if (!outline)
        return true;
    const bool f = by == PaintedBy::Upper, chained = sides == SidePainting::Chained;
    const bool isolate = f && !c && other && other->needsIsolation(d);
    // An opaque partner of a suitable kind paints the whole trap itself with the roles swapped.
    // This is settled before the q is written, so there is nothing to undo.
    if (f && other && !isolate && handOverKind &&
        !other->isTransparent({.stroke = other->isStroke(), .upwards = true, .checkBlend = true}))
        return other->paintTrap(buffer, context, this, d, outline, c, PaintedBy::Lower, all);
    ObjRef<ObjRect> area = ObjRef<ObjRect>::adopt(boundsOf(outline));
    const int32_t n = context.inkCount();
    // These two buffers are shared through the context and refilled by the split before each
    // painting. ColorLayer::paintTinted works in scratch[0], so it does not overwrite the weights
    // it is reading.
    std::vector<int16_t>& w = context.scratch[1];
    std::vector<int16_t>& p = context.scratch[2];
    w.assign(size_t(n), 0);
    p.assign(size_t(n), -1);
    context.saveState();
    bool ok =
        buffer.Write("q\n") && outline->writeClip(buffer, context, ObjMask::TextClip::MayOutline);
    if (ok && other && !isolate && !repaintKind) {
        bool otherOk = true;
        // Direction 1 leaves out the other layer and direction 0 this one, unless c brings the
        // lower side's partner, or the upper side itself, back in.
        if (d.direction != 1 || (!f && c)) {
            splitTrapTints(n, d, !f, this, other, w.data(), p.data(), nullptr);
            otherOk = other->paintTinted(buffer, context, area.get(), w.data(), p.data());
        }
        ok = otherOk;
        if (d.direction != 0 || (f && c)) {
            if (otherOk || !chained) {
                splitTrapTints(n, d, f, this, other, w.data(), p.data(), nullptr);
                const bool mine = paintTinted(buffer, context, area.get(), w.data(), p.data());
                ok = chained ? otherOk && mine : mine;
            }
        }
    } else if (ok) {
        // On this path this layer is painted whatever the direction; only the other layer's part
        // depends on it.
        const bool paintOther = f ? d.direction != 1 && !c : d.direction != 0 || c;
        bool before = true;
        if (isolate) {
            before = other->writeUnderlying(buffer, context, this, area.get());
        } else if (other && paintOther) {
            splitTrapTints(n, d, !f, this, other, w.data(), p.data(), nullptr);
            before = other->paintTinted(buffer, context, area.get(), w.data(), p.data());
        }
        ok = before;
        if (before || !chained) {
            splitTrapTints(n, d, f, this, other, w.data(), p.data(), nullptr);
            ok = paintTinted(buffer, context, area.get(), w.data(), p.data());
        }
    }
    if (context.depth() > 0)
        context.restoreState();
    return ok && buffer.Write("Q\n");
}

// --- colour layers ---

bool ColorLayer::layerOverprint(TrapEnter& context) const {
    const bool stroke = mask_ && mask_->isStroke();
    if (gstate()) {
        if (trapInfo()) {
            int32_t present = 0;
            for (int16_t t : trapInfo()->tints.tints)
                present += t >= 0;
            if (present < context.inkCount())
                return true;
        }
        return gstate()->overprint(paintSideOf(stroke));
    }
    return stroke ? context.state().strokeOverprint : context.state().fillOverprint;
}

bool ColorLayer::paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                             const int16_t* factors, int16_t* offsets) {
    if (!color_)
        return true;
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(mask_ ? boundsOf(mask_) : nullptr);
    const int32_t n = context.inkCount();
    std::vector<int16_t>& t = context.scratch[0];
    t.assign(size_t(n), -1);
    color_->getInkValues(layerOverprint(context), context, t.data(), factors, offsets);
    // With a graphics state the whole area is filled and the caller's clip shapes it; otherwise
    // the layer's own mask is painted, provided it reaches the area.
    if (area && gstate()) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*area));
        return g->writeTrap(buffer, context, t.data(), {.fill = true});
    }
    if (!box || !mask_)
        return true;
    if (area && !paintBoxesMeet(*box, *area))
        return true;
    return mask_->writeTrap(buffer, context, t.data(), {.fill = true});
}

// Fills the outline flat where this layer's tints are enough, and otherwise clips to it and has
// the other layer repaint its content with this layer's share added in.
bool ColorLayer::paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                           const TrapDecision& d, ObjMask* outline, bool coversLower, PaintedBy by,
                           bool all) {
    if (!outline)
        return true;
    const bool fromUpper = by == PaintedBy::Upper;
    ObjRef<ObjRect> area = ObjRef<ObjRect>::adopt(boundsOf(outline));
    const int32_t f = fromUpper ? 1 : 0;
    const bool isolate = fromUpper && !coversLower && other && other->needsIsolation(d);
    const bool tintable = !other || other->hasUsableColor();
    // A direction equal to f means the trap takes this layer's colour alone, and a plain fill
    // needs no clip. A clip is needed once the other layer takes part or modes 2 and 4 mix the
    // two.
    bool bracket = d.direction != f || (!fromUpper && coversLower) || d.mode == 2 || d.mode == 4;
    const int32_t n = context.inkCount();
    // This layer's own tints: the backdrop of the split.
    std::vector<int16_t> own(size_t(n), -1);
    if (color_)
        color_->getInkValues(layerOverprint(context), context, own.data(), nullptr, nullptr);
    std::vector<int16_t> w(static_cast<size_t>(n)), p(static_cast<size_t>(n));
    bool ok = true;
    enum { kRepaint, kFill, kDone } next = kFill;
    // With no usable colour in the other layer there is nothing to tint, so this case drops the
    // clip and ends in the flat fill.
    if (bracket && !tintable && d.direction != f && !isolate && !all && fromUpper &&
        coversLower) {
        bracket = false;
    } else if (bracket) {
        context.saveState();
        if (!buffer.Write("q\n") ||
            !outline->writeClip(buffer, context, ObjMask::TextClip::MayOutline)) {
            context.restoreState();
            return false;
        }
    }
    // Isolation implies the bracket: it applies only from the upper side, where f is 1, and
    // needsIsolation refuses direction 1.
    if (bracket && isolate) {
        if (!other->writeUnderlying(buffer, context, this, area.get()))
            return false;
        next = kFill;
    } else if ((!tintable && d.direction != f) || (!fromUpper && coversLower)) {
        next = bracket ? kRepaint : kFill;
    } else if (!other) {
        next = kFill;
    } else {
        next = d.direction != f || d.mode == 2 || d.mode == 4 ? kRepaint : kFill;
    }
    if (next == kRepaint) {
        splitTrapTints(n, d, !fromUpper, other, this, w.data(), p.data(), own.data());
        ok = other->paintTinted(buffer, context, area.get(), w.data(), p.data());
        // The repaint already carries this layer's share as offsets, so it normally finishes the
        // trap. A form ignores the tints it is given, and the flat fill has to follow it.
        if (!other->isFormLayer() || !ok)
            next = kDone;
    }
    if (next != kDone) {
        splitTrapTints(n, d, !fromUpper, other, this, w.data(), p.data(), own.data());
        for (int32_t i = 0; i < n; ++i)
            if (w[size_t(i)] != 0)
                p[size_t(i)] = -1;
        ok = outline->writeTrap(buffer, context, p.data(), {.fill = true});
    }
    if (ok && bracket) {
        if (context.depth() > 0)
            context.restoreState();
        return buffer.Write("Q\n");
    }
    return ok;
}

// True when the next layer can go on in the state this one has set up. Overprint may differ, a
// missing graphics state matches only another missing one, and transforms count as equal within
// 0.5.
bool ColorLayer::sharesOutputState(Layer* next, bool noTraps) {
    if (!next || !next->isColorLayer())
        return false;
    auto* o = static_cast<ColorLayer*>(next);
    const bool states = (!gstate() && !o->gstate()) || sameGState(*o, {.ignoreOverprint = true});
    if (!states || !sameClipList(*o, ClipMatch::SameShapes))
        return false;
    const ObjTrfm* a = layerTransform();
    const ObjTrfm* b = o->layerTransform();
    if ((a == nullptr) != (b == nullptr) || (a && !a->equalsWithin(*b, 0.5)))
        return false;
    if (!mask_ || !o->mask_ || !mask_->isSameStyle(*o->mask_))
        return false;
    // Traps on either layer rule out sharing only when the caller asks for it.
    if (noTraps && ((trapInfo() && hasTraps({.all = true, .fromAbove = true})) ||
                    (o->trapInfo() && o->hasTraps({.all = true, .fromAbove = true}))))
        return false;
    return true;
}

// --- forms: repainted unchanged; a trap they are the upper layer of is painted by the other ---

bool FormLayer::paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect*,
                            const int16_t*, int16_t*) {
    if (!buffer.ensureRoom(2))
        return false;
    bool ok;
    if (layerTransform()) {
        ok = openPlacedState(buffer, context, *layerTransform());
    } else {
        context.saveState();
        ok = buffer.Write("q\n");
    }
    ok = ok && writeContent(buffer, context, {.plain = true});
    if (layerTransform()) {
        // Closed even when the content failed, so that the context's saved states stay paired with
        // the open call above.
        const bool closed = closePlacedState(buffer, context);
        return ok && closed;
    }
    context.restoreState();
    return ok && buffer.Write("Q\n");
}

bool FormLayer::paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                          const TrapDecision& d, ObjMask* outline, bool coversLower, PaintedBy by,
                          bool all) {
    // The other layer is called as the lower one and repaints this form through paintTinted before
    // adding its own inks. Between two forms, or with the form as the lower layer, nothing is
    // painted and the call succeeds.
    if (by == PaintedBy::Upper && other && !other->isFormLayer())
        return other->paintTrap(buffer, context, this, d, outline, coversLower, PaintedBy::Lower,
                                all);
    return true;
}

// --- blends: every part repainted tinted ---

bool BlendLayer::paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                           const TrapDecision& d, ObjMask* outline, bool coversLower, PaintedBy by,
                           bool all) {
    // The first step stands for the whole blend: if it is an image, further kinds of partner may
    // paint the trap.
    const bool firstXImage = !steps_.empty() && steps_.front()->isXImage();
    const bool handOver =
        other && (other->isColorLayer() || other->isInlineImage() || other->isShadeLayer() ||
                  (firstXImage && !other->isXImage() && !other->isFormLayer()));
    // An image or form partner is not tinted alongside the blend but goes through the repaint
    // path, where the blend is painted over it in every case.
    const bool repaint = other && (other->isXImage() || other->isFormLayer());
    return paintTrapBetween(buffer, context, other, d, outline, coversLower, by, all, handOver,
                            repaint, SidePainting::Independent);
}

bool BlendLayer::paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                             const int16_t* factors, int16_t* offsets) {
    if (steps_.empty())
        return true;
    // Switched once for all the steps, by the first one's paint side: a negative offset has to let
    // the ink below show through whichever step is painting.
    if (!switchOverprint(buffer, context, offsets,
                         steps_.front()->isStroke() ? PaintSide::Stroke : PaintSide::Fill))
        return false;
    for (Layer* l : steps_)
        if (!l->paintTinted(buffer, context, area, factors, offsets))
            return false;
    return true;
}
