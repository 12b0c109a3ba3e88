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

// A question with two or three buttons (an empty text gives none): 1, 2 or 3.
using ChoiceSink = std::function<int(const std::wstring& message, const std::wstring& first,
                                     const std::wstring& second, const std::wstring& third)>;
// The file-open dialog: true with the chosen path.
using FileChooser =
    std::function<bool(wxWindow* parent, const std::wstring& title, const std::wstring& folder,
                       const std::wstring& wildcard, std::wstring& path)>;

void Error(const std::wstring& message);
int AskMissingFile(const std::wstring& name, std::wstring& file, std::wstring& folder);
// Without a user interface the last button given answers.
int Choice(const std::wstring& message, const std::wstring& first, const std::wstring& second,
           const std::wstring& third);
// Without a user interface nothing is chosen.
bool ChooseFile(wxWindow* parent, const std::wstring& title, const std::wstring& folder,
                const std::wstring& wildcard, std::wstring& path);

// An empty function restores the standard form. Returns the one it replaces.
ErrorSink SetErrorSink(ErrorSink sink);
MissingFilePrompt SetMissingFilePrompt(MissingFilePrompt prompt);
ChoiceSink SetChoiceSink(ChoiceSink sink);
FileChooser SetFileChooser(FileChooser chooser);

inline constexpr int kRetry = 1005;
inline constexpr int kCancel = 1006;

} // namespace ImpoAlert
