// The value of one hexadecimal digit, for every decoder of hex text in the plug-in (URIs, hex
// strings, glyph names, string tables, JSON escapes).
#pragma once

// 0-15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character or code unit.
constexpr int hexDigitValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
