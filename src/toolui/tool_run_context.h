// What a tool action reports to: the run's message collector, the abort and progress objects of
// a run (from the host's cancel procedure and progress monitor, or from the window's own
// progress control), and the delivery of the collected messages as user texts to the window's
// message list, to one joined text, or to the host's report procedure of a batch sequence,
// each written into the processing log on the way.
//
// One context belongs to a tool window (the palette has one for all its panels) and is handed
// to the settings models when they attach a document. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fpsdk/calls.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class BatchLog;
class FPStringTable;
class ProgressCtrl;
class ReportList;

class ToolRunContext {
public:
    explicit ToolRunContext(FPStringTable* stringTable);
    ~ToolRunContext();
    ToolRunContext(const ToolRunContext&) = delete;
    ToolRunContext& operator=(const ToolRunContext&) = delete;

    void ClearMessageList();
    // New objects the caller owns: the run stops once the host's cancel procedure answers true
    // or the window asked to stop (RequestAbort; a new abort object clears the request);
    // progress goes to the host's monitor when one was fetched (only without an own progress
    // control), else to the own control, else nowhere; each new progress object takes the
    // monitor or control bound at that moment. Maximum 100.
    AnyAbort* CreateAbort();
    AnyProgress* CreateProgress();
    // The user asked the running action to stop (Escape in the window).
    void RequestAbort() { abortRequested_ = true; }
    bool IsAbortRequested() const { return abortRequested_; }
    // Shows the collector's messages (page >= 0: each prefixed with the page) and clears it.
    void ShowMessages(int page);
    // Delivers the messages of any AnyInfo.
    void ShowInfoMessages(const AnyInfo& info, int page);
    // With on, the joined text is dropped and the highest severity reset first.
    void SetCollectMode(bool on);
    bool collectMode() const { return collect_; }
    // The messages joined in collect mode (line break before a message of code 1104, else two
    // blanks), and the highest severity seen.
    const std::wstring& joinedText() const { return joined_; }
    int16_t highestSeverity() const { return highest_; }

    AnyInfo* info() const { return info_.get(); }
    FPStringTable* stringTable() const { return table_; }

    // Set directly by the owning window and its model: 1 asks for the colour-management
    // wording of the messages.
    int toolCode = 0;
    BatchLog* processingLog = nullptr;
    ReportList* reportList = nullptr;
    ProgressCtrl* progressCtrl = nullptr;

private:
    friend void ReportToHost(int page, AnyInfo* info, void* context, ASReportProc reportProcedure,
                             AVCommand clientData);
    friend struct ToolRunContextProgress;
    void callResult(int severity, const std::wstring& text);

    bool reportMode_ = false;
    bool abortRequested_ = false;
    bool collect_ = false;
    ASReportProc reportProc_ = nullptr;
    int16_t highest_ = 0;
    AVCommand reportData_ = nullptr;
    std::wstring joined_;
    FPStringTable* table_;
    ASProgressMonitor monitor_ = nullptr;
    void* monitorData_ = nullptr;
    ASCancelProc cancel_ = nullptr;
    void* cancelData_ = nullptr;
    std::unique_ptr<AnyInfo> info_;
};

// The abort and progress of a run the window starts on its own document: new objects of the
// context, held until the run ends (a run over a file keeps its caller's).
class OwnRunFeedback {
public:
    OwnRunFeedback();
    ~OwnRunFeedback();
    OwnRunFeedback(const OwnRunFeedback&) = delete;
    OwnRunFeedback& operator=(const OwnRunFeedback&) = delete;
    // abort and progress point to the context's new abort and progress from here on.
    void take(ToolRunContext& context, AnyAbort*& abort, AnyProgress*& progress);
    // Ends them before the run does (the abort first); the pointers take must not be used after.
    void release();

private:
    std::unique_ptr<AnyAbort> abort_;
    std::unique_ptr<AnyProgress> progress_;
};

// The report hook of the plug-in's batch commands: the run's messages through the context to the
// host's report procedure (and into the context's processing log). context: a ToolRunContext.
void ReportToHost(int page, AnyInfo* info, void* context, ASReportProc reportProcedure,
                  AVCommand clientData);
