// Positions and rectangles of the job-ticket code in whole micrometres (one point is
// 25400/72 micrometres), with the conversions from and to the points of JDF rectangles. The
// arithmetic is plain 32-bit; the conversions round once, when points become micrometres.
#pragma once

#include <cstdint>

#include "jdf/jdf_number_list.h"

class JobFPoint {
public:
    JobFPoint() = default;
    JobFPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    JobFPoint(const JobFPoint&) = default;
    JobFPoint& operator=(const JobFPoint&) = default;
    virtual ~JobFPoint() = default;

    // Copies other into this point; returns a copy of this point.
    JobFPoint assign(const JobFPoint& other);
    // Adds other to this point in place; returns a copy of the sum.
    JobFPoint add(const JobFPoint& other);
    // The same in-place addition as add: moves this point by a distance.
    JobFPoint offset(const JobFPoint& other) { return add(other); }

    int32_t x = 0;
    int32_t y = 0;
};

// Not normalised: upperRight may lie left of or below lowerLeft.
class JobFRect {
public:
    JobFRect() = default;
    JobFRect(const JobFPoint& ll, const JobFPoint& ur) : lowerLeft(ll), upperRight(ur) {}
    JobFRect(const JobFRect&) = default;
    JobFRect& operator=(const JobFRect&) = default;
    virtual ~JobFRect() = default;

    JobFRect assign(const JobFRect& other);
    // upperRight.x - lowerLeft.x when positive, else 0; height likewise.
    int32_t width() const;
    int32_t height() const;
    // The two corners share an x or a y.
    bool isEmpty() const;
    // Exchanges width and height about the lower-left corner; returns the new upper right.
    JobFPoint swapWidthHeight();
    // The smallest rectangle holding both (smallest lower left, largest upper right).
    JobFRect unite(const JobFRect& other);

    JobFPoint lowerLeft;
    JobFPoint upperRight;
};

// Points to micrometres: (int)(v * 25400 / 72 + 0.5), truncated toward zero; the result is
// clamped to the 32-bit range (a hostile ticket's number does not overflow).
int32_t pointsToMicrometres(double points);
double micrometresToPoints(int32_t micrometres);
JobFRect toJobFRect(const JDF::JDFRectangle& r);
JDF::JDFRectangle toJDFRectangle(const JobFRect& r);
// The pair with x and y exchanged.
JDF::JDFXYPair swapXYPair(const JDF::JDFXYPair& p);
