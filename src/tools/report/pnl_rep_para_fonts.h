// The profile editor's font check panels (check group 3): embedding, Courier, encoding, unique
// ids, small text, thin stems, coloured text in many separations and black text; the glyph
// checks of embedded fonts; and the font types with the list of font names to convert.
#pragma once

#include <vector>

#include "tools/report/base_rep_para.h"
#include "tools/report/rc_rep_para_font_char.h"
#include "tools/report/rc_rep_para_fonts1.h"
#include "tools/report/rc_rep_para_fonts2.h"

class PnlRepParaFonts1 : public RCRepParaFonts1, public BaseRepPara {
public:
    PnlRepParaFonts1(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;
    void UnitsChanged() override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

private:
    void EnableSeparations(const CheckItem* item);
    // Per severity choice, in registration order: the option control its severity enables.
    std::vector<wxWindow*> options_;
};

class PnlRepParaFontChar : public RCRepParaFontChar, public BaseRepPara {
public:
    PnlRepParaFontChar(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
};

class PnlRepParaFonts2 : public RCRepParaFonts2, public BaseRepPara {
public:
    PnlRepParaFonts2(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;
};
