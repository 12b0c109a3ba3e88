// CoatingFilter: what a coating form asks of a page's objects (the colour filter's ink and its
// tint range) with what it needs to read the tints of pattern colours, and the tints so read.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "fpsdk/calls.h"
#include "trapping/layer_color.h"

class AnyInfo;
class PDFShade;

struct CoatingFilter {
    CoatingFilter(const char* ink, double minimum, double maximum, PDPage page, CosObj resources)
        : ink(ink), minimum(minimum), maximum(maximum), page(page), resources(resources) {}

    // null, "" or "All": every ink; "CMYK": the process inks together; else one colorant.
    const char* ink;
    // Fractions; the tints between them are coated.
    double minimum, maximum;
    // The page painted and its resources, where the layers' pattern names are found.
    PDPage page;
    CosObj resources;
    // Objects of a chosen kind whose tints could not be read against the range.
    int32_t unread = 0;
    // Tiling pattern cells read, each once.
    std::vector<std::pair<CosObj, TintSpan>> cells;

    bool everyColour() const;
    // Whether the span lies in the range as the kind bits take it: a kind coated whatever its
    // lowest tint (exclusion) starts the range at 0; a kind left out is coated only at no
    // lowest tint and no tint at all. What cannot be read, of a chosen kind, is counted in
    // unread and coated only for every colour.
    bool coats(const TintSpan& span, int32_t flags, int32_t kindBit, int32_t exclusion);
    // Tells the run how many objects' tints could not be read, when there were any.
    void report(AnyInfo* info) const;
};

// The tints of the filter's ink a colour paints. A pattern colour's are read from the pattern:
// a shading pattern's shading, an uncoloured tiling pattern's colour in its underlying space, a
// coloured one's cell (everything its content paints; a sampled image in the ink is not read).
TintSpan coatingTints(LayerColor& colour, CoatingFilter& filter);
// The tints over every colour a shading paints (unread when they cannot be known).
TintSpan shadingTints(PDFShade& shade, const char* ink);
