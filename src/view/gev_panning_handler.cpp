/*
 * Lends the shared pan to a standing handler: a subclass asks PansWith on a button-down, then
 * calls StartPan, which readies the drag before passing it that same press.
 */
#include "view/gev_panning_handler.h"

#include "view/gev_object_handlers.h"
#include "view/qvx_view.h"

GEVPanningHandler::GEVPanningHandler() : drag_(std::make_unique<GEVDragDoc>()) {}

GEVPanningHandler::~GEVPanningHandler() = default;

bool GEVPanningHandler::OnKeyUp(QVXView& view, const GEVKeyRecord& key) {
    return ArrowCursorAfterAlt(view, key);
}

bool GEVPanningHandler::PansWith(QVXView& view, int modifiers) {
    return modifiers == 0x8 && view.IsZoomActive();
}

void GEVPanningHandler::StartPan(QVXView& view, const GEVPoint& p, int modifiers) {
    drag_->Start(view, this);
    drag_->OnButtonDown(view, p, modifiers);
}
