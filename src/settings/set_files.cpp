// Parameter-set key files, and set names of the global settings file read in UTF-8 or, from older
// files, the ANSI code page.
#include "settings/set_files.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/code_page.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "toolui/settings_file.h"

bool ReadStoredSetName(const char* key, std::string& out) {
    ConfigFile* settings = GlobalSettings();
    const char* value = nullptr;
    if (!settings || settings->GetString(key, &value) != ConfigFile::kOk || !value)
        return false;
    const size_t n = strlen(value);
    out = isValidUTF8(value, n) ? std::string(value, n) : ansiToUtf8(value);
    return true;
}

bool ReadSetKeyFile(const std::string& path, ConfigFile& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    return file.Read(path.c_str()) == ConfigFile::kOk;
}
