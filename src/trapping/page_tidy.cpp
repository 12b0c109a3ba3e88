// Tidying the layer tree of a trap page: merging layers that paint as one, splitting layers that
// are too complex, blends from runs of colour steps, and image masks traced into vector layers.
#include <new>

#include "base/any_info.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/blend_layer.h"
#include "trapping/color_layer.h"
#include "trapping/image_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"

namespace {

// The parser state a layer was painted in, as far as merging asks (ExtGState part, flatness).
// Merging only reads the state, so the rest of it stays as one reset left it; a crowded page
// asks for it once per pair of neighbours, and a whole reset each time cost a tenth of a run.
// Neighbours painted in the same state share one state object, so the state of the last one
// asked for is kept (held, so that no other object takes its place) and copied again only when
// the next layer's object is another one. Merging does not change a state object in place.
class MergeState {
public:
    MergeState() : blankExt_(state_.ext), blankFlatness_(state_.line.flatness) {}
    const PDFGState& of(Layer* layer) {
        LayGState* s = layer->gstate();
        if (filled_ && s == shown_.get())
            return state_;
        if (s) {
            state_.ext = s->extGState;
            state_.line.flatness = s->flatness;
        } else {
            state_.ext = blankExt_;
            state_.line.flatness = blankFlatness_;
        }
        shown_ = ObjRef<LayGState>::retain(s);
        filled_ = true;
        return state_;
    }

private:
    PDFGState state_;
    const PDFGSExtParams blankExt_;
    const ASFixed blankFlatness_;
    ObjRef<LayGState> shown_;
    bool filled_ = false;
};

} // namespace

void Page::mergeLayers(LayerParts parts) {
    const bool merge = parts.merge, split = parts.split;
    if (!root_)
        return;
    EngineVersionScope scope(version_);
    TidyChokeScope choke(widestChoke_);
    const int32_t v = version_;
    CosObj res = resources();
    CosObj thumbs = CosNewNull();
    if (pdPage_) {
        CosObj tools = dictGet(PDPageGetCosObj(pdPage_), "KRVS_Tools");
        CosObj t = dictGet(tools, "Thumbs");
        thumbs = CosObjGetType(t) == CosDict ? t : tools;
    }
    MergeState g;
    // C merged into L leaves the page, and L's box r is read again.
    auto mergeInto = [&](Layer* L, Layer* C, Layer::Merging merging, ObjRef<ObjRect>& r) {
        if (!L->mergeLayer(C, maxGeometry, maxPoints, res, thumbs, g.of(C), tempFolder_.c_str(),
                           Layer::kSameClipGeometry, merging))
            return false;
        root_->remove(C);
        r = ObjRef<ObjRect>::adopt(L->getBBox());
        return true;
    };
    if (merge) {
        for (Layer* L = root_->first(); L; L = L->next()) {
            if (!L->next() || !L->is8Bit())
                continue;
            ObjRef<ObjRect> r = ObjRef<ObjRect>::adopt(L->getBBox());
            bool again = true;
            while (again && r) {
                again = false;
                int32_t count = 1;
                for (Layer* C = L->next(); C; C = C->next(), ++count) {
                    if (mergeInto(L, C, {.mergeColors = true}, r)) {
                        again = true;
                        break;
                    }
                    ObjRect cbox;
                    const ObjRect* cb = C->boxInto(cbox) ? &cbox : nullptr;
                    if ((cb && cb->overlapsBy(*r, 0.001, 0.001)) || count >= maxMergeDepth)
                        break;
                }
            }
        }
        for (Layer* L = root_->first(); L; L = L->next()) {
            if (!L->next() || !L->isColorLayer())
                continue;
            ObjRef<ObjRect> r = ObjRef<ObjRect>::adopt(L->getBBox());
            bool again = true;
            while (again && r) {
                again = false;
                int32_t count = 1;
                ObjRef<ObjRect> u;
                for (Layer* C = L->next(); C; C = C->next(), ++count) {
                    // Read in place: this walk asks for the box of each layer after L.
                    ObjRect cbox;
                    const ObjRect* cb = C->boxInto(cbox) ? &cbox : nullptr;
                    if (cb && !(u && cb->overlapsBy(*u, 0.001, 0.001))) {
                        if (mergeInto(L, C, {.mergeShapes = true}, r)) {
                            again = true;
                            break;
                        }
                    }
                    if ((cb && cb->overlapsBy(*r, 0.001, 0.001)) || count >= maxMergeDepth ||
                        (v >= 76 && C->isRectangle()))
                        break;
                    if (cb) {
                        if (!u)
                            u = ObjRef<ObjRect>::adopt(new ObjRect(*cb));
                        else
                            u->unite(*cb);
                    }
                }
            }
        }
    }
    if (split) {
        for (Layer* L = root_->first(); L;) {
            Layer* next = L->next();
            ObjList parts;
            if (L->isTooComplex(maxGeometry, maxPoints) &&
                L->splitByShape(parts, maxGeometry, maxPoints, ObjMask::SmallParts::Merged)) {
                for (Layer* p : itemsOf<Layer>(&parts)) {
                    ObjRef<ObjRect> pb = ObjRef<ObjRect>::adopt(p->getBBox());
                    if (!pb)
                        continue;
                    p->setGState(L->gstate());
                    root_->insert(p, L);
                }
                root_->remove(L);
            }
            L = next;
        }
    }
}

void Page::extractBlends(bool removeHidden) {
    if (!root_)
        return;
    EngineVersionScope scope(version_);
    TidyChokeScope choke(widestChoke_);
    const int32_t v = version_;
    try {
        ObjList run;
        ObjRect* box = nullptr;
        const double distance = v <= 1 ? 1.0 : v <= 30 ? 10.0 : 20.0;
        const int32_t clipMode = v <= 1 ? 0 : 1;
        if (v > 31 && removeHidden)
            for (Layer* l = root_->first(); l;) {
                Layer* next = l->next();
                if (!l->isVisibleAfterNext())
                    root_->remove(l);
                l = next;
            }
        for (Layer* L = root_->first(); L;) {
            run.Add(L);
            bool sameColour = true, sameOverprint = true;
            Layer* cur = L;
            // A run of one colour becomes one outline: a step that the run's widest choke
            // would take whole ends it, as it keeps its layer out of shape merges.
            while (cur->next() &&
                   cur->isBlendStep(cur->next(), blendColorDelta, run, &box, distance, clipMode,
                                    &sameColour, &sameOverprint) &&
                   !(sameColour && ((cur == L && tidyChokeTakesWhole(cur)) ||
                                    tidyChokeTakesWhole(cur->next())))) {
                cur = cur->next();
                run.Add(cur);
            }
            Layer* next = cur->next();
            if (run.count() >= blendMinCount && v > 37 && box && !sameColour && cur->isFill()) {
                ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(cur->getClipShape(ClipCache::Use));
                ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(
                    shape ? shape->toGraphic(OutlineJoin::Unite) : nullptr);
                if (outline) {
                    const double a = outline->area(Holes::Subtracted);
                    const double A = (box->x1 - box->x0) / 1000 * ((box->y1 - box->y0) / 1000);
                    if (a > 2500 || (a > 400 && a > 0.2 * A) || (v > 50 && cur->isWhite())) {
                        run.remove(cur, SearchFrom::Back);
                        next = cur;
                    }
                }
            }
            if (run.count() >= blendMinCount) {
                ObjRef<Layer> replacement;
                if (v < 37) {
                    if (sameColour && v >= 32)
                        replacement = ObjRef<Layer>::adopt(new ColorLayer(run));
                    else
                        replacement = ObjRef<Layer>::adopt(new BlendLayer(run));
                } else if (!sameColour) {
                    replacement = ObjRef<Layer>::adopt(new BlendLayer(run));
                } else if (sameOverprint) {
                    replacement = ObjRef<Layer>::adopt(new ColorLayer(run));
                }
                if (replacement) {
                    root_->insert(replacement.get(), next);
                    for (Layer* r : itemsOf<Layer>(&run))
                        root_->remove(r);
                }
            }
            run.clear();
            Object::Release(box);
            box = nullptr;
            L = next;
        }
    } catch (const std::bad_alloc&) {
        reportError(4, "Page::extractBlends");
    } catch (...) {
        reportError(3, "Page::extractBlends");
    }
}

void Page::checkImageMasks(bool trace) {
    if (!root_)
        return;
    EngineVersionScope scope(version_);
    for (Layer* p = root_->first(); p;) {
        Layer* next = p->next();
        try {
            if (p->isImageMask()) {
                auto* image = static_cast<ImageLayer*>(p);
                if (trace && image->shouldTraceMask(version_) &&
                    image->traceMask(*this, version_, maxGeometry, maxPoints)) {
                    for (Layer* r : itemsOf<Layer>(image->replacements())) {
                        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(r->getBBox());
                        if (!b) {
                            image->replacements()->remove(r);
                            continue;
                        }
                        r->setGState(p->gstate());
                        root_->insert(r, p);
                    }
                    if (!tracedImageMasks_)
                        tracedImageMasks_ = new ObjList();
                    tracedImageMasks_->Add(p);
                    root_->remove(p);
                } else {
                    if (!keptImageMasks_)
                        keptImageMasks_ = new ObjList();
                    keptImageMasks_->Add(p);
                }
            }
        } catch (const std::bad_alloc&) {
            reportError(4, "Page::checkImageMasks");
            return;
        } catch (...) {
            reportError(3, "Page::checkImageMasks");
            return;
        }
        p = next;
    }
}
