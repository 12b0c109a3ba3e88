/*
 * Helpers for dialogs: texts, tooltips and choice entries looked up by key in QVXProperties, and
 * functions that set a common font and enlarge a window to fit its sizer.
 */
#include "view/qvx_dlg_util.h"

#include <wx/cshelp.h>
#include <wx/sizer.h>

#include <algorithm>

#include "view/qvx_properties.h"

// Returns a reference to the member text, which the next call overwrites. Copy the result if two
// texts are needed at once.
const wxString& QVXDlgUtil::GetText(const char* key) {
    text = wxString(QVXProperties::Instance().GetString(key));
    return text;
}

void QVXDlgUtil::SetToolTip(wxWindow* window, const char* key) {
    if (!window)
        return;
    const wxString tip(QVXProperties::Instance().GetString(key));
    window->SetHelpText(tip);
    window->SetToolTip(tip);
}

void QVXDlgUtil::SelectChoice(wxChoice* choice, const wxString& entry, Missing missing) {
    if (!choice)
        return;
    // The search ignores case, so "none" finds an entry "None".
    int at = choice->FindString(entry, false);
    if (at == wxNOT_FOUND) {
        if (missing == Missing::Ignored)
            return;
        at = choice->Append(entry);
    }
    choice->SetSelection(at);
}

void QVXDlgUtil::SelectChoice(wxChoice* choice, const std::wstring& entry, Missing missing) {
    SelectChoice(choice, wxString(entry), missing);
}

// A narrow string is a key to look up, while the wide and wxString overloads take the entry
// itself.
void QVXDlgUtil::SelectChoice(wxChoice* choice, const char* key, Missing missing) {
    SelectChoice(choice, wxString(QVXProperties::Instance().GetString(key)), missing);
}

wxFont GetDialogFont(DialogWeight weight) {
    return wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                  weight == DialogWeight::Bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false,
                  wxEmptyString, wxFONTENCODING_DEFAULT);
}

// Reaches direct children only; controls nested in a panel keep their font.
void SetDialogFontOfChildren(wxWindow* parent) {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : parent->GetChildren())
        w->SetFont(font);
}

// Never shrinks the window, and needs one with a sizer. A minimum of 300 by 120 and a client area
// of 250 by 200 give 300 by 200.
void GrowClientToSizerMinimum(wxWindow* window) {
    const wxSize least = window->GetSizer()->GetMinSize();
    const wxSize client = window->GetClientSize();
    if (least.x > client.x || least.y > client.y)
        window->SetClientSize(wxSize(std::max(least.x, client.x), std::max(least.y, client.y)));
}
