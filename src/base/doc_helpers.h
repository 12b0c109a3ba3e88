// Path, numeral and page-range helpers of the document services: file references between
// absolute and relative form, roman numerals of page labels and the page range of a run.
//
// Paths are narrow texts of the current locale (UTF-8). Both "/" and "\" separate; ":" separates
// only in a leading drive form ("C:"). Results use "/". Output buffers are the caller's, with a
// capacity in bytes that includes the terminator; nothing is written past it.
#pragma once

#include <cstddef>

// The relative path resolved against the folder of the base path; true when it was. Otherwise
// (no folder in the base, an absolute or empty relative path, "../" above the root, a rest that
// begins with ".", no room) the output receives the relative path unchanged and the answer is
// false.
bool resolveRelativePath(const char* basePath, const char* relativePath, char* out,
                         size_t capacity);
// The to path expressed relative to the folder of the from path; true when it was. Otherwise
// (no shared folder, a path that is not UTF-8, no room) the output receives the to path unchanged
// and the answer is false.
bool makeRelativePath(const char* fromPath, const char* toPath, char* out, size_t capacity);

// The roman numeral of the value (upper or lower case), terminated; answers its length. A value
// of 0 or below, or one whose numeral does not fit, gives the empty text.
enum class NumeralCase : bool { Lower, Upper };
int romanNumeral(int value, char* out, size_t capacity, NumeralCase letters);

// First and last page index and step of a run. Mode 0: the current page; 1: first to last
// (clamped to the document); 2: the odd indexes (even page numbers) of the range; any other: the
// even indexes (odd page numbers).
void resolvePageRange(int pageCount, int currentPage, int mode, int* firstOut, int* lastOut,
                      int* stepOut, int first, int last);
