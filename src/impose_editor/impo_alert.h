// How the editor's model puts a message or a question before the user: the framework's modal
// alert and the missing-file dialog while a user interface runs, a trace line and "cancel"
// without one (batch runs). Tests and scripted runs install their own answerers.
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace ImpoAlert {

// Shows an error message (ShowAlertError).
using ErrorSink = std::function<void(const std::wstring& message)>;
// Asks for a missing file shown by name: 1005 (retry with file and folder filled in) or 1006
// (cancel).
using MissingFilePrompt =
    std::function<int(const std::wstring& name, std::wstring& file, std::wstring& folder)>;

void Error(const std::wstring& message);
int AskMissingFile(const std::wstring& name, std::wstring& file, std::wstring& folder);

// An empty function restores the standard form. Returns the one it replaces.
ErrorSink SetErrorSink(ErrorSink sink);
MissingFilePrompt SetMissingFilePrompt(MissingFilePrompt prompt);

inline constexpr int kRetry = 1005;
inline constexpr int kCancel = 1006;

} // namespace ImpoAlert
