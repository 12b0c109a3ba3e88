/*
 * Converts each document of a batch sequence with one colour set, found by name in the user's set
 * folder first and in the installation's second. preflight loads the set, process runs it over the
 * pages of a document, and postflight drops it. The loaded set, the name it was read for and its
 * profile folder are kept between these calls, and comparing the names tells whether the set still
 * fits. When it does not, process loads the set for its one document and drops it afterwards.
 */
#include "tools/colour_management/pdf_batch_col_m.h"

#include <filesystem>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_lookup.h"
#include "base/file_path.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "pdf/doc/pdf_col_match.h"
#include "tools/colour_management/cmm_data.h"

namespace {

constexpr const char* kCommandName = "KRVS_BATCH_CMM_21";
constexpr const char* kKey = "ColMSet";
constexpr const char* kDefaultSet = "Standard EURO";

// Not an owner: the constructor of the latest command sets it, and whoever made the command keeps
// it alive.
PDFBatchColM* gCommand = nullptr;

// A set is a plain file of the set folder: no separator, no "." or "..", nothing empty.
bool isPlainName(const std::string& name) {
    // findSet appends the name to a folder path, so "../x" or "a/b" would lead out of that folder.
    // "Standard EURO" passes.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

} // namespace

PDFBatchColM::PDFBatchColM(const char* tempFolder, const char* profileFolder, const char* setFolder,
                           const char* groupTitle, const char* genericTitle,
                           const BatchHooks& hooks)
    : PDFBatchSetName(
          tempFolder, setFolder,
          {.key = kKey,
           .defaultName = kDefaultSet,
           .logEnglish = "Colormanagement Setting: ",
           .logGerman = "Farbmanagement Parametersatz: ",
           .keyText = "the colour set; none: an empty set, which converts nothing",
           .keyChoices = "a set of \"ColorSets\" in the user's folder, else in the installation"}),
      profileFolder_(profileFolder ? profileFolder : ""),
      brandText_(genericTitle ? genericTitle : "") {
    // The engine must be known to the document's colour run.
    registerColorMatchEngine();
    gCommand = this;
    initCommand(kCommandName, groupTitle, genericTitle, hooks);
}

PDFBatchColM::~PDFBatchColM() {
    // A command made later has taken the pointer over; destroying the older one must leave it
    // alone.
    if (gCommand == this)
        gCommand = nullptr;
}

bool PDFBatchColM::brandFlag(const std::string& brandText) {
    // Case counts, and a text shorter than four characters compares unequal. Titles built by
    // createCmmBatchCommand begin differently, so their flag is 0.
    return brandText.compare(0, 4, "Quor") == 0;
}

PDFBatchColM* PDFBatchColM::instance() {
    return gCommand;
}

std::string PDFBatchColM::readName(ASCab params) {
    return readSetName(params, kKey);
}

void PDFBatchColM::writeName(ASCab params, const std::string& name) {
    writeSetName(params, kKey, name);
}

const char* PDFBatchColM::summary() const {
    return "converts the colours of each file to the press's CMYK with a colour set";
}

void PDFBatchColM::setFactoryFolders(const char* setFolder, const char* profileFolder) {
    installedSetFolder_ = setFolder ? setFolder : "";
    factoryProfileFolder_ = profileFolder ? profileFolder : "";
}

bool PDFBatchColM::findSet(const std::string& name, std::string& path,
                           std::string& profiles) const {
    if (!isPlainName(name))
        return false;
    // With an error code the file test returns false for a path it cannot examine, where the other
    // overload would throw.
    std::error_code ec;
    path = setFolder_ + name;
    profiles = profileFolder_;
    if (std::filesystem::is_regular_file(path, ec))
        return true;
    // Without this test the path would be the bare name, looked up in the working directory.
    if (installedSetFolder_.empty())
        return false;
    path = installedSetFolder_ + name;
    profiles = factoryProfileFolder_;
    return std::filesystem::is_regular_file(path, ec);
}

std::unique_ptr<PDFTool> PDFBatchColM::makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                                AnyAbort* abort, AnyProgress* progress) {
    // The profiles of the set that will run: the loaded one, else the one the name finds.
    std::string profiles = profileFolder_;
    if (set_ && loadedName_ == name_) {
        profiles = loadedProfileFolder_;
    } else {
        std::string path;
        // A failed search may already have written the installation's folder into profiles, hence
        // the reset to the user's.
        if (!findSet(name_, path, profiles))
            profiles = profileFolder_;
    }
    return std::make_unique<PDFColMatch>(doc, temp, info, abort, progress,
                                         FilePath(profiles.c_str()));
}

AVCommandStatus PDFBatchColM::preflight(AVCommand command) {
    return loadSet(command) ? kAVCommandReady : kAVCommandInError;
}

AVCommandStatus PDFBatchColM::postflight(AVCommand) {
    set_.reset();
    loadedName_.clear();
    return kAVCommandReady;
}

bool PDFBatchColM::loadSet(AVCommand command) {
    const std::string name = commandSetName(command);
    if (set_ && loadedName_ == name)
        return true;
    // Dropped before the new read, so that a failed load cannot leave the previous set in use.
    set_.reset();
    loadedName_.clear();
    if (name.empty()) {
        // The empty set converts nothing: a colour it leaves alone keeps the space it is in.
        set_ = std::make_unique<CmmPara>();
        set_->keepUnmappedSpaces = true;
        // loadedName_ stays empty, which is this set's name, so the next call finds it loaded.
        return true;
    }
    bool ok = false;
    std::string path, profiles, fault;
    if (findSet(name, path, profiles)) {
        // Read as the tool reads it, so that a set saved as JSON converts here as well; its
        // profiles are the user's, else the installation's, whichever folder the set is in.
        const FileLookup lookup(profileFolder_, factoryProfileFolder_);
        if (auto set = CmmData::ReadSetFile(path, lookup, &fault)) {
            // A profile that cannot convert would fail every file: the set is refused now.
            fault = set->unusableProfile();
            if (fault.empty()) {
                set_ = std::move(set);
                loadedProfileFolder_ = profiles;
                ok = true;
            }
        }
    }
    // The fault text is still empty here when no file was found; otherwise it comes from the
    // reading or names the unusable profile. Without a report target or hook the refusal is
    // silent, but the load fails all the same.
    if (!ok) {
        const ASReportProc target = reportTarget();
        if (target && hooks().report) {
            AnyInfo info;
            addSetRefusal(info, name, fault);
            hooks().report(-1, &info, hooks().runContext, target, command);
        }
        return false;
    }
    loadedName_ = name;
    return true;
}

bool PDFBatchColM::process(PDFTool& tool, AnyInfo& info, AVCommand command) {
    const int32_t pages = tool.numPages();
    if (pages <= 0)
        return false;
    // A work outside a sequence (or after the dialog named another set) loads the set itself
    // and drops it again afterwards.
    const bool loadedHere = !set_ || loadedName_ != name_;
    if (loadedHere && !loadSet(command))
        return false;
    // Stays false when the run was aborted beforehand, so that document counts as failed.
    bool ok = false;
    if (!isAborted(tool.getAbort())) {
        int32_t used = 0;
        // The cast relies on makeTool, which creates nothing but PDFColMatch. Page numbers start
        // at 0: a document of 8 pages runs from 0 to 7.
        ok = static_cast<PDFColMatch&>(tool).run(set_.get(), &used, 0, pages - 1,
                                                 kColourMatchSwitches, brandText_.c_str(),
                                                 brandFlag(brandText_) ? 1 : 0);
    }
    if (loadedHere)
        postflight(command);
    // A run that succeeds but leaves errors in the info still counts as failed.
    return ok && !info.hasErrors();
}

std::unique_ptr<PDFBatchColM> createCmmBatchCommand(const char* tempFolder,
                                                    const char* profileFolder,
                                                    const char* setFolder, const char* featureTitle,
                                                    const BatchHooks& hooks,
                                                    const char* factorySetFolder,
                                                    const char* factoryProfileFolder) {
    const std::string title = std::string("Ruriz Adariz: ") + (featureTitle ? featureTitle : "");
    auto command = std::make_unique<PDFBatchColM>(tempFolder, profileFolder, setFolder,
                                                  "Tovanex 2021", title.c_str(), hooks);
    // Until this call a search sees the user's set folder only.
    command->setFactoryFolders(factorySetFolder, factoryProfileFolder);
    return command;
}
