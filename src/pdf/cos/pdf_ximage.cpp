/*
 * Keeps an image as three things that must agree: the stream object, the attribute record, and the
 * colour space built from that record (null for a stencil mask). The constructors that take
 * samples fill the record, test the sizes and only then write dictionary, filter and stream under
 * pdfTry; an object left unset is the sign that no image was made. setDecode, setMask and
 * setIntent write both the record and the stream's dictionary, while recompress builds a second
 * stream and moves the image to it. The static helpers at the end serve rewrites that pick or
 * reorder components.
 */
#include "pdf/cos/pdf_ximage.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// The integer nearest a 16.16 value (half up).
int nearest(ASFixed f) {
    return static_cast<int>(std::floor(f / 65536.0 + 0.5));
}

} // namespace

// The division by 255 assumes 8-bit samples. With Decode [255 0], sample 100 gives 255 + 100 *
// -255 / 255 = 155, cut to hival where that is lower. The inner max keeps the upper bound at 0 or
// more for a negative hival, since std::clamp needs its bounds in order.
int pdfIndexedIndex(int s, const ImageAttrs& a, int hival) {
    int index = s;
    if (a.hasDecode) {
        const int lo = nearest(a.decode[0]), hi = nearest(a.decode[1]);
        index = lo + (s * (hi - lo)) / 255;
    }
    return std::clamp(index, 0, std::max(0, std::min(255, hival)));
}

PDFXImage::PDFXImage() {
    pdfInitImageAttrs(&attrs_);
}

PDFXImage::PDFXImage(ASAtom name, CosObj image, const ImageAttrs* record)
    : PDFXObject(name, image) {
    // A given record wins over the stream's own entries, so changes held only in memory survive
    // clone().
    if (record) {
        attrs_ = *record;
    } else {
        pdfInitImageAttrs(&attrs_);
        pdfReadImageAttrs(image, CosNewNull(), CosNewNull(), ImageDict::XObject, &attrs_);
    }
    makeColorSpace();
}

PDFXImage::~PDFXImage() = default;

int PDFXImage::components() const {
    return space_ ? std::max(space_->components(), 1) : 1;
}

// Rows are padded to whole bytes: 10 pixels of one 1-bit component take (10 + 7) / 8 = 2 bytes, so
// three rows take 6. The arithmetic is done in 64 bits. A negative size would wrap to a huge one,
// so the constructors that take samples test the signs themselves.
size_t PDFXImage::decodedLength(const ImageAttrs& attrs, int n) {
    const unsigned long long row =
        (static_cast<unsigned long long>(attrs.width) * n * attrs.bits + 7) / 8;
    return static_cast<size_t>(row * static_cast<unsigned long long>(attrs.height));
}

void PDFXImage::makeColorSpace() {
    space_.reset();
    if (attrs_.imageMask)
        return;
    space_ = std::make_unique<PDFCSpace>();
    space_->read(attrs_.colorSpaceAtom, attrs_.colorSpace);
    // The default range goes into decode while hasDecode stays 0, so the pairs can be used
    // directly and the record still tells that the image has no Decode of its own.
    if (!attrs_.hasDecode && attrs_.bits > 0)
        space_->getDefaultDecode(attrs_.decode, attrs_.bits);
}

void PDFXImage::setObject(CosObj image) {
    object_ = image;
    pdfInitImageAttrs(&attrs_);
    pdfReadImageAttrs(image, CosNewNull(), CosNewNull(), ImageDict::XObject, &attrs_);
    makeColorSpace();
}

PDFXImage::PDFXImage(CosDoc doc, int width, int height, const ASUns8* samples, PDFCSpace* space,
                     int bpc, bool direct, int method, int quality) {
    pdfInitImageAttrs(&attrs_);
    attrs_.width = width;
    attrs_.height = height;
    int n = 1;
    if (!space) {
        attrs_.imageMask = 1;
        attrs_.bits = 1;
        // A stencil paints where its samples are 0; with direct, Decode [1 0] makes the 1 bits
        // paint (65536 is 1.0 in 16.16). bpc is not stored for a mask but must still be positive
        // to pass the test below.
        if (direct) {
            attrs_.decode[0] = 65536;
            attrs_.decode[1] = 0;
            attrs_.hasDecode = 1;
        }
    } else {
        attrs_.bits = bpc;
        attrs_.colorSpaceAtom = space->name();
        attrs_.colorSpace = space->object();
        space_ = std::make_unique<PDFCSpace>(*space);
        n = std::min(std::max(space->components(), 1), PDFCSpace::kMaxComponents);
        if (!direct) {
            for (int i = 0; i < n; ++i) {
                attrs_.decode[2 * i] = 65536;
                attrs_.decode[2 * i + 1] = 0;
            }
            attrs_.hasDecode = 1;
        } else {
            space_->getDefaultDecode(attrs_.decode, bpc);
        }
    }
    const size_t length = decodedLength(attrs_, n);
    // Sizes from the caller that do not fit the record make no image.
    if (width <= 0 || height <= 0 || bpc <= 0 || length > 0xFFFFFFFFu || !samples)
        return;
    attrs_.length = static_cast<ASUns32>(length);
    pdfTry([&] {
        CosObj dict = pdfNewImageDict(doc, &attrs_, ASAtomNull, n, ImageFilter::Omitted);
        CosObj parms = CosNewNull();
        // DCT needs 8-bit samples, 1, 3 or 4 components and at least 64 pixels on each side.
        // Indexed is left out because lossy coding would alter the table indices. A 200 x 50 RGB
        // image asked for with method 2 therefore goes to Flate.
        const bool dctFits = space && space->kind() != PDFCSpace::kIndexed && !space->isLab() &&
                             bpc == 8 && n <= 4 && n != 2 && width >= 64 && height >= 64;
        // Method 0 leaves small data unfiltered: a 16 x 16 gray image at 8 bits is 256 bytes,
        // below the 512.
        const bool flate = method == 1 || method >= 4 || (method == 0 && length >= 512) ||
                           (method == 2 && !dctFits);
        if (method == 2 && dctFits) {
            attrs_.filter = newName(doc, "DCTDecode");
            parms = pdfSetDCTFilter(doc, dict, quality, DCTUse::WhereItFits, n, width, height, bpc);
        } else if (flate) {
            attrs_.filter = newName(doc, "FlateDecode");
            CosDictPutKeyString(dict, "Filter", newName(doc, "FlateDecode"));
        }
        object_ = pdfNewStreamFromBytes(doc, samples, length, StreamBytes::Decoded, dict, parms);
    });
}

// Counts components as the record constructor does, cap included, so a caller that supplies this
// many bytes passes that constructor's size test.
size_t PDFXImage::recordSamplesLength(const ImageAttrs& record) {
    int n = 1;
    if (!record.imageMask) {
        PDFCSpace space;
        space.read(record.colorSpaceAtom, record.colorSpace);
        n = std::min(std::max(space.components(), 1), PDFCSpace::kMaxComponents);
    }
    if (record.width <= 0 || record.height <= 0 || record.bits <= 0)
        return 0;
    const size_t length = decodedLength(record, n);
    return length > 0xFFFFFFFFu ? 0 : length;
}

size_t PDFXImage::samplesNeeded(const ImageAttrs& record) {
    return std::max<size_t>(record.length, recordSamplesLength(record));
}

PDFXImage::PDFXImage(CosDoc doc, const ImageAttrs* record, const ASUns8* samples,
                     size_t samplesSize, ASFile file) {
    attrs_ = *record;
    int n = 1;
    if (!attrs_.imageMask) {
        space_ = std::make_unique<PDFCSpace>();
        space_->read(attrs_.colorSpaceAtom, attrs_.colorSpace);
        n = std::min(std::max(space_->components(), 1), PDFCSpace::kMaxComponents);
        // The space has to be read before the atom is cleared. Device spaces are then written as
        // plain names chosen by component count; other spaces keep their object.
        attrs_.colorSpaceAtom = ASAtomNull;
        if (space_->isDevice()) {
            attrs_.colorSpace = CosNewNull();
            attrs_.colorSpaceAtom = ASAtomFromString(n == 1   ? "DeviceGray"
                                                     : n == 3 ? "DeviceRGB"
                                                              : "DeviceCMYK");
        }
    }
    const size_t length = decodedLength(attrs_, n);
    if (attrs_.width <= 0 || attrs_.height <= 0 || attrs_.bits <= 0 || length > 0xFFFFFFFFu ||
        (!samples && !file) || (samples && samplesSize < length))
        return;
    attrs_.length = static_cast<ASUns32>(length);
    pdfTry([&] {
        CosObj dict = pdfNewImageDict(doc, &attrs_, ASAtomNull, n, ImageFilter::Omitted);
        CosObj parms = CosNewNull();
        if (attrs_.imageMask && attrs_.width < 65000) {
            parms = pdfSetCCITTFilter(doc, dict, 1, attrs_.width, attrs_.height);
        } else {
            CosDictPutKeyString(dict, "Filter", newName(doc, "FlateDecode"));
        }
        // samplesSize matters only for samples in memory; an open file is read from its start,
        // whatever its position was.
        ASStm stm = samples ? ASMemStmRdOpen(reinterpret_cast<const char*>(samples), length)
                            : (ASFileSetPos(file, 0), ASFileStmRdOpen(file, 65536));
        object_ = pdfNewStreamFrom(doc, stm, StreamBytes::Decoded, dict, parms,
                                   static_cast<ASInt64>(length));
    });
}

bool PDFXImage::isSameImage(PDFXImage* other) {
    if (other == this)
        return true;
    // Compares the Cos objects, not the pixels: two streams with the same content are different
    // images.
    return other && CosObjEqual(object_, other->object_);
}

PDFXImage* PDFXImage::clone() {
    return new PDFXImage(name_, object_, &attrs_);
}

PDFXImage* PDFXImage::cloneObject() {
    // The null record makes the constructor read the attributes from the new stream, so changes
    // held only in this image's record are not carried over.
    return new PDFXImage(name_, pdfCloneObject(CosObjGetDoc(object_), object_), nullptr);
}

bool PDFXImage::enterInResources(CosObj resources, const char* prefix) {
    if (CosObjGetType(object_) != CosStream || CosObjGetType(resources) != CosDict)
        return false;
    CosObj xobjects = CosDictGetKeyString(resources, "XObject");
    if (CosObjGetType(xobjects) != CosDict) {
        xobjects = CosNewDict(CosObjGetDoc(resources), false, 1);
        CosDictPutKeyString(resources, "XObject", xobjects);
    }
    int counter = 1;
    // An earlier entry of the same image is not looked for: a second call adds another key, and
    // name_ follows the newest.
    const ASAtom key = pdfUniqueKey(xobjects, prefix ? prefix : "", counter);
    CosDictPut(xobjects, key, object_);
    name_ = key;
    return true;
}

bool PDFXImage::readSamples(ASUns8* buffer) {
    if (CosObjGetType(object_) != CosStream)
        return false;
    ImageStreamReader reader(object_);
    return reader.readFull(buffer, attrs_.length);
}

bool PDFXImage::recompress(int method, int quality) {
    if (CosObjGetType(object_) != CosStream)
        return false;
    const int n = components();
    // DCT and JPX take only 8-bit gray, RGB or CMYK, and CCITT only 1-bit data or masks. A refused
    // method returns before anything is changed.
    if (method == 2 || method == 5) {
        if (attrs_.bits != 8 || !space_ ||
            !(space_->isCMYK() || space_->isRGB() || space_->isGray()))
            return false;
    } else if (method == 4) {
        if (!attrs_.imageMask && attrs_.bits != 1)
            return false;
    }
    return pdfTry([&] {
        CosDoc doc = CosObjGetDoc(object_);
        CosObj dict = pdfCopyDict(doc, CosStreamDict(object_));
        // These entries describe the old encoding and would misstate the new data if they were
        // kept.
        for (const char* key : {"Filter", "DecodeParms", "Length"})
            CosDictRemoveKeyString(dict, key);
        CosObj parms = CosNewNull();
        switch (method) {
        case 1:
            CosDictPutKeyString(dict, "Filter", newName(doc, "FlateDecode"));
            break;
        case 2:
            parms = pdfSetDCTFilter(doc, dict, quality, DCTUse::WhereItFits, n, attrs_.width,
                                    attrs_.height, attrs_.bits);
            break;
        case 4:
            parms = pdfSetCCITTFilter(doc, dict, n, attrs_.width, attrs_.height);
            break;
        case 5:
            parms = pdfSetJPXFilter(doc, dict, quality, JPXSamples::Transformed, n, attrs_.width,
                                    attrs_.height, attrs_.bits);
            break;
        default:
            break;
        }
        // The new stream is filled from the decoded data of the old one, so object_ must point at
        // the old stream until the new one is complete. Assigning it afterwards also leaves the
        // image as it was when an error ends the block early.
        ImageSampleStream samples(object_, attrs_.length);
        CosObj s = pdfNewStreamFrom(doc, samples.open(), StreamBytes::Decoded, dict, parms,
                                    static_cast<ASInt64>(attrs_.length));
        object_ = s;
        attrs_.filter = CosDictGetKeyString(dict, "Filter");
        attrs_.decodeParms = CosDictGetKeyString(dict, "DecodeParms");
    });
}

bool PDFXImage::setDecode(const double* values) {
    if (!space_)
        return false;
    forgetSampleCaches();
    const int n = std::min(components(), PDFCSpace::kMaxComponents);
    attrs_.hasDecode = 1;
    // values must hold two numbers per component. The record keeps them in 16.16, while the stream
    // gets them as given.
    for (int i = 0; i < 2 * n; ++i)
        attrs_.decode[i] = DoubleToFixed(values[i]);
    pdfDictPut(object_, "Decode",
               pdfNewNumberArray(CosObjGetDoc(object_), 2 * n, values, CosStorage::Direct));
    return true;
}

void PDFXImage::setMask(CosObj mask) {
    if (CosObjGetType(mask) == CosNull)
        pdfDictRemove(object_, "Mask");
    else
        pdfDictPut(object_, "Mask", mask);
    attrs_.mask = mask;
}

void PDFXImage::setIntent(ASAtom intent) {
    if (intent == attrs_.intent)
        return;
    attrs_.intent = intent;
    if (intent == ASAtomNull)
        pdfDictRemove(object_, "Intent");
    else
        pdfDictPut(object_, "Intent", CosNewName(CosObjGetDoc(object_), false, intent));
}

void PDFXImage::removeSMask(bool fromDictionary) {
    // Clearing only the record lets work in memory ignore the soft mask while the document keeps
    // it.
    attrs_.softMask = CosNewNull();
    if (fromDictionary)
        pdfDictRemove(object_, "SMask");
}

CosObj pdfUsePrintingAlternate(ASAtom key, CosObj image, CosObj dict, AlternateEntry stored) {
    const CosType t = CosObjGetType(image);
    if (t != CosDict && t != CosStream)
        return image;
    CosObj alternates = pdfDictGet(image, "Alternates");
    if (CosObjGetType(alternates) != CosArray)
        return image;
    for (ASTArraySize i = 0; i < CosArrayLength(alternates); ++i) {
        CosObj entry = CosArrayGet(alternates, i);
        if (CosObjGetType(entry) != CosDict)
            continue;
        CosObj printing = CosDictGetKeyString(entry, "DefaultForPrinting");
        // The flag must be a true boolean and Image a stream; an entry that fails either test is
        // passed over and the search goes on.
        if (CosObjGetType(printing) != CosBoolean || !CosBooleanValue(printing))
            continue;
        CosObj alt = CosDictGetKeyString(entry, "Image");
        if (CosObjGetType(alt) != CosStream)
            continue;
        // This changes the document: from then on the key leads to the alternate for whatever
        // looks it up in this dictionary.
        if (stored == AlternateEntry::Stored && CosObjGetType(dict) == CosDict && key != ASAtomNull)
            CosDictPut(dict, key, alt);
        return alt;
    }
    return image;
}

bool PDFXImage::readAll(std::vector<ASUns8>& out) const {
    const size_t expected = decodedLength(attrs_, components());
    // The record's length must equal the size worked out from width, height, bits and components,
    // so that the result can be indexed by those sizes.
    if (attrs_.length == 0 || expected != attrs_.length)
        return false;
    // The size comes from the image itself, so running out of memory is reported as an ordinary
    // failure instead of being thrown.
    try {
        out.resize(expected);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ImageStreamReader reader(object_);
    return reader.readFull(out.data(), expected);
}

CosObj PDFXImage::newImageStream(CosDoc doc, const ImageAttrs& attrs, int n, ImageFilter filter,
                                 const ASUns8* data, size_t length) {
    CosObj result = CosNewNull();
    pdfTry([&] {
        CosObj dict = pdfNewImageDict(doc, &attrs, ASAtomNull, n, filter);
        result = pdfNewStreamFromBytes(doc, data, length, StreamBytes::Decoded, dict);
    });
    return result;
}

CosObj PDFXImage::pickMaskPairs(CosDoc doc, CosObj mask, int n, const int* picks, int count) {
    // With n = 3, picks {2, -1} turn [10 20 30 40 50 60] into [50 60 0 0].
    if (CosObjGetType(mask) != CosArray)
        return mask;
    if (CosArrayLength(mask) < 2 * n)
        return CosNewNull();
    CosObj out = CosNewArray(doc, false, 2 * count);
    for (int j = 0; j < count; ++j)
        for (int k = 0; k < 2; ++k)
            CosArrayPut(out, 2 * j + k,
                        CosNewInteger(doc, false,
                                      picks[j] < 0 || picks[j] >= n
                                          ? 0
                                          : pdfGetInt(CosArrayGet(mask, 2 * picks[j] + k))));
    return out;
}

CosObj PDFXImage::pickMatte(CosDoc doc, CosObj smask, int n, const int* picks, int count) {
    if (CosObjGetType(smask) != CosStream)
        return smask;
    CosObj matte = CosDictGetKeyString(CosStreamDict(smask), "Matte");
    if (CosObjGetType(matte) != CosArray || CosArrayLength(matte) != n)
        return smask;
    // Starting from zeros covers the picks outside 0..n-1: picks {0, -1} turn a Matte of [0.1 0.2
    // 0.3] into [0.1 0].
    std::vector<double> values(count, 0.0);
    for (int j = 0; j < count; ++j)
        if (picks[j] >= 0 && picks[j] < n)
            values[j] = pdfGetNumber(CosArrayGet(matte, picks[j]));
    CosObj copy = pdfCopyStream(doc, smask);
    CosDictPutKeyString(CosStreamDict(copy), "Matte",
                        pdfNewNumberArray(doc, count, values.data(), CosStorage::Direct));
    return copy;
}
