// The dialog of the spot-colour batch command: the spot-colour table (a parameter set of the
// tool) a batch sequence applies. A model of its own lists the sets; the command's set name is
// preselected (without regard to case), else the default set, else the first set, which then
// becomes the name at once.
#pragma once

#include <string>

#include "base/object.h"
#include "tools/spot/rc_spot_batch.h"
#include "toolui/dialog_wx_basic.h"

class SpotData;

class DlgSpotBatch : public RCSpotBatch, public DialogWxBasic {
public:
    static constexpr int kOKButton = 5100;
    static constexpr int kCancelButton = 5101;

    // setName: the command's set name, read and written in place.
    DlgSpotBatch(wxWindow* parent, std::string* setName);
    ~DlgSpotBatch() override;

    void OnButton(wxCommandEvent& event) override;

    SpotData* model() const { return model_.get(); }

private:
    ObjRef<SpotData> model_;
    std::string* setName_;
};

// The maker the batch command's dialog callback shows (toolui/batch_dialog.h): the dialog on the
// parent over the command's set name (a std::string).
wxDialog* MakeSpotBatchDialog(wxWindow* parent, void* setName);
