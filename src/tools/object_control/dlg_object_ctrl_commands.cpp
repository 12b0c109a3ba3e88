// The object-control panel's commands, their enable rules, the twelve align commands and the two
// right-click menus with their submenus. Every command takes the panel as its only argument and
// does nothing without it or without tool data; every rule then answers false.
#include "tools/object_control/dlg_object_ctrl.h"

#include <wx/aui/auibook.h>

#include "settings/layer_data.h"
#include "tools/object_control/dlg_obj_rect.h"
#include "tools/object_control/obj_page.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dlg_help.h"
#include "toolui/host_menus.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "view/polygon_editor.h"

namespace {

// The cast is unchecked, and the panel class has several bases, so the pointer must have started
// as a DlgObjectCtrl pointer. BuildContextMenus does this with "void* self = this"; a pointer to a
// base class turned into void* would give a wrong address here.
DlgObjectCtrl* objPanel(void* panel) {
    return static_cast<DlgObjectCtrl*>(panel);
}

// The panel's tool data, or null without panel.
LayerData* objData(void* panel) {
    // GetLayerData makes the data on first use, so even an enable rule that comes through here can
    // bring it into being.
    return panel ? objPanel(panel)->GetLayerData() : nullptr;
}

// Null for a null panel, for missing data and while no path is being edited. A non-null answer
// therefore also proves that panel and data exist, which the zoom commands and rules rely on.
PolygonEditor* objEditor(void* panel) {
    LayerData* data = objData(panel);
    return data ? data->polygonEditor() : nullptr;
}

// A busy cursor for one tool-data call.
class ObjBusy {
public:
    // The constructor and destructor are the on and off of one pair, so an early return or an
    // exception still restores the cursor. Copying is forbidden because a copy would switch it off
    // twice.
    ObjBusy() { DialogWxBasic::ShowBusyCursor(true); }
    ~ObjBusy() { DialogWxBasic::ShowBusyCursor(false); }
    ObjBusy(const ObjBusy&) = delete;
    ObjBusy& operator=(const ObjBusy&) = delete;
};

// The current page of the panel shows the tool data again.
void objRefresh(void* panel) {
    DlgObjectCtrl* p = objPanel(panel);
    // With no page selected the index is negative; ObjectPage answers null for it and nothing is
    // shown.
    if (ObjPage* page = p->ObjectPage(p->GetSelection()))
        page->ShowData();
}

// What the panel shows again after a command's step on the tool data.
enum class ObjShown { Nothing, Page, PageAndControls };

// Runs the step on the panel's tool data under a busy cursor, then shows what it changed.
template <typename Step>
void objStep(void* panel, ObjShown shown, Step&& step) {
    // Most commands run through here: fetch the data, run the step, then refresh as far as the
    // caller asked. The callers differ only in the step and in the ObjShown value, so a new
    // command should choose that value by what its step changes on screen.
    LayerData* data = objData(panel);
    if (!data)
        return;
    {
        // The inner block ends the busy cursor before any page or toolbar is refreshed.
        ObjBusy busy;
        step(*data);
    }
    if (shown == ObjShown::Nothing)
        return;
    // The page takes the new data first, and the panel's controls are updated after it.
    objRefresh(panel);
    if (shown == ObjShown::PageAndControls)
        objPanel(panel)->UpdateControls(ControlsUpdate::Full);
}

// A rule in the host's form.
template <bool (*Rule)(void*)>
ASBool objEnabled(void* panel) {
    // Each rule given as template argument yields a function of its own, whose address can be
    // handed to the host. The bool becomes the 1 or 0 the host expects.
    return Rule(panel) ? 1 : 0;
}

// The item of that name in this menu alone (the two align submenus share their item names).
bool objMenuHasItem(AVMenu menu, const char* name) {
    // Equal strings give equal atoms, so names are compared as numbers. The walk goes by index
    // over this menu's own items and does not enter submenus.
    const ASAtom atom = ASAtomFromString(name);
    const ASInt32 count = AVMenuGetNumMenuItems(menu);
    for (ASInt32 i = 0; i < count; ++i) {
        AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, i);
        const bool same = item && AVMenuItemGetName(item) == atom;
        // Acquiring an item takes a reference, which is given back whether or not the name
        // matched; the name is therefore read before this point.
        if (item)
            AVMenuItemRelease(item);
        if (same)
            return true;
    }
    return false;
}

// Appends one item and wires its procedures; the panel is the client data that comes back as their
// argument. An iconId of 0 and a shortcut of -1 are the defaults for items without them. Otherwise
// shortcut is a ToolEditMenu index such as kCopy, whose key and modifiers are read once, when the
// item is made.
void objAddItem(AVMenu menu, const std::string& title, const char* name, AVExecuteProc execute,
                AVComputeEnabledProc enable, void* panel, int iconId = 0, int shortcut = -1) {
    // An item whose name is already in the menu is left as it is. Separators go through the same
    // test, so each needs a name of its own within its menu.
    if (!menu || objMenuHasItem(menu, name))
        return;
    const char key = shortcut >= 0 ? ToolEditMenu::GetShortcutKey(shortcut) : NO_SHORTCUT;
    const AVFlagBits16 modifiers = shortcut >= 0 ? ToolEditMenu::GetShortcutModifiers(shortcut) : 0;
    // A title of "-" makes the host show a separator.
    AVMenuItem item = AVMenuItemNew(title.c_str(), name, nullptr, false, key, modifiers,
                                    LoadToolIcon(iconId), gExtensionID);
    AVMenuAddMenuItem(menu, item, APPEND_MENUITEM);
    // Separators pass no execute procedure, and some pass no enable rule either; the host's
    // defaults then stay in force.
    if (execute)
        AVMenuItemSetExecuteProc(item, ASCallbackCreateProto(execute), panel);
    if (enable)
        AVMenuItemSetComputeEnabledProc(item, ASCallbackCreateProto(enable), panel);
    // The menu keeps the item from here on; this gives back the reference AVMenuItemNew returned.
    AVMenuItemRelease(item);
}

// Hangs a finished submenu under a titled item. The item gets no enable rule, as the rules sit on
// the submenu's own items. The caller keeps its reference to the submenu in m_subMenus until
// RemoveContextMenus.
void objAddSubmenu(AVMenu menu, const std::string& title, const char* name, AVMenu submenu) {
    if (!menu || objMenuHasItem(menu, name))
        return;
    AVMenuItem item =
        AVMenuItemNew(title.c_str(), name, submenu, false, NO_SHORTCUT, 0, nullptr, gExtensionID);
    AVMenuAddMenuItem(menu, item, APPEND_MENUITEM);
    AVMenuItemRelease(item);
}

// The common body of the twelve align procedures. It holds the null check for them, because
// AlignSelection uses the tool data without testing it.
void objAlign(void* panel, int side, int reference) {
    if (!panel || !objData(panel))
        return;
    objPanel(panel)->AlignSelection(side, reference);
}

} // namespace

// --- Commands ---

void DlgObjectCtrl::CmdUndo(void* panel) {
    // There are two histories: the polygon editor's own while a path is edited, and the tool
    // data's otherwise. CanUndo makes the same choice, so the rule always speaks of the history
    // this command will use.
    objStep(panel, ObjShown::PageAndControls, [panel](LayerData& data) {
        if (PolygonEditor* editor = data.polygonEditor()) {
            editor->DoCommand(PolygonEditor::kUndo);
        } else {
            // Page-view drawing is off while the objects change and on again before objStep
            // refreshes the page and the controls. The editor's branch does without this.
            objPanel(panel)->EnablePageViewDrawing(false);
            data.Undo();
            objPanel(panel)->EnablePageViewDrawing(true);
        }
    });
}

// The mirror of CmdUndo, with the same choice of history; a change to one of them normally belongs
// in the other and in CanUndo and CanRedo.
void DlgObjectCtrl::CmdRedo(void* panel) {
    objStep(panel, ObjShown::PageAndControls, [panel](LayerData& data) {
        if (PolygonEditor* editor = data.polygonEditor()) {
            editor->DoCommand(PolygonEditor::kRedo);
        } else {
            objPanel(panel)->EnablePageViewDrawing(false);
            data.Redo();
            objPanel(panel)->EnablePageViewDrawing(true);
        }
    });
}

void DlgObjectCtrl::CmdCopy(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return;
    // Declared before the notifications are switched off, so it is destroyed last and the busy
    // cursor covers the whole exchange. Nothing may return between switching them off and on, or
    // the panel would stay deaf to document events. No page refresh follows a copy.
    ObjBusy busy;
    // Copying makes a document of its own, whose notifications are none of the panel's.
    objPanel(panel)->UnregisterNotifications();
    data->CopySelection();
    objPanel(panel)->RegisterNotifications();
}

void DlgObjectCtrl::CmdPaste(void* panel) {
    // Paste refreshes the toolbar as well as the page, whereas CmdDelete refreshes the page alone.
    objStep(panel, ObjShown::PageAndControls, [](LayerData& data) { data.PasteSelection(); });
}

void DlgObjectCtrl::CmdDelete(void* panel) {
    objStep(panel, ObjShown::Page, [](LayerData& data) { data.DeleteSelection(); });
}

void DlgObjectCtrl::CmdDuplicate(void* panel) {
    // Duplicating, flipping, arranging and ungrouping all pass Nothing: this code starts no
    // refresh after them.
    objStep(panel, ObjShown::Nothing, [](LayerData& data) { data.DuplicateSelection(); });
}

void DlgObjectCtrl::CmdFlipHorizontal(void* panel) {
    objStep(panel, ObjShown::Nothing,
            [](LayerData& data) { data.MirrorSelection(LayerData::Mirror::Horizontally); });
}

void DlgObjectCtrl::CmdFlipVertical(void* panel) {
    objStep(panel, ObjShown::Nothing,
            [](LayerData& data) { data.MirrorSelection(LayerData::Mirror::Vertically); });
}

void DlgObjectCtrl::CmdBringToFront(void* panel) {
    objStep(panel, ObjShown::Nothing, [](LayerData& data) {
        // The four order commands are the combinations of two choices, the direction (Top or
        // Bottom) and the distance (ToTheEnd or PastOverlap). Bring to front is Top with ToTheEnd,
        // bring forward is Top with PastOverlap.
        data.ArrangeSelection(LayerData::Towards::Top, LayerData::ArrangeStep::ToTheEnd);
    });
}

void DlgObjectCtrl::CmdSendToBack(void* panel) {
    objStep(panel, ObjShown::Nothing, [](LayerData& data) {
        data.ArrangeSelection(LayerData::Towards::Bottom, LayerData::ArrangeStep::ToTheEnd);
    });
}

void DlgObjectCtrl::CmdBringForward(void* panel) {
    objStep(panel, ObjShown::Nothing, [](LayerData& data) {
        data.ArrangeSelection(LayerData::Towards::Top, LayerData::ArrangeStep::PastOverlap);
    });
}

void DlgObjectCtrl::CmdSendBackward(void* panel) {
    objStep(panel, ObjShown::Nothing, [](LayerData& data) {
        data.ArrangeSelection(LayerData::Towards::Bottom, LayerData::ArrangeStep::PastOverlap);
    });
}

void DlgObjectCtrl::CmdUngroup(void* panel) {
    // Ungrouping is the tool data's SplitSelection; CanUngroup is its rule in the menu.
    objStep(panel, ObjShown::Nothing, [](LayerData& data) { data.SplitSelection(); });
}

void DlgObjectCtrl::CmdSelectAll(void* panel) {
    objStep(panel, ObjShown::PageAndControls, [](LayerData& data) { data.SelectAll(); });
}

void DlgObjectCtrl::CmdSelectNone(void* panel) {
    objStep(panel, ObjShown::PageAndControls, [](LayerData& data) { data.DeselectAll(); });
}

void DlgObjectCtrl::CmdInvertSelection(void* panel) {
    objStep(panel, ObjShown::Page, [](LayerData& data) { data.InvertSelection(); });
}

void DlgObjectCtrl::CmdSelectByColour(void* panel) {
    // Only the criterion named here is set; one left out keeps the default of its struct.
    // CmdSelectByColourAndType sets both, and designated initialisers must follow the order in
    // which the struct declares them.
    objStep(panel, ObjShown::Page,
            [](LayerData& data) { data.SelectSimilar({.sameColors = true}); });
}

void DlgObjectCtrl::CmdSelectByType(void* panel) {
    objStep(panel, ObjShown::Page, [](LayerData& data) { data.SelectSimilar({.sameKind = true}); });
}

void DlgObjectCtrl::CmdSelectByColourAndType(void* panel) {
    objStep(panel, ObjShown::Page,
            [](LayerData& data) { data.SelectSimilar({.sameColors = true, .sameKind = true}); });
}

void DlgObjectCtrl::CmdPickColour(void* panel) {
    // Only arms the mode. Unlike the rectangle and ellipse commands it keeps the selection and
    // shows no message. While it is armed, AnyModeArmed makes the rules for select all, for
    // creating shapes and for the tool data's undo and redo answer false.
    if (objData(panel))
        objPanel(panel)->m_pickMode = true;
}

void DlgObjectCtrl::CmdApplyColour(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return;
    // GetEditValues receives a bare pointer and cannot know the room, so the buffer has to be
    // large enough for every colour space. Components it does not write stay 0.
    double values[32] = {};
    data->GetEditValues(values);
    // The space is copied before the first SetColorSpace, so both calls get the same space and
    // values even if the first one changes what the data holds as its edit space.
    PDFCSpace space;
    space.CopyFrom(data->editSpace());
    data->SetColorSpace(1, space, values);
    data->SetColorSpace(0, space, values);
    DlgObjectCtrl* p = objPanel(panel);
    // ShowColours concerns the colour page alone, so nothing is redrawn here while another page is
    // in front.
    if (p->GetSelection() == ObjPage::kColourPage)
        if (ObjPage* page = p->ObjectPage(ObjPage::kColourPage))
            page->ShowColours();
}

// Works in two ways. A plain call arms the rectangle mode and leaves the drawing to the page view;
// with Shift or Option (Alt on Windows) held it opens the rectangle settings instead and then
// adapts the two menu titles that name the corner style.
void DlgObjectCtrl::CmdCreateRect(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return;
    DlgObjectCtrl* p = objPanel(panel);
    if (!(GetModifierKeys() & (AV_SHIFT | AV_OPTION))) {
        // The selection goes before the mode is armed, which is why CanCreateShape need not look
        // at the selection.
        data->DeselectAll();
        p->m_rectMode = true;
        p->AddInfo("IDS_OBJ_RECT_CREA_MSG");
        return;
    }
    DlgObjRect dialog(p, data);
    // Cancel leaves the titles alone. Without a built menu there is nothing to retitle, and
    // BuildContextMenus reads the corner mode itself when it makes the items.
    if (dialog.ShowModal() != wxID_OK || !p->m_mainMenu)
        return;
    const bool rounded = data->GetCornerMode() != 0;
    // These names must match those given in BuildContextMenus; if one is changed there alone, its
    // title silently stops following the corner mode.
    const ASAtom plain = ASAtomFromString("KVRW:RClick_OC_PolyMain_3");
    const ASAtom clip = ASAtomFromString("KVRW:RClick_OC_PolyMain_42");
    const ASInt32 count = AVMenuGetNumMenuItems(p->m_mainMenu);
    for (ASInt32 i = 0; i < count; ++i) {
        AVMenuItem item = AVMenuAcquireMenuItemByIndex(p->m_mainMenu, i);
        if (!item)
            continue;
        const ASAtom name = AVMenuItemGetName(item);
        if (name == plain)
            AVMenuItemSetTitle(
                item,
                AppText(rounded ? "IDS_STAT_ROUNDEDRECT_CREA" : "IDS_STAT_RECT_CREA").c_str());
        // The clip item is appended after the plain one, so the search may end at it. Were the two
        // swapped in the menu, the loop would stop before it reached the plain rectangle's item.
        const bool last = name == clip;
        if (last)
            AVMenuItemSetTitle(
                item, p->statusText(rounded ? kTextClipRoundedRect : kTextClipRect).c_str());
        // Released before the break, so the last item's reference is given back too.
        AVMenuItemRelease(item);
        if (last)
            break;
    }
}

void DlgObjectCtrl::CmdCreateEllipse(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return;
    // The ellipse has no settings dialog, so held modifier keys make no difference here.
    data->DeselectAll();
    objPanel(panel)->m_ellipseMode = true;
    objPanel(panel)->AddInfo("IDS_OBJ_ELLI_CREA_MSG");
}

// Creating and editing a path both start here and differ only in the message. The selection tells
// them apart: CanEditPath asks for exactly one selected path, CanCreatePath refuses when a path is
// selected.
void DlgObjectCtrl::StartPathEdit(const char* messageKey) {
    LayerData* data = GetLayerData();
    const int current = GetSelection();
    // Drawing stays off for the whole edit; CloseEditor switches it on again. The running
    // page-view interaction is ended before the editor begins.
    EnablePageViewDrawing(false);
    OnEndInteraction(nullptr, SelectionRedraw::Later);
    ObjPage* geometry = ObjectPage(ObjPage::kGeometryPage);
    // The geometry page goes along as client data of the pending-point callback whichever page is
    // in front, so it has to stay alive while the path is edited.
    data->BeginPolygonEdit(&ObjPage::PendingPointProc, geometry);
    if (current == ObjPage::kGeometryPage && geometry)
        geometry->ClearPlacement();
    // The notebook hands out plain windows, so the cast finds out at run time whether this one has
    // controls to update. If not, the update is skipped.
    if (auto* page = dynamic_cast<DialogBasic*>(GetPage(current)))
        page->UpdateControls(ControlsUpdate::Full);
    AddInfo(messageKey);
}

void DlgObjectCtrl::CmdCreatePath(void* panel) {
    if (objData(panel))
        objPanel(panel)->StartPathEdit("IDS_OBJ_PATH_CREA_MSG");
}

void DlgObjectCtrl::CmdEditPath(void* panel) {
    if (objData(panel))
        objPanel(panel)->StartPathEdit("IDS_OBJ_PATH_EDIT_MSG");
}

// The one way out of path editing for both Apply and Cancel; end tells the tool data which it was.
// It undoes what StartPathEdit set up: the message goes, the editor closes, drawing returns and
// the page shows the data again.
void DlgObjectCtrl::CloseEditor(EditEnd end) {
    LayerData* data = GetLayerData();
    ClearMessages();
    ShowBusyCursor(true);
    // The editor must be closed before drawing is enabled and requested below, so that the view is
    // drawn from the finished state.
    data->EndPolygonEdit(end);
    if (m_helpWindow && m_helpWindow->IsShown())
        m_helpWindow->Destroy();
    // A hidden help window stays with its parent frame.
    m_helpWindow = nullptr;
    // The busy cursor is switched by hand here, so no return may be added between the two calls.
    ShowBusyCursor(false);
    EnablePageViewDrawing(true);
    OnPageViewDraw(nullptr, nullptr);
    RefreshCurrentPage();
}

void DlgObjectCtrl::CmdEditorApply(void* panel) {
    // The test is for tool data, not for an open editor; the menu item's rule IsEditorOpen covers
    // that.
    if (objData(panel))
        objPanel(panel)->CloseEditor(EditEnd::Applied);
}

void DlgObjectCtrl::CmdEditorCancel(void* panel) {
    if (objData(panel))
        objPanel(panel)->CloseEditor(EditEnd::Cancelled);
}

void DlgObjectCtrl::CmdEditorDelete(void* panel) {
    // Acts on the editor's own selection of points, not on the selected objects, and starts no
    // refresh here.
    if (PolygonEditor* editor = objEditor(panel))
        editor->DoCommand(PolygonEditor::kDelete);
}

void DlgObjectCtrl::CmdZoomIn(void* panel) {
    // Zooms by a factor of 2.0 around the stored menu point. The editor test comes first and
    // guarantees that the panel and its data are there.
    if (objEditor(panel))
        objData(panel)->ZoomIn(objPanel(panel)->m_menuPointX, objPanel(panel)->m_menuPointY, 2.0);
}

void DlgObjectCtrl::CmdZoomOut(void* panel) {
    if (objEditor(panel))
        objData(panel)->ZoomOut(objPanel(panel)->m_menuPointX, objPanel(panel)->m_menuPointY, 2.0);
}

void DlgObjectCtrl::CmdZoomMax(void* panel) {
    // Takes the same menu point but no factor, and shares the rule CanZoomIn with the single step.
    if (objEditor(panel))
        objData(panel)->ZoomMax(objPanel(panel)->m_menuPointX, objPanel(panel)->m_menuPointY);
}

void DlgObjectCtrl::CmdShowQuickStart(void* panel) {
    if (!objData(panel))
        return;
    DlgObjectCtrl* p = objPanel(panel);
    // An earlier window, even a hidden one, is replaced by a new one. Destroying a wxWidgets
    // top-level window is deferred, so the old one may outlive this call briefly, but the member
    // already points to the new one.
    if (p->m_helpWindow)
        p->m_helpWindow->Destroy();
    p->m_helpWindow = new DlgHelp(GetAcrobatFrame(), kPaletteIndex, DlgHelp::HelpTopic::PathEdit);
    p->m_helpWindow->Show();
}

// The side is handed on as it is. A reference of 1 means the base object only if there is one: (3,
// 1) aligns bottoms to the first object, or to the selection's box when firstObject is null. Any
// other reference means the selection's box.
void DlgObjectCtrl::AlignSelection(int side, int reference) {
    LayerData* data = GetLayerData();
    {
        ObjBusy busy;
        // Without a base object the selection's box is the reference.
        data->AlignSelection(side, (reference == 1 && data->firstObject())
                                       ? LayerData::AlignTo::FirstObject
                                       : LayerData::AlignTo::Selection);
    }
    RefreshCurrentPage();
}

// The host's procedures carry only the panel, so each pair of side and reference needs a function
// of its own. These six pass sides 0 to 5 with reference 0.
void DlgObjectCtrl::AlignLeftAtSelection(void* panel) {
    objAlign(panel, 0, 0);
}
void DlgObjectCtrl::AlignCenterAtSelection(void* panel) {
    objAlign(panel, 1, 0);
}
void DlgObjectCtrl::AlignRightAtSelection(void* panel) {
    objAlign(panel, 2, 0);
}
void DlgObjectCtrl::AlignBottomAtSelection(void* panel) {
    objAlign(panel, 3, 0);
}
void DlgObjectCtrl::AlignMiddleAtSelection(void* panel) {
    objAlign(panel, 4, 0);
}
void DlgObjectCtrl::AlignTopAtSelection(void* panel) {
    objAlign(panel, 5, 0);
}
// The same six sides again with reference 1. AlignBottomAtBase, for instance, passes 3 and 1
// through objAlign to AlignSelection.
void DlgObjectCtrl::AlignLeftAtBase(void* panel) {
    objAlign(panel, 0, 1);
}
void DlgObjectCtrl::AlignCenterAtBase(void* panel) {
    objAlign(panel, 1, 1);
}
void DlgObjectCtrl::AlignRightAtBase(void* panel) {
    objAlign(panel, 2, 1);
}
void DlgObjectCtrl::AlignBottomAtBase(void* panel) {
    objAlign(panel, 3, 1);
}
void DlgObjectCtrl::AlignMiddleAtBase(void* panel) {
    objAlign(panel, 4, 1);
}
void DlgObjectCtrl::AlignTopAtBase(void* panel) {
    objAlign(panel, 5, 1);
}

// --- Enable rules ---

bool DlgObjectCtrl::HasSelection(void* panel) {
    LayerData* data = objData(panel);
    return data && data->selectedCount() >= 1;
}

bool DlgObjectCtrl::CanDuplicate(void* panel) {
    return HasSelection(panel);
}

bool DlgObjectCtrl::CanAlign(void* panel) {
    LayerData* data = objData(panel);
    // Two objects are the least that can be aligned: the box of a single one is the selection's
    // box, so nothing would move.
    return data && data->selectedCount() >= 2;
}

bool DlgObjectCtrl::CanUndo(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return false;
    // While a path is edited the editor alone answers, and the armed modes are not asked.
    if (PolygonEditor* editor = data->polygonEditor())
        return editor->CanDoCommand(PolygonEditor::kUndo);
    // An armed mode blocks undo on the tool data until the mode is over.
    return !objPanel(panel)->AnyModeArmed() && data->CanUndo();
}

bool DlgObjectCtrl::CanRedo(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return false;
    if (PolygonEditor* editor = data->polygonEditor())
        return editor->CanDoCommand(PolygonEditor::kRedo);
    return !objPanel(panel)->AnyModeArmed() && data->CanRedo();
}

bool DlgObjectCtrl::CanUndoOrRedo(void* panel) {
    // Serves the separator above Undo and Redo, which is enabled as soon as one of the two is.
    return CanUndo(panel) || CanRedo(panel);
}

bool DlgObjectCtrl::CanPaste(void* panel) {
    LayerData* data = objData(panel);
    return data && data->HasClipboard();
}

bool DlgObjectCtrl::CanSelectAll(void* panel) {
    LayerData* data = objData(panel);
    // Selecting objects is refused while a path is edited or a mode is armed.
    return data && !data->polygonEditor() && !objPanel(panel)->AnyModeArmed();
}

bool DlgObjectCtrl::CanInvertSelection(void* panel) {
    return CanSelectAll(panel);
}

bool DlgObjectCtrl::CanSelectByColour(void* panel) {
    LayerData* data = objData(panel);
    // Matching by colour needs one path or text to take the colours from, while CanSelectByType
    // accepts a single object of whatever kind.
    return data && data->IsSinglePathOrText();
}

bool DlgObjectCtrl::CanSelectByType(void* panel) {
    LayerData* data = objData(panel);
    return data && data->IsSingleObject();
}

bool DlgObjectCtrl::CanSelectByColourAndType(void* panel) {
    return CanSelectByColour(panel) && CanSelectByType(panel);
}

bool DlgObjectCtrl::CanMoveForward(void* panel) {
    LayerData* data = objData(panel);
    // One rule for both upward commands, to the front and one step forward; CanMoveBackward does
    // the same for the two downward ones.
    return data && data->CanArrange(LayerData::Towards::Top);
}

bool DlgObjectCtrl::CanMoveBackward(void* panel) {
    LayerData* data = objData(panel);
    return data && data->CanArrange(LayerData::Towards::Bottom);
}

bool DlgObjectCtrl::CanUngroup(void* panel) {
    LayerData* data = objData(panel);
    return data && data->CanUngroup();
}

bool DlgObjectCtrl::CanEditPath(void* panel) {
    LayerData* data = objData(panel);
    // Exactly one path: two selected paths or one text object both give false.
    return data && data->IsPathSelection() && data->selectedCount() == 1;
}

bool DlgObjectCtrl::CanCreatePath(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return false;
    // With nothing selected, or with something other than paths, a new path may be started; with a
    // path selected the answer is false. SetClipMode is called here for its answer, which decides
    // whether this item or its clip twin is offered.
    return (!data->IsPathSelection() || data->selectedCount() == 0) &&
           !objPanel(panel)->AnyModeArmed() && !data->SetClipMode();
}

bool DlgObjectCtrl::CanClipPath(void* panel) {
    LayerData* data = objData(panel);
    if (!data)
        return false;
    // The same condition as in CanCreatePath with the clip answer reversed, so for one state of
    // the data the two are never both true. Keep them in step.
    return (!data->IsPathSelection() || data->selectedCount() == 0) &&
           !objPanel(panel)->AnyModeArmed() && data->SetClipMode();
}

bool DlgObjectCtrl::CanCreateShape(void* panel) {
    LayerData* data = objData(panel);
    // The selection does not count, since the create commands clear it. An open editor or an armed
    // mode does, which keeps a second mode from being armed through the menu.
    return data && !data->polygonEditor() && !objPanel(panel)->AnyModeArmed() &&
           !data->SetClipMode();
}

bool DlgObjectCtrl::CanClipShape(void* panel) {
    LayerData* data = objData(panel);
    return data && !data->polygonEditor() && !objPanel(panel)->AnyModeArmed() &&
           data->SetClipMode();
}

bool DlgObjectCtrl::IsEditorOpen(void* panel) {
    return objEditor(panel) != nullptr;
}

bool DlgObjectCtrl::CanEditorDelete(void* panel) {
    PolygonEditor* editor = objEditor(panel);
    return editor && editor->CanDoCommand(PolygonEditor::kDelete);
}

bool DlgObjectCtrl::CanEditorEdit(void* panel) {
    // Serves the editor menu's first separator. With the editor open, CanUndo and CanRedo ask the
    // editor's history, so all three terms concern the path edit.
    return CanEditorDelete(panel) || CanUndo(panel) || CanRedo(panel);
}

bool DlgObjectCtrl::CanZoomIn(void* panel) {
    // A scale of exactly 7.5 still allows zooming in, 7.6 does not. The editor test on the left
    // also protects the access to the data.
    return objEditor(panel) && objData(panel)->scale <= 7.5;
}

bool DlgObjectCtrl::CanZoomOut(void* panel) {
    // There is no lower limit on the scale here; an open editor is enough.
    return objEditor(panel) != nullptr;
}

bool DlgObjectCtrl::CanShowQuickStart(void* panel) {
    if (!objEditor(panel))
        return false;
    DlgHelp* help = objPanel(panel)->m_helpWindow;
    // A hidden window counts as none, so the command can be offered again and will replace it.
    return !help || !help->IsShown();
}

// --- Right-click menus ---

void DlgObjectCtrl::BuildContextMenus() {
    // Taken from the complete panel object, so that objPanel can cast it back.
    void* self = this;
    // Each of the two menus is built only while its slot is null, so a repeated call changes
    // nothing until RemoveContextMenus has cleared the slots.
    if (!m_mainMenu) {
        AVMenu menu = AVMenuNew("RClick_OC_PolyCrea", "KVRW:RClick_OC_PolyMain", gExtensionID);
        m_mainMenu = menu;
        // The titles take the corner mode at the time of building; CmdCreateRect adapts them
        // afterwards when the settings change.
        const bool rounded = GetLayerData()->GetCornerMode() != 0;
        auto text = [](const char* key) { return AppText(key); };
        // Items are appended, so the order of these calls is the order in the menu. The numbers in
        // the names do not follow it and serve only to identify the items.
        objAddItem(menu, text("IDS_STAT_PATH_EDIT"), "KVRW:RClick_OC_PolyMain_1", &CmdEditPath,
                   &objEnabled<CanEditPath>, self);
        objAddItem(menu, text("IDS_STAT_PATH_CREA"), "KVRW:RClick_OC_PolyMain_2", &CmdCreatePath,
                   &objEnabled<CanCreatePath>, self);
        objAddItem(menu, text(rounded ? "IDS_STAT_ROUNDEDRECT_CREA" : "IDS_STAT_RECT_CREA"),
                   "KVRW:RClick_OC_PolyMain_3", &CmdCreateRect, &objEnabled<CanCreateShape>, self);
        objAddItem(menu, text("IDS_STAT_ELLIPSE_CREA"), "KVRW:RClick_OC_PolyMain_4",
                   &CmdCreateEllipse, &objEnabled<CanCreateShape>, self);
        // The three clip items run the same commands as their plain counterparts. Only title and
        // rule differ, so which set is enabled depends on the answer of SetClipMode.
        objAddItem(menu, statusText(kTextClipPath), "KVRW:RClick_OC_PolyMain_41", &CmdCreatePath,
                   &objEnabled<CanClipPath>, self);
        objAddItem(menu, statusText(rounded ? kTextClipRoundedRect : kTextClipRect),
                   "KVRW:RClick_OC_PolyMain_42", &CmdCreateRect, &objEnabled<CanClipShape>, self);
        objAddItem(menu, statusText(kTextClipEllipse), "KVRW:RClick_OC_PolyMain_43",
                   &CmdCreateEllipse, &objEnabled<CanClipShape>, self);
        objAddItem(menu, "-", "KVRW:RClick_OC_PolyMain_5", nullptr, &objEnabled<HasSelection>,
                   self);
        objAddItem(menu, text("IDS_STAT_OBJ_DEL"), "KVRW:RClick_OC_PolyMain_6", &CmdDelete,
                   &objEnabled<HasSelection>, self);
        objAddItem(menu, text("IDS_STAT_OBJ_DOUBLE"), "KVRW:RClick_OC_PolyMain_7", &CmdDuplicate,
                   &objEnabled<CanDuplicate>, self);
        objAddItem(menu, text("IDS_STAT_OBJ_COPY"), "KVRW:RClick_OC_PolyMain_8", &CmdCopy,
                   &objEnabled<HasSelection>, self, 0, ToolEditMenu::kCopy);
        objAddItem(menu, text("IDS_STAT_OBJ_PASTE"), "KVRW:RClick_OC_PolyMain_9", &CmdPaste,
                   &objEnabled<CanPaste>, self, 0, ToolEditMenu::kPaste);

        AVMenu order = AVMenuNew("RClickMenuOrder", "KVRW:RClickMenuOrder", gExtensionID);
        // The list keeps the reference from AVMenuNew for each submenu, so that RemoveContextMenus
        // can empty and release it.
        m_subMenus.push_back(order);
        objAddItem(order, text("IDS_STAT_OBJ_TOP"), "KVRW:RClick_OC_Oder_1", &CmdBringToFront,
                   &objEnabled<CanMoveForward>, self);
        objAddItem(order, text("IDS_STAT_OBJ_BOTTOM"), "KVRW:RClick_OC_Oder_2", &CmdSendToBack,
                   &objEnabled<CanMoveBackward>, self);
        objAddItem(order, text("IDS_STAT_OBJ_UP"), "KVRW:RClick_OC_Oder_3", &CmdBringForward,
                   &objEnabled<CanMoveForward>, self);
        objAddItem(order, text("IDS_STAT_OBJ_DOWN"), "KVRW:RClick_OC_Oder_4", &CmdSendBackward,
                   &objEnabled<CanMoveBackward>, self);
        objAddSubmenu(menu, text("IDS_STAT_OBJ_ORDER"), "KVRW:RClick_OC_PolyMain_11", order);

        objAddItem(menu, text("IDS_STAT_OBJ_UNGROUP"), "KVRW:RClick_OC_PolyMain_10", &CmdUngroup,
                   &objEnabled<CanUngroup>, self);
        objAddItem(menu, "-", "KVRW:RClick_OC_PolyMain_19", nullptr, &objEnabled<HasSelection>,
                   self);
        objAddItem(menu, text("IDS_GeoFlipHoriz"), "KVRW:RClick_OC_PolyMain_20", &CmdFlipHorizontal,
                   &objEnabled<HasSelection>, self);
        objAddItem(menu, text("IDS_GeoFlipVert"), "KVRW:RClick_OC_PolyMain_21", &CmdFlipVertical,
                   &objEnabled<HasSelection>, self);

        // The two align submenus carry the same item names, each with its own procedures.
        struct AlignItem {
            // Unique within one submenu only; objMenuHasItem looks at a single menu, so the second
            // submenu can use the name again.
            const char* name;
            // The text key of the title, shared by both submenus.
            const char* key;
            // Used in the submenu that aligns to the selection's box; atBase is its counterpart
            // for the base object.
            AVExecuteProc atSelection;
            AVExecuteProc atBase;
        };
        // A row's position is its side code, 0 left to 5 top, and also picks the icon. Reordering
        // the rows would leave the procedures right but give them the wrong icons.
        const AlignItem align[6] = {
            {"KVRW:RClick_OC_Adjust_0", "IDS_STAT_LEFT", &AlignLeftAtSelection, &AlignLeftAtBase},
            {"KVRW:RClick_OC_Adjust_1", "IDS_STAT_ADJUSTCENTER", &AlignCenterAtSelection,
             &AlignCenterAtBase},
            {"KVRW:RClick_OC_Adjust_2", "IDS_STAT_RIGHT", &AlignRightAtSelection,
             &AlignRightAtBase},
            {"KVRW:RClick_OC_Adjust_3", "IDS_STAT_BOTTOM", &AlignBottomAtSelection,
             &AlignBottomAtBase},
            {"KVRW:RClick_OC_Adjust_4", "IDS_Center", &AlignMiddleAtSelection, &AlignMiddleAtBase},
            {"KVRW:RClick_OC_Adjust_5", "IDS_STAT_TOP", &AlignTopAtSelection, &AlignTopAtBase},
        };
        for (int reference = 0; reference < 2; ++reference) {
            AVMenu sub = AVMenuNew("RClickMenuDefSel", "KVRW:RClickMenuDefSel", gExtensionID);
            m_subMenus.push_back(sub);
            // With reference 1 and side 4, for example, the item gets the title of row 4, the
            // procedure AlignMiddleAtBase and icon 403 + 4 = 407.
            for (int side = 0; side < 6; ++side)
                objAddItem(sub, text(align[side].key), align[side].name,
                           reference ? align[side].atBase : align[side].atSelection,
                           &objEnabled<CanAlign>, self, 403 + side);
            // The first pass hangs its submenu under item 18, the second under item 22.
            objAddSubmenu(
                menu, text(reference ? "IDS_STAT_ALIGN_AT_BASE" : "IDS_STAT_ALIGN_AT_SELECT"),
                reference ? "KVRW:RClick_OC_PolyMain_22" : "KVRW:RClick_OC_PolyMain_18", sub);
        }
        objAddItem(menu, "-", "KVRW:RClick_OC_PolyMain_13", nullptr, nullptr, self);

        AVMenu selection = AVMenuNew("RClickMenuDefSel", "KVRW:RClickMenuDefSel", gExtensionID);
        m_subMenus.push_back(selection);
        // All and none also carry the Edit-menu shortcuts; the four other selection commands have
        // none.
        objAddItem(selection, text("IDS_STAT_ANYTHING"), "KVRW:RClick_OC_SelSub_0", &CmdSelectAll,
                   &objEnabled<CanSelectAll>, self, 0, ToolEditMenu::kSelectAll);
        objAddItem(selection, text("IDS_STAT_NOTHING"), "KVRW:RClick_OC_SelSub_1", &CmdSelectNone,
                   &objEnabled<HasSelection>, self, 0, ToolEditMenu::kSelectNone);
        objAddItem(selection, text("IDS_STAT_INVERT"), "KVRW:RClick_OC_SelSub_2",
                   &CmdInvertSelection, &objEnabled<CanInvertSelection>, self);
        objAddItem(selection, text("IDS_M_ByColor"), "KVRW:RClick_OC_SelSub_3", &CmdSelectByColour,
                   &objEnabled<CanSelectByColour>, self);
        objAddItem(selection, text("IDS_M_ByType"), "KVRW:RClick_OC_SelSub_4", &CmdSelectByType,
                   &objEnabled<CanSelectByType>, self);
        objAddItem(selection, text("IDS_M_ByColorAndType"), "KVRW:RClick_OC_SelSub_5",
                   &CmdSelectByColourAndType, &objEnabled<CanSelectByColourAndType>, self);
        objAddSubmenu(menu, text("IDS_STAT_SELECTION"), "KVRW:RClick_OC_PolyMain_14", selection);

        objAddItem(menu, "-", "KVRW:RClick_OC_PolyMain_15", nullptr, &objEnabled<CanUndoOrRedo>,
                   self);
        objAddItem(menu, text("IDS_BUTT_UNDO"), "KVRW:RClick_OC_PolyMain_16", &CmdUndo,
                   &objEnabled<CanUndo>, self, 0, ToolEditMenu::kUndo);
        objAddItem(menu, text("IDS_BUTT_REDO"), "KVRW:RClick_OC_PolyMain_17", &CmdRedo,
                   &objEnabled<CanRedo>, self, 0, ToolEditMenu::kRedo);
    }
    // Tested apart from the main menu, so either menu can be built while the other already exists.
    if (!m_editorMenu) {
        AVMenu menu = AVMenuNew("RClick_OC_PolyEdit", "KVRW:RClick_OC_PolyEdit", gExtensionID);
        m_editorMenu = menu;
        auto text = [](const char* key) { return AppText(key); };
        objAddItem(menu, text("IDS_BUTT_APPLY"), "KVRW:RClick_OC_PolyEdit_1", &CmdEditorApply,
                   &objEnabled<IsEditorOpen>, self);
        objAddItem(menu, text("IDS_BUTT_CANCEL"), "KVRW:RClick_OC_PolyEdit_2", &CmdEditorCancel,
                   &objEnabled<IsEditorOpen>, self);
        objAddItem(menu, "-", "KVRW:RClick_OC_PolyEdit_3", nullptr, &objEnabled<CanEditorEdit>,
                   self);
        objAddItem(menu, text("IDS_BUTT_DELETE"), "KVRW:RClick_OC_PolyEdit_4", &CmdEditorDelete,
                   &objEnabled<CanEditorDelete>, self);
        // The same procedures and rules as in the main menu. With the editor open they act on its
        // history, so no separate versions are needed.
        objAddItem(menu, text("IDS_BUTT_UNDO"), "KVRW:RClick_OC_PolyEdit_5", &CmdUndo,
                   &objEnabled<CanUndo>, self, 0, ToolEditMenu::kUndo);
        objAddItem(menu, text("IDS_BUTT_REDO"), "KVRW:RClick_OC_PolyEdit_6", &CmdRedo,
                   &objEnabled<CanRedo>, self, 0, ToolEditMenu::kRedo);
        // No procedure is set on this item, so it needs no panel as client data.
        objAddItem(menu, "-", "KVRW:RClick_VA_7", nullptr, nullptr, nullptr);
        objAddItem(menu, text("IDS_M_ZoomMax"), "KVRW:RClick_VA_8", &CmdZoomMax,
                   &objEnabled<CanZoomIn>, self);
        objAddItem(menu, text("IDS_M_ZoomIn"), "KVRW:RClick_VA_9", &CmdZoomIn,
                   &objEnabled<CanZoomIn>, self);
        objAddItem(menu, text("IDS_M_ZoomOut"), "KVRW:RClick_VA_10", &CmdZoomOut,
                   &objEnabled<CanZoomOut>, self);
        objAddItem(menu, "-", "KVRW:RClick_VA_11", nullptr, nullptr, nullptr);
        objAddItem(menu, text("IDS_STAT_QUICK_START"), "KVRW:RClick_VA_12", &CmdShowQuickStart,
                   &objEnabled<CanShowQuickStart>, self);
    }
}

void DlgObjectCtrl::RemoveContextMenus() {
    // The loop goes over the addresses of the two members, so that clearing a slot clears the
    // member itself and lets BuildContextMenus build again.
    for (AVMenu* slot : {&m_mainMenu, &m_editorMenu}) {
        if (!*slot)
            continue;
        // Every item goes first, so the host holds none of the panel's procedures.
        while (AVMenuGetNumMenuItems(*slot) > 0) {
            // Always item 0, because the others move up when it is removed.
            AVMenuItem item = AVMenuAcquireMenuItemByIndex(*slot, 0);
            // Without this break a menu that reports items but yields none would keep the loop
            // running for ever.
            if (!item)
                break;
            AVMenuItemRemove(item);
            // Removing takes the item out of the menu; the reference acquired above still has to
            // be given back.
            AVMenuItemRelease(item);
        }
        AVMenuRelease(*slot);
        *slot = nullptr;
    }
    // The submenus come last, when the items they hung under have already gone. Their own items
    // are emptied in the same way, as they too carry the panel's procedures.
    for (AVMenu sub : m_subMenus) {
        while (AVMenuGetNumMenuItems(sub) > 0) {
            AVMenuItem item = AVMenuAcquireMenuItemByIndex(sub, 0);
            if (!item)
                break;
            AVMenuItemRemove(item);
            AVMenuItemRelease(item);
        }
        AVMenuRelease(sub);
    }
    // The released handles must not stay in the list, or a later call would release them a second
    // time.
    m_subMenus.clear();
}
