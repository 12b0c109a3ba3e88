// The compare report: rendering and measuring a page pair, the difference areas, and the report
// pages with their links, outline entry and stored settings.
#include "tools/report/compare_report.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/c_locale.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/sep_raster.h"
#include "tools/report/pdf_report.h"
#include "tools/report/report_text.h"

namespace {

// One comparison strength. The thresholds lie on the 0 to 255 scale of the difference raster: 51
// is 20 percent of 255, and 94 is 37 percent (94.35). The two minima go to DiffRegion::fromRaster
// with the matching range. From the first row to the last the thresholds fall and the minima do
// not rise, so a higher strength reports smaller differences. The index of a row is the strength
// that is stored and copied.
struct CompareStrengthRow {
    const char* nameKey;
    int warning;
    int error;
    int minWarning;
    int minError;
};

// Thresholds are the row's percent of 255, rounded.
constexpr CompareStrengthRow kCompareStrengths[5] = {
    {"IDF_PDFR_COMPARE_MIN", 51, 94, 5, 3}, {"IDF_PDFR_COMPARE_LOW", 43, 87, 4, 2},
    {"IDF_PDFR_COMPARE_MED", 36, 79, 4, 2}, {"IDF_PDFR_COMPARE_HGH", 28, 71, 4, 2},
    {"IDF_PDFR_COMPARE_MAX", 20, 64, 3, 1},
};

const double kCompareRed[3] = {1, 0, 0};
const double kCompareOrange[3] = {1, 0.4, 0};
const double kCompareGreen[3] = {0, 1, 0};
// Warnings have two colours: this one frames their areas, and kCompareOrange marks the outline
// entry.
const double kCompareWarningFrame[3] = {1, 0.8, 0};

// Moves a coordinate in points to the nearest whole pixel: 100 at 150 dpi is 208.33 pixels, so
// 208, which is 99.84 points. Halves go away from zero on both sides, so negative box corners
// round like positive ones. The resolution has to be above zero; comparePages checks that first.
double compareSnap(double c, double resolution) {
    const double v = c * resolution / 72;
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    return r * 72 / resolution;
}

// 16.16 fixed point, clamped as the stored form allows.
CosObj compareFixed(CosDoc cos, double v) {
    // The format has 16 bits for the signed integer part, so a value such as 40000 would not fit.
    v = std::clamp(v, -32767.0, 32767.0);
    return CosNewFixed(cos, false, DoubleToFixed(v));
}

CosObj compareBoxArray(CosDoc cos, const double box[4]) {
    CosObj a = CosNewArray(cos, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(a, i, pdfNewNumber(cos, box[i]));
    return a;
}

// Saves the process's character-type locale and puts it back.
class CharTypeLocaleKept {
public:
    CharTypeLocaleKept() {
        // The returned string belongs to the C library and may be overwritten by the next
        // setlocale, so it is copied.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        saved_ = current ? current : "C";
    }
    ~CharTypeLocaleKept() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    CharTypeLocaleKept(const CharTypeLocaleKept&) = delete;
    CharTypeLocaleKept& operator=(const CharTypeLocaleKept&) = delete;

private:
    std::string saved_;
};

// Undoes the temporary changes made to a page for its rendering on every exit.
class CompareRenderChanges {
public:
    CompareRenderChanges(PDFTool& doc, int32_t page) : doc_(doc), page_(page) {}
    // Undone in the reverse order of renderPage's hide and save. Each step depends on its own
    // flag, so a change that did not take place is not undone.
    ~CompareRenderChanges() {
        if (saved_)
            doc_.restoreContentsAndResources(page_, PageViews::Kept);
        if (hidden_)
            doc_.restorePDFXInfo();
    }
    // A copy would restore the same page a second time.
    CompareRenderChanges(const CompareRenderChanges&) = delete;
    CompareRenderChanges& operator=(const CompareRenderChanges&) = delete;
    void hide() { hidden_ = doc_.hidePDFXInfo(); }
    void save() { saved_ = doc_.saveContentsAndResources(page_, PDFTool::PageResources::Saved); }
    bool saved() const { return saved_; }

private:
    PDFTool& doc_;
    int32_t page_;
    bool hidden_ = false;
    bool saved_ = false;
};

void compareSetProgress(AnyProgress* progress, int value) {
    if (progress)
        progress->setProgress(value);
}

} // namespace

// ---- shared report helpers ----

bool isLanguageFontLanguage(int language) {
    return language >= 9 && language <= 12;
}

// Returns null for a missing path and for a table that does not load; ReportPen::loadTable turns
// that into a false result. The caller owns the table.
std::unique_ptr<FPStringTable> loadReportTable(int language, const char* tablePath) {
    if (!tablePath || !*tablePath)
        return nullptr;
    auto table = std::make_unique<FPStringTable>();
    bool loaded = false;
    {
        // Covers the load alone, so a character-type locale changed during it is back before the
        // conversion is set and the table handed out.
        CharTypeLocaleKept kept;
        loaded = table->Load(tablePath, language);
    }
    if (!loaded)
        return nullptr;
    table->convertProc = reportTextConversion;
    return table;
}

std::unique_ptr<PDFPageWriter> createReportWriter(PDFTool& report, int language, bool a4,
                                                  const char* cjkFontFile,
                                                  const char* backgroundFile,
                                                  const char* iconsFile) {
    auto inResources = [&](const char* name) {
        // With no resource folder set, the separator is left out and the bare file name remains,
        // instead of a path from the root.
        FilePath p = report.getResourceFolder();
        if (!p.empty())
            p.addSeparator();
        p.append(name);
        return p;
    };
    FilePath cjk = cjkFontFile && *cjkFontFile ? FilePath(cjkFontFile) : inResources("CJKFonts.pdf");
    FilePath icons = iconsFile && *iconsFile ? FilePath(iconsFile) : inResources("Icons.pdf");
    FilePath background;
    // A background named by the caller is taken as it is, with no fallback if it does not exist.
    // Otherwise UserReport.pdf goes before Report.pdf.
    if (backgroundFile && *backgroundFile) {
        background = FilePath(backgroundFile);
    } else {
        background = inResources("UserReport.pdf");
        if (!background.exists())
            background = inResources("Report.pdf");
    }
    AnyInfo* info = report.getInfo();
    // The count marks where the set-up's own messages begin; they are removed at the end.
    // ReportPen::open tests the same list for errors, so without this a font or icon file that
    // fails to load would stop the whole report.
    const int before = info ? info->count() : 0;
    // The page sizes in points, A4 or 612 x 792. addOverviewLinks repeats these numbers for its
    // link targets, so both places have to change together.
    auto writer = std::make_unique<PDFPageWriter>(&report, a4 ? 595.275 : 612, a4 ? 841.89 : 792,
                                                  50, 50, 50, 85, 36, 62);
    // The report's texts are UTF-8 (loadReportTable): a letter its font lacks comes from the
    // font file's fallback fonts.
    writer->setTextBytes(PDFPageWriter::TextBytes::UTF8,
                         cjk.exists() ? cjk.getUtf8().c_str() : nullptr);
    // These languages load their font only from an existing file, while the language font below is
    // requested in either case, with null when there is no file.
    if (language >= 5 && language <= 7 && cjk.exists())
        writer->loadCJKFont(cjk.getUtf8().c_str(), language);
    if (isLanguageFontLanguage(language))
        writer->loadLanguageFont(cjk.exists() ? cjk.getUtf8().c_str() : nullptr, language);
    if (background.exists()) {
        // A message list of its own keeps errors in the background file out of the report's list;
        // such a file is just not used.
        AnyInfo messages;
        PDFTool source(background, &messages);
        const int32_t n = source.numPages();
        // Takes the second page if there is one: a file of 1 page gives index 0, a file of 3 pages
        // gives index 1.
        if (!messages.hasErrors() && n > 0)
            writer->setBackgroundPage(source, std::min<int32_t>(1, n - 1));
    }
    if (icons.exists())
        writer->loadIcons(icons.getUtf8().c_str());
    // Only what the set-up itself reported goes; earlier messages of the list stay.
    while (info && info->count() > before)
        info->removeLast();
    return writer;
}

// Divides the free area between the cursor and the lower margin into three equal slots, side by
// side or stacked. The window's proportions decide the arrangement only; the slots themselves
// follow from the free area. Returns false, with the rectangles untouched, when the window or the
// remaining area is empty.
bool layoutThreeImages(PDFPageWriter& writer, const double window[4], double r1[4], double r2[4],
                       double r3[4]) {
    const double gap = 28.34645;
    const double x0 = writer.leftLimit();
    const double x1 = writer.rightLimit();
    const double y0 = writer.bottomLimit() + 2;
    // The gap under the cursor leaves room for the labels, which reportPictureLabel sets 6 points
    // above a picture.
    const double y1 = writer.cursorY() - gap;
    const double ww = window[2] - window[0], wh = window[3] - window[1];
    const double w = x1 - x0 - 2 * gap, h = y1 - y0 - 2 * gap;
    // Written as negated comparisons so that a size that is not a number is refused too.
    if (!(ww > 0) || !(wh > 0) || !(w > 0) || !(h > 0))
        return false;
    double* out[3] = {r1, r2, r3};
    // Takes the arrangement with the larger scale. With w 450 and h 600, a window of 100 x 200
    // gives 1.5 against 1 and goes side by side; a window of 200 x 100 gives 0.75 against 2 and is
    // stacked.
    if (w / (3 * ww) >= h / (3 * wh)) {
        const double pw = w / 3;
        for (int i = 0; i < 3; ++i) {
            out[i][0] = x0 + i * (pw + gap);
            out[i][2] = out[i][0] + pw;
            out[i][1] = y0;
            out[i][3] = y1;
        }
    } else {
        const double ph = h / 3;
        for (int i = 0; i < 3; ++i) {
            // Stacked slots are counted down from the top, since y grows upward on the page.
            out[i][3] = y1 - i * (ph + gap);
            out[i][1] = out[i][3] - ph;
            out[i][0] = x0;
            out[i][2] = x1;
        }
    }
    return true;
}

// The index order has to match reportLengthFactor; an index outside the table gives an empty text
// there and a factor of 1.
const char* reportLengthUnitText(int unit) {
    static const char* const kUnits[5] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? kUnits[unit] : "";
}

// Multiplies a length in points into the unit: 72 points times 25.4 / 72 are 25.4 mm. Points (2)
// have no case of their own and take the default of 1.
double reportLengthFactor(int unit) {
    switch (unit) {
    case 0:
        return 25.4 / 72;
    case 1:
        return 2.54 / 72;
    case 3:
        return 1.0 / 72;
    case 4:
        return 25400.0 / 72;
    default:
        return 1;
    }
}

// The name serves as the key for the box lookup and as the stored setting. Kinds below 0 count as
// MediaBox and above 4 as ArtBox; reportBoxTextKey uses the same order and the same limits.
const char* reportBoxName(int boxKind) {
    static const char* const kBoxes[5] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    return kBoxes[std::clamp(boxKind, 0, 4)];
}

const char* reportBoxTextKey(int boxKind) {
    static const char* const kKeys[5] = {"IDS_PDFR_MEDIABOX", "IDS_PDFR_CROPBOX",
                                         "IDS_PDFR_BLEEDBOX", "IDS_PDFR_TRIMBOX",
                                         "IDS_PDFR_ARTBOX"};
    return kKeys[std::clamp(boxKind, 0, 4)];
}

std::string reportDocumentPath(PDFTool& doc) {
    FilePath path;
    if (!doc.getPath(path) || path.empty())
        return std::string();
    // For an existing file the network form of the path is preferred, as it names the share and
    // not a drive letter of this machine. A missing file, or one without such a form, gives its
    // plain path.
    if (path.exists()) {
        const std::string unc = path.getUNCPath();
        if (!unc.empty())
            return unc;
    }
    return path.getUtf8();
}

std::string reportDocumentLine(int language, PDFTool& doc, int number, int32_t page) {
    FilePath path;
    doc.getPath(path);
    const std::string shown = reportNarrowText(language, path.abbreviate(120));
    // The 64 extra bytes cover the fixed characters, two integers of up to 11 characters each and
    // the closing zero, so the path is not cut here.
    std::vector<char> buf(shown.size() + 64);
    formatC(buf.data(), buf.size(), "[ %d ] %s - %d", number, shown.c_str(), page + 1);
    return buf.data();
}

void reportPutPath(CosDoc cos, CosObj dict, const char* key, const std::string& path) {
    if (!path.empty())
        pdfDictPut(dict, key, cosnames::newString(cos, path));
}

// Writes a group of settings under the given key into the first page's dictionary, so the report
// needs its first page before this runs. The callback fills the inner dictionary, which is then
// attached. A failing host frame is the one way to a false result.
bool reportStoreSettings(PDFTool& report, const char* key, int entries,
                         const std::function<void(CosDoc cos, CosObj dict)>& fill) {
    bool ok = true;
    if (!report.hostFrame([&] {
            CosDoc cos = report.getCosDoc();
            PageHolder page(report.getPDDoc(), 0);
            CosObj tools = CosNewDict(cos, true, 2);
            CosObj dict = CosNewDict(cos, false, entries);
            fill(cos, dict);
            pdfDictPut(tools, key, dict);
            pdfDictPut(page.obj(), "KRVS_Tools", tools);
        }))
        ok = false;
    return ok;
}

// Maps a rectangle from box coordinates to a place on the report page, each axis with its own
// scale. With a box from 0 to 100 and a place from 50 to 250, an area from 10 to 20 lands at 70 to
// 90. The box must have a width and a height, since both are divisors.
void reportMapRect(const double area[4], const double box[4], const double place[4],
                   double out[4]) {
    const double sx = (place[2] - place[0]) / (box[2] - box[0]);
    const double sy = (place[3] - place[1]) / (box[3] - box[1]);
    out[0] = place[0] + (area[0] - box[0]) * sx;
    out[2] = place[0] + (area[2] - box[0]) * sx;
    out[1] = place[1] + (area[1] - box[1]) * sy;
    out[3] = place[1] + (area[3] - box[1]) * sy;
}

bool reportFramePicture(PDFPageWriter& w, const double r[4], double lineWidth) {
    return w.strokeRect(r[0] - 0.5, r[1] - 0.5, r[2] - r[0] + 1, r[3] - r[1] + 1, lineWidth);
}

bool reportPictureLabel(PDFPageWriter& w, const double place[4], const std::string& text) {
    return w.moveTo(place[0], place[3] + 6) && w.showText(text.c_str(), 0, 0) && w.endText();
}

// Chooses the part of the page a detail picture shows: the area, two pixels more on each side, at
// least 28.346 points (1 cm) along the larger side, cut to the box. An area of 10 x 4 with pixels
// of 0.5 becomes 12 x 6 and then 28.346 x 22.346.
void reportDetailWindow(const double area[4], const double box[4], double px, double py,
                        double out[4]) {
    out[0] = area[0] - 2 * px;
    out[1] = area[1] - 2 * py;
    out[2] = area[2] + 2 * px;
    out[3] = area[3] + 2 * py;
    const double larger = std::max(out[2] - out[0], out[3] - out[1]);
    if (larger < 28.346) {
        // Both axes grow by the same amount, which keeps the area in the middle until the cut
        // below moves an edge.
        const double grow = (28.346 - larger) / 2;
        out[0] -= grow;
        out[1] -= grow;
        out[2] += grow;
        out[3] += grow;
    }
    out[0] = std::max(out[0], box[0]);
    out[1] = std::max(out[1], box[1]);
    out[2] = std::min(out[2], box[2]);
    out[3] = std::min(out[3], box[3]);
}

bool reportStartPage(PDFPageWriter& w, const char* font, const char* encoding, const char* title,
                     const char* date) {
    // Finishes the page before, if there is one; the last page of a report is therefore left for
    // the caller to finish.
    if (w.currentPage() >= 0 && !w.finishPage())
        return false;
    if (!w.newPage(12))
        return false;
    char centre[32];
    // currentPage is a zero-based index and already names the page just begun.
    formatC(centre, sizeof centre, "- %d -", w.currentPage() + 1);
    return w.setFont(font, 11, encoding) &&
           w.writeColumns(nullptr, nullptr, nullptr, PDFPageWriter::Margin::Top, 0.25) &&
           w.setFont(font, 10, encoding) &&
           w.writeColumns(title, centre, date, PDFPageWriter::Margin::Bottom, 0.25);
}

ReportPen::ReportPen() = default;
ReportPen::~ReportPen() = default;

// Prepares all that the report's text needs except the string table. The pen keeps pointers to the
// report and the options, so both have to outlive it.
bool ReportPen::open(PDFTool& into, const ReportFileOptions& with) {
    report = &into;
    options = &with;
    selectReportFont(with.language, encoding, font, emphasis);
    formatDateTime(with.language, date, sizeof date);
    writer = createReportWriter(into, with.language, with.a4, with.cjkFontFile.c_str(),
                                with.backgroundFile.c_str(), with.iconsFile.c_str());
    // The writer's set-up has removed its own messages by now, so an error found here was in the
    // list before it.
    return writer && !(into.getInfo() && into.getInfo()->hasErrors());
}

// Needs the options that open stores, and has to succeed before text is called, which uses the
// table without a test.
bool ReportPen::loadTable() {
    table = loadReportTable(options->language, options->tablePath.c_str());
    return table != nullptr;
}

std::string ReportPen::text(const char* key) {
    return table->GetString(key);
}

bool ReportPen::line(const std::string& shown) {
    return writer->showText(shown.c_str(), 1, 0);
}

bool reportStartSettingsPage(PDFPageWriter& writer, const char* font, const char* encoding,
                             const char* title, const char* date,
                             const std::function<bool()>& store) {
    if (!reportStartPage(writer, font, encoding, title, date))
        return false;
    // The settings go to the document's first page, so later pages skip the store, and so does a
    // report appended to a document that already has pages.
    return writer.currentPage() != 0 || store();
}

std::u16string reportOutlineTitle(FPStringTable& table, const char* key, int number) {
    const std::wstring fmt = table.GetWString(key, FPStringTable::Format::WideArgs);
    wchar_t buf[129];
    // swprintf gives a negative result when the title does not fit into 129 characters or cannot
    // be formatted; the outline entry then gets an empty title, not a partly filled buffer.
    if (std::swprintf(buf, 129, fmt.c_str(), number) < 0)
        buf[0] = 0;
    buf[128] = 0;
    return wideToUtf16(buf);
}

// The language takes no part in the conversion: the same text gives the same bytes for every
// language.
std::string reportNarrowText(int, const std::wstring& wide) {
    return reportTextOf(wide);
}

// ---- the comparison ----

CompareJob::CompareJob() = default;
CompareJob::~CompareJob() = default;

// Sets up a job's settings from outside values. The box kind and the strength are clamped; the
// resolution is taken as it is and checked when a comparison starts.
void CompareJob::init(int strength, int boxKind, double resolution, IgnoredInks ignored) {
    boxKind_ = std::clamp(boxKind, 0, 4);
    resolution_ = resolution;
    ignoreTransparent_ = ignored.transparent;
    ignoreDieline_ = ignored.dielines;
    keepOutputIntent_ = false;
    setStrength(strength);
}

// Replaces both thresholds by those of the row, so setThresholds has to come after this to have an
// effect.
void CompareJob::setStrength(int strength) {
    // A stored strength outside the table would index past it.
    strength_ = std::clamp(strength, 0, 4);
    warningThreshold_ = kCompareStrengths[strength_].warning;
    errorThreshold_ = kCompareStrengths[strength_].error;
}

// Changes the two limits only; the minimum counts used by findDifferenceAreas still come from the
// strength's row.
void CompareJob::setThresholds(int warning, int error) {
    warningThreshold_ = std::clamp(warning, 0, 255);
    errorThreshold_ = std::clamp(error, 0, 255);
}

// Drops what a run produced and keeps the settings and the page pair.
void CompareJob::clearResults() {
    raster1_.reset();
    raster2_.reset();
    difference_.reset();
    picture1_.reset();
    picture2_.reset();
    warnings_.clear();
    errors_.clear();
}

void CompareJob::copySettings(const CompareJob& settings) {
    // A job may be handed its own settings; then there is nothing to copy and the old results are
    // still cleared.
    if (&settings != this) {
        boxKind_ = settings.boxKind_;
        resolution_ = settings.resolution_;
        ignoreTransparent_ = settings.ignoreTransparent_;
        ignoreDieline_ = settings.ignoreDieline_;
        keepOutputIntent_ = settings.keepOutputIntent_;
        pressProfile_ = settings.pressProfile_;
        // Has to stand before the two thresholds are copied, because it overwrites them with the
        // table's values.
        setStrength(settings.strength_);
        // Thresholds set apart from the strength (a result file's report) travel too.
        warningThreshold_ = settings.warningThreshold_;
        errorThreshold_ = settings.errorThreshold_;
    }
    clearResults();
}

// Renders one page area to a raster, with the inks to be ignored left out. The document is changed
// for the rendering and put back before the function returns. Null means that nothing was
// rendered.
std::unique_ptr<SepRaster> CompareJob::renderPage(PDFTool& doc, int32_t page, const double box[4],
                                                  const SColTable* lookup) {
    SColTable inks;
    bool ignoring = false;
    // The ink table is built only if something can depend on it: a lookup with settings of its
    // own, or one of the two ignore options.
    if (lookup || ignoreTransparent_ || ignoreDieline_) {
        if (lookup)
            inks.addProcessColors();
        doc.fillColorTable(&inks, page, page, InkOutput::Own);
        doc.adaptInks(&inks, page, page);
        for (int i = 0; i < inks.getCount(); ++i) {
            SColor* ink = inks.at(i);
            if (!ink)
                continue;
            if (lookup && ink->getName()) {
                // What the lookup knows of an ink replaces what the page says. This comes before
                // the test below, so an ink that the lookup calls a dieline is ignored as one.
                if (const SColor* known = lookup->find(ink->getName())) {
                    ink->setType(known->getType());
                    ink->setOutput(known->getOutput());
                }
            }
            if ((ink->getType() == kColorTransparent && ignoreTransparent_) ||
                (ink->getType() == kColorDieline && ignoreDieline_))
                ink->setOutput(kOutputIgnore);
            // Also true for an ink that the lookup itself sets to be ignored, even with both
            // options off.
            ignoring = ignoring || ink->getOutput() == kOutputIgnore;
        }
    }
    std::unique_ptr<SepRaster> raster;
    {
        // Every change below is undone when the guard goes, whatever way the rendering ends.
        CompareRenderChanges changes(doc, page);
        if (!keepOutputIntent_)
            changes.hide();
        changes.save();
        // The page is changed only after its contents and resources have been saved, since the
        // guard could not restore it otherwise.
        if (changes.saved()) {
            doc.addResetExtGState(page);
            if (ignoring)
                doc.addFullPageCoating(page, &inks, PageViews::Kept);
        }
        // Renders in 3 channels, or in 4 when a press profile is set. This happens inside the
        // block because the guard's end takes the changes away again.
        raster = std::make_unique<SepRaster>(doc, page, pressProfile_.empty() ? 3 : 4, box,
                                             resolution_, SepRaster::kRenderSmooth);
    }
    if (raster->empty())
        raster.reset();
    return raster;
}

// Compares two whole pages: settles on two areas of equal size, renders them, turns both into Lab,
// and collects the areas in which they differ. True means that a difference raster exists, which
// also holds for equal pages with no areas. False covers unusable boxes, an abort, and a failed
// rendering or conversion.
bool CompareJob::comparePages(PDFTool& doc1, int32_t page1, PDFTool& doc2, int32_t page2,
                              const CompareJob& settings, const char* labProfile,
                              const SColTable* lookup, SColTable* lookupInks,
                              AnyProgress* progress, AnyAbort* abort) {
    (void)lookupInks;
    // Comes first, because the box kind and the resolution used below arrive with the settings.
    takePages(settings, doc1, page1, doc2, page2);
    // A page without the chosen box is compared over the box it falls back to (CropBox, then
    // MediaBox), as the compare window shows it.
    double b1[4], b2[4];
    doc1.getShownPageBox(page1, reportBoxName(boxKind_), b1);
    doc2.getShownPageBox(page2, reportBoxName(boxKind_), b2);
    if (!(resolution_ > 0) || !(b1[2] > b1[0]) || !(b1[3] > b1[1]) || !(b2[2] > b2[0]) ||
        !(b2[3] > b2[1]))
        return false;
    for (int i = 0; i < 4; ++i) {
        // Whole-pixel edges keep the two areas on the same grid, so equal sizes in points also
        // mean equal sizes in pixels.
        b1[i] = compareSnap(b1[i], resolution_);
        b2[i] = compareSnap(b2[i], resolution_);
    }
    // Kept before b1 is fitted to the second page, because the overview's labels give the size of
    // the full page boxes.
    std::copy(b1, b1 + 4, pageBox1_);
    std::copy(b2, b2 + 4, pageBox2_);
    // Half a point of tolerance lets boxes that differ by rounding count as contained.
    const bool contains = b1[0] <= b2[0] + 0.5 && b1[1] <= b2[1] + 0.5 &&
                          b1[2] >= b2[2] - 0.5 && b1[3] >= b2[3] - 0.5;
    // Both ways give the first area the size of the second. A box of 0 0 600 800 around one of 50
    // 50 550 750 is compared at 50 50 550 750. A box of 0 0 400 600 against 10 10 610 810 does not
    // contain it, so it keeps its lower-left corner and becomes 0 0 600 800.
    if (contains) {
        std::copy(b2, b2 + 4, b1);
    } else {
        b1[2] = b1[0] + (b2[2] - b2[0]);
        b1[3] = b1[1] + (b2[3] - b2[1]);
    }
    if (!renderPages(b1, b2, lookup, progress, abort) || !raster1_ || !raster2_)
        return false;
    // The copies are taken while the rasters still have their printing colours; the report shows
    // them in place of the Lab data.
    keepPictures();
    // A CMYK rendering is judged as the press profile prints it: a rich black differs from a
    // black, a spot's tint through its alternate's CMYK.
    const char* through = pressProfile_.empty() ? labProfile : pressProfile_.c_str();
    const bool lab = raster1_->convertToLab(through, 0) && raster2_->convertToLab(through, 0);
    compareSetProgress(progress, 83);
    if (lab) {
        // If either conversion failed, difference_ stays null from the clearing in takePages, and
        // the result is false.
        difference_ =
            std::make_unique<SepRaster>(*raster1_, *raster2_, SepRaster::ShiftForgiven{});
        if (difference_->empty())
            difference_.reset();
        else
            findDifferenceAreas();
    }
    compareSetProgress(progress, 100);
    return difference_ != nullptr;
}

// Compares one given rectangle with a difference raster that the caller has already computed, so
// there is no Lab conversion here. Both pages are rendered over the same rectangle for the
// report's pictures. Without difference data the pages are still rendered, but the result is
// false.
bool CompareJob::compareRegion(PDFTool& doc1, int32_t page1, PDFTool& doc2, int32_t page2,
                               const CompareJob& settings, int width, int height,
                               const uint8_t* difference, const double rect[4],
                               const SColTable* lookup, SColTable* lookupInks,
                               AnyProgress* progress, AnyAbort* abort) {
    (void)lookupInks;
    takePages(settings, doc1, page1, doc2, page2);
    if (!rect || !(resolution_ > 0))
        return false;
    std::copy(rect, rect + 4, pageBox1_);
    std::copy(rect, rect + 4, pageBox2_);
    if (!renderPages(rect, rect, lookup, progress, abort))
        return false;
    keepPictures();
    if (difference && width > 0 && height > 0) {
        // The caller's pixels are laid over the rectangle, which gives the areas found in them
        // page coordinates.
        difference_ = std::make_unique<SepRaster>(width, height, difference, rect, nullptr);
        if (difference_->empty())
            difference_.reset();
    }
    if (raster1_ && raster2_ && difference_)
        findDifferenceAreas();
    compareSetProgress(progress, 100);
    return raster1_ && raster2_ && difference_;
}

// Copies the settings, which also clears the last results, and notes the page pair. The documents
// are not owned: they have to stay open until the report has been written.
void CompareJob::takePages(const CompareJob& settings, PDFTool& doc1, int32_t page1, PDFTool& doc2,
                           int32_t page2) {
    copySettings(settings);
    doc1_ = &doc1;
    page1_ = page1;
    doc2_ = &doc2;
    page2_ = page2;
}

// A false result means an abort. A page that could not be rendered leaves its raster null instead,
// which both callers test for themselves.
bool CompareJob::renderPages(const double box1[4], const double box2[4], const SColTable* lookup,
                             AnyProgress* progress, AnyAbort* abort) {
    raster1_ = renderPage(*doc1_, page1_, box1, lookup);
    compareSetProgress(progress, 33);
    if (isAborted(abort))
        return false;
    raster2_ = renderPage(*doc2_, page2_, box2, lookup);
    compareSetProgress(progress, 67);
    return !isAborted(abort);
}

void CompareJob::keepPictures() {
    auto copy = [](const std::unique_ptr<SepRaster>& r) -> std::unique_ptr<SepRaster> {
        // Only 3 and 4 channel rasters are copied. For others the picture stays null, and
        // writeReportBody uses the raster itself.
        if (!r || (r->channelCount() != 3 && r->channelCount() != 4))
            return nullptr;
        auto c = std::make_unique<SepRaster>(r->width(), r->height(), r->channelCount(),
                                             r->data(), r->box());
        return c->empty() ? nullptr : std::move(c);
    };
    picture1_ = copy(raster1_);
    picture2_ = copy(raster2_);
}

// Turns the difference raster into two lists of areas. The box is divided into cells; within a
// row, neighbouring cells with differences are joined into a run, and each finished run is added
// to its list, where it can merge with areas of the row before.
void CompareJob::findDifferenceAreas() {
    warnings_.clear();
    errors_.clear();
    if (!difference_)
        return;
    const double* box = difference_->box();
    const double w = box[2] - box[0], h = box[3] - box[1];
    if (!(w > 0) || !(h > 0))
        return;
    // A box smaller than a cell still makes one cell.
    const int columns = std::max(1, static_cast<int>(std::floor(w / kCellWidth + 0.5)));
    const int rows = std::max(1, static_cast<int>(std::floor(h / kCellHeight + 0.5)));
    // The cells are stretched or shrunk to fill the box exactly: a box 100 wide with cells of 30
    // would give 3 columns of 33.3.
    const double cw = w / columns, ch = h / rows;
    const CompareStrengthRow& row = kCompareStrengths[strength_];
    // The areas that reach into the previous row: an area merged there may lie early in its
    // list, so the start is the first one reaching that row, not the row's first new entry.
    auto firstReaching = [](const DiffRegionList& list, double y) {
        for (int i = 0; i < list.count(); ++i)
            if (!list.at(i).isEmpty() && list.at(i).y1 > y)
                return i;
        return list.count();
    };
    for (int r = 0; r < rows; ++r) {
        // The lower edge of the previous row, less half a point. Areas that end below it cannot
        // touch the current row, so the search for a merge starts behind them.
        const double previousBottom = box[1] + (r - 1) * ch - 0.5;
        const int startWarnings = firstReaching(warnings_, previousBottom);
        const int startErrors = firstReaching(errors_, previousBottom);
        DiffRegion runWarning, runError;
        // Takes the next cell into the run of its row. A neighbour extends the run; otherwise the
        // run goes to the list and the cell begins a new one, or leaves the run empty if it has no
        // differences. For hit, hit, empty, hit the first two cells are joined and added at the
        // third, and the fourth waits for the end of the row.
        auto handOver = [&](DiffRegion& run, DiffRegion& candidate, DiffRegionList& list,
                            int start) {
            if (!run.isEmpty() && !candidate.isEmpty() &&
                run.isAdjacent(candidate, cw, ch, DiffRegion::Adjacency::SideBySide)) {
                run.unite(candidate);
                return;
            }
            if (!run.isEmpty())
                list.add(run, cw, ch, start);
            run = candidate;
        };
        for (int c = 0; c < columns; ++c) {
            const double clip[4] = {box[0] + c * cw, box[1] + r * ch, box[0] + (c + 1) * cw,
                                    box[1] + (r + 1) * ch};
            DiffRegion warning, error;
            // The two ranges do not overlap, so a pixel counts for one kind only: strength 2 takes
            // 36 to 78 as a warning and 79 to 255 as an error.
            warning.fromRaster(*difference_, clip, warningThreshold_, errorThreshold_ - 1,
                               row.minWarning);
            error.fromRaster(*difference_, clip, errorThreshold_, 255, row.minError);
            handOver(runWarning, warning, warnings_, startWarnings);
            handOver(runError, error, errors_, startErrors);
        }
        // The last run of a row has no following cell to hand it over, so it is added here.
        if (!runWarning.isEmpty())
            warnings_.add(runWarning, cw, ch, startWarnings);
        if (!runError.isEmpty())
            errors_.add(runError, cw, ch, startErrors);
    }
    // The error list has to be final before the warnings are trimmed by it, and the warnings are
    // compacted last because the trimming can change them.
    errors_.compact();
    warnings_.trimByList(errors_);
    warnings_.compact();
}

// ---- the report ----

struct CompareJob::ReportState : ReportPen {
    // The number of pages before this report adds its own, which is the index of its first page
    // and the target of the outline entry.
    int32_t firstPage = 0;
    // The detail pages link back to this page.
    int32_t overviewPage = 0;
    // Made once and drawn on the overview and on every detail page, each time with another window.
    std::unique_ptr<PDFXImage> x1, x2, xd;
    // The three pictures' places on the overview page.
    double place[3][4] = {};
    // The detail page of each error area, then of each warning area.
    std::vector<int32_t> errorPages, warningPages;
};

// Writes the report as a document of its own. It shares the first document's message list, so
// errors already in that list stop the report before it starts. The file is saved only after a
// complete report with at least one page.
bool CompareJob::writeReportFile(const char* reportPath, const ReportFileOptions& options) {
    if (!doc1_ || !reportPath || !*reportPath)
        return false;
    AnyInfo* info = doc1_->getInfo();
    if (info && info->hasErrors())
        return false;
    PDFTool report(FilePath(), FilePath(reportPath), doc1_->getTempFolder(), info, nullptr,
                   nullptr, doc1_->getResourceFolder());
    if (info && info->hasErrors())
        return false;
    if (!writeReport(report, options, OutlineEntry::None) || report.numPages() < 1)
        return false;
    return report.save(PDFTool::Save::Full);
}

// Adds the report's pages to the given document and leaves saving to the caller. It needs the
// results of a successful comparison and both documents still open.
bool CompareJob::writeReport(PDFTool& report, const ReportFileOptions& options,
                             OutlineEntry outline) {
    if (!doc1_ || !doc2_ || !raster1_ || !raster2_ || !difference_)
        return false;
    ReportState s;
    s.firstPage = report.numPages();
    if (!s.open(report, options) || !s.loadTable())
        return false;
    // Starting a page finishes the one before it, so only the last page is left to finish here.
    bool ok = writeReportBody(s) && s.writer->finishPage();
    // Runs after all texts have been written, when the characters in use are known, and also after
    // a failed body.
    s.writer->embedShownCJKFonts();
    if (ok && outline == OutlineEntry::Added) {
        const std::u16string title =
            reportOutlineTitle(*s.table, "IDS_PDFR_PAGENUM", page1_ + 1);
        // The worst kind found sets the colour: red with any error, orange with warnings alone,
        // green with neither.
        const double* color = errors_.count() > 0     ? kCompareRed
                              : warnings_.count() > 0 ? kCompareOrange
                                                      : kCompareGreen;
        ok = report.addOutline(title.c_str(), s.firstPage, color,
                               PDFTool::OutlinePageMode::UseOutlines);
    }
    return ok;
}

bool CompareJob::startPage(ReportState& s) {
    char title[64];
    formatC(title, sizeof title, "Tovanex Compare Report %s", kVersion);
    return reportStartSettingsPage(*s.writer, s.font, s.encoding, title, s.date,
                                   [&] { return storeSettings(*s.report); });
}

// Records what was compared and how. The page numbers are stored zero-based, unlike the ones
// printed in the report, and the two boxes are the areas rendered, not the full page boxes. A
// document without a path gets no path entry.
bool CompareJob::storeSettings(PDFTool& report) {
    return reportStoreSettings(report, "Compare", 14, [&](CosDoc cos, CosObj dict) {
        pdfDictPut(dict, "Reso", compareFixed(cos, resolution_));
        pdfDictPut(dict, "Strgth", CosNewInteger(cos, false, strength_));
        pdfDictPut(dict, "IgnTra", CosNewBoolean(cos, false, ignoreTransparent_));
        pdfDictPut(dict, "IgnDie", CosNewBoolean(cos, false, ignoreDieline_));
        pdfDictPut(dict, "PgBox", cosnames::newName(cos, reportBoxName(boxKind_)));
        pdfDictPut(dict, "Version", cosnames::newString(cos, kVersion));
        const std::string path1 = reportDocumentPath(*doc1_), path2 = reportDocumentPath(*doc2_);
        reportPutPath(cos, dict, "Path1", path1);
        pdfDictPut(dict, "PNum1", CosNewInteger(cos, false, page1_));
        pdfDictPut(dict, "BBox1", compareBoxArray(cos, raster1_->box()));
        reportPutPath(cos, dict, "Path2", path2);
        pdfDictPut(dict, "PNum2", CosNewInteger(cos, false, page2_));
        pdfDictPut(dict, "BBox2", compareBoxArray(cos, raster2_->box()));
    });
}

// Writes the pages in a fixed order: overview, error details, warning details, and last the
// overview's links, which need the numbers of the detail pages.
bool CompareJob::writeReportBody(ReportState& s) {
    PDFTool& report = *s.report;
    s.x1 = (picture1_ ? *picture1_ : *raster1_)
               .makeImage(report, SepRaster::Compression::DCTWhereItSuits, 100);
    s.x2 = (picture2_ ? *picture2_ : *raster2_)
               .makeImage(report, SepRaster::Compression::DCTWhereItSuits, 100);
    // Flate is lossless, so the difference values reach the report unchanged, while the two page
    // pictures may use the lossy DCT.
    s.xd = difference_->makeImage(report, SepRaster::Compression::Flate, 100);
    if (!s.x1 || !s.x2 || !s.xd)
        return false;
    s.x1->setName(ASAtomFromString("X1"));
    s.x2->setName(ASAtomFromString("X2"));
    s.xd->setName(ASAtomFromString("Xd"));
    if (!startPage(s))
        return false;
    s.overviewPage = s.writer->currentPage();
    const int language = s.options->language;
    bool ok = true;
    PDFTool* docs[2] = {doc1_, doc2_};
    const int32_t pages[2] = {page1_, page2_};
    for (int i = 0; i < 2 && ok; ++i)
        ok = s.line(reportDocumentLine(language, *docs[i], i + 1, pages[i]));
    for (int i = 0; i < 2 && ok; ++i) {
        SColTable used;
        // A page whose inks cannot be read, or that has none, just gets no ink line; this does not
        // fail the report.
        if (!docs[i]->getUsedColors(&used, pages[i], pages[i]) || used.getCount() == 0)
            continue;
        used.sort();
        std::string names = i == 0 ? "[ 1 ] " : "[ 2 ] ";
        for (int k = 0; k < used.getCount(); ++k) {
            const SColor* ink = used.at(k);
            if (k > 0)
                names += ", ";
            names += ink && ink->getName() ? ink->getName() : "";
        }
        ok = s.line(names);
    }
    const int unit = s.options->resolutionUnit;
    // Lines per centimetre: 150 dpi are shown as 59.1. With a unit other than 0 and 1 the number
    // stands without a unit text.
    const double reso = unit == 1 ? resolution_ / 2.54 : resolution_;
    const char* unitText = unit == 0 ? "dpi" : unit == 1 ? "lcm" : "";
    ok = ok && s.line(s.text("IDS_PDFR_RESOLUTION") + formatC(" %.1lf ", reso) + unitText +
                      " - " + s.text("IDF_PDFR_COMPARE_BOX") + " " +
                      s.text(reportBoxTextKey(boxKind_)) + " - " +
                      s.text(kCompareStrengths[strength_].nameKey));
    ok = ok && writeOverview(s);
    ok = ok && writeDetailPages(s, errors_, AreaKind::Errors) &&
         writeDetailPages(s, warnings_, AreaKind::Warnings);
    return ok && addOverviewLinks(s);
}


// Draws the three whole pictures, their labels and the frames of all areas. It fills s.place,
// which the frames, the detail pages' links back and the overview's links all read, so it has to
// run before them.
bool CompareJob::writeOverview(ReportState& s) {
    PDFPageWriter& w = *s.writer;
    const double* box = difference_->box();
    if (!layoutThreeImages(w, box, s.place[0], s.place[1], s.place[2]))
        return false;
    PDFXImage* images[3] = {s.x1.get(), s.x2.get(), s.xd.get()};
    const SepRaster* rasters[3] = {raster1_.get(), raster2_.get(), difference_.get()};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i)
        ok = w.drawImage(*images[i], s.place[i], rasters[i]->box(), rasters[i]->box()) &&
             reportFramePicture(w, s.place[i], 1);
    // Sizes are shown in the chosen unit and come from the full page boxes, which can be larger
    // than the compared area.
    const double f = reportLengthFactor(s.options->lengthUnit);
    const char* unit = reportLengthUnitText(s.options->lengthUnit);
    ok = ok &&
         reportPictureLabel(w, s.place[0],
                      formatC("[ 1 ] %.2lf x %.2lf %s", (pageBox1_[2] - pageBox1_[0]) * f,
                              (pageBox1_[3] - pageBox1_[1]) * f, unit)) &&
         reportPictureLabel(w, s.place[1],
                      formatC("[ 2 ] %.2lf x %.2lf %s", (pageBox2_[2] - pageBox2_[0]) * f,
                              (pageBox2_[3] - pageBox2_[1]) * f, unit)) &&
         reportPictureLabel(w, s.place[2],
                      s.text("IDF_PDFR_ERRORS") + formatC(" %d   ", errors_.count()) +
                          s.text("IDF_PDFR_WARNINGS") + formatC(" %d", warnings_.count()));
    // Errors are marked after warnings, so a red frame lies on top where two meet.
    return ok && markAreas(s, warnings_, kCompareWarningFrame) &&
           markAreas(s, errors_, kCompareRed);
}

bool CompareJob::markAreas(ReportState& s, const DiffRegionList& areas, const double color[3]) {
    PDFPageWriter& w = *s.writer;
    // An empty list leaves before the stroke colour is touched; otherwise black is set again at
    // the end for whatever is drawn next.
    if (areas.count() == 0)
        return true;
    bool ok = w.setStrokeRGB(color);
    const double* box = difference_->box();
    for (int i = 0; i < areas.count() && ok; ++i) {
        const DiffRegion& a = areas.at(i);
        const double area[4] = {a.x0, a.y0, a.x1, a.y1};
        // Areas are in the difference raster's coordinates, and its box serves for all three
        // pictures: the same part of each place is framed.
        for (int k = 0; k < 3 && ok; ++k) {
            double r[4];
            reportMapRect(area, box, s.place[k], r);
            ok = reportFramePicture(w, r, 0.5);
        }
    }
    return ok && w.setStrokeGray(0);
}

bool CompareJob::writeDetailPages(ReportState& s, const DiffRegionList& areas, AreaKind kind) {
    bool ok = true;
    for (int i = 0; i < areas.count() && ok; ++i)
        ok = writeDetailPage(s, areas.at(i), kind);
    return ok;
}

// Writes the page of one area: the three pictures enlarged around it, a label with its pixel count
// and size, and links from each picture.
bool CompareJob::writeDetailPage(ReportState& s, const DiffRegion& area, AreaKind kind) {
    const bool errors = kind == AreaKind::Errors;
    if (!startPage(s))
        return false;
    PDFPageWriter& w = *s.writer;
    // The page is noted as soon as it exists, which keeps the list in step with the areas: entry i
    // belongs to area i, as addOverviewLinks expects.
    const int32_t page = w.currentPage();
    (errors ? s.errorPages : s.warningPages).push_back(page);
    const double* color = errors ? kCompareRed : kCompareWarningFrame;
    bool ok = w.setStrokeRGB(color);
    const double* box = difference_->box();
    // The size of one raster pixel in points, from which reportDetailWindow takes its margin.
    const double px = (box[2] - box[0]) / difference_->width();
    const double py = (box[3] - box[1]) / difference_->height();
    const double areaBox[4] = {area.x0, area.y0, area.x1, area.y1};
    double win[4];
    reportDetailWindow(areaBox, box, px, py, win);
    double place[3][4];
    if (!ok || !layoutThreeImages(w, win, place[0], place[1], place[2]))
        return false;
    PDFXImage* images[3] = {s.x1.get(), s.x2.get(), s.xd.get()};
    const SepRaster* rasters[3] = {raster1_.get(), raster2_.get(), difference_.get()};
    // The second raster's window: the same place moved by the offset between the rasters.
    const double dx = raster2_->box()[0] - raster1_->box()[0];
    const double dy = raster2_->box()[1] - raster1_->box()[1];
    const double win2[4] = {win[0] + dx, win[1] + dy, win[2] + dx, win[3] + dy};
    // Moves the window from the difference raster's box to the first raster's; with equal
    // lower-left corners nothing changes.
    const double win1[4] = {win[0] + raster1_->box()[0] - box[0],
                            win[1] + raster1_->box()[1] - box[1],
                            win[2] + raster1_->box()[0] - box[0],
                            win[3] + raster1_->box()[1] - box[1]};
    const double* windows[3] = {win1, win2, win};
    for (int i = 0; i < 3 && ok; ++i)
        ok = w.drawImage(*images[i], place[i], rasters[i]->box(), windows[i]) &&
             reportFramePicture(w, place[i], 1);
    const double f = reportLengthFactor(s.options->lengthUnit);
    // Back to black before the labels; the frames above were drawn in the area's colour.
    ok = ok && w.setStrokeGray(0) && reportPictureLabel(w, place[0], "[ 1 ]") &&
         reportPictureLabel(w, place[1], "[ 2 ]") &&
         reportPictureLabel(w, place[2],
                            s.text(errors ? "IDF_PDFR_ERRORS" : "IDF_PDFR_WARNINGS") +
                                formatC(" %d ", area.count) + s.text("IDF_PDFR_PIXEL") +
                                formatC("   %.2lf x %.2lf %s", (area.x1 - area.x0) * f,
                                        (area.y1 - area.y0) * f,
                                        reportLengthUnitText(s.options->lengthUnit)));
    if (!ok)
        return false;
    PDFTool& report = *s.report;
    // The link targets are in the coordinates of the source pages. If the first raster and the
    // difference start at x 0 and the second raster at 10, an area at 20 is found at 20 on the
    // first page and at 30 on the second.
    const double a1[4] = {area.x0 + raster1_->box()[0] - box[0],
                          area.y0 + raster1_->box()[1] - box[1],
                          area.x1 + raster1_->box()[0] - box[0],
                          area.y1 + raster1_->box()[1] - box[1]};
    const double a2[4] = {area.x0 + dx + raster1_->box()[0] - box[0],
                          area.y0 + dy + raster1_->box()[1] - box[1],
                          area.x1 + dx + raster1_->box()[0] - box[0],
                          area.y1 + dy + raster1_->box()[1] - box[1]};
    const double areaRect[4] = {area.x0, area.y0, area.x1, area.y1};
    double inOverview[4];
    reportMapRect(areaRect, box, s.place[2], inOverview);
    // The first two pictures lead to the area in the compared documents, the third back to the
    // area's place in the overview's difference picture.
    return report.addFitRLink(page, place[0], page1_, a1, doc1_) &&
           report.addFitRLink(page, place[1], page2_, a2, doc2_) &&
           report.addFitRLink(page, place[2], s.overviewPage, inOverview, nullptr);
}

// Links every area's frame in all three overview pictures to its detail page. It runs after the
// detail pages because it reads their numbers.
bool CompareJob::addOverviewLinks(ReportState& s) {
    PDFTool& report = *s.report;
    const double* box = difference_->box();
    // The whole report page as target, in the same sizes createReportWriter gives the pages.
    double full[4] = {0, 0, s.options->a4 ? 595.275 : 612, s.options->a4 ? 841.89 : 792};
    bool ok = true;
    auto link = [&](const DiffRegionList& areas, const std::vector<int32_t>& pages) {
        // The links go in from the last area to the first, and those of the warnings before those
        // of the errors.
        for (int i = areas.count() - 1; i >= 0 && ok; --i) {
            if (i >= static_cast<int>(pages.size()))
                continue;
            const DiffRegion& a = areas.at(i);
            const double area[4] = {a.x0, a.y0, a.x1, a.y1};
            for (int k = 0; k < 3 && ok; ++k) {
                double r[4];
                reportMapRect(area, box, s.place[k], r);
                // One point more on each side takes in the frame drawn around the area and leaves
                // even a tiny area a target of at least 2 x 2 points.
                const double from[4] = {r[0] - 1, r[1] - 1, r[2] + 1, r[3] + 1};
                ok = report.addFitRLink(s.overviewPage, from, pages[size_t(i)], full, nullptr);
            }
        }
    };
    link(warnings_, s.warningPages);
    link(errors_, s.errorPages);
    return ok;
}
