#include "pdf/cos/pdf_ximage.h"

#include "pdf/cos/cos_access.h"

CosObj pdfUsePrintingAlternate(ASAtom key, CosObj image, CosObj dict, bool store) {
    const CosType t = CosObjGetType(image);
    if (t != CosDict && t != CosStream)
        return image;
    CosObj alternates = pdfDictGet(image, "Alternates");
    if (CosObjGetType(alternates) != CosArray)
        return image;
    for (ASTArraySize i = 0; i < CosArrayLength(alternates); ++i) {
        CosObj entry = CosArrayGet(alternates, i);
        if (CosObjGetType(entry) != CosDict)
            continue;
        CosObj printing = CosDictGetKeyString(entry, "DefaultForPrinting");
        if (CosObjGetType(printing) != CosBoolean || !CosBooleanValue(printing))
            continue;
        CosObj alt = CosDictGetKeyString(entry, "Image");
        if (CosObjGetType(alt) != CosStream)
            continue;
        if (store && CosObjGetType(dict) == CosDict && key != ASAtomNull)
            CosDictPut(dict, key, alt);
        return alt;
    }
    return image;
}
