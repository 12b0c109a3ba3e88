// The narrow-text choice.
#include "toolui/kvui_choice_utf8_ctrl.h"

#include "base/code_page.h"
#include "toolui/settings_file.h"

namespace {

// Both conversions pass the narrow text through the models' shared text buffer.
wxString choiceWiden(const char* narrow) {
    // The result is widened into a string of its own at once, so a later use of the shared buffer
    // cannot change it.
    return WStringOfMultiByte(CopyToTextBuffer(narrow));
}

std::string choiceNarrow(const std::wstring& wide) {
    return CopyToTextBuffer(StringOfWide(wide).c_str());
}

} // namespace

// Items given here reach the base class as they are, without the narrowing that Append and Insert
// apply.
KVUIChoiceUTF8Ctrl::KVUIChoiceUTF8Ctrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, int n, const wxString choices[],
                                       long style, const wxValidator& validator,
                                       const wxString& name)
    : wxChoice(parent, id, pos, size, n, choices, style, validator, name) {}

int KVUIChoiceUTF8Ctrl::Append(const char* narrow) {
    // A null text becomes an empty item, so the indexes still match the caller's list.
    return wxChoice::Append(choiceWiden(narrow ? narrow : ""));
}

int KVUIChoiceUTF8Ctrl::Append(const std::wstring& wide) {
    return Append(choiceNarrow(wide).c_str());
}

int KVUIChoiceUTF8Ctrl::Insert(const std::wstring& wide, unsigned int position) {
    return wxChoice::Insert(choiceWiden(choiceNarrow(wide).c_str()), position);
}

int KVUIChoiceUTF8Ctrl::FindString(const char* narrow, bool caseSensitive) const {
    if (!narrow || !*narrow)
        return -1;
    return wxChoice::FindString(choiceWiden(narrow), caseSensitive);
}

int KVUIChoiceUTF8Ctrl::FindString(const std::wstring& wide, bool caseSensitive) const {
    // The searched text takes the same way through narrow text as the items did, so both sides
    // compare in the same form. An empty text ends as -1 here too.
    return FindString(choiceNarrow(wide).c_str(), caseSensitive);
}

wxString KVUIChoiceUTF8Ctrl::GetString(unsigned int n) {
    // The call must name the base class; an unqualified one would come back to this method.
    lastText = choiceWiden(choiceNarrow(wxChoice::GetString(n).ToStdWstring()).c_str());
    return lastText;
}

wxString KVUIChoiceUTF8Ctrl::GetStringSelection() {
    const int selection = GetSelection();
    // Handled apart, because wxNOT_FOUND is -1 and would turn into a huge index in the cast below.
    if (selection == wxNOT_FOUND) {
        lastText.clear();
        return lastText;
    }
    return GetString(static_cast<unsigned>(selection));
}

wxString KVUIChoiceUTF8Ctrl::GetSelectionText() {
    lastText = wxChoice::GetStringSelection();
    return lastText;
}
