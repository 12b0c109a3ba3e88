/*
 * Carries a raster through an ImageScaler in pieces and puts the results together as one output
 * raster. After a single setup, each piece goes through requestStrip, which tells the source
 * region it needs, and then scaleStrip, which reads that region through row pointers. The first
 * non-zero code ends the run and is returned in rc, with whatever output was finished by then.
 */
#include "graphics/scaler_driver.h"

#include <algorithm>

namespace scalerdriver {

Result scale(ImageScaler& scaler, const Raster& src, int32_t kind, float scaleX, float scaleY,
             int32_t dstWidth, int32_t dstHeight, int32_t stripRows, int32_t columnParts) {
    Result r;
    ScalerParams p;
    p.srcWidth = src.width;
    p.srcHeight = src.height;
    p.bits = src.bits;
    p.channels = src.channels;
    p.kind = kind;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.dstWidth = dstWidth;
    p.dstHeight = dstHeight;
    // setup also writes to p: the destination size and output format are read back from it below,
    // so the output can be allocated only after it succeeds.
    r.rc = scaler.setup(p);
    if (r.rc)
        return r;
    r.out.width = p.dstWidth;
    r.out.height = p.dstHeight;
    r.out.bits = p.outBits;
    r.out.channels = p.outChannels;
    const int64_t outRowBytes = r.out.rowBytes();
    r.out.data.assign(static_cast<size_t>(outRowBytes * r.out.height), 0);
    const int32_t pixelBits = src.bits * src.channels;
    // stripRows must be positive or y never advances, and columnParts must not be zero because the
    // width is divided by it.
    for (int32_t y = 0; y < r.out.height; y += stripRows) {
        const int32_t rows = std::min(stripRows, r.out.height - y);
        // Rounded up, so the last piece may be narrower: width 10 in 3 parts gives 4, 4 and 2.
        const int32_t part = (r.out.width + columnParts - 1) / columnParts;
        for (int32_t x = 0; x < r.out.width; x += part) {
            ScalerStrip strip{x, y, std::min(part, r.out.width - x), rows};
            ScalerStrip region;
            r.rc = scaler.requestStrip(region, strip);
            if (r.rc)
                return r;
            // The pointers lead straight into the source data, already moved to the region's first
            // column, so no pixels are copied on the way in.
            std::vector<const uint8_t*> in(static_cast<size_t>(region.rows));
            for (int32_t k = 0; k < region.rows; ++k)
                in[static_cast<size_t>(k)] = src.data.data() + (region.y + k) * src.rowBytes() +
                                             int64_t{region.x} * pixelBits / 8;
            // Pieces of a row go to their own buffers, so the scaler's row width is checked.
            const int64_t pieceBytes = (int64_t{strip.width} * pixelBits + 7) / 8;
            std::vector<std::vector<uint8_t>> pieces(static_cast<size_t>(rows),
                                                     std::vector<uint8_t>(pieceBytes, 0));
            std::vector<uint8_t*> out(static_cast<size_t>(rows));
            for (int32_t k = 0; k < rows; ++k)
                out[static_cast<size_t>(k)] = pieces[static_cast<size_t>(k)].data();
            r.rc = scaler.scaleStrip(region, strip, in.data(), out.data());
            if (r.rc)
                return r;
            for (int32_t k = 0; k < rows; ++k)
                std::copy(pieces[static_cast<size_t>(k)].begin(),
                          pieces[static_cast<size_t>(k)].end(),
                          r.out.data.begin() + (y + k) * outRowBytes + int64_t{x} * pixelBits / 8);
        }
    }
    scaler.releaseWeights();
    return r;
}

} // namespace scalerdriver
