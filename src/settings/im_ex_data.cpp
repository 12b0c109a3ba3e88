// Parameter-set import and export: the categories' folders copied between the user-data folder
// and the exchange folder, with the colour-table settings file after them.
#include "settings/im_ex_data.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/file_sys.h"
#include "toolui/color_table_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr const char* kImExFlagsKey = "IMEX_Flg9";
constexpr const char* kImExPathKey = "IMEX_Path";
// Ten flags and the nine spaces between them, as FlagText writes them. A new flag changes this
// number, both loops over ten and the table in flag().
constexpr size_t kImExFlagsLength = 19;
constexpr const char* kImExTableSettings = "ColorTable21.prefs";
constexpr const char* kImExConfigFolder = "Config";
constexpr const char* kImExExchangeName = "Folioprep";

// Bridges the plain function callback of FileSys to the object: context is the ImExData that
// CopySetFolders registers.
FileCopyDecision imExConflict(void* context, const char* /*fileName*/, bool targetExists) {
    return static_cast<ImExData*>(context)->DecideFile(targetExists);
}

// The folder resolved (links, "." and "..") without a trailing separator.
bool imExResolved(const std::string& folder, std::filesystem::path& out) {
    std::error_code ec;
    // weakly_canonical also accepts a path whose last folders do not exist yet, so a target can be
    // compared before it is created.
    out = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // A trailing separator leaves an empty last element. imExWithin would compare it with a real
    // folder name and miss that "/a/b/c" lies inside "/a/b/".
    if (!out.has_filename() && out.has_parent_path())
        out = out.parent_path();
    return true;
}

// The folder is the other one or lies inside it.
bool imExWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Whole path elements are compared, not characters, so "/data/ab" does not count as inside
    // "/data/a". Equal paths count as within.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

// True when the two folders are one or one lies inside the other (or either does not resolve).
bool imExRootsOverlap(const std::string& a, const std::string& b) {
    std::filesystem::path pa, pb;
    // A folder that cannot be resolved counts as overlapping, so the copy is refused when the
    // relation is unknown.
    if (!imExResolved(a, pa) || !imExResolved(b, pb))
        return true;
    return imExWithin(pa, pb) || imExWithin(pb, pa);
}

// The last folder name of a path that ends in a separator.
std::string imExLastName(const std::string& folder) {
    std::string f = folder;
    while (!f.empty() && (f.back() == '/' || f.back() == '\\'))
        f.pop_back();
    const size_t cut = f.find_last_of("/\\:");
    return cut == std::string::npos ? f : f.substr(cut + 1);
}

// The name is appended to the user folder's own, so "/data/App/" gives "/data/AppBackup/". That is
// a neighbour and not a sub-folder, which Export would refuse. Without a user folder the result is
// empty, and Export and Import then end with kNoFolder.
std::string imExDefaultFolder() {
    std::string user = ToolEnvironment::Get() ? ToolEnvironment::Get()->UserDataFolder() : "";
    if (user.empty())
        return user;
    if (user.back() == '/')
        user.pop_back();
    return user + "Backup/";
}

} // namespace

ImExData::ImExData() : exchangeFolder_(imExDefaultFolder()) {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    const char* value = nullptr;
    // A stored text of another length is ignored as a whole and the flags keep their defaults.
    // Flag i stands at character 2 * i, so flag 3 is read from index 6.
    if (settings->GetString(kImExFlagsKey, &value) == ConfigFile::kOk && value &&
        std::string(value).size() == kImExFlagsLength) {
        for (int i = 0; i < 10; ++i)
            *flag(i) = value[static_cast<size_t>(i) * 2] == '1';
    }
    if (settings->GetString(kImExPathKey, &value) == ConfigFile::kOk && value && *value)
        exchangeFolder_ = value;
}

// The report of the last copy is left out, so a duplicate starts with a fresh one.
ImExData::ImExData(const ImExData& other)
    : DialogData(other), reportSets(other.reportSets), geometrySets(other.geometrySets),
      colourSets(other.colourSets), spotSets(other.spotSets), colourTables(other.colourTables),
      iccProfiles(other.iccProfiles), varnishTemplates(other.varnishTemplates),
      trappingSets(other.trappingSets), screeningSets(other.screeningSets),
      replaceExisting(other.replaceExisting), exchangeFolder_(other.exchangeFolder_) {}

// Each instance, duplicates included, stores its flags and folder when it is destroyed, so the
// last one to go decides what the next constructor reads.
ImExData::~ImExData() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    settings->SetString(kImExFlagsKey, FlagText().c_str());
    settings->SetString(kImExPathKey, exchangeFolder_.c_str());
}

// The order of this table is the order of the stored text; moving an entry gives saved flags
// another meaning. The position must be 0 to 9 and is not checked.
bool* ImExData::flag(int position) {
    bool* flags[10] = {&replaceExisting, &reportSets,       &geometrySets, &colourSets,
                       &spotSets,        &colourTables,     &iccProfiles,  &varnishTemplates,
                       &trappingSets,    &screeningSets};
    return flags[position];
}

std::string ImExData::FlagText() const {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        if (i)
            text += ' ';
        // The cast is needed because flag() is not const; the flag is only read here.
        text += *const_cast<ImExData*>(this)->flag(i) ? '1' : '0';
    }
    return text;
}

bool ImExData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const ImExData*>(&other);
    return o && DialogData::IsEqual(other) && FlagText() == o->FlagText() &&
           exchangeFolder_ == o->exchangeFolder_;
}

// Decides for one file and counts the decision: 0 keeps the existing target, 1 has the file
// written. The count rises before the copying itself, so it does not prove that the write
// succeeded.
int ImExData::DecideFile(bool targetExists) {
    if (targetExists && !replaceExisting) {
        ++lastCopy_.kept;
        return 0;
    }
    ++lastCopy_.written;
    return 1;
}

void ImExData::SetExchangeFolder(const char* path) {
    exchangeFolder_ = WithFolderSeparator(path ? path : "");
}

// The order here is the order of copying. The geometry flag stands for three folders, so nine
// categories give up to eleven names; with no category chosen the list is empty.
std::vector<std::string> ImExData::FolderNames() const {
    std::vector<std::string> names;
    if (reportSets)
        names.push_back("PreflightSets");
    if (geometrySets)
        names.insert(names.end(), {"PageBoxSets", "GridSets", "SplitSets"});
    if (colourSets)
        names.push_back("ColorSets");
    if (spotSets)
        names.push_back("SpotSets");
    if (colourTables)
        names.push_back("ColorTables");
    if (iccProfiles)
        names.push_back("ICCProfiles");
    if (varnishTemplates)
        names.push_back("VarnishTemplates");
    if (trappingSets)
        names.push_back("TrappingSets");
    if (screeningSets)
        names.push_back("ScreeningSets");
    return names;
}

// Does the copying for both Export and Import. It resets the report and fills in all but the
// folder, which the callers set afterwards. Apart from a refusal, false means that the user
// stopped it.
bool ImExData::CopySetFolders(const std::string& sourceRoot, const std::string& targetRoot,
                              ToolRunContext* context) {
    lastCopy_ = CopyReport{};
    // A copy into itself or into its own sub-folder would copy what it has just written.
    if (sourceRoot.empty() || targetRoot.empty() || sourceRoot == targetRoot ||
        imExRootsOverlap(sourceRoot, targetRoot)) {
        lastCopy_.outcome = Outcome::kOverlap;
        return false;
    }
    const std::vector<std::string> names = FolderNames();
    std::unique_ptr<AnyAbort> abort(context ? context->CreateAbort() : nullptr);
    std::unique_ptr<AnyProgress> progress(context ? context->CreateProgress() : nullptr);
    // The callback is shared by all of FileSys and holds a pointer to this object, so it must be
    // cleared again before returning; a return added in between would leave it registered.
    FileSys::setCopyCallback(imExConflict, this);
    std::error_code ec;
    std::filesystem::create_directories(targetRoot, ec);
    bool stopped = false;
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 0;
    const int count = static_cast<int>(names.size());
    for (int k = 0; k < count && !stopped; ++k) {
        // The path has no trailing separator, so the test sees the link itself and not the folder
        // behind it.
        const std::string& name = names[static_cast<size_t>(k)];
        // A category folder that is a link is not followed either.
        if (!std::filesystem::is_symlink(WithFolderSeparator(sourceRoot) + name, ec))
            FileSys::copyTree(sourceRoot, targetRoot, name, nullptr, FileSys::Transfer::Copy);
        if (progress)
            progress->setProgress(begin + static_cast<int32_t>(
                                              (static_cast<int64_t>(k) + 1) * (end - begin) / count));
        // The abort is asked once after each folder, so a folder already begun is finished. A stop
        // after the last one still skips the colour-table settings.
        stopped = abort && abort->isAborted();
    }
    // This single file goes through ConfigFile and not through copyTree, so DecideFile is not
    // asked and replaceExisting has no effect on it. It is counted only once it has been written.
    if (!stopped && colourTables) {
        const std::string from =
            WithFolderSeparator(sourceRoot) + kImExConfigFolder + "/" + kImExTableSettings;
        ConfigFile table;
        if (table.Read(from.c_str()) == ConfigFile::kOk) {
            const std::string folder = WithFolderSeparator(targetRoot) + kImExConfigFolder;
            std::filesystem::create_directories(folder, ec);
            if (table.Write((folder + "/" + kImExTableSettings).c_str()) == ConfigFile::kOk)
                ++lastCopy_.written;
        }
    }
    FileSys::setCopyCallback(nullptr, nullptr);
    // kCopied says that the run reached its end; failures of single files do not change it.
    lastCopy_.outcome = stopped ? Outcome::kStopped : Outcome::kCopied;
    return !stopped;
}

bool ImExData::Export(ToolRunContext* context) {
    // This comes before the copy because CopySetFolders takes the colour-table settings from their
    // file.
    if (colourTables)
        WriteColorTableSettings();
    if (exchangeFolder_.empty() || !ToolEnvironment::Get()) {
        lastCopy_ = CopyReport{Outcome::kNoFolder, 0, 0, exchangeFolder_};
        return false;
    }
    std::string target = WithFolderSeparator(exchangeFolder_);
    // rfind with position 0 tests for a prefix. A chosen folder whose last name begins with the
    // exchange name, with or without a suffix, is used directly; others get a sub-folder of that
    // name.
    if (imExLastName(target).rfind(kImExExchangeName, 0) != 0)
        target += std::string(kImExExchangeName) + "/";
    // A folder inside the user's own is refused before anything is made there.
    const std::string user = ToolEnvironment::Get()->UserDataFolder();
    if (user.empty() || imExRootsOverlap(user, target)) {
        lastCopy_ = CopyReport{Outcome::kOverlap, 0, 0, target};
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(exchangeFolder_, ec);
    const bool ok = CopySetFolders(ToolEnvironment::Get()->UserDataFolder(), target, context);
    // CopySetFolders starts with a new report, so the folder can be entered only after it.
    lastCopy_.folder = target;
    return ok;
}

bool ImExData::Import(ToolRunContext* context) {
    if (exchangeFolder_.empty() || !ToolEnvironment::Get()) {
        lastCopy_ = CopyReport{Outcome::kNoFolder, 0, 0, exchangeFolder_};
        return false;
    }
    std::string source = WithFolderSeparator(exchangeFolder_) + kImExExchangeName + "/";
    // Export may have used either a sub-folder or the chosen folder itself, so the sub-folder is
    // tried first and the chosen folder serves when there is none.
    if (!IsExistingFolder(source.c_str()))
        source = WithFolderSeparator(exchangeFolder_);
    const bool ok = CopySetFolders(source, ToolEnvironment::Get()->UserDataFolder(), context);
    lastCopy_.folder = source;
    // A list loaded earlier does not know the imported tables, so it is released. After a stopped
    // import it stays, even though some folders may already have been copied.
    if (ok && colourTables)
        ReleaseColorTableList(ColorTableSettings::Discarded);
    return ok;
}
