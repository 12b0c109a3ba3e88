/*
 * Asks for the page range and placement settings of a drop and holds the answers until the caller
 * reads them after the modal loop. The constructor derives a default range from the two page
 * counts and fills the controls from the stored preferences. From then on the handlers carry edits
 * over: range edits go into members, the other settings go into their preferences at once,
 * whichever button ends the dialog. Typed numbers arrive through the loss of focus, so OK first
 * commits the entry still being edited.
 */
#include "tools/page_assembly/dlg_page_range.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "toolui/dialog_wx_basic.h"
#include "view/qvx_double_ctrl.h"

namespace {

// The index is the range mode handed to the caller: 0 current, 1 all, 2 even, 3 odd. Reordering
// the keys would change the meaning of mode_.
const char* const kPARangeKeys[4] = {"IDS_DLG_PR_CURRENT", "IDS_DLG_PR_ALL", "IDS_DLG_PR_EVEN",
                                     "IDS_DLG_PR_ODD"};
// The clip choice's items and the clip box each stands for.
const char* const kPAClipKeys[5] = {"IDS_DLG_PP_MEDIABOX", "IDS_DLG_PP_CROPBOX",
                                    "IDS_DLG_PP_TRIMBOX", "IDS_DLG_PP_BLEEDBOX",
                                    "IDS_DLG_PP_ARTBOX"};
// The numbers do not follow the list order: item 2, TrimBox, gives 3 and item 3, BleedBox, gives
// 2. Both arrays must be changed together.
constexpr int kPAClipBoxes[5] = {0, 1, 3, 2, 4};

} // namespace

wxBEGIN_EVENT_TABLE(DlgPageRange, RCDlgPageRange) EVT_BUTTON(5100, DlgPageRange::OnButton)
    EVT_BUTTON(5101, DlgPageRange::OnButton) EVT_CHECKBOX(1020, DlgPageRange::OnCheck)
        EVT_CHECKBOX(1021, DlgPageRange::OnCheck) EVT_CHOICE(1016, DlgPageRange::OnChoice)
            EVT_CHOICE(1023, DlgPageRange::OnChoice)
                EVT_COMMAND_SCROLL(1018, DlgPageRange::OnSlider) wxEND_EVENT_TABLE()

                    DlgPageRange::DlgPageRange(wxWindow* parent, int destinationPages,
                                               int sourcePages, Pages pages, int currentPage)
    // A caption, unlike the layout's borderless window: the dialog says what it asks and can be
    // moved off the pages it is about.
    : RCDlgPageRange(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE),
      destinationPages_(destinationPages), sourcePages_(sourcePages), currentPage_(currentPage),
      single_(pages == Pages::Single) {
    // With one page on both sides, or a single page being placed, there is nothing to span, so the
    // range collapses to the current page.
    if (single_ || (destinationPages_ == 1 && sourcePages_ == 1)) {
        mode_ = 0;
        from_ = to_ = currentPage_;
    } else {
        mode_ = 1;
        from_ = 1;
        to_ = sourceRangeEnd();
    }
    Preferences* prefs = Preferences::Instance();
    // When Init returns false the setting starts at 255, which the entry below shows as 255 /
    // 255.0 = 1.
    if (!transparency_.Init(L"PATransparency", prefs))
        transparency_.Set(255);
    white_.Init(L"PAWhiteGraphic", prefs);
    merge_.Init(L"PABlendMode", prefs);
    if (!clipTo_.Init(L"PAClipTo", prefs))
        clipTo_.Set(L"IDS_DLG_PP_CROPBOX");

    SetTitle(util_.GetText("IDS_DLG_PR_PAGERANGE"));
    m_staticPageRange->SetLabel(util_.GetText("IDS_DLG_PR_PAGERANGE"));
    m_staticPageRange->SetFont(GetDialogFont(DialogWeight::Bold));
    m_staticFrom->SetLabel(util_.GetText("IDS_DLG_FROM"));
    m_staticTo->SetLabel(util_.GetText("IDS_DLG_TO"));
    for (const char* key : kPARangeKeys)
        m_choiceRange->Append(util_.GetText(key));
    // Setting the selection from code sends no choice event in wxWidgets, so the From and To
    // entries are brought in line by the explicit calls at the end of the constructor.
    m_choiceRange->SetSelection(mode_);
    m_choiceRange->Enable(destinationPages_ > 1 || sourcePages_ > 1);
    m_checkWhite->SetLabel(util_.GetText("IDS_VER_REM_WHITE_GRA"));
    util_.SetToolTip(m_checkWhite, "IDS_DLG_PR_WHITE_GRA_TIP");
    m_checkMerge->SetLabel(util_.GetText("IDS_MergeAct"));
    util_.SetToolTip(m_checkMerge, "IDS_MergeAct_Tip");
    m_staticClip->SetLabel(util_.GetText("IDS_DLG_PR_CLIPTO"));
    for (const char* key : kPAClipKeys)
        m_choiceClip->Append(util_.GetText(key));
    m_buttonOK->SetLabel(util_.GetText("IDS_DLG_OK"));
    m_buttonCancel->SetLabel(util_.GetText("IDS_DLG_CANCEL"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_staticFrom, m_textFrom, m_staticTo, m_textTo, m_choiceRange, m_percentTransparency,
             m_checkWhite, m_checkMerge, m_staticClip, m_choiceClip, m_buttonOK, m_buttonCancel})
        w->SetFont(GetDialogFont(DialogWeight::Normal));

    // The stored box's text; a key naming no box leaves the first item, MediaBox.
    std::string stored;
    // The known keys are plain ASCII, so narrowing character by character is enough to compare
    // them.
    for (wchar_t c : clipTo_.Get())
        stored += char(c);
    m_choiceClip->SetSelection(0);
    for (int i = 0; i < 5; ++i)
        if (stored == kPAClipKeys[i])
            m_choiceClip->SetSelection(i);
    // The max turns wxNOT_FOUND, which is -1, into item 0 and keeps the array index in range.
    clip_ = kPAClipBoxes[std::max(0, m_choiceClip->GetSelection())];

    const int t = std::clamp(int(transparency_.Get()), 0, 255);
    m_percentTransparency->reference = 1.0;
    m_percentTransparency->SetRange(0, 1);
    m_percentTransparency->SetValue(t / 255.0);
    m_checkWhite->SetValue(white_.Get() != 0);
    m_checkMerge->SetValue(merge_.Get() != 0);
    m_sliderTransparency->SetValue(t);

    // A missing picture leaves the place empty (and logs nothing).
    const wxBitmap icon = DialogWxBasic::LoadImageFolderPng(L"T24_RegControl.png");
    if (icon.IsOk())
        m_bitmapTransparency->SetBitmap(icon);
    showRange();
    UpdateRangeControls();
    GetSizer()->SetSizeHints(this);
    Fit();
}

DlgPageRange::~DlgPageRange() = default;

// Extends the range to the source's length only when that fits the destination evenly. With 10
// destination pages, a source of 20 gives 20 and a source of 15 gives 10; with 2 destination
// pages, a source of 5 gives 5.
int DlgPageRange::sourceRangeEnd() const {
    int to = destinationPages_;
    // Only destinations above 2 pages take the multiple test: no division by 0.
    if (sourcePages_ > destinationPages_ &&
        (destinationPages_ <= 2 || sourcePages_ % destinationPages_ == 0))
        to = sourcePages_;
    return to;
}

// Both entries get the limits 1 to to_, and the max keeps the upper limit from falling below the
// lower one when to_ is 0.
void DlgPageRange::showRange() {
    m_textFrom->SetValue(from_);
    m_textTo->SetValue(to_);
    m_textFrom->SetRange(1, std::max(1, to_));
    m_textTo->SetRange(1, std::max(1, to_));
}

void DlgPageRange::UpdateRangeControls() {
    const bool range = m_choiceRange->GetStringSelection() != util_.GetText("IDS_DLG_PR_CURRENT");
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_staticFrom, m_textFrom, m_staticTo,
                                                        m_textTo})
        w->Enable(range);
}

// Selections are matched by their shown text against the same translated keys that filled the
// lists. A new range mode replaces from_ and to_ with defaults, so numbers typed before are lost.
void DlgPageRange::OnChoice(wxCommandEvent& event) {
    if (event.GetId() == 1016) {
        const wxString shown = m_choiceRange->GetStringSelection();
        for (int i = 0; i < 4; ++i)
            if (shown == util_.GetText(kPARangeKeys[i]))
                mode_ = i;
        if (mode_ == 0) {
            from_ = to_ = currentPage_;
        } else {
            from_ = 1;
            to_ = destinationPages_;
            if (!single_) {
                to_ = sourceRangeEnd();
                // Every second page of a two-page destination: twice the range, but never past
                // the source's page count.
                if ((mode_ == 2 || mode_ == 3) && to_ != destinationPages_ &&
                    destinationPages_ == 2)
                    to_ = std::min(2 * to_, sourcePages_);
            }
        }
        showRange();
    } else if (event.GetId() == 1023) {
        const wxString shown = m_choiceClip->GetStringSelection();
        for (int i = 0; i < 5; ++i)
            if (shown == util_.GetText(kPAClipKeys[i])) {
                // The key is stored, not the shown text, because the constructor compares the
                // stored value with the keys.
                clipTo_.Set(std::wstring(kPAClipKeys[i], kPAClipKeys[i] + std::strlen(kPAClipKeys[i])));
                clip_ = kPAClipBoxes[i];
            }
    }
    UpdateRangeControls();
}

void DlgPageRange::OnSlider(wxScrollEvent& event) {
    const int v = m_sliderTransparency->GetValue();
    m_percentTransparency->SetValue(v / 255.0);
    transparency_.Set(v);
    event.Skip();
}

void DlgPageRange::OnKillFocus(wxFocusEvent& event) {
    if (event.GetEventObject() == m_textFrom || event.GetId() == 1013) {
        const int v = m_textFrom->GetValue();
        // INT_MIN is the entry's answer for no usable number; the last good value then stays.
        if (v != INT_MIN)
            from_ = v;
    } else if (event.GetEventObject() == m_textTo || event.GetId() == 1015) {
        const int v = m_textTo->GetValue();
        if (v != INT_MIN)
            to_ = v;
    } else if (event.GetEventObject() == m_percentTransparency || event.GetId() == 1019) {
        const double value = m_percentTransparency->GetValue();
        if (value != kQVXNoValue) {
            // The conversion truncates: 0.5 * 255 = 127.5 becomes 127. The clamp holds typed
            // values outside 0 to 1 within the slider's scale.
            const int v = std::clamp(int(value * 255), 0, 255);
            m_sliderTransparency->SetValue(v);
            transparency_.Set(v);
        }
    }
    // The native control needs to see the focus event as well, so it is passed on in every case.
    event.Skip();
}

void DlgPageRange::OnCheck(wxCommandEvent& event) {
    if (event.GetId() == 1020)
        white_.Set(m_checkWhite->GetValue() ? 1 : 0);
    else if (event.GetId() == 1021)
        merge_.Set(m_checkMerge->GetValue() ? 1 : 0);
}

// Sends the focused text control a focus loss event by hand, since OK can be triggered from the
// keyboard without the focus moving. The event carries the control's id and object because
// OnKillFocus tells the entries apart by them.
void DlgPageRange::CommitFocusedText() {
    wxWindow* focused = wxWindow::FindFocus();
    if (!focused || !dynamic_cast<wxTextCtrl*>(focused))
        return;
    wxFocusEvent lost(wxEVT_KILL_FOCUS, focused->GetId());
    lost.SetEventObject(focused);
    focused->GetEventHandler()->ProcessEvent(lost);
}

void DlgPageRange::OnButton(wxCommandEvent& event) {
    if (event.GetId() == 5100) {
        // This must come before EndModal, as the caller reads From() and To() once ShowModal has
        // returned.
        CommitFocusedText();
        EndModal(5100);
    } else {
        EndModal(5101);
    }
}
