/*
 * Turns the marked pixels inside a clip rectangle into one bounding box in points and joins such
 * boxes into larger regions. fromRaster and fromBitmask differ only in the pixel test they hand to
 * scan. The list's add merges a new box with those near it, and the trim methods cut away what a
 * cover hides. Merging and trimming leave emptied regions in their slots, so indexes hold until
 * compact closes the gaps.
 */
#include "pdf/doc/diff_region.h"

#include <algorithm>

#include "pdf/doc/sep_raster.h"

namespace {

// Edges that miss each other by up to half a point still count as covered in trim.
constexpr double kSlack = 0.5;

// Rounds to the nearest pixel for values from 0 up; negative ones may truncate towards 0, which
// the clamping in scan makes harmless.
int toPixel(double v) {
    return static_cast<int>(v + 0.5);
}

// Scans the pixels of a source (pixelAt(column, storage row) tells whether one is marked).
template <class Marked>
void scan(DiffRegion& r, int width, int height, const double src[4], const double clip[4],
          int minCount, Marked marked) {
    r.clear();
    if (width <= 0 || height <= 0 || src[2] <= src[0] || src[3] <= src[1])
        return;
    const double bx0 = std::max(src[0], clip[0]), by0 = std::max(src[1], clip[1]);
    const double bx1 = std::min(src[2], clip[2]), by1 = std::min(src[3], clip[3]);
    // Points per pixel: 200 pixels over 100 points give 0.5, so a clip edge 10.2 points into the
    // source falls on pixel 20.
    const double sx = (src[2] - src[0]) / width, sy = (src[3] - src[1]) / height;
    // Clamped to the source, so that a clip reaching past it reads nothing outside.
    const int c0 = std::clamp(toPixel((bx0 - src[0]) / sx), 0, width);
    const int c1 = std::clamp(toPixel((bx1 - src[0]) / sx), 0, width);
    const int r0 = std::clamp(toPixel((by0 - src[1]) / sy), 0, height);
    const int r1 = std::clamp(toPixel((by1 - src[1]) / sy), 0, height);
    if (c1 <= c0 || r1 <= r0)
        return;
    r.examined = (r1 - r0) * (c1 - c0);
    int minC = width, maxC = -1, minR = height, maxR = -1, count = 0;
    for (int row = r0; row < r1; ++row) {
        // Rows are counted from the bottom as in PDF space, but stored from the top: with height
        // 100, row 0 is storage row 99.
        const int storageRow = height - 1 - row;
        for (int col = c0; col < c1; ++col) {
            if (!marked(col, storageRow))
                continue;
            ++count;
            minC = std::min(minC, col);
            maxC = std::max(maxC, col);
            minR = std::min(minR, row);
            maxR = std::max(maxR, row);
        }
    }
    if (count == 0)
        return;
    // The box reaches the outer edges of its pixels, hence the + 1: columns 4 to 7 at 0.5 points
    // from origin 0 give 2 to 4.
    r.x0 = minC * sx + src[0];
    r.x1 = r.x0 + (maxC - minC + 1) * sx;
    r.y0 = minR * sy + src[1];
    r.y1 = r.y0 + (maxR - minR + 1) * sy;
    // Too few pixels make the region empty through its count alone; examined still tells how much
    // was looked at.
    r.count = count < minCount ? 0 : count;
}

} // namespace

void DiffRegion::fromRaster(const SepRaster& raster, const double clip[4], int low, int high,
                            int minCount) {
    if (raster.empty() || raster.channelCount() != 1) {
        clear();
        return;
    }
    const uint8_t* data = raster.data();
    const int w = raster.width();
    scan(*this, w, raster.height(), raster.box(), clip, minCount, [=](int col, int row) {
        const int v = data[size_t(row) * w + col];
        return v >= low && v <= high;
    });
}

void DiffRegion::fromBitmask(const uint8_t* mask, int width, int height, const double maskBox[4],
                             const double clip[4], int minCount) {
    if (!mask) {
        clear();
        return;
    }
    // Rows are padded to whole bytes: width 10 takes 2 bytes, and column 9 is bit 0x40 of the
    // second.
    const size_t stride = size_t(width + 7) / 8;
    scan(*this, width, height, maskBox, clip, minCount, [=](int col, int row) {
        return (mask[size_t(row) * stride + size_t(col / 8)] & (0x80 >> (col % 8))) != 0;
    });
}

bool DiffRegion::isAdjacent(const DiffRegion& other, double tx, double ty,
                            Adjacency adjacency) const {
    if (isEmpty() || other.isEmpty())
        return false;
    if (adjacency == Adjacency::SideBySide)
        return x1 - tx < other.x0 && other.x0 < x1 + tx && y0 - tx < other.y0 &&
               other.y0 < y0 + tx && y1 - ty < other.y1 && other.y1 < y1 + ty;
    // Rows 0 to 10 and 12 to 20 meet with ty 3, since 12 < 13. The comparisons are strict, so
    // touching boxes need a tolerance above 0.
    const bool vertical = other.y0 < y1 + ty && other.y1 > y0 - ty;
    const bool inside =
        (x0 - tx < other.x0 && other.x1 < x1 + tx) || (other.x0 - tx < x0 && x1 < other.x1 + tx);
    return vertical && inside;
}

// Both regions must be non-empty: a cleared one has zero coordinates and would drag the box to the
// origin. isAdjacent, which add asks first, rejects empty ones.
void DiffRegion::unite(const DiffRegion& other) {
    count += other.count;
    examined += other.examined;
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

// Cuts only when the cover spans the full width or height and reaches one end, so that the rest is
// still one rectangle. For rows 0 to 100, a cover of 0 to 30 leaves 30 to 100, while one of 30 to
// 60 changes nothing. The pixel counts are not reduced by a cut.
bool DiffRegion::trim(const DiffRegion& b) {
    const bool spansWidth = b.x0 <= x0 + kSlack && b.x1 >= x1 - kSlack;
    const bool spansHeight = b.y0 <= y0 + kSlack && b.y1 >= y1 - kSlack;
    if (spansWidth && spansHeight) {
        clear();
        return true;
    }
    if (spansWidth) {
        if (b.y0 <= y0 + kSlack && y0 < b.y1 && b.y1 < y1)
            y0 = b.y1;
        else if (b.y1 >= y1 - kSlack && y0 < b.y0 && b.y0 < y1)
            y1 = b.y0;
    } else if (spansHeight) {
        if (b.x0 <= x0 + kSlack && x0 < b.x1 && b.x1 < x1)
            x0 = b.x1;
        else if (b.x1 >= x1 - kSlack && x0 < b.x0 && b.x0 < x1)
            x1 = b.x0;
    }
    return false;
}

DiffRegionList::~DiffRegionList() = default;

bool DiffRegionList::add(const DiffRegion& r, double tx, double ty, int first) {
    // Room is made before the search, so the append below has a slot. Capacity goes 100, 200, 400.
    if (count_ == capacity_) {
        const int grown = capacity_ == 0 ? 100 : capacity_ * 2;
        auto bigger = std::make_unique<DiffRegion[]>(size_t(grown));
        std::copy(regions_.get(), regions_.get() + count_, bigger.get());
        regions_ = std::move(bigger);
        capacity_ = grown;
    }
    first = std::max(first, 0);
    int found = -1;
    // Searched from the newest region back, so the latest neighbour takes the new box.
    for (int i = count_ - 1; i >= first; --i)
        if (regions_[i].isAdjacent(r, tx, ty, DiffRegion::Adjacency::Stacked)) {
            found = i;
            break;
        }
    if (found < 0) {
        regions_[count_++] = r;
        return false;
    }
    DiffRegion& merged = regions_[found];
    merged.unite(r);
    // The grown box may now reach regions that were apart from it. Those are taken in and cleared
    // in place, as removing them would shift the indexes of the loops below.
    auto absorb = [&](int j) {
        if (merged.isAdjacent(regions_[j], tx, ty, DiffRegion::Adjacency::Stacked)) {
            merged.unite(regions_[j]);
            regions_[j].clear();
        }
    };
    for (int j = found - 1; j >= first; --j)
        absorb(j);
    for (int j = found + 1; j < count_; ++j)
        absorb(j);
    return true;
}

void DiffRegionList::compact() {
    int kept = 0;
    // kept never passes i, so no region is overwritten before it has been read.
    for (int i = 0; i < count_; ++i)
        if (!regions_[i].isEmpty())
            regions_[kept++] = regions_[i];
    for (int i = kept; i < count_; ++i)
        regions_[i].clear();
    count_ = kept;
}

bool DiffRegionList::trimBy(const DiffRegion& cover) {
    bool emptied = false;
    for (int i = 0; i < count_; ++i)
        if (!regions_[i].isEmpty() && regions_[i].trim(cover))
            emptied = true;
    return emptied;
}

// Covers act one after another on what is left, so two halves can empty a region together: 0 to 50
// cuts rows 0 to 100 down to 50 to 100, and 50 to 100 then clears it.
bool DiffRegionList::trimByList(const DiffRegionList& other) {
    bool emptied = false;
    for (int i = 0; i < other.count_; ++i)
        if (!other.regions_[i].isEmpty() && trimBy(other.regions_[i]))
            emptied = true;
    return emptied;
}

// The array and its capacity stay for the next use.
void DiffRegionList::clear() {
    for (int i = 0; i < count_; ++i)
        regions_[i].clear();
    count_ = 0;
}
