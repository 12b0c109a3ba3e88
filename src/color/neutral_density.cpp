/*
 * Turns tints into neutral densities ink by ink and adds them up; the four-ink sum is the general
 * one with a count of 4.
 */
#include "color/neutral_density.h"

#include <cmath>

double inkNeutralDensity(double tint, double fullDensity) {
    // Values outside 0..1 would take the logarithm of a non-positive number.
    const double v = tint < 0 ? 0 : tint > 1 ? 1 : tint;
    // A negative density counts as 0, which makes the result 0 at every tint.
    const double density = fullDensity < 0 ? 0 : fullDensity;
    return -1.7 * std::log10(1 - (1 - std::pow(10.0, -0.6 * density)) * v);
}

double neutralDensity(int count, const double* values, const double* densities) {
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += inkNeutralDensity(values[i], densities[i]);
    return sum;
}

double cmykNeutralDensity(const double cmyk[4], const double densities[4]) {
    return neutralDensity(4, cmyk, densities);
}
