// The one way the tool windows ask the user for files and folders: the toolkit's file dialog and
// folder dialog with the filter of a kind of file from the text table, placed over the calling
// window, optionally run in the host's modal state, and kept after they closed so that the
// caller reads the chosen folder, name or paths. Paths come and go as UTF-8 (narrow) or wide
// texts with every character kept. Folders end with "/".
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DialogData;
class FPStringTable;
class wxDialog;
class wxDirDialog;
class wxFileDialog;
class wxTextCtrl;
class wxWindow;

class DialogWxFile {
public:
    // What a test answers in place of the user: the dialog is made and placed as for the user
    // (title, folder, name, filter, style set) and handed over, inside the host's modal state,
    // instead of being run.
    struct Answer {
        int result = 0; // wxID_OK to confirm
        std::vector<std::wstring> paths;
    };
    using AnswerSeam = std::function<Answer(wxDialog& dialog)>;
    static void SetAnswerSeam(AnswerSeam seam);

    // Whether the dialogs run inside the host's modal state (the host viewer takes no input
    // meanwhile) or beside it.
    enum class Modality : bool { Free = false, HostModal = true };
    // The kinds of file SetFilter knows (kNoFilter: the filter stays as it is, for folders or a
    // filter of the caller's own).
    enum FilterKind : int {
        kNoFilter = 0,
        kAllFiles = 1,
        kIccProfiles = 2,
        kPreflightFiles = 3,
        kPdfFiles = 4,
        kJpegFiles = 5,
        kPdfOrJpegFiles = 6,
        kXmlFiles = 7,
        kCsvFiles = 8,
        kTextFiles = 9,
        kVCardFiles = 10,
        kCff2Files = 11,
    };

    DialogWxFile(FPStringTable* table, Modality modality, DialogData* data);
    // With the program's text table; a kind other than kNoFilter sets the filter.
    DialogWxFile(Modality modality, int filterKind, DialogData* data);
    virtual ~DialogWxFile();
    DialogWxFile(const DialogWxFile&) = delete;
    DialogWxFile& operator=(const DialogWxFile&) = delete;

    // A FilterKind; other kinds leave the filter. With kIccProfiles a chooser to open starts
    // on a folder holding profiles (ProfileChooserFolder) when the one it is given holds none.
    void SetFilter(int kind);
    const wxString& filter() const { return filter_; }
    // wxID_OK (5100) when the user confirmed, else 0. outPath (single selection) gets the path.
    int ShowFileDialog(wxWindow* parent, const wxString& startFolder, const wxString& fileName,
                       wxString* outPath, const char* titleKey, const wxString* title, long style,
                       const wxString* filter = nullptr);
    // The folder dialog over the entry's folder; on OK the entry shows the chosen folder.
    int ChooseFolder(wxWindow* parent, wxTextCtrl* textCtrl, const char* titleKey,
                     const wxString* title, long style);
    // The chosen folder with one trailing "/"; "" without a dialog.
    wxString GetFolder();
    wxString GetFileName();
    wxString& GetFileNameRef();
    // The paths of a multiple selection as new UTF-8 texts in a new array (the caller frees each
    // with delete[] and the array with delete[]).
    void GetPaths(char*** paths, int* count);

    DialogData* data;
    bool hostModal;

private:
    int run(wxDialog& dialog, wxWindow* parent);

    FPStringTable* table_;
    wxString filter_;
    // The filter is the profiles': an open chooser starts where profiles are.
    bool profiles_ = false;
    wxString fileName_;
    wxString folder_;
    std::unique_ptr<wxFileDialog> fileDialog_;
    std::unique_ptr<wxDirDialog> folderDialog_;
    std::vector<std::wstring> chosen_;
    wxString chosenFolder_;
    bool fromFileDialog_ = false;
};
