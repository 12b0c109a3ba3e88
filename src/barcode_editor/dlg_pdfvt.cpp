/*
 * Runs the single tool window that steps through the records and pages of a PDFVT document and
 * divides a document into records of a chosen page count. Start attaches the front document to
 * data_, Update and ShowCurrent copy the model into the controls, and GoTo moves the view and
 * shows the result. Two flags guard this path: bound_ says that a document is held and must be
 * released by Stop, usable_ that its records cover its pages. Host notifications start, stop or
 * refresh the binding. The functions at the end open and close the window through g_pdfvtWindow.
 */
#include "barcode_editor/dlg_pdfvt.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/checked_format.h"
#include "base/config_file.h"
#include "settings/pdfvt_data.h"
#include "toolui/acrobat_frame.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// Null while no window exists. OpenPDFVTWindow sets it, and closing, destroying or deleting the
// window clears it.
DlgPDFVT* g_pdfvtWindow = nullptr;
// The host keeps a tool's record for the rest of the process.
AVToolRec g_pdfvtToolRecord{};

constexpr const char* kPdfvtRectKey = "PDFVTRect";
constexpr int kPdfvtWidth = 320;
constexpr int kPdfvtHeight = 375;
// The least sizes are multiplied by the display scale before use, unlike the stored least height
// below.
constexpr int kPdfvtLeastWidth = 300;
constexpr int kPdfvtLeastHeight = 344;
// A stored height below this opens the window this high.
constexpr int kPdfvtStoredLeastHeight = 334;

// Up and left take one away, down and right add one, also on the numeric keypad; 0 otherwise.
int pdfvtArrowStep(int key) {
    switch (key) {
    case WXK_LEFT:
    case WXK_UP:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_UP:
        return -1;
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_DOWN:
        return 1;
    default:
        return 0;
    }
}

// The document the window binds to: the host's front document, else the tool windows' shared one
// (the windows that hear a front change set that one as they hear it, in no fixed order).
AVDoc pdfvtFrontDocument() {
    AVDoc front = AVAppGetActiveDoc();
    return IsValidDocument(front) ? front : CurrentDocument();
}

} // namespace

// Builds the window without binding a document: the controls stay disabled until Start finds a
// usable one.
DlgPDFVT::DlgPDFVT(wxWindow* parent, bool autoStarted)
    : RCPDFVT(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
              wxSize(kPdfvtWidth, kPdfvtHeight),
              wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      runContext_(std::make_unique<ToolRunContext>(GetStringTable())),
      data_(std::make_unique<PDFVTData>()), autoStarted_(autoStarted) {
    SetTitle("Tovanex 2021 - " + AppWxText("IDS_LIC_PDFVT"));
    m_listRecords->InsertColumn(0, wxEmptyString);
    m_listMessages->InsertColumn(0, wxEmptyString);
    // Has to exist before the run context takes its address and before RestorePosition, which fits
    // the message column.
    messages_ = std::make_unique<ReportWxList>(m_listMessages);
    recordsFill_ = FillFirstColumn(m_listRecords, FirstColumn::TextsWhole, kLeastRecordColumn);
    runContext_->reportList = messages_.get();
    setToolAtom(GetPDFVTToolAtom());
    RegisterTool(&g_pdfvtToolRecord);

    const wxFont font = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    // The record list too: its lines ("2. Record (4)") need no columns of fixed pitch, and read
    // as the message list below it does.
    for (wxWindow* w : GetChildren())
        w->SetFont(font);
    m_labelNavigate->SetFont(bold);
    m_labelGenerate->SetFont(bold);
    m_labelNavigate->SetLabel(AppWxText("IDS_STAT_CONN"));
    m_labelRecord->SetLabel(AppWxText("IDS_PDFVT_Record"));
    m_labelPage->SetLabel(AppWxText("IDS_STAT_PAGE"));
    m_labelGenerate->SetLabel(AppWxText("IDS_STAT_EDIT"));
    m_labelPages->SetLabel(AppWxText("IDS_STAT_PAGES"));
    m_buttonCreate->SetLabel(AppWxText("IDS_STAT_BUILD"));
    m_numberPages->SetToolTip(AppWxText("IDS_PDFVT_TIP_Create"));
    m_checkAutostart->SetLabel(AppWxText("IDS_PDFVT_Autostart"));
    m_checkAutostart->SetValue(PDFVTData::GetAutoOpen());
    SetCountLabel(m_labelRecordCount, 0);
    SetCountLabel(m_labelPageCount, 0);
    UpdateBuildTip(0);

    RestorePosition();
    Layout();
    RegisterModelessDialog(this, KeyboardInput::Passed);

    m_spinRecord->Bind(wxEVT_SPIN_UP, &DlgPDFVT::OnSpin, this);
    m_spinRecord->Bind(wxEVT_SPIN_DOWN, &DlgPDFVT::OnSpin, this);
    m_spinPage->Bind(wxEVT_SPIN_UP, &DlgPDFVT::OnSpin, this);
    m_spinPage->Bind(wxEVT_SPIN_DOWN, &DlgPDFVT::OnSpin, this);
    for (KVUIIntCtrl* field : {m_numberRecord, m_numberPage}) {
        field->Bind(wxEVT_KEY_DOWN, &DlgPDFVT::OnNumberKeyDown, this);
        field->Bind(wxEVT_TEXT_ENTER, &DlgPDFVT::OnNumberEnter, this);
    }
    m_numberPages->Bind(wxEVT_TEXT_ENTER, &DlgPDFVT::OnNumberEnter, this);
    m_buttonCreate->Bind(wxEVT_BUTTON, &DlgPDFVT::OnCreate, this);
    m_checkAutostart->Bind(wxEVT_CHECKBOX, &DlgPDFVT::OnAutostart, this);
    m_listRecords->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgPDFVT::OnRecordSelected, this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgPDFVT::OnCloseWindow, this);
    Bind(wxEVT_ACTIVATE, &DlgPDFVT::OnActivated, this);
    EnableControls(false);
    // Comes last, when the controls, the model and the handlers that a notification may reach are
    // in place.
    RegisterNotifications();
}

// After CloseWindow both steps find nothing to do. They matter when the window is deleted
// directly, by DestroyPDFVTWindow or by its parent.
DlgPDFVT::~DlgPDFVT() {
    CleanUp();
    if (g_pdfvtWindow == this)
        g_pdfvtWindow = nullptr;
}

void DlgPDFVT::CleanUp() {
    if (cleanedUp_)
        return;
    // Set before the work starts, so that an activation arriving during the clean-up does not
    // switch the tool on again in OnActivated.
    cleanedUp_ = true;
    Stop();
    // The host would keep a gone window's tool active (and a later window's activation of the
    // same tool would then change nothing).
    if (AVTool active = AVAppGetActiveTool(); active && active == &g_pdfvtToolRecord)
        if (AVTool hand = AVAppGetToolByName(ASAtomFromString("Hand")))
            AVAppSetActiveTool(hand, true);
    UnregisterNotifications();
    UnregisterModelessDialog(this);
    // The context holds a plain pointer to the message list, so it is cleared before the list is
    // freed. The model goes before the context it was attached with.
    runContext_->reportList = nullptr;
    messages_.reset();
    data_.reset();
    runContext_.reset();
}

// Also false after CleanUp, when the model is gone, so handlers can ask at any time.
bool DlgPDFVT::HasDocument() const {
    return data_ && data_->documentView() != nullptr;
}

// The autostart box is left out, as its setting does not depend on a document.
void DlgPDFVT::EnableControls(bool on) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_spinRecord, m_numberRecord, m_spinPage, m_numberPage, m_numberPages, m_buttonCreate,
             m_listRecords})
        w->Enable(on);
}

void DlgPDFVT::SetCountLabel(wxStaticText* label, int count) {
    label->SetLabel(wxString::FromUTF8(checkedFormat("1..%d", {count})));
}

void DlgPDFVT::UpdateBuildTip(int pagesPerRecord) {
    m_buttonCreate->SetToolTip(wxString::FromUTF8(
        FormatWithInteger(AppText("IDS_PDFVT_TIP_Build").c_str(), pagesPerRecord)));
}

// Grows the minimum and the window but shrinks neither. IncTo takes the larger value of each side:
// a minimum of 300 by 344 and a need of 340 by 320 give 340 by 344.
void DlgPDFVT::GrowToTree() {
    // GTK draws some controls larger than their designer sizes, and the texts change with the
    // document: the window never stays below what its tree needs.
    const wxSize need = ClientToWindowSize(GetSizer()->GetMinSize());
    wxSize least = GetMinSize();
    least.IncTo(need);
    SetMinSize(least);
    wxSize size = GetSize();
    size.IncTo(need);
    if (size != GetSize())
        SetSize(size);
}

void DlgPDFVT::FitListColumns() {
    FitFirstColumn(m_listRecords, FirstColumn::TextsWhole, kLeastRecordColumn);
    messages_->FitColumn();
}

int DlgPDFVT::RecordFieldValue() {
    return m_numberRecord->GetValue();
}

int DlgPDFVT::PageFieldValue() {
    return m_numberPage->GetValue();
}

// Binds the front document anew, releasing an earlier one first. The result tells whether the
// records can be used, not merely whether a document was attached.
bool DlgPDFVT::Start() {
    if (!data_)
        return false;
    if (bound_)
        Stop();
    ShowBusyCursor(true);
    messages_->Clear();
    const AVDoc doc = pdfvtFrontDocument();
    const bool attached = IsValidDocument(doc) && data_->AttachDocument(runContext_.get(), doc);
    // A failed attachment may still leave a document in the model. Counting it as bound lets the
    // next Stop release it.
    bound_ = attached || HasDocument();
    usable_ = attached && data_->RecordsCoverPages();
    EnableControls(usable_);
    // Runs for an unusable document too, where it empties the fields and the list. The columns are
    // fitted after the window has its final size.
    Update(UpdateScope::Full);
    Layout();
    GrowToTree();
    FitListColumns();
    ShowBusyCursor(false);
    return usable_;
}

void DlgPDFVT::Stop() {
    if (!data_ || !bound_)
        return;
    // Cleared before the release, so a nested call of Stop returns at once. The document has to be
    // read from the model before DetachDocument.
    bound_ = false;
    usable_ = false;
    if (AVDoc doc = data_->documentView(); IsValidDocument(doc))
        ReleaseToolDoc(doc);
    data_->DetachDocument();
    EnableControls(false);
}

void DlgPDFVT::Update(UpdateScope scope) {
    const bool full = scope == UpdateScope::Full;
    if (!HasDocument() || !usable_) {
        // ChangeValue sends no text event, so emptying the fields does not look like input.
        for (KVUIIntCtrl* field : {m_numberRecord, m_numberPage, m_numberPages})
            field->ChangeValue(wxEmptyString);
        m_labelRecordCount->SetLabel(wxEmptyString);
        m_labelPageCount->SetLabel(wxEmptyString);
        m_listRecords->DeleteAllItems();
        return;
    }
    if (full) {
        const int records = data_->recordCount();
        SetCountLabel(m_labelRecordCount, records);
        // The upper end is kept at 1 or more, as a count of 0 would give a range that ends before
        // it starts.
        m_numberRecord->SetRange(1, std::max(records, 1));
        m_spinRecord->SetRange(1, std::max(records, 1));
        FillRecordList();
        // The first record's page count is offered as the count for a new division: if it has 4
        // pages, the pages field and the button's tip both say 4.
        const int pages = data_->GetRecordPageCount(0);
        m_spinPage->SetRange(1, std::max(pages, 1));
        m_numberPages->SetRange(1, std::max(data_->GetNumPages(), 1));
        m_numberPages->SetValue(pages);
        UpdateBuildTip(pages);
    }
    ShowCurrent();
}

// Takes the page from the host, finds its record in the model and fills the controls from that.
// Callers therefore move the view first and need not pass a position.
void DlgPDFVT::ShowCurrent() {
    if (!HasDocument() || !usable_)
        return;
    // The host's page is the current one (the view may have moved without the model).
    if (AVPageView view = data_->pageView())
        data_->SetCurrentPage(AVPageViewGetPageNum(view));
    // The model counts from 0 and the fields from 1: record 1, page 2 appears as 2 and 3. If the
    // page belongs to no record, the fields keep their values and the label reads "1..0".
    int record = -1, page = -1;
    if (data_->FindRecordOfPage(record, page)) {
        const int pages = data_->GetRecordPageCount(record);
        m_numberRecord->SetValue(record + 1);
        m_spinRecord->SetValue(record + 1);
        // Records can differ in length, so the range follows the record and is set before the
        // value that has to fit in it.
        m_numberPage->SetRange(1, std::max(pages, 1));
        m_spinPage->SetRange(1, std::max(pages, 1));
        m_numberPage->SetValue(page + 1);
        m_spinPage->SetValue(page + 1);
        SelectRecordInList(record);
    }
    SetCountLabel(m_labelPageCount, record >= 0 ? data_->GetRecordPageCount(record) : 0);
    Layout();
}

void DlgPDFVT::FillRecordList() {
    // While this is set, OnRecordSelected ignores the list's events, so filling or selecting from
    // code does not move the view.
    selecting_ = true;
    m_listRecords->DeleteAllItems();
    const std::string name = AppText("IDS_PDFVT_Record");
    for (int i = 0; i < data_->recordCount(); ++i)
        m_listRecords->InsertItem(
            i, wxString::FromUTF8(checkedFormat(
                   "%d. %s (%d)", {i + 1, name.c_str(), data_->GetRecordPageCount(i)})));
    selecting_ = false;
}

void DlgPDFVT::SelectRecordInList(int record) {
    const long count = m_listRecords->GetItemCount();
    if (record < 0 || record >= count)
        return;
    const long selected = m_listRecords->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // Returning here also leaves the list's scroll position alone when the user pages within one
    // record.
    if (selected == record)
        return;
    selecting_ = true;
    if (selected >= 0)
        DeselectListItems(m_listRecords, -1);
    m_listRecords->SetItemState(record, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    const long top = m_listRecords->GetTopItem();
    const long visible = m_listRecords->GetCountPerPage();
    // With 100 records, 10 visible rows and the top at 0, record 50 first brings row 60 into view,
    // so rows 51 to 60 show. Asking for row 50 then scrolls up by one. Near the end, record 95 is
    // already visible after row 99 is, and stays within the last page.
    if (record < top || record >= top + visible) {
        // One page below first, then the record itself: it comes to the top of the list.
        m_listRecords->EnsureVisible(std::min<long>(record + visible, count - 1));
        m_listRecords->EnsureVisible(record);
    }
    selecting_ = false;
}

// Takes numbers counted from 0. A record out of range is ignored, while a page is moved to the
// nearest valid one, so page steps stop at the ends of the record.
void DlgPDFVT::GoTo(Stepped stepped, int record, int page) {
    const bool recordField = stepped == Stepped::Record;
    if (!HasDocument() || !usable_ || record < 0 || record >= data_->recordCount())
        return;
    const int pages = data_->GetRecordPageCount(record);
    // Going from page index 4 to a record of 3 pages gives index 2. For an empty record the inner
    // max keeps the upper bound from falling below 0.
    page = std::clamp(page, 0, std::max(pages - 1, 0));
    data_->GoToRecordPage(record, page);
    ShowCurrent();
    if (recordField) {
        int current = -1, inRecord = -1;
        if (data_->FindRecordOfPage(current, inRecord))
            SelectRecordInList(current);
    }
}

void DlgPDFVT::SavePosition() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    const wxRect r = GetRect();
    // Four integers of at most 11 characters, three blanks and the end mark need 48 bytes, so the
    // text always fits.
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", r.x, r.y, r.width, r.height);
    settings->SetString(kPdfvtRectKey, text);
}

// A stored rectangle counts only if all four numbers can be read. Otherwise the position stays -1,
// -1 and the size is the one the window was built with.
void DlgPDFVT::RestorePosition() {
    wxPoint position(-1, -1);
    wxSize size = GetSize();
    if (ConfigFile* settings = GlobalSettings()) {
        const char* stored = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
        if (settings->GetString(kPdfvtRectKey, &stored) == ConfigFile::kOk && stored &&
            std::sscanf(stored, "%d %d %d %d", &x, &y, &w, &h) == 4) {
            position = wxPoint(x, y);
            size = wxSize(w, h);
        }
    }
    // A stored height of 200 becomes 334 here and at least 344 below at a scale of 1.
    size.y = std::max(size.y, kPdfvtStoredLeastHeight);
    const double scale = GetDisplayScale();
    wxSize least(static_cast<int>(kPdfvtLeastWidth * scale),
                 static_cast<int>(kPdfvtLeastHeight * scale));
    // GTK draws some controls larger than their designer sizes: never below the tree.
    least.IncTo(ClientToWindowSize(GetSizer()->GetMinSize()));
    SetMinSize(least);
    size.IncTo(least);
    FitWindowRectToDisplay(position, size);
    // The flag makes wx take -1 as a real coordinate instead of as a request to leave the value
    // alone.
    SetSize(position.x, position.y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
    messages_->FitColumn();
}

void DlgPDFVT::ShowWindow(bool show) {
    if (show) {
        if (IsIconized())
            Iconize(false);
        if (IsShown()) {
            Raise();
        } else {
            Show(true);
            RegisterTool(&g_pdfvtToolRecord);
        }
        // A window that is active and bound needs fresh contents only. Otherwise activating the
        // tool may already reach Start through OnToolActivated, which is why bound_ is tested
        // again afterwards.
        if (IsToolActive() && bound_) {
            Update(UpdateScope::Full);
        } else {
            ActivateTool(pdfvtFrontDocument());
            // The host starts a tool by its activation; a window not yet bound binds now.
            if (!bound_)
                Start();
        }
        return;
    }
    if (IsIconized())
        Iconize(false);
    // The document is released and the hand tool restored while the window is still shown. A
    // hidden window skips both.
    if (IsShown()) {
        Stop();
        RestoreHandTool(nullptr);
    }
    Hide();
}

// The global pointer goes first, so anything called while closing finds no window. The position is
// saved while the window is still in place, and CleanUp runs now because Destroy may delete the
// window later.
void DlgPDFVT::CloseWindow() {
    if (g_pdfvtWindow == this)
        g_pdfvtWindow = nullptr;
    SavePosition();
    Hide();
    CleanUp();
    Destroy();
}

void DlgPDFVT::OnCloseWindow(wxCloseEvent&) {
    CloseWindow();
}

void DlgPDFVT::OnActivated(wxActivateEvent& event) {
    // A window waiting for its deletion can still be activated, hence the test of cleanedUp_.
    if (event.GetActive() && !cleanedUp_ && !IsToolActive())
        ActivateTool(nullptr);
    event.Skip();
}

void DlgPDFVT::OnSpin(wxSpinEvent& event) {
    // Brings in a number that was typed but not yet confirmed, so the step starts from what the
    // user sees.
    CommitFocusedTextCtrl(this);
    // The step works on the fields, not on the spin button's own value. With 3 in the field, up
    // gives 3 - 1 + 1 = 3, which is shown as 4.
    const int step = event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1;
    if (event.GetId() == m_spinRecord->GetId())
        GoTo(Stepped::Record, RecordFieldValue() - 1 + step, PageFieldValue() - 1);
    else
        GoTo(Stepped::Page, RecordFieldValue() - 1, PageFieldValue() - 1 + step);
}

void DlgPDFVT::OnNumberEnter(wxCommandEvent& event) {
    // The page count changes the button's tip alone. The records are not touched until OnCreate.
    if (event.GetEventObject() == m_numberPages) {
        UpdateBuildTip(m_numberPages->GetValue());
        return;
    }
    GoTo(event.GetEventObject() == m_numberRecord ? Stepped::Record : Stepped::Page,
         RecordFieldValue() - 1, PageFieldValue() - 1);
}

void DlgPDFVT::OnNumberKeyDown(wxKeyEvent& event) {
    // A handled arrow is not skipped, so Left and Right step the number instead of moving the
    // caret.
    const int step = pdfvtArrowStep(event.GetKeyCode());
    if (step == 0) {
        event.Skip();
        return;
    }
    if (event.GetEventObject() == m_numberRecord)
        GoTo(Stepped::Record, RecordFieldValue() - 1 + step, PageFieldValue() - 1);
    else
        GoTo(Stepped::Page, RecordFieldValue() - 1, PageFieldValue() - 1 + step);
}

void DlgPDFVT::OnNumberKillFocus(wxFocusEvent& event) {
    event.Skip();
}

// Steps by pages across record borders, unlike GoTo. At the last page of the last record, or the
// first page of the first, the position stays the same.
void DlgPDFVT::OnRecordListKeyUp(wxKeyEvent& event) {
    event.Skip();
    const int key = event.GetKeyCode();
    const bool right = key == WXK_RIGHT || key == WXK_NUMPAD_RIGHT;
    const bool left = key == WXK_LEFT || key == WXK_NUMPAD_LEFT;
    if ((!right && !left) || !HasDocument() || !usable_)
        return;
    if (AVPageView view = data_->pageView())
        data_->SetCurrentPage(AVPageViewGetPageNum(view));
    int record = -1, page = -1;
    if (!data_->FindRecordOfPage(record, page))
        return;
    if (right) {
        // In a record of 4 pages, index 3 fails this test, so Right goes to page 0 of the next
        // record. Left from there returns to index 3.
        if (page + 1 < data_->GetRecordPageCount(record)) {
            ++page;
        } else if (record + 1 < data_->recordCount()) {
            ++record;
            page = 0;
        }
    } else if (page > 0) {
        --page;
    } else if (record > 0) {
        --record;
        page = data_->GetRecordPageCount(record) - 1;
    }
    data_->GoToRecordPage(record, page);
    ShowCurrent();
}

void DlgPDFVT::OnRecordSelected(wxListEvent& event) {
    if (selecting_ || !HasDocument() || !usable_ || m_listRecords->GetSelectedItemCount() != 1)
        return;
    const int record = static_cast<int>(event.GetIndex());
    // The page number is kept when the record changes. With 5 in the page field, choosing a record
    // of 3 pages leaves the view where it is.
    const int page = PageFieldValue() - 1;
    if (page < 0 || page >= data_->GetRecordPageCount(record))
        return;
    data_->GoToRecordPage(record, page);
    ShowCurrent();
}

void DlgPDFVT::OnCreate(wxCommandEvent&) {
    if (!HasDocument() || !usable_)
        return;
    CommitFocusedTextCtrl(this);
    // Asks before replacing records that the document already has. Any answer but yes leaves it
    // unchanged.
    if (data_->IsPDFVT() &&
        ShowMessageDlgId(this, "IDS_PDFVT_Q_Create", kStyleYesNoQuestion) != kResultYes)
        return;
    ShowBusyCursor(true);
    data_->MakeRecords(m_numberPages->GetValue());
    // A new division changes the record count and all ranges, so a full update is needed. It also
    // sets the pages field from the new first record.
    Update(UpdateScope::Full);
    ShowBusyCursor(false);
    FitListColumns();
}

void DlgPDFVT::OnAutostart(wxCommandEvent&) {
    PDFVTData::SetAutoOpen(m_checkAutostart->GetValue());
}

void DlgPDFVT::OnAppNotify() {
    Stop();
    SavePosition();
}

void DlgPDFVT::OnDocWillClose(AVDoc doc) {
    AcrobatEvents::OnDocWillClose(doc);
    // Noted now because the document is gone when OnDocDidClose runs, and before Stop, which
    // detaches it from the model.
    closingWasPDFVT_ = data_ && data_->documentView() == doc && data_->IsPDFVT();
    if (data_ && data_->documentView() == doc)
        Stop();
    // The closing document is still counted, so 1 means that none will be left.
    if (AVAppGetNumDocs() <= 1 && IsShown())
        Iconize(true);
}

void DlgPDFVT::OnDocDidClose(AVDoc doc) {
    AcrobatEvents::OnDocDidClose(doc);
    // A window opened by hand outlives its document as long as others are open. An automatically
    // started one closes with its PDFVT document.
    const bool closeNow = AVAppGetNumDocs() == 0 || (autoStarted_ && closingWasPDFVT_);
    closingWasPDFVT_ = false;
    if (closeNow)
        CloseWindow();
}

void DlgPDFVT::OnDocActivated(AVDoc doc) {
    AcrobatEvents::OnDocActivated(doc);
    // Has to come before data_ is used, as CleanUp frees the model.
    if (!IsShown() || cleanedUp_)
        return;
    if (data_->documentView() == doc && bound_)
        return;
    Stop();
    // Start looks up the front document itself, so doc decides here only between binding and
    // emptying the controls.
    if (doc)
        Start();
    else
        Update(UpdateScope::Full);
}

void DlgPDFVT::OnPageViewChanged(AVPageView, int) {
    if (bound_)
        ShowCurrent();
}

void DlgPDFVT::OnToolActivated(AVTool, ToolUse) {
    if (!bound_)
        Start();
    else
        Update(UpdateScope::Full);
}

DlgPDFVT* PDFVTWindow() {
    return g_pdfvtWindow;
}

void OpenPDFVTWindow(int autoStarted) {
    if (!g_pdfvtWindow && !GetAcrobatFrame())
        return; // no toolkit: a headless host
    // The argument matters only for a new window. One that is already open keeps the way it was
    // started.
    if (!g_pdfvtWindow)
        g_pdfvtWindow = new DlgPDFVT(GetAcrobatFrame(), autoStarted == 1);
    g_pdfvtWindow->ShowWindow(true);
}

// A window the user opened stays, as does its saved position.
void CloseAutoStartedPDFVTWindow() {
    if (g_pdfvtWindow && g_pdfvtWindow->autoStarted())
        g_pdfvtWindow->CloseWindow();
}

// Deletes at once instead of through Destroy and does not store the position. The destructor
// releases the document and the registrations.
void DestroyPDFVTWindow() {
    if (DlgPDFVT* window = g_pdfvtWindow) {
        g_pdfvtWindow = nullptr;
        window->Hide();
        delete window;
    }
}

bool IsPDFVTWindowToolActive() {
    return g_pdfvtWindow && g_pdfvtWindow->IsToolActive();
}

ASAtom GetPDFVTToolAtom() {
    // Made on the first call and kept, so the constructor and later callers get the same atom.
    static const ASAtom atom = ASAtomFromString("Tovanex 2021: PDFVT");
    return atom;
}
