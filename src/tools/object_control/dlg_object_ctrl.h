// The object-control tool's page of the tool palette (tool 8): a notebook of the colour,
// geometry and text pages over the tool data LayerData, and a toolbar row of image buttons.
// While the panel is active the host's page view of the active document is its canvas: it takes
// the view's cursor, clicks, right clicks, keys and drawing, puts its Undo, Redo, Copy, Paste,
// Select all and Select none into the host's Edit menu, and offers two right-click menus (the
// objects' menu and, while a path is edited, the polygon editor's). Every change of the page is
// the tool data's; the panel decides when an action may run and keeps its pages and toolbar
// current.
//
// Commands are plain procedures taking the panel as their only argument, each with an enable
// rule of the same form, so one pair serves a button, a key, an Edit-menu command and a
// right-click item. Host thread only.
#pragma once

#include <memory>
#include <string>

#include "base/object.h"
#include "tools/object_control/rc_object_main.h"
#include "toolui/dialog_common.h"
#include "view/edit_end.h"

class DlgHelp;
class LayerData;
class ObjPage;
class ToolEditMenu;

class DlgObjectCtrl : public RCObjectMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 8;
    // The toolbar buttons' ids.
    enum : int {
        kUndoId = 3847,
        kRedoId,
        kRectId,
        kEllipseId,
        kPathId,
        kSelectAllId,
        kSelectColourId,
        kSelectTypeId,
        kTextBlockId,
        kTextLineId,
        kFontNameId,
        kFontSizeId,
        kPickColourId,
        kColourSwatchId,
        kCreateFileId,
    };
    // The status texts (menu titles and tool tips) by index.
    enum ShapeTextIndex : int {
        kTextPathEdit = 0,
        kTextRect,
        kTextEllipse,
        kTextRoundedRect,
        kTextRectTip,
        kTextRoundedRectTip,
        kTextClipPath,
        kTextClipRect,
        kTextClipEllipse,
        kTextClipRoundedRect,
        kTextClipRectTip,
        kTextClipRoundedRectTip,
        kStatusTextCount
    };
    // Host cursor ids the panel uses besides its own cursor images.
    static constexpr int kArrowCursor = 0;
    static constexpr int kDefaultCursor = 1000;
    static constexpr int kCreateCursor = 1305;

    DlgObjectCtrl(ToolRunContext* context, wxWindow* parent, wxSizer* container, int position = 0);
    ~DlgObjectCtrl() override;

    // --- The page interface ---
    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData();
    void UpdateTitle() override;
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;
    bool IsEditing();
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    // --- Host events ---
    void OnNotify57(PDDoc doc) override { OnDocumentNotify(doc); }
    void OnNotify32(PDDoc doc) override { OnDocumentNotify(doc); }
    void OnPagesWillChange(PDDoc doc, int operation, int from, int to) override;
    void OnDocumentNotify(PDDoc doc);
    bool OnKeyDown(AVPageView pageView, int key, int flags) override {
        return OnPageViewKeyDown(pageView, key, flags);
    }
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override {
        return OnPageViewClick(pageView, x, y, flags, clicks);
    }
    bool OnRightClick(AVPageView pageView, int x, int y, int flags, int clicks) override {
        return OnPageViewRightClick(pageView, x, y, flags, clicks);
    }
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override {
        OnPageViewDraw(pageView, updateRect);
    }
    int EndPageViewInteraction(AVPageView pageView, PageViewEnd redraw) override {
        OnEndInteraction(pageView, redraw);
        return 0;
    }
    void OnOtherToolSelected(bool notViewTool) override { OnToolChanged(notViewTool); }
    void OnToolChanged(bool notViewTool);
    bool WantsNotify57() override { return true; }
    bool WantsNotify32() override { return true; }
    bool WantsPagesWillChange() override { return true; }
    bool WantsKeyDown() override { return true; }
    bool WantsClicks() override { return true; }
    bool WantsRightClicks() override { return true; }
    bool WantsAdjustCursor() override { return true; }
    bool WantsDrawing() override { return true; }
    // While the panel has tool data and its click handler is registered.
    bool IsToolEngaged() const;
    // The framework's question after the active document changed (the panel's host tool is
    // then made the new document's active tool and a minimised palette restored), and before
    // entering the panel again when its tool is activated.
    bool IsToolActive() override { return IsToolEngaged(); }

    // --- Page-view interaction ---
    bool OnPageViewClick(AVPageView pageView, int x, int y, int modifiers, int clicks);
    bool OnPageViewKeyDown(AVPageView pageView, int key, int flags);
    bool OnPageViewRightClick(AVPageView pageView, int x, int y, int flags, int clicks);
    void OnPageViewDraw(AVPageView pageView, const AVDevRect* updateRect);
    void OnEndInteraction(AVPageView pageView, PageViewEnd redraw);
    // Drags or resizes the selection from the press point; true when it did.
    bool DragSelection(int x, int y);
    // Where a right-click menu pops up for a click at x.
    static int PopupMenuX(int x) { return x > 45 ? x - 45 : x; }

    // --- Toolkit events ---
    void OnButton(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    // A page changed something; userData is the panel.
    static void OnPageEdited(void* userData);
    void UpdateColourSwatch();

    // --- The tool data ---
    // Made on first use (reference count 1).
    LayerData* GetLayerData();
    void ReleaseLayerData();
    // Page n of the notebook as its page interface (null outside 0..2).
    ObjPage* ObjectPage(int n) const;
    const std::string& statusText(int index) const { return m_statusTexts[index]; }

    // --- Commands (the panel as their only argument) ---
    static void CmdUndo(void* panel);
    static void CmdRedo(void* panel);
    static void CmdCopy(void* panel);
    static void CmdPaste(void* panel);
    static void CmdDelete(void* panel);
    static void CmdDuplicate(void* panel);
    static void CmdFlipHorizontal(void* panel);
    static void CmdFlipVertical(void* panel);
    static void CmdBringToFront(void* panel);
    static void CmdSendToBack(void* panel);
    static void CmdBringForward(void* panel);
    static void CmdSendBackward(void* panel);
    static void CmdUngroup(void* panel);
    static void CmdSelectAll(void* panel);
    static void CmdSelectNone(void* panel);
    static void CmdInvertSelection(void* panel);
    static void CmdSelectByColour(void* panel);
    static void CmdSelectByType(void* panel);
    static void CmdSelectByColourAndType(void* panel);
    static void CmdPickColour(void* panel);
    static void CmdApplyColour(void* panel);
    static void CmdCreateRect(void* panel);
    static void CmdCreateEllipse(void* panel);
    static void CmdCreatePath(void* panel);
    static void CmdEditPath(void* panel);
    static void CmdEditorApply(void* panel);
    static void CmdEditorCancel(void* panel);
    static void CmdEditorDelete(void* panel);
    static void CmdZoomIn(void* panel);
    static void CmdZoomOut(void* panel);
    static void CmdZoomMax(void* panel);
    static void CmdShowQuickStart(void* panel);
    // Aligns the selected objects: side 0 left, 1 horizontal centre, 2 right, 3 bottom, 4
    // vertical centre, 5 top; reference 0 the selection's box, 1 the base object's.
    void AlignSelection(int side, int reference);
    // The twelve right-click commands of the two align submenus.
    static void AlignLeftAtSelection(void* panel);
    static void AlignCenterAtSelection(void* panel);
    static void AlignRightAtSelection(void* panel);
    static void AlignBottomAtSelection(void* panel);
    static void AlignMiddleAtSelection(void* panel);
    static void AlignTopAtSelection(void* panel);
    static void AlignLeftAtBase(void* panel);
    static void AlignCenterAtBase(void* panel);
    static void AlignRightAtBase(void* panel);
    static void AlignBottomAtBase(void* panel);
    static void AlignMiddleAtBase(void* panel);
    static void AlignTopAtBase(void* panel);

    // --- Enable rules ---
    static bool HasSelection(void* panel);
    static bool CanDuplicate(void* panel);
    static bool CanAlign(void* panel);
    static bool CanUndo(void* panel);
    static bool CanRedo(void* panel);
    static bool CanUndoOrRedo(void* panel);
    static bool CanPaste(void* panel);
    static bool CanSelectAll(void* panel);
    static bool CanInvertSelection(void* panel);
    static bool CanSelectByColour(void* panel);
    static bool CanSelectByType(void* panel);
    static bool CanSelectByColourAndType(void* panel);
    static bool CanMoveForward(void* panel);
    static bool CanMoveBackward(void* panel);
    static bool CanUngroup(void* panel);
    static bool CanEditPath(void* panel);
    static bool CanCreatePath(void* panel);
    static bool CanClipPath(void* panel);
    static bool CanCreateShape(void* panel);
    static bool CanClipShape(void* panel);
    static bool IsEditorOpen(void* panel);
    static bool CanEditorDelete(void* panel);
    static bool CanEditorEdit(void* panel);
    static bool CanZoomIn(void* panel);
    static bool CanZoomOut(void* panel);
    static bool CanShowQuickStart(void* panel);

    // --- Right-click menus ---
    void BuildContextMenus();
    void RemoveContextMenus();
    AVMenu mainMenu() const { return m_mainMenu; }
    AVMenu editorMenu() const { return m_editorMenu; }

    // The armed modes (at most one at a time).
    bool m_rectMode = false;
    bool m_ellipseMode = false;
    bool m_pickMode = false;
    bool AnyModeArmed() const { return m_rectMode || m_ellipseMode || m_pickMode; }
    int m_menuPointX = 0;
    int m_menuPointY = 0;
    int m_lastMenuItem = 0;
    // The quick-start window, while the panel keeps one.
    wxWindow* helpWindow() const;

private:
    void CreatePages();
    void InitToolbar();
    void BindActiveHandlers(bool on);
    // The current page shows the tool data again (the commands' common tail).
    void RefreshCurrentPage();
    // An information message of the tool's message list, by text key.
    void AddInfo(const char* key);
    void ClearMessages();
    void StartPathEdit(const char* messageKey);
    void CloseEditor(EditEnd end);
    void LeaveActive(bool toOtherTool);
    // The current page, when it is the geometry page.
    ObjPage* CurrentGeometryPage() const;

    ObjRef<LayerData> m_layerData;
    AVMenu m_mainMenu = nullptr;
    AVMenu m_editorMenu = nullptr;
    std::vector<AVMenu> m_subMenus;
    std::string m_statusTexts[kStatusTextCount];
    DlgHelp* m_helpWindow = nullptr;
    std::unique_ptr<ToolEditMenu> m_editCommands;
    AVCursor m_cursors[5] = {};
    int m_defaultCursor = kDefaultCursor;
    AVCursor m_pickCursor = nullptr;
    bool m_activeHandlers = false;
    bool m_inputOn = false;
    wxDECLARE_EVENT_TABLE();
};
