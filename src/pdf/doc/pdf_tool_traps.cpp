// Trap state and trap removal: whether a page carries traps (the program's own, a TrapNet
// annotation or another producer's marked content), whether the kept untrapped contents still
// belong to the page, untrapping, and the document's "Trapped" following its pages.
#include "pdf/doc/pdf_tool.h"

#include <string>

#include "base/any_info.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_page.h"

using namespace cosnames;

namespace {

// Decoded length of a stream, or the sum over an array's streams; k the number of pieces.
int64_t contentLength(CosObj contents, int* k) {
    *k = 1;
    if (CosObjGetType(contents) == CosStream)
        return pdfStreamLength(contents);
    // Contents that are neither a stream nor an array measure 0, with k left at 1.
    if (CosObjGetType(contents) != CosArray)
        return 0;
    // Streams of 100, 200 and 50 bytes give 350 with k = 3. Entries that are not streams add no
    // length but still count in k.
    int64_t total = 0;
    *k = CosArrayLength(contents);
    for (int i = 0; i < *k; ++i) {
        CosObj s = CosArrayGet(contents, i);
        if (CosObjGetType(s) == CosStream)
            total += pdfStreamLength(s);
    }
    return total;
}

} // namespace

// Writes the document's "Trapped" state, either straight into the information dictionary or
// through the host. False means that nothing could be written or that the host raised an error.
bool pdfSetTrapped(PDDoc doc, const char* name) {
    bool ok = false;
    DURING
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    const bool unknown = std::string(name) == "Unknown";
    // "Unknown" takes the direct way under every host version, because it is expressed by removing
    // the key.
    if (unknown || (major == 8 && minor < 256)) {
        CosDoc cos = PDDocGetCosDoc(doc);
        CosObj info = CosDocGetInfoDict(cos);
        // The direct way creates no information dictionary; without one the call returns false.
        if (CosObjGetType(info) == CosDict) {
            if (unknown)
                pdfDictRemove(info, "Trapped");
            else
                pdfDictPut(info, "Trapped", CosNewName(cos, false, atom(name)));
            ok = true;
        }
    } else {
        PDDocSetTrapped(doc, atom(name));
        ok = true;
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool PDFTool::hasTrapNetAnnot(int32_t n) {
    if (!doc_)
        return false;
    bool has = false;
    hostFrame([&] {
        PageHolder page(doc_, n);
        CosObj annots = dictGet(page.obj(), "Annots");
        // Only the last annotation is examined, since PDF requires a TrapNet annotation to stand
        // at the end of the array. untrapPage relies on this when it removes the entry at count -
        // 1.
        if (CosObjGetType(annots) == CosArray && CosArrayLength(annots) > 0) {
            CosObj last = CosArrayGet(annots, CosArrayLength(annots) - 1);
            has = CosObjGetType(last) == CosDict && pdfNameIs(dictGet(last, "Subtype"), "TrapNet");
        }
    });
    return has;
}

bool PDFTool::hasForeignTraps(int32_t n) {
    if (!doc_)
        return false;
    bool has = false;
    hostFrame([&] {
        PageHolder page(doc_, n);
        CosObj dira = dictGet(page.obj(), "DIRA_Tools");
        has = CosObjGetType(dira) == CosDict && isTrue(dictGet(dira, "HasTraps"));
    });
    // Asking has a side effect: each positive answer adds a warning to the report, which
    // untrapPage replaces once the traps are gone.
    if (has)
        addMessage(kInfoWarning, 325, nullptr);
    return has;
}

// Tells whether the kept untrapped contents still belong to the page by comparing the recorded
// length of the trapped contents with their length now. An edit that changes the length by more
// than the tolerance makes the answer false.
bool PDFTool::checkTrapData(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool good = false;
        PageHolder page(doc_, n);
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict &&
            CosObjGetType(dictGet(tools, "TrapInfo")) == CosDict &&
            CosObjGetType(dictGet(tools, "SaveContents")) != CosNull) {
            // A missing record should not pass as a match with empty contents, so values below 1
            // are refused.
            const int64_t magic = pdfGetInt(dictGet(tools, "TrapMagicNumber"));
            if (magic >= 1) {
                // Where "TrapSave" is present it is measured in place of the page's current
                // contents.
                CosObj trapped = dictGet(tools, "TrapSave");
                if (CosObjGetType(trapped) == CosNull)
                    trapped = dictGet(page.obj(), "Contents");
                int k = 1;
                const int64_t length = contentLength(trapped, &k);
                // The tolerance is one byte for each piece: a recorded 350 with three streams
                // accepts 347 to 353.
                good = magic - k <= length && length <= magic + k;
            }
        }
        return good;
    });
}

// Tries the program's own trap record first, then a TrapNet annotation, then marked content of
// another producer, and handles only the first kind it finds. A page whose own record fails
// checkTrapData is refused and does not go on to the other kinds.
bool PDFTool::untrapPage(int32_t n, Thumbnails thumbnails, PageViews views) {
    if (!doc_)
        return false;
    bool success = false;
    DURING {
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj tools = dictGet(pageObj, "KRVS_Tools");
        CosObj trapInfo = dictGet(tools, "TrapInfo");
        if (CosObjGetType(tools) == CosDict && CosObjGetType(trapInfo) == CosDict) {
            CosObj saved = dictGet(tools, "SaveContents");
            if (checkTrapData(n) && CosObjGetType(saved) != CosNull) {
                pdfDictPut(pageObj, "Contents", pdfCopyObject(cos, saved));
                CosObj savedRes = dictGet(tools, "SaveResource");
                if (CosObjGetType(savedRes) != CosNull)
                    pdfDictPut(pageObj, "Resources", pdfCopyObject(cos, savedRes));
                // These two values outlive the untrapping, so they move up into the tools record
                // before "TrapInfo" is removed below.
                for (const char* key : {"CD", "TO"}) {
                    CosObj v = dictGet(trapInfo, key);
                    if (CosObjGetType(v) != CosNull)
                        pdfDictPut(tools, key, v);
                }
                // Removed only after the contents and resources have been copied back, since this
                // drops the saved ones. Without "TrapInfo" the page no longer enters this branch.
                for (const char* key : {"TrapInfo", "SaveContents", "TrapContents",
                                        "TrapMagicNumber", "TrapSave", "SaveResource"})
                    pdfDictRemove(tools, key);
                if (thumbnails == Thumbnails::Removed)
                    pdfDictRemove(tools, "Thumbs");
                success = true;
            }
        } else if (hasTrapNetAnnot(n)) {
            CosObj annots = dictGet(pageObj, "Annots");
            const int count = CosArrayLength(annots);
            // The TrapNet annotation was the only entry, so the whole array goes instead of
            // staying behind empty.
            if (count <= 1)
                pdfDictRemove(pageObj, "Annots");
            else
                CosArrayRemoveNth(annots, count - 1);
            success = true;
        } else if (hasForeignTraps(n)) {
            PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
            bool parsed =
                model.setPage(page.get()) && model.parseContents(dictGet(pageObj, "Contents"));
            model.reset();
            // Contents are rewritten only when at least one marked section was removed. With none
            // found, parsed stays true and just the notes below are cleared.
            if (parsed && model.removeMarkedSections("DIRA_t", PDFLayer::InnerLists::Cleaned) > 0) {
                PDFContentBuf buffer(tempFolder_.osPath().c_str(), 4 << 20);
                PDFGStateStack output(20);
                parsed = model.storeContents(cos, page.get(), buffer, output);
                if (parsed)
                    model.removeUnusedResources(page.get(), {.deep = true});
            }
            if (parsed) {
                CosObj dira = dictGet(pageObj, "DIRA_Tools");
                pdfDictRemove(dira, "HasTraps");
                pdfDictRemove(dira, "TrapInfo");
                // The record is dropped only when nothing else is left in it, so other entries of
                // that producer survive.
                if (pdfDictSize(dira) == 0)
                    pdfDictRemove(pageObj, "DIRA_Tools");
                if (info_) {
                    // hasForeignTraps reported the traps on the way into this branch; that last
                    // message gives way to one for the finished removal.
                    info_->removeLast();
                    addMessage(kInfoWarning, 326, nullptr);
                }
                success = true;
            }
        } else {
            // A page without traps counts as success, so the steps after the handler run for it
            // too.
            success = true;
        }
        if (success && views == PageViews::Redrawn)
            PDPageNotifyContentsDidChangeEx(page.get(), true);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    return false;
    END_HANDLER
    // A failed untrap changes nothing: the page keeps its trap notes and "Trapped" stays.
    if (!success)
        return false;
    // The kept state of this page must be dropped first, because updateTrapped may answer from the
    // kept states.
    if (pageReach_)
        pageReach_->pageChanged(n);
    updateTrapped(trappedFrom(numPages()), PagesState::Untrapped);
    removeAnnots(n, "KRVS:Trap");
    return true;
}

bool PDFTool::setTrapped(int value) {
    if (!doc_)
        return false;
    // The inverse of getTrapped: 0 is "False", 1 is "True" and other values are "Unknown".
    const char* name = value == 0 ? "False" : value == 1 ? "True" : "Unknown";
    return hostFrame(false, [&] { return pdfSetTrapped(doc_, name); });
}

void PDFTool::updateTrapped(TrappedFrom from, PagesState state) {
    if (!doc_)
        return;
    // When the pages are not to be asked, the given state speaks for the whole document: Trapped
    // sets t = 1, u = 0 and ends as "True"; Untrapped sets the reverse and ends as "False".
    const bool trapped = state == PagesState::Trapped;
    int t = trapped ? 1 : 0;
    int u = trapped ? 0 : 1;
    // An imposed sheet is trapped through its placed forms: it counts as trapped once every
    // one of them is.
    auto stateOf = [this](int32_t p) {
        // A page that is not a sheet is treated like a sheet without forms, so its own traps
        // decide.
        const PlacedTraps placed = isSheetPage(p) > 0 ? placedFormsTrapped(p) : PlacedTraps::NoForms;
        if (placed == PlacedTraps::All || (placed == PlacedTraps::NoForms && isPageTrapped(p)))
            return PageReach::TrapState::Trapped;
        // Traps need at least two inks to meet. A page with fewer is Other and counts on neither
        // side, so it does not keep the document from being "True".
        return countPageInks(p, InkCount::ColorTable) > 1 ? PageReach::TrapState::Untrapped
                                                          : PageReach::TrapState::Other;
    };
    if (from == TrappedFrom::Pages && pageReach_) {
        // A run asks after every page: the kept states of the pages it did not change answer.
        const PageReach::TrappedPages seen = pageReach_->trappedPages(doc_, stateOf);
        t = seen.trapped ? 1 : 0;
        u = seen.untrapped ? 1 : 0;
    } else if (from == TrappedFrom::Pages) {
        t = u = 0;
        const int32_t count = numPages();
        auto test = [&](int32_t p) {
            const PageReach::TrapState s = stateOf(p);
            if (s == PageReach::TrapState::Trapped)
                ++t;
            else if (s == PageReach::TrapState::Untrapped)
                ++u;
        };
        // The first and last pages are tested before those between. Once one trapped and one
        // untrapped page are known the result is fixed, and the costly page tests stop.
        if (count > 0)
            test(0);
        if (count > 1 && !(t > 0 && u > 0))
            test(count - 1);
        for (int32_t p = 1; p < count - 1 && !(t > 0 && u > 0); ++p)
            test(p);
    }
    // With t = 2 and u = 0 the document is "True", with t = 2 and u = 1 "Unknown", and with t = 0
    // and u = 1 "False". No untrapped page at all gives "True", even if t is 0 as well.
    pdfSetTrapped(doc_, u == 0 ? "True" : t > 0 ? "Unknown" : "False");
}

int PDFTool::getTrapped() {
    if (!doc_)
        return 2;
    // The value 2 stands for unknown: it is returned without a document and for a state that is
    // neither "True" nor "False".
    return hostFrame(2, [&] {
        int value = 2;
        // Read through the host, which makes no information dictionary where there is none.
        const ASAtom trapped = PDDocGetTrapped(doc_);
        if (trapped == atom("False"))
            value = 0;
        else if (trapped == atom("True"))
            value = 1;
        return value;
    });
}
