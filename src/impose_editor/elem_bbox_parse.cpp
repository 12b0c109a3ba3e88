// Element boxes: the measuring walker's element box taken and reset after every painting
// operator, so each element gets a box of its own.
#include "impose_editor/elem_bbox_parse.h"

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"

// Collects one box per painted element by letting the base walker handle a painting operator and
// then taking the box it has built up. The overrides call the base first, because the box exists
// only after that, and end in addElementBox. PageElements drives a whole walk over one page and
// returns the list.
ElemBBoxParse::ElemBBoxParse() : BBoxParse(nullptr, 1) {}

ElemBBoxParse::~ElemBBoxParse() = default;

bool ElemBBoxParse::setPage(PDPage page) {
    // Starts a new list, so boxes of an earlier page do not mix with this one's.
    elements_.clear();
    return BBoxParse::setPage(page);
}

bool ElemBBoxParse::endPath(ASInt32 paintFlags) {
    DBG_TRACE_SCOPE("ElemBBoxParse::endPath");
    const bool ok = BBoxParse::endPath(paintFlags);
    DbgBBox("endPath");
    addElementBox();
    return ok;
}

bool ElemBBoxParse::shading(PDFResObj* shade) {
    const bool ok = BBoxParse::shading(shade);
    DbgBBox("shading");
    addElementBox();
    return ok;
}

bool ElemBBoxParse::show(const unsigned char* bytes, int length) {
    const bool ok = BBoxParse::show(bytes, length);
    DbgBBox("show");
    addElementBox();
    return ok;
}

bool ElemBBoxParse::inlineImage() {
    const bool ok = BBoxParse::inlineImage();
    DbgBBox("IImage");
    addElementBox();
    return ok;
}

bool ElemBBoxParse::XImage(const char* name, CosObj image) {
    const bool ok = BBoxParse::XImage(name, image);
    DbgBBox("XImage");
    addElementBox();
    return ok;
}

void ElemBBoxParse::DbgBBox(const char*) {
    DBG_TRACE_SCOPE("ElemBBoxParse::DbgBBox");
}

void ElemBBoxParse::addElementBox() {
    const ASFixed* box = contentBox();
    // An element that leaves no box adds no entry, so the list can be shorter than the number of
    // painting operators.
    if (isEmptyFixedRect(box))
        return;
    // Fixed boxes are left, top, right, bottom.
    const double left = box[0] / 65536.0, top = box[1] / 65536.0;
    const double right = box[2] / 65536.0, bottom = box[3] / 65536.0;
    // Fixed values carry 16 fraction bits, so 4718592 becomes 72. Left 72, top 200, right 172,
    // bottom 150 is stored as x 72, y 150, width 100, height 50.
    elements_.push_back({left, bottom, right - left, top - bottom});
    // Without this the next element's box would also cover this one.
    clearBoxes();
}

std::vector<ElemBBoxParse::Rect> ElemBBoxParse::PageElements(PDDoc doc, int32_t pageIndex) {
    ElemBBoxParse walker;
    PDPage page = PDDocAcquirePage(doc, pageIndex);
    DURING
    walker.setPage(page);
    walker.parseContents(CosDictGet(PDPageGetCosObj(page), ASAtomFromString("Contents")));
    walker.reset();
    HANDLER
    PDPageRelease(page);
    // The page is released before the error is passed on, since control does not come back from
    // here.
    RERAISE();
    END_HANDLER
    PDPageRelease(page);
    return walker.GetElements();
}
