/*
 * Keeps one factory pointer, which each registration replaces; a request calls it for a writer or,
 * while it is null, answers null.
 */
#include "toolui/compare_report_service.h"

namespace {

CompareReportWriterFactory g_compareReportWriterFactory = nullptr;

} // namespace

void RegisterCompareReportWriter(CompareReportWriterFactory factory) {
    g_compareReportWriterFactory = factory;
}

std::unique_ptr<CompareReportWriter> NewCompareReportWriter() {
    return g_compareReportWriterFactory ? g_compareReportWriterFactory() : nullptr;
}
