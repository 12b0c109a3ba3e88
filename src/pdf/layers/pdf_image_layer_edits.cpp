// Image layers' edits beyond their samples' colours: whitening, the colour under a point,
// resource moves between dictionaries and documents, renaming before an edit, optional content
// and rendering intent of image XObjects, and what the inline image needs for repair and bleed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "base/inverse_map.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// The unit-square position of a page point under the matrix in effect; false when the matrix
// cannot be inverted.
bool unitPosition(const PDFLayer& layer, const ASFixed point[2], double& u, double& v) {
    // Fixed values are 16.16, so 0x18000 becomes 1.5 points. InverseMapPoint then works on u and v
    // in place, turning page points into unit-square coordinates.
    u = point[0] / 65536.0;
    v = point[1] / 65536.0;
    return InverseMapPoint(layer.findMatrix(), u, v);
}

// Column and row of a unit-square position; rows run top to bottom.
void pixelOf(const ImageAttrs& a, double u, double v, int& column, int& row) {
    // The clamp catches positions on or beyond the edge: with width 4, u = 0.5 gives column 2,
    // while u = 1.0 gives 4 and is pulled back to 3. The inner max keeps the upper bound at 0 for
    // a width of 0, since std::clamp needs ordered bounds.
    column = std::clamp(static_cast<int>(a.width * u), 0, std::max(a.width - 1, 0));
    // v = 1 is the top edge and gives row 0; with height 10, v = 0 gives 10 and is clamped to row
    // 9.
    row = std::clamp(static_cast<int>((1 - v) * a.height), 0, std::max(a.height - 1, 0));
}

// The colour of the image pixel under a point: a mask answers as its fill colour does; readPixel
// (column, row, out, values) gives the pixel's colour space and values, false when it cannot.
template <class ReadPixel>
PDFLayer* imageColorAt(PDFLayer& layer, const ImageAttrs& attrs, PDFCSpace& space,
                       ASFixed* components, const ASFixed point[2], PDFLayer::LayerCallback filter,
                       void* data, ASFixed t, ReadPixel readPixel) {
    // The qualified call bypasses virtual dispatch. The getColorAt overrides call this helper, so
    // a virtual call would come straight back here without end.
    if (attrs.imageMask)
        return layer.PDFLayer::getColorAt(space, components, point, filter, data, t);
    PDFLayer* hit = layer.hitTest(point, filter, data, t, PDFLayer::ClipLayers::Skipped);
    double u, v;
    if (!hit || !unitPosition(layer, point, u, v))
        return nullptr;
    int column, row;
    pixelOf(attrs, u, v, column, row);
    PDFCSpace out;
    double values[PDFCSpace::kMaxComponents] = {};
    if (!readPixel(column, row, out, values))
        return nullptr;
    // The caller's space and components are written after the pixel has been read, so on this path
    // a null answer leaves both as they were.
    space.CopyFrom(out);
    // At least one and at most kMaxComponents values are handed out, which keeps the loop inside
    // the values array. The caller's array needs room for as many components as the reported space
    // has.
    const int n = std::clamp(out.components(), 1, PDFCSpace::kMaxComponents);
    for (int i = 0; i < n; ++i)
        components[i] = DoubleToFixed(values[i]);
    return hit;
}

bool isDeviceFamily(const PDFCSpace& s) {
    return s.kind() == PDFCSpace::kDeviceGray || s.kind() == PDFCSpace::kDeviceRGB ||
           s.kind() == PDFCSpace::kDeviceCMYK;
}

} // namespace

// ---- Image masks: the fill colour turns white, the layers after keep theirs ----

namespace {

// 0x10000 is 1.0 in 16.16, which is white in DeviceGray, where 0 is black.
void whitenMask(PDFLayer& layer) {
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    const ASFixed white[1] = {0x10000};
    layer.setColor(PaintSide::Fill, gray, white);
}

} // namespace

// ---- Image XObjects ----

void PDFXImaLayer::removeFill() {
    if (attrs_.imageMask) {
        whitenMask(*this);
        return;
    }
    // Without a resource dictionary there is nowhere to enter the placeholder, so the layer stays
    // unchanged and becomeKnockout can tell this from the name.
    if (CosObjGetType(dict_) != CosDict)
        return;
    // The result of pdfTry is dropped; success shows in name_, which changes after the placeholder
    // stands in dict_.
    pdfTry([&] {
        const ASAtom key = ASAtomFromString("KRVS0");
        CosObj placeholder = CosDictGet(dict_, key);
        // One placeholder serves every image whitened in this dictionary: the first call enters it
        // and later calls find the stream. An entry under the key that is not a stream is
        // replaced.
        if (CosObjGetType(placeholder) != CosStream) {
            PDFCSpace gray(PDFCSpace::kDeviceGray);
            const ASUns8 sample = 255;
            PDFXImage white(CosObjGetDoc(dict_), 1, 1, &sample, &gray, 8, true, 3, 100);
            placeholder = white.object();
            if (CosObjGetType(placeholder) != CosStream)
                return;
            CosDictPut(dict_, key, placeholder);
        }
        // The attributes are read again from the placeholder, as the old size and colour space
        // would describe the image that was just replaced.
        PDFXImage placed(key, placeholder, nullptr);
        name_ = key;
        object_ = placeholder;
        attrs_ = placed.attrs();
    });
}

PDFLayer* PDFXImaLayer::getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                                   LayerCallback filter, void* data, ASFixed t) {
    auto readPixel = [&](int column, int row, PDFCSpace& out, double* values) {
        PDFXImage image(name_, object_, &attrs_);
        PDFCSpace* own = image.colorSpace();
        if (!own || own->kind() == PDFCSpace::kUnset)
            return false;
        out.CopyFrom(*own);
        // For an Indexed image the space reported is its base space, so the components can be read
        // as a colour and not as a palette position.
        if (own->kind() == PDFCSpace::kIndexed && !own->getAlternate(out))
            return false;
        image.readPixel(column, row, values);
        return true;
    };
    return imageColorAt(*this, attrs_, space, components, point, filter, data, t, readPixel);
}

// The OC entry sits in the stream's own dictionary, so removing it affects every place that draws
// this XObject. The answer is 0 both when there is no entry and when the removal fails.
int PDFXImaLayer::removeOptionalContent() {
    if (CosObjGetType(pdfDictGet(object_, "OC")) == CosNull)
        return 0;
    return pdfTry([&] { CosDictRemove(CosStreamDict(object_), ASAtomFromString("OC")); }) ? 1 : 0;
}

bool PDFXImaLayer::setRenderingIntent(ASAtom intent) {
    if (attrs_.intent == intent)
        return false;
    return pdfTry([&] {
        PDFXImage image(name_, object_, &attrs_);
        image.setIntent(intent);
        // The cached intent follows after setIntent has returned, because the test above relies on
        // it to match the object.
        attrs_.intent = intent;
    });
}

bool PDFXImaLayer::copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) {
    if (!PDFXObjLayer::copyResourcesTo(source, target, fonts))
        return false;
    // The base call may have put a copy from another document into object_. Reading the attributes
    // again replaces the Cos objects that still belong to the source.
    PDFXImage placed(name_, object_, nullptr);
    attrs_ = placed.attrs();
    return true;
}

// ---- XObjects of every kind ----

bool PDFXObjLayer::copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) {
    if (!PDFLayer::copyResourcesTo(source, target, fonts))
        return false;
    return pdfTry([&] {
        CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(target), target, ASAtomFromString("XObject"),
                                          {.sizeHint = 4});
        int counter = 1;
        CosObj placed;
        // name_, object_ and dict_ change together: makeResourceUnique and removeFill put entries
        // into dict_ and expect name_ to stand for object_ there.
        name_ = layerFindOrCopyInto(dict, object_, "xc", counter, &placed);
        object_ = placed;
        dict_ = dict;
    });
}

// The new key is bound to the same object and no copy is made. Replacing the entry under the new
// name leaves other users alone, but changing the object in place still reaches them.
bool PDFXObjLayer::makeResourceUnique() {
    if (CosObjGetType(dict_) != CosDict || name_ == ASAtomNull)
        return false;
    return pdfTry([&] {
        const char* text = ASAtomGetString(name_);
        // The stem is the first 8 characters of the old name and an "x": "Im3" gives "Im3x",
        // "Background1" gives "Backgroux". The cut stops names from growing with repeated calls.
        const std::string stem = std::string(text ? text : "").substr(0, 8) + "x";
        int counter = 1;
        const ASAtom key = pdfUniqueKey(dict_, stem.c_str(), counter);
        CosDictPut(dict_, key, object_);
        name_ = key;
    });
}

// ---- Inline images ----

bool PDFXImaLayer::becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) {
    if (attrs_.imageMask)
        return PDFLayer::becomeKnockout(doc, resources, space);
    removeFill();
    // removeFill returns nothing, so the name tells whether the placeholder was placed. False lets
    // the caller remove the layer instead.
    return name_ == ASAtomFromString("KRVS0");
}

bool PDFIImaLayer::becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) {
    if (attrs_.imageMask)
        return PDFLayer::becomeKnockout(doc, resources, space);
    removeFill();
    // No test is needed as for the XObject: the inline image is changed in its own members and
    // needs no resource dictionary.
    return true;
}

void PDFIImaLayer::removeFill() {
    if (attrs_.imageMask) {
        whitenMask(*this);
        return;
    }
    pdfOneSampleImageAttrs(&attrs_);
    // "G" is the inline abbreviation of DeviceGray. With a null colorSpace, mergeResources and
    // copyResourcesTo find no space to carry over.
    attrs_.colorSpaceAtom = ASAtomFromString("G");
    attrs_.colorSpace = CosNewNull();
    // The old filter and its parameters described the former data; the new sample is a plain byte,
    // and length has to agree with the size of data_.
    attrs_.filter = attrs_.decodeParms = CosNewNull();
    attrs_.length = 1;
    data_.assign(1, 255);
}

PDFLayer* PDFIImaLayer::getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                                   LayerCallback filter, void* data, ASFixed t) {
    auto readPixel = [&](int column, int row, PDFCSpace& out, double* values) {
        PDFCSpace own;
        // The row offset below is used without a bounds check, so data shorter than the attributes
        // ask for is refused here.
        if (!pdfImageColorSpace(attrs_, own) || !hasAllSamples())
            return false;
        const bool indexed = own.kind() == PDFCSpace::kIndexed;
        out.CopyFrom(own);
        std::vector<ASUns8> lookup;
        int hival = 255;
        if (indexed) {
            if (!own.getAlternate(out) || out.components() < 1)
                return false;
            // getLookup is given no size, so the buffer holds the largest table: 256 entries of
            // kMaxComponents bytes.
            lookup.assign(256 * static_cast<size_t>(PDFCSpace::kMaxComponents), 0);
            const int got = own.getLookup(lookup.data());
            // The highest index is limited to the entries delivered: 300 bytes in an RGB base give
            // 300 / 3 - 1 = 99 even when 255 is declared. Less than one full entry gives -1 and no
            // colour.
            hival = std::min(own.getHival(), got / out.components() - 1);
            if (hival < 0)
                return false;
        }
        // An Indexed pixel is one sample however many components its base has. Rows start on byte
        // boundaries: 3 pixels of one 4-bit sample take 12 bits, hence 2 bytes, and row 2 starts
        // at byte 4.
        const int n = indexed ? 1 : std::clamp(own.components(), 1, PDFCSpace::kMaxComponents);
        const size_t rowBytes = packedRowBytes(attrs_.width, n, attrs_.bits);
        convertSamples(column, indexed ? out : own, attrs_.bits,
                       data_.data() + static_cast<size_t>(row) * rowBytes,
                       attrs_.hasDecode ? attrs_.decode : nullptr,
                       indexed ? lookup.data() : nullptr, values, hival);
        return true;
    };
    return imageColorAt(*this, attrs_, space, components, point, filter, data, t, readPixel);
}

bool PDFIImaLayer::mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                                  int& counter) {
    if (!PDFLayer::mergeResources(target, source, fonts, prefix, counter))
        return false;
    // An array space with a name is the one case that depends on a resource entry; masks and other
    // spaces are done, which counts as success.
    if (attrs_.imageMask || CosObjGetType(attrs_.colorSpace) != CosArray ||
        attrs_.colorSpaceAtom == ASAtomNull)
        return true;
    return pdfTry([&] {
        CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(target), target,
                                          ASAtomFromString("ColorSpace"), {.sizeHint = 4});
        attrs_.colorSpaceAtom =
            placeResource(dict, attrs_.colorSpaceAtom, attrs_.colorSpace, prefix, counter);
        // The object is fetched under the new name, so the attributes refer to what the target
        // holds, which may be a copy.
        attrs_.colorSpace = CosDictGet(dict, attrs_.colorSpaceAtom);
    });
}

bool PDFIImaLayer::copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) {
    if (!PDFLayer::copyResourcesTo(source, target, fonts))
        return false;
    if (attrs_.imageMask)
        return true;
    return pdfTry([&] {
        CosDoc doc = CosObjGetDoc(target);
        // Cos objects belong to a document, so filter and parameters are copied into the target's
        // before they are used there.
        if (CosObjGetType(attrs_.filter) != CosNull)
            attrs_.filter = pdfCopyObject(doc, attrs_.filter);
        if (CosObjGetType(attrs_.decodeParms) != CosNull)
            attrs_.decodeParms = pdfCopyObject(doc, attrs_.decodeParms);
        PDFCSpace own;
        if (!pdfImageColorSpace(attrs_, own) || CosObjGetType(attrs_.colorSpace) == CosNull)
            return;
        // A device space can be named directly in the inline image and needs no ColorSpace entry.
        if (isDeviceFamily(own)) {
            attrs_.colorSpace = pdfCopyObject(doc, attrs_.colorSpace);
            return;
        }
        CosObj dict =
            pdfDictGetOrNewDict(doc, target, ASAtomFromString("ColorSpace"), {.sizeHint = 4});
        int counter = 1;
        CosObj placed;
        attrs_.colorSpaceAtom =
            layerFindOrCopyInto(dict, attrs_.colorSpace, "ic", counter, &placed);
        attrs_.colorSpace = placed;
    });
}

bool PDFIImaLayer::needsRepair() {
    // The limit applies to the decoded samples: 2048 bytes still pass, 2049 do not.
    if (data_.size() > kMaxInlineBytes)
        return true;
    if (PDFLayer::needsRepair())
        return true;
    if (attrs_.imageMask)
        return false;
    PDFCSpace own;
    // A space that cannot be resolved counts like one outside the device family.
    return !pdfImageColorSpace(attrs_, own) || !isDeviceFamily(own);
}
