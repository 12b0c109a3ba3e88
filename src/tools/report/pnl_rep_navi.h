// The report tool's navigator page: the problems of the current page of the checked document's
// stored report as a list, six buttons that step through problems and their marks across the
// document, the auto-zoom switch, and the buttons that create or remove the report's notes.
// While the page is current it takes over the host's page view: it draws the marks, sets the
// cursor and selects the problem under a click. Everything comes from the model's navigator.
#pragma once

#include <memory>

#include "tools/report/rc_rep_navi.h"
#include "toolui/dialog_common.h"

class ReportData;
class ReportNavigator;
class wxImageList;

// What the navigator page's end of interaction invalidates: the current mark (drawn with the
// host's next redraw), or the whole view, redrawn at once without the marks.
class MarksRedraw : public PageViewEnd {
public:
    static const MarksRedraw CurrentMark;
    static const MarksRedraw WholeView;
    static bool currentMarkOnly(PageViewEnd end) { return end.first(); }

private:
    constexpr explicit MarksRedraw(bool currentMark) : PageViewEnd(currentMark, currentMark) {}
};
inline constexpr MarksRedraw MarksRedraw::CurrentMark{true};
inline constexpr MarksRedraw MarksRedraw::WholeView{false};

class PnlRepNavi : public RCRepNavi, public DialogCommon {
public:
    // tool: the tool panel's host events, which are held back while the page itself turns the
    // view (so the model does not hear that page change as the user's).
    PnlRepNavi(wxWindow* parent, ReportData* model, AcrobatEvents* tool);
    ~PnlRepNavi() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateControls(ControlsUpdate full) override;
    void UpdateEnabling() override;
    void UpdatePage(int hint, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_Report_Navigator"; }
    wxListCtrl* GetList() override { return m_listNavigator; }
    DialogData* GetDialogData() override { return nullptr; }
    wxWindow* GetWindow() override { return this; }

    // The page view.
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override;
    int EndPageViewInteraction(AVPageView pageView, PageViewEnd marks) override;
    bool WantsClicks() override { return true; }
    bool WantsAdjustCursor() override { return true; }
    bool WantsDrawing() override { return true; }
    bool WantsKeyDown() override { return false; }
    bool IsToolActive() override;

    void FillProblemList();
    // The selected row, -1 for none.
    long SelectedRow() const;

    void OnLeftUp(wxMouseEvent& event) override;
    void OnListItemSelected(wxListEvent& event) override;
    void OnButton(wxCommandEvent& event) override;
    void OnCommentButton(wxCommandEvent& event) override;

private:
    ReportNavigator* navigator() const;
    AVPageView view() const;
    // The model turns the view with the tool's notifications held back.
    void ShowCurrentQuietly();
    void SelectCurrentRow();
    void OnAutoZoom(wxCommandEvent& event);
    void OnListKey(wxKeyEvent& event);

    ReportData* model_;
    AcrobatEvents* tool_;
    std::unique_ptr<wxImageList> images_;
    bool handling_ = false;

    wxDECLARE_EVENT_TABLE();
};
