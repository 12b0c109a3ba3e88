/*
 * Joins the document model, the side panel, the 3D view and its mouse handler into one window.
 * Panel messages arrive in Event, which changes the model and then redraws the view; page changes
 * go through SetPage, with content notifications suspended, and end in Reloaded. Edits in the host
 * only mark the model, and the reload waits until the window is activated. Panel, view and handler
 * hold plain pointers to the model, so closing detaches them before the model is freed. The
 * toolbar spacer follows docsWidth_, the sash position last taken over.
 */
#include "tools/varnish3d/varn_frame.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <algorithm>

#include "base/file_path.h"
#include "infra/dbg_client.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/scrolled_column.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_frame_factory.h"
#include "toolui/tool_run_context.h"
#include "tools/varnish3d/dlg_varnish.h"
#include "tools/varnish3d/varn_view.h"
#include "tools/varnish3d/view3d_data.h"
#include "view/qvx_properties.h"

// The size event is missing here on purpose of order: the constructor binds it last, once the
// sizes it compares with are known.
wxBEGIN_EVENT_TABLE(VarnFrame, BaseFrame)
    EVT_MENU(505, VarnFrame::OnToolCommandEvent)
    EVT_MENU(VarnFrame::kToolReset, VarnFrame::OnToolCommandEvent)
    EVT_MENU(VarnFrame::kToolScale, VarnFrame::OnToolCommandEvent)
    EVT_MENU(VarnFrame::kToolZoom, VarnFrame::OnToolCommandEvent)
    EVT_MENU(VarnFrame::kToolMove, VarnFrame::OnToolCommandEvent)
    EVT_MENU(VarnFrame::kToolRotate, VarnFrame::OnToolCommandEvent)
    EVT_MENU(VarnFrame::kToolSpacer, VarnFrame::OnToolCommandEvent)
    EVT_SPLITTER_SASH_POS_CHANGED(VarnFrame::kMainSplitter, VarnFrame::OnSplitterPosChanged)
    EVT_CONTEXT_MENU(VarnFrame::OnContextMenuEvent)
    EVT_ACTIVATE(VarnFrame::OnActivateFrame)
wxEND_EVENT_TABLE()

namespace {

// The three mouse-mode tools by mode index (2 zoom, 3 move, 4 rotate) and the handler's tool.
struct VarnModeTool {
    int index;
    int toolId;
    int handlerTool;
};
// For example, choosing the move tool makes index 3 current and sets the handler's tool to 1, the
// value the handler passes to the model with each mouse action.
constexpr VarnModeTool kVarnModeTools[3] = {
    {2, VarnFrame::kToolZoom, 2}, {3, VarnFrame::kToolMove, 1}, {4, VarnFrame::kToolRotate, 0}};

// Null for an index outside 2 to 4, so callers that pass a stored index test the result.
const VarnModeTool* varnModeOfIndex(int index) {
    for (const VarnModeTool& m : kVarnModeTools)
        if (m.index == index)
            return &m;
    return nullptr;
}

} // namespace

// The order matters: CreateLayout passes the model to the side panel and creates the view, and the
// handler registers itself with that view, so it comes after both. The tools are added before
// UpdateToolSpacer, which does nothing while tool 505 is absent.
VarnFrame::VarnFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
                     const std::string& toolSet, const wxPoint& pos, const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = true, .withNavigation = false}) {
    DBG_TRACE_SCOPE("VarnFrame::VarnFrame");
    FilePath temp, tools;
    temp.assignUtf8(getTempDir().c_str());
    tools.assignUtf8(toolSet.c_str());
    // The viewer shows the document it was launched for, whatever view is active now.
    model_ = std::make_unique<View3DData>(doc, temp, tools);
    AddViewerTools();
    CreateLayout();
    view_->SetModel(model_.get());
    handler_ = std::make_unique<VarnEventHandler>(view_, model_.get(), this);
    LoadPrefs(L"VV");
    docsWidth_ = DocsViewWidth();
    // Stored preferences may give a narrower sash position than the side panel needs; the panel's
    // best width then wins.
    docsWidth_ = std::max(docsWidth_, splitter_->GetWindow1()->GetBestSize().GetWidth());
    splitter_->SetSashPosition(docsWidth_, true);
    UpdateToolSpacer();
    const wxSize now = GetSize();
    // leastClient_ is a client height, so the frame's own border and bars are added. With 430 and
    // 60 of border this gives 490, and the floor of 600 wins unless the best height is larger.
    const int wanted =
        std::max({600, GetBestSize().GetHeight(),
                  leastClient_.GetHeight() + GetSize().GetHeight() - GetClientSize().GetHeight()});
    if (now.GetHeight() < wanted)
        SetSize(now.GetWidth(), wanted);
    // OnSizeEvent compares against this width, so it is recorded before the handler is bound.
    width_ = GetSize().GetWidth();
    height_ = GetSize().GetHeight();
    FilePath path;
    if (model_->GetDocument() && model_->GetDocument()->getPath(path) && !path.empty())
        SetTitle(GetTitle() + " - " + wxString(path.getFileName().wide()));
    DialogWxBasic::PushTBEvtHandlers(this);
    Bind(wxEVT_SIZE, &VarnFrame::OnSizeEvent, this);
    RegisterNotifications();
}

VarnFrame::~VarnFrame() {
    // The view may still draw until the toolkit destroys it: it forgets the model first.
    if (handler_)
        handler_->DetachModel();
    if (view_ && view_->ActiveHandler() == static_cast<GEVEventHandler*>(handler_.get()))
        view_->UnRegisterEventHandler(nullptr);
    // The children go while the handler and the model still exist; left to the base class, they
    // would be destroyed after these members.
    DestroyChildren();
    handler_.reset();
    model_.reset();
}

bool VarnFrame::WantsNotification(NSelector selector) {
    return selector == AVDocWillCloseNSEL || selector == PDDocDidChangePagesNSEL ||
           selector == AVPageViewDidChangeNSEL || selector == PDPageContentsDidChangeNSEL;
}

void VarnFrame::AddViewerTools() {
    wxToolBar* bar = ToolBar();
    if (!bar)
        return;
    const char* names[9] = {"T24_PDFOut.png",   "T24_FitHeight.png",  "T24_LastView.png",
                            "T24_Zoom3DSel.png", "T24_Zoom3D.png",     "T24_MoveSel.png",
                            "T24_Move.png",      "T24_Rotate3DSel.png", "T24_Rotate3D.png"};
    // All images load into locals first, so a failure leaves both the toolbar and images_
    // untouched.
    wxBitmap loaded[9];
    for (int i = 0; i < 9; ++i) {
        const wxString file = wxString::FromUTF8(ImageFile(names[i]));
        // One image missing: no tool at all, rather than a bar with holes.
        if (!wxFileExists(file) || !loaded[i].LoadFile(file, wxBITMAP_TYPE_PNG) ||
            !loaded[i].IsOk())
            return;
    }
    // Entries 2 to 4 hold the selected images by mode index, and the same index plus 5 holds the
    // plain one: zoom uses 2 and 7, move 3 and 8, rotate 4 and 9. OnToolId relies on this spacing.
    images_[2] = loaded[3];
    images_[7] = loaded[4];
    images_[3] = loaded[5];
    images_[8] = loaded[6];
    images_[4] = loaded[7];
    images_[9] = loaded[8];
    AddPageTools();
    // Rotate starts with its selected image, zoom and move with their plain ones, which matches
    // the mode index 4 set below.
    struct {
        int id;
        const wxBitmap* image;
        const char* tip;
    } tools[6] = {{505, &loaded[0], "IDS_TT_3D_EXPORT"},  {kToolReset, &loaded[1], "IDS_TT_3D_RESET"},
                  {kToolScale, &loaded[2], "IDS_TT_3D_SCALE"}, {kToolZoom, &loaded[4], "IDS_TT_3D_ZOOM"},
                  {kToolMove, &loaded[6], "IDS_TT_3D_SHIFT"},  {kToolRotate, &loaded[7], "IDS_TT_3D_SPIN"}};
    for (const auto& t : tools)
        bar->AddTool(t.id, wxEmptyString, *t.image, wxNullBitmap, wxITEM_NORMAL,
                     QVXProperties::Instance().GetWxString(t.tip), wxEmptyString);
    modeIndex_ = 4;
    AddHelpButton();
    UpdatePageStatus();
    bar->Realize();
}

// Replaces the spacer with one of a new width instead of resizing it. It runs whenever the sash or
// the window width changes, so it must cope with a spacer left by an earlier call.
void VarnFrame::UpdateToolSpacer() {
    wxToolBar* bar = ToolBar();
    if (!bar || !bar->FindById(505))
        return;
    const int w = bar->GetToolSize().GetWidth();
    const int p = bar->GetToolPos(505);
    const int s = docsWidth_;
    if (wxToolBarToolBase* old = bar->FindById(kToolSpacer)) {
        if (wxControl* control = old->GetControl()) {
            // A window must not be destroyed with a pushed event handler still on it. Popping with
            // false leaves the handler alive, so it is deleted here; a handler of another type is
            // left alone.
            if (auto* pushed = dynamic_cast<KVFPEvtHandler*>(control->GetEventHandler());
                pushed && pushed != static_cast<wxEvtHandler*>(control)) {
                control->PopEventHandler(false);
                delete pushed;
            }
        }
        bar->DeleteTool(kToolSpacer);
    }
    // The tools after the spacer begin at the sash; the spacer never pushes the help tool out
    // of a narrow window.
    bar->Realize();
    // Measured after the old spacer is gone and the bar is realized again, since otherwise the old
    // width would count as used room.
    const int room = GetClientSize().GetWidth() - bar->GetBestSize().GetWidth() - 2;
    // With the sash at 310, tool 505 at position 2 and tools 24 wide, the width is 310 - 48 + 7 =
    // 269, if the room allows it. A negative result still gives 1.
    const int width = std::max(1, std::min(s - p * w + 7, room));
    auto* spacer = new wxStaticText(bar, kToolSpacer, "   ", wxDefaultPosition, wxSize(width, 1),
                                    0, "staticText");
    spacer->SetMinSize(wxSize(width, 1));
    // Position p + 1 puts the spacer directly behind tool 505.
    bar->InsertControl(static_cast<size_t>(p + 1), spacer, wxEmptyString);
    bar->Realize();
}

// Creates the panes and works out the least window size. The sash position given here is
// provisional; the constructor sets the real one after loading the preferences.
void VarnFrame::CreateLayout() {
    splitter_ = new wxSplitterWindow(this, kMainSplitter, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3DSASH | wxSP_3DBORDER, "splitter");
    SetSplitter(splitter_);
    // The side panel scrolls up and down where the window is lower than it (a laptop's
    // screen); showing, the window grows to the whole panel as far as its screen has room.
    auto* left = new ScrolledColumn(splitter_);
    side_ = new DlgVarnish(left, model_.get(), this);
    left->Hold(side_);
    left->Layout();
    view_ = new VarnView(splitter_, this);
    splitter_->SplitVertically(left, view_, 0);
    const double scale = DialogWxBasic::GetDisplayScale();
    int displayHeight = -1;
    if (wxDisplay::GetCount() > 0)
        displayHeight = wxDisplay(0u).GetClientArea().GetHeight();
    int height = int(430 * scale);
    // The height is capped by the first display's client area, so the minimum size cannot exceed
    // what that screen shows.
    if (displayHeight > 0)
        height = std::min(height, displayHeight);
    // The side panel is as wide as its controls need, and the view keeps the splitter's least
    // pane width.
    const wxSize side = left->GetBestSize();
    // At scale 1.5 the first term is 385 + 200 = 585. A side panel 310 wide needs 310 + 300 + 8 =
    // 618, which wins; the 300 is the least pane width set below and must change with it.
    const int width = std::max(int(257 * scale) + 200, side.GetWidth() + 300 + 8);
    const wxSize border = GetSize() - GetClientSize();
    leastClient_ = wxSize(width, height);
    SetMinSize(wxSize(width + border.GetWidth(), height + border.GetHeight()));
    splitter_->SetMinimumPaneSize(300);
}

// The panels are filled before the window appears. The first paint is forced with content
// notifications suspended, because OnPageContentsChanged could otherwise take one for an edit and
// mark the document changed.
void VarnFrame::ShowFrame() {
    if (model_)
        side_->FillPanels();
    BaseFrame::ShowFrame();
    RunSuspended({PDPageContentsDidChangeNSEL}, [this] { wxFrame::Update(); });
    ShowModelMessages();
}

void VarnFrame::ShowModelMessages() {
    if (!model_ || !side_ || !side_->RunContext() || !model_->GetMessages())
        return;
    side_->RunContext()->ShowInfoMessages(*model_->GetMessages(), -1);
}

void VarnFrame::RedrawView() {
    if (view_)
        view_->Redraw(GEVRect());
}

void VarnFrame::Reloaded(bool changed) {
    if (!changed)
        return;
    RedrawView();
    if (side_)
        side_->Update();
    ShowCurrentPage();
}

// The model moves first, and the base class follows only when SetPage reports a change, so a
// request without effect leaves the rest of the window as it is.
void VarnFrame::GoToPage(int page) {
    if (!model_)
        return;
    wxBusyCursor busy;
    uint8_t changed = 0;
    RunSuspended({PDPageContentsDidChangeNSEL}, [&] { changed = model_->SetPage(page); });
    if (!changed)
        return;
    BaseFrame::GoToPage(page);
    Reloaded(true);
}

void VarnFrame::ShowPage(int page) {
    if (!model_)
        return;
    wxBusyCursor busy;
    uint8_t changed = 0;
    // Suspended so that notifications raised while the page is being set do not mark the document
    // for another reload.
    RunSuspended({PDPageContentsDidChangeNSEL}, [&] { changed = model_->SetPage(page); });
    Reloaded(changed != 0);
}

void VarnFrame::OnHostPageChanged(int pageNumber) {
    if (pageNumber >= 0)
        ShowPage(pageNumber);
}

// Only marks the model, so a series of edits in the host costs one reload at the next activation.
// Changes on other pages, in other documents, or while the model is not idle are ignored.
void VarnFrame::OnPageContentsChanged(PDPage page) {
    if (!model_ || !model_->IsIdle() || !page)
        return;
    if (PDPageGetDoc(page) == GetPDDoc() && PDPageGetNumber(page) == model_->GetPage())
        model_->MarkDocumentChanged();
}

void VarnFrame::OnFrameActivated() {
    if (!model_ || !model_->IsReloadPending())
        return;
    uint8_t changed = 0;
    {
        wxBusyCursor busy;
        RunSuspended({PDPageContentsDidChangeNSEL}, [&] { changed = model_->ReloadIfChanged(); });
    }
    // The panel is refreshed even when the reload reports no change; only the view's redraw
    // depends on that.
    if (side_)
        side_->Update();
    if (changed)
        RedrawView();
}

void VarnFrame::OnActivateFrame(wxActivateEvent& event) {
    if (event.GetActive() && !closed_)
        OnFrameActivated();
    event.Skip();
}

bool VarnFrame::HandleKey(wxKeyEvent& event) {
    return view_ ? view_->HandleKeyEvent(event) : true;
}

// Passes the wheel to the view whichever part of the window received it. A copy is sent, so the
// original event keeps its values.
void VarnFrame::OnMouseWheel(wxMouseEvent& event) {
    if (!view_ || !splitter_) {
        event.Skip();
        return;
    }
    wxMouseEvent copy(event);
    copy.SetEventObject(view_);
    // Shifts x to the view's left edge: with the sash at 310 and 5 wide, 600 becomes 285.
    copy.m_x -= splitter_->GetSashPosition() + splitter_->GetSashSize();
    view_->GetEventHandler()->ProcessEvent(copy);
}

void VarnFrame::OnSizeEvent(wxSizeEvent& event) {
    const bool wider = event.GetSize().GetWidth() != width_;
    width_ = event.GetSize().GetWidth();
    height_ = event.GetSize().GetHeight();
    // The spacer's room depends on the width: it is laid out again once the size settled.
    if (wider) {
        // The id is captured instead of the pointer, because the frame may be closed or gone by
        // the time the call runs; the lookup then fails or closed_ stops it.
        const uint32_t frameId = id();
        CallAfter([frameId] {
            if (auto* f = dynamic_cast<VarnFrame*>(BaseFrame::FromId(frameId)); f && !f->closed_)
                f->UpdateToolSpacer();
        });
    }
    // Skipping lets the default size handling lay out the children.
    event.Skip();
}

// Empty but not without effect: the event is not skipped, so it ends here.
void VarnFrame::OnContextMenuEvent(wxContextMenuEvent&) {}

int VarnFrame::GetCurrentPage() {
    return model_ ? model_->GetPage() : 0;
}

int VarnFrame::GetPageCount() {
    return model_ && model_->GetDocument() && model_->GetDocument()->getPDDoc()
               ? model_->GetDocument()->numPages()
               : 0;
}

std::string VarnFrame::GetHelpId() {
    return side_ ? side_->GetHelpId() : std::string("ID_ShowEffects_Layers");
}

PDDoc VarnFrame::GetPDDoc() {
    return model_ && model_->GetDocument() ? model_->GetDocument()->getPDDoc() : nullptr;
}

// Derived from the model's document at each call, so it becomes null once the model is released.
AVDoc VarnFrame::GetAVDoc() {
    PDDoc doc = GetPDDoc();
    return doc ? AVDocFromPDDoc(doc) : nullptr;
}

void VarnFrame::OnToolCommandEvent(wxCommandEvent& event) {
    OnToolId(event.GetId());
}

void VarnFrame::RunExport() {
    if (!model_)
        return;
    DlgVVExport dialog(this, model_.get());
    // The host is held in its modal state only while the dialog runs. It is released before the
    // export starts, and on every result.
    AVWindow host = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(this));
    const int result = dialog.Run();
    AcrobatEndModal(host);
    if (result == 5100) {
        wxBusyCursor busy;
        model_->ExportPDF(dialog.Target());
        ShowModelMessages();
    }
}

void VarnFrame::OnToolId(int id) {
    wxToolBar* bar = ToolBar();
    switch (id) {
    case 505:
        RunExport();
        break;
    case kToolReset:
        if (!handler_ || !model_)
            break;
        // One button both starts and stops the animation, depending on the model's state.
        if (model_->IsAnimationRunning())
            handler_->StopAnimation();
        else
            handler_->StartAnimation();
        break;
    case kToolScale:
        if (model_ && model_->NeedsRedraw())
            RedrawView();
        break;
    case kToolZoom:
    case kToolMove:
    case kToolRotate: {
        const int index = id == kToolZoom ? 2 : id == kToolMove ? 3 : 4;
        const VarnModeTool* old = varnModeOfIndex(modeIndex_);
        const VarnModeTool* now = varnModeOfIndex(index);
        if (handler_)
            handler_->tool = now->handlerTool;
        // The old tool gets its plain image before the new one gets its selected image. Going from
        // rotate to zoom sets entry 9, then entry 2. When the current tool is chosen again both
        // steps hit the same button, and the reverse order would leave it looking unselected.
        if (bar && old && images_[5 + old->index].IsOk())
            bar->SetToolNormalBitmap(old->toolId, images_[5 + old->index]);
        modeIndex_ = index;
        if (bar && images_[now->index].IsOk())
            bar->SetToolNormalBitmap(now->toolId, images_[now->index]);
        break;
    }
    default:
        break;
    }
}

void VarnFrame::OnSplitterPosChanged(wxSplitterEvent& event) {
    DBG_TRACE_SCOPE("VarnFrame::OnSplitterPosChanged");
    const int p = event.GetSashPosition();
    // The panel receives the change, not the position, so this runs before docsWidth_ is updated:
    // a sash moved from 310 to 350 sends 40.
    if (p != docsWidth_ && side_)
        side_->ResizePanels(p - docsWidth_, 0);
    docsWidth_ = p;
    UpdateToolSpacer();
}

void VarnFrame::Event(const std::wstring& name, int, int, int) {
    DBG_TRACE_SCOPE("VarnFrame::Event");
    // Closing is handled before the model test, so it works without a model. The return matters,
    // since CloseFrame releases the model that the code below uses.
    if (name == L"DoClose") {
        Close(true);
        return;
    }
    if (!model_)
        return;
    if (name == L"UpdateLayers") {
        wxBusyCursor busy;
        model_->ApplyLayers();
    } else if (name == L"RefreshLayers") {
        model_->UpdateLayers();
    } else if (name == L"UpdateMaterial") {
        model_->ApplySubstrate();
    } else {
        // An unknown name changes nothing, so it causes neither a redraw nor messages.
        return;
    }
    // The scene changed when the view has a frame to draw anew.
    if (model_->NeedsRedraw())
        RedrawView();
    ShowModelMessages();
}

// May be called more than once; closed_ is set first so that calls made during the shutdown return
// at once. It also keeps a delayed spacer update or a late activation from touching the closing
// window.
void VarnFrame::CloseFrame() {
    if (closed_)
        return;
    closed_ = true;
    Unbind(wxEVT_SIZE, &VarnFrame::OnSizeEvent, this);
    DialogWxBasic::PopTBEvtHandlers(this);
    // Saved while the panes and the sash still exist.
    SavePrefs(L"VV");
    Shutdown();
    if (side_)
        side_->Shutdown();
    // Handler and view drop their model pointers before the reset below. The window outlives this
    // call, so a late paint or timer tick must find null, not a freed model.
    if (handler_)
        handler_->DetachModel();
    if (view_)
        view_->ForgetModel();
    model_.reset();
    TellOwnerClosed(*this, L"VarnishFrameClosed");
    if (IsIconized())
        Iconize(false);
    Hide();
    // Destroy defers the deletion of a top-level window, so the destructor normally runs later,
    // with model_ already null.
    Destroy();
}
