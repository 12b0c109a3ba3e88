// The editor's alerts and the missing-file question, with their replaceable answerers.
#include "impose_editor/impo_alert.h"

#include <wx/app.h>
#include <wx/filedlg.h>

#include "impose_editor/dlg_missing_file.h"
#include "infra/dbg_client.h"
#include "view/qvx_dlg_alert.h"

namespace {

// Routes each error, question and file choice to an installed function if there is one, else to a
// wx dialog when wxTheApp exists, else to a fixed outcome that needs no user. The four functions
// sit in function-local statics, so each is built at its first use and can be set even during
// another file's static initialisation. The setters swap a function and hand back the old one,
// which lets a caller put it back afterwards.
ImpoAlert::ErrorSink& errorSink() {
    static ImpoAlert::ErrorSink sink;
    return sink;
}

ImpoAlert::MissingFilePrompt& missingPrompt() {
    static ImpoAlert::MissingFilePrompt prompt;
    return prompt;
}

ImpoAlert::ChoiceSink& choiceSink() {
    static ImpoAlert::ChoiceSink sink;
    return sink;
}

ImpoAlert::FileChooser& fileChooser() {
    static ImpoAlert::FileChooser chooser;
    return chooser;
}

} // namespace

namespace ImpoAlert {

void Error(const std::wstring& message) {
    // An installed sink takes the message alone: neither the trace line nor the alert follows.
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
    // Any other dialog result becomes kCancel, and file and folder then keep what the caller
    // passed in.
    if (answer == kRetry) {
        file = dlg.GetFile();
        folder = dlg.GetFolder();
        return kRetry;
    }
    return kCancel;
}

ErrorSink SetErrorSink(ErrorSink sink) {
    // The moved-from function is in an unspecified state, so the assignment below must follow
    // before anything calls it.
    ErrorSink old = std::move(errorSink());
    errorSink() = std::move(sink);
    return old;
}

MissingFilePrompt SetMissingFilePrompt(MissingFilePrompt prompt) {
    MissingFilePrompt old = std::move(missingPrompt());
    missingPrompt() = std::move(prompt);
    return old;
}

int Choice(const std::wstring& message, const std::wstring& first, const std::wstring& second,
           const std::wstring& third) {
    if (choiceSink())
        return choiceSink()(message, first, second, third);
    if (!wxTheApp) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ImpoAlert::Choice", message);
        // Tested from the back: with the third text empty and the second given the answer is 2,
        // with both empty it is 1.
        return !third.empty() ? 3 : !second.empty() ? 2 : 1;
    }
    return ShowAlertChoice(nullptr, message, first, second, third);
}

bool ChooseFile(wxWindow* parent, const std::wstring& title, const std::wstring& folder,
                const std::wstring& wildcard, std::wstring& path) {
    if (fileChooser())
        return fileChooser()(parent, title, folder, wildcard, path);
    if (!wxTheApp)
        return false;
    wxFileDialog dlg(parent, title, folder, wxEmptyString, wildcard,
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    dlg.Centre(wxBOTH);
    // path is written only after wxID_OK, so a cancelled dialog leaves the caller's value as it
    // was.
    if (dlg.ShowModal() != wxID_OK)
        return false;
    path = dlg.GetPath().ToStdWstring();
    return true;
}

ChoiceSink SetChoiceSink(ChoiceSink sink) {
    ChoiceSink old = std::move(choiceSink());
    choiceSink() = std::move(sink);
    return old;
}

FileChooser SetFileChooser(FileChooser chooser) {
    FileChooser old = std::move(fileChooser());
    fileChooser() = std::move(chooser);
    return old;
}

} // namespace ImpoAlert
