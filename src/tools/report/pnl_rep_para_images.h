// The profile editor's image check panels (check group 4): the nine resolution thresholds of
// colour, grayscale and bitmap images (warning, error-only and high limits, shown in dpi or
// lines per centimetre, stored in pixels per inch), and the other image checks with their
// fix-ups.
#pragma once

#include <vector>

#include "tools/report/base_rep_para.h"
#include "tools/report/rc_rep_para_images1.h"
#include "tools/report/rc_rep_para_images2.h"

class PnlRepParaImages1 : public RCRepParaImages1, public BaseRepPara {
public:
    PnlRepParaImages1(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    bool LeavePage() override { return true; }
    void InitControls();
    void LoadValues(bool firstTime);
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

    KVUIDbleCtrl* Field(int row) const;
    wxBitmapComboBox* Combo(int row) const;

private:
    void ResetErrorRow(int family);
    void SetUnitLabels();
    double UnitFactor() const;
};

class PnlRepParaImages2 : public RCRepParaImages2, public BaseRepPara {
public:
    PnlRepParaImages2(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;

private:
    // Per severity choice, in registration order: its fix-up box or none, and the action the
    // box stores.
    std::vector<wxCheckBox*> options_;
    std::vector<int> actions_;
};
