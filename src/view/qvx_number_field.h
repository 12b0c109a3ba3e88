// What the framework's numeric entry fields share: the key filter frame (a character the
// field's test refuses sounds the bell and is swallowed), the whole text selected on focus, and
// showing a value without a text event.
#pragma once

#include <wx/textctrl.h>

#include <string>

class QVXNumberField : public wxTextCtrl {
public:
    // The text control's own arguments; the fields take them as they stand.
    explicit QVXNumberField(wxWindow* parent, wxWindowID id = wxID_ANY,
                            const wxString& value = wxEmptyString,
                            const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = 0,
                            const wxValidator& validator = wxDefaultValidator,
                            const wxString& name = wxTextCtrlNameStr);

    void OnChar(wxKeyEvent& event);
    // How often a refused key sounded the bell in this process.
    static int BellCount() { return bells_; }
    void OnSetFocus(wxFocusEvent& event);

protected:
    // The field's test of a typed character.
    virtual bool Accepts(char character) = 0;
    // Replaces the text without a text event; clears the modified flag.
    void ShowText(const wxString& text) {
        ChangeValue(text);
        DiscardEdits();
    }

    static inline int bells_ = 0;

    wxDECLARE_EVENT_TABLE();
};

// A decimal real number of the whole text (an exponent allowed); false for anything else,
// including an empty text and a value that is not finite.
bool ParseWholeReal(const std::string& text, double& out);
