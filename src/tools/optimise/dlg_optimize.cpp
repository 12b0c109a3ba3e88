// The optimise tool's palette page.
#include "tools/optimise/dlg_optimize.h"

#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "settings/optimize_data.h"
#include "tools/optimise/opti_page.h"
#include "tools/optimise/pnl_opti_doc.h"
#include "tools/optimise/pnl_opti_ima.h"
#include "tools/optimise/pnl_opti_text.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kv_page_range_validator.h"
#include "toolui/palette_notebook.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; the optimise page is tool 9.
const bool gOptimizeRegistered = RegisterPalettePanel<DlgOptimize>();

// The text key with which the palette names the tool.
constexpr const char* kOptimizeNameKey = "IDS_LIC_Optimize";
// OnChoice and OnButton tell the controls apart by these ids, so they must equal the ids the
// panel's controls are created with.
constexpr int kOptiSetChoice = 3923;
constexpr int kOptiUnitChoice = 3924;
constexpr int kOptiRangeChoice = 3928;
constexpr int kOptiRemove = 3929;
constexpr int kOptiSave = 3930;
constexpr int kOptiApply = 3931;

// Resolves links and dot parts, so that two spellings of one folder compare equal: "/a/b/../c"
// becomes "/a/c" if no links are involved. A path that does not exist gives an empty string, which
// SaveSet treats as a wrong folder.
std::string optiCanonicalFolder(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DlgOptimize, RCOptiMain)
    EVT_CHOICE(wxID_ANY, DlgOptimize::OnChoice)
    EVT_BUTTON(wxID_ANY, DlgOptimize::OnButton)
wxEND_EVENT_TABLE()
// clang-format on

DlgOptimize::DlgOptimize(ToolRunContext* context, wxWindow* parent, wxSizer* container,
                         int position)
    : RCOptiMain(parent), DialogCommon(context) {
    // The notebook is an AUI notebook: the common part knows it as its second book.
    secondBook = m_notebook;
    paletteSizer = container;
    // The data must exist before SetLabels, which reads the length unit, and before CreatePages,
    // which hands the pointer to the pages.
    m_data = ObjRef<OptimizeData>::adopt(new OptimizeData());
    SetLabels();
    CreatePages();
    // Made 130 high, the panel asks the palette for the room its pages need.
    SetMinSize(GetSizer()->GetMinSize());
    Layout();
    // The panel sits in a sizer of its own, so the palette can show or hide it as one item.
    subSizer = new wxBoxSizer(wxVERTICAL);
    subSizer->Add(this, 1, wxEXPAND, 0);
    if (container) {
        container->Insert(static_cast<size_t>(position), subSizer, 1, wxEXPAND | wxALL, 0);
        container->Layout();
        // The tool starts hidden together with everything in its sizer.
        container->Show(subSizer, false, true);
    }
    // The destructor takes the handlers off again; the two calls must stay paired.
    PushTBEvtHandlers(this);
}

DlgOptimize::~DlgOptimize() {
    PopTBEvtHandlers(this);
    // Page changes are disconnected first, so that none reaches a panel that is being taken apart.
    // LeavePage may already have done it.
    BindPageChange(PageChange::Unbound);
    if (m_data && m_data->documentView())
        m_data->DetachDocument();
}

DialogData* DlgOptimize::GetDialogData() {
    return m_data.get();
}

// Either a run context or an attached document is enough to count as engaged.
bool DlgOptimize::IsToolEngaged() const {
    return m_data && (m_data->runContext() || m_data->documentView());
}

void DlgOptimize::SetLabels() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_setChoice, m_unitChoice, m_fromLabel, m_fromPage, m_toLabel, m_toPage, m_pageList,
             m_rangeChoice, m_removeButton, m_saveButton, m_applyButton})
        w->SetFont(font);
    m_settingsLabel->SetFont(GetDialogFont(DialogWeight::Bold));
    m_settingsLabel->SetLabel(AppWxText("IDS_STAT_SETTINGS"));
    m_fromLabel->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_toLabel->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_removeButton->SetLabel(AppWxText("IDS_DLG_REMOVE"));
    m_saveButton->SetLabel(AppWxText("IDS_DLG_SAVEDOT"));
    m_applyButton->SetLabel(AppWxText("IDS_BUTT_APPLY"));
    m_unitChoice->Clear();
    FillLengthUnitChoice(m_unitChoice);
    const int unit = m_data->lengthUnit();
    // Only units 0 to 3 are selected as they are; another value, such as 4, shows the first item.
    // The stored unit is not changed by this.
    m_unitChoice->SetSelection(unit >= 0 && unit < 4 ? unit : 0);
    m_rangeChoice->Clear();
    for (const char* key : {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even",
                            "IDS_Page_Odd", "IDS_STAT_LIST"})
        m_rangeChoice->Append(AppWxText(key));
    // No range is chosen yet; ShowData has RefreshPageRange fill it in when the page is entered.
    m_rangeChoice->SetSelection(wxNOT_FOUND);
    wxString tip = AppWxText("IDS_CMM_PAGES_TIP");
    const std::string more = AppText("IDS_STAT_MULTI_FILES_YES_TIP");
    // A lookup that gives back the key itself has found no text, so such a result is not appended
    // to the tip.
    if (!more.empty() && more != "IDS_STAT_MULTI_FILES_YES_TIP")
        tip += " " + wxString::FromUTF8(more);
    m_applyButton->SetToolTip(tip);
}

// The three pages work on the same data object, so an edit on one page is an edit of the one
// current parameter set. Each reports its changes to OnParaChanged with this panel as user data.
void DlgOptimize::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    m_docPage = new PnlOptiDoc(m_notebook, m_data.get());
    m_notebook->AddPage(m_docPage, AppWxText("IDS_STAT_DOC"), false);
    m_docPage->SetChangeNotification(&DlgOptimize::OnParaChanged, this);
    m_imagesPage = new PnlOptiIma(m_notebook, m_data.get());
    m_notebook->AddPage(m_imagesPage, AppWxText("IDS_STAT_IMAGES"), false);
    m_imagesPage->SetChangeNotification(&DlgOptimize::OnParaChanged, this);
    m_textPage = new PnlOptiText(m_notebook, m_data.get());
    m_notebook->AddPage(m_textPage, AppWxText("IDS_STAT_TEXT_GRAPHIC"), false);
    m_textPage->SetChangeNotification(&DlgOptimize::OnParaChanged, this);
    FitPaletteNotebook(m_notebook);
    // Shown, the pages measure what the toolkit really draws: the notebook follows them.
    FitOnEachSize(m_notebook, [this] { FitToPages(); });
}

void DlgOptimize::FitToPages() {
    FitPaletteNotebook(m_notebook);
    // The panel's least size follows the notebook's, and the window grows to show it whole.
    const wxSize least = GetSizer()->GetMinSize();
    // Resizing leads back here through the notebook, so the method stops once the panel's least
    // size is large enough. The least size only ever grows in this method.
    if (least.x <= GetMinSize().x && least.y <= GetMinSize().y)
        return;
    SetMinSize(least);
    if (wxWindow* top = wxGetTopLevelParent(this)) {
        top->Layout();
        const wxSize need = top->GetBestSize();
        const wxSize have = top->GetSize();
        // The window grows in the direction that lacks room and never shrinks: with 300 by 500
        // present and 280 by 560 needed it becomes 300 by 560.
        if (need.x > have.x || need.y > have.y)
            top->SetSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
        top->SetMinSize(need);
    }
}

// m_pageChangeBound goes along as the record of the present state, so entering, leaving and
// destroying the panel can each simply name the state they want.
void DlgOptimize::BindPageChange(PageChange wanted) {
    BindPalettePageChange(m_notebook, this, wanted, m_pageChangeBound);
}

bool DlgOptimize::EnterPage() {
    // A document that is already attached is kept; a new one is attached only if there is none and
    // one is open.
    if (!m_data->documentView() && CurrentDocument()) {
        ShowBusyCursor(true);
        m_data->AttachDocument(runContext, CurrentDocument());
        ShowBusyCursor(false);
    }
    // The set list comes before ShowData and also takes the snapshot that later edits are compared
    // with.
    FillSetChoice();
    ShowData();
    RegisterNotifications();
    EnablePageViewInput(true);
    ShowPage(-1);
    // Connected last, so that page changes made while the panel is being set up are not handled as
    // the user's.
    BindPageChange(PageChange::Bound);
    return true;
}

bool DlgOptimize::LeavePage() {
    BindPageChange(PageChange::Unbound);
    UnregisterNotifications();
    EnablePageViewInput(false);
    // The current page is left while the data is still attached, so that it can finish its work on
    // the parameters.
    LeaveCurrentPage();
    // Parameters can be present without a document view, and they have to be released as well.
    if (m_data->documentView() || m_data->params())
        m_data->DetachDocument();
    m_applyButton->Enable(false);
    return true;
}

// The mode is an item of the range list when the user picks one, or -1 when the controls are only
// to show what is stored.
void DlgOptimize::RefreshPageRange(int mode) {
    UpdatePageRangeControls(m_fromPage, m_toPage, m_rangeChoice, m_data.get(), m_fromLabel,
                            m_toLabel, m_pageList, mode);
}

void DlgOptimize::ShowData() {
    RefreshPageRange(-1);
    UpdateControls(ControlsUpdate::Full);
}

void DlgOptimize::UpdateControls(ControlsUpdate) {
    // A null name asks about the current set; factory sets cannot be removed.
    m_removeButton->Enable(!m_data->IsFactorySet(nullptr));
    m_applyButton->Enable(m_data->documentView() && m_data->CanRun());
}

void DlgOptimize::UpdateTitle() {
    SetToolWindowTitle(this, kOptimizeNameKey);
}

// Keeps a copy of the parameters, not a pointer, because the originals are edited in place.
// OnParaChanged needs the old state to see whether anything really differs.
void DlgOptimize::TakeSavedPara() {
    if (const OptimizePara* p = m_data->params())
        m_savedPara = std::make_unique<OptimizePara>(*p);
    else
        m_savedPara.reset();
}

void DlgOptimize::FillSetChoice() {
    m_setChoice->Clear();
    // The items are appended in the order of setNames and none is skipped, because item numbers
    // are used directly as set numbers. Only the shown text of "Default" and "User" is translated.
    for (const std::string& name : m_data->setNames()) {
        if (name == "Default")
            m_setChoice->Append(AppText("IDS_DLG_DEFAULT").c_str());
        else if (name == "User")
            m_setChoice->Append(AppText("IDS_STAT_CUSTOMER").c_str());
        else
            m_setChoice->Append(name.c_str());
    }
    m_setChoice->SetSelection(m_data->currentSet());
    TakeSavedPara();
    Layout();
}

void DlgOptimize::ShowPagesData() {
    // All pages are refreshed, not just the visible one, since a newly selected set changes the
    // values on each of them.
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<OptiPage*>(m_notebook->GetPage(i)))
            page->ShowData();
}

void DlgOptimize::OnChoice(wxCommandEvent& event) {
    auto* page = dynamic_cast<OptiPage*>(m_notebook->GetCurrentPage());
    if (!page)
        return;
    switch (event.GetId()) {
    case kOptiUnitChoice:
        m_data->SetLengthUnit(m_unitChoice->GetSelection());
        page->UpdateUnits();
        break;
    case kOptiRangeChoice:
        RefreshPageRange(m_rangeChoice->GetSelection());
        break;
    case kOptiSetChoice: {
        const int n = m_setChoice->GetSelection();
        // The order of the tests matters: the set is selected only for a valid item, and the pages
        // are refreshed only if that succeeded and left parameters to show.
        if (n >= 0 && m_data->SelectSet(n) && m_data->params()) {
            ShowPagesData();
            // The new set becomes the base for comparison; with the old snapshot the first
            // notification would look like an edit.
            TakeSavedPara();
        }
        UpdateControls(ControlsUpdate::Full);
        break;
    }
    default:
        // The pages' own choices reach the panel too; they change nothing here.
        break;
    }
}

// Moves the selection to the set named "User" once a parameter differs from the snapshot, so an
// edited set is no longer shown under its old name. Nothing happens if there is no such set, if it
// is current already or if there are no parameters.
void DlgOptimize::OnParaChanged(void* userData) {
    auto* self = static_cast<DlgOptimize*>(userData);
    OptimizeData* data = self->m_data.get();
    const OptimizePara* now = data->params();
    // By set name: the translated text of "User" may equal another set's name.
    int user = -1;
    const std::vector<std::string>& names = data->setNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "User")
            user = static_cast<int>(i);
    if (user < 0 || user == data->currentSet() || !now)
        return;
    // A page may report a change that leaves the values equal, for instance after an edit was
    // undone by hand; the set then stays selected.
    if (self->m_savedPara && !now->differs(*self->m_savedPara))
        return;
    // Named with its class, the call goes to the base version and bypasses an override in
    // OptimizeData, unlike the call in OnChoice.
    data->DialogData::SelectSet(user);
    // Setting the selection from code sends no choice event, so OnChoice does not run and the
    // edited values are not replaced.
    self->m_setChoice->SetSelection(user);
    self->UpdateControls(ControlsUpdate::Full);
}

void DlgOptimize::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // Entries without a change by the user are skipped, so moving through them does not rewrite
    // the range.
    if (!entry || !entry->IsModified())
        return;
    const PageRange& range = m_data->pageRange();
    if (entry == m_fromPage || entry == m_toPage) {
        // An emptied entry keeps the stored page.
        if (entry->GetValue().Strip(wxString::both).empty()) {
            // Pages are counted from 0 in the data and from 1 on screen, so a stored first page of
            // 0 is shown as 1.
            m_fromPage->SetValue(range.first() + 1);
            m_toPage->SetValue(range.last() + 1);
            entry->SetModified(false);
            return;
        }
        TakeIntervalEnd(m_fromPage, m_toPage, static_cast<KVUIIntCtrl*>(entry), m_data.get(),
                        IsShiftKeyDown());
    } else if (entry == m_pageList && entry->GetValidator()) {
        // Only a valid list is stored, but the entry is refilled in either case: it then shows the
        // stored range, and a rejected text disappears.
        if (entry->GetValidator()->Validate(this))
            entry->GetValidator()->TransferFromWindow();
        entry->GetValidator()->TransferToWindow();
    }
    entry->SetModified(false);
}

void DlgOptimize::OnButton(wxCommandEvent& event) {
    // A click on a button need not move the focus, so a value still being typed is committed
    // before it is used for a run or a saved set.
    CommitFocusedTextCtrl(this);
    switch (event.GetId()) {
    case kOptiApply:
        // The commit above can change the state, so the button is asked again before the run
        // starts.
        if (m_applyButton->IsEnabled())
            RunOptimize(IsShiftKeyDown() ? RunTarget::ChosenFiles : RunTarget::BoundDocument);
        break;
    case kOptiSave:
        SaveSet(IsShiftKeyDown() ? SetSave::OverCurrent : SetSave::AsNamed);
        break;
    case kOptiRemove:
        RemoveSet();
        break;
    default:
        // Buttons of other controls also arrive here because the table takes any id; they are
        // passed on without refreshing this panel.
        event.Skip();
        return;
    }
    UpdateControls(ControlsUpdate::Full);
}

// With Shift held the user picks the files, otherwise the attached document is processed.
// Cancelling the file choice ends the method, so it does not fall back to the document.
void DlgOptimize::RunOptimize(RunTarget target) {
    const bool chooseFiles = target == RunTarget::ChosenFiles;
    std::vector<std::string> files;
    FileRange keepRange = FileRange::AllPages;
    if (chooseFiles) {
        const wxString title = AppWxText(kOptimizeNameKey);
        if (!ChooseInputFiles(this, m_data.get(), files, nullptr, &keepRange, &title,
                              m_data->GetDocumentFilePath(), 4))
            return;
    }
    if (!files.empty())
        m_data->RunFiles(files, keepRange);
    else if (m_data->documentView())
        m_data->RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages);
}

void DlgOptimize::RemoveSet() {
    const int n = m_setChoice->GetSelection();
    // The button is disabled for factory sets, but the test is repeated here so that the method
    // does not depend on it.
    if (n < 0 || m_data->IsFactorySet(nullptr))
        return;
    if (DeleteParameterSet(m_setChoice, m_data.get(), n, 0)) {
        // Another set is current after the removal, so pages, range and buttons are shown anew and
        // the snapshot is taken again.
        ShowPagesData();
        ShowData();
        TakeSavedPara();
    }
}

void DlgOptimize::SaveSet(SetSave save) {
    bool overwriteCurrent = save == SetSave::OverCurrent;
    // Each round tries one way of saving. Success or a cancelled dialog leaves the loop, while an
    // error is reported below and leads to another round.
    for (;;) {
        const bool reserved = m_data->IsFactorySet(nullptr);
        const char* error = nullptr;
        std::string failedName;
        // A factory set cannot be overwritten, so even with Shift held the user is asked for a
        // name.
        if (overwriteCurrent && !reserved) {
            if (m_data->SelectSetByName(nullptr))
                break;
            error = "IDS_FILE_WRITE_ERR";
            failedName = m_data->GetCurrentSetName();
        } else {
            const std::string folder = m_data->GetSettingsFolder();
            DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter,
                              m_data.get());
            wxString path;
            const wxString preset =
                reserved ? wxString() : wxString::FromUTF8(m_data->GetCurrentSetName());
            if (file.ShowFileDialog(this, wxString::FromUTF8(folder), preset, &path,
                                    "IDS_STAT_SAVE_AS", nullptr, wxFD_SAVE) != wxID_OK)
                break;
            const std::string name = file.GetFileName().utf8_string();
            const std::string chosen = optiCanonicalFolder(file.GetFolder().utf8_string());
            // Both sides are resolved, so a link to the settings folder is accepted. The test for
            // an empty result comes first, because two folders that cannot be resolved would
            // otherwise compare equal.
            if (chosen.empty() || chosen != optiCanonicalFolder(folder)) {
                error = "IDS_PARA_WrongDir";
            } else if (name.empty() || m_data->IsFactorySet(name.c_str())) {
                error = "IDS_GEOReservedName";
            } else {
                ShowBusyCursor(true);
                const bool written = m_data->SelectSetByName(name.c_str());
                ShowBusyCursor(false);
                if (written) {
                    // The list is filled again because the saved name may be new, and the
                    // selection moves to it.
                    FillSetChoice();
                    break;
                }
                error = "IDS_FILE_WRITE_ERR";
                failedName = name;
            }
        }
        // Only the write error has a place for the set's name. The key is compared as a string,
        // because comparing the pointers of two literals would not be reliable.
        const std::string text = failedName.empty() || std::string(error) != "IDS_FILE_WRITE_ERR"
                                     ? AppText(error)
                                     : FormatWithText(AppText(error).c_str(), failedName.c_str());
        ShowMessageDlg(this, wxString::FromUTF8(text), wxOK | wxICON_ERROR);
        // A write over the current set's file that failed would fail again: the next round
        // offers the file dialog, which the user may cancel.
        overwriteCurrent = false;
    }
    // The saved values become the new base, so only later edits move the selection to "User".
    TakeSavedPara();
}
