// The image scaler: resamples interleaved unsigned samples (1, 8 or 16 bits, 1 to 32 channels)
// to another size strip by strip, so neither the source nor the destination has to be held
// whole. Per image: setup, then for each output strip from top to bottom requestStrip (which
// says what source rectangle the strip needs), supply the rows, scaleStrip; then
// releaseWeights. Every operation returns 0 or one of the codes below and throws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/weight_table.h"

// Codes of the scaler (shown to users in hexadecimal); the weight builder's 8192 to 8201 pass
// through setup.
enum : int32_t {
    kScalerNoMethod = 4096,    // no method for this kind and depth
    kScalerBadBits = 4097,     // bits not 1, 8 or 16
    kScalerBadChannels = 4098, // channels not 1 to 32
    kScalerBadSize = 4099,     // no usable scale or destination size
    kScalerNotReady = 4100,    // not set up, or no strip requested
    kScalerNoMemory = 4101,
    kScalerBadStrip = 4102,  // not the last request, or a window wholly outside the region
    kScalerNoRow = 4103,     // a row pointer is missing
    kScalerBadShift = 4104,  // weights would need a scale shift
    kScalerBadKind = 4105,   // kind 6
    kScalerBoxMargin = 4106, // box method with a margin or an overrun
};

// The request of ImageScaler::setup. Either a scale (> 0) or a destination size per axis; the
// scaler writes back what it derived and the output bits and channels.
struct ScalerParams {
    int32_t size = 48; // stored, without effect
    int32_t srcWidth = 0, srcHeight = 0;
    int32_t bits = 0;
    int32_t channels = 0;
    int32_t kind = 0; // 0 nearest, 1 box, 2 linear, 3 bicubic, 4 Gaussian, 5 Bessel
    float scaleX = 0.0f, scaleY = 0.0f;
    int32_t dstWidth = 0, dstHeight = 0;
    int32_t outBits = 0, outChannels = 0;
};

// A rectangle of pixels: an output strip in destination pixels, or the source region it needs.
struct ScalerStrip {
    int32_t x = 0, y = 0, width = 0, rows = 0;
    bool operator==(const ScalerStrip&) const = default;
};

// One scaler context; its caller owns it and may set it up again for every image.
struct ImageScaler {
    int32_t ready = 0;
    int32_t requested = 0;
    int32_t inX = 0, inY = 0, inWidth = 0, inRows = 0;
    int32_t outX = 0, outY = 0, outWidth = 0, outRows = 0;
    // Source position of output pixel (0, 0) and the distance between neighbours, 32.32.
    int64_t originX = 0, originY = 0;
    int64_t stepX = 0, stepY = 0;
    int32_t overrunRight = 0, marginLeft = 0, marginTop = 0, overrunBottom = 0;
    std::vector<int16_t> weights; // Q14, one copy per channel; kinds 2, 3 and 5
    int32_t paramsSize = 0;
    int32_t srcWidth = 0, srcHeight = 0;
    int32_t bits = 0;
    int32_t channels = 0;
    int32_t kind = 0;
    float scaleX = 0.0f, scaleY = 0.0f;
    int32_t dstWidth = 0, dstHeight = 0;
    int32_t outBits = 0, outChannels = 0;
    WeightTable table;
    int32_t boxWidth = 0, boxHeight = 0;

    int32_t setup(ScalerParams& params);
    // Fills region with the source rectangle that strip needs and remembers both.
    int32_t requestStrip(ScalerStrip& region, const ScalerStrip& strip);
    // region and strip must be those of the last request. inputRows: one pointer per region
    // row at the sample (1 bit: the byte) of the region's first column. outputRows: one per
    // strip row with room for outWidth * channels samples ((outWidth + 7) / 8 bytes at 1 bit).
    int32_t scaleStrip(const ScalerStrip& region, const ScalerStrip& strip,
                       const uint8_t* const* inputRows, uint8_t* const* outputRows);
    // Source position of output pixel (x, y), 32.32: the integer part is the first tap's
    // column (row), the top 5 bits of the fraction the phase.
    void mapPosition(int32_t x, int32_t y, int64_t& X, int64_t& Y) const;

    void releaseWeights();
    void release();
    void clear();

private:
    std::vector<int32_t> integerTable_;
    // The steps of setup.
    int32_t chooseFilter(double halfX, double halfY, double& oX, double& oY);
    int32_t buildWeights();
    int32_t window(bool vertical) const;
    int32_t nearestStrip(const uint8_t* const* in, uint8_t* const* out) const;
    int32_t nearestBitStrip(const uint8_t* const* in, uint8_t* const* out) const;
    int32_t boxStrip(const uint8_t* const* in, uint8_t* const* out) const;
    int32_t convolveStrip(const uint8_t* const* in, uint8_t* const* out) const;
};
