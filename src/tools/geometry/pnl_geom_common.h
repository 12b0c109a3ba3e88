// The common part of the geometry tool's seven notebook pages: the page belongs to the tool's
// main panel (its owner, which holds the GeometryData), stands for one mode of the model, and
// follows one protocol: entering sets the mode, fills the controls and starts the page-view
// handling; leaving stops it and leaves the mode; the model draws the overlays of every page
// into its own page view. The owner runs Apply and Undo and then calls AfterApply or AfterUndo.
#pragma once

#include "toolui/dialog_common.h"

class DlgGeometry;
class GeometryData;

// A length or factor as the pages' entries show it: four decimals.
wxString GeomEntryText(double value);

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

class PnlGeomCommon : public DialogCommon {
public:
    PnlGeomCommon(DlgGeometry* owner, int mode);
    ~PnlGeomCommon() override;

    // Sets the mode (unless it is current), fills the controls and starts the page-view
    // handling; pages with more to do override it.
    bool EnterPage() override;
    // Stops the page-view handling (erasing the boxes and the working overlay), leaves the mode.
    bool LeavePage() override;
    // Fills the controls from the model, the same refresh whoever asks for it.
    virtual void ShowValues() {}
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
    bool IsToolActive() override;

    DialogData* GetDialogData() override;
    GeometryData* Data() const;
    DlgGeometry* owner() const { return owner_; }
    int pageMode() const { return mode_; }

protected:
    // The owner's button update with the page's CanApply.
    void UpdateOwnerButtons(bool focus = false);
    // Gives the keyboard focus to w when no window has it.
    static void FocusWhenNone(wxWindow* w);

private:
    DlgGeometry* owner_;
    int mode_;
};
