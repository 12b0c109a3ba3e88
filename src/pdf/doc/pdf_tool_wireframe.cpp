// The wire-frame view: the page's real Contents and Resources wait under "KRVS_Wire" while
// the page shows hairline outlines of its objects; the first page's "KRVS_WireDoc" marks a
// document shown as wire frame. The object editor's history and the document-wide view both
// switch pages through putWireFrameOn and takeWireFrameOff.
#include "pdf/doc/pdf_tool.h"

#include <string>

#include "base/any_info.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_page.h"

namespace {

// Its presence on a page is the test for wire frame throughout, so it has to appear and vanish
// together with the stashed content.
const char* const kWireKey = "KRVS_Wire";
const char* const kWireDocKey = "KRVS_WireDoc";

// Puts the stashed value back under the page key; a page that had none gets none again.
void restoreEntry(CosObj pageObj, CosObj wire, const char* key) {
    // The value is taken out of the stash before it goes to the page: a direct object can have
    // only one container, and takeWireFrameOff destroys the stash afterwards.
    CosObj saved = CosDictGetKeyString(wire, key);
    CosDictRemoveKeyString(wire, key);
    if (CosObjGetType(saved) == CosNull)
        CosDictRemoveKeyString(pageObj, key);
    else
        CosDictPutKeyString(pageObj, key, saved);
}

} // namespace

bool PDFTool::isWireFramePage(int32_t n) {
    if (!doc_)
        return false;
    bool wire = false;
    DURING
    PageHolder page(doc_, n);
    wire = CosDictKnownKeyString(page.obj(), kWireKey);
    HANDLER
    wire = false;
    END_HANDLER
    return wire;
}

// Expects a model that has already parsed the page, as makeWireFrame provides. A page without
// content, or one already in wire frame, stays as it is and counts as success.
bool PDFTool::putWireFrameOn(int32_t n, PDFPage& model, PageViews views) {
    if (!doc_)
        return false;
    bool ok = true;
    bool switched = false;
    DURING
    PageHolder page(doc_, n);
    CosObj pageObj = page.obj();
    CosObj contents = CosDictGetKeyString(pageObj, "Contents");
    // A second stash would replace the real content by the outlines, with no way back.
    if (CosObjGetType(contents) != CosNull && !CosDictKnownKeyString(pageObj, kWireKey)) {
        CosDoc cos = PDDocGetCosDoc(doc_);
        // Also finds resources inherited from the page tree, which a look at the page dictionary
        // alone would miss. The page gets them as its own entry when it is switched back.
        CosObj resources = PDPageGetCosResources(page.get());
        CosObj wire = CosNewDict(cos, true, 2);
        CosDictPutKeyString(wire, "Contents", pdfCopyObject(cos, contents));
        CosDictPutKeyString(wire, "Resources", pdfCopyObject(cos, resources));
        CosDictPutKeyString(pageObj, kWireKey, wire);
        // From here on a failure has to be undone. Before this point the page has not lost
        // anything, and a page switched on by an earlier call must not be switched off.
        switched = true;
        CosObj wireResources = CosNewDict(cos, true, 2);
        CosObj procSet = CosNewArray(cos, false, 2);
        CosArrayPut(procSet, 0, CosNewName(cos, false, atom("PDF")));
        CosArrayPut(procSet, 1, CosNewName(cos, false, atom("Text")));
        CosDictPutKeyString(wireResources, "ProcSet", procSet);
        CosDictPutKeyString(pageObj, "Resources", wireResources);
        // Kept in a variable because the pointer handed to writeWireframe must stay valid during
        // the call.
        const std::string folder = tempFolder_.osPath();
        ok = model.writeWireframe(page.get(), folder.empty() ? nullptr : folder.c_str(), views);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    // The real page comes back at once: a half-made wire frame must never stay.
    if (!ok && switched)
        takeWireFrameOff(n, PageViews::Kept);
    return ok;
}

// Puts both stashed entries back and then removes the stash. A page without one is left alone and
// not notified, so calling this twice does no harm.
bool PDFTool::takeWireFrameOff(int32_t n, PageViews views) {
    return eachPage(n, n, [&](const PageHolder& page) {
        CosObj pageObj = page.obj();
        CosObj wire = CosDictGetKeyString(pageObj, kWireKey);
        if (CosObjGetType(wire) == CosDict) {
            restoreEntry(pageObj, wire, "Contents");
            restoreEntry(pageObj, wire, "Resources");
            // The page lets go of the stash before it is destroyed, so no key is left naming a
            // dead object.
            CosDictRemoveKeyString(pageObj, kWireKey);
            CosObjDestroy(wire);
            PDPageNotifyContentsDidChangeEx(page.get(), views == PageViews::Redrawn);
        }
    });
}

bool PDFTool::isWireFrame() {
    if (!doc_)
        return false;
    bool wire = false;
    DURING
    if (PDDocGetNumPages(doc_) > 0) {
        PageHolder page(doc_, 0);
        wire = CosDictKnownKeyString(page.obj(), kWireDocKey);
    }
    HANDLER
    wire = false;
    END_HANDLER
    return wire;
}

// Parses the page into a model, lets putWireFrameOn switch it, then marks the document. Any
// failure ends in removeWireFrame, which brings the page back.
bool PDFTool::makeWireFrame(int32_t n, PageViews views) {
    if (!doc_)
        return false;
    std::string fonts, cmaps;
    const std::string base = resourceFolder_.osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    bool ok = false;
    DURING {
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosObj contents = CosDictGetKeyString(pageObj, "Contents");
        if (CosObjGetType(contents) == CosNull || CosDictKnownKeyString(pageObj, kWireKey)) {
            // Nothing to switch is still success, so the document mark is set below in this case
            // too.
            ok = true;
        } else {
            PDFPage model(fonts.empty() ? nullptr : fonts.c_str(), 1, 0);
            // The content is parsed only once the model has accepted the page; a failure of either
            // step is reported and keeps the page from being switched.
            ok = model.setPage(page.get()) && model.parseContents(contents);
            if (!ok)
                reportWalkerFailure(model, info_);
            model.reset();
            ok = ok && putWireFrameOn(n, model, views);
        }
    }
    if (ok) {
        // The mark belongs on page 0 whatever n is, because isWireFrame looks only there.
        PageHolder first(doc_, 0);
        CosDictPutKeyString(first.obj(), kWireDocKey,
                            CosNewBoolean(PDDocGetCosDoc(doc_), false, true));
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok)
        removeWireFrame(n, n, PageViews::Kept);
    return ok;
}

bool PDFTool::removeWireFrame(int32_t first, int32_t last, PageViews views) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        // The document mark goes only with a run over all pages, 0 to 9 in a document of ten.
        // Taking back fewer pages leaves isWireFrame true.
        const bool whole = first == 0 && last == PDDocGetNumPages(doc_) - 1;
        for (int32_t n = first; n <= last; ++n) {
            if (whole) {
                PageHolder page(doc_, n);
                // Cleared on each page, so a marked page that no longer comes first loses it as
                // well.
                CosDictRemoveKeyString(page.obj(), kWireDocKey);
            }
            // Stops at the first page that fails; the pages before it are already back to their
            // real content.
            if (!takeWireFrameOff(n, views))
                return false;
        }
        return true;
    });
}
