// Three-by-three cross-median filters: each ranks the five pixels of the plus-shaped cross of
// its window by one key and copies the whole pixel whose key is the median, so an output pixel
// is always one of its source pixels. They are ScaleKernel routines; the weights are not read.
#pragma once

#include <cstdint>

#include "graphics/scale_kernel.h"

// Mode 10: luminance key, 3 samples copied; 11: key sample 0, 3 copied; 12: key sample 0, one
// sample; 13: luminance key, 4 copied. Depth 8 gets the 8-bit filter, any other depth the
// 16-bit one. None for a window other than 3 or another mode.
ScaleKernel selectMedianFilter(int32_t mode, int32_t n, int32_t depth, int32_t pixelBytes,
                               KernelDesc* desc);

void medianLuma3_8(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                   const std::ptrdiff_t* rowDelta);
void medianLuma3_16(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                    const std::ptrdiff_t* rowDelta);
void medianFirst3_8(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                    const std::ptrdiff_t* rowDelta);
void medianFirst3_16(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                     const std::ptrdiff_t* rowDelta);
void medianGray_8(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                  const std::ptrdiff_t* rowDelta);
void medianGray_16(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                   const std::ptrdiff_t* rowDelta);
void medianLuma4_8(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                   const std::ptrdiff_t* rowDelta);
void medianLuma4_16(const int16_t*, const uint8_t* source, uint8_t* out, const KernelDesc* desc,
                    const std::ptrdiff_t* rowDelta);
