// Page creation, copying and deletion, with the page-label, information-date, page-group and
// sheet tests that these operations rely on.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/page_destinations.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/separation_sets.h"
#include "pdf/doc/placed_font_tags.h"

namespace {

// Whether the text holds the letters right after a blank, tab, line feed or return.
bool followsWhiteSpace(const std::string& text, const char* letters) {
    // The search starts at index 1 because text[at - 1] must exist, so letters at the very start
    // of the text do not count. The letters match as a prefix as well: "s" after a blank is found
    // in "scn" and in "sh".
    for (size_t at = text.find(letters, 1); at != std::string::npos;
         at = text.find(letters, at + 1)) {
        const char before = text[at - 1];
        if (before == ' ' || before == '\n' || before == '\r' || before == '\t')
            return true;
    }
    return false;
}

// The procedure sets a new page names: PDF alone, or PDF, Text and ImageC.
enum class ProcSets : bool { PDF, PDFTextImageC };

// The size passed to CosNewArray covers the longer list. PDF takes slot 0 in both cases, so the
// array has no gap when the other two names are left out.
CosObj procSet(CosDoc doc, ProcSets sets) {
    CosObj a = CosNewArray(doc, false, 3);
    CosArrayPut(a, 0, CosNewName(doc, false, atom("PDF")));
    if (sets == ProcSets::PDFTextImageC) {
        CosArrayPut(a, 1, CosNewName(doc, false, atom("Text")));
        CosArrayPut(a, 2, CosNewName(doc, false, atom("ImageC")));
    }
    return a;
}

// Entries of a source page that a copy never takes over.
bool isCopyExcluded(ASAtom key) {
    // Most of these keys are settled elsewhere in copyPage: Resources, MediaBox, CropBox, Rotate,
    // SeparationInfo, Annots and KRVS_Tools have steps of their own there, while Type and Parent
    // belong to the page the host creates. A key removed from this table would be copied verbatim
    // whenever such a step had left it unset, for instance Annots when no annotation was kept.
    static const ASAtom excluded[] = {atom("B"),          atom("DPart"),         atom("Annots"),
                                      atom("KRVS_Tools"), atom("Resources"),     atom("Parent"),
                                      atom("Type"),       atom("MediaBox"),      atom("CropBox"),
                                      atom("Rotate"),     atom("SeparationInfo")};
    return std::find(std::begin(excluded), std::end(excluded), key) != std::end(excluded);
}

// A copy of the private page dictionary without the form cache (the source keeps its own).
CosObj copyToolsWithoutCache(CosDoc doc, CosObj tools) {
    CosObj copy = CosNewDict(doc, true, pdfDictSize(tools));
    for (const PDFEntry& e : pdfEntries(tools))
        if (CosNameValue(e.key) != atom("XCache"))
            CosDictPut(copy, CosNameValue(e.key), pdfCopyObject(doc, e.value));
    return copy;
}

// A string (or name) of the information dictionary as stored; false when absent.
bool readInfoText(PDDoc doc, const char* key, std::string& out) {
    out.clear();
    // The first call, without a buffer, asks for the length alone. An entry that is present but
    // empty gives 0 and is reported like an absent one.
    const ASInt32 n = PDDocGetInfo(doc, key, nullptr, 0);
    if (n <= 0)
        return false;
    // One more byte than the text is needed for the terminating zero that the host writes; the
    // string then takes n bytes without it.
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    PDDocGetInfo(doc, key, buffer.data(), n + 1);
    out.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

} // namespace

int32_t PDFTool::numPages() {
    if (!doc_)
        return 0;
    return hostFrame(0, [&] { return PDDocGetNumPages(doc_); });
}

// Inserts an empty page behind page "after" and returns its index, or -1 without a document.
// Out-of-range positions are clamped: with 5 pages, after = 9 becomes 4 and the result is 5, while
// after = -7 becomes -1 and the result is 0, a new first page.
int32_t PDFTool::createPage(const double box[4], int32_t after) {
    if (!doc_)
        return -1;
    return hostFrame(-1, [&] {
        const int32_t count = PDDocGetNumPages(doc_);
        if (after < 0)
            after = -1;
        if (after > count - 1)
            after = count - 1;
        // Labels are stored by page index, so an insertion before the end shifts what they refer
        // to. A page placed in front displaces the first label range too, hence the full removal
        // there. Appending, which includes the first page of an empty document, leaves the labels
        // alone.
        if (after < count - 1)
            reducePageLabels(after < 0);
        // The corners may come in either order: {200, 300, 0, 0} gives left 0, right 200, bottom
        // 0, top 300.
        ASFixedRect fixed;
        fixed.left = DoubleToFixed(std::min(box[0], box[2]));
        fixed.right = DoubleToFixed(std::max(box[0], box[2]));
        fixed.bottom = DoubleToFixed(std::min(box[1], box[3]));
        fixed.top = DoubleToFixed(std::max(box[1], box[3]));
        PDPage page = PDDocCreatePage(doc_, after, fixed);
        // The Cos object belongs to the document and stays usable after the page handle is
        // released.
        CosObj pageObj = PDPageGetCosObj(page);
        PDPageRelease(page);
        // Reported once the page exists, with the index it has now, so that the reach data counts
        // pages as the document does.
        if (pageReach_)
            pageReach_->pagesInserted(doc_, after + 1, 1);
        if (sepSets_)
            sepSets_->pageEntered(pageObj);
        CosDoc cos = PDDocGetCosDoc(doc_);
        // A page may be created with no resource dictionary of its own. Giving it one here lets
        // later steps add resources to this page without touching a dictionary inherited from the
        // page tree.
        CosObj resources = dictGet(pageObj, "Resources");
        if (CosObjGetType(resources) != CosDict) {
            resources = CosNewDict(cos, true, 2);
            pdfDictPut(pageObj, "Resources", resources);
        }
        if (CosObjGetType(dictGet(resources, "ProcSet")) != CosArray)
            pdfDictPut(resources, "ProcSet", procSet(cos, ProcSets::PDFTextImageC));
        return after + 1;
    });
}

// The form's bounding box becomes the page box, so the box has to be readable before a page is
// created. The index is returned when both the creation and the filling succeed, otherwise -1.
int32_t PDFTool::createPageFromForm(PDFXObject& form, int32_t after) {
    double box[4];
    if (!doc_ || !form.getBBox(box))
        return -1;
    const int32_t index = createPage(box, after);
    if (index < 0 || hasErrors())
        return -1;
    return fillPageFromForm(form, index) ? index : -1;
}

// Turns an existing page into the form's content: the form's resources are merged into the page's
// own dictionary, and a copy of its stream replaces Contents. Whatever the page drew before is no
// longer referenced by it.
bool PDFTool::fillPageFromForm(PDFXObject& form, int32_t index) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, index);
        CosObj pageObj = page.obj();
        CosObj formResources = dictGet(form.object(), "Resources");
        if (CosObjGetType(formResources) == CosDict) {
            // The page's own dictionary: merging into inherited resources would change its
            // siblings.
            CosObj resources = dictGet(pageObj, "Resources");
            if (CosObjGetType(resources) != CosDict) {
                resources = CosNewDict(cos, true, 4);
                pdfDictPut(pageObj, "Resources", resources);
            }
            // On a name clash the form's entry wins, because the stream that becomes the page
            // content refers to its resources by those names. The retagging below gets remainder
            // and quotient of the page index, a pair that differs for each page: index 700 gives
            // 24 and 1.
            pdfMergeResources(cos, resources, formResources, ASAtomNull, ExistingKeys::Overwritten);
            // The form's fonts come as they are (copied from another document, or brought in with
            // a form made from one and reached by no page until now); one whose name a different
            // font of this document has takes a fresh tag.
            retagClashingFonts(doc_, pageObj, resources, index % 676, index / 676,
                               RetaggedFonts::AllEmbedded);
        }
        // Working on a copy leaves the form itself intact. The keys that make a stream a form are
        // taken off the copy, while those needed to decode the data stay. Resources goes as well,
        // since a page's content looks its names up in the page dictionary.
        CosObj contents = pdfCopyStream(cos, form.object());
        CosObj dict = CosStreamDict(contents);
        for (const char* key : {"Matrix", "BBox", "Type", "Subtype", "FormType", "KRVS_Sep",
                                "KRVS_Tools", "Resources"})
            pdfDictRemove(dict, key);
        pdfDictPut(pageObj, "Contents", contents);
    });
}

// Copies page m of the source, which may be this same document, so that it gets index "position".
// The page is created empty and then filled key by key: entries needing special treatment come
// first, and a final loop takes over whatever is still missing. That order matters, because the
// loop skips keys the new page already has.
bool PDFTool::copyPage(PDFTool* source, int32_t m, int32_t position, CosObj sepList,
                       int32_t sepIndex) {
    if (!doc_ || !source || !source->doc_)
        return false;
    const bool other = source != this;
    if (other)
        raiseVersionTo(*source);
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        const int32_t count = PDDocGetNumPages(doc_);
        // A copy placed behind the last page shifts no index, so the labels can stay as they are.
        if (position != count)
            reducePageLabels(false);
        PageHolder src(source->doc_, m);
        CosObj srcObj = src.obj();
        ASFixedRect media;
        pdfGetPageMediaBox(srcObj, &media);
        // The host takes the index of the page before the new one, hence position - 1; position 0
        // passes -1, which puts the copy in front.
        PDPage created = PDDocCreatePage(doc_, position - 1, media);
        CosObj pageObj = PDPageGetCosObj(created);
        if (pageReach_)
            pageReach_->pagesInserted(doc_, position, 1);
        // Read again by a run's separation sets at their next grouping, whatever the copy takes.
        if (sepSets_)
            sepSets_->pageEntered(pageObj);
        PDPageRelease(created);
        // The page pair is entered before any part of the page is copied, as annotations and other
        // entries can refer back to their page.
        if (pdfCopyCacheOpen())
            pdfCopyCacheEnter(srcObj, pageObj);

        // Resources may sit on a node of the source's page tree. The copy hangs under a different
        // parent, so inherited entries are looked up and written on the page itself.
        CosObj resources = pdfGetInheritedKey(srcObj, atom("Resources"));
        if (CosObjGetType(resources) == CosDict) {
            // Within one document the copy gets a dictionary of its own, filled under the same
            // names. Sharing the source's dictionary would let a resource added to one page later
            // appear on the other.
            if (!other) {
                CosObj own = CosNewDict(cos, true, pdfDictSize(resources));
                pdfMergeResources(cos, own, resources, ASAtomNull, ExistingKeys::Overwritten);
                pdfDictPut(pageObj, "Resources", own);
            } else {
                CosObj copy = pdfCopyObject(cos, resources);
                pdfDictPut(pageObj, "Resources", copy);
                // Fresh subset tags on the copy, so that fonts of different origin with the same
                // tag cannot be confused; the source keeps its own. A PDF/VT file keeps the names
                // its records share unless they clash with a different font. The first copy keeps
                // its plain fonts' names; later ones retag every embedded font.
                const RetaggedFonts fonts =
                    position > 0 ? RetaggedFonts::AllEmbedded : RetaggedFonts::Subsets;
                if (target_.narrow() != "PDFVT")
                    retagPlacedFonts(doc_, pageObj, copy, position % 676, position / 676, fonts);
                else
                    retagClashingFonts(doc_, pageObj, copy, position % 676, position / 676, fonts);
            }
        }
        // Both attributes can be inherited in PDF, so reading them from the page dictionary alone
        // would lose a rotation or crop set higher up in the tree.
        for (const char* key : {"CropBox", "Rotate"}) {
            CosObj v = pdfGetInheritedKey(srcObj, atom(key));
            if (CosObjGetType(v) != CosNull)
                pdfDictPut(pageObj, key, pdfCopyObject(cos, v));
        }
        CosObj tools = dictGet(srcObj, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict)
            pdfDictPut(pageObj, "KRVS_Tools", copyToolsWithoutCache(cos, tools));
        // Clears the way for the loop at the end, which passes over known keys: the source's
        // Contents is taken over there. A source page without Contents leaves the copy without it
        // too.
        pdfDictRemove(pageObj, "Contents");

        CosObj sepInfo = dictGet(srcObj, "SeparationInfo");
        if (CosObjGetType(sepInfo) == CosDict) {
            // The dictionary is rebuilt instead of copied because the source's Pages array refers
            // to the source's pages. The copies need an array of their own.
            CosObj info = CosNewDict(cos, true, 3);
            pdfDictPut(info, "DeviceColorant",
                       pdfCopyObject(cos, dictGet(sepInfo, "DeviceColorant")));
            CosObj space = dictGet(sepInfo, "ColorSpace");
            if (CosObjGetType(space) != CosNull)
                pdfDictPut(info, "ColorSpace", pdfCopyObject(cos, space));
            CosObj list = sepList;
            // With a list from the caller, the copy goes into slot sepIndex, so pages copied one
            // after the other with the same list end up sharing one Pages array. Without one, a
            // fresh array holds this page alone in slot 0. A negative index is raised to 0.
            if (CosObjGetType(list) != CosArray)
                list = CosNewArray(cos, true, 1);
            const int at = CosObjGetType(sepList) == CosArray ? sepIndex : 0;
            CosArrayPut(list, std::max(at, 0), pageObj);
            pdfDictPut(info, "Pages", list);
            pdfDictPut(pageObj, "SeparationInfo", info);
        }

        CosObj annots = dictGet(srcObj, "Annots");
        if (CosObjGetType(annots) == CosArray) {
            CosObj kept = CosNewArray(cos, true, CosArrayLength(annots));
            // Counts the kept annotations separately from i so that skipped ones leave no holes:
            // of four annotations with the second left out, the others land in slots 0, 1 and 2.
            int n = 0;
            for (int i = 0; i < CosArrayLength(annots); ++i) {
                CosObj annot = CosArrayGet(annots, i);
                if (CosObjGetType(annot) != CosDict)
                    continue;
                CosObj p = dictGet(annot, "P");
                // An annotation that names another page as its own is left behind; one without P
                // is accepted.
                if (CosObjGetType(p) != CosNull && !CosObjEqual(p, srcObj))
                    continue;
                // An explicit destination array refers to a target page directly, and that page is
                // not part of this copy.
                if (CosObjGetType(dictGet(annot, "Dest")) == CosArray)
                    continue;
                CosObj copy = pdfCopyObject(cos, annot);
                // P is redirected to the new page where the annotation had one and is not added
                // where it was missing.
                if (CosObjGetType(dictGet(copy, "P")) != CosNull)
                    pdfDictPut(copy, "P", pageObj);
                CosArrayPut(kept, n++, copy);
            }
            if (n > 0) {
                pdfDictPut(pageObj, "Annots", kept);
                // Form fields and names are stored for the whole document. From a source of
                // several pages they would also bring in entries for pages that are not being
                // copied, so they are taken over from a one-page source, and then only if an
                // annotation was kept.
                if (other && PDDocGetNumPages(source->doc_) == 1) {
                    CosObj srcRoot = CosDocGetRoot(PDDocGetCosDoc(source->doc_));
                    CosObj root = CosDocGetRoot(cos);
                    CosObj srcForm = dictGet(srcRoot, "AcroForm");
                    if (CosObjGetType(srcForm) == CosDict) {
                        CosObj form = dictGet(root, "AcroForm");
                        if (CosObjGetType(form) != CosDict) {
                            pdfDictPut(root, "AcroForm", pdfCopyObject(cos, srcForm));
                        } else {
                            // The two field arrays are joined before the dictionaries are merged,
                            // because that merge keeps existing keys and would pass over the
                            // source's Fields. When this document's form has no Fields array, the
                            // merge brings in the source's.
                            CosObj fields = dictGet(form, "Fields");
                            CosObj srcFields = dictGet(srcForm, "Fields");
                            if (CosObjGetType(fields) == CosArray &&
                                CosObjGetType(srcFields) == CosArray)
                                pdfMergeArray(cos, fields, srcFields);
                            pdfMergeDict(cos, form, srcForm, ASAtomNull, ExistingKeys::Kept);
                        }
                    }
                    CosObj srcNames = dictGet(srcRoot, "Names");
                    if (CosObjGetType(srcNames) == CosDict) {
                        CosObj names = dictGet(root, "Names");
                        if (CosObjGetType(names) != CosDict) {
                            pdfDictPut(root, "Names", pdfCopyObject(cos, srcNames));
                        } else {
                            // The same two steps as for the form: the script name arrays are
                            // joined by hand, since the merge that follows keeps the JavaScript
                            // entry already present.
                            CosObj js = dictGet(dictGet(names, "JavaScript"), "Names");
                            CosObj srcJs = dictGet(dictGet(srcNames, "JavaScript"), "Names");
                            if (CosObjGetType(js) == CosArray && CosObjGetType(srcJs) == CosArray)
                                pdfMergeArray(cos, js, srcJs);
                            pdfMergeDict(cos, names, srcNames, ASAtomNull, ExistingKeys::Kept);
                        }
                    }
                }
            }
        }
        // Further entries (Contents, Group, PieceInfo, boxes ...) that the copy lacks; "B" and
        // "DPart" belong to the source's own article and record structure.
        for (const PDFEntry& e : pdfEntries(srcObj)) {
            const ASAtom key = CosNameValue(e.key);
            if (isCopyExcluded(key) || CosDictKnown(pageObj, key))
                continue;
            CosDictPut(pageObj, key, pdfCopyObject(cos, e.value));
        }
    });
}

// Copies a range of pages in order behind page "after". Since "after" moves on with each page
// copied, first = 2, last = 4 and after = 6 fill positions 7, 8 and 9. The first failure ends the
// run, and pages copied up to then stay in the document.
bool PDFTool::copyPages(PDFTool* source, int32_t first, int32_t last, int32_t after,
                        AnyProgress* progress, AnyAbort* abort, CopyCache cache) {
    if (!doc_ || !source)
        return false;
    ProgressSpan span(progress, last - first + 1);
    const int32_t count = numPages();
    // An empty document gives -1 for both bounds, so the first copy goes to position 0.
    after = std::clamp(after, -1, std::max(count - 1, -1));
    bool ok = true;
    if (cache.open)
        pdfBeginCopyCache(PDDocGetCosDoc(doc_));
    for (int32_t i = first; i <= last && ok; ++i) {
        ok = copyPage(source, i, after + 1, CosNewNull(), 0);
        if (ok)
            ++after;
        if (progress)
            progress->setProgress(span.valueAt(i + 1 - first));
        // An abort takes effect between pages and does not change the result: true can mean a
        // shortened run, and a caller that needs to know has to ask the abort object.
        if (isAborted(abort))
            break;
    }
    // Reached after a failed page or an abort too, so a cache the caller wants closed does not
    // stay open.
    if (cache.close)
        pdfEndCopyCache();
    return ok;
}

// The single-page form of copyPages, with a copy cache opened and closed around the one page. It
// returns the index of the copy, or -1 on failure; a position beyond the end appends the page.
int32_t PDFTool::insertPage(PDFTool* source, int32_t m, int32_t after) {
    const int32_t count = numPages();
    after = std::clamp(after, -1, std::max(count - 1, -1));
    if (!doc_)
        return -1;
    pdfBeginCopyCache(PDDocGetCosDoc(doc_));
    const bool ok = copyPage(source, m, after + 1, CosNewNull(), 0);
    pdfEndCopyCache();
    return ok ? after + 1 : -1;
}

// Appends a range of source pages to this document and, on request, first fills in catalog and
// information entries that it lacks. The cache flags let a caller keep one copy cache open over
// several calls: open it with the first and close it with the last.
bool PDFTool::insertPages(PDFTool* source, int32_t first, int32_t last, DocumentEntries entries,
                          AnyProgress* progress, AnyAbort* abort, CopyCache cache) {
    const bool copyEntries = entries == DocumentEntries::Copied;
    if (!doc_ || !source || !source->doc_)
        return false;
    const int32_t count = numPages();
    if (cache.open)
        pdfBeginCopyCache(PDDocGetCosDoc(doc_));
    if (copyEntries) {
        hostFrame([&] {
            CosDoc cos = PDDocGetCosDoc(doc_);
            CosDoc srcCos = PDDocGetCosDoc(source->doc_);
            CosObj root = CosDocGetRoot(cos);
            CosObj srcRoot = CosDocGetRoot(srcCos);
            for (const char* key :
                 {"OCProperties", "OutputIntents", "PieceInfo", "Lang", "Metadata"}) {
                // Entries this document already has win, so with several sources the first one to
                // supply a key determines it.
                CosObj v = dictGet(srcRoot, key);
                if (CosObjGetType(v) != CosNull && !dictKnown(root, key))
                    pdfDictPut(root, key, pdfCopyObject(cos, v));
            }
            // Read through the host so that a source without information dictionary gets none.
            for (const char* key : {"Title", "Author", "Creator", "Producer", "CreationDate",
                                    "ModDate", "GTS_PDFXVersion", "Trapped"}) {
                std::string value;
                if (!readInfoText(source->doc_, key, value))
                    continue;
                // Nothing is written when this document has no information dictionary; none is
                // created here.
                CosObj info = CosDocGetInfoDict(cos);
                if (CosObjGetType(info) != CosDict || dictKnown(info, key))
                    continue;
                // Trapped is a name in PDF, not a string, although the host returns its text like
                // that of the other entries.
                if (std::strcmp(key, "Trapped") == 0)
                    pdfDictPut(info, key, CosNewName(cos, false, atom(value.c_str())));
                else
                    pdfDictPut(info, key,
                               CosNewString(cos, false, value.data(),
                                            static_cast<ASTArraySize>(value.size())));
            }
        });
    }
    // The page count was taken before copying, so count - 1 is the old last page and the new ones
    // follow it. The cache is passed on as it is, because this method opens and closes it itself.
    const bool ok = copyPages(source, first, last, count - 1, progress, abort, kCopyCacheAsIs);
    if (cache.close)
        pdfEndCopyCache();
    return ok;
}

// Pages alone: the catalog and the information dictionary of this document stay as they are.
bool PDFTool::addPage(PDFTool* source, int32_t first, int32_t last, AnyProgress* progress,
                      AnyAbort* abort, CopyCache cache) {
    return insertPages(source, first, last, DocumentEntries::Left, progress, abort, cache);
}

// The copy lands directly behind its original, so the pages after n move up by one index.
bool PDFTool::duplicatePage(int32_t n) {
    return copyPage(this, n, n + 1, CosNewNull(), 0);
}

// Appends the whole document to itself "count" times: three pages with count = 2 become nine, in
// the order 0 1 2 0 1 2 0 1 2. Pages that are not yet a single form call are converted first, so a
// copied page has a short content stream with the drawing kept in a form. That conversion also
// takes place when count is 0.
bool PDFTool::duplicatePages(int count) {
    const int32_t n = numPages();
    for (int32_t i = 0; i < n; ++i)
        if (!isSingleFormPage(i) && !wrapContentsInForm(i))
            return false;
    // n is the page count before the first copy. As copies go to the end, the originals keep the
    // indexes 0 to n - 1 through all rounds.
    for (int k = 0; k < count; ++k)
        if (!addPage(this, 0, n - 1, nullptr, nullptr, kOwnCopyCache))
            return false;
    return true;
}

// Tells whether a page does nothing but place one form. The test reads the text instead of parsing
// it and leans towards false, which in duplicatePages merely costs a further wrapping. "/Fm1 Do",
// as written by wrapContentsInForm, passes, so a wrapped page is not wrapped again.
bool PDFTool::isSingleFormPage(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool single = false;
        PageHolder page(doc_, n);
        CosObj contents = dictGet(page.obj(), "Contents");
        // This is the stored length, possibly compressed, and serves to turn away long streams
        // before reading. Contents given as an array fails here as well.
        if (CosObjGetType(contents) == CosStream && CosStreamLength(contents) < 256) {
            CosObj xobjects = dictGet(PDPageGetCosResources(page.get()), "XObject");
            const std::vector<PDFEntry> entries = pdfEntries(xobjects);
            if (entries.size() == 1 && CosObjGetType(entries[0].value) == CosStream &&
                pdfNameIs(dictGet(entries[0].value, "Subtype"), "Form")) {
                std::vector<char> data;
                pdfReadStreamData(contents, data, 255);
                const std::string text(data.begin(), data.end());
                // The page model writes each operator on a line of its own: any white space
                // before an operator counts, not only a blank.
                single = text.size() < 255 && followsWhiteSpace(text, "Do");
                if (text.find("BT") != std::string::npos)
                    single = false;
                // Painting operators next to the form mean that the page draws something itself.
                // Since prefixes match, "f*" and "B*" are caught too, and so are harmless
                // operators such as "scn".
                for (const char* op : {"f", "F", "s", "S", "b", "B"})
                    if (followsWhiteSpace(text, op))
                        single = false;
            }
        }
        return single;
    });
}

// Moves the page's drawing into a form and leaves a page content that calls it. The form is made
// from the page, so this has to happen before Resources and Contents are replaced.
bool PDFTool::wrapContentsInForm(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        const std::string temp = tempFolder_.osPath();
        PDFXObject form(cos, page.get(), temp.empty() ? nullptr : temp.c_str(), nullptr);
        // Leaves before the page dictionary has been given new entries.
        if (CosObjGetType(form.object()) != CosStream)
            return false;
        CosObj resources = CosNewDict(cos, true, 2);
        CosObj xobjects = CosNewDict(cos, false, 1);
        // The name has to match the one in the content text written below.
        pdfDictPut(xobjects, "Fm1", form.object());
        pdfDictPut(resources, "XObject", xobjects);
        pdfDictPut(resources, "ProcSet", procSet(cos, ProcSets::PDF));
        pdfDictPut(page.obj(), "Resources", resources);
        pdfDictPut(page.obj(), "Contents",
                   pdfNewTextStream(cos, "/Fm1 Do\n", StreamPacking::Plain));
        PDPageNotifyContentsDidChangeEx(page.get(), false);
        return true;
    });
}

// Empties a page but keeps it in the document with its boxes and rotation.
bool PDFTool::clearPage(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        for (const char* key :
             {"Annots", "PieceInfo", "KRVS_Tools", "Group", "Contents", "Resources"})
            pdfDictRemove(page.obj(), key);
        // An own dictionary is set even though it holds just the procedure sets: without one, the
        // page would inherit Resources from the page tree.
        CosObj resources = CosNewDict(cos, true, 1);
        pdfDictPut(resources, "ProcSet", procSet(cos, ProcSets::PDFTextImageC));
        pdfDictPut(page.obj(), "Resources", resources);
    });
}

// Drops the listed resource categories from the pages' own dictionaries. Entries such as ProcSet
// and Properties stay, the content streams are not changed, and a page that merely inherits its
// resources is passed over.
bool PDFTool::clearPageResources(int32_t first, int32_t last) {
    return eachPage(first, last, [&](const PageHolder& page) {
        CosObj resources = dictGet(page.obj(), "Resources");
        if (CosObjGetType(resources) != CosDict)
            return;
        for (const char* key : {"Font", "ColorSpace", "ExtGState", "Shading", "XObject", "Pattern"})
            pdfDictRemove(resources, key);
        PDPageNotifyContentsDidChangeEx(page.get(), true);
    });
}

bool PDFTool::deletePages(int32_t first, int32_t last) {
    return deletePageRuns({{first, last}});
}

// Takes page numbers in any order and with duplicates. They are sorted from high to low, so
// deleting one does not move those still to come: {2, 5, 2} becomes the runs 5-5 and 2-2.
bool PDFTool::deletePageList(std::vector<int32_t> pages) {
    std::sort(pages.begin(), pages.end(), std::greater<>());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t p : pages)
        runs.emplace_back(p, p);
    return deletePageRuns(runs);
}

// Deletes the runs in the order given. Each run's numbers apply to the document as the runs before
// it left it, so callers pass runs from back to front. Destinations to the deleted pages are
// cleared once at the end, for all runs together.
bool PDFTool::deletePageRuns(const std::vector<std::pair<int32_t, int32_t>>& runs) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        std::vector<CosObj> gone;
        int32_t count = PDDocGetNumPages(doc_);
        for (auto [first, last] : runs) {
            // Runs are cut to the pages that exist now; one lying wholly outside becomes empty and
            // is skipped.
            last = std::min(last, count - 1);
            first = std::max(first, 0);
            if (first > last)
                continue;
            // Removing just the last page moves no other page, so the labels stay. A run of
            // several pages reduces them even at the end of the document.
            if (!(first == count - 1 && last == count - 1))
                reducePageLabels(false);
            removeFormCache();
            CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
            pdfDictRemove(root, "Outlines");
            pdfDictRemove(root, "StructTreeRoot");
            // Marks where this run begins in "gone", so that pages of earlier runs are not
            // reported to the separation sets a second time.
            const size_t from = gone.size();
            // The page objects have to be collected before the deletion, as afterwards their
            // indexes stand for other pages. They are needed below to recognise destinations.
            for (int32_t n = first; n <= last; ++n)
                gone.push_back(PageHolder(doc_, n).obj());
            if (sepSets_)
                for (size_t k = from; k < gone.size(); ++k)
                    sepSets_->pageLeft(gone[k]);
            PDDocDeletePages(doc_, first, last);
            if (pageReach_)
                pageReach_->pagesDeleted(doc_, first, last);
            count -= last - first + 1;
        }
        if (!gone.empty()) {
            // Readers warn about destinations whose page left the document.
            std::vector<int32_t> changed;
            // Runs after the last deletion, when pageReach_ has been told of each run, so the
            // changed pages it reports carry final indexes.
            removeDestinationsTo(doc_, gone, &changed);
            if (pageReach_)
                for (int32_t n : changed)
                    pageReach_->pageChanged(n);
        }
    });
}

bool PDFTool::notifyPageChanged(int32_t n, PageViews views) {
    return eachPage(n, n, [&](const PageHolder& page) {
        PDPageNotifyContentsDidChangeEx(page.get(), views == PageViews::Redrawn);
    });
}

// Keeps page labels from going wrong when pages move. Their number tree is keyed by page index, so
// the ranges after the first no longer fit; they are dropped, or the whole entry with removeAll.
bool PDFTool::reducePageLabels(bool removeAll) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
        CosObj labels = dictGet(root, "PageLabels");
        if (CosObjGetType(labels) == CosNull)
            return true;
        // A tree split into Kids has no flat list that could be shortened, so it goes as a whole.
        if (removeAll || dictKnown(labels, "Kids")) {
            pdfDictRemove(root, "PageLabels");
        } else {
            CosObj nums = dictGet(labels, "Nums");
            if (CosObjGetType(nums) == CosArray)
                for (int i = CosArrayLength(nums) - 1; i >= 2; --i)
                    CosArrayRemoveNth(nums, i);
        }
        return true;
    });
}

// Both strings are emptied first, and a date the document lacks stays empty without making the
// call fail. The dates come back as stored, in PDF notation, and modification may be null.
bool PDFTool::getInfoDates(std::string& creation, std::string* modification) {
    creation.clear();
    if (modification)
        modification->clear();
    if (!doc_)
        return false;
    return hostFrame([&] {
        readInfoText(doc_, "CreationDate", creation);
        if (modification)
            readInfoText(doc_, "ModDate", *modification);
    });
}

bool PDFTool::setPageGroup(int32_t page, const char* colorSpace,
                           PDFXObject::GroupIsolation isolation,
                           PDFXObject::GroupKnockout knockout) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        CosObj group = pdfDictGetOrNewDict(cos, holder.obj(), atom("Group"), {.sizeHint = 5});
        if (!dictKnown(group, "Type"))
            pdfDictPut(group, "Type", CosNewName(cos, false, atom("Group")));
        if (!dictKnown(group, "S"))
            pdfDictPut(group, "S", CosNewName(cos, false, atom("Transparency")));
        // The colour space is written as a plain name; null or an empty text leaves CS out.
        if (colorSpace && *colorSpace && !dictKnown(group, "CS"))
            pdfDictPut(group, "CS", CosNewName(cos, false, atom(colorSpace)));
        if (isolation == PDFXObject::GroupIsolation::Isolated && !dictKnown(group, "I"))
            pdfDictPut(group, "I", CosNewBoolean(cos, false, true));
        if (knockout == PDFXObject::GroupKnockout::Knockout && !dictKnown(group, "K"))
            pdfDictPut(group, "K", CosNewBoolean(cos, false, true));
    });
}

// Returns 1 for a page marked in its KRVS_Tools dictionary, 2 for one marked through PieceInfo,
// and 0 for others, without a document or when the host raises an error. The first mark wins if a
// page has both.
int PDFTool::isSheetPage(int32_t page) {
    if (!doc_)
        return 0;
    // Set inside the guarded block and returned after it, because the host's DURING macro does not
    // allow a plain return before HANDLER.
    int kind = 0;
    DURING
    PageHolder holder(doc_, page);
    if (dictKnown(dictGet(holder.obj(), "KRVS_Tools"), "Sheet"))
        kind = 1;
    else if (dictKnown(dictGet(holder.obj(), "PieceInfo"), "KRVS_Vendra"))
        kind = 2;
    HANDLER
    return 0;
    END_HANDLER
    return kind;
}
