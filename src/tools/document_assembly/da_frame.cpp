/*
 * Builds and runs a window with three panes over one montage: a documents tree and a preview side
 * by side, and a list below them. The panes get the frame as their message target, and Event turns
 * the texts they send into calls on the other panes or the montage. Additions change the montage
 * first, then refill the list and rebuild the preview from it. The constructor keeps a fixed
 * order: montage, preview scale, panes, tree nodes, stored sizes, then event handlers and host
 * notifications. Once closing has set closed_, late messages and notifications return early.
 */
#include "tools/document_assembly/da_frame.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "base/preferences.h"
#include "base/text_with_name.h"
#include "infra/dbg_client.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_docs_view.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/da_pnl_list.h"
#include "tools/document_assembly/da_preview.h"
#include "tools/document_assembly/da_preview_nodes.h"
#include "toolui/copy_drag.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/docs_dnd.h"
#include "toolui/id_map_drag.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_frame_factory.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

constexpr int kDAOuterSplitter = 608;
constexpr int kDAInnerSplitter = 607;
const double kDAPreviewScales[3] = {0.1, 0.15, 0.25};

// The result and found are separate answers: a missing key gives the fallback, stores it at once
// and sets found to false, so a caller can tell a first run from a stored value that happens to
// equal the fallback.
int daReadInt(const wchar_t* key, int fallback, bool* found) {
    PREFInt pref;
    *found = pref.Init(key, Preferences::Instance());
    if (!*found) {
        pref.Set(fallback);
        return fallback;
    }
    return pref.Get();
}

void daWriteInt(const wchar_t* key, int value) {
    PREFInt pref;
    pref.Init(key, Preferences::Instance());
    pref.Set(value);
}

} // namespace

// The panes take raw pointers to the montage, so it has to exist before CreateWindows. The size
// and sash handlers are bound only near the end, so the resizing done in here does not reach
// OnSize or OnSashChanged.
DAFrame::DAFrame(wxWindow* parent, void* owner, const wxString& title, const wxPoint& pos,
                 const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = false, .withNavigation = false}) {
    DBG_TRACE_SCOPE("DAFrame::DAFrame");
    AVDoc active = AVAppGetActiveDoc();
    // Set before the montage is made, which takes this path; the SavePapers message later writes
    // the papers to the same file.
    papersFile_.set((ToolEnvironment::Get()->ConfigFolder() + "Papers.ini").c_str());
    montage_ = std::make_unique<DAMontage>(active, papersFile_);
    if (active)
        hostDoc_ = AVDocGetPDDoc(active);
    montage_->Papers().SetName(0, QVXProperties::Instance().GetString("IDS_DLG_DEFAULT"));
    bool found = false;
    // A stored index outside the table reads as the medium size.
    previewSize_ = daReadInt(L"DAPreviewSizeIdx", 1, &found);
    if (previewSize_ < 0 || previewSize_ > 2)
        previewSize_ = 1;
    // This scale is shared by reference and not held by the frame, so it is set before the preview
    // is created and built.
    GONodePagePart::PreviewScale() = kDAPreviewScales[previewSize_];
    CreateWindows();
    // Drags start only in this window's two trees, each through its own starter.
    docs_->Context().dragStarter = [this](GONode& node, GONodeContext&, const GEVPoint&, int) {
        return RunNodeDrag(node, docs_);
    };
    preview_->Context().dragStarter = [this](GONode& node, GONodeContext&, const GEVPoint&, int) {
        return RunNodeDrag(node, preview_);
    };
    docs_->CreateRootNodes(&container_, L"DADocs");
    preview_->Build(L"DADocs");
    SetSplitter(outer_);
    LoadPrefs(L"DA");
    wxSize s = GetSize();
    const wxSize best = GetBestSize();
    // LoadPrefs may have restored a height under what the controls need; only the height is raised
    // here, the width is left to the minimum size set further down.
    if (s.y < best.y) {
        s.y = best.y;
        SetSize(s);
    }
    // The starting point for OnSize, which works with differences to the last size and not with
    // absolute sizes.
    lastSize_ = GetSize();
    // In a window 700 high, a first run gives the upper pane 700 - 200 = 500; with a stored value
    // it gets DocsViewWidth(), but at most 700 - 230 = 470. Both are only wishes, limited again
    // below.
    const int vertical = daReadInt(L"DAVerticalView", 200, &found);
    if (!found) {
        treeWidth_ = 200;
        topHeight_ = lastSize_.y - 200;
    } else {
        topHeight_ = std::min(DocsViewWidth(), lastSize_.y - 230);
        treeWidth_ = vertical;
    }
    outer_->SetMinimumPaneSize(230);
    inner_->SetMinimumPaneSize(160);
    // The tree opens wide enough for its rows' texts, as far as the preview keeps its least
    // width.
    treeWidth_ = std::max(treeWidth_, std::min(docs_->RowsWidth(), GetClientSize().x -
                                                                       inner_->GetSashSize() - 160));
    // The list below keeps what its controls need (its grid's rows).
    topHeight_ =
        std::max(230, std::min(topHeight_, outer_->GetClientSize().y - outer_->GetSashSize() -
                                               list_->GetMinSize().y));
    // The limit above in numbers: with a client height of 600, a sash of 5 and a list that needs
    // 250, the upper pane gets at most 345. If the list needed 400, the bound would be 195 and the
    // minimum of 230 would win.
    outer_->SetSashPosition(topHeight_, true);
    if (inner_->IsSplit())
        inner_->SetSashPosition(treeWidth_, true);
    // At least 950 x 500, wide enough for every control of the list and high enough for the
    // least upper pane above all the list needs; never wider than the screen's room, where the
    // list's columns give way (its grid scrolls): the room the work area leaves here, and the
    // room a window manager's frame leaves once it framed the window (LeastWidthGivesWay).
    Layout();
    // The list sits in two bordered splitters and a panel.
    const int listNeeds = std::max(list_->GetBestSize().x, list_->GetSizer()->CalcMin().x);
    // The list's width plus the window's own frame plus 16 for the borders around the list. A list
    // that needs 940 in a window with a frame of 10 gives 966; one that needs 900 gives 926, so
    // 950 holds.
    int need = std::max(950, listNeeds + GetSize().x - GetClientSize().x + 16);
    if (const wxSize room = RoomOnItsScreen(this); room != wxDefaultSize)
        need = std::min(need, room.x);
    // The 500 is only a first value: KeepListRoom reads the minimum width back from here and
    // replaces the height.
    SetMinSize(wxSize(need, 500));
    KeepListRoom();
    // GTK gives the list's entries their height once shown: the room is measured again then.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // Skipped so that other handlers still see the event; the measuring is put off with
        // CallAfter until the show handling has returned.
        event.Skip();
        if (event.IsShown())
            CallAfter(&DAFrame::KeepListRoom);
    });
    // Each push needs one pop before the window is destroyed: CloseFrame does it, or the
    // destructor when closed_ is still false.
    DialogWxBasic::PushTBEvtHandlers(this);
    Bind(wxEVT_SIZE, &DAFrame::OnSize, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &DAFrame::OnSashChanged, this);
    // The range has to match the ids in CreateButtonBar's table, and both ends belong to it.
    Bind(wxEVT_BUTTON, &DAFrame::OnButton, this, 600, 603);
    Bind(wxEVT_CONTEXT_MENU, &DAFrame::OnContextMenu, this);
    Bind(wxEVT_MENU, &DAFrame::OnMenuCommand, this, 10000, 20000);
    // Last, because the notification handlers work on the panes, which have to be complete by
    // then.
    RegisterNotifications();
}

// After CloseFrame, closed_ is true and only the panes and members are left to go. Otherwise the
// block below does the part of closing that others depend on, without saving preferences.
DAFrame::~DAFrame() {
    // A window destroyed without CloseFrame (by the toolkit) still lets go of the host and of
    // its pushed handlers, and reports its end.
    if (!closed_) {
        Shutdown();
        DialogWxBasic::PopTBEvtHandlers(this);
        closed_ = true;
        TellOwnerClosed(*this, kClosedEvent);
    }
    // The panes point into the montage: they go first.
    DestroyChildren();
    // Members are destroyed before the base class destructor runs, and that is where the toolkit
    // would otherwise destroy the children. Without the explicit DestroyChildren above, the panes
    // would outlive the montage and the document container.
    montage_.reset();
}

bool DAFrame::WantsNotification(NSelector selector) {
    return selector == AVDocDidOpenNSEL || selector == AVDocWillCloseNSEL ||
           selector == PDPageContentsDidChangeNSEL || selector == PDDocDidChangePagesNSEL;
}

// Nests the panes: the outer splitter holds the inner one above and the list's splitter below, and
// the inner one holds the tree with its buttons on the left and the preview on the right. A parent
// has to be created before its children, which sets the order here.
void DAFrame::CreateWindows() {
    outer_ = new wxSplitterWindow(this, kDAOuterSplitter, wxDefaultPosition, wxDefaultSize,
                                  wxSP_3D | wxSP_BORDER, "splitter");
    inner_ = new wxSplitterWindow(outer_, kDAInnerSplitter, wxDefaultPosition, wxDefaultSize,
                                  wxSP_3DSASH, "splitter");
    auto* left =
        new wxPanel(inner_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* leftSizer = new wxFlexGridSizer(3, 1, 0, 0);
    leftSizer->AddGrowableCol(0);
    leftSizer->AddGrowableRow(0);
    leftSizer->SetFlexibleDirection(wxBOTH);
    leftSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    docs_ = new DADocsView(left, this, montage_.get());
    leftSizer->Add(docs_, 1, wxEXPAND, 0);
    // The window takes ownership of its drop target, so nothing here deletes it.
    docs_->SetDropTarget(new DocsDnDFile(docs_));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    CreateButtonBar(left, row);
    leftSizer->Add(row, 1, wxEXPAND | wxALL, 5);
    left->SetSizer(leftSizer);
    preview_ = new DAPreView(inner_, this, montage_.get());
    // The tree's width is still the default of 200 at this point; the constructor reads the stored
    // width later and moves the sash then.
    inner_->SplitVertically(left, preview_, treeWidth_);
    listSplitter_ = new wxSplitterWindow(outer_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxSP_3D | wxSP_BORDER, "splitter");
    auto* listPanel = new wxPanel(listSplitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL, "panel");
    auto* listSizer = new wxFlexGridSizer(1, 1, 0, 0);
    listSizer->AddGrowableCol(0);
    listSizer->AddGrowableRow(0);
    list_ = new DAPnlList(listPanel, this, montage_.get());
    listSizer->Add(list_, 1, wxEXPAND, 0);
    listPanel->SetSizer(listSizer);
    // This splitter holds a single pane and is not split, so it only frames the list.
    listSplitter_->Initialize(listPanel);
    outer_->SplitHorizontally(inner_, listSplitter_);
    list_->SetPreviewSize(previewSize_);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(outer_, 1, wxEXPAND);
    SetSizer(top);
}

void DAFrame::CreateButtonBar(wxPanel* panel, wxSizer* sizer) {
    struct Button {
        int id;
        const char* image;
        const char* tip;
    };
    const Button buttons[] = {{600, "AddFavoriteBtn.png", "IDS_TT_ADDFAVORITE"},
                              {601, "AddBtn.png", "IDS_TT_ADDDOC"},
                              {602, "DeleteBtn.png", "IDS_TT_DELDOC"},
                              {603, "T24_Add.png", "IDS_TT_ADD"}};
    QVXDlgUtil util;
    const std::string folder = ToolEnvironment::Get()->GetImageName(0);
    for (int i = 0; i < 4; ++i) {
        // A spacer that takes all free width goes before the fourth button and pushes it to the
        // right edge, apart from the three buttons that work on the tree.
        if (i == 3)
            sizer->Add(0, 0, 1, wxEXPAND | wxALL, 5);
        auto* b = new wxBitmapButton(panel, buttons[i].id, wxNullBitmap, wxDefaultPosition,
                                     wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "button");
        wxBitmap image;
        const std::string file = folder + buttons[i].image;
        // A missing or unreadable image leaves the button without picture and tooltip, but it is
        // still created, placed and usable, so the entries of buttons_ are set in any case.
        if (wxFileExists(wxString::FromUTF8(file)) &&
            image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) {
            b->SetBitmap(image);
            util.SetToolTip(b, buttons[i].tip);
        }
        sizer->Add(b, 0, i == 3 ? 0 : wxALIGN_CENTER_VERTICAL, 0);
        buttons_[i] = b;
    }
    sizer->Add(0, 0, 0, wxALL, 5);
    // Disabled until the tree has a selection; UpdateAddButton switches it from then on.
    buttons_[3]->Enable(false);
}

double DAFrame::PreviewScale() const {
    return kDAPreviewScales[std::clamp(previewSize_, 0, 2)];
}

// Shows the window before the panes are initialised and laid out, so their layout works with the
// sizes of a visible window.
void DAFrame::ShowFrame() {
    Show(true);
    list_->Init();
    // The layout is updated here only when FitPagesToWidth answers false.
    if (!preview_->FitPagesToWidth(0))
        preview_->UpdateLayout();
    docs_->SetPageNodeScale(docs_->LayoutPageNodes(0));
    docs_->UpdateLayout();
}

// Answers the document of the first part, not the host document the window was opened with; null
// while the montage is empty and after closing has released it.
PDDoc DAFrame::GetPDDoc() {
    if (!montage_ || montage_->Count() == 0)
        return nullptr;
    return montage_->Part(0)->Doc();
}

bool DAFrame::HandleKey(wxKeyEvent& event) {
    // Keys no control took go to the preview's view.
    if (!preview_ || closed_)
        return false;
    return preview_->GetEventHandler()->ProcessEvent(event);
}

void DAFrame::UpdateAddButton() {
    if (buttons_[3] && docs_)
        buttons_[3]->Enable(docs_->HasSelection());
}

void DAFrame::OnPageContentsChanged(PDPage page) {
    if (!page || closed_)
        return;
    // Both page notifications are suspended while the tree updates the document, so a change
    // reported during the update does not start another one.
    RunSuspended({PDPageContentsDidChangeNSEL, PDDocDidChangePagesNSEL},
                 [&] { docs_->UpdateDoc(PDPageGetDoc(page)); });
}

void DAFrame::OnDocumentOpened(AVDoc doc) {
    if (!closed_ && docs_)
        docs_->AddDoc(doc);
}

void DAFrame::OnOtherDocumentClosing(AVDoc doc) {
    if (!closed_ && docs_)
        docs_->RemoveDoc(doc);
}

// The order matters: the montage gets its new parts first, then the list and the preview are
// refreshed from it. The refresh also runs when nothing was added.
void DAFrame::AddSelection() {
    docs_->AddSelectionToMontage();
    list_->SetAnchorToLastSelected();
    list_->FillGrid(-1);
    list_->ShowMessages();
    preview_->Rebuild();
}

void DAFrame::OnButton(wxCommandEvent& event) {
    list_->ClearMessages();
    // An open cell edit is ended before the action, because adding parts refills the grid under
    // it.
    list_->EndCellEdit();
    switch (event.GetId()) {
    case 600:
    // Both ids open the same file dialog in the folder stored under DADocs; they differ only in
    // how the chosen files are listed, 600 as favorites and 601 as documents.
    case 601: {
        PREFString folder;
        folder.Init(L"DADocs", Preferences::Instance());
        docs_->OpenDocsFileDialog(event.GetId() == 600 ? ListedAs::Favorite : ListedAs::Document,
                                  folder.Get(), DocsView::Cff2Files::Refused);
        docs_->UpdateLayout();
        break;
    }
    case 602:
        docs_->DeleteSelectedDoc();
        docs_->UpdateLayout();
        break;
    case 603:
        AddSelection();
        break;
    default:
        event.Skip();
        break;
    }
}

// Raises the minimum height to what the list needs now and enlarges a window that is lower. With a
// pane minimum of 230, a sash of 5, a list of 280 and 40 for the window's frame this gives 555; a
// sum under 500 counts as 500. It can run repeatedly, as it measures anew each time.
void DAFrame::KeepListRoom() {
    const int needHeight =
        std::max(500, outer_->GetMinimumPaneSize() + outer_->GetSashSize() + list_->GetMinSize().y +
                          GetSize().y - outer_->GetClientSize().y);
    SetMinSize(wxSize(GetMinSize().x, needHeight));
    if (GetSize().y < needHeight)
        SetSize(GetSize().x, needHeight);
    // The upper pane gives the list what it needs.
    const int top = outer_->GetClientSize().y - outer_->GetSashSize() - list_->GetMinSize().y;
    // The sash is only ever moved up here, and not above the pane minimum; a list that already has
    // more room than it needs keeps it.
    if (outer_->GetSashPosition() > top)
        outer_->SetSashPosition(std::max(top, outer_->GetMinimumPaneSize()), true);
}

void DAFrame::OnSize(wxSizeEvent& event) {
    const wxSize s = event.GetSize();
    const int dh = s.y - lastSize_.y;
    const int dw = s.x - lastSize_.x;
    if (dh != 0 && outer_) {
        // Growing from 700 to 730 moves a sash at 400 to 430, so the upper panes take the 30
        // pixels. Shrinking gives a negative difference, which passes the test against 100
        // whatever its size.
        const int top = outer_->GetSashPosition() + dh;
        // The list keeps its height unless the window jumped by 100 pixels or more.
        if (top < lastSize_.y && dh < 100) {
            topHeight_ = top;
            outer_->SetSashPosition(top, true);
        }
    }
    // The preview wraps its rows at its own new width itself: here it has its old one.
    if (dw != 0 && list_)
        list_->OnWidthChanged(dw, dh);
    // Stored after the differences were used, ready for the next event. The event is skipped so
    // that the toolkit's own layout still runs.
    lastSize_ = s;
    event.Skip();
}

// Events of all the splitters inside the window arrive here, so the id tells them apart. An outer
// sash moved from 400 to 370 tells the list a height difference of -30.
void DAFrame::OnSashChanged(wxSplitterEvent& event) {
    if (event.GetId() == kDAInnerSplitter) {
        // The tree fits its thumbnails to its new width itself, once it has it.
        treeWidth_ = event.GetSashPosition();
    } else if (event.GetId() == kDAOuterSplitter) {
        const int old = topHeight_;
        topHeight_ = event.GetSashPosition();
        list_->OnWidthChanged(0, topHeight_ - old);
    }
    event.Skip();
}

QVXPopupMenu* DAFrame::ContextMenuAt(const wxPoint& client, MenuDisplay display) {
    // Kept in screen coordinates, because OnMenuId later looks up the pane and the page point from
    // it, when the mouse has already moved on to a menu entry.
    menuScreen_ = ClientToScreen(client);
    // Replaces and so destroys the previous menu; the frame owns the new one, and the pointer
    // answered is valid until the next call.
    menu_ = std::make_unique<QVXPopupMenu>(this);
    GEVPoint page;
    if (preview_ && preview_->IsScreenPointVisible(menuScreen_)) {
        preview_->ScreenToPagePoint(menuScreen_, page);
        preview_->OnContextMenu(page, *menu_);
    } else if (docs_ && docs_->IsScreenPointVisible(menuScreen_)) {
        docs_->ScreenToPagePoint(menuScreen_, page);
        docs_->OnContextMenu(page, *menu_);
    }
    // A menu that got no entries, as over a point in neither view, is answered but not shown.
    if (display == MenuDisplay::Shown && menu_->Menu().GetMenuItemCount() > 0)
        menu_->Show(client.x, client.y);
    return menu_.get();
}

void DAFrame::OnContextMenu(wxContextMenuEvent& event) {
    // A menu asked from the keyboard has no position: the mouse's place.
    const wxPoint screen =
        event.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : event.GetPosition();
    ContextMenuAt(ScreenToClient(screen), MenuDisplay::Shown);
}

void DAFrame::OnMenuCommand(wxCommandEvent& event) {
    OnMenuId(event.GetId());
}

// Uses the point where the menu was opened, not the mouse's present place. A command is dropped
// when neither view shows that point.
void DAFrame::OnMenuId(int id) {
    if (closed_)
        return;
    GEVPoint page;
    if (docs_ && docs_->IsScreenPointVisible(menuScreen_)) {
        docs_->ScreenToPagePoint(menuScreen_, page);
        docs_->OnMenuCommand(page, id);
    } else if (preview_ && preview_->IsScreenPointVisible(menuScreen_)) {
        preview_->ScreenToPagePoint(menuScreen_, page);
        preview_->OnMenuCommand(page, id);
    }
}

// A node without a Doc value, or with a negative one, cannot be dragged and answers false. A
// negative Ord is taken as 0. True means that the drag ran, not that something was dropped.
bool DAFrame::RunNodeDrag(GONode& node, QVXView* source) {
    const int doc = node.Prop(L"Doc", -1);
    const int ord = std::max(0, node.Prop(L"Ord"));
    if (doc < 0 || closed_)
        return false;
    const bool fromPreview = source == preview_;
    // The data carries the values and the token of this drag, which ends with it.
    const uint64_t token = IdMapDrag::Begin();
    const IdMapDragData data = IdMapDrag::Make(doc, ord, token);
    wxCustomDataObject object{wxDataFormat(IdMapDrag::kFormat)};
    object.SetData(sizeof data, &data);
    // For a preview node, Doc is the part's index in the montage. While previewDrag_ holds it, a
    // DoDropFiles message means a copy of that part; at -1 it means the tree's selection.
    if (fromPreview) {
        // The tree switches the list's drop target itself; the preview's drag does it here.
        previewDrag_ = doc;
        list_->SetDropTarget(true);
    }
    if (runDrag)
        runDrag(object);
    else
        DragAsCopy(object, source);
    // Ended even when the window was closed during the drag, so the token does not outlive it.
    IdMapDrag::End(token);
    // The window may have been closed while the drag ran, so closed_ is tested again before the
    // list is touched.
    if (fromPreview && !closed_) {
        previewDrag_ = -1;
        list_->SetDropTarget(false);
    }
    return true;
}

// Runs inside the drag, while previewDrag_ still holds the part's index. The montage is changed at
// once; the selection, the list and the preview follow later.
void DAFrame::DropPreviewPart() {
    const int from = previewDrag_;
    if (!montage_->Part(from))
        return;
    // The first selected part stands for the drop row; -1 remains when none is selected.
    int row = -1;
    for (int i = 0; i < montage_->Count(); ++i)
        if (montage_->Part(i)->Selected()) {
            row = i;
            break;
        }
    const int copy = montage_->DuplicatePart(from);
    if (copy < 0)
        return;
    // Behind the drop row, or last when the drop hit no row.
    const int to = row < 0 ? montage_->Count() - 1 : row + 1;
    // With three parts, the copy makes four: a drop on row 0 moves it to 1, a drop on no row to 3.
    // The offsets are updated after the move, when the order is final.
    montage_->MovePart(copy, to);
    montage_->UpdateOffsets();
    // The preview's node that runs the drag is still on the stack (and its press sets the
    // selection after it): the copy is selected and the tree rebuilt after.
    CallAfter([this, to] {
        // The window can be closed between the drop and this deferred call, which then has nothing
        // left to work on.
        if (closed_ || !montage_)
            return;
        for (int i = 0; i < montage_->Count(); ++i)
            montage_->Part(i)->SetSelected(i == to);
        list_->SetAnchorToLastSelected();
        list_->FillGrid(-1);
        list_->ShowMessages();
        preview_->Rebuild();
    });
}

// The texts have to match exactly what the panes send. What i1 to i3 mean depends on the text: a
// part, an entry, a size index or a point.
void DAFrame::Event(const std::wstring& text, int i1, int i2, int i3) {
    DBG_TRACE_SCOPE("DAFrame::Event");
    // After the preferences were saved the montage is gone: nothing reaches it any more.
    if (closed_ || !montage_)
        return;
    if (text == L"DoClose") {
        CloseFrame();
    } else if (text == L"DocsViewButtDown") {
        UpdateAddButton();
    } else if (text == L"UpdateListSelection") {
        list_->ShowSelection();
        list_->SetAnchorToLastSelected();
    } else if (text == L"UpdateList") {
        list_->FillGrid(-1);
    } else if (text == L"ScalePreview") {
        // An index that is unchanged or outside the scale table is ignored, so the preview is not
        // scaled for nothing and the stored index stays valid.
        if (i1 != previewSize_ && i1 >= 0 && i1 <= 2) {
            previewSize_ = i1;
            preview_->SetPreviewScale(kDAPreviewScales[i1]);
        }
    } else if (text == L"OpenInDocsViewFailed") {
        const std::wstring message = QVXProperties::Instance().GetString("IDS_FILE_OPEN_ERR");
        // An index that names no entry of the container still gets reported, only without a file
        // name.
        if (i1 < 0 || static_cast<size_t>(i1) >= container_.entries.size())
            list_->AddMessageW(2, message.c_str());
        else
            list_->AddMessageW(2, TextWithName(message, container_.GetPath(i1)).c_str());
    } else if (text == L"DragIdMap started") {
        list_->SetDropTarget(true);
    } else if (text == L"DragIdMap finished") {
        list_->SetDropTarget(false);
    } else if (text == L"DoDropFiles") {
        if (previewDrag_ >= 0)
            DropPreviewPart();
        else
            AddSelection();
    } else if (text == L"SavePapers") {
        montage_->Papers().WriteFile(papersFile_);
    } else if (text == L"DoIconize") {
        Iconize(true);
    } else if (text == L"OnHelp") {
        wxCommandEvent help;
        OnHelp(help);
    } else if (text == L"ClearReport") {
        list_->ClearMessages();
    } else if (text == L"ContentDidChange") {
        preview_->OnContentChanged(i1);
        preview_->UpdateLayout();
    } else if (text == L"PaperDidChange") {
        preview_->UpdatePaperColours(i1);
    } else if (text == L"Refresh") {
        preview_->Rebuild();
    } else if (text == L"SelectInView") {
        preview_->SelectMarkedParts();
    } else if (text == L"InsertDoc") {
        preview_->InsertDocPart(i1, i2);
    } else if (text == L"DeleteDoc") {
        preview_->DeleteDocPart(i1);
    } else if (text == L"UpdateDAView") {
        preview_->UpdateLayout();
    } else if (text == L"DAPreViewButtDown") {
        // A press in the preview clears the tree's selection, so the add button has to be updated
        // with it.
        docs_->DeselectAll();
        docs_->UpdateLayout();
        UpdateAddButton();
    } else if (text == L"DocsCompTipButtonDown") {
        // The point comes as whole thousandths, since messages carry only integers: 12500 stands
        // for 12.5.
        preview_->OnButtonDown(*preview_, {i1 / 1000.0, i2 / 1000.0}, i3);
    } else if (text == L"SelectedDocDelete") {
        // The tree removed a document of its own; the montage keeps its parts.
    } else if (text == L"DocsTipButtonDown") {
        docs_->UpdateLayout();
    } else {
        unknown_ = text;
        DBG_TRACE(DBG::LEVEL_INFO, "DAFrame::Event", "unknown message = " << text);
    }
}

// A second call returns at once. The size and sash handlers are unbound before the montage goes,
// so restoring an iconized window below does not reach them.
void DAFrame::CloseFrame() {
    if (closed_)
        return;
    Shutdown();
    Unbind(wxEVT_SIZE, &DAFrame::OnSize, this);
    Unbind(wxEVT_SPLITTER_SASH_POS_CHANGED, &DAFrame::OnSashChanged, this);
    DialogWxBasic::PopTBEvtHandlers(this);
    SavePrefsAndClose();
    if (IsIconized())
        Iconize(false);
    Hide();
    // The toolkit deletes a top-level window later, not inside this call, so a pane whose DoClose
    // message led here can still return.
    Destroy();
}

// The values are read from the panes first, while the montage still exists, and only then is
// everything released.
void DAFrame::SavePrefsAndClose() {
    BaseFrame::SavePrefs(L"DA");
    list_->OnClose();
    if (inner_->IsSplit())
        daWriteInt(L"DAVerticalView", inner_->GetSashPosition());
    else
        daWriteInt(L"DAVerticalView", treeWidth_);
    daWriteInt(L"DAPreviewSizeIdx", previewSize_);
    container_.CloseAll();
    // Set before the montage goes and the owner is told: Event then drops what the panes still
    // send, and the destructor does not report the end a second time.
    closed_ = true;
    montage_.reset();
    TellOwnerClosed(*this, kClosedEvent);
}
