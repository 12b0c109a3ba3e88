/*
 * Works on raw sample buffers: resampling, comparing two images, building decode tables, splitting
 * and merging 1-bit layers, combining RGB pixels and computing hash numbers. The functions share
 * no state and write into buffers that the caller has sized. Byte images have no row padding,
 * while 1-bit rows are padded to whole bytes and hold the leftmost pixel in the highest bit.
 */
#include "pdf/cos/pixel_buffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Two neighbouring source indexes and the weight of the second; the first gets 1 - w.
struct Tap {
    int i0, i1;
    double w;
};

// Source positions of the bilinear taps of every target index along one axis.
std::vector<Tap> bilinearTaps(int src, int dst) {
    std::vector<Tap> taps(dst > 0 ? static_cast<size_t>(dst) : 0);
    const double step = static_cast<double>(src) / dst;
    // Pixel centres are aligned, hence the half steps. From 4 to 2 samples the positions are 0.5
    // and 2.5; from 2 to 4 they are -0.25, 0.25, 0.75 and 1.25, of which the first and last are
    // held at the edge samples.
    double f = step / 2 - 0.5;
    for (int i = 0; i < dst; ++i, f += step) {
        if (f <= 0) {
            taps[i] = {0, 0, 0};
        } else if (f >= src - 1) {
            // Both indexes name the last sample, so i0 + 1 never runs past the end of the row or
            // column.
            taps[i] = {src - 1, src - 1, 0};
        } else {
            const int i0 = static_cast<int>(std::floor(f));
            taps[i] = {i0, i0 + 1, f - i0};
        }
    }
    return taps;
}

} // namespace

void resampleBilinear(int channels, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth,
                      int dstHeight, uint8_t* dst) {
    if (channels <= 0 || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    // The taps depend on one axis only, so they are computed once per column and row and not for
    // every pixel.
    const auto cols = bilinearTaps(srcWidth, dstWidth);
    const auto rows = bilinearTaps(srcHeight, dstHeight);
    const size_t srcRow = static_cast<size_t>(srcWidth) * channels;
    for (int y = 0; y < dstHeight; ++y) {
        const Tap& ry = rows[y];
        const uint8_t* r0 = src + ry.i0 * srcRow;
        const uint8_t* r1 = src + ry.i1 * srcRow;
        const double m = ry.w;
        uint8_t* out = dst + static_cast<size_t>(y) * dstWidth * channels;
        for (int x = 0; x < dstWidth; ++x) {
            const Tap& cx = cols[x];
            const double t = cx.w;
            for (int k = 0; k < channels; ++k) {
                const double c = r0[cx.i0 * channels + k];
                const double v = r0[cx.i1 * channels + k];
                const double w = r1[cx.i0 * channels + k];
                const double d = r1[cx.i1 * channels + k];
                // The bilinear blend of four neighbours, multiplied out: c and v from the upper
                // row, w and d from the lower. The fraction is dropped in the cast below, not
                // rounded.
                const double val = (v - c) * t + c + (w - c) * m + t * m * (d + c - v - w);
                *out++ = static_cast<uint8_t>(static_cast<int>(val));
            }
        }
    }
}

void resampleNearest(int channels, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth,
                     int dstHeight, uint8_t* dst) {
    if (channels <= 0 || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    std::vector<int> cols(dstWidth);
    const double sxStep = static_cast<double>(srcWidth) / dstWidth;
    // Samples at the centre of each target pixel: from 5 to 2 columns the positions 1.25 and 3.75
    // pick columns 1 and 3. The clamp keeps accumulated rounding from stepping past the last
    // column.
    double sx = sxStep / 2;
    for (int x = 0; x < dstWidth; ++x, sx += sxStep) {
        int i = static_cast<int>(std::floor(sx));
        cols[x] = i < srcWidth ? i : srcWidth - 1;
    }
    const double syStep = static_cast<double>(srcHeight) / dstHeight;
    double sy = syStep / 2;
    const size_t srcRow = static_cast<size_t>(srcWidth) * channels;
    for (int y = 0; y < dstHeight; ++y, sy += syStep) {
        int row = static_cast<int>(std::floor(sy));
        if (row >= srcHeight)
            row = srcHeight - 1;
        const uint8_t* in = src + row * srcRow;
        uint8_t* out = dst + static_cast<size_t>(y) * dstWidth * channels;
        for (int x = 0; x < dstWidth; ++x) {
            std::memcpy(out, in + static_cast<size_t>(cols[x]) * channels, channels);
            out += channels;
        }
    }
}

int pixelDiffMap(int width, int rows, int channels, const uint8_t* first, const uint8_t* second,
                 uint8_t* map) {
    int changed = 0;
    const size_t pixels = static_cast<size_t>(width) * rows;
    for (size_t p = 0; p < pixels; ++p) {
        int sum = 0;
        for (int k = 0; k < channels; ++k)
            sum += std::abs(first[p * channels + k] - second[p * channels + k]);
        // The channel differences are added and capped to fit the byte: three channels that differ
        // by 100 each give 255, not 300. The result counts differing pixels, not the sum.
        if (sum > 255)
            sum = 255;
        map[p] = static_cast<uint8_t>(sum);
        if (sum > 0)
            ++changed;
    }
    return changed;
}

int pixelDiffMask(int width, int rows, int channels, const uint8_t* first, const uint8_t* second,
                  uint8_t* mask, int threshold) {
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    std::memset(mask, 0, stride * rows);
    int set = 0;
    // The outermost rows and columns are not compared and stay 0 in the mask. An image less than 3
    // pixels wide or high therefore gives an empty mask and a count of 0.
    for (int y = 1; y < rows - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const size_t p = (static_cast<size_t>(y) * width + x) * channels;
            int sum = 0;
            for (int k = 0; k < channels; ++k)
                sum += std::abs(first[p + k] - second[p + k]);
            // Strictly greater: a summed difference equal to the threshold does not mark the
            // pixel.
            if (sum > threshold) {
                mask[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                ++set;
            }
        }
    }
    return set;
}

void decodeTable(int bits, double low, double high, uint8_t table[256], double range) {
    // n is the highest sample value: 1, 3, 15 or 255. Depths above 8 also use 255, and depths not
    // listed here are treated like 1 bit.
    int n = 1;
    if (bits == 2)
        n = 3;
    else if (bits == 4)
        n = 15;
    else if (bits > 7)
        n = 255;
    auto clampRange = [range](double v) { return v < 0 ? 0 : (v > range ? range : v); };
    low = clampRange(low);
    high = clampRange(high);
    // Interpolates from low to high and rounds to a byte. With 2 bits, low 0, high 1 and range 1
    // the entries are 0, 85, 170 and 255; a low above high gives a falling table.
    for (int i = 0; i <= n; ++i)
        table[i] = static_cast<uint8_t>(
            static_cast<int>(255.0 / range * (low + i * (high - low) / n) + 0.5));
    // Indexes above n repeat the last entry, so any byte can be looked up.
    for (int i = n + 1; i < 256; ++i)
        table[i] = table[n];
}

void extractBitLayer(const uint8_t* src, uint8_t* dst, int width, int rows, int channel,
                     int channels) {
    const size_t srcStride = (static_cast<size_t>(width) * channels + 7) / 8;
    const size_t dstStride = (static_cast<size_t>(width) + 7) / 8;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = src + y * srcStride;
        uint8_t* out = dst + y * dstStride;
        std::memset(out, 0, dstStride);
        for (int j = 0; j < width; ++j) {
            // Samples are interleaved by pixel. With 4 channels, pixel 3 of channel 2 is bit 14 of
            // the row, that is byte 1 under mask 0x02.
            const size_t bit = static_cast<size_t>(j) * channels + channel;
            if (in[bit / 8] & (0x80 >> (bit % 8)))
                out[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
        }
    }
}

void interleaveBitLayers(const uint8_t* const* layers, uint8_t* dst, int width, int rows, int n) {
    // The limit also enters the target stride, so with more than 32 layers a row holds 32 bits per
    // pixel and the rest are left out.
    if (n > 32)
        n = 32;
    const size_t dstStride = (static_cast<size_t>(width) * n + 7) / 8;
    const size_t srcStride = (static_cast<size_t>(width) + 7) / 8;
    for (int y = 0; y < rows; ++y) {
        uint8_t* out = dst + y * dstStride;
        // Cleared once per row, before the layers, since each layer only sets bits among those of
        // the others.
        std::memset(out, 0, dstStride);
        for (int k = 0; k < n; ++k) {
            const uint8_t* in = layers[k] + y * srcStride;
            for (int j = 0; j < width; ++j) {
                if (in[j / 8] & (0x80 >> (j % 8))) {
                    const size_t bit = static_cast<size_t>(j) * n + k;
                    out[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
                }
            }
        }
    }
}

// The result is the source position after the last step, not the number of bytes written: a count
// of 5 writes 3 bytes and returns 6. As the write position never passes the read position, src and
// dst may be the same buffer.
size_t takeEvenBytes(const uint8_t* src, uint8_t* dst, size_t count) {
    size_t i = 0;
    for (; i < count; i += 2)
        *dst++ = src[i];
    return i;
}

void overprintRgbPixels(int count, uint8_t* target, const uint8_t* source, const uint8_t* key) {
    for (int p = 0; p < count; ++p, target += 3, source += 3) {
        // The key colour stands for an empty pixel: an empty source leaves the target alone, and
        // an empty target takes the source unchanged. Without a key every pixel is combined.
        if (key) {
            if (std::memcmp(source, key, 3) == 0)
                continue;
            if (std::memcmp(target, key, 3) == 0) {
                std::memcpy(target, source, 3);
                continue;
            }
        }
        for (int k = 0; k < 3; ++k) {
            // Adds the darkness of both pixels, so 255 is neutral: 200 and 100 give 45, while 100
            // and 100 fall below zero and are held at 0.
            const int v = target[k] + source[k] - 255;
            target[k] = static_cast<uint8_t>(v < 0 ? 0 : v);
        }
    }
}

// FNV-1a over every step-th byte. count is the number of bytes hashed, not the buffer's length, so
// the buffer must reach index (count - 1) * step. A count of 0 returns the start value.
uint64_t fnv1a64Strided(const uint8_t* bytes, size_t count, size_t step) {
    uint64_t h = 0xCBF29CE484222325ull;
    if (step == 0)
        step = 1;
    for (size_t i = 0; i < count; ++i) {
        h ^= bytes[i * step];
        h *= 0x100000001B3ull;
    }
    return h;
}

int32_t iccProfileIdNumber(const uint8_t header[128]) {
    // Unsigned arithmetic gives the 32-bit wrap of the sums without overflow.
    auto weighted = [header](int from, int to) {
        // Each byte is weighted with the square of its one-based position, so moved bytes change
        // the sum: a 1 at index 84 adds 85 * 85 = 7225.
        uint32_t s = 0;
        for (int i = from; i <= to; ++i)
            s += static_cast<uint32_t>(header[i]) * static_cast<uint32_t>((i + 1) * (i + 1));
        return s;
    };
    // Bytes 84 to 99 are the profile ID field of an ICC header, which is preferred when its sum is
    // not zero.
    const uint32_t id = weighted(84, 99);
    if (id != 0)
        return static_cast<int32_t>(id);
    // Without a usable ID the rest of the header is summed, leaving out the flags at 44 to 47 and
    // the rendering intent at 64 to 67, which the ICC's own ID calculation also disregards. The
    // result may be negative.
    return static_cast<int32_t>(weighted(0, 43) + weighted(48, 63) + weighted(68, 83));
}
