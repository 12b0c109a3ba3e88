// The editor's alerts and the missing-file question, with their replaceable answerers.
#include "impose_editor/impo_alert.h"

#include <wx/app.h>

#include "impose_editor/dlg_missing_file.h"
#include "infra/dbg_client.h"
#include "view/qvx_dlg_alert.h"

namespace {

ImpoAlert::ErrorSink& errorSink() {
    static ImpoAlert::ErrorSink sink;
    return sink;
}

ImpoAlert::MissingFilePrompt& missingPrompt() {
    static ImpoAlert::MissingFilePrompt prompt;
    return prompt;
}

} // namespace

namespace ImpoAlert {

void Error(const std::wstring& message) {
    if (errorSink()) {
        errorSink()(message);
        return;
    }
    DBG_TRACE(DBG::LEVEL_ERROR, "ImpoAlert::Error", message);
    // Without a toolkit application (batch) the trace line is the report.
    if (wxTheApp)
        ShowAlertError(nullptr, message);
}

int AskMissingFile(const std::wstring& name, std::wstring& file, std::wstring& folder) {
    if (missingPrompt())
        return missingPrompt()(name, file, folder);
    if (!wxTheApp) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ImpoAlert::AskMissingFile", "Missing file " << name);
        return kCancel;
    }
    DlgMissingFile dlg(nullptr, name);
    const int answer = dlg.ShowModal();
    if (answer == kRetry) {
        file = dlg.GetFile();
        folder = dlg.GetFolder();
        return kRetry;
    }
    return kCancel;
}

ErrorSink SetErrorSink(ErrorSink sink) {
    ErrorSink old = std::move(errorSink());
    errorSink() = std::move(sink);
    return old;
}

MissingFilePrompt SetMissingFilePrompt(MissingFilePrompt prompt) {
    MissingFilePrompt old = std::move(missingPrompt());
    missingPrompt() = std::move(prompt);
    return old;
}

} // namespace ImpoAlert
