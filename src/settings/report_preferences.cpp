/*
 * Holds one preferences file and one history list for the whole process, from
 * LoadReportPreferences until UnloadReportPreferences. Before loading, the value getters answer
 * with fallbacks and the setters store nothing. Setters change only the copy in memory, so a
 * change not written before unloading is lost. Paths are built in local strings and therefore
 * returned through CopyToTextBuffer.
 */
#include "settings/report_preferences.h"

#include <memory>
#include <cstdint>
#include <string>

#include "base/config_file.h"
#include "base/file_path.h"
#include "base/obj_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

std::unique_ptr<ConfigFile> gReportPreferences;
ObjList* gReportHistory = nullptr;

// No configuration folder gives an empty path, not a bare file name that would be looked up in the
// working directory.
std::string reportConfigFile(const char* name) {
    const std::string& folder = ToolEnvironment::Get()->ConfigFolder();
    return folder.empty() ? std::string() : WithFolderSeparator(folder) + name;
}

bool reportFileExists(const std::string& path) {
    return !path.empty() && ToolEnvironment::Access(path.c_str(), 0) == 0;
}

const char* reportPreferenceText(const char* key) {
    const char* value = nullptr;
    if (!gReportPreferences || gReportPreferences->GetString(key, &value) != 0 || !value)
        return nullptr;
    return value;
}

} // namespace

void LoadReportPreferences() {
    if (!gReportHistory)
        gReportHistory = new ObjList();
    if (gReportPreferences)
        return;
    // A missing file leaves an empty object, so defaults apply and the setters still have
    // somewhere to store.
    gReportPreferences = std::make_unique<ConfigFile>();
    const std::string path = reportConfigFile(kReportPreferencesName);
    if (reportFileExists(path))
        gReportPreferences->Read(path.c_str());
}

void UnloadReportPreferences() {
    gReportPreferences.reset();
    if (gReportHistory) {
        gReportHistory->clear(true);
        Object::Release(gReportHistory);
        gReportHistory = nullptr;
    }
}

ConfigFile* ReportPreferences() {
    return gReportPreferences.get();
}

ObjList* ReportHistory() {
    return gReportHistory;
}

const char* GetReportPreferencesPath() {
    return CopyToTextBuffer(reportConfigFile(kReportPreferencesName).c_str());
}

bool WriteReportPreferences() {
    const std::string path = reportConfigFile(kReportPreferencesName);
    return gReportPreferences && !path.empty() && gReportPreferences->Write(path.c_str()) == 0;
}

// A stored file that has since vanished is passed over for the user's file; the last choice is
// returned without checking that it exists.
const char* GetReportBackgroundPDF() {
    const char* stored = reportPreferenceText("BG_PDF");
    if (stored && *stored && reportFileExists(stored))
        return CopyToTextBuffer(stored);
    const std::string user = reportConfigFile("UserReport.pdf");
    if (reportFileExists(user))
        return CopyToTextBuffer(user.c_str());
    return CopyToTextBuffer(reportConfigFile("Report.pdf").c_str());
}

int SetReportBackgroundPDF(const char* path) {
    const int error = path ? ToolEnvironment::Access(path, 0) : -1;
    if (error == 0 && gReportPreferences)
        gReportPreferences->SetString("BG_PDF", path);
    return error;
}

const char* GetReportDirectory() {
    const char* stored = reportPreferenceText("RepDir");
    if (stored && *stored && IsExistingFolder(stored))
        return CopyToTextBuffer(stored);
    return CopyToTextBuffer(getTempDir().c_str());
}

// Null is stored as an empty text, which GetReportDirectory treats as not set.
void SetReportDirectory(const char* path) {
    if (gReportPreferences)
        gReportPreferences->SetString("RepDir", path ? path : "");
}

int GetStoredReportLanguage() {
    int32_t value = kReportLanguageOfHost;
    if (!gReportPreferences || gReportPreferences->GetLong("PrfLng", value) != 0)
        return kReportLanguageOfHost;
    return value;
}

void SetReportLanguage(int index) {
    if (!gReportPreferences || index == GetStoredReportLanguage())
        return;
    // Choosing the host's language removes the key, so GetReportLanguage asks the host anew on
    // each call.
    if (index == kReportLanguageOfHost)
        gReportPreferences->Remove("PrfLng");
    else
        gReportPreferences->SetLong("PrfLng", index);
}

int GetReportLanguage() {
    const int stored = GetStoredReportLanguage();
    return stored == kReportLanguageOfHost ? GetHostLanguage() : stored;
}

// An unknown width counts as narrow, and 600 itself is still narrow.
bool IsReportPaperNarrow() {
    double width = 0;
    if (!gReportPreferences || gReportPreferences->GetDouble("PaperWidth", width) != 0)
        return true;
    return width <= 600;
}

// Any stored value wins, even an empty one, and PRFSHARE is then not consulted. With neither set
// the answer is an empty text, not null.
const char* GetProfileExchangeFolder() {
    if (const char* stored = reportPreferenceText("PrPath"))
        return CopyToTextBuffer(stored);
    const char* share = nullptr;
    ConfigFile* global = GlobalSettings();
    if (global && global->GetString("PRFSHARE", &share) == 0 && share && *share)
        return CopyToTextBuffer(WithFolderSeparator(share).c_str());
    return CopyToTextBuffer("");
}
