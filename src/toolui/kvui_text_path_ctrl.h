// The text entry of a file or folder path, and the path functions that work on any text entry:
// paths come and go as narrow texts of the settings models (UTF-8, which keeps every
// character).
#pragma once

#include <wx/textctrl.h>

#include <string>

// Copied leaves a copy of the path in the models' shared text buffer as well.
enum class TextBuffer : bool { Untouched, Copied };

class KVUITextPathCtrl : public wxTextCtrl {
public:
    KVUITextPathCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = 0, const wxValidator& validator = wxDefaultValidator,
                     const wxString& name = wxTextCtrlNameStr);
    ~KVUITextPathCtrl() override;

    // Shows the path without a change notification; an empty or missing path empties the entry.
    static void SetPath(wxTextCtrl* entry, const char* path, TextBuffer buffer);
    static void SetPath(wxTextCtrl* entry, const std::wstring& path, TextBuffer buffer);
    // The entry's text as narrow text, kept in the entry's path member.
    static const std::string& GetPath(KVUITextPathCtrl* entry, TextBuffer buffer);
    // Shows a folder with one trailing separator removed, with a change notification.
    static void SetFolder(wxTextCtrl* entry, const char* path, TextBuffer buffer);
    static void SetFolder(wxTextCtrl* entry, const std::wstring& path, TextBuffer buffer);

    std::string path;
};

// The whole path as the window's tool tip when it is wider than the window (less 4 pixels);
// otherwise an empty tool tip. The window's own text does not change.
void SetPathToolTip(wxWindow* window, const char* path, TextBuffer buffer);
void SetPathToolTip(wxWindow* window, const std::wstring& path, TextBuffer buffer);
