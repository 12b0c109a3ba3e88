// The upright geometry of a page without turning it: the matrix that undoes the page's /Rotate
// and shifts the turned MediaBox back to the origin (what PDFTool::applyPageRotation would bake
// into the content), and page boxes seen through it. Views and placements compose this matrix
// into their own, so that the document itself is never changed.
#pragma once

#include <algorithm>
#include <cmath>

#include "pdf/doc/pdf_tool.h"

// The turn that bakes a /Rotate of `rotate` degrees into a page's content: by -rotate (right
// angles exactly), then shifted so that the turned media box starts at the origin.
inline void PageTurnMatrix(int32_t rotate, const double media[4], double out[6]) {
    double c = 1, s = 0;
    switch (((rotate % 360) + 360) % 360) {
    case 0: // 360 and its multiples: exactly no turn
        break;
    case 90:
        c = 0, s = -1;
        break;
    case 180:
        c = -1, s = 0;
        break;
    case 270:
        c = 0, s = 1;
        break;
    default: {
        const double a = -rotate * 3.141592653589793 / 180;
        c = std::cos(a), s = std::sin(a);
    }
    }
    out[0] = c, out[1] = s, out[2] = -s, out[3] = c, out[4] = 0, out[5] = 0;
    double x0 = 0, y0 = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = media[(i & 1) ? 2 : 0], y = media[(i & 2) ? 3 : 1];
        const double tx = c * x - s * y, ty = s * x + c * y;
        x0 = i == 0 ? tx : std::min(x0, tx);
        y0 = i == 0 ? ty : std::min(y0, ty);
    }
    out[4] = 0 - x0; // never -0
    out[5] = 0 - y0;
}

// out = the page's upright matrix (identity for an unrotated page); answers the /Rotate.
inline int PageUprightMatrix(PDFTool& tool, int32_t page, double out[6]) {
    out[0] = 1, out[1] = 0, out[2] = 0, out[3] = 1, out[4] = 0, out[5] = 0;
    const int r = ((tool.getPageRotate(page) % 360) + 360) % 360;
    if (r % 90 != 0 || r == 0)
        return r;
    double media[4];
    tool.getPageBox(page, "MediaBox", media);
    PageTurnMatrix(r, media, out);
    return r;
}

// The box (x1 y1 x2 y2) mapped by the matrix, normalised.
inline void PageTransformBox(const double m[6], const double in[4], double out[4]) {
    const double xs[2] = {in[0], in[2]}, ys[2] = {in[1], in[3]};
    double r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i & 1], y = ys[i >> 1];
        const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
        r[0] = i == 0 ? tx : std::min(r[0], tx);
        r[1] = i == 0 ? ty : std::min(r[1], ty);
        r[2] = i == 0 ? tx : std::max(r[2], tx);
        r[3] = i == 0 ? ty : std::max(r[3], ty);
    }
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
}

// out = first, then second (PDF's row-vector order); out may be either argument.
inline void PageConcatMatrix(const double first[6], const double second[6], double out[6]) {
    const double r[6] = {first[0] * second[0] + first[1] * second[2],
                         first[0] * second[1] + first[1] * second[3],
                         first[2] * second[0] + first[3] * second[2],
                         first[2] * second[1] + first[3] * second[3],
                         first[4] * second[0] + first[5] * second[2] + second[4],
                         first[4] * second[1] + first[5] * second[3] + second[5]};
    for (int i = 0; i < 6; ++i)
        out[i] = r[i];
}

// A page box (with the document services' fall-backs) as the upright page shows it; as written
// for editors, or cut to the media as readers show it.
inline bool PageUprightBox(PDFTool& tool, int32_t page, const char* name, double out[4],
                           PDFTool::BoxAs as = PDFTool::BoxAs::Written) {
    double m[6], box[4];
    PageUprightMatrix(tool, page, m);
    const bool own = tool.getPageBox(page, name, box, as);
    PageTransformBox(m, box, out);
    return own;
}
