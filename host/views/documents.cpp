// Documents: opening through the table's current open-from-file entry, conversion handlers,
// document windows, activation, closing in the host's notification order, and the quit.
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "core/notifications.h"
#include "pdf/cos_doc.h"
#include "views/host_texts.h"
#include "views/view_state.h"
#include "views/window_kit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fphost {

namespace {

// A handle is a plain pointer, so it is looked up by value in the open list before anything reads
// through it; a stale handle is refused without being touched. A document that is closing still
// passes until AVDocClose takes it off the list. Returning the handle lets callers chain on it.
AVDoc checkDoc(AVDoc d) {
    if (!d)
        fphost::raise(genErrBadParm);
    auto& docs = Views::instance().docs;
    if (std::find(docs.begin(), docs.end(), d) == docs.end())
        fphost::raise(genErrBadParm); // closed or foreign
    return d;
}

// The last extension without its dot: "in/Scan.PDF" gives "pdf", "a.tar.GZ" gives "gz", "README"
// gives an empty string.
std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // signed char gives for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The highest priority among the handlers naming the extension wins. The comparison is strict, so
// a tie goes to the one registered first: with matching priorities 1, 3, 3 the second is taken.
// Null means that no handler claims the file.
AVConversionToPDFHandler handlerFor(const std::string& path) {
    std::string ext = lowerExtension(path);
    AVConversionToPDFHandler best = nullptr;
    for (AVConversionToPDFHandler h : Views::instance().toPDFHandlers) {
        // Registration checks this count too, but the list keeps only a pointer to the handler's
        // record, so the count is bounded again at each use before it indexes fileDescs.
        int n = std::clamp(h->convFilter.numFileDescs, 0, kAVFilterMaxDescs);
        for (int i = 0; i < n; ++i) {
            std::string e = h->convFilter.fileDescs[i].extension;
            std::transform(e.begin(), e.end(), e.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (e == ext && (!best || h->priority > best->priority))
                best = h;
        }
    }
    return best;
}

} // namespace

// Activating the active document again does nothing, so repeated focus events send no repeated
// notification. Null clears the active document silently. The new document is stored before the
// tool changes and listeners run, so they already see it as active.
void activateDoc(AVDoc d) {
    Views& v = Views::instance();
    if (v.activeDoc == d || (d && d->closing))
        return;
    v.activeDoc = d;
    if (d && d->activeTool && d->activeTool != v.activeTool)
        AVAppSetActiveTool(d->activeTool, false);
    if (d)
        Notifications::instance().notify(AVDocDidActivateNSEL, d);
}

namespace {

// The last step of both ways of opening. It takes over the caller's reference to pdDoc without
// acquiring one; AVDocClose releases it later. If this throws, the caller gives the reference
// back.
AVDoc openDoc(PDDoc pdDoc, const std::string& path, const std::string& title,
              AVDocOpenParams params) {
    Views& v = Views::instance();
    // The fields are read only if the caller's record is large enough to hold them, and `visible`
    // counts only when useVisible is set. Without params, or with a shorter record, the document
    // is visible.
    bool visible = !(params && params->size >= sizeof(AVDocOpenParamsRec) && params->useVisible &&
                     !params->visible);
    AVDoc d = v.make<_t_AVDoc>();
    d->pdDoc = pdDoc;
    // The file as the working folder names it now: a relative path would name another file
    // once the folder changes, and Save As proposes the file's own folder.
    std::error_code ec;
    // With working folder /w, "in/../a.pdf" becomes "/w/a.pdf". An empty path must stay empty,
    // because saving takes that as a document with no file yet.
    d->path = path.empty() ? path : std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec)
        d->path = path;
    d->title = title.empty() ? std::filesystem::path(path).filename().string() : title;
    // An external document gets no window here, is not activated on opening, is never asked about
    // when closing and is passed over when a closed document's successor is chosen.
    d->external = !visible || !v.hasUI();
    d->activeTool = v.activeTool;
    // The window is built before the document is listed: its place depends on how many listed
    // documents have windows, and the focus handler ignores unlisted ones, so activation cannot
    // come before the open notification.
    if (!d->external)
        windowKit().openDocWindow(d, params);
    // Listed before the notification, so that listeners can pass the handle to calls that go
    // through checkDoc.
    v.docs.push_back(d);
    Notifications::instance().notify(AVDocDidOpenNSEL, d, static_cast<ASInt32>(0));
    if (!d->external)
        activateDoc(d);
    return d;
}

// Host-internal handlers: views follow the changes of their documents.
void onContentsChanged(PDPage page, ASBool invalidateViews, void*) {
    atCallbackEdge("contents changed", [&] {
        PDDoc pd = PDPageGetDoc(page);
        ASInt32 n = PDPageGetNumber(page);
        // Several view documents may show the same PDDoc, so the search goes on after a match.
        for (AVDoc d : Views::instance().docs)
            if (d->view && d->pdDoc == pd && d->view->pageNum() == n)
                d->view->contentsChanged(invalidateViews != 0);
    });
}

void onPagesChanged(PDDoc pd, PDOperation, ASInt32, ASInt32, ASInt32, void*) {
    atCallbackEdge("pages changed", [&] {
        for (AVDoc d : Views::instance().docs) {
            if (!d->view || d->pdDoc != pd)
                continue;
            d->view->pagesChanged();
        }
    });
}

} // namespace

void registerViewNotifications() {
    Notifications& n = Notifications::instance();
    // The cast hides the handler's signature from the compiler: its parameters must be kept in
    // step with the notification by hand.
    n.add(PDPageContentsDidChangeExNSEL, nullptr, reinterpret_cast<HFTEntry>(&onContentsChanged),
          nullptr);
    n.add(PDDocDidChangePagesNSEL, nullptr, reinterpret_cast<HFTEntry>(&onPagesChanged), nullptr);
}

AVDoc openDocumentThroughTable(const std::string& path, AVDocOpenParams params) {
    Host& host = Host::instance();
    HFT table = host.tableByName("AcroView");
    auto open = reinterpret_cast<decltype(&AVDocOpenFromFileWithParams)>(
        host.currentEntry(table, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams)));
    // The open copies the path's text; the name is ours to free, on every exit.
    const std::unique_ptr<_t_ASPathName> name(newPathName(path));
    // With no title given, openDoc uses the file's name.
    return open(name.get(), ASGetDefaultFileSys(), nullptr, params);
}

AVDoc AVDocOpenFromFileWithParams(ASPathName path, ASFileSys fileSys, ASText tempTitle,
                                  AVDocOpenParams params) {
    if (!path)
        fphost::raise(genErrBadParm);
    const std::string& file = pathText(path);
    std::string title;
    if (tempTitle)
        title = windowUtf8(checkText(tempTitle));
    PDDoc pd = nullptr;
    // This lookup only decides whether to convert; AVConversionConvertToPDF looks the handler up
    // again. A file that no handler claims is opened as a PDF whatever its extension.
    if (handlerFor(file)) {
        if (AVConversionConvertToPDF(0, path, fileSys, &pd) != kAVConversionSuccess || !pd)
            fphost::raise(pdErrBadFile);
    } else {
        pd = PDDocOpen(path, fileSys, nullptr, true);
    }
    try {
        return openDoc(pd, file, title, params);
    } catch (...) {
        PDDocClose(pd);
        throw;
    }
}

AVDoc AVDocOpenFromFile(ASPathName path, ASFileSys fileSys, ASText tempTitle) {
    Host& host = Host::instance();
    HFT table = host.tableByName("AcroView");
    auto open = reinterpret_cast<decltype(&AVDocOpenFromFileWithParams)>(
        host.currentEntry(table, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams)));
    // Null params mean the defaults: a visible window, provided the host has a UI.
    return open(path, fileSys, tempTitle, nullptr);
}

// The title is the caller's if given, else the file's name, else "Untitled".
AVDoc AVDocOpenFromPDDoc(PDDoc pdDoc, ASText tempTitle) {
    if (!pdDoc)
        fphost::raise(genErrBadParm);
    std::string title;
    if (tempTitle)
        title = windowUtf8(checkText(tempTitle));
    // A document read from or saved to a file is shown as that file (its name the title, Save
    // writing to it); only a document that has no file yet is "Untitled".
    const std::string file = pdDoc->path;
    if (title.empty() && file.empty())
        title = hostText(HostText::Untitled);
    // The view document holds a reference of its own; the caller still closes its own.
    PDDocAcquire(pdDoc);
    try {
        return openDoc(pdDoc, file, title, nullptr);
    } catch (...) {
        PDDocRelease(pdDoc);
        throw;
    }
}

// False means the document was not closed by this call: it is already closing, the user cancelled,
// or the save asked for failed. noSave skips the question and drops the changes.
ASBool AVDocClose(AVDoc doc, ASBool noSave) {
    checkDoc(doc);
    if (doc->closing)
        return false;
    if (!noSave && !confirmDocClose(doc))
        return false;
    // Set only after the question, so a cancel leaves the document as it was. From here a nested
    // close returns false and the document cannot be activated, yet it stays listed with its
    // PDDoc, so listeners of the two notifications below can still query it.
    doc->closing = true;
    Views& v = Views::instance();
    Notifications& n = Notifications::instance();
    n.notify(AVDocWillCloseNSEL, doc);
    n.notify(AVDocWillCloseFinalNSEL, doc);
    if (doc->view || doc->window)
        windowKit().destroyDocWindow(doc);
    auto& docs = v.docs;
    // From here checkDoc refuses the handle, so listeners of the did-close notification can
    // compare it but not query it.
    docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
    // A closed document is never left active, whatever its listeners do.
    bool wasActive = v.activeDoc == doc;
    if (wasActive)
        v.activeDoc = nullptr;
    // Detached before the release, so nothing can reach a released PDDoc through the view
    // document.
    PDDoc pd = doc->pdDoc;
    doc->pdDoc = nullptr;
    // The view document's reference; the PDDoc closes with it unless others hold one too.
    if (pd) {
        try {
            PDDocRelease(pd);
        } catch (const ASHostError& e) {
            g_warning("closing a view document: its document was released elsewhere (0x%08X)",
                      static_cast<unsigned>(e.code()));
        }
    }
    n.notify(AVDocDidCloseNSEL, doc);
    // A listener may have activated another document by now; that choice stands. Otherwise the
    // most recently opened document with a window follows: with A, an external B and C open,
    // closing C activates A.
    if (wasActive && !v.activeDoc) {
        for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
            if (!(*it)->external && !(*it)->closing) {
                activateDoc(*it);
                break;
            }
        }
    }
    return true;
}

ASBool AVDocIsDead(AVDoc doc) {
    if (!doc)
        return true;
    auto& docs = Views::instance().docs;
    // The list is searched first, so `closing` is read only from a document that is still listed.
    // Unlike checkDoc this raises nothing, so a stale handle may be asked about.
    return std::find(docs.begin(), docs.end(), doc) == docs.end() || doc->closing;
}

// When several view documents show the same PDDoc, the one opened first is returned.
AVDoc AVDocFromPDDoc(PDDoc pdDoc) {
    if (!pdDoc)
        return nullptr;
    for (AVDoc d : Views::instance().docs)
        if (d->pdDoc == pdDoc && !d->closing)
            return d;
    return nullptr;
}

AVWindow AVDocGetAVWindow(AVDoc doc) {
    checkDoc(doc);
    if (!doc->window)
        return nullptr;
    // Made on first request and kept, so later calls return the same handle. destroyDocWindow
    // clears its widget when the window goes.
    if (!doc->avWindow) {
        doc->avWindow = Views::instance().make<_t_AVWindow>();
        doc->avWindow->widget = doc->window;
    }
    return doc->avWindow;
}

PDDoc AVDocGetPDDoc(AVDoc doc) {
    return checkDoc(doc)->pdDoc;
}

AVPageView AVDocGetPageView(AVDoc doc) {
    checkDoc(doc);
    return doc->view ? doc->view->handle() : nullptr;
}

ASBool AVDocIsExternal(AVDoc doc) {
    return checkDoc(doc)->external;
}

void AVDocBringToFront(AVDoc doc) {
    checkDoc(doc);
    Views::instance().requireUI();
    if (doc->window)
        windowKit().presentDocWindow(doc);
    // Activation does not wait for the window's focus event; when that arrives, the document is
    // already active and nothing is repeated.
    activateDoc(doc);
}

void AVDocSetViewModeName(AVDoc doc, ASAtom mode) {
    checkDoc(doc);
    if (doc->viewMode == mode)
        return;
    doc->viewMode = mode;
    if (doc->view)
        doc->view->contentsChanged();
}

ASAtom AVDocGetViewModeName(AVDoc doc) {
    return checkDoc(doc)->viewMode;
}

AVDoc AVAppGetActiveDoc() {
    return Views::instance().activeDoc;
}

ASInt32 AVAppGetNumDocs() {
    return static_cast<ASInt32>(Views::instance().docs.size());
}

void AVAppEnumDocs(ASCallback enumProc, void* clientData) {
    auto proc = reinterpret_cast<AVDocEnumProc>(callbackEntry(enumProc));
    // Documents the procedure opens are not visited in this run.
    auto docs = Views::instance().docs; // the procedure may close documents
    for (AVDoc d : docs)
        if (!proc(d, clientData))
            break;
}

// Only the pointer is stored, so the record must stay valid for as long as files may be opened or
// converted.
void AVAppRegisterToPDFHandler(AVConversionToPDFHandler handler) {
    if (!handler || handler->size < offsetof(AVConversionToPDFHandlerRec, clientData) ||
        !handler->convert || !Host::instance().callbackProc(handler->convert))
        fphost::raise(genErrBadParm);
    if (handler->convFilter.numFileDescs < 1 ||
        handler->convFilter.numFileDescs > kAVFilterMaxDescs)
        fphost::raise(genErrBadParm);
    Views::instance().toPDFHandlers.push_back(handler);
}

AVConversionStatus AVConversionConvertToPDF(ASUns32 flags, ASPathName path, ASFileSys fileSys,
                                            PDDoc* outDoc) {
    if (!path || !outDoc)
        fphost::raise(genErrBadParm);
    *outDoc = nullptr;
    AVConversionToPDFHandler h = handlerFor(pathText(path));
    if (!h)
        return kAVConversionFailed;
    auto convert = reinterpret_cast<AVConversionConvertToPDFProc>(callbackEntry(h->convert));
    AVConversionStatus st =
        convert(flags, path, fileSys ? fileSys : ASGetDefaultFileSys(), outDoc, h->clientData);
    if (st != kAVConversionSuccess && *outDoc) {
        PDDocClose(*outDoc); // a failed conversion leaves no document behind
        *outDoc = nullptr;
    }
    // Callers see only two outcomes: success with a document, or kAVConversionFailed. A handler
    // that reports success without a document, or any other status, ends as failed.
    return *outDoc ? st : kAVConversionFailed;
}

bool docHasChanges(AVDoc doc) {
    if (!doc || !doc->pdDoc)
        return false;
    try {
        // The flag is the cheap test; the comparison with the saved state runs only when it is
        // set.
        if (!(PDDocGetFlags(doc->pdDoc) & PDDocNeedsSave))
            return false;
        // Changes undone back to what the file holds leave nothing to save.
        if (!fphost::holdsSavedState(doc->pdDoc->cos.get()))
            return true;
        // Clearing both flags lets the next call stop at the flag test, until something marks the
        // document again.
        doc->pdDoc->flags &= ~(PDDocNeedsSave | PDDocIsModified);
        return false;
    } catch (const ASHostError&) {
        return false;
    }
}

// False covers a cancelled dialog, a missing file name without a UI, and a failed save;
// confirmDocClose then keeps the document open.
bool saveDocumentFromView(AVDoc doc, SaveName saveName) {
    const bool chooseName = saveName == SaveName::Chosen;
    checkDoc(doc);
    Views& v = Views::instance();
    std::string target = doc->path;
    // A plain save of a document that has no file yet also asks for a name, proposing for example
    // "Untitled.pdf".
    if (chooseName || target.empty()) {
        if (!v.hasUI())
            return false;
        // The dialog starts at the document's own file, or proposes its title as a name.
        target =
            windowKit().chooseFileToSave(v, doc->path.empty() ? doc->title + ".pdf" : doc->path);
        if (target.empty())
            return false;
    }
    Host& host = Host::instance();
    auto save = reinterpret_cast<decltype(&PDDocSaveWithParams)>(host.currentEntry(
        host.tableByName("PDModel"), HFT_SELECTOR(PDModelHFTProcs, PDDocSaveWithParams)));
    const std::unique_ptr<_t_ASPathName> name(newPathName(target));
    PDDocSaveParams params{};
    params.size = sizeof params;
    // Onto its own file the changes are appended (the engine writes the file whole where it
    // cannot); another file gets the document whole, without objects nothing uses.
    params.saveFlags = target == doc->path ? PDSaveIncremental : PDSaveFull | PDSaveCollectGarbage;
    params.newPath = name.get();
    params.fileSys = ASGetDefaultFileSys();
    try {
        save(doc->pdDoc, &params);
    } catch (const ASHostError& e) {
        if (v.hasUI())
            AVAlertNote((hostText(HostText::SaveFailed, target) + describeError(e.code())).c_str());
        return false;
    }
    // After saving under another name the view document follows the new file, so the next plain
    // save appends to it. A save onto its own file keeps a title given at opening.
    if (doc->path != target || doc->title.empty()) {
        doc->path = target;
        doc->title = std::filesystem::path(target).filename().string();
        if (doc->window)
            windowKit().showDocTitle(doc);
    }
    return true;
}

// True lets the close go on. While quitting nothing is asked, since quitAsking has asked already
// and requestQuit closes without asking.
bool confirmDocClose(AVDoc doc) {
    Views& v = Views::instance();
    if (!v.hasUI() || doc->external || v.quitting || !docHasChanges(doc))
        return true;
    switch (windowKit().askSaveChanges(v, doc, doc->title)) {
    case SaveChangesAnswer::Save:
        return saveDocumentFromView(doc, SaveName::Own);
    case SaveChangesAnswer::DontSave:
        return true;
    case SaveChangesAnswer::Cancel:
        break;
    }
    return false;
}

bool quitAsking() {
    Views& v = Views::instance();
    if (v.quitting)
        return true;
    // Asked front to back; one cancel keeps every document open and the host running.
    auto docs = v.docs;
    // All questions come before the first close. The dialogs run the main loop, in which documents
    // may close, so a copy is walked and dead ones are skipped. Documents saved before a cancel
    // stay saved.
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (!AVDocIsDead(*it) && !confirmDocClose(*it))
            return false;
    requestQuit();
    return true;
}

void requestQuit() {
    Views& v = Views::instance();
    if (v.quitting)
        return;
    // Set before the notifications, so a listener that requests the quit again returns at once.
    v.quitting = true;
    Notifications& n = Notifications::instance();
    n.notify(AVAppWillQuitNSEL);
    n.notify(AVAppAllInternalDocsWillCloseNSEL);
    // Each close removes its document from v.docs, which would invalidate iterators into it; hence
    // the copy.
    auto docs = v.docs;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        atCallbackEdge("closing at quit", [&] { AVDocClose(*it, true); });
    // The loop is told to stop last, after the closing notifications have gone out.
    if (v.loop)
        g_main_loop_quit(v.loop);
}

} // namespace fphost
