/*
 * Wraps an existing ExtGState dictionary or writes a new one, and in both cases parses it into the
 * parameter record that later queries use.
 */
#include "pdf/cos/pdf_ext_gs_object.h"

#include "base/fixed_point.h"

PDFExtGSObject::PDFExtGSObject(ASAtom name, CosObj obj) : PDFResObj(name, obj) {
    params_.read(name, obj);
}

PDFExtGSObject::PDFExtGSObject(CosDoc doc, CosStorage storage, OverprintKeys overprint,
                               Overprint fillOp, Overprint strokeOP, int opm, StrokeAdjustKey setSA,
                               bool sa, AlphaKeys setAlpha, double ca, double CA,
                               const char* blendMode) {
    CosObj d = CosNewDict(doc, storage == CosStorage::Indirect, 8);
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    // Each key group is written whole or left out; a key left out leaves that graphics state
    // parameter unchanged when the dictionary is applied.
    if (overprint == OverprintKeys::Written) {
        CosDictPutKeyString(d, "op", CosNewBoolean(doc, false, fillOp == Overprint::On));
        CosDictPutKeyString(d, "OP", CosNewBoolean(doc, false, strokeOP == Overprint::On));
        CosDictPutKeyString(d, "OPM", CosNewInteger(doc, false, opm));
    }
    if (setSA == StrokeAdjustKey::Written)
        CosDictPutKeyString(d, "SA", CosNewBoolean(doc, false, sa));
    if (setAlpha == AlphaKeys::Written) {
        CosDictPutKeyString(d, "ca", CosNewFixed(doc, false, DoubleToFixed(ca)));
        CosDictPutKeyString(d, "CA", CosNewFixed(doc, false, DoubleToFixed(CA)));
    }
    if (blendMode && *blendMode)
        CosDictPutKeyString(d, "BM", CosNewName(doc, false, ASAtomFromString(blendMode)));
    // The record is read last, when every key is in place.
    object_ = d;
    params_.read(ASAtomNull, d);
}

int PDFExtGSObject::removeOptionalContent() {
    // SMask may also be the name None, which is no dictionary and gives 0.
    CosObj smask = params_.object(PDFGSExtParams::kSMask);
    if (CosObjGetType(smask) != CosDict)
        return 0;
    CosObj group = CosDictGetKeyString(smask, "G");
    if (CosObjGetType(group) != CosStream)
        return 0;
    // A temporary nameless resource around the group stream does the work and supplies the result.
    PDFResObj form(ASAtomNull, group);
    return form.removeOptionalContent();
}
