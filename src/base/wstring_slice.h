// Slices of wide texts taken from either end, as the tools use them to splice a path or a
// number into a message text.
#pragma once

#include <string>

// The first n characters (all of them when n is at least the length); n below 0 drops the last
// -n characters. An empty text when nothing is left.
std::wstring WStringLeft(const std::wstring& text, int n);
// The last n characters (all of them when n is at least the length); n below 0 drops the first
// -n characters. An empty text when nothing is left.
std::wstring WStringRight(const std::wstring& text, int n);
