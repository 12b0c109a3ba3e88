// The windows part of the plug-in (shell/plugin_windows.h): the toolkit's start and stop, the
// window launches of the front-document watch and the batch dialogs, registered as this part
// starts.
#include <wx/image.h>

#include "barcode_editor/dlg_pdfvt.h"
#include "base/tool_factories.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/tool_data_versions.h"
#include "shell/dlg_tool_main.h"
#include "shell/front_document_watch.h"
#include "shell/main_menu.h"
#include "shell/plugin_windows.h"
#include "shell/window_tools.h"
#include "shell/wrap_alternate.h"
#include "tools/coating/dlg_coating_batch.h"
#include "tools/colour_management/dlg_cmm_batch.h"
#include "tools/spot/dlg_spot_batch.h"
#include "tools/trapping/dlg_trap_batch.h"
#include "tools/varnish3d/view3d_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/batch_dialog.h"
#include "view/cached_bitmap.h"

namespace {

PDDoc frontWatchPDDoc(AVDoc doc) {
    return IsValidDocument(doc) ? AVDocGetPDDoc(doc) : nullptr;
}

void frontWatchOpenPalette() {
    DlgToolMain* palette = GetToolPalette();
    if (!palette || !palette->IsShown())
        OpenToolPalette(nullptr);
}

void frontWatchLinkReport(AVDoc front, AVDoc previous) {
    const ReportDocumentHooks& hooks = GetReportDocumentHooks();
    if (hooks.link)
        hooks.link(front, previous, DBG::tempFolder().c_str());
}

// The report tool's panel knows the report it shows; without a palette (or a panel that knows
// none) the version is the one stored with the document, so that a closed palette can still be
// brought up by a report document.
int frontWatchInformer(AVDoc doc) {
    DlgToolMain* palette = GetToolPalette();
    PalettePanel* report = palette ? palette->Panel(0) : nullptr;
    const int shown = report ? report->GetInformerVersion(doc) : 0;
    return shown != 0 ? shown : ToolDataVersion(frontWatchPDDoc(doc), "Informer");
}

// The report tool's reading when it registered one, else the first page's report data.
int frontWatchReport(AVDoc doc) {
    const ReportDocumentHooks& hooks = GetReportDocumentHooks();
    return hooks.reportVersion ? hooks.reportVersion(doc)
                               : ToolDataVersion(frontWatchPDDoc(doc), "Report");
}

// Windows open only where the toolkit runs (a headless host runs batch commands alone).
bool frontWatchHasWindows() {
    return GetAcrobatFrame() != nullptr;
}

} // namespace

FrontDocumentLaunches DefaultFrontDocumentLaunches() {
    return {[] {
                if (frontWatchHasWindows())
                    frontWatchOpenPalette();
            },
            frontWatchLinkReport,
            [](AVDoc doc) {
                if (frontWatchHasWindows())
                    ScheduleCompareLaunch(doc);
            },
            [](AVDoc doc) {
                if (frontWatchHasWindows())
                    ScheduleBarcodeLaunch(doc);
            },
            [] {
                if (frontWatchHasWindows())
                    OpenPDFVTWindow(1);
            },
            CloseAutoStartedPDFVTWindow,
            frontWatchInformer,
            frontWatchReport};
}

namespace {

class ToolkitWindows : public PluginWindows {
public:
    bool StartToolkit() override {
        if (!::StartToolkit())
            return false;
        // No toolkit locale is installed: it would change the process's number formatting.
        wxInitAllImageHandlers();
        return true;
    }
    ASBool BuildMainMenu(void* clientData) override { return ::BuildMainMenu(clientData); }
    void CloseWindows() override {
        if (DlgToolMain* palette = GetToolPalette()) {
            palette->ShutDown();
            palette->Destroy();
            SetToolPalette(nullptr);
        }
        DestroyPDFVTWindow();
        ForgetHelpOpeners();
    }
    void ReleaseAddons() override {
        ReleaseWrapAlternate();
        ExitAddons();
    }
    void DestroyFrame() override { DestroyAcrobatFrame(); }
    void ReleaseLibraries() override {
        CachedBitmap::ReleaseInstance();
        ReleaseView3DLibrary();
    }
    void StopToolkit() override { ::StopToolkit(); }
    wxWindow* Frame() override { return GetAcrobatFrame(); }
    void ShowToolNotInstalled(const std::string& name) override { ::ShowToolNotInstalled(name); }
    FrontDocumentLaunches Launches() override {
        return DefaultFrontDocumentLaunches();
    }
    void RegisterBatchDialogs(bool on) override {
        RegisterBatchDialogMaker(BatchDialogKind::ColourManagement,
                                 on ? &MakeCmmBatchDialog : nullptr);
        RegisterBatchDialogMaker(BatchDialogKind::Trapping, on ? &MakeTrapBatchDialog : nullptr);
        RegisterBatchDialogMaker(BatchDialogKind::SpotColours,
                                 on ? &MakeSpotBatchDialog : nullptr);
        RegisterBatchDialogMaker(BatchDialogKind::Coating, on ? &MakeCoatingBatchDialog : nullptr);
    }
    bool RunBatchDialog(BatchDialogKind kind, void* params) override {
        return ::RunBatchDialog(kind, params);
    }
};

ToolkitWindows g_toolkitWindows;

struct Registration {
    Registration() { RegisterPluginWindows(&g_toolkitWindows); }
    ~Registration() { RegisterPluginWindows(nullptr); }
} g_registration;

} // namespace

// Every program that links the shell's windows library names this (src/shell/CMakeLists.txt),
// so that the registration above is linked in although nothing calls into this unit.
extern "C" void FolioprepWindowsPart() {}
