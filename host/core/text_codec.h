// Conversions between the host's text encodings: UTF-8, UTF-16 and the ANSI code page
// (Windows-1252). Independent of the process locale.
#pragma once

#include <string>

namespace fphost {

std::u16string utf8ToUtf16(const std::string& s); // invalid bytes become U+FFFD
std::string utf16ToUtf8(const std::u16string& s); // lone surrogates become U+FFFD
std::u16string ansiToUtf16(const std::string& s);
std::string utf16ToAnsi(const std::u16string& s); // "?" for what the code page lacks

// The code page of a host script: 1 Japanese 932, 2 traditional Chinese 950, 3 Korean 949,
// 25 simplified Chinese 936, 7 Cyrillic 1251; 0 (the ANSI code page) for every other script.
int codePageOfScript(int script);
// Script text through its code page (the ANSI code page for code page 0). Bytes that start no
// character become U+FFFD; characters the code page lacks become "?".
std::u16string scriptToUtf16(const std::string& s, int script);
std::string utf16ToScript(const std::u16string& s, int script);

} // namespace fphost
