// Content output of strokes: natively as the stroked path under the line-state operators, or as
// the filled outline of the painted area.
#include <cstdio>

#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/obj_stroke.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"

// A parameter is written when it differs from the context's value or when its unset bit is on,
// since the stored value then does not count. The extra is part of the comparison: a width of 1
// with 0.5 extra is stored as 1.5, so a later call without the extra writes the width again.
bool ObjStroke::writeLineState(PDFContentBuf& buffer, ObjOutputContext& context, double extra) {
    PDFLineState& cur = context.lineState();
    if (buffer.freeRoom() <= 5000 && !buffer.flush())
        return false;
    bool ok = true;
    const double w = _width + extra;
    if (w != cur.width || (cur.unsetMask & PDFLineState::kUnsetWidth)) {
        cur.width = w;
        cur.unsetMask &= ASUns16(~PDFLineState::kUnsetWidth);
        ok = buffer.putDouble(w, 5) && buffer.Write(" w\n");
    }
    if (ok && (_miter != cur.miterLimit || (cur.unsetMask & PDFLineState::kUnsetMiter))) {
        cur.miterLimit = _miter;
        cur.unsetMask &= ASUns16(~PDFLineState::kUnsetMiter);
        ok = buffer.putFixed(_miter, 3) && buffer.Write(" M\n");
    }
    char text[32];
    if (_cap != cur.cap || (cur.unsetMask & PDFLineState::kUnsetCap)) {
        cur.cap = _cap;
        cur.unsetMask &= ASUns16(~PDFLineState::kUnsetCap);
        std::snprintf(text, sizeof text, "%d J\n", int(_cap));
        // The write stands before ok so that cap and join still go out after an earlier failure.
        ok = buffer.Write(text) && ok;
    }
    if (_join != cur.join || (cur.unsetMask & PDFLineState::kUnsetJoin)) {
        cur.join = _join;
        cur.unsetMask &= ASUns16(~PDFLineState::kUnsetJoin);
        std::snprintf(text, sizeof text, "%d j\n", int(_join));
        ok = buffer.Write(text) && ok;
    }
    if (!ok)
        return false; // a failed width or mitre write skips the dash
    const int n = int(_dash.size());
    if (cur.hasDash(_phase, n, _dash.data()) && !(cur.unsetMask & PDFLineState::kUnsetDash))
        return true;
    cur.setDash(_phase, n, _dash.data());
    cur.unsetMask &= ASUns16(~PDFLineState::kUnsetDash);
    // A solid line is written with phase 0, whatever _phase holds.
    if (n == 0)
        return buffer.Write("[]0 d\n");
    return buffer.Write("[") && buffer.putDoubles(_dash.data(), n, 4) && buffer.Write("]") &&
           buffer.putDouble(_phase, 4) && buffer.Write(" d\n");
}

// The native branch writes neither line state nor transform, so beginOutput must have set them up
// and endOutput must follow. Without an outline the other branch paints nothing and still reports
// success.
bool ObjStroke::writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                             PaintedOptions how) {
    const bool fill = how.fill, force = how.forceNative;
    if (nativeFor(fill, force))
        return _stroked->writePainted(
            buffer, context, color,
            {.overprint = how.overprint, .overprintMode = how.overprintMode, .forceNative = true});
    if (!_outline)
        buildOutline();
    if (!_outline)
        return true;
    // A stroke that would have been written natively but for the clear fill flag keeps its
    // outline from being written natively in turn.
    how.forceNative = !fill && (force || writesNatively());
    return _outline->writePainted(buffer, context, color, how);
}

// Complete in itself, unlike writePainted: the native branch opens the placed state, sets the line
// state, writes the trap and closes again.
bool ObjStroke::writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                          Paint paint) {
    if (!nativeFor(paint.fill, paint.forceNative)) {
        if (!_outline)
            buildOutline();
        return !_outline || _outline->writeTrap(buffer, context, inks, {.fill = paint.fill});
    }
    if (_transform && !openPlacedState(buffer, context, *_transform))
        return false;
    const bool ok = writeLineState(buffer, context, 0) &&
                    _stroked->writeTrap(buffer, context, inks, {.forceNative = true});
    // Closing runs even when ok is false, so a failed write does not skip it.
    if (_transform && !closePlacedState(buffer, context))
        return false;
    return ok;
}

// The placed state opens before the line state is written, so the pen width, held in the stroked
// object's space, is placed along with the path. The stroked object gets an extra of 0 because the
// line width already includes it.
bool ObjStroke::beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint,
                            double extra) {
    if (!nativeFor(paint.fill, paint.forceNative)) {
        if (!_outline)
            buildOutline();
        if (_outline)
            _outline->beginOutput(buffer, context, {.fill = paint.fill}, extra);
        return true;
    }
    if (_transform && !openPlacedState(buffer, context, *_transform))
        return false;
    if (!writeLineState(buffer, context, extra))
        return false;
    return _stroked->beginOutput(buffer, context, {.forceNative = true}, 0);
}

// Needs the same paint as beginOutput, so that both take the same branch. The order is reversed:
// the stroked object ends before the placed state around it closes.
bool ObjStroke::endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint) {
    if (!nativeFor(paint.fill, paint.forceNative)) {
        if (_outline)
            _outline->endOutput(buffer, context, {.fill = paint.fill});
        return true;
    }
    _stroked->endOutput(buffer, context, {.forceNative = true});
    if (_transform)
        return closePlacedState(buffer, context);
    return true;
}
