/*
 * Runs the modeless start dialog of the versioning tool, where the user picks a folder, marks
 * files in a list and hands the job to the window that processes it. One dialog exists at a time
 * behind a global pointer, and it owns its data model until the hand-over succeeds. File selection
 * lives twice, as list row states and as marks in the model's engine, and StoreSelection copies
 * the first into the second before the list is refilled or the job starts. Showing enters the page
 * and attaches the document; hiding leaves it; ReleaseData may run repeatedly on the way out.
 */
#include "tools/versioning/dlg_version.h"

#include <wx/dirdlg.h>

#include <algorithm>
#include <cstdio>

#include "base/file_path.h"
#include "base/file_sys.h"
#include "base/config_file.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/progress_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

wxBEGIN_EVENT_TABLE(DlgVersion, RCVersion)
    EVT_CLOSE(DlgVersion::OnClose)
    EVT_ACTIVATE(DlgVersion::OnActivate)
    EVT_KEY_UP(DlgVersion::OnKey)
    EVT_BUTTON(3701, DlgVersion::OnButton)
    EVT_BUTTON(3705, DlgVersion::OnButton)
    EVT_BUTTON(3707, DlgVersion::OnButton)
    EVT_CHOICE(3703, DlgVersion::OnChoice)
    EVT_CHOICE(3704, DlgVersion::OnChoice)
    EVT_CHOICE(3706, DlgVersion::OnChoice)
    EVT_LIST_ITEM_SELECTED(3702, DlgVersion::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(3702, DlgVersion::OnItemDeselected)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, DlgVersion::OnSashPosChanged)
wxEND_EVENT_TABLE()

namespace {

// Not an owner: the window is deleted through wxWidgets, and the destructor, OnClose and
// CloseVersionDialog each reset this pointer so that it does not outlive the dialog.
DlgVersion* g_versionDialog = nullptr;
// Opens the follow-up window for a prepared model. Returning true means that it has taken over the
// model; false leaves ownership with the dialog.
VersionFrameOpener g_versionFrameOpener = nullptr;
// The host keeps the tool's record for its whole life.
AVToolRec g_versionToolRecord{};

ASAtom versToolAtom() {
    return ASAtomFromString("Tovanex 2021: Vers");
}

// The dialog's handler record answers the tool's atom.
ASAtom versSelectionType() {
    return versToolAtom();
}

// Least height of the message pane, also its height when no setting is stored.
constexpr int kVersMessageLeast = 42;

// The fallback covers missing settings, an absent key and text that does not start with a number,
// so callers need not tell these cases apart. The range is not checked here; callers clamp the
// value.
int versStoredInt(const char* key, int fallback) {
    ConfigFile* settings = GlobalSettings();
    const char* text = nullptr;
    int value = fallback;
    if (settings && settings->GetString(key, &text) == ConfigFile::kOk && text &&
        std::sscanf(text, "%d", &value) == 1)
        return value;
    return fallback;
}

// Without global settings the value is silently dropped.
void versStoreText(const char* key, const char* text) {
    if (ConfigFile* settings = GlobalSettings())
        settings->SetString(key, text);
}

wxString versWide(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

} // namespace

// Takes ownership of the given model, which ReleaseData deletes. The model must be in place before
// InitTexts and InitWindow, as both read it for column widths, unit, file type and run context.
DlgVersion::DlgVersion(wxWindow* parent, VersionData* data, const std::string& descriptionPath)
    : RCVersion(parent) {
    data_ = data ? data : new VersionData();
    // A model passed in keeps the settings it came with; only one made here loads them.
    if (!data)
        data_->InitSettings();
    if (!descriptionPath.empty())
        data_->SetDescriptionPath(FilePath(descriptionPath.c_str()));
    wxBusyCursor busy;
    InitTexts();
    InitWindow();
    Layout();
    // Ctrl+A reaches the dialog from its file list too.
    m_listFiles->Bind(wxEVT_KEY_UP, &DlgVersion::OnKey, this);
    DialogWxBasic::RegisterModelessDialog(this, DialogWxBasic::KeyboardInput::Passed);
}

// Covers a dialog destroyed without OnClose, for example together with its parent. After an
// earlier release the model pointer is null, so nothing is deleted twice.
DlgVersion::~DlgVersion() {
    ReleaseData();
    if (g_versionDialog == this)
        g_versionDialog = nullptr;
}

// Fills all texts, fonts, columns and choices, and presets the choices from the model. It must run
// once only, since columns and choice entries are appended.
void DlgVersion::InitTexts() {
    SetTitle(wxString("Tovanex Folioprep 2021 - ") + util_.GetText("IDS_LIC_Versioning_KRVS"));
    const struct {
        wxWindow* window;
        const char* key;
    } texts[] = {{m_labelTitle, "IDS_VER_MAIN_TITLE"},
                 {m_labelFolder, "IDS_STAT_FOLDER"},
                 {m_labelBase, "IDS_VER_FILE_BASE_IN_ONE"},
                 {m_buttonDetails, "IDS_STAT_DETAILS"},
                 {m_labelAllInOne, "IDS_VER_FILE_ALL_IN_ONE"},
                 {m_buttonContinue, "IDS_STAT_GOON"}};
    for (const auto& t : texts)
        t.window->SetLabel(util_.GetText(t.key));
    m_buttonDetails->SetToolTip(util_.GetText("IDS_VER_MAIN_DETAILS_TIP"));
    m_buttonContinue->SetToolTip(util_.GetText("IDS_VER_MAIN_GOON_TIP"));
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : {static_cast<wxWindow*>(m_labelFolder), static_cast<wxWindow*>(m_pathFolder),
                        static_cast<wxWindow*>(m_buttonFolder), static_cast<wxWindow*>(m_listFiles),
                        static_cast<wxWindow*>(m_labelBase), static_cast<wxWindow*>(m_choiceBase),
                        static_cast<wxWindow*>(m_choiceUnit), static_cast<wxWindow*>(m_buttonDetails),
                        static_cast<wxWindow*>(m_labelAllInOne),
                        static_cast<wxWindow*>(m_choiceAllInOne),
                        static_cast<wxWindow*>(m_buttonContinue),
                        static_cast<wxWindow*>(m_listMessages)})
        w->SetFont(font);
    m_labelTitle->SetFont(GetDialogFont(DialogWeight::Bold));
    const char* columns[4] = {"IDS_STAT_FILE", "IDS_STAT_PAGES", "IDS_STAT_COLORS",
                              "IDS_STAT_FORMAT"};
    // Column widths are kept in the model independent of display scaling and converted here;
    // LeavePage converts them back.
    for (int c = 0; c < 4; ++c)
        m_listFiles->InsertColumn(c, util_.GetText(columns[c]), wxLIST_FORMAT_LEFT,
                                  FromDIP(data_->listColumnWidths[c]));
    DialogWxBasic::KeepTextsWhole(m_listFiles);
    m_listMessages->InsertColumn(0, wxString());
    // The order matters: index 0 is yes and index 1 is no, and OnChoice compares the selection
    // with 0.
    for (wxChoice* choice : {m_choiceBase, m_choiceAllInOne}) {
        choice->Append(util_.GetText("IDS_CMBO_YES_LOW"));
        choice->Append(util_.GetText("IDS_CMBO_NO_LOW"));
    }
    DialogWxBasic::FillLengthUnitChoice(m_choiceUnit);
    m_choiceUnit->SetSelection(std::clamp(data_->lengthUnit(), 0, 3));
    // Bit 0 of fileType stands for the separate base, bit 1 for all in one file. A fileType of 2
    // therefore shows no in the first choice and yes in the second.
    m_choiceBase->SetSelection((data_->fileType & 1) ? 0 : 1);
    m_choiceAllInOne->SetSelection((data_->fileType & 2) ? 0 : 1);
}

// Connects the run context to this dialog's message list and gauge, registers the tool and
// restores the stored window geometry. The size handler is still unbound, so the SetSize below
// does not reach OnSize.
void DlgVersion::InitWindow() {
    runContext_ = data_->runContext();
    // Remembers whether the context was made here, because ReleaseData deletes only such a context
    // and leaves one supplied by the model alone.
    if (!runContext_) {
        runContext_ = new ToolRunContext(GetStringTable());
        ownContext_ = true;
    }
    messages_ = std::make_unique<ReportWxList>(m_listMessages);
    runContext_->reportList = messages_.get();
    progress_ = std::make_unique<ProgressWxCtrl>(this, ProgressWxCtrl::GaugeWindow::Below,
                                                 ProgressWxCtrl::InlineGauge::Added,
                                                 ProgressWxCtrl::DialogFit::Kept);
    runContext_->progressCtrl = progress_.get();
    setToolAtom(versToolAtom());
    RegisterTool(&g_versionToolRecord);
    hostProcHook.Register(3, reinterpret_cast<HFTEntry>(&versSelectionType));
    // The layout's width is the least; the dialog may grow to one and a half times it.
    GetSizer()->SetSizeHints(this);
    // With a least width of 600, for instance, the dialog can be between 600 and 900 wide; the
    // stored width is clamped to the same range further down.
    const wxSize least = GetSizer()->GetMinSize();
    const int width = std::max(least.x, GetSize().x);
    SetMinSize(wxSize(width, std::max(minHeight_, least.y)));
    SetMaxSize(wxSize(width * 3 / 2, -1));
    m_splitter->SetMinimumPaneSize(20);
    // Window state: position, width and the message pane's height.
    int left = -1, top = -1;
    ConfigFile* settings = GlobalSettings();
    const char* xy = nullptr;
    // Both numbers must be read. After a partial match left may already be overwritten, so both
    // are set back to -1.
    if (!(settings && settings->GetString("VersXY", &xy) == ConfigFile::kOk && xy &&
          std::sscanf(xy, "%d %d", &left, &top) == 2))
        left = top = -1;
    const int storedWidth = versStoredInt("VersX-Size", width);
    int messageHeight = versStoredInt("VersReport-Size", kVersMessageLeast);
    if (messageHeight < kVersMessageLeast)
        messageHeight = kVersMessageLeast;
    // If the stored message pane would squeeze the upper pane below its least height, the window
    // grows rather than the message pane shrinking.
    int height = std::max(GetSize().y, minHeight_);
    if (height - messageHeight < minTopHeight_)
        height = std::max(minHeight_, messageHeight + minTopHeight_);
    sashPosition_ = height - messageHeight;
    wxPoint position(left, top);
    wxSize size(std::clamp(storedWidth, width, width * 3 / 2), height);
    DialogWxBasic::FitWindowRectToDisplay(position, size);
    SetSize(position.x, position.y, size.x, size.y, wxSIZE_USE_EXISTING);
    // Baseline for OnSize and FitToFileList, which work with the difference from the last known
    // height.
    lastHeight_ = size.y;
    lastWidth_ = size.x;
    messages_->FitColumn();
    SetFolderText(data_->documentFolder);
}

// The tooltip shows the whole path only when it is too wide for the field, with 4 pixels allowed
// for the border; otherwise it is cleared.
void DlgVersion::SetFolderText(const std::string& path) {
    KVUITextPathCtrl::SetPath(m_pathFolder, path.c_str(), TextBuffer::Untouched);
    int w = 0, h = 0;
    const wxFont font = m_pathFolder->GetFont();
    m_pathFolder->GetTextExtent(versWide(path), &w, &h, nullptr, nullptr, &font);
    m_pathFolder->SetToolTip(w > m_pathFolder->GetClientSize().x - 4 ? versWide(path) : wxString());
}

// Stores the message pane as window height less sash position, the reverse of the sum in
// InitWindow: a height of 500 with the sash at 400 is saved as 100. Must run while the splitter
// still exists.
void DlgVersion::SaveWindowState() {
    char text[48];
    const wxPoint p = GetPosition();
    std::snprintf(text, sizeof text, "%d %d", p.x, p.y);
    versStoreText("VersXY", text);
    std::snprintf(text, sizeof text, "%d", GetSize().x);
    versStoreText("VersX-Size", text);
    std::snprintf(text, sizeof text, "%d", GetSize().y - m_splitter->GetSashPosition());
    versStoreText("VersReport-Size", text);
}

// Repeated calls with the same value do nothing, so the handler is never bound twice and OnSize
// cannot run twice for one event.
void DlgVersion::BindSize(bool on) {
    if (on && !sizeBound_)
        Bind(wxEVT_SIZE, &DlgVersion::OnSize, this);
    else if (!on && sizeBound_)
        Unbind(wxEVT_SIZE, &DlgVersion::OnSize, this);
    sizeBound_ = on;
}

// Hiding keeps the dialog and its model alive; showing again enters the page anew and refills the
// list.
void DlgVersion::ShowDialog(bool show) {
    if (!show) {
        if (IsIconized())
            Iconize(false);
        if (IsShown()) {
            // The view is read before LeavePage, which detaches the document from the model.
            RestoreHandTool(data_ ? data_->documentView() : nullptr);
            LeavePage();
            Hide();
        }
        return;
    }
    if (!IsShown()) {
        Layout();
        // A negative value, as OnSize sets when the message pane absorbs a change, means that
        // there is no position to restore.
        if (sashPosition_ > 0)
            m_splitter->SetSashPosition(sashPosition_);
    } else if (messages_) {
        messages_->Clear();
    }
    const bool iconized = IsIconized();
    if (iconized)
        Iconize(false);
    else if (IsShown())
        Raise();
    if (!IsVersionDialogActive())
        ActivateTool(nullptr);
    EnterPage();
    // Filled and fitted to its files before showing: it is mapped, and placed by a window
    // manager, at the height it keeps.
    RefreshFileList(DialogHeight::Fitted);
    // The size handler is off during Show, so that size events sent while mapping the window are
    // not taken for a resize by the user.
    if (!iconized && !IsShown()) {
        BindSize(false);
        Show();
        BindSize(true);
    }
    shownOnce_ = true;
}

void DlgVersion::OnActivate(wxActivateEvent& event) {
    if (event.GetActive() && data_ && !IsVersionDialogActive())
        ActivateTool(nullptr);
    event.Skip();
}

// The page is left first; the release inside CloseVersionDialog then finds entered_ false and does
// not leave it again.
void DlgVersion::OnAppNotify() {
    if (IsVersionDialogActive())
        LeavePage();
    CloseVersionDialog();
}

// Attaches the active document only when the page is not yet entered and the model has no document
// set. A failed attach is remembered in attachFailed_ but does not stop the dialog from opening.
bool DlgVersion::EnterPage() {
    if (!data_)
        return false;
    if (messages_)
        messages_->Clear();
    if (!entered_ && !data_->HasDocumentSet()) {
        wxBusyCursor busy;
        ActivateForDoc(AVAppGetActiveDoc());
        attachFailed_ = !data_->AttachDocument(runContext_, AVAppGetActiveDoc());
    }
    entered_ = true;
    RegisterNotifications();
    EnablePageViewInput(true);
    UpdateControls(true);
    return true;
}

// Returns true as well when there is nothing to leave, so callers may call it at any time. The
// column widths are saved here because the model may be deleted right afterwards.
bool DlgVersion::LeavePage() {
    if (!data_ || !entered_)
        return true;
    for (int c = 0; c < 4 && c < m_listFiles->GetColumnCount(); ++c)
        data_->listColumnWidths[c] = ToDIP(m_listFiles->GetColumnWidth(c));
    UnregisterNotifications();
    EnablePageViewInput(false);
    data_->DetachDocument();
    entered_ = false;
    return true;
}

void DlgVersion::UpdateControls(bool fromModel) {
    if (fromModel && data_)
        SetFolderText(data_->documentFolder);
    EnableControls();
}

// The number of files needed depends on fileType: 0 accepts one or more, 1 needs at least two, 2
// exactly one and 3 exactly two. With fileType 3 and three rows selected, the continue button
// stays disabled.
void DlgVersion::EnableControls() {
    int selected = 0;
    for (long row = 0; row < m_listFiles->GetItemCount(); ++row)
        selected += m_listFiles->GetItemState(row, wxLIST_STATE_SELECTED) ? 1 : 0;
    const int m = data_ ? data_->fileType : 0;
    m_buttonContinue->Enable((selected >= 2 && (m == 0 || m == 1)) ||
                             (selected == 1 && (m == 0 || m == 2)) || (selected == 2 && m == 3));
    m_buttonDetails->Enable(m_listFiles->GetItemCount() > 0);
}

// Relies on row j of the list being file j of the engine. Files beyond the last row lose their
// mark, so calling this on an emptied list clears the whole selection.
void DlgVersion::StoreSelection() {
    VersEngine* engine = data_ ? data_->engine() : nullptr;
    if (!engine)
        return;
    for (int j = 0; j < engine->count(); ++j)
        engine->setSelected(j, j < m_listFiles->GetItemCount() &&
                                   m_listFiles->GetItemState(j, wxLIST_STATE_SELECTED) != 0);
}

wxString DlgVersion::CellText(long row, int column) const {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetMask(wxLIST_MASK_TEXT);
    return m_listFiles->GetItem(item) ? item.GetText() : wxString();
}

// Rebuilds the rows from the engine, then restores selection, messages and scroll position.
// Fitting comes before scrolling, because the number of rows per page depends on the final height.
void DlgVersion::RefreshFileList(DialogHeight height) {
    VersEngine* engine = data_ ? data_->engine() : nullptr;
    const long top = m_listFiles->GetTopItem();
    // An empty list is skipped, since storing it would wipe the engine's marks that are to be
    // shown again below.
    if (m_listFiles->GetItemCount() > 0)
        StoreSelection();
    m_listFiles->DeleteAllItems();
    bool mixedSizes = false;
    const int n = engine ? engine->count() : 0;
    for (int j = 0; j < n; ++j) {
        const long row = m_listFiles->InsertItem(j, versWide(engine->name(j)));
        const int pages = data_->GetDocumentPageCount(j);
        // A file without a page count keeps its last three columns blank.
        if (pages > 0) {
            m_listFiles->SetItem(row, 1, wxString::Format("%d", pages));
            m_listFiles->SetItem(row, 2, versWide(data_->GetDocumentInkSummary(j)));
            const std::string size = data_->GetDocumentSizeText(j);
            // A leading asterisk in the size text flags mixed page sizes; one such file is enough
            // for the message below.
            mixedSizes = mixedSizes || (!size.empty() && size[0] == '*');
            m_listFiles->SetItem(row, 3, versWide(size));
        }
    }
    // Selecting a row raises OnItemSelected, whose StoreSelection would clear the engine's marks
    // for rows not yet selected in this loop. The flag makes that handler return at once.
    selecting_ = true;
    long firstSelected = -1;
    for (int j = 0; j < n; ++j)
        if (engine->isSelected(j)) {
            m_listFiles->SetItemState(j, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            if (firstSelected < 0)
                firstSelected = j;
        }
    selecting_ = false;
    if (messages_) {
        if (mixedSizes)
            messages_->AddMessage(1, "IDS_VER_MSG_FORMAT", nullptr);
        if (n > 1)
            messages_->AddMessage(0, "IDS_VER_MSG_MAIN", nullptr);
    }
    if (height == DialogHeight::Fitted) {
        FitToFileList();
        FitNameColumn();
    }
    const long perPage = m_listFiles->GetCountPerPage(), rows = m_listFiles->GetItemCount();
    // Revealing the lower row first and the old top row second puts the old top row back at the
    // top. With top 20 and 10 rows per page, row 30 is revealed, then row 20.
    if (top > 0 && top < rows) {
        m_listFiles->EnsureVisible(std::min(top + perPage, rows - 1));
        m_listFiles->EnsureVisible(top);
    }
    // Brings the first selected file into view. If it lies on the last page, showing the last row
    // is enough. Otherwise, with 50 rows, 10 per page and row 20 selected, rows 29 and 19 are
    // revealed in turn, which leaves one row of context above the selection.
    if (firstSelected > 0) {
        if (rows < perPage + firstSelected) {
            m_listFiles->EnsureVisible(rows - 1);
        } else if (perPage < rows && firstSelected >= perPage - 1) {
            m_listFiles->EnsureVisible(firstSelected + perPage - 1);
            m_listFiles->EnsureVisible(firstSelected - 1);
        }
    }
    m_listFiles->Refresh();
    EnableControls();
}

// Sizes the window so that the list has room for its rows, counted as at least 3 and at most 10.
// Five rows of height 17 give (5 + 1) * 17 + 18 = 120; a single row counts as 3 and gives 86.
void DlgVersion::FitToFileList() {
    const long rows = m_listFiles->GetItemCount();
    wxRect rect;
    int rowHeight = 17;
    if (rows > 0 && m_listFiles->GetItemRect(0, rect) && rect.height > 0)
        rowHeight = rect.height;
    const int wanted = (static_cast<int>(std::clamp(rows, 3L, 10L)) + 1) * rowHeight + 18;
    // Everything in the window except the file list keeps its height.
    const int height = GetSize().y - m_listFiles->GetSize().y + wanted;
    if (height == lastHeight_ || height < minHeight_)
        return;
    const int change = height - lastHeight_;
    // OnSize would also move the sash for this change, so it is unbound; lastHeight_ and the sash
    // are then updated here, the upper pane taking the whole change.
    BindSize(false);
    SetSize(GetSize().x, height);
    BindSize(true);
    lastHeight_ = height;
    if (m_splitter->IsSplit())
        m_splitter->SetSashPosition(std::max(minTopHeight_, m_splitter->GetSashPosition() + change));
}

void DlgVersion::FitNameColumn() {
    DialogWxBasic::FitFirstColumn(m_listFiles, DialogWxBasic::FirstColumn::TextsWhole, FromDIP(60));
}

// Returns how far the sash moves for a height change; the rest goes to the message pane. A
// positive lack is height a list still needs, a negative one is height to spare. messageTakes
// reports that the message pane absorbs the entire change.
int DlgVersion::SashChangeFor(int heightChange, int fileLack, int messageLack, bool lowerAtLeast,
                              int messageHeight, bool* messageTakes) {
    *messageTakes = false;
    if (heightChange > 0) {
        if (fileLack <= 0) {
            // The file list shows every row: the growth goes below it.
            *messageTakes = messageLack > 0;
            return 0;
        }
        if (messageLack <= 0)
            return std::min(heightChange, fileLack);
        // For file lack 50 and message lack 10, a growth of 100 gives the files 50, a growth of 30
        // gives them 20 and a growth of 8 gives them none: the messages are served first.
        if (heightChange > fileLack + messageLack)
            return fileLack;
        if (heightChange <= messageLack)
            return 0;
        return heightChange - messageLack;
    }
    if (heightChange == 0)
        return 0;
    // The lower pane cannot shrink further, so the file list gives up the whole height.
    if (lowerAtLeast)
        return heightChange;
    // When shrinking, spare height is used up first: that of the messages, then that of the files,
    // then both together. For a change of -30 with lacks of -10 for messages and -25 for files,
    // the sash moves by -20 and the messages lose 10.
    if (messageLack <= heightChange) {
        *messageTakes = true;
        return 0;
    }
    if (fileLack <= heightChange)
        return heightChange;
    if (messageLack + fileLack <= heightChange)
        return heightChange - messageLack;
    // The spare heights do not suffice together: the file list gives what it has and the message
    // pane loses the rest.
    if (fileLack < 0)
        return fileLack;
    if (messageHeight + heightChange >= 34)
        *messageTakes = true;
    return 0;
}

void DlgVersion::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = event.GetSize();
    // Zero until a first height is known, so the sash stays put on the first event.
    const int d = lastHeight_ > 0 ? size.y - lastHeight_ : 0;
    lastWidth_ = size.x;
    lastHeight_ = size.y;
    if (d != 0 && m_splitter->IsSplit()) {
        // What each list lacks before the new height reaches it.
        const int F = DialogWxBasic::GetListFitHeight(m_listFiles);
        const int M = DialogWxBasic::GetListFitHeight(m_listMessages);
        wxWindow* lower = m_splitter->GetWindow2();
        const bool atLeast = lower && lower->GetSize().y <= m_splitter->GetMinimumPaneSize();
        bool messageTakes = false;
        const int change =
            SashChangeFor(d, F, M, atLeast, m_listMessages->GetSize().y, &messageTakes);
        if (messageTakes) {
            // The splitter gives the change to the lower pane; the message pane keeps it.
            sashPosition_ = -2;
        } else if (change != 0) {
            const int target = std::max(minTopHeight_, m_splitter->GetSashPosition() + change);
            // Posted rather than applied directly, so OnSashPosChanged runs after this size event
            // has been handled.
            wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, m_splitter);
            moved.SetSashPosition(target);
            wxPostEvent(this, moved);
        }
    }
    // Deferred for the same reason: the columns are fitted once the lists have their new widths.
    CallAfter([this] {
        FitNameColumn();
        if (messages_)
            messages_->FitColumn();
    });
}

// Keeps the upper pane at its least height and records the position for the next showing.
void DlgVersion::OnSashPosChanged(wxSplitterEvent& event) {
    const int position = std::max(minTopHeight_, event.GetSashPosition());
    m_splitter->SetSashPosition(position);
    sashPosition_ = position;
    if (const int rows = m_listMessages->GetItemCount(); rows > 0) {
        // The first message is revealed last, so it wins when not all of them fit.
        m_listMessages->EnsureVisible(rows - 1);
        m_listMessages->EnsureVisible(0);
    }
    Layout();
}

// Switches the model to another folder and drops the old selection. The engine's marks are cleared
// and the list emptied before the refill, so no row state of the old folder is carried over to
// files of the new one.
void DlgVersion::SelectFolder(const std::string& path) {
    if (!data_)
        return;
    SetFolderText(path);
    data_->SetDocumentFolder(path.c_str());
    attachFailed_ = false;
    if (messages_)
        messages_->Clear();
    DialogWxBasic::DeselectListItems(m_listFiles, -1);
    if (VersEngine* engine = data_->engine())
        for (int j = 0; j < engine->count(); ++j)
            engine->setSelected(j, false);
    m_listFiles->DeleteAllItems();
    RefreshFileList(DialogHeight::Fitted);
}

void DlgVersion::ReadDetails() {
    if (!data_ || !messages_)
        return;
    StoreSelection();
    messages_->Clear();
    const int reading = messages_->AddMessage(0, "IDS_VER_READING", nullptr);
    // Paints the reading message now, as opening the documents blocks the event loop.
    Update();
    {
        wxBusyCursor busy;
        data_->OpenAllDocuments();
    }
    (void)reading;
    RefreshFileList(DialogHeight::Kept);
}

void DlgVersion::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 3701: {
        wxDirDialog chooser(
            this, util_.GetText("IDS_VER_SEL_DIR"),
            versWide(KVUITextPathCtrl::GetPath(m_pathFolder, TextBuffer::Untouched)),
            wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
        AVWindow modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(this));
        const int answer = chooser.ShowModal();
        AcrobatEndModal(modal);
        if (answer == wxID_OK || answer == 5100)
            SelectFolder(std::string(chooser.GetPath().utf8_str()));
        break;
    }
    case 3705:
        ReadDetails();
        break;
    case 3707:
        OnContinue();
        break;
    default:
        event.Skip();
    }
}

void DlgVersion::OnChoice(wxCommandEvent& event) {
    if (!data_)
        return;
    switch (event.GetId()) {
    case 3704:
        data_->SetLengthUnit(m_choiceUnit->GetSelection());
        // A page count for the first file shows that details were read; only then do the rows hold
        // sizes that depend on the unit.
        if (data_->GetDocumentPageCount(0) > 0) {
            if (messages_)
                messages_->Clear();
            RefreshFileList(DialogHeight::Kept);
        }
        break;
    case 3703:
        data_->SetSeparateBase(m_choiceBase->GetSelection() == 0);
        break;
    case 3706:
        data_->SetOneFileMode(m_choiceAllInOne->GetSelection() == 0);
        break;
    default:
        break;
    }
    // The base and one-file choices change how many files must be selected.
    EnableControls();
}

void DlgVersion::OnItemSelected(wxListEvent& event) {
    if (selecting_)
        return;
    VersEngine* engine = data_ ? data_->engine() : nullptr;
    // Extends a Shift selection from the lowest file marked so far. The engine still holds the
    // marks from before this click: with file 2 marked and row 6 clicked, rows 2 to 5 are selected
    // here and row 6 by the control itself.
    if (engine && wxGetKeyState(WXK_SHIFT) && m_listFiles->GetSelectedItemCount() > 0) {
        int first = -1;
        for (int j = 0; j < engine->count() && first < 0; ++j)
            if (engine->isSelected(j))
                first = j;
        const long clicked = event.GetIndex();
        if (first >= 0) {
            selecting_ = true;
            for (long row = std::min<long>(first, clicked); row < std::max<long>(first, clicked); ++row)
                m_listFiles->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            selecting_ = false;
        }
    }
    StoreSelection();
    EnableControls();
}

void DlgVersion::OnItemDeselected(wxListEvent& event) {
    if (selecting_)
        return;
    VersEngine* engine = data_ ? data_->engine() : nullptr;
    // While Shift is held the mark is kept, because OnItemSelected needs it as the start of the
    // range.
    if (engine && !wxGetKeyState(WXK_SHIFT) && event.GetIndex() < engine->count())
        engine->setSelected(static_cast<int>(event.GetIndex()), false);
    EnableControls();
}

void DlgVersion::OnKey(wxKeyEvent& event) {
    const long rows = m_listFiles->GetItemCount();
    if (event.GetModifiers() != wxMOD_CONTROL || (event.GetKeyCode() != 'A' && event.GetKeyCode() != 'a')) {
        event.Skip();
        return;
    }
    const long selected = m_listFiles->GetSelectedItemCount();
    if (selected == 0 && rows > 0) {
        event.Skip();
        return;
    }
    // Works as a toggle: with 2 of 5 rows selected all become selected, with 5 of 5 the selection
    // is cleared.
    const bool selectAll = selected < rows;
    for (long row = 0; row < rows; ++row)
        m_listFiles->SetItemState(row, selectAll ? wxLIST_STATE_SELECTED : 0,
                                  wxLIST_STATE_SELECTED);
    StoreSelection();
    EnableControls();
}

// Accepts a folder typed by hand. The event is skipped first so that the control still does its
// own focus handling.
void DlgVersion::OnTextEvent(wxFocusEvent& event) {
    event.Skip();
    if (event.GetEventObject() != m_pathFolder || !m_pathFolder->IsModified() || !data_)
        return;
    std::string typed = KVUITextPathCtrl::GetPath(m_pathFolder, TextBuffer::Untouched);
    // An empty text gets no slash, which would turn it into the root folder.
    if (!typed.empty() && typed.back() != '/' && typed.back() != '\\')
        typed += '/';
    if (typed == data_->documentFolder)
        return;
    // An unreachable folder is rejected by putting the model's current one back into the field.
    if (ToolEnvironment::Access(typed.c_str(), 0) != 0) {
        SetFolderText(data_->documentFolder);
        return;
    }
    SelectFolder(typed);
}

// Prepares the marked files and hands the model to the follow-up window. Every return of false
// leaves the dialog open and still owning its model.
bool DlgVersion::OnContinue() {
    // A description job that could not be read has said why; there is nothing to prepare.
    if (!data_ || (attachFailed_ && !data_->descriptionPath().empty()))
        return false;
    StoreSelection();
    bool prepared = false;
    {
        wxBusyCursor busy;
        prepared = data_->PrepareDocuments();
    }
    if (!prepared || !g_versionFrameOpener)
        return false;
    // Widths and window state are saved before the hand-over, because LeavePage and ReleaseData
    // skip saving once data_ is null.
    for (int c = 0; c < 4; ++c)
        data_->listColumnWidths[c] = ToDIP(m_listFiles->GetColumnWidth(c));
    SaveWindowState();
    VersionData* handed = data_;
    // The message list and gauge stay with the dialog; the window sets its own.
    runContext_->reportList = nullptr;
    runContext_->progressCtrl = nullptr;
    if (!g_versionFrameOpener(handed)) {
        runContext_->reportList = messages_.get();
        runContext_->progressCtrl = progress_.get();
        return false;
    }
    // The window owns the model and its run context from now on.
    handed->MarkDescriptionTaken();
    // Done singly instead of through LeavePage, which would also detach the document from the
    // model just handed over.
    UnregisterNotifications();
    EnablePageViewInput(false);
    Hide();
    // With these pointers cleared, the release below cannot delete what now belongs to the window.
    data_ = nullptr;
    runContext_ = nullptr;
    ownContext_ = false;
    entered_ = false;
    DialogWxBasic::UnregisterModelessDialog(this);
    RestoreHandTool(nullptr);
    // Destroy deletes a top-level window later, when the event loop is idle, so this method can
    // still return normally.
    CloseVersionDialog();
    return true;
}

void DlgVersion::OnClose(wxCloseEvent&) {
    ShowDialog(false);
    ReleaseData();
    if (g_versionDialog == this)
        g_versionDialog = nullptr;
    Destroy();
}

// Called from OnClose, CloseVersionDialog and the destructor; a second call finds data_ null and
// does nothing more. Saving the window state and leaving the page come before the deletion, since
// LeavePage writes to the model.
void DlgVersion::ReleaseData() {
    BindSize(false);
    if (data_) {
        DialogWxBasic::UnregisterModelessDialog(this);
        SaveWindowState();
        LeavePage();
        // A context supplied with the model may outlive the dialog, so it must not keep pointers
        // to the list and gauge freed below.
        if (runContext_) {
            runContext_->reportList = nullptr;
            runContext_->progressCtrl = nullptr;
        }
        delete data_;
        data_ = nullptr;
        if (ownContext_)
            delete runContext_;
        runContext_ = nullptr;
        ownContext_ = false;
    }
    progress_.reset();
    messages_.reset();
}

// --- The singleton ---

void ShowVersionDialog(VersionData* data) {
    // Takes ownership of data in both cases: a new dialog keeps it, an open one has it deleted.
    if (!g_versionDialog) {
        g_versionDialog = new DlgVersion(GetAcrobatFrame(), data, std::string());
    } else if (data) {
        // An open dialog keeps its own model.
        delete data;
    }
    g_versionDialog->ShowDialog(true);
}

bool IsVersionDialogActive() {
    DlgVersion* dialog = g_versionDialog;
    // The view must not be null: otherwise a model without a document would count as active
    // whenever no document is open.
    return dialog && dialog->data() && dialog->data()->documentView() &&
           dialog->data()->documentView() == AVAppGetActiveDoc();
}

void CloseVersionDialog() {
    DlgVersion* dialog = g_versionDialog;
    if (!dialog)
        return;
    // Cleared first, so that code running during the release finds no dialog to use or close
    // again.
    g_versionDialog = nullptr;
    dialog->ReleaseData();
    dialog->Destroy();
}

DlgVersion* GetVersionDialog() {
    return g_versionDialog;
}

// Replaces any open dialog with one for the given description and continues at once. If OnContinue
// fails, the dialog stays open; if it succeeds, the dialog is already closed when this returns.
void OpenVersionDescription(wxWindow* parent, const wchar_t* path) {
    if (!path)
        return;
    CloseVersionDialog();
    g_versionDialog = new DlgVersion(parent ? parent : GetAcrobatFrame(), nullptr,
                                     std::string(wxString(path).utf8_str()));
    g_versionDialog->ShowDialog(true);
    g_versionDialog->OnContinue();
}

// Must be set before a job can go on: without an opener OnContinue returns false even when the
// documents were prepared.
void SetVersionFrameOpener(VersionFrameOpener opener) {
    g_versionFrameOpener = opener;
}
