/*
 * Connects a page view with its owner: a handler registered on the view tests points against the
 * extent and sends key names through Tell to the owner's Event.
 */
#include "view/qvx_tool_view.h"

#include "view/gev_spread_rect.h"
#include "view/tape_measure.h"

QVXToolView::QVXToolView(wxWindow* parent, GEVNotify* owner, long style)
    : QVXView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style),
      zoom_(std::make_unique<GEVZoomRect>()), tape_(std::make_unique<TapeMeasure>()),
      owner_(owner) {}

// The objects go while the window they draw in is still there.
QVXToolView::~QVXToolView() {
    // Bases are destroyed in reverse order, QVXView before GEVGoList, so the list has to be
    // emptied here.
    Clear();
}

void QVXToolView::StartZoomRect() {
    zoom_->Start(*this);
}

void QVXToolView::StartTapeMeasure() {
    tape_->Start(*this);
}

void QVXToolView::Tell(const wchar_t* name, int value) const {
    if (owner_)
        owner_->Event(name, value, 0, 0);
}

QVXToolViewHandler::QVXToolViewHandler(QVXToolView* view) : view_(view) {
    // Set before registering, because RegisterEventHandler reads cursorId to choose the cursor.
    cursorId = 11;
    view_->RegisterEventHandler(this);
}

QVXToolViewHandler::~QVXToolViewHandler() = default;

// The near edges always belong to the extent: with x from 0 to 8, 0 passes, but 8 only with
// FarEdges::In.
bool QVXToolViewHandler::OnExtent(const GEVPoint& p, FarEdges edges) const {
    GEVRect e;
    view_->GetExtent(e);
    if (p.x < e.x || p.y < e.y)
        return false;
    if (edges == FarEdges::In)
        return p.x <= e.x + e.width && p.y <= e.y + e.height;
    return p.x < e.x + e.width && p.y < e.y + e.height;
}

bool QVXToolViewHandler::PassOn(const wchar_t* name, int value) const {
    view_->Tell(name, value);
    return true;
}
