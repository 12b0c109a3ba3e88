/*
 * Expresses a placement held in micrometres as a content matrix in points and brackets an object's
 * output between q, cm and Q, with the context's saved states and matrix following the same
 * nesting.
 */
#include "graphics/obj_output_context.h"

#include <algorithm>

#include "base/obj_trfm.h"
#include "pdf/cos/pdf_content_buf.h"

void pointMatrix(const ObjTrfm& t, double m[6], NegativeZero zero) {
    ObjTrfm p = t;
    p.micronsToPoints();
    const double v[6] = {p.m00, p.m10, p.m01, p.m11, p.tx, p.ty};
    for (int i = 0; i < 6; ++i)
        m[i] = zero == NegativeZero::AsZero ? v[i] + 0.0 : v[i];
}

bool openPlacedState(PDFContentBuf& buffer, ObjOutputContext& context, const ObjTrfm& placement) {
    double m[6];
    pointMatrix(placement, m, NegativeZero::AsZero);
    if (!context.saveState())
        return false;
    context.pushTextState();
    double* c = context.matrix();
    // Row-vector product: the placement acts first, then the old matrix c. The six results wait in
    // r because c is still being read.
    const double r[6] = {m[0] * c[0] + m[1] * c[2],        m[0] * c[1] + m[1] * c[3],
                         m[2] * c[0] + m[3] * c[2],        m[2] * c[1] + m[3] * c[3],
                         m[4] * c[0] + m[5] * c[2] + c[4], m[4] * c[1] + m[5] * c[3] + c[5]};
    std::copy(r, r + 6, c);
    return buffer.Write("q\n") && buffer.putDoubles(m, 6, 5) && buffer.Write("cm\n");
}

bool closePlacedState(PDFContentBuf& buffer, ObjOutputContext& context) {
    context.popTextState();
    context.restoreState();
    return buffer.Write("Q\n");
}
