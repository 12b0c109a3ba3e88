// Per-pixel routines of the image scaler: weighted sums over an n x n window of 8- or 16-bit
// interleaved samples with Q14 weights (specialised by depth, channel count and window size,
// plus one generic routine per depth), and their selection once per run.
#pragma once

#include <cstddef>
#include <cstdint>

struct KernelDesc;

// Called once after the last output pixel of a run.
using KernelFinish = void (*)(const KernelDesc* desc);

// The chosen kernel of one run; the caller owns it.
struct KernelDesc {
    int32_t tapsX = 0;    // taps per window row
    int32_t tapsY = 0;    // window rows
    int32_t channels = 0; // samples per pixel; 0 for the median filters
    int32_t pixelBytes = 0;
    KernelFinish finish = nullptr;
};

// A window of n by n pixels of pixelBytes each, the run ended by finish.
inline void describeSquareWindow(KernelDesc* desc, int32_t n, int32_t pixelBytes,
                                 KernelFinish finish) {
    desc->tapsX = n;
    desc->tapsY = n;
    desc->pixelBytes = pixelBytes;
    desc->finish = finish;
}

// One output pixel. weights: Q14, (j * tapsX + i) * channels + c for column i of window row j.
// source: first sample of the window's top-left pixel. out: receives the pixel's samples only.
// rowDelta: byte distance from window row j to row j + 1 (tapsY - 1 entries; 0 repeats a row,
// negative walks upwards). Samples are unsigned and in native byte order.
using ScaleKernel = void (*)(const int16_t* weights, const uint8_t* source, uint8_t* out,
                             const KernelDesc* desc, const std::ptrdiff_t* rowDelta);

// Specialised weighted-sum kernels: [depth 8, 16][channels 1..5][window 2..15].
extern const ScaleKernel tapKernelTable[2][5][14];

void genericKernel8(const int16_t* weights, const uint8_t* source, uint8_t* out,
                    const KernelDesc* desc, const std::ptrdiff_t* rowDelta);
void genericKernel16(const int16_t* weights, const uint8_t* source, uint8_t* out,
                     const KernelDesc* desc, const std::ptrdiff_t* rowDelta);

// Clears desc, then: mode 0 gives a weighted-sum kernel (selectTapKernel), modes 10 to 13 a
// cross-median filter (selectMedianFilter); any other mode gives none.
ScaleKernel selectKernel(int32_t mode, int32_t n, int32_t channels, int32_t depth,
                         int32_t pixelBytes, KernelDesc* desc);

// The specialised kernel for depth 8 or 16, 1 to 5 channels and n of 2 to 15, else the generic
// kernel of the depth; none for other depths.
ScaleKernel selectTapKernel(int32_t n, int32_t channels, int32_t depth, int32_t pixelBytes,
                            KernelDesc* desc);

// Runs desc->finish when there is one.
void finishKernel(KernelDesc* desc);
