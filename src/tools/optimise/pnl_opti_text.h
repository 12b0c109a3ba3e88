// The optimise tool's text and graphics page: the font kinds whose text becomes outlines, the
// thinning of dark graphics (width, density threshold) and the conversion of small graphics
// into bitmaps (size, density threshold, resolution in the resolution unit shared with the
// images page). Every change goes straight into the tool data's record and is told to the main
// panel; a unit pick is no change of the record.
#pragma once

#include "tools/optimise/opti_page.h"
#include "tools/optimise/rc_opti_text.h"
#include "toolui/dialog_common.h"

class OptimizeData;

class PnlOptiText : public RCOptiText, public DialogCommon, public OptiPage {
public:
    PnlOptiText(wxWindow* parent, OptimizeData* data);
    ~PnlOptiText() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData() override;
    void UpdateUnits() override;
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_Optimize_Text"; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);

    // The resolution entry's bounds in pixels per inch: those the page is built with, and
    // those in force once the user picked a unit on this page.
    static constexpr double kBuiltLeast = 300, kBuiltMost = 4000;
    static constexpr double kPickedLeast = 8, kPickedMost = 9999;

private:
    void InitControls();
    // The resolution entry's range in the resolution unit in force.
    void SetResolutionRange();
    void ShowResolution();

    OptimizeData* m_data;
    bool m_unitPicked = false;
    wxDECLARE_EVENT_TABLE();
};
