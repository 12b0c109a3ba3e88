/*
 * Tells whether a pane holds a screen point, finds a context menu's client point and carries out
 * the chosen item; RunPageViewMenu works the page point out afresh from the screen point, so pass
 * the one the menu was filled for.
 */
#include "view/page_view_menu.h"

#include <wx/utils.h>

#include "view/qvx_properties.h"
#include "view/qvx_view.h"

bool ShowsScreenPoint(const wxWindow* window, const wxPoint& screen) {
    return window && window->IsShownOnScreen() && window->GetScreenRect().Contains(screen);
}

wxPoint ContextMenuClientPoint(const wxWindow& window, const wxContextMenuEvent& event) {
    const wxPoint at = event.GetPosition();
    return window.ScreenToClient(at == wxDefaultPosition ? wxGetMousePosition() : at);
}

void RunPageViewMenu(QVXView& view, const wxPoint& screen, int id) {
    QVXProperties& texts = QVXProperties::Instance();
    // Ids are looked up by name at run time, so a switch cannot be used here.
    if (id == texts.GetId("IDS_MN_ZOOMIN")) {
        view.StartZoomRect();
    } else if (id == texts.GetId("IDS_MN_LASTVIEW")) {
        view.ZoomTo(7);
    } else {
        GEVPoint page;
        view.ScreenToPagePoint(screen, page);
        view.OnMenuCommand(page, id);
    }
}
