// The profile editor's page check panels (check group 2): the trim-box checks with the
// precision of page-box comparisons, and the rotation, orientation, media and crop box, PDF/X
// boxes, page count, empty and pre-separated page checks. Lengths show in the model's unit.
#pragma once

#include <vector>

#include "tools/report/base_rep_para.h"
#include "tools/report/rc_rep_para_pages1.h"
#include "tools/report/rc_rep_para_pages2.h"

class PnlRepParaPages1 : public RCRepParaPages1, public BaseRepPara {
public:
    PnlRepParaPages1(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void ToggleDependents(wxWindow* control, bool on) override;
    void UnitsChanged() override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

    int rememberedSize() const { return sizeEntry_; }

private:
    // The fix box follows warning or error; its fields follow the box on a change.
    void FollowFix(wxCheckBox* box, bool on);
    KVUILenCtrl* TrimField(int i) const;
    KVUILenCtrl* SizeField(int i) const;
    void ShowSizeEntry();
    int sizeEntry_ = 0;
};

class PnlRepParaPages2 : public RCRepParaPages2, public BaseRepPara {
public:
    PnlRepParaPages2(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void ToggleDependents(wxWindow* control, bool on) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

private:
    void StoreOrientation();
    // Per severity choice, in registration order: its fix-up box or none.
    std::vector<wxCheckBox*> fixups_;
};
