// The trapping tool's model: construction, its keys and "TrapColSet", the set list with the set
// from the PDF, the binding and the scan of the pages' inks.
#include "settings/trap_data.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/key_set_check.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/dpart_node.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/polygon_editor.h"
#include "view/trap_ui_handler.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// This set name serves twice: storedSetIndex falls back to it when no stored choice is found, and
// AttachDocument uses it as the file name when it writes a first set into an empty settings
// folder.
constexpr const char* kTrapDefaultSet = "defaultSet";
constexpr const char* kTrapInkReduSet = "inkReduSet";
constexpr uint16_t kTrapReadError = 56;
constexpr uint16_t kTrapWriteError = 57;

// The keys of the global settings.
constexpr const char* kTrapSetKey = "TRAP_SET";
constexpr const char* kTrapLogKey = "TRAP_WRITELOG";
constexpr const char* kTrapDaysKey = "TRAP_DAYS";
constexpr const char* kTrapPaperKey = "TRAP_PAPER";
constexpr const char* kTrapUnitKey = "TRAP_LenUnit";
constexpr const char* kTrapLogDirKey = "TRAP_LOGDIR";
constexpr const char* kTrapAnnotKey = "TRAP_ANNOT";
constexpr const char* kTrapRgbKey = "TRAP_RGB";
constexpr const char* kTrapCoverageKey = "TRAP_COTR";
constexpr const char* kTrapWidthScaleKey = "TRAP_HTWS";
constexpr const char* kTrapSizesKey = "TRAP_RSize";
constexpr const char* kTrapRefreshKey = "TRAP_REFR";

// Gives the fallback both without settings and after a failed read. It returns fallback itself
// rather than value, so whatever a failed GetLong left in value does not count.
int32_t trapSettingInt(ConfigFile* settings, const char* key, int32_t fallback) {
    int32_t value = fallback;
    if (!settings || settings->GetLong(key, value) != ConfigFile::kOk)
        return fallback;
    return value;
}

// The preview fields take 16 bits. Clamping turns a stored 40000 into 32767, where a plain cast
// would wrap it to -25536.
int16_t trapClamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

// An empty result means there is no place for the colour set: ReadTrapColorSettings then goes
// straight to its defaults and SaveTrapSettings writes no file. The folder and the file name are
// joined as they are, with no separator added.
std::string trapColourSetPath() {
    ToolEnvironment* env = ToolEnvironment::Get();
    return env && !env->ConfigFolder().empty() ? env->ConfigFolder() + TrapData::kColourSetFile
                                               : std::string();
}

} // namespace

// The order matters. The panel sizes get their defaults first because ReadTrapSettings replaces
// them only with a complete stored list, and the set names must be loaded before it because
// storedSetIndex searches them.
TrapData::TrapData() {
    SetPanelSizes(0);
    LoadSetNames(kSetFolder);
    ReadTrapSettings();
}

// The set's colours and parameters are duplicated, not shared, so either object can change its set
// alone. No working colours are made here; they come from renewWorkingColours once there is a
// tool.
TrapData::TrapData(const TrapData& other) : DialogData(other) {
    if (other.setColors_)
        setColors_ = std::make_unique<TrapColor>(*other.setColors_);
    if (other.setParams_)
        setParams_ = std::make_unique<TrapParams>(*other.setParams_);
    copyEditorOptions(other);
}

// Unlike the copy constructor, this may run on an object that already has a tool. The set
// therefore goes through SetTrapSet, which derives the working colours again from this object's
// own page inks instead of taking the other's.
void TrapData::CopyFrom(const TrapData& other) {
    if (&other == this)
        return;
    DialogData::CopyFrom(other);
    copyEditorOptions(other);
    SetTrapSet(other.setColors_ ? std::make_unique<TrapColor>(*other.setColors_) : nullptr,
               other.setParams_ ? std::make_unique<TrapParams>(*other.setParams_) : nullptr);
}

// Shared by the copy constructor and CopyFrom, so an option added to the class needs its line here
// only once. A missing colour matching in the other object clears the one held here.
void TrapData::copyEditorOptions(const TrapData& other) {
    colorMatching_ = other.colorMatching_ ? std::make_unique<CmmPara>(*other.colorMatching_)
                                          : nullptr;
    std::copy(std::begin(other.highlight), std::end(other.highlight), std::begin(highlight));
    previewCoverage = other.previewCoverage;
    previewWidthScale = other.previewWidthScale;
    std::copy(std::begin(other.editorSwitches), std::end(other.editorSwitches),
              std::begin(editorSwitches));
    removeTrapsFirst = other.removeTrapsFirst;
    highlightMode = other.highlightMode;
    std::copy(std::begin(other.panelSizes), std::end(other.panelSizes), std::begin(panelSizes));
}

TrapData::~TrapData() {
    // The editors hold the working colours and the engine's page model.
    outlineEditor_.reset();
    editor_.reset();
    // Members are destroyed after this body, so the tool still exists here and can end its edit
    // once both editors are gone.
    if (tool_)
        tool_->endTrapEdit();
}

// Splits the height 65 to 35 between the first two panels and gives the others a fixed 48. With
// six panels the four fixed ones make up the 192 taken off: a height of 792 leaves 600, split into
// 390 and 210. Zero or less stands for no known height and gives 156 and 84. Division rounds down,
// so the two can fall one short of h.
void TrapData::SetPanelSizes(int height) {
    const int h = height <= 0 ? 240 : height - 192;
    panelSizes[0] = h * 65 / 100;
    panelSizes[1] = h * 35 / 100;
    for (int i = 2; i < kPanelSizeCount; ++i)
        panelSizes[i] = 48;
}

// The run context's string table comes first. A key it lacks or holds as empty text falls through
// to AppText, as does a call made before any context is set.
std::string TrapData::uiText(const char* key) const {
    if (context_ && context_->stringTable()) {
        const std::wstring text = context_->stringTable()->Lookup(key);
        if (!text.empty())
            return wideToUtf8(text);
    }
    return AppText(key);
}

void TrapData::addLine(int level, const std::string& text) const {
    if (context_ && context_->reportList)
        context_->reportList->AddText(level, utf8ToWide(text).c_str(), ReportRepeat::Add);
}

// Takes back whatever message is last in the list, not a particular one. ScanInks pairs it with
// the status line it added, so a line added in between and left there would be removed instead.
void TrapData::removeLine() const {
    if (context_ && context_->reportList)
        context_->reportList->RemoveLastMessages(1);
}

// A null name asks about the current set. Case is ignored, so "DEFAULTSET" counts as well, and an
// empty name is never a factory set.
bool TrapData::IsFactorySet(const char* name) const {
    const std::string n = name ? std::string(name) : GetCurrentSetName();
    return !n.empty() && (strcasecmp(n.c_str(), kTrapDefaultSet) == 0 ||
                          strcasecmp(n.c_str(), kTrapInkReduSet) == 0);
}

// The set from the PDF counts as writable whatever the base says, because SelectSetByName can save
// it under its own entry name.
bool TrapData::IsCurrentSetWritable() const {
    return isFromPdfSet() || DialogData::IsCurrentSetWritable();
}

PDFTool* TrapData::GetPDFTool() const {
    return tool_.get();
}

// For a document of n pages, 0 to n-1 give the single pages and n gives the merged table of them
// all. Null comes back outside that range and for a page the scan did not reach, so callers must
// test the result. The table stays owned by this object.
const SColTable* TrapData::pageInks(int n) const {
    if (n < 0 || n >= static_cast<int>(pageInks_.size()))
        return nullptr;
    return pageInks_[static_cast<size_t>(n)].get();
}

// Ends with a colour matching in place in either case: the one read from the file, or defaults
// built from the environment's profiles. If the file exists but was refused, a copy of the
// defaults is remembered so that SaveTrapSettings can tell whether they were changed.
void TrapData::ReadTrapColorSettings() {
    colorMatching_.reset();
    colourSetStandIn_.reset();
    // The profiles are found as the batch command finds them: the user's, then the
    // installation's.
    const FileLookup profiles = ProfileLookup();
    const std::string& folder = profiles.userFolder();
    const std::string path = trapColourSetPath();
    std::error_code ec;
    // Cleared before the read, so a fault from an earlier call does not outlast a file that now
    // reads or is gone.
    colourSetFault_.clear();
    // The same check as the batch command's: a set cut short, of another version or with a
    // value its field cannot hold is not taken (the output profile may be left out).
    if (!path.empty() && std::filesystem::exists(path, ec))
        colorMatching_ =
            CmmPara::readKeySet(path, profiles, CmmPara::KeySet::kToolMatching, &colourSetFault_);
    if (colorMatching_)
        return;
    ToolEnvironment* env = ToolEnvironment::Get();
    const std::string rgb = env ? env->DefaultRGBProfile() : std::string();
    const std::string cmyk = env ? env->DefaultCMYKProfile() : std::string();
    colorMatching_ = std::make_unique<CmmPara>(folder.c_str(), rgb.empty() ? nullptr : rgb.c_str(),
                                               cmyk.empty() ? nullptr : cmyk.c_str(), 2, 2, false,
                                               0, nullptr);
    colorMatching_->findMissingProfilesIn(profiles);
    colorMatching_->ignoreCMYK = true;
    colorMatching_->ignoreGray = true;
    colorMatching_->whiteKO = false;
    colorMatching_->ovpGray = false;
    if (!path.empty() && std::filesystem::exists(path, ec))
        colourSetStandIn_ = std::make_unique<CmmPara>(*colorMatching_);
}

void TrapData::ReadTrapSettings() {
    ReadTrapColorSettings();
    ConfigFile* settings = GlobalSettings();
    // Chosen even when there are no global settings, since storedSetIndex then falls back to the
    // default set by itself. It gives an index only; the set is loaded later by SelectSet.
    currentSet_ = storedSetIndex();
    if (!settings)
        return;
    logOn = trapSettingInt(settings, kTrapLogKey, 0) != 0;
    logDays = trapSettingInt(settings, kTrapDaysKey, 10);
    paperA4 = trapSettingInt(settings, kTrapPaperKey, 1) != 0;
    lengthUnit_ = trapSettingInt(settings, kTrapUnitKey, 0);
    const char* folder = nullptr;
    // A folder that no longer exists is ignored and logFolder keeps its value. The separator is
    // added here so that a file name can be appended directly.
    if (settings->GetString(kTrapLogDirKey, &folder) == ConfigFile::kOk && folder &&
        IsExistingFolder(folder))
        logFolder = WithFolderSeparator(folder);
    annotations = trapSettingInt(settings, kTrapAnnotKey, 0) != 0;
    const char* rgb = nullptr;
    if (settings->GetString(kTrapRgbKey, &rgb) == ConfigFile::kOk && rgb) {
        int v[10];
        // All ten numbers must parse before any is used. With fewer, the rest of v would be
        // uninitialised, so highlight keeps what it had.
        if (std::sscanf(rgb, "%d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &v[8], &v[9]) == 10)
            for (int i = 0; i < 10; ++i)
                highlight[i] = static_cast<uint16_t>(v[i]);
    }
    previewCoverage = trapClamp16(trapSettingInt(settings, kTrapCoverageKey, 100));
    previewWidthScale = trapClamp16(trapSettingInt(settings, kTrapWidthScaleKey, 100));
    const char* sizes = nullptr;
    if (settings->GetString(kTrapSizesKey, &sizes) == ConfigFile::kOk && sizes) {
        int v[kPanelSizeCount];
        // Taken whole or not at all, as with the highlight values. A short list leaves the sizes
        // set by SetPanelSizes in the constructor.
        if (std::sscanf(sizes, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) ==
            kPanelSizeCount)
            std::copy(std::begin(v), std::end(v), std::begin(panelSizes));
    }
    refreshPending_ = trapSettingInt(settings, kTrapRefreshKey, 1) != 0;
}

// FindSet reports an unknown name with an index that is not below the count, hence the
// comparisons. The order is the stored name, then the default set, then the middle of the list: 5
// names without either give 2. An empty list gives 0, which is no valid entry, so callers must
// check against the count.
int TrapData::storedSetIndex() const {
    const int count = static_cast<int>(setNames_.size());
    const char* stored = nullptr;
    ConfigFile* settings = GlobalSettings();
    if (settings && settings->GetString(kTrapSetKey, &stored) == ConfigFile::kOk && stored) {
        const int found = FindSet(stored);
        if (found < count)
            return found;
    }
    const int fallback = FindSet(kTrapDefaultSet);
    return fallback < count ? fallback : count / 2;
}

void TrapData::SaveTrapSettings() {
    const std::string path = trapColourSetPath();
    // True when the set file could not be read and its defaults are still untouched. Writing them
    // would replace the user's unreadable file, so the save below is skipped until something in
    // the matching is changed.
    const bool unchangedStandIn =
        colourSetStandIn_ && colorMatching_ && colorMatching_->isEqual(*colourSetStandIn_);
    if (colorMatching_ && !path.empty() && !unchangedStandIn) {
        ConfigFile file;
        colorMatching_->writeConfig(file);
        file.Write(path.c_str());
    }
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    const std::string name = GetCurrentSetName();
    // The set from the PDF belongs to one document, so its name is not stored as the choice. The
    // key then keeps the last ordinary set, which storedSetIndex returns to later.
    if (!name.empty() && name != kFromPdfName)
        settings->SetString(kTrapSetKey, name.c_str());
    settings->SetLong(kTrapLogKey, logOn ? 1 : 0);
    settings->SetLong(kTrapDaysKey, logDays);
    settings->SetLong(kTrapPaperKey, paperA4 ? 1 : 0);
    settings->SetLong(kTrapUnitKey, lengthUnit_);
    // With no folder chosen the stored one stays, rather than being overwritten by an empty text.
    if (!logFolder.empty())
        settings->SetString(kTrapLogDirKey, logFolder.c_str());
    settings->SetLong(kTrapAnnotKey, annotations ? 1 : 0);
    // Large enough for both lists below: ten numbers of five digits with spaces and terminator
    // take 60 bytes, six full ints of eleven characters take 72.
    char text[128];
    // The order and the spaces must match the sscanf in ReadTrapSettings, which takes the list
    // only if every number is found.
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d %d", highlight[0], highlight[1],
                  highlight[2], highlight[3], highlight[4], highlight[5], highlight[6],
                  highlight[7], highlight[8], highlight[9]);
    settings->SetString(kTrapRgbKey, text);
    settings->SetLong(kTrapCoverageKey, previewCoverage);
    settings->SetLong(kTrapWidthScaleKey, previewWidthScale);
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d", panelSizes[0], panelSizes[1],
                  panelSizes[2], panelSizes[3], panelSizes[4], panelSizes[5]);
    settings->SetString(kTrapSizesKey, text);
    settings->SetLong(kTrapRefreshKey, refreshPending_ ? 1 : 0);
}

// Stores the flag at once, so it is kept even if SaveTrapSettings does not run afterwards.
void TrapData::SetRefreshView(bool flag) {
    DialogData::SetRefreshView(flag);
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong(kTrapRefreshKey, flag ? 1 : 0);
}

// Compares what belongs to the settings: the set, the colour matching and the editor options.
// Panel sizes and working colours are left out, so resizing a panel or changing page does not make
// two objects differ here. An object of another dialog type is unequal.
bool TrapData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const TrapData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    if (removeTrapsFirst != o->removeTrapsFirst || highlightMode != o->highlightMode ||
        previewCoverage != o->previewCoverage || previewWidthScale != o->previewWidthScale ||
        !std::equal(std::begin(editorSwitches), std::end(editorSwitches),
                    std::begin(o->editorSwitches)) ||
        !std::equal(std::begin(highlight), std::end(highlight), std::begin(o->highlight)))
        return false;
    // Two missing parts are equal and one missing part is a difference, so isEqual is called only
    // when both exist.
    auto same = [](const auto* a, const auto* b) { return (!a && !b) || (a && b && a->isEqual(*b)); };
    return same(setColors_.get(), o->setColors_.get()) &&
           same(setParams_.get(), o->setParams_.get()) &&
           same(colorMatching_.get(), o->colorMatching_.get());
}

// The working colours go with the set because they are a copy of setColors_ with page inks filled
// in, and would otherwise describe a set no longer held.
void TrapData::clearSet() {
    setColors_.reset();
    setParams_.reset();
    workingColors_.reset();
}

// Takes over both parts. Null for the colours is allowed and leaves no working colours, as
// renewWorkingColours then stops early.
void TrapData::SetTrapSet(std::unique_ptr<TrapColor> colors, std::unique_ptr<TrapParams> params) {
    setColors_ = std::move(colors);
    setParams_ = std::move(params);
    workingColors_.reset();
    renewWorkingColours();
}

// Works in two steps. The set's own colours are first completed with the inks of the whole
// document, then a copy is completed with the inks of the current page and becomes the working
// colours. So setColors_ itself can change here, not only the copy.
bool TrapData::renewWorkingColours() {
    // The editor works with the working colours: it is closed around their renewal.
    const bool reopen = editor_ != nullptr;
    if (reopen)
        StopTrapEditor(EditorSwitches::Kept);
    workingColors_.reset();
    // Without a tool or a set there is nothing to work on, and an editor closed above stays
    // closed.
    if (!tool_ || !setColors_)
        return false;
    // The number of pages, and also the index of the merged table, which is the last entry: 3
    // pages make 4 tables and n is 3. Before a scan the list is empty and n is -1, which skips
    // both fills.
    const int n = static_cast<int>(pageInks_.size()) - 1;
    if (n >= 0 && pageInks_[static_cast<size_t>(n)])
        tool_->fillTrapColorFromInks(*setColors_, *pageInks_[static_cast<size_t>(n)]);
    workingColors_ = std::make_unique<TrapColor>(*setColors_);
    const int page = range_.current();
    // A document of one page needs no second fill, since its merged table is a copy of that
    // page's.
    if (n > 1 && page >= 0 && page < n && pageInks_[static_cast<size_t>(page)])
        tool_->fillTrapColorFromInks(*workingColors_, *pageInks_[static_cast<size_t>(page)]);
    if (reopen)
        StartTrapEditor();
    return true;
}

bool TrapData::makeDefaultSet() {
    if (!tool_)
        return false;
    // Both parts are handed over to be filled, and the result counts only if both exist. The page
    // is kept at 0 or above in case no current page is set.
    tool_->makeDefaultTrapSet(setColors_, setParams_, std::max(range_.current(), 0));
    return setColors_ && setParams_;
}

// Drops the file and the list entry of the set from the PDF, then moves currentSet_ so that it
// still points at the same set. Does nothing if the list has no such entry.
void TrapData::removeFromPdfEntry() {
    const int index = FindSet(kFromPdfName);
    if (index >= static_cast<int>(setNames_.size()))
        return;
    // With an error code, a file that is missing or locked does not throw; the entry leaves the
    // list all the same.
    std::error_code ec;
    std::filesystem::remove(std::string(GetSettingsFolder()) + kFromPdfName, ec);
    const bool wasCurrent = currentSet_ == index;
    const bool after = currentSet_ > index;
    setNames_.erase(setNames_.begin() + index);
    // A choice behind the removed entry moves down: with entry 1 removed, 3 becomes 2. If the
    // removed entry was chosen, the index stays and means its successor, unless it was the last: 4
    // of 5 names becomes 3.
    if (after || (wasCurrent && currentSet_ > 0 && currentSet_ >= static_cast<int>(setNames_.size())))
        --currentSet_;
}

bool TrapData::IsCurrentPageTrapped() const {
    return tool_ && tool_->hasSavedTrapContents(std::max(range_.current(), 0));
}

bool TrapData::AnySelectedPageTrapped() const {
    if (!tool_)
        return false;
    // The starting range is only a placeholder that GetRunPageRange fills. The walk ends at the
    // first trapped page, or when nextPage leaves the document on either side.
    PageRange range(0, 0);
    GetRunPageRange(range, RecordRange::FirstRecord);
    for (int32_t p = range.first(); p >= 0 && p < range.pageCount(); p = range.nextPage(p))
        if (tool_->isPageTrapped(p))
            return true;
    return false;
}

void TrapData::ShowTrapStatus() {
    if (!tool_)
        return;
    // 0 reads as no and 1 as yes; any other state is reported as unknown.
    const int state = tool_->getTrapped();
    const std::string value =
        uiText(state == 0 ? "IDS_CMBO_NO_LOW" : state == 1 ? "IDS_CMBO_YES_LOW" : "IDS_CMBO_UNKNOWN");
    // The table's text is checked to take one text argument and nothing else.
    addLine(kReportInfo,
            FormatWithText(uiText("IDS_PDFR_PDFXUI_TRAP_STATUS").c_str(), value.c_str(), 1023));
}

// Indices below the count are set files; the index equal to the count stands for the set inside
// the PDF and is accepted only while the current page is trapped. Returns true only if the
// requested set, or a replacement for a missing file, is in place. False may still leave a usable
// set: the previous one or the default in memory.
bool TrapData::SelectSet(int index) {
    const int count = static_cast<int>(setNames_.size());
    if (index < 0 || index > count || (index == count && !IsCurrentPageTrapped())) {
        ShowMessages({.clearList = true});
        return false;
    }
    // A set that does not read leaves the one chosen before in place, so that the choice,
    // the ink table and the next run agree on one set.
    const int previous = currentSet_;
    // Moved aside rather than copied, so setColors_ is empty during the load and its state
    // afterwards tells whether a new set arrived. The previous set is put back near the end if
    // none did.
    std::unique_ptr<TrapColor> previousColors = std::move(setColors_);
    std::unique_ptr<TrapParams> previousParams = std::move(setParams_);
    clearSet();
    bool loaded = false;
    AnyInfo* info = context_ ? context_->info() : nullptr;
    // Reaching this branch means IsCurrentPageTrapped was true, which already requires a tool, so
    // tool_ is used without a test.
    if (index == count) {
        int32_t version = 0, layers = 0;
        if (tool_->readTrapInfo(std::max(range_.current(), 0), &version, &layers) &&
            tool_->setCount() > 0) {
            tool_->getTrapSetCopy(setColors_, setParams_, 0);
            loaded = setColors_ && setParams_;
        }
        // If the PDF gives no set, the request falls back to the set chosen before, which the next
        // block loads from its file. If that was the PDF's set too, the block is skipped and the
        // old parts are restored.
        if (loaded)
            currentSet_ = index;
        else
            index = currentSet_;
    }
    if (!loaded && index >= 0 && index < count) {
        // Set before the path is asked for, because GetSettingsPath takes no argument and goes by
        // the current set.
        currentSet_ = index;
        const std::string path = GetSettingsPath();
        std::string fault;
        loaded = loadTrapSet(path.c_str(), setColors_, setParams_, &fault);
        if (!loaded) {
            std::error_code ec;
            const bool exists = std::filesystem::exists(path, ec);
            // A set that is there but does not read stays on disk as it was; the default set
            // is used in memory. Only a missing file gets the default set written.
            if (exists && info) {
                info->addMessage(kInfoError, kTrapReadError, path.c_str(), kInfoMergeEqual);
                if (!fault.empty())
                    info->addMessageUTF8(
                        kInfoError, KeySetCheck::kRefusedCode,
                        KeySetCheck::refusal(setNames_[static_cast<size_t>(index)], fault).c_str(),
                        kInfoAddNew);
            }
            // Without a set chosen before (binding), the default set stands in, in memory.
            const bool keepPrevious = exists && previousColors && previousParams;
            // The order of the tests decides what happens. The default set is made unless a
            // previous one is kept, it is saved only if the file was missing, and the message
            // appears only if that save failed. An unreadable file therefore never gets written
            // over here.
            if (!keepPrevious && makeDefaultSet() && !exists &&
                !saveTrapSet(path.c_str(), *setColors_, *setParams_) && info)
                info->addMessage(kInfoError, kTrapWriteError, path.c_str(), kInfoMergeEqual);
            // A missing file counts as loaded once the default set exists, even if writing it
            // failed. A file that exists but was refused stays a failure.
            loaded = !exists && setColors_ != nullptr;
        }
        ConfigFile* settings = GlobalSettings();
        // Remembered only when a set is held, so a choice that produced nothing does not become
        // the stored one. The PDF's own set does not come through here.
        if (settings && setColors_)
            settings->SetString(kTrapSetKey, setNames_[static_cast<size_t>(index)].c_str());
    }
    // Colours, parameters and index go back together; restoring only some would show one set's
    // name over another's values.
    if (!setColors_ && previousColors && previousParams) {
        setColors_ = std::move(previousColors);
        setParams_ = std::move(previousParams);
        currentSet_ = previous;
    }
    renewWorkingColours();
    ShowMessages({.clearList = true});
    return loaded;
}

bool TrapData::SelectSetByName(const char* name) {
    // No name saves the current set under its own name (the set from the PDF as
    // "__fromPDF__"); the base would only select and write nothing.
    const std::string current = GetCurrentSetName();
    // From here name may point into current, which is a copy held to the end of the method. It
    // stays valid although removeFromPdfEntry and the base change the name list.
    if (!name || !*name) {
        if (!isFromPdfSet() && current.empty())
            return DialogData::SelectSetByName(name);
        name = isFromPdfSet() ? kFromPdfName : current.c_str();
    }
    // Saving under an ordinary name gives the set from the PDF a home of its own, so its entry
    // goes. This comes before the base selects, as the removal shifts the indices.
    if (std::string(name) != kFromPdfName)
        removeFromPdfEntry();
    if (!DialogData::SelectSetByName(name)) {
        ShowMessages({.clearList = true});
        return false;
    }
    bool written = false;
    // The set in memory is written to the path of the newly selected name; it is not loaded from
    // there. The result is true only if the file was written.
    if (setColors_ && setParams_) {
        const std::string path = GetSettingsPath();
        written = saveTrapSet(path.c_str(), *setColors_, *setParams_);
        if (!written && context_)
            context_->info()->addMessage(kInfoError, kTrapWriteError, path.c_str(),
                                         kInfoMergeEqual);
    }
    renewWorkingColours();
    ShowMessages({.clearList = true});
    return written;
}

bool TrapData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool attached = DialogData::AttachDocument(context, documentView);
    // Every binding starts with all editor switches off, whereas closing and reopening the editor
    // on a page change keeps them.
    std::fill(std::begin(editorSwitches), std::end(editorSwitches), 0);
    // Without a tool no document is bound yet, so an entry for a set from a PDF can only stem from
    // an earlier one.
    if (!tool_)
        removeFromPdfEntry();
    // The tool is built and the pages scanned once per binding; a further call with the tool in
    // place skips this. The scan has to come before SelectSet below, which completes the set from
    // the page tables.
    if (attached && !tool_ && context_) {
        context_->toolCode = 0;
        tool_ = std::make_unique<PDFTrap>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                          context_->info(), nullptr, nullptr,
                                          FilePath(ResourceFolder().c_str()));
        const int32_t n = TakeNewTool(*tool_);
        InitPageRange(n);
        ScanInks();
    }
    // An empty settings folder gets a default set made from the document, and the names are read
    // again so that the list has an entry to select. Writing goes through temporary parts; the set
    // itself is loaded by SelectSet afterwards.
    if (setNames_.empty() && tool_) {
        std::unique_ptr<TrapColor> colors;
        std::unique_ptr<TrapParams> params;
        tool_->makeDefaultTrapSet(colors, params, std::max(range_.current(), 0));
        const std::string path = std::string(GetSettingsFolder()) + kTrapDefaultSet;
        if (colors && params && !saveTrapSet(path.c_str(), *colors, *params) && context_)
            context_->info()->addMessage(kInfoError, kTrapWriteError, path.c_str(),
                                         kInfoMergeEqual);
        LoadSetNames(kSetFolder);
    }
    // Counted only now, since the block above may have added a name and the count is also the
    // index of the set from the PDF.
    const int count = static_cast<int>(setNames_.size());
    int index = currentSet_;
    // A trapped page shows the set it was trapped with, ahead of any earlier choice.
    if (IsCurrentPageTrapped())
        index = count;
    else if (index < 0 || index >= count)
        index = storedSetIndex();
    if (tool_)
        SelectSet(index);
    const bool runnable = CheckRun(nullptr);
    ShowMessages({});
    ShowTrapStatus();
    return runnable && attached;
}

// The order follows who uses what: the settings are saved while the set is still there, then both
// editors stop, and only then do the page tables, the working colours and the tool they work with
// go. The base is detached last.
void TrapData::DetachDocument() {
    if (tool_) {
        SaveTrapSettings();
        StopOutlineEditor(EditEnd::Cancelled);
        StopTrapEditor(EditorSwitches::Kept);
        pageInks_.clear();
        workingColors_.reset();
        tool_.reset();
    }
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

bool TrapData::SetCurrentPage(int n) {
    const int before = range_.current();
    // The editor works on one page: it is closed and opened again on the new page, keeping its
    // switches.
    const bool reopen = editor_ && n != before;
    if (reopen)
        StopTrapEditor(EditorSwitches::Kept);
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed && tool_ && range_.current() != before) {
        // A trapped page brings its own set. Moving from one to an untrapped page returns to the
        // stored set; between untrapped pages the set stays and only the working colours change.
        if (IsCurrentPageTrapped()) {
            SelectSet(static_cast<int>(setNames_.size()));
        } else {
            if (isFromPdfSet())
                SelectSet(storedSetIndex());
            const int page = range_.current();
            const int pages = static_cast<int>(pageInks_.size()) - 1;
            // Made again from the set rather than filled further, so inks of the page just left do
            // not pile up. A document of one page has nothing to switch.
            if (pages > 1 && setColors_ && page < pages && pageInks_[static_cast<size_t>(page)]) {
                workingColors_ = std::make_unique<TrapColor>(*setColors_);
                tool_->fillTrapColorFromInks(*workingColors_, *pageInks_[static_cast<size_t>(page)]);
            }
        }
    }
    // The editor was closed before it was known whether the base would accept the page, so it is
    // reopened even if nothing changed.
    if (reopen && !editor_)
        StartTrapEditor();
    return changed;
}

// A page with saved traps is described by the inks stored with them, in their stored order. Any
// other page is read for the colours it uses, which then take values from the colour books, are
// adapted by the tool and are sorted last, when their data is final.
std::unique_ptr<SColTable> TrapData::collectPageInks(PDFTrap& tool, int page) {
    auto table = std::make_unique<SColTable>(20);
    if (tool.hasSavedTrapContents(page)) {
        std::vector<TrapInk> inks;
        tool.readTrapColors(page, inks);
        for (const TrapInk& e : inks)
            table->add(std::make_unique<SColor>(e.name.c_str(), e.type, 4, e.cmyk,
                                                e.neutralDensity));
        return table;
    }
    tool.getUsedColors(table.get(), page, page);
    if (ColorBookList* books = LoadColorTable())
        table->applyColorBook(*books, {.values = true, .typeAndPurpose = true});
    tool.adaptInks(table.get(), page, page);
    table->sort();
    return table;
}

// Fills one table per page plus the merged one at index n. If all records have the same number of
// pages, only the first record is read and its tables are repeated for the rest. An abort leaves
// the unread pages null but still builds the merged table from those read.
void TrapData::ScanInks() {
    pageInks_.clear();
    if (!tool_)
        return;
    const int n = tool_->numPages();
    LoadColorTable();
    std::unique_ptr<AnyAbort> abort(context_ ? context_->CreateAbort() : nullptr);
    std::unique_ptr<AnyProgress> progress(context_ ? context_->CreateProgress() : nullptr);
    addLine(kReportStatus, uiText("IDS_SpotRescan"));
    int first = 0, last = n - 1;
    if (DPartNode* tree = recordTree_.get()) {
        int32_t minPages = 0, maxPages = 0;
        tree->getPagesPerRecord(&minPages, &maxPages);
        // A single record would save nothing, and records of different lengths cannot be matched
        // page by page, so both cases scan the whole document.
        if (minPages > 0 && minPages == maxPages && tree->countRecords() > 1) {
            int32_t a = 0, b = 0;
            if (DPartNode* record = tree->getRecord(0)) {
                record->getRecordRange(&a, &b);
                // The record's range is used only if it lies inside the document, since it indexes
                // pageInks_ below.
                if (a >= 0 && b >= a && b < n) {
                    first = a;
                    last = b;
                }
            }
        }
    }
    pageInks_.resize(static_cast<size_t>(n + 1));
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    const int span = last - first + 1;
    bool aborted = false;
    for (int p = first; p <= last && !aborted; ++p) {
        pageInks_[static_cast<size_t>(p)] = collectPageInks(*tool_, p);
        // Maps the pages done onto the part of the bar given to this scan: with a span from 20 to
        // 60 and 4 pages, the second page sets 20 + 2 * 40 / 4 = 40.
        if (progress && span > 0)
            progress->setProgress(begin + (p - first + 1) * (end - begin) / span);
        // Tested after the page is stored, so at least one page is read even if the abort came
        // early.
        aborted = abort && abort->isAborted();
    }
    if (!aborted && span > 0 && (first > 0 || last < n - 1)) {
        for (int p = 0; p < n; ++p) {
            if (p >= first && p <= last)
                continue;
            // Finds the page at the same place in the first record. The second modulo keeps the
            // result positive for pages before it: with first 2 and span 3, page 7 takes page 4,
            // and page 0 gives -2, then 1, and takes page 3.
            const int model = first + ((p - first) % span + span) % span;
            if (const SColTable* source = pageInks_[static_cast<size_t>(model)].get())
                pageInks_[static_cast<size_t>(p)] = std::make_unique<SColTable>(*source);
        }
    }
    // A copy, because merging the other pages into page 0's own table would give that page every
    // ink of the document.
    auto all = pageInks_[0] ? std::make_unique<SColTable>(*pageInks_[0])
                            : std::make_unique<SColTable>(20);
    for (int p = 1; p < n; ++p)
        if (const SColTable* t = pageInks_[static_cast<size_t>(p)].get())
            all->merge(*t, SColTable::Merged::All);
    if (n > 1)
        all->sort();
    // The last index is where renewWorkingColours and pageInks(n) look for the inks of the whole
    // document.
    pageInks_[static_cast<size_t>(n)] = std::move(all);
    removeLine();
}
