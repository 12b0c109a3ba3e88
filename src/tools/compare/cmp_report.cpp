/*
 * Runs a settings dialog over one settings value and two page ranges. The constructor labels and
 * fills the controls, loads the stored values into them and only then fixes the window's size.
 * Choices write into the settings as they are made, while typed pages and paths are taken over
 * once OnTextEvent finds an entry modified. The page fields reach their ranges through validators,
 * and OK is enabled only while both ranges count equally many pages. Closing with OK stores no
 * settings; that waits for a call of SaveSettings.
 */
#include "tools/compare/cmp_report.h"

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>

#include "base/file_path.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/report_preferences.h"
#include "tools/compare/cmp_doc_set.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kv_page_range_validator.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/report_settings_choosers.h"
#include "toolui/settings_file.h"

// OnChoice and OnButton switch on these ids, so a control added here needs its case there. 1402 is
// the language combo, which sends a combobox event and not a choice event.
wxBEGIN_EVENT_TABLE(CMPReport, RCDlgReport)
    EVT_CHOICE(1400, CMPReport::OnChoice)
    EVT_CHOICE(1401, CMPReport::OnChoice)
    EVT_COMBOBOX(1402, CMPReport::OnChoice)
    EVT_CHOICE(1403, CMPReport::OnChoice)
    EVT_COMMAND_RANGE(1405, 1407, wxEVT_CHOICE, CMPReport::OnChoice)
    EVT_BUTTON(1411, CMPReport::OnButton)
    EVT_BUTTON(1413, CMPReport::OnButton)
    EVT_BUTTON(5100, CMPReport::OnButton)
    EVT_BUTTON(5101, CMPReport::OnButton)
wxEND_EVENT_TABLE()

namespace {

// The rows run in parallel: one index means about the same fineness in both units, as 150 / 2.54 =
// 59.06 stands beside 60. FillResolutionChoice relies on this when the unit changes.
const int kCmpDpiRow[4] = {72, 150, 225, 300};
const int kCmpLcmRow[4] = {30, 60, 90, 120};

// Answers at least 1, also for a null document, so a page range is never built over zero pages.
int cmpPagesOf(PDFTool* doc) {
    return doc ? std::max(1, int(doc->numPages())) : 1;
}

} // namespace

const int* CMPReport::ResolutionRow(int unit) {
    return unit == 1 ? kCmpLcmRow : kCmpDpiRow;
}

// The ranges are declared before docSet_ and so are built first; their initialisers must read the
// parameter, not the member. A null docSet gives one page, with 0 as the current one.
CMPReport::CMPReport(wxWindow* parent, CMPDocSet* docSet, Source source)
    : RCDlgReport(parent),
      pagesA(cmpPagesOf(docSet ? docSet->docA() : nullptr), docSet ? docSet->pageA() : 0),
      pagesB(cmpPagesOf(docSet ? docSet->docB() : nullptr), docSet ? docSet->pageB() : 0),
      docSet_(docSet) {
    // The defaults must be set before LoadSettings, which passes them on. The null checks matter
    // because a std::string cannot be assigned from a null pointer.
    defaultFolder_ = GetReportDirectory() ? GetReportDirectory() : "";
    defaultTemplate_ = GetReportBackgroundPDF() ? GetReportBackgroundPDF() : "";
    settings.reportFolder = defaultFolder_;
    settings.templateFile = defaultTemplate_;
    InitControls(source == Source::ResultFile);
    LoadSettings();
    // Layout and size hints come after LoadSettings, which may raise the minimum width of the path
    // fields.
    Layout();
    GetSizer()->SetSizeHints(this);
    Fit();
}

void CMPReport::InitControls(bool resultFile) {
    SetTitle(util_.GetText("IDS_CMPNAME"));
    const struct {
        wxWindow* window;
        const char* key;
    } texts[] = {{m_labelPrecision, "IDS_DLG_PRECISION"},
                 {m_labelResolution, "IDS_DLG_RESOLUTION"},
                 {m_labelLanguage, "IDS_STAT_LANG"},
                 {m_labelFormats, "IDS_DLG_FORMATS"},
                 {m_labelLength, "IDS_DLG_LENGTH"},
                 {m_labelResolutionUnit, "IDS_DLG_RESOLUTION"},
                 {m_labelPaper, "IDS_DLG_PAPER"},
                 {m_labelPages, "IDS_DLG_ASSIGNPAGESLBL"},
                 {m_labelFolder, "IDS_DLG_REPORT_DIR"},
                 {m_labelTemplate, "IDS_DLG_TEMPLATE_DIR"},
                 {m_buttonOK, "IDS_DLG_OK"},
                 {m_buttonCancel, "IDS_DLG_CANCEL"}};
    for (const auto& t : texts)
        t.window->SetLabel(util_.GetText(t.key));
    m_labelResUnit->SetLabel("dpi");
    SetDialogFontOfChildren(this);
    // A control keeps a clone of its validator, so the pointer to the range is what ties field and
    // member together. LoadSettings already transfers through these validators.
    m_textPagesA->SetValidator(KVPageRangeValidator(&pagesA));
    m_textPagesB->SetValidator(KVPageRangeValidator(&pagesB));
    // The order of the entries is the meaning of settings.precision: the selected index is stored
    // as it is, 0 to 4.
    for (const char* key : {"IDS_DLG_PREC_MIN", "IDS_DLG_PREC_LOW", "IDS_DLG_PREC_MID",
                            "IDS_DLG_PREC_HIG", "IDS_DLG_PREC_MAX"})
        m_choicePrecision->Append(util_.GetText(key));
    DialogWxBasic::FillLengthUnitChoice(m_choiceLength);
    DialogWxBasic::FillResolutionUnitChoice(m_choiceResolutionUnit);
    for (const char* key : {"IDS_DLG_PAPER_DINA4", "IDS_DLG_PAPER_USLETTER"})
        m_choicePaper->Append(util_.GetText(key));
    for (const char* key : {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL"})
        m_choicePages->Append(util_.GetText(key));
    FillLanguages();
    // The two page fields need no place here: m_choicePages stays at entry 0, for which
    // UpdatePageSelection disables them.
    if (resultFile)
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 m_labelPrecision, m_choicePrecision, m_labelResolution, m_choiceResolution,
                 m_labelResUnit, m_choicePages})
            w->Enable(false);
}

void CMPReport::FillLanguages() {
    FillReportLanguageCombo(m_comboLanguage, util_, GetStoredReportLanguage());
}

void CMPReport::FillResolutionChoice() {
    // Read before Clear, which drops the selection. A negative value marks the first fill.
    const int before = m_choiceResolution->GetSelection();
    m_choiceResolution->Clear();
    const int* row = ResolutionRow(settings.resolutionUnit);
    for (int i = 0; i < 4; ++i)
        m_choiceResolution->Append(wxString::Format("%d", row[i]));
    // On the first fill the stored value is looked up by its text: 150 becomes 150.1, prints as
    // "150" and is found at index 1. A value outside the row, such as 200 dpi, falls back to index
    // 1 as well.
    if (before < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", settings.resolution + 0.1);
        const int found = m_choiceResolution->FindString(text);
        m_choiceResolution->SetSelection(found >= 0 ? found : 1);
    } else {
        // After a change of unit the index stays and the value follows: 225 dpi at index 2 becomes
        // 90.
        m_choiceResolution->SetSelection(before);
    }
    // Written back so that the settings hold the value the list shows, even where the stored one
    // was not in the row.
    settings.resolution = row[std::clamp(m_choiceResolution->GetSelection(), 0, 3)];
    m_labelResUnit->SetLabel(settings.resolutionUnit == 1 ? "lcm" : "dpi");
}

void CMPReport::LoadSettings() {
    LoadCompareReportSettings(GlobalSettings(), settings, defaultFolder_, defaultTemplate_);
    m_choicePrecision->SetSelection(settings.precision);
    FillResolutionChoice();
    m_choiceLength->SetSelection(settings.lengthUnit);
    m_choiceResolutionUnit->SetSelection(settings.resolutionUnit);
    m_choicePaper->SetSelection(settings.a4 ? 0 : 1);
    KVUITextPathCtrl::SetFolder(m_pathFolder, settings.reportFolder.c_str(), TextBuffer::Untouched);
    KVUITextPathCtrl::SetPath(m_pathTemplate, settings.templateFile.c_str(), TextBuffer::Untouched);
    // Setting a selection from code sends no event, so UpdatePageSelection has to be called by
    // hand.
    m_choicePages->SetSelection(0);
    UpdatePageSelection();
    // The stored paths are shown whole: the fields grow to them (within a screen's reach), by
    // the font's widest characters, as the entry is not yet shown to measure its text.
    for (auto [entry, path] :
         {std::pair{static_cast<wxTextCtrl*>(m_pathFolder), &settings.reportFolder},
          std::pair{static_cast<wxTextCtrl*>(m_pathTemplate), &settings.templateFile}}) {
        const int chars = int(wxString::FromUTF8(*path).length()) + 6;
        // A path of 40 characters at a character width of 8 asks for 46 * 8 * 5 / 4 = 460 pixels.
        const int want = std::min(chars * entry->GetCharWidth() * 5 / 4, entry->FromDIP(900));
        if (want > entry->GetMinSize().GetWidth())
            entry->SetMinSize(wxSize(want, -1));
    }
}

void CMPReport::SaveSettings() {
    SaveCompareReportSettings(GlobalSettings(), settings, defaultFolder_, defaultTemplate_);
}

void CMPReport::UpdatePageSelection() {
    // No selection counts as mode 0 too. The ranges change mode before the transfer and UpdateOK,
    // which both depend on it.
    const int mode = m_choicePages->GetSelection() == 1 ? 1 : 0;
    pagesA.setMode(mode);
    pagesB.setMode(mode);
    m_textPagesA->Enable(mode == 1);
    m_textPagesB->Enable(mode == 1);
    TransferDataToWindow();
    UpdateOK();
}

void CMPReport::UpdateOK() {
    // Only the counts must agree, not the page numbers: three pages of one document can go with
    // three different ones of the other.
    m_buttonOK->Enable(pagesA.count() == pagesB.count());
}

void CMPReport::OnChoice(wxCommandEvent& event) {
    const int index = event.GetInt();
    switch (event.GetId()) {
    case 1400:
        settings.precision = std::clamp(index, 0, 4);
        break;
    case 1401:
        settings.resolution = ResolutionRow(settings.resolutionUnit)[std::clamp(index, 0, 3)];
        break;
    case 1402:
        // The language bypasses settings and is set at once, without waiting for SaveSettings. An
        // index outside 0 to 12 selects the host's language.
        SetReportLanguage(index >= 0 && index <= 12 ? index : kReportLanguageOfHost);
        break;
    case 1403:
        settings.lengthUnit = std::clamp(index, 0, 3);
        break;
    case 1405:
        // The unit must change before the refill, which picks its row by it.
        settings.resolutionUnit = index == 1 ? 1 : 0;
        FillResolutionChoice();
        break;
    case 1406:
        settings.a4 = index == 0;
        break;
    case 1407:
        UpdatePageSelection();
        break;
    default:
        break;
    }
}

// Acts only on entries the user edited, so passing through a field changes nothing.
void CMPReport::OnTextEvent(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified()) {
        if (entry == m_textPagesA) {
            if (entry->GetValidator() && entry->GetValidator()->Validate(this)) {
                entry->GetValidator()->TransferFromWindow();
                // B takes A's list, for the usual case of the same pages in both.
                if (std::unique_ptr<char[]> text = pagesA.format(); text && pagesB.parse(text.get())) {
                    m_textPagesB->GetValidator()->TransferToWindow();
                    m_textPagesB->SelectAll();
                }
            }
            // Runs after a failed validation too, so rejected text gives way to what the range
            // still holds.
            entry->GetValidator()->TransferToWindow();
        } else if (entry == m_textPagesB) {
            // Unlike an edit of A, an edit of B leaves the other range alone.
            if (entry->GetValidator() && entry->GetValidator()->Validate(this))
                entry->GetValidator()->TransferFromWindow();
            entry->GetValidator()->TransferToWindow();
        } else if (entry == m_pathFolder || entry == m_pathTemplate) {
            const std::string typed = KVUITextPathCtrl::GetPath(
                static_cast<KVUITextPathCtrl*>(entry), TextBuffer::Untouched);
            std::string& target =
                entry == m_pathFolder ? settings.reportFolder : settings.templateFile;
            // A path that does not exist is dropped and the field shows the last accepted one
            // again.
            if (FilePath(typed.c_str()).exists())
                target = typed;
            else
                KVUITextPathCtrl::SetFolder(entry, target.c_str(), TextBuffer::Untouched);
        }
        UpdateOK();
    }
    // The native control needs the focus event as well, so it is passed on in every case.
    event.Skip();
}

// Paths and choices are not collected here, as their handlers have already written them to
// settings.
bool CMPReport::TransferDataFromWindow() {
    // The fields passed Validate before: each takes its text when it has one to take. (The
    // toolkit's own transfer stops at the first field answering false, which an untouched
    // field does, so OK never closed the dialog.)
    for (wxTextCtrl* entry : {m_textPagesA, m_textPagesB})
        if (wxValidator* v = entry->GetValidator())
            v->TransferFromWindow();
    return true;
}

void CMPReport::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 1411:
        ChooseReportFolder(this, m_pathFolder, settings.reportFolder);
        break;
    case 1413:
        ChooseReportTemplate(this, m_pathTemplate, settings.templateFile);
        break;
    default:
        break;
    }
    // 5100 and 5101 are the toolkit's ids for OK and Cancel. They have no case above and reach the
    // dialog's own closing code only through this Skip.
    event.Skip();
}
