// The colour-management model: preferences, parameter sets, the spot table and the texts.
#include "tools/colour_management/cmm_data.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_lookup.h"
#include "base/file_replace.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/key_set_check.h"
#include "color/cmm_para.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/selection_history.h"
#include "tools/colour_management/cmm_col_info.h"
#include "toolui/ink_set_names.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr const char* kCmmSetKey = "CMM_SET";
constexpr const char* kCmmLogDirKey = "CMM_LOGDIR";
// The bound settings written before the log folder.
constexpr size_t kCmmBoundBeforeFolder = 3;
constexpr uint16_t kCmmMissingProfile = 52;
constexpr uint16_t kCmmWriteFailed = 57;
constexpr uint16_t kCmmSetUnreadable = 1019;

// IsFactorySet compares a name with these whole and without regard to case, so "pdfx-3" matches
// and "PDFX-3 copy" does not. ReadSettings falls back on two of them by literal name, so a renamed
// entry has to be changed there too.
const char* const kCmmBuiltInSets[] = {"Standard US Coated", "Standard ISO Coated",
                                       "Standard ISO Uncoated", "PDFX-3", "ConvertToGray"};

std::string cmmDataText(FPStringTable* textTable, const char* key) {
    return textTable ? InkText(textTable, key, "") : std::string();
}

// The length test comes first because the suffix is taken by stepping back five characters from
// the end, which a shorter path does not have. "Set.JSON" counts as JSON, "set.json.bak" does not.
bool cmmEndsWithJson(const std::string& path) {
    return path.size() >= 5 && strcasecmp(path.c_str() + path.size() - 5, ".json") == 0;
}

} // namespace

// The names must be loaded first, since ReadSettings looks the stored name up in setNames_. Only
// an index is chosen here; paraSet_ stays null until a set is selected or copied in. The virtual
// GetSetFolderName resolves to this class's version during construction, even for a derived
// object.
CmmData::CmmData() {
    LoadSetNames(GetSetFolderName());
    ReadSettings();
}

CmmData::CmmData(const CmmData& other) : DialogData(other) {
    CopyColorSettings(other);
}

// The order matters: colorInfo_ holds plain pointers to the parameter set and the spot table, so
// it goes before both. Left to the members' reverse declaration order, spotTable_ and paraSet_
// would be destroyed while colorInfo_ still pointed at them.
CmmData::~CmmData() {
    history_.reset();
    colorInfo_.reset();
    tool_.reset();
    paraSet_.reset();
    spotTable_.reset();
    profiles_.clear();
}

// The set and the table are deep copies, so the two models can be edited apart. A null in the
// source clears the one held here. This frees the old objects, so a caller with a colorInfo_ has
// to hand it the new pointers afterwards, as CopyFrom does.
void CmmData::CopyColorSettings(const CmmData& other) {
    paraSet_ = other.paraSet_ ? std::make_unique<CmmPara>(*other.paraSet_) : nullptr;
    spotTable_ = other.spotTable_ ? std::make_unique<SColTable>(*other.spotTable_) : nullptr;
    loadedName_ = other.loadedName_;
    displayMode = other.displayMode;
    dotAreaLimit = other.dotAreaLimit;
    pickX = other.pickX;
    pickY = other.pickY;
}

void CmmData::CopyFrom(const CmmData& other) {
    DialogData::CopyFrom(other);
    CopyColorSettings(other);
    // The colour information keeps pointing at the set the model holds.
    if (colorInfo_)
        colorInfo_->setParameterSet(paraSet_.get(), spotTable_.get(), nullptr);
}

void CmmData::ReadSettings() {
    ConfigFile* settings = GlobalSettings();
    const int count = static_cast<int>(setNames_.size());
    // An index equal to count stands for "not found" throughout this method, so each fallback runs
    // only when the lookup before it failed.
    int index = count;
    const char* stored = nullptr;
    if (settings && settings->GetString(kCmmSetKey, &stored) == ConfigFile::kOk && stored)
        index = FindSet(stored);
    if (index >= count)
        index = FindSet("Standard ISO Coated");
    if (index >= count)
        index = FindSet("PDFX-3");
    // With none of the names listed the middle entry is taken: 7 names give index 3. An empty list
    // gives 0, which is not below the count, so the range checks in WriteSettings and SelectSet
    // still reject it.
    currentSet_ = index < count ? index : count / 2;
    if (!settings)
        return;
    settings->ReadBound(settingBindings());
    stored = nullptr;
    // A stored folder that no longer exists is ignored and logFolder keeps the value it had.
    if (settings->GetString(kCmmLogDirKey, &stored) == ConfigFile::kOk && stored &&
        IsExistingFolder(stored))
        logFolder = stored;
}

// The bindings point into this object's own fields, so they must not outlive it. The order is also
// relied on: WriteSettings splits the list after the third entry, CMM_PAPER, to write the log
// folder between the two parts. A binding added or moved among the first three needs
// kCmmBoundBeforeFolder adjusted.
std::vector<ConfigFile::Binding> CmmData::settingBindings() {
    return {{"CMM_WRITELOG", &logOn},          {"CMM_DAYS", &logDays},
            {"CMM_PAPER", &paperA4},           {"CMM_ANNOT", &annotations},
            {"CMM_DISPLAY_VAL", &displayMode}, {"CMM_DOTAREA", &dotAreaLimit}};
}

void CmmData::WriteSettings() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    // Without a valid index the key is left alone, so the name stored earlier survives.
    if (currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size()))
        settings->SetString(kCmmSetKey, setNames_[static_cast<size_t>(currentSet_)].c_str());
    const std::vector<ConfigFile::Binding> bound = settingBindings();
    settings->WriteBound({bound.begin(), bound.begin() + kCmmBoundBeforeFolder});
    if (!logFolder.empty())
        settings->SetString(kCmmLogDirKey, logFolder.c_str());
    settings->WriteBound({bound.begin() + kCmmBoundBeforeFolder, bound.end()});
}

bool CmmData::IsFactorySet(const char* name) const {
    // Null asks about the current set, while an empty string is taken as given and is never a
    // factory set.
    const std::string n = name ? std::string(name) : GetCurrentSetName();
    if (n.empty())
        return false;
    for (const char* builtIn : kCmmBuiltInSets)
        if (strcasecmp(n.c_str(), builtIn) == 0)
            return true;
    return false;
}

PDFTool* CmmData::GetPDFTool() const {
    return tool_.get();
}

std::unique_ptr<CmmPara> CmmData::ReadSetFile(const std::string& path, const FileLookup& profiles,
                                              std::string* fault) {
    const char* folder = profiles.userFolder().c_str();
    std::error_code ec;
    // The error_code form reports a failure as false instead of throwing. A folder at this path is
    // refused as well.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (fault)
            *fault = "no such file";
        return nullptr;
    }
    std::string jsonFault; // why a JSON set did not parse, said when it is no key file either
    if (cmmEndsWithJson(path)) {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            size_t n = 0;
            // The file is gathered in blocks of 64 KiB. One that cannot be opened or is empty
            // leaves text empty and goes on to the key-file reader below.
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        if (!text.empty()) {
            JSONParser parser(text);
            jsonFault = "no JSON set: " + parser.errorMessage;
            // Text that does not parse as JSON may still be a key file and falls through. Text
            // that parses but breaks the set rules ends here with checkJSON's reason, without a
            // second try.
            if (parser.ok()) {
                // The same rules as a key file's, before anything is taken from it.
                if (!CmmPara::checkJSON(parser.root.get(), fault))
                    return nullptr;
                bool ok = false;
                auto set = std::make_unique<CmmPara>(parser.root.get(), folder, &ok);
                if (ok) {
                    // The check took only a plain name, which the reader keeps bare when the
                    // working folder has a file of that name.
                    const std::string def = set->defaultProfile;
                    set->keepProfilesIn(profiles,
                                        KeySetCheck::isPlainFileName(def) ? def.c_str() : nullptr);
                    return set;
                }
            }
        }
    }
    auto set = CmmPara::readKeySet(path, profiles, CmmPara::KeySet::kUserSet, fault);
    // When both readers fail on a ".json" name, the JSON reason replaces the key-file one. The
    // exception is a fault that begins with the CMM_VERS text, because the file was then
    // recognised as a key file; rfind from position 0 tests just that beginning.
    if (!set && fault && !jsonFault.empty() && fault->rfind("key \"CMM_VERS\": another", 0) != 0)
        *fault = jsonFault;
    return set;
}

std::unique_ptr<CmmPara> CmmData::ReadSetFile(const std::string& path, const char* folder,
                                              std::string* fault) {
    return ReadSetFile(path, FileLookup(folder ? folder : "", ""), fault);
}

// Loads into a local first and replaces paraSet_ only after a successful read, so a bad file never
// costs the set in memory. An index out of range leaves name empty and takes the failure path
// without a message.
bool CmmData::SelectSet(int index) {
    // Kept before the base class moves the selection, for the case where the set in memory is no
    // longer listed.
    const int previous = currentSet_;
    DialogData::SelectSet(index);
    const int count = static_cast<int>(setNames_.size());
    AnyInfo* info = context_ ? context_->info() : nullptr;
    std::unique_ptr<CmmPara> read;
    std::string name, fault;
    // The profiles are found as the batch command finds them: the user's, then the
    // installation's.
    const FileLookup profiles = ProfileLookup();
    const std::string& folder = profiles.userFolder();
    if (currentSet_ >= 0 && currentSet_ < count) {
        name = setNames_[static_cast<size_t>(currentSet_)];
        read = ReadSetFile(GetSettingsPath(), profiles, &fault);
    }
    const bool loaded = read != nullptr;
    if (loaded) {
        // This frees the old set while colorInfo_ may still point at it. Nothing may use
        // colorInfo_ until followSet below has handed over the new pointers.
        paraSet_ = std::move(read);
        loadedName_ = name;
        if (info) {
            static const int kChecked[] = {
                CmmPara::kOutput,      CmmPara::kCMYKImage,  CmmPara::kCMYKGraphic,
                CmmPara::kRGBImage,    CmmPara::kRGBGraphic, CmmPara::kGrayImage,
                CmmPara::kGrayGraphic, CmmPara::kDevNImage,  CmmPara::kDevNGraphic};
            std::error_code ec;
            // A missing profile is only reported: the set stays loaded and the method still
            // returns true. Empty slots are skipped.
            for (int slot : kChecked) {
                const char* path = paraSet_->profilePathOf(slot);
                if (!path || !*path)
                    continue;
                // A profile neither folder has keeps its bare name: the message names the file
                // the user's folder should hold.
                const std::string full = profiles.find(path);
                if (!std::filesystem::exists(full, ec))
                    info->addMessageUTF8(kInfoError, kCmmMissingProfile, full.c_str(), kInfoAddNew);
            }
        }
    } else {
        if (!name.empty() && info) {
            info->addMessage(kInfoError, kCmmSetUnreadable, name.c_str(), kInfoMergeEqual);
            if (!fault.empty())
                info->addMessageUTF8(kInfoError, KeySetCheck::kRefusedCode,
                                     KeySetCheck::refusal(name, fault).c_str(), kInfoAddNew);
        }
        // Nothing was loaded before, so a default set is built to keep paraSet_ non-null from here
        // on. Its empty loadedName_ makes a later failure go back to the previous index instead of
        // looking a name up.
        if (!paraSet_) {
            paraSet_ = std::make_unique<CmmPara>(folder.c_str(), nullptr, nullptr, 2, 2, false, 0,
                                                 nullptr);
            loadedName_.clear();
        } else {
            // The set in memory stays current under its own name, when it is still listed.
            const int back = loadedName_.empty() ? count : FindSet(loadedName_.c_str());
            // If "A" at index 2 is in memory and index 4 fails to read, FindSet gives 2 again. If
            // "A" has left the list, the index from before the call is restored.
            currentSet_ = back < count ? back : previous;
        }
    }
    followSet();
    showMessagesCleared();
    return loaded;
}

bool CmmData::WriteSetFile(const CmmPara& set, const std::string& path, std::string* fault) {
    // A set its reader would refuse, or read otherwise, is not written: the user's file would
    // be lost at the next reading.
    if (!set.checkSave(cmmEndsWithJson(path), fault))
        return false;
    // From here on a failure is one of writing, not a refusal. The empty fault lets
    // SelectSetByName show the path alone.
    if (fault)
        fault->clear();
    if (cmmEndsWithJson(path)) {
        const std::unique_ptr<JSONDict> json = set.toJSON();
        if (!json)
            return false;
        // The buffer is sized by the upper bound, but only the n characters really written go to
        // the file. A negative n means the text could not be produced, and the old file is not
        // touched.
        const int64_t bound = json->getMaxTextLength();
        std::string buffer(static_cast<size_t>(bound > 0 ? bound : 1), '\0');
        const int64_t n = json->write(buffer.data(), bound, JSONLayout::LineBreaks);
        if (n < 0)
            return false;
        // Whole or not at all, as the key-file form is written: a failed write keeps the old set.
        return replaceFileContents(path, buffer.data(), static_cast<size_t>(n));
    }
    ConfigFile file;
    // The short circuit matters: the file is written only after every value has been put into the
    // ConfigFile successfully.
    return set.writeConfig(file) && file.Write(path.c_str()) == ConfigFile::kOk;
}

// The base class selects or adds the name first, so GetSettingsPath is asked only after that.
// Without a parameter set nothing is written and the base result is returned.
bool CmmData::SelectSetByName(const char* name) {
    bool ok = DialogData::SelectSetByName(name);
    if (ok && paraSet_ && currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size())) {
        const std::string path = GetSettingsPath();
        AnyInfo* info = context_ ? context_->info() : nullptr;
        // This changes the set in memory before it is saved, and the change stays even if the
        // write fails.
        paraSet_->updateTargetCS(info);
        std::string fault;
        ok = WriteSetFile(*paraSet_, path, &fault);
        // A refused set says why after its path.
        const std::string what = fault.empty() ? path : path + " (" + fault + ")";
        if (!ok && info)
            info->addMessageUTF8(kInfoError, kCmmWriteFailed, what.c_str(), kInfoAddNew);
        if (ok) {
            // Set only after a successful write, since SelectSet uses this name to find its way
            // back to the set in memory.
            loadedName_ = setNames_[static_cast<size_t>(currentSet_)];
            followSet();
        }
    }
    showMessagesCleared();
    return ok;
}

// Must run after every replacement of paraSet_. The table is updated when its presence disagrees
// with the set's spotMap switch, and colorInfo_ is handed the pointers last because that update
// can change the table.
void CmmData::followSet() {
    if (paraSet_ && paraSet_->spotMap != (spotTable_ != nullptr))
        UpdateSpotTable();
    if (colorInfo_)
        colorInfo_->setParameterSet(paraSet_.get(), spotTable_.get(), nullptr);
}

// The pick point, the loaded name and the spot table are not compared, so a difference in them
// alone does not count as a change. Two models without a set are equal in that respect, one with
// and one without are not.
bool CmmData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const CmmData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    if (displayMode != o->displayMode || dotAreaLimit != o->dotAreaLimit)
        return false;
    if (!paraSet_ || !o->paraSet_)
        return !paraSet_ && !o->paraSet_;
    // The set's own comparison leaves the marks-colour rules out; the editor's general page
    // edits them, and a change of them alone must count as a change of the set.
    const CmmPara& a = *paraSet_;
    const CmmPara& b = *o->paraSet_;
    return a.isEqual(b) && a.allCreate == b.allCreate && a.allMap == b.allMap &&
           a.allDelete == b.allDelete;
}

bool CmmData::SetPageRangeText(const char* text) {
    const bool changed = DialogData::SetPageRangeText(text);
    if (changed)
        Rescan(ScanMessages::Shown);
    return changed;
}

// For example, with page 5 current, going from the current-page mode to a range of 5 to 5 keeps
// the scan, while going to pages 1 to 10 scans again.
bool CmmData::SetPageRangeMode(int mode) {
    // Only when the current page alone is selected before and after does the scan stay right.
    auto currentAlone = [this] {
        return range_.first() == range_.current() && range_.last() == range_.current();
    };
    const bool aloneBefore = currentAlone();
    const bool changed = DialogData::SetPageRangeMode(mode);
    if (changed && !(aloneBefore && currentAlone()))
        Rescan(ScanMessages::Shown);
    return changed;
}

bool CmmData::SetPageInterval(int first, int last) {
    const bool changed = DialogData::SetPageInterval(first, last);
    // In current-page mode the interval does not decide which pages are scanned, so changing it
    // needs no new scan.
    if (changed && range_.mode() != PageRange::kCurrentPage)
        Rescan(ScanMessages::Shown);
    return changed;
}

// With a document bound, the page model is released and the undo history emptied in every range
// mode. A new scan is needed only when the range follows the current page, and it comes after the
// release so that it does not start from the old page's model.
bool CmmData::SetCurrentPage(int n) {
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed && doc_) {
        if (colorInfo_)
            colorInfo_->releasePageModel();
        if (range_.mode() == PageRange::kCurrentPage)
            Rescan(ScanMessages::Shown);
        if (history_)
            history_->clear();
    }
    return changed;
}

std::string CmmData::GetColorSpaceTypeText(int type, FPStringTable* textTable) {
    return ColorSpaceTypeText(type, textTable);
}

std::string CmmData::GetColorSpaceUsageText(PDFCSpace& space, FPStringTable* textTable) {
    return ColorSpaceUsageText(space, textTable);
}

// The kind is the index into the keys, so their order is fixed: 5 gives "IDS_STAT_IMAGE" and 11
// "IDS_CMBO_UNKNOWN". Numbers outside the table, such as -1 or 12, get the "undefined" text.
std::string CmmData::GetObjectKindText(int kind, FPStringTable* textTable) {
    static const char* const kKeys[] = {
        "IDS_STAT_GRAPHIC",  "IDS_STAT_TEXT",     "IDS_STAT_LINES",      "IDS_STAT_BLEND",
        "IDS_CMM_CIShade",   "IDS_STAT_IMAGE",    "IDS_STAT_BITMAP",     "IDS_STAT_FORM",
        "IDS_CMM_CIPattern", "IDS_CMM_CICopydot", "IDS_STAT_BACKGROUND", "IDS_CMBO_UNKNOWN",
    };
    const bool known = kind >= 0 && kind < static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
    return cmmDataText(textTable, known ? kKeys[kind] : "IDS_CMM_SC_UNDEFINED");
}
