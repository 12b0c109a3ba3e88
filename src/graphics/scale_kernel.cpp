/*
 * Computes output pixels of the scaler as weighted sums over a square window and picks the routine
 * that does so. Both kernel templates walk the window row by row through rowDelta, add up one
 * 64-bit sum per channel and leave rounding and clamping to storeSample. A run starts with
 * selectKernel, which resets the descriptor and has it filled; the same descriptor then goes to
 * the kernel with each pixel and to finishKernel at the end.
 */
#include "graphics/scale_kernel.h"

#include <cstring>
#include <utility>

#include "graphics/median_filter.h"

namespace {

// The accumulator is 64 bits wide: a 16-bit cubic or jinc window with all its positive taps at
// 65535 and its negative ones at 0 passes 2^31, and the clamp must still see the true sum.
template <typename T>
inline void storeSample(uint8_t* out, int32_t c, int64_t acc) {
    constexpr int64_t kMax = sizeof(T) == 1 ? 255 : 65535;
    // 8192 is half of 2^14, so the shift rounds to nearest: a sum of 200 * 16384 + 8191 gives 200,
    // one more gives 201. Negative sums stay negative here and are clamped to 0 below.
    int64_t v = (acc + 8192) >> 14;
    if (v <= 0)
        v = 0;
    else if (v >= kMax)
        v = kMax;
    const T s = static_cast<T>(v);
    // Copied bytewise because out need not be aligned for a 16-bit sample; loadSample reads the
    // same way.
    std::memcpy(out + c * static_cast<int32_t>(sizeof(T)), &s, sizeof(T));
}

template <typename T>
inline T loadSample(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T, int C, int N>
void tapKernel(const int16_t* weights, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
               const std::ptrdiff_t* rowDelta) {
    const std::ptrdiff_t pixelBytes = desc->pixelBytes;
    int64_t acc[C] = {};
    const uint8_t* row = source;
    for (int j = 0; j < N; ++j) {
        const int16_t* w = weights + j * N * C;
        [&]<int... I>(std::integer_sequence<int, I...>) {
            (
                [&] {
                    const uint8_t* px = row + I * pixelBytes;
                    for (int c = 0; c < C; ++c)
                        acc[c] += static_cast<int64_t>(w[I * C + c]) *
                                  loadSample<T>(px + c * static_cast<int>(sizeof(T)));
                }(),
                ...);
        }
        (std::make_integer_sequence<int, N>{});
        // rowDelta has one entry fewer than the window has rows, so nothing may be read after the
        // last row.
        if (j + 1 < N)
            row += rowDelta[j];
    }
    for (int c = 0; c < C; ++c)
        storeSample<T>(out, c, acc[c]);
}

// Takes window size and channel count from the descriptor at run time, and walks the whole window
// once per channel instead of keeping a sum for each.
template <typename T>
void genericKernel(const int16_t* weights, const uint8_t* source, uint8_t* out,
                   const KernelDesc* desc, const std::ptrdiff_t* rowDelta) {
    const int32_t tx = desc->tapsX, ty = desc->tapsY, channels = desc->channels;
    const std::ptrdiff_t pixelBytes = desc->pixelBytes;
    for (int32_t c = 0; c < channels; ++c) {
        int64_t acc = 0;
        const uint8_t* row = source;
        for (int32_t j = 0; j < ty; ++j) {
            for (int32_t i = 0; i < tx; ++i)
                acc += static_cast<int64_t>(weights[(j * tx + i) * channels + c]) *
                       loadSample<T>(row + i * pixelBytes + c * static_cast<int>(sizeof(T)));
            if (j + 1 < ty)
                row += rowDelta[j];
        }
        storeSample<T>(out, c, acc);
    }
}

// The weighted-sum kernels keep nothing between pixels, so their run ends without work.
void emptyFinish(const KernelDesc*) {}

} // namespace

void genericKernel8(const int16_t* weights, const uint8_t* source, uint8_t* out,
                    const KernelDesc* desc, const std::ptrdiff_t* rowDelta) {
    genericKernel<uint8_t>(weights, source, out, desc, rowDelta);
}

void genericKernel16(const int16_t* weights, const uint8_t* source, uint8_t* out,
                     const KernelDesc* desc, const std::ptrdiff_t* rowDelta) {
    genericKernel<uint16_t>(weights, source, out, desc, rowDelta);
}

#define FP_TAP_ROW(T, C)                                                                           \
    {                                                                                              \
        tapKernel<T, C, 2>, tapKernel<T, C, 3>, tapKernel<T, C, 4>, tapKernel<T, C, 5>,            \
            tapKernel<T, C, 6>, tapKernel<T, C, 7>, tapKernel<T, C, 8>, tapKernel<T, C, 9>,        \
            tapKernel<T, C, 10>, tapKernel<T, C, 11>, tapKernel<T, C, 12>, tapKernel<T, C, 13>,    \
            tapKernel<T, C, 14>, tapKernel<T, C, 15>                                               \
    }

// Indexed by depth, channels - 1 and n - 2: 16-bit samples with 3 channels and a 4 x 4 window are
// found at [1][2][2].
const ScaleKernel tapKernelTable[2][5][14] = {
    {FP_TAP_ROW(uint8_t, 1), FP_TAP_ROW(uint8_t, 2), FP_TAP_ROW(uint8_t, 3), FP_TAP_ROW(uint8_t, 4),
     FP_TAP_ROW(uint8_t, 5)},
    {FP_TAP_ROW(uint16_t, 1), FP_TAP_ROW(uint16_t, 2), FP_TAP_ROW(uint16_t, 3),
     FP_TAP_ROW(uint16_t, 4), FP_TAP_ROW(uint16_t, 5)},
};

#undef FP_TAP_ROW

ScaleKernel selectTapKernel(int32_t n, int32_t channels, int32_t depth, int32_t pixelBytes,
                            KernelDesc* desc) {
    describeSquareWindow(desc, n, pixelBytes, emptyFinish);
    desc->channels = channels;
    if (depth != 8 && depth != 16)
        return nullptr;
    if (channels >= 1 && channels <= 5 && n >= 2 && n <= 15) {
        if (ScaleKernel k = tapKernelTable[depth == 8 ? 0 : 1][channels - 1][n - 2])
            return k;
    }
    // Reached for windows or channel counts outside the table. The generic kernels depend on the
    // taps and channels stored in desc above.
    return depth == 8 ? genericKernel8 : genericKernel16;
}

ScaleKernel selectKernel(int32_t mode, int32_t n, int32_t channels, int32_t depth,
                         int32_t pixelBytes, KernelDesc* desc) {
    *desc = KernelDesc{};
    if (mode == 0)
        return selectTapKernel(n, channels, depth, pixelBytes, desc);
    if (mode >= 10 && mode <= 13)
        return selectMedianFilter(mode, n, depth, pixelBytes, desc);
    return nullptr;
}

void finishKernel(KernelDesc* desc) {
    if (desc->finish)
        desc->finish(desc);
}
