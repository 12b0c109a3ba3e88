// The geometry tool's page-sizes page (mode 0): one page box of the range's pages is set to a
// working rectangle that comes from a size source (typed values, the content box, an automatic
// box, the page's own box, a stored page-box set or the extent of an ink), typed as offsets and
// size, dragged or nudged in the page view, or measured; the bleed and media adjustments derive
// the BleedBox and MediaBox from it. Its pop-up menu rotates, inserts and deletes pages.
#pragma once

#include <memory>

#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_page_sizes.h"

class wxMenu;

class PnlGeomPageSizes : public RCGeomPageSizes, public PnlGeomCommon {
public:
    // Pop-up menu commands.
    enum Command : int {
        kCmdRotateMinus90 = 100,
        kCmdRotatePlus90 = 101,
        kCmdRotate180 = 102,
        kCmdInsertBefore = 103,
        kCmdInsertAfter = 104,
        kCmdDeletePages = 105,
    };
    // Size sources in front of the stored sets in the source choice.
    static constexpr int kFixedSources = 4;

    PnlGeomPageSizes(wxWindow* parent, DlgGeometry* owner);
    ~PnlGeomPageSizes() override;

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override;
    bool AfterApply() override;
    bool AfterUndo() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_PageSizes"; }
    wxWindow* GetWindow() override { return this; }

    bool OnKeyDown(AVPageView pageView, int key, int flags) override;
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;

    void OnMouseWheel(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

    // A command of the pop-up menu (the main panel's rotation keys run 101 and 100).
    void RunCommand(int id);
    // The menu as it would pop up: item 105 enabled only when a page would remain.
    wxMenu* Menu() const { return menu_.get(); }
    void PrepareMenu();
    // The enabled state of the controls by the model's state.
    void EnableControls();
    // The box values shown: the chosen box's row (showBox), the working rectangle taken again
    // from the size source (reloadSource).
    struct BoxValues {
        bool showBox = false;
        bool reloadSource = false;
    };
    void ShowBoxValues(BoxValues what);
    void FillSourceChoice();
    void ShowAdjustments();
    // The working rectangle's offsets and size in the four entries (only changed entries).
    void ShowRectangle(const double rect[4]);
    void SelectSourceItem();
    // A click on a cell of the reference-point picker.
    void OnReferencePoint(int cell);

protected:
    // A measurement not yet finished stops with the page.
    void StopPageWork(GeometryData& model) override;

private:
    void InitControls();
    void OnButton(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnChoiceEvent(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnPaint(wxPaintEvent& event);
    void EditSets();
    void NudgeRectangle(int dx, int dy);
    static void OnDragStep(const double box[4], void* data);
    static void OnReferenceCell(void* data, int cell);

    std::unique_ptr<wxMenu> menu_;
    AVCursor cursors_[5] = {};
};
