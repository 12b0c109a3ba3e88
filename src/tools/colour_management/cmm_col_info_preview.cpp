// CMMColInfo: the colour and overprint the conversion with the current parameter set gives one
// object of the object page, as the engine decides it: after what the colour-space step makes of
// the object's space (spot aliases, ignored profiles), an image's or a shading's colour is what
// the image step, the content's inline road or the shading step makes of a small object of that
// colour painted alone (CMMPage::decideLoneImage, decideLoneInlineImage, decideLoneShading);
// every other object's, a path's, a text's, the colours inside forms and groups (blended), is
// what the content conversion decides for it painted alone (CMMPage::decideLoneColor), after a
// DeviceN's one real colorant became its Separation.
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
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"
#include "trapping/layer_color.h"

using namespace cosnames;

namespace {

constexpr int kPreviewMax = PDFCSpace::kMaxComponents;

// The preview shows a component at or below 0.0033 as no ink, a gray or equal RGB at or above
// 0.9967 as paper white, where the content conversion counts 0.0019 and 0.9981: a tint between
// the two is shown as the preview's rules take it.
constexpr CMMPage::OverprintTints kPreviewOverprintTints{0.0033, 0.9967};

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

// The number the document gives its next object: a marker made and destroyed at once.
ASInt32 nextObjectNumber(CosDoc doc) {
    CosObj marker = CosNewDict(doc, true, 0);
    const ASInt32 n = CosObjGetID(marker);
    CosObjDestroy(marker);
    return n;
}

// Whether obj is or holds an object numbered from first to before last. Objects older than
// first hold none: the preview writes into no object it did not make.
bool holdsMadeObject(CosObj obj, ASInt32 first, ASInt32 last, int depth = 0) {
    if (depth > 32)
        return false;
    const CosType type = CosObjGetType(obj);
    if (type != CosArray && type != CosDict && type != CosStream)
        return false;
    if (CosObjIsIndirect(obj)) {
        const ASInt32 id = CosObjGetID(obj);
        if (id < first)
            return false;
        if (id < last)
            return true;
    }
    if (type == CosArray) {
        for (ASTArraySize i = 0; i < CosArrayLength(obj); ++i)
            if (holdsMadeObject(CosArrayGet(obj, i), first, last, depth + 1))
                return true;
        return false;
    }
    struct Walk {
        ASInt32 first, last;
        int depth;
        bool found;
    } walk{first, last, depth, false};
    CosObjEnum(
        type == CosStream ? CosStreamDict(obj) : obj,
        [](CosObj, CosObj value, void* data) -> ASBool {
            auto* w = static_cast<Walk*>(data);
            w->found = holdsMadeObject(value, w->first, w->last, w->depth + 1);
            return !w->found;
        },
        &walk);
    return walk.found;
}

void forgetMadeInkSpaces(const SColTable* inks, ASInt32 first, ASInt32 last) {
    for (int i = 0; inks && i < inks->getCount(); ++i) {
        SColor* ink = inks->at(i);
        if (ink->getColorSpace() && holdsMadeObject(ink->getColorSpace()->object(), first, last))
            ink->setColorSpaceCache(nullptr);
    }
}

} // namespace

// What one preview works on: the object, the colour as the steps take it on, the overprint
// and how far the colour changed (0 not, 1 by a rule, 2 through a transform, 3 left in a space
// that does not print as it is).
struct CMMColInfo::PreviewWork {
    int32_t kind = kUndetermined;
    const SColTable* extraInks = nullptr;
    PDFCSpace ws;
    double v[kPreviewMax] = {};
    bool entryOverprint = false;
    bool op = false;
    int level = 0;
    void raise(int to) { level = std::max(level, to); }
    int n() const { return std::min(ws.components(), kPreviewMax); }
};

namespace {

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

LayerColor* CMMColInfo::convertObjectColor(LayerColor& colour, CountAs as, bool* overprint,
                                           int32_t* changeLevel, const SColTable* extraInks,
                                           int32_t kind) {
    *changeLevel = 0;
    if (!para_ || !openColorModule())
        return new LayerColor(colour);
    const bool hadChanges = documentChanged();
    ASInt32 first = 0;
    pdfTry([&] { first = nextObjectNumber(cos_); });
    PreviewWork w;
    w.kind = kind;
    w.extraInks = extraInks;
    w.entryOverprint = w.op = *overprint;
    previewStart(colour, w);
    // The colour-space step's share (spot aliases, ignored profiles), as it edits the resources
    // the objects then name; then the decision of the step that converts the object.
    if (!w.ws.isAllNone())
        previewMapSpots(w);
    previewDeviceFallback(w);
    LayerColor* result = nullptr;
    if (w.ws.kind() == PDFCSpace::kPattern) {
        // A pattern is no one colour: its cells and shadings are converted by their own steps.
        result = nullptr;
    } else if (kind == kImage || kind == kShading) {
        result = previewLoneObject(colour, w, as == CountAs::Images);
    } else {
        previewRealColorant(w);
        result = previewContentColor(colour, w);
    }
    if (!result)
        result = new LayerColor(colour);
    *overprint = w.op;
    *changeLevel = w.level;
    if (first > 0)
        dropPreviewObjects(first, result, extraInks);
    keepChangedMark(hadChanges);
    return result;
}

void CMMColInfo::dropPreviewObjects(ASInt32 first, LayerColor* result, const SColTable* extraInks) {
    pdfTry([&] {
        const ASInt32 last = nextObjectNumber(cos_);
        if (last <= first + 1)
            return;
        PDFCSpace& space = result->space();
        if (holdsMadeObject(space.object(), first, last)) {
            if (!previewDoc_)
                previewDoc_ = PDDocCreate();
            space.read(space.name(), pdfCopyObject(PDDocGetCosDoc(previewDoc_), space.object()));
        }
        forgetMadeInkSpaces(inks_, first, last);
        forgetMadeInkSpaces(extraInks, first, last);
        for (ASInt32 n = first; n < last; ++n) {
            CosObj made = CosDocGetObjByID(cos_, n);
            if (CosObjGetType(made) != CosNull)
                CosObjDestroy(made);
        }
    });
}

LayerColor* CMMColInfo::previewContentColor(LayerColor& colour, PreviewWork& w) {
    ASFixed values[kPreviewMax] = {};
    for (int c = 0; c < w.n(); ++c)
        values[c] = static_cast<ASFixed>(std::lround(w.v[c] * 65536.0));
    LoneColor decided;
    const bool stroke = w.kind == kStrokedPath;
    if (!decideLoneColor(w.ws, values, stroke, contentObjectClass(w.kind), w.op, decided,
                         kPreviewOverprintTints, w.kind == kBlend))
        return nullptr;
    return previewDecided(colour, w, decided);
}

LayerColor* CMMColInfo::previewLoneObject(LayerColor& colour, PreviewWork& w, bool xobject) {
    LoneColor decided;
    const ASAtom intent = colour.renderingIntent();
    bool ok = false;
    if (w.kind == kShading)
        ok = decideLoneShading(w.ws, w.v, intent, w.op, decided);
    else if (xobject)
        ok = decideLoneImage(w.ws, w.v, intent, w.op, decided);
    else
        ok = decideLoneInlineImage(w.ws, w.v, intent, w.op, decided);
    return ok ? previewDecided(colour, w, decided) : nullptr;
}

LayerColor* CMMColInfo::previewDecided(LayerColor& colour, PreviewWork& w,
                                       const LoneColor& decided) {
    w.op = decided.overprint;
    if (decided.changed || w.op != w.entryOverprint)
        w.raise(1);
    if (decided.converted)
        w.raise(2);
    if (staysUnprinted(decided.space))
        w.raise(3);
    PDFCSpace space(decided.space);
    LayerColor* result =
        new LayerColor(space, decided.values, ASAtomNull, colour.renderingIntent(), CosNewNull());
    if (decided.paintsNothing) {
        int16_t none[LayerColor::kMaxComponents] = {};
        std::fill(none, none + LayerColor::kMaxComponents, int16_t(-1));
        result->setComponents(none);
    }
    return result;
}

void CMMColInfo::previewStart(LayerColor& colour, PreviewWork& w) {
    // The working colour, in a space array the preview may rename in.
    w.ws.CopyFrom(colour.space());
    colour.GetComponents(w.v);
    pdfTry([&] {
        if (w.ws.isDevice())
            w.ws.setDeviceSpace(w.ws.kind());
        else if (CosObjGetType(w.ws.object()) == CosArray)
            w.ws.read(ASAtomNull, previewSpaceCopy(cos_, w.ws.object()));
    });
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

void CMMColInfo::previewRealColorant(PreviewWork& w) {
    // A DeviceN of one real colorant becomes its Separation.
    PDFCSpace& ws = w.ws;
    if (ws.kind() != PDFCSpace::kDeviceN || ws.components() - ws.countNoneColorants() != 1)
        return;
    const int at = std::min(ws.countLeadingNone(), kPreviewMax - 1);
    PDFCSpace single;
    bool made = false;
    pdfTry([&] {
        single.makeSeparation(cos_, ASAtomNull, ws, at, CosStorage::Direct);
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
