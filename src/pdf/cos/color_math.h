// Colour arithmetic without colour management: device conversions, CIE XYZ and Lab (D50),
// colour differences, PDF blend modes on colorant amounts, ink mixing and colorant display
// colours. Pure functions on doubles; CMYK and blend operands are ink amounts 0..1, RGB 0..1,
// XYZ on the 0..100 scale.
#pragma once

double cmykToGray(const double cmyk[4]);
double rgbToGray(const double rgb[3]);
void cmykToRgb(const double cmyk[4], double rgb[3]);
void cmykToXyz(const double cmyk[4], double xyz[3]);
// Returns how many of the three channels were clipped into 0..1.
int xyzToRgb(const double xyz[3], double rgb[3]);
void labToXyz(const double lab[3], double xyz[3]);
void xyzToLab(const double xyz[3], double lab[3]);
int labToRgb(const double lab[3], double rgb[3]);
void rgbToXyz(const double rgb[3], double xyz[3]);
void rgbToLab(const double rgb[3], double lab[3]);
void rgbToCmyk(const double rgb[3], double cmyk[4]);
void grayToCmyk(double gray, double cmyk[4]);
void grayToRgb(double gray, double rgb[3]);
void grayComponentToBlack(double cmyk[4]);

double deltaE76(const double lab1[3], const double lab2[3]);
double ciede2000(const double lab1[3], const double lab2[3]);
// The same difference with the hue angles worked in degrees (it may differ in the last bits).
double ciede2000InDegrees(const double lab1[3], const double lab2[3]);

// Mixes `amount` of an ink (components below -1e-6 are absent) into the target CMYK colour.
void overprintInk(double target[4], const double ink[4], double amount, double opacity,
                  const double weights[3]);

// Colorant display names and colours by colour-space kind (0 DeviceCMYK, 1 DeviceRGB,
// 2 DeviceGray, 3 CalGray, 4 CalRGB, 5 Lab, 9 DeviceN).
const char* colorantName(int kind, int index);
void colorantRgb(int kind, int index, double rgb[3]);

// Blend modes by number (see pdf/cos/pdf_names.h). The result may alias either operand.
void blendSeparable(double* result, const double* backdrop, const double* source, int count,
                    int mode);
void blendNonSeparable(double result[4], const double backdrop[4], const double source[4],
                       int mode);

// The ISO 32000-1 helpers of non-separable blending, on additive triples.
void clipColor(double color[3]);
void setLum(const double color[3], double lum, double out[3]);
double satOf(const double color[3]);
void setSat(const double color[3], double sat, double out[3]);
double maxOf3(const double color[3]);
double minOf3(const double color[3]);
double softLightD(double x);
