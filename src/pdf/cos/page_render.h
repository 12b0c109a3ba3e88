// Page rendering into memory buffers through the host's renderer.
//
// Results: a positive byte count; 0 when the host renderer is not available; -1 when the
// buffer is too small (nothing is drawn into it); -2 when the host raised an error; -3 when no
// drawing surface was made or read.
//
// The matrix maps page space to the output pixels with y up (the buffer's first row is the top
// row, y = height); the update rectangle is the area of the page to draw, in page space.
#pragma once

#include <cstddef>

#include "fpsdk/calls.h"

// How a page is drawn: smoothed text, line art and images; the overprint preview.
struct PageDrawing {
    bool smooth = false;
    bool overprintPreview = false;
};

// Rows of width x components bytes follow each other directly (top row first).
ASInt32 pdfDrawPageToMemory(PDPage page, const ASFixedMatrix* matrix, const ASFixedRect* updateRect,
                            int components, int width, int height, const ASUns8* background,
                            PageDrawing drawing, ASUns8* buffer, size_t bufferSize);
// The memory renderer; for RGB a device-context fallback would follow, which this platform
// has no device contexts for (see pdfDrawPageToDC).
ASInt32 pdfDrawPageToBuffer(PDPage page, const ASFixedMatrix* matrix, const ASFixedRect* updateRect,
                            int components, int width, int height, const ASUns8* background,
                            PageDrawing drawing, ASUns8* buffer, size_t bufferSize);
// Drawing into a platform device context: none exists here, so a null context gives -3.
ASInt32 pdfDrawPageToDC(PDPage page, const ASFixedMatrix* matrix, const ASFixedRect* updateRect,
                        int width, int height, PageDrawing drawing, void* deviceContext);
