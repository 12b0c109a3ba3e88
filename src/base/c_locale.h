// printf-style formatting and number reading that ignore the process locale.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// snprintf in the C locale (the decimal point is always '.'). Returns what snprintf returns.
int formatC(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
std::string formatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf in the C locale appended to out, however long. Returns what vsnprintf returns;
// nothing is appended when that is negative.
int appendFormatC(std::string& out, const char* fmt, va_list ap)
    __attribute__((format(printf, 2, 0)));

// strtod in the C locale.
double strtodC(const char* text, char** end);
