// Neutral densities of ink mixtures, as the trapping engine weighs them.
#pragma once

// Sum over the four process inks of -1.7 × log10(1 - (1 - 10^(-0.6 × d)) × value).
double cmykNeutralDensity(const double cmyk[4], const double densities[4]);
// The same sum over count inks, each value with its own density.
double neutralDensity(int count, const double* values, const double* densities);
