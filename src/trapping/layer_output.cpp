// The output side of the layer base: the layer mark, the graphics state, clips and transform
// around a layer's content, and the hand-over of its traps to its trap list.
#include <cmath>
#include <cstdio>

#include "base/obj_list.h"
#include "base/obj_trfm.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"

namespace {

bool isIdentity(const double* m) {
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// A difference of up to 1e-4 in each entry still counts as equal, so rounding alone does not make
// beginOutput write a separate matrix for the soft mask.
bool isMatrixNear(const double* a, const double* b) {
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4)
            return false;
    return true;
}

bool writeMatrix(PDFContentBuf& buffer, const double* m) {
    return buffer.putDoubles(m, 6, 8) && buffer.Write("cm\n");
}

} // namespace

// The clips add up inside the q that beginOutput has opened, and only the matching Q in endOutput
// lifts them again.
bool Layer::writeClips(PDFContentBuf& buffer, TrapEnter& context, ObjMask::TextClip form) {
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        if (!c->writeClip(buffer, context, form))
            return false;
    return true;
}

// Writes from the outside in: layer mark, graphics state, trap clip, layer clips, transform.
// endOutput closes them in reverse from the same tests, so both need the same trapping option and
// unchanged layer fields in between.
bool Layer::beginOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output) {
    const bool trapping = output.trapping, plain = output.plain;
    bool ok = true;
    const bool group = isFormLayer() && hasTransparency();
    const bool softMask =
        gstate_ && CosObjGetType(gstate_->extGState.object(PDFGSExtParams::kSMask)) == CosDict;
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (gstate_ && trapInfo_ && trapping) {
        char line[96];
        const int32_t n = trapInfo_->number;
        // /R is the step to the next layer's number, written only when it is not 1: layer 4 before
        // layer 7 gives /N 4 /R 3, before layer 5 just /N 4.
        if (next_ && next_->trapInfo_ && next_->trapInfo_->number != n + 1)
            std::snprintf(line, sizeof line, "/KRVS_Lay <</N %d /R %d>> BDC\n", n,
                          next_->trapInfo_->number - n);
        else
            std::snprintf(line, sizeof line, "/KRVS_Lay <</N %d>> BDC\n", n);
        ok = buffer.Write(line);
    }
    if (transform_)
        pointMatrix(*transform_, m, NegativeZero::AsZero);
    bool stateLater = false, stateWritten = false;
    // PDF fixes a soft mask's coordinates by the matrix in force when the state is set, so a mask
    // with a matrix of its own cannot simply be set here.
    if (softMask && ok) {
        const double* s = gstate_->extGState.softMaskMatrix();
        CosObj sm = gstate_->extGState.object(PDFGSExtParams::kSMask);
        CosObj g = dictGet(sm, "G");
        const bool fonts = pdfIsDictOrStream(dictGet(dictGet(g, "Resources"), "Font"));
        PDFTextState& text = context.textState();
        if (fonts && !text.hasDefaultParams()) {
            PDFTextState fresh;
            fresh.resetMatrices();
            ok = buffer.Write("BT ") && text.write(buffer, fresh, {.renderMode = true}) &&
                 buffer.Write("ET\n");
        }
        PDFLineState& line = context.lineState();
        if (ok && !line.isDefault()) {
            PDFLineState initial;
            initial.unsetMask = 0;
            ok = line.write(buffer, &initial);
        }
        if (ok && !isIdentity(s)) {
            // The layer's transform is about to put this same matrix in force, so the state waits
            // until that is open and needs no matrix pair of its own.
            if (isMatrixNear(s, m)) {
                stateLater = true;
            } else {
                ok = writeMatrix(buffer, s) && gstate_->write(buffer, context, {.force = group});
                // A second cm takes the mask's matrix back, because a Q would drop the state just
                // set as well. For 2 0 0 2 10 20 the determinant is 4 and the inverse 0.5 0 0 0.5
                // -5 -10.
                const double det = s[0] * s[3] - s[1] * s[2];
                double inv[6];
                if (std::fabs(det) > 1e-20) {
                    inv[0] = s[3] / det;
                    inv[1] = -s[1] / det;
                    inv[2] = -s[2] / det;
                    inv[3] = s[0] / det;
                    inv[4] = -(s[4] * inv[0] + s[5] * inv[2]);
                    inv[5] = -(s[4] * inv[1] + s[5] * inv[3]);
                } else {
                    std::copy(s, s + 6, inv);
                }
                ok = ok && writeMatrix(buffer, inv);
                stateWritten = true;
            }
        }
    }
    // The ordinary case, also taken by a mask with an identity matrix. allowRestore is given only
    // while no clip or transform of this layer is open.
    if (ok && !stateLater && !stateWritten && gstate_)
        ok = gstate_->write(buffer, context, {.force = group, .allowRestore = true});
    if (trapping && trapInfo_ && trapInfo_->traps)
        ok = ok && trapInfo_->traps->beginClip(this, buffer, context);
    if (clipList_) {
        // Saved even after a failure, because endOutput restores whenever there is a clip list,
        // whatever became of the writing. The transform's failure branch below keeps the stacks
        // level in the same way.
        context.saveState();
        if (ok)
            ok = buffer.Write("q\n") &&
                 writeClips(buffer, context,
                            plain ? ObjMask::TextClip::MayOutline : ObjMask::TextClip::AsText);
    }
    if (transform_) {
        if (ok)
            ok = openPlacedState(buffer, context, *transform_);
        else
            context.saveState(), context.pushTextState();
    }
    if (ok && stateLater)
        ok = gstate_->write(buffer, context,
                            {.force = group, .allowRestore = !clipList_ && !transform_});
    return ok;
}

// The context is unwound even when writing has failed; only the operators depend on ok.
bool Layer::endOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output) {
    const bool trapping = output.trapping;
    bool ok = true;
    if (transform_)
        ok = closePlacedState(buffer, context);
    if (clipList_) {
        context.restoreState();
        if (ok)
            ok = buffer.Write("Q\n");
    }
    if (trapping && trapInfo_ && trapInfo_->traps && ok)
        ok = trapInfo_->traps->endClip(buffer, context);
    if (gstate_ && trapInfo_ && trapping)
        return ok && buffer.Write("EMC\n");
    return ok;
}

bool Layer::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) {
    if (content.withTraps)
        return writeTraps(buffer, context, {.lowerSide = false});
    return true;
}

bool Layer::writeTraps(PDFContentBuf& buffer, TrapEnter& context, TrapSide side) {
    // Having no traps is a success, and then no graphics state is written for them either.
    if (!trapInfo_ || !trapInfo_->traps || trapInfo_->traps->count() == 0)
        return true;
    if (gstate_ && !gstate_->writeForTraps(buffer, context))
        return false;
    return trapInfo_->traps->writeTraps(buffer, context, side.all, side.lowerSide);
}

// Clips that are all graphics, bitmaps or natively written keep the output plain. With another
// kind among them it is plain only if the layer has a trap record and no traps, counted from
// above.
bool Layer::isPlainOutput() {
    if (!clipList_)
        return true;
    bool plain = true;
    for (ObjMask* c : itemsOf<ObjMask>(clipList_))
        plain = plain && (c->isGraphic() || c->isBitmap() || c->writesNatively());
    if (plain)
        return true;
    return trapInfo_ && !hasTraps({.fromAbove = true});
}

bool Layer::paintInColour(PDFContentBuf&, TrapEnter&, LayerColor&) {
    return true;
}
