// Profile inspection through the colour module's profile reader: description, media white point
// and colorant names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The description (into desc, at least 257 bytes, ANSI code page; null: not wanted) and the
// media white point (null: not wanted) of a profile given by UTF-8 path or, without a path, by
// bytes with their length. The white point starts as D50 and the description empty; true when
// every requested item was read.
bool readICCProfileDesc(const char* path, const uint8_t* bytes, uint32_t size, char* desc,
                        double* whitePoint);
// The names of the profile's colorant table when it holds exactly `expected` entries.
bool readProfileColorantNames(const char* path, int expected, std::vector<std::string>& names);
