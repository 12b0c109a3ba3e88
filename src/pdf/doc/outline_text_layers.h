// Text of parsed pages turned into glyph outlines: text-show layers whose font is of a chosen
// kind become path layers filling, stroking or clipping with the text's outline, the text
// blocks around them kept well formed. The outlines come from the registered PageGraphics.
#pragma once

#include "pdf/doc/page_graphics.h"

class PDFLayerList;
class PDFPathLayer;

// Font kinds whose text is converted.
struct OutlineFontKinds {
    bool type1 = false;
    bool trueType = false;
    bool fontFile3 = false;
    // Only selected text-show layers (a clip-mode text takes the rest of its block with it, so
    // that the block still clips to all its glyphs); their outlines are selected.
    bool selectedOnly = false;
};

// True when the font (or its descendant) embeds a FontFile3 program.
bool fontEmbedsFontFile3(const PDFFont& font);

// Converts the qualifying text of the list and of the forms opened in it; forms whose layers
// changed are marked for writing. Fonts of the kinds without outlines add warning 303 (program
// not embedded), 305 (a kind without outlines here) or 304 (unreadable), merged, with the
// font's name. outsideClip: a point outside everything drawn (points, list space) where a clip
// without outline is placed. Returns the number of texts converted, or -1 when an outline
// could not be written out (its error is in info; the list is then half converted and must not
// be stored).
int outlineTextLayers(PDFLayerList& list, AnyInfo* info, TextOutliner& outliner,
                      const OutlineFontKinds& kinds, const double outsideClip[2]);

// A new path layer of the outline painted as the render mode says: a fill for the fill modes,
// stroke for the stroke modes, a clip for the clip modes, fill and clip by the rule given;
// matrix (may be null) becomes its own.
PDFPathLayer* maskToPathLayer(const PagePath& outline, int renderMode, const double* matrix,
                              PageGraphics::FillRule rule);

// The path layer of one text of a report page (even-odd rules), or null when the text has no
// glyph source or its outline does not fit the scratch buffer.
PDFPathLayer* createReportTextLayer(TextOutliner& outliner, const unsigned char* text, int length,
                                    const PDFTextState& state, AnyInfo* info);
