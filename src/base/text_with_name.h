// A message text of the language tables with the name of a thing (a file, a job, a font) in
// its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text with its first "%s" replaced by the name; a text without one as it stands. The text
// is never used as a format and the name is never cut: a '%' in either stays as it is, and a
// long or non-ASCII name arrives whole. The narrow form takes UTF-8 (or any bytes) alike.
std::wstring TextWithName(std::wstring_view text, std::wstring_view name);
std::string TextWithName(std::string_view text, std::string_view name);

// The text with each "%1", "%2" ... replaced by the value of that number, in one pass: a value
// holding "%2" stays as it is, "%10" is the tenth value, and a number without a value stays.
std::wstring TextWithValues(std::wstring_view text, const std::vector<std::wstring>& values);
