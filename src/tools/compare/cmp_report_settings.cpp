/*
 * Moves the compare report's settings between a ConfigFile and a CompareReportSettings. Loading
 * first resets the target to its built-in values and the caller's two default paths, then overlays
 * each key that can be read, so a null file gives the plain defaults. Saving writes the same keys
 * back and must be given the same default paths as loading, because a path equal to its default is
 * expressed by the absence of its key.
 */
#include "tools/compare/cmp_report_settings.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/config_file.h"

namespace {

// stat succeeds for files and directories alike, so this proves existence, not the kind of entry.
bool cmpPathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// A failed read leaves value as the caller preset it. A stored 9 with the range 0 to 4 becomes 4.
void cmpLoadInt(const ConfigFile* file, const char* key, int& value, int lo, int hi) {
    int32_t v = 0;
    if (file && file->GetLong(key, v) == 0)
        value = std::clamp(int(v), lo, hi);
}

void cmpLoadFlag(const ConfigFile* file, const char* key, bool& value) {
    int32_t v = 0;
    if (file && file->GetLong(key, v) == 0)
        value = v != 0;
}

} // namespace

void LoadCompareReportSettings(const ConfigFile* file, CompareReportSettings& out,
                               const std::string& defaultFolder,
                               const std::string& defaultTemplate) {
    out = CompareReportSettings();
    out.reportFolder = defaultFolder;
    out.templateFile = defaultTemplate;
    cmpLoadInt(file, "CoRepStr", out.precision, 0, 4);
    cmpLoadFlag(file, "CoRepIgT", out.ignoreTransparent);
    cmpLoadFlag(file, "CoRepIgD", out.ignoreDielines);
    cmpLoadFlag(file, "CoRepPap", out.a4);
    cmpLoadInt(file, "CoRepLUn", out.lengthUnit, 0, 3);
    cmpLoadInt(file, "CoRepRUn", out.resolutionUnit, 0, 1);
    double r = 0;
    // The whole && chain is the condition of ?:, so a missing, zero or negative resolution gives
    // 150.
    out.resolution = file && file->GetDouble("CoRepRes", r) == 0 && r > 0 ? r : 150;
    const char* text = nullptr;
    if (file && file->GetString("CoRepRFo", &text) == 0 && text && cmpPathExists(text))
        out.reportFolder = text;
    if (file && file->GetString("CoRepBgP", &text) == 0 && text && cmpPathExists(text))
        out.templateFile = text;
}

void SaveCompareReportSettings(ConfigFile* file, const CompareReportSettings& in,
                               const std::string& defaultFolder,
                               const std::string& defaultTemplate) {
    if (!file)
        return;
    file->SetLong("CoRepStr", in.precision);
    file->SetLong("CoRepIgT", in.ignoreTransparent ? 1 : 0);
    file->SetLong("CoRepIgD", in.ignoreDielines ? 1 : 0);
    file->SetLong("CoRepPap", in.a4 ? 1 : 0);
    file->SetLong("CoRepLUn", in.lengthUnit);
    file->SetLong("CoRepRUn", in.resolutionUnit);
    file->SetDouble("CoRepRes", in.resolution);
    // An empty string means "use the default" from here on, so a default path and an empty one
    // both remove the key, which also clears a path saved earlier.
    const std::string folder = in.reportFolder == defaultFolder ? std::string() : in.reportFolder;
    const std::string templ = in.templateFile == defaultTemplate ? std::string() : in.templateFile;
    if (folder.empty())
        file->Remove("CoRepRFo");
    else
        file->SetString("CoRepRFo", folder.c_str());
    if (templ.empty())
        file->Remove("CoRepBgP");
    else
        file->SetString("CoRepBgP", templ.c_str());
}
