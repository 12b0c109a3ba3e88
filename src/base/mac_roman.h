// Single-byte texts of Mac OS Roman: the translation of their upper half to Windows-1252 and
// the scoring test that tells a Mac Roman text from a Windows one.
#pragma once

#include <cstddef>

// Translates byte by byte into out (room for length + 1 bytes; may be text itself) and
// terminates it; a length of 0 means the text's own length. Every upper-half byte gets a
// Windows-1252 byte of its own.
void macRomanToAnsi(const char* text, char* out, size_t length);
// True when the text (length 0: its own length) scores as Mac OS Roman, respectively
// Windows-1252: no byte typical of the other, a plain byte, and more typical bytes than others.
bool looksLikeMacRoman(const char* text, size_t length);
bool looksLikeWindowsAnsi(const char* text, size_t length);
// True when the ANSI code page reads the text as fewer characters than it has bytes.
bool isMultiByteText(const char* text);
