// A run's messages, abort and progress, and where they go when the run is over.
#include "toolui/tool_run_context.h"

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/text_convert.h"
#include "pdf/doc/pdf_batch.h"
#include "toolui/report_list.h"
#include "toolui/run_progress.h"

// The progress callbacks of the runs' AnyProgress: the host's monitor when the context holds
// one with that procedure, else the window's own control, else nothing.
struct ToolRunContextProgress {
    static ToolRunContext* of(void* data) { return static_cast<ToolRunContext*>(data); }
    static void begin(void* data) {
        ToolRunContext* c = of(data);
        if (c->monitor_ && c->monitor_->beginOperation)
            c->monitor_->beginOperation(c->monitorData_);
        else if (c->progressCtrl)
            c->progressCtrl->Start();
    }
    static void end(void* data) {
        ToolRunContext* c = of(data);
        if (c->monitor_ && c->monitor_->endOperation)
            c->monitor_->endOperation(c->monitorData_);
        else if (c->progressCtrl)
            c->progressCtrl->End();
    }
    static void range(int32_t value, void* data) {
        ToolRunContext* c = of(data);
        if (c->monitor_ && c->monitor_->setDuration)
            c->monitor_->setDuration(value, c->monitorData_);
        else if (c->progressCtrl)
            c->progressCtrl->SetRange(value);
    }
    static void value(int32_t value, void* data) {
        ToolRunContext* c = of(data);
        if (c->monitor_ && c->monitor_->setCurrValue)
            c->monitor_->setCurrValue(value, c->monitorData_);
        else if (c->progressCtrl)
            c->progressCtrl->SetValue(value);
    }
    // The host's cancel procedure, handed over with the context.
    static uint16_t cancelled(void* data) {
        ToolRunContext* c = of(data);
        return c->abortRequested_ || (c->cancel_ && c->cancel_(c->cancelData_)) ? 1 : 0;
    }
};

ToolRunContext::ToolRunContext(FPStringTable* stringTable)
    : table_(stringTable), info_(std::make_unique<AnyInfo>()) {}

ToolRunContext::~ToolRunContext() = default;

OwnRunFeedback::OwnRunFeedback() = default;

OwnRunFeedback::~OwnRunFeedback() = default;

void OwnRunFeedback::take(ToolRunContext& context, AnyAbort*& abort, AnyProgress*& progress) {
    abort_.reset(context.CreateAbort());
    progress_.reset(context.CreateProgress());
    abort = abort_.get();
    progress = progress_.get();
}

void OwnRunFeedback::release() {
    abort_.reset();
    progress_.reset();
}

void ToolRunContext::ClearMessageList() {
    if (reportList)
        reportList->Clear();
}

AnyAbort* ToolRunContext::CreateAbort() {
    abortRequested_ = false;
    cancelData_ = nullptr;
    cancel_ = AVAppGetCancelProc(&cancelData_);
    return new AnyAbort(&ToolRunContextProgress::cancelled, this);
}

AnyProgress* ToolRunContext::CreateProgress() {
    // Each run takes what is bound now: a monitor of an earlier run would win over a control
    // bound since, which would then never move.
    monitorData_ = nullptr;
    monitor_ = progressCtrl ? nullptr : AVAppGetDocProgressMonitor(&monitorData_);
    return new AnyProgress(&ToolRunContextProgress::begin, &ToolRunContextProgress::end,
                           &ToolRunContextProgress::range, &ToolRunContextProgress::value, this,
                           100);
}

void ToolRunContext::ShowMessages(int page) {
    ShowInfoMessages(*info_, page);
    info_->clear();
}

void ToolRunContext::SetCollectMode(bool on) {
    if (on) {
        joined_.clear();
        highest_ = 0;
    }
    collect_ = on;
}

void ToolRunContext::ShowInfoMessages(const AnyInfo& info, int page) {
    std::unique_ptr<AnyInfo> texts(info.translate(
        table_, page, toolCode == 1 ? AnyInfo::TextVariant::Page : AnyInfo::TextVariant::Common,
        AnyInfo::NarrowText::Sentence));
    if (!texts)
        return;
    std::wstring joined;
    const int n = texts->count();
    for (int i = 0; i < n; ++i) {
        int severity = 0;
        uint16_t code = 0;
        const wchar_t* text = texts->getMessageW(i, &severity, &code);
        if (!text || !*text)
            continue;
        const char* narrow = texts->getMessage(i, nullptr, nullptr);
        // The log takes the sentence's letters as they are (its code page would turn a CJK
        // name into "?").
        if (processingLog)
            processingLog->writeMessage(severity, wideToUtf8(text).c_str(),
                                        BatchLog::Unstarted::Skipped);
        if (collect_) {
            if (severity > highest_)
                highest_ = static_cast<int16_t>(severity);
            joined += text;
            // Entries without a text are skipped, so the separator goes before the next one
            // that has one.
            for (int j = i + 1; j < n; ++j) {
                uint16_t next = 0;
                const wchar_t* following = texts->getMessageW(j, nullptr, &next);
                if (following && *following) {
                    joined += next == 1104 ? L"\n" : L"  ";
                    break;
                }
            }
        } else if (reportMode_ && narrow) {
            callResult(severity, text);
        } else if (reportList) {
            reportList->AddText(severity, text, ReportRepeat::Skip);
        }
    }
    if (collect_)
        joined_ = joined;
}

void ToolRunContext::callResult(int severity, const std::wstring& text) {
    if (!reportProc_)
        return;
    // The host text keeps every character: it is made from the wide text, not the narrow one.
    ASText message = PDFBatch::makeHostText(wideToUtf8(text).c_str());
    const ASInt32 type = severity == 1   ? kASReportWarning
                         : severity == 2 ? kASReportError
                                         : kASReportNote;
    reportProc_(type, 0, message, reportData_);
    ASTextDestroy(message);
}

void ReportToHost(int page, AnyInfo* info, void* context, ASReportProc reportProcedure,
                  AVCommand clientData) {
    auto* c = static_cast<ToolRunContext*>(context);
    if (!c || !info)
        return;
    c->reportProc_ = reportProcedure;
    c->reportData_ = clientData;
    c->reportMode_ = true;
    c->ShowInfoMessages(*info, page);
    c->reportMode_ = false;
}
