// The modal dialogs of the colour-handling panels: DialogChangeColor makes a new ink or edits
// one (name, type and alternate colour in CMYK, Lab or RGB, with a live swatch); DialogAddColor
// picks one ink of a table. Both are shown through ShowModalDialog, which runs the toolkit's
// modal loop inside the host's modal state; on 5100 the caller takes workColour() or
// chosenColour().
#pragma once

#include <memory>

#include "toolui/dialog_wx_basic.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/rc_add_color.h"
#include "toolui/rc_change_color.h"

class SColTable;
class SColor;
class wxCloseEvent;
class wxCommandEvent;

// The dialog's result (the pressed button's id, 5101 when closed) with the host modal around it.
int ShowModalDialog(wxDialog* dialog);

class DialogChangeColor : public RCChangeColor, public DialogWxBasic {
public:
    // Names that only the process inks and the special inks may have (compared exactly).
    static bool IsReservedName(const wxString& name);
    // The type choice's items in order and the ink type codes they stand for.
    static constexpr int kTypeCodes[5] = {0, 1, 2, 3, 5};
    static int TypeChoiceIndex(int typeCode);

    // Whether the dialog makes a new ink or edits one; whether it offers the ink type choice.
    enum class ColourEdit : bool { Existing, New };
    enum class TypeChoice : bool { Hidden, Shown };
    // nameTable: the inks whose names may not be taken, and the colorants of a multi-ink colour.
    DialogChangeColor(wxWindow* parent, const SColor& colour,
                      ColourEdit edit = ColourEdit::Existing, const SColTable* nameTable = nullptr,
                      TypeChoice type = TypeChoice::Hidden);
    ~DialogChangeColor() override;

    SColor& workColour() { return *workColour_; }
    KVFPColorDef& colourDef() { return colourDef_; }
    // Whether OK may confirm the name (not empty, not another ink's name of the table).
    bool NameAllowed(const wxString& name) const;

    void OnChar(wxKeyEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

private:
    void OnNameChar(wxKeyEvent& event);
    void OnNameText(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // Component id 1931..1934 := v (percent; Lab unscaled).
    void SetComponent(int id, double v);

    std::unique_ptr<SColor> workColour_;
    bool isNewColour_;
    bool showType_;
    const SColTable* nameTable_;
    KVFPColorDef colourDef_;

    wxDECLARE_EVENT_TABLE();
};

class DialogAddColor : public RCAddColor, public DialogWxBasic {
public:
    DialogAddColor(wxWindow* parent, const SColTable& colourTable);

    // The ink selected in the choice (one of the table's); null before the first.
    const SColor* chosenColour() const { return chosenColour_; }

private:
    void ShowColour(int index);
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    const SColTable& colourTable_;
    const SColor* chosenColour_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
