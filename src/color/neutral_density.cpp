#include "color/neutral_density.h"

#include <cmath>

double neutralDensity(int count, const double* values, const double* densities) {
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        // Values outside 0..1 would take the logarithm of a non-positive number.
        double v = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
        double d = densities[i] < 0 ? 0 : densities[i];
        sum += -1.7 * std::log10(1 - (1 - std::pow(10.0, -0.6 * d)) * v);
    }
    return sum;
}

double cmykNeutralDensity(const double cmyk[4], const double densities[4]) {
    return neutralDensity(4, cmyk, densities);
}
