// The host's system fonts as the font dialogs list them per code-page index, the test whether a
// font is installed, and the host system encoding of a Windows code page.
#pragma once

#include <vector>

#include "fpsdk/calls.h"

// One system font of a list; the first four fields and the flag come from the host's short
// attributes (flag 1 when the host's attribute word after the encoding is 0).
struct SystemFontEntry {
    ASAtom name = ASAtomNull;
    ASAtom type = ASAtomNull;
    ASAtom charSet = ASAtomNull;
    ASAtom encoding = ASAtomNull;
    ASInt16 flag = 1;
};

// The system fonts for a code-page index, sorted by name: 0 Roman TrueType and Type 1 fonts;
// 1, 2, 3, 5 Type0 fonts of the GB1, Japan1, Korea1, CNS1 collections; 7 to 13 TrueType and
// Type 1 fonts with a glyph for every character of code page 1250 to 1257; 6 symbolic and other
// indexes non-symbolic TrueType and Type 1 fonts; a negative index every font. Empty when the
// host has no system fonts (own frame: a host error gives what was collected).
std::vector<SystemFontEntry> enumSystemFonts(int codePage);
// Whether an installed font's name matches, blanks, commas and hyphens skipped on both sides.
bool systemFontExists(const char* name);
// The host encoding of code page 1250 to 1257 for indexes 7 to 13, else null; the caller
// releases it with PDSysEncodingRelease.
PDSysEncoding createCodePageEncoding(int codePage);
