// Conversions between the host's text encodings: UTF-8, UTF-16 and the ANSI code page
// (Windows-1252). Independent of the process locale.
#pragma once

#include <string>

namespace fphost {

std::u16string utf8ToUtf16(const std::string& s); // invalid bytes become U+FFFD
std::string utf16ToUtf8(const std::u16string& s); // lone surrogates become U+FFFD
std::u16string ansiToUtf16(const std::string& s);
std::string utf16ToAnsi(const std::u16string& s); // "?" for what the code page lacks

} // namespace fphost
