/*
 * Measures how much ink an image's samples put on a page. The constructors settle how samples turn
 * into colorants: an Indexed space is swapped for its base plus a lookup table, and colorants
 * named None are left out. measure() then builds the Decode tables, feeds rows in blocks through
 * unpacking where needed, and measureBlock() sums each pixel. Over the blocks the largest coverage
 * is kept while the pixel counter adds up.
 */
#include "pdf/content/image_coverage.h"

#include <algorithm>
#include <cmath>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/sample_packing.h"

using namespace cosnames;

namespace {

// Additive samples hold light, so ink is their distance from full; subtractive samples hold the
// ink itself. Lab has no such sum and measures 0.
enum class Family { kAdditive, kLab, kSubtractive };

Family familyOf(PDFCSpace& s) {
    if (s.isLab())
        return Family::kLab;
    if (s.isGray() || s.isRGB())
        return Family::kAdditive;
    return Family::kSubtractive;
}

unsigned char clampByte(double v) {
    return static_cast<unsigned char>(std::clamp(static_cast<int>(v + 0.5), 0, 255));
}

} // namespace

ImageCoverage::ImageCoverage(const ImageAttrs& attrs, const PDFCSpace& space, ASAtom name,
                             CosObj image)
    : attrs_(attrs), image_(image), name_(name) {
    init(space);
}

// The null image_ is what sends measure() to the inline bytes, which are copied here, so data need
// not outlive the call. With null data the coverage is 0.
ImageCoverage::ImageCoverage(const ImageAttrs& attrs, const PDFCSpace& space,
                             const unsigned char* data)
    : attrs_(attrs), image_(CosNewNull()) {
    if (data)
        inline_.assign(data, data + attrs.length);
    init(space);
}

void ImageCoverage::init(const PDFCSpace& given) {
    space_ = std::make_unique<PDFCSpace>(given);
    if (space_->kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        PDFCSpace copy(given);
        if (copy.getAlternate(base)) {
            const int nb = std::max(base.components(), 1);
            lookup_.assign(static_cast<size_t>(256) * nb + 8192, 0);
            lookupLength_ = copy.getLookup(lookup_.data());
            lookup_.resize(static_cast<size_t>(256) * nb);
            // From here space_ is the base, so the family and counted_ describe the colours looked
            // up, while n_ stays 1 because a pixel stores a single index.
            space_->CopyFrom(base);
            indexed_ = true;
        }
    }
    const int components = std::min(std::max(space_->components(), 1), PDFCSpace::kMaxComponents);
    counted_.assign(static_cast<size_t>(components), true);
    if (space_->IsSeparationOrDeviceN()) {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (space_->getColorants(names))
            for (int i = 0; i < components; ++i)
                counted_[i] = names[i] != atom("None");
    }
    n_ = indexed_ ? 1 : components;
}

double ImageCoverage::measureBlock(const unsigned char* s, int rows, SampleDepth depth, ASInt32 T,
                                   ASInt32& counter) const {
    const bool sixteen = depth == SampleDepth::Sixteen;
    const int width = attrs_.width;
    const int nc = static_cast<int>(counted_.size());
    const Family family = familyOf(*space_);
    if (family == Family::kLab)
        return 0.0;
    const long max = sixteen ? 65535 : 255;
    // Starts from a pixel without ink: the full sum for additive spaces, 0 for subtractive ones.
    long best = family == Family::kAdditive ? nc * max : 0;
    const size_t pixels = static_cast<size_t>(width) * rows;
    const bool tabled = !tables_.empty();
    for (size_t p = 0; p < pixels; ++p) {
        long sum = 0;
        if (indexed_) {
            int index = s[p];
            if (tabled)
                index = tables_[0][index];
            // An index past the table's bytes finds no entry and puts no ink.
            const size_t at = static_cast<size_t>(index) * nc;
            if (at + nc > static_cast<size_t>(lookupLength_))
                continue;
            for (int c = 0; c < nc; ++c)
                if (counted_[c])
                    sum += lookup_[at + c];
        } else {
            for (int c = 0; c < nc; ++c) {
                if (!counted_[c])
                    continue;
                if (sixteen) {
                    const size_t at = (p * nc + c) * 2;
                    sum += (long(s[at]) << 8) | s[at + 1];
                } else {
                    const unsigned char v = s[p * nc + c];
                    sum += tabled ? tables_[c][v] : v;
                }
            }
        }
        if (family == Family::kAdditive) {
            best = std::min(best, sum);
            // The ink threshold turned into a light limit. For RGB and T = 255 the limit is 765 -
            // 255 = 510: a pixel of 200, 150, 100 sums to 450 and counts, its ink being 315 / 255
            // = 1.24.
            const long limit = sixteen ? long(nc * 255 - T) * 256 : nc * 255 - T;
            if (sum <= limit)
                ++counter;
        } else {
            best = std::max(best, sum);
            if (sum >= (sixteen ? long(T) * 256 : T))
                ++counter;
        }
    }
    if (family == Family::kAdditive)
        return double(nc * max - best) / max;
    return double(best) / max;
}

double ImageCoverage::measure(double threshold, ASInt32* counterOut) {
    const ASInt32 T = static_cast<ASInt32>(threshold * 255 + 0.5);
    ASInt32 local = 0;
    ASInt32& counter = counterOut ? *counterOut : local;
    counter = 0;
    const int bits = attrs_.bits;
    const int width = attrs_.width, height = attrs_.height;
    if (width <= 0 || height <= 0 ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return 0.0;
    const int nc = static_cast<int>(counted_.size());
    bool nonDefault = false;
    std::vector<double> dmin(nc, 0.0), dmax(nc, 1.0);
    const int pairs = indexed_ ? 1 : nc;
    if (attrs_.hasDecode) {
        // Decode values are 16.16 fixed point. Components past the 32nd keep the default range 0
        // to 1.
        for (int c = 0; c < pairs && 2 * c + 1 < 64; ++c) {
            dmin[c] = attrs_.decode[2 * c] / 65536.0;
            dmax[c] = attrs_.decode[2 * c + 1] / 65536.0;
            nonDefault = nonDefault || dmin[c] != 0.0 || dmax[c] != 1.0;
        }
    }
    tables_.clear();
    if (nonDefault || bits < 8) {
        const int top = bits < 8 ? (1 << bits) - 1 : 255;
        tables_.assign(static_cast<size_t>(pairs), std::vector<unsigned char>(256));
        for (int c = 0; c < pairs; ++c) {
            for (int k = 0; k < 256; ++k) {
                // Entries above the largest sample of the depth repeat the last one. A 4-bit
                // sample of 5 maps to 5 / 15 * 255 = 85; with Decode [1 0] an 8-bit 200 maps to
                // 255 - 200 = 55.
                const int kk = std::min(k, top);
                double v;
                if (indexed_) {
                    v = attrs_.hasDecode
                            ? dmin[c] + kk * (dmax[c] - dmin[c]) / (bits < 8 ? top : 255)
                            : kk;
                    tables_[c][k] = clampByte(v);
                    continue;
                }
                if (bits < 8)
                    v = ((dmax[c] - dmin[c]) * kk / top + dmin[c]) * 255;
                else
                    v = (dmax[c] - dmin[c]) * kk + dmin[c] * 255;
                tables_[c][k] = clampByte(v);
            }
        }
    }
    // 16-bit samples go through the tables by their high byte.
    const bool sixteen = bits == 16 && tables_.empty();
    // Rows are padded to whole bytes: 10 pixels of three 1-bit samples take 30 bits, so 4 bytes.
    const size_t rowBytes = (static_cast<size_t>(width) * bits * n_ + 7) / 8;
    const size_t unpackedRow = static_cast<size_t>(width) * n_ * (sixteen ? 2 : 1);
    auto measureRows = [&](const unsigned char* raw, int rows) {
        if (bits == 8 || sixteen)
            return measureBlock(raw, rows, sixteen ? SampleDepth::Sixteen : SampleDepth::Eight, T,
                                counter);
        // Sized by the larger of the packed and unpacked rows, since 16-bit samples that go
        // through the tables shrink to one byte each.
        std::vector<unsigned char> unpacked(std::max(unpackedRow, rowBytes) * rows + 8);
        unpackSamples(raw, unpacked.data(), width, rows, bits, n_);
        return measureBlock(unpacked.data(), rows, SampleDepth::Eight, T, counter);
    };
    if (CosObjGetType(image_) != CosStream) {
        // Only whole rows count, so data that ends early is measured up to its last full row.
        const size_t rows = rowBytes ? std::min<size_t>(height, inline_.size() / rowBytes) : 0;
        return rows ? measureRows(inline_.data(), static_cast<int>(rows)) : 0.0;
    }
    double best = 0.0;
    ImageStreamReader reader(image_);
    if (!reader.ok())
        return 0.0;
    std::vector<unsigned char> chunk(rowBytes * 64);
    for (int done = 0; done < height;) {
        const int want = std::min(64, height - done);
        const size_t got = reader.read(chunk.data(), rowBytes * want);
        const int rows = static_cast<int>(got / rowBytes);
        if (rows > 0)
            best = std::max(best, measureRows(chunk.data(), rows));
        // A short read ends the image: its whole rows have been measured, and a partial row is
        // dropped.
        if (rows < want)
            break;
        done += rows;
    }
    return best;
}
