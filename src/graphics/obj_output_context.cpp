#include "graphics/obj_output_context.h"

#include <algorithm>

#include "base/obj_trfm.h"
#include "pdf/cos/pdf_content_buf.h"

bool openPlacedState(PDFContentBuf& buffer, ObjOutputContext& context, const ObjTrfm& placement) {
    ObjTrfm p = placement;
    p.micronsToPoints();
    const double m[6] = {p.m00 + 0.0, p.m10 + 0.0, p.m01 + 0.0,
                         p.m11 + 0.0, p.tx + 0.0,  p.ty + 0.0}; // no "-0"
    if (!context.saveState())
        return false;
    context.pushTextState();
    double* c = context.matrix();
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
