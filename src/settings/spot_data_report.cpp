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

std::string spotReportText(FPStringTable& table, const char* key) {
    const std::wstring w = table.Lookup(key);
    std::string out;
    for (wchar_t c : w)
        out += c < 256 ? static_cast<char>(c) : '?';
    return out;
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

bool SpotData::WriteMulticolorReport(bool withLab, std::string* written) {
    SColTable* results = analysis_.results();
    SColTable* sources = analysis_.sources();
    SColTable* inks = analysis_.profileInks();
    if (!doc_ || !results || results->getCount() == 0 || !inks || inks->getCount() == 0 ||
        !sources)
        return false;
    const std::string document = spotReportFileName(GetDocumentFilePath());
    const std::string path = ReportFilePath(GetReportDirectory(), document);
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

    const double size = 11, lineHeight = size * 1.2;
    const int channels = analysis_.channelCount();
    const bool whole = analysis_.wholePercent;
    auto pageHeader = [&]() {
        bool ok = true;
        if (writer.currentPage() >= 0)
            ok = writer.finishPage();
        ok = ok && writer.newPage(12) && writer.setFont(f.font, 14, f.encoding);
        ok = ok && writer.writeColumns(document.c_str(), nullptr, nullptr, true, 0.25) &&
             writer.setFont(f.font, 10, f.encoding);
        char left[64], middle[32];
        std::snprintf(left, sizeof left, "Tovanex Multicolor Report %s", kSpotReportVersion);
        std::snprintf(middle, sizeof middle, "- %d -", writer.currentPage() + 1);
        ok = ok && writer.writeColumns(left, middle, f.date, false, 0.25);
        if (ok && writer.currentPage() == 0) {
            // The report's own mark, on its first page only.
            DURING
            PDDoc doc = report.getPDDoc();
            CosDoc cos = PDDocGetCosDoc(doc);
            PDPage page = PDDocAcquirePage(doc, 0);
            CosObj tools = CosNewDict(cos, true, 1);
            CosObj mark = CosNewDict(cos, false, 1);
            CosDictPutKeyString(mark, "Version",
                                CosNewString(cos, false, kSpotReportVersion, 9));
            CosDictPutKeyString(tools, "Multicolor", mark);
            CosDictPutKeyString(PDPageGetCosObj(page), "KRVS_Tools", tools);
            PDPageRelease(page);
            HANDLER
            ok = false;
            END_HANDLER
        }
        return ok;
    };
    auto tableHeader = [&]() {
        bool ok = writer.setFont("Courier", size, "WinAnsiEncoding") && writer.tabTo(6);
        double labFrom = 0, labTo = 0, inkFrom = 0, inkTo = 0, deFrom = 0, deTo = 0;
        if (ok && withLab) {
            ok = writer.showText(" ", 0, 0);
            labFrom = writer.cursorX();
            ok = ok && writer.showText("   L     a     b", 0, 0);
            labTo = writer.cursorX();
            ok = ok && writer.showText("    ", 0, 0);
        }
        std::string columns;
        int other = 0;
        for (int k = 0; k < inks->getCount(); ++k) {
            const char* name = inks->at(k)->getName();
            const std::string n = name ? name : "";
            std::string label = n == "Cyan"      ? "C"
                                : n == "Magenta" ? "M"
                                : n == "Yellow"  ? "Y"
                                : n == "Black"   ? "K"
                                                 : "S" + std::to_string(++other);
            const size_t cell = whole ? 4 : 6;
            std::string text = std::string(cell - 1 - std::min(cell - 1, label.size()), ' ') + label + " ";
            columns += text;
        }
        if (!columns.empty())
            columns.pop_back();
        inkFrom = writer.cursorX();
        ok = ok && writer.showText(columns.c_str(), 0, 0);
        inkTo = writer.cursorX();
        ok = ok && writer.showText("    ", 0, 0);
        deFrom = writer.cursorX();
        ok = ok && writer.showText(analysis_.useCIEDE2000 ? " dE00" : " dEab", 0, 0);
        deTo = writer.cursorX();
        ok = ok && writer.newLine();
        const double y = writer.cursorY() + size / 4;
        if (ok && withLab)
            ok = writer.drawLine(labFrom, y, labTo, y, 0.5);
        ok = ok && writer.drawLine(inkFrom, y, inkTo, y, 0.5) && writer.drawLine(deFrom, y, deTo, y, 0.5);
        return ok && writer.newLine();
    };

    bool ok = true;
    int bad = 0, middling = 0;
    double sum = 0;
    const int rows = std::min(results->getCount(), sources->getCount());
    for (int i = 0; i < rows && ok; ++i) {
        if (writer.currentPage() < 0 || writer.cursorY() - lineHeight < writer.bottomLimit())
            ok = pageHeader() && tableHeader();
        const SColor* r = results->at(i);
        double cmyk[4] = {0, 0, 0, 0};
        r->getCMYK(cmyk);
        ok = ok && writer.setFillCMYK(cmyk) && writer.fillRect(writer.cursorX(), writer.cursorY(), size * 0.75, size * 0.75);
        ok = ok && writer.setFillGray(0) && writer.setFont(f.font, size, f.encoding) &&
             writer.moveTo(writer.leftLimit() + size, writer.cursorY()) &&
             writer.showText(r->getName() ? r->getName() : "", 0, 0) &&
             writer.setFont("Courier", size, "WinAnsiEncoding") && writer.tabTo(6);
        char text[64];
        if (ok && withLab) {
            double lab[3] = {0, 0, 0};
            sources->at(i)->getLab(lab);
            std::snprintf(text, sizeof text, "%5.1lf %5.1lf %5.1lf    ", lab[0], lab[1], lab[2]);
            ok = writer.showText(text, 0, 0);
        }
        for (int k = 0; k < channels && ok; ++k) {
            const double v = r->getComponent(k) * 100;
            if (whole)
                std::snprintf(text, sizeof text, "%3d ", static_cast<int>(std::lround(v)));
            else
                std::snprintf(text, sizeof text, "%5.1lf ", v);
            ok = writer.showText(text, 0, 0);
        }
        const double x = analysis_.GetColorDifference(i);
        double rgb[3];
        DifferenceColour(x, analysis_.lowerLimit, analysis_.upperLimit, rgb);
        if (x > analysis_.upperLimit)
            ++bad;
        else if (x > analysis_.lowerLimit)
            ++middling;
        sum += x;
        std::snprintf(text, sizeof text, "%8.2lf", x);
        ok = ok && writer.setFillRGB(rgb) && writer.showText(text, 0, 0) && writer.setFillGray(0) &&
             writer.newLine();
    }
    if (ok) {
        if (writer.cursorY() - 2 * lineHeight > writer.bottomLimit())
            ok = writer.newLine();
        else
            ok = pageHeader();
    }
    // The legend and the sum line take a new page too when the page is full, so that none of
    // them is set below the page's lower limit (or off the page).
    auto room = [&]() {
        return writer.cursorY() - lineHeight >= writer.bottomLimit() || pageHeader();
    };
    for (int k = 0; k < inks->getCount() && ok; ++k) {
        ok = room();
        double cmyk[4] = {0, 0, 0, 0};
        inks->at(k)->getCMYK(cmyk);
        ok = ok && writer.setFillCMYK(cmyk) &&
             writer.fillRect(writer.cursorX(), writer.cursorY(), 9, 9) &&
             writer.setFont(f.font, 12, f.encoding) && writer.setFillGray(0) && writer.tabTo(3) &&
             writer.showText(analysis_.profileDescription().c_str(), 0, 0) && writer.newLine();
    }
    if (ok) {
        const std::string format = spotReportText(
            *texts, analysis_.useCIEDE2000 ? "IDS_PDFR_COLOR_DE00_Sum" : "IDS_PDFR_COLOR_DE76_Sum");
        char line[1024] = {0};
        if (spotSumFormatFits(format))
            std::snprintf(line, sizeof line, format.c_str(), sum, bad, middling);
        ok = room() && writer.tabTo(3) && writer.showText(line, 0, 0) && writer.newLine();
    }
    writer.finishPage();
    const bool saved = report.save(false);
    if (saved) {
        if (written)
            *written = path;
        DURING
        ASPathName host = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"),
                                                  path.c_str(), nullptr);
        if (host) {
            AVDocOpenFromFile(host, nullptr, nullptr);
            ASFileSysReleasePath(nullptr, host);
        }
        HANDLER
        END_HANDLER
    }
    return saved;
}
