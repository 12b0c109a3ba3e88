// CMMColInfo: the colour and overprint decision the conversion with the current parameter set
// gives one object, computed outside any content stream for the object page: ink-table
// matching, spot mapping, the overprint decision, neutral and black rules, the colour module's
// transform, the colorant-map split and the minimum dot. These rules use the fields of the
// content conversion but with thresholds of their own.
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

LayerColor* CMMColInfo::convertObjectColor(LayerColor& colour, bool forGraphics, bool* overprint,
                                           int32_t* changeLevel, const SColTable* extraInks,
                                           int32_t kind) {
    *changeLevel = 0;
    if (!para_ || !openColorModule())
        return new LayerColor(colour);
    const bool hadChanges = documentChanged();
    const CmmPara& p = *para_;
    const double limit = p.blackLimit / 10000.0 - 0.001;
    const double d = p.rgbDelta / 10000.0;
    const double e = p.cmykDelta / 10000.0;
    const double f = p.forceZero / 10000.0;
    const bool entryOverprint = *overprint;
    bool op = *overprint;
    int level = 0;
    auto raise = [&](int to) { level = std::max(level, to); };

    // 2. Whether the object's kind is one of the black-overprint types.
    bool typeMatch = true;
    if (kind != kUndetermined && p.blackType != 4095)
        typeMatch = kind >= 0 && kind <= 6 && (p.blackType >> kind) & 1;

    // 3. The working colour.
    PDFCSpace ws(colour.space());
    double v[kPreviewMax] = {};
    colour.GetComponents(v);
    const int intent = pdfIntentFromAtom(colour.renderingIntent());
    pdfTry([&] {
        if (ws.isDevice())
            ws.setDeviceSpace(ws.kind());
        else if (CosObjGetType(ws.object()) == CosArray)
            ws.read(ASAtomNull, previewSpaceCopy(cos_, ws.object()));
    });
    auto n = [&] { return std::min(ws.components(), kPreviewMax); };
    bool labSpots = false;
    bool classified = false;
    ASAtom classNames[kPreviewMax] = {};

    // 4. A space of None colorants only.
    if (ws.isAllNone()) {
        if (!op) {
            if (p.whiteKO) {
                ws.setDeviceSpace(PDFCSpace::kDeviceGray);
                v[0] = 1;
            } else {
                op = true;
            }
        }
        raise(1);
    } else if (ws.IsSeparationOrDeviceN()) {
        // 5. Spot mapping through the run's ink table, then the extra inks.
        ASAtom names[kPreviewMax] = {};
        if (ws.getColorants(names)) {
            const int count = n();
            for (int c = 0; c < count; ++c) {
                const char* name = names[c] == ASAtomNull ? nullptr : ASAtomGetString(names[c]);
                if (!name || !std::strcmp(name, "None") || !std::strcmp(name, "All"))
                    continue;
                SColor* ink = inks_ ? inks_->find(name) : nullptr;
                if (count == 1 && ink && ink->getComponentCount() > 0 &&
                    ink->makeColorSpace(cos_) && ink->getColorSpace()) {
                    ws.CopyFrom(*ink->getColorSpace());
                    continue;
                }
                const SColor* use = ink;
                if (!ink || (!ink->getAlias() && ink->getOutput() != kOutputIgnore))
                    use = extraInks ? extraInks->find(name) : nullptr;
                if (!use || (!use->getAlias() && use->getOutput() != kOutputIgnore))
                    continue;
                raise(1);
                const std::string renamed = use->getAlias() ? use->getAlias() : "None";
                SColor* target = inks_ ? inks_->find(renamed.c_str()) : nullptr;
                if (!target && extraInks)
                    target = const_cast<SColTable*>(extraInks)->find(renamed.c_str());
                if (count == 1 && target && target->makeColorSpace(cos_) && target->getColorSpace())
                    ws.CopyFrom(*target->getColorSpace());
                else
                    pdfTry([&] { renamePreviewColorant(cos_, ws, c, renamed.c_str()); });
            }
        }
    }
    // 6. Ignored profiles read as device spaces.
    auto deviceFallback = [&] {
        if (ws.isDevice())
            return;
        if (replaceByDeviceSpace(ws))
            raise(1);
    };
    deviceFallback();

    // 7. Ink-table matching (graphics only).
    if (forGraphics && (inks_ || p.allCreate) && !ws.IsSeparationOrDeviceN()) {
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
            raise(1);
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
        if (!matched && p.allCreate && ws.isCMYK() && ws.components() == 4 && v[0] > 0.99 &&
            v[1] > 0.99 && v[2] > 0.99 && v[3] > 0.99) {
            if (PDFCSpace* all = previewSeparation(false)) {
                ws.CopyFrom(*all);
                v[0] = 1;
                raise(1);
            }
        }
    }

    // 8. Colorant classification. Spaces of process colorants only are left to their plates
    // (step 14): the classification would read them through their alternate even without a
    // target, and a process tint that keeps its overprint must stay as it is.
    if (inks_ && ws.IsSeparationOrDeviceN() && !ws.isProcess()) {
        PDFCSpace alternate;
        PDFFunc* fn = nullptr;
        if (ws.getTintTransform(classNames, alternate, &fn)) {
            std::unique_ptr<PDFFunc> function(fn);
            int classes[kPreviewMax] = {};
            const int mode = mapColorants(ws, classNames, classes, &labSpots, inks_);
            if (mode != 0 && (labSpots || function)) {
                PDFCSpace result;
                if (mode == 2)
                    makePartialDeviceN(ws, classNames, classes, labSpots, result);
                else if (labSpots && target_)
                    result.CopyFrom(*target_);
                else
                    result.CopyFrom(alternate);
                double out[kPreviewMax] = {};
                bool converted = false;
                if (labSpots) {
                    const int t =
                        findTransform(ws, intent, !forGraphics, true, nullptr, false, classes);
                    converted = t >= 0 && convertColor(t, v, out, true);
                } else {
                    converted = convertColor(classes, n(), mode, alternate, function.get(), v, out);
                }
                if (converted && result.kind() != PDFCSpace::kUnset) {
                    ws.CopyFrom(result);
                    std::copy(out, out + kPreviewMax, v);
                    raise(labSpots ? 2 : 1);
                    classified = true;
                }
            }
        }
    }
    // 9. The "All" separation as process black.
    if (p.allMap && ws.isSingleColorant("All")) {
        const double tint = v[0];
        ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = tint;
        raise(1);
    }
    // 10.
    deviceFallback();

    // 11. The overprint decision.
    const bool blackOnly = ws.isBlackOnly();
    if (!forGraphics) {
        if (op) {
            if (blackOnly)
                op = !p.grayKO || (p.blackOvp && limit <= 0.02);
            else
                op = !p.colorKO;
        }
    } else {
        auto ruleF = [&] { op = p.blackOvp && limit <= 0 && ws.isAllNone(); };
        auto ruleG = [&] {
            if (p.whiteKO && ws.isProcess()) {
                bool any = false;
                for (int c = 0; c < n(); ++c)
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
            else if (p.blackOvp && typeMatch && allAtMost(v, 3, 0.0033) && v[3] >= limit)
                op = true;
        } else if (ws.isGray()) {
            op = op && !p.grayKO;
            if (p.whiteKO && v[0] >= 0.9967)
                op = false;
            else if (p.blackOvp && typeMatch && 1 - v[0] >= limit)
                op = true;
        } else if (ws.isRGB()) {
            const bool option = v[0] == v[1] && v[1] == v[2] ? p.grayKO : p.colorKO;
            op = op && !option;
            if (p.whiteKO && allAtLeast(v, 3, 0.9967))
                op = false;
            else if (p.blackOvp && typeMatch && 1 - v[0] >= limit && 1 - v[1] >= limit &&
                     1 - v[2] >= limit)
                op = true;
        } else if (ws.IsSeparationOrDeviceN() && blackOnly) {
            if (op && !p.grayKO)
                op = true;
            else if (p.blackOvp && typeMatch)
                op = v[std::min(ws.countLeadingNone(), kPreviewMax - 1)] >= limit;
            else
                op = false;
            op ? ruleG() : ruleF();
        } else if (ws.IsSeparationOrDeviceN()) {
            if (op && ws.isSingleColorant("All")) {
                op = false;
                ruleF();
            } else {
                const int real = ws.components() - ws.countNoneColorants();
                bool decided = false;
                if (inks_ && real == 1) {
                    op = op && !p.colorKO;
                    ASAtom names[kPreviewMax] = {};
                    const SColor* ink = nullptr;
                    if (ws.getColorants(names)) {
                        const ASAtom first =
                            names[std::min(ws.countLeadingNone(), kPreviewMax - 1)];
                        if (first != ASAtomNull)
                            ink = inks_->find(ASAtomGetString(first));
                    }
                    if (ink && ink->getOverprint() == 1) {
                        op = false;
                        ruleF();
                        decided = true;
                    } else if (ink &&
                               (ink->getOverprint() == 0 || ink->getType() == kColorTransparent ||
                                ink->getType() == kColorDieline)) {
                        op = true;
                        ruleG();
                        decided = true;
                    }
                }
                if (!decided)
                    op ? ruleG() : ruleF();
            }
        } else {
            op = op && !p.colorKO;
        }
    }
    if (op != entryOverprint)
        raise(1);

    bool toStep17 = false, toStep16 = false, skipTo18 = false;
    if (!forGraphics) {
        // 12. Process plates of an image through the CMYK image profile.
        if (slotUsed(p, CmmPara::kCMYKImage) && p.partCMM && ws.IsSeparationOrDeviceN() &&
            ws.isProcess() && !blackOnly) {
            int at[4];
            if (ws.getProcessIndices(at, false)) {
                double cmyk[4] = {};
                for (int k = 0; k < 4; ++k)
                    cmyk[k] = at[k] >= 0 && at[k] < n() ? v[at[k]] : 0;
                ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                std::copy(cmyk, cmyk + 4, v);
            }
        }
        toStep17 = true;
    } else {
        // 13. Neutral colours to gray.
        bool neutral = false;
        if (p.toGrayRGB) {
            if (ws.isRGB() && std::fabs(v[1] - v[0]) <= d && std::fabs(v[2] - v[0]) <= d &&
                (ws.kind() == PDFCSpace::kDeviceRGB || p.ignoreGray || v[0] <= d ||
                 v[0] >= 1 - d)) {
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
            if (neutral)
                raise(1);
        }
        // 14. Process colours.
        if (!neutral) {
            int at[4];
            bool above = true;
            for (int c = 0; c < n(); ++c)
                above = above && v[c] > 0.001;
            if (ws.IsSeparationOrDeviceN() && ws.isProcess() && ws.getProcessIndices(at, false) &&
                (!op || above) &&
                (kind != kShading || (p.partCMM && p.profileUse[CmmPara::kCMYKGraphic]))) {
                double cmyk[4] = {};
                for (int k = 0; k < 4; ++k)
                    cmyk[k] = at[k] >= 0 && at[k] < n() ? v[at[k]] : 0;
                ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                std::copy(cmyk, cmyk + 4, v);
                raise(1);
            } else if (ws.kind() == PDFCSpace::kICCBased && ws.components() == 4 &&
                       allAtMost(v, 3, 0.001) && !p.grayGraUseCMYK && p.ignoreGray) {
                ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                raise(1);
            }
        }
        // 15. Black-only CMYK to gray for gray targets.
        if (target_ && ws.kind() == PDFCSpace::kDeviceCMYK && allAtMost(v, 3, d) &&
            ((target_->kind() == PDFCSpace::kDeviceGray && !p.grayGraUseCMYK) ||
             (slotUsed(p, CmmPara::kGrayGraphic) && (!op || p.ovpCMM)))) {
            const double g = 1 - v[3];
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = g;
            raise(1);
        }
        if (ws.kind() == PDFCSpace::kDeviceCMYK)
            toStep16 = true;
        else
            toStep17 = true;
    }
    if (toStep16) {
        // 16. CMYK rules.
        if (!allAtLeast(v, 4, 0.999)) {
            bool applied = false;
            if (p.toGrayCMYK && v[3] <= 0.001 && std::fabs(v[1] - v[0]) <= e &&
                std::fabs(v[2] - v[0]) <= e) {
                v[3] = v[0];
                applied = true;
            } else if (p.blackCMY && allAtLeast(v, 3, 0.999)) {
                v[3] = 1;
                applied = true;
            } else if (p.fatBlack && v[3] >= 0.999 && v[0] >= 0.001 && v[1] >= 0.001 &&
                       v[2] >= 0.001 && std::fabs(v[1] - v[0]) <= e &&
                       std::fabs(v[2] - v[0]) <= e) {
                v[3] = 1;
                applied = true;
            }
            if (applied) {
                v[0] = v[1] = v[2] = 0;
                raise(1);
            }
        }
        skipTo18 = true;
    }
    if (toStep17 && !skipTo18) {
        // 17. Gray in overprint.
        if (ws.kind() == PDFCSpace::kDeviceGray && (op || !forGraphics) && p.ovpGray &&
            p.targetCS != 2) {
            const double k = 1 - v[0];
            if (forGraphics) {
                ws.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                v[0] = v[1] = v[2] = 0;
                v[3] = k;
                raise(1);
            } else if (PDFCSpace* black = previewSeparation(true)) {
                ws.CopyFrom(*black);
                v[0] = k;
                raise(1);
            }
        }
    }

    // 18. The colour module's transform.
    if (target_ && cmm_ && !labSpots) {
        bool convert = false;
        if (!forGraphics) {
            if ((p.grayImaUseCMYK || slotUsed(p, CmmPara::kGrayImage)) && ws.isProcessSet(8) &&
                ws.IsSeparationOrDeviceN()) {
                const double g = 1 - v[0];
                ws.setDeviceSpace(PDFCSpace::kDeviceGray);
                v[0] = g;
            }
            convert = true;
        } else if (target_->kind() == PDFCSpace::kDeviceGray ||
                   target_->kind() == PDFCSpace::kDeviceRGB || target_->kind() == PDFCSpace::kLab) {
            if (p.grayGraUseCMYK && target_->kind() == PDFCSpace::kDeviceRGB &&
                ws.kind() == PDFCSpace::kDeviceGray && p.toGrayRGB) {
                const double g = v[0];
                ws.setDeviceSpace(PDFCSpace::kDeviceRGB);
                v[0] = v[1] = v[2] = g;
                raise(1);
            } else {
                convert = true;
            }
        } else {
            const bool cmyk = ws.kind() == PDFCSpace::kDeviceCMYK;
            bool someZero = false;
            for (int c = 0; c < n(); ++c)
                someZero = someZero || v[c] <= 0;
            if (op && cmyk && !p.ovpCMM && someZero) {
                convert = false;
            } else if (p.grayGraUseCMYK || !cmyk) {
                convert = true;
            } else {
                const char* graphicsProfile = p.profileNameOf(CmmPara::kCMYKGraphic);
                convert = (v[0] > 0.01 || v[1] > 0.01 || v[2] > 0.01) &&
                          (v[3] < 0.99 || v[0] + v[1] + v[2] >= 2 || p.kisKGra != 0 ||
                           (graphicsProfile && std::strstr(graphicsProfile, "MaxDot")));
            }
        }
        if (convert) {
            bool grayAsCMYK = false;
            int positions[4] = {-1, -1, -1, -1};
            int colorantCount = 0;
            ASAtom* colorants = nullptr;
            if (classified && ws.IsSeparationOrDeviceN() && ws.getColorants(classNames)) {
                colorantCount = n();
                colorants = classNames;
            }
            const int t = findTransform(ws, intent, !forGraphics, true, &grayAsCMYK, true, nullptr,
                                        colorantCount, colorants, positions);
            if (t >= 0) {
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
                        in[k] = positions[k] >= 0 && positions[k] < n() ? v[positions[k]] : 0;
                    if (convertColor(t, in, out)) {
                        for (int k = 0; k < 4; ++k)
                            if (positions[k] >= 0 && positions[k] < n())
                                v[positions[k]] = out[k];
                        raise(2);
                    }
                } else if (convertColor(t, v, out)) {
                    ws.CopyFrom(*target_);
                    std::copy(out, out + kPreviewMax, v);
                    raise(2);
                }
            }
        }
    }

    // 19. The colorant map's split.
    if (p.colorantMap && ws.kind() != PDFCSpace::kCalGray && ws.kind() != PDFCSpace::kCalRGB &&
        ws.kind() != PDFCSpace::kLab && ws.kind() != PDFCSpace::kICCBased) {
        int mask = 15;
        if (ws.kind() == PDFCSpace::kDeviceCMYK && forGraphics && op)
            mask = (v[0] > 0 ? 1 : 0) | (v[1] > 0 ? 2 : 0) | (v[2] > 0 ? 4 : 0) |
                   (v[3] > 0 || (p.blackOvp && p.blackLimit / 10000.0 < 0.015) ? 8 : 0);
        ObjRef<CSSplit> split = ObjRef<CSSplit>::adopt(
            new CSSplit(cos_, ws, mask, &*p.colorantMap, ASAtomNull, nullptr));
        PDFCSpace* result = split->finalTarget();
        if (result) {
            double out[kPreviewMax] = {};
            split->convertValues(v, out);
            {
                ws.CopyFrom(*result);
                std::copy(out, out + kPreviewMax, v);
                raise(1);
                if (forGraphics && !op && ws.IsSeparationOrDeviceN() && ws.isBlackOnly())
                    op = p.blackOvp && typeMatch &&
                         v[std::min(ws.countLeadingNone(), kPreviewMax - 1)] >= limit;
            }
        }
    }

    // 20.
    if (forGraphics) {
        if (p.targetCS == 2 && ws.kind() == PDFCSpace::kDeviceCMYK && v[0] == 0 && v[1] == 0 &&
            v[2] == 0) {
            const double g = 1 - v[3];
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = g;
            raise(1);
        }
        if (!op && ws.isAllNone()) {
            ws.setDeviceSpace(PDFCSpace::kDeviceGray);
            v[0] = 1;
            raise(1);
        }
    } else if (!op && p.blackOvp && p.blackLimit / 10000.0 <= 0.02 && ws.isBlackOnly()) {
        op = true;
        raise(1);
    }

    // 21. A DeviceN of one real colorant becomes its Separation.
    if (ws.kind() == PDFCSpace::kDeviceN && ws.components() - ws.countNoneColorants() == 1) {
        const int at = std::min(ws.countLeadingNone(), kPreviewMax - 1);
        PDFCSpace single;
        bool made = false;
        pdfTry([&] {
            single.makeSeparation(cos_, ASAtomNull, ws, at);
            made = single.kind() == PDFCSpace::kSeparation;
        });
        if (made) {
            const double tint = v[at];
            ws.CopyFrom(single);
            std::fill(v, v + kPreviewMax, 0.0);
            v[0] = tint;
            raise(1);
        }
    }
    // 22.
    bool noComponents = false;
    if (forGraphics && p.allDelete && ws.isSingleColorant("All")) {
        noComponents = true;
        raise(1);
    }
    // 23.
    switch (ws.kind()) {
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased:
        raise(3);
        break;
    default:
        break;
    }
    // 24. The minimum dot.
    if (forGraphics && f > 0) {
        bool changed = false;
        if (ws.IsSeparationOrDeviceN() || (ws.isCMYK() && !op)) {
            for (int c = 0; c < n(); ++c)
                if (v[c] != 0 && v[c] < f) {
                    v[c] = 0;
                    changed = true;
                }
        } else {
            PDFCSpace input(colour.space());
            if (input.isGray() || input.isRGB())
                for (int c = 0; c < n(); ++c)
                    if (v[c] != 1 && v[c] > 1 - f) {
                        v[c] = 1;
                        changed = true;
                    }
        }
        if (changed)
            raise(1);
    }

    // 25. The result.
    ASFixed fixed[kPreviewMax] = {};
    const int count = noComponents ? 0 : n();
    for (int c = 0; c < count; ++c)
        fixed[c] = static_cast<ASFixed>(std::lround(v[c] * 65536.0));
    LayerColor* result =
        new LayerColor(ws, fixed, ASAtomNull, colour.renderingIntent(), CosNewNull());
    if (noComponents) {
        int16_t none[LayerColor::kMaxComponents] = {};
        std::fill(none, none + LayerColor::kMaxComponents, int16_t(-1));
        result->setComponents(none);
    }
    *overprint = op;
    *changeLevel = level;
    keepChangedMark(hadChanges);
    return result;
}
