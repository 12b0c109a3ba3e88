// The image layers' sample operations: taking inks out of the samples (ink separation),
// blankness and inked components, colour-key masks of unpainted samples, colour-space
// replacement, re-encoding, and transfer functions baked into inline samples.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"
#include "pdf/layers/transfer_record.h"

namespace {

// A stencil mask's components are asked for either side alike.
constexpr PaintSides kStencilSides = {.fill = true, .stroke = true};

// Below this a subtractive component puts no ink down (0.0033); above the other an additive
// one is paper white (0.9967).
constexpr double kInkless = 219 / 65536.0;
// At 8 bits both limits lie less than one step from the ideal value: 1/255 is 0.0039 and already
// counts as ink, 254/255 is 0.9961 and is no longer white. With a plain 0 to 1 Decode only raw 0
// or raw 255 passes.
constexpr double kPaperWhite = 65317 / 65536.0;
// Room getLookup asks for.
constexpr size_t kLookupRoom = 8192 + 16;

// True where a larger value means more ink, so that 0 is blank. Callers test gray and RGB
// separately, because false here does not by itself mean that the space is additive.
bool isSubtractiveFamily(PDFCSpace& s) {
    return s.isCMYK() || s.IsSeparationOrDeviceN();
}

// What an ink conversion takes out of an image.
struct InkPlan {
    int components = 0; // of the space (of the base for Indexed); 4 for spaces without names
    int removed = 0;
    // Non-zero marks a component to drop. Only the branch with colorant names fills this; a space
    // without names ends with 0 or 4 of its 4 components removed, so the callers never get as far
    // as dropping single channels for it.
    ASInt16 flags[PDFCSpace::kMaxComponents] = {};
};

// False when the image cannot lose the inks: a space without colorant names, made of the four
// process inks, asked for one to three of them; or colorants that cannot be listed.
bool planInkRemoval(PDFCSpace& space, const PDFColorConversion& cv, InkPlan& plan) {
    // For an Indexed space the plan is about the inks of the base, since the samples are only
    // table indices; getAlternate overwrites this copy with the base.
    PDFCSpace family(space);
    if (space.kind() == PDFCSpace::kIndexed && !space.getAlternate(family))
        return false;
    if (isNamelessProcessLike(family.kind())) {
        // Taking out none or all four process inks needs no channel names: 0 leaves the image as
        // it is and 4 makes it blank. One to three would need the samples split by ink, which is
        // refused here.
        const int process = countProcessColorants(cv.inks, cv.count);
        if (process > 0 && process < 4)
            return false;
        plan.components = 4;
        plan.removed = process;
        return true;
    }
    ASAtom names[PDFCSpace::kMaxComponents];
    plan.components = std::min(family.components(), PDFCSpace::kMaxComponents);
    if (plan.components < 1 || !family.getColorants(names))
        return false;
    plan.removed = markMatchingColorants(names, plan.components, cv.inks, cv.count, plan.flags,
                                         nullptr, ZeroComponents::Kept);
    return true;
}

// The space that stands in for the registration colorant once the kept inks are known: the
// kept space itself when it has one colorant, else "All" renamed to its first colorant.
bool spaceForAll(CosDoc doc, PDFCSpace& all, PDFCSpace& kept, PDFCSpace& out) {
    // A single kept colorant has the same one-component samples as "All", so the kept space fits
    // without touching the image data.
    if (kept.components() == 1 && CosObjGetType(kept.object()) != CosNull) {
        out.read(ASAtomNull, pdfCopyObject(doc, kept.object()));
        return true;
    }
    ASAtom names[PDFCSpace::kMaxComponents];
    if (kept.components() < 1 || !kept.getColorants(names) || names[0] == ASAtomNull ||
        CosObjGetType(all.object()) != CosArray)
        return false;
    // Element 1 of a Separation array is its colorant name. Only the copy is renamed, so the
    // alternate space and tint transform stay those of "All" and the original array is unchanged.
    CosObj copy = pdfCopyArray(doc, all.object());
    CosArrayPut(copy, 1, CosNewName(doc, false, names[0]));
    out.read(ASAtomNull, copy);
    return true;
}

// Per component the smallest and largest raw sample of packed rows handed out by read (one
// byte per sample after unpacking; 16-bit samples by their high byte).
struct SampleRange {
    int low[PDFCSpace::kMaxComponents];
    int high[PDFCSpace::kMaxComponents];
};

// Reads the rows in order, in batches, and keeps only the extremes per component. False means that
// the range is unknown (odd bit depth, no memory, short data), and both isWhiteImage methods then
// answer false as well.
bool scanSampleRange(const ImageAttrs& a, int n, const std::function<bool(ASUns8*, size_t)>& read,
                     SampleRange& range) {
    const int bits = a.bits;
    if (a.width <= 0 || a.height <= 0 || n < 1 || n > PDFCSpace::kMaxComponents ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return false;
    // Starting from an inverted range makes the first sample set both ends.
    std::fill_n(range.low, n, 255);
    std::fill_n(range.high, n, 0);
    const size_t row = packedRowBytes(a.width, n, bits);
    const size_t samples = static_cast<size_t>(a.width) * n;
    // A batch is about 1 MB of packed rows, but at least one row and at most the whole image. Rows
    // of 4000 bytes give 1048576 / 4000 = 262 rows at a time, so 1000 rows are read as 262, 262,
    // 262 and 214.
    const int rows = static_cast<int>(std::clamp<size_t>((1u << 20) / std::max<size_t>(row, 1), 1,
                                                         static_cast<size_t>(a.height)));
    std::vector<ASUns8> packed, bytes;
    try {
        packed.resize(row * rows);
        bytes.resize(samples * rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int first = 0; first < a.height; first += rows) {
        const int lines = std::min(rows, a.height - first);
        if (!read(packed.data(), row * lines))
            return false;
        unpackSamples(packed.data(), bytes.data(), a.width, lines, bits, n);
        const size_t count = samples * lines;
        for (size_t i = 0; i < count; ++i) {
            // The batch holds whole rows with no padding after unpacking, so the remainder by n
            // gives the component across row ends too.
            const int k = static_cast<int>(i % n);
            range.low[k] = std::min<int>(range.low[k], bytes[i]);
            range.high[k] = std::max<int>(range.high[k], bytes[i]);
        }
    }
    return true;
}

// Whether samples within the range put no ink down and paint no colour but white.
bool rangeIsWhite(const ImageAttrs& a, PDFCSpace& space, const SampleRange& range) {
    // The largest unpacked sample: 1, 3 or 15 for 1, 2 or 4 bits, and 255 for 8 bits and for 16
    // bits, which arrive as their high byte.
    const int top = a.bits >= 8 ? 255 : (1 << a.bits) - 1;
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (!space.getAlternate(base))
            return false;
        const bool subtractive = isSubtractiveFamily(base);
        if (!subtractive && !base.isGray() && !base.isRGB())
            return false;
        const int m = base.components();
        std::vector<ASUns8> lookup(kLookupRoom, 0);
        const int length = space.getLookup(lookup.data());
        // A table shorter than its declared hival must not be read past its end: with hival 255, 4
        // components and 400 bytes, the last usable entry is 400 / 4 - 1 = 99. A base without
        // components gives -1 and ends in false.
        const int hival = std::min(space.getHival(), m > 0 ? length / m - 1 : -1);
        if (m < 1 || hival < 0)
            return false;
        // The range does not tell which indices between its ends really occur, so every entry
        // between them has to be white. A coloured entry that no pixel uses can therefore make the
        // answer false, but never wrongly true.
        for (int s = range.low[0]; s <= range.high[0]; ++s) {
            double index = s;
            // Decode maps samples to table indices here, not to colour values. With 4 bits and
            // Decode 15 0, sample 3 becomes 15 + 3 * (0 - 15) / 15 = 12.
            if (a.hasDecode)
                index = a.decode[0] / 65536.0 + s * (a.decode[1] - a.decode[0]) / 65536.0 / top;
            const int e = std::clamp(static_cast<int>(std::lround(index)), 0, hival);
            for (int k = 0; k < m; ++k) {
                const int v = lookup[static_cast<size_t>(e) * m + k];
                if (subtractive ? v != 0 : v != 255)
                    return false;
            }
        }
        return true;
    }
    const bool subtractive = isSubtractiveFamily(space);
    if (!subtractive && !space.isGray() && !space.isRGB())
        return false;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    for (int k = 0; k < n; ++k) {
        const double lo = a.hasDecode ? a.decode[2 * k] / 65536.0 : 0.0;
        const double hi = a.hasDecode ? a.decode[2 * k + 1] / 65536.0 : 1.0;
        // Decode is linear, so the extreme samples give the extreme values and nothing between
        // them needs a look. An inverted pair such as 1 0 swaps which end is larger, hence the max
        // and min over both below.
        const double v0 = lo + (hi - lo) * range.low[k] / top;
        const double v1 = lo + (hi - lo) * range.high[k] / top;
        if (subtractive ? std::max(v0, v1) >= kInkless : std::min(v0, v1) <= kPaperWhite)
            return false;
    }
    return true;
}

} // namespace

// ---- Image XObjects ----

bool PDFXImaLayer::takeImage(CosObj resources, PDFXImage& image, const char* suffix) {
    CosObj dict = dict_;
    // With a resources dictionary the image goes into its XObject dictionary, created if needed;
    // with a null object it stays in the dictionary the layer already uses.
    if (CosObjGetType(resources) == CosDict)
        dict = pdfDictGetOrNewDict(CosObjGetDoc(resources), resources, ASAtomFromString("XObject"),
                                   {.sizeHint = 4});
    if (CosObjGetType(dict) != CosDict || CosObjGetType(image.object()) != CosStream)
        return false;
    bool ok = pdfTry([&] {
        // Entering the image may settle on another name than the one asked for, so name_ is read
        // back from the entry. The layer has to draw by that name.
        PDFResObj entry(name_, image.object());
        entry.enterInResources(dict, suffix);
        name_ = entry.name();
        object_ = entry.object();
    });
    if (!ok)
        return false;
    dict_ = dict;
    // The attributes are read again from the placed stream, since bits, colour space, mask and
    // size may all differ from those of the old image.
    PDFXImage placed(name_, object_, nullptr);
    attrs_ = placed.attrs();
    return true;
}

// Unlike takeImage this keeps the name, so whatever else draws that name from the same dictionary
// gets the new stream too.
void PDFXImaLayer::replaceInPlace(PDFXImage& image) {
    if (CosObjGetType(dict_) == CosDict)
        pdfTry([&] { CosDictPut(dict_, name_, image.object()); });
    object_ = image.object();
    attrs_ = image.attrs();
}

// Settles the registration colorant first, because the ink plan must be made for the space that
// results from it. After that there are four ways out: nothing to remove, an Indexed table with
// fewer inks, a blank image, or samples with channels dropped. The changed image is entered
// through takeImage under the suffix "sp".
bool PDFXImaLayer::convertColors(const PDFColorConversion& cv) {
    if (!PDFLayer::convertColors(cv))
        return false;
    // A stencil has no colour samples of its own; it is painted in the current fill colour.
    if (attrs_.imageMask)
        return true;
    auto image = std::make_unique<PDFXImage>(name_, object_, nullptr);
    if (!image->colorSpace() || image->colorSpace()->kind() == PDFCSpace::kUnset)
        return true;
    PDFCSpace space(*image->colorSpace());
    const PDFGSExtParams* e = findGSExtParams();
    const bool all = space.isAllSeparation();
    const bool overprint = !all && e && e->getOverprint(PaintSide::Fill);
    // With fill overprint on, an image that loses its inks is handed noneSpace instead of
    // keptSpace. Registration images are left out of this test and take keptSpace.
    PDFCSpace& target = overprint ? *cv.noneSpace : *cv.keptSpace;
    bool changed = false;
    if (all && !cv.keptSpace->isAllSeparation()) {
        PDFCSpace stand;
        if (spaceForAll(cv.doc, space, *cv.keptSpace, stand)) {
            // A copy: other pages' uses of the image keep the registration colorant.
            std::unique_ptr<PDFXImage> own(image->cloneObject());
            if (!own->replaceColorSpace(stand))
                return false;
            image = std::move(own);
            space.CopyFrom(*image->colorSpace());
            changed = true;
        }
    }
    InkPlan plan;
    if (!planInkRemoval(space, cv, plan))
        return false;
    // No ink has to go, but an image whose "All" space was replaced above exists only as a copy so
    // far and must still be entered in the resources.
    if (plan.removed == 0)
        return !changed || takeImage(cv.resources, *image, "sp");
    const bool indexed = space.kind() == PDFCSpace::kIndexed;
    // When only some inks of the base go, the indices in the samples stay valid and just the table
    // and its base are rebuilt, so the stream data need not be decoded.
    if (indexed && plan.removed < plan.components) {
        if (!PDFLayer::removeIndexedColorants(cv.doc, space, cv.inks, cv.count, target))
            return false;
        std::unique_ptr<PDFXImage> own(image->cloneObject());
        if (!pdfTry([&] {
                pdfDictPut(own->object(), "ColorSpace", space.object());
                // The view alternates show the old inks.
                for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate", "Alternates"})
                    pdfDictRemove(own->object(), key);
            }))
            return false;
        return takeImage(cv.resources, *own, "sp");
    }
    if (plan.removed >= plan.components) {
        // Nothing of the image prints: a zero pixel in the target space keeps its knockout.
        std::vector<ASUns8> zero(std::max(target.components(), 1), 0);
        PDFXImage blank(cv.doc, 1, 1, zero.data(), &target, 8, true, 3, 100);
        if (CosObjGetType(blank.object()) != CosStream)
            return false;
        // The blank takes over the shape of the old image through its mask streams. A Mask that is
        // a colour-key array is left behind, as its ranges refer to samples that no longer exist.
        pdfTry([&] {
            for (const char* key : {"SMask", "Mask"}) {
                CosObj m = pdfDictGet(image->object(), key);
                if (CosObjGetType(m) == CosStream)
                    pdfDictPut(blank.object(), key, m);
            }
        });
        return takeImage(cv.resources, blank, "sp");
    }
    if (!image->removeChannels(plan.flags, cv.data))
        return false;
    return takeImage(cv.resources, *image, "sp");
}

bool PDFXImaLayer::isWhiteImage() {
    if (attrs_.imageMask)
        return false;
    PDFCSpace space;
    if (!pdfImageColorSpace(attrs_, space))
        return false;
    // Indexed pixels hold one index each, whatever the number of components in the base.
    const int n = space.kind() == PDFCSpace::kIndexed ? 1 : space.components();
    ImageStreamReader reader(object_);
    if (!reader.ok())
        return false;
    SampleRange range;
    if (!scanSampleRange(
            attrs_, n, [&](ASUns8* buffer, size_t count) { return reader.readFull(buffer, count); },
            range))
        return false;
    return rangeIsWhite(attrs_, space, range);
}

bool PDFXImaLayer::getUsedComponents(ASUns8* flags, PaintSide side) {
    if (attrs_.imageMask)
        return usedComponentsWith(kStencilSides, side, flags);
    PDFXImage image(name_, object_, &attrs_);
    return image.getUsedComponents(flags);
}

// Only the interpretation of the samples changes. A stencil is refused because an image mask has
// no colour space to replace.
bool PDFXImaLayer::replaceImageColorSpace(CosDoc, PDFCSpace& space) {
    if (attrs_.imageMask)
        return false;
    PDFXImage image(name_, object_, &attrs_);
    if (!image.replaceColorSpace(space))
        return false;
    attrs_ = image.attrs();
    return true;
}

bool PDFXImaLayer::recompress(int method, int quality) {
    PDFXImage image(name_, object_, &attrs_);
    if (!image.recompress(method, quality))
        return false;
    replaceInPlace(image);
    return true;
}

bool PDFXImaLayer::convertColorKeyMask(const char*) {
    if (attrs_.imageMask)
        return false;
    PDFXImage image(name_, object_, &attrs_);
    const bool indexed = image.colorSpace() && image.colorSpace()->kind() == PDFCSpace::kIndexed;
    // The colour key has to become a mask before the Indexed samples are expanded: its ranges are
    // given in table indices, which are gone after expandIndexed.
    if (CosObjGetType(attrs_.mask) == CosArray && !image.colorKeyToMask())
        return false;
    if (indexed && !image.expandIndexed())
        return false;
    replaceInPlace(image);
    return true;
}

// Any kind of mask, soft, explicit or colour key, can let the backdrop show through, and a stencil
// paints only some of its pixels. Only an image without these is judged by its overprint state.
bool PDFXImaLayer::knocksOut() {
    const CosType smask = CosObjGetType(attrs_.softMask);
    if (attrs_.imageMask || smask == CosDict || smask == CosStream ||
        CosObjGetType(attrs_.mask) != CosNull)
        return false;
    return knocksOutWithoutOverprint();
}

// The key built by maskWhitePixels uses 0 and 255 as the end values of a sample, which holds at 8
// bits only. An image can have just one Mask entry, so an existing one rules this out.
bool PDFXImaLayer::canMaskWhite() {
    return !attrs_.imageMask && attrs_.bits == 8 && CosObjGetType(attrs_.mask) == CosNull;
}

// Makes unpainted pixels transparent by a colour key and returns 1 when the layer has the new
// image, 0 when it was left as it was. The force flag skips only the test for a text clip, not the
// conditions of canMaskWhite.
int PDFXImaLayer::maskWhitePixels(bool force) {
    if (!canMaskWhite() || (!force && isClippedByText()))
        return 0;
    PDFCSpace space;
    if (!pdfImageColorSpace(attrs_, space))
        return 0;
    PDFCSpace family(space);
    const bool indexed = space.kind() == PDFCSpace::kIndexed;
    if (indexed && !space.getAlternate(family))
        return 0;
    // Only spaces where 0 means no ink are taken; in gray or RGB a raw 0 would be black.
    if (!(family.IsSeparationOrDeviceN() || family.kind() == PDFCSpace::kDeviceCMYK ||
          (family.kind() == PDFCSpace::kICCBased && family.components() == 4)))
        return 0;
    const int n = std::min(family.components(), PDFCSpace::kMaxComponents);
    // The key is checked before anything is rebuilt: nothing is written when it cannot be made.
    int key[2 * PDFCSpace::kMaxComponents];
    for (int k = 0; k < n; ++k) {
        const bool decoded = attrs_.hasDecode && !indexed;
        const ASFixed lo = decoded ? attrs_.decode[2 * k] : 0;
        const ASFixed hi = decoded ? attrs_.decode[2 * k + 1] : 65536;
        // The key holds the one raw value per component that decodes to no ink. Plain CMYK gets 0
        // 0 for each component, and Decode 1 0 gets 255 255. With a pair such as 0.2 1 neither end
        // is ink-free and there is no key. A viewer masks a pixel only when all components match,
        // so one with any ink in it stays painted.
        if (lo == 0) {
            key[2 * k] = key[2 * k + 1] = 0;
        } else if (hi == 0) {
            key[2 * k] = key[2 * k + 1] = 255;
        } else {
            return 0;
        }
    }
    PDFXImage image(name_, object_, &attrs_);
    // A copy carries the key: other uses of the image keep painting every sample.
    std::unique_ptr<PDFXImage> own(image.cloneObject());
    // The key is in colour values, so an Indexed image must be expanded to the components of its
    // base before the key is set.
    if (indexed && !own->expandIndexed())
        return 0;
    CosDoc doc = CosObjGetDoc(object_);
    bool ok = pdfTry([&] {
        CosObj array = CosNewArray(doc, false, 2 * n);
        for (int i = 0; i < 2 * n; ++i)
            CosArrayPut(array, i, CosNewInteger(doc, false, key[i]));
        own->setMask(array);
    });
    // The null object keeps the copy in the layer's own XObject dictionary.
    if (!ok || !takeImage(CosNewNull(), *own, "mw"))
        return 0;
    return 1;
}

// ---- Inline images ----

bool PDFIImaLayer::hasAllSamples() const {
    // Guards every method here that indexes into data_. The sum is exact: 10 pixels of 1 component
    // at 1 bit need 2 bytes a row, so 5 rows need 10 bytes, and a length of 9 or 11 fails. The
    // product is formed in 64 bits, so large dimensions do not wrap.
    const int n =
        attrs_.imageMask ? 1 : pdfImageComponents(attrs_.colorSpaceAtom, attrs_.colorSpace);
    if (attrs_.width <= 0 || attrs_.height <= 0 || n < 1)
        return false;
    const unsigned long long need =
        static_cast<unsigned long long>(packedRowBytes(attrs_.width, n, attrs_.bits)) *
        static_cast<unsigned long long>(attrs_.height);
    return need == attrs_.length && data_.size() >= need;
}

// An inline image can name a device space directly, but any other space has to be found by name in
// the page's ColorSpace resources. The name and object are therefore read only after the
// registration.
void PDFIImaLayer::takeSpace(CosDoc doc, CosObj resources, PDFCSpace& space) {
    if (space.isDevice()) {
        attrs_.colorSpaceAtom = space.name();
        attrs_.colorSpace = CosNewNull();
        return;
    }
    registerColorSpace(doc, resources, space);
    attrs_.colorSpaceAtom = space.name();
    attrs_.colorSpace = space.object();
}

void PDFIImaLayer::makeBlank(CosDoc doc, CosObj resources, PDFCSpace& space) {
    // Worked on as a copy, because takeSpace gets a non-const reference and the caller's space,
    // one of those shared through the conversion, is to stay as it is.
    PDFCSpace target(space);
    takeSpace(doc, resources, target);
    const int n = std::max(target.components(), 1);
    pdfOneSampleImageAttrs(&attrs_);
    attrs_.interpolate = 0;
    attrs_.filter = attrs_.decodeParms = attrs_.mask = CosNewNull();
    // One pixel at one byte per component, so a space of 4 components gives 4 zero bytes. Length
    // and data_ must agree or hasAllSamples fails later.
    attrs_.length = static_cast<ASUns32>(n);
    data_.assign(n, 0);
}

// Follows the same cases as the image XObject version, but rewrites attrs_ and data_ directly,
// since an inline image belongs to this layer alone and needs no copy.
bool PDFIImaLayer::convertColors(const PDFColorConversion& cv) {
    if (!PDFLayer::convertColors(cv))
        return false;
    if (attrs_.imageMask)
        return true;
    PDFCSpace space;
    if (!pdfImageColorSpace(attrs_, space))
        return true;
    const PDFGSExtParams* e = findGSExtParams();
    const bool all = space.isAllSeparation();
    const bool overprint = !all && e && e->getOverprint(PaintSide::Fill);
    PDFCSpace& target = overprint ? *cv.noneSpace : *cv.keptSpace;
    // The samples are not touched here, so the kept space can stand in for "All" only if it has
    // the same number of components. Otherwise the plan below is made for "All" itself.
    if (all && !cv.keptSpace->isAllSeparation() && attrs_.colorSpaceAtom != ASAtomNull &&
        cv.keptSpace->components() == space.components()) {
        space.CopyFrom(*cv.keptSpace);
        takeSpace(cv.doc, cv.resources, space);
    }
    InkPlan plan;
    if (!planInkRemoval(space, cv, plan))
        return false;
    if (plan.removed == 0)
        return true;
    const bool indexed = space.kind() == PDFCSpace::kIndexed;
    if (indexed && plan.removed < plan.components) {
        if (!PDFLayer::removeIndexedColorants(cv.doc, space, cv.inks, cv.count, target))
            return false;
        takeSpace(cv.doc, cv.resources, space);
        return true;
    }
    if (plan.removed >= plan.components) {
        makeBlank(cv.doc, cv.resources, target);
        return true;
    }
    // Some components go: the samples keep the others, in order.
    const int n = space.components();
    const int w = attrs_.width, h = attrs_.height, bits = attrs_.bits;
    // Channels can be dropped only from complete rows of plain samples, and plan.flags must cover
    // exactly the components that the samples have.
    if (!hasAllSamples() || n != plan.components)
        return false;
    const int kept = n - plan.removed;
    const int bytes = bits == 16 ? 2 : 1;
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<ASUns8> work;
    try {
        // The larger of the two sizes, because the copy below takes the whole of data_, which
        // hasAllSamples lets be longer than the samples need.
        work.resize(std::max<size_t>(pixels * n * bytes, data_.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (bits < 8)
        unpackSamples(data_.data(), work.data(), w, h, bits, n);
    else
        std::copy(data_.begin(), data_.end(), work.begin());
    size_t to = 0;
    // Compacts in place: the write position never passes the read position. With 3 components and
    // flags 0 1 0, bytes 0, 2, 3, 5 of the first two pixels move to 0, 1, 2, 3. Samples of 16 bits
    // move as two bytes.
    for (size_t p = 0; p < pixels; ++p)
        for (int k = 0; k < n; ++k)
            if (!plan.flags[k])
                for (int b = 0; b < bytes; ++b)
                    work[to++] = work[(p * n + k) * bytes + b];
    const size_t length = packedRowBytes(w, kept, bits) * h;
    // Below 8 bits the rows must be packed again with their padding. At 8 and 16 bits they have
    // none, so the compacted bytes are already in their final form.
    if (bits < 8)
        packSamples(work.data(), work.data(), w, h, bits, kept);
    PDFCSpace reduced(space);
    // Until this succeeds only the work buffer has been written, so a refusal leaves data_ with
    // its old samples.
    if (!reduced.removeColorants(cv.doc, plan.flags) || reduced.components() != kept)
        return false;
    takeSpace(cv.doc, cv.resources, reduced);
    // Decode pairs are kept in the same order as the samples. If component 1 of 3 goes, the pair
    // of component 2 moves to place 1; without this it would be read with the wrong range.
    if (attrs_.hasDecode) {
        int at = 0;
        for (int k = 0; k < n; ++k)
            if (!plan.flags[k]) {
                attrs_.decode[2 * at] = attrs_.decode[2 * k];
                attrs_.decode[2 * at + 1] = attrs_.decode[2 * k + 1];
                ++at;
            }
    }
    // A colour key of the old components no longer applies.
    attrs_.mask = CosNewNull();
    data_.assign(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(length));
    attrs_.length = static_cast<ASUns32>(length);
    return true;
}

bool PDFIImaLayer::isWhiteImage() {
    if (attrs_.imageMask)
        return false;
    PDFCSpace space;
    if (!pdfImageColorSpace(attrs_, space) || !hasAllSamples())
        return false;
    const int n = space.kind() == PDFCSpace::kIndexed ? 1 : space.components();
    // Position in data_ carried from one batch to the next, as scanSampleRange asks for
    // consecutive pieces.
    size_t at = 0;
    SampleRange range;
    if (!scanSampleRange(
            attrs_, n,
            [&](ASUns8* buffer, size_t count) {
                if (at + count > data_.size())
                    return false;
                std::copy_n(data_.data() + at, count, buffer);
                at += count;
                return true;
            },
            range))
        return false;
    return rangeIsWhite(attrs_, space, range);
}

// Sets one flag per component of the space, or of the base for Indexed. The caller's array must
// have room for that many.
bool PDFIImaLayer::getUsedComponents(ASUns8* flags, PaintSide side) {
    if (attrs_.imageMask)
        return usedComponentsWith(kStencilSides, side, flags);
    PDFCSpace space, family;
    if (!pdfImageColorSpace(attrs_, space))
        return false;
    const bool indexed = space.kind() == PDFCSpace::kIndexed;
    family.CopyFrom(space);
    if (indexed && !space.getAlternate(family))
        return false;
    const int m = std::clamp(family.components(), 1, PDFCSpace::kMaxComponents);
    // All components count as used unless the samples can be inspected, so an additive space,
    // another bit depth or incomplete data errs towards too many inks and still returns true.
    std::fill_n(flags, m, 1);
    if (!isSubtractiveFamily(family) || !(indexed || attrs_.bits == 8) || !hasAllSamples())
        return true;
    std::fill_n(flags, m, 0);
    if (indexed) {
        std::vector<ASUns8> lookup(kLookupRoom, 0);
        const int length = space.getLookup(lookup.data());
        // The table is judged instead of the pixels, so an entry that no pixel picks still marks
        // its inks. Values up to 4 of 255, about 1.6 percent, count as no ink.
        const int entries = std::min(space.getHival() + 1, length / m);
        for (int e = 0; e < entries; ++e)
            for (int k = 0; k < m; ++k)
                flags[k] |= lookup[static_cast<size_t>(e) * m + k] > 4;
        return true;
    }
    int found = 0;
    // Stops as soon as every component has shown ink. At 8 bits rows have no padding, so the
    // remainder by m is the component, and hasAllSamples has made sure that data_ holds
    // attrs_.length bytes.
    for (size_t i = 0; i < attrs_.length && found < m; ++i) {
        const int k = static_cast<int>(i % m);
        if (flags[k])
            continue;
        const int s = data_[i];
        // The value must be decoded before it is judged: with Decode 1 0, sample 250 is 0.0196 and
        // counts as blank, while 249 is 0.0235 and counts as ink.
        const bool inked =
            attrs_.hasDecode
                ? s / 255.0 * (attrs_.decode[2 * k + 1] - attrs_.decode[2 * k]) / 65536.0 +
                          attrs_.decode[2 * k] / 65536.0 >=
                      0.02
                : s >= 5;
        if (inked) {
            flags[k] = 1;
            ++found;
        }
    }
    return true;
}

bool PDFIImaLayer::replaceImageColorSpace(CosDoc doc, PDFCSpace& space) {
    if (attrs_.imageMask)
        return false;
    PDFCSpace current;
    if (!pdfImageColorSpace(attrs_, current))
        return false;
    const bool hasObject = CosObjGetType(space.object()) != CosNull;
    // For Indexed only the base, element 1 of the array, is exchanged. The table bytes stay, so
    // the new base must have as many components as the old one. The array is copied first, since
    // other objects may refer to it.
    if (current.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (!current.getAlternate(base) || base.components() != space.components() ||
            CosObjGetType(current.object()) != CosArray)
            return false;
        bool ok = pdfTry([&] {
            CosObj indexed = pdfCopyArray(doc, current.object());
            CosArrayPut(indexed, 1,
                        hasObject ? pdfCopyObject(doc, space.object())
                                  : CosNewName(doc, false, space.name()));
            attrs_.colorSpaceAtom = ASAtomNull;
            attrs_.colorSpace = indexed;
        });
        return ok;
    }
    if (current.components() != space.components())
        return false;
    if (space.isDevice()) {
        attrs_.colorSpaceAtom = space.name();
        attrs_.colorSpace = CosNewNull();
        return true;
    }
    // The null atom says that the space is held as an object and not by name. There is no
    // resources dictionary at hand here to register it in.
    return pdfTry([&] {
        attrs_.colorSpaceAtom = ASAtomNull;
        attrs_.colorSpace =
            hasObject ? pdfCopyObject(doc, space.object()) : CosNewName(doc, false, space.name());
    });
}

// Bakes the transfer functions in by the cheapest way that is exact: the table for Indexed, the
// Decode array for linear curves or 1-bit samples, and otherwise a rewrite of all samples to 8
// bits.
bool PDFIImaLayer::applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                                 const char* data) {
    if (!PDFLayer::applyTransfer(doc, resources, records, data))
        return false;
    if (attrs_.imageMask)
        return true;
    TransferRecord* record = records.findOrAdd(findGSExtParams());
    PDFCSpace space;
    if (!record || !pdfImageColorSpace(attrs_, space))
        return true;
    int indices[PDFCSpace::kMaxComponents];
    const ASUns8* tables[PDFCSpace::kMaxComponents] = {};
    const int n = record->sampleTablesFor(space, indices, tables);
    if (n == 0)
        return true;
    const bool subtractive = TransferRecord::isSubtractive(space);
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (!space.getAlternate(base) || base.isLab())
            return false;
        // Only the table's colours change; a Decode array still picks the same entries.
        PDFCSpace table(space);
        if (!table.remapLookup(doc, tables, TransferRecord::curveSense(subtractive), nullptr))
            return false;
        attrs_.colorSpaceAtom = ASAtomNull;
        attrs_.colorSpace = table.object();
        return true;
    }
    if (space.isLab())
        return false;
    if (!TransferRecord::canApplyTo(space))
        return true;
    if (space.components() != n || n > 32)
        return false;
    // A linear curve after a linear Decode is linear again, so its two ends describe it fully. A
    // 1-bit sample has no values but the two ends, so any curve fits in the Decode array.
    const bool linear = attrs_.bits == 1 || record->isLinearFor(n, indices);
    if (linear) {
        ASFixed ranges[2 * PDFCSpace::kMaxComponents];
        if (attrs_.hasDecode)
            std::copy(attrs_.decode, attrs_.decode + 2 * n, ranges);
        else
            space.getDefaultDecode(ranges, attrs_.bits);
        for (int i = 0; i < n; ++i) {
            double ends[2] = {ranges[2 * i] / 65536.0, ranges[2 * i + 1] / 65536.0};
            if (!record->apply(1, &indices[i], subtractive, ends, ends) ||
                !record->apply(1, &indices[i], subtractive, ends + 1, ends + 1))
                return false;
            // Decode values are 16.16 fixed point: 0.5 is stored as 32768.
            attrs_.decode[2 * i] = static_cast<ASFixed>(std::lround(ends[0] * 65536.0));
            attrs_.decode[2 * i + 1] = static_cast<ASFixed>(std::lround(ends[1] * 65536.0));
        }
        attrs_.hasDecode = 1;
        return true;
    }
    if (!hasAllSamples())
        return false;
    const int w = attrs_.width, h = attrs_.height, bits = attrs_.bits;
    const int top = bits >= 8 ? 255 : (1 << bits) - 1;
    // Each raw sample to 0..255 through its Decode pair, then through the function.
    ASUns8 decodeTables[PDFCSpace::kMaxComponents][256];
    for (int k = 0; k < n; ++k) {
        const double lo =
            attrs_.hasDecode ? std::clamp(attrs_.decode[2 * k] / 65536.0, 0.0, 1.0) : 0.0;
        const double hi =
            attrs_.hasDecode ? std::clamp(attrs_.decode[2 * k + 1] / 65536.0, 0.0, 1.0) : 1.0;
        for (int i = 0; i < 256; ++i) {
            const int s = std::min(i, top);
            // For 4-bit samples with Decode 0 1, raw 5 becomes 255 * 5 / 15 = 85; with Decode 1 0
            // it becomes 170.
            decodeTables[k][i] =
                static_cast<ASUns8>(std::lround(255.0 * (lo + s * (hi - lo) / top)));
        }
    }
    const size_t count = static_cast<size_t>(w) * h * n;
    std::vector<ASUns8> bytes;
    try {
        bytes.resize(std::max(count, data_.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    unpackSamples(data_.data(), bytes.data(), w, h, bits, n);
    for (size_t i = 0; i < count; ++i) {
        const int k = static_cast<int>(i % n);
        const ASUns8 d = decodeTables[k][bytes[i]];
        // A component without a function still takes its decoded value, because the Decode array
        // is dropped below and would otherwise be lost for it.
        if (!tables[k]) {
            bytes[i] = d;
            continue;
        }
        // The tables run from dark to light, so ink values are turned round before and after the
        // lookup. Ink 85 reads entry 170; if that holds 150, the new ink is 105.
        bytes[i] = subtractive ? static_cast<ASUns8>(255 - tables[k][255 - d]) : tables[k][d];
    }
    bytes.resize(count);
    data_ = std::move(bytes);
    // The data now has one byte per sample, so bits, length and Decode must change with it. An
    // image of 10 by 5 pixels with 3 components at 4 bits grows from 75 to 150 bytes.
    attrs_.bits = 8;
    attrs_.length = static_cast<ASUns32>(count);
    attrs_.hasDecode = 0;
    for (int k = 0; k < n; ++k) {
        attrs_.decode[2 * k] = 0;
        attrs_.decode[2 * k + 1] = 65536;
    }
    return true;
}
