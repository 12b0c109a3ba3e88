/*
 * Sets up, hands out and takes down the one colour-management batch command of the module, and
 * lends the processing log to its runs. RegisterColorBatchCommand gathers the folders and passes
 * OpenBatchLog and CloseBatchLog along as hooks for the start and end of a run. The command lives
 * in a file-level pointer, while the log belongs to CmmData and outlasts single runs.
 * ReleaseColorBatchCommand ends both.
 */
#include "tools/colour_management/cmm_batch_registration.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/config_file.h"
#include "pdf/doc/pdf_log.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/pdf_batch_col_m.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// Sole owner of the command; the raw pointers handed out below go stale at the next registration
// or release.
std::unique_ptr<PDFBatchColM> gColorBatchCommand;

// One line: the local set and its name, or "none".
void cmmBatchDescribe(const void* record, int32_t, std::vector<std::string>& lines) {
    // The untyped record is read as a std::string, so the command that uses this hook must pass
    // its set name in that type. A null record is described like an empty name.
    const auto* name = static_cast<const std::string*>(record);
    lines.push_back(CmmData::FormatSetNameForLog(name ? *name : std::string(), GetStringTable()));
}

} // namespace

void OpenBatchLog(int32_t) {
    int32_t writeLog = 0;
    if (ConfigFile* settings = GlobalSettings())
        if (settings->GetLong("CMM_WRITELOG", writeLog) != ConfigFile::kOk)
            writeLog = 0;
    // The model is a short-lived helper: the log it opens is reached through the static ProcessLog
    // and is still there after the model has gone.
    if (writeLog != 0 && !CmmData::ProcessLog()) {
        CmmData model;
        model.OpenLog();
    }
    // Runs whether or not logging is on; with no log open it passes null, which also clears a
    // pointer left from before.
    PDFBatch::setGlobalPDFLog(CmmData::ProcessLog());
    if (ToolRunContext* context = BatchRunContext())
        context->processingLog = CmmData::ProcessLog();
}

void CloseBatchLog(int32_t) {
    PDFBatch::setGlobalPDFLog(nullptr);
    if (ToolRunContext* context = BatchRunContext())
        context->processingLog = nullptr;
}

PDFBatchColM* RegisterColorBatchCommand(BatchHooks::Dialog editSettings, int32_t value,
                                        const std::string& factorySets) {
    // Resetting first destroys the old command before the new one is built; the assignment below
    // would have both alive for a moment.
    gColorBatchCommand.reset();
    // The tool's own set folder (made when missing), as the model lists and writes it.
    std::string sets;
    const std::string& user = ToolEnvironment::Get()->UserDataFolder();
    if (!user.empty()) {
        // Nothing is put between the two names, so the separator has to come from one of them. A
        // folder that cannot be made does not stop the registration, as the error code is not
        // looked at.
        sets = user + CmmData().GetSetFolderName() + "/";
        std::error_code made;
        std::filesystem::create_directories(sets, made);
    }
    // The profiles are found as the windows find them.
    const FileLookup profiles = ProfileLookup();
    std::error_code ec;
    const std::string temp = std::filesystem::temp_directory_path(ec).string();
    const BatchHooks hooks =
        ModuleBatchHooks(editSettings, value, &cmmBatchDescribe, &OpenBatchLog, &CloseBatchLog);
    // The command's title names the tool as the tool palette and the menu do.
    const std::string feature = AppText("IDS_LIC_CMM_KRVS");
    gColorBatchCommand =
        createCmmBatchCommand(temp.c_str(), profiles.userFolder().c_str(), sets.c_str(),
                              feature.c_str(), hooks, factorySets.c_str(),
                              profiles.installFolder().c_str());
    return gColorBatchCommand.get();
}

void ReleaseColorBatchCommand() {
    // The log pointer is withdrawn before the log is deleted, so PDFBatch is not left with a
    // dangling one.
    PDFBatch::setGlobalPDFLog(nullptr);
    gColorBatchCommand.reset();
    CmmData::ReleaseProcessLog();
}

PDFBatchColM* ColorBatchCommand() {
    return gColorBatchCommand.get();
}
