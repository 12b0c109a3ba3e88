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

// The preview's own document and what it made there. A split of the set is made once for each
// space it meets, not on every pick.
struct SpotHandler::PreviewSplits {
    struct Split {
        PDFCSpace source;
        int mask = 15;
        bool deposit = false;
        double range[6] = {};
        ObjRef<CSSplit> split;
    };
    PDDoc doc = nullptr;
    std::vector<std::unique_ptr<PDFCSpace>> deviceN;
    std::vector<Split> splits;
    // Copies of the rows' inks that had no space of their own, with the one made here.
    std::vector<std::unique_ptr<SColor>> inks;
};

void SpotHandler::PreviewSplitsDrop::operator()(PreviewSplits* made) const {
    if (!made)
        return;
    PDDoc doc = made->doc;
    made->deviceN.clear();
    made->splits.clear();
    made->inks.clear();
    delete made;
    if (doc) {
        DURING
        pdfDropCopyCache(PDDocGetCosDoc(doc));
        PDDocClose(doc);
        HANDLER
        END_HANDLER
    }
}

void SpotHandler::dropPreviewSplits() {
    preview_.reset();
}

CosDoc SpotHandler::previewDoc() {
    if (!preview_)
        preview_.reset(new PreviewSplits);
    if (!preview_->doc) {
        DURING
        preview_->doc = PDDocCreate();
        HANDLER
        END_HANDLER
    }
    return preview_->doc ? PDDocGetCosDoc(preview_->doc) : nullptr;
}

CSSplit* SpotHandler::previewSplit(CosDoc doc, PDFCSpace& source, int mask) {
    for (auto& s : preview_->splits)
        if (!s.deposit && s.mask == mask && s.source.isEqual(source))
            return s.split.get();
    PreviewSplits::Split made;
    made.source.CopyFrom(source);
    made.mask = mask;
    made.split = ObjRef<CSSplit>::adopt(
        new CSSplit(doc, source, mask, processMap_.get(), ASAtomNull, nullptr));
    preview_->splits.push_back(std::move(made));
    return preview_->splits.back().split.get();
}

CSSplit* SpotHandler::previewDepositSplit(CosDoc doc, PDFCSpace& source, const double* deposit) {
    for (auto& s : preview_->splits)
        if (s.deposit && std::equal(deposit, deposit + 6, s.range) && s.source.isEqual(source))
            return s.split.get();
    PreviewSplits::Split made;
    made.source.CopyFrom(source);
    made.deposit = true;
    std::copy(deposit, deposit + 6, made.range);
    made.split = ObjRef<CSSplit>::adopt(
        new CSSplit(doc, source, deposit, deposit[4], deposit[5], ASAtomNull, nullptr));
    preview_->splits.push_back(std::move(made));
    return preview_->splits.back().split.get();
}

// A row's ink as the run paints it: its own space, else one the preview makes of a copy of it
// (once for equal inks), so that neither the row nor the document takes a space of a preview.
PDFCSpace* SpotHandler::previewInkSpace(SColor* c) {
    if (PDFCSpace* own = c->madeColorSpace() ? c->getColorSpace() : nullptr)
        return own;
    if (c->getComponentCount() <= 0)
        return nullptr;
    for (const auto& ink : preview_->inks)
        if (ink->isEqual(*c))
            return ink->getColorSpace();
    std::unique_ptr<SColor> copy = c->clone();
    if (!copy->makeColorSpace(previewDoc()))
        return nullptr;
    preview_->inks.push_back(std::move(copy));
    return preview_->inks.back()->getColorSpace();
}

PDFCSpace* SpotHandler::makeProcessDeviceN(PDFCSpace& given, const std::vector<ASAtom>& names) {
    static const char* const kPlates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    std::vector<ASAtom> all;
    for (const char* p : kPlates)
        all.push_back(ASAtomFromString(p));
    all.insert(all.end(), names.begin(), names.end());
    const CosDoc doc = previewDoc();
    for (const auto& cached : preview_->deviceN) {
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
    space->makeDeviceN(doc, ASAtomNull, int(all.size()), all.data(), c.data(), m.data(), y.data(),
                       k.data());
    preview_->deviceN.push_back(std::move(space));
    return preview_->deviceN.back().get();
}

// The paint mapColor works on: its space and values as the run would turn them, its
// overprint, and whether anything changed.
struct SpotPreviewPaint {
    SpotPreviewPaint(CosDoc c, CosDoc own, LayerColor& color, bool overprint, bool vector)
        : cos(c), scratch(own), work(color.space()), op(overprint), vectorPaint(vector) {
        color.GetComponents(v);
    }
    // The colorant names of the space as it is now.
    void readNames() {
        std::fill(std::begin(names), std::end(names), ASAtomNull);
        if (work.IsSeparationOrDeviceN())
            work.getColorants(names);
    }

    // The document, where the rows' inks have their spaces, and the preview's own, which
    // takes every copy and space the preview makes.
    CosDoc cos;
    CosDoc scratch;
    PDFCSpace work;
    double v[kPreviewMax] = {};
    ASAtom names[kPreviewMax] = {};
    // The colour changed (its space or values), and of that what the run changes in the
    // content (more than the definitions of its colorants); the overprint flag changed.
    bool changed = false;
    bool mapped = false;
    bool opChanged = false;
    bool op = false;
    // A vector paint (not an image): create colours and the ink's overprint rule apply.
    const bool vectorPaint;
};

namespace {

const SpotRow* previewRowOf(const SpotHandler& handler, ASAtom a) {
    return handler.row(handler.findColor(previewName(a)));
}

} // namespace

// Aliased and ignored colorants; a local or book definition of a single colorant.
void SpotHandler::previewRowDefinitions(SpotPreviewPaint& p) {
    p.readNames();
    if (!p.work.IsSeparationOrDeviceN())
        return;
    bool copied = false;
    const int n = p.work.components();
    for (int i = 0; i < n; ++i) {
        const char* name = previewName(p.names[i]);
        if (previewSameText(name, "None") || previewSameText(name, "All"))
            continue;
        const SpotRow* r = previewRowOf(*this, p.names[i]);
        if (!r || r->source == SpotRow::kPDF)
            continue;
        SColor* rc = r->color;
        if (n == 1 && rc->getComponentCount() > 0)
            if (PDFCSpace* own = previewInkSpace(rc)) {
                p.work.CopyFrom(*own);
                p.changed = true;
            }
        // In a space of several colorants the run gives the colorant the row's definition
        // (process colorants keep their plates; a multi-channel ink only where it converts),
        // so the tint transform below must be the one the run evaluates.
        const bool multiChannel = rc->getComponentCount() >= 5 || rc->getColorants() != nullptr;
        if (n > 1 && rc->getComponentCount() > 0 && !previewIsPlateOrNone(name) &&
            (rc->getOutput() == kOutputProcess || !multiChannel))
            if (PDFCSpace* own = previewInkSpace(rc)) {
                // A clone, never the document's own space (a copy within one document would
                // be the object itself).
                if (!copied && CosObjGetType(p.work.object()) == CosArray) {
                    p.work.read(p.work.name(), pdfCloneObject(p.scratch, p.work.object()));
                    copied = true;
                }
                if (copied && p.work.replaceColorant(p.scratch, i, *own))
                    p.changed = true;
            }
        // The run renames the colorant in the document's own space, as the preview does in
        // its copy: the content keeps naming that space.
        if (rc->getAlias() || rc->getOutput() == kOutputIgnore) {
            p.changed = true;
            const std::string to =
                rc->getOutput() == kOutputIgnore ? std::string("None") : rc->getAlias();
            SColor* targetColor = n == 1 ? getRowColor(to.c_str()) : nullptr;
            PDFCSpace* target = targetColor ? previewInkSpace(targetColor) : nullptr;
            if (target)
                p.work.CopyFrom(*target);
            else
                previewRename(p.scratch, p.work, i, to.c_str());
        }
    }
}

// A create colour turns matching objects into its ink.
void SpotHandler::previewCreateColor(SpotPreviewPaint& p) {
    if (!p.vectorPaint)
        return;
    for (const SpotRow& r : rows_) {
        const SColor* create = r.color->getCreateColor();
        double tint = 1;
        if (!create || !create->matchValue(p.work, p.v, &tint, 0.01))
            continue;
        PDFCSpace* own = previewInkSpace(r.color);
        if (!own)
            return;
        p.changed = p.mapped = true;
        p.work.CopyFrom(*own);
        p.v[0] = tint;
        if (p.work.kind() == PDFCSpace::kSeparation &&
            (r.color->getAlias() || r.color->getOutput() == kOutputIgnore))
            previewRename(p.scratch, p.work, 0,
                          r.color->getOutput() == kOutputIgnore ? "None" : r.color->getAlias());
        return;
    }
}

// Process colorants through the tint transform: all of them, or into a DeviceN of the
// process plates and the colorants left.
void SpotHandler::previewProcessColorants(SpotPreviewPaint& p) {
    p.readNames();
    if (!p.work.IsSeparationOrDeviceN())
        return;
    const int n = p.work.components();
    bool converted[kPreviewMax] = {};
    bool anyProcess = false, allMarked = true;
    int left = 0;
    for (int i = 0; i < n; ++i) {
        const SpotRow* r = previewRowOf(*this, p.names[i]);
        const int output = r ? r->color->getOutput() : spotTable_->output;
        const bool process = output == kOutputProcess;
        anyProcess = anyProcess || process;
        converted[i] = process || previewIsPlateOrNone(previewName(p.names[i]));
        allMarked = allMarked && converted[i];
        left += converted[i] ? 0 : 1;
    }
    // The run keeps the inks left over beside the four process colorants only within 31
    // colorants (a DeviceN of exactly 32 is converted whole); the preview follows it.
    const int mode = !anyProcess ? 0 : (allMarked || left + 4 > kPreviewMax - 1) ? 1 : 2;
    PDFCSpace alternate;
    PDFFunc* function = nullptr;
    ASAtom tn[kPreviewMax] = {};
    if (mode == 0 || !p.work.getTintTransform(tn, alternate, &function) || !function)
        return;
    std::unique_ptr<PDFFunc> owned(function);
    double in[kPreviewMax] = {}, out[kPreviewMax] = {};
    for (int i = 0; i < n; ++i)
        in[i] = mode == 1 || converted[i] ? p.v[i] : 0;
    if (!owned->evaluate(in, out)) {
        if (AnyInfo* info = tool_->getInfo())
            info->addMessage(kInfoError, 217, "", kInfoMergeEqual);
        return;
    }
    if (mode == 1) {
        p.work.CopyFrom(alternate);
        std::copy(out, out + kPreviewMax, p.v);
        p.changed = p.mapped = true;
        return;
    }
    double cmyk[4] = {0, 0, 0, 0};
    if (alternate.kind() == PDFCSpace::kDeviceCMYK)
        std::copy(out, out + 4, cmyk);
    else
        alternate.toCMYK(out, cmyk);
    std::vector<ASAtom> rest;
    double values[kPreviewMax] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
    for (int i = 0; i < n; ++i)
        if (!converted[i]) {
            values[4 + rest.size()] = p.v[i];
            rest.push_back(p.names[i]);
        }
    PDFCSpace given(p.work);
    if (rest.empty()) {
        p.work.CopyFrom(alternate);
        std::copy(out, out + kPreviewMax, p.v);
    } else {
        p.work.CopyFrom(*makeProcessDeviceN(given, rest));
        std::copy(values, values + kPreviewMax, p.v);
    }
    p.changed = p.mapped = true;
}

// The ink's overprint rule for a vector paint of one colorant (of the given space).
void SpotHandler::previewOverprint(SpotPreviewPaint& p, PDFCSpace& given) {
    if (!p.vectorPaint)
        return;
    ASAtom gn[kPreviewMax] = {};
    if (given.IsSeparationOrDeviceN())
        given.getColorants(gn);
    const int sole = previewSoleColorant(given, gn);
    if (sole < 0)
        return;
    const SpotRow* r = previewRowOf(*this, gn[sole]);
    if (!r)
        return;
    const bool before = p.op;
    const SColor* c = r->color;
    if (c->getOverprint() == 1)
        p.op = false;
    else if (c->getOverprint() == 0 || c->getType() == kColorTransparent ||
             c->getType() == kColorDieline)
        p.op = true;
    p.opChanged = p.opChanged || p.op != before;
}

// Process plates that are aliased or ignored; an overprinting CMYK vector paint only on the
// plates it marks.
void SpotHandler::previewProcessMap(SpotPreviewPaint& p) {
    const ASInt32 kind = p.work.kind();
    if (!processMap_ || processMap_->count() <= 0 ||
        !(kind == PDFCSpace::kDeviceCMYK || kind == PDFCSpace::kDeviceGray ||
          kind == PDFCSpace::kSeparation || kind == PDFCSpace::kDeviceN))
        return;
    int mask = 15;
    if (p.vectorPaint && kind == PDFCSpace::kDeviceCMYK && p.op) {
        mask = 0;
        for (int plate = 0; plate < 4; ++plate)
            mask |= p.v[plate] > 0 ? (1 << plate) : 0;
    }
    CSSplit* split = previewSplit(p.scratch, p.work, mask);
    if (PDFCSpace* target = split->finalTarget()) {
        split->convertValues(p.v, p.v);
        p.work.CopyFrom(*target);
        p.changed = p.mapped = true;
    }
}

// The deposit laid under an ink within its tint range.
void SpotHandler::previewDeposit(SpotPreviewPaint& p) {
    p.readNames();
    if (!p.work.IsSeparationOrDeviceN() || p.work.components() != 1)
        return;
    const SpotRow* r = previewRowOf(*this, p.names[0]);
    const double* deposit = r ? r->color->getCMYKBG() : nullptr;
    if (!deposit)
        return;
    const double from = deposit[4], to = deposit[5];
    if (p.v[0] < from - 0.001 || p.v[0] > to + 0.001)
        return;
    CSSplit* split = previewDepositSplit(p.scratch, p.work, deposit);
    if (PDFCSpace* target = split->finalTarget()) {
        split->convertValues(p.v, p.v);
        p.work.CopyFrom(*target);
        p.changed = p.mapped = true;
    }
}

// A DeviceN of one real colorant that the run changes is a Separation of it; one it leaves
// keeps its space, which paints the same plate.
void SpotHandler::previewSoleSeparation(SpotPreviewPaint& p) {
    p.readNames();
    if (!p.mapped || p.work.kind() != PDFCSpace::kDeviceN || p.work.components() <= 1)
        return;
    const int sole = previewSoleColorant(p.work, p.names);
    if (sole < 0)
        return;
    PDFCSpace given(p.work);
    PDFCSpace separation;
    separation.makeSeparation(p.scratch, ASAtomNull, given, sole, CosStorage::Direct);
    if (separation.kind() == PDFCSpace::kSeparation) {
        p.work.CopyFrom(separation);
        p.v[0] = p.v[sole];
        p.changed = true;
    }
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
    const bool vectorPaint =
        !pickedLayer_ || pickedLayer_->isColorLayer() || pickedLayer_->isImageMask();
    const CosDoc scratch = previewDoc();
    if (!scratch) {
        color->Retain();
        return color;
    }
    SpotPreviewPaint p(tool_->getCosDoc(), scratch, *color, overprint && *overprint, vectorPaint);

    tool_->hostFrame([&] {
        previewRowDefinitions(p);
        previewCreateColor(p);
        previewProcessColorants(p);
        previewOverprint(p, color->space());
        previewProcessMap(p);
        previewDeposit(p);
        previewSoleSeparation(p);
    });

    LayerColor* result = nullptr;
    if (p.changed || p.opChanged) {
        ASFixed fixed[kPreviewMax] = {};
        for (int i = 0; i < kPreviewMax; ++i)
            fixed[i] = previewFixed(p.v[i]);
        result = new LayerColor(p.work, fixed, ASAtomNull, color->renderingIntent(), CosNewNull());
    } else {
        color->Retain();
        result = color;
    }
    if (overprint)
        *overprint = p.op;
    if (saveFlagClear) {
        DURING
        PDDocClearFlags(doc, PDDocNeedsSave);
        HANDLER
        END_HANDLER
    }
    return result;
}
