// The text entry of a file or folder path, and the path functions that work on any text entry:
// paths come and go as narrow texts of the settings models (UTF-8, which keeps every
// character). The flag viaBuffer leaves a copy of the path in the models' shared text buffer.
#pragma once

#include <wx/textctrl.h>

#include <string>

class KVUITextPathCtrl : public wxTextCtrl {
public:
    KVUITextPathCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = 0, const wxValidator& validator = wxDefaultValidator,
                     const wxString& name = wxTextCtrlNameStr);
    ~KVUITextPathCtrl() override;

    // Shows the path without a change notification; an empty or missing path empties the entry.
    static void SetPath(wxTextCtrl* entry, const char* path, bool viaBuffer);
    static void SetPath(wxTextCtrl* entry, const std::wstring& path, bool viaBuffer);
    // The entry's text as narrow text, kept in the entry's path member.
    static const std::string& GetPath(KVUITextPathCtrl* entry, bool viaBuffer);
    // Shows a folder with one trailing separator removed, with a change notification.
    static void SetFolder(wxTextCtrl* entry, const char* path, bool viaBuffer);
    static void SetFolder(wxTextCtrl* entry, const std::wstring& path, bool viaBuffer);

    std::string path;
};

// The whole path as the window's tool tip when it is wider than the window (less 4 pixels);
// otherwise an empty tool tip. The window's own text does not change.
void SetPathToolTip(wxWindow* window, const char* path, bool viaBuffer);
void SetPathToolTip(wxWindow* window, const std::wstring& path, bool viaBuffer);
