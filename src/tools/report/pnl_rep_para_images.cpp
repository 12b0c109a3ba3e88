// The profile editor's image check panels.
#include "tools/report/pnl_rep_para_images.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Row arithmetic carries the layout: row / 3 is the family and row % 3 the kind, so row 7 is the
// bitmap family's E row. The same number is used as the check's id, and the tables in this file
// must all keep this order.
constexpr int kImagesRows = 9;
// Rows 0 to 8 are the checks of the same index: three families (colour, gray, bitmap) of a
// warning threshold (W), an error-only threshold (E) and a high limit (H).
constexpr double kImagesDefaults[kImagesRows] = {250, 250, 250, 250, 250, 250, 600, 600, 600};
constexpr const char* kImagesLabels[kImagesRows] = {
    "IDS_PDFR_IMAGEUI_COLRES_LOW",  "IDS_PDFR_IMAGEUI_RES_LOW2", "IDS_PDFR_IMAGEUI_COLRES_HIGH",
    "IDS_PDFR_IMAGEUI_GRAYRES_LOW", "IDS_PDFR_IMAGEUI_RES_LOW2", "IDS_PDFR_IMAGEUI_GRAYRES_HIGH",
    "IDS_PDFR_IMAGEUI_BMPRES_LOW",  "IDS_PDFR_IMAGEUI_RES_LOW2", "IDS_PDFR_IMAGEUI_BMPRES_HIGH"};
// In dpi, like the stored values. Divided by the unit factor 2.54 they become about 3.1 and
// 3936.6.
constexpr double kImagesLowest = 8, kImagesHighest = 9999;

// Row 4 leaves 1 and is the gray family's E row. The H rows have no test of their own; they are
// what remains when this one and imagesIsW are both false.
bool imagesIsE(int row) {
    return row % 3 == 1;
}

bool imagesIsW(int row) {
    return row % 3 == 0;
}

// Selecting an entry from code sends no event, so code that does so calls this to keep the tip in
// step with the entry shown.
void imagesTip(wxBitmapComboBox* choice) {
    choice->SetToolTip(choice->GetStringSelection());
}

// A field that takes a new value as if typed: its own focus loss stores it.
void imagesPush(KVUIDbleCtrl* field, double value) {
    // The steps depend on their order: the flag is set after the value because OnTextEvent skips
    // unmodified fields, and the event carries the field because the row is found by comparing
    // pointers. ProcessEvent works at once, so the value has been handled on return.
    field->SetValue(value);
    field->MarkDirty();
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
    lost.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(lost);
}

} // namespace

// ---- resolutions ----

PnlRepParaImages1::PnlRepParaImages1(wxWindow* parent, ReportData* model)
    : RCRepParaImages1(parent), BaseRepPara(model, kGroupImage) {}

// Maps a row to its field, with null for a row outside the table. Callers that start from a W row
// may add 1 or 2 without a test, since the last W row is 6.
KVUIDbleCtrl* PnlRepParaImages1::Field(int row) const {
    KVUIDbleCtrl* const fields[kImagesRows] = {
        m_valueColorResLow,  m_valueColorResLow2,  m_valueColorResHigh,
        m_valueGrayResLow,   m_valueGrayResLow2,   m_valueGrayResHigh,
        m_valueBitmapResLow, m_valueBitmapResLow2, m_valueBitmapResHigh};
    return row >= 0 && row < kImagesRows ? fields[row] : nullptr;
}

// Must list the rows in the same order as Field, because both are indexed with the same row.
wxBitmapComboBox* PnlRepParaImages1::Combo(int row) const {
    wxBitmapComboBox* const combos[kImagesRows] = {
        m_comboColorResLow,  m_comboColorResLow2,  m_comboColorResHigh,
        m_comboGrayResLow,   m_comboGrayResLow2,   m_comboGrayResHigh,
        m_comboBitmapResLow, m_comboBitmapResLow2, m_comboBitmapResHigh};
    return row >= 0 && row < kImagesRows ? combos[row] : nullptr;
}

// Items hold dpi whatever unit is shown. Values are divided by this factor for display and
// multiplied by it for storing: 300 dpi shows as about 118.1 per centimetre.
double PnlRepParaImages1::UnitFactor() const {
    return model_->resolutionUnit() == 1 ? 2.54 : 1.0;
}

// The true passed to LoadValues belongs to this one call: that pass removes entries from the E
// choices and must not run twice.
bool PnlRepParaImages1::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues(true);
        Layout();
    }
    return true;
}

void PnlRepParaImages1::InitControls() {
    wxStaticText* labels[kImagesRows] = {
        m_labelColorResLow,  m_labelColorResLow2,  m_labelColorResHigh,
        m_labelGrayResLow,   m_labelGrayResLow2,   m_labelGrayResHigh,
        m_labelBitmapResLow, m_labelBitmapResLow2, m_labelBitmapResHigh};
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    std::vector<wxBitmapComboBox*> choices;
    std::vector<int> checks;
    for (int row = 0; row < kImagesRows; ++row) {
        labels[row]->SetFont(font);
        labels[row]->SetLabel(AppWxText(kImagesLabels[row]));
        Field(row)->SetFont(font);
        Field(row)->SetPrecision(1);
        Field(row)->fixedDecimals = false;
        choices.push_back(Combo(row));
        checks.push_back(row);
    }
    // The choices are registered in row order, which is why FindChoice's result can be used
    // directly as a row in the handlers below.
    SetSeverityChoices(kImagesRows, choices.data(), checks.data());
    m_choiceResUnit->SetFont(font);
    m_choiceResUnit->Clear();
    FillResolutionUnitChoice(m_choiceResUnit);
    for (wxStaticText* unit :
         {m_labelColorResLow2Unit, m_labelColorResHighUnit, m_labelGrayResLowUnit,
          m_labelGrayResLow2Unit, m_labelGrayResHighUnit, m_labelBitmapResLowUnit,
          m_labelBitmapResLow2Unit, m_labelBitmapResHighUnit})
        unit->SetFont(font);
}

void PnlRepParaImages1::SetUnitLabels() {
    const int unit = model_->resolutionUnit();
    // A unit other than 0 or 1 gives blank labels, just as LoadValues then leaves the unit choice
    // without a selection.
    const wxString text = unit == 0 ? "dpi" : unit == 1 ? "lcm" : "";
    for (wxStaticText* label :
         {m_labelColorResLow2Unit, m_labelColorResHighUnit, m_labelGrayResLowUnit,
          m_labelGrayResLow2Unit, m_labelGrayResHighUnit, m_labelBitmapResLowUnit,
          m_labelBitmapResLow2Unit, m_labelBitmapResHighUnit})
        label->SetLabel(text);
}

// Also called with false after a change of unit. The values and ranges are then shown in the new
// unit, while the one-time work on the choices is left out.
void PnlRepParaImages1::LoadValues(bool firstTime) {
    const double factor = UnitFactor();
    const double lowest = kImagesLowest / factor, highest = kImagesHighest / factor;
    // Carries the W value to the next two rows. This relies on W being the first row of each
    // family.
    double w = 0;
    for (int row = 0; row < kImagesRows; ++row) {
        const CheckItem* item = Item(row);
        // An item without a value falls back to the default. Both are in dpi before the division,
        // so 250 shows as about 98.4 in the metric unit.
        const double value =
            (item && item->count() > 0 ? item->getReal(0) : kImagesDefaults[row]) / factor;
        KVUIDbleCtrl* field = Field(row);
        // W may take the full range; E has to stay below it and H above it. With W at 250 dpi, E
        // runs from 8 to 249 and H from 251 to 9999. The gap of 1 is in the unit shown, so it is
        // wider in dpi when the metric unit is chosen.
        if (imagesIsW(row)) {
            field->SetRange(lowest, highest);
            w = value;
        } else if (imagesIsE(row)) {
            field->SetRange(lowest, w - 1);
        } else {
            field->SetRange(w + 1, highest);
        }
        field->SetValue(value);
        // Loading is not an edit; with the flag left set, the next loss of focus would store the
        // value again.
        field->SetModified(false);
    }
    // Counting down handles each E row before the W row of its family, whose rule depends on what
    // the E choice shows.
    for (int row = kImagesRows - 1; row >= 0; --row) {
        if (firstTime && imagesIsE(row)) {
            // The error-only rows offer ignore and error; an older information or warning
            // shows as ignore and stays in the profile until the choice changes.
            wxBitmapComboBox* e = Combo(row);
            // Two deletions at the same position remove two different entries: once entry 1 is
            // gone, the former entry 2 takes its place. Ignore stays at 0 and error moves from 3
            // to 1. A second pass would delete the error entry too, hence the firstTime test.
            e->Delete(1);
            e->Delete(1);
            const CheckItem* item = Item(row);
            e->SetSelection(item && item->severity == 4 ? 1 : 0);
            imagesTip(e);
            SeverityChanged(e, Item(row));
        } else if (imagesIsE(row)) {
            // After a change of unit the selection stands, and just the enabled state is applied
            // again.
            SeverityChanged(Combo(row), Item(row));
        } else {
            ShowSeverity(row, Item(row));
        }
    }
    // The W rows' rules over the E rows once the E rows show their state.
    for (int row = 0; row < kImagesRows; row += 3)
        SeverityChanged(Combo(row), Item(row));
    if (firstTime) {
        const int unit = model_->resolutionUnit();
        // The unit numbers 0 and 1 are also the positions in the choice.
        m_choiceResUnit->SetSelection(unit == 0 || unit == 1 ? unit : wxNOT_FOUND);
        SetUnitLabels();
    }
}

// Updates the row's own field and, for a W row, the E row below it as well. Without an item the
// controls stay as they are.
void PnlRepParaImages1::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const int row = FindChoice(choice);
    if (row < 0 || !item)
        return;
    SetControlEnabled(Field(row), item->severity != 0);
    if (imagesIsW(row)) {
        // A separate error threshold makes sense while W itself gives information or a warning.
        // With W ignored, or already an error at severity 4, the E choice is disabled.
        const bool eOn = item->severity == 2 || item->severity == 3;
        wxBitmapComboBox* e = Combo(row + 1);
        SetControlEnabled(e, eOn);
        // The E field depends on its own choice too. With W at severity 3 and E on ignore, the E
        // choice can be used but its field stays disabled.
        if (e->GetSelection() > 0)
            SetControlEnabled(Field(row + 1), eOn);
    }
}

// Switches a family's E check off in the profile and on the page: family 2 means row 7. The item
// is changed first, because SeverityChanged reads the severity from it to disable the field.
void PnlRepParaImages1::ResetErrorRow(int family) {
    const int row = family * 3 + 1;
    if (CheckItem* item = Item(row)) {
        item->severity = 0;
        Combo(row)->SetSelection(0);
        imagesTip(Combo(row));
        SeverityChanged(Combo(row), item);
    }
}

void PnlRepParaImages1::OnCombo(wxCommandEvent& event) {
    auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject());
    const int row = FindChoice(choice);
    if (row < 0)
        return;
    const int entry = choice->GetSelection();
    // E rows are handled here and not by OnSeverityChoice, since their choice has two entries:
    // position 1 means error there, but information in the four-entry choices.
    if (imagesIsE(row)) {
        if (CheckItem* item = Item(row)) {
            item->severity = entry == 1 ? 4 : 0;
            imagesTip(choice);
            SeverityChanged(choice, item);
        }
        event.Skip();
        return;
    }
    // Entry 0 is ignore and entry 3 is error, the two states in which the E row has no use.
    // Resetting it first means that W's own update finds E already on ignore. Entries 1 and 2 keep
    // E as it is.
    if (imagesIsW(row) && (entry == 0 || entry == 3))
        ResetErrorRow(row / 3);
    // Ignore is the one entry that Shift can pass on to other choices; the rest apply to this row
    // alone.
    OnSeverityChoice(choice, entry == 0 ? BaseRepPara::Propagation::WithShift
                                        : BaseRepPara::Propagation::None);
    // Goes with the propagation above: when ignore is spread with Shift, the E rows of all three
    // families are set to ignore here, as their shorter choices need the separate treatment.
    if (entry == 0 && IsShiftKeyDown())
        for (int family = 0; family < 3; ++family)
            ResetErrorRow(family);
    event.Skip();
}

void PnlRepParaImages1::OnTextEvent(wxFocusEvent& event) {
    auto* field = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    int row = -1;
    // Found by pointer. A sender that is not a number field casts to null, matches no row and
    // leaves -1, which skips the storing below.
    for (int r = 0; r < kImagesRows; ++r)
        if (Field(r) == field)
            row = r;
    if (row >= 0 && field->IsModified()) {
        const double factor = UnitFactor();
        CheckItem* item = Item(row);
        const double shown = field->GetValue();
        field->SetModified(false);
        if (item) {
            // Back to dpi for the item: 118.1 in the metric unit is stored as about 299.97. The
            // field is then set from the item, so that it shows what was actually kept.
            item->setReal(shown * factor, 0, 1);
            field->SetValue(item->getReal(0) / factor);
        }
        // A new W moves the limits of its neighbours. In dpi, lowering W from 250 to 200 limits E
        // to 199, so an E of 240 is pushed down to 199; raising W to 500 pushes an H of 450 up to
        // 501. The pushes come back into this handler, but for E and H rows, which skip this
        // block, so it goes no deeper.
        if (imagesIsW(row)) {
            const double w = field->GetValue();
            const double lowest = kImagesLowest / factor, highest = kImagesHighest / factor;
            KVUIDbleCtrl* e = Field(row + 1);
            KVUIDbleCtrl* h = Field(row + 2);
            // The range is set before the value is pushed, so that the new value already lies
            // within it.
            e->SetRange(lowest, w - 1);
            if (e->heldValue() > w - 1)
                imagesPush(e, w - 1);
            h->SetRange(w + 1, highest);
            if (h->heldValue() < w + 1)
                imagesPush(h, w + 1);
        }
    }
    event.Skip();
}

void PnlRepParaImages1::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceResUnit && m_choiceResUnit->GetSelection() >= 0) {
        // The model has to change first, because both calls below read the unit from it. The items
        // stay in dpi, so switching back and forth does not alter the profile.
        model_->SetResolutionUnit(m_choiceResUnit->GetSelection());
        SetUnitLabels();
        LoadValues(false);
    }
    event.Skip();
}

// ---- other image checks ----

PnlRepParaImages2::PnlRepParaImages2(wxWindow* parent, ReportData* model)
    : RCRepParaImages2(parent), BaseRepPara(model, kGroupImage) {}

// InitControls must run first: it fills the option and check tables that LoadValues walks by
// index.
bool PnlRepParaImages2::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
    }
    return true;
}

void PnlRepParaImages2::InitControls() {
    wxStaticTextBase* labels[] = {m_labelJpeg,        m_labelBit124,    m_labelBit16,
                                  m_labelOpi,         m_labelAlternate, m_labelDefaultAlternate,
                                  m_labelDataMissing, m_labelIndexed};
    const char* labelKeys[] = {
        "IDS_PDFR_IMAGEUI_JPEG",         "IDS_PDFR_IMAGEUI_BIT_124",
        "IDS_PDFR_IMAGEUI_BIT_16",       "IDS_PDFR_IMAGEUI_OPI",
        "IDS_PDFR_IMAGEUI_ALTERNATE",    "IDS_PDFR_IMAGEUI_DEFAULT_ALTERNATE",
        "IDS_PDFR_IMAGEUI_DATA_MISSING", "IDS_PDFR_IMAGEUI_INDEXED"};
    const char* tipKeys[] = {
        "IDS_PDFR_IMAGEUI_TIP_JPEG",         "IDS_PDFR_IMAGEUI_TIP_BIT_124",
        "IDS_PDFR_IMAGEUI_TIP_BIT_16",       "IDS_PDFR_IMAGEUI_TIP_OPI",
        "IDS_PDFR_IMAGEUI_TIP_ALTERNATE",    "IDS_PDFR_IMAGEUI_TIP_DEFAULT_ALTERNATE",
        "IDS_PDFR_IMAGEUI_TIP_DATA_MISSING", "IDS_PDFR_IMAGEUI_TIP_INDEXED"};
    InitTips(8, labels, labelKeys, tipKeys);
    SetAppWxLabels(
        {{m_checkRemoveOpi, "IDS_PDFR_GENUI_REMOVE", "IDS_PDFR_IMAGEUI_TIP_OPI_REMOVE"},
         {m_checkRemoveAlternate, "IDS_PDFR_GENUI_REMOVE", "IDS_PDFR_IMAGEUI_TIP_ALTERNATE_REMOVE"},
         {m_checkChangeDefaultAlternate, "IDS_STAT_CHANGE",
          "IDS_PDFR_IMAGEUI_TIP_DEFAULT_ALTERNATE_CHANGE"},
         {m_checkConvertIndexed, "IDS_STAT_CONVERT", "IDS_PDFR_IMAGEUI_TIP_INDEXED_CONVERT"}},
        GetDialogFont(DialogWeight::Normal));
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboJpeg,        m_comboBit124,    m_comboBit16,
                                   m_comboOpi,         m_comboAlternate, m_comboDefaultAlternate,
                                   m_comboDataMissing, m_comboIndexed};
    const int checks[] = {IJpeg, IBit124, IBit16, IOPI, IAlt, IPrint, IData, IIndex};
    // Parallel to choices and checks: index 3 is OPI in each of them. A null marks a check that
    // has no option box.
    options_ = {nullptr,
                nullptr,
                nullptr,
                m_checkRemoveOpi,
                m_checkRemoveAlternate,
                m_checkChangeDefaultAlternate,
                nullptr,
                m_checkConvertIndexed};
    // The action stored when the box at the same index is ticked: 1 for the two removals, 3 for
    // the change and the conversion. The zeros stand beside null boxes and are not used.
    actions_ = {0, 0, 0, 1, 1, 3, 0, 3};
    SetSeverityChoices(8, choices, checks);
}

void PnlRepParaImages2::LoadValues() {
    // Each tick is set before its severity is shown. Any nonzero action counts as ticked,
    // whichever of the action values it is.
    for (int i = 0; i < ChoiceCount(); ++i) {
        const CheckItem* item = Item(checks_[static_cast<size_t>(i)]);
        if (wxCheckBox* box = options_[static_cast<size_t>(i)])
            box->SetValue(item && item->action != 0);
        ShowSeverity(i, Item(checks_[static_cast<size_t>(i)]));
    }
}

void PnlRepParaImages2::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const int i = FindChoice(choice);
    // Covers an unregistered choice as well as a call made while options_ is still empty.
    if (i < 0 || static_cast<size_t>(i) >= options_.size())
        return;
    // Severity 2 and a missing item both leave the box disabled. Its tick is not touched, so the
    // setting shows again when the severity goes back to 3 or 4.
    if (wxCheckBox* box = options_[static_cast<size_t>(i)])
        SetControlEnabled(box, item && (item->severity == 3 || item->severity == 4));
}

void PnlRepParaImages2::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaImages2::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// The sender's index selects both the check and the value: ticking the indexed-colour box at index
// 7 stores 3, ticking the OPI box at index 3 stores 1, and clearing either stores 0.
void PnlRepParaImages2::OnCheck(wxCommandEvent& event) {
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i] && options_[i] == event.GetEventObject())
            if (CheckItem* item = Item(checks_[i]))
                item->action = options_[i]->GetValue() ? actions_[i] : 0;
    event.Skip();
}
