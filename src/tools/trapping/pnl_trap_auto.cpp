// The trapping tool's Automatic page.
#include "tools/trapping/pnl_trap_auto.h"

#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "pdf/cos/color_math.h"
#include "settings/trap_data.h"
#include "tools/trapping/dlg_trap_para.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/trap_color.h"
#include "view/qvx_dlg_util.h"

namespace {

// Image ids of the up and down buttons and of their disabled forms.
constexpr int kTrapAutoUpImage = 215;
constexpr int kTrapAutoDownImage = 216;
constexpr int kTrapAutoUpDisabledImage = 245;
constexpr int kTrapAutoDownDisabledImage = 246;

// The type choice's texts in order; position 4 is the die line, code 5.
constexpr const char* kTrapAutoTypeKeys[] = {"IDS_Normal", "IDS_STAT_TRANSPARENT", "IDS_Opaque",
                                             "IDS_OpaqueAndIgnore", "IDS_DieLine"};
// Each code belongs to the text at the same position in kTrapAutoTypeKeys, so the two arrays must
// change together. Position and code part ways at the end: "IDS_DieLine" is at position 4 but
// stands for code 5, and code 4 has no text.
constexpr int kTrapAutoTypeCodes[] = {0, 1, 2, 3, 5};

// The comparison is exact and case-sensitive. ShowInkType uses it to keep the type of these four
// inks from being edited.
bool trapAutoIsProcessInk(const char* name) {
    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"})
        if (std::string(name) == process)
            return true;
    return false;
}

// A number typed into a cell: a decimal comma counts as a point; nothing readable is 0.
double trapAutoNumber(wxString text) {
    text.Replace(",", ".");
    const std::string narrow = text.ToStdString();
    char* end = nullptr;
    const double v = std::strtod(narrow.c_str(), &end);
    // strtod leaves end at the start when it converted nothing, which tells an unreadable text
    // from a typed 0. Both give 0.0, and OnCellChanged then raises the value to the column's
    // minimum.
    return end == narrow.c_str() ? 0.0 : v;
}

wxString trapAutoPercent(double fraction) {
    // Rounding is needed because a fraction times 100 can fall just below the whole number: 0.29 *
    // 100 is 28.999999999999996, which a plain cast would show as 28.
    return wxString::Format("%d", static_cast<int>(std::lround(fraction * 100)));
}

wxString trapAutoDensity(double nd) {
    return wxString::Format("%.3lf", nd);
}

} // namespace

PnlTrapAuto::PnlTrapAuto(wxWindow* parent, TrapData* model, AcrobatEvents* panelEvents)
    : RCTrapAuto(parent), model_(model), panelEvents_(panelEvents) {
    // The texts come first: ApplyColumnWidths measures the column titles in the grid's label font,
    // and SetTexts sets both.
    SetTexts();
    ApplyColumnWidths();
    m_gridColors->Bind(wxEVT_GRID_CELL_CHANGED, &PnlTrapAuto::OnCellChanged, this);
    m_gridColors->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &PnlTrapAuto::OnCellLeftClick, this);
    m_gridColors->Bind(wxEVT_GRID_COL_AUTO_SIZE, &PnlTrapAuto::OnColSize, this);
    Layout();
}

PnlTrapAuto::~PnlTrapAuto() {
    // The grid belongs to the base class and is destroyed after this part of the object. Without
    // the unbinding an event sent during that time could reach a handler of a destroyed page. The
    // list must match the Bind calls of the constructor.
    m_gridColors->Unbind(wxEVT_GRID_CELL_CHANGED, &PnlTrapAuto::OnCellChanged, this);
    m_gridColors->Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &PnlTrapAuto::OnCellLeftClick, this);
    m_gridColors->Unbind(wxEVT_GRID_COL_AUTO_SIZE, &PnlTrapAuto::OnColSize, this);
}

void PnlTrapAuto::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    m_lblHeading->SetLabel(AppWxText("IDS_STAT_Colors_PageRange"));
    m_lblHeading->SetFont(bold);
    m_lblSettings->SetLabel(AppWxText("IDS_STAT_SETTINGS"));
    m_lblSettings->SetFont(bold);
    SetButtonBitmaps(m_btnColUp, kTrapAutoUpImage, kTrapAutoUpDisabledImage, "IDS_TB_ColUp");
    SetButtonBitmaps(m_btnColDown, kTrapAutoDownImage, kTrapAutoDownDisabledImage,
                     "IDS_TB_ColDown");
    m_lblInkSet->SetLabel(AppWxText("IDS_PARA_INK_SET"));
    m_btnSaveColors->SetLabel(AppWxText("IDS_STAT_COLORS") + " " + AppWxText("IDS_BUTT_SAVE"));
    m_btnSaveColors->SetToolTip(AppWxText("IDS_TRAP_SAVE_COL_Tip"));
    m_lblFrom->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_lblTo->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_btnDeleteSet->SetLabel(AppWxText("IDS_BUTT_DELETE_PT"));
    m_btnDeleteSet->SetToolTip(AppWxText("IDS_TRAP_DELETE_SET_Tip"));
    m_btnEditSet->SetLabel(AppWxText("IDS_BUTT_EDIT_PT"));
    m_btnEditSet->SetToolTip(AppWxText("IDS_TRAP_EDIT_SET_Tip"));
    // Apply and Remove share this text at the end of their tips, as both work on chosen files
    // while Shift is held.
    const wxString files = AppWxText("IDS_STAT_MULTI_FILES_YES_TIP");
    m_btnRemove->SetLabel(AppWxText("IDS_BUTT_REMOVE"));
    m_btnRemove->SetToolTip(AppWxText("IDS_TRAP_DELETE_TRAP_Tip") + " " + files);
    m_btnApply->SetLabel(AppWxText("IDS_STAT_CALC"));
    m_btnApply->SetToolTip(AppWxText("IDS_TRAP_APPLY_TRAP_Tip") + " " + files);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lblInkSet, m_choiceInkSet, m_btnSaveColors, m_choiceSets, m_lblFrom, m_intFrom,
             m_lblTo, m_intTo, m_txtPageList, m_choiceRange, m_btnDeleteSet, m_btnEditSet,
             m_btnRemove, m_btnApply})
        w->SetFont(normal);
    m_choiceRange->Clear();
    for (const char* key : {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even",
                            "IDS_Page_Odd", "IDS_STAT_LIST"})
        m_choiceRange->Append(AppWxText(key));
    m_choiceRange->SetSelection(wxNOT_FOUND);
    // The position in this choice is the ink set number: OnInkSetChoice passes it to setInkSet and
    // FillColorGrid selects colors->InkSet. The order must therefore stay customer 0, EURO 1, SWOP
    // 2, TOYO 3.
    m_choiceInkSet->Clear();
    m_choiceInkSet->Append(AppWxText("IDS_STAT_CUSTOMER"));
    for (const char* set : {"EURO", "SWOP", "TOYO"})
        m_choiceInkSet->Append(set);

    // Filled before the column loop below, since the type column's editor is built from these
    // texts. TypeCodeOfText and TypeTextOfCode rely on the order being that of kTrapAutoTypeKeys.
    typeTexts_.Clear();
    for (const char* key : kTrapAutoTypeKeys)
        typeTexts_.Add(AppWxText(key));
    m_gridColors->SetDefaultCellFont(normal);
    m_gridColors->SetLabelFont(normal);
    m_gridColors->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_gridColors->SetCellHighlightPenWidth(0);
    m_gridColors->SetCellHighlightROPenWidth(0);
    ScaleGridColLabelSize(m_gridColors);
    const char* const titles[kColumnCount] = {"IDS_STAT_COLOR", "IDS_STAT_TYPE",
                                              "IDS_PARA_LBND",  "IDS_PARA_LBSL",
                                              "IDS_PARA_LBTCS", "IDS_PARA_LBTWS"};
    for (int col = 0; col < kColumnCount; ++col) {
        m_gridColors->SetColLabelValue(col, AppWxText(titles[col]));
        // SetColAttr takes over the reference to the attribute, so it is not released here, and
        // each column needs an object of its own.
        auto* attr = new wxGridCellAttr();
        attr->SetFont(normal);
        if (col == 0) {
            attr->SetReadOnly(true);
        } else if (col == 1) {
            // With false the editor accepts no text outside the list, so an edited cell holds a
            // text that TypeCodeOfText can map back.
            attr->SetEditor(new wxGridCellChoiceEditor(typeTexts_, false));
        } else {
            attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        }
        m_gridColors->SetColAttr(col, attr);
    }
}

// Null without a model, so callers test the result before they use it.
TrapColor* PnlTrapAuto::Colors() const {
    return model_ ? model_->setColors() : nullptr;
}

// The choice has one entry more than there are named sets, the one FillSetChoice appends last.
// With three named sets the positions 0 to 2 are the sets and 3 is that entry, and while it is
// current the table can't be edited or reordered.
bool PnlTrapAuto::TableLocked() const {
    return model_ && model_->currentSet() == static_cast<int>(model_->setNames().size());
}

int PnlTrapAuto::TypeCodeOfText(const wxString& text) const {
    for (size_t i = 0; i < typeTexts_.size() && i < std::size(kTrapAutoTypeCodes); ++i)
        if (typeTexts_[i] == text)
            return kTrapAutoTypeCodes[i];
    return 0;
}

// The search starts at 1 because position 0 is also the fallback: code 0 and a code without a
// text, such as 4, both show the first text. The result refers into typeTexts_, so it is valid
// only until SetTexts fills that array again.
const wxString& PnlTrapAuto::TypeTextOfCode(int code) const {
    for (size_t i = 1; i < typeTexts_.size() && i < std::size(kTrapAutoTypeCodes); ++i)
        if (kTrapAutoTypeCodes[i] == code)
            return typeTexts_[i];
    return typeTexts_[0];
}

// The set choice is filled before RefreshPage, because UpdateControls reads its selection and
// entry count to enable the buttons.
bool PnlTrapAuto::EnterPage() {
    UpdatePageRangeControls(m_intFrom, m_intTo, m_choiceRange, model_, m_lblFrom, m_lblTo,
                            m_txtPageList, -1);
    FillSetChoice();
    RefreshPage();
    m_btnApply->SetDefault();
    return true;
}

bool PnlTrapAuto::LeavePage() {
    m_btnApply->Enable(false);
    // Closing the editor writes a pending value to its cell and so runs OnCellChanged. This has to
    // come first, while the page still has its rows and its model; otherwise a value still being
    // typed would be lost.
    if (m_gridColors->IsCellEditControlEnabled())
        m_gridColors->DisableCellEditControl();
    m_gridColors->ClearSelection();
    selectedRows_.Clear();
    anchorRow_ = -1;
    for (int row = 0; row < m_gridColors->GetNumberRows(); ++row) {
        // GetCellRenderer returns a counted reference, which the DecRef below gives back. The
        // swatches stay hidden until FillColorGrid shows them again.
        wxGridCellRenderer* renderer = m_gridColors->GetCellRenderer(row, 0);
        if (auto* colour = dynamic_cast<MyColRenderer*>(renderer))
            colour->ShowSwatch(false);
        if (renderer)
            renderer->DecRef();
    }
    StoreColumnWidths();
    return true;
}

// Without a bound document the table is emptied, and the remembered rows and the anchor go with
// it, since they would point at rows that no longer exist.
void PnlTrapAuto::RefreshPage() {
    if (model_ && model_->documentView()) {
        FillColorGrid();
    } else {
        if (m_gridColors->GetNumberRows() > 0)
            m_gridColors->DeleteRows(0, m_gridColors->GetNumberRows());
        selectedRows_.Clear();
        anchorRow_ = -1;
    }
    UpdateControls(ControlsUpdate::Full);
}

// The extent passed in makes no difference here: every call does the whole update. It also turns
// the save button off, so a handler that marks the table as changed must enable that button after
// this call, not before.
void PnlTrapAuto::UpdateControls(ControlsUpdate) {
    const bool bound = model_ && model_->documentView();
    // The order of the tests matters: ready is false without a model, which keeps the call to
    // AnySelectedPageTrapped below from using a null pointer.
    const bool ready = bound && model_->CanRun();
    m_btnApply->Enable(ready);
    m_btnRemove->Enable(ready && model_->AnySelectedPageTrapped());
    const int last = static_cast<int>(m_choiceSets->GetCount()) - 1;
    // The last entry is the one for the file and not a named set. With four entries last is 3, so
    // the positions 0 to 2 can be deleted and given an ink set.
    const bool namedSet = m_choiceSets->GetSelection() < last;
    m_btnDeleteSet->Enable(namedSet);
    m_choiceInkSet->Enable(namedSet && bound);
    UpdateMoveButtons();
    m_btnSaveColors->Enable(false);
    m_btnEditSet->Enable(model_ && model_->setParams());
}

// Keeps each entry's position equal to the set's index in setNames, with one more entry at the
// end. OnSetChoice, OnDeleteSet and TableLocked depend on this.
void PnlTrapAuto::FillSetChoice() {
    if (!model_)
        return;
    FillParameterSetChoice(m_choiceSets, model_, {.clearFirst = true});
    const int count = static_cast<int>(model_->setNames().size());
    const int fromPdf = model_->FindSet(TrapData::kFromPdfName);
    // The set read from the PDF gets a display text with an asterisk in place of its stored name.
    // Deleting and appending keeps its position only because it is the last named set, which is
    // why that is tested.
    if (fromPdf >= 0 && fromPdf == count - 1 &&
        static_cast<int>(m_choiceSets->GetCount()) > fromPdf) {
        m_choiceSets->Delete(static_cast<unsigned>(fromPdf));
        m_choiceSets->Append(AppWxText("IDS_FromFile") + "*");
    }
    m_choiceSets->Append(AppWxText("IDS_FromFile"));
    m_choiceSets->SetSelection(model_->currentSet());
}

void PnlTrapAuto::FillColorGrid() {
    TrapColor* colors = Colors();
    const int n = colors ? colors->count() : 0;
    if (colors)
        m_choiceInkSet->SetSelection(colors->InkSet);
    // The row count is adjusted rather than rebuilt, so that the remaining rows keep their
    // renderers and editors, which are reused below.
    const int rows = m_gridColors->GetNumberRows();
    if (rows < n)
        m_gridColors->AppendRows(n - rows);
    else if (rows > n)
        m_gridColors->DeleteRows(n, rows - n);
    m_gridColors->ClearSelection();
    m_gridColors->ClearGrid();
    // The remembered selection goes with the grid's own. A caller that wants rows selected
    // afterwards, as MoveInks does, has to select them again.
    selectedRows_.Clear();
    anchorRow_ = -1;
    const bool locked = TableLocked();
    for (int row = 0; row < n; ++row) {
        const TrapInk& ink = colors->ink(row);
        double rgb[3] = {1, 1, 1};
        cmykToRgb(ink.cmyk, rgb);
        // The components are scaled and cut off, not rounded: 0.5 becomes 127. They must lie in 0
        // to 1 for the cast to fit a byte.
        const wxColour colour(static_cast<unsigned char>(rgb[0] * 255),
                              static_cast<unsigned char>(rgb[1] * 255),
                              static_cast<unsigned char>(rgb[2] * 255));
        const std::wstring name = wxString::FromUTF8(ink.name).ToStdWstring();
        wxGridCellRenderer* renderer = m_gridColors->GetCellRenderer(row, 0);
        // A renderer left from an earlier fill gets the new colour and name and is shown again, as
        // LeavePage may have hidden its swatch. The reference from GetCellRenderer is released on
        // both branches.
        if (auto* existing = dynamic_cast<MyColRenderer*>(renderer)) {
            existing->SetColour(colour, name);
            existing->ShowSwatch(true);
            renderer->DecRef();
        } else {
            if (renderer)
                renderer->DecRef();
            // The grid takes ownership of the new renderer, so there is no DecRef for it here.
            m_gridColors->SetCellRenderer(row, 0, new MyColRenderer(colour, name, 0));
        }
        ShowInkType(row);
        for (int col = 2; col < kColumnCount; ++col) {
            // The cell editor is replaced only where it isn't a MyCellEditor yet, so a refill
            // doesn't create new ones for rows already set up. The reference got here is released
            // after the test, while the new editor belongs to the grid.
            wxGridCellEditor* editor = m_gridColors->GetCellEditor(row, col);
            if (!dynamic_cast<MyCellEditor*>(editor))
                m_gridColors->SetCellEditor(row, col,
                                            new MyCellEditor(m_gridColors, col == 2 ? 1 : 0));
            if (editor)
                editor->DecRef();
            // Set on each fill, because rows outlive a change of set and would otherwise keep the
            // lock state of the previous one.
            m_gridColors->SetReadOnly(row, col, locked);
        }
        // The density is shown as it is with three decimals, so 1.7 reads "1.700". The other three
        // columns are stored as fractions and shown as whole percents, so 0.5 reads "50".
        m_gridColors->SetCellValue(row, 2, trapAutoDensity(colors->inkDensity(row)));
        m_gridColors->SetCellValue(row, 3, trapAutoPercent(colors->stepLimitOf(row)));
        m_gridColors->SetCellValue(row, 4, trapAutoPercent(colors->colorScaleOf(row)));
        m_gridColors->SetCellValue(row, 5, trapAutoPercent(colors->widthScaleOf(row)));
    }
    // Widths stored before these values were shown (a larger font, another ink set) may be too
    // narrow for them.
    KeepTextsWhole(m_gridColors);
    m_gridColors->ForceRefresh();
}

void PnlTrapAuto::ShowInkType(int row) {
    TrapColor* colors = Colors();
    if (!colors || row < 0 || row >= colors->count())
        return;
    m_gridColors->SetCellValue(row, 1, TypeTextOfCode(colors->inkType(row)));
    // The type is fixed for the process inks in every set, and for all inks while the table is
    // locked.
    m_gridColors->SetReadOnly(row, 1, trapAutoIsProcessInk(colors->inkName(row)) || TableLocked());
}

void PnlTrapAuto::SetInkType(int row, const wxString& text) {
    TrapColor* colors = Colors();
    if (!colors || row < 0 || row >= colors->count())
        return;
    const int code = TypeCodeOfText(text);
    // The model is written only on a real change, so choosing the same type again leaves the ink's
    // opacity as it is.
    if (code != colors->inkType(row)) {
        // Opaque kinds start fully opaque; the others carry no opacity of their own.
        colors->setInkType(row, code, code == 2 || code == 3 ? 1.0 : 0.0);
    }
    // The cell is written from the model even if nothing changed, so it shows the type the model
    // holds and not the text passed in.
    ShowInkType(row);
}

// Takes an edited cell into the model and writes the cell back from the stored value. SetCellValue
// sends no change event, so writing back doesn't call this handler again.
void PnlTrapAuto::OnCellChanged(wxGridEvent& event) {
    TrapColor* colors = Colors();
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (colors && row >= 0 && row < colors->count()) {
        const wxString text = m_gridColors->GetCellValue(row, col);
        if (col == 1) {
            SetInkType(row, text);
        } else if (col >= 2 && col < kColumnCount) {
            double v = trapAutoNumber(text);
            if (col == 2) {
                // A density of zero can't be entered: "0" or an unreadable text becomes 0.001 and
                // is shown as "0.001".
                v = std::clamp(v, 0.001, 10.0);
                colors->setInkDensity(row, v);
                m_gridColors->SetCellValue(row, col, trapAutoDensity(colors->inkDensity(row)));
                // The choice is read back from the model after a density was written, so that it
                // agrees with the InkSet the model now holds.
                m_choiceInkSet->SetSelection(colors->InkSet);
            } else {
                // Percents are limited before the division by 100. In columns 3 and 4 an entry of
                // 150 is stored as 1.0 and shown as "100", and 0 becomes 1; column 5 accepts 0 to
                // 1000, so 250 is stored as 2.5.
                v = col == 5 ? std::clamp(v, 0.0, 1000.0) : std::clamp(v, 1.0, 100.0);
                if (col == 3)
                    colors->setInkLimits(row, v / 100, colors->colorScaleOf(row));
                else if (col == 4)
                    colors->setInkLimits(row, colors->stepLimitOf(row), v / 100);
                else
                    colors->setInkWidthScale(row, v / 100);
                const double stored = col == 3   ? colors->stepLimitOf(row)
                                      : col == 4 ? colors->colorScaleOf(row)
                                                 : colors->widthScaleOf(row);
                m_gridColors->SetCellValue(row, col, trapAutoPercent(stored));
            }
        }
        m_btnSaveColors->Enable(true);
    }
    event.Skip();
}

void PnlTrapAuto::OnCellLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    const int col = event.GetCol();
    // An open editor is closed first so that its value goes to the row it was typed for, before
    // the cursor moves.
    if (m_gridColors->IsCellEditControlEnabled())
        m_gridColors->DisableCellEditControl();
    // The list is rebuilt from the grid's selection, which at this point is still the one before
    // the click. Without Ctrl or Shift it starts empty, as a plain click selects one row only.
    selectedRows_.Clear();
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    if (ctrl || shift)
        for (int r : m_gridColors->GetSelectedRows())
            selectedRows_.Add(r);
    bool vetoed = false;
    // Ctrl on a selected row only takes it off the list. The grid's own handling, reached through
    // Skip below, changes the visible selection.
    if (ctrl && selectedRows_.Index(row) != wxNOT_FOUND) {
        selectedRows_.Remove(row);
    } else if (shift) {
        // The range runs from the last clicked row in either direction: anchor 5 and a click on 2
        // add the rows 2 to 5. An anchor that is unset or past the end of the table counts as row
        // 0.
        const int a = anchorRow_ >= 0 && anchorRow_ < m_gridColors->GetNumberRows() ? anchorRow_ : 0;
        for (int r = std::min(a, row); r <= std::max(a, row); ++r)
            if (selectedRows_.Index(r) == wxNOT_FOUND) {
                m_gridColors->SelectRow(r, true);
                selectedRows_.Add(r);
            }
        // The range is already selected here, so the grid must not apply its own Shift selection
        // on top of it.
        vetoed = true;
    } else {
        selectedRows_.Add(row);
    }
    anchorRow_ = row;
    if (col != 0) {
        // The value cells open their editor at once.
        m_gridColors->SetGridCursor(row, col);
        // False for read-only cells, such as the type of a process ink or the values of a locked
        // table, so these are selected without an editor.
        if (m_gridColors->CanEnableCellControl())
            m_gridColors->EnableCellEditControl();
        // While a value cell is the target the inks can't be moved. A click in column 0 lets
        // UpdateMoveButtons decide again.
        m_btnColUp->Enable(false);
        m_btnColDown->Enable(false);
    } else {
        UpdateMoveButtons();
    }
    if (vetoed)
        event.Veto();
    else
        event.Skip();
}

// wxGrid sends this event for a double-click on a column border and fits the column itself unless
// it is handled, so there is no Skip.
void PnlTrapAuto::OnColSize(wxGridSizeEvent& event) {
    StoreColumnWidths();
    // Handled: the column keeps its width.
}

void PnlTrapAuto::RememberGridSelection() {
    selectedRows_.Clear();
    wxArrayInt rows = m_gridColors->GetSelectedRows();
    // Sorted because the grid need not report the rows from top to bottom. The subtraction can't
    // overflow, as row numbers are not negative.
    rows.Sort([](int* a, int* b) { return *a - *b; });
    for (int r : rows)
        selectedRows_.Add(r);
}

// Moves the selection by one row when an arrow key is released and leaves a single row selected,
// whatever was selected before.
void PnlTrapAuto::OnGridKeyUp(wxKeyEvent& event) {
    TrapColor* colors = Colors();
    const int key = event.GetKeyCode();
    if (!colors || (key != WXK_UP && key != WXK_DOWN)) {
        event.Skip();
        return;
    }
    int current = -1;
    // Finds the topmost row with a selected cell; the test of current in the loop head ends the
    // outer loop too. The anchor stands in if nothing is selected.
    for (int r = 0; r < m_gridColors->GetNumberRows() && current < 0; ++r)
        for (int c = 0; c < kColumnCount; ++c)
            if (m_gridColors->IsInSelection(r, c)) {
                current = r;
                break;
            }
    if (current < 0)
        current = anchorRow_;
    // Stays -1 at the ends of the table. With four inks, Down on row 3 finds no next row, since 3
    // is not below count - 1, and the key is passed on.
    int next = -1;
    if (key == WXK_UP && current > 0)
        next = current - 1;
    else if (key == WXK_DOWN && current >= 0 && current < colors->count() - 1)
        next = current + 1;
    if (next >= 0) {
        m_gridColors->ClearSelection();
        m_gridColors->SelectRow(next, false);
        anchorRow_ = next;
    } else {
        event.Skip();
    }
    RememberGridSelection();
    UpdateMoveButtons();
}

void PnlTrapAuto::UpdateMoveButtons() {
    TrapColor* colors = Colors();
    const int n = colors ? colors->count() : 0;
    int first = -1;
    for (int r : selectedRows_)
        if (first < 0 || r < first)
            first = r;
    // The lowest selected row decides, whatever order the rows were clicked in.
    const bool locked = TableLocked();
    // With four inks, row 0 can only go down and row 3 only up. Without a selection first is -1
    // and both buttons are off.
    m_btnColUp->Enable(!locked && first >= 1 && first < n);
    m_btnColDown->Enable(!locked && first >= 0 && first < n - 1);
}

void PnlTrapAuto::MoveInks(bool up) {
    TrapColor* colors = Colors();
    std::vector<int> rows;
    // The rows are copied before anything moves, because FillColorGrid clears the selection and
    // they are needed again to select the inks at their new places.
    for (int r : m_gridColors->GetSelectedRows())
        rows.push_back(r);
    if (!colors || rows.empty()) {
        UpdateMoveButtons();
        return;
    }
    std::sort(rows.begin(), rows.end());
    const int n = colors->count();
    // Moving up goes through the rows from the top, moving down from the bottom, so a moved ink
    // doesn't shift one that is still to come. For rows 2 and 3 going up, 2 moves to 1 and then 3
    // to 2.
    if (up) {
        for (int s : rows)
            colors->moveInk(s, s - 2);
    } else {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            colors->moveInk(*it, *it + 1);
    }
    FillColorGrid();
    // Selects the moved inks again, so that repeated clicks carry the same inks on. Targets
    // outside the table are left out.
    for (int s : rows) {
        const int target = up ? s - 1 : s + 1;
        if (target >= 0 && target < n)
            m_gridColors->SelectRow(target, true);
    }
    anchorRow_ = rows.front() + (up ? -1 : 1);
    m_btnSaveColors->Enable(true);
    RememberGridSelection();
    UpdateMoveButtons();
}

void PnlTrapAuto::OnInkSetChoice(int k) {
    TrapColor* colors = Colors();
    if (!colors)
        return;
    // Entry 0 stands for the customer's own values and changes nothing in the model. The refill
    // below then sets the choice back to the InkSet the model holds.
    if (k > 0)
        colors->setInkSet(k, TrapColor::InkSetDensities::Applied);
    FillColorGrid();
    m_choiceInkSet->SetSelection(colors->InkSet);
    m_btnSaveColors->Enable(true);
}

void PnlTrapAuto::OnSetChoice(int n) {
    if (!model_)
        return;
    const int count = static_cast<int>(model_->setNames().size());
    // A position equal to count is valid: it is the appended entry behind the named sets.
    if (n < 0 || n > count)
        return;
    if (model_->SelectSet(n))
        RefreshPage();
    else
        m_choiceSets->SetSelection(model_->currentSet());
}

void PnlTrapAuto::OnChoice(wxCommandEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    const wxObject* source = event.GetEventObject();
    if (source == m_choiceSets) {
        OnSetChoice(m_choiceSets->GetSelection());
        UpdateControls(ControlsUpdate::Partial);
    } else if (source == m_choiceInkSet) {
        // UpdateControls is not called on this branch, because it would turn off the save button
        // that OnInkSetChoice has just enabled.
        OnInkSetChoice(m_choiceInkSet->GetSelection());
    } else if (source == m_choiceRange) {
        UpdatePageRangeControls(m_intFrom, m_intTo, m_choiceRange, model_, m_lblFrom, m_lblTo,
                                m_txtPageList, m_choiceRange->GetSelection());
        UpdateControls(ControlsUpdate::Partial);
    }
    event.Skip();
}

void PnlTrapAuto::OnKillFocus(wxFocusEvent& event) {
    wxObject* source = event.GetEventObject();
    if (model_ && (source == m_intFrom || source == m_intTo)) {
        auto* entry = static_cast<KVUIIntCtrl*>(source);
        // Only an entry the user has typed into is taken over, so moving the focus through the
        // fields changes nothing. The flag is cleared afterwards, or the next loss of focus would
        // take the same value again.
        if (entry->IsModified()) {
            const bool changed =
                TakeIntervalEnd(m_intFrom, m_intTo, entry, model_, (AVSysGetModifiers() & 1) != 0);
            entry->SetModified(false);
            if (changed)
                UpdateControls(ControlsUpdate::Partial);
        }
    } else if (model_ && source == m_txtPageList) {
        if (wxValidator* validator = m_txtPageList->GetValidator()) {
            if (validator->Validate(this) && validator->TransferFromWindow())
                UpdateControls(ControlsUpdate::Partial);
            // Runs whether or not the text was valid, so the field shows the list the validator
            // holds and a rejected text doesn't stay.
            validator->TransferToWindow();
        }
    }
    event.Skip();
}

void PnlTrapAuto::OnButton(wxCommandEvent& event) {
    // Text still being typed has to be committed before the action, or a run would use the old
    // page range.
    CommitFocusedTextCtrl(this);
    if (model_ && model_->runContext())
        model_->runContext()->ClearMessageList();
    switch (event.GetId()) {
    case 3100:
    case 3101:
        MoveInks(event.GetId() == 3100);
        break;
    case 3103:
        m_btnSaveColors->Enable(false);
        // Saved under its own name: the model writes no file for a named set without one.
        if (model_) {
            // A set from the PDF, and one with an empty name, is passed on as a null name.
            const std::string name = model_->isFromPdfSet() ? "" : model_->GetCurrentSetName();
            model_->SelectSetByName(name.empty() ? nullptr : name.c_str());
        }
        break;
    case 3109:
        OnDeleteSet();
        break;
    case 3110:
        OnEditSet();
        break;
    case 3111:
        RunAction(TrapAction::Remove, (AVSysGetModifiers() & 1) != 0 ? RunTarget::ChosenFiles
                                                                     : RunTarget::BoundDocument);
        break;
    case 3112:
        // Tested again here, so that no run starts while UpdateControls or LeavePage has the
        // button disabled.
        if (m_btnApply->IsEnabled()) {
            // This setting applies to the whole application, so tips are off everywhere during the
            // run and have to be enabled again after it.
            wxToolTip::Enable(false);
            RunAction(TrapAction::Apply, (AVSysGetModifiers() & 1) != 0 ? RunTarget::ChosenFiles
                                                                        : RunTarget::BoundDocument);
            wxToolTip::Enable(true);
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void PnlTrapAuto::OnDeleteSet() {
    if (!model_)
        return;
    const int n = m_choiceSets->GetSelection();
    const int count = static_cast<int>(model_->setNames().size());
    // The last remaining named set can't be deleted, nor can the appended entry at position count,
    // which is not a set.
    if (count < 2 || n < 0 || n >= count)
        return;
    if (DeleteParameterSet(m_choiceSets, model_, n, 0))
        FillSetChoice();
    if (model_->documentView())
        FillColorGrid();
    UpdateControls(ControlsUpdate::Partial);
}

void PnlTrapAuto::OnEditSet() {
    if (!model_)
        return;
    // The inner scope destroys the dialog before the page is refilled. The window returned by
    // AcrobatBeginModal has to go back to AcrobatEndModal once ShowModal has returned.
    int result = DlgTrapPara::kCancel;
    {
        DlgTrapPara dialog(this, model_);
        AVWindow modal = AcrobatBeginModal(GetWindowHandle(&dialog));
        result = dialog.ShowModal();
        AcrobatEndModal(modal);
    }
    if (result != DlgTrapPara::kCancel) {
        FillSetChoice();
        RefreshPage();
    }
}

void PnlTrapAuto::RunAction(TrapAction action, RunTarget target) {
    const bool apply = action == TrapAction::Apply, withFiles = target == RunTarget::ChosenFiles;
    if (!model_)
        return;
    char** paths = nullptr;
    int count = 0;
    FileRange keepRange = FileRange::AllPages;
    // Leaving the file choice without a result ends the action here, before the notifications are
    // switched off.
    if (withFiles && !ChooseInputFiles(this, model_, &paths, &count, "IDS_LIC_Trap_KRVS",
                                       &keepRange, nullptr, nullptr, 4))
        return;
    // The notifications come back on every way out, exceptions included.
    struct Notifications {
        AcrobatEvents* events;
        explicit Notifications(AcrobatEvents* e) : events(e) {
            if (events)
                events->UnregisterNotifications();
        }
        ~Notifications() {
            if (events)
                events->RegisterNotifications();
        }
    };
    // Owns the path array and each string in it, both freed with delete[], so they must come from
    // new[]. For the bound document the pointer is null and the count 0, and nothing is freed.
    struct FileList {
        char** paths;
        int count;
        ~FileList() {
            for (int i = 0; i < count; ++i)
                delete[] paths[i];
            delete[] paths;
        }
    } files{paths, count};
    {
        // The scope ends the guard before the table and the controls are refreshed, so the
        // notifications are already back by then.
        Notifications off(panelEvents_);
        if (!apply)
            ShowBusyCursor(true);
        if (apply && withFiles)
            model_->RunFiles(paths, count, keepRange);
        else if (apply)
            model_->Run(nullptr, nullptr, nullptr, FileRange::AllPages);
        else if (withFiles)
            model_->RemoveTrapsFiles(paths, count, keepRange);
        else
            model_->RemoveTraps(nullptr, FileRange::AllPages);
        if (!apply) {
            // The current set is read again, as the choice must agree with the model after the
            // traps are removed.
            m_choiceSets->SetSelection(model_->currentSet());
            ShowBusyCursor(false);
        }
    }
    if (!apply)
        FillColorGrid();
    UpdateControls(ControlsUpdate::Partial);
}

void PnlTrapAuto::UpdatePage(int delta, bool) {
    // Widths the user has dragged are stored first, because ApplyColumnWidths sets the columns
    // from the model and would otherwise undo them.
    StoreColumnWidths();
    if (model_) {
        const int w = GetGridFillColumnWidth(m_gridColors, 0) + delta;
        model_->SetPanelSizes(w);
    }
    ApplyColumnWidths();
    m_gridColors->ForceRefresh();
}

void PnlTrapAuto::StoreColumnWidths() {
    if (!model_)
        return;
    // Both limits are needed: the model's array has its own length, which need not equal the
    // number of columns.
    for (int col = 0; col < kColumnCount && col < TrapData::kPanelSizeCount; ++col)
        model_->panelSizes[col] = m_gridColors->GetColSize(col);
}

void PnlTrapAuto::ApplyColumnWidths() {
    if (!model_)
        return;
    // A column is never narrower than its title or its cells: the stored widths are pixels of a
    // 96-dpi screen, the fonts grow with the screen's resolution.
    wxClientDC dc(m_gridColors);
    // The titles are drawn in the label font, so they must be measured in it and not in the
    // context's default font.
    dc.SetFont(m_gridColors->GetLabelFont());
    for (int col = 0; col < kColumnCount && col < TrapData::kPanelSizeCount; ++col) {
        const int title = dc.GetTextExtent(m_gridColors->GetColLabelValue(col)).x + 8;
        // The largest of the three wins: a stored width of 60, a title of 70 pixels plus 8 of
        // margin and cells of 50 give a column of 78.
        m_gridColors->SetColSize(col, std::max({model_->panelSizes[col], title,
                                                GetWholeTextWidth(m_gridColors, col)}));
    }
}
