// Sample analysis and tone operations of image XObjects: the colour of one pixel, range masks,
// the single colour of an image and the components that carry ink (both cached in the image
// dictionary), tone curves and inversion.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"

namespace {

constexpr int kLookupRoom = 8192;
constexpr size_t kCacheFloor = 32768; // KRVSUCOL only pays off for larger images
size_t chunkLimit = 104857600;

int maxvalOf(int bits) {
    return bits == 16 ? 65535 : bits >= 8 ? 255 : (1 << bits) - 1;
}

// Sample k of pixel x in a packed row.
int sampleAt(const ASUns8* row, int x, int k, int n, int bits) {
    const size_t index = static_cast<size_t>(x) * n + k;
    switch (bits) {
    case 8:
        return row[index];
    case 16:
        return row[2 * index] << 8 | row[2 * index + 1];
    default: {
        const size_t bit = index * bits;
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        return (row[bit / 8] >> shift) & ((1 << bits) - 1);
    }
    }
}

void labFromFractions(PDFCSpace& space, const double* f, double* values) {
    double range[4] = {-100, 100, -100, 100};
    if (!space.getRange(range)) {
        range[0] = range[2] = -100;
        range[1] = range[3] = 100;
    }
    values[0] = 100 * f[0];
    values[1] = range[0] + (range[1] - range[0]) * f[1];
    values[2] = range[2] + (range[3] - range[2]) * f[2];
}

CosObj fixedArray(CosDoc doc, int n, const ASFixed* values) {
    CosObj a = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i)
        CosArrayPut(a, i, CosNewFixed(doc, false, values[i]));
    return a;
}

} // namespace

void PDFXImage::setChunkLimit(size_t bytes) {
    chunkLimit = std::max<size_t>(bytes, 1);
}

int PDFXImage::chunkRows(size_t rowBytes, int bits, int height, bool* chunked,
                         const char* tempFolder) {
    const size_t limit = bits >= 8 ? chunkLimit : chunkLimit / 8 * bits;
    *chunked = tempFolder && rowBytes * height > limit;
    if (!*chunked)
        return height;
    // Every chunk moves at least one row, however long the rows are.
    return static_cast<int>(std::clamp<size_t>(limit / std::max<size_t>(rowBytes, 1), 1, height));
}

void PDFXImage::forgetSampleCaches() {
    if (CosObjGetType(object_) != CosStream)
        return;
    pdfDictRemove(object_, "KRVSCCOL");
    pdfDictRemove(object_, "KRVSUCOL");
}

void convertSamples(int x, PDFCSpace& space, int bits, const ASUns8* row, const ASFixed* decode,
                    const ASUns8* lookup, double* values, int hival) {
    const int maxval = maxvalOf(bits);
    const int n = std::clamp(space.components(), 1, PDFCSpace::kMaxComponents);
    if (lookup) {
        const int s = sampleAt(row, x, 0, 1, bits);
        int index = s;
        if (decode) {
            const double lo = decode[0] / 65536.0, hi = decode[1] / 65536.0;
            index = static_cast<int>(lo + s * (hi - lo) / maxval + 0.5);
        }
        index = std::clamp(index, 0, std::max(hival, 0));
        for (int k = 0; k < n; ++k)
            values[k] = lookup[static_cast<size_t>(index) * n + k] / 255.0;
        return;
    }
    double f[PDFCSpace::kMaxComponents];
    for (int k = 0; k < n; ++k) {
        const int s = sampleAt(row, x, k, n, bits);
        f[k] = decode ? decode[2 * k] / 65536.0 +
                            (decode[2 * k + 1] - decode[2 * k]) / 65536.0 * s / maxval
                      : static_cast<double>(s) / maxval;
    }
    if (!decode && n == 3 && space.isLab()) {
        labFromFractions(space, f, values);
        return;
    }
    std::copy_n(f, n, values);
}

void PDFXImage::readPixel(int x, int y, double* values) {
    if (!space_ || attrs_.width <= 0 || attrs_.height <= 0)
        return;
    x = std::clamp(x, 0, attrs_.width - 1);
    y = std::clamp(y, 0, attrs_.height - 1);
    const bool indexed = space_->kind() == PDFCSpace::kIndexed;
    PDFCSpace space(*space_);
    std::vector<ASUns8> lookup;
    int hival = 0;
    if (indexed) {
        lookup.assign(kLookupRoom, 0);
        const int t = space_->getLookup(lookup.data());
        if (!space_->getAlternate(space) || space.components() < 1)
            return;
        hival = std::min(space_->getHival(), t / space.components() - 1);
    }
    const int m = std::clamp(space.components(), 1, PDFCSpace::kMaxComponents);
    std::fill_n(values, m, 0.0);
    if (indexed && hival < 0)
        return;
    const size_t r = packedRowBytes(attrs_.width, components(), attrs_.bits);
    const int k =
        std::min<int>(attrs_.height, std::max<size_t>(10, 65536 / std::max<size_t>(r, 1)));
    std::vector<ASUns8> block;
    try {
        block.resize(r * k);
    } catch (const std::bad_alloc&) {
        return;
    }
    ImageStreamReader reader(object_);
    for (int first = 0; first < attrs_.height; first += k) {
        const size_t got = reader.read(block.data(), block.size());
        if (y < first + k) {
            if (got < (static_cast<size_t>(y - first) + 1) * r)
                return; // the row lies beyond the data
            convertSamples(x, space, attrs_.bits, block.data() + (y - first) * r,
                           attrs_.hasDecode ? attrs_.decode : nullptr,
                           indexed ? lookup.data() : nullptr, values, hival);
            return;
        }
        if (got < block.size())
            return;
    }
}

bool PDFXImage::makeRangeMask(ASUns8* mask, double low, double high, ASAtom colorant) {
    if (!space_ || space_->components() < 1 || !mask)
        return false;
    const int w = attrs_.width, h = attrs_.height, bpc = attrs_.bits;
    const size_t maskRow = (static_cast<size_t>(w) + 7) / 8;
    std::fill_n(mask, maskRow * h, 0);
    const bool indexed = space_->kind() == PDFCSpace::kIndexed;
    PDFCSpace space(*space_);
    std::vector<ASUns8> lookup;
    int entries = 0;
    if (indexed) {
        lookup.assign(kLookupRoom, 0);
        const int t = space_->getLookup(lookup.data());
        if (!space_->getAlternate(space) || space.components() < 1)
            return false;
        entries = t / space.components();
        if (entries < 1)
            return false;
    }
    const int m = space.components(), n = components();
    int chosen = -1;
    const char* text = colorant == ASAtomNull ? "" : ASAtomGetString(colorant);
    if (colorant != ASAtomNull && std::string(text) != "All" && std::string(text) != "CMYK")
        chosen = space.colorantIndex(colorant);
    std::vector<ASUns8> data;
    if (!readAll(data))
        return false;
    const size_t pixels = static_cast<size_t>(w) * h;
    if (bpc != 8) {
        std::vector<ASUns8> unpacked(pixels * n);
        unpackSamples(data.data(), unpacked.data(), w, h, bpc, n);
        data = std::move(unpacked);
    }
    const int maxval = bpc >= 8 ? 255 : (1 << bpc) - 1;
    for (size_t p = 0; p < pixels; ++p) {
        const ASUns8* s = data.data() + p * n;
        double v = 0;
        if (indexed) {
            const double lo = attrs_.hasDecode ? decodeMin(0) : 0;
            const double hi = attrs_.hasDecode ? decodeMax(0) : maxval;
            const int e =
                std::clamp(static_cast<int>(lo + s[0] * (hi - lo) / maxval + 0.5), 0, entries - 1);
            const ASUns8* entry = lookup.data() + static_cast<size_t>(e) * m;
            if (chosen >= 0)
                v = entry[chosen] / 255.0;
            else
                for (int k = 0; k < m; ++k)
                    v += entry[k] / 255.0;
        } else {
            for (int k = 0; k < n; ++k) {
                if (chosen >= 0 && k != chosen)
                    continue;
                const double lo = attrs_.hasDecode ? decodeMin(k) : 0;
                const double hi = attrs_.hasDecode ? decodeMax(k) : 1;
                v += lo + s[k] * (hi - lo) / maxval;
            }
        }
        if (low <= v && v <= high)
            mask[(p / w) * maskRow + (p % w) / 8] |= static_cast<ASUns8>(0x80 >> (p % w % 8));
    }
    return true;
}

bool PDFXImage::getUniformColor(ASFixed* out) {
    if (!space_)
        return false;
    const bool indexed = space_->kind() == PDFCSpace::kIndexed;
    const int n = components();
    if (!indexed && attrs_.hasDecode) {
        bool flat = true;
        for (int k = 0; k < n && flat; ++k)
            flat = attrs_.decode[2 * k] == attrs_.decode[2 * k + 1];
        if (flat) {
            if (out)
                for (int k = 0; k < n; ++k)
                    out[k] = attrs_.decode[2 * k];
            return true;
        }
    }
    PDFCSpace base(*space_);
    std::vector<ASUns8> lookup;
    int m = n, hival = 0;
    if (indexed) {
        lookup.assign(kLookupRoom, 0);
        const int t = space_->getLookup(lookup.data());
        if (!space_->getAlternate(base) || base.components() < 1)
            return false;
        m = std::min(base.components(), PDFCSpace::kMaxComponents);
        hival = std::min(space_->getHival(), t / m - 1);
        if (hival < 0)
            return false;
        bool same = true;
        for (int e = 1; e <= hival && same; ++e)
            same = std::equal(lookup.data(), lookup.data() + m, lookup.data() + e * m);
        if (same) {
            if (out)
                for (int k = 0; k < m; ++k)
                    out[k] = DoubleToFixed(lookup[k] / 255.0);
            return true;
        }
    }
    CosObj cached = pdfDictGet(object_, "KRVSCCOL");
    if (CosObjGetType(cached) == CosArray && CosArrayLength(cached) == m) {
        if (out)
            for (int k = 0; k < m; ++k)
                out[k] = pdfFixedValue(CosArrayGet(cached, k));
        return true;
    }
    if (attrs_.bits != 8 || attrs_.length == 0 ||
        attrs_.length != decodedLength(attrs_, components()))
        return false;
    const size_t sn = indexed ? 1 : n;
    std::vector<ASUns8> first(sn);
    ImageStreamReader reader(object_);
    if (!reader.readFull(first.data(), sn))
        return false;
    const size_t blockSize = std::min<size_t>(sn * 8192, attrs_.length);
    std::vector<ASUns8> block(blockSize);
    size_t left = attrs_.length - sn;
    while (left > 0) {
        const size_t want = std::min(left, blockSize);
        if (!reader.readFull(block.data(), want))
            return false;
        // Rows are padded only below 8 bits, so 8-bit pixels follow each other without gaps.
        for (size_t i = 0; i < want; ++i)
            if (block[i] != first[(attrs_.length - left + i) % sn])
                return false;
        left -= want;
    }
    ASFixed colour[PDFCSpace::kMaxComponents];
    if (indexed) {
        const ASUns8* entry =
            lookup.data() + static_cast<size_t>(pdfIndexedIndex(first[0], attrs_, hival)) * m;
        if (attrs_.hasDecode) {
            const double lo = decodeMin(0), hi = decodeMax(0);
            const int e =
                std::clamp(static_cast<int>(lo + first[0] * (hi - lo) / 255 + 0.5), 0, hival);
            entry = lookup.data() + static_cast<size_t>(e) * m;
        }
        for (int k = 0; k < m; ++k)
            colour[k] = DoubleToFixed(entry[k] / 255.0);
    } else {
        double v[PDFCSpace::kMaxComponents];
        for (int k = 0; k < n; ++k)
            v[k] = attrs_.hasDecode ? decodeMin(k) + (decodeMax(k) - decodeMin(k)) * first[k] / 255
                                    : first[k] / 255.0;
        if (!attrs_.hasDecode && n == 3 && space_->isLab())
            labFromFractions(*space_, v, v);
        for (int k = 0; k < n; ++k)
            colour[k] = DoubleToFixed(v[k]);
    }
    if (out)
        std::copy_n(colour, m, out);
    pdfTry([&] { pdfDictPut(object_, "KRVSCCOL", fixedArray(doc(), m, colour)); });
    return true;
}

bool PDFXImage::getUsedComponents(ASUns8* used) {
    PDFCSpace space(PDFCSpace::kDeviceGray);
    const bool indexed = space_ && space_->kind() == PDFCSpace::kIndexed;
    if (space_ && !indexed)
        space.CopyFrom(*space_);
    if (indexed && !space_->getAlternate(space))
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
    const int m = std::clamp(space.components(), 1, PDFCSpace::kMaxComponents);
    std::fill_n(used, m, 1);
    if (!space_)
        return false;
    const bool inks = space.IsSeparationOrDeviceN() || space.isCMYK();
    if (!inks || !(indexed || attrs_.bits == 8))
        return true;
    std::fill_n(used, m, 0);
    CosObj cached = pdfDictGet(object_, "KRVSUCOL");
    if (CosObjGetType(cached) == CosArray && CosArrayLength(cached) == m) {
        for (int k = 0; k < m; ++k) {
            CosObj e = CosArrayGet(cached, k);
            used[k] = CosObjGetType(e) == CosBoolean && CosBooleanValue(e);
        }
        return true;
    }
    if (indexed) {
        std::vector<ASUns8> lookup(kLookupRoom, 0);
        const int entries = std::min(space_->getHival() + 1, space_->getLookup(lookup.data()) / m);
        for (int e = 0; e < entries; ++e)
            for (int k = 0; k < m; ++k)
                used[k] |= lookup[static_cast<size_t>(e) * m + k] >= 3;
        return true;
    }
    const int n = m;
    // The smallest sample that carries ink, per component.
    int threshold[PDFCSpace::kMaxComponents];
    for (int k = 0; k < n; ++k) {
        threshold[k] = 3;
        if (attrs_.hasDecode) {
            threshold[k] = 256;
            for (int s = 0; s < 256; ++s)
                if (decodeMin(k) + (decodeMax(k) - decodeMin(k)) * s / 255 >= 0.01) {
                    threshold[k] = s;
                    break;
                }
        }
    }
    const size_t length = attrs_.length == decodedLength(attrs_, n) ? attrs_.length : 0;
    const size_t blockSize = std::max<size_t>(std::min<size_t>(length, n * 4096), 1);
    std::vector<ASUns8> block(blockSize);
    ImageStreamReader reader(object_);
    size_t done = 0;
    int found = 0;
    bool shortRead = length == 0;
    while (done < length && found < n) {
        const size_t want = std::min(blockSize, length - done);
        const size_t got = reader.read(block.data(), want);
        for (size_t i = 0; i < got; ++i) {
            const int k = static_cast<int>((done + i) % n);
            if (!used[k] && block[i] >= threshold[k]) {
                used[k] = 1;
                ++found;
            }
        }
        done += got;
        if (got < want) {
            shortRead = true;
            break;
        }
    }
    if (shortRead) {
        // What was never read may carry ink; nothing is cached from a partial scan.
        std::fill_n(used, n, 1);
        return true;
    }
    if (found < n && length > kCacheFloor)
        pdfTry([&] {
            CosDoc d = doc();
            CosObj a = CosNewArray(d, false, n);
            for (int k = 0; k < n; ++k)
                CosArrayPut(a, k, CosNewBoolean(d, false, used[k] != 0));
            pdfDictPut(object_, "KRVSUCOL", a);
        });
    return true;
}

PDFXImage* PDFXImage::applyCurves(const ASUns8* const* curves, PDFCSpace::CurveSense sense,
                                  const char* tempFolder) {
    const bool inverse = sense == PDFCSpace::CurveSense::Inverted;
    if (!space_ || space_->kind() == PDFCSpace::kIndexed || CosObjGetType(object_) != CosStream)
        return nullptr;
    const int w = attrs_.width, h = attrs_.height, bpc = attrs_.bits, n = components();
    if (w <= 0 || h <= 0 || attrs_.length != decodedLength(attrs_, n))
        return nullptr;
    std::vector<std::array<ASUns8, 256>> tables(n);
    for (int k = 0; k < n; ++k)
        decodeTable(bpc, std::clamp(decodeMin(k), 0.0, 1.0), std::clamp(decodeMax(k), 0.0, 1.0),
                    tables[k].data(), 1.0);
    const size_t r = packedRowBytes(w, n, bpc);
    bool chunked = false;
    const int rows = chunkRows(r, bpc, h, &chunked, tempFolder);
    const size_t outRow = static_cast<size_t>(w) * n;
    std::unique_ptr<PDFTempFile> file;
    if (chunked) {
        file = std::make_unique<PDFTempFile>(tempFolder, "XITf_");
        if (!file->ok())
            return nullptr;
    }
    std::vector<ASUns8> packed, out;
    try {
        packed.resize(r * rows);
        out.resize(chunked ? outRow * rows : outRow * h);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ImageStreamReader reader(object_);
    for (int first = 0; first < h; first += rows) {
        const int count = std::min(rows, h - first);
        if (!reader.readFull(packed.data(), r * count))
            return nullptr;
        ASUns8* target = out.data() + (chunked ? 0 : outRow * first);
        unpackSamples(packed.data(), target, w, count, bpc, n);
        for (size_t i = 0; i < outRow * count; ++i) {
            const int k = static_cast<int>(i % n);
            const ASUns8 d = tables[k][target[i]];
            const ASUns8* c = curves ? curves[k] : nullptr;
            target[i] = !c ? d : inverse ? 255 - c[255 - d] : c[d];
        }
        if (chunked && !file->write(reinterpret_cast<const char*>(target), outRow * count))
            return nullptr;
    }
    ImageAttrs rec = attrs_;
    rec.bits = 8;
    rec.hasDecode = 0;
    for (int k = 0; k < n; ++k) {
        rec.decode[2 * k] = 0;
        rec.decode[2 * k + 1] = 65536;
    }
    rec.opi = CosNewNull();
    rec.alternates = CosNewNull();
    rec.length = static_cast<ASUns32>(outRow * h);
    CosObj result = CosNewNull();
    CosDoc d = doc();
    if (chunked) {
        CosObj dict = CosNewNull();
        if (!file->finish() || !pdfTry([&] {
                dict = pdfNewImageDict(d, &rec, ASAtomNull, n, ImageFilter::Translated);
            }) ||
            !pdfStreamFromFile(d, file->path(), dict, static_cast<ASInt64>(rec.length), &result))
            return nullptr;
    } else {
        result = newImageStream(d, rec, n, ImageFilter::Translated, out.data(), out.size());
    }
    if (CosObjGetType(result) != CosStream)
        return nullptr;
    return new PDFXImage(ASAtomNull, result, nullptr);
}

bool PDFXImage::invert() {
    if (!space_ || space_->isLab() || CosObjGetType(object_) != CosStream)
        return false;
    CosDoc d = doc();
    return pdfTry([&] {
        forgetSampleCaches();
        if (space_->kind() == PDFCSpace::kIndexed) {
            std::vector<ASUns8> lookup(kLookupRoom, 0);
            const int t = space_->getLookup(lookup.data());
            for (int i = 0; i < t; ++i)
                lookup[i] = static_cast<ASUns8>(255 - lookup[i]);
            CosObj copy = pdfCopyArray(d, space_->object());
            space_->read(ASAtomNull, copy);
            space_->setLookup(d, lookup.data(), t);
            attrs_.colorSpaceAtom = ASAtomNull;
            attrs_.colorSpace = copy;
            pdfDictPut(object_, "ColorSpace", copy);
            return;
        }
        const int n = components();
        bool keep = false;
        for (int k = 0; k < n; ++k) {
            if (attrs_.hasDecode) {
                attrs_.decode[2 * k] = 65536 - attrs_.decode[2 * k];
                attrs_.decode[2 * k + 1] = 65536 - attrs_.decode[2 * k + 1];
            } else {
                attrs_.decode[2 * k] = 65536;
                attrs_.decode[2 * k + 1] = 0;
            }
            keep |= attrs_.decode[2 * k] != 0 || attrs_.decode[2 * k + 1] != 65536;
        }
        attrs_.hasDecode = keep;
        if (keep)
            pdfDictPut(object_, "Decode", fixedArray(d, 2 * n, attrs_.decode));
        else
            pdfDictRemove(object_, "Decode");
    });
}
