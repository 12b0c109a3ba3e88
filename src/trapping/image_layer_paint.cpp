// An image in a trap area: the image is painted again into the trap outline with its inks
// weighted ink by ink. An image XObject keeps its samples (it is painted whole, or as one-ink
// copies of its channels entered beside it, or replaced by a flat tint); an inline image is
// written again with transformed samples. Inks the image does not carry are filled flat.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/image_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/trap_enter.h"

namespace {

// The component's sample scaled and offset, as a sample of `max` again.
int imagePaintClamp(double x, int max) {
    // Both ends are clamped before the conversion, so the result fits 0 to max. In between it
    // rounds to the nearest sample: 0.5 of 255 becomes 128, and 0.5 of 15 becomes 8.
    if (x <= 0)
        return 0;
    if (x >= 1)
        return max;
    return int(std::trunc(max * x + 0.5));
}

} // namespace

// An Indexed space is answered by its base, which is written into the caller's holder. The
// returned pointer may then be holder itself, so holder must outlive its use. The image's space
// wins over colourSpace_.
PDFCSpace* ImageLayer::paintedColourSpace(PDFCSpace& holder) {
    PDFCSpace* s = image_ ? image_->colorSpace() : colourSpace_.get();
    if (!s)
        return nullptr;
    if (s->kind() != PDFCSpace::kIndexed)
        return s;
    return s->getAlternate(holder) ? &holder : nullptr;
}

bool ImageLayer::mapInks(TrapEnter& context, int32_t* inks, double* factor, double* offset,
                         const int16_t* w, int16_t* p, int32_t* count) {
    PDFCSpace holder;
    PDFCSpace* s = paintedColourSpace(holder);
    // The callers' arrays have kMaxComponents entries, hence the cap; without a space n is 0. The
    // count is stored before the answer is known because callers go on using it after a false.
    const int32_t n = s ? std::min<int32_t>(s->components(), PDFCSpace::kMaxComponents) : 0;
    *count = n;
    return context.componentTints(s, n, inks, w, p, factor, offset);
}

// Works on one byte per sample: unpack, apply Decode, weigh by factor and offset, keep one channel
// if asked, pack again. samples_ is only read, so each round of a one-ink loop starts from the
// same data. The result is the byte count of out.
size_t ImageLayer::transformSamples(std::vector<uint8_t>& out, int32_t component,
                                    const double* factor, const double* offset) {
    PDFCSpace holder;
    PDFCSpace* s = paintedColourSpace(holder);
    const int n = attrs_.imageMask ? 1 : s ? s->components() : 1;
    const int bits = attrs_.bits;
    const int max = bits == 1 ? 1 : bits == 2 ? 3 : bits == 4 ? 15 : 255;
    const int w = attrs_.width, h = attrs_.height;
    const size_t samples = size_t(w) * size_t(h) * size_t(n);
    // Large enough for the packed input as well as the unpacked samples, since unpacking happens
    // in place. Samples missing at the end of the data read as 0.
    std::vector<uint8_t> wide(std::max(samples, samples_.size()));
    std::copy(samples_.begin(), samples_.end(), wide.begin());
    if (bits != 8)
        unpackSamples(wide.data(), wide.data(), w, h, bits, n);
    const bool gray = s && s->kind() == PDFCSpace::kDeviceGray;
    for (size_t j = 0; j < samples; ++j) {
        const int k = int(j % size_t(n));
        double v = wide[j] / double(max);
        if (attrs_.hasDecode && 2 * k + 1 < 64) {
            // Decode values are 16.16 fixed point. With the pair 1 0, sample 51 of 255 is 0.2,
            // maps to 0.8 and is rounded to sample 204 before the weighting.
            const double lo = attrs_.decode[2 * k] / 65536.0, hi = attrs_.decode[2 * k + 1] / 65536.0;
            v = imagePaintClamp(v * (hi - lo) + lo, max) / double(max);
        }
        if (factor && offset) {
            // Gray counts light while factor and offset are ink amounts, so the value is turned
            // into ink and back: gray 0.25 with factor 0.5 and offset 0.1 gives 1 - (0.75 * 0.5 +
            // 0.1) = 0.525.
            if (gray)
                v = 1 - ((1 - v) * factor[k] + offset[k]);
            else
                v = v * factor[k] + offset[k];
        }
        wide[j] = uint8_t(imagePaintClamp(v, max));
    }
    int kept = n;
    if (component >= 0 && n >= 2) {
        // The channel is gathered in place and the loop must run upwards: the read index is at or
        // beyond the write index, so no sample is overwritten before it is read.
        for (size_t px = 0; px < size_t(w) * size_t(h); ++px)
            wide[px] = wide[px * size_t(n) + size_t(component)];
        kept = 1;
    }
    if (bits != 8)
        packSamples(wide.data(), wide.data(), w, h, bits, kept);
    const size_t bytes = packedRowBytes(w, kept, bits) * size_t(h);
    wide.resize(bytes);
    out.swap(wide);
    return bytes;
}

bool ImageLayer::writeInlineSamples(PDFContentBuf& buffer, const ImageAttrs& a, int32_t comps,
                                    const std::vector<uint8_t>& data) {
    ImageAttrs h = a;
    // The length is set in a copy, because the data may have another size than the samples the
    // attributes were read with.
    h.length = ASUns32(data.size());
    // Leaves 5 characters for 4 bytes, 2 more for each 60 bytes, and a fixed reserve: 60000 bytes
    // get 75000 + 2000 + 16384 = 93384.
    const size_t room = data.size() / 4 * 5 + data.size() / 60 * 2 + 16384;
    std::vector<char> text(room);
    const size_t n = pdfWriteInlineImage(&h, comps, DecodeValues::Reals, data.data(), data.size(),
                                         text.data(), text.size());
    // A count of 0 is treated as failure, and then nothing goes into the buffer.
    return n > 0 && buffer.Write(text.data(), ASInt32(n));
}

bool ImageLayer::writeImageXObject(PDFContentBuf& buffer, TrapEnter& context,
                                   const int16_t* w, int16_t* p) {
    if (!buffer.ensureRoom(2049))
        return false;
    if (!attrs_.imageMask && !switchOverprint(buffer, context, p, PaintSide::Fill))
        return false;
    char line[300];
    const char* own = pdfNameString(name_);
    std::snprintf(line, sizeof line, "/%s Do\n", own ? own : "");
    // A stencil takes its colour from the graphics state, and without w or p there is nothing to
    // weigh, so the image is painted as it is.
    if (attrs_.imageMask || !w || !p)
        return buffer.Write(line);
    int32_t inks[PDFCSpace::kMaxComponents];
    double factor[PDFCSpace::kMaxComponents], offset[PDFCSpace::kMaxComponents];
    int32_t n = 0;
    if (mapInks(context, inks, factor, offset, w, p, &n)) {
        if (!buffer.Write(line))
            return false;
        // The image was just painted with its samples unweighted. Where an ink's factor is close
        // to 0 only the offset matters, so it is put into p as a flat tint for paintTinted to
        // fill: an offset of 0.35 gives 3500.
        for (int32_t k = 0; k < n; ++k)
            if (offset[k] >= 0 && factor[k] < 0.01)
                p[inks[k]] = int16_t(std::trunc(offset[k] * 10000 + 0.5));
        return true;
    }
    // Some channel finds no ink: the channels that do are painted as one-ink images of their
    // own, entered beside the image and found again by the next trap area.
    const std::string prefix = std::string(own ? own : "Im") + "_";
    return paintInksAlone(n, inks, factor, offset, p, [&](int32_t k) {
        PDFCSpace* ink = context.inkSpace(inks[k]);
        // True passes over this ink and lets the others be painted; false is kept for failed
        // writes.
        if (!ink || !image_)
            return true;
        // For an image named Im1 the candidates are Im1_1, Im1_2 and so on; 0xFFFF means that none
        // of them fits.
        ASAtom key = findSameImageName(*ink, prefix.c_str());
        if (key == ASAtom(0xFFFF) || key == ASAtomNull) {
            CosObj copy =
                image_->extractChannel(*ink, PDFXImage::ChannelSpace::OfColorant, nullptr);
            if (CosObjGetType(copy) != CosStream || CosObjGetType(xobjects_) != CosDict)
                return true;
            int counter = 1;
            key = pdfUniqueKey(xobjects_, prefix.c_str(), counter);
            CosDictPut(xobjects_, key, copy);
        }
        const char* kn = pdfNameString(key);
        std::snprintf(line, sizeof line, "/%s Do\n", kn ? kn : "");
        return buffer.Write(line);
    });
}

bool ImageLayer::writeInlineImage(PDFContentBuf& buffer, TrapEnter& context, const int16_t* w,
                                  int16_t* p) {
    if (!buffer.ensureRoom(2049))
        return false;
    const bool whole = attrs_.imageMask || !w || !p;
    if (!attrs_.imageMask && !switchOverprint(buffer, context, p, PaintSide::Fill))
        return false;
    // Counted before the Indexed expansion below, so it fits only the untouched samples; the
    // weighted paths use n from mapInks.
    const int comps = attrs_.imageMask ? 1 : pdfImageComponents(attrs_.colorSpaceAtom, attrs_.colorSpace);
    if (whole)
        return writeInlineSamples(buffer, attrs_, comps, samples_);
    bool expanded = true;
    // This rewrites the layer itself into 8-bit samples of the base space, so it has to come
    // before mapInks and transformSamples look at the space and the bit depth.
    if (colourSpace_ && colourSpace_->kind() == PDFCSpace::kIndexed)
        expanded = expandIndexedInline(context);
    int32_t inks[PDFCSpace::kMaxComponents];
    double factor[PDFCSpace::kMaxComponents], offset[PDFCSpace::kMaxComponents];
    int32_t n = 0;
    const bool all = mapInks(context, inks, factor, offset, w, p, &n);
    std::vector<uint8_t> data;
    if (all && expanded) {
        // Component -1 keeps the channels together. Decode is dropped from the copied attributes
        // because transformSamples has applied it already; left in, it would act twice.
        transformSamples(data, -1, factor, offset);
        ImageAttrs a = attrs_;
        a.hasDecode = false;
        return writeInlineSamples(buffer, a, n, data);
    }
    return paintInksAlone(n, inks, factor, offset, p, [&](int32_t k) {
        const char* space = context.inkSpaceName(inks[k]);
        if (!space)
            return true;
        // Only channel k is kept, so the image goes out with one component and the ink's space by
        // name. A colour space object left over from the full image would not fit it.
        transformSamples(data, k, factor, offset);
        ImageAttrs a = attrs_;
        a.hasDecode = false;
        a.colorSpaceAtom = ASAtomFromString(space);
        a.colorSpace = CosNewNull();
        return writeInlineSamples(buffer, a, 1, data);
    });
}

bool ImageLayer::paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                             const int16_t* w, int16_t* p) {
    if (!buffer.ensureRoom(2049))
        return false;
    // Having nothing to paint counts as success, and p keeps its values.
    if (!image_ && samples_.empty())
        return true;
    bool ok;
    const ObjTrfm* t = layerTransform();
    if (t) {
        ObjTrfm placed = *t;
        if (area && isAxisAligned() && attrs_.width > 0 && attrs_.height > 0) {
            // A trap area that sticks out of the image gets the image stretched over it, half
            // a pixel beyond on every side, so that its edge pixels fill the trap.
            ObjRect box(0, 0, kUnit, kUnit);
            box.transform(*t);
            ObjRect u = box;
            u.unite(*area);
            if (u.x0 < box.x0 - 1 || u.y0 < box.y0 - 1 || u.x1 > box.x1 + 1 || u.y1 > box.y1 + 1) {
                const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
                if (bw > 0.001 && bh > 0.001) {
                    // The size of one image pixel on the page. A box from 0 to 100 with 50 pixels
                    // gives pw = 2; if the trap area reaches 110, the scale is (110 + 2) / 100 =
                    // 1.12 and the image runs from -1 to 111.
                    const double pw = bw / attrs_.width, ph = bh / attrs_.height;
                    // The corner moves to the origin first, since scaling about 0 0 would
                    // otherwise shift the image as well.
                    placed.translate(-box.x0, -box.y0, ObjTrfm::Applied::After);
                    placed.scale(0, 0, (u.x1 - u.x0 + pw) / bw, (u.y1 - u.y0 + ph) / bh,
                                 ObjTrfm::Applied::After);
                    placed.translate(u.x0 - pw / 2, u.y0 - ph / 2, ObjTrfm::Applied::After);
                }
            }
        }
        ok = openPlacedState(buffer, context, placed);
    } else {
        // closePlacedState ends both branches, so what it undoes has to be opened by hand here.
        context.saveState();
        context.pushTextState();
        ok = buffer.Write("q\n");
    }
    // The colour is written inside the saved state and ahead of the image, because a stencil is
    // painted with the fill colour current at that moment.
    if (ok && attrs_.imageMask && maskColour_)
        ok = maskColour_->writeColor(buffer, context, PaintSide::Fill,
                                     gstate() && gstate()->overprint(PaintSide::Fill),
                                     gstate() && gstate()->overprintModeOne());
    if (ok)
        ok = image_ ? writeImageXObject(buffer, context, w, p)
                    : writeInlineImage(buffer, context, w, p);
    // Read before the state is closed, which brings back the outer overprint setting.
    const bool knockout = !context.state().fillOverprint;
    // The closing call stands first in the expression so that it runs even after a failed write.
    ok = closePlacedState(buffer, context) && ok;
    if (!p || !ok)
        return ok;
    const int32_t n = context.inkCount();
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
        // With knockout a tint of 0 is reached by the image alone, so the ink is marked -1 and not
        // filled. With overprint the 0 stays and counts as an ink to fill.
        if (p[i] == 0 && knockout)
            p[i] = -1;
        any = any || p[i] >= 0;
    }
    if (!any || !area)
        return true;
    // The inks the image does not carry.
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*area));
    return g->writeTrap(buffer, context, p, {.fill = true});
}

bool ImageLayer::paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                           const TrapDecision& d, ObjMask* outline, bool coversLower, PaintedBy by,
                           bool all) {
    // Only the two flags are decided here; paintTrapBetween does the painting. A colour or shade
    // layer sets handOver, and so does a neighbour that is neither an XImage nor a form when this
    // layer is an XImage. Without another layer both flags are false.
    const bool handOver =
        other && (other->isColorLayer() || other->isShadeLayer() ||
                  (isXImage() && !other->isXImage() && !other->isFormLayer()));
    const bool repaint =
        other && (other->isBlendLayer() || other->isXImage() || other->isFormLayer());
    return paintTrapBetween(buffer, context, other, d, outline, coversLower, by, all, handOver,
                            repaint, SidePainting::Chained);
}
