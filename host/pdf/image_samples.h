// What an image's dictionary says its decoded samples take, and the bounds the host holds image
// data and their decoders to. An image's sizes are claims of the file: the inline reader, which
// holds an image's samples whole, hands out the samples the size says (filtered data that end
// early padded with 0, as the engine draws a short image) and no more; the stream and inline
// readers refuse decoder parameters that would size buffers no image of the engine's sizes
// needs.
#pragma once

#include <cstdint>

#include "pdf/fz_engine.h"

namespace fphost {

// The most pixels on a side of an image the engine draws (the plug-in's image reader refuses
// larger ones with the same bound).
constexpr int64_t kMaxImageSide = 65536;

// The bytes of the decoded samples of an image by its dictionary: Width, Height,
// BitsPerComponent (1, 2, 4, 8 or 16) or ImageMask, and the components of ColorSpace, a name
// of the resources' ColorSpace dictionary looked up there (inline images also by their
// abbreviated keys). -1 when the dictionary does not tell them: a JPX image (its codestream
// does), a space of unknown size, sizes of no image, a side beyond kMaxImageSide, or more than
// 32-bit lengths hold. Call inside the engine's error frame.
int64_t imageSampleBytes(fz_context* ctx, pdf_obj* dict, pdf_obj* resources);

// The components of a colour space as an image's samples carry them (0 when unknown), as the
// file states them (an ICCBased N is not bounded here); named spaces other than the device ones
// are looked up in the resources' ColorSpace dictionary.
int imageSpaceComponents(fz_context* ctx, pdf_obj* cs, pdf_obj* resources);

// False when a filter's parameters (DecodeParms, or DP of an inline image) ask for rows wider
// than an image of the engine's sizes: CCITT Columns, or a predictor's Columns beyond
// kMaxImageSide, more than 32 Colors or BitsPerComponent beyond 16. The engine's decoders
// allocate such rows before they read a byte. Call inside the engine's error frame.
bool decoderRowsBounded(fz_context* ctx, pdf_obj* dict);

} // namespace fphost
