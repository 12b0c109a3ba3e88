// The profile editor's description, document and PDF/X pages.
#include "tools/report/pnl_rep_para_general.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>

#include <cstdio>
#include <string>

#include "base/c_locale.h"
#include "base/text_convert.h"
#include "color/profile_inspection.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The browse button's start: the ICC profile folder on first use, then the last chosen file.
std::string& paraIntentStart() {
    // One string serves all PDF/X pages for as long as the program runs. It is returned by
    // reference, so an assignment in OnButton is what the next browse starts from; it is empty
    // until then.
    static std::string start;
    return start;
}

// A check without an item counts as switched off, so callers may pass a null item and get their
// controls disabled.
bool paraActive(const CheckItem* item) {
    return item && item->severity != 0;
}

// Narrower than paraActive: an item of severity 2 is active but gives false here, while 3 and 4
// satisfy both. It gates the options that change something in the document rather than describe
// what to check.
bool paraWarnOrError(const CheckItem* item) {
    return item && (item->severity == 3 || item->severity == 4);
}

// A text or number field that lost the focus: only a text changed since it was last set counts.
bool paraModified(wxTextCtrl* field) {
    // The handlers clear the flag once they have dealt with the field, so leaving the same field
    // again without typing does nothing.
    return field && field->IsModified();
}

} // namespace

// ---- description ----

PnlRepParaDescr::PnlRepParaDescr(wxWindow* parent, ReportData* model)
    : RCRepParaDescr(parent), model_(model) {
    // This page has no EnterPage and fills itself here. The initialiser list has already set
    // model_, which InitControls reads.
    InitControls();
    Layout();
}

void PnlRepParaDescr::InitControls() {
    m_textDescription->SetFont(GetDialogFont(DialogWeight::Normal));
    // The reference points into the profile, which holds UTF-16; the text goes through wide
    // characters and UTF-8 to reach the control. ChangeValue sends no text event, so loading does
    // not look like typing.
    const std::u16string& d = model_->editProfile().description();
    m_textDescription->ChangeValue(wxString::FromUTF8(wideToUtf8(utf16ToWide(d))));
}

// Runs when the description loses the focus. The comparison is made in UTF-8 on both sides, so
// leaving the field without a change does not call setDescription.
void PnlRepParaDescr::OnTextEvent(wxFocusEvent& event) {
    PreflightProfile& profile = model_->editProfile();
    const std::string typed = m_textDescription->GetValue().ToStdString(wxConvUTF8);
    if (typed != wideToUtf8(utf16ToWide(profile.description())))
        profile.setDescription(typed.c_str());
    // Skipped so that the native control also handles its loss of focus; wxWidgets needs this for
    // focus events.
    event.Skip();
}

// ---- document checks ----

PnlRepParaDoc::PnlRepParaDoc(wxWindow* parent, ReportData* model)
    : RCRepParaDoc(parent), BaseRepPara(model, kGroupDocument) {}

// The controls are built on the first entry and kept afterwards. InitControls has to come before
// LoadValues, because the stored versions are looked up among the entries it adds to the version
// choices.
bool PnlRepParaDoc::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        AlignControls(m_labelCreatorPosList, m_textCreatorPosList);
        AlignControls(m_labelCreatorNegList, m_textCreatorNegList);
    }
    // Outside the first-entry block, so the fit is made again each time the page is entered.
    FitPanelToWindow(this, m_textCreatorNegList, nullptr, PanelFit::GrowOnly);
    return true;
}

// Labels come in two sorts: the plain ones get just a font and a text here, the tipped ones go
// through InitTips together with their tip texts. Within each sort the arrays are parallel, so a
// label and its keys must keep the same index.
void PnlRepParaDoc::InitControls() {
    wxStaticTextBase* plain[] = {m_labelPdfMin, m_labelPdfMax,   m_labelChanges,
                                 m_labelSave,   m_labelFileSize, m_labelPrint};
    const char* plainKeys[] = {"IDS_PDFR_DOCUI_PDFMIN",  "IDS_PDFR_DOCUI_PDFMAX",
                               "IDS_PDFR_DOCUI_CHANGES", "IDS_PDFR_DOCUI_SAVE",
                               "IDS_PDFR_DOCUI_SIZE",    "IDS_PDFR_DOCUI_PRINT"};
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    // The bound is taken from the label array alone; plainKeys must have as many entries.
    for (size_t i = 0; i < sizeof(plain) / sizeof(plain[0]); ++i) {
        plain[i]->SetFont(font);
        plain[i]->SetLabel(AppWxText(plainKeys[i]));
    }
    wxStaticTextBase* tipped[] = {m_labelPdfvtBad, m_labelPdfvtRecords, m_labelCreatorUnknown,
                                  m_labelCreatorPosList, m_labelCreatorNegList};
    const char* tipLabels[] = {"IDS_PDFR_DOCUI_PDFVT_BAD", "IDS_PDFR_DOCUI_PDFVT_SIZE",
                               "IDS_PDFR_DOCUI_CREATOR_UNKNOWN", "IDS_PDFR_DOCUI_CREATOR_POSLIST",
                               "IDS_PDFR_DOCUI_CREATOR_NEGLIST"};
    const char* tipKeys[] = {"IDS_PDFR_DOCUI_TIP_PDFVT_BAD", "IDS_PDFR_DOCUI_TIP_PDFVT_SIZE",
                             "IDS_PDFR_DOCUI_TIP_CREATOR_UNKNOWN",
                             "IDS_PDFR_DOCUI_TIP_CREATOR_POSLIST",
                             "IDS_PDFR_DOCUI_TIP_CREATOR_NEGLIST"};
    // The count is written by hand and has to match the three arrays above.
    InitTips(5, tipped, tipLabels, tipKeys);
    for (wxChoice* c : {m_choicePdfMin, m_choicePdfMax}) {
        c->SetFont(font);
        c->Clear();
        // Gives "PDF 1.2" at entry 0 up to "PDF 1.7" at entry 5, with "PDF 2.0" following as entry
        // 6. The wording is also data: VersionEntry searches for exactly this form and OnChoice
        // parses it, so a change here must be made in both.
        for (int minor = 2; minor <= 7; ++minor)
            c->Append(wxString::Format("PDF 1.%d", minor));
        c->Append("PDF 2.0");
    }
    for (wxTextCtrl* t :
         {static_cast<wxTextCtrl*>(m_valuePdfvtRecords), static_cast<wxTextCtrl*>(m_valueFileSize),
          m_textCreatorPosList, m_textCreatorNegList})
        t->SetFont(font);
    // The lower bound is 1 because LoadValues treats a stored 0 as no value; its substitute of
    // 1000 lies inside this range.
    m_valuePdfvtRecords->SetRange(1, 100000);
    m_valueFileSize->SetRange(1, 4000);
    using namespace Check;
    // Choice and check at the same index belong together. The order is free as long as both arrays
    // share it, and it need not follow the labels above.
    wxBitmapComboBox* choices[] = {
        m_comboPdfMin,         m_comboPdfMax,         m_comboChanges,       m_comboSave,
        m_comboPrint,          m_comboPdfvtBad,       m_comboPdfvtRecords,  m_comboFileSize,
        m_comboCreatorUnknown, m_comboCreatorPosList, m_comboCreatorNegList};
    const int checks[] = {PDFMin,    PDFMax,  DocChanges,      DocSave,    DocPrint,   PDFVTBad,
                          PDFVTSize, DocSize, ProducerUnknown, ProducerIs, ProducerNot};
    SetSeverityChoices(11, choices, checks);
}

// The item's ints 0 and 1 are the major and minor version. Stored 1 and 4 become "PDF 1.4", which
// is entry 2. Without an item the search is for "PDF 0.0", which no entry matches, so the choice
// is left without a selection.
int PnlRepParaDoc::VersionEntry(wxChoice* choice, const CheckItem* item) {
    const std::string text =
        formatC("PDF %d.%d", item ? item->getInt(0) : 0, item ? item->getInt(1) : 0);
    return choice->FindString(wxString::FromUTF8(text), true);
}

// Copies the profile's items into the controls without writing to the profile. Item can give null
// for a check, so each read has a fallback of its own.
void PnlRepParaDoc::LoadValues() {
    ShowSeverities();
    using namespace Check;
    m_choicePdfMin->SetSelection(VersionEntry(m_choicePdfMin, Item(PDFMin)));
    m_choicePdfMax->SetSelection(VersionEntry(m_choicePdfMax, Item(PDFMax)));
    const CheckItem* records = Item(PDFVTSize);
    // A missing item and a stored 0 both show as 1000. That number is display only: it reaches the
    // profile when the user edits the field, not by loading.
    m_valuePdfvtRecords->SetValue(records && records->getInt(0) != 0 ? records->getInt(0) : 1000);
    m_valueFileSize->SetValue(Item(DocSize) ? Item(DocSize)->getInt(0) : 0);
    KVUITextPathCtrl::SetFolder(m_textCreatorPosList,
                                Item(ProducerIs) ? Item(ProducerIs)->text().c_str() : "",
                                TextBuffer::Untouched);
    KVUITextPathCtrl::SetFolder(m_textCreatorNegList,
                                Item(ProducerNot) ? Item(ProducerNot)->text().c_str() : "",
                                TextBuffer::Untouched);
    // OnTextEvent stores the fields whose modified flag is set. Loaded values therefore start with
    // the flag cleared; otherwise tabbing through the page would write them back as if typed.
    for (wxTextCtrl* t :
         {static_cast<wxTextCtrl*>(m_valuePdfvtRecords), static_cast<wxTextCtrl*>(m_valueFileSize),
          m_textCreatorPosList, m_textCreatorNegList})
        t->SetModified(false);
}

// Enables the value control beside a severity choice for any severity but 0. Choices without such
// a control, for instance those for changes, saving and printing, match no branch and need
// nothing.
void PnlRepParaDoc::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const bool on = paraActive(item);
    if (choice == m_comboPdfMin)
        SetControlEnabled(m_choicePdfMin, on);
    else if (choice == m_comboPdfMax)
        SetControlEnabled(m_choicePdfMax, on);
    else if (choice == m_comboPdfvtRecords)
        SetControlEnabled(m_valuePdfvtRecords, on);
    else if (choice == m_comboFileSize)
        SetControlEnabled(m_valueFileSize, on);
    else if (choice == m_comboCreatorPosList)
        SetControlEnabled(m_textCreatorPosList, on);
    else if (choice == m_comboCreatorNegList)
        SetControlEnabled(m_textCreatorNegList, on);
}

void PnlRepParaDoc::OnCombo(wxCommandEvent& event) {
    // Four choices share one id: the event's object tells them apart.
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

// Serves both version choices. Any other sender leaves item null and stores nothing.
void PnlRepParaDoc::OnChoice(wxCommandEvent& event) {
    auto* choice = dynamic_cast<wxChoice*>(event.GetEventObject());
    CheckItem* item = choice == m_choicePdfMin   ? Item(Check::PDFMin)
                      : choice == m_choicePdfMax ? Item(Check::PDFMax)
                                                 : nullptr;
    if (item && choice->GetSelection() >= 0) {
        const std::string text = choice->GetStringSelection().ToStdString();
        int major = 0, minor = 0;
        // The offset 4 steps over "PDF ", and the length test keeps it inside the string. "PDF
        // 1.7" leaves "1.7", read as major 1 and minor 7; each %1d takes a single digit. Nothing
        // is stored unless both numbers are read.
        if (text.size() > 4 && std::sscanf(text.c_str() + 4, "%1d.%1d", &major, &minor) == 2) {
            const int32_t v[2] = {major, minor};
            // Major and minor are stored in one call, in the order in which VersionEntry reads
            // them back.
            item->setInts(2, v);
        }
    }
    event.Skip();
}

// The window handed on is the page's grandparent, or the page itself if it has no parent.
void PnlRepParaDoc::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// One handler for the four fields; the field's identity selects the check. The number fields are
// read through their own GetValue, the two lists as UTF-8 text.
void PnlRepParaDoc::OnTextEvent(wxFocusEvent& event) {
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    using namespace Check;
    if (paraModified(field)) {
        if (field == m_valuePdfvtRecords) {
            if (CheckItem* item = Item(PDFVTSize))
                item->setInt(m_valuePdfvtRecords->GetValue(), 0, 1);
        } else if (field == m_valueFileSize) {
            if (CheckItem* item = Item(DocSize))
                item->setInt(m_valueFileSize->GetValue(), 0, 1);
        } else if (field == m_textCreatorPosList || field == m_textCreatorNegList) {
            if (CheckItem* item = Item(field == m_textCreatorPosList ? ProducerIs : ProducerNot))
                item->setText(field->GetValue().ToStdString(wxConvUTF8).c_str());
        }
        // Cleared whether or not an item took the value, so one edit is handled once.
        field->SetModified(false);
    }
    event.Skip();
}

// ---- PDF/X checks ----

PnlRepParaPDFX::PnlRepParaPDFX(wxWindow* parent, ReportData* model)
    : RCRepParaPDFX(parent), BaseRepPara(model, kGroupPDFX) {}

// Later entries do nothing, so the controls keep their state between visits. As on the document
// page, the choices must have their entries before LoadValues selects among them.
bool PnlRepParaPDFX::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        AlignControls(m_labelIntentIsNot, m_textIntentIsNot);
    }
    return true;
}

void PnlRepParaPDFX::InitControls() {
    wxStaticTextBase* labels[] = {m_labelVersion,    m_labelTrapped, m_labelTitle,
                                  m_labelDate,       m_labelFilter,  m_labelIntentMissing,
                                  m_labelIntentIsNot};
    const char* labelKeys[] = {"IDS_PDFR_PDFXUI_VERSION",      "IDS_PDFR_PDFXUI_TRAPPED",
                               "IDS_PDFR_PDFXUI_TITLE",        "IDS_PDFR_PDFXUI_DATE",
                               "IDS_PDFR_PDFXUI_FILTER",       "IDS_PDFR_PDFXUI_INTENT_MISSING",
                               "IDS_PDFR_PDFXUI_INTENT_IS_NOT"};
    const char* tipKeys[] = {
        "IDS_PDFR_PDFXUI_TIP_VERSION",      "IDS_PDFR_PDFXUI_TIP_TRAPPED",
        "IDS_PDFR_PDFXUI_TIP_TITLE",        "IDS_PDFR_PDFXUI_TIP_DATE",
        "IDS_PDFR_PDFXUI_TIP_FILTER",       "IDS_PDFR_PDFXUI_TIP_INTENT_MISSING",
        "IDS_PDFR_PDFXUI_TIP_INTENT_IS_NOT"};
    InitTips(7, labels, labelKeys, tipKeys);
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    m_choiceVersion->SetFont(font);
    m_choiceVersion->Clear();
    // The order is part of the data format: LoadValues and OnChoice translate between these
    // positions and the stored numbers, with entries 0, 1 and 2 standing for 1, 2 and 4.
    // Reordering the keys means changing both mappings.
    for (const char* key : {"IDS_STAT_PDFX3", "IDS_STAT_PDFX1A", "IDS_STAT_PDFX4"})
        m_choiceVersion->Append(AppWxText(key));
    m_choiceTrapped->SetFont(font);
    m_choiceTrapped->Clear();
    // No must be entry 0 and Yes entry 1, because OnChoice stores the selected position itself as
    // the check's value.
    m_choiceTrapped->Append(AppWxText("IDS_BUTT_NO"));
    m_choiceTrapped->Append(AppWxText("IDS_BUTT_YES"));
    SetAppWxLabels({{m_checkSetTrapped, "IDS_STAT_SET_STATUS"},
                    {m_checkTitleChange, "IDS_RepDocName"},
                    {m_checkCurrentDate, "IDS_STAT_ACT_DATE"},
                    {m_checkZip, "IDS_PDFR_PDFXUI_ZIP"}},
                   font);
    m_checkTitleChange->SetToolTip(AppWxText("IDS_PDFR_PDFXUI_TIP_TITLE_CHANGE"));
    m_textIntentIsNot->SetFont(font);
    using namespace Check;
    // This order differs from that of the labels above; what matters is that it agrees with
    // checks.
    wxBitmapComboBox* choices[] = {m_comboVersion,    m_comboIntentMissing, m_comboTrapped,
                                   m_comboTitle,      m_comboDate,          m_comboFilter,
                                   m_comboIntentIsNot};
    const int checks[] = {XVersion, XNoOI, XTrapped, XTitle, XDate, XFilter, XOINot};
    SetSeverityChoices(7, choices, checks);
}

void PnlRepParaPDFX::LoadValues() {
    ShowSeverities();
    using namespace Check;
    const CheckItem* version = Item(XVersion);
    const int v = version ? version->getInt(0) : 0;
    // A stored 2 selects entry 1 and a 4 selects entry 2. Anything else, including 1 and a missing
    // item, selects entry 0.
    m_choiceVersion->SetSelection(v == 2 ? 1 : v == 4 ? 2 : 0);
    const CheckItem* trapped = Item(XTrapped);
    // Any nonzero action shows as a tick; OnCheck writes 3 for ticked and 0 for not ticked.
    m_checkSetTrapped->SetValue(trapped && trapped->action != 0);
    m_choiceTrapped->SetSelection(trapped && trapped->getInt(0) == 1 ? 1 : 0);
    // Both states are set outright because SeverityChanged acts just on a change of the box and
    // may leave the choice as it was. The choice needs both conditions: with severity 3 and action
    // 0 the box can be used but the choice stays disabled.
    m_checkSetTrapped->Enable(paraWarnOrError(trapped));
    m_choiceTrapped->Enable(m_checkSetTrapped->IsEnabled() && m_checkSetTrapped->GetValue());
    m_checkTitleChange->SetValue(Item(XTitle) && Item(XTitle)->action != 0);
    m_checkCurrentDate->SetValue(Item(XDate) && Item(XDate)->action != 0);
    m_checkZip->SetValue(Item(XFilter) && Item(XFilter)->action != 0);
    KVUITextPathCtrl::SetFolder(m_textIntentIsNot, Item(XOINot) ? Item(XOINot)->text().c_str() : "",
                                TextBuffer::Untouched);
    m_textIntentIsNot->SetModified(false);
}

// Most options follow any severity but 0. The trapped box is stricter and needs 3 or 4, so
// severity 2 leaves it disabled.
void PnlRepParaPDFX::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const bool on = paraActive(item);
    if (choice == m_comboVersion) {
        SetControlEnabled(m_choiceVersion, on);
    } else if (choice == m_comboTrapped) {
        const bool box = paraWarnOrError(item);
        // Nothing to do while the box keeps its state: going from severity 3 to 4 leaves the
        // choice beside it alone.
        if (m_checkSetTrapped->IsEnabled() != box) {
            SetControlEnabled(m_checkSetTrapped, box);
            // Disabling the box takes the choice with it. Enabling the box brings the choice back
            // just when an action is set, that is, when the box is ticked. The item cannot be null
            // in that branch, since paraWarnOrError is false for null.
            if (!box)
                SetControlEnabled(m_choiceTrapped, false);
            else if (item->action != 0)
                SetControlEnabled(m_choiceTrapped, true);
        }
    } else if (choice == m_comboTitle) {
        SetControlEnabled(m_checkTitleChange, on);
    } else if (choice == m_comboDate) {
        SetControlEnabled(m_checkCurrentDate, on);
    } else if (choice == m_comboFilter) {
        SetControlEnabled(m_checkZip, on);
    } else if (choice == m_comboIntentIsNot) {
        // The field and its browse button go together, because the button appends to the field's
        // text.
        SetControlEnabled(m_textIntentIsNot, on);
        SetControlEnabled(m_buttonBrowseIntent, on);
    }
}

void PnlRepParaPDFX::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaPDFX::OnChoice(wxCommandEvent& event) {
    using namespace Check;
    if (event.GetEventObject() == m_choiceVersion) {
        // The reverse of the mapping in LoadValues: entry 2 is stored as 4, and a stored 4 selects
        // entry 2 again.
        static const int kVersionOfEntry[3] = {1, 2, 4};
        const int entry = m_choiceVersion->GetSelection();
        // A choice without a selection reports -1, so the range test has to come before the table
        // is indexed.
        if (CheckItem* item = Item(XVersion); item && entry >= 0 && entry < 3)
            item->setInt(kVersionOfEntry[entry], 0, 1);
    } else if (event.GetEventObject() == m_choiceTrapped) {
        // The position is the value: 0 for No, 1 for Yes.
        if (CheckItem* item = Item(XTrapped); item && m_choiceTrapped->GetSelection() >= 0)
            item->setInt(m_choiceTrapped->GetSelection(), 0, 1);
    }
    event.Skip();
}

void PnlRepParaPDFX::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    const int check = box == m_checkSetTrapped    ? XTrapped
                      : box == m_checkTitleChange ? XTitle
                      : box == m_checkCurrentDate ? XDate
                      : box == m_checkZip         ? XFilter
                                                  : -1;
    if (CheckItem* item = Item(check)) {
        // The box is kept in the item's action, apart from its severity. Ticking the date box, for
        // example, sets XDate's action to 3, and clearing it sets 0.
        item->action = box->GetValue() ? 3 : 0;
        // The severity needs no test here, since a disabled box cannot be clicked and this one is
        // enabled for severities 3 and 4.
        if (box == m_checkSetTrapped)
            SetControlEnabled(m_choiceTrapped, box->GetValue());
    }
    event.Skip();
}

void PnlRepParaPDFX::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// Reached by a real loss of focus and by the event that AppendProfile sends. The event's object
// and the modified flag both have to be right for the text to be stored.
void PnlRepParaPDFX::OnTextEvent(wxFocusEvent& event) {
    if (event.GetEventObject() == m_textIntentIsNot && m_textIntentIsNot->IsModified()) {
        if (CheckItem* item = Item(Check::XOINot))
            item->setText(m_textIntentIsNot->GetValue().ToStdString(wxConvUTF8).c_str());
        m_textIntentIsNot->SetModified(false);
    }
    event.Skip();
}

// Works through the field instead of writing to the item directly, so a browsed profile and a
// typed one are stored by the same code in OnTextEvent.
void PnlRepParaPDFX::AppendProfile(const char* path) {
    std::string text = m_textIntentIsNot->GetValue().ToStdString(wxConvUTF8);
    // The separator is for a list that already has text: "Profile A" becomes "Profile A, Profile
    // B", while an empty field takes the description without a leading comma.
    if (text.size() > 2)
        text += ", ";
    // Zero-filled, so the buffer reads as an empty string if the call writes nothing to it.
    char description[512] = {0};
    readICCProfileDesc(path, nullptr, 0, description, nullptr);
    // The description arrives in the ANSI code page and the field's text is UTF-8, so it is
    // converted before the two are joined.
    text += ansiToUtf8(description);
    m_textIntentIsNot->ChangeValue(wxString::FromUTF8(text));
    // ChangeValue clears the modified flag, so it has to be set again afterwards; without it
    // OnTextEvent would ignore the new text.
    m_textIntentIsNot->MarkDirty();
    wxFocusEvent lost(wxEVT_KILL_FOCUS, m_textIntentIsNot->GetId());
    // OnTextEvent recognises the field by the event's object, so the id given to the constructor
    // is not enough.
    lost.SetEventObject(m_textIntentIsNot);
    m_textIntentIsNot->GetEventHandler()->ProcessEvent(lost);
}

void PnlRepParaPDFX::OnButton(wxCommandEvent& event) {
    // Consumed: the dialog would end with this button's id otherwise.
    if (event.GetId() != 2147)
        return;
    // Bound by reference: the folder filled in below and the file chosen at the end both remain
    // for the next click.
    std::string& start = paraIntentStart();
    if (start.empty())
        start = GetICCProfileFolder();
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
    wxString chosen;
    if (chooser.ShowFileDialog(this, wxString::FromUTF8(start), wxString(), &chosen,
                               "IDS_CMM_GetFileTitle", nullptr, wxFD_OPEN) != wxID_OK)
        return;
    // Reached after a confirmed choice, so cancelling keeps the earlier start. The whole path is
    // remembered, not just its folder.
    start = chosen.ToStdString(wxConvUTF8);
    AppendProfile(start.c_str());
}
