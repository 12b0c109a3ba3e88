// The text table's entries as the toolkit shows them.
#pragma once

#include <wx/string.h>

#include "toolui/tool_environment.h"

// The text of a key as a toolkit string; "X" without a table or key.
inline wxString AppWxText(const char* key) {
    return wxString::FromUTF8(AppText(key));
}
