// The profile editor's content check panels (check group 6): transparency, blending, layers,
// transfer functions, PostScript and annotations; flatness, smoothness, line widths, bleed,
// halftones and PostScript level 3; and the complexity limits of page content. Lengths show in
// the model's unit and are stored in points.
#pragma once

#include <vector>

#include "tools/report/base_rep_para.h"
#include "tools/report/rc_rep_para_content1.h"
#include "tools/report/rc_rep_para_content2.h"
#include "tools/report/rc_rep_para_content3.h"

class PnlRepParaContent1 : public RCRepParaContent1, public BaseRepPara {
public:
    PnlRepParaContent1(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

private:
    std::vector<wxWindow*> options_;
};

class PnlRepParaContent2 : public RCRepParaContent2, public BaseRepPara {
public:
    PnlRepParaContent2(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void UnitsChanged() override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

private:
    // The scale-images box follows the complete box.
    void EnableScaleImages();
    // Per severity choice, in registration order: its option box and the action it stores.
    std::vector<wxCheckBox*> options_;
    std::vector<int> actions_;
};

class PnlRepParaContent3 : public RCRepParaContent3, public BaseRepPara {
public:
    PnlRepParaContent3(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

private:
    wxTextCtrl* FieldOf(int position) const;
};
