// The profile editor's colour check panels (check group 5): registration colour, RGB gray,
// patterns, dot area and rich black; the colour spaces; the process inks, colour counts,
// uniform colouring, spot colour tables and the trim margin of the colour checks; the spot
// colour names; and overprinting.
#pragma once

#include <vector>

#include "tools/report/base_rep_para.h"
#include "tools/report/rc_rep_para_color_space.h"
#include "tools/report/rc_rep_para_colors1.h"
#include "tools/report/rc_rep_para_colors2.h"
#include "tools/report/rc_rep_para_colors3.h"
#include "tools/report/rc_rep_para_colors4.h"

class PnlRepParaColors1 : public RCRepParaColors1, public BaseRepPara {
public:
    PnlRepParaColors1(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void ToggleDependents(wxWindow* control, bool on) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

    // The box of the gray row and the box of the rich-black row.
    wxCheckBox* grayBox() const { return m_checkToK; }
    wxCheckBox* blackBox() const { return m_checkToGray; }

private:
    void ShowAllTip(int action);
};

class PnlRepParaColorSpace : public RCRepParaColorSpace, public BaseRepPara {
public:
    PnlRepParaColorSpace(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
};

class PnlRepParaColors2 : public RCRepParaColors2, public BaseRepPara {
public:
    PnlRepParaColors2(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void UnitsChanged() override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;
};

class PnlRepParaColors3 : public RCRepParaColors3, public BaseRepPara {
public:
    PnlRepParaColors3(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;
};

class PnlRepParaColors4 : public RCRepParaColors4, public BaseRepPara {
public:
    PnlRepParaColors4(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
};
