/*
 * Lets a run of layers act as one: it holds a reference on each step, lifts graphics state and,
 * for colour steps, the clip list up to itself, and answers for the whole run. buildShape unites
 * the steps' outlines into shape_, mostly on demand from queries that need it, while the outline
 * cut to the clips goes into the base class's shape cache. Kind, colour space and paint side come
 * from the first step, colours from an average or from the step that is hit. For output each step
 * writes its own content in order, and the blend adds the traps afterwards.
 */
#include "trapping/blend_layer.h"

#include <algorithm>
#include <cmath>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"

namespace {

} // namespace

BlendLayer::BlendLayer(ObjList& run) : Layer(nullptr, nullptr) {
    steps_ = itemsOf<Layer>(&run);
    if (steps_.empty())
        return;
    const bool colour = steps_[0]->isColorLayer();
    // Has to happen before the loop below clears the list on every step, the first included. Only
    // the first step's list is taken over.
    if (colour)
        setClipList(steps_[0]->clipList());
    // Looks for the first step that has a state and does not overprint on its own side, so that
    // one overprinting step at the start does not decide for the whole blend. If there is none,
    // the first step's state is used, which may be null.
    LayGState* state = nullptr;
    for (Layer* l : steps_)
        if (l->gstate() && !l->overprintsOwnSide()) {
            state = l->gstate();
            break;
        }
    setGState(state ? state : steps_[0]->gstate());
    // Each reference taken here is given back in the destructor. With their clip lists gone,
    // colour steps answer for their unclipped outlines, and the clips are applied once, by the
    // blend.
    for (Layer* l : steps_) {
        l->Retain();
        if (colour)
            l->setClipList(nullptr);
        l->setGState(nullptr);
    }
}

BlendLayer::BlendLayer(const BlendLayer& other)
    : Layer(other), steps_(other.steps_), sameOutline_(other.sameOutline_) {
    // The copy shares the step objects instead of cloning them, so it needs a reference of its own
    // on each to match the release in its destructor.
    for (Layer* l : steps_)
        l->Retain();
    replaceRef(shape_, other.shape_);
}

BlendLayer::~BlendLayer() {
    for (Layer* l : steps_)
        Object::Release(l);
    Object::Release(shape_);
}

// Unites the steps' shapes into shape_ and notes whether the result equals the first step's
// outline. With several steps, a false result leaves the former shape_ in place; with a single
// step, shape_ is replaced in any case.
bool BlendLayer::buildShape() {
    if (steps_.empty())
        return false;
    // A single step needs no union: its clip shape comes with a reference, which shape_ takes
    // over.
    if (steps_.size() == 1) {
        Object::Release(shape_);
        shape_ = steps_[0]->getClipShape(ClipCache::Use);
        sameOutline_ = true;
        return shape_ != nullptr;
    }
    ObjRef<ObjGraphic> total;
    // Unites in groups of 200 and then joins the groups, so a step is united with its group's
    // outline and not with that of the whole run. 450 steps make groups starting at 0, 200 and
    // 400, the last holding 50.
    for (size_t g = 0; g < steps_.size(); g += 200) {
        ObjRef<ObjGraphic> group;
        for (size_t i = g; i < std::min(steps_.size(), g + 200); ++i) {
            ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(steps_[i]->getClipShape(ClipCache::Use));
            if (!s)
                continue;
            ObjRef<ObjGraphic> outline =
                ObjRef<ObjGraphic>::adopt(s->toGraphic(OutlineJoin::Unite));
            if (!outline)
                continue;
            // The items are cloned because this graphic may become the group and later the blend's
            // shape, which must not share items with the step's own outline.
            ObjRef<ObjGraphic> copy =
                ObjRef<ObjGraphic>::adopt(new ObjGraphic(*outline, ItemCopy::Cloned));
            if (!group) {
                group = copy;
                continue;
            }
            ObjGraphic* out = nullptr;
            // On failure the group stays as it was and the loop goes on without this step's
            // outline; a result that came with an error code is released.
            if (group->booleanOp(*copy, ObjGraphic::kUnion, &out) == 0 && out)
                group = ObjRef<ObjGraphic>::adopt(out);
            else
                Object::Release(out);
        }
        if (!group)
            continue;
        if (!total) {
            total = group;
            continue;
        }
        ObjGraphic* out = nullptr;
        const int code = total->booleanOp(*group, ObjGraphic::kUnion, &out);
        if (code != 0 || !out) {
            Object::Release(out);
            // A group that cannot be joined is left out, unless it is the last one, which ends the
            // build. With 450 steps, g = 200 gives 400 and the loop goes on, while g = 400 gives
            // 600 and the method returns false.
            if (g + 200 >= steps_.size())
                return false;
            continue;
        }
        total = ObjRef<ObjGraphic>::adopt(out);
    }
    if (!total)
        return false;
    total->updateBounds();
    // From engine version 48 on, a total that counts as small at 100 by 100 keeps its plain union
    // and skips the offsetting below.
    const bool smallTotal = engineVersion() >= 48 && total->isSmall(100, 100);
    if (total->itemCount() >= 2 && !smallTotal) {
        ObjGraphic* closed = nullptr;
        // The offset outline replaces the union only if the operation succeeds and leaves at least
        // one item; otherwise the union stays, so this step cannot empty the shape.
        if (total->offsetBothWays(20, 10, &closed) && closed->itemCount() > 0) {
            closed->updateBounds();
            total = ObjRef<ObjGraphic>::adopt(closed);
        } else {
            Object::Release(closed);
        }
    }
    ObjRef<ObjMask> first = ObjRef<ObjMask>::adopt(steps_[0]->getClipShape(ClipCache::Use));
    // Compared with the first step alone: a run whose later steps lie inside the first has the
    // same outline, a run of strips side by side has not.
    sameOutline_ = first && total->isSameGeometry(*first, nullptr, 10);
    Object::Release(shape_);
    // The local reference passes to shape_, so no further retain is needed.
    shape_ = total.release();
    return true;
}

bool BlendLayer::isXImage() const {
    return !steps_.empty() && steps_[0]->isXImage();
}

bool BlendLayer::isFlatColor() const {
    return !steps_.empty() && steps_[0]->isFlatColor();
}

PDFCSpace* BlendLayer::getColorSpace() {
    return steps_.empty() ? nullptr : steps_[0]->getColorSpace();
}

bool BlendLayer::isBlackOnly() {
    for (Layer* l : steps_)
        if (!l->isBlackOnly())
            return false;
    // The loop lets an empty run through, so the steps are tested here to answer false for it.
    return !steps_.empty();
}

bool BlendLayer::isContoneTrappable() {
    return !steps_.empty() && steps_[0]->isColorLayer();
}

bool BlendLayer::acceptsTrapFrom(Layer* other) {
    return !steps_.empty() && steps_[0]->isColorLayer() && other && other->isColorLayer() &&
           !other->parent();
}

bool BlendLayer::isThin(double w1, double w2) {
    // Builds the union on first use; if that fails the blend does not count as thin.
    if (!shape_)
        buildShape();
    return shape_ && shape_->isThin(w1, w2);
}

// Hands the caller a box of its own, or null when no step has one. Steps without a box are passed
// over.
ObjRect* BlendLayer::stepsBox() {
    ObjRect* box = nullptr;
    for (Layer* l : steps_) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
        if (!b)
            continue;
        uniteInto(box, *b);
    }
    return box;
}

ObjRect* BlendLayer::getBBox() {
    // getClipShape caches a shape already cut to the clips, so its bounds need no further cutting.
    if (shapeCache())
        return boundsOf(shapeCache());
    // Takes the union if it exists but does not build it just for a box; until then the steps'
    // boxes together give the extent.
    ObjRef<ObjRect> own = ObjRef<ObjRect>::adopt(shape_ ? boundsOf(shape_) : stepsBox());
    return boxWithinClips(own.release());
}

// Answers a shape with a reference for the caller, or null. The cached shape comes first, then the
// union itself if there are no clips, then the union cut to the clips. Only the last of these is
// put in the cache here, and the cache argument is not read.
ObjMask* BlendLayer::getClipShape(ClipCache) {
    if (shapeCache()) {
        shapeCache()->Retain();
        return shapeCache();
    }
    if (!shape_)
        buildShape();
    if (!clipList()) {
        // This reference leaves with the result, while shape_ keeps its own.
        if (shape_)
            shape_->Retain();
        return softMaskedShape(shape_);
    }
    ObjRef<ObjMask> clip = ObjRef<ObjMask>::adopt(Layer::getClipShape(ClipCache::Use));
    if (!clip)
        return nullptr;
    // Without a union the clip shape alone stands for the blend.
    if (!shape_)
        return clip.release();
    ObjGraphic* out = intersectShapes(*clip, *shape_);
    if (!out)
        return nullptr;
    ObjMask* result = softMaskedShape(engineVersion() >= 400 ? simplifyLayerShape(out, 0.05) : out);
    // Two references are needed, one for the cache and one for the caller.
    result->Retain();
    setShapeCache(result);
    return result;
}

bool BlendLayer::hitTest(double x, double y, double tolerance) {
    // An empty optional means the question is still open and the geometry has to decide.
    if (const std::optional<bool> decided = hitBeforeShape(x, y, tolerance))
        return *decided;
    if (shape_)
        return shape_->containsPoint(x, y, tolerance);
    // Until the union exists the steps are asked one by one, which spares building it for a single
    // point.
    for (Layer* l : steps_)
        if (l->hitTest(x, y, tolerance))
            return true;
    return false;
}

bool BlendLayer::clipContainsRect(const ObjRect& rect) {
    if (!shape_)
        buildShape();
    // The base class's test alone could accept a rectangle inside the clips but beside the steps,
    // so the union must hold it too.
    return shape_ && shape_->containsRect(rect, 0.001) && Layer::clipContainsRect(rect);
}

bool BlendLayer::checkTrapColors(FormsAndGroups, TrapColorTest test) {
    PDFCSpace* s = getColorSpace();
    if (!s)
        return false;
    // An indexed space is judged by the space beneath it, so a palette over CMYK passes like CMYK
    // itself.
    PDFCSpace space = throughIndexed(*s);
    const ASInt32 k = space.kind();
    if (k != PDFCSpace::kDeviceCMYK && k != PDFCSpace::kDeviceGray && k != PDFCSpace::kSeparation &&
        k != PDFCSpace::kDeviceN)
        return false;
    // A single clip mask that cannot be outlined rules the whole blend out.
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (!c->canOutline())
            return false;
    // Blends have always tested transparency on the first two flags, the colour and image
    // layers on the last two; kept so that the blends a run traps stay the same.
    if (test.excludeMasks && test.testTransparency &&
        isTransparent({.stroke = true, .upwards = true, .checkBlend = true}))
        return false;
    return true;
}

void BlendLayer::applyClip() {
    if (!clipList())
        return;
    // Uses the steps' box and not getBBox: that one is already cut to the clips, so it would lie
    // within them and say nothing about whether they still cut anything.
    dropClipsHolding(stepsBox());
}

void BlendLayer::releaseCaches() {
    // Reaches the steps only; the blend's united shape_ stays.
    for (Layer* l : steps_)
        l->releaseCaches();
}

bool BlendLayer::overprint() {
    if (!gstate() || steps_.empty())
        return false;
    // The state is the blend's own, but whether its fill or its stroke setting counts depends on
    // the first step.
    return gstate()->overprint(paintSideOf(steps_[0]->isStroke()));
}

bool BlendLayer::setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                              ModeRule modeRule, GrayColour gray, const PDFGState* state) {
    // Stays Off for runs that are not colour steps, so the base class applies the caller's mode
    // rule only to colour runs.
    ModeRule passed = ModeRule::Off;
    if (!steps_.empty() && steps_[0]->isColorLayer()) {
        PDFCSpace* s = steps_[0]->getColorSpace();
        // Read once before the loop, because the first step may be converted to CMYK in it and
        // would then no longer answer gray for the steps after it.
        const bool isGray = s && s->kind() == PDFCSpace::kDeviceGray;
        for (Layer* l : steps_) {
            LayerColor* c = l->getLayerColor();
            if (!c)
                continue;
            // Works on a copy, since a reference-counted colour can have other holders that must
            // not see the change.
            ObjRef<LayerColor> copy = ObjRef<LayerColor>::adopt(new LayerColor(*c));
            if (gray == GrayColour::ToCMYK && isGray)
                copy->convertToCMYK();
            copy->setZeroCMYK(fillOverprint == Overprint::On && modeRule == ModeRule::Applied);
            l->setColor(copy.get());
        }
        passed = modeRule;
    }
    return Layer::setOverprint(table, fillOverprint, strokeOverprint, passed, gray, state);
}

bool BlendLayer::canMerge(Layer* other) {
    // The cast below relies on the isBlendLayer test made here.
    if (!other || !other->isBlendLayer() || !Layer::canMerge(other))
        return false;
    auto* o = static_cast<BlendLayer*>(other);
    // Runs merge pairwise, so they need the same number of steps and each pair must be able to
    // merge.
    if (o->steps_.size() != steps_.size())
        return false;
    for (size_t i = 0; i < steps_.size(); ++i)
        if (!steps_[i]->canMerge(o->steps_[i]))
            return false;
    return true;
}

void BlendLayer::transform(const ObjTrfm& t) {
    // Steps, union, cached shape and clips have to move together, or queries answered from one
    // would disagree with those answered from another.
    for (Layer* l : steps_)
        l->transform(t);
    transformShape(shape_, t);
    transformCacheAndClips(t);
}

LayerColor* BlendLayer::getTrapColor(double x, double y, ImageSample sample) {
    // Goes from the last step back: later steps paint over earlier ones, so the first hit found
    // this way is the colour on top.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if ((*it)->hitTest(x, y, 0.001))
            return (*it)->getTrapColor(x, y, sample);
    if (steps_.empty())
        return Layer::getTrapColor(x, y, sample);
    // A point that hits no step gets the colour of the middle one, index 4 in a run of 9.
    return steps_[steps_.size() / 2]->getTrapColor(x, y, sample);
}

bool BlendLayer::isSmallShape(double wx, double wy) {
    // A cached clipped shape decides alone. Without it, either the unclipped union or the base
    // class can call the blend small.
    if (shapeCache())
        return shapeCache()->isSmall(wx, wy);
    return (shape_ && shape_->isSmall(wx, wy)) || Layer::isSmallShape(wx, wy);
}

int32_t BlendLayer::writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) {
    int32_t total = Layer::writeGlyphShows(buffer, size, op, font);
    if (total < 0)
        return -1;
    for (Layer* l : steps_) {
        // Each step writes behind what is already there: with 40 bytes used of 100 it gets the
        // address 40 further on and a size of 60. One negative result makes the whole call answer
        // -1.
        const int32_t n = l->writeGlyphShows(buffer + total, size - total, op, font);
        if (n < 0)
            return -1;
        total += n;
    }
    return total;
}

// Sorts the steps by their boxes into those near the rectangle and the rest, and averages each set
// apart. The far average is gathered only if the caller gives room for it.
bool BlendLayer::averageColor(const ObjRect* rect, double* values, int32_t* count, double* far) {
    PDFCSpace* s = getColorSpace();
    if (!s)
        return false;
    PDFCSpace space = throughIndexed(*s);
    // Capped at kMaxComponents, the size of the local array; the caller's arrays need room for as
    // many values.
    const int32_t n = std::min(space.components(), int32_t(LayerColor::kMaxComponents));
    *count = n;
    std::fill(values, values + n, 0.0);
    if (far)
        std::fill(far, far + n, 0.0);
    int32_t summed = 0, farCount = 0;
    for (Layer* l : steps_) {
        double v[LayerColor::kMaxComponents] = {};
        // A step without readable values counts for neither average, so it does not pull the
        // result towards zero.
        if (!l->getColorValues(v, nullptr))
            continue;
        bool isNear = true;
        // With no rectangle every step counts as near.
        if (rect) {
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
            // The margin lets neighbouring steps count as well: a rectangle from 100 to 200
            // reaches steps between 50 and 250.
            const ObjRect grown(rect->x0 - 50, rect->y0 - 50, rect->x1 + 50, rect->y1 + 50);
            isNear = b && b->overlapsBy(grown, 0, 0);
        }
        if (isNear) {
            for (int32_t i = 0; i < n; ++i)
                values[i] += v[i];
            ++summed;
        } else if (far) {
            for (int32_t i = 0; i < n; ++i)
                far[i] += v[i];
            ++farCount;
        }
    }
    // Divides by the steps summed, not by the length of the run: 0.2, 0.4 and 0.6 give 0.4. With
    // no near step the values stay zero and the result is false.
    if (summed > 1)
        for (int32_t i = 0; i < n; ++i)
            values[i] /= summed;
    if (far && farCount > 1)
        for (int32_t i = 0; i < n; ++i)
            far[i] /= farCount;
    return summed > 0;
}

bool BlendLayer::getColorValues(double* values, const ObjRect* rect) {
    int32_t n = 0;
    return averageColor(rect, values, &n, nullptr);
}

// The result only tells whether other is a different layer; how the tints came out is told by
// tints.kind.
bool BlendLayer::tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                             WindowPixels, Layer* other) {
    PDFCSpace* s = getColorSpace();
    if (!s)
        return other != this;
    double nearV[LayerColor::kMaxComponents] = {}, farV[LayerColor::kMaxComponents] = {};
    int32_t n = 0;
    averageColor(&rect, nearV, &n, farV);
    const bool colour = !steps_.empty() && steps_[0]->isColorLayer();
    // In overprint mode 1 a zero CMYK component leaves the ink below untouched, so it is marked -1
    // instead of 0. The mark needs the ink to be absent near and far: near 0 with far 0.3 stays 0.
    if (overprint() && colour && s->kind() == PDFCSpace::kDeviceCMYK && gstate() &&
        gstate()->overprintModeOne())
        for (int32_t i = 0; i < n; ++i)
            if (nearV[i] <= 0 && farV[i] <= 0)
                nearV[i] = farV[i] = -1;
    PDFCSpace space = throughIndexed(*s);
    // Kind 3 stands for tints that could not be computed, 2 for a colour run and 1 for another
    // run.
    if (computeTrapTints(table, space, nearV, overprint(), tints))
        tints.kind = colour ? 2 : 1;
    else
        tints.kind = 3;
    return other != this;
}

bool BlendLayer::setTrapColors(TrapColor& table, TrapParams*, LayerTrapColor& tints) {
    PDFCSpace* s = getColorSpace();
    const bool colour = !steps_.empty() && steps_[0]->isColorLayer();
    tints.kind = colour ? 2 : 1;
    tints.inkClass = 0;
    if (!s) {
        tints.fill(table.count(), -1, 3);
        return false;
    }
    PDFCSpace space = throughIndexed(*s);
    const int32_t n = std::min(space.components(), int32_t(LayerColor::kMaxComponents));
    const bool op = overprint();
    const bool modeOne = gstate() && gstate()->overprintModeOne();
    double sum[LayerColor::kMaxComponents] = {};
    for (Layer* l : steps_) {
        LayerColor* c = l->getLayerColor();
        double v[LayerColor::kMaxComponents] = {};
        if (c) {
            // The conversion and the zero marking below serve this sum only, so they are made on a
            // copy and the step keeps its colour.
            ObjRef<LayerColor> copy = ObjRef<LayerColor>::adopt(new LayerColor(*c));
            // Up to engine version 40 gray colours enter the sum as CMYK.
            if (engineVersion() <= 40 && copy->kind() == PDFCSpace::kDeviceGray)
                copy->convertToCMYK();
            copy->setZeroCMYK(op && modeOne);
            copy->GetComponents(v);
        } else if (!l->getColorValues(v, nullptr)) {
            continue;
        }
        for (int32_t i = 0; i < n; ++i)
            sum[i] += v[i];
    }
    if (!steps_.empty())
        for (int32_t i = 0; i < n; ++i)
            sum[i] /= double(steps_.size());
    // The rule of tintsInRect applied to the average of the run: 0.3, 0, 0, 0 becomes 0.3, -1, -1,
    // -1.
    if (op && colour && space.kind() == PDFCSpace::kDeviceCMYK && modeOne)
        for (int32_t i = 0; i < n; ++i)
            if (sum[i] <= 0)
                sum[i] = -1;
    bool chromatic = false;
    if (!computeTrapTints(table, space, sum, op, tints, &chromatic))
        tints.kind = 3;
    else
        tints.kind = colour ? 2 : 1;
    return chromatic;
}

TintSpan BlendLayer::paintedTints(CoatingFilter& filter) {
    TintSpan span;
    for (Layer* l : steps_)
        span.add(l->paintedTints(filter));
    return span;
}

Layer* BlendLayer::tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                        int32_t mode, CoatingFilter& filter) {
    // No colour means this blend gets no layer, so the shape is not built for nothing.
    LayerColor* colour = gradientCoatingColour(flags, overprint(), coating, knockOut, filter);
    if (!colour)
        return nullptr;
    if (!shape_)
        buildShape();
    if (!shape_)
        return nullptr;
    // Distances strictly between -5 and 5 count as none: the new layer takes the union as it is,
    // under the blend's clip list.
    if (distance > -5 && distance < 5)
        return new ColorLayer(colour, shape_, clipList(), nullptr);
    // The knock-out colour changes the area the opposite way: a distance of 20 is passed as -20.
    return coatingOverArea(colour, colour == knockOut ? -distance : distance, mode);
}

bool BlendLayer::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) {
    const bool withTraps = content.withTraps, plain = content.plain;
    bool ok = true;
    for (Layer* l : steps_) {
        // The three calls stop at the first failure, and then neither the later steps nor the
        // traps are written.
        ok = l->beginOutput(buffer, context, {.plain = plain}) &&
             l->writeContent(buffer, context, {.plain = plain}) &&
             l->endOutput(buffer, context, {.plain = plain});
        if (!ok)
            return false;
    }
    // Traps are written once for the whole blend, after the last step, so that no step paints over
    // them.
    if (withTraps)
        ok = writeTraps(buffer, context, {.lowerSide = false});
    return ok;
}

bool BlendLayer::paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) {
    // Paints the clipped outline in one go instead of step by step, since all steps would get the
    // same colour.
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    return paintMaskInColour(shape.get(), buffer, context, colour);
}
