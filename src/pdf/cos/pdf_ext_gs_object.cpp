#include "pdf/cos/pdf_ext_gs_object.h"

#include "base/fixed_point.h"

PDFExtGSObject::PDFExtGSObject(ASAtom name, CosObj obj) : PDFResObj(name, obj) {
    params_.read(name, obj);
}

PDFExtGSObject::PDFExtGSObject(CosDoc doc, bool indirect, bool overprint, bool fillOp,
                               bool strokeOP, int opm, bool setSA, bool sa, bool setAlpha,
                               double ca, double CA, const char* blendMode) {
    CosObj d = CosNewDict(doc, indirect, 8);
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    if (overprint) {
        CosDictPutKeyString(d, "op", CosNewBoolean(doc, false, fillOp));
        CosDictPutKeyString(d, "OP", CosNewBoolean(doc, false, strokeOP));
        CosDictPutKeyString(d, "OPM", CosNewInteger(doc, false, opm));
    }
    if (setSA)
        CosDictPutKeyString(d, "SA", CosNewBoolean(doc, false, sa));
    if (setAlpha) {
        CosDictPutKeyString(d, "ca", CosNewFixed(doc, false, DoubleToFixed(ca)));
        CosDictPutKeyString(d, "CA", CosNewFixed(doc, false, DoubleToFixed(CA)));
    }
    if (blendMode && *blendMode)
        CosDictPutKeyString(d, "BM", CosNewName(doc, false, ASAtomFromString(blendMode)));
    object_ = d;
    params_.read(ASAtomNull, d);
}

int PDFExtGSObject::removeOptionalContent() {
    CosObj smask = params_.object(PDFGSExtParams::kSMask);
    if (CosObjGetType(smask) != CosDict)
        return 0;
    CosObj group = CosDictGetKeyString(smask, "G");
    if (CosObjGetType(group) != CosStream)
        return 0;
    PDFResObj form(ASAtomNull, group);
    return form.removeOptionalContent();
}
