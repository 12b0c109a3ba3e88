// The CFF2 import dialog.
#include "toolui/dlg_imp_cff2.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>

#include "base/code_page.h"
#include "base/fixed_point.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/app_text_wx.h"
#include "toolui/cff2_import.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/screen_colour.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The units of the choice: mm, cm, pt, inch.
constexpr int kCFF2ChoiceUnits = 4;

} // namespace

// Builds the dialog in a fixed order: grid rows from the line type table, then texts and fonts,
// then the stored width settings, then the sizes. The handlers are bound last, so nothing done
// while filling the controls runs them, and the one that is needed, OnRadio, is called directly.
DlgImpCFF2::DlgImpCFF2(wxWindow* parent)
    : RCImpCFF2(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, -1),
                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      colourDef_(std::make_unique<KVFPColorDef>()) {
    wxStaticText* labels[4] = {m_labelComponent1, m_labelComponent2, m_labelComponent3,
                               m_labelComponent4};
    KVUIPercentCtrl* entries[4] = {m_percentComponent1, m_percentComponent2, m_percentComponent3,
                                   m_percentComponent4};
    colourDef_->Create(4, labels, entries, nullptr, nullptr, m_bitmapColor);

    // One row per filled line type, ascending.
    rowCount_ = CountCFF2LineTypes();
    const int rows = m_gridMapping->GetNumberRows();
    if (rows < rowCount_)
        m_gridMapping->AppendRows(rowCount_ - rows);
    else if (rows > rowCount_)
        m_gridMapping->DeleteRows(rowCount_, rows - rowCount_);
    // Table entry 0 is left out, since indexOfRow uses 0 for a row without a readable number. Rows
    // and numbers drift apart at gaps: with types 1 to 4 and 9 filled, row 4 shows number 9.
    for (int index = 1, row = 0; index < kCFF2LineTypes; ++index)
        if (GetCFF2LineType(index))
            ShowRow(row++, index);

    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    SetTitle(AppWxText("IDS_LIC_ImportCFF2"));
    SetFont(normal);
    m_labelLineWidth->SetFont(bold);
    m_labelLineWidth->SetLabel(AppWxText("IDS_STAT_LINE_WIDTH"));
    m_radioAdoptCff2->SetLabel(AppWxText("IDS_STAT_ADOPT_CFF2"));
    m_radioFixed->SetLabel(AppWxText("IDS_STAT_FIXED"));
    m_buttonNew->SetLabel(AppWxText("IDS_DLG_NEW"));
    m_buttonDelete->SetLabel(AppWxText("IDS_DLG_REMOVE"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_radioAdoptCff2, m_radioFixed, m_valueLineWidth, m_choiceUnit, m_gridMapping,
             m_buttonNew, m_buttonDelete})
        w->SetFont(normal);
    m_gridMapping->SetColLabelValue(0, wxEmptyString);
    m_gridMapping->SetColLabelValue(1, AppWxText("IDS_STAT_TYPE"));
    m_gridMapping->SetColLabelValue(2, AppWxText("IDS_STAT_NAME"));
    m_gridMapping->SetLabelFont(normal);
    m_gridMapping->SetDefaultCellFont(normal);
    m_gridMapping->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_gridMapping->SetCellHighlightPenWidth(0);
    m_gridMapping->SetCellHighlightROPenWidth(0);
    m_gridMapping->SetColSize(0, 20);
    m_gridMapping->DisableColResize(0);
    m_gridMapping->DisableColResize(1);
    for (int col = 1; col <= 2; ++col) {
        // SetColAttr takes over the reference to the attribute, so it is not released here.
        auto* attr = new wxGridCellAttr();
        attr->SetFont(normal);
        m_gridMapping->SetColAttr(col, attr);
    }
    {
        // The type column is made as wide as its heading plus 10 pixels. The device context needs
        // the grid's font first, or the text would be measured in another one.
        wxClientDC dc(m_gridMapping);
        dc.SetFont(normal);
        m_gridMapping->SetColSize(1, dc.GetTextExtent(m_gridMapping->GetColLabelValue(1)).x + 10);
    }
    // Must follow the widths of columns 0 and 1, which are subtracted from the space the name
    // column gets.
    FitNameColumn(0, 0);

    FillLengthUnitChoice(m_choiceUnit);
    const CFF2ImportSettings& settings = CFF2Settings();
    double width = settings.width;
    // From here on unit_ is the unit of the number shown in the width entry. It must change
    // together with that number, as OnUnitChoice converts from it.
    unit_ = settings.lengthUnit;
    if (unit_ < 0 || unit_ >= kCFF2ChoiceUnits) {
        // Micrometres are not offered: their width shows in points.
        width = ConvertLength(width, unit_, kUnitPoint);
        unit_ = kUnitPoint;
    }
    wxRadioButton* set = settings.fixedWidth ? m_radioFixed : m_radioAdoptCff2;
    set->SetValue(true);
    (settings.fixedWidth ? m_radioAdoptCff2 : m_radioFixed)->SetValue(false);
    // Setting a radio button from code sends no event, so a made-up one lets OnRadio enable or
    // disable the width entry and the unit choice to match.
    wxCommandEvent radio(wxEVT_RADIOBUTTON, set->GetId());
    radio.SetEventObject(set);
    OnRadio(radio);
    m_valueLineWidth->SetValue(width);
    m_choiceUnit->SetSelection(unit_);
    colourDef_->Enable(false);
    colourDef_->SetColor(nullptr, -1, nullptr);
    UpdateEnabling();

    Fit();
    Layout();
    wxSize size = GetSize();
    size.y += 28;
    SetSize(size);
    // Up to five rows the starting height is also the minimum. Beyond that the height of the extra
    // rows may be given up: with 12 rows of 20 pixels the dialog can shrink by 7 * 20 = 140
    // pixels.
    wxSize minimum = size;
    if (rowCount_ > 5)
        minimum.y -= (rowCount_ - 5) * m_gridMapping->GetRowSize(0);
    SetMinSize(minimum);
    // OnSize measures its first change against this size, so it has to be set before that handler
    // is bound.
    lastSize_ = GetSize();

    m_gridMapping->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &DlgImpCFF2::OnCellLeftClick, this);
    m_gridMapping->Bind(wxEVT_GRID_CELL_CHANGED, &DlgImpCFF2::OnCellChanged, this);
    m_buttonNew->Bind(wxEVT_BUTTON, &DlgImpCFF2::OnButton, this);
    m_buttonDelete->Bind(wxEVT_BUTTON, &DlgImpCFF2::OnButton, this);
    m_radioAdoptCff2->Bind(wxEVT_RADIOBUTTON, &DlgImpCFF2::OnRadio, this);
    m_radioFixed->Bind(wxEVT_RADIOBUTTON, &DlgImpCFF2::OnRadio, this);
    m_choiceUnit->Bind(wxEVT_CHOICE, &DlgImpCFF2::OnUnitChoice, this);
    Bind(wxEVT_SIZE, &DlgImpCFF2::OnSize, this);
}

DlgImpCFF2::~DlgImpCFF2() {
    // Does nothing if the values were stored already; otherwise the controls still exist at this
    // point and can be read.
    StoreLineWidth();
    // Keeps size events during the base classes' teardown from reaching a handler whose object is
    // already partly destroyed.
    Unbind(wxEVT_SIZE, &DlgImpCFF2::OnSize, this);
}

// Runs once per dialog: the first call sets stored_, and later ones return without touching the
// settings. A missing unit selection or a negative width leaves the stored value as it was.
void DlgImpCFF2::StoreLineWidth() {
    if (stored_)
        return;
    stored_ = true;
    CFF2ImportSettings& settings = CFF2Settings();
    settings.fixedWidth = m_radioFixed->GetValue();
    // The position in the choice is stored as the unit number itself, so the order of the entries
    // must agree with the unit constants.
    const int unit = m_choiceUnit->GetSelection();
    if (unit >= 0 && unit < kCFF2ChoiceUnits)
        settings.lengthUnit = unit;
    const double width = m_valueLineWidth->GetValue();
    if (width >= 0)
        settings.width = width;
}

// The grid cell is the only link from a row to its line type, so the other methods come here
// rather than computing a number from the row.
int DlgImpCFF2::indexOfRow(int row) const {
    if (row < 0 || row >= m_gridMapping->GetNumberRows())
        return 0;
    long n = 0;
    return m_gridMapping->GetCellValue(row, 1).ToLong(&n) ? static_cast<int>(n) : 0;
}

// Writes the colour, number and name of a table entry into a row. An empty entry or a row outside
// the grid changes nothing, so callers need not test first.
void DlgImpCFF2::ShowRow(int row, int index) {
    const SColor* colour = GetCFF2LineType(index);
    if (!colour || index < 1 || row < 0 || row >= m_gridMapping->GetNumberRows())
        return;
    const wxColour rgb = ScreenRgbOf(*colour, 0);
    // GetCellRenderer hands out a counted reference, which the DecRef below gives back. A renderer
    // of the dialog's own type only gets a new colour; any other is replaced, and the grid takes
    // over the new one.
    wxGridCellRenderer* renderer = m_gridMapping->GetCellRenderer(row, 0);
    if (auto* mine = dynamic_cast<MyColRenderer*>(renderer))
        mine->SetColour(rgb, L"");
    else
        m_gridMapping->SetCellRenderer(row, 0, new MyColRenderer(rgb, L"", 2));
    if (renderer)
        renderer->DecRef();
    m_gridMapping->SetReadOnly(row, 0, true);
    // The numbers 1 to 4 cannot be edited, which keeps the built-in types at their places in the
    // table.
    m_gridMapping->SetReadOnly(row, 1, index <= 4);
    m_gridMapping->SetCellValue(row, 1, wxString::Format("%d", index));
    m_gridMapping->SetCellValue(row, 2, WStringOfMultiByte(colour->getName()));
    m_gridMapping->RefreshBlock(row, 0, row, 2);
}

// Gives column 2 what the other two leave: with 300 pixels to fill, dx 30 and columns of 20 and
// 60, it gets 250. It keeps at least 20 pixels however small the dialog becomes.
void DlgImpCFF2::FitNameColumn(int dx, int dy) {
    const int width = dx + GetGridFillColumnWidth(m_gridMapping, dy) -
                      m_gridMapping->GetColSize(0) - m_gridMapping->GetColSize(1);
    m_gridMapping->SetColSize(2, std::max(width, 20));
}

void DlgImpCFF2::CollectSelectedRows() {
    wxArrayInt rows = m_gridMapping->GetSelectedRows();
    selected_.assign(rows.begin(), rows.end());
    std::sort(selected_.begin(), selected_.end());
    selected_.erase(std::unique(selected_.begin(), selected_.end()), selected_.end());
}

// An empty selection disables the button, and so does a single row from 0 to 3 among others. New
// rows are appended and deletion starts at row 4, so the first four rows keep their positions.
void DlgImpCFF2::UpdateEnabling() {
    bool enable = !selected_.empty();
    for (int row : selected_)
        enable = enable && row > 3;
    m_buttonDelete->Enable(enable);
}

// Selecting from code does not pass through OnCellLeftClick, so the list, the anchor and the
// current number are set here to match the grid.
void DlgImpCFF2::selectOnly(int row) {
    m_gridMapping->ClearSelection();
    m_gridMapping->SelectRow(row);
    selected_.assign(1, row);
    anchorRow_ = row;
    currentIndex_ = indexOfRow(row);
}

void DlgImpCFF2::showCurrentColour() {
    // The colour entries work on one line type at a time. With no row or several selected, or with
    // a number outside the table, they are disabled and emptied.
    const SColor* colour = selected_.size() == 1 && currentIndex_ >= 1 &&
                                   currentIndex_ < kCFF2LineTypes
                               ? GetCFF2LineType(currentIndex_)
                               : nullptr;
    colourDef_->Enable(colour != nullptr);
    colourDef_->SetColor(colour, -1, nullptr);
}

// Runs before the grid handles the click itself, so it works out the selection the click will lead
// to instead of reading it afterwards. A plain click leaves just the clicked row, and Ctrl toggles
// it within the rows selected so far.
void DlgImpCFF2::OnCellLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown();
    selected_.clear();
    if (ctrl || shift)
        CollectSelectedRows();
    bool veto = false;
    auto at = std::find(selected_.begin(), selected_.end(), row);
    if (ctrl && at != selected_.end()) {
        selected_.erase(at);
    } else if (!shift) {
        if (at == selected_.end())
            selected_.push_back(row);
    } else {
        // Shift extends from the anchor, or from row 0 if there is none: anchor 2 and a click on
        // row 5 select rows 2 to 5. The rows are selected here, so the event is not skipped and
        // the grid does not apply its own range selection on top.
        const int anchor = anchorRow_ < 0 || anchorRow_ >= rowCount_ ? 0 : anchorRow_;
        for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
            if (!m_gridMapping->IsInSelection(r, 0)) {
                m_gridMapping->SelectRow(r, true);
                selected_.push_back(r);
            }
        veto = true;
    }
    std::sort(selected_.begin(), selected_.end());
    selected_.erase(std::unique(selected_.begin(), selected_.end()), selected_.end());
    // If one row is left it becomes the reference, even when the click was on another: with rows 4
    // and 6 selected, Ctrl on 6 makes row 4 current.
    const int reference = selected_.size() == 1 ? selected_.front() : row;
    anchorRow_ = reference;
    currentIndex_ = indexOfRow(reference);
    showCurrentColour();
    UpdateEnabling();
    if (!veto)
        event.Skip();
}

void DlgImpCFF2::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    if (event.GetCol() == 2) {
        std::string name;
        // The name goes into the table in its narrow form, and ShowRow then writes it back to the
        // cell, so the grid shows the name as it was stored.
        StringAssignWide(name, m_gridMapping->GetCellValue(row, 2).ToStdWstring());
        if (SColor* colour = GetCFF2LineType(indexOfRow(row)))
            colour->setName(name.c_str());
        ShowRow(row, indexOfRow(row));
    } else if (event.GetCol() == 1) {
        // The number the row had: what the event brings as the old text, else the current one.
        long old = 0;
        int from = event.GetString().ToLong(&old) && GetCFF2LineType(static_cast<int>(old))
                       ? static_cast<int>(old)
                       : currentIndex_;
        // The cell already holds the new number here. If the move from 7 to 9 succeeds, the row
        // shows 9; if it is refused, ShowRow puts 7 back. The row itself stays where it is, so the
        // numbers need not ascend afterwards.
        const int to = indexOfRow(row);
        if (MoveCFF2LineType(from, to))
            from = to;
        currentIndex_ = from;
        ShowRow(row, from);
    }
    selectOnly(row);
    showCurrentColour();
    UpdateEnabling();
    if (event.GetCol() != 2)
        event.Skip();
}

void DlgImpCFF2::OnButton(wxCommandEvent& event) {
    CommitFocusedTextCtrl(this);
    CollectSelectedRows();
    if (event.GetId() == m_buttonNew->GetId()) {
        // The first selected row's number is the starting point for the new type, or 0 without a
        // selection. A result at or past kCFF2LineTypes adds no row.
        int start = 0;
        if (!selected_.empty()) {
            start = indexOfRow(selected_.front());
            m_gridMapping->ClearSelection();
        }
        const int index = NewCFF2LineType(start);
        if (index >= kCFF2LineTypes)
            return;
        m_gridMapping->AppendRows(1);
        const int row = m_gridMapping->GetNumberRows() - 1;
        ShowRow(row, index);
        ++rowCount_;
        selectOnly(row);
        m_gridMapping->MakeCellVisible(row, 1);
        showCurrentColour();
        FitNameColumn(0, 0);
    } else if (event.GetId() == m_buttonDelete->GetId()) {
        // Goes from the bottom up because deleting a row shifts those below it: with rows 4 and 6
        // selected, removing 4 first would leave the second one at 5. The table entry is cleared
        // before its row, which holds the number, goes.
        for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) {
            SetCFF2LineType(indexOfRow(*it), nullptr);
            m_gridMapping->DeleteRows(*it, 1);
            --rowCount_;
        }
        m_gridMapping->ClearSelection();
        selected_.clear();
        anchorRow_ = -1;
        currentIndex_ = 0;
        showCurrentColour();
    }
    UpdateEnabling();
}

void DlgImpCFF2::OnRadio(wxCommandEvent& event) {
    const bool fixed = event.GetEventObject() == m_radioFixed;
    m_valueLineWidth->Enable(fixed);
    m_choiceUnit->Enable(fixed);
    event.Skip();
}

void DlgImpCFF2::OnUnitChoice(wxCommandEvent& event) {
    const int unit = m_choiceUnit->GetSelection();
    // Converts the shown number so that the length stays the same: 10 mm becomes 1 when cm is
    // chosen. Choosing the current unit again converts nothing.
    if (unit >= 0 && unit != unit_) {
        const double width = ConvertLength(m_valueLineWidth->GetValue(), unit_, unit);
        unit_ = unit;
        m_valueLineWidth->SetValue(width);
    }
    event.Skip();
}

void DlgImpCFF2::OnValueKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<KVUINumberCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified()) {
        if (entry == m_valueLineWidth) {
            m_valueLineWidth->GetValue();
        } else if (selected_.size() == 1) {
            // The component is the distance between control ids, so the four percentage entries
            // must have consecutive ids in component order.
            const int component = entry->GetId() - m_percentComponent1->GetId();
            SColor* colour = GetCFF2LineType(indexOfRow(selected_.front()));
            if (colour && component >= 0 && component < 4) {
                double cmyk[4] = {0, 0, 0, 0};
                colour->getCMYK(cmyk);
                // The other three components keep their values from getCMYK. Percent becomes a
                // fraction from 0 to 1: 35 gives 0.35, and 130 is cut to 1.
                cmyk[component] = std::clamp(entry->GetValue() / 100.0, 0.0, 1.0);
                colour->setCMYK(cmyk);
                colourDef_->UpdateSwatch(colour);
                const int row = selected_.front();
                ShowRow(row, indexOfRow(row));
                selectOnly(row);
            }
        }
    }
    event.Skip();
}

void DlgImpCFF2::OnSize(wxSizeEvent& event) {
    // Ends an open cell edit before the columns change width beneath its editor.
    if (m_gridMapping->IsCellEditControlEnabled())
        m_gridMapping->DisableCellEditControl();
    const wxSize size = event.GetSize();
    // The grid still has its old size here, since the layout follows once the event is skipped.
    // The change of the dialog stands in for it: from 400 to 430 pixels wide, dx is 30.
    FitNameColumn(size.x - lastSize_.x, size.y - lastSize_.y);
    lastSize_ = size;
    event.Skip();
}

void OpenCFF2ImportDialog(void*) {
    try {
        wxWindow* frame = GetAcrobatFrame();
        if (!frame)
            return;
        auto* dialog = new DlgImpCFF2(frame);
        AVWindow modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(dialog));
        dialog->CentreOnScreen();
        dialog->ShowModal();
        // Stores the values right away, because Destroy may delete a top-level window only later.
        // The destructor's own call then finds them stored.
        dialog->StoreLineWidth();
        AcrobatEndModal(modal);
        DialogWxBasic::BringHostToFront();
        dialog->Destroy();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "OpenCFF2ImportDialog", DBG::narrow(e.what()));
    }
}
