/*
 * Reads, writes, measures and compares function-based, axial and radial shadings, types 1 to 3.
 * Each constructor reads the geometry from the Cos dictionary and then checks that the function
 * takes the right number of inputs and yields one output per colour component. Average colour, ink
 * coverage, tint range and area colour are all estimated by evaluating the function at a fixed
 * grid or row of points. Converted and extracted copies start as an empty shading that receives
 * the geometry, after which the base class fills in the colours and writes the new dictionary.
 * Extents begin in the shading's own space, pass through an optional matrix and end up limited by
 * the BBox and the clip.
 */
#include "pdf/cos/pdf_shade_function.h"

#include <numbers>
#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "base/inverse_map.h"
#include "pdf/cos/cos_access.h"

namespace {

// Leaves out untouched unless the entry is an array of exactly n elements, so the defaults already
// held by a field survive a missing or misshapen entry.
bool readArray(CosObj dict, const char* key, int n, double* out) {
    CosObj a = pdfDictGet(dict, key);
    if (CosObjGetType(a) != CosArray || static_cast<int>(CosArrayLength(a)) != n)
        return false;
    pdfGetNumberArray(a, out);
    return true;
}

// Uses the PDF matrix order a b c d e f: with 2 0 0 3 10 20 the point (1, 1) lands on (12, 23).
void mapPoint(const double* m, double x, double y, double& ox, double& oy) {
    ox = m[0] * x + m[2] * y + m[4];
    oy = m[1] * x + m[3] * y + m[5];
}

ASFixedRect toFixed(const double r[4]) {
    int32_t f[4];
    DoubleRectToFixedRect(f, r);
    return ASFixedRect{f[0], f[1], f[2], f[3]};
}

// Limits the box so far by the BBox (mapped) and intersects with the clip.
bool finishWithBBox(const PDFShade& s, ASFixedRect so, ASFixedRect* box, const ASFixedRect& clip,
                    const double* matrix) {
    // The BBox is given in the shading's space and so has to go through the matrix before it can
    // be compared with the box so far.
    if (s.hasBBox()) {
        double r[4] = {s.bbox()[0], s.bbox()[1], s.bbox()[2], s.bbox()[3]};
        if (matrix)
            TransformBBox(r, matrix);
        ASFixedRect b = toFixed(r);
        so.left = std::max(so.left, b.left);
        so.bottom = std::max(so.bottom, b.bottom);
        so.right = std::min(so.right, b.right);
        so.top = std::min(so.top, b.top);
    }
    box->left = std::max(so.left, clip.left);
    box->bottom = std::max(so.bottom, clip.bottom);
    box->right = std::min(so.right, clip.right);
    box->top = std::min(so.top, clip.top);
    // A box of zero width or height still counts as a hit; only crossed edges give false. The box
    // is written in either case.
    return !(box->right < box->left || box->top < box->bottom);
}

double fixedToDouble(ASFixed f) {
    return f / 65536.0;
}

// Share of the rectangle's area covered by the disc, estimated as the standard describes:
// exact when the disc lies inside, else through the overlap of its bounding square.
double discShare(double cx, double cy, double r, const double rect[4]) {
    // An empty or reversed rectangle has a share of 0, which also keeps the divisions below from
    // dividing by zero.
    const double area = (rect[2] - rect[0]) * (rect[3] - rect[1]);
    if (area <= 0)
        return 0;
    const double sq[4] = {cx - r, cy - r, cx + r, cy + r};
    // For a rectangle of 10 by 10 and a disc of radius 2 around (5, 5) this gives 4 pi / 100,
    // about 0.126.
    if (sq[0] >= rect[0] && sq[1] >= rect[1] && sq[2] <= rect[2] && sq[3] <= rect[3])
        return std::numbers::pi * r * r / area;
    if (!(sq[0] < rect[2] && sq[2] > rect[0] && sq[1] < rect[3] && sq[3] > rect[1]))
        return 0;
    // A disc is convex, so if it holds the four corners it holds the whole rectangle.
    bool allInside = true;
    for (double x : {rect[0], rect[2]})
        for (double y : {rect[1], rect[3]})
            if (std::hypot(x - cx, y - cy) > r)
                allInside = false;
    if (allInside)
        return 1;
    // Scales the overlap with the bounding square by pi / 4, the ratio of a disc to its square.
    // With radius 2 around (10, 5) in the rectangle 0 0 10 10 the overlap is 2 by 4, which gives a
    // share of about 0.063.
    const double w = std::min(sq[2], rect[2]) - std::max(sq[0], rect[0]);
    const double h = std::min(sq[3], rect[3]) - std::max(sq[1], rect[1]);
    return w * h * std::numbers::pi / 4 / area;
}

} // namespace

// Prepares the ink total of a colour in this space. The "None" colorant leaves no mark, so it is
// neither summed nor counted in n_.
InkSum::InkSum(PDFCSpace* space) {
    if (!space)
        return;
    components_ = std::min(space->components(), 32);
    ASAtom names[32];
    const bool named = space->IsSeparationOrDeviceN() && space->getColorants(names);
    const ASAtom none = ASAtomFromString("None");
    for (int i = 0; i < components_; ++i) {
        counted_[i] = !named || names[i] != none;
        n_ += counted_[i];
    }
    // Gray and RGB measure light, so their ink is what is missing from full light.
    inverted_ = space->isGray() || space->isRGB();
}

// Reads one value per component of the space. RGB white, 1 1 1, gives 3 - 3 = 0, while CMYK values
// are simply added up.
double InkSum::operator()(const double* color) const {
    double s = 0;
    for (int i = 0; i < components_; ++i)
        if (counted_[i])
            s += color[i];
    return inverted_ ? n_ - s : s;
}

// ---- type 1 ----

PDFShade1::PDFShade1(ASAtom name, CosObj obj) : PDFShade(name, obj) {
    // Read before the test below, as && would skip the call for a shading already found invalid
    // and leave its geometry unread.
    const bool own = readOwn();
    valid_ = valid_ && own && getInputCount() == 2 && getOutputCount() == components();
}

// Succeeds in every case, since Domain and Matrix are both optional and keep their defaults when
// absent.
bool PDFShade1::readOwn() {
    readArray(object_, "Domain", 4, domain);
    readArray(object_, "Matrix", 6, matrix);
    return true;
}

// The base entries go in first. Domain is always written, Matrix only when it differs from the
// identity, which is the PDF default.
void PDFShade1::write(CosDoc doc) {
    PDFShade::write(doc);
    pdfDictPut(object_, "Domain", pdfNewNumberArray(doc, 4, domain, CosStorage::Direct));
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    if (!std::equal(matrix, matrix + 6, identity))
        pdfDictPut(object_, "Matrix", pdfNewNumberArray(doc, 6, matrix, CosStorage::Direct));
}

// Averages an 11 by 11 grid that includes the edges of the domain, hence the 121 below. The
// caller's array needs room for at least one value, and it is all zeros if there is no colour
// space.
void PDFShade1::getAverageColor(double* color) {
    const int n = std::max(components(), 1);
    std::fill(color, color + n, 0.0);
    if (!space_)
        return;
    double sum[kMaxComponents] = {}, c[kMaxComponents];
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            // Domain lists both x limits before the y limits, so x uses entries 0 and 1 and y uses
            // entries 2 and 3.
            const double p[2] = {domain[0] + i * (domain[1] - domain[0]) / 10,
                                 domain[2] + j * (domain[3] - domain[2]) / 10};
            evalColor(p, c);
            for (int k = 0; k < components(); ++k)
                sum[k] += c[k];
        }
    for (int k = 0; k < components(); ++k)
        color[k] = sum[k] / 121;
}

// Takes the largest ink sum over the same grid as the average, so the result is an estimate from
// 121 points.
double PDFShade1::getMaxCoverage() {
    if (!space_)
        return 0;
    InkSum ink(space_.get());
    double best = 0, c[kMaxComponents];
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double p[2] = {domain[0] + i * (domain[1] - domain[0]) / 10,
                                 domain[2] + j * (domain[3] - domain[2]) / 10};
            evalColor(p, c);
            best = std::max(best, ink(c));
        }
    return best;
}

// Uses a finer grid than the average, 33 by 33 points. Only the very first point is flagged as the
// start of the range.
bool PDFShade1::getTintRange(double* lowest, double* highest) {
    if (!valid_ || !space_)
        return false;
    double c[kMaxComponents];
    for (int i = 0; i <= 32; ++i)
        for (int j = 0; j <= 32; ++j) {
            const double p[2] = {domain[0] + i * (domain[1] - domain[0]) / 32,
                                 domain[2] + j * (domain[3] - domain[2]) / 32};
            evalColor(p, c);
            widenTintRange(c, lowest, highest, tintRangeAt(i == 0 && j == 0));
        }
    return true;
}

// Averages the colour over a box given in the shading's target space. The box is taken back
// through Matrix into the domain, and each point of an 11 by 11 grid counts by the part of the box
// its cell covers. On false the colour is left at zeros.
bool PDFShade1::getAreaColor(double* color, double& x0, double& y0, double& x1, double& y1) {
    const int n = std::max(components(), 1);
    std::fill(color, color + n, 0.0);
    if (!space_)
        return false;
    double box[4] = {x0, y0, x1, y1};
    // A singular Matrix leaves the box in the shading's space as given.
    InverseMapBBox(matrix, box);
    const double boxArea = (box[2] - box[0]) * (box[3] - box[1]);
    // Written as a negated comparison so that a NaN area is turned away as well as zero or a
    // negative one.
    if (!(boxArea > 0))
        return false;
    const double cw = (domain[1] - domain[0]) / 10, ch = (domain[3] - domain[2]) / 10;
    double sum[kMaxComponents] = {}, c[kMaxComponents], weights = 0;
    for (int i = 0; i <= 10 && weights < 1; ++i) {
        const double gx = domain[0] + i * cw;
        // Each cell is centred on its grid point, so the outer cells reach half a step past the
        // domain. For a domain of 0 to 1 and a box from 0 to 0.1 both ways, the points 0 and 0.1
        // each own half the width, and four points get a weight of 0.25 each. The absolute value
        // keeps the edges in order for a reversed domain.
        const double cx0 = gx - std::fabs(cw) / 2, cx1 = gx + std::fabs(cw) / 2;
        for (int j = 0; j <= 10; ++j) {
            const double gy = domain[2] + j * ch;
            const double cy0 = gy - std::fabs(ch) / 2, cy1 = gy + std::fabs(ch) / 2;
            if (!(box[0] < cx1 && box[2] > cx0 && box[1] < cy1 && box[3] > cy0))
                continue;
            const double w = (std::min(box[2], cx1) - std::max(box[0], cx0)) *
                             (std::min(box[3], cy1) - std::max(box[1], cy0)) / boxArea;
            if (w <= 0)
                continue;
            const double p[2] = {gx, gy};
            evalColor(p, c);
            for (int k = 0; k < components(); ++k)
                sum[k] += c[k] * w;
            weights += w;
        }
    }
    if (weights <= 0)
        return false;
    // Dividing by the weight reached, not by 1, keeps parts of the box outside the cells from
    // pulling the colour towards 0.
    for (int k = 0; k < components(); ++k)
        color[k] = sum[k] / weights;
    return true;
}

// Reads the same Cos object again, so the clone and this shading share one dictionary and a change
// made to it through either shows in both.
PDFShade* PDFShade1::clone() {
    return new PDFShade1(name_, object_);
}

// The matrix may differ slightly, but the domain must match exactly. A null or differently typed
// shading fails the cast and is unequal.
bool PDFShade1::isEqual(PDFShade* other) {
    auto* o = dynamic_cast<PDFShade1*>(other);
    if (!o || !commonEqual(other))
        return false;
    return isMatrixNear(matrix, o->matrix, 1e-4, 1e-4) && std::equal(domain, domain + 4, o->domain);
}

bool PDFShade1::getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* m) {
    // Reorders the domain from x0 x1 y0 y1 into a rectangle x0 y0 x1 y1. Matrix must be applied
    // before m, since it leads from the domain to the space that m starts from.
    double r[4] = {domain[0], domain[2], domain[1], domain[3]};
    TransformBBox(r, matrix);
    if (m)
        TransformBBox(r, m);
    return finishWithBBox(*this, toFixed(r), box, clip, m);
}

bool PDFShade1::hasExactExtent(const ASFixedRect&, const double* m) {
    return !m || isMatrixAxisParallel(m);
}

// Only the geometry is copied here; copyForColorant then owns the new shading and deletes it if
// the colorant cannot be extracted.
PDFShade* PDFShade1::extractColorant(PDFCSpace& space) {
    auto* fresh = new PDFShade1();
    std::copy(domain, domain + 4, fresh->domain);
    std::copy(matrix, matrix + 6, fresh->matrix);
    return copyForColorant(fresh, space);
}

PDFShade* PDFShade1::convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                             PDFFunc::Mapping mapping) {
    auto* fresh = new PDFShade1();
    std::copy(domain, domain + 4, fresh->domain);
    std::copy(matrix, matrix + 6, fresh->matrix);
    return copyConverted(fresh, target, proc, user, mapping);
}

// ---- types 2 and 3 ----

PDFShadeT* PDFShadeT::emptyCopy() const {
    // The new object has no dictionary yet; finishCopy gives it one. Six coordinates are copied
    // for both types, though an axial shading uses only the first four.
    PDFShadeT* fresh = type_ == 3 ? static_cast<PDFShadeT*>(new PDFShade3())
                                  : static_cast<PDFShadeT*>(new PDFShade2());
    std::copy(coords, coords + 6, fresh->coords);
    std::copy(domain, domain + 2, fresh->domain);
    std::copy(extend, extend + 2, fresh->extend);
    return fresh;
}

PDFShade* PDFShadeT::extractColorant(PDFCSpace& space) {
    return copyForColorant(emptyCopy(), space);
}

PDFShade* PDFShadeT::convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                             PDFFunc::Mapping mapping) {
    return copyConverted(emptyCopy(), target, proc, user, mapping);
}

// Only Coords is required, so it alone decides the result. An Extend entry that is not a boolean
// counts as false.
bool PDFShadeT::readOwn(int n) {
    const bool ok = readArray(object_, "Coords", n, coords);
    readArray(object_, "Domain", 2, domain);
    CosObj e = pdfDictGet(object_, "Extend");
    if (CosObjGetType(e) == CosArray && CosArrayLength(e) == 2)
        for (int i = 0; i < 2; ++i) {
            CosObj v = CosArrayGet(e, i);
            extend[i] = CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
        }
    return ok;
}

// Called from the constructors of the two concrete types, which know the length of Coords: 4 for
// axial, 6 for radial. Reading comes before the test for the same reason as in PDFShade1.
void PDFShadeT::finishRead(int n) {
    const bool own = readOwn(n);
    valid_ = valid_ && own && getInputCount() == 1 && getOutputCount() == components();
}

void PDFShadeT::write(CosDoc doc) {
    PDFShade::write(doc);
    pdfDictPut(object_, "Coords", pdfNewNumberArray(doc, coordCount(), coords, CosStorage::Direct));
    // Domain 0 1 and an Extend of false false are the PDF defaults, so they are left out.
    if (domain[0] != 0 || domain[1] != 1)
        pdfDictPut(object_, "Domain", pdfNewNumberArray(doc, 2, domain, CosStorage::Direct));
    if (extend[0] || extend[1]) {
        CosObj a = CosNewArray(doc, false, 2);
        CosArrayPut(a, 0, CosNewBoolean(doc, false, extend[0]));
        CosArrayPut(a, 1, CosNewBoolean(doc, false, extend[1]));
        pdfDictPut(object_, "Extend", a);
    }
}

void PDFShadeT::colorAt(double t, double* color) {
    evalColor(&t, color);
}

// Takes the plain mean of 11 samples along the parameter, each with the same weight, however much
// area it paints.
void PDFShadeT::getAverageColor(double* color) {
    const int n = std::max(components(), 1);
    std::fill(color, color + n, 0.0);
    if (!space_)
        return;
    double sum[kMaxComponents] = {}, c[kMaxComponents];
    for (int i = 0; i <= 10; ++i) {
        colorAt(tAt(i), c);
        for (int k = 0; k < components(); ++k)
            sum[k] += c[k];
    }
    for (int k = 0; k < components(); ++k)
        color[k] = sum[k] / 11;
}

double PDFShadeT::getMaxCoverage() {
    if (!space_)
        return 0;
    InkSum ink(space_.get());
    double best = 0, c[kMaxComponents];
    for (int i = 0; i <= 10; ++i) {
        colorAt(tAt(i), c);
        best = std::max(best, ink(c));
    }
    return best;
}

// Looks at 257 evenly spaced parameters, both ends included, so it catches narrower peaks than the
// 11 samples of the average.
bool PDFShadeT::getTintRange(double* lowest, double* highest) {
    if (!valid_ || !space_)
        return false;
    double c[kMaxComponents];
    for (int i = 0; i <= 256; ++i) {
        colorAt(domain[0] + i * (domain[1] - domain[0]) / 256, c);
        widenTintRange(c, lowest, highest, tintRangeAt(i == 0));
    }
    return true;
}

// Geometry is compared exactly, with no tolerance, over the coordinates this type uses.
bool PDFShadeT::isEqual(PDFShade* other) {
    auto* o = dynamic_cast<PDFShadeT*>(other);
    if (!o || !commonEqual(other))
        return false;
    return std::equal(coords, coords + coordCount(), o->coords) &&
           std::equal(domain, domain + 2, o->domain) && extend[0] == o->extend[0] &&
           extend[1] == o->extend[1];
}

PDFShade2::PDFShade2(ASAtom name, CosObj obj) : PDFShadeT(name, obj) {
    finishRead(4);
}

PDFShade* PDFShade2::clone() {
    return new PDFShade2(name_, object_);
}

// Finds which stretch of the axis the rectangle spans and averages the colours over it. The
// corners may come in any order and are not changed.
bool PDFShade2::getAreaColor(double* color, double& rx0, double& ry0, double& rx1, double& ry1) {
    const int n = std::max(components(), 1);
    std::fill(color, color + n, 0.0);
    if (!space_)
        return false;
    double ax0 = coords[0], ay0 = coords[1], ax1 = coords[2], ay1 = coords[3];
    double box[4] = {std::min(rx0, rx1), std::min(ry0, ry1), std::max(rx0, rx1),
                     std::max(ry0, ry1)};
    // A slanted axis is turned, together with the box, until it is horizontal, so that only one
    // coordinate matters: an axis from (0, 0) to (10, 10) becomes one from (0, 0) to about (14.14,
    // 0). Nearly parallel axes skip this step and use their longer direction.
    if (std::fabs(ax1 - ax0) > 0.001 && std::fabs(ay1 - ay0) > 0.001) {
        const double angle = std::atan2(ay1 - ay0, ax1 - ax0);
        const double cs = std::cos(-angle), sn = std::sin(-angle);
        const double rot[6] = {cs, sn, -sn, cs, 0, 0};
        TransformBBox(box, rot);
        double x, y;
        mapPoint(rot, ax0, ay0, x, y);
        ax0 = x, ay0 = y;
        mapPoint(rot, ax1, ay1, x, y);
        ax1 = x, ay1 = y;
    }
    const bool alongY = std::fabs(ay1 - ay0) > std::fabs(ax1 - ax0);
    const double start = alongY ? ay0 : ax0, end = alongY ? ay1 : ax1;
    const double lo = alongY ? box[1] : box[0], hi = alongY ? box[3] : box[2];
    // Maps a position on the axis to the parameter, clamped to the ends whether or not they are
    // extended. For an axis from 0 to 100 with domain 0 1, a box from 25 to 75 gives 0.25 and
    // 0.75. An axis of length zero only tells before from after.
    auto tOf = [&](double pos) {
        const double length = end - start;
        if (length == 0)
            return pos < start ? domain[0] : domain[1];
        const double s = (pos - start) / length;
        if (s <= 0)
            return domain[0];
        if (s >= 1)
            return domain[1];
        return domain[0] + s * (domain[1] - domain[0]);
    };
    const double ta = tOf(lo), tb = tOf(hi);
    double sum[kMaxComponents] = {}, c[kMaxComponents];
    // Equal parameters mean a single colour, for instance when the box lies wholly beyond one end,
    // so two samples at the same place are enough.
    const int samples = ta == tb ? 2 : 11;
    for (int i = 0; i < samples; ++i) {
        colorAt(samples == 2 ? ta : ta + i * (tb - ta) / 10, c);
        for (int k = 0; k < components(); ++k)
            sum[k] += c[k];
    }
    for (int k = 0; k < components(); ++k)
        color[k] = sum[k] / samples;
    return true;
}

// Starts from the clip, as an axial shading has no limit across its axis. An end without extension
// cuts the box only if the mapped axis is parallel to a device axis; a slanted axis or one of
// length zero leaves the clip as it is.
bool PDFShade2::getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* m) {
    double x0 = coords[0], y0 = coords[1], x1 = coords[2], y1 = coords[3];
    if (m) {
        mapPoint(m, coords[0], coords[1], x0, y0);
        mapPoint(m, coords[2], coords[3], x1, y1);
    }
    ASFixedRect so = clip;
    const bool point = x0 == x1 && y0 == y1;
    if (!point && x0 == x1) {
        // The axis may run downwards, so the extend flags have to be swapped along with the ends.
        // From y 700 to y 100 the lower edge belongs to the end point and is governed by
        // extend[1].
        const bool startLow = y0 <= y1;
        const double lowY = startLow ? y0 : y1, highY = startLow ? y1 : y0;
        const bool lowExt = startLow ? extend[0] : extend[1];
        const bool highExt = startLow ? extend[1] : extend[0];
        if (!lowExt)
            so.bottom = DoubleToFixed(lowY);
        if (!highExt)
            so.top = DoubleToFixed(highY);
    } else if (!point && y0 == y1) {
        const bool startLow = x0 <= x1;
        const double lowX = startLow ? x0 : x1, highX = startLow ? x1 : x0;
        const bool lowExt = startLow ? extend[0] : extend[1];
        const bool highExt = startLow ? extend[1] : extend[0];
        if (!lowExt)
            so.left = DoubleToFixed(lowX);
        if (!highExt)
            so.right = DoubleToFixed(highX);
    }
    return finishWithBBox(*this, so, box, clip, m);
}

bool PDFShade2::hasExactExtent(const ASFixedRect&, const double* m) {
    double x0 = coords[0], y0 = coords[1], x1 = coords[2], y1 = coords[3];
    if (m) {
        mapPoint(m, coords[0], coords[1], x0, y0);
        mapPoint(m, coords[2], coords[3], x1, y1);
    }
    // A slanted axis with an open end stops at a slanted line, which no upright box can match.
    if (x0 != x1 && y0 != y1 && !(extend[0] && extend[1]))
        return false;
    return !hasBBox() || !m || isMatrixAxisParallel(m);
}

PDFShade3::PDFShade3(ASAtom name, CosObj obj) : PDFShadeT(name, obj) {
    finishRead(6);
}

PDFShade* PDFShade3::clone() {
    return new PDFShade3(name_, object_);
}

// Tells whether the shading goes on beyond its larger circle, in which case the extent functions
// set no outer limit from the circles. With equal radii either flag is enough.
bool PDFShade3::largerSideExtended() const {
    return (extend[0] && coords[2] >= coords[5]) || (extend[1] && coords[2] <= coords[5]);
}

// Splits the shading into rings, weighs the colour of each by its share of the rectangle, and then
// lets extended ends fill what is left. The corners may come in any order. On false the colour
// stays at zeros.
bool PDFShade3::getAreaColor(double* color, double& rx0, double& ry0, double& rx1, double& ry1) {
    const int n = std::max(components(), 1);
    std::fill(color, color + n, 0.0);
    if (!space_)
        return false;
    const double rect[4] = {std::min(rx0, rx1), std::min(ry0, ry1), std::max(rx0, rx1),
                            std::max(ry0, ry1)};
    const double x0 = coords[0], y0 = coords[1], r0 = coords[2];
    const double x1 = coords[3], y1 = coords[4], r1 = coords[5];
    const double step = std::fabs(r1 - r0) / 10;
    double sum[kMaxComponents] = {}, c[kMaxComponents], weights = 0;
    auto add = [&](double t, double w) {
        colorAt(t, c);
        for (int k = 0; k < components(); ++k)
            sum[k] += c[k] * w;
        weights += w;
    };
    for (int k = 0; k <= 10 && weights < 1; ++k) {
        const double s = k / 10.0;
        const double cx = x0 + s * (x1 - x0), cy = y0 + s * (y1 - y0), r = r0 + s * (r1 - r0);
        if (r <= 0)
            continue;
        // The ring is the disc minus one that is a step smaller. With radii from 0 to 10 the step
        // is 1, so k = 3 weighs the band between radius 2 and 3; at k = 0 the radius is 0 and the
        // circle is skipped.
        double w = discShare(cx, cy, r, rect);
        if (r > step)
            w -= discShare(cx, cy, r - step, rect);
        if (w > 0)
            add(tAt(k), w);
    }
    if (weights < 1) {
        // An extended smaller end is filled with its own end colour over its whole disc.
        if (extend[0] && r0 > 0 && r0 <= r1) {
            const double w = discShare(x0, y0, r0, rect);
            if (w > 0)
                add(domain[0], w);
        } else if (extend[1] && r1 > 0 && r0 > r1) {
            const double w = discShare(x1, y1, r1, rect);
            if (w > 0)
                add(domain[1], w);
        }
    }
    // What is still uncovered goes to the larger end if that is extended, which brings the total
    // weight to 1.
    if (weights < 1) {
        if (extend[0] && r0 > r1)
            add(domain[0], 1 - weights);
        else if (extend[1] && r0 <= r1)
            add(domain[1], 1 - weights);
    }
    if (weights <= 0)
        return false;
    for (int k = 0; k < components(); ++k)
        color[k] = sum[k] / weights;
    return true;
}

bool PDFShade3::getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* m) {
    ASFixedRect so = clip;
    // Each edge of a circle, centre plus or minus radius, changes linearly between the two ends,
    // so the box around both end circles holds the ones between them too. For circles of radius 5
    // at (0, 0) and 10 at (20, 0) that is -5 to 30 in x and -10 to 10 in y.
    if (!largerSideExtended()) {
        double r[4] = {std::min(coords[0] - coords[2], coords[3] - coords[5]),
                       std::min(coords[1] - coords[2], coords[4] - coords[5]),
                       std::max(coords[0] + coords[2], coords[3] + coords[5]),
                       std::max(coords[1] + coords[2], coords[4] + coords[5])};
        if (m)
            TransformBBox(r, m);
        so = toFixed(r);
    }
    return finishWithBBox(*this, so, box, clip, m);
}

// Without extension on the larger side the outline is curved, so a box is never exact.
bool PDFShade3::hasExactExtent(const ASFixedRect&, const double* m) {
    if (!largerSideExtended())
        return false;
    return !hasBBox() || !m || isMatrixAxisParallel(m);
}

// The rectangle is in device space, so the circles and the BBox are mapped by m before they are
// compared with it.
bool PDFShade3::coversRect(const ASFixedRect& rect, const ASFixedRect&, const double* m) {
    const double left = fixedToDouble(rect.left), right = fixedToDouble(rect.right);
    const double bottom = fixedToDouble(rect.bottom), top = fixedToDouble(rect.top);
    auto inside = [&](double cx, double cy, double r) {
        double x = cx, y = cy, radius = r;
        if (m) {
            mapPoint(m, cx, cy, x, y);
            const bool unit = m[0] >= 0.99999 && m[0] <= 1.00001 && m[3] >= 0.99999 &&
                              m[3] <= 1.00001 && m[1] > -1e-5 && m[1] < 1e-5 && m[2] > -1e-5 &&
                              m[2] < 1e-5;
            // A mapped circle may become an ellipse; the shorter of the two mapped axis lengths is
            // used as the radius. Scales of 2 and 3 turn a radius of 10 into 20, not 30. A matrix
            // close to the identity leaves the radius unscaled.
            if (!unit)
                radius = std::min(std::hypot(m[0], m[1]) * r, std::hypot(m[2], m[3]) * r);
        }
        for (double px : {left, right})
            for (double py : {bottom, top})
                if (std::hypot(px - x, py - y) > radius)
                    return false;
        return true;
    };
    // Without extension one of the two end circles must hold all four corners by itself.
    if (!largerSideExtended() && !inside(coords[0], coords[1], coords[2]) &&
        !inside(coords[3], coords[4], coords[5]))
        return false;
    if (!hasBBox())
        return true;
    // A turned BBox is smaller than the upright box around it, so that box could not prove that
    // the rectangle is covered.
    if (m && !isMatrixAxisParallel(m))
        return false;
    double b[4] = {bbox()[0], bbox()[1], bbox()[2], bbox()[3]};
    if (m)
        TransformBBox(b, m);
    // A tenth of a unit of slack on each side keeps rounding from spoiling a match at the edges.
    return b[0] <= left + 0.1 && b[1] <= bottom + 0.1 && b[2] >= right - 0.1 && b[3] >= top - 0.1;
}
