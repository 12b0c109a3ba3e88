#include "pdf/layers/pdf_iima_layer.h"

#include <algorithm>
#include <string>

#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// A record an image XObject can carry: full names, a resource's object instead of its name.
ImageAttrs xobjectRecord(const ImageAttrs& attrs, CosObj resources) {
    ImageAttrs rec = attrs;
    pdfSpellOutImageRecord(CosObjGetDoc(resources), &rec, resources, CosNewNull());
    if (CosObjGetType(rec.colorSpace) != CosNull && CosObjGetType(rec.colorSpace) != CosName)
        rec.colorSpaceAtom = ASAtomNull;
    return rec;
}

// The samples a writer reads: the decoded data up to the length it reads, the rest of that
// length (data short of what W, H and BPC say) zeros, as a renderer pads short image data;
// never bytes past the data.
std::vector<unsigned char> inlinePaddedSamples(const std::vector<unsigned char>& data,
                                               size_t length) {
    std::vector<unsigned char> samples(length, 0);
    std::copy_n(data.begin(), std::min(length, data.size()), samples.begin());
    return samples;
}

} // namespace

PDFIImaLayer::PDFIImaLayer(const ImageAttrs& attrs, const unsigned char* data, int length,
                           const ASFixed* clipBox, ClipFit clipFit)
    : PDFLayer(clipBox, clipFit), attrs_(attrs), data_(data, data + std::max(length, 0)) {}

PDFLayer* PDFIImaLayer::clone() {
    auto* copy = new PDFIImaLayer(attrs_, data_.data(), static_cast<int>(data_.size()), nullptr,
                                  ClipFit::Bounds);
    copyBaseInto(copy);
    return copy;
}

bool PDFIImaLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, TextMatrix::Left))
        return false;
    const int components =
        attrs_.imageMask ? 1 : pdfImageComponents(attrs_.colorSpaceAtom, attrs_.colorSpace);
    // Large images, and spaces an inline image cannot name by itself, go into an XObject of
    // their own, whose length comes from the image's sizes and the space as the XObject reads
    // it (the inline record's length is 0 for a space it cannot count).
    PDFCSpace space;
    const bool device = attrs_.imageMask || (pdfImageColorSpace(attrs_, space) && space.isDevice());
    if ((std::max<size_t>(data_.size(), attrs_.length) > kMaxInlineBytes || !device) &&
        CosObjGetType(ctx.resources) == CosDict) {
        const ImageAttrs rec = xobjectRecord(attrs_, ctx.resources);
        const std::vector<unsigned char> samples =
            inlinePaddedSamples(data_, PDFXImage::recordSamplesLength(rec));
        PDFXImage image(CosObjGetDoc(ctx.resources), &rec, samples.data(), samples.size(), nullptr);
        if (!image.enterInResources(ctx.resources, "IIma"))
            return false;
        written_ = image.name();
        return ctx.buffer->putName(image.name(), " Do\n");
    }
    written_ = ASAtomNull;
    return writeInline(ctx, components, inlinePaddedSamples(data_, attrs_.length));
}

bool PDFIImaLayer::writeInline(WriteContext& ctx, int components,
                               const std::vector<unsigned char>& samples) {
    std::vector<char> text(samples.size() / 4 * 5 + 8192 + 16);
    const size_t n = pdfWriteInlineImage(&attrs_, components, DecodeValues::Reals, samples.data(),
                                         samples.size(), text.data(), text.size());
    return n > 0 && ctx.buffer->Write(text.data(), static_cast<ASInt32>(n));
}

bool PDFIImaLayer::writeWireframe(WriteContext& ctx) {
    return writeCrossedUnitSquare(*this, ctx);
}

bool PDFIImaLayer::writeShape(WriteContext& ctx) {
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(0x58000))
        return false;
    if (!attrs_.imageMask)
        return ctx.buffer->Write("0 0 1 1 re f\n");
    return writeInline(ctx, 1, inlinePaddedSamples(data_, attrs_.length));
}

bool PDFIImaLayer::getFixedBBox(ASFixed out[4], LineWidth) {
    return unitSquareBox(*this, out);
}

int PDFIImaLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                                    PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                                    PDFObjSet* extGStates) {
    int n =
        PDFLayer::countResourceUses(colorSpaces, xobjects, shadings, fonts, patterns, extGStates);
    if (colorSpaces && attrs_.colorSpaceAtom != ASAtomNull &&
        colorSpaces->removeByName(attrs_.colorSpaceAtom))
        ++n;
    // The XObject the last write made of the image is a resource of the written content.
    if (xobjects && written_ != ASAtomNull && xobjects->removeByName(written_))
        ++n;
    return n;
}

PDFPSLayer::PDFPSLayer(const char* bytes, int length, const ASFixed* clipBox, ClipFit clipFit)
    : PDFLayer(clipBox, clipFit), bytes_(bytes, static_cast<size_t>(std::max(length, 0))) {}

PDFLayer* PDFPSLayer::clone() {
    auto* copy =
        new PDFPSLayer(bytes_.data(), static_cast<int>(bytes_.size()), nullptr, ClipFit::Bounds);
    copyBaseInto(copy);
    return copy;
}

bool PDFPSLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, TextMatrix::Left))
        return false;
    PDFToken t;
    t.kind = PDFToken::kString;
    t.text = bytes_;
    std::string text(4 * bytes_.size() + 64, '\0');
    const int n = t.format(text.data(), static_cast<int>(text.size()));
    return n > 0 && ctx.buffer->Write(text.data(), n) && ctx.buffer->Write("PS\n");
}

bool PDFIImaLayer::paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) {
    return imagePaintsColorant(*this, attrs_, colorant, all, resources);
}

bool PDFIImaLayer::getColors(PDFColorState& out) {
    return attrs_.imageMask && colorsWith({.fill = true}, out);
}

bool PDFIImaLayer::getImageColorSpace(PDFCSpace& out) {
    return pdfImageColorSpace(attrs_, out);
}
