// The check panels' shared mechanics.
#include "tools/report/base_rep_para.h"

#include <wx/bmpcbox.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

#include "base/c_locale.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// A row's place in the table is the entry index in every severity choice, so its order has to
// agree with EntryOfSeverity and SeverityOfEntry.
struct ParaSeverityEntry {
    const char* key;
    int image;
};
constexpr ParaSeverityEntry kParaSeverityEntries[4] = {{"IDS_PDFR_GENUI_IGNORE", 500},
                                                       {"IDS_PDFR_GENUI_INFO", 501},
                                                       {"IDS_PDFR_GENUI_WARN", 502},
                                                       {"IDS_PDFR_GENUI_ERRO", 503}};

void paraShowChoiceTip(wxBitmapComboBox* choice) {
    choice->SetToolTip(choice->GetStringSelection());
}

} // namespace

BaseRepPara::BaseRepPara(ReportData* model, int group) : model_(model), group_(group) {}

// Uses the model without a test; Item and OnSeverityChoice check it for null before they come
// here.
PreflightProfile& BaseRepPara::Profile() const {
    return model_->editProfile();
}

CheckItem* BaseRepPara::Item(int checkIndex) const {
    if (!model_ || checkIndex < 0)
        return nullptr;
    return Profile().group(group_).item(checkIndex);
}

wxBitmapComboBox* BaseRepPara::ChoiceAt(int position) const {
    return position >= 0 && position < ChoiceCount() ? choices_[static_cast<size_t>(position)]
                                                     : nullptr;
}

// The width grows by less than the resolution does: 100 becomes 112 at 120 dpi (1.25 * 0.9 =
// 1.125) and 127 at 144 dpi (1.5 * 0.85 = 1.275). At 100 dpi and below it stays as it is.
int BaseRepPara::WidenedWidth(int width, double dpi) {
    if (dpi == 96)
        return width;
    double factor = 1.0;
    if (dpi > 125)
        factor = dpi / 96 * 0.85;
    else if (dpi > 100)
        factor = dpi / 96 * 0.9;
    return static_cast<int>(width * factor);
}

// Both arrays need count elements. Null choices are kept in the table, so that a position means
// the same in choices_ and checks_. The entries are appended, so a second call with the same
// controls would list them twice.
void BaseRepPara::SetSeverityChoices(int count, wxBitmapComboBox* const* choices,
                                     const int* checks) {
    choices_.assign(choices, choices + count);
    checks_.assign(checks, checks + count);
    const double dpi = GetScreenDPI();
    for (wxBitmapComboBox* c : choices_) {
        if (!c)
            continue;
        c->SetFont(GetDialogFont(DialogWeight::Normal));
        const wxSize size = c->GetSize();
        const int width = WidenedWidth(size.x, dpi);
        if (width != size.x)
            c->SetSize(wxSize(width, size.y));
    }
    for (wxBitmapComboBox* c : choices_) {
        if (!c)
            continue;
        for (const ParaSeverityEntry& e : kParaSeverityEntries)
            c->Append(AppWxText(e.key), LoadToolBitmap(e.image));
        // The entries with their bitmaps need more room than the layout's placeholder.
        c->InvalidateBestSize();
    }
}

// Severities 2, 3 and 4 are entries 1, 2 and 3; all others, 1 included, show as entry 0.
int BaseRepPara::EntryOfSeverity(int severity) {
    switch (severity) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// The way back is not exact for severity 1: it shows as entry 0, which stores 0.
int BaseRepPara::SeverityOfEntry(int entry) {
    switch (entry) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

void BaseRepPara::ShowSeverities() {
    for (int i = 0; i < ChoiceCount(); ++i)
        ShowSeverity(i, Item(checks_[static_cast<size_t>(i)]));
}

void BaseRepPara::ShowSeverity(int position, CheckItem* item) {
    wxBitmapComboBox* choice = ChoiceAt(position);
    if (!item || !choice)
        return;
    int entry = EntryOfSeverity(item->severity);
    const int entries = static_cast<int>(choice->GetCount());
    // A choice with fewer entries shows its last one instead: entry 3 becomes 2 in a choice of
    // three.
    if (entry >= entries)
        entry = entries - 1;
    choice->SetSelection(entry);
    paraShowChoiceTip(choice);
    SeverityChanged(choice, item);
}

int BaseRepPara::FindChoice(const wxWindow* control) const {
    for (size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i] == control)
            return static_cast<int>(i);
    return -1;
}

int BaseRepPara::CheckIndexOf(const wxWindow* control) const {
    const int position = FindChoice(control);
    return position < 0 || checks_.empty() ? -1 : checks_[static_cast<size_t>(position)];
}

void BaseRepPara::OnSeverityChoice(wxBitmapComboBox* choice, Propagation propagation) {
    const int index = CheckIndexOf(choice);
    if (index < 0 || !model_)
        return;
    CheckGroup& group = Profile().group(group_);
    if (index >= group.count())
        return;
    CheckItem* item = group.item(index);
    const int entry = choice->GetSelection();
    const int severity = SeverityOfEntry(entry);
    paraShowChoiceTip(choice);
    const bool all = propagation == Propagation::WithShift && IsShiftKeyDown();
    // An unchanged severity ends here, except with Shift, where the value the choice already has
    // can still be spread to the others.
    if (severity == item->severity && !all)
        return;
    // The item is changed before SeverityChanged runs, so an override that reads it finds the new
    // severity.
    item->severity = severity;
    SeverityChanged(choice, item);
    if (!all)
        return;
    for (size_t i = 0; i < choices_.size(); ++i) {
        wxBitmapComboBox* other = choices_[i];
        // An entry index is carried over only between lists of equal length, where the same index
        // can be selected.
        if (!other || other == choice || other->GetCount() != choice->GetCount())
            continue;
        CheckItem* like = group.item(checks_[i]);
        if (!like)
            continue;
        like->severity = severity;
        other->SetSelection(entry);
        paraShowChoiceTip(other);
        SeverityChanged(other, like);
    }
}

// Returns the wanted state even for a null control, so the result can be passed on to further
// dependents.
bool BaseRepPara::SetControlEnabled(wxWindow* control, bool on) {
    if (!control)
        return on;
    if (control->IsEnabled() != on) {
        control->Enable(on);
        control->Update();
    }
    return on;
}

void BaseRepPara::AlignControls(wxWindow* first, wxWindow* second) {
    if (!first || !second)
        return;
    const int a = first->GetPosition().x, b = second->GetPosition().x;
    // A first control at x 120 and a second at 100 give a spacer of 20. Nothing is laid out here,
    // so the shift shows with the sizer's next layout.
    if (a > b)
        if (wxSizer* sizer = second->GetContainingSizer())
            sizer->Insert(0, a - b, 0);
}

bool BaseRepPara::NormaliseRange(bool read, double pair[2]) {
    if (!read)
        return false;
    // The zero is replaced before the numbers are ordered, so {5, 0} becomes {5, 2} and then {2,
    // 5}, while {-1, 0} becomes {1, 2}.
    if (pair[1] == 0)
        pair[1] = 2;
    pair[0] = std::fabs(pair[0]);
    pair[1] = std::fabs(pair[1]);
    if (pair[0] > pair[1])
        std::swap(pair[0], pair[1]);
    return true;
}

bool BaseRepPara::ParseRange(KVUIDbleCtrl* control, double pair[2]) {
    // Cleared first, so a null control leaves {0, 0} along with the false result.
    pair[0] = pair[1] = 0;
    return control && NormaliseRange(control->GetValueRange(pair), pair);
}

void BaseRepPara::ShowRange(wxTextCtrl* control, double low, double high, int places) {
    if (!control)
        return;
    std::string text = formatC("%.*lf", places, low);
    // A high of 0 stands for a single number: with one decimal, 1.5 and 3 give "1.5 - 3.0", and
    // 1.5 and 0 give "1.5".
    if (high != 0)
        text += " - " + formatC("%.*lf", places, high);
    control->ChangeValue(wxString::FromUTF8(text));
}
