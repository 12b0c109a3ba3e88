// The spot-colour tool's test charts and its multicolour test form: the chart options with
// their limits, the chart file names and folder, the hand-over to the chart writers and the
// CGATS export.
#include "settings/spot_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_col_match.h"
#include "toolui/ink_set_names.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// Points per millimetre, about 2.835. Chart lengths are stored and passed on in points, while
// limits and defaults are written in millimetres: 210 mm becomes about 595.3 points.
constexpr double kChartMm = 72.0 / 25.4;

// The lengths a chart setting may take, in millimetres.
struct ChartLimits {
    // Both ends are allowed values, because chartPutLength() clamps to them.
    double low, high;
};

// The stored setting as read, or fallback while it cannot be.
template <typename T>
T chartSetting(const char* key, T fallback, int (ConfigFile::*read)(const char*, T&) const) {
    T v = fallback;
    // The reader is passed as a member pointer so that one body serves both number types. After a
    // failed read v is set back to fallback, so the result does not depend on what the reader left
    // in it.
    if (ConfigFile* settings = GlobalSettings())
        if ((settings->*read)(key, v) != ConfigFile::kOk)
            v = fallback;
    return v;
}

double chartDouble(const char* key, double fallback) {
    return chartSetting<double>(key, fallback, &ConfigFile::GetDouble);
}

int chartLong(const char* key, int fallback) {
    return chartSetting<int32_t>(key, fallback, &ConfigFile::GetLong);
}

void chartPutDouble(const char* key, double value) {
    if (ConfigFile* settings = GlobalSettings())
        settings->SetDouble(key, value);
}

// A chart length kept within the limits of the layout in use.
void chartPutLength(const char* key, double points, bool isisLayout, ChartLimits isis,
                    ChartLimits other) {
    const ChartLimits mm = isisLayout ? isis : other;
    // The value is in points and the limits are converted to match. A width of 20 mm (56.7 points)
    // under limits of 60 to 330 mm is stored as 60 mm, about 170.1 points.
    chartPutDouble(key, std::clamp(points, mm.low * kChartMm, mm.high * kChartMm));
}

// "removed when true, 0 when false".
void chartPutDefaultTrue(const char* key, bool on) {
    // Removing the key works as "true" because the getters for these keys read a missing entry as
    // 1. A key whose getter has another default must not be stored through here.
    if (ConfigFile* settings = GlobalSettings()) {
        if (on)
            settings->Remove(key);
        else
            settings->SetLong(key, 0);
    }
}

const char* chartFileNameOf(const char* path) {
    const char* name = path;
    // The name starts after the last slash, backslash or colon, so "C:\out\a.pdf" gives "a.pdf". A
    // path that ends in a separator gives an empty name, and the result points into the caller's
    // text.
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':')
            name = c + 1;
    return name;
}

} // namespace

bool SpotData::UsesISISLayout() const {
    return chartLong("SpotISIS", 1) != 0;
}

void SpotData::SetISISLayout(bool on) {
    if (on == UsesISISLayout())
        return;
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    // The size is read before the switch and stored again after it, because the setters pick their
    // limits by the layout in force at that moment. A 500 mm wide page is thus cut to 330 mm when
    // this layout is turned on.
    const double width = GetPageWidth(), height = GetPageHeight();
    settings->SetLong("SpotISIS", on ? 1 : 0);
    // Dropping the stored patch width lets GetPatchWidth() fall back to the default of the new
    // layout, 6 mm or 12 mm.
    settings->Remove("SpotPhW");
    // Turning the layout off needs no second clamp: its limits, 60 to 330 mm by 170 to 660 mm, lie
    // inside the 50 to 2000 mm of the other one.
    if (on) {
        SetPageWidth(width);
        SetPageHeight(height);
    }
}

double SpotData::GetPageWidth() const {
    // The fallback is A4 width. Limits are applied when storing, not here, so a value put into the
    // settings by other means comes back unchanged.
    return chartDouble("SpotPrW", 210 * kChartMm);
}

void SpotData::SetPageWidth(double points) {
    chartPutLength("SpotPrW", points, UsesISISLayout(), {60, 330}, {50, 2000});
}

double SpotData::GetPageHeight() const {
    return chartDouble("SpotPrH", 297 * kChartMm);
}

void SpotData::SetPageHeight(double points) {
    chartPutLength("SpotPrH", points, UsesISISLayout(), {170, 660}, {50, 2000});
}

double SpotData::GetPatchWidth() const {
    // The default depends on the layout, so with no stored width the result changes when the
    // layout does.
    return chartDouble("SpotPhW", (UsesISISLayout() ? 6 : 12) * kChartMm);
}

void SpotData::SetPatchWidth(double points) {
    chartPutLength("SpotPhW", points, UsesISISLayout(), {6, 20}, {5, 50});
}

double SpotData::GetPatchDistance() const {
    return chartDouble("SpotPhD", 3 * kChartMm);
}

void SpotData::SetPatchDistance(double points) {
    // The gap has a lower bound only: zero makes patches touch, and negative input is stored as
    // zero.
    chartPutDouble("SpotPhD", std::max(points, 0.0));
}

double SpotData::GetLabelSize() const {
    return chartDouble("SpotTS", 4);
}

void SpotData::SetLabelSize(double size) {
    chartPutDouble("SpotTS", std::max(size, 1.0));
}

int SpotData::GetNameOption() const {
    return chartLong("SpotUNames", 1);
}

void SpotData::SetNameOption(int option) {
    // Values outside 0 to 5 are pulled to the nearest end. CreateTestChart() turns the number into
    // name and value labels.
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong("SpotUNames", std::clamp(option, 0, 5));
}

bool SpotData::UsesLab() const {
    return chartLong("SpotULab", 1) != 0;
}

void SpotData::SetUseLab(bool on) {
    chartPutDefaultTrue("SpotULab", on);
}

bool SpotData::OpensTestChart() const {
    return chartLong("SpotOpTc", 1) != 0;
}

void SpotData::SetOpenTestChart(bool on) {
    chartPutDefaultTrue("SpotOpTc", on);
}

int SpotData::GetLabMeasureMode() const {
    // ExportMulticolorTestForm() writes this key after a successful export, so the result is the
    // mode used last, or 0 before the first one.
    return chartLong("MCLabMeasure", 0);
}

std::string SpotData::GetTestFormPath() const {
    const char* text = nullptr;
    ConfigFile* settings = GlobalSettings();
    if (settings && settings->GetString("MCTestform", &text) == ConfigFile::kOk && text)
        return text;
    return std::string();
}

// Builds a file name from the book's title. Spaces become underscores, and characters other than
// letters, digits, underscore and hyphen are dropped: "Solid Coated (v2)" gives
// "Solid_Coated_v2.pdf". A missing book, or a title with nothing usable in it, gives
// "Testchart.pdf".
const char* SpotData::GetTestChartFileName(int index) {
    std::string name;
    ColorBookList* books = LoadColorTable();
    if (ColorBookFile* book = books ? books->at(index) : nullptr) {
        const std::string title = book->getName();
        std::string out;
        size_t start = 0;
        // The seven-letter prefix is shortened to PAN, but only if at least one character follows
        // it; a title made of the prefix alone is kept whole.
        if (title.size() >= 8 &&
            (title.compare(0, 7, "PANTONE") == 0 || title.compare(0, 7, "Pantone") == 0)) {
            out = "PAN";
            start = 7;
        }
        for (size_t i = start; i < title.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(title[i]);
            if (c == ' ')
                out += '_';
            else if (std::isalnum(c) || c == '_' || c == '-')
                out += char(c);
        }
        if (!out.empty())
            name = out + ".pdf";
    }
    if (name.empty())
        name = "Testchart.pdf";
    // The string is local and ends with this call, so its text is handed out through
    // CopyToTextBuffer().
    return CopyToTextBuffer(name.c_str());
}

std::string SpotData::GetTestChartFolder() const {
    const char* stored = nullptr;
    ConfigFile* settings = GlobalSettings();
    // The folder of the last saved chart wins as long as it still exists.
    if (settings && settings->GetString("SpotTcFd", &stored) == ConfigFile::kOk &&
        IsExistingFolder(stored))
        return stored;
    const char* user = std::getenv("KV_STD_USERDATA");
    if (!user || !*user)
        return std::string();
    const std::string marvelle = WithFolderSeparator(user) + "Marvelle";
    // The parent folder must already exist; only the export folder below it is created on demand.
    if (!IsExistingFolder(marvelle.c_str()))
        return std::string();
    const std::string folder = marvelle + "/FolioprepExport";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code of the creation is not consulted. This check decides instead, and it covers a
    // folder that was there before as well as a failed creation.
    return IsExistingFolder(folder.c_str()) ? folder : std::string();
}

// Chart settings are read once up front and then handed to one of two writers, depending on the
// layout. A missing book, output path or context, or a table that cannot be made, returns false
// without a message from here; later outcomes go through ShowMessages().
bool SpotData::CreateTestChart(const char* outputPath, int index) {
    ColorBookList* books = LoadColorTable();
    ColorBookFile* book = books ? books->at(index) : nullptr;
    if (!book || !outputPath || !*outputPath || !context_)
        return false;
    AnyInfo* info = context_->info();
    PDFColMatch tool(FilePath(), FilePath(outputPath), FilePath(DBG::tempFolder().c_str()), info,
                     nullptr, nullptr, FilePath(ResourceFolder().c_str()));
    const bool preferLab = UsesLab();
    std::unique_ptr<SColTable> table =
        book->makeTable({.preferLab = preferLab, .decodeNames = true});
    if (!table)
        return false;
    // The chart needs process colours to work with, so a book table without a process table of its
    // own gets them added.
    if (!table->getProcessTable())
        table->addProcessColors();
    const std::string title = book->getName();
    const bool isis = UsesISISLayout();
    const int option = GetNameOption();
    const double width = GetPageWidth(), height = GetPageHeight();
    const double patch = GetPatchWidth(), gap = GetPatchDistance();
    // Option 0 means no labels, which the writer receives as size 0.
    const double labelSize = option != 0 ? GetLabelSize() : 0;
    // Only the file's own name asks for the spot colours to be kept, not a folder on the way.
    const bool keepSpot = std::strstr(chartFileNameOf(outputPath), "KeepSpot") != nullptr;
    const PDFColMatch::PatchValues values =
        preferLab ? PDFColMatch::PatchValues::Lab : PDFColMatch::PatchValues::AsDefined;
    const PDFColMatch::PatchSpaces spaces =
        keepSpot ? PDFColMatch::PatchSpaces::PerColour : PDFColMatch::PatchSpaces::Shared;
    bool written = false;
    if (isis) {
        // This layout takes neither the gap nor the label settings. A page wider than 230 mm
        // selects the wide chart; exactly 230 mm is still standard.
        written = tool.createTestChart(*table, title.c_str(), GetDefaultCMYKProfilePath(), width,
                                       height, patch, lengthUnit_, values, spaces,
                                       width > 230 * kChartMm ? PDFColMatch::ChartWidth::Wide
                                                              : PDFColMatch::ChartWidth::Standard);
    } else {
        // Options 1, 2, 4 and 5 write names, and 3, 4 and 5 write values. Option 3 therefore shows
        // values alone, and 4 shows both.
        const bool names = option == 1 || option == 2 || option == 4 || option == 5;
        const bool recipe = option >= 3;
        written = tool.createColorSheet(
            *table, title.c_str(), width, height, patch, gap, labelSize, lengthUnit_, values,
            spaces, names ? PDFColMatch::NameLabels::Written : PDFColMatch::NameLabels::Omitted,
            recipe ? PDFColMatch::ValueLabels::Written : PDFColMatch::ValueLabels::Omitted);
    }
    const bool saved = written && tool.save(PDFTool::Save::Full);
    if (saved) {
        if (OpensTestChart()) {
            // Opening the chart is an extra: an exception from the viewer is caught here and the
            // method still reports the chart as saved.
            DURING
            ASPathName host = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"),
                                                      outputPath, nullptr);
            if (host) {
                AVDocOpenFromFile(host, nullptr, nullptr);
                ASFileSysReleasePath(nullptr, host);
            }
            HANDLER
            END_HANDLER
        }
        // Just the folder is stored, and only after a successful save, so GetTestChartFolder()
        // proposes a place that has worked.
        if (ConfigFile* settings = GlobalSettings())
            settings->SetString(
                "SpotTcFd", std::filesystem::path(outputPath).parent_path().string().c_str());
    }
    ShowMessages({});
    return saved;
}

// Copies the process-output colours of the analysis results into a form table, adds the paper when
// it can be computed, and writes the lot as CGATS. It needs results and at least one profile ink;
// otherwise it returns false without a message.
bool SpotData::ExportMulticolorTestForm(const char* outputPath, int labMode) {
    SColTable* results = analysis_.results();
    SColTable* inks = analysis_.profileInks();
    if (!outputPath || !*outputPath || !results || !inks || inks->getCount() == 0)
        return false;
    // One place more than the results leaves room for the paper entry.
    SColTable form(results->getCount() + 1, inks);
    for (int i = 0; i < results->getCount(); ++i)
        if (results->at(i)->getOutput() == kOutputProcess)
            form.add(results->at(i), SColTable::InkEntry::Copied);
    const bool cmyk = analysis_.isCMYKOutput();
    const int channels = analysis_.channelCount();
    // The paper: the zero recipe through the press profile. Without a usable profile the
    // file holds the marked colours alone.
    CS_IndexCard card(cmyk ? 0 : 9, channels, 5, 3, 0, 0);
    double zeros[SColor::kMaxComponents] = {};
    double lab[3] = {};
    // A form that already holds an entry named Substrate keeps it. The transform runs only after
    // the profile has opened, since the conditions are tested in order.
    if (!form.contains("Substrate") && card.openProfile(analysis_.profilePath().c_str()) == 0 &&
        card.transformColor(zeros, lab) == 0) {
        auto paper = std::make_unique<SColor>("Substrate", 0, channels, zeros, -1);
        // Beyond CMYK the recipe has to say which inks its channels stand for, so the profile's
        // ink table goes with the zeros.
        if (!cmyk)
            paper->setDevN(zeros, inks);
        paper->setLabValue(lab);
        form.add(std::move(paper));
    }
    const bool ok = form.writeCGATS(FilePath(outputPath), FilePath(analysis_.profilePath().c_str()),
                                    labMode, 0);
    // A file that was not written is reported, and the dialog's next start stays where the
    // last written one was.
    if (!ok) {
        if (AnyInfo* info = context_ ? context_->info() : nullptr)
            info->addMessage(kInfoError, 57, outputPath, kInfoMergeEqual);
        ShowMessages({});
        return false;
    }
    if (ConfigFile* settings = GlobalSettings()) {
        // The measuring mode is written only when it differs from the stored one, so a first
        // export in mode 0 adds no entry.
        if (labMode != GetLabMeasureMode())
            settings->SetLong("MCLabMeasure", labMode);
        settings->SetString("MCTestform", outputPath);
    }
    return ok;
}
