// The spot-colour tool's multicolour analysis page: for every spot colour of the document with
// a colour definition, the recipe over the inks of the press profile (CMYK or n colours) that
// reproduces it and how far it misses (dE00 or dEab). The grid lists the colours; the entries
// show and edit the recipe of the colour in focus; the preview shows the spot colour beside its
// reproduction. Its commands choose the press profile, intent and compensation, optimise and
// reset recipes, apply the chosen recipes to the document, copy them into a colour table,
// export them for measuring and write a report.
//
// The analysis lives in the model (SpotData) only while the page is current: entering starts
// it, leaving drops it with every recipe that was not applied. The page keeps the selection.
#pragma once

#include <wx/dynarray.h>

#include <functional>
#include <string>

#include "tools/spot/rc_spot_analyze.h"
#include "tools/spot/row_click.h"
#include "toolui/dialog_common.h"

class DlgSpotCTable;
class SpotData;
class wxGridEvent;
class wxMenu;

class PnlSpotAnalyze : public RCSpotAnalyze, public DialogCommon {
public:
    // The grid's column kinds, in this order; a kind whose stored width is 0 has no column.
    enum Kind : int { kKindName = 0, kKindLab = 1, kKindRecipe = 2, kKindDeltaE = 3 };
    static constexpr int kInkEntries = 12;
    static constexpr int kLabWidth = 160;
    // The header menu's item and the queued preview redraw.
    static constexpr int kLabMenuItem = 10;
    static constexpr int kPreviewButton = 11;

    PnlSpotAnalyze(wxWindow* parent, SpotData* model);
    ~PnlSpotAnalyze() override;

    // --- the page interface ---
    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateValues();
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Partial) override;
    void RefreshPage() override { UpdateValues(); }
    void UpdatePage(int delta, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_SpotColors_Multicolor"; }
    wxGrid* GetGrid() override { return m_gridAnalysis; }
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    bool WantsOwnTool() const;

    // --- the page's parts ---
    void ShowProfileAndInks();
    void ShowEntries();
    void ShowSwatch();
    // The selected spot colour (the last selected row) beside the colour computed for it, in the
    // preview's own bitmap (made anew only when the control's size changed); a colour the screen
    // cannot show is warned about, at most once and replacing the warning this drew before.
    void DrawCompareSwatch();
    void MarkSelectedRows();
    // What the selected rows show: their entries, the swatch beside the computed colour, and
    // the controls they enable.
    void ShowSelection();
    // The result colours of the selected rows, in the order of the selection, offered to the
    // colour-table editor for insertion into one of the user's tables.
    void ExportSelectedColours();
    void ChoosePressProfiles();

    // --- the grid ---
    void SetupColumn(int column, int kind);
    void SetColumnLabel(int column, int kind);
    int ColumnOfKind(int kind) const;
    // Shown columns among the stored columns 0 to n-1 (n 0 to 4): the grid column at which
    // stored column n stands when it is shown.
    int CountShownColumns(int n) const;
    bool HasColumn(int kind) const;
    void RefreshGrid();
    void ShowColorCell(int row);
    void ShowRecipe(int row);
    void ShowDeltaE(int row);
    void ShowLabColumn(bool show);
    void StoreColumnWidths(int kind, int width);
    void ApplyColumnWidths();
    // The recipe label of the press profile's inks ("  C   M   Y   K", "  S1" ...).
    wxString RecipeLabel() const;
    // The click on a column label (as the sort handler takes it): true when the order changed.
    bool SortByColumnLabel(int column);
    // A click on row r with the modifiers: the page's selection rules.
    void ClickRow(int row, ControlKey control, ShiftKey shift);
    // The arrow keys' move (up or down); false when the grid is left to it.
    bool MoveSelection(RowStep step);
    // Ctrl+A: every row.
    void SelectAllRows();
    // The header menu as a right click shows it (made on first use).
    wxMenu* PrepareHeaderMenu();

    // Event handlers.
    void OnGridKeyUp(wxKeyEvent& event) override;
    void OnEntryKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnGridChar(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    // What a test answers in place of the colour-table editor this page opens (with the table
    // of copies); the export dialog and the file dialogs have seams of their own.
    using TableSeam = std::function<int(DlgSpotCTable& dialog)>;
    static void SetTableSeam(TableSeam seam);

    SpotData* model() const { return model_; }
    const wxArrayInt& selectedRows() const { return selected_; }
    int currentRow() const { return selected_.empty() ? -1 : selected_.Last(); }
    KVUIPercentCtrl* inkEntry(int i) const { return entries_[i]; }
    wxStaticText* inkLabel(int i) const { return labels_[i]; }
    wxMenu* headerMenu() const { return headerMenu_; }
    bool entered() const { return entered_; }

private:
    void InitControls();
    void ShowProfilePath(const std::string& path);

    SpotData* model_;
    wxArrayInt selected_;
    wxMenu* headerMenu_ = nullptr;
    KVUIPercentCtrl* entries_[kInkEntries] = {};
    wxStaticText* labels_[kInkEntries] = {};
    wxFont fixedFont_;
    // The out-of-range warning DrawCompareSwatch put last into the message list: its text and
    // the rows of the list before and after it (0, 0 when there is none).
    std::wstring swatchWarning_;
    int swatchWarningFrom_ = 0;
    int swatchWarningTo_ = 0;
    bool entered_ = false;

    wxDECLARE_EVENT_TABLE();
};
