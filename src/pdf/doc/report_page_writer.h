// PDFPageWriter: writes text pages of reports and of the processing log straight into a PDF
// document open through a PDFTool. It keeps a text cursor in page points (origin lower left), a
// current font at size 1 under a text matrix scaled by the font size, and one content buffer
// per page; finishPage appends the buffer as a new content stream with the fonts and XObjects
// the writer uses. Every stream it writes carries the cursor under the private key "KRVS_CPT",
// so that a writer attached to the document again continues where the last one stopped.
//
// Every operation answers false on failure and never throws; output after the first failed
// append is skipped. Host user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fpsdk/calls.h"

class PDFContentBuf;
class PDFFont;
class PDFFontSet;
class PDFTextState;
class PDFTool;
class PDFXObject;

// Prepares a system font made for a report language for writing (its glyph outlines and the
// codes 128 to 255); registered by the graphic object model. Without one the font is used as
// the host made it.
using ReportFontPreparer = bool (*)(PDFFont& font);
void setReportFontPreparer(ReportFontPreparer preparer);

class PDFPageWriter {
public:
    static constexpr int32_t kBufferSize = 131072;

    PDFPageWriter(PDFTool* tool, double pageWidth, double pageHeight, double leftMargin,
                  double rightMargin, double bottomMargin, double topMargin, double footerDistance,
                  double headerDistance);
    ~PDFPageWriter();
    PDFPageWriter(const PDFPageWriter&) = delete;
    PDFPageWriter& operator=(const PDFPageWriter&) = delete;

    // Binds the writer to the tool's document and continues its last page; the current font
    // is not valid afterwards (call setFont).
    void attach(PDFTool* tool);

    // Resources.
    bool setBackgroundPage(PDFTool& source, int32_t n);
    bool loadIcons(const char* iconFile);
    bool loadCJKFont(const char* fontFile, int language);
    bool loadLanguageFont(const char* fontFile, int language);
    // A new font (owned by the caller) copied from the first font of the page's resources, or
    // null.
    std::unique_ptr<PDFFont> loadFontFromFile(const char* fontFile, int32_t pageIndex);
    // The set's font made for the name and encoding, or null.
    PDFFont* addStandardFont(const char* fontName, const char* encoding);
    PDFFont* findFont(const char* fontName, const char* encoding);
    bool setFont(const char* fontName, double size, const char* encoding);

    // What showText and textWidth take: narrow text in the code page of the writer's language,
    // or UTF-8 (bytes that are no UTF-8 read as Windows-1252). UTF-8 text shows each character
    // in the current font when it holds the character, else in a fallback font of the font
    // file (its first three pages: the Chinese, Japanese and Korean fonts over UCS-2 CMaps, which
    // embedShownCJKFonts embeds; its fourth: a Unicode font of the other scripts); a character
    // no font holds shows as "?".
    enum class TextBytes : bool { CodePage, UTF8 };
    void setTextBytes(TextBytes bytes, const char* fallbackFontFile);

    // Text.
    bool beginText();
    bool applyFont();
    bool endText();
    // Narrow text in the code page of the writer's language; length <= 0: up to the NUL.
    bool showText(const char* text, int newLines, int length);
    bool newLine();
    bool tabTo(int n);
    bool moveTo(double x, double y);
    double textWidth(const char* text, int length);
    // The header line below the top margin or the footer line above the bottom one, with a rule
    // between it and the page's text (none for a rule width 0).
    enum class Margin : bool { Bottom, Top };
    bool writeColumns(const char* left, const char* centre, const char* right, Margin margin,
                      double ruleWidth);

    // Graphics (each closes an open text object first).
    bool drawLine(double x1, double y1, double x2, double y2, double lineWidth);
    bool fillRect(double x, double y, double w, double h);
    bool strokeRect(double x, double y, double w, double h, double lineWidth);
    bool drawBullet(double s);
    bool drawTriangle(double s);
    bool drawCircle(double diameter);
    bool drawIcon0(double s) { return drawXObject(s, icons_[0].get()); }
    bool drawIcon1(double s) { return drawXObject(s, icons_[1].get()); }
    bool drawIcon2(double s) { return drawXObject(s, icons_[2].get()); }
    bool drawIcon3(double s) { return drawXObject(s, icons_[3].get()); }
    bool drawXObject(double s, PDFXObject* xobject);
    // Boxes x0, y0, x1, y1; the target box is shrunk to the scaled source box (upper left
    // kept).
    bool drawImage(PDFXObject& image, double target[4], const double imageBox[4],
                   const double sourceBox[4]);

    // Colours.
    bool setGray(double value, bool fill, bool stroke);
    bool setFillGray(double value) { return setGray(value, true, false); }
    bool setStrokeGray(double value) { return setGray(value, false, true); }
    bool setRGB(const double rgb[3], bool fill, bool stroke);
    bool setFillRGB(const double rgb[3]) { return setRGB(rgb, true, false); }
    bool setStrokeRGB(const double rgb[3]) { return setRGB(rgb, false, true); }
    bool setCMYK(const double cmyk[4], bool fill, bool stroke);
    bool setFillCMYK(const double cmyk[4]) { return setCMYK(cmyk, true, false); }

    // Pages.
    bool newPage(double firstLineOffset);
    bool finishPage();
    bool addImageResource(PDFXObject& image);
    // Embeds the CJK fonts this writer only named (over a UCS-2 CMap) as subsets of installed
    // faces holding the characters it showed in them; call after the last page. Answers the
    // number of fonts embedded (a font no installed face can serve stays named).
    int embedShownCJKFonts();
    // The same for the fallback fonts alone: a document that later runs append to (a processing
    // log) keeps its own font named, since a subset would lack the letters they add; each
    // opening of the document loads fallback fonts of its own.
    int embedShownFallbackFonts();

    int32_t currentPage() const { return page_; }
    double cursorX() const { return x_; }
    double cursorY() const { return y_; }
    double bottomLimit() const { return bottom_; }
    double leftLimit() const { return left_; }
    double rightLimit() const { return right_; }
    double fontSize() const { return fontSize_; }
    int language() const { return language_; }
    PDFFont* currentFont() const { return font_; }
    bool hasIcon(int i) const { return i >= 0 && i < 4 && icons_[i] != nullptr; }
    bool hasBackground() const { return background_ != nullptr; }
    int fontCount() const;
    PDFContentBuf& buffer() { return *buffer_; }

private:
    bool put(const char* text);
    bool format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The bytes a text shows in the current font (character codes of a composite font).
    bool encode(const char* text, int length, std::string& out);
    bool showBytes(const std::string& bytes);
    // A run of characters and the font that shows them.
    struct TextRun {
        PDFFont* font = nullptr;
        std::string bytes;
    };
    std::vector<TextRun> utf8Runs(const char* text, int length);
    // The code of a character in a font; false when the font does not hold it.
    bool codeOf(PDFFont& font, wchar_t character, std::string& out);
    PDFFont* fallbackFont(wchar_t character);
    enum class EmbeddedFonts : bool { All, Fallbacks };
    int embedShown(EmbeddedFonts which);
    void resetTextState();
    void advanceCursor(double dx);
    void nameFont(PDFFont& font);
    void noteShownCodes(const std::string& codes);

    PDFTool* tool_ = nullptr;
    double box_[4] = {0, 0, 0, 0};
    double left_ = 0;
    double bottom_ = 0;
    double right_ = 0;
    double top_ = 0;
    double footer_ = 0;
    double header_ = 0;
    int32_t page_ = -1;
    std::unique_ptr<PDFFontSet> fonts_;
    PDFFont* font_ = nullptr;
    double fontSize_ = 10;
    double x_ = 0;
    double y_ = 0;
    std::unique_ptr<PDFTextState> state_;
    std::unique_ptr<PDFContentBuf> buffer_;
    bool textOpen_ = false;
    bool failed_ = false;
    std::unique_ptr<PDFXObject> icons_[4];
    std::unique_ptr<PDFXObject> background_;
    int language_ = 0;
    TextBytes textBytes_ = TextBytes::CodePage;
    std::string fallbackFile_;
    // The fallback fonts by page of the font file, loaded when first needed (owned by fonts_).
    PDFFont* fallbacks_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool fallbackTried_[4] = {false, false, false, false};
    // Per named CJK font of the set, which UCS-2 codes were shown (one flag per code).
    std::vector<std::pair<PDFFont*, std::vector<bool>>> shownCodes_;
};

// The clock of report and log dates (null: the system clock); tests set their own.
using ReportClock = std::time_t (*)();
void setReportClock(ReportClock clock);
std::time_t reportNow();

// The local date and time in the report language's form (empty when the local time is not
// available); out needs 32 bytes.
void formatDateTime(int reportLanguage, char* out, size_t capacity);
// The font name, emphasis font name (may be null) and encoding of a report language; each
// output holds 32 bytes.
void selectReportFont(int reportLanguage, char* encoding, char* fontName, char* emphasisName);
