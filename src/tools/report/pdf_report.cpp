// The report writer base: language and texts, formatting helpers, and the report page layout
// (writer set-up, pages with header and footer, the line writer).
#include "tools/report/pdf_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/mac_roman.h"
#include "base/text_convert.h"
#include "color/profile_inspection.h"
#include "graphics/obj_font.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "tools/report/report_text.h"

namespace {

// Rounds a non-negative amount for "%d" output, bounded to the int range.
int roundedInt(double v) {
    // Halves round up: 118.5 gives 119 and 118.4 gives 118.
    v = std::floor(v + 0.5);
    // Both bounds are written as negated comparisons so that a NaN, which fails every comparison,
    // returns here and never reaches the cast, where its result would be undefined.
    if (!(v > -2147483647.0))
        return -2147483647;
    if (!(v < 2147483647.0))
        return 2147483647;
    return static_cast<int>(v);
}

// Copies a text into out (size bytes), cut and terminated.
void copyText(char* out, size_t size, const char* text) {
    if (size == 0)
        return;
    // A null text gives an empty string. One byte of size goes to the terminator, so at most size
    // - 1 bytes of the text are kept.
    std::snprintf(out, size, "%s", text ? text : "");
}

// Report text into out (size bytes), cut before a character that does not fit; its length.
int copyReportText(char* out, size_t size, const std::string& text) {
    if (size == 0)
        return 0;
    size_t n = std::min(text.size(), size - 1);
    // text[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
    // lies inside a character, so n moves back to the lead byte. With size 3, the bytes 61 C3 A9
    // start at n = 2, step back to 1 and leave only the letter 61.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

// These languages take their font through loadCJKFont in setupWriter.
bool isDBCSLanguage(int language) {
    return language == 5 || language == 6 || language == 7;
}

} // namespace

// The string table calls this through convertProc to turn its wide texts into report text. The
// language argument is ignored, since the result has the same encoding in each language.
int reportTextConversion(int, const wchar_t* text, int length, char* out, int size) {
    if (!text || size <= 0)
        return 0;
    // A length of zero or less means that the text is zero-terminated and is measured here.
    const size_t n = length > 0 ? static_cast<size_t>(length) : std::wcslen(text);
    return copyReportText(out, static_cast<size_t>(size),
                          reportTextOf(std::wstring_view(text, n)));
}

// The paper size is in points: A4, or else US Letter at 8.5 x 11 inches (612 x 792).
PDFReport::PDFReport(const Options& options)
    : lengthUnit(options.lengthUnit), resolutionUnit(options.resolutionUnit),
      paperWidth(options.a4 ? 595.275 : 612), paperHeight(options.a4 ? 841.89 : 792),
      coverageMax(options.coverageMax), labRGB(options.labRGB), showFolder(options.showFolder),
      language_(options.language), texts_(std::make_unique<FPStringTable>()) {
    // This needs texts_ to exist already, because setLanguage installs the conversion callback in
    // the table.
    setLanguage(options.language);
}

PDFReport::~PDFReport() {
    dropWriter();
}

// Sets the encoding and the two font names that setBodyFont and setHeadingFont use. Set the
// language before setupWriter, which loads its fonts by language_ and is not run again from here.
void PDFReport::setLanguage(int language) {
    language_ = language;
    selectReportFont(language, encodingName, regularFont, headingFont);
    texts_->convertProc = reportTextConversion;
}

// The writer was built on the address kept in reportTool_, so both are cleared together.
// Afterwards the line and page methods return false, and linesLeft returns 0, until setupWriter
// runs again.
void PDFReport::dropWriter() {
    writer_.reset();
    reportTool_ = nullptr;
}

// Records the version in the tools record of the first page, so at least one page must exist.
// beginPage calls it once page 0 has been made.
bool PDFReport::markReportDocument(PDFTool& report) {
    if (report.numPages() < 1)
        return false;
    // An exception raised by the Cos calls lands in HANDLER and becomes a false result instead of
    // passing to the caller.
    DURING
    CosDoc doc = report.getCosDoc();
    PageHolder page(report.getPDDoc(), 0);
    CosObj tools = pdfToolsRecordMade(doc, page.obj(), {.indirect = true, .sizeHint = 4});
    // An Informer dictionary that is already there is kept as it is, so marking the same document
    // again changes nothing.
    if (CosObjGetType(pdfDictGet(tools, "Informer")) != CosDict) {
        CosObj informer = CosNewDict(doc, false, 4);
        pdfDictPut(informer, "Version",
                   CosNewString(doc, false, kVersion, static_cast<ASTArraySize>(strlen(kVersion))));
        pdfDictPut(tools, "Informer", informer);
    }
    HANDLER
    return false;
    END_HANDLER
    return true;
}

std::string PDFReport::text(const char* key) {
    return texts_->GetString(key);
}

// The result lies in textBuffer_, which the next format, formatScreenParams or describeHalftone
// call overwrites. Copy it if it must last longer.
const char* PDFReport::format(const char* key, std::initializer_list<FormatArg> args) {
    const std::string fmt = text(key);
    // Texts given in another encoding than UTF-8 (a document's names of its own bytes) join
    // the report's text as their letters.
    std::vector<std::string> converted;
    // The reserve is required, not just faster: the arguments point into these strings, and a
    // reallocation during push_back would move them and leave the earlier pointers dangling.
    converted.reserve(args.size());
    // The elements of an initializer_list are const, so the text pointers are replaced in a copy.
    std::vector<FormatArg> given(args);
    for (FormatArg& a : given)
        if (a.kind == FormatArg::kText && a.s) {
            converted.push_back(reportName(a.s));
            a.s = converted.back().c_str();
        }
    checkedFormat(textBuffer_, sizeof textBuffer_, fmt.c_str(), given.data(), given.size());
    return textBuffer_;
}

// ---- formatting ----

void PDFReport::formatLength(double points, char* out, size_t size, int precision) const {
    // Precision is held to 1 to 4 decimals: 0 becomes 1 and 9 becomes 4.
    const int p = precision <= 1 ? 1 : precision >= 4 ? 4 : precision;
    const char* suffix;
    double v;
    switch (lengthUnit) {
    case 0:
        // 72 points make an inch of 25.4 mm, so 595.275 points at precision 2 show as "210.00 mm".
        v = points / 72 * 25.4, suffix = "mm";
        break;
    case 1:
        v = points / 72 * 2.54, suffix = "cm";
        break;
    case 2:
        v = points, suffix = "pt";
        break;
    case 3:
        v = points / 72, suffix = "inch";
        break;
    case 4:
        // Micrometres: whole ones are precise enough at every precision but the finest.
        formatC(out, size, "%.*lf um", p >= 4 ? 1 : 0, points / 72 * 25400);
        return;
    default:
        // An unknown unit leaves out untouched, so a caller that may pass one must have filled the
        // buffer beforehand.
        return;
    }
    formatC(out, size, "%.*lf %s", p, v, suffix);
}

void PDFReport::formatResolution(double dpi, char* out, size_t size) const {
    // Unit 1 converts from per inch to per centimetre: 300 dpi is 118.11 and shows as "118 lcm".
    // Any unit other than 0 and 1 writes nothing to out.
    if (resolutionUnit == 0)
        formatC(out, size, "%d dpi", roundedInt(dpi));
    else if (resolutionUnit == 1)
        formatC(out, size, "%d lcm", roundedInt(dpi / 2.54));
}

void PDFReport::formatSize(double width, double height, char* out, size_t size) const {
    // Both sides use the same unit and a fixed precision, two decimals or none for micrometres.
    // 612 by 792 points in unit 3 give "8.50 x 11.00 inch". An unknown unit leaves out untouched.
    switch (lengthUnit) {
    case 0:
        formatC(out, size, "%.2lf x %.2lf mm", width / 72 * 25.4, height / 72 * 25.4);
        break;
    case 1:
        formatC(out, size, "%.2lf x %.2lf cm", width / 72 * 2.54, height / 72 * 2.54);
        break;
    case 2:
        formatC(out, size, "%.2lf x %.2lf pt", width, height);
        break;
    case 3:
        formatC(out, size, "%.2lf x %.2lf inch", width / 72, height / 72);
        break;
    case 4:
        formatC(out, size, "%.0lf x %.0lf um", width / 72 * 25400, height / 72 * 25400);
        break;
    default:
        break;
    }
}

void PDFReport::formatDateTime(char* out, size_t size, int year, int month, int day, int hour,
                               int minute, int second) const {
    // The listed languages put the day first and use a 24-hour clock; the others put the month
    // first and use AM and PM.
    switch (language_) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
        formatC(out, size, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year, hour, minute, second);
        break;
    default: {
        // Hours 0 and 12 both show as 12, told apart by the suffix: hour 0 is 12 AM, hour 12 is 12
        // PM and hour 13 is 01 PM.
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        formatC(out, size, "%02d/%02d/%04d %02d:%02d:%02d %s", month, day, year, h12, minute,
                second, hour < 12 ? "AM" : "PM");
        break;
    }
    }
}

// beginPage prints reportDate_ in the bottom margin, so it has to be set before the first page.
// The leading :: picks the free function, which the member of the same name would otherwise hide.
void PDFReport::setReportDate() {
    ::formatDateTime(language_, reportDate_, sizeof reportDate_);
}

// Tries three readings in order: UTF-16 by its byte order mark, then a date if one is asked for,
// then PDFDocEncoding. It returns the number of bytes written without the terminator; null or
// empty input gives an empty string and 0.
int PDFReport::convertPDFText(const char* text, int length, char* out, size_t size,
                              TextKind kind) const {
    const bool asDate = kind == TextKind::Date;
    if (size == 0)
        return 0;
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        // At most 256 bytes: the mark and 127 characters.
        const int n = std::min(length, 256);
        std::wstring wide;
        for (int i = 2; i + 1 < n; i += 2) {
            uint32_t c = (uint32_t(bytes[i]) << 8) | bytes[i + 1];
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i skips the second half, and i + 3 < n keeps the
            // read inside the limit.
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
                const uint32_t lo = (uint32_t(bytes[i + 2]) << 8) | bytes[i + 3];
                if (lo >= 0xDC00 && lo < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            // A zero unit ends the text, even if length goes further.
            if (c == 0)
                break;
            wide.push_back(static_cast<wchar_t>(c));
        }
        if (wide.empty())
            return 0;
        return copyReportText(out, size, reportTextOf(wide));
    }
    // Six characters are the least that hold the "D:" mark and a four-digit year. A text without
    // the mark is converted as plain text below.
    if (asDate && length >= 6 && text[0] == 'D' && text[1] == ':') {
        // Fields the text doesn't give keep these defaults, so a bare year shows as the first of
        // January at midnight.
        int part[6] = {2000, 1, 1, 0, 0, 0};
        const int widths[6] = {4, 2, 2, 2, 2, 2};
        int pos = 2;
        for (int p = 0; p < 6; ++p) {
            int v = 0, digits = 0;
            while (digits < widths[p] && pos < length && text[pos] >= '0' && text[pos] <= '9') {
                v = v * 10 + (text[pos] - '0');
                ++digits;
                ++pos;
            }
            // A field with no digits ends the reading and keeps its default. One with too few
            // digits is still used but ends it too, because the position of the next field is then
            // unknown. What follows the seconds, such as a time zone, is not read.
            if (digits == 0)
                break;
            part[p] = v;
            if (digits < widths[p])
                break;
        }
        formatDateTime(out, size, part[0], part[1], part[2], part[3], part[4], part[5]);
        return static_cast<int>(std::strlen(out));
    }
    // PDFDocEncoding through the shared code map (at most 128 bytes).
    FontEncodings& enc = initFontEncodings();
    // The map belongs to the shared encodings object and is built on first use, so later calls
    // find it ready.
    if (!enc.pdfDocToWinAnsi)
        enc.makeCodeMap();
    const int n = std::min(length, 128);
    std::string ansi;
    for (int i = 0; i < n && bytes[i]; ++i)
        ansi.push_back(static_cast<char>(enc.pdfDocToWinAnsi[bytes[i]]));
    return copyReportText(out, size, reportTextOf(languageToWide(0, ansi)));
}

// Writes page numbers from 1, with runs joined: flags 1 1 1 0 1 give "1-3,5". No flagged page
// gives "-".
void PDFReport::formatPageList(const uint8_t* flags, int count, char* out, size_t size) const {
    if (size == 0)
        return;
    out[0] = 0;
    std::string text;
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
        // Stops once five bytes or fewer are left in out, and the pages not looked at are then
        // shown as "...". copyText at the end still bounds the whole text.
        if (text.size() + 5 >= size) {
            stopped = true;
            break;
        }
        if (!flags[i])
            continue;
        // A run is written at its two ends only, and pages inside it add nothing. A single page is
        // both start and end; testing the start first writes it once.
        const bool starts = i == 0 || !flags[i - 1];
        const bool ends = i == count - 1 || !flags[i + 1];
        char piece[16];
        if (starts) {
            formatC(piece, sizeof piece, text.empty() ? "%d" : ",%d", i + 1);
            text += piece;
        } else if (ends) {
            formatC(piece, sizeof piece, "-%d", i + 1);
            text += piece;
        }
    }
    if (stopped)
        text += "...";
    if (text.empty())
        text = "-";
    copyText(out, size, text.c_str());
}

// Leaves the text in textBuffer_ through format. A halftone without a named spot function gets the
// nonstandard text instead of a name.
void PDFReport::formatScreenParams(PDFHalftone& halftone) {
    const double angle = halftone.getAngle();
    const double frequency = halftone.getFrequency();
    const ASAtom spot = halftone.getSpotFunctionName();
    const std::string spotName =
        spot != ASAtomNull ? std::string(ASAtomGetString(spot)) : text("IDS_PDFR_NONSTANDARD");
    format("IDS_PDFR_SCREENPARA", {angle, frequency, spotName});
}

// Leaves the description in textBuffer_ in both cases. The result says whether the name carries
// the "KRVS:" prefix, whose fields are then taken apart; type may be null.
bool PDFReport::describeHalftone(PDFHalftone& halftone, int* type) {
    char name[256] = {};
    const int length = halftone.getHalftoneName(name, sizeof name);
    if (length > 0 && std::strncmp(name, "KRVS:", 5) == 0) {
        // The frequency is read in the unit the report shows. A name that gives none falls back to
        // its spot size, which is printed in the same place.
        int frequency = resolutionUnit == 1 ? getScreenFreqLPCM(name) : getScreenFrequency(name);
        if (frequency == 0)
            frequency = getScreenSpotSize(name);
        char system[256] = {}, spot[256] = {};
        getScreenSystem(name, system, sizeof system);
        getScreenSpotFunction(name, spot, sizeof spot);
        const std::string systemText = reportName(system);
        formatC(textBuffer_, sizeof textBuffer_, "%s  %d / %s / %s",
                text("IDS_PDFR_SCREENINFOKRVS").c_str(), frequency, systemText.c_str(), spot);
        if (type)
            *type = halftone.getHalftoneType();
        return true;
    }
    char shown[256] = {};
    if (length > 0) {
        std::string cut(name, static_cast<size_t>(length));
        // Names over 49 bytes shrink to 45 and three dots, 48 in all, which stays under the 128
        // bytes that convertPDFText reads of a plain text.
        if (cut.size() > 49)
            cut = cut.substr(0, 45) + "...";
        convertPDFText(cut.data(), static_cast<int>(cut.size()), shown, sizeof shown,
                       TextKind::Plain);
    } else {
        copyText(shown, sizeof shown, text("IDS_PDFR_UNKNOWN").c_str());
    }
    const int t = halftone.getHalftoneType();
    const std::string kind =
        text(t == 5 ? "IDS_PDFR_SCREENINFOSTDYES" : "IDS_PDFR_SCREENINFOSTDNO");
    const std::string typeText = checkedFormat(text("IDS_PDFR_HALFTONE").c_str(), {t});
    formatC(textBuffer_, sizeof textBuffer_, "%s %s (%s)", kind.c_str(), shown, typeText.c_str());
    if (type)
        *type = t;
    return false;
}

void PDFReport::describeICCProfile(char* out, size_t size, PDFCSpace& space) {
    // Emptied first, so a space of another kind, a missing stream or an early exception leaves a
    // valid empty string.
    copyText(out, size, "");
    if (space.kind() != PDFCSpace::kICCBased)
        return;
    // Inside this block the function must be left by E_RTRN_VOID, since a plain return would leave
    // the exception frame in place.
    DURING
    CosObj stream = space.getProfileStream();
    if (CosObjGetType(stream) != CosStream)
        E_RTRN_VOID;
    // A PDF stream is an indirect object, so its number and generation identify it within a
    // document: object 12, generation 0 has the key "12_0". Colour spaces that share a profile
    // therefore share one entry.
    char key[32];
    formatC(key, sizeof key, "%u_%u", static_cast<unsigned>(CosObjGetID(stream)),
            static_cast<unsigned>(CosObjGetGeneration(stream)));
    const bool cached = iccCacheActive && CosObjGetType(iccDescriptions) == CosDict;
    if (cached) {
        CosObj known = CosDictGetKeyString(iccDescriptions, key);
        if (CosObjGetType(known) == CosString) {
            pdfGetText(known, out, size);
            E_RTRN_VOID;
        }
    }
    std::vector<ASUns8> profile;
    // Zero-filled, so a profile that can't be read gives an empty description.
    char desc[257] = {};
    if (space.readProfile(profile) && !profile.empty() && profile.size() <= 0xFFFFFFFFu) {
        readICCProfileDesc(nullptr, profile.data(), static_cast<uint32_t>(profile.size()), desc,
                           nullptr);
    }
    // The description is ANSI text.
    copyReportText(out, size, reportTextOf(ansiToWide(desc)));
    // Stores the finished report text, which the lookup above returns unconverted. An empty
    // description is stored too, so an unreadable profile is not read again.
    if (cached)
        CosDictPutKeyString(iccDescriptions, key,
                            CosNewString(CosObjGetDoc(iccDescriptions), false, out,
                                         static_cast<ASTArraySize>(std::strlen(out))));
    // Exceptions end here without a sign to the caller; out keeps what it held at that point.
    HANDLER
    END_HANDLER
}

void PDFReport::describeColorSpace(char* out, size_t size, PDFCSpace& space) {
    const char* key = nullptr;
    std::string tail;
    if (space.kind() == PDFCSpace::kDeviceCMYK) {
        key = "IDS_PDFR_COLOR_DEVCMYK";
    } else if (space.kind() == PDFCSpace::kDeviceRGB) {
        key = "IDS_PDFR_COLOR_DEVRGB";
    } else if (space.kind() == PDFCSpace::kDeviceGray) {
        // isLab is asked before the switch, so a space it accepts is named Lab whatever its kind.
        key = "IDS_PDFR_COLOR_DEVGRAY";
    } else if (space.isLab()) {
        key = "IDS_PDFR_COLOR_CIELAB";
    } else {
        switch (space.kind()) {
        case PDFCSpace::kCalGray:
            key = "IDS_PDFR_COLOR_CALGRAY";
            break;
        case PDFCSpace::kCalRGB:
            key = "IDS_PDFR_COLOR_CALRGB";
            break;
        case PDFCSpace::kPattern:
            key = "IDS_PDFR_COLOR_PATTERN";
            break;
        case PDFCSpace::kSeparation:
            key = "IDS_PDFR_COLOR_SEPARATION";
            break;
        case PDFCSpace::kDeviceN:
            key = space.getNChannelProcess(nullptr, nullptr) ? "IDS_PDFR_COLOR_NCHANNEL"
                                                             : "IDS_PDFR_COLOR_DEVICEN";
            break;
        case PDFCSpace::kICCBased: {
            key = space.components() == 4   ? "IDS_PDFR_COLOR_CALCMYK2"
                  : space.isRGB()           ? "IDS_PDFR_COLOR_ICCRGB2"
                  : space.components() == 1 ? "IDS_PDFR_COLOR_ICCGRAY2"
                                            : nullptr;
            char desc[256];
            describeICCProfile(desc, sizeof desc, space);
            tail = std::string(" (") + desc + ")";
            break;
        }
        default:
            break;
        }
    }
    const std::string kind = key ? text(key) : std::string("???");
    formatC(out, size, "%s %s%s", text("IDS_PDFR_COLOR_SPACE").c_str(), kind.c_str(), tail.c_str());
}

// ---- page layout ----

bool PDFReport::setupWriter(PDFTool& report, const char* iconsFile, const char* fontFile,
                            const char* backgroundFile) {
    // Only the address is kept, so the report must outlive the writer, up to dropWriter or a new
    // set-up.
    reportTool_ = &report;
    writer_ =
        std::make_unique<PDFPageWriter>(&report, paperWidth, paperHeight, kLeftMargin, kRightMargin,
                                        kBottomMargin, kTopMargin, kFooterOffset, kHeaderOffset);
    // The texts built in this class are UTF-8, so the writer has to read them that way.
    writer_->setTextBytes(PDFPageWriter::TextBytes::UTF8, fontFile);
    // Icons are optional; without them drawMark draws coloured shapes.
    if (iconsFile && *iconsFile && FilePath(iconsFile).exists())
        writer_->loadIcons(iconsFile);
    if (fontFile && *fontFile && FilePath(fontFile).exists()) {
        if (isDBCSLanguage(language_))
            writer_->loadCJKFont(fontFile, language_);
        else if (language_ >= 9 && language_ <= 12)
            writer_->loadLanguageFont(fontFile, language_);
    } else if (language_ >= 9 && language_ <= 12) {
        // The installed font of the language still serves without the font file.
        writer_->loadLanguageFont(nullptr, language_);
    }
    if (backgroundFile && *backgroundFile && FilePath(backgroundFile).exists()) {
        // The background document is open only within this block. If it has errors or no page, the
        // report goes on without a background.
        AnyInfo messages;
        PDFTool background(FilePath(backgroundFile), &messages);
        if (!messages.hasErrors() && background.numPages() > 0)
            writer_->setBackgroundPage(background, 0);
    }
    // Chosen last, because the font of the language must be loaded first. This is the only step
    // whose failure the result reports.
    return setHeadingFont(14);
}

bool PDFReport::setBodyFont(double size) {
    return writer_ && writer_->setFont(regularFont, size, encodingName);
}

bool PDFReport::setHeadingFont(double size) {
    return writer_ && writer_->setFont(headingFont, size, encodingName);
}

int PDFReport::linesLeft() const {
    if (!writer_)
        return 0;
    // A line takes 1.2 times the font size: 120 points above the bottom margin at size 10 leave 10
    // lines. Below the margin the result is negative.
    const double v = (writer_->cursorY() - kBottomMargin) / (1.2 * fontSize);
    // The clamp keeps a huge quotient, as from a tiny font size, within the range of int before
    // the cast.
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

// Finishes the open page, starts the next and writes its margins. It ends with the body font at
// fontSize, so a heading font set before it is lost.
bool PDFReport::beginPage() {
    if (!writer_)
        return false;
    // A negative currentPage means that no page has been started, so there is nothing to finish.
    if (writer_->currentPage() >= 0 && !writer_->finishPage())
        return false;
    if (!writer_->newPage(fontSize))
        return false;
    // The margin texts are set at size 10 whatever the report's own size, which is restored below.
    bool ok = setBodyFont(10) &&
              writer_->writeColumns(nullptr, nullptr, nullptr, PDFPageWriter::Margin::Top, 0.25);
    char left[64], centre[32];
    formatC(left, sizeof left, "Tovanex PDF Report %s", kVersion);
    // currentPage counts from 0, so the first page is numbered 1.
    formatC(centre, sizeof centre, "- %d -", writer_->currentPage() + 1);
    ok =
        ok && writer_->writeColumns(left, centre, reportDate_, PDFPageWriter::Margin::Bottom, 0.25);
    if (fontSize != 10)
        ok = ok && setBodyFont(fontSize);
    // Done on the first page only, and not before newPage, as the mark is stored in a page.
    if (ok && writer_->currentPage() == 0 && reportTool_)
        ok = markReportDocument(*reportTool_);
    return ok;
}

bool PDFReport::iconsUsable() const {
    // All three must be there; if one is missing, marks 1 to 4 are drawn as circles.
    return writer_ && writer_->hasIcon(0) && writer_->hasIcon(1) && writer_->hasIcon(2);
}

const double* PDFReport::markColor(int mark) const {
    switch (mark) {
    case kMarkFixed:
        return fixedColor;
    case kMarkInfo:
        return infoColor;
    case kMarkWarning:
        return warningColor;
    case kMarkError:
        return errorColor;
    default:
        return nullptr;
    }
}

// Draws what stands before a line: an icon or circle for marks 1 to 4, a square or triangle for
// higher ones in the caller's colour.
bool PDFReport::drawMark(int mark, const double* color) {
    const double s = 0.75 * fontSize;
    if (mark >= 1 && mark <= 4 && iconsUsable()) {
        switch (mark) {
        case kMarkFixed:
            return writer_->drawIcon3(s);
        case kMarkInfo:
            return writer_->drawIcon0(s);
        case kMarkWarning:
            return writer_->drawIcon1(s);
        default:
            return writer_->drawIcon2(s);
        }
    }
    // Marks 1 to 4 have fixed colours, which replace the caller's.
    if (mark >= 1 && mark <= 4)
        color = markColor(mark);
    // No mark or no colour is a success that draws nothing.
    if (mark <= 0 || !color)
        return true;
    bool ok = writer_->setFillCMYK(color);
    if (mark <= 4)
        ok = ok && writer_->drawCircle(s);
    else if (mark == kMarkSquare || mark == 6)
        ok = ok && writer_->drawBullet(s);
    else
        ok = ok && writer_->drawTriangle(s);
    // The fill is reset first in the expression, so it happens even when drawing failed; otherwise
    // the text after the mark would take its colour.
    return writer_->setFillGray(0) && ok;
}

// Writes one line or cell. With tab >= 0 the line stays open at that tab for the next call;
// otherwise the text wraps as needed and the line is closed. The width is measured in the font set
// at the time of the call.
bool PDFReport::writeLine(const char* lineText, int mark, const double* color, int tab, int cut,
                          double* lineRect) {
    if (!writer_)
        return false;
    std::string textCopy = lineText ? lineText : "";
    const double textWidth = paperWidth - kLeftMargin - kRightMargin;
    const double w = writer_->textWidth(textCopy.c_str(), static_cast<int>(textCopy.size()));
    // An estimate of the lines needed, at 95% of the text width: with 500 points, a text of 400
    // needs 1 line and one of 1000 needs 3 (998 / 475 = 2.1, plus 1). It is made before the text
    // is cut.
    const int lines = static_cast<int>((w - 2) / (0.95 * textWidth)) + 1;
    bool ok = true;
    if (writer_->currentPage() < 0 || linesLeft() < lines)
        ok = beginPage();
    // Taken after beginPage, which may have moved the cursor to a new page, and before the mark,
    // so the rectangle includes it. The right edge is set once the text is written.
    if (lineRect) {
        lineRect[0] = lineRect[2] = writer_->cursorX();
        lineRect[1] = writer_->cursorY();
        lineRect[3] = writer_->cursorY() + 0.8 * writer_->fontSize();
    }
    ok = ok && drawMark(mark, color);
    // Cut by characters, so a character of several bytes is never split.
    if ((tab >= 0 || mark == 0) && cut >= 0) {
        const std::wstring wide = wideOfReportText(textCopy);
        // A text one or two characters over the limit stays whole, as three dots would make it no
        // shorter. With cut 90, 92 characters stay and 93 become 90 and the dots.
        if (static_cast<int>(wide.size()) > cut + 2)
            textCopy = reportTextOf(std::wstring_view(wide).substr(0, static_cast<size_t>(cut))) +
                       "...";
    }
    if (!ok)
        return false;
    if (tab >= 0) {
        if (!textCopy.empty())
            ok = writer_->showText(textCopy.c_str(), 0, static_cast<int>(textCopy.size()));
        return ok && writer_->tabTo(tab);
    }
    if (lines <= 1 || textCopy.empty()) {
        if (!textCopy.empty())
            ok = writer_->showText(textCopy.c_str(), 0, static_cast<int>(textCopy.size()));
        if (lineRect)
            lineRect[2] = writer_->cursorX();
        writer_->newLine();
        return ok;
    }
    // Wrapping: pieces that fit, broken after a blank, comma or semicolon.
    const double usable = 0.95 * textWidth + 2;
    size_t start = 0;
    bool first = true;
    while (ok && start < textCopy.size()) {
        size_t end = textCopy.size();
        const char* rest = textCopy.c_str() + start;
        if (writer_->textWidth(rest, static_cast<int>(end - start)) > usable) {
            size_t cutAt = 0;
            // Searching back from the end finds the longest piece that fits. The break character
            // stays at the end of its piece, and the width is measured only at such characters.
            for (size_t i = end; i > start + 1; --i) {
                const char c = textCopy[i - 1];
                if ((c == ' ' || c == ',' || c == ';') &&
                    writer_->textWidth(rest, static_cast<int>(i - start)) <= usable) {
                    cutAt = i;
                    break;
                }
            }
            // Without a fitting break, end stays at the end of the text and the rest is written as
            // one piece.
            if (cutAt > start)
                end = cutAt;
        }
        // The line is ended before the room is checked, so linesLeft counts from the new position.
        // Continued lines are indented to tab 1.
        if (!first) {
            writer_->newLine();
            if (linesLeft() < 1)
                ok = beginPage();
            ok = ok && writer_->tabTo(1);
        }
        ok = ok && writer_->showText(rest, 0, static_cast<int>(end - start));
        // The rectangle covers only the first line of a wrapped text.
        if (first && lineRect)
            lineRect[2] = writer_->cursorX();
        first = false;
        start = end;
    }
    writer_->newLine();
    return ok;
}

// The steps run in this order and stop at the first failure. Room on the page is not checked here,
// so the caller needs an open page with space for the heading.
bool PDFReport::writeHeading(const char* heading, double size) {
    return setHeadingFont(size) && writer_->showText(heading, 1, 0) && setBodyFont(fontSize);
}

bool PDFReport::writeBoxSizes(PDFTool& doc, int pageCount, const char* box, const char* labelKey) {
    struct Group {
        double w, h;
    };
    std::vector<Group> groups;
    for (int i = 0; i < pageCount; ++i) {
        double r[4] = {0, 0, 0, 0};
        doc.getShownPageBox(i, box, r);
        const double w = r[2] - r[0], h = r[3] - r[1];
        // A page is compared with the size that opened the latest group, allowing 0.1 point per
        // side. Only neighbours are joined, so sizes A, A, B, A give three entries.
        if (groups.empty() || std::fabs(groups.back().w - w) > 0.1 ||
            std::fabs(groups.back().h - h) > 0.1)
            groups.push_back({w, h});
    }
    // Tab 5 keeps the line open, so the first sizes follow the label on the same line.
    bool ok = writeLine(text(labelKey).c_str(), 0, nullptr, 5, 90, nullptr);
    std::string line;
    for (size_t i = 0; ok && i < groups.size(); ++i) {
        char size[96];
        formatSize(groups[i].w, groups[i].h, size, sizeof size);
        if (!line.empty())
            line += " / ";
        line += size;
        // Three sizes go on a line: five groups give a line of three and a line of two. The empty
        // cell written in between moves the second line to the same tab as the first.
        if (i % 3 == 2 || i + 1 == groups.size()) {
            ok = writeLine(line.c_str(), 0, nullptr, -1, 1024, nullptr);
            line.clear();
            if (ok && i + 1 < groups.size())
                ok = writeLine("", 0, nullptr, 5, 90, nullptr);
        }
    }
    return ok;
}

std::string PDFReport::reportName(const char* name) const {
    std::string out = name ? name : "";
    // A UTF-8 (or plain) name is report text as it stands; another is read in the ANSI code
    // page, or in MacRoman when its bytes look so.
    const bool plain = std::all_of(out.begin(), out.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 32 && u <= 127;
    });
    if (plain || isValidUTF8(out.c_str(), out.size()))
        return out;
    // Converted in place, one byte for one byte, so the ANSI reading below serves both cases.
    if (looksLikeMacRoman(out.c_str(), out.size()))
        macRomanToAnsi(out.c_str(), out.data(), out.size());
    return reportTextOf(ansiToWide(out));
}

// Embeds font files for the standard fonts the report uses and returns how many were embedded.
// Fonts without a known file, or whose embedding fails, are passed over and not counted.
int embedStandardReportFonts(PDFTool& report) {
    int embedded = 0;
    report.hostFrame([&] {
        for (int32_t p = 0; p < report.numPages(); ++p) {
            PageHolder page(report.getPDDoc(), p);
            // The set is made anew for each page, so each font's embedded state is read after the
            // earlier pages have been changed.
            PDFFontSet fonts(20);
            fonts.readPage(page.get(), {});
            // A font shared with an earlier page reads as embedded here.
            for (int i = 0; i < fonts.count(); ++i) {
                PDFFont& font = *fonts.font(i);
                if (!font.valid || font.embedded || !font.baseName || !font.isStandardFont())
                    continue;
                const char* file = standardFontFile(font.baseName.get());
                if (file && font.embedFontFile((standardFontFolder() + "/" + file).c_str()))
                    ++embedded;
            }
        }
    });
    return embedded;
}
