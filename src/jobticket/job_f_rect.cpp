/*
 * Does integer arithmetic on micrometre points and rectangles and converts them to and from JDF
 * points. Methods that change an object work in place and return a copy, so altering the returned
 * value leaves the object itself alone. Widths and converted lengths saturate at the 32-bit
 * limits, while adding points wraps.
 */
#include "jobticket/job_f_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

JobFPoint JobFPoint::assign(const JobFPoint& other) {
    x = other.x;
    y = other.y;
    return *this;
}

JobFPoint JobFPoint::add(const JobFPoint& other) {
    // Wraps like the 32-bit arithmetic it stands for, without undefined behaviour.
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(other.x));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(other.y));
    return *this;
}

JobFRect JobFRect::assign(const JobFRect& other) {
    if (lowerLeft.x != other.lowerLeft.x || lowerLeft.y != other.lowerLeft.y ||
        upperRight.x != other.upperRight.x || upperRight.y != other.upperRight.y) {
        lowerLeft = other.lowerLeft;
        upperRight = other.upperRight;
    }
    return *this;
}

// Subtracts in 64 bits because two 32-bit corners can lie further apart than int32_t holds: from
// -2000000000 to 2000000000 the result is capped at 2147483647.
int32_t JobFRect::width() const {
    int64_t w = int64_t{upperRight.x} - lowerLeft.x;
    return w > 0 ? static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)) : 0;
}

int32_t JobFRect::height() const {
    int64_t h = int64_t{upperRight.y} - lowerLeft.y;
    return h > 0 ? static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX)) : 0;
}

// Tests equality only, so a rectangle with reversed corners is not empty although its width() is
// 0.
bool JobFRect::isEmpty() const {
    return lowerLeft.x == upperRight.x || lowerLeft.y == upperRight.y;
}

// Both differences are taken, with their signs, before the corner moves: (10, 20)-(110, 70)
// becomes (10, 20)-(60, 120).
JobFPoint JobFRect::swapWidthHeight() {
    const int64_t w = int64_t{upperRight.x} - lowerLeft.x;
    const int64_t h = int64_t{upperRight.y} - lowerLeft.y;
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    upperRight = JobFPoint(clamp(lowerLeft.x + h), clamp(lowerLeft.y + w));
    return upperRight;
}

// An empty rectangle still counts: a default one at (0, 0) draws the union to the origin.
JobFRect JobFRect::unite(const JobFRect& o) {
    lowerLeft.x = std::min(lowerLeft.x, o.lowerLeft.x);
    lowerLeft.y = std::min(lowerLeft.y, o.lowerLeft.y);
    upperRight.x = std::max(upperRight.x, o.upperRight.x);
    upperRight.y = std::max(upperRight.y, o.upperRight.y);
    return *this;
}

int32_t pointsToMicrometres(double points) {
    // Adding a half before the cast rounds positive lengths: 1 point is 352.78, becomes 353.28 and
    // is cut to 353.
    double v = points * 25400.0 / 72.0 + 0.5;
    if (!(v > -2147483648.0))
        return INT32_MIN; // also NaN
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

double micrometresToPoints(int32_t micrometres) {
    return micrometres * 72.0 / 25400.0;
}

JobFRect toJobFRect(const JDF::JDFRectangle& r) {
    return JobFRect(JobFPoint(pointsToMicrometres(r.GetLlx()), pointsToMicrometres(r.GetLly())),
                    JobFPoint(pointsToMicrometres(r.GetUrx()), pointsToMicrometres(r.GetUry())));
}

JDF::JDFRectangle toJDFRectangle(const JobFRect& r) {
    return JDF::JDFRectangle(micrometresToPoints(r.lowerLeft.x), micrometresToPoints(r.lowerLeft.y),
                             micrometresToPoints(r.upperRight.x),
                             micrometresToPoints(r.upperRight.y));
}

JDF::JDFXYPair swapXYPair(const JDF::JDFXYPair& p) {
    return JDF::JDFXYPair(p.GetY(), p.GetX());
}
