// The dialog of the coating batch command: the coating colour from the coating tool's ink table
// and its value, the edge mode, width and joins, full page or the object kinds with the page
// box, and the colour selection with its limits. It has a model of its own (the tool's settings
// and inks, and the length unit it keeps) and changes the command's record only on OK.
#pragma once

#include "base/object.h"
#include "tools/coating/rc_coating_batch.h"
#include "toolui/dialog_wx_basic.h"

class CoatingData;
struct VarnishBatchParams;

class DlgCoatingBatch : public RCCoatingBatch, public DialogWxBasic {
public:
    DlgCoatingBatch(wxWindow* parent, VarnishBatchParams* params);
    ~DlgCoatingBatch() override;

    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;
    void OnButtonClick(wxCommandEvent& event) override;

    CoatingData* model() const { return model_.get(); }
    // The record as the controls show it.
    void WriteRecord(VarnishBatchParams& out);

private:
    void SetTexts();
    void ShowRecord();
    void ShowSwatch();
    void EnableKinds();
    void EnableEdges();
    // The limits' range for the selected colour filter: 999, 400 or 100 percent.
    void SetLimitRanges();

    ObjRef<CoatingData> model_;
    VarnishBatchParams* params_;
};

// The maker the batch command's dialog callback shows (toolui/batch_dialog.h): the dialog on the
// parent over the command's VarnishBatchParams.
wxDialog* MakeCoatingBatchDialog(wxWindow* parent, void* params);
