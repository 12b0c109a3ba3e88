// The common part of the geometry tool's notebook pages.
#include "tools/geometry/pnl_geom_common.h"

#include <wx/stattext.h>
#include <wx/window.h>

#include <cstdio>

#include "settings/geometry_data.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"

// Gives the notebook pages their shared life cycle over the one model that the owning panel holds.
// EnterPage puts the model into the page's mode, fills the controls and starts the page view
// handling; LeavePage reverses this and restores the button labels the page had changed. Drawing
// and erasing act only on the page view the model is working on. Each access to the model goes
// through the owner, so a page without an owner has none.
wxString GeomEntryText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4lf", value);
    return wxString::FromUTF8(buffer);
}

void LabelRectEntries(wxStaticText* x, wxStaticText* y, wxStaticText* width, wxStaticText* height) {
    x->SetLabel(AppWxText("IDS_STAT_X_OFFSET"));
    y->SetLabel(AppWxText("IDS_STAT_Y_OFFSET"));
    width->SetLabel(AppWxText("IDS_STAT_WIDTH"));
    height->SetLabel(AppWxText("IDS_STAT_HEIGHT"));
}

PnlGeomCommon::PnlGeomCommon(DlgGeometry* owner, int mode, GeomPageTraits traits)
    : DialogCommon(owner ? owner->runContext : nullptr), owner_(owner), mode_(mode),
      traits_(traits) {}

PnlGeomCommon::~PnlGeomCommon() = default;

GeometryData* PnlGeomCommon::Data() const {
    return owner_ ? owner_->GetData() : nullptr;
}

DialogData* PnlGeomCommon::GetDialogData() {
    return Data();
}

bool PnlGeomCommon::EnterPage() {
    GeometryData* model = Data();
    if (!model)
        return false;
    // The mode is selected before ShowValues, which shows the model's state for that mode, and is
    // not selected again when it is already current.
    if (model->mode != mode_)
        model->SelectMode(mode_);
    ShowValues();
    StartPageViewHandling();
    return true;
}

bool PnlGeomCommon::LeavePage() {
    // The overlay goes first, while the model is still in this page's mode.
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    if (GeometryData* model = Data()) {
        StopPageWork(*model);
        model->LeaveMode();
    }
    if (owner_ && traits_.ownUndoLabel)
        owner_->SetUndoLabel("IDS_BUTT_UNDO");
    if (owner_ && traits_.ownApplyLabel)
        owner_->SetApplyLabel("IDS_BUTT_APPLY");
    return true;
}

void PnlGeomCommon::OnDraw(AVPageView pageView, const AVDevRect*) {
    GeometryData* model = Data();
    if (model && pageView && pageView == model->pageView())
        model->DrawOverlay();
}

// Returns 0 for a page view that is not the model's, leaving it untouched, and 1 after the overlay
// was invalidated.
int PnlGeomCommon::EndPageViewInteraction(AVPageView pageView, PageViewEnd erase) {
    GeometryData* model = Data();
    if (!model || !pageView || pageView != model->pageView())
        return 0;
    model->InvalidateOverlay(
        {.boxes = OverlayErase::boxes(erase), .items = OverlayErase::items(erase), .update = true});
    return 1;
}

bool PnlGeomCommon::IsToolActive() {
    GeometryData* model = Data();
    return model && model->mode == mode_;
}

void PnlGeomCommon::UpdateOwnerButtons(bool focus) {
    if (owner_)
        owner_->UpdateButtons({.canApply = CanApply(), .focus = focus});
}

// Takes the focus only when no window of the application has it, so a field in use is not
// interrupted.
void PnlGeomCommon::FocusWhenNone(wxWindow* w) {
    if (w && !wxWindow::FindFocus() && w->IsEnabled())
        w->SetFocus();
}
