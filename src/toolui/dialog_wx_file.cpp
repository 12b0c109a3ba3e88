// The file and folder chooser of the tool windows.
#include "toolui/dialog_wx_file.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <cstring>

#include "base/code_page.h"
#include "base/fp_string_table.h"
#include "toolui/acrobat_events.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

DialogWxFile::AnswerSeam& chooserSeam() {
    static DialogWxFile::AnswerSeam seam;
    return seam;
}

} // namespace

void DialogWxFile::SetAnswerSeam(AnswerSeam seam) {
    chooserSeam() = std::move(seam);
}

DialogWxFile::DialogWxFile(FPStringTable* table, Modality modality, DialogData* model)
    : data(model), hostModal(modality == Modality::HostModal), table_(table) {}

DialogWxFile::DialogWxFile(Modality modality, int filterKind, DialogData* model)
    : data(model), hostModal(modality == Modality::HostModal), table_(GetStringTable()) {
    if (filterKind != kNoFilter)
        SetFilter(filterKind);
}

DialogWxFile::~DialogWxFile() = default;

void DialogWxFile::SetFilter(int kind) {
    auto text = [&](const char* key) {
        return table_ ? wxString(table_->GetWString(key, FPStringTable::Format::AsStored))
                      : wxString("X");
    };
    const wxString all = text("IDS_STAT_ALL_FILES") + " (*.*)|*.*";
    if (kind >= kAllFiles && kind <= kCff2Files)
        profiles_ = kind == kIccProfiles;
    switch (kind) {
    case kAllFiles:
        filter_ = all;
        break;
    case kIccProfiles:
        filter_ = text("IDS_CMM_Profiles") + " (*.icc;*.icm;*.pf)|*.icc;*.icm;*.pf|" + all;
        break;
    case kPreflightFiles:
        filter_ = "Preflight files (*.hpp)|*.hpp";
        break;
    case kPdfFiles:
        filter_ = text("IDS_STAT_PDF_FILES") + " (*.pdf)|*.pdf";
        break;
    case kJpegFiles:
        filter_ = text("IDS_STAT_JPEG_FILES") + " (*.jpg)|*.jpg";
        break;
    case kPdfOrJpegFiles:
        filter_ = text("IDS_STAT_PDFJPG_FILES") + " (*.pdf;*.jpg)|*.pdf;*.jpg";
        break;
    case kXmlFiles:
        filter_ = text("IDS_STAT_XML_FILES") + " (*.xml)|*.xml";
        break;
    case kCsvFiles:
        filter_ = text("IDS_STAT_CSV_FILES") + " (*.csv)|*.csv";
        break;
    case kTextFiles:
        filter_ = text("IDS_STAT_TXT_FILES") + " (*.txt)|*.txt";
        break;
    case kVCardFiles:
        filter_ = text("IDS_STAT_VCARD_FILES") + " (*.vcf;*.txt)|*.vcf;*.txt|" + all;
        break;
    case kCff2Files:
        filter_ = text("IDS_STAT_CFF2_FILES") + " (*.cf2)|*.cf2|" + all;
        break;
    default:
        break;
    }
}

int DialogWxFile::run(wxDialog& dialog, wxWindow* parent) {
    AVWindow host = nullptr;
    if (hostModal) {
        void* handle = dialog.GetHandle() ? static_cast<void*>(dialog.GetHandle())
                                          : static_cast<void*>(parent->GetHandle());
        host = AcrobatBeginModal(handle);
    }
    int result = 0;
    if (chooserSeam()) {
        const Answer answer = chooserSeam()(dialog);
        chosen_ = answer.paths;
        result = answer.result;
    } else {
        result = dialog.ShowModal();
    }
    AcrobatEndModal(host);
    return result;
}

int DialogWxFile::ShowFileDialog(wxWindow* parent, const wxString& startFolder,
                                 const wxString& fileName, wxString* outPath, const char* titleKey,
                                 const wxString* title, long style, const wxString* filter) {
    wxString caption;
    if (titleKey && table_)
        caption = table_->GetWString(titleKey, FPStringTable::Format::AsStored);
    else if (title)
        caption = *title;
    if (filter) {
        filter_ = *filter;
        profiles_ = false;
    } else if (filter_.empty()) {
        SetFilter(1);
    }
    // A fresh user's profile folder is empty: the chooser shows where the profiles are.
    const wxString folder =
        profiles_ && !(style & wxFD_SAVE)
            ? wxString::FromUTF8(ProfileChooserFolder(startFolder.utf8_string()))
            : startFolder;
    fileDialog_.reset();
    folderDialog_.reset();
    fileDialog_ = std::make_unique<wxFileDialog>(parent, caption, folder, fileName, filter_, style,
                                                 wxDefaultPosition, wxDefaultSize, "filedlg");
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr) {
        const wxRect r = top->GetRect();
        fileDialog_->SetSize(r.x, r.y + 2, r.width, r.height - 2, wxSIZE_AUTO);
    }
    chosen_.clear();
    fromFileDialog_ = true;
    const int result = run(*fileDialog_, parent);
    if (result != wxID_OK)
        return 0;
    if (!chooserSeam()) {
        wxArrayString paths;
        if (style & wxFD_MULTIPLE)
            fileDialog_->GetPaths(paths);
        else
            paths.Add(fileDialog_->GetPath());
        for (const wxString& p : paths)
            chosen_.push_back(p.ToStdWstring());
    }
    if (!(style & wxFD_MULTIPLE) && outPath && !chosen_.empty())
        *outPath = chosen_.front();
    return wxID_OK;
}

int DialogWxFile::ChooseFolder(wxWindow* parent, wxTextCtrl* textCtrl, const char* titleKey,
                               const wxString* title, long style) {
    wxString caption;
    if (titleKey && table_)
        caption = table_->GetWString(titleKey, FPStringTable::Format::AsStored);
    else if (title)
        caption = *title;
    const wxString start = textCtrl ? textCtrl->GetValue() : wxString();
    folderDialog_.reset();
    folderDialog_ = std::make_unique<wxDirDialog>(parent, caption, start, style);
    if (parent)
        folderDialog_->SetSize(parent->GetRect());
    chosen_.clear();
    fromFileDialog_ = fileDialog_ != nullptr;
    const int result = run(*folderDialog_, parent);
    if (result == wxID_OK) {
        chosenFolder_ = chooserSeam() ? (chosen_.empty() ? wxString() : wxString(chosen_.front()))
                                      : folderDialog_->GetPath();
        fromFileDialog_ = false;
        if (textCtrl)
            textCtrl->ChangeValue(chosenFolder_);
    }
    return result;
}

wxString DialogWxFile::GetFolder() {
    wxString folder;
    if (fileDialog_ && fromFileDialog_) {
        if (!chosen_.empty())
            folder = wxFileName(chosen_.front()).GetPath();
        else
            folder = fileDialog_->GetDirectory();
    } else if (folderDialog_) {
        folder = chosenFolder_;
    }
    if (!folder.empty() && folder.Last() != '/')
        folder += '/';
    folder_ = folder;
    return folder_;
}

wxString& DialogWxFile::GetFileNameRef() {
    fileName_.clear();
    if (!chosen_.empty())
        fileName_ = wxFileName(chosen_.front()).GetFullName();
    else if (fileDialog_)
        fileName_ = fileDialog_->GetFilename();
    return fileName_;
}

wxString DialogWxFile::GetFileName() {
    return GetFileNameRef();
}

void DialogWxFile::GetPaths(char*** paths, int* count) {
    *count = static_cast<int>(chosen_.size());
    *paths = new char*[chosen_.size()];
    for (size_t i = 0; i < chosen_.size(); ++i) {
        std::string narrow;
        StringAssignWide(narrow, chosen_[i]);
        (*paths)[i] = new char[narrow.size() + 1];
        std::memcpy((*paths)[i], narrow.c_str(), narrow.size() + 1);
    }
}
