/*
 * Fills the combo box of report languages, and lets the user choose a report's folder and its
 * template file. The stored language number is the row in the combo box: the rows of the table
 * come first, then one for the user interface's language. Both choosers run a DialogWxFile of
 * their own and leave the caller's string as it was unless the dialog answers 5100.
 */
#include "toolui/report_settings_choosers.h"

#include <wx/bmpcbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>

#include <algorithm>

#include "base/file_path.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// A row's text key and the file name of its flag in the plug-in's image folder.
struct ReportLanguageEntry {
    const char* key;
    const char* flag;
};
// The position is the stored number, so an entry put in between would change the meaning of the
// numbers already stored after it.
const ReportLanguageEntry kReportLanguageEntries[13] = {
    {"IDS_STAT_LG_ENU", "GB_XS.png"}, {"IDS_STAT_LG_DEU", "DE_XS.png"},
    {"IDS_STAT_LG_ESP", "SP_XS.png"}, {"IDS_STAT_LG_FRA", "FR_XS.png"},
    {"IDS_STAT_LG_ITA", "IT_XS.png"}, {"IDS_STAT_LG_JPN", "JP_XS.png"},
    {"IDS_STAT_LG_CHS", "CN_XS.png"}, {"IDS_STAT_LG_KOR", "KR_XS.png"},
    {"IDS_STAT_LG_POR", "PT_XS.png"}, {"IDS_STAT_LG_RUS", "RU_XS.png"},
    {"IDS_STAT_LG_THA", "TH_XS.png"}, {"IDS_STAT_LG_ROM", "RO_XS.png"},
    {"IDS_STAT_LG_HUN", "HU_XS.png"}};

} // namespace

void FillReportLanguageCombo(wxBitmapComboBox* combo, QVXDlgUtil& util, int storedLanguage) {
    if (!combo)
        return;
    // Loading a PNG needs this handler; wxImage takes ownership of it, so it is not deleted here.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string folder = ToolEnvironment::Get()->PluginFolder() + "FPImages21/";
    // Rows are appended without clearing, so the numbers match only if the combo box comes in
    // empty.
    for (const ReportLanguageEntry& l : kReportLanguageEntries) {
        wxImage flag;
        const wxString text = util.GetText(l.key);
        const std::string path = folder + l.flag;
        // The file is looked for first because the toolkit logs an error when it cannot open an
        // image. A language without its flag still gets a row, which keeps the later rows at their
        // numbers.
        if (FilePath(path.c_str()).exists() && flag.LoadFile(path, wxBITMAP_TYPE_PNG))
            combo->Append(text, wxBitmap(flag));
        else
            combo->Append(text);
    }
    const wxString ui = util.GetText("IDS_STAT_LG_UI");
    combo->Append(ui);
    // Row 13 is the user interface's language, just appended. A stored -1 selects row 0, and 20
    // selects row 13.
    combo->SetSelection(std::clamp(storedLanguage, 0, 13));
    FitReportLanguageCombo(combo);
}

void FitReportLanguageCombo(wxBitmapComboBox* combo) {
    if (!combo)
        return;
    int widest = 0;
    const wxFont font = combo->GetFont();
    for (unsigned i = 0; i < combo->GetCount(); ++i) {
        int w = 0, h = 0;
        combo->GetTextExtent(combo->GetString(i), &w, &h, nullptr, nullptr, &font);
        widest = std::max(widest, w);
    }
    // The toolkit's best size measures the shown text alone, without the flags' room and the
    // arrow ("Wie die Benutzeroberfläche" showed cut at 144 dpi); GTK's own least size counts
    // too short as well, but is kept where it says more.
    combo->InvalidateBestSize();
    // With a widest text of 150, flags 16 wide and 64 left unscaled, the second value is 230; the
    // largest of the three counts.
    const int least =
        std::max({combo->GetBestSize().x, widest + combo->GetBitmapSize().x + combo->FromDIP(64),
                  ToolkitLeastSize(*combo).x});
    // Only the width is bound; -1 leaves the height to the toolkit.
    combo->SetMinSize(wxSize(least, -1));
}

bool ChooseReportFolder(wxWindow* parent, wxTextCtrl* field, std::string& folder) {
    DialogWxFile chooser(GetStringTable(), DialogWxFile::Modality::HostModal, nullptr);
    if (chooser.ChooseFolder(parent, field, "IDS_RepDirSelect", nullptr,
                             wxDD_DEFAULT_STYLE | wxRESIZE_BORDER) != 5100)
        return false;
    // The path is read back from the field, not from the chooser. The cast is unchecked, so the
    // field must really be a KVUITextPathCtrl.
    folder =
        KVUITextPathCtrl::GetPath(static_cast<KVUITextPathCtrl*>(field), TextBuffer::Untouched);
    return true;
}

bool ChooseReportTemplate(wxWindow* parent, wxTextCtrl* field, std::string& file) {
    DialogWxFile chooser(GetStringTable(), DialogWxFile::Modality::HostModal, nullptr);
    chooser.SetFilter(DialogWxFile::kPdfFiles);
    // "/home/a/b.pdf" opens the dialog in "/home/a/" with "b.pdf" as the name; a text without a
    // slash opens it at the root with no name.
    const size_t slash = file.find_last_of('/');
    const wxString folder =
        slash == std::string::npos ? wxString("/") : wxString::FromUTF8(file.substr(0, slash + 1));
    const wxString name =
        slash == std::string::npos ? wxString() : wxString::FromUTF8(file.substr(slash + 1));
    wxString chosen;
    if (chooser.ShowFileDialog(parent, folder, name, &chosen, "IDS_RepTemplSelect", nullptr,
                               wxFD_OPEN) != 5100)
        return false;
    // The string is set first, since the field is then filled from it.
    file = chosen.utf8_string();
    KVUITextPathCtrl::SetPath(field, file.c_str(), TextBuffer::Untouched);
    return true;
}
