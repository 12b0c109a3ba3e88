// The object-control tool's palette page: construction, entering and leaving, the toolbar and
// the panel's keys. The commands and menus are in dlg_object_ctrl_commands.cpp, the page-view
// interaction in dlg_object_ctrl_view.cpp.
#include "tools/object_control/dlg_object_ctrl.h"

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/sizer.h>

#include "settings/layer_data.h"
#include "tools/object_control/obj_page.h"
#include "toolui/app_text_wx.h"
#include "toolui/dlg_help.h"
#include "toolui/report_list.h"
#include "toolui/screen_colour.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; the object-control page is tool 8.
const bool gObjectCtrlRegistered = RegisterPalettePanel<DlgObjectCtrl>();

// The text key of the tool's name (the palette's tab and the window title).
constexpr const char* kObjectCtrlNameKey = "IDS_LIC_ObjEdit_KRVS";

// The plug-in's cursor images and their hot spots.
struct ObjCursor {
    int id;
    int hotX, hotY;
};
// The position in this table is the index into m_cursors, which the constructor fills in the same
// order.
constexpr ObjCursor kObjCursors[5] = {
    {801, 16, 16}, {802, 16, 16}, {803, 16, 16}, {804, 15, 16}, {805, 15, 16}};
constexpr ObjCursor kObjPickCursor = {809, 8, 22};

// A page that stands in for one whose factory is not registered: the notebook keeps its fixed
// indices.
class ObjEmptyPage : public wxPanel, public ObjPage {
public:
    explicit ObjEmptyPage(wxWindow* parent) : wxPanel(parent) {}
    wxWindow* PageWindow() override { return this; }
    void ShowData() override {}
};

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DlgObjectCtrl, RCObjectMain)
    EVT_BUTTON(wxID_ANY, DlgObjectCtrl::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgObjectCtrl::DlgObjectCtrl(ToolRunContext* context, wxWindow* parent, wxSizer* container,
                                 int position)
    : RCObjectMain(parent), DialogCommon(context) {
    secondBook = m_notebook;
    paletteSizer = container;
    m_editCommands = std::make_unique<ToolEditMenu>("Edit");
    // Creates the tool data first: CreatePages hands the raw pointer to the page factories, and
    // InitToolbar reads the edit colour from it for the swatch.
    GetLayerData();
    CreatePages();
    InitToolbar();
    Layout();
    subSizer = new wxBoxSizer(wxVERTICAL);
    subSizer->Add(this, 1, wxEXPAND, 0);
    if (container) {
        container->Insert(static_cast<size_t>(position), subSizer, 1, wxEXPAND | wxALL, 0);
        container->Layout();
        // The page goes into the palette's sizer hidden, so building it does not bring it into
        // view.
        container->Show(subSizer, false, true);
    }
    for (int i = 0; i < 5; ++i)
        m_cursors[i] = LoadToolCursor(kObjCursors[i].id, kObjCursors[i].hotX, kObjCursors[i].hotY);
    m_pickCursor = LoadToolCursor(kObjPickCursor.id, kObjPickCursor.hotX, kObjPickCursor.hotY);
    // Paired with PopTBEvtHandlers, which the destructor calls before anything else.
    PushTBEvtHandlers(this);
}

DlgObjectCtrl::~DlgObjectCtrl() {
    PopTBEvtHandlers(this);
    // Does nothing if LeaveActive has already unbound the handlers, thanks to the check in
    // BindActiveHandlers.
    BindActiveHandlers(false);
    // The destructor tests m_layerData itself instead of calling GetLayerData, which would create
    // new tool data when there is none.
    if (m_layerData && m_layerData->polygonEditor())
        m_layerData->EndPolygonEdit(EditEnd::Cancelled);
    if (m_editCommands)
        m_editCommands->Remove(ToolEditMenu::kAll);
    RemoveContextMenus();
    UnregisterNotifications();
    EnablePageViewInput(false);
    EnablePageViewRightClicks(false);
    EnablePageViewDrawing(false);
    if (m_layerData && m_layerData->documentView())
        m_layerData->DetachDocument();
    // The pages borrow the tool data: they go before it.
    if (m_notebook)
        m_notebook->DeleteAllPages();
    ReleaseLayerData();
    m_editCommands.reset();
}

// Creates the tool data on first use, so the result is not null. The dialog keeps the reference
// and callers only borrow the pointer. A call after ReleaseLayerData would start again with a new,
// empty object.
LayerData* DlgObjectCtrl::GetLayerData() {
    if (!m_layerData)
        m_layerData = ObjRef<LayerData>::adopt(new LayerData());
    return m_layerData.get();
}

void DlgObjectCtrl::ReleaseLayerData() {
    m_layerData = ObjRef<LayerData>();
}

// Unlike GetLayerData this creates nothing and can return null.
DialogData* DlgObjectCtrl::GetDialogData() {
    return m_layerData.get();
}

// False while a viewing tool has the mouse, since OnToolChanged then clears m_inputOn although the
// document stays attached.
bool DlgObjectCtrl::IsToolEngaged() const {
    return m_layerData && m_inputOn;
}

wxWindow* DlgObjectCtrl::helpWindow() const {
    return m_helpWindow;
}

bool DlgObjectCtrl::IsEditing() {
    return m_layerData && m_layerData->polygonEditor();
}

// Returns null for an index out of range, including the -1 of a notebook without a selection, and
// for a notebook page that is not an ObjPage.
ObjPage* DlgObjectCtrl::ObjectPage(int n) const {
    if (n < 0 || n >= static_cast<int>(m_notebook->GetPageCount()))
        return nullptr;
    return dynamic_cast<ObjPage*>(m_notebook->GetPage(static_cast<size_t>(n)));
}

ObjPage* DlgObjectCtrl::CurrentGeometryPage() const {
    return GetSelection() == ObjPage::kGeometryPage ? ObjectPage(ObjPage::kGeometryPage) : nullptr;
}

void DlgObjectCtrl::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    const char* titles[ObjPage::kPageCount] = {"IDS_OBJ_TAB_COLOR", "IDS_Tab_Geom",
                                               "IDS_STAT_TEXT"};
    // Pages are added in index order, because ObjectPage and constants such as kGeometryPage
    // address them by position. A factory that is missing or returns null must therefore still
    // yield a page, or the later ones would move up by one.
    for (int i = 0; i < ObjPage::kPageCount; ++i) {
        ObjPage* page = nullptr;
        if (ObjPageFactory make = GetObjPageFactory(i))
            page = make(m_notebook, m_layerData.get());
        if (!page)
            page = new ObjEmptyPage(m_notebook);
        m_notebook->AddPage(page->PageWindow(), AppWxText(titles[i]), false);
        // The dialog passes itself as the user data that OnPageEdited casts back, so the page may
        // report changes only while the dialog exists.
        page->SetChangeNotification(&DlgObjectCtrl::OnPageEdited, this);
    }
}

void DlgObjectCtrl::InitToolbar() {
    struct ButtonImages {
        wxBitmapButton* button;
        int image, disabled;
        const char* tip;
    };
    // Each row gives a button its normal image, its disabled image and the text key of its
    // tooltip.
    const ButtonImages buttons[] = {
        {m_undoButton, 211, 241, "IDS_TB_Undo"},
        {m_redoButton, 212, 242, "IDS_TB_Redo"},
        {m_rectButton, 384, 386, "IDS_STAT_RECT_CREA"},
        {m_ellipseButton, 385, 387, "IDS_STAT_ELLIPSE_CREA"},
        {m_pathButton, 206, 236, "IDS_STAT_PATH_EDIT"},
        {m_selectAllButton, 202, 232, "IDS_TB_SAll"},
        {m_selectColourButton, 203, 233, "IDS_TB_SCol"},
        {m_selectTypeButton, 204, 234, "IDS_TB_STyp"},
        {m_textBlockButton, 391, 395, "IDS_OBJ_SBlock"},
        {m_textLineButton, 392, 396, "IDS_OBJ_SLine"},
        {m_fontNameButton, 390, 394, "IDS_OBJ_SName"},
        {m_fontSizeButton, 393, 397, "IDS_OBJ_SSize"},
        {m_pickColourButton, 388, 389, "IDS_STAT_COL_SELECT"},
    };
    for (const ButtonImages& b : buttons)
        SetButtonBitmaps(b.button, b.image, b.disabled, b.tip);
    UpdateColourSwatch();
    m_colourSwatchButton->SetToolTip(AppWxText("IDS_OBJ_SET_SAVE_COL_TIP"));
    SetButtonBitmaps(m_createFileButton, 398, 399, "IDS_OBJ_CreaFile");

    const char* plain[6] = {"IDS_STAT_PATH_EDIT",     "IDS_STAT_RECT_CREA",
                            "IDS_STAT_ELLIPSE_CREA",  "IDS_STAT_ROUNDEDRECT_CREA",
                            "IDS_STAT_RECT_CREA_TIP", "IDS_STAT_ROUNDEDRECT_CREA_TIP"};
    const std::string clip = AppText("IDS_STAT_CLIP_GRAPHIC") + ": ";
    // Fills twelve texts, the plain ones at 0 to 5 and their clip forms six places higher. The
    // rounded rectangle text at 3, for example, has its clip form at 9. The kText constants used
    // in UpdateControls index this array, so their order must stay in step.
    for (int i = 0; i < 6; ++i) {
        m_statusTexts[i] = AppText(plain[i]);
        // The clip forms: path creation stands where the plain row has path editing.
        m_statusTexts[i + 6] = clip + AppText(i == 0 ? "IDS_STAT_PATH_CREA" : plain[i]);
    }
}

// Turns the current edit colour into screen RGB and paints it on the swatch button. It has to be
// called again whenever the edit colour changes, as the bitmap holds a fixed colour.
void DlgObjectCtrl::UpdateColourSwatch() {
    LayerData* data = GetLayerData();
    double values[32] = {};
    data->GetEditValues(values);
    double rgb[3] = {0, 0, 0};
    ColorValueToRGB(rgb, data->editSpace(), values);
    const wxColour colour = ScreenRgb(rgb);
    // The button's present bitmap is recoloured, which keeps its size; a 16 by 16 one is made only
    // when the button has none yet.
    wxBitmap bitmap = m_colourSwatchButton->GetBitmapLabel();
    if (bitmap.IsOk())
        FillBitmapWithColour(bitmap, colour);
    else
        bitmap = MakeColourSwatchBitmap(16, 16, colour);
    // The frame is drawn after the fill, which would otherwise paint over it.
    DrawBitmapFrame(bitmap, Bevel::Sunken);
    m_colourSwatchButton->SetBitmapLabel(bitmap);
    m_colourSwatchButton->Refresh();
}

void DlgObjectCtrl::BindActiveHandlers(bool on) {
    // Makes repeated calls harmless. Binding twice would run each handler twice per event, and one
    // Unbind would then leave a binding behind.
    if (on == m_activeHandlers)
        return;
    if (on) {
        Bind(wxEVT_KEY_DOWN, &DlgObjectCtrl::OnKeyDown, this);
        m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgObjectCtrl::OnNotebookPageChanged,
                         this);
    } else {
        Unbind(wxEVT_KEY_DOWN, &DlgObjectCtrl::OnKeyDown, this);
        m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgObjectCtrl::OnNotebookPageChanged,
                           this);
    }
    m_activeHandlers = on;
}

// Attaches the tool to the front document and switches on its input, menu commands and
// notifications. LeaveActive undoes these steps, so anything added here needs its counterpart
// there.
bool DlgObjectCtrl::EnterPage() {
    LayerData* data = GetLayerData();
    BindModelToFront(*data);
    RegisterNotifications();
    StartPageViewHandling();
    EnablePageViewRightClicks(true);
    m_inputOn = true;
    // The commands are static functions that receive the dialog as a void pointer. The lambdas
    // only adapt the bool rules to the ASBool result that the host's callback type expects.
    m_editCommands->Install(
        ToolEditMenu::kUndo, &DlgObjectCtrl::CmdUndo, [](void* p) -> ASBool { return CanUndo(p); },
        nullptr, this);
    m_editCommands->Install(
        ToolEditMenu::kRedo, &DlgObjectCtrl::CmdRedo, [](void* p) -> ASBool { return CanRedo(p); },
        nullptr, this);
    m_editCommands->Install(
        ToolEditMenu::kCopy, &DlgObjectCtrl::CmdCopy,
        [](void* p) -> ASBool { return HasSelection(p); }, nullptr, this);
    m_editCommands->Install(
        ToolEditMenu::kPaste, &DlgObjectCtrl::CmdPaste,
        [](void* p) -> ASBool { return CanPaste(p); }, nullptr, this);
    m_editCommands->Install(
        ToolEditMenu::kSelectAll, &DlgObjectCtrl::CmdSelectAll,
        [](void* p) -> ASBool { return CanSelectAll(p); }, nullptr, this);
    m_editCommands->Install(
        ToolEditMenu::kSelectNone, &DlgObjectCtrl::CmdSelectNone,
        [](void* p) -> ASBool { return HasSelection(p); }, nullptr, this);
    ShowData();
    ShowPage(-1);
    // Bound after ShowPage, so on a first entry a page change made there does not reach
    // OnNotebookPageChanged. After a viewing tool the handlers are still bound and this call
    // changes nothing.
    BindActiveHandlers(true);
    return true;
}

void DlgObjectCtrl::LeaveActive(bool toOtherTool) {
    LayerData* data = GetLayerData();
    // Fetched before DetachDocument, because ReleaseToolDoc needs the view after the tool data has
    // let go of it.
    AVDoc doc = data->documentView();
    ShowBusyCursor(true);
    BindActiveHandlers(false);
    // Disarms the creation and colour-picking modes, so a later entry does not start with one half
    // done.
    m_rectMode = m_ellipseMode = m_pickMode = false;
    // An unfinished path edit is dropped, not applied, and this happens while the document is
    // still attached. The help window goes with it, and its pointer is cleared so that helpWindow
    // returns nothing stale.
    if (data->polygonEditor()) {
        data->EndPolygonEdit(EditEnd::Cancelled);
        if (m_helpWindow && m_helpWindow->IsShown())
            m_helpWindow->Destroy();
        m_helpWindow = nullptr;
    }
    m_editCommands->Remove(ToolEditMenu::kAll);
    LeaveCurrentPage();
    RemoveContextMenus();
    ClearMessages();
    UnregisterNotifications();
    EnablePageViewRightClicks(false);
    StopPageViewHandling(SelectionRedraw::Now);
    m_inputOn = false;
    // Detaching comes after the notifications, drawing and input are off, so none of them finds
    // the tool data without its document.
    if (data->documentView())
        data->DetachDocument();
    if (doc)
        ReleaseToolDoc(doc);
    ShowBusyCursor(false);
    (void)toOtherTool;
}

bool DlgObjectCtrl::LeavePage() {
    LeaveActive(false);
    return true;
}

// Another tool ends the work completely through LeaveActive, while a viewing tool only suspends
// it. In the second case the document, the selection drawing and an open path editor are kept.
void DlgObjectCtrl::OnToolChanged(bool notViewTool) {
    if (notViewTool) {
        LeaveActive(true);
        return;
    }
    // A viewing tool (Select, Hand, Zoom) takes the mouse for a while: drawing and the
    // notifications stay.
    m_editCommands->Remove(ToolEditMenu::kAll);
    EnablePageViewInput(false);
    EnablePageViewRightClicks(false);
    m_inputOn = false;
}

// An open path editor refers to an object on a page, so it is cancelled before pages are inserted,
// moved or removed.
void DlgObjectCtrl::OnPagesWillChange(PDDoc, int, int, int) {
    if (m_layerData && m_layerData->polygonEditor())
        m_layerData->EndPolygonEdit(EditEnd::Cancelled);
}

void DlgObjectCtrl::OnDocumentNotify(PDDoc) {
    if (m_layerData && m_layerData->polygonEditor())
        m_layerData->EndPolygonEdit(EditEnd::Cancelled);
}

void DlgObjectCtrl::ShowData() {
    UpdateControls(ControlsUpdate::Full);
}

void DlgObjectCtrl::UpdateTitle() {
    SetToolWindowTitle(this, kObjectCtrlNameKey);
}

// Recomputes every button and the creation tooltips from the current state, without remembering
// earlier results. Callers therefore run it after anything that may change the selection, the undo
// state or an armed mode.
void DlgObjectCtrl::UpdateControls(ControlsUpdate) {
    LayerData* data = GetLayerData();
    const bool editorOpen = data->polygonEditor() != nullptr;
    const bool armed = AnyModeArmed();
    // The common condition for all buttons. An open path editor or an armed mode disables even
    // those whose own rule is simply true.
    const bool ready = data->documentView() && !editorOpen && !armed && data->CanRun();
    // Asked only while nothing is armed: an armed creation keeps the clip target it was
    // chosen with.
    const bool clip = !editorOpen && !armed && data->SetClipMode();
    const int count = data->selectedCount();
    // A set bit blocks its button: 0x1 the one for the font name, 0x80 the one for the font size.
    // With flags of 0x80 and two objects selected, the name button stays enabled and the size
    // button does not.
    const ASUns16 textFlags = data->summaryMasks().text;
    struct Rule {
        wxBitmapButton* button;
        bool on;
    };
    const Rule rules[] = {
        {m_undoButton, CanUndo(this)},
        {m_redoButton, CanRedo(this)},
        {m_rectButton, true},
        {m_ellipseButton, true},
        {m_pathButton, CanEditPath(this) || clip},
        {m_selectAllButton, CanSelectAll(this)},
        {m_selectColourButton, data->IsSinglePathOrText()},
        {m_selectTypeButton, data->IsSingleObject()},
        {m_textBlockButton, data->IsSingleText()},
        {m_textLineButton, data->IsSingleText()},
        {m_fontNameButton, count >= 1 && !(textFlags & 0x1)},
        {m_fontSizeButton, count >= 1 && !(textFlags & 0x80)},
        {m_pickColourButton, true},
        {m_colourSwatchButton, true},
        {m_createFileButton, count >= 1},
    };
    for (const Rule& r : rules)
        r.button->Enable(ready && r.on);
    // Corner modes 1 and 2 are the fixed and the relative rounding chosen in DlgObjRect; mode 0 is
    // angular.
    const bool rounded = data->GetCornerMode() == 1 || data->GetCornerMode() == 2;
    m_pathButton->SetToolTip(
        wxString::FromUTF8(m_statusTexts[clip ? kTextClipPath : kTextPathEdit]));
    // Two independent choices give four texts. Corner mode 2 with a clip target, for instance,
    // shows kTextClipRoundedRectTip.
    const int rect = clip ? (rounded ? kTextClipRoundedRectTip : kTextClipRectTip)
                          : (rounded ? kTextRoundedRectTip : kTextRectTip);
    m_rectButton->SetToolTip(wxString::FromUTF8(m_statusTexts[rect]));
    m_ellipseButton->SetToolTip(
        wxString::FromUTF8(m_statusTexts[clip ? kTextClipEllipse : kTextEllipse]));
}

// Called by the pages through the pointer set in CreatePages; userData is the dialog itself.
void DlgObjectCtrl::OnPageEdited(void* userData) {
    if (userData)
        static_cast<DlgObjectCtrl*>(userData)->UpdateControls(ControlsUpdate::Full);
}

// With no page selected, ObjectPage returns null and nothing is refreshed.
void DlgObjectCtrl::RefreshCurrentPage() {
    if (ObjPage* page = ObjectPage(GetSelection()))
        page->ShowData();
}

// Without a run context or report list the message is dropped silently.
void DlgObjectCtrl::AddInfo(const char* key) {
    if (runContext && runContext->reportList)
        runContext->reportList->AddMessage(0, key, nullptr);
}

void DlgObjectCtrl::ClearMessages() {
    if (runContext)
        runContext->ClearMessageList();
}

// The buttons share the static commands with the edit menu and OnKeyDown, so a change to a command
// takes effect in all three places.
void DlgObjectCtrl::OnButton(wxCommandEvent& event) {
    LayerData* data = GetLayerData();
    switch (event.GetId()) {
    case kUndoId:
        CmdUndo(this);
        break;
    case kRedoId:
        CmdRedo(this);
        break;
    case kRectId:
        CmdCreateRect(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kEllipseId:
        CmdCreateEllipse(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kPathId:
        CmdEditPath(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kSelectAllId:
        CmdSelectAll(this);
        break;
    case kSelectColourId:
        CmdSelectByColour(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kSelectTypeId:
        CmdSelectByType(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kTextBlockId:
    case kTextLineId:
    case kFontNameId:
    case kFontSizeId:
        ShowBusyCursor(true);
        if (event.GetId() == kTextBlockId)
            data->SelectTextBlock();
        else if (event.GetId() == kTextLineId)
            data->SelectTextLine();
        else
            data->SelectSameFont({.sameFont = event.GetId() == kFontNameId,
                                  .sameSize = event.GetId() == kFontSizeId});
        ShowBusyCursor(false);
        RefreshCurrentPage();
        UpdateControls(ControlsUpdate::Full);
        break;
    case kPickColourId:
        CmdPickColour(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kColourSwatchId:
        CmdApplyColour(this);
        UpdateControls(ControlsUpdate::Full);
        break;
    case kCreateFileId: {
        // Extracting creates and activates another document. The notifications are off meanwhile,
        // so the tool does not react halfway through, and they are registered again whether or not
        // the file was written.
        UnregisterNotifications();
        const bool written = data->ExtractSelection();
        RegisterNotifications();
        // The new document is the host's active one now: the tool follows it.
        if (written)
            if (AVDoc active = AVAppGetActiveDoc())
                OnDocActivated(active);
        UpdateControls(ControlsUpdate::Full);
        break;
    }
    default:
        UpdateControls(ControlsUpdate::Full);
        event.Skip();
        break;
    }
}

// Handles the shortcuts that need Ctrl, which wxWidgets maps to Cmd on macOS. Everything else is
// skipped, so that the focused control and other handlers still get it.
void DlgObjectCtrl::OnKeyDown(wxKeyEvent& event) {
    if (!event.ControlDown()) {
        event.Skip();
        return;
    }
    const bool shift = event.ShiftDown();
    void (*command)(void*) = nullptr;
    bool (*rule)(void*) = nullptr;
    switch (event.GetKeyCode()) {
    case 'Z':
        // Shift selects the opposite command, so Ctrl+Z undoes and Ctrl+Shift+Z redoes. Key-down
        // events report the capital letter with or without Shift, so one case label covers both.
        command = shift ? &CmdRedo : &CmdUndo;
        rule = shift ? &CanRedo : &CanUndo;
        break;
    case 'A':
        command = shift ? &CmdSelectNone : &CmdSelectAll;
        rule = shift ? &HasSelection : &CanSelectAll;
        break;
    case 'C':
        command = &CmdCopy;
        rule = &HasSelection;
        break;
    case 'V':
        command = &CmdPaste;
        rule = &CanPaste;
        break;
    default:
        break;
    }
    // Each command runs only if its rule allows it, the same rule that governs its menu item. A
    // refused key is passed on, while a handled one is not, which keeps it from acting a second
    // time elsewhere.
    if (!command || !rule(this)) {
        event.Skip();
        return;
    }
    command(this);
}

void DlgObjectCtrl::OnNotebookPageChanged(wxBookCtrlEvent& event) {
    OnPageChanged(event);
}
