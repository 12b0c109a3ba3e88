// DiffRegion and DiffRegionList: the boxes in which two page renderings differ, found cell by
// cell in a difference raster or a one-bit mask and merged into larger regions. Coordinates are
// PDF points of the compared page, origin lower left.
#pragma once

#include <cstdint>
#include <memory>

class SepRaster;

struct DiffRegion {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t count = 0;    // marked pixels; 0 or less: empty, takes part in nothing
    int32_t examined = 0; // pixels looked at to find it

    DiffRegion() = default;
    void clear() { *this = DiffRegion(); }
    void assign(const DiffRegion& other) { *this = other; }
    bool isEmpty() const { return count <= 0; }

    // The bounding box of the pixels of a one-channel raster inside the clip rectangle (x0, y0,
    // x1, y1) whose value lies in low..high; empty with fewer than minCount such pixels.
    void fromRaster(const SepRaster& raster, const double clip[4], int low, int high, int minCount);
    // The same for the set pixels of a one-bit mask (rows of (width + 7) / 8 bytes, top row
    // first, leftmost pixel in the high bit) covering maskBox.
    void fromBitmask(const uint8_t* mask, int width, int height, const double maskBox[4],
                     const double clip[4], int minCount);

    // Stacked: other meets this region's rows (within ty) and one holds the other's columns (within
    // tx). SideBySide: other starts at this region's right edge with the same top and bottom.
    enum class Adjacency : bool { Stacked, SideBySide };
    bool isAdjacent(const DiffRegion& other, double tx, double ty, Adjacency adjacency) const;
    void unite(const DiffRegion& other);
    // Removes what the cover hides; true when this region became empty.
    bool trim(const DiffRegion& cover);
};

class DiffRegionList {
public:
    DiffRegionList() = default;
    DiffRegionList(const DiffRegionList&) = delete;
    DiffRegionList& operator=(const DiffRegionList&) = delete;
    ~DiffRegionList();

    // Merges the region into the list (regions before index first take no part) or appends a
    // copy; true when merged.
    bool add(const DiffRegion& region, double tx, double ty, int first);
    // Drops the empty regions, keeping the order of the others.
    void compact();
    bool trimBy(const DiffRegion& cover);
    bool trimByList(const DiffRegionList& other);
    void clear();

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    const DiffRegion& at(int i) const { return regions_[i]; }

private:
    std::unique_ptr<DiffRegion[]> regions_;
    int capacity_ = 0;
    int count_ = 0;
};
