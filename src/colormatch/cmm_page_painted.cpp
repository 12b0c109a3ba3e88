// Images and shadings met by the content rewrite. They are converted by their own steps after
// the contents; here they learn how they are painted (blending, intent, overprint), and the
// overprint pair and intent they are to be painted with go into the content before them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/doc/pdf_tool_util.h"

bool CMMPage::staysInOtherFamily(const PDFCSpace& painted, bool image) {
    PDFCSpace space(painted);
    if (PDFCSpace* def = getDefaultSpace(space))
        space.CopyFrom(*def);
    const int family = processFamily(space);
    if (family <= 1 || family == processFamily(*target_) || space.IsSeparationOrDeviceN())
        return false;
    // As the image and shading steps ask: no transform, or one through CMYK, leaves it.
    bool throughCMYK = false;
    const int t = findTransform(space, kNoObjectIntent, image, kCreate, &throughCMYK, kCMYKToCMYK);
    return t < 0 || (throughCMYK && space.kind() != PDFCSpace::kDeviceGray);
}

void CMMPage::notePatternPainting(StreamRun& run, ASAtom name) {
    CosObj where = CosNewNull();
    const CosObj pattern = findNamed(run, "Pattern", name, &where);
    const int type = pdfGetInt(pdfDictGet(pattern, "PatternType"));
    if (type == 1 && CosObjGetType(pattern) == CosStream &&
        pdfGetInt(pdfDictGet(pattern, "PaintType")) == 1) {
        run.addCells({pattern});
        return;
    }
    if (type == 2) {
        std::unique_ptr<PDFShade> shade(
            PDFShade::create(ASAtomNull, pdfDictGet(pattern, "Shading")));
        if (shade && shade->colorSpace()) {
            if (staysInOtherFamily(*shade->colorSpace(), kForGraphics))
                run.keptForeign = true;
            else
                run.inTarget = true;
            return;
        }
    }
    // Whatever else it is, it is taken to paint in the target's space.
    run.inTarget = true;
}

// The space an image or shading paints in (Indexed: its base), what it paints, and the
// overprint pair it is painted with: an ink of the ink table decides for its own colorant, else
// the state's overprint unless the set knocks the space out, or the black rule for objects that
// paint the Black plate or nothing at all. Blending keeps the state's pair.
void CMMPage::decidePaintedObject(StreamRun& run, CosObj obj, PaintedObject& p) {
    const PDFGState& state = run.stack.current();
    bool knockout = para_->isAllKnockout();
    PDFCSpace& space = p.space;
    const CosObj named = pdfDictGet(obj, "ColorSpace");
    if (CosObjGetType(named) == CosName) {
        CosObj preferred =
            CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
        space.readFromResources(CosNameValue(named), preferred, run.pageResources);
    } else if (CosObjGetType(named) != CosNull) {
        space.read(ASAtomNull, named);
    }
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (space.getAlternate(base))
            space.CopyFrom(base);
    }
    p.spot = space.IsSeparationOrDeviceN();
    p.allNone = p.spot && space.isAllNone();
    // A None object the spot tool's run does not change keeps its own overprint and stays: it
    // paints nothing as it is.
    if (p.allNone && para_->keepUnmappedSpaces) {
        p.keptNone = true;
        p.fillOP = state.ext.fillOverprint;
        p.strokeOP = state.ext.strokeOverprint;
        return;
    }
    bool usesBlack = false;
    const SColor* ink = nullptr;
    if (!p.allNone) {
        // What the object will paint: a 4-component ICC space paints the process plates, and
        // the colorant map's split of the space stands for it.
        PDFCSpace painted(space);
        if (painted.kind() == PDFCSpace::kICCBased && painted.components() == 4)
            painted.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        if (!splits_.empty())
            if (CSSplit* split = findSplit(painted, 15, nullptr))
                painted.CopyFrom(*split->finalTarget());
        p.paintsNothing = painted.IsSeparationOrDeviceN() && painted.isAllNone();
        usesBlack = painted.usesInk(atom("Black"), PDFCSpace::AllColorant::Ignored, CosNewNull());
        if (!usesBlack)
            p.allNone = p.paintsNothing;
        // Inks the map puts on one plate (an alias) paint as that plate's ink alone, as the
        // object's space will say once it is converted; the space's own ink otherwise.
        ink = singleInk(painted);
        if (!ink)
            ink = singleInk(space);
        if (!p.allNone)
            knockout = space.components() == 1 && usesBlack ? para_->grayKO : para_->colorKO;
    }
    p.ink = ink;
    if (run.blended || state.ext.hasBlendMode()) {
        p.fillOP = state.ext.fillOverprint;
        p.strokeOP = state.ext.strokeOverprint;
        return;
    }
    const int setting = ink ? inkOverprint(ink->getName()) : -1;
    if (setting >= 0) {
        p.fillOP = setting == 0;
    } else if (!knockout && state.ext.fillOverprint) {
        p.fillOP = true;
    } else if ((usesBlack || p.allNone) && para_->blackOvp && para_->blackLimit <= 200) {
        p.fillOP = p.forced = true;
    }
    p.strokeOP = !knockout && state.ext.strokeOverprint;
}

// Overprinting, an object that paints no ink leaves the plates as they are: it goes (drop),
// unless the black rule forced the overprint (it is then painted at tint 0 of a plate, as the
// image and shading steps read the mark).
void CMMPage::markPaintedOverprint(CosObj obj, const PaintedObject& p, bool* drop) {
    *drop = false;
    if (!p.fillOP)
        return;
    if (p.allNone && !p.forced && !p.keptNone) {
        *drop = true;
        return;
    }
    const bool processSlot =
        (para_->profileUse[CmmPara::kCMYKImage] && para_->profileNameOf(CmmPara::kCMYKImage)) ||
        (para_->profileUse[CmmPara::kGrayImage] && para_->profileNameOf(CmmPara::kGrayImage));
    if (p.spot && ((p.allNone && p.forced) || (para_->partCMM && !para_->ovpCMM && processSlot))) {
        pdfDictPut(obj, "KRVS_OP", CosNewBoolean(cos_, false, p.forced));
        marked_.push_back(obj);
    }
}

bool CMMPage::paintObject(StreamRun& run, CosObj obj, bool* drop) {
    *drop = false;
    ConvState& conv = run.extras[0];
    PDFGState& state = run.stack.current();
    // A colour of a named space dropped unwritten changes the content.
    const int unwritten = conv.pending & ~conv.redecide & ~conv.painted;
    if (unwritten && run.changes == 0 &&
        ((unwritten & 1 && !state.color.fillSpace.isDevice()) ||
         (unwritten & 2 && !state.color.strokeSpace.isDevice())))
        run.changes = 1;
    PaintedObject p;
    decidePaintedObject(run, obj, p);
    if (!(p.spot && p.space.isAllNone())) {
        // Its own step may convert it into the target's space: the content around it counts as
        // painting there, unless it is in another process family that the set leaves alone.
        if (target_ && apply_) {
            if (staysInOtherFamily(p.space, pdfNameIs(pdfDictGet(obj, "Subtype"), "Image")))
                run.keptForeign = true;
            else
                run.inTarget = true;
        }
        if (run.blended) {
            pdfDictPut(obj, "KRVS_BM", CosNewBoolean(cos_, false, true));
            marked_.push_back(obj);
        }
        recordIntent(run, obj);
        if (!(p.paintsNothing && !run.visible))
            run.visible = true;
    }
    // The ink's intent, or back to the document's.
    int intent = 4;
    if (p.ink && p.ink->getIntent() != 4 && p.ink->getIntent() != 9)
        intent = p.ink->getIntent();
    if (!writeIntent(run, intent) || !writeOverprintPair(run, p.fillOP, p.strokeOP))
        return false;
    markPaintedOverprint(obj, p, drop);
    return true;
}

const SColor* CMMPage::singleInk(PDFCSpace& space) {
    if (!inks_ || !space.IsSeparationOrDeviceN())
        return nullptr;
    ASAtom names[PDFCSpace::kMaxComponents];
    int reals = 0, real = -1;
    if (space.getColorants(names))
        for (int i = 0; i < space.components(); ++i)
            if (names[i] != atom("None")) {
                ++reals;
                real = i;
            }
    return reals == 1 ? inks_->find(ASAtomGetString(names[real])) : nullptr;
}

// The pair goes out as a shared ExtGState when it differs from the one in force. A converted
// form is drawn wherever the document draws it, after overprint lines of ours that its first
// conversion did not see: until a pair is known in force inside it, its first pair goes out
// although it seems in force, whatever paints first (colours, images, shadings). A state the
// page set before the drawing does not make it known: our lines may follow it.
bool CMMPage::writeOverprintPair(StreamRun& run, bool fillOP, bool strokeOP) {
    ConvState& conv = run.extras[0];
    if (fillOP == conv.writtenFillOP && strokeOP == conv.writtenStrokeOP && !conv.formPair)
        return true;
    const ASAtom gs = overprintGStateName(run, fillOP, strokeOP);
    const char* text = pdfNameString(gs);
    if (gs == ASAtomNull || !text)
        return true;
    if (!run.buffer.Write("/") || !run.buffer.Write(text) || !run.buffer.Write(" gs\n"))
        return false;
    conv.writtenFillOP = fillOP;
    conv.writtenStrokeOP = strokeOP;
    conv.formPair = false;
    ++run.stateLines;
    return true;
}

// An inline image is painted where it stands, so its overprint is decided here: an ink of the
// ink table decides for its own colorant, else the state's overprint unless the set knocks the
// space out, or the black rule for images that paint the Black plate. Blend modes are not
// looked at (an inline image keeps no marker for the image step).
bool CMMPage::paintInlineImage(StreamRun& run, PDFCSpace& space, bool* overprint) {
    bool strokeOP = false;
    decideInlineOverprint(run, space, overprint, &strokeOP);
    return writeOverprintPair(run, *overprint, strokeOP);
}

void CMMPage::decideInlineOverprint(StreamRun& run, PDFCSpace& space, bool* fill, bool* stroke) {
    const PDFGState& state = run.stack.current();
    PDFCSpace painted(space);
    if (painted.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (painted.getAlternate(base))
            painted.CopyFrom(base);
    }
    PDFCSpace used(painted);
    if (used.kind() == PDFCSpace::kICCBased && used.components() == 4)
        used.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    if (!splits_.empty())
        if (CSSplit* split = findSplit(used, 15, nullptr))
            used.CopyFrom(*split->finalTarget());
    const bool usesBlack =
        used.usesInk(atom("Black"), PDFCSpace::AllColorant::Ignored, CosNewNull());
    // As for objects: the ink of the one plate the map puts the colorants on decides.
    const SColor* ink = singleInk(used);
    if (!ink)
        ink = singleInk(painted);
    const bool knockout = used.components() == 1 && usesBlack ? para_->grayKO : para_->colorKO;
    bool fillOP = false;
    const int setting = ink ? inkOverprint(ink->getName()) : -1;
    if (setting >= 0)
        fillOP = setting == 0;
    else
        fillOP = (!knockout && state.ext.fillOverprint) ||
                 (usesBlack && para_->blackOvp && para_->blackLimit <= 200);
    *fill = fillOP;
    *stroke = !knockout && state.ext.strokeOverprint;
}

// Only an intent the content chose is recorded (the initial one leaves the choice to the set),
// and never over the object's own.
void CMMPage::recordIntent(StreamRun& run, CosObj obj) {
    const ConvState& conv = run.extras[0];
    if (conv.writtenIntent < 0 || pdfDictKnown(obj, "Intent") || pdfDictKnown(obj, "KRVS_RI"))
        return;
    pdfDictPut(obj, "KRVS_RI", CosNewName(cos_, false, static_cast<ASAtom>(conv.writtenIntent)));
    marked_.push_back(obj);
}

// Inline images of process colorants go through the graphics profiles rather than their tint
// transforms: a Black-only one as gray (its samples read inverted), one of process colorants as
// CMYK with its 8-bit samples gathered into C, M, Y, K (absent plates 0).
bool CMMPage::inlineProcessSamples(PDFCSpace& source, ImageAttrs& attrs,
                                   std::vector<unsigned char>& data, bool overprint) {
    if (!target_ || !apply_ || !source.IsSeparationOrDeviceN())
        return false;
    auto slot = [&](int s) { return para_->profileUse[s] && para_->profileNameOf(s); };
    if (source.components() == 1 && source.isBlackOnly() && slot(CmmPara::kGrayGraphic) &&
        (!overprint || para_->ovpCMM)) {
        const double d0 = attrs.hasDecode ? attrs.decode[0] / 65536.0 : 0;
        const double d1 = attrs.hasDecode ? attrs.decode[1] / 65536.0 : 1;
        attrs.hasDecode = 1;
        attrs.decode[0] = static_cast<ASFixed>(std::lround((1 - d0) * 65536));
        attrs.decode[1] = static_cast<ASFixed>(std::lround((1 - d1) * 65536));
        attrs.colorSpaceAtom = atom("G");
        attrs.colorSpace = CosNewNull();
        source.setDeviceSpace(PDFCSpace::kDeviceGray);
        return true;
    }
    int idx[4];
    if (attrs.bits != 8 || !source.isProcess() || !slot(CmmPara::kCMYKGraphic) ||
        !source.getProcessIndices(idx, PDFCSpace::ProcessColorants::Any))
        return false;
    const bool all = idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0 && idx[3] >= 0;
    const bool cmy = idx[0] >= 0 || idx[1] >= 0 || idx[2] >= 0;
    if (!((para_->partCMM && !overprint) || all) || !(cmy || para_->grayGraUseCMYK))
        return false;
    const int n = source.components();
    const size_t pixels = static_cast<size_t>(attrs.width) * static_cast<size_t>(attrs.height);
    if (n <= 0 || data.size() < pixels * static_cast<size_t>(n))
        return false;
    std::vector<unsigned char> cmyk(pixels * 4, 0);
    for (size_t p = 0; p < pixels; ++p)
        for (int k = 0; k < 4; ++k) {
            if (idx[k] < 0)
                continue;
            unsigned char v = data[p * static_cast<size_t>(n) + static_cast<size_t>(idx[k])];
            if (attrs.hasDecode) {
                const double lo = attrs.decode[2 * idx[k]] / 65536.0;
                const double hi = attrs.decode[2 * idx[k] + 1] / 65536.0;
                v = static_cast<unsigned char>(
                    std::lround(std::clamp(lo + (hi - lo) * v / 255.0, 0.0, 1.0) * 255));
            }
            cmyk[p * 4 + static_cast<size_t>(k)] = v;
        }
    data = std::move(cmyk);
    attrs.hasDecode = 0;
    attrs.length = static_cast<ASUns32>(data.size());
    attrs.colorSpaceAtom = atom("CMYK");
    attrs.colorSpace = CosNewNull();
    source.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    return true;
}
