// Code pages of the language indexes and conversions between their narrow texts, wide text and
// UTF-8. Conversions go through iconv with the Windows code page's tables, never through the
// process locale; index 0 and unknown indexes use the ANSI code page setting (text_convert.h).
// Nothing here fails: characters that do not convert become "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 0 and 6: 1252, 1: 936, 2: 932, 3: 949, 4: 65001 (UTF-8), 5: 950, 7: 1250, 8: 1251, 9: 1253,
// 10: 1254, 11: 1255, 12: 1256, 13: 1257, 14: 1258, 15: 874; any other index 0 (the ANSI code
// page).
int codePageOfLanguage(int langIndex);
// Report language (1 DEU ... 12 HUN) to a language index.
int languageIndexOfReportLanguage(int reportLanguage);

// Narrow text of the language's code page to wide text (plain 7-bit text is copied).
std::wstring languageToWide(int langIndex, std::string_view text);
// Wide text to the language's code page.
std::string wideToLanguage(int langIndex, std::wstring_view text);

// Buffer forms: capacity in output units including the terminator; the result is the number of
// units written without it (0 for an empty text or no room).
int textToWide(int langIndex, const char* text, int length, wchar_t* out, int capacity);
int textToNarrow(int langIndex, const wchar_t* text, int length, char* out, int capacity);
// A narrow text of the language's code page as UTF-8 (length 0: up to the terminator).
int textToUTF8(int langIndex, const char* text, int length, char* out, int capacity);

// True when the text (length 0: up to the terminator) is well-formed UTF-8 holding at least one
// multi-byte character.
bool isValidUTF8(const char* text, size_t length);
