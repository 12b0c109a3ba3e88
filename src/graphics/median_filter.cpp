/*
 * Picks the middle one of a pixel and its four direct neighbours, which removes single outliers
 * without blending colours. One template does the ranking and copying; the named routines fix its
 * sample type, key and number of samples copied, and the selector maps a mode and depth to one of
 * them. The selector also passes the descriptor on to be set up, and the filters later read the
 * pixel size from it.
 */
#include "graphics/median_filter.h"

#include <cstring>

namespace {

template <typename T>
inline int32_t sampleAt(const uint8_t* p, int c) {
    // Copied bytewise because a 16-bit sample may lie at an odd address. The index counts samples,
    // so sample 2 of a 16-bit pixel starts at byte 4.
    T v;
    std::memcpy(&v, p + c * static_cast<int>(sizeof(T)), sizeof(T));
    return static_cast<int32_t>(v);
}

// Luminance weights 0.30, 0.59, 0.11 in units of 1/16384, rounded down; the largest 16-bit key,
// 16383 * 65535, still fits 32 bits.
template <typename T>
inline int32_t lumaKey(const uint8_t* p) {
    // The sum is not scaled back, as keys are only compared: 255 in sample 0 alone gives 1253325,
    // in sample 1 alone 2464830, so the second ranks higher.
    return 4915 * sampleAt<T>(p, 0) + 9666 * sampleAt<T>(p, 1) + 1802 * sampleAt<T>(p, 2);
}

template <typename T, bool Luma, int Copied>
void crossMedian(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                 const std::ptrdiff_t* rowDelta) {
    const std::ptrdiff_t pb = desc->pixelBytes;
    const uint8_t* row1 = source + rowDelta[0];
    // Each delta counts from the row before it, not from source: deltas of 100 and 100 put the
    // bottom row 200 bytes on.
    const uint8_t* row2 = row1 + rowDelta[1];
    // Top, left, centre, right, bottom: the order fixes the tie-break.
    const uint8_t* p[5] = {source + pb, row1, row1 + pb, row1 + 2 * pb, row2 + pb};
    int32_t k[5];
    for (int i = 0; i < 5; ++i)
        k[i] = Luma ? lumaKey<T>(p[i]) : sampleAt<T>(p[i], 0);
    // Drop the largest twice (the earliest of equal keys), then the largest of the last three
    // is the median.
    for (int first = 0; first < 2; ++first) {
        // Keys 5 9 2 9 7: the first pass drops the 9 in slot 1 and puts the 5 there, the second
        // drops the 9 in slot 3 and puts that 5 there. Slots 2 to 4 then hold 2 5 7, and 7 is the
        // median.
        int m = first;
        for (int i = first + 1; i < 5; ++i)
            if (k[m] < k[i])
                m = i;
        // The entry in slot first is not looked at again, so it moves into the freed slot; key and
        // pointer must move together.
        k[m] = k[first];
        p[m] = p[first];
    }
    int m = 2;
    for (int i = 3; i < 5; ++i)
        if (k[m] < k[i])
            m = i;
    // Samples of the output pixel beyond Copied are not written.
    std::memcpy(out, p[m], Copied * sizeof(T));
}

} // namespace

void medianLuma3_8(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                   const std::ptrdiff_t* r) {
    crossMedian<uint8_t, true, 3>(w, s, o, d, r);
}
void medianLuma3_16(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                    const std::ptrdiff_t* r) {
    crossMedian<uint16_t, true, 3>(w, s, o, d, r);
}
// Samples 1 and 2 have no say in the ranking: (10, 200, 0) ranks below (11, 0, 0).
void medianFirst3_8(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                    const std::ptrdiff_t* r) {
    crossMedian<uint8_t, false, 3>(w, s, o, d, r);
}
void medianFirst3_16(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                     const std::ptrdiff_t* r) {
    crossMedian<uint16_t, false, 3>(w, s, o, d, r);
}
void medianGray_8(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                  const std::ptrdiff_t* r) {
    crossMedian<uint8_t, false, 1>(w, s, o, d, r);
}
void medianGray_16(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                   const std::ptrdiff_t* r) {
    crossMedian<uint16_t, false, 1>(w, s, o, d, r);
}
// The fourth sample travels with the chosen pixel but does not count in its key.
void medianLuma4_8(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                   const std::ptrdiff_t* r) {
    crossMedian<uint8_t, true, 4>(w, s, o, d, r);
}
void medianLuma4_16(const int16_t* w, const uint8_t* s, uint8_t* o, const KernelDesc* d,
                    const std::ptrdiff_t* r) {
    crossMedian<uint16_t, true, 4>(w, s, o, d, r);
}

ScaleKernel selectMedianFilter(int32_t mode, int32_t n, int32_t depth, int32_t pixelBytes,
                               KernelDesc* desc) {
    // Runs before the checks, so a null result does not mean that the descriptor was left alone.
    describeSquareWindow(desc, n, pixelBytes, nullptr);
    if (n != 3)
        return nullptr;
    const bool eight = depth == 8;
    switch (mode) {
    case 10:
        return eight ? medianLuma3_8 : medianLuma3_16;
    case 11:
        return eight ? medianFirst3_8 : medianFirst3_16;
    case 12:
        return eight ? medianGray_8 : medianGray_16;
    case 13:
        return eight ? medianLuma4_8 : medianLuma4_16;
    default:
        return nullptr;
    }
}
