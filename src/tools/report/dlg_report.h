// The preflight report tool's page of the tool palette (tool 0): a notebook with the report,
// navigator, history and general pages over one ReportData. Entering the tool binds the model
// to the active document (building the navigator when the document carries a stored report)
// and shows the navigator for such a document, the report page otherwise; leaving it detaches
// the model, which writes the report preferences.
#pragma once

#include "base/object.h"
#include "tools/report/rc_rep_main.h"
#include "toolui/dialog_common.h"
#include "toolui/palette_notebook.h"

class PnlRepGeneral;
class PnlRepHistory;
class PnlRepNavi;
class PnlRepReport;
class ReportData;

class DlgReport : public RCRepMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 0;
    enum Page : int { kReportPage = 0, kNavigatorPage = 1, kHistoryPage = 2, kGeneralPage = 3 };

    DlgReport(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~DlgReport() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    void OnDocActivated(AVDoc doc) override;
    int GetInformerVersion(_t_AVDoc* doc) override;

    ReportData* GetData() const { return model_.get(); }
    PnlRepReport* reportPage() const { return report_; }
    PnlRepNavi* navigatorPage() const { return navi_; }
    PnlRepHistory* historyPage() const { return history_; }
    PnlRepGeneral* generalPage() const { return general_; }

private:
    void CreatePages();
    // The navigator for a document with a stored report, else the report page in its place.
    void SelectPage();
    void BindPageChange(PageChange wanted);
    // The notebook's least size from its pages' (wxAuiNotebook asks none of them).
    void FitNotebook();

    ObjRef<ReportData> model_;
    PnlRepReport* report_ = nullptr;
    PnlRepNavi* navi_ = nullptr;
    PnlRepHistory* history_ = nullptr;
    PnlRepGeneral* general_ = nullptr;
    bool bound_ = false;
};
