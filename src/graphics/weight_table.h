// Weight tables of the image scaler's convolutions: for each of 32 x 32 sub-pixel phase pairs
// one block of n x n weights of the linear, cubic or Kaiser-windowed jinc filter, normalised to
// sum 1 and converted to Q15 integers whose block sums are exact.
#pragma once

#include <cstdint>

// The filter description and its result. Table layout: block (pr, pc) for row phase pr and
// column phase pc starts at entry (pr * 32 + pc) * n * n; inside it window row i, column j is
// entry i * n + j.
struct WeightTable {
    int32_t kind = 0;       // 2 linear, 3 cubic, 5 jinc; 4 has no formula
    int32_t taps = 0;       // window size n per axis
    float sharpness = 5.0f; // 0..10; reset to 5 outside (kinds 3 to 5)
    float blur = 1.15f;     // widening of the jinc; overwritten with a for the cubic
    int32_t phases = 32;    // must be 32
    float jincScale = 0.0f; // b of the jinc
    float windowWidth = 0.0f;
    int32_t windowType = 0; // 4 = Kaiser
    float jincFactor = 1.0f;
    float kaiserBeta = 5.0f;
    float minWeight = 0.0f, maxWeight = 0.0f; // of the normalised weights (results)
    float gain = 1.0f;
    // Widening of the cubic for a reduction: the kernel reaches 2 x stretch source pixels each
    // way (taps 2 x ceil(2 x stretch)); 1 keeps the 4 x 4 interpolating window.
    float stretch = 1.0f;
    int32_t scaleShift = 1;      // result: power of two by which the integers are scaled down
    int32_t* integers = nullptr; // 32 * 32 * n * n entries, the caller's
    float* floats = nullptr;     // work table, owned by buildWeightTable during the build
};

// Result codes of buildWeightTable.
enum : int32_t {
    kWeightBadPhases = 8192,
    kWeightBadLinearTaps = 8194,
    kWeightBadCubicTaps = 8195,
    kWeightBadJincTaps = 8196,
    kWeightNoFormula = 8198,
    kWeightNoMemory = 8199,
    kWeightEmptyBlock = 8200,
    kWeightTooLarge = 8201,
};

// Fills table.integers (which the caller provides); 0 or one of the codes above. The float
// work table is freed in every case.
int32_t buildWeightTable(WeightTable& table);

// Piecewise linear through eleven (x, y) points, x clamped to the first and last x.
double interpolateTable(const double points[11][2], double x);

// Normalises every block of table.floats to sum 1 and converts it to integers in
// table.integers (shifted down by table.scaleShift when a weight exceeds 1 in size); the
// rounding difference of a block goes to its largest central entry when it is small.
int32_t normalizeWeights(WeightTable& table);

// Index of the central entry of an n x n block that takes a rounding difference: (B, B) with
// B = n / 2 when strictly larger than the other three, else (B, B - 1), else (B - 1, B) on the
// same test, else (B - 1, B - 1).
int32_t centralEntry(const int32_t* block, int32_t n);

// The cubic convolution kernel K(x) with parameter a, for x >= 0.
float cubicKernel(float x, float a);

// Abramowitz and Stegun 9.8.1 / 9.8.2.
float besselI0(float x);
// Rational approximation below 8, asymptotic form above.
float besselJ1(float x);
