#include "marks/barcode_bitmap.h"

#include <algorithm>

BarcodeBitmap::BarcodeBitmap(int width, int height, bool fill)
    : width_(width), height_(height),
      rows_(size_t(height), std::vector<uint8_t>(size_t((width + 7) / 8), fill ? 0xFF : 0x00)) {}

void BarcodeBitmap::Set(int column, int row, bool dark) {
    uint8_t& b = rows_[size_t(row)][size_t(column / 8)];
    const uint8_t mask = uint8_t(0x80 >> (column % 8));
    b = dark ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void BarcodeBitmap::Fill(bool dark) {
    for (auto& r : rows_)
        std::fill(r.begin(), r.end(), dark ? 0xFF : 0x00);
}

void BarcodeBitmap::SetRow(int row, int first, int last, bool dark) {
    for (int c = first; c <= last; ++c)
        Set(c, row, dark);
}

void BarcodeBitmap::SetColumn(int column, int first, int last, bool dark) {
    for (int r = first; r <= last; ++r)
        Set(column, r, dark);
}

void BarcodeBitmap::SetRect(int firstColumn, int lastColumn, int firstRow, int lastRow, bool dark) {
    for (int r = firstRow; r <= lastRow; ++r)
        SetRow(r, firstColumn, lastColumn, dark);
}

void BarcodeBitmap::InsertColumn(int column, bool dark) {
    for (int r = 0; r < height_; ++r) {
        for (int c = width_ - 1; c > column; --c)
            Set(c, r, Get(c - 1, r));
        Set(column, r, dark);
    }
}

void BarcodeBitmap::InsertRow(int row, bool dark) {
    std::vector<uint8_t> last = std::move(rows_.back());
    rows_.pop_back();
    std::fill(last.begin(), last.end(), dark ? 0xFF : 0x00);
    rows_.insert(rows_.begin() + row, std::move(last));
}

void BarcodeBitmap::Resize(int width, int height, bool fill) {
    const size_t newBytes = size_t((width + 7) / 8);
    for (auto& r : rows_) {
        if (newBytes > r.size())
            r.resize(newBytes, fill ? 0xFF : 0x00);
    }
    if (width > width_) {
        const int oldWidth = width_;
        width_ = width;
        for (int r = 0; r < height_; ++r)
            for (int c = oldWidth; c < width; ++c)
                Set(c, r, fill);
    }
    if (height > height_)
        rows_.resize(size_t(height), std::vector<uint8_t>(newBytes, fill ? 0xFF : 0x00));
    else
        rows_.resize(size_t(height));
    width_ = width;
    height_ = height;
}
