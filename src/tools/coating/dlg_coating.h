// The coating tool's page of the tool palette (tool 5): the coating colour and its tint, the
// edges, the objects and colours a form follows, the page range, and Apply, Remove, Copy,
// Invert, Undo, Redo and the templates, each one call into the tool's model CoatingData. While
// the page is current it takes the host's page view: a click or drag coats the object under the
// pointer or the objects in a rectangle (with Shift and Ctrl or Alt a drawn rectangle), Ctrl or
// Alt remove there, the cursor tells which, and keys go to an outline being edited.
#pragma once

#include <memory>

#include "base/object.h"
#include "tools/coating/rc_coating_main.h"
#include "toolui/dialog_common.h"
#include "view/edit_end.h"

class CoatingData;
class DlgHelp;
class ToolEditMenu;

class DlgCoating : public RCCoatingMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 5;
    // Host modifier flags.
    static constexpr int kShift = 1;
    static constexpr int kCtrl = 4;
    static constexpr int kAlt = 8;
    // Cursor images: create, remove, take an ink's tints.
    static constexpr int kCreateCursor = 806;
    static constexpr int kRemoveCursor = 807;
    static constexpr int kInkCursor = 808;

    DlgCoating(ToolRunContext* context, wxWindow* parent, wxSizer* container, int position = 0);
    ~DlgCoating() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    void UpdateControls(ControlsUpdate full) override;
    void RefreshPage() override;
    const char* GetHelpId() override { return "ID_CoatingEditor"; }
    bool HasQuickHelp() override { return true; }
    // The outline-editing topic while an outline is drawn or reshaped.
    bool QuickHelpMode() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnButtonClick(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;

    // The page view (with the host's modifier flags of the event).
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool WantsClicks() override { return true; }
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;
    bool WantsAdjustCursor() override { return true; }
    bool OnKeyDown(AVPageView pageView, int key, int flags) override;
    bool WantsKeyDown() override { return true; }
    // The right-click menu: drawing and reshaping outlines, accepting or cancelling them, the
    // outline's and the page's undo and redo, zooms and the quick-start window.
    bool OnRightClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool WantsRightClicks() override { return true; }
    // Another host tool: a non-viewing one leaves the page; a viewing one only takes the
    // page-view handlers and the Edit-menu commands away.
    void OnOtherToolSelected(bool notViewTool) override;
    // Before a save, after it and when pages change an outline in progress is cancelled.
    void OnNotify57(PDDoc doc) override;
    void OnNotify32(PDDoc doc) override;
    void OnPagesWillChange(PDDoc doc, int operation, int from, int to) override;
    bool WantsNotify57() override { return true; }
    bool WantsNotify32() override { return true; }
    bool WantsPagesWillChange() override { return true; }

    // The click and drag of the page view, the rectangle in device coordinates or null for a
    // point: no key or Shift makes forms (Shift with the ink's separation tints, Shift with
    // another key a plain rectangle), Ctrl, Alt or both remove them. The number of forms made
    // or removed.
    int ClickAction(int x, int y, int modifiers, const AVDevRect* rect);
    // The cursor image a modifier value shows (0: the host's standard cursor).
    int CursorFor(int modifiers) const;
    // Apply and Remove on the bound document, or with files over those files.
    void ApplyCoating(RunTarget target);
    void RemoveCoating(RunTarget target);

    // Creates the model on first use.
    CoatingData* GetData();

    // The right-click menu's entries (1-based, as in the menu) and their enable tests; the
    // Edit menu's Undo and Redo run entries 7 and 8.
    enum MenuEntry {
        kMenuAccept = 1,
        kMenuCancel = 2,
        kMenuReshape = 4,
        kMenuDraw = 5,
        kMenuDeletePoint = 6,
        kMenuUndo = 7,
        kMenuRedo = 8,
        kMenuZoomMax = 10,
        kMenuZoomIn = 11,
        kMenuZoomOut = 12,
        kMenuQuickStart = 14,
        kMenuEntries = 14,
    };
    static void MenuRun(void* panel, int entry);
    static bool MenuEnabled(void* panel, int entry);
    // Where the menu opens for a right click at x: 25 units to the left, inside the view.
    static int MenuX(int x) { return x > 25 ? x - 25 : x; }
    DlgHelp* quickStart() const { return quickStart_; }
    int lastMenuChoice() const { return lastMenuChoice_; }

private:
    void SetTexts();
    void FitPage();
    // After the page was shown: its minimum and its window's size grow to what it shows.
    void FitToShown();
    void ShowSettings();
    void FillColorChoice();
    void FillColorFilterChoice();
    void AddNewFilterColor();
    void UpdateSwatch();
    void UpdateObjectControls();
    void UpdateEdgeControls();
    void DeleteColor();
    void EditColor(bool fresh);
    // The colour-table editor in its pick mode: the colour taken over becomes a coating ink.
    void PickColor();
    void TransferTemplate(bool save);
    void CancelOutline();
    // Accepts (or cancels) the outline and closes the quick-start window.
    void FinishOutline(EditEnd end);
    void CloseQuickStart();
    void BuildContextMenu();
    void RemoveContextMenu();
    void RunMenuEntry(int entry);
    bool IsMenuEntryEnabled(int entry);
    bool ChooseFiles(char*** paths, int* count, FileRange* keepRange);

    ObjRef<CoatingData> model_;
    AVMenu contextMenu_ = nullptr;
    int rightX_ = 0;
    int rightY_ = 0;
    int lastMenuChoice_ = 0;
    DlgHelp* quickStart_ = nullptr;
    std::unique_ptr<ToolEditMenu> editMenu_;
};
