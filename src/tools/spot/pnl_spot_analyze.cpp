// The spot-colour tool's multicolour analysis page: the window, its page behaviour and commands.
#include "tools/spot/pnl_spot_analyze.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/spot_data.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "tools/spot/dlg_spot_exp_mrvlx.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/ink_name_text.h"
#include "toolui/report_list.h"
#include "toolui/screen_colour.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The function-local static is made on first use and shared by all pages of this class. While it
// holds no function it tests false, and ExportSelectedColours then shows the real dialog.
PnlSpotAnalyze::TableSeam& analyzeTableSeam() {
    static PnlSpotAnalyze::TableSeam seam;
    return seam;
}

// Image ids: Report, the measuring export, Reset (each with its disabled form); the sort marks.
constexpr int kAnalyzeReportImages[2] = {398, 399};
constexpr int kAnalyzeMeasureImages[2] = {412, 413};
constexpr int kAnalyzeResetImages[2] = {211, 241};
// Indexed by the sort order that InitControls puts into markerIndex: order 0 takes image 400,
// order 1 takes 402 and order 2 takes 401, so the ids must stay in this sequence.
constexpr int kAnalyzeSortImages[3] = {400, 402, 401};

// Null and a colour without an RGB value both end as the same light grey, so callers may pass a
// table entry without checking it first.
wxColour analyzeColourOf(const SColor* c) {
    double rgb[3] = {0.8, 0.8, 0.8};
    if (!c || !c->getRGB(rgb))
        return wxColour(192, 192, 192);
    return ScreenRgb(rgb);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlSpotAnalyze, RCSpotAnalyze)
    EVT_CHOICE(wxID_ANY, PnlSpotAnalyze::OnChoice)
    EVT_BUTTON(wxID_ANY, PnlSpotAnalyze::OnButton)
    EVT_CHECKBOX(wxID_ANY, PnlSpotAnalyze::OnButton)
    EVT_GRID_CELL_LEFT_CLICK(PnlSpotAnalyze::OnCellLeftClick)
    EVT_GRID_LABEL_LEFT_CLICK(PnlSpotAnalyze::OnLabelLeftClick)
    EVT_GRID_LABEL_RIGHT_CLICK(PnlSpotAnalyze::OnLabelRightClick)
    EVT_PAINT(PnlSpotAnalyze::OnPaint)
    EVT_SIZE(PnlSpotAnalyze::OnSize)
    EVT_MENU(wxID_ANY, PnlSpotAnalyze::OnMenu)
wxEND_EVENT_TABLE();
// clang-format on

void PnlSpotAnalyze::SetTableSeam(TableSeam seam) {
    // The new function replaces the old one for every page; setting an empty one brings the modal
    // dialog back.
    analyzeTableSeam() = std::move(seam);
}

// The model may be null: the page is then built with default settings, and the methods that need a
// model test for it before they act.
PnlSpotAnalyze::PnlSpotAnalyze(wxWindow* parent, SpotData* model)
    : RCSpotAnalyze(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      DialogCommon(nullptr), model_(model) {
    wxStaticText* const labels[kInkEntries] = {m_lblInk1, m_lblInk2,  m_lblInk3,  m_lblInk4,
                                               m_lblInk5, m_lblInk6,  m_lblInk7,  m_lblInk8,
                                               m_lblInk9, m_lblInk10, m_lblInk11, m_lblInk12};
    KVUIPercentCtrl* const entries[kInkEntries] = {m_pctInk1, m_pctInk2,  m_pctInk3,  m_pctInk4,
                                                   m_pctInk5, m_pctInk6,  m_pctInk7,  m_pctInk8,
                                                   m_pctInk9, m_pctInk10, m_pctInk11, m_pctInk12};
    // The arrays must be filled before InitControls runs, because it sets up the entries through
    // entries_. Index i stands for ink i of the profile's ink table from here on.
    std::copy(std::begin(labels), std::end(labels), labels_);
    std::copy(std::begin(entries), std::end(entries), entries_);
    InitControls();
    // The inks show once a profile says how many there are.
    for (int i = 0; i < kInkEntries; ++i) {
        // All entries start hidden, which founds a rule that ShowProfileAndInks relies on: the
        // shown entries are always an unbroken run from index 0.
        labels_[i]->Hide();
        entries_[i]->Hide();
    }
    Layout();
    // The grid's cells live in an inner window that receives the typed characters itself, so the
    // handler is bound there and not through the event table of the page.
    m_gridAnalysis->GetGridWindow()->Bind(wxEVT_CHAR, &PnlSpotAnalyze::OnGridChar, this);
}

PnlSpotAnalyze::~PnlSpotAnalyze() {
    // The grid is a child window and still exists in this body, since children go with the base
    // class. Unbinding here keeps a late key event from reaching a page that is half destroyed.
    m_gridAnalysis->GetGridWindow()->Unbind(wxEVT_CHAR, &PnlSpotAnalyze::OnGridChar, this);
    // The menu belongs to the page and to no menu bar. It stays null when it was never asked for,
    // and deleting null does nothing.
    delete headerMenu_;
}

DialogData* PnlSpotAnalyze::GetDialogData() {
    return model_;
}

bool PnlSpotAnalyze::WantsOwnTool() const {
    return model_ && model_->analysis().sources();
}

// Runs once, from the constructor, before any analysis is started. It sets what does not depend on
// the profile; ink count, recipe label and values follow in EnterPage.
void PnlSpotAnalyze::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    SetAppWxLabels({{m_lblProfile, "IDS_STAT_PRESS_PROF"},
                    {m_lblIntent, "IDS_CMM_RendInt", "IDS_Spot_Rend_Intent_Tip"},
                    {m_chkBPC, "IDS_CMM_BlackPtComp", "IDS_Spot_Black_Pt_Comp_Tip"},
                    {m_btnOptimize, "IDS_STAT_OPTIMIZE", "IDS_Spot_Optimize_Tip"},
                    {m_btnExport, "IDS_SPOT_EXPORT", "IDS_Spot_Export_Tip"},
                    {m_btnApply, "IDS_BUTT_APPLY", "IDS_Spot_MapApply_Tip"}},
                   normal);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_txtProfile, m_btnProfile, m_choiceIntent, m_choiceSeps})
        w->SetFont(normal);
    m_choiceSeps->SetToolTip(AppWxText("IDS_Spot_MCSeps_Tip"));

    // The grid: the ink letters of the recipe label stand above their values (fixed pitch).
    fixedFont_ = wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(),
                        wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    m_gridAnalysis->SetFont(normal);
    m_gridAnalysis->SetDefaultCellFont(normal);
    m_gridAnalysis->SetLabelFont(fixedFont_);
    m_gridAnalysis->SetColLabelValue(0, AppWxText("IDS_STAT_NAME"));
    m_gridAnalysis->SetColMinimalWidth(0, 100);
    m_gridAnalysis->SetSelectionMode(wxGrid::wxGridSelectRows);
    ScaleGridColLabelSize(m_gridAnalysis);
    // Whole rows are selected here, so the frame wxGrid draws around its cursor cell is turned
    // off, for writable and read-only cells alike.
    m_gridAnalysis->SetCellHighlightPenWidth(0);
    m_gridAnalysis->SetCellHighlightROPenWidth(0);
    auto* nameAttr = new wxGridCellAttr();
    nameAttr->SetReadOnly(true);
    nameAttr->SetFont(normal);
    // The grid takes over the attribute's reference, so it is not released here.
    m_gridAnalysis->SetColAttr(0, nameAttr);
    // The Lab column has to be in place before ColumnOfKind is asked for the later kinds, because
    // it moves them. With the other columns shown, recipe and difference stand at 1 and 2 without
    // it, and at 2 and 3 with it.
    if (HasColumn(kKindLab)) {
        m_gridAnalysis->InsertCols(1, 1);
        SetupColumn(1, kKindLab);
    }
    SetupColumn(ColumnOfKind(kKindRecipe), kKindRecipe);
    SetupColumn(ColumnOfKind(kKindDeltaE), kKindDeltaE);
    for (int i = 0; i < 3; ++i)
        m_gridAnalysis->markerImages[i] = LoadToolBitmap(kAnalyzeSortImages[i]);
    const int sort = model_ ? model_->analysis().sortOrder : 0;
    // Only the orders 1 and 2 carry a mark of their own; any other stored value falls back to
    // image 0, which also keeps the index within markerImages.
    m_gridAnalysis->markerIndex = sort == 1 || sort == 2 ? sort : 0;
    m_gridAnalysis->markedColumn = ColumnOfKind(kKindDeltaE);

    m_choiceIntent->Clear();
    for (const char* key :
         {"IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM", "IDS_CMM_PERCEPTUAL", "IDS_CMM_SATURATION"})
        m_choiceIntent->Append(AppWxText(key));
    m_choiceSeps->Clear();
    for (int n = 2; n <= 5; ++n)
        m_choiceSeps->Append(wxString::Format("%d", n));
    const int seps = model_ ? model_->analysis().maxInks : 4;
    // The list starts at 2, so the index is the number less 2: 4 inks select index 2, and a stored
    // 7 is clamped to 5 and selects index 3. OnChoice adds the 2 again.
    m_choiceSeps->SetSelection(std::clamp(seps, 2, 5) - 2);
    const wxSize sepsSize = m_choiceSeps->GetBestSize();
    m_choiceSeps->SetMinSize(
        wxSize(static_cast<int>(sepsSize.x * std::max(1.0, GetDisplayScale())), -1));
    for (int i = 0; i < kInkEntries; ++i) {
        // The entries work in percent with one decimal, while the colours hold components from 0
        // to 1. ShowEntries multiplies by 100 and OnEntryKillFocus divides by it.
        entries_[i]->SetRange(0, 100);
        entries_[i]->SetPrecision(1);
        entries_[i]->showSuffix = false;
        entries_[i]->SetFont(normal);
    }
    SetButtonBitmaps(m_btnReport, kAnalyzeReportImages[0], kAnalyzeReportImages[1],
                     "IDS_Spot_Report_Tip");
    SetButtonBitmaps(m_btnMeasure, kAnalyzeMeasureImages[0], kAnalyzeMeasureImages[1],
                     "IDS_Spot_MCExpMrvlx_Tip");
    SetButtonBitmaps(m_btnReset, kAnalyzeResetImages[0], kAnalyzeResetImages[1],
                     "IDS_Spot_MCReset_Tip");
    m_btnProfile->SetLabel("...");
}

// --- the page ---

bool PnlSpotAnalyze::EnterPage() {
    // Entering twice without leaving changes nothing, so a running analysis is not started anew
    // and the notifications are not registered a second time.
    if (entered_)
        return true;
    entered_ = true;
    // The analysis must be started before anything is shown, since the inks, the intent and the
    // grid rows below are all read from it.
    if (model_)
        model_->StartAnalysis();
    ShowProfileAndInks();
    const int intent = model_ ? model_->analysis().intent : 0;
    m_choiceIntent->SetSelection(std::clamp(intent, 0, 3));
    m_chkBPC->SetValue(model_ && model_->analysis().blackPointCompensation);
    // Index 0 is the absolute colorimetric intent, where black point compensation has no meaning.
    // The box keeps its value but cannot be changed until another intent is chosen.
    m_chkBPC->Enable(intent != 0);
    const int deltaE = ColumnOfKind(kKindDeltaE);
    SetColumnLabel(deltaE, kKindDeltaE);
    m_gridAnalysis->markedColumn = deltaE;
    UpdateValues();
    // The fit needs the width the grid has to fill, and only ApplyColumnWidths brings its result
    // to the grid, so the two calls belong together in this order.
    if (model_)
        model_->FitAnalysisColumns(GetGridFillColumnWidth(m_gridAnalysis, 0));
    ApplyColumnWidths();
    m_gridAnalysis->ForceRefresh();
    InvalidateBestSize();
    Layout();
    RegisterNotifications();
    return true;
}

// The counterpart of EnterPage: it does nothing on a page that was not entered, and it always lets
// the page go. The list selected_ is not assigned here; only the grid's own selection is cleared.
bool PnlSpotAnalyze::LeavePage() {
    if (!entered_)
        return true;
    entered_ = false;
    m_gridAnalysis->ClearSelection();
    if (model_) {
        model_->ReleaseAnalysis();
        if (model_->runContext())
            model_->runContext()->ClearMessageList();
    }
    StoreColumnWidths(-1, 0);
    UnregisterNotifications();
    return true;
}

// The full update, for when rows or results may have changed. The grid comes first because the
// entries and swatches that follow depend on the current row.
void PnlSpotAnalyze::UpdateValues() {
    RefreshGrid();
    ShowSelection();
}

void PnlSpotAnalyze::ShowSelection() {
    ShowEntries();
    ShowSwatch();
    DrawCompareSwatch();
    UpdateControls(ControlsUpdate::Partial);
}

// The argument is ignored, so a partial and a full update do the same. With nine rows selected and
// results at hand, everything but the measuring export is enabled, as that takes one to eight
// rows.
void PnlSpotAnalyze::UpdateControls(ControlsUpdate) {
    const bool document = model_ && model_->documentView();
    const bool result = model_ && model_->analysis().results();
    const size_t n = selected_.size();
    m_btnApply->Enable(document && result && n >= 1);
    m_btnReport->Enable(document && result);
    m_btnMeasure->Enable(document && n >= 1 && n <= 8);
    m_btnReset->Enable(document && n >= 1);
    m_btnOptimize->Enable(document && n >= 1);
    m_btnExport->Enable(document && n >= 1);
    m_btnProfile->Enable(document);
}

void PnlSpotAnalyze::UpdatePage(int delta, bool isCurrent) {
    // The present widths are stored before the fit computes new ones, so that the later
    // ApplyColumnWidths does not work from outdated values.
    StoreColumnWidths(-1, 0);
    if (model_)
        model_->FitAnalysisColumns(delta + GetGridFillColumnWidth(m_gridAnalysis, 0));
    ApplyColumnWidths();
    m_gridAnalysis->ForceRefresh();
    if (isCurrent) {
        // The preview is drawn again once the pending layout gave it its size.
        auto* redraw = new wxCommandEvent(wxEVT_BUTTON, kPreviewButton);
        redraw->SetEventObject(this);
        // The event queue takes ownership of the event, so it is not deleted here. It arrives in
        // OnButton, where its id leads to DrawCompareSwatch.
        GetEventHandler()->QueueEvent(redraw);
    }
    Refresh();
}

// --- the parts ---

void PnlSpotAnalyze::ShowProfilePath(const std::string& path) {
    KVUITextPathCtrl::SetFolder(m_txtProfile, path.c_str(), TextBuffer::Untouched);
    // Text set by the program must not count as typed: OnEntryKillFocus takes a modified path
    // field for a request to change the profile.
    m_txtProfile->SetModified(false);
    SetPathToolTip(m_txtProfile, path.c_str(), TextBuffer::Untouched);
}

// Brings path, recipe label and ink entries in line with the model's profile. It must run after
// every change of profile and before the values are shown, as ShowEntries fills entries without
// showing them.
void PnlSpotAnalyze::ShowProfileAndInks() {
    if (!model_)
        return;
    const std::string path = model_->GetSpotProfile();
    if (!path.empty()) {
        ShowProfilePath(path);
        m_lblProfile->SetToolTip(AppWxText("IDS_Spot_Out_Profile_Tip") + " - " +
                                 wxString::FromUTF8(model_->analysis().profileDescription()));
    }
    SetColumnLabel(ColumnOfKind(kKindRecipe), kKindRecipe);
    const SColTable* inks = model_->analysis().profileInks();
    // Without an ink table the count is 0, so the first loop does nothing and the second hides
    // every entry. A table of more than 12 inks shows its first 12.
    const int count = inks ? inks->getCount() : 0;
    bool shown = false;
    for (int j = 0; j < count && j < kInkEntries; ++j) {
        if (!labels_[j]->IsShown()) {
            labels_[j]->Show();
            entries_[j]->Show();
            shown = true;
        }
        const SColor* ink = inks->at(j);
        labels_[j]->SetBackgroundColour(analyzeColourOf(ink));
        labels_[j]->SetToolTip(InkNameText(ink ? ink->getName() : nullptr));
        labels_[j]->Refresh();
    }
    if (shown) {
        Layout();
        m_chkBPC->Refresh();
        m_bmpInput->Refresh();
    }
    // Going from 7 inks to 4 hides the entries 4 to 6 and stops at 7, the first one already
    // hidden. Stopping there is right only because shown entries have no gaps.
    for (int j = count; j < kInkEntries; ++j) {
        if (!labels_[j]->IsShown())
            break;
        labels_[j]->Hide();
        entries_[j]->Hide();
    }
    // The page's least size changed with the entries shown: its owner measures it anew.
    InvalidateBestSize();
    Layout();
}

// Fills the entries from the result colour of the current row, the last one selected. Without such
// a colour they are emptied, so that no recipe of an earlier row stays on view.
void PnlSpotAnalyze::ShowEntries() {
    const SColTable* inks = model_ ? model_->analysis().profileInks() : nullptr;
    if (!inks)
        return;
    const SColTable* results = model_->analysis().results();
    const int r = currentRow();
    const SColor* c = results && r >= 0 && r < results->getCount() ? results->at(r) : nullptr;
    for (int i = 0; i < inks->getCount() && i < kInkEntries; ++i) {
        // A component of 0.35 is shown as 35.0.
        if (c)
            entries_[i]->SetValue(c->getComponent(i) * 100, KVUIPercentCtrl::ValueKind::Absolute);
        else
            entries_[i]->ChangeValue(wxString());
        // Clearing the flag after each fill keeps the mere leaving of an entry from being taken as
        // an edit of the recipe.
        entries_[i]->SetModified(false);
    }
}

void PnlSpotAnalyze::ShowSwatch() {
    const SColTable* sources = model_ ? model_->analysis().sources() : nullptr;
    const int r = currentRow();
    // With no current row, or one beyond the table, the swatch takes the button face colour and so
    // looks empty.
    const wxColour colour = sources && r >= 0 && r < sources->getCount()
                                ? analyzeColourOf(sources->at(r))
                                : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    wxBitmap bitmap = m_bmpInput->GetBitmap();
    if (bitmap.IsOk())
        FillBitmapWithColour(bitmap, colour);
    else
        bitmap = MakeColourSwatchBitmap(16, 16, colour);
    m_bmpInput->SetBitmap(bitmap);
}

void PnlSpotAnalyze::DrawCompareSwatch() {
    const wxSize size = m_bmpPreview->GetSize();
    // Before the first layout the control may have no size, and a bitmap needs at least one pixel
    // each way, so 16 stands in.
    const int w = size.x < 1 ? 16 : size.x;
    const int h = size.y < 1 ? 16 : size.y;
    wxBitmap bitmap = m_bmpPreview->GetBitmap();
    if (!bitmap.IsOk() || bitmap.GetWidth() != w || bitmap.GetHeight() != h)
        bitmap = wxBitmap(w, h);
    {
        // The memory DC lives in a block of its own and lets go of the bitmap at its end, because
        // a bitmap should not be handed to a control while a DC still holds it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        const SColTable* spots = model_ ? model_->analysis().sources() : nullptr;
        const SColTable* results = model_ ? model_->analysis().results() : nullptr;
        const int r = currentRow();
        const SColor* a = spots && r >= 0 && r < spots->getCount() ? spots->at(r) : nullptr;
        const SColor* b = results && r >= 0 && r < results->getCount() ? results->at(r) : nullptr;
        // Both colours are needed for a comparison. If either is missing, the bitmap keeps just
        // the cleared background and the message list is not touched.
        if (a && b) {
            double labA[3] = {}, labB[3] = {}, rgbA[3] = {}, rgbB[3] = {};
            a->getLab(labA);
            b->getLab(labB);
            const bool okA = model_->LabToRGB(labA, rgbA);
            const bool okB = model_->LabToRGB(labB, rgbB);
            // Only the low 8 bits of the scaled channel count, as the colour takes them.
            auto colour = [](const double rgb[3]) {
                auto byte = [](double v) {
                    // The value is cut and not rounded: 0.5 gives 127.5 and becomes 127.
                    return static_cast<unsigned char>(static_cast<long>(v * 255.0) & 0xFF);
                };
                return wxColour(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255);
            };
            // Mitred corners: a round join would blend the halves' corners with the background.
            wxPen pen(colour(rgbA), 1, wxPENSTYLE_SOLID);
            pen.SetJoin(wxJOIN_MITER);
            dc.SetPen(pen);
            dc.SetBrush(wxBrush(colour(rgbA), wxBRUSHSTYLE_SOLID));
            dc.DrawRectangle(0, 0, w / 2, h);
            pen.SetColour(colour(rgbB));
            dc.SetPen(pen);
            dc.SetBrush(wxBrush(colour(rgbB), wxBRUSHSTYLE_SOLID));
            dc.DrawRectangle(w / 2, 0, w / 2, h);
            ToolRunContext* run = model_->runContext();
            if (ReportList* list = run ? run->reportList : nullptr) {
                // The warning this drew before goes while it stands last; one that another
                // operation put there stays.
                const int rows = list->GetRowCount();
                // If the list had 5 rows and the warning took 2, the record is 5 and 7. The
                // warning is removed only while the list still has 7 rows; a warning that added no
                // row leaves both numbers equal and is not looked for.
                if (!swatchWarning_.empty() && rows == swatchWarningTo_ &&
                    rows > swatchWarningFrom_) {
                    const std::wstring first = list->GetRowText(swatchWarningFrom_);
                    // A long warning may be spread over several rows, so the first row is compared
                    // with the beginning of the text and not with the whole.
                    if (!first.empty() && swatchWarning_.compare(0, first.size(), first) == 0)
                        list->RemoveLastIfLevel(kReportWarning);
                }
                // The record is dropped whether or not the warning was removed. Once other
                // messages have followed it, it belongs to the list's history and is not looked
                // for again.
                swatchWarning_.clear();
                swatchWarningFrom_ = swatchWarningTo_ = 0;
                if (!okA || !okB) {
                    // One warning covers both colours: when both are out of range, the spot colour
                    // is the one named.
                    const char* name = (!okA ? a : b)->getName();
                    const std::string line =
                        FormatWithText(AppText("IDS_MSG_RGBOutOfRange").c_str(), name ? name : "");
                    const int before = list->GetRowCount();
                    const wxString text = wxString::FromUTF8(line);
                    list->AddText(kReportWarning, text.wc_str(), ReportRepeat::Add);
                    swatchWarning_ = text.ToStdWstring();
                    swatchWarningFrom_ = before;
                    swatchWarningTo_ = list->GetRowCount();
                }
            }
        }
        dc.SelectObject(wxNullBitmap);
    }
    m_bmpPreview->SetBitmap(bitmap);
    m_bmpPreview->Refresh(true);
}

// Hands the page's selection to the model, whose commands work on marked rows. It must run right
// before such a command, as marks do not follow later changes of the selection.
void PnlSpotAnalyze::MarkSelectedRows() {
    if (!model_)
        return;
    // Old marks go first, or rows selected for an earlier command would be handled again.
    model_->ClearMarks();
    SColTable* results = model_->analysis().results();
    if (!results)
        return;
    // The index is tested before it is lowered, so the unsigned counter runs 2, 1, 0 for three
    // rows and the loop is skipped for none.
    for (size_t i = selected_.size(); i-- > 0;)
        if (SColor* c = results->at(selected_[i]))
            c->setOutput(kOutputProcess);
}

// The editor is given copies of the result colours, owned here and lent to the dialog by plain
// pointer. Rows without a result are left out, so the table may hold fewer colours than there are
// selected rows.
void PnlSpotAnalyze::ExportSelectedColours() {
    if (!model_)
        return;
    const int k = static_cast<int>(selected_.size());
    // A capacity of 0 makes the table's default of 10.
    auto copies = std::make_unique<SColTable>(k);
    const SColTable* results = model_->analysis().results();
    for (int i = 0; i < k && results; ++i)
        if (selected_[i] >= 0 && selected_[i] < results->getCount())
            if (const SColor* c = results->at(selected_[i]))
                copies->add(std::make_unique<SColor>(*c, false));
    auto* dialog = new DlgSpotCTable(this, model_, 3, 0, copies.get());
    if (const TableSeam& seam = analyzeTableSeam())
        seam(*dialog);
    else
        ShowModalDialog(dialog);
    // Destroy only schedules the deletion of a top-level window, so the dialog object outlives the
    // copies for a moment and must not use them once it has been closed.
    copies.reset();
    dialog->Destroy();
}

void PnlSpotAnalyze::ChoosePressProfiles() {
    if (!model_)
        return;
    const std::string typed = KVUITextPathCtrl::GetPath(m_txtProfile, TextBuffer::Untouched);
    std::string start = GetICCProfileFolder();
    if (!typed.empty())
        start = wxFileExists(wxString::FromUTF8(typed)) ? typed : start + typed;
    std::string folder = start, name;
    if (wxFileExists(wxString::FromUTF8(start))) {
        // For "/p/icc/a.icc" the chooser opens in "/p/icc" with "a.icc" preset. A start that is
        // neither file nor folder leaves the folder empty.
        const size_t cut = start.find_last_of('/');
        folder = cut == std::string::npos ? std::string() : start.substr(0, cut);
        name = cut == std::string::npos ? start : start.substr(cut + 1);
    } else if (!wxDirExists(wxString::FromUTF8(folder))) {
        folder.clear();
    }
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
    if (chooser.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(name), nullptr,
                               "IDS_Pref_TargetTitle", nullptr,
                               wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE) != wxID_OK)
        return;
    char** paths = nullptr;
    int count = 0;
    chooser.GetPaths(&paths, &count);
    std::vector<std::string> chosen;
    for (int i = 0; i < count; ++i) {
        if (paths[i] && *paths[i])
            chosen.emplace_back(paths[i]);
        // The caller owns the array and each string in it, so every string is freed, including the
        // empty ones that are not taken over.
        delete[] paths[i];
    }
    delete[] paths;
    if (chosen.empty())
        return;
    ShowBusyCursor(true);
    model_->ChoosePressProfile(chosen);
    ShowBusyCursor(false);
    // The inks come before the values, because the number of entries to fill depends on the new
    // profile.
    ShowProfileAndInks();
    m_gridAnalysis->ClearSelection();
    UpdateValues();
}

// --- commands ---

void PnlSpotAnalyze::OnButton(wxCommandEvent& event) {
    // An entry still being edited is committed first, so that the command works with the value on
    // screen. Everything read from the model below must therefore come after this line.
    CommitFocusedTextCtrl(this);
    if (!model_)
        return;
    const bool selected = model_->analysis().results() && !selected_.empty();
    switch (event.GetId()) {
    case kPreviewButton:
        DrawCompareSwatch();
        break;
    case 3541:
        ChoosePressProfiles();
        break;
    case 3543:
        ShowBusyCursor(true);
        model_->SetBlackPointCompensation(m_chkBPC->GetValue());
        ShowBusyCursor(false);
        UpdateValues();
        break;
    case 3544: {
        // The page does not listen while the report is made, and it listens again whether or not
        // the report succeeded. Only a successful one minimises the palette.
        UnregisterNotifications();
        const bool ok = model_->ReportMulticolor(HasColumn(kKindLab) ? SpotData::LabValues::Listed
                                                                     : SpotData::LabValues::Left);
        RegisterNotifications();
        if (ok)
            if (auto* palette = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)))
                IconizeToolMain(palette, PaletteState::Minimised);
        break;
    }
    case 3545:
        if (selected) {
            MarkSelectedRows();
            DlgSpotExpMrvlx dialog(this, model_);
        }
        break;
    case 3546:
    case 3548:
    case 3550:
        if (!selected)
            break;
        // The three commands share their frame: the marks tell the model which rows to work on,
        // and the values are shown anew afterwards because recipes and differences may have
        // changed.
        MarkSelectedRows();
        ShowBusyCursor(true);
        if (event.GetId() == 3546) {
            model_->ResetMulticolor(MulticolorAnalysis::Rows::Marked);
        } else if (event.GetId() == 3548) {
            model_->OptimizeMulticolor(MulticolorAnalysis::Rows::Marked);
        } else {
            model_->ApplyMulticolor();
            m_gridAnalysis->ClearSelection();
        }
        ShowBusyCursor(false);
        UpdateValues();
        break;
    case 3549:
        ExportSelectedColours();
        break;
    default:
        break;
    }
}

void PnlSpotAnalyze::OnChoice(wxCommandEvent& event) {
    event.Skip();
    if (!model_)
        return;
    if (event.GetId() == 3542) {
        ShowBusyCursor(true);
        // No selection is reported as -1 and is taken as the first intent.
        model_->SetRenderingIntent(std::max(m_choiceIntent->GetSelection(), 0));
        ShowBusyCursor(false);
        UpdateValues();
        // Read back from the model, so the box follows the intent actually in force there.
        m_chkBPC->Enable(model_->analysis().intent != 0);
    } else if (event.GetId() == 3547) {
        const int at = m_choiceSeps->GetSelection();
        model_->SetSeparations(at < 0 ? 2 : at + 2);
        UpdateValues();
    }
}

// Takes over what was typed, either a profile path or one ink's value, when its field loses focus.
// Unmodified fields are passed over, so moving through the page computes nothing.
void PnlSpotAnalyze::OnEntryKillFocus(wxFocusEvent& event) {
    event.Skip();
    if (!model_)
        return;
    wxObject* source = event.GetEventObject();
    if (source == m_txtProfile) {
        if (!m_txtProfile->IsModified())
            return;
        const std::string typed = KVUITextPathCtrl::GetPath(m_txtProfile, TextBuffer::Untouched);
        const std::string old = model_->GetSpotProfile();
        if (typed == old)
            return;
        if (wxFileExists(wxString::FromUTF8(typed)) &&
            model_->SetPressProfile(typed.c_str(), SpotData::ProfileMessages::Shown)) {
            ShowProfileAndInks();
            m_gridAnalysis->ClearSelection();
            UpdateValues();
        } else {
            // Only a profile the model could use replaces the current one.
            if (!old.empty() && model_->analysis().profilePath() != old)
                model_->SetPressProfile(old.c_str(), SpotData::ProfileMessages::Quiet);
            ShowProfilePath(old);
        }
        return;
    }
    int k = -1;
    for (int i = 0; i < kInkEntries; ++i)
        if (source == entries_[i])
            k = i;
    if (k < 0 || !entries_[k]->IsModified())
        return;
    ShowBusyCursor(true);
    const double value = std::clamp(entries_[k]->GetAbsoluteValue(), 0.0, 100.0);
    const int r = currentRow();
    const SColTable* inks = model_->analysis().profileInks();
    SColTable* results = model_->analysis().results();
    SColor* c = results && r >= 0 && r < results->getCount() ? results->at(r) : nullptr;
    if (c && inks && k < inks->getCount()) {
        // The setters take a whole recipe, so the other inks are copied from the present colour.
        // Typing 35 for the second ink changes values[1] to 0.35 and leaves the rest alone.
        double values[SColor::kMaxComponents] = {};
        for (int i = 0; i < inks->getCount() && i < SColor::kMaxComponents; ++i)
            values[i] = c->getComponent(i);
        values[k] = value / 100;
        if (model_->analysis().isCMYKOutput())
            c->setCMYK(values);
        else
            c->setDevN(values, inks);
        // The row must be recomputed before its difference and the preview are shown, or both
        // would still belong to the old recipe.
        model_->RecomputeRows(r, r);
        ShowRecipe(r);
        ShowDeltaE(r);
        DrawCompareSwatch();
        entries_[k]->SetModified(false);
    } else {
        // Without a result colour to receive the value, the entry is emptied again instead of
        // showing a number that applies to nothing.
        entries_[k]->ChangeValue(wxString());
    }
    ShowBusyCursor(false);
}

void PnlSpotAnalyze::OnPaint(wxPaintEvent&) {
    // The paint DC must be created even when nothing is drawn, since on Windows it is what marks
    // the area as painted; without it paint events would keep coming.
    wxPaintDC dc(this);
    if (!m_choiceSeps->IsShown() || !m_btnOptimize->IsShown())
        return;
    const wxPoint seps = m_choiceSeps->GetPosition();
    const wxRect button = m_btnOptimize->GetRect();
    // The frame encloses the separations choice and the Optimize button with a margin of 5. With
    // the choice at x 100 and a button at 180 that is 80 wide, x0 is 95, w is 170 and x1 is 265,
    // which is 5 past the button's right edge.
    const int x0 = seps.x - 5, y0 = button.y - 5;
    const int w = button.x + button.width - seps.x + 10, h = button.height + 10;
    const int x1 = x0 + w, y1 = y0 + h;
    dc.SetBrush(dc.GetBackground());
    dc.SetPen(wxPen(wxColour(112, 112, 112), 1));
    dc.DrawRoundedRectangle(x0, y0, w, h, 3);
    dc.SetPen(wxPen(wxColour(143, 143, 143), 1));
    // Pairs of two-pixel strokes in a lighter grey cross at each of the four corners and soften
    // the rounding of the frame.
    dc.DrawLine(x0, y0 + 1, x0 + 2, y0 + 1);
    dc.DrawLine(x0 + 1, y0, x0 + 1, y0 + 2);
    dc.DrawLine(x1 - 2, y0, x1 - 2, y0 + 2);
    dc.DrawLine(x1 - 2, y0 + 1, x1, y0 + 1);
    dc.DrawLine(x0, y1 - 2, x0 + 2, y1 - 2);
    dc.DrawLine(x0 + 1, y1 - 2, x0 + 1, y1);
    dc.DrawLine(x1 - 2, y1 - 2, x1, y1 - 2);
    dc.DrawLine(x1 - 2, y1 - 2, x1 - 2, y1);
}

void PnlSpotAnalyze::OnSize(wxSizeEvent& event) {
    // The frame follows the position of the controls, so the whole page is repainted; a partial
    // repaint could leave pieces of the old frame. Skipping the event lets the normal layout still
    // take place.
    Refresh();
    event.Skip();
}
