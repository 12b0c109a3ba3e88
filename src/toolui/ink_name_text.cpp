/*
 * Converts ink names between stored bytes and window text, recovering the original bytes by
 * comparing displayed forms instead of converting back.
 */
#include "toolui/ink_name_text.h"

#include "base/code_page.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "toolui/color_entry.h"

wxString InkNameText(const char* name) {
    return name ? wxString(nameToWide(name)) : wxString();
}

wxString InkEntryText(const std::wstring& entryName) {
    return InkNameText(ColorEntryBytes(entryName).c_str());
}

std::string InkNameBytes(const wxString& text, const SColTable* inks) {
    // A null table skips the loop, and inks without a name are passed over; both can end in the
    // UTF-8 fallback.
    for (int i = 0; inks && i < inks->getCount(); ++i) {
        const char* name = inks->at(i)->getName();
        if (name && InkNameText(name) == text)
            return name;
    }
    return text.utf8_string();
}

std::string InkNameBytes(const wxString& text, const char* name) {
    return name && InkNameText(name) == text ? std::string(name) : text.utf8_string();
}
