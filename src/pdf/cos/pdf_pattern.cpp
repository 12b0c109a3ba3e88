#include "pdf/cos/pdf_pattern.h"

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"

namespace {

int intEntry(CosObj obj, const char* key) {
    if (!pdfIsDictOrStream(obj))
        return 0;
    CosObj v = pdfDictGet(obj, key);
    return CosObjGetType(v) == CosInteger ? CosIntegerValue(v) : 0;
}

CosObj newExtGState(CosDoc doc) {
    CosObj gs = CosNewDict(doc, false, 3);
    CosDictPutKeyString(gs, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    return gs;
}

void putOverprint(CosDoc doc, CosObj gs, bool fill, bool stroke) {
    CosDictPutKeyString(gs, "op", CosNewBoolean(doc, false, fill));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(doc, false, stroke));
}

} // namespace

PDFPattern::PDFPattern(ASAtom name, CosObj obj) : PDFResObj(name, obj) {}

PDFPattern::PDFPattern(ASAtom name, PDFPattern& source, CosObj shading, bool fillOverprint,
                       bool strokeOverprint) {
    CosDoc doc = CosObjGetDoc(source.object());
    name_ = name;
    object_ = pdfCopyDict(doc, source.object());
    pdfDictRemove(object_, "Shading");
    pdfDictPut(object_, "Shading", shading);
    CosObj gs = newExtGState(doc);
    putOverprint(doc, gs, fillOverprint, strokeOverprint);
    pdfDictPut(object_, "ExtGState", gs);
}

PDFPattern::~PDFPattern() = default;

int PDFPattern::getPatternType() {
    return intEntry(object_, "PatternType");
}

int PDFPattern::getPaintType() {
    return intEntry(object_, "PaintType");
}

CosObj PDFPattern::getShading() {
    return pdfIsDictOrStream(object_) ? pdfDictGet(object_, "Shading") : CosNewNull();
}

bool PDFPattern::getOverprint(PaintSide side) {
    if (!pdfIsDictOrStream(object_))
        return false;
    CosObj gs = pdfDictGet(object_, "ExtGState");
    if (CosObjGetType(gs) != CosDict)
        return false;
    if (side == PaintSide::Fill) {
        CosObj op = CosDictGetKeyString(gs, "op");
        if (CosObjGetType(op) == CosBoolean)
            return CosBooleanValue(op);
    }
    CosObj OP = CosDictGetKeyString(gs, "OP");
    return CosObjGetType(OP) == CosBoolean && CosBooleanValue(OP);
}

void PDFPattern::setOverprint(Overprint fillOverprint, Overprint strokeOverprint) {
    CosDoc doc = CosObjGetDoc(object_);
    CosObj gs = pdfDictGet(object_, "ExtGState");
    if (CosObjGetType(gs) != CosDict) {
        gs = newExtGState(doc);
        pdfDictPut(object_, "ExtGState", gs);
    }
    putOverprint(doc, gs, fillOverprint == Overprint::On, strokeOverprint == Overprint::On);
}
