// The separation tool's page of the tool palette (tool 2): every page of the active document
// with its separation set and its separation (name and colour swatch) or, for a composite page,
// the inks it uses; and Go to page, Create, Automatic, Regroup, Separate and Composite on the
// document. A double click on a separation page renames and recolours that separation on every
// page. The document work is the model's (SeparationData); the page keeps the selection.
#pragma once

#include <wx/dynarray.h>

#include "base/object.h"
#include "tools/separation/rc_separation_main.h"
#include "toolui/dialog_common.h"

class DlgSepaCreate;
class DialogChangeColor;
class SeparationData;
class wxGridEvent;
class wxGridRangeSelectEvent;

class DlgSeparation : public RCSeparationMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 2;

    DlgSeparation(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~DlgSeparation() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override { UpdateValues(); }
    void UpdateValues();
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_SepCtrl"; }
    void UpdatePage(int delta, bool isCurrent) override;
    wxGrid* GetGrid() override { return m_gridSeparations; }
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    void UpdateTitle() override;

    // The actions of the six buttons.
    void GoToPage();
    void Create();
    void Automatic();
    void Regroup();
    void Separate();
    void Composite();
    // The double click: the one selected separation page's colour dialog.
    void EditSeparation();

    void OnButton(wxCommandEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDClick(wxGridEvent& event);
    void OnRangeSelect(wxGridRangeSelectEvent& event);

    // The 14 x 14 symbol of composite pages: the four process colours in quarters, framed.
    static wxBitmap MakeCMYKSymbol(int width, int height);

    // What a test answers in place of the user for the modal dialogs (Create's dialog and the
    // colour dialog of a double click): the dialog is made as for the user and handed over; the
    // answer is its result.
    using CreateSeam = std::function<int(DlgSepaCreate& dialog)>;
    using ColourSeam = std::function<int(DialogChangeColor& dialog)>;
    static void SetDialogSeams(CreateSeam create, ColourSeam colour);

    SeparationData* GetData() const { return model_.get(); }
    const wxArrayInt& selectedRows() const { return selectedRows_; }
    int anchorRow() const { return anchorRow_; }

private:
    void SetTexts();
    // The records' selected flags from the selected rows.
    void MarkSelectedPages();

    ObjRef<SeparationData> model_;
    wxArrayInt selectedRows_;
    int anchorRow_ = -1;

    wxDECLARE_EVENT_TABLE();
};
