// Fresh subset tags for the fonts a placement or a page copy brings into a document.
#pragma once

#include "fpsdk/calls.h"

// PDFTool::retagSubsetFonts for resources that land on the page: no font takes a tagged name
// another font of the document has. Within one copy run the document is walked once and then
// only the page each call names (page: the destination page dictionary, or null).
int retagPlacedFonts(PDDoc doc, CosObj page, CosObj resources, int b, int c, bool allFonts);
