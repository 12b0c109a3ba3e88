/*
 * Holds an image on the page, either inline samples or an XObject, and answers the colour and
 * shape questions of trapping for it. The factory functions fill the layer; for anything but an
 * image mask they also try to prepare a reduced view, which colorValues averages over a window and
 * from which the tints are derived. An image mask is instead treated as a shape in one fill
 * colour, held in maskColour_. Geometry rests on a square of side kUnit placed by the layer
 * transform, cut with the clips and kept in the shape cache. A separate function, traceImageMask,
 * turns the bits of a mask into an outline on that same square.
 */
#include "trapping/image_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/lc_path_set.h"
#include "graphics/engine_version.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/scanline_list.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_xima_group.h"
#include "trapping/color_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

namespace {

// An eighth of the longer side plus 4, held between 100 and 400: 3000 by 2000 gives 379, sides up
// to 768 give 100, and from 3168 the limit is 400.
int viewLimit(int w, int h) {
    return std::clamp(std::max(w, h) / 8 + 4, 100, 400);
}

} // namespace

// Returns a new outline of the mask placed by M, or null when the input is unusable, nothing is
// covered or the tracing fails. Running out of memory is the exception: it is thrown on to the
// caller.
ObjGraphic* traceImageMask(const unsigned char* rows, int64_t available, int32_t W, int32_t H,
                           const ObjTrfm& M, Mask_2D::Covered covered, MaskResampling resampling,
                           MaskTrace trace) {
    const bool noResampling = resampling == MaskResampling::Off, exact = trace == MaskTrace::Exact;
    if (W <= 0 || H <= 0 || !rows)
        return nullptr;
    // The sizes come from the file: the rows must really be there.
    const int64_t need = (int64_t(W) + 7) / 8 * int64_t(H);
    // Rows are padded to whole bytes, so 10 by 3 needs 2 * 3 = 6 bytes. The product is formed in
    // 64 bits, where large sizes cannot overflow it.
    if (need > available)
        return nullptr;
    bool ok = false;
    ObjRef<Mask_2D> mask =
        ObjRef<Mask_2D>::adopt(new Mask_2D(100, W, H, rows, covered, &ok, 500000));
    if (!ok)
        return nullptr;
    const int32_t v = engineVersion();
    double ax, ay, bx, by, ox, oy;
    // The images of the origin and of the two far corners on the axes give the placed lengths of
    // the sides, whatever rotation M holds.
    M.apply(0, 0, ox, oy);
    M.apply(ImageLayer::kUnit, 0, ax, ay);
    M.apply(0, ImageLayer::kUnit, bx, by);
    const double xs = std::hypot(ax - ox, ay - oy), ys = std::hypot(bx - ox, by - oy);
    // Pixels per centimetre along each side: 1000 pixels over 50000 micrometres give 200. A side
    // of no length gets a huge value, so it never asks for enlargement.
    const double rx = xs > 0 ? W / xs * 10000 : 1e9, ry = ys > 0 ? H / ys * 10000 : 1e9;
    const ScanlineList* list = mask->list();
    const int64_t runs = list ? list->isclen / 2 : 0;
    const bool small = runs < (v > 2 ? 2000 : 1000);
    double f = 1;
    // Coarse masks with many runs are enlarged before tracing. The factor is 500 over the lower
    // resolution, rounded up: 200 gives 2.5 + 0.99, cut to 3. As the resolution is below 350 here,
    // the factor is a whole number from 2 to 20.
    if (v >= 24 && (rx < 350 || ry < 350) && !exact && !noResampling && W >= 3 && H >= 3 && !small)
        f = std::min(20.0, std::trunc(500 / std::min(rx, ry) + 0.99));
    const double D = 100 / f;
    // The constant is the side of the unit square in micrometres over 10000. Dividing by f cancels
    // the enlargement: with W = 1000 and f = 2 the outline is 200000 units wide, and 200000 * E /
    // W is again 352.78, one point.
    const double E = D * 0.035277777777777776;
    // The tracer's outline has 100 units a cell (of the scaled mask), rows downward: reflect it
    // upward, scale it onto the unit square and place it.
    ObjTrfm place;
    // The mirror line lies at half the outline's height, so the picture is turned over in place:
    // with H = 10 and f = 1 the outline runs from 0 to 1000 and the line is at 500.
    place.scale(0, H * 5000.0 / D, 1, -1, ObjTrfm::Applied::After);
    place.scale(0, 0, E / W, E / H, ObjTrfm::Applied::After);
    place.concat(M, ObjTrfm::Applied::After);
    ObjGraphic* result = nullptr;
    try {
        MemPool pool = scratchPool();
        if (!pool.buffer)
            return nullptr;
        // Exact or unresampled tracing, and masks less than 3 pixels wide or high, take whatever
        // the tracer yields; the others are subject to its limits.
        const Mask_2D::TraceLimits limits = exact || noResampling || W < 3 || H < 3
                                                ? Mask_2D::TraceLimits::AnyResult
                                                : Mask_2D::TraceLimits::Applied;
        LC_PathSet* traced = nullptr;
        ObjRef<Mask_2D> scaled;
        // f is either 1 or at least 2, so the comparison is not sensitive to rounding. The
        // enlarged mask is held outside the block and lives until the outline has been built.
        if (f > 1.001) {
            scaled = ObjRef<Mask_2D>::adopt(new Mask_2D(*mask, f, f));
            traced = scaled->trace(&pool, v, Mask_2D::TraceStart::BySize, limits);
        } else {
            traced = mask->trace(&pool, v, Mask_2D::TraceStart::BySize, limits);
        }
        if (traced && traced->count > 0) {
            result = new ObjGraphic(*traced, ObjGraphic::Ranks::FromSet);
            result->transform(place, EmptyItems::Kept);
            result->updateBounds();
            // An outline without items is turned into null, so that callers have a single sign for
            // nothing to paint.
            if (result->itemCount() == 0) {
                Object::Release(result);
                result = nullptr;
            }
        }
    } catch (const std::bad_alloc&) {
        // Memory that runs out is the page's error, never a mask quietly left untraced.
        Object::Release(result);
        throw;
    } catch (...) {
        // Any other failure in tracing counts as no outline.
        Object::Release(result);
        result = nullptr;
    }
    return result;
}

// Used by the factory functions, which fill in the rest. The Cos members start as null objects, so
// later tests of their type have a defined answer.
ImageLayer::ImageLayer(ObjList* clips, const ObjTrfm& transform) : Layer(clips, &transform) {
    pdfInitImageAttrs(&attrs_);
    xobjects_ = CosNewNull();
    resources_ = CosNewNull();
}

// The image, the view and the colour space are duplicated, while the mask colour and the
// replacements are shared by reference count. Sharing the colour works because setColor and
// setOverprint put a new LayerColor in its place and do not edit the old one.
ImageLayer::ImageLayer(const ImageLayer& other)
    : Layer(other), samples_(other.samples_), attrs_(other.attrs_), name_(other.name_),
      xobjects_(other.xobjects_), resources_(other.resources_), group_(other.group_) {
    if (other.image_)
        image_.reset(other.image_->clone());
    replaceRef(maskColour_, other.maskColour_);
    if (other.view_)
        view_ = std::make_unique<PDFViewImage>(*other.view_);
    if (other.colourSpace_)
        colourSpace_ = std::make_unique<PDFCSpace>(*other.colourSpace_);
    replaceRef(replacements_, other.replacements_);
}

ImageLayer::~ImageLayer() {
    Object::Release(maskColour_);
    Object::Release(replacements_);
}

// Builds a layer from the samples between ID and EI. Such a layer has samples_ and no image_,
// which is how later methods tell it from an XObject image.
ImageLayer* ImageLayer::fromInline(const ImageAttrs& attrs, const std::vector<unsigned char>& data,
                                   int32_t length, CosObj resources, const PDFGState& state,
                                   const ObjTrfm& transform, ObjList* clips) {
    auto* l = new ImageLayer(clips, transform);
    l->attrs_ = attrs;
    // The smaller of the two lengths counts, and a negative length counts as zero: 500 bytes with
    // a length of 480 keep 480.
    const size_t n = std::min(data.size(), size_t(length < 0 ? 0 : length));
    l->samples_.assign(data.begin(), data.begin() + ptrdiff_t(n));
    l->resources_ = resources;
    // Looks up the XObject dictionary and adds one where there is none, so building a layer can
    // change the resources it is given.
    if (CosObjGetType(resources) == CosDict)
        l->xobjects_ = pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                           ASAtomFromString("XObject"), {.sizeHint = 4});
    PDFGState s(state);
    // An image mask has no colours of its own and is painted with the current fill colour, so that
    // colour is taken from the state. It gets neither a colour space nor a view.
    if (attrs.imageMask) {
        l->maskColour_ = new LayerColor(s.color.fillSpace, s.color.fill, s.color.fillPattern,
                                        s.color.intent, resources);
    } else {
        l->colourSpace_ = std::make_unique<PDFCSpace>();
        if (!pdfImageColorSpace(attrs, *l->colourSpace_))
            l->colourSpace_.reset();
        bool ok = false;
        // The view is built from the layer's attributes and trimmed samples, not from the
        // arguments. If it cannot be built, view_ stays null and the sampling methods report
        // failure.
        auto view = std::make_unique<PDFViewImage>(&l->attrs_, l->samples_.data(),
                                                   l->samples_.size(), &ok, 100);
        if (ok)
            l->view_ = std::move(view);
        // Fills in the usual Decode values for the space, so later code can read decode in either
        // case. hasDecode is left as it is and still tells whether the image brought its own.
        if (!l->attrs_.hasDecode && l->colourSpace_) {
            l->colourSpace_->getDefaultDecode(l->attrs_.decode, l->attrs_.bits);
        }
    }
    // An intent given by the image itself takes precedence over the one in the graphics state.
    if (l->attrs_.intent == ASAtomNull)
        l->attrs_.intent = s.color.intent;
    return l;
}

// The counterpart of fromInline for an image painted by name: image_ is set and samples_ stays
// empty. The view may come from the cache in views.
ImageLayer* ImageLayer::fromXObject(CosObj views, CosObj image, ASAtom name, CosObj resources,
                                    const PDFGState& state, const ObjTrfm& transform,
                                    ObjList* clips, ViewCache viewCache, const ImageAttrs& attrs) {
    auto* l = new ImageLayer(clips, transform);
    l->attrs_ = attrs;
    l->name_ = name;
    l->resources_ = resources;
    if (CosObjGetType(resources) == CosDict)
        l->xobjects_ = pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                           ASAtomFromString("XObject"), {.sizeHint = 4});
    l->image_ = std::make_unique<PDFXImage>(name, image, &l->attrs_);
    PDFGState s(state);
    if (attrs.imageMask) {
        l->maskColour_ = new LayerColor(s.color.fillSpace, s.color.fill, s.color.fillPattern,
                                        s.color.intent, resources);
    } else {
        // The layer keeps its own copy of the space, as image_ can be exchanged later, which
        // fromImageGroup does.
        if (l->image_->colorSpace())
            l->colourSpace_ = std::make_unique<PDFCSpace>(*l->image_->colorSpace());
        l->buildView(views, viewCache);
    }
    return l;
}

ImageLayer* ImageLayer::fromImageGroup(CosObj views, CosObj form, ASAtom name, CosObj resources,
                                       const PDFGState& state, const ObjTrfm& transform,
                                       ObjList* clips, ViewCache viewCache) {
    // A joined image form paints its first image over the unit square of the form's matrix.
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    CosObj images = dictGet(dictGet(form, "Resources"), "XObject");
    CosObj first = CosNewNull();
    // Takes the first stream in the form's XObject dictionary and passes over other kinds of
    // entry.
    for (const PDFEntry& e : pdfEntries(images))
        if (CosObjGetType(e.value) == CosStream) {
            first = e.value;
            break;
        }
    // Without a stream the attributes keep their defaults, and the layer is still built.
    if (CosObjGetType(first) == CosStream)
        pdfReadImageAttrs(first, resources, dictGet(form, "Resources"), ImageDict::XObject, &attrs);
    // The layer is first built as if it held the first image alone. Attributes, mask colour and
    // names therefore exist before the group takes the image's place below.
    ImageLayer* l =
        fromXObject(views, first, name, resources, state, transform, clips, viewCache, attrs);
    l->group_ = true;
    auto group = std::make_unique<PDFXImaGroup>(name, form);
    if (group->memberCount() > 0) {
        // Sampled as the joined picture: the group's space and view.
        l->image_ = std::move(group);
        // If the group has no space of its own, the one copied from the first image stays.
        if (l->image_->colorSpace())
            l->colourSpace_ = std::make_unique<PDFCSpace>(*l->image_->colorSpace());
        // buildView makes a new view only while view_ is empty, so the view of the first image has
        // to go first or it could stand for the whole group.
        l->view_.reset();
        if (!attrs.imageMask)
            l->buildView(views, viewCache);
    } else {
        l->image_ = std::make_unique<PDFXImage>(name, first, &l->attrs_);
    }
    return l;
}

// Sets view_ from the cache or makes a new one, and may store the new one in views under the
// image's name. After it, view_ is either null or usable.
void ImageLayer::buildView(CosObj views, ViewCache viewCache) {
    if (!image_)
        return;
    const bool useCached = viewCache == ViewCache::Use;
    if (useCached && pdfIsDictOrStream(views) && name_ != ASAtomNull) {
        CosObj cached = dictGet(views, ASAtomGetString(name_));
        if (CosObjGetType(cached) == CosStream) {
            bool ok = false;
            auto v = std::make_unique<PDFViewImage>(cached, &ok);
            // A stored view is accepted only while image_ confirms that it still matches;
            // otherwise the code below makes a fresh one.
            if (ok && image_->isViewImageCurrent(v.get()))
                view_ = std::move(v);
        }
    }
    if (!view_) {
        view_.reset(image_->makeViewImage(viewLimit(attrs_.width, attrs_.height)));
        // A view without pixels is dropped, so that a missing view is the one case to test for.
        if (view_ && view_->pixels().empty())
            view_.reset();
        // Only a view smaller than the image in at least one direction is worth storing; one at
        // full size would just repeat the image. The name is the key, so an unnamed image is not
        // stored.
        if (view_ && useCached && pdfIsDictOrStream(views) && name_ != ASAtomNull &&
            (view_->width() < attrs_.width || view_->height() < attrs_.height)) {
            CosObj stream = view_->write(CosObjGetDoc(image_->object()));
            if (CosObjGetType(stream) == CosStream)
                pdfDictPut(views, ASAtomGetString(name_), stream);
        }
    }
}

// Selects kind 2 in place of 1 when tints are set. Apart from masks it holds for inline images one
// pixel wide or one pixel high; an XObject image has no samples_ and never qualifies.
bool ImageLayer::isVignetteLike() const {
    return attrs_.imageMask || (!samples_.empty() && (attrs_.width == 1 || attrs_.height == 1));
}

bool ImageLayer::isAxisAligned() const {
    return !layerTransform() || isRightAngle(*layerTransform());
}

// Anything that is not a stream comes back as a null object, so callers need only compare the type
// with CosStream.
CosObj ImageLayer::softMask() const {
    return CosObjGetType(attrs_.softMask) == CosStream ? attrs_.softMask : CosNewNull();
}

// Covers both forms of the Mask entry, a stencil stream and an array of colour ranges. Either can
// leave parts of the image unpainted.
bool ImageLayer::hasMaskEntry() const {
    return CosObjGetType(attrs_.mask) != CosNull;
}

// The upright box around the placed square with 5 micrometres added on each side, so that even an
// image squeezed to a line has some area. The caller owns the result.
ObjRect* ImageLayer::unitBox() const {
    ObjRect* r = new ObjRect(0, 0, kUnit, kUnit);
    if (layerTransform())
        r->transform(*layerTransform());
    r->x0 -= 5;
    r->y0 -= 5;
    r->x1 += 5;
    r->y1 += 5;
    return r;
}

// Gives the image's own area without clips. At right angles the widened box from unitBox serves;
// under any other transform the four corners are placed one by one, as an upright box would take
// in ground outside the image.
ObjGraphic* ImageLayer::outlineShape(bool) {
    const ObjTrfm* t = layerTransform();
    if (!t) {
        ObjGraphic* g = new ObjGraphic(ObjRect(0, 0, kUnit, kUnit));
        g->updateBounds();
        return g;
    }
    if (isRightAngle(*t)) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(unitBox());
        ObjGraphic* g = new ObjGraphic(*b);
        g->updateBounds();
        return g;
    }
    double xs[4], ys[4];
    // The corners go round the square in order; swapping two of them would make the path cross
    // itself.
    t->apply(0, 0, xs[0], ys[0]);
    t->apply(kUnit, 0, xs[1], ys[1]);
    t->apply(kUnit, kUnit, xs[2], ys[2]);
    t->apply(0, kUnit, xs[3], ys[3]);
    auto* p = new ObjPath(xs, ys, 4, {.close = true});
    auto* g = new ObjGraphic();
    // The list holds its own reference, so the local one is released either way. An invalid path
    // leaves a graphic with no items.
    if (p->valid())
        g->items().Add(p);
    Object::Release(p);
    g->boundsFromItems();
    g->updateBounds();
    return g;
}

// A mask is never text here, even under a text clip; an image counts as text when one of its clips
// does.
bool ImageLayer::isText() const {
    if (attrs_.imageMask)
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (c->isText())
            return true;
    return false;
}

bool ImageLayer::isType3Text() const {
    if (attrs_.imageMask)
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (c->isText() && c->isType3Font())
            return true;
    return false;
}

// Only a mask can be white, since its single colour is known. Components run from 0 to 10000.
bool ImageLayer::isWhite() {
    if (!attrs_.imageMask || !maskColour_)
        return false;
    const int32_t n = maskColour_->count();
    switch (maskColour_->kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        // White means no ink in any component. An unset component, held as -1, differs from 0 and
        // so does not count as white.
        for (int32_t i = 0; i < n; ++i)
            if (maskColour_->component(i) != 0)
                return false;
        return n > 0;
    // These spaces add light, so white is the full value in each component.
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kDeviceGray:
        for (int32_t i = 0; i < n; ++i)
            if (maskColour_->component(i) != 10000)
                return false;
        return true;
    default:
        return false;
    }
}

bool ImageLayer::isBlackOnly() {
    if (attrs_.imageMask && maskColour_) {
        switch (maskColour_->kind()) {
        case PDFCSpace::kDeviceCMYK:
            // Unset components, held as -1, pass like 0. The black component is not looked at, so
            // its amount does not matter.
            return maskColour_->component(0) <= 0 && maskColour_->component(1) <= 0 &&
                   maskColour_->component(2) <= 0;
        // Equal red, green and blue make a neutral grey, which counts as black alone.
        case PDFCSpace::kDeviceRGB:
            return maskColour_->component(0) == maskColour_->component(1) &&
                   maskColour_->component(1) == maskColour_->component(2);
        case PDFCSpace::kDeviceGray:
            return true;
        case PDFCSpace::kSeparation:
            return maskColour_->space().isSingleColorant("Black");
        default:
            return false;
        }
    }
    // For an image with pixels the space decides, not the pixel values. A palette is judged by the
    // space its entries are in.
    PDFCSpace* s = getColorSpace();
    if (!s)
        return false;
    PDFCSpace space = throughIndexed(*s);
    return space.kind() == PDFCSpace::kDeviceGray || space.isSingleColorant("Black");
}

// Registration colour is full ink on all plates: four CMYK components at 10000, or the All
// separation at its full tint.
bool ImageLayer::isRegistration() {
    if (!attrs_.imageMask || !maskColour_)
        return false;
    if (maskColour_->kind() == PDFCSpace::kDeviceCMYK) {
        for (int32_t i = 0; i < 4; ++i)
            if (maskColour_->component(i) != 10000)
                return false;
        return true;
    }
    return maskColour_->count() > 0 && maskColour_->component(0) == 10000 &&
           maskColour_->space().isAllSeparation();
}

// The mask colour comes first, then the view's space, then the space read from the image. The
// pointer is borrowed from whichever answered, so it must not be kept across setColor,
// setOverprint or a rebuilt view.
PDFCSpace* ImageLayer::getColorSpace() {
    if (maskColour_)
        return &maskColour_->space();
    if (view_ && view_->colorSpace())
        return view_->colorSpace();
    return colourSpace_.get();
}

bool ImageLayer::hasSameColor(Layer* other) {
    LayerColor* o = other ? other->getLayerColor() : nullptr;
    return maskColour_ && o && maskColour_->isSameColor(*o, {});
}

bool ImageLayer::isSameImage(Layer* other) {
    if (!other || !other->isImageLayer())
        return false;
    auto* o = static_cast<ImageLayer*>(other);
    return image_ && o->image_ && CosObjEqual(image_->object(), o->image_->object());
}

// Needs samples_, which only inline images have, with 8 bits a component and a grey or ink-based
// space. RGB and Lab are refused, and so is an image without a view.
bool ImageLayer::isContoneTrappable() {
    if (attrs_.imageMask || samples_.empty() || attrs_.bits != 8 || !view_ || !view_->colorSpace())
        return false;
    const ASInt32 k = view_->colorSpace()->kind();
    return k == PDFCSpace::kDeviceCMYK || k == PDFCSpace::kDeviceGray ||
           k == PDFCSpace::kSeparation || k == PDFCSpace::kDeviceN;
}

bool ImageLayer::acceptsTrapFrom(Layer* other) {
    return isContoneTrappable() && other && other->isColorLayer() && !other->parent();
}

// Writes the mean of the view's pixels under R, or of the whole view when R is null. Values run
// from 0 to 1, except that Lab gets its natural ranges. At least one element of out is written and
// at most 32; they are zeroed first, so they are defined even when the result is false.
bool ImageLayer::colorValues(double* out, const ObjRect* R, WindowPixels pixels) {
    PDFCSpace* space = view_ ? view_->colorSpace() : nullptr;
    const int32_t n = space ? std::min(space->components(), int32_t(32)) : 0;
    std::fill(out, out + std::max<int32_t>(n, 1), 0.0);
    if (!view_ || !space || view_->pixels().empty())
        return false;
    // Sampling the edge alone is given up for an image with transparency, where the pixels inside
    // count as well.
    const bool edgeOnly = pixels == WindowPixels::EdgeOnly && !hasTransparency();
    const int W = view_->width(), H = view_->height();
    int c0 = 0, c1 = W, r0 = 0, r1 = H;
    bool testPixels = false;
    ObjRect window;
    double C = 0;
    if (R) {
        // The window is taken back through the transform and divided by kUnit, so that 0 to 1
        // spans the image.
        ObjRect r(*R);
        if (layerTransform())
            r.transformInverse(*layerTransform());
        const double x0 = r.x0 / kUnit, x1 = r.x1 / kUnit, y0 = r.y0 / kUnit, y1 = r.y1 / kUnit;
        // Rounded to the nearest pixel edge with one more pixel on each side: with W = 100, x from
        // 0.25 to 0.5 gives columns 24 to 51. Rows are counted from the top, hence 1 - y. A window
        // off the image leaves no pixels, and the function then returns false.
        if (r.x1 - r.x0 > 0.001 || r.y1 - r.y0 > 0.001) {
            c0 = std::max(0, int(std::floor(W * x0 + 0.5)) - 1);
            c1 = std::min(W, int(std::floor(W * x1 + 0.5)) + 2);
            r0 = std::max(0, int(std::floor((1 - y1) * H + 0.5)) - 1);
            r1 = std::min(H, int(std::floor((1 - y0) * H + 0.5)) + 2);
        } else {
            // A point picks a single pixel. The clamp is needed at the far edge, where x = 1 would
            // give column W, one past the last.
            c0 = std::clamp(int(W * x0), 0, W - 1);
            r0 = std::clamp(int((1 - y0) * H), 0, H - 1);
            c1 = c0 + 1;
            r1 = r0 + 1;
        }
        // Under a rotation or skew the window taken back is a box around a tilted area and covers
        // pixels outside R, so each pixel is tested on the page. A window that covers the whole
        // image needs no test.
        if ((c1 - c0 > 1 || r1 - r0 > 1) && !isAxisAligned()) {
            ObjRef<ObjRect> B = ObjRef<ObjRect>::adopt(getBBox());
            if (B && !(R->x0 <= B->x0 + 0.001 && R->y0 <= B->y0 + 0.001 &&
                       R->x1 >= B->x1 - 0.001 && R->y1 >= B->y1 - 0.001)) {
                // The slack is a third of the height and width of a pixel added together: a box of
                // 300 by 600 over 100 by 200 pixels gives (3 + 3) / 3 = 2. It lets a narrow window
                // still meet pixel centres.
                C = ((B->y1 - B->y0) / H + (B->x1 - B->x0) / W) / 3;
                window = ObjRect(R->x0 - C, R->y0 - C, R->x1 + C, R->y1 + C);
                testPixels = true;
            }
        }
    }
    const std::vector<ASUns8>& px = view_->pixels();
    const int comps = view_->components();
    std::vector<double> sums(size_t(std::max(comps, 1)), 0.0);
    int64_t count = 0;
    // Every pixel of the rows and columns counts (asked for most pairs with an image): the
    // bytes summed a row at a time in integers, which hold the same sums as the doubles.
    constexpr int kWholeComps = 8;
    // The buffer size is checked once here for the whole view, which is why the row loop can do
    // without the test made for each pixel below. Edge sampling, tilted windows and more than 8
    // components take the general path.
    const bool whole = !edgeOnly && !testPixels && comps >= 1 && comps <= kWholeComps &&
                       r1 > r0 && c1 > c0 && px.size() >= size_t(W) * size_t(H) * size_t(comps);
    if (whole) {
        uint64_t total[kWholeComps] = {};
        const size_t step = size_t(comps), span = size_t(c1 - c0) * step;
        for (int row = r0; row < r1; ++row) {
            const ASUns8* p = px.data() + (size_t(row) * size_t(W) + size_t(c0)) * step;
            const ASUns8* const end = p + span;
            // Four components have a loop of their own with local sums; the result is the same as
            // in the general loop.
            if (comps == 4) {
                uint64_t a = 0, b = 0, c = 0, d = 0;
                for (; p < end; p += 4) {
                    a += p[0];
                    b += p[1];
                    c += p[2];
                    d += p[3];
                }
                total[0] += a, total[1] += b, total[2] += c, total[3] += d;
            } else {
                for (; p < end; p += step)
                    for (size_t k = 0; k < step; ++k)
                        total[k] += p[k];
            }
        }
        for (int k = 0; k < comps; ++k)
            sums[size_t(k)] = double(total[k]);
        count = int64_t(r1 - r0) * int64_t(c1 - c0);
    }
    // Starting at r1 skips the loop when the sums are already there, so no pixel is counted twice.
    for (int row = whole ? r1 : r0; row < r1; ++row) {
        // In edge sampling the top and bottom rows count in full and the rows between give only
        // their first and last column: a window of 5 by 5 uses 16 pixels.
        const bool inner = edgeOnly && row > r0 && row < r1 - 1 && c1 - c0 > 1;
        for (int col = c0; col < c1; ++col) {
            if (inner && col != c0 && col != c1 - 1)
                continue;
            if (testPixels) {
                // The centre of the pixel on the page. Row 0 is the top one: with H = 4 its centre
                // lies at 0.875 of the side, measured from the bottom.
                double x = (col + 0.5) / W * kUnit, y = (H - row - 0.5) / H * kUnit;
                if (layerTransform())
                    layerTransform()->apply(x, y, x, y);
                if (x < window.x0 || x > window.x1 || y < window.y0 || y > window.y1)
                    continue;
            }
            const size_t at = (size_t(row) * size_t(W) + size_t(col)) * size_t(comps);
            if (at + size_t(comps) > px.size())
                continue;
            for (int k = 0; k < comps; ++k)
                sums[size_t(k)] += px[at + size_t(k)];
            ++count;
        }
    }
    // No pixel met the window, and the division below would be by zero.
    if (count == 0)
        return false;
    const bool lab = space->isLab();
    double range[4] = {-100, 100, -100, 100};
    if (lab)
        space->getRange(range);
    for (int k = 0; k < comps && k < n; ++k) {
        // Bytes become a fraction of 255, and for Lab the fraction is spread over the range of its
        // component: 0.5 is 50 for lightness and 0 for a range from -100 to 100.
        double v = sums[size_t(k)] / (255.0 * double(count));
        if (lab) {
            const double lo = k == 0 ? 0 : range[2 * (k - 1)];
            const double hi = k == 0 ? 100 : range[2 * (k - 1) + 1];
            v = v * (hi - lo) + lo;
        }
        out[k] = v;
    }
    return true;
}

// A mask has the same colour all over, so the rectangle plays no part for it.
bool ImageLayer::getColorValues(double* values, const ObjRect* rect) {
    if (attrs_.imageMask && maskColour_) {
        maskColour_->GetComponents(values);
        return true;
    }
    return colorValues(values, rect, WindowPixels::All);
}

// The layer gets a copy, so later changes to color do not reach it. Images other than masks have
// no single colour to set and refuse.
bool ImageLayer::setColor(LayerColor* color) {
    if (!attrs_.imageMask || !color)
        return false;
    ObjRef<LayerColor> copy = ObjRef<LayerColor>::adopt(new LayerColor(*color));
    replaceRef(maskColour_, copy.get());
    return true;
}

bool ImageLayer::usesResource(ASAtom name) {
    return name_ != ASAtomNull && name == name_;
}

bool ImageLayer::isNonLabImage() {
    PDFCSpace* s = getColorSpace();
    return !attrs_.imageMask && s && !s->isLab();
}

// Whatever could leave a hole or a slanted edge rules it out: a mask, a Mask entry, a soft mask, a
// tilt or a clip that is no rectangle.
bool ImageLayer::isRectangle() {
    if (attrs_.imageMask || hasMaskEntry() || !isAxisAligned() || hasSoftMask(false))
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (!c->isRectangle())
            return false;
    return true;
}

CosObj ImageLayer::getCosObject() {
    return image_ ? image_->object() : CosNewNull();
}

// An inline image has no resource name, nor an object in getCosObject.
ASAtom ImageLayer::getResourceName() {
    return image_ ? name_ : ASAtomNull;
}

ObjRect* ImageLayer::getBBox() {
    if (shapeCache())
        return boundsOf(shapeCache());
    ObjRef<ObjRect> u = ObjRef<ObjRect>::adopt(unitBox());
    return boxWithinClips(u.release());
}

// The caller owns a reference to the result. A cached shape is used and kept only for
// ClipCache::Use.
ObjMask* ImageLayer::getClipShape(ClipCache cache) {
    if (cache == ClipCache::Use && shapeCache()) {
        shapeCache()->Retain();
        return shapeCache();
    }
    ObjMask* result = nullptr;
    if (!clipList()) {
        result = outlineShape(true);
    } else if (cache == ClipCache::Rebuild) {
        // A rebuild with clips gives the shape of the clips alone, without the image's outline and
        // without touching the cache.
        return Layer::getClipShape(ClipCache::Rebuild);
    } else {
        ObjRef<ObjMask> clip = ObjRef<ObjMask>::adopt(Layer::getClipShape(ClipCache::Use));
        ObjRef<ObjGraphic> own = ObjRef<ObjGraphic>::adopt(outlineShape(true));
        if (!clip || !own)
            return nullptr;
        result = intersectShapes(*clip, *own);
        if (!result)
            return nullptr;
    }
    // Comes last, so that the soft mask acts on the outline after it has been cut.
    result = softMaskedShape(result);
    if (result && cache == ClipCache::Use) {
        // One reference goes to the cache and the other to the caller.
        result->Retain();
        setShapeCache(result);
    }
    return result;
}

// What hitBeforeShape can decide ends the test at once. Otherwise the point is taken back to the
// image, where the placed square runs from 0 to 1 in points.
bool ImageLayer::hitTest(double x, double y, double tolerance) {
    if (const std::optional<bool> decided = hitBeforeShape(x, y, tolerance))
        return *decided;
    double px = x, py = y;
    if (const ObjTrfm* t = layerTransform()) {
        ObjTrfm inv(*t);
        inv.invert();
        inv.apply(x, y, px, py);
    }
    px *= kPointsPerMicronTrap;
    py *= kPointsPerMicronTrap;
    return px >= 0 && px <= 1 && py >= 0 && py <= 1;
}

// A mask or Mask entry may leave gaps, so nothing is promised for those. Otherwise the box around
// the rectangle, taken back through the transform, must lie within the square.
bool ImageLayer::clipContainsRect(const ObjRect& rect) {
    if (attrs_.imageMask || hasMaskEntry() || !Layer::clipContainsRect(rect))
        return false;
    ObjRect r(rect);
    if (layerTransform())
        r.transformInverse(*layerTransform());
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= kUnit && r.y1 <= kUnit;
}

bool ImageLayer::checkTrapColors(FormsAndGroups, TrapColorTest test) {
    // Sampling needs a view. The one exception is a mask from an XObject, whose colour is known
    // without one, unless the test excludes masks.
    if (!view_ && !(attrs_.imageMask && image_ && !test.excludeMasks))
        return false;
    // An array in Mask names colour ranges that are left unpainted, so the covered area depends on
    // the pixels.
    if (CosObjGetType(attrs_.mask) == CosArray)
        return false;
    PDFCSpace* s = getColorSpace();
    if (!s)
        return false;
    const ASInt32 k = s->kind();
    // Only grey and ink-based spaces pass; an image in RGB, Lab or Indexed does not.
    if (k != PDFCSpace::kDeviceCMYK && k != PDFCSpace::kDeviceGray && k != PDFCSpace::kSeparation &&
        k != PDFCSpace::kDeviceN)
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (!c->canOutline())
            return false;
    return !(test.testTransparency && test.requireOpaque &&
             isTransparent({.stroke = true, .upwards = true, .checkBlend = true}));
}

bool ImageLayer::setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                              ModeRule modeRule, GrayColour gray, const PDFGState* state) {
    // Without a mask colour there are no components for the mode rule to act on, so it is switched
    // off for the base call.
    if (!maskColour_)
        return Layer::setOverprint(table, fillOverprint, strokeOverprint, ModeRule::Off, gray,
                                   state);
    // The change is made on a new colour, since the present one may be shared with copies of this
    // layer.
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(new LayerColor(*maskColour_));
    if (gray == GrayColour::ToCMYK && c->kind() == PDFCSpace::kDeviceGray)
        c->convertToCMYK();
    c->setZeroCMYK(fillOverprint == Overprint::On && modeRule == ModeRule::Applied);
    replaceRef(maskColour_, c.get());
    return Layer::setOverprint(table, fillOverprint, strokeOverprint, modeRule, gray, state);
}

// Size, depth and kind must agree, both images must be inline or both XObjects, and their colours
// must match before the contents are compared.
bool ImageLayer::canMerge(Layer* other) {
    if (!other || !other->isImageLayer() || !Layer::canMerge(other))
        return false;
    auto* o = static_cast<ImageLayer*>(other);
    if (attrs_.width != o->attrs_.width || attrs_.height != o->attrs_.height ||
        attrs_.bits != o->attrs_.bits || attrs_.imageMask != o->attrs_.imageMask)
        return false;
    if ((image_ != nullptr) != (o->image_ != nullptr) || samples_.empty() != o->samples_.empty())
        return false;
    if (attrs_.imageMask) {
        if (!maskColour_ || !o->maskColour_ ||
            !maskColour_->isSameColor(*o->maskColour_, {.zeroIsUnset = true, .viaCMYK = true}))
            return false;
    } else {
        PDFCSpace* a = getColorSpace();
        PDFCSpace* b = o->getColorSpace();
        if (!a || !b || !a->isEqual(*b))
            return false;
    }
    // XObjects must be the same object; inline images must have the same bytes.
    if (image_)
        return CosObjEqual(image_->object(), o->image_->object());
    return samples_ == o->samples_;
}

// Returns the colour at a point of the page as a reference the caller must release, or null when
// there is nothing to sample.
LayerColor* ImageLayer::getTrapColor(double x, double y, ImageSample sample) {
    if (attrs_.imageMask && maskColour_) {
        maskColour_->Retain();
        return maskColour_;
    }
    PDFCSpace* space = colourSpace_.get();
    // Reads the image itself when an exact pixel is asked for or there is no view to use;
    // otherwise the reduced view below serves.
    if (space && (sample == ImageSample::Pixel || !view_ || !samples_.empty()) && image_) {
        double px = x, py = y;
        if (const ObjTrfm* t = layerTransform()) {
            ObjTrfm inv(*t);
            inv.invert();
            inv.apply(x, y, px, py);
        }
        px /= kUnit;
        py /= kUnit;
        // With a width of 100, 0.25 gives column 25. The top edge, py = 1, gives row 0, and the
        // clamp keeps points on or beyond an edge within the image.
        const int col = std::clamp(int(attrs_.width * px), 0, std::max(0, attrs_.width - 1));
        const int row = std::clamp(int((1 - py) * attrs_.height), 0, std::max(0, attrs_.height - 1));
        double values[32] = {};
        image_->readPixel(col, row, values);
        PDFCSpace use(*space);
        // For a palette image the colour is built in the space its entries are in, not as an
        // index.
        if (use.kind() == PDFCSpace::kIndexed) {
            PDFCSpace base;
            if (use.getAlternate(base))
                use.CopyFrom(base);
        }
        ASFixed f[32];
        // To fixed point with 16 fraction bits, rounded: 0.5 becomes 32768.
        for (int i = 0; i < use.components() && i < 32; ++i)
            f[i] = ASFixed(values[i] * 65536 + 0.5);
        return new LayerColor(use, f, ASAtomNull, attrs_.intent, CosNewNull());
    }
    if (view_ && view_->colorSpace()) {
        double values[32] = {};
        // A rectangle without extent makes colorValues pick the single pixel under the point.
        const ObjRect point(x, y, x, y);
        colorValues(values, &point, WindowPixels::All);
        ASFixed f[32];
        for (int i = 0; i < view_->components() && i < 32; ++i)
            f[i] = ASFixed(values[i] * 65536 + 0.5);
        return new LayerColor(*view_->colorSpace(), f, ASAtomNull, attrs_.intent, CosNewNull());
    }
    return nullptr;
}

// The box includes the 5 micrometres that unitBox adds on each side, so those count towards the
// limit of four times wx and wy.
bool ImageLayer::isSmallShape(double wx, double wy) {
    if (shapeCache())
        return shapeCache()->isSmall(wx, wy);
    if (Layer::isSmallShape(wx, wy))
        return true;
    ObjRef<ObjRect> u = ObjRef<ObjRect>::adopt(unitBox());
    return u->x1 - u->x0 <= 4 * wx && u->y1 - u->y0 <= 4 * wy;
}

bool ImageLayer::isOpaque() {
    if (attrs_.imageMask)
        return false;
    // Overprint lets inks beneath show through, so it spoils opacity just as transparency does.
    if (gstate() && (gstate()->overprint(PaintSide::Fill) ||
                     gstate()->extGState.isTransparent(BlendModes::Counted)))
        return false;
    if (CosObjGetType(softMask()) == CosStream || hasMaskEntry())
        return false;
    // The image may itself be opaque and still sit in a transparent group, so the parents are
    // asked as well.
    return !parent() ||
           !parent()->isTransparent({.stroke = true, .upwards = true, .checkBlend = true});
}

bool ImageLayer::isValid() {
    return !attrs_.imageMask && Layer::isValid();
}

bool ImageLayer::isTransparent(TransparencyTest test) {
    // An image is never stroked: it answers for its painting whichever side is asked, as the
    // callers that ask for a layer's own side pass the stroke flag (false here).
    test.stroke = false;
    return Layer::isTransparent(test) || CosObjGetType(softMask()) == CosStream;
}

bool ImageLayer::hasTransparency() {
    return Layer::hasTransparency() || CosObjGetType(softMask()) == CosStream;
}

bool ImageLayer::hasSoftMask(bool upwards) {
    return CosObjGetType(softMask()) == CosStream || Layer::hasSoftMask(upwards);
}

// The base opacity times the mean of the image's soft mask under the rectangle. The mask covers
// the same unit square as the image, whatever its own pixel size, so the window is worked out from
// the mask's width and height.
double ImageLayer::opacity(const ObjRect& rect, StateSoftMask stateMask) {
    // An image's own soft mask takes the place of the state's.
    const double base = Layer::opacity(
        rect, CosObjGetType(softMask()) != CosStream ? stateMask : StateSoftMask::Ignored);
    if (CosObjGetType(softMask()) != CosStream)
        return base;
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    // A soft mask that cannot be read or is not grey is estimated at 0.8 of the base, as is a
    // rectangle that meets none of its pixels.
    if (!pdfReadImageAttrs(softMask(), resources_, CosNewNull(), ImageDict::XObject, &a))
        return base * 0.8;
    bool ok = false;
    PDFViewImage view(&a, softMask(), &ok, viewLimit(a.width, a.height));
    if (!ok || view.pixels().empty() || !view.colorSpace() || !view.colorSpace()->isGray())
        return base * 0.8;
    ObjRect r(rect);
    if (layerTransform())
        r.transformInverse(*layerTransform());
    const int W = view.width(), H = view.height();
    // Each window takes in the pixel its far edge falls in: with W = 50, 0.2 to 0.5 gives columns
    // 10 to 25. Rows are again counted from the top.
    const int c0 = std::max(0, int(W * r.x0 / kUnit)), c1 = std::min(W, int(W * r.x1 / kUnit) + 1);
    const int r0 = std::max(0, int((1 - r.y1 / kUnit) * H)), r1 = std::min(H, int((1 - r.y0 / kUnit) * H) + 1);
    double sum = 0;
    int64_t n = 0;
    for (int y = r0; y < r1; ++y)
        for (int x = c0; x < c1; ++x) {
            sum += view.pixels()[size_t(y) * size_t(W) + size_t(x)];
            ++n;
        }
    // A mean byte of 127.5 halves the base opacity.
    return n > 0 ? base * sum / (255.0 * double(n)) : base * 0.8;
}

bool ImageLayer::tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                             WindowPixels pixels, Layer* other) {
    if (view_ && !attrs_.imageMask) {
        double values[32] = {};
        // When sampling fails, tints is left as it came, holding what the layers beneath have put
        // there.
        if (colorValues(values, &rect, pixels)) {
            PDFCSpace* s = view_->colorSpace();
            // Keeps ink values off both ends: an ink at 0 is treated as 0.001, so none reads as
            // wholly absent or wholly solid.
            if (s->isCMYK() || s->IsSeparationOrDeviceN())
                for (int i = 0; i < s->components() && i < 32; ++i)
                    values[i] = std::clamp(values[i], 0.001, 0.999);
            const bool op = gstate() && gstate()->overprint(PaintSide::Fill);
            if (computeTrapTints(table, *s, values, op, tints))
                tints.kind = isVignetteLike() ? 2 : 1;
        }
    } else if (attrs_.imageMask) {
        // Null parameters keep setTrapColors out of its step that turns black to overprint, so
        // only the overprint found in the state and the colour counts.
        setTrapColors(table, nullptr, tints);
    }
    // False marks the layer the caller was looking for, as in the form layer.
    return other != this;
}

// Fills R with the tints of this layer and returns whether computeTrapTints found the colour
// chromatic. An image is judged by the mean over its box; a mask by its fill colour after the
// overprint rules have been applied.
bool ImageLayer::setTrapColors(TrapColor& T, TrapParams* P, LayerTrapColor& R) {
    R.fill(T.count(), -1, 0);
    if (!attrs_.imageMask) {
        if (!view_ || !view_->colorSpace())
            return false;
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
        double values[32] = {};
        colorValues(values, box.get(), WindowPixels::All);
        PDFCSpace* s = view_->colorSpace();
        if (s->isCMYK() || s->IsSeparationOrDeviceN())
            for (int i = 0; i < s->components() && i < 32; ++i)
                values[i] = std::clamp(values[i], 0.001, 0.999);
        bool chromatic = false;
        const bool op = gstate() && gstate()->overprint(PaintSide::Fill);
        // If the tints cannot be computed, kind 3 marks the image.
        if (computeTrapTints(T, *s, values, op, R, &chromatic))
            R.kind = isVignetteLike() ? 2 : 1;
        else
            R.kind = 3;
        return chromatic;
    }
    if (!maskColour_)
        return false;
    bool overprint = gstate() && gstate()->overprint(PaintSide::Fill);
    const int32_t v = engineVersion();
    // The steps below alter the colour, so they work on a copy and maskColour_ stays as painted.
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(new LayerColor(*maskColour_));
    if (v <= 40 && c->kind() == PDFCSpace::kDeviceGray && c->component(0) < 10000)
        c->convertToCMYK();
    // Marks CMYK components below 20, that is 0.2 percent, as unset: 5000, 15, 0, 20 becomes 5000,
    // -1, -1, 20. An unset ink leaves what lies beneath in place.
    auto unsetBelow20 = [&]() {
        if (c->kind() != PDFCSpace::kDeviceCMYK)
            return;
        int16_t values[LayerColor::kMaxComponents];
        for (int32_t i = 0; i < 4; ++i)
            values[i] = c->component(i) < 20 ? int16_t(-1) : c->component(i);
        c->setComponents(values);
    };
    // A component already unset means the colour overprints even if the state does not say so.
    // With overprint on and mode 1, components of zero leave the ink beneath alone, so they are
    // unset.
    if (c->kind() == PDFCSpace::kDeviceCMYK) {
        if (!overprint) {
            for (int32_t i = 0; i < 4; ++i)
                overprint = overprint || c->component(i) < 0;
        } else if (!gstate() || gstate()->overprintModeOne()) {
            unsetBelow20();
        }
    }
    PDFCSpace& s = c->space();
    bool marked = (s.IsSeparationOrDeviceN() && (s.isAllNone() || s.isAllSeparation()));
    // Full ink in all components is put with the None and All separations: such marks are left out
    // of the black rule below.
    if (!marked && (c->kind() == PDFCSpace::kDeviceCMYK ||
                    (s.IsSeparationOrDeviceN() && c->count() == T.count()))) {
        bool full = c->count() > 0;
        for (int32_t i = 0; i < c->count(); ++i)
            full = full && c->component(i) == 10000;
        marked = full;
    }
    const bool modeNotOne = gstate() && !gstate()->overprintModeOne();
    // Black may be made to overprint even where the state did not ask for it. Keepaway in the
    // table or missing parameters prevent this, and so does an overprint already settled for the
    // colour.
    if (!marked && P && !T.Keepaway && P->OpGraphic &&
        (!overprint || c->kind() == PDFCSpace::kDeviceGray ||
         (c->kind() == PDFCSpace::kDeviceCMYK && modeNotOne))) {
        TrapColor limited(T);
        // The limit is lowered by 0.01, so a black that just misses the set density still counts.
        // The change is made in a copy of the table.
        limited.BlackDensityLimit = T.BlackDensityLimit - 0.01;
        int32_t k = -1, comp = 0;
        bool black = c->isTrapBlack(limited, &k, &comp);
        if (v < 4 && c->kind() != PDFCSpace::kDeviceCMYK && c->kind() != PDFCSpace::kDeviceGray)
            black = false;
        if (black) {
            bool ok = true;
            // From version 20 the layers beneath are asked, last in the list first, and one whose
            // result exceeds k is enough to refuse. Otherwise the inks after k in the table
            // decide: none may be opaque or come near the density limit for black.
            if (v >= 20 && trapInfo()) {
                const std::vector<Layer*> under = itemsOf<Layer>(&trapInfo()->below);
                for (auto it = under.rbegin(); it != under.rend() && ok; ++it)
                    ok = (*it)->compute(T, 500) <= k;
            } else {
                for (int32_t i = k + 1; i < T.count() && ok; ++i)
                    ok = !T.isOpaqueInk(i) && T.inkDensity(i) < T.BlackDensityLimit - 0.01;
            }
            if (ok) {
                // Grey has no separate inks to leave unset, so it becomes CMYK first. A colour of
                // 0, 0, 0, 10000 then ends as -1, -1, -1, 10000.
                overprint = true;
                if (c->kind() == PDFCSpace::kDeviceGray)
                    c->convertToCMYK();
                unsetBelow20();
            }
        }
    }
    R.inkClass = 1;
    double fractions[LayerColor::kMaxComponents] = {};
    c->GetComponents(fractions);
    bool chromatic = false;
    if (computeTrapTints(T, c->space(), fractions, overprint, R, &chromatic))
        R.kind = 0;
    R.inkClass = 1;
    return chromatic;
}

// Returns false as soon as a write fails. The colour or overprint state must be in place before
// the image operator, which paints with what is in force.
bool ImageLayer::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) {
    const bool withTraps = content.withTraps;
    if (!buffer.ensureRoom(200))
        return false;
    bool ok = true;
    if (attrs_.imageMask && maskColour_) {
        const bool op = gstate() && gstate()->overprint(PaintSide::Fill);
        const bool opm = gstate() && gstate()->overprintModeOne();
        ok = maskColour_->writeColor(buffer, context, PaintSide::Fill, op, opm);
    }
    // Masks set overprint along with their fill colour; an image writes no colour, so it is
    // handled here.
    if (ok && !attrs_.imageMask)
        ok = keepOwnOverprint(buffer, context);
    if (!ok)
        return false;
    // An XObject is painted by name and an inline image is written out in full from its samples. A
    // layer with neither writes nothing here and does not fail.
    if (image_) {
        const char* n = pdfNameString(name_);
        char line[300];
        std::snprintf(line, sizeof line, "/%s Do\n", n ? n : "");
        ok = buffer.Write(line);
    } else if (!samples_.empty()) {
        const int comps = attrs_.imageMask ? 1 : pdfImageComponents(attrs_.colorSpaceAtom, attrs_.colorSpace);
        // Allows five bytes of text for four of samples, plus room for the dictionary and
        // operators: 4000 bytes get 13193.
        const size_t room = samples_.size() / 4 * 5 + 8192 + 1;
        std::vector<char> text(room);
        const size_t n = pdfWriteInlineImage(&attrs_, comps, DecodeValues::Reals, samples_.data(),
                                             samples_.size(), text.data(), text.size());
        // A length of 0 from the writer means the image could not be written.
        ok = n > 0 && buffer.Write(text.data(), ASInt32(n));
    }
    // Later marks cover earlier ones, so the traps must follow the image to lie on top of it.
    if (ok && withTraps)
        ok = writeTraps(buffer, context, {.lowerSide = false});
    return ok;
}

// Fills the clipped outline with the given colour in place of the pixels; the reference is held
// until the painting is done.
bool ImageLayer::paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) {
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    return paintMaskInColour(shape.get(), buffer, context, colour);
}
