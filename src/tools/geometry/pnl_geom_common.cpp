// The common part of the geometry tool's notebook pages.
#include "tools/geometry/pnl_geom_common.h"

#include <wx/window.h>

#include <cstdio>

#include "settings/geometry_data.h"
#include "tools/geometry/dlg_geometry.h"

wxString GeomEntryText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4lf", value);
    return wxString::FromUTF8(buffer);
}

PnlGeomCommon::PnlGeomCommon(DlgGeometry* owner, int mode)
    : DialogCommon(owner ? owner->runContext : nullptr), owner_(owner), mode_(mode) {}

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
    if (model->mode != mode_)
        model->SelectMode(mode_);
    ShowValues();
    StartPageViewHandling();
    return true;
}

bool PnlGeomCommon::LeavePage() {
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    if (GeometryData* model = Data())
        model->LeaveMode();
    return true;
}

void PnlGeomCommon::OnDraw(AVPageView pageView, const AVDevRect*) {
    GeometryData* model = Data();
    if (model && pageView && pageView == model->pageView())
        model->DrawOverlay();
}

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

void PnlGeomCommon::FocusWhenNone(wxWindow* w) {
    if (w && !wxWindow::FindFocus() && w->IsEnabled())
        w->SetFocus();
}
