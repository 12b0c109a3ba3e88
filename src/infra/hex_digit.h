// The value of one hexadecimal digit, for every decoder of hex text in the plug-in (URIs, hex
// strings, glyph names, string tables, JSON escapes).
#pragma once

// 0-15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character or code unit.
constexpr int hexDigitValue(int character) {
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}
