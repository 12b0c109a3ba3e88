// PDFReport: the base of the report writers. It holds the report language with its own text
// table, units, paper, fonts, the severity colours and the page writer of a run, formats
// lengths, resolutions, sizes, dates, PDF text strings, page lists and halftones into report
// text, lays out report pages (header, footer, marks, the line writer with its page breaks,
// cuts and wrapping) and writes the information sections of a preflight report.
//
// Report texts are UTF-8 in every report language (tools/report/report_text.h): the page writer
// shows each character in the language's font, or in a fallback font of the font file that
// holds it. Every write answers false once the page writer failed; callers stop writing at the
// first false.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "fpsdk/calls.h"

class DPartNode;
class FPStringTable;
class PDFCSpace;
class PDFCSpaceSet;
class PDFFontSet;
class PDFHalftone;
class PDFPageWriter;
class PDFTool;
class SColTable;

// Mark kinds of report lines: 0 none, 1-4 the message severities, 5 a square and 7 or more a
// triangle in the line's colour.
enum ReportMark : int {
    kMarkNone = 0,
    kMarkFixed = 1,
    kMarkInfo = 2,
    kMarkWarning = 3,
    kMarkError = 4,
    kMarkSquare = 5,
    kMarkTriangle = 7,
};

class PDFReport {
public:
    // Report page geometry in points.
    static constexpr double kLeftMargin = 50;
    static constexpr double kRightMargin = 50;
    static constexpr double kTopMargin = 85;
    static constexpr double kBottomMargin = 72;
    static constexpr double kFooterOffset = 36;
    static constexpr double kHeaderOffset = 62;
    static constexpr const char* kVersion = "21.00.018";
    static constexpr size_t kTextBufferSize = 256;

    // The units of the report's lengths and resolutions (another code writes none).
    enum LengthUnit : int {
        kMillimetre = 0,
        kCentimetre = 1,
        kPoint = 2,
        kInch = 3,
        kMicrometre = 4
    };
    enum ResolutionUnit : int { kDotsPerInch = 0, kLinesPerCentimetre = 1 };
    // How the report is written: Lab colours given as RGB too, A4 pages (else Letter), the
    // report language index, the units, the checked file's folder shown with its name, and the
    // total ink coverage above which an object is reported (1 is 100 %).
    struct Options {
        bool labRGB = false;
        bool a4 = true;
        int language = 0;
        int lengthUnit = kMillimetre;
        int resolutionUnit = kDotsPerInch;
        bool showFolder = false;
        double coverageMax = 1;
    };
    explicit PDFReport(const Options& options);
    virtual ~PDFReport();
    PDFReport(const PDFReport&) = delete;
    PDFReport& operator=(const PDFReport&) = delete;

    // The language's encoding and fonts (and the report text table's conversion).
    void setLanguage(int language);
    int language() const { return language_; }
    FPStringTable& texts() { return *texts_; }
    // The text of a key as report text (a copy).
    std::string text(const char* key);
    // The key's text used as a format with the arguments (plain text when its conversions are
    // not those of the arguments), into the text buffer; answers the buffer.
    const char* format(const char* key, std::initializer_list<FormatArg> args);
    char* textBuffer() { return textBuffer_; }

    // Formatting helpers.
    void formatLength(double points, char* out, size_t size, int precision) const;
    void formatResolution(double dpi, char* out, size_t size) const;
    void formatSize(double width, double height, char* out, size_t size) const;
    void formatDateTime(char* out, size_t size, int year, int month, int day, int hour, int minute,
                        int second) const;
    void setReportDate();
    const char* reportDate() const { return reportDate_; }
    // A PDF text string (UTF-16BE with its mark, a date when asked, else PDFDocEncoding) as
    // report text; answers its length.
    enum class TextKind : bool { Plain, Date };
    int convertPDFText(const char* text, int length, char* out, size_t size, TextKind kind) const;
    // Pages (one byte per page, non-zero = selected) as "1-3,5"; "-" for none.
    void formatPageList(const uint8_t* flags, int count, char* out, size_t size) const;
    void formatScreenParams(PDFHalftone& halftone);
    // The description into the text buffer; true for this program's own screening.
    bool describeHalftone(PDFHalftone& halftone, int* type);
    // The description of an ICCBased space's profile (cached per run in iccDescriptions).
    void describeICCProfile(char* out, size_t size, PDFCSpace& space);
    // "IDS_PDFR_COLOR_SPACE", a blank and the kind's text.
    void describeColorSpace(char* out, size_t size, PDFCSpace& space);

    // Page layout.
    bool setupWriter(PDFTool& report, const char* iconsFile, const char* fontFile,
                     const char* backgroundFile);
    bool beginPage();
    // text: report text; colour: four CMYK values for marks 5 and up; tab: the column to move
    // to, -1 to end the line; cut: the longest text kept on a tab line or an unmarked line;
    // lineRect (x1 y1 x2 y2, may be null): where the line was written.
    bool writeLine(const char* text, int mark, const double* color, int tab, int cut,
                   double* lineRect);
    // Heading in the heading font at the size (one new line after it), body font afterwards.
    bool writeHeading(const char* text, double size);
    // Whole lines of the report font size left on the current page.
    int linesLeft() const;
    bool setBodyFont(double size);
    bool setHeadingFont(double size);
    PDFPageWriter* writer() { return writer_.get(); }
    void dropWriter();
    bool iconsUsable() const;
    // The first page's "KRVS_Tools"/"Informer" with "Version", by which report documents are
    // recognised (kept when present).
    static bool markReportDocument(PDFTool& report);

    // Distinct sizes of the named page box over the pages.
    bool writeBoxSizes(PDFTool& doc, int pageCount, const char* box, const char* labelKey);

    // Information sections.
    // Written: the trapped lines (writeTrappedInfo, unmarked) and the page-count line.
    enum class InfoLines : bool { Omitted, Written };
    bool writeDocumentInfo(PDFTool& doc, int pageCount, const char* path, InfoLines trapped,
                           InfoLines pageCountLine, DPartNode* records, const uint8_t* selection);
    // Marked: each line carries the information mark.
    enum class LineMarks : bool { None, Marked };
    bool writeTrappedInfo(PDFTool& doc, LineMarks marks);
    // Whether a new line is started before the section's heading.
    enum class LineBefore : bool { None, Blank };
    bool writeSeparatedDocuments(PDFTool& doc, int pageCount, int& total, int headingKind,
                                 LineBefore before);
    bool writeInks(const uint8_t processInks[4], SColTable* inks, int colorPairs);
    // Per page: the four process-ink flags and the spot-ink table (may be null).
    bool writePageColours(const std::vector<std::array<uint8_t, 4>>& processInks,
                          const std::vector<std::unique_ptr<SColTable>>& tables, int pageCount,
                          DPartNode* records);
    bool writeColourSpaces(PDFCSpaceSet& spaces);
    bool writeFonts(PDFFontSet& fonts);
    bool writeScreening(PDFTool& doc, int pageCount, int ownKind, int type5Kind, int otherKind,
                        DPartNode* records);

    // The output intent's description (its profile's, else its entries'); found: the
    // document has a PDF/X output intent; embedded: it holds its destination profile.
    std::string outputIntentDescription(PDFTool& doc, bool* found, bool* embedded);

    // Units and options.
    int lengthUnit;
    int resolutionUnit;
    double paperWidth;
    double paperHeight;
    double fontSize = 12;
    double infoColor[4] = {1, 0.1, 1, 0};
    double warningColor[4] = {0, 0.2, 1, 0};
    double errorColor[4] = {0, 1, 1, 0};
    double fixedColor[4] = {1, 1, 0, 0};
    double coverageMax;
    bool labRGB;
    bool showFolder;
    char encodingName[32] = {};
    char regularFont[32] = {};
    char headingFont[32] = {};
    // The run's ICC description cache (a direct dictionary of the checked document) while
    // iccCacheActive is set.
    CosObj iccDescriptions{};
    bool iccCacheActive = false;

protected:
    const double* markColor(int mark) const;
    bool drawMark(int mark, const double* color);
    // A name as report text: UTF-8 as it stands, other bytes read in the ANSI code page (or
    // MacRoman when they look so).
    std::string reportName(const char* name) const;
    void copyName(char* out, size_t size, ASAtom name) const;

    int language_;
    std::unique_ptr<FPStringTable> texts_;
    std::unique_ptr<PDFPageWriter> writer_;
    PDFTool* reportTool_ = nullptr;
    char reportDate_[32] = {};
    char textBuffer_[kTextBufferSize] = {};
};

// The conversion a report text table gets: wide text into the code page of the table's
// language.
int reportTextConversion(int language, const wchar_t* text, int length, char* out, int size);

// Embeds the programs of the standard fonts the report's pages show (fonts-urw-base35's
// metric-compatible faces under the standard names): a report goes to print as well. Returns
// the number of fonts embedded.
int embedStandardReportFonts(PDFTool& report);
