// Whether a layer really puts an ink on its plate: the colour-space test of paintsColorant,
// narrowed by the tints of that ink (a colour's components, the tints a shading reaches, an
// image's samples), for the filter that keeps one ink.
#include "pdf/layers/pdf_layer.h"

#include <algorithm>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/layers/pdf_shade_layer.h"

namespace {

// Marks the components of a space that carry the plate's ink: the plate's own name, or the
// registration colour All when it counts (gray's one component is Black). Answers the number of
// components, or -1 for spaces without named inks (RGB, Lab, Indexed, Pattern), which answer
// by their space alone.
int plateComponents(PDFCSpace& space, ASAtom plate, bool countAll, bool* marks) {
    if (!space.isCMYK() && !space.isGray() && !space.IsSeparationOrDeviceN())
        return -1;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    ASAtom names[PDFCSpace::kMaxComponents] = {};
    if (n < 1 || !space.getColorants(names))
        return -1;
    const ASAtom all = ASAtomFromString("All");
    for (int i = 0; i < n; ++i)
        marks[i] = names[i] == plate || (countAll && names[i] == all);
    return n;
}

// Whether a shading (also a shading pattern's) puts the plate's ink anywhere: by the range of
// tints its functions and mesh colours reach, component by component.
bool shadingInks(CosObj shading, ASAtom plate, bool countAll) {
    PDFCSpace space(ASAtomNull, pdfDictGet(shading, "ColorSpace"));
    bool marks[PDFCSpace::kMaxComponents] = {};
    const int n = plateComponents(space, plate, countAll, marks);
    ASUns8 used[PDFCSpace::kMaxComponents] = {};
    if (n < 0 || !PDFShadeLayer::usedComponentsOf(ASAtomNull, shading, used))
        return true;
    for (int i = 0; i < n; ++i)
        if (marks[i] && used[i])
            return true;
    return false;
}

bool isDictLike(CosObj obj) {
    return CosObjGetType(obj) == CosDict || CosObjGetType(obj) == CosStream;
}

// The shading of a shading pattern, else null (also for tiling patterns and missing or damaged
// resources).
CosObj patternShading(ASAtom pattern, CosObj resources) {
    if (pattern == ASAtomNull || !isDictLike(resources))
        return CosNewNull();
    CosObj patterns = pdfDictGet(resources, "Pattern");
    if (!isDictLike(patterns))
        return CosNewNull();
    CosObj p = pdfDictGet(patterns, ASAtomGetString(pattern));
    if (!isDictLike(p))
        return CosNewNull();
    PDFPattern pat(pattern, p);
    if (pat.getPatternType() != 2)
        return CosNewNull();
    CosObj sh = pat.getShading();
    return isDictLike(sh) ? sh : CosNewNull();
}

// One painted colour. In a space of named inks (CMYK, device or ICC; Separation; DeviceN) the
// colour inks the plate only where a component of that ink is above zero; gray inks Black
// unless white; a shading pattern answers by its shading; any other colour by its space.
bool colourInks(PDFCSpace& space, const ASFixed* values, ASAtom pattern, ASAtom plate,
                bool countAll, CosObj resources) {
    if (space.kind() == PDFCSpace::kUnset)
        return false;
    if (space.isGray())
        return plate == ASAtomFromString("Black") && values[0] < 65536;
    bool marks[PDFCSpace::kMaxComponents] = {};
    const int n = plateComponents(space, plate, countAll, marks);
    if (n >= 0) {
        for (int i = 0; i < n; ++i)
            if (marks[i] && values[i] > 0)
                return true;
        return false;
    }
    if (space.kind() == PDFCSpace::kPattern && space.components() == 0) {
        CosObj sh = patternShading(pattern, resources);
        if (CosObjGetType(sh) != CosNull)
            return shadingInks(sh, plate, countAll);
    }
    return PDFLayer::colorUsesColorant(space, pattern, plate, resources);
}

} // namespace

bool PDFLayer::putsInkOn(ASAtom plate, AllSeparation all, CosObj resources) {
    if (!paintsColorant(plate, all, resources))
        return false;
    const bool countAll = all == AllSeparation::Counted;
    // Any ink: the space test alone. A clip governs what follows whatever it paints itself.
    if (plate == ASAtomNull || isClip())
        return true;
    if (usesColorState()) {
        PDFColorState c;
        if (!getColors(c))
            return true;
        return colourInks(c.fillSpace, c.fill, c.fillPattern, plate, countAll, resources) ||
               colourInks(c.strokeSpace, c.stroke, c.strokePattern, plate, countAll, resources);
    }
    // Shadings by the tints they reach, images in a space of named inks by their samples (the
    // image's own analysis).
    if (getKind() == kShade)
        return shadingInks(static_cast<PDFShadeLayer*>(this)->shading(), plate, countAll);
    PDFCSpace own;
    if (!getImageColorSpace(own))
        return true;
    PDFCSpace family;
    family.CopyFrom(own);
    if (own.kind() == PDFCSpace::kIndexed && !own.getAlternate(family))
        return true;
    bool marks[PDFCSpace::kMaxComponents] = {};
    const int n = plateComponents(family, plate, countAll, marks);
    ASUns8 used[PDFCSpace::kMaxComponents] = {};
    if (n < 0 || !getUsedComponents(used, PaintSide::Fill))
        return true;
    for (int i = 0; i < n; ++i)
        if (marks[i] && used[i])
            return true;
    return false;
}
