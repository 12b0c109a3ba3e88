// The spot-colour tool's multicolour report: one row per converted colour with its swatch,
// name, target Lab, ink values and colour difference, the profile's inks and the sum line, in a
// new PDF of the report folder.
#include "settings/spot_data.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/report_page_writer.h"
#include "settings/report_preferences.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr const char* kSpotReportVersion = "21.00.018";

struct SpotReportFonts {
    char encoding[32] = {0};
    char font[32] = {0};
    char emphasis[32] = {0};
    char date[32] = {0};
};

std::string spotReportFileName(const std::string& path) {
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The report text table of the language; English when that does not load (language 0 then).
std::unique_ptr<FPStringTable> spotReportTexts(int& language) {
    ToolEnvironment* env = ToolEnvironment::Get();
    const std::string plugin = env ? env->PluginFolder() : std::string();
    char code[4] = {0};
    GetLanguageCode(static_cast<unsigned>(language), code);
    auto table = std::make_unique<FPStringTable>();
    const std::string path = plugin + "Locale/Report_" + code + ".properties";
    if (!table->Load(path.c_str(), language)) {
        language = 0;
        table->Load((plugin + "Locale/Report_ENU.properties").c_str(), 0);
    }
    return table;
}

// The report's text is UTF-8 (the writer shows each letter in a font that holds it).
std::string spotReportText(FPStringTable& table, const char* key) {
    return wideToUtf8(table.Lookup(key));
}

// A name as the report shows it: UTF-8 as it stands, another read in the ANSI code page (an ink
// name of a document's own bytes, a profile's description).
std::string spotReportName(const char* name) {
    return name ? wideToUtf8(nameToWide(name)) : std::string();
}

// The sum line's format must take a number, then two integers.
bool spotSumFormatFits(const std::string& format) {
    MulticolorAnalysis probe;
    return !probe.DifferenceSumText(format).empty();
}

} // namespace

std::string SpotData::ReportFilePath(const std::string& folder, const std::string& name) {
    // A name shorter than an extension is taken whole.
    const std::string stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
    const std::string base = WithFolderSeparator(folder) + stem + "_rep";
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string path = base + std::to_string(n) + ".pdf";
        if (!std::filesystem::exists(path, ec))
            return path;
    }
}

void SpotData::DifferenceColour(double x, double lower, double upper, double rgb[3]) {
    if (x <= lower) {
        rgb[0] = 0, rgb[1] = 0.5, rgb[2] = 0;
    } else if (x <= upper) {
        rgb[0] = 1, rgb[1] = 0.8, rgb[2] = 0;
    } else {
        rgb[0] = 0.8, rgb[1] = 0, rgb[2] = 0;
    }
}

namespace {

// The pages of one multicolour report as they are written: page and table headers, a row per
// converted colour, the profile's inks and the sum line, a new page wherever one is full.
class MulticolorReportPages {
public:
    MulticolorReportPages(PDFTool& report, PDFPageWriter& writer, const SpotReportFonts& fonts,
                          const std::string& document, MulticolorAnalysis& analysis, bool withLab)
        : report_(report), writer_(writer), f_(fonts), document_(document), analysis_(analysis),
          inks_(analysis.profileInks()), withLab_(withLab) {}

    bool rows() {
        bool ok = true;
        SColTable* results = analysis_.results();
        SColTable* sources = analysis_.sources();
        const int rows = std::min(results->getCount(), sources->getCount());
        for (int i = 0; i < rows && ok; ++i) {
            if (writer_.currentPage() < 0 ||
                writer_.cursorY() - kLineHeight < writer_.bottomLimit())
                ok = pageHeader() && tableHeader();
            ok = ok && row(*results->at(i), *sources->at(i), i);
        }
        return ok;
    }
    // The profile's inks and the sum line after the rows, with a line between where it fits.
    bool legend(FPStringTable& texts) {
        bool ok = writer_.cursorY() - 2 * kLineHeight > writer_.bottomLimit() ? writer_.newLine()
                                                                              : pageHeader();
        // The legend and the sum line take a new page too when the page is full, so that none
        // of them is set below the page's lower limit (or off the page).
        for (int k = 0; k < inks_->getCount() && ok; ++k) {
            ok = room();
            double cmyk[4] = {0, 0, 0, 0};
            inks_->at(k)->getCMYK(cmyk);
            ok = ok && writer_.setFillCMYK(cmyk) &&
                 writer_.fillRect(writer_.cursorX(), writer_.cursorY(), 9, 9) &&
                 writer_.setFont(f_.font, 12, f_.encoding) && writer_.setFillGray(0) &&
                 writer_.tabTo(3) &&
                 writer_.showText(spotReportName(analysis_.profileDescription().c_str()).c_str(), 0,
                                  0) &&
                 writer_.newLine();
        }
        if (ok) {
            const std::string format =
                spotReportText(texts, analysis_.useCIEDE2000 ? "IDS_PDFR_COLOR_DE00_Sum"
                                                             : "IDS_PDFR_COLOR_DE76_Sum");
            char line[1024] = {0};
            if (spotSumFormatFits(format))
                std::snprintf(line, sizeof line, format.c_str(), sum_, bad_, middling_);
            ok = room() && writer_.tabTo(3) && writer_.showText(line, 0, 0) && writer_.newLine();
        }
        return ok;
    }

private:
    static constexpr double kSize = 11, kLineHeight = kSize * 1.2;

    bool room() { return writer_.cursorY() - kLineHeight >= writer_.bottomLimit() || pageHeader(); }

    bool pageHeader() {
        bool ok = true;
        if (writer_.currentPage() >= 0)
            ok = writer_.finishPage();
        ok = ok && writer_.newPage(12) && writer_.setFont(f_.font, 14, f_.encoding);
        ok = ok &&
             writer_.writeColumns(document_.c_str(), nullptr, nullptr, PDFPageWriter::Margin::Top,
                                  0.25) &&
             writer_.setFont(f_.font, 10, f_.encoding);
        char left[64], middle[32];
        std::snprintf(left, sizeof left, "Tovanex Multicolor Report %s", kSpotReportVersion);
        std::snprintf(middle, sizeof middle, "- %d -", writer_.currentPage() + 1);
        ok = ok && writer_.writeColumns(left, middle, f_.date, PDFPageWriter::Margin::Bottom, 0.25);
        if (ok && writer_.currentPage() == 0)
            ok = markFirstPage();
        return ok;
    }
    // The report's own mark, on its first page only.
    bool markFirstPage() {
        bool ok = true;
        DURING
        PDDoc doc = report_.getPDDoc();
        CosDoc cos = PDDocGetCosDoc(doc);
        PDPage page = PDDocAcquirePage(doc, 0);
        CosObj tools = CosNewDict(cos, true, 1);
        CosObj mark = CosNewDict(cos, false, 1);
        CosDictPutKeyString(mark, "Version", CosNewString(cos, false, kSpotReportVersion, 9));
        CosDictPutKeyString(tools, "Multicolor", mark);
        CosDictPutKeyString(PDPageGetCosObj(page), "KRVS_Tools", tools);
        PDPageRelease(page);
        HANDLER
        ok = false;
        END_HANDLER
        return ok;
    }

    bool tableHeader() {
        bool ok = writer_.setFont("Courier", kSize, "WinAnsiEncoding") && writer_.tabTo(6);
        double labFrom = 0, labTo = 0, inkFrom = 0, inkTo = 0, deFrom = 0, deTo = 0;
        if (ok && withLab_) {
            ok = writer_.showText(" ", 0, 0);
            labFrom = writer_.cursorX();
            ok = ok && writer_.showText("   L     a     b", 0, 0);
            labTo = writer_.cursorX();
            ok = ok && writer_.showText("    ", 0, 0);
        }
        const std::string columns = inkColumns();
        inkFrom = writer_.cursorX();
        ok = ok && writer_.showText(columns.c_str(), 0, 0);
        inkTo = writer_.cursorX();
        ok = ok && writer_.showText("    ", 0, 0);
        deFrom = writer_.cursorX();
        ok = ok && writer_.showText(analysis_.useCIEDE2000 ? " dE00" : " dEab", 0, 0);
        deTo = writer_.cursorX();
        ok = ok && writer_.newLine();
        const double y = writer_.cursorY() + kSize / 4;
        if (ok && withLab_)
            ok = writer_.drawLine(labFrom, y, labTo, y, 0.5);
        ok = ok && writer_.drawLine(inkFrom, y, inkTo, y, 0.5) &&
             writer_.drawLine(deFrom, y, deTo, y, 0.5);
        return ok && writer_.newLine();
    }
    // The ink columns' heads: C, M, Y and K for the process inks, S1, S2 ... for the others,
    // right-aligned in the width of a value.
    std::string inkColumns() const {
        std::string columns;
        int other = 0;
        for (int k = 0; k < inks_->getCount(); ++k) {
            const char* name = inks_->at(k)->getName();
            const std::string n = name ? name : "";
            std::string label = n == "Cyan"      ? "C"
                                : n == "Magenta" ? "M"
                                : n == "Yellow"  ? "Y"
                                : n == "Black"   ? "K"
                                                 : "S" + std::to_string(++other);
            const size_t cell = analysis_.wholePercent ? 4 : 6;
            std::string text =
                std::string(cell - 1 - std::min(cell - 1, label.size()), ' ') + label + " ";
            columns += text;
        }
        if (!columns.empty())
            columns.pop_back();
        return columns;
    }

    // One converted colour: its swatch, name, target Lab, ink values and colour difference
    // (coloured by its limits, and counted for the sum line).
    bool row(const SColor& r, const SColor& source, int i) {
        double cmyk[4] = {0, 0, 0, 0};
        r.getCMYK(cmyk);
        bool ok =
            writer_.setFillCMYK(cmyk) &&
            writer_.fillRect(writer_.cursorX(), writer_.cursorY(), kSize * 0.75, kSize * 0.75);
        ok = ok && writer_.setFillGray(0) && writer_.setFont(f_.font, kSize, f_.encoding) &&
             writer_.moveTo(writer_.leftLimit() + kSize, writer_.cursorY()) &&
             writer_.showText(spotReportName(r.getName()).c_str(), 0, 0) &&
             writer_.setFont("Courier", kSize, "WinAnsiEncoding") && writer_.tabTo(6);
        char text[64];
        if (ok && withLab_) {
            double lab[3] = {0, 0, 0};
            source.getLab(lab);
            std::snprintf(text, sizeof text, "%5.1lf %5.1lf %5.1lf    ", lab[0], lab[1], lab[2]);
            ok = writer_.showText(text, 0, 0);
        }
        for (int k = 0; k < analysis_.channelCount() && ok; ++k) {
            const double v = r.getComponent(k) * 100;
            if (analysis_.wholePercent)
                std::snprintf(text, sizeof text, "%3d ", static_cast<int>(std::lround(v)));
            else
                std::snprintf(text, sizeof text, "%5.1lf ", v);
            ok = writer_.showText(text, 0, 0);
        }
        const double x = analysis_.GetColorDifference(i);
        double rgb[3];
        SpotData::DifferenceColour(x, analysis_.lowerLimit, analysis_.upperLimit, rgb);
        if (x > analysis_.upperLimit)
            ++bad_;
        else if (x > analysis_.lowerLimit)
            ++middling_;
        sum_ += x;
        std::snprintf(text, sizeof text, "%8.2lf", x);
        return ok && writer_.setFillRGB(rgb) && writer_.showText(text, 0, 0) &&
               writer_.setFillGray(0) && writer_.newLine();
    }

    PDFTool& report_;
    PDFPageWriter& writer_;
    const SpotReportFonts& f_;
    const std::string& document_;
    MulticolorAnalysis& analysis_;
    SColTable* inks_;
    const bool withLab_;
    int bad_ = 0, middling_ = 0;
    double sum_ = 0;
};

} // namespace

bool SpotData::WriteMulticolorReport(LabValues labValues, std::string* written) {
    const bool withLab = labValues == LabValues::Listed;
    SColTable* results = analysis_.results();
    SColTable* sources = analysis_.sources();
    SColTable* inks = analysis_.profileInks();
    if (!doc_ || !results || results->getCount() == 0 || !inks || inks->getCount() == 0 || !sources)
        return false;
    const std::string file = spotReportFileName(GetDocumentFilePath());
    const std::string document = spotReportName(file.c_str());
    const std::string path = ReportFilePath(GetReportDirectory(), file);
    AnyInfo own;
    AnyInfo* info = context_ ? context_->info() : &own;
    PDFTool report(FilePath(), FilePath(path.c_str()), FilePath(DBG::tempFolder().c_str()), info,
                   nullptr, nullptr, FilePath(ResourceFolder().c_str()));
    int language = GetReportLanguage();
    std::unique_ptr<FPStringTable> texts = spotReportTexts(language);
    const bool narrow = IsReportPaperNarrow();
    const double width = narrow ? 841.89 : 792, height = narrow ? 595.275 : 612;
    PDFPageWriter writer(&report, width, height, 50, 50, 50, 85, 36, 62);
    ToolEnvironment* env = ToolEnvironment::Get();
    const std::string cjkPath = (env ? env->ConfigFolder() : std::string()) + "CJKFonts.pdf";
    const FilePath cjk(cjkPath.c_str());
    writer.setTextBytes(PDFPageWriter::TextBytes::UTF8, cjk.exists() ? cjkPath.c_str() : nullptr);
    if (cjk.exists() && language >= 5 && language <= 7)
        writer.loadCJKFont(cjk.getUtf8().c_str(), language);
    if (cjk.exists() && language >= 9 && language <= 12)
        writer.loadLanguageFont(cjk.getUtf8().c_str(), language);
    const FilePath background(GetReportBackgroundPDF());
    if (background.exists()) {
        AnyInfo messages;
        PDFTool source(background, &messages);
        if (!messages.hasErrors() && source.numPages() > 0)
            writer.setBackgroundPage(source, std::min<int32_t>(1, source.numPages() - 1));
    }
    info->clear();
    SpotReportFonts f;
    selectReportFont(language, f.encoding, f.font, f.emphasis);
    formatDateTime(language, f.date, sizeof f.date);

    MulticolorReportPages pages(report, writer, f, document, analysis_, withLab);
    if (pages.rows())
        pages.legend(*texts);
    writer.finishPage();
    // The CJK fonts shown, embedded as subsets of installed faces.
    writer.embedShownCJKFonts();
    const bool saved = report.save(PDFTool::Save::Full);
    if (saved) {
        if (written)
            *written = path;
        DURING
        ASPathName host =
            ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
        if (host) {
            AVDocOpenFromFile(host, nullptr, nullptr);
            ASFileSysReleasePath(nullptr, host);
        }
        HANDLER
        END_HANDLER
    }
    return saved;
}
