/*
 * Implements the part of a page layer that does not depend on its kind: the clip list, graphics
 * state, transform, cached shape and trap record, and the questions other code asks about them.
 * Clips, states and trap records are reference counted and can be shared between layers, so
 * setters swap references, while transforms and some clip steps change shared objects in place.
 * Boxes and outlines come from the cached shape when there is one, else from intersecting the
 * clips, so changes to clips drop that cache. The transparency, overprint and colour questions
 * build on those answers, down to the test whether the layers painted next hide this one.
 */
#include "trapping/layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "color/s_col_table.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_text.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/cont_mod.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"

namespace {

// A transform with any rotation or scale fails on the _shift flag, whatever its offsets. With
// within 0.5 a shift of (0.3, -0.4) passes; with 0.01 it does not.
bool isNegligibleShift(const ObjTrfm& t, double within) {
    return t._shift && std::fabs(t.tx) <= within && std::fabs(t.ty) <= within;
}

} // namespace

ObjMask* simplifyLayerShape(ObjMask* shape, double) {
    // The shapes of the layer model are normalised graphics already: their outline points are
    // whole micrometres, so a simplification below one micrometre changes nothing.
    return shape;
}

// The copy gets its own list and its own transform, so adding a clip or concatenating a transform
// leaves the source alone. The clip shapes themselves stay common to both, and
// transformCacheAndClips moves shapes in place, so moving one layer's clips also moves the
// other's.
Layer::Layer(const Layer& other) : Object(other) {
    replaceRef(gstate_, other.gstate_);
    if (other.clipList_) {
        clipList_ = new ObjList();
        clipList_->appendAll(*other.clipList_);
    }
    if (other.transform_)
        transform_ = new ObjTrfm(*other.transform_);
}

// An empty list is stored as no list, because getBBox answers null without clips and
// boxWithinClips treats a list that is present as a limit.
Layer::Layer(ObjList* clips, const ObjTrfm* t) {
    if (clips && clips->count() > 0) {
        clipList_ = new ObjList();
        clipList_->appendAll(*clips);
    }
    if (t && !isNegligibleShift(*t, 0.01))
        transform_ = new ObjTrfm(*t);
}

// The five counted members are released here. The previous, next and parent links are plain
// pointers that the layer does not own, so they are left alone.
Layer::~Layer() {
    Object::Release(clipList_);
    Object::Release(transform_);
    Object::Release(shapeCache_);
    Object::Release(trapInfo_);
    Object::Release(gstate_);
}

// Takes over the caller's reference, unlike setGState and setTrapInfo, which retain their own.
// Passing a borrowed shape here would release it once too often later.
void Layer::setShapeCache(ObjMask* shape) {
    Object::Release(shapeCache_);
    shapeCache_ = shape;
}

void Layer::clearTransform() {
    Object::Release(transform_);
    transform_ = nullptr;
    dropShapeCache();
}

void Layer::dropShapeCache() {
    setShapeCache(nullptr);
}

// Adds to the list in place and relies on the list to retain the shape. After shareState the list
// may also belong to the previous layer, which would then gain the clip too, so clips belong in
// before the state is shared.
void Layer::addClip(ObjMask* shape) {
    if (!shape)
        return;
    if (!clipList_)
        clipList_ = new ObjList();
    clipList_->Add(shape);
    dropShapeCache();
}

void Layer::addClipRect(const ObjRect& rect) {
    // The adopted reference ends with this function; the clip list's own reference keeps the
    // graphic alive.
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(rect));
    g->updateBounds();
    addClip(g.get());
}

void Layer::setGState(LayGState* state) {
    replaceRef(gstate_, state);
}

void Layer::setTrapInfo(TrapInfo* info) {
    replaceRef(trapInfo_, info);
}

// Replaces the list instead of editing it, so layers that shared the old one keep their clips. An
// empty list is stored as null, as in the constructor.
void Layer::setClipList(ObjList* clips) {
    ObjList* keep = clips && clips->count() > 0 ? clips : nullptr;
    replaceRef(clipList_, keep);
    dropShapeCache();
}

// Needs the link to the previous layer to be set already; without it a new state is built and the
// clip list stays the layer's own.
void Layer::shareState(const PDFGState& state) {
    if (prev_ && prev_->gstate_ && prev_->gstate_->matchesState(state)) {
        setGState(prev_->gstate_);
    } else {
        ObjRef<LayGState> g = ObjRef<LayGState>::adopt(new LayGState(state));
        setGState(g.get());
    }
    // Sharing the list object, not just equal contents, is what lets sameClipList answer on its
    // first comparison and transformCacheAndClips see that the shapes were already moved.
    if (clipList_ && prev_ && prev_->clipList_ && prev_->clipList_ != clipList_ &&
        prev_->clipList_->count() == clipList_->count()) {
        // The comparison is by shape object and by order, so two equal outlines held as separate
        // objects do not lead to sharing.
        const auto a = itemsOf<Object>(clipList_);
        const auto b = itemsOf<Object>(prev_->clipList_);
        if (a == b)
            replaceRef(clipList_, prev_->clipList_);
    }
}

// Goes from cheap to costly: the same list, the same shape objects in the same order, then
// geometry pair by pair. Lists of different length fail even if their intersections agree, and so
// do the same outlines in another order.
bool Layer::sameClipList(const Layer& other, ClipMatch match) const {
    if (clipList_ == other.clipList_)
        return true;
    if (!clipList_ || !other.clipList_ || clipList_->count() != other.clipList_->count())
        return false;
    const auto a = itemsOf<ObjMask>(clipList_);
    const auto b = itemsOf<ObjMask>(other.clipList_);
    if (a == b)
        return true;
    if (match == ClipMatch::SameShapes)
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !a[i]->isSameGeometry(*b[i], nullptr, 10))
            return false;
    return true;
}

bool Layer::sameGState(const Layer& other, PDFGSExtParams::Ignored ignored) const {
    if (gstate_ == other.gstate_)
        return true;
    if (!gstate_ || !other.gstate_)
        return false;
    return gstate_->isEqual(*other.gstate_, ignored);
}

// A missing transform counts as the identity, so it matches a shift of up to 0.5 micrometres in
// each direction but no rotation or scale.
bool Layer::sameTransform(const Layer& other) const {
    const ObjTrfm* a = transform_;
    const ObjTrfm* b = other.transform_;
    if (!a && !b)
        return true;
    if (a && b)
        return a->equalsWithin(*b, 0.5);
    return isNegligibleShift(a ? *a : *b, 0.5);
}

Layer* Layer::root() {
    Layer* l = this;
    while (l->parent_)
        l = l->parent_;
    return l;
}

bool Layer::overprintsOwnSide() const {
    return gstate_ && gstate_->overprint(paintSideOf(isStroke()));
}

// Looks through the later siblings, then those of each ancestor in turn. A sibling without a leaf
// gives null from firstLeaf and is passed over. The search starts beside this layer, so called on
// a group it skips the group's own content.
Layer* Layer::nextLeaf() {
    for (Layer* l = this; l; l = l->parent_) {
        for (Layer* n = l->next_; n; n = n->next_)
            if (Layer* leaf = n->firstLeaf())
                return leaf;
    }
    return nullptr;
}

Layer* Layer::previousLeaf() {
    for (Layer* l = this; l; l = l->parent_) {
        for (Layer* p = l->prev_; p; p = p->prev_)
            if (Layer* leaf = p->lastLeaf())
                return leaf;
    }
    return nullptr;
}

// Intersects the clips one after another, starting from the outline of the first. Null can mean no
// clips, a shape without an outline, a failed operation or an empty result, so callers cannot tell
// an empty clip from a failure. The result is a new reference with its bounds set.
ObjGraphic* Layer::combineClips() {
    if (!clipList_ || clipList_->count() == 0)
        return nullptr;
    const auto clips = itemsOf<ObjMask>(clipList_);
    ObjRef<ObjGraphic> acc = ObjRef<ObjGraphic>::adopt(clips[0]->toGraphic(OutlineJoin::Unite));
    for (size_t i = 1; i < clips.size() && acc; ++i) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(clips[i]->toGraphic(OutlineJoin::Unite));
        if (!g)
            return nullptr;
        ObjGraphic* out = nullptr;
        if (acc->booleanOp(*g, ObjGraphic::kIntersect, &out) != 0 || !out) {
            Object::Release(out);
            return nullptr;
        }
        acc = ObjRef<ObjGraphic>::adopt(out);
    }
    if (!acc || acc->itemCount() == 0)
        return nullptr;
    acc->updateBounds();
    return acc.release();
}

ObjRect* Layer::boxWithinClips(ObjRect* own) {
    ObjRef<ObjRect> o = ObjRef<ObjRect>::adopt(own);
    // Without clips the layer's own box is the answer, and the reference taken over is handed
    // straight back.
    if (!clipList_)
        return o.release();
    // The qualified call asks for the base box; a kind whose getBBox override uses this method
    // would otherwise call itself without end.
    ObjRef<ObjRect> c = ObjRef<ObjRect>::adopt(Layer::getBBox());
    if (!c || !o)
        return nullptr;
    ObjRect* r = new ObjRect(*c);
    if (!r->intersect(*o)) {
        Object::Release(r);
        return nullptr;
    }
    return r;
}

bool Layer::boxInto(ObjRect& out) {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    if (!b)
        return false;
    out = *b;
    return true;
}

void Layer::prefetchTrapInfo() const {
    // A prefetch is a hint that does not fault on a bad address, so a null state needs no test.
    // The trap record does, because addresses of its members are formed below.
    __builtin_prefetch(gstate_);
    if (!trapInfo_)
        return;
    // What the pair decisions read of the record: its first 64 bytes (number, tints, flags,
    // mark), whatever lines they lie in, and the see-through layer and trappable flag.
    const char* p = reinterpret_cast<const char*>(trapInfo_);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 63);
    __builtin_prefetch(&trapInfo_->seeThrough);
    __builtin_prefetch(&trapInfo_->trappable);
}

// Stage 1 reads pointers stored inside the trap record and the cached shape. Without stage 0 some
// layers earlier, those reads would themselves wait for memory and the gain would be lost.
void Layer::prefetchTrapRecords(int stage) const {
    if (stage == 0) {
        prefetchTrapInfo();
        __builtin_prefetch(shapeCache_);
        return;
    }
    if (trapInfo_)
        __builtin_prefetch(trapInfo_->tints.tints.data());
    if (shapeCache_)
        __builtin_prefetch(shapeCache_->bounds());
}

// Intersects bounding boxes without building outlines, so the box may be larger than the area the
// clips really leave. Null means that there are no clips, that a box is missing or that the boxes
// do not meet. The returned box belongs to the caller.
ObjRect* Layer::getBBox() {
    if (shapeCache_)
        return boundsOf(shapeCache_);
    if (!clipList_ || clipList_->count() == 0)
        return nullptr;
    const auto clips = itemsOf<ObjMask>(clipList_);
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(boundsOf(clips[0]));
    if (!box)
        return nullptr;
    if (clips.size() == 1)
        return box.release();
    ObjRef<ObjRect> acc = ObjRef<ObjRect>::adopt(new ObjRect(*box));
    for (size_t i = 1; i < clips.size(); ++i) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(clips[i]));
        if (!b || !acc->intersect(*b))
            return nullptr;
    }
    return acc.release();
}

// Each path that gives a shape gives a reference to release. With one clip, or from the cache,
// that is the stored object itself, so changing it in place changes the layer.
ObjMask* Layer::getClipShape(ClipCache cache) {
    if (cache == ClipCache::Use && shapeCache_) {
        shapeCache_->Retain();
        return shapeCache_;
    }
    if (!clipList_ || clipList_->count() == 0)
        return nullptr;
    const auto clips = itemsOf<ObjMask>(clipList_);
    if (clips.size() == 1) {
        clips[0]->Retain();
        return clips[0];
    }
    ObjGraphic* combined = combineClips();
    if (!combined)
        return nullptr;
    bool text = false;
    for (ObjMask* c : clips)
        text = text || c->isText();
    // A text clip has to stay in the list as text, because writeGlyphShows writes strings from the
    // text shapes it finds there. The list is edited in place, so a layer sharing it gets the
    // combined shape too.
    if (!text) {
        // Later calls take the single intersection.
        clipList_->clear(true);
        clipList_->Add(combined);
    }
    return combined;
}

// Judges the layer's gray value against the threshold, 1 being white, and returns the shape as a
// new reference. A layer without colour values gets the background value 1.0 and so passes any
// threshold up to 1.
ObjMask* Layer::lightShape(bool* light, double threshold, CosObj adjust, const ObjRect*) {
    ObjMask* shape = getClipShape(ClipCache::Use);
    if (!shape) {
        *light = false;
        return nullptr;
    }
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(shape));
    double value = b ? blendValue(*b, 1.0, BlendSource::Colour) : 1.0;
    // The adjusting function is used only when it maps one number to one number; if it cannot be
    // created or evaluated, the plain gray value stands.
    if (pdfIsDictOrStream(adjust)) {
        std::unique_ptr<PDFFunc> f(PDFFunc::create(adjust));
        if (f && f->inputs() == 1 && f->outputs() == 1) {
            double out = value;
            if (f->evaluate(&value, &out))
                value = out;
        }
    }
    *light = threshold <= value;
    return shape;
}

// A point must lie in each clip, since the clips act as an intersection. With no clips nothing can
// fail, so the answer is true.
bool Layer::hitTest(double x, double y, double tolerance) {
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (!c->containsPoint(x, y, tolerance))
            return false;
    return true;
}

// Three answers: true or false when the cached shape or the clips settle the point, and no value
// when the point is inside the clips and the kind must test its own shape. The qualified call
// avoids coming back here through an override.
std::optional<bool> Layer::hitBeforeShape(double x, double y, double tolerance) {
    if (shapeCache())
        return shapeCache()->containsPoint(x, y, tolerance);
    if (!Layer::hitTest(x, y, tolerance))
        return false;
    return std::nullopt;
}

bool Layer::clipContainsRect(const ObjRect& rect) {
    // A soft mask, also one on an ancestor, can hide part of the rectangle whatever the clip
    // outlines say, so it rules the answer out first.
    if (hasSoftMask(true))
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (!c->containsRect(rect, 0.001))
            return false;
    return true;
}

bool Layer::hasSameClip(Layer* other) {
    ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjMask> b =
        ObjRef<ObjMask>::adopt(other ? other->getClipShape(ClipCache::Use) : nullptr);
    // Null stands for no clips as well as for an intersection that failed or came out empty, so
    // two such layers compare as having the same clip.
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return a->isSameGeometry(*b, nullptr, 10);
}

bool Layer::overlapsClip(Layer* other, double tolerance) {
    ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjMask> b =
        ObjRef<ObjMask>::adopt(other ? other->getClipShape(ClipCache::Use) : nullptr);
    if (!a || !b)
        return false;
    // The nearness test works on shapes whose bounds are known, so missing ones are computed
    // first.
    if (!a->bounds())
        a->updateBounds();
    if (!b->bounds())
        b->updateBounds();
    return a->isNear(*b, tolerance);
}

// Each text clip writes behind the bytes of the one before it, with the room left as its limit. On
// -1 the buffer may already hold the strings of earlier clips, so its content must then be
// discarded.
int32_t Layer::writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) {
    int32_t total = 0;
    for (ObjMask* c : itemsOf<ObjMask>(clipList_)) {
        if (!c->isText())
            continue;
        const int32_t n =
            static_cast<ObjText*>(c)->writeStrings(buffer + total, size - total, op, font);
        if (n < 0)
            return -1;
        total += n;
    }
    return total;
}

// The new transform applies after the one already held. The cache and the clips are moved as well,
// since they are held as shapes already placed on the page.
void Layer::transform(const ObjTrfm& t) {
    if (transform_)
        transform_->concat(t, ObjTrfm::Applied::After);
    else
        transform_ = new ObjTrfm(t);
    transformCacheAndClips(t);
}

void transformShape(ObjMask* shape, const ObjTrfm& t) {
    if (shape) {
        shape->transform(t, EmptyItems::Kept);
        shape->updateBounds();
    }
}

ObjGraphic* intersectShapes(ObjMask& clip, ObjMask& shape) {
    ObjRef<ObjGraphic> a = ObjRef<ObjGraphic>::adopt(clip.toGraphic(OutlineJoin::Unite));
    ObjRef<ObjGraphic> b = ObjRef<ObjGraphic>::adopt(shape.toGraphic(OutlineJoin::Unite));
    ObjGraphic* out = nullptr;
    if (!a || !b || a->booleanOp(*b, ObjGraphic::kIntersect, &out) != 0 || !out) {
        Object::Release(out);
        return nullptr;
    }
    out->updateBounds();
    return out;
}

PDFCSpace throughIndexed(const PDFCSpace& space) {
    PDFCSpace out(space);
    if (out.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (out.getAlternate(base))
            out.CopyFrom(base);
    }
    return out;
}

// Clips that each contain the whole painted box cut nothing away, so they can go. One that does
// not contain it keeps the full list. The box is released on each path.
void Layer::dropClipsHolding(ObjRect* covered) {
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(covered);
    if (!box)
        return;
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (!c->containsRect(*box, 0.001))
            return;
    setClipList(nullptr);
}

void Layer::transformCacheAndClips(const ObjTrfm& t) {
    if (shapeCache_) {
        shapeCache_->transform(t, EmptyItems::Kept);
        shapeCache_->updateBounds();
    }
    // When the previous layer holds the same list, that layer has already moved it. With
    // neighbours A, B and C on one list, A moves the clips while B and C skip them. This needs the
    // layers to be transformed together and in order; moving B alone would leave its clips where
    // they were.
    if (clipList_ && !(prev_ && prev_->clipList_ == clipList_))
        for (ObjMask* c : itemsOf<ObjMask>(clipList_)) {
            c->transform(t, EmptyItems::Kept);
            c->updateBounds();
        }
}

bool Layer::isProcessColor() {
    PDFCSpace* s = getColorSpace();
    if (!s)
        return true;
    PDFCSpace space(*s);
    // An Indexed or Pattern space is judged by the space beneath it, if it has one. Only a DeviceN
    // result is then asked about its inks; the other kinds, and a layer without a space, count as
    // process colour.
    if (space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern) {
        PDFCSpace base;
        if (space.getAlternate(base))
            space.CopyFrom(base);
    }
    if (space.kind() == PDFCSpace::kDeviceN)
        return space.isProcess();
    return true;
}

// The space naming the ink is not enough: a flat colour must also paint it at 0.005 or more. A
// layer without a flat colour, such as an image, counts as using the ink because its values are
// not looked at here.
bool Layer::usesColorant(ASAtom ink, PDFCSpace::AllColorant all) {
    PDFCSpace* s = getColorSpace();
    if (!s || !s->usesInk(ink, all, CosNewNull()))
        return false;
    if (all == PDFCSpace::AllColorant::Ignored && s->isAllSeparation())
        return false;
    LayerColor* c = getLayerColor();
    if (!c)
        return true;
    return c->isCoverageInRange(ASAtomGetString(ink), 0.005, 1.0);
}

bool Layer::inksInTable(SColTable* table) {
    PDFCSpace* s = getColorSpace();
    if (!table || !s)
        return false;
    ASAtom names[PDFCSpace::kMaxComponents];
    if ((s->IsSeparationOrDeviceN() || s->isCMYK() || s->isGray()) && s->getColorants(names)) {
        for (int i = 0; i < s->components(); ++i) {
            const char* n = names[i] == ASAtomNull ? "" : ASAtomGetString(names[i]);
            // The colorant None paints nothing, so it needs no entry in the table.
            if (std::strcmp(n, "None") != 0 && !table->contains(n))
                return false;
        }
        return true;
    }
    // RGB and Lab colours name no inks of the table themselves and are separated into the four
    // process inks, so all four must be present.
    if (s->kind() == PDFCSpace::kDeviceRGB || s->kind() == PDFCSpace::kLab)
        return table->contains("Cyan") && table->contains("Magenta") &&
               table->contains("Yellow") && table->contains("Black");
    return false;
}

int32_t Layer::rotationDegrees() {
    if (!transform_ || transform_->_shift)
        return 0;
    // Adding 0.5 before the cut to an integer rounds positive angles: 89.7 degrees becomes 90. An
    // angle of 359.8 gives 360, which the last step turns into 0.
    int32_t d = int32_t(transform_->getRotation() * 180 / M_PI + 0.5);
    if (d < 0)
        d += 360;
    if (d > 360)
        d -= 360;
    if (d == 360)
        d = 0;
    return d;
}

// Mixes by area: the share is how much of the rectangle the layer's box covers, not its outline.
// For a rectangle of 2000 by 1000 half covered by the box, share is 0.5; with background 1 and
// value 0.2 the result is 0.5 + 0.1 = 0.6.
double Layer::blendValue(const ObjRect& rect, double background, BlendSource source) {
    const bool useColor = source == BlendSource::Colour;
    double values[PDFCSpace::kMaxComponents] = {};
    PDFCSpace* space = getColorSpace();
    if (useColor && (!space || !getColorValues(values, nullptr)))
        return background;
    double share = 0;
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    if (b) {
        ObjRect i(*b);
        // Sides are taken in millimetres before multiplying. A rectangle without area would divide
        // by zero, so it leaves the share at 0 and the result is the background.
        const double ra = (rect.x1 - rect.x0) / 1000 * ((rect.y1 - rect.y0) / 1000);
        if (i.intersect(rect) && ra > 0)
            share = (i.x1 - i.x0) / 1000 * ((i.y1 - i.y0) / 1000) / ra;
    }
    double value;
    if (!useColor) {
        value = opacity(rect, StateSoftMask::Counted);
    } else {
        switch (space->kind()) {
        case PDFCSpace::kDeviceCMYK:
            value = cmykToGray(values);
            break;
        case PDFCSpace::kDeviceRGB:
            value = rgbToGray(values);
            break;
        case PDFCSpace::kDeviceGray:
            value = values[0];
            break;
        default: {
            double cmyk[4];
            space->toCMYK(values, cmyk);
            value = cmykToGray(cmyk);
            break;
        }
        }
    }
    return (1 - share) * background + value * share;
}

// Reports transparency for one side's alpha, unlike isOpaque, which takes the state's quick test
// for both sides. Alpha from 0.99 up counts as opaque, so 0.995 passes and 0.98 does not.
bool Layer::isTransparent(TransparencyTest test) {
    // Most states set none of the entries read below (the state's own quick test tells so
    // without reading them): asked of every neighbour of every layer on a crowded page.
    if (gstate_ && gstate_->extGState.isTransparent(test.checkBlend ? BlendModes::Counted
                                                                    : BlendModes::Ignored)) {
        const PDFGSExtParams& e = gstate_->extGState;
        if (test.checkBlend && e.hasBlendMode()) {
            const ASAtom bm = e.getBlendMode();
            if (bm != ASAtomFromString("Normal") && bm != ASAtomFromString("Compatible"))
                return true;
        }
        if (e.getAlpha(paintSideOf(test.stroke)) < 0.99)
            return true;
        if (e.hasSoftMask()) {
            // Before engine version 400 the mere presence of a soft mask makes the layer
            // transparent. From 400 on, the parsed group decides whether the mask hides anything;
            // without a parsed group the mask counts.
            if (engineVersion() < 400)
                return true;
            CosObj sm = e.object(PDFGSExtParams::kSMask);
            const bool luminosity = pdfNameIs(dictGet(sm, "S"), "Luminosity");
            LayerGroup* g = gstate_->softMaskGroup();
            if (!g || g->makesPartialMask(luminosity))
                return true;
        }
    }
    // Ancestors are asked for their stroke alpha whichever side this layer paints, so a fill alpha
    // set on a parent does not count here.
    if (test.upwards && parent_)
        return parent_->isTransparent(
            {.stroke = true, .upwards = true, .checkBlend = test.checkBlend});
    return false;
}

bool Layer::hasTransparency() {
    return gstate_ && gstate_->extGState.isTransparent(BlendModes::Counted);
}

bool Layer::paintsSeeThrough() {
    // The layer's own state only; a soft mask counts whatever it holds, as hasTransparency
    // counts it. Text may fill and stroke its glyphs.
    if (hasSoftMask(false))
        return true;
    if (isText())
        return isTransparent({.checkBlend = true}) ||
               isTransparent({.stroke = true, .checkBlend = true});
    return isTransparent({.stroke = isStroke(), .checkBlend = true});
}

bool Layer::hasSoftMask(bool upwards) {
    if (gstate_ && gstate_->extGState.hasSoftMask())
        return true;
    return upwards && parent_ && parent_->hasSoftMask(true);
}

// Overprint on the layer's own side is enough to deny opacity, because inks below may then show
// through even at full alpha. The ancestors are asked for transparency, not for overprint.
bool Layer::isOpaque() {
    if (gstate_) {
        if (gstate_->overprint(paintSideOf(isStroke())))
            return false;
        if (gstate_->extGState.isTransparent(BlendModes::Counted))
            return false;
    }
    if (parent_ && parent_->isTransparent({.stroke = true, .upwards = true, .checkBlend = true}))
        return false;
    return true;
}

bool Layer::isOverprint() {
    return gstate_ && gstate_->overprint(paintSideOf(isStroke()));
}

bool Layer::isValid() {
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (!c->canOutline())
            return false;
    return true;
}

// One small clip makes the layer small, since the intersection cannot be larger than its smallest
// member.
bool Layer::isSmallShape(double wx, double wy) {
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (c->isSmall(wx, wy))
            return true;
    return false;
}

bool Layer::isTooComplex(int32_t maxItems, int32_t maxPoints) {
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (c->exceedsLimits(maxItems, maxPoints))
            return true;
    return false;
}

bool Layer::centre(double* x, double* y) {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    if (!b)
        return false;
    *x = (b->x0 + b->x1) / 2;
    *y = (b->y0 + b->y1) / 2;
    return true;
}

void Layer::releaseCaches() {
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        c->dropTransform();
}

// The record is numbered with the counter's value before the increase, and the counter moves on
// even when nothing was filled, so layers keep distinct numbers. The flag any is only ever set
// here, so it gathers the result over many layers; the caller clears it.
bool Layer::createTrapInfo(TrapColor& table, TrapParams* params, int32_t, int32_t& counter,
                           bool& any) {
    bool filled = false;
    ObjRef<TrapInfo> info =
        ObjRef<TrapInfo>::adopt(new TrapInfo(table, params, this, counter, &filled));
    setTrapInfo(info.get());
    ++counter;
    if (filled)
        any = true;
    return filled;
}

void Layer::clearTraps() {
    if (trapInfo_ && trapInfo_->traps)
        trapInfo_->traps->clear();
}

bool Layer::hasTraps(TrapsCounted counted) {
    if (!trapInfo_)
        return false;
    const int32_t n = trapInfo_->traps ? trapInfo_->traps->count() : 0;
    if (n > 1 || (counted.all && n > 0))
        return true;
    // A single trap counts unless it is a stroke trap, which needs counted.all. If it does not
    // count, the layers above may still decide.
    if (n == 1) {
        ContMod* only = trapInfo_->traps->at(0);
        if (!(only->flags & ContMod::kStroke))
            return true;
    }
    if (counted.fromAbove)
        for (Layer* l : itemsOf<Layer>(&trapInfo_->above)) {
            TrapInfo* t = l->trapInfo_;
            if (t && t->traps && t->traps->containsNeighbour(this))
                return true;
        }
    return false;
}

// Changes the tints of the trap record first and the graphics state only if a tint changed. False
// therefore means that nothing was altered, also when the requested flag differs from the present
// one but no ink is affected.
bool Layer::setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                         ModeRule modeRule, GrayColour, const PDFGState*) {
    if (!gstate_ || !trapInfo_)
        return false;
    const bool stroke = isStroke();
    const bool requested = (stroke ? strokeOverprint : fillOverprint) == Overprint::On;
    const bool current = gstate_->overprint(paintSideOf(stroke));
    PDFCSpace* space = getColorSpace();
    // Under the mode rule a CMYK layer whose flag is already on must still go through the inks, as
    // its zero process tints may not yet give way to the inks below.
    const bool forced =
        modeRule == ModeRule::Applied && space && space->kind() == PDFCSpace::kDeviceCMYK;
    if (requested == current && !(forced && requested))
        return false;
    // A tint of -1 leaves the ink to what lies below; 0 knocks it out. Inks painted with a
    // positive tint keep it either way.
    const int16_t target = requested ? -1 : 0;
    bool changed = false;
    std::vector<int16_t>& t = trapInfo_->tints.tints;
    for (int32_t i = 0; i < table.count() && size_t(i) < t.size(); ++i) {
        if (t[size_t(i)] > 0 || t[size_t(i)] == target)
            continue;
        // An ink of the layer's own space normally keeps its zero, which knocks out. Under the
        // mode rule the four process inks follow the overprint instead: a pure black of 0, 0, 0,
        // 10000 becomes -1, -1, -1, 10000.
        if (space && space->usesColorant(table.inkName(i))) {
            if (!forced)
                continue;
            const char* n = table.inkName(i);
            if (std::strcmp(n, "Cyan") && std::strcmp(n, "Magenta") && std::strcmp(n, "Yellow") &&
                std::strcmp(n, "Black"))
                continue;
        }
        t[size_t(i)] = target;
        changed = true;
    }
    if (!changed)
        return false;
    // The state may be shared with other layers, so a changed copy replaces it. The flag of the
    // side this layer does not paint is carried over.
    ObjRef<LayGState> g = ObjRef<LayGState>::adopt(new LayGState(
        *gstate_, {.fill = stroke ? gstate_->overprint(PaintSide::Fill) : requested,
                   .stroke = stroke ? requested : gstate_->overprint(PaintSide::Stroke)}));
    setGState(g.get());
    int32_t& flag = trapInfo_->tints.inkClass;
    // Turning overprint on can only take inks away from the layer, so class 0 may become 1;
    // turning it off can only add some, so class 1 may become 0. The loop goes back to 0 at the
    // first painted ink that is not a transparent one.
    if ((flag == 0 && requested) || (flag == 1 && !requested)) {
        flag = 1;
        for (int32_t i = 0; i < table.count() && size_t(i) < t.size(); ++i)
            if (t[size_t(i)] >= 0 && !table.isTransparentInk(i)) {
                flag = 0;
                break;
            }
    }
    trapInfo_->findSeeThrough(table, this);
    return true;
}

// May change both layers even when the answer is no: several clips are reduced to their
// intersection and clips that cut nothing may be dropped. If the intersection cannot be made, the
// list stays as it was.
bool Layer::canMerge(Layer* other) {
    if (!other)
        return false;
    for (Layer* l : {this, other})
        if (l->clipList_ && l->clipList_->count() > 1)
            if (ObjGraphic* g = l->combineClips()) {
                ObjRef<ObjList> one = ObjRef<ObjList>::adopt(new ObjList());
                one->Add(g);
                Object::Release(g);
                // A new list is set instead of editing the old one, so layers sharing that list
                // are untouched; the shape cache goes with it.
                l->setClipList(one.get());
            }
    if (!sameTransform(*other))
        return false;
    if (!clipList_ && !other->clipList_)
        return true;
    if (sameClipList(*other, ClipMatch::Within10um))
        return true;
    // Differing clips do not matter if neither cuts its layer, so each kind gets the chance to
    // drop clips that hold its whole shape.
    applyClip();
    other->applyClip();
    return !clipList_ && !other->clipList_;
}

LayerColor* Layer::getTrapColor(double, double, ImageSample) {
    // The layer's colour is borrowed, so it is retained to match the new object made below; the
    // caller releases the result in both cases.
    if (LayerColor* c = getLayerColor()) {
        c->Retain();
        return c;
    }
    return new LayerColor(0.0, 0.0, 0.0, 0.0, ASAtomNull);
}

// Tells whether a filled colour layer still shows once the next layer, or the next stroke and fill
// together, are painted over it. Box and area tests come first because subtracting outlines is the
// costly step. Layers of another kind, and those whose next layer is not opaque, count as visible.
bool Layer::isVisibleAfterNext() {
    if (!isColorLayer() || !isFill() || !next_ || !next_->isOpaque())
        return true;
    const int32_t v = engineVersion();
    const double factor = v >= 51 ? 1.01 : 1.0;
    const double addend = v >= 51 ? 0.01 : 0.0;
    Layer* n = next_;
    ObjRef<ObjRect> mine = ObjRef<ObjRect>::adopt(getBBox());
    auto narrow = [](const ObjRect& r) { return r.x1 - r.x0 < 1000 || r.y1 - r.y0 < 1000; };
    auto contains5 = [](const ObjRect& outer, const ObjRect& inner) {
        return outer.x0 <= inner.x0 + 5 && outer.y0 <= inner.y0 + 5 && outer.x1 >= inner.x1 - 5 &&
               outer.y1 >= inner.y1 - 5;
    };
    auto subtract = [](ObjMask* a, ObjMask* b, ObjGraphic** out) {
        ObjRef<ObjGraphic> ga = ObjRef<ObjGraphic>::adopt(a->toGraphic(OutlineJoin::Unite));
        ObjRef<ObjGraphic> gb = ObjRef<ObjGraphic>::adopt(b->toGraphic(OutlineJoin::Unite));
        if (!ga || !gb)
            return false;
        return ga->booleanOp(*gb, ObjGraphic::kSubtract, out) == 0;
    };
    if (n->isFill()) {
        ObjRef<ObjRect> theirs = ObjRef<ObjRect>::adopt(n->getBBox());
        if (!mine || !theirs || !contains5(*theirs, *mine))
            return true;
        // An opaque rectangle fills its box, so the box test above already proves the cover and no
        // outlines are needed.
        if (v >= 74 && n->isRectangle())
            return false;
        ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
        ObjRef<ObjMask> b = ObjRef<ObjMask>::adopt(n->getClipShape(ClipCache::Use));
        if (!a || !b)
            return true;
        const double areaA = a->area(Holes::Subtracted), areaB = b->area(Holes::Subtracted);
        // A layer clearly larger than its cover cannot be hidden. With factor 1.01 and a cover of
        // 1000, an area of 1005 goes on to the subtraction and one of 1020 is visible at once.
        if (!(areaA < areaB * factor || areaA < areaB + addend))
            return true;
        ObjGraphic* rest = nullptr;
        if (!subtract(a.get(), b.get(), &rest)) {
            Object::Release(rest);
            return true;
        }
        const bool visible = rest && rest->itemCount() > 0;
        Object::Release(rest);
        return visible;
    }
    // A stroke and the fill after it can hide the layer together where neither does alone. Both
    // must be opaque; the stroke was tested at the top.
    if (n->isStroke() && n->next_ && n->next_->isFill() && n->next_->isOpaque()) {
        Layer* f = n->next_;
        ObjRef<ObjRect> sb = ObjRef<ObjRect>::adopt(n->getBBox());
        ObjRef<ObjRect> fb = ObjRef<ObjRect>::adopt(f->getBBox());
        if (!mine || !sb || !fb)
            return true;
        auto contains100 = [](const ObjRect& o, const ObjRect& i) {
            return o.x0 <= i.x0 + 100 && o.y0 <= i.y0 + 100 && o.x1 >= i.x1 - 100 &&
                   o.y1 >= i.y1 - 100;
        };
        // The stroke's box must hold both the layer and the fill within 100 micrometres, which
        // suggests that the two belong to one outlined object.
        if (!contains100(*sb, *mine) || !contains100(*sb, *fb))
            return true;
        ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
        ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(n->getClipShape(ClipCache::Use));
        ObjRef<ObjMask> fs = ObjRef<ObjMask>::adopt(f->getClipShape(ClipCache::Use));
        if (!a || !s || !fs)
            return true;
        // The sum counts any overlap of stroke and fill twice, so it can only overstate the cover.
        // It serves to rule layers out; the subtractions decide.
        const double sum = s->area(Holes::Subtracted) + fs->area(Holes::Subtracted);
        const double areaA = a->area(Holes::Subtracted);
        if (!(areaA < sum * factor || areaA < sum + addend))
            return true;
        (void)narrow;
        ObjGraphic* rest1 = nullptr;
        if (!subtract(a.get(), s.get(), &rest1) || !rest1) {
            const bool gone = rest1 == nullptr;
            Object::Release(rest1);
            return !gone;
        }
        // The fill is taken from what the stroke left over, so an area remaining at the end is
        // covered by neither.
        ObjRef<ObjGraphic> r1 = ObjRef<ObjGraphic>::adopt(rest1);
        ObjGraphic* rest2 = nullptr;
        if (!subtract(r1.get(), fs.get(), &rest2)) {
            Object::Release(rest2);
            return true;
        }
        const bool visible = rest2 && rest2->itemCount() > 0;
        Object::Release(rest2);
        return visible;
    }
    return true;
}
