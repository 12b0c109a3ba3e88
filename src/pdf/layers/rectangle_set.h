// RectangleSet: boxes (x0 y0 x1 y1, points) of opaque rectangular objects within an area,
// asked whether another box is covered by them or meets one of them. Touching rectangles that
// together form a rectangle are united as they are added.
#pragma once

#include <array>
#include <vector>

class RectangleSet {
public:
    using Rect = std::array<double, 4>;

    // capacity 0 or less: 100.
    RectangleSet(const double area[4], int capacity);

    void add(const double box[4], double minimumSize);
    bool covers(const double box[4], double tolerance) const;
    bool intersects(const double box[4], double margin) const;
    void grow(int n);
    void removeAt(int index);

    int count() const { return static_cast<int>(rects_.size()); }
    int capacity() const { return capacity_; }
    const Rect& at(int i) const { return rects_[i]; }

private:
    Rect area_;
    std::vector<Rect> rects_;
    int capacity_;
};

// Equal x-extent and touching in y, or equal y-extent and touching in x (within tolerance).
bool isAdjacentRect(const double rect[4], const double other[4], double tolerance);
