// The page view's part of a tool window's context menu, for the windows that show one page view
// beside their other panes (compare, versions, register control): which pane the menu is for,
// the view's items, and what its items do.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include "view/gev_types.h"
#include "view/qvx_popup_menu.h"

class QVXView;

// Whether the window is there, shown, and holds the screen point.
bool ShowsScreenPoint(const wxWindow* window, const wxPoint& screen);

// The client point of the window a context-menu event asks for: where the event says, else
// where the pointer is (the menu key gives no position).
wxPoint ContextMenuClientPoint(const wxWindow& window, const wxContextMenuEvent& event);

// The view's items at the screen point: the object under it selected and drawn so, then the
// zoom items and the view's own. PageView is a QVXView that is also a GEVGoList.
template <class PageView>
void FillPageViewMenu(PageView& view, const wxPoint& screen, QVXPopupMenu& menu) {
    GEVPoint page;
    view.ScreenToPagePoint(screen, page);
    view.Select(view.get_DC(), page, 0);
    view.RedrawAll();
    menu.AddZoomItems();
    view.FillContextMenu(page, menu);
}

// One of those items chosen at the screen point: the zoom window, the last view, else the
// view's own command there.
void RunPageViewMenu(QVXView& view, const wxPoint& screen, int id);
