/*
 * Keeps a single process-wide writer pointer that a later registration replaces, and forwards a
 * request to it only when the pointer, the master and the path are all non-null.
 */
#include "toolui/version_report_service.h"

namespace {

VersionReportWriteProc g_versionReportWriter = nullptr;

} // namespace

void RegisterVersionReportWriter(VersionReportWriteProc proc) {
    g_versionReportWriter = proc;
}

bool HasVersionReportWriter() {
    return g_versionReportWriter != nullptr;
}

bool WriteVersionReport(const VersionReportRequest& request, const char* path,
                        const CompareReportOptions& options) {
    return g_versionReportWriter && request.master && path &&
           g_versionReportWriter(request, path, options);
}
