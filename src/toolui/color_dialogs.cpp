/*
 * Runs the two modal colour dialogs and keeps them in step with the host's own modal state. The
 * editing dialog works on a private copy of the ink: typed values, the alternate colour space and
 * the type change that copy at once and repaint the swatch, while the name is taken over only on
 * OK. Callers therefore read the copy after an OK result and ignore it otherwise. The picking
 * dialog copies nothing and hands out a pointer into the caller's table, which must outlive the
 * dialog.
 */
#include "toolui/color_dialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

#include "base/code_page.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/screen_colour.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The dialogs open right and below of the window they belong to.
void colorDialogPlace(wxDialog* dialog, wxWindow* parent) {
    // Without a parent the dialog stays where the toolkit put it.
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    if (top)
        dialog->Move(top->GetPosition() + wxPoint(200, 50));
}

constexpr long kColorDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

} // namespace

// The window returned by AcrobatBeginModal has to go back to AcrobatEndModal, so the two calls
// stay paired around the modal loop.
int ShowModalDialog(wxDialog* dialog) {
    AVWindow host = AcrobatBeginModal(dialog->GetHandle());
    const int result = dialog->ShowModal();
    AcrobatEndModal(host);
    return result;
}

// ---- DialogChangeColor ----

// clang-format off
wxBEGIN_EVENT_TABLE(DialogChangeColor, RCChangeColor)
    EVT_CLOSE(DialogChangeColor::OnClose)
    EVT_CHOICE(wxID_ANY, DialogChangeColor::OnChoice)
    EVT_BUTTON(wxID_ANY, DialogChangeColor::OnButton)
wxEND_EVENT_TABLE();
// clang-format on

bool DialogChangeColor::IsReservedName(const wxString& name) {
    // The comparison is case sensitive, which is why "none" is listed beside "None", while "cyan"
    // is not reserved.
    static const char* const reserved[] = {"Cyan", "Magenta", "Yellow", "Black",
                                           "None", "none",    "All"};
    return std::any_of(std::begin(reserved), std::end(reserved),
                       [&](const char* r) { return name == r; });
}

// Position and code differ at the end of the list: code 5 is item 4. An unlisted code such as 4
// shows the first item, but the ink keeps its code until the user picks a type.
int DialogChangeColor::TypeChoiceIndex(int typeCode) {
    for (int i = 0; i < 5; ++i)
        if (kTypeCodes[i] == typeCode)
            return i;
    return 0;
}

DialogChangeColor::DialogChangeColor(wxWindow* parent, const SColor& colour, ColourEdit edit,
                                     const SColTable* nameTable, TypeChoice type)
    : RCChangeColor(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                    kColorDialogStyle),
      workColour_(std::make_unique<SColor>(colour, false)), isNewColour_(edit == ColourEdit::New),
      showType_(type == TypeChoice::Shown), nameTable_(nameTable) {
    const bool isNewColour = isNewColour_, showType = showType_;
    SetTitle(AppWxText(isNewColour ? "IDS_CMM_NewCol" : "IDS_SPOT_EDIT_COLORS"));
    m_labelName->SetLabel(AppWxText("IDS_STAT_NAME"));
    m_labelType->SetLabel(AppWxText("IDS_STAT_TYPE"));
    m_labelAlternate->SetLabel(AppWxText("IDS_STAT_ALTER_COL"));
    m_choiceType->Clear();
    // The order must match kTypeCodes, because OnChoice turns the item's position into the ink
    // type.
    for (const char* key :
         {"IDS_Normal", "IDS_STAT_TRANSPARENT", "IDS_Opaque", "IDS_OpaqueAndIgnore", "IDS_DieLine"})
        m_choiceType->Append(AppWxText(key));
    m_choiceAlternate->Clear();
    // The order must match the spaces array in OnChoice.
    for (const char* key : {"IDS_CMM_UsesCMYK", "IDS_CMM_UsesLab", "IDS_CMM_UsesRGB"})
        m_choiceAlternate->Append(AppWxText(key));
    m_buttonOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    SetDialogFontOfChildren(this);

    wxStaticText* labels[4] = {m_labelComponent1, m_labelComponent2, m_labelComponent3,
                               m_labelComponent4};
    KVUIPercentCtrl* entries[4] = {m_percentComponent1, m_percentComponent2, m_percentComponent3,
                                   m_percentComponent4};
    colourDef_.Create(4, labels, entries, nullptr, m_choiceAlternate, m_bitmapAlternate);

    const char* name = workColour_->getAlias() ? workColour_->getAlias() : workColour_->getName();
    if (name)
        m_textName->ChangeValue(WStringOfMultiByte(name));
    if (isNewColour)
        m_textName->SelectAll();
    colourDef_.SetColor(workColour_.get(), -1, nameTable_);
    if (showType) {
        m_choiceType->SetSelection(TypeChoiceIndex(workColour_->getType()));
    } else {
        m_labelType->Hide();
        m_choiceType->Hide();
    }
    // Set by hand because ChangeValue sends no text event, and the name handlers are bound only
    // further down.
    m_buttonOK->Enable(NameAllowed(m_textName->GetValue()));

    colorDialogPlace(this, parent);
    // Without the type row the dialog is fitted to what is left.
    GetSizer()->SetSizeHints(this);
    Layout();
    m_textName->Bind(wxEVT_CHAR, &DialogChangeColor::OnNameChar, this);
    // A paste changes the name without a key: the rule runs on every change of the text too.
    m_textName->Bind(wxEVT_TEXT, &DialogChangeColor::OnNameText, this);
}

// The base class destroys the text control after this destructor has run, so the handlers are
// taken off while the object is still complete.
DialogChangeColor::~DialogChangeColor() {
    m_textName->Unbind(wxEVT_CHAR, &DialogChangeColor::OnNameChar, this);
    m_textName->Unbind(wxEVT_TEXT, &DialogChangeColor::OnNameText, this);
}

// Without a table any name that is not empty passes. With one, a new ink may not take a listed
// name, while an edited ink "Gold" may stay "Gold" but not become a listed "Silver". Reserved
// names are not tested here but in OnButton.
bool DialogChangeColor::NameAllowed(const wxString& name) const {
    if (name.empty())
        return false;
    if (!nameTable_)
        return true;
    const std::string narrow = StringOfWide(name.ToStdWstring());
    if (!nameTable_->find(narrow.c_str()))
        return true;
    if (isNewColour_)
        return false;
    // Editing: the ink may keep its own name.
    const char* own = workColour_->getName();
    return own && narrow == own;
}

void DialogChangeColor::OnNameChar(wxKeyEvent& event) {
    // The key event arrives before the control changes its text, so the rule is applied to the
    // text as it will be. Skip then lets the control process the key.
    m_buttonOK->Enable(NameAllowed(PreviewTextAfterKey(event.GetKeyCode(), m_textName)));
    event.Skip();
}

void DialogChangeColor::OnNameText(wxCommandEvent& event) {
    m_buttonOK->Enable(NameAllowed(m_textName->GetValue()));
    event.Skip();
}

void DialogChangeColor::OnChar(wxKeyEvent& event) {
    auto* entry = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    const int key = event.GetKeyCode();
    // Only digits, backspace (8) and delete (127) update the colour while typing. Values changed
    // in other ways, such as by a paste, are picked up in OnKillFocus.
    if (entry && ((key >= '0' && key <= '9') || key == 127 || key == 8)) {
        double v = 0;
        const wxString after = PreviewTextAfterKey(key, entry);
        // An entry that is empty or not a number for the moment leaves the colour as it was.
        if (!after.empty() && after.ToCDouble(&v)) {
            SetComponent(entry->GetId(), v);
            colourDef_.UpdateSwatch(workColour_.get());
        }
    }
    // The entry's own filter decides whether the key goes in.
    event.Skip();
}

void DialogChangeColor::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified()) {
        SetComponent(entry->GetId(), entry->GetAbsoluteValue());
        colourDef_.UpdateSwatch(workColour_.get());
    }
    event.Skip();
}

void DialogChangeColor::SetComponent(int id, double v) {
    // The ids map to components 0 to 3 in order, and any other id counts as the fourth.
    const int index = id == 1931 ? 0 : id == 1932 ? 1 : id == 1933 ? 2 : 3;
    SColor& c = *workColour_;
    if (c.isCMYK()) {
        // The setter takes all components together, so the current ones are read and one is
        // replaced: 45 typed in the second entry sets magenta to 0.45.
        double cmyk[4];
        for (int i = 0; i < 4; ++i)
            cmyk[i] = c.getComponent(i);
        cmyk[index] = v / 100;
        c.setCMYK(cmyk);
    } else if (c.IsLab()) {
        if (index > 2)
            return;
        double lab[3] = {c.getComponent(0), c.getComponent(1), c.getComponent(2)};
        lab[index] = v;
        // The colour's own Lab parameters are handed back, so that editing one component does not
        // drop them; without parameters all three pointers are null.
        const double* p = c.getLabParams();
        c.setLab(lab, p, p ? p + 3 : nullptr, p ? p + 7 : nullptr);
    } else {
        // Three values: a fourth entry has no component to set.
        if (index > 2)
            return;
        double rgb[3] = {c.getComponent(0), c.getComponent(1), c.getComponent(2)};
        rgb[index] = v / 100;
        c.setRGB(rgb);
    }
}

void DialogChangeColor::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceAlternate) {
        static const int spaces[3] = {0, 5, 1}; // CMYK, Lab, RGB
        const int n = event.GetSelection();
        if (n >= 0 && n < 3)
            workColour_->convertByCode(spaces[n]);
        // Labels and entries still show the former space after the conversion, so they are set up
        // again from the converted colour.
        colourDef_.SetColor(workColour_.get(), -1, nullptr);
    } else if (event.GetEventObject() == m_choiceType) {
        const int n = event.GetSelection();
        if (n >= 0 && n < 5)
            workColour_->setType(kTypeCodes[n]);
    }
    event.Skip();
}

void DialogChangeColor::OnButton(wxCommandEvent& event) {
    // Any button other than OK ends the dialog with its own id and leaves the name in the work
    // colour untouched.
    if (event.GetId() != wxID_OK) {
        EndModal(event.GetId());
        return;
    }
    const wxString name = m_textName->GetValue();
    workColour_->setName(StringOfWide(name.ToStdWstring()).c_str());
    // The OK button can be enabled for a reserved name, so this is where it is refused; the dialog
    // stays open for another name.
    if (IsReservedName(name)) {
        ShowMessageDlgId(this, "IDS_CMM_NameReserv", wxOK);
        return;
    }
    EndModal(wxID_OK);
}

// Ends the modal loop without destroying the dialog, so the caller can still use the object after
// ShowModal returns.
void DialogChangeColor::OnClose(wxCloseEvent& /*event*/) {
    EndModal(wxID_CANCEL);
}

// ---- DialogAddColor ----

// clang-format off
wxBEGIN_EVENT_TABLE(DialogAddColor, RCAddColor)
    EVT_CLOSE(DialogAddColor::OnClose)
    EVT_CHOICE(wxID_ANY, DialogAddColor::OnChoice)
    EVT_BUTTON(wxID_ANY, DialogAddColor::OnButton)
wxEND_EVENT_TABLE();
// clang-format on

DialogAddColor::DialogAddColor(wxWindow* parent, const SColTable& colourTable)
    : RCAddColor(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 kColorDialogStyle),
      colourTable_(colourTable) {
    SetTitle(AppWxText("IDS_STAT_ADD_COLOR"));
    m_buttonOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : {static_cast<wxWindow*>(m_choiceColor), static_cast<wxWindow*>(m_buttonOK),
                        static_cast<wxWindow*>(m_buttonCancel)})
        w->SetFont(font);
    m_choiceColor->Clear();
    // Items are added in table order without gaps, so the selected position is also the table
    // index ShowColour expects.
    for (int i = 0; i < colourTable_.getCount(); ++i)
        m_choiceColor->Append(WStringOfMultiByte(colourTable_.at(i)->getName()));
    if (m_choiceColor->GetCount() > 0)
        m_choiceColor->SetSelection(0);
    // For an empty table this returns at once and chosenColour() stays null, so a caller must
    // allow for null even after OK.
    ShowColour(0);
    colorDialogPlace(this, parent);
    GetSizer()->SetSizeHints(this);
    Layout();
}

void DialogAddColor::ShowColour(int index) {
    // Also covers the -1 of a choice without a selection; the previous ink and swatch then stay.
    if (index < 0 || index >= colourTable_.getCount())
        return;
    chosenColour_ = colourTable_.at(index);
    const wxColour fill = ScreenRgbOf(*chosenColour_, 0);
    // An existing swatch is refilled and so keeps its size; the 16 by 16 bitmap is made only when
    // the control has none yet.
    wxBitmap bitmap = m_bitmapColor->GetBitmap();
    if (bitmap.IsOk())
        FillBitmapWithColour(bitmap, fill);
    else
        bitmap = MakeColourSwatchBitmap(16, 16, fill);
    m_bitmapColor->SetBitmap(bitmap);
}

void DialogAddColor::OnChoice(wxCommandEvent& event) {
    ShowColour(event.GetSelection());
    event.Skip();
}

void DialogAddColor::OnButton(wxCommandEvent& event) {
    // The chosen ink is not reset on cancel, so only the returned id tells whether the choice was
    // confirmed.
    EndModal(event.GetId());
}

void DialogAddColor::OnClose(wxCloseEvent& /*event*/) {
    EndModal(wxID_CANCEL);
}
