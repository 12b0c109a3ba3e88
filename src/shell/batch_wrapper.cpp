// The batch wrapper: makes the plug-in's host batch commands when the plug-in starts (with or
// without user interface) and deletes them at unload. Their messages reach the host's report
// procedure as sentences of the application's text table.
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/tool_factories.h"
#include "shell/shell_environment.h"
#include "tools/colour_management/pdf_batch_col_m.h"

namespace {

void hostReport(int page, const AnyInfo& info, void*, ASReportProc target, AVCommand command) {
    std::unique_ptr<AnyInfo> sentences(info.translate(AppStringTable(), page, false, false));
    const AnyInfo& list = sentences ? *sentences : info;
    for (int i = 0; i < list.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = list.getMessage(i, &severity, &code);
        ASText t = PDFBatch::makeHostText(text ? text : "");
        target(severity == kInfoError     ? kASReportError
               : severity == kInfoWarning ? kASReportWarning
                                          : kASReportNote,
               0, t, command);
        ASTextDestroy(t);
    }
}

class BatchWrapper : public BatchEvents {
public:
    BatchWrapper() {
        std::error_code ec;
        std::string temp = std::filesystem::temp_directory_path(ec).string();
        const std::string& plugin = PluginFolder();
        const std::string profiles = plugin.empty() ? std::string() : plugin + "profiles/";
        const std::string sets = plugin.empty() ? std::string() : plugin + "ColorManagement/";
        colourMatching_ = createCmmBatchCommand(temp.c_str(), profiles.c_str(), sets.c_str(),
                                                &hostReport, nullptr);
    }
    void UnregisterNotifications() override {}

private:
    std::unique_ptr<PDFBatchColM> colourMatching_;
};

BatchEvents* makeBatchWrapper() {
    return new BatchWrapper();
}

// The shell asks for the batch events at init; the wrapper is its own.
const bool gRegistered = (RegisterBatchEventsFactory(&makeBatchWrapper), true);

} // namespace
