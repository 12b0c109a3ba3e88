// Content output of text objects: text operators with their own fonts and strings, or the
// filled outline of the glyphs where text operators would not give the wanted result.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/obj_text.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// ctm := m followed by ctm.
void concatInto(double* ctm, const double m[6]) {
    const double r[6] = {
        m[0] * ctm[0] + m[1] * ctm[2],          m[0] * ctm[1] + m[1] * ctm[3],
        m[2] * ctm[0] + m[3] * ctm[2],          m[2] * ctm[1] + m[3] * ctm[3],
        m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], m[4] * ctm[1] + m[5] * ctm[3] + ctm[5]};
    std::copy(r, r + 6, ctm);
}

bool writeMatrix(PDFContentBuf& buffer, const double m[6], int code) {
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = m[i] + 0.0; // no "-0"
    return buffer.putDoubles(v, 6, code) && buffer.Write("cm\n");
}

} // namespace

// Text whose outline was made (text a trap was cut from) is written as that outline where a
// renderer could draw it elsewhere: a TrueType font's hinting moves its edges, a Type 3 glyph
// paints as its procedure says, and at 50 pt and more the glyphs' curves show beside the trap.
bool ObjText::shouldOutline() const {
    if (state.font && (state.font->isTrueTypeBased() || state.font->isType3()))
        return true;
    if (!_next)
        return fontSize() >= 50;
    return _next->shouldOutline();
}

bool ObjText::writesNatively() const {
    return !(_outline && shouldOutline());
}

bool ObjText::beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint, double w) {
    const bool fill = paint.fill;
    if (!paint.forceNative && _outline && shouldOutline())
        return _outline->beginOutput(buffer, context, {.fill = fill}, w);
    bool ok = true;
    if (fill && w > 0.001)
        ok = ObjMask::beginOutput(buffer, context, paint, w);
    if (_transform) {
        double m[6];
        pointMatrix(*_transform, m, NegativeZero::Kept);
        // The q below also saves the colours and the line state: so must the tracked state,
        // or a colour set inside would count as in force after the Q.
        const bool saved = context.saveState();
        context.pushTextState();
        bool q = false;
        if (ok)
            ok = saved && (q = buffer.Write("q\n"));
        concatInto(context.matrix(), m);
        if (q)
            ok = writeMatrix(buffer, m, 5);
    }
    context.textState().resetMatrices();
    const bool bt = ok && buffer.Write("BT\n");
    const int16_t mode = !fill ? 1 : w <= 0.001 ? 0 : 2;
    if (context.textState().renderMode == mode &&
        !(context.textState().unsetMask & PDFTextState::kUnsetRender))
        return bt;
    context.textState().renderMode = mode;
    context.textState().unsetMask &= ASUns16(~PDFTextState::kUnsetRender);
    if (!bt)
        return false;
    const char* op = mode == 1 ? "1 Tr\n" : mode == 0 ? "0 Tr\n" : "2 Tr\n";
    return buffer.Write(op);
}

bool ObjText::endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint) {
    if (!paint.forceNative && _outline && shouldOutline())
        return _outline->endOutput(buffer, context, {.fill = paint.fill});
    bool ok = buffer.Write("ET\n");
    if (_transform) {
        context.popTextState();
        context.restoreState();
        if (ok)
            ok = buffer.Write("Q\n");
    }
    return ok;
}

bool ObjText::writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                           PaintedOptions how) {
    const int32_t o1 = how.overprint, o2 = how.overprintMode;
    if (!how.forceNative && _outline && shouldOutline())
        return _outline->writePainted(buffer, context, color,
                                      {.fill = how.fill, .overprint = o1, .overprintMode = o2});
    bool ok =
        color.writeColor(buffer, context, how.fill ? PaintSide::Fill : PaintSide::Stroke, o1, o2);
    if (ok && how.fill && how.fillAndStroke)
        ok = color.writeColor(buffer, context, PaintSide::Stroke, o1, o2);
    return ok && writeTextRuns(buffer, context);
}

bool ObjText::writeClip(PDFContentBuf& buffer, ObjOutputContext& context, TextClip form) {
    if (form == TextClip::MayOutline && _outline && hasOutline() &&
        (shouldOutline() || (_transform && _transform->getScale() >= 20))) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
        return g && g->writeClip(buffer, context, ObjMask::TextClip::MayOutline);
    }
    _clipWrittenAsText = true;
    return writeTextObject(buffer, context, 7);
}

bool ObjText::writeTextObject(PDFContentBuf& buffer, ObjOutputContext& context, int16_t mode) {
    bool ok = true;
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (_transform) {
        pointMatrix(*_transform, m, NegativeZero::Kept);
        const double det = m[0] * m[3] - m[1] * m[2];
        if (!(det != 0 && std::isfinite(det))) {
            // No inverse would bring the page's matrix back: a clip is empty, invisible text
            // is left out; the matrix stays as it is.
            return mode != 7 || buffer.Write("0 0 m h W n\n");
        }
        concatInto(context.matrix(), m);
        ok = writeMatrix(buffer, m, 5);
    }
    context.textState().resetMatrices();
    ok = ok && buffer.Write("BT\n");
    context.textState().renderMode = mode;
    context.textState().unsetMask &= ASUns16(~PDFTextState::kUnsetRender);
    char op[16];
    std::snprintf(op, sizeof op, "%d Tr\n", int(mode));
    ok = ok && buffer.Write(op) && writeTextRuns(buffer, context) && buffer.Write("ET\n");
    if (_transform) {
        ObjTrfm p = *_transform;
        p.micronsToPoints();
        p.invert();
        const double inv[6] = {p.m00, p.m10, p.m01, p.m11, p.tx, p.ty};
        concatInto(context.matrix(), inv);
        ok = writeMatrix(buffer, inv, 8) && ok;
    }
    return ok;
}

bool ObjText::writeInvisibleRuns(PDFContentBuf& buffer, ObjOutputContext& context) {
    return writeTextObject(buffer, context, 3);
}

bool ObjText::writeOutlinedWords(PDFContentBuf& buffer, ObjOutputContext& context) {
    return !(_outline && shouldOutline()) || writeInvisibleRuns(buffer, context);
}

bool ObjText::writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                        Paint paint) {
    if (!paint.forceNative && _outline && shouldOutline())
        return _outline->writeTrap(buffer, context, inks, {.fill = paint.fill});
    const bool ok = writeTrapPaintings(
        buffer, context, inks, paint.fill, [&] { return beginOutput(buffer, context, paint, 0); },
        [&] { return writeTextRuns(buffer, context); });
    return ok && endOutput(buffer, context, paint);
}

bool ObjText::isSameStyle(ObjMask& other) {
    if (!other.isText())
        return false;
    ObjText& o = static_cast<ObjText&>(other);
    if ((_outline && shouldOutline()) || (o._outline && o.shouldOutline()))
        return false;
    if (!_transform && !o._transform)
        return true;
    if (!_transform || !o._transform)
        return false;
    return _transform->equalsWithin(*o._transform, 0.01);
}

bool ObjText::writeTextRuns(PDFContentBuf& buffer, ObjOutputContext& context) {
    for (ObjText* x = this; x; x = x->_next) {
        if (!buffer.ensureRoom(5000))
            return false;
        PDFTextState& current = context.textState();
        // The render mode is the painting's (beginOutput, writeClip), not the source's.
        if (!current.write(buffer, x->state, {.matrix = true}))
            return false;
        auto writeString = [&](const ObjTextStr& s) {
            char text[4096];
            const HexString hex = x->state.font && x->state.font->isType0() ? HexString::Always
                                                                            : HexString::WhenNeeded;
            const std::string& b = s.bytes;
            for (size_t at = 0; at < b.size() || at == 0;) {
                // Long runs are written in pieces inside the same array.
                const size_t piece = std::min<size_t>(b.size() - at, 1000);
                const size_t n = pdfWriteString(b.data() + at, piece, text, sizeof text, hex);
                if (n == 0 || !buffer.Write(text, ASInt32(n)))
                    return false;
                at += piece;
                if (at >= b.size())
                    break;
            }
            current.showText(reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
            return true;
        };
        const int32_t n = x->_strings.count();
        if (n == 1) {
            if (!writeString(*static_cast<ObjTextStr*>(x->_strings.at(0))) ||
                !buffer.Write(" Tj\n"))
                return false;
            continue;
        }
        if (!buffer.Write("["))
            return false;
        for (int32_t i = 0; i < n; ++i) {
            const ObjTextStr& s = *static_cast<ObjTextStr*>(x->_strings.at(i));
            if (s.adjustment != 0) {
                current.kern(s.adjustment);
                if (!buffer.putDouble(s.adjustment, 5))
                    return false;
            }
            if (!writeString(s) || !buffer.ensureRoom(5000))
                return false;
        }
        if (!buffer.Write("] TJ\n"))
            return false;
    }
    return true;
}
