// The compare report: two rendered pages measured against each other by their Lab distance, the
// differing pixels grouped into warning and error areas, and a PDF report of the pair (summary,
// overview with the three pictures, one detail page per area, links and an outline entry). The
// report page writer helpers here are shared with the versioning report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pdf/doc/diff_region.h"
#include "toolui/compare_report_service.h"

class AnyAbort;
class AnyProgress;
class FPStringTable;
class PDFPageWriter;
class PDFTool;
class PDFXImage;
class SColTable;
class SepRaster;

// Where and how a compare or versioning report is written.
struct ReportFileOptions {
    bool a4 = true;
    int lengthUnit = 0;     // 0 mm, 1 cm, 2 pt, 3 inch, 4 um
    int resolutionUnit = 0; // 0 dpi, 1 lcm, others: no unit
    int language = 0;       // report language index
    std::string tablePath;  // the report language table
    std::string cjkFontFile;
    std::string backgroundFile;
    std::string iconsFile;
};

// Report languages 9 to 12 (Russian, Thai, Romanian, Hungarian) write in the language font of
// the CJK font file.
bool isLanguageFontLanguage(int language);
// The report texts of the language from the file, handed out as UTF-8 (report text); the
// process keeps its character-type locale. Null when the file cannot be loaded.
std::unique_ptr<FPStringTable> loadReportTable(int language, const char* tablePath);
// The page writer of a compare or versioning report: A4 or Letter, the fonts of the language,
// the background page and the icons; files not given are looked for in the report document's
// resource folder. It takes UTF-8 text; a letter the language's font lacks is shown in a fallback
// font of the CJK font file, which embedShownCJKFonts embeds before the report is saved.
// Messages the set-up adds to the report's list are dropped again.
std::unique_ptr<PDFPageWriter> createReportWriter(PDFTool& report, int language, bool a4,
                                                  const char* cjkFontFile,
                                                  const char* backgroundFile,
                                                  const char* iconsFile);
// Places three pictures of the window's aspect below the writer's text position, side by side
// or stacked, whichever shows them larger. Rectangles are x0 y0 x1 y1.
bool layoutThreeImages(PDFPageWriter& writer, const double window[4], double r1[4], double r2[4],
                       double r3[4]);

// Texts of the report helpers.
const char* reportLengthUnitText(int unit);
double reportLengthFactor(int unit);
const char* reportBoxName(int boxKind);     // "MediaBox" ... "ArtBox"
const char* reportBoxTextKey(int boxKind);  // IDS_PDFR_MEDIABOX ...
// Drawing helpers of the three-picture pages: a rectangle of the raster box in a drawn picture's
// place, a frame 0.5 pt outside a place, a text 6 pt above a place's upper edge, and the window
// of a detail page (the area and two pixels around it, at least 10 mm, within the box).
void reportMapRect(const double area[4], const double box[4], const double place[4],
                   double out[4]);
bool reportFramePicture(PDFPageWriter& writer, const double place[4], double lineWidth);
bool reportPictureLabel(PDFPageWriter& writer, const double place[4], const std::string& text);
void reportDetailWindow(const double area[4], const double box[4], double pixelWidth,
                        double pixelHeight, double out[4]);
// Finishes the current page and starts one with the report's header: a rule, then the title,
// the page number and the date in three columns.
bool reportStartPage(PDFPageWriter& writer, const char* font, const char* encoding,
                     const char* title, const char* date);
// reportStartPage, and on the report's first page its settings (store; false stops the report).
bool reportStartSettingsPage(PDFPageWriter& writer, const char* font, const char* encoding,
                             const char* title, const char* date,
                             const std::function<bool()>& store);
// A table text with one number, as outline titles take it (at most 128 characters).
std::u16string reportOutlineTitle(FPStringTable& table, const char* key, int number);
// Wide text as report text (UTF-8), whatever the language.
std::string reportNarrowText(int language, const std::wstring& wide);
// The path a report stores for a document: its UNC form when the file has one, else its own.
std::string reportDocumentPath(PDFTool& doc);
// The overview's line of one compared document: "[ number ] path - page" (page 0-based), the
// path shortened to 120 characters.
std::string reportDocumentLine(int language, PDFTool& doc, int number, int32_t page);
// The report's settings in the tool dictionary of its first page, under key: fill writes them
// into a dictionary made for that many entries. False (reported) on a host error.
bool reportStoreSettings(PDFTool& report, const char* key, int entries,
                         const std::function<void(CosDoc cos, CosObj dict)>& fill);
// A document path among the settings, where the document has one.
void reportPutPath(CosDoc cos, CosObj dict, const char* key, const std::string& path);

// What a compare or versioning report is written with: the report and its options, the page
// writer, and the language's texts, fonts and date.
struct ReportPen {
    PDFTool* report = nullptr;
    const ReportFileOptions* options = nullptr;
    std::unique_ptr<PDFPageWriter> writer;
    std::unique_ptr<FPStringTable> table;
    char encoding[32] = {0};
    char font[32] = {0};
    char emphasis[32] = {0};
    char date[32] = {0};

    ReportPen();
    ~ReportPen();
    // Takes the language's fonts and the date and makes the page writer: false when there is
    // none or the report's list holds errors.
    bool open(PDFTool& into, const ReportFileOptions& with);
    // The language's texts; false when they cannot be loaded.
    bool loadTable();
    std::string text(const char* key);
    bool line(const std::string& shown);
};

class CompareJob {
public:
    static constexpr const char* kVersion = "21.00.018";

    CompareJob();
    ~CompareJob();
    CompareJob(const CompareJob&) = delete;
    CompareJob& operator=(const CompareJob&) = delete;

    void init(int strength, int boxKind, double resolution, IgnoredInks ignored);
    // Clamped to 0 to 4.
    void setStrength(int strength);
    // Both thresholds in difference bytes, clamped to 0..255 (a result file's report passes
    // its own).
    void setThresholds(int warning, int error);
    // Frees the rasters and both area lists.
    void clearResults();

    // lookup: inks whose colour type and output the rendering takes (null: none); lookupInks
    // the table those inks come from, kept for the caller.
    bool comparePages(PDFTool& doc1, int32_t page1, PDFTool& doc2, int32_t page2,
                      const CompareJob& settings, const char* labProfile, const SColTable* lookup,
                      SColTable* lookupInks, AnyProgress* progress, AnyAbort* abort);
    // One rectangle (page points, the same on both pages) with the caller's difference bytes:
    // width x height, one channel, rows from the top.
    bool compareRegion(PDFTool& doc1, int32_t page1, PDFTool& doc2, int32_t page2,
                       const CompareJob& settings, int width, int height,
                       const uint8_t* difference, const double rect[4], const SColTable* lookup,
                       SColTable* lookupInks, AnyProgress* progress, AnyAbort* abort);

    bool writeReportFile(const char* reportPath, const ReportFileOptions& options);
    // Whether the pair's pages get an entry in the report's outline.
    enum class OutlineEntry : bool { None, Added };
    bool writeReport(PDFTool& report, const ReportFileOptions& options, OutlineEntry outline);

    int strength() const { return strength_; }
    int boxKind() const { return boxKind_; }
    double resolution() const { return resolution_; }
    bool ignoreTransparent() const { return ignoreTransparent_; }
    bool ignoreDieline() const { return ignoreDieline_; }
    int warningThreshold() const { return warningThreshold_; }
    int errorThreshold() const { return errorThreshold_; }
    bool keepOutputIntent() const { return keepOutputIntent_; }
    void setKeepOutputIntent(bool keep) { keepOutputIntent_ = keep; }
    // The CMYK profile (UTF-8 path) the pages are judged through as the press prints them:
    // both are rendered in CMYK and taken to Lab by it. Empty: RGB renders through the colour
    // module's built-in RGB profile (or the comparison's own labProfile).
    void setPressProfile(std::string path) { pressProfile_ = std::move(path); }
    const std::string& pressProfile() const { return pressProfile_; }
    const SepRaster* raster1() const { return raster1_.get(); }
    const SepRaster* raster2() const { return raster2_.get(); }
    const SepRaster* differenceRaster() const { return difference_.get(); }
    const DiffRegionList& warningAreas() const { return warnings_; }
    const DiffRegionList& errorAreas() const { return errors_; }

    // Grid cell of the areas: 6 mm by 3 mm.
    static constexpr double kCellWidth = 17.007874;
    static constexpr double kCellHeight = 8.503937;

private:
    struct ReportState;

    void copySettings(const CompareJob& settings);
    // The settings and the two pages a comparison works on.
    void takePages(const CompareJob& settings, PDFTool& doc1, int32_t page1, PDFTool& doc2,
                   int32_t page2);
    // Both pages rendered over their boxes, the progress at a third and two thirds; false when
    // the run was aborted.
    bool renderPages(const double box1[4], const double box2[4], const SColTable* lookup,
                     AnyProgress* progress, AnyAbort* abort);
    // Rendered in CMYK with a press profile, else in RGB.
    std::unique_ptr<SepRaster> renderPage(PDFTool& doc, int32_t page, const double box[4],
                                          const SColTable* lookup);
    void findDifferenceAreas();
    void keepPictures();
    bool writeReportBody(ReportState& s);
    bool startPage(ReportState& s);
    bool storeSettings(PDFTool& report);
    bool writeOverview(ReportState& s);
    bool markAreas(ReportState& s, const DiffRegionList& areas, const double color[3]);
    // Whether the areas are the errors (red) or the warnings.
    enum class AreaKind : bool { Warnings, Errors };
    bool writeDetailPages(ReportState& s, const DiffRegionList& areas, AreaKind kind);
    bool writeDetailPage(ReportState& s, const DiffRegion& area, AreaKind kind);
    bool addOverviewLinks(ReportState& s);

    int strength_ = 2;
    int boxKind_ = 1;
    double resolution_ = 72;
    bool ignoreTransparent_ = false;
    bool ignoreDieline_ = false;
    int warningThreshold_ = 36;
    int errorThreshold_ = 79;
    bool keepOutputIntent_ = false;
    std::string pressProfile_;
    std::unique_ptr<SepRaster> raster1_;
    std::unique_ptr<SepRaster> raster2_;
    std::unique_ptr<SepRaster> difference_;
    // The RGB or CMYK renderings the report shows (the rasters themselves become Lab).
    std::unique_ptr<SepRaster> picture1_;
    std::unique_ptr<SepRaster> picture2_;
    DiffRegionList warnings_;
    DiffRegionList errors_;
    PDFTool* doc1_ = nullptr;
    int32_t page1_ = 0;
    PDFTool* doc2_ = nullptr;
    int32_t page2_ = 0;
    // The chosen boxes of the two pages, snapped to the pixel grid, as read.
    double pageBox1_[4] = {0, 0, 0, 0};
    double pageBox2_[4] = {0, 0, 0, 0};
};
