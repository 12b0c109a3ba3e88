// The optimise tool's document page: the clean-up switches (output intent, invisible objects,
// alternate images, objects outside a page box, thumbnails, clipping to a page box, private
// data, comments) of the tool data's current record. Every change goes straight into the record
// and is told to the main panel, which then switches to the "User" set.
#pragma once

#include "tools/optimise/opti_page.h"
#include "tools/optimise/rc_opti_doc.h"
#include "toolui/dialog_common.h"

class OptimizeData;
class OptimizePara;

class PnlOptiDoc : public RCOptiDoc, public DialogCommon, public OptiPage {
public:
    PnlOptiDoc(wxWindow* parent, OptimizeData* data);
    ~PnlOptiDoc() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData() override;
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_Optimize_Document"; }

    void OnChoice(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);

private:
    void SetLabels();
    // The record's flag that a check box edits (null for another id).
    static bool* FlagOf(OptimizePara& para, int id);

    OptimizeData* m_data;
    wxDECLARE_EVENT_TABLE();
};
