/*
 * Shows the papers as grid rows and lets the user change their colours and names on the private
 * copy papers_, so the caller's table stays untouched until the dialog has ended with Save. Names
 * flow from the grid into the copy when a cell edit finishes, colours when the colour dialog
 * returns, and the cell is then redrawn from the copy. Grid row and paper index are the same
 * number, and row 0 is fixed in both columns. Both modal runs are bracketed by AcrobatBeginModal
 * and AcrobatEndModal, which have to stay paired on every path.
 */
#include "tools/document_assembly/dlg_papers.h"

#include <wx/colordlg.h>
#include <wx/grid.h>

#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_grid.h"

namespace {

// The function-local static is built on first use and starts empty, so ChooseColour shows the real
// dialog until a seam has been set.
DlgPapers::ColourSeam& daColourSeam() {
    static DlgPapers::ColourSeam seam;
    return seam;
}

wxColour daPaperColour(const DAPaperTable& papers, int row) {
    const int16_t* c = papers.GetRaw(row);
    // Raw 10000 maps to 255, and the cast truncates: 5000 gives 127.5 and so 127. Values outside
    // the range are clamped, because the narrowing to unsigned char would wrap them.
    auto byte = [](int16_t v) {
        const int b = static_cast<int>(v / 10000.0 * 255.0);
        return static_cast<unsigned char>(b < 0 ? 0 : b > 255 ? 255 : b);
    };
    return wxColour(byte(c[0]), byte(c[1]), byte(c[2]));
}

} // namespace

wxBEGIN_EVENT_TABLE(DlgPapers, RCDlgPapers) EVT_BUTTON(5100, DlgPapers::OnButton)
    EVT_BUTTON(5101, DlgPapers::OnButton) EVT_GRID_COL_SIZE(DlgPapers::OnColSize)
        EVT_GRID_CELL_CHANGED(DlgPapers::OnCellChanged)
            EVT_GRID_CELL_LEFT_DCLICK(DlgPapers::OnCellDoubleClick)
                EVT_CLOSE(DlgPapers::OnCloseWindow) wxEND_EVENT_TABLE()

                    void DlgPapers::SetColourSeam(ColourSeam seam) {
    daColourSeam() = std::move(seam);
}

DlgPapers::DlgPapers(wxWindow* parent, const DAPaperTable& papers)
    : RCDlgPapers(parent), papers_(papers) {
    InitGrid();
    const double scale = DialogWxBasic::GetDisplayScale();
    // The scaled size is kept as the baseline from which OnSize later takes its differences.
    lastWidth_ = static_cast<int>(GetSize().x * scale);
    lastHeight_ = static_cast<int>(GetSize().y * scale);
    SetSize(lastWidth_, lastHeight_);
    FitNameColumn(0, 0);
    // The opening width is also the minimum width, while the height may shrink to 250 scaled
    // pixels.
    SetMinSize(wxSize(lastWidth_, static_cast<int>(250 * scale)));
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr) {
        // Centres over the parent's top-level window: with its left edge at 100, a width of 1000
        // and a dialog of 400, x becomes 400. Without a parent the position is left alone.
        const wxRect r = top->GetRect();
        Move(r.x + (r.width - lastWidth_) / 2, r.y + (r.height - lastHeight_) / 2);
    }
    Layout();
    // Bound last, so the SetSize above does not reach OnSize while the dialog is still being set
    // up.
    Bind(wxEVT_SIZE, &DlgPapers::OnSize, this);
}

DlgPapers::~DlgPapers() {
    Unbind(wxEVT_SIZE, &DlgPapers::OnSize, this);
}

void DlgPapers::InitGrid() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    m_buttonSave->SetFont(font);
    m_buttonCancel->SetFont(font);
    m_grid->SetDefaultCellFont(font);
    m_grid->SetLabelFont(font);
    m_buttonSave->SetLabel(util_.GetText("IDS_DLG_SAVE"));
    m_buttonCancel->SetLabel(util_.GetText("IDS_DLG_CANCEL"));
    SetTitle(util_.GetText("IDS_DLG_PAPER"));
    m_grid->SetColLabelValue(0, wxString());
    // The lookup answers in one buffer: each text is copied before the next is fetched.
    const wxString quality = util_.GetText("IDS_STAT_QUALITY");
    const wxString description = util_.GetText("IDS_STAT_DESCRIPTION");
    m_grid->SetColLabelValue(1, quality + " / " + description);
    // OnColSize restores this same width, so the two numbers must change together.
    m_grid->SetColSize(0, 20);
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    DialogWxBasic::ScaleGridColLabelSize(m_grid);
    // The grid takes over the attribute objects, so they are not deleted here. Column 0 is
    // read-only because its colour is changed by double-click, not by typing.
    auto* colour = new wxGridCellAttr();
    colour->SetReadOnly(true);
    m_grid->SetColAttr(0, colour);
    auto* name = new wxGridCellAttr();
    name->SetFont(font);
    m_grid->SetColAttr(1, name);
    if (m_grid->GetNumberRows() < DAPaperTable::kCount)
        m_grid->AppendRows(DAPaperTable::kCount - m_grid->GetNumberRows());
    else if (m_grid->GetNumberRows() > DAPaperTable::kCount)
        m_grid->DeleteRows(DAPaperTable::kCount, m_grid->GetNumberRows() - DAPaperTable::kCount);
    for (int i = 0; i < DAPaperTable::kCount; ++i) {
        m_grid->SetRowLabelValue(i, wxString::Format("%d", i + 1));
        ShowPaperColour(i);
        ShowPaperName(i);
    }
}

void DlgPapers::ShowPaperColour(int row) {
    const wxColour c = daPaperColour(papers_, row);
    if (row == 0)
        m_grid->SetReadOnly(0, 0, true);
    // GetCellRenderer returns a counted reference, which is released below once the renderer is no
    // longer needed. A cell that already has its own colour renderer is updated in place;
    // otherwise it gets a new one, which the grid then owns.
    wxGridCellRenderer* renderer = m_grid->GetCellRenderer(row, 0);
    if (auto* own = dynamic_cast<MyColRenderer*>(renderer))
        own->SetColour(c, std::wstring());
    else
        m_grid->SetCellRenderer(row, 0, new MyColRenderer(c, std::wstring(), 0));
    if (renderer)
        renderer->DecRef();
    m_grid->RefreshBlock(row, 0, row, 0);
}

void DlgPapers::ShowPaperName(int row) {
    if (row == 0)
        m_grid->SetReadOnly(0, 1, true);
    m_grid->SetCellValue(row, 1, wxString(papers_.GetName(row)));
}

void DlgPapers::FitNameColumn(int dw, int dh) {
    // What the row labels and the colour column leave over goes to the names: a fill width of 400
    // with labels of 80 and a colour column of 20 gives 300. A result of zero or less keeps the
    // old width.
    const int w = dw + DialogWxBasic::GetGridFillColumnWidth(m_grid, dh) -
                  m_grid->GetRowLabelSize() - m_grid->GetColSize(0);
    if (w > 0)
        m_grid->SetColSize(1, w);
}

bool DlgPapers::ChooseColour(int row, int column) {
    if (column != 0 || row < 1 || row >= DAPaperTable::kCount)
        return false;
    wxColourData data;
    data.SetColour(daPaperColour(papers_, row));
    wxColourDialog dialog(this, &data);
    AVWindow host = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(&dialog));
    // A set seam answers instead of the user, and its result passes through the same check as the
    // real dialog's.
    const int result = daColourSeam() ? daColourSeam()(dialog) : dialog.ShowModal();
    AcrobatEndModal(host);
    if (result != wxID_OK && result != 5100)
        return false;
    const wxColour chosen = dialog.GetColourData().GetColour();
    papers_.SetColour(row, chosen.Red() / 255.0, chosen.Green() / 255.0, chosen.Blue() / 255.0);
    ShowPaperColour(row);
    return true;
}

void DlgPapers::OnCellDoubleClick(wxGridEvent& event) {
    // Other cells are passed on to the grid, so a double-click on a name still gets its default
    // handling.
    if (event.GetCol() != 0 || event.GetRow() < 1) {
        event.Skip();
        return;
    }
    ChooseColour(event.GetRow(), event.GetCol());
}

void DlgPapers::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    if (event.GetCol() == 1) {
        papers_.SetName(row, m_grid->GetCellValue(row, 1).ToStdWstring());
    } else {
        event.Skip();
    }
    m_grid->SelectRow(row, false);
}

void DlgPapers::OnColSize(wxGridSizeEvent& event) {
    // The colour column snaps back to its fixed width, and the event ends here.
    if (event.GetRowOrCol() == 0) {
        m_grid->SetColSize(0, 20);
        m_grid->ForceRefresh();
        return;
    }
    event.Skip();
}

void DlgPapers::OnSize(wxSizeEvent& event) {
    const wxSize s = event.GetSize();
    if (s.x != lastWidth_ || s.y != lastHeight_) {
        // The sizer places the grid first; the column then follows its new width.
        Layout();
        // Only the change since the last size is passed: growing from 600 to 640 gives a dw of 40.
        // The stored size must be updated after this call, or the difference would be zero.
        FitNameColumn(s.x - lastWidth_, s.y - lastHeight_);
        lastWidth_ = s.x;
        lastHeight_ = s.y;
    }
    event.Skip();
}

void DlgPapers::OnButton(wxCommandEvent& event) {
    // The button id itself becomes the modal result, which RunPaperDialog compares with 5100.
    EndModal(event.GetId());
}

void DlgPapers::OnCloseWindow(wxCloseEvent&) {
    // Closing the window counts as the second button, so the edited copy is dropped.
    EndModal(5101);
}

bool RunPaperDialog(wxWindow* parent, DAPaperTable& papers) {
    DlgPapers dialog(parent, papers);
    AVWindow host = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(&dialog));
    const int result = dialog.ShowModal();
    AcrobatEndModal(host);
    if (result != 5100)
        return false;
    // The copy has to be taken here, while the dialog that owns it still exists.
    papers = dialog.Papers();
    return true;
}
