// Main menu, toolbar buttons and the palette, about, help and view commands.
#include "shell/main_menu.h"

#include <glib.h>
#include <sys/wait.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "barcode_editor/dlg_pdfvt.h"
#include "base/config_file.h"
#include "base/language.h"
#include "base/text_with_name.h"
#include "base/tool_factories.h"
#include "infra/dbg_client.h"
#include "shell/dlg_im_export.h"
#include "shell/dlg_tool_main.h"
#include "shell/window_tools.h"
#include "shell/wrap_alternate.h"
#include "toolui/acrobat_frame.h"
#include "toolui/cff2_import.h"
#include "toolui/dlg_about.h"
#include "toolui/dlg_imp_cff2.h"
#include "toolui/host_menus.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

constexpr const char* kVersionText = "21.00.018";

// The guide's page of each help topic, by the topic's prefix (a tool's panels share one page).
struct HelpTopic {
    const char* prefix;
    const char* page;
};
constexpr HelpTopic kHelpTopics[] = {
    {"ID_AssemblePages", "page-assembly"},     {"ID_Barcode_", "barcodes-and-marks"},
    {"ID_ClrMngmt_", "colour-management"},     {"ID_CoatingEditor", "coating"},
    {"ID_Compare", "compare"},                 {"ID_DocumentHandler", "document-assembly"},
    {"ID_GeomCtrl_", "page-geometry"},         {"ID_ImpositionEditor", "imposition-editor"},
    {"ID_ObjectEditor_", "object-editor"},     {"ID_Optimize_", "optimise"},
    {"ID_RegisterControl", "register-control"}, {"ID_Report_", "preflight-report"},
    {"ID_ScreenSelec_", "screening"},          {"ID_SepCtrl", "separations"},
    {"ID_ShowEffects_", "varnish-3d"},         {"ID_SpotColors_", "spot-colours"},
    {"ID_TrapEditor_", "trapping"},            {"ID_VersioningAssistent_", "versioning"},
};

// F1 and the Help menu never fail without a word: the user learns that the help did not open
// and where it was looked for.
void noteHelpNotOpened(const std::string& where) {
    const std::string text = TextWithName(AppText("IDS_HELP_NOT_OPENED"), where);
    AVAlertNote(text.c_str());
}

// The desktop's opener (xdg-open) says whether it could open the page only when it ends (with
// no browser installed it ends with status 3), long after it started: each one is watched, and
// one that failed is told as a help that could not be handed over is.
std::map<guint, std::string> g_helpLaunches; // by watch

void helpOpenerEnded(GPid pid, gint status, gpointer data) {
    const guint watch = GPOINTER_TO_UINT(data);
    g_spawn_close_pid(pid);
    auto it = g_helpLaunches.find(watch);
    if (it == g_helpLaunches.end())
        return;
    const std::string address = it->second;
    g_helpLaunches.erase(it);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        noteHelpNotOpened(address);
}

bool launchBrowser(const std::string& address) {
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(address.c_str()),
                     nullptr};
    GPid pid = 0;
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &pid, nullptr))
        return wxLaunchDefaultBrowser(wxString::FromUTF8(address)); // no xdg-open: wx's ways
    // Each launch is known to its watch by a number of its own.
    static guint made = 0;
    const guint key = ++made;
    g_child_watch_add(pid, helpOpenerEnded, GUINT_TO_POINTER(key));
    g_helpLaunches[key] = address;
    return true;
}
HelpOpener g_helpOpener = launchBrowser;

// Module labels that begin the titles of palette items 0-2 and 3-4.
constexpr const char* kModuleLabel1 = "Prepress Inspector:";
constexpr const char* kModuleLabel2 = "Colour Studio:";

struct PaletteItem {
    const char* name;
    const char* key;   // title key, or null
    const char* label; // module label, fixed title or null
};
const PaletteItem kPaletteItems[10] = {
    {"KRVS:ReportMenu21", "IDS_LIC_Report_KRVS", kModuleLabel1},
    {"KRVS:GeometryMenu21", "IDS_LIC_Geom_KRVS", kModuleLabel1},
    {"KRVS:SeparationMenu21", "IDS_LIC_Separation_KRVS", kModuleLabel1},
    {"KRVS:CMMMenu21", "IDS_LIC_CMM_KRVS", kModuleLabel2},
    {"KRVS:SpotMenu21", "IDS_LIC_Spot_KRVS", kModuleLabel2},
    {"KRVS:CoatingMenu21", nullptr, "Coating Editor..."},
    {"KRVS:TrapMenu21", nullptr, "Trap Editor..."},
    {"KRVS:ScreeningMenu21", nullptr, "Screening Selector..."},
    {"KRVS:ObjectCtrlMenu21", nullptr, "Object Editor..."},
    {"KRVS:OptimizerMenu21", "IDS_LIC_Optimize", nullptr},
};

void executeNotInstalled(void* clientData) {
    ReportToolNotInstalled(static_cast<const char*>(clientData));
}

// The PDF/VT record window, opened from the menu (not by itself); its mark follows its host tool.
void openPDFVTFromMenu(void*) {
    OpenPDFVTWindow(0);
}
ASBool pdfvtWindowMarked(void*) {
    return IsPDFVTWindowToolActive();
}

// The layout-pages command belongs to the imposition editor; without it the item says so.
void layoutPagesExecute(void* clientData) {
    if (const LayoutPagesProcs* procs = GetLayoutPagesProcs())
        procs->execute();
    else
        executeNotInstalled(clientData);
}
ASBool layoutPagesEnabled(void*) {
    const LayoutPagesProcs* procs = GetLayoutPagesProcs();
    return procs && procs->enabled();
}
ASBool layoutPagesMarked(void*) {
    const LayoutPagesProcs* procs = GetLayoutPagesProcs();
    return procs && procs->marked();
}

std::string withDots(const std::string& text) {
    return text + "...";
}

} // namespace

ASBool AlwaysEnabled(void*) {
    return true;
}

std::string PaletteItemTitle(int index) {
    const PaletteItem& item = kPaletteItems[index];
    if (!item.key)
        return item.label;
    if (!item.label)
        return withDots(AppText(item.key));
    return std::string(item.label) + " " + withDots(AppText(item.key));
}

void OpenToolPalette(void* clientData) {
    try {
        int index = static_cast<int>(reinterpret_cast<intptr_t>(clientData));
        DlgToolMain* palette = GetToolPalette();
        if (palette && palette->IsShown()) {
            palette->ShowPalette(true);
            if (index != -1)
                palette->SelectTool(index);
            return;
        }
        if (palette) {
            palette->ShutDown();
            palette->Destroy();
            SetToolPalette(nullptr);
        }
        if (!GetAcrobatFrame())
            return;
        palette = new DlgToolMain(GetAcrobatFrame(), "Folioprep", index);
        SetToolPalette(palette);
        palette->ShowPalette(true);
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "OpenToolPalette", DBG::narrow(e.what()));
    }
}

ASBool ToolPaletteItemMarked(void* clientData) {
    int index = static_cast<int>(reinterpret_cast<intptr_t>(clientData));
    DlgToolMain* palette = GetToolPalette();
    if (!palette || !palette->IsToolActive())
        return false;
    return index == -1 || index == palette->CurrentPage();
}

void ShowAboutBox(void*) {
    if (!GetAcrobatFrame())
        return;
    DlgAbout about(GetAcrobatFrame(), wxString("Version ") + kVersionText);
    about.ShowModal();
}

std::string BuildHelpAddress(const std::string& location, int langIndex, const char* helpId) {
    if (location.rfind("http://", 0) != 0 && location.rfind("https://", 0) != 0)
        return std::string();
    std::string address = location;
    if (address.back() != '/')
        address += '/';
    address += "Tovanex_Folioprep/Version2021/";
    address += HelpLanguageFolder(langIndex);
    if (helpId && *helpId) {
        address += "/index.htm?rhmapid=";
        for (const char* p = helpId; *p; ++p) {
            // The id becomes part of a URL: only plain characters pass.
            unsigned char c = static_cast<unsigned char>(*p);
            if (isalnum(c) || c == '_' || c == '-' || c == '.')
                address += static_cast<char>(c);
        }
    }
    return address;
}

std::string LocalHelpPage(const std::string& helpFolder, int langIndex, const char* helpId) {
    std::string page = "index";
    for (const HelpTopic& t : kHelpTopics)
        if (helpId && std::strncmp(helpId, t.prefix, std::strlen(t.prefix)) == 0)
            page = t.page;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* language : {HelpLanguageFolder(langIndex), "en"}) {
        const fs::path file = fs::path(helpFolder) / language / (page + ".html");
        if (fs::is_regular_file(file, ec))
            return file.string();
    }
    return std::string();
}

HelpOpener SetHelpOpener(HelpOpener opener) {
    HelpOpener previous = g_helpOpener;
    g_helpOpener = opener ? opener : launchBrowser;
    return previous;
}

void ShowHelpPage(const char* helpId) {
    if (!helpId) {
        DlgToolMain* palette = GetToolPalette();
        helpId = palette && palette->IsShown() ? palette->GetHelpId() : GetActiveToolHelpId();
    }
    char code[4] = {};
    AVAppGetLanguage(code);
    const int language = LanguageIndexOfCode(code);
    // An online help the user names is theirs to choose; otherwise the pages shipped with the
    // installation open, which need no network.
    const char* stored = nullptr;
    if (ConfigFile* settings = GlobalSettings();
        settings && settings->GetString("HELPLOCATION", &stored) == ConfigFile::kOk && stored &&
        *stored) {
        const std::string address = BuildHelpAddress(stored, language, helpId);
        if (address.empty()) {
            DBG_TRACE(DBG::LEVEL_ERROR, "ShowHelpPage",
                      "help location is not an http(s) address: " << DBG::narrow(stored));
            noteHelpNotOpened(stored);
            return;
        }
        if (!g_helpOpener(address))
            noteHelpNotOpened(address);
        return;
    }
    const ToolEnvironment* env = ToolEnvironment::Get();
    const std::string file =
        env ? LocalHelpPage(WithFolderSeparator(env->PluginFolder()) + "Help", language, helpId)
            : std::string();
    if (file.empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ShowHelpPage",
                  "no help page installed for " << DBG::narrow(helpId ? helpId : "the index"));
        noteHelpNotOpened(WithFolderSeparator(env ? env->PluginFolder() : std::string()) + "Help");
        return;
    }
    if (!g_helpOpener(
            wxFileName::FileNameToURL(wxFileName(wxString::FromUTF8(file))).utf8_string()))
        noteHelpNotOpened(file);
}

void ShowHelpPageProc(void*) {
    ShowHelpPage(nullptr);
}

int PendingHelpOpeners() {
    return static_cast<int>(g_helpLaunches.size());
}

void ForgetHelpOpeners() {
    // Their watches stay, with nothing left to tell once the texts are gone.
    g_helpLaunches.clear();
}

ASBool ViewCommandEnabled(void*) {
    AVDoc doc = AVAppGetActiveDoc();
    if (!doc)
        return true;
    AVTool tool = AVDocGetActiveTool(doc);
    ASAtom type = tool ? AVToolGetType(tool) : ASAtomNull;
    if (type == ASAtomNull)
        return true;
    const char* name = ASAtomGetString(type);
    if (!name || !*name)
        return true;
    for (const char* ok : {"Select", "Hand", "Zoom", "KRVS:Folioprep21"})
        if (strcmp(name, ok) == 0)
            return true;
    return false;
}

ASBool ViewAccelerationMenuEnabled(void* data) {
    return AVAppGetActiveDoc() && ViewCommandEnabled(data);
}

// The view switches run on the program's alternate-view object; before the menus are built
// there is none and they do nothing.
ASBool ViewAccelerationMarked(void*) {
    WrapAlternate* wrap = GetWrapAlternate();
    return wrap && wrap->SyncAccelerationMark();
}
ASBool WireframeMarked(void*) {
    WrapAlternate* wrap = GetWrapAlternate();
    return wrap && wrap->SyncWireframeMark();
}
void ToggleViewAcceleration(void*) {
    if (WrapAlternate* wrap = GetWrapAlternate())
        wrap->ToggleAcceleration();
}
void ToggleWireframe(void*) {
    if (WrapAlternate* wrap = GetWrapAlternate())
        wrap->ToggleWireframe();
}
void ChooseViewAcceleration(void*) {
    if (WrapAlternate* wrap = GetWrapAlternate())
        wrap->ShowSettings();
}
void ViewAccelerationButton(void*) {
    if (WrapAlternate* wrap = GetWrapAlternate())
        wrap->OnSettingsCommand();
}

ASBool BuildMainMenu(void*) {
    DBG_TRACE_SCOPE("BuildMainMenu");
    try {
        InitAddons();
        RegisterCFF2Conversion();
        CreateWrapAlternate();
        if (const LayoutPagesProcs* procs = GetLayoutPagesProcs())
            procs->create();
        AVMenu family = GetFamilySubmenu();
        if (family) {
            AVMenu product = CreateFamilySubmenu("Folioprep", "KRVS:Folioprep21", family, 0);
            for (int i = 0; i < 10; ++i)
                AddHostMenuItem(product, PaletteItemTitle(i).c_str(), kPaletteItems[i].name, i,
                                OpenToolPalette, AlwaysEnabled, ToolPaletteItemMarked,
                                reinterpret_cast<void*>(static_cast<intptr_t>(i)));
            AVMenuRelease(product);
            ASInt32 versioning = -1;
            if (AVMenuItem item = FindMenuItem(family, "KRVS:Versioning21", &versioning))
                AVMenuItemRelease(item);
            AddHostMenuItem(family, withDots(AppText("IDS_LIC_PDFVT")).c_str(),
                            "KRVS:PDFVTCtrlMenu21", versioning < 0 ? -1 : versioning + 1,
                            openPDFVTFromMenu, AlwaysEnabled, pdfvtWindowMarked, nullptr);
            AddHostMenuItem(family, withDots(AppText("IDS_LIC_AlternView_KRVS")).c_str(),
                            "KRVS:ViewAccMenu21", -1, ChooseViewAcceleration,
                            ViewAccelerationMenuEnabled, nullptr, nullptr);
            AddHostMenuItem(family, AppText("IDS_AltImages").c_str(), "KRVS:ViewAccelaration21", -1,
                            ToggleViewAcceleration, ViewCommandEnabled, ViewAccelerationMarked,
                            nullptr);
            AddHostMenuItem(family, AppText("IDS_WireFrame").c_str(), "KRVS:Wireframe21", -1,
                            ToggleWireframe, ViewCommandEnabled, WireframeMarked, nullptr);
            AddHostMenuItem(family, AppText("IDS_LIC_Layout_KRVS").c_str(), "KRVS:LayoutPages21",
                            -1, layoutPagesExecute, layoutPagesEnabled, layoutPagesMarked,
                            const_cast<char*>("IDS_LIC_Layout_KRVS"));
            AddHostMenuItem(family, withDots(AppText("IDS_LIC_ImExport_KRVS")).c_str(),
                            "KRVS:ImExport21", -1, OpenImExportDialog, AlwaysEnabled, nullptr,
                            nullptr);
            AddHostMenuItem(family, withDots(AppText("IDS_LIC_ImportCFF2")).c_str(), "KRVS:CFF221",
                            -1, OpenCFF2ImportDialog, AlwaysEnabled, nullptr, nullptr);
            AVMenuRelease(family);
        }
        if (AVMenubar bar = AVAppGetMenubar()) {
            if (AVMenu using_ = AVMenubarAcquireMenuByName(bar, "UsingExtensions")) {
                AddHostMenuItem(using_, kProductTitle, "KRVS:FolioprepHelp21", -1, ShowHelpPageProc,
                                AlwaysEnabled, nullptr, nullptr);
                AVMenuRelease(using_);
            }
            if (AVMenu about = AVMenubarAcquireMenuByName(bar, "AboutExtensions")) {
                AddHostMenuItem(about, kProductTitle, "KRVS:FolioprepAbout21", -1, ShowAboutBox,
                                AlwaysEnabled, nullptr, nullptr);
                AVMenuRelease(about);
            }
        }
        if (AVToolBar bar = GetFamilyToolbar()) {
            AddToolButton(bar, "KRVS:Folioprep21", "Folioprep", kProductTitle, "Folioprep.png",
                          ButtonPlace::Before, nullptr, OpenToolPalette, AlwaysEnabled,
                          ToolPaletteItemMarked, reinterpret_cast<void*>(static_cast<intptr_t>(-1)),
                          reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
            std::string pdfvt = AppText("IDS_LIC_PDFVT");
            AVToolButton anchor = FindToolButton(bar, "KRVS:PDF3DView21");
            AddToolButton(bar, "KRVS:PDFVTCtrlMenu21", pdfvt,
                          std::string(kProductTitle) + " - " + pdfvt, "PDFVT.png",
                          anchor ? ButtonPlace::Before : ButtonPlace::After, anchor,
                          openPDFVTFromMenu, AlwaysEnabled, pdfvtWindowMarked, nullptr, nullptr);
            AVToolButton vtAnchor = FindToolButton(bar, "KRVS:PDFVTCtrl21");
            std::string alt = AppText("IDS_AltImages");
            AddToolButton(bar, "KRVS:ViewAccelaration21", alt,
                          std::string(kProductTitle) + " - " + alt, "Alternate.png",
                          vtAnchor ? ButtonPlace::Before : ButtonPlace::After, vtAnchor,
                          ViewAccelerationButton, ViewCommandEnabled, ViewAccelerationMarked,
                          nullptr, nullptr);
            std::string wire = AppText("IDS_WireFrame");
            AddToolButton(bar, "KRVS:Wireframe21", wire, std::string(kProductTitle) + " - " + wire,
                          "WireFrame.png", vtAnchor ? ButtonPlace::Before : ButtonPlace::After,
                          vtAnchor, ToggleWireframe, ViewCommandEnabled, WireframeMarked, nullptr,
                          nullptr);
            AddToolButton(bar, "KRVS:LayoutPages21", AppText("IDS_STAT_Layout_Pages"),
                          AppText("IDS_LIC_Layout_KRVS"), "LayoutPages.png",
                          vtAnchor ? ButtonPlace::Before : ButtonPlace::After, vtAnchor,
                          layoutPagesExecute, layoutPagesEnabled, layoutPagesMarked,
                          const_cast<char*>("IDS_LIC_Layout_KRVS"), nullptr);
            if (HostViewVersion() >= 0xC0003)
                if (AVIcon icon = LoadToolbarIcon("KVLogo.png"))
                    AVToolBarSetIcon(bar, icon);
        }
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "BuildMainMenu", DBG::narrow(e.what()));
    }
    return true;
}
