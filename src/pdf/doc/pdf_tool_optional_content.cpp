// Optional content flattened into plain page content (as the layers print, or one page copy per
// layer), and page-local copies of the forms, images and layer XObjects that pages share.
#include "pdf/doc/pdf_tool.h"

#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_optional_content.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_page.h"

namespace {

// A host group list, freed with the host's memory release.
struct GroupList {
    // Null-terminated, as PDDocGetOCGs returns it. Null means there is nothing to free.
    PDOCG* groups = nullptr;
    // Number of entries before the terminator.
    int count = 0;
    ~GroupList() {
        if (groups)
            ASfree(groups);
    }
};

// Order nests arrays for sublayers, so a group can sit at any level: in [A [B C]], C is found at
// depth 1. The depth limit ends the recursion on an array that contains itself. Elements that are
// not arrays, such as labels, simply do not match.
bool arrayContainsDeep(CosObj array, CosObj obj, int depth) {
    if (CosObjGetType(array) != CosArray || depth > 32)
        return false;
    for (ASTArraySize i = 0; i < CosArrayLength(array); ++i) {
        CosObj e = CosArrayGet(array, i);
        if (CosObjEqual(e, obj) || arrayContainsDeep(e, obj, depth + 1))
            return true;
    }
    return false;
}

// An indexed space is an array of family, base space, highest index and lookup table, hence at
// least four elements. "I" is the short form of the family name.
bool isIndexedSpace(CosObj space) {
    if (CosObjGetType(space) != CosArray || CosArrayLength(space) < 4)
        return false;
    CosObj family = CosArrayGet(space, 0);
    return pdfNameIs(family, "Indexed") || pdfNameIs(family, "I");
}

// The single "/Name Do" of a content text (blanks around it allowed).
bool isOnlyFormCall(const std::string& text, const char* name) {
    // For the name Fm0, "/Fm0 Do" matches up to b = 4 and finds the operator at 5. "/Fm01 Do" also
    // matches the first four characters, but there op equals b, so the longer name is rejected.
    // Anything after "Do" other than blanks fails the last test.
    const std::string call = "/" + pdfNameSyntax(name);
    size_t b = text.find_first_not_of(" \t\r\n\f");
    if (b == std::string::npos || text.compare(b, call.size(), call) != 0)
        return false;
    b += call.size();
    const size_t op = text.find_first_not_of(" \t\r\n\f", b);
    if (op == b || op == std::string::npos || text.compare(op, 2, "Do") != 0)
        return false;
    return text.find_first_not_of(" \t\r\n\f", op + 2) == std::string::npos;
}

} // namespace

bool pdfArrayContainsDeep(CosObj array, CosObj obj) {
    return arrayContainsDeep(array, obj, 0);
}

// Returns the host's own list, cut down to the groups named in the default configuration's Order;
// the caller frees it with ASfree. Without groups the result is null. Without an Order array the
// list exists but is empty, so callers go by count and not by the pointer.
PDOCG* pdfGetOrderedOCGs(PDDoc doc, int* count) {
    *count = 0;
    PDOCG* groups = PDDocGetOCGs(doc);
    if (!groups)
        return nullptr;
    CosObj order =
        dictGet(dictGet(dictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), "OCProperties"), "D"), "Order");
    int kept = 0;
    // Compacts in place: with A, B, C in the list and only A and C in Order, the result is A, C,
    // null and count 2. kept never runs ahead of i, so no entry is overwritten before it is read.
    for (int i = 0; groups[i]; ++i)
        if (pdfArrayContainsDeep(order, PDOCGGetCosObj(groups[i])))
            groups[kept++] = groups[i];
    groups[kept] = nullptr;
    *count = kept;
    return groups;
}

// True only if the host reports a flattening. A missing document or context, a page without groups
// and a failed host call all give false, so callers that need to tell these apart use
// flattenPageOCReported.
bool PDFTool::flattenPageOC(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool flattened = false;
        PDOCContext context = PDDocGetOCContext(doc_);
        PageHolder page(doc_, n);
        // The list only answers whether the page uses groups at all; it is freed before the
        // flattening starts.
        PDOCG* used = context ? PDPageGetOCGs(page.get()) : nullptr;
        if (used) {
            ASfree(used);
            flattened = PDPageFlattenOC(page.get(), context);
        }
        return flattened;
    });
}

// Judges by the current group states in the document's context, so those states must be set before
// the call. It opens no host frame of its own; the caller supplies one.
bool PDFTool::flattensHiddenContent(int32_t n) {
    bool hidden = false;
    PDOCContext context = PDDocGetOCContext(doc_);
    PageHolder page(doc_, n);
    PDOCG* used = context ? PDPageGetOCGs(page.get()) : nullptr;
    for (int i = 0; used && used[i] && !hidden; ++i)
        hidden = !PDOCGGetCurrentState(used[i], context);
    if (used)
        ASfree(used);
    return hidden;
}

// Whether hidden content exists is asked before flattening, because afterwards the page may no
// longer refer to its groups. The warning alone does not fail the page; new errors or a failed
// removal of the markings do.
bool PDFTool::flattenPageOCReported(int32_t n) {
    bool expected = false;
    if (!hostFrame([&] { expected = flattensHiddenContent(n); }))
        return false;
    // info_ may already hold errors from earlier steps, so only a change in the count is blamed on
    // this page.
    const int errors = info_ ? info_->errors() : 0;
    const bool flattened = flattenPageOC(n);
    if (info_ && info_->errors() != errors)
        return false;
    // The host answers false also when nothing was hidden; only a page that showed hidden
    // content and kept it is a failed flattening.
    if (!flattened && expected)
        addMessage(kInfoWarning, 1734, "Flattening Optional Content potentially failed");
    // What the host kept is visible; its markings would read otherwise once the layer list is
    // gone (an /AllOff membership of a hidden group shows now, and would hide then).
    return removePageOCMarkings(n);
}

// Either splits each page into one copy per group or flattens each page once in its print state.
// True means that every page was done and the layer list is gone; an abort gives false as well.
// pageCount is filled before the first early return, so it holds a count even then.
bool PDFTool::flattenOptionalContent(LayerPages layerPages, int32_t* pageCount,
                                     AnyProgress* progress, AnyAbort* abort) {
    const bool perLayer = layerPages == LayerPages::OnePerLayer;
    if (pageCount)
        *pageCount = numPages();
    if (!doc_)
        return false;
    ProgressSpan span(progress, 100);
    const int32_t begin = span.begin();
    const int32_t end = span.end();
    // Maps done out of total onto the range from..to; with 0 to 25 and two of four pages done it
    // reports 12. The 64-bit counters keep the product from overflowing.
    auto report = [&](int64_t done, int64_t total, int32_t from, int32_t to) {
        if (progress && total > 0)
            progress->setProgress(from + static_cast<int32_t>((to - from) * done / total));
    };
    bool ok = true;
    bool aborted = false;
    GroupList list;
    PDOCContext context = nullptr;
    const int32_t count = numPages();
    if (!hostFrame([&] {
            context = PDDocGetOCContext(doc_);
            list.groups = pdfGetOrderedOCGs(doc_, &list.count);
        }))
        return false;
    const int n = list.count;
    // With a single group a copy per layer would add nothing, so that case takes the print branch
    // below.
    const bool split = perLayer && n > 1;
    if (context && n > 0 && split) {
        const int32_t quarter = begin + (end - begin) / 4;
        for (int32_t p = 0; p < count && ok && !aborted; ++p) {
            // The pages before p have already grown to n pages each: with three layers, page 1 now
            // starts at index 3.
            const int32_t at = p * n;
            for (int k = 0; k < n - 1 && ok; ++k) {
                // Flattening edits layer XObjects, so the page at at + 1 gets its own before the
                // next pass. Otherwise flattening for one layer could change what another layer's
                // page draws.
                ok = copyPage(this, at, at, CosNewNull(), 0) && separateOCXObjects(at + 1, at + 1);
            }
            report(p + 1, count, begin, quarter);
            // Checked only between source pages, so an abort leaves no page with part of its
            // copies. Copies already made stay in the document.
            aborted = isAborted(abort);
        }
        const int64_t total = static_cast<int64_t>(count) * n;
        for (int64_t q = 0; q < total && ok && !aborted; ++q) {
            // Copies of a page stand in group order: with three layers, q = 4 is source page 1
            // showing group 1.
            const int visible = static_cast<int>(q % n);
            if (!hostFrame([&] {
                    // Turns on exactly one group of the list. Groups outside Order are not in the
                    // list and keep their state.
                    for (int g = 0; g < n; ++g)
                        PDOCGSetCurrentState(list.groups[g], context, g == visible);
                }))
                ok = false;
            ok = ok && flattenPageOCReported(static_cast<int32_t>(q));
            report(q + 1, total, quarter, end);
            aborted = isAborted(abort);
        }
    } else if (context && n > 0) {
        bool allVisible = true;
        if (!hostFrame([&] {
                CosObj radio = dictGet(
                    dictGet(dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "OCProperties"), "D"),
                    "RBGroups");
                const bool radioGroups =
                    CosObjGetType(radio) == CosArray && CosArrayLength(radio) > 0;
                for (int g = 0; g < n; ++g) {
                    // PrintState set group by group could show two groups that exclude each other,
                    // so with radio groups the current states stand.
                    if (!radioGroups) {
                        CosObj print =
                            dictGet(dictGet(PDOCGGetCosObj(list.groups[g]), "Usage"), "Print");
                        CosObj state = dictGet(print, "PrintState");
                        // A group without a PrintState keeps its current state; any name other
                        // than ON hides it.
                        if (CosObjGetType(state) == CosName)
                            PDOCGSetCurrentState(list.groups[g], context, pdfNameIs(state, "ON"));
                    }
                    allVisible = allVisible && PDOCGGetCurrentState(list.groups[g], context);
                }
            }))
            return false;
        // Pages that share resources must be separated before their markings are taken out one
        // page at a time. A failure here skips all pages and keeps the layer list.
        if (allVisible && count > 1)
            ok = makeResourcesUnique(0, count - 1);
        for (int32_t p = 0; p < count && ok && !aborted; ++p) {
            // A membership with an off policy can hide its content just when its groups are on, so
            // such a page needs real flattening although all groups show.
            if (!allVisible || usesOCMembership(p, {.off = true}))
                ok = flattenPageOCReported(p);
            else
                ok = removePageOCMarkings(p);
            report(p + 1, count, begin, end);
            aborted = isAborted(abort);
        }
    } else {
        // No groups in the default configuration's order: every layer shows, only the markings
        // go.
        for (int32_t p = 0; p < count && ok && !aborted; ++p) {
            ok = removePageOCMarkings(p);
            report(p + 1, count, begin, end);
            aborted = isAborted(abort);
        }
    }
    // The layer list stays with a document whose flattening did not end, so a later run can
    // still see and flatten what is left.
    if (ok && !aborted) {
        if (!hostFrame([&] { pdfDictRemove(CosDocGetRoot(PDDocGetCosDoc(doc_)), "OCProperties"); }))
            ok = false;
    }
    // Splitting has multiplied the pages, so the count is read again. The stored previews are
    // dropped also after an abort or failure, since pages flattened by then no longer look like
    // them.
    const int32_t after = numPages();
    if (split && after > 0)
        removeViewImages(0, after - 1, {.images = true, .thumbnails = true});
    if (pageCount)
        *pageCount = after;
    return ok && !aborted;
}

// Parses the page into a model, takes the optional content markings out there and writes the
// content back only if something in it changed. A page with nothing to remove counts as success; a
// parse failure is reported and ends before any content is written.
bool PDFTool::removePageOCMarkings(int32_t n) {
    bool ok = true;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        if (!model.setPage(page.get()) || !model.parseContents(dictGet(page.obj(), "Contents"))) {
            reportWalkerFailure(model, info_);
            return false;
        }
        // Removing the page's Properties alone is no reason to rewrite its content.
        const bool properties = dictKnown(PDPageGetCosResources(page.get()), "Properties");
        // The Properties entry had to be looked up before this call, which removes it and counts
        // it. With that entry a result of 1 means nothing else went, and the content stays as it
        // is; 2, or 1 without the entry, leads to a rewrite.
        if (model.removeOptionalContent(page.get()) > (properties ? 1 : 0)) {
            model.reset();
            PDFContentBuf buffer(tempFolder_.osPath().c_str(), 16 << 20);
            PDFGStateStack output(20);
            ok = model.storeContents(cos, page.get(), buffer, output);
            // Resources may go only once the new content is stored; if storing failed, the old
            // content could still name them.
            if (ok)
                model.removeUnusedResources(page.get());
            if (ok)
                PDPageNotifyContentsDidChangeEx(page.get(), true);
        }
        return ok;
    });
}

// A failed host call also reads as false, so a caller cannot take false as proof that the page has
// no such membership.
bool PDFTool::usesOCMembership(int32_t n, OCMDPolicies wanted) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool uses = false;
        PageHolder page(doc_, n);
        uses = pdfHasMatchingOCMD(PDPageGetCosResources(page.get()), wanted);
        return uses;
    });
}

// Copies only streams that carry an OC entry and puts each copy in the place of the original;
// other XObjects stay shared.
bool PDFTool::separateOCXObjects(int32_t first, int32_t last) {
    return eachPage(first, last, [&](const PageHolder& page) {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PDFXObjSet set(20);
        set.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < set.count(); ++i) {
            CosObj x = set.at(i)->object();
            if (CosObjGetType(x) == CosStream && dictKnown(x, "OC"))
                set.at(i)->replaceInParents(pdfCopyStream(cos, x));
        }
    });
}

// Returns the number of forms replaced. The result of eachPage is not passed on, so copies made
// before a failure still count.
int PDFTool::unshareForms(int32_t first, int32_t last) {
    int copies = 0;
    eachPage(first, last, [&](const PageHolder& page) {
        PDFXObjSet set(20);
        set.readCategory(PDPageGetCosResources(page.get()));
        for (int i = 0; i < set.count(); ++i) {
            CosObj copy;
            // isForm comes first, so images are never duplicated; a duplicate that is not a stream
            // leaves the original in place.
            if (!set.xobject(i)->isForm() ||
                CosObjGetType(set.xobject(i)->duplicateTree(&copy)) != CosStream)
                continue;
            set.at(i)->replaceInParents(copy);
            ++copies;
        }
    });
    return copies;
}

// Handles only images whose ColorSpace entry is itself an Indexed array; other images stay shared.
int PDFTool::unshareIndexedImages(int32_t first, int32_t last) {
    int copies = 0;
    eachPage(first, last, [&](const PageHolder& page) {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PDFXObjSet set(20);
        set.readCategory(PDPageGetCosResources(page.get()));
        for (int i = 0; i < set.count(); ++i) {
            CosObj x = set.at(i)->object();
            if (CosObjGetType(x) != CosStream || !isIndexedSpace(dictGet(x, "ColorSpace")))
                continue;
            set.at(i)->replaceInParents(pdfCopyStream(cos, x));
            ++copies;
        }
    });
    return copies;
}

// Counts entries with Subtype Form, not images. A form listed on two pages counts twice, and forms
// used only inside other forms are not counted.
int PDFTool::countPageXObjects() {
    if (!doc_)
        return 0;
    return hostFrame(0, [&] {
        int forms = 0;
        const int32_t count = PDDocGetNumPages(doc_);
        for (int32_t p = 0; p < count; ++p) {
            PageHolder page(doc_, p);
            for (const PDFEntry& e :
                 pdfEntries(dictGet(PDPageGetCosResources(page.get()), "XObject")))
                if (pdfNameIs(dictGet(e.value, "Subtype"), "Form"))
                    ++forms;
        }
        return forms;
    });
}

// Makes the form's stream the page content and its resources the page's. True also means that the
// page did not qualify and was left alone; false means no document or a failed host call.
bool PDFTool::unwrapSingleFormPage(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        CosObj resources = PDPageGetCosResources(page.get());
        const std::vector<PDFEntry> entries = pdfEntries(dictGet(resources, "XObject"));
        if (entries.size() != 1 || CosObjGetType(entries[0].value) != CosStream)
            return true;
        const ASAtom key = CosNameValue(entries[0].key);
        PDFXObject form(key, entries[0].value);
        if (!form.isForm() || form.isPostScript())
            return true;
        // The form's matrix and a content that does more than call the form would be lost.
        double matrix[6] = {1, 0, 0, 1, 0, 0};
        if (dictKnown(form.object(), "Matrix") &&
            (!form.getMatrix(matrix) || !isIdentityMatrix(matrix)))
            return true;
        CosObj contents = dictGet(page.obj(), "Contents");
        // An array with one stream is equivalent to that stream; longer arrays fail the type test
        // below.
        if (CosObjGetType(contents) == CosArray && CosArrayLength(contents) == 1)
            contents = CosArrayGet(contents, 0);
        // A lone form call takes a few bytes, so larger streams are passed over without being
        // read.
        if (CosObjGetType(contents) != CosStream || CosStreamLength(contents) > 1024)
            return true;
        std::vector<char> data;
        pdfReadStreamData(contents, data, 1024);
        if (!isOnlyFormCall(std::string(data.begin(), data.end()), ASAtomGetString(key)))
            return true;
        CosObj formResources = dictGet(form.object(), "Resources");
        CosObj own = CosObjGetType(formResources) == CosDict
                         ? formResources
                         : CosNewDict(PDDocGetCosDoc(doc_), true, 1);
        // Page content finds its resources through the page, so the dictionary moves there instead
        // of staying on the stream.
        pdfDictRemove(form.object(), "Resources");
        pdfDictPut(page.obj(), "Resources", own);
        pdfDictPut(page.obj(), "Contents", form.object());
        PDPageNotifyContentsDidChangeEx(page.get(), true);
        return true;
    });
}
