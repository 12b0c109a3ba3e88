// Appending one narrow character to a wide text, as the dialogs end a folder path with a
// separator or a number with a percent sign.
#pragma once

#include <string>

// Appends the character code (a byte of the program's narrow text; above 127 a character of the
// ANSI code page setting) to text and answers text.
std::wstring& IntToWString(std::wstring& text, int code);
