// Parameter-set files of the settings models and the set names kept in the global settings file.
// Names are stored in UTF-8; files of older releases hold them in the ANSI code page, which reads
// as such.
#pragma once

#include <string>

class ConfigFile;

// The named key of the global settings as UTF-8; false (out untouched) without settings or key.
bool ReadStoredSetName(const char* key, std::string& out);

// Reads a set's key file; false for anything but a regular file that reads (a folder in the
// set's place reads as nothing, not as an empty set).
bool ReadSetKeyFile(const std::string& path, ConfigFile& file);
