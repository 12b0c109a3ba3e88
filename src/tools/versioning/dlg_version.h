// The versioning tool's start dialog: the folder of the version files, its PDF files with their
// details (pages, inks, format), how the set is laid out (a separate base file, all versions in
// one file) and the selection that forms the set. Continue has the settings model prepare the
// selected documents and hands the model on to the versioning window. At most one exists.
#pragma once

#include <memory>
#include <string>

#include "tools/versioning/rc_version.h"
#include "toolui/acrobat_events.h"
#include "view/qvx_dlg_util.h"

class ProgressWxCtrl;
class ReportWxList;
class ToolRunContext;
class VersionData;
class wxListEvent;
class wxSplitterEvent;

// The dialog is a host tool of its own ("Tovanex 2021: Vers"): active while it shows, the host's
// previous tool back when it hides; it hears the host and takes page-view input between
// EnterPage and LeavePage.
class DlgVersion : public RCVersion, public AcrobatEvents {
public:
    // Without a model the dialog makes a fresh one; a description path goes into the model.
    DlgVersion(wxWindow* parent, VersionData* data, const std::string& descriptionPath);
    ~DlgVersion() override;
    DlgVersion(const DlgVersion&) = delete;
    DlgVersion& operator=(const DlgVersion&) = delete;

    void ShowDialog(bool show);
    // Prepares the selected documents; on success the model goes to the versioning window and
    // the dialog closes. False (dialog open, messages shown) when the preparation failed or no
    // window took the model.
    bool OnContinue();
    // Whether the dialog's height is fitted to the refilled list, or kept.
    enum class DialogHeight : bool { Kept, Fitted };
    void RefreshFileList(DialogHeight height);
    // Lets the model go (settings saved, description file kept unless the window took it).
    void ReleaseData();
    bool EnterPage();
    bool LeavePage();
    void UpdateControls(bool fromModel);
    void EnableControls();

    // The application will quit: the dialog lets its document go and closes.
    bool WantsAppNotify() override { return true; }
    void OnAppNotify() override;

    // How far the splitter's sash moves when the dialog's height changes by heightChange, with
    // fileLack and messageLack what the file and message lists lack (negative: room to spare),
    // whether the lower pane is at its least height, and the message list's height;
    // messageTakes: the message list takes the change (the sash stays).
    static int SashChangeFor(int heightChange, int fileLack, int messageLack, bool lowerAtLeast,
                             int messageHeight, bool* messageTakes);

    VersionData* data() const { return data_; }
    int restoredSash() const { return sashPosition_; }
    ToolRunContext* runContext() const { return runContext_; }
    // The selection states of the rows go into the model.
    void StoreSelection();
    // The texts shown in the file list's row and column.
    wxString CellText(long row, int column) const;
    // Reads the details of every listed file (Details).
    void ReadDetails();
    void SelectFolder(const std::string& path);
    void OnChoice(wxCommandEvent& event);

private:
    void InitTexts();
    void InitWindow();
    void SaveWindowState();
    void SetFolderText(const std::string& path);
    void FitToFileList();
    void FitNameColumn();
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSashPosChanged(wxSplitterEvent& event);
    void OnTextEvent(wxFocusEvent& event) override;
    void BindSize(bool on);

    QVXDlgUtil util_;
    ToolRunContext* runContext_ = nullptr;
    bool ownContext_ = false;
    VersionData* data_ = nullptr;
    std::unique_ptr<ReportWxList> messages_;
    std::unique_ptr<ProgressWxCtrl> progress_;
    int minHeight_ = 270;
    int lastHeight_ = 270;
    int minTopHeight_ = 190;
    int lastWidth_ = 0;
    int sashPosition_ = -1;
    bool shownOnce_ = false;
    bool entered_ = false;
    bool attachFailed_ = false;
    bool sizeBound_ = false;
    bool selecting_ = false;

    wxDECLARE_EVENT_TABLE();
};

// The dialog singleton. With a versioning window already open for the active document that
// window comes forward; otherwise the dialog is made (with data, or a fresh model when null;
// an existing dialog keeps its own) and shown.
void ShowVersionDialog(VersionData* data);
bool IsVersionDialogActive();
void CloseVersionDialog();
DlgVersion* GetVersionDialog();
// A version description job (".ptv" beside an opened file): any dialog closes, a new one is
// made for the description and continues at once.
void OpenVersionDescription(wxWindow* parent, const wchar_t* path);

// The versioning window that takes over a prepared model (and its run context); it answers
// true when it took the model. Unset, a prepared model stays with the start dialog.
using VersionFrameOpener = bool (*)(VersionData* data);
void SetVersionFrameOpener(VersionFrameOpener opener);
