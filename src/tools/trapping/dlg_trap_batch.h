// The dialog of the trapping batch command: the trap set a batch sequence traps with, the
// spot-colour mapping, retrapping and imposed sheets as one page. It has a model of its own
// (reading the tool's settings and listing the sets) and changes the command's record only on
// OK; the record's "UseEmbJT" is never touched.
#pragma once

#include "base/object.h"
#include "tools/trapping/rc_trap_batch.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;
struct TrapBatchParams;

class DlgTrapBatch : public RCTrapBatch, public DialogWxBasic {
public:
    static constexpr int kEditButton = 3193;
    static constexpr int kOKButton = 5100;
    static constexpr int kCancelButton = 5101;

    DlgTrapBatch(wxWindow* parent, TrapBatchParams* params);
    ~DlgTrapBatch() override;

    void OnChoice(wxCommandEvent& event) override;
    void OnButton(wxCommandEvent& event) override;

    TrapData* model() const { return model_.get(); }
    // Opens the parameter-set editor on the dialog's model; a set saved under a new name is
    // added to the set choice and selected.
    void OnEditSet();
    // Tests answer the editor in place of the user: its result id.
    static inline int (*editAnswer)(TrapData& model) = nullptr;

private:
    void SetTexts();
    void ShowRecord();

    ObjRef<TrapData> model_;
    TrapBatchParams* params_;
};

// The maker the batch command's dialog callback shows (toolui/batch_dialog.h): the dialog on the
// parent over the command's TrapBatchParams.
wxDialog* MakeTrapBatchDialog(wxWindow* parent, void* params);
