// CMMColInfo: the colour and overprint the conversion with the current parameter set gives one
// object of the object page. A path's or text's colour is what the content conversion decides
// for it painted alone (CMMPage::decideLoneColor), after what the colour-space step makes of
// its space (spot aliases, ignored profiles, a DeviceN's one real colorant); images, shadings and groups, which the engine converts in steps of
// their own, take the preview's rules for them: ink-table matching, spot mapping, the overprint
// decision, neutral and black rules, the colour module's transform, the colorant-map split and
// the minimum dot.
#include "tools/colour_management/cmm_col_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"
#include "trapping/layer_color.h"

using namespace cosnames;

namespace {

constexpr int kPreviewMax = PDFCSpace::kMaxComponents;

// A copy of a space array (and of a DeviceN's names array) that the preview may rename in.
CosObj previewSpaceCopy(CosDoc doc, CosObj space) {
    const ASTArraySize n = CosArrayLength(space);
    CosObj copy = CosNewArray(doc, false, n);
    for (ASTArraySize i = 0; i < n; ++i) {
        CosObj e = CosArrayGet(space, i);
        if (i == 1 && CosObjGetType(e) == CosArray) {
            const ASTArraySize m = CosArrayLength(e);
            CosObj names = CosNewArray(doc, false, m);
            for (ASTArraySize k = 0; k < m; ++k)
                CosArrayPut(names, k, CosArrayGet(e, k));
            e = names;
        }
        CosArrayPut(copy, i, e);
    }
    return copy;
}

// Gives colorant index of a Separation or DeviceN space (an array the preview owns) a new name.
void renamePreviewColorant(CosDoc doc, PDFCSpace& space, int index, const char* name) {
    CosObj obj = space.object();
    if (CosObjGetType(obj) != CosArray || CosArrayLength(obj) < 2)
        return;
    CosObj atomName = CosNewName(doc, false, atom(name));
    CosObj names = CosArrayGet(obj, 1);
    if (space.kind() == PDFCSpace::kDeviceN && CosObjGetType(names) == CosArray) {
        if (index < static_cast<int>(CosArrayLength(names)))
            CosArrayPut(names, index, atomName);
    } else if (index == 0) {
        CosArrayPut(obj, 1, atomName);
    }
    space.read(ASAtomNull, obj);
}

bool allAtMost(const double* v, int n, double limit) {
    for (int i = 0; i < n; ++i)
        if (v[i] > limit)
            return false;
    return true;
}

bool allAtLeast(const double* v, int n, double limit) {
    for (int i = 0; i < n; ++i)
        if (v[i] < limit)
            return false;
    return true;
}

bool slotUsed(const CmmPara& p, int slot) {
    return p.profileUse[static_cast<size_t>(slot)] &&
           p.profileName[static_cast<size_t>(slot)].has_value() &&
           !p.profileName[static_cast<size_t>(slot)]->empty();
}

} // namespace

PDFCSpace* CMMColInfo::previewSeparation(bool black) {
    std::unique_ptr<PDFCSpace>& slot = black ? blackSeparation_ : allSeparation_;
    if (slot)
        return slot.get();
    SColor* ink = inks_ ? inks_->find(black ? "Black" : "All") : nullptr;
    std::unique_ptr<SColor> made;
    if (!ink) {
        made = std::make_unique<SColor>(black ? "Black" : "All", 0, 0, nullptr, -1);
        const double cmyk[4] = {black ? 0.0 : 1.0, black ? 0.0 : 1.0, black ? 0.0 : 1.0, 1.0};
        made->setCMYK(cmyk);
        ink = made.get();
    }
    if (!ink->makeColorSpace(cos_) || !ink->getColorSpace())
        return nullptr;
    slot = std::make_unique<PDFCSpace>(*ink->getColorSpace());
    return slot.get();
}

// What one preview works on: the object, the colour as the steps take it on, the overprint and
// how far the colour changed (0 not, 1 by a rule, 2 through a transform, 3 left in a space that
// does not print as it is).
struct CMMColInfo::PreviewWork {
    bool forGraphics = true;
    int32_t kind = kUndetermined;
    const SColTable* extraInks = nullptr;
    bool typeMatch = true;
    int intent = 0;
    PDFCSpace ws;
    double v[kPreviewMax] = {};
    bool entryOverprint = false;
    bool op = false;
    int level = 0;
    bool labSpots = false;
    bool classified = false;
    ASAtom classNames[kPreviewMax] = {};
    bool noComponents = false;
    void raise(int to) { level = std::max(level, to); }
    int n() const { return std::min(ws.components(), kPreviewMax); }
};

namespace {

// The content's colours (paths and text, filled or stroked): the content conversion decides them.
bool paintsInContent(int32_t kind) {
    return kind == CMMColInfo::kFilledPath || kind == CMMColInfo::kText ||
           kind == CMMColInfo::kStrokedPath || kind == CMMColInfo::kUndetermined;
}

// The black-overprint type bits the content conversion reads for a painting of this kind.
int contentObjectClass(int32_t kind) {
    return kind == CMMColInfo::kUndetermined ? 4095 : 1 << kind;
}

// A colour left in such a space does not print as it stands.
bool staysUnprinted(const PDFCSpace& space) {
    switch (space.kind()) {
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased:
        return true;
    default:
        return false;
    }
}

} // namespace

LayerColor* CMMColInfo::convertObjectColor(LayerColor& colour, bool forGraphics, bool* overprint,
                                           int32_t* changeLevel, const SColTable* extraInks,
                                           int32_t kind) {
    *changeLevel = 0;
    if (!para_ || !openColorModule())
        return new LayerColor(colour);
    const bool hadChanges = documentChanged();
    PreviewWork w;
    w.forGraphics = forGraphics;
    w.kind = kind;
    w.extraInks = extraInks;
    w.entryOverprint = w.op = *overprint;
    previewStart(colour, w);
    LayerColor* result = nullptr;
    if (forGraphics && paintsInContent(kind)) {
        // The colour-space step's share (spot aliases, ignored profiles), as it edits the
        // resources the content then names; then the content conversion's own decision.
        if (!w.ws.isAllNone())
            previewMapSpots(w);
        previewDeviceFallback(w);
        previewRealColorant(w);
        result = previewContentColor(colour, w);
    }
    if (!result) {
        if (w.ws.isAllNone())
            previewAllNone(w);
        else
            previewMapSpots(w);
        previewDeviceFallback(w);
        previewMatchInks(w);
        previewClassifyColorants(w);
        previewAllAsBlack(w);
        previewDeviceFallback(w);
        previewOverprint(w);
        previewProcessRules(w);
        previewTransform(w);
        previewSplit(w);
        previewFinalRules(colour, w);
        result = previewResult(colour, w);
    }
    *overprint = w.op;
    *changeLevel = w.level;
    keepChangedMark(hadChanges);
    return result;
}

LayerColor* CMMColInfo::previewContentColor(LayerColor& colour, PreviewWork& w) {
    ASFixed values[kPreviewMax] = {};
    for (int c = 0; c < w.n(); ++c)
        values[c] = static_cast<ASFixed>(std::lround(w.v[c] * 65536.0));
    LoneColor decided;
    const bool stroke = w.kind == kStrokedPath;
    if (!decideLoneColor(w.ws, values, stroke, contentObjectClass(w.kind), w.op, decided))
        return nullptr;
    w.op = decided.overprint;
    if (decided.changed || w.op != w.entryOverprint)
        w.raise(1);
    if (decided.converted)
        w.raise(2);
    if (staysUnprinted(decided.space))
        w.raise(3);
    LayerColor* result = new LayerColor(decided.space, decided.values, ASAtomNull,
                                        colour.renderingIntent(), CosNewNull());
    if (decided.paintsNothing) {
        int16_t none[LayerColor::kMaxComponents] = {};
        std::fill(none, none + LayerColor::kMaxComponents, int16_t(-1));
        result->setComponents(none);
    }
    return result;
}

void CMMColInfo::previewStart(LayerColor& colour, PreviewWork& w) {
    const CmmPara& p = *para_;
    // Whether the object's kind is one of the black-overprint types.
    if (w.kind != kUndetermined && p.blackType != 4095)
        w.typeMatch = w.kind >= 0 && w.kind <= 6 && (p.blackType >> w.kind) & 1;
    // The working colour, in a space array the preview may rename in.
    w.ws.CopyFrom(colour.space());
    colour.GetComponents(w.v);
    w.intent = pdfIntentFromAtom(colour.renderingIntent());
    pdfTry([&] {
        if (w.ws.isDevice())
            w.ws.setDeviceSpace(w.ws.kind());
        else if (CosObjGetType(w.ws.object()) == CosArray)
            w.ws.read(ASAtomNull, previewSpaceCopy(cos_, w.ws.object()));
    });
}

void CMMColInfo::previewAllNone(PreviewWork& w) {
    // A space of None colorants only: white where white knocks out, else it overprints.
    if (!w.op) {
        if (para_->whiteKO) {
            w.ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            w.v[0] = 1;
        } else {
            w.op = true;
        }
    }
    w.raise(1);
}

void CMMColInfo::previewMapSpots(PreviewWork& w) {
    PDFCSpace& ws = w.ws;
    if (!ws.IsSeparationOrDeviceN())
        return;
    // Spot mapping through the run's ink table, then the extra inks.
    ASAtom names[kPreviewMax] = {};
    if (!ws.getColorants(names))
        return;
    const int count = w.n();
    for (int c = 0; c < count; ++c) {
        const char* name = names[c] == ASAtomNull ? nullptr : ASAtomGetString(names[c]);
        if (!name || !std::strcmp(name, "None") || !std::strcmp(name, "All"))
            continue;
        SColor* ink = inks_ ? inks_->find(name) : nullptr;
        if (count == 1 && ink && ink->getComponentCount() > 0 && ink->makeColorSpace(cos_) &&
            ink->getColorSpace()) {
            ws.CopyFrom(*ink->getColorSpace());
            continue;
        }
        const SColor* use = ink;
        if (!ink || (!ink->getAlias() && ink->getOutput() != kOutputIgnore))
            use = w.extraInks ? w.extraInks->find(name) : nullptr;
        if (!use || (!use->getAlias() && use->getOutput() != kOutputIgnore))
            continue;
        w.raise(1);
        const std::string renamed = use->getAlias() ? use->getAlias() : "None";
        SColor* target = inks_ ? inks_->find(renamed.c_str()) : nullptr;
        if (!target && w.extraInks)
            target = const_cast<SColTable*>(w.extraInks)->find(renamed.c_str());
        if (count == 1 && target && target->makeColorSpace(cos_) && target->getColorSpace())
            ws.CopyFrom(*target->getColorSpace());
        else
            pdfTry([&] { renamePreviewColorant(cos_, ws, c, renamed.c_str()); });
    }
}

void CMMColInfo::previewDeviceFallback(PreviewWork& w) {
    // Ignored profiles read as device spaces.
    if (!w.ws.isDevice() && replaceByDeviceSpace(w.ws))
        w.raise(1);
}

void CMMColInfo::previewMatchInks(PreviewWork& w) {
    // Ink-table matching (graphics only).
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    if (!w.forGraphics || !(inks_ || para_->allCreate) || ws.IsSeparationOrDeviceN())
        return;
    bool matched = false;
    for (int i = 0; inks_ && i < inks_->getCount() && !matched; ++i) {
        SColor* ink = inks_->at(i);
        SColor* create = ink->getCreateColor();
        double tint = 0;
        if (!create || !create->matchValue(ws, v, &tint, 0.01))
            continue;
        if (!ink->makeColorSpace(cos_) || !ink->getColorSpace())
            continue;
        matched = true;
        w.raise(1);
        ws.CopyFrom(*ink->getColorSpace());
        v[0] = std::clamp(tint, 0.0, 1.0);
        if (ink->getAlias() || ink->getOutput() == kOutputIgnore) {
            const std::string renamed = ink->getAlias() ? ink->getAlias() : "None";
            pdfTry([&] {
                ws.read(ASAtomNull, previewSpaceCopy(cos_, ws.object()));
                renamePreviewColorant(cos_, ws, 0, renamed.c_str());
            });
        }
    }
    if (!matched && para_->allCreate && ws.isCMYK() && ws.components() == 4 && v[0] > 0.99 &&
        v[1] > 0.99 && v[2] > 0.99 && v[3] > 0.99) {
        if (PDFCSpace* all = previewSeparation(false)) {
            ws.CopyFrom(*all);
            v[0] = 1;
            w.raise(1);
        }
    }
}

void CMMColInfo::previewClassifyColorants(PreviewWork& w) {
    // Spaces of process colorants only are left to their plates (previewProcessRules): the
    // classification would read them through their alternate even without a target, and a
    // process tint that keeps its overprint must stay as it is.
    PDFCSpace& ws = w.ws;
    if (!inks_ || !ws.IsSeparationOrDeviceN() || ws.isProcess())
        return;
    PDFCSpace alternate;
    PDFFunc* fn = nullptr;
    if (!ws.getTintTransform(w.classNames, alternate, &fn))
        return;
    std::unique_ptr<PDFFunc> function(fn);
    int classes[kPreviewMax] = {};
    const int mode = mapColorants(ws, w.classNames, classes, &w.labSpots, inks_);
    if (mode == 0 || !(w.labSpots || function))
        return;
    PDFCSpace result;
    if (mode == 2)
        makePartialDeviceN(ws, w.classNames, classes, w.labSpots, result);
    else if (w.labSpots && target_)
        result.CopyFrom(*target_);
    else
        result.CopyFrom(alternate);
    double out[kPreviewMax] = {};
    bool converted = false;
    if (w.labSpots) {
        const int t = findTransform(ws, w.intent, !w.forGraphics, true, nullptr, false, classes);
        converted = t >= 0 && convertColor(t, w.v, out, true);
    } else {
        converted = convertColor(classes, w.n(), mode, alternate, function.get(), w.v, out);
    }
    if (converted && result.kind() != PDFCSpace::kUnset) {
        ws.CopyFrom(result);
        std::copy(out, out + kPreviewMax, w.v);
        w.raise(w.labSpots ? 2 : 1);
        w.classified = true;
    }
}

void CMMColInfo::previewAllAsBlack(PreviewWork& w) {
    // The "All" separation as process black.
    if (!para_->allMap || !w.ws.isSingleColorant("All"))
        return;
    const double tint = w.v[0];
    w.ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    w.v[0] = w.v[1] = w.v[2] = 0;
    w.v[3] = tint;
    w.raise(1);
}

void CMMColInfo::previewOverprint(PreviewWork& w) {
    const CmmPara& p = *para_;
    const double limit = p.blackLimit / 10000.0 - 0.001;
    const bool blackOnly = w.ws.isBlackOnly();
    if (!w.forGraphics) {
        if (w.op)
            w.op = blackOnly ? !p.grayKO || (p.blackOvp && limit <= 0.02) : !p.colorKO;
    } else {
        previewGraphicsOverprint(w);
    }
    if (w.op != w.entryOverprint)
        w.raise(1);
}

void CMMColInfo::previewGraphicsOverprint(PreviewWork& w) {
    const CmmPara& p = *para_;
    PDFCSpace& ws = w.ws;
    const double* v = w.v;
    bool& op = w.op;
    const double limit = p.blackLimit / 10000.0 - 0.001;
    auto knockoutRule = [&] { op = p.blackOvp && limit <= 0 && ws.isAllNone(); };
    auto overprintRule = [&] {
        if (p.whiteKO && ws.isProcess()) {
            bool any = false;
            for (int c = 0; c < w.n(); ++c)
                any = any || v[c] != 0;
            op = any || ws.isAllNone();
        } else {
            op = true;
        }
    };
    if (ws.isCMYK()) {
        const bool option = allAtMost(v, 3, 0.0033) ? p.grayKO : p.colorKO;
        op = op && !option;
        if (p.whiteKO && allAtMost(v, 4, 0.0033))
            op = false;
        else if (p.blackOvp && w.typeMatch && allAtMost(v, 3, 0.0033) && v[3] >= limit)
            op = true;
    } else if (ws.isGray()) {
        op = op && !p.grayKO;
        if (p.whiteKO && v[0] >= 0.9967)
            op = false;
        else if (p.blackOvp && w.typeMatch && 1 - v[0] >= limit)
            op = true;
    } else if (ws.isRGB()) {
        const bool option = v[0] == v[1] && v[1] == v[2] ? p.grayKO : p.colorKO;
        op = op && !option;
        if (p.whiteKO && allAtLeast(v, 3, 0.9967))
            op = false;
        else if (p.blackOvp && w.typeMatch && 1 - v[0] >= limit && 1 - v[1] >= limit &&
                 1 - v[2] >= limit)
            op = true;
    } else if (ws.IsSeparationOrDeviceN() && ws.isBlackOnly()) {
        if (op && !p.grayKO)
            op = true;
        else if (p.blackOvp && w.typeMatch)
            op = v[std::min(ws.countLeadingNone(), kPreviewMax - 1)] >= limit;
        else
            op = false;
        op ? overprintRule() : knockoutRule();
    } else if (ws.IsSeparationOrDeviceN()) {
        if (op && ws.isSingleColorant("All")) {
            op = false;
            knockoutRule();
            return;
        }
        // A single real colorant's ink decides with its own setting.
        const SColor* ink = nullptr;
        if (inks_ && ws.components() - ws.countNoneColorants() == 1) {
            op = op && !p.colorKO;
            ASAtom names[kPreviewMax] = {};
            if (ws.getColorants(names)) {
                const ASAtom first = names[std::min(ws.countLeadingNone(), kPreviewMax - 1)];
                if (first != ASAtomNull)
                    ink = inks_->find(ASAtomGetString(first));
            }
        }
        if (ink && ink->getOverprint() == 1) {
            op = false;
            knockoutRule();
        } else if (ink && (ink->getOverprint() == 0 || ink->getType() == kColorTransparent ||
                           ink->getType() == kColorDieline)) {
            op = true;
            overprintRule();
        } else {
            op ? overprintRule() : knockoutRule();
        }
    } else {
        op = op && !p.colorKO;
    }
}

void CMMColInfo::previewProcessRules(PreviewWork& w) {
    const CmmPara& p = *para_;
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    if (!w.forGraphics) {
        // Process plates of an image through the CMYK image profile.
        int at[4];
        if (slotUsed(p, CmmPara::kCMYKImage) && p.partCMM && ws.IsSeparationOrDeviceN() &&
            ws.isProcess() && !ws.isBlackOnly() && ws.getProcessIndices(at, false)) {
            double cmyk[4] = {};
            for (int k = 0; k < 4; ++k)
                cmyk[k] = at[k] >= 0 && at[k] < w.n() ? v[at[k]] : 0;
            ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            std::copy(cmyk, cmyk + 4, v);
        }
        previewGrayOverprint(w);
        return;
    }
    previewNeutralAndProcess(w);
    // Black-only CMYK to gray for gray targets.
    const double d = p.rgbDelta / 10000.0;
    if (target_ && ws.kind() == PDFCSpace::kDeviceCMYK && allAtMost(v, 3, d) &&
        ((target_->kind() == PDFCSpace::kDeviceGray && !p.grayGraUseCMYK) ||
         (slotUsed(p, CmmPara::kGrayGraphic) && (!w.op || p.ovpCMM)))) {
        const double g = 1 - v[3];
        ws.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = g;
        w.raise(1);
    }
    if (ws.kind() == PDFCSpace::kDeviceCMYK)
        previewCMYKRules(w);
    else
        previewGrayOverprint(w);
}

void CMMColInfo::previewNeutralAndProcess(PreviewWork& w) {
    const CmmPara& p = *para_;
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    const double d = p.rgbDelta / 10000.0;
    // Neutral colours to gray.
    if (p.toGrayRGB) {
        bool neutral = false;
        if (ws.isRGB() && std::fabs(v[1] - v[0]) <= d && std::fabs(v[2] - v[0]) <= d &&
            (ws.kind() == PDFCSpace::kDeviceRGB || p.ignoreGray || v[0] <= d || v[0] >= 1 - d)) {
            const double g = v[0];
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = g;
            neutral = true;
        } else if (ws.kind() == PDFCSpace::kLab && std::fabs(v[1] - v[2]) <= d && v[1] >= -1 &&
                   v[1] <= 1 && (v[0] <= d || v[0] >= 100 - d)) {
            const double g = v[0] <= d ? 0 : 1;
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = g;
            neutral = true;
        }
        if (neutral) {
            w.raise(1);
            return;
        }
    }
    // Process colours.
    int at[4];
    bool above = true;
    for (int c = 0; c < w.n(); ++c)
        above = above && v[c] > 0.001;
    if (ws.IsSeparationOrDeviceN() && ws.isProcess() && ws.getProcessIndices(at, false) &&
        (!w.op || above) &&
        (w.kind != kShading || (p.partCMM && p.profileUse[CmmPara::kCMYKGraphic]))) {
        double cmyk[4] = {};
        for (int k = 0; k < 4; ++k)
            cmyk[k] = at[k] >= 0 && at[k] < w.n() ? v[at[k]] : 0;
        ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        std::copy(cmyk, cmyk + 4, v);
        w.raise(1);
    } else if (ws.kind() == PDFCSpace::kICCBased && ws.components() == 4 &&
               allAtMost(v, 3, 0.001) && !p.grayGraUseCMYK && p.ignoreGray) {
        ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        w.raise(1);
    }
}

void CMMColInfo::previewCMYKRules(PreviewWork& w) {
    const CmmPara& p = *para_;
    double* v = w.v;
    const double e = p.cmykDelta / 10000.0;
    if (allAtLeast(v, 4, 0.999))
        return;
    bool applied = false;
    if (p.toGrayCMYK && v[3] <= 0.001 && std::fabs(v[1] - v[0]) <= e &&
        std::fabs(v[2] - v[0]) <= e) {
        v[3] = v[0];
        applied = true;
    } else if (p.blackCMY && allAtLeast(v, 3, 0.999)) {
        v[3] = 1;
        applied = true;
    } else if (p.fatBlack && v[3] >= 0.999 && v[0] >= 0.001 && v[1] >= 0.001 && v[2] >= 0.001 &&
               std::fabs(v[1] - v[0]) <= e && std::fabs(v[2] - v[0]) <= e) {
        v[3] = 1;
        applied = true;
    }
    if (applied) {
        v[0] = v[1] = v[2] = 0;
        w.raise(1);
    }
}

void CMMColInfo::previewGrayOverprint(PreviewWork& w) {
    // Gray in overprint: on the black plate.
    const CmmPara& p = *para_;
    if (w.ws.kind() != PDFCSpace::kDeviceGray || !(w.op || !w.forGraphics) || !p.ovpGray ||
        p.targetCS == 2)
        return;
    const double k = 1 - w.v[0];
    if (w.forGraphics) {
        w.ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        w.v[0] = w.v[1] = w.v[2] = 0;
        w.v[3] = k;
        w.raise(1);
    } else if (PDFCSpace* black = previewSeparation(true)) {
        w.ws.CopyFrom(*black);
        w.v[0] = k;
        w.raise(1);
    }
}

void CMMColInfo::previewRealColorant(PreviewWork& w) {
    // A DeviceN of one real colorant becomes its Separation.
    PDFCSpace& ws = w.ws;
    if (ws.kind() != PDFCSpace::kDeviceN || ws.components() - ws.countNoneColorants() != 1)
        return;
    const int at = std::min(ws.countLeadingNone(), kPreviewMax - 1);
    PDFCSpace single;
    bool made = false;
    pdfTry([&] {
        single.makeSeparation(cos_, ASAtomNull, ws, at);
        made = single.kind() == PDFCSpace::kSeparation;
    });
    if (!made)
        return;
    const double tint = w.v[at];
    ws.CopyFrom(single);
    std::fill(w.v, w.v + kPreviewMax, 0.0);
    w.v[0] = tint;
    w.raise(1);
}

bool CMMColInfo::previewConverts(PreviewWork& w) {
    const CmmPara& p = *para_;
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    if (!w.forGraphics) {
        if ((p.grayImaUseCMYK || slotUsed(p, CmmPara::kGrayImage)) && ws.isProcessSet(8) &&
            ws.IsSeparationOrDeviceN()) {
            const double g = 1 - v[0];
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = g;
        }
        return true;
    }
    if (target_->kind() == PDFCSpace::kDeviceGray || target_->kind() == PDFCSpace::kDeviceRGB ||
        target_->kind() == PDFCSpace::kLab) {
        if (p.grayGraUseCMYK && target_->kind() == PDFCSpace::kDeviceRGB &&
            ws.kind() == PDFCSpace::kDeviceGray && p.toGrayRGB) {
            const double g = v[0];
            ws.setDeviceSpace(PDFCSpace::kDeviceRGB);
            v[0] = v[1] = v[2] = g;
            w.raise(1);
            return false;
        }
        return true;
    }
    const bool cmyk = ws.kind() == PDFCSpace::kDeviceCMYK;
    bool someZero = false;
    for (int c = 0; c < w.n(); ++c)
        someZero = someZero || v[c] <= 0;
    if (w.op && cmyk && !p.ovpCMM && someZero)
        return false;
    if (p.grayGraUseCMYK || !cmyk)
        return true;
    const char* graphicsProfile = p.profileNameOf(CmmPara::kCMYKGraphic);
    return (v[0] > 0.01 || v[1] > 0.01 || v[2] > 0.01) &&
           (v[3] < 0.99 || v[0] + v[1] + v[2] >= 2 || p.kisKGra != 0 ||
            (graphicsProfile && std::strstr(graphicsProfile, "MaxDot")));
}

void CMMColInfo::previewTransform(PreviewWork& w) {
    // The colour module's transform.
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    if (!target_ || !cmm_ || w.labSpots || !previewConverts(w))
        return;
    bool grayAsCMYK = false;
    int positions[4] = {-1, -1, -1, -1};
    int colorantCount = 0;
    ASAtom* colorants = nullptr;
    if (w.classified && ws.IsSeparationOrDeviceN() && ws.getColorants(w.classNames)) {
        colorantCount = w.n();
        colorants = w.classNames;
    }
    const int t = findTransform(ws, w.intent, !w.forGraphics, true, &grayAsCMYK, true, nullptr,
                                colorantCount, colorants, positions);
    if (t < 0)
        return;
    if (ws.kind() == PDFCSpace::kDeviceGray && grayAsCMYK) {
        const double k = 1 - v[0];
        ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = k;
    }
    double out[kPreviewMax] = {};
    if (positions[0] >= 0) {
        double in[4] = {};
        for (int k = 0; k < 4; ++k)
            in[k] = positions[k] >= 0 && positions[k] < w.n() ? v[positions[k]] : 0;
        if (convertColor(t, in, out)) {
            for (int k = 0; k < 4; ++k)
                if (positions[k] >= 0 && positions[k] < w.n())
                    v[positions[k]] = out[k];
            w.raise(2);
        }
    } else if (convertColor(t, v, out)) {
        ws.CopyFrom(*target_);
        std::copy(out, out + kPreviewMax, v);
        w.raise(2);
    }
}

void CMMColInfo::previewSplit(PreviewWork& w) {
    // The colorant map's split.
    const CmmPara& p = *para_;
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    if (!p.colorantMap || ws.kind() == PDFCSpace::kCalGray || ws.kind() == PDFCSpace::kCalRGB ||
        ws.kind() == PDFCSpace::kLab || ws.kind() == PDFCSpace::kICCBased)
        return;
    int mask = 15;
    if (ws.kind() == PDFCSpace::kDeviceCMYK && w.forGraphics && w.op)
        mask = (v[0] > 0 ? 1 : 0) | (v[1] > 0 ? 2 : 0) | (v[2] > 0 ? 4 : 0) |
               (v[3] > 0 || (p.blackOvp && p.blackLimit / 10000.0 < 0.015) ? 8 : 0);
    ObjRef<CSSplit> split =
        ObjRef<CSSplit>::adopt(new CSSplit(cos_, ws, mask, &*p.colorantMap, ASAtomNull, nullptr));
    PDFCSpace* result = split->finalTarget();
    if (!result)
        return;
    double out[kPreviewMax] = {};
    split->convertValues(v, out);
    ws.CopyFrom(*result);
    std::copy(out, out + kPreviewMax, v);
    w.raise(1);
    const double limit = p.blackLimit / 10000.0 - 0.001;
    if (w.forGraphics && !w.op && ws.IsSeparationOrDeviceN() && ws.isBlackOnly())
        w.op = p.blackOvp && w.typeMatch &&
               v[std::min(ws.countLeadingNone(), kPreviewMax - 1)] >= limit;
}

void CMMColInfo::previewFinalRules(LayerColor& colour, PreviewWork& w) {
    const CmmPara& p = *para_;
    PDFCSpace& ws = w.ws;
    double* v = w.v;
    if (w.forGraphics) {
        if (p.targetCS == 2 && ws.kind() == PDFCSpace::kDeviceCMYK && v[0] == 0 && v[1] == 0 &&
            v[2] == 0) {
            const double g = 1 - v[3];
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = g;
            w.raise(1);
        }
        if (!w.op && ws.isAllNone()) {
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = 1;
            w.raise(1);
        }
    } else if (!w.op && p.blackOvp && p.blackLimit / 10000.0 <= 0.02 && ws.isBlackOnly()) {
        w.op = true;
        w.raise(1);
    }
    previewRealColorant(w);
    if (w.forGraphics && p.allDelete && ws.isSingleColorant("All")) {
        w.noComponents = true;
        w.raise(1);
    }
    // The minimum dot.
    const double f = p.forceZero / 10000.0;
    if (!w.forGraphics || f <= 0)
        return;
    bool changed = false;
    if (ws.IsSeparationOrDeviceN() || (ws.isCMYK() && !w.op)) {
        for (int c = 0; c < w.n(); ++c)
            if (v[c] != 0 && v[c] < f) {
                v[c] = 0;
                changed = true;
            }
    } else {
        PDFCSpace input(colour.space());
        if (input.isGray() || input.isRGB())
            for (int c = 0; c < w.n(); ++c)
                if (v[c] != 1 && v[c] > 1 - f) {
                    v[c] = 1;
                    changed = true;
                }
    }
    if (changed)
        w.raise(1);
}

LayerColor* CMMColInfo::previewResult(LayerColor& colour, PreviewWork& w) {
    if (staysUnprinted(w.ws))
        w.raise(3);
    ASFixed fixed[kPreviewMax] = {};
    const int count = w.noComponents ? 0 : w.n();
    for (int c = 0; c < count; ++c)
        fixed[c] = static_cast<ASFixed>(std::lround(w.v[c] * 65536.0));
    LayerColor* result =
        new LayerColor(w.ws, fixed, ASAtomNull, colour.renderingIntent(), CosNewNull());
    if (w.noComponents) {
        int16_t none[LayerColor::kMaxComponents] = {};
        std::fill(none, none + LayerColor::kMaxComponents, int16_t(-1));
        result->setComponents(none);
    }
    return result;
}
