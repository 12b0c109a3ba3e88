// A small plug-in for the host's view tests. It binds the tables through the handshake like the
// real plug-in, then through the tables: follows the host's notifications, replaces the
// open-from-file entry, adds a menu item and a toolbar button, registers a tool and a
// batch-sequence command, and runs idle procedures on request. Tests read what happened
// through the exported fpTest* functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fpsdk/calls.h"
#include "fpsdk/plugin_entry.h"

// Control enters at PlugInMain, which gives the host setup; setup binds the function tables and
// gives it handshake, and handshake gives it the callbacks for registration, init and unload. From
// then on the host calls in through callbacks made by cb, and nearly all of them append a line to
// the shared log, so a test can check both what was called and in what order. Menus wait for a
// notification that init subscribes to. The mask of handled events, the idle callback and its
// counter are shared with the exported functions, and setup resets them with the log.
#define FP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One event per line, each ended by a newline, in the order the callbacks ran.
std::string gLog;

void logLine(const std::string& s) {
    gLog += s;
    gLog += '\n';
}

// Wraps a function for the host under this plug-in's ID, so gExtensionID must be set first. The
// cast drops the function's type: the compiler cannot tell whether the signature fits the slot it
// is put in.
template <typename Proc>
ASCallback cb(Proc proc) {
    return ASCallbackCreate(gExtensionID, reinterpret_cast<HFTEntry>(proc));
}

// Records the version asked for when the table is found and 0 when it is not, so the version
// variable never claims a table that is absent.
HFT bind(const char* name, ASVersion version, ASVersion* recorded) {
    HFT t = ASExtensionMgrGetHFT(ASAtomFromString(name), version);
    *recorded = t ? version : 0;
    return t;
}

// ---- Notifications ----
void onInit(void*) {
    logLine("n0 init");
}
void onWillQuit(void*) {
    logLine("n1 will-quit");
}
void onDocActivated(AVDoc, void*) {
    logLine("n2 doc-activated");
}
// A failed open may come with a null document: error 5 without one logs "n4 doc-opened 5 null".
// The null test also guards the change below, where 7 is the length of "changed".
void onDocOpened(AVDoc doc, ASInt32 error, void*) {
    logLine("n4 doc-opened " + std::to_string(error) + (doc ? "" : " null"));
    // A document changed as soon as it opens, for runs of fphost that need one unsaved.
    if (doc && std::getenv("FPTEST_CHANGE_ON_OPEN"))
        PDDocSetInfo(AVDocGetPDDoc(doc), "Subject", "changed", 7);
}
void onDocWillCloseFinal(AVDoc, void*) {
    logLine("n6 doc-closing");
}
void onDocWillClose(AVDoc, void*) {
    logLine("n7 doc-will-close");
}
void onDocReleased(AVDoc, void*) {
    logLine("n8 doc-released");
}
void onPageViewChanged(AVPageView, ASInt16 how, void*) {
    logLine("n14 view-changed " + std::to_string(how));
}
void onPagesChanged(PDDoc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32 err, void*) {
    logLine("n24 pages-changed " + std::to_string(op) + " " + std::to_string(from) + " " +
            std::to_string(to) + " " + std::to_string(err));
}
void onContentsChanged(PDPage, void*) {
    logLine("n34 contents-changed");
}
void onPDWillClose(PDDoc, void*) {
    logLine("n59 pd-will-close");
}
void onAllInternalClose(void*) {
    logLine("n74 all-internal-docs-will-close");
}
void onPDDidClose(PDDoc, void*) {
    logLine("n77 pd-did-close");
}
// The new tool may be null, logged as "none"; a tool whose type has no string is logged as "?".
void onToolChanged(AVTool newTool, AVTool, void*) {
    const char* n = newTool ? ASAtomGetString(AVToolGetType(newTool)) : "none";
    logLine(std::string("n117 tool ") + (n ? n : "?"));
}

// ---- The open-from-file replacement ----
AVDoc openReplacement(ASPathName path, ASFileSys fs, ASText title, AVDocOpenParams params) {
    // The display string is the caller's to free, so it is copied into p and released before
    // anything can return.
    char* text = ASFileSysDisplayStringFromPath(fs ? fs : ASGetDefaultFileSys(), path);
    std::string p = text ? text : "";
    ASfree(text);
    // Logs the file name without its folders: "/tmp/a.pdf" gives "a.pdf". Without a slash
    // find_last_of returns npos, and npos + 1 wraps to 0, so the whole string is logged.
    logLine("open " + p.substr(p.find_last_of('/') + 1));
    // The length is tested first because p.size() - 5 would wrap around for a shorter path.
    if (p.size() >= 5 && p.compare(p.size() - 5, 5, ".skip") == 0)
        return nullptr; // the plug-in takes this file itself
    // Asks for the entry that stood before this replacement, identified by its own address.
    // Calling through the table's current entry instead would come straight back here.
    auto replaced =
        CallReplacedProc(gAcroViewHFT, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams),
                         &openReplacement);
    return replaced(path, fs, title, params);
}

// ---- Menu item and toolbar button ----
void menuExecute(void* data) {
    // The data is the string given with the execute procedure in buildMenus, so the line reads
    // "menu-exec item".
    logLine(std::string("menu-exec ") + static_cast<const char*>(data));
}
ASBool menuEnabled(void*) {
    return true;
}
ASBool menuMarked(void*) {
    return true;
}
void buttonExecute(void*) {
    logLine("button-exec");
}

// Runs once the application has initialized, when the host's menu bar can be looked up. Without an
// "Extensions" menu it stops before the toolbar too, and "menus built" is not logged.
void buildMenus(void*) {
    AVMenubar bar = AVAppGetMenubar();
    AVMenu ext = AVMenubarAcquireMenuByName(bar, "Extensions");
    if (!ext)
        return;
    AVMenuItem item = AVMenuItemNew("FP Test Item", "FPTest:Item", nullptr, false, NO_SHORTCUT, 0,
                                    nullptr, gExtensionID);
    // The client data is a plain void pointer, hence the const_cast. A literal lives as long as
    // the module, so the pointer stays valid for later clicks, and menuExecute just reads it.
    AVMenuItemSetExecuteProc(item, cb(&menuExecute), const_cast<char*>("item"));
    AVMenuItemSetComputeEnabledProc(item, cb(&menuEnabled), nullptr);
    // Having this procedure is what makes the item checkable; the menu test expects a check box on
    // it for that reason.
    AVMenuItemSetComputeMarkedProc(item, cb(&menuMarked), nullptr);
    AVMenuAddMenuItem(ext, item, APPEND_MENUITEM);
    // Drops the references taken by AVMenuItemNew and the Acquire call, after the menu has
    // received the item.
    AVMenuItemRelease(item);
    AVMenuRelease(ext);

    // An existing toolbar of this name is reused, so a second one is not created.
    AVToolBar tb = AVAppGetToolBarByName("FPTest:Bar");
    if (!tb)
        tb = AVToolBarNew("FPTest:Bar", "FP Test");
    AVToolButton b = AVToolButtonNew(ASAtomFromString("FPTest:Button"), nullptr, false, false);
    AVToolButtonSetExecuteProc(b, cb(&buttonExecute), nullptr);
    AVToolButtonSetComputeEnabledProc(b, cb(&menuEnabled), nullptr);
    AVToolButtonSetLabelText(b, ASTextFromScriptText("Test", kASEUnicodeScript), 100);
    AVToolButtonSetHelpText(b, "FP Test button");
    AVToolBarAddButton(tb, b, false, nullptr);
    logLine("menus built");
}

// ---- A tool that records clicks, drags and keys ----
ASAtom toolType(AVTool) {
    return ASAtomFromString("FPTest:Tool");
}
// Follows a whole drag inside one call: it polls until the button is released, then logs a single
// line with the press, the number of moves and the release point. Flags and held modifiers are
// read before the loop, so they describe the press.
ASBool toolClick(AVTool, AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags,
                 ASInt16 clickNo) {
    // The keys asked while the click is handled, as a tool's Shift-click reads them.
    std::string s = "click " + std::to_string(x) + " " + std::to_string(y) + " flags " +
                    std::to_string(flags) + " held " + std::to_string(AVSysGetModifiers()) + " n " +
                    std::to_string(clickNo);
    int moves = 0;
    AVDevCoord lx = x, ly = y;
    while (AVSysMouseIsStillDown()) {
        AVDevCoord mx, my;
        AVPageViewGetMousePosition(pv, &mx, &my);
        // Counts changes of position, not polls. Pressed at 10,10 and then seen at 12,10, 12,10
        // and 15,10, the drag has 2 moves.
        if (mx != lx || my != ly) {
            ++moves;
            lx = mx;
            ly = my;
        }
    }
    // Read again after the release, since the pointer may have moved after the last poll.
    AVPageViewGetMousePosition(pv, &lx, &ly);
    logLine(s + " moves " + std::to_string(moves) + " up " + std::to_string(lx) + " " +
            std::to_string(ly));
    return true;
}
ASBool toolKey(AVTool, ASUns16 key, AVFlagBits16 flags) {
    logLine("key " + std::to_string(key) + " flags " + std::to_string(flags));
    return true;
}
ASBool toolCursor(AVTool, AVPageView, AVDevCoord x, AVDevCoord y) {
    logLine("tool-cursor " + std::to_string(x) + " " + std::to_string(y));
    return true;
}
void toolActivate(AVTool, ASBool) {
    logLine("tool-activate");
}
void toolDeactivate(AVTool) {
    logLine("tool-deactivate");
}
// Filled by position, so the order must follow the members of _t_AVTool; null slots are procedures
// this tool does not supply. It is static because init registers its address and
// fpTestActivateTool passes the same address again.
_t_AVTool gTool{sizeof(_t_AVTool), &toolActivate, &toolDeactivate, &toolClick, &toolCursor,
                &toolKey,          &toolType,     nullptr,         nullptr,    nullptr};

// ---- Page-view event handlers: two of each kind; gHandled's bits say which answer handled
// (bit 0 the first, bit 1 the second) ----
unsigned gHandled = 0;
// Slot 2 * k + i holds the callback for event kind k and handler i, kept so that unregistering can
// pass the same callback that was registered.
ASCallback gHandlerCbs[8] = {};
// Tags passed as client data to tell the two handlers apart. They are compared, never
// dereferenced.
void* const kFirst = reinterpret_cast<void*>(1);
void* const kSecond = reinterpret_cast<void*>(2);

// With gHandled at 2 the first handler answers false and the second true; at 3 both answer true. A
// tag other than kFirst counts as the second.
bool handledBy(void* which) {
    return (gHandled & (which == kFirst ? 1u : 2u)) != 0;
}
std::string who(void* which) {
    return which == kFirst ? "h1" : "h2";
}
ASBool pvClick(AVPageView, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16 n, void* which) {
    logLine(who(which) + " click " + std::to_string(x) + " " + std::to_string(y) + " flags " +
            std::to_string(flags) + " n " + std::to_string(n));
    return handledBy(which);
}
ASBool pvRightClick(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16,
                    void* which) {
    // Left to the host where an annotation lies under the point.
    if (AVPageViewIsAnnotAtPoint(pv, x, y, nullptr)) {
        logLine(who(which) + " right-click on annotation");
        // Declines whatever gHandled says, unlike the other paths.
        return false;
    }
    logLine(who(which) + " right-click " + std::to_string(x) + " " + std::to_string(y) + " flags " +
            std::to_string(flags));
    return handledBy(which);
}
ASBool pvCursor(AVPageView, AVDevCoord x, AVDevCoord y, void* which) {
    logLine(who(which) + " cursor " + std::to_string(x) + " " + std::to_string(y));
    return handledBy(which);
}
ASBool pvKey(AVPageView, ASUns16 key, AVFlagBits16 flags, void* which) {
    logLine(who(which) + " key " + std::to_string(key) + " flags " + std::to_string(flags));
    return handledBy(which);
}

// ---- Idle procedures ----
int gIdleCount = 0;
// Created by the first fpTestStartIdle after setup and then reused, because unregistering needs
// the same callback.
ASCallback gIdleCb = nullptr;
// The client data chooses the mode: null keeps the procedure running until fpTestStopIdle,
// anything else makes it count once and remove itself.
void idleProc(void* data) {
    ++gIdleCount;
    if (data) // one-shot: unregister at once, as the real plug-in's deferred work does
        AVAppUnregisterIdleProc(gIdleCb, data);
}

// ---- A batch-sequence command: sets the document's Subject; fails documents whose page
// count equals the parameter "failPages"; takes away the empty folder "removeFolder" names
// while it works, as a run beside it that wrote nothing does ----
AVCommandHandlerRec gHandler;

// Gives a new command its default parameters: no page count to refuse and no folder to remove.
void cmdCreated(AVCommand cmd) {
    ASCab params = ASCabNew();
    ASCabPutInt(params, "failPages", 0);
    // Allocated with ASmalloc rather than passed as a literal, because the cabinet takes the
    // string over.
    char* none = static_cast<char*>(ASmalloc(1));
    none[0] = '\0';
    ASCabPutString(params, "removeFolder", none); // the cabinet owns it
    AVCommandSetParams(cmd, params);
    ASCabDestroy(params);
}
AVCommandStatus cmdSetParams(AVCommand cmd, ASCab params) {
    // A missing "failPages" is accepted, since cmdWork reads it as 0; one of another type is
    // refused.
    if (ASCabKnown(params, "failPages") && ASCabGetType(params, "failPages") != kASValueInteger)
        return kAVCommandInError;
    // Stores a duplicate, so the caller can destroy its own cabinet afterwards, as cmdCreated
    // does.
    AVCommandPutCab(cmd, "Params", ASCabDup(params));
    return kAVCommandReady;
}
AVCommandStatus cmdPreflight(AVCommand) {
    logLine("preflight-sequence");
    return kAVCommandReady;
}
AVCommandStatus cmdPostflight(AVCommand) {
    logLine("postflight-sequence");
    return kAVCommandReady;
}
// Reports progress, then decides on refusal before touching the document. With failPages at 3, a
// three-page document reports "refusing 3 pages" and keeps its Subject, while a four-page one gets
// "batched" and the note "pages 4".
AVCommandStatus cmdWork(AVCommand cmd) {
    PDDoc doc = AVCommandGetPDDoc(cmd);
    ASCab params = AVCommandGetCab(cmd, "Params", true);
    ASInt32 failPages = ASCabGetInt(params, "failPages", 0);
    ASInt32 pages = PDDocGetNumPages(doc);
    ASReportProc report = AVCommandGetReportProc(cmd);
    ASProgressMonitor mon = AVCommandGetProgressMonitor(cmd);
    // The monitor and the report procedure may each be null, and the work goes on without them.
    if (mon) {
        mon->setDuration(pages, cmd);
        mon->beginOperation(cmd);
        for (ASInt32 i = 1; i <= pages; ++i)
            mon->setCurrValue(i, cmd);
        mon->endOperation(cmd);
    }
    if (pages == failPages) {
        if (report) {
            ASText t = ASTextFromScriptText(
                ("refusing " + std::to_string(pages) + " pages").c_str(), kASEUnicodeScript);
            report(kASReportError, 0, t, cmd);
            ASTextDestroy(t);
        }
        return kAVCommandInError;
    }
    const char* removeFolder = ASCabGetString(params, "removeFolder");
    // The default empty string means no folder. On a directory std::remove succeeds when it is
    // empty; one with files in it stays, and the result is ignored.
    if (removeFolder && *removeFolder)
        std::remove(removeFolder);
    PDDocSetInfo(doc, "Subject", "batched", 7);
    if (report) {
        ASText t =
            ASTextFromScriptText(("pages " + std::to_string(pages)).c_str(), kASEUnicodeScript);
        report(kASReportNote, 0, t, cmd);
        ASTextDestroy(t);
    }
    return kAVCommandDone;
}
// Looks the name up first so that a command already registered is not registered twice.
void cmdRegister(ASAtom name, AVCommandHandler) {
    if (!AVAppFindGlobalCommandByName(name))
        if (AVCommand c = AVCommandNew(name))
            AVAppRegisterGlobalCommand(c);
}

// Pairs each notification with its logger. The loggers differ in signature, so the array holds
// them as HFTEntry and each must match what its selector delivers.
ASBool importReplaceAndRegister() {
    struct {
        NSelector sel;
        HFTEntry proc;
    } const notes[] = {
        {AVAppDidInitializeNSEL, reinterpret_cast<HFTEntry>(&onInit)},
        {AVAppWillQuitNSEL, reinterpret_cast<HFTEntry>(&onWillQuit)},
        {AVDocDidActivateNSEL, reinterpret_cast<HFTEntry>(&onDocActivated)},
        {AVDocDidOpenNSEL, reinterpret_cast<HFTEntry>(&onDocOpened)},
        {AVDocWillCloseFinalNSEL, reinterpret_cast<HFTEntry>(&onDocWillCloseFinal)},
        {AVDocWillCloseNSEL, reinterpret_cast<HFTEntry>(&onDocWillClose)},
        {AVDocDidCloseNSEL, reinterpret_cast<HFTEntry>(&onDocReleased)},
        {AVPageViewDidChangeNSEL, reinterpret_cast<HFTEntry>(&onPageViewChanged)},
        {PDDocDidChangePagesNSEL, reinterpret_cast<HFTEntry>(&onPagesChanged)},
        {PDPageContentsDidChangeNSEL, reinterpret_cast<HFTEntry>(&onContentsChanged)},
        {PDDocWillCloseNSEL, reinterpret_cast<HFTEntry>(&onPDWillClose)},
        {AVAppAllInternalDocsWillCloseNSEL, reinterpret_cast<HFTEntry>(&onAllInternalClose)},
        {PDDocDidCloseNSEL, reinterpret_cast<HFTEntry>(&onPDDidClose)},
        {AVAppActiveToolDidChangeNSEL, reinterpret_cast<HFTEntry>(&onToolChanged)},
    };
    for (auto& n : notes)
        AVAppRegisterNotification(n.sel, gExtensionID, ASCallbackCreate(gExtensionID, n.proc),
                                  nullptr);
    // The entry stays replaceable, so another replacement can still be put over this one.
    HFTReplaceEntry(gAcroViewHFT, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams),
                    reinterpret_cast<HFTEntry>(&openReplacement), gExtensionID,
                    HFTEntryReplaceable);
    return true;
}

ASBool init() {
    AVAppRegisterNotification(AVAppDidInitializeNSEL, gExtensionID, cb(&buildMenus), nullptr);
    AVAppRegisterTool(&gTool);
    // Clears the record so that slots not assigned below are null. The record is global because
    // the host is given its address.
    gHandler = AVCommandHandlerRec{};
    gHandler.size = sizeof gHandler;
    gHandler.RegisterCommands = cb(&cmdRegister);
    gHandler.CreateCommand = cb(&cmdCreated);
    gHandler.SetParams = cb(&cmdSetParams);
    gHandler.Work = cb(&cmdWork);
    gHandler.PreflightSequence = cb(&cmdPreflight);
    gHandler.PostflightSequence = cb(&cmdPostflight);
    AVCommandRegisterCommandHandler(ASAtomFromString("FPTEST_BATCH"), &gHandler);
    logLine("init");
    return true;
}

ASBool unload() {
    logLine("unload");
    return true;
}

// Fills the export step of the handshake; there are no tables to offer, and true reports success.
ASBool exportNothing() {
    return true;
}

ASBool handshake(ASUns32, void* data) {
    auto* hs = static_cast<PIHandshakeData*>(data);
    hs->extensionName = ASAtomFromString("FPTest:ViewPlugin");
    hs->exportHFTsCallback = cb(&exportNothing);
    hs->importReplaceAndRegisterCallback = cb(&importReplaceAndRegister);
    hs->initCallback = cb(&init);
    hs->unloadCallback = cb(&unload);
    return true;
}

ASBool setup(ASUns32, void* data) {
    auto* s = static_cast<PISetupData*>(data);
    // The module stays loaded between the tests' hosts: start afresh with each host.
    gLog.clear();
    gHandled = 0;
    gIdleCb = nullptr;
    gIdleCount = 0;
    // The ID and the core table must be set before the first bind or cb below, which depend on
    // them.
    gExtensionID = s->extensionID;
    gCoreHFT = s->coreHFT;
// Pastes the prefix into the global names: AcroView fills gAcroViewHFT and gAcroViewVersion. The
// return leaves setup itself, so the first table that cannot be had fails the load before the
// handshake callback is set.
#define FP_BIND(Prefix, name, entries)                                                             \
    if (!(g##Prefix##HFT = bind(name, 0x60000, &g##Prefix##Version)))                              \
        return false;
    FP_ALL_TABLES(FP_BIND)
#undef FP_BIND
    s->handshakeCallback = cb(&handshake);
    return true;
}

} // namespace

// The first call from the host, made before any table is bound, so it just stores the main window,
// if given, and hands back the version and setup.
FP_EXPORT ASBool PlugInMain(ASUns32, ASUns32* handshakeVersion, void** setupProc,
                            void* windowData) {
    if (auto* wd = static_cast<PIHostWindowData*>(windowData))
        gHostMainWindow = wd->mainWindow;
    *handshakeVersion = HANDSHAKE_V0200;
    *setupProc = reinterpret_cast<void*>(&setup);
    return true;
}

// Points into the live log: copy the text before another event is logged or the log is cleared.
FP_EXPORT const char* fpTestLog() {
    return gLog.c_str();
}
FP_EXPORT void fpTestClearLog() {
    gLog.clear();
}
// Needs init to have run, which registers the tool.
FP_EXPORT void fpTestActivateTool() {
    AVAppSetActiveTool(&gTool, true);
}
FP_EXPORT void fpTestStartIdle(ASUns32 period, void* clientData) {
    if (!gIdleCb)
        gIdleCb = cb(&idleProc);
    AVAppRegisterIdleProc(gIdleCb, clientData, period);
}
// Pass the same client data as to fpTestStartIdle, since the callback and its data together name
// the registration.
FP_EXPORT void fpTestStopIdle(void* clientData) {
    AVAppUnregisterIdleProc(gIdleCb, clientData);
}
FP_EXPORT int fpTestIdleCount() {
    return gIdleCount;
}
// The mask holds for later events until it is set again or setup clears it.
FP_EXPORT void fpTestSetHandled(unsigned mask) {
    gHandled = mask;
}
// Registers two handlers for each of four event kinds, the first before the second. Pair it with
// fpTestUnregisterPageViewHandlers before calling it again, because a new call overwrites the
// stored callbacks.
FP_EXPORT void fpTestRegisterPageViewHandlers() {
    HFTEntry procs[4] = {reinterpret_cast<HFTEntry>(&pvClick),
                         reinterpret_cast<HFTEntry>(&pvRightClick),
                         reinterpret_cast<HFTEntry>(&pvCursor), reinterpret_cast<HFTEntry>(&pvKey)};
    // Must keep the order of procs, as k indexes both: k = 2 is the cursor in each, and its second
    // handler goes to slot 5.
    void (*reg[4])(ASCallback, void*) = {
        &AVAppRegisterForPageViewClicks, &AVAppRegisterForPageViewRightClicks,
        &AVAppRegisterForPageViewAdjustCursor, &AVAppRegisterForPageViewKeyDown};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 2; ++i) {
            gHandlerCbs[2 * k + i] = ASCallbackCreate(gExtensionID, procs[k]);
            reg[k](gHandlerCbs[2 * k + i], i == 0 ? kFirst : kSecond);
        }
}
FP_EXPORT void fpTestUnregisterPageViewHandlers() {
    // The same order of kinds as in registration, so that slot and tag match what was registered.
    void (*unreg[4])(ASCallback, void*) = {
        &AVAppUnregisterForPageViewClicks, &AVAppUnregisterForPageViewRightClicks,
        &AVAppUnregisterForPageViewAdjustCursor, &AVAppUnregisterForPageViewKeyDown};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 2; ++i)
            unreg[k](gHandlerCbs[2 * k + i], i == 0 ? kFirst : kSecond);
}
