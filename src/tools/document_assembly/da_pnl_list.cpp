// The list panel's set-up, columns and their preferences, rows, messages and control states.
#include "tools/document_assembly/da_pnl_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "base/preferences.h"
#include "base/text_convert.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "toolui/docs_dnd.h"
#include "toolui/kvui_grid.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"

namespace {

// The index is the logical column number. The widths table, shown_, widths_, the switches in
// ColumnAttr and ShowPartValue and the stored preferences all count by it, so a column can't be
// moved here alone.
const char* const kDAColumnKeys[DAPnlList::kColumns] = {
    "IDS_DLG_FILENAME",  "IDS_STAT_PAGES",      "IDS_STAT_FORMAT",  "IDS_STAT_SELECTION",
    "IDS_STAT_REGION",   "IDS_STAT_TWOSIDED",   "IDS_STAT_EVENNUM", "IDS_STAT_SEPASHEET",
    "IDS_STAT_SEPATEXT", "IDS_STAT_EMPTYPAGES", "IDS_MN_INSERT1",   "IDS_STAT_PAPER"};
const int kDADefaultWidths[DAPnlList::kColumns] = {300, 60, 80, 80, 80, 80, 80, 30, 30, 30, 30, 60};
const wxColour kDAOddRow(215, 215, 230);

// The default width of a column on this screen (the table's pixels are those of 96 dpi).
int daDefaultWidth(int column) {
    // Adding 0.5 before the cast rounds to the nearest pixel: a width of 30 at a scale of 1.25
    // gives 37.5 and so 38, where a bare cast would give 37.
    return static_cast<int>(kDADefaultWidths[column] * DialogWxBasic::GetDisplayScale() + 0.5);
}

// The width a grid column needs to show its heading whole (the label's margins included).
int daHeadingWidth(wxGrid* grid, int g) {
    wxClientDC dc(grid);
    // A new device context does not measure with the label font by itself; without this line the
    // heading would be measured in another font than the one it is drawn in.
    dc.SetFont(grid->GetLabelFont());
    return dc.GetTextExtent(grid->GetColLabelValue(g)).x + 8;
}

wxString daFormat(const char* format, int value) {
    return wxString::Format(format, value);
}

} // namespace

// Each wxID_ANY entry sends the events of all buttons, choices or menu items to one handler, which
// has to tell them apart by id. Keys, changed cells and combo boxes are bound in the constructor
// instead.
wxBEGIN_EVENT_TABLE(DAPnlList, LayoutPane<RCDAPnlList>) EVT_BUTTON(wxID_ANY, DAPnlList::OnButton)
    EVT_CHOICE(wxID_ANY, DAPnlList::OnChoice) EVT_MENU(wxID_ANY, DAPnlList::OnMenu)
        EVT_GRID_CELL_LEFT_CLICK(DAPnlList::OnCellLeftClick)
            EVT_GRID_CELL_RIGHT_CLICK(DAPnlList::OnCellRightClick)
                EVT_GRID_LABEL_LEFT_CLICK(DAPnlList::OnLabelLeftClick)
                    EVT_GRID_LABEL_RIGHT_CLICK(DAPnlList::OnLabelRightClick)
                        EVT_GRID_COL_SIZE(DAPnlList::OnColSize) wxEND_EVENT_TABLE()

                            DAPnlList::DAPnlList(wxWindow* parent, GEVNotify* frame,
                                                 DAMontage* montage)
    : LayoutPane<RCDAPnlList>(parent), montage_(montage), frame_(frame) {
    // With every column marked as shown, logical and grid numbers are equal, which fits the full
    // grid InitControls builds. A width of 0 means that none is known yet.
    std::fill(std::begin(shown_), std::end(shown_), true);
    std::fill(std::begin(widths_), std::end(widths_), 0);
    m_grid->SetPanel(this);
    InitControls();
    context_ = std::make_unique<ToolRunContext>(GetStringTable());
    report_ = std::make_unique<ReportWxList>(m_listMessages);
    context_->reportList = report_.get();
    // The rectangles read below are those of the finished layout, so the sizer has to run first.
    Layout();
    // The set choice ends where the unit choice ends.
    const int right = m_choiceUnit->GetRect().GetRight();
    const wxRect set = m_choiceSet->GetRect();
    if (set.GetRight() != right && right > set.GetLeft()) {
        const int w = right - set.GetLeft();
        // Equal minimum and maximum widths pin the control, so the sizer can't stretch or shrink
        // it again; -1 leaves the height free.
        m_choiceSet->SetMinSize(wxSize(w, -1));
        m_choiceSet->SetMaxSize(wxSize(w, -1));
        Layout();
    }
    // Key events do not travel up to the parent window, so this handler has to sit on the grid
    // itself.
    m_grid->Bind(wxEVT_KEY_DOWN, &DAPnlList::OnKeyDown, this);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &DAPnlList::OnCellChanged, this);
    Bind(wxEVT_COMBOBOX, &DAPnlList::OnCombo, this);
}

DAPnlList::~DAPnlList() {
    // The child windows outlive this class's part of the object, as the base class destroys them
    // later. An event in between must not reach a handler of the panel.
    m_grid->Unbind(wxEVT_KEY_DOWN, &DAPnlList::OnKeyDown, this);
    m_grid->Unbind(wxEVT_GRID_CELL_CHANGED, &DAPnlList::OnCellChanged, this);
    Unbind(wxEVT_COMBOBOX, &DAPnlList::OnCombo, this);
    // The context holds only a plain pointer to the report. Members are destroyed in reverse order
    // of declaration, so report_ goes before context_ and would leave that pointer dangling.
    context_->reportList = nullptr;
}

std::string DAPnlList::ConfigFolder() const {
    return ToolEnvironment::Get()->ConfigFolder();
}

// The texts count from 1 while the index counts from 0: paper 0 reads "1 - " and its name. They
// are copies, so changed paper names show only after another call.
void DAPnlList::BuildPaperTexts() {
    const DAPaperTable& papers = montage_->Papers();
    for (int i = 0; i < DAPaperTable::kCount; ++i)
        paperTexts_[i] = wxString::Format("%d - ", i + 1) + wxString(papers.GetName(i));
}

// Takes a logical column, or kFiller for the last one. Each call makes a new attribute, and
// SetColAttr takes over the caller's reference, so a result must not be handed to two columns.
wxGridCellAttr* DAPnlList::ColumnAttr(int c) {
    auto* attr = new wxGridCellAttr();
    // File name, page count and format are read from the document and the filler holds nothing, so
    // none of them can be edited.
    if (c == 0 || c == 1 || c == 2 || c == kFiller)
        attr->SetReadOnly(true);
    if (c < kColumns)
        attr->SetFont(GetDialogFont(DialogWeight::Normal));
    auto choices = [](const wxString* texts, int n) {
        wxArrayString a;
        for (int i = 0; i < n; ++i)
            a.Add(texts[i]);
        return a;
    };
    switch (c) {
    case 3:
        // The editor takes its own copy of the choices, so the texts must be loaded before the
        // attribute is made. The false keeps the user from typing a text outside the list.
        attr->SetEditor(new wxGridCellChoiceEditor(choices(pageSel_, 3), false));
        break;
    case 4:
        attr->SetEditor(new MyCellEditor(m_grid, 3));
        break;
    case 5:
    case 6:
        attr->SetEditor(new wxGridCellChoiceEditor(choices(yesNo_, 2), false));
        break;
    case 7:
        attr->SetEditor(new wxGridCellChoiceEditor(choices(separators_, 3), false));
        break;
    case 9:
    case 10:
        attr->SetEditor(new MyCellEditor(m_grid, 0));
        break;
    case 11:
        // This is the editor for a part with one paper. ShowPartValue gives single cells an editor
        // of their own when the part's papers are mixed.
        attr->SetEditor(
            new MyChoiceEditor(choices(paperTexts_, 12), MyChoiceEditor::OtherTexts::Refused));
        break;
    // Column 8 ends up here and keeps the grid's plain text editor.
    default:
        break;
    }
    return attr;
}

void DAPnlList::InitControls() {
    // The texts up to BuildPaperTexts must be in place before the column loop at the end, because
    // ColumnAttr copies them into the editors.
    pageSel_[0] = util_.GetText("IDS_DLG_PR_ALL");
    pageSel_[1] = util_.GetText("IDS_DLG_PR_EVEN");
    pageSel_[2] = util_.GetText("IDS_DLG_PR_ODD");
    yesNo_[0] = util_.GetText("IDS_CMBO_NO_LOW");
    yesNo_[1] = util_.GetText("IDS_CMBO_YES_LOW");
    separators_[0] = util_.GetText("IDS_CMBO_NO_LOW");
    separators_[1] = util_.GetText("IDS_MN_INSERT1");
    separators_[2] = util_.GetText("IDS_STAT_REGISTERSHEET");
    BuildPaperTexts();
    mixedPrefix_ = util_.GetText("IDS_STAT_TYPE") + " ";

    const wxFont font = GetDialogFont(DialogWeight::Normal);
    m_textPath->SetFont(font);
    m_buttonChange->SetFont(font);
    util_.SetToolTip(m_buttonChange, "IDS_TT_DA_CHANGEDOC");
    SetButtonBitmaps(m_buttonTop, 217, 247, "IDS_TT_VV_TOP");
    SetButtonBitmaps(m_buttonUp, 215, 245, "IDS_TT_VV_UP");
    SetButtonBitmaps(m_buttonDown, 216, 246, "IDS_TT_VV_DOWN");
    SetButtonBitmaps(m_buttonBottom, 218, 248, "IDS_TT_VV_BOTT");
    FillLengthUnitChoice(m_choiceUnit);
    m_choiceUnit->SetFont(font);
    // A null tip leaves the button without a tool tip; the last field is appended to the
    // translated label, so "..." marks the two buttons that carry it.
    const struct {
        wxButton* button;
        const char* label;
        const char* tip;
        const char* more;
    } buttons[] = {{m_buttonDelete, "IDS_BUTT_DELETE", "IDS_TT_DA_REMOVEDOC", ""},
                   {m_buttonAdd, "IDS_BUTT_ADD_PT", "IDS_TT_DA_ADDDOC", ""},
                   {m_buttonSaveSet, "IDS_BUTT_SAVE_PT", "IDS_TT_DA_SAVESET", ""},
                   {m_buttonRemoveSet, "IDS_BUTT_REMOVE", "IDS_TT_DA_REMOVESET", ""},
                   {m_buttonPapers, "IDS_DLG_PAPER", nullptr, "..."},
                   {m_buttonCreate, "IDS_BUTT_CREATE", "IDS_TT_DA_CREATEDOC", "..."}};
    for (const auto& b : buttons) {
        b.button->SetLabel(util_.GetText(b.label) + b.more);
        b.button->SetFont(font);
        if (b.tip)
            util_.SetToolTip(b.button, b.tip);
    }
    m_labelLayout->SetLabel(util_.GetText("IDS_DLG_IP_LAYOUTLABEL"));
    m_labelPreview->SetLabel(util_.GetText("IDS_STAT_PREVIEWIMAGE"));
    m_labelSet->SetLabel(util_.GetText("IDS_STAT_TEMPLATE"));
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_labelLayout), static_cast<wxWindow*>(m_labelPreview),
          static_cast<wxWindow*>(m_labelSet), static_cast<wxWindow*>(m_choicePreview),
          static_cast<wxWindow*>(m_choiceSet), static_cast<wxWindow*>(m_listMessages)})
        w->SetFont(font);
    SetButtonBitmaps(m_buttonHelp, 409, 410, "IDS_STAT_HELP");
    m_choicePreview->Clear();
    for (const char* key : {"IDS_STAT_SMALL", "IDS_STAT_MIDDLE", "IDS_STAT_BIG"})
        m_choicePreview->Append(util_.GetText(key));
    m_choicePreview->SetSelection(0);
    m_listMessages->InsertColumn(0, wxString());

    // The grid: twelve logical columns and the filler.
    while (m_grid->GetNumberCols() < kColumns + 1)
        m_grid->AppendCols(1);
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    // A width of 0 removes the frame around the current cell, as whole rows are what the user
    // selects.
    m_grid->SetCellHighlightPenWidth(0);
    ScaleGridColLabelSize(m_grid);
    m_grid->SetDefaultCellFont(font);
    m_grid->SetLabelFont(font);
    m_grid->EnableGridLines(true);
    m_grid->SetGridLineColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    // The loop runs to kFiller itself, one past the end of kDAColumnKeys, so the heading is looked
    // up only below kColumns.
    for (int c = 0; c <= kFiller; ++c) {
        m_grid->SetColLabelValue(c, c < kColumns ? util_.GetText(kDAColumnKeys[c]) : wxString());
        m_grid->SetColAttr(c, ColumnAttr(c));
    }
    // The limit belongs to grid column 0, which stays the file name because only columns 5, 8 and
    // 11 are ever hidden.
    m_grid->SetColMinimalWidth(0, 200);
    SetDropTarget(false);
    m_grid->Bind(wxEVT_GRID_TABBING, &DAPnlList::OnTabbing, this);
}

void DAPnlList::ApplyColumnAttrs() {
    // Set afresh by the logical column after every deletion or insertion, so no attribute
    // follows a column it does not belong to.
    const int cols = m_grid->GetNumberCols();
    for (int g = 0; g < cols; ++g) {
        // The last grid column is the filler however many columns are hidden, so it is told by its
        // place and not by the mapping.
        const int c = g + 1 == cols ? kFiller : LogicalColumn(g);
        m_grid->SetColAttr(g, ColumnAttr(c));
        m_grid->SetColLabelValue(g, c < kColumns ? util_.GetText(kDAColumnKeys[c]) : wxString());
    }
}

// Subtracts the hidden columns in front of the wanted one: with 5 and 8 hidden, logical 9 is grid
// column 7. For a hidden column the result is the place where it would be inserted, which now
// belongs to the next shown one, so callers that write cells must check shown_ first.
int DAPnlList::GridColumn(int logical) const {
    int g = logical;
    for (int c = 0; c < std::min(logical, kColumns); ++c)
        if (!shown_[c])
            --g;
    return g;
}

// The inverse of GridColumn. The bound grows with the result, so hidden columns reached on the way
// are stepped over too: with 5 and 8 hidden, grid column 7 becomes 8 at i = 5 and 9 at i = 8.
int DAPnlList::LogicalColumn(int gridColumn) const {
    int logical = gridColumn;
    for (int i = 0; i < kColumns && i <= logical; ++i)
        if (!shown_[i])
            ++logical;
    return logical;
}

// Expects the grid as InitControls left it, with all thirteen columns, since it marks every column
// as shown and then deletes the hidden ones.
void DAPnlList::LoadColumnPrefs() {
    std::fill(std::begin(shown_), std::end(shown_), true);
    std::fill(std::begin(widths_), std::end(widths_), 0);
    auto readTwelve = [](const std::wstring& text, int out[kColumns]) {
        const std::string narrow = wideToUtf8(text);
        int v[kColumns] = {};
        // sscanf returns the count of numbers read, or -1 for an empty text, which the loop bound
        // turns into 0. "300 60" therefore changes the first two entries only.
        const int n =
            std::sscanf(narrow.c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
        // Numbers the text does not hold keep what they were.
        for (int i = 0; i < std::max(n, 0); ++i)
            out[i] = v[i];
    };
    PREFString visible;
    if (visible.Init(L"DAColVisible", Preferences::Instance())) {
        int flags[kColumns];
        // Starting from 1 means that a text too short to reach columns 8 or 11 leaves them shown.
        // The other flags are read but not used.
        std::fill(std::begin(flags), std::end(flags), 1);
        readTwelve(visible.Get(), flags);
        shown_[8] = flags[8] != 0;
        shown_[11] = flags[11] != 0;
    } else {
        // Without a stored value both optional columns start hidden.
        shown_[8] = shown_[11] = false;
    }
    // Column 5 follows the layout (UpdateLayoutButton); until then it is shown.
    for (int c : {11, 8}) {
        if (!shown_[c]) {
            shown_[c] = true;
            const int g = GridColumn(c);
            shown_[c] = false;
            m_grid->DeleteCols(g, 1);
        }
    }
    // Only now does the number of grid columns agree with shown_ again, which the mapping inside
    // relies on. It also sets the headings that are measured below.
    ApplyColumnAttrs();
    PREFString widths;
    if (widths.Init(L"DAColWid", Preferences::Instance()))
        readTwelve(widths.Get(), widths_);
    // A width under 20 counts as not set. With a default of 30 and a heading that needs 70, the
    // column opens at 70. A hidden column has no heading in the grid to measure and gets its
    // default alone.
    for (int c = 0; c < kColumns; ++c) {
        // A column without a width of the user's opens wide enough for its heading
        // ("Separator", "Blank pages"); one the user set keeps it.
        if (widths_[c] < 20)
            widths_[c] = shown_[c]
                             ? std::max(daDefaultWidth(c), daHeadingWidth(m_grid, GridColumn(c)))
                             : daDefaultWidth(c);
        if (shown_[c])
            m_grid->SetColSize(GridColumn(c), widths_[c]);
    }
}

// Shown columns are read back from the grid, so what the user dragged is kept. Hidden ones retain
// the width they had in widths_ and return with it.
void DAPnlList::SaveColumnPrefs() {
    for (int c = 0; c < kColumns; ++c)
        if (shown_[c] && GridColumn(c) < m_grid->GetNumberCols())
            widths_[c] = m_grid->GetColSize(GridColumn(c));
    auto twelve = [](const int* v) {
        return wxString::Format("%d %d %d %d %d %d %d %d %d %d %d %d", v[0], v[1], v[2], v[3], v[4],
                                v[5], v[6], v[7], v[8], v[9], v[10], v[11])
            .ToStdWstring();
    };
    // All twelve flags are written, in logical order, to suit the reader in LoadColumnPrefs,
    // though it takes only 8 and 11 from them.
    int flags[kColumns];
    for (int c = 0; c < kColumns; ++c)
        flags[c] = shown_[c] ? 1 : 0;
    PREFString widths, visible;
    widths.Init(L"DAColWid", Preferences::Instance());
    widths.Set(twelve(widths_));
    visible.Init(L"DAColVisible", Preferences::Instance());
    visible.Set(twelve(flags));
}

bool DAPnlList::Init() {
    const std::wstring unit = QVXSystem::Instance().GetUnit();
    // The unit is found by comparing it with the entries' texts; one that matches none falls back
    // to the first entry.
    int entry = 0;
    for (unsigned i = 0; i < m_choiceUnit->GetCount(); ++i)
        if (m_choiceUnit->GetString(i).ToStdWstring() == unit)
            entry = static_cast<int>(i);
    m_choiceUnit->SetSelection(entry);
    // The base folder is the one that holds "Config".
    std::string config = ConfigFolder();
    // Trailing slashes go first, or the search for the last slash would find the end of the text.
    // "/a/Config/" becomes "/a/Config", then "/a/", and the sets folder is "/a/DocSets".
    while (!config.empty() && config.back() == '/')
        config.pop_back();
    const size_t slash = config.find_last_of('/');
    setsFolder_ =
        (slash == std::string::npos ? std::string() : config.substr(0, slash + 1)) + "DocSets";
    FillDocSetChoice();
    // Must come before the Fit calls, which lay the columns out from widths_.
    LoadColumnPrefs();
    setFile_.set(setsFolder_.c_str());
    // The choice holds at least its first and last fixed entries, so the upper bound can't fall
    // below 0.
    m_choiceSet->SetSelection(
        std::clamp(setEntry_, 0, static_cast<int>(m_choiceSet->GetCount()) - 1));
    FitFillerColumn(0);
    FitPathEntry(0);
    FitMessageColumn();
    // False keeps the frame from getting a "Refresh" event during set-up. The call returns early
    // when column 5 already suits the layout, so the grid still has to be filled below.
    UpdateLayoutButton(false);
    FillGrid(-1);
    ShowMessages();
    return true;
}

void DAPnlList::OnClose() {
    // Closing the editor stores the value being typed, so it must happen before the set is saved.
    EndCellEdit();
    SaveColumnPrefs();
    // An empty list is not saved, so it does not replace the set of an earlier session.
    if (montage_->Count() > 0)
        SaveDocSet(SetSaving::Automatic, ShiftKey::Up);
}

void DAPnlList::OnWidthChanged(int dw, int) {
    if (dw == 0)
        return;
    FitFillerColumn(dw);
    FitPathEntry(dw);
}

void DAPnlList::SetPreviewSize(int entry) {
    // An entry outside the list is ignored. SetSelection sends no event, so OnChoice does not run
    // for it.
    if (entry >= 0 && entry < static_cast<int>(m_choicePreview->GetCount()))
        m_choicePreview->SetSelection(entry);
}

// Gives the last column what the others leave: room for 1000 pixels and widths adding up to 940
// make it 60. When nothing is left it gets the grid's smallest accepted width. Columns are set
// from widths_, so a new width must be stored there first or this call undoes it.
void DAPnlList::FitFillerColumn(int dw) {
    int rest = GetGridFillColumnWidth(m_grid, 0) + dw;
    const int cols = m_grid->GetNumberCols();
    for (int g = 0; g + 1 < cols; ++g) {
        const int w = widths_[std::min(LogicalColumn(g), kColumns - 1)];
        m_grid->SetColSize(g, w);
        rest -= w;
    }
    if (cols > 0)
        m_grid->SetColSize(cols - 1, std::max(rest, m_grid->GetColMinimalAcceptableWidth()));
    m_grid->ForceRefresh();
}

void DAPnlList::FitPathEntry(int dw) {
    const int col0 = m_grid->GetColSize(0);
    const int entry = m_textPath->GetSize().x;
    if (entry == col0 - 10)
        return;
    // The entry grows only into room the panel has to spare, so that no control of its row
    // is pushed out of the panel (the row's other controls need more than a fixed 720 pixels
    // with some fonts).
    const int spare = GetSize().x - GetSizer()->CalcMin().x;
    // The smallest of three limits wins. With column 0 at 400, a panel of 1000, an entry of 250,
    // 60 pixels to spare and dw 0, they are 390, 280 and 310, so the entry becomes 280. A negative
    // spare makes it shrink.
    const int target = std::min({col0 - 10, GetSize().x - 720 + dw, entry + spare + dw});
    if (target > 10 && target != entry) {
        m_textPath->SetMinSize(wxSize(target, m_textPath->GetSize().y));
        Layout();
        Refresh();
    }
}

void DAPnlList::FitMessageColumn() {
    // The report does not exist until the constructor has made it; a call before that does
    // nothing.
    if (report_)
        report_->FitColumn();
}

// Entry 0 stands for no set and the last entry is fixed too; the files lie between them.
// UpdateControls relies on this order. The selection goes back to 0, so a caller that wants
// another entry must select it afterwards.
void DAPnlList::FillDocSetChoice() {
    m_choiceSet->Clear();
    m_choiceSet->Append(util_.GetText("IDS_DLG_NO_CHOICE"));
    std::error_code ec;
    if (!setsFolder_.empty() && !std::filesystem::exists(setsFolder_, ec))
        std::filesystem::create_directories(setsFolder_, ec);
    std::vector<std::string> names;
    // With the error code, a folder that can't be opened gives an empty listing instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(setsFolder_, ec))
        if (e.is_regular_file(ec))
            names.push_back(e.path().filename().string());
    // The directory is listed in no defined order. The sort compares bytes, so capitals come
    // before small letters.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        m_choiceSet->Append(wxString::FromUTF8(n));
    m_choiceSet->Append(util_.GetText("IDS_STAT_CUSTOMER"));
    m_choiceSet->SetSelection(0);
}

void DAPnlList::SetCell(int row, int logical, const wxString& text) {
    // Without this check the text of a hidden column would land in the next shown one, whose grid
    // number GridColumn returns.
    if (shown_[logical])
        m_grid->SetCellValue(row, GridColumn(logical), text);
}

void DAPnlList::ShowFileColumns(int row) {
    DADocPart* part = montage_->Part(row);
    if (!part || part->Path().empty())
        return;
    SetCell(row, 0, wxString(part->Path().getFileName().wide()));
    m_grid->SetCellTextColour(row, GridColumn(0),
                              part->HasDocument() ? m_grid->GetDefaultCellTextColour() : *wxRED);
    SetCell(row, 1, daFormat("%d", part->SourcePageCount()));
    static const int kUnits[] = {0, 1, 2, 3};
    static const char* const kFormats[] = {"%.0lf x %.0lf mm", "%.1lf x %.1lf cm",
                                           "%.0lf x %.0lf pt", "%.1lf x %.1lf in"};
    // No selection gives -1, which the clamp turns into millimetres. A trim size of 148 x 210 mm
    // reads "14.8 x 21.0 cm" for entry 1.
    const int u = std::clamp(m_choiceUnit->GetSelection(), 0, 3);
    double w = 0, h = 0;
    const bool same = part->GetTrimSize(&w, &h, kUnits[u]);
    SetCell(row, 2, wxString::Format(kFormats[u], w, h));
    m_grid->SetCellTextColour(row, GridColumn(2),
                              same ? m_grid->GetDefaultCellTextColour() : *wxRED);
}

void DAPnlList::ShowSelectionColumn(int row) {
    DADocPart* part = montage_->Part(row);
    if (!part)
        return;
    const int mode = part->Selection().mode();
    // Mode 2 shows the even text and mode 3 the odd one; any other mode shows the text for all
    // pages.
    SetCell(row, 3, pageSel_[mode == 2 ? 1 : mode == 3 ? 2 : 0]);
    // A document of one page leaves nothing to choose.
    m_grid->SetReadOnly(row, GridColumn(3), part->SourcePageCount() == 1);
}

void DAPnlList::ShowRangeColumn(int row) {
    if (DADocPart* part = montage_->Part(row))
        SetCell(row, 4, wxString(part->Selection().format().get()));
}

// Some values change what other columns show, so the method calls itself for them: 7 refreshes 11
// and 8, while 9 and 10 refresh 11. Neither 8 nor 11 calls on, so this ends.
void DAPnlList::ShowPartValue(int row, int c) {
    DADocPart* part = montage_->Part(row);
    if (!part)
        return;
    switch (c) {
    case 5:
        // The heading asks for two sides while the part stores one side, hence the swapped index.
        SetCell(row, 5, yesNo_[part->OneSided() ? 0 : 1]);
        break;
    case 6:
        SetCell(row, 6, yesNo_[part->PadToEven() ? 1 : 0]);
        break;
    case 7:
        SetCell(row, 7, separators_[part->SeparatorKind()]);
        ShowPartValue(row, 11);
        ShowPartValue(row, 8);
        // SetReadOnly goes straight to the grid, without the check SetCell makes, so a hidden
        // column 8 would lock the wrong cells.
        if (shown_[8])
            m_grid->SetReadOnly(row, GridColumn(8),
                                part->SeparatorKind() != DADocPart::kRegisterSheet);
        break;
    case 8:
        SetCell(row, 8,
                part->SeparatorKind() == DADocPart::kRegisterSheet
                    ? wxString(part->RegisterTextRaw())
                    : wxString());
        break;
    case 9:
    case 10:
        SetCell(row, c, daFormat("%d", c == 9 ? part->BlankCount() : part->InsertCount()));
        ShowPartValue(row, 11);
        break;
    case 11: {
        if (!shown_[11])
            break;
        const int g = GridColumn(11);
        if (part->CompactPapers()) {
            SetCell(row, 11, paperTexts_[part->PartPaper()]);
            // GetCellEditor adds a reference for the caller, released by DecRef below. Until then
            // it keeps the old editor alive even when SetCellEditor replaces it.
            wxGridCellEditor* editor = m_grid->GetCellEditor(row, g);
            auto* own = dynamic_cast<MyChoiceEditor*>(editor);
            // More than twelve choices means the editor still offers a mixed text from before; it
            // is replaced by the plain list.
            if (own && own->choices().size() > 12) {
                wxArrayString a;
                for (const wxString& t : paperTexts_)
                    a.Add(t);
                m_grid->SetCellEditor(row, g,
                                      new MyChoiceEditor(a, MyChoiceEditor::OtherTexts::Refused));
            }
            if (editor)
                editor->DecRef();
        } else {
            const wxString mixed = mixedPrefix_ + wxString(part->GetPaperList());
            wxArrayString a;
            for (const wxString& t : paperTexts_)
                a.Add(t);
            // The mixed text becomes a thirteenth choice, since the editor refuses texts outside
            // its list and the cell is about to hold this one.
            a.Add(mixed);
            m_grid->SetCellEditor(row, g,
                                  new MyChoiceEditor(a, MyChoiceEditor::OtherTexts::Refused));
            SetCell(row, 11, mixed);
        }
        break;
    }
    default:
        break;
    }
}

// Takes -1 for all rows, or one row to refresh. Either way the number of grid rows is first
// matched to the parts, and a row past the end shows nothing.
void DAPnlList::FillGrid(int row) {
    const int before = GetGridFillColumnWidth(m_grid, 0);
    if (row == -1) {
        m_grid->ClearSelection();
        m_grid->ClearGrid();
    }
    const int n = montage_->Count();
    if (m_grid->GetNumberRows() < n)
        m_grid->AppendRows(n - m_grid->GetNumberRows());
    else if (m_grid->GetNumberRows() > n)
        m_grid->DeleteRows(n, m_grid->GetNumberRows() - n);
    montage_->UpdateOffsets();
    for (int r = row == -1 ? 0 : row; r < n && (row == -1 || r == row); ++r) {
        ShowFileColumns(r);
        ShowSelectionColumn(r);
        ShowRangeColumn(r);
        for (int c = 5; c <= 11; ++c)
            ShowPartValue(r, c);
    }
    // All rows are coloured anew even when one was refreshed, as added or deleted rows shift the
    // stripes. SetRowAttr takes over the attribute, so every row needs its own.
    for (int r = 0; r < n; ++r) {
        auto* attr = new wxGridCellAttr();
        attr->SetBackgroundColour(r % 2 ? kDAOddRow : m_grid->GetDefaultCellBackgroundColour());
        m_grid->SetRowAttr(r, attr);
    }
    if (WidenColumnsToTexts())
        FitFillerColumn(0);
    // The room for the columns may shrink while rows are added. A change of 0 would be ignored by
    // OnWidthChanged, so -1 is passed to force the refit.
    if (GetGridFillColumnWidth(m_grid, 0) < before)
        OnWidthChanged(-1, 0);
    ShowSelection();
}

bool DAPnlList::WidenColumnsToTexts() {
    // The cell's renderer cuts what is wider than its column at the edge: "148 x 210 mm" in a
    // column of 80 pixels lost its last letter. Columns only grow here, and only to their
    // cells (a width the user stored below a heading is kept); the last one fills what is left.
    bool widened = false;
    for (int g = 0; g + 1 < m_grid->GetNumberCols(); ++g) {
        const int c = std::min(LogicalColumn(g), kColumns - 1);
        const int need = GetWholeTextWidth(m_grid, g, Heading::LeftOut);
        // A need of 92 in a column of 80 makes it 92; a need of 70 changes nothing. Only widths_
        // is changed here, and the caller applies it through FitFillerColumn.
        if (need > widths_[c]) {
            widths_[c] = need;
            widened = true;
        }
    }
    return widened;
}

// Fills selected_ in rising order, which lets UpdateControls take its first and last entries as
// the ends of the selection.
void DAPnlList::CollectSelection() {
    selected_.clear();
    for (int i = 0; i < montage_->Count(); ++i)
        if (montage_->Part(i)->Selected())
            selected_.push_back(i);
}

// The parts' own flags decide what is selected; the grid's selection is thrown away and rebuilt
// from them. Code that changes the selection must therefore set the flags before calling this.
void DAPnlList::ShowSelection() {
    m_grid->ClearSelection();
    CollectSelection();
    for (int r : selected_) {
        if (r < m_grid->GetNumberRows()) {
            m_grid->SelectRow(r, true);
            m_grid->MakeCellVisible(r, std::min(1, m_grid->GetNumberCols() - 1));
        }
    }
    ShowSelectedPath();
    UpdateControls(ControlsUpdate::Full);
}

void DAPnlList::ShowSelectedPath() {
    if (selected_.size() == 1) {
        DADocPart* part = montage_->Part(selected_[0]);
        if (part && !part->Path().empty()) {
            KVUITextPathCtrl::SetFolder(m_textPath, part->Path().getUtf8().c_str(),
                                        TextBuffer::Untouched);
            // The text was set by the program, so it must not count as an edit by the user.
            m_textPath->SetModified(false);
            return;
        }
    }
    m_textPath->ChangeValue(wxString());
}

// The anchor is the lowest selected row of the list, the one with the highest index, or -1 when
// nothing is selected.
void DAPnlList::SetAnchorToLastSelected() {
    anchor_ = -1;
    for (int i = 0; i < montage_->Count(); ++i)
        if (montage_->Part(i)->Selected())
            anchor_ = i;
}

void DAPnlList::ShowMessages() {
    report_->Clear();
    AnyInfo& info = montage_->Messages();
    if (info.count() > 0) {
        context_->ShowInfoMessages(info, -1);
        // The montage's messages are used up by showing them, so a second call without new ones
        // leaves the list empty.
        info.clear();
    }
    if (m_listMessages->GetItemCount() > 0)
        m_listMessages->EnsureVisible(0);
    m_listMessages->Refresh();
}

void DAPnlList::ClearMessages() {
    report_->Clear();
}

void DAPnlList::AddMessage(int level, const char* text) {
    // A text that starts with "IDS_" is looked up as a key, and any other is shown as it stands.
    // Null adds an empty line.
    if (text && std::strncmp(text, "IDS_", 4) == 0)
        report_->AddText(level, util_.GetText(text).ToStdWstring().c_str(), ReportRepeat::Add);
    else
        report_->AddNarrowText(level, text ? text : "", ReportRepeat::Add);
}

void DAPnlList::AddMessageW(int level, const wchar_t* text) {
    report_->AddText(level, text ? text : L"", ReportRepeat::Add);
}

void DAPnlList::SetDropTarget(bool documentIds) {
    // The window owns its drop target and deletes the one before, so each call makes a new one. It
    // sits on the inner window, which is where the cells are.
    if (documentIds)
        m_grid->GetGridWindow()->SetDropTarget(new DnDDAIdMap(m_grid));
    else
        m_grid->GetGridWindow()->SetDropTarget(new DocsDnDFile(m_grid));
}

void DAPnlList::EndCellEdit() {
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
}

void DAPnlList::UpdateControls(ControlsUpdate) {
    const int rows = m_grid->GetNumberRows();
    const bool any = !selected_.empty();
    const int first = any ? selected_.front() : -1;
    const int last = any ? selected_.back() : -1;
    // The whole selection must have room to move. With five rows and 0 and 3 selected, row 0
    // blocks top and up, while 3 < 4 allows down and bottom.
    m_buttonTop->Enable(any && first >= 1 && last < rows);
    m_buttonUp->Enable(any && first >= 1 && last < rows);
    m_buttonDown->Enable(any && last < rows - 1);
    m_buttonBottom->Enable(any && last < rows - 1);
    const int set = m_choiceSet->GetSelection();
    // Neither fixed entry can be removed: with three set files, only entries 1 to 3 enable the
    // button.
    m_buttonRemoveSet->Enable(set > 0 && set < static_cast<int>(m_choiceSet->GetCount()) - 1);
    m_buttonSaveSet->Enable(montage_->Count() > 0);
    m_buttonDelete->Enable(any);
    m_buttonAdd->Enable(true);
    m_textPath->Enable(selected_.size() == 1);
    m_buttonChange->Enable(selected_.size() == 1);
    m_buttonCreate->Enable(rows > 0);
}

void DAPnlList::Notify(const wchar_t* name, int value) {
    if (frame_)
        frame_->Event(name, value, 0, 0);
}

void DAPnlList::UpdateLayoutButton(bool notify) {
    const bool single = montage_->IsSingleLayout();
    SetButtonBitmaps(m_buttonLayout, single ? 516 : 517, single ? 516 : 517,
                     single ? "IDS_DLG_MK_PLONESIDE" : "IDS_STAT_TWOSIDED");
    const bool want = !single;
    // Column 5 is shown just for the two-sided layout. When it already is as wanted, the refill
    // and the event to the frame are skipped.
    if (want == shown_[5])
        return;
    ShowOptionalColumn(5, want);
    FitFillerColumn(0);
    FillGrid(-1);
    if (notify)
        Notify(L"Refresh", 0);
}

// The filler is not refitted here, so the caller has to do it afterwards, as UpdateLayoutButton
// does.
void DAPnlList::ShowOptionalColumn(int c, bool shown) {
    if (shown == shown_[c])
        return;
    if (!shown) {
        const int g = GridColumn(c);
        // The flag must change before ApplyColumnAttrs, which maps the remaining grid columns by
        // it. widths_ is left alone, so the column comes back with its old width.
        shown_[c] = false;
        m_grid->BeginBatch();
        m_grid->DeleteCols(g, 1);
        ApplyColumnAttrs();
        m_grid->EndBatch();
    } else {
        shown_[c] = true;
        const int g = GridColumn(c);
        m_grid->BeginBatch();
        m_grid->InsertCols(g, 1);
        m_grid->SetColLabelValue(g, util_.GetText(kDAColumnKeys[c]));
        ApplyColumnAttrs();
        int w = widths_[c] > 0 ? widths_[c] : daDefaultWidth(c);
        w = std::max(w, daHeadingWidth(m_grid, g));
        wxClientDC dc(m_grid);
        // The paper column is made wide enough for the longest of its choices, not just for the
        // values now in its cells.
        if (c == 11) {
            dc.SetFont(GetDialogFont(DialogWeight::Normal));
            for (const wxString& t : paperTexts_)
                w = std::max(w, dc.GetTextExtent(t).x + 8);
        }
        w = std::max(w, 10);
        widths_[c] = w;
        m_grid->SetColSize(g, w);
        // The inserted column is empty, so each cell is filled from its part. Showing value 8 does
        // not set the lock on the text, as only case 7 does, so that is done here.
        for (int r = 0; r < m_grid->GetNumberRows(); ++r) {
            ShowPartValue(r, c);
            if (c == 8)
                m_grid->SetReadOnly(
                    r, g, montage_->Part(r)->SeparatorKind() != DADocPart::kRegisterSheet);
        }
        m_grid->EndBatch();
    }
    m_grid->ForceRefresh();
    Layout();
}
