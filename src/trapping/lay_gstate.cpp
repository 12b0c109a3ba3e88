/*
 * Moves a PDF content stream from the graphics state the writer already tracks to the one held
 * here, emitting operators only where the two differ unless forced. Two records must stay in step
 * with the bytes written: context.gstate(), which later comparisons read, and context.state(),
 * which holds the overprint flags. Both write paths end in writeFlatness. The comparisons look at
 * the extended parameters and flatness, so a differing soft mask group alone does not make two
 * states unequal.
 */
#include "trapping/lay_gstate.h"

#include <cstdio>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "trapping/layer_group.h"
#include "trapping/trap_enter.h"

// Takes the source's parameters but replaces both overprint flags and sets overprint mode 1. The
// soft mask group goes through the setter so that this object holds its own reference, which the
// destructor gives back.
LayGState::LayGState(const LayGState& source, Overprints overprints)
    : Object(), extGState(source.extGState), flatness(source.flatness) {
    extGState.fillOverprint = overprints.fill;
    extGState.strokeOverprint = overprints.stroke;
    extGState.overprintMode = 1;
    setSoftMaskGroup(source.softMaskGroup_);
}

LayGState::LayGState(const PDFGState& state) : extGState(state.ext), flatness(state.line.flatness) {}

LayGState::~LayGState() {
    setSoftMaskGroup(nullptr);
}

bool LayGState::isEqual(const LayGState& other, PDFGSExtParams::Ignored ignored) const {
    return flatness == other.flatness && extGState.isEqual(other.extGState, ignored);
}

bool LayGState::matchesState(const PDFGState& state) const {
    return flatness == state.line.flatness && extGState.isEqual(state.ext, {});
}

void LayGState::setSoftMaskGroup(LayerGroup* group) {
    if (group == softMaskGroup_)
        return;
    // Retain comes before the release because the old group may hold the last other reference to
    // the new one.
    if (group)
        group->Retain();
    Object::Release(softMaskGroup_);
    softMaskGroup_ = group;
}

// A false return can leave operators in the buffer and the tracked state already changed. The
// force option skips only the parameter comparison; flatness is still written only when it
// differs.
bool LayGState::write(PDFContentBuf& buffer, TrapEnter& context, WriteOptions options) {
    const bool force = options.force, allowRestore = options.allowRestore;
    if (!buffer.ensureRoom(2000))
        return false;
    PDFGState* s = &context.gstate();
    if (force || !extGState.isEqual(s->ext, {})) {
        ObjOutputState* out = &context.state();
        // What the writer's state sets and this one does not must be cleared first.
        if (!extGState.setsAllOf(s->ext)) {
            if (allowRestore) {
                // Q followed by q drops the unwanted settings and keeps the nesting depth. The
                // context must make the same two moves, and both pointers are fetched again
                // afterwards.
                if (!buffer.Write("Q\nq\n"))
                    return false;
                context.restoreState();
                context.saveState();
                s = &context.gstate();
                out = &context.state();
            } else {
                const ASAtom reset = context.defaultStateName();
                if (reset == ASAtomNull)
                    return false;
                if (!buffer.putName(reset, " gs\n"))
                    return false;
                s->ext.reset();
                out->fillOverprint = out->strokeOverprint = false;
                out->overprintMode1 = false;
            }
        }
        // A name is looked up on first use and then kept for later writes.
        for (int i = 0; i < extGState.appliedCount(); ++i) {
            ASAtom name = extGState.appliedName(i);
            if (name == ASAtomNull) {
                name = context.extGStateName(extGState.applied(i));
                extGState.setAppliedName(i, name);
            }
            if (!buffer.putName(name, " gs\n"))
                return false;
        }
        bool overprintWritten = false;
        // This follows the applied dictionaries because a later gs wins for the keys it sets.
        if (!(extGState.overprintMatches(true) && extGState.overprintMatches(false))) {
            if (!context.overprintStates({.overprint = true}))
                return false;
            if (!buffer.putName(context.overprintName(extGState.fillOverprint != 0), " gs\n"))
                return false;
            overprintWritten = true;
        }
        bool modeWritten = false;
        // With overprintMode 1 and dictionaries that give another mode, the sides differ and one
        // more gs is written; when they agree, none is.
        if ((extGState.overprintMode == 1) != extGState.isOverprintMode1()) {
            if (!context.overprintStates({.overprintMode = true}))
                return false;
            if (!buffer.putName(context.overprintModeName(extGState.overprintMode == 1), " gs\n"))
                return false;
            modeWritten = true;
        }
        // Copying the whole state would also replace overprint values that no operator changed. If
        // fill overprint was on and neither a dictionary nor the extra gs sets it, it stays on in
        // the record.
        const bool fillBefore = s->ext.fillOverprint, strokeBefore = s->ext.strokeOverprint;
        s->ext = extGState;
        if (!overprintWritten) {
            if (!extGState.hasOverprint(PaintSide::Fill))
                s->ext.fillOverprint = fillBefore;
            if (!extGState.hasOverprint(PaintSide::Stroke))
                s->ext.strokeOverprint = strokeBefore;
        }
        // The colour writers read overprint from the output state.
        if (overprintWritten) {
            out->fillOverprint = extGState.fillOverprint;
            out->strokeOverprint = extGState.fillOverprint;
        } else {
            if (extGState.hasOverprint(PaintSide::Fill))
                out->fillOverprint = extGState.getOverprint(PaintSide::Fill);
            if (extGState.hasOverprint(PaintSide::Stroke))
                out->strokeOverprint = extGState.getOverprint(PaintSide::Stroke);
        }
        if (modeWritten)
            out->overprintMode1 = extGState.overprintMode == 1;
        else if (extGState.hasOwnOPM())
            out->overprintMode1 = extGState.isOverprintMode1();
    }
    return writeFlatness(buffer, context);
}

// When both states hold nothing beyond stroke adjustment and overprint, and stroke adjustment
// agrees, overprint differences are left unwritten. Otherwise the full write may emit Q and q.
bool LayGState::writeForTraps(PDFContentBuf& buffer, TrapEnter& context) {
    const PDFGSExtParams& current = context.gstate().ext;
    auto overprintOnly = [](const PDFGSExtParams& e) {
        return e.isOnly({}, {.ignoreSA = true, .ignoreOverprint = true});
    };
    if (!overprintOnly(extGState) || !overprintOnly(current) ||
        extGState.strokeAdjust != current.strokeAdjust)
        return write(buffer, context, {.allowRestore = true});
    return buffer.ensureRoom(2000) && writeFlatness(buffer, context);
}

bool LayGState::writeFlatness(PDFContentBuf& buffer, TrapEnter& context) {
    PDFGState* s = &context.gstate();
    if (flatness != s->line.flatness) {
        if (!buffer.ensureRoom(3) || !buffer.putFixed(flatness, 2) || !buffer.Write(" i\n"))
            return false;
        // Recorded only after both writes succeed, so a repeat call with the same flatness emits
        // nothing.
        s->line.flatness = flatness;
    }
    return true;
}
