// Small services of the framework's dialogs and panels: language texts, tool tips, choice
// selection, and the standard dialog font.
#pragma once

#include <wx/choice.h>
#include <wx/font.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>

class QVXDlgUtil {
public:
    QVXDlgUtil() = default;
    virtual ~QVXDlgUtil() = default;

    // The language text of the key, in this object's buffer.
    const wxString& GetText(const char* key);
    // The window's help text, then its tool tip, become the key's language text.
    void SetToolTip(wxWindow* window, const char* key);
    // Selects the entry equal to the text (case-insensitive). A text the choice lacks is
    // appended first, or nothing changes.
    enum class Missing : bool { Ignored, Appended };
    void SelectChoice(wxChoice* choice, const wxString& text, Missing missing);
    void SelectChoice(wxChoice* choice, const std::wstring& text, Missing missing);
    void SelectChoice(wxChoice* choice, const char* key, Missing missing);

    wxString text;
    int fieldWidth = 50;
    int fieldHeight = -1;
};

enum class DialogWeight { Normal, Bold };

// 8 points, default family, normal style, bold or normal weight.
wxFont GetDialogFont(DialogWeight weight);
// Every child window of parent in the dialog font of normal weight.
void SetDialogFontOfChildren(wxWindow* parent);
// The window's client area grown, on each axis where its sizer's least size is larger, to that
// size.
void GrowClientToSizerMinimum(wxWindow* window);
