// SpotHandler: the colour preview - which colour a run paints in place of a picked colour:
// aliased and ignored colorants renamed, the table's definitions of colorants, create colours
// turned into their ink, Process colorants evaluated through the tint transform (all of them,
// or into a DeviceN of the process plates and the colorants left), the ink's overprint rule,
// the process map, the deposit under an ink, and a DeviceN of one real colorant as a
// Separation.
#include "settings/spot_handler.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/doc/pdf_tool.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"

namespace {

constexpr int kPreviewMax = PDFCSpace::kMaxComponents;

bool previewSameText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

const char* previewName(ASAtom a) {
    return a == ASAtomNull ? "" : ASAtomGetString(a);
}

bool previewIsPlateOrNone(const char* name) {
    return previewSameText(name, "Cyan") || previewSameText(name, "Magenta") ||
           previewSameText(name, "Yellow") || previewSameText(name, "Black") ||
           previewSameText(name, "None");
}

// The colorant of a space that has one, or whose colorants are all "None" but one; -1 else.
int previewSoleColorant(PDFCSpace& space, const ASAtom* names) {
    if (!space.IsSeparationOrDeviceN())
        return -1;
    const int n = space.components();
    if (n == 1)
        return 0;
    int sole = -1;
    for (int i = 0; i < n; ++i) {
        if (previewSameText(previewName(names[i]), "None"))
            continue;
        if (sole >= 0)
            return -1;
        sole = i;
    }
    return sole;
}

// A copy of an array space with colorant `index` renamed (Separation: its name; DeviceN: the
// entry of its name array), read back into `space`.
void previewRename(CosDoc cos, PDFCSpace& space, int index, const char* to) {
    CosObj obj = space.object();
    if (CosObjGetType(obj) != CosArray || CosArrayLength(obj) < 2)
        return;
    CosObj copy = pdfCopyObject(cos, obj);
    const ASAtom atom = ASAtomFromString(to);
    if (space.kind() == PDFCSpace::kSeparation) {
        CosArrayPut(copy, 1, CosNewName(cos, false, atom));
    } else {
        CosObj names = CosArrayGet(copy, 1);
        if (CosObjGetType(names) != CosArray || index >= CosArrayLength(names))
            return;
        CosArrayPut(names, index, CosNewName(cos, false, atom));
    }
    space.read(space.name(), copy);
}

int32_t previewFixed(double v) {
    double f = v * 65536.0;
    f = f < 0 ? -std::floor(-f + 0.5) : std::floor(f + 0.5);
    const double limit = 32767.0 * 65536.0;
    if (f > limit)
        f = limit;
    if (f < -limit)
        f = -limit;
    return static_cast<int32_t>(f);
}

} // namespace

PDFCSpace* SpotHandler::makeProcessDeviceN(PDFCSpace& given, const std::vector<ASAtom>& names) {
    static const char* const kPlates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    std::vector<ASAtom> all;
    for (const char* p : kPlates)
        all.push_back(ASAtomFromString(p));
    all.insert(all.end(), names.begin(), names.end());
    for (const auto& cached : deviceNCache_) {
        ASAtom have[kPreviewMax] = {};
        if (cached->components() != int(all.size()) || !cached->getColorants(have))
            continue;
        if (std::equal(all.begin(), all.end(), have))
            return cached.get();
    }
    ASAtom givenNames[kPreviewMax] = {};
    given.getColorants(givenNames);
    std::vector<double> c(all.size()), m(all.size()), y(all.size()), k(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        double cmyk[4] = {0, 0, 0, 0};
        if (i < 4) {
            cmyk[i] = 1;
        } else {
            double in[kPreviewMax] = {};
            for (int g = 0; g < given.components(); ++g)
                if (givenNames[g] == all[i])
                    in[g] = 1;
            given.toCMYK(in, cmyk);
        }
        c[i] = cmyk[0];
        m[i] = cmyk[1];
        y[i] = cmyk[2];
        k[i] = cmyk[3];
    }
    auto space = std::make_unique<PDFCSpace>();
    space->makeDeviceN(tool_->getCosDoc(), ASAtomNull, int(all.size()), all.data(), c.data(),
                       m.data(), y.data(), k.data());
    deviceNCache_.push_back(std::move(space));
    return deviceNCache_.back().get();
}

LayerColor* SpotHandler::mapColor(LayerColor* color, bool* overprint) {
    if (!color)
        return nullptr;
    if (!tool_ || !tool_->getPDDoc()) {
        color->Retain();
        return color;
    }
    PDDoc doc = tool_->getPDDoc();
    bool saveFlagClear = false;
    DURING
    saveFlagClear = (PDDocGetFlags(doc) & PDDocNeedsSave) == 0;
    HANDLER
    END_HANDLER
    CosDoc cos = tool_->getCosDoc();
    const SColTable& table = *spotTable_;

    PDFCSpace work(color->space());
    double v[kPreviewMax] = {};
    color->GetComponents(v);
    bool changed = false;
    bool op = overprint && *overprint;
    const bool vectorPaint =
        !pickedLayer_ || pickedLayer_->isColorLayer() || pickedLayer_->isImageMask();
    ASAtom names[kPreviewMax] = {};
    auto readNames = [&] {
        std::fill(std::begin(names), std::end(names), ASAtomNull);
        if (work.IsSeparationOrDeviceN())
            work.getColorants(names);
    };
    auto rowOf = [&](ASAtom a) -> const SpotRow* {
        const int r = findColor(previewName(a));
        return r >= 0 ? &rows_[size_t(r)] : nullptr;
    };
    auto spaceOf = [&](SColor* c) -> PDFCSpace* {
        if (!c->getColorSpace() && c->getComponentCount() > 0)
            c->makeColorSpace(cos);
        return c->getColorSpace();
    };

    DURING
    // 1. Aliased and ignored colorants; a local or book definition of a single colorant.
    readNames();
    bool copied = false;
    if (work.IsSeparationOrDeviceN()) {
        const int n = work.components();
        for (int i = 0; i < n; ++i) {
            const char* name = previewName(names[i]);
            if (previewSameText(name, "None") || previewSameText(name, "All"))
                continue;
            const SpotRow* r = rowOf(names[i]);
            if (!r || r->source == SpotRow::kPDF)
                continue;
            SColor* rc = r->color;
            if (n == 1 && rc->getComponentCount() > 0)
                if (PDFCSpace* own = spaceOf(rc)) {
                    work.CopyFrom(*own);
                    changed = true;
                }
            // In a space of several colorants the run gives the colorant the row's definition
            // (process colorants keep their plates; a multi-channel ink only where it converts),
            // so the tint transform below must be the one the run evaluates.
            const bool multiChannel =
                rc->getComponentCount() >= 5 || rc->getColorants() != nullptr;
            if (n > 1 && rc->getComponentCount() > 0 && !previewIsPlateOrNone(name) &&
                (rc->getOutput() == kOutputProcess || !multiChannel))
                if (PDFCSpace* own = spaceOf(rc)) {
                    // A clone, never the document's own space (a copy within one document
                    // would be the object itself).
                    if (!copied && CosObjGetType(work.object()) == CosArray) {
                        work.read(work.name(), pdfCloneObject(cos, work.object()));
                        copied = true;
                    }
                    if (copied && work.replaceColorant(cos, i, *own))
                        changed = true;
                }
            if (rc->getAlias() || rc->getOutput() == kOutputIgnore) {
                changed = true;
                const std::string to =
                    rc->getOutput() == kOutputIgnore ? std::string("None") : rc->getAlias();
                SColor* targetColor = n == 1 ? getRowColor(to.c_str()) : nullptr;
                PDFCSpace* target = targetColor ? spaceOf(targetColor) : nullptr;
                if (target)
                    work.CopyFrom(*target);
                else
                    previewRename(cos, work, i, to.c_str());
            }
        }
    }
    // 2. A create colour turns matching objects into its ink.
    if (vectorPaint) {
        for (const SpotRow& r : rows_) {
            const SColor* create = r.color->getCreateColor();
            double tint = 1;
            if (!create || !create->matchValue(work, v, &tint, 0.01))
                continue;
            PDFCSpace* own = spaceOf(r.color);
            if (!own)
                break;
            changed = true;
            work.CopyFrom(*own);
            v[0] = tint;
            if (work.kind() == PDFCSpace::kSeparation &&
                (r.color->getAlias() || r.color->getOutput() == kOutputIgnore))
                previewRename(cos, work, 0,
                              r.color->getOutput() == kOutputIgnore ? "None"
                                                                    : r.color->getAlias());
            break;
        }
    }
    // 3. Process colorants through the tint transform.
    readNames();
    if (work.IsSeparationOrDeviceN()) {
        const int n = work.components();
        bool converted[kPreviewMax] = {};
        bool anyProcess = false, allMarked = true;
        int left = 0;
        for (int i = 0; i < n; ++i) {
            const SpotRow* r = rowOf(names[i]);
            const int output = r ? r->color->getOutput() : table.output;
            const bool process = output == kOutputProcess;
            anyProcess = anyProcess || process;
            converted[i] = process || previewIsPlateOrNone(previewName(names[i]));
            allMarked = allMarked && converted[i];
            left += converted[i] ? 0 : 1;
        }
        // The run keeps the inks left over beside the four process colorants only within 31
        // colorants (a DeviceN of exactly 32 is converted whole); the preview follows it.
        const int mode = !anyProcess ? 0 : (allMarked || left + 4 > kPreviewMax - 1) ? 1 : 2;
        PDFCSpace alternate;
        PDFFunc* function = nullptr;
        ASAtom tn[kPreviewMax] = {};
        if (mode > 0 && work.getTintTransform(tn, alternate, &function) && function) {
            std::unique_ptr<PDFFunc> owned(function);
            double in[kPreviewMax] = {}, out[kPreviewMax] = {};
            for (int i = 0; i < n; ++i)
                in[i] = mode == 1 || converted[i] ? v[i] : 0;
            if (!owned->evaluate(in, out)) {
                if (AnyInfo* info = tool_->getInfo())
                    info->addMessage(kInfoError, 217, "", true);
            } else if (mode == 1) {
                work.CopyFrom(alternate);
                std::copy(out, out + kPreviewMax, v);
                changed = true;
            } else {
                double cmyk[4] = {0, 0, 0, 0};
                if (alternate.kind() == PDFCSpace::kDeviceCMYK)
                    std::copy(out, out + 4, cmyk);
                else
                    alternate.toCMYK(out, cmyk);
                std::vector<ASAtom> rest;
                double values[kPreviewMax] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
                for (int i = 0; i < n; ++i)
                    if (!converted[i]) {
                        values[4 + rest.size()] = v[i];
                        rest.push_back(names[i]);
                    }
                PDFCSpace given(work);
                if (rest.empty()) {
                    work.CopyFrom(alternate);
                    std::copy(out, out + kPreviewMax, v);
                } else {
                    work.CopyFrom(*makeProcessDeviceN(given, rest));
                    std::copy(values, values + kPreviewMax, v);
                }
                changed = true;
            }
        }
    }
    // 4. The ink's overprint rule for a vector paint of one colorant.
    if (vectorPaint) {
        PDFCSpace& given = color->space();
        ASAtom gn[kPreviewMax] = {};
        if (given.IsSeparationOrDeviceN())
            given.getColorants(gn);
        const int sole = previewSoleColorant(given, gn);
        if (sole >= 0)
            if (const SpotRow* r = rowOf(gn[sole])) {
                const bool before = op;
                const SColor* c = r->color;
                if (c->getOverprint() == 1)
                    op = false;
                else if (c->getOverprint() == 0 || c->getType() == kColorTransparent ||
                         c->getType() == kColorDieline)
                    op = true;
                changed = changed || op != before;
            }
    }
    // 5. Process plates that are aliased or ignored.
    const ASInt32 kind = work.kind();
    if (processMap_ && processMap_->count() > 0 &&
        (kind == PDFCSpace::kDeviceCMYK || kind == PDFCSpace::kDeviceGray ||
         kind == PDFCSpace::kSeparation || kind == PDFCSpace::kDeviceN)) {
        int mask = 15;
        if (vectorPaint && kind == PDFCSpace::kDeviceCMYK && op) {
            mask = 0;
            for (int p = 0; p < 4; ++p)
                mask |= v[p] > 0 ? (1 << p) : 0;
        }
        ObjRef<CSSplit> split = ObjRef<CSSplit>::adopt(
            new CSSplit(cos, work, mask, processMap_.get(), ASAtomNull, nullptr));
        if (PDFCSpace* target = split->finalTarget()) {
            split->convertValues(v, v);
            work.CopyFrom(*target);
            changed = true;
        }
    }
    // 6. The deposit laid under an ink within its tint range.
    readNames();
    if (work.IsSeparationOrDeviceN() && work.components() == 1)
        if (const SpotRow* r = rowOf(names[0]))
            if (const double* deposit = r->color->getCMYKBG()) {
                const double from = deposit[4], to = deposit[5];
                if (v[0] >= from - 0.001 && v[0] <= to + 0.001) {
                    ObjRef<CSSplit> split = ObjRef<CSSplit>::adopt(
                        new CSSplit(cos, work, deposit, from, to, ASAtomNull, nullptr));
                    if (PDFCSpace* target = split->finalTarget()) {
                        split->convertValues(v, v);
                        work.CopyFrom(*target);
                        changed = true;
                    }
                }
            }
    // 7. A DeviceN of one real colorant is a Separation of it.
    readNames();
    if (work.kind() == PDFCSpace::kDeviceN && work.components() > 1) {
        const int sole = previewSoleColorant(work, names);
        if (sole >= 0) {
            PDFCSpace given(work);
            PDFCSpace separation;
            separation.makeSeparation(cos, ASAtomNull, given, sole);
            if (separation.kind() == PDFCSpace::kSeparation) {
                work.CopyFrom(separation);
                v[0] = v[sole];
                changed = true;
            }
        }
    }
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    END_HANDLER

    LayerColor* result = nullptr;
    if (changed) {
        ASFixed fixed[kPreviewMax] = {};
        for (int i = 0; i < kPreviewMax; ++i)
            fixed[i] = previewFixed(v[i]);
        result = new LayerColor(work, fixed, ASAtomNull, color->renderingIntent(), CosNewNull());
    } else {
        color->Retain();
        result = color;
    }
    if (overprint)
        *overprint = op;
    if (saveFlagClear) {
        DURING
        PDDocClearFlags(doc, PDDocNeedsSave);
        HANDLER
        END_HANDLER
    }
    return result;
}
