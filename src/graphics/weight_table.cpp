/*
 * Builds two-dimensional resampling weights for 32 × 32 subpixel positions, one taps × taps block
 * of fixed-point integers for each. buildWeightTable checks the request and derives the kernel's
 * parameters, then runs three steps in a fixed order on a temporary float table: fillQuadrant
 * evaluates the kernel for the upper left of each block, mirrorWeights completes it by symmetry,
 * and normalizeWeights scales it to a sum of 1 and rounds it into t.integers. The caller provides
 * t.integers with room for taps · taps · 1024 entries.
 */
#include "graphics/weight_table.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Phases sit in the middle of their step, (p + 0.5) / 32, so phases p and 31 − p add up to 1;
// mirrorWeights depends on that.
constexpr int32_t kPhases = 32;

// Sharpness 0..10 against the cubic parameter a and the jinc factor.
constexpr double kCubicA[11][2] = {{0, -3.0}, {1, -2.7}, {2, -2.4}, {3, -2.1}, {4, -1.8}, {5, -1.5},
                                   {6, -1.2}, {7, -0.9}, {8, -0.6}, {9, -0.3}, {10, -0.0}};
constexpr double kJincFactor[11][2] = {{0, 0.5}, {1, 0.6}, {2, 0.7}, {3, 0.8}, {4, 0.9}, {5, 1.0},
                                       {6, 1.2}, {7, 1.5}, {8, 2.0}, {9, 3.0}, {10, 4.0}};

// Signed distance of window row (or column) k from the sample point at phase p.
float tapDistance(int32_t n, int32_t k, int32_t p) {
    // With n = 4 and p = 0 the taps lie at 1.016, 0.016, −0.984 and −1.984. Tap n − 1 − k at phase
    // 31 − p has the same distance with opposite sign.
    return static_cast<float>(n / 2.0 - k - 1 + (p + 0.5) / kPhases);
}

size_t blockSize(int32_t n) {
    return static_cast<size_t>(n) * static_cast<size_t>(n);
}

float* blockAt(float* w, int32_t n, int32_t pr, int32_t pc) {
    return w + static_cast<size_t>(pr * kPhases + pc) * blockSize(n);
}

void fillQuadrant(WeightTable& t, int32_t m) {
    const int32_t n = t.taps;
    const double pi = 3.14159265358979323846;
    const double v = pi / (static_cast<double>(t.jincFactor) * t.jincScale);
    const double h = std::max(1.0, static_cast<double>(t.windowWidth) / 2.0);
    const double i0Beta = besselI0(t.kaiserBeta);
    for (int32_t pr = 0; pr < kPhases; ++pr) {
        for (int32_t pc = 0; pc < kPhases; ++pc) {
            float* block = blockAt(t.floats, n, pr, pc);
            for (int32_t i = 0; i < m; ++i) {
                const float r = std::fabs(tapDistance(n, i, pr));
                for (int32_t j = 0; j < m; ++j) {
                    const float c = std::fabs(tapDistance(n, j, pc));
                    float w = 0.0f;
                    if (t.kind == 2) {
                        // The wide tent of a reduction reaches blur source pixels each way.
                        const float b = t.taps > 2 ? std::max(1.0f, t.blur) : 1.0f;
                        w = std::max(0.0f, 1 - c / b) * std::max(0.0f, 1 - r / b);
                    } else if (t.kind == 3) {
                        // Dividing by the stretch widens the kernel's reach from 2 to 2 · stretch
                        // source pixels. t.blur holds the cubic's a here, stored by
                        // buildWeightTable.
                        const float st = t.stretch > 1.0f ? t.stretch : 1.0f;
                        w = cubicKernel(c / st, t.blur) * cubicKernel(r / st, t.blur);
                    } else {
                        float u = static_cast<float>(
                            std::sqrt(static_cast<double>(c) * c + static_cast<double>(r) * r));
                        const float uj = u < 1e-7f ? 1e-7f : u;
                        // J1(v·u)/u tends to v/2 at the centre; the floor on uj yields that limit
                        // instead of 0/0.
                        w = besselJ1(static_cast<float>(uj * v)) / uj;
                        // Kaiser window over a circular support.
                        double win = 0.0;
                        if (u < 1e-7f)
                            win = 1.0;
                        else if (u < h)
                            win = besselI0(static_cast<float>(t.kaiserBeta *
                                                              std::sqrt(1.0 - (u / h) * (u / h)))) /
                                  i0Beta;
                        w = static_cast<float>(w * win);
                    }
                    block[i * n + j] = w;
                }
            }
        }
    }
}

void mirrorWeights(WeightTable& t) {
    const int32_t n = t.taps;
    for (int32_t pr = 0; pr < kPhases; ++pr)
        for (int32_t pc = 0; pc < kPhases; ++pc) {
            // Copies only the left columns of the upper rows. With n = 5, rows 0 and 1 become rows
            // 4 and 3 of the opposite phase; fillQuadrant computed the middle row itself.
            const float* from = blockAt(t.floats, n, pr, pc);
            float* to = blockAt(t.floats, n, kPhases - 1 - pr, pc);
            for (int32_t i = 0; i < n / 2; ++i)
                for (int32_t j = 0; j < (n + 1) / 2; ++j)
                    to[(n - 1 - i) * n + j] = from[i * n + j];
        }
    for (int32_t pr = 0; pr < kPhases; ++pr)
        for (int32_t pc = 0; pc < kPhases; ++pc) {
            // Has to run second: it reads all n rows, including the lower left part written by the
            // first pass.
            const float* from = blockAt(t.floats, n, pr, pc);
            float* to = blockAt(t.floats, n, pr, kPhases - 1 - pc);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n / 2; ++j)
                    to[i * n + (n - 1 - j)] = from[i * n + j];
        }
}

} // namespace

int32_t normalizeWeights(WeightTable& t) {
    const int32_t n = t.taps;
    const size_t bs = blockSize(n);
    const size_t count = bs * kPhases * kPhases;
    t.minWeight = 1.0f;
    t.maxWeight = 0.0f;
    for (size_t b = 0; b < kPhases * kPhases; ++b) {
        float* block = t.floats + b * bs;
        float s = 0.0f;
        for (size_t k = 0; k < bs; ++k)
            s += block[k];
        // A sum near zero or below cannot be scaled to 1 without huge or sign-reversed weights.
        // Both error returns come before t.integers is written.
        if (s < 1e-6f)
            return kWeightEmptyBlock;
        for (size_t k = 0; k < bs; ++k) {
            block[k] /= s;
            t.minWeight = std::min(t.minWeight, block[k]);
            t.maxWeight = std::max(t.maxWeight, block[k]);
        }
    }
    int32_t shift = 1;
    if (t.minWeight < -1.0f || t.maxWeight > 1.0f) {
        // The result is a divisor, not a bit count: the smallest power of two above h, so 1.2
        // gives 2, 2.0 gives 4 and 5 gives 8.
        const float h = std::max(-t.minWeight, t.maxWeight);
        if (h >= 1024.0f)
            return kWeightTooLarge;
        shift = 2;
        while (static_cast<float>(shift) <= h)
            shift *= 2;
    }
    t.scaleShift = shift;
    for (size_t k = 0; k < count; ++k)
        t.integers[k] =
            static_cast<int32_t>(std::lround(static_cast<double>(t.floats[k]) * 32768.0 / shift));
    const int32_t target = 32768 / shift;
    for (size_t b = 0; b < kPhases * kPhases; ++b) {
        int32_t* block = t.integers + b * bs;
        int64_t sum = 0;
        for (size_t k = 0; k < bs; ++k)
            sum += block[k];
        // Rounding can move a block's sum off the target. With shift 1 the target is 32768, and a
        // gap of up to 31 goes onto one central weight; a larger one stays.
        const int64_t diff = target - sum;
        if (std::llabs(diff) >= target / 1000)
            continue;
        block[centralEntry(block, n)] += static_cast<int32_t>(diff);
    }
    return 0;
}

// Compares the four entries around the middle, 10, 9, 6 and 5 for n = 4. One of the first three
// wins only if strictly larger than the others, so a tie for the largest falls to the last. n must
// be at least 2, or b − 1 is negative.
int32_t centralEntry(const int32_t* block, int32_t n) {
    const int32_t b = n / 2;
    const int32_t idx[4] = {b * n + b, b * n + (b - 1), (b - 1) * n + b, (b - 1) * n + (b - 1)};
    for (int k = 0; k < 3; ++k) {
        bool largest = true;
        for (int o = 0; o < 4; ++o)
            if (o != k && !(block[idx[k]] > block[idx[o]]))
                largest = false;
        if (largest)
            return idx[k];
    }
    return idx[3];
}

// Expects x ≥ 0. Both pieces are 0 at x = 1, and the second is 0 again at x = 2. With a = −1.5, x
// = 0.5 gives 0.6875 and x = 1.5 gives −0.1875.
float cubicKernel(float x, float a) {
    if (x < 1.0f)
        return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2.0f)
        return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0.0f;
}

// Clamps outside the table and interpolates linearly inside, so the x column must ascend. In
// kJincFactor, 7.5 gives 1.5 + 0.5 · 0.5 = 1.75.
double interpolateTable(const double points[11][2], double x) {
    if (x <= points[0][0])
        return points[0][1];
    if (x >= points[10][0])
        return points[10][1];
    for (int k = 1; k < 11; ++k) {
        if (x <= points[k][0]) {
            const double x0 = points[k - 1][0], x1 = points[k][0];
            const double y0 = points[k - 1][1], y1 = points[k][1];
            return x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    // Reached only when x is not a number, as the comparisons above are then false.
    return points[10][1];
}

float besselI0(float x) {
    const double ax = std::fabs(static_cast<double>(x));
    if (ax < 3.75) {
        double t = ax / 3.75;
        t *= t;
        return static_cast<float>(
            1.0 + t * (3.5156229 +
                       t * (3.0899424 +
                            t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
    }
    // ax is at least 3.75 here, so t stays within 1 and the division cannot meet zero.
    const double t = 3.75 / ax;
    const double poly =
        0.39894228 +
        t * (0.01328592 +
             t * (0.00225319 +
                  t * (-0.00157565 +
                       t * (0.00916281 +
                            t * (-0.02057706 +
                                 t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    return static_cast<float>(std::exp(ax) / std::sqrt(ax) * poly);
}

float besselJ1(float x) {
    const double ax = std::fabs(static_cast<double>(x));
    if (ax < 8.0) {
        const double y = static_cast<double>(x) * x;
        const double num =
            x *
            (72362614232.0 +
             y * (-7895059235.0 +
                  y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
        const double den =
            144725228442.0 +
            y * (2300535178.0 +
                 y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
        return static_cast<float>(num / den);
    }
    const double z = 8.0 / ax;
    const double y = z * z;
    const double xx = ax - 2.356194491;
    const double p =
        1.0 +
        y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
    const double q =
        0.04687499995 +
        y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
    // Asymptotic form for large arguments, computed on ax. J1 is odd, so the sign is restored
    // below; the branch for small arguments gets it from the factor x.
    double r = std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
    if (x < 0)
        r = -r;
    return static_cast<float>(r);
}

// Returns 0 or a kWeight code. Sharpness out of range becomes 5 instead of an error; kind 4 gets
// that treatment too but then ends in kWeightNoFormula.
int32_t buildWeightTable(WeightTable& t) {
    if (t.kind >= 3 && t.kind <= 5 && (t.sharpness < 0.0f || t.sharpness > 10.0f))
        t.sharpness = 5.0f;
    if (t.phases != kPhases)
        return kWeightBadPhases;
    int32_t quadrant = 0;
    switch (t.kind) {
    case 2:
        if (t.taps < 2 || t.taps > 14 || t.taps % 2 != 0)
            return kWeightBadLinearTaps;
        quadrant = t.taps / 2;
        break;
    // Stretch 1.3 needs ceil(2.6) = 3 taps on each side, so taps must be 6; the limit of 14 allows
    // a stretch of up to 3.5.
    case 3:
        // The widened cubic of a reduction takes the window its reach needs.
        if (t.stretch > 1.0f
                ? t.taps != 2 * static_cast<int32_t>(std::ceil(2.0 * t.stretch)) || t.taps > 14
                : t.taps != 4)
            return kWeightBadCubicTaps;
        // Overwrites the caller's blur, so set it again before using the table for another kind.
        // Sharpness 5 gives a = −1.5.
        t.blur = static_cast<float>(interpolateTable(kCubicA, t.sharpness));
        quadrant = t.taps / 2;
        break;
    case 5:
        if (t.taps < 4 || t.taps > 15)
            return kWeightBadJincTaps;
        t.windowType = 4;
        t.jincFactor = 1.0f;
        t.kaiserBeta = 5.0f;
        // The window radius is half of this. For 6 taps it is 3.5, above the largest distance
        // along an axis, 2.98, while corner entries farther out become 0.
        t.windowWidth = static_cast<float>(t.taps + 1);
        t.jincScale = static_cast<float>(interpolateTable(kJincFactor, t.sharpness) * t.blur);
        quadrant = (t.taps + 1) / 2;
        break;
    default:
        return kWeightNoFormula;
    }
    const size_t count = blockSize(t.taps) * kPhases * kPhases;
    std::unique_ptr<float[]> work(new (std::nothrow) float[count]);
    if (!work)
        return kWeightNoMemory;
    t.floats = work.get();
    fillQuadrant(t, quadrant);
    mirrorWeights(t);
    const int32_t rc = normalizeWeights(t);
    // work frees the buffer on return, so t must not keep the pointer.
    t.floats = nullptr;
    return rc;
}
