/*
 * Makes, hands out and deletes the module's single trapping batch command, which one static
 * pointer owns. Registration gathers the folders, the profile lookup and the colour file and
 * passes them on with three callbacks: one turns a parameter record into description lines, the
 * others run at the start and the end of a batch. The start callback opens the trapping log when
 * the settings ask for it and lends it to the batch framework and the run context. The end
 * callback withdraws both pointers, while the log itself stays open until the command is deleted.
 */
#include "tools/trapping/trap_batch_registration.h"

#include <memory>

#include "base/config_file.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_log.h"
#include "settings/trap_data.h"
#include "tools/trapping/pdf_batch_trap.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

std::unique_ptr<PDFBatchTrap> gTrapBatchCommand;

// A line cut below the framework's limit at a UTF-8 character boundary.
std::string trapBatchLine(std::string line) {
    const size_t limit = PDFBatch::kMaxDescriptionLine - 1;
    if (line.size() <= limit)
        return line;
    // Bytes of the form 10xxxxxx continue a character, so the cut steps back to a byte that starts
    // one. If a three-byte character begins at limit - 1, end stops there and the character is
    // dropped whole.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        --end;
    line.resize(end);
    return line;
}

void trapBatchDescribe(const void* record, int32_t, std::vector<std::string>& lines) {
    if (const auto* p = static_cast<const TrapBatchParams*>(record))
        for (std::string& line : DescribeTrapParams(*p))
            lines.push_back(std::move(line));
}

void trapBatchStart(int32_t) {
    int32_t writeLog = 0;
    if (ConfigFile* settings = GlobalSettings())
        if (settings->GetLong("TRAP_WRITELOG", writeLog) != ConfigFile::kOk)
            writeLog = 0;
    // The log is reached through a static function, so it outlasts this short-lived model; one
    // left open by an earlier run is used again.
    if (writeLog != 0 && !TrapData::TrapLog()) {
        TrapData model;
        model.OpenProcessingLog();
    }
    PDFBatch::setGlobalPDFLog(TrapData::TrapLog());
    if (ToolRunContext* context = BatchRunContext()) {
        context->processingLog = TrapData::TrapLog();
        context->toolCode = 0;
    }
}

void trapBatchEnd(int32_t) {
    if (ToolRunContext* context = BatchRunContext()) {
        context->processingLog = nullptr;
        context->toolCode = 1;
    }
    PDFBatch::setGlobalPDFLog(nullptr);
}

} // namespace

std::vector<std::string> DescribeTrapParams(const TrapBatchParams& p) {
    auto yesNo = [](bool on) { return AppText(on ? "IDS_BUTT_YES" : "IDS_BUTT_NO"); };
    std::vector<std::string> lines;
    lines.push_back(trapBatchLine(AppText("IDS_STAT_LOCAL_SET") + ": " + p.setName));
    lines.push_back(trapBatchLine(AppText(p.spotMap == 0   ? "IDS_BAT_MAP_NONE"
                                          : p.spotMap == 1 ? "IDS_CMM_M_MAP_ALL_SPOT"
                                                           : "IDS_BAT_MAP_RESPECT")));
    lines.push_back(trapBatchLine(AppText("IDS_BAT_RETRAP_T") + ": " + yesNo(p.retrap)));
    lines.push_back(trapBatchLine(AppText("IDS_BAT_ASFLAT") + ": " + yesNo(p.sheetFlat)));
    return lines;
}

PDFBatchTrap* RegisterTrapBatchCommand(BatchHooks::Dialog editParameters, int32_t value,
                                       const std::string& fallbackFolder) {
    // The old command is destroyed before its successor is made, so the two never exist together.
    gTrapBatchCommand.reset();
    std::string setFolder;
    {
        // The model makes the set folder when it is missing.
        TrapData model;
        setFolder = model.GetSettingsFolder();
    }
    ToolEnvironment* env = ToolEnvironment::Get();
    const std::string colourSet =
        env && !env->ConfigFolder().empty() ? env->ConfigFolder() + TrapData::kColourSetFile
                                            : std::string();
    const BatchHooks hooks =
        ModuleBatchHooks(editParameters, value, &trapBatchDescribe, &trapBatchStart, &trapBatchEnd);
    gTrapBatchCommand =
        createTrapBatchCommand(DBG::tempFolder().c_str(), setFolder.c_str(), fallbackFolder.c_str(),
                               ProfileLookup(), colourSet.c_str(), hooks);
    return gTrapBatchCommand.get();
}

void DeleteTrapBatchCommand() {
    // The command goes before the log that its runs borrow.
    gTrapBatchCommand.reset();
    TrapData::DeleteTrapLog();
}

PDFBatchTrap* TrapBatchCommand() {
    return gTrapBatchCommand.get();
}
