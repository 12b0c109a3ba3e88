// The grids the decoders of whole images set up before they read a sample, judged before the
// engine decodes: OpenJPEG takes a JPX codestream's SIZ grid (an int per sample), jbig2dec a
// JBIG2 page information segment's page, each region's bitmap and each symbol and pattern
// dictionary's tables, whatever the image's dictionary says. The coded data are read as the
// decoder meets them: behind the filters before the image filter (Flate, ASCII85 ...), and for
// JBIG2 after the segments of its JBIG2Globals, each box and segment stepped over to the next
// however far into the data it stands. A grid beyond 65,536 pixels a side is refused,
// and past a floor of 64 MB one whose samples exceed 2,048 bytes per stored byte (the coders
// have no other bound: a blank region costs a few bits). Every road to those decoders asks
// first: the stream reader's decoded opens and the engine's image loads, which every page view,
// thumbnail and tool window's picture draws through.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fpsdk/as_types.h"
#include "pdf/fz_engine.h"

namespace fphost {

// Empty when the image stream's coded grid fits the data it comes from (or it has none: its
// last filter is neither JPXDecode nor JBIG2Decode), else the fault, in the words the runs
// refuse the page with ("an image whose 41 bytes of JBIG2 data declare a page of ..."). Never
// raises: data it cannot read tell no grid.
std::string codedGridFault(fz_context* ctx, pdf_document* doc, pdf_obj* image);

// The same of an inline image's data (after ID, as stored) under its dictionary (abbreviated
// keys too): inline images come through the same decoders.
std::string inlineCodedGridFault(fz_context* ctx, pdf_document* doc, pdf_obj* dict,
                                 const unsigned char* data, size_t length);

// The host error that carries such a fault as its text (ASGetErrorString), one code per text.
ASErrorCode codedGridError(const std::string& fault);

// The engine's image load asks here first (the image, its SMask and its Mask): false with the
// refusal in `text` ("image object 5 not drawn: an image whose ..."), which is also kept for
// takeRefusedImages. Never raises.
bool engineMayLoadImage(fz_context* ctx, pdf_document* doc, pdf_obj* image, char* text,
                        size_t room);

// Whether an inline image's last filter is JBIG2Decode. Never raises.
bool inlineImageIsJbig2(fz_context* ctx, pdf_obj* dict);

// The same for an inline image the engine decodes from `data` (what its decoder reads): false
// when refused, the refusal ("inline image not drawn: an image whose ...") kept for
// takeRefusedImages. Never raises.
bool engineMayLoadInlineImage(fz_context* ctx, pdf_document* doc, pdf_obj* dict,
                              const unsigned char* data, size_t length);

// What the engine loads in place of a refused image: one pixel of a stencil that covers
// nothing, so the drawing goes on without it. Raises as the engine does (no memory).
fz_image* imagePaintingNothing(fz_context* ctx);

// The refusals of images the engine was kept from loading since the last call, in order, each
// once; the list is emptied.
std::vector<std::string> takeRefusedImages();

} // namespace fphost
