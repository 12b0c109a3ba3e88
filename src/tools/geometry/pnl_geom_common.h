// The common part of the geometry tool's seven notebook pages: the page belongs to the tool's
// main panel (its owner, which holds the GeometryData), stands for one mode of the model, and
// follows one protocol: entering sets the mode, fills the controls and starts the page-view
// handling; leaving stops it and leaves the mode; the model draws the overlays of every page
// into its own page view. The owner runs Apply and Undo and then calls AfterApply or AfterUndo.
#pragma once

#include "toolui/dialog_common.h"

class DlgGeometry;
class GeometryData;
class wxStaticText;

// A length or factor as the pages' entries show it: four decimals.
wxString GeomEntryText(double value);
// The captions of a rectangle's four entries: its x and y offsets, its width and height.
void LabelRectEntries(wxStaticText* x, wxStaticText* y, wxStaticText* width, wxStaticText* height);

// What stopping a geometry page's page-view handling erases: the page boxes of the mode, and
// the working rectangle with the movable items; the host redraws at once either way.
class OverlayErase : public PageViewEnd {
public:
    static const OverlayErase BoxesAndItems;
    static const OverlayErase BoxesOnly;
    static const OverlayErase ItemsOnly;
    static const OverlayErase Nothing;
    static bool boxes(PageViewEnd end) { return end.first(); }
    static bool items(PageViewEnd end) { return end.second(); }

private:
    constexpr OverlayErase(bool boxes, bool items) : PageViewEnd(boxes, items) {}
};
inline constexpr OverlayErase OverlayErase::BoxesAndItems{true, true};
inline constexpr OverlayErase OverlayErase::BoxesOnly{true, false};
inline constexpr OverlayErase OverlayErase::ItemsOnly{false, true};
inline constexpr OverlayErase OverlayErase::Nothing{false, false};

// What sets a page apart from the others: the owner's buttons it gives a label of its own while
// it is shown (leaving the page gives them their standard labels back), and whether it takes
// the page view's clicks and sets the cursor over it.
struct GeomPageTraits {
    bool ownApplyLabel = false;
    bool ownUndoLabel = false;
    bool pageViewInput = false;
};

class PnlGeomCommon : public DialogCommon {
public:
    PnlGeomCommon(DlgGeometry* owner, int mode, GeomPageTraits traits = {});
    ~PnlGeomCommon() override;

    // Sets the mode (unless it is current), fills the controls and starts the page-view
    // handling; pages with more to do override it.
    bool EnterPage() override;
    // Stops the page-view handling (erasing the boxes and the working overlay), lets the page
    // stop its own work, leaves the mode and gives the owner's buttons their standard labels.
    bool LeavePage() override;
    // Fills the controls from the model, the same refresh whoever asks for it.
    virtual void ShowValues() {}
    void UpdateControls(ControlsUpdate) override { ShowValues(); }
    // Shows every length again in the model's new unit.
    virtual void OnUnitChanged() {}
    virtual bool AfterApply() { return true; }
    virtual bool AfterUndo() { return true; }
    // Whether the page's entries allow an Apply.
    virtual bool CanApply() { return true; }

    // The overlays are the model's, drawn only into its own page view.
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override;
    int EndPageViewInteraction(AVPageView pageView, PageViewEnd erase) override;
    bool WantsDrawing() override { return true; }
    bool WantsClicks() override { return traits_.pageViewInput; }
    bool WantsAdjustCursor() override { return traits_.pageViewInput; }
    bool IsToolActive() override;

    DialogData* GetDialogData() override;
    GeometryData* Data() const;
    DlgGeometry* owner() const { return owner_; }
    int pageMode() const { return mode_; }

protected:
    // What the page stops before the model leaves its mode.
    virtual void StopPageWork(GeometryData& model) {}
    // The owner's button update with the page's CanApply.
    void UpdateOwnerButtons(bool focus = false);
    // Gives the keyboard focus to w when no window has it.
    static void FocusWhenNone(wxWindow* w);

private:
    DlgGeometry* owner_;
    int mode_;
    GeomPageTraits traits_;
};
