// printf-style formatting and number reading that ignore the process locale.
#pragma once

#include <cstddef>
#include <string>

// snprintf in the C locale (the decimal point is always '.'). Returns what snprintf returns.
int formatC(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
std::string formatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// strtod in the C locale.
double strtodC(const char* text, char** end);
