/*
 * Shows and edits the text settings of one barcode or text object: character set, font, size,
 * spacing, direction and text positions. SetBarcodeData binds the object and arranges the controls
 * for its kind; from then on the handlers write each change into data_ and report it through
 * SendDataChanged. The font choice joins built-in names, fonts of the document and names saved in
 * the preferences, in that order, and fixedFonts_ marks where the saved ones begin. Code that
 * fills, applies or deletes entries relies on that border. Without a bound object the event
 * handlers change nothing.
 */
#include "barcode_editor/dlg_text.h"

#include <algorithm>
#include <cstring>

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>

#include "barcode_editor/dlg_bar_code.h"
#include "base/language.h"
#include "base/text_with_name.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark_set.h"
#include "pdf/fonts/cjk_font_name.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/fonts/system_fonts.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_system.h"

namespace {

// The index ties three things together: the label here, the code in charsetMap_ and the number in
// the preference key "FontList<n>". Reordering the labels alone would pair saved fonts with the
// wrong set.
const char* const kDlgTextCharsetKeys[DlgText::kCharsetCount] = {
    "IDS_DLG_WEUROPE",  "IDS_DLG_EEUROPE",  "IDS_DLG_CYRILLIC", "IDS_DLG_GREEK",
    "IDS_DLG_TURKISH",  "IDS_DLG_HEBREW",   "IDS_DLG_ARABIC",   "IDS_DLG_BALTIC",
    "IDS_DLG_VIETNAM",  "IDS_DLG_THAI",     "IDS_DLG_LG_CHINA", "IDS_DLG_LG_TAIWAN",
    "IDS_DLG_LG_JAPAN", "IDS_DLG_LG_COREA", "IDS_DLG_AUTO",     "IDS_DLG_UNICODE"};

// The index is also the stored position: 0 bottom, 1 top, 2 left, 3 right. OnChoice hands the
// selection to the data unchanged, so a full choice must keep this order.
const char* const kDlgTextPositionKeys[4] = {"IDS_DLG_BOTTOM", "IDS_DLG_TOP", "IDS_DLG_LEFT",
                                             "IDS_DLG_RIGHT"};

// The Unicode entry stands last, which lets the constructor leave it out and SetBarcodeData append
// it later without moving the other indexes.
constexpr int kDlgTextUnicodeIndex = 15;
// A character-set code as found in charsetMap_, not an index into the labels.
constexpr int kDlgTextAutomatic = 99;

// Code 39 and CIP 39 show their start and stop characters on request.
bool DlgTextHasStartStop(int type) {
    return type == 4 || type == 5;
}

// The page fonts' filter reads the saved names of the running request: the filter's user value
// holds only the character-set code.
const std::vector<std::wstring>* g_dlgTextSavedNames = nullptr;

std::wstring DlgTextWide(const char* s) {
    return wxString::FromUTF8(s ? s : "").ToStdWstring();
}

// Whether a font of the page may join the font choice of the code.
bool AcceptDocumentFont(CosObj obj, ASInt32 code) {
    PDFFont font(ASAtomNull, obj);
    // A subset font carries just the glyphs its document used, so new text could lack characters.
    // Fonts without a name or of another encoding are left out too.
    if (!font.baseName || font.isSubset() || font.getCJKEncoding() != code)
        return false;
    const char* name = font.baseName.get();
    if (code == 0) {
        // These three are already in the choice as its built-in entries and would appear twice.
        for (const char* fixed : {"Courier", "Helvetica", "Times-Roman"})
            if (std::strcmp(name, fixed) == 0)
                return false;
    } else {
        // Outside the CJK sets a font with a nonzero code must be embedded to be accepted; a CJK
        // font may also be merely named by the document.
        if (!IsCJKCharset(code) && !font.embedded)
            return false;
        if (std::strcmp(name, GetCJKFontName(code)) == 0)
            return false;
    }
    // FillFontChoice appends the saved names itself after the page's fonts, so a font that is also
    // saved is skipped here. While the pointer is null this test is left out and the filter may
    // accept more fonts.
    if (g_dlgTextSavedNames)
        for (const std::wstring& saved : *g_dlgTextSavedNames)
            if (saved == DlgTextWide(name))
                return false;
    return true;
}

} // namespace

bool IsCJKCharset(int code) {
    // These are the sets for which the direction choice offers vertical writing;
    // AcceptDocumentFont also uses the test to waive embedding.
    return code == 1 || code == 2 || code == 3 || code == 5;
}

DlgText::DlgText(wxWindow* parent, GEVNotify* notify, BarcodePDFManager* manager)
    : RCText(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxString()),
      manager_(manager), notify_(notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    // All children get the normal font first and the headings are made bold afterwards; the other
    // way round the bold would be overwritten.
    for (wxWindow* w : GetChildren())
        w->SetFont(normal);
    for (wxWindow* w : {static_cast<wxWindow*>(m_labelCharset), static_cast<wxWindow*>(m_labelFont),
                        static_cast<wxWindow*>(m_checkShowText)})
        w->SetFont(bold);
    const std::pair<wxWindow*, const char*> labels[] = {
        {m_labelCharset, "IDS_DLG_TXT_CHARSET"},
        {m_labelFont, "IDS_DLG_TXT_FONT"},
        {m_labelFontSize, "IDS_DLG_TXT_FONTSIZE"},
        {m_labelLineSpacing, "IDS_DLG_TXT_LINEDISTANCE"},
        {m_labelTextDistance, "IDS_DLG_TXT_DIST"},
        {m_checkShowText, "IDS_DLG_TXT_ON"},
        {m_labelDirection, "IDS_DLG_TXT_WRITEDIR"},
        {m_labelTextPosition, "IDS_DLG_TXT_TEXTPOS"},
        {m_labelAddOnPosition, "IDS_DLG_TXT_ADDONTEXT"},
        {m_checkStartStop, "IDS_DLG_TXT_STARTSTOP"}};
    for (const auto& [w, key] : labels)
        w->SetLabel(util_.GetText(key));
    m_fontSize->SetDecimals(1);
    m_fontSize->SetRange(1, 500);
    m_lineSpacing->SetDecimals(1);
    m_lineSpacing->SetRange(0.5, 10);
    for (wxWindow* f : {static_cast<wxWindow*>(m_fontSize), static_cast<wxWindow*>(m_lineSpacing),
                        static_cast<wxWindow*>(m_textDistance)})
        f->SetMinSize(wxSize(std::max(util_.fieldWidth, f->GetMinSize().x), util_.fieldHeight));
    const std::pair<std::pair<wxWindow*, wxWindow*>, const char*> tips[] = {
        {{m_labelFontSize, m_fontSize}, "IDS_TT_TXT_FONTSIZE"},
        {{m_labelLineSpacing, m_lineSpacing}, "IDS_TT_TXT_LINESPACE"},
        {{m_labelTextDistance, m_textDistance}, "IDS_TT_TXT_TEXTDIST"},
        {{m_labelTextPosition, m_choiceTextPosition}, "IDS_TT_BC_TEXTPOS"},
        {{m_labelAddOnPosition, m_choiceAddOnPosition}, "IDS_TT_BC_ADDONTEXT"}};
    for (const auto& [pair, key] : tips) {
        util_.SetToolTip(pair.first, key);
        util_.SetToolTip(pair.second, key);
    }
    // When the picture cannot be loaded, the button keeps the look the layout gave it and gets no
    // tool tip. The delete button below is treated alike.
    if (LoadBitmapFile(addIcon_, L"AddBtn.png")) {
        m_buttonAddFont->SetBitmapLabel(addIcon_);
        util_.SetToolTip(m_buttonAddFont, "IDS_TT_TXT_ADDFONT");
    }
    if (LoadBitmapFile(deleteIcon_, L"DeleteBtn.png")) {
        m_buttonDeleteFont->SetBitmapLabel(deleteIcon_);
        util_.SetToolTip(m_buttonDeleteFont, "IDS_TT_TXT_DELFONT");
    }
    // Both choices start with all four positions. SetBarcodeData takes entries out for restricted
    // editing and puts them back, judging by the number of entries which state it finds.
    for (wxChoice* c : {m_choiceTextPosition, m_choiceAddOnPosition}) {
        c->Clear();
        for (const char* key : kDlgTextPositionKeys)
            c->Append(util_.GetText(key));
    }
    m_choiceCharset->Clear();
    // Without the system font ArialUnicodeMS the last set, Unicode, is not offered; SetBarcodeData
    // adds it when an object already uses it.
    const int offered = systemFontExists("ArialUnicodeMS") ? kCharsetCount : kCharsetCount - 1;
    for (int i = 0; i < offered; ++i)
        m_choiceCharset->Append(util_.GetText(kDlgTextCharsetKeys[i]));
    // The set can be chosen for text objects only, so the row stays hidden until SetBarcodeData
    // shows it for one.
    m_labelCharset->Hide();
    m_choiceCharset->Hide();
    // Index 0 uses the key "FontList" without a number, index 1 "FontList1", index 10
    // "FontList10". savedFonts, AddFont and DeleteFont build the same names and must be changed
    // together with this.
    for (int i = 0; i < kCharsetCount; ++i)
        saved_[i].Init(i == 0 ? std::wstring(L"FontList") : L"FontList" + std::to_wstring(i),
                       Preferences::Instance());
    // 1059 adds and 1060 deletes a font; 1061 is the show-text box and 1068 the start/stop box.
    for (int id : {1059, 1060})
        Bind(wxEVT_BUTTON, &DlgText::OnCommand, this, id);
    for (int id : {1061, 1068})
        Bind(wxEVT_CHECKBOX, &DlgText::OnCommand, this, id);
    // 1056 is the character set, 1058 the font, 1066 the text position, 1067 the add-on position
    // and 1062 the writing direction. OnChoice switches on the same numbers.
    for (int id : {1056, 1058, 1066, 1067, 1062})
        Bind(wxEVT_CHOICE, &DlgText::OnChoice, this, id);
    Fit();
}

DlgText::~DlgText() = default;

std::vector<std::wstring> DlgText::savedFonts(int index) const {
    std::vector<std::wstring> names;
    if (index < 0 || index >= kCharsetCount)
        return names;
    // Bound again each time: the preferences document may have been read anew since.
    PREFStringArray list;
    list.Init(index == 0 ? std::wstring(L"FontList") : L"FontList" + std::to_wstring(index),
              Preferences::Instance());
    list.Get(names);
    // A list never stored reads as one empty entry.
    names.erase(std::remove(names.begin(), names.end(), std::wstring()), names.end());
    return names;
}

bool DlgText::restricted() const {
    // A bound object is needed, so without one nothing counts as restricted. Binary codes keep the
    // full set of choices even when the editor flag is set.
    return QVXSystem::Instance().GetEditorFlag() != 0 && data_ && !data_->IsBinaryCode();
}

int DlgText::selectedCharsetIndex() const {
    const int sel = m_choiceCharset->GetSelection();
    // With no selection, as for a set the choice does not offer, index 0 is used; fonts added then
    // go to the list "FontList".
    return sel == wxNOT_FOUND ? 0 : sel;
}

int DlgText::selectedCode() const {
    return charsetMap_[selectedCharsetIndex()];
}

void DlgText::SendDataChanged(int code) {
    // The code tells the receiver what changed: 50 font or character set, 51 font size, 52 line
    // spacing, 53 text shown, 54 text distance, 55 text position, 56 add-on position, 57
    // start/stop characters, 58 writing direction.
    if (notify_)
        notify_->Event(L"BarcodeDataChanged", 0, 0, code);
}

void DlgText::EnableTextControls(bool on) {
    // The show-text box and the font choice are not in this list: the box must stay usable to
    // switch the text on again.
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_labelFontSize), static_cast<wxWindow*>(m_fontSize),
          static_cast<wxWindow*>(m_labelLineSpacing), static_cast<wxWindow*>(m_lineSpacing),
          static_cast<wxWindow*>(m_labelTextDistance), static_cast<wxWindow*>(m_textDistance),
          static_cast<wxWindow*>(m_labelTextPosition), static_cast<wxWindow*>(m_choiceTextPosition),
          static_cast<wxWindow*>(m_labelAddOnPosition),
          static_cast<wxWindow*>(m_choiceAddOnPosition), static_cast<wxWindow*>(m_checkStartStop)})
        w->Enable(on);
}

void DlgText::setCharsetToolTip(int code) {
    if (code == kDlgTextAutomatic)
        m_choiceCharset->SetToolTip(util_.GetText("IDS_TT_TXT_AUTOMATIC"));
    else
        m_choiceCharset->UnsetToolTip();
}

void DlgText::followFontButtons() {
    const bool enabled = m_choiceFont->IsEnabled();
    m_buttonAddFont->Enable(enabled);
    // Only saved fonts may be deleted, and they begin at fixedFonts_. With three built-in and two
    // page fonts the border is 5, so entry 5 is the first that enables the button. No selection
    // (-1) lies below any border.
    m_buttonDeleteFont->Enable(enabled && m_choiceFont->GetSelection() >= fixedFonts_);
}

void DlgText::selectDirection() {
    // Writing mode 1 is the first entry, any other mode the second; OnChoice does the reverse.
    // data_ must be set here.
    if (m_choiceDirection->GetCount() > 0)
        m_choiceDirection->SetSelection(data_->GetFont().GetWritingMode() == 1 ? 0 : 1);
}

void DlgText::removeChoiceEntry(wxChoice* choice, const char* key) {
    // Entries are found by their translated text, not by index, because earlier removals shift the
    // indexes. A label that is not there is ignored.
    const int at = choice->FindString(util_.GetText(key));
    if (at != wxNOT_FOUND)
        choice->Delete(at);
}

void DlgText::SetBarcodeData(BarcodeData* data) {
    data_ = data;
    // Passing null just unbinds: the controls keep what they show, and the handlers return early
    // from then on.
    if (!data_)
        return;
    const bool limited = restricted();
    const int code = data_->GetFont().GetCharSet();
    int index = 0;
    // Ends at kCharsetCount when no entry has the object's code; the last branch below handles
    // that case.
    while (index < kCharsetCount && charsetMap_[index] != code)
        ++index;
    const int previous = m_choiceCharset->GetSelection();
    if (index == previous) {
        // The same set as before needs no refill of the font choice, just the object's font
        // selected.
        util_.SelectChoice(m_choiceFont, DlgTextWide(data_->GetFont().GetName()),
                           QVXDlgUtil::Missing::Appended);
    } else if (index < kCharsetCount) {
        if (index == kDlgTextUnicodeIndex && m_choiceCharset->GetCount() < kCharsetCount)
            m_choiceCharset->Append(util_.GetText(kDlgTextCharsetKeys[kDlgTextUnicodeIndex]));
        // The selection has to be set before UpdateFontChoice, because FillFontChoice takes the
        // saved list of the selected set.
        m_choiceCharset->SetSelection(index);
        setCharsetToolTip(code);
        UpdateFontChoice();
        UpdateDirectionChoice(previous == wxNOT_FOUND ? -1 : charsetMap_[previous], code);
    } else {
        // A set the choice does not offer (the symbol font): its font is listed as it is.
        m_choiceCharset->SetSelection(wxNOT_FOUND);
        FillFontChoice();
        util_.SelectChoice(m_choiceFont, DlgTextWide(data_->GetFont().GetName()),
                           QVXDlgUtil::Missing::Appended);
    }
    m_fontSize->SetValue(data_->GetFontSize());

    if (data_->IsText()) {
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_labelCharset), static_cast<wxWindow*>(m_choiceCharset),
              static_cast<wxWindow*>(m_labelDirection), static_cast<wxWindow*>(m_choiceDirection),
              static_cast<wxWindow*>(m_labelLineSpacing), static_cast<wxWindow*>(m_lineSpacing)})
            w->Show();
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_checkShowText), static_cast<wxWindow*>(m_labelTextDistance),
              static_cast<wxWindow*>(m_textDistance), static_cast<wxWindow*>(m_labelTextPosition),
              static_cast<wxWindow*>(m_choiceTextPosition)})
            w->Hide();
        // With the same code on both sides this fills the choice only when it is still empty.
        UpdateDirectionChoice(code, code);
        selectDirection();
        m_lineSpacing->SetValue(data_->GetLineSpacing());
        const bool directed = IsCJKCharset(code) || code == 11 || code == 12;
        m_choiceDirection->Enable(directed && !limited);
    } else {
        // One page may meet both kinds: a barcode gets its own rows back.
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_labelDirection), static_cast<wxWindow*>(m_choiceDirection),
              static_cast<wxWindow*>(m_labelLineSpacing), static_cast<wxWindow*>(m_lineSpacing),
              static_cast<wxWindow*>(m_labelCharset), static_cast<wxWindow*>(m_choiceCharset)})
            w->Hide();
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_checkShowText), static_cast<wxWindow*>(m_labelTextDistance),
              static_cast<wxWindow*>(m_textDistance), static_cast<wxWindow*>(m_labelTextPosition),
              static_cast<wxWindow*>(m_choiceTextPosition)})
            w->Show();
        m_checkShowText->SetValue(data_->GetShowText());
        m_checkShowText->Enable(data_->CanShowText());
        m_textDistance->SetValue(data_->GetTextDistance());
        const unsigned n = m_choiceTextPosition->GetCount();
        // Restricted editing leaves bottom and top, and for the EAN family bottom alone. The count
        // of 4 shows that nothing has been removed yet, so a second restricted object removes
        // nothing more.
        if (limited && n == 4) {
            removeChoiceEntry(m_choiceTextPosition, "IDS_DLG_RIGHT");
            removeChoiceEntry(m_choiceTextPosition, "IDS_DLG_LEFT");
            if (data_->IsEANFamily())
                removeChoiceEntry(m_choiceTextPosition, "IDS_DLG_TOP");
        } else if (!limited && n <= 2) {
            // Top is missing only after an EAN object. It has to go in before left and right, so
            // that the indexes again match the stored positions 0 to 3.
            if (n == 1)
                m_choiceTextPosition->Append(util_.GetText("IDS_DLG_TOP"));
            m_choiceTextPosition->Append(util_.GetText("IDS_DLG_LEFT"));
            m_choiceTextPosition->Append(util_.GetText("IDS_DLG_RIGHT"));
        }
        const int position = data_->GetTextPosition();
        // A stored position beyond the entries is shown as the first one, for example 3 with two
        // entries left. The object itself is not changed by this.
        m_choiceTextPosition->SetSelection(
            position < int(m_choiceTextPosition->GetCount()) ? position : 0);
    }
    followFontButtons();
    EnableTextControls(data_->CanShowText() && data_->GetShowText());

    if (data_->GetType() == 1) {
        m_labelAddOnPosition->Show();
        m_choiceAddOnPosition->Show();
        const unsigned n = m_choiceAddOnPosition->GetCount();
        if (limited) {
            // Here top is the entry that remains, at index 0, although its stored position is 1.
            // OnChoice ignores a choice with fewer than two entries, so this index is not written
            // to the object.
            if (n == 4) {
                removeChoiceEntry(m_choiceAddOnPosition, "IDS_DLG_RIGHT");
                removeChoiceEntry(m_choiceAddOnPosition, "IDS_DLG_LEFT");
                removeChoiceEntry(m_choiceAddOnPosition, "IDS_DLG_BOTTOM");
            }
            m_choiceAddOnPosition->SetSelection(0);
        } else {
            if (n == 1) {
                // Bottom goes in front of the remaining top and the others behind it, which
                // restores bottom, top, left, right.
                m_choiceAddOnPosition->Insert(util_.GetText("IDS_DLG_BOTTOM"), 0);
                m_choiceAddOnPosition->Append(util_.GetText("IDS_DLG_LEFT"));
                m_choiceAddOnPosition->Append(util_.GetText("IDS_DLG_RIGHT"));
            }
            const auto* ean = dynamic_cast<const BarcodeDataEAN*>(data_);
            const int position = ean ? ean->GetAddOnTextPosition() : 0;
            m_choiceAddOnPosition->SetSelection(
                position < int(m_choiceAddOnPosition->GetCount()) ? position : 0);
        }
    } else {
        m_labelAddOnPosition->Hide();
        m_choiceAddOnPosition->Hide();
    }

    if (DlgTextHasStartStop(data_->GetType())) {
        m_checkStartStop->Show();
        const auto* code39 = dynamic_cast<const BarcodeDataCode39*>(data_);
        m_checkStartStop->SetValue(code39 && code39->GetShowStartStop());
        m_checkStartStop->Enable(QVXSystem::Instance().GetEditorFlag() == 0);
    } else {
        m_checkStartStop->Hide();
    }

    // This must come after the steps above, as it overrides the enabling done for the show-text
    // box and the text controls.
    if (data_->Is2D() && limited) {
        m_checkShowText->Enable(false);
        EnableTextControls(false);
    } else {
        Layout();
    }
}

void DlgText::FillFontChoice() {
    const int code = data_ ? data_->GetFont().GetCharSet() : 0;
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    // Clearing drops the selection too; callers select an entry after the refill.
    m_choiceFont->Clear();
    if (code == 0) {
        for (const char* f : {"Helvetica", "Courier", "Times-Roman"})
            m_choiceFont->Append(f);
        fixedFonts_ = 3;
    } else {
        m_choiceFont->Append(wxString::FromUTF8(GetCJKFontName(code)));
        fixedFonts_ = 1;
    }
    const int index = data_ && m_choiceCharset->GetSelection() != wxNOT_FOUND
                          ? m_choiceCharset->GetSelection()
                          : 0;
    const std::vector<std::wstring> saved = savedFonts(index);
    if (code == 0 && !device && manager_) {
        // The filter reads the saved names through this pointer while GetFonts runs. It is reset
        // right after the call because it points to a local list that ends with this method.
        g_dlgTextSavedNames = &saved;
        PDFFontSet* fonts = manager_->GetFonts(&AcceptDocumentFont, code);
        g_dlgTextSavedNames = nullptr;
        if (fonts) {
            for (int i = 0; i < fonts->count(); ++i)
                m_choiceFont->Append(wxString::FromUTF8(
                    fonts->font(i)->baseName ? fonts->font(i)->baseName.get() : ""));
            // Page fonts count as fixed: they come from the document, not from the saved list, and
            // so cannot be deleted here.
            fixedFonts_ += fonts->count();
        }
    }
    const VDPMarkSet* marks = manager_ ? manager_->markSet() : nullptr;
    for (const std::wstring& name : saved) {
        // With the editor flag set and a mark set at hand, saved names it does not allow are
        // hidden from the choice but stay in the preferences.
        if (device && marks && !marks->isFontNameAllowed(wxString(name).utf8_string().c_str()))
            continue;
        m_choiceFont->Append(name);
    }
}

void DlgText::UpdateFontChoice() {
    FillFontChoice();
    if (!data_)
        return;
    const wxString name = wxString::FromUTF8(data_->GetFont().GetName());
    for (unsigned i = 0; i < m_choiceFont->GetCount(); ++i)
        if (m_choiceFont->GetString(i).IsSameAs(name, false)) {
            m_choiceFont->SetSelection(int(i));
            return;
        }
    const char* fallback = GetCJKFontName(data_->GetFont().GetCharSet());
    util_.SelectChoice(m_choiceFont, wxString::FromUTF8(fallback), QVXDlgUtil::Missing::Appended);
    // The new set does not list the object's font, so the set's default font is written into the
    // object, keeping it in step with the selected entry.
    data_->SetFontName(fallback);
    if (context_)
        context_->ClearMessageList();
}

void DlgText::UpdateDirectionChoice(int oldCode, int newCode) {
    if (!data_ || !data_->IsText())
        return;
    const auto rtl = [](int c) { return c == 11 || c == 12; };
    // The entries depend on the kind of set, not on the set itself: going from code 1 to 2 keeps
    // them, going from 1 to 11 replaces vertical by leftward writing. A refill loses the
    // selection, which selectDirection sets again.
    if (m_choiceDirection->GetCount() > 0 && IsCJKCharset(oldCode) == IsCJKCharset(newCode) &&
        rtl(oldCode) == rtl(newCode))
        return;
    m_choiceDirection->Clear();
    m_choiceDirection->Append(util_.GetText("IDS_STAT_HORI_RIGHT"));
    if (IsCJKCharset(newCode))
        m_choiceDirection->Append(util_.GetText("IDS_STAT_VERT"));
    else if (rtl(newCode))
        m_choiceDirection->Append(util_.GetText("IDS_STAT_HORI_LEFT"));
}

void DlgText::applyFontEntry(int index) {
    if (!data_ || index < 0)
        return;
    PDFFontSet* pageFonts = nullptr;
    // Three fixed fonts mean that no page fonts were listed, so the request is spared.
    if (fixedFonts_ != 3 && manager_)
        pageFonts = manager_->GetFonts(&AcceptDocumentFont, data_->GetFont().GetCharSet());
    // Page fonts follow the three built-in names. Their number is compared with the one found when
    // the choice was filled; if it differs, the index no longer surely names the same font and the
    // entry is applied by name.
    const bool fromPage =
        pageFonts && index > 2 && index < fixedFonts_ && fixedFonts_ == pageFonts->count() + 3;
    if (fromPage) {
        // With two page fonts fixedFonts_ is 5, and entry 4 is page font 1.
        data_->GetFont().SetFromPDFFont(*pageFonts->font(index - 3));
    } else {
        data_->SetFontName(m_choiceFont->GetString(unsigned(index)).utf8_string().c_str());
    }
    m_buttonDeleteFont->Enable(m_choiceFont->IsEnabled() && index >= fixedFonts_);
    SendDataChanged(50);
    if (fromPage && context_ && context_->reportList) {
        context_->reportList->Clear();
        context_->reportList->AddMessage(kReportWarning, "IDS_WARN_BADINTERNFONT", nullptr);
        context_->reportList->FitColumn();
    }
}

void DlgText::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgText::OnChoice");
    event.Skip();
    if (!data_)
        return;
    const int sel = event.GetSelection();
    switch (event.GetId()) {
    case 1056: {
        if (sel < 0 || sel >= kCharsetCount)
            break;
        const int code = charsetMap_[sel];
        // The old code is read from the object, so this has to run before SetCharSet replaces it.
        UpdateDirectionChoice(data_->GetFont().GetCharSet(), code);
        data_->GetFont().SetCharSet(code, nullptr);
        UpdateFontChoice();
        // Code 4 allows no choice of font. followFontButtons reads the enabled state, so it must
        // come after this line.
        m_choiceFont->Enable(code != 4);
        followFontButtons();
        const bool directed = IsCJKCharset(code) || code == 11 || code == 12;
        m_choiceDirection->Enable(directed && QVXSystem::Instance().GetEditorFlag() == 0);
        selectDirection();
        setCharsetToolTip(code);
        SendDataChanged(50);
        break;
    }
    case 1058:
        applyFontEntry(m_choiceFont->GetSelection());
        break;
    case 1062: {
        const int code = data_->GetFont().GetCharSet();
        // The first entry is mode 1. The second means mode 0 (vertical) for CJK sets and mode 2
        // (leftwards) for the others.
        data_->GetFont().SetWritingMode(sel == 0 ? 1 : (IsCJKCharset(code) ? 0 : 2));
        SendDataChanged(58);
        break;
    }
    case 1066:
        // A single remaining entry is no choice, and its index need not equal the stored position.
        if (m_choiceTextPosition->GetCount() >= 2) {
            data_->SetTextPosition(sel);
            SendDataChanged(55);
        }
        break;
    case 1067:
        if (m_choiceAddOnPosition->GetCount() >= 2) {
            if (auto* ean = dynamic_cast<BarcodeDataEAN*>(data_))
                ean->SetAddOnTextPosition(sel);
            SendDataChanged(56);
        }
        break;
    default:
        break;
    }
}

void DlgText::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgText::OnTextEvent");
    event.Skip();
    if (!data_)
        return;
    switch (event.GetId()) {
    case 1063: {
        const double v = m_fontSize->GetValue();
        if (v == kQVXNoValue)
            break;
        data_->SetFontSize(v);
        // The value is read back from the object, so the field shows what was kept. Line spacing
        // and text distance do the same.
        m_fontSize->SetValue(data_->GetFontSize());
        SendDataChanged(51);
        break;
    }
    case 1064: {
        // A typed 0 lies below the field's range and would read as its least value.
        double typed = 1;
        // The base class is named to get the raw text; the field's own GetValue returns the
        // number. A comma is turned into a point since ToCDouble reads the C notation: "0,0"
        // becomes 0 and gives a spacing of 1.2.
        wxString text = m_lineSpacing->wxTextCtrl::GetValue();
        text.Replace(",", ".");
        const bool zero =
            m_lineSpacing->IsModified() && text.Trim().ToCDouble(&typed) && typed == 0;
        double v = m_lineSpacing->QVXDoubleCtrl::GetValue();
        if (zero)
            v = 1.2;
        if (v == kQVXNoValue)
            break;
        data_->SetLineSpacing(v);
        m_lineSpacing->SetValue(data_->GetLineSpacing());
        SendDataChanged(52);
        break;
    }
    case 1065: {
        const double v = m_textDistance->GetValue();
        if (v == kQVXNoValue)
            break;
        data_->SetTextDistance(v);
        m_textDistance->SetValue(data_->GetTextDistance());
        SendDataChanged(54);
        break;
    }
    default:
        break;
    }
}

void DlgText::OnCommand(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgText::OnCommand");
    event.Skip();
    if (!data_)
        return;
    switch (event.GetId()) {
    case 1059:
        AddFont();
        break;
    case 1060:
        DeleteFont();
        break;
    case 1061: {
        const bool on = m_checkShowText->GetValue();
        EnableTextControls(on);
        data_->SetShowText(on);
        SendDataChanged(53);
        break;
    }
    case 1068:
        if (auto* code39 = dynamic_cast<BarcodeDataCode39*>(data_))
            code39->SetShowStartStop(m_checkStartStop->GetValue());
        SendDataChanged(57);
        break;
    default:
        break;
    }
}

bool DlgText::AddFont() {
    const int index = selectedCharsetIndex();
    const int code = charsetMap_[index];
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    const VDPMarkSet* marks = manager_ ? manager_->markSet() : nullptr;
    wxArrayString names;
    for (const SystemFontEntry& e : enumSystemFonts(code)) {
        const char* name = ASAtomGetString(e.name);
        if (!name || !*name)
            continue;
        // The same test as in FillFontChoice; otherwise a font could be added that the next refill
        // hides.
        if (device && marks && !marks->isFontNameAllowed(name))
            continue;
        names.Add(wxString::FromUTF8(name));
    }
    if (names.empty()) {
        DialogWxBasic::ShowMessageDlg(this, util_.GetText("IDS_ERR_NOVALIDFONT"),
                                      wxOK | wxICON_INFORMATION);
        return false;
    }
    wxSingleChoiceDialog dialog(this, util_.GetText("IDS_DLG_TXT_FONTS"),
                                util_.GetText("IDS_DLG_TXT_CHOOSEFONT"), names);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxString chosen = dialog.GetStringSelection();
    // A name already listed, whether built in, from the page or saved, is just selected and not
    // stored again. The comparison respects case.
    if (m_choiceFont->FindString(chosen, true) == wxNOT_FOUND) {
        m_choiceFont->Append(chosen);
        // The stored list is read afresh and written back as a whole, so names hidden from the
        // choice are kept.
        std::vector<std::wstring> list = savedFonts(index);
        list.push_back(chosen.ToStdWstring());
        PREFStringArray store;
        store.Init(index == 0 ? std::wstring(L"FontList") : L"FontList" + std::to_wstring(index),
                   Preferences::Instance());
        store.Set(list);
    }
    m_choiceFont->SetSelection(m_choiceFont->FindString(chosen, true));
    applyFontEntry(m_choiceFont->GetSelection());
    return true;
}

bool DlgText::DeleteFont() {
    const int sel = m_choiceFont->GetSelection();
    // Built-in and page fonts lie below the border and are refused, even if the button's state
    // should lag behind.
    if (sel == wxNOT_FOUND || sel < fixedFonts_)
        return false;
    const wxString name = m_choiceFont->GetString(unsigned(sel));
    const std::wstring message =
        TextWithName(util_.GetText("IDS_NOTE_ONDELFONT").ToStdWstring(), name.ToStdWstring());
    const int answer = ShowAlertChoice(this, message, util_.GetText("IDS_DLG_YES").ToStdWstring(),
                                       util_.GetText("IDS_DLG_NO").ToStdWstring(), std::wstring());
    if (answer != 1)
        return false;
    const int index = selectedCharsetIndex();
    std::vector<std::wstring> list = savedFonts(index);
    const auto found = std::find(list.begin(), list.end(), name.ToStdWstring());
    // An entry may stand in the choice without being stored; then the list is written back
    // unchanged and the entry still leaves the choice.
    if (found != list.end())
        list.erase(found);
    PREFStringArray store;
    store.Init(index == 0 ? std::wstring(L"FontList") : L"FontList" + std::to_wstring(index),
               Preferences::Instance());
    store.Set(list);
    m_choiceFont->Delete(unsigned(sel));
    int next = m_choiceFont->FindString("Helvetica", true);
    // A set without Helvetica keeps its own default font rather than no font at all.
    if (next == wxNOT_FOUND && data_)
        next = m_choiceFont->FindString(
            wxString::FromUTF8(GetCJKFontName(data_->GetFont().GetCharSet())));
    if (next == wxNOT_FOUND && m_choiceFont->GetCount() > 0)
        next = 0;
    m_choiceFont->SetSelection(next);
    // The deleted font may be the one in use, so the replacement is applied to the object at once
    // and reported as a font change.
    applyFontEntry(next);
    return true;
}
