// Inline images of the content: converted in the content stream as image XObjects are.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cmm_workers.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_map_user.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cmmobjects;

// ---- Inline images ----

// A converted object carries "KRVSCMMDone" for the rest of the run (other pages meet it
// already converted); the run's marker removal takes it off at the end.
void CMMPage::markDone(CosObj obj) {
    pdfDictPut(obj, "KRVSCMMDone", CosNewBoolean(cos_, false, true));
    marked_.push_back(obj);
}

// One inline image as its rewrite takes it on: the decoded samples and attributes, the space
// they are painted in, and what the conversion made of them.
struct CMMPage::InlineImage {
    std::vector<unsigned char> data;
    ImageAttrs attrs;
    CosObj resources = CosNewNull();
    PDFCSpace space;
    int components = 1;
    bool convert = false;
    bool indexedDone = false;
    std::vector<uint8_t> converted;
    // The colours of an Indexed image's values, when it becomes one.
    std::vector<uint8_t> lookup;
    ColorantPlan plan;
    // A DeviceN image's samples of the colorants that paint.
    std::vector<uint8_t> kept;
    bool blackSeparation = false;
    // The colorant map's split the image takes, as an image XObject would.
    CSSplit* split = nullptr;
    // The space of the split the image is now painted in, named in its resources.
    CosObj namedSpace = CosNewNull();
    // Something of the image changed (its samples, space, decoding, or its leaving the content).
    bool changed = false;
    PDFCSpace* output(PDFCSpace* target) {
        if (split)
            return split->finalTarget();
        return plan.mode != 0 ? &plan.output(*target) : target;
    }
};

bool CMMPage::rewriteInlineImage(StreamRun& run, ASStm stm, ASInt32* offset) {
    if (!writeWaitingOperands(run))
        return false;
    const ASInt32 start = *offset;
    InlineImage image;
    if (!readInlineImage(run, stm, offset, image))
        return false;
    if (!writeModeReadBefore(run, image.attrs.imageMask ? 1 : 0))
        return false;
    if (image.attrs.imageMask) {
        const int fill = writeStencilFill(run);
        if (fill != 0)
            return fill > 0;
    }
    const int decided = convertInlineImage(run, image);
    // A changed image counts once, as an image; the content around it is then new too.
    if (image.changed) {
        ++run.countedApart;
        ++imageCount_;
    } else if (!image.attrs.imageMask && inChangedSpace(image.space)) {
        // Its space changed where it stands: converted, though it stays as it is.
        ++changedSpaceInlineImages_;
    }
    if (decided != 0)
        return decided > 0;
    // An image the run does not change stays as the content has it, inline and byte for byte
    // (an Indexed one over a resource's space becomes an image XObject, which readers read).
    if (!image.changed && !namesIndexedBase(image) && run.next && *offset > start &&
        run.next + (*offset - start) <= run.end)
        return run.buffer.Write("BI") && run.buffer.Write(run.next, *offset - start) &&
               run.buffer.Write("\n");
    return writeInlineImageOut(run, image);
}

// An Indexed array of the image itself whose base is the name of a colour-space resource.
bool CMMPage::namesIndexedBase(const InlineImage& image) {
    const CosObj array = image.attrs.colorSpace;
    if (image.attrs.colorSpaceAtom != ASAtomNull || CosObjGetType(array) != CosArray ||
        CosArrayLength(array) < 2 || CosObjGetType(CosArrayGet(array, 1)) != CosName)
        return false;
    const CosObj family = CosArrayGet(array, 0);
    if (CosObjGetType(family) != CosName ||
        (CosNameValue(family) != atom("I") && CosNameValue(family) != atom("Indexed")))
        return false;
    const ASAtom name = CosNameValue(CosArrayGet(array, 1));
    for (const char* device : {"G", "RGB", "CMYK", "DeviceGray", "DeviceRGB", "DeviceCMYK"})
        if (name == atom(device))
            return false;
    return true;
}

int CMMPage::convertInlineImage(StreamRun& run, InlineImage& image) {
    ImageAttrs& attrs = image.attrs;
    // An Indexed base named in the resources is read as the space it names, as every reader
    // reads it (the image's own array keeps the name until it is written).
    ImageAttrs read = attrs;
    if (namesIndexedBase(image))
        read.colorSpace =
            pdfSpelledOutColorSpace(cos_, attrs.colorSpace, image.resources, run.pageResources);
    if (!attrs.imageMask && pdfImageColorSpace(read, image.space)) {
        image.components = std::max(image.space.components(), 1);
        if (!convertInlineSamples(run, image))
            return -1;
    }
    if (!image.convert && !attrs.imageMask && attrs.bits == 8)
        keepPaintingInlineColorants(run, image);
    if (!convertedInlineAttrs(run, image))
        return -1;
    // Only converted samples take the run's target, which a run of spots alone has none of.
    PDFCSpace* const output = image.split || target_ ? image.output(target_.get()) : nullptr;
    PDFCSpace& painted = image.convert && output ? *output : image.space;
    double scaled[2 * PDFCSpace::kMaxComponents];
    if (!attrs.imageMask && tintScaledDecode(painted, attrs, scaled)) {
        attrs.hasDecode = 1;
        for (int i = 0; i < 2 * std::min(image.components, int(PDFCSpace::kMaxComponents)); ++i)
            attrs.decode[i] = static_cast<ASFixed>(std::lround(scaled[i] * 65536));
        image.changed = true;
    }
    paintInlineGrayAsBlack(run, image, painted);
    // An image that puts no ink on any plate leaves the content (one in None that the spot
    // tool's run does not change stays: it paints nothing as it is).
    const bool keptNone = para_->keepUnmappedSpaces && !image.changed && !image.convert;
    if (!attrs.imageMask &&
        ((para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
          (painted.isCMYK() || painted.isRGB() || painted.isLab() || painted.isGray())) ||
         (painted.IsSeparationOrDeviceN() && painted.isAllNone() && !keptNone) ||
         (para_->allDelete && painted.isAllSeparation()))) {
        image.changed = true;
        return 1;
    }
    if (run.plates && !attrs.imageMask) {
        if (image.blackSeparation)
            run.plates[3] = 1;
        else
            noteUsedPlates(run.plates, painted, nullptr);
    }
    run.visible = true;
    return 0;
}

// The operands read before BI go out first; a buffer half full is flushed.
bool CMMPage::writeWaitingOperands(StreamRun& run) {
    PDFContentBuf& buf = run.buffer;
    if (buf.freeRoom() < buf.capacity() / 2 && !buf.flush())
        return false;
    if (operands_.count > 0) {
        std::vector<char> text(static_cast<size_t>(operands_.count) * 64 + 4096);
        int len = 0;
        if (!operands_.format(text.data(), static_cast<int>(text.size()), &len) ||
            !buf.Write(text.data(), len))
            return false;
        operands_.count = 0;
    }
    return true;
}

// The image's dictionary and decoded samples, from just after BI; false (with 200) when they
// do not read whole.
bool CMMPage::readInlineImage(StreamRun& run, ASStm stm, ASInt32* offset, InlineImage& image) {
    CosObj dict = CosNewNull();
    ASInt32 dataLength = 0;
    image.resources =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    const ASInt32 used = CosReadInlineImage(
        stm, cos_, image.resources,
        [](const char* d, ASInt32 l, void* c) {
            auto* v = static_cast<std::vector<unsigned char>*>(c);
            v->insert(v->end(), d, d + l);
        },
        &image.data, &dict, &dataLength);
    *offset += used;
    ImageAttrs& attrs = image.attrs;
    pdfInitImageAttrs(&attrs);
    const bool read =
        pdfReadImageAttrs(dict, image.resources, run.pageResources, ImageDict::Inline, &attrs);
    CosObjDestroy(dict);
    // An inline image may name a colour-space resource; that name stays.
    if (attrs.colorSpaceAtom != ASAtomNull) {
        writtenSpaces_.insert(attrs.colorSpaceAtom);
        if (run.sharedForm)
            sharedFormSpaces_.insert(attrs.colorSpaceAtom);
    }
    if (!read || image.data.size() < PDFXImage::samplesNeeded(attrs)) {
        addError(kInfoError, 200, "BI");
        return false;
    }
    return true;
}

// The image's overprint written, its samples read through the graphics profiles where they
// are process colorants, its Indexed lookup or samples converted. False on a failed write.
bool CMMPage::convertInlineSamples(StreamRun& run, InlineImage& image) {
    ImageAttrs& attrs = image.attrs;
    PDFCSpace& space = image.space;
    ConvState& conv = run.extras[0];
    bool overprint = false;
    if (!paintInlineImage(run, space, &overprint))
        return false;
    PDFCSpace source(space);
    // Samples read through the graphics profiles take the graphics transform too.
    bool asGraphics = false;
    if (inlineProcessSamples(source, attrs, image.data, overprint)) {
        space.CopyFrom(source);
        image.components = source.components();
        asGraphics = true;
        image.changed = true;
    }
    if (PDFCSpace* def = getDefaultSpace(source))
        source.CopyFrom(*def);
    bool throughCMYK = false;
    const int intent = attrs.intent != ASAtomNull ? pdfIntentFromAtom(attrs.intent)
                       : conv.writtenIntent >= 0
                           ? pdfIntentFromAtom(static_cast<ASAtom>(conv.writtenIntent))
                           : 5;
    int t = -1;
    if (source.IsSeparationOrDeviceN()) {
        planColorants(source, intent, kForImage, image.plan);
        // A gray image a run painted on the Black plate (paintInlineGrayAsBlack) stays there, as
        // an image XObject's does.
        if (blackPlateImage(source, image.plan, attrs))
            image.plan.mode = 0;
    } else if (source.kind() != PDFCSpace::kIndexed) {
        t = findTransform(source, intent, !asGraphics, kCreate, &throughCMYK, kCMYKToCMYK);
    } else if (attrs.colorSpaceAtom == ASAtomNull) {
        // An Indexed array of the image itself: its lookup converts (a named one is a
        // resource, converted with the page's colour spaces).
        bool changed = false;
        if (convertIndexed(source, intent, kForImage, &changed) && changed) {
            attrs.colorSpace = source.object();
            space.CopyFrom(source);
            image.indexedDone = true;
            image.changed = true;
        }
    }
    const int bits = attrs.bits;
    const int64_t rowBytes = (int64_t(attrs.width) * image.components * bits + 7) / 8;
    const bool grayThroughCMYK = throughCMYK && source.kind() == PDFCSpace::kDeviceGray;
    const bool readable = (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
                          rowBytes * attrs.height <= int64_t(attrs.length);
    const bool converts = (t >= 0 || image.plan.mode != 0) && (!throughCMYK || grayThroughCMYK);
    if (readable && !image.indexedDone && source.kind() != PDFCSpace::kIndexed &&
        !splitInlineImage(run, image, source, t, converts))
        return true;
    if ((converts || image.split) && readable)
        convertInlineRows(image, source, converts ? t : -1, grayThroughCMYK);
    return true;
}

// The colorant map's split of the image's colours, as an image XObject takes it: a gray
// image whose split prints its black as one other ink becomes an image of that ink (the same
// samples, read the other way round), one whose split only renames colorants names the split's
// space; other splits convert the samples (image.split). False when the image took its split
// without converting.
bool CMMPage::splitInlineImage(StreamRun& run, InlineImage& image, PDFCSpace& source, int t,
                               bool converts) {
    if (splits_.empty())
        return true;
    ImageAttrs& attrs = image.attrs;
    CSSplit* split = findSplit(converts ? *image.output(target_.get()) : source, 15, nullptr);
    if (!split || !split->finalTarget())
        return true;
    if (!converts && source.kind() == PDFCSpace::kDeviceGray &&
        image.space.kind() == PDFCSpace::kDeviceGray && split->isPlainCopy(true) &&
        split->finalTarget()->kind() == PDFCSpace::kSeparation) {
        const double d0 = attrs.hasDecode ? attrs.decode[0] / 65536.0 : 0;
        const double d1 = attrs.hasDecode ? attrs.decode[1] / 65536.0 : 1;
        attrs.hasDecode = 1;
        attrs.decode[0] = static_cast<ASFixed>(std::lround((1 - d0) * 65536));
        attrs.decode[1] = static_cast<ASFixed>(std::lround((1 - d1) * 65536));
        nameSplitSpace(run, image, *split->finalTarget());
        image.space.CopyFrom(*split->finalTarget());
        image.changed = true;
        return false;
    }
    if (!converts && attrs.bits < 8 && !split->isPlainCopy(false))
        return true;
    if (!converts && split->isPlainCopy(false)) {
        PDFCSpace& renamed = *split->finalTarget();
        if (renamed.isDevice()) {
            const int n = renamed.components();
            attrs.colorSpaceAtom = atom(n == 4 ? "CMYK" : n == 3 ? "RGB" : "G");
            attrs.colorSpace = CosNewNull();
        } else {
            nameSplitSpace(run, image, renamed);
        }
        image.space.CopyFrom(renamed);
        image.changed = true;
        return false;
    }
    image.split = split;
    return true;
}

// The image names the split's space in the resources it is read with (a form's own, which
// readers do not look past for an inline image's space).
void CMMPage::nameSplitSpace(StreamRun& run, InlineImage& image, PDFCSpace& space) {
    ASAtom name = space.name();
    const char* text = name != ASAtomNull && name != 0xFFFF ? pdfNameString(name) : nullptr;
    const CosObj spaces = pdfDictGet(image.resources, "ColorSpace");
    if (!text || CosObjGetType(spaces) != CosDict ||
        !CosObjEqual(pdfDictGet(spaces, text), space.object()))
        name = enterColorSpace(run, space);
    writtenSpaces_.insert(name);
    if (run.sharedForm)
        sharedFormSpaces_.insert(name);
    image.attrs.colorSpaceAtom = name;
    image.attrs.colorSpace = CosNewNull();
    image.namedSpace = space.object();
}

// The samples through the transform t or the colorant plan: a low-bit image of one component
// as the colours of its values, any other as 8-bit samples of the output.
void CMMPage::convertInlineRows(InlineImage& image, PDFCSpace& source, int t,
                                bool grayThroughCMYK) {
    ImageAttrs& attrs = image.attrs;
    ColorantPlan& plan = image.plan;
    const int bits = attrs.bits;
    double decode[2 * PDFCSpace::kMaxComponents];
    for (int i = 0; i < 2 * image.components && attrs.hasDecode; ++i)
        decode[i] = attrs.decode[i] / 65536.0;
    const double* decodePtr = attrs.hasDecode ? decode : nullptr;
    auto convertOwn = [&](const uint8_t* rows, int width, int height, std::vector<uint8_t>& out) {
        if (plan.mode != 0)
            return convertSeparationSamples(plan, bits, width, height, decodePtr, rows, out);
        if (grayThroughCMYK)
            return convertGrayThroughCMYK(t, bits, width, height, decodePtr, rows, out);
        if (t >= 0)
            return convertSamples(source, t, bits, width, height, decodePtr, rows, out);
        out.clear();
        return true;
    };
    // Then through the colorant map's split: the converted 8-bit samples, or the image's own.
    const bool own = t >= 0 || plan.mode != 0;
    auto convertRows = [&](const uint8_t* rows, int width, int height, std::vector<uint8_t>& out) {
        if (!convertOwn(rows, width, height, out))
            return false;
        if (!image.split)
            return true;
        std::vector<uint8_t> parted;
        const size_t n = own ? image.split->convertSamples(out.data(), 8, width, height, nullptr,
                                                           parted)
                             : image.split->convertSamples(rows, bits, width, height, decodePtr,
                                                           parted);
        out = std::move(parted);
        return n > 0;
    };
    // As with image XObjects, one component below 8 bits holds at most 16 values: each is
    // converted once and the image names them as an Indexed space over the output, its samples
    // as they are (a fraction of the converted samples' bytes in the content). Spaces with
    // objects of their own and scaled tints take the whole road.
    if (plan.mode == 0 && !image.split && image.components == 1 && bits < 8 &&
        target_->isDevice() &&
        (para_->filter == 0 || para_->filter == 4) && para_->spotTintScale >= 9900) {
        const std::vector<double> key = {double(t),
                                         double(grayThroughCMYK),
                                         double(bits),
                                         double(attrs.hasDecode),
                                         decodePtr ? decode[0] : 0.0,
                                         decodePtr ? decode[1] : 1.0};
        std::vector<uint8_t>& lookup = image.lookup;
        const auto known = inlineLookups_.find(key);
        if (known != inlineLookups_.end()) {
            lookup = known->second;
        } else {
            const int values = 1 << bits;
            std::vector<uint8_t> row(static_cast<size_t>((values * bits + 7) / 8), 0);
            for (int v = 0; v < values; ++v)
                row[size_t(v * bits / 8)] |= static_cast<uint8_t>(v << (8 - bits - (v * bits) % 8));
            if (convertRows(row.data(), values, 1, lookup) &&
                lookup.size() == size_t(values) * size_t(target_->components()))
                inlineLookups_.emplace(key, lookup);
            else
                lookup.clear();
        }
        image.convert = !lookup.empty();
    }
    if (!image.convert)
        image.convert = convertRows(image.data.data(), attrs.width, attrs.height, image.converted);
}

// A DeviceN image keeps only the channels of the colorants that paint.
void CMMPage::keepPaintingInlineColorants(StreamRun& run, InlineImage& image) {
    ImageAttrs& attrs = image.attrs;
    PDFCSpace& space = image.space;
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    if (!colorantsToDrop(space, drop))
        return;
    PDFCSpace reduced(space);
    reduced.setName(ASAtomNull);
    const int n = space.components();
    const int64_t pixels = int64_t(attrs.width) * attrs.height;
    if (!(pixels > 0 && pixels * n <= int64_t(image.data.size()) &&
          pdfTry([&] { reduced.removeColorants(cos_, drop); }) && reduced.IsSeparationOrDeviceN() &&
          reduced.components() > 0 && reduced.components() < n))
        return;
    const int m = reduced.components();
    std::vector<uint8_t>& kept = image.kept;
    kept.resize(static_cast<size_t>(pixels * m));
    size_t at = 0;
    for (int64_t i = 0; i < pixels; ++i)
        for (int c = 0; c < n; ++c)
            if (!drop[c])
                kept[at++] = image.data[static_cast<size_t>(i * n + c)];
    if (attrs.hasDecode) {
        int pair = 0;
        for (int c = 0; c < n; ++c)
            if (!drop[c]) {
                attrs.decode[2 * pair] = attrs.decode[2 * c];
                attrs.decode[2 * pair + 1] = attrs.decode[2 * c + 1];
                ++pair;
            }
    }
    space.CopyFrom(reduced);
    attrs.colorSpaceAtom = ASAtomNull;
    attrs.colorSpace = reduced.object();
    attrs.filter = CosNewNull();
    attrs.decodeParms = CosNewNull();
    attrs.length = static_cast<ASUns32>(kept.size());
    image.components = m;
    image.changed = true;
}

// The attributes of converted samples: an Indexed space over the output with the samples as
// they are, or 8-bit samples of the output. False when the Indexed space cannot be made.
bool CMMPage::convertedInlineAttrs(StreamRun& run, InlineImage& image) {
    if (!image.convert)
        return true;
    ImageAttrs& attrs = image.attrs;
    PDFCSpace& output = *image.output(target_.get());
    if (!image.lookup.empty()) {
        const std::vector<uint8_t>& lookup = image.lookup;
        const int values = 1 << attrs.bits;
        const size_t bytes = size_t((int64_t(attrs.width) * attrs.bits + 7) / 8) * attrs.height;
        attrs.hasDecode = false;
        attrs.filter = CosNewNull();
        attrs.decodeParms = CosNewNull();
        attrs.length = static_cast<ASUns32>(bytes);
        attrs.colorSpaceAtom = ASAtomNull;
        if (!pdfTry([&] {
                CosObj indexed = CosNewArray(cos_, false, 4);
                CosArrayPut(indexed, 0, CosNewName(cos_, false, atom("Indexed")));
                CosArrayPut(indexed, 1, deviceName(cos_, output.kind()));
                CosArrayPut(indexed, 2, CosNewInteger(cos_, false, values - 1));
                CosArrayPut(indexed, 3,
                            CosNewString(cos_, false, reinterpret_cast<const char*>(lookup.data()),
                                         static_cast<ASTArraySize>(lookup.size())));
                attrs.colorSpace = indexed;
            }))
            return false;
        image.data.resize(bytes);
        image.converted.swap(image.data);
    } else {
        attrs.bits = 8;
        attrs.hasDecode = false;
        attrs.filter = CosNewNull();
        attrs.decodeParms = CosNewNull();
        image.components = output.components();
        attrs.length = static_cast<ASUns32>(image.converted.size());
        if (output.isDevice()) {
            const int components = image.components;
            attrs.colorSpaceAtom = atom(components == 4 ? "CMYK" : components == 3 ? "RGB" : "G");
            attrs.colorSpace = CosNewNull();
        } else if (image.split) {
            nameSplitSpace(run, image, output);
        } else {
            attrs.colorSpaceAtom = ASAtomNull;
            attrs.colorSpace = output.object();
        }
    }
    image.changed = true;
    run.inTarget = true;
    return true;
}

// Gray that nothing converted paints the Black plate alone on printing targets, as gray
// content does: a Black separation of the resources ("cb1"), the samples read inverted.
void CMMPage::paintInlineGrayAsBlack(StreamRun& run, InlineImage& image, PDFCSpace& painted) {
    ImageAttrs& attrs = image.attrs;
    const CosObj holder = image.resources;
    if (attrs.imageMask || !para_->ovpGray || keepGray_ || !target_ || target_->isGray() ||
        target_->isRGB() || target_->isLab() || painted.kind() != PDFCSpace::kDeviceGray ||
        CosObjGetType(holder) != CosDict)
        return;
    const ASAtom name = inlineBlackSeparation(holder);
    if (name == ASAtomNull)
        return;
    const double d0 = attrs.hasDecode ? attrs.decode[0] / 65536.0 : 0;
    const double d1 = attrs.hasDecode ? attrs.decode[1] / 65536.0 : 1;
    attrs.hasDecode = 1;
    attrs.decode[0] = static_cast<ASFixed>(std::lround((1 - d0) * 65536));
    attrs.decode[1] = static_cast<ASFixed>(std::lround((1 - d1) * 65536));
    attrs.colorSpaceAtom = name;
    attrs.colorSpace = CosNewNull();
    image.blackSeparation = true;
    image.changed = true;
}

// The image written back inline where it is small and in a space the content can name, else
// as an image XObject of the resources painted by Do.
bool CMMPage::writeInlineImageOut(StreamRun& run, InlineImage& image) {
    ImageAttrs& attrs = image.attrs;
    const bool convert = image.convert;
    const std::vector<uint8_t>& held = convert               ? image.converted
                                       : !image.kept.empty() ? image.kept
                                                             : image.data;
    const unsigned char* samples = held.data();
    const bool device = attrs.imageMask || !convert || image.output(target_.get())->isDevice();
    const bool named = CosObjGetType(image.namedSpace) != CosNull;
    if (attrs.length <= 0x40000 && !image.indexedDone &&
        (image.blackSeparation || named ||
         (device && (convert || attrs.imageMask || image.space.isDevice() ||
                     CosObjGetType(attrs.colorSpace) == CosNull)))) {
        std::vector<char> text(attrs.length / 4 * 5 + 8192 + 16);
        const size_t n = pdfWriteInlineImage(&attrs, image.components, DecodeValues::Reals, samples,
                                             held.size(), text.data(), text.size());
        if (n > 0)
            return run.buffer.Write(text.data(), static_cast<ASInt32>(n));
    }
    // Large images and images in named spaces become image XObjects.
    const CosObj res = image.resources;
    if (image.blackSeparation) {
        attrs.colorSpace =
            pdfDictGet(pdfDictGet(res, "ColorSpace"), ASAtomGetString(attrs.colorSpaceAtom));
        attrs.colorSpaceAtom = ASAtomNull;
    } else if (named) {
        attrs.colorSpace = image.namedSpace;
        attrs.colorSpaceAtom = ASAtomNull;
    }
    if (!attrs.imageMask && CosObjGetType(attrs.colorSpace) == CosNull && !convert &&
        !image.space.isDevice())
        attrs.colorSpace = image.space.object();
    pdfSpellOutImageRecord(cos_, &attrs, res, run.pageResources);
    if (!attrs.imageMask && CosObjGetType(attrs.colorSpace) == CosNull) {
        const int components = image.components;
        attrs.colorSpaceAtom = atom(components == 4   ? "DeviceCMYK"
                                    : components == 3 ? "DeviceRGB"
                                                      : "DeviceGray");
    }
    PDFXImage made(cos_, &attrs, samples, held.size(), nullptr);
    if (!made.enterInResources(res, "IIma"))
        return false;
    markDone(made.object());
    // The content names the image now: it is new where the image was not changed either.
    if (!image.changed)
        ++run.changes;
    const char* text = pdfNameString(made.name());
    PDFContentBuf& buf = run.buffer;
    return buf.Write("q ") && buf.Write("/") && buf.Write(text ? text : "") && buf.Write(" Do Q\n");
}

// The Black separation that gray inline images are painted in: "cb1" of the resources, or the
// first free "cb" name after it when "cb1" names another space.
ASAtom CMMPage::inlineBlackSeparation(CosObj resources) {
    CosObj spaces = pdfDictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict) {
        spaces = CosNewDict(cos_, true, 4);
        pdfDictPut(resources, "ColorSpace", spaces);
    }
    auto isBlack = [](CosObj a) {
        return CosObjGetType(a) == CosArray && CosArrayLength(a) == 4 &&
               pdfNameIs(CosArrayGet(a, 0), "Separation") && pdfNameIs(CosArrayGet(a, 1), "Black");
    };
    ASAtom name = atom("cb1");
    CosObj held = pdfDictGet(spaces, "cb1");
    if (isBlack(held))
        return name;
    if (CosObjGetType(held) == CosArray) {
        for (int i = 2;; ++i) {
            const std::string key = "cb" + std::to_string(i);
            held = pdfDictGet(spaces, key.c_str());
            if (isBlack(held))
                return atom(key.c_str());
            if (CosObjGetType(held) == CosNull) {
                name = atom(key.c_str());
                break;
            }
        }
    }
    PDFCSpace black;
    black.makeProcess(cos_, name, 8, nullptr, CosStorage::Indirect);
    if (CosObjGetType(black.object()) != CosArray)
        return ASAtomNull;
    CosDictPut(spaces, name, black.object());
    writtenSpaces_.insert(name);
    return name;
}

bool CMMPage::decideLoneInlineImage(const PDFCSpace& space, const double* values, ASAtom intent,
                                    bool overprint, LoneColor& out) {
    if (!beginLoneObject())
        return false;
    LoneRun lone(*this, overprint);
    StreamRun& run = lone.run;
    InlineImage image;
    // The resources the image is painted with: a gray image may enter the Black separation.
    image.resources = CosNewDict(cos_, false, 1);
    pdfDictPut(image.resources, "ColorSpace", CosNewDict(cos_, false, 1));
    image.space.CopyFrom(space);
    const int n = std::min(std::max(image.space.components(), 1), int(PDFCSpace::kMaxComponents));
    ImageAttrs& attrs = image.attrs;
    pdfInitImageAttrs(&attrs);
    attrs.width = attrs.height = 1;
    attrs.bits = 8;
    attrs.length = static_cast<ASUns32>(n);
    attrs.intent = intent;
    if (image.space.isDevice())
        attrs.colorSpaceAtom =
            atom(n == 4 ? "CMYK" : n == 3 ? "RGB" : "G");
    else
        attrs.colorSpace = image.space.object();
    std::vector<double> decode;
    if (loneSamples(image.space, values, 8, image.data, decode)) {
        attrs.hasDecode = 1;
        for (size_t i = 0; i < decode.size(); ++i)
            attrs.decode[i] = static_cast<ASFixed>(std::lround(decode[i] * 65536));
    }
    bool fillOP = false, strokeOP = false;
    decideInlineOverprint(run, image.space, &fillOP, &strokeOP);
    out.overprint = fillOP;
    const int decided = convertInlineImage(run, image);
    bool ok = decided >= 0;
    out.paintsNothing = decided > 0;
    if (decided == 0) {
        PDFCSpace painted;
        if (image.blackSeparation) {
            const CosObj spaces = pdfDictGet(image.resources, "ColorSpace");
            painted.read(attrs.colorSpaceAtom,
                         pdfDictGet(spaces, ASAtomGetString(attrs.colorSpaceAtom)));
        } else if (!pdfImageColorSpace(attrs, painted)) {
            painted.CopyFrom(image.space);
        }
        const std::vector<uint8_t>& samples = image.convert         ? image.converted
                                              : !image.kept.empty() ? image.kept
                                                                    : image.data;
        ok = !samples.empty() && readLoneSamples(painted, attrs, samples.data(), out);
    }
    out.changed = run.changes > 0 || image.changed || out.overprint != overprint;
    out.converted = image.convert;
    endLoneObject();
    return ok;
}
