#include "view/gev_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <wx/image.h>

#include "view/gev_device_context.h"

GEVBitmap::GEVBitmap(double width, double height, const GEVColor& background, const GEVColor& key)
    : key_(key), width_(width), height_(height) {
    dibWidth_ = std::max(0, int(width + 0.5));
    dibHeight_ = std::max(0, int(height + 0.5));
    stride_ = rowBytes(dibWidth_);
    pixels_.assign(size_t(stride_) * size_t(dibHeight_), 0);
    for (int y = 0; y < dibHeight_; ++y) {
        uint8_t* row = pixels_.data() + size_t(y) * stride_;
        for (int x = 0; x < dibWidth_; ++x) {
            row[3 * x] = background.blue;
            row[3 * x + 1] = background.green;
            row[3 * x + 2] = background.red;
        }
    }
}

GEVBitmap::~GEVBitmap() = default;

uint8_t* GEVBitmap::GetHDC() {
    return drawing_ ? pixels_.data() : nullptr;
}

void GEVBitmap::CreateGdiplusBitmap() {
    drawing_ = false;
    image_ = std::make_unique<wxImage>(std::max(dibWidth_, 1), std::max(dibHeight_, 1), false);
    unsigned char* out = image_->GetData();
    for (int y = 0; y < dibHeight_; ++y) {
        const uint8_t* row = pixels_.data() + size_t(dibHeight_ - 1 - y) * stride_;
        for (int x = 0; x < dibWidth_; ++x) {
            *out++ = row[3 * x + 2];
            *out++ = row[3 * x + 1];
            *out++ = row[3 * x];
        }
    }
}

void GEVBitmap::Draw(GEVDeviceContext& dc, const GEVRect& r, int alpha) {
    dc.set_ImageKeyColor(key_);
    if (image_) {
        dc.DrawImage(*image_, r, alpha);
    }
}

bool GEVBitmap::GetGrayPixels(uint8_t* out, const uint8_t* table) const {
    const int w = std::min(pixelWidth(), dibWidth_);
    const int h = std::min(pixelHeight(), dibHeight_);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels_.data() + size_t(y) * stride_;
        for (int x = 0; x < w; ++x) {
            const int g = (row[3 * x + 2] * 30 + row[3 * x + 1] * 59 + row[3 * x] * 11) / 100;
            *out++ = table ? table[g] : uint8_t(g);
        }
    }
    return h == pixelHeight();
}

bool GEVBitmap::GetRGBPixels(uint8_t* out) const {
    const int w = std::min(pixelWidth(), dibWidth_);
    const int h = std::min(pixelHeight(), dibHeight_);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels_.data() + size_t(y) * stride_;
        for (int x = 0; x < w; ++x) {
            *out++ = row[3 * x + 2];
            *out++ = row[3 * x + 1];
            *out++ = row[3 * x];
        }
    }
    return h == pixelHeight();
}

uint8_t* GEVBitmap::GetBits(int& bitsPerPixel, int& rowLength, int& totalSize) const {
    bitsPerPixel = 24;
    rowLength = ((pixelWidth() + 1) * 3 / 4) * 4;
    totalSize = rowLength * pixelHeight();
    const size_t room = size_t(pixelHeight() + 1) * size_t(rowLength + 4);
    auto* bits = new uint8_t[room]();
    const int copy = std::min(rowLength, stride_);
    for (int y = 0; y < std::min(pixelHeight(), dibHeight_); ++y) {
        std::memcpy(bits + size_t(y) * rowLength, pixels_.data() + size_t(y) * stride_, copy);
    }
    return bits;
}

bool GEVBitmap::SetGrayPixels(const uint8_t* gray, GrayLevels levels) {
    const bool invert = levels == GrayLevels::Inverted;
    const int w = pixelWidth();
    const int h = pixelHeight();
    const int stride = rowBytes(w);
    std::vector<uint8_t> rows(size_t(stride) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = invert ? uint8_t(~*gray) : *gray;
            ++gray;
            uint8_t* p = rows.data() + size_t(y) * stride + 3 * x;
            p[0] = p[1] = p[2] = v;
        }
    }
    return SetDIBBits(rows.data());
}

bool GEVBitmap::SetPalettePixels(const uint8_t* indexes, const uint8_t* palette) {
    const int w = pixelWidth();
    const int h = pixelHeight();
    const int stride = rowBytes(w);
    std::vector<uint8_t> rows(size_t(stride) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = palette + 3 * size_t(*indexes++);
            uint8_t* p = rows.data() + size_t(y) * stride + 3 * x;
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
        }
    }
    return SetDIBBits(rows.data());
}

bool GEVBitmap::SetDIBBits(const uint8_t* rows) {
    if (!drawing_) {
        return false;
    }
    const int w = std::min(pixelWidth(), dibWidth_);
    const int h = std::min(pixelHeight(), dibHeight_);
    const int stride = rowBytes(pixelWidth());
    for (int y = 0; y < h; ++y) {
        std::memcpy(pixels_.data() + size_t(y) * stride_, rows + size_t(y) * stride, 3 * size_t(w));
    }
    return h >= pixelHeight();
}
