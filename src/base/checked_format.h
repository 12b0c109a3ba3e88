// printf-style texts of the language tables filled with their one argument, after checking that
// the text's conversions fit it. Language files are outside input: a text whose conversion does
// not match the argument (a "%s" given an integer, two conversions for one argument, "%n")
// would make the formatter read or write memory that is not there. Such a text is not used as a
// format: the result is the text as it stands, a blank and the argument.
//
// A count names its things in the word of its number: a "{one|many}" group takes its first word
// when the conversion before it was given 1 (an integer, or the text "1"), else the second
// ("%d {page|pages} turned." gives "1 page turned." and "3 pages turned.").
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

// Writes into out (size bytes, always terminated; longer results are cut after the last whole
// UTF-8 character that fits). A text without conversions is written as printf would (with "%%"
// as "%"); the argument is then unused. Returns true when the text was used as a format.
bool FormatWithText(char* out, size_t size, const char* format, const char* argument);
bool FormatWithInteger(char* out, size_t size, const char* format, long long argument);

// The same into a string of at most maxLength bytes.
std::string FormatWithText(const char* format, const char* argument, size_t maxLength = 4095);
std::string FormatWithInteger(const char* format, long long argument, size_t maxLength = 4095);

// Several arguments: the text is a format only when its conversions are exactly those the
// arguments fill, in order (%d %i %u %x %X %o %c take an integer, %f %e %g %E %G a real, %s a
// text; length letters are taken from the argument's own type); otherwise it is written as it
// stands. Numbers are written in the C locale.
struct FormatArg {
    enum Kind : char { kInt = 'd', kReal = 'f', kText = 's' };
    FormatArg(int v) : kind(kInt), i(v) {}
    FormatArg(unsigned v) : kind(kInt), i(v) {}
    FormatArg(long v) : kind(kInt), i(v) {}
    FormatArg(long long v) : kind(kInt), i(v) {}
    FormatArg(unsigned long v) : kind(kInt), i(static_cast<long long>(v)) {}
    FormatArg(double v) : kind(kReal), f(v) {}
    FormatArg(const char* v) : kind(kText), s(v ? v : "") {}
    FormatArg(const std::string& v) : kind(kText), s(v.c_str()) {}

    Kind kind;
    long long i = 0;
    double f = 0;
    const char* s = "";
};

// True when the format's conversions are those of the kinds ("dfs": an integer, a real, a text).
bool formatMatches(const char* format, const char* kinds);
// Writes into out (size bytes, at least 1; cut as FormatWithText cuts); returns the length
// written.
size_t checkedFormat(char* out, size_t size, const char* format,
                     std::initializer_list<FormatArg> args);
size_t checkedFormat(char* out, size_t size, const char* format, const FormatArg* args,
                     size_t count);
std::string checkedFormat(const char* format, std::initializer_list<FormatArg> args);
