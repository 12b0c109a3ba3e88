// The spot-colour tool's colour-tables page.
#include "tools/spot/pnl_spot_table.h"

#include <wx/grid.h>
#include <wx/menu.h>

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "tools/spot/dlg_spot_testchart.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/ink_name_text.h"
#include "toolui/ink_set_names.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

PnlSpotTable::TableSeam& tablePageEditorSeam() {
    // A static inside the function is built on the first call, whatever the start-up order of
    // other globals. While it is empty, NewTable and EditTable show the real modal dialog.
    static PnlSpotTable::TableSeam seam;
    return seam;
}

PnlSpotTable::ChartSeam& tablePageChartSeam() {
    // The same arrangement for the dialog that CreateTestChart opens.
    static PnlSpotTable::ChartSeam seam;
    return seam;
}

// Image ids: Top, Up, Down, Bottom, test chart, reload (each with its disabled form).
constexpr int kTablePageImages[6][2] = {{217, 247}, {215, 245}, {216, 246},
                                         {218, 248}, {398, 399}, {415, 416}};

// A missing list or book counts as not being a user table, so the buttons that depend on this stay
// disabled.
bool tablePageIsUserTable(const ColorBookList* list, int row) {
    const ColorBookFile* book = list ? list->at(row) : nullptr;
    return book && book->kind() == ColorBookFile::kPlain;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlSpotTable, RCSpotTable)
    EVT_MENU(wxID_ANY, PnlSpotTable::OnMenu)
    EVT_CHOICE(wxID_ANY, PnlSpotTable::OnChoice)
    EVT_BUTTON(wxID_ANY, PnlSpotTable::OnButton)
    EVT_GRID_CELL_LEFT_CLICK(PnlSpotTable::OnCellLeftClick)
    EVT_GRID_CELL_LEFT_DCLICK(PnlSpotTable::OnCellLeftDClick)
    EVT_GRID_CELL_RIGHT_CLICK(PnlSpotTable::OnCellRightClick)
    EVT_GRID_CELL_CHANGED(PnlSpotTable::OnCellChanged)
    EVT_GRID_RANGE_SELECT(PnlSpotTable::OnRangeSelect)
    EVT_GRID_EDITOR_SHOWN(PnlSpotTable::OnEditorShown)
wxEND_EVENT_TABLE();
// clang-format on

void PnlSpotTable::SetSeams(TableSeam table, ChartSeam chart) {
    // The seams belong to the program, not to one page: they apply to every page and stay until
    // replaced. Setting empty ones brings the real dialogs back.
    tablePageEditorSeam() = std::move(table);
    tablePageChartSeam() = std::move(chart);
}

PnlSpotTable::PnlSpotTable(wxWindow* parent, SpotData* model)
    : RCSpotTable(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      model_(model) {
    // These two words are also data: the grid cells hold them, and ApplyCellValue recognises a
    // used table by comparing with the second. They must be set before InitControls, which hands
    // them to the cell editor.
    usedTexts_[0] = AppWxText("IDS_CMBO_NO_LOW");
    usedTexts_[1] = AppWxText("IDS_CMBO_YES_LOW");
    InitControls();
    ApplyColumnWidths();
    Layout();
}

PnlSpotTable::~PnlSpotTable() {
    // PopupMenu does not take over the menu, so the page deletes it, submenu included. If
    // PrepareMenu never built one, the pointer is expected to be null and the delete does nothing.
    delete menu_;
}

void PnlSpotTable::SetEnterToolCallback(void (*callback)(void*), void* argument) {
    // The page keeps only the two pointers and owns neither, so the argument must stay valid as
    // long as CreateTestChart can be called.
    enterTool_ = callback;
    enterToolArgument_ = argument;
}

void PnlSpotTable::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    SetAppWxLabels({{m_lblProcess, "IDS_CMM_PROCESS", "IDS_CTabPnl_Process_Tip"},
                    {m_lblOutput, "IDS_CMM_OUTPUT", "IDS_CTabPnl_Output_Tip"},
                    {m_btnNew, "IDS_BUTT_NEW_PT", "IDS_CTabPnl_New_Tip"},
                    {m_btnDelete, "IDS_BUTT_DELETE", "IDS_CTabPnl_Remove_Tip"},
                    {m_btnCopy, "IDS_BUTT_COPY", "IDS_CTabPnl_Copy_Tip"},
                    {m_btnEdit, "IDS_BUTT_EDIT", "IDS_CTabPnl_Edit_Tip"}});
    // Position i links this array, the tips and kTablePageImages, so all three must be kept in the
    // same order.
    wxAnyButton* const images[6] = {m_btnTop, m_btnUp, m_btnDown, m_btnBottom, m_btnChart,
                                    m_btnRefresh};
    const char* const tips[6] = {"IDS_CTabPnl_Top_Tip", "IDS_CTabPnl_Up_Tip",
                                 "IDS_CTabPnl_Down_Tip", "IDS_CTabPnl_Bott_Tip",
                                 "IDS_Spot_TCCreate", "IDS_Spot_MDSRefresh"};
    for (int i = 0; i < 6; ++i)
        SetButtonBitmaps(images[i], kTablePageImages[i][0], kTablePageImages[i][1], tips[i]);
    for (wxWindow* w : GetChildren())
        w->SetFont(font);
    m_gridTables->SetDefaultCellFont(font);
    m_gridTables->SetLabelFont(font);
    ScaleGridColLabelSize(m_gridTables);
    // Without the frame around the current cell, only the row selection shows where the user is.
    m_gridTables->SetCellHighlightPenWidth(0);
    m_gridTables->SetCellHighlightROPenWidth(0);
    const char* const labels[4] = {"IDS_CMM_CTAB_DESC", "IDS_CMM_USED", "IDS_CMM_ColorSpaces",
                                   "IDS_CMM_ENTRIES"};
    for (int col = 0; col < 4; ++col) {
        m_gridTables->SetColLabelValue(col, AppWxText(labels[col]));
        // The grid takes over the attribute given to SetColAttr, so each column gets a new one and
        // nothing is freed here.
        auto* attr = new wxGridCellAttr();
        attr->SetFont(font);
        if (col == 0) {
            // A long name is cut at the cell's edge instead of running into an empty neighbour.
            attr->SetOverflow(false);
        } else if (col == 1) {
            wxArrayString used;
            used.Add(usedTexts_[0]);
            used.Add(usedTexts_[1]);
            // The false allows no text besides the two words, which the comparison in
            // ApplyCellValue relies on.
            attr->SetEditor(new wxGridCellChoiceEditor(used, false));
        } else {
            attr->SetReadOnly(true);
        }
        m_gridTables->SetColAttr(col, attr);
    }
    for (wxChoice* choice : {m_choiceProcess, m_choiceOutput}) {
        choice->Clear();
        // The first entry is a placeholder that UpdateValues replaces when the process set has
        // another name. Position 1 means that Lab is preferred, both there and in OnChoice.
        choice->Append("Multicolor-6");
        choice->Append(AppWxText("IDS_CMM_UsesLab"));
    }
}

void PnlSpotTable::ClearMessages() {
    if (model_ && model_->runContext())
        model_->runContext()->ClearMessageList();
}

// --- the page ---

bool PnlSpotTable::EnterPage() {
    ClearMessages();
    // The rows come first: the button states set by UpdateControls depend on the number of tables.
    FillGrid(-1);
    UpdateValues();
    UpdateControls();
    UpdatePage(kNoWidthChange, kNotCurrentPage);
    m_btnNew->SetFocus();
    return true;
}

bool PnlSpotTable::LeavePage() {
    // A name being edited is taken over before the engine gets the list.
    if (m_gridTables->IsCellEditControlEnabled()) {
        // Saving while the editor is open raises the cell-changed event, so OnCellChanged has
        // renamed the table before the books are reloaded below.
        m_gridTables->SaveEditControlValue();
        m_gridTables->HideCellEditControl();
        m_gridTables->DisableCellEditControl();
    }
    SaveColumnWidths();
    if (model_)
        model_->ReloadColorBooks();
    WriteColorTableSettings();
    // EnterPage clears the grid's own selection but not this list, so old row numbers would
    // otherwise survive into the next visit.
    selected_.Clear();
    return true;
}

void PnlSpotTable::UpdatePage(int delta, bool) {
    // Widths the user has dragged must reach the model first. ApplyColumnWidths later writes the
    // model's widths over the grid and would undo them.
    SaveColumnWidths();
    if (model_)
        model_->ScaleTableColumns(delta + GetGridFillColumnWidth(m_gridTables, 0));
    ApplyColumnWidths();
    m_gridTables->ForceRefresh();
}

void PnlSpotTable::SaveColumnWidths() {
    if (!model_)
        return;
    for (int col = 0; col < 4 && col < m_gridTables->GetNumberCols(); ++col)
        model_->tableColumns[col] = m_gridTables->GetColSize(col);
}

void PnlSpotTable::ApplyColumnWidths() {
    if (!model_)
        return;
    // A width of 0 or less counts as not stored, and the column keeps the one it has.
    for (int col = 0; col < 4 && col < m_gridTables->GetNumberCols(); ++col)
        if (model_->tableColumns[col] > 0)
            m_gridTables->SetColSize(col, model_->tableColumns[col]);
    DialogWxBasic::KeepTextsWhole(m_gridTables);
}

int PnlSpotTable::GetTopVisibleRow() const {
    int x = 0, y = 0;
    // The scroll offset in pixels is turned into a row. With rows 20 pixels high and the view
    // scrolled by 30, y falls into row 1, whose top at 20 is cut off, so the result is row 2. An
    // empty grid gives 0.
    m_gridTables->CalcUnscrolledPosition(0, 0, &x, &y);
    const int row = m_gridTables->YToRow(y);
    if (row < 0)
        return 0;
    // Only a row that is wholly visible counts.
    return m_gridTables->CellToRect(row, 0).GetTop() < y ? row + 1 : row;
}

void PnlSpotTable::FillGrid(int start) {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    // The scroll position is read before any rows come or go and is restored at the end, so a
    // refill does not make the list jump.
    const int top = GetTopVisibleRow();
    // A negative start means a full refill, which drops the grid's selection but leaves selected_
    // alone; the caller has to bring the two together again.
    if (start < 0) {
        m_gridTables->ClearSelection();
        m_gridTables->ClearGrid();
    }
    const int want = list ? list->count() : 0;
    const int have = m_gridTables->GetNumberRows();
    if (have < want)
        m_gridTables->AppendRows(want - have);
    else if (have > want)
        m_gridTables->DeleteRows(want, have - want);
    const bool server = IsMasterDataUsed();
    FPStringTable* texts = model_ && model_->runContext() ? GetStringTable() : nullptr;
    // One loop serves both cases: with start at 3 it runs once, for row 3, and with -1 it goes
    // through all rows. A start beyond the list does nothing.
    for (int r = start < 0 ? 0 : start; r < want && (start < 0 || r == start); ++r) {
        ColorBookFile* book = list->at(r);
        m_gridTables->SetCellValue(r, 0, InkNameText(book->getName().c_str()));
        // A name can be edited only for a plain book and while the server is off; the used column
        // is locked by the server alone. PrepareMenu reads this flag to decide whether renaming is
        // offered.
        m_gridTables->SetReadOnly(r, 0, book->kind() != ColorBookFile::kPlain || server);
        m_gridTables->SetCellValue(r, 1, usedTexts_[list->isEnabled(r) ? 1 : 0]);
        m_gridTables->SetReadOnly(r, 1, server);
        wxString spaces;
        if (book->hasLabValues())
            spaces = "Lab";
        if (book->hasDeviceValues()) {
            if (!spaces.empty())
                spaces += " + ";
            spaces += wxString::FromUTF8(model_->GetInkSetName(book->processTable(), texts));
        }
        m_gridTables->SetCellValue(r, 2, spaces);
        m_gridTables->SetCellValue(r, 3, wxString::Format("%d", book->colorCount()));
    }
    // Row 0 needs no scrolling, and a row that vanished because the list got shorter is not asked
    // for.
    if (top > 0 && top < want)
        m_gridTables->MakeCellVisible(top, 0);
}

void PnlSpotTable::UpdateValues() {
    const SColTable* process = nullptr;
    // The engine's process set comes first; the local table is asked only when there is no engine.
    if (model_ && model_->engine())
        process = model_->engine()->spotTable().getProcessTable();
    else if (model_ && model_->localTable())
        process = model_->localTable()->getProcessTable();
    wxString name;
    if (!process || process->isProcessCMYK())
        name = "CMYK";
    else if (process->isProcessCMYKOG())
        name = AppWxText("IDS_SpotMulticolor6");
    else if (process->isProcessCMYKOGB())
        name = AppWxText("IDS_SpotMulticolor7");
    else
        name = wxString::FromUTF8(process->getInkSummary());
    // Searching one choice is enough, because the first entry is exchanged in both together.
    if (m_choiceProcess->FindString(name, false) == wxNOT_FOUND) {
        for (wxChoice* choice : {m_choiceProcess, m_choiceOutput}) {
            if (choice->GetCount() > 0)
                choice->Delete(0);
            choice->Insert(name, 0);
        }
    }
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    m_choiceProcess->SetSelection(list && list->preferLab(0) ? 1 : 0);
    m_choiceOutput->SetSelection(list && list->preferLab(1) ? 1 : 0);
}

void PnlSpotTable::UpdateControls(ControlsUpdate) {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    const int c = list ? list->count() : 0;
    const int n = static_cast<int>(selected_.size());
    // The lowest and highest row are simply the ends of selected_, which holds only because
    // SortSelection keeps it in ascending order.
    const int lo = n ? selected_[0] : -1;
    const int hi = n ? selected_.Last() : -1;
    const bool server = IsMasterDataUsed();
    const bool poolFree = !IsMasterDataColorPool();
    // Deleting and copying need every selected row to be a user table; a single other book in the
    // selection disables both.
    bool allUser = poolFree && n > 0;
    for (int r : selected_)
        allUser = allUser && tablePageIsUserTable(list, r);
    m_choiceProcess->Enable(c > 0);
    m_choiceOutput->Enable(c > 0);
    // The group moves as a whole or not at all. With five tables, rows 1 and 3 can go either way,
    // but rows 0 and 2 cannot go up, because row 0 is already at the top.
    m_btnTop->Enable(n >= 1 && lo > 0 && hi < c);
    m_btnUp->Enable(n >= 1 && lo > 0 && hi < c);
    m_btnDown->Enable(n >= 1 && lo >= 0 && hi < c - 1);
    m_btnBottom->Enable(n >= 1 && lo >= 0 && hi < c - 1);
    m_btnChart->Enable(n == 1 && tablePageIsUserTable(list, lo));
    m_btnRefresh->Enable(server);
    m_btnNew->Enable(poolFree);
    m_btnDelete->Enable(n >= 1 && allUser);
    m_btnEdit->Enable(n == 1);
    m_btnCopy->Enable(!server && n == 1 && allUser);
}

// --- selection ---

void PnlSpotTable::SortSelection() {
    // The list is put in ascending order without duplicates. MoveTables and DeleteTables depend on
    // that: a row listed twice would be moved or deleted twice.
    std::vector<int> rows(selected_.begin(), selected_.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selected_.Clear();
    for (int r : rows)
        selected_.Add(r);
}

void PnlSpotTable::SelectRowsInGrid(const wxArrayInt& rows) {
    m_gridTables->ClearSelection();
    for (int r : rows)
        m_gridTables->SelectRow(r, true);
}

bool PnlSpotTable::ApplyClick(int r, ControlKey controlKey, ShiftKey shiftKey, GridRows grid) {
    const bool control = controlKey == ControlKey::Held, shift = shiftKey == ShiftKey::Held;
    const bool selectInGrid = grid == GridRows::SelectedHere;
    // A plain click starts from nothing. With Ctrl or Shift the list is rebuilt from the grid, so
    // rows the grid selected by itself are not lost.
    selected_.Clear();
    if (control || shift)
        for (int k = 0; k < m_gridTables->GetNumberRows(); ++k)
            if (m_gridTables->IsInSelection(k, 0))
                selected_.Add(k);
    bool gridGoesOn = true;
    // Ctrl is tested before Shift, so with both held a selected row is taken out, while an
    // unselected one extends the range. When the grid handles the click itself, it must not be
    // changed here, or the row would be switched twice.
    if (control && selected_.Index(r) != wxNOT_FOUND) {
        selected_.Remove(r);
        if (selectInGrid)
            m_gridTables->DeselectRow(r);
    } else if (!shift) {
        selected_.Add(r);
        if (selectInGrid)
            m_gridTables->SelectRow(r, control);
    } else {
        // The range from the anchor is the page's own, added to what is selected.
        const int a = anchor_ >= 0 && anchor_ < m_gridTables->GetNumberRows() ? anchor_ : 0;
        // The range works in both directions: anchor 5 and a click on 2 give rows 2 to 5. Rows
        // already selected are skipped, as the loop above has listed them. Without a valid anchor
        // the range starts at row 0.
        for (int k = std::min(a, r); k <= std::max(a, r); ++k)
            if (!m_gridTables->IsInSelection(k, 0)) {
                m_gridTables->SelectRow(k, true);
                selected_.Add(k);
            }
        // This tells OnCellLeftClick to veto the event; otherwise the grid would apply its own
        // idea of a Shift click on top.
        gridGoesOn = false;
    }
    SortSelection();
    // The anchor follows every click, ranges included: a click on 2, then Shift clicks on 5 and 8,
    // select rows 2 to 8, the last step adding 5 to 8.
    anchor_ = r;
    UpdateControls();
    return gridGoesOn;
}

bool PnlSpotTable::ClickRow(int r, ControlKey control, ShiftKey shift) {
    return ApplyClick(r, control, shift, GridRows::SelectedHere);
}

void PnlSpotTable::OnCellLeftClick(wxGridEvent& event) {
    const int r = event.GetRow(), k = event.GetCol();
    // A click on a name or on a locked cell first closes an open editor. Saving runs
    // OnCellChanged, which selects the edited row, and that selection is cleared again before the
    // new click is applied.
    if ((k == 0 || m_gridTables->IsReadOnly(r, k)) && m_gridTables->IsCellEditControlEnabled()) {
        m_gridTables->SaveEditControlValue();
        m_gridTables->HideCellEditControl();
        m_gridTables->DisableCellEditControl();
        m_gridTables->ClearSelection();
    }
    // A plain or Ctrl click the grid applies itself; a range it must not.
    if (ApplyClick(r, event.ControlDown() ? ControlKey::Held : ControlKey::Up,
                   event.ShiftDown() ? ShiftKey::Held : ShiftKey::Up, GridRows::LeftToGrid))
        event.Skip();
    else
        event.Veto();
}

void PnlSpotTable::OnRangeSelect(wxGridRangeSelectEvent& event) {
    // Blocks of several rows, as from dragging, are taken over here; single rows are left to
    // ApplyClick and the page's own code. The whole grid is asked, not just the event's range,
    // since rows selected earlier may still count.
    if (event.Selecting() && event.GetTopRow() != event.GetBottomRow()) {
        selected_.Clear();
        for (int row = 0; row < m_gridTables->GetNumberRows(); ++row)
            if (m_gridTables->IsInSelection(row, 0))
                selected_.Add(row);
        SortSelection();
        UpdateControls();
    }
    event.Skip();
}

bool PnlSpotTable::MoveSelection(RowStep step) {
    const bool down = step == RowStep::Down;
    const int rows = m_gridTables->GetNumberRows();
    if (selected_.empty())
        return false;
    // Several selected rows shrink to one, counted from the lowest: rows 2 and 4 with a step down
    // give row 3. At either end nothing changes and the result is false.
    const int s = selected_[0];
    int target;
    if (!down && s >= 1 && s < rows)
        target = s - 1;
    else if (down && s >= 0 && s < rows - 1)
        target = s + 1;
    else
        return false;
    m_gridTables->SelectRow(target, false);
    selected_.Clear();
    selected_.Add(target);
    UpdateControls();
    return true;
}

void PnlSpotTable::OnKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // A key that moved the selection is used up here; other keys, and arrows at the end of the
    // list, go on to the grid.
    if ((key != WXK_UP && key != WXK_DOWN) ||
        !MoveSelection(key == WXK_DOWN ? RowStep::Down : RowStep::Up))
        event.Skip();
}

void PnlSpotTable::OnEditorShown(wxGridEvent& event) {
    event.Skip();
}

// --- commands ---

void PnlSpotTable::MoveTables(int how) {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    const int c = list ? list->count() : 0;
    const int n = static_cast<int>(selected_.size());
    if (!model_ || n == 0)
        return;
    ShowBusyCursor(true);
    // Positions shift while tables move, so this copy follows each table to its new row and later
    // restores the selection.
    std::vector<int> s(selected_.begin(), selected_.end());
    switch (how) {
    case 0:
        // To the top, in ascending order: rows 2 and 4 go to 0 and 1. Moving row 2 up does not
        // shift row 4, so its number is still right when its turn comes.
        for (int i = 0; i < n; ++i) {
            model_->MoveTable(s[size_t(i)], i);
            s[size_t(i)] = i;
        }
        break;
    case 1:
        // Going up, the lowest row moves first and makes room: rows 1 and 2 become 0 and 1. A row
        // number changes only if the move succeeded.
        for (int i = 0; i < n; ++i)
            if (s[size_t(i)] > 0 && model_->MoveTable(s[size_t(i)], s[size_t(i)] - 1))
                --s[size_t(i)];
        break;
    case 2:
        // Going down, the highest row has to move first, or neighbouring rows would swap with each
        // other instead of moving on.
        for (int i = n - 1; i >= 0; --i)
            if (s[size_t(i)] < c - 1 && model_->MoveTable(s[size_t(i)], s[size_t(i)] + 1))
                ++s[size_t(i)];
        break;
    default:
        for (int i = n - 1; i >= 0; --i) {
            // The group keeps its order at the end: with five tables, rows 0 and 2 go to 3 and 4,
            // the higher one first.
            const int to = c - 1 - (n - 1 - i);
            model_->MoveTable(s[size_t(i)], to);
            s[size_t(i)] = to;
        }
        break;
    }
    WriteColorTableSettings();
    ShowBusyCursor(false);
    // The refill clears the grid's selection, so the selection can be restored only after it.
    FillGrid(-1);
    selected_.Clear();
    for (int r : s)
        selected_.Add(r);
    SortSelection();
    SelectRowsInGrid(selected_);
    if (!selected_.empty()) {
        // Both ends of the group are scrolled to, the lower one last, so that one is in view if
        // the group is taller than the grid.
        m_gridTables->MakeCellVisible(selected_[0], 0);
        m_gridTables->MakeCellVisible(selected_.Last(), 0);
    }
    m_gridTables->ForceRefresh();
    UpdateControls();
}

void PnlSpotTable::NewTable() {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    const int before = list ? list->count() : 0;
    // With exactly one row selected the dialog is given that row; otherwise it gets -1. The 1
    // before it sets this call apart from EditTable, which passes 0.
    const int index = selected_.size() == 1 ? selected_[0] : -1;
    auto* dialog = new DlgSpotCTable(this, model_, 1, index, nullptr);
    const TableSeam& seam = tablePageEditorSeam();
    const int result = seam ? seam(*dialog) : ShowModalDialog(dialog);
    dialog->Destroy();
    // The list is loaded again, because the pointer from before the dialog need not be valid any
    // more.
    list = model_ ? model_->LoadColorTable() : nullptr;
    // The grid is refilled only if the dialog ended with OK and the number of tables really
    // changed; the view then goes to the last row.
    if (result == kResultOK && list && list->count() != before) {
        FillGrid(-1);
        if (list->count() > 0)
            m_gridTables->MakeCellVisible(list->count() - 1, 0);
    }
    UpdateControls();
}

void PnlSpotTable::EditTable() {
    if (selected_.size() != 1 || selected_[0] < 0)
        return;
    auto* dialog = new DlgSpotCTable(this, model_, 0, selected_[0], nullptr);
    const TableSeam& seam = tablePageEditorSeam();
    seam ? seam(*dialog) : ShowModalDialog(dialog);
    // The flag is read before Destroy, after which the dialog must not be used. It decides about
    // the refill instead of the dialog's result.
    const bool saved = dialog->saved;
    dialog->Destroy();
    if (saved)
        FillGrid(-1);
    UpdateControls();
}

void PnlSpotTable::CopyTable() {
    if (!model_ || selected_.size() != 1)
        return;
    const int r = selected_[0];
    ShowBusyCursor(true);
    const bool ok = model_->DuplicateTable(r);
    ShowBusyCursor(false);
    // After a failure neither the settings nor the grid are touched, and the original stays
    // selected.
    if (!ok)
        return;
    WriteColorTableSettings();
    FillGrid(-1);
    // The copy is taken to stand directly behind its original, so row r + 1 is shown and selected.
    m_gridTables->MakeCellVisible(r + 1, 0);
    m_gridTables->SelectRow(r + 1, false);
    selected_.Clear();
    selected_.Add(r + 1);
    UpdateControls();
}

void PnlSpotTable::DeleteTables() {
    if (!model_ || selected_.empty())
        return;
    // Only with the server in use is the user asked first, and any answer but yes deletes nothing.
    if (IsMasterDataUsed()) {
        const std::string question = FormatWithText(AppText("IDS_STAT_MDS_REM_CTAB").c_str(),
                                                    GetMasterDataServer().c_str());
        if (ShowMessageDlg(this, wxString::FromUTF8(question), kStyleYesNoQuestion) != kResultYes)
            return;
    }
    // Deleting from the highest row down keeps the remaining numbers right: with rows 1 and 3,
    // removing 3 first leaves row 1 in place. The first failure ends the loop; tables already
    // deleted stay deleted, and the grid has lost exactly their rows.
    for (size_t i = selected_.size(); i-- > 0;) {
        if (!model_->DeleteTable(selected_[i]))
            break;
        m_gridTables->DeleteRows(selected_[i], 1);
    }
    WriteColorTableSettings();
    selected_.Clear();
    m_gridTables->ClearSelection();
    UpdateControls();
}

void PnlSpotTable::CreateTestChart() {
    if (!model_ || selected_.size() != 1 || selected_[0] < 0)
        return;
    const int r = selected_[0];
    auto* dialog = new DlgSpotTestchart(this, model_, r);
    const ChartSeam& seam = tablePageChartSeam();
    const int result = seam ? seam(*dialog) : ShowModalDialog(dialog);
    // The path is copied out before the dialog is destroyed.
    const std::string path = dialog->outputPath();
    dialog->Destroy();
    if (result == kResultOK && !path.empty()) {
        ShowBusyCursor(true);
        // Without a run context the callback from SetEnterToolCallback is called before the chart
        // is made; if there is none, the chart is attempted anyway.
        if (!model_->runContext() && enterTool_)
            enterTool_(enterToolArgument_);
        const bool ok = model_->CreateTestChart(path.c_str(), r);
        // The busy cursor ends before a possible error message, which waits for the user.
        ShowBusyCursor(false);
        if (!ok) {
            const std::string text =
                FormatWithText(AppText("IDS_FILE_WRITE_ERR").c_str(), path.c_str());
            ShowMessageDlg(this, wxString::FromUTF8(text), wxOK | wxICON_ERROR);
        }
    }
    UpdateControls();
}

void PnlSpotTable::RefreshTables() {
    // The list's next load asks the server again and reads what changed.
    if (model_)
        model_->MarkServerListChanged();
    FillGrid(-1);
    // After a reload the old row numbers may stand for other tables, so the selection is not
    // carried over.
    selected_.Clear();
    UpdateControls();
}

void PnlSpotTable::OnButton(wxCommandEvent& event) {
    ClearMessages();
    switch (event.GetId()) {
    case 3562:
    case 3563:
    case 3564:
    case 3565:
        // The four ids follow each other in the order of the move kinds: 3562 gives 0 for the top,
        // 3563 up, 3564 down and 3565 gives 3 for the bottom.
        MoveTables(event.GetId() - 3562);
        break;
    case 3566:
        NewTable();
        break;
    case 3567:
        DeleteTables();
        break;
    case 3569:
        CreateTestChart();
        break;
    case 3570:
        RefreshTables();
        break;
    case 3571:
        CopyTable();
        break;
    case 3572:
        EditTable();
        break;
    default:
        event.Skip();
        break;
    }
}

void PnlSpotTable::OnChoice(wxCommandEvent& event) {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    if (!list)
        return;
    // setPreferLab takes both preferences at once, so the one that was not changed is read from
    // the list and passed back.
    if (event.GetId() == 3561)
        list->setPreferLab(m_choiceProcess->GetSelection() == 1, list->preferLab(1));
    else if (event.GetId() == 3568)
        list->setPreferLab(list->preferLab(0), m_choiceOutput->GetSelection() == 1);
    WriteColorTableSettings();
}

void PnlSpotTable::OnCellLeftDClick(wxGridEvent& event) {
    // When the table editor opens, the event is not passed on, so the grid does not start its
    // in-place editor as well.
    if (selected_.size() == 1 && event.GetPosition().x != 0) {
        EditTable();
        return;
    }
    event.Skip();
}

wxMenu* PnlSpotTable::PrepareMenu() {
    if (selected_.empty())
        return nullptr;
    // The menu is built on first use and then kept; only the state of the rename item is set anew
    // each time.
    if (!menu_) {
        menu_ = new wxMenu();
        menu_->Append(kRenameItem, AppWxText("IDS_PDFR_GENUI_RENAME"));
        auto* used = new wxMenu();
        used->Append(kUnusedItem, usedTexts_[0]);
        used->Append(kUsedItem, usedTexts_[1]);
        menu_->Append(kUsedMenu, AppWxText("IDS_CMM_USED"), used);
    }
    menu_->Enable(kRenameItem,
                  selected_.size() == 1 && !m_gridTables->IsReadOnly(selected_[0], 0));
    return menu_;
}

void PnlSpotTable::OnCellRightClick(wxGridEvent& event) {
    wxMenu* menu = PrepareMenu();
    if (!menu) {
        event.Skip();
        return;
    }
    // The position is brought from the grid's scrolled contents through screen coordinates to this
    // panel, because PopupMenu expects it relative to the window it is called on.
    const wxPoint at = ScreenToClient(m_gridTables->GetGridWindow()->ClientToScreen(
        m_gridTables->CalcScrolledPosition(event.GetPosition())));
    PopupMenu(menu, at);
}

void PnlSpotTable::SetUsed(bool used) {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    if (!list)
        return;
    ShowBusyCursor(true);
    // The server gets all rows in one call, before the flags in the list are changed.
    if (IsMasterDataUsed()) {
        std::vector<int> rows(selected_.begin(), selected_.end());
        model_->ServerStoreTables(rows.data(), static_cast<int>(rows.size()), used);
    }
    for (int r : selected_)
        if (r >= 0 && r < list->count()) {
            list->setEnabled(r, used);
            // Writing just this cell avoids a full refill, which would drop the grid's selection.
            m_gridTables->SetCellValue(r, 1, usedTexts_[used ? 1 : 0]);
        }
    WriteColorTableSettings();
    ShowBusyCursor(false);
}

void PnlSpotTable::OnMenu(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kRenameItem:
        if (!selected_.empty()) {
            // The grid's own in-place editor on the name cell.
            m_gridTables->SetGridCursor(selected_[0], 0);
            // The editor opens on the cursor cell, hence the cursor is set first, and a read-only
            // name is left alone.
            if (m_gridTables->CanEnableCellControl())
                m_gridTables->EnableCellEditControl();
        }
        break;
    case kUnusedItem:
    case kUsedItem:
        SetUsed(event.GetId() == kUsedItem);
        break;
    default:
        event.Skip();
        break;
    }
}

void PnlSpotTable::OnCellChanged(wxGridEvent& event) {
    const int r = event.GetRow(), k = event.GetCol();
    ApplyCellValue(k, r, m_gridTables->GetCellValue(r, k));
    if (r >= 0) {
        // The edited row becomes the only selection, in the grid and in selected_ alike, whatever
        // was selected before.
        m_gridTables->SelectRow(r, false);
        selected_.Clear();
        selected_.Add(r);
    }
    UpdateControls();
    if (k != 0)
        event.Skip();
}

void PnlSpotTable::ApplyCellValue(int column, int row, const wxString& text) {
    ColorBookList* list = model_ ? model_->LoadColorTable() : nullptr;
    if (row < 0 || !list || row >= list->count())
        return;
    ShowBusyCursor(true);
    if (column == 1) {
        list->setEnabled(row, text == usedTexts_[1]);
        WriteColorTableSettings();
    } else if (column == 0) {
        const std::string name = text.utf8_string();
        // A name another table already has keeps this table's file as it is.
        if (list->indexOf(name.c_str()) < 0 && model_->RenameTable(row, name.c_str()))
            WriteColorTableSettings();
        // The row is refilled whether or not the renaming worked, so a refused name gives way to
        // the stored one.
        FillGrid(row);
        m_gridTables->SelectRow(row, false);
    }
    ShowBusyCursor(false);
}
