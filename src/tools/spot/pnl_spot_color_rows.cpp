// The spot-colour tool's ink-list page: the grid rows, the optional columns, the summary line,
// ink editing through cells and menus, and the recipe, create-from and deposit panes.
#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "tools/spot/pnl_spot_color.h"
#include "toolui/app_text_wx.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer_color.h"
#include "view/qvx_dlg_util.h"

namespace {

// Ink names are bytes; they are shown through the program's narrow-text rules.
wxString inkRowsName(const char* name) {
    return InkNameText(name);
}

// Type codes of the type choice's positions (the die line is code 5; 4 is never offered).
constexpr int kInkRowsTypeCodes[] = {0, 1, 2, 3, 5};

// Scans positions 1 to 4 and falls back to 0, so code 0 and a code missing from the table both
// show the first choice: code 5 gives position 4, code 4 gives position 0.
int inkRowsTypePosition(int code) {
    for (int i = 1; i < 5; ++i)
        if (kInkRowsTypeCodes[i] == code)
            return i;
    return 0;
}

} // namespace

// Turns a colour into display text. Families with known channels get fixed letters; the rest go
// through the generic list below, with colorant names where the space supplies them. Component
// values are integers in hundredths of a percent.
wxString FormatColorValues(LayerColor& colour) {
    PDFCSpace space(colour.space());
    PDFCSpace alternate;
    PDFCSpace* shown = &space;
    int family = colour.kind();
    int count = colour.count();
    // An ICC space is described by its alternate, so a four-channel profile can read as C, M, Y
    // and K. If no alternate can be had, the family stays ICCBased and the values end up in the
    // generic list.
    if (family == PDFCSpace::kICCBased && space.getAlternate(alternate)) {
        family = alternate.kind();
        count = alternate.components();
        shown = &alternate;
    }
    // A stored 2550 becomes 25.5.
    auto v = [&](int i) { return colour.component(i) / 100.0; };
    switch (family) {
    case PDFCSpace::kDeviceCMYK:
        return wxString::Format("C: %.1lf%% M: %.1lf%% Y: %.1lf%% K: %.1lf%%", v(0), v(1), v(2),
                                v(3));
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kCalRGB:
        return wxString::Format("R: %.1lf%% G: %.1lf%% B: %.1lf%%", v(0), v(1), v(2));
    case PDFCSpace::kDeviceGray:
    case PDFCSpace::kCalGray:
        // Gray is shown as an amount of black, the reverse of the stored lightness: a component of
        // 3000 gives (10000 - 3000) / 100 = 70.0%.
        return wxString::Format("K: %.1lf%%", (10000 - colour.component(0)) / 100.0);
    case PDFCSpace::kLab:
        return wxString::Format("L: %.1lf%% a: %.1lf%% b: %.1lf%%", v(0), v(1), v(2));
    default:
        break;
    }
    wxString out;
    // The count is capped at the size of the names array, which the loop indexes with the same i.
    const int n = std::min(count, static_cast<int>(PDFCSpace::kMaxComponents));
    ASAtom names[PDFCSpace::kMaxComponents] = {};
    const bool named = (family == PDFCSpace::kSeparation || family == PDFCSpace::kDeviceN) &&
                       shown->getColorants(names);
    const ASAtom none = ASAtomFromString("None");
    for (int i = 0; i < n; ++i) {
        wxString part;
        if (named) {
            // A "None" colorant is left out of the text, but i still advances, so the names after
            // it stay paired with their own components.
            if (names[i] == none)
                continue;
            // A null atom is replaced by an empty name before its string is asked for.
            part = wxString::FromUTF8(names[i] != ASAtomNull ? ASAtomGetString(names[i]) : "") +
                   wxString::Format(": %.1lf%%", v(i));
        } else {
            part = wxString::Format("XX: %.1lf%%", v(i));
        }
        // The separator depends on the text so far and not on i, so a skipped first colorant
        // leaves no stray dash at the front.
        if (!out.empty())
            out += "  -  ";
        out += part;
    }
    return out;
}

// --- rows ---

void PnlSpotColor::FillList(int row) {
    // A negative row redraws the whole list, another value just that row. Either way the grid's
    // row count is first brought into line with the engine's, and without an engine the grid is
    // emptied.
    SpotHandler* e = engine();
    if (!e) {
        if (m_gridColors->GetNumberRows() > 0)
            m_gridColors->DeleteRows(0, m_gridColors->GetNumberRows());
        return;
    }
    // The grid's selection is lost here, so a caller that wants a row to stay selected has to
    // select it again, as OnCellChanged does through SelectAlone.
    m_gridColors->ClearSelection();
    const int n = e->rowCount();
    const int rows = m_gridColors->GetNumberRows();
    // Rows are added or dropped at the end: with 8 grid rows and 5 inks, DeleteRows(5, 3) removes
    // rows 5 to 7.
    if (rows < n)
        m_gridColors->AppendRows(n - rows);
    else if (rows > n)
        m_gridColors->DeleteRows(n, rows - n);
    // A row beyond the end makes last smaller than first, and so does an empty list (0 and -1), so
    // the loop body is not entered.
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? n - 1 : std::min(row, n - 1);
    for (int r = first; r <= last; ++r) {
        // ShowSource has to run before ShowType, ShowOverprint and ShowIntent: it sets or clears
        // the read-only state of those cells for alias rows, and the later calls add the lock for
        // process colours.
        ShowName(r);
        ShowOutput(r);
        ShowSource(r);
        ShowType(r);
        ShowOverprint(r);
        ShowRecipe(r);
        ShowIntent(r);
    }
    // The widths shared out by the grid's width were cut to "Docume" and "Unchange": a column
    // grows to its texts and the grid scrolls instead.
    DialogWxBasic::KeepTextsWhole(m_gridColors);
    m_gridColors->ForceRefresh();
}

// Draws the swatch with its used mark, the name, and the name's text colour, which tells where the
// ink comes from.
void PnlSpotColor::ShowName(int row) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    if (!r)
        return;
    // White is the starting value, used if getRGB leaves the array untouched.
    double rgb[3] = {1, 1, 1};
    r->color->getRGB(rgb);
    const wxColour swatch(static_cast<unsigned char>(rgb[0] * 255),
                          static_cast<unsigned char>(rgb[1] * 255),
                          static_cast<unsigned char>(rgb[2] * 255));
    const std::wstring mark = r->used ? L"+" : L"-";
    // GetCellRenderer hands back a counted reference, which the DecRef further down releases. It
    // must be held until then, since SetCellRenderer drops the cell's own reference to the old
    // renderer.
    wxGridCellRenderer* renderer = m_gridColors->GetCellRenderer(row, kColSwatch);
    if (auto* existing = dynamic_cast<MyColRenderer*>(renderer)) {
        existing->SetColour(swatch, mark);
        existing->ShowSwatch(true);
    } else {
        m_gridColors->SetCellRenderer(row, kColSwatch, new MyColRenderer(swatch, mark, 0));
    }
    if (renderer)
        renderer->DecRef();
    wxString name = inkRowsName(r->color->getName());
    // Blanks at either end would be invisible in the cell, so such a name is put between
    // apostrophes: " Gold" appears as "' Gold'". SetName takes them off again.
    if (!name.empty() && (name[0] == ' ' || name.Last() == ' '))
        name = "'" + name + "'";
    m_gridColors->SetCellValue(row, kColName, name);
    // A used ink can't be renamed in the grid; OnCellLeftClick relies on this flag to keep the
    // editor shut.
    m_gridColors->SetReadOnly(row, kColName, r->used);
    wxColour text = m_gridColors->GetDefaultCellTextColour();
    // The first match decides: a plate is green even if it is also used, and a used ink is blue
    // even if the document's list lacks it. The null test on the name comes before the lookup that
    // needs one.
    if (r->plate)
        text = wxColour(0, 128, 0);
    else if (r->used)
        text = wxColour(0, 0, 255);
    else if (!r->color->getName() || !e->docInks().contains(r->color->getName()))
        // Only the tables hold it (the row order mixes document and table rows).
        text = wxColour(255, 0, 0);
    m_gridColors->SetCellTextColour(row, kColName, text);
}

void PnlSpotColor::ShowOutput(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c)
        return;
    wxString text = "???";
    int image = 0;
    if (c->getAlias()) {
        text = inkRowsName(c->getAlias());
        image = 0;
    } else if (c->getOutput() == 0) {
        text = AppWxText("IDS_CMM_OUTPUT");
        image = 2;
    } else if (c->getOutput() == 1) {
        text = AppWxText("IDS_CMM_PROCESS");
        image = 3;
    } else if (c->getOutput() == 2) {
        text = AppWxText("IDS_CMM_IGNORE");
        image = 1;
    }
    // The grid takes over the new renderer's reference, so nothing is released here.
    m_gridColors->SetCellRenderer(row, kColSymbol, new MyBmpRenderer(outputImages_->GetBitmap(image)));
    m_gridColors->SetCellValue(row, kColOutput, text);
}

// Takes a logical column, not a grid position. A hidden optional column is skipped because its
// computed position may belong to a different column that is on screen.
void PnlSpotColor::ShowEditableCell(int row, int column, bool readOnly) {
    if (IsColumnShown(column) || column < kColOverprint)
        m_gridColors->SetReadOnly(row, GridColumnOf(column), readOnly);
}

// Besides the text, this sets the row's locks. PrepareCellMenu reads the lock on the source cell
// to decide which submenus are available, so the flag matters beyond the grid.
void PnlSpotColor::ShowSource(int row) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    if (!r)
        return;
    static const char* const keys[4] = {"IDS_CMM_PDFDoc", "IDS_CMM_Local", "IDS_CMM_Global",
                                        "IDS_CMM_Alias"};
    m_gridColors->SetCellValue(row, kColSource,
                               r->source >= 0 && r->source < 4 ? AppWxText(keys[r->source])
                                                               : wxString("???"));
    if (r->color->IsProcessColor()) {
        m_gridColors->SetReadOnly(row, kColSource, true);
    } else {
        // An alias row takes its properties from elsewhere, so type, overprint and intent are
        // locked. They are unlocked again once the source is no longer an alias.
        const bool alias = r->source == SpotRow::kAlias;
        for (int column : {int(kColType), int(kColOverprint), int(kColIntent)})
            ShowEditableCell(row, column, alias);
    }
}

// An alias row shows a blank. Otherwise the code is mapped to its place in the choice list, as
// codes and positions differ for the die line.
void PnlSpotColor::ShowType(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c)
        return;
    m_gridColors->SetCellValue(row, kColType,
                               c->getAlias() ? wxString()
                                             : typeChoices_[size_t(inkRowsTypePosition(c->getType()))]);
    if (c->IsProcessColor())
        m_gridColors->SetReadOnly(row, kColType, true);
}

void PnlSpotColor::ShowOverprint(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c || !IsColumnShown(kColOverprint))
        return;
    const int at = GridColumnOf(kColOverprint);
    const int code = c->getOverprint();
    m_gridColors->SetCellValue(row, at, c->getAlias() ? wxString()
                                        : code >= 0 && code < 3 ? overprintChoices_[size_t(code)]
                                                                : wxString("???"));
    if (c->IsProcessColor())
        m_gridColors->SetReadOnly(row, at, true);
}

void PnlSpotColor::ShowIntent(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c || !IsColumnShown(kColIntent))
        return;
    const int at = GridColumnOf(kColIntent);
    // As with overprint, code and list position are the same number, here from 0 to 4.
    const int code = c->getIntent();
    m_gridColors->SetCellValue(row, at, c->getAlias() ? wxString()
                                        : code >= 0 && code < 5 ? intentChoices_[size_t(code)]
                                                                : wxString("???"));
    if (c->IsProcessColor())
        m_gridColors->SetReadOnly(row, at, true);
}

void PnlSpotColor::ShowRecipe(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c || !IsColumnShown(kColRecipe))
        return;
    m_gridColors->SetCellValue(
        row, GridColumnOf(kColRecipe),
        c->getAlias() ? wxString()
                      : wxString::FromUTF8(model_->GetColorModelName(c, GetStringTable())));
}

// Rebuilds the output column's drop-down for one row. The editor is set on the whole column, so
// this has to run just before the editor opens on that row, as OnCellLeftClick arranges.
void PnlSpotColor::SetOutputChoices(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    outputChoices_.Clear();
    outputChoices_.Add(AppWxText("IDS_CMM_OUTPUT"));
    // A process colour isn't offered the process entry; SetOutput refuses that choice too.
    if (!c || !c->IsProcessColor())
        outputChoices_.Add(AppWxText("IDS_CMM_PROCESS"));
    outputChoices_.Add(AppWxText("IDS_CMM_IGNORE"));
    // The row's own plate is left out, as an ink can't be redirected to itself.
    for (int k = 0; e && k < e->rowCount(); ++k)
        if (k != row)
            if (const char* plate = e->getPlateName(k))
                outputChoices_.Add(inkRowsName(plate));
    // The new attribute replaces the column's old one, so font and editor are both set again.
    // SetColAttr takes ownership of it.
    auto* attr = new wxGridCellAttr();
    attr->SetFont(GetDialogFont(DialogWeight::Normal));
    attr->SetEditor(new wxGridCellChoiceEditor(outputChoices_, false));
    m_gridColors->SetColAttr(kColOutput, attr);
}

void PnlSpotColor::OnLabelRightClick(wxGridEvent& event) {
    // Row -1 means a column label, and a negative column with it means the corner or a row label;
    // those clicks go on to the grid.
    if (event.GetRow() != -1 || event.GetCol() < 0) {
        event.Skip();
        return;
    }
    if (!columnMenu_) {
        columnMenu_ = new wxMenu();
        columnMenu_->AppendCheckItem(10, AppWxText("IDS_STAT_OVPRINT"));
        columnMenu_->AppendCheckItem(11, AppWxText("IDS_STAT_RECIPE"));
        columnMenu_->AppendCheckItem(12, AppWxText("IDS_CMM_RendInt"));
    }
    // Ids 10, 11 and 12 stand for kColOverprint and the two logical columns after it, so the three
    // enumerators must stay consecutive. The menu is built once, but its ticks are refreshed at
    // each opening.
    for (int id = 10; id <= 12; ++id)
        columnMenu_->Check(id, IsColumnShown(id - 10 + kColOverprint));
    PopupMenu(columnMenu_, m_gridColors->GetPosition() + event.GetPosition());
}

// Adds or removes one optional column. An unknown id, a missing model or a column already in the
// wanted state leaves everything as it is.
void PnlSpotColor::ShowColumn(int menuId, bool show) {
    if (menuId < 10 || menuId > 12 || !model_ || IsColumnShown(menuId - 10 + kColOverprint) == show)
        return;
    const int kind = menuId - 10 + kColOverprint;
    // The stored widths are updated before the position is asked for and before the grid itself
    // changes.
    StoreColumnWidths(kind, show ? 70 : 0);
    const int at = GridColumnOf(kind);
    if (show) {
        // If no visible column follows, the position equals the column count and the column is
        // appended. Otherwise it is inserted, for example overprint in front of a recipe column
        // already shown.
        if (at >= m_gridColors->GetNumberCols())
            m_gridColors->AppendCols(1);
        else
            m_gridColors->InsertCols(at, 1);
        SetupOptionalColumn(at, kind);
        // The later optional columns moved one to the right, with their attributes.
        for (int later = kind + 1; later <= kColIntent; ++later)
            if (IsColumnShown(later))
                SetupOptionalColumn(GridColumnOf(later), later);
        // The cells of the new column are empty, so the whole list is filled again.
        FillList(-1);
    } else {
        m_gridColors->BeginBatch();
        if (at < m_gridColors->GetNumberCols())
            m_gridColors->DeleteCols(at, 1);
        // Columns behind the deleted one moved one to the left, so their attributes are set up
        // again at the new positions.
        for (int later = kind + 1; later <= kColIntent; ++later)
            if (IsColumnShown(later))
                SetupOptionalColumn(GridColumnOf(later), later);
        m_gridColors->EndBatch();
        FillList(-1);
    }
    UpdatePage(kNoWidthChange, kIsCurrentPage);
}

void PnlSpotColor::OnColSize(wxGridSizeEvent& event) {
    const int col = event.GetRowOrCol();
    // The two picture columns can't be resized: a drag is put back to 25 or 18 pixels. Comparing
    // the grid index with the logical constants works because these columns precede the optional
    // ones.
    if (col == kColSwatch)
        m_gridColors->SetColSize(col, 25);
    else if (col == kColSymbol)
        m_gridColors->SetColSize(col, 18);
    event.Skip();
}

// The event isn't skipped, so the grid's own fitting doesn't follow.
void PnlSpotColor::OnColAutoSize(wxGridSizeEvent& event) {
    // The column is not fitted; the widths the user gave are kept.
    StoreColumnWidths(-1, 0);
}

// Appends one line with the number of rows, used inks and plates to the report. With
// InfoLines::Removed the level 0 lines at the end of the report are taken off first, so repeated
// edits don't pile up summaries.
void PnlSpotColor::ShowColorSummary(InfoLines lines) {
    SpotHandler* e = engine();
    ReportList* list = model_ && model_->runContext() ? model_->runContext()->reportList : nullptr;
    if (!e || !list)
        return;
    if (lines == InfoLines::Removed) {
        int rows = list->GetRowCount();
        while (rows > 0) {
            list->RemoveLastIfLevel(0);
            // The loop ends when a call no longer lowers the row count; without this test, a last
            // line of another level would keep it running forever.
            const int now = list->GetRowCount();
            if (now == rows)
                break;
            rows = now;
        }
    }
    const int used = e->usedInks() ? e->usedInks()->getCount() : 0;
    // The order of the three numbers has to match the placeholders of the translated text.
    const std::string line =
        checkedFormat(AppText("IDS_SpotColDescr").c_str(), {e->rowCount(), used, e->plateCount()});
    list->AddNarrowText(0, line.c_str(), ReportRepeat::Add);
}

// --- selection ---

void PnlSpotColor::ReadGridSelection() {
    selectedRows_.Clear();
    // GetSelectedRows promises no order, so the rows are sorted; entry 0 is then the topmost
    // selected row, from which OnGridKeyUp starts.
    wxArrayInt rows = m_gridColors->GetSelectedRows();
    rows.Sort([](int* a, int* b) { return *a - *b; });
    for (int r : rows)
        selectedRows_.Add(r);
}

// Gives -1 for no selection and for several rows alike. Handlers pass that value straight to the
// engine's rowColor and test the pointer, so the engine has to answer null for row -1.
int PnlSpotColor::SingleSelectedRow() const {
    return selectedRows_.size() == 1 ? selectedRows_[0] : -1;
}

// Changes the grid's selection and does not write selectedRows_ itself, which is why OnGridKeyUp
// calls ReadGridSelection afterwards. A row out of range leaves the selection alone.
void PnlSpotColor::SelectAlone(int row) {
    if (row < 0 || row >= m_gridColors->GetNumberRows())
        return;
    m_gridColors->ClearSelection();
    m_gridColors->SelectRow(row, false);
}

// Works out in selectedRows_ what the selection will be after this click, updates the panes from
// it and then lets the grid do its own selecting. A Shift range is the exception: it is selected
// here and the event is vetoed.
void PnlSpotColor::OnCellLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    const int col = event.GetCol();
    // An open editor is finished first. Saving its value can raise a change event, and
    // OnCellChanged then selects the edited row; that has to be over before this click's selection
    // is computed.
    if (m_gridColors->IsCellEditControlEnabled()) {
        const bool editable = !m_gridColors->IsReadOnly(m_gridColors->GetGridCursorRow(),
                                                        m_gridColors->GetGridCursorCol());
        m_gridColors->SaveEditControlValue();
        m_gridColors->HideCellEditControl();
        m_gridColors->DisableCellEditControl();
        if (editable)
            m_gridColors->ClearSelection();
    }
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    // With a modifier the click builds on what the grid has selected so far; a plain click starts
    // from nothing.
    if (ctrl || shift)
        ReadGridSelection();
    else
        selectedRows_.Clear();
    bool range = false;
    // Ctrl on a selected row takes it out, also when Shift is held. Ctrl on an unselected row
    // falls to the next branch and adds it.
    if (ctrl && selectedRows_.Index(row) != wxNOT_FOUND) {
        selectedRows_.Remove(row);
    } else if (!shift) {
        selectedRows_.Add(row);
    } else {
        // The range runs in either direction from the last clicked row: anchor 5 and a click on 2
        // cover rows 2 to 5. If the list has shrunk below the anchor, or there is none yet, row 0
        // serves instead.
        const int a = anchorRow_ >= 0 && anchorRow_ < m_gridColors->GetNumberRows() ? anchorRow_ : 0;
        // Rows already selected are passed over, so selectedRows_ gets no duplicates.
        for (int r = std::min(a, row); r <= std::max(a, row); ++r)
            if (!m_gridColors->IsInSelection(r, 0)) {
                m_gridColors->SelectRow(r, true);
                selectedRows_.Add(r);
            }
        range = true;
    }
    anchorRow_ = row;
    ShowDetails(SingleSelectedRow());
    UpdateControls(ControlsUpdate::Partial);
    // The veto keeps the grid's default click handling from replacing the range just selected.
    if (range) {
        event.Veto();
        return;
    }
    const int logical = ColumnAt(col);
    if (!(logical == kColName && m_gridColors->IsReadOnly(row, col))) {
        // The list of plates differs from row to row, so it is rebuilt before the editor can open.
        if (logical == kColOutput)
            SetOutputChoices(row);
        // The same click opens the cell's editor.
        m_gridColors->CallAfter([grid = m_gridColors, row, col] {
            // This runs after the grid has dealt with the click. Rows or columns may have gone by
            // then, so the position is checked again before the cursor moves there.
            if (row < grid->GetNumberRows() && col < grid->GetNumberCols() &&
                !grid->IsReadOnly(row, col)) {
                grid->SetGridCursor(row, col);
                if (grid->CanEnableCellControl())
                    grid->EnableCellEditControl();
            }
        });
    }
    event.Skip();
}

// Moves a single selection with the arrow keys, starting from the first entry of selectedRows_:
// with rows 2 and 4 selected in that order, Down selects row 3 alone. At either end of the list
// the key is passed on.
void PnlSpotColor::OnGridKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const int n = m_gridColors->GetNumberRows();
    if ((key != WXK_UP && key != WXK_DOWN) || selectedRows_.empty()) {
        event.Skip();
        return;
    }
    const int b = selectedRows_[0];
    int next = -1;
    if (key == WXK_DOWN && b < n - 1)
        next = b + 1;
    else if (key == WXK_UP && b > 0)
        next = b - 1;
    if (next < 0) {
        event.Skip();
        return;
    }
    SelectAlone(next);
    ReadGridSelection();
    ShowDetails(selectedRows_.empty() ? -1 : selectedRows_[0]);
    UpdateControls(ControlsUpdate::Partial);
}

// Hands the cell's new text to the setter of its logical column. The setters redraw from the
// engine, so a refused name, for example, is replaced by the ink's present one. Recipe has no case
// here; it is changed through the menu or the pane.
void PnlSpotColor::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    const wxString text = m_gridColors->GetCellValue(row, event.GetCol());
    switch (ColumnAt(event.GetCol())) {
    case kColName:
        SetName(row, text);
        break;
    case kColOutput:
        SetOutput(row, text);
        break;
    case kColSource:
        SetSource(row, text);
        break;
    case kColType:
        SetType(row, text);
        break;
    case kColOverprint:
        SetOverprint(row, text);
        break;
    case kColIntent:
        SetIntent(row, text);
        break;
    default:
        break;
    }
    SelectAlone(row);
    UpdateControls(ControlsUpdate::Partial);
    event.Skip();
}

// --- ink operations ---

void PnlSpotColor::SetName(int row, const wxString& text) {
    SpotHandler* e = engine();
    SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c)
        return;
    // A name shown between apostrophes comes back with them.
    wxString shown = text;
    // The apostrophes come off just when the inner text starts or ends with a blank, the condition
    // under which ShowName adds them. An ink really called 'Gold' keeps its own.
    if (shown.size() >= 2 && shown[0] == '\'' && shown.Last() == '\'') {
        const wxString inner = shown.Mid(1, shown.size() - 2);
        if (!inner.empty() && (inner[0] == ' ' || inner.Last() == ' '))
            shown = inner;
    }
    // The name as it was shown keeps its bytes.
    const std::string name = InkNameBytes(shown, c->getName());
    // An unchanged name ends here, before makeLocal, so opening and closing the editor doesn't
    // turn the ink into a local one.
    if (c->getName() && name == c->getName()) {
        ShowName(row);
        return;
    }
    // The old source is noted first, since makeLocal can change it. The ink is fetched again
    // afterwards because the row may then hold a different object.
    const int oldSource = e->row(row)->source;
    e->makeLocal(row);
    c = e->rowColor(row);
    // An empty name, or one that another row already has, isn't stored; ShowName below puts the
    // ink's present name back into the cell.
    if (!name.empty() && !e->nameExists(name.c_str(), row))
        c->setName(name.c_str());
    e->colorChanged(row);
    ShowName(row);
    if (e->row(row)->source != oldSource)
        ShowSource(row);
}

// Redraws the output cells of other rows that share this row's target plate, and of rows set to be
// ignored.
void PnlSpotColor::RedrawOutputsOnto(int row) {
    SpotHandler* e = engine();
    const SColor* c = e ? e->rowColor(row) : nullptr;
    if (!c)
        return;
    const std::string target = c->getAlias() ? c->getAlias() : "";
    for (int k = 0; k < e->rowCount(); ++k) {
        const SColor* other = e->rowColor(k);
        if (k == row || !other)
            continue;
        if ((other->getAlias() && other->getAlias() == target) || other->getOutput() == 2)
            ShowOutput(k);
    }
}

// Accepts either one of the three fixed labels or the shown name of a plate. The cell editor and
// the menu both deliver text, so the text alone decides.
void PnlSpotColor::SetOutput(int row, const wxString& text) {
    SpotHandler* e = engine();
    if (!e || !e->rowColor(row))
        return;
    int code = -1;
    const char* keys[3] = {"IDS_CMM_OUTPUT", "IDS_CMM_PROCESS", "IDS_CMM_IGNORE"};
    // The index of the matching label is the output code: 0, 1 or 2. Code -1 means the text is
    // taken as a plate name.
    for (int i = 0; i < 3; ++i)
        if (text == AppWxText(keys[i]))
            code = i;
    e->makeLocal(row);
    SColor* c = e->rowColor(row);
    if (code < 0) {
        // An ignored ink that is sent to a plate goes back to code 0, so that it isn't marked as
        // ignored beneath its alias.
        if (c->getOutput() == 2)
            c->setOutput(0);
        // The plate chosen, by the bytes of its name.
        std::string plate = text.utf8_string();
        // Display text may differ from the stored bytes, so the plate is found by comparing shown
        // names and its raw name is used. Without a match the text's own UTF-8 bytes serve.
        for (int k = 0; k < e->rowCount(); ++k)
            if (const char* name = e->getPlateName(k); name && InkNameText(name) == text) {
                plate = name;
                break;
            }
        c->setAlias(plate.c_str());
    } else if (!(code == 1 && c->IsProcessColor())) {
        // The alias has to be cleared as well as the code set, because ShowOutput looks at the
        // alias first and would go on showing the plate.
        c->setAlias(nullptr);
        c->setOutput(code);
    }
    e->colorChanged(row);
    // Setting or clearing an alias blanks or restores the other cells and their locks, so nearly
    // the whole row is redrawn, with the source before the cells whose locks it sets.
    ShowOutput(row);
    ShowSource(row);
    ShowType(row);
    ShowOverprint(row);
    ShowRecipe(row);
    ShowIntent(row);
    if (selectedRows_.size() == 1)
        ShowDetails(row);
    if (c->getAlias() || code == 2)
        RedrawOutputsOnto(row);
    ShowColorSummary(PnlSpotColor::InfoLines::Removed);
}

// Moves a row to another source. The engine may refuse, and the change may disturb other rows, so
// the outcome is compared with the state before.
void PnlSpotColor::SetSource(int row, const wxString& text) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    const int source = sourceChoices_.Index(text);
    if (!r || source < 0 || source == r->source)
        return;
    const int old = r->source;
    // These pointers serve for comparison and must not be dereferenced later: setSource may have
    // replaced the inks behind them.
    std::vector<const SColor*> before;
    for (int k = 0; k < e->rowCount(); ++k)
        before.push_back(e->rowColor(k));
    e->setSource(row, source);
    e->colorChanged(row);
    r = e->row(row);
    // The source didn't change, so the cell gets its real value back. For the global table the
    // report also says that the ink wasn't found there.
    if (!r || r->source == old) {
        if (r)
            ShowSource(row);
        if (source == SpotRow::kGlobal)
            if (ReportList* list =
                    model_->runContext() ? model_->runContext()->reportList : nullptr)
                list->AddMessage(0, "IDS_SpotColNotFound", r ? r->color->getName() : nullptr);
        return;
    }
    // A different row count, or another ink object in some other row, calls for a full refill;
    // otherwise this row is enough. Testing the count first also keeps the index into the old list
    // within bounds.
    bool others = e->rowCount() != static_cast<int>(before.size());
    for (int k = 0; k < e->rowCount() && !others; ++k)
        others = k != row && e->rowColor(k) != before[size_t(k)];
    if (others) {
        FillList(-1);
    } else {
        FillList(row);
        ShowDetails(row);
    }
    ShowColorSummary(PnlSpotColor::InfoLines::Removed);
}

void PnlSpotColor::SetType(int row, const wxString& text) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    if (!r || r->source == SpotRow::kAlias)
        return;
    const int at = typeChoices_.Index(text);
    // Position 4 gives code 5; position 0 and a text not in the list give code 0.
    const int code = at >= 1 && at <= 4 ? kInkRowsTypeCodes[at] : 0;
    // The same type again just redraws the cell and makes no local copy.
    if (code == r->color->getType()) {
        ShowType(row);
        return;
    }
    e->makeLocal(row);
    // The ink is asked for anew, since r was read before makeLocal and may be out of date.
    e->rowColor(row)->setType(code);
    e->colorChanged(row);
    ShowType(row);
    ShowSource(row);
}

void PnlSpotColor::SetOverprint(int row, const wxString& text) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    if (!r || r->source == SpotRow::kAlias)
        return;
    // Index gives -1 for an unknown text, which max turns into 0, the first choice.
    const int code = std::max(0, overprintChoices_.Index(text));
    if (code == r->color->getOverprint()) {
        ShowOverprint(row);
        return;
    }
    e->makeLocal(row);
    e->rowColor(row)->setOverprint(code);
    e->colorChanged(row);
    ShowOverprint(row);
    ShowSource(row);
}

void PnlSpotColor::SetIntent(int row, const wxString& text) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    if (!r || r->source == SpotRow::kAlias)
        return;
    // Unknown text counts as choice 0 here too.
    const int code = std::max(0, intentChoices_.Index(text));
    if (code == r->color->getIntent()) {
        ShowIntent(row);
        return;
    }
    e->makeLocal(row);
    e->rowColor(row)->setIntent(code);
    e->colorChanged(row);
    ShowIntent(row);
    ShowSource(row);
}

// Translates a position in the model lists into the code the conversion calls take. Positions 3
// and 4 share code 8, and a position outside 0 to 4 gives -1.
int PnlSpotColor::ModelCodeOfPosition(int position) {
    static const int codes[5] = {4, 0, 3, 8, 8};
    return position >= 0 && position < 5 ? codes[position] : -1;
}

void PnlSpotColor::SetRecipeModel(int row, const wxString& text) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    if (!r || r->source == SpotRow::kAlias)
        return;
    // The fourth entry of the pane's list may carry a text that recipeChoices_ lacks; it is then
    // recognised by comparison with that control and treated as position 3.
    int at = recipeChoices_.Index(text);
    if (at == wxNOT_FOUND && m_choiceRecipeModel->GetCount() == 4 &&
        text == m_choiceRecipeModel->GetString(3))
        at = 3;
    // Unlike type, overprint and intent, an unknown text changes nothing here instead of selecting
    // the first choice.
    if (at == wxNOT_FOUND)
        return;
    // The ink is made local before the conversion, so that the conversion works on the row's local
    // ink.
    e->makeLocal(row);
    model_->ConvertRow(row, ModelCodeOfPosition(at));
    ShowDetails(row);
    ShowOutput(row);
    ShowRecipe(row);
    ShowSource(row);
}

// --- the cell menu ---

wxMenu* PnlSpotColor::PrepareCellMenu() {
    // Builds the menu on first use and afterwards adapts just the parts that depend on the
    // selection: the plates in the output submenu and the enabled states.
    SpotHandler* e = engine();
    if (!cellMenu_) {
        cellMenu_ = new wxMenu();
        cellMenu_->Append(20, AppWxText("IDS_STAT_TARGET"), BuildChoiceMenu(kOutputList));
        cellMenu_->Append(21, AppWxText("IDS_STAT_DEFINED"), BuildChoiceMenu(kSourceList));
        cellMenu_->Append(22, AppWxText("IDS_STAT_TYPE"), BuildChoiceMenu(kTypeList));
        cellMenu_->Append(23, AppWxText("IDS_STAT_OVPRINT"), BuildChoiceMenu(kOverprintList));
        cellMenu_->Append(24, AppWxText("IDS_STAT_RECIPE"), BuildChoiceMenu(kRecipeList));
        cellMenu_->Append(25, AppWxText("IDS_CMM_RendInt"), BuildChoiceMenu(kIntentList));
    }
    // The first three output entries are fixed. Whatever follows are plates from the previous
    // opening, removed by deleting position 3 until three entries are left.
    wxMenu* outputs = cellMenu_->FindChildItem(20)->GetSubMenu();
    while (outputs->GetMenuItemCount() > 3)
        outputs->Destroy(outputs->FindItemByPosition(3));
    bool processSelected = false, sourceLocked = false;
    // One process colour or one locked source among the selected rows is enough to restrict the
    // menu for the whole selection.
    for (int row : selectedRows_) {
        const SColor* c = e ? e->rowColor(row) : nullptr;
        processSelected = processSelected || (c && c->IsProcessColor());
        sourceLocked = sourceLocked || m_gridColors->IsReadOnly(row, kColSource);
    }
    // A plate's id is kTargetBase plus its row, and rows whose id would pass kTargetLast are not
    // listed. Plates of selected rows are left out, so an ink isn't offered itself.
    for (int k = 0; e && k < e->rowCount() && kTargetBase + k <= kTargetLast; ++k)
        if (selectedRows_.Index(k) == wxNOT_FOUND)
            if (const char* plate = e->getPlateName(k))
                outputs->Append(kTargetBase + k, inkRowsName(plate));
    // A locked source disables these five submenus; the output submenu, id 20, stays available.
    for (int id = 21; id <= 25; ++id)
        cellMenu_->Enable(id, !sourceLocked);
    outputs->Enable(101, !processSelected);
    return cellMenu_;
}

void PnlSpotColor::OnCellRightClick(wxGridEvent& event) {
    // The menu acts on the rows selected before, not on the row under the pointer, so without a
    // selection there is nothing to show.
    if (selectedRows_.empty()) {
        event.Skip();
        return;
    }
    wxMenu* menu = PrepareCellMenu();
    PopupMenu(menu, m_gridColors->GetPosition() + event.GetPosition());
}

void PnlSpotColor::ApplyMenuChoice(int id, const wxString& text) {
    // The loop runs over a copy, so a setter that leads to a change of selectedRows_ can't upset
    // it.
    const wxArrayInt rows = selectedRows_;
    for (int row : rows) {
        // The id picks the setter and the text picks the value: id 205 calls SetType with the
        // entry's label. The ranges must agree with the ids BuildChoiceMenu gives out.
        if ((id >= 100 && id <= 199) || (id >= kTargetBase && id <= kTargetLast))
            SetOutput(row, text);
        else if (id >= 200 && id <= 203)
            SetSource(row, text);
        else if (id >= 204 && id <= 208)
            SetType(row, text);
        else if (id >= 209 && id <= 211)
            SetOverprint(row, text);
        else if (id >= 212 && id <= 215)
            SetIntent(row, text);
        else if (id >= 216 && id <= 219)
            SetRecipeModel(row, text);
    }
    UpdateControls(ControlsUpdate::Partial);
}

void PnlSpotColor::OnMenu(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id >= 10 && id <= 12) {
        ShowColumn(id, event.IsChecked());
        return;
    }
    // FindItem also searches the submenus, where the choices are.
    wxMenuItem* item = cellMenu_ ? cellMenu_->FindItem(id) : nullptr;
    if (!item) {
        event.Skip();
        return;
    }
    // GetLabelText removes mnemonic marks and accelerators; with them the text wouldn't match the
    // entries of the choice lists.
    ApplyMenuChoice(id, wxMenuItem::GetLabelText(item->GetItemLabel()));
}

// --- the detail panes ---

void PnlSpotColor::ShowDetails(int row) {
    // Just the visible page is filled, so a page that was hidden during an edit is out of date
    // until OnPageChanged calls this again.
    switch (m_notebook->GetSelection()) {
    case 1:
        ShowCreatePane(row);
        break;
    case 2:
        ShowDepositPane(row);
        break;
    default:
        ShowRecipePane(row);
        break;
    }
    // The panes show as many entries as the ink has components: the book's size follows.
    for (wxWindow* page : {m_pageRecipe, m_pageCreate, m_pageDeposit}) {
        page->InvalidateBestSize();
        page->Layout();
    }
    // The cached sizes are dropped from the inside out, pages first, then the book, then this
    // panel, so that the final Layout measures the new contents.
    m_notebook->InvalidateBestSize();
    InvalidateBestSize();
    Layout();
}

void PnlSpotColor::OnPageChanged(wxBookCtrlEvent& event) {
    // Book events travel up through parent windows, so one from another book control is passed on.
    if (event.GetEventObject() != m_notebook) {
        event.Skip();
        return;
    }
    const int row = SingleSelectedRow();
    ShowDetails(row);
    if (row >= 0)
        SelectAlone(row);
    event.Skip();
}

void PnlSpotColor::ShowRecipePane(int row) {
    SpotHandler* e = engine();
    const SpotRow* r = e ? e->row(row) : nullptr;
    // An alias row, or no single row, shows no recipe. A process colour is shown but can't be
    // edited.
    const SColor* ink = r && r->source != SpotRow::kAlias ? r->color : nullptr;
    recipeDef_->Enable(ink && !ink->IsProcessColor());
    const SColTable* prefs = model_ ? model_->localTable() : nullptr;
    recipeDef_->SetColor(ink, -1, prefs ? prefs->getProcessTable() : nullptr);
}

void PnlSpotColor::ShowCreatePane(int row) {
    SpotHandler* e = engine();
    const SColor* ink = e ? e->rowColor(row) : nullptr;
    const bool editable = ink && !ink->IsProcessColor() && !ink->getAlias();
    // The create-from colour is optional: without one, the check box stays usable and the controls
    // that depend on it are disabled.
    const SColor* create = editable ? ink->getCreateColor() : nullptr;
    createDef_->Enable(editable);
    m_chkCreate->Enable(editable);
    m_chkCreateInk->Enable(create != nullptr);
    m_bmpCreateInk->Enable(create != nullptr);
    m_percentDotArea->Enable(create != nullptr);
    m_chkCreate->SetValue(create != nullptr);
    createDef_->SetColor(create, -1, nullptr);
    // Type 0 is the ticked state; OnCheckBox writes 0 or 2 to the same field.
    m_chkCreateInk->SetValue(create && create->getType() == 0);
    if (create) {
        // The create-from colour's neutral density field holds the tint as a fraction. A negative
        // value counts as full tint and shows 100, while 0.4 shows 40.
        const double tint = create->getNeutralDensity() < 0 ? 1 : create->getNeutralDensity();
        m_percentDotArea->SetValue(tint * 100);
    } else {
        m_percentDotArea->ChangeValue(wxString());
    }
}

void PnlSpotColor::ShowDepositPane(int row) {
    SpotHandler* e = engine();
    const SColor* ink = e ? e->rowColor(row) : nullptr;
    // A deposit can be edited just for an ink that goes to its own output; processed, ignored and
    // alias rows are excluded.
    const bool editable = ink && !ink->IsProcessColor() && !ink->getAlias() && ink->getOutput() == 0;
    const double* block = editable ? ink->getCMYKBG() : nullptr;
    depositDef_->Enable(editable);
    m_chkDeposit->Enable(editable);
    m_percentDeposit->Enable(block != nullptr);
    m_bmpInkBg->Enable(block != nullptr);
    m_chkInkBg->Enable(block != nullptr);
    m_chkDeposit->SetValue(block != nullptr);
    depositDef_->SetValues(editable ? (block ? block : nullptr) : nullptr);
    // An editable ink without a deposit shows four zeros, whereas a row that can't have one is
    // given null.
    if (editable && !block) {
        const double none[4] = {0, 0, 0, 0};
        depositDef_->SetValues(none);
    }
    if (block)
        m_percentDeposit->SetValue(e->getDepositFactor(row) * 100);
    else
        m_percentDeposit->ChangeValue(wxString());
    // The fifth value is a flag kept as a double, so it is compared with the midpoint between 0
    // and 1.
    m_chkInkBg->SetValue(block && block[4] < 0.5);
}

void PnlSpotColor::OnCheckBox(wxCommandEvent& event) {
    SpotHandler* e = engine();
    const int row = SingleSelectedRow();
    SColor* ink = e ? e->rowColor(row) : nullptr;
    // The check boxes act on a single selected row; with several selected, nothing is changed.
    if (!ink) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
    case 3510:
        if (m_chkCreate->GetValue()) {
            e->setCreateColor(row);
        } else {
            // Unticking removes the create-from colour from a local ink, fetched again after
            // makeLocal.
            e->makeLocal(row);
            e->rowColor(row)->setCreateColor(nullptr, SColor::Kept::Adopted);
            e->colorChanged(row);
        }
        ShowCreatePane(row);
        ShowColorSummary(PnlSpotColor::InfoLines::Removed);
        break;
    case 3518:
        if (m_chkDeposit->GetValue())
            e->setDeposit(row, 1.0);
        else
            e->clearDeposit(row);
        ShowDepositPane(row);
        break;
    case 3516:
        m_bmpCreateInk->Enable(m_chkCreateInk->GetValue());
        e->makeLocal(row);
        // The pointer from the top of the function may be out of date after makeLocal, so it is
        // renewed before the create-from colour is changed.
        ink = e->rowColor(row);
        if (SColor* create = ink->getCreateColor())
            create->setType(m_chkCreateInk->GetValue() ? 0 : 2);
        break;
    case 3524:
        m_bmpInkBg->Enable(m_chkInkBg->GetValue());
        e->makeLocal(row);
        ink = e->rowColor(row);
        if (const double* block = ink->getCMYKBG()) {
            // The four values are copied out first, because block points at the ink's own data,
            // which the next call overwrites.
            const double cmyk[4] = {block[0], block[1], block[2], block[3]};
            ink->setCMYKBG(cmyk, m_chkInkBg->GetValue() ? 0 : 1, 1.0);
        }
        break;
    default:
        break;
    }
    SelectAlone(row);
    event.Skip();
}

void PnlSpotColor::OnModelChoice(wxCommandEvent& event) {
    SpotHandler* e = engine();
    const int row = SingleSelectedRow();
    if (!e || !e->rowColor(row))
        return;
    // One handler serves both model lists; id 3500 is the recipe's, another id means the
    // create-from list.
    const bool recipe = event.GetId() == 3500;
    const int position = (recipe ? m_choiceRecipeModel : m_choiceCreateModel)->GetSelection();
    if (position < 0 || position > 3)
        return;
    const int code = ModelCodeOfPosition(position);
    e->makeLocal(row);
    if (recipe)
        model_->ConvertRow(row, code);
    else
        model_->ConvertRowCreateColor(row, code);
    SelectAlone(row);
    ShowDetails(row);
    // Position 3 can also affect the output cell, so that is redrawn with it.
    if (position == 3)
        ShowOutput(row);
    if (recipe)
        ShowRecipe(row);
    ShowSource(row);
}

void PnlSpotColor::OnEntryKillFocus(wxFocusEvent& event) {
    wxObject* source = event.GetEventObject();
    // The page range fields share this handler but need no ink, so they are dealt with before the
    // engine and the selection are looked at.
    if (source == m_intFrom || source == m_intTo || source == m_txtPageList) {
        OnPageRangeEntry(static_cast<wxWindow*>(source));
        event.Skip();
        return;
    }
    SpotHandler* e = engine();
    auto* entry = dynamic_cast<KVUIPercentCtrl*>(source);
    const int row = SingleSelectedRow();
    SColor* ink = e ? e->rowColor(row) : nullptr;
    // Leaving a field that wasn't edited stops here; otherwise merely tabbing through the entries
    // would make the ink local.
    if (!entry || !entry->IsModified() || !ink) {
        event.Skip();
        return;
    }
    // The typed number is read while the entry still counts as modified.
    const double v = entry->GetValue();
    entry->SetModified(false);
    const int id = entry->GetId();
    // An edit makes the row's ink a local one first.
    e->makeLocal(row);
    ink = e->rowColor(row);
    // Percentages are stored as fractions, so a typed 45 becomes 0.45. Lab components are passed
    // on as typed.
    if (const int component = recipeDef_->FindRow(id); component >= 0) {
        model_->SetRowComponent(row, component, ink->IsLab() ? v : v / 100);
        recipeDef_->UpdateSwatch(e->rowColor(row));
        ShowName(row);
        ShowSource(row);
    } else if (id >= 3512 && id <= 3515) {
        // Ids 3512 to 3515 map to components 0 to 3. If the ink has no create-from colour, the
        // number is dropped.
        if (const SColor* create = ink->getCreateColor()) {
            model_->SetRowCreateComponent(row, id - 3512, create->IsLab() ? v : v / 100);
            createDef_->UpdateSwatch(e->rowColor(row)->getCreateColor());
        }
    } else if (id == 3517) {
        if (SColor* create = ink->getCreateColor())
            create->setNeutralDensity(v / 100);
    } else if (id == 3519) {
        // A typed 80 is stored as the factor 0.8, and the pane is then filled from the engine's
        // value.
        e->setDeposit(row, v / 100);
        ShowDepositPane(row);
    } else if (id >= 3520 && id <= 3523) {
        // Ids 3520 to 3523 are the four background components in order, stored as fractions and
        // read back into the pane.
        model_->SetRowBackground(row, id - 3520, v / 100);
        depositDef_->SetValues(e->rowColor(row)->getCMYKBG());
    }
    SelectAlone(row);
    // A focus event has to be skipped, because wxWidgets and the native control do their own work
    // when the focus leaves.
    event.Skip();
}
