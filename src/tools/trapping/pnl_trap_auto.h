// The trapping tool's Automatic page: the ink table of the current trap set (type, neutral
// density and the per-ink step limit, colour and width scales, edited in place, reordered, given
// a standard ink set and saved back into the set file), the trap set with Delete and Edit, the
// page range, and Apply and Remove, which trap or untrap the bound document (with Shift: chosen
// PDF files).
#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>

#include "tools/trapping/rc_trap_auto.h"
#include "toolui/dialog_wx_basic.h"

class AcrobatEvents;
class TrapColor;
class TrapData;
class wxGridEvent;
class wxGridSizeEvent;

class PnlTrapAuto : public RCTrapAuto, public DialogWxBasic {
public:
    static constexpr int kColumnCount = 6;

    PnlTrapAuto(wxWindow* parent, TrapData* model, AcrobatEvents* panelEvents);
    ~PnlTrapAuto() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override;
    void UpdateControls(ControlsUpdate full) override;
    void UpdatePage(int delta, bool isCurrent) override;
    wxGrid* GetGrid() override { return m_gridColors; }
    const char* GetHelpId() override { return "ID_TrapEditor_Automatic"; }

    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event) override;
    void OnGridKeyUp(wxKeyEvent& event) override;

    void FillSetChoice();
    void FillColorGrid();
    void ShowInkType(int row);
    void SetInkType(int row, const wxString& text);
    void UpdateMoveButtons();
    void StoreColumnWidths();
    void ApplyColumnWidths();

    // The ink type code of a type text (the die line is code 5), 0 for a text not listed.
    int TypeCodeOfText(const wxString& text) const;
    const wxString& TypeTextOfCode(int code) const;
    // Apply or remove traps: on the bound document, or on chosen files (the buttons choose
    // files while Shift is held).
    enum class TrapAction : bool { Remove, Apply };
    void RunAction(TrapAction action, RunTarget target);
    int anchorRow() const { return anchorRow_; }
    const wxArrayInt& selectedRows() const { return selectedRows_; }

private:
    void SetTexts();
    bool TableLocked() const;
    TrapColor* Colors() const;
    void OnSetChoice(int n);
    void OnInkSetChoice(int k);
    void MoveInks(bool up);
    void OnDeleteSet();
    void OnEditSet();
    void OnCellChanged(wxGridEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void RememberGridSelection();

    TrapData* model_;
    AcrobatEvents* panelEvents_;
    int anchorRow_ = -1;
    wxArrayInt selectedRows_;
    wxArrayString typeTexts_;
};
