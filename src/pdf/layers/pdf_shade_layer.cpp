#include "pdf/layers/pdf_shade_layer.h"

#include <cstring>

#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_obj_set.h"

PDFShadeLayer::PDFShadeLayer(ASAtom name, CosObj shading, const ASFixed area[4],
                             const ASFixed* clipBox, bool clipExact)
    : PDFLayer(clipBox, clipExact), name_(name), shading_(shading) {
    std::memcpy(area_, area, sizeof area_);
}

PDFLayer* PDFShadeLayer::clone() {
    auto* copy = new PDFShadeLayer(name_, shading_, area_, nullptr, false);
    copyBaseInto(copy);
    return copy;
}

bool PDFShadeLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, false))
        return false;
    // pdfNameString's buffer is shared: the name is taken after the state is written.
    const char* name = pdfNameString(name_);
    return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
           ctx.buffer->Write(" sh\n");
}

bool PDFShadeLayer::getFixedBBox(ASFixed out[4], bool) {
    // A shading fills the clip; its own extent is the area unless the clip narrows it.
    std::memcpy(out, area_, sizeof area_);
    if (const ASFixed* clip = clipBox())
        intersectFixedRect(out, clip);
    return !isEmptyFixedRect(out);
}

int PDFShadeLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                                     PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                                     PDFObjSet* extGStates) {
    int n =
        PDFLayer::countResourceUses(colorSpaces, xobjects, shadings, fonts, patterns, extGStates);
    if (shadings && shadings->removeByName(name_))
        ++n;
    return n;
}
