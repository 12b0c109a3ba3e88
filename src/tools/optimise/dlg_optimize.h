// The optimise tool's page of the tool palette (tool 9): a notebook of the optimise pages over
// the tool data OptimizeData, and one row of shared controls: the parameter set with Remove and
// Save, the length unit, the page range and Apply. Entering the tool binds the tool data to the
// active document (which loads the current set); an edit on a page that makes the record differ
// from the set as loaded switches to the "User" set without loading it. Apply runs the
// optimisation on the bound document, or with Shift on chosen files.
#pragma once

#include <memory>

#include "base/object.h"
#include "pdf/doc/optimize_para.h"
#include "tools/optimise/rc_opti_main.h"
#include "toolui/dialog_common.h"
#include "toolui/palette_notebook.h"

class OptimizeData;
class PnlOptiDoc;
class PnlOptiIma;
class PnlOptiText;

class DlgOptimize : public RCOptiMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 9;
    // The notebook's pages in their order.
    static constexpr int kDocumentPage = 0;
    static constexpr int kImagesPage = 1;
    static constexpr int kTextPage = 2;

    DlgOptimize(ToolRunContext* context, wxWindow* parent, wxSizer* container,
                int position = 0);
    ~DlgOptimize() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData();
    void UpdateTitle() override;
    void UpdateControls(ControlsUpdate full) override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    // While the tool data is bound, the framework restores the palette after a document change.
    bool IsToolEngaged() const;
    bool IsToolActive() override { return IsToolEngaged(); }

    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);
    // A page changed a value of the record; userData is the panel.
    static void OnParaChanged(void* userData);

    OptimizeData* GetData() const { return m_data.get(); }
    PnlOptiDoc* documentPage() const { return m_docPage; }
    PnlOptiIma* imagesPage() const { return m_imagesPage; }
    PnlOptiText* textPage() const { return m_textPage; }
    // The record as last loaded, saved or removed (null before the first).
    const OptimizePara* savedPara() const { return m_savedPara.get(); }

    void FillSetChoice();
    // With ChosenFiles (Shift held on Apply) the run goes over files the user chooses.
    void RunOptimize(RunTarget target);
    // With OverCurrent (Shift held on Save) a set of the user's own is written over its file
    // without the file dialog; otherwise the dialog names the set.
    enum class SetSave : bool { AsNamed, OverCurrent };
    void SaveSet(SetSave overwriteCurrent);
    void RemoveSet();

private:
    void SetLabels();
    void CreatePages();
    // After the pages were shown: the notebook, the panel and its window grow to what they need.
    void FitToPages();
    // Every page shows the record again.
    void ShowPagesData();
    void TakeSavedPara();
    void RefreshPageRange(int mode);
    void BindPageChange(PageChange wanted);

    ObjRef<OptimizeData> m_data;
    std::unique_ptr<OptimizePara> m_savedPara;
    PnlOptiDoc* m_docPage = nullptr;
    PnlOptiIma* m_imagesPage = nullptr;
    PnlOptiText* m_textPage = nullptr;
    bool m_pageChangeBound = false;
    wxDECLARE_EVENT_TABLE();
};
