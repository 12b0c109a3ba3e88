#include "tools/versioning/version_report_prefs.h"

#include <sys/stat.h>

#include <cstring>

#include "base/config_file.h"
#include "settings/report_preferences.h"
#include "toolui/settings_file.h"

namespace {

bool versPrefExists(const char* path, bool folder) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

std::string versPrefText(const char* key) {
    const char* v = nullptr;
    ConfigFile* settings = GlobalSettings();
    return settings && settings->GetString(key, &v) == ConfigFile::kOk && v ? v : "";
}

// A path equal to the report tool's own removes the key; another existing one is stored.
void versPrefStorePath(const char* key, const char* path, const char* fallback, bool folder) {
    ConfigFile* settings = GlobalSettings();
    if (!settings || !path)
        return;
    if (fallback && std::strcmp(path, fallback) == 0)
        settings->Remove(key);
    else if (versPrefExists(path, folder))
        settings->SetString(key, path);
}

} // namespace

std::string GetVersionReportBackgroundPDF() {
    const std::string stored = versPrefText("VersBGPDF");
    return versPrefExists(stored.c_str(), false) ? stored : std::string(GetReportBackgroundPDF());
}

void SetVersionReportBackgroundPDF(const char* path) {
    versPrefStorePath("VersBGPDF", path, GetReportBackgroundPDF(), false);
}

std::string GetVersionReportDirectory() {
    const std::string stored = versPrefText("VersRepDir");
    return versPrefExists(stored.c_str(), true) ? stored : std::string(GetReportDirectory());
}

void SetVersionReportDirectory(const char* path) {
    versPrefStorePath("VersRepDir", path, GetReportDirectory(), true);
}

bool GetVersionReportAlwaysOpen() {
    ConfigFile* settings = GlobalSettings();
    int32_t v = 1;
    return !settings || settings->GetLong("VersAlways", v) != ConfigFile::kOk || v != 0;
}

void SetVersionReportAlwaysOpen(bool on) {
    if (ConfigFile* settings = GlobalSettings()) {
        if (on)
            settings->Remove("VersAlways");
        else
            settings->SetLong("VersAlways", 0);
    }
}

bool IsVersionReportA4() {
    ConfigFile* settings = GlobalSettings();
    int32_t v = 0;
    if (!settings || settings->GetLong("VersA4", v) != ConfigFile::kOk)
        return IsReportPaperNarrow();
    return v != 0;
}

void SetVersionReportA4(bool on) {
    if (ConfigFile* settings = GlobalSettings()) {
        if (on == IsReportPaperNarrow())
            settings->Remove("VersA4");
        else
            settings->SetLong("VersA4", on ? 1 : 0);
    }
}
