// A tool panel of the test's own over a small settings model, and a palette that hears the
// host's activation and closing and passes them to its panels, as the tool palette does. Every
// step is written into one log, so that a test sees in which order the model and the controls
// heard of a change.
#pragma once

#include <wx/panel.h>

#include <memory>
#include <string>

#include "base/tool_factories.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_common.h"
#include "toolui/dialog_data.h"
#include "toolui/rc_tool_main.h"
#include "toolui/report_wx_list.h"

class wxStaticText;

namespace tooltest {

// The log of the panels and models of this process.
std::string& panelLog();
std::string takePanelLog();

class TestData : public DialogData {
public:
    bool AttachDocument(ToolRunContext* context, AVDoc doc) override;
    void DetachDocument() override;
    bool SetCurrentPage(int n) override;
    void OnPagesChanged(int from, int to, int operation) override;
    const char* GetSetFolderName() const override { return "TestSets"; }
};

class TestPanel : public wxPanel, public DialogCommon {
public:
    TestPanel(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~TestPanel() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateControls(ControlsUpdate full) override;
    void UpdateEnabling() override;
    void UpdateTitle() override { SetToolWindowTitle(this, "IDS_STAT_HELP"); }
    DialogData* GetDialogData() override { return model_.get(); }
    wxWindow* GetWindow() override { return this; }

    wxStaticText* state = nullptr;

private:
    ObjRef<TestData> model_;
};

// The factory of the palette's panels.
PalettePanel* makeTestPanel(ToolRunContext* context, wxWindow* parent, wxSizer* container);

// The palette frame with one test panel, passing on activation and closing; its list is the
// run context's message list while the palette lives, in a lower pane of a few rows.
class TestPalette : public RCToolMain, public AcrobatEvents {
public:
    explicit TestPalette(ToolRunContext* context);
    ~TestPalette() override;
    bool WantsDocActivated() override { return true; }
    bool WantsDocDidClose() override { return true; }
    void OnDocActivated(AVDoc doc) override;
    void OnDocDidClose(AVDoc doc) override;

    TestPanel* panel = nullptr;
    std::unique_ptr<ReportWxList> messages;

private:
    ToolRunContext* context_;
};

} // namespace tooltest
