// The separation tool's palette page.
#include "tools/separation/dlg_separation.h"

#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>

#include "base/text_convert.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/separation_data.h"
#include "tools/separation/dlg_sepa_create.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvui_grid.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; the separation tool is tool 2.
const bool gSeparationRegistered = RegisterPalettePanel<DlgSeparation>();

// The function-local static is built on first call, so the seam exists whenever SetDialogSeams or
// a caller reaches it. An empty function is the normal state and means the real modal dialog is
// shown.
DlgSeparation::CreateSeam& separationCreateSeam() {
    static DlgSeparation::CreateSeam seam;
    return seam;
}

DlgSeparation::ColourSeam& separationColourSeam() {
    static DlgSeparation::ColourSeam seam;
    return seam;
}

// Separate and Composite run without the page's host notifications, which come back on every
// way out.
class SeparationQuiet {
public:
    // The guard is meant to live in a block of its own. Its destructor undoes both steps, also
    // when the model's call leaves by an exception.
    explicit SeparationQuiet(AcrobatEvents* events) : events_(events) {
        DialogWxBasic::ShowBusyCursor(true);
        events_->UnregisterNotifications();
    }
    ~SeparationQuiet() {
        events_->RegisterNotifications();
        DialogWxBasic::ShowBusyCursor(false);
    }
    // A copy would register the notifications and end the busy cursor a second time.
    SeparationQuiet(const SeparationQuiet&) = delete;
    SeparationQuiet& operator=(const SeparationQuiet&) = delete;

private:
    AcrobatEvents* events_;
};

} // namespace

wxBEGIN_EVENT_TABLE(DlgSeparation, RCSeparationMain)
    EVT_COMMAND_RANGE(3400, 3405, wxEVT_BUTTON, DlgSeparation::OnButton)
    EVT_GRID_CELL_LEFT_CLICK(DlgSeparation::OnCellLeftClick)
    EVT_GRID_CELL_LEFT_DCLICK(DlgSeparation::OnCellLeftDClick)
    EVT_GRID_RANGE_SELECT(DlgSeparation::OnRangeSelect)
wxEND_EVENT_TABLE()

void DlgSeparation::SetDialogSeams(CreateSeam create, ColourSeam colour) {
    separationCreateSeam() = std::move(create);
    separationColourSeam() = std::move(colour);
}

// The page puts itself into the palette through a sizer of its own, so that the whole page can be
// shown or hidden as one item. It starts hidden. Without a container it is built but laid out
// nowhere.
DlgSeparation::DlgSeparation(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : RCSeparationMain(parent), DialogCommon(context) {
    paletteSizer = container;
    // 450 x 247 is where the page starts; its sizer says what it needs.
    SetMinSize(wxDefaultSize);
    model_ = ObjRef<SeparationData>::adopt(new SeparationData());
    SetTexts();
    subSizer = new wxBoxSizer(wxVERTICAL);
    subSizer->Add(this, 1, wxEXPAND);
    if (container) {
        container->Add(subSizer, 1, wxEXPAND, 0);
        container->Layout();
        container->Show(subSizer, false, true);
    }
}

DlgSeparation::~DlgSeparation() {
    DetachModelDocument(model_.get());
}

DialogData* DlgSeparation::GetDialogData() {
    return model_.get();
}

void DlgSeparation::UpdateTitle() {
    SetToolWindowTitle(this, "IDS_LIC_Separation_KRVS");
}

void DlgSeparation::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    SetAppWxLabels({{m_btnGoToPage, "IDS_BUTT_GO_TO_PG", "IDS_SepToPageTip"},
                    {m_btnCreate, "IDS_BUTT_CREATE", "IDS_SepCreaTip"},
                    {m_btnAutomatic, "IDS_STAT_AUTOMATIC", "IDS_SepAutomaticTip"},
                    {m_btnRegroup, "IDS_BUTT_REGROUP", "IDS_SepGroupTip"},
                    {m_btnReseparate, "IDS_BUTT_SEPARATE", "IDS_SepReseparateTip"},
                    {m_btnComposite, "IDS_BUTT_COMPOSITE", "IDS_SepCompTip"}},
                   normal);
    m_gridSeparations->SetFont(normal);
    m_gridSeparations->SetDefaultCellFont(normal);
    m_gridSeparations->SetSelectionMode(wxGrid::wxGridSelectRows);
    // Rows are what the user selects, so the frame around the current cell is switched off for
    // editable and read-only cells alike.
    m_gridSeparations->SetCellHighlightPenWidth(0);
    m_gridSeparations->SetCellHighlightROPenWidth(0);
    for (int col = 0; col < 2; ++col) {
        // The grid takes over the attribute's reference, so each column needs an object of its
        // own. Sharing one would release it twice.
        auto* attr = new wxGridCellAttr();
        attr->SetReadOnly(true);
        attr->SetFont(normal);
        m_gridSeparations->SetColAttr(col, attr);
    }
    m_gridSeparations->SetColSize(0, 70);
}

wxBitmap DlgSeparation::MakeCMYKSymbol(int width, int height) {
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // For an odd size the halves leave one pixel column and row unpainted: at 15 each half is 7,
    // covering 0 to 13. The frame drawn at width - 1 and height - 1 covers pixel 14.
    const int hw = width / 2, hh = height / 2;
    dc.SetBrush(wxBrush(wxColour(0, 255, 255)));
    dc.DrawRectangle(0, 0, hw, hh);
    dc.SetBrush(wxBrush(wxColour(255, 0, 255)));
    dc.DrawRectangle(hw, 0, hw, hh);
    dc.SetBrush(wxBrush(wxColour(255, 255, 0)));
    dc.DrawRectangle(0, hh, hw, hh);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(hw, hh, hw, hh);
    dc.SetPen(wxPen(wxColour(64, 64, 64), 1));
    // A line leaves out its end point, so the four run round in a circle and each start fills the
    // corner the one before left open.
    dc.DrawLine(0, 0, width - 1, 0);
    dc.DrawLine(width - 1, 0, width - 1, height - 1);
    dc.DrawLine(width - 1, height - 1, 0, height - 1);
    dc.DrawLine(0, height - 1, 0, 0);
    // The bitmap must be let go by the DC before it is handed out and used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The model is bound first, because the rows and button states filled in below are read from the
// bound document.
bool DlgSeparation::EnterPage() {
    SeparationData* model = model_.get();
    BindModelToFront(*model);
    RegisterNotifications();
    EnablePageViewInput(true);
    UpdateValues();
    m_btnCreate->SetDefault();
    UpdatePage(kNoWidthChange, kIsCurrentPage);
    return true;
}

bool DlgSeparation::LeavePage() {
    // Detaching comes before UpdateControls, so that the buttons are judged on the model as it is
    // without its document.
    model_->DetachDocument();
    UpdateControls(ControlsUpdate::Partial);
    wxGrid* grid = m_gridSeparations;
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        // ClearGrid empties the texts but keeps the cell renderers, so each swatch is switched off
        // by hand. GetCellRenderer hands out a counted reference, which DecRef gives back. A cell
        // never filled still has the grid's default renderer, hence the cast.
        wxGridCellRenderer* renderer = grid->GetCellRenderer(row, 1);
        if (auto* colour = dynamic_cast<MyColRenderer*>(renderer))
            colour->ShowSwatch(false);
        if (renderer)
            renderer->DecRef();
    }
    selectedRows_.Clear();
    grid->ClearGrid();
    UnregisterNotifications();
    EnablePageViewInput(false);
    return true;
}

// Rebuilds the grid from the model, with row i standing for page i; the other methods rely on that
// when they turn rows into entries. The grid's selection is dropped, while the scroll position is
// noted first and restored at the end. Without a document the rows stay but are blank.
void DlgSeparation::UpdateValues() {
    wxGrid* grid = m_gridSeparations;
    int firstVisible = -1;
    for (int row = 0; row < grid->GetNumberRows() && firstVisible < 0; ++row)
        if (grid->IsVisible(row, 0, true))
            firstVisible = row;
    const wxString pageText = AppWxText("IDS_STAT_PAGE");
    grid->ClearSelection();
    grid->ClearGrid();
    PDFTool* tool = model_->GetPDFTool();
    if (!model_->documentView() || !tool) {
        UpdateControls(ControlsUpdate::Partial);
        return;
    }
    // Repainting is held back until EndBatch, so no return may be added between the two.
    grid->BeginBatch();
    const int n = tool->numPages();
    const int rows = grid->GetNumberRows();
    // Only the difference is added or removed, so existing renderers are reused: 12 rows for 8
    // pages delete 4 rows from row 8 on. With no pages the rows are left as they are.
    if (rows < n)
        grid->AppendRows(n - rows);
    else if (rows > n && n > 0)
        grid->DeleteRows(n, rows - n);
    const wxBitmap cmykSymbol = MakeCMYKSymbol(14, 14);
    int previousSet = -1;
    for (int i = 0; i < n; ++i) {
        const SepPageEntry* r = model_->GetEntryForPage(i);
        if (!r || r->page < 0) {
            grid->SetCellValue(i, 0, wxString());
            // Forgetting the set makes the next page with an entry show its set label again.
            previousSet = -1;
            continue;
        }
        // The label stands only on the first row of a run: groups 0, 0, 1 give number 1, a blank,
        // then number 2.
        grid->SetCellValue(i, 0, i > 0 && r->group == previousSet
                                     ? wxString(" ")
                                     : pageText + wxString::Format(" %d", r->group + 1));
        previousSet = r->group;
        wxBitmap symbol;
        wxString text;
        if (r->kind == SepPageEntry::kSeparation) {
            double rgb[3] = {1, 1, 1};
            cmykToRgb(r->cmyk, rgb);
            // The components run from 0 to 1 and the cast cuts the fraction, so 0.5 becomes 127.
            symbol = MakeColourSwatchBitmap(14, 14,
                                            wxColour(static_cast<unsigned char>(rgb[0] * 255),
                                                     static_cast<unsigned char>(rgb[1] * 255),
                                                     static_cast<unsigned char>(rgb[2] * 255)));
            text = wxString::Format("%d ", r->page + 1) + InkNameText(r->text);
        } else {
            symbol = cmykSymbol;
            text = InkNameText(r->text);
        }
        wxGridCellRenderer* renderer = grid->GetCellRenderer(i, 1);
        if (auto* existing = dynamic_cast<MyColRenderer*>(renderer)) {
            existing->SetBitmap(symbol, text.ToStdWstring());
            existing->ShowSwatch(true);
        } else {
            // The grid owns the new renderer. The reference released below is the one to the
            // renderer fetched above, not to this one.
            grid->SetCellRenderer(i, 1, new MyColRenderer(symbol, text.ToStdWstring(), 0));
        }
        if (renderer)
            renderer->DecRef();
    }
    if (firstVisible > 0 && firstVisible < grid->GetNumberRows())
        grid->MakeCellVisible(firstVisible, 0);
    grid->EndBatch();
    UpdateControls(ControlsUpdate::Partial);
}

// The argument is ignored: all six states are worked out anew. The view is tested first, so CanRun
// and the queries after it are not reached without a document.
void DlgSeparation::UpdateControls(ControlsUpdate) {
    const bool ready = model_->documentView() && model_->CanRun();
    m_btnRegroup->Enable(ready && model_->AnySelectedSeparated());
    m_btnCreate->Enable(ready);
    m_btnComposite->Enable(ready && model_->AnySeparated());
    m_btnGoToPage->Enable(ready && model_->AnySelected());
    m_btnAutomatic->Enable(ready && model_->HasLoneSeparation());
    m_btnReseparate->Enable(ready && model_->HasNonSeparatedPages());
}

void DlgSeparation::UpdatePage(int delta, bool isCurrent) {
    if (!isCurrent)
        return;
    UpdateValues();
    // The page column keeps its 70 pixels unless its texts need more (larger fonts, longer
    // words); the separations column takes the rest.
    const int pages = std::max(70, GetWholeTextWidth(m_gridSeparations, 0));
    m_gridSeparations->SetColSize(0, pages);
    // The texts must be in place before they are measured, hence UpdateValues above. With a fill
    // width of 300, a delta of 20 and a page column of 84, the second column gets 236. A result of
    // zero or less keeps its old width.
    const int width = GetGridFillColumnWidth(m_gridSeparations, 0) + delta - pages;
    if (width > 0)
        m_gridSeparations->SetColSize(1, width);
}

// All flags are cleared before the selected ones are set, so pages dropped from the selection do
// not stay marked. Rows without an entry are passed over. Go to page and Regroup work on these
// flags, not on the grid.
void DlgSeparation::MarkSelectedPages() {
    if (!model_->GetPDFTool())
        return;
    for (SepPageEntry& e : model_->entries())
        e.selected = 0;
    for (int row : selectedRows_)
        if (SepPageEntry* e = model_->GetEntryForPage(row))
            e->selected = 1;
    UpdateControls(ControlsUpdate::Partial);
}

// The handler runs before the grid has applied the click, so it works out the coming selection
// itself. Ctrl and Shift start from the rows already selected; a plain click starts from none.
void DlgSeparation::OnCellLeftClick(wxGridEvent& event) {
    wxGrid* grid = m_gridSeparations;
    const int row = event.GetRow();
    selectedRows_.Clear();
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown();
    if (ctrl || shift)
        for (int r = 0; r < grid->GetNumberRows(); ++r)
            if (grid->IsInSelection(r, 0))
                selectedRows_.Add(r);
    // Ctrl on a selected row takes it out and drops the anchor, so a later Shift click starts from
    // row 0.
    if (ctrl && selectedRows_.Index(row) != wxNOT_FOUND) {
        selectedRows_.Remove(row);
        anchorRow_ = -1;
    } else {
        if (shift) {
            if (anchorRow_ < 0 || anchorRow_ >= grid->GetNumberRows())
                anchorRow_ = 0;
            // With row 2 selected as anchor, a Shift click on row 5 adds 3, 4 and 5; row 2 was
            // collected above and is not added twice. The anchor then moves to row 5.
            for (int r = std::min(anchorRow_, row); r <= std::max(anchorRow_, row); ++r)
                if (!grid->IsInSelection(r, 0)) {
                    grid->SelectRow(r, true);
                    selectedRows_.Add(r);
                }
        } else {
            selectedRows_.Add(row);
        }
        anchorRow_ = row;
    }
    MarkSelectedPages();
    // Skip lets the grid carry out its own selection handling.
    event.Skip();
}

// Here the grid's selection has already changed, so the list is simply read back from it. This
// covers changes that come without a cell click, such as dragging.
void DlgSeparation::OnRangeSelect(wxGridRangeSelectEvent& event) {
    if (model_->GetPDFTool()) {
        selectedRows_.Clear();
        for (int r = 0; r < m_gridSeparations->GetNumberRows(); ++r)
            if (m_gridSeparations->IsInSelection(r, 0))
                selectedRows_.Add(r);
        MarkSelectedPages();
    }
    event.Skip();
}

void DlgSeparation::OnCellLeftDClick(wxGridEvent& event) {
    EditSeparation();
    event.Skip();
}

void DlgSeparation::EditSeparation() {
    if (selectedRows_.size() != 1)
        return;
    const SepPageEntry* r = model_->GetEntryForPage(selectedRows_[0]);
    if (!r || r->kind != SepPageEntry::kSeparation)
        return;
    // The name is copied because RenamePlate looks for it while the entry it came from may be
    // changing.
    const std::string oldName = r->text;
    SColor colour(oldName.c_str(), 0, 4, r->cmyk, -1);
    auto* dialog = new DialogChangeColor(GetParent() ? GetParent() : this, colour);
    const ColourSeam& seam = separationColourSeam();
    const int result = seam ? seam(*dialog) : ShowModalDialog(dialog);
    if (result == kResultOK) {
        // This refers into the dialog, so the dialog is destroyed only after the rename.
        const SColor& edited = dialog->workColour();
        double cmyk[4] = {};
        edited.getCMYK(cmyk);
        if (model_->RenamePlate(oldName.c_str(), edited.getName(), cmyk) > 0)
            UpdateValues();
    }
    dialog->Destroy();
}

void DlgSeparation::GoToPage() {
    model_->GoToSelectedPage();
}

void DlgSeparation::Create() {
    // The method can be called without the button, so it keeps to the button's state itself.
    if (!m_btnCreate->IsEnabled())
        return;
    auto* dialog = new DlgSepaCreate(this, model_.get());
    const CreateSeam& seam = separationCreateSeam();
    const int result = seam ? seam(*dialog) : ShowModalDialog(dialog);
    // The dialog has put its choices into the model by now, so it can go before the long work
    // starts.
    dialog->Destroy();
    if (result == kResultOK) {
        ShowBusyCursor(true);
        model_->CreateSeparations();
        ShowBusyCursor(false);
        UpdateValues();
    }
}

void DlgSeparation::Automatic() {
    ShowBusyCursor(true);
    model_->GroupAutomatically();
    ShowBusyCursor(false);
    UpdateValues();
}

void DlgSeparation::Regroup() {
    model_->GroupSelected();
    UpdateValues();
}

// The inner block ends the guard before the grid is refilled, so UpdateValues runs with
// notifications registered and the normal cursor. Composite does the same.
void DlgSeparation::Separate() {
    {
        SeparationQuiet quiet(this);
        model_->Reseparate();
    }
    UpdateValues();
}

void DlgSeparation::Composite() {
    {
        SeparationQuiet quiet(this);
        model_->MakeComposite();
    }
    UpdateValues();
}

void DlgSeparation::OnButton(wxCommandEvent& event) {
    // The numbers must match the range in the event table; a new button needs both a wider range
    // and a case here.
    switch (event.GetId()) {
    case 3400:
        GoToPage();
        break;
    case 3401:
        Create();
        break;
    case 3402:
        Automatic();
        break;
    case 3403:
        Regroup();
        break;
    case 3404:
        Separate();
        break;
    case 3405:
        Composite();
        break;
    default:
        break;
    }
    event.Skip();
}
