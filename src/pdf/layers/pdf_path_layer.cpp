/*
 * Turns a path layer's operator codes, coordinates and flag bits into PDF content, and answers
 * questions about its box and colours. The three writers share writePath and differ in what
 * surrounds it: full state and paint, matrix and a plain stroke, or matrix, line state and paint.
 * State is written first because PDF allows no state operators between building a path and
 * painting it. Each chain stops at the first failed write.
 */
#include "pdf/layers/pdf_path_layer.h"

#include <algorithm>

#include "pdf/content/bbox_parse.h"
#include "pdf/cos/pdf_content_buf.h"

// Negative counts become 0 here; cast directly to size_t they would turn into huge lengths.
PDFPathLayer::PDFPathLayer(const ASInt32* kinds, int kindCount, const double* coords,
                           int coordCount, ASInt32 paintFlags, const ASFixed* clipBox,
                           ClipFit clipFit)
    : PDFLayer(clipBox, clipFit), flags_(paintFlags),
      path_(kinds, static_cast<size_t>(std::max(kindCount, 0)), coords,
            static_cast<size_t>(std::max(coordCount, 0))) {
    dropTrailingMoves();
}

bool PDFPathLayer::write(WriteContext& ctx) {
    return writeState(ctx) && writeTextState(ctx, TextMatrix::Left) && writePath(*ctx.buffer) &&
           writePaint(*ctx.buffer);
}

bool PDFPathLayer::writeWireframe(WriteContext& ctx) {
    return writeMatrix(ctx) && writePath(*ctx.buffer) && ctx.buffer->Write("S\n");
}

bool PDFPathLayer::writeShape(WriteContext& ctx) {
    if (!writeMatrix(ctx))
        return false;
    // The effective line state: an earlier layer that set it may have been a fill, which
    // writes none here.
    const PDFLineState* line = isStroked() ? findLineState() : nullptr;
    if (line && !ctx.output->current().line.write(*ctx.buffer, line))
        return false;
    return writePath(*ctx.buffer) && writePaint(*ctx.buffer);
}

// Each kind indexes both tables, and c advances by its operand count: kinds 0, 1, 5 give m, l, h
// and use 2 + 2 + 0 coordinates. An unknown kind or too few coordinates returns false, with the
// earlier operators already in the buffer.
bool PDFPathLayer::writePath(PDFContentBuf& buf) const {
    static const char* const ops[] = {"m\n", "l\n", "c\n", "y\n", "v\n", "h\n", "re\n"};
    static const int counts[] = {2, 2, 6, 4, 4, 0, 4};
    size_t c = 0;
    for (ASInt32 k : path_.kinds()) {
        if (k < 0 || k > 6)
            return false;
        const int n = counts[k];
        if (c + n > path_.coords().size())
            return false;
        if (!buf.putDoubles(path_.coords().data() + c, n, 5) || !buf.Write(ops[k]))
            return false;
        c += n;
    }
    return true;
}

bool PDFPathLayer::writePaint(PDFContentBuf& buf) const {
    // The clip operator must stand between the path and its painting operator. Flags 22 (16 + 4 +
    // 2) give "W B"; a pure clip ends with n. Even-odd wins if both clip bits are set.
    const char* clip = (flags_ & 32) ? "W* " : (flags_ & 16) ? "W " : "";
    const char* paint = "n\n";
    switch (flags_ & 14) {
    case 2:
        paint = "S\n";
        break;
    case 4:
        paint = "f\n";
        break;
    case 8:
        paint = "f*\n";
        break;
    case 6:
        paint = "B\n";
        break;
    case 10:
        paint = "B*\n";
        break;
    default:
        break;
    }
    return buf.Write(clip) && buf.Write(paint);
}

bool PDFPathLayer::getFixedBBox(ASFixed out[4], LineWidth lineWidth) {
    // A layer without a matrix is measured with the identity.
    const double* m = findMatrix();
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    getPathFixedBBox(m ? m : identity, findLineState(), path_.kinds().data(),
                     static_cast<int>(path_.kinds().size()), path_.coords().data(),
                     static_cast<int>(path_.coords().size()), flags_, out, lineWidth);
    return !isEmptyFixedRect(out);
}

bool PDFPathLayer::paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) {
    // 62 covers the paint bits (14) and the clip bits (48). A clip counts for every colorant.
    if ((flags_ & 62) == 0)
        return false;
    if (isClip())
        return true;
    return paintsColorantWith(paintedSides(), colorant, all, resources);
}

int PDFPathLayer::removeRegistrationPaint(const ASFixed* box, RegistrationText) {
    return removeRegistrationWith(paintedSides(), box);
}

bool PDFPathLayer::getColors(PDFColorState& out) {
    return colorsWith(paintedSides(), out);
}

bool PDFPathLayer::getUsedComponents(ASUns8* flags, PaintSide side) {
    return usedComponentsWith(paintedSides(), side, flags);
}
