/*
 * Runs the panel that previews, checks and carries out the replacement of marks by the records of
 * a data source. SetManager binds the page's manager and sets up ranges, grid and buttons; the
 * input handlers then keep the first, last, per-file and preview records consistent and pass the
 * chosen record on through SelectRecord. The panel counts records from 1, while manager and mark
 * set count from 0, so calls to them subtract 1. A button press first commits open edits in
 * beforeRun, then runs Check, Apply or, in device mode, Correct, which write their results to the
 * message list. RestoreColumnSizes and SaveLayout carry the layout from one session to the next
 * through the preferences.
 */
#include "barcode_editor/dlg_vdp_replace.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include <wx/dcclient.h>
#include <wx/splitter.h>
#include <wx/utils.h>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/fp_string_table.h"
#include "base/preferences.h"
#include "base/text_convert.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/pdf_forms_list.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/progress_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// The record messages of Check by severity, each code under its heading, in this order.
const std::pair<uint16_t, const char*> kReplaceCheckHeadings[] = {
    {1831, "IDS_BC_REPLACER_INVALID"}, {53, "IDS_FILE_OPEN_ERR"},
    {1843, "IDS_BC_CHARSET_MISMATCH"}, {1832, "IDS_BC_REPLACER_CLIPPED"},
    {1833, "IDS_BC_REPLACER_CLIPPEDW"}, {1834, "IDS_BC_REPLACER_CLIPPEDH"},
    {1835, "IDS_BC_REPLACER_SYMBOL_SIZE"}};
// The verification system's refusals, each code under its heading.
const std::pair<uint16_t, const char*> kReplaceQarnHeadings[] = {
    {1839, "IDS_BC_DATA_QARNERR"}, {1840, "IDS_BC_TEXT_QARNERR"},
    {1841, "IDS_BC_TRFM_QARNERR"}, {1842, "IDS_BC_IMAG_QARNERR"}};

// The stored value; false when the key was missing (it is stored as 0 then).
bool replaceReadInt(const wchar_t* key, int* value) {
    PREFInt element;
    // Init ties the element to its key and has to come before Get; its result tells a missing key
    // from a stored 0.
    const bool had = element.Init(key, Preferences::Instance());
    *value = element.Get();
    return had;
}

void replaceStoreInt(const wchar_t* key, int value) {
    PREFInt element;
    element.Init(key, Preferences::Instance());
    element.Set(value);
}

// A property-table text used as a format with one text argument, checked against it.
wxString replaceFormattedText(const char* key, const char* argument) {
    const std::string format = wideToUtf8(QVXProperties::Instance().GetString(key));
    return wxString::FromUTF8(FormatWithText(format.c_str(), argument));
}

// A nonzero editor flag switches the panel to device mode: the second button corrects marks
// instead of creating files, and Check prepares the set in verification mode.
bool replaceDevice() {
    return QVXSystem::Instance().GetEditorFlag() != 0;
}

} // namespace

// Builds the look of the panel, the message context and the event bindings. The notify target may
// be null, so it is tested before each event is sent.
DlgVDPReplace::DlgVDPReplace(wxWindow* parent, GEVNotify* notify)
    : RCReplace(parent), notify_(notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    const std::pair<wxWindow*, const char*> labels[] = {
        {m_labelFirst, "IDS_DLG_FIRSTRECORD"},       {m_labelLast, "IDS_DLG_LASTRECORD"},
        {m_labelPerFile, "IDS_DLG_MAXRECORDPERFILE"}, {m_checkPreview, "IDS_DLG_RECORD_PREVIEW"},
        {m_checkCutStack, "IDS_DLG_CUTANDSTACK"},    {m_checkOpenResults, "IDS_DLG_OPENINACROBAT"},
        {m_labelFile, "IDS_DLG_PLACEHOLDER_FILE"}};
    for (const auto& [w, key] : labels) {
        w->SetLabel(util_.GetText(key));
        // GTK measures a check box in its new font only at its next style update: its least
        // width is the box and gap as measured now plus the label in the bold font.
        const int box = dynamic_cast<wxCheckBox*>(w)
                            ? w->GetBestSize().x - w->GetTextExtent(w->GetLabel()).x
                            : -1;
        w->SetFont(bold);
        if (box >= 0)
            w->SetMinSize(wxSize(box + w->GetTextExtent(w->GetLabel()).x, -1));
    }
    for (wxWindow* w : {static_cast<wxWindow*>(m_pathFile), static_cast<wxWindow*>(m_first),
                        static_cast<wxWindow*>(m_last), static_cast<wxWindow*>(m_perFile),
                        static_cast<wxWindow*>(m_previewRecord),
                        static_cast<wxWindow*>(m_buttonCheck),
                        static_cast<wxWindow*>(m_buttonApply), static_cast<wxWindow*>(m_gridMarks),
                        static_cast<wxWindow*>(m_listMessages)})
        w->SetFont(normal);
    m_buttonCheck->SetLabel(util_.GetText("IDS_DLG_CHECK"));
    util_.SetToolTip(m_buttonCheck, "IDS_TT_VDP_CHECK");
    UpdateDeviceState();
    m_first->SetValue(1);

    m_gridMarks->SetLabelFont(normal);
    m_gridMarks->SetColLabelValue(0, util_.GetText("IDS_DLG_IDENTIFIER"));
    m_gridMarks->SetColLabelValue(1, util_.GetText("IDS_DLG_REPLACEMENT"));
    m_gridMarks->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_gridMarks->SetCellHighlightPenWidth(0);
    m_gridMarks->SetCellHighlightROPenWidth(0);
    DialogWxBasic::ScaleGridColLabelSize(m_gridMarks);
    // The grid takes over both column attributes with SetColAttr, so they are not deleted here.
    auto* identifiers = new wxGridCellAttr;
    identifiers->SetReadOnly(true);
    identifiers->SetFont(normal);
    m_gridMarks->SetColAttr(0, identifiers);
    auto* replacements = new wxGridCellAttr;
    replacements->SetFont(normal);
    m_gridMarks->SetColAttr(1, replacements);

    // The context gets plain pointers to the report list and the progress control, while this
    // dialog owns both. The destructor therefore resets these pointers before the members are
    // destroyed.
    context_ = std::make_unique<ToolRunContext>(GetStringTable());
    messages_ = std::make_unique<ReportWxList>(m_listMessages);
    progress_ = std::make_unique<ProgressWxCtrl>(this, ProgressWxCtrl::GaugeWindow::Below,
                                                 ProgressWxCtrl::InlineGauge::None,
                                                 ProgressWxCtrl::DialogFit::Kept);
    progress_->AddSpacer(8, ProgressWxCtrl::RowEnd::Start);
    progress_->AddSpacer(5, ProgressWxCtrl::RowEnd::End);
    context_->reportList = messages_.get();
    context_->progressCtrl = progress_.get();
    m_listMessages->SetFont(normal);
    m_listMessages->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT);

    int open = 0;
    // A missing key leaves 0 here, so the box starts unchecked; a stored 1 is what checks it.
    replaceReadInt(L"BCReplaceOpenInAcrobat", &open);
    m_checkOpenResults->SetValue(open == 1);

    // The panes' least heights, never below what their controls need.
    m_upperPanel->SetMinSize(wxSize(-1, std::max(360, m_upperPanel->GetSizer()->GetMinSize().y)));
    m_lowerPanel->SetMinSize(wxSize(-1, std::max(80, m_lowerPanel->GetSizer()->GetMinSize().y)));
    Fit();

    Bind(wxEVT_BUTTON, &DlgVDPReplace::OnButton, this, m_buttonCheck->GetId());
    Bind(wxEVT_BUTTON, &DlgVDPReplace::OnButton, this, m_buttonApply->GetId());
    Bind(wxEVT_CHECKBOX, &DlgVDPReplace::OnCheck, this, m_checkPreview->GetId());
    Bind(wxEVT_CHECKBOX, &DlgVDPReplace::OnCheck, this, m_checkCutStack->GetId());
    m_gridMarks->Bind(wxEVT_GRID_CELL_CHANGED, &DlgVDPReplace::OnCellChanged, this);
    m_spinPreview->Bind(wxEVT_SPIN_DOWN, &DlgVDPReplace::OnSpinDown, this);
    m_spinPreview->Bind(wxEVT_SPIN_UP, &DlgVDPReplace::OnSpinUp, this);
    m_listMessages->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgVDPReplace::OnMessageSelected, this);
    // Mouse motion over the cells goes to the grid's inner cell window and not to the grid itself,
    // so the tooltip handler is bound there.
    m_gridMarks->GetGridWindow()->Bind(wxEVT_MOTION, &DlgVDPReplace::OnGridMotion, this);
    // Notes that the motion handler is attached. SaveLayout clears the flag when it detaches the
    // handler, so that the destructor does not detach it a second time.
    bound_ = true;
}

// The cell window still exists while this runs, so the motion handler is detached unless
// SaveLayout has already done it.
DlgVDPReplace::~DlgVDPReplace() {
    if (bound_)
        m_gridMarks->GetGridWindow()->Unbind(wxEVT_MOTION, &DlgVDPReplace::OnGridMotion, this);
    context_->reportList = nullptr;
    context_->progressCtrl = nullptr;
}

// The set the panel shows and works on: that of slot 0 if there is one, otherwise the page's own.
// It is null without a manager, and callers test for that.
VDPMarkSet* DlgVDPReplace::markSet() const {
    if (!manager_)
        return nullptr;
    return manager_->slotSet(0) ? manager_->slotSet(0) : manager_->markSet();
}

// Slots count from 0, so a highest slot of 3 means 4 records on a sheet. Without a manager the
// answer is 1, which keeps the division in spin valid.
int DlgVDPReplace::recordsPerSheet() const {
    return manager_ ? manager_->GetMaxNUpSlot(BarcodePDFManager::Barcodes::All) + 1 : 1;
}

int DlgVDPReplace::GetSashPosition() const {
    return m_splitter ? m_splitter->GetSashPosition() : 0;
}

void DlgVDPReplace::UpdateDeviceState() {
    const bool device = replaceDevice();
    m_buttonApply->SetLabel(util_.GetText(device ? "IDS_PDFR_GENUI_CORRECT" : "IDS_BUTT_CREATE"));
    util_.SetToolTip(m_buttonApply, device ? "IDS_TT_VDP_CORRECT" : "IDS_TT_VDP_APPLY");
    // Correct opens no result files, so the choice has no effect in device mode.
    m_checkOpenResults->Enable(!device);
}

// The inner maximums keep each range from being empty or reversed: with no records the first and
// last fields allow just 1 to 1. The preview stays between the first and last record.
void DlgVDPReplace::setRanges() {
    const int n = std::max(knownCount_, 1);
    m_first->SetRange(1, n);
    m_last->SetRange(1, n);
    m_perFile->SetRange(1, std::max(1, last_ - first_ + 1));
    m_previewRecord->SetRange(first_, std::max(first_, last_));
    m_spinPreview->SetRange(first_, std::max(first_, last_));
}

// Binds a manager, or none. Path and preview number are refreshed on each call, but range, grid
// and messages are rebuilt only when the manager or its record count differs, so a repeated call
// keeps what the user entered.
void DlgVDPReplace::SetManager(BarcodePDFManager* manager, CsvFile) {
    VDPMarkSet* set = manager ? (manager->slotSet(0) ? manager->slotSet(0) : manager->markSet())
                              : nullptr;
    if (set && replaceDevice()) {
        set->clearDelimiters();
        // The page's own set is cleared as well, but not twice when it is the same object as the
        // one chosen above.
        if (manager->markSet() && manager->markSet() != set)
            manager->markSet()->clearDelimiters();
    }
    const int n = manager ? manager->GetRecordCount() : 0;
    const int current = set ? set->getPreviewRecord() : -1;
    // The set gives the record from 0 and a negative value for no preview: 4 is shown as 5, and -1
    // as 1.
    preview_ = current >= 0 ? current + 1 : 1;
    m_previewRecord->SetValue(preview_);
    if (set) {
        // The first source path wins; the second is used when the first is empty.
        const FilePath& file =
            set->getSourcePath(0).empty() ? set->getSourcePath(1) : set->getSourcePath(0);
        if (!file.empty()) {
            KVUITextPathCtrl::SetPath(m_pathFile, file.getUtf8().c_str(), TextBuffer::Untouched);
            // Puts the end of a long path, with the file name, into view.
            m_pathFile->SetInsertionPointEnd();
        }
    }
    if (manager != manager_ || n != knownCount_) {
        manager_ = manager;
        if (manager_ && manager_->UpdateMarkSets() && manager_->HasRecord() && notify_)
            notify_->Event(L"UpdateBarcodePreview", 0, 0, 0);
        // Fetched again, since the pointer above was taken before UpdateMarkSets ran.
        set = markSet();
        m_checkCutStack->SetValue(set && set->getCutAndStack());
        m_checkPreview->SetValue(set && set->getPreviewRecord() >= 0);
        first_ = 1;
        last_ = manager_ ? std::max(1, manager_->GetLastRecord()) : 1;
        perFile_ = last_;
        m_first->SetValue(first_);
        m_last->SetValue(last_);
        m_perFile->SetValue(perFile_);
        // The preview number may come from a larger set of records. With 20 records now and a
        // preview of 35 it becomes 20.
        if (preview_ > last_ || preview_ < first_) {
            preview_ = preview_ > last_ ? last_ : first_;
            m_previewRecord->SetValue(preview_);
        }
        knownCount_ = n;
        setRanges();
        FillGrid(-1);
        updateControlStates();
        // The listed messages belong to the former manager or record count.
        messages_->Clear();
    }
    m_spinPreview->SetValue(preview_);
}

// Checking and creating need at least one mark or more than one record. Cut and stack needs a
// sheet that holds several records, as the order is otherwise the same.
void DlgVDPReplace::updateControlStates() {
    VDPMarkSet* set = markSet();
    const bool hasData = (set && set->count() > 0) || last_ > 1;
    m_buttonCheck->Enable(hasData);
    m_buttonApply->Enable(hasData);
    m_checkCutStack->Enable(recordsPerSheet() > 1);
    // The panel is laid out again only when the visibility changes; the label stands for the path
    // field too, as both are shown and hidden together.
    if (m_labelFile->IsShown() != hasData) {
        m_labelFile->Show(hasData);
        m_pathFile->Show(hasData);
        m_upperPanel->Layout();
    }
}

// Shows the marks' names and replacements. A row of -1 clears and refills the whole grid; another
// number refreshes that row alone, as OnCellChanged does after an edit.
void DlgVDPReplace::FillGrid(int row) {
    VDPMarkSet* set = markSet();
    const int count = set ? set->count() : 0;
    wxGrid* grid = m_gridMarks;
    if (row == -1) {
        grid->ClearSelection();
        grid->ClearGrid();
    }
    // Grid rows and marks must match one to one, because OnCellChanged uses the row number as the
    // index of the mark.
    if (grid->GetNumberRows() < count)
        grid->AppendRows(count - grid->GetNumberRows());
    else if (grid->GetNumberRows() > count)
        grid->DeleteRows(count, grid->GetNumberRows() - count);
    const int defaultHeight = grid->GetDefaultRowSize();
    for (int r = 0; r < count; ++r) {
        if (row >= 0 && r != row)
            continue;
        const VDPMark* mark = set->at(r);
        const wxString replacement(mark->valueW() ? mark->valueW() : L"");
        grid->SetCellValue(r, 0, mark->nameW() ? mark->nameW() : L"");
        grid->SetCellValue(r, 1, replacement.empty() ? wxString(" ") : replacement);
        // A mark that takes no value of its own stays visible, but its replacement cannot be
        // edited.
        grid->SetReadOnly(r, 1, !mark->acceptsValue());
        // The height follows the line feeds: none gives one row height, one gives two and two give
        // three. From three on it is as many heights as there are feeds, so three feeds also give
        // three.
        const int feeds = int(replacement.Freq('\n'));
        const int height = feeds == 0   ? defaultHeight
                           : feeds <= 2 ? (feeds + 1) * defaultHeight
                                        : feeds * defaultHeight;
        if (grid->GetRowSize(r) != height || height != defaultHeight) {
            grid->SetRowSize(r, height);
            grid->SetCellAlignment(r, 0, wxALIGN_LEFT, feeds ? wxALIGN_TOP : wxALIGN_CENTRE);
        }
    }
    // The replacement column takes the width the identifiers leave, unless that is 30 pixels or
    // less; then it keeps its width.
    const int fill = DialogWxBasic::GetGridFillColumnWidth(grid, 0);
    if (fill - grid->GetColSize(0) > 30)
        grid->SetColSize(1, fill - grid->GetColSize(0));
}

// Applies the stored layout and therefore needs the dialog at its real size. A missing identifier
// width, or one of 20 or less, becomes half the grid, and half is also the upper limit: with 400
// available, a stored 260 gives 200 for each column.
void DlgVDPReplace::RestoreColumnSizes() {
    const int w = DialogWxBasic::GetGridFillColumnWidth(m_gridMarks, 0);
    int identifier = 0;
    if (!replaceReadInt(L"BCReplaceColSize_1", &identifier) || identifier <= 20)
        identifier = w / 2;
    identifier = std::min(w / 2, identifier);
    if (identifier > 0)
        m_gridMarks->SetColSize(0, identifier);
    if (w - identifier > 0)
        m_gridMarks->SetColSize(1, w - identifier);
    const int client = GetClientSize().y;
    const int lowerMin = m_lowerPanel->GetMinSize().y, upperMin = m_upperPanel->GetMinSize().y;
    int sash = 0;
    // The outer minimum is applied last, so the lower pane keeps its least height when the window
    // is too small for both.
    if (replaceReadInt(L"BCReplaceSplit", &sash))
        sash = std::min(std::max(sash, upperMin), client - lowerMin);
    else
        sash = (m_gridMarks->GetPosition().y + client) / 2;
    m_splitter->SetSashPosition(sash, true);
    // Read back because the splitter may adjust the position it was given.
    sash_ = m_splitter->GetSashPosition();
    // Bound only now, so that sash changes during the setup above do not reach sash_.
    m_splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &DlgVDPReplace::OnSashChanged, this);
}

// Detaches the sash handler first, so that later movements of the splitter, as when the window
// closes, no longer alter the position to be stored.
void DlgVDPReplace::SaveLayout() {
    m_splitter->Unbind(wxEVT_SPLITTER_SASH_POS_CHANGED, &DlgVDPReplace::OnSashChanged, this);
    if (bound_) {
        m_gridMarks->GetGridWindow()->Unbind(wxEVT_MOTION, &DlgVDPReplace::OnGridMotion, this);
        bound_ = false;
    }
    replaceStoreInt(L"BCReplaceOpenInAcrobat", m_checkOpenResults->GetValue() ? 1 : 0);
    replaceStoreInt(L"BCReplaceColSize_1", m_gridMarks->GetColSize(0));
    // A negative sash_ means that no position has been noted; the splitter's current one is stored
    // instead.
    replaceStoreInt(L"BCReplaceSplit", sash_ >= 0 ? sash_ : m_splitter->GetSashPosition());
}

void DlgVDPReplace::OnSashChanged(wxSplitterEvent& event) {
    sash_ = event.GetSashPosition();
    event.Skip();
}

// Adapts sash and columns to a size change. It adds dx and dy to the present sizes, so it must be
// called before the dialog takes its new size.
void DlgVDPReplace::ResizeBy(int dx, int dy) {
    const int lowerMin = m_lowerPanel->GetMinSize().y;
    // Shrinking moves the sash up only when the lower pane would lose its least height. With a
    // client height of 600, dy of -100 and a least height of 80 the limit is 420, so a sash at 450
    // moves to 420 and one at 300 stays.
    if (dy < 0 && GetClientSize().y + dy - lowerMin < sash_) {
        sash_ = GetClientSize().y + dy - lowerMin;
        m_splitter->SetSashPosition(sash_, true);
    }
    if (dx == 0)
        return;
    const int fill = DialogWxBasic::GetGridFillColumnWidth(m_gridMarks, 0);
    if (fill > 0) {
        // The identifiers keep their share of the width: 160 of 400 becomes 200 when dx is 100,
        // and the replacements get the other 300.
        const int identifier = int(double(m_gridMarks->GetColSize(0)) * (fill + dx) / fill);
        if (identifier > 0)
            m_gridMarks->SetColSize(0, identifier);
        if (fill + dx - m_gridMarks->GetColSize(0) > 20)
            m_gridMarks->SetColSize(1, fill + dx - m_gridMarks->GetColSize(0));
    }
}

// Takes the record counted from 0. HasRecord must be asked before SetRecord, since it tells
// whether a preview was on. If it was not, the record is set and then reset to -1, so the preview
// stays off and no event is sent.
void DlgVDPReplace::SelectRecord(int record) {
    if (!manager_)
        return;
    const bool previewing = manager_->HasRecord();
    manager_->SetRecord(record);
    if (!previewing) {
        manager_->SetRecord(-1);
        return;
    }
    if (notify_)
        notify_->Event(L"UpdateBarcode", 0, 0, 0);
}

// Takes the record counted from 1. The record is selected before the grid is filled, so that
// FillGrid reads the marks after the change.
void DlgVDPReplace::moveToPreview(int record) {
    preview_ = record;
    SelectRecord(record - 1);
    m_previewRecord->SetValue(record);
    m_spinPreview->SetValue(record);
    FillGrid(-1);
}

// Takes over a number field when it loses the focus and adjusts the fields that depend on it. Skip
// comes first so that the control still gets its own focus handling on the early returns too.
void DlgVDPReplace::OnTextEvent(wxFocusEvent& event) {
    event.Skip();
    if (!manager_)
        return;
    const int id = event.GetId();
    const int S = recordsPerSheet();
    if (id == m_first->GetId()) {
        const int v = m_first->GetValue();
        // INT_MIN is treated as no usable number, here and for the other fields: the stored values
        // stay as they are.
        if (v == INT_MIN)
            return;
        first_ = v;
        // The first record on the sheet that holds v. With 4 records per sheet and v = 6 this is 4
        // * (5 / 4) + 1 = 5. The preview and per-file limits start from it, while first_ keeps the
        // 6.
        const int d = S * ((v - 1) / S) + 1;
        if (d > last_) {
            last_ = d;
            m_last->SetValue(last_);
        }
        perFile_ = last_ - d + 1;
        m_perFile->SetValue(perFile_);
        m_perFile->SetRange(1, last_ - d + 1);
        m_previewRecord->SetRange(d, last_);
        m_spinPreview->SetRange(d, last_);
        if (preview_ < d)
            moveToPreview(d);
    } else if (id == m_last->GetId()) {
        const int v = m_last->GetValue();
        if (v == INT_MIN)
            return;
        // The last record cannot go below the first; the field is rewritten to show the value
        // really used.
        last_ = std::max(v, first_);
        m_last->SetValue(last_);
        perFile_ = last_ - first_ + 1;
        m_perFile->SetValue(perFile_);
        m_perFile->SetRange(1, perFile_);
        m_previewRecord->SetRange(first_, last_);
        m_spinPreview->SetRange(first_, last_);
        // The manager needs the new end too: SetManager and OnMessageSelected read it back from
        // there.
        manager_->SetLastRecord(last_);
        if (preview_ > last_)
            moveToPreview(last_);
    } else if (id == m_perFile->GetId()) {
        const int v = m_perFile->GetValue();
        if (v == INT_MIN)
            return;
        // Limited to the size of the range: with records 5 to 10 an entry of 9 becomes 6.
        perFile_ = std::max(1, std::min(v, last_ - first_ + 1));
        m_perFile->SetValue(perFile_);
    } else if (id == m_previewRecord->GetId()) {
        const int v = m_previewRecord->GetValue();
        if (v == INT_MIN)
            return;
        moveToPreview(v);
    }
}

// Steps the preview by whole sheets, or by single records with cut and stack, where neighbouring
// records do not share a sheet. It lands on the first record of a sheet: with 4 per sheet, 6 goes
// up to 9 and down to 1.
void DlgVDPReplace::spin(SpinStep spinStep) {
    // A number still being typed is taken over first, as it can change the preview record and the
    // limits used below.
    DialogWxBasic::CommitFocusedTextCtrl(this);
    const int step = m_checkCutStack->GetValue() ? 1 : recordsPerSheet();
    const int base = (preview_ - 1) / step;
    const int n = step * (spinStep == SpinStep::Up ? base + 1 : base - 1);
    // A step past either end is dropped and not clipped. From record 1 with 4 per sheet, down
    // gives n = -4, which is below the range, and nothing changes.
    if (n + 1 < m_spinPreview->GetMin() || n + 1 > m_spinPreview->GetMax())
        return;
    preview_ = n + 1;
    SelectRecord(n);
    FillGrid(-1);
    m_previewRecord->SetValue(preview_);
    m_previewRecord->SelectAll();
    m_spinPreview->SetValue(preview_);
}

void DlgVDPReplace::OnSpinDown(wxSpinEvent& event) {
    spin(SpinStep::Down);
    event.Skip();
}

void DlgVDPReplace::OnSpinUp(wxSpinEvent& event) {
    spin(SpinStep::Up);
    event.Skip();
}

// Switches the preview or the cut and stack order. For the preview it calls SetRecord directly,
// because SelectRecord would turn the record off again while no preview is on.
void DlgVDPReplace::OnCheck(wxCommandEvent& event) {
    event.Skip();
    if (!manager_)
        return;
    if (event.GetId() == m_checkPreview->GetId()) {
        manager_->SetRecord(m_checkPreview->GetValue() ? preview_ - 1 : -1);
        if (notify_)
            notify_->Event(L"UpdateBarcode", 0, 0, 0);
    } else if (event.GetId() == m_checkCutStack->GetId()) {
        const bool on = m_checkCutStack->GetValue();
        // The order is written to the page's own set and to those of the slots, so that they agree
        // whichever one markSet returns.
        if (manager_->markSet())
            manager_->markSet()->setCutAndStack(on);
        for (int i = 0; i < manager_->slotSetCount(); ++i)
            manager_->slotSet(i)->setCutAndStack(on);
        // Selects the same record again, so that a running preview is redrawn under the new order.
        SelectRecord(preview_ - 1);
    }
}

// Stores an edited replacement. Column 0 holds the identifiers and is ignored, as is a row without
// a mark.
void DlgVDPReplace::OnCellChanged(wxGridEvent& event) {
    event.Skip();
    VDPMarkSet* set = markSet();
    const int row = event.GetRow();
    if (!set || !set->at(row) || event.GetCol() != 1)
        return;
    const std::string text = m_gridMarks->GetCellValue(row, 1).utf8_string();
    // The replacement belongs to the page's set and to every slot's copy of it.
    set->at(row)->setValue(text.c_str());
    if (VDPMark* own = manager_->markSet() ? manager_->markSet()->at(row) : nullptr)
        own->setValue(text.c_str());
    for (int i = 0; i < manager_->slotSetCount(); ++i)
        if (VDPMark* m = manager_->slotSet(i)->at(row))
            m->setValue(text.c_str());
    // The new text may have more or fewer lines, so the row's height is worked out again.
    FillGrid(row);
    if (m_gridMarks->GetScrollRange(wxHORIZONTAL) > m_gridMarks->GetScrollThumb(wxHORIZONTAL) &&
        m_gridMarks->GetColSize(0) > 1)
        m_gridMarks->SetColSize(0, m_gridMarks->GetColSize(0) - 1);
}

// Jumps to the record a message line names. A line such as "12 - ABC" leads to record 12; headings
// and other lines without a leading positive number are ignored. Check builds its lines on the
// longest contents in this form, so both must change together.
void DlgVDPReplace::OnMessageSelected(wxListEvent& event) {
    event.Skip();
    if (!manager_)
        return;
    const wxString text = m_listMessages->GetItemText(event.GetIndex());
    const int cut = text.Find(" - ");
    if (cut == wxNOT_FOUND)
        return;
    long n = 0;
    if (!text.Left(size_t(cut)).Trim().Trim(false).ToLong(&n) || n < 1)
        return;
    // Nothing is reloaded for the record already in the preview, and a number beyond the manager's
    // last record is ignored.
    if (n == preview_ || n > manager_->GetLastRecord())
        return;
    preview_ = int(n);
    SelectRecord(preview_ - 1);
    FillGrid(-1);
    m_previewRecord->SetValue(preview_);
    m_previewRecord->SelectAll();
    m_spinPreview->SetValue(preview_);
}

// Shows a cell's full text as a tooltip when it is wider than its column. The mouse position is
// converted for scrolling first, since rows and columns are looked up in the coordinates of the
// whole grid.
void DlgVDPReplace::OnGridMotion(wxMouseEvent& event) {
    event.Skip();
    wxWindow* cells = m_gridMarks->GetGridWindow();
    const wxPoint p = m_gridMarks->CalcUnscrolledPosition(event.GetPosition());
    const int row = m_gridMarks->YToRow(p.y), col = m_gridMarks->XToCol(p.x);
    wxString tip;
    if (row >= 0 && col >= 0) {
        const wxString text = m_gridMarks->GetCellValue(row, col);
        wxClientDC dc(cells);
        dc.SetFont(m_gridMarks->GetDefaultCellFont());
        if (dc.GetTextExtent(text).x > m_gridMarks->GetColSize(col))
            tip = text;
    }
    // Set only on a change, as setting it with each mouse movement would disturb a tooltip already
    // on show.
    if (cells->GetToolTipText() != tip)
        cells->SetToolTip(tip);
}

void DlgVDPReplace::OnButton(wxCommandEvent& event) {
    event.Skip();
    if (!manager_)
        return;
    // Must come before the run: it takes over open edits and empties the message list.
    beforeRun();
    wxBusyCursor wait;
    if (event.GetId() == m_buttonCheck->GetId())
        Check();
    else if (replaceDevice())
        Correct();
    else
        Apply();
}

// Saving the open cell editor raises the cell change event, so OnCellChanged passes the text to
// the marks before the run reads them. The focused field is committed for the same reason, as the
// run uses first_, last_ and perFile_.
void DlgVDPReplace::beforeRun() {
    if (m_gridMarks->IsCellEditControlEnabled())
        m_gridMarks->SaveEditControlValue();
    m_gridMarks->DisableCellEditControl();
    context_->ClearMessageList();
    DialogWxBasic::CommitFocusedTextCtrl(this);
}

void DlgVDPReplace::addLine(int level, const wxString& text) {
    messages_->AddText(level, text.wc_str(), ReportRepeat::Add);
}

void DlgVDPReplace::fitMessageColumn() {
    messages_->FitColumn();
}

// Checks the chosen records without replacing anything in the document. It lists refusals from the
// preparation first, then the record messages in groups, then the longest content per placed mark.
void DlgVDPReplace::Check() {
    VDPMarkSet* set = markSet();
    PDFTool* tool = manager_ ? manager_->tool() : nullptr;
    if (!set || !tool)
        return;
    DBG_TRACE_SCOPE("DlgVDPReplace::Check");
    // Read at the start, because the key may be released while the records are being checked.
    const bool inspect = (GetModifierKeys() & 1) != 0;
    const bool device = replaceDevice();
    AnyInfo& document = manager_->info();
    if (!set->prepareCheck(*tool, device ? VDPMarkSet::CheckMode::Verification
                                         : VDPMarkSet::CheckMode::Plain)) {
        addLine(kReportError, QVXProperties::Instance().GetString("IDS_BC_HEAD_QARNERR"));
        // One pass per heading groups the messages by code. The heading is written with the first
        // match, so a code without messages leaves no empty heading.
        for (const auto& [code, key] : kReplaceQarnHeadings) {
            bool headed = false;
            for (int i = 0; i < document.count(); ++i) {
                int severity = 0;
                uint16_t c = 0;
                const wchar_t* text = document.getMessageW(i, &severity, &c);
                if (c != code)
                    continue;
                if (!headed)
                    addLine(kReportError, QVXProperties::Instance().GetString(key));
                headed = true;
                addLine(kReportStatus, text ? text : L"");
            }
        }
    }
    // The preparation's messages are done with here; left in place, Apply would append them to its
    // own.
    document.clear();

    AnyInfo& collector = *context_->info();
    collector.clear();
    // The panel's records 3 to 5 are checked as 2, 3 and 4.
    for (int r = first_; r <= last_; ++r)
        set->checkRecord(r - 1, collector);
    if (collector.count() > 0) {
        // Groups by severity from 2 down to 0 and within that by the order of the headings. A code
        // can thus appear under two severities. A message is listed only if its code is in the
        // table, so a new code needs an entry there.
        for (int severity : {2, 1, 0})
            for (const auto& [code, key] : kReplaceCheckHeadings) {
                bool headed = false;
                for (int i = 0; i < collector.count(); ++i) {
                    int s = 0;
                    uint16_t c = 0;
                    const wchar_t* text = collector.getMessageW(i, &s, &c);
                    if (s != severity || c != code)
                        continue;
                    if (!headed) {
                        if (messages_->GetRowCount() > 0)
                            addLine(kReportStatus, " ");
                        addLine(severity, replaceFormattedText(key, " "));
                        headed = true;
                    }
                    addLine(kReportStatus, text ? text : L"");
                }
            }
        // This is the context's own collection, which Apply tests for messages, so nothing may
        // remain in it.
        collector.clear();
    } else {
        if (messages_->GetRowCount() > 0)
            addLine(kReportStatus, " ");
        addLine(kReportInfo, QVXProperties::Instance().GetString("IDS_DLG_MARK_CHECK"));
    }

    // The longest content each placed mark took, and with Shift one file per such record.
    std::set<int> listed;
    bool headed = false;
    for (int i = 0; i < set->checkCount(); ++i) {
        const BarcodeData* placed = set->checkBarcode(i);
        const BarcodeData* longest = set->longestResult(i);
        const int record = set->longestRecord(i);
        // Images have no text content to compare, and a negative record means that no longest
        // result was noted.
        if (!placed || !longest || placed->IsImage() || record < 0)
            continue;
        if (!headed) {
            addLine(kReportStatus, " ");
            addLine(kReportInfo, QVXProperties::Instance().GetString("IDS_BC_REPLACER_LENGTH"));
            headed = true;
        }
        wxString line = wxString::Format("%d - ", record + 1);
        if (const wchar_t* content = longest->GetContentW())
            line += content;
        // The widths are added only when the result is narrower by more than 0.05: 100.0 against
        // 92.5 gives "(100.0 -> 92.5 pt)", while 100.00 against 99.98 adds nothing.
        const double before = placed->GetTotalWidth(true), after = longest->GetTotalWidth(false);
        if (before - after > 0.05)
            line += wxString::Format(" (%.1lf -> %.1lf pt)", before, after);
        addLine(kReportStatus, line);
        // Insert succeeds once per record, so two marks with their longest content in the same
        // record lead to one file.
        if (inspect && listed.insert(record).second)
            set->replaceToFiles(*tool, record, record, 1, VDPMarkSet::Results::Opened, nullptr,
                                nullptr, VDPMarkSet::FilesFolder::Temporary, recordsPerSheet());
    }
    fitMessageColumn();
}

// Writes the chosen records to files in the document's folder, with progress display and the
// option to cancel. Progress and abort objects belong to this call and end with it.
void DlgVDPReplace::Apply() {
    VDPMarkSet* set = markSet();
    PDFTool* tool = manager_ ? manager_->tool() : nullptr;
    if (!set || !tool)
        return;
    DBG_TRACE_SCOPE("DlgVDPReplace::Apply");
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    const bool ok = set->replaceToFiles(
        *tool, first_ - 1, last_ - 1, perFile_,
        m_checkOpenResults->GetValue() ? VDPMarkSet::Results::Opened : VDPMarkSet::Results::Closed,
        progress.get(), abort.get(), VDPMarkSet::FilesFolder::Document, recordsPerSheet());
    AnyInfo& document = manager_->info();
    // Messages gathered at the document are moved to the context, so that ShowMessages shows them
    // along with the others and a later run does not repeat them.
    context_->info()->append(document);
    document.clear();
    // The success line appears only if the run succeeded and left no messages; a run that
    // succeeded with messages shows these instead.
    if (!ok || context_->info()->count() > 0)
        context_->ShowMessages(-1);
    else
        addLine(kReportInfo, QVXProperties::Instance().GetString("IDS_DLG_MARK_REPLACE"));
    fitMessageColumn();
}

// Corrects the marks on all pages of the document and reports the total. The current page goes
// through the panel's own manager, whose view is then rebuilt if something changed.
void DlgVDPReplace::Correct() {
    PDFTool* tool = manager_ ? manager_->tool() : nullptr;
    if (!tool)
        return;
    DBG_TRACE_SCOPE("DlgVDPReplace::Correct");
    int total = 0;
    for (int32_t page = 0; page < tool->numPages(); ++page) {
        if (page == manager_->currentPage()) {
            const int n = manager_->CorrectMarks();
            total += n;
            if (n > 0 && notify_)
                notify_->Event(L"ReinitView", 0, 0, 0);
            continue;
        }
        // Other pages get a manager that lives for one pass of the loop and works with the same
        // mark set as the current page.
        BarcodePDFManager other(*tool, page);
        other.SetMarkSet(manager_->markSet());
        total += other.CorrectMarks();
    }
    if (total > 0) {
        const std::string format =
            wideToUtf8(QVXProperties::Instance().GetString("IDS_BC_NUM_QARNERR"));
        addLine(kReportWarning, wxString::FromUTF8(FormatWithInteger(format.c_str(), total)));
    } else {
        addLine(kReportInfo, QVXProperties::Instance().GetString("IDS_BC_NO_QARNERR"));
    }
    fitMessageColumn();
}
