#include "toolui/base_tip_dlg.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
// Before the generic header, which includes this one without the port's wxStaticText.
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

// A plain help window in place of the report tool's: the help key as its text.
struct PlainTips {
    std::vector<std::string> opened;
    TipWindowFactory previous;
    PlainTips() {
        previous =
            SetTipWindowFactory([this](wxWindow* parent, const wxPoint& at, const char* key) {
                opened.push_back(key);
                auto* frame =
                    new wxFrame(parent, wxID_ANY, "help", at, wxDefaultSize,
                                wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxBORDER_SIMPLE);
                new wxGenericStaticText(frame, wxID_ANY, key);
                return frame;
            });
    }
    ~PlainTips() { SetTipWindowFactory(previous); }
};

void click(wxWindow* label) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(label);
    label->GetEventHandler()->ProcessEvent(down);
}

class TipPanel : public wxPanel, public BaseTipDlg {
public:
    explicit TipPanel(wxWindow* parent) : wxPanel(parent) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        for (wxGenericStaticText*& l : labels) {
            l = new wxGenericStaticText(this, wxID_ANY, "label");
            sizer->Add(l, 0, wxALL, 30);
            l->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLabelClick(this, e); });
        }
        SetSizer(sizer);
        wxStaticTextBase* all[3] = {labels[0], labels[1], labels[2]};
        const char* texts[3] = {"IDS_BUTT_OK", "IDS_BUTT_CANCEL", nullptr};
        const char* helps[3] = {"IDS_HELP_ONE", "IDS_HELP_TWO", ""};
        InitTips(3, all, texts, helps);
    }
    wxGenericStaticText* labels[3] = {};
};

} // namespace

// A click opens the label's help next to it, closing the one open before; a label without help
// opens nothing but still closes; the help window sits 4 pixels left of and 22 above the label.
TEST(BaseTipDlg, ClicksOpenOneHelpWindowNextToTheLabel) {
    WINDOWTEST_NEED_HOST();
    PlainTips tips;
    auto* frame =
        new wxFrame(GetAcrobatFrame(), wxID_ANY, "tips", wxPoint(100, 100), wxSize(300, 300));
    auto* panel = new TipPanel(frame);
    ASSERT_TRUE(fptest::showAndSettle(frame));
    EXPECT_EQ(panel->labels[0]->GetLabel(), "OK");
    EXPECT_EQ(panel->labels[1]->GetLabel(), "Cancel");
    EXPECT_EQ(panel->labels[2]->GetLabel(), "label");

    click(panel->labels[0]);
    ASSERT_NE(panel->openTip(), nullptr);
    wxWindow* first = panel->openTip();
    const wxPoint at = panel->labels[0]->GetScreenPosition();
    EXPECT_TRUE(fptest::waitForWindows([&] { return first->IsShownOnScreen(); }));
    EXPECT_TRUE(fptest::waitForWindows([&] {
        return first->GetScreenPosition() == wxPoint(at.x - 4, at.y - 22);
    })) << first->GetScreenPosition().x
        << "," << first->GetScreenPosition().y;

    click(panel->labels[1]);
    EXPECT_FALSE(first->IsShown()) << "the first help closes";
    ASSERT_NE(panel->openTip(), nullptr);
    EXPECT_EQ(tips.opened, (std::vector<std::string>{"IDS_HELP_ONE", "IDS_HELP_TWO"}));

    click(panel->labels[2]);
    EXPECT_EQ(panel->openTip(), nullptr);
    EXPECT_EQ(tips.opened.size(), 2u);

    // Relabelled without help: the stored help stays and a click still shows it.
    panel->SetTip(panel->labels[0], "IDS_BUTT_CANCEL", nullptr);
    EXPECT_EQ(panel->labels[0]->GetLabel(), "Cancel");
    click(panel->labels[0]);
    EXPECT_EQ(tips.opened.back(), "IDS_HELP_ONE");
    // A new help key replaces it.
    panel->SetTip(panel->labels[0], "IDS_BUTT_OK", "IDS_HELP_NEW");
    click(panel->labels[0]);
    EXPECT_EQ(tips.opened.back(), "IDS_HELP_NEW");
    // A help window the user closes is forgotten.
    panel->openTip()->Destroy();
    fptest::pumpWindows();
    EXPECT_EQ(panel->openTip(), nullptr);
    frame->Destroy();
    fptest::pumpWindows();
}
