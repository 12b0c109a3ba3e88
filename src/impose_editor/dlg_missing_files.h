// The missing files of a job: the names (file URIs or paths) that could not be resolved, the
// file the user located for each and a folder to look in for the rest. Run shows the dialog
// that lists them and lets the user find each; it answers true only when the user confirmed
// and every file resolves (located, or found by its name in the folder). Without a user
// interface (batch runs) nothing is shown and the answer is false; tests answer through the
// prompt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "impose_editor/rc_dlg_missing_files.h"

class wxWindow;

class DlgMissingFiles {
public:
    DlgMissingFiles(wxWindow* parent, const std::vector<std::wstring>& names);

    const std::vector<std::wstring>& GetNames() const { return names_; }
    // The file name a missing name stands for (percent escapes of a URI decoded).
    static std::wstring FileNameOf(const std::wstring& name);

    void SetFolder(const std::wstring& folder) { folder_ = folder; }
    std::wstring GetFolder() const { return folder_; }
    void SetUseFolder(bool use) { useFolder_ = use; }
    bool GetUseFolder() const { return useFolder_; }
    // The file located for name index; false when that file does not exist (nothing stored).
    bool Locate(size_t index, const std::wstring& file);
    // Where name index is found: the located file, else the folder's file of that name when
    // the folder is used and holds it, else empty.
    std::wstring GetResolved(size_t index) const;
    bool AllResolved() const;

    bool Run();

    // Answers Run in place of the dialog (tests, scripted runs); returns the one it replaces.
    using Prompt = std::function<bool(DlgMissingFiles& files)>;
    static Prompt SetPrompt(Prompt prompt);

private:
    wxWindow* parent_;
    std::vector<std::wstring> names_;
    std::vector<std::wstring> located_;
    bool useFolder_ = false;
    std::wstring folder_;
};

// The dialog over its generated layout; it edits the DlgMissingFiles it is given.
class DlgMissingFilesWindow : public RCDlgMissingFiles {
public:
    DlgMissingFilesWindow(wxWindow* parent, DlgMissingFiles& files);

    // Refills the list from the files and enables OK when every file resolves.
    void Refresh();
    // What the Locate button does for the selected row (through the editor's file chooser).
    void LocateSelected();

private:
    void OnLocate(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnFolderChanged(wxCommandEvent& event);
    void OnSelection(wxListEvent& event);

    DlgMissingFiles& files_;
};
