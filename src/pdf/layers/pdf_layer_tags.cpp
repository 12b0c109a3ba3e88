// Tagged images and forms (the marks tools find their objects by tag name) and the barcode
// replacer question of XObjects.
#include <cstring>

#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// An empty tag counts as no tag, even if the lookup succeeds.
bool tagOf(ASAtom name, CosObj obj, char* tag, size_t size) {
    PDFXObject x(name, obj);
    return x.getTagName(tag, size) && tag[0] != '\0';
}

} // namespace

bool PDFXObjLayer::hasReplacer() {
    PDFXObject x(name_, object_);
    return x.getReplacer(nullptr, 0);
}

int PDFXImaLayer::countTagged() {
    char tag[256];
    return tagOf(name_, object_, tag, sizeof tag) ? 1 : 0;
}

// An image fills the unit square of its user space, so the box is fixed and the matrix alone
// places it. The tag and box are locals, valid only during the callback.
void PDFXImaLayer::forEachTagged(TaggedCallback callback, int& index, void* data) {
    char tag[256];
    if (!tagOf(name_, object_, tag, sizeof tag))
        return;
    const double box[4] = {0, 0, 1, 1};
    const double* m = findMatrix();
    callback(data, index++, tag, box, m ? m : kIdentityMatrix);
}

int PDFFormLayer::countTagged() {
    char tag[256];
    double box[4];
    // The same condition as in forEachTagged, so that the count agrees with the number of
    // callbacks. Contents count only while the form is open.
    int n = tagOf(name_, object_, tag, sizeof tag) && formBBox(box) ? 1 : 0;
    if (open_)
        n += list_.countTagged();
    return n;
}

void PDFFormLayer::forEachTagged(TaggedCallback callback, int& index, void* data) {
    char tag[256];
    double box[4];
    if (tagOf(name_, object_, tag, sizeof tag) && formBBox(box)) {
        // Stays identity if the form has no Matrix array of six entries.
        double f[6] = {1, 0, 0, 1, 0, 0};
        CosObj fm = pdfDictGet(object_, "Matrix");
        if (CosObjGetType(fm) == CosArray && CosArrayLength(fm) == 6)
            pdfGetNumberArray(fm, f);
        const double* m = findMatrix();
        double placed[6];
        // The form matrix applies first, then the layer's: a form shift of 10 under a doubling
        // layer matrix places the origin at 20.
        MultiplyMatrixReversed(placed, m ? m : kIdentityMatrix, f);
        // The form comes before its contents, and the shared index runs on through them.
        callback(data, index++, tag, box, placed);
    }
    if (open_)
        list_.forEachTagged(callback, index, data);
}

int PDFLayerList::countTagged() {
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next)
        n += l->countTagged();
    return n;
}

void PDFLayerList::forEachTagged(TaggedCallback callback, int& index, void* data) {
    // The next pointer is read after the call, so the callback must not delete the layer.
    for (PDFLayer* l = first; l; l = l->next)
        l->forEachTagged(callback, index, data);
}
