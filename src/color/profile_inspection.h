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

// Whether the profile at path can convert: a file whose header, tag table and tags lie within
// it (the sizes its header gives and its bytes agree), with the "acsp" signature, that the
// colour module builds a transform from (its device values to Lab, or the link it holds).
// False with what is wrong in fault: the file does not read, is cut short, or names sizes or
// tags past its end.
bool checkProfileFile(const std::string& path, std::string* fault);
