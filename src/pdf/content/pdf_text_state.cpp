/*
 * Keeps the text matrices and parameters in step with the text operators and, in write, emits the
 * operators that bring one state to another. Positioning methods set the line matrix and copy it
 * to the text matrix, while kern and showText advance the text matrix alone, so the next line move
 * still starts at the line's beginning. In write, the object itself is the record of what the
 * buffer already holds: each emitted value is stored back, and later calls emit only differences.
 * The width and height helpers run a scratch state over the string and read the advance from its
 * matrix.
 */
#include "pdf/content/pdf_text_state.h"

#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// m := translate(tx, ty) x m.
void translate(double m[6], double tx, double ty) {
    // The offset passes through the linear part, which stays unchanged: with a scale of 2, a tx of
    // 3 adds 6 to m[4].
    m[4] += tx * m[0] + ty * m[2];
    m[5] += tx * m[1] + ty * m[3];
}

bool near(double a, double b) {
    return std::fabs(a - b) <= 0.0001;
}

bool isType0(const PDFFont* f) {
    return f->isType0();
}

} // namespace

void PDFTextState::reset() {
    std::memcpy(textMatrix, kIdentityMatrix, sizeof textMatrix);
    std::memcpy(lineMatrix, kIdentityMatrix, sizeof lineMatrix);
    charSpacing = wordSpacing = leading = rise = pendingAdjustment = 0;
    scaling = 100;
    fontSize = 10;
    font = nullptr;
    renderMode = 0;
    // Zero marks every value as set, so write skips values equal to these defaults unless a caller
    // raises their bits.
    unsetMask = 0;
}

// The parameters stay, as PDF keeps them from one text object to the next.
void PDFTextState::resetMatrices() {
    std::memcpy(textMatrix, kIdentityMatrix, sizeof textMatrix);
    std::memcpy(lineMatrix, kIdentityMatrix, sizeof lineMatrix);
}

// The move counts from the start of the line, not from where shown text ended.
void PDFTextState::moveText(double tx, double ty) {
    translate(lineMatrix, tx, ty);
    std::memcpy(textMatrix, lineMatrix, sizeof textMatrix);
}

void PDFTextState::moveTextSetLeading(double tx, double ty) {
    // A following nextLine repeats the vertical step: ty = -12 gives leading 12, and nextLine
    // moves by -12 again.
    leading = -ty;
    moveText(tx, ty);
}

void PDFTextState::setMatrix(const double m[6]) {
    std::memcpy(textMatrix, m, sizeof textMatrix);
    std::memcpy(lineMatrix, m, sizeof lineMatrix);
}

void PDFTextState::setFont(double size, PDFFont* f) {
    fontSize = size;
    font = f;
}

// x is in thousandths of the font size and moves backwards: at size 10 and scaling 100, x = 200
// shifts by -2. Horizontal scaling applies only to horizontal text. Until the next showText,
// pendingAdjustment sums the raw x values.
void PDFTextState::kern(double x) {
    if (x == 0)
        return;
    pendingAdjustment += x;
    if (!font || font->horizontal)
        translate(textMatrix, -(scaling / 100) * (fontSize * x / 1000), 0);
    else
        translate(textMatrix, 0, -(fontSize * x / 1000));
}

bool PDFTextState::showText(const unsigned char* bytes, int length) {
    pendingAdjustment = 0;
    if (!font)
        return false;
    const bool type0 = isType0(font);
    const PDFCMap* cmap = font->cmap;
    const bool horizontal = font->horizontal;
    double sum = 0;
    // n is kept between 1 and the bytes left, so the loop always advances and a code cut off at
    // the end of the string is not read past it.
    for (int i = 0; i < length;) {
        int n = 1;
        uint16_t code;
        if (cmap) {
            n = cmap->getCodeLength(bytes + i, static_cast<size_t>(length - i));
            if (n < 1)
                n = 1;
            if (n > length - i)
                n = length - i;
            code = cmap->mapCode(bytes + i, n);
        } else if (type0) {
            n = length - i >= 2 ? 2 : 1;
            code = n == 2 ? static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]) : bytes[i];
        } else {
            code = bytes[i];
        }
        double w;
        // Simple fonts are looked up by the raw byte even when a CMap mapped the code; only Type 0
        // fonts use the mapped code.
        if (horizontal)
            w = type0 ? font->getCodeWidth(code) : font->widths[bytes[i]];
        else
            w = font->getVerticalMetrics(code, nullptr, nullptr);
        // Character spacing is added once per code, not per byte. A width of 500 at size 10 with
        // spacing 1 adds 6.
        sum += w * fontSize / 1000 + charSpacing;
        // Word spacing belongs to the single-byte code 32, not to a code that maps to 32.
        if (n == 1 && bytes[i] == 32)
            sum += wordSpacing;
        i += n;
    }
    // Scaling covers the spacings as well as the widths: a sum of 6 at scaling 50 moves by 3.
    // Vertical advances are not scaled.
    if (horizontal)
        translate(textMatrix, sum * scaling / 100, 0);
    else
        translate(textMatrix, 0, sum);
    return true;
}

// Each matrix becomes itself times m, so m acts after the existing transformation.
void PDFTextState::transform(const double m[6]) {
    MultiplyMatrixReversed(textMatrix, m, textMatrix);
    MultiplyMatrixReversed(lineMatrix, m, lineMatrix);
}

// Numbers may differ by 0.0001, but the unset masks must match exactly. Distinct font objects can
// still count as the same font. Matrices and pendingAdjustment are not compared.
bool PDFTextState::hasSameParams(const PDFTextState& o, RenderModeCheck check) const {
    const bool compareRenderMode = check == RenderModeCheck::Compared;
    if (!near(charSpacing, o.charSpacing) || !near(wordSpacing, o.wordSpacing) ||
        !near(leading, o.leading) || !near(scaling, o.scaling) || !near(rise, o.rise) ||
        !near(fontSize, o.fontSize) || unsetMask != o.unsetMask)
        return false;
    if ((font == nullptr) != (o.font == nullptr))
        return false;
    if (font && font != o.font && !font->isSameFont(*o.font, PDFFont::FontIdentity::SameObject))
        return false;
    return !compareRenderMode || renderMode == o.renderMode;
}

bool PDFTextState::isEqual(const PDFTextState& o, Comparison how) const {
    const double offsetTolerance = how.offsetTolerance, linearTolerance = how.linearTolerance;
    if (!hasSameParams(o, how.compareRenderMode ? RenderModeCheck::Compared
                                                : RenderModeCheck::Ignored))
        return false;
    if (!isMatrixNear(lineMatrix, o.lineMatrix, offsetTolerance, linearTolerance))
        return false;
    const bool textNear = isMatrixNear(textMatrix, o.textMatrix, offsetTolerance, linearTolerance);
    // With samePosition clear, equal text matrices give false, so a state compared with itself is
    // then not equal.
    return how.samePosition ? textNear : !textNear;
}

// Comparing bits makes 0.0 and -0.0 differ, which == would not.
bool PDFTextState::isIdentical(const PDFTextState& o) const {
    return std::memcmp(textMatrix, o.textMatrix, sizeof textMatrix) == 0 &&
           std::memcmp(lineMatrix, o.lineMatrix, sizeof lineMatrix) == 0 &&
           std::memcmp(&charSpacing, &o.charSpacing, sizeof charSpacing) == 0 &&
           std::memcmp(&wordSpacing, &o.wordSpacing, sizeof wordSpacing) == 0 &&
           std::memcmp(&scaling, &o.scaling, sizeof scaling) == 0 &&
           std::memcmp(&leading, &o.leading, sizeof leading) == 0 &&
           std::memcmp(&rise, &o.rise, sizeof rise) == 0 &&
           std::memcmp(&fontSize, &o.fontSize, sizeof fontSize) == 0 &&
           std::memcmp(&pendingAdjustment, &o.pendingAdjustment, sizeof pendingAdjustment) == 0 &&
           font == o.font && renderMode == o.renderMode && unsetMask == o.unsetMask;
}

// Font, size and unset mask are not considered.
bool PDFTextState::hasDefaultParams() const {
    return charSpacing == 0 && wordSpacing == 0 && scaling == 100 && leading == 0 && rise == 0 &&
           renderMode == 0;
}

// A value marked unset in n is neither written nor taken over. One marked unset in this state is
// written even when the numbers agree, because the buffer does not yet define it.
bool PDFTextState::write(PDFContentBuf& buf, const PDFTextState& n, Written what) {
    const bool writeMatrix = what.matrix, writeRenderMode = what.renderMode;
    if (!buf.ensureRoom(500))
        return false;
    double big = 0;
    for (int i = 0; i < 4; ++i)
        big = std::max(big, std::fabs(n.textMatrix[i]));
    // Small matrices get the higher precision, since rounding weighs more on small elements; an
    // element of 0.01 as the largest selects 8.
    const int prec = big >= 0.5 ? 5 : 8;
    bool ok = true;
    char line[64];
    if (writeRenderMode && !(n.unsetMask & kUnsetRender) &&
        (n.renderMode != renderMode || (unsetMask & kUnsetRender))) {
        std::snprintf(line, sizeof line, "%d Tr\n", n.renderMode);
        ok = ok && buf.Write(line);
        renderMode = n.renderMode;
        unsetMask &= ~kUnsetRender;
    }
    struct Param {
        double PDFTextState::*value;
        ASUns16 bit;
        const char* op;
    };
    static const Param params[] = {{&PDFTextState::charSpacing, kUnsetCharSpacing, " Tc\n"},
                                   {&PDFTextState::wordSpacing, kUnsetWordSpacing, " Tw\n"},
                                   {&PDFTextState::scaling, kUnsetScaling, " Tz\n"},
                                   {&PDFTextState::rise, kUnsetRise, " Ts\n"},
                                   {&PDFTextState::leading, kUnsetLeading, " TL\n"}};
    for (const Param& p : params) {
        if (!(n.unsetMask & p.bit) && (n.*p.value != this->*p.value || (unsetMask & p.bit))) {
            ok = ok && buf.putDouble(n.*p.value, prec) && buf.Write(p.op);
            this->*p.value = n.*p.value;
            unsetMask &= ~p.bit;
        }
    }
    // Tf carries name and size together, so a change in either writes both and clears both bits.
    if (!(n.unsetMask & kUnsetFont) && n.font &&
        (n.font != font || n.fontSize != fontSize || (unsetMask & kUnsetFont))) {
        const char* name = pdfNameString(n.font->name());
        ok = ok && buf.Write("/") && buf.Write(name ? name : "") && buf.Write(" ") &&
             buf.putDouble(n.fontSize, prec) && buf.Write(" Tf\n");
        font = n.font;
        fontSize = n.fontSize;
        unsetMask &= ~(kUnsetFont | kUnsetFontSize);
    }
    if (!writeMatrix)
        return ok;
    const double* m = n.textMatrix;
    // Td can only shift the line matrix, so the linear parts must match it exactly; any other
    // matrix, or a very small one, goes out as Tm.
    if (big > 0.2 && m[0] == lineMatrix[0] && m[1] == lineMatrix[1] && m[2] == lineMatrix[2] &&
        m[3] == lineMatrix[3]) {
        if (m[4] == textMatrix[4] && m[5] == textMatrix[5])
            return ok;
        double tx, ty;
        // Shown text has moved the text matrix off the line start; a zero Td brings it back.
        if (m[4] == lineMatrix[4] && m[5] == lineMatrix[5]) {
            tx = ty = 0;
        } else if (lineMatrix[0] != 1 || lineMatrix[1] != 0 || lineMatrix[2] != 0 ||
                   lineMatrix[3] != 1) {
            // Td operands are in the line matrix's own space, so the offset is mapped back through
            // its inverse. From a line at (10, 20) with scale 2 to a target of (16, 20), tx is 3.
            double inv[6];
            std::memcpy(inv, lineMatrix, sizeof inv);
            InvertMatrixChecked(inv);
            double rel[6];
            MultiplyMatrixReversed(rel, inv, m); // m x inverse(line)
            tx = rel[4];
            ty = rel[5];
        } else {
            tx = m[4] - lineMatrix[4];
            ty = m[5] - lineMatrix[5];
        }
        moveText(tx, ty);
        const double d[2] = {tx, ty};
        ok = ok && buf.putDoubles(d, 2, prec) && buf.Write("Td\n");
        // The move lands where the writer computed; the exact target stays the reference.
        std::memcpy(textMatrix, m, sizeof textMatrix);
        // Exact copies let the equality tests above succeed when the same target comes again.
        std::memcpy(lineMatrix, m, sizeof lineMatrix);
        return ok;
    }
    setMatrix(m);
    ok = ok && buf.putDoubles(m, 6, prec) && buf.Write("Tm\n");
    return ok;
}

// The scratch state has an identity matrix, scaling 100 and no spacings, so the result is the
// plain sum of widths: two codes of 500 at size 12 give 12. It is 0 without a font or for a
// vertical one.
double getTextWidth(PDFFont* font, const unsigned char* bytes, int length, double size) {
    PDFTextState t;
    t.setFont(size, font);
    t.showText(bytes, length);
    return t.textMatrix[4];
}

// Vertical advances run downwards as negative numbers, hence the sign change: -1000 at size 10
// gives 10.
double getTextHeight(PDFFont* font, const unsigned char* bytes, int length, double size) {
    PDFTextState t;
    t.setFont(size, font);
    t.showText(bytes, length);
    return -t.textMatrix[5];
}
