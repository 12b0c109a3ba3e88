// What the run makes of one image or shading of a single colour painted alone: the content step's
// overprint decision for it, then the image or shading step's own conversion of a small object of
// that colour, read back. The object page's preview asks these, so that it shows what the run
// writes rather than rules of its own.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/stream_data.h"

using namespace cmmobjects;
using namespace cosnames;

namespace {

constexpr int kLoneMax = PDFCSpace::kMaxComponents;

// The space as a dictionary's ColorSpace entry names it.
CosObj spaceEntry(CosDoc doc, const PDFCSpace& space) {
    PDFCSpace copy(space);
    return copy.isDevice() ? deviceName(doc, copy.kind()) : copy.object();
}

CosObj numbers(CosDoc doc, const double* v, size_t n) {
    return pdfNewNumberArray(doc, static_cast<int>(n), v, CosStorage::Direct);
}

void setFixed(ASFixed* to, const double* v, int n) {
    for (int c = 0; c < n; ++c)
        to[c] = static_cast<ASFixed>(std::lround(v[c] * 65536.0));
}

} // namespace

// The samples of one pixel of the colour at the depth given, over the space's default Decode
// (decode); true when that is not [0 1] for each component.
bool CMMPage::loneSamples(PDFCSpace& space, const double* values, int bits,
                          std::vector<uint8_t>& samples, std::vector<double>& decode) {
    const int n = std::min(std::max(space.components(), 1), kLoneMax);
    ASFixed fixed[2 * kLoneMax] = {};
    space.getDefaultDecode(fixed, bits);
    const double top = (1 << bits) - 1;
    bool own = false;
    samples.clear();
    decode.clear();
    for (int c = 0; c < n; ++c) {
        const double lo = fixed[2 * c] / 65536.0, hi = fixed[2 * c + 1] / 65536.0;
        own = own || lo != 0 || hi != 1;
        decode.push_back(lo);
        decode.push_back(hi);
        const double t = hi > lo ? std::clamp((values[c] - lo) / (hi - lo), 0.0, 1.0) : 0;
        const int v = static_cast<int>(std::lround(t * top));
        if (bits == 16)
            samples.push_back(static_cast<uint8_t>(v >> 8));
        samples.push_back(static_cast<uint8_t>(v & 255));
    }
    // An Indexed space's default Decode is its index range, the same as no Decode.
    return own && space.kind() != PDFCSpace::kIndexed;
}

namespace {

// Whether the colour left its space or its values moved by more than the samples' rounding.
bool convertedAway(const PDFCSpace& space, const double* values, const CMMPage::LoneColor& out) {
    if (out.space.kind() != space.kind() || out.count != space.components())
        return true;
    for (int c = 0; c < out.count; ++c)
        if (std::fabs(out.values[c] / 65536.0 - values[c]) > 1.5 / 255)
            return true;
    return false;
}

} // namespace

bool CMMPage::beginLoneObject() {
    if (!para_ || !doc_)
        return false;
    prepareLoneColors();
    separationMemos_.clear();
    return true;
}

bool CMMPage::paintLoneObject(StreamRun& run, CosObj obj, LoneColor& out) {
    PaintedObject painted;
    decidePaintedObject(run, obj, painted);
    bool drop = false;
    markPaintedOverprint(obj, painted, &drop);
    out.overprint = painted.fillOP;
    out.paintsNothing = drop;
    return drop;
}

void CMMPage::endLoneObject() {
    for (CosObj obj : marked_)
        for (const char* key : {"KRVS_BM", "KRVS_OP", "KRVS_RI"})
            if (pdfDictKnown(obj, key))
                pdfDictRemove(obj, key);
    marked_.clear();
    releaseSeparationColorSpaces();
    // The splits were made for this object alone: a later conversion of a selected object,
    // which prepares none of its own, must not apply them.
    splits_.clear();
    unsplitSpaces_.clear();
}

bool CMMPage::decideLoneImage(const PDFCSpace& space, const double* values, ASAtom intent,
                              bool overprint, LoneColor& out) {
    if (!beginLoneObject())
        return false;
    LoneRun lone(*this, overprint);
    // One pixel of 16-bit samples (an Indexed image's 8-bit index), so that the source colour
    // is held as given.
    PDFCSpace range(space);
    const int bits = range.kind() == PDFCSpace::kIndexed ? 8 : 16;
    std::vector<ASUns8> samples;
    std::vector<double> decode;
    const bool ownDecode = loneSamples(range, values, bits, samples, decode);
    CosObj dict = CosNewDict(cos_, false, 8);
    pdfDictPut(dict, "Type", CosNewName(cos_, false, atom("XObject")));
    pdfDictPut(dict, "Subtype", CosNewName(cos_, false, atom("Image")));
    pdfDictPut(dict, "Width", CosNewInteger(cos_, false, 1));
    pdfDictPut(dict, "Height", CosNewInteger(cos_, false, 1));
    pdfDictPut(dict, "BitsPerComponent", CosNewInteger(cos_, false, bits));
    pdfDictPut(dict, "ColorSpace", spaceEntry(cos_, space));
    if (intent != ASAtomNull)
        pdfDictPut(dict, "Intent", CosNewName(cos_, false, intent));
    if (ownDecode)
        pdfDictPut(dict, "Decode", numbers(cos_, decode.data(), decode.size()));
    const CosObj image =
        pdfNewStreamFromBytes(cos_, samples.data(), samples.size(), StreamBytes::Decoded, dict);
    const bool drop = paintLoneObject(lone.run, image, out);
    CosObj result = image;
    bool changed = false;
    if (!drop && imageFilter(image, nullptr)) {
        CosObj converted = CosNewNull();
        if (convertImage(image, -1, &converted, &changed)) {
            scaleImageTints(changed ? converted : image, &converted, &changed);
            finalImageColours(image, &converted, &changed);
        }
        if (changed && CosObjGetType(converted) == CosStream)
            result = converted;
    }
    const bool ok = readLoneImage(result, out);
    out.changed = changed || out.overprint != overprint;
    out.converted = changed && convertedAway(space, values, out);
    endLoneObject();
    if (!CosObjEqual(result, image))
        CosObjDestroy(result);
    CosObjDestroy(image);
    return ok;
}

bool CMMPage::readLoneImage(CosObj image, LoneColor& out) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    if (!ximage.colorSpace() || rec.width < 1 || rec.height < 1)
        return false;
    std::vector<ASUns8> samples(rec.length + 16, 0);
    if (!ximage.readSamples(samples.data()))
        return false;
    return readLoneSamples(*ximage.colorSpace(), rec, samples.data(), out);
}

bool CMMPage::readLoneSamples(const PDFCSpace& painted, const ImageAttrs& rec,
                              const uint8_t* samples, LoneColor& out) {
    PDFCSpace space(painted);
    double v[kLoneMax] = {};
    const int bits = rec.bits;
    auto component = [&](int c) {
        if (bits == 16)
            return (samples[2 * c] << 8 | samples[2 * c + 1]) / 65535.0;
        if (bits == 8)
            return samples[c] / 255.0;
        return ((samples[0] >> (8 - bits * (c + 1))) & ((1 << bits) - 1)) /
               double((1 << bits) - 1);
    };
    if (space.kind() == PDFCSpace::kIndexed) {
        // The first pixel's entry of the lookup, in the base space.
        PDFCSpace base;
        std::vector<ASUns8> lookup(8192, 0);
        if (!space.getAlternate(base) || space.getLookup(lookup.data()) <= 0)
            return false;
        const int index = static_cast<int>(std::lround(component(0) * ((1 << bits) - 1)));
        const int m = std::min(base.components(), kLoneMax);
        for (int c = 0; c < m; ++c)
            v[c] = lookup[size_t(index) * size_t(m) + size_t(c)] / 255.0;
        space.CopyFrom(base);
    } else {
        for (int c = 0; c < std::min(space.components(), kLoneMax); ++c) {
            const double lo = rec.hasDecode ? rec.decode[2 * c] / 65536.0 : 0;
            const double hi = rec.hasDecode ? rec.decode[2 * c + 1] / 65536.0 : 1;
            v[c] = lo + (hi - lo) * component(c);
        }
    }
    out.space.CopyFrom(space);
    out.count = std::min(space.components(), kLoneMax);
    setFixed(out.values, v, out.count);
    return true;
}

bool CMMPage::decideLoneShading(const PDFCSpace& space, const double* values, ASAtom intent,
                                bool overprint, LoneColor& out) {
    if (!beginLoneObject())
        return false;
    LoneRun lone(*this, overprint);
    const int n = std::min(space.components(), kLoneMax);
    // An axial shading whose one colour runs from end to end.
    CosObj function = CosNewDict(cos_, false, 5);
    pdfDictPut(function, "FunctionType", CosNewInteger(cos_, false, 2));
    const double domain[2] = {0, 1};
    pdfDictPut(function, "Domain", numbers(cos_, domain, 2));
    pdfDictPut(function, "C0", numbers(cos_, values, size_t(n)));
    pdfDictPut(function, "C1", numbers(cos_, values, size_t(n)));
    pdfDictPut(function, "N", CosNewInteger(cos_, false, 1));
    CosObj dict = CosNewDict(cos_, true, 6);
    pdfDictPut(dict, "ShadingType", CosNewInteger(cos_, false, 2));
    pdfDictPut(dict, "ColorSpace", spaceEntry(cos_, space));
    const double coords[4] = {0, 0, 100, 0};
    pdfDictPut(dict, "Coords", numbers(cos_, coords, 4));
    pdfDictPut(dict, "Function", function);
    // The content step notes the intent it paints with; here the object's own stands for it.
    if (intent != ASAtomNull)
        pdfDictPut(dict, "KRVS_RI", CosNewName(cos_, false, intent));
    marked_.push_back(dict);
    const bool drop = paintLoneObject(lone.run, dict, out);
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, dict));
    CosObj converted = CosNewNull();
    bool patternOP = false;
    if (!drop && shade && shade->colorSpace() &&
        !convertShading(*shade, CosNewNull(), &converted, &patternOP))
        converted = CosNewNull();
    std::unique_ptr<PDFShade> fresh;
    if (pdfIsDictOrStream(converted))
        fresh.reset(PDFShade::create(ASAtomNull, converted));
    PDFShade* result = fresh ? fresh.get() : shade.get();
    bool ok = result && result->colorSpace();
    if (ok) {
        const double at[1] = {0};
        double v[kLoneMax] = {};
        result->evalColor(at, v);
        out.space.CopyFrom(*result->colorSpace());
        out.count = std::min(out.space.components(), kLoneMax);
        setFixed(out.values, v, out.count);
    }
    out.changed = fresh != nullptr || out.overprint != overprint;
    out.converted = fresh != nullptr && convertedAway(space, values, out);
    endLoneObject();
    if (fresh && CosObjGetType(fresh->object()) != CosNull)
        CosObjDestroy(fresh->object());
    CosObjDestroy(dict);
    return ok;
}
