// Matching pages to an ink table, for the separation raster view.
#include "pdf/doc/pdf_col_match.h"

#include <cstring>

#include "color/cmm_para.h"
#include "color/s_col_table.h"

namespace {

// The output mode of an ink printed onto the target ink.
int outputOnto(const SColor& target) {
    if (target.getOutput() != kOutputIgnore) {
        if (target.hasName("Cyan"))
            return kOutputCyan;
        if (target.hasName("Magenta"))
            return kOutputMagenta;
        if (target.hasName("Yellow"))
            return kOutputYellow;
        if (target.hasName("Black"))
            return kOutputBlack;
    }
    return target.getOutput();
}

} // namespace

bool PDFColMatch::matchToInkTable(const SColTable& table, int32_t first, int32_t last) {
    SColTable inks(table);
    CmmPara para;
    int32_t usedInfo = 0;
    para.toGrayRGB = false;
    para.whiteKO = false;
    para.ovpGray = false;
    para.cmykOPM = 0;
    // Black overprints only if the table lists it with overprint 0 and does not map it to another
    // ink.
    if (const SColor* black = inks.find("Black");
        black && black->getOverprint() == 0 && !black->getAlias()) {
        para.blackOvp = true;
        para.blackLimit = 0;
        para.ovpGray = true;
    }
    for (int i = 0; i < inks.getCount(); ++i) {
        SColor* ink = inks.at(i);
        const char* alias = ink->getAlias();
        const SColor* target = alias ? inks.find(alias) : nullptr;
        // Aliases that name no ink of the table, or the ink itself, change nothing.
        if (!target || target == ink)
            continue;
        ink->copyValues(*target);
        ink->setType(target->getType());
        if (ink->getOutput() != target->getOutput())
            ink->setOutput(outputOnto(*target));
    }
    int n = 0;
    const bool mapped = mapSpotColors(inks, &n, first, last);
    // The parameters get the table with its aliases still in place; the tool gets it after
    // applyAliases. If the spot mapping failed, no page is matched.
    para.setColorTable(inks);
    if (!mapped)
        return false;
    inks.applyAliases();
    setColorTable(inks);
    return run(&para, &usedInfo, first, last, kColourMatchSwitches, nullptr, 0);
}
