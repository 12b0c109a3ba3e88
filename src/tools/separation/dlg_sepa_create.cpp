// The separation tool's create-separations dialog.
#include "tools/separation/dlg_sepa_create.h"

#include <wx/toplevel.h>

#include "base/text_convert.h"
#include "pdf/cos/color_math.h"
#include "settings/sep_colour_list.h"
#include "settings/separation_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/ink_name_text.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// A plate name as it was read (UTF-8 when it is UTF-8, else ANSI); new names are written in
// the ANSI code page.
wxString sepCreateShown(const std::string& name) {
    // FillControls and TakeOver both convert through here, which lets TakeOver recognise an
    // untouched name by comparing the shown texts.
    return InkNameText(name.c_str());
}

// A ticked row makes a plate of its own.
SepColourList::Plate plateOf(bool ticked) {
    return ticked ? SepColourList::Plate::Separate : SepColourList::Plate::Ignored;
}

} // namespace

// The dialog edits the model's plate list, where entries 0 to 3 are the process colours and entry
// 4 + r belongs to spot row r. Opening it fills the controls from that list. A changed colour
// value is written back as its field loses focus, while ticks and names are written only when OK
// is accepted. Cancel and the close box end the dialog without that last step.
wxBEGIN_EVENT_TABLE(DlgSepaCreate, RCSepaCreate)
    EVT_CLOSE(DlgSepaCreate::OnClose)
    EVT_BUTTON(wxID_OK, DlgSepaCreate::OnButton)
    EVT_BUTTON(wxID_CANCEL, DlgSepaCreate::OnButton)
    EVT_CHECKBOX(wxID_ANY, DlgSepaCreate::OnCheckBox)
wxEND_EVENT_TABLE()

DlgSepaCreate::DlgSepaCreate(wxWindow* parent, SeparationData* model)
    : RCSepaCreate(parent),
      model_(model), process_{m_chkCyan, m_chkMagenta, m_chkYellow, m_chkBlack},
      spots_{{m_chkSpot1, m_txtSpot1, m_bmpSpot1, {m_pctSpot1C, m_pctSpot1M, m_pctSpot1Y, m_pctSpot1K}},
             {m_chkSpot2, m_txtSpot2, m_bmpSpot2, {m_pctSpot2C, m_pctSpot2M, m_pctSpot2Y, m_pctSpot2K}},
             {m_chkSpot3, m_txtSpot3, m_bmpSpot3, {m_pctSpot3C, m_pctSpot3M, m_pctSpot3Y, m_pctSpot3K}},
             {m_chkSpot4, m_txtSpot4, m_bmpSpot4, {m_pctSpot4C, m_pctSpot4M, m_pctSpot4Y, m_pctSpot4K}},
             {m_chkSpot5, m_txtSpot5, m_bmpSpot5, {m_pctSpot5C, m_pctSpot5M, m_pctSpot5Y, m_pctSpot5K}},
             {m_chkSpot6, m_txtSpot6, m_bmpSpot6, {m_pctSpot6C, m_pctSpot6M, m_pctSpot6Y, m_pctSpot6K}},
             {m_chkSpot7, m_txtSpot7, m_bmpSpot7, {m_pctSpot7C, m_pctSpot7M, m_pctSpot7Y, m_pctSpot7K}},
             {m_chkSpot8, m_txtSpot8, m_bmpSpot8, {m_pctSpot8C, m_pctSpot8M, m_pctSpot8Y, m_pctSpot8K}}} {
    // Texts, fonts and ranges come first, then the values, and only then the size, because
    // GrowToSizer measures the filled controls.
    SetTexts();
    FillControls();
    if (parent)
        if (wxWindow* top = wxGetTopLevelParent(parent); top && top != this)
            SetPosition(top->GetPosition());
    GrowToSizer();
    // GTK measures its entries by their theme only as it shows the window.
    FitAsGtkShows(this, [this] { GrowToSizer(); });
    // Focus events do not travel up to the parent window, so the event table cannot catch them and
    // each entry is bound on its own.
    for (SpotRow& row : spots_)
        for (KVUIPercentCtrl* entry : row.values)
            entry->Bind(wxEVT_KILL_FOCUS, &DlgSepaCreate::OnValueKillFocus, this);
}

DlgSepaCreate::~DlgSepaCreate() {
    // The entries are destroyed later, by the base class; a focus event during that time must not
    // reach a handler of an object already partly destroyed.
    for (SpotRow& row : spots_)
        for (KVUIPercentCtrl* entry : row.values)
            entry->Unbind(wxEVT_KILL_FOCUS, &DlgSepaCreate::OnValueKillFocus, this);
}

void DlgSepaCreate::GrowToSizer() {
    // The size kept is at least what the filled rows need (longer names, larger fonts).
    for (wxWindow* child : GetChildren())
        child->InvalidateBestSize();
    // The size only grows, each dimension by itself: a client area of 400 x 300 with a sizer
    // minimum of 420 x 280 becomes 420 x 300. The best sizes are invalidated first because
    // wxWidgets caches them.
    if (wxSizer* sizer = GetSizer()) {
        wxSize least = GetClientSize();
        least.IncTo(sizer->GetMinSize());
        if (least != GetClientSize())
            SetClientSize(least);
    }
    Layout();
}

void DlgSepaCreate::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    SetTitle(AppWxText("IDS_SepCreateTitle"));
    m_lblProcessColors->SetLabel(AppWxText("IDS_STAT_PROC_COL"));
    m_lblSpotColors->SetLabel(AppWxText("IDS_STAT_SPOT_COL"));
    m_lblName->SetLabel(AppWxText("IDS_STAT_NAME"));
    m_btnOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lblProcessColors, m_lblSpotColors, m_lblName, m_chkCyan, m_chkMagenta, m_chkYellow,
             m_chkBlack, m_barCyan, m_barMagenta, m_barYellow, m_barBlack, m_btnOK, m_btnCancel})
        w->SetFont(normal);
    for (SpotRow& row : spots_) {
        row.name->SetFont(normal);
        for (KVUIPercentCtrl* entry : row.values) {
            entry->SetFont(normal);
            // Set before FillControls puts in the percentages.
            entry->SetRange(0, 100);
            entry->SetShowSuffix(false);
        }
    }
    const char* const bars[4] = {"CYAN", "MAGENTA", "YELLOW", "BLACK"};
    const char* const tips[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    wxStaticText* const barControls[4] = {m_barCyan, m_barMagenta, m_barYellow, m_barBlack};
    for (int i = 0; i < 4; ++i) {
        barControls[i]->SetBackgroundColour(wxColour(bars[i]));
        barControls[i]->SetToolTip(tips[i]);
    }
    const wxColour swatches[4] = {wxColour(0, 255, 255), wxColour(255, 0, 255),
                                  wxColour(255, 255, 0), wxColour(0, 0, 0)};
    wxStaticBitmap* const bitmaps[4] = {m_bmpCyan, m_bmpMagenta, m_bmpYellow, m_bmpBlack};
    for (int i = 0; i < 4; ++i)
        bitmaps[i]->SetBitmap(MakeColourSwatchBitmap(16, 16, swatches[i]));
}

void DlgSepaCreate::FillControls() {
    SepColourList* plates = model_ ? model_->plateChoice() : nullptr;
    if (!plates)
        return;
    std::string name;
    double cmyk[4] = {};
    // getEntry returns whether the plate is in use and fills in name and colour. The process boxes
    // get their labels here, not in SetTexts, since the names come from the list.
    for (int i = 0; i < 4 && i < plates->count(); ++i) {
        process_[i]->SetValue(plates->getEntry(i, name, cmyk));
        process_[i]->SetLabel(sepCreateShown(name));
    }
    // Rows without an entry are left untouched: with 6 entries only spot rows 0 and 1 are filled.
    for (int r = 0; r < kSpotRows && 4 + r < plates->count(); ++r) {
        spots_[r].box->SetValue(plates->getEntry(4 + r, name, cmyk));
        // SetValue on a check box sends no event, so OnCheckBox does not run and the row must be
        // enabled by hand, after its box is set.
        EnableRow(r);
        DrawRowSwatch(r);
        spots_[r].name->ChangeValue(sepCreateShown(name));
        for (int k = 0; k < 4; ++k)
            spots_[r].values[k]->SetValue(cmyk[k] * 100);
    }
    UpdateOkButton();
}

void DlgSepaCreate::EnableRow(int row) {
    if (row < 0 || row >= kSpotRows)
        return;
    // The box itself stays enabled, so that an unticked row can be ticked again.
    const bool on = spots_[row].box->GetValue();
    spots_[row].name->Enable(on);
    for (KVUIPercentCtrl* entry : spots_[row].values)
        entry->Enable(on);
}

void DlgSepaCreate::UpdateOkButton() {
    // Create works in sets of as many pages as colours are ticked: with none it has nothing to
    // make.
    bool any = false;
    for (wxCheckBox* box : process_)
        any = any || box->GetValue();
    for (const SpotRow& row : spots_)
        any = any || row.box->GetValue();
    m_btnOK->Enable(any);
}

void DlgSepaCreate::DrawRowSwatch(int row) {
    SepColourList* plates = model_ ? model_->plateChoice() : nullptr;
    if (!plates || row < 0 || row >= kSpotRows)
        return;
    std::string name;
    double cmyk[4] = {}, rgb[3] = {1, 1, 1};
    // The colour comes from the plate list, not from the fields, so a new value must be stored
    // before the swatch is drawn.
    plates->getEntry(4 + row, name, cmyk);
    cmykToRgb(cmyk, rgb);
    // The components are scaled from 0..1 to bytes and cut, not rounded: 0.5 gives 127.
    const wxColour colour(static_cast<unsigned char>(rgb[0] * 255),
                          static_cast<unsigned char>(rgb[1] * 255),
                          static_cast<unsigned char>(rgb[2] * 255));
    spots_[row].swatch->SetBitmap(MakeColourSwatchBitmap(16, 16, colour));
    spots_[row].swatch->Refresh();
    Layout();
}

std::string DlgSepaCreate::StoredName(const wxString& text) {
    std::wstring wide = text.ToStdWstring();
    // The limit counts bytes of the ANSI text, not characters. If it were 5, three two-byte
    // characters (6 bytes) would lose the last one and be stored in 4 bytes. Cutting the wide text
    // and converting again never splits a character.
    std::string bytes = wideToAnsi(wide);
    // A multi-byte code page may need several bytes per character: drop whole characters.
    while (bytes.size() > kNameLimit && !wide.empty()) {
        wide.pop_back();
        bytes = wideToAnsi(wide);
    }
    return bytes;
}

// The position in values gives the component, 0 to 3 for C, M, Y and K as the constructor lists
// them. row and component are left alone when the entry is not found.
bool DlgSepaCreate::FindValue(wxObject* entry, int& row, int& component) const {
    for (int r = 0; r < kSpotRows; ++r)
        for (int k = 0; k < 4; ++k)
            if (spots_[r].values[k] == entry) {
                row = r;
                component = k;
                return true;
            }
    return false;
}

void DlgSepaCreate::OnValueKillFocus(wxFocusEvent& event) {
    int row = 0, component = 0;
    SepColourList* plates = model_ ? model_->plateChoice() : nullptr;
    auto* entry = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    // Without the modified test, merely tabbing through the fields would write the rounded display
    // values back over the stored ones.
    if (plates && entry && entry->IsModified() && FindValue(entry, row, component)) {
        std::string name;
        double cmyk[4] = {};
        // The entry is read first so that its name, its state and the other three components go
        // back unchanged. A name just typed in the row is not taken here; it waits for TakeOver.
        const bool used = plates->getEntry(4 + row, name, cmyk);
        cmyk[component] = entry->GetValue() / 100;
        plates->setEntry(4 + row, plateOf(used), name.c_str(), cmyk);
        // Keeps the next loss of focus from storing the same value again.
        entry->SetModified(false);
        DrawRowSwatch(row);
    }
    event.Skip();
}

void DlgSepaCreate::OnCheckBox(wxCommandEvent& event) {
    const int id = event.GetId();
    // The spot boxes have consecutive ids from 3410, so 3412 is row 2. Other boxes only affect the
    // OK button.
    if (id >= 3410 && id < 3410 + kSpotRows)
        EnableRow(id - 3410);
    UpdateOkButton();
    event.Skip();
}

void DlgSepaCreate::TakeOver() {
    SepColourList* plates = model_ ? model_->plateChoice() : nullptr;
    if (!plates)
        return;
    std::string name;
    double cmyk[4] = {};
    for (int i = 0; i < 4 && i < plates->count(); ++i) {
        const bool on = process_[i]->GetValue();
        // An entry is skipped only when it was unused and stays unticked. getEntry is the left
        // operand, so it runs in either case. Name and colour are passed as null because the
        // dialog has no fields for those of a process plate.
        if (on != plates->getEntry(i, name, cmyk) || on)
            plates->setEntry(i, plateOf(on), nullptr, nullptr);
    }
    for (int r = 0; r < kSpotRows && 4 + r < plates->count(); ++r) {
        const bool on = spots_[r].box->GetValue();
        // This call also fills name with the stored bytes, which the comparison below needs.
        if (on != plates->getEntry(4 + r, name, cmyk) || on) {
            // A name left as it was shown keeps its bytes.
            const wxString shown = spots_[r].name->GetValue();
            // Sending an untouched UTF-8 name through StoredName would recode it to ANSI and might
            // shorten it. This applies to ticked rows with a non-empty stored name; the others
            // take the text of the field.
            const std::string stored =
                on && !name.empty() && sepCreateShown(name) == shown ? name : StoredName(shown);
            // The colour is null because OnValueKillFocus has already stored edited values.
            plates->setEntry(4 + r, plateOf(on), stored.c_str(), nullptr);
        }
    }
}

void DlgSepaCreate::OnButton(wxCommandEvent& event) {
    // No branch calls Skip: wxDialog's own handling of these ids would otherwise end the dialog as
    // well, with its own result.
    if (event.GetId() == wxID_CANCEL) {
        EndModal(kResultCancel);
        return;
    }
    if (!m_btnOK->IsEnabled())
        return;
    // The question appears only if the model has coloured pages. An answer other than Yes cancels
    // the whole dialog, before TakeOver has written anything.
    if (model_ && model_->HasColouredPages() &&
        ShowMessageDlgId(this, "IDS_SepPageCols", kStyleYesNoQuestion) != kResultYes) {
        EndModal(kResultCancel);
        return;
    }
    // Before EndModal, so that the list already holds the ticks and names when the modal call
    // returns.
    TakeOver();
    EndModal(kResultOK);
}

void DlgSepaCreate::OnClose(wxCloseEvent&) {
    // The close box counts as Cancel. EndModal only ends the modal loop and hides the window;
    // destroying it is left to its owner.
    EndModal(kResultCancel);
}
