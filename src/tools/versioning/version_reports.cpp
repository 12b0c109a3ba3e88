// The versioning reports: one per compared version (modes with separate files) or one of the
// master's versions (all versions in one file), written by the report tool's versioning report
// into the versioning report folder as "<entry>_rep.pdf".
#include <algorithm>
#include <string>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/report_preferences.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "tools/versioning/version_report_prefs.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/version_report_service.h"

namespace {

std::string versWithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// The report's name: the entry's name without its extension, then "_rep.pdf".
std::string versReportName(const std::string& entry) {
    std::string stem = entry;
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos)
        stem.erase(0, slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    return stem + "_rep.pdf";
}

} // namespace

CompareReportOptions VersionData::ReportOptions() const {
    CompareReportOptions options;
    options.a4 = IsVersionReportA4();
    options.lengthUnit = lengthUnit();
    options.resolutionUnit = resolutionUnit();
    int language = GetReportLanguage();
    char code[4];
    GetLanguageCode(static_cast<unsigned>(language), code);
    ToolEnvironment* environment = ToolEnvironment::Get();
    const std::string plugin = environment ? versWithSeparator(environment->PluginFolder()) : "";
    std::string table = plugin + "Locale/Report_" + code + ".properties";
    if (!FilePath(table.c_str()).exists()) {
        language = 0;
        table = plugin + "Locale/Report_ENU.properties";
    }
    options.language = language;
    options.tablePath = table;
    options.backgroundFile = GetVersionReportBackgroundPDF();
    const std::string config = environment ? versWithSeparator(environment->ConfigFolder()) : "";
    options.cjkFontFile = config + "CJKFonts.pdf";
    options.iconsFile = config + "Icons.pdf";
    return options;
}

bool VersionData::WriteReports() {
    if (!engine_ || !engine_->hasCompareResults() || !HasVersionReportWriter())
        return false;
    AnyInfo* info = context_ ? context_->info() : nullptr;
    const VersionOptions options = Options();
    const int master = engine_->masterIndex();
    PDFTool* masterDoc = engine_->compareDocument(master);
    if (!masterDoc || masterDoc->numPages() <= 0)
        return false;
    const bool oneFile = (fileType & 2) != 0;
    const int pages = masterDoc->numPages();
    const PageRange masterRange(pages, PageRange::kPageList, oneFile ? GetPagesPerVersion() : 0,
                                pages - 1, 0);
    const std::string folder = versWithSeparator(GetVersionReportDirectory());
    const CompareReportOptions reportOptions = ReportOptions();
    bool ok = true;
    for (int j = 0; j < engine_->count() && ok; ++j) {
        if (!engine_->isSelected(j) || (HasBaseFile() && j == engine_->baseIndex()) ||
            (!oneFile && j == master))
            continue;
        VersionReportRequest request(options);
        request.boxKind = compareBox;
        request.resolution = Resolution();
        request.ignoreImages = ignoreImages;
        for (int k = 0; k < 3; ++k)
            request.highlight[k] = highlightColours[std::clamp(highlightColourIndex, 0, 5)][k];
        request.includeEqualPages = GetVersionReportAlwaysOpen();
        request.master = masterDoc;
        request.masterRange = masterRange;
        if (oneFile) {
            request.pagesPerVersion = GetPagesPerVersion();
        } else {
            PDFTool* side = engine_->compareDocument(j);
            if (!side || side->numPages() <= 0)
                continue;
            request.side = side;
            request.sideRange = PageRange(side->numPages(), PageRange::kPageList, 0,
                                          side->numPages() - 1, 0);
        }
        const std::string path = folder + versReportName(engine_->name(j));
        ok = WriteVersionReport(request, path.c_str(), reportOptions);
        const FilePath written(path.c_str());
        if (ok && written.exists() && fileOpener_)
            fileOpener_(written);
        if (oneFile)
            break;
    }
    ShowMessages({});
    return ok && (!info || !info->hasErrors());
}
