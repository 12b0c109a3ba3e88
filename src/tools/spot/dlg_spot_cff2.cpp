/*
 * Lets the user review the die-line type of the chosen inks in a grid and then exports the page as
 * CFF2. The constructor first flags the rows in the engine and has the model assign line types,
 * and fills the grid afterwards, so the cells show the assigned purposes. A cell stores nothing
 * but the choice text; on saving, that text is looked up in types_ and its position gives the
 * purpose to write back. Choice texts, purposes and text keys therefore have to keep one common
 * order.
 */
#include "tools/spot/dlg_spot_cff2.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/grid.h>

#include <algorithm>
#include <string>

#include "color/s_color.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvui_grid.h"
#include "toolui/screen_colour.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Runs parallel to kPurposes: the key at position i names the purpose at position i, so an entry
// added or moved in one needs the same change in the other.
const char* const kCff2TypeKeys[7] = {"IDS_CFF2_Cutting",    "IDS_CFF2_Creasing",
                                      "IDS_CFF2_Perforating", "IDS_CFF2_Cut_Creasing",
                                      "IDS_CFF2_Dimensions", "IDS_CFF2_Axes",
                                      "IDS_DLG_MP_BLEED"};

wxString cff2InkName(const SColor& c) {
    wxString name = InkNameText(c.getName());
    // The empty test comes first because name[0] and Last() need at least one character. The
    // quotes make a leading or trailing blank visible in the grid.
    if (!name.empty() && (name[0] == ' ' || name.Last() == ' '))
        name = "'" + name + "'";
    return name;
}

} // namespace

wxString DlgSpotCFF2::TypeText(int purpose) {
    // An unknown purpose keeps position 0. The number shown is the purpose minus 100, so 144 is
    // found at position 4 and reads "44 - " plus its text, while an unknown 7 reads "1 - ". The
    // leading number also keeps the seven texts distinct, which the lookup on saving relies on.
    int position = 0;
    for (int i = 0; i < 7; ++i)
        if (kPurposes[i] == purpose)
            position = i;
    return wxString::Format("%d - ", kPurposes[position] - 100) +
           AppWxText(kCff2TypeKeys[position]);
}

DlgSpotCFF2::DlgSpotCFF2(wxWindow* parent, SpotData* model, std::vector<int>& rows)
    : RCSpotCFF2(parent), model_(model) {
    // Sorts the caller's vector itself; rows_ is then a copy in the same order, and grid row i
    // stands for engine row rows_[i].
    std::sort(rows.begin(), rows.end());
    rows_ = rows;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    m_btnOK->SetLabel(AppWxText("IDS_BUTT_SAVE_AS"));
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    SetTitle(AppWxText("IDS_STAT_EXPORT") + " CFF2");
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_gridInks, m_btnOK, m_btnCancel})
        w->SetFont(font);
    m_gridInks->SetLabelFont(font);
    m_gridInks->SetDefaultCellFont(font);
    m_gridInks->SetColLabelValue(0, AppWxText("IDS_STAT_NAME"));
    m_gridInks->SetColLabelValue(1, AppWxText("IDS_STAT_TYPE"));
    m_gridInks->SetSelectionMode(wxGrid::wxGridSelectRows);
    for (int purpose : kPurposes)
        types_.Add(TypeText(purpose));
    wxClientDC dc(m_gridInks);
    dc.SetFont(font);
    int widest = 0;
    for (const wxString& t : types_)
        widest = std::max(widest, dc.GetTextExtent(t).x);
    // The grid takes over the attribute objects and the editor, so nothing here deletes them.
    auto* typeColumn = new wxGridCellAttr();
    typeColumn->SetEditor(new wxGridCellChoiceEditor(types_));
    m_gridInks->SetColAttr(1, typeColumn);
    auto* nameColumn = new wxGridCellAttr();
    nameColumn->SetReadOnly(true);
    m_gridInks->SetColAttr(0, nameColumn);
    m_gridInks->SetColSize(1, widest + 40);
    // The chosen rows are the CFF2 marks; the used ones get their line types.
    SpotHandler* engine = model_ ? model_->engine() : nullptr;
    // The flags have to be set before MarkCFF2Dielines runs, and both before the cells are filled
    // from getPurpose().
    if (engine)
        for (int r : rows_)
            if (SpotRow* row = engine->row(r))
                row->added = true;
    if (model_)
        model_->MarkCFF2Dielines();
    const int n = static_cast<int>(rows_.size());
    if (m_gridInks->GetNumberRows() < n)
        m_gridInks->AppendRows(n - m_gridInks->GetNumberRows());
    else if (m_gridInks->GetNumberRows() > n)
        m_gridInks->DeleteRows(n, m_gridInks->GetNumberRows() - n);
    int widestName = 0;
    for (int i = 0; i < n; ++i) {
        const SColor* c = engine ? engine->rowColor(rows_[size_t(i)]) : nullptr;
        // A row without a colour keeps its place with empty cells, so the grid and rows_ stay
        // aligned.
        if (!c)
            continue;
        double rgb[3] = {1, 1, 1};
        c->getRGB(rgb);
        const wxString name = cff2InkName(*c);
        m_gridInks->SetCellRenderer(
            i, 0, new MyColRenderer(ScreenRgb(rgb), name.ToStdWstring(), 2));
        // The renderer draws the name beside the swatch; the cell holds no text of its own.
        m_gridInks->SetCellValue(i, 1, TypeText(c->getPurpose()));
        widestName = std::max(widestName, dc.GetTextExtent(name).x);
    }
    m_gridInks->SetColSize(0, std::max(m_gridInks->GetColSize(0), widestName + 40));
    Layout();
    GetSizer()->SetSizeHints(this);
    Fit();
    // lastSize_ has to hold the final size before OnSize is bound, since that handler works with
    // differences from it.
    const wxSize fitted = GetSize() + wxSize(0, 20);
    SetSize(fitted);
    SetMinSize(fitted);
    lastSize_ = fitted;
    if (parent)
        CentreOnParent();
    // Bound last, so the size changes made while building do not reach OnSize.
    m_gridInks->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &DlgSpotCFF2::OnCellLeftClick, this);
    m_btnOK->Bind(wxEVT_BUTTON, &DlgSpotCFF2::OnButton, this);
    m_btnCancel->Bind(wxEVT_BUTTON, &DlgSpotCFF2::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgSpotCFF2::OnClose, this);
    Bind(wxEVT_SIZE, &DlgSpotCFF2::OnSize, this);
}

DlgSpotCFF2::~DlgSpotCFF2() {
    // Size events that arrive while the base classes are torn down must not reach a handler whose
    // members are already gone.
    Unbind(wxEVT_SIZE, &DlgSpotCFF2::OnSize, this);
    // A dialog destroyed without ending leaves no marks either.
    clearMarks();
}

int DlgSpotCFF2::Run(wxWindow* parent, SpotData* model, std::vector<int>& rows) {
    auto* dialog = new DlgSpotCFF2(parent, model, rows);
    const int result = ShowModalDialog(dialog);
    // Destroy() lets the toolkit delete the window when its pending events are done, which a plain
    // delete would not.
    dialog->Destroy();
    return result;
}

// Can run more than once for one dialog, from a handler and again from the destructor; clearing a
// cleared flag changes nothing.
void DlgSpotCFF2::clearMarks() {
    SpotHandler* engine = model_ ? model_->engine() : nullptr;
    if (engine)
        for (int r : rows_)
            if (SpotRow* row = engine->row(r))
                row->added = false;
}

void DlgSpotCFF2::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == kResultOK && model_ && model_->engine()) {
        std::string start;
        model_->GetCFF2Folder(start);
        // Cuts the last path part: "/jobs/a.cf2" starts in "/jobs", and "/jobs/cff2/" in
        // "/jobs/cff2". A text without a separator stays whole.
        const size_t cut = start.find_last_of("/\\");
        if (cut != std::string::npos)
            start.resize(cut);
        DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kCff2Files, model_);
        wxString chosen;
        // A type still open in the editor goes into its cell now, because the loop below reads
        // cells and not the editor.
        if (m_gridInks->IsCellEditControlShown())
            m_gridInks->SaveEditControlValue();
        if (files.ShowFileDialog(this, wxString::FromUTF8(start), wxString(), &chosen,
                                 "IDS_STAT_SAVE_AS", nullptr,
                                 wxFD_SAVE | wxFD_OVERWRITE_PROMPT) == kResultOK) {
            ShowBusyCursor(true);
            SpotHandler* engine = model_->engine();
            for (size_t i = 0; i < rows_.size(); ++i) {
                SColor* c = engine->rowColor(rows_[i]);
                // A text from types_ gives its position, for example 4 for the "44 - " entry, and
                // so purpose 144. An empty cell is not found and leaves its colour alone.
                const int position = types_.Index(m_gridInks->GetCellValue(int(i), 1));
                if (c && position != wxNOT_FOUND)
                    c->setPurpose(kPurposes[position]);
            }
            // Runs after the purposes are written and while the rows still carry their marks;
            // clearMarks() has to stay behind it.
            model_->ExportCFF2Page(chosen.utf8_string().c_str());
            ShowBusyCursor(false);
        }
    }
    clearMarks();
    if (IsModal())
        EndModal(id == kResultOK ? kResultOK : kResultCancel);
}

void DlgSpotCFF2::OnClose(wxCloseEvent&) {
    clearMarks();
    if (IsModal())
        EndModal(kResultCancel);
}

void DlgSpotCFF2::OnCellLeftClick(wxGridEvent& event) {
    // One click opens the type editor.
    if (!m_gridInks->IsReadOnly(event.GetRow(), event.GetCol())) {
        // The editor opens at the grid cursor, so the cursor moves to the clicked cell first.
        // Names are read-only, which leaves the type column.
        m_gridInks->SetGridCursor(event.GetRow(), event.GetCol());
        m_gridInks->EnableCellEditControl();
    }
    event.Skip();
}

void DlgSpotCFF2::OnSize(wxSizeEvent& event) {
    // Closes an open editor, storing its value, before the column beneath it changes width.
    if (m_gridInks->IsCellEditControlShown())
        m_gridInks->DisableCellEditControl();
    const wxSize size = event.GetSize();
    const int dx = size.x - lastSize_.x, dy = size.y - lastSize_.y;
    // The name column takes the width that the type column leaves, with 40 as its floor. A change
    // in height alone leaves it as it is.
    const int width = dx + GetGridFillColumnWidth(m_gridInks, dy) - m_gridInks->GetColSize(1);
    if (dx != 0)
        m_gridInks->SetColSize(0, std::max(width, 40));
    lastSize_ = size;
    event.Skip();
}
