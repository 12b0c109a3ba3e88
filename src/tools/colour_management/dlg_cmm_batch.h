// The dialog of the colour management batch command: the parameter set a batch sequence
// converts with. It has a model of its own (reading the preferences and listing the sets) and
// changes the command's set name only on OK.
#pragma once

#include <string>

#include "base/object.h"
#include "tools/colour_management/rc_cmm_batch.h"
#include "toolui/dialog_wx_basic.h"

class CmmData;

class DlgCmmBatch : public RCCmmBatch, public DialogWxBasic {
public:
    static constexpr int kEditButton = 2722;
    static constexpr int kOKButton = 5100;
    static constexpr int kCancelButton = 5101;

    // setName: the command's set name, read and, on OK, written in place.
    DlgCmmBatch(wxWindow* parent, std::string* setName);
    ~DlgCmmBatch() override;

    void OnChoice(wxCommandEvent& event) override;
    void OnButton(wxCommandEvent& event) override;

    CmmData* model() const { return model_.get(); }

    // The parameter-set editor on the dialog's model; a set saved under a new name is chosen.
    void EditSet();

private:
    ObjRef<CmmData> model_;
    std::string* setName_;
};

// The maker the batch command's dialog callback shows (toolui/batch_dialog.h): the dialog on the
// parent over the command's set name (a std::string).
wxDialog* MakeCmmBatchDialog(wxWindow* parent, void* setName);
