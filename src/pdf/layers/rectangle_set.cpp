/*
 * Keeps a list of opaque boxes clipped to one area and tells from it whether a further box is
 * hidden or met. add drops slivers and boxes that lie inside a stored one, joins the box with a
 * neighbour that completes a rectangle, and puts the result in place of the boxes it contains.
 * covers and intersects clip their box to the same area first, so what lies outside it does not
 * count.
 */
#include "pdf/layers/rectangle_set.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"

namespace {

constexpr double kTol = 0.01;

// A box wholly outside the area comes out inverted, with a negative width or height; the size test
// in add rejects it as long as minimumSize is not negative.
void clip(double r[4], const RectangleSet::Rect& area) {
    r[0] = std::max(r[0], area[0]);
    r[1] = std::max(r[1], area[1]);
    r[2] = std::min(r[2], area[2]);
    r[3] = std::min(r[3], area[3]);
}

bool near(double a, double b, double t) {
    return std::fabs(a - b) <= t;
}

} // namespace

bool isAdjacentRect(const double rect[4], const double other[4], double tolerance) {
    const bool sameX = near(rect[0], other[0], tolerance) && near(rect[2], other[2], tolerance);
    const bool sameY = near(rect[1], other[1], tolerance) && near(rect[3], other[3], tolerance);
    return (sameX && (near(rect[3], other[1], tolerance) || near(other[3], rect[1], tolerance))) ||
           (sameY && (near(rect[2], other[0], tolerance) || near(other[2], rect[0], tolerance)));
}

RectangleSet::RectangleSet(const double area[4], int capacity)
    : area_{area[0], area[1], area[2], area[3]}, capacity_(capacity > 0 ? capacity : 100) {
    rects_.reserve(static_cast<size_t>(capacity_));
}

void RectangleSet::grow(int n) {
    capacity_ += n;
    rects_.reserve(static_cast<size_t>(capacity_));
}

void RectangleSet::removeAt(int index) {
    rects_.erase(rects_.begin() + index);
}

void RectangleSet::add(const double in[4], double minimumSize) {
    double box[4] = {in[0], in[1], in[2], in[3]};
    clip(box, area_);
    if (box[2] - box[0] <= minimumSize || box[3] - box[1] <= minimumSize)
        return;
    for (const Rect& r : rects_)
        if (box[0] + kTol >= r[0] && box[1] + kTol >= r[1] && r[2] >= box[2] - kTol &&
            r[3] >= box[3] - kTol)
            return;
    // At most one neighbour is joined: a new 0 5 10 9 beside a stored 0 0 10 5 becomes 0 0 10 9,
    // which then replaces the stored half below.
    for (const Rect& r : rects_) {
        if (isAdjacentRect(box, r.data(), kTol)) {
            UniteRect(box, r.data());
            break;
        }
    }
    auto contains = [&box](const Rect& r) {
        return box[0] <= r[0] + kTol && box[1] <= r[1] + kTol && box[2] >= r[2] - kTol &&
               box[3] >= r[3] - kTol;
    };
    for (size_t i = 0; i < rects_.size(); ++i) {
        if (!contains(rects_[i]))
            continue;
        rects_[i] = {box[0], box[1], box[2], box[3]};
        // Backwards, so that a removal does not shift boxes still to be tested; those before i
        // were already found not contained.
        for (size_t j = rects_.size(); j-- > i + 1;)
            if (contains(rects_[j]))
                removeAt(static_cast<int>(j));
        return;
    }
    if (count() >= capacity_)
        grow(capacity_);
    rects_.push_back({box[0], box[1], box[2], box[3]});
}

bool RectangleSet::covers(const double in[4], double t) const {
    double r[4] = {in[0], in[1], in[2], in[3]};
    clip(r, area_);
    for (const Rect& s : rects_) {
        if (r[0] + t >= s[0] && r[1] + t >= s[1] && s[2] >= r[2] - t && s[3] >= r[3] - t)
            return true;
        // A stored box across the full width hides the bottom or top strip, and the query shrinks
        // to the rest. With 0 0 10 4 and 0 3 10 10 stored, the query 0 0 10 10 becomes 0 4 10 10,
        // which the second box contains.
        if (s[0] <= r[0] + kTol && s[2] >= r[2] - kTol) {
            if (s[1] <= r[1] + kTol && s[3] > r[1] && s[3] < r[3])
                r[1] = s[3];
            else if (s[3] >= r[3] - kTol && s[1] > r[1] && s[1] < r[3])
                r[3] = s[1];
        } else if (s[1] <= r[1] + kTol && s[3] >= r[3] - kTol) {
            if (s[0] <= r[0] + kTol && s[2] > r[0] && s[2] < r[2])
                r[0] = s[2];
            else if (s[2] >= r[2] - kTol && s[0] > r[0] && s[0] < r[2])
                r[2] = s[0];
        }
    }
    return false;
}

bool RectangleSet::intersects(const double in[4], double margin) const {
    double b[4] = {in[0], in[1], in[2], in[3]};
    clip(b, area_);
    for (const Rect& r : rects_)
        if (r[0] <= b[2] - margin && r[2] >= b[0] + margin && r[1] <= b[3] - margin &&
            r[3] >= b[1] + margin)
            return true;
    return false;
}
