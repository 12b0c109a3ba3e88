// The report preferences ("PreflightPref21.ini" in the Config folder) and the report settings
// the preflight, compare and versioning reports share: background page, report folder, report
// language, paper width and the profile exchange folder. The preferences object and the report
// history live from plug-in start-up (LoadReportPreferences) to unload; texts handed out are in
// the shared text buffer. User-interface thread only.
#pragma once

class ConfigFile;
class ObjList;

inline constexpr const char* kReportPreferencesName = "PreflightPref21.ini";
// Report language index meaning "follow the user-interface language".
inline constexpr int kReportLanguageOfHost = 999;

// Creates the report history when missing; reads the preferences once (a missing file leaves
// them empty).
void LoadReportPreferences();
// Frees the preferences (not written) and releases the history with its entries.
void UnloadReportPreferences();
// Between LoadReportPreferences and UnloadReportPreferences, else null.
ConfigFile* ReportPreferences();
ObjList* ReportHistory();
// The preferences file's path ("" without a Config folder), in the shared text buffer.
const char* GetReportPreferencesPath();
// Writes the preferences file whole; false without preferences or when it cannot be written.
bool WriteReportPreferences();

// "BG_PDF" when it names an existing file, else "UserReport.pdf" of the Config folder when it
// exists, else its "Report.pdf" (even when missing).
const char* GetReportBackgroundPDF();
// Stores "BG_PDF" only for an existing file: 0, else the file test's error.
int SetReportBackgroundPDF(const char* path);
// "RepDir" when it names an existing folder, else the temporary folder.
const char* GetReportDirectory();
void SetReportDirectory(const char* path);
// "PrfLng", or kReportLanguageOfHost.
int GetStoredReportLanguage();
// kReportLanguageOfHost removes the key; an unchanged index changes nothing.
void SetReportLanguage(int index);
// The stored index, or the user-interface language's when it follows the host.
int GetReportLanguage();
// No "PaperWidth", or at most 600 points.
bool IsReportPaperNarrow();
// "PrPath" when present; else the central exchange folder the global settings configure under
// "PRFSHARE" (the server's share has no other form here); else "".
const char* GetProfileExchangeFolder();
