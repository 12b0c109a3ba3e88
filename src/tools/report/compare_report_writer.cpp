// The compare and versioning reports as the compare and versioning tools reach them (toolui's
// report services): one CompareJob per compare writer, its settings record and its comparison
// in one; one VersionJob per versioning report.
#include "toolui/compare_report_service.h"

#include "pdf/doc/pdf_tool.h"
#include "tools/report/compare_report.h"
#include "tools/report/version_report.h"
#include "toolui/tool_environment.h"
#include "toolui/version_report_service.h"

namespace {

// Both report kinds pass through this copy. It works field by field, so an option added to
// CompareReportOptions reaches neither report until it gets a line here.
ReportFileOptions reportFileOptionsOf(const CompareReportOptions& o) {
    ReportFileOptions r;
    r.a4 = o.a4;
    r.lengthUnit = o.lengthUnit;
    r.resolutionUnit = o.resolutionUnit;
    r.language = o.language;
    r.tablePath = o.tablePath;
    r.cjkFontFile = o.cjkFontFile;
    r.backgroundFile = o.backgroundFile;
    r.iconsFile = o.iconsFile;
    return r;
}

// Two jobs of the same type split the work: settings_ is configured and handed to each comparison,
// while job_ runs the comparisons and is what the write methods report from. Hence the order: init
// and setThresholds first, then a compare call, then a write.
class CompareJobWriter : public CompareReportWriter {
public:
    void init(int strength, int boxKind, double resolution, IgnoredInks ignored) override {
        settings_.init(strength, boxKind, resolution, ignored);
        // The pages are judged as the press prints them.
        if (const ToolEnvironment* env = ToolEnvironment::Get())
            settings_.setPressProfile(env->PressCMYKProfile());
    }
    void setThresholds(int warning, int error) override { settings_.setThresholds(warning, error); }
    bool comparePages(PDFTool& docA, int32_t pageA, PDFTool& docB, int32_t pageB,
                      const SColTable* inks, AnyProgress* progress, AnyAbort* abort) override {
        // Each comparison starts from cleared results, so a pair of pages has to be written before
        // the next pair is compared.
        job_.clearResults();
        return job_.comparePages(docA, pageA, docB, pageB, settings_, nullptr, inks, nullptr,
                                 progress, abort);
    }
    bool compareRaster(PDFTool& docA, int32_t pageA, PDFTool& docB, int32_t pageB, int width,
                       int height, const uint8_t* difference, const double rect[4],
                       const SColTable* inks, AnyProgress* progress, AnyAbort* abort) override {
        job_.clearResults();
        return job_.compareRegion(docA, pageA, docB, pageB, settings_, width, height, difference,
                                  rect, inks, nullptr, progress, abort);
    }
    // The unnamed last argument is ignored: whatever the caller passes, the outline entry is
    // requested as Added.
    bool writePages(PDFTool& report, const CompareReportOptions& options, bool) override {
        return job_.writeReport(report, reportFileOptionsOf(options),
                                CompareJob::OutlineEntry::Added);
    }
    bool writeReportFile(const char* path, const CompareReportOptions& options) override {
        return job_.writeReportFile(path, reportFileOptionsOf(options));
    }

private:
    CompareJob settings_;
    CompareJob job_;
};

std::unique_ptr<CompareReportWriter> newCompareJobWriter() {
    return std::make_unique<CompareJobWriter>();
}

// The comma expression registers the factory while static objects are initialised and then yields
// true. The constant exists to make that call happen.
const bool gCompareJobWriterRegistered =
    (RegisterCompareReportWriter(&newCompareJobWriter), true);

bool writeVersionJobReport(const VersionReportRequest& r, const char* path,
                           const CompareReportOptions& options) {
    // Both constructors below dereference the master, so a request without one ends here, before a
    // job exists or a file is written.
    if (!r.master)
        return false;
    std::unique_ptr<VersionJob> job =
        r.side ? std::make_unique<VersionJob>(*r.master, r.masterRange, *r.side, r.sideRange,
                                              r.options, r.boxKind, r.resolution, r.ignoreImages)
               : std::make_unique<VersionJob>(*r.master, r.pagesPerVersion, r.masterRange,
                                              r.options, r.boxKind, r.resolution, r.ignoreImages);
    // The colour has to be on the job before writeReport runs, as the job lives no longer than
    // this call.
    job->setDifferenceColor(r.highlight);
    return job->writeReport(path, reportFileOptionsOf(options),
                            r.includeEqualPages ? VersionJob::EqualPages::Included
                                                : VersionJob::EqualPages::Left);
}

const bool gVersionJobWriterRegistered =
    (RegisterVersionReportWriter(&writeVersionJobReport), true);

} // namespace
