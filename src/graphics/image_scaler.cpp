/*
 * Finds for each output pixel where its filter window starts in the source, then copies, averages
 * or weights the samples under it. setup fixes the geometry as 32.32 origins and steps, picks the
 * filter and builds its weights; requestStrip turns an output strip into a source region and
 * records both; scaleStrip accepts just that recorded pair and hands over to one of four strip
 * methods. These get their positions from mapPosition, so strips join without a seam whatever
 * their height. Samples missing from the region give zeros, except in convolveStrip, which repeats
 * the outer rows and columns.
 */
#include "graphics/image_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "graphics/scale_kernel.h"

namespace {

constexpr double kFixedOne = 4294967296.0; // 2^32
// Positions are 32.32 and step * x must stay inside 64 bits.
constexpr int32_t kLargestSource = 1 << 30;
// Window copy at the region's left and right edges: 15 taps of 64-byte pixels.
constexpr int32_t kEdgePitch = 960;
constexpr int32_t kMaxTaps = 15;

// The arithmetic shift rounds towards minus infinity, not towards zero: -0.25 gives column -1, so
// a window starting left of the image is not mistaken for one starting at column 0.
int32_t integerPart(int64_t v) {
    return static_cast<int32_t>(v >> 32);
}

// Keeps the top 5 bits of the fraction, 0 to 31: 0.5 gives phase 16. This fits integerPart below
// zero too: -0.25 is column -1 plus 0.75, phase 24.
int32_t phaseOf(int64_t v) {
    return static_cast<int32_t>((static_cast<uint64_t>(v) & 0xFFFFFFFFu) >> 27);
}

// One axis of the set-up: the destination size from the scale, or the scale from the size.
int32_t setupAxis(int32_t src, float& scale, int32_t& dst) {
    if (src < 1 || src > kLargestSource)
        return kScalerBadSize;
    // A zero, negative or NaN scale fails this test, and the destination size then decides. A
    // positive scale wins over a size given with it.
    if (scale > 0.0f) {
        // Rounds to the nearest size while the scale stays as given: 333 pixels at 0.5 give 166.5
        // + 0.5, so 167. The range is tested on the double because the cast would be undefined
        // beyond int32_t.
        const double d = std::trunc(static_cast<double>(src) * scale + 0.5);
        if (d > 2147483647.0)
            return kScalerBadSize;
        dst = static_cast<int32_t>(d);
    } else {
        if (dst < 1)
            return kScalerBadSize;
        scale = static_cast<float>(static_cast<double>(dst) / src);
    }
    if (!(scale >= 0.001f) || scale > 100.0f)
        return kScalerBadSize;
    // The step between the first and last output centres needs two of them.
    if (dst < 2)
        return kScalerBadSize;
    return 0;
}

// Source position of the first tap for output pixel 0, whose centre lies at half. An even window
// needs the extra 0.5 to sit evenly around the centre. At scale 1 (half 0.5) one tap starts at
// 0.5, in column 0, and four taps start at 0.5 + 0.5 - 2 = -1, covering columns -1 to 2.
double originFor(double half, int32_t window) {
    return half + ((window % 2 == 0) ? 0.5 : 0.0) - window / 2;
}

template <typename T>
void copySamples(uint8_t* to, const uint8_t* from, int32_t count) {
    std::memcpy(to, from, static_cast<size_t>(count) * sizeof(T));
}

template <typename T>
void boxRow(const uint8_t* const* in, int32_t top, int32_t boxW, int32_t boxH, int32_t channels,
            int32_t inWidth, int64_t X, int64_t stepX, int32_t inX, int32_t count, uint8_t* out) {
    const int64_t n = static_cast<int64_t>(boxW) * boxH;
    T* o = reinterpret_cast<T*>(out);
    for (int32_t x = 0; x < count; ++x, X += stepX, o += channels) {
        const int32_t col = integerPart(X) - inX;
        // The box needs its whole window inside the region; a pixel whose window sticks out is
        // written as zeros.
        if (col < 0 || col + boxW > inWidth) {
            std::fill(o, o + channels, T(0));
            continue;
        }
        for (int32_t c = 0; c < channels; ++c) {
            // 64 bits because a box can be large: 1000 x 1000 samples of 65535 sum to about
            // 6.5e10.
            int64_t s = 0;
            for (int32_t j = 0; j < boxH; ++j) {
                const T* p = reinterpret_cast<const T*>(in[top + j]) +
                             static_cast<ptrdiff_t>(col) * channels + c;
                for (int32_t i = 0; i < boxW; ++i, p += channels)
                    s += *p;
            }
            // Adding half the count rounds to nearest: a sum of 10 over 4 samples gives (10 + 2) /
            // 4 = 3.
            o[c] = static_cast<T>((s + n / 2) / n);
        }
    }
}

} // namespace

// Multiplies from the origin, so a strip's first position does not depend on the strips before it.
// The row loops may still add stepX pixel by pixel, since integer steps add up to exactly the same
// value.
void ImageScaler::mapPosition(int32_t x, int32_t y, int64_t& X, int64_t& Y) const {
    X = originX + stepX * x;
    Y = originY + stepY * y;
}

// The box can differ per axis and leaves table.taps at 0, so it answers with its own sizes; the
// other kinds use a square window.
int32_t ImageScaler::window(bool vertical) const {
    if (kind == 1)
        return vertical ? boxHeight : boxWidth;
    return table.taps;
}

// Swapping with an empty vector gives the memory back, which emptying it in place need not do.
// Afterwards convolveStrip answers kScalerNoMethod until weights are built again.
void ImageScaler::releaseWeights() {
    std::vector<int16_t>().swap(weights);
}

void ImageScaler::release() {
    releaseWeights();
    std::vector<int32_t>().swap(integerTable_);
    table.integers = nullptr;
}

void ImageScaler::clear() {
    ready = requested = 0;
    inX = inY = inWidth = inRows = 0;
    outX = outY = outWidth = outRows = 0;
    originX = originY = stepX = stepY = 0;
    overrunRight = marginLeft = marginTop = overrunBottom = 0;
    release();
    table.floats = nullptr;
    boxWidth = boxHeight = 0;
}

// The filter of the kind: the weight table's shape and taps (a box's size), and the origin
// of the first tap (oX, oY) before the first output pixel's centre.
int32_t ImageScaler::chooseFilter(double halfX, double halfY, double& oX, double& oY) {
    table.sharpness = 5.0f;
    table.blur = 1.15f;
    table.phases = 32;
    table.windowType = 0;
    table.gain = 1.0f;
    boxWidth = boxHeight = 0;
    switch (kind) {
    case 1:
        table.kind = 1;
        table.taps = 0;
        // Rounds 1 / scale up, with a tolerance for whole ratios: scale 0.4 gives 2.5 + 0.999999,
        // so 3 columns; scale 0.5 gives 2, and an enlargement gives 1.
        boxWidth = static_cast<int32_t>(1.0 / scaleX + 0.999999);
        boxHeight = static_cast<int32_t>(1.0 / scaleY + 0.999999);
        oX = originFor(halfX, boxWidth);
        oY = originFor(halfY, boxHeight);
        break;
    case 2: {
        // A reduction widens the tent to the output pixel's footprint (two taps would only
        // interpolate between the source pixels nearest to each centre and alias like the
        // nearest pixel); the window holds the whole tent, up to the widest window.
        table.kind = 2;
        // One tent serves both axes, so the two reductions are averaged. Scale 0.25 on both gives
        // inv 4, a blur of 4 and 8 taps; from inv 7 up the window stays at 14 taps.
        const double inv = (1.0 / scaleX + 1.0 / scaleY) * 0.5;
        const double width = std::min(inv, double(kMaxTaps / 2));
        table.taps = inv > 1.0 ? 2 * static_cast<int32_t>(std::ceil(width)) : 2;
        table.blur = inv > 1.0 ? static_cast<float>(width) : 1.0f;
        break;
    }
    case 3: {
        // As the tent: a reduction widens the cubic to the output pixel's footprint, which the
        // 4 x 4 window (an interpolation between the nearest source pixels) leaves to alias.
        table.kind = 3;
        const double inv = (1.0 / scaleX + 1.0 / scaleY) * 0.5;
        // 3.5 is the greatest stretch whose window, 2 * ceil(7) = 14 taps, fits kMaxTaps. Scale
        // 0.5 on both axes gives a stretch of 2 and 8 taps.
        const double stretch = std::min(inv, 3.5);
        table.stretch = inv > 1.0 ? static_cast<float>(stretch) : 1.0f;
        table.taps = inv > 1.0 ? 2 * static_cast<int32_t>(std::ceil(2.0 * table.stretch)) : 4;
        break;
    }
    case 4:
        table.kind = 4;
        table.taps = static_cast<int32_t>((scaleX + scaleY + 1) * 0.5);
        table.blur = static_cast<float>((scaleX + scaleY + 1) * 0.5);
        break;
    case 5:
        table.kind = 5;
        if (static_cast<double>(scaleX) * scaleX > 1.0) {
            table.blur = 1.15f;
            table.taps = 6;
        } else {
            const double inv = 1.0 / scaleX + 1.0 / scaleY;
            table.blur = static_cast<float>(inv * 1.15 * 0.5);
            table.taps = static_cast<int32_t>(inv * 0.5 + 5);
        }
        break;
    case 6:
        return kScalerBadKind;
    default:
        table.kind = 0;
        table.taps = 1;
        break;
    }
    if (kind != 1) {
        oX = originFor(halfX, table.taps);
        oY = originFor(halfY, table.taps);
    }
    return 0;
}

// The weight table of a convolving filter: built in Q15 and halved to Q14 per channel (none
// for the nearest pixel and the box).
int32_t ImageScaler::buildWeights() {
    release();
    if (table.kind == 0 || table.kind == 1)
        return 0;
    const int32_t n = table.taps;
    // Windows the builder refuses are not allocated for: it names the fault itself.
    if (n >= 1 && n <= kMaxTaps) {
        // One n x n block for each pair of a vertical and a horizontal phase: 4 taps give 1024 *
        // 16 = 16384 entries, before the copies per channel.
        const size_t entries = size_t{32} * 32 * static_cast<size_t>(n) * n;
        try {
            integerTable_.assign(entries, 0);
            weights.assign(entries * static_cast<size_t>(channels), 0);
        } catch (const std::bad_alloc&) {
            release();
            return kScalerNoMemory;
        }
        table.integers = integerTable_.data();
    }
    if (int32_t rc = buildWeightTable(table)) {
        release();
        return rc;
    }
    // The halving to Q14 below is written for a scaleShift of 1; a table that came out with
    // another is refused.
    if (table.scaleShift != 1) {
        release();
        return kScalerBadShift;
    }
    // Halving each Q15 entry loses up to half a unit per tap; the block's loss goes back
    // to its central entry, so that flat 16-bit areas stay flat.
    const size_t blockEntries = static_cast<size_t>(table.taps) * table.taps;
    for (size_t b = 0; b < integerTable_.size(); b += blockEntries) {
        int32_t* block = integerTable_.data() + b;
        int32_t sum = 0;
        for (size_t k = 0; k < blockEntries; ++k)
            sum += block[k] >> 1;
        const int32_t centre = centralEntry(block, table.taps);
        for (size_t k = 0; k < blockEntries; ++k) {
            int32_t q14 = block[k] >> 1;
            // Makes each block sum to exactly 16384, which is 1.0 in Q14: if the halved entries
            // sum to 16381, the central one gains 3. Q14 also keeps 1.0 inside int16_t, where
            // 32768 would not fit.
            if (static_cast<int32_t>(k) == centre)
                q14 += 16384 - sum;
            std::fill_n(weights.begin() + static_cast<ptrdiff_t>((b + k) * channels), channels,
                        static_cast<int16_t>(q14));
        }
    }
    std::vector<int32_t>().swap(integerTable_);
    table.integers = nullptr;
    return 0;
}

int32_t ImageScaler::setup(ScalerParams& p) {
    paramsSize = p.size;
    srcWidth = p.srcWidth;
    srcHeight = p.srcHeight;
    bits = p.bits;
    channels = p.channels;
    kind = p.kind;
    scaleX = p.scaleX;
    scaleY = p.scaleY;
    dstWidth = p.dstWidth;
    dstHeight = p.dstHeight;
    if (bits != 1 && bits != 8 && bits != 16)
        return kScalerBadBits;
    if (channels < 1 || channels > 32)
        return kScalerBadChannels;
    if (int32_t rc = setupAxis(srcWidth, scaleX, dstWidth))
        return rc;
    if (int32_t rc = setupAxis(srcHeight, scaleY, dstHeight))
        return rc;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    outBits = p.outBits = bits;
    outChannels = p.outChannels = channels;
    p.dstWidth = dstWidth;
    p.dstHeight = dstHeight;

    const double halfX = 0.5 / scaleX;
    const double halfY = 0.5 / scaleY;
    // Output centres run from half an output pixel inside the left edge to half of one inside the
    // right: 1000 pixels at 0.25 (halfX 2) give (1000 - 4) / 249 = 4 columns a step. setupAxis
    // refuses sizes below 2, so the divisor is not zero.
    const double sX = (srcWidth - 2 * halfX) / (dstWidth - 1);
    const double sY = (srcHeight - 2 * halfY) / (dstHeight - 1);

    double oX = 0, oY = 0;
    if (int32_t rc = chooseFilter(halfX, halfY, oX, oY))
        return rc;
    // Columns the first window reaches left of the image, rounded up: an origin of -1 gives 1,
    // -1.5 gives 2.
    marginLeft = oX < 0 ? static_cast<int32_t>(0.99999999 - oX) : 0;
    marginTop = oY < 0 ? static_cast<int32_t>(0.99999999 - oY) : 0;
    originX = static_cast<int64_t>(oX * kFixedOne);
    originY = static_cast<int64_t>(oY * kFixedOne);
    stepX = static_cast<int64_t>(sX * kFixedOne);
    stepY = static_cast<int64_t>(sY * kFixedOne);

    int64_t lastX = 0, lastY = 0;
    mapPosition(dstWidth - 1, dstHeight - 1, lastX, lastY);
    // Last column of the last pixel's window. With 4 taps at scale 1 on 100 columns the last
    // position is 98, so right is 98 - 1 + 4 = 101 and overrunRight 2.
    const int64_t right = int64_t{integerPart(lastX)} - 1 + window(false);
    const int64_t bottom = int64_t{integerPart(lastY)} - 1 + window(true);
    overrunRight = right >= srcWidth ? static_cast<int32_t>(right - srcWidth + 1) : 0;
    overrunBottom = bottom >= srcHeight ? static_cast<int32_t>(bottom - srcHeight + 1) : 0;

    if (int32_t rc = buildWeights())
        return rc;
    ready = 1;
    return 0;
}

int32_t ImageScaler::requestStrip(ScalerStrip& region, const ScalerStrip& strip) {
    if (!ready)
        return kScalerNotReady;
    // Compares by subtraction, so that a huge x or y cannot overflow in x + width.
    if (strip.width < 1 || strip.rows < 1 || strip.x < 0 || strip.y < 0 ||
        strip.x > dstWidth - strip.width || strip.y > dstHeight - strip.rows)
        return kScalerBadStrip;
    outX = strip.x;
    outY = strip.y;
    outWidth = strip.width;
    outRows = strip.rows;
    int64_t x0, y0, x1, y1;
    mapPosition(strip.x, strip.y, x0, y0);
    mapPosition(strip.x + strip.width - 1, strip.y + strip.rows - 1, x1, y1);
    int64_t left = integerPart(x0);
    int64_t right = int64_t{integerPart(x1)} - 1 + window(false);
    int64_t top = integerPart(y0);
    int64_t bottom = int64_t{integerPart(y1)} - 1 + window(true);
    // Rows of 1-bit samples are addressed by the byte, so the region is widened to byte edges:
    // columns 13 to 21 become 8 to 23. A left below zero goes down to a multiple of 8, and the
    // clamp then brings it to 0.
    if (bits == 1) {
        left = left >= 0 ? left / 8 * 8 : -((-left + 7) / 8 * 8);
        right = right >= 0 ? (right / 8 + 1) * 8 - 1 : right;
    }
    // Windows may reach outside the image; the strip methods deal with those taps. Clamping both
    // ends leaves at least one column and one row.
    left = std::clamp<int64_t>(left, 0, srcWidth - 1);
    right = std::clamp<int64_t>(right, 0, srcWidth - 1);
    top = std::clamp<int64_t>(top, 0, srcHeight - 1);
    bottom = std::clamp<int64_t>(bottom, 0, srcHeight - 1);
    region =
        ScalerStrip{static_cast<int32_t>(left), static_cast<int32_t>(top),
                    static_cast<int32_t>(right - left + 1), static_cast<int32_t>(bottom - top + 1)};
    if (strip.x == 0 && strip.width == dstWidth) {
        region.x = 0;
        region.width = srcWidth;
    }
    if (strip.y == 0 && strip.rows == dstHeight) {
        region.y = 0;
        region.rows = srcHeight;
    }
    inX = region.x;
    inY = region.y;
    inWidth = region.width;
    inRows = region.rows;
    requested = 1;
    return 0;
}

int32_t ImageScaler::scaleStrip(const ScalerStrip& region, const ScalerStrip& strip,
                                const uint8_t* const* inputRows, uint8_t* const* outputRows) {
    if (!ready || !requested)
        return kScalerNotReady;
    // The strip methods read the remembered rectangles, not the arguments, so a pair that differs
    // from the last request would make them index the wrong rows.
    if (!(strip == ScalerStrip{outX, outY, outWidth, outRows}) ||
        !(region == ScalerStrip{inX, inY, inWidth, inRows}))
        return kScalerBadStrip;
    if (!inputRows || !outputRows)
        return kScalerNoRow;
    // All row pointers are checked before the first write, so a call refused here leaves the
    // output untouched.
    for (int32_t i = 0; i < inRows; ++i)
        if (!inputRows[i])
            return kScalerNoRow;
    for (int32_t i = 0; i < outRows; ++i)
        if (!outputRows[i])
            return kScalerNoRow;
    if (kind == 0 && bits == 1 && channels == 1)
        return nearestBitStrip(inputRows, outputRows);
    if (bits != 8 && bits != 16)
        return kScalerNoMethod;
    switch (kind) {
    case 0:
        return nearestStrip(inputRows, outputRows);
    case 1:
        return boxStrip(inputRows, outputRows);
    case 2:
    case 3:
    case 5:
        return convolveStrip(inputRows, outputRows);
    default:
        return kScalerNoMethod;
    }
}

int32_t ImageScaler::nearestStrip(const uint8_t* const* in, uint8_t* const* out) const {
    const int32_t pixelBytes = bits / 8 * channels;
    for (int32_t i = 0; i < outRows; ++i) {
        int64_t X, Y;
        mapPosition(outX, outY + i, X, Y);
        const int32_t row = integerPart(Y) - inY;
        uint8_t* o = out[i];
        if (row < 0 || row >= inRows) {
            std::memset(o, 0, static_cast<size_t>(outWidth) * pixelBytes);
            continue;
        }
        for (int32_t x = 0; x < outWidth; ++x, X += stepX, o += pixelBytes) {
            const int32_t col = integerPart(X) - inX;
            if (col < 0 || col >= inWidth)
                std::memset(o, 0, pixelBytes);
            else
                std::memcpy(o, in[row] + static_cast<ptrdiff_t>(col) * pixelBytes, pixelBytes);
        }
    }
    return 0;
}

// Column 0 is the highest bit of a byte: column 10 is tested in byte 1 with mask 0x20. The row is
// cleared first and only set bits are written, which also leaves the padding after the last pixel
// at 0.
int32_t ImageScaler::nearestBitStrip(const uint8_t* const* in, uint8_t* const* out) const {
    const int32_t bytes = (outWidth + 7) / 8;
    for (int32_t i = 0; i < outRows; ++i) {
        int64_t X, Y;
        mapPosition(outX, outY + i, X, Y);
        const int32_t row = integerPart(Y) - inY;
        uint8_t* o = out[i];
        std::memset(o, 0, static_cast<size_t>(bytes));
        if (row < 0 || row >= inRows)
            continue;
        for (int32_t x = 0; x < outWidth; ++x, X += stepX) {
            const int32_t col = integerPart(X) - inX;
            if (col < 0 || col >= inWidth)
                continue;
            if (in[row][col / 8] & (0x80 >> (col % 8)))
                o[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return 0;
}

// The box does not repeat edge samples, so an image whose windows pass any border is refused as a
// whole.
int32_t ImageScaler::boxStrip(const uint8_t* const* in, uint8_t* const* out) const {
    if (marginLeft || overrunRight || marginTop || overrunBottom)
        return kScalerBoxMargin;
    const int32_t pixelBytes = bits / 8 * channels;
    for (int32_t i = 0; i < outRows; ++i) {
        int64_t X, Y;
        mapPosition(outX, outY + i, X, Y);
        const int32_t top = integerPart(Y) - inY;
        if (top < 0 || top + boxHeight > inRows) {
            std::memset(out[i], 0, static_cast<size_t>(outWidth) * pixelBytes);
            continue;
        }
        if (bits == 8)
            boxRow<uint8_t>(in, top, boxWidth, boxHeight, channels, inWidth, X, stepX, inX,
                            outWidth, out[i]);
        else
            boxRow<uint16_t>(in, top, boxWidth, boxHeight, channels, inWidth, X, stepX, inX,
                             outWidth, out[i]);
    }
    return 0;
}

int32_t ImageScaler::convolveStrip(const uint8_t* const* in, uint8_t* const* out) const {
    const int32_t n = table.taps;
    const int32_t pixelBytes = outBits * outChannels / 8;
    if (n < 1 || n > kMaxTaps || weights.empty())
        return kScalerNoMethod;
    // Every row's window must touch the region before anything is written.
    for (int32_t i = 0; i < outRows; ++i) {
        int64_t X, Y;
        mapPosition(outX, outY + i, X, Y);
        const int32_t t = integerPart(Y) - inY;
        // t is the window's first row within the region: with 4 taps, t = -3 still touches row 0,
        // t = -4 does not.
        if ((t < 0 && -t >= n) || t >= inRows)
            return kScalerBadStrip;
    }
    KernelDesc desc;
    const ScaleKernel kernel = selectKernel(0, n, outChannels, outBits, pixelBytes, &desc);
    if (!kernel)
        return kScalerNoMethod;
    const size_t blockEntries = static_cast<size_t>(n) * n * outChannels;
    const uint8_t* rows[kMaxTaps];
    std::ptrdiff_t delta[kMaxTaps];
    std::ptrdiff_t edgeDelta[kMaxTaps];
    std::fill(edgeDelta, edgeDelta + kMaxTaps, kEdgePitch);
    alignas(8) uint8_t edge[kMaxTaps * kEdgePitch];
    for (int32_t i = 0; i < outRows; ++i) {
        int64_t X, Y;
        mapPosition(outX, outY + i, X, Y);
        const int32_t t = integerPart(Y) - inY;
        const int32_t phaseY = phaseOf(Y);
        // Rows above or below the region repeat its first or last row, which extends the image at
        // its own top and bottom.
        for (int32_t k = 0; k < n; ++k)
            rows[k] = in[std::clamp(t + k, 0, inRows - 1)];
        // The kernel gets one address in the first row and these byte distances to reach the next
        // ones, since the caller's rows need not be evenly spaced.
        for (int32_t k = 0; k + 1 < n; ++k)
            delta[k] = rows[k + 1] - rows[k];
        uint8_t* o = out[i];
        for (int32_t x = 0; x < outWidth; ++x, X += stepX, o += pixelBytes) {
            const int32_t col = integerPart(X) - inX;
            // Blocks are ordered by vertical, then horizontal phase: phases 3 and 5 select block 3
            // * 32 + 5 = 101.
            const int16_t* w =
                weights.data() + static_cast<size_t>(phaseY * 32 + phaseOf(X)) * blockEntries;
            // When the region is narrower than the window, inWidth - n is negative and every pixel
            // takes the edge path.
            if (col >= 0 && col <= inWidth - n) {
                kernel(w, rows[0] + static_cast<ptrdiff_t>(col) * pixelBytes, o, &desc, delta);
                continue;
            }
            // Near the left and right edges the window repeats the region's outer columns.
            for (int32_t k = 0; k < n; ++k)
                for (int32_t c = 0; c < n; ++c) {
                    const int32_t from = std::clamp(col + c, 0, inWidth - 1);
                    std::memcpy(edge + k * kEdgePitch + c * pixelBytes,
                                rows[k] + static_cast<ptrdiff_t>(from) * pixelBytes, pixelBytes);
                }
            kernel(w, edge, o, &desc, edgeDelta);
        }
    }
    // Runs once after the last kernel call, on the desc that selectKernel was given.
    finishKernel(&desc);
    return 0;
}
