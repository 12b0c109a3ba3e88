// A run through the run context: translated messages reach the message list with their levels,
// the processing log, the joined text of collect mode and the host's report procedure; progress
// reaches the host's monitor or the window's own gauge; the host's cancel and the window's stop.
#include "toolui/tool_run_context.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "pdf/doc/pdf_batch.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/progress_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "views/view_state.h"

namespace {

// What a processing log was asked to write.
class RecordingLog : public BatchLog {
public:
    bool writeStart(PDDoc, const char*) override { return true; }
    bool writeMessage(int severity, const char* text, Unstarted) override {
        lines.push_back(std::to_string(severity) + ":" + text);
        return true;
    }
    bool writeEnd(LogPage, const char*) override { return true; }
    int language() const override { return 0; }
    std::vector<std::string> lines;
};

// What the window's own gauge was told.
class RecordingProgress : public ProgressCtrl {
public:
    void Start() override { calls += "start "; }
    void End() override { calls += "end "; }
    void SetRange(int range) override { calls += "range" + std::to_string(range) + " "; }
    void SetValue(int value) override { calls += "value" + std::to_string(value) + " "; }
    std::string calls;
};

// The host's report procedure: report type and text of each call.
std::vector<std::string> g_reports;
ASErrorCode recordReport(ASInt32 type, ASErrorCode, ASText message, void*) {
    char* text = ASTextGetScriptTextCopy(message, kASEUnicodeScript);
    g_reports.push_back(std::to_string(type) + ":" + (text ? text : ""));
    ASfree(text);
    return 0;
}

void addKeyMessage(AnyInfo& info, int severity, const char* key) {
    info.addMessageUTF8(severity, AnyInfo::kCodeKeyText, key, kInfoAddNew);
}

} // namespace

TEST(ToolRunContext, MessagesReachTheListTheLogAndTheHostsReport) {
    WINDOWTEST_NEED_HOST();
    auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "run");
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(600, 200),
                                wxLC_REPORT | wxLC_NO_HEADER);
    list->InsertColumn(0, wxEmptyString);
    list->SetColumnWidth(0, 560);
    auto messages = std::make_unique<ReportWxList>(list);
    ToolRunContext run(GetStringTable());
    RecordingLog log;
    run.reportList = messages.get();
    run.processingLog = &log;
    addKeyMessage(*run.info(), kInfoInformation, "IDS_STAT_HELP");
    addKeyMessage(*run.info(), kInfoWarning, "IDS_STAT_HELP_MISSING_KEY");
    addKeyMessage(*run.info(), kInfoError, "IDS_EXECUTION_ABORTED");
    run.ShowMessages(-1);
    EXPECT_EQ(run.info()->count(), 0);
    ASSERT_EQ(messages->GetRowCount(), 3);
    EXPECT_EQ(messages->GetRowText(0), L"Help");
    // Each row's icon is its message's level.
    for (int i = 0; i < 3; ++i) {
        wxListItem item;
        item.SetId(i);
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetItem(item);
        EXPECT_EQ(item.GetImage(), i);
    }
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "0:Help");
    // The log gets a message's letters in UTF-8, a CJK ink name among them (its code page made
    // each letter "?").
    log.lines.clear();
    run.info()->addMessageUTF8(kInfoWarning, 1015, "Ink \xE9\x87\x91\xE8\x89\xB2 Gr\xC3\xBCn",
                               kInfoAddNew);
    run.ShowMessages(-1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "3:Ink \xE9\x87\x91\xE8\x89\xB2 Gr\xC3\xBCn"); // a detail
    messages->Clear();
    // With a page, each text names it.
    messages->Clear();
    addKeyMessage(*run.info(), kInfoInformation, "IDS_STAT_HELP");
    run.ShowMessages(3);
    EXPECT_EQ(messages->GetRowText(0), L"Page 3: Help");

    // The host's report procedure of a batch sequence, through ReportToHost: warnings and errors
    // keep their type, everything else is a note.
    g_reports.clear();
    messages->Clear();
    AnyInfo batch;
    addKeyMessage(batch, kInfoInformation, "IDS_STAT_HELP");
    addKeyMessage(batch, kInfoWarning, "IDS_STAT_HELP");
    addKeyMessage(batch, kInfoError, "IDS_STAT_HELP");
    batch.addMessageUTF8(kInfoDetail, AnyInfo::kCodeKeyText, "IDS_STAT_PAGE", kInfoAddNew);
    ReportToHost(-1, &batch, &run, &recordReport, nullptr);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"0:Help", "1:Help", "2:Help", "0:Page"}));
    EXPECT_EQ(messages->GetRowCount(), 0); // the report went to the host, not to the list
    frame->Destroy();
}

TEST(ToolRunContext, CollectModeJoinsMessagesWholeWithBreaksBeforePageLines) {
    WINDOWTEST_NEED_HOST();
    ToolRunContext run(GetStringTable());
    run.SetCollectMode(true);
    AnyInfo info;
    addKeyMessage(info, kInfoInformation, "IDS_STAT_HELP");
    info.addMessage(kInfoWarning, 1104, "2", kInfoAddNew);
    addKeyMessage(info, kInfoInformation, "IDS_STAT_HELP");
    run.ShowInfoMessages(info, -1);
    EXPECT_EQ(run.joinedText(), L"Help\nPage 2  Help");
    EXPECT_EQ(run.highestSeverity(), kInfoWarning);
    // Messages of any length stay whole, however many there are.
    AnyInfo many;
    std::wstring expected;
    // (code 1015: the message's own text, a detail)
    for (int i = 0; i < 6; ++i) {
        const std::string text(200, static_cast<char>('a' + i));
        many.addMessageUTF8(kInfoError, 1015, text.c_str(), kInfoAddNew);
    }
    run.SetCollectMode(true);
    run.ShowInfoMessages(many, -1);
    EXPECT_EQ(run.joinedText().size(), 6u * 200u + 5u * 2u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(run.joinedText().find(std::wstring(200, static_cast<wchar_t>('a' + i))),
                  std::wstring::npos);
    EXPECT_EQ(run.highestSeverity(), kInfoDetail);
    // Switching collect mode on again starts afresh.
    run.SetCollectMode(true);
    EXPECT_EQ(run.joinedText(), L"");
    EXPECT_EQ(run.highestSeverity(), 0);
}

TEST(ToolRunContext, ProgressGoesToTheOwnGaugeElseToTheHostsMonitor) {
    WINDOWTEST_NEED_HOST();
    ToolRunContext run(GetStringTable());
    RecordingProgress own;
    run.progressCtrl = &own;
    {
        std::unique_ptr<AnyProgress> p(run.CreateProgress());
        p->setProgress(40);
    }
    EXPECT_EQ(own.calls, "start range100 value40 end ");
    // Without an own control the host's monitor of the document shows it.
    run.progressCtrl = nullptr;
    fphost::ProgressState& host = fphost::Views::instance().progress;
    {
        std::unique_ptr<AnyProgress> p(run.CreateProgress());
        EXPECT_TRUE(host.active);
        p->setProgress(55);
        EXPECT_EQ(host.duration, 100);
        EXPECT_EQ(host.current, 55);
    }
    EXPECT_FALSE(host.active);
    // A control bound after a run that used the host's monitor takes the next run; the monitor
    // of the earlier run is not kept.
    run.progressCtrl = &own;
    own.calls.clear();
    {
        std::unique_ptr<AnyProgress> p(run.CreateProgress());
        EXPECT_FALSE(host.active);
        p->setProgress(10);
        EXPECT_EQ(host.current, 55) << "the host's monitor moved for a run with its own control";
    }
    EXPECT_EQ(own.calls, "start range100 value10 end ");
    EXPECT_FALSE(host.active);
    // Unbound again, the next run goes back to the host's monitor.
    run.progressCtrl = nullptr;
    own.calls.clear();
    {
        std::unique_ptr<AnyProgress> p(run.CreateProgress());
        EXPECT_TRUE(host.active);
        p->setProgress(70);
        EXPECT_EQ(host.current, 70);
    }
    EXPECT_FALSE(host.active);
    EXPECT_EQ(own.calls, "");
}

TEST(ToolRunContext, TheHostsCancelAndTheWindowsStopEndARun) {
    WINDOWTEST_NEED_HOST();
    ToolRunContext run(GetStringTable());
    std::unique_ptr<AnyAbort> abort(run.CreateAbort());
    EXPECT_FALSE(abort->isAborted());
    run.RequestAbort();
    EXPECT_TRUE(abort->isAborted());
    // A new run starts without the request.
    abort.reset(run.CreateAbort());
    EXPECT_FALSE(abort->isAborted());
    // Escape in a host window while the run checks: the host's cancel procedure answers true.
    g_idle_add(
        +[](gpointer) -> gboolean {
            fphost::noteCancelKey();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    EXPECT_TRUE(abort->isAborted());
}
