// The compare report's stored settings: the nine "CoRep" keys of the settings file.
#pragma once

#include <string>

class ConfigFile;

struct CompareReportSettings {
    int precision = 2;          // "CoRepStr", 0..4
    double resolution = 150;    // "CoRepRes", in the resolution unit
    bool ignoreTransparent = true; // "CoRepIgT"
    bool ignoreDielines = true;    // "CoRepIgD"
    bool a4 = true;             // "CoRepPap"
    int lengthUnit = 0;         // "CoRepLUn", 0 mm .. 3 inch
    int resolutionUnit = 0;     // "CoRepRUn", 0 dpi, 1 lcm
    std::string reportFolder;   // "CoRepRFo" (absent: the report tool's folder)
    std::string templateFile;   // "CoRepBgP" (absent: the report background)
};

// Keys missing or not numbers keep the defaults; stored indexes are clamped to their lists; a
// stored folder or template counts only while it exists. folder and template start as the
// defaults given.
void LoadCompareReportSettings(const ConfigFile* file, CompareReportSettings& out,
                               const std::string& defaultFolder,
                               const std::string& defaultTemplate);
// A folder or template equal to its default is not stored (its key is removed).
void SaveCompareReportSettings(ConfigFile* file, const CompareReportSettings& in,
                               const std::string& defaultFolder,
                               const std::string& defaultTemplate);
