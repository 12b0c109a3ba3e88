#include "shell/front_document_watch.h"

#include "barcode_editor/dlg_pdfvt.h"
#include "base/tool_factories.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/tool_data_versions.h"
#include "settings/pdfvt_data.h"
#include "shell/dlg_tool_main.h"
#include "shell/main_menu.h"
#include "shell/window_tools.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/tool_environment.h"
#include "infra/dbg_loggers.h"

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

void FrontDocumentWatch::FrontChanged(AVDoc front) {
    const AVDoc previous = front_;
    if (front != previous) {
        if (!front) {
            front_ = nullptr;
            SetCurrentDocument(nullptr);
            return;
        }
        if (previous && IsValidDocument(previous)) {
            if (launches_.informerVersion(previous) == kToolDataVersion &&
                launches_.reportVersion(front) == kToolDataVersion) {
                front_ = front;
                SetCurrentDocument(front);
                launches_.openReportPalette();
            } else if (launches_.reportVersion(front) == kToolDataVersion) {
                launches_.linkReport(front, previous);
            } else if (IsAutoCompareOn() &&
                       GetCompareInfo(frontWatchPDDoc(previous)) == kToolDataVersion) {
                launches_.scheduleCompare(front);
            }
        }
    }
    if (front && IsPDFVTView(front) && PDFVTData::GetAutoOpen()) {
        front_ = front;
        SetCurrentDocument(front);
        launches_.openRecordWindow();
    } else {
        launches_.closeAutoStartedRecordWindow();
    }
    // The tool windows' shared document follows when they hear the activation themselves: a
    // palette hearing it after this one must still find the document new.
    front_ = front;
}

void FrontDocumentWatch::DidOpen(AVDoc doc, int error) {
    // The barcode editor writes 0 while its automatic variable-data opening is on, 2 when off.
    if (error != 0 || AVAppGetNamedValue("KRVSAutoVDP", 0) != 0 || !IsValidDocument(doc) ||
        IsPDFVTView(doc))
        return;
    PDDoc pd = frontWatchPDDoc(doc);
    if (!pd)
        return;
    int found = 0;
    {
        PDFTool tool(pd, FilePath(DBG::tempFolder().c_str()), nullptr, nullptr, nullptr,
                     FilePath(ToolEnvironment::Get()->HostFolder().c_str()));
        found = tool.findVDPMarksOCG();
    }
    if (found > 1)
        launches_.scheduleBarcode(doc);
}

void FrontDocumentWatch::Closing(AVDoc doc) {
    if (doc == front_)
        front_ = nullptr;
}
