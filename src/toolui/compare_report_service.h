// The report tool's compare report as the compare and versioning tools reach it: a settings
// record, the comparison of two pages (or of a difference raster the caller made) and the
// writing of the report pages. The report tool registers its writer at load; without it no
// compare report can be written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AnyAbort;
class AnyProgress;
class PDFTool;
class SColTable;

// The inks a comparison leaves out of both renderings: those of colour type Transparent, those
// of type Dieline.
struct IgnoredInks {
    bool transparent = false;
    bool dielines = false;
};

// Page layout and language of a report.
struct CompareReportOptions {
    bool a4 = true;
    int lengthUnit = 0;     // 0 mm, 1 cm, 2 pt, 3 inch, 4 um
    int resolutionUnit = 0; // 0 dpi, 1 lcm
    int language = 0;       // report language index
    std::string tablePath;  // the report language table
    std::string cjkFontFile;
    std::string backgroundFile;
    std::string iconsFile;
};

class CompareReportWriter {
public:
    virtual ~CompareReportWriter() = default;
    // Strength 0..4 sets both difference thresholds; boxKind 0 MediaBox .. 4 ArtBox.
    virtual void init(int strength, int boxKind, double resolution, IgnoredInks ignored) = 0;
    // Both thresholds at once (difference bytes 0..255).
    virtual void setThresholds(int warning, int error) = 0;
    // inks: the union table whose output modes the renderings take (null: none). False when
    // no comparison came of it.
    virtual bool comparePages(PDFTool& docA, int32_t pageA, PDFTool& docB, int32_t pageB,
                              const SColTable* inks, AnyProgress* progress, AnyAbort* abort) = 0;
    // The caller's width x height difference bytes (rows from the top) over rect (points of
    // page A) as the comparison.
    virtual bool compareRaster(PDFTool& docA, int32_t pageA, PDFTool& docB, int32_t pageB,
                               int width, int height, const uint8_t* difference,
                               const double rect[4], const SColTable* inks, AnyProgress* progress,
                               AnyAbort* abort) = 0;
    // Appends the report pages of the current comparison; first: this pair opens the report
    // (its first page carries the stored compare record).
    virtual bool writePages(PDFTool& report, const CompareReportOptions& options, bool first) = 0;
    // Opens a report document at the path, writes the pages and saves it.
    virtual bool writeReportFile(const char* path, const CompareReportOptions& options) = 0;
};

using CompareReportWriterFactory = std::unique_ptr<CompareReportWriter> (*)();
void RegisterCompareReportWriter(CompareReportWriterFactory factory);
// A new writer, or null when the report tool registered none.
std::unique_ptr<CompareReportWriter> NewCompareReportWriter();
