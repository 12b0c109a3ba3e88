// The report tool's history page: the runs since the program started, newest first, with the
// checked document and the counts of errors, warnings, information and fixes; the selected
// run's document or report opens again, and the list can be cleared.
#pragma once

#include <memory>

#include "tools/report/rc_rep_history.h"
#include "toolui/dialog_wx_basic.h"

class ReportData;
class ReportDetails;
class wxImageList;

class PnlRepHistory : public RCRepHistory, public DialogWxBasic {
public:
    PnlRepHistory(wxWindow* parent, ReportData* model);
    ~PnlRepHistory() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateControls(ControlsUpdate full) override;
    void UpdateEnabling() override;
    void UpdatePage(int hint, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_Report_History"; }
    wxListCtrl* GetList() override { return m_listHistory; }

    void FillHistoryList();
    // The history entry of a row, or null.
    ReportDetails* EntryOf(long row) const;
    // The row under a point of the list (none: -1), as the tooltip uses it.
    long RowAt(const wxPoint& point) const;

    void OnLeftUp(wxMouseEvent& event) override;
    void OnListItemSelected(wxListEvent& event) override;
    void OnMouseEvents(wxMouseEvent& event) override;

private:
    void OnButton(wxCommandEvent& event);
    long SelectedRow() const;

    ReportData* model_;
    std::unique_ptr<wxImageList> images_;
    std::shared_ptr<FirstColumnFill> namesFill_;
    static constexpr int kLeastNameColumn = 60;

    wxDECLARE_EVENT_TABLE();
};
