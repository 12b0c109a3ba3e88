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
#include "shell/plugin_windows.h"
#include "tools/coating/coating_batch_registration.h"
#include "tools/colour_management/cmm_batch_registration.h"
#include "tools/spot/spot_batch_registration.h"
#include "tools/trapping/trap_batch_registration.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// Also the watcher of the front document (front_document_watch.h).
class BatchWrapper : public BatchEvents, public AcrobatEvents {
public:
    // The windows part, when the plug-in starts with it, gives the watch its launches and the
    // commands their dialogs.
    BatchWrapper()
        : windows_(FindPluginWindows()),
          watch_(windows_ ? windows_->Launches() : WindowlessFrontDocumentLaunches()) {
        gWrapper = this;
        // The installation's sets stand in for a set the user's folder lacks; the commands find
        // profiles through ProfileLookup, as the windows do.
        const std::string& plugin = ToolEnvironment::Get()->PluginFolder();
        const std::string factorySets =
            plugin.empty() ? std::string() : plugin + "ColorManagement/";
        // The commands' messages go through the module's batch run context to the host's
        // report procedure and, while a log block is open, into the processing log.
        CreateBatchRunContext(GetStringTable());
        // The sequence's settings dialog of the command: its parameter set.
        if (windows_)
            windows_->RegisterBatchDialogs(true);
        RegisterColorBatchCommand(&ShowCmmBatchDialog, 0, factorySets);
        // The trap command: the user's trap sets, then those shipped beside the plug-in.
        const std::string shipped = plugin.empty() ? std::string() : plugin + "TrappingSets/";
        RegisterTrapBatchCommand(&ShowTrapBatchDialog, 0, shipped);
        // The spot-colour command: the tables of the spot-colour tool's set folder, then those
        // shipped beside the plug-in ("Default" among them).
        RegisterSpotBatch(&ShowSpotBatchDialog, 0,
                          plugin.empty() ? std::string() : plugin + "SpotSets/");
        // The coating command: the coating tool's ink table, else the one shipped beside the
        // plug-in.
        RegisterCoatingBatch(&ShowCoatingBatchDialog, 0);
        RegisterNotifications();
    }
    ~BatchWrapper() override {
        if (windows_)
            windows_->RegisterBatchDialogs(false);
        PDFBatch::setGlobalPDFLog(nullptr);
        DeleteBatchRunContext();
        ReleaseColorBatchCommand();
        DeleteTrapBatchCommand();
        ReleaseSpotBatch();
        ReleaseCoatingBatch();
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
    PluginWindows* windows_;
    FrontDocumentWatch watch_;
    static inline BatchWrapper* gWrapper = nullptr;
};

BatchEvents* makeBatchWrapper() {
    return new BatchWrapper();
}

// The shell asks for the batch events at init; the wrapper is its own.
const bool gRegistered = (RegisterBatchEventsFactory(&makeBatchWrapper), true);

} // namespace
