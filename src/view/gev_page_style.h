// How the views show a page: the colour under a rendered page (the background of page
// bitmaps) and the line and fill of the page rectangle drawn before the content. One
// process-wide setting, so that every view of the tool windows shows pages alike.
#pragma once

#include "view/gev_types.h"

struct GEVPageStyle {
    GEVColor background{255, 255, 255, 255};
    GEVLineStyle frame{1, 1, {128, 128, 128, 255}};
    GEVFillStyle fill{1, {255, 255, 255, 255}};

    // The background as the page-bitmap cache takes colours: 0xRRGGBBAA.
    uint32_t BackgroundRGBA() const;
};

namespace GEV {
// The views' page style; changed only on the user-interface thread.
GEVPageStyle& PageStyle();
} // namespace GEV
