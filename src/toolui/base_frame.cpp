// The tool frames' construction, document and page access, host notifications, keys, commands
// and shutdown. The tool-bar builders and the window state are in base_frame_toolbar.cpp.
#include "toolui/base_frame.h"

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <memory>

#include "infra/dbg_client.h"
#include "toolui/base_frame_page_box.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/host_menus.h"
#include "toolui/scrolled_column.h"
#include "toolui/toolkit_sizes.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"
#include "view/qvx_view.h"

namespace {

std::map<uint32_t, BaseFrame*> g_frames;
uint32_t g_nextFrameId = 1;

// The host keeps the tool record for the whole process, so it is never freed; the shared state
// only says which frame owns it now.
_t_AVTool g_tool{};
bool g_toolRegistered = false;
uint32_t g_toolOwner = 0;
std::unique_ptr<bool[]> g_placed;

void* idData(uint32_t id) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}
BaseFrame* frameOf(void* clientData) {
    return BaseFrame::FromId(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(clientData)));
}

ASAtom toolType(AVTool) {
    return ASAtomFromString("KRVS:ToolFrame21");
}
ASBool toolPersistent(AVTool) {
    return true;
}
void toolActivate(AVTool, ASBool) {
    if (BaseFrame* f = BaseFrame::FromId(g_toolOwner))
        f->OnToolActivated();
}
void toolDeactivate(AVTool) {
    if (BaseFrame* f = BaseFrame::FromId(g_toolOwner))
        f->OnToolDeactivated();
}

// No exception leaves a host callback.
template <typename F>
void guarded(const char* where, F body) {
    try {
        body();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, where, DBG::narrow(e.what()));
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, where, "unknown exception");
    }
}

void notifyDocOpened(AVDoc doc, ASInt32 error, void* data) {
    guarded("BaseFrame::OnDocOpened", [&] {
        if (BaseFrame* f = frameOf(data))
            f->HandleDocOpened(doc, error);
    });
}
void notifyDocWillClose(AVDoc doc, void* data) {
    guarded("BaseFrame::OnDocWillClose", [&] {
        if (BaseFrame* f = frameOf(data))
            f->HandleDocWillClose(doc);
    });
}
void notifyPageView(AVPageView view, ASInt16, void* data) {
    guarded("BaseFrame::OnPageViewChanged", [&] {
        if (BaseFrame* f = frameOf(data))
            f->HandlePageViewChanged(view);
    });
}
void notifyPages(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32, void* data) {
    guarded("DoPDDocDidChangePages", [&] {
        if (BaseFrame* f = frameOf(data))
            f->HandlePagesChanged(doc, op, from, to);
    });
}
void notifyContents(PDPage page, void* data) {
    guarded("BaseFrame::OnPageContentsChanged", [&] {
        if (BaseFrame* f = frameOf(data))
            f->HandleContentsChanged(page);
    });
}
void frameToolChanged(AVTool newTool, AVTool, void* data) {
    guarded("BaseFrame::OnToolChanged", [&] {
        if (BaseFrame* f = frameOf(data))
            f->HandleToolChanged(newTool);
    });
}

ASCallback callbackFor(NSelector selector) {
    static std::map<NSelector, ASCallback> callbacks;
    auto it = callbacks.find(selector);
    if (it != callbacks.end())
        return it->second;
    ASCallback cb = nullptr;
    switch (selector) {
    case AVDocDidOpenNSEL:
        cb = ASCallbackCreateProto(notifyDocOpened);
        break;
    case AVDocWillCloseNSEL:
        cb = ASCallbackCreateProto(notifyDocWillClose);
        break;
    case AVPageViewDidChangeNSEL:
        cb = ASCallbackCreateProto(notifyPageView);
        break;
    case PDDocDidChangePagesNSEL:
        cb = ASCallbackCreateProto(notifyPages);
        break;
    case PDPageContentsDidChangeNSEL:
        cb = ASCallbackCreateProto(notifyContents);
        break;
    case AVAppActiveToolDidChangeNSEL:
        cb = ASCallbackCreateProto(frameToolChanged);
        break;
    default:
        break;
    }
    callbacks[selector] = cb;
    return cb;
}

const char* pageOperationText(PDOperation op) {
    switch (op) {
    case 0:
        return "PDDocDidChangePages/Insert from=";
    case 1:
        return "PDDocDidChangePages/Delete=";
    case 3:
        return "PDDocDidChangePages/Move=";
    case 4:
        return "PDDocDidChangePages/Rotate=";
    case 5:
        return "PDDocDidChangePages/Crop=";
    case 6:
        return "PDDocDidChangePages/Add Resource=";
    case 7:
        return "PDDocDidChangePages/Remove Resource=";
    case 8:
        return "PDDocDidChangePages/Add Contents=";
    case 9:
        return "PDDocDidChangePages/Remove Contents=";
    case 10:
        return "PDDocDidChangePages/Set Media Box=";
    case 11:
        return "PDDocDidChangePages/Set Bleed Box=";
    case 12:
        return "PDDocDidChangePages/Set Trim Box=";
    case 13:
        return "PDDocDidChangePages/Set Art Box=";
    default:
        return nullptr;
    }
}

ToolFrameShell* g_shell = nullptr;

void ShowFrameHelp(const std::string& helpId) {
    if (g_shell)
        g_shell->ShowHelpPage(helpId.c_str());
}

} // namespace

using namespace BaseFrameLayout;

void BaseFrame::ShowHelpTopic(const char* helpId) {
    ShowFrameHelp(helpId ? helpId : "");
}

void BaseFrame::SetShell(ToolFrameShell* shell) {
    g_shell = shell;
}

void OnFrameDocWillClose(AVDoc doc, BaseFrame* frame) {
    if (!frame)
        return;
    PDDoc own = frame->GetPDDoc();
    if (own && doc && AVDocGetPDDoc(doc) == own)
        frame->CloseFrame();
    else
        frame->OnOtherDocumentClosing(doc);
}

// clang-format off
wxBEGIN_EVENT_TABLE(BaseFrame, wxFrame)
    EVT_MENU(kPrevPage, BaseFrame::OnPrevPage)
    EVT_MENU(kNextPage, BaseFrame::OnNextPage)
    EVT_MENU(kPDFOut, BaseFrame::OnToolCommand)
    EVT_MENU(kTemplate, BaseFrame::OnToolCommand)
    EVT_MENU(kZoomWindow, BaseFrame::OnToolCommand)
    EVT_MENU(kFitWidth, BaseFrame::OnToolCommand)
    EVT_MENU(kFitHeight, BaseFrame::OnToolCommand)
    EVT_MENU(kLastView, BaseFrame::OnToolCommand)
    EVT_MENU(kAdd, BaseFrame::OnToolCommand)
    EVT_MENU(kDelete, BaseFrame::OnToolCommand)
    EVT_MENU(kRotate, BaseFrame::OnToolCommand)
    EVT_MENU(kTapeMeasure, BaseFrame::OnToolCommand)
    EVT_MENU(kRestart, BaseFrame::OnToolCommand)
    EVT_MENU(kHelp, BaseFrame::OnHelp)
    EVT_CHECKBOX(kAutoStart, BaseFrame::OnCheck)
    EVT_CHOICE(kAuxLineChoice, BaseFrame::OnChoice)
    EVT_CHOICE(kUnitChoice, BaseFrame::OnChoice)
    EVT_ACTIVATE(BaseFrame::OnActivate)
    EVT_CLOSE(BaseFrame::OnCloseWindow)
    EVT_MOUSEWHEEL(BaseFrame::OnMouseWheelEvent)
wxEND_EVENT_TABLE();
// clang-format on

void BaseFrame::CreateSharedState() {
    g_placed.reset(new bool[kPrefixCount]());
    // Document assembly opens from its saved values from the first time on.
    g_placed[kPrefixCount - 1] = true;
    g_toolOwner = 0;
}

void BaseFrame::FreeSharedState() {
    g_placed.reset();
    g_toolOwner = 0;
    g_tool.clientData = nullptr;
}

bool* BaseFrame::PlacementFlags() {
    return g_placed.get();
}

// The unit lives in the view framework's settings, which its views and numeric controls read.
wxString BaseFrame::GetLengthUnit() {
    return wxString(QVXSystem::Instance().GetUnit());
}

void BaseFrame::SetLengthUnit(const wxString& unit) {
    QVXSystem::Instance().SetUnit(unit.ToStdWstring());
}

BaseFrame* BaseFrame::FromId(uint32_t id) {
    auto it = g_frames.find(id);
    return it == g_frames.end() ? nullptr : it->second;
}

BaseFrame::BaseFrame(wxWindow* parent, void* owner, const wxString& title, const wxPoint& pos,
                     const wxSize& size, Bars bars)
    : wxFrame(parent, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame"),
      id_(g_nextFrameId++), owner_(owner) {
    DBG_TRACE_SCOPE("BaseFrame::BaseFrame");
    const auto [withToolBar, withNavigation] = bars;
    g_frames[id_] = this;
    if (!g_placed)
        CreateSharedState();
    // The host's loop passes keyboard navigation to registered modeless windows.
    WinAppRegisterModelessDialog(GetHandle());
    modeless_ = true;
    SetFrameIcon();
    if (withToolBar) {
        toolBar_ = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE, kToolBar, "toolbar");
        if (withNavigation)
            AddNavigationTools();
    }
    wxToolTip::Enable(true);
    wxToolTip::SetDelay(1000);
    RegisterHostToolOnce(g_tool, g_toolRegistered,
                         {toolType, toolPersistent, toolActivate, toolDeactivate});
    g_toolOwner = id_;
    g_tool.clientData = idData(id_);
    RegisterNotifications();
    ActivateTool(GetAVDoc());
    // The frame hears a key first wherever the focus is in it (the documents tree, a button):
    // a tool's keys work as long as the frame is active.
    Bind(wxEVT_CHAR_HOOK, &BaseFrame::OnFrameKeyDown, this);
    // A window manager places and frames a new window as it maps it, by rules of its own: the
    // frame goes back where showing placed it, whole on the screen with its frame.
    PlacesItself(this);
    g_signal_connect(GetHandle(), "configure-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer frame) -> gboolean {
                         static_cast<BaseFrame*>(frame)->KeepPlaced();
                         return FALSE;
                     }),
                     this);
    // GTK's measures of the controls are taken once the frame is realized: the frame grows to
    // what they need (KeepPlaced places it again at each new size), and its splitters give their
    // panes their needs.
    FollowToolkitSizes(this, {.fitted =
                                  [this] {
                                      ControlsMeasured();
                                      FitSplitterPanes(this);
                                  },
                              .grown = [] {}});
}

void BaseFrame::FitSplitterPanes(wxWindow* window) {
    // The splitter keeps its sash to its panes' minimum sizes, which a plain panel leaves unset
    // whatever its sizer needs; outer splitters first, as they size the inner ones.
    for (wxWindow* c : window->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShown())
            continue;
        auto* splitter = dynamic_cast<wxSplitterWindow*>(c);
        if (splitter && splitter->IsSplit()) {
            const bool across = splitter->GetSplitMode() == wxSPLIT_HORIZONTAL;
            auto along = [across](const wxSize& z) { return across ? z.y : z.x; };
            wxWindow* one = splitter->GetWindow1();
            wxWindow* two = splitter->GetWindow2();
            const int short1 = along(one->GetEffectiveMinSize()) - along(one->GetSize());
            const int short2 = along(two->GetEffectiveMinSize()) - along(two->GetSize());
            const int spare1 = -short1, spare2 = -short2;
            const int at = splitter->GetSashPosition();
            if (short1 > 0 && spare2 >= short1)
                splitter->SetSashPosition(at + short1);
            else if (short2 > 0 && spare1 >= short2)
                splitter->SetSashPosition(at - short2);
        }
        FitSplitterPanes(c);
    }
}

void BaseFrame::KeepPlaced() {
    GdkWindow* w = gtk_widget_get_window(GetHandle());
    if (!w || !gdk_window_is_visible(w))
        return;
    GdkRectangle f{};
    gdk_window_get_frame_extents(w, &f);
    if (f.width <= 1 || f.height <= 1)
        return;
    const wxPoint at(f.x, f.y);
    wxSize size(f.width, f.height);
    auto areaAt = [&size](const wxPoint& corner) {
        const int index =
            wxDisplay::GetFromPoint(wxPoint(corner.x + size.x / 2, corner.y + size.y / 2));
        return wxDisplay(static_cast<unsigned>(index == wxNOT_FOUND ? 0 : index)).GetClientArea();
    };
    if (placingMoves_ <= 0) {
        // A frame the window manager puts round the window, or controls GTK measures only once
        // shown, can grow a placed window past the screen's foot: it is placed again, once for
        // each new size. A size or place the user is dragging (a button held) is left alone.
        if (DialogWxBasic::PointerButtonHeld(this))
            return;
        // The place showing asked for was fitted before the manager's frame was known: GTK or
        // a slow manager can still carry the window back to it after it stood placed, its foot
        // past the screen's. Such a move is undone, a few times for each size: a manager that
        // keeps the window there is not fought forever.
        const bool whole = areaAt(at).Contains(wxRect(at, size));
        if (size != placedSize_)
            replacesLeft_ = 2;
        else if (whole || replacesLeft_ <= 0)
            return;
        else
            --replacesLeft_;
        placedSize_ = size;
        placedAt_ = at;
        requestedAt_ = at;
        placingMoves_ = 2;
    }
    wxPoint to = placedAt_;
    const wxRect area = areaAt(to);
    // Only here is the manager's frame known (what it adds beyond the frame the toolkit counts
    // in its size): a least width that gives way is lowered to the room the frame leaves.
    if (LeastWidthGivesWay() && size.x > area.width) {
        const int room = area.width - (size.x - GetSize().x);
        if (GetMinSize().x > room)
            SetMinSize(wxSize(room, GetMinSize().y));
    }
    // Larger than the work area with the manager's frame, the window is made smaller to it
    // (never below its least size): moving alone would leave its foot, and its buttons, past
    // the screen's edge.
    if (const wxSize shrunk = DialogWxBasic::ShrinkToArea(this, size, area); shrunk != size) {
        size = shrunk;
        placedSize_ = size;
    }
    to.x = std::max(area.x, std::min(to.x, area.x + area.width - size.x));
    to.y = std::max(area.y, std::min(to.y, area.y + area.height - size.y));
    if (to == at) {
        // A move asked for with an older size may still come: the place holds once the window
        // stands where it was last asked to stand.
        if (requestedAt_ == to) {
            placingMoves_ = 0;
            placedSize_ = size;
        }
        return;
    }
    --placingMoves_;
    requestedAt_ = to;
    gtk_window_move(GTK_WINDOW(GetHandle()), to.x, to.y);
}

BaseFrame::~BaseFrame() {
    UnregisterNotifications();
    if (modeless_)
        WinAppUnRegisterModelessDialog(GetHandle());
    if (g_toolOwner == id_) {
        g_toolOwner = 0;
        g_tool.clientData = nullptr;
    }
    g_frames.erase(id_);
}

void BaseFrame::RegisterNotifications() {
    static const NSelector kSelectors[] = {AVDocDidOpenNSEL, AVDocWillCloseNSEL,
                                           AVPageViewDidChangeNSEL, PDDocDidChangePagesNSEL,
                                           PDPageContentsDidChangeNSEL};
    std::vector<NSelector> wanted = {AVAppActiveToolDidChangeNSEL};
    for (NSelector s : kSelectors)
        if (WantsNotification(s))
            wanted.push_back(s);
    if (shutDown_)
        return;
    for (NSelector s : wanted) {
        if (std::find(registered_.begin(), registered_.end(), s) != registered_.end())
            continue;
        AVAppRegisterNotification(s, gExtensionID, callbackFor(s), idData(id_));
        registered_.push_back(s);
    }
}

void BaseFrame::UnregisterNotifications() {
    for (NSelector s : registered_)
        AVAppUnregisterNotification(s, gExtensionID, callbackFor(s), idData(id_));
    registered_.clear();
}

template <typename F>
void BaseFrame::WithSuspended(std::initializer_list<NSelector> selectors, F call) {
    std::vector<NSelector> held;
    for (NSelector s : selectors)
        if (std::find(registered_.begin(), registered_.end(), s) != registered_.end()) {
            AVAppUnregisterNotification(s, gExtensionID, callbackFor(s), idData(id_));
            held.push_back(s);
        }
    call();
    // The frame may have shut down inside the call; then nothing is registered again.
    if (shutDown_ || !FromId(id_))
        return;
    for (NSelector s : held)
        AVAppRegisterNotification(s, gExtensionID, callbackFor(s), idData(id_));
}

void BaseFrame::RunSuspended(std::initializer_list<NSelector> selectors,
                             const std::function<void()>& call) {
    WithSuspended(selectors, call);
}

bool BaseFrame::IsHostToolActive() const {
    return toolActive_;
}

bool BaseFrame::ActivateTool(AVDoc doc) {
    AVTool tool = AVAppGetToolByName(ASAtomFromString("KRVS:ToolFrame21"));
    if (!tool || tool != &g_tool || g_toolOwner != id_)
        return tool != nullptr;
    (void)doc; // the host has one active tool for all document views
    if (AVAppGetActiveTool() != tool)
        AVAppSetActiveTool(tool, true);
    toolActive_ = true;
    return true;
}

void BaseFrame::RestoreHandTool(AVDoc) {
    if (!g_toolRegistered || AVAppGetActiveTool() != &g_tool)
        return;
    AVTool previous = AVAppGetLastActiveTool();
    if (!previous || previous == &g_tool)
        previous = AVAppGetToolByName(ASAtomFromString("Hand"));
    if (!previous)
        previous = AVAppGetDefaultTool();
    if (previous)
        AVAppSetActiveTool(previous, true);
    toolActive_ = false;
}

int BaseFrame::GetCurrentPage() {
    AVDoc doc = GetAVDoc();
    AVPageView view = doc ? AVDocGetPageView(doc) : nullptr;
    return view ? AVPageViewGetPageNum(view) : 0;
}

int BaseFrame::GetPageCount() {
    AVDoc doc = GetAVDoc();
    PDDoc pd = doc ? AVDocGetPDDoc(doc) : nullptr;
    return pd ? PDDocGetNumPages(pd) : 0;
}

void BaseFrame::GoToPage(int page) {
    AVDoc doc = GetAVDoc();
    AVPageView view = doc ? AVDocGetPageView(doc) : nullptr;
    if (view)
        AVPageViewGoTo(view, page);
}

void BaseFrame::UpdatePageButtons() {
    if (!toolBar_)
        return;
    int current = GetCurrentPage();
    toolBar_->EnableTool(kPrevPage, current > 0);
    toolBar_->EnableTool(kNextPage, current < GetPageCount() - 1);
    toolBar_->Refresh();
}

void BaseFrame::ShowCurrentPage() {
    if (pageBox_)
        pageBox_->SetIntValue(GetCurrentPage() + 1);
    UpdatePageButtons();
}

bool BaseFrame::Show(bool show) {
    // The stored place was fitted to the screen with the stored size; the frame may have grown
    // to its least size since.
    const bool showing = show && !IsShown();
    if (showing) {
        // Placed at the size GTK's measures give it, which it keeps.
        MeasureBeforeShowing(this);
        // Its scrolled columns whole where the screen has room: as tall as a window whose
        // columns do not scroll.
        ShowScrolledColumnsWhole(this);
        DialogWxBasic::KeepOnDisplay(this);
        placedAt_ = GetPosition();
        requestedAt_ = placedAt_;
        // A few tries: a manager that keeps the window elsewhere is not fought forever.
        placingMoves_ = 4;
        replacesLeft_ = 2;
    }
    const bool changed = wxFrame::Show(show);
    if (showing)
        KeepPlaced();
    return changed;
}

void BaseFrame::ShowFrame() {
    Show(true);
    ShowCurrentPage();
    UpdateFrame();
}

void BaseFrame::OnPrevPage(wxCommandEvent&) {
    if (toolBar_)
        GoToPage(GetCurrentPage() - 1);
}

void BaseFrame::OnNextPage(wxCommandEvent&) {
    if (toolBar_)
        GoToPage(GetCurrentPage() + 1);
}

void BaseFrame::TurnPageByKey(int code) {
    if (!toolBar_)
        return;
    if (IsPreviousPageKey(code) && toolBar_->GetToolEnabled(kPrevPage))
        GoToPage(GetCurrentPage() - 1);
    else if (IsNextPageKey(code) && toolBar_->GetToolEnabled(kNextPage))
        GoToPage(GetCurrentPage() + 1);
}

void BaseFrame::OnToolCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kPDFOut:
        DoPDFOut();
        break;
    case kTemplate:
        DoTemplate();
        break;
    case kZoomWindow:
        OnZoomWindow();
        break;
    case kFitWidth:
        FitView(true);
        break;
    case kFitHeight:
        FitView(false);
        break;
    case kLastView:
        OnLastView();
        break;
    case kAdd:
        OnAddObject();
        break;
    case kDelete:
        OnDeleteObject();
        break;
    case kRotate:
        OnRotateObject();
        break;
    case kTapeMeasure:
        OnTapeMeasure();
        break;
    case kRestart:
        OnRestart();
        break;
    default:
        event.Skip();
    }
}

void BaseFrame::OnPageBoxKey(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    bool enter = key == WXK_RETURN && pageBox_ && pageBox_->IsModified();
    bool tab = key == WXK_TAB;
    if (!pageBox_ || (!enter && !tab)) {
        event.Skip();
        return;
    }
    int page = PageFromEntry(pageBox_->GetIntValue(), GetPageCount());
    if (page >= 0) {
        GoToPage(page);
    } else {
        pageBox_->SetIntValue(GetCurrentPage() + 1);
        pageBox_->Refresh();
    }
    if (enter)
        pageBox_->SelectAll();
    else
        event.Skip();
}

void BaseFrame::OnFrameKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1) {
        ShowFrameHelp(GetHelpId());
        return;
    }
    // Controls that answer keys themselves keep them (typing, a text's own undo, a list's
    // arrows); the focus may be a part of such a control (a grid's cell window, a spin
    // control's entry). A view with the focus (the documents tree, the page) keeps its plain
    // keys, the frame's commands (Ctrl+Z) reach the frame from it.
    for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent()) {
        const bool view = dynamic_cast<QVXView*>(w) != nullptr;
        if ((view && !event.RawControlDown()) || dynamic_cast<wxChoice*>(w) ||
            dynamic_cast<wxTextEntry*>(w) || dynamic_cast<wxGrid*>(w) ||
            dynamic_cast<wxListCtrl*>(w) || dynamic_cast<wxNotebook*>(w)) {
            event.Skip();
            return;
        }
    }
    if (HandleKey(event))
        event.Skip();
}

void BaseFrame::OnHelp(wxCommandEvent&) {
    ShowFrameHelp(GetHelpId());
}

void BaseFrame::OnActivate(wxActivateEvent& event) {
    if (event.GetActive() && !shutDown_ && !IsHostToolActive()) {
        ActivateTool(GetAVDoc());
        OnFrameActivated();
    }
    event.Skip();
}

void BaseFrame::OnCheck(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("BaseFrame::OnCheck");
    if (event.GetId() != kAutoStart) {
        event.Skip();
        return;
    }
    OnAutoStart(event.IsChecked());
}

void BaseFrame::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("BaseFrame::OnChoice");
    switch (event.GetId()) {
    case kUnitChoice:
        if (unitChoice_)
            SetLengthUnit(unitChoice_->GetStringSelection());
        OnUnitChanged();
        break;
    case kAuxLineChoice:
        OnAuxLineChanged(event.GetSelection(), gridSets_.get());
        break;
    default:
        event.Skip();
    }
}

void BaseFrame::OnCloseWindow(wxCloseEvent&) {
    CloseFrame();
}

void BaseFrame::OnMouseWheelEvent(wxMouseEvent& event) {
    OnMouseWheel(event);
}

void BaseFrame::HandleDocOpened(AVDoc doc, ASInt32 error) {
    if (error == 0)
        OnDocumentOpened(doc);
}

void BaseFrame::HandleDocWillClose(AVDoc doc) {
    OnFrameDocWillClose(doc, this);
}

void BaseFrame::HandlePageViewChanged(AVPageView view) {
    AVDoc doc = view ? AVPageViewGetAVDoc(view) : nullptr;
    PDDoc own = GetPDDoc();
    if (!doc || !own || AVDocGetPDDoc(doc) != own)
        return;
    PDPage page = AVPageViewGetPage(view);
    int number = page ? PDPageGetNumber(page) : AVPageViewGetPageNum(view);
    WithSuspended({PDPageContentsDidChangeNSEL}, [&] { OnHostPageChanged(number); });
}

void BaseFrame::HandleContentsChanged(PDPage page) {
    WithSuspended({PDPageContentsDidChangeNSEL, PDDocDidChangePagesNSEL},
                  [&] { OnPageContentsChanged(page); });
}

void BaseFrame::HandlePagesChanged(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to) {
    if (!doc || doc != GetPDDoc())
        return;
    if (const char* text = pageOperationText(op))
        DBG_TRACE(DBG::LEVEL_TEST, "DoPDDocDidChangePages",
                  DBG::narrow(text) << from << " to=" << to);
    OnDocumentChanged(doc);
}

void BaseFrame::HandleToolChanged(AVTool newTool) {
    if (newTool != &g_tool || g_toolOwner != id_) {
        if (toolActive_)
            OnToolDeactivated();
    }
}

void BaseFrame::Shutdown() {
    if (shutDown_)
        return;
    UnregisterNotifications();
    RestoreHandTool(GetAVDoc());
    Unbind(wxEVT_CHAR_HOOK, &BaseFrame::OnFrameKeyDown, this);
    if (pageBox_)
        pageBox_->Unbind(wxEVT_CHAR, &BaseFrame::OnPageBoxKey, this);
    // The host must never call back into a closed frame.
    if (g_toolOwner == id_) {
        g_toolOwner = 0;
        g_tool.clientData = nullptr;
    }
    if (modeless_) {
        WinAppUnRegisterModelessDialog(GetHandle());
        modeless_ = false;
    }
    shutDown_ = true;
}
