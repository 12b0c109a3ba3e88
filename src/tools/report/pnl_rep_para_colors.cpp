// The profile editor's colour check panels.
#include "tools/report/pnl_rep_para_colors.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "base/text_convert.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Fills, shows and stores the controls of five profile editor panels whose values live in the
// CheckItems of a ReportData model. EnterPage builds a panel's labels, severity boxes and values
// on the first visit, guarded by initialised_. After that, events carry the data: a severity
// choice goes through colorsOnCombo to BaseRepPara, boxes and choices write straight into the
// item, and OnTextEvent stores text fields that were modified. SeverityChanged enables a row's
// extra controls to match its severity. An item may be null: reads then fall back to a default and
// writes to that check are dropped.
bool colorsActive(const CheckItem* item) {
    return item && item->severity != 0;
}

// Turns the model's length unit number into its short name: 0 gives "mm", 3 gives "inch". A number
// outside 0 to 4 gives an empty string instead of reading past the table, so the unit label is
// then blank.
const char* colorsUnitName(int unit) {
    static const char* const kNames[5] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? kNames[unit] : "";
}

// A null key keeps the label the box already has, and a null tip leaves its tooltip alone. The ink
// boxes of the separations panel rely on this and take over only the font.
void colorsBox(wxCheckBox* box, const char* key, const char* tip) {
    box->SetFont(GetDialogFont(DialogWeight::Normal));
    if (key)
        box->SetLabel(AppWxText(key));
    if (tip)
        box->SetToolTip(AppWxText(tip));
}

// Shared by the OnCombo handlers of the five panels. Events from anything but a wxBitmapComboBox,
// the type of the severity boxes, are not handed on. Skip runs in both cases, so other handlers
// still see the event.
void colorsOnCombo(BaseRepPara& panel, wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        panel.OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

// Selection of the registration-colour choice by action, and back.
constexpr int kColorsAllActionOfEntry[4] = {0, 1, 3, 2};
constexpr double kColorsTrimExtraDefault = 10;
// In points: 99 / 25.4 * 72 = 280.6299. This is the upper end of the tolerance field's range.
constexpr double kColorsTrimExtraMax = 280.62992125984255; // 99 mm

} // namespace

// ---- general ----

PnlRepParaColors1::PnlRepParaColors1(wxWindow* parent, ReportData* model)
    : RCRepParaColors1(parent), BaseRepPara(model, kGroupColor) {}

// Builds the page on the first call only; later visits leave the controls as they are and do not
// reload the model. LoadValues selects among entries that InitControls appends, so the order of
// the two calls must stay.
bool PnlRepParaColors1::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        AlignControls(m_labelDotArea, m_checkImages);
    }
    return true;
}

// The label, text key, tip, combo and check arrays are matched by position, and the count 5 is
// passed by hand to InitTips and SetSeverityChoices. A new row needs an entry at the same position
// in each array and both counts raised; a shifted entry would tie a severity box to another row's
// check.
void PnlRepParaColors1::InitControls() {
    wxStaticTextBase* labels[] = {m_labelAll, m_labelGray, m_labelPattern, m_labelDotArea,
                                  m_labelCmykBlack};
    const char* labelKeys[] = {"IDS_PDFR_COLORUI_ALL", "IDS_PDFR_COLORUI_GRAY",
                               "IDS_PDFR_COLORUI_PATTERN", "IDS_PDFR_COLORUI_DOT_AREA",
                               "IDS_PDFR_COLORUI_CMYK_BLACK"};
    const char* tipKeys[] = {"IDS_PDFR_COLORUI_TIP_ALL", "IDS_PDFR_COLORUI_TIP_GRAY",
                             "IDS_PDFR_COLORUI_TIP_PATTERN", "IDS_PDFR_COLORUI_TIP_DOT_AREA",
                             "IDS_PDFR_COLORUI_TIP_CMYK_BLACK"};
    InitTips(5, labels, labelKeys, tipKeys);
    m_choiceAll->SetFont(GetDialogFont(DialogWeight::Normal));
    m_choiceAll->Clear();
    // The entry order is bound to kColorsAllActionOfEntry: entry 2 is "all to K" and stands for
    // action 3, entry 3 is "all to CMYK" and stands for action 2. Reordering the entries means
    // changing that table and the mapping in LoadValues as well.
    for (const char* key : {"IDS_STAT_UNCHANGED", "IDS_PDFR_GENUI_REMOVE", "IDS_STAT_ALL_TO_K",
                            "IDS_STAT_ALL_TO_CMYK"})
        m_choiceAll->Append(AppWxText(key));
    // Use the accessors here, not the members: grayBox() returns m_checkToK and blackBox() returns
    // m_checkToGray, so the member names read the other way round from the rows they serve.
    colorsBox(grayBox(), "IDS_STAT_ALL_TO_GRAY", nullptr);
    colorsBox(blackBox(), "IDS_STAT_ALL_TO_K", nullptr);
    colorsBox(m_checkImages, "IDS_PDFR_COLORUI_DOT_AREA2", nullptr);
    m_labelMinImageArea->SetFont(GetDialogFont(DialogWeight::Normal));
    m_labelMinImageArea->SetLabel(AppWxText("IDS_PDFR_COLORUI_DOT_AREA3"));
    m_valueDotArea->SetFont(GetDialogFont(DialogWeight::Normal));
    // The field works in percent while the item stores a fraction, so the limit of 800 corresponds
    // to a stored 8.0.
    m_valueDotArea->SetRange(1, 800);
    m_valueMinImageArea->SetFont(GetDialogFont(DialogWeight::Normal));
    m_valueMinImageArea->SetRange(1, 9999);
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboAll, m_comboGray, m_comboPattern, m_comboDotArea,
                                   m_comboCmykBlack};
    const int checks[] = {CAll, CGrayCol, CPattern, CDotArea, CCMYKBlk};
    SetSeverityChoices(5, choices, checks);
}

// Takes the stored action, not the entry number of the choice. Action 0 clears the tooltip, and an
// action other than 0, 1 or 3 gets the CMYK text, in line with the entry LoadValues selects for
// it.
void PnlRepParaColors1::ShowAllTip(int action) {
    const char* key = action == 0   ? nullptr
                      : action == 1 ? "IDS_PDFR_COLORUI_TIP_ALL_REMOVE"
                      : action == 3 ? "IDS_PDFR_COLORUI_TIP_ALL_TO_K"
                                    : "IDS_PDFR_COLORUI_TIP_ALL_TO_CMYK";
    m_choiceAll->SetToolTip(key ? AppWxText(key) : wxString());
}

void PnlRepParaColors1::LoadValues() {
    using namespace Check;
    const CheckItem* all = Item(CAll);
    const int action = all ? all->action : 0;
    // The inverse of kColorsAllActionOfEntry: action 2 selects entry 3 and action 3 selects entry
    // 2. An action outside 0 to 3 also shows as entry 3, but the stored value stays untouched
    // until the user picks an entry.
    m_choiceAll->SetSelection(action == 0   ? 0
                              : action == 1 ? 1
                              : action == 2 ? 3
                              : action == 3 ? 2
                                            : 3);
    ShowAllTip(action);
    // Any action other than 0 shows as ticked, although OnCheck itself writes only 3 or 0. A
    // missing item shows as unticked.
    grayBox()->SetValue(Item(CGrayCol) && Item(CGrayCol)->action != 0);
    blackBox()->SetValue(Item(CCMYKBlk) && Item(CCMYKBlk)->action != 0);
    const CheckItem* dot = Item(CDotArea);
    // Converts the stored fraction to percent: 3.0 is shown as 300. OnTextEvent divides by 100 on
    // the way back.
    m_valueDotArea->SetValue(dot ? dot->getReal(0) * 100 : 0);
    // The number of stored values is the switch: exactly one value means that images have no area
    // limit of their own, so the box is unticked. With a second value, or with no item at all, it
    // is ticked.
    m_checkImages->SetValue(!dot || dot->count() != 1);
    m_valueMinImageArea->SetValue(dot ? static_cast<int>(dot->getReal(1)) : 0);
    // OnTextEvent ignores fields that are not marked as modified. Clearing the marks here keeps
    // loaded values from being written back when the user merely tabs through the page.
    m_valueDotArea->SetModified(false);
    m_valueMinImageArea->SetModified(false);
    ShowSeverities();
    // The box was set from the item's value count above, so this gives the area row the same state
    // as the test in SeverityChanged.
    ToggleDependents(m_checkImages, m_checkImages->GetValue());
}

void PnlRepParaColors1::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    if (choice == m_comboAll) {
        SetControlEnabled(m_choiceAll, colorsActive(item));
    } else if (choice == m_comboDotArea) {
        SetControlEnabled(m_valueDotArea, colorsActive(item));
        SetControlEnabled(m_checkImages, colorsActive(item));
        // The image area row follows the number of stored values, by the same test that LoadValues
        // uses to tick the box.
        ToggleDependents(m_checkImages, !item || item->count() != 1);
    }
    // The gray and rich-black boxes stay available whatever the severity.
}

// Only m_checkImages has dependents on this page; calls for another control are ignored.
void PnlRepParaColors1::ToggleDependents(wxWindow* control, bool on) {
    if (control != m_checkImages)
        return;
    SetControlEnabled(m_labelMinImageArea, on);
    SetControlEnabled(m_valueMinImageArea, on);
}

void PnlRepParaColors1::OnCombo(wxCommandEvent& event) {
    colorsOnCombo(*this, event);
}

// Hands over the window two levels up, or the panel itself when it has no parent. The other
// panels' handlers do the same.
void PnlRepParaColors1::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

void PnlRepParaColors1::OnChoice(wxCommandEvent& event) {
    const int n = m_choiceAll->GetSelection();
    // The bounds check excludes wxNOT_FOUND (-1) and keeps n inside the four-entry action table.
    // Picking entry 2, for example, stores action 3 and shows the "all to K" tip.
    if (event.GetEventObject() == m_choiceAll && n >= 0 && n < 4)
        if (CheckItem* item = Item(Check::CAll)) {
            item->action = kColorsAllActionOfEntry[n];
            ShowAllTip(item->action);
        }
    event.Skip();
}

void PnlRepParaColors1::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    if (!box)
        return;
    const bool on = box->GetValue();
    // Both rows store their tick as action 3 or 0; only the check differs, CGrayCol for the gray
    // row and CCMYKBlk for the rich-black row.
    if (box == grayBox() || box == blackBox()) {
        if (CheckItem* item = Item(box == grayBox() ? CGrayCol : CCMYKBlk))
            item->action = on ? 3 : 0;
    } else if (box == m_checkImages) {
        if (CheckItem* item = Item(CDotArea)) {
            if (on) {
                // Ticking the box adds the second value, starting at 20, and the field is set to
                // match. An area typed before the box was last unticked does not come back, since
                // unticking cuts it off the item.
                item->setReal(20, 1, 2);
                m_valueMinImageArea->SetValue(20);
            } else {
                // Leaves only the dot area value. The count of 1 is what LoadValues and
                // SeverityChanged read as "box unticked".
                item->truncate(1);
            }
        }
        ToggleDependents(box, on);
    }
    event.Skip();
}

// Stores an edited field and then shows the value read back from the item, so that the field
// displays what the profile really holds. Without a dot area item nothing is stored and the field
// keeps its modified mark.
void PnlRepParaColors1::OnTextEvent(wxFocusEvent& event) {
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    CheckItem* dot = Item(Check::CDotArea);
    if (field && field->IsModified() && dot) {
        // The item carries two values while the image box is ticked and one otherwise. The minimum
        // passed on has to agree with that, because the count decides how the box is shown.
        const int minimum = m_checkImages->GetValue() ? 2 : 1;
        if (field == m_valueDotArea) {
            // 250 typed in the field is stored as 2.5 and shown again as 250.
            dot->setReal(m_valueDotArea->GetValue() / 100, 0, minimum);
            m_valueDotArea->SetValue(dot->getReal(0) * 100);
        } else if (field == m_valueMinImageArea) {
            dot->setReal(m_valueMinImageArea->GetValue(), 1, minimum);
            // The area is stored as a real number but shown as an integer; the cast drops any
            // fraction.
            m_valueMinImageArea->SetValue(static_cast<int>(dot->getReal(1)));
        }
        field->SetModified(false);
    }
    event.Skip();
}

// ---- colour spaces ----

PnlRepParaColorSpace::PnlRepParaColorSpace(wxWindow* parent, ReportData* model)
    : RCRepParaColorSpace(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize),
      BaseRepPara(model, kGroupColor) {}

// These rows consist of a severity box alone, so the page has no values to load, no extra controls
// to enable and no SeverityChanged of its own. The six entries of the arrays must stay in the same
// order.
bool PnlRepParaColorSpace::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        wxStaticTextBase* labels[] = {m_labelDeviceRgb,      m_labelDeviceIndependent,
                                      m_labelCalibratedCmyk, m_labelOutputIntentIcc,
                                      m_labelCalibratedGray, m_labelNChannel};
        const char* labelKeys[] = {"IDS_PDFR_COLORUI_DEVRGB",  "IDS_PDFR_COLORUI_DEVIND",
                                   "IDS_PDFR_COLORUI_CALCMYK", "IDS_PDFR_COLORUI_ICC_EQ_INTENT",
                                   "IDS_PDFR_COLORUI_CALGRAY", "IDS_PDFR_COLORUI_NCHANNEL"};
        const char* tipKeys[] = {
            "IDS_PDFR_COLORUI_TIP_DEVRGB",  "IDS_PDFR_COLORUI_TIP_DEVIND",
            "IDS_PDFR_COLORUI_TIP_CALCMYK", "IDS_PDFR_COLORUI_TIP_ICC_EQ_INTENT",
            "IDS_PDFR_COLORUI_TIP_CALGRAY", "IDS_PDFR_COLORUI_TIP_NCHANNEL"};
        InitTips(6, labels, labelKeys, tipKeys);
        using namespace Check;
        wxBitmapComboBox* choices[] = {m_comboDeviceRgb,      m_comboDeviceIndependent,
                                       m_comboCalibratedCmyk, m_comboOutputIntentIcc,
                                       m_comboCalibratedGray, m_comboNChannel};
        const int checks[] = {CDevRGB, CLabRGB, CICCCMYK, CICCIsOI, CICCGray, CNChannel};
        SetSeverityChoices(6, choices, checks);
        ShowSeverities();
        Layout();
    }
    return true;
}

void PnlRepParaColorSpace::OnCombo(wxCommandEvent& event) {
    colorsOnCombo(*this, event);
}

void PnlRepParaColorSpace::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// ---- separations ----

PnlRepParaColors2::PnlRepParaColors2(wxWindow* parent, ReportData* model)
    : RCRepParaColors2(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize),
      BaseRepPara(model, kGroupColor) {}

// The page is built once, but UnitsChanged runs on each visit, so the tolerance and its unit are
// current even if the unit changed meanwhile. initialised_ is already true by then, which lets
// UnitsChanged get past its guard.
bool PnlRepParaColors2::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        // Both captions are aligned to the same label, m_labelColorCount, which gives the two rows
        // of kind boxes a common reference.
        AlignControls(m_labelColorCount, m_labelColorCountKinds);
        AlignControls(m_labelColorCount, m_labelNotUniformKinds);
    }
    UnitsChanged();
    return true;
}

void PnlRepParaColors2::InitControls() {
    wxStaticTextBase* labels[] = {m_labelCmykUsage, m_labelColorCount, m_labelSpotMultiple,
                                  m_labelSpotNone,  m_labelNotUniform, m_labelNotInTable};
    const char* labelKeys[] = {
        "IDS_PDFR_COLORUI_CMYK_USAGE",      "IDS_PDFR_COLORUI_SPOT_NUMSEPS",
        "IDS_PDFR_COLORUI_SPOT_MULTIPLE",   "IDS_PDFR_COLORUI_NONE",
        "IDS_PDFR_COLORUI_SPOT_NotUniform", "IDS_PDFR_COLORUI_SPOT_NotInTable"};
    const char* tipKeys[] = {
        "IDS_PDFR_COLORUI_TIP_CMYK_USAGE",      "IDS_PDFR_COLORUI_TIP_SPOT_NUMSEPS",
        "IDS_PDFR_COLORUI_TIP_SPOT_MULTIPLE",   "IDS_PDFR_COLORUI_TIP_NONE",
        "IDS_PDFR_COLORUI_TIP_SPOT_NotUniform", "IDS_PDFR_COLORUI_TIP_SPOT_NotInTable"};
    InitTips(6, labels, labelKeys, tipKeys);
    // Null key and tip: these boxes only get the dialog font and keep the label they were created
    // with.
    for (wxCheckBox* b : {m_checkCyan, m_checkMagenta, m_checkYellow, m_checkBlack})
        colorsBox(b, nullptr, nullptr);
    for (wxStaticText* l : {m_labelColorCountKinds, m_labelNotUniformKinds}) {
        l->SetFont(GetDialogFont(DialogWeight::Normal));
        l->SetLabel(AppWxText("IDS_PDFR_COLORUI_SPOT_Consider"));
    }
    colorsBox(m_checkColorCountNormal, "IDS_NormalAndOpaque", nullptr);
    colorsBox(m_checkColorCountTransparent, "IDS_STAT_TRANSPARENT", nullptr);
    colorsBox(m_checkColorCountDieLine, "IDS_DieLine", nullptr);
    colorsBox(m_checkNotUniformNormal, "IDS_NormalAndOpaque", nullptr);
    colorsBox(m_checkNotUniformTransparent, "IDS_STAT_TRANSPARENT", nullptr);
    colorsBox(m_checkNotUniformDieLine, "IDS_DieLine", nullptr);
    m_choiceColorCount->SetFont(GetDialogFont(DialogWeight::Normal));
    m_choiceColorCount->Clear();
    // The entry index itself is stored as value 1 of CSpotNumber: 0 not equal, 1 equal, 2 smaller,
    // 3 greater. Changing the order would change the meaning of values already stored in profiles.
    for (const char* key : {"IDS_PDFR_GENUI_NOTEQUAL", "IDS_PDFR_GENUI_EQUAL",
                            "IDS_PDFR_GENUI_SMALLER", "IDS_PDFR_GENUI_GREATER"})
        m_choiceColorCount->Append(AppWxText(key));
    m_valueColorCount->SetFont(GetDialogFont(DialogWeight::Normal));
    m_labelTolerance->SetFont(GetDialogFont(DialogWeight::Normal));
    m_labelTolerance->SetLabel(AppWxText("IDS_PDFR_COLORUI_SPOT_Tolerance"));
    m_labelTolerance->SetToolTip(AppWxText("IDS_PDFR_COLORUI_TIP_TOLERANCE"));
    m_labelToleranceUnit->SetFont(GetDialogFont(DialogWeight::Normal));
    m_valueTolerance->SetFont(GetDialogFont(DialogWeight::Normal));
    // Ties the field to the model whose lengthUnit() also names the unit beside it in
    // UnitsChanged.
    m_valueTolerance->unitSource = model_;
    m_valueTolerance->SetPrecision(3);
    // The limits are in points, whatever unit the label shows.
    m_valueTolerance->SetRange(0, kColorsTrimExtraMax);
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboCmykUsage, m_comboColorCount, m_comboSpotMultiple,
                                   m_comboSpotNone,  m_comboNotUniform, m_comboNotInTable};
    const int checks[] = {CUsesCMYK, CSpotNumber, CSpotMultiple, CNone, CUniform, CTable};
    SetSeverityChoices(6, choices, checks);
}

// Loads everything except the tolerance, which belongs to the profile and not to a check;
// UnitsChanged fills it in.
void PnlRepParaColors2::LoadValues() {
    using namespace Check;
    const CheckItem* inks = Item(CUsesCMYK);
    wxCheckBox* const inkBoxes[4] = {m_checkCyan, m_checkMagenta, m_checkYellow, m_checkBlack};
    // Values 0 to 3 of CUsesCMYK are the flags for cyan, magenta, yellow and black, in the order
    // of inkBoxes. OnCheck writes them by the same index.
    for (int i = 0; i < 4; ++i)
        inkBoxes[i]->SetValue(inks && inks->getInt(i) != 0);
    // Layout of CSpotNumber: value 0 is the number of colours, value 1 the comparison, and values
    // 2 to 4 are flags for normal, transparent and die line objects.
    const CheckItem* number = Item(CSpotNumber);
    m_choiceColorCount->SetSelection(number ? number->getInt(1) : 0);
    m_valueColorCount->SetValue(number ? number->getInt(0) : 0);
    wxCheckBox* const countKinds[3] = {m_checkColorCountNormal, m_checkColorCountTransparent,
                                       m_checkColorCountDieLine};
    // A flag that is not stored counts as ticked. An item with two values shows all three boxes
    // ticked; with a third value of 0, the first box is unticked and the other two stay ticked.
    for (int i = 0; i < 3; ++i)
        countKinds[i]->SetValue(!number || number->count() <= 2 + i || number->getInt(2 + i) != 0);
    const CheckItem* uniform = Item(CUniform);
    wxCheckBox* const uniformKinds[3] = {m_checkNotUniformNormal, m_checkNotUniformTransparent,
                                         m_checkNotUniformDieLine};
    // Same rule as for the colour count, but the flags of CUniform start at value 0, so an item
    // without values shows all three boxes ticked.
    for (int i = 0; i < 3; ++i)
        uniformKinds[i]->SetValue(!uniform || uniform->count() <= i || uniform->getInt(i) != 0);
    ShowSeverities();
    m_valueColorCount->SetRange(0, 999);
    m_valueColorCount->SetModified(false);
}

// Three of the six rows have extra controls; the others fall through without effect. The tolerance
// appears in none of the branches, so no severity switches it off.
void PnlRepParaColors2::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const bool on = colorsActive(item);
    if (choice == m_comboCmykUsage) {
        for (wxWindow* w : {m_checkCyan, m_checkMagenta, m_checkYellow, m_checkBlack})
            SetControlEnabled(w, on);
    } else if (choice == m_comboColorCount) {
        // The casts give the list a single element type. With choice, number, label and check box
        // pointers mixed, the loop could not deduce one and would not compile.
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_choiceColorCount), static_cast<wxWindow*>(m_valueColorCount),
              static_cast<wxWindow*>(m_labelColorCountKinds),
              static_cast<wxWindow*>(m_checkColorCountNormal),
              static_cast<wxWindow*>(m_checkColorCountTransparent),
              static_cast<wxWindow*>(m_checkColorCountDieLine)})
            SetControlEnabled(w, on);
    } else if (choice == m_comboNotUniform) {
        for (wxWindow* w : {static_cast<wxWindow*>(m_labelNotUniformKinds),
                            static_cast<wxWindow*>(m_checkNotUniformNormal),
                            static_cast<wxWindow*>(m_checkNotUniformTransparent),
                            static_cast<wxWindow*>(m_checkNotUniformDieLine)})
            SetControlEnabled(w, on);
    }
}

// Shows the tolerance and its unit afresh after a change of unit. Until the page has been built
// the call returns at once, since InitControls has not set up the field yet.
void PnlRepParaColors2::UnitsChanged() {
    if (!initialised_)
        return;
    m_valueTolerance->SetValue(Profile().getTrimExtra(kColorsTrimExtraDefault));
    m_labelToleranceUnit->SetLabel(colorsUnitName(model_->lengthUnit()));
    Layout();
}

void PnlRepParaColors2::OnCombo(wxCommandEvent& event) {
    colorsOnCombo(*this, event);
}

void PnlRepParaColors2::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// Finds the box by comparing pointers in three groups. The position within the group gives the
// index of the value to write, so the arrays must keep the order they have in LoadValues.
void PnlRepParaColors2::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    if (!box)
        return;
    const int on = box->GetValue() ? 1 : 0;
    wxCheckBox* const inkBoxes[4] = {m_checkCyan, m_checkMagenta, m_checkYellow, m_checkBlack};
    wxCheckBox* const countKinds[3] = {m_checkColorCountNormal, m_checkColorCountTransparent,
                                       m_checkColorCountDieLine};
    wxCheckBox* const uniformKinds[3] = {m_checkNotUniformNormal, m_checkNotUniformTransparent,
                                         m_checkNotUniformDieLine};
    for (int i = 0; i < 4; ++i)
        if (box == inkBoxes[i])
            if (CheckItem* item = Item(CUsesCMYK))
                item->setInt(on, i, 1);
    // One loop serves both kind groups. For the second box, i = 1, the colour count writes value 3
    // and the uniform check writes value 1. The 5 and 3 passed last match the full number of
    // values in each item.
    for (int i = 0; i < 3; ++i) {
        if (box == countKinds[i])
            if (CheckItem* item = Item(CSpotNumber))
                item->setInt(on, 2 + i, 5);
        if (box == uniformKinds[i])
            if (CheckItem* item = Item(CUniform))
                item->setInt(on, i, 3);
    }
    event.Skip();
}

// Stores the entry index as the comparison, unchanged. A selection of -1, meaning nothing is
// selected, is not stored.
void PnlRepParaColors2::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceColorCount && m_choiceColorCount->GetSelection() >= 0)
        if (CheckItem* item = Item(Check::CSpotNumber))
            item->setInt(m_choiceColorCount->GetSelection(), 1, 5);
    event.Skip();
}

// Unlike the dot area page, the modified mark is cleared even when the check has no item and the
// entry was not stored.
void PnlRepParaColors2::OnTextEvent(wxFocusEvent& event) {
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (field && field->IsModified()) {
        if (field == m_valueColorCount) {
            if (CheckItem* item = Item(Check::CSpotNumber)) {
                item->setInt(m_valueColorCount->GetValue(), 0, 5);
                m_valueColorCount->SetValue(item->getInt(0));
            }
        } else if (field == m_valueTolerance) {
            // Goes to the profile directly, without a CheckItem. Reading it back with the same
            // default as UnitsChanged shows what the profile returns for it.
            Profile().setTrimExtra(m_valueTolerance->GetValue());
            m_valueTolerance->SetValue(Profile().getTrimExtra(kColorsTrimExtraDefault));
        }
        field->SetModified(false);
    }
    event.Skip();
}

// ---- colour names ----

PnlRepParaColors3::PnlRepParaColors3(wxWindow* parent, ReportData* model)
    : RCRepParaColors3(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize),
      BaseRepPara(model, kGroupColor) {}

// Does building and loading in one pass. The severities are shown after the box and the text have
// their values, and the layout follows once the labels are in place.
bool PnlRepParaColors3::EnterPage() {
    if (initialised_)
        return true;
    initialised_ = true;
    wxStaticTextBase* labels[] = {m_labelSpotConflicts, m_labelSpotNameNonAscii,
                                  m_labelPantoneOld,    m_labelPantoneBad,
                                  m_labelHksBad,        m_labelSpotNameNot};
    const char* labelKeys[] = {
        "IDS_PDFR_COLORUI_SPOT_CONFLICTS", "IDS_PDFR_COLORUI_SPOT_NameNonASCII",
        "IDS_PDFR_COLORUI_PANTONE_OLD",    "IDS_PDFR_COLORUI_PANTONE_BAD",
        "IDS_PDFR_COLORUI_HKS_BAD",        "IDS_PDFR_COLORUI_SPOT_NameNot"};
    const char* tipKeys[] = {
        "IDS_PDFR_COLORUI_TIP_SPOT_CONFLICTS", "IDS_PDFR_COLORUI_TIP_SPOT_NameNonASCII",
        "IDS_PDFR_COLORUI_TIP_PANTONE_OLD",    "IDS_PDFR_COLORUI_TIP_PANTONE_BAD",
        "IDS_PDFR_COLORUI_TIP_HKS_BAD",        "IDS_PDFR_COLORUI_TIP_SPOT_NameNot"};
    InitTips(6, labels, labelKeys, tipKeys);
    colorsBox(m_checkRenameNonAscii, "IDS_PDFR_GENUI_RENAME", "IDS_Spot_Chg_None_Ascii_Tip");
    m_textSpotNameNot->SetFont(GetDialogFont(DialogWeight::Normal));
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboSpotConflicts, m_comboSpotNameNonAscii,
                                   m_comboPantoneOld,    m_comboPantoneBad,
                                   m_comboHksBad,        m_comboSpotNameNot};
    const int checks[] = {CSpotConflict, CASCII, CPANOld, CPANBad, CHKSBad, CNameNot};
    SetSeverityChoices(6, choices, checks);
    m_checkRenameNonAscii->SetValue(Item(CASCII) && Item(CASCII)->action != 0);
    const CheckItem* names = Item(CNameNot);
    // ChangeValue sets the text without sending a text event, unlike SetValue. The item holds
    // narrow text, so it is widened for display; without an item the field is empty.
    m_textSpotNameNot->ChangeValue(names ? wxString(ansiToWide(names->text())) : wxString());
    m_textSpotNameNot->SetModified(false);
    ShowSeverities();
    Layout();
    AlignControls(m_labelSpotNameNot, m_textSpotNameNot);
    return true;
}

// Two rows have something to enable: the rename box and the name list. The remaining four rows
// consist of a severity box only.
void PnlRepParaColors3::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    if (choice == m_comboSpotNameNonAscii)
        SetControlEnabled(m_checkRenameNonAscii, colorsActive(item));
    else if (choice == m_comboSpotNameNot)
        SetControlEnabled(m_textSpotNameNot, colorsActive(item));
}

void PnlRepParaColors3::OnCombo(wxCommandEvent& event) {
    colorsOnCombo(*this, event);
}

void PnlRepParaColors3::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// Renaming is stored as action 3, not 1; when loading, any action other than 0 ticks the box.
void PnlRepParaColors3::OnCheck(wxCommandEvent& event) {
    if (event.GetEventObject() == m_checkRenameNonAscii)
        if (CheckItem* item = Item(Check::CASCII))
            item->action = m_checkRenameNonAscii->GetValue() ? 3 : 0;
    event.Skip();
}

// Stores the name list when the field loses focus with changes. The narrow string passed to
// setText is a temporary, so its pointer is valid only until that statement ends.
void PnlRepParaColors3::OnTextEvent(wxFocusEvent& event) {
    if (event.GetEventObject() == m_textSpotNameNot && m_textSpotNameNot->IsModified()) {
        // Characters without a narrow form become "?".
        if (CheckItem* item = Item(Check::CNameNot))
            item->setText(wideToAnsi(m_textSpotNameNot->GetValue().ToStdWstring()).c_str());
        m_textSpotNameNot->SetModified(false);
    }
    event.Skip();
}

// ---- overprinting ----

PnlRepParaColors4::PnlRepParaColors4(wxWindow* parent, ReportData* model)
    : RCRepParaColors4(parent), BaseRepPara(model, kGroupColor) {}

// Seven rows, matched by position across the arrays. Only the white and the zero-spot rows have an
// extra box; its state is value 0 of the item and not the action.
bool PnlRepParaColors4::EnterPage() {
    if (initialised_)
        return true;
    initialised_ = true;
    wxStaticTextBase* labels[] = {m_labelOverprintWhite,    m_labelOverprintGray,
                                  m_labelOverprintSpot,     m_labelOverprintAny,
                                  m_labelOverprintZeroSpot, m_labelOverprintIccCmyk,
                                  m_labelKnockoutSpot};
    const char* labelKeys[] = {"IDS_PDFR_COLORUI_OP_WHITE",    "IDS_PDFR_COLORUI_OP_GRAY",
                               "IDS_PDFR_COLORUI_OP_SPOT",     "IDS_PDFR_COLORUI_OP_ANY",
                               "IDS_PDFR_COLORUI_OP_ZEROSPOT", "IDS_PDFR_COLORUI_OP_ICCCMYK",
                               "IDS_PDFR_COLORUI_KO_SPOT"};
    const char* tipKeys[] = {"IDS_PDFR_COLORUI_TIP_OP_WHITE",    "IDS_PDFR_COLORUI_TIP_OP_GRAY",
                             "IDS_PDFR_COLORUI_TIP_OP_SPOT",     "IDS_PDFR_COLORUI_TIP_OP_ANY",
                             "IDS_PDFR_COLORUI_TIP_OP_ZEROSPOT", "IDS_PDFR_COLORUI_TIP_OP_ICCCMYK",
                             "IDS_PDFR_COLORUI_TIP_KO_SPOT"};
    InitTips(7, labels, labelKeys, tipKeys);
    colorsBox(m_checkOverprintWhiteImages, "IDS_PDFR_COLORUI_DOT_AREA2", nullptr);
    colorsBox(m_checkOverprintZeroSpotImages, "IDS_PDFR_COLORUI_DOT_AREA2", nullptr);
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboOverprintWhite,    m_comboOverprintGray,
                                   m_comboOverprintSpot,     m_comboOverprintAny,
                                   m_comboOverprintZeroSpot, m_comboOverprintIccCmyk,
                                   m_comboKnockoutSpot};
    const int checks[] = {COPCMYK, COPGray, COPSpot, COPAny, COPZero, COPICC, CKOSpot};
    SetSeverityChoices(7, choices, checks);
    // A missing item shows as unticked here, in contrast to the kind boxes of the separations
    // panel, where a missing value counts as ticked.
    m_checkOverprintWhiteImages->SetValue(Item(COPCMYK) && Item(COPCMYK)->getInt(0) != 0);
    m_checkOverprintZeroSpotImages->SetValue(Item(COPZero) && Item(COPZero)->getInt(0) != 0);
    ShowSeverities();
    Layout();
    return true;
}

void PnlRepParaColors4::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    if (choice == m_comboOverprintWhite)
        SetControlEnabled(m_checkOverprintWhiteImages, colorsActive(item));
    else if (choice == m_comboOverprintZeroSpot)
        SetControlEnabled(m_checkOverprintZeroSpotImages, colorsActive(item));
}

void PnlRepParaColors4::OnCombo(wxCommandEvent& event) {
    colorsOnCombo(*this, event);
}

void PnlRepParaColors4::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// The two boxes share this code and differ only in the check they write to. If the event comes
// from something other than a check box, the cast gives null, neither comparison holds and the
// event is just passed on.
void PnlRepParaColors4::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    if (box == m_checkOverprintWhiteImages || box == m_checkOverprintZeroSpotImages)
        if (CheckItem* item = Item(box == m_checkOverprintWhiteImages ? COPCMYK : COPZero))
            item->setInt(box->GetValue() ? 1 : 0, 0, 1);
    event.Skip();
}
