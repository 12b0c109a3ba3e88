// The geometry tool's page of the tool palette (tool 1): a notebook of seven pages (page sizes,
// proof colour, format, split, content, marks, bleed) over one GeometryData, the length unit,
// the page range and the Undo and Apply buttons. Apply runs the current page's mode on the open
// document (with Shift on chosen files); Undo restores what the model saved, except on the proof
// colour and split pages, where the second button is the page's own (remove, proof). The panel
// also warns when the document's page boxes differ between pages.
#pragma once

#include <array>

#include "base/object.h"
#include "tools/geometry/rc_geom_main.h"
#include "toolui/dialog_common.h"
#include "toolui/modifier_keys.h"

class GeometryData;
class PnlGeomCommon;

class DlgGeometry : public RCGeomMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 1;
    static constexpr int kPageCount = 7;
    enum PageIndex : int {
        kPageSizes = 0,
        kPageProofColor = 1,
        kPageFormat = 2,
        kPageSplit = 3,
        kPageContent = 4,
        kPageMarks = 5,
        kPageBleed = 6,
    };

    DlgGeometry(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~DlgGeometry() override;

    // The model, created on first use.
    GeometryData* GetData();
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    // The box warning, then the page-range controls from the model.
    void ShowValues();
    bool UsesHostMode();

    // Apply and Undo enabled by the model's state and the page (see the page protocol); the
    // enabled one becomes the default button (and with focus takes the focus).
    struct ButtonState {
        bool canApply = false;
        bool focus = false;
    };
    void UpdateButtons(ButtonState state);
    void SetApplyLabel(const char* key);
    void SetUndoLabel(const char* key);
    void SetButtonTips(const char* applyKey, const char* undoKey);
    void RefreshPageRange();
    // Enter, Ctrl+Z and the rotations of the page-sizes page (Ctrl or Alt with + or -); false
    // when the key was used.
    bool HandleKey(int key, ControlKey control, AltKey alt);
    void Apply(int page);
    void Undo(int page);
    // The page of mode n (0..6), and the current one (null without).
    PnlGeomCommon* Page(int n) const { return pages_[static_cast<size_t>(n)]; }
    PnlGeomCommon* CurrentGeomPage() const;
    int CurrentGeomIndex() const;

    // The host's key-down in the page view: the panel's own keys, then the current page's.
    bool OnKeyDown(AVPageView pageView, int key, int flags) override;
    bool WantsKeyDown() override { return true; }

    void OnChoice(wxCommandEvent& event) override;
    void OnMouseWheel(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnButtonClick(wxCommandEvent& event) override;

private:
    void InitControls();
    void CreatePages();
    void ReleaseData();
    void ShowBoxWarning();
    void OnPanelKeyDown(wxKeyEvent& event);
    void OnBookPageChanged(wxAuiNotebookEvent& event);

    ObjRef<GeometryData> model_;
    std::array<PnlGeomCommon*, kPageCount> pages_{};
    bool bound_ = false;
};
