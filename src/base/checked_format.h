// printf-style texts of the language tables filled with their one argument, after checking that
// the text's conversions fit it. Language files are outside input: a text whose conversion does
// not match the argument (a "%s" given an integer, two conversions for one argument, "%n")
// would make the formatter read or write memory that is not there. Such a text is not used as a
// format: the result is the text as it stands, a blank and the argument.
#pragma once

#include <cstddef>
#include <string>

// Writes into out (size bytes, always terminated; longer results are cut). A text without
// conversions is written as printf would (with "%%" as "%"); the argument is then unused.
// Returns true when the text was used as a format.
bool FormatWithText(char* out, size_t size, const char* format, const char* argument);
bool FormatWithInteger(char* out, size_t size, const char* format, long long argument);

// The same into a string of at most maxLength bytes.
std::string FormatWithText(const char* format, const char* argument, size_t maxLength = 4095);
std::string FormatWithInteger(const char* format, long long argument, size_t maxLength = 4095);
