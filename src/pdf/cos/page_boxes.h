// Page boxes through the page tree, rectangle arrays, inherited page attributes and page
// numbers. Reading a box repairs an inverted rectangle array in the document itself.
// A Parent or Kids cycle raises a host error (cosErrGeneral) in the caller's frame.
#pragma once

#include "fpsdk/calls.h"

void pdfGetPageMediaBox(CosObj page, ASFixedRect* box);
void pdfGetPageCropBox(CosObj page, ASFixedRect* box);
CosObj pdfGetInheritedKey(CosObj page, ASAtom key);
// Elements 0..3 as fixed numbers, normalised (written back when swapped).
void pdfGetFixedRect(CosObj array, ASFixedRect* box);
// Elements 0..3 as doubles x0 y0 x1 y1, normalised (written back when swapped); missing
// elements read as 0.
void pdfGetRect(CosObj array, double out[4]);
// Moves the key from inner nodes down to the leaves that do not override it.
bool pdfPushInheritedKey(CosDoc doc, CosObj node, ASAtom key, CosObj value);
// The page's number in the document, or -1 (own frame).
ASInt32 pdfPageNumber(PDDoc doc, CosObj page);
// Encoded length of a stream, or the sum over an array of streams.
ASInt64 pdfContentsLength(CosObj contents);
