/*
 * Runs the spot colour conversion as a batch command, with a table chosen by the name of a set.
 * setFile turns the name into a path and findSet proves that the file reads; preflight and process
 * both go through findSet, so a bad set is refused by the same test before the run and for the
 * file at hand. An empty name is valid and means no table. The conversion itself is done by a
 * SpotHandler working on the tool that makeTool supplies.
 */
#include "tools/spot/pdf_batch_spot.h"

#include <filesystem>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/spot_handler.h"

namespace {

constexpr const char* kSpotCommandName = "KRVS_BATCH_Spot_21";
// Reading and writing share this key; under a changed one, names already stored in a command would
// no longer be found.
constexpr const char* kSpotKey = "SpotSet";
constexpr const char* kSpotDefaultSet = "Default";

// One plain file name: no separator, no "." or "..", no drive ("C:") form, nothing empty.
bool spotBatchPlainName(const std::string& name) {
    // "Default" and "a..b" pass; "..", "sub/set" and "C:set" do not.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

} // namespace

PDFBatchSpot::PDFBatchSpot(const char* tempFolder, const char* setFolder, BookSupplier books,
                           const char* groupTitle, const char* genericTitle,
                           const BatchHooks& hooks, const char* shippedFolder)
    : PDFBatchSetName(
          tempFolder, setFolder,
          {.key = kSpotKey,
           .defaultName = kSpotDefaultSet,
           .logEnglish = "Spotcolor Setting: ",
           .logGerman = "Sonderfarben-Parametersatz: ",
           .keyText = "the spot set, the table the inks are matched with; none: no table",
           .keyChoices = "a set of \"SpotSets\" in the user's folder, else in the installation"}),
      books_(books) {
    // A null folder becomes the empty text, which setFile takes as having no installation to
    // search.
    installedSetFolder_ = shippedFolder ? shippedFolder : "";
    initCommand(kSpotCommandName, groupTitle, genericTitle, hooks);
}

PDFBatchSpot::~PDFBatchSpot() = default;

std::string PDFBatchSpot::readName(ASCab params) {
    return readSetName(params, kSpotKey);
}

void PDFBatchSpot::writeName(ASCab params, const std::string& name) {
    writeSetName(params, kSpotKey, name);
}

std::string PDFBatchSpot::setFile(const std::string& name) const {
    // The empty path makes findSet refuse the name without touching the disk.
    if (!spotBatchPlainName(name))
        return {};
    std::error_code ec;
    // Folder and name are simply joined, so both folder texts have to end with their separator.
    const std::string own = setFolder_ + name;
    if (installedSetFolder_.empty() || std::filesystem::is_regular_file(own, ec))
        return own;
    const std::string shipped = installedSetFolder_ + name;
    // The user's own file wins over a shipped one of the same name. If neither exists, the own
    // path is returned and findSet fails on it.
    return std::filesystem::is_regular_file(shipped, ec) ? shipped : own;
}

bool PDFBatchSpot::findSet(const std::string& name, std::string& path, AnyInfo& info) const {
    path.clear();
    // Succeeds with the path left empty, which process hands on to the engine as no table.
    if (name.empty())
        return true;
    // A set outside the set folders is never read.
    path = setFile(name);
    // The overload with an error code reports a failed lookup as false instead of throwing; read
    // then stays false and the set is refused.
    std::error_code ec;
    // The set is read before the run: one that does not read would run as an empty table.
    bool read = false;
    std::string fault;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec))
        SpotHandler::readTableFile(path.c_str(), &read, &fault);
    if (read)
        return true;
    addSetRefusal(info, name, fault);
    return false;
}

AVCommandStatus PDFBatchSpot::preflight(AVCommand command) {
    const std::string name = commandSetName(command);
    AnyInfo info;
    std::string path;
    if (findSet(name, path, info))
        return kAVCommandReady;
    // The report needs both a target and a hook; without them the command is still refused, only
    // silently.
    if (const ASReportProc target = reportTarget(); target && hooks().report)
        hooks().report(-1, &info, hooks().runContext, target, command);
    return kAVCommandInError;
}

const char* PDFBatchSpot::summary() const {
    return "converts the spot colours of each file by a spot set's table";
}

std::unique_ptr<PDFTool> PDFBatchSpot::makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                                AnyAbort* abort, AnyProgress* progress) {
    return std::make_unique<PDFColMatch>(doc, temp, info, abort, progress, FilePath());
}

bool PDFBatchSpot::process(PDFTool& tool, AnyInfo& info, AVCommand) {
    const int32_t pages = tool.numPages();
    // With no pages the last index, pages - 1, would be -1. Five pages give the range 0 to 4.
    if (pages <= 0)
        return false;
    std::string path;
    // The path is looked up anew, since preflight keeps none; it also tests the command's stored
    // name, while this uses name_.
    if (!findSet(name_, path, info))
        return false;
    // adopt takes over the reference that new created, so the engine is released on return; it
    // must not outlive the tool, which it holds by plain pointer.
    ObjRef<SpotHandler> engine = ObjRef<SpotHandler>::adopt(new SpotHandler(
        &tool, books_ ? books_() : nullptr, path.c_str(), 0, pages - 1, nullptr, nullptr));
    return engine->Execute(tool.getProgress(), tool.getAbort());
}
