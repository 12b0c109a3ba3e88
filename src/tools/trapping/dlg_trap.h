// The trapping tool's page of the tool palette (tool 6): a notebook with the tool's pages over
// one TrapData. Entering the tool binds the model to the active document; leaving it detaches
// the model and hands the document back to the host.
#pragma once

#include "base/object.h"
#include "tools/trapping/rc_trap_main.h"
#include "toolui/dialog_common.h"
#include "toolui/palette_notebook.h"

class PnlTrapAuto;
class PnlTrapCMM;
class PnlTrapEdit;
class PnlTrapGeneral;
class TrapData;

class DlgTrap : public RCTrapMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 6;
    static constexpr int kAutomaticPage = 0;
    static constexpr int kEditPage = 1;
    static constexpr int kPreferencesPage = 2;
    static constexpr int kColourPage = 3;

    DlgTrap(ToolRunContext* context, wxWindow* parent, wxSizer* container, int position = 0);
    ~DlgTrap() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    // While single traps are edited the palette's help opens the editing help.
    bool IsEditing();

    void OnDocActivated(AVDoc doc) override;
    void OnDocDidClose(AVDoc doc) override;
    // Before a save, after it and when pages change the editing ends: Automatic is shown.
    void OnNotify57(PDDoc doc) override;
    void OnNotify32(PDDoc doc) override;
    void OnPagesWillChange(PDDoc doc, int operation, int from, int to) override;
    bool WantsNotify57() override { return true; }
    bool WantsNotify32() override { return true; }
    bool WantsPagesWillChange() override { return true; }
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool WantsClicks() override { return true; }
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;
    bool WantsAdjustCursor() override { return true; }

    // Creates the model on first use.
    TrapData* GetData();
    PnlTrapAuto* automaticPage() const { return auto_; }
    PnlTrapEdit* editPage() const { return edit_; }
    PnlTrapGeneral* preferencesPage() const { return general_; }
    PnlTrapCMM* colourPage() const { return cmm_; }

private:
    void CreatePages();
    void FitNotebook();
    void BindPageChange(PageChange wanted);
    void LeaveEditPage();

    ObjRef<TrapData> model_;
    PnlTrapAuto* auto_ = nullptr;
    PnlTrapEdit* edit_ = nullptr;
    PnlTrapGeneral* general_ = nullptr;
    PnlTrapCMM* cmm_ = nullptr;
    bool bound_ = false;
};
