/*
 * Edits a bit matrix kept as one byte vector per row: single modules, lines and rectangles all end
 * in Set, while whole rows are filled by bytes, padding bits included. Columns and rows are not
 * range-checked, so callers must stay inside the size.
 */
#include "marks/barcode_bitmap.h"

#include <algorithm>

namespace {

uint8_t byteOf(BarcodeBitmap::Module module) {
    return module == BarcodeBitmap::Module::Dark ? 0xFF : 0x00;
}

} // namespace

BarcodeBitmap::BarcodeBitmap(int width, int height, Module fill)
    : width_(width), height_(height),
      rows_(size_t(height), std::vector<uint8_t>(size_t((width + 7) / 8), byteOf(fill))) {}

void BarcodeBitmap::Set(int column, int row, Module module) {
    const bool dark = module == Module::Dark;
    uint8_t& b = rows_[size_t(row)][size_t(column / 8)];
    // Column 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20.
    const uint8_t mask = uint8_t(0x80 >> (column % 8));
    b = dark ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void BarcodeBitmap::Fill(Module module) {
    for (auto& r : rows_)
        std::fill(r.begin(), r.end(), byteOf(module));
}

void BarcodeBitmap::SetRow(int row, int first, int last, Module module) {
    for (int c = first; c <= last; ++c)
        Set(c, row, module);
}

void BarcodeBitmap::SetColumn(int column, int first, int last, Module module) {
    for (int r = first; r <= last; ++r)
        Set(column, r, module);
}

void BarcodeBitmap::SetRect(int firstColumn, int lastColumn, int firstRow, int lastRow,
                            Module module) {
    for (int r = firstRow; r <= lastRow; ++r)
        SetRow(r, firstColumn, lastColumn, module);
}

void BarcodeBitmap::InsertColumn(int column, Module module) {
    for (int r = 0; r < height_; ++r) {
        // Runs from the right so that each module is read before it is overwritten; the width
        // stays, so the last column is lost.
        for (int c = width_ - 1; c > column; --c)
            Set(c, r, moduleOf(Get(c - 1, r)));
        Set(column, r, module);
    }
}

void BarcodeBitmap::InsertRow(int row, Module module) {
    // The bottom row drops out and its buffer is reused for the new row, so the height stays.
    std::vector<uint8_t> last = std::move(rows_.back());
    rows_.pop_back();
    std::fill(last.begin(), last.end(), byteOf(module));
    rows_.insert(rows_.begin() + row, std::move(last));
}

void BarcodeBitmap::Resize(int width, int height, Module fill) {
    const size_t newBytes = size_t((width + 7) / 8);
    for (auto& r : rows_) {
        if (newBytes > r.size())
            r.resize(newBytes, byteOf(fill));
    }
    // The byte fill above misses new columns inside the old last byte: widths 10 and 12 both need
    // 2 bytes, so the new columns are set singly.
    if (width > width_) {
        const int oldWidth = width_;
        width_ = width;
        for (int r = 0; r < height_; ++r)
            for (int c = oldWidth; c < width; ++c)
                Set(c, r, fill);
    }
    if (height > height_)
        rows_.resize(size_t(height), std::vector<uint8_t>(newBytes, byteOf(fill)));
    else
        rows_.resize(size_t(height));
    width_ = width;
    height_ = height;
}
