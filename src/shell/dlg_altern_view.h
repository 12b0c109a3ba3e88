// The settings dialog of the view acceleration: the image counts of the active document,
// whether old alternates are removed and new ones made, the subsample resolution and the
// threshold above which images get an alternate, in pixels per inch or per centimetre. OK runs
// the model on the current document. Host thread only.
#pragma once

#include <memory>

#include "toolui/dialog_wx_basic.h"
#include "toolui/rc_alternate_view.h"

class ViewAccData;

// Equal units give the value; from per centimetre (1) multiplies by 2.54, else divides.
double ConvertResolution(double value, int fromUnit, int toUnit);

class DlgAlternView : public RCAlternateView, public DialogWxBasic {
public:
    explicit DlgAlternView(wxWindow* parent);
    ~DlgAlternView() override;
    DlgAlternView(const DlgAlternView&) = delete;
    DlgAlternView& operator=(const DlgAlternView&) = delete;

    void InitTexts();
    // Runs the model on the current document, with a progress bar of the dialog when asked.
    void Apply(bool withProgress);

    ViewAccData& model() { return *model_; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnCheckBox(wxCommandEvent& event);
    void OnUnitChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);

private:
    void showValues();
    void setRanges();

    std::unique_ptr<ViewAccData> model_;
};
