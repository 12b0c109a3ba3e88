#include "pdf/layers/border_space.h"

#include <algorithm>
#include <cmath>

namespace {

// To the nearest integer, halves away from zero.
long nearest(double v) {
    return std::lround(v);
}

} // namespace

BorderStrip::BorderStrip(double start, double end)
    : start_(nearest(start * 4) * 0.25), end_(nearest(end * 4) * 0.25) {
    const long n = std::max(1L, nearest(end * 4) - nearest(start * 4) + 1);
    cells_.assign(static_cast<size_t>(n), 0);
}

double BorderStrip::cellSize() const {
    return cells_.size() > 1 ? (end_ - start_) / (cells_.size() - 1) : 0.25;
}

int BorderStrip::cellAt(double v) const {
    v = std::clamp(v, std::min(start_, end_), std::max(start_, end_));
    const long c = nearest((v - start_) / cellSize());
    return static_cast<int>(std::clamp(c, 0L, static_cast<long>(cells_.size()) - 1));
}

void BorderStrip::mark(int level, double from, double to) {
    const int first = cellAt(from), last = cellAt(to);
    for (int i = first; i <= last; ++i)
        if (cells_[i] < level)
            cells_[i] = static_cast<unsigned char>(level);
}

void BorderStrip::smooth() {
    const size_t n = cells_.size();
    if (n > 2 && cells_[1] != cells_[0] && cells_[1] == cells_[2])
        cells_[0] = cells_[1];
    for (size_t i = 1; i + 1 < n; ++i)
        if (cells_[i] != cells_[i - 1] && cells_[i] != cells_[i + 1] &&
            cells_[i - 1] == cells_[i + 1])
            cells_[i] = cells_[i - 1];
    if (n >= 3 && cells_[n - 2] != cells_[n - 1] && cells_[n - 2] == cells_[n - 3])
        cells_[n - 1] = cells_[n - 2];
}

int BorderStrip::countChanges() const {
    if (cells_.size() < 2)
        return 1;
    int runs = 1;
    for (size_t i = 1; i < cells_.size(); ++i)
        if (cells_[i] != cells_[i - 1])
            ++runs;
    return runs;
}

int BorderStrip::findRuns(int level, double from, double to, int capacity,
                          double* intervals) const {
    const int first = cellAt(from), last = cellAt(to);
    if (first > last)
        return 0;
    const double size = cellSize();
    int found = 0, i = first;
    while (found < capacity && i <= last) {
        while (i <= last && cells_[i] != level)
            ++i;
        if (i > last)
            break;
        const int runStart = i;
        while (i + 1 <= last && cells_[i + 1] == level)
            ++i;
        if (runStart < last) {
            intervals[2 * found] = runStart * size + start_;
            intervals[2 * found + 1] = i * size + start_;
            ++found;
        }
        ++i;
    }
    if (found > 0) {
        if (intervals[0] - from < size)
            intervals[0] = from;
        if (to - intervals[2 * found - 1] < size)
            intervals[2 * found - 1] = to;
    }
    return found;
}

int BorderStrip::countRunsOf(int level) const {
    int runs = 0;
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i] == level && (i == 0 || cells_[i - 1] != level))
            ++runs;
    return runs;
}

BorderSpace::BorderSpace(const double inner[4], const double outer[4])
    : strips_{BorderStrip(inner[1], inner[3]), BorderStrip(inner[0], inner[2]),
              BorderStrip(inner[1], inner[3]), BorderStrip(inner[0], inner[2])} {
    std::copy(inner, inner + 4, inner_);
    std::copy(outer, outer + 4, outer_);
}

void BorderSpace::mark(int side, int level, double from, double to) {
    if (side >= 0 && side <= 3)
        strips_[side].mark(level, from, to);
}

void BorderSpace::prepare() {
    capacity_ = 0;
    for (BorderStrip& s : strips_) {
        s.smooth();
        capacity_ = std::max(capacity_, s.countChanges());
    }
    rects_.assign(static_cast<size_t>(capacity_) * 4, 0);
    intervals_.assign(static_cast<size_t>(capacity_) * 2, 0);
}

const double* BorderSpace::getFreeRects(int side, int level, double from, double to, double depth,
                                        int* count, RunEnds ends) {
    const double at = side >= 0 && side <= 3 ? inner_[side] : 0;
    return getRectsInBand(side, level, from, to, at - depth / 2, at + depth / 2, count, ends);
}

const double* BorderSpace::getRectsInBand(int side, int level, double from, double to, double low,
                                          double high, int* count, RunEnds ends) {
    const bool snap = ends == RunEnds::Snapped;
    *count = 0;
    if (side < 0 || side > 3 || capacity_ == 0)
        return rects_.data();
    const int n = strips_[side].findRuns(level, from, to, capacity_, intervals_.data());
    const bool horizontal = side == 1 || side == 3;
    for (int i = 0; i < n; ++i) {
        double* r = &rects_[4 * i];
        const double a = intervals_[2 * i], b = intervals_[2 * i + 1];
        if (horizontal) {
            r[0] = a, r[1] = low, r[2] = b, r[3] = high;
        } else {
            r[0] = low, r[1] = a, r[2] = high, r[3] = b;
        }
    }
    if (horizontal && snap && n > 0) {
        // A run that comes close to a corner continues to the outer box.
        if (rects_[0] < inner_[0] + 0.9 * (inner_[0] - outer_[0]))
            rects_[0] = outer_[0];
        double& right = rects_[4 * (n - 1) + 2];
        if (right > inner_[2] - 0.9 * (outer_[2] - inner_[2]))
            right = outer_[2];
    }
    *count = n;
    return rects_.data();
}

int BorderSpace::countRuns(int level) const {
    int runs = 0;
    for (const BorderStrip& s : strips_)
        runs += s.countRunsOf(level);
    return runs;
}
