/*
 * Renders a page through the host into the caller's buffer at 8 bits a component, for gray, RGB or
 * CMYK. The memory renderer checks the arguments and host version, lays down the background, has
 * the host draw rows padded to four bytes, then closes the gaps. The buffer variant calls it first
 * and turns to the device context for RGB when the result is 0 or -2.
 */
#include "pdf/cos/page_render.h"

#include <cstring>

#include "base/fixed_point.h"

namespace {

// Fixed numbers carry 16 fraction bits, so 98304 gives 1.5.
double fx(ASFixed v) {
    return v / 65536.0;
}

} // namespace

ASInt32 pdfDrawPageToMemory(PDPage page, const ASFixedMatrix* matrix, const ASFixedRect* update,
                            int components, int width, int height, const ASUns8* background,
                            PageDrawing drawing, ASUns8* buffer, size_t bufferSize) {
    const bool smooth = drawing.smooth, overprintPreview = drawing.overprintPreview;
    if (width <= 0 || height <= 0 || (components != 1 && components != 3 && components != 4))
        return 0;
    const size_t row = static_cast<size_t>(width) * components;
    // Rows are rounded up to a multiple of 4 bytes: 5 RGB pixels take 15 bytes and a stride of 16.
    const size_t stride = (row + 3) / 4 * 4;
    const size_t needed = stride * static_cast<size_t>(height);
    if (gPDModelVersion < 0x000C0000u)
        return 0;
    // The byte count is returned as a signed 32-bit number, which sets this limit.
    if (needed == 0 || needed > 0x7FFFFFFF)
        return 0;
    // RGB is turned down for this pairing of model and application version; the 0 sends
    // pdfDrawPageToBuffer to its fallback.
    if (components == 3 && gPDModelVersion == 0x000C0000u) {
        ASInt16 major = 0, minor = 0;
        AVAppGetVersion(&major, &minor);
        if (major == 15)
            return 0;
    }
    // The buffer must hold the padded rows, though fewer bytes may be returned: 5 by 2 RGB pixels
    // need 32 and return 30.
    if (bufferSize < needed)
        return -1;
    const char* space =
        components == 4 ? "DeviceCMYK" : (components == 1 ? "DeviceGray" : "DeviceRGB");
    // The host's device space has y up over the destination rectangle, as the caller's
    // output pixel space has, so the matrix goes through unchanged; only the update rectangle,
    // an area of the page, is taken into device space.
    const double m[6] = {fx(matrix->a), fx(matrix->b), fx(matrix->c),
                         fx(matrix->d), fx(matrix->h), fx(matrix->v)};
    const ASRealMatrix rm{static_cast<float>(m[0]), static_cast<float>(m[1]),
                          static_cast<float>(m[2]), static_cast<float>(m[3]),
                          static_cast<float>(m[4]), static_cast<float>(m[5])};
    // Both rectangles are given as left, top, right, bottom, with top the larger y, hence the
    // order of the area's elements below.
    const ASRealRect dest{0, static_cast<float>(height), static_cast<float>(width), 0};
    double area[4] = {fx(update->left), fx(update->bottom), fx(update->right), fx(update->top)};
    TransformBBox(area, m);
    const ASRealRect upd{static_cast<float>(area[0]), static_cast<float>(area[3]),
                         static_cast<float>(area[2]), static_cast<float>(area[1])};
    // The background holds one byte per component. When it is null, the buffer keeps what the
    // caller left in it.
    if (background) {
        // One row filled pixel by pixel, the others copied from it: a thumbnail's background
        // would otherwise cost more than a tenth of its render.
        for (int x = 0; x < width; ++x)
            std::memcpy(buffer + static_cast<size_t>(x) * components, background, components);
        for (int y = 1; y < height; ++y)
            std::memcpy(buffer + static_cast<size_t>(y) * stride, buffer, row);
    }
    ASCab options = ASCabNew();
    if (smooth) {
        ASCabPutBool(options, "SmoothText", true);
        ASCabPutBool(options, "SmoothLineArt", true);
        ASCabPutBool(options, "SmoothImage", true);
    }
    if (overprintPreview)
        ASCabPutBool(options, "DisplayOverPrintPreview", true);
    ASInt32 result = 0;
    DURING
    result = PDPageDrawContentsToMemory(
        page, CosNewNull(), ASAtomFromString(space), 0, 0, 8, options, 4, nullptr, &rm, &dest, &upd,
        reinterpret_cast<char*>(buffer), static_cast<ASInt32>(bufferSize), nullptr);
    HANDLER
    result = -2;
    // The options are destroyed after the handler, so they are released whether or not drawing
    // raised.
    END_HANDLER
    ASCabDestroy(options);
    if (result <= 0)
        return result;
    // Row 1 of the example above moves from offset 16 to 15. Source and target can overlap, hence
    // memmove, and going from the top down never overwrites a row still to be moved.
    if (stride != row) {
        for (int y = 1; y < height; ++y)
            std::memmove(buffer + y * row, buffer + y * stride, row);
        return static_cast<ASInt32>(row * height);
    }
    return static_cast<ASInt32>(needed);
}

ASInt32 pdfDrawPageToBuffer(PDPage page, const ASFixedMatrix* matrix, const ASFixedRect* updateRect,
                            int components, int width, int height, const ASUns8* background,
                            PageDrawing drawing, ASUns8* buffer, size_t bufferSize) {
    const ASInt32 r = pdfDrawPageToMemory(page, matrix, updateRect, components, width, height,
                                          background, drawing, buffer, bufferSize);
    // A buffer that is too small (-1) is reported as it is, so the caller can tell it from a
    // renderer that did not draw.
    if (components == 3 && (r == 0 || r == -2))
        return pdfDrawPageToDC(page, matrix, updateRect, width, height, drawing, nullptr);
    return r;
}

ASInt32 pdfDrawPageToDC(PDPage, const ASFixedMatrix*, const ASFixedRect*, int width, int height,
                        PageDrawing, void* deviceContext) {
    if (!deviceContext)
        return -3;
    // No platform device contexts exist on this platform; a non-null one cannot be drawn.
    (void)width;
    (void)height;
    return -3;
}
