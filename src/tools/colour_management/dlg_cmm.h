// The colour management tool's page of the tool palette (tool 3): a notebook with the pages,
// object, ICC profile and preferences pages over one CmmData. Entering the tool binds the model
// to the active document; leaving it detaches the model (writing the preferences). Clicks in
// the page view pick single objects while the pages page is shown.
#pragma once

#include "base/object.h"
#include "tools/colour_management/rc_cmm_main.h"
#include "toolui/dialog_common.h"
#include "toolui/palette_notebook.h"

class CmmData;
class wxAuiNotebook;
class PnlCmmGeneral;
class PnlCmmICC;
class PnlCmmObject;
class PnlCmmPages;

class DlgCmm : public RCCmmMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 3;
    // The pages page is the notebook's first.
    static constexpr int kPagesPage = 0;
    static constexpr int kObjectPage = 1;

    DlgCmm(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~DlgCmm() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    // Another document becomes active: the model follows it and the pages page is shown.
    void OnDocActivated(AVDoc doc) override;
    // Only on the pages and object pages: picks the object under the point.
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool WantsClicks() override { return true; }
    // The picked object's outline in green.
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override;
    bool WantsDrawing() override { return true; }

    // Creates the model on first use.
    CmmData* GetData();
    PnlCmmPages* pagesPage() const { return pages_; }
    PnlCmmObject* objectPage() const { return object_; }
    PnlCmmGeneral* preferencesPage() const { return general_; }
    PnlCmmICC* profilesPage() const { return icc_; }

private:
    void CreatePages();
    // The notebook's least size from its pages' (wxAuiNotebook asks none of them).
    void FitNotebook();
    void BindPageChange(PageChange wanted);

    ObjRef<CmmData> model_;
    PnlCmmPages* pages_ = nullptr;
    PnlCmmObject* object_ = nullptr;
    PnlCmmICC* icc_ = nullptr;
    PnlCmmGeneral* general_ = nullptr;
    bool bound_ = false;
};

// The least size of a notebook that shows each of its pages whole below its tabs.
wxSize CmmNotebookLeastSize(wxAuiNotebook* notebook);
