// The report tool's versioning report as the versioning tool reaches it: the compare documents
// of the master and a version (or one document of a base and its versions) with their page
// ranges and compare settings, written as one report file. The report tool registers its
// writer at load; without it no versioning report can be written.
#pragma once

#include "pdf/doc/page_range.h"
#include "pdf/doc/version_options.h"
#include "toolui/compare_report_service.h"

class PDFTool;

struct VersionReportRequest {
    explicit VersionReportRequest(const VersionOptions& o) : options(o) {}
    PDFTool* master = nullptr;
    PageRange masterRange{0, 0};
    // Null: master holds pagesPerVersion base pages, then the versions.
    PDFTool* side = nullptr;
    PageRange sideRange{0, 0};
    int pagesPerVersion = 0;
    VersionOptions options;
    int boxKind = 3;
    double resolution = 72;
    bool ignoreImages = false;
    double highlight[3] = {0, 1, 0};
    bool includeEqualPages = true;
};

using VersionReportWriteProc = bool (*)(const VersionReportRequest& request, const char* path,
                                        const CompareReportOptions& options);
void RegisterVersionReportWriter(VersionReportWriteProc proc);
// False (nothing written) when the report tool registered no writer.
bool WriteVersionReport(const VersionReportRequest& request, const char* path,
                        const CompareReportOptions& options);
bool HasVersionReportWriter();
