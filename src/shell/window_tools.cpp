// Window tools: menu items, buttons, launchers through the tools' frame factories.
#include "shell/window_tools.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/language.h"
#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "shell/imposition_hooks.h"
#include "shell/main_menu.h"
#include "toolui/acrobat_frame.h"
#include "toolui/app_text_wx.h"
#include "toolui/base_frame.h"
#include "toolui/host_menus.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Gives each window tool a menu item and a toolbar button and opens its window through the factory
// that GetToolFrameFactory returns. The tool's number travels through the host as client data;
// launchProc unpacks it, and LaunchWindowTool either brings up the existing frame or closes other
// tools' frames and creates a new one. Deferred launches go through RegisterOneShotIdle, which
// lists them in g_pendingLaunches until their idle procedure has run. InitAddons must build the
// shared state before it adds the menus, because a menu command can create frames; ExitAddons
// stops the idle procedures first and frees the shared state after the factories have ended.
struct ToolEntry {
    WindowTool tool;
    const char* menuName;
    const char* titleKey;
    const char* buttonName;
    const char* icon;
};
// LaunchWindowTool indexes this table by tool value and AddWindowToolMenus by loop counter, so the
// rows must stand in the order of the WindowTool values. The enabled array in AddWindowToolMenus
// follows the same order.
const ToolEntry kToolEntries[kWindowToolCount] = {
    {kToolPageAssembly, "KRVS:PageAssMenu21", "IDS_PANAME", "KRVS:PageAssemble21",
     "PageAssembler.png"},
    {kToolBarcodeEditor, "KRVS:BarcodeMenu21", "IDS_BCENAME", "KRVS:BarcodeEditor21",
     "BarcodeEditor.png"},
    {kToolCompare, "KRVS:PDFCompareMenu21", "IDS_CMPNAME", "KRVS:PDFCompare21", "PDFCompare.png"},
    {kToolRegisterControl, "KRVS:RegCtrlMenu21", "IDS_SKNAME", "KRVS:RegisterCtrl21",
     "T24_RegControl.png"},
    {kToolVersioning, "KRVS:Versioning21", "IDS_LIC_Versioning_KRVS", "KRVS:Versioning21",
     "Versioning.png"},
    {kToolVarnish3D, "KRVS:PDF3DViewMenu21", "IDS_VVNAME", "KRVS:PDF3DView21", "VarnishViewer.png"},
    {kToolDocAssembly, "KRVS:DocAssMenu21", "IDS_DANAME", "KRVS:DocAssemble21", "DocAssembler.png"},
};

std::vector<AVMenuItem> g_toolItems;
// Each callback is created on first use and then kept, because the host needs the same callback
// and client data to unregister an idle procedure.
ASCallback g_idleBarcode = nullptr, g_idleCompare = nullptr, g_idleAfterOpen = nullptr;
// Launches still waiting for their idle procedure (procedure, document).
std::vector<std::pair<ASCallback, void*>> g_pendingLaunches;

// The tool's number itself is stored in the pointer, so there is nothing to allocate or free;
// toolOf reverses the cast.
void* toolData(WindowTool tool) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(tool));
}
WindowTool toolOf(void* data) {
    return static_cast<WindowTool>(reinterpret_cast<intptr_t>(data));
}

void launchProc(void* data) {
    // The host calls this procedure, so a standard exception is logged here instead of passing
    // into the host's code.
    try {
        LaunchWindowTool(toolOf(data), nullptr);
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "LaunchWindowTool", DBG::narrow(e.what()));
    }
}

ASBool frameMarked(void* data) {
    ToolFrameFactory* f = GetToolFrameFactory(toolOf(data));
    AVDoc doc = AVAppGetActiveDoc();
    // Without an active document only kToolDocAssembly can be marked; its frame is then looked up
    // under a null document.
    if (!f || (!doc && toolOf(data) != kToolDocAssembly))
        return false;
    wxWindow* frame = f->FindFrameByPDDoc(doc ? AVDocGetPDDoc(doc) : nullptr);
    // A BaseFrame answers for itself; for another kind of window the factory is asked. showFrame
    // and closeFrame make the same distinction.
    if (auto* base = dynamic_cast<BaseFrame*>(frame))
        return base->IsHostToolActive();
    return frame && f->IsFrameActive(frame);
}

ASBool alwaysOn(void*) {
    return true;
}

ASBool enumOne(AVDoc doc, void* clientData) {
    auto* want = static_cast<std::pair<AVDoc, bool>*>(clientData);
    if (doc == want->first) {
        want->second = true;
        // Returning false ends the host's enumeration as soon as the document is found.
        return false;
    }
    return true;
}

// The parameter self is the callback the host knows this launch by; together with clientData it
// finds the pending entry and ends the registration.
void idleLaunch(WindowTool tool, ASCallback self, void* clientData) {
    AVDoc doc = static_cast<AVDoc>(clientData);
    // The document may have closed since the launch was asked for.
    auto pending = std::find(g_pendingLaunches.begin(), g_pendingLaunches.end(),
                             std::make_pair(self, clientData));
    if (pending != g_pendingLaunches.end())
        g_pendingLaunches.erase(pending);
    try {
        if (IsOpenDocument(doc))
            LaunchWindowTool(tool, doc);
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "LaunchWindowTool", DBG::narrow(e.what()));
    }
    // This is reached also when the document has closed or the launch threw a standard exception.
    // Without it the host would go on calling the procedure.
    AVAppUnregisterIdleProc(self, clientData);
}

void idleLaunchBarcode(void* clientData) {
    idleLaunch(kToolBarcodeEditor, g_idleBarcode, clientData);
}
void idleLaunchCompare(void* clientData) {
    idleLaunch(kToolCompare, g_idleCompare, clientData);
}

void showFrame(ToolFrameFactory* factory, wxWindow* frame) {
    if (auto* base = dynamic_cast<BaseFrame*>(frame))
        base->ShowFrame();
    else
        factory->ShowFrame(frame);
}

void closeFrame(ToolFrameFactory* factory, wxWindow* frame) {
    if (auto* base = dynamic_cast<BaseFrame*>(frame))
        base->CloseFrame();
    else
        factory->CloseFrame(frame);
}

// The new barcode frame's refresh; the idle procedure carries the frame's id, so a frame closed
// in between is simply not found.
void idleAfterOpenJob(void* clientData) {
    DBG_TRACE_SCOPE("IdleAfterOpenJob");
    DBG_TRACE(DBG::LEVEL_TEST, "IdleAfterOpenJob", "IdleAfterOpenJob");
    auto pending = std::find(g_pendingLaunches.begin(), g_pendingLaunches.end(),
                             std::make_pair(g_idleAfterOpen, clientData));
    if (pending != g_pendingLaunches.end())
        g_pendingLaunches.erase(pending);
    // Reverses the cast in LaunchWindowTool, which passes the frame's id as a pointer-sized value.
    auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(clientData));
    if (BaseFrame* frame = BaseFrame::FromId(id); frame && !frame->IsShutDown())
        if (ToolFrameFactory* f = GetToolFrameFactory(kToolBarcodeEditor))
            f->RefreshAfterOpen(frame);
    AVAppUnregisterIdleProc(g_idleAfterOpen, clientData);
}

bool anyFrameOpen() {
    // Only these four tools hold back a scheduled launch; an open frame of one of the other three
    // does not.
    for (WindowTool t : {kToolBarcodeEditor, kToolCompare, kToolRegisterControl, kToolPageAssembly})
        if (ToolFrameFactory* f = GetToolFrameFactory(t); f && f->HasFrames())
            return true;
    return false;
}

} // namespace

bool IsOpenDocument(AVDoc doc) {
    if (!doc)
        return false;
    // The callback is created once and reused by later calls, instead of a new one for each check.
    static ASCallback proc = ASCallbackCreateProto(enumOne);
    std::pair<AVDoc, bool> want{doc, false};
    // The handle is only compared with those of the open documents and never dereferenced, so a
    // handle whose document has closed can be passed in.
    AVAppEnumDocs(proc, &want);
    return want.second;
}

void ShowToolNotInstalled(const std::string& name) {
    if (!GetAcrobatFrame())
        return;
    wxString text = wxString::FromUTF8(name) + ": " + AppWxText("IDS_TOOL_NOT_INSTALLED");
    // Modeless: the host's loop goes on while the note is shown.
    auto* note = new wxDialog(GetAcrobatFrame(), wxID_ANY, kProductTitle);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(note, wxID_ANY, text), 0, wxALL, 16);
    sizer->Add(note->CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 8);
    note->SetSizerAndFit(sizer);
    // Nobody waits for a modeless dialog, so it has to end itself: both the OK button and the
    // close box call Destroy, which lets wxWidgets delete it once its events are done.
    note->Bind(
        wxEVT_BUTTON, [note](wxCommandEvent&) { note->Destroy(); }, wxID_OK);
    note->Bind(wxEVT_CLOSE_WINDOW, [note](wxCloseEvent&) { note->Destroy(); });
    note->Show();
}

ASBool HasActiveMultiPageDocument(void*) {
    AVDoc doc = AVAppGetActiveDoc();
    // A document with one page gives false, which disables the kToolRegisterControl menu item and
    // button.
    return doc && PDDocGetNumPages(AVDocGetPDDoc(doc)) > 1;
}

void CloseOtherToolFrames(PDDoc pd) {
    for (WindowTool t : {kToolCompare, kToolBarcodeEditor, kToolPageAssembly, kToolRegisterControl,
                         kToolVersioning, kToolVarnish3D}) {
        if (ToolFrameFactory* f = GetToolFrameFactory(t))
            if (wxWindow* frame = f->FindFrameByPDDoc(pd))
                closeFrame(f, frame);
    }
    // This frame is looked up under a null document, not under pd, so the document passed in plays
    // no part in whether it is closed.
    if (ToolFrameFactory* f = GetToolFrameFactory(kToolDocAssembly))
        if (wxWindow* frame = f->FindFrameByPDDoc(nullptr))
            closeFrame(f, frame);
}

void LaunchWindowTool(WindowTool tool, AVDoc doc) {
    ToolFrameFactory* factory = GetToolFrameFactory(tool);
    if (!factory) {
        ReportToolNotInstalled(kToolEntries[tool].titleKey);
        return;
    }
    // The menu and button commands pass null and so mean the active document; a deferred launch
    // names its own.
    if (!doc)
        doc = AVAppGetActiveDoc();
    // These two tools may start without a document; CreateFrame then receives null for both doc
    // and pd.
    if (!doc && tool != kToolDocAssembly && tool != kToolCompare)
        return;
    PDDoc pd = doc ? AVDocGetPDDoc(doc) : nullptr;
    wxBusyCursor busy;
    // A frame that already exists for this document is restored when minimized, else raised. No
    // second one is created, and the other tools' frames stay open.
    if (wxWindow* frame = factory->FindFrameByPDDoc(pd)) {
        if (frame->IsTopLevel() && static_cast<wxTopLevelWindow*>(frame)->IsIconized())
            static_cast<wxTopLevelWindow*>(frame)->Iconize(false);
        else
            frame->Raise();
        return;
    }
    // This has to follow the lookup above: it covers the requested tool as well, so running it
    // earlier would close the very frame that should be brought up.
    CloseOtherToolFrames(pd);
    wxWindow* frame = factory->CreateFrame(GetAcrobatFrame(), doc, pd);
    if (!frame)
        return;
    showFrame(factory, frame);
    auto* base = dynamic_cast<BaseFrame*>(frame);
    // Only a new barcode frame gets the later refresh, which idleAfterOpenJob carries out after
    // the frame has been shown.
    if (tool == kToolBarcodeEditor && base) {
        if (!g_idleAfterOpen)
            g_idleAfterOpen = ASCallbackCreateProto(idleAfterOpenJob);
        RegisterOneShotIdle(g_idleAfterOpen,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(base->id())), 30);
    }
}

// The first tool in this order that has frames and a help id wins. kToolDocAssembly comes last and
// is asked without checking for frames, so its id is the fallback when no other tool answers.
const char* GetActiveToolHelpId() {
    for (WindowTool t : {kToolCompare, kToolBarcodeEditor, kToolPageAssembly, kToolRegisterControl,
                         kToolVersioning, kToolVarnish3D}) {
        if (ToolFrameFactory* f = GetToolFrameFactory(t); f && f->HasFrames())
            if (const char* id = f->GetHelpId())
                return id;
    }
    if (ToolFrameFactory* f = GetToolFrameFactory(kToolDocAssembly))
        return f->GetHelpId();
    return nullptr;
}

void RegisterOneShotIdle(ASCallback proc, void* clientData, ASUns32 period) {
    auto key = std::make_pair(proc, clientData);
    // A pair that is already waiting is not registered twice, so two quick requests for one
    // document lead to one launch. Different documents make different pairs and each gets its own
    // run.
    if (std::find(g_pendingLaunches.begin(), g_pendingLaunches.end(), key) !=
        g_pendingLaunches.end())
        return;
    // The entry lets ExitAddons unregister whatever has not run yet. The procedure itself must
    // erase its pair and unregister, as idleLaunch does; nothing here does it on its behalf.
    g_pendingLaunches.push_back(key);
    AVAppRegisterIdleProc(proc, clientData, period);
}

// The request is dropped, not queued, while a frame of one of the tools in anyFrameOpen is open.
void ScheduleBarcodeLaunch(AVDoc doc) {
    if (anyFrameOpen())
        return;
    if (!g_idleBarcode)
        g_idleBarcode = ASCallbackCreateProto(idleLaunchBarcode);
    RegisterOneShotIdle(g_idleBarcode, doc, 30);
}

void ScheduleCompareLaunch(AVDoc doc) {
    if (anyFrameOpen())
        return;
    if (!g_idleCompare)
        g_idleCompare = ASCallbackCreateProto(idleLaunchCompare);
    RegisterOneShotIdle(g_idleCompare, doc, 30);
}

void AddWindowToolMenus() {
    g_toolItems.clear();
    AVMenubar bar = AVAppGetMenubar();
    if (!bar)
        return;
    AVMenu family = GetFamilySubmenu();
    if (!family)
        return;
    // The tools go directly behind this item: found at index 2, it puts them at 3, 4, 5 and so on.
    // With f still at -1 they start at index 0.
    ASInt32 f = -1;
    if (AVMenuItem item = FindMenuItem(family, "KRVS:Folioprep21", &f))
        AVMenuItemRelease(item);
    const AVComputeEnabledProc enabled[kWindowToolCount] = {
        HasActiveDocument, HasActiveDocument, HasActiveDocument, HasActiveMultiPageDocument,
        alwaysOn,          HasActiveDocument, alwaysOn};
    for (int i = 0; i < kWindowToolCount; ++i) {
        std::string title = AppText(kToolEntries[i].titleKey);
        // The first ampersand of this title is doubled for the menu, so "A & B" becomes "A && B".
        // The toolbar button below takes the text unchanged.
        if (i == kToolBarcodeEditor) {
            size_t amp = title.find('&');
            if (amp != std::string::npos)
                title = title.substr(0, amp) + "&" + title.substr(amp);
        }
        AVMenuItem item = AVMenuItemNew(title.c_str(), kToolEntries[i].menuName, nullptr, false,
                                        NO_SHORTCUT, 0, nullptr, gExtensionID);
        AVMenuItemSetExecuteProc(item, ASCallbackCreateProto(launchProc),
                                 toolData(kToolEntries[i].tool));
        AVMenuItemSetComputeEnabledProc(item, ASCallbackCreateProto(enabled[i]), nullptr);
        AVMenuItemSetComputeMarkedProc(item, ASCallbackCreateProto(frameMarked),
                                       toolData(kToolEntries[i].tool));
        AVMenuAddMenuItem(family, item, f + 1 + i);
        g_toolItems.push_back(item);
    }
    // Releases the reference to the submenu only after the last item has been added.
    AVMenuRelease(family);

    AVToolBar toolbar = GetFamilyToolbar();
    if (!toolbar)
        toolbar = CreateFamilyToolbar();
    // Buttons share the menu items' launch, enable and mark procedures, so both always show the
    // same state for a tool.
    auto button = [&](int i, ButtonPlace place, AVToolButton anchor) {
        std::string title = AppText(kToolEntries[i].titleKey);
        return AddToolButton(toolbar, kToolEntries[i].buttonName, title,
                             std::string(kProductTitle) + " - " + title, kToolEntries[i].icon,
                             place, anchor, launchProc, enabled[i], frameMarked,
                             toolData(kToolEntries[i].tool), toolData(kToolEntries[i].tool));
    };
    AVToolButton anchor = FindToolButton(toolbar, "KRVS:ImpositionEditor21");
    if (!anchor)
        anchor = FindToolButton(toolbar, "KRVS:Folioprep21");
    AVToolButton pa =
        button(kToolPageAssembly, anchor ? ButtonPlace::After : ButtonPlace::Before, anchor);
    // Each of these three is placed directly after pa, so the last one added stands nearest to it:
    // page assembly, barcode, compare, register control.
    button(kToolRegisterControl, ButtonPlace::After, pa);
    button(kToolCompare, ButtonPlace::After, pa);
    button(kToolBarcodeEditor, ButtonPlace::After, pa);
    AVToolButton vt = FindToolButton(toolbar, "KRVS:PDFVTCtrl21");
    // The same reversal applies here: kToolDocAssembly, added second, ends up between vt and
    // kToolVarnish3D.
    button(kToolVarnish3D, ButtonPlace::After, vt);
    button(kToolDocAssembly, ButtonPlace::After, vt);
    // The register control button was added above, so it is normally found and the versioning
    // button follows it; the lookups by name cover the case where it is not there.
    AVToolButton vAnchor = FindToolButton(toolbar, "KRVS:RegisterCtrl21");
    if (!vAnchor)
        vAnchor = FindToolButton(toolbar, "KRVS:Folioprep21");
    button(kToolVersioning, vAnchor ? ButtonPlace::After : ButtonPlace::Before, vAnchor);
}

// The view framework's settings and language table, for the tool windows.
void InitViewFramework() {
    QVXSystem& sys = QVXSystem::Instance();
    OSPath base;
    base.assign(ToolEnvironment::Get()->PluginFolder());
    sys.SetBasePath(base);
    sys.SetProductName(WStringOfMultiByte(kProductTitle));
    sys.SetProductVersion(L"Folioprep 21.00.018");
    sys.SetImagePath(OSPath(base, L"FPImages21"));
    sys.SetAppName(L"Editor");
    // Room for a three-letter code and its terminating zero. MapLanguageCode rewrites it in place,
    // so it must run before the code is used for the language and for loading the properties.
    char code[4] = {};
    AVAppGetLanguage(code);
    MapLanguageCode(code);
    sys.SetLanguage(code);
    QVXProperties::Instance().Load(WStringOfMultiByte(code));
}

namespace {
// The frames' help commands open the shell's help pages.
class ShellForToolFrames : public ToolFrameShell {
public:
    void ShowHelpPage(const char* helpId) override { ::ShowHelpPage(helpId); }
};
// BaseFrame is given the address of this object, so it has static lifetime; ExitAddons withdraws
// the pointer with SetShell(nullptr).
ShellForToolFrames g_shellForFrames;
} // namespace

ASBool InitAddons() {
    InitViewFramework();
    BaseFrame::CreateSharedState();
    BaseFrame::SetShell(&g_shellForFrames);
    AddWindowToolMenus();
    AddImpositionEditorMenus();
    return true;
}

ASBool ExitAddons() {
    for (const auto& [proc, data] : g_pendingLaunches)
        AVAppUnregisterIdleProc(proc, data);
    g_pendingLaunches.clear();
    PluginUnloadTOX();
    // Each item is taken out of the menu first, and then the reference held since AVMenuItemNew is
    // released.
    for (AVMenuItem item : g_toolItems) {
        AVMenuItemRemove(item);
        AVMenuItemRelease(item);
    }
    g_toolItems.clear();
    // The factories end while the shell and the shared frame state still exist, since closing
    // frames may need both.
    for (WindowTool t : {kToolBarcodeEditor, kToolCompare, kToolDocAssembly, kToolPageAssembly,
                         kToolRegisterControl, kToolVarnish3D, kToolVersioning})
        if (ToolFrameFactory* f = GetToolFrameFactory(t))
            f->Exit();
    BaseFrame::SetShell(nullptr);
    BaseFrame::FreeSharedState();
    // Preferences are saved only if they were created during the session, and before Exit discards
    // them.
    if (Preferences::Exists()) {
        Preferences::Instance()->Save();
        Preferences::Exit();
    }
    QVXProperties::Release();
    QVXSystem::Release();
    return true;
}
