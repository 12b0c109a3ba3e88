// Temporary page changes and their backups: a stack of saved contents and resources under the
// page key "KRVSCR", and copies of whole resource categories parked under two-letter keys.
// Every change leaves its backup in the document first, so the counterpart undoes it also after
// the document was saved in between.
#include "pdf/doc/pdf_tool.h"

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

struct Parked {
    const char* category;
    const char* key;
};
// The order must match the selected array in pdfParkResourceCategories, which shares its index
// with this table.
constexpr Parked kParked[] = {{"XObject", "HX"},   {"Shading", "HS"},    {"Font", "HF"},
                              {"ExtGState", "HE"}, {"ColorSpace", "HC"}, {"Pattern", "HP"}};

// The page's resources and, with forms, those of every XObject reached from them that has some.
template <typename Apply>
void forPageResources(PDPage page, PDFTool::FormResources forms, Apply&& apply) {
    CosObj resources = PDPageGetCosResources(page);
    // The page comes before its forms: on a restore its XObject category is then back in place,
    // and the scan below finds the forms of the restored dictionary.
    apply(resources);
    if (forms == PDFTool::FormResources::Skipped)
        return;
    PDFXObjSet set(20);
    // Without this filter apply would also run for XObjects that have no resources.
    set.filter = xobjHasResources;
    set.scanResources(resources);
    for (int i = 0; i < set.count(); ++i)
        apply(dictGet(set.xobject(i)->object(), "Resources"));
}

bool isBoolean(CosObj obj) {
    return CosObjGetType(obj) == CosBoolean;
}

// Soft mask, alpha below 1 or a blend mode other than Normal and Compatible.
bool isTransparentState(CosObj state) {
    PDFGSExtParams params;
    params.read(ASAtomNull, state);
    return params.isTransparent(BlendModes::Counted);
}

} // namespace

// Stores a copy of each selected category under its parking key and leaves the original name in
// use, so the page draws as before. Parking a category again replaces the earlier backup; unlike
// the KRVSCR stack, this holds one level.
void pdfParkResourceCategories(CosDoc doc, CosObj resources,
                               PDFTool::ResourceCategories categories) {
    if (CosObjGetType(resources) != CosDict)
        return;
    const PDFTool::ResourceCategories& c = categories;
    // Same order as kParked; a new category needs an entry in both.
    const bool selected[6] = {c.xobject, c.shading, c.font, c.extGState, c.colorSpace, c.pattern};
    for (int i = 0; i < 6; ++i) {
        CosObj category = dictGet(resources, kParked[i].category);
        if (selected[i] && CosObjGetType(category) == CosDict)
            CosDictPutKeyString(resources, kParked[i].key, pdfCopyDict(doc, category));
    }
}

// The parking keys alone tell what to restore, so no selection is needed. A category that was
// missing when the others were parked has no key, and whatever stands there now stays.
void pdfRestoreResourceCategories(CosObj resources) {
    if (CosObjGetType(resources) != CosDict)
        return;
    for (const Parked& p : kParked) {
        CosObj parked = dictGet(resources, p.key);
        if (CosObjGetType(parked) != CosDict)
            continue;
        CosDictRemoveKeyString(resources, p.key);
        CosDictPutKeyString(resources, p.category, parked);
    }
}

// Each save appends the contents and, on request, the resources. Saving with resources and then
// without gives contents, resources, contents; restoreContentsAndResources takes them off from the
// end.
bool PDFTool::saveContentsAndResources(int32_t n, PageResources withResources) {
    if (!doc_)
        return false;
    NeedsSaveKept kept(doc_);
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosObj stack = pdfDictGetOrNewArray(cos, pageObj, atom("KRVSCR"), {.sizeHint = 2});
        const int k = CosArrayLength(stack);
        CosObj contents = dictGet(pageObj, "Contents");
        // Copied so that streams later added to or removed from the page's array do not alter the
        // backup. A single stream is kept by reference, so a change should replace Contents rather
        // than write into that stream.
        if (CosObjGetType(contents) == CosArray)
            contents = pdfCopyArray(cos, contents);
        // A page without contents stores a null, which keeps its place on the stack.
        CosArrayPut(stack, k, contents);
        if (withResources == PageResources::Saved) {
            CosObj resources = PDPageGetCosResources(page.get());
            pdfDictRemove(pageObj, "Resources");
            // The original goes on the stack and the page works on a clone. It is stored before
            // cloning starts, so after a failed clone a restore can still bring it back.
            CosArrayPut(stack, k + 1, resources);
            pdfBeginCopyCache(cos);
            CosObj copy = CosNewNull();
            try {
                copy = pdfCloneObject(cos, resources);
            } catch (...) {
                // The cache must be closed on both paths, or it would stay open for later copies.
                pdfEndCopyCache();
                throw;
            }
            pdfEndCopyCache();
            CosDictPutKeyString(pageObj, "Resources", copy);
        }
    });
}

// Undoes the latest save and returns false if there was none. For contents, resources, contents
// the first call takes only the last entry, the second takes the other two and removes the key.
bool PDFTool::restoreContentsAndResources(int32_t n, PageViews views) {
    if (!doc_)
        return false;
    NeedsSaveKept kept(doc_);
    int k = 0;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosObj stack = dictGet(pageObj, "KRVSCR");
        k = CosObjGetType(stack) == CosArray ? CosArrayLength(stack) : 0;
        if (k >= 1) {
            int index = k - 1;
            CosObj entry = CosArrayGet(stack, index);
            // Contents are a stream, an array or null, never a dictionary, so a dictionary at the
            // end shows that this save included resources.
            if (CosObjGetType(entry) == CosDict) {
                CosArrayRemoveNth(stack, index);
                CosDictPutKeyString(pageObj, "Resources", entry);
                --index;
            }
            if (index >= 0) {
                CosObj contents = CosArrayGet(stack, index);
                CosArrayRemoveNth(stack, index);
                pdfDictRemove(pageObj, "Contents");
                // A null stands for a page that had no contents, so the key stays removed.
                if (CosObjGetType(contents) != CosNull)
                    CosDictPutKeyString(pageObj, "Contents", contents);
            }
            // The index is that of the last entry taken; at 0 or below the stack is empty.
            if (index <= 0)
                pdfDictRemove(pageObj, "KRVSCR");
            PDPageNotifyContentsDidChangeEx(page.get(), views == PageViews::Redrawn);
        }
        return k > 0;
    });
}

bool PDFTool::parkResourceCategories(int32_t first, int32_t last, FormResources forms,
                                     ResourceCategories categories) {
    // No change notice is needed here, because the categories in use remain the same.
    return eachPage(first, last, [&](const PageHolder& page) {
        CosDoc cos = PDDocGetCosDoc(doc_);
        forPageResources(page.get(), forms, [&](CosObj resources) {
            pdfParkResourceCategories(cos, resources, categories);
        });
    });
}

bool PDFTool::restoreResourceCategories(int32_t first, int32_t last, FormResources forms,
                                        PageViews views) {
    return eachPage(first, last, [&](const PageHolder& page) {
        // A form shared by several pages is restored on the first of them; on later pages its
        // parking keys are gone and nothing happens.
        forPageResources(page.get(), forms,
                         [](CosObj resources) { pdfRestoreResourceCategories(resources); });
        PDPageNotifyContentsDidChangeEx(page.get(), views == PageViews::Redrawn);
    });
}

// An alpha below 0.99 applies the simulation, a larger one, such as 1, takes it back. KRVSBM in
// each changed state holds the old fill alpha, or true if there was none.
bool PDFTool::simulateOverprint(int32_t n, double alpha) {
    if (!doc_)
        return false;
    NeedsSaveKept kept(doc_);
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFExtGSObjSet states(20);
        states.readCategory(PDPageGetCosResources(page.get()));
        if (alpha < 0.99) {
            // Settled for all states before any is changed, because the alpha set below would
            // itself make a state count as transparent.
            bool anyTransparent = false;
            for (int i = 0; i < states.count(); ++i)
                anyTransparent = anyTransparent || isTransparentState(states.at(i)->object());
            for (int i = 0; i < states.count(); ++i) {
                CosObj state = states.at(i)->object();
                // A state that is already changed keeps its first backup; a second run would
                // otherwise save the simulated alpha as the original. A different alpha therefore
                // takes effect only after the simulation was taken back.
                if (CosObjGetType(state) != CosDict || dictKnown(state, "KRVSBM"))
                    continue;
                // On a page that already blends, only opaque states without their own alpha.
                if (anyTransparent && (isTransparentState(state) || dictKnown(state, "ca")))
                    continue;
                // OP also governs fills when op is absent: OP true alone overprints, while OP true
                // with op false does not.
                CosObj op = dictGet(state, "op"), OP = dictGet(state, "OP");
                const bool fillOverprint =
                    isBoolean(op) ? CosBooleanValue(op) : isBoolean(OP) && CosBooleanValue(OP);
                // A state that turns fill overprint off gets alpha 1, so the alpha of an earlier
                // state does not carry over. A state with neither entry is left alone.
                CosObj value = CosNewNull();
                if (fillOverprint)
                    value = CosNewFixed(cos, false, DoubleToFixed(alpha));
                else if (isBoolean(op) || isBoolean(OP))
                    value = CosNewInteger(cos, false, 1);
                if (CosObjGetType(value) == CosNull)
                    continue;
                CosObj old = dictGet(state, "ca");
                CosDictPutKeyString(state, "KRVSBM",
                                    CosObjGetType(old) == CosNull ? CosNewBoolean(cos, false, true)
                                                                  : old);
                CosDictPutKeyString(state, "ca", value);
            }
        } else {
            for (int i = 0; i < states.count(); ++i) {
                CosObj state = states.at(i)->object();
                CosObj saved = dictGet(state, "KRVSBM");
                if (CosObjGetType(saved) == CosNull)
                    continue;
                CosDictRemoveKeyString(state, "KRVSBM");
                // A boolean is no alpha, so it marks a state that had no ca. With ca 0.5 and a
                // simulated 0.6, KRVSBM holds 0.5 and the other branch puts that back.
                if (isBoolean(saved))
                    pdfDictRemove(state, "ca");
                else
                    CosDictPutKeyString(state, "ca", saved);
            }
        }
        states.clear();
        PDPageNotifyContentsDidChangeEx(page.get(), true);
        return !hasErrors();
    });
}
