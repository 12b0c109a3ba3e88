// Runs an ImageScaler over a whole raster strip by strip, as a document resampler would.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/image_scaler.h"

namespace scalerdriver {

struct Raster {
    int32_t width = 0, height = 0, bits = 8, channels = 1;
    std::vector<uint8_t> data; // rows of rowBytes()
    int64_t rowBytes() const { return (int64_t{width} * channels * bits + 7) / 8; }
};

struct Result {
    int32_t rc = 0;
    Raster out;
};

// Sets the scaler up with the raster and the scales (or destination size), then produces the
// destination in strips of stripRows rows; with columnParts > 1 each strip is also split into
// that many column pieces.
Result scale(ImageScaler& scaler, const Raster& src, int32_t kind, float scaleX, float scaleY,
             int32_t dstWidth = 0, int32_t dstHeight = 0, int32_t stripRows = 4,
             int32_t columnParts = 1);

} // namespace scalerdriver
