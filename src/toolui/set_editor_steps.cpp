/*
 * Holds the modal steps around saving a parameter set: the question on Cancel, the choice of a
 * name, the write and its error box. They keep no state between calls; results go back to the
 * caller, which decides what follows.
 */
#include "toolui/set_editor_steps.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <climits>
#include <cstdlib>

#include "base/checked_format.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_data.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"

SetEditorCancel AskOnSetEditorCancel(wxWindow* editor, bool changed,
                                     const std::function<void()>& restore) {
    if (!changed)
        return SetEditorCancel::kClose;
    // Any answer but Yes, not just No, counts as giving up the edits and runs restore.
    if (DialogWxBasic::ShowMessageDlgId(editor, "IDS_PARA_NoSave", kStyleYesNoQuestion) !=
        kResultYes) {
        if (restore)
            restore();
        return SetEditorCancel::kClose;
    }
    return SetEditorCancel::kSave;
}

bool IsSameSetFolder(const std::string& folder, const std::string& other) {
    char ra[PATH_MAX], rb[PATH_MAX];
    // The && order matters: each buffer is read only after its realpath succeeded, so an
    // unresolved path gives false.
    return realpath(folder.c_str(), ra) && realpath(other.c_str(), rb) && std::string(ra) == rb;
}

std::string ChooseNewSetName(wxWindow* editor, DialogData* model, const std::string& proposed) {
    const char* setFolder = model ? model->GetSettingsFolder() : nullptr;
    const std::string folder = setFolder ? setFolder : "";
    DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, model);
    wxString path;
    // The overwrite question is the dialog's own; this function writes nothing and only returns
    // the name.
    if (file.ShowFileDialog(editor, wxString::FromUTF8(folder), wxString::FromUTF8(proposed), &path,
                            "IDS_STAT_SAVE_AS", nullptr,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK)
        return std::string();
    const std::string name = file.GetFileName().utf8_string();
    if (name.empty())
        return std::string();
    // Without a model or set folder, folder is "", which realpath does not resolve, so every
    // choice is refused here.
    if (!IsSameSetFolder(file.GetFolder().utf8_string(), folder)) {
        DialogWxBasic::ShowMessageDlg(editor, AppWxText("IDS_PARA_WrongDir"), wxOK | wxICON_ERROR);
        return std::string();
    }
    return name;
}

void ShowSetWriteError(wxWindow* editor, const std::string& name) {
    const std::string text = FormatWithText(AppText("IDS_FILE_WRITE_ERR").c_str(), name.c_str());
    DialogWxBasic::ShowMessageDlg(editor, wxString::FromUTF8(text), wxOK | wxICON_ERROR);
}

bool WriteSetFromEditor(wxWindow* editor, DialogData* model, const char* name,
                        const std::string& shownName) {
    DialogWxBasic::ShowBusyCursor(true);
    const bool written = model->SelectSetByName(name);
    // Switched off before the result is looked at, so the error box does not open under the busy
    // cursor.
    DialogWxBasic::ShowBusyCursor(false);
    if (!written)
        ShowSetWriteError(editor, shownName);
    return written;
}
