// The "save as" of the geometry tool's sets.
#include "tools/geometry/geom_set_save.h"

#include <wx/filedlg.h>

#include <climits>
#include <cstdlib>

#include "base/checked_format.h"
#include "toolui/dialog_data.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"

namespace {

// Asks for a set name through a save dialog and has the model write the set under it, provided the
// chosen folder is the model's settings folder. The checks run from the cheapest to the one with
// effects: reserved name, folder, then the caller's takeOver, which changes the model. Folders are
// compared after realpath has resolved links and relative parts; a path that cannot be resolved
// becomes an empty string.
std::string canonicalGeomFolder(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

} // namespace

bool IsGeomSetFolder(const std::string& chosen, const std::string& setFolder) {
    const std::string a = canonicalGeomFolder(chosen), b = canonicalGeomFolder(setFolder);
    // The test for empty keeps two unresolvable folders from counting as equal.
    return !a.empty() && a == b;
}

void ShowGeomError(wxWindow* parent, const std::string& text) {
    DialogWxBasic::ShowMessageDlg(parent, wxString::FromUTF8(text), wxOK | wxICON_ERROR);
}

// Cancelled covers a missing model, a closed dialog and an empty name, all without a message.
// Refused means the user has to choose again or correct a value.
GeomSaveAs RunGeomSaveAs(wxWindow* parent, DialogData* model, const std::string& preset,
                         const GeomSaveAsChecks& checks) {
    if (!model)
        return GeomSaveAs::Cancelled;
    const std::string folder = model->GetSettingsFolder();
    DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, model);
    wxString path;
    if (file.ShowFileDialog(parent, wxString::FromUTF8(folder), wxString::FromUTF8(preset), &path,
                            "IDS_STAT_SAVE_AS", nullptr, wxFD_SAVE | wxFD_OVERWRITE_PROMPT) !=
        wxID_OK)
        return GeomSaveAs::Cancelled;
    const std::string name = file.GetFileName().utf8_string();
    if (name.empty())
        return GeomSaveAs::Cancelled;
    if (checks.reserved && checks.reserved(name)) {
        ShowGeomError(parent, AppText("IDS_GEOReservedName"));
        return GeomSaveAs::Refused;
    }
    if (!IsGeomSetFolder(file.GetFolder().utf8_string(), folder)) {
        ShowGeomError(parent, AppText("IDS_PARA_WrongDir"));
        return GeomSaveAs::Refused;
    }
    // No message here, because takeOver shows its own.
    if (checks.takeOver && !checks.takeOver())
        return GeomSaveAs::Refused;
    DialogWxBasic::ShowBusyCursor(true);
    const bool written = model->SelectSetByName(name.c_str());
    DialogWxBasic::ShowBusyCursor(false);
    if (!written) {
        ShowGeomError(parent,
                      FormatWithText(AppText("IDS_FILE_WRITE_ERR").c_str(), name.c_str()));
        return GeomSaveAs::Refused;
    }
    return GeomSaveAs::Written;
}
