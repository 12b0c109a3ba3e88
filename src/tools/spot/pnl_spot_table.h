// The spot-colour tool's colour-tables page: the colour books and user tables of the colour pool
// (or of the master-data server) in their search order, with their use flags, colour spaces and
// entry counts; moving, creating, editing, copying, renaming and deleting tables; which values
// of a table colour are taken (process or Lab, once for process conversions and once for the
// rest); the server reload and the test chart of a user table. Everything that changes tables
// or files goes through the tool's model; the page keeps only the selection.
#pragma once

#include <wx/dynarray.h>

#include <functional>

#include "tools/spot/rc_spot_table.h"
#include "tools/spot/row_click.h"
#include "toolui/dialog_wx_basic.h"

class DlgSpotCTable;
class DlgSpotTestchart;
class SpotData;
class wxGridEvent;
class wxGridRangeSelectEvent;
class wxMenu;

class PnlSpotTable : public RCSpotTable, public DialogWxBasic {
public:
    enum MenuId : int { kRenameItem = 10, kUsedMenu = 11, kUnusedItem = 12, kUsedItem = 13 };

    PnlSpotTable(wxWindow* parent, SpotData* model);
    ~PnlSpotTable() override;

    // The main panel's entry: called when a chart needs the document before the tool was entered.
    void SetEnterToolCallback(void (*callback)(void*), void* argument);

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateValues();
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Partial) override;
    void RefreshPage() override { UpdateValues(); }
    void UpdatePage(int delta, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_SpotColors_ColorTables"; }
    wxGrid* GetGrid() override { return m_gridTables; }

    void FillGrid(int start);
    void SaveColumnWidths();
    void ApplyColumnWidths();
    // 0 Top, 1 Up, 2 Down, 3 Bottom.
    void MoveTables(int how);
    void NewTable();
    void EditTable();
    void CopyTable();
    void DeleteTables();
    void CreateTestChart();
    void RefreshTables();
    void SetUsed(bool used);
    void ApplyCellValue(int column, int row, const wxString& text);
    // A click on row r with the modifiers (the page's selection rules); false when the grid's
    // own range selection must not run.
    bool ClickRow(int row, ControlKey control, ShiftKey shift);
    // Arrow up or down; false when left to the grid.
    bool MoveSelection(RowStep step);
    // The context menu as a right click shows it (null with nothing selected).
    wxMenu* PrepareMenu();
    // The first row that is wholly visible.
    int GetTopVisibleRow() const;

    void OnKeyUp(wxKeyEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnButton(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDClick(wxGridEvent& event);
    void OnCellRightClick(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnRangeSelect(wxGridRangeSelectEvent& event);
    void OnEditorShown(wxGridEvent& event);

    // What a test answers in place of the modal windows: the colour-table editor and the test
    // chart dialog (each made as for the user; the answer is the dialog's result).
    using TableSeam = std::function<int(DlgSpotCTable& dialog)>;
    using ChartSeam = std::function<int(DlgSpotTestchart& dialog)>;
    static void SetSeams(TableSeam table, ChartSeam chart);

    SpotData* model() const { return model_; }
    const wxArrayInt& selectedRows() const { return selected_; }
    wxMenu* contextMenu() const { return menu_; }

private:
    void InitControls();
    void ClearMessages();
    void SortSelection();
    // Whether a click's rows are selected in the grid here, or the grid selects them itself.
    enum class GridRows : bool { LeftToGrid, SelectedHere };
    bool ApplyClick(int row, ControlKey control, ShiftKey shift, GridRows grid);
    void SelectRowsInGrid(const wxArrayInt& rows);

    SpotData* model_;
    wxArrayInt selected_;
    int anchor_ = -1;
    wxString usedTexts_[2];
    wxMenu* menu_ = nullptr;
    void (*enterTool_)(void*) = nullptr;
    void* enterToolArgument_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
