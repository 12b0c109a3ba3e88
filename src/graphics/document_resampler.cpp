#include "graphics/document_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/fixed_point.h"
#include "graphics/image_scaler.h"
#include "pdf/content/info_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"

using namespace cosnames;

namespace {

// The first name of an image's Filter (a name or an array of names).
const char* filterName(CosObj filter) {
    if (CosObjGetType(filter) == CosArray)
        filter = CosArrayLength(filter) > 0 ? CosArrayGet(filter, 0) : CosNewNull();
    return CosObjGetType(filter) == CosName ? ASAtomGetString(CosNameValue(filter)) : "";
}

void scalerMessage(AnyInfo* info, int32_t code) {
    if (!info)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Image Scaler (%x)", unsigned(code));
    if (code >= kScalerNoMethod && code <= kScalerBadSize)
        info->addMessage(kInfoInformation, 1701, text, kInfoMergeEqual);
    else
        info->addMessage(kInfoWarning, 1700, text, kInfoMergeEqual);
}

// Component count of the attributes (1 for masks), 0 when the space cannot be read.
int componentsOf(const ImageAttrs& a) {
    if (a.imageMask)
        return 1;
    return pdfImageComponents(a.colorSpaceAtom, a.colorSpace);
}

bool isIndexed(const ImageAttrs& a) {
    if (a.imageMask)
        return false;
    PDFCSpace space;
    return pdfImageColorSpace(a, space) && space.kind() == PDFCSpace::kIndexed;
}

bool isBlackOnly(const ImageAttrs& a) {
    PDFCSpace space;
    return pdfImageColorSpace(a, space) && space.isBlackOnly();
}

// The filter (and encoder parameters) of a new image stream: JPEG 2000, JPEG, CCITT, none
// or Flate by compression and the source's own filter.
CosObj setFilter(CosDoc doc, CosObj dict, int32_t compression, int32_t quality, const ImageAttrs& a,
                 int components, const char* sourceFilter) {
    const bool lab = !a.imageMask && a.colorSpaceAtom == atom("Lab");
    if (compression == 5)
        return pdfSetJPXFilter(doc, dict, quality, lab ? JPXSamples::Lab : JPXSamples::Transformed,
                               components, a.width, a.height, a.bits);
    if (compression == 2 || (compression == 0 && std::strcmp(sourceFilter, "DCTDecode") == 0))
        return pdfSetDCTFilter(doc, dict, quality, DCTUse::WhereItFits, components, a.width,
                               a.height, a.bits);
    if (a.bits == 1 && components == 1 && a.width <= 64999 &&
        (compression == 4 ||
         (compression == 0 && *sourceFilter && std::strcmp(sourceFilter, "FlateDecode") != 0)))
        return pdfSetCCITTFilter(doc, dict, components, a.width, a.height);
    if (compression != 3)
        CosDictPutKeyString(dict, "Filter", CosNewName(doc, false, atom("FlateDecode")));
    return CosNewNull();
}

// A new image stream from decoded samples with the attributes' dictionary.
CosObj newImageStream(CosDoc doc, const ImageAttrs& a, int components, int32_t compression,
                      int32_t quality, const char* sourceFilter, const uint8_t* data,
                      size_t length) {
    CosObj dict = pdfNewImageDict(doc, &a, ASAtomNull, components, ImageFilter::Omitted);
    const CosObj parms = setFilter(doc, dict, compression, quality, a, components, sourceFilter);
    return pdfNewStreamFromBytes(doc, data, length, StreamBytes::Decoded, dict, parms);
}

// The same from decoded samples spilled to a file; the null object when the file cannot be
// read back.
CosObj newImageStreamFromFile(CosDoc doc, const ImageAttrs& a, int components, int32_t compression,
                              int32_t quality, const char* sourceFilter, const std::string& path,
                              ASInt64 length) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fs, path.c_str());
    if (!name)
        return CosNewNull();
    ASFile file = nullptr;
    CosObj result = CosNewNull();
    if (ASFileSysOpenFile(fs, name, ASFILE_READ, &file) == 0 && file) {
        if (!pdfTry([&] {
                CosObj dict =
                    pdfNewImageDict(doc, &a, ASAtomNull, components, ImageFilter::Omitted);
                const CosObj parms =
                    setFilter(doc, dict, compression, quality, a, components, sourceFilter);
                // The stream is closed by the call on every path.
                result = pdfNewStreamFrom(doc, ASFileStmRdOpen(file, 65536), StreamBytes::Decoded,
                                          dict, parms, length);
            }))
            result = CosNewNull();
        ASFileClose(file);
    }
    ASFileSysReleasePath(fs, name);
    return result;
}

// Colour-key ranges of samples of `bits` bits for the same samples brought to 8 bits the way
// they are read here and by the host: deeper samples keep their high 8 bits, shallower ones are
// shifted up. A sample inside a range stays inside it, so masked areas stay masked; a bound
// beyond the depth's largest sample stays beyond 255.
CosObj keyRangesAt8Bits(CosDoc doc, CosObj mask, int bits) {
    const int n = int(CosArrayLength(mask));
    CosObj scaled = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i) {
        const int64_t v = pdfGetInt(CosArrayGet(mask, i));
        const int64_t w = bits > 8 ? v >> (bits - 8) : v * (int64_t(1) << (8 - bits));
        CosArrayPut(scaled, i,
                    CosNewInteger(doc, false, ASInt32(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX))));
    }
    return scaled;
}

// Attributes of an image for this run. The host hands out JPEG 2000 data decoded to 8-bit
// samples of the colorants whatever the codestream's depth (BitsPerComponent does not apply to
// them), so such an image is read as 8-bit. One that leaves its colour space to its data gets
// it from the data (gray, RGB or CMYK without an alpha channel), so that it can be judged and
// resampled like others. Colour-key ranges count in the codestream's sample units and are
// brought to 8 bits with the samples; an image whose codestream depth cannot be told is left
// out when it has them (its keys would mask other areas).
bool readImageAttrs(CosObj image, ImageAttrs* a) {
    if (!pdfReadImageAttrs(image, CosNewNull(), CosNewNull(), ImageDict::XObject, a))
        return false;
    if (a->imageMask || std::strcmp(filterName(a->filter), "JPXDecode") != 0 ||
        (CosObjGetType(a->filter) == CosArray && CosArrayLength(a->filter) != 1) ||
        pdfGetInt(pdfDictGet(image, "SMaskInData")) != 0)
        return true;
    const bool keyed = CosObjGetType(a->mask) == CosArray;
    const bool spaced = CosObjGetType(a->colorSpace) != CosNull;
    if (spaced && !keyed) {
        a->bits = 8;
        return true;
    }
    int components = 0, bits = 0;
    bool known = false;
    if (!pdfTry([&] {
            ASStm raw = pdfOpenRawStream(image);
            if (!raw)
                return;
            // Closed also when a read raises.
            std::unique_ptr<std::remove_pointer_t<ASStm>, void (*)(ASStm)> hold(
                raw, [](ASStm stm) { pdfTry([&] { ASStmClose(stm); }); });
            known = jpxStreamFormat(
                [raw](uint8_t* to, size_t n) {
                    const ASTArraySize got =
                        ASStmRead(reinterpret_cast<char*>(to), 1, ASTArraySize(n), raw);
                    return got > 0 ? size_t(got) : size_t(0);
                },
                components, bits);
        }))
        known = false;
    if (!known)
        return !keyed;
    if (!spaced) {
        static const char* const kSpaces[5] = {"", "DeviceGray", "", "DeviceRGB", "DeviceCMYK"};
        a->colorSpaceAtom = ASAtomFromString(kSpaces[components]);
        a->colorSpace = CosNewName(CosObjGetDoc(image), false, a->colorSpaceAtom);
    }
    if (keyed && bits != 8)
        a->mask = keyRangesAt8Bits(CosObjGetDoc(image), a->mask, bits);
    a->bits = 8;
    return true;
}

int64_t g_spillLimit = kResampleSpillLimit;

// The decoded rows of a source image, 16-bit samples reduced to their high byte: read whole for
// images of fewer than 2304 rows, else in two alternating bands of 1152 rows read in sequence,
// so that a tall image is never held whole.
class SourceRows {
public:
    static constexpr int32_t kBand = 1152;

    SourceRows(CosObj image, int64_t inRow, int64_t rowBytes, int32_t height, bool sixteen)
        : image_(image), inRow_(inRow), rowBytes_(rowBytes), height_(height), sixteen_(sixteen) {}
    SourceRows(const SourceRows&) = delete;
    SourceRows& operator=(const SourceRows&) = delete;

    bool banded() const { return height_ >= 2 * kBand; }

    bool open() {
        if (!banded()) {
            const int64_t total = inRow_ * height_;
            try {
                whole_.resize(size_t(total));
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (!reader_.readFull(whole_.data(), size_t(total)))
                return false;
            for (int32_t r = 0; r < height_; ++r)
                reduce(whole_.data() + r * inRow_, whole_.data() + r * rowBytes_);
            return true;
        }
        try {
            for (auto& b : bands_)
                b.assign(size_t(inRow_ * kBand), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return reader_.ok();
    }

    // Makes rows first .. first + count - 1 readable; false on a short read or a span wider
    // than the two bands.
    bool ensure(int32_t first, int32_t count) {
        if (!banded())
            return true;
        const int32_t last = first + count - 1;
        if (last / kBand - first / kBand > 1)
            return false;
        for (int32_t band = first / kBand; band <= last / kBand; ++band)
            while (loaded_[band % 2] != band)
                if (!readNext())
                    return false;
        return true;
    }

    const uint8_t* row(int32_t y) const {
        const char* base = banded()
                               ? bands_[(y / kBand) % 2].data() + int64_t(y % kBand) * rowBytes_
                               : whole_.data() + int64_t(y) * rowBytes_;
        return reinterpret_cast<const uint8_t*>(base);
    }

private:
    void reduce(const char* from, char* to) const {
        if (sixteen_)
            for (int64_t k = 0; k < rowBytes_; ++k)
                to[k] = from[2 * k];
    }

    // The next band in sequence into its buffer.
    bool readNext() {
        const int32_t band = next_++;
        const int32_t rows = std::min(kBand, height_ - band * kBand);
        if (rows <= 0)
            return false;
        std::vector<char>& b = bands_[band % 2];
        if (!reader_.readFull(b.data(), size_t(inRow_ * rows)))
            return false;
        for (int32_t r = 0; r < rows; ++r)
            reduce(b.data() + r * inRow_, b.data() + r * rowBytes_);
        loaded_[band % 2] = band;
        return true;
    }

    CosObj image_;
    int64_t inRow_, rowBytes_;
    int32_t height_;
    bool sixteen_;
    std::vector<char> whole_;
    std::vector<char> bands_[2];
    int32_t loaded_[2] = {-1, -1};
    int32_t next_ = 0;
    ImageStreamReader reader_{image_};
};

struct ClassSet {
    ImageClassSettings color, gray, bitmap;
};

// DeviceCMYK and DeviceN split into one colorant per plane and join again.
bool hasColorantPlanes(const ImageAttrs& a) {
    PDFCSpace space;
    return !a.imageMask && pdfImageColorSpace(a, space) &&
           (space.kind() == PDFCSpace::kDeviceCMYK || space.kind() == PDFCSpace::kDeviceN);
}

bool bitAt(const uint8_t* row, int64_t i) {
    return (row[i >> 3] >> (7 - (i & 7))) & 1;
}

void setBit(uint8_t* row, int64_t i, bool on) {
    const uint8_t m = uint8_t(0x80 >> (i & 7));
    row[i >> 3] = on ? uint8_t(row[i >> 3] | m) : uint8_t(row[i >> 3] & ~m);
}

// One strip of a 1-bit image of n colorants through a scaler set up for one 1-bit channel:
// each colorant's plane is taken out of the interleaved rows, scaled, and put back.
int32_t scalePlanes(ImageScaler& scaler, const ScalerStrip& region, const ScalerStrip& strip, int n,
                    const std::vector<const uint8_t*>& in, std::vector<uint8_t*>& out,
                    int32_t srcWidth, int32_t dstWidth) {
    // Full-width strips only: the interleaved rows start at column 0.
    if (region.x != 0 || strip.x != 0)
        return kScalerBadStrip;
    srcWidth = std::min(srcWidth, region.width);
    dstWidth = std::min(dstWidth, strip.width);
    const int64_t inBytes = (int64_t(srcWidth) + 7) / 8, outBytes = (int64_t(dstWidth) + 7) / 8;
    std::vector<uint8_t> planeIn, planeOut;
    std::vector<const uint8_t*> inRows(size_t(region.rows));
    std::vector<uint8_t*> outRows(size_t(strip.rows));
    try {
        planeIn.assign(size_t(inBytes * region.rows), 0);
        planeOut.assign(size_t(outBytes * strip.rows), 0);
    } catch (const std::bad_alloc&) {
        return kScalerNoMemory;
    }
    for (int32_t r = 0; r < region.rows; ++r)
        inRows[size_t(r)] = planeIn.data() + r * inBytes;
    for (int32_t r = 0; r < strip.rows; ++r)
        outRows[size_t(r)] = planeOut.data() + r * outBytes;
    for (int c = 0; c < n; ++c) {
        for (int32_t r = 0; r < region.rows; ++r) {
            uint8_t* row = planeIn.data() + r * inBytes;
            for (int32_t x = 0; x < srcWidth; ++x)
                setBit(row, x, bitAt(in[size_t(r)], int64_t(x) * n + c));
        }
        if (int32_t rc = scaler.scaleStrip(region, strip, inRows.data(), outRows.data()))
            return rc;
        for (int32_t r = 0; r < strip.rows; ++r)
            for (int32_t x = 0; x < dstWidth; ++x)
                setBit(out[size_t(r)], int64_t(x) * n + c, bitAt(outRows[size_t(r)], x));
    }
    return 0;
}

} // namespace

bool jpxSampleFormat(const uint8_t* p, size_t n, int& components, int& bits) {
    auto u16 = [&](size_t at) { return at + 2 <= n ? (p[at] << 8) | p[at + 1] : -1; };
    auto u32 = [&](size_t at) -> int64_t {
        return at + 4 <= n ? (int64_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3]
                           : -1;
    };
    size_t at = 0;
    // A JP2 file: walk its boxes to the codestream, refusing palettes.
    if (n >= 12 && u32(0) == 12 && std::memcmp(p + 4, "jP  ", 4) == 0) {
        size_t end = n;
        for (at = 0; at + 8 <= end;) {
            int64_t length = u32(at);
            size_t header = 8;
            if (length == 1) {
                if (u32(at + 8) != 0)
                    return false; // a box beyond 4 GiB
                length = u32(at + 12);
                header = 16;
            } else if (length == 0) {
                length = int64_t(end - at);
            }
            if (length < int64_t(header))
                return false;
            const char* type = reinterpret_cast<const char*>(p + at + 4);
            if (std::memcmp(type, "pclr", 4) == 0)
                return false;
            if (std::memcmp(type, "jp2h", 4) == 0) {
                // Its sub-boxes are walked as boxes of the file.
                at += header;
                continue;
            }
            if (std::memcmp(type, "jp2c", 4) == 0) {
                at += header;
                break;
            }
            at += size_t(length);
        }
    }
    // SOC, then SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz, then per
    // component Ssiz XRsiz YRsiz.
    if (u16(at) != 0xFF4F || u16(at + 2) != 0xFF51)
        return false;
    const size_t siz = at + 4;
    const int count = u16(siz + 36);
    if (count != 1 && count != 3 && count != 4)
        return false;
    int depth = 0;
    for (int c = 0; c < count; ++c) {
        const size_t k = siz + 38 + size_t(c) * 3;
        if (k + 3 > n || p[k + 1] != 1 || p[k + 2] != 1)
            return false;
        const int d = (p[k] & 0x7F) + 1;
        if ((p[k] & 0x80) || (c > 0 && d != depth))
            return false; // signed or mixed depths
        depth = d;
    }
    components = count;
    bits = depth;
    return true;
}


bool jpxStreamFormat(const std::function<size_t(uint8_t*, size_t)>& read, int& components,
                     int& bits) {
    // Up to n bytes, fewer only at the end of the stream.
    auto take = [&](uint8_t* to, size_t n) {
        size_t got = 0;
        while (got < n) {
            const size_t k = read(to + got, n - got);
            if (k == 0)
                break;
            got += k;
        }
        return got;
    };
    auto skip = [&](uint64_t n) {
        uint8_t scratch[16384];
        while (n > 0) {
            const size_t k = read(scratch, size_t(std::min<uint64_t>(n, sizeof scratch)));
            if (k == 0)
                return false;
            n -= k;
        }
        return true;
    };
    auto be = [](const uint8_t* p, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | p[i];
        return v;
    };
    constexpr size_t kHead = 65536; // the SIZ marker of up to 16,384 components fits
    std::vector<uint8_t> head(kHead);
    size_t got = take(head.data(), 12);
    const bool jp2 = got == 12 && be(head.data(), 4) == 12 && std::memcmp(&head[4], "jP  ", 4) == 0;
    int colourCount = 0; // components the colour ("colr") box names; -1 none of ours
    if (jp2) {
        for (;;) {
            uint8_t box[16];
            if (take(box, 8) != 8)
                return false;
            uint64_t length = be(box, 4);
            uint64_t header = 8;
            if (length == 1) {
                if (take(box + 8, 8) != 8)
                    return false;
                length = be(box + 8, 8);
                header = 16;
            }
            const bool toEnd = length == 0;
            if (!toEnd && length < header)
                return false;
            const uint64_t body = toEnd ? UINT64_MAX : length - header;
            const char* type = reinterpret_cast<const char*>(box + 4);
            if (std::memcmp(type, "pclr", 4) == 0)
                return false;
            if (std::memcmp(type, "jp2h", 4) == 0)
                continue; // its sub-boxes are walked as boxes of the file
            if (std::memcmp(type, "jp2c", 4) == 0)
                break;
            if (toEnd)
                return false; // the last box, and no codestream
            if (std::memcmp(type, "colr", 4) == 0 && colourCount == 0) {
                // METH, PREC, APPROX, then an enumerated space for method 1.
                uint8_t c[7] = {};
                const size_t n = size_t(std::min<uint64_t>(body, 7));
                if (take(c, n) != n)
                    return false;
                const uint64_t space = n == 7 && c[0] == 1 ? be(c + 3, 4) : 0;
                colourCount = space == 16 || space == 18 ? 3 : space == 17 ? 1 : space == 12 ? 4 : -1;
                if (!skip(body - n))
                    return false;
                continue;
            }
            if (std::memcmp(type, "cdef", 4) == 0) {
                // N, then per channel its index, type and association: type 0 is a colour.
                uint8_t n[2];
                if (body < 2 || take(n, 2) != 2)
                    return false;
                const uint64_t channels = be(n, 2);
                if (body < 2 + 6 * channels)
                    return false;
                for (uint64_t k = 0; k < channels; ++k) {
                    uint8_t c[6];
                    if (take(c, 6) != 6)
                        return false;
                    if (be(c + 2, 2) != 0)
                        return false;
                }
                if (!skip(body - 2 - 6 * channels))
                    return false;
                continue;
            }
            if (!skip(body))
                return false;
        }
        got = 0;
    }
    got += take(head.data() + got, kHead - got);
    if (!jpxSampleFormat(head.data(), got, components, bits))
        return false;
    return colourCount == 0 || colourCount == components;
}

int32_t scalerKindFor(int32_t mode, double s, bool oneBit) {
    switch (mode) {
    case 1:
        return oneBit ? 0 : s < 0.5 ? 1 : 3;
    case 4: // the tent widens with the reduction up to a limit; beyond it the box
        return s < 0.1 ? 1 : 2;
    case 5:
        return s < 0.1 ? 1 : s < 0.5 ? 5 : 3;
    case 7:
        return s < 0.1 ? 1 : 5;
    default:
        return mode - 2;
    }
}

int32_t markImageResolutions(AnyInfo* info, PDPage page, double colorThreshold,
                             double grayThreshold, double bitmapThreshold,
                             std::vector<CosObj>& marked) {
    InfoParse walker(false);
    CosObj pageObj = PDPageGetCosObj(page);
    if (!walker.setPage(page) || !walker.parseContents(pdfDictGet(pageObj, "Contents"))) {
        if (info)
            info->addMessage(kInfoWarning, 200, walker.errorText(), kInfoMergeEqual);
        return 0;
    }
    int32_t count = 0;
    CosDoc doc = CosObjGetDoc(pageObj);
    for (int i = 0; i < walker.imageCount; ++i) {
        const PDFImageInfo& placed = walker.image(i);
        CosObj image = placed.image;
        if (CosObjGetType(image) == CosNull)
            continue;
        ImageAttrs a;
        pdfInitImageAttrs(&a);
        if (!readImageAttrs(image, &a))
            continue;
        const bool bitmap = a.imageMask || a.bits == 1;
        const int minimum = bitmap ? 20 : 5;
        if (a.width < minimum || a.height < minimum)
            continue;
        if (a.bits == 2 || a.bits == 4)
            continue;
        double x = 0, y = 0;
        const_cast<PDFImageInfo&>(placed).getResolution(&x, &y);
        const double threshold = bitmap           ? bitmapThreshold
                                 : isBlackOnly(a) ? grayThreshold
                                                  : colorThreshold;
        if (pdfDictKnown(image, "KRVS_ViewAlternate") || pdfDictKnown(image, "DIRA_ViewAlternate"))
            continue;
        // Fixed-point numbers: resolutions saturate at 32767.
        x = std::min(x, 32767.0);
        y = std::min(y, 32767.0);
        CosObj res = pdfDictGet(image, "KRVSRes");
        if (CosObjGetType(res) == CosArray && CosArrayLength(res) == 3) {
            if (x < pdfGetNumber(CosArrayGet(res, 0)))
                CosArrayPut(res, 0, CosNewFixed(doc, false, DoubleToFixed(x)));
            if (y < pdfGetNumber(CosArrayGet(res, 1)))
                CosArrayPut(res, 1, CosNewFixed(doc, false, DoubleToFixed(y)));
            continue;
        }
        CosObj fresh = CosNewArray(doc, false, 3);
        CosArrayPut(fresh, 0, CosNewFixed(doc, false, DoubleToFixed(x)));
        CosArrayPut(fresh, 1, CosNewFixed(doc, false, DoubleToFixed(y)));
        CosArrayPut(fresh, 2, CosNewFixed(doc, false, DoubleToFixed(std::min(threshold, 32767.0))));
        pdfDictPut(image, "KRVSRes", fresh);
        marked.push_back(image);
        ++count;
    }
    return count;
}

CosObj resampleImage(AnyInfo* info, CosDoc doc, const ImageAttrs& source, double scaleX,
                     double scaleY, int32_t mode, int32_t compression, int32_t quality,
                     CosObj image, ImageScaler& scaler, const char* spillFolder) {
    ImageAttrs a = source;
    const int components = componentsOf(a);
    const int sourceBits = a.bits;
    int32_t code = 0;
    CosObj result = CosNewNull();
    if (components <= 0 || a.width <= 0 || a.height <= 0 ||
        (sourceBits != 1 && sourceBits != 8 && sourceBits != 16)) {
        scalerMessage(info, components <= 0 ? kScalerBadChannels : kScalerBadBits);
        return result;
    }
    const int outBits = sourceBits == 16 ? 8 : sourceBits;
    const bool colorKey = CosObjGetType(a.mask) == CosArray;
    if (a.width * scaleX < 3)
        scaleX = 3.0 / a.width;
    if (a.height * scaleY < 3)
        scaleY = 3.0 / a.height;
    scaleX = std::clamp(scaleX, 0.001, 100.0);
    scaleY = std::clamp(scaleY, 0.001, 100.0);
    const double s = std::max(scaleX, scaleY);
    // Colour-keyed samples must stay exact keys: averaging would unmask or mask new areas.
    const int32_t kind = colorKey ? 0 : scalerKindFor(mode, s, sourceBits == 1);
    // 1-bit pixels of several colorants are scaled one colorant at a time; other 1-bit
    // spaces go to the scaler whole, which has no method for them.
    const bool planes = sourceBits == 1 && components > 1 && hasColorantPlanes(a);
    ScalerParams p;
    p.srcWidth = a.width;
    p.srcHeight = a.height;
    p.bits = outBits;
    p.channels = planes ? 1 : components;
    p.kind = kind;
    p.scaleX = p.scaleY = float(s);
    code = scaler.setup(p);
    // Sizes in 64 bits before anything is allocated.
    const int64_t inRow = (int64_t(a.width) * sourceBits * components + 7) / 8;
    const int64_t rowBytes = (int64_t(a.width) * outBits * components + 7) / 8;
    const int64_t outRow = (int64_t(p.dstWidth) * outBits * components + 7) / 8;
    const int64_t inTotal = inRow * a.height;
    const int64_t outTotal = outRow * int64_t(p.dstHeight);
    if (code == 0 && (p.dstWidth <= 1 || p.dstHeight <= 1))
        code = kScalerBadSize;
    if (code == 0 && (inTotal > (int64_t(1) << 32) || outTotal > (int64_t(1) << 31)))
        code = kScalerNoMemory;
    SourceRows rows(image, inRow, rowBytes, a.height, sourceBits == 16);
    // Large results go strip by strip to a scratch file, not into memory whole.
    const bool spill = outTotal > g_spillLimit;
    std::unique_ptr<PDFTempFile> file;
    const int32_t perStrip =
        code ? 0
             : std::clamp<int32_t>(int32_t(int64_t(p.dstHeight) * 1024 / a.height), 1, p.dstHeight);
    std::vector<uint8_t> out;
    if (code == 0) {
        if (!rows.open()) {
            scalerMessage(info, 0);
            scaler.releaseWeights();
            return result;
        }
        try {
            out.assign(size_t(spill ? outRow * perStrip : outTotal), 0);
            if (spill)
                file = std::make_unique<PDFTempFile>(
                    spillFolder && *spillFolder ? spillFolder : ".", "KRVSRes_");
        } catch (const std::bad_alloc&) {
            code = kScalerNoMemory;
        }
        if (code == 0 && spill && !file->ok())
            code = kScalerNoMemory;
    }
    bool shortRead = false;
    if (code == 0) {
        std::vector<const uint8_t*> inRows;
        std::vector<uint8_t*> outRows;
        for (int32_t y = 0; y < p.dstHeight && code == 0; y += perStrip) {
            ScalerStrip strip{0, y, p.dstWidth, std::min(perStrip, p.dstHeight - y)};
            ScalerStrip region;
            code = scaler.requestStrip(region, strip);
            if (code)
                break;
            if (!rows.ensure(region.y, region.rows)) {
                shortRead = true;
                break;
            }
            inRows.resize(size_t(region.rows));
            for (int32_t r = 0; r < region.rows; ++r)
                inRows[size_t(r)] =
                    rows.row(region.y + r) + int64_t(region.x) * components * outBits / 8;
            outRows.resize(size_t(strip.rows));
            for (int32_t r = 0; r < strip.rows; ++r)
                outRows[size_t(r)] = out.data() + int64_t(spill ? r : strip.y + r) * outRow;
            code = planes ? scalePlanes(scaler, region, strip, components, inRows, outRows, a.width,
                                        p.dstWidth)
                          : scaler.scaleStrip(region, strip, inRows.data(), outRows.data());
            if (code == 0 && spill &&
                !file->write(reinterpret_cast<const char*>(out.data()),
                             size_t(outRow * strip.rows)))
                code = kScalerNoMemory;
        }
        if (code == 0 && spill && !file->finish())
            code = kScalerNoMemory;
    }
    if (shortRead) {
        scaler.releaseWeights();
        scalerMessage(info, 0);
        return result;
    }
    if (code == 0) {
        ImageAttrs n = a;
        n.width = p.dstWidth;
        n.height = p.dstHeight;
        n.bits = outBits;
        n.filter = CosNewNull();
        n.decodeParms = CosNewNull();
        if (sourceBits == 16 && colorKey)
            n.mask = keyRangesAt8Bits(doc, n.mask, 16);
        const char* src = filterName(a.filter);
        if (spill) {
            result = newImageStreamFromFile(doc, n, components, compression, quality, src,
                                            file->path(), ASInt64(outTotal));
        } else {
            const bool made = pdfTry([&] {
                result = newImageStream(doc, n, components, compression, quality, src, out.data(),
                                        out.size());
            });
            if (!made)
                result = CosNewNull();
        }
    }
    scaler.releaseWeights();
    if (code || CosObjGetType(result) == CosNull)
        scalerMessage(info, code);
    return result;
}

CosObj recompressImage(AnyInfo* info, CosDoc doc, const ImageAttrs& a, int32_t compression,
                       int32_t quality, CosObj image, RecompressFailure* failure) {
    const int components = componentsOf(a);
    if (components <= 0)
        return CosNewNull();
    const bool indexed = isIndexed(a);
    const bool suitsJpeg =
        a.bits == 8 && !indexed && (components == 1 || components == 3 || components == 4);
    const bool suitsFax = a.bits == 1 && components == 1 && a.width < 65000;
    const std::string src = filterName(a.filter);
    const bool flate = src == "FlateDecode";
    int32_t method = 0;
    switch (compression) {
    case 1:
        if (!flate && src != "DCTDecode" && src != "JPXDecode")
            method = 1;
        break;
    case 2:
    case 5:
        if (src != "DCTDecode" && src != "JPXDecode")
            method = suitsJpeg ? compression : flate ? 0 : 1;
        break;
    case 4:
        if (src != "CCITTFaxDecode")
            method = suitsFax ? 4 : flate ? 0 : 1;
        break;
    default:
        break;
    }
    if (method == 0)
        return CosNewNull();
    // From here on the image was due for re-encoding: not doing it is a failure, reported.
    auto fail = [&](ASErrorCode hostError) {
        if (info)
            info->addMessage(kInfoError, 3, "PDFToolX::recompressImage", kInfoMergeEqual);
        if (failure) {
            failure->failed = true;
            failure->hostError = hostError;
        }
        return CosNewNull();
    };
    const int64_t expected = (int64_t(a.width) * a.bits * components + 7) / 8 * a.height;
    if (expected <= 0 || expected > (int64_t(1) << 32))
        return fail(0);
    ImageAttrs n = a;
    n.filter = CosNewNull();
    n.decodeParms = CosNewNull();
    // The samples go to the encoder as it reads them (Flate packs them as they come).
    ImageSampleStream samples(image, size_t(expected));
    CosObj result = CosNewNull();
    ASErrorCode hostError = 0;
    const bool made = pdfTry(
        [&] {
            CosObj dict = pdfNewImageDict(doc, &n, ASAtomNull, components, ImageFilter::Omitted);
            const CosObj parms = setFilter(doc, dict, method, quality, n, components, src.c_str());
            result = pdfNewStreamFrom(doc, samples.open(), StreamBytes::Decoded, dict, parms,
                                      ASInt64(expected));
        },
        &hostError);
    // Damaged or short samples: nothing is re-encoded, and a stream made of part of them goes.
    // An encoder that refused the image before taking it all reports its own error.
    if (samples.ranShort() || (made && !samples.complete())) {
        if (made && CosObjGetType(result) == CosStream)
            pdfTry([&] { CosObjDestroy(result); });
        return fail(0);
    }
    if (!made)
        return fail(hostError);
    return result;
}

namespace {

// What the image step of resampleImages works with over the run.
struct ResampleRun {
    PDFToolX& tool;
    const ResampleRequest& request;
    AnyInfo* info;
    CosDoc doc;
    const ClassSet& classes;
    ImageScaler& scaler;
    const std::string& spillFolder;
    PDFXObjSet& set;
    int32_t& count;
    // A re-encoding that failed keeps its image; the others are still replaced.
    bool encodeFailed = false;
};

// Image i of the run's set: resampled when the page walk marked it above its class's
// threshold, else re-encoded where the class asks; the result becomes its view alternate.
// Indexed images to resample are expanded first (every use of the image takes the expansion).
void resampleSetImage(ResampleRun& run, int i) {
    PDFXObject* x = run.set.xobject(i);
    CosObj image = x->object();
    if (!x->isImage())
        return;
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    if (!readImageAttrs(image, &a))
        return;
    bool candidate = false;
    double rx = 0, ry = 0;
    CosObj res = pdfDictGet(image, "KRVSRes");
    if (CosObjGetType(res) == CosArray && CosArrayLength(res) == 3) {
        rx = pdfGetNumber(CosArrayGet(res, 0));
        ry = pdfGetNumber(CosArrayGet(res, 1));
        const double threshold = pdfGetNumber(CosArrayGet(res, 2));
        pdfDictRemove(image, "KRVSRes");
        candidate = threshold + 0.1 < rx && threshold + 0.1 < ry;
    }
    if (candidate && CosObjGetType(a.softMask) != CosNull && pdfDictKnown(a.softMask, "Matte"))
        candidate = false;
    const bool bitmap = a.imageMask || a.bits == 1;
    bool indexed = !bitmap && isIndexed(a);
    const ImageClassSettings& k = bitmap           ? run.classes.bitmap
                                  : isBlackOnly(a) ? run.classes.gray
                                                   : run.classes.color;
    const double t = k.target;
    const bool resample = candidate && a.bits != 2 && a.bits != 4 && rx > t + 5 && ry > t + 5 &&
                          rx > t * 1.05 && ry > t * 1.05;
    if (pdfDictKnown(image, "KRVS_ViewAlternate"))
        return;
    if (indexed && resample && !run.request.view && k.mode != 2) {
        PDFXImage expanded(ASAtomNull, image, &a);
        if (expanded.expandIndexed()) {
            CosObj fresh = expanded.object();
            for (int j = i; j < run.set.count(); ++j)
                if (CosObjEqual(run.set.at(j)->object(), image)) {
                    run.set.at(j)->replaceInParents(fresh);
                    run.set.at(j)->setObject(fresh);
                }
            image = fresh;
            pdfInitImageAttrs(&a);
            if (!pdfReadImageAttrs(image, CosNewNull(), CosNewNull(), ImageDict::XObject, &a))
                return;
            indexed = false;
        }
    }
    CosObj fresh = CosNewNull();
    if (!resample || (indexed && !run.request.view)) {
        if (!run.request.view && !indexed && k.compression != 0 && k.compression != 3) {
            RecompressFailure failure;
            fresh =
                recompressImage(run.info, run.doc, a, k.compression, k.quality, image, &failure);
            if (failure.failed) {
                // The image stays as it is; the run is no success.
                if (failure.hostError)
                    run.tool.reportPDFLibError(failure.hostError);
                run.encodeFailed = true;
            }
        }
    } else {
        const int32_t mode = indexed ? 2 : k.mode;
        const int32_t compression = indexed ? 1 : k.compression;
        fresh = resampleImage(run.info, run.doc, a, t / rx, t / ry, mode, compression, k.quality,
                              image, run.scaler, run.spillFolder.c_str());
    }
    if (CosObjGetType(fresh) != CosNull) {
        pdfDictRemove(image, "DIRA_ViewAlternate");
        pdfDictPut(image, "KRVS_ViewAlternate", fresh);
        ++run.count;
    }
}

} // namespace

bool DocumentResampler::resampleImages(PDFToolX& tool, const ResampleRequest& request,
                                       int32_t& count) {
    count = 0;
    AnyInfo* info = tool.getInfo();
    PDDoc pd = tool.getPDDoc();
    if (!pd)
        return false;
    CosDoc doc = PDDocGetCosDoc(pd);
    int32_t first = request.first, last = request.last;
    const int32_t pages = tool.numPages();
    if (request.tree) {
        first = 0;
        last = pages - 1;
    }
    first = std::max(first, 0);
    last = std::min(last, pages - 1);
    bool ok = true;
    if (!request.view)
        ok = tool.removeViewAlternates(first, last, nullptr);
    ClassSet c{request.color, request.gray, request.bitmap};
    for (ImageClassSettings* k : {&c.color, &c.gray, &c.bitmap}) {
        if (k->mode == 0)
            k->target = k->threshold = 1e9;
        k->target = std::max(k->target, k == &c.bitmap ? 24.0 : 6.0);
    }
    const bool anyRecompress =
        !request.view && ((c.color.compression != 0 && c.color.compression != 3) ||
                          (c.gray.compression != 0 && c.gray.compression != 3) ||
                          (c.bitmap.compression != 0 && c.bitmap.compression != 3));
    ImageScaler scaler;
    scaler.clear();
    const std::string spillFolder = tool.getTempFolder().osPath();
    PDFXObjSet set(20);
    set.filter = xobjIsImage;
    std::vector<CosObj> marked;
    const int32_t spanBegin = request.progress ? request.progress->spanBegin : 0;
    const int32_t spanEnd = request.progress ? request.progress->spanEnd : 100;
    auto report = [&](double share) {
        if (request.progress)
            request.progress->setProgress(spanBegin + int32_t((spanEnd - spanBegin) * share));
    };
    bool aborted = false;
    bool failed = false;
    ResampleRun run{tool, request, info, doc, c, scaler, spillFolder, set, count};
    ASErrorCode hostError = 0;
    bool walked = false;
    try {
        walked = pdfTry(
            [&] {
                for (int32_t n = first; n <= last && !aborted; ++n) {
                    PageHolder page(pd, n);
                    const int32_t newly =
                        markImageResolutions(info, page.get(), c.color.threshold, c.gray.threshold,
                                             c.bitmap.threshold, marked);
                    // The parents: for replacing expanded images.
                    if (newly > 0 || anyRecompress)
                        set.readPage(page.get(), {.saveResources = true, .recordUse = true});
                    aborted = isAborted(request.abort);
                    report((n - first + 1) / 3.0 / std::max(1, last - first + 1));
                }
                for (int i = 0; i < set.count() && !aborted; ++i) {
                    // A host error on one image is reported; the run goes on with the next.
                    ASErrorCode imageError = 0;
                    if (!pdfTry([&] { resampleSetImage(run, i); }, &imageError)) {
                        tool.reportPDFLibError(imageError);
                        ok = false;
                    }
                    aborted = aborted || isAborted(request.abort);
                    report(1.0 / 3 + 2.0 / 3 * (i + 1) / std::max(1, set.count()));
                }
            },
            &hostError);
        if (!walked)
            tool.reportPDFLibError(hostError);
    } catch (const std::exception&) {
        walked = false;
        if (info)
            info->addMessage(kInfoError, 3, "PDFToolX::resampleImages", kInfoMergeEqual);
    }
    if (!walked) {
        failed = true;
        ok = false;
    }
    scaler.release();
    // No marker outlives the run: a later run would judge by a stale threshold.
    pdfTry([&] {
        for (CosObj image : marked)
            if (pdfDictKnown(image, "KRVSRes"))
                pdfDictRemove(image, "KRVSRes");
    });
    if (!request.view && ok && !failed && set.count() > 0) {
        int32_t applied = 0;
        ok = tool.applyViewAlternates(request.tree, first, last, &applied,
                                      PDFTool::AlternateUse::Replacement, PageViews::Kept);
    }
    report(1.0);
    return ok && !run.encodeFailed;
}

namespace {

DocumentResampler g_resampler;

} // namespace

void setResampleSpillLimit(int64_t bytes) {
    g_spillLimit = bytes;
}

void installDocumentResampler() {
    setImageResampler(&g_resampler);
}
