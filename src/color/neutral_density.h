// Neutral densities of ink mixtures, as the trapping engine weighs them.
#pragma once

// Density of one ink at the tint (0..1) whose full tint has fullDensity:
// -1.7 × log10(1 - (1 - 10^(-0.6 × fullDensity)) × tint). A tint of 1 gives 1.02 × fullDensity.
double inkNeutralDensity(double tint, double fullDensity);
// Sum over the four process inks of inkNeutralDensity.
double cmykNeutralDensity(const double cmyk[4], const double densities[4]);
// The same sum over count inks, each value with its own density.
double neutralDensity(int count, const double* values, const double* densities);
