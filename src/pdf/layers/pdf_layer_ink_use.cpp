// Whether a layer really puts a process ink on its plate: the colour-space test of
// paintsColorant, narrowed by the colour's components, for the filter that keeps one ink.
#include "pdf/layers/pdf_layer.h"

#include "pdf/cos/pdf_cspace.h"

namespace {

// C, M, Y, K as 0..3; -1 for any other name.
int processIndex(ASAtom ink) {
    const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        if (ink == ASAtomFromString(names[i]))
            return i;
    return -1;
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
    // Images in a CMYK family by their samples (the image's own analysis).
    PDFCSpace own;
    if (!getImageColorSpace(own))
        return true;
    PDFCSpace family;
    family.CopyFrom(own);
    if (own.kind() == PDFCSpace::kIndexed && !own.getAlternate(family))
        return true;
    if (!family.isCMYK())
        return true;
    ASUns8 used[PDFCSpace::kMaxComponents] = {};
    return !getUsedComponents(used, true) || used[index] != 0;
}
