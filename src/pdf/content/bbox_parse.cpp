/*
 * Computes bounding boxes of paths and shown text and gathers the box of what a page paints. The
 * path and text functions work in doubles ordered left, bottom, right, top; the fixed rects are
 * ordered left, top, right, bottom, so the two must not be mixed. BBoxParse overrides the page
 * parser's callbacks: the painting ones measure their object, test its colorants against filter_
 * and unite what counts into content_. Lines stroked in the colorant All also feed mark_.
 * clips_[0] is the current clip and higher slots hold saved ones, so setPage must run before
 * content is parsed.
 */
#include "pdf/content/bbox_parse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

bool isIdentity(const double m[6]) {
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// Grows the box to hold the point. A box that starts inverted, with its minimum above its maximum,
// takes its first point on all sides.
void addPoint(double box[4], double x, double y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

void apply(const double m[6], double x, double y, double* ox, double* oy) {
    *ox = m[0] * x + m[2] * y + m[4];
    *oy = m[1] * x + m[3] * y + m[5];
}

void bezierSplit(const double p[8], double box[4], int depth) {
    // de Casteljau at t = 0.5.
    const double x01 = (p[0] + p[2]) / 2, y01 = (p[1] + p[3]) / 2;
    const double x12 = (p[2] + p[4]) / 2, y12 = (p[3] + p[5]) / 2;
    const double x23 = (p[4] + p[6]) / 2, y23 = (p[5] + p[7]) / 2;
    const double xa = (x01 + x12) / 2, ya = (y01 + y12) / 2;
    const double xb = (x12 + x23) / 2, yb = (y12 + y23) / 2;
    const double xm = (xa + xb) / 2, ym = (ya + yb) / 2;
    addPoint(box, p[0], p[1]);
    addPoint(box, xm, ym);
    addPoint(box, p[6], p[7]);
    // Reads the box as it is when called, so points added by the first half can spare the second
    // one its descent. The 0.01 margin ends the search once a gain would be negligible.
    auto outside = [box](double x, double y) {
        return x < box[0] - 0.01 || x > box[2] + 0.01 || y < box[1] - 0.01 || y > box[3] + 0.01;
    };
    // Bounds the recursion for curves that never settle within the margin.
    if (depth >= 30)
        return;
    const double first[8] = {p[0], p[1], x01, y01, xa, ya, xm, ym};
    if (outside(x01, y01) || outside(xa, ya))
        bezierSplit(first, box, depth + 1);
    const double second[8] = {xm, ym, xb, yb, x23, y23, p[6], p[7]};
    if (outside(xb, yb) || outside(x23, y23))
        bezierSplit(second, box, depth + 1);
}

} // namespace

// Extends the box and does not reset it; the caller sets it up first, and earlier segments of the
// path make the search shorter.
void bezierBBox(const double p[8], double box[4]) {
    bezierSplit(p, box, 0);
}

// Looks at the linear part only, so a pure translation passes: moving a line does not change its
// width.
bool isIdentityLinear(const double m[6]) {
    return std::fabs(m[0] - 1) <= 0.00001 && std::fabs(m[3] - 1) <= 0.00001 &&
           std::fabs(m[1]) <= 0.00001 && std::fabs(m[2]) <= 0.00001;
}

// Half the line's width, or more where mitres may stick out. With a matrix the width is scaled
// along both axes and the larger result is taken, so the value can be too large for a direction
// but not too small. Without a line state the width is 1; a null matrix leaves it in the line's
// own units.
double getStrokeHalfWidth(const double* m, const PDFLineState* line, StrokeCorners corners) {
    double w = line ? line->width : 1;
    if (m && !isIdentityLinear(m)) {
        const double a = std::hypot(w * m[0], w * m[1]);
        const double b = std::hypot(w * m[2], w * m[3]);
        w = std::max(a, b);
    }
    // A mitred corner may reach past half the width, so the limit is used, capped at 3. Width 2
    // with limit 10 gives 2 * 3 - 1 = 5, with limit 2 it gives 3; at limit 1.0 the formula would
    // equal w / 2 anyway.
    if (corners == StrokeCorners::Mitred && line && line->join == 0 && line->miterLimit > 0x10000)
        return w * std::min(line->miterLimit / 65536.0, 3.0) - w / 2;
    return w / 2;
}

// Bounds a path in page space. An unstroked path has its points transformed one by one, which
// keeps the box tight under rotation; a stroked one is measured untransformed, widened, and
// transformed as a box at the end. If no segment adds a point, out is inverted, with left above
// right.
void getPathBBox(const double m[6], const PDFLineState* line, const ASInt32* kinds, int kindCount,
                 const double* coords, int coordCount, ASInt32 paintFlags, double out[4],
                 LineWidth lineWidth) {
    const bool includeLineWidth = lineWidth == LineWidth::Included;
    const bool stroke = includeLineWidth && (paintFlags & 2);
    double box[4] = {1000000, 1000000, -1000000, -1000000};
    while (kindCount > 0 && kinds[kindCount - 1] == 0)
        --kindCount; // trailing movetos paint nothing
    // Exactly one of the two places applies the matrix: pt when there is no stroke, TransformBBox
    // below when there is.
    const bool transform = !isIdentity(m) && !stroke;
    double cx = 0, cy = 0;
    int c = 0;
    auto pt = [&](double x, double y, double* ox, double* oy) {
        if (transform)
            apply(m, x, y, ox, oy);
        else
            *ox = x, *oy = y;
    };
    for (int i = 0; i < kindCount; ++i) {
        double x, y;
        switch (kinds[i]) {
        case 0:
        case 1:
            if (c + 2 > coordCount)
                return;
            pt(coords[c], coords[c + 1], &x, &y);
            addPoint(box, x, y);
            // The current point is kept untransformed, because the next curve passes it through pt
            // again together with its own points.
            cx = coords[c];
            cy = coords[c + 1];
            c += 2;
            break;
        case 2:
        case 3:
        case 4: {
            const int n = kinds[i] == 2 ? 6 : 4;
            if (c + n > coordCount)
                return;
            double p[8];
            const double* q = coords + c;
            double raw[8];
            // The three curve forms are brought to four full points, so that a single routine
            // measures them.
            if (kinds[i] == 2) {
                const double r[8] = {cx, cy, q[0], q[1], q[2], q[3], q[4], q[5]};
                std::memcpy(raw, r, sizeof raw);
            } else if (kinds[i] == 3) { // y: second control point at the end
                const double r[8] = {cx, cy, q[0], q[1], q[2], q[3], q[2], q[3]};
                std::memcpy(raw, r, sizeof raw);
            } else { // v: first control point at the current point
                const double r[8] = {cx, cy, cx, cy, q[0], q[1], q[2], q[3]};
                std::memcpy(raw, r, sizeof raw);
            }
            for (int k = 0; k < 4; ++k)
                pt(raw[2 * k], raw[2 * k + 1], &p[2 * k], &p[2 * k + 1]);
            bezierBBox(p, box);
            cx = raw[6];
            cy = raw[7];
            c += n;
            break;
        }
        case 6: {
            if (c + 4 > coordCount)
                return;
            const double* q = coords + c;
            // All four corners are needed, since a rotating matrix can turn any of them into an
            // extreme. Negative widths and heights work as well.
            const double corners[8] = {q[0],        q[1],        q[0] + q[2], q[1],
                                       q[0] + q[2], q[1] + q[3], q[0],        q[1] + q[3]};
            for (int k = 0; k < 4; ++k) {
                pt(corners[2 * k], corners[2 * k + 1], &x, &y);
                addPoint(box, x, y);
            }
            cx = q[0];
            cy = q[1];
            c += 4;
            break;
        }
        default:
            break;
        }
    }
    // The box is still in user space, so the matrix scales the pen along with the path. With width
    // 2 and a matrix that doubles both axes, a side from 0 to 10 becomes -1 to 11 and then -2 to
    // 22. A path without points is left inverted. With two segments or fewer there is no mitred
    // corner to allow for.
    if (stroke && box[0] <= box[2]) {
        const double h = getStrokeHalfWidth(
            nullptr, line, kindCount > 2 ? StrokeCorners::Mitred : StrokeCorners::Ignored);
        box[0] -= h;
        box[1] -= h;
        box[2] += h;
        box[3] += h;
        if (!isIdentity(m))
            TransformBBox(box, m);
    }
    std::memcpy(out, box, sizeof box);
}

void getPathFixedBBox(const double m[6], const PDFLineState* line, const ASInt32* kinds,
                      int kindCount, const double* coords, int coordCount, ASInt32 paintFlags,
                      ASFixed out[4], LineWidth lineWidth) {
    double box[4];
    getPathBBox(m, line, kinds, kindCount, coords, coordCount, paintFlags, box, lineWidth);
    DoubleRectToFixedRect(out, box);
}

namespace {

// Calls glyph(matrix, code, width) for every code of a shown string, the matrix mapping glyph
// space in ems (vertical writing: moved by the code's position vector) to page space, width the
// code's advance in thousandths; advances a copy of the text matrix as showing the string does.
template <typename Glyph>
void forEachGlyph(const PDFGState& state, const PDFTextState& text, const unsigned char* bytes,
                  int length, Glyph glyph) {
    PDFFont* font = text.font;
    double tm[6];
    // Works on a copy, so measuring a string leaves the text state as it was.
    std::memcpy(tm, text.textMatrix, sizeof tm);
    const bool type0 = font->isType0();
    const double size = text.fontSize;
    for (int i = 0; i < length;) {
        int n = 1;
        uint16_t code = bytes[i];
        if (font->cmap) {
            // The clamp makes each step consume at least one byte, so the loop ends, and keeps the
            // code inside the string when its last bytes are cut short.
            n = std::clamp(font->cmap->getCodeLength(bytes + i, size_t(length - i)), 1, length - i);
            code = font->cmap->mapCode(bytes + i, n);
        } else if (type0) {
            // Without a CMap a composite font takes two bytes, high byte first: 0x12 0x34 gives
            // code 0x1234. An odd last byte stands as a code of its own.
            n = length - i >= 2 ? 2 : 1;
            code = n == 2 ? static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]) : bytes[i];
        }
        // Rendering matrix: [size*scaling, 0, 0, size, 0, rise] x text matrix x CTM.
        const double base[6] = {size * text.scaling / 100, 0, 0, size, 0, text.rise};
        double rm[6];
        MultiplyMatrixReversed(rm, tm, base);
        double g[6];
        std::memcpy(g, rm, sizeof g);
        if (!font->horizontal) {
            double vx = 0, vy = 0;
            font->getVerticalMetrics(code, &vx, &vy);
            const double shift[6] = {1, 0, 0, 1, -vx / 1000, -vy / 1000};
            MultiplyMatrixReversed(g, rm, shift);
        }
        MultiplyMatrixReversed(g, state.matrix, g);
        // Simple fonts look the width up by the byte itself, even if a CMap changed the code;
        // composite fonts go by the code, and vertical writing takes its advance from the vertical
        // metrics.
        const double w = font->horizontal
                             ? (type0 ? font->getCodeWidth(code) : font->widths[bytes[i]])
                             : font->getVerticalMetrics(code, nullptr, nullptr);
        glyph(static_cast<const double*>(g), code, w);
        // Width 500 at size 12 with character spacing 0.5 advances 500 * 12 / 1000 + 0.5 = 6.5. At
        // a scaling of 50 a horizontal font moves 3.25; vertical advances are not scaled.
        double adv = w * size / 1000 + text.charSpacing;
        // Word spacing belongs to the one-byte code 32 only; a two-byte code of the same value
        // does not get it.
        if (n == 1 && bytes[i] == 32)
            adv += text.wordSpacing;
        if (font->horizontal) {
            adv *= text.scaling / 100;
            // The advance is in text space, so it moves the origin along the matrix's own x axis,
            // or its y axis for vertical writing.
            tm[4] += adv * tm[0];
            tm[5] += adv * tm[1];
        } else {
            tm[4] += adv * tm[2];
            tm[5] += adv * tm[3];
        }
        i += n;
    }
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular along the segment, clamped so that points beyond an end
    // measure to that end. A segment of zero length measures to its single point.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Whether (x, y) lies in the parallelogram of the four corners (in order) or within tolerance
// of its edges.
bool nearQuad(const double q[8], double x, double y, double tolerance) {
    bool inside = true;
    double sign = 0;
    for (int k = 0; k < 4 && inside; ++k) {
        const double* a = q + 2 * k;
        const double* b = q + 2 * ((k + 1) % 4);
        const double cross = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        // Inside means the same side of all four edges, whichever way round the corners run, as a
        // mirroring matrix reverses them. A zero product lies on the edge's line and decides
        // nothing.
        if (cross != 0) {
            if (sign != 0 && (cross > 0) != (sign > 0))
                inside = false;
            sign = cross;
        }
    }
    // A degenerate quad (zero width or height) has no inside.
    const double area = std::abs((q[2] - q[0]) * (q[7] - q[1]) - (q[3] - q[1]) * (q[6] - q[0]));
    if (inside && area > 0)
        return true;
    // Reached by points outside and by flat quads, so a glyph of zero width can still be hit along
    // its edges.
    for (int k = 0; k < 4; ++k) {
        const double* a = q + 2 * k;
        const double* b = q + 2 * ((k + 1) % 4);
        if (segmentDistance(x, y, a[0], a[1], b[0], b[1]) <= tolerance)
            return true;
    }
    return false;
}

} // namespace

// Unites the font's whole bounding box at each code's position, not the outlines, so the result is
// generous. Returns false with an inverted box when there is no font or the string is empty; the
// box then must not be used as an area.
bool getTextBBox(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                 const unsigned char* bytes, int length, double out[4], LineWidth lineWidth) {
    const bool stroke = lineWidth == LineWidth::Included;
    out[0] = out[1] = 1000000;
    out[2] = out[3] = -1000000;
    PDFFont* font = text.font;
    if (!font)
        return false;
    const int mode = text.renderMode;
    const bool strokes = stroke && (mode == 1 || mode == 2 || mode == 5 || mode == 6);
    // The growth is added after the glyph box has reached page space, so the line width is scaled
    // by the page matrix here first.
    const double grow = strokes ? getStrokeHalfWidth(state.matrix, line, StrokeCorners::Mitred) : 0;
    forEachGlyph(state, text, bytes, length, [&](const double* glyph, uint16_t, double) {
        double gb[4] = {font->fontBBox[0] / 1000, font->fontBBox[1] / 1000,
                        font->fontBBox[2] / 1000, font->fontBBox[3] / 1000};
        TransformBBox(gb, glyph);
        gb[0] -= grow;
        gb[1] -= grow;
        gb[2] += grow;
        gb[3] += grow;
        UniteRect(out, gb);
    });
    return out[0] <= out[2];
}

// Tests a page-space point against each glyph's cell, which is tighter than the united box of
// getTextBBox: for slanted text that box also covers wide empty corners. Stroked text extends the
// tolerance by its line width. Without a font nothing is hit.
bool textGlyphsNearPoint(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                         const unsigned char* bytes, int length, double x, double y,
                         double tolerance) {
    PDFFont* font = text.font;
    if (!font)
        return false;
    const int mode = text.renderMode;
    const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    const double reach =
        tolerance + (strokes ? getStrokeHalfWidth(state.matrix, line, StrokeCorners::Mitred) : 0);
    double ascent = 0, descent = 0;
    font->getAscentDescent(&ascent, &descent);
    bool hit = false;
    forEachGlyph(state, text, bytes, length, [&](const double* g, uint16_t, double width) {
        // The walk over the codes cannot be cut short, so later glyphs are skipped once one
        // matched; otherwise a miss would overwrite the hit.
        if (hit)
            return;
        // Horizontal cells run from the origin to the advance; vertical writing keeps the font
        // box.
        double x0 = 0, x1 = width / 1000, y0 = descent / 1000, y1 = ascent / 1000;
        if (!font->horizontal) {
            x0 = font->fontBBox[0] / 1000;
            x1 = font->fontBBox[2] / 1000;
            y0 = font->fontBBox[1] / 1000;
            y1 = font->fontBBox[3] / 1000;
        }
        // The corners run around the cell, as nearQuad takes consecutive ones for edges.
        const double corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
        double q[8];
        for (int k = 0; k < 4; ++k)
            apply(g, corners[2 * k], corners[2 * k + 1], &q[2 * k], &q[2 * k + 1]);
        hit = nearQuad(q, x, y, reach);
    });
    return hit;
}

// out is written even when the result is false, so callers check the result before they use the
// box.
bool getTextFixedBBox(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                      const unsigned char* bytes, int length, ASFixed out[4], LineWidth lineWidth) {
    double box[4];
    const bool ok = getTextBBox(state, line, text, bytes, length, box, lineWidth);
    DoubleRectToFixedRect(out, box);
    return ok;
}

// Accepts one rectangle segment, or a move and three lines, either left open, closed by an
// operator or closed by a line back to the exact start. Comparison is exact: a side off by a
// rounding error is no rectangle, and neither is one drawn at an angle.
bool isRectanglePath(const ASInt32* kinds, int kindCount, const double* coords, int coordCount) {
    if (kindCount == 1 && kinds[0] == 6)
        return true;
    if ((kindCount != 4 && kindCount != 5) || coordCount < 8 || coordCount > 10)
        return false;
    if (kinds[0] != 0 || kinds[1] != 1 || kinds[2] != 1 || kinds[3] != 1)
        return false;
    const double* p = coords;
    const double x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3], x2 = p[4], y2 = p[5], x3 = p[6],
                 y3 = p[7];
    if (kindCount == 5) {
        if (kinds[4] == 1) {
            if (coordCount != 10 || p[8] != x0 || p[9] != y0)
                return false;
        } else if (kinds[4] != 5) {
            return false;
        }
    }
    // The two ways around: up first, as in (0,0), (0,5), (10,5), (10,0), where x0 == x1, x2 == x3,
    // y0 == y3 and y1 == y2, or sideways first.
    const bool verticalFirst = x0 == x1 && x2 == x3 && y0 == y3 && y1 == y2;
    const bool horizontalFirst = y0 == y1 && y2 == y3 && x0 == x3 && x1 == x2;
    return verticalFirst || horizontalFirst;
}

void transformFixedPoint(const double m[6], ASFixed x, ASFixed y, ASFixed* outX, ASFixed* outY) {
    double ox, oy;
    apply(m, x / 65536.0, y / 65536.0, &ox, &oy);
    *outX = DoubleToFixed(ox);
    *outY = DoubleToFixed(oy);
}

// Sides 0 and 3 are the lower bounds, 1 and 2 the upper ones. Rects that do not meet come out
// inverted, which callers test for before using the result.
void intersectFixedRect(ASFixed r[4], const ASFixed o[4]) {
    r[0] = std::max(r[0], o[0]);
    r[3] = std::max(r[3], o[3]);
    r[2] = std::min(r[2], o[2]);
    r[1] = std::min(r[1], o[1]);
}

void unionFixedRect(ASFixed r[4], const ASFixed o[4]) {
    r[0] = std::min(r[0], o[0]);
    r[3] = std::min(r[3], o[3]);
    r[2] = std::max(r[2], o[2]);
    r[1] = std::max(r[1], o[1]);
}

// ---- BBoxParse ----

namespace {

// Empty: left and bottom 10000 points, right and top -10000.
void setEmpty(ASFixed r[4]) {
    r[0] = 10000 << 16;
    r[1] = -(10000 << 16);
    r[2] = -(10000 << 16);
    r[3] = 10000 << 16;
}

// The mark box side follows the innermost line of the outermost group: a line more than 15
// points outside takes over, and so does one at most 15 points inside.
void followOuter(ASFixed& side, ASFixed x) {
    constexpr ASFixed kGroup = 15 << 16;
    // With side at 600, a line at 594 takes over as the inner one of its group; 600 again is then
    // neither beyond 609 nor inside 594 and changes nothing, while 620 starts a new outer group.
    // The first line always takes over from the empty value of -10000.
    if (x > side + kGroup || (x <= side && x >= side - kGroup))
        side = x;
}

// The mirror image for left and bottom, where outside means smaller.
void followLower(ASFixed& side, ASFixed x) {
    constexpr ASFixed kGroup = 15 << 16;
    if (x < side - kGroup || (x >= side && x <= side + kGroup))
        side = x;
}

} // namespace

BBoxParse::BBoxParse(const char* resourceFolder, ASInt32 includeLineWidth)
    : folder_(resourceFolder ? resourceFolder : ""), includeLineWidth_(includeLineWidth) {
    setEmpty(content_);
    setEmpty(mark_);
    std::memset(page_box_, 0, sizeof page_box_);
}

BBoxParse::~BBoxParse() = default;

// Copies the list. An empty one, also the outcome of a negative count, switches filtering off, so
// that all painted content counts.
void BBoxParse::setColorants(const ASAtom* atoms, int count) {
    filter_.assign(atoms, atoms + std::max(count, 0));
}

void BBoxParse::clearBoxes() {
    setEmpty(content_);
    setEmpty(mark_);
}

// Starts a page with empty boxes and its crop box as the clip. If the crop box cannot be read, the
// exception ends here and page_box_ keeps its former value. The clips are set before the base
// class takes the page, and the CMaps are loaded only after it has accepted it.
bool BBoxParse::setPage(PDPage page) {
    clearBoxes();
    textClip_.reset();
    if (page) {
        DURING
        ASFixedRect box;
        PDPageGetCropBox(page, &box);
        fixedRectSides(box, page_box_);
        HANDLER
        END_HANDLER
    }
    std::array<ASFixed, 4> pb{page_box_[0], page_box_[1], page_box_[2], page_box_[3]};
    // The stack is allocated once and reused for later pages; resetting the depth and slot 0 is
    // enough, as saveState overwrites a higher slot before it is read.
    if (clips_.empty())
        clips_.assign(20, pb);
    clipDepth_ = 0;
    clips_[0] = pb;
    const bool ok = PDFParse::setPage(page);
    if (ok)
        loadFontCMaps(folder_.c_str());
    return ok;
}

// Cuts content_ to the page box, which matters for text, as show adds its box without applying the
// clip. An empty content_ stays empty: its left can only grow from 10000 and its right only shrink
// from -10000.
bool BBoxParse::reset() {
    content_[0] = std::max(content_[0], page_box_[0]);
    content_[1] = std::min(content_[1], page_box_[1]);
    content_[2] = std::min(content_[2], page_box_[2]);
    content_[3] = std::max(content_[3], page_box_[3]);
    return PDFParse::reset();
}

bool BBoxParse::saveState() {
    // Slot 0 is never a saved one, so 20 slots hold 19 levels; at depth 19 the next save needs
    // index 20 and the stack grows to 40.
    if (clipDepth_ + 1 >= static_cast<int>(clips_.size())) {
        std::array<ASFixed, 4> pb{page_box_[0], page_box_[1], page_box_[2], page_box_[3]};
        clips_.resize(clips_.size() + 20, pb);
    }
    clips_[++clipDepth_] = clips_[0];
    return PDFParse::saveState();
}

bool BBoxParse::restoreState() {
    // A restore without a matching save keeps the current clip, though the base class is still
    // told.
    if (clipDepth_ > 0)
        clips_[0] = clips_[clipDepth_--];
    return PDFParse::restoreState();
}

bool BBoxParse::endText() {
    // Text used as a clip takes effect only when the text object ends, so until then its strings
    // do not narrow the clip for one another.
    if (textClip_) {
        intersectFixedRect(clips_[0].data(), textClip_->data());
        textClip_.reset();
    }
    return PDFParse::endText();
}

void BBoxParse::addToContent(const ASFixed box[4]) {
    if (isEmptyFixedRect(box))
        return;
    // The first box is copied, not united: with the empty value's left at 10000 points, a box
    // starting at 12000 would come out as starting at 10000.
    if (isEmptyFixedRect(content_))
        std::memcpy(content_, box, sizeof content_);
    else
        unionFixedRect(content_, box);
}

// Tells whether a colour puts down one of the wanted colorants. Gray is judged as Black with its
// scale reversed, 1.0 being white: 0x8000 counts when Black is wanted, 0x10000 does not. Named
// colorants count from any tint above zero. values must hold one entry per component.
bool BBoxParse::spaceUsesFilter(PDFCSpace& space, const ASFixed* values, ASAtom pattern) {
    static const ASAtom black = ASAtomFromString("Black");
    if (space.kind() == PDFCSpace::kDeviceGray) {
        return std::find(filter_.begin(), filter_.end(), black) != filter_.end() &&
               values[0] < 0x10000;
    }
    ASAtom names[32];
    // The array bounds the spaces that can be asked; larger ones give n = 0 and are counted as
    // painting.
    const int n = space.components() <= 32 ? space.getColorants(names) : 0;
    if (n > 0) {
        for (int i = 0; i < n; ++i)
            if (values[i] > 0 &&
                std::find(filter_.begin(), filter_.end(), names[i]) != filter_.end())
                return true;
        return false;
    }
    // Patterns and other spaces count: their colorants are not known here.
    (void)pattern;
    return true;
}

// Fill and stroke are judged by their own colours, and one match is enough. An object that paints
// neither never counts, even without a filter.
bool BBoxParse::usesFilterColorant(PaintSides painted) {
    const bool fill = painted.fill, stroke = painted.stroke;
    if (!fill && !stroke)
        return false;
    if (filter_.empty())
        return true;
    PDFColorState& c = state().color;
    if (fill && spaceUsesFilter(c.fillSpace, c.fill, c.fillPattern))
        return true;
    return stroke && spaceUsesFilter(c.strokeSpace, c.stroke, c.strokePattern);
}

// Measures the finished path, adds it to content_ if it paints a wanted colorant, and then narrows
// the clip if the flags ask for it. The clip is kept as a rectangle, so a path of any shape clips
// by its bounding box. The box is needed for clipping even where the path paints nothing.
bool BBoxParse::endPath(ASInt32 flags) {
    const bool filled = flags & 12, stroked = flags & 2;
    const bool counts =
        (filled || stroked) && usesFilterColorant({.fill = filled, .stroke = stroked});
    ASFixed box[4];
    getPathFixedBBox(state().matrix, &state().line, segmentKinds(), segmentCount(), coordinates(),
                     coordinateCount(), flags, box,
                     includeLineWidth_ != 0 ? LineWidth::Included : LineWidth::Ignored);
    if (!isEmptyFixedRect(clips_[0].data())) {
        intersectFixedRect(box, clips_[0].data());
        // A box shrunk to a single point is dropped, while a line without width still counts, as
        // it has a length.
        const bool point = box[0] == box[2] && box[1] == box[3];
        if (counts && !isEmptyFixedRect(box) && !point)
            addToContent(box);
    }
    // Comes after the painting, because a path's own clip applies to what follows it.
    if (flags & 48)
        intersectFixedRect(clips_[0].data(), box);
    // The colorant All prints on every plate, which is how trim and registration marks are drawn.
    // The component test comes first and spares the lookup for most colours.
    if (stroked && state().color.strokeSpace.components() == 1) {
        static const ASAtom all = ASAtomFromString("All");
        ASAtom names[32];
        if (state().color.strokeSpace.kind() == PDFCSpace::kSeparation &&
            state().color.strokeSpace.getColorants(names) == 1 && names[0] == all)
            collectMarkLines();
    }
    return PDFParse::endPath(flags);
}

// Reduces each subpath to its bounding box on the page, cut to the clip. A straight horizontal or
// vertical line gives a box with no height or no width, which is how addMarkLine recognises it;
// curves enter with their control points.
void BBoxParse::collectMarkLines() {
    const double* m = state().matrix;
    const bool identity =
        m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
    ASFixed piece[4];
    bool open = false;
    auto add = [&](double x, double y) {
        double px = x, py = y;
        if (!identity) {
            px = m[0] * x + m[2] * y + m[4];
            py = m[1] * x + m[3] * y + m[5];
        }
        const ASFixed fx = DoubleToFixed(px), fy = DoubleToFixed(py);
        if (!open) {
            piece[0] = piece[2] = fx;
            piece[1] = piece[3] = fy;
            open = true;
        } else {
            piece[0] = std::min(piece[0], fx);
            piece[2] = std::max(piece[2], fx);
            piece[3] = std::min(piece[3], fy);
            piece[1] = std::max(piece[1], fy);
        }
    };
    // Hands over the piece gathered so far and does nothing when none is open, so it can be called
    // at every boundary and once more at the end.
    auto close = [&] {
        if (open) {
            intersectFixedRect(piece, clips_[0].data());
            addMarkLine(piece);
        }
        open = false;
    };
    const double* c = coordinates();
    int at = 0;
    for (int i = 0; i < segmentCount(); ++i) {
        const ASInt32 k = segmentKinds()[i];
        // Coordinates taken by each kind: two for a move or line, six for a full curve, none for a
        // close, four for the rest. at must advance by this even for kinds handled separately, or
        // later segments read the wrong numbers.
        const int n = k == 0 || k == 1 ? 2 : (k == 2 ? 6 : (k == 5 ? 0 : 4));
        if (k == 0 || k == 5)
            close();
        // A rectangle is a piece of its own; two opposite corners are enough for its box.
        if (k == 6) {
            close();
            add(c[at], c[at + 1]);
            add(c[at] + c[at + 2], c[at + 1] + c[at + 3]);
            close();
        } else {
            for (int p = 0; p < n; p += 2)
                add(c[at + p], c[at + p + 1]);
        }
        at += n;
    }
    close();
}

// Takes lines that keep to an outer third of the page and ignores slanted ones. On a page 900
// high, a vertical line from 0 to 30 counts, one from 100 to 800 does not. Each line is offered to
// both opposite sides: x = 20 first sets left and right to 20, then x = 580 moves right, being
// more than 15 outside, and leaves left alone.
void BBoxParse::addMarkLine(const ASFixed b[4]) {
    if (isEmptyFixedRect(b))
        return;
    const ASFixed* pb = page_box_;
    // The difference of two fixed values and its double can exceed 32 bits.
    const int64_t height = int64_t(pb[1]) - pb[3], width = int64_t(pb[2]) - pb[0];
    if (b[0] == b[2]) {
        const bool low = b[1]<pb[3] + height / 3, high = b[3]> pb[3] + 2 * height / 3;
        if (!low && !high)
            return;
        followOuter(mark_[2], b[0]);
        followLower(mark_[0], b[0]);
    } else if (b[1] == b[3]) {
        const bool left = b[2]<pb[0] + width / 3, right = b[0]> pb[0] + 2 * width / 3;
        if (!left && !right)
            return;
        followOuter(mark_[1], b[1]);
        followLower(mark_[3], b[1]);
    }
}

// A shading fills the current clip, so the clip itself is its box. With a filter, the colour space
// is read from the shading's own dictionary, not from the graphics state.
bool BBoxParse::shading(PDFResObj* shade) {
    if (filter_.empty()) {
        if (!isEmptyFixedRect(clips_[0].data()))
            addToContent(clips_[0].data());
    } else {
        PDFCSpace space;
        CosObj cs = pdfDictGet(shade->object(), "ColorSpace");
        space.read(ASAtomNull, cs);
        ASFixed ones[32];
        for (ASFixed& v : ones)
            v = 0x10000;
        if (space.components() <= 32 && spaceUsesFilter(space, ones, ASAtomNull) &&
            !isEmptyFixedRect(clips_[0].data()))
            addToContent(clips_[0].data());
    }
    return PDFParse::shading(shade);
}

// Measures the string from the text matrix as it stands before the base class handles it. Modes 3
// and 7 neither fill nor stroke and add nothing to content_, but mode 7 still clips. The line
// width is included here whatever includeLineWidth_ says.
bool BBoxParse::show(const unsigned char* bytes, int length) {
    const int mode = state().text.renderMode;
    const bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
    const bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    ASFixed box[4];
    if (getTextFixedBBox(state(), &state().line, state().text, bytes, length, box,
                         LineWidth::Included)) {
        if ((fill || stroke) && usesFilterColorant({.fill = fill, .stroke = stroke}))
            addToContent(box);
        if (mode >= 4) {
            // Strings shown as a clip add up to one area, so their boxes are united; endText
            // applies the sum.
            if (!textClip_)
                textClip_ = std::make_unique<std::array<ASFixed, 4>>(
                    std::array<ASFixed, 4>{box[0], box[1], box[2], box[3]});
            else
                unionFixedRect(textClip_->data(), box);
        }
    }
    return PDFParse::show(bytes, length);
}

// A stencil mask is painted in the current fill colour and is judged by it; other images are
// judged by their own colour space.
void BBoxParse::addImage() {
    if (!filter_.empty()) {
        if (imageAttrs().imageMask) {
            if (!usesFilterColorant({.fill = true}))
                return;
        } else {
            PDFCSpace space;
            space.readFromResources(imageAttrs().colorSpaceAtom, pageResources(),
                                    getLevelResources());
            ASFixed ones[32];
            for (ASFixed& v : ones)
                v = 0x10000;
            if (space.components() > 32 || !spaceUsesFilter(space, ones, ASAtomNull))
                return;
        }
    }
    if (isEmptyFixedRect(clips_[0].data()))
        return;
    ASFixed xs[4], ys[4];
    // An image covers the unit square of user space. The matrix [200 0 0 100 50 60] maps it to
    // left 50, top 160, right 250, bottom 60; rotation can make any corner an extreme, hence the
    // search over all four.
    const ASFixed cx[4] = {0, 0x10000, 0x10000, 0}, cy[4] = {0, 0, 0x10000, 0x10000};
    for (int i = 0; i < 4; ++i)
        transformFixedPoint(state().matrix, cx[i], cy[i], &xs[i], &ys[i]);
    ASFixed box[4] = {*std::min_element(xs, xs + 4), *std::max_element(ys, ys + 4),
                      *std::max_element(xs, xs + 4), *std::min_element(ys, ys + 4)};
    intersectFixedRect(box, clips_[0].data());
    addToContent(box);
}

bool BBoxParse::inlineImage() {
    addImage();
    return true;
}

bool BBoxParse::XImage(const char* name, CosObj image) {
    addImage();
    return PDFParse::XImage(name, image);
}

// Parses the form's contents in between beginForm and endForm. endForm runs even when the start or
// the parse failed, and the base class is told of the form only if all went well.
bool BBoxParse::XForm(const char* name, CosObj form) {
    bool ok = beginForm(name, form, FormClip::ToBBox);
    if (ok)
        ok = parseContents(form);
    const bool closed = endForm();
    return ok && closed && PDFParse::XForm(name, form);
}

// Counts the segments and coordinates from start to the end of its subpath. A close belongs to it;
// a following move or rectangle does not. Move, line, line, close, move gives 4 segments and 6
// coordinates. A start out of range gives zeros, and an unknown kind counts as a segment without
// coordinates.
void getSubpathLength(const ASInt32* kinds, int kindCount, int start, int* ops, int* coords) {
    static const int counts[] = {2, 2, 6, 4, 4, 0, 4};
    auto count = [](ASInt32 k) { return k >= 0 && k <= 6 ? counts[k] : 0; };
    *ops = 0;
    *coords = 0;
    if (start < 0 || start >= kindCount)
        return;
    const ASInt32 first = kinds[start];
    *ops = 1;
    *coords = count(first);
    // A rectangle is complete in itself, and a close at the start has nothing after it that
    // belongs to it.
    if (first == PDFParse::kRectangle || first == PDFParse::kClosePath)
        return;
    for (int i = start + 1; i < kindCount; ++i) {
        const ASInt32 k = kinds[i];
        if (k == PDFParse::kMoveTo || k == PDFParse::kRectangle)
            break;
        ++*ops;
        *coords += count(k);
        if (k == PDFParse::kClosePath)
            break;
    }
}
