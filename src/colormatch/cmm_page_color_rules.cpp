// The colour a painting's side is written in: the colour rules of the content conversion, one
// function a rule, in the order they apply, and the line that writes the result. The preview of
// the colour management tool asks the same rules for a colour alone (decideLoneColor).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/c_locale.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_names.h"

using namespace cmmvalues;
using namespace cosnames;

// ---- The rules, in order ----

void CMMPage::takeSideColor(StreamRun& run, bool stroke, ColorDecision& decision) {
    PDFGState& state = run.stack.current();
    decision.stroke = stroke;
    decision.space.CopyFrom(stroke ? state.color.strokeSpace : state.color.fillSpace);
    const ASFixed* src = stroke ? state.color.stroke : state.color.fill;
    decision.patternName = stroke ? state.color.strokePattern : state.color.fillPattern;
    decision.overprint = stroke ? run.strokeOP : run.fillOP;
    decision.sideOverprint = stroke ? state.ext.strokeOverprint : state.ext.fillOverprint;
    decision.opm = state.ext.overprintMode;
    decision.blackFlag = stroke ? run.strokeBlack : run.fillBlack;
    decision.blend = run.blended || state.ext.hasBlendMode();
    decision.intent = writtenIntentNumber(run.extras[0]);
    decision.mapping = stroke ? run.strokeMapping : run.fillMapping;
    decision.n = std::min(decision.space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    for (int i = 0; i < decision.n; ++i)
        decision.v[i] = fx(src[i]);
    // An uncoloured pattern's colour is a colour of its underlying space: the rules and the
    // conversion apply to that space, and a colour that changed space is painted through a
    // Pattern space over its new one.
    if (decision.space.kind() == PDFCSpace::kPattern && decision.n > 0 &&
        decision.space.getAlternate(decision.underlying) &&
        decision.underlying.components() == decision.n &&
        decision.underlying.kind() != PDFCSpace::kPattern &&
        decision.underlying.kind() != PDFCSpace::kUnset) {
        decision.patternSpace.CopyFrom(decision.space);
        if (!decision.underlying.isDevice())
            decision.underlying.setName(ASAtomNull);
        decision.space.CopyFrom(decision.underlying);
        decision.underPattern = true;
    }
    decision.sourceFamily = processFamily(decision.space);
    // A default colour space stands for the device space.
    if (PDFCSpace* def = getDefaultSpace(decision.space))
        decision.space.CopyFrom(*def);
    // What the mapping of a Separation/DeviceN side did (mapSeparationColor).
    if (decision.mapping.mapped)
        decision.change = true;
}

void CMMPage::applyNeutralRules(ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    const double neutral = neutralGray(space, v, decision.n, decision.blend, decision.intent,
                                       decision.mapping.inkConverted);
    if (neutral >= 0) {
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = neutral;
        if (!(target_ && target_->kind() == PDFCSpace::kDeviceGray) && decision.overprint &&
            para_->ovpGray) {
            space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            v[0] = v[1] = v[2] = 0;
            v[3] = 1 - neutral;
        }
        decision.change = true;
    }
    if (space.kind() == PDFCSpace::kDeviceGray && decision.overprint && para_->ovpGray &&
        (!target_ || (!target_->isGray() && !target_->isRGB()))) {
        const double k = 1 - v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = k;
        decision.change = true;
    }
    // A black-only spot goes through the gray profile when the set gives one.
    if (space.IsSeparationOrDeviceN() && space.components() == 1 && space.isBlackOnly() &&
        para_->profileUse[CmmPara::kGrayGraphic] && para_->profileNameOf(CmmPara::kGrayGraphic) &&
        (!decision.overprint || para_->ovpCMM)) {
        const double t = v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = 1 - t;
        decision.change = true;
    }
}

void CMMPage::applyProcessColorantRule(ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    // Separations of process colorants are CMYK; an overprinting black separation is already
    // what the black rule below would make of it.
    const bool keptBlack = decision.overprint && decision.blackFlag && blackSeparation_ &&
                           space.kind() == PDFCSpace::kSeparation && space.isBlackOnly();
    if (keptBlack || !space.IsSeparationOrDeviceN() || !space.isProcess() ||
        space.countDuplicateColorants() != 0)
        return;
    // Each colorant already paints its own plate.
    if (para_->keepUnmappedSpaces && !decision.change)
        return;
    int idx[4];
    if (!space.getProcessIndices(idx, PDFCSpace::ProcessColorants::Any))
        return;
    double cmyk[4] = {0, 0, 0, 0};
    int colorants = 0;
    for (int p = 0; p < 4; ++p)
        if (idx[p] >= 0) {
            cmyk[p] = v[idx[p]];
            ++colorants;
        }
    // Overprinting, a Separation/DeviceN paints its zero colorants too (they knock out) while
    // DeviceCMYK under overprint mode 1 leaves zeros alone and under mode 0 knocks out absent
    // plates: it becomes CMYK only where that paints the same plates, or where the CMYK profile
    // converts overprinting colours anyway.
    const char* cmykProfile = para_->profileNameOf(CmmPara::kCMYKGraphic);
    const bool overprintConverts = para_->ovpCMM && para_->profileUse[CmmPara::kCMYKGraphic] &&
                                   cmykProfile && *cmykProfile &&
                                   (para_->grayGraUseCMYK || !space.isBlackOnly());
    bool anyLow = false, allLow = true;
    for (int i = 0; i < decision.n; ++i) {
        anyLow = anyLow || v[i] < 1.0 / 256;
        allLow = allLow && v[i] < 1.0 / 256;
    }
    bool becomesCMYK = true;
    if (decision.overprint && decision.opm == 1)
        becomesCMYK = !(anyLow && (allLow || !overprintConverts));
    else if (decision.overprint && !overprintConverts)
        becomesCMYK = colorants == 4;
    if (becomesCMYK) {
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        std::copy(cmyk, cmyk + 4, v);
        decision.change = true;
    }
}

void CMMPage::applyCMYKBlackRules(ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    // An ICC black of a set that ignores grays is a plain CMYK black.
    if (space.kind() == PDFCSpace::kICCBased && space.components() == 4 && v[0] == 0 && v[1] == 0 &&
        v[2] == 0 && !para_->grayGraUseCMYK && para_->ignoreGray) {
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        decision.change = true;
    }
    if (target_ && isCMYKDevice(space) && v[0] == 0 && v[1] == 0 && v[2] == 0 &&
        ((target_->kind() == PDFCSpace::kDeviceGray && !para_->grayGraUseCMYK) ||
         (para_->profileUse[CmmPara::kGrayGraphic] && para_->profileNameOf(CmmPara::kGrayGraphic) &&
          (!decision.overprint || decision.opm != 1 || para_->ovpCMM)))) {
        const double k = v[3];
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = 1 - k;
        decision.change = true;
    }
    if (!isCMYKDevice(space) || (v[0] == 1 && v[1] == 1 && v[2] == 1 && v[3] == 1))
        return;
    const double e = para_->cmykDelta / 10000.0;
    if (para_->toGrayCMYK && v[3] == 0 && std::fabs(v[1] - v[0]) <= e &&
        std::fabs(v[2] - v[0]) <= e) {
        v[3] = v[0];
        v[0] = v[1] = v[2] = 0;
        decision.change = true;
    } else if (para_->blackCMY && v[0] == 1 && v[1] == 1 && v[2] == 1) {
        v[0] = v[1] = v[2] = 0;
        v[3] = 1;
        decision.change = true;
    } else if (para_->fatBlack && v[3] == 1 && v[0] > 0 && v[1] > 0 && v[2] > 0 &&
               std::fabs(v[1] - v[0]) <= e && std::fabs(v[2] - v[0]) <= e) {
        v[0] = v[1] = v[2] = 0;
        decision.change = true;
    }
}

bool CMMPage::convertsThroughTransform(ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    bool convert = target_ && apply_ && !decision.mapping.inkConverted &&
                   space.kind() != PDFCSpace::kPattern && !space.IsSeparationOrDeviceN() &&
                   space.kind() != PDFCSpace::kIndexed && space.kind() != PDFCSpace::kUnset;
    if (!convert)
        return false;
    if (target_->kind() == PDFCSpace::kDeviceRGB) {
        // A gray the set keeps as gray is written as its RGB.
        if (para_->grayGraUseCMYK && para_->toGrayRGB && space.kind() == PDFCSpace::kDeviceGray) {
            space.setDeviceSpace(PDFCSpace::kDeviceRGB);
            v[1] = v[2] = v[0];
            decision.change = true;
            return false;
        }
        return true;
    }
    if (target_->kind() == PDFCSpace::kDeviceGray || target_->isLab())
        return true;
    // Kept black is black however it overprints.
    const bool keptGrayBlack = keepGray_ && isCMYKDevice(space) && v[3] > 0.99;
    if (decision.overprint && isCMYKDevice(space) && !keptGrayBlack && decision.opm == 1 &&
        !para_->ovpCMM && (v[0] == 0 || v[1] == 0 || v[2] == 0 || v[3] == 0))
        return false;
    if (para_->grayGraUseCMYK) {
        if (!para_->profileUse[CmmPara::kLab])
            return true;
        bool small = true;
        for (int i = 0; i < decision.n; ++i)
            small = small && v[i] <= 0.01;
        return !small;
    }
    if (isCMYKDevice(space)) {
        const char* name = para_->profileNameOf(CmmPara::kCMYKGraphic);
        const bool maxDot = name && std::strstr(name, "MaxDot");
        if (v[0] <= 0.01 && v[1] <= 0.01 && v[2] <= 0.01)
            return false;
        if (v[3] >= 0.99 && v[0] + v[1] + v[2] < 2 && para_->kisKGra == 0 && !maxDot)
            return false;
    }
    return true;
}

void CMMPage::convertThroughTransform(ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    if (convertsThroughTransform(decision)) {
        bool throughCMYK = false;
        const int t =
            findTransform(space, decision.intent, kForGraphics, kCreate, &throughCMYK, kCMYKToCMYK);
        if (t >= 0) {
            double in[PDFCSpace::kMaxComponents] = {};
            std::copy(v, v + decision.n, in);
            if (throughCMYK && space.kind() == PDFCSpace::kDeviceGray) {
                in[3] = 1 - v[0];
                in[0] = in[1] = in[2] = 0;
            }
            double out[PDFCSpace::kMaxComponents] = {};
            const bool fromCMYK = isCMYKDevice(space);
            if (convertColor(t, in, out)) {
                space.CopyFrom(*target_);
                decision.n = space.components();
                for (int i = 0; i < decision.n; ++i)
                    v[i] = target_->isLab() ? out[i] : std::clamp(out[i], 0.0, 1.0);
                if (decision.overprint && decision.opm == 1 && isCMYKDevice(*target_))
                    keepOverprintPlates(fromCMYK, in, v);
                decision.change = true;
                decision.converted = true;
            }
        }
    }
    if (!decision.converted)
        convertProcessColorantsInPlace(decision);
    // A spot mapped onto gray that no profile converted prints on Black.
    if (!decision.converted && decision.change && decision.mapping.mapped &&
        decision.mapping.fromOne && space.kind() == PDFCSpace::kDeviceGray &&
        para_->profileUse[CmmPara::kGrayGraphic] && target_ &&
        target_->kind() != PDFCSpace::kDeviceGray) {
        const double k = 1 - v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = k;
        decision.n = 4;
    }
}

void CMMPage::convertProcessColorantsInPlace(ColorDecision& decision) {
    // A DeviceN of process colorants beside spots that stay, over a CMYK alternate: its process
    // values convert in place as CMYK colours do; the spots and the space stay.
    if (!target_ || !apply_ || decision.mapping.inkConverted ||
        decision.space.kind() != PDFCSpace::kDeviceN || target_->kind() != PDFCSpace::kDeviceCMYK)
        return;
    int at[4];
    const int t = findTransform(decision.space, decision.intent, kForGraphics, kCreate, nullptr,
                                kCMYKToCMYK, nullptr, 0, nullptr, at);
    if (t < 0 || at[0] < 0)
        return;
    double cmyk[PDFCSpace::kMaxComponents] = {}, out[PDFCSpace::kMaxComponents] = {};
    for (int p = 0; p < 4; ++p)
        cmyk[p] = at[p] >= 0 && at[p] < decision.n ? decision.v[at[p]] : 0;
    if (!convertColor(t, cmyk, out))
        return;
    for (int p = 0; p < 4; ++p)
        if (at[p] >= 0 && at[p] < decision.n)
            decision.v[at[p]] = std::clamp(out[p], 0.0, 1.0);
    decision.change = true;
    decision.converted = true;
}

void CMMPage::applyColorantMapSplit(ColorDecision& decision) {
    // Splits: the colorant map's inks replace the colorants they map. An overprinting CMYK
    // colour under overprint mode 1 keeps to the plates it paints.
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    if (splits_.empty() || space.kind() == PDFCSpace::kPattern || space.kind() == PDFCSpace::kUnset)
        return;
    int mask = 15;
    // Every CMYK colour overprints under a black-overprint limit near zero: it too keeps to its
    // plates. A pattern's colour paints its cells whole.
    const bool allOverprint = para_->blackOvp && para_->blackLimit < 150;
    if (isCMYKDevice(space) && !decision.underPattern &&
        ((decision.sideOverprint && decision.opm == 1) || allOverprint)) {
        mask = 0;
        for (int p = 0; p < 4; ++p)
            if (v[p] > 0)
                mask |= 1 << p;
        if (mask == 0)
            mask = keepGray_ || decision.overprint ? 0 : 15;
    }
    if (CSSplit* split = mask ? findSplit(space, mask, v) : nullptr) {
        split->convertValues(v, v);
        space.CopyFrom(*split->finalTarget());
        decision.n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
        decision.change = true;
    }
}

void CMMPage::applyBlackPlateRules(ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    // A black that overprints goes onto the Black plate alone, whatever the overprint mode.
    if (decision.overprint && decision.blackFlag && blackSeparation_) {
        if (isCMYKDevice(space) && v[0] <= 0.005 && v[1] <= 0.005 && v[2] <= 0.005 &&
            !(v[3] > 0.005 && decision.opm == 1)) {
            const double k = v[3];
            space.CopyFrom(preservedSeparation(blackSeparation_));
            v[0] = k;
            decision.change = true;
        } else if (space.kind() == PDFCSpace::kDeviceN && space.components() > 1) {
            // Its black component: the kept black's own ink (the colour table's black after a
            // split), else Black.
            ASAtom kept = ASAtomNull;
            int b = blackSeparation_->getColorants(&kept) ? space.colorantIndex(kept) : -1;
            if (b < 0)
                b = space.colorantIndex(atom("Black"));
            if (b >= 0) {
                const double k = v[b];
                space.CopyFrom(preservedSeparation(blackSeparation_));
                v[0] = k;
                decision.change = true;
            }
        }
    }
    if (target_ && target_->kind() == PDFCSpace::kDeviceGray && isCMYKDevice(space) && v[0] == 0 &&
        v[1] == 0 && v[2] == 0) {
        const double k = v[3];
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = 1 - k;
        decision.change = true;
    }
    // A colour left in a default space is written in the device space that default stands for.
    if (defaultCMYK_ && space.kind() == defaultCMYK_->kind() && space.isEqual(*defaultCMYK_))
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    else if (defaultRGB_ && space.kind() == defaultRGB_->kind() && space.isEqual(*defaultRGB_))
        space.setDeviceSpace(PDFCSpace::kDeviceRGB);
    else if (defaultGray_ && space.kind() == defaultGray_->kind() && space.isEqual(*defaultGray_))
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
}

void CMMPage::keepRealColorants(StreamRun& run, ColorDecision& decision) {
    // A DeviceN with None colorants paints only its real ones: its companion space (installed
    // beside it by the colour-space step) or a reduced copy carries them.
    PDFCSpace& space = decision.space;
    if (space.kind() != PDFCSpace::kDeviceN || space.isAllNone() || space.countNoneColorants() <= 0)
        return;
    // Its None colorants paint nothing either.
    if (para_->keepUnmappedSpaces && !decision.change)
        return;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return;
    const ASAtom none = atom("None");
    int first = -1, kept = 0;
    double real[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < decision.n; ++i)
        if (names[i] != none) {
            if (first < 0)
                first = i;
            real[kept++] = decision.v[i];
        }
    PDFCSpace reduced;
    const char* base = pdfNameString(space.name());
    if (base && space.name() != 0xFFFF) {
        char text[300];
        std::snprintf(text, sizeof text, "%s_S%d", base, first);
        CosObj where = CosNewNull();
        CosObj held = findNamed(run, "ColorSpace", atom(text), &where);
        if (CosObjGetType(held) != CosNull)
            reduced.read(atom(text), held);
    }
    if (reduced.components() != kept) {
        reduced.CopyFrom(space);
        reduced.setName(ASAtomNull);
        reduced.removeNoneColorants(cos_);
    }
    if (reduced.IsSeparationOrDeviceN() && reduced.components() == kept) {
        space.CopyFrom(reduced);
        std::copy(real, real + kept, decision.v);
        decision.change = true;
    }
}

void CMMPage::applyDotAndTintRules(StreamRun& run, ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    double* v = decision.v;
    decision.n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // Minimum dot: tints below it print nothing, lights above its complement print white.
    const double dot = para_->forceZero / 10000.0;
    if (dot > 0 && !(decision.overprint && isCMYKDevice(space) && decision.opm == 1)) {
        for (int i = 0; i < decision.n; ++i) {
            if ((space.IsSeparationOrDeviceN() || space.isCMYK()) && v[i] < dot && v[i] != 0) {
                v[i] = 0;
                decision.change = true;
            } else if ((space.isGray() || space.isRGB()) && v[i] > 1 - dot && v[i] != 1) {
                v[i] = 1;
                decision.change = true;
            }
        }
    }
    // Tint scale: the press's spots and process inks print lighter by the set's factor.
    const double scale = para_->spotTintScale / 10000.0;
    if (scale < 0.99 && (space.isCMYK() || (space.IsSeparationOrDeviceN() &&
                                            !space.isSingleColorant("ProofColor")))) {
        for (int i = 0; i < decision.n; ++i)
            v[i] *= scale;
        decision.change = true;
    }
    for (int i = 0; i < decision.n; ++i)
        decision.written[i] = toFixed(v[i]);
    if (run.plates)
        noteUsedPlates(run.plates, space, decision.written);
}

void CMMPage::applyInvisibleRule(StreamRun& run, ColorDecision& decision) {
    // Invisible colours: nothing of them may reach a plate.
    PDFCSpace& space = decision.space;
    ConvState& conv = run.extras[0];
    const int sideBit = decision.stroke ? 2 : 1;
    decision.suppressed = false;
    const bool dropsProcess = para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
                              (space.isCMYK() || space.isRGB() || space.isLab() || space.isGray());
    bool allNone = space.IsSeparationOrDeviceN() && space.isAllNone();
    // A None colour that nothing maps already reaches no plate: the spot tool's run leaves it.
    if (allNone && para_->keepUnmappedSpaces && !decision.change && !decision.mapping.mapped &&
        space.getMapped() != 1 && space.getMapped() != 2)
        allNone = false;
    const bool invisible = dropsProcess || allNone || (para_->allDelete && space.isAllSeparation());
    if (invisible) {
        // Nothing of it may reach a plate. Knocking out, it is painted white; overprinting, it
        // is not painted at all, or, as a black that overprints, painted on the kept black at
        // tint 0. A space whose colorants were all mapped away says which it is; otherwise it
        // knocks out only where white knocks out.
        bool on = decision.overprint;
        if (allNone) {
            const int mapped = space.getMapped();
            if (mapped == 1 || mapped == 2)
                on = mapped == 1;
            else
                on = decision.overprint || !(run.whiteKO && !keepGray_ && !decision.mapping.mapped);
        }
        decision.suppressed = on && !decision.blackFlag;
        if (on && decision.blackFlag && blackSeparation_) {
            space.CopyFrom(preservedSeparation(blackSeparation_));
            decision.written[0] = 0;
        } else {
            space.setDeviceSpace(PDFCSpace::kDeviceGray);
            decision.written[0] = 0x10000;
        }
        decision.n = 1;
        decision.change = true;
    }
    if (decision.suppressed)
        conv.suppress |= sideBit;
    else
        conv.suppress &= ~sideBit;
}

void CMMPage::decideColor(StreamRun& run, bool stroke, ColorDecision& decision) {
    takeSideColor(run, stroke, decision);
    applyNeutralRules(decision);
    applyProcessColorantRule(decision);
    applyCMYKBlackRules(decision);
    convertThroughTransform(decision);
    applyColorantMapSplit(decision);
    applyBlackPlateRules(decision);
    keepRealColorants(run, decision);
    applyDotAndTintRules(run, decision);
    applyInvisibleRule(run, decision);
}

// ---- Writing the decided colour ----

void CMMPage::noteTargetFamily(StreamRun& run, ColorDecision& decision) {
    // Whether the colour now paints in the target's space: converted into it, or moved into its
    // family by a rule or the ink mapping. A colour left in its own space (an RGB that the set
    // does not convert) does not; a coloured pattern paints in what its own step makes of it.
    // A colour left in another process family than the target's (gray aside, which blends as
    // black) is what a group moved to the target's space would draw otherwise.
    if (!target_ || !apply_)
        return;
    const int targetFamily = processFamily(*target_);
    const int family = processFamily(decision.space);
    if (!run.inTarget)
        run.inTarget =
            decision.converted || (family == targetFamily &&
                                   (decision.sourceFamily != family || decision.mapping.mapped));
    if (decision.space.kind() == PDFCSpace::kPattern && !decision.underPattern &&
        decision.patternName != ASAtomNull)
        notePatternPainting(run, decision.patternName);
    if (!decision.converted && family > 1 && family != targetFamily)
        run.keptForeign = true;
}

ASAtom CMMPage::nameDecidedSpace(StreamRun& run, ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    if (decision.underPattern) {
        const bool same =
            space.kind() == decision.underlying.kind() &&
            (space.isDevice() || CosObjEqual(space.object(), decision.underlying.object()));
        if (same) {
            space.CopyFrom(decision.patternSpace);
        } else {
            space.read(ASAtomNull, patternSpaceOver(space));
            decision.change = true;
        }
        space.setComponents(decision.n);
    }
    // An unnamed non-device result space gets a resource name.
    ASAtom csName = space.name();
    if (!space.isDevice() && (space.kind() != PDFCSpace::kPattern || decision.underPattern) &&
        space.kind() != PDFCSpace::kUnset && (csName == ASAtomNull || csName == 0xFFFF)) {
        // A reduced DeviceN still written takes a name made from its source's.
        const CosObj reduced = decision.stroke ? run.strokeReduced : run.fillReduced;
        const std::string& key = decision.stroke ? run.strokeReducedKey : run.fillReducedKey;
        csName = CosObjGetType(reduced) != CosNull && CosObjEqual(reduced, space.object())
                     ? enterColorSpace(run, space, key.c_str())
                     : enterColorSpace(run, space);
    } else if (!space.isDevice() && space.kind() != PDFCSpace::kPattern &&
               space.kind() != PDFCSpace::kUnset && !namedForRun(run, csName)) {
        // A space named where it was found (a plate's space read from a form, taken for a colour
        // the page paints) is entered where this content looks it up.
        csName = enterColorSpace(run, space);
    }
    if (blackSeparation_ && csName == blackSeparation_->name())
        run.usedBlack = true;
    if (allSeparation_ && csName == allSeparation_->name())
        run.usedAll = true;
    return csName;
}

// Whether the content being written finds a space of that name: in its form's resources, else
// the page's (where readers look too).
bool CMMPage::namedForRun(const StreamRun& run, ASAtom name) const {
    const char* text = pdfNameString(name);
    if (!text)
        return false;
    for (CosObj res : {run.formResources, run.pageResources}) {
        if (CosObjGetType(res) != CosDict)
            continue;
        const CosObj spaces = pdfDictGet(res, "ColorSpace");
        if (CosObjGetType(spaces) == CosDict && CosObjGetType(pdfDictGet(spaces, text)) != CosNull)
            return true;
    }
    return false;
}

bool CMMPage::writeColorLine(StreamRun& run, const ColorDecision& decision, ASAtom csName) {
    const PDFCSpace& space = decision.space;
    const bool stroke = decision.stroke;
    PDFContentBuf& buf = run.buffer;
    bool ok = true;
    if (!space.isDevice() && space.kind() != PDFCSpace::kUnset && csName != ASAtomNull) {
        writtenSpaces_.insert(csName);
        if (run.sharedForm)
            sharedFormSpaces_.insert(csName);
        const char* text = pdfNameString(csName);
        const std::string line = std::string("/") + (text ? text : "") + (stroke ? " CS " : " cs ");
        ok = buf.Write(line.c_str());
    }
    for (int i = 0; ok && i < decision.n && space.kind() != PDFCSpace::kUnset; ++i)
        ok = buf.putFixed(decision.written[i], 3) && buf.Write(" ");
    if (ok && space.kind() == PDFCSpace::kPattern && decision.patternName != ASAtomNull) {
        const char* text = pdfNameString(decision.patternName);
        ok = buf.Write("/") && buf.Write(text ? text : "") && buf.Write(" ");
    }
    if (!ok)
        return false;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return buf.Write(stroke ? "K\n" : "k\n");
    case PDFCSpace::kDeviceRGB:
        return buf.Write(stroke ? "RG\n" : "rg\n");
    case PDFCSpace::kDeviceGray:
        return buf.Write(stroke ? "G\n" : "g\n");
    case PDFCSpace::kUnset:
        return true;
    default:
        if (decision.n > 0 || decision.patternName != ASAtomNull)
            return buf.Write(stroke ? "SCN\n" : "scn\n");
        return true;
    }
}

void CMMPage::noteVisible(StreamRun& run, ColorDecision& decision) {
    PDFCSpace& space = decision.space;
    if (run.visible || decision.suppressed)
        return;
    if (space.IsSeparationOrDeviceN() && space.isAllSeparation()) {
        // Registration colour alone marks no content of the page.
    } else if (space.isCMYK() || space.IsSeparationOrDeviceN()) {
        for (int i = 0; i < decision.n; ++i)
            if (decision.written[i] >= toFixed(0.01))
                run.visible = true;
    } else if (space.isRGB() || space.isGray()) {
        for (int i = 0; i < decision.n; ++i)
            if (decision.written[i] <= toFixed(0.99))
                run.visible = true;
    } else if (space.kind() != PDFCSpace::kUnset) {
        run.visible = true;
    }
}

bool CMMPage::writeColor(StreamRun& run, PaintSide side, bool* changed) {
    ColorDecision d;
    decideColor(run, side == PaintSide::Stroke, d);
    noteTargetFamily(run, d);
    const ASAtom csName = nameDecidedSpace(run, d);
    const bool ok = writeColorLine(run, d, csName);
    noteVisible(run, d);
    if (d.change)
        *changed = true;
    return ok;
}

// ---- One colour alone ----

void CMMPage::prepareLoneColors() {
    // An empty range: the spaces are made, and entered into no page.
    blackSeparation_.reset();
    allSeparation_.reset();
    if (para_->blackOvp || para_->allCreate)
        preparePreservedSeparations(0, -1);
    prepareSplitColorSpaces(0, -1);
    prepareReplacementInks(0, -1);
}

bool CMMPage::decideLoneColor(const PDFCSpace& space, const ASFixed* values, bool stroke,
                              int objectClass, bool overprint, LoneColor& out,
                              const OverprintTints& tints, bool blended) {
    if (!para_ || !doc_)
        return false;
    prepareLoneColors();
    separationMemos_.clear();
    // A run of its own that writes nothing: the decisions read the state and the run.
    PDFContentBuf buffer(name_.c_str(), 256);
    PDFGStateStack stack(1);
    std::vector<ConvState> extras(stack.capacity());
    StreamRun run{buffer, stack, extras};
    run.whiteKO = para_->whiteKO;
    run.blended = blended;
    run.tints = tints;
    PDFGState& state = stack.current();
    PDFCSpace& side = stroke ? state.color.strokeSpace : state.color.fillSpace;
    side.CopyFrom(space);
    ASFixed* held = stroke ? state.color.stroke : state.color.fill;
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    std::copy(values, values + n, held);
    (stroke ? state.ext.strokeOverprint : state.ext.fillOverprint) = overprint;
    const bool mapped = decidePaintingSides(run, {.fill = !stroke, .stroke = stroke}, objectClass);
    ColorDecision d;
    decideColor(run, stroke, d);
    out.space.CopyFrom(d.space);
    out.count = d.n;
    std::copy(d.written, d.written + d.n, out.values);
    out.overprint = stroke ? run.strokeOP : run.fillOP;
    out.changed = mapped || d.change;
    out.converted = d.converted || d.mapping.inkConverted;
    out.paintsNothing = d.suppressed;
    releaseSeparationColorSpaces();
    // The splits were made for this colour alone: a later conversion of a selected object,
    // which prepares none of its own, must not apply them.
    splits_.clear();
    unsplitSpaces_.clear();
    return true;
}

// ---- What the rules use ----

void CMMPage::keepOverprintPlates(bool fromCMYK, const double* source, double* cmyk) {
    // Under overprint mode 1 a zero CMYK component leaves its plate alone: a plate the source
    // spared stays spared unless the conversion really puts ink there, and a plate the source
    // painted keeps a trace of ink so that it still knocks out.
    if (fromCMYK) {
        for (int i = 0; i < 4; ++i) {
            if (source[i] < 0.002) {
                if (cmyk[i] <= 0.02)
                    cmyk[i] = source[i];
            } else if (cmyk[i] < 0.002) {
                cmyk[i] = 0.002;
            }
        }
    } else if (cmyk[3] < 0.95) {
        // Other sources knock out every plate, as they would print.
        for (int i = 0; i < 4; ++i)
            cmyk[i] = std::max(cmyk[i], 0.002);
    }
}

double CMMPage::neutralGray(PDFCSpace& space, const double* v, int n, bool blend, int intent,
                            bool inkConverted) {
    // An RGB target keeps its neutrals as they are.
    if (!para_->toGrayRGB || (target_ && target_->kind() == PDFCSpace::kDeviceRGB) || n < 3)
        return -1;
    const double d = para_->rgbDelta / 10000.0;
    const bool rgb = space.isRGB() && !blend;
    const bool lab = space.kind() == PDFCSpace::kLab;
    if (!rgb && !lab)
        return -1;
    // Calibrated and ICC RGB count as neutral only at black and white, where their profiles
    // cannot tint them.
    auto neutral = [&](const double* c, double e) {
        if (rgb)
            return (space.kind() == PDFCSpace::kDeviceRGB ||
                    (para_->ignoreGray && (c[0] >= 1 - e || c[0] <= e))) &&
                   std::fabs(c[1] - c[0]) <= e && std::fabs(c[2] - c[0]) <= e;
        return std::fabs(c[1] - c[2]) <= e && c[1] >= -1 - (e - d) && c[1] <= 1 + (e - d) &&
               (c[0] <= e || c[0] >= 100 - e);
    };
    auto gray = [&](const double* c) { return rgb ? v[0] : c[0] <= d ? 0.0 : 1.0; };
    if (neutral(v, d))
        return gray(v);
    // A colour that no transform converts goes out as it stands, in three decimals, and is
    // read back so: it is neutral too when those values are, or a second run would find a
    // neutral that the first one wrote. Those decimals move each value by half a thousandth
    // and a 16.16 step at most.
    if (!neutral(v, d + 0.0011))
        return -1;
    double written[3];
    for (int i = 0; i < 3; ++i) {
        char text[48];
        formatFixed(text, toFixed(v[i]), 3);
        written[i] = fx(toFixed(strtodC(text, nullptr)));
    }
    if (!neutral(written, d))
        return -1;
    if (target_ && apply_ && !inkConverted) {
        bool small = true;
        for (int i = 0; i < n; ++i)
            small = small && v[i] <= 0.01;
        const bool kept = target_->kind() != PDFCSpace::kDeviceGray && !target_->isLab() &&
                          para_->grayGraUseCMYK && para_->profileUse[CmmPara::kLab] && small;
        bool throughCMYK = false;
        if (!kept &&
            findTransform(space, intent, kForGraphics, kCreate, &throughCMYK, kCMYKToCMYK) >= 0)
            return -1;
    }
    return gray(written);
}

void CMMPage::noteUsedPlates(uint8_t* plates, PDFCSpace& space, const ASFixed* values) {
    if (!plates || (plates[0] && plates[1] && plates[2] && plates[3]))
        return;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        for (int i = 0; i < 4; ++i)
            if (!values || values[i] > 0)
                plates[i] = 1;
        break;
    case PDFCSpace::kDeviceGray:
        if (!values || values[0] < 0x10000)
            plates[3] = 1;
        break;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        int idx[4];
        if (space.getProcessIndices(idx, PDFCSpace::ProcessColorants::Any))
            for (int p = 0; p < 4; ++p)
                if (idx[p] >= 0 && (!values || values[idx[p]] > 0))
                    plates[p] = 1;
        break;
    }
    case PDFCSpace::kUnset:
    case PDFCSpace::kPattern:
        break;
    default:
        for (int i = 0; i < 4; ++i)
            plates[i] = 1;
        break;
    }
}
