// Writing a whole file so that readers see either its old or its new contents: the bytes go to
// a fresh temporary file beside it (mkstemp), which then takes the file's place with its mode
// (through a symbolic link: the file the link names). A failed write leaves the old file as it
// was and no temporary behind.
#pragma once

#include <cstddef>
#include <string>

bool replaceFileContents(const std::string& path, const char* data, size_t size);

// The whole regular file; false (text empty) when it is none or cannot be read.
bool readWholeFile(const std::string& path, std::string& text);
