// Entries of the "PDModel" table for a page's annotations (its Annots array).
#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/cos_doc.h"

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

// Gives the page's own Annots array as a borrowed pointer, or null when the entry is missing or is
// no array, so callers treat both cases as a page without annotations.
pdf_obj* annotsOf(PDPage page) {
    pdf_obj* p = pageObj(checkPage(page));
    pdf_obj* a = nullptr;
    fzCall(cosErrGeneral, [&] {
        a = pdf_dict_get(C(), p, PDF_NAME(Annots));
        if (!pdf_is_array(C(), a))
            a = nullptr;
    });
    return a;
}

} // namespace

ASInt32 PDPageGetNumAnnots(PDPage page) {
    pdf_obj* a = annotsOf(page);
    int n = 0;
    if (a)
        fzCall(cosErrGeneral, [&] { n = pdf_array_len(C(), a); });
    return n;
}

CosObj PDPageGetAnnot(PDPage page, ASInt32 index) {
    pdf_obj* a = annotsOf(page);
    // A page without an array counts 0 annotations, so every index is refused here and the null
    // array never reaches the engine call below.
    if (index < 0 || index >= PDPageGetNumAnnots(page))
        raise(pdErrBadAnnotIndex);
    pdf_obj* v = nullptr;
    fzCall(cosErrGeneral, [&] { v = pdf_array_get(C(), a, index); });
    return handleOf(page->doc->cos.get(), v);
}

void PDPageAddAnnot(PDPage page, ASInt32 addAfter, CosObj annot) {
    checkPage(page);
    CosDoc doc = page->doc->cos.get();
    CosDoc adoc = nullptr;
    // The annotation must belong to the page's document: a handle of another document raises a
    // mismatch, one without an object or a document raises the expected-dictionary error.
    pdf_obj* an = objOf(annot, &adoc);
    if (!an || adoc != doc)
        raise(adoc && adoc != doc ? cosErrDocMismatch : cosErrExpectedDict);
    if (CosObjGetType(annot) != CosDict)
        raise(cosErrExpectedDict);
    ASInt32 n = PDPageGetNumAnnots(page);
    // Positions past the end (and the customary -2) add after the existing annotations.
    int at = addAfter < -1 || addAfter >= n ? n : addAfter + 1;
    // With three annotations, addAfter -1 gives position 0 (the front), 1 gives 2, and 7 or -2
    // gives 3 (the end).
    pdf_obj* p = pageObj(page);
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        pdf_obj* a = pdf_dict_get(ctx, p, PDF_NAME(Annots));
        // A missing or malformed entry is replaced by a new array. The count above was 0 in that
        // case, so the insert position is 0 and fits it.
        if (!pdf_is_array(ctx, a))
            a = pdf_dict_put_array(ctx, p, PDF_NAME(Annots), 4);
        // The array is to hold a reference, so a direct dictionary becomes an object of the
        // document first. Either branch yields a reference owned here, which the always block
        // drops on success and on error.
        pdf_obj* ref =
            pdf_is_indirect(ctx, an) ? pdf_keep_obj(ctx, an) : pdf_add_object(ctx, doc->pdf, an);
        fz_try(ctx) {
            pdf_dict_put(ctx, ref, PDF_NAME(P), p);
            pdf_array_insert(ctx, a, ref, at);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, ref);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    noteUnfollowedChange(doc);
    markDirty(doc);
}

// Takes only the array's entry out; the annotation object itself is not deleted from the document.
void PDPageRemoveAnnot(PDPage page, ASInt32 index) {
    pdf_obj* a = annotsOf(page);
    if (index < 0 || index >= PDPageGetNumAnnots(page))
        raise(pdErrBadAnnotIndex);
    noteUnfollowedChange(page->doc->cos.get());
    fzCall(cosErrGeneral, [&] { pdf_array_delete(C(), a, index); });
    markDirty(page->doc->cos.get());
}

} // namespace fphost
