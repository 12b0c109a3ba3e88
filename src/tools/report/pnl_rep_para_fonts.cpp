// The profile editor's font check panels.
#include "tools/report/pnl_rep_para_fonts.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "base/c_locale.h"
#include "base/text_convert.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// True only for severities 3 and 4; a missing item counts as false. SeverityChanged uses this
// stricter test for the two correction boxes, so at severity 1 the number fields can be edited
// while the boxes stay disabled.
bool fontsWarnOrError(const CheckItem* item) {
    return item && (item->severity == 3 || item->severity == 4);
}

// Any severity but 0 counts as active, and a missing item counts as inactive, so the controls of a
// check that the model lacks end up disabled.
bool fontsActive(const CheckItem* item) {
    return item && item->severity != 0;
}

// Maps the model's length unit to its short name by position, so the order of the table must match
// the unit numbers: 0 gives "mm", 2 gives "pt". A number outside 0 to 4 gives an empty string,
// never null, so the result can go straight into the label format.
const char* fontsUnitName(int unit) {
    static const char* const kNames[5] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? kNames[unit] : "";
}

// NSeps values: count, size on, size, area on, area (a fraction), black.
enum FontsSeps : int { kSepsCount, kSepsSizeOn, kSepsSize, kSepsAreaOn, kSepsArea, kSepsBlack };

// Shared by the three size fields of the general panel, so that their precision and their limits
// of 1 to 99 stay the same.
void fontsOneDecimal(KVUIDbleCtrl* field) {
    field->SetFont(GetDialogFont(DialogWeight::Normal));
    field->SetPrecision(1);
    field->fixedDecimals = false;
    field->SetRange(1, 99);
}

} // namespace

// ---- general ----

PnlRepParaFonts1::PnlRepParaFonts1(wxWindow* parent, ReportData* model)
    : RCRepParaFonts1(parent), BaseRepPara(model, kGroupFont) {}

// The setup runs on the first visit only. InitControls must come before LoadValues, because it
// sets the field ranges and fills options_, which SeverityChanged needs. UnitsChanged runs on
// every visit, so a unit chosen while another page was open still reaches the stem width row. The
// flag is set before that call, since UnitsChanged does nothing while it is false.
bool PnlRepParaFonts1::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        AlignControls(m_labelColoredSeparations, m_checkDotArea);
    }
    UnitsChanged();
    return true;
}

void PnlRepParaFonts1::InitControls() {
    // The three arrays belong together by index: entry 4, for instance, is the small size label
    // with its text and its tip. A new row must be added at the same place in each, and the count
    // passed to InitTips must grow with them.
    wxStaticTextBase* labels[] = {m_labelNotEmbedded,        m_labelCourier,   m_labelEncoding,
                                  m_labelUniqueId,           m_labelSmallSize, m_labelStemWidth,
                                  m_labelColoredSeparations, m_labelBlackText};
    const char* labelKeys[] = {"IDS_PDFR_FONTUI_NOT_EMBEDDED",  "IDS_PDFR_FONTUI_COURIER",
                               "IDS_PDFR_FONTUI_ENCODING",      "IDS_PDFR_FONTUI_UNIQUEID",
                               "IDS_PDFR_FONTUI_SMALL",         "IDS_PDFR_FONTUI_STEM_WIDTH",
                               "IDS_PDFR_FONTUI_COLORED_NSEPS", "IDS_PDFR_FONTUI_BLACKKO"};
    const char* tipKeys[] = {"IDS_PDFR_FONTUI_TIP_NOT_EMBEDDED",  "IDS_PDFR_FONTUI_TIP_COURIER",
                             "IDS_PDFR_FONTUI_TIP_ENCODING",      "IDS_PDFR_FONTUI_TIP_UNIQUEID",
                             "IDS_PDFR_FONTUI_TIP_SMALL",         "IDS_PDFR_FONTUI_TIP_STEM_WIDTH",
                             "IDS_PDFR_FONTUI_TIP_COLORED_NSEPS", "IDS_PDFR_FONTUI_TIP_BLACKKO"};
    InitTips(8, labels, labelKeys, tipKeys);
    SetAppWxLabels({{m_checkEmbedFont, "IDS_PDFR_FONTUI_CHECK_NOT_EMBEDDED",
                     "IDS_PDFR_FONTUI_TIP_NOT_EMBEDDED_CHANGE"},
                    {m_checkCorrectUniqueId, "IDS_PDFR_GENUI_CORRECT"},
                    {m_checkAndBelow, "IDS_PDFR_FONTUI_AND_BELOW"},
                    {m_checkDotArea, "IDS_PDFR_FONTUI_DOT_AREA"},
                    {m_checkIsBlack, "IDS_PDFR_FONTUI_IS_BLACK"}},
                   GetDialogFont(DialogWeight::Normal));
    fontsOneDecimal(m_valueSmallSize);
    fontsOneDecimal(m_valueBlackText);
    fontsOneDecimal(m_valueAndBelow);
    m_valueStemWidth->SetFont(GetDialogFont(DialogWeight::Normal));
    // The field takes its length unit from the model, which is why UnitsChanged only has to set
    // the value again and does no conversion itself.
    m_valueStemWidth->unitSource = model_;
    m_valueStemWidth->SetRange(0.001, 28.8);
    m_valueColoredSeparations->SetFont(GetDialogFont(DialogWeight::Normal));
    m_valueColoredSeparations->SetRange(1, 32);
    m_valueDotArea->SetFont(GetDialogFont(DialogWeight::Normal));
    using namespace Check;
    // Choices, checks and options_ run in parallel. SeverityChanged finds the position of a choice
    // and looks up options_ at that position: position 3 joins the unique ID choice, FUniqueID and
    // its correction box. Courier and encoding have no option, but their null entries must stay,
    // or the later rows would switch the wrong control.
    wxBitmapComboBox* choices[] = {m_comboNotEmbedded,        m_comboCourier,   m_comboEncoding,
                                   m_comboUniqueId,           m_comboSmallSize, m_comboStemWidth,
                                   m_comboColoredSeparations, m_comboBlackText};
    const int checks[] = {FEmbed, FCourier, FEncode, FUniqueID, FSmall, FStemW, FNSeps, FBlackKO};
    options_ = {m_checkEmbedFont,          nullptr,          nullptr,
                m_checkCorrectUniqueId,    m_valueSmallSize, m_valueStemWidth,
                m_valueColoredSeparations, m_valueBlackText};
    SetSeverityChoices(8, choices, checks);
}

// Copies the items into the controls and falls back to 0, or to unticked, for a check that the
// model lacks. An action other than 0 ticks a correction box; OnCheck writes 3 or 0 back.
void PnlRepParaFonts1::LoadValues() {
    using namespace Check;
    const CheckItem* embed = Item(FEmbed);
    m_checkEmbedFont->SetValue(embed && embed->action != 0);
    const CheckItem* unique = Item(FUniqueID);
    m_checkCorrectUniqueId->SetValue(unique && unique->action != 0);
    m_valueSmallSize->SetValue(Item(FSmall) ? Item(FSmall)->getReal(0) : 0);
    m_valueBlackText->SetValue(Item(FBlackKO) ? Item(FBlackKO)->getReal(0) : 0);
    // The fallback 0.216 stands in both when the item is missing and when it holds no value.
    // UnitsChanged repeats the same default, so the two must be changed together.
    m_valueStemWidth->SetValue(Item(FStemW) ? Item(FStemW)->getReal(0, 0.216) : 0.216);
    const CheckItem* seps = Item(FNSeps);
    m_valueColoredSeparations->SetValue(seps ? seps->getInt(kSepsCount) : 0);
    m_checkAndBelow->SetValue(seps && seps->getInt(kSepsSizeOn) != 0);
    m_valueAndBelow->SetValue(seps ? seps->getReal(kSepsSize) : 0);
    m_checkDotArea->SetValue(seps && seps->getInt(kSepsAreaOn) != 0);
    // The area is stored as a fraction and shown as a percentage: 0.25 appears as 25. OnTextEvent
    // divides by 100 on the way back.
    m_valueDotArea->SetValue(seps ? seps->getReal(kSepsArea) * 100 : 0);
    m_checkIsBlack->SetValue(seps && seps->getInt(kSepsBlack) != 0);
    // This comes last because EnableSeparations reads the ticks of the size and area boxes, which
    // must already hold the model's values when the severities are shown.
    ShowSeverities();
}

// Works on two levels. The count and the three boxes follow the severity alone, while the size and
// area fields also need their own box ticked. With severity 2, the size box ticked and the area
// box clear, the size field is enabled and the area field is not.
void PnlRepParaFonts1::EnableSeparations(const CheckItem* item) {
    const bool on = fontsActive(item);
    SetControlEnabled(m_valueColoredSeparations, on);
    SetControlEnabled(m_checkAndBelow, on);
    SetControlEnabled(m_checkDotArea, on);
    SetControlEnabled(m_checkIsBlack, on);
    SetControlEnabled(m_valueAndBelow, on && m_checkAndBelow->GetValue());
    SetControlEnabled(m_valueDotArea, on && m_checkDotArea->GetValue());
}

void PnlRepParaFonts1::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const int i = FindChoice(choice);
    // A choice that is not registered, or that has no entry in options_, is ignored, which keeps
    // the lookup below within the vector.
    if (i < 0 || static_cast<size_t>(i) >= options_.size())
        return;
    // The separations row has more controls than the one listed in options_, so it is handled as a
    // whole and must not fall through to the single option below.
    if (choice == m_comboColoredSeparations) {
        EnableSeparations(item);
        return;
    }
    wxWindow* option = options_[static_cast<size_t>(i)];
    if (!option)
        return;
    // A correction box is enabled only at severity 3 or 4, whereas a number field is enabled at
    // any severity but 0.
    const bool boxRow = option == m_checkEmbedFont || option == m_checkCorrectUniqueId;
    SetControlEnabled(option, boxRow ? fontsWarnOrError(item) : fontsActive(item));
}

// Sets the stem width again from the item, not from the field, so that the number is shown afresh
// in the current unit. Before the first EnterPage the controls are not set up yet, so the call is
// ignored; EnterPage makes up for it later.
void PnlRepParaFonts1::UnitsChanged() {
    if (!initialised_)
        return;
    const CheckItem* stem = Item(Check::FStemW);
    m_valueStemWidth->SetValue(stem ? stem->getReal(0, 0.216) : 0.216);
    const std::string format = AppText("IDS_PDFR_FONTUI_STEM_WIDTH");
    char text[512];
    // The label text is a format that takes the unit name, so the label has to be rebuilt with
    // each unit, and laid out again because its width may change.
    std::snprintf(text, sizeof(text), format.c_str(), fontsUnitName(model_->lengthUnit()));
    m_labelStemWidth->SetLabel(wxString::FromUTF8(text));
    Layout();
}

void PnlRepParaFonts1::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaFonts1::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// Ticks go into the items at once, without waiting for the page to be left. The size and area
// boxes also switch their number field here, because no severity changes and so EnableSeparations
// would not run.
void PnlRepParaFonts1::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    if (!box)
        return;
    const bool on = box->GetValue();
    if (box == m_checkEmbedFont || box == m_checkCorrectUniqueId) {
        if (CheckItem* item = Item(box == m_checkEmbedFont ? FEmbed : FUniqueID))
            item->action = on ? 3 : 0;
    } else if (CheckItem* seps = Item(FNSeps)) {
        if (box == m_checkAndBelow) {
            seps->setInt(on ? 1 : 0, kSepsSizeOn, 1);
            SetControlEnabled(m_valueAndBelow, on);
        } else if (box == m_checkDotArea) {
            seps->setInt(on ? 1 : 0, kSepsAreaOn, 1);
            SetControlEnabled(m_valueDotArea, on);
        } else if (box == m_checkIsBlack) {
            seps->setInt(on ? 1 : 0, kSepsBlack, 1);
        }
    }
    event.Skip();
}

// Takes over a typed number when a field reports a focus event. Unmodified fields are left alone,
// so just moving through the page writes nothing to the model.
void PnlRepParaFonts1::OnTextEvent(wxFocusEvent& event) {
    using namespace Check;
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!field || !field->IsModified()) {
        event.Skip();
        return;
    }
    // The numeric fields read their typed text only while it counts as modified.
    CheckItem* seps = Item(FNSeps);
    if (field == m_valueSmallSize || field == m_valueBlackText) {
        auto* number = static_cast<KVUIDbleCtrl*>(field);
        if (CheckItem* item = Item(field == m_valueSmallSize ? FSmall : FBlackKO)) {
            item->setReal(number->GetValue(), 0, 1);
            // The field is filled from the item again, so it shows what was really stored and not
            // what was typed.
            number->SetValue(item->getReal(0));
        }
    } else if (field == m_valueStemWidth) {
        if (CheckItem* item = Item(FStemW)) {
            item->setReal(m_valueStemWidth->GetValue(), 0, 1);
            m_valueStemWidth->SetValue(item->getReal(0));
        }
    } else if (field == m_valueColoredSeparations && seps) {
        seps->setInt(m_valueColoredSeparations->GetValue(), kSepsCount, 1);
        seps->setReal(m_valueAndBelow->GetValue(), kSepsSize, 1);
        m_valueColoredSeparations->SetValue(seps->getInt(kSepsCount));
    } else if (field == m_valueAndBelow && seps) {
        seps->setReal(m_valueAndBelow->GetValue(), kSepsSize, 1);
        m_valueAndBelow->SetValue(seps->getReal(kSepsSize));
    } else if (field == m_valueDotArea && seps) {
        // A typed 15 is stored as 0.15 and shown as 15 again.
        seps->setReal(m_valueDotArea->GetValue() / 100, kSepsArea, 1);
        m_valueDotArea->SetValue(seps->getReal(kSepsArea) * 100);
    }
    // Cleared only after the value has been read, since the field needs the flag for that. From
    // here on, the next focus event does not store the same text again.
    field->SetModified(false);
    event.Skip();
}

// ---- glyphs ----

PnlRepParaFontChar::PnlRepParaFontChar(wxWindow* parent, ReportData* model)
    : RCRepParaFontChar(parent), BaseRepPara(model, kGroupFont) {}

// These rows have a severity and nothing else, so there are no values to load, no options to
// enable and no unit to refresh. The choices must be registered before the severities are shown.
bool PnlRepParaFontChar::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        wxStaticTextBase* labels[] = {m_labelCharWidth0, m_labelNotdefRef, m_labelMultipleGlyph,
                                      m_labelBadGlyph, m_labelEmptyNonSpace};
        const char* labelKeys[] = {"IDS_PDFR_FONTUI_CHARWIDTH0", "IDS_PDFR_FONTUI_NOTDEF_REF",
                                   "IDS_PDFR_FONTUI_MULTIPLE_GLYPH", "IDS_PDFR_FONTUI_BAD_GLYPH",
                                   "IDS_PDFR_FONTUI_EMPTY_NONSPACE"};
        const char* tipKeys[] = {"IDS_PDFR_FONTUI_TIP_CHARWIDTH0", "IDS_PDFR_FONTUI_TIP_NOTDEF_REF",
                                 "IDS_PDFR_FONTUI_TIP_MULTIPLE_GLYPH",
                                 "IDS_PDFR_FONTUI_TIP_BAD_GLYPH",
                                 "IDS_PDFR_FONTUI_TIP_EMPTY_NONSPACE"};
        InitTips(5, labels, labelKeys, tipKeys);
        using namespace Check;
        wxBitmapComboBox* choices[] = {m_comboCharWidth0, m_comboNotdefRef, m_comboMultipleGlyph,
                                       m_comboBadGlyph, m_comboEmptyNonSpace};
        const int checks[] = {FWidthZero, FNotdef, FMultiGlyph, FBadGlyph, FEmpty};
        SetSeverityChoices(5, choices, checks);
        ShowSeverities();
        Layout();
    }
    return true;
}

void PnlRepParaFontChar::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaFontChar::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// ---- font types ----

PnlRepParaFonts2::PnlRepParaFonts2(wxWindow* parent, ReportData* model)
    : RCRepParaFonts2(parent), BaseRepPara(model, kGroupFont) {}

// No length appears on this page, so later visits need no refresh and leave the controls as they
// are.
bool PnlRepParaFonts2::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        AlignControls(m_labelNameContains, m_textNameContains);
    }
    return true;
}

void PnlRepParaFonts2::InitControls() {
    wxStaticTextBase* labels[] = {m_labelMultipleMaster, m_labelOpenType, m_labelType3Graphic,
                                  m_labelType3Bitmap,    m_labelTrueType, m_labelCidTrueType,
                                  m_labelType1,          m_labelCidType1, m_labelNameContains};
    const char* labelKeys[] = {
        "IDS_PDFR_FONTUI_MMTYPE1",   "IDS_PDFR_FONTUI_OPENTYPE", "IDS_PDFR_FONTUI_TYPE3_GRA",
        "IDS_PDFR_FONTUI_TYPE3_BMP", "IDS_PDFR_FONTUI_TRUETYPE", "IDS_PDFR_FONTUI_CIDTRUETYPE",
        "IDS_PDFR_FONTUI_TYPE1",     "IDS_PDFR_FONTUI_CIDTYPE1", "IDS_PDFR_FONTUI_NAME_CONTAINS"};
    const char* tipKeys[] = {"IDS_PDFR_FONTUI_TIP_MMTYPE1",      "IDS_PDFR_FONTUI_TIP_OPENTYPE",
                             "IDS_PDFR_FONTUI_TIP_TYPE3_GRA",    "IDS_PDFR_FONTUI_TIP_TYPE3_BMP",
                             "IDS_PDFR_FONTUI_TIP_TRUETYPE",     "IDS_PDFR_FONTUI_TIP_CIDTRUETYPE",
                             "IDS_PDFR_FONTUI_TIP_TYPE1",        "IDS_PDFR_FONTUI_TIP_CIDTYPE1",
                             "IDS_PDFR_FONTUI_TIP_NAME_CONTAINS"};
    InitTips(9, labels, labelKeys, tipKeys);
    m_checkConvertToGraphic->SetFont(GetDialogFont(DialogWeight::Normal));
    m_checkConvertToGraphic->SetLabel(AppWxText("IDS_PDFR_FONTUI_CHECK_NAME_CONTAINS"));
    m_checkConvertToGraphic->SetToolTip(AppWxText("IDS_PDFR_FONTUI_TIP_CHECK_NAME_CONTAINS"));
    m_textNameContains->SetFont(GetDialogFont(DialogWeight::Normal));
    using namespace Check;
    // Choices and checks are paired by index, and both must have the nine entries announced below.
    // Only the last row, the name list, has further controls, so SeverityChanged compares with
    // that choice directly and no option vector is needed.
    wxBitmapComboBox* choices[] = {m_comboMultipleMaster, m_comboOpenType, m_comboType3Graphic,
                                   m_comboType3Bitmap,    m_comboTrueType, m_comboCidTrueType,
                                   m_comboType1,          m_comboCidType1, m_comboNameContains};
    const int checks[] = {FMMType1,     FOpenType, FType3Gra, FType3Bmp, FTrueType,
                          FCIDTrueType, FType1,    FCIDType1, FNameIs};
    SetSeverityChoices(9, choices, checks);
}

// ChangeValue is used because, unlike SetValue, it sends no text event. Clearing the modified flag
// keeps OnTextEvent from taking the loaded text for typed input.
void PnlRepParaFonts2::LoadValues() {
    const CheckItem* names = Item(Check::FNameIs);
    m_checkConvertToGraphic->SetValue(names && names->action != 0);
    // The list is kept in the narrow form of the profile.
    m_textNameContains->ChangeValue(names ? wxString(ansiToWide(names->text())) : wxString());
    m_textNameContains->SetModified(false);
    ShowSeverities();
}

// Both controls of the name row follow any severity but 0. The conversion box therefore needs no
// severity of 3 or 4, unlike the correction boxes of the general panel.
void PnlRepParaFonts2::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    if (choice != m_comboNameContains)
        return;
    SetControlEnabled(m_checkConvertToGraphic, fontsActive(item));
    SetControlEnabled(m_textNameContains, fontsActive(item));
}

void PnlRepParaFonts2::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaFonts2::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// Stores the same action values as the general panel, 3 for ticked and 0 for clear; LoadValues
// ticks the box for anything but 0.
void PnlRepParaFonts2::OnCheck(wxCommandEvent& event) {
    if (event.GetEventObject() == m_checkConvertToGraphic)
        if (CheckItem* item = Item(Check::FNameIs))
            item->action = m_checkConvertToGraphic->GetValue() ? 3 : 0;
    event.Skip();
}

// Writes the name list back in the narrow form, the reverse of the conversion in LoadValues. An
// emptied field is stored as empty text, and the flag is cleared so that the same text is not
// written twice.
void PnlRepParaFonts2::OnTextEvent(wxFocusEvent& event) {
    if (event.GetEventObject() == m_textNameContains && m_textNameContains->IsModified()) {
        if (CheckItem* item = Item(Check::FNameIs))
            item->setText(wideToAnsi(m_textNameContains->GetValue().ToStdWstring()).c_str());
        m_textNameContains->SetModified(false);
    }
    event.Skip();
}
