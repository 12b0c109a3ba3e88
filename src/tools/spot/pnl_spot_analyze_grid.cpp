// The spot-colour tool's multicolour analysis page: the grid of colours, recipes and colour
// differences, its sort, the Lab column and the selection by mouse and keys.
#include "tools/spot/pnl_spot_analyze.h"

#include <wx/grid.h>
#include <wx/menu.h>

#include <algorithm>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/spot_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/ink_name_text.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Starting widths by kind, 0 to 3, used by ApplyColumnWidths when the stored widths add up to
// nothing. A width of 0 in the model means the column is hidden, so one array holds both size and
// visibility.
constexpr int kAnalyzeDefaultWidths[4] = {110, 135, 165, 35};

} // namespace

bool PnlSpotAnalyze::HasColumn(int kind) const {
    return model_ && kind >= 0 && kind <= 3 && model_->analysisColumns[kind] >= 1;
}

// Counts how many of the first n kinds have a grid column, by taking off one for each stored width
// of 0. With widths {110, 0, 165, 35} and n = 3 the result is 2. Without a model nothing is taken
// off and n comes back unchanged.
int PnlSpotAnalyze::CountShownColumns(int n) const {
    int shown = n;
    for (int i = 0; i < n && i < 4; ++i)
        if (model_ && model_->analysisColumns[i] == 0)
            --shown;
    return shown;
}

// The number of shown kinds before this one is its grid column, so the result depends on the
// widths stored at the time of the call and has to be asked for again after a column is shown or
// hidden. For a hidden kind it is the place the column would take.
int PnlSpotAnalyze::ColumnOfKind(int kind) const {
    return CountShownColumns(kind);
}

void PnlSpotAnalyze::SetupColumn(int column, int kind) {
    SetColumnLabel(column, kind);
    // The grid takes over the reference to the attribute, so it is not released here. Lab values
    // and recipes get the fixed-width font because their cells are padded with blanks to line up
    // from row to row.
    auto* attr = new wxGridCellAttr();
    attr->SetReadOnly(true);
    attr->SetFont(kind == kKindLab || kind == kKindRecipe ? fixedFont_
                                                          : GetDialogFont(DialogWeight::Normal));
    m_gridAnalysis->SetColAttr(column, attr);
}

wxString PnlSpotAnalyze::RecipeLabel() const {
    const SColTable* inks = model_ ? model_->analysis().profileInks() : nullptr;
    if (!inks || inks->getCount() == 0)
        return wxString();
    // The pieces of the label have the widths of the numbers ShowRecipe writes. With whole
    // percents a value takes four characters ("%3d "), so after "  C" the next letter lands over
    // the last digit of the second value; with decimals a value takes six and each piece gets two
    // more blanks.
    const bool whole = model_->analysis().wholePercent;
    wxString label;
    int spot = 0;
    for (int i = 0; i < inks->getCount(); ++i) {
        const SColor* ink = inks->at(i);
        const char* name = ink && ink->getName() ? ink->getName() : "";
        wxString part;
        if (std::string(name) == "Cyan")
            part = "  C";
        else if (std::string(name) == "Magenta")
            part = "   M";
        else if (ink && ink->IsYellow())
            part = "   Y";
        else if (ink && ink->IsBlack())
            part = "   K";
        else
            part = wxString::Format("  S%d", ++spot);
        // Changing a width here calls for the same change in the formats of ShowRecipe, or the
        // letters drift away from their numbers.
        label += whole ? part : "  " + part;
    }
    return label;
}

void PnlSpotAnalyze::SetColumnLabel(int column, int kind) {
    // A kind whose column is not in the grid yet can map to a column past the end, and setting a
    // label there is an error in wxGrid.
    if (column < 0 || column >= m_gridAnalysis->GetNumberCols())
        return;
    switch (kind) {
    case kKindLab:
        m_gridAnalysis->SetColLabelValue(column, AppWxText("IDS_CMM_UsesLab"));
        break;
    case kKindDeltaE:
        m_gridAnalysis->SetColLabelValue(
            column, model_ && model_->analysis().useCIEDE2000 ? "dE00" : "dEab");
        break;
    case kKindRecipe:
        m_gridAnalysis->SetColLabelValue(column, RecipeLabel());
        break;
    case kKindName:
        break;
    default:
        m_gridAnalysis->SetColLabelValue(column, wxString());
        break;
    }
    DialogWxBasic::KeepTextsWhole(m_gridAnalysis);
}

void PnlSpotAnalyze::RefreshGrid() {
    const SColTable* sources = model_ ? model_->analysis().sources() : nullptr;
    if (!sources)
        return;
    // The selection is read back from the grid before anything is cleared. It is collected in
    // ascending row order, so the order in which the rows were clicked is lost here.
    selected_.Clear();
    for (int r = 0; r < m_gridAnalysis->GetNumberRows(); ++r)
        if (m_gridAnalysis->IsInSelection(r, 0))
            selected_.Add(r);
    m_gridAnalysis->ClearSelection();
    // Clears the cell texts but keeps the rows. ShowRecipe and ShowDeltaE return early for a row
    // without a result, and such a row would otherwise go on showing its old numbers.
    m_gridAnalysis->ClearGrid();
    const int want = sources->getCount();
    const int have = m_gridAnalysis->GetNumberRows();
    if (have < want)
        m_gridAnalysis->AppendRows(want - have);
    else if (have > want)
        m_gridAnalysis->DeleteRows(want, have - want);
    for (int r = 0; r < want; ++r) {
        ShowColorCell(r);
        ShowRecipe(r);
        ShowDeltaE(r);
    }
    DialogWxBasic::KeepTextsWhole(m_gridAnalysis);
    // Rows that left the table leave the selection too.
    wxArrayInt kept;
    for (int r : selected_)
        if (r < want) {
            kept.Add(r);
            m_gridAnalysis->SelectRow(r, true);
        }
    selected_ = kept;
}

void PnlSpotAnalyze::ShowColorCell(int row) {
    const SColTable* sources = model_ ? model_->analysis().sources() : nullptr;
    const SColor* c = sources ? sources->at(row) : nullptr;
    if (!c)
        return;
    double rgb[3] = {0.75, 0.75, 0.75};
    c->getRGB(rgb);
    // Clamping comes before the cast, since a double outside the range of unsigned char has no
    // defined result. The fraction is cut off: 0.5 gives 127 and 1.2 gives 255.
    auto byte = [](double v) { return static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255); };
    const wxColour colour(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
    wxString name = InkNameText(c->getName());
    // A blank at either end of a name would be invisible in the list, so such a name is shown in
    // quotes: " Gold" becomes "' Gold'".
    if (!name.empty() && (name[0] == ' ' || name.Last() == ' '))
        name = "'" + name + "'";
    const std::wstring text = name.ToStdWstring();
    // GetCellRenderer hands out a counted reference, which DecRef gives back below once the
    // renderer has been used. A cell that already has a MyColRenderer is changed in place; one
    // with another renderer, such as a newly appended row, gets its own, which the grid then owns.
    wxGridCellRenderer* renderer = m_gridAnalysis->GetCellRenderer(row, 0);
    if (auto* existing = dynamic_cast<MyColRenderer*>(renderer))
        existing->SetColour(colour, text);
    else
        m_gridAnalysis->SetCellRenderer(row, 0, new MyColRenderer(colour, text, 0));
    if (renderer)
        renderer->DecRef();
    // The renderer draws the name beside its box; a cell value would be drawn under both.
    m_gridAnalysis->SetCellValue(row, 0, wxString());
    if (HasColumn(kKindLab)) {
        double lab[3] = {};
        c->getLab(lab);
        m_gridAnalysis->SetCellValue(
            row, ColumnOfKind(kKindLab),
            wxString::Format("%6.1lf %5.1lf %5.1lf", lab[0], lab[1], lab[2]));
    }
}

void PnlSpotAnalyze::ShowRecipe(int row) {
    const SColTable* results = model_ ? model_->analysis().results() : nullptr;
    const SColor* c = results ? results->at(row) : nullptr;
    if (!c)
        return;
    const bool whole = model_->analysis().wholePercent;
    wxString text;
    for (int i = 0; i < c->getComponentCount(); ++i) {
        const double v = c->getComponent(i);
        // Whole percents are rounded by adding one half before the cast: a component of 0.456
        // gives 46.1 and is written as " 46 ". With decimals the same value is written as " 45.6
        // ".
        text += whole ? wxString::Format("%3d ", static_cast<int>(v * 100 + 0.5))
                      : wxString::Format("%5.1lf ", v * 100);
    }
    m_gridAnalysis->SetCellValue(row, ColumnOfKind(kKindRecipe), text);
}

void PnlSpotAnalyze::ShowDeltaE(int row) {
    const SColTable* results = model_ ? model_->analysis().results() : nullptr;
    if (!results || row < 0 || row >= results->getCount())
        return;
    const double d = model_->GetDeltaE(row);
    const int column = ColumnOfKind(kKindDeltaE);
    m_gridAnalysis->SetCellValue(row, column, wxString::Format("%5.2lf", d));
    wxColour colour = m_gridAnalysis->GetDefaultCellTextColour();
    // Both limits belong to the better class, and the comparison uses the unrounded difference.
    // With a lower limit of 2 a difference of 2.004 is shown as 2.00 but does not get the green.
    if (d <= model_->analysis().lowerLimit)
        colour = wxColour(0, 128, 0);
    else if (d <= model_->analysis().upperLimit)
        colour = wxColour(220, 180, 40);
    else
        colour = wxColour(255, 0, 0);
    m_gridAnalysis->SetCellTextColour(row, column, colour);
}

void PnlSpotAnalyze::StoreColumnWidths(int kind, int width) {
    if (!model_)
        return;
    // Reads the widths back from the grid, so it has to run while the grid's columns still match
    // the stored widths. Hidden kinds stay at 0. The width passed in is written last and wins over
    // the one read; a kind outside 0 to 3 just stores what the grid has.
    int widths[4] = {0, 0, 0, 0};
    int absent = 0;
    for (int j = 0; j < 4; ++j) {
        if (model_->analysisColumns[j] <= 0) {
            ++absent;
            continue;
        }
        const int column = j - absent;
        if (column < m_gridAnalysis->GetNumberCols())
            widths[j] = m_gridAnalysis->GetColSize(column);
    }
    if (kind >= 0 && kind <= 3)
        widths[kind] = width;
    std::copy(std::begin(widths), std::end(widths), model_->analysisColumns);
}

void PnlSpotAnalyze::ApplyColumnWidths() {
    if (!model_)
        return;
    // A stored sum of 0 (an edited settings file) starts again from the default widths.
    int sum = 0;
    for (int w : model_->analysisColumns)
        sum += std::max(w, 0);
    if (sum <= 0)
        std::copy(std::begin(kAnalyzeDefaultWidths), std::end(kAnalyzeDefaultWidths),
                  model_->analysisColumns);
    int skipped = 0;
    for (int j = 0; j < 4; ++j) {
        if (model_->analysisColumns[j] <= 0) {
            ++skipped;
            continue;
        }
        const int column = j - skipped;
        if (column < m_gridAnalysis->GetNumberCols())
            m_gridAnalysis->SetColSize(column, model_->analysisColumns[j]);
    }
    DialogWxBasic::KeepTextsWhole(m_gridAnalysis);
}

void PnlSpotAnalyze::ShowLabColumn(bool show) {
    // The place of the Lab column depends on the kinds before it and stays valid after the next
    // line. The new width is stored before the grid changes, because ColumnOfKind and HasColumn
    // read the stored widths and the calls below need the new layout.
    const int at = ColumnOfKind(kKindLab);
    StoreColumnWidths(kKindLab, show ? kLabWidth : 0);
    if (show) {
        if (at < m_gridAnalysis->GetNumberCols())
            m_gridAnalysis->InsertCols(at, 1);
        else
            m_gridAnalysis->AppendCols(1);
        // The attributes of the columns after it moved with them; the new one gets its own.
        SetupColumn(at, kKindLab);
        SetupColumn(ColumnOfKind(kKindRecipe), kKindRecipe);
        SetupColumn(ColumnOfKind(kKindDeltaE), kKindDeltaE);
        RefreshGrid();
    } else {
        // The rows need no refill here: deleting the column takes its cells away and the cells to
        // its right move left with their values.
        wxGridUpdateLocker lock(m_gridAnalysis);
        if (at < m_gridAnalysis->GetNumberCols())
            m_gridAnalysis->DeleteCols(at, 1);
        SetupColumn(ColumnOfKind(kKindRecipe), kKindRecipe);
        SetupColumn(ColumnOfKind(kKindDeltaE), kKindDeltaE);
    }
    // The marked column is a grid position, so it has to follow the colour difference column when
    // that moves by one.
    m_gridAnalysis->markedColumn = ColumnOfKind(kKindDeltaE);
    UpdatePage(kNoWidthChange, kNotCurrentPage);
}

bool PnlSpotAnalyze::SortByColumnLabel(int column) {
    if (!model_)
        return false;
    // Clicks on the colour difference label go from order 0 to 2, then to 1, then back to 2. A
    // click on another label returns to order 0, and does nothing if that is already the order.
    const int m = model_->analysis().sortOrder;
    int mode;
    if (column == ColumnOfKind(kKindDeltaE))
        mode = m == 2 ? 1 : 2;
    else if (m != 0)
        mode = 0;
    else
        return false;
    model_->SortByDeltaE(mode);
    // RefreshGrid selects the same row numbers again, so after a sort the selection stays at its
    // rows and not with the colours that stood in them.
    RefreshGrid();
    m_gridAnalysis->markerIndex = model_->analysis().sortOrder;
    SetColumnLabel(ColumnOfKind(kKindDeltaE), kKindDeltaE);
    m_gridAnalysis->GetGridColLabelWindow()->Refresh();
    return true;
}

void PnlSpotAnalyze::OnLabelLeftClick(wxGridEvent& event) {
    // A row of -1 stands for the column labels. The corner has -1 for the column as well and does
    // not sort.
    if (event.GetRow() == -1 && event.GetCol() >= 0)
        SortByColumnLabel(event.GetCol());
    // Consumed: a label click never selects a column.
}

wxMenu* PnlSpotAnalyze::PrepareHeaderMenu() {
    // The menu is made once and kept; its check mark is set again at each call, since the column
    // can have changed in between.
    if (!headerMenu_) {
        headerMenu_ = new wxMenu();
        headerMenu_->AppendCheckItem(kLabMenuItem, AppWxText("IDS_CMM_UsesLab"), wxString());
    }
    headerMenu_->Check(kLabMenuItem, HasColumn(kKindLab));
    return headerMenu_;
}

void PnlSpotAnalyze::OnLabelRightClick(wxGridEvent& event) {
    wxMenu* menu = PrepareHeaderMenu();
    wxPoint at = event.GetPosition();
    // The event gives a position within the label window, while PopupMenu expects one within this
    // page, so it is converted by way of the screen.
    at = ScreenToClient(m_gridAnalysis->GetGridColLabelWindow()->ClientToScreen(at));
    PopupMenu(menu, at);
}

void PnlSpotAnalyze::OnMenu(wxCommandEvent& event) {
    if (event.GetId() != kLabMenuItem || !headerMenu_)
        return;
    // wxWidgets switches a check item before it sends the menu event, so the mark already shows
    // the wanted state.
    ShowLabColumn(headerMenu_->IsChecked(kLabMenuItem));
}

void PnlSpotAnalyze::ClickRow(int r, ControlKey controlKey, ShiftKey shiftKey) {
    const bool control = controlKey == ControlKey::Held;
    const bool shift = shiftKey == ShiftKey::Held;
    if (!control && !shift) {
        selected_.Clear();
        m_gridAnalysis->SelectRow(r, false);
        selected_.Add(r);
    } else if (control && selected_.Index(r) != wxNOT_FOUND) {
        selected_.Remove(r);
        m_gridAnalysis->DeselectRow(r);
    } else {
        if (shift) {
            // The last row picked is the anchor of a Shift click, or row 0 if nothing is selected.
            // With anchor 2 a Shift click on 5 covers 2 to 4, with anchor 5 a click on 2 covers 3
            // and 4; the clicked row is added after them and becomes the next anchor.
            const int d = selected_.empty() ? 0 : selected_.Last();
            const int from = d < r ? d : r + 1;
            const int to = d < r ? r - 1 : d - 1;
            for (int k = from; k <= to; ++k)
                if (!m_gridAnalysis->IsInSelection(k, 0)) {
                    m_gridAnalysis->SelectRow(k, true);
                    selected_.Add(k);
                }
        }
        m_gridAnalysis->SelectRow(r, true);
        if (selected_.Index(r) == wxNOT_FOUND)
            selected_.Add(r);
    }
    ShowSelection();
}

void PnlSpotAnalyze::OnCellLeftClick(wxGridEvent& event) {
    const int r = event.GetRow();
    const bool control = event.ControlDown(), shift = event.ShiftDown();
    const bool removing = control && selected_.Index(r) != wxNOT_FOUND;
    if (!control && !shift) {
        selected_.Clear();
        selected_.Add(r);
        m_gridAnalysis->SelectRow(r, false);
        ShowSelection();
        // Skip lets the grid do its own part of the click as well, such as moving its cursor.
        event.Skip();
        return;
    }
    if (removing) {
        // The grid takes the row out of its selection itself.
        selected_.Remove(r);
        ShowSelection();
        event.Skip();
        return;
    }
    // What remains is a click that extends the selection. ClickRow does all of it, and the veto
    // keeps the grid from applying its own idea of the click on top.
    ClickRow(r, control ? ControlKey::Held : ControlKey::Up, shift ? ShiftKey::Held : ShiftKey::Up);
    event.Veto();
}

void PnlSpotAnalyze::SelectAllRows() {
    m_gridAnalysis->SelectAll();
    selected_.Clear();
    for (int r = 0; r < m_gridAnalysis->GetNumberRows(); ++r)
        if (m_gridAnalysis->IsInSelection(r, 0))
            selected_.Add(r);
    ShowSelection();
}

void PnlSpotAnalyze::OnGridChar(wxKeyEvent& event) {
    // In a character event Ctrl+A can arrive as control code 1; asking for the state of the A key
    // covers the case where it does not.
    if (event.ControlDown() && (event.GetKeyCode() == 1 || wxGetKeyState(wxKeyCode('A')))) {
        SelectAllRows();
        return;
    }
    event.Skip();
}

bool PnlSpotAnalyze::MoveSelection(RowStep step) {
    const bool down = step == RowStep::Down;
    const int rows = m_gridAnalysis->GetNumberRows();
    int c = -1;
    if (!selected_.empty()) {
        const int first = selected_[0], last = selected_.Last();
        // Going down starts from the larger of the first and last picks, going up from the
        // smaller. With rows 2 and 5 picked, Down goes to 6 and Up to 1. Picks in between are not
        // looked at.
        c = (down && first < last) || (!down && last < first) ? last : first;
    }
    int target;
    if (down && c >= 0 && c < rows - 1)
        target = c + 1;
    else if (!down && c >= 1 && c < rows)
        target = c - 1;
    else
        return false;
    m_gridAnalysis->SelectRow(target, false);
    UpdateValues();
    return true;
}

void PnlSpotAnalyze::OnGridKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // MoveSelection runs for the two arrow keys alone. If it cannot move, at either end of the
    // list or without a selection, the key is passed on.
    if ((key != WXK_UP && key != WXK_DOWN) ||
        !MoveSelection(key == WXK_DOWN ? RowStep::Down : RowStep::Up))
        event.Skip();
}
