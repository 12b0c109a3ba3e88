/*
 * Keeps a list and its setting fields in step with a VDPMarkSet borrowed from the manager.
 * SetManager() hands over the set and fills the page; after that the handlers change the set,
 * rewrite the rows and controls concerned and report changes of the marks through sendChanged().
 * selection_ holds list rows in ascending order, used directly as indexes into the set, and its
 * first entry is the mark the single-mark fields edit. Code that deselects or deletes rows while
 * walking selection_ needs the selection handlers unbound, because they rebuild that vector.
 * ReleaseShared() drops the set again.
 */
#include "barcode_editor/dlg_mark.h"

#include <algorithm>
#include <ctime>

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "barcode_editor/dlg_bar_code.h"
#include "base/preferences.h"
#include "base/text_convert.h"
#include "infra/dbg_client.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Indexed by mark kind in RefreshList(): 0 field, 1 counter, 2 random, 3 date, 4 time. The order
// has to follow the kind numbers.
const char* const kMarkKindKeys[5] = {"IDS_DLG_FIELD", "IDS_DLG_COUNTER", "IDS_DLG_RANDOM",
                                      "IDS_DLG_DATE", "IDS_DLG_TIME"};
const char* const kMarkMonthKeys[12] = {
    "IDS_DLG_MM_JAN", "IDS_DLG_MM_FEB", "IDS_DLG_MM_MAR", "IDS_DLG_MM_APR",
    "IDS_DLG_MM_MAY", "IDS_DLG_MM_JUN", "IDS_DLG_MM_JUL", "IDS_DLG_MM_AUG",
    "IDS_DLG_MM_SEP", "IDS_DLG_MM_OCT", "IDS_DLG_MM_NOV", "IDS_DLG_MM_DEC"};
// Active and inactive picture of the row, column and group rule buttons.
const wchar_t* const kMarkRuleImages[6] = {L"T22_lo_ru_h_def.png",   L"T22_lo_ru_h_dis.png",
                                           L"T22_lo_ru_v_def.png",   L"T22_lo_ru_v_dis.png",
                                           L"T22_lo_ru_h_z_def.png", L"T22_lo_ru_h_z_dis.png"};
// Entry 8 of DateFormatPattern(), used when a mark switches to the custom format without a pattern
// of its own.
const wchar_t* const kMarkCustomPattern = L"dd.MM.yyyy - HH:mm:ss";

bool markHasName(const VDPMarkSet& set, const std::wstring& name) {
    return set.indexOfW(name.c_str()) >= 0;
}

// The result is UTF-8 whatever the locale, so non-ASCII letters in a path survive the narrowing.
std::string markNarrow(const wxString& text) {
    return text.utf8_string();
}

} // namespace

// The order matches the entries of the date format choice: 0 to 7 are the fixed formats, 8 the
// custom one. The strings are static, so a caller may keep the pointer.
const wchar_t* DateFormatPattern(int index) {
    static const wchar_t* const patterns[9] = {
        L"dd.MM.yy",    L"dd.MM.yyyy",    L"dd. MMMM yy",   L"dd. MMMM yyyy",       L"MM-dd-yy",
        L"MM-dd-yyyy",  L"MMMM dd, yy",   L"MMMM dd, yyyy", kMarkCustomPattern};
    return index >= 0 && index <= 8 ? patterns[index] : L"???";
}

// The page starts without a mark set, and the list stays empty until SetManager() supplies one.
// The order inside matters: choices are filled before their texts are measured, and the rule
// pictures are loaded before the buttons take them.
DlgMark::DlgMark(wxWindow* parent, GEVNotify* notify)
    : RCMark(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxString()),
      DlgBarCodeBase(nullptr, notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    const std::pair<wxWindow*, const char*> boldLabels[] = {
        {m_labelPlaceholderFile, "IDS_DLG_PLACEHOLDER_FILE"},
        {m_labelPictureFolder, "IDS_DLG_PATH_IMAGES"},
        {m_labelIdentifier, "IDS_DLG_IDENTIFIER"},
        {m_labelType, "IDS_DLG_TYPE"},
        {m_labelEmpty, "IDS_DLG_EMPTY_FIELD"},
        {m_labelCounterDigits, "IDS_DLG_DIGITS"},
        {m_labelStart, "IDS_DLG_START"},
        {m_labelIncrement, "IDS_DLG_INCR"},
        {m_labelSubstitution, "IDS_DLG_SUBSTITUTE"},
        {m_labelRandomDigits, "IDS_DLG_DIGITS"},
        {m_labelDateFormat, "IDS_DLG_DATE_TIME_FORMAT"},
        {m_labelDayOffset, "IDS_DLG_OFFSET"},
        {m_labelTimeFormat, "IDS_DLG_DATE_TIME_FORMAT"},
        {m_labelSecondOffset, "IDS_DLG_OFFSET"},
        {m_labelDelimiter, "IDS_DLG_DELIMITER"}};
    for (const auto& [w, key] : boldLabels) {
        w->SetLabel(util_.GetText(key));
        w->SetFont(bold);
    }
    const std::pair<wxWindow*, const char*> normalLabels[] = {
        {m_labelEncoding1, "IDS_DLG_GEO_ENCODING"}, {m_labelEncoding2, "IDS_DLG_GEO_ENCODING"},
        {m_labelUsage1, "IDS_STAT_USAGE"},         {m_labelUsage2, "IDS_STAT_USAGE"},
        {m_labelDays, "IDS_DLG_DAYS"},             {m_labelSeconds, "IDS_DLG_SECONDS"},
        {m_buttonNew, "IDS_DLG_NEW"},              {m_buttonRemove, "IDS_DLG_REMOVE"}};
    for (const auto& [w, key] : normalLabels) {
        w->SetLabel(util_.GetText(key));
        w->SetFont(normal);
    }
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_pathSource1), static_cast<wxWindow*>(m_buttonSource1),
          static_cast<wxWindow*>(m_pathSource2), static_cast<wxWindow*>(m_buttonSource2),
          static_cast<wxWindow*>(m_choiceEncoding1), static_cast<wxWindow*>(m_choiceEncoding2),
          static_cast<wxWindow*>(m_choiceUsage1), static_cast<wxWindow*>(m_choiceUsage2),
          static_cast<wxWindow*>(m_pathPictureFolder), static_cast<wxWindow*>(m_buttonPictureFolder),
          static_cast<wxWindow*>(m_identifier), static_cast<wxWindow*>(m_choiceType),
          static_cast<wxWindow*>(m_choiceEmpty), static_cast<wxWindow*>(m_counterDigits),
          static_cast<wxWindow*>(m_start), static_cast<wxWindow*>(m_increment),
          static_cast<wxWindow*>(m_randomDigits), static_cast<wxWindow*>(m_choiceDateFormat),
          static_cast<wxWindow*>(m_customFormat), static_cast<wxWindow*>(m_dayOffset),
          static_cast<wxWindow*>(m_choiceTimeFormat), static_cast<wxWindow*>(m_secondOffset),
          static_cast<wxWindow*>(m_choiceDelimiter)})
        w->SetFont(normal);

    FillEncodingChoices();
    for (wxChoice* c : {m_choiceUsage1, m_choiceUsage2}) {
        c->Clear();
        c->Append(util_.GetText("IDS_STAT_FIXED"));
        c->Append(util_.GetText("IDS_LIC_LICENSE"));
    }
    fillSettingsChoices();

    m_listMarks->SetFont(normal);
    m_listMarks->InsertColumn(0, util_.GetText("IDS_DLG_IDENTIFIER"), wxLIST_FORMAT_LEFT,
                              wxLIST_AUTOSIZE);
    m_listMarks->InsertColumn(1, util_.GetText("IDS_DLG_TYPE"), wxLIST_FORMAT_LEFT,
                              wxLIST_AUTOSIZE);
    DialogWxBasic::KeepTextsWhole(m_listMarks);
    bindList(true);

    m_counterDigits->SetRange(0, 20);
    // The limits fit a 32-bit int, which is what ShowMark() puts into the field and
    // onSettingsText() reads back.
    m_start->SetRange(-1000000000, 1000000000);
    m_increment->SetRange(-1000000, 1000000);
    m_randomDigits->SetRange(0, 20);
    m_dayOffset->SetRange(-9999, 9999);
    m_secondOffset->SetRange(-999999, 999999);
    for (int i = 0; i < 6; ++i)
        LoadBitmapFile(ruleImages_[i], kMarkRuleImages[i]);
    // Pictures come in pairs, 2 * mode active and 2 * mode + 1 inactive, so 0, 3 and 5 show the
    // row rule as the active one. This matches orderMode_ = 0 and has to be drawn here, since
    // SetOrderMode() returns early for the mode already set.
    m_buttonRow->SetBitmapLabel(ruleImages_[0]);
    m_buttonColumn->SetBitmapLabel(ruleImages_[3]);
    m_buttonGroup->SetBitmapLabel(ruleImages_[5]);

    util_.SetToolTip(m_checkField1, "IDS_TT_BC_USE_FIELD");
    util_.SetToolTip(m_checkField2, "IDS_TT_BC_USE_FIELD");
    util_.SetToolTip(m_labelEncoding1, "IDS_TT_BC_CSV_ENCODING");
    util_.SetToolTip(m_labelSubstitution, "IDS_TT_BC_SUBSTITUTE");
    util_.SetToolTip(m_buttonRow, "IDS_DLG_ROW");
    util_.SetToolTip(m_buttonColumn, "IDS_DLG_COLUMN");
    util_.SetToolTip(m_buttonGroup, "IDS_DLG_GROUP");

    setSplitter(m_splitter);
    m_listMessages->SetFont(normal);
    m_listMessages->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 240);
    setMessageList(std::make_unique<ReportWxList>(m_listMessages));
    // The context only borrows this pointer; the page owns the list and the destructor withdraws
    // it.
    context_->reportList = messageList();

    for (int id : {1097, 1102})
        Bind(wxEVT_CHECKBOX, &DlgMark::OnCheck, this, id);
    for (int id : {1099, 1104, 1108, 1126, 1127, 1109, 1111, 1110})
        Bind(wxEVT_BUTTON, &DlgMark::OnButton, this, id);
    for (int id : {1100, 1105, 1101, 1106, 1114, 1115, 1120, 1123, 1125})
        Bind(wxEVT_CHOICE, &DlgMark::OnChoice, this, id);
    // Bound outside bindList(), so the repaint on a focus change continues while the selection
    // handlers are off.
    m_listMarks->Bind(wxEVT_LIST_ITEM_FOCUSED, &DlgMark::OnItemFocused, this);

    ArrangeSourceRows();
    // Both usage choices get the width of the longest entry plus 25 pixels, or their best size if
    // that is larger. A longest text of 90 pixels gives at least 115.
    int widest = 0;
    for (unsigned i = 0; i < m_choiceUsage1->GetCount(); ++i)
        widest = std::max(widest, m_choiceUsage1->GetTextExtent(m_choiceUsage1->GetString(i)).x);
    for (wxChoice* c : {m_choiceUsage1, m_choiceUsage2}) {
        // The old minimum is cleared first because GetBestSize() takes the minimum size into
        // account.
        c->SetMinSize(wxDefaultSize);
        c->SetMinSize(wxSize(std::max(widest + 25, c->GetBestSize().x), -1));
    }
    // No kind's rows before a mark is shown.
    ShowKindRows(-1);
    Layout();
}

// Without this the context would keep a pointer to a report list that is destroyed with the page.
DlgMark::~DlgMark() {
    context_->reportList = nullptr;
}

// Entry positions double as the numbers exchanged with the marks (format, delimiter, 0 for no and
// 1 for yes), so reordering the Append() calls would change what gets stored.
void DlgMark::fillSettingsChoices() {
    m_choiceEmpty->Clear();
    m_choiceEmpty->Append(util_.GetText("IDS_DLG_NO"));
    m_choiceEmpty->Append(util_.GetText("IDS_DLG_YES"));
    m_choiceType->Clear();
    // A single entry for now; ShowMark() refills the choice with the kinds that fit the mark
    // shown.
    m_choiceType->Append(util_.GetText("IDS_DLG_FIELD"));

    // Today's date in each format, with the language's month names.
    std::vector<std::string> months;
    for (const char* key : kMarkMonthKeys)
        months.push_back(wideToUtf8(QVXProperties::Instance().GetString(key)));
    // The pointers are taken only once months is complete, because a later push_back could move
    // the strings and leave earlier c_str() results dangling. months also has to outlive the
    // sample loop below.
    std::vector<const char*> monthPointers;
    for (const std::string& m : months)
        monthPointers.push_back(m.c_str());
    const std::time_t now = std::time(nullptr);
    m_choiceDateFormat->Clear();
    for (int f = 0; f < 8; ++f) {
        VDPMarkDate sample(nullptr, f, 0, nullptr);
        sample.evaluate(nullptr, now, monthPointers.data());
        m_choiceDateFormat->Append(sample.valueW() ? sample.valueW() : L"");
    }
    // Entry 8 gets a name instead of a sample, since the custom pattern differs from mark to mark.
    m_choiceDateFormat->Append(util_.GetText("IDS_STAT_CUSTOMER"));

    // The sample time: today at 13:30:45.
    std::tm local{};
    localtime_r(&now, &local);
    // An afternoon hour tells the samples apart: 13:30 in the 24-hour form is 1:30 in the 12-hour
    // form.
    local.tm_hour = 13;
    local.tm_min = 30;
    local.tm_sec = 45;
    const std::time_t sampleTime = std::mktime(&local);
    m_choiceTimeFormat->Clear();
    // Even formats are labelled as 24-hour and odd ones as 12-hour.
    for (int f = 0; f < 4; ++f) {
        VDPMarkTime sample(nullptr, f, 0);
        sample.evaluate(nullptr, sampleTime, nullptr);
        m_choiceTimeFormat->Append(util_.GetText(f % 2 ? "IDS_DLG_TIME_12" : "IDS_DLG_TIME_24") +
                                   "  " + (sample.valueW() ? sample.valueW() : L""));
    }
    m_choiceDelimiter->Clear();
    for (const char* key : {"IDS_DLG_NONE", "IDS_SIGN_POINT", "IDS_SIGN_COMMA", "IDS_SIGN_MINUS"})
        m_choiceDelimiter->Append(util_.GetText(key));
}

// Bind() adds another entry on each call, so calls with true and false have to alternate; two in a
// row with true would make the handlers run twice per event.
void DlgMark::bindList(bool on) {
    if (on) {
        m_listMarks->Bind(wxEVT_LIST_ITEM_DESELECTED, &DlgMark::OnItemDeselected, this);
        m_listMarks->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgMark::OnItemSelected, this);
        m_listMarks->Bind(wxEVT_LIST_KEY_DOWN, &DlgMark::OnListKeyDown, this);
    } else {
        m_listMarks->Unbind(wxEVT_LIST_ITEM_DESELECTED, &DlgMark::OnItemDeselected, this);
        m_listMarks->Unbind(wxEVT_LIST_ITEM_SELECTED, &DlgMark::OnItemSelected, this);
        m_listMarks->Unbind(wxEVT_LIST_KEY_DOWN, &DlgMark::OnListKeyDown, this);
    }
}

void DlgMark::sendChanged(int value) {
    if (notify_)
        notify_->Event(L"CSVChanged", value, 0, 0);
}

// With nothing selected this asks the set for index -1, and callers take a null result to mean
// that there is no mark to edit. A non-null result also proves that set_ is set.
VDPMark* DlgMark::selectedMark() const {
    return set_ ? set_->at(firstSelected()) : nullptr;
}

void DlgMark::SetManager(BarcodePDFManager* manager, Controls controls) {
    setManager(manager);
    set_ = manager ? manager->markSet() : nullptr;
    // Kept swaps only the two pointers; whatever the controls show stays as it was.
    if (controls == Controls::Kept)
        return;
    ClearMessages();
    for (int s = 0; s < 2; ++s)
        showSourceRow(s);
    if (manager && manager->tool()) {
        AnyInfo& info = manager->info();
        if (info.count() > 0) {
            context_->ShowInfoMessages(info, -1);
            // Emptied once shown, so that the next refill does not list the same messages again.
            info.clear();
        }
    }
    if (set_) {
        KVUITextPathCtrl::SetFolder(m_pathPictureFolder, set_->getImageFolder().osPath().c_str(),
                                    TextBuffer::Untouched);
        m_pathPictureFolder->SetInsertionPointEnd();
        // Text put in by the page is not an edit. With the modified flag off, OnTextEvent()
        // ignores the field when it loses the focus.
        m_pathPictureFolder->DiscardEdits();
        SetOrderMode(set_->getNUpOrder());
    }
    // The old rows referred to the previous set. An empty selection also makes RefreshAllRows()
    // select the first row.
    selection_.clear();
    RefreshAllRows();
}

// ---------------------------------------------------------------------------------------------
// The mark list

void DlgMark::RefreshList(int row, ListRows rows) {
    if (!set_)
        return;
    if (row == -1 && rows == ListRows::Rebuilt)
        m_listMarks->DeleteAllItems();
    // With five marks, row -1 covers 0 to 4, while row 3 covers just itself. For an empty set the
    // last index is -1 and the loop does not run.
    const int first = row == -1 ? 0 : row;
    const int last = row == -1 ? set_->count() - 1 : row;
    for (int i = first; i <= last; ++i) {
        const VDPMark* m = set_->at(i);
        if (!m || m->getType() == VDPMark::kJobData)
            continue;
        const wxString name = m->nameW() ? wxString(m->nameW()) : wxString();
        const int kind = m->getType();
        const wxString kindText =
            kind >= 0 && kind < 5 ? util_.GetText(kMarkKindKeys[kind]) : wxString();
        // A row beyond the end is inserted instead of rewritten. addMark() relies on this by
        // passing the current item count as the row.
        if (i < m_listMarks->GetItemCount())
            m_listMarks->SetItemText(i, name);
        else
            m_listMarks->InsertItem(i, name);
        m_listMarks->SetItem(i, 1, kindText);
        wxFont font = m_listMarks->GetFont();
        font.SetStyle(kind == VDPMark::kField ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
        m_listMarks->SetItemFont(i, font);
    }
    if (row == -1) {
        for (int r : selection_)
            if (r < m_listMarks->GetItemCount())
                m_listMarks->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    } else if (row < m_listMarks->GetItemCount()) {
        m_listMarks->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

void DlgMark::RefreshAllRows() {
    RefreshList(-1, ListRows::Rebuilt);
    // The selection is read back at once, so the control states below do not depend on a selection
    // event having arrived.
    if (m_listMarks->GetItemCount() > 0 && selection_.empty()) {
        m_listMarks->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        CollectSelection();
    }
    UpdateControlStates();
}

// The search starts at -1 and resumes after each hit, which yields ascending rows. firstSelected()
// and the backward deletion in removeSelected() depend on that order.
void DlgMark::CollectSelection() {
    selection_.clear();
    for (long i = m_listMarks->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = m_listMarks->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selection_.push_back(int(i));
}

void DlgMark::UpdateControlStates() {
    const int n = int(selection_.size());
    // Each kind is compared with the one before it, so counter, counter, date ends with same =
    // false. Rows without a mark are passed over here but still count in n.
    bool same = true, anyField = false, anyJob = false;
    int kind = -1;
    for (int r : selection_) {
        const VDPMark* m = set_ ? set_->at(r) : nullptr;
        if (!m)
            continue;
        const int k = m->getType();
        if (kind >= 0 && k != kind)
            same = false;
        kind = k;
        anyField |= k == VDPMark::kField;
        anyJob |= k == VDPMark::kJobData;
    }
    const bool one = n == 1;
    // Fields and job data cannot be renamed, retyped or removed on this page. With nothing
    // selected this is true, which keeps the new button usable for an empty list.
    const bool free = !anyField && !anyJob;
    m_identifier->Enable(one && free);
    m_choiceType->Enable(one && same && free);
    m_buttonRemove->Enable(n >= 1 && free);
    m_buttonNew->Enable(n <= 1 && free);
    for (wxWindow* w : {static_cast<wxWindow*>(m_counterDigits), static_cast<wxWindow*>(m_start),
                        static_cast<wxWindow*>(m_increment), static_cast<wxWindow*>(m_randomDigits),
                        static_cast<wxWindow*>(m_choiceDateFormat),
                        static_cast<wxWindow*>(m_customFormat), static_cast<wxWindow*>(m_dayOffset),
                        static_cast<wxWindow*>(m_choiceTimeFormat),
                        static_cast<wxWindow*>(m_secondOffset),
                        static_cast<wxWindow*>(m_choiceDelimiter)})
        if (w->IsEnabled() != one)
            w->Enable(one);
    // Open to several fields at once, because onSettingsChoice() writes this setting into every
    // selected field.
    m_choiceEmpty->Enable(n >= 1 && same && anyField);
    const bool rules = one && QVXSystem::Instance().GetEditorFlag() > 0;
    for (wxWindow* w : {static_cast<wxWindow*>(m_labelSubstitution),
                        static_cast<wxWindow*>(m_buttonRow), static_cast<wxWindow*>(m_buttonColumn),
                        static_cast<wxWindow*>(m_buttonGroup)})
        w->Enable(rules);
}

// A free name is returned as it is. If "Code" is taken the result is "Code_01", then "Code_02",
// and after 99 "Code_100", as %02d only sets a minimum width. The unknown-mark text stands in only
// when nothing is selected and the field is empty.
std::wstring DlgMark::MakeUniqueName() {
    const std::wstring typed = m_identifier->GetValue().ToStdWstring();
    const std::wstring base = firstSelected() < 0 && typed.empty()
                                  ? util_.GetText("IDS_DLG_UNKNOWN").ToStdWstring()
                                  : typed;
    if (!set_ || !markHasName(*set_, base))
        return base;
    // Numbered on past 99, so that two marks never share an identifier.
    for (int n = 1;; ++n) {
        const std::wstring candidate = wxString::Format(L"%s_%02d", base, n).ToStdWstring();
        if (!markHasName(*set_, candidate))
            return candidate;
    }
}

void DlgMark::addMark() {
    if (!set_)
        return;
    const std::wstring name = MakeUniqueName();
    // Fields come from the data sources' columns: a new mark is a counter unless the type
    // choice names another kind.
    const int kind = std::max(int(VDPMark::kCounter), m_choiceType->GetSelection() + 1);
    // A choice without selection gives -1, so kind becomes max(1, 0) = 1, a counter; entry 2
    // becomes 3, a date. If create() yields nothing, the set and the list have not been touched
    // yet.
    std::unique_ptr<VDPMark> mark(VDPMark::create(kind));
    if (!mark)
        return;
    mark->setNameW(name.c_str());
    // The item count before the insertion becomes the new row and serves as the mark's index in
    // the set too.
    const int rows = m_listMarks->GetItemCount();
    set_->addMark(*mark, VDPMarkSet::SameName::Added);
    // OnButton() has unbound the deselection handler by now; otherwise CollectSelection() could
    // rebuild selection_ in the middle of this loop.
    for (int r : selection_)
        m_listMarks->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    selection_.clear();
    RefreshList(rows, ListRows::Rewritten);
    m_listMarks->EnsureVisible(rows);
    selection_.assign(1, rows);
    ShowMark(*set_->at(rows));
    ShowKindRows(set_->at(rows)->getType());
    UpdateControlStates();
    m_identifier->SetFocus();
    // Typing now replaces the generated name, and leaving the field takes the new text through
    // OnTextEvent() to renameOrSelect().
    m_identifier->SelectAll();
    sendChanged(0);
}

void DlgMark::removeSelected() {
    if (!set_ || selection_.empty())
        return;
    // Going from the last row to the first keeps the remaining indexes valid: for rows 1 and 3,
    // deleting 1 first would move the other mark to row 2. The caller has to keep deselection
    // events away, since they would change selection_ under the iterator.
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
        set_->removeAt(*it);
        m_listMarks->DeleteItem(*it);
    }
    sendChanged(0);
    selection_.clear();
    m_identifier->ChangeValue(wxString());
    UpdateControlStates();
}

void DlgMark::renameOrSelect(const wxString& text) {
    if (text.empty() || !set_)
        return;
    const int row = firstSelected();
    const int found = set_->indexOfW(text.wc_str());
    // found == row means the mark's own name was entered again, which is handled like a free name.
    if (found < 0 || found == row) {
        if (VDPMark* m = set_->at(row)) {
            m->setNameW(text.wc_str());
            RefreshList(row, ListRows::Rewritten);
            UpdateControlStates();
            sendChanged(0);
        }
        return;
    }
    // Another mark has the name: it is selected as well, nothing is renamed.
    m_listMarks->SetItemState(found, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    CollectSelection();
    UpdateControlStates();
}

// Builds a new mark of the chosen kind and carries over only the name, not the former settings.
// The target is looked up by the name in the field, not by the selected row; a name the set does
// not know adds a mark instead.
void DlgMark::retype() {
    if (!set_)
        return;
    const wxString name = m_identifier->GetValue();
    std::unique_ptr<VDPMark> mark(VDPMark::create(m_choiceType->GetSelection() + 1));
    if (!mark)
        return;
    mark->setNameW(name.wc_str());
    const int found = set_->indexOfW(name.wc_str());
    int row = found;
    if (found < 0)
        row = set_->addMark(*mark, VDPMarkSet::SameName::Added);
    else
        set_->replaceAt(found, *mark);
    RefreshList(row, ListRows::Rewritten);
    ShowKindRows(mark->getType());
    sendChanged(0);
}

// ---------------------------------------------------------------------------------------------
// The list's handlers

void DlgMark::OnItemSelected(wxListEvent& event) {
    int row = int(event.GetIndex());
    // Gathered first, because the choice of the row to show depends on how many rows are selected.
    CollectSelection();
    // The host's modifier state, as the tools read it everywhere (the keyboard's and the one a
    // scripted run sets).
    if (selection_.size() > 1 && (GetModifierKeys() & (AV_CONTROL | AV_SHIFT)) != 0)
        row = selection_.front();
    // With row 2 selected and row 5 added by a modifier click, selection_ is {2, 5} and row is 2,
    // so the fields show the same mark that selectedMark() will edit. Without a modifier the row
    // of the event is shown.
    if (const VDPMark* m = set_ ? set_->at(row) : nullptr) {
        ShowMark(*m);
        ShowKindRows(m->getType());
    }
    UpdateControlStates();
    event.Skip();
}

void DlgMark::OnItemDeselected(wxListEvent& event) {
    CollectSelection();
    // After a deselection the first row still selected takes over the fields.
    if (const VDPMark* m = selectedMark()) {
        ShowMark(*m);
        ShowKindRows(m->getType());
    } else {
        m_identifier->ChangeValue(wxString());
    }
    UpdateControlStates();
    event.Skip();
}

void DlgMark::OnListKeyDown(wxListEvent& event) {
    const int key = event.GetKeyCode();
    // Deleting with the keyboard is the remove button: the selection is rebuilt and the frame
    // told, so that no per-record set keeps a deleted mark.
    if ((key == WXK_BACK || key == WXK_DELETE || key == WXK_NUMPAD_DELETE) &&
        m_buttonRemove->IsEnabled()) {
        CollectSelection();
        // DeleteItem() can raise selection events, and their handlers would rebuild selection_
        // while removeSelected() iterates over it.
        bindList(false);
        removeSelected();
        bindList(true);
        // No Skip() on this path, so the key counts as handled and goes no further.
        return;
    }
    event.Skip();
}

void DlgMark::OnItemFocused(wxListEvent& event) {
    m_listMarks->Refresh();
    m_listMarks->Update();
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Column widths

void DlgMark::RestoreColumnSizes() {
    const int w = m_listMarks->GetSize().x;
    PREFInt stored;
    const bool had = stored.Init(L"BCMarkColSize_1", Preferences::Instance());
    // A missing width or one of 20 pixels or less is replaced by half the list.
    if (!had || stored.Get() <= 20)
        stored.Set(w / 2);
    // The first column gets at most two thirds: in a list 300 pixels wide, a stored 250 becomes
    // min(250, 200) = 200, leaving 100 for the second.
    const int first = std::min(stored.Get(), (w / 3) * 2);
    m_listMarks->SetColumnWidth(0, first);
    // A heading wider than its column's share widens it; the other column gives the room up.
    DialogWxBasic::KeepTextsWhole(m_listMarks);
    m_listMarks->SetColumnWidth(1, w - m_listMarks->GetColumnWidth(0));
    DialogWxBasic::KeepTextsWhole(m_listMarks);
}

void DlgMark::ResizeColumns(int d, int h) {
    if (d == 0)
        return;
    if (m_listMarks->GetItemCount() > 0) {
        const int c = DialogWxBasic::GetListClientWidth(m_listMarks, h);
        // Guards the division below. The first column grows in proportion, multiplying before
        // dividing to limit rounding: with c = 200, d = 50 and a column of 80, it becomes 80 * 250
        // / 200 = 100 and the second gets 150.
        if (c > 0) {
            const int first = m_listMarks->GetColumnWidth(0) * (c + d) / c;
            m_listMarks->SetColumnWidth(0, first);
            // A remainder of 20 pixels or less leaves the second column at its present width.
            if (c + d - first > 20)
                m_listMarks->SetColumnWidth(1, c + d - first);
            DialogWxBasic::KeepTextsWhole(m_listMarks);
        }
    }
}

void DlgMark::ReleaseShared() {
    bindList(false);
    PREFInt stored;
    stored.Init(L"BCMarkColSize_1", Preferences::Instance());
    // Only the first width is stored; RestoreColumnSizes() derives the second from the width of
    // the list.
    stored.Set(m_listMarks->GetColumnWidth(0));
    set_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Handlers

void DlgMark::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgMark::OnButton");
    ClearMessages();
    // The button's own changes of the selection do not reach the deselection handler.
    m_listMarks->Unbind(wxEVT_LIST_ITEM_DESELECTED, &DlgMark::OnItemDeselected, this);
    // Cases have to leave by break: a return would skip the Bind() at the end and deselections
    // would go unnoticed from then on.
    switch (event.GetId()) {
    case 1099:
        chooseSource(0);
        break;
    case 1104:
        chooseSource(1);
        break;
    case 1108:
        chooseFolder();
        break;
    case 1109:
    case 1110:
    case 1111:
        if (set_) {
            set_->setNUpOrder(event.GetId() == 1109 ? 0 : event.GetId() == 1110 ? 1 : 2);
            // The mode is read back from the set, so the buttons show what the set holds.
            SetOrderMode(set_->getNUpOrder());
        }
        break;
    case 1126:
        addMark();
        break;
    case 1127:
        removeSelected();
        break;
    default:
        break;
    }
    m_listMarks->Bind(wxEVT_LIST_ITEM_DESELECTED, &DlgMark::OnItemDeselected, this);
}

void DlgMark::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgMark::OnChoice");
    ClearMessages();
    // A non-null mark implies a non-null set_, which is why the cases below use set_ without a
    // test.
    VDPMark* mark = selectedMark();
    if (!mark) {
        UpdateControlStates();
        return;
    }
    const int id = event.GetId();
    switch (id) {
    case 1100:
    case 1105: {
        const int s = id == 1100 ? 0 : 1;
        const int entry = (s == 0 ? m_choiceEncoding1 : m_choiceEncoding2)->GetSelection();
        // The check keeps the -1 of an empty choice out of the table. Entry numbers are not codes:
        // entry 5 stands for code 9 and entry 14 for code 5.
        if (entry >= 0 && entry < 18) {
            set_->setEncoding(kEncodingCodes[entry], s);
            // Clearing the selection first sends the rebuilt list back to its first row.
            selection_.clear();
            RefreshAllRows();
            ShowEncoding(s);
            sendChanged(0);
        }
        break;
    }
    case 1101:
    case 1106: {
        const int s = id == 1101 ? 0 : 1;
        set_->setCSVMode(s, (s == 0 ? m_choiceUsage1 : m_choiceUsage2)->GetSelection());
        break;
    }
    case 1114:
        // retype() may put another mark in this one's place, so mark is not used after the call.
        retype();
        break;
    default:
        onSettingsChoice(id, *mark);
        break;
    }
}

void DlgMark::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgMark::OnTextEvent");
    // Called before the early returns, so that the control's own focus handling runs on every
    // path.
    event.Skip();
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // Only edited fields go on, so merely tabbing through the page changes and reports nothing.
    if (!set_ || !field || !field->IsShown() || !field->IsModified())
        return;
    ClearMessages();
    const int id = event.GetId();
    // The source paths are handled before the selection test, as they can be entered with no mark
    // selected.
    if (id == 1098 || id == 1103) {
        typedSource(id == 1098 ? 0 : 1);
        return;
    }
    VDPMark* mark = selectedMark();
    if (!mark) {
        UpdateControlStates();
        return;
    }
    if (id == 1107) {
        FilePath folder;
        folder.set(markNarrow(m_pathPictureFolder->GetValue()).c_str());
        set_->setImageFolder(folder);
        m_pathPictureFolder->SetInsertionPointEnd();
        m_pathPictureFolder->DiscardEdits();
        sendChanged(0);
        return;
    }
    if (id == 1113) {
        const wxString text = m_identifier->GetValue();
        // The text is already copied, and clearing the flag keeps a second focus loss from
        // applying it again.
        m_identifier->DiscardEdits();
        renameOrSelect(text);
        return;
    }
    onSettingsText(id, *mark);
}
