// Page rendering for the host's own views and the drawing entries: the live document's page
// drawn by the engine into a caller's buffer.
#pragma once

#include "fpsdk/pd_types.h"

namespace fphost {

struct PageRenderRequest {
    int components = 3;                    // 1 gray, 3 RGB, 4 CMYK; 8 bits each
    double matrix[6] = {1, 0, 0, 1, 0, 0}; // user space to pixels, y down, row 0 at the top
    int width = 0;
    int height = 0;
    int stride = 0;             // bytes per row, at least width * components
    int clip[4] = {0, 0, 0, 0}; // pixel rectangle to draw (x0, y0, x1, y1); all 0: everything
    bool smoothText = true;
    bool smoothLineArt = true;
    bool smoothImage = true;
    bool overprintPreview = false; // simulate overprint through a CMYK rendering with separations
    bool annotations = false;      // draw the page's annotation appearances too
};

// Draws the page over what the buffer holds (the overprint preview replaces the clip area,
// starting from white). Returns 0, or kPDDrawNoMemory / kPDDrawError.
int renderPage(PDPage page, const PageRenderRequest& request, unsigned char* buffer);

} // namespace fphost
