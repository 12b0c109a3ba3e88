// PDF text strings: single-byte text (PDFDocEncoding) or UTF-16BE after the mark 0xFE 0xFF, to
// and from narrow (current locale, UTF-8) and wide text.
//
// Every function writes into the caller's buffer with a capacity in output units (bytes or wide
// characters) that includes the terminator, never past it, cuts at a character boundary when
// the text does not fit and answers the units written without the terminator. Nothing fails:
// characters that cannot be converted become "?", control characters of PDF strings a space.
#pragma once

#include <cstddef>

// A PDF text string as narrow text.
int pdfStringToNarrow(const unsigned char* bytes, int length, char* out, int capacity);
// A PDF text string as wide text; single-byte strings with bytes outside 32..127 are read
// through PDFDocEncoding.
int pdfStringToWide(const unsigned char* bytes, int length, wchar_t* out, int capacity);
// A narrow text as UTF-16BE with its mark, ended by two zero bytes; answers 2 + 2 x UTF-16
// units (0 without a buffer or without room for the mark).
int narrowToUTF16BE(const char* text, unsigned char* out, size_t capacity);
// A wide text in the shorter PDF text string form that holds it: its bytes, ended by one zero
// byte, when every character lies in 32..127; otherwise UTF-16BE with its mark, ended by two.
int wideToPDFString(const wchar_t* text, int length, unsigned char* out, size_t capacity);
