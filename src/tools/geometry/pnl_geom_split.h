// The geometry tool's split page (mode 3): Split cuts every page of the range into 2 to 10
// portions (stored as split sets), Combine joins pairs of pages in reading or booklet order, and
// Tiles cuts pages into tiles of a size typed or taken from a page-box set. The split lines are
// drawn into the page view and can be dragged; the main panel's second button marks the portions
// or tiles in the proof colour instead of cutting.
#pragma once

#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_split.h"

class SplitData;

class PnlGeomSplit : public RCGeomSplit, public PnlGeomCommon {
public:
    // Entries of the split-set choice in front of the set names: custom and automatic.
    static constexpr int kFixedSplitItems = 2;

    PnlGeomSplit(wxWindow* parent, DlgGeometry* owner);

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override;
    bool AfterApply() override;
    bool AfterUndo() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_Regroup"; }
    wxWindow* GetWindow() override { return this; }

    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;

    void OnKillFocus(wxFocusEvent& event) override;
    void OnMouseWheel(wxMouseEvent& event) override;
    void OnPaginationKillFocus(wxFocusEvent& event) override;

    void EnableControls();
    void ShowSecondColumn(bool grow);
    void ShowPortionSizes();
    void ShowTrimBox();
    void ShowTileSize();
    void FillSortChoice();
    void FillPaginationChoice();
    void FillSplitSetChoice();
    void SelectSplitSet(int item);
    KVUIDbleCtrl* PortionField(int i) const;
    wxStaticText* PortionCaption(int row) const;

private:
    void InitControls();
    void OnButton(wxCommandEvent& event);
    void OnChoiceEvent(wxCommandEvent& event);
    void SetTips();
    void SendCombinePageRange();
    void SetMirrorChoice();
    // Fields 3..5 enabled below the count, emptied and disabled from it.
    void EnableFirstColumn(int count);
    void SaveSetAs();
    SplitData* Split() const;

    AVCursor across_ = nullptr;
    AVCursor upDown_ = nullptr;
};
