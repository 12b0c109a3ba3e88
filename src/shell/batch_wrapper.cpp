// The batch wrapper: makes the plug-in's host batch commands when the plug-in starts (with or
// without user interface) and deletes them at unload. Their messages reach the host's report
// procedure as sentences of the application's text table, and the processing log of the run
// when the colour-management settings ask for one ("CMM_WRITELOG").
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/tool_factories.h"
#include "pdf/doc/pdf_log.h"
#include "shell/batch_dialogs.h"
#include "shell/front_document_watch.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm_batch.h"
#include "tools/colour_management/pdf_batch_col_m.h"
#include "tools/spot/dlg_spot_batch.h"
#include "tools/spot/spot_batch_registration.h"
#include "tools/trapping/trap_batch_registration.h"
#include "toolui/acrobat_events.h"
#include "toolui/batch_dialog.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// One line: the local set and its name, or "none".
void describeSet(const void* record, int32_t, std::vector<std::string>& lines) {
    const auto* name = static_cast<const std::string*>(record);
    lines.push_back(CmmData::FormatSetNameForLog(name ? *name : std::string(), GetStringTable()));
}

int32_t settingInt(const char* key, int32_t fallback) {
    int32_t value = fallback;
    if (ConfigFile* settings = GlobalSettings())
        if (settings->GetLong(key, value) != ConfigFile::kOk)
            value = fallback;
    return value;
}

// Also the watcher of the front document (front_document_watch.h).
class BatchWrapper : public BatchEvents, public AcrobatEvents {
public:
    BatchWrapper() : watch_(DefaultFrontDocumentLaunches()) {
        gWrapper = this;
        std::error_code ec;
        temp_ = std::filesystem::temp_directory_path(ec).string();
        // The colour-management tool's own set folder and profile folder; the installation's
        // sets (and the profiles they name) stand in for a set the user's folder lacks.
        const std::string& plugin = ToolEnvironment::Get()->PluginFolder();
        const std::string factoryProfiles = plugin.empty() ? std::string() : plugin + "profiles/";
        const std::string factorySets = plugin.empty() ? std::string() : plugin + "ColorManagement/";
        const std::string& user = ToolEnvironment::Get()->UserDataFolder();
        std::string sets;
        if (!user.empty()) {
            sets = user + CmmData().GetSetFolderName() + "/";
            std::filesystem::create_directories(sets, ec);
        }
        const std::string profiles = GetICCProfileFolder();
        // The commands' messages go through the module's batch run context to the host's
        // report procedure and, while a log block is open, into the processing log.
        CreateBatchRunContext(GetStringTable());
        BatchHooks hooks;
        hooks.report = &ReportToHost;
        hooks.runContext = BatchRunContext();
        hooks.describe = &describeSet;
        hooks.start = &startRun;
        hooks.end = &endRun;
        // The sequence's settings dialog of the command: its parameter set.
        RegisterBatchDialogMaker(BatchDialogKind::ColourManagement, &MakeCmmBatchDialog);
        hooks.dialog = &ShowCmmBatchDialog;
        // The command's title names the tool as the tool palette and the menu do.
        const std::string feature = AppText("IDS_LIC_CMM_KRVS");
        colourMatching_ =
            createCmmBatchCommand(temp_.c_str(), profiles.c_str(), sets.c_str(), feature.c_str(),
                                  hooks, factorySets.c_str(), factoryProfiles.c_str());
        // The trap command: the user's trap sets, then those shipped beside the plug-in.
        const std::string shipped = plugin.empty() ? std::string() : plugin + "TrappingSets/";
        RegisterTrapBatchCommand(&ShowTrapBatchDialog, 0, shipped, factoryProfiles);
        // The spot-colour command: the tables of the spot-colour tool's set folder.
        RegisterBatchDialogMaker(BatchDialogKind::SpotColours, &MakeSpotBatchDialog);
        RegisterSpotBatch(&ShowSpotBatchDialog, 0);
        RegisterNotifications();
    }
    ~BatchWrapper() override {
        RegisterBatchDialogMaker(BatchDialogKind::ColourManagement, nullptr);
        RegisterBatchDialogMaker(BatchDialogKind::SpotColours, nullptr);
        PDFBatch::setGlobalPDFLog(nullptr);
        DeleteBatchRunContext();
        colourMatching_.reset();
        DeleteTrapBatchCommand();
        ReleaseSpotBatch();
        CmmData::ReleaseProcessLog();
        if (gWrapper == this)
            gWrapper = nullptr;
    }
    void UnregisterNotifications() override { AcrobatEvents::UnregisterNotifications(); }

    // The front document and the opened ones.
    void OnDocActivated(AVDoc doc) override { watch_.FrontChanged(doc); }
    void OnDocDidOpen(AVDoc doc, int error) override { watch_.DidOpen(doc, error); }
    void OnDocWillClose(AVDoc doc) override {
        AcrobatEvents::OnDocWillClose(doc);
        watch_.Closing(doc);
    }
    void OnDocDidClose(AVDoc doc) override {
        AcrobatEvents::OnDocDidClose(doc);
        watch_.Closing(doc);
    }
    bool WantsDocActivated() override { return true; }
    bool WantsDocDidOpen() override { return true; }
    bool WantsDocWillClose() override { return true; }
    bool WantsDocDidClose() override { return true; }

private:
    // With "CMM_WRITELOG" on, the first run opens the colour-management log; every run writes
    // into it.
    static void startRun(int32_t) {
        if (!gWrapper)
            return;
        if (!CmmData::ProcessLog() && settingInt("CMM_WRITELOG", 0) != 0)
            openLog();
        PDFBatch::setGlobalPDFLog(CmmData::ProcessLog());
        if (ToolRunContext* context = BatchRunContext())
            context->processingLog = CmmData::ProcessLog();
    }
    static void endRun(int32_t) {
        PDFBatch::setGlobalPDFLog(nullptr);
        if (ToolRunContext* context = BatchRunContext())
            context->processingLog = nullptr;
    }

    // The colour-management tool's processing log, which the interactive runs share: a
    // default model opens it with the stored log folder, days and paper.
    static void openLog() {
        CmmData model;
        model.OpenLog();
    }

    FrontDocumentWatch watch_;
    static inline BatchWrapper* gWrapper = nullptr;
    std::string temp_;
    std::unique_ptr<PDFBatchColM> colourMatching_;
};

BatchEvents* makeBatchWrapper() {
    return new BatchWrapper();
}

// The shell asks for the batch events at init; the wrapper is its own.
const bool gRegistered = (RegisterBatchEventsFactory(&makeBatchWrapper), true);

} // namespace
