// The module matrix of a two-dimensional symbol: rows of packed bits, most significant bit
// first, 1 for a dark module; row 0 is the top row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BarcodeBitmap {
public:
    // A module light (0) or dark (1).
    enum class Module : bool { Light, Dark };
    static Module moduleOf(bool dark) { return dark ? Module::Dark : Module::Light; }

    BarcodeBitmap(int width, int height, Module fill);
    BarcodeBitmap(const BarcodeBitmap& other) = default;
    BarcodeBitmap& operator=(const BarcodeBitmap& other) = default;
    virtual ~BarcodeBitmap() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return (width_ + 7) / 8; }
    const uint8_t* row(int r) const { return rows_[size_t(r)].data(); }

    bool Get(int column, int row) const {
        return (rows_[size_t(row)][size_t(column / 8)] >> (7 - column % 8)) & 1;
    }
    void Set(int column, int row, Module module);
    void Fill(Module module);
    void SetRow(int row, int first, int last, Module module);
    void SetColumn(int column, int first, int last, Module module);
    void SetRect(int firstColumn, int lastColumn, int firstRow, int lastRow, Module module);
    void InsertColumn(int column, Module module);
    void InsertRow(int row, Module module);
    void Resize(int width, int height, Module fill);

private:
    int width_;
    int height_;
    std::vector<std::vector<uint8_t>> rows_;
};
