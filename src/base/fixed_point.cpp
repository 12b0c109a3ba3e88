#include "base/fixed_point.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t DoubleToFixed(double x) {
    if (std::isnan(x))
        return 0; // a NaN has no fixed value; converting it to an integer is undefined
    if (x < 0) {
        if (x < -32767.0)
            return static_cast<int32_t>(0x80010000u);
        return static_cast<int32_t>(x * 65536.0 - 0.5);
    }
    if (x > 32767.0)
        return 0x7FFF0000;
    return static_cast<int32_t>(x * 65536.0 + 0.5);
}

void DoubleRectToFixedRect(int32_t out[4], const double r[4]) {
    out[0] = DoubleToFixed(r[0]);
    out[1] = DoubleToFixed(r[3]);
    out[2] = DoubleToFixed(r[2]);
    out[3] = DoubleToFixed(r[1]);
}

void MakeFixedMatrix(int32_t out[6], double a, double b, double c, double d, double e, double f) {
    const double v[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i)
        out[i] = DoubleToFixed(v[i]);
}

double ConvertLength(double value, int fromUnit, int toUnit) {
    if (fromUnit == toUnit)
        return value;
    double pt = value;
    switch (fromUnit) {
    case kUnitMM:
        pt = value * 2.834645669291339;
        break;
    case kUnitCM:
        pt = value * 28.346456692913385;
        break;
    case kUnitInch:
        pt = value * 72.0;
        break;
    case kUnitMicron:
        pt = value * 0.002834645669291339;
        break;
    default:
        break;
    }
    switch (toUnit) {
    case kUnitMM:
        return pt * 0.35277777777777775;
    case kUnitCM:
        return pt * 0.035277777777777776;
    case kUnitInch:
        return pt / 72.0;
    case kUnitMicron:
        return pt * 352.77777777777777;
    default:
        return pt;
    }
}

const char* GetPageBoxName(int kind) {
    static const char* const names[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    return kind >= 0 && kind < 5 ? names[kind] : "";
}

bool RectEqualWithin(const double rect[4], const double other[4], double tolerance) {
    for (int i = 0; i < 4; ++i)
        if (rect[i] < other[i] - tolerance || rect[i] > other[i] + tolerance)
            return false;
    return true;
}

void TransformBBox(double box[4], const double m[6]) {
    const double xs[2] = {box[0], box[2]};
    const double ys[2] = {box[1], box[3]};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (double x : xs) {
        for (double y : ys) {
            const double tx = m[0] * x + m[2] * y + m[4];
            const double ty = m[1] * x + m[3] * y + m[5];
            if (first) {
                x0 = x1 = tx;
                y0 = y1 = ty;
                first = false;
            } else {
                x0 = std::min(x0, tx);
                x1 = std::max(x1, tx);
                y0 = std::min(y0, ty);
                y1 = std::max(y1, ty);
            }
        }
    }
    box[0] = x0;
    box[1] = y0;
    box[2] = x1;
    box[3] = y1;
}

bool isMatrixNear(const double m1[6], const double m2[6], double offsetTolerance,
                  double linearTolerance) {
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(m1[i] - m2[i]) <= linearTolerance))
            return false;
    return std::fabs(m1[4] - m2[4]) <= offsetTolerance &&
           std::fabs(m1[5] - m2[5]) <= offsetTolerance;
}

bool InvertMatrixChecked(double m[6]) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!(std::fabs(det) > 1e-20))
        return false;
    const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
    const double e = -(m[4] * a + m[5] * c);
    const double f = -(m[4] * b + m[5] * d);
    m[0] = a;
    m[1] = b;
    m[2] = c;
    m[3] = d;
    m[4] = e;
    m[5] = f;
    return true;
}

bool isAxisAlignedMatrix(const double m[6]) {
    const auto zero = [](double v) { return std::fabs(v) <= 0.0001; };
    const auto unit = [](double v) { return std::fabs(v) >= 0.9999 && std::fabs(v) <= 1.0001; };
    return (zero(m[1]) && zero(m[2]) && unit(m[0]) && unit(m[3])) ||
           (zero(m[0]) && zero(m[3]) && unit(m[1]) && unit(m[2]));
}

void MultiplyMatrixReversed(double out[6], const double m1[6], const double m2[6]) {
    // out = m2 x m1: a point goes through m2 first, then m1.
    const double r[6] = {
        m2[0] * m1[0] + m2[1] * m1[2],         m2[0] * m1[1] + m2[1] * m1[3],
        m2[2] * m1[0] + m2[3] * m1[2],         m2[2] * m1[1] + m2[3] * m1[3],
        m2[4] * m1[0] + m2[5] * m1[2] + m1[4], m2[4] * m1[1] + m2[5] * m1[3] + m1[5]};
    for (int i = 0; i < 6; ++i)
        out[i] = r[i];
}

void UniteRect(double r[4], const double other[4]) {
    r[0] = std::min(r[0], other[0]);
    r[1] = std::min(r[1], other[1]);
    r[2] = std::max(r[2], other[2]);
    r[3] = std::max(r[3], other[3]);
}

void ClipRectInPlace(double r[4], const double clip[4]) {
    r[0] = std::max(r[0], clip[0]);
    r[1] = std::max(r[1], clip[1]);
    r[2] = std::min(r[2], clip[2]);
    r[3] = std::min(r[3], clip[3]);
}

bool RectContains(const double outer[4], const double inner[4], double tolerance) {
    return outer[0] <= inner[0] + tolerance && outer[1] <= inner[1] + tolerance &&
           outer[2] >= inner[2] - tolerance && outer[3] >= inner[3] - tolerance;
}

int GetPageBoxKind(const char* name) {
    if (!name)
        return 0;
    for (int kind = 1; kind <= 4; ++kind)
        if (std::strcmp(name, GetPageBoxName(kind)) == 0)
            return kind;
    return 0;
}

bool FixedRectEqual(const int32_t rect[4], const int32_t other[4], int32_t tolerance) {
    for (int i = 0; i < 4; ++i) {
        const int64_t d = static_cast<int64_t>(rect[i]) - other[i];
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}
