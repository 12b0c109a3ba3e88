/*
 * Answers questions about one flat-coloured shape (what kind of mark it is, its colour, its box
 * and outline on the page) and writes it as page content. Most answers start from mask_ and
 * color_. maskBox and placedOutline carry the mask through the layer's transform, and getClipShape
 * adds clips and soft mask. It keeps most results in the shape cache, which getBBox, boxInto and
 * isSmallShape consult first. Code that changes the mask, clips or transform must therefore drop
 * or move that cache, as setMask and transform do. Boxes and outlines returned by pointer are new
 * references which the caller has to release.
 */
#include "trapping/color_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"

namespace {

// Quarter turns, mirrors and pure shifts keep an axis-aligned box axis-aligned.
bool isSingleBox(ObjMask* m) {
    return m && m->isGraphic() && static_cast<ObjGraphic*>(m)->itemCount() == 1 && m->isRectangle();
}

} // namespace

ColorLayer::ColorLayer(LayerColor* color, ObjMask* mask, ObjList* clips, const ObjTrfm* transform)
    : Layer(clips, transform) {
    replaceRef(color_, color);
    replaceRef(mask_, mask);
    // The mask is shared with the caller, not copied, so bounds worked out here appear on the
    // caller's object as well.
    if (mask_ && !mask_->bounds())
        mask_->updateBounds();
}

// The colour is shared between the two layers while the mask is cloned, so transforming one
// layer's shape leaves the other's alone. The kept tints are not copied; the new layer works out
// its own at the first asking.
ColorLayer::ColorLayer(const ColorLayer& other) : Layer(other) {
    replaceRef(color_, other.color_);
    if (other.mask_) {
        mask_ = other.mask_->clone();
        if (mask_ && !mask_->bounds())
            mask_->updateBounds();
    }
}

ColorLayer::~ColorLayer() {
    Object::Release(color_);
    Object::Release(mask_);
}

bool ColorLayer::isText() const {
    return mask_ && mask_->isText();
}

bool ColorLayer::isFill() const {
    return mask_ && mask_->isGraphic();
}

bool ColorLayer::isStroke() const {
    return mask_ && mask_->isStroke();
}

// Tells whether the clips may cut into the text, by boxes only: the clip box must hold the text
// box, give or take 0.001 on each side. With text from x 10 to 50, a clip from 10.0005 to 60 still
// counts as holding it, one from 10.01 does not.
bool ColorLayer::isClippedText() {
    if (!isText() || !clipList())
        return false;
    ObjRef<ObjRect> clip = ObjRef<ObjRect>::adopt(Layer::getBBox());
    ObjRef<ObjRect> text = ObjRef<ObjRect>::adopt(maskBox());
    // Without both boxes nothing proves that the text is whole, so it counts as clipped.
    if (!clip || !text)
        return true;
    return !(clip->x0 <= text->x0 + 0.001 && clip->y0 <= text->y0 + 0.001 &&
             clip->x1 >= text->x1 - 0.001 && clip->y1 >= text->y1 - 0.001);
}

bool ColorLayer::isType0Text() const {
    return isText() && mask_->isType0Font();
}
bool ColorLayer::isType1Text() const {
    return isText() && mask_->isType1Font();
}
bool ColorLayer::isType3Text() const {
    return isText() && mask_->isType3Font();
}
bool ColorLayer::isTrueTypeText() const {
    return isText() && mask_->isTrueTypeFont();
}
bool ColorLayer::isMMType1Text() const {
    return isText() && mask_->isMMType1Font();
}

// White means no ink in the subtractive spaces and full light in the additive ones, with
// components running from 0 to 10000. CMYK 0 0 0 0 and RGB 10000 10000 10000 are both white;
// pattern colours and other kinds never are.
bool ColorLayer::isWhite() {
    if (!color_)
        return false;
    const int32_t n = color_->count();
    switch (color_->kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        for (int32_t i = 0; i < n; ++i)
            if (color_->component(i) != 0)
                return false;
        return n > 0;
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kDeviceGray:
        for (int32_t i = 0; i < n; ++i)
            if (color_->component(i) != 10000)
                return false;
        return true;
    default:
        return false;
    }
}

bool ColorLayer::isBlackOnly() {
    if (!color_)
        return false;
    switch (color_->kind()) {
    case PDFCSpace::kDeviceCMYK:
        // Negative components pass like zeros here, and the black component itself is not looked
        // at.
        return color_->component(0) <= 0 && color_->component(1) <= 0 && color_->component(2) <= 0;
    case PDFCSpace::kDeviceRGB:
        // Equal red, green and blue make a neutral colour, so RGB 3000 3000 3000 passes like a
        // DeviceGray colour does.
        return color_->component(0) == color_->component(1) &&
               color_->component(1) == color_->component(2);
    case PDFCSpace::kDeviceGray:
        return true;
    case PDFCSpace::kSeparation:
        return color_->space().isSingleColorant("Black");
    default:
        return false;
    }
}

// Registration colour is either CMYK with all four components at 10000 or the All separation at
// full tint; an All separation at 5000 gives false.
bool ColorLayer::isRegistration() {
    if (!color_)
        return false;
    if (color_->kind() == PDFCSpace::kDeviceCMYK) {
        for (int32_t i = 0; i < 4; ++i)
            if (color_->component(i) != 10000)
                return false;
        return true;
    }
    return color_->count() > 0 && color_->component(0) == 10000 &&
           color_->space().isAllSeparation();
}

PDFCSpace* ColorLayer::getColorSpace() {
    return color_ ? &color_->space() : nullptr;
}

bool ColorLayer::hasSameColor(Layer* other) {
    LayerColor* o = other ? other->getLayerColor() : nullptr;
    return o && color_ && color_->isSameColor(*o, {});
}

bool ColorLayer::acceptsTrapFrom(Layer* other) {
    return other && other->isContoneTrappable() && !other->parent();
}

// Only strokes and text can be thin; a filled path gives false whatever its width.
bool ColorLayer::isThin(double w1, double w2) {
    return mask_ && (mask_->isStroke() || mask_->isText()) && mask_->isThin(w1, w2);
}

bool ColorLayer::isStrokeCovered(Layer* other) {
    if (!mask_ || !mask_->isStroke() || !other || other->isBlendLayer())
        return false;
    // Another colour layer is compared through its mask, which spares building its clipped
    // outline; other kinds of layer have to supply their clip shape.
    if (other->isColorLayer()) {
        ObjMask* m = static_cast<ColorLayer*>(other)->mask_;
        return m && mask_->tracesOutlineOf(*m);
    }
    ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(other->getClipShape(ClipCache::Use));
    return s && mask_->tracesOutlineOf(*s);
}

double ColorLayer::fontSize() const {
    return mask_ ? mask_->fontSize() : 0;
}

double ColorLayer::lineWidth() const {
    return mask_ ? mask_->lineWidth() : 0;
}

bool ColorLayer::isInsideRect(bool rects) {
    return mask_ && mask_->allLinesOrRects(rects);
}

// A flat colour has the same tints everywhere, so the rectangle and the pixel window are ignored.
// The tints are filled in even when the result is false, which happens when the layer is asked
// against itself.
bool ColorLayer::tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect&, WindowPixels,
                             Layer* other) {
    keptTrapColors(table, tints);
    return other != this;
}

// Serves the tints from the last asking when every input still matches, and otherwise asks
// setTrapColors again and records the new inputs with the result. An input that setTrapColors
// starts to read without trap settings must join both the comparison and the record, or stale
// tints will be returned.
void ColorLayer::keptTrapColors(TrapColor& table, LayerTrapColor& tints) {
    static_assert(sizeof(KeptTints::components) == LayerColor::kMaxComponents * sizeof(int16_t));
    if (!color_) {
        setTrapColors(table, nullptr, tints);
        return;
    }
    const bool stroke = isStroke(), fill = isFill();
    const int32_t version = engineVersion();
    // The clamp keeps the comparison and the copy below within the 32 slots of
    // KeptTints::components.
    const int32_t count = std::clamp(color_->count(), 0, int32_t(LayerColor::kMaxComponents));
    const int16_t* values = color_->components();
    KeptTints* k = keptTints_.get();
    if (k && k->color.get() == color_ && k->state.get() == gstate() && k->table == &table &&
        k->inkStamp == table.inkStamp() && k->version == version && k->stroke == stroke &&
        k->fill == fill && k->kind == color_->kind() && k->count == count &&
        std::equal(values, values + count, k->components)) {
        // Only kind, inkClass and the tint values are carried over, here and in the storing below;
        // the two places must stay in step.
        tints.kind = k->tints.kind;
        tints.inkClass = k->tints.inkClass;
        tints.tints.assign(k->tints.tints.begin(), k->tints.tints.end());
        return;
    }
    // Without a colour or a matching record the tints come from setTrapColors, and the record is
    // written only afterwards, from the caller's filled result.
    setTrapColors(table, nullptr, tints);
    if (!k) {
        keptTints_ = std::make_unique<KeptTints>();
        k = keptTints_.get();
    }
    // Retaining the new colour and state also releases those of the previous record.
    k->color = ObjRef<LayerColor>::retain(color_);
    k->state = ObjRef<LayGState>::retain(gstate());
    k->kind = color_->kind();
    k->count = count;
    std::copy(values, values + count, k->components);
    k->table = &table;
    k->inkStamp = table.inkStamp();
    k->version = version;
    k->stroke = stroke;
    k->fill = fill;
    k->tints.kind = tints.kind;
    k->tints.inkClass = tints.inkClass;
    k->tints.tints.assign(tints.tints.begin(), tints.tints.end());
}

bool ColorLayer::getColorValues(double* values, const ObjRect*) {
    if (!color_)
        return false;
    color_->GetComponents(values);
    return true;
}

bool ColorLayer::setMask(ObjMask* mask) {
    replaceRef(mask_, mask);
    if (mask_ && !mask_->bounds())
        mask_->updateBounds();
    // The cached shape was built from the old mask; if it stayed, getClipShape and getBBox would
    // go on answering for that one. The kept tints need no such step, since the paint side is part
    // of their comparison.
    dropShapeCache();
    return true;
}

bool ColorLayer::setColor(LayerColor* color) {
    if (!color)
        return false;
    // The layer takes its own copy, so later changes to the caller's colour do not reach it.
    // replaceRef adds the layer's reference before the local one is released at the end of the
    // scope.
    ObjRef<LayerColor> copy = ObjRef<LayerColor>::adopt(new LayerColor(*color));
    replaceRef(color_, copy.get());
    return true;
}

bool ColorLayer::isShapeRectangle() {
    return isSingleBox(mask_);
}

// Stricter than isShapeRectangle, as it asks about the result on the page: the transform must keep
// the box axis-aligned, each clip must be a single box too, and no soft mask may apply. A square
// turned by 45 degrees passes there and fails here.
bool ColorLayer::isRectangle() {
    if (!isSingleBox(mask_))
        return false;
    if (layerTransform() && !isRightAngle(*layerTransform()))
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (!isSingleBox(c))
            return false;
    return !hasSoftMask(false);
}

// Tells whether painting this layer into a soft mask gives values between fully shown and fully
// hidden. Transparency in the graphics state is enough by itself; the colour counts only for a
// luminosity mask.
bool ColorLayer::makesPartialMask(bool luminosity) {
    if (gstate() && gstate()->extGState.isTransparent(BlendModes::Counted))
        return true;
    if (!luminosity || !color_)
        return false;
    // GetComponents fills in fractions here, not the 0 to 10000 scale of component(), and the
    // buffer has room for 32 of them.
    double v[32] = {};
    color_->GetComponents(v);
    double gray;
    PDFCSpace& s = color_->space();
    switch (s.kind()) {
    case PDFCSpace::kDeviceGray:
        gray = v[0];
        break;
    case PDFCSpace::kDeviceRGB:
        gray = rgbToGray(v);
        break;
    case PDFCSpace::kDeviceCMYK:
        gray = cmykToGray(v);
        break;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        double cmyk[4];
        s.toCMYK(v, cmyk);
        gray = cmykToGray(cmyk);
        break;
    }
    default:
        // Any other kind of space has no grey worked out for it, so it counts as partial.
        return true;
    }
    // Greys within 0.01 of either end count as solid: a DeviceGray of 0.5 is partial, one of 0.995
    // is not.
    return gray >= 0.01 && gray <= 0.99;
}

ObjRect* ColorLayer::maskBox() const {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(mask_));
    if (!b)
        return nullptr;
    // The transform is applied to a copy, because changing the box got from boundsOf could alter
    // the mask's own bounds.
    ObjRect* r = new ObjRect(*b);
    if (layerTransform())
        r->transform(*layerTransform());
    return r;
}

bool ColorLayer::boxInto(ObjRect& out) {
    // The shape cache's box, as getBBox gives it; a fill without clips: its mask's box, as
    // maskBox makes it. Read in place: the searches ask for a box of every layer they pass.
    if (shapeCache())
        return maskBoundsInto(shapeCache(), out);
    if (clipList())
        return Layer::boxInto(out);
    if (!maskBoundsInto(mask_, out))
        return false;
    if (layerTransform())
        out.transform(*layerTransform());
    return true;
}

void ColorLayer::prefetchTrapRecords(int stage) const {
    Layer::prefetchTrapRecords(stage);
    // The kept tints are read for every partner a fill is weighed against: their record and
    // its tint values, which lie apart from the layer.
    const KeptTints* k = keptTints_.get();
    // Stage 0 only hands over addresses and follows neither mask_ nor the kept record. The later
    // stage reads through both, so it should run once stage 0 has had time to bring them in, or it
    // waits for the very memory it meant to fetch early.
    if (stage == 0) {
        // A prefetch of a null pointer does not fault, so colour and mask need no test here.
        __builtin_prefetch(color_);
        __builtin_prefetch(mask_);
        if (k) {
            const char* p = reinterpret_cast<const char*>(k);
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64);
            __builtin_prefetch(p + sizeof(KeptTints) - 1);
        }
        return;
    }
    if (mask_ && !shapeCache())
        __builtin_prefetch(mask_->bounds());
    if (k)
        __builtin_prefetch(k->tints.tints.data());
}

ObjRect* ColorLayer::getBBox() {
    if (shapeCache())
        return boundsOf(shapeCache());
    ObjRef<ObjRect> m = ObjRef<ObjRect>::adopt(maskBox());
    // The release passes the reference on to boxWithinClips, which narrows the box to the clips.
    return boxWithinClips(m.release());
}

ObjGraphic* ColorLayer::placedOutline() {
    if (!mask_)
        return nullptr;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(mask_->toGraphic(OutlineJoin::Unite));
    if (!g)
        return nullptr;
    // toGraphic may hand back an object that is in use elsewhere, so the items are cloned before
    // the transform moves them.
    ObjGraphic* copy = new ObjGraphic(*g, ItemCopy::Cloned);
    if (layerTransform())
        copy->transform(*layerTransform(), EmptyItems::Kept);
    copy->updateBounds();
    return copy;
}

// Gives the painted shape on the page, as a new reference on every path that succeeds. There are
// three ways to build it: clips intersected with the placed outline, a transformed clone of the
// mask, or the mask itself when there is neither clip nor transform. A soft mask is applied last.
ObjMask* ColorLayer::getClipShape(ClipCache cache) {
    if (shapeCache()) {
        shapeCache()->Retain();
        return shapeCache();
    }
    ObjMask* result = nullptr;
    if (clipList()) {
        ObjRef<ObjMask> clip = ObjRef<ObjMask>::adopt(Layer::getClipShape(cache));
        // The outline has to be placed on the page first, since it is intersected with the clips
        // there and not in the layer's own coordinates.
        ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(placedOutline());
        if (!clip || !outline)
            return nullptr;
        result = intersectShapes(*clip, *outline);
        if (!result)
            return nullptr;
    } else if (layerTransform()) {
        if (!mask_)
            return nullptr;
        // Transforming mask_ itself would move the layer, and would do so again at each call, so a
        // clone is transformed.
        ObjMask* c = mask_->clone();
        if (!c)
            return nullptr;
        c->transform(*layerTransform(), EmptyItems::Kept);
        c->updateBounds();
        result = c;
    } else {
        if (!mask_)
            return nullptr;
        mask_->Retain();
        ObjMask* masked = softMaskedShape(mask_);
        // A mask that comes back unchanged is returned without being cached; the Retain above is
        // the caller's reference.
        if (masked == mask_)
            return masked;
        masked->Retain();
        setShapeCache(masked);
        return masked;
    }
    if (engineVersion() >= 400)
        result = simplifyLayerShape(result, 0.05);
    result = softMaskedShape(result);
    // One reference goes to the cache and one to the caller.
    result->Retain();
    setShapeCache(result);
    return result;
}

bool ColorLayer::hitTest(double x, double y, double tolerance) {
    // hitBeforeShape may settle the matter either way; the outline is tested only when it leaves
    // the answer open.
    if (const std::optional<bool> decided = hitBeforeShape(x, y, tolerance))
        return *decided;
    return mask_ && maskHoldsPoint(*mask_, layerTransform(), x, y, tolerance);
}

bool ColorLayer::clipContainsRect(const ObjRect& rect) {
    if (!mask_)
        return false;
    // The rectangle comes in page coordinates, so a copy is taken back through the transform to
    // meet the mask in its own. The base class gets the untouched rectangle for the clips.
    ObjRect r(rect);
    if (const ObjTrfm* t = layerTransform())
        r.transformInverse(*t);
    return mask_->containsRect(r, 0.001) && Layer::clipContainsRect(rect);
}

void ColorLayer::applyClip() {
    if (!clipList())
        return;
    dropClipsHolding(maskBox());
}

bool ColorLayer::overlapsClip(Layer* other, double tolerance) {
    if (!mask_ || !other)
        return false;
    ObjRef<ObjMask> theirs = ObjRef<ObjMask>::adopt(other->getClipShape(ClipCache::Use));
    return overlapsShape(theirs.get(), tolerance);
}

bool ColorLayer::overlapsShape(ObjMask* theirs, double tolerance) {
    if (!mask_ || !theirs)
        return false;
    if (!theirs->bounds())
        theirs->updateBounds();
    // With neither clips nor transform the mask already lies in page coordinates and can be
    // measured directly, without asking for a clip shape.
    if (!clipList() && !layerTransform())
        return mask_->isNear(*theirs, tolerance);
    ObjRef<ObjMask> mine = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    if (!mine)
        return false;
    if (!mine->bounds())
        mine->updateBounds();
    return mine->isNear(*theirs, tolerance);
}

void ColorLayer::releaseCaches() {}

// Merging needs like colours first, with unset inks equal to zero ones and different spaces
// compared through CMYK. Then the shapes must agree within 10: the bare masks when the base class
// finds the layers compatible, otherwise the finished shapes on the page.
bool ColorLayer::canMerge(Layer* other) {
    if (!other || !other->isColorLayer())
        return false;
    auto* o = static_cast<ColorLayer*>(other);
    if (!color_ || !o->color_ ||
        !color_->isSameColor(*o->color_, {.zeroIsUnset = true, .viaCMYK = true}))
        return false;
    if (Layer::canMerge(other))
        return mask_ && o->mask_ && mask_->isSameGeometry(*o->mask_, nullptr, 10);
    ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjMask> b = ObjRef<ObjMask>::adopt(o->getClipShape(ClipCache::Use));
    return a && b && a->isSameGeometry(*b, nullptr, 10);
}

// The mask and the cached shape with the clips are moved together; moving only one of them would
// leave getBBox and the mask disagreeing.
void ColorLayer::transform(const ObjTrfm& t) {
    transformShape(mask_, t);
    transformCacheAndClips(t);
}

bool ColorLayer::isSmallShape(double wx, double wy) {
    if (shapeCache())
        return shapeCache()->isSmall(wx, wy);
    // Before a shape is cached, either a small mask or the base class's own test is enough.
    return (mask_ && mask_->isSmall(wx, wy)) || Layer::isSmallShape(wx, wy);
}

// Overprint on the side being painted, transparency in the state, a pattern colour or a
// transparent parent each let something below show through, and each gives false.
bool ColorLayer::isOpaque() {
    if (gstate()) {
        if (gstate()->overprint(paintSideOf(isStroke())) ||
            gstate()->extGState.isTransparent(BlendModes::Counted))
            return false;
    }
    if (color_ && color_->kind() == PDFCSpace::kPattern)
        return false;
    if (!parent())
        return true;
    return !parent()->isTransparent({.stroke = true, .upwards = true, .checkBlend = true});
}

bool ColorLayer::isValid() {
    return mask_ && mask_->canOutline() && Layer::isValid();
}

// Appends this text's strings after whatever the base class wrote and returns the total length, or
// -1 when either step fails. If the base writes 10 bytes into a buffer of 100, the text gets the
// remaining 90.
int32_t ColorLayer::writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) {
    int32_t n = Layer::writeGlyphShows(buffer, size, op, font);
    if (n < 0)
        return -1;
    if (mask_ && mask_->isText()) {
        const int32_t m = static_cast<ObjText*>(mask_)->writeStrings(buffer + n, size - n, op, font);
        if (m < 0)
            return -1;
        n += m;
    }
    return n;
}

bool ColorLayer::isTooComplex(int32_t maxItems, int32_t maxPoints) {
    return mask_ && mask_->exceedsLimits(maxItems, maxPoints);
}

// Starts from the mask's output bounds, not from the plain bounds maskBox uses, and cuts them to
// the clip box. Null means there is no mask, no box, or nothing left inside the clips.
ObjRect* ColorLayer::getShapeBBox() {
    if (!mask_)
        return nullptr;
    if (!mask_->bounds())
        mask_->updateBounds();
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(mask_->getOutputBounds());
    if (!b)
        return nullptr;
    ObjRef<ObjRect> r = ObjRef<ObjRect>::adopt(new ObjRect(*b));
    if (layerTransform())
        r->transform(*layerTransform());
    if (clipList()) {
        ObjRef<ObjRect> c = ObjRef<ObjRect>::adopt(Layer::getBBox());
        if (!c || !r->intersect(*c))
            return nullptr;
    }
    return r.release();
}

int32_t ColorLayer::rotationDegrees() {
    if (!mask_ || !mask_->isText())
        return 0;
    // Only the transform pending on the text itself is read; the layer's own transform plays no
    // part.
    const ObjTrfm* t = mask_->pendingTransform();
    if (!t || t->_shift)
        return 0;
    int32_t d = int32_t(t->getRotation() * 180 / M_PI + 0.5);
    // The second modulo brings negative angles into 0 to 359: -90 becomes 270.
    return ((d % 360) + 360) % 360;
}

bool ColorLayer::centre(double* x, double* y) {
    if (mask_ && mask_->isText() && static_cast<ObjText*>(mask_)->anchorPoint(x, y))
        return true;
    return Layer::centre(x, y);
}

bool ColorLayer::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) {
    const bool withTraps = content.withTraps;
    // A layer with nothing to paint counts as written, so that the caller goes on with the rest of
    // the page.
    if (!mask_ || !color_)
        return true;
    if (!buffer.ensureRoom(200))
        return false;
    const bool stroke = mask_->isStroke();
    // A trap colour that leaves inks unset (small black, black text and strokes under the
    // black rules) prints over what lies below.
    // Their process zeros must not knock out either: overprint mode 1.
    bool op, unsetInks = false;
    if (gstate()) {
        int32_t present = 0;
        if (trapInfo())
            for (int16_t t : trapInfo()->tints.tints)
                present += t >= 0;
        // Negative tints mark unset inks. With four inks and tints of -1, -1, -1 and 10000, one is
        // present, 1 < 4, and the layer overprints whatever its state says.
        unsetInks = trapInfo() && present < context.inkCount();
        op = unsetInks || gstate()->overprint(paintSideOf(stroke));
    } else {
        // A layer without a state of its own follows the overprint settings of the output.
        op = stroke ? context.state().strokeOverprint : context.state().fillOverprint;
    }
    const bool opm = unsetInks || (gstate() && gstate()->overprintModeOne());
    // The steps run in this order and stop at the first failure; traps are written only after the
    // object itself went out whole.
    bool ok = mask_->beginOutput(buffer, context, {.fill = true}, 0) &&
              mask_->writePainted(buffer, context, *color_,
                                  {.fill = true, .overprint = op, .overprintMode = opm}) &&
              mask_->endOutput(buffer, context, {.fill = true}) &&
              mask_->writeOutlinedWords(buffer, context);
    if (ok && withTraps)
        ok = writeTraps(buffer, context, {.lowerSide = false});
    return ok;
}

bool ColorLayer::paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) {
    return paintMaskInColour(mask_, buffer, context, colour);
}

bool ColorLayer::isSameAs(Layer* other, Likeness likeness) {
    const bool strict = likeness == Likeness::Strict;
    if (!other || !other->isColorLayer())
        return false;
    auto* o = static_cast<ColorLayer*>(other);
    if (!color_ || !o->color_ ||
        !color_->isSameColor(*o->color_, {.zeroIsUnset = !strict, .viaCMYK = !strict}))
        return false;
    return mask_ && o->mask_ && mask_->isSameGeometry(*o->mask_, nullptr, strict ? 0.5 : 10);
}
