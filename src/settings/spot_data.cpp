// The spot-colour tool's model: defaults, the local table file and the keys of the global
// settings, the table options and the column widths.
#include "settings/spot_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "base/c_locale.h"
#include "base/code_page.h"
#include "base/text_convert.h"
#include "base/config_file.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/selection_history.h"
#include "settings/spot_handler.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

// These repeat the initial column widths in the header, so a changed default belongs in both
// places. InitDefaults copies them, and spotScale falls back to them when it gets no usable width.
const int kSpotColorDefaults[7] = {105, 77, 45, 67, 67, 45, 0};
const int kSpotTableDefaults[4] = {200, 95, 70, 70};
const int kSpotAnalysisDefaults[4] = {110, 135, 165, 35};

// True only for a present, readable key. ReadSettings shares one variable between all its keys, so
// it must use the value only after a true answer; a missing key or missing settings then leave the
// model's field as it was.
bool spotLong(ConfigFile* settings, const char* key, int32_t& out) {
    return settings && settings->GetLong(key, out) == ConfigFile::kOk;
}

// Up to `count` integers of the text into the columns; a shorter text fills fewer.
void spotReadColumns(ConfigFile* settings, const char* key, int* columns, int count) {
    const char* text = nullptr;
    if (!settings || settings->GetString(key, &text) != ConfigFile::kOk || !text)
        return;
    // Seven is the most this reads, so count must not exceed 7.
    int v[7] = {};
    const int read = std::sscanf(text, "%d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3],
                                 &v[4], &v[5], &v[6]);
    // sscanf answers how many numbers it converted before the first mismatch, or -1 for an empty
    // text, which makes the loop do nothing. With the text "200 95" and a count of 4, read is 2:
    // the first two columns change and the last two keep their widths.
    for (int i = 0; i < std::min(read, count); ++i)
        columns[i] = v[i];
}

// Builds the form spotReadColumns parses, with single spaces and none at the ends: 110, 135, 165,
// 35 becomes "110 135 165 35".
std::string spotColumnsText(const int* columns, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string(columns[i]);
    return text;
}

// Either number may be missing. A text that does not start with a number changes nothing, and
// "1.5" alone sets a and leaves b as it was.
void spotReadPair(ConfigFile* settings, const char* key, double& a, double& b) {
    const char* text = nullptr;
    if (!settings || settings->GetString(key, &text) != ConfigFile::kOk || !text)
        return;
    // Numbers of the settings file are in the C locale whatever the process locale is.
    double x = 0, y = 0;
    char* end = nullptr;
    x = strtodC(text, &end);
    if (end == text)
        return;
    // strtodC leaves end where it stopped, so the second number is parsed from there; end not
    // moving past this point means there was none.
    const char* second = end;
    y = strtodC(second, &end);
    a = x;
    if (end != second)
        b = y;
}

// Three decimals are kept, so a limit such as 0.12345 comes back from the settings as 0.123.
std::string spotPairText(double a, double b) {
    return formatC("%.3lf %.3lf", a, b);
}

// Scales the current widths, not the defaults, so the user's proportions survive a resize. Each
// column is rounded by itself and the total can miss the width slightly: the colour defaults add
// up to 406, and at width 100 they become 26, 19, 11, 17, 17, 11 and 0, which is 101. A column of
// 0 stays 0.
void spotScale(int* columns, int count, const int* defaults, int width) {
    if (width <= 0) {
        std::copy(defaults, defaults + count, columns);
        return;
    }
    const long sum = std::accumulate(columns, columns + count, 0L);
    // Columns that add up to nothing have no proportions to keep, and the division below needs a
    // positive sum.
    if (sum <= 0)
        return;
    for (int i = 0; i < count; ++i)
        columns[i] = static_cast<int>(std::lround(double(columns[i]) * width / double(sum)));
}

// Older releases wrote names in the ANSI code page: a name that is no UTF-8 is converted.
void spotNamesToUtf8(SColTable& table) {
    // Plain ASCII is valid UTF-8 and passes untouched. Name and alias are tested separately, since
    // one may need converting while the other does not.
    for (int i = 0; i < table.getCount(); ++i) {
        SColor* ink = table.at(i);
        for (bool alias : {false, true}) {
            const char* text = alias ? ink->getAlias() : ink->getName();
            if (!text || isValidUTF8(text, std::strlen(text)))
                continue;
            const std::string utf8 = ansiToUtf8(text);
            if (alias)
                ink->setAlias(utf8.c_str());
            else
                ink->setName(utf8.c_str());
        }
    }
}

} // namespace

// The order matters: ReadSettings overwrites only what it finds, so the defaults must be there
// first, and it checks the stored set index against the names LoadSetNames has listed.
SpotData::SpotData() {
    InitDefaults();
    LoadSetNames(kSetFolder);
    ReadSettings();
}

// The copy gets its own local table, so edits to it do not reach the original. The document
// object, the engine, the undo store and the CFF2 table are not taken over; they start out null.
SpotData::SpotData(const SpotData& other) : DialogData(other), analysis_(other.analysis_) {
    InitDefaults();
    // Must follow InitDefaults, which has just set the index to kNoSet.
    currentSet_ = other.currentSet_;
    if (other.localTable_)
        localTable_ = std::make_unique<SColTable>(*other.localTable_);
    // Both flags go along with the table, so a copy that writes its settings spares an unreadable
    // file just as the original would.
    localTableUnread_ = other.localTableUnread_;
    localTableChanged_ = other.localTableChanged_;
    spotContainer = other.spotContainer;
    std::copy(std::begin(other.colorColumns), std::end(other.colorColumns), colorColumns);
    std::copy(std::begin(other.tableColumns), std::end(other.tableColumns), tableColumns);
    std::copy(std::begin(other.analysisColumns), std::end(other.analysisColumns),
              analysisColumns);
}

// Defined here because the header only forward-declares the types its unique_ptr members delete;
// they must be complete at this point.
SpotData::~SpotData() = default;

// Sets the options one by one instead of assigning a whole new analysis, so whatever else
// analysis_ holds stays. The local table is not touched either.
void SpotData::InitDefaults() {
    MulticolorAnalysis defaults;
    analysis_.lowerLimit = defaults.lowerLimit;
    analysis_.upperLimit = defaults.upperLimit;
    analysis_.lowCut = defaults.lowCut;
    analysis_.highCut = defaults.highCut;
    analysis_.intent = defaults.intent;
    analysis_.blackPointCompensation = defaults.blackPointCompensation;
    analysis_.wholePercent = defaults.wholePercent;
    analysis_.useCIEDE2000 = defaults.useCIEDE2000;
    analysis_.maxInks = defaults.maxInks;
    analysis_.sortOrder = defaults.sortOrder;
    spotContainer = true;
    std::copy(std::begin(kSpotColorDefaults), std::end(kSpotColorDefaults), colorColumns);
    std::copy(std::begin(kSpotTableDefaults), std::end(kSpotTableDefaults), tableColumns);
    std::copy(std::begin(kSpotAnalysisDefaults), std::end(kSpotAnalysisDefaults),
              analysisColumns);
    currentSet_ = kNoSet;
}

const char* SpotData::GetLocalTablePath() const {
    ToolEnvironment* env = ToolEnvironment::Get();
    // No separator is added, so the folder must end with one. Without an environment the path is
    // the bare file name, relative to the current directory.
    const std::string path = (env ? env->ConfigFolder() : std::string()) + kLocalTableFile;
    return CopyToTextBuffer(path.c_str());
}

bool SpotData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const SpotData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    // Without both tables there is nothing to compare: two models that both lack one are equal, a
    // model with one and a model without are not.
    if (!localTable_ || !o->localTable_)
        return !localTable_ && !o->localTable_;
    return localTable_->isEqual(*o->localTable_);
}

void SpotData::SetRefreshView(bool flag) {
    DialogData::SetRefreshView(flag);
    // WriteSettings does not write this key, so the flag goes into the global settings here.
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong("SpotREFR", flag ? 1 : 0);
}

// Loads the local table first, then the keys. The table never ends up null, and it is set up even
// when there are no global settings.
void SpotData::ReadSettings() {
    // Copied into a string at once because the returned pointer refers to the shared text buffer.
    const std::string path = GetLocalTablePath();
    localTable_.reset();
    localTableUnread_ = false;
    localTableChanged_ = false;
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (exists) {
        ConfigFile file;
        int32_t count = 0;
        // A file without its ink count is no table (a binary or foreign file).
        if (file.Read(path.c_str()) == ConfigFile::kOk &&
            file.GetLong("SCT_NUM", count) == ConfigFile::kOk) {
            // The constructor reports through this flag whether the whole table was read; a
            // partial table is dropped rather than used.
            bool complete = false;
            auto table = std::make_unique<SColTable>(file, &complete);
            if (complete) {
                spotNamesToUtf8(*table);
                localTable_ = std::move(table);
            }
        }
    }
    if (!localTable_) {
        localTable_ = std::make_unique<SColTable>(20);
        localTable_->AutoAlias = true;
        // A file that exists but gave no table is marked, so that WriteSettings does not replace
        // it with this empty one. With no file at all the mark stays false and the new table may
        // be written.
        localTableUnread_ = exists;
    }
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    int32_t v = 0;
    // Accepts -2, -1 and the positions in the set list. With 3 sets a stored 2 is taken, while a
    // 3, left from a time with more sets, is ignored.
    if (spotLong(settings, "SpotSet", v) && v >= kNoSet && v < static_cast<int>(setNames_.size()))
        currentSet_ = v;
    const char* text = nullptr;
    // The seven-column key wins. When it is absent the six-column key fills the first six, and the
    // seventh keeps its present width.
    if (settings->GetString("SpotRSiz7", &text) == ConfigFile::kOk && text)
        spotReadColumns(settings, "SpotRSiz7", colorColumns, 7);
    else
        spotReadColumns(settings, "SpotRSize", colorColumns, 6);
    spotReadColumns(settings, "SpotTSize4", tableColumns, 4);
    spotReadColumns(settings, "SpotASize", analysisColumns, 4);
    if (spotLong(settings, "SpotRI", v))
        analysis_.intent = v;
    if (spotLong(settings, "SpotBPC", v))
        analysis_.blackPointCompensation = v != 0;
    spotReadPair(settings, "SpotE2000", analysis_.lowerLimit, analysis_.upperLimit);
    spotReadPair(settings, "SpotTH01", analysis_.lowCut, analysis_.highCut);
    if (spotLong(settings, "SpotRND", v))
        analysis_.wholePercent = v != 0;
    if (spotLong(settings, "SpotUDE00", v))
        analysis_.useCIEDE2000 = v != 0;
    if (spotLong(settings, "SpotSptrl", v))
        spotContainer = v != 0;
    if (spotLong(settings, "MultiSeps", v))
        analysis_.maxInks = std::clamp<int32_t>(v, 2, 5);
    // The field is set directly, since SetRefreshView would write the key straight back.
    if (spotLong(settings, "SpotREFR", v))
        refreshPending_ = v != 0;
    if (spotLong(settings, "MultiSort", v))
        analysis_.sortOrder = v;
    if (spotLong(settings, "SPOT_LenUnit", v))
        lengthUnit_ = v;
}

void SpotData::WriteSettings() {
    // A local table that did not read stays on disk as it was until it is changed.
    if (localTable_ && (!localTableUnread_ || localTableChanged_)) {
        ConfigFile file;
        localTable_->writeConfig(file);
        // The mark is cleared only after a successful write; after a failed one the old file still
        // counts as unread.
        if (file.Write(GetLocalTablePath()) == ConfigFile::kOk)
            localTableUnread_ = false;
    }
    WriteCFF2Table();
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    settings->SetLong("SpotSet", currentSet_);
    settings->SetString("SpotRSiz7", spotColumnsText(colorColumns, 7).c_str());
    settings->SetString("SpotTSize4", spotColumnsText(tableColumns, 4).c_str());
    settings->SetString("SpotASize", spotColumnsText(analysisColumns, 4).c_str());
    settings->SetLong("SpotRI", analysis_.intent);
    settings->SetLong("SpotBPC", analysis_.blackPointCompensation ? 1 : 0);
    settings->SetString("SpotE2000", spotPairText(analysis_.lowerLimit, analysis_.upperLimit).c_str());
    settings->SetString("SpotTH01", spotPairText(analysis_.lowCut, analysis_.highCut).c_str());
    settings->SetLong("SpotRND", analysis_.wholePercent ? 1 : 0);
    // From here on some values are stored by leaving their key out. ReadSettings skips an absent
    // key, so the value from InitDefaults then applies, and each value that removes its key has to
    // match that default.
    if (analysis_.useCIEDE2000)
        settings->Remove("SpotUDE00");
    else
        settings->SetLong("SpotUDE00", 0);
    if (spotContainer)
        settings->Remove("SpotSptrl");
    else
        settings->SetLong("SpotSptrl", 0);
    // With 3 inks the key holds 3; with 4 it is removed, which reads back as 4 only while
    // MulticolorAnalysis starts with 4.
    if (analysis_.maxInks == 4)
        settings->Remove("MultiSeps");
    else
        settings->SetLong("MultiSeps", analysis_.maxInks);
    if (analysis_.sortOrder != 0)
        settings->SetLong("MultiSort", analysis_.sortOrder);
    else
        settings->Remove("MultiSort");
    if (lengthUnit_ != 0)
        settings->SetLong("SPOT_LenUnit", lengthUnit_);
    else
        settings->Remove("SPOT_LenUnit");
}

// Counts as a change even if the caller edits nothing, so use localTable() for reading. The model
// keeps ownership, and ReadSettings replaces the table, which ends the pointer's life.
SColTable* SpotData::editLocalTable() {
    localTableChanged_ = true;
    return localTable_.get();
}

// The member pointer lets one function serve all the boolean options. An unchanged value answers
// false, which spares the engine a needless re-evaluation.
bool SpotData::setOption(bool SColTable::*option, bool on) {
    if (!localTable_ || localTable_.get()->*option == on)
        return false;
    localTable_.get()->*option = on;
    localTableChanged_ = true;
    return true;
}

// Each option reaches the engine, which re-evaluates its rows.
void SpotData::SetAliasASCII(bool on) {
    // setOption stands first so that the option is stored even when no engine is bound; the
    // setters below rely on the same order.
    if (setOption(&SColTable::AliasASCII, on) && engine_)
        engine_->setAliasASCII(on);
}

void SpotData::SetAliasBadChar(bool on) {
    if (setOption(&SColTable::AliasBadChar, on) && engine_)
        engine_->setAliasBadChar(on);
}

void SpotData::SetAliasMacWin(bool on) {
    if (setOption(&SColTable::AliasMacWin, on) && engine_)
        engine_->setAliasMacWin(on);
}

void SpotData::SetAliasTrim(bool on) {
    if (setOption(&SColTable::AliasTrim, on) && engine_)
        engine_->setAliasTrim(on);
}

void SpotData::SetAutoAlias(bool on) {
    if (setOption(&SColTable::AutoAlias, on) && engine_)
        engine_->setAutoAlias(on);
}

void SpotData::SetUseTables(bool on) {
    if (setOption(&SColTable::UseTables, on) && engine_)
        engine_->setUseTables(on);
}

// Follows the pattern of setOption, written out because output is a number and not one of the
// boolean options.
void SpotData::SetOutput(int mode) {
    if (!localTable_ || localTable_->output == mode)
        return;
    localTable_->output = mode;
    localTableChanged_ = true;
    if (engine_)
        engine_->setDefaultOutput(mode);
}

void SpotData::ScaleColorColumns(int width) {
    spotScale(colorColumns, 7, kSpotColorDefaults, width);
}

void SpotData::ScaleTableColumns(int width) {
    spotScale(tableColumns, 4, kSpotTableDefaults, width);
}

void SpotData::ScaleAnalysisColumns(int width) {
    spotScale(analysisColumns, 4, kSpotAnalysisDefaults, width);
}
