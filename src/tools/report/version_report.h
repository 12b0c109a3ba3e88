// The versioning report: for each base and version page pair, the view pictures and the
// difference mask the versioning tool stored on the pages become a summary and overview page
// with the share of differing pixels, one detail page per difference area, links, an outline
// entry, and the comparison settings on the report's first page.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/doc/diff_region.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/version_options.h"

class PDFTool;
struct ReportFileOptions;

class VersionJob {
public:
    static constexpr const char* kVersion = "21.00.018";

    // Base and version in two documents.
    VersionJob(PDFTool& doc1, const PageRange& range1, PDFTool& doc2, const PageRange& range2,
               const VersionOptions& options, int boxKind, double resolution, bool ignoreImages);
    // One document holding the base pages (pagesPerVersion of them) and then the versions.
    VersionJob(PDFTool& doc, int32_t pagesPerVersion, const PageRange& range,
               const VersionOptions& options, int boxKind, double resolution, bool ignoreImages);
    ~VersionJob();
    VersionJob(const VersionJob&) = delete;
    VersionJob& operator=(const VersionJob&) = delete;

    void setDifferenceColor(const double rgb[3]);
    // True when a report of at least one page was written and saved.
    // Whether page pairs whose rendered contents match get report pages too.
    enum class EqualPages : bool { Left, Included };
    bool writeReport(const char* reportPath, const ReportFileOptions& options,
                     EqualPages equalPages);

    // The share text's basis: the differing pixels over the view's pixels, 0 for an empty view.
    static double differingShare(int32_t differing, int width, int height);

private:
    struct ReportState;
    struct PairImages;

    bool writeReportBody(ReportState& s, bool includeEqualPages);
    bool writePair(ReportState& s, int32_t page1, int32_t page2, bool includeEqualPages);
    bool startPage(ReportState& s);
    bool storeSettings(PDFTool& report);
    bool writePairSummary(ReportState& s, int32_t page1, int32_t page2);
    bool writeOverview(ReportState& s, PairImages& p, int32_t page1, int32_t page2);
    bool findDifferenceAreas(const PairImages& p, const double box[4]);
    bool writeDetailPages(ReportState& s, PairImages& p, int32_t page1, int32_t page2,
                          bool maskAsPicture);
    bool addOverviewLinks(ReportState& s, const PairImages& p);

    VersionOptions options_;
    int boxKind_ = 1;
    double resolution_ = 72;
    int32_t pagesPerVersion_ = 0;
    bool ignoreImages_ = false;
    PDFTool* doc1_ = nullptr;
    PDFTool* doc2_ = nullptr;
    PageRange range1_;
    PageRange range2_;
    DiffRegionList areas_;
    double differenceColor_[3] = {0, 1, 0};
};
