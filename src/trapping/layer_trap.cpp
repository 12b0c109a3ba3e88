// The trapping side of the layer base: trap colours, the colour seen through transparent and
// overprinting layers, coverage and opacity, and the per-layer step of a trap run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/thread_scratch.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/cont_mod.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

namespace {

double rectArea(const ObjRect& r) {
    return (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
}

} // namespace

bool Layer::setTrapColors(TrapColor& table, TrapParams*, LayerTrapColor& tints) {
    tints.fill(table.count(), -1, 3);
    return false;
}

bool Layer::tintsInRect(TrapColor&, LayerTrapColor&, const ObjRect&, WindowPixels, Layer* other) {
    return other != this;
}

bool Layer::computeTrapTints(TrapColor& table, PDFCSpace& space, const double* values,
                             bool overprint, LayerTrapColor& tints, bool* chromatic) {
    const int32_t n = table.count();
    const int16_t R = overprint ? -1 : 0;
    bool hasChromatic = false;
    auto tintOf = [](double c) -> int16_t {
        return c < 0 ? int16_t(-1) : int16_t(std::min(10000.0, c * 10000 + 0.5));
    };
    tints.tints.assign(size_t(n), R);
    int16_t* t = tints.tints.data();
    const ASInt32 kind = space.kind();
    const bool cmykTable = table.isProcessSet();
    bool separated = true;
    if ((kind == PDFCSpace::kDeviceCMYK || space.isCMYK()) && cmykTable) {
        for (int32_t i = 0; i < 4 && i < n; ++i)
            t[i] = tintOf(values[i]);
        hasChromatic = values[0] > 0 || values[1] > 0 || values[2] > 0;
    } else if (kind == PDFCSpace::kDeviceGray && cmykTable) {
        t[0] = t[1] = t[2] = 0;
        t[3] = values[0] < 0 ? int16_t(-1) : int16_t(10000 - int32_t(values[0] * 10000 + 0.5));
    } else if (kind == PDFCSpace::kDeviceCMYK || space.isCMYK()) {
        const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t i = table.indexOf(names[p]);
            if (i >= 0)
                t[i] = tintOf(values[p]);
        }
        hasChromatic = values[0] > 0 || values[1] > 0 || values[2] > 0;
    } else if (kind == PDFCSpace::kDeviceGray) {
        const int32_t k = table.indexOf("Black");
        if (k >= 0)
            t[k] = values[0] < 0 ? int16_t(-1)
                                 : int16_t(10000 - int32_t(values[0] * 10000 + 0.5));
        for (const char* c : {"Cyan", "Magenta", "Yellow"}) {
            const int32_t i = table.indexOf(c);
            if (i >= 0)
                t[i] = 0;
        }
    } else if (space.IsSeparationOrDeviceN()) {
        ASAtom names[PDFCSpace::kMaxComponents];
        const bool named = space.getColorants(names);
        const int32_t m = space.components();
        if (named && m == 1 && names[0] == ASAtomFromString("All")) {
            std::fill(t, t + n, tintOf(values[0]));
        } else if (named && m == 1 && names[0] == ASAtomFromString("None")) {
            tints.fill(n, -1, 3);
            if (chromatic)
                *chromatic = false;
            return true;
        } else if (named) {
            for (int32_t j = 0; j < m; ++j) {
                if (names[j] == ASAtomNull || names[j] == ASAtomFromString("None"))
                    continue;
                const int32_t i = table.indexOf(ASAtomGetString(names[j]));
                if (i >= 0)
                    t[i] = tintOf(values[j]);
                if (values[j] > 0 && names[j] != ASAtomFromString("Black"))
                    hasChromatic = true;
            }
        }
    } else {
        separated = false;
        if (kind == PDFCSpace::kPattern) {
            std::fill(t, t + n, int16_t(10001));
        } else {
            for (const char* c : {"Cyan", "Magenta", "Yellow", "Black"}) {
                const int32_t i = table.indexOf(c);
                if (i >= 0)
                    t[i] = 10001;
            }
        }
        if (chromatic)
            *chromatic = false;
        return false;
    }
    if (!table.allNormal() && tints.inkClass == 0) {
        bool onlyTransparent = true, anyInk = false;
        for (int32_t i = 0; i < n; ++i)
            if (t[i] >= 0) {
                anyInk = true;
                onlyTransparent = onlyTransparent && table.isTransparentInk(i);
            }
        tints.inkClass = anyInk && onlyTransparent ? 1 : 0;
    }
    if (chromatic)
        *chromatic = hasChromatic;
    return separated;
}

int32_t Layer::compute(TrapColor& table, int16_t value) {
    if (!trapInfo_)
        return -1;
    const std::vector<int16_t>& t = trapInfo_->tints.tints;
    for (int32_t i = std::min<int32_t>(table.count(), int32_t(t.size())) - 1; i >= 0; --i) {
        const int16_t v = t[size_t(i)];
        if (v < value || v == 10001)
            continue;
        if (table.isOpaqueInk(i) || table.inkDensity(i) >= table.BlackDensityLimit - 0.01)
            return i;
    }
    return -1;
}

bool Layer::hasTrapInk(int32_t count, const int16_t* inks) {
    if (!trapInfo_ || !inks)
        return false;
    const std::vector<int16_t>& t = trapInfo_->tints.tints;
    for (int32_t i = 0; i < count && size_t(i) < t.size(); ++i)
        if (inks[i] > 0 && t[size_t(i)] > 0)
            return true;
    return false;
}

ASAtom Layer::singleColorant() {
    PDFCSpace* s = getColorSpace();
    if (!s || s->components() != 1 || !s->IsSeparationOrDeviceN())
        return ASAtomNull;
    ASAtom names[PDFCSpace::kMaxComponents];
    return s->getColorants(names) ? names[0] : ASAtomNull;
}

double Layer::coverage(const ObjRect& rect) {
    return coverageIn(rect, CoverageStep::Measured);
}

void Layer::readyCoverage(const ObjRect& rect) {
    coverageIn(rect, CoverageStep::OutlineOnly);
}

double Layer::coverageIn(const ObjRect& rect, CoverageStep step) {
    ObjRect i;
    if (!boxInto(i))
        return 0;
    if (!i.intersect(rect))
        return 0;
    const double ra = rectArea(rect);
    const double f = ra > 0 ? rectArea(i) / ra : 0;
    if (f >= 0.01 && !isRectangle()) {
        if (isText())
            return f * 0.5;
        if (isValid()) {
            ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
            if (!shape)
                return 0;
            if (!shape->bounds())
                shape->updateBounds();
            if (step == CoverageStep::OutlineOnly) {
                shape->buildCoverageOutline();
                return 0;
            }
            return f * shape->coverage(i);
        }
        return f * 0.5;
    }
    return f;
}

double Layer::opacity(const ObjRect& rect, StateSoftMask softMask) {
    if (!gstate_)
        return 1;
    const PDFGSExtParams& e = gstate_->extGState;
    const double alpha = e.getAlpha(paintSideOf(isStroke()));
    CosObj sm = e.object(PDFGSExtParams::kSMask);
    if (softMask == StateSoftMask::Ignored || CosObjGetType(sm) != CosDict)
        return alpha;
    double backdrop = 0;
    const bool luminosity = pdfNameIs(dictGet(sm, "S"), "Luminosity");
    if (luminosity)
        softMaskBackdropGray(sm, &backdrop);
    LayerGroup* group = gstate_->softMaskGroup();
    if (!group)
        return alpha * 0.5;
    ObjRect area(rect);
    const double* m = e.softMaskMatrix();
    const bool identity = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
    if (!identity) {
        ObjTrfm t(m[0], m[2], m[4] * kMicronsPerPointTrap, m[1], m[3],
                  m[5] * kMicronsPerPointTrap);
        area.transformInverse(t);
    }
    double value = group->blendValue(
        area, backdrop, luminosity ? Layer::BlendSource::Colour : Layer::BlendSource::Opacity);
    CosObj tr = dictGet(sm, "TR");
    if (pdfIsDictOrStream(tr)) {
        std::unique_ptr<PDFFunc> f(PDFFunc::create(tr));
        double out[PDFFunc::kMaxValues];
        if (f && f->inputs() == 1 && f->outputs() == 1 && f->evaluate(&value, out))
            value = out[0];
    }
    return alpha * value;
}

bool softMaskBackdropGray(CosObj sm, double* gray) {
    CosObj bc = dictGet(sm, "BC");
    double v[4];
    const int n =
        CosObjGetType(bc) == CosArray && CosArrayLength(bc) <= 4 ? pdfGetNumberArray(bc, v) : 0;
    if (n == 4)
        *gray = cmykToGray(v);
    else if (n == 3)
        *gray = rgbToGray(v);
    else if (n == 1)
        *gray = v[0];
    return n == 1 || n == 3 || n == 4;
}

Layer::Share Layer::shareOver(const ObjRect& area, Layer* requester) {
    Share s;
    if (requester && trapInfo_ && requester->trapInfo_ &&
        trapInfo_->number >= requester->trapInfo_->number) {
        s.last = true;
        s.cover = 1;
        s.alpha = opacity(area, StateSoftMask::Counted);
    } else {
        s.cover = coverage(area);
        s.alpha = s.cover > 0 ? opacity(area, StateSoftMask::Counted) : 1;
    }
    return s;
}

bool Layer::compositeColor(TrapColor& table, LayerTrapColor& c, const ObjRect& area, double* p,
                           Layer* requester) {
    return compositeShare(table, c, area, p, requester, shareOver(area, requester));
}

bool Layer::compositeShare(TrapColor& table, LayerTrapColor& c, const ObjRect& area, double* p,
                           Layer* requester, const Share& share) {
    const bool result = !share.last;
    const double cover = share.cover, a = share.alpha;
    const double s = a * cover;
    const int32_t bm = s >= 0.01 ? blendMode() : 0;
    const int32_t n = table.count();
    auto mergeKind = [](LayerTrapColor& into, const LayerTrapColor& from) {
        if (into.kind == 0 || into.kind == 2)
            into.kind = from.kind == 1 || from.kind == 3 ? from.kind : 2;
    };
    if (s >= 0.99 && bm == 0) {
        if (!isOverprint()) {
            const bool r = tintsInRect(table, c, area, WindowPixels::All, requester);
            *p = 1;
            return r && result;
        }
        LayerTrapColor copy = c;
        const bool r = tintsInRect(table, copy, area, WindowPixels::All, requester);
        for (int32_t i = 0; i < n && size_t(i) < copy.tints.size(); ++i)
            if (copy.tints[size_t(i)] != -1)
                c.tints[size_t(i)] = copy.tints[size_t(i)];
        mergeKind(c, copy);
        *p = 1;
        return r && result;
    }
    if (s < 0.01)
        return result;
    LayerTrapColor o = c;
    const bool r = tintsInRect(table, o, area, WindowPixels::All, requester);
    const size_t count = static_cast<size_t>(n);
    std::vector<double> b(count), ov(count), x(count);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t ct = c.tints[size_t(i)], ot = o.tints[size_t(i)];
        b[size_t(i)] = ct < 0 ? 0 : ct / 10000.0;
        ov[size_t(i)] = ot < 0 ? b[size_t(i)] : ot / 10000.0;
    }
    blendInks(x.data(), b.data(), ov.data(), table, bm);
    const double p0 = *p;
    for (int32_t i = 0; i < n; ++i) {
        double v = (1 - p0) * a * ov[size_t(i)] + (1 - a) * p0 * b[size_t(i)] +
                   p0 * a * x[size_t(i)];
        v = b[size_t(i)] * (1 - cover) + v * cover;
        if (c.tints[size_t(i)] != -1 || o.tints[size_t(i)] != -1)
            c.tints[size_t(i)] =
                int16_t(std::min(10000, std::max(0, int32_t(v * 10000 + 0.5))));
    }
    *p = a - p0 * a + p0;
    mergeKind(c, o);
    return r && result;
}

int32_t Layer::blendMode() const {
    if (!gstate_ || !gstate_->extGState.hasBlendMode())
        return 0;
    const int32_t bm = blendModeFromName(ASAtomGetString(gstate_->extGState.getBlendMode()));
    return bm < 0 || bm >= kBlendModeUnknown ? 0 : bm;
}

bool Layer::hasTransparentInkBelow(int32_t count, const TrapColor& table) const {
    if (!trapInfo_ || trapInfo_->tints.inkClass != 1)
        return false;
    const std::vector<int16_t>& t = trapInfo_->tints.tints;
    for (int32_t i = std::min<int32_t>(count, int32_t(t.size())) - 1; i >= 0; --i)
        if (table.isTransparentInk(i) && t[size_t(i)] >= 1)
            return true;
    return false;
}

void blendInks(double* out, const double* backdrop, const double* source, TrapColor& table,
               int32_t mode) {
    const int32_t n = table.count();
    if (!isBlendNonSeparable(mode)) {
        blendSeparable(out, backdrop, source, n, mode);
        return;
    }
    // Hue, Saturation, Color and Luminosity mix the process inks as one CMYK colour; every
    // other ink keeps the source.
    const int32_t at[4] = {table.indexOf("Cyan"), table.indexOf("Magenta"),
                           table.indexOf("Yellow"), table.indexOf("Black")};
    double b[4], s[4], r[4];
    for (int k = 0; k < 4; ++k) {
        b[k] = at[k] >= 0 ? backdrop[at[k]] : 0;
        s[k] = at[k] >= 0 ? source[at[k]] : 0;
    }
    blendNonSeparable(r, b, s, mode);
    for (int32_t i = 0; i < n; ++i)
        out[i] = source[i];
    for (int k = 0; k < 4; ++k)
        if (at[k] >= 0)
            out[at[k]] = r[k];
}

bool Layer::isOpaqueEverywhere() {
    if (!gstate_)
        return true;
    const PDFGSExtParams& e = gstate_->extGState;
    return e.getAlpha(paintSideOf(isStroke())) == 1 &&
           CosObjGetType(e.object(PDFGSExtParams::kSMask)) != CosDict;
}

namespace {

// Whether a share covers the area whole and opaquely in normal blending: the inks it paints
// then take its tints whatever lay under them.
bool fullShare(Layer& r, const Layer::Share& sh) {
    return sh.alpha * sh.cover >= 0.99 && r.blendMode() == 0;
}

// A flat colour whose own tints are ordinary (kind 0 or 2, ink class 0, no tint beyond 10000),
// opaque wherever it paints, in normal blending; its tints are copied to own. Over such
// layers each ink composes by itself: the running alpha is then 0 or 1 and drops out of the
// mix, and an ink a layer leaves unset (-1) comes back as the tint it had.
bool plainFlat(Layer& r, TrapColor& table, const ObjRect& area, Layer* requester,
               LayerTrapColor& own) {
    if (!r.isColorLayer() || r.blendMode() != 0 || !r.isOpaqueEverywhere())
        return false;
    r.tintsInRect(table, own, area, Layer::WindowPixels::All, requester);
    if (!(own.kind == 0 || own.kind == 2) || own.inkClass != 0 ||
        own.tints.size() != size_t(table.count()))
        return false;
    for (int16_t t : own.tints)
        if (t < -1 || t > 10000)
            return false;
    return true;
}

// The roots a composition of colorAt runs over, bottom up, with the shares asked so far
// (known), whether each one's share can change the result (needed), and the working tints
// (each plain root's, n a root; the inks given; a root's own).
struct Composition {
    std::vector<Layer*> roots;
    std::vector<Layer::Share> shares;
    std::vector<char> known;
    std::vector<char> needed;
    std::vector<int16_t> tints;
    std::vector<char> given;
    LayerTrapColor own;
};

// The working lists of colorAt's compositions, the thread's own: an overprinting page asks
// one for each pair.
struct CompositionScratch {
    Composition lists;
    bool busy = false;
};

// Marks the roots whose share the composition over the area for the requester needs, asking
// the shares it needs for that from the top down.
void neededShares(Layer* requester, TrapColor& table, const ObjRect& area, Composition& c) {
    const size_t m = c.roots.size();
    c.shares.assign(m, Layer::Share());
    c.known.assign(m, 0);
    c.needed.assign(m, 1);
    // A clip list of several shapes becomes their intersection the first time a layer's
    // outline is asked, for every layer that shares the list, and changes their boxes: where a
    // root has one, the shares are asked as the composition meets them, bottom up.
    for (Layer* r : c.roots)
        if (r->clipList() && r->clipList()->count() > 1)
            return;
    const int32_t n = std::max<int32_t>(table.count(), 0);
    c.given.assign(size_t(n), 0);
    int32_t open = n;
    LayerTrapColor& own = c.own;
    auto shareOf = [&](size_t k) -> const Layer::Share& {
        if (!c.known[k]) {
            c.shares[k] = c.roots[k]->shareOver(area, requester);
            c.known[k] = 1;
        }
        return c.shares[k];
    };
    auto give = [&](const int16_t* t, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (t[i] != -1 && !c.given[size_t(i)]) {
                c.given[size_t(i)] = 1;
                --open;
            }
    };
    // Each ink by itself, where every root that reaches the area is a plain flat colour: a
    // root is needed only for an ink it paints that no full share above it gives. The top
    // one is always needed: it covers the area whole, and the result's kind is its own or
    // that of a blend.
    bool plain = true;
    c.tints.resize(m * size_t(n));
    for (size_t k = 0; k < m && plain; ++k) {
        ObjRect box;
        if (k + 1 < m && c.roots[k]->boxInto(box) && !box.intersect(area)) {
            c.needed[k] = 0;
            continue;
        }
        plain = plainFlat(*c.roots[k], table, area, requester, own);
        if (plain)
            std::copy(own.tints.begin(), own.tints.end(), c.tints.begin() + ptrdiff_t(k * n));
    }
    if (plain) {
        for (size_t k = m; k-- > 0 && open > 0;) {
            if (!c.needed[k])
                continue;
            const int16_t* t = c.tints.data() + k * size_t(n);
            bool wanted = k + 1 == m;
            for (int32_t i = 0; i < n && !wanted; ++i)
                wanted = t[i] != -1 && !c.given[size_t(i)];
            if (!wanted) {
                c.needed[k] = 0;
                continue;
            }
            if (fullShare(*c.roots[k], shareOf(k)))
                give(t, n);
        }
        if (open <= 0)
            for (size_t k = 0; k < m; ++k)
                if (!c.known[k])
                    c.needed[k] = 0;
        return;
    }
    std::fill(c.needed.begin(), c.needed.end(), 1);
    // Otherwise the lowest root needed: a full share of a flat colour gives every ink it
    // paints its tint whatever lies under it (a knockout gives all of them), and once every
    // ink is given so the roots below change nothing, unless one of them could end the
    // composition (a layer of another kind) or, under an overprint, pass on its kind or ink
    // class.
    size_t cut = m;
    for (size_t k = m; k-- > 0;) {
        Layer* r = c.roots[k];
        if (!r->isColorLayer() || !fullShare(*r, shareOf(k)))
            continue;
        if (!r->isOverprint()) {
            open = 0;
        } else {
            r->tintsInRect(table, own, area, Layer::WindowPixels::All, requester);
            give(own.tints.data(), std::min<int32_t>(n, int32_t(own.tints.size())));
        }
        if (open <= 0) {
            cut = k;
            break;
        }
    }
    if (cut == m || cut == 0)
        return;
    ptrdiff_t stops = -1, shows = -1;
    for (size_t j = 0; j < cut; ++j) {
        Layer* q = c.roots[j];
        ObjRect box;
        if (q->boxInto(box) && !box.intersect(area))
            continue;
        if (!q->isColorLayer()) {
            stops = shows = ptrdiff_t(j);
            continue;
        }
        q->tintsInRect(table, own, area, Layer::WindowPixels::All, requester);
        if (!((own.kind == 0 || own.kind == 2) && own.inkClass == 0))
            shows = ptrdiff_t(j);
    }
    for (size_t k = cut; ptrdiff_t(k) > stops; --k) {
        Layer* r = c.roots[k];
        if ((k == cut || (r->isColorLayer() && fullShare(*r, shareOf(k)))) &&
            (!r->isOverprint() || ptrdiff_t(k) > shows)) {
            std::fill(c.needed.begin(), c.needed.begin() + ptrdiff_t(k), 0);
            return;
        }
        if (k == 0)
            break;
    }
}

} // namespace

void Layer::colorAt(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect, SeenColour seen) {
    const bool compose =
        seen == SeenColour::Composed && trapInfo_ &&
        (isTransparent({.stroke = isStroke(), .upwards = true, .checkBlend = true}) ||
         (isOverprint() && !table.hasDarkInk(trapInfo_->tints.tints.data())));
    if (!compose) {
        tintsInRect(table, tints, rect, WindowPixels::All, nullptr);
        return;
    }
    tints.fill(table.count(), 0, 0);
    double p = 0;
    ObjRect area;
    if (!boxInto(area) || !area.intersect(rect))
        return;
    CompositionScratch& scratch = threadOwned<CompositionScratch>();
    Composition local;
    Composition& c = scratch.busy ? local : scratch.lists;
    const bool held = !scratch.busy;
    scratch.busy = true;
    // The root layers to composite, bottom up, each once, up to the first one at or above
    // this layer (its share ends the composition); a white page under all is left out.
    c.roots.clear();
    Layer* last = nullptr;
    bool ends = false;
    bool first = true;
    forEachItemOf<Layer>(&trapInfo_->below, [&](Layer* l) {
        const bool page = first && l->trapInfo_ && l->trapInfo_->number == 0 && l->isWhite();
        first = false;
        Layer* r = ends || page ? last : l->root();
        if (r == last)
            return;
        last = r;
        c.roots.push_back(r);
        ends = r == this ||
               (r->trapInfo_ && trapInfo_ && r->trapInfo_->number >= trapInfo_->number);
    });
    Layer* own = root();
    if (!ends && own != last)
        c.roots.push_back(own);
    // The shares the result needs, then the composition over those, bottom up; a root passed
    // over is still readied as its share's question would have left it.
    neededShares(this, table, area, c);
    for (size_t k = 0; k < c.roots.size(); ++k) {
        if (!c.needed[k]) {
            c.roots[k]->readyCoverage(area);
            continue;
        }
        if (!c.known[k])
            c.shares[k] = c.roots[k]->shareOver(area, this);
        if (!c.roots[k]->compositeShare(table, tints, area, &p, this, c.shares[k]))
            break;
    }
    if (held)
        scratch.busy = false;
}

int32_t Layer::trapLeaf(TrapColor** tables, TrapParams** params, int32_t sets,
                        TrapDecision& decision, TrapEnter*, ObjList* keptMasks, AnyAbort*,
                        AnyProgress*, Layer* limit, AnyInfo* info, const char*, bool) {
    if (!trapInfo_)
        return 0;
    for (int32_t s = 0; s < sets; ++s) {
        TrapColor& table = *tables[s];
        TrapParams& p = *params[s];
        if (trapInfo_->tints.kind == 0)
            setTrapColors(table, &p, trapInfo_->tints);
        if (!trapInfo_->trappable || !trapInfo_->visible ||
            !checkTrapColors(FormsAndGroups::Refused,
                             {.testTransparency = true, .requireOpaque = true}))
            continue;
        // A thick stroke along this layer's own outline hides the edge.
        if (next_ && next_->isStrokeCovered(this) &&
            next_->lineWidth() >= 0.75 * (p.WidthX + p.WidthY))
            continue;
        if (ObjGraphic* zone = p.zone()) {
            ObjRef<ObjRect> lb = ObjRef<ObjRect>::adopt(getBBox());
            ObjRef<ObjRect> zb = ObjRef<ObjRect>::adopt(boundsOf(zone));
            if (!lb || !zb)
                continue;
            if (!(zb->x1 - p.WidthX >= lb->x0 && lb->x1 >= zb->x0 + p.WidthX &&
                  zb->y1 - p.WidthY >= lb->y0 && lb->y1 >= zb->y0 + p.WidthY))
                continue;
        }
        decision.tints.assign(size_t(table.count()), -1);
        if (trapInfo_->computeTraps(table, decision, p, this, keptMasks, info))
            buildTrapShapes(table, p, info, limit);
    }
    int32_t live = 0;
    if (trapInfo_->traps)
        for (ContMod* e : itemsOf<ContMod>(&trapInfo_->traps->traps()))
            live += e->flags != 0;
    return live;
}

bool Layer::buildTrapShapes(TrapColor& table, TrapParams& params, AnyInfo* info, Layer* limit) {
    if (!trapInfo_ || !trapInfo_->traps)
        return true;
    TrapDecision scratch;
    scratch.tints.assign(size_t(table.count()), -1);
    // An entry whose outline comes out empty (flags 0) stays as the decision left it, so
    // that the relation stays known, but paints nothing and is not counted.
    // A trap run over the group may keep what is learnt for longer (LayerGroup::trapLeaves).
    const bool kept = trapInfo_->nearKept;
    trapInfo_->nearKept = true;
    // The layers over this one are read once for all its lower partners.
    trapInfo_->overKept = true;
    for (ContMod* e : itemsOf<ContMod>(&trapInfo_->traps->traps()))
        if (!e->shape && e->flags != 0)
            e->computeShape(&table, params, scratch, isText() ? fontSize() : 0,
                            isStroke() ? lineWidth() : 0, limit, info, nullptr);
    trapInfo_->forgetOver();
    if (!kept)
        trapInfo_->forgetNear();
    return true;
}
