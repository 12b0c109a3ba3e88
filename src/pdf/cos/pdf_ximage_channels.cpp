// Channel operations of image XObjects: taking one colorant out, splitting an image into one
// image per colorant, combining one-channel images, the join test and the exchange between
// DeviceGray and a one-colorant space. Masks and mattes follow the channels.
#include <algorithm>
#include <cstring>
#include <new>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// Resets the entries that refer to other objects, for a record that starts as a copy of another
// image's attributes. Size, bit depth, Decode, filter and colour space stay as they were, so the
// caller still has to set whichever of those differ.
void clearExtras(ImageAttrs& a) {
    a.opi = CosNewNull();
    a.mask = CosNewNull();
    a.softMask = CosNewNull();
    a.alternates = CosNewNull();
}

} // namespace

// Combines one-colorant images of equal size and depth into one image whose component i is
// images[i]. The order of the array therefore fixes the order of the colorants and of the Decode
// pairs.
PDFXImage::PDFXImage(int count, PDFXImage* const* images) {
    pdfInitImageAttrs(&attrs_);
    if (count < 1 || !images || !images[0])
        return;
    PDFXImage& first = *images[0];
    attrs_ = first.attrs_;
    clearExtras(attrs_);
    attrs_.colorSpaceAtom = ASAtomNull;
    attrs_.hasDecode = 0;
    // A return from here on, up to the last statement, leaves object_ null and space_ unset, while
    // attrs_ may be partly filled. A caller has to test the object, not the attributes, to learn
    // whether the merge worked.
    object_ = CosNewNull();
    // The colorant arrays below hold kMaxComponents entries, so a larger count must not get past
    // this point.
    if (count > PDFCSpace::kMaxComponents || CosObjGetType(first.object_) != CosStream)
        return;
    const int w = first.attrs_.width, h = first.attrs_.height, bpc = first.attrs_.bits;
    // The interleaving at the end has one path for whole bytes and one for single bits, so other
    // depths are refused.
    if (bpc != 8 && bpc != 1)
        return;
    CosDoc d = first.doc();
    ASAtom names[PDFCSpace::kMaxComponents];
    double c[PDFCSpace::kMaxComponents], m[PDFCSpace::kMaxComponents], y[PDFCSpace::kMaxComponents],
        k[PDFCSpace::kMaxComponents];
    for (int i = 0; i < count; ++i) {
        PDFXImage* img = images[i];
        if (!img || !img->space_ || img->attrs_.width != w || img->attrs_.height != h ||
            img->attrs_.bits != bpc)
            return;
        PDFCSpace sep(*img->space_);
        // An Indexed image is judged by its base: getAlternate puts the base into sep, and the
        // checks below then ask for a one-component Separation. The samples are still indexes at
        // this point and are mapped to tints after they are read.
        if (sep.kind() == PDFCSpace::kIndexed && !img->space_->getAlternate(sep))
            return;
        if (sep.kind() != PDFCSpace::kSeparation || sep.components() != 1)
            return;
        ASAtom one[PDFCSpace::kMaxComponents];
        if (!sep.getColorants(one))
            return;
        names[i] = one[0];
        const double full = 1.0;
        double cmyk[4];
        // The CMYK equivalent of the full tint describes the colorant to makeDeviceN below.
        sep.toCMYK(&full, cmyk);
        c[i] = cmyk[0], m[i] = cmyk[1], y[i] = cmyk[2], k[i] = cmyk[3];
        // Decode is one array for the merged image, so a single image that has one switches it on
        // for the others too. Those get the neutral pair 0, 65536 (1.0 in fixed point): three
        // images with the second inverted give 0 65536, 65536 0, 0 65536.
        if (img->attrs_.hasDecode) {
            attrs_.hasDecode = 1;
            attrs_.decode[2 * i] = img->attrs_.decode[0];
            attrs_.decode[2 * i + 1] = img->attrs_.decode[1];
        } else {
            attrs_.decode[2 * i] = 0;
            attrs_.decode[2 * i + 1] = 65536;
        }
    }
    const char* process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // DeviceCMYK has a fixed component order, so it is used just when the four names come as Cyan,
    // Magenta, Yellow, Black. The same names in another order become a DeviceN space, which keeps
    // the order of the images.
    bool isCMYK = count == 4;
    for (int i = 0; isCMYK && i < 4; ++i)
        isCMYK = names[i] == ASAtomFromString(process[i]);
    auto space = std::make_unique<PDFCSpace>();
    if (isCMYK) {
        space->setDeviceSpace(PDFCSpace::kDeviceCMYK);
        attrs_.colorSpaceAtom = ASAtomFromString("DeviceCMYK");
        attrs_.colorSpace = CosNewNull();
    } else {
        if (!pdfTry([&] { space->makeDeviceN(d, ASAtomNull, count, names, c, m, y, k); }))
            return;
        // Two images of the same colorant cannot both be components of the result, so duplicates
        // end the merge before any samples are read.
        if (space->components() != count || space->countDuplicateColorants() > 0)
            return;
        attrs_.colorSpace = space->object();
    }
    const size_t plane = packedRowBytes(w, 1, bpc) * static_cast<size_t>(h);
    std::vector<std::vector<ASUns8>> planes(count);
    std::vector<ASUns8> data;
    try {
        for (int i = 0; i < count; ++i) {
            planes[i].resize(plane);
            ImageStreamReader reader(images[i]->object_);
            // The recorded length must match the plane exactly and the read must fill it.
            // Otherwise a short image would leave zero samples in its channel without any sign of
            // it.
            if (images[i]->attrs_.length != plane || !reader.readFull(planes[i].data(), plane))
                return;
            PDFCSpace& s = *images[i]->space_;
            // Turns indexes into tints, since the merged space has no table. The base has one
            // component, so t bytes are t entries; an index past the end takes the last one. With
            // a hival of 255 but 4 bytes in the table, index 9 reads lookup[3], and an empty table
            // gives 0.
            if (bpc == 8 && s.kind() == PDFCSpace::kIndexed) {
                std::vector<ASUns8> lookup(8192, 0);
                const int t = s.getLookup(lookup.data());
                const int hival = std::min(s.getHival(), t - 1);
                for (ASUns8& v : planes[i])
                    v = hival < 0 ? 0 : lookup[std::min<int>(v, hival)];
            }
        }
        data.resize(plane * count);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (bpc == 8) {
        // Sample i of pixel p goes to p * count + i: with three images, pixel 2 of the second
        // image lands at byte 7.
        for (int i = 0; i < count; ++i)
            for (size_t p = 0; p < plane; ++p)
                data[p * count + i] = planes[i][p];
    } else {
        std::vector<const uint8_t*> layers(count);
        for (int i = 0; i < count; ++i)
            layers[i] = planes[i].data();
        interleaveBitLayers(layers.data(), data.data(), w, h, count);
    }
    // The filter and its parameters were copied from the first image and describe that image's
    // stream. The merged data gets Flate, so the old parameters must not go along with it.
    attrs_.filter = newName(d, "FlateDecode");
    attrs_.decodeParms = CosNewNull();
    attrs_.length = static_cast<ASUns32>(data.size());
    space_ = std::move(space);
    object_ = newImageStream(d, attrs_, count, ImageFilter::Translated, data.data(), data.size());
}

// Returns a stream that holds just the given colorant, or null if the image does not have it or a
// step fails. An image that already consists of that one channel is returned as object_ itself, so
// the caller must not take the result for a private copy.
CosObj PDFXImage::extractChannel(PDFCSpace& colorant, ChannelSpace space, ImageAttrs* recordOut) {
    const bool asGray = space == ChannelSpace::DeviceGray;
    if (!space_ || CosObjGetType(object_) != CosStream)
        return CosNewNull();
    CosDoc d = doc();
    const int n = components();
    // For an Indexed image the samples stay as they are and just the table is reduced, to one byte
    // per entry, which avoids decoding the image.
    if (space_->kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (!space_->getAlternate(base))
            return CosNewNull();
        const int i = base.indexOfColorantOf(colorant);
        if (i < 0)
            return CosNewNull();
        if (recordOut) {
            *recordOut = attrs_;
            clearExtras(*recordOut);
        }
        const int m = base.components();
        if (m == 1)
            return object_;
        std::vector<ASUns8> lookup(8192);
        const int t = space_->getLookup(lookup.data());
        // getLookup counts bytes, so the division gives the number of whole entries and drops an
        // incomplete last one.
        const int entries = t / m;
        if (entries < 1)
            return CosNewNull();
        std::string table(entries, '\0');
        for (int e = 0; e < entries; ++e) {
            // Component i of entry e sits at e * m + i: for a four-component base, the second
            // component of entry 3 is byte 13.
            const ASUns8 v = lookup[static_cast<size_t>(e) * m + i];
            // Tint and gray run in opposite directions: tint 0 is no ink, gray 0 is black. Full
            // tint 255 therefore becomes gray 0.
            table[e] = static_cast<char>(asGray ? 255 - v : v);
        }
        CosObj result = CosNewNull();
        // result is assigned last, so a failure anywhere in the block returns null. The changes go
        // to a copy of the stream, and the source image keeps its full table.
        pdfTry([&] {
            CosObj copy = pdfCopyStream(d, object_);
            CosObj cs = CosNewArray(d, false, 4);
            CosArrayPut(cs, 0, newName(d, "Indexed"));
            CosArrayPut(cs, 1,
                        asGray ? newName(d, "DeviceGray") : pdfCopyObject(d, colorant.object()));
            // The third element of an Indexed space is the highest valid index, hence one less
            // than the number of entries.
            CosArrayPut(cs, 2, CosNewInteger(d, false, entries - 1));
            CosArrayPut(cs, 3,
                        pdfNewStreamFromBytes(d, table.data(), table.size(), StreamBytes::Decoded,
                                              CosNewDict(d, false, 1)));
            CosDictPutKeyString(CosStreamDict(copy), "ColorSpace", cs);
            if (recordOut) {
                recordOut->colorSpaceAtom = ASAtomNull;
                recordOut->colorSpace = cs;
            }
            result = copy;
        });
        return result;
    }
    const int i = space_->indexOfColorantOf(colorant);
    if (i < 0)
        return CosNewNull();
    // A single channel wanted in its own colorant needs no work. For DeviceGray it goes on,
    // because the Decode has to be inverted.
    if (i == 0 && n == 1 && !asGray) {
        if (recordOut)
            *recordOut = attrs_;
        return object_;
    }
    const int w = attrs_.width, h = attrs_.height, bpc = attrs_.bits;
    std::vector<ASUns8> data;
    if (!readAll(data))
        return CosNewNull();
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<ASUns8> out;
    if (n == 1) {
        out = std::move(data); // the one channel, already packed
    } else if (bpc == 16) {
        // Both bytes of a 16-bit sample are moved as they stand, so their order does not matter.
        // With n = 4 and i = 2, pixel 1 is sample 6, at bytes 12 and 13.
        out.resize(pixels * 2);
        for (size_t p = 0; p < pixels; ++p) {
            out[2 * p] = data[(p * n + i) * 2];
            out[2 * p + 1] = data[(p * n + i) * 2 + 1];
        }
    } else {
        std::vector<ASUns8> unpacked;
        const ASUns8* samples = data.data();
        if (bpc < 8) {
            unpacked.resize(pixels * n);
            unpackSamples(data.data(), unpacked.data(), w, h, bpc, n);
            samples = unpacked.data();
        }
        // out first takes one byte per pixel and is then packed in place, so it is sized for the
        // larger form and cut down afterwards. At 1 bit and a width of 10, ten bytes per row
        // shrink to two.
        out.resize(std::max(pixels, packedRowBytes(w, 1, bpc) * h));
        for (size_t p = 0; p < pixels; ++p)
            out[p] = samples[p * n + i];
        if (bpc < 8)
            packSamples(out.data(), out.data(), w, h, bpc, 1);
        out.resize(packedRowBytes(w, 1, bpc) * h);
    }
    ImageAttrs rec = attrs_;
    CosObj result = CosNewNull();
    pdfTry([&] {
        if (asGray) {
            rec.colorSpaceAtom = ASAtomFromString("DeviceGray");
            rec.colorSpace = CosNewNull();
        } else {
            rec.colorSpaceAtom = ASAtomNull;
            rec.colorSpace = pdfCopyObject(d, colorant.object());
        }
        // The samples are not inverted for gray; the Decode does that. The default pair 0, 65536
        // becomes 65536, 0, and a source that was already inverted comes out as 0, 65536. A
        // colorant image without a Decode needs none here either.
        if (!asGray && !attrs_.hasDecode) {
            rec.hasDecode = 0;
        } else {
            ASFixed lo = attrs_.hasDecode ? attrs_.decode[2 * i] : 0;
            ASFixed hi = attrs_.hasDecode ? attrs_.decode[2 * i + 1] : 65536;
            if (asGray) {
                lo = 65536 - lo;
                hi = 65536 - hi;
            }
            rec.hasDecode = 1;
            rec.decode[0] = lo;
            rec.decode[1] = hi;
        }
        // A colour key has one range per component and a Matte one value per component, so both
        // must shrink to component i to fit the one-channel image.
        rec.mask = pickMaskPairs(d, attrs_.mask, n, &i, 1);
        rec.softMask = pickMatte(d, attrs_.softMask, n, &i, 1);
        rec.length = static_cast<ASUns32>(out.size());
        result = newImageStream(d, rec, 1, ImageFilter::Translated, out.data(), out.size());
        // The colour space is read back from the dictionary of the finished stream, so the record
        // refers to the entry the stream really has.
        rec.colorSpace =
            asGray ? CosNewNull() : CosDictGetKeyString(CosStreamDict(result), "ColorSpace");
    });
    // On this path the caller's record is written after the stream exists, so a failure leaves it
    // untouched.
    if (recordOut && CosObjGetType(result) == CosStream)
        *recordOut = rec;
    return result;
}

// Fills out with one stream per component, in component order; the caller provides room for
// components() entries. When a later channel fails, the earlier streams stay in out although the
// result is false.
bool PDFXImage::splitChannels(CosObj* out) {
    if (!space_ || !out)
        return false;
    const int n = components();
    // Nulls come first, so that after a failure the caller can tell the streams that were made
    // from the slots never reached.
    for (int i = 0; i < n; ++i)
        out[i] = CosNewNull();
    if (CosObjGetType(object_) != CosStream)
        return false;
    CosDoc d = doc();
    // Makes the one-colorant space for component i. A DeviceN space supplies its own colorant;
    // otherwise indexes 0 to 3 select the process colorants through the values 1, 2, 4 and 8.
    auto colorantSpace = [&](int i, PDFCSpace& cs) {
        return pdfTry([&] {
            if (space_->kind() == PDFCSpace::kDeviceN)
                cs.makeSeparation(d, ASAtomNull, *space_, i, CosStorage::Indirect);
            else
                cs.makeProcess(d, ASAtomNull, i >= 3 ? 8 : 1 << i, nullptr, CosStorage::Indirect);
        });
    };
    // One-bit images are read once and their layers taken straight from the packed bits, while
    // extractChannel would read and unpack the whole image again for each colorant. These streams
    // carry no masks, alternates or OPI entry.
    if (attrs_.bits == 1) {
        std::vector<ASUns8> data;
        if (!readAll(data))
            return false;
        const int w = attrs_.width, h = attrs_.height;
        std::vector<ASUns8> layer(packedRowBytes(w, 1, 1) * h);
        for (int i = 0; i < n; ++i) {
            PDFCSpace cs;
            if (!colorantSpace(i, cs))
                return false;
            extractBitLayer(data.data(), layer.data(), w, h, i, n);
            ImageAttrs rec = attrs_;
            clearExtras(rec);
            rec.colorSpaceAtom = ASAtomNull;
            rec.colorSpace = cs.object();
            // The one-channel image uses the first Decode pair, so pair i of the source has to
            // move to the front.
            rec.decode[0] = attrs_.decode[2 * i];
            rec.decode[1] = attrs_.decode[2 * i + 1];
            rec.length = static_cast<ASUns32>(layer.size());
            out[i] = newImageStream(d, rec, 1, ImageFilter::Translated, layer.data(), layer.size());
            if (CosObjGetType(out[i]) != CosStream)
                return false;
        }
        return true;
    }
    // An ICCBased space with four components is split like DeviceCMYK, into the process colorants.
    // Gray, RGB and Indexed images are refused.
    const bool splittable = space_->kind() == PDFCSpace::kDeviceCMYK ||
                            space_->kind() == PDFCSpace::kDeviceN ||
                            (space_->kind() == PDFCSpace::kICCBased && n == 4);
    if (!splittable)
        return false;
    for (int i = 0; i < n; ++i) {
        PDFCSpace cs;
        if (!colorantSpace(i, cs))
            return false;
        out[i] = extractChannel(cs, PDFXImage::ChannelSpace::OfColorant, nullptr);
        if (CosObjGetType(out[i]) != CosStream)
            return false;
    }
    return true;
}

// Tells whether this image and other can become one image with the components of both. Nothing in
// either image is changed.
bool PDFXImage::canMergeWith(PDFXImage* other, int maxComponents,
                             PDFCSpace::IndexedSpaces indexed) {
    if (!other || !space_ || !other->space_ || attrs_.bits != 8 || other->attrs_.bits != 8 ||
        attrs_.width != other->attrs_.width || attrs_.height != other->attrs_.height)
        return false;
    // The merged image could carry just one mask for the channels of both, so an image with a mask
    // or soft mask is not joined.
    for (const ImageAttrs* a : {&attrs_, &other->attrs_})
        if (CosObjGetType(a->mask) != CosNull || CosObjGetType(a->softMask) != CosNull)
            return false;
    if (!space_->canMerge(*other->space_, maxComponents, indexed))
        return false;
    // Without a stream the answer rests on the colour spaces alone; the trial merge below creates
    // its space in the image's document.
    if (CosObjGetType(object_) != CosStream)
        return true;
    PDFCSpace merged;
    if (!pdfTry([&] { merged.makeMerged(doc(), ASAtomNull, *space_, *other->space_); }))
        return false;
    // The merge must keep the components of both sides apart. Spaces with 2 and 1 components have
    // to give 3; a result of 2, because a colorant is shared, means no.
    return merged.components() == space_->getBaseComponents() + other->space_->getBaseComponents();
}

// Exchanges DeviceGray and a one-colorant space without touching the samples. A null target asks
// for a process colorant instead of a given one. True also covers an image for which there was
// nothing to exchange.
bool PDFXImage::swapGraySeparation(PDFCSpace* target, GraySpaces graySpaces) {
    const bool force = graySpaces == GraySpaces::Any;
    if (!swapGrayInPlace(target, force))
        return false;
    // The view alternates stand in for the image and must follow it (one level: an alternate's
    // own alternates are not walked, so entries that point back cannot loop).
    return pdfTry([&] {
        // The image itself is converted by now, so an entry that points back to it is left out of
        // the list.
        std::vector<CosObj> alternates;
        for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
            CosObj alt = pdfDictGet(object_, key);
            if (CosObjGetType(alt) == CosStream && !CosObjEqual(alt, object_))
                alternates.push_back(alt);
        }
        CosObj list = pdfDictGet(object_, "Alternates");
        if (CosObjGetType(list) == CosArray)
            for (ASTArraySize k = 0; k < CosArrayLength(list); ++k) {
                CosObj e = CosArrayGet(list, k);
                CosObj alt =
                    CosObjGetType(e) == CosDict ? CosDictGetKeyString(e, "Image") : CosNewNull();
                if (CosObjGetType(alt) == CosStream && !CosObjEqual(alt, object_))
                    alternates.push_back(alt);
            }
        for (CosObj alt : alternates) {
            PDFXImage view(ASAtomNull, alt, nullptr);
            // The result is not passed on: a view that cannot be converted does not make the swap
            // fail for the image.
            view.swapGrayInPlace(target, force);
        }
    });
}

// Inverts the Decode and replaces the colour space of this one image, without looking at its
// alternates. False means failure; an image or target that does not fit the exchange gives true
// and stays unchanged.
bool PDFXImage::swapGrayInPlace(PDFCSpace* target, bool force) {
    if (!space_ || CosObjGetType(object_) != CosStream)
        return false;
    const bool toGray = target && target->kind() == PDFCSpace::kDeviceGray;
    const bool oneColorant = target && target->IsSeparationOrDeviceN() && target->components() == 1;
    if (target && !toGray && !oneColorant)
        return true;
    // The source has to be the counterpart of the target: one colorant when going to gray, gray
    // when going to a colorant. Gray spaces other than DeviceGray are taken just with force.
    if (toGray) {
        if (!space_->IsSeparationOrDeviceN() || space_->components() != 1)
            return true;
    } else if (!space_->isGray() || (!force && space_->kind() != PDFCSpace::kDeviceGray)) {
        return true;
    }
    // A colour key keys the samples before decoding, so it still picks the same pixels under
    // the inverted Decode; but MuPDF applies the Decode to the keyed pixels too and then reads
    // past its tint table (and crashes) when it draws such a colorant image reduced. The key
    // becomes a stencil mask of the same pixels.
    if (!toGray && CosObjGetType(attrs_.mask) == CosArray && !colorKeyToMask())
        return false;
    CosDoc d = doc();
    return pdfTry([&] {
        // Cached samples were made with the old Decode and colour space, so they go before either
        // changes.
        forgetSampleCaches();
        // Each end of the pair is subtracted from 1.0. No Decode becomes 1 0, and an existing 1 0
        // becomes 0 1, so going there and back restores the original mapping.
        const ASFixed lo = attrs_.hasDecode ? 65536 - attrs_.decode[0] : 65536;
        const ASFixed hi = attrs_.hasDecode ? 65536 - attrs_.decode[1] : 0;
        attrs_.hasDecode = 1;
        attrs_.decode[0] = lo;
        attrs_.decode[1] = hi;
        const double pair[2] = {lo / 65536.0, hi / 65536.0};
        pdfDictPut(object_, "Decode", pdfNewNumberArray(d, 2, pair, CosStorage::Direct));
        if (toGray) {
            space_->setDeviceSpace(PDFCSpace::kDeviceGray);
            attrs_.colorSpaceAtom = ASAtomFromString("DeviceGray");
            attrs_.colorSpace = CosNewNull();
            pdfDictPut(object_, "ColorSpace", newName(d, "DeviceGray"));
        } else {
            if (target && target->kind() == PDFCSpace::kSeparation) {
                space_->CopyFrom(*target);
                attrs_.colorSpace = pdfCopyObject(d, target->object());
            } else {
                space_->makeProcess(d, ASAtomNull, 8, nullptr, CosStorage::Indirect);
                attrs_.colorSpace = space_->object();
            }
            attrs_.colorSpaceAtom = ASAtomNull;
            pdfDictPut(object_, "ColorSpace", attrs_.colorSpace);
        }
        // The Matte is a colour in the image's space, so it has to be inverted with the image:
        // 0.25 becomes 0.75. Just a Matte with a single value fits a one-component image.
        CosObj smask = attrs_.softMask;
        if (CosObjGetType(smask) == CosStream) {
            CosObj matte = CosDictGetKeyString(CosStreamDict(smask), "Matte");
            if (CosObjGetType(matte) == CosArray && CosArrayLength(matte) == 1) {
                const double v = 1.0 - pdfGetNumber(CosArrayGet(matte, 0));
                CosDictPutKeyString(CosStreamDict(smask), "Matte",
                                    pdfNewNumberArray(d, 1, &v, CosStorage::Direct));
            }
        }
    });
}
