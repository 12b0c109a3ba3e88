// Ink names in the windows. A name keeps the bytes it was read as (a PDF name as Ghostscript
// writes it is UTF-8, one of an older producer Latin-1): a window shows it as nameToWide reads
// it, and a text the window gives back stands for the ink it shows, bytes and all, so a name a
// user leaves as it is names the same plate. Only a new text is taken as UTF-8.
#pragma once

#include <string>

#include <wx/string.h>

class SColTable;

// The name as a window shows it; a null name is empty.
wxString InkNameText(const char* name);
// A colour entry's name (ColorEntryName) as a window shows it.
wxString InkEntryText(const std::wstring& entryName);
// The bytes of the first ink of `inks` whose name shows as the text; else the text in UTF-8.
std::string InkNameBytes(const wxString& text, const SColTable* inks);
// The bytes of `name` when it shows as the text; else the text in UTF-8.
std::string InkNameBytes(const wxString& text, const char* name);
