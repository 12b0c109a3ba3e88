// The colour strip dialog of the page assembly window: the inks of the destination page with a
// tick for each that gets a field and an editable short name, the field size, the layout
// (vertical or horizontal), the lettering (none, ink name, short name) with its font, font size
// and side. It edits a copy of the page's ink table, so Cancel leaves the manager's inks as
// they were; its settings and window geometry are preferences ("CST...") stored on OK and on
// Cancel. Editing an existing strip starts from the strip's stored settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marks/forms_pdf_manager.h"
#include "tools/page_assembly/rc_pa_dlg_col_strip.h"
#include "view/qvx_dlg_util.h"

class SColTable;
class wxGridEvent;
class wxGridSizeEvent;
class wxSizeEvent;

class PADlgColStrip : public RCPADlgColStrip {
public:
    // index: the selected element of the manager, or -1.
    PADlgColStrip(wxWindow* parent, FormsPDFManager* manager, int index);
    ~PADlgColStrip() override;

    // The dialog's ink table: an ink gets a field when its output mode is 0 (separate).
    SColTable& Inks() { return *inks_; }
    double StripSize() const { return style_.patch; }
    bool Vertical() const { return style_.vertical; }
    const std::string& FontName() const { return style_.font; }
    double FontSize() const { return style_.fontSize; }
    // 1 left of a vertical strip or below a horizontal one, 2 right or above.
    int Position() const { return style_.labelPosition; }
    // 0 none, 1 ink name, 2 short name.
    int Lettering() const { return style_.labelContent; }
    const ColorStripStyle& Style() const { return style_; }
    bool Ticked(int row) const { return row >= 0 && row < int(ticks_.size()) && ticks_[row]; }

    void ToggleColour(int row);
    void SavePrefs();
    // Rows for up to ten inks; the size hints follow.
    void FitHeight();
    // Column 2 takes the grid's width left by columns 0 and 1.
    void AdjustColumns();
    void OnKillFocus(wxFocusEvent& event) override;
    // What a button does (OK 5100, Cancel 5101): the pending cell edit is closed, the
    // preferences are stored and the dialog ends with the id.
    void Finish(int id);

    // The check pictures (false: the white stand-in).
    bool HasCheckPictures() const { return checkPictures_; }
    static constexpr int kShortNameLimit = 63;

private:
    void InitControls();
    void LoadPrefs();
    void LoadStripSettings(FormsPDFManager* manager, int index);
    void TransferToControls();
    void FillPositionChoice();
    void UpdateFontControls();
    void FillColourGrid();
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnGridClick(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnSize(wxSizeEvent& event);

    std::unique_ptr<SColTable> inks_;
    std::vector<unsigned char> ticks_;
    ColorStripStyle style_;
    bool fontControlsOn_ = true;
    bool checkPictures_ = false;
    int widthBeforePrefs_ = 0;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};
