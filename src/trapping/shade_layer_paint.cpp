// A shading in a trap area: painted again into the trap outline with its colours changed ink by
// ink. The changed copy (or one single-ink copy per ink) is entered in the shading's resources
// under the shading's name and a number, and found again by the next trap area that needs the
// same copy. Inks the shading does not carry are filled flat.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/shade_layer.h"
#include "trapping/trap_enter.h"

namespace {

// The per-component map handed to the shading copy (the copy runs synchronously on this
// thread; the callback has no room for a pointer).
struct ShadePaintMap {
    int32_t count = 0;
    double factor[PDFShade::kMaxComponents] = {};
    double offset[PDFShade::kMaxComponents] = {};
};
thread_local ShadePaintMap shadePaintMapNow;

void shadePaintLinearMap(const double* in, double* out, ASInt32) {
    const ShadePaintMap& m = shadePaintMapNow;
    for (int32_t k = 0; k < m.count; ++k)
        out[k] = std::min(1.0, std::max(0.0, in[k] * m.factor[k] + m.offset[k]));
}

// A copy of the shading with every colour mapped, or null.
PDFShade* shadePaintMapped(PDFShade& s, int32_t n, const double* factor, const double* offset) {
    shadePaintMapNow.count = std::min<int32_t>(n, PDFShade::kMaxComponents);
    for (int32_t k = 0; k < shadePaintMapNow.count; ++k) {
        shadePaintMapNow.factor[k] = factor[k];
        shadePaintMapNow.offset[k] = offset[k];
    }
    return s.convert(nullptr, shadePaintLinearMap, 0, PDFFunc::Mapping::Approximate);
}

} // namespace

ASAtom ShadeLayer::findEqualShading(PDFShade& copy, const std::string& prefix) {
    char key[300];
    for (int n = 1;; ++n) {
        std::snprintf(key, sizeof key, "%s%d", prefix.c_str(), n);
        CosObj entry = dictGet(resources_, key);
        const CosType t = CosObjGetType(entry);
        if (t != CosDict && t != CosStream)
            return ASAtomNull;
        CosObj candidate = entry;
        if (pattern_) {
            PDFPattern p(ASAtomFromString(key), entry);
            if (p.getPatternType() != 2)
                continue;
            candidate = p.getShading();
        }
        std::unique_ptr<PDFShade> other(PDFShade::create(ASAtomNull, candidate));
        if (other && copy.isEqual(other.get()))
            return ASAtomFromString(key);
    }
}

ASAtom ShadeLayer::enterShadingCopy(PDFShade& copy, const std::string& prefix,
                                    Overprint overprint) {
    const bool op = overprint == Overprint::On;
    copy.setBBox(nullptr);
    const ASAtom found = findEqualShading(copy, prefix);
    if (found != ASAtomNull)
        return found;
    if (CosObjGetType(resources_) != CosDict)
        return ASAtomNull;
    int counter = 1;
    const ASAtom key = pdfUniqueKey(resources_, prefix.c_str(), counter);
    if (pattern_) {
        PDFPattern made(key, *pattern_, copy.object(), op, op);
        CosDictPut(resources_, key, made.object());
    } else {
        CosDictPut(resources_, key, copy.object());
    }
    return key;
}

bool ShadeLayer::paintShadingNamed(PDFContentBuf& buffer, TrapEnter& context, ASAtom key,
                                   ObjGraphic* area, bool op, bool opm) {
    const char* n = pdfNameString(key);
    if (!n)
        return true;
    if (!pattern_) {
        char line[300];
        std::snprintf(line, sizeof line, "/%s sh\n", n);
        return buffer.Write(line);
    }
    if (!area || !patternColor_)
        return true;
    LayerColor named(*patternColor_);
    named.setPatternName(key);
    return area->beginOutput(buffer, context, {.fill = true}, 0) &&
           area->writePainted(buffer, context, named,
                              {.fill = true, .overprint = op, .overprintMode = opm}) &&
           area->endOutput(buffer, context, {.fill = true});
}

bool ShadeLayer::paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                             const int16_t* w, int16_t* p) {
    bool ok = buffer.ensureRoom(2049);
    const bool whole = !w || !p;
    const bool fill = !shape_ || !shape_->isStroke();
    ObjRef<ObjGraphic> g;
    if (pattern_ && area)
        g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*area));
    // A mesh painted under the very clip of the colour layer before it repaints that first.
    if (ok && trapInfo() && outlineBuilt_ && outline_ && isMeshShading() && prev() &&
        prev()->isColorLayer() && prev()->clipList() && prev()->clipList() == clipList())
        ok = prev()->paintTinted(buffer, context, area, w, p);
    const ObjTrfm* t = layerTransform();
    if (t) {
        ok = openPlacedState(buffer, context, *t) && ok;
    } else {
        context.saveState();
        context.pushTextState();
        ok = ok && buffer.Write("q\n");
    }
    bool painted =
        ok && switchOverprint(buffer, context, p, fill ? PaintSide::Fill : PaintSide::Stroke);
    bool op = fill ? context.state().fillOverprint : context.state().strokeOverprint;
    const bool opm = context.state().overprintMode1;
    const ASAtom ownName = pattern_ ? (patternColor_ ? patternColor_->patternName() : ASAtomNull)
                                    : (shading_ ? shading_->name() : ASAtomNull);
    if (painted && (whole || !shading_)) {
        painted = paintShadingNamed(buffer, context, ownName, g.get(), op, opm);
    } else if (painted) {
        PDFCSpace* s = shading_->colorSpace();
        const int32_t n = s ? std::min<int32_t>(s->components(), PDFShade::kMaxComponents) : 0;
        int32_t inks[PDFShade::kMaxComponents];
        double factor[PDFShade::kMaxComponents], offset[PDFShade::kMaxComponents];
        bool identity = true;
        // A shading's gray is an inverted ink tint.
        const bool all = context.componentTints(s, n, inks, w, p, factor, offset,
                                                TrapEnter::GrayTint::Inverted, &identity);
        // Copies are named after the resource they come from; names stay below 127 bytes.
        const char* own = atomTextOrEmpty(ownName);
        std::string prefix = std::string(own).substr(0, 120) + "_";
        if (all) {
            const bool unchanged = identity &&
                                   (!pattern_ || pattern_->getOverprint(PaintSide::Fill) == op) &&
                                   !shading_->hasBBox();
            if (unchanged) {
                painted = paintShadingNamed(buffer, context, ownName, g.get(), op, opm);
            } else {
                std::unique_ptr<PDFShade> copy(shadePaintMapped(*shading_, n, factor, offset));
                if (copy) {
                    const ASAtom key =
                        enterShadingCopy(*copy, prefix, op ? Overprint::On : Overprint::Off);
                    painted = key == ASAtomNull ||
                              paintShadingNamed(buffer, context, key, g.get(), op, opm);
                }
            }
        } else {
            paintInksAlone(n, inks, factor, offset, p, [&](int32_t k) {
                PDFCSpace* ink = context.inkSpace(inks[k]);
                if (!ink || s->indexOfColorantOf(*ink) != k)
                    return true;
                std::unique_ptr<PDFShade> one(shading_->extractColorant(*ink));
                if (one && factor[k] < 0.99) {
                    const double f1[1] = {factor[k]}, o1[1] = {offset[k]};
                    one.reset(shadePaintMapped(*one, 1, f1, o1));
                }
                if (!one)
                    return true;
                const ASAtom key = enterShadingCopy(*one, prefix, Overprint::On);
                if (key == ASAtomNull)
                    return true;
                painted = paintShadingNamed(buffer, context, key, g.get(), op, opm);
                if (painted && !op && k + 1 < n) {
                    // The following single-ink copies must not knock the first out.
                    op = true;
                    context.state().fillOverprint = context.state().strokeOverprint = true;
                    if (!context.overprintStates({.overprint = true}))
                        painted = false;
                    painted = painted && buffer.putName(context.overprintName(true), " gs\n");
                }
                return painted;
            });
        }
    }
    ok = closePlacedState(buffer, context) && painted;
    if (!p)
        return ok;
    const int32_t count = context.inkCount();
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        if (p[i] == 0 && !op)
            p[i] = -1;
        any = any || p[i] >= 0;
    }
    if (!any)
        return ok;
    if (!ok)
        return false;
    if (!g && area)
        g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*area));
    return !g || g->writeTrap(buffer, context, p, {.fill = true});
}

bool ShadeLayer::paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                           const TrapDecision& d, ObjMask* outline, bool coversLower, PaintedBy by,
                           bool all) {
    const bool handOver = other && other->isColorLayer();
    const bool repaint = other && (other->isXImage() || other->isFormLayer());
    return paintTrapBetween(buffer, context, other, d, outline, coversLower, by, all, handOver,
                            repaint, SidePainting::Independent);
}

// --- one colorant ---

// The shading's share of one colorant: for a page split into that colorant, and the coating's
// transfer of a separation. A colorant the shading does not carry is a flat 0 (or 1, inverted)
// over the shading's area; one it carries becomes a shading of that colorant alone, entered in
// the resources beside the shading (an equal one found there is reused).
Layer* ShadeLayer::extractColorant(PDFCSpace& target, ASAtom colorant, CosObj resources,
                                   TintSense sense, PDFCSpaceSet*) {
    const bool invert = sense == TintSense::Inverted;
    PDFCSpace* space = getColorSpace();
    if (!shading_ || !space)
        return nullptr;
    const ASInt16 k = space->colorantIndex(colorant);
    if (k < 0 || k >= shading_->components()) {
        if (space->isAllSeparation() || space->isAllNone() || overprint())
            return nullptr;
        const ASFixed v = invert ? 0x10000 : 0;
        ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(
            new LayerColor(target, &v, ASAtomNull, intent_, resources));
        // Layers transform their masks in place: each has its own.
        ObjMask* own = shape_ ? shape_ : outline();
        ObjRef<ObjMask> copy = ObjRef<ObjMask>::adopt(own ? own->clone() : nullptr);
        if (!copy)
            return nullptr;
        return new ColorLayer(c.get(), copy.get(), clipList(), shape_ ? layerTransform() : nullptr);
    }
    std::unique_ptr<PDFShade> one(shading_->extractColorant(target));
    if (one && invert != space->isGray()) {
        const double f[1] = {-1}, o[1] = {1};
        one.reset(shadePaintMapped(*one, 1, f, o));
    }
    if (!one)
        return nullptr;
    const char* source = pattern_ ? pdfNameString(pattern_->name())
                                  : pdfNameString(shading_->name());
    if (!source)
        return nullptr;
    // The name with its "i" and number stays a PDF name of at most 127 bytes.
    const std::string prefix = std::string(source).substr(0, 126) + "i";
    CosObj holder = CosObjGetType(resources) == CosDict
                        ? pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                              ASAtomFromString(pattern_ ? "Pattern" : "Shading"),
                                              {.sizeHint = 4})
                        : CosNewNull();
    if (CosObjGetType(holder) != CosDict)
        return nullptr;
    const CosObj kept = resources_;
    resources_ = holder;
    ASAtom key = findEqualShading(*one, prefix);
    resources_ = kept;
    if (key == ASAtomNull) {
        // The first free number from 1: the search above stops at the first number missing.
        int counter = 1;
        key = pdfUniqueKey(holder, prefix.c_str(), counter);
        if (pattern_) {
            PDFPattern made(key, *pattern_, one->object(), true, true);
            CosDictPut(holder, key, made.object());
        } else {
            CosDictPut(holder, key, one->object());
        }
    }
    if (!pattern_) {
        CosObj entry = CosDictGet(holder, key);
        return new ShadeLayer(entry, key, nullptr, resources, clipList(), layerTransform(),
                              intent_, area_);
    }
    if (!patternColor_)
        return nullptr;
    ObjRef<LayerColor> named = ObjRef<LayerColor>::adopt(new LayerColor(*patternColor_));
    named->setPatternName(key);
    ObjRef<ObjMask> copy = ObjRef<ObjMask>::adopt(shape_ ? shape_->clone() : nullptr);
    return new ShadeLayer(named.get(), copy.get(), nullptr, resources, clipList(),
                          layerTransform(), intent_);
}

// --- coating forms ---

TintSpan ShadeLayer::paintedTints(CoatingFilter& filter) {
    if (shading_)
        return shadingTints(*shading_, filter.ink);
    TintSpan unread;
    unread.unread = true;
    return unread;
}

// A shading is a colour gradient: the blends kind chooses it. Its coating is the area it paints
// (the shading's outline inside its clip), grown by the edge for the coating colour and shrunk
// for a knock-out, as a filled layer would be.
Layer* ShadeLayer::tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                        int32_t mode, CoatingFilter& filter) {
    LayerColor* colour = gradientCoatingColour(flags, overprint(), coating, knockOut, filter);
    if (!colour)
        return nullptr;
    return coatingOverArea(colour, colour == coating ? distance : -distance, mode);
}
