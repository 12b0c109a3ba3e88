// Code pages of the language indexes and conversions between their narrow texts, wide text and
// UTF-8. Conversions go through iconv with the Windows code page's tables, never through the
// process locale; index 0 is code page 1252 and unknown indexes use the ANSI code page setting
// (text_convert.h). The "current locale" of the program's narrow texts is UTF-8.
//
// Nothing here fails: characters that a code page cannot hold become "?" (no best-fit
// substitutes), and bytes that are not valid in it become "?" one character at a time.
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
// The three-letter code of a report language into out (4 bytes): 1 "DEU", 2 "ESP", 3 "FRA",
// 4 "ITA", 5 "JPN", 6 "CHS", 7 "KOR", 8 "POR", 9 "RUS", 10 "THA", 11 "ROM", 12 "HUN", any
// other "ENU".
void GetLanguageCode(unsigned int language, char out[4]);

// Narrow text of the language's code page to wide text (plain 7-bit text is copied).
std::wstring languageToWide(int langIndex, std::string_view text);
// Wide text to the language's code page.
std::string wideToLanguage(int langIndex, std::wstring_view text);

// Buffer forms: capacity in output units including the terminator; the result is the number of
// units written without it (0 for an empty text or no room). Output that does not fit is cut at
// a character boundary.
int multiByteToWide(int langIndex, const char* text, int length, wchar_t* out, int capacity);
int textToWide(int langIndex, const char* text, int length, wchar_t* out, int capacity);
int textToNarrow(int langIndex, const wchar_t* text, int length, char* out, int capacity);
// The same with the language index of a report language; a length of 0 means up to the
// terminator.
int textToWideForLanguage(int reportLanguage, const char* text, int length, wchar_t* out,
                          int capacity);
int textToNarrowForLanguage(int reportLanguage, const wchar_t* text, int length, char* out,
                            int capacity);
// A narrow text of the language's code page as UTF-16 big-endian bytes after the byte-order
// mark FE FF (the form of PDF text strings); its size is the byte count, mark included.
std::string textToUTF16BE(int langIndex, std::string_view text);
// A narrow text of the language's code page as UTF-8 (length 0: up to the terminator).
int textToUTF8(int langIndex, const char* text, int length, char* out, int capacity);

// Number of characters of the text that the language's code page cannot hold.
int countUnmappable(int langIndex, const wchar_t* text, int length);
// The language index of the single-byte code page (1252, 1250, 1257, 1251, 1253, 1254, tried
// in that order) that loses the fewest characters of the text; 0 when none holds any.
int bestSingleByteLanguage(const wchar_t* text, int length);

// True when the text (length 0: up to the terminator) is well-formed UTF-8 holding at least one
// multi-byte character.
bool isValidUTF8(const char* text, size_t length);
// A name as it was read (a PDF name, an ink name of a document or a table), whose bytes carry
// no mark of their encoding: well-formed UTF-8 is read as UTF-8 (the current locale), any other
// text in the ANSI code page. Wide text goes back into the encoding of the name it came from
// (`like`): UTF-8 for a UTF-8 or plain name, the ANSI code page for the others, so a name that
// a rule leaves as it was keeps its bytes.
std::wstring nameToWide(std::string_view name);
std::string wideToNameLike(std::wstring_view text, std::string_view like);

// True when the text holds a character of more than one byte in the current locale (UTF-8), or
// is not valid there.
bool hasMultiByteCharacters(const char* text);

// The current locale's conversions: UTF-8 to wide text, widening byte by byte when the text is
// not UTF-8; wide text to UTF-8, a character that cannot be written becoming "?".
void WStringAssignMultiByte(std::wstring& out, std::string_view text);
// The same conversion as a value; a null text is empty.
std::wstring WStringOfMultiByte(std::string_view text);
std::wstring WStringOfMultiByte(const char* text);
// Compares text[position, position + count) (cut at the text's end) with the narrow text
// converted as WStringAssignMultiByte does: 0 when equal, else the sign of the first difference
// (a shorter text before a longer one). A position past the end compares an empty part.
int WStringCompareSubMultiByte(std::wstring_view text, size_t position, size_t count,
                               std::string_view narrow);
void StringAssignWide(std::string& out, std::wstring_view text);
std::string StringOfWide(std::wstring_view text);
