// The trapping tool's Edit page: the traps of the current page edited in the host's page view.
// Clicks select and describe objects (the main panel hands them over), the page frames the
// selection, and its buttons hide, highlight, select, step through, retrap, delete, change and
// outline traps. The model (TrapData with its trap view handler) holds every state; the page
// shows it and collects the user's values. Host user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/trapping/rc_trap_edit.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "view/undo_step.h"

class ToolEditMenu;
class ToolRunContext;
class TrapData;
class TrapUIHandler;
class wxGridEvent;

class PnlTrapEdit : public RCTrapEdit, public DialogWxBasic, public AcrobatEvents {
public:
    static constexpr int kColumnCount = 5;
    // Tint cell values besides 0..10000: no value (empty), ink absent, unknown.
    static constexpr int kNoTint = -2;
    static constexpr int kAbsentTint = -1;
    static constexpr int kUnknownTint = 10001;

    PnlTrapEdit(wxWindow* parent, TrapData* model);
    ~PnlTrapEdit() override;

    // --- page interface ---
    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override;
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_TrapEditor_Modify"; }
    void UpdatePage(int extraWidth, bool isCurrent) override;
    wxGrid* GetGrid() override { return m_gridColors; }

    // --- host page view ---
    bool WantsDrawing() override { return true; }
    bool WantsRightClicks() override { return true; }
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool OnRightClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override;
    int EndPageViewInteraction(AVPageView pageView, PageViewEnd redraw) override;
    void OnOtherToolSelected(bool notViewTool) override;

    // --- control handlers ---
    void OnToolButton(wxCommandEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;
    void OnColourDoubleClick(wxMouseEvent& event) override;
    void OnRadioButton(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnOkCancel(wxCommandEvent& event) override;

    // --- description and colour list ---
    struct ViewRefresh {
        bool editable = false;
        bool withStatus = false;
    };
    void RefreshView(ViewRefresh how);
    void ShowDescription(bool editable);
    // The parts of the description a clearing empties.
    struct DescriptionParts {
        bool object = false;
        bool trap = false;
        bool neighbour = false;
    };
    void ClearDescription(DescriptionParts parts);
    void FillColourList();
    // An approximate tint (one of several differing values) shows with a "~".
    enum class Tint : bool { Exact, Approximate };
    void SetTintCell(int row, int col, int tint, Tint kind);
    void UpdateStatusText();
    void UpdateToolButtons();
    void UpdateCheckboxes();
    void UpdateColourSwatch(int index);
    void SelectHighlightColour(int index);
    // The colour dialog for a highlight colour; the seam lets tests answer it.
    void EditHighlightColour(int index);
    static const char* GetObjectKindName(int kind, int subKind);
    // The text a tint cell shows (four characters, or empty for no value).
    static wxString TintText(int tint, Tint kind);

    // --- property and outline editing ---
    void StartPropertyEdit();
    void EnableProperties(bool on);
    // Applied: the traps the selection covers are made anew with the entered properties;
    // Redrawn: the page view is redrawn afterwards.
    enum class PropertyEdit : bool { Cancelled, Applied };
    enum class ViewAfter : bool { Left, Redrawn };
    void FinishPropertyEdit(PropertyEdit edit, ViewAfter view);
    void ShowDirectionButton(bool editing);
    void StartOutlineEdit();
    void FinishOutlineEdit(bool ok);
    void DeleteTraps();
    void TrapSelection();
    void SetOverprint(bool on);
    void UndoRedo(UndoStep step);
    // A tint cell's text: -2 empty, -1 absent, 10001 unknown, else the whole percent it starts
    // with (a text without a number reads as unknown).
    static int ParseTintText(const wxString& text);

    bool IsPropertyEditing() const;
    bool IsOutlineEditing() const;
    int trapDirection() const { return direction_; }
    int lastPopupChoice() const { return lastPopupChoice_; }
    AVMenu rightClickMenu() const { return popup_; }
    // The colour dialog's answer in tests: true with the chosen colour, false for Cancel.
    static inline bool (*colourChooser)(wxWindow* parent, wxColour& colour) = nullptr;

    // The right-click menu's commands (the page as client data).
    static void MenuCommand(void* data, int command);
    static bool MenuCommandEnabled(void* data, int command);
    void ZoomAtLastPoint(int how);
    bool ZoomEnabled(int how) const;

private:
    void SetTexts();
    void ShowSettings();
    void BuildRightClickMenu();
    void RemoveRightClickMenu();
    void SetInkSwatch(int row);
    void ShowTrapProperties(bool editable);
    void SetSwatch(wxStaticBitmap* swatch, const int16_t* tints);
    void ClearSwatch(wxStaticBitmap* swatch);
    // The command pattern: page-view handling off around the model operation, then the view
    // described again and the controls updated; handling comes back on every way out.
    template <typename Operation>
    void RunCommand(Operation operation);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnGridCellChanged(wxGridEvent& event);
    bool HasHandler() const;
    TrapUIHandler* Handler() const;
    // The length entries' value, the stored one when the entry reports an unchanged retype.
    static double LengthValue(KVUILenCtrl* entry);

    wxDECLARE_EVENT_TABLE();

    TrapData* model_;
    AVMenu popup_ = nullptr;
    int lastPopupChoice_ = 0;
    int lastRightX_ = 0;
    int lastRightY_ = 0;
    int direction_ = -1;
    std::unique_ptr<ToolEditMenu> editMenu_;
    // The trap proposed for a pair without one while properties are edited.
    std::vector<int16_t> proposedTints_;
    std::vector<uint8_t> proposedFlags_;
    bool proposed_ = false;
};

// In the header: both source files of the page run commands through it.
template <typename Operation>
void PnlTrapEdit::RunCommand(Operation operation) {
    struct HandlingBack {
        PnlTrapEdit* page;
        ~HandlingBack() { page->StartPageViewHandling(); }
    };
    StopPageViewHandling(SelectionRedraw::Now);
    {
        HandlingBack back{this};
        operation();
        RefreshView({.withStatus = true});
    }
    UpdateControls(ControlsUpdate::Partial);
}
