// The profile editor's page check panels.
#include "tools/report/pnl_rep_para_pages.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "settings/page_box_format_list.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Gates the fix-up boxes: a fix can be chosen at severity 3 or 4 and nowhere else. A missing item
// counts as no, so severity 2 and a null item both keep the boxes closed.
bool pagesWarnOrError(const CheckItem* item) {
    return item && (item->severity == 3 || item->severity == 4);
}

// A lower threshold than the one for fixes. Severity 2 opens the size comparison controls while
// the fix-up box beside them stays closed.
bool pagesInfoOrMore(const CheckItem* item) {
    return item && item->severity >= 2;
}

// The order is part of the stored data: the selected index is written to the item as is, as value
// 5 of PTrimSize and value 1 of PNumber. Index 2 means smaller, so moving an entry would change
// what existing profiles check.
const char* const kPagesCompareKeys[4] = {"IDS_PDFR_GENUI_NOTEQUAL", "IDS_PDFR_GENUI_EQUAL",
                                          "IDS_PDFR_GENUI_SMALLER", "IDS_PDFR_GENUI_GREATER"};

// Clearing first keeps each entry's index equal to its stored code even if this runs again. It
// also drops the selection, so the values have to be loaded afterwards.
void pagesFillCompare(wxChoice* choice) {
    choice->SetFont(GetDialogFont(DialogWeight::Normal));
    choice->Clear();
    for (const char* key : kPagesCompareKeys)
        choice->Append(AppWxText(key));
}

void pagesLabel(wxStaticText* label, const char* key, const char* tip) {
    label->SetFont(GetDialogFont(DialogWeight::Normal));
    label->SetLabel(AppWxText(key));
    if (tip)
        label->SetToolTip(AppWxText(tip));
}

// A null key gives a box without text, as used for the media and crop box check; a null tip leaves
// the tooltip alone.
void pagesBox(wxCheckBox* box, const char* key, const char* tip) {
    box->SetFont(GetDialogFont(DialogWeight::Normal));
    box->SetLabel(key ? AppWxText(key) : wxString());
    if (tip)
        box->SetToolTip(AppWxText(tip));
}

// The unit label's text of a length unit code.
const char* pagesUnitName(int unit) {
    // Indexed directly by the unit code, so the order must match the codes: 3 gives inch. A code
    // outside 0 to 4 gives an empty label instead of reading past the table.
    static const char* const kNames[5] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? kNames[unit] : "";
}

} // namespace

// ---- trim box and precision ----

PnlRepParaPages1::PnlRepParaPages1(wxWindow* parent, ReportData* model)
    : RCRepParaPages1(parent), BaseRepPara(model, kGroupPage) {}

// The index is also the position of the value in the PTrimSet item: 0 left, 1 bottom, 2 right, 3
// top. Loading and storing both rely on this order.
KVUILenCtrl* PnlRepParaPages1::TrimField(int i) const {
    KVUILenCtrl* const fields[4] = {m_valueTrimSetLeft, m_valueTrimSetBottom, m_valueTrimSetRight,
                                    m_valueTrimSetTop};
    return i >= 0 && i < 4 ? fields[i] : nullptr;
}

// Matches values 0 to 3 of the PTrimSize item: width, height, then the left and bottom offsets.
// Value 4 of that item is the centre flag and value 5 the comparison, neither of which has a
// length field.
KVUILenCtrl* PnlRepParaPages1::SizeField(int i) const {
    KVUILenCtrl* const fields[4] = {m_valueTrimSizeWidth, m_valueTrimSizeHeight,
                                    m_valueTrimSizeLeft, m_valueTrimSizeBottom};
    return i >= 0 && i < 4 ? fields[i] : nullptr;
}

// The controls are built and filled on the first visit only. Later visits just refresh the
// lengths, since the unit may have changed while another page was showing.
bool PnlRepParaPages1::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        // The positions mean something only after the Layout call above. With a at 120 and b at
        // 100, a spacer 20 wide is appended to the sizer of the first box; the Layout at the end
        // of UnitsChanged makes it take effect.
        const int a = m_checkTrimSet->GetPosition().x, b = m_checkTrimSizeSet->GetPosition().x;
        if (a > b)
            if (wxSizer* sizer = m_checkTrimSet->GetContainingSizer())
                sizer->Add(a - b, 0);
    }
    UnitsChanged();
    return true;
}

// Sets up texts, entries, units and ranges but loads no values. It must run before LoadValues,
// which selects entries by index in the choices filled here.
void PnlRepParaPages1::InitControls() {
    wxStaticTextBase* labels[] = {m_labelTrimSet, m_labelTrimCompare, m_labelTrimEqual};
    const char* labelKeys[] = {"IDS_PDFR_PAGEUI_TRIM_SET", "IDS_PDFR_PAGEUI_TRIM_COMPARE",
                               "IDS_PDFR_PAGEUI_TRIM_EQUAL"};
    const char* tipKeys[] = {"IDS_PDFR_PAGEUI_TIP_TRIM_SET", "IDS_PDFR_PAGEUI_TIP_TRIM_SIZE",
                             "IDS_PDFR_PAGEUI_TIP_TRIM_EQUAL"};
    // The three arrays are parallel and the count must equal their length; a new label needs a key
    // and a tip at the same position.
    InitTips(3, labels, labelKeys, tipKeys);
    pagesLabel(m_labelTrimSetLeft, "IDS_STAT_LEFT", "IDS_PDFR_PAGEUI_TIP_TRIM_SET_LEFT");
    pagesLabel(m_labelTrimSetBottom, "IDS_STAT_BOTTOM", "IDS_PDFR_PAGEUI_TIP_TRIM_SET_BOTTOM");
    pagesLabel(m_labelTrimSetRight, "IDS_STAT_RIGHT", "IDS_PDFR_PAGEUI_TIP_TRIM_SET_RIGHT");
    pagesLabel(m_labelTrimSetTop, "IDS_STAT_TOP", "IDS_PDFR_PAGEUI_TIP_TRIM_SET_TOP");
    pagesLabel(m_labelTrimSizeWidth, "IDS_STAT_WIDTH", "IDS_PDFR_PAGEUI_TIP_TRIM_SIZE_WIDTH");
    pagesLabel(m_labelTrimSizeHeight, "IDS_STAT_HEIGHT", "IDS_PDFR_PAGEUI_TIP_TRIM_SIZE_HEIGHT");
    pagesLabel(m_labelTrimSizeLeft, "IDS_STAT_LEFT", "IDS_PDFR_PAGEUI_TIP_TRIM_SET_LEFT");
    pagesLabel(m_labelTrimSizeBottom, "IDS_STAT_BOTTOM", "IDS_PDFR_PAGEUI_TIP_TRIM_SET_BOTTOM");
    pagesLabel(m_labelPrecision, "IDS_STAT_PRECISION", "IDS_PDFR_PAGEUI_TIP_PRECISION");
    m_labelPrecisionUnit->SetFont(GetDialogFont(DialogWeight::Normal));
    pagesBox(m_checkTrimSet, "IDS_STAT_SET", nullptr);
    pagesBox(m_checkTrimSizeSet, "IDS_STAT_SET", "IDS_PDFR_PAGEUI_TIP_TRIM_SIZE_SET");
    pagesBox(m_checkTrimSizeCenter, "IDS_STAT_CENTER_UP", "IDS_PDFR_PAGEUI_TIP_TRIM_SIZE_CENTER");
    pagesFillCompare(m_choiceTrimCompare);
    m_choiceTrimFormat->SetFont(GetDialogFont(DialogWeight::Normal));
    m_choiceTrimFormat->Clear();
    // The custom entry always takes index 0, so format k of the list sits at index k + 1. Without
    // a format list it is the sole entry.
    m_choiceTrimFormat->Append(AppWxText("IDS_STAT_CUSTOMER"));
    if (const PageBoxFormatList* formats = model_->pageFormats())
        for (const std::string& name : formats->names)
            m_choiceTrimFormat->Append(wxString::FromUTF8(name));
    for (int i = 0; i < 4; ++i) {
        // Both sets of fields share the index, so one loop covers all eight. The model supplies
        // the unit they display.
        for (KVUILenCtrl* f : {TrimField(i), SizeField(i)}) {
            f->SetFont(GetDialogFont(DialogWeight::Normal));
            f->unitSource = model_;
        }
        TrimField(i)->SetRange(0, 1440);
        // Indices 0 and 1 are width and height, which need at least 3 and may reach 14400. Indices
        // 2 and 3 are offsets, with the same 0 to 1440 range as the trim margins.
        SizeField(i)->SetRange(i < 2 ? 3 : 0, i < 2 ? 14400 : 1440);
    }
    m_valuePrecision->SetFont(GetDialogFont(DialogWeight::Normal));
    m_valuePrecision->unitSource = model_;
    m_valuePrecision->SetRange(0.001, 2.88);
    m_valuePrecision->SetPrecision(3);
    using namespace Check;
    // Choices and checks are paired by position, so the two arrays must keep the same order and
    // length.
    wxBitmapComboBox* choices[] = {m_comboTrimSet, m_comboTrimCompare, m_comboTrimEqual};
    const int checks[] = {PTrimSet, PTrimSize, PTrimSame};
    SetSeverityChoices(3, choices, checks);
}

// Selects the format whose width and height match the stored size.
void PnlRepParaPages1::ShowSizeEntry() {
    const CheckItem* size = Item(Check::PTrimSize);
    const PageBoxFormatList* formats = model_->pageFormats();
    // Without an item or a format list the result is -1, just as for a size that matches nothing.
    const int found =
        size && formats ? formats->findFormat(size->getReal(0), size->getReal(1)) : -1;
    // Adding 1 skips the custom entry: format 2 selects entry 3, and -1 selects entry 0, the
    // custom one.
    m_choiceTrimFormat->SetSelection(found + 1);
}

// Copies the stored checks into the controls, then opens or closes the fields that depend on the
// boxes. The calls at the end read IsEnabled, so the severities are shown first.
void PnlRepParaPages1::LoadValues() {
    ShowSeverities();
    using namespace Check;
    CheckItem* trim = Item(PTrimSet);
    CheckItem* size = Item(PTrimSize);
    m_checkTrimSet->SetValue(trim && trim->action != 0);
    // The comparison is value 5, so it exists only in items with at least six values. Shorter ones
    // show entry 0, not equal.
    m_choiceTrimCompare->SetSelection(size && size->count() >= 6 ? size->getInt(5) : 0);
    ShowSizeEntry();
    // Remembered so that OnChoice can return to this entry when the user picks the custom one by
    // hand.
    sizeEntry_ = m_choiceTrimFormat->GetSelection();
    m_checkTrimSizeSet->SetValue(size && size->action != 0);
    // Centring is the default: the box is unticked only if the item has a fifth value and that
    // value is 0.
    m_checkTrimSizeCenter->SetValue(!size || size->count() < 5 || size->getInt(4) != 0);
    for (int i = 0; i < 4; ++i) {
        TrimField(i)->SetValue(trim ? trim->getReal(i) : 0);
        SizeField(i)->SetValue(size ? size->getReal(i) : 0);
    }
    m_valuePrecision->SetValue(Profile().getMediaCropPrecision(0.1));
    ToggleDependents(m_checkTrimSet, m_checkTrimSet->IsEnabled() && m_checkTrimSet->GetValue());
    // This reads the centre box to decide about the two offsets, so that box must already hold its
    // loaded value.
    ToggleDependents(m_checkTrimSizeSet,
                     m_checkTrimSizeSet->IsEnabled() && m_checkTrimSizeSet->GetValue());
    ToggleDependents(m_checkTrimSizeCenter, m_checkTrimSizeSet->IsEnabled() &&
                                                m_checkTrimSizeSet->GetValue() &&
                                                !m_checkTrimSizeCenter->GetValue());
}

// Opens or closes a fix-up box together with its dependent fields. Nothing happens if the box
// already has the wanted state, which leaves the dependents as the last tick set them.
void PnlRepParaPages1::FollowFix(wxCheckBox* box, bool on) {
    if (box->IsEnabled() == on)
        return;
    SetControlEnabled(box, on);
    // Closing the box closes its dependents whatever its tick; opening it opens them only if it is
    // ticked. The tick and the stored action are not changed here, so they are still there when
    // the severity goes up again.
    if (!on)
        ToggleDependents(box, false);
    else if (box->GetValue())
        ToggleDependents(box, true);
}

// Adapts the controls beside a severity choice to its new level. The choice for equal trim boxes
// has no branch because no other control depends on it.
void PnlRepParaPages1::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    if (choice == m_comboTrimSet) {
        FollowFix(m_checkTrimSet, pagesWarnOrError(item));
    } else if (choice == m_comboTrimCompare) {
        const bool on = pagesInfoOrMore(item);
        // The format choice stands for all four controls, which are switched together. Enabling or
        // disabling just one of them elsewhere would make this test misleading.
        if (m_choiceTrimFormat->IsEnabled() != on)
            for (wxWindow* w : {static_cast<wxWindow*>(m_choiceTrimCompare),
                                static_cast<wxWindow*>(m_choiceTrimFormat),
                                static_cast<wxWindow*>(m_valueTrimSizeWidth),
                                static_cast<wxWindow*>(m_valueTrimSizeHeight)})
                SetControlEnabled(w, on);
        FollowFix(m_checkTrimSizeSet, pagesWarnOrError(item));
    }
}

// Opens or closes the fields that belong to a box. The meaning of the flag differs for the centre
// box, as its branch shows.
void PnlRepParaPages1::ToggleDependents(wxWindow* control, bool on) {
    if (control == m_checkTrimSet) {
        for (int i = 0; i < 4; ++i)
            SetControlEnabled(TrimField(i), on);
    } else if (control == m_checkTrimSizeSet) {
        if (m_checkTrimSizeCenter->IsEnabled() != on)
            SetControlEnabled(m_checkTrimSizeCenter, on);
        // The offsets need the fix to be on and centring to be off. With the fix on and the centre
        // box ticked, the centre box opens but both offsets stay closed.
        const bool offsets = on && !m_checkTrimSizeCenter->GetValue();
        SetControlEnabled(m_valueTrimSizeLeft, offsets);
        SetControlEnabled(m_valueTrimSizeBottom, offsets);
    } else if (control == m_checkTrimSizeCenter) {
        // Here the flag says whether the offsets are open, which is the opposite of the centre
        // box's tick; LoadValues therefore passes the negated value.
        SetControlEnabled(m_valueTrimSizeLeft, on);
        SetControlEnabled(m_valueTrimSizeBottom, on);
    }
}

// Writes the stored lengths into the fields again so that they appear in the current unit. The
// items themselves are not changed. Before the first visit there is nothing to refresh, and
// EnterPage calls this once the page is built.
void PnlRepParaPages1::UnitsChanged() {
    if (!initialised_)
        return;
    m_valuePrecision->SetValue(Profile().getMediaCropPrecision(0.1));
    m_labelPrecisionUnit->SetLabel(wxString::Format("%s", pagesUnitName(model_->lengthUnit())));
    using namespace Check;
    const CheckItem* trim = Item(PTrimSet);
    const CheckItem* size = Item(PTrimSize);
    for (int i = 0; i < 4; ++i) {
        TrimField(i)->SetValue(trim ? trim->getReal(i) : 0);
        SizeField(i)->SetValue(size ? size->getReal(i) : 0);
    }
    // The unit label may have become wider or narrower, as from mm to inch.
    Layout();
}

void PnlRepParaPages1::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaPages1::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

// Stores the tick in the item and then adjusts the dependent fields. The set boxes store action 3
// when ticked and 0 when not; the centre box stores a value of the size check instead.
void PnlRepParaPages1::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    const bool on = box && box->GetValue();
    if (box == m_checkTrimSet || box == m_checkTrimSizeSet) {
        if (CheckItem* item = Item(box == m_checkTrimSet ? PTrimSet : PTrimSize))
            item->action = on ? 3 : 0;
        ToggleDependents(box, on);
    } else if (box == m_checkTrimSizeCenter) {
        // Value 4 holds the centre flag, the one LoadValues reads back.
        if (CheckItem* item = Item(PTrimSize))
            item->setInt(on ? 1 : 0, 4, 1);
        // A closed centre box means the fix is off, and then the offsets must stay closed as well.
        if (m_checkTrimSizeCenter->IsEnabled()) {
            SetControlEnabled(m_valueTrimSizeLeft, !on);
            SetControlEnabled(m_valueTrimSizeBottom, !on);
        }
    }
    event.Skip();
}

void PnlRepParaPages1::OnChoice(wxCommandEvent& event) {
    using namespace Check;
    CheckItem* size = Item(PTrimSize);
    if (event.GetEventObject() == m_choiceTrimFormat) {
        // Entry 0 is the custom one, so the index into the format list is n - 1.
        const int n = m_choiceTrimFormat->GetSelection();
        const PageBoxFormatList* formats = model_->pageFormats();
        if (n <= 0) {
            // The custom entry comes from typing a size, not from the choice.
            m_choiceTrimFormat->SetSelection(sizeEntry_);
        } else if (size && formats && n - 1 < formats->count) {
            sizeEntry_ = n;
            // Covers at least width and height without cutting off later values: an item with six
            // values gives 6, an empty one gives 2.
            const int keep = std::max(size->count(), 2);
            size->setReal(formats->widths[static_cast<size_t>(n - 1)], 0, keep);
            size->setReal(formats->heights[static_cast<size_t>(n - 1)], 1, keep);
            // The fields are filled from the item rather than from the list, so they show what was
            // actually stored.
            m_valueTrimSizeWidth->SetValue(size->getReal(0));
            m_valueTrimSizeHeight->SetValue(size->getReal(1));
        }
    } else if (event.GetEventObject() == m_choiceTrimCompare) {
        // A choice with nothing selected returns -1, which must not be stored as a comparison
        // code.
        if (size && m_choiceTrimCompare->GetSelection() >= 0)
            size->setInt(m_choiceTrimCompare->GetSelection(), 5, 1);
    }
    event.Skip();
}

// Stores a typed length when the field loses focus. A field the user merely passed through is not
// modified and is left out, so its displayed value is not written back.
void PnlRepParaPages1::OnTextEvent(wxFocusEvent& event) {
    using namespace Check;
    auto* field = dynamic_cast<KVUILenCtrl*>(event.GetEventObject());
    if (field && field->IsModified()) {
        const double points = field->GetValue();
        for (int i = 0; i < 4; ++i) {
            // The index found serves both as field position and as value position; which of the
            // two sets matched decides the item. Reading the value back shows what the item kept.
            if (field == TrimField(i) || field == SizeField(i)) {
                if (CheckItem* item = Item(field == TrimField(i) ? PTrimSet : PTrimSize)) {
                    item->setReal(points, i, 1);
                    field->SetValue(item->getReal(i));
                }
            }
            // Typing a width or height turns the format into the custom entry, even if the new
            // size equals a listed format. The offsets at 2 and 3 do not affect the format.
            if (field == SizeField(i)) {
                if (i < 2) {
                    m_choiceTrimFormat->SetSelection(0);
                    sizeEntry_ = 0;
                }
            }
        }
        // The precision belongs to the profile as a whole and not to a check item, so it has its
        // own setter.
        if (field == m_valuePrecision) {
            Profile().setMediaCropPrecision(points);
            m_valuePrecision->SetValue(Profile().getMediaCropPrecision(0.1));
        }
        // Cleared last, after the SetValue calls, so that the next loss of focus does not store
        // the same value again.
        field->SetModified(false);
    }
    event.Skip();
}

// ---- rotation, orientation, boxes, page count ----

PnlRepParaPages2::PnlRepParaPages2(wxWindow* parent, ReportData* model)
    : RCRepParaPages2(parent), BaseRepPara(model, kGroupPage) {}

// Unlike the trim page, this one shows no lengths, so later visits have nothing to refresh.
bool PnlRepParaPages2::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
    }
    return true;
}

void PnlRepParaPages2::InitControls() {
    wxStaticTextBase* labels[] = {m_labelRotate,    m_labelOrientation, m_labelMediaCrop,
                                  m_labelBoxesPdfx, m_labelPageCount,   m_labelEmpty,
                                  m_labelSeparated};
    const char* labelKeys[] = {"IDS_PDFR_PAGEUI_ROTATE",           "IDS_PDFR_PAGEUI_ORIENTATION",
                               "IDS_PDFR_PAGEUI_MEDIA_CROP_EQUAL", "IDS_PDFR_PAGEUI_BOXES_PDFX",
                               "IDS_PDFR_PAGEUI_NUMBER",           "IDS_PDFR_PAGEUI_ISEMPTY",
                               "IDS_PDFR_PAGEUI_SEPARATED"};
    const char* tipKeys[] = {"IDS_PDFR_PAGEUI_TIP_ROTATE",
                             "IDS_PDFR_PAGEUI_TIP_ORIENTATION",
                             "IDS_PDFR_PAGEUI_TIP_MEDIA_CROP_EQUAL",
                             "IDS_PDFR_PAGEUI_TIP_BOXES_PDFX",
                             nullptr,
                             "IDS_PDFR_PAGEUI_TIP_ISEMPTY",
                             "IDS_PDFR_PAGEUI_TIP_SEPARATED"};
    // Seven entries in each array, paired by position. The page count has a null tip but still
    // needs its slot, or the tips after it would move to the wrong labels.
    InitTips(7, labels, labelKeys, tipKeys);
    pagesBox(m_checkRotateRemove, "IDS_PDFR_GENUI_REMOVE", "IDS_PDFR_PAGEUI_TIP_ROTATE_REMOVE");
    pagesBox(m_checkRotateApply, "IDS_BUTT_APPLY", "IDS_PDFR_PAGEUI_TIP_ROTATE_APPLY");
    pagesBox(m_checkOrientationChange, "IDS_RepPageRotate",
             "IDS_PDFR_PAGEUI_TIP_ORIENTATION_CHANGE");
    pagesBox(m_checkMediaCrop, nullptr, nullptr);
    pagesBox(m_checkBoxesPdfx, "IDS_PDFR_GENUI_CORRECT", "IDS_PDFR_PAGEUI_TIP_BOXES_PDFX_CHANGE");
    // The order of the keys defines what an index means. Orientation stores its index directly;
    // the rotation entries stand for 90 and 270 degrees; the media and crop entries stand for
    // actions 3 and 1.
    struct Filled {
        wxChoice* choice;
        std::vector<const char*> keys;
    } filled[] = {
        {m_choiceOrientation,
         {"IDS_PDFR_PAGEUI_IDENTICAL", "IDS_PDFR_PAGEUI_LANDSCAPE", "IDS_PDFR_PAGEUI_PORTRAIT"}},
        {m_choiceOrientationRotate, {"IDS_RepRotate90", "IDS_RepRotate270"}},
        {m_choiceMediaCrop, {"IDS_RepMediaToCrop", "IDS_RepCropToMedia"}}};
    for (Filled& f : filled) {
        f.choice->SetFont(GetDialogFont(DialogWeight::Normal));
        f.choice->Clear();
        for (const char* key : f.keys)
            f.choice->Append(AppWxText(key));
    }
    pagesFillCompare(m_choicePageCount);
    m_valuePageCount->SetFont(GetDialogFont(DialogWeight::Normal));
    m_valuePageCount->SetRange(1, 9999);
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboRotate,    m_comboOrientation, m_comboMediaCrop,
                                   m_comboBoxesPdfx, m_comboPageCount,   m_comboEmpty,
                                   m_comboSeparated};
    const int checks[] = {PRotate, POrientation, PMediaCrop, PPDFXBox, PNumber, PEmpty, PSeparated};
    // One slot per severity choice, in the same order as the choices, with null where a check has
    // no fix-up. Rotation has two boxes but lists just the first.
    fixups_ = {m_checkRotateRemove,
               m_checkOrientationChange,
               m_checkMediaCrop,
               m_checkBoxesPdfx,
               nullptr,
               nullptr,
               nullptr};
    SetSeverityChoices(7, choices, checks);
}

// The ticks are set before the severities are shown, because SeverityChanged reads them to decide
// whether a dependent choice opens.
void PnlRepParaPages2::LoadValues() {
    using namespace Check;
    const CheckItem* rotate = Item(PRotate);
    // One action code feeds both boxes: 1 ticks remove, 2 ticks apply and any other value leaves
    // both empty, so they can never be loaded ticked together.
    m_checkRotateRemove->SetValue(rotate && rotate->action == 1);
    m_checkRotateApply->SetValue(rotate && rotate->action == 2);
    const CheckItem* orientation = Item(POrientation);
    m_choiceOrientation->SetSelection(orientation ? orientation->getInt(0) : 0);
    // Only a stored 90 selects the first entry. Any other angle, or a missing item, shows 270.
    m_choiceOrientationRotate->SetSelection(orientation && orientation->getInt(1) == 90 ? 0 : 1);
    m_checkOrientationChange->SetValue(orientation && orientation->action != 0);
    const CheckItem* media = Item(PMediaCrop);
    m_checkMediaCrop->SetValue(media && media->action != 0);
    // Action 1 selects crop to media. Every other action, 0 and 3 included, shows media to crop.
    m_choiceMediaCrop->SetSelection(media && media->action == 1 ? 1 : 0);
    const CheckItem* boxes = Item(PPDFXBox);
    m_checkBoxesPdfx->SetValue(boxes && boxes->action != 0);
    const CheckItem* number = Item(PNumber);
    m_choicePageCount->SetSelection(number ? number->getInt(1) : 0);
    m_valuePageCount->SetValue(number ? number->getInt(0) : 0);
    // Filling the field is not an edit; without this reset OnTextEvent could take it for one.
    m_valuePageCount->SetModified(false);
    ShowSeverities();
    // SeverityChanged skips a box whose state is already right, and its dependent choice with it.
    // At severity 3 with action 0, the box stays open and the choice would stay open too, so it is
    // closed here.
    if (!orientation || orientation->action == 0)
        SetControlEnabled(m_choiceOrientationRotate, false);
    if (!media || media->action == 0)
        SetControlEnabled(m_choiceMediaCrop, false);
}

// Two levels matter: a fix needs severity 3 or 4, while the compared values can be edited at any
// level but 0. The empty and separated page checks have no further controls.
void PnlRepParaPages2::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    const bool fix = pagesWarnOrError(item);
    const bool active = item && item->severity != 0;
    // A box whose state changes takes its dependent choice with it.
    auto follow = [&](wxCheckBox* box, wxWindow* dependent) {
        if (box->IsEnabled() == fix)
            return;
        // Opening a box opens its choice only if the box is ticked, but closing it always closes
        // the choice.
        SetControlEnabled(box, fix);
        if (!fix)
            SetControlEnabled(dependent, false);
        else if (box->GetValue())
            SetControlEnabled(dependent, true);
    };
    if (choice == m_comboRotate) {
        // The remove box stands for both rotation boxes, which are always switched as a pair.
        if (m_checkRotateRemove->IsEnabled() != fix) {
            SetControlEnabled(m_checkRotateRemove, fix);
            SetControlEnabled(m_checkRotateApply, fix);
        }
    } else if (choice == m_comboOrientation) {
        SetControlEnabled(m_choiceOrientation, active);
        follow(m_checkOrientationChange, m_choiceOrientationRotate);
    } else if (choice == m_comboMediaCrop) {
        follow(m_checkMediaCrop, m_choiceMediaCrop);
    } else if (choice == m_comboBoxesPdfx) {
        SetControlEnabled(m_checkBoxesPdfx, fix);
    } else if (choice == m_comboPageCount) {
        // The comparison and the number open and close together, so testing one is enough.
        if (m_choicePageCount->IsEnabled() != active) {
            SetControlEnabled(m_choicePageCount, active);
            SetControlEnabled(m_valuePageCount, active);
        }
    }
}

// Only two boxes have a dependent choice. OnCheck also calls this for the PDF/X box, where it does
// nothing.
void PnlRepParaPages2::ToggleDependents(wxWindow* control, bool on) {
    if (control == m_checkOrientationChange)
        SetControlEnabled(m_choiceOrientationRotate, on);
    else if (control == m_checkMediaCrop)
        SetControlEnabled(m_choiceMediaCrop, on);
}

void PnlRepParaPages2::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaPages2::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

void PnlRepParaPages2::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    const bool on = box && box->GetValue();
    // Remove and apply exclude each other because they share one action. Ticking either one
    // unticks the other; unticking stores 0. SetValue sends no event in wxWidgets, so this handler
    // is not entered again.
    if (box == m_checkRotateRemove || box == m_checkRotateApply) {
        if (CheckItem* item = Item(PRotate)) {
            const bool remove = box == m_checkRotateRemove;
            item->action = on ? (remove ? 1 : 2) : 0;
            if (on)
                (remove ? m_checkRotateApply : m_checkRotateRemove)->SetValue(false);
        }
    } else if (box == m_checkOrientationChange || box == m_checkMediaCrop ||
               box == m_checkBoxesPdfx) {
        const int check = box == m_checkOrientationChange ? POrientation
                          : box == m_checkMediaCrop       ? PMediaCrop
                                                          : PPDFXBox;
        if (CheckItem* item = Item(check)) {
            // Action 3 is the usual fix. The media and crop check uses 1 instead if its second
            // entry is selected, so ticking the box keeps the direction already shown.
            item->action = on ? 3 : 0;
            if (on && box == m_checkMediaCrop && m_choiceMediaCrop->GetSelection() == 1)
                item->action = 1;
        }
        ToggleDependents(box, on);
    }
    event.Skip();
}

// Writes orientation and angle together, whichever choice changed. Landscape with the second
// rotation entry gives the values 1 and 270.
void PnlRepParaPages2::StoreOrientation() {
    if (CheckItem* item = Item(Check::POrientation)) {
        // No selection is -1 and is stored as 0, identical. For the angle, anything but the second
        // entry gives 90.
        const int32_t v[2] = {std::max(m_choiceOrientation->GetSelection(), 0),
                              m_choiceOrientationRotate->GetSelection() == 1 ? 270 : 90};
        item->setInts(2, v);
    }
}

void PnlRepParaPages2::OnChoice(wxCommandEvent& event) {
    using namespace Check;
    wxObject* from = event.GetEventObject();
    if (from == m_choiceOrientation || from == m_choiceOrientationRotate) {
        StoreOrientation();
    } else if (from == m_choiceMediaCrop) {
        // Picking a direction sets the action to 1 or 3 and never to 0; switching the fix off is
        // left to the box in OnCheck.
        if (CheckItem* item = Item(PMediaCrop))
            item->action = m_choiceMediaCrop->GetSelection() == 1 ? 1 : 3;
    } else if (from == m_choicePageCount) {
        // The comparison is value 1 of this check and the number is value 0, so each can change
        // without the other.
        if (CheckItem* item = Item(PNumber); item && m_choicePageCount->GetSelection() >= 0)
            item->setInt(m_choicePageCount->GetSelection(), 1, 1);
    }
    event.Skip();
}

// Stores the page count on loss of focus, and only after an edit. Clearing the mark afterwards
// keeps the next loss of focus from storing it again.
void PnlRepParaPages2::OnTextEvent(wxFocusEvent& event) {
    if (event.GetEventObject() == m_valuePageCount && m_valuePageCount->IsModified()) {
        if (CheckItem* item = Item(Check::PNumber))
            item->setInt(m_valuePageCount->GetValue(), 0, 1);
        m_valuePageCount->SetModified(false);
    }
    event.Skip();
}
