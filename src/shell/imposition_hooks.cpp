// Imposition editor hooks: notifications, deferred page changes, menus, button and commands.
#include "shell/imposition_hooks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/tool_factories.h"
#include "infra/dbg_client.h"
#include "shell/file_open_hook.h"
#include "shell/plugin_windows.h"
#include "toolui/host_menus.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

struct Registered {
    NSelector selector;
    ASCallback proc;
};
std::vector<Registered> g_registered;
std::vector<AVMenuItem> g_impositionItems;
AVMenuItem g_editorItem = nullptr;
ASCallback g_idlePages = nullptr, g_idleJob = nullptr;
// Client data of the idle procedures still registered, so that each is registered once and
// none outlives the plug-in.
std::vector<void*> g_pendingPages, g_pendingJobs;

void forget(std::vector<void*>& pending, void* data) {
    pending.erase(std::remove(pending.begin(), pending.end(), data), pending.end());
}

void idleAfterPagesDidChange(void* clientData) {
    DBG_TRACE_SCOPE("IdleAfterPagesDidChangeTOX");
    if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks()) {
        auto doc = static_cast<PDDoc>(clientData);
        // The job may have closed in between: ask again before acting.
        if (hooks->HasJobFor(doc))
            hooks->OnPagesDidChange(doc);
    }
    forget(g_pendingPages, clientData);
    AVAppUnregisterIdleProc(g_idlePages, clientData);
}

void idleAfterOpenJobTicket(void* clientData) {
    DBG_TRACE_SCOPE("IdleAfterOpenJobTOX");
    DBG_TRACE(DBG::LEVEL_TEST, "IdleAfterOpenJobTOX", "IdleAfterOpenJobTOX");
    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    if (hooks && clientData && hooks->IsJobOpen(clientData))
        hooks->ShowJob(clientData);
    forget(g_pendingJobs, clientData);
    AVAppUnregisterIdleProc(g_idleJob, clientData);
}

void schedulePagesDidChange(PDDoc doc) {
    if (!g_idlePages)
        g_idlePages = ASCallbackCreateProto(idleAfterPagesDidChange);
    if (std::find(g_pendingPages.begin(), g_pendingPages.end(), doc) != g_pendingPages.end())
        return;
    g_pendingPages.push_back(doc);
    AVAppRegisterIdleProc(g_idlePages, doc, 60);
}

void onPDDocDidClose(PDDoc doc, void*) {
    DBG_TRACE_SCOPE("OnPDDocDidCloseTOX");
    if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks())
        hooks->OnPDDocDidClose(doc);
}

void onAllInternalDocsWillClose(void*) {
    DBG_TRACE_SCOPE("OnAVAppWillCloseAllInternalDocsTOX");
    if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks())
        hooks->OnAllDocsWillClose();
}

void onPDDocWillClose(PDDoc, void*) {
    DBG_TRACE_SCOPE("OnPDDocWillClose");
}

void onPageViewDidChange(AVPageView view, ASInt16 how, void*) {
    DBG_TRACE_SCOPE("OnAVPageViewDidChange");
    if (!(how & 2))
        return;
    if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks())
        hooks->OnPageViewChanged(view, AVPageViewGetPageNum(view) + 1);
}

void onPagesDidChange(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32, void*) {
    DBG_TRACE_SCOPE("OnPDDocDidChangePagesTOX");
    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    if (!hooks || !hooks->HasJobFor(doc))
        return;
    static const char* const kMessages[] = {"PDDocDidChangePages/Insert from=",
                                            "PDDocDidChangePages/Delete=",
                                            nullptr,
                                            "PDDocDidChangePages/Move=",
                                            "PDDocDidChangePages/Rotate=",
                                            "PDDocDidChangePages/Crop=",
                                            "PDDocDidChangePages/Add Resource=",
                                            "PDDocDidChangePages/Remove Resource=",
                                            "PDDocDidChangePages/Add Contents=",
                                            "PDDocDidChangePages/Remove Contents=",
                                            "PDDocDidChangePages/Set Media Box=",
                                            "PDDocDidChangePages/Set Bleed Box=",
                                            "PDDocDidChangePages/Set Trim Box=",
                                            "PDDocDidChangePages/Set Art Box="};
    if (op >= 0 && op < 14 && kMessages[op])
        DBG_TRACE(DBG::LEVEL_TEST, "OnPDDocDidChangePagesTOX",
                  DBG::narrow(kMessages[op]) << from << " to=" << to);
    schedulePagesDidChange(doc);
}

void onPageContentsDidChange(PDPage page, void*) {
    DBG_TRACE_SCOPE("OnPDPageContentsDidChangeTOX");
    PDDoc doc = PDPageGetDoc(page);
    if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks(); hooks && hooks->HasJobFor(doc))
        schedulePagesDidChange(doc);
}

void runJobCommand(int kind) {
    PluginWindows* windows = GetPluginWindows();
    wxWindow* frame = windows ? windows->Frame() : nullptr;
    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    if (!hooks) {
        ReportToolNotInstalled("IDS_TOXNAME");
        return;
    }
    void* job = nullptr;
    if (kind == 0)
        job = hooks->OnOpenNewJob(frame, nullptr, -1);
    else if (kind == 1 || kind == 2)
        job = hooks->OnOpenNewJob(frame, AVAppGetActiveDoc(), kind == 1 ? 1 : 0);
    else
        job = hooks->OnOpenJT(frame);
    if (!job || std::find(g_pendingJobs.begin(), g_pendingJobs.end(), job) != g_pendingJobs.end())
        return;
    if (!g_idleJob)
        g_idleJob = ASCallbackCreateProto(idleAfterOpenJobTicket);
    g_pendingJobs.push_back(job);
    AVAppRegisterIdleProc(g_idleJob, job, 30);
}

void newImpositionJob(void*) {
    runJobCommand(0);
}
void assignLayout(void*) {
    runJobCommand(1);
}
void assignStdLayout(void*) {
    runJobCommand(2);
}
void openLayout(void*) {
    runJobCommand(3);
}
ASBool canOpenJT(void*) {
    DBG_TRACE_SCOPE("canOpenJT");
    return true;
}
ASBool alwaysOnForJobs(void*) {
    return true;
}
ASBool neverOn(void*) {
    return false;
}

template <typename Proc>
void registerOne(NSelector selector, Proc proc) {
    ASCallback cb = ASCallbackCreateProto(proc);
    AVAppRegisterNotification(selector, gExtensionID, cb, nullptr);
    g_registered.push_back({selector, cb});
}

void addImpositionItem(AVMenu menu, const char* titleKey, const char* name, AVExecuteProc execute,
                       AVComputeEnabledProc enabled) {
    AVMenuItem item = AVMenuItemNew(AppText(titleKey).c_str(), name, nullptr, false, NO_SHORTCUT, 0,
                                    nullptr, gExtensionID);
    AVMenuItemSetExecuteProc(item, ASCallbackCreateProto(execute), nullptr);
    if (enabled)
        AVMenuItemSetComputeEnabledProc(item, ASCallbackCreateProto(enabled), nullptr);
    AVMenuAddMenuItem(menu, item, APPEND_MENUITEM);
    g_impositionItems.push_back(item);
}

} // namespace

void RegisterShellNotifications() {
    if (!g_registered.empty())
        return;
    registerOne(PDDocDidCloseNSEL, onPDDocDidClose);
    registerOne(AVAppAllInternalDocsWillCloseNSEL, onAllInternalDocsWillClose);
    registerOne(PDDocWillCloseNSEL, onPDDocWillClose);
    registerOne(AVPageViewDidChangeNSEL, onPageViewDidChange);
    registerOne(PDDocDidChangePagesNSEL, onPagesDidChange);
    registerOne(PDPageContentsDidChangeNSEL, onPageContentsDidChange);
}

void UnregisterShellNotifications() {
    // Deferred work of the imposition editor goes with the notifications that scheduled it.
    for (void* doc : g_pendingPages)
        AVAppUnregisterIdleProc(g_idlePages, doc);
    g_pendingPages.clear();
    for (void* job : g_pendingJobs)
        AVAppUnregisterIdleProc(g_idleJob, job);
    g_pendingJobs.clear();
    for (const Registered& r : g_registered) {
        AVAppUnregisterNotification(r.selector, gExtensionID, r.proc, nullptr);
        ASCallbackDestroy(r.proc);
    }
    g_registered.clear();
}

void AddImpositionEditorMenus() {
    g_impositionItems.clear();
    if (!AVAppGetMenubar())
        return;
    AVMenu sub = AVMenuNew("", "KRVS:ImpositionEditor21", gExtensionID);
    addImpositionItem(sub, "IDS_MN_IMPOVIEW", "KRVS:NewLayout21", newImpositionJob, alwaysOnForJobs);
    addImpositionItem(sub, "IDS_MN_ASSIGNJT", "KRVS:AssignLayout21", assignLayout,
                      HasActiveDocument);
    addImpositionItem(sub, "IDS_MN_ASSIGNSTDJT", "KRVS:AssignStdLayout21", assignStdLayout,
                      HasActiveDocument);
    addImpositionItem(sub, "IDS_MN_OPENJT", "KRVS:OpenLayout21", openLayout, canOpenJT);
    AVMenu family = GetFamilySubmenu();
    ASInt32 p = -1;
    if (AVMenuItem item = FindMenuItem(family, "KRVS:Folioprep21", &p))
        AVMenuItemRelease(item);
    ASInt32 b = -1;
    if (AVMenuItem item = FindMenuItem(family, "KRVS:BarcodeEditor21", &b)) {
        if (b >= 0)
            p = b;
        AVMenuItemRelease(item);
    }
    g_editorItem = AVMenuItemNew(AppText("IDS_TOXNAME").c_str(), "KRVS:ImpositionEditor21", sub,
                                 false, NO_SHORTCUT, 0, nullptr, gExtensionID);
    AVMenuAddMenuItem(family, g_editorItem, p + 1);
    AVMenuRelease(sub);
    if (family)
        AVMenuRelease(family);

    AVToolBar toolbar = GetFamilyToolbar();
    if (!toolbar)
        toolbar = CreateFamilyToolbar();
    AVToolButton anchor = FindToolButton(toolbar, "KRVS:PageAssemble21");
    if (!anchor)
        anchor = FindToolButton(toolbar, "KRVS:Folioprep21");
    // Before the anchor; at the start without one.
    std::string title = AppText("IDS_TOXNAME");
    AddToolButton(toolbar, "KRVS:ImpositionEditor21", title, title, "ImpositionEditor.png",
                  ButtonPlace::Before, anchor, assignLayout, HasActiveDocument, neverOn, nullptr,
                  nullptr);
}

ASBool PluginUnloadTOX() {
    DBG_TRACE_SCOPE("PluginUnloadTOX");
    for (AVMenuItem item : g_impositionItems) {
        AVMenuItemRemove(item);
        AVMenuItemRelease(item);
    }
    g_impositionItems.clear();
    if (g_editorItem) {
        AVMenuItemRemove(g_editorItem);
        AVMenuItemRelease(g_editorItem);
        g_editorItem = nullptr;
    }
    RemoveFileOpenHook();
    if (const LayoutPagesProcs* procs = GetLayoutPagesProcs())
        procs->destroy();
    if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks())
        hooks->Exit();
    return true;
}
