// The versioning report's preferences in the settings file: background document, report folder,
// whether written reports open, and the paper. Each falls back to the report tool's own.
#pragma once

#include <string>

std::string GetVersionReportBackgroundPDF();
void SetVersionReportBackgroundPDF(const char* path);
std::string GetVersionReportDirectory();
void SetVersionReportDirectory(const char* path);
bool GetVersionReportAlwaysOpen();
void SetVersionReportAlwaysOpen(bool on);
bool IsVersionReportA4();
void SetVersionReportA4(bool on);
