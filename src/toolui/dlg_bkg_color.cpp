#include "toolui/dlg_bkg_color.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "pdf/cos/color_math.h"
#include "toolui/ink_name_text.h"
#include "toolui/screen_colour.h"
#include "view/qvx_percent_ctrl.h"

namespace {

// A slider position of a fraction, to the nearest percent: 0.29 shows at 29, not at 28 as a cut
// of 28.999... would give.
int bkgColorSliderPosition(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 100));
}

} // namespace

DlgBkgColor::DlgBkgColor(wxWindow* parent, const std::vector<ColorEntry>& colours,
                         const ColorEntry& current)
    : RCDlgBkgColor(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      colourList_(colours),
      currentColour_(current), sliders_{m_sliderDensity, m_sliderCyan, m_sliderMagenta,
                                        m_sliderYellow, m_sliderBlack},
      entries_{m_percentDensity, m_percentCyan, m_percentMagenta, m_percentYellow, m_percentBlack} {
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    for (wxStaticText* label :
         {m_labelDensity, m_labelCyan, m_labelMagenta, m_labelYellow, m_labelBlack})
        label->SetFont(bold);
    for (QVXPercentCtrl* entry : entries_)
        entry->SetFont(normal);
    m_choiceColor->SetFont(normal);
    m_buttonOK->SetFont(normal);
    m_buttonCancel->SetFont(normal);
    m_buttonOK->SetLabel(texts_.GetText("IDS_DLG_OK"));
    m_buttonCancel->SetLabel(texts_.GetText("IDS_DLG_CANCEL"));
    m_labelDensity->SetLabel(texts_.GetText("IDS_DLG_COL_VAL"));

    m_choiceColor->Clear();
    m_choiceColor->Append(texts_.GetText("IDS_DLG_CMYK"));
    m_choiceColor->SetSelection(0);
    for (const ColorEntry& entry : colourList_) {
        if (entry.isProcessInk())
            continue;
        const int n = m_choiceColor->Append(InkEntryText(entry.name));
        if (NamedColor::GetName(entry) == currentColour_.name)
            m_choiceColor->SetSelection(n);
    }

    for (int row = 0; row < 5; ++row) {
        QVXPercentCtrl* entry = entries_[row];
        entry->reference = 1;
        entry->SetRange(0, 1);
        entry->SetValue(rowValue(row));
        entry->SetMinSize(wxSize(40, -1));
        sliders_[row]->SetValue(bkgColorSliderPosition(rowValue(row)));
        sliders_[row]->Bind(wxEVT_SLIDER, &DlgBkgColor::OnSlider, this);
    }
    m_choiceColor->Bind(wxEVT_CHOICE, &DlgBkgColor::OnChoice, this);
    m_buttonOK->Bind(wxEVT_BUTTON, &DlgBkgColor::OnOK, this);

    UpdateSwatch();
    ShowRows();
    Centre();
}

bool DlgBkgColor::ShowsMix() const {
    return m_choiceColor->GetSelection() <= 0;
}

double& DlgBkgColor::rowValue(int row) {
    switch (row) {
    case 0:
        return currentColour_.tint;
    case 1:
        return currentColour_.cyan;
    case 2:
        return currentColour_.magenta;
    case 3:
        return currentColour_.yellow;
    default:
        return currentColour_.black;
    }
}

void DlgBkgColor::UpdateSwatch() {
    const ColorEntry& c = currentColour_;
    const double cmyk[4] = {c.cyan * c.tint, c.magenta * c.tint, c.yellow * c.tint,
                            c.black * c.tint};
    double rgb[3] = {0, 0, 0};
    cmykToRgb(cmyk, rgb);
    m_swatch->SetBackgroundColour(ScreenRgb(rgb));
    Refresh();
}

void DlgBkgColor::ShowRows() {
    const bool mix = ShowsMix();
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_labelDensity), static_cast<wxWindow*>(m_sliderDensity),
          static_cast<wxWindow*>(m_percentDensity)})
        w->Show(!mix);
    for (int row = 1; row < 5; ++row) {
        sliders_[row]->Show(mix);
        entries_[row]->Show(mix);
    }
    for (wxStaticText* label : {m_labelCyan, m_labelMagenta, m_labelYellow, m_labelBlack})
        label->Show(mix);
    // The dialog takes the size of the rows it shows, so that switching to the four ink rows
    // never leaves them cut off.
    GetSizer()->SetSizeHints(this);
    Layout();
}

void DlgBkgColor::ShowInks() {
    for (int row = 1; row < 5; ++row) {
        entries_[row]->SetValue(rowValue(row));
        sliders_[row]->SetValue(bkgColorSliderPosition(rowValue(row)));
    }
}

void DlgBkgColor::OnSlider(wxCommandEvent& event) {
    for (int row = 0; row < 5; ++row)
        if (event.GetEventObject() == sliders_[row]) {
            const double v = sliders_[row]->GetValue() / 100.0;
            entries_[row]->SetValue(v);
            rowValue(row) = v;
            UpdateSwatch();
        }
}

void DlgBkgColor::OnKillFocus(wxFocusEvent& event) {
    for (int row = 0; row < 5; ++row)
        if (event.GetEventObject() == entries_[row]) {
            const double v = entries_[row]->GetValue();
            if (v != kQVXNoValue) {
                sliders_[row]->SetValue(bkgColorSliderPosition(v));
                rowValue(row) = v;
                UpdateSwatch();
            }
        }
    event.Skip();
}

void DlgBkgColor::OnChoice(wxCommandEvent& /*event*/) {
    if (ShowsMix()) {
        currentColour_.tint = 1;
    } else {
        const wxString shown = m_choiceColor->GetStringSelection();
        for (const ColorEntry& entry : colourList_)
            if (InkEntryText(entry.name) == shown)
                currentColour_ = entry;
        currentColour_.tint = m_sliderDensity->GetValue() / 100.0;
        ShowInks();
    }
    UpdateSwatch();
    ShowRows();
}

void DlgBkgColor::OnOK(wxCommandEvent& /*event*/) {
    if (ShowsMix())
        currentColour_.name.clear();
    EndModal(wxID_OK);
}
