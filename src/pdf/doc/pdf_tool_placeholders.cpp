// Images replaced by one-pixel placeholders for a rendering (the caller parks the XObject
// categories first and restores them afterwards).
#include "pdf/doc/pdf_tool.h"

#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// A 1 x 1 image of 8-bit samples, every one 127, in the colour space.
CosObj newPlaceholder(CosDoc doc, CosObj space, int components) {
    CosObj attrs = CosNewDict(doc, false, 7);
    pdfDictPut(attrs, "Type", CosNewName(doc, false, atom("XObject")));
    pdfDictPut(attrs, "Subtype", CosNewName(doc, false, atom("Image")));
    pdfDictPut(attrs, "Width", CosNewInteger(doc, false, 1));
    pdfDictPut(attrs, "Height", CosNewInteger(doc, false, 1));
    pdfDictPut(attrs, "BitsPerComponent", CosNewInteger(doc, false, 8));
    pdfDictPut(attrs, "ColorSpace", space);
    return pdfNewTextStreamWith(doc, std::string(static_cast<size_t>(components), '\x7f'), attrs);
}

} // namespace

int PDFTool::replaceImagesByPlaceholders(int32_t first, int32_t last, bool notify) {
    if (!doc_)
        return -1;
    int replaced = 0;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    CosObj device[3]; // CMYK, gray, RGB: made at their first use
    const char* const deviceNames[3] = {"DeviceCMYK", "DeviceGray", "DeviceRGB"};
    const int deviceComponents[3] = {4, 1, 3};
    bool made[3] = {false, false, false};
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        PDFXObjSet set(20);
        set.readPage(page.get(), false, true);
        for (int i = 0; i < set.count(); ++i) {
            CosObj image = set.at(i)->object();
            if (!xobjIsImage(image, 0) || CosObjGetType(dictGet(image, "ImageMask")) == CosBoolean)
                continue;
            PDFCSpace space;
            space.read(ASAtomNull, dictGet(image, "ColorSpace"));
            if (space.kind() == PDFCSpace::kIndexed) {
                CosObj array = space.object();
                space.read(ASAtomNull, CosObjGetType(array) == CosArray && CosArrayLength(array) > 1
                                           ? CosArrayGet(array, 1)
                                           : CosNewNull());
            }
            CosObj placeholder;
            if (space.kind() == PDFCSpace::kSeparation || space.kind() == PDFCSpace::kDeviceN) {
                CosObj spaceObj = space.object();
                const int n = space.kind() == PDFCSpace::kSeparation
                                  ? 1
                                  : std::max<int>(1, CosArrayLength(CosArrayGet(spaceObj, 1)));
                placeholder = newPlaceholder(cos, pdfCopyObject(cos, spaceObj), n);
            } else {
                const int d = space.isCMYK() ? 0 : space.isGray() ? 1 : 2;
                if (!made[d]) {
                    device[d] = newPlaceholder(cos, CosNewName(cos, false, atom(deviceNames[d])),
                                               deviceComponents[d]);
                    made[d] = true;
                }
                placeholder = device[d];
            }
            set.at(i)->replaceInParents(placeholder);
            ++replaced;
        }
        if (notify)
            PDPageNotifyContentsDidChangeEx(page.get(), true);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    return -1;
    END_HANDLER
    return replaced;
}
