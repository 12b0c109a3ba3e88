// The image layer's tools for pages rebuilt from the layer model: tinted copies for coating
// and varnish forms, one-ink extracts, images split into one image per ink, new colour spaces
// and encodings, pre-separated images joined into one, vignettes of image strips, and the
// image reports' records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_xima_group.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/image_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_enter.h"

namespace {

// An inline image's record as the image XObject its channels are read through carries it.
ImageAttrs spelledRecord(CosDoc doc, const ImageAttrs& attrs, CosObj resources) {
    // The call works on a copy, so the layer's own record stays as it was read.
    ImageAttrs rec = attrs;
    pdfSpellOutImageRecord(doc, &rec, resources, CosNewNull());
    return rec;
}

// The space an image paints in, an Indexed one by its base; false without one.
bool paintedSpace(PDFCSpace& space, PDFCSpace& out) {
    // Callers count components and look for inks in the result, which makes sense only on the
    // base: an Indexed image has one index per pixel, whatever the number of inks.
    if (space.kind() == PDFCSpace::kIndexed)
        return space.getAlternate(out);
    out.CopyFrom(space);
    return out.kind() != PDFCSpace::kUnset;
}

// Both boxes lie within d of each other, or share the edges the vignette tests look at.
bool stripBoxesMeet(const ObjRect& a, const ObjRect& b, double d) {
    auto within = [d](double x, double y) { return y - d <= x && x <= y + d; };
    // The first test accepts an overlap or a gap up to d. The others accept boxes that share edges
    // however far apart they are: x from 0 to 100 in both passes even with 500 between them in y.
    return (a.x0 <= b.x1 + d && a.x1 >= b.x0 - d && a.y0 <= b.y1 + d && a.y1 >= b.y0 - d) ||
           (within(a.x0, b.x0) && within(a.x1, b.x1)) ||
           (within(a.y0, b.y0) && within(a.y1, b.y1)) || within(a.x0, b.x1) ||
           within(a.x1, b.x0) || within(a.y0, b.y1) || within(a.y1, b.y0);
}

// A new array of the same elements, each copied into doc when it belongs to another document.
CosObj copiedArray(CosDoc doc, CosObj array) {
    // Needed before an element is replaced, because writing into the original array would change
    // the space for its other users.
    const int n = CosArrayLength(array);
    CosObj out = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i)
        CosArrayPut(out, i, pdfCopyObject(doc, CosArrayGet(array, i)));
    return out;
}

double areaInSquareMillimetres(const ObjRect& r) {
    // Both sides are divided by 1000 before they are multiplied, so a box of 2000 by 5000 gives
    // 10.
    return (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
}

// The name of two joined images: "A+B", or "Im12+13" when the shorter form is stored already.
std::string joinedImageName(const std::string& mine, const std::string& other, CosObj xobjects) {
    // A stream stored under the full name decides for that name, since mergeLayer takes such a
    // stream as the finished join.
    const std::string full = mine + "+" + other;
    if (CosObjGetType(dictGet(xobjects, full.c_str())) == CosStream)
        return full;
    // The prefix is what stands before the first plus sign, less its trailing digits: Im12 and
    // Im12+13 both give Im. With Im14 as the other name, Im12+13 becomes Im12+13+14.
    size_t p = mine.find('+');
    if (p == std::string::npos)
        p = mine.size();
    while (p > 0 && mine[p - 1] >= '0' && mine[p - 1] <= '9')
        --p;
    // The short form needs a prefix that both names share and something left of the other name
    // after it. A name of digits alone has no prefix, so 12 and 13 give 12+13 in full.
    if (p > 0 && p < other.size() && mine.compare(0, p, other, 0, p) == 0)
        return mine + "+" + other.substr(p);
    return full;
}

} // namespace

// --- constructors of the tools ---

ImageLayer* ImageLayer::fromSeparation(ImageLayer& source, PDFCSpace& space, int& counter) {
    // Returns a layer even when the channel cannot be extracted; it then has no image_, which is
    // how splitSeparations notices the failure. The caller owns the layer.
    auto* l = new ImageLayer(source.clipList(),
                             source.layerTransform() ? *source.layerTransform() : ObjTrfm());
    l->xobjects_ = source.xobjects_;
    l->resources_ = source.resources_;
    if (!source.image_)
        return l;
    ImageAttrs record;
    pdfInitImageAttrs(&record);
    CosObj stream =
        source.image_->extractChannel(space, PDFXImage::ChannelSpace::OfColorant, &record);
    if (CosObjGetType(stream) != CosStream || CosObjGetType(l->xobjects_) != CosDict)
        return l;
    const std::string prefix = ASAtomGetString(source.name_ != ASAtomNull ? source.name_
                                                                         : ASAtomFromString("Im"));
    // The new layer shares the source's XObject dictionary, so the channel needs a key that is
    // still free there.
    const ASAtom key = pdfUniqueKey(l->xobjects_, prefix.c_str(), counter);
    CosDictPut(l->xobjects_, key, stream);
    l->name_ = key;
    l->image_ = std::make_unique<PDFXImage>(key, stream, nullptr);
    l->attrs_ = l->image_->attrs();
    if (l->image_->colorSpace())
        l->colourSpace_ = std::make_unique<PDFCSpace>(*l->image_->colorSpace());
    return l;
}

ImageLayer* ImageLayer::fromMask(CosObj image, ASAtom name, LayerColor& colour, CosObj resources,
                                 const ObjTrfm* transform, ObjList* clips) {
    auto* l = new ImageLayer(clips, transform ? *transform : ObjTrfm());
    // The colour is copied, so this layer's colour object is separate from the caller's.
    l->maskColour_ = new LayerColor(colour);
    l->xobjects_ = resources;
    // resources is used here as the XObject dictionary itself. An image without a name is entered
    // in it under a free key that starts with IM; with a name given, nothing is entered.
    if (name == ASAtomNull && CosObjGetType(resources) == CosDict) {
        int counter = 1;
        name = pdfUniqueKey(resources, "IM", counter);
        CosDictPut(resources, name, image);
    }
    l->name_ = name;
    l->image_ = std::make_unique<PDFXImage>(name, image, nullptr);
    l->attrs_ = l->image_->attrs();
    return l;
}

// --- recolouring ---

Layer* ImageLayer::tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                        int32_t mode, CoatingFilter& filter) {
    // First a colour is chosen, coating or knockOut, and then the shape that carries it: a
    // recoloured mask, an area, a stencil of the pixels in range, or the image's outline. Null
    // stands for nothing to paint as well as for a failure. This layer itself is not changed.
    const char* ink = filter.ink;
    const double minimum = filter.minimum, maximum = filter.maximum;
    const bool fillOverprint = gstate() && gstate()->overprint(PaintSide::Fill);
    if (attrs_.imageMask) {
        if (!maskColour_)
            return nullptr;
        PDFCSpace& s = maskColour_->space();
        // An All space passes only with flags 4095, or 4031 for a mask, as bit 0x40 is not
        // required here.
        if ((s.isAllSeparation() && (flags | 0x40) != 4095) || s.isAllNone())
            return nullptr;
        LayerColor* colour = nullptr;
        const TintSpan span = paintedTints(filter);
        // A pattern uses the ink where what it paints does.
        const bool uses =
            s.kind() == PDFCSpace::kPattern ? span.uses || span.unread : s.usesColorant(ink);
        // A mask without the ink knocks it out, unless it overprints: then the ink below survives
        // and no layer is needed.
        if (!uses)
            colour = fillOverprint ? nullptr : knockOut;
        else
            colour = filter.coats(span, flags, 0x40, 0x400) ? coating : knockOut;
        if (!colour)
            return nullptr;
        // The copy keeps the image and its placement. Only the copy's colour reference is
        // exchanged, so this mask keeps its own colour.
        auto* copy = new ImageLayer(*this);
        replaceRef(copy->maskColour_, colour);
        if (copy->colourSpace_)
            copy->colourSpace_->CopyFrom(colour->space());
        return copy;
    }
    PDFCSpace* own = getColorSpace();
    PDFCSpace s;
    if (!own || !paintedSpace(*own, s))
        return nullptr;
    if ((s.isAllSeparation() && flags != 4095) || s.isAllNone())
        return nullptr;
    LayerColor* colour = nullptr;
    // An image is decided by bit 0x20 alone, without the tint span that masks are tested with;
    // what the ink's absence means is the same for both.
    if (s.usesColorant(ink))
        colour = (flags & 0x20) ? coating : knockOut;
    else
        colour = fillOverprint ? nullptr : knockOut;
    if (!colour)
        return nullptr;
    // A knockout gets the opposite sign: distance 20 is passed as 20 for the coating and as -20
    // for knockOut. Values between -5 and 5 are ignored.
    if (distance <= -5 || distance >= 5)
        return coatingOverArea(colour, colour == coating ? distance : -distance, mode);
    const int n = s.components();
    // A range from below 0.005 to above n - 0.005 counts as full. For CMYK that is 0 to 4, so a
    // maximum of 3.5 calls for a mask of the pixels in range.
    if ((minimum >= 0.005 || maximum <= n - 0.005) && CosObjGetType(xobjects_) == CosDict) {
        const int64_t rowBytes = (int64_t(attrs_.width) + 7) / 8;
        const int64_t size = rowBytes * int64_t(attrs_.height);
        if (attrs_.width <= 0 || attrs_.height <= 0 || size > (int64_t(1) << 31))
            return nullptr;
        std::vector<ASUns8> bits(size_t(size), 0);
        const ASAtom colorant = ink && *ink ? ASAtomFromString(ink) : ASAtom(0xFFFF);
        bool made = false;
        if (image_) {
            made = image_->makeRangeMask(bits.data(), minimum, maximum, colorant);
        } else if (!samples_.empty()) {
            // An inline image has no stream to be read through, so a temporary XObject is built
            // around its samples for this one call.
            const ImageAttrs rec = spelledRecord(CosObjGetDoc(xobjects_), attrs_, resources_);
            PDFXImage wrapped(CosObjGetDoc(xobjects_), &rec, samples_.data(), samples_.size(),
                              nullptr);
            made = CosObjGetType(wrapped.object()) == CosStream &&
                   wrapped.makeRangeMask(bits.data(), minimum, maximum, colorant);
        }
        // No pixel in the range: the stencil would paint nothing.
        if (!made || std::all_of(bits.begin(), bits.end(), [](ASUns8 b) { return b == 0; }))
            return nullptr;
        ImageAttrs mask;
        pdfInitImageAttrs(&mask);
        mask.width = attrs_.width;
        mask.height = attrs_.height;
        mask.bits = 1;
        mask.imageMask = true;
        mask.hasDecode = true;
        // Decode 1 0 makes the set bits paint, and those are the pixels that makeRangeMask has
        // marked.
        mask.decode[0] = 0x10000;
        mask.decode[1] = 0;
        mask.length = ASUns32(size);
        PDFXImage stencil(CosObjGetDoc(xobjects_), &mask, bits.data(), bits.size(), nullptr);
        if (CosObjGetType(stencil.object()) != CosStream)
            return nullptr;
        // The null name makes fromMask enter the stencil in xobjects_ under a key of its own.
        return fromMask(stencil.object(), ASAtomNull, *colour, xobjects_, layerTransform(),
                        clipList());
    }
    // With the full range no single pixel matters, so the image's outline filled with one colour
    // is enough.
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(outlineShape(true));
    if (!outline)
        return nullptr;
    return new ColorLayer(colour, outline.get(), clipList(), nullptr);
}

Layer* ImageLayer::extractColorant(PDFCSpace& S, ASAtom colorant, CosObj resources, TintSense sense,
                                   PDFCSpaceSet*) {
    const bool invert = sense == TintSense::Inverted;
    PDFCSpace* own = getColorSpace();
    PDFCSpace space;
    if (own)
        paintedSpace(*own, space);
    // A negative index covers both an image without a space and an ink its space does not carry;
    // the code below branches on it.
    const ASInt16 i = own ? space.colorantIndex(colorant) : ASInt16(-1);
    double v = 0;
    if (i < 0) {
        // An overprinting image leaves an ink it lacks untouched, so there is nothing to extract.
        // One that knocks out clears the ink, which is tint 0, or 1 when inverted.
        if (!own || space.isAllSeparation() || space.isAllNone() || isOverprint())
            return nullptr;
        v = invert ? 1 : 0;
    } else if (attrs_.imageMask && maskColour_) {
        double values[LayerColor::kMaxComponents] = {0};
        maskColour_->GetComponents(values);
        v = values[i];
        // In gray 1 means no ink. For the plain sense a gray value is therefore flipped, 0.3
        // becoming 0.7, while the inverted sense can use it as it is. In other spaces only the
        // inverted sense flips.
        if (invert != space.isGray())
            v = 1 - v;
    }
    if (attrs_.imageMask) {
        if (!maskColour_)
            return nullptr;
        // Converts to 16.16 fixed point with rounding, so 0.5 becomes 32768.
        const ASFixed f = ASFixed(v * 65536 + 0.5);
        ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(
            new LayerColor(S, &f, ASAtomNull, maskColour_->renderingIntent(), resources));
        auto* copy = new ImageLayer(*this);
        replaceRef(copy->maskColour_, c.get());
        if (copy->colourSpace_)
            copy->colourSpace_->CopyFrom(S);
        return copy;
    }
    if (i < 0) {
        const ASFixed f = ASFixed(v * 65536 + 0.5);
        ObjRef<LayerColor> c =
            ObjRef<LayerColor>::adopt(new LayerColor(S, &f, ASAtomNull, ASAtomNull, resources));
        // The ink has one value over the whole image, so a flat square under the image's transform
        // takes the place of the samples.
        ObjRef<ObjGraphic> square =
            ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(0, 0, kUnit, kUnit)));
        square->updateBounds();
        return new ColorLayer(c.get(), square.get(), clipList(), layerTransform());
    }
    if (CosObjGetType(resources) != CosDict || (!image_ && samples_.empty()))
        return nullptr;
    CosDoc doc = CosObjGetDoc(resources);
    // The target space, named after the colorant.
    CosObj target = S.object();
    if (CosObjGetType(target) == CosArray && CosArrayLength(target) >= 2) {
        // Element 1, the colorant name, is overwritten next. The copy keeps that change out of S,
        // which belongs to the caller.
        target = copiedArray(doc, target);
        CosArrayPut(target, 1, CosNewName(doc, false, colorant));
    } else {
        target = pdfCopyObject(doc, target);
    }
    PDFCSpace channelSpace(ASAtomNull, target);
    ImageAttrs record;
    pdfInitImageAttrs(&record);
    CosObj stream = CosNewNull();
    std::string name;
    if (image_) {
        stream = image_->extractChannel(channelSpace, PDFXImage::ChannelSpace::OfColorant, &record);
        // extractChannel can hand back the image's own stream. It is cloned in that case, because
        // its ColorSpace entry is replaced below and the source image must not change with it.
        if (CosObjGetType(stream) == CosStream && CosObjEqual(stream, image_->object()))
            stream = pdfCloneStream(doc, stream);
        name = std::string(ASAtomGetString(name_ != ASAtomNull ? name_ : ASAtomFromString("Im"))) +
               "i";
    } else {
        // Inline samples take the same route through a temporary XObject; the extracted stream
        // then gets a key that starts with IIi, as there is no image name to build on.
        const ImageAttrs rec = spelledRecord(doc, attrs_, resources_);
        PDFXImage wrapped(doc, &rec, samples_.data(), samples_.size(), nullptr);
        if (CosObjGetType(wrapped.object()) == CosStream)
            stream =
                wrapped.extractChannel(channelSpace, PDFXImage::ChannelSpace::OfColorant, &record);
        name = "IIi";
    }
    if (CosObjGetType(stream) != CosStream)
        return nullptr;
    // The new image's space: an Indexed image keeps its table over the target.
    CosObj spaceObj = target;
    CosObj recorded = record.colorSpace;
    bool indexed = false;
    if (CosObjGetType(recorded) == CosArray && CosArrayLength(recorded) >= 4 &&
        pdfNameIs(CosArrayGet(recorded, 0), "Indexed")) {
        // Element 1 of an Indexed array is the base. It is replaced in a copy, so the array in the
        // record stays as it is.
        spaceObj = copiedArray(doc, recorded);
        CosArrayPut(spaceObj, 1, target);
        indexed = true;
    }
    pdfDictPut(stream, "ColorSpace", spaceObj);
    CosObj xobjects =
        pdfDictGetOrNewDict(doc, resources, ASAtomFromString("XObject"), {.sizeHint = 4});
    int counter = 1;
    const ASAtom key = pdfUniqueKey(xobjects, name.c_str(), counter);
    CosDictPut(xobjects, key, stream);
    PDFXImage made(key, stream, nullptr);
    PDFCSpace finalSpace(ASAtomNull, spaceObj);
    PDFCSpace grayTest;
    // Whether 1 means light or ink is decided by the base, since the table's entries are values of
    // the base.
    if (indexed)
        finalSpace.getAlternate(grayTest);
    else
        grayTest.CopyFrom(finalSpace);
    // One inversion is needed when exactly one of two things holds: inverted output is asked for,
    // or the target is gray and counts light. When both hold they cancel out.
    if (invert != grayTest.isGray())
        made.invert();
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    // The attributes are read back from the stream, so the new layer sees the ColorSpace entry
    // written above and not the one in record.
    if (!pdfReadImageAttrs(stream, resources, CosNewNull(), ImageDict::XObject, &attrs))
        return nullptr;
    PDFGState none;
    ImageLayer* l = fromXObject(CosNewNull(), stream, key, resources, none,
                                layerTransform() ? *layerTransform() : ObjTrfm(), clipList(),
                                ViewCache::Use, attrs);
    // The default state passed above only satisfies the call; the layer is handed over without a
    // graphics state.
    l->setGState(nullptr);
    return l;
}

bool ImageLayer::splitSeparations(ObjList& out) {
    // The channels are entered as new XObjects beside this one, so an inline image, or one without
    // an XObject dictionary, cannot be split.
    if (!image_ || attrs_.imageMask || CosObjGetType(xobjects_) != CosDict)
        return false;
    PDFCSpace* own = getColorSpace();
    PDFCSpace space;
    if (!own || !paintedSpace(*own, space))
        return false;
    if (space.kind() != PDFCSpace::kDeviceCMYK && space.kind() != PDFCSpace::kDeviceN)
        return false;
    CosDoc doc = CosObjGetDoc(xobjects_);
    std::vector<std::unique_ptr<PDFCSpace>> parts;
    if (space.kind() == PDFCSpace::kDeviceCMYK) {
        // Each mask has a single bit set, so each space made here holds one process ink.
        for (int mask : {1, 2, 4, 8}) {
            auto s = std::make_unique<PDFCSpace>();
            s->makeProcess(doc, ASAtomNull, mask, nullptr, CosStorage::Indirect);
            parts.push_back(std::move(s));
        }
    } else {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!space.getColorants(names))
            return false;
        for (int i = 0; i < space.components(); ++i) {
            // A None channel leaves no mark on paper. Its null place is passed over when the
            // layers are made.
            if (names[i] == ASAtomNull || std::strcmp(ASAtomGetString(names[i]), "None") == 0) {
                parts.push_back(nullptr);
                continue;
            }
            auto s = std::make_unique<PDFCSpace>();
            s->makeSeparation(doc, ASAtomNull, space, i, CosStorage::Indirect);
            parts.push_back(std::move(s));
        }
    }
    // One counter serves the whole loop, so the search for a free key need not start from 1 for
    // each ink.
    int counter = 1;
    bool first = true;
    for (auto& part : parts) {
        if (!part)
            continue;
        ObjRef<ImageLayer> l = ObjRef<ImageLayer>::adopt(fromSeparation(*this, *part, counter));
        // One failed channel gives up the whole split, since a partial set would lose an ink. The
        // caller then finds out empty.
        if (!l->image_) {
            out.clear();
            return false;
        }
        if (gstate()) {
            // The first image knocks out and the later ones overprint; without that, a later plate
            // would erase the ones painted before it.
            ObjRef<LayGState> g = ObjRef<LayGState>::adopt(
                new LayGState(*gstate(), {.fill = !first, .stroke = !first}));
            l->setGState(g.get());
        }
        out.Add(l.get());
        first = false;
    }
    return true;
}

bool ImageLayer::updateColorSpace(CosObj resources) {
    // Follows a change made in the resources behind the layer's back: the stream now stored under
    // name_ is compared with the one in image_. True is returned only when the image was reloaded.
    if (!image_ || name_ == ASAtomNull)
        return false;
    CosObj xobjects = dictGet(resources, "XObject");
    if (CosObjGetType(xobjects) != CosDict)
        return false;
    CosObj stream = dictGet(xobjects, ASAtomGetString(name_));
    if (CosObjGetType(stream) != CosStream)
        return false;
    const bool same = CosObjEqual(stream, image_->object());
    if (same && !colourSpace_)
        return false;
    if (colourSpace_) {
        PDFCSpace read(ASAtomNull, dictGet(stream, "ColorSpace"));
        // The same stream can have been given another ColorSpace entry, so being identical does
        // not settle the question by itself.
        if (same && read.isEqual(*colourSpace_))
            return false;
        colourSpace_->CopyFrom(read);
    }
    image_ = std::make_unique<PDFXImage>(name_, stream, nullptr);
    attrs_ = image_->attrs();
    // A view is rebuilt only where there was one, and without the cache, which could still hold
    // the picture in the old space.
    if (view_) {
        view_.reset();
        buildView(CosNewNull(), ViewCache::Bypass);
    }
    return true;
}

bool ImageLayer::replaceColorSpace(PDFCSpace& S) {
    // The samples are not converted; from here on they are read in S. The entry is written into
    // the stream itself, so other layers that draw this stream change with it.
    CosObj stream = image_ && !attrs_.imageMask ? image_->object() : CosNewNull();
    if (CosObjGetType(stream) != CosStream)
        return false;
    CosDoc doc = CosObjGetDoc(stream);
    CosObj value = S.isDevice() ? CosNewName(doc, false, S.name()) : S.object();
    CosObj current = dictGet(stream, "ColorSpace");
    const bool indexed = colourSpace_ && colourSpace_->kind() == PDFCSpace::kIndexed &&
                         CosObjGetType(current) == CosArray && CosArrayLength(current) >= 2;
    // Only the base is exchanged, which keeps the indices and the table in use. The array is
    // changed in place.
    if (indexed)
        CosArrayPut(current, 1, value);
    else
        pdfDictPut(stream, "ColorSpace", value);
    if (view_ && view_->colorSpace())
        view_->colorSpace()->CopyFrom(S);
    // For an Indexed image colourSpace_ stays Indexed; copying S over it would turn the indices
    // into colour values.
    if (!indexed) {
        if (!colourSpace_)
            colourSpace_ = std::make_unique<PDFCSpace>(S);
        else
            colourSpace_->CopyFrom(S);
    }
    image_->replaceColorSpace(S);
    return true;
}

bool ImageLayer::expandIndexedImage(const char*) {
    if (!image_ || !image_->expandIndexed())
        return false;
    // The image may hold another stream after the expansion, so the dictionary entry is renewed.
    // The name stays, and content that paints it needs no change.
    if (CosObjGetType(xobjects_) == CosDict && name_ != ASAtomNull)
        CosDictPut(xobjects_, name_, image_->object());
    attrs_ = image_->attrs();
    if (image_->colorSpace())
        colourSpace_ = std::make_unique<PDFCSpace>(*image_->colorSpace());
    return true;
}

bool ImageLayer::recompressImage(int32_t method, int32_t quality) {
    if (!image_ || !image_->recompress(method, quality))
        return false;
    // Without this the page would go on painting the old stream if recompress has made a new one.
    if (CosObjGetType(xobjects_) == CosDict && name_ != ASAtomNull)
        CosDictPut(xobjects_, name_, image_->object());
    attrs_ = image_->attrs();
    return true;
}

// --- joining pre-separated images ---

bool ImageLayer::mergeLayer(Layer* later, int32_t, int32_t, CosObj resources, CosObj views,
                            const PDFGState& state, const char*, int32_t clipMode,
                            Merging merging) {
    const bool imagePass = merging.mergeColors;
    // Adds the later image's channels to this one. The state passed in must have fill overprint,
    // because only then do the later inks join the ones below instead of replacing them.
    const int32_t v = engineVersion();
    if (v < 55 || !imagePass || !state.ext.fillOverprint || !later ||
        !later->isImageLayer())
        return false;
    auto* n = static_cast<ImageLayer*>(later);
    if (!image_ || !n->image_ || !sameClipList(*n, clipMatchOf(clipMode)) || !sameTransform(*n) ||
        hasTransparency() || n->hasTransparency())
        return false;
    // The samples are combined pixel by pixel, so size and depth must agree. Masks are ruled out
    // because a mask on one image would act on both after the join.
    const ImageAttrs& a = image_->attrs();
    const ImageAttrs& b = n->image_->attrs();
    if (a.bits != 8 || b.bits != 8 || a.width != b.width || a.height != b.height ||
        a.imageMask || b.imageMask || CosObjGetType(a.mask) != CosNull ||
        CosObjGetType(b.mask) != CosNull || CosObjGetType(a.softMask) != CosNull ||
        CosObjGetType(b.softMask) != CosNull)
        return false;
    if (!image_->canMergeWith(n->image_.get(), v < 62 ? 5 : 32,
                              v >= 72 ? PDFCSpace::IndexedSpaces::ThroughBase
                                      : PDFCSpace::IndexedSpaces::AsTheyAre))
        return false;
    PDFCSpace* sa = image_->colorSpace();
    PDFCSpace* sb = n->image_->colorSpace();
    if (!sa || !sb)
        return false;
    if (CosObjGetType(image_->object()) == CosStream) {
        PDFCSpace pa, pb;
        if (!paintedSpace(*sa, pa) || !paintedSpace(*sb, pb))
            return false;
        PDFCSpace merged(CosObjGetDoc(image_->object()), ASAtomNull, pa, pb);
        // Two spaces of one ink each must give two components. Another count means that the
        // channels cannot simply be set side by side.
        if (merged.components() != pa.components() + pb.components())
            return false;
    }
    CosObj xobjects = dictGet(resources, "XObject");
    if (CosObjGetType(xobjects) != CosDict)
        xobjects = xobjects_;
    if (CosObjGetType(xobjects) != CosDict)
        return false;
    const std::string name =
        joinedImageName(ASAtomGetString(name_ != ASAtomNull ? name_ : ASAtomFromString("Im")),
                        ASAtomGetString(n->name_ != ASAtomNull ? n->name_ : ASAtomFromString("Im")),
                        xobjects);
    const ASAtom key = ASAtomFromString(name.c_str());
    CosObj stored = dictGet(xobjects, name.c_str());
    // A stream already stored under the joined name is reused and no channels are added again. Its
    // KRVS_Image entry tells a group from a plain image.
    if (CosObjGetType(stored) == CosStream) {
        if (dictKnown(stored, "KRVS_Image"))
            image_ = std::make_unique<PDFXImaGroup>(key, stored);
        else
            image_ = std::make_unique<PDFXImage>(key, stored, nullptr);
    } else {
        // The group is built from the current image, so it must be complete before image_ is
        // replaced, which destroys that image.
        if (!image_->isGroup()) {
            auto group = std::make_unique<PDFXImaGroup>(*image_);
            image_ = std::move(group);
            group_ = true;
        }
        if (!image_->addImage(n->image_.get(), PDFXImage::GroupForm::Now))
            return false;
        image_->setName(key);
        if (CosObjGetType(image_->object()) != CosStream)
            return false;
        // Stored under the joined name, which is where the next join of the same two images looks
        // first.
        CosDictPut(xobjects, key, image_->object());
    }
    // Set for both paths, as a stored stream may or may not be a group. getBitmap turns groups
    // away.
    group_ = image_->isGroup();
    name_ = key;
    if (image_->colorSpace())
        colourSpace_ = std::make_unique<PDFCSpace>(*image_->colorSpace());
    // The old view was made from this image alone and lacks the added inks, so it is dropped and
    // built again.
    view_.reset();
    buildView(views, ViewCache::Use);
    return true;
}

bool ImageLayer::isBlendStep(Layer* next, int16_t tolerance, ObjList&, ObjRect** box,
                             double d, int32_t, bool* sameColour, bool*) {
    // Tests whether next continues a vignette made of thin image strips. The caller owns the
    // rectangle behind box, which is null before the first accepted pair and grows with each
    // further strip. A false answer leaves it as it was.
    const int32_t v = engineVersion();
    if (v < 28 || !next || next->markNumber != markNumber || !next->isImageLayer() ||
        hasTransparency() || next->hasTransparency())
        return false;
    auto* n = static_cast<ImageLayer*>(next);
    if (attrs_.imageMask || n->attrs_.imageMask)
        return false;
    // Both images must be thin in the same direction: 8 by 900 and 12 by 900 pixels pass, 8 by 900
    // and 900 by 8 do not.
    const bool narrow = attrs_.width <= 20 && n->attrs_.width <= 20;
    const bool low = attrs_.height <= 20 && n->attrs_.height <= 20;
    if ((!narrow && !low) || !image_ || !n->image_ || !view_ || !n->view_ || !view_->colorSpace() ||
        !n->view_->colorSpace() || !view_->colorSpace()->isEqual(*n->view_->colorSpace()) ||
        !sameGState(*n, {.ignoreSA = true}))
        return false;
    *sameColour = false;
    ObjRef<ObjRect> A = ObjRef<ObjRect>::adopt(getBBox());
    ObjRef<ObjRect> B = ObjRef<ObjRect>::adopt(n->getBBox());
    if (!A || !B)
        return false;
    // Touching either this strip or the area collected so far is enough. The null test on *box has
    // to come first, as there is no area yet for the first pair.
    if (!stripBoxesMeet(*A, *B, d) && !(*box && stripBoxesMeet(**box, *B, d)))
        return false;
    if (v >= 60) {
        ObjRect u(*A);
        u.unite(*B);
        // The joint box may exceed the sum of both areas by half. Two upright strips of 2000 by
        // 50000 have 100 each, so the limit is 300: side by side with a gap of 2000 they just
        // pass, with a wider gap they fail.
        if (1.5 * (areaInSquareMillimetres(*A) + areaInSquareMillimetres(*B)) <
            areaInSquareMillimetres(u))
            return false;
        // Applies the same limit to the area collected so far, with u already holding both strips.
        if (*box) {
            u.unite(**box);
            if (1.5 * (areaInSquareMillimetres(**box) + areaInSquareMillimetres(*B)) <
                areaInSquareMillimetres(u))
                return false;
        }
    }
    if (v >= 75) {
        if (isText() || n->isText())
            return false;
        double mine[PDFCSpace::kMaxComponents] = {0}, theirs[PDFCSpace::kMaxComponents] = {0};
        if (!getColorValues(mine, nullptr) || !n->getColorValues(theirs, nullptr))
            return false;
        const int count = std::min(view_->colorSpace()->components(), PDFCSpace::kMaxComponents);
        // tolerance counts in ten-thousandths, so 500 lets a component differ by 0.05.
        for (int i = 0; i < count; ++i)
            if (std::fabs(theirs[i] - mine[i]) > tolerance / 10000.0)
                return false;
    }
    // Reached only after the tests have passed. The first pair starts the area with this strip,
    // and the caller has to free it.
    if (!*box)
        *box = new ObjRect(*A);
    (*box)->unite(*B);
    return true;
}

bool ImageLayer::isSameImagePlacement(Layer* other) {
    if (!other || !other->isImageLayer() || !other->isXImage() || other->isImageMask())
        return false;
    auto* o = static_cast<ImageLayer*>(other);
    // The other image must overprint, and its pixels have to fall on the same grid as these: equal
    // transform, width and height.
    if (!sameTransform(*o) || !o->gstate() || !o->gstate()->overprint(PaintSide::Fill) || !image_ ||
        !o->image_ || image_->attrs().width != o->image_->attrs().width ||
        image_->attrs().height != o->image_->attrs().height)
        return false;
    if (sameClipList(*o, ClipMatch::SameShapes))
        return true;
    // Different clip lists can still cut out the same shape, so the resulting shapes are compared
    // next. If either shape is missing the answer is false.
    ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjMask> b = ObjRef<ObjMask>::adopt(o->getClipShape(ClipCache::Use));
    return a && b && a->isSameGeometry(*b, nullptr, 10);
}

// --- image reports ---

PDFImageInfo* ImageLayer::makeImageInfo() {
    auto* info = new PDFImageInfo();
    // A copy, so setting the bits to 0 for a mask changes the report and not the layer. The caller
    // owns the returned object.
    ImageAttrs a = image_ ? image_->attrs() : attrs_;
    if (a.imageMask)
        a.bits = 0;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    if (layerTransform())
        pointMatrix(*layerTransform(), matrix, NegativeZero::Kept);
    PDFCSpace* maskSpace = attrs_.imageMask && maskColour_ ? &maskColour_->space() : nullptr;
    info->set(a, getCosObject(), maskSpace, matrix);
    // Repeated after the call, so that a mask is reported with 0 bits whatever set() has stored.
    if (a.imageMask)
        info->bits = 0;
    return info;
}

ASAtom ImageLayer::findSameImageName(PDFCSpace& S, const char* prefix) {
    // Numbers are tried from 1 up to the first one without a stream, so entries behind a gap are
    // not seen. With prefix Im1_ and two stored copies that do not fit, Im1_3 is missing and
    // 0xFFFF comes back. A stream that cannot be read or does not fit only moves the search on.
    const ImageAttrs& mine = image_ ? image_->attrs() : attrs_;
    char name[256];
    for (int i = 1;; ++i) {
        std::snprintf(name, sizeof name, "%s%d", prefix ? prefix : "", i);
        CosObj stream = dictGet(xobjects_, name);
        if (CosObjGetType(stream) != CosStream)
            return ASAtom(0xFFFF);
        ImageAttrs a;
        pdfInitImageAttrs(&a);
        if (!pdfReadImageAttrs(stream, resources_, CosNewNull(), ImageDict::XObject, &a))
            continue;
        if (a.width != mine.width || a.height != mine.height || a.bits != mine.bits ||
            bool(a.imageMask) != bool(mine.imageMask) ||
            bool(a.interpolate) != bool(mine.interpolate))
            continue;
        PDFCSpace space;
        if (!pdfImageColorSpace(a, space))
            continue;
        PDFCSpace painted;
        // The comparison uses the space the samples paint in, so an Indexed copy is matched by its
        // base.
        if (paintedSpace(space, painted) && painted.isEqual(S))
            return ASAtomFromString(name);
    }
}

bool ImageLayer::expandIndexedInline(TrapEnter& context) {
    // Replaces the indices by base colours in the layer itself. Its members are changed only after
    // the last exit for failure, so false leaves the layer as it was.
    if (samples_.empty() || !colourSpace_ || colourSpace_->kind() != PDFCSpace::kIndexed)
        return false;
    std::vector<ASUns8> table(8192);
    const int tableLength = colourSpace_->getLookup(table.data());
    PDFCSpace base;
    if (tableLength <= 0 || !colourSpace_->getAlternate(base) || base.kind() == PDFCSpace::kUnset)
        return false;
    const int n = base.components();
    const int64_t W = attrs_.width, H = attrs_.height;
    const int bits = attrs_.bits;
    if (W <= 0 || H <= 0 || n <= 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
        return false;
    // Sizes come from the file: checked before they size anything.
    const int64_t pixels = W * H;
    const int64_t rowBytes = (W * bits + 7) / 8;
    // The data must hold H full rows, because the loop below reads rows without testing the size
    // again.
    if (pixels > (int64_t(1) << 28) || rowBytes * H > int64_t(samples_.size()))
        return false;
    std::vector<ASUns8> indices(static_cast<size_t>(pixels));
    for (int64_t y = 0; y < H; ++y) {
        const ASUns8* row = samples_.data() + y * rowBytes;
        for (int64_t x = 0; x < W; ++x) {
            const int64_t bit = x * bits;
            // Pixels start at the high bits of a byte. With 2 bits, x = 5 is at bit 10, which is
            // byte 1 with a shift of 8 - 2 - 2 = 4 and a mask of 3.
            const int shift = 8 - bits - int(bit % 8);
            indices[size_t(y * W + x)] =
                ASUns8((row[bit / 8] >> shift) & ((1 << bits) - 1));
        }
    }
    std::vector<ASUns8> expanded(size_t(pixels * n));
    for (int64_t k = 0; k < pixels; ++k) {
        // A table entry takes n bytes, so index 3 of a CMYK table starts at byte 12. Components
        // beyond the table's length become 0 instead of being read past its end.
        const int64_t at = int64_t(indices[size_t(k)]) * n;
        for (int c = 0; c < n; ++c)
            expanded[size_t(k * n + c)] = at + c < tableLength ? table[size_t(at + c)] : 0;
    }
    // The base's resource name: a device name, an equal space of the page, or a new entry.
    ASAtom name = ASAtomNull;
    if (base.isDevice()) {
        name = base.kind() == PDFCSpace::kDeviceCMYK  ? ASAtomFromString("DeviceCMYK")
               : base.kind() == PDFCSpace::kDeviceRGB ? ASAtomFromString("DeviceRGB")
                                                      : ASAtomFromString("DeviceGray");
    } else {
        // An inline image refers to a space that is not a device space by its name in the
        // resources, so the base has to be found or entered there.
        CosObj pageResources =
            context.page() ? dictGet(PDPageGetCosObj(context.page()), "Resources") : CosNewNull();
        if (CosObjGetType(pageResources) != CosDict)
            return false;
        PDFCSpaceSet spaces(20);
        spaces.readColorSpaces(pageResources);
        // Looking for an equal space first keeps repeated expansions from adding a csi entry each
        // time.
        for (int i = 0; i < spaces.count() && name == ASAtomNull; ++i)
            if (spaces.space(i)->isEqual(base))
                name = spaces.space(i)->name();
        if (name == ASAtomNull) {
            CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(pageResources), pageResources,
                                              ASAtomFromString("ColorSpace"), {.sizeHint = 4});
            int counter = 1;
            name = pdfUniqueKey(dict, "csi", counter);
            CosDictPut(dict, name, base.object());
        }
    }
    // The name is set before the copy, so that colourSpace_ carries it too and agrees with
    // colorSpaceAtom.
    base.setName(name);
    colourSpace_->CopyFrom(base);
    attrs_.colorSpaceAtom = name;
    attrs_.colorSpace = base.isDevice() ? CosNewNull() : base.object();
    attrs_.bits = 8;
    attrs_.hasDecode = false;
    // The old decode values were meant for indices, so the base's default range for 8 bits takes
    // their place.
    base.getDefaultDecode(attrs_.decode, 8);
    samples_ = std::move(expanded);
    // The length follows the new samples: 100 pixels in CMYK now take 400 bytes.
    attrs_.length = ASUns32(samples_.size());
    return true;
}
