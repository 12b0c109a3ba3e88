/*
 * Setting the automatic tolerances walks the current contour at growing step lengths, takes the
 * mean turning at each length, and reads from that curve the length at which pixel noise fades and
 * the curvature that remains. The four fitting tolerances derived from this go into the shared
 * work record, so the contour must be loaded there first. The output transform is independent of
 * it: it keeps its offsets, rotation and bounds in the caller's frame, set up on contour 0 and
 * used by the later ones.
 */
#include "graphics/trace_tolerance.h"

#include <algorithm>
#include <cmath>

void meanTurningAngle(TurningScale& scale) {
    TraceWork& w = traceWork();
    const ContourAnchor limit{0, w.lastPoint};
    ContourAnchor at{0, 0};
    double x = w.points[0].x, y = w.points[0].y;
    double sum = 0, previous = 0;
    int32_t count = 0, steps = 0;
    while (true) {
        const double fromX = x, fromY = y;
        // Mode 1 measures the straight distance from the last position, so each step is a chord; a
        // short last step at the contour's end is not counted.
        const double reached = stepAlongContour(1, limit, at, x, y, scale.step);
        if (reached < 1.0)
            break;
        const double dx = x - fromX, dy = y - fromY;
        if (std::hypot(dx, dy) <= 1e-7)
            continue;
        const double direction = safeDirection(dy, dx);
        if (steps++ > 0) {
            sum += std::fabs(angleDiff(direction, previous));
            ++count;
        }
        previous = direction;
    }
    scale.turning = count ? sum / count : 0;
}

namespace {

// Two chords of one circle that turn by the angle t have the length 2 R sin(t / 2), solved here
// for R. Step 6 with a turn of 60 degrees gives 6 / (2 * 0.5) = 6; 1e12 stands for straight.
double radiusAt(const TurningScale& s) {
    const double c = std::cos((kTracePi - s.turning) / 2);
    return c > 1e-12 ? s.step / (2 * c) : 1e12;
}

} // namespace

void estimateAutoTolerances(double length, double& deviation, double& noiseLength, double& radius) {
    std::vector<TurningScale> scales;
    // At least one scale is made. A length of 400 gives the steps 6, 9 and 13.5; a fourth, 20.25,
    // needs a length above 405, and with fewer than four e stays at 6.
    for (double s = 6; scales.empty() || s < length / 20; s *= 1.5) {
        TurningScale t;
        t.step = s;
        meanTurningAngle(t);
        scales.push_back(t);
    }
    const int32_t count = static_cast<int32_t>(scales.size());
    auto turn = [&](int32_t k) { return scales[static_cast<size_t>(k)].turning; };
    auto step = [&](int32_t k) { return scales[static_cast<size_t>(k)].step; };
    double e = scales[0].step;
    if (count > 3) {
        // Starts near the middle scale and goes downhill to a local minimum of the turning, first
        // tried toward longer steps, otherwise toward shorter ones.
        int32_t u = count == 4 ? 3 : (count + 1) / 2;
        bool down = false;
        if (turn(u) <= turn(u - 1)) {
            while (u < count - 2 && turn(u + 1) < turn(u))
                ++u;
        } else {
            down = true;
            --u;
            while (u > 0 && turn(u - 1) < turn(u))
                --u;
        }
        if (down && u <= 1 && turn(0) < turn(std::min(1, count - 1))) {
            // The turning keeps rising from the smallest scale: follow the slopes upward.
            double reference = 1000;
            e = 0.5 * (step(count - 2) + step(count - 1));
            for (int32_t k = 0; k + 1 < count; ++k) {
                // The first slope replaces the reference of 1000; the first later one that exceeds
                // its predecessor by 1e-4 or more ends the search at its interval's middle.
                const double slope = (turn(k + 1) - turn(k)) / (step(k + 1) - step(k));
                if (slope < reference + 1e-4) {
                    reference = slope;
                    continue;
                }
                e = 0.5 * (step(k) + step(k + 1));
                break;
            }
        } else {
            e = step(u);
            // Only a strict valley of five scales is refined by a parabola, and the vertex counts
            // only inside their range.
            if (u >= 2 && u + 2 < count && turn(u - 1) > turn(u) && turn(u - 2) > turn(u - 1) &&
                turn(u + 1) > turn(u) && turn(u + 2) > turn(u + 1)) {
                double us[5], vs[5];
                for (int32_t k = 0; k < 5; ++k) {
                    us[k] = step(u - 2 + k);
                    vs[k] = turn(u - 2 + k);
                }
                double c0, c1, c2, mean, residual;
                if (regressParabola(us, vs, 5, c0, c1, c2, mean, residual) && c2 != 0) {
                    const double vertex = mean - c1 / (2 * c2);
                    if (vertex > step(u - 2) && vertex < step(u + 2))
                        e = vertex;
                }
            }
        }
    }
    noiseLength = 1.25 * e;
    int32_t j = 0;
    while (j < count - 1 && step(j) < 1.25 * e)
        ++j;
    radius = radiusAt(scales[static_cast<size_t>(j)]);
    double slope =
        j > 0 ? (radius - radiusAt(scales[static_cast<size_t>(j - 1)])) / (step(j) - step(j - 1))
              : radius / step(0);
    // The radius follows the longer scales while its growth per unit of step keeps falling.
    for (int32_t k = j + 1; k < count; ++k) {
        const double rk = radiusAt(scales[static_cast<size_t>(k)]);
        const double s =
            (rk - radiusAt(scales[static_cast<size_t>(k - 1)])) / (step(k) - step(k - 1));
        if (!(s < slope))
            break;
        slope = s;
        radius = rk;
    }
    auto dev = [&](int32_t v) { return (2 * std::sin(turn(v)) - step(v) / radius) * step(v); };
    // An odd j has its half between two scales, 3 giving 1.5, which is why only then the upper
    // neighbour is averaged in.
    const int32_t v = j / 2;
    deviation = dev(v);
    if (v >= 1 && dev(v - 1) > deviation)
        deviation = dev(v - 1);
    else if (v + 1 < count && dev(v + 1) > deviation && j % 2 == 1)
        deviation = 0.5 * (dev(v) + dev(v + 1));
}

void setAutoTolerances(double length) {
    TraceWork& w = traceWork();
    double deviation, noise, radius;
    estimateAutoTolerances(length, deviation, noise, radius);
    w.minLength = std::max(noise, 7.2);
    w.tolerance = std::clamp(2 * deviation, 0.0646 * w.minLength + 3.53, 0.5 * w.minLength);
    w.tolerance = std::max(w.tolerance, 4.0);
    // On a circle of radius h a chord whose arc rises t above it is 2 sqrt(2 t h - t * t) long,
    // real only for h > t / 2. With h 20 and t 4 that is 24, stretched by 1.2 to 28.8.
    const double h = 2 * radius, t = w.tolerance;
    double line = 0;
    if (h > t / 2)
        line = 2 * std::sqrt(std::max(0.0, 2 * t * h - t * t)) * std::min(1.4, 1 + 0.01 * h);
    w.lineLength = std::max(line, t);
    w.cornerAngle = 0.7853881850000001;
}

void transformOutlinePoints(TraceResultFrame& f, OutlinePoint* points, int32_t count, double scaleX,
                            double scaleY, int32_t contourIndex) {
    // Contour 0 must come first, as the later ones reuse its offsets and rotation. The scales act
    // on the origin alone, not on the points.
    if (contourIndex == 0) {
        f.minX = f.minY = 2147483647.0;
        f.maxX = f.maxY = -2147483648.0;
        f.offsetX = f.originX * scaleX;
        f.offsetY = f.originY * scaleY;
        f.sine = std::sin((f.angle + 270) * 0.017453293);
        f.cosine = std::cos((f.angle + 270) * 0.017453293);
    }
    // Angle 0 swaps the axes, (3, 5) becoming (5, 3) before the offset, while the rotation below
    // would give (5, -3) there.
    const bool exchange = std::fabs(f.angle) < 1e-7;
    for (int32_t k = 0; k < count; ++k) {
        OutlinePoint& p = points[k];
        const double x = p.x, y = p.y;
        if (exchange) {
            p.x = y + f.offsetX;
            p.y = x + f.offsetY;
        } else {
            p.x = x * f.cosine - y * f.sine + f.offsetX;
            p.y = y * f.cosine + x * f.sine + f.offsetY;
        }
        f.minX = std::min(f.minX, p.x);
        f.maxX = std::max(f.maxX, p.x);
        f.minY = std::min(f.minY, p.y);
        f.maxY = std::max(f.maxY, p.y);
    }
    const double width = f.maxX - f.minX;
    const double b[8] = {width, 0, width, 0, f.minX, f.maxX, f.minY, f.maxY};
    std::copy(b, b + 8, f.bounds);
}
