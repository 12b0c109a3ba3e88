// The screening tool's settings page.
#include "tools/screening/pnl_screen_settings.h"

#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <string>

#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "settings/screening_data.h"
#include "tools/screening/dlg_screen_para.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The list icons: a frequency-modulated set, one with an ink screened as another colour, any
// other amplitude-modulated set.
constexpr int kSettingsIcons[3] = {511, 510, 512};

} // namespace

// The page shows the model's screening sets in a list whose row numbers are the handler's set
// indexes, and this link is what editing, deleting and describing a set rely on. The constructor
// sets up texts, columns and icons once; entering the page or updating it refills the rows and
// re-enables the buttons. A catalogue path, typed or chosen, goes through one load routine that
// shows afterwards the path the model holds. The model and its handler may be null, in which case
// the list stays empty.
wxBEGIN_EVENT_TABLE(PnlScreenSettings, RCScreenSettings)
    EVT_BUTTON(wxID_ANY, PnlScreenSettings::OnButton)
    EVT_SIZE(PnlScreenSettings::OnSize)
wxEND_EVENT_TABLE()

PnlScreenSettings::PnlScreenSettings(wxWindow* parent, ScreeningData* model,
                                     ToolRunContext* context)
    : RCScreenSettings(parent), DialogCommon(context), model_(model),
      images_(std::make_unique<wxImageList>(16, 16, true, 1)) {
    // SetImageList leaves ownership with images_, unlike AssignImageList, so the destructor has to
    // detach it again.
    m_listSets->SetImageList(images_.get(), wxIMAGE_LIST_SMALL);
    SetTexts();
    Layout();
}

PnlScreenSettings::~PnlScreenSettings() {
    // The list control is destroyed by the base class, after images_ is gone; without this it
    // would keep a pointer to a deleted image list.
    m_listSets->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

DialogData* PnlScreenSettings::GetDialogData() {
    return model_;
}

void PnlScreenSettings::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    m_lblRenderer->SetLabel(AppWxText("IDS_SCR_META_RENDERER"));
    m_lblRenderer->SetFont(GetDialogFont(DialogWeight::Bold));
    m_lblSets->SetLabel(AppWxText("IDS_STAT_SELECTION"));
    m_lblSets->SetFont(GetDialogFont(DialogWeight::Bold));
    m_btnBrowse->SetToolTip(AppWxText("IDS_SCR_BROWSE_TIP"));
    m_lblUnit->SetLabel(AppWxText("IDS_SCR_SYSTEM_FREQ"));
    m_choiceUnit->Clear();
    m_choiceUnit->Append("lpi");
    m_choiceUnit->Append("lpcm");
    m_btnNew->SetLabel(AppWxText("IDS_BUTT_NEW_PT"));
    m_btnNew->SetToolTip(AppWxText("IDS_SCR_NEW_SET_TIP"));
    m_btnEdit->SetLabel(AppWxText("IDS_BUTT_EDIT_PT"));
    m_btnEdit->SetToolTip(AppWxText("IDS_SCR_EDIT_SET_TIP"));
    m_btnDelete->SetLabel(AppWxText("IDS_BUTT_DELETE"));
    m_btnDelete->SetToolTip(AppWxText("IDS_SCR_REMOVE_SET_TIP"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_txtCatalogue, m_btnBrowse, m_listSets,
                                                        m_lblUnit, m_choiceUnit, m_btnNew,
                                                        m_btnEdit, m_btnDelete})
        w->SetFont(normal);
    // Must follow the two Append calls above, as ShowSettings selects an entry of the unit choice.
    ShowSettings();
}

// Runs once, from the constructor: a second call would insert the columns and icons again.
void PnlScreenSettings::ShowSettings() {
    if (model_) {
        m_txtCatalogue->ChangeValue(wxString::FromUTF8(model_->cataloguePath()));
        m_choiceUnit->SetSelection(model_->frequencyUnit == 1 ? 1 : 0);
    }
    m_listSets->InsertColumn(0, AppWxText("IDS_STAT_NAME"));
    m_listSets->InsertColumn(1, AppWxText("IDS_STAT_DESCRIPTION"));
    for (int id : kSettingsIcons) {
        wxBitmap icon = LoadToolBitmap(id);
        // A missing or wrongly sized bitmap is replaced by a blank one, so that each id adds one
        // image and the indexes 0, 1 and 2 used by FillList keep their meaning.
        if (!icon.IsOk() || icon.GetWidth() != 16 || icon.GetHeight() != 16)
            icon = wxBitmap(wxImage(16, 16, true));
        images_->Add(icon);
    }
}

bool PnlScreenSettings::EnterPage() {
    UpdateControls(ControlsUpdate::Full);
    SizeColumns(0);
    return true;
}

// The argument is ignored: a partial update also rebuilds the rows.
void PnlScreenSettings::UpdateControls(ControlsUpdate) {
    FillList();
    EnableControls();
}

void PnlScreenSettings::EnableControls() {
    // New works without a selected row but needs a model that can run, a document view and a
    // handler; Edit and Delete depend on the selection alone.
    m_btnNew->Enable(model_ && model_->CanRun() && model_->documentView() && model_->handler());
    const bool selected = SelectedRow() >= 0;
    m_btnEdit->Enable(selected);
    m_btnDelete->Enable(selected);
}

void PnlScreenSettings::UpdatePage(int hint, bool showPath) {
    SizeColumns(hint);
    if (showPath && model_)
        m_txtCatalogue->ChangeValue(wxString::FromUTF8(model_->cataloguePath()));
}

void PnlScreenSettings::SizeColumns(int extra) {
    // The columns share the width 4 to 6 in whole pixels: 500 gives 200 and 300, 99 gives 39 and
    // 59. Rounding down keeps their sum within the width. A width of zero or less leaves the
    // columns as they are.
    const int w = GetListClientWidth(m_listSets, 0) + extra;
    if (w <= 0)
        return;
    m_listSets->SetColumnWidth(0, 4 * w / 10);
    m_listSets->SetColumnWidth(1, 6 * w / 10);
}

void PnlScreenSettings::OnSize(wxSizeEvent& event) {
    m_listSets->Update();
    event.Skip();
}

long PnlScreenSettings::SelectedRow() const {
    // Gives -1 when no row is selected, which callers test before using it as a set index.
    return m_listSets->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

wxString PnlScreenSettings::Description(int entry) const {
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    const ScreeningParams* p = handler ? handler->params(entry) : nullptr;
    if (!p)
        return wxString();
    // A frequency-modulated set shows its feature size whatever the unit. Another set with 60
    // lines per centimetre reads "60 / system / function" under unit 1, and its lines per inch
    // otherwise. A non-null p implies a non-null model_, so the unit can be read here.
    const int number = p->isFM() ? p->featureSize()
                       : model_->frequencyUnit == 1 ? p->linesPerCm()
                                                    : p->linesPerInch();
    char text[512];
    // Null names become empty strings, since %s must not be given a null pointer.
    std::snprintf(text, sizeof text, "%d / %s / %s", number, p->system() ? p->system() : "",
                  p->spotFunction() ? p->spotFunction() : "");
    return wxString::FromUTF8(text);
}

void PnlScreenSettings::FillList() {
    // Read before the rows are deleted, as the selection goes with them. It is restored by row
    // number, not by set name, and dropped if the list has become too short.
    const long selected = SelectedRow();
    m_listSets->DeleteAllItems();
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    if (!handler)
        return;
    for (int i = 0; i < handler->count(); ++i) {
        const ScreeningParams* p = handler->params(i);
        // Indexes into kSettingsIcons: frequency modulation is tested first, so such a set gets
        // icon 0 even if it has screened spot inks. An entry without parameters gets icon 1 or 2
        // and an empty description.
        const int icon = p && p->isFM() ? 0 : handler->hasScreenedSpotInks(i) ? 1 : 2;
        const long row = m_listSets->InsertItem(i, wxString::FromUTF8(handler->name(i)), icon);
        m_listSets->SetItem(row, 1, Description(i));
    }
    if (selected >= 0 && selected < m_listSets->GetItemCount())
        m_listSets->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

bool PnlScreenSettings::LoadCatalogue(const char* path) {
    if (!model_)
        return false;
    const bool loaded = model_->LoadCatalogue(path);
    if (runContext && runContext->reportList) {
        // Cleared on success too, so that a warning from an earlier attempt does not stay.
        runContext->reportList->Clear();
        if (!loaded)
            runContext->reportList->AddMessage(kReportWarning, "IDS_SCR_LOAD_FAILED", path);
    }
    // Shows the model's path rather than the argument, so after a failure the field agrees with
    // what the model holds.
    m_txtCatalogue->ChangeValue(wxString::FromUTF8(model_->cataloguePath()));
    return loaded;
}

void PnlScreenSettings::BrowseCatalogue() {
    if (!model_)
        return;
    const std::string path = model_->cataloguePath();
    // Splits at the last separator of either kind: "/a/b/c.xml" gives folder "/a/b" and name
    // "c.xml". Without a separator the folder is empty and the whole path is the name.
    const size_t slash = path.find_last_of("/\\");
    const wxString folder = wxString::FromUTF8(slash == std::string::npos ? "" : path.substr(0, slash));
    const wxString name = wxString::FromUTF8(slash == std::string::npos ? path : path.substr(slash + 1));
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kXmlFiles, model_);
    wxString chosen;
    if (chooser.ShowFileDialog(this, folder, name, &chosen, "IDS_STAT_FILE_OPEN_TIP", nullptr,
                               wxFD_OPEN | wxFD_FILE_MUST_EXIST) != wxID_OK)
        return;
    const wxScopedCharBuffer utf8 = chosen.ToUTF8();
    LoadCatalogue(utf8.data());
}

void PnlScreenSettings::OnKillFocus(wxFocusEvent& event) {
    if (m_txtCatalogue->IsModified()) {
        // The buffer points into the string's own conversion: the string must outlive it.
        const wxString typed = m_txtCatalogue->GetValue();
        const wxScopedCharBuffer utf8 = typed.ToUTF8();
        LoadCatalogue(utf8.data());
        // Clears the modified flag even if LoadCatalogue returned early without a model, so the
        // next loss of focus does not load the same text again.
        m_txtCatalogue->DiscardEdits();
    }
    event.Skip();
}

void PnlScreenSettings::NewSet() {
    // The row is -1 when nothing is selected. The id passed is that of the New button, as EditSet
    // passes that of Edit.
    if (ShowScreeningParaDialog(this, model_, 3315, static_cast<int>(SelectedRow())) !=
        wxID_CANCEL)
        FillList();
    EnableControls();
}

void PnlScreenSettings::EditSet() {
    const long row = SelectedRow();
    // A double click can arrive here with no row selected, when Edit itself would be disabled.
    if (row < 0)
        return;
    if (ShowScreeningParaDialog(this, model_, 3316, static_cast<int>(row)) != wxID_CANCEL)
        FillList();
    EnableControls();
}

void PnlScreenSettings::DeleteSet() {
    const long row = SelectedRow();
    if (row < 0 || !model_)
        return;
    // The row goes only with its set: a set file that does not delete keeps both.
    if (model_->RemoveSet(static_cast<int>(row)))
        m_listSets->DeleteItem(row);
    // The deleted row took the selection with it, so Edit and Delete must be set again.
    EnableControls();
}

void PnlScreenSettings::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 3313:
        BrowseCatalogue();
        break;
    case 3315:
        NewSet();
        break;
    case 3316:
        EditSet();
        break;
    case 3317:
        DeleteSet();
        break;
    default:
        break;
    }
    // The table binds wxID_ANY, so buttons not handled above also come through here; Skip passes
    // them on.
    event.Skip();
}

void PnlScreenSettings::OnItemSelected(wxListEvent& event) {
    m_btnEdit->Enable(true);
    m_btnDelete->Enable(true);
    event.Skip();
}

void PnlScreenSettings::OnItemDeselected(wxListEvent& event) {
    // One row losing its selection does not mean that none is left, so the list is asked before
    // the buttons are disabled.
    if (SelectedRow() < 0) {
        m_btnEdit->Enable(false);
        m_btnDelete->Enable(false);
    }
    event.Skip();
}

void PnlScreenSettings::OnDoubleClick(wxMouseEvent& event) {
    EditSet();
    event.Skip();
}

void PnlScreenSettings::OnChoice(wxCommandEvent& event) {
    if (model_ && event.GetEventObject() == m_choiceUnit) {
        // The choice index is the unit value itself: 0 for lpi, 1 for lpcm, in the order SetTexts
        // appends them. The rows are refilled because their descriptions contain the converted
        // number.
        model_->frequencyUnit = m_choiceUnit->GetSelection();
        FillList();
    }
    event.Skip();
}
