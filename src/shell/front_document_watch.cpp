#include "shell/front_document_watch.h"

#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/tool_data_versions.h"
#include "settings/pdfvt_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/tool_environment.h"
#include "infra/dbg_loggers.h"

namespace {

PDDoc frontWatchPDDoc(AVDoc doc) {
    return IsValidDocument(doc) ? AVDocGetPDDoc(doc) : nullptr;
}

} // namespace

void FrontDocumentWatch::FrontChanged(AVDoc front) {
    const AVDoc previous = front_;
    if (front != previous) {
        if (!front) {
            front_ = nullptr;
            ToolDocument::Follow(nullptr);
            return;
        }
        if (previous && IsValidDocument(previous)) {
            if (launches_.informerVersion(previous) == kToolDataVersion &&
                launches_.reportVersion(front) == kToolDataVersion) {
                front_ = front;
                ToolDocument::Follow(front);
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
        ToolDocument::Follow(front);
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
