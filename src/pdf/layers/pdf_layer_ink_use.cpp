// Whether a layer really puts a process ink on its plate: the colour-space test of
// paintsColorant, narrowed by the colour's components (a shading's colour stops, an image's
// samples), for the filter that keeps one ink.
#include "pdf/layers/pdf_layer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/layers/pdf_shade_layer.h"

namespace {

// C, M, Y, K as 0..3; -1 for any other name.
int processIndex(ASAtom ink) {
    const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        if (ink == ASAtomFromString(names[i]))
            return i;
    return -1;
}

// A CMYK shading inks the component's plate unless it is an axial or radial one whose one
// function of one variable is zero in that component at every colour stop; meshes and other
// shadings count as inking.
bool shadingInks(CosObj shading, int index) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shading));
    if (!shade || !shade->isValid() || (shade->shadingType() != 2 && shade->shadingType() != 3) ||
        shade->functionCount() != 1 || !shade->function(0) || shade->function(0)->inputs() != 1 ||
        !shade->function(0)->isValid() || shade->components() != 4)
        return true;
    std::vector<PDFColorStop> stops(static_cast<size_t>(std::max(shade->getRampSize(), 2) + 2));
    const int n = shade->getColorRamp(stops.data());
    if (n < 1)
        return true;
    for (int i = 0; i < n; ++i)
        if (stops[static_cast<size_t>(i)][1 + index] > 0)
            return true;
    return false;
}

bool isDictLike(CosObj obj) {
    return CosObjGetType(obj) == CosDict || CosObjGetType(obj) == CosStream;
}

// The shading of a shading pattern in a CMYK space, else null (also for missing or damaged
// resources).
CosObj cmykPatternShading(ASAtom pattern, CosObj resources) {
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
    if (!isDictLike(sh))
        return CosNewNull();
    PDFCSpace space(ASAtomNull, pdfDictGet(sh, "ColorSpace"));
    return space.isCMYK() ? sh : CosNewNull();
}

// One painted colour. A process colour (DeviceCMYK or ICC CMYK; gray as black) inks a plate
// only where its component is above zero; any other colour answers by its space (Separation
// and DeviceN: the ink is one of the colorants, whatever the tint).
bool colourInks(PDFCSpace& space, const ASFixed* values, ASAtom pattern, int index, ASAtom ink,
                CosObj resources) {
    if (space.kind() == PDFCSpace::kUnset)
        return false;
    if (space.isCMYK())
        return values[index] > 0;
    if (space.isGray())
        return index == 3 && values[0] < 65536;
    if (space.kind() == PDFCSpace::kPattern && space.components() == 0) {
        CosObj sh = cmykPatternShading(pattern, resources);
        if (CosObjGetType(sh) != CosNull)
            return shadingInks(sh, index);
    }
    return PDFLayer::colorUsesColorant(space, pattern, ink, resources);
}

} // namespace

bool PDFLayer::putsInkOn(ASAtom plate, bool countAll, CosObj resources) {
    if (!paintsColorant(plate, countAll, resources))
        return false;
    const int index = processIndex(plate);
    // A clip governs what follows whatever it paints itself.
    if (index < 0 || isClip())
        return true;
    if (usesColorState()) {
        PDFColorState c;
        if (!getColors(c))
            return true;
        return colourInks(c.fillSpace, c.fill, c.fillPattern, index, plate, resources) ||
               colourInks(c.strokeSpace, c.stroke, c.strokePattern, index, plate, resources);
    }
    // Shadings by their colour stops, images in a CMYK family by their samples (the image's
    // own analysis).
    PDFCSpace own;
    if (!getImageColorSpace(own))
        return true;
    if (getKind() == kShade)
        return !own.isCMYK() || shadingInks(static_cast<PDFShadeLayer*>(this)->shading(), index);
    PDFCSpace family;
    family.CopyFrom(own);
    if (own.kind() == PDFCSpace::kIndexed && !own.getAlternate(family))
        return true;
    if (!family.isCMYK())
        return true;
    ASUns8 used[PDFCSpace::kMaxComponents] = {};
    return !getUsedComponents(used, true) || used[index] != 0;
}
