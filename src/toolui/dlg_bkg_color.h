// The dialog in which the user picks the colour of a page-assembly background, a barcode or a
// mark: a free CMYK mix set with four sliders, or one of the spot colours the caller offers at a
// density. A swatch shows the result; on 5100 the caller reads GetColor (an empty name for a
// CMYK mix).
#pragma once

#include <vector>

#include "toolui/color_entry.h"
#include "toolui/rc_dlg_bkg_color.h"
#include "view/qvx_dlg_util.h"

class wxCommandEvent;

class DlgBkgColor : public RCDlgBkgColor {
public:
    DlgBkgColor(wxWindow* parent, const std::vector<ColorEntry>& colours,
                const ColorEntry& current);

    ColorEntry GetColor() const { return currentColour_; }
    // Whether the choice shows the CMYK mix item (else a spot colour).
    bool ShowsMix() const;

    void OnKillFocus(wxFocusEvent& event) override;

private:
    void OnSlider(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void UpdateSwatch();
    // The density row for a spot colour, the four ink rows for the mix.
    void ShowRows();
    void ShowInks();
    // The value of currentColour that slider / entry row i (0 density, 1..4 C, M, Y, K) edits.
    double& rowValue(int row);

    std::vector<ColorEntry> colourList_;
    ColorEntry currentColour_;
    QVXDlgUtil texts_;
    wxSlider* sliders_[5];
    QVXPercentCtrl* entries_[5];
};
