// Single-byte texts of other platforms: translations between Windows-1252, Mac OS Roman and DOS
// code page 850 by fixed tables, and the scoring tests that tell a Mac Roman text from a Windows
// one.
#pragma once

#include <cstddef>

// Translates byte by byte into out (room for length + 1 bytes; may be text itself) and
// terminates it; a length of 0 means the text's own length. Every upper-half byte gets a
// Windows-1252 byte of its own.
void macRomanToAnsi(const char* text, char* out, size_t length);
// Windows-1252 to Mac OS Roman in the same way; the undefined bytes 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D get Mac symbols of their own, so macRomanToAnsi undoes it except for the euro sign (back
// as the currency sign) and 0x81 (back as the bullet). Answers out.
char* ansiToMacRoman(const char* text, char* out, size_t length);
// Code page 850 to Windows-1252 in the same way; box-drawing characters without a counterpart
// stay unchanged, the double lines become "=" and the dotless i becomes "1".
void dosToAnsi(const char* text, char* out, size_t length);
// True when the text (length 0: its own length) scores as Mac OS Roman, respectively
// Windows-1252: no byte typical of the other, a plain byte, and more typical bytes than others.
bool looksLikeMacRoman(const char* text, size_t length);
bool looksLikeWindowsAnsi(const char* text, size_t length);
// True when the ANSI code page reads the text as fewer characters than it has bytes.
bool isMultiByteText(const char* text);
