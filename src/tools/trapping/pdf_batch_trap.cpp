#include "tools/trapping/pdf_batch_trap.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/file_lookup.h"
#include "base/file_path.h"
#include "base/key_set_check.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "pdf/doc/pdf_col_match.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace {

constexpr const char* kTrapCommandName = "KRVS_BATCH_Trap_21";
// The spot mapping's colour set as the refusal names it.
constexpr const char* kColourSetName = "TrapColSet";
// "The traps could not be removed."
constexpr uint16_t kUntrapFailed = 311;
PDFBatchTrap* gTrapCommand = nullptr;

} // namespace

PDFBatchTrap::PDFBatchTrap(const char* tempFolder, const char* setFolder,
                           const char* fallbackFolder, const FileLookup& profiles,
                           const char* colourSetFile, const char* groupTitle,
                           const char* genericTitle, const BatchHooks& hooks)
    : PDFBatch(tempFolder, nullptr), setFolder_(setFolder ? setFolder : ""),
      fallbackFolder_(fallbackFolder ? fallbackFolder : ""), profiles_(profiles),
      colourSetFile_(colourSetFile ? colourSetFile : ""),
      genericTitle_(genericTitle ? genericTitle : "") {
    registerColorMatchEngine();
    gTrapCommand = this;
    initCommand(kTrapCommandName, groupTitle, genericTitle, hooks);
}

PDFBatchTrap::~PDFBatchTrap() {
    releaseTrapSet();
    if (gTrapCommand == this)
        gTrapCommand = nullptr;
}

PDFBatchTrap* PDFBatchTrap::instance() {
    return gTrapCommand;
}

bool PDFBatchTrap::isPlainSetName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

void PDFBatchTrap::readRecord(ASCab params, TrapBatchParams& out) {
    out = TrapBatchParams();
    if (!params)
        return;
    // A set name of another type leaves the default name.
    if (const ASCabValueType type = ASCabGetType(params, "TrapSet");
        type == kASValueString || type == kASValueText)
        out.setName = readString(params, "TrapSet");
    const ASInt32 mode = ASCabGetInt(params, "SpotMap", -1);
    if (mode >= 0)
        out.spotMap = mode;
    out.retrap = ASCabGetBool(params, "Retrap", false);
    out.useJobTicket = ASCabGetBool(params, "UseEmbJT", false);
    out.sheetFlat = ASCabGetBool(params, "SheetFlat", false);
}

void PDFBatchTrap::writeRecord(ASCab params, const TrapBatchParams& in) {
    putString(params, "TrapSet", in.setName.c_str());
    ASCabPutInt(params, "SpotMap", in.spotMap);
    ASCabPutBool(params, "Retrap", in.retrap);
    ASCabPutBool(params, "UseEmbJT", in.useJobTicket);
    ASCabPutBool(params, "SheetFlat", in.sheetFlat);
}

void PDFBatchTrap::setDefaults() {
    params_ = TrapBatchParams();
}

void PDFBatchTrap::readParams(ASCab params) {
    readRecord(params, params_);
}

void PDFBatchTrap::writeParams(ASCab params) const {
    writeRecord(params, params_);
}

// A set name given as text or as a number still names a set.
void PDFBatchTrap::adaptParams(ASCab params) const {
    if (!ASCabKnown(params, "TrapSet"))
        return;
    const ASCabValueType type = ASCabGetType(params, "TrapSet");
    if (type == kASValueText) {
        TrapBatchParams p;
        readRecord(params, p);
        putString(params, "TrapSet", p.setName.c_str());
    } else if (type == kASValueInteger) {
        putString(params, "TrapSet", std::to_string(ASCabGetInt(params, "TrapSet", 0)).c_str());
    }
}

const char* PDFBatchTrap::summary() const {
    return "traps every page of each file with a trap set";
}

std::vector<BatchKey> PDFBatchTrap::keyTable() const {
    using T = BatchKey::Type;
    return {
        {.name = "TrapSet",
         .type = T::kName,
         .text = "the trap set",
         .choices = "a set of \"TrappingSets\" in the user's folder, else in the installation",
         .maxBytes = 127},
        {.name = "SpotMap",
         .type = T::kInteger,
         .text = "spot colours before trapping: 0 kept, 1 all mapped to process colours, 2 those "
                 "that are no inks of the trap set mapped",
         .min = 0,
         .max = 2},
        {.name = "Retrap",
         .type = T::kBoolean,
         .text = "trap pages that are trapped already again, their old traps taken off first"},
        {.name = "UseEmbJT",
         .type = T::kBoolean,
         .text = "trap the zones of the file's own job ticket with its trap sets, where it has "
                 "them"},
        {.name = "SheetFlat",
         .type = T::kBoolean,
         .text = "trap imposed sheets as flat pages, their imposition records (the sheet and its "
                 "placed pages) taken off first; 0: a sheet is trapped by its imposition"},
    };
}

std::vector<std::string> PDFBatchTrap::foundNames(const char*) const {
    return FileLookup(setFolder_, fallbackFolder_).names();
}

const char* PDFBatchTrap::logText(int language) const {
    logText_ = (language == 1 ? "Parametersatz: " : "Setting: ") + params_.setName;
    return logText_.c_str();
}

std::unique_ptr<PDFTool> PDFBatchTrap::makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                                AnyAbort* abort, AnyProgress* progress) {
    return std::make_unique<PDFTrap>(doc, temp, info, abort, progress,
                                     FilePath(hostFolder().c_str()));
}

void PDFBatchTrap::releaseTrapSet() {
    colors_.reset();
    trapParams_.reset();
    mapping_.reset();
}

bool PDFBatchTrap::prepareTrapSet(AVCommand command, int page) {
    if (colors_)
        return true;
    TrapBatchParams p;
    DURING
    ASCab cab = ASCabNew();
    AVCommandGetParams(command, cab);
    readRecord(cab, p);
    ASCabDestroy(cab);
    HANDLER
    p = params_;
    END_HANDLER
    params_ = p;
    // A name that could reach outside the set folder opens no file.
    std::string fault;
    if (isPlainSetName(p.setName)) {
        std::error_code ec;
        for (const std::string& folder : {setFolder_, fallbackFolder_}) {
            if (folder.empty())
                continue;
            const std::string path = folder + p.setName;
            if (!std::filesystem::is_regular_file(path, ec))
                continue;
            // The user's set that is there and refused is not replaced by the installation's.
            if (loadTrapSet(path.c_str(), colors_, trapParams_, &fault) || !fault.empty())
                break;
        }
    }
    // The colour set is the user's file as well: refused, it stops the run as the trap set does.
    std::string colourFault;
    if (colors_ && trapParams_) {
        mapping_ = buildSpotMapping(*colors_, p.spotMap, &colourFault);
        if (colourFault.empty())
            return true;
    }
    releaseTrapSet();
    const ASReportProc target = reportTarget();
    if (target && hooks().report) {
        AnyInfo info;
        if (!colourFault.empty()) {
            info.addMessageUTF8(kInfoError, KeySetCheck::kRefusedCode,
                                KeySetCheck::refusal(kColourSetName, colourFault).c_str(),
                                kInfoAddNew);
        } else {
            info.addMessage(kInfoError, 320, p.setName.c_str(), kInfoMergeEqual);
            if (!fault.empty())
                info.addMessageUTF8(kInfoError, KeySetCheck::kRefusedCode,
                                    KeySetCheck::refusal(p.setName, fault).c_str(), kInfoAddNew);
            else
                addKeyHint(info, "TrapSet");
        }
        hooks().report(page, &info, hooks().runContext, target, command);
    }
    return false;
}

namespace {

// The CMYK output profile installed beside the plug-in (the one the shipped colour-management
// set "Standard EURO" prints to).
constexpr const char* kSpotMappingProfile = "FOGRA39_coated.icc";

} // namespace

std::unique_ptr<CmmPara> PDFBatchTrap::buildSpotMapping(const TrapColor& table, int32_t mode,
                                                        std::string* fault) const {
    std::unique_ptr<CmmPara> set;
    std::error_code ec;
    // A set without an output profile maps into the installation's CMYK profile (below).
    if (!colourSetFile_.empty() && std::filesystem::exists(colourSetFile_, ec)) {
        set = CmmPara::readKeySet(colourSetFile_, profiles_, CmmPara::KeySet::kToolMatching, fault);
        if (!set)
            return nullptr;
        // A profile that cannot convert would fail every page: the set is refused now.
        if (std::string why = set->unusableProfile(); !why.empty()) {
            if (fault)
                *fault = why;
            return nullptr;
        }
        set->spotMap = mode != 0;
        // The set file leaves "USE_OUT_PROFILE" out while a named profile is in use: the
        // reader's in-use flag says it, as it does for the panel's run.
        if (!set->profileUse[CmmPara::kOutput])
            set->setOutputProfile(nullptr, profiles_.userFolder().c_str());
    }
    if (!set && mode != 0) {
        set = std::make_unique<CmmPara>(profiles_.userFolder().c_str(), nullptr, nullptr, 2, 2,
                                        true, 0, nullptr);
        // Overprinted white and gray are left as they are ("OPW2KO" and "GRAY2CMYK" off), as in
        // the trapping tool's own default set: turned into black, a gray image would become a
        // Black separation that the mapping of a run over the output converts once more.
        set->whiteKO = false;
        set->ovpGray = false;
    }
    if (!set)
        return nullptr;
    // The colour engine converts only into the target its output profile gives: a spot
    // mapping without one would leave every spot on its plate while the run says it maps
    // them. The CMYK profile of that name (the user's, else the installation's) is then the
    // target the spots map into.
    if (set->spotMap && !set->profileNameOf(CmmPara::kOutput) &&
        std::filesystem::is_regular_file(profiles_.find(kSpotMappingProfile), ec)) {
        set->setOutputProfile(kSpotMappingProfile, profiles_.userFolder().c_str());
        set->findMissingProfilesIn(profiles_);
    }
    static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    bool processOnly = table.count() == 4;
    for (int32_t i = 0; i < table.count() && processOnly; ++i)
        processOnly = std::string(table.inkName(i)) == kProcess[i];
    if (mode == 2 && !processOnly) {
        SColTable spots;
        for (int32_t i = 0; i < table.count(); ++i) {
            const TrapInk& e = table.ink(i);
            auto ink = std::make_unique<SColor>(e.name.c_str(), e.type, 4, e.cmyk,
                                                e.neutralDensity);
            if (!ink->IsProcessColor())
                spots.add(std::move(ink));
        }
        set->setColorTable(spots);
    }
    const bool usesOutput = set->profileNameOf(CmmPara::kOutput) != nullptr;
    if (!usesOutput && !set->spotMap && !set->ignoreCMYK && !set->ignoreRGB && !set->ignoreGray)
        return nullptr;
    return set;
}

AVCommandStatus PDFBatchTrap::preflight(AVCommand command) {
    return prepareTrapSet(command, -1) ? kAVCommandReady : kAVCommandInError;
}

AVCommandStatus PDFBatchTrap::postflight(AVCommand) {
    releaseTrapSet();
    return kAVCommandReady;
}

void PDFBatchTrap::reportPage(int page, AnyInfo& info, AVCommand command) {
    const ASReportProc target = reportTarget();
    if (target && hooks().report && info.count() > 0)
        hooks().report(page, &info, hooks().runContext, target, command);
}

bool PDFBatchTrap::process(PDFTool& tool, AnyInfo& info, AVCommand command) {
    auto& trap = static_cast<PDFTrap&>(tool);
    AnyAbort* abort = tool.getAbort();
    AnyProgress* progress = tool.getProgress();
    const int32_t pages = tool.numPages();
    const bool loadedHere = !colors_;
    if (loadedHere && !prepareTrapSet(command, -1))
        return false;
    int32_t start = 0, end = 100;
    if (progress) {
        start = progress->spanBegin;
        end = progress->spanEnd;
    }
    PDFColMatch colours(tool.getPDDoc(), tool.getTempFolder(), &info, abort, progress,
                        tool.getResourceFolder());
    // The pages go one by one, and each changes only itself: what the other pages hold is kept
    // between them rather than read again for every page.
    PageReach reach;
    colours.setPageReach(&reach);
    tool.setPageReach(&reach);
    struct ReachDropped {
        PDFTool& tool;
        ~ReachDropped() { tool.setPageReach(nullptr); }
    } dropped{tool};
    bool ok = !info.hasErrors();
    int16_t major = 0, minor = 0;
    if (ok && tool.getPDFVersion(&major, &minor) && (major > 1 || minor > 4)) {
        const int layers = tool.findVDPMarksOCG();
        if (layers == 1 || layers == 3) {
            info.addMessage(kInfoWarning, 226, nullptr, kInfoMergeEqual);
            const int removed = layers == 3 ? tool.removeVDPMarksOCG() : 0;
            int32_t count = 0;
            tool.flattenOptionalContent(PDFTool::LayerPages::AsPrinted, &count, progress, abort);
            if (removed > 0)
                tool.assignVDPMarksOCGAll();
            if (progress) {
                start += (end - start) / 5;
                progress->setProgress(start);
                progress->spanBegin = start;
                progress->spanEnd = end;
            }
            ok = !info.hasErrors();
        }
    }
    for (int32_t i = 0; i < pages && ok && !isAborted(abort); ++i) {
        // Whatever happened to the last page, and happens to this one below (sheet marks,
        // removal, conversion, trapping), changes them.
        if (i > 0)
            reach.pageChanged(i - 1);
        reach.pageChanged(i);
        ok = prepareTrapSet(command, i + 1);
        if (!ok)
            break;
        const int32_t pageBegin = start + (end - start) * i / pages;
        const int32_t pageEnd = start + (end - start) * (i + 1) / pages;
        if (progress) {
            progress->spanBegin = pageBegin;
            progress->spanEnd = pageEnd;
        }
        if (params_.sheetFlat)
            tool.removeSheetMarks(i);
        bool trapped = tool.isPageTrapped(i);
        if (params_.retrap && trapped) {
            // Old traps that cannot be taken off fail the document: the run was asked to
            // trap it again, and a file written with the old traps would read as done.
            trapped = !trap.removeTraps(i, PDFTrap::Removal::Quiet);
            if (trapped && !info.hasErrors())
                info.addMessage(kInfoError, kUntrapFailed, nullptr, kInfoMergeEqual);
            reportPage(i + 1, info, command);
            ok = !info.hasErrors();
            info.clear();
        }
        // A sheet whose every placed page holds its traps is passed over as a trapped page is;
        // with "Retrap" its run takes each placed page's traps off and makes them anew.
        if (!params_.retrap && !trapped)
            trapped = tool.isSheetTrapped(i);
        if (trapped || isAborted(abort) || !ok)
            continue;
        if (mapping_ && !(!mapping_->spotMap && tool.hasColorMatch(i))) {
            if (progress) {
                progress->spanBegin = pageBegin;
                progress->spanEnd = pageBegin + (pageEnd - pageBegin) / 10;
            }
            int32_t used = 0;
            colours.run(mapping_.get(), &used, i, i, kTrapSpotMappingSwitches, nullptr, 0);
            reportPage(i + 1, info, command);
            ok = !info.hasErrors();
            info.clear();
            if (progress) {
                progress->spanBegin = pageBegin + (pageEnd - pageBegin) / 10;
                progress->spanEnd = pageEnd;
            }
            if (isAborted(abort) || !ok)
                continue;
        }
        // A ticket that asks for no trapping (or gives no set) leaves the page to the
        // command's own set.
        bool ticketTraps = false;
        if (params_.useJobTicket && trap.readJobTicketTrapSets(ticketTraps, i) && ticketTraps &&
            trap.setCount() > 0) {
            info.addMessage(kInfoInformation, 324, nullptr, kInfoAddNew);
            std::vector<std::unique_ptr<TrapColor>> ticketColors(size_t(trap.setCount()));
            std::vector<std::unique_ptr<TrapParams>> ticketParams(size_t(trap.setCount()));
            std::vector<TrapColor*> cs;
            std::vector<TrapParams*> ps;
            for (int32_t k = 0; k < trap.setCount(); ++k) {
                trap.getTrapSetCopy(ticketColors[size_t(k)], ticketParams[size_t(k)], k);
                cs.push_back(ticketColors[size_t(k)].get());
                ps.push_back(ticketParams[size_t(k)].get());
            }
            trap.run(cs.data(), ps.data(), int32_t(cs.size()), i, PDFTrap::FontCheck::Checked,
                     PageViews::Kept, genericTitle_.c_str());
        } else {
            TrapColor copy(*colors_);
            trap.fillTrapColorFromPage(copy, i);
            trap.runWithSet(&copy, trapParams_.get(), i, PDFTrap::FontCheck::Checked,
                            PageViews::Kept, genericTitle_.c_str());
        }
        reportPage(i + 1, info, command);
        ok = !info.hasErrors();
        info.clear();
    }
    if (progress)
        progress->setProgress(end);
    if (loadedHere)
        releaseTrapSet();
    return ok;
}

std::unique_ptr<PDFBatchTrap> createTrapBatchCommand(const char* tempFolder, const char* setFolder,
                                                     const char* fallbackFolder,
                                                     const FileLookup& profiles,
                                                     const char* colourSetFile,
                                                     const BatchHooks& hooks) {
    return std::make_unique<PDFBatchTrap>(tempFolder, setFolder, fallbackFolder, profiles,
                                          colourSetFile, "Tovanex 2021", "Trap Editor", hooks);
}
