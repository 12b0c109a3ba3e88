// The barcode editor frame's context menu and editing commands, and its following of the host:
// page changes, document closing and the deferred view refresh after page changes made
// elsewhere.
#include "barcode_editor/barcode_frame.h"
#include "barcode_editor/dlg_vdp_replace.h"

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <map>

#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/dlg_mark.h"
#include "barcode_editor/dlg_step_and_repeat.h"
#include "barcode_editor/go_barcode.h"
#include "barcode_editor/main_event_handler.h"
#include "base/any_info.h"
#include "base/file_path.h"
#include "base/checked_format.h"
#include "base/code_page.h"
#include "base/language.h"
#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/pdf_forms_list.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/host_window.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_private_open.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/settings_file.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Building, drawing and running the menu all resolve keys here, so the id a chosen item sends back
// equals the id RunMenuCommand compares with.
int menuId(const char* key) {
    return QVXProperties::Instance().GetId(key);
}

// One deferred refresh at a time, carried by the frame's id: a closed frame is not found.
ASCallback g_barcodeIdleRefresh = nullptr;

// Runs once per request: it takes itself off the host's idle list first, with the same callback
// and data pair it was registered with. The data is a frame id in pointer form, so when the lookup
// finds no editor frame the cast gives null and nothing happens.
void barcodeIdleRefresh(void* clientData) {
    const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(clientData));
    AVAppUnregisterIdleProc(g_barcodeIdleRefresh, clientData);
    if (auto* f = dynamic_cast<BarcodeFrame*>(BaseFrame::FromId(id)))
        f->OnIdleRefresh();
}

struct BarcodeMenuRow {
    const char* key;
    const char* parent;
    const char* help;
    int kind;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Context menu

std::vector<std::pair<int, bool>> BarcodeFrame::ContextMenuItems() {
    std::vector<std::pair<int, bool>> items;
    // Without a manager or a view there is no state to ask, and the caller gets an empty menu.
    if (!manager_ || !view_)
        return items;
    const bool selected = view_->HasSelectedBarcode();
    const bool device = deviceCheck_ && deviceCheck_->GetValue();
    // Entries enabled as the state says, entries always enabled, and separators (id 0).
    auto add = [&](const char* key, bool enabled) { items.emplace_back(menuId(key), enabled); };
    auto always = [&](const char* key) { items.emplace_back(menuId(key), true); };
    // Id 0 is reserved for separators; OnContextMenu tests for it before it looks up a key.
    auto separator = [&] { items.emplace_back(0, true); };
    always("IDS_MN_ZOOMIN");
    always("IDS_MN_LASTVIEW");
    separator();
    add("IDS_BUTT_COPY", manager_->HasSelection());
    add("IDS_STAT_INSERT", manager_->HasClipboard());
    if (GetUIVersion() > 2099)
        add("IDS_DLG_STEP_REPEAT", manager_->HasSelection());
    separator();
    always("IDS_MN_ADD");
    add("IDS_MN_DELETE", selected);
    separator();
    // With the device check box ticked the rotate entry is left out entirely, not shown disabled.
    if (!device)
        add("IDS_MN_ROTATE", selected);
    add("IDS_MN_ORIENTATION", selected);
    // The four angles follow their parent directly and are always enabled; the selection is
    // reflected in the parent entry alone.
    for (const char* k : {"IDS_MN_ORIENT0", "IDS_MN_ORIENT90", "IDS_MN_ORIENT180", "IDS_MN_ORIENT270"})
        always(k);
    add("IDS_MN_MIRRORHORZ", selected);
    add("IDS_MN_MIRRORVERT", selected);
    // The separator belongs to this group, so the menu never ends in a bare line. When just one of
    // the two steps is possible, both entries appear and the other is disabled.
    if (manager_->CanUndo() || manager_->CanRedo()) {
        separator();
        add("IDS_MN_UNDO", manager_->CanUndo());
        add("IDS_MN_REDO", manager_->CanRedo());
    }
    return items;
}

// Records the clicked point for a later add command, then builds the menu from ContextMenuItems.
// The chosen item comes back separately, through OnMenuCommand.
void BarcodeFrame::OnContextMenu(wxContextMenuEvent& event) {
    if (!manager_ || !view_)
        return;
    wxPoint client = view_->ScreenToClient(event.GetPosition());
    // A menu opened from the keyboard carries no mouse position, so the centre of the view stands
    // in for it.
    if (event.GetPosition() == wxDefaultPosition)
        client = wxPoint(view_->GetClientSize().x / 2, view_->GetClientSize().y / 2);
    GEVPoint page;
    view_->DeviceToPagePoint({double(client.x), double(client.y)}, page);
    // The stored point has the view's margin taken off: page x 5.0 with a margin of 0.5 is kept as
    // 4.5. It is set before the visibility test, so a click that shows no menu still replaces the
    // previous point.
    lastClick_ = {page.x - view_->margin().x, page.y - view_->margin().y};
    GEVRect visible;
    view_->get_VisibleRect(visible);
    // The test uses the point with the margin still in it, not lastClick_. The left and top edges
    // count as inside, the right and bottom edges as outside.
    if (!(visible.x <= page.x && page.x < visible.x + visible.width && visible.y <= page.y &&
          page.y < visible.y + visible.height))
        return;
    QVXPopupMenu menu(this);
    const std::vector<std::pair<int, bool>> items = ContextMenuItems();
    const int orientation = menuId("IDS_MN_ORIENTATION");
    // Maps ids back to the keys that AddItem needs. A key added to ContextMenuItems must be added
    // here as well, because keys.at(id) below throws std::out_of_range for an id it does not hold.
    const std::map<int, const char*> keys = [] {
        std::map<int, const char*> m;
        for (const char* k : {"IDS_MN_ZOOMIN", "IDS_MN_LASTVIEW", "IDS_BUTT_COPY", "IDS_STAT_INSERT",
                              "IDS_DLG_STEP_REPEAT", "IDS_MN_ADD", "IDS_MN_DELETE", "IDS_MN_ROTATE",
                              "IDS_MN_ORIENTATION", "IDS_MN_ORIENT0", "IDS_MN_ORIENT90",
                              "IDS_MN_ORIENT180", "IDS_MN_ORIENT270", "IDS_MN_MIRRORHORZ",
                              "IDS_MN_MIRRORVERT", "IDS_MN_UNDO", "IDS_MN_REDO"})
            m[QVXProperties::Instance().GetId(k)] = k;
        return m;
    }();
    for (const auto& [id, enabled] : items) {
        if (id == 0) {
            menu.AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
            continue;
        }
        const char* key = keys.at(id);
        const std::string k = key;
        // The prefix also matches the parent's own key, IDS_MN_ORIENTATION, which must be excluded
        // or the submenu would become a child of itself.
        const bool sub = k.rfind("IDS_MN_ORIENT", 0) == 0 && k != "IDS_MN_ORIENTATION";
        const char* help = k == "IDS_MN_ZOOMIN"     ? "IDS_TT_ZOOMWIN"
                           : k == "IDS_MN_LASTVIEW" ? "IDS_TT_LASTVIEW"
                                                    : "";
        menu.AddItem(key, sub ? "IDS_MN_ORIENTATION" : "", help,
                     id == orientation ? QVXPopupMenu::kSubMenu : QVXPopupMenu::kNormal,
                     enabled ? 0 : QVXPopupMenu::kDisabled);
    }
    const wxPoint at = view_->GetPosition() + client;
    menu.Show(at.x, at.y);
}

// An id that is not one of this menu's is skipped, so that other handlers still receive the event.
void BarcodeFrame::OnMenuCommand(wxCommandEvent& event) {
    if (!RunMenuCommand(event.GetId()))
        event.Skip();
}

// True means that the id was recognised, not that anything changed: the add command, for one,
// returns quietly when the current panel has no barcode. The enabled state from ContextMenuItems
// is not consulted here.
bool BarcodeFrame::RunMenuCommand(int id) {
    if (!manager_ || !view_)
        return false;
    // The ids come from a lookup at run time, so they cannot be case labels of a switch.
    if (id == menuId("IDS_MN_ZOOMIN"))
        view_->StartZoomRect();
    else if (id == menuId("IDS_MN_LASTVIEW"))
        view_->ZoomTo(7);
    else if (id == menuId("IDS_BUTT_COPY"))
        CopyInsert(Clipboard::Copy);
    else if (id == menuId("IDS_STAT_INSERT"))
        CopyInsert(Clipboard::Paste);
    else if (id == menuId("IDS_DLG_STEP_REPEAT"))
        DoStepAndRepeat();
    else if (id == menuId("IDS_MN_ADD"))
        AddBarcodeAt(lastClick_.x, lastClick_.y);
    else if (id == menuId("IDS_MN_DELETE"))
        OnDeleteObject();
    else if (id == menuId("IDS_MN_ROTATE"))
        OnRotateObject();
    else if (id == menuId("IDS_MN_ORIENT0"))
        SetOrientation(0);
    else if (id == menuId("IDS_MN_ORIENT90"))
        SetOrientation(90);
    else if (id == menuId("IDS_MN_ORIENT180"))
        SetOrientation(180);
    else if (id == menuId("IDS_MN_ORIENT270"))
        SetOrientation(270);
    else if (id == menuId("IDS_MN_MIRRORHORZ"))
        view_->MirrorSelected(true);
    else if (id == menuId("IDS_MN_MIRRORVERT"))
        view_->MirrorSelected(false);
    else if (id == menuId("IDS_MN_UNDO"))
        UndoRedo(UndoStep::Undo);
    else if (id == menuId("IDS_MN_REDO"))
        UndoRedo(UndoStep::Redo);
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing commands

void BarcodeFrame::AddBarcodeAt(double x, double y) {
    // On the replacement page GetPanel(-1) is null, so adding does nothing there.
    DlgBarCodeBase* panel = GetPanel(-1);
    if (!manager_ || !view_ || !panel || !panel->current())
        return;
    // Clearing the selection first keeps MoveSelectedBarcodes below from shifting barcodes that
    // were selected before the new one.
    view_->DeselectAll();
    // While this flag is set, OnDocumentChanged and OnHostPageChanged return at once, so the
    // editor's own change does not trigger a refresh or a rebuild in the middle of the edit. Each
    // path out must clear it again, or the frame stops following the host.
    ignoreContent_ = true;
    view_->AddBarcode(x, y, *panel->current());
    // A panel position of (0, 0) leaves the barcode at the given point; one nonzero coordinate is
    // enough for the move.
    const GEVPoint p = panel->GetPosition();
    if (p.x != 0 || p.y != 0)
        view_->MoveSelectedBarcodes(p);
    ignoreContent_ = false;
    if (handler_)
        handler_->UpdatePanels(nullptr);
    view_->InvalidateAll();
}

void BarcodeFrame::CopyInsert(Clipboard copy) {
    if (!manager_ || !view_)
        return;
    wxBusyCursor wait;
    // Copying leaves the page as it is, so it returns before the undo state is saved and before
    // the fence goes up.
    if (copy == Clipboard::Copy) {
        manager_->Copy();
        return;
    }
    // The state has to be saved before the paste, since it is what an undo goes back to.
    manager_->SaveUndoState();
    ignoreContent_ = true;
    manager_->Paste();
    ignoreContent_ = false;
    showChangedForms();
    Event(L"UpdateBCList", 0, 0, 0);
}

// Shared by paste, undo and redo. The view takes over the barcodes before the selection, because
// the selection refers to them. When SyncFromForms returns no current barcode, the panels keep
// what they show.
void BarcodeFrame::showChangedForms() {
    BarcodeData* current = view_->SyncFromForms();
    view_->SyncSelection(BarcodeView::SelectionFrom::Forms);
    view_->InvalidateAll();
    if (current) {
        if (DlgBarCodeBase* panel = GetPanel(-1))
            panel->SetBarcodeData(current, DlgBarCodeBase::Retake::WhenChanged,
                                  DlgBarCodeBase::PanelDefaults::Updated);
        if (handler_)
            handler_->UpdatePanels(nullptr);
    }
}

void BarcodeFrame::UndoRedo(UndoStep step) {
    if (!manager_ || !view_ || !manager_->list())
        return;
    // Slots are never compacted: the forms present are what the list shows.
    auto present = [this] {
        // Counts the filled slots: a list of five slots with one null gives 4.
        int n = 0;
        for (int i = 0; i < manager_->list()->count(); ++i)
            n += manager_->list()->form(i) != nullptr;
        return n;
    };
    const int before = present();
    double area[4] = {0, 0, 0, 0};
    // The fence covers just the manager's call and is lowered before the result is tested, so a
    // step that fails cannot leave it up.
    ignoreContent_ = true;
    const bool done = step == UndoStep::Undo ? manager_->Undo(area) : manager_->Redo(area);
    ignoreContent_ = false;
    if (!done)
        return;
    // Undo is switched off in the view while it takes over the restored forms, as this sync is not
    // a new edit. It is switched on again straight after.
    view_->undoEnabled = false;
    showChangedForms();
    view_->undoEnabled = true;
    // The list is refilled only when the number of forms differs: going from 4 to 5 refills it,
    // while a step that merely moves a barcode keeps 4 and leaves the list alone.
    if (present() != before)
        Event(L"UpdateBCList", 0, 0, 0);
}

void BarcodeFrame::DoStepAndRepeat() {
    if (!manager_ || !view_)
        return;
    // The selection goes from the view to the forms here, since the dialog and the repeat both
    // work on the manager. After the repeat it is taken back in the other direction.
    view_->SyncSelection(BarcodeView::SelectionFrom::View);
    StepAndRepeat dialog(this, this, manager_.get());
    // The host is told of the modal state before the dialog runs. The matching AcrobatEndModal at
    // the end is reached on OK and on cancel alike, so no return may be added in between.
    AVWindow modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(&dialog));
    if (dialog.ShowModal() == wxID_OK) {
        ignoreContent_ = true;
        wxBusyCursor wait;
        manager_->SaveUndoState();
        const int mapping = dialog.GetMapping();
        const double stepY = dialog.GetStepY();
        const int countY = dialog.GetCountY();
        const double stepX = dialog.GetStepX();
        const int countX = dialog.GetCountX();
        // A result of 0 or less leaves the view and the list untouched. The counts and steps are
        // passed with x before y.
        if (manager_->StepAndRepeat(countX, stepX, countY, stepY, mapping) > 0) {
            view_->SyncFromForms();
            view_->InvalidateAll();
            view_->SyncSelection(BarcodeView::SelectionFrom::Forms);
            Event(L"UpdateBCList", 0, 0, 0);
        }
        ignoreContent_ = false;
    }
    AcrobatEndModal(modal);
}

// The menu calls this with 0, 90, 180 or 270. The fence is lowered before the redraw, which needs
// no protection.
void BarcodeFrame::SetOrientation(int degrees) {
    if (!view_ || !manager_)
        return;
    ignoreContent_ = true;
    view_->RotateSelected(degrees);
    ignoreContent_ = false;
    view_->InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Host following

void BarcodeFrame::OnDocWillClose(AVDoc doc) {
    OnFrameDocWillClose(doc, this);
}

void BarcodeFrame::OnPageViewDidChange(AVPageView view, int flags) {
    // Changes without this flag bit are ignored, as are views that arrive after the manager is
    // gone.
    if (!(flags & 2) || !view || !manager_)
        return;
    AVDoc doc = AVPageViewGetAVDoc(view);
    // The documents are compared, not the windows, so a second window on the same document is
    // followed too.
    if (!doc || AVDocGetPDDoc(doc) != GetPDDoc())
        return;
    // The host counts pages from 0 and the frame's handler from 1: host page 0 is passed on as 1.
    OnHostPageChanged(AVPageViewGetPageNum(view) + 1);
}

void BarcodeFrame::OnDocumentChanged(PDDoc doc) {
    // Pages of the own document changed behind the editor: the view follows once things
    // settle; changes the editor makes itself are fenced off.
    if (!manager_ || ignoreContent_ || !doc || doc != GetPDDoc())
        return;
    requestIdleRefresh();
}

// The kind and range of the change are dropped, because the deferred refresh reloads the page
// whatever was changed.
void BarcodeFrame::OnPagesChanged(PDDoc doc, int, int, int) {
    OnDocumentChanged(doc);
}

void BarcodeFrame::requestIdleRefresh() {
    // One callback serves all editor frames and is created on first use; the id passed as data
    // tells the frames apart.
    if (!g_barcodeIdleRefresh)
        g_barcodeIdleRefresh = ASCallbackCreateProto(barcodeIdleRefresh);
    // A run of notifications ends in one refresh, because later requests return here until
    // OnIdleRefresh or cancelIdleRefresh clears the flag.
    if (idlePending_)
        return;
    idlePending_ = true;
    // The id travels in place of a pointer, so a call that comes after the frame is gone has
    // nothing stale to follow. The period is in ticks of 1/60 second, so 60 is about one second.
    AVAppRegisterIdleProc(g_barcodeIdleRefresh,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(id())), 60);
}

void BarcodeFrame::cancelIdleRefresh() {
    if (!idlePending_ || !g_barcodeIdleRefresh)
        return;
    // Callback and data must be the same pair as at registration for the host to find the entry.
    AVAppUnregisterIdleProc(g_barcodeIdleRefresh,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(id())));
    idlePending_ = false;
}

void BarcodeFrame::OnIdleRefresh() {
    // Cleared before the tests, so that a refresh turned away by the fence does not block later
    // requests. Such a refresh is dropped, not postponed.
    idlePending_ = false;
    if (!manager_ || ignoreContent_ || !view_)
        return;
    view_->RefreshPage();
}

void BarcodeFrame::saveMarksOfPage() {
    if (!manager_)
        return;
    // Without a marks path the manager is given null in place of a settings file.
    if (!marksPath_.getPath().empty()) {
        const FilePath settings(marksPath_.nativePath().c_str());
        manager_->SaveMarkSet(&settings);
    } else {
        manager_->SaveMarkSet(nullptr);
    }
    // The assignment is made only for a page that carries at least one variable barcode.
    if (manager_->tool() && manager_->CountVariableBarcodes() > 0)
        manager_->tool()->assignVDPMarksOCG(manager_->currentPage());
}

void BarcodeFrame::OnHostPageChanged(int) {
    if (ignoreContent_ || !manager_ || !view_)
        return;
    // The marks must be saved while manager_ still stands for the page being left;
    // InitMarksManager then sets it up for the new one. The panels, the mark page and the view are
    // handed the manager again afterwards, so that none goes on working with the old one.
    saveMarksOfPage();
    InitMarksManager();
    for (int i = 0; i < 3; ++i)
        if (DlgBarCodeBase* p = GetPanel(i)) {
            p->setManager(manager_.get());
            p->RefreshContents();
        }
    mark_->SetManager(manager_.get(), DlgMark::Controls::Refilled);
    view_->Rebuild(manager_.get());
    // Without a choice control the first entry, 0, is used.
    view_->ShowAuxLines(AuxLineChoice() ? AuxLineChoice()->GetSelection() : 0, GridSets());
    UpdateBCList();
    ShowCurrentPage();
}

void BarcodeFrame::DoPDFOut() {
    DBG_TRACE_SCOPE("BarcodeFrame::DoPDFOut");
    // Reset first, so that each early return below leaves null and not the document of an earlier
    // run.
    lastPDFOut_ = nullptr;
    DlgBarCodeBase* panel = GetPanel(-1);
    BarcodeData* data = panel ? panel->current() : nullptr;
    if (!data)
        return;
    std::unique_ptr<BarcodeGenerator> generator(BarcodeGenerator::Create(data));
    if (!generator)
        return;
    const QVXSystem& sys = QVXSystem::Instance();
    std::string creator, producer;
    StringAssignWide(creator, sys.GetProductName().c_str());
    StringAssignWide(producer, sys.GetProductVersion().c_str());
    const char* typeName = GetBarcodeTypeName(data->GetType());
    const std::string title = typeName ? typeName : "";
    PDDoc doc = nullptr;
    bool ok = false;
    // The host reports failure by raising, which is turned into a null document here. The return
    // waits until after END_HANDLER, because a plain return inside DURING would leave the handler
    // in place.
    DURING
    doc = PDDocCreate();
    HANDLER
    doc = nullptr;
    END_HANDLER
    if (!doc)
        return;
    {
        // The inner scope ends the tool before the document it works on is closed or handed to a
        // window.
        AnyInfo info;
        PDFTool tool(doc, FilePath(OSPath::getTempPath().nativePath().c_str()), &info, nullptr,
                     nullptr, FilePath());
        tool.setDocInfo(creator.c_str(), producer.c_str(), title.c_str());
        const std::string fonts = cjkPath_.getPath().empty() ? std::string() : cjkPath_.nativePath();
        // Success also requires at least one page: a generator that reports success but adds none
        // is treated as a failure. An empty font path is passed as null.
        ok = generator->generate(tool, fonts.empty() ? nullptr : fonts.c_str(),
                                 BarcodeGenerator::SizeWarnings::Reported) &&
             PDDocGetNumPages(doc) > 0;
    }
    generator.reset();
    if (!ok) {
        // A barcode that does not generate opens nothing and leaves no document behind.
        DURING
        PDDocClose(doc);
        HANDLER
        END_HANDLER
        return;
    }
    lastPDFOut_ = openInHostWindow(doc, title);
    // The window holds the document now.
    PDDocRelease(doc);
}

void BarcodeFrame::DoTemplate() {
    DBG_TRACE_SCOPE("BarcodeFrame::DoTemplate");
    if (!manager_ || !manager_->tool())
        return;
    QVXDlgUtil util;
    // With this modifier held, the stored folder is neither used nor updated: the dialog starts in
    // the document's own folder and the choice is not remembered.
    const bool shift = (AVSysGetModifiers() & 1) != 0;
    PREFString stored;
    stored.Init(L"BCTemplatePath", Preferences::Instance());
    std::string start;
    StringAssignWide(start, stored.Get().c_str());
    if (shift || start.empty()) {
        std::string folder;
        PDFTool::getDocFilePath(manager_->tool()->getPDDoc(), &folder, nullptr);
        start = folder;
    }
    DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    const wxString filter = util.GetText("IDS_DLG_PDFFILES") + " (*.pdf)|*.pdf";
    wxString chosen;
    if (files.ShowFileDialog(this, wxString::FromUTF8(start), wxString(), &chosen,
                             "IDS_DLG_SELECTFILE", nullptr, wxFD_OPEN, &filter) != wxID_OK)
        return;
    const std::string path = chosen.utf8_string();
    // Only the folder is kept, and only once the template has opened: choosing C:/jobs/a.pdf
    // stores C:/jobs.
    if (ApplyTemplate(path) && !shift)
        stored.Set(wxString::FromUTF8(wxFileName(chosen).GetPath()).ToStdWstring());
}

bool BarcodeFrame::ApplyTemplate(const std::string& path) {
    DBG_TRACE_SCOPE("BarcodeFrame::ApplyTemplate");
    if (!manager_ || !manager_->tool() || !view_)
        return false;
    wxBusyCursor wait;
    DlgBarCodeBase* panel = GetPanel(-1);
    QVXDlgUtil util;
    // A text of the language table used as the format of its one page number.
    auto pageText = [&util](const char* key, int page) {
        const std::string format = util.GetText(key).utf8_string();
        return wxString::FromUTF8(FormatWithInteger(format.c_str(), page)).ToStdWstring();
    };
    PDDoc templ = nullptr;
    // The template as it is on disk: the file may be open in the host, even as the document
    // being edited, whose pages the run changes while it reads the template's.
    std::string templCopy;
    DURING
    templ = openPrivateDocument(path.c_str(), DamagedFile::Refused, templCopy);
    HANDLER
    templ = nullptr;
    END_HANDLER
    if (!templ) {
        DBG_TRACE(DBG::LEVEL_ERROR, "BarcodeFrame::DoTemplate", "Cannot open " << path);
        // The user learns it too, in the panel's own list.
        if (panel) {
            // The panel is null on the replacement page; the failure then goes to the trace alone.
            panel->ShowMessageArea(true);
            const std::string format = util.GetText("IDS_FILE_ACCESS_ERR").utf8_string();
            panel->AddMessage(2, wxString::FromUTF8(FormatWithText(format.c_str(), path.c_str()))
                                     .ToStdWstring());
        }
        return false;
    }
    {
        // This scope ends the tools and managers that read the template before the document is
        // closed below.
        AnyInfo info;
        PDFTool source(templ, FilePath(OSPath::getTempPath().nativePath().c_str()), &info, nullptr,
                       nullptr, FilePath());
        PDFTool& edited = *manager_->tool();
        const int T = source.numPages(), N = edited.numPages(), C = manager_->currentPage();
        // With equal page counts each page takes the template page of the same number; otherwise
        // only the current page is treated, from template page 0. For T = N = 4 the loop runs from
        // 0 to 3; for T = 1, N = 4, C = 2 it runs for page 2 alone.
        const int first = T == N ? 0 : C, last = T == N ? N - 1 : C;
        AnyInfo scratchInfo;
        std::unique_ptr<PDFTool> scratch;
        // The scratch document is needed only for pages other than the current one, whose barcodes
        // go through the view. With a single page to treat it stays null.
        if (last > first)
            scratch = std::make_unique<PDFTool>(nullptr, edited.getTempFolder(), &scratchInfo,
                                                nullptr, nullptr, FilePath());
        if (notebook_->GetSelection() == 4)
            replace_->SetManager(manager_.get(), DlgVDPReplace::CsvFile::Loaded);
        if (panel)
            panel->ShowMessageArea(true);
        bool merged = false;
        ignoreContent_ = true;
        for (int i = first; i <= last; ++i) {
            const int t = T == N ? i : 0;
            std::unique_ptr<BarcodePDFManager> own;
            BarcodePDFManager* pageManager = manager_.get();
            // The current page keeps the frame's manager, which the view works with. Another page
            // gets a manager of its own that lives for one turn of the loop, so its marks must be
            // saved before the turn ends.
            if (i != C) {
                own = std::make_unique<BarcodePDFManager>(edited, i);
                pageManager = own.get();
            }
            double tTrim[4] = {0, 0, 0, 0}, pTrim[4] = {0, 0, 0, 0}, pCrop[4] = {0, 0, 0, 0};
            source.getPageBox(t, "TrimBox", tTrim);
            // The page's boxes as it is shown upright, where its manager places the marks.
            pageManager->GetPageBox("TrimBox", pTrim);
            pageManager->GetPageBox("CropBox", pCrop);
            BarcodePDFManager templManager(source, t);
            // The sizes are compared as a reader shows both trim boxes: cut to their media,
            // each page upright.
            double tShown[4] = {0, 0, 0, 0}, pShown[4] = {0, 0, 0, 0};
            templManager.GetShownPageBox("TrimBox", tShown);
            pageManager->GetShownPageBox("TrimBox", pShown);
            const double tw = tShown[2] - tShown[0], th = tShown[3] - tShown[1];
            const double pw = pShown[2] - pShown[0], ph = pShown[3] - pShown[1];
            // Differences of up to one point on either axis are tolerated: widths of 595 and 595.8
            // pass, 595 and 612 give a message. It is only a warning, and the barcodes are placed
            // all the same.
            if ((std::fabs(tw - pw) > 1 || std::fabs(th - ph) > 1) && panel)
                panel->AddMessage(1, pageText("IDS_DLG_TEMPLATE_SIZE_WARN", t + 1));
            templManager.LoadMarkSet(nullptr, BarcodePDFManager::DefaultMarks::Left,
                                     BarcodePDFManager::UnreferencedMarks::Kept, nullptr);
            if (manager_->markSet() && templManager.markSet() &&
                manager_->markSet()->mergeFrom(*templManager.markSet()))
                merged = true;
            // The shift that keeps a mark's distance from the trim corner, measured from the
            // page's crop origin. With page trim 20, crop 5 and template trim 10, dx is 5: a mark
            // at 100 lands at 105 from the crop box, which is 110 on the page, again 90 from the
            // trim edge.
            const double dx = pTrim[0] - pCrop[0] - tTrim[0], dy = pTrim[1] - pCrop[1] - tTrim[1];
            PDFBarcodeList* forms = templManager.barcodes();
            int placed = 0;
            for (int k = 0; forms && k < forms->count(); ++k) {
                const BarcodeData* data = forms->GetBarcodeData(k);
                const double* m = forms->placement(k);
                // Slots can be empty, so a missing form, barcode or placement is passed over
                // without ending the loop.
                if (!forms->form(k) || !data || !m)
                    continue;
                if (i == C) {
                    // The view places from the CropBox, in inches.
                    const double inches[6] = {m[0], m[1], m[2], m[3], (m[4] + dx) / 72,
                                              (m[5] + dy) / 72};
                    if (view_->AddTemplateBarcode(*data, inches))
                        ++placed;
                    continue;
                }
                // The manager places in page points: the page's CropBox origin comes back, so
                // the marks land at the template's trim-relative place on every page.
                const double points[6] = {m[0], m[1], m[2], m[3], m[4] + dx + pCrop[0],
                                          m[5] + dy + pCrop[1]};
                // The generator works on a clone, and adopt takes over the clone's reference, so
                // the template's own data is not touched.
                ObjRef<BarcodeData> copy = ObjRef<BarcodeData>::adopt(data->Clone());
                std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(copy.get()));
                const std::string fonts =
                    cjkPath_.getPath().empty() ? std::string() : cjkPath_.nativePath();
                // The order of the conditions matters: generate adds to the scratch document, and
                // AddBarcode then takes its last page, the one just made. After three barcodes of
                // one page each, that is index 2.
                if (g && scratch &&
                    g->generate(*scratch, fonts.empty() ? nullptr : fonts.c_str(),
                                BarcodeGenerator::SizeWarnings::Omitted) &&
                    pageManager->AddBarcode(*copy, *scratch, points, scratch->numPages() - 1) >= 0)
                    ++placed;
            }
            if (panel)
                panel->AddMessage(0, pageText(forms && forms->count() > 0 ? "IDS_DLG_TEMPLATE_OKAY"
                                                                         : "IDS_DLG_TEMPLATE_FAILED",
                                              t + 1));
            if (i != C) {
                // These pages have no later moment to save, unlike the current page, whose marks
                // are written by saveMarksOfPage when it is left.
                pageManager->SetMarkSet(templManager.markSet());
                if (VDPMarkSet* set = pageManager->markSet()) {
                    set->setLanguage(LanguageIndexOfCode(
                        wxString(QVXSystem::Instance().GetLanguage()).utf8_string().c_str()));
                    pageManager->SaveMarkSet(nullptr);
                    if (pageManager->CountVariableBarcodes() > 0)
                        edited.assignVDPMarksOCG(i);
                }
            }
        }
        // The mark page and the panels are refilled once, after the loop, and only if some
        // template page added to the frame's mark set.
        if (merged) {
            mark_->SetManager(manager_.get(), DlgMark::Controls::Refilled);
            for (int p = 0; p < 3; ++p)
                if (DlgBarCodeBase* page = GetPanel(p))
                    page->RefreshContents();
        }
        view_->InvalidateAll();
        manager_->RefreshPage();
        // The fence stays up through RefreshPage, so that the notifications of the whole run start
        // no refresh of their own.
        ignoreContent_ = false;
        Event(L"UpdateBCList", 0, 0, 0);
    }
    // Closing comes before the private copy is removed, as the open document still uses that file.
    // An error raised while closing is swallowed, because the marks are already placed.
    DURING
    PDDocClose(templ);
    HANDLER
    END_HANDLER
    removePrivateCopy(templCopy);
    return true;
}
