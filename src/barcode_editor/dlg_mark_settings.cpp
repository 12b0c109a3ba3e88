// The mark page's settings of the selected mark: showing a mark, the rows of its kind, the date
// pattern and the substitution rule, and writing each change into the mark.
#include "barcode_editor/dlg_mark.h"

#include <cstdint>

#include <wx/dcclient.h>

#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "view/qvx_system.h"

namespace {

// onSettingsText() takes this field value to mean that there is no number to apply and leaves the
// mark as it is.
constexpr int kMarkNoInt = INT_MIN;

} // namespace

// Sets the controls of all kinds, not just those of this mark, so that no values of the mark shown
// before remain; settings of other kinds fall back to neutral values such as start 1 and increment
// 1. Which rows are visible is left to ShowKindRows(), which the list handlers call next.
void DlgMark::ShowMark(const VDPMark& mark) {
    const int k = mark.getType();
    m_identifier->ChangeValue(mark.nameW() ? wxString(mark.nameW()) : wxString());
    m_choiceType->Clear();
    if (k == VDPMark::kField || k == VDPMark::kJobData) {
        m_choiceType->Append(util_.GetText(k == VDPMark::kField ? "IDS_DLG_FIELD" : "IDS_DLG_JOBNAME"));
        m_choiceType->SetSelection(0);
    } else {
        for (const char* key : {"IDS_DLG_COUNTER", "IDS_DLG_RANDOM", "IDS_DLG_DATE", "IDS_DLG_TIME"})
            m_choiceType->Append(util_.GetText(key));
        // This list has no field entry, so it lies one below the kind numbers: a date, kind 3, is
        // entry 2. onSettingsText() relies on the same positions, and retype() adds the 1 back.
        m_choiceType->SetSelection(k - 1);
    }
    if (k == VDPMark::kField) {
        // The common value of the selected fields, none when they differ.
        int shown = -1;
        // Two fields that both allow empty entries show yes; one that does and one that does not
        // leave the choice blank, as does a selected mark of another kind.
        bool agree = true;
        for (int r : selection_) {
            const VDPMark* m = set_ ? set_->at(r) : nullptr;
            if (!m || m->getType() != VDPMark::kField) {
                agree = false;
                break;
            }
            const int v = static_cast<const VDPMarkField*>(m)->emptyAllowed() ? 1 : 0;
            if (shown >= 0 && v != shown)
                agree = false;
            shown = v;
        }
        // With no rows selected the loop has seen nothing, so the value comes from the mark passed
        // in.
        if (selection_.empty())
            shown = static_cast<const VDPMarkField&>(mark).emptyAllowed() ? 1 : 0;
        m_choiceEmpty->SetSelection(agree && shown >= 0 ? shown : wxNOT_FOUND);
    } else {
        m_choiceEmpty->SetSelection(0);
    }
    if (k == VDPMark::kCounter) {
        const auto& c = static_cast<const VDPMarkCounter&>(mark);
        m_counterDigits->SetValue(c.digits());
        m_start->SetValue(int32_t(c.start()));
        m_increment->SetValue(c.increment());
    } else {
        m_counterDigits->SetValue(0);
        m_start->SetValue(1);
        m_increment->SetValue(1);
    }
    if (k == VDPMark::kRandom)
        m_randomDigits->SetValue(static_cast<const VDPMarkRandom&>(mark).digits());
    else
        m_randomDigits->SetValue(0);
    // The cast requires counters to be VDPMarkRandom objects as well. Other kinds leave the choice
    // as it was, since ShowKindRows() hides its row for them.
    if (k == VDPMark::kCounter || k == VDPMark::kRandom)
        m_choiceDelimiter->SetSelection(static_cast<const VDPMarkRandom&>(mark).delimiter());
    if (k == VDPMark::kDate) {
        const auto& d = static_cast<const VDPMarkDate&>(mark);
        m_choiceDateFormat->SetSelection(d.format());
        m_dayOffset->SetValue(d.offset());
        ShowDateFormat(d.getPatternW());
    } else {
        m_choiceDateFormat->SetSelection(0);
        m_dayOffset->SetValue(0);
    }
    if (k == VDPMark::kTime) {
        const auto& t = static_cast<const VDPMarkTime&>(mark);
        m_choiceTimeFormat->SetSelection(t.format());
        m_secondOffset->SetValue(t.offset());
    } else {
        m_choiceTimeFormat->SetSelection(0);
        m_secondOffset->SetValue(0);
    }
}

// Kind -1 matches no group and hides them all, which is how the constructor starts the page. The
// delimiter row also depends on the editor flag: above 0 it stays hidden even for counters and
// random numbers.
void DlgMark::ShowKindRows(int k) {
    const bool device = QVXSystem::Instance().GetEditorFlag() > 0;
    struct Group {
        wxWindow* label;
        std::vector<wxWindow*> controls;
        bool shown;
    };
    const Group groups[] = {
        {m_labelEmpty, {m_choiceEmpty}, k == VDPMark::kField},
        {m_labelCounterDigits,
         {m_counterDigits, m_labelStart, m_start, m_labelIncrement, m_increment},
         k == VDPMark::kCounter},
        {m_labelRandomDigits, {m_randomDigits}, k == VDPMark::kRandom},
        {m_labelDateFormat,
         {m_choiceDateFormat, m_customFormat, m_labelDayOffset, m_dayOffset, m_labelDays},
         k == VDPMark::kDate},
        {m_labelTimeFormat, {m_choiceTimeFormat, m_labelSecondOffset, m_secondOffset, m_labelSeconds},
         k == VDPMark::kTime},
        {m_labelDelimiter, {m_choiceDelimiter},
         (k == VDPMark::kCounter || k == VDPMark::kRandom) && !device},
    };
    bool changed = false;
    for (const Group& g : groups) {
        // The label's state stands for its whole group, so a group's controls must not be shown or
        // hidden separately from the label.
        if (g.label->IsShown() == g.shown)
            continue;
        g.label->Show(g.shown);
        for (wxWindow* w : g.controls)
            w->Show(g.shown);
        changed = true;
    }
    // Layout runs only if some group changed, so moving between marks of one kind causes no new
    // arrangement.
    if (changed) {
        Refresh();
        m_upperPanel->Layout();
    }
}

void DlgMark::ShowDateFormat(const std::wstring& pattern) {
    wxClientDC dc(m_customFormat);
    dc.SetFont(GetDialogFont(DialogWeight::Normal));
    // Measured in the font the entry uses. Ten pixels of the width are set aside: in an entry of
    // 100, a pattern of 95 gets the tool tip because 90 is less than 95.
    const int textWidth = dc.GetTextExtent(pattern).x;
    const int width = m_customFormat->GetSize().x;
    // A pattern wider than the entry shows whole in the tool tip.
    m_customFormat->SetToolTip(width > 10 && width - 10 < textWidth ? wxString(pattern) : wxString());
    m_customFormat->ChangeValue(pattern);
}

void DlgMark::SetOrderMode(int mode) {
    if (mode == orderMode_ || mode < 0 || mode > 2)
        return;
    wxBitmapButton* buttons[3] = {m_buttonRow, m_buttonColumn, m_buttonGroup};
    // The old button is reset while orderMode_ still names it. Going from 0 to 2 gives the row
    // button picture 1 and the group button picture 4.
    buttons[orderMode_]->SetBitmapLabel(ruleImages_[2 * orderMode_ + 1]);
    buttons[mode]->SetBitmapLabel(ruleImages_[2 * mode]);
    orderMode_ = mode;
}

// Writes one changed choice into the mark. A choice that does not fit the mark's kind returns
// without a report; the other cases end in the shared sendChanged() below.
void DlgMark::onSettingsChoice(int id, VDPMark& mark) {
    const int k = mark.getType();
    switch (id) {
    case 1115: {
        const bool allowed = m_choiceEmpty->GetSelection() > 0;
        // Applies to all selected fields rather than to mark alone; selected marks of other kinds
        // are passed over.
        for (int r : selection_)
            if (VDPMark* m = set_->at(r); m && m->getType() == VDPMark::kField)
                static_cast<VDPMarkField*>(m)->setEmptyAllowed(allowed);
        break;
    }
    case 1120: {
        if (k != VDPMark::kDate)
            return;
        auto& d = static_cast<VDPMarkDate&>(mark);
        const int i = m_choiceDateFormat->GetSelection();
        // The custom entry keeps a pattern the mark already has and falls back to the default only
        // when there is none.
        if (i == 8)
            d.setFormat(8, d.pattern().empty() ? DateFormatPattern(8) : d.pattern().c_str());
        else
            d.setFormat(i, nullptr);
        ShowDateFormat(d.getPatternW());
        break;
    }
    case 1123:
        if (k != VDPMark::kTime)
            return;
        static_cast<VDPMarkTime&>(mark).setFormat(m_choiceTimeFormat->GetSelection());
        break;
    case 1125:
        if (k != VDPMark::kCounter && k != VDPMark::kRandom)
            return;
        static_cast<VDPMarkRandom&>(mark).setDelimiter(m_choiceDelimiter->GetSelection());
        break;
    default:
        return;
    }
    sendChanged(0);
}

void DlgMark::onSettingsText(int id, VDPMark& mark) {
    const int k = mark.getType();
    const int type = m_choiceType->GetSelection();
    // Handled ahead of the rest because this field holds text, while the fields below are read as
    // integers.
    if (id == 1121) {
        if (type != 2 || k != VDPMark::kDate)
            return;
        auto& d = static_cast<VDPMarkDate&>(mark);
        const wxString text = m_customFormat->GetValue();
        // An emptied field brings back the default pattern. Any edit here makes the format custom,
        // so the choice is moved to entry 8 to match.
        d.setFormat(8, text.empty() ? DateFormatPattern(8) : text.wc_str());
        m_customFormat->DiscardEdits();
        m_choiceDateFormat->SetSelection(8);
        ShowDateFormat(d.getPatternW());
        sendChanged(0);
        return;
    }
    QVXIntCtrl* field = nullptr;
    switch (id) {
    case 1116: field = m_counterDigits; break;
    case 1117: field = m_start; break;
    case 1118: field = m_increment; break;
    case 1119: field = m_randomDigits; break;
    case 1122: field = m_dayOffset; break;
    case 1124: field = m_secondOffset; break;
    default: return;
    }
    const int v = field->GetValue();
    if (v == kMarkNoInt)
        return;
    // The value is stored only if the mark has the kind the field belongs to. For date and time
    // offsets the type choice has to agree as well: entry 2 is the date and entry 3 the time.
    switch (id) {
    case 1116:
    case 1117:
    case 1118:
        if (k != VDPMark::kCounter)
            return;
        if (id == 1116)
            static_cast<VDPMarkCounter&>(mark).setDigits(v);
        else if (id == 1117)
            static_cast<VDPMarkCounter&>(mark).setStart(int64_t(v));
        else
            static_cast<VDPMarkCounter&>(mark).setIncrement(v);
        break;
    case 1119:
        if (k != VDPMark::kRandom)
            return;
        static_cast<VDPMarkRandom&>(mark).setDigits(v);
        break;
    case 1122:
        if (type != 2 || k != VDPMark::kDate)
            return;
        static_cast<VDPMarkDate&>(mark).setOffset(v);
        break;
    case 1124:
        if (type != 3 || k != VDPMark::kTime)
            return;
        static_cast<VDPMarkTime&>(mark).setOffset(v);
        break;
    default:
        return;
    }
    sendChanged(0);
}
