// The screening tool's page of the tool palette (tool 7): a notebook with the object-screening
// page and the screening-sets page over one ScreeningData. Entering the tool binds the model to
// the active document; leaving it (or the host saving a document) writes an object-screened page
// back first.
#pragma once

#include "base/object.h"
#include "toolui/dialog_common.h"
#include "tools/screening/rc_screening_main.h"

class PnlScreenEdit;
class PnlScreenSettings;
class ScreeningData;

class DlgScreening : public RCScreeningMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 7;

    DlgScreening(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~DlgScreening() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    bool WantsNotify57() override { return true; }
    bool WantsNotify32() override { return true; }
    void OnNotify57(PDDoc doc) override { CommitPageOnNotify(doc); }
    void OnNotify32(PDDoc doc) override { CommitPageOnNotify(doc); }
    void CommitPageOnNotify(PDDoc doc);

    // Creates the model on first use.
    ScreeningData* GetData();
    PnlScreenEdit* editPage() const { return edit_; }
    PnlScreenSettings* settingsPage() const { return settings_; }

private:
    void CreatePages();

    ObjRef<ScreeningData> model_;
    PnlScreenEdit* edit_ = nullptr;
    PnlScreenSettings* settings_ = nullptr;
    bool bound_ = false;
};
