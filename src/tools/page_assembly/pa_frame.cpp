/*
 * Runs the page assembly window: a documents tree, buttons and a geometry panel beside the
 * destination view, whose requests are carried out on the PDF page through the manager. Input
 * comes as wx events or as named messages to Event, and both end in calls on the view, the panel
 * or the manager. Edits wrapped in a SuspendedEdit keep the document notices they cause from
 * replacing the manager; such notices only mark the cached bitmaps as stale. The handler points at
 * the view and the view at the manager, which fixes the order of construction and of teardown.
 */
#include "tools/page_assembly/pa_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>

#include "barcode_editor/hdl_color_pipette.h"
#include "base/checked_format.h"
#include "infra/dbg_client.h"
#include "marks/barcode_pdf_manager.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/page_assembly/pa_dest_view.h"
#include "tools/page_assembly/pa_dlg_col_strip.h"
#include "tools/page_assembly/pa_event_handler.h"
#include "tools/page_assembly/pa_objects.h"
#include "tools/page_assembly/pnl_pa_geom.h"
#include "toolui/color_dialogs.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/docs_dnd.h"
#include "toolui/docs_view.h"
#include "toolui/go_node.h"
#include "toolui/id_map_drag.h"
#include "toolui/mark_tag_texts.h"
#include "toolui/report_list.h"
#include "toolui/scrolled_column.h"
#include "toolui/tool_frame_factory.h"
#include "toolui/toolkit_sizes.h"
#include "view/cached_bitmap.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

struct PAButtonSpec {
    int id;
    const wchar_t* image;
    const char* tip;
};
// The order matters: CreateControls puts gaps after indexes 2 and 4 and disables the buttons from
// index 3 on.
constexpr PAButtonSpec kPAButtons[7] = {
    {PAFrame::kAddFavorite, L"AddFavoriteBtn.png", "IDS_TT_ADDFAVORITE"},
    {PAFrame::kAddDocs, L"AddBtn.png", "IDS_TT_ADDDOC"},
    {PAFrame::kRemoveDoc, L"DeleteBtn.png", "IDS_TT_DELDOC"},
    {PAFrame::kNext, L"NextBtn.png", "IDS_TT_PAGENEXT"},
    {PAFrame::kPrevious, L"PrevBtn.png", "IDS_TT_PAGEPREV"},
    {PAFrame::kLock, L"Lock.png", "IDS_TT_PAGELOCK"},
    {PAFrame::kUnlock, L"Unlock.png", "IDS_TT_PAGEUNLOCK"}};

wxString paText(const char* key) {
    return QVXProperties::Instance().GetWxString(key);
}

} // namespace

// A button needs its entry here as well as in kPAButtons. Menu commands are taken as one range of
// ids, and OnMenuId tells them apart by their text keys.
wxBEGIN_EVENT_TABLE(PAFrame, BaseFrame) EVT_BUTTON(PAFrame::kAddFavorite, PAFrame::OnButton)
    EVT_BUTTON(PAFrame::kAddDocs, PAFrame::OnButton)
        EVT_BUTTON(PAFrame::kRemoveDoc, PAFrame::OnButton)
            EVT_BUTTON(PAFrame::kNext, PAFrame::OnButton)
                EVT_BUTTON(PAFrame::kPrevious, PAFrame::OnButton)
                    EVT_BUTTON(PAFrame::kLock, PAFrame::OnButton)
                        EVT_BUTTON(PAFrame::kUnlock, PAFrame::OnButton)
                            EVT_CHOICE(PAFrame::kTagChoice, PAFrame::OnTagChoice)
                                EVT_MENU_RANGE(10000, 20000, PAFrame::OnMenu)
                                    EVT_CONTEXT_MENU(PAFrame::OnContextMenu) wxEND_EVENT_TABLE()

                                        PAFrame::PAFrame(wxWindow* parent, void* owner,
                                                         const wxString& title, const wxPoint& pos,
                                                         const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = true, .withNavigation = true}) {
    DBG_TRACE_SCOPE("PAFrame::PAFrame");
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Made before the tool bar controls, because CreatePageTagControls ends in UpdatePageTag,
    // which does nothing without a manager.
    manager_ = std::make_unique<PagePDFManager>();
    pipette_ = std::make_unique<HdlColorPipette>();
    AddEditButtons(AddItemTool::Added);
    AddTapeMeasureButton();
    CreateAuxLinePanel();
    CreatePageTagControls();
    AddHelpButton();
    // Every tool on the bar at every text size: narrower, GTK moves the help into a menu.
    KeepToolBarWhole(this);
    // wxWidgets lays out added tools in Realize, so it follows the last addition.
    if (ToolBar())
        ToolBar()->Realize();
    UpdatePageStatus();
    CreateControls();
    // Needs the view and the panel, which exist only after CreateControls.
    handler_ = std::make_unique<PAEventHandler>(view_, geom_, this);
    view_->Attach(&container_, manager_.get());
    docs_->CreateRootNodes(&container_, L"PADocPath");
    LoadPrefs(L"PA");
    // Whatever height the preferences leave, the window is raised to its best height; the width
    // stays as it is.
    if (GetSize().y < GetBestSize().y)
        SetSize(wxSize(GetSize().x, GetBestSize().y));
    // The documents pane never hides its buttons: that least width is the pane's own. As the
    // splitter's, it held the view as wide too, which at a larger text size left the sash no
    // room at the window's least width.
    const int pane = int(150 * DialogWxBasic::GetDisplayScale());
    // At scale 1 the pane is 150. If the column's content needs 210, least is 210 and the sash
    // starts no further left than that, while the splitter itself still allows 150.
    const int least = std::max(pane, left_->GetSizer()->CalcMin().x);
    left_->SetMinSize(wxSize(least, -1));
    splitter_->SetMinimumPaneSize(pane);
    splitter_->SetSashPosition(std::max(DocsViewWidth(), least));
    std::vector<ColorEntry> inks;
    // The inks are read through the view, so it must be attached to the manager by now.
    view_->FillInks(inks);
    geom_->SetColourList(inks);
    geom_->AdjustWidth();
    geom_->EnableFields(0, PnlPAGeom::Tags::Barred);
    view_->ZoomTo(4);
    frameSize_ = GetSize();
    // The position OnSashPosChanged measures the next move against, so it is taken before that
    // event is bound.
    sash_ = splitter_->GetSashPosition();
    docs_->SetPageNodeScale(docs_->LayoutPageNodes(0));
    EnableControls();
    // Bound only now, so that the sizing and sash moves above do not reach the handlers. Each Bind
    // here has its Unbind in CloseFrame; keep the two lists alike.
    Bind(wxEVT_SIZE, &PAFrame::OnSize, this);
    splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &PAFrame::OnSashPosChanged, this);
    // Pages and documents are dragged from this frame's tree only: the tree of another tool
    // starts no drag of the page assembly's.
    docs_->Bind(wxEVT_LEFT_DOWN, &PAFrame::OnDocsMouse, this);
    docs_->Bind(wxEVT_LEFT_UP, &PAFrame::OnDocsMouse, this);
    docs_->Bind(wxEVT_MOTION, &PAFrame::OnDocsMouse, this);
    // Comes last because host notices lead straight to calls on the tree, the view and the
    // handler.
    RegisterNotifications();
}

PAFrame::~PAFrame() {
    if (view_)
        pipette_->End(*view_);
    // The handler's destructor calls the view, so it must run while the child windows still exist.
    handler_.reset();
    // The views point into the container and the manager: they go first.
    DestroyChildren();
    manager_.reset();
}

void PAFrame::CreatePageTagControls() {
    // Without a tool bar the label and the choice stay null, which UpdatePageTag tests for.
    if (!ToolBar())
        return;
    tagLabel_ = new wxStaticText(ToolBar(), kTagLabel, paText("IDS_DLG_PAGE_TAG") + "   ");
    wxArrayString items;
    // An entry's index is used as the mark kind itself in UpdatePageTag and OnTagChoice, so the
    // order of these keys must follow the kinds.
    for (const char* key : kMarkTagChoiceKeys)
        items.Add(paText(key));
    tagChoice_ = new wxChoice(ToolBar(), kTagChoice, wxDefaultPosition, wxDefaultSize, items, 0,
                              wxDefaultValidator, "choice");
    tagLabel_->SetToolTip(paText("IDS_TT_PA_TAG"));
    ToolBar()->AddControl(tagLabel_);
    ToolBar()->AddControl(tagChoice_);
    UpdatePageTag();
}

void PAFrame::CreateControls() {
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    SetSplitter(splitter_);
    // The column of documents, buttons and geometry scrolls up and down where the window is
    // lower than it (a laptop's screen); showing, the window grows to the whole column as far as
    // its screen has room.
    auto* side = new ScrolledColumn(splitter_);
    left_ = new wxPanel(side, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                        "panel");
    docs_ = new DocsView(left_, this, DocsView::FavoritesNode::Shown);
    // The window takes ownership of its drop target and deletes it.
    docs_->SetDropTarget(new DocsDnDFile(docs_));
    auto* grid = new wxFlexGridSizer(4, 1, 0, 0);
    grid->AddGrowableCol(0);
    // Only the tree's row may grow, so spare height goes to the tree while the buttons and the
    // geometry panel keep theirs.
    grid->AddGrowableRow(0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    grid->Add(docs_, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 7; ++i) {
        // Without its picture a button gets an empty 16 by 16 bitmap and no tool tip, but it is
        // still made, since Button() has to find it later.
        const wxBitmap picture = DialogWxBasic::LoadImageFolderPng(kPAButtons[i].image);
        buttons_[i] = new wxBitmapButton(
            left_, kPAButtons[i].id, picture.IsOk() ? picture : wxBitmap(16, 16), wxDefaultPosition,
            wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "button");
        if (picture.IsOk())
            buttons_[i]->SetToolTip(paText(kPAButtons[i].tip));
        row->Add(buttons_[i], 0, wxALL, 5);
        if (i == 2)
            row->AddSpacer(FromDIP(20));
        if (i == 4)
            row->AddStretchSpacer(1);
        // Nothing is selected yet; EnableControls switches these buttons on as the selection
        // allows.
        if (i >= 3)
            buttons_[i]->Enable(false);
    }
    grid->Add(row, 0, wxEXPAND);
    geom_ = new PnlPAGeom(left_, this);
    grid->Add(geom_, 1, wxEXPAND);
    left_->SetSizer(grid);
    side->Hold(left_);
    view_ = new PADestView(splitter_, this);
    // Position 0 leaves the place of the sash to the splitter for now; the constructor sets it
    // once the preferences are loaded.
    splitter_->SplitVertically(side, view_, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(splitter_, 1, wxEXPAND);
    SetSizer(top);
    // Room for the whole tool bar (the page tag choice at its end) and a view beside the tree.
    const int bar = ToolBar() ? ToolBar()->GetBestSize().x : 0;
    // With a column of 220 and a bar of 640 at normal scale, the larger of 520 and 640 counts, so
    // the least width is 640.
    SetMinClientSize(wxSize(std::max(grid->CalcMin().x + FromDIP(300), bar), FromDIP(420)));
    Layout();
}

bool PAFrame::WantsNotification(NSelector selector) {
    return selector == AVDocDidOpenNSEL || selector == AVDocWillCloseNSEL ||
           selector == AVPageViewDidChangeNSEL || selector == PDPageContentsDidChangeNSEL ||
           selector == PDDocDidChangePagesNSEL;
}

// Gives null for an id outside the row. EnableControls and OnButtonId use the result without a
// test, so they need CreateControls to have run and their ids to be in kPAButtons.
wxBitmapButton* PAFrame::Button(int id) const {
    for (wxBitmapButton* b : buttons_)
        if (b && b->GetId() == id)
            return b;
    return nullptr;
}

PDDoc PAFrame::GetPDDoc() {
    return manager_ && manager_->tool() ? manager_->tool()->getPDDoc() : nullptr;
}

AVDoc PAFrame::GetAVDoc() {
    return manager_ ? manager_->avDoc() : nullptr;
}

void PAFrame::NewManager() {
    manager_ = std::make_unique<PagePDFManager>();
    // The assignment above has deleted the manager the view was attached to, so the view gets the
    // new one before anything else uses it.
    view_->Attach(&container_, manager_.get());
    std::vector<ColorEntry> inks;
    view_->FillInks(inks);
    geom_->SetColourList(inks);
    // The fields still show the old selection until they are read again from the newly attached
    // view.
    UpdateGeometry();
}

void PAFrame::SelectionChanged() {
    handler_->SelectionChanged();
}

void PAFrame::UpdateGeometry() {
    handler_->UpdateUI();
}

int PAFrame::TransferPosition() {
    // A negative index means there is no single page to work on, and the result is then 0 with no
    // message.
    const int index = view_->GetSelectedPageId();
    if (index < 0 || !manager_)
        return 0;
    wxBusyCursor busy;
    int n = 0;
    {
        // The inner block ends the suspension as soon as the page is changed, before the message
        // is built.
        const SuspendedEdit own(*this);
        n = manager_->TransferPosition(index);
    }
    // The language text is outside input: it is a format only when it takes one integer.
    const std::string format(paText("IDS_DLG_PA_TRANSFER_POS_NUM").ToUTF8().data());
    wxString text = wxString::FromUTF8(FormatWithInteger(format.c_str(), n));
    // A translated text may be of any length; one of 200 characters keeps its first 127.
    if (text.length() > 127)
        text.Truncate(127);
    geom_->SetMessage(kReportInfo, text);
    return n;
}

void PAFrame::ZoomStep(bool in) {
    view_->ZoomTo(in ? 2 : 3);
}

void PAFrame::OnZoomWindow() {
    view_->StartZoomRect();
}

void PAFrame::FitView(bool width) {
    view_->ZoomTo(width ? 5 : 6);
}

void PAFrame::OnLastView() {
    view_->ZoomTo(7);
}

void PAFrame::OnTapeMeasure() {
    view_->StartTapeMeasure();
}

void PAFrame::OnAuxLineChanged(int selection, GridSetList* grids) {
    view_->SetAuxLines(selection, grids);
}

void PAFrame::OnAddObject() {
    // A tool bar command has no pointer position, so -1, -1 is handed to AddPageAt in place of a
    // page point.
    AddSelectedPage(-1, -1);
}

void PAFrame::OnDeleteObject() {
    if (!view_->AllSelectedMovable())
        return;
    // DeleteSelected of the handler records no undo state, so it is done here, and only after the
    // test above has let the deletion through.
    view_->BeforeChange();
    handler_->DeleteSelected();
}

void PAFrame::OnRotateObject() {
    // The turn records its undo state at its first move, as the other gestures do.
    if (view_->AllSelectedMovable())
        handler_->StartRotate();
}

bool PAFrame::HandleKey(wxKeyEvent& event) {
    return view_ ? view_->HandleKeyEvent(event) : true;
}

void PAFrame::GoToPage(int page) {
    BaseFrame::GoToPage(page);
    // The mark kind belongs to the page, so it is read again once the base class has moved.
    UpdatePageTag();
}

void PAFrame::UpdatePageTag() {
    if (!tagChoice_ || !manager_)
        return;
    const int kind = manager_->GetPageMarkKind();
    // A kind outside 0 to 2, say 3, shows no entry at all. SetSelection raises no choice event, so
    // this does not come back through OnTagChoice and write to the page.
    tagChoice_->SetSelection(kind >= 0 && kind <= 2 ? kind : wxNOT_FOUND);
    tagChoice_->SetToolTip(paText(MarkTagTipKey(kind)));
}

void PAFrame::OnTagChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("PAFrame::OnChoice");
    const int kind = event.GetSelection();
    if (manager_ && kind >= 0) {
        manager_->SetPageMarkKind(kind);
        tagChoice_->SetToolTip(paText(MarkTagTipKey(kind)));
    }
}

void PAFrame::OnButton(wxCommandEvent& event) {
    OnButtonId(event.GetId());
}

void PAFrame::OnButtonId(int id) {
    switch (id) {
    case kAddFavorite:
    case kAddDocs:
        docs_->OpenDocsFileDialog(id == kAddFavorite ? ListedAs::Favorite : ListedAs::Document,
                                  std::wstring(), DocsView::Cff2Files::Refused);
        docs_->UpdateLayout();
        break;
    case kRemoveDoc:
        docs_->DeleteSelectedDoc();
        docs_->UpdateLayout();
        break;
    case kNext:
    case kPrevious:
        view_->SelectNext(id == kNext);
        break;
    case kLock:
    case kUnlock:
        view_->SetLocked(id == kLock);
        // Both buttons are set directly from the command: after kLock, lock is off and unlock is
        // on; after kUnlock it is the other way round.
        Button(kLock)->Enable(id != kLock);
        Button(kUnlock)->Enable(id == kLock);
        view_->RedrawAll();
        break;
    default:
        break;
    }
}

void PAFrame::EnableControls() {
    Button(kNext)->Enable(view_->HasNextSelectable(true));
    Button(kPrevious)->Enable(view_->HasNextSelectable(false));
    // Two separate questions, not one negated: a selection mixing locked and movable objects can
    // turn both buttons off.
    Button(kLock)->Enable(view_->AllSelectedMovable());
    Button(kUnlock)->Enable(view_->AllSelectedLocked());
}

void PAFrame::AddSelectedPage(double x, double y) {
    view_->DeselectAll(view_->get_DC());
    std::map<std::wstring, int> node;
    docs_->CollectPageNodes(node);
    // Without a "Doc" entry no document or page is picked in the tree. The deselection above
    // stands even then.
    if (node.find(L"Doc") == node.end())
        return;
    {
        const SuspendedEdit own(*this);
        view_->AddPageAt({x, y}, node);
    }
    EnableControls();
}

void PAFrame::UndoRedo(UndoStep step) {
    {
        // Without the suspension, the notices of this step would let OnDocumentChanged replace the
        // manager while the view is still working with it.
        const SuspendedEdit own(*this);
        view_->UndoRedo(step);
        manager_->RefreshPage();
        // An undo always changes the page, whether or not the document said so.
        staleBitmaps_ = true;
    }
    // The step may have changed the page's mark kind, so the choice is read again along with the
    // fields.
    UpdatePageTag();
    UpdateGeometry();
}

void PAFrame::DropStaleBitmaps() {
    if (!staleBitmaps_)
        return;
    // Cleared first, so further calls cost nothing until another edit sets it; several edits in a
    // row are thus settled by one removal.
    staleBitmaps_ = false;
    if (PDDoc doc = GetPDDoc()) {
        // The cache is cleared for the whole document, and the redraw after it fetches fresh
        // pictures.
        CachedBitmap::Instance()->RemoveBmp(doc);
        if (view_)
            view_->RedrawAll();
    }
}

void PAFrame::OnHostPageChanged(int) {
    if (!manager_) {
        NewManager();
    } else {
        // A change of page keeps the manager. The view is attached again because its objects still
        // belong to the page before.
        manager_->UpdateCurrentPage();
        view_->Attach(&container_, manager_.get());
    }
    UpdatePageTag();
    ShowCurrentPage();
}

void PAFrame::OnDocumentChanged(PDDoc doc) {
    if (!doc)
        return;
    // The tree may list any document, so it is updated before the suspension is looked at and for
    // documents other than the frame's own.
    docs_->UpdateDoc(doc);
    if (Suspended()) {
        // Only a change to the frame's own document during one of its own edits marks the bitmaps;
        // DropStaleBitmaps removes them later.
        if (suspended_ && doc == GetPDDoc())
            staleBitmaps_ = true;
        return;
    }
    CachedBitmap::Instance()->RemoveBmp(doc);
    // Someone else has changed the document, so the objects held for its page may no longer match
    // and are built anew.
    if (doc == GetPDDoc())
        NewManager();
}

void PAFrame::OnDocumentOpened(AVDoc doc) {
    docs_->AddDoc(doc);
}

void PAFrame::OnOtherDocumentClosing(AVDoc doc) {
    docs_->RemoveDoc(doc);
}

void PAFrame::CloseFrame() {
    // Makes closing a one-time affair, even if "DoClose" arrives again while the steps below are
    // running.
    if (closed_)
        return;
    closed_ = true;
    // Events raised by the teardown must not reach handlers that use the controls, so the bindings
    // go first.
    Unbind(wxEVT_SIZE, &PAFrame::OnSize, this);
    splitter_->Unbind(wxEVT_SPLITTER_SASH_POS_CHANGED, &PAFrame::OnSashPosChanged, this);
    docs_->Unbind(wxEVT_LEFT_DOWN, &PAFrame::OnDocsMouse, this);
    docs_->Unbind(wxEVT_LEFT_UP, &PAFrame::OnDocsMouse, this);
    docs_->Unbind(wxEVT_MOTION, &PAFrame::OnDocsMouse, this);
    if (view_)
        pipette_->End(*view_);
    // Saved while the window and its panes still have their state, before Shutdown.
    SavePrefs(L"PA");
    Shutdown();
    container_.CloseAll();
    // GetPDDoc asks the manager, so the bitmaps have to go before the manager is reset.
    if (manager_ && GetPDDoc())
        CachedBitmap::Instance()->RemoveBmp(GetPDDoc());
    // The view lets go of its objects (their forms stay) before the manager goes.
    if (view_)
        view_->Attach(&container_, nullptr);
    manager_.reset();
    TellOwnerClosed(*this, L"PAFrameClosed");
    if (IsIconized())
        Iconize(false);
    Hide();
    // wxWidgets deletes a frame later, at idle time. The object outlives this call for a while,
    // which is why delayed callbacks test closed_.
    Destroy();
}

void PAFrame::Event(const std::wstring& name, int value, int, int) {
    // In the branches with an inner block, the suspension ends at its brace, so buttons and fields
    // are refreshed only after the edit is complete.
    DBG_TRACE_SCOPE("PAFrame::Event");
    if (name == L"DoClose") {
        CloseFrame();
    } else if (name == L"SelectionChanged") {
        SelectionChanged();
    } else if (name == L"EnableControls") {
        EnableControls();
    } else if (name == L"UpdateUI") {
        UpdateGeometry();
    } else if (name == L"DoChangePosition") {
        {
            const SuspendedEdit own(*this);
            view_->SetPosition(geom_->PositionX(), geom_->PositionY(),
                               value == 1 ? PADestView::Field::Vertical
                                          : PADestView::Field::Horizontal);
        }
    } else if (name == L"DoChangeScale") {
        {
            const SuspendedEdit own(*this);
            // The scale fields apply to a single object. With two selected nothing is scaled, but
            // UpdateGeometry still runs below and refreshes the panel.
            if (view_->CountSelected() == 1)
                view_->SetScale(geom_->ScaleH(), geom_->ScaleV());
        }
        UpdateGeometry();
    } else if (name == L"DoChangeSize") {
        {
            const SuspendedEdit own(*this);
            // The refresh after this shows the size really reached, including a side that followed
            // from keeping the proportions.
            view_->SetSize(geom_->Width(), geom_->Height(), value == 1, geom_->Proportional());
        }
        UpdateGeometry();
    } else if (name == L"DoChangeElemTag") {
        view_->SetTag(geom_->Tag());
    } else if (name == L"ColorDidChange") {
        {
            const SuspendedEdit own(*this);
            view_->SetMaskColour(geom_->Colour());
        }
    } else if (name == L"DoColorPipette") {
        // Only starts the picking; the colour comes later with "HdlColorPipette finished".
        pipette_->Start(*view_, view_->GetViewToPageMatrix(), this, manager_.get());
    } else if (name == L"HdlColorPipette finished") {
        {
            const SuspendedEdit own(*this);
            // The picked colour goes into the panel and is read back from there, so the mask gets
            // exactly what the panel shows.
            geom_->SetColour(pipette_->pickedColor());
            view_->SetMaskColour(geom_->Colour());
        }
    } else if (name == L"FitLeftPanel") {
        left_->Layout();
        splitter_->Layout();
    } else if (name == L"IgnoreContentDidChange") {
        // A count, not a switch, so pairs may nest: after two of these, one
        // "ConsiderContentDidChange" leaves 1 and the changes are still ignored. The floor of 0
        // keeps a surplus one from upsetting the next pair.
        ++ignoring_;
    } else if (name == L"ConsiderContentDidChange") {
        ignoring_ = std::max(0, ignoring_ - 1);
    } else if (name == L"UpdatePDFManager") {
        {
            const SuspendedEdit own(*this);
            // Writing the page raises change notices too, hence the suspension around it.
            if (manager_)
                manager_->RefreshPage();
        }
        EnableControls();
    } else if (name == L"DoUndoRedo") {
        UndoRedo(value > 0 ? UndoStep::Undo : UndoStep::Redo);
    } else if (name == L"NumPagesDidChange") {
        UpdatePageStatus();
        UpdatePageButtons();
    } else if (name == L"UpdatePageInfo") {
        ShowCurrentPage();
    } else if (name == L"SelectedPageDidChanged") {
    } else {
        DBG_TRACE(DBG::LEVEL_INFO, "PAFrame::Event", "unknown message = " << name);
    }
}

void PAFrame::Event(const std::wstring& name, const std::wstring& text, int field) {
    if (name == L"SetStatusText") {
        SetStatusText(text, field);
        return;
    }
    DBG_TRACE(DBG::LEVEL_INFO, "PAFrame::Event", "unknown message = " << name);
}

void PAFrame::AddColorStrip(double x, double y) {
    if (!manager_)
        return;
    const int index = view_->GetSelectedPageId();
    // The dialog must live until AddColourStrip has run, because its inks and style are passed on
    // by reference.
    PADlgColStrip dialog(this, manager_.get(), index);
    const int answer =
        runColourStripDialog ? runColourStripDialog(dialog) : ShowModalDialog(&dialog);
    // 5100 is the dialog's OK; any other answer leaves the page untouched.
    if (answer != 5100)
        return;
    GOPage* strip = nullptr;
    {
        const SuspendedEdit own(*this);
        strip = view_->AddColourStrip({x, y}, dialog.Inks(), dialog.Style());
    }
    if (!strip)
        geom_->SetMessage(kReportError, paText("IDS_ERR_COLORSTRIP"));
    EnableControls();
}

// Takes a point in the frame's client area and goes through screen coordinates, which both windows
// share. On false, page is left as it was and must not be used.
bool PAFrame::inDestView(const wxPoint& clientPoint, GEVPoint& page) const {
    const wxPoint screen = ClientToScreen(clientPoint);
    if (!view_ || !view_->IsShownOnScreen() || !view_->GetScreenRect().Contains(screen))
        return false;
    view_->ScreenToPagePoint(screen, page);
    return true;
}

bool PAFrame::inDocsView(const wxPoint& clientPoint, GEVPoint& page) const {
    const wxPoint screen = ClientToScreen(clientPoint);
    if (!docs_ || !docs_->IsShownOnScreen() || !docs_->GetScreenRect().Contains(screen))
        return false;
    docs_->ScreenToPagePoint(screen, page);
    return true;
}

wxMenu* PAFrame::ContextMenuAt(const wxPoint& clientPoint, MenuDisplay display) {
    // Kept for OnMenuId, which receives only an id and needs the place of the click.
    menuPoint_ = clientPoint;
    // Held as a member because the caller gets a pointer into it; that pointer lasts until the
    // next call replaces the menu.
    contextMenu_ = std::make_unique<QVXPopupMenu>(this);
    QVXPopupMenu& m = *contextMenu_;
    GEVPoint page;
    if (inDestView(clientPoint, page)) {
        const int movable = view_->AllSelectedMovable() ? 0 : QVXPopupMenu::kDisabled;
        m.AddItem("IDS_MN_ZOOMIN", "", "IDS_TT_ZOOMWIN", QVXPopupMenu::kNormal, 0);
        m.AddItem("IDS_MN_LASTVIEW", "", "IDS_TT_LASTVIEW", QVXPopupMenu::kNormal, 0);
        m.AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
        m.AddItem("IDS_MN_ADDRECT", "", "", QVXPopupMenu::kNormal, 0);
        m.AddItem("IDS_MN_ADDCOLORSTRIP", "", "", QVXPopupMenu::kNormal, 0);
        m.AddItem("IDS_MN_DELETE", "", "", QVXPopupMenu::kNormal, movable);
        m.AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
        m.AddItem("IDS_MN_INFRONT", "", "", QVXPopupMenu::kNormal, movable);
        const int single = view_->GetSelectedPageId();
        if (single >= 0 && manager_ && manager_->HasMarkID(single))
            m.AddItem("IDS_MN_TRANSFER_POS", "", "", QVXPopupMenu::kNormal, 0);
        m.AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
        m.AddItem("IDS_MN_ROTATE", "", "", QVXPopupMenu::kNormal, movable);
        // The submenu is added before its four entries, which name it as their parent.
        m.AddItem("IDS_MN_ORIENTATION", "", "", QVXPopupMenu::kSubMenu, movable);
        for (const char* key :
             {"IDS_MN_ORIENT0", "IDS_MN_ORIENT90", "IDS_MN_ORIENT180", "IDS_MN_ORIENT270"})
            m.AddItem(key, "IDS_MN_ORIENTATION", "", QVXPopupMenu::kNormal, movable);
        m.AddItem("IDS_MN_MIRRORHORZ", "", "", QVXPopupMenu::kNormal, movable);
        m.AddItem("IDS_MN_MIRRORVERT", "", "", QVXPopupMenu::kNormal, movable);
        const bool undo = manager_ && manager_->CanUndo();
        const bool redo = manager_ && manager_->CanRedo();
        // The separator is added only when an entry follows; with just one of the two possible,
        // the other is shown disabled.
        if (undo || redo) {
            m.AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
            m.AddItem("IDS_MN_UNDO", "", "", QVXPopupMenu::kNormal,
                      undo ? 0 : QVXPopupMenu::kDisabled);
            m.AddItem("IDS_MN_REDO", "", "", QVXPopupMenu::kNormal,
                      redo ? 0 : QVXPopupMenu::kDisabled);
        }
        view_->FillContextMenu(page, m);
    } else if (inDocsView(clientPoint, page)) {
        docs_->OnContextMenu(page, m);
    }
    // A point outside both panes leaves the menu empty, and an empty menu is not shown.
    if (display == MenuDisplay::Shown && m.Menu().GetMenuItemCount() > 0)
        m.Show(clientPoint.x, clientPoint.y);
    return &m.Menu();
}

void PAFrame::OnContextMenu(wxContextMenuEvent& event) {
    wxPoint at = event.GetPosition();
    // A menu called up by the keyboard has no position, so the pointer's place is used. Otherwise
    // the event gives screen coordinates; either way the frame's client area is what ContextMenuAt
    // expects.
    at = at == wxDefaultPosition ? ScreenToClient(wxGetMousePosition()) : ScreenToClient(at);
    ContextMenuAt(at, MenuDisplay::Shown);
}

void PAFrame::OnMenu(wxCommandEvent& event) {
    OnMenuId(event.GetId());
}

void PAFrame::OnMenuId(int id) {
    QVXProperties& texts = QVXProperties::Instance();
    auto is = [&](const char* key) { return id == texts.GetId(key); };
    GEVPoint page;
    // Uses the stored point and not the pointer, which has moved to the menu entry by now.
    if (inDestView(menuPoint_, page)) {
        if (is("IDS_MN_ZOOMIN")) {
            view_->StartZoomRect();
        } else if (is("IDS_MN_LASTVIEW")) {
            view_->ZoomTo(7);
        } else if (is("IDS_MN_ADD")) {
            AddSelectedPage(page.x, page.y);
        } else if (is("IDS_MN_ADDRECT")) {
            {
                const SuspendedEdit own(*this);
                view_->AddMaskRect(page, geom_->Colour());
            }
        } else if (is("IDS_MN_ADDCOLORSTRIP")) {
            AddColorStrip(page.x, page.y);
        } else if (is("IDS_MN_DELETE")) {
            OnDeleteObject();
        } else if (is("IDS_MN_INFRONT")) {
            view_->BringToFront();
        } else if (is("IDS_MN_TRANSFER_POS")) {
            TransferPosition();
        } else if (is("IDS_MN_ROTATE")) {
            OnRotateObject();
        } else if (is("IDS_MN_ORIENT0") || is("IDS_MN_ORIENT90") || is("IDS_MN_ORIENT180") ||
                   is("IDS_MN_ORIENT270")) {
            const int angle = is("IDS_MN_ORIENT0")     ? 0
                              : is("IDS_MN_ORIENT90")  ? 90
                              : is("IDS_MN_ORIENT180") ? 180
                                                       : 270;
            {
                const SuspendedEdit own(*this);
                view_->SetOrientation(angle);
            }
        } else if (is("IDS_MN_MIRRORHORZ")) {
            view_->MirrorHorizontal();
        } else if (is("IDS_MN_MIRRORVERT")) {
            view_->MirrorVertical();
        } else if (is("IDS_MN_UNDO") || is("IDS_MN_REDO")) {
            UndoRedo(is("IDS_MN_UNDO") ? UndoStep::Undo : UndoStep::Redo);
        } else {
            // Ids not known here may belong to entries the view itself added in FillContextMenu.
            view_->OnMenuCommand(page, id);
        }
        handler_->UpdateUI();
    }
    // A second test of its own, which refills page in the tree's coordinates; the value from the
    // destination view would mean nothing there.
    if (inDocsView(menuPoint_, page))
        docs_->OnMenuCommand(page, id);
}

void PAFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize now = event.GetSize();
    // The destination view keeps its page fitted itself, once it has its new size: here, before
    // the panes are laid out, its visible part is still the old one.
    frameSize_ = now;
}

void PAFrame::OnSashPosChanged(wxSplitterEvent& event) {
    event.Skip();
    const int position = event.GetSashPosition();
    // With sash_ at 240 and an event at 240, d is 0 and no new layout is queued.
    const int d = position - sash_;
    if (d == 0)
        return;
    // The panes may take their new widths after this event (they do while the sash is dragged
    // live): the message column follows once they have.
    CallAfter([this] {
        // This runs later from the event loop, and the frame may have been closed in between.
        if (closed_)
            return;
        left_->Layout();
        geom_->AdjustWidth();
    });
    // The tree fits its thumbnails to its new width itself, once it has it.
    sash_ = position;
}

void PAFrame::OnDocsMouse(wxMouseEvent& event) {
    // The tree still has to see the mouse itself, for instance to select the node pressed.
    event.Skip();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        dragFrom_ = event.GetPosition();
        dragArmed_ = true;
        return;
    }
    // The second condition catches a release that happened outside the tree and was never reported
    // here; without it the next move would start a drag.
    if (type == wxEVT_LEFT_UP || !event.LeftIsDown()) {
        dragArmed_ = false;
        return;
    }
    if (!dragArmed_)
        return;
    const wxPoint moved = event.GetPosition() - dragFrom_;
    // The system may have no value and answer -1, so at least 3 pixels are required.
    const int dx = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_X, docs_));
    const int dy = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, docs_));
    // One direction is enough: with limits of 4, a move of 3 and 2 is still a click, one of 5 and
    // 0 is a drag.
    if (std::abs(moved.x) < dx && std::abs(moved.y) < dy)
        return;
    // Disarmed before the drag, because the drag can swallow the button's release and the next
    // move would then start another.
    dragArmed_ = false;
    // Starts from the point of the press, so the node dragged is the one pressed even if the
    // pointer has reached its neighbour.
    StartNodeDrag(dragFrom_);
}

// True means that a drag took place, whether or not anything accepted the drop.
bool PAFrame::StartNodeDrag(const wxPoint& devicePoint) {
    if (!docs_->Root())
        return false;
    GEVPoint p;
    docs_->DeviceToPagePoint({double(devicePoint.x), double(devicePoint.y)}, p);
    GONode* node = docs_->Root()->HitTest(docs_->Context(), p);
    if (!node || (node->Kind() != L"DocNode" && node->Kind() != L"PageNode"))
        return false;
    const int doc = node->Prop(L"Doc", -1);
    // A document node stands for its first page, ordinal 0, and a negative ordinal of a page node
    // is raised to 0 as well.
    const int ord = node->Kind() == L"PageNode" ? std::max(0, node->Prop(L"Ord")) : 0;
    if (doc < 0)
        return false;
    // The data carries the values and the token of this drag, which ends with it.
    const uint64_t token = IdMapDrag::Begin();
    const IdMapDragData data = IdMapDrag::Make(doc, ord, token);
    wxCustomDataObject object{wxDataFormat(IdMapDrag::kFormat)};
    // SetData copies the bytes of the structure, so IdMapDragData must stay plain values without
    // pointers to owned memory.
    object.SetData(sizeof data, &data);
    if (runDrag) {
        runDrag(object);
    } else {
        wxDropSource source(object, docs_);
        // Returns only when the drop is over, so the token stays valid for the whole drag and is
        // ended straight after.
        source.DoDragDrop(wxDrag_CopyOnly);
    }
    IdMapDrag::End(token);
    return true;
}
