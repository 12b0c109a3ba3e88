/*
 * Converts colours between gray, RGB, CMYK, XYZ and Lab, measures colour differences and blends or
 * mixes inks, by plain formulas that keep no state between calls. XYZ is the hub: RGB and Lab
 * reach each other through it, while CMYK goes to RGB that way only when partial black meets other
 * ink. The blend functions take ink amounts, turn them into light as 1 - x, apply the mode there
 * and turn the result back. The non-separable modes are put together from setSat and setLum, and
 * setLum ends in clipColor to bring the result into range.
 */
#include "pdf/cos/color_math.h"

#include <numbers>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kClipTolerance = 0.001;

// Linear RGB to XYZ (D50-adapted sRGB primaries).
void linearToXyz(double r, double g, double b, double xyz[3]) {
    xyz[0] = 43.60067794141932 * r + 38.50685775776865 * g + 14.302094700912448 * b;
    xyz[1] = 22.245605110293763 * r + 71.68798914366008 * g + 6.056968014800588 * b;
    xyz[2] = 1.393061569705527 * r + 9.70848511281009 * g + 71.39308054300936 * b;
}

// The straight line replaces the cube root near zero, where the root is too steep. Both give about
// 0.2069 at 0.008856, so the curve has no visible step.
double labF(double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 0.13793;
}

// Inverse of labF: the limit 0.206893034 is the cube root of 0.008856. Negative arguments, which
// strong a or b values can cause, take the straight line.
double labG(double t) {
    return t > 0.206893034 ? t * t * t : (t - 0.137931) / 7.787;
}

// Blend function B(cb, cs) of a separable mode on additive values.
double blendAdditive(double cb, double cs, int mode) {
    switch (mode) {
    case 1: // Multiply
        return cb * cs;
    case 2: // Screen
        return cb + cs - cb * cs;
    case 3: // Overlay = HardLight with the operands swapped
        return cb <= 0.5 ? cs * 2 * cb : (cs + (2 * cb - 1) - cs * (2 * cb - 1));
    case 4:
        return std::min(cb, cs);
    case 5:
        return std::max(cb, cs);
    case 6: // ColorDodge
        // The order of the tests matters: a black backdrop stays black even under a full source,
        // and the second test keeps 1 - cs from being zero in the division.
        if (cb == 0)
            return 0;
        if (cs >= 1)
            return 1;
        return std::min(1.0, cb / (1 - cs));
    case 7: // ColorBurn
        // Mirror image of ColorDodge: a white backdrop stays white whatever the source, and a zero
        // source is caught before it becomes the divisor.
        if (cb == 1)
            return 1;
        if (cs <= 0)
            return 0;
        return 1 - std::min(1.0, (1 - cb) / cs);
    case 8: // HardLight
        return cs <= 0.5 ? cb * 2 * cs : (cb + (2 * cs - 1) - cb * (2 * cs - 1));
    case 9: // SoftLight
        if (cs <= 0.5)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        return cb + (2 * cs - 1) * (softLightD(cb) - cb);
    case 10:
        return std::fabs(cb - cs);
    case 11:
        return cb + cs - 2 * cb * cs;
    default:
        return cs;
    }
}

} // namespace

// The weights of the three colours add up to 1 while black counts in full, so the sum can fall
// below zero: 1, 1, 1, 0.5 gives -0.5 and is returned as 0.
double cmykToGray(const double cmyk[4]) {
    const double g = 1 - 0.3 * cmyk[0] - 0.59 * cmyk[1] - 0.11 * cmyk[2] - cmyk[3];
    return g > 0 ? g : 0;
}

double rgbToGray(const double rgb[3]) {
    return 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2];
}

void cmykToRgb(const double cmyk[4], double rgb[3]) {
    const double k = cmyk[3];
    // Partial black together with some other ink takes the route through XYZ. Pure grays, colours
    // without black and nearly full black use plain subtraction below, so 0.2, 0, 0, 0 becomes
    // exactly 0.8, 1, 1.
    if (k > 0.01 && k < 0.99 && (cmyk[0] > 0.01 || cmyk[1] > 0.01 || cmyk[2] > 0.01)) {
        double xyz[3];
        cmykToXyz(cmyk, xyz);
        xyzToRgb(xyz, rgb);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const double v = 1 - cmyk[i] - k;
        rgb[i] = v < 0 ? 0 : v;
    }
}

void cmykToXyz(const double cmyk[4], double xyz[3]) {
    // Full black still lets 13 percent through. The curve (t * t + t) / 2 then turns the amount
    // into linear light: 0.5 becomes 0.375, while 0 and 1 stay put.
    const double kp = 1 - 0.87 * cmyk[3];
    double lin[3];
    for (int i = 0; i < 3; ++i) {
        const double t = (1 - cmyk[i]) * kp;
        lin[i] = (t * t + t) / 2;
    }
    linearToXyz(lin[0], lin[1], lin[2], xyz);
}

int xyzToRgb(const double xyz[3], double rgb[3]) {
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    const double lin[3] = {
        0.03134293573069585 * x - 0.016171175362240674 * y - 0.004906936924834856 * z,
        -0.009786846264674456 * x + 0.019160930081561355 * y + 0.0003349801028461085 * z,
        0.0007192967669021349 * x - 0.002290084140742911 * y + 0.014057153834520397 * z};
    int clipped = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = lin[i];
        // The straight part also takes negative values, for which pow with a fractional exponent
        // would give NaN.
        double e = v < 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 0.41666667) - 0.055;
        // The matrix maps the D50 white a hair above 1; only a real excursion counts as clipped.
        if (e < -kClipTolerance || e > 1 + kClipTolerance)
            ++clipped;
        // Clamped only after the excursion has been counted; values within the tolerance are
        // clamped too, but without being counted.
        e = e < 0 ? 0 : (e > 1 ? 1 : e);
        rgb[i] = e;
    }
    return clipped;
}

void xyzToLab(const double xyz[3], double lab[3]) {
    const double fx = labF(xyz[0] / 96.42);
    const double fy = labF(xyz[1] / 100.0);
    const double fz = labF(xyz[2] / 82.49);
    const double l = 116 * fy - 16;
    // Black gives 116 * 0.13793 - 16, about -0.0001, because the constants are rounded; the clamp
    // makes it 0.
    lab[0] = l < 0 ? 0 : l;
    lab[1] = 500 * (fx - fy);
    lab[2] = 200 * (fy - fz);
}

void labToXyz(const double lab[3], double xyz[3]) {
    const double fy = (lab[0] + 16) / 116;
    // The factors 0.002 and 0.005 are 1/500 and 1/200, undoing the scaling of a and b in xyzToLab.
    const double fx = fy + 0.002 * lab[1];
    const double fz = fy - 0.005 * lab[2];
    xyz[0] = 96.42 * labG(fx);
    xyz[1] = 100.0 * labG(fy);
    xyz[2] = 82.49 * labG(fz);
}

int labToRgb(const double lab[3], double rgb[3]) {
    double xyz[3];
    labToXyz(lab, xyz);
    return xyzToRgb(xyz, rgb);
}

void rgbToXyz(const double rgb[3], double xyz[3]) {
    double lin[3];
    for (int i = 0; i < 3; ++i) {
        const double v = rgb[i];
        // The limit 0.0392768 is 12.92 * 0.00304, the point where xyzToRgb changes from line to
        // power, so both directions switch branches at the same colour.
        lin[i] = v < 0.0392768 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    linearToXyz(lin[0], lin[1], lin[2], xyz);
}

void rgbToLab(const double rgb[3], double lab[3]) {
    double xyz[3];
    rgbToXyz(rgb, xyz);
    xyzToLab(xyz, lab);
}

void rgbToCmyk(const double rgb[3], double cmyk[4]) {
    const double c = 1 - rgb[0], m = 1 - rgb[1], y = 1 - rgb[2];
    // Near-neutral colours, with channels at most 0.01 apart, go to black ink alone, using the
    // mean. Others get no black at all: 0.2, 0.5, 0.5 becomes 0.8, 0.5, 0.5, 0.
    if (std::fabs(c - m) <= 0.01 && std::fabs(c - y) <= 0.01 && std::fabs(m - y) <= 0.01) {
        cmyk[0] = cmyk[1] = cmyk[2] = 0;
        cmyk[3] = (c + m + y) / 3;
        return;
    }
    cmyk[0] = c;
    cmyk[1] = m;
    cmyk[2] = y;
    cmyk[3] = 0;
}

void grayToCmyk(double gray, double cmyk[4]) {
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = 1 - gray;
}

void grayToRgb(double gray, double rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = gray;
}

// Moves the amount shared by the first three inks into black, but no more than black has room for.
// 0.6, 0.5, 0.4, 0.2 becomes 0.2, 0.1, 0, 0.6; starting with black at 0.8, only 0.2 moves. When
// black is already full, nothing changes.
void grayComponentToBlack(double cmyk[4]) {
    double u = std::min(cmyk[0], std::min(cmyk[1], cmyk[2]));
    if (cmyk[3] + u > 1)
        u = 1 - cmyk[3];
    if (u > 0) {
        cmyk[0] -= u;
        cmyk[1] -= u;
        cmyk[2] -= u;
        cmyk[3] += u;
    }
}

double deltaE76(const double a[3], const double b[3]) {
    const double dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
    return std::sqrt(dl * dl + da * da + db * db);
}

namespace {

// The hue angles of the colour difference in radians, as the colour tools compute them.
struct HueInRadians {
    static constexpr double half = std::numbers::pi;
    static constexpr double full = 2 * std::numbers::pi;
    static constexpr double degree = std::numbers::pi / 180;
    static double of(double degrees) { return degrees * degree; }
    static double inDegrees(double angle) { return angle / degree; }
    static double cos(double angle) { return std::cos(angle); }
    static double sin(double angle) { return std::sin(angle); }
    static double hue(double b, double a) {
        if (a == 0 && b == 0)
            return 0.0;
        double h = std::atan2(b, a);
        return h < 0 ? h + full : h;
    }
    // Rounding seldom leaves a chroma product of exactly zero, so a small threshold decides here;
    // HueInDegrees tests for exact zero, and the two can differ for nearly gray colours.
    static bool achromatic(double chromaProduct) { return chromaProduct < 1e-9; }
};

// The same in degrees, as the spot analysis has always computed them: its reported
// differences keep their last digits.
struct HueInDegrees {
    static constexpr double half = 180;
    static constexpr double full = 360;
    static double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
    static double of(double degrees) { return degrees; }
    static double inDegrees(double angle) { return angle; }
    static double cos(double angle) { return std::cos(radians(angle)); }
    static double sin(double angle) { return std::sin(radians(angle)); }
    static double hue(double b, double a) {
        if (a == 0 && b == 0)
            return 0;
        const double d = std::atan2(b, a) * 180.0 / std::numbers::pi;
        return d < 0 ? d + full : d;
    }
    static bool achromatic(double chromaProduct) { return chromaProduct == 0; }
};

// Hue fixes the unit in which angles are carried. Constants written in degrees must go through
// Hue::of, and the angle functions through Hue::cos and Hue::sin; mixing in std::cos would break
// the variant in degrees.
template <class Hue>
double ciede2000With(const double lab1[3], const double lab2[3]) {
    const double l1 = lab1[0], a1 = lab1[1], b1 = lab1[2];
    const double l2 = lab2[0], a2 = lab2[1], b2 = lab2[2];
    const double c1 = std::hypot(a1, b1), c2 = std::hypot(a2, b2);
    const double cMean = (c1 + c2) / 2;
    const double cm7 = std::pow(cMean, 7);
    // Stretches a for weak colours: the factor 1 + g is 1.5 at zero chroma, about 1.15 at 25 and
    // close to 1 for strong colours.
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1p = (1 + g) * a1, a2p = (1 + g) * a2;
    const double c1p = std::hypot(a1p, b1), c2p = std::hypot(a2p, b2);
    const double h1p = Hue::hue(b1, a1p), h2p = Hue::hue(b2, a2p);
    const double dLp = l2 - l1;
    const double dCp = c2p - c1p;
    const bool achromatic = Hue::achromatic(c1p * c2p);
    double dhp = 0;
    if (!achromatic) {
        // Takes the short way round the circle: from 350 to 10 degrees the raw difference is -340,
        // which becomes +20.
        dhp = h2p - h1p;
        if (dhp > Hue::half)
            dhp -= Hue::full;
        else if (dhp < -Hue::half)
            dhp += Hue::full;
    }
    const double dHp = 2 * std::sqrt(c1p * c2p) * Hue::sin(dhp / 2);
    const double lMean = (l1 + l2) / 2;
    const double cpMean = (c1p + c2p) / 2;
    double hpMean;
    // The hue of a gray is 0, so the sum is the hue of the other colour and halving it would be
    // wrong.
    if (achromatic) {
        hpMean = h1p + h2p;
    } else if (std::fabs(h1p - h2p) <= Hue::half) {
        // Hues more than half a turn apart are averaged across zero: 350 and 10 degrees give 0,
        // and 20 and 210 give 295. The plain mean would point to the opposite side.
        hpMean = (h1p + h2p) / 2;
    } else if (h1p + h2p < Hue::full) {
        hpMean = (h1p + h2p + Hue::full) / 2;
    } else {
        hpMean = (h1p + h2p - Hue::full) / 2;
    }
    const double t = 1 - 0.17 * Hue::cos(hpMean - Hue::of(30)) + 0.24 * Hue::cos(2 * hpMean) +
                     0.32 * Hue::cos(3 * hpMean + Hue::of(6)) -
                     0.20 * Hue::cos(4 * hpMean - Hue::of(63));
    // A bump of at most 30 degrees centred on hue 275. Through rt it ties the chroma and hue
    // differences together in the blues and fades out elsewhere.
    const double dTheta = Hue::of(30) * std::exp(-std::pow((Hue::inDegrees(hpMean) - 275) / 25, 2));
    const double cp7 = std::pow(cpMean, 7);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double lm50 = (lMean - 50) * (lMean - 50);
    const double sl = 1 + 0.015 * lm50 / std::sqrt(20 + lm50);
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    const double rt = -Hue::sin(2 * dTheta) * rc;
    const double tl = dLp / sl, tc = dCp / sc, th = dHp / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

} // namespace

double ciede2000(const double lab1[3], const double lab2[3]) {
    return ciede2000With<HueInRadians>(lab1, lab2);
}

double ciede2000InDegrees(const double lab1[3], const double lab2[3]) {
    return ciede2000With<HueInDegrees>(lab1, lab2);
}

void overprintInk(double target[4], const double ink[4], double amount, double opacity,
                  const double weights[3]) {
    // The limit sits a little below zero so that a zero blurred by rounding still counts as
    // present ink.
    constexpr double eps = -0.000001;
    if (amount < eps)
        return;
    double d = 0;
    for (int i = 0; i < 3; ++i) {
        if (ink[i] < eps)
            continue;
        double old = target[i];
        if (old < 0)
            old = 0;
        // Opacity leads from mixing to covering. With old 0.5, ink 0.4 and amount 1, opacity 0
        // gives 0.5 + 0.4 - 0.2 = 0.7, and opacity 1 gives 0.4, the ink alone.
        target[i] = old + amount * (ink[i] - (ink[i] + opacity * (1 - ink[i])) * old);
        // Overlap of old and new ink is gathered as extra black, using the old value from before
        // the update. A fully opaque ink adds none.
        d += 0.9 * amount * ink[i] * old * weights[i] * (1 - opacity);
    }
    if (ink[3] >= eps) {
        const double old = target[3];
        target[3] = old + amount * (ink[3] - (ink[3] + opacity * (1 - ink[3])) * old) + d;
    } else if (d > 0) {
        target[3] += d;
    }
    if (target[3] > 1)
        target[3] = 1;
}

// An index out of range gives an empty string, not null. Kinds 0 and 9 share one table, but only
// kind 9 reaches its last two entries; kinds 2 and 3 ignore the index.
const char* colorantName(int kind, int index) {
    static const char* const cmyk[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    static const char* const rgb[] = {"Red", "Green", "Blue"};
    static const char* const lab[] = {"L", "a", "b"};
    switch (kind) {
    case 0:
        return index >= 0 && index < 4 ? cmyk[index] : "";
    case 1:
    case 4:
        return index >= 0 && index < 3 ? rgb[index] : "";
    case 5:
        return index >= 0 && index < 3 ? lab[index] : "";
    case 9:
        return index >= 0 && index < 6 ? cmyk[index] : "";
    case 2:
    case 3:
        return "Black";
    default:
        return "";
    }
}

void colorantRgb(int kind, int index, double rgb[3]) {
    // Starts from black, which is also the answer for kinds without a case and for a bad index in
    // kinds 1 and 4. Kinds 0 and 9 answer a bad index with white.
    rgb[0] = rgb[1] = rgb[2] = 0;
    auto unitCmyk = [&](int i) {
        double c[4] = {0, 0, 0, 0};
        c[i] = 1;
        cmykToRgb(c, rgb);
    };
    auto white = [&] { rgb[0] = rgb[1] = rgb[2] = 1; };
    switch (kind) {
    case 0:
        if (index >= 0 && index < 4)
            unitCmyk(index);
        else
            white();
        break;
    case 1:
    case 4:
        if (index >= 0 && index < 3)
            rgb[index] = 1;
        break;
    case 5: {
        // Lightness 100 with a or b at 100 lies outside RGB; labToRgb clamps it, and its clip
        // count is not needed here.
        const double lab[3] = {100, index == 1 ? 100.0 : 0.0, index == 2 ? 100.0 : 0.0};
        labToRgb(lab, rgb);
        break;
    }
    case 9:
        if (index >= 0 && index < 4) {
            unitCmyk(index);
        } else if (index == 4) {
            const double c[4] = {0, 0.6, 1, 0};
            cmykToRgb(c, rgb);
        } else if (index == 5) {
            const double c[4] = {1, 0, 1, 0};
            cmykToRgb(c, rgb);
        } else {
            white();
        }
        break;
    default:
        break;
    }
}

void blendSeparable(double* result, const double* backdrop, const double* source, int count,
                    int mode) {
    // Mode numbers outside 1..11 act as Normal: the source is copied, unless result already is the
    // source.
    if (mode < 1 || mode > 11) {
        if (result != source)
            for (int i = 0; i < count; ++i)
                result[i] = source[i];
        return;
    }
    // The modes are defined on light, hence the flips. Multiply with inks 0.2 and 0.5 gives light
    // 0.8 * 0.5 = 0.4, that is ink 0.6.
    for (int i = 0; i < count; ++i)
        result[i] = 1 - blendAdditive(1 - backdrop[i], 1 - source[i], mode);
}

double maxOf3(const double color[3]) {
    return std::max(color[0], std::max(color[1], color[2]));
}

double minOf3(const double color[3]) {
    return std::min(color[0], std::min(color[1], color[2]));
}

double satOf(const double color[3]) {
    return maxOf3(color) - minOf3(color);
}

// Pulls the channels towards the luminosity l, which therefore stays the same. 1.2, 0.6, 0.6 has l
// = 0.78; the factor 0.22 / 0.42 gives about 1, 0.686, 0.686. l, n and x must be taken before the
// first change.
void clipColor(double color[3]) {
    const double l = rgbToGray(color);
    const double n = minOf3(color), x = maxOf3(color);
    if (n < 0) {
        for (int i = 0; i < 3; ++i)
            color[i] = l + (color[i] - l) * l / (l - n);
    }
    if (x > 1) {
        for (int i = 0; i < 3; ++i)
            color[i] = l + (color[i] - l) * (1 - l) / (x - l);
    }
}

void setLum(const double color[3], double lum, double out[3]) {
    const double d = lum - rgbToGray(color);
    for (int i = 0; i < 3; ++i)
        out[i] = color[i] + d;
    clipColor(out);
}

void setSat(const double color[3], double sat, double out[3]) {
    int iMax = 0, iMin = 0;
    for (int i = 1; i < 3; ++i) {
        if (color[i] > color[iMax])
            iMax = i;
        if (color[i] < color[iMin])
            iMin = i;
    }
    // The indices can be equal only if all channels are, since the comparisons are strict.
    // Returning here also avoids dividing by zero below.
    if (iMax == iMin) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // The indices 0, 1 and 2 add up to 3, so the remaining one is the middle. For 0.2, 0.6, 1 and
    // sat 0.4 the middle becomes 0.4 * 0.4 / 0.8 = 0.2, and the result is 0, 0.2, 0.4.
    const int iMid = 3 - iMax - iMin;
    const double cMax = color[iMax], cMid = color[iMid], cMin = color[iMin];
    double r[3];
    r[iMid] = (cMid - cMin) * sat / (cMax - cMin);
    r[iMax] = sat;
    r[iMin] = 0;
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
}

// Both branches give 0.5 at 0.25, so the curve is continuous there.
double softLightD(double x) {
    return x <= 0.25 ? ((16 * x - 12) * x + 4) * x : std::sqrt(x);
}

void blendNonSeparable(double result[4], const double backdrop[4], const double source[4],
                       int mode) {
    if (mode < 12 || mode > 15) {
        if (result != source)
            for (int i = 0; i < 4; ++i)
                result[i] = source[i];
        return;
    }
    // Copies in light values, so writing result cannot disturb the operands when it is one of
    // them.
    const double cb[3] = {1 - backdrop[0], 1 - backdrop[1], 1 - backdrop[2]};
    const double cs[3] = {1 - source[0], 1 - source[1], 1 - source[2]};
    double tmp[3], out[3];
    switch (mode) {
    case 12: // Hue
        // Saturation has to come first: setSat puts the smallest channel at 0 and would undo a
        // luminosity set before it.
        setSat(cs, satOf(cb), tmp);
        setLum(tmp, rgbToGray(cb), out);
        break;
    case 13: // Saturation
        setSat(cb, satOf(cs), tmp);
        setLum(tmp, rgbToGray(cb), out);
        break;
    case 14: // Color
        setLum(cs, rgbToGray(cb), out);
        break;
    default: // Luminosity
        setLum(cb, rgbToGray(cs), out);
        break;
    }
    // Black takes no part in the formulas: Luminosity keeps the black of the source, the other
    // three that of the backdrop.
    const double k = mode == 15 ? source[3] : backdrop[3];
    for (int i = 0; i < 3; ++i)
        result[i] = 1 - out[i];
    result[3] = k;
}
