// The choice of the names the settings models keep as narrow texts (parameter sets, colours,
// profiles): every item enters as the widening of a narrow text and is read back narrowed and
// widened again, so that a name read from the choice is the text a model gives and stores.
// Narrow texts are UTF-8 here, so no character is lost on the way.
#pragma once

#include <wx/choice.h>

#include <string>

class KVUIChoiceUTF8Ctrl : public wxChoice {
public:
    KVUIChoiceUTF8Ctrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, int n = 0,
                       const wxString choices[] = nullptr, long style = 0,
                       const wxValidator& validator = wxDefaultValidator,
                       const wxString& name = wxChoiceNameStr);

    int Append(const char* narrow);
    int Append(const std::wstring& wide);
    int Insert(const std::wstring& wide, unsigned int position);
    // -1 for a missing or empty text.
    int FindString(const char* narrow, bool caseSensitive = false) const;
    int FindString(const std::wstring& wide, bool caseSensitive = false) const;
    // Item n (or the selected item) narrowed and widened again.
    wxString GetString(unsigned int n);
    wxString GetStringSelection();
    // The selected item as it stands.
    wxString GetSelectionText();

    wxString lastText;
};
