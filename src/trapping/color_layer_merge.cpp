// Colour layer merging (shapes of one colour, overprinting or knocking-out colours on one
// shape), blend steps, trap colours and the recolouring tools of colour layers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/blend_layer.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"

namespace {

// Inclusive test that two boxes overlap once each is allowed a gap of x across and y up. Boxes
// spanning 0 to 100 and 150 to 200 are near for x = 50, since 150 <= 100 + 50, but not for x = 49.
bool near(const ObjRect& a, const ObjRect& b, double x, double y) {
    return a.x0 <= b.x1 + x && a.x1 >= b.x0 - x && a.y0 <= b.y1 + y && a.y1 >= b.y0 - y;
}

// A positive x is the margin b must keep from each edge of a; a negative x lets b stick out by a
// little less than that amount. With x = -2 an inner box starting at 99 still counts as inside an
// outer one starting at 100, since 100 < 99 + 2.
bool containsStrictly(const ObjRect& a, const ObjRect& b, double x) {
    return a.x0 < b.x0 - x && a.y0 < b.y0 - x && a.x1 > b.x1 + x && a.y1 > b.y1 + x;
}

bool within(double a, double b, double t) {
    return a >= b - t && a <= b + t;
}

// True where two boxes unite into a plain rectangle, or where one lies inside the other. Boxes
// sharing both x edges must meet in y, boxes sharing both y edges must meet in x, and the rest
// need containment. For x = 2, two boxes 0 to 100 wide covering y 0 to 50 and 51 to 90 pass as a
// stack.
bool stackOrContain(const ObjRect& a, const ObjRect& b, double x) {
    if (within(a.x0, b.x0, x) && within(a.x1, b.x1, x))
        return a.y0 <= b.y1 + x && a.y1 >= b.y0 - x;
    if (within(a.y0, b.y0, x) && within(a.y1, b.y1, x))
        return a.x0 <= b.x1 + x && a.x1 >= b.x0 - x;
    return containsStrictly(a, b, x) || containsStrictly(b, a, x);
}

// Finds boxes that meet only around a corner: an x edge of one lies on the opposite x edge of the
// other, and likewise in y. A box ending at (100, 100) and one starting there match.
bool cornerTouch(const ObjRect& a, const ObjRect& b, double x, double y) {
    return (within(a.x0, b.x1, x) || within(a.x1, b.x0, x)) &&
           (within(a.y0, b.y1, y) || within(a.y1, b.y0, y));
}

// Divides each side by 1000 before multiplying, so a box of 10000 by 10000 units gives 100.
double areaMm(const ObjRect& r) {
    return (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
}

enum MaskKind { kStrokeKind, kTextKind, kBoxKind, kTriangleKind, kOtherKind };

// The order of the tests decides the kind. Strokes and text are sorted out before any shape test,
// and a rectangle counts as a box only as a graphic with a single item, so a graphic of several
// items that reports itself rectangular isn't held to the box rules in mergeShapes.
MaskKind kindOf(ObjMask* m) {
    if (m->isStroke())
        return kStrokeKind;
    if (m->isText())
        return kTextKind;
    if (m->isGraphic() && static_cast<ObjGraphic*>(m)->itemCount() == 1 && m->isRectangle())
        return kBoxKind;
    if (m->isTriangle())
        return kTriangleKind;
    return kOtherKind;
}

// Strokes are measured by their output bounds, other masks by their plain bounds. Bounds not yet
// present are computed first. The caller adopts the returned box, and must expect null.
ObjRect* kindBox(ObjMask* m) {
    if (!m->bounds())
        m->updateBounds();
    return m->isStroke() ? m->getOutputBounds() : m->getBounds();
}

// Spaces that stand for all inks or for none can't be handled as ordinary colorants, so mergeLayer
// keeps them out of shape merging.
bool isAllOrNone(PDFCSpace& s) {
    return s.IsSeparationOrDeviceN() && (s.isAllSeparation() || s.isAllNone());
}

// Reads the content state of an object, where fill and stroke overprint are separate flags; the
// caller has to pick the side that the mask paints with.
bool overprintOf(const PDFGState& s, bool stroke) {
    return stroke ? s.ext.strokeOverprint : s.ext.fillOverprint;
}

// Gives the readable half of a resource key for a merged space. Any space that is neither a named
// Separation or DeviceN nor DeviceGray is labelled CMYK, so the label alone doesn't identify a
// space; findCombinedSpace compares the spaces themselves.
std::string spaceLabel(PDFCSpace& s) {
    if (s.IsSeparationOrDeviceN() && s.name() != ASAtomNull)
        return ASAtomGetString(s.name());
    if (s.kind() == PDFCSpace::kDeviceGray)
        return "K";
    return "CMYK";
}

// A hairline stays a stroke: united into an outline it would lose the thinnest line a renderer
// gives a stroke.
bool isHairline(ObjMask* m) {
    return m->isStroke() && static_cast<ObjStroke*>(m)->isHairline();
}

// A stroke and a fill of the same colour: whether the stroke may join the fill's shape.
bool strokeJoins(ObjMask* stroke, ObjMask* other, bool otherIsText) {
    auto* s = static_cast<ObjStroke*>(stroke);
    if (s->isHairline())
        return false;
    bool ok = stroke->tracesOutlineOf(*other);
    if (!ok && !otherIsText)
        ok = !stroke->isDashed() && !stroke->allLinesOrRects(true);
    return ok && (s->stroked()->allClosed() || stroke->lineWidth() >= 200);
}

// Whether the layer, united with the other of its colour, would be flooded by a choke of the
// trap run's widest width: it is thin enough for such a choke to take it whole, and the union's
// thinness tests would see the other's thickness instead. A stroke along the other's outline
// joins it all the same: the union is no thinner than the other.
bool floodedInUnion(ColorLayer* layer, ColorLayer* other) {
    // Without traps there is no choke to protect against, and the union is allowed.
    if (!tidyChokeReach().makesTraps())
        return false;
    ObjMask* m = layer->mask();
    ObjMask* o = other->mask();
    if (m && o && m->isStroke() && !o->isStroke() && m->tracesOutlineOf(*o))
        return false;
    return tidyChokeTakesWhole(layer);
}

} // namespace

// Builds one layer from a run of blend steps. Colour, clip and graphics state come from the first
// step, while the shape is that of the whole run. An empty run leaves colour and mask unset, which
// is why the other methods test both before use.
ColorLayer::ColorLayer(ObjList& run) : Layer(nullptr, nullptr) {
    const std::vector<Layer*> steps = itemsOf<Layer>(&run);
    if (steps.empty())
        return;
    Layer* first = steps[0];
    replaceRef(color_, first->getLayerColor());
    setClipList(first->clipList());
    if (LayGState* g = first->gstate()) {
        // The united shape is no longer a stroke, so its overprint will be read from the fill
        // side. Copying the first step's stroke setting to both sides keeps its overprint
        // behaviour; a first step with stroke overprint on and fill overprint off ends with both
        // on.
        if (first->isStroke() && g->overprint(PaintSide::Fill) != g->overprint(PaintSide::Stroke)) {
            ObjRef<LayGState> copy = ObjRef<LayGState>::adopt(
                new LayGState(*g, {.fill = g->overprint(PaintSide::Stroke),
                                   .stroke = g->overprint(PaintSide::Stroke)}));
            setGState(copy.get());
        } else {
            setGState(g);
        }
    }
    ObjRef<BlendLayer> blend = ObjRef<BlendLayer>::adopt(new BlendLayer(run));
    // The steps give up their clip and state only after this layer has taken them over. Doing it
    // earlier would leave nothing to take from the first step, and its state pointer g would no
    // longer be backed by that step.
    for (Layer* l : steps) {
        l->setClipList(nullptr);
        l->setGState(nullptr);
    }
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(blend->getClipShape(ClipCache::Use));
    // When the run yields no outline, its bounding box stands in as a rectangle. If there is no
    // box either, the mask stays unset.
    if (!shape) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(blend->getBBox());
        if (b)
            shape = ObjRef<ObjMask>::adopt(new ObjGraphic(*b));
    }
    if (shape) {
        if (!shape->bounds())
            shape->updateBounds();
        replaceRef(mask_, shape.get());
    }
}

// Looks for a space already stored in the resources that equals the merge of a and b, trying
// prefix1, prefix2 and so on. The search ends at the first missing number, so keys with this
// prefix must be numbered without gaps to be found. On failure out may hold the last space read;
// only the returned pointer tells whether it is a match.
PDFCSpace* ColorLayer::findCombinedSpace(CosObj resources, const char* prefix, PDFCSpace& a,
                                         PDFCSpace& b, PDFCSpace& out) {
    CosObj spaces = dictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return nullptr;
    for (int i = 1;; ++i) {
        char key[160];
        std::snprintf(key, sizeof key, "%s%d", prefix, i);
        CosObj s = dictGet(spaces, key);
        if (CosObjGetType(s) == CosNull)
            return nullptr;
        out.read(ASAtomFromString(key), s);
        if (out.isMergeOf(a, b))
            return &out;
    }
}

// Tries to absorb the layer painted after this one; true means the later layer is no longer
// needed. One colour on two shapes goes to mergeShapes, two colours on one shape to mergeColors.
// The state argument belongs to the later object, while this layer's own state comes from
// gstate().
bool ColorLayer::mergeLayer(Layer* later, int32_t maxItems, int32_t maxPoints, CosObj resources,
                            CosObj, const PDFGState& state, const char*, int32_t clipMode,
                            Merging merging) {
    const bool mergeShapesFlag = merging.mergeShapes, mergeColorsFlag = merging.mergeColors;
    if (!later || !later->isColorLayer() || !later->getLayerColor() || !color_ || !mask_)
        return false;
    auto* n = static_cast<ColorLayer*>(later);
    // Masks are compared and united in layer coordinates, which only makes sense when both layers
    // carry the same transform.
    if (!n->mask_ || !sameTransform(*n))
        return false;
    const int32_t v = engineVersion();
    if (v >= 58 && (hasTransparency() || n->hasTransparency()))
        return false;
    const bool sL = mask_->isStroke(), sN = n->mask_->isStroke();
    const bool opL = gstate() && gstate()->overprint(paintSideOf(sL));
    const bool opN = overprintOf(state, sN);
    LayerColor& cN = *n->color_;
    // Shapes can be united only if colour and overprint agree and both masks can become outlines.
    // Patterns and the all-ink and no-ink spaces are left out. Before 26 the complete graphics
    // state has to match as well.
    const bool shapeMerge = mergeShapesFlag && v >= 20 && color_->isSameColor(cN, {}) &&
                            opL == opN && mask_->canOutline() && n->mask_->canOutline() &&
                            !isAllOrNone(color_->space()) &&
                            color_->kind() != PDFCSpace::kPattern &&
                            (v >= 26 || (gstate() && gstate()->matchesState(state)));
    // Once the pair qualifies as a shape merge, its result is final: a refusal by mergeShapes
    // doesn't fall through to mergeColors.
    if (shapeMerge)
        return mergeShapes(n, maxItems, maxPoints, state, clipMode);
    if (!mergeColorsFlag)
        return false;
    return mergeColors(n, resources, state, clipMode);
}

// Unites the later mask with this one in stages: cheap tests on kinds and boxes first, then the
// outline union, then a check that the union achieved something. This layer is changed only after
// the last test, so a false return leaves its mask, clip and state as they were.
bool ColorLayer::mergeShapes(ColorLayer* n, int32_t maxItems, int32_t maxPoints,
                             const PDFGState& state, int32_t clipMode) {
    const int32_t v = engineVersion();
    if (v < 26 && !sameClipList(*n, clipMatchOf(clipMode)))
        return false;
    const MaskKind kL = kindOf(mask_), kN = kindOf(n->mask_);
    if (kL == kTextKind || kN == kTextKind)
        return false;
    ObjRef<ObjRect> bL = ObjRef<ObjRect>::adopt(kindBox(mask_));
    ObjRef<ObjRect> bN = ObjRef<ObjRect>::adopt(kindBox(n->mask_));
    if (!bL || !bN)
        return false;
    // Shapes further apart than this are not worth uniting: 1000 units before 29, 5000 from then
    // on.
    const double reach = v < 29 ? 1000 : 5000;
    if (!near(*bL, *bN, reach, reach))
        return false;
    // The box of a triangle is partly empty, so two near boxes say little about the shapes; a real
    // overlap of the boxes is asked for instead.
    if (v >= 73 && (kL == kTriangleKind || kN == kTriangleKind) && !bL->overlapsBy(*bN, 50, 50))
        return false;
    if (kL == kBoxKind || kN == kBoxKind) {
        // For a box beside another kind of shape, the box has to contain that shape. From 301 the
        // negative tolerance accepts a shape that sticks out by less than 2 units.
        const double tol = v < 301 ? 0.001 : -2;
        if (v >= 56 && v <= 66) {
            if (bL->x1 - bL->x0 < 200 || bL->y1 - bL->y0 < 200 || bN->x1 - bN->x0 < 200 ||
                bN->y1 - bN->y0 < 200)
                return false;
        } else if (kL == kBoxKind && kN == kBoxKind) {
            if (!stackOrContain(*bL, *bN, 2))
                return false;
        } else if (kL == kBoxKind) {
            if (!containsStrictly(*bL, *bN, tol))
                return false;
        } else if (!containsStrictly(*bN, *bL, tol)) {
            return false;
        }
        // Within these version ranges, boxes of 1e8 square units or more, such as 10000 by 10000,
        // get stricter rules: from 32 to 58 they must lie within 50 units and not merely touch at
        // a corner, and from 59 to 66 they aren't united.
        for (ObjRect* b : {bL.get(), bN.get()}) {
            const bool big = areaMm(*b) * 1e6 >= 1e8;
            if (v >= 32 && v <= 58 && big &&
                (!near(*bL, *bN, 50, 50) || cornerTouch(*bL, *bN, 50, 50)))
                return false;
            if (v >= 59 && v <= 66 && big)
                return false;
        }
    }
    // Rejects pairs whose common box would be mostly empty. Two boxes of 100 square millimetres
    // side by side span 200, below 100 + 1.8 * 100 = 280, and pass; placed corner to corner they
    // span 400 and are refused.
    if (v >= 76) {
        ObjRect u(*bL);
        u.unite(*bN);
        const double a = areaMm(*bL), b = areaMm(*bN);
        if (areaMm(u) > std::max(a, b) + 1.8 * std::min(a, b))
            return false;
    }
    const bool segmentTest = v >= 301;
    // The mixed cases ask strokeJoins with the stroke as first argument, whichever layer holds it.
    // Two strokes may unite unless one is a hairline. Two shapes that are neither strokes nor
    // boxes are kept apart from 301 on if either consists only of lines or rectangles.
    if (kL == kStrokeKind && kN != kStrokeKind) {
        if (!strokeJoins(mask_, n->mask_, false))
            return false;
    } else if (kN == kStrokeKind && kL != kStrokeKind) {
        if (n->mask_->tracesOutlineOf(*mask_) && n->mask_->lineWidth() <= 10)
            return true; // a hairline along the fill's edge adds nothing
        if (!strokeJoins(n->mask_, mask_, false))
            return false;
    } else if (kL == kStrokeKind && kN == kStrokeKind) {
        if (isHairline(mask_) || isHairline(n->mask_))
            return false;
    } else if (kL != kStrokeKind && kN != kStrokeKind && kL != kBoxKind && kN != kBoxKind &&
               segmentTest && (mask_->allLinesOrRects(true) || n->mask_->allLinesOrRects(true))) {
        return false;
    }
    // Both directions are asked, since either layer may be the thin one.
    if (floodedInUnion(this, n) || floodedInUnion(n, this))
        return false;
    const bool clipsAgree = sameClipList(*n, clipMatchOf(clipMode));
    ObjRef<ObjGraphic> a, b;
    // With equal clips the bare masks are united and the clip stays on the layer. With different
    // clips each shape is cut by its own clip first, because a single clip list couldn't serve
    // both parts of the union.
    if (clipsAgree) {
        a = ObjRef<ObjGraphic>::adopt(mask_->toGraphic(OutlineJoin::Unite));
        b = ObjRef<ObjGraphic>::adopt(n->mask_->toGraphic(OutlineJoin::Unite));
    } else {
        ObjRef<ObjMask> ca = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
        ObjRef<ObjMask> cb = ObjRef<ObjMask>::adopt(n->getClipShape(ClipCache::Use));
        if (!ca || !cb)
            return false;
        a = ObjRef<ObjGraphic>::adopt(ca->toGraphic(OutlineJoin::Unite));
        b = ObjRef<ObjGraphic>::adopt(cb->toGraphic(OutlineJoin::Unite));
    }
    if (!a || !b)
        return false;
    // Before 27 the limits are applied to the inputs, which also avoids the cost of the union; the
    // result is tested against the same limits below. A count equal to the limit is already too
    // many.
    if (v < 27 && (a->itemCount() + b->itemCount() >= maxItems ||
                   a->totalPointCount() + b->totalPointCount() >= maxPoints))
        return false;
    ObjGraphic* out = nullptr;
    // The union may hand back an object even when it reports an error, so it is released on this
    // path.
    if (a->booleanOp(*b, ObjGraphic::kUnion, &out) != 0 || !out) {
        Object::Release(out);
        return false;
    }
    ObjRef<ObjGraphic> united = ObjRef<ObjGraphic>::adopt(out);
    if (united->itemCount() >= maxItems || united->totalPointCount() >= maxPoints)
        return false;
    // For strokes and boxes the union must really join something. If the item count is the plain
    // sum and either the points also add up or the area differs by no more than 0.04, the shapes
    // merely lie side by side. Two items of area 50 giving two items of area 100 are refused.
    const bool special = kL == kStrokeKind || kN == kStrokeKind || kL == kBoxKind || kN == kBoxKind;
    if (special && united->itemCount() == a->itemCount() + b->itemCount()) {
        if (united->totalPointCount() == a->totalPointCount() + b->totalPointCount())
            return false;
        if (std::fabs(united->area(Holes::Subtracted) -
                      (a->area(Holes::Subtracted) + b->area(Holes::Subtracted))) <= 0.04)
            return false;
    }
    united->updateBounds();
    // The united outline is a fill, so a state whose two sides differ would now be read from the
    // wrong side. The later object's state replaces it; its overprint on the painted side was
    // found equal before the merge began.
    if (kL == kStrokeKind && gstate() &&
        gstate()->overprint(PaintSide::Stroke) != gstate()->overprint(PaintSide::Fill)) {
        ObjRef<LayGState> g = ObjRef<LayGState>::adopt(new LayGState(state));
        setGState(g.get());
    }
    setMask(united.get());
    if (!clipsAgree) {
        setClipList(nullptr);
        // The clipped shapes are page shapes: the layer keeps no transform of its own.
        clearTransform();
    }
    // Shapes derived from the old mask, clip or transform are out of date now.
    dropShapeCache();
    return true;
}

// Combines two colours painted on the same geometry under the same clip. A later colour that
// knocks out replaces this one; one that overprints is merged with it, through a common colour
// space if the two spaces can be merged, or component by component if they are equal.
bool ColorLayer::mergeColors(ColorLayer* n, CosObj resources, const PDFGState& state,
                             int32_t clipMode) {
    const int32_t v = engineVersion();
    LayerColor& cN = *n->color_;
    // The allowed deviation between the two shapes is 10 units before 71 and 5 from then on.
    if (!mask_->isSameGeometry(*n->mask_, nullptr, v < 71 ? 10 : 5))
        return false;
    if (!sameClipList(*n, clipMatchOf(clipMode)))
        return false;
    if (color_->kind() == PDFCSpace::kPattern || cN.kind() == PDFCSpace::kPattern)
        return false;
    const bool sL = mask_->isStroke();
    const bool opN = overprintOf(state, sL);
    // A knock-out object hides what lies under it, so the later colour alone remains, together
    // with the later state.
    if (!opN) {
        if (!gstate() || !gstate()->matchesState(state)) {
            ObjRef<LayGState> g = ObjRef<LayGState>::adopt(new LayGState(state));
            setGState(g.get());
        }
        return setColor(&cN);
    }
    PDFCSpace& a = color_->space();
    PDFCSpace& b = cN.space();
    // The second argument grows from 5 to 32 at version 62, and from 72 on Indexed spaces are
    // judged through their base space.
    if (a.canMerge(b, v < 62 ? 5 : 32,
                   v >= 72 ? PDFCSpace::IndexedSpaces::ThroughBase
                           : PDFCSpace::IndexedSpaces::AsTheyAre)) {
        PDFCSpace combined;
        const bool cmykA = a.kind() == PDFCSpace::kDeviceCMYK;
        const bool cmykB = b.kind() == PDFCSpace::kDeviceCMYK;
        CosDoc doc = CosObjGetType(resources) == CosDict ? CosObjGetDoc(resources) : nullptr;
        // DeviceCMYK with another process space stays DeviceCMYK. This branch needs no entry in
        // the resources and so works without a document.
        if ((cmykA && b.isProcess()) || (cmykB && a.isProcess())) {
            combined.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        } else {
            // Any other combination may need a new resource object, which can't be created without
            // the document that owns the dictionary.
            if (!doc)
                return false;
            // The spaces are copied because they may be narrowed below; the colours still in use
            // must keep theirs.
            PDFCSpace ea(a), eb(b);
            const bool opL = gstate() && gstate()->overprint(paintSideOf(sL));
            // Under overprint mode one, zero process components paint nothing, so a CMYK colour
            // contributes only the inks it really uses. The presence mask has one bit per process
            // ink: 15 means all four and needs no narrowing, and 0 leaves no ink to build a space
            // from.
            if (cmykA && opL && gstate()->overprintModeOne()) {
                LayerColor probe(*color_);
                const int32_t mask = probe.cmykPresenceMask();
                if (mask != 15 && mask != 0)
                    ea.makeProcess(doc, ASAtomNull, mask, nullptr, CosStorage::Direct);
            }
            // The same narrowing for the later colour, whose mode comes from the passed state. Its
            // overprint is already known to be on at this point.
            if (cmykB && state.ext.overprintMode == 1) {
                LayerColor probe(cN);
                const int32_t mask = probe.cmykPresenceMask();
                if (mask != 15 && mask != 0)
                    eb.makeProcess(doc, ASAtomNull, mask, nullptr, CosStorage::Direct);
            }
            std::string prefix = spaceLabel(ea) + spaceLabel(eb);
            // Labels CMYK and Spot give the prefix CMYKSpot_, and the first key tried is
            // CMYKSpot_1. Combined labels of 20 characters or more fall back to a fixed short
            // prefix, which also keeps the key within the buffer of findCombinedSpace.
            prefix = prefix.size() < 20 ? prefix + "_" : std::string("csu_");
            PDFCSpace found;
            // Reusing a matching entry keeps the resource dictionary from gaining an equal space
            // for each merged pair.
            if (findCombinedSpace(resources, prefix.c_str(), ea, eb, found)) {
                combined.CopyFrom(found);
            } else {
                CosObj dict = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ColorSpace"),
                                                  {.indirect = true, .sizeHint = 2});
                int counter = 1;
                const ASAtom key = pdfUniqueKey(dict, prefix.c_str(), counter);
                combined.makeMerged(doc, key, ea, eb);
                // The space is checked before it is stored, so a failed merge adds no entry under
                // the new key.
                if (combined.kind() == PDFCSpace::kUnset)
                    return false;
                CosDictPut(dict, key, combined.object());
            }
        }
        // The merge works on a copy that then replaces the member, so other holders of the old
        // colour object don't see it change. The overprint mode of both layers decides how their
        // zero components are treated.
        ObjRef<LayerColor> merged = ObjRef<LayerColor>::adopt(new LayerColor(*color_));
        const bool opL = gstate() && gstate()->overprint(paintSideOf(sL));
        merged->mergeInto(combined, cN, opL, state.ext.overprintMode == 1);
        replaceRef(color_, merged.get());
        return true;
    }
    if (!a.isEqual(b))
        return false;
    ObjRef<LayerColor> merged = ObjRef<LayerColor>::adopt(new LayerColor(*color_));
    // In CMYK the later colour wins wherever it has at least 1, and the earlier one shows through
    // its empty components. (0, 5000, 0, 0) over (10000, 2000, 0, 0) gives (10000, 5000, 0, 0). In
    // any other equal space the later colour is taken whole.
    if (cN.kind() == PDFCSpace::kDeviceCMYK) {
        int16_t values[LayerColor::kMaxComponents];
        for (int32_t i = 0; i < 4; ++i)
            values[i] = cN.component(i) >= 1 ? cN.component(i) : color_->component(i);
        merged->setComponents(values);
    } else {
        merged = ObjRef<LayerColor>::adopt(new LayerColor(cN));
    }
    replaceRef(color_, merged.get());
    return true;
}

// Decides whether next continues a run of blend steps begun by this layer. sameColour and
// sameOverprint work both ways: the caller sets them to true to request the comparison and gets
// the answer back in them, while a false value is left alone. Both pointers and box itself must
// not be null.
bool ColorLayer::isBlendStep(Layer* next, int16_t tolerance, ObjList&, ObjRect** box,
                             double distance, int32_t clipMode, bool* sameColour,
                             bool* sameOverprint) {
    if (!next || next->markNumber != markNumber || !next->isColorLayer() || hasTransparency() ||
        next->hasTransparency())
        return false;
    auto* n = static_cast<ColorLayer*>(next);
    if (!color_ || !n->color_ || !mask_ || !n->mask_)
        return false;
    const int32_t v = engineVersion();
    // Layers with a positive mark have been grouped already and needn't have similar colours;
    // equal marks were required above.
    if (markNumber < 1 && !color_->isNear(*n->color_, tolerance))
        return false;
    if (!sameGState(*n, {.ignoreSA = true, .ignoreOverprint = true}))
        return false;
    auto stepShape = [](ObjMask* m) { return m->isGraphic() || m->isStroke(); };
    if (!stepShape(mask_) || !stepShape(n->mask_))
        return false;
    if (!sameClipList(*n, clipMatchOf(clipMode)) || !sameTransform(*n))
        return false;
    // The general state test above ignores overprint. For colours that are strongly black it
    // matters, so there the states must agree in overprint too.
    if (v >= 25 &&
        (color_->isBlackAtLeast(10000, LayerColor::BlackAlone::InCMYK) ||
         n->color_->isBlackAtLeast(10000, LayerColor::BlackAlone::InCMYK)) &&
        !sameGState(*n, {.ignoreSA = true}))
        return false;
    // Only a value passed in as true is measured; false stays false and also switches off the
    // refusals below that depend on it.
    if (*sameColour)
        *sameColour = color_->isSameColor(*n->color_, {});
    // If either layer has no graphics state, the caller's true is left standing.
    if (*sameOverprint && gstate() && n->gstate())
        *sameOverprint = gstate()->overprint(paintSideOf(isStroke())) ==
                         n->gstate()->overprint(paintSideOf(n->isStroke()));
    if (v >= 67 && *sameColour && mask_->isStroke() && n->mask_->isStroke())
        return false;
    // A run of one colour becomes one outline, which a hairline must not.
    if (*sameColour && (isHairline(mask_) || isHairline(n->mask_)))
        return false;
    // Marked layers are accepted without looking at their position, and box isn't written for
    // them.
    if (markNumber != 0)
        return true;
    ObjRef<ObjRect> A = ObjRef<ObjRect>::adopt(boundsOf(mask_));
    ObjRef<ObjRect> B = ObjRef<ObjRect>::adopt(boundsOf(n->mask_));
    if (!A || !B || !near(*A, *B, distance, distance))
        return false;
    if (v >= 6) {
        double e = 5000;
        bool similar = true;
        // From 48 on the steps must also be alike in size along the longer side of this one,
        // within a factor of two, and the edge tolerance shrinks with the shapes. For boxes 1000
        // by 200 and 600 by 200, 1000 <= 2 * 600 holds and the tolerance is min(5000, 1000 / 2) =
        // 500, so each edge may move by up to 500.
        if (v >= 48) {
            const double wa = A->x1 - A->x0, ha = A->y1 - A->y0;
            const double wb = B->x1 - B->x0, hb = B->y1 - B->y0;
            if (wa >= ha)
                similar = wa <= 2 * wb && wb <= 2 * wa;
            else
                similar = ha <= 2 * hb && hb <= 2 * ha;
            e = std::min(5000.0, std::max({wa, ha, wb, hb}) / 2);
        }
        if (!similar || !within(B->x0, A->x0, e) || !within(B->x1, A->x1, e) ||
            !within(B->y0, A->y0, e) || !within(B->y1, A->y1, e))
            return false;
    }
    // The box of the accepted step is handed back for the next comparison. An object already
    // supplied is overwritten, a null one is allocated and then belongs to the caller.
    if (!*box)
        *box = new ObjRect(*B);
    else
        **box = *B;
    return true;
}

// Fills R with the tint this layer puts down for each ink of T. The colour is first adjusted for
// overprint, then tested for all-ink use and for black overprint, and finally converted by
// computeTrapTints. True means at least one tint is zero or more. Passing a null P skips the black
// test, as setOverprint does.
bool ColorLayer::setTrapColors(TrapColor& T, TrapParams* P, LayerTrapColor& R) {
    if (!color_) {
        R.fill(T.count(), -1, 3);
        return false;
    }
    const bool stroke = isStroke();
    bool overprint = gstate() && gstate()->overprint(paintSideOf(stroke));
    R.kind = 0;
    R.inkClass = 0;
    const int32_t v = engineVersion();
    // The colour is read in place; a copy is made only where the trap colour must differ from it
    // (asked for every partner of every layer, the copy would cost more than the reading).
    LayerColor* c = color_;
    ObjRef<LayerColor> changed;
    auto own = [&]() {
        if (!changed) {
            changed = ObjRef<LayerColor>::adopt(new LayerColor(*color_));
            c = changed.get();
        }
    };
    // Up to version 40 a gray that isn't at 10000 is treated as CMYK, so the CMYK rules that
    // follow apply to it.
    if (v <= 40 && c->kind() == PDFCSpace::kDeviceGray && c->component(0) < 10000) {
        own();
        c->convertToCMYK();
    }
    if (c->kind() == PDFCSpace::kDeviceCMYK) {
        // A negative component stands for an ink that isn't painted. A CMYK colour containing one
        // therefore acts as overprinting even if its state says otherwise.
        if (!overprint) {
            for (int32_t i = 0; i < 4; ++i)
                if (c->component(i) < 0)
                    overprint = true;
        } else if (!gstate() || gstate()->overprintModeOne()) {
            int16_t values[LayerColor::kMaxComponents];
            // With overprint mode one, or without a state, components up to 19 count as unpainted.
            // (0, 19, 20, 10000) becomes (-1, -1, 20, 10000).
            for (int32_t i = 0; i < 4; ++i)
                values[i] = c->component(i) <= 19 ? int16_t(-1) : c->component(i);
            own();
            c->setComponents(values);
        }
    }
    // Taken only after the conversions above, which may have switched c to the copy. The tint
    // computation further down asks c for its space again because the black test can convert it
    // once more.
    PDFCSpace& s = c->space();
    bool excluded = false;
    if (s.IsSeparationOrDeviceN() &&
        (s.isAllNone() || (s.isAllSeparation() && c->component(0) > 499)))
        excluded = true;
    // A layer that isn't a fill and has all its components at 10000 is put in the same class as an
    // all-ink colour, provided it is CMYK or has as many components as the ink table.
    if (!excluded && !isFill() &&
        (c->kind() == PDFCSpace::kDeviceCMYK ||
         (s.IsSeparationOrDeviceN() && c->count() == T.count()))) {
        bool full = c->count() > 0;
        for (int32_t i = 0; i < c->count(); ++i)
            full = full && c->component(i) == 10000;
        excluded = full;
    }
    if (excluded)
        R.inkClass = 1;
    const bool modeNotOne = gstate() && !gstate()->overprintModeOne();
    // The black test is for colours that would knock out, for gray, and for CMYK whose state isn't
    // in mode one. It is skipped for excluded colours and for keepaway runs.
    if (!excluded && P && !T.Keepaway &&
        (!overprint || c->kind() == PDFCSpace::kDeviceGray ||
         (c->kind() == PDFCSpace::kDeviceCMYK && modeNotOne))) {
        // The black test asks the neighbours and may change the colour: on a copy, as ever.
        own();
        int32_t k = -1, component = 0;
        bool isBlack = c->isTrapBlack(T, &k, &component);
        if (v < 4 && c->kind() != PDFCSpace::kDeviceCMYK && c->kind() != PDFCSpace::kDeviceGray)
            isBlack = false;
        if (isBlack) {
            // The trap width is scaled for black, and scaled again for small text, before it
            // serves as the measure of what counts as small or thin.
            double wx = P->BlackScale * P->WidthX, wy = P->BlackScale * P->WidthY;
            const double size = fontSize();
            if (isText() && size > 1 && size <= P->FontSize + 0.5) {
                wx *= P->FontScale;
                wy *= P->FontScale;
            }
            // The line limit doesn't drop below 20: with OpStroke set, an OpStrokeWidth of 12
            // still gives 20, while 50 gives 50.
            const double lineLimit = P->OpStroke ? std::max(P->OpStrokeWidth, 20.0) : 20.0;
            bool eligible;
            // The size limit for text grows with the trap width. Widths of 88.2 in both directions
            // give 176.4 / 176.4 * 4 = 4, so text up to the larger of BlackFontSize and 4, plus
            // 0.5, may overprint. A size of 1 or less is refused.
            if (isText())
                eligible = size > 1 && size <= std::max(P->BlackFontSize, (wx + wy) / 176.4 * 4) + 0.5;
            else if (isStroke())
                eligible = lineWidth() > 0 && lineWidth() <= lineLimit + 0.01;
            else if (P->OpGraphic)
                eligible = true;
            else
                eligible = isSmallShape(wx, wy);
            if (eligible && v > 19 && trapInfo()) {
                // A dark ink later in the table that meets the black, painted before or after
                // it, keeps it in knockout: overprinting would darken that ink's area.
                for (ObjList* related : {&trapInfo()->below, &trapInfo()->above})
                    for (Layer* l : itemsOf<Layer>(related)) {
                        if (!eligible)
                            break;
                        // Here k is the table index of the black found above. A related layer
                        // matters only if its own dark ink comes later in the table, it has no
                        // transparency and its clipped shape reaches this mask.
                        const int32_t dark = l->compute(T, 5000);
                        if (dark > k && !l->hasTransparency()) {
                            ObjRef<ObjMask> theirs =
                                ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
                            if (theirs && mask_) {
                                if (!theirs->bounds())
                                    theirs->updateBounds();
                                eligible = !mask_->isNear(*theirs, 0);
                            }
                        }
                    }
            } else if (eligible) {
                // Without neighbour data the ink table itself decides: an opaque ink, or one about
                // as dense as BlackDensityLimit, anywhere after the black prevents overprinting.
                for (int32_t i = k + 1; i < T.count() && eligible; ++i)
                    eligible = !T.isOpaqueInk(i) && T.inkDensity(i) < T.BlackDensityLimit - 0.01;
            }
            if (eligible) {
                overprint = true;
                if (c->kind() == PDFCSpace::kDeviceGray)
                    c->convertToCMYK();
                if (c->kind() == PDFCSpace::kDeviceCMYK) {
                    // On a thin shape the other process inks are dropped so that only black is
                    // left to overprint: (4000, 10, 0, 9500) becomes (-1, -1, -1, 9500). A wider
                    // shape keeps its real tints and loses only the near-zero ones, giving (4000,
                    // -1, -1, 9500).
                    const bool thin = isThin(wx, wy);
                    int16_t values[LayerColor::kMaxComponents];
                    for (int32_t i = 0; i < 3; ++i)
                        values[i] = thin || c->component(i) <= 19 ? int16_t(-1) : c->component(i);
                    values[3] = !thin && c->component(3) < 20 ? int16_t(-1) : c->component(3);
                    c->setComponents(values);
                }
            }
        }
    }
    double fractions[LayerColor::kMaxComponents] = {};
    c->GetComponents(fractions);
    bool chromatic = false;
    // computeTrapTints receives R and may write the class, so the class found above is remembered
    // and put back afterwards.
    const int32_t keepClass = R.inkClass;
    // Kind 3 marks a colour that couldn't be converted. That differs from a converted colour with
    // only negative tints, which also returns false but has kind 0.
    if (!computeTrapTints(T, c->space(), fractions, overprint, R, &chromatic)) {
        R.kind = 3;
        return false;
    }
    if (keepClass == 1)
        R.inkClass = 1;
    R.kind = 0;
    for (int16_t t : R.tints)
        if (t >= 0)
            return true;
    return false;
}

// Applies new overprint settings to the colour as well as to the state. A changed colour is stored
// and its tints are recomputed before the base method runs. True reports that the layer changed.
bool ColorLayer::setOverprint(TrapColor& T, Overprint fillOverprint, Overprint strokeOverprint,
                              ModeRule modeRule, GrayColour gray, const PDFGState* state) {
    if (!color_)
        return Layer::setOverprint(T, fillOverprint, strokeOverprint, ModeRule::Off, gray, state);
    const bool enable = modeRule == ModeRule::Applied;
    const bool stroke = isStroke();
    const bool side = (stroke ? strokeOverprint : fillOverprint) == Overprint::On;
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(new LayerColor(*color_));
    if (gray == GrayColour::ToCMYK && c->kind() == PDFCSpace::kDeviceGray)
        c->convertToCMYK();
    // When overprint is being switched on for a CMYK colour, its values are read afresh from the
    // passed content state, so the zero handling below starts from what the object specifies.
    if (side && enable && gstate() && !gstate()->overprint(paintSideOf(stroke)) && state &&
        c->kind() == PDFCSpace::kDeviceCMYK) {
        PDFGState s(*state);
        PDFCSpace& space = stroke ? s.color.strokeSpace : s.color.fillSpace;
        c->setFromSpace(space, stroke ? s.color.stroke : s.color.fill);
    }
    // Called in both directions: the argument is true only if this side is to overprint and the
    // mode rule is applied.
    c->setZeroCMYK(side && enable);
    replaceRef(color_, c.get());
    // A copy of the tints has to be taken before setTrapColors overwrites them in place; the
    // comparison further down relies on it.
    const std::vector<int16_t> before = trapInfo() ? trapInfo()->tints.tints : std::vector<int16_t>();
    if (trapInfo())
        setTrapColors(T, nullptr, trapInfo()->tints);
    if (Layer::setOverprint(T, fillOverprint, strokeOverprint, ModeRule::Off, gray, state))
        return true;
    // The colour itself took the change (zero process inks left unpainted): the graphics
    // state must say overprint too, or the written layer would knock those inks out.
    if (!trapInfo() || !gstate() || trapInfo()->tints.tints == before ||
        gstate()->overprint(paintSideOf(stroke)) == side)
        return false;
    // Only the side this layer paints with is changed, and the other keeps its value. The
    // see-through search comes after setGState so that it works with the new overprint.
    ObjRef<LayGState> g = ObjRef<LayGState>::adopt(new LayGState(
        *gstate(), {.fill = stroke ? gstate()->overprint(PaintSide::Fill) : side,
                    .stroke = stroke ? side : gstate()->overprint(PaintSide::Stroke)}));
    setGState(g.get());
    trapInfo()->findSeeThrough(T, this);
    return true;
}

// Tells whether colour and shape can take part in trapping. Patterns and other unlisted spaces are
// refused, and the mask as well as each clip must be able to become an outline.
bool ColorLayer::checkTrapColors(FormsAndGroups, TrapColorTest test) {
    if (!color_ || !mask_)
        return false;
    const ASInt32 k = color_->kind();
    if (k != PDFCSpace::kDeviceCMYK && k != PDFCSpace::kDeviceGray && k != PDFCSpace::kSeparation &&
        k != PDFCSpace::kDeviceN)
        return false;
    // From 200 on, a mask that can't be converted but has an outline is accepted too, as long as
    // no clip applies and the caller doesn't exclude masks.
    bool valid = mask_->canOutline();
    if (!valid && engineVersion() >= 200 && !clipList() && !test.excludeMasks)
        valid = mask_->hasOutline();
    if (!valid)
        return false;
    for (ObjMask* clip : itemsOf<ObjMask>(clipList()))
        if (!clip->canOutline())
            return false;
    if (test.testTransparency && test.requireOpaque &&
        isTransparent({.stroke = isStroke(), .upwards = true, .checkBlend = true}))
        return false;
    if (test.testTransparency && parent() && mask_->isStroke() && mask_->isDashed())
        return false;
    return true;
}

// Makes a layer of the given colour over the area this layer covers after clipping. The clip is
// already worked into the shape, so the new layer gets no clip list and no transform; passing them
// on would apply them twice. The caller owns the result.
Layer* Layer::coatingOverArea(LayerColor* colour, double distance, int32_t mode) {
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjGraphic> outline =
        ObjRef<ObjGraphic>::adopt(shape ? shape->toGraphic(OutlineJoin::Unite) : nullptr);
    if (!outline)
        return nullptr;
    ObjRef<ObjGraphic> copy = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*outline, ItemCopy::Cloned));
    ObjRef<ColorLayer> l =
        ObjRef<ColorLayer>::adopt(new ColorLayer(colour, copy.get(), nullptr, nullptr));
    // Distances between -5 and 5 are too small to offset. If a shrink leaves nothing of the shape,
    // there is no layer to return.
    if ((distance <= -5 || distance >= 5) && !l->offsetShape(distance, mode))
        return nullptr;
    return l.release();
}

// A layer without a plain colour reports its tints as unread, so callers can tell unknown from
// unused.
TintSpan Layer::paintedTints(CoatingFilter& filter) {
    if (LayerColor* c = getLayerColor())
        return coatingTints(*c, filter);
    TintSpan unread;
    unread.unread = true;
    return unread;
}

LayerColor* Layer::gradientCoatingColour(int32_t flags, bool overprint, LayerColor* coating,
                                         LayerColor* knockOut, CoatingFilter& filter) {
    // Read before the space is judged, as every coating form reads what it paints.
    const TintSpan span = paintedTints(filter);
    PDFCSpace* space = getColorSpace();
    // The all-ink space is skipped unless flags is exactly 4095, and the no-ink space is skipped
    // in any case.
    if (!space || (space->isAllSeparation() && flags != 4095) || space->isAllNone())
        return nullptr;
    // A gradient using the coating ink gets the coating colour if bit 8 is set and the filter
    // accepts its tints, otherwise the knock-out colour. One without the ink removes the coating
    // beneath it unless it overprints, in which case nothing is added.
    if (space->usesColorant(filter.ink))
        return (flags & 8) && filter.coats(span, flags, 8, 0) ? coating : knockOut;
    return overprint ? nullptr : knockOut;
}

// Creates the layer that represents this one on a coating plate: the coating colour where it
// prints the ink, the knock-out colour where it covers the ink, or null where it has no effect.
Layer* ColorLayer::tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                        int32_t mode, CoatingFilter& filter) {
    if (!color_ || !mask_)
        return nullptr;
    // Text, strokes and fills each have one bit in flags that admits them and a second that
    // excludes them; both are handed to the filter.
    const int32_t kindBit = isText() ? 2 : isStroke() ? 4 : 1;
    const int32_t exclusion = isText() ? 0x100 : isStroke() ? 0x200 : 0x80;
    PDFCSpace& s = color_->space();
    if ((s.isAllSeparation() && (flags | kindBit) != 4095) || s.isAllNone())
        return nullptr;
    LayerColor* colour = nullptr;
    const TintSpan span = paintedTints(filter);
    // A pattern uses the ink where what it paints does.
    const bool uses =
        s.kind() == PDFCSpace::kPattern ? span.uses || span.unread : s.usesColorant(filter.ink);
    if (uses) {
        colour = filter.coats(span, flags, kindBit, exclusion) ? coating : knockOut;
    } else {
        // An overprinting layer without the ink leaves the coating below it untouched, so it adds
        // no layer.
        if (gstate() && gstate()->overprint(paintSideOf(isStroke())))
            return nullptr;
        colour = knockOut;
    }
    if (!colour)
        return nullptr;
    // Text in an inspection colour is turned into outlines at its original size. This comes before
    // the offset, so distance has no effect on it.
    if (isText() && colour->space().isInspectionColor()) {
        ObjRef<ObjGraphic> outline =
            ObjRef<ObjGraphic>::adopt(mask_->toGraphic(OutlineJoin::Unite));
        if (!outline)
            return nullptr;
        return new ColorLayer(colour, outline.get(), clipList(), layerTransform());
    }
    // Coating and knock-out move in opposite directions: a distance of 50 grows coated areas by 50
    // and shrinks knocked-out ones by 50, which also enlarges the coating around them.
    if (std::fabs(distance) >= 5)
        return coatingOverArea(colour, colour == coating ? distance : -distance, mode);
    ObjRef<ObjMask> same = ObjRef<ObjMask>::adopt(mask_->clone());
    if (!same)
        return nullptr;
    return new ColorLayer(colour, same.get(), clipList(), layerTransform());
}

// Builds a copy of this layer showing a single colorant in the target space. A layer that doesn't
// contain the colorant still knocks it out, so it appears with tint 0, or 1 when inverted; if it
// overprints, it has no effect and null is returned.
Layer* ColorLayer::extractColorant(PDFCSpace& target, ASAtom colorant, CosObj resources,
                                   TintSense sense, PDFCSpaceSet*) {
    const bool invert = sense == TintSense::Inverted;
    if (!color_ || !mask_)
        return nullptr;
    PDFCSpace& s = color_->space();
    const ASInt16 i = s.colorantIndex(colorant);
    double value;
    if (i < 0) {
        if (s.isAllSeparation() || s.isAllNone() || isOverprint())
            return nullptr;
        value = invert ? 1 : 0;
    } else {
        double v[LayerColor::kMaxComponents];
        color_->GetComponents(v);
        value = v[i];
        // Gray counts light instead of ink, so it is flipped for the normal sense and left as it
        // is for the inverted one. A value of 0.3 gives 0.7 from gray and 0.3 from an ink;
        // inverted, the results change places.
        if (invert != s.isGray())
            value = 1 - value;
    }
    // Converts to 16.16 fixed point with rounding: 0.5 becomes 32768 and 1 becomes 65536.
    const ASFixed f = ASFixed(value * 65536 + 0.5);
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(
        new LayerColor(target, &f, ASAtomNull, color_->renderingIntent(), resources));
    ObjRef<ObjMask> same = ObjRef<ObjMask>::adopt(mask_->clone());
    if (!same)
        return nullptr;
    return new ColorLayer(c.get(), same.get(), clipList(), layerTransform());
}

// Splits a text layer into one layer per regrouped piece. With three pieces, two new layers are
// inserted next to this one and this layer keeps the third, so it remains valid as the position
// for each insertion.
bool ColorLayer::splitByOutlines(LayerGroup& group) {
    ObjText* text = getTextRecord();
    if (!text)
        return false;
    ObjList pieces;
    if (!text->regroup(pieces) || pieces.count() < 2) {
        // The cache is dropped even without a split, because regroup has run on this layer's own
        // text.
        dropShapeCache();
        return false;
    }
    const int32_t n = pieces.count();
    for (int32_t i = 0; i + 1 < n; ++i) {
        auto* piece = static_cast<ObjMask*>(pieces.at(i));
        ObjRef<ColorLayer> l =
            ObjRef<ColorLayer>::adopt(new ColorLayer(color_, piece, clipList(), layerTransform()));
        // The constructor receives colour, shape, clip and transform; state and mark have to be
        // carried over separately.
        l->setGState(gstate());
        l->markNumber = markNumber;
        group.insert(l.get(), this);
    }
    // Done last, since text points at the old mask and must not be used after it is replaced.
    setMask(static_cast<ObjMask*>(pieces.at(n - 1)));
    return true;
}

// Returns a borrowed pointer to the mask, null for anything but text. It holds only until the mask
// is replaced.
ObjText* ColorLayer::getTextRecord() {
    return mask_ && mask_->isText() ? static_cast<ObjText*>(mask_) : nullptr;
}

bool ColorLayer::containsPlaceholder(const char16_t* text, int32_t count) {
    ObjText* t = getTextRecord();
    return t && text && count > 0 && t->containsText(text, count);
}

// Returns the number of replacements, with negative results raised to 0. A null value is passed on
// as a view of length zero, and a negative valueCount is treated as 0.
int32_t ColorLayer::replacePlaceholder(const char16_t* name, int32_t nameCount,
                                       const char16_t* value, int32_t valueCount, int defaultNumber,
                                       ObjTextStr::SheetIdVariant variant) {
    ObjText* t = getTextRecord();
    if (!t || !name || nameCount <= 0)
        return 0;
    const int32_t n = t->replacePlaceholder(
        std::u16string_view(name, size_t(nameCount)),
        std::u16string_view(value ? value : u"", value ? size_t(std::max(valueCount, 0)) : 0),
        defaultNumber, variant);
    // New text has a different outline, so the cached shape is dropped, but only if something was
    // replaced.
    if (n > 0)
        dropShapeCache();
    return std::max(n, 0);
}

int32_t ColorLayer::refreshText(int32_t mode) {
    ObjText* t = getTextRecord();
    const int32_t n = t ? t->refreshText(mode) : 0;
    if (n > 0)
        dropShapeCache();
    return n;
}

bool ColorLayer::isOnPaperOnlyText() {
    ObjText* t = getTextRecord();
    return t && (t->textFlags & 4) != 0;
}

// Adds one layer to out for each part that keeps within the item and point limits. This layer
// isn't modified, so the caller has to replace it with the parts.
bool ColorLayer::splitByShape(ObjList& out, int32_t maxItems, int32_t maxPoints,
                              ObjMask::SmallParts small) {
    if (!mask_)
        return false;
    ObjList parts;
    if (!mask_->splitToLimits(parts, maxItems, maxPoints, small))
        return false;
    for (ObjMask* part : itemsOf<ObjMask>(&parts)) {
        if (!part->bounds())
            part->updateBounds();
        // Each part gets its own copy of the colour, so recolouring one leaves the others alone.
        ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(new LayerColor(*color_));
        ObjRef<ColorLayer> l =
            ObjRef<ColorLayer>::adopt(new ColorLayer(c.get(), part, clipList(), layerTransform()));
        l->markNumber = markNumber;
        out.Add(l.get());
    }
    return true;
}

// Grows the mask for a positive distance and shrinks it for a negative one. False means there is
// no shape, either from the start or because the shrink consumed it. A mask that can't be
// outlined, or an offset that fails, returns true with the mask unchanged, so true doesn't prove
// that the shape moved.
bool ColorLayer::offsetShape(double distance, int32_t mode) {
    if (!mask_)
        return false;
    if (distance == 0 || !mask_->canOutline())
        return true;
    const double d = std::fabs(distance);
    ObjGraphic* out = nullptr;
    const double miter = 5.0;
    // The direction travels in its own argument, so the distances are passed as magnitudes, the
    // same for both axes.
    const int code = mask_->offset(
        mode, distance > 0 ? ObjMask::kOffsetGrow : ObjMask::kOffsetShrink, &d, &d, &miter,
        ObjMask::OffsetFlags{.force = true, .sourceItems = ItemCopy::Cloned}, &out);
    if (code == 0 && !out && distance < 0)
        return false; // shrunk away: nothing of the shape is left
    if (code != 0 || !out) {
        Object::Release(out);
        return true;
    }
    out->updateBounds();
    // The layer takes its own hold on the new mask; the reference received from offset is then
    // given up.
    setMask(out);
    Object::Release(out);
    return true;
}
