/*
 * Packs the page background into 0xRRGGBBAA and holds the one style, built on first use.
 */
#include "view/gev_page_style.h"

uint32_t GEVPageStyle::BackgroundRGBA() const {
    return (uint32_t(background.red) << 24) | (uint32_t(background.green) << 16) |
           (uint32_t(background.blue) << 8) | background.alpha;
}

GEVPageStyle& GEV::PageStyle() {
    static GEVPageStyle style;
    return style;
}
