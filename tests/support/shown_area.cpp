#include "support/shown_area.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

// Last: its macros (None, Status, True) would rename the other headers' names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace fptest {

WindowRect rectInTopLevel(wxWindow* control) {
    WindowRect r;
    auto* w = control ? static_cast<GtkWidget*>(control->GetHandle()) : nullptr;
    wxWindow* topWindow = control ? wxGetTopLevelParent(control) : nullptr;
    auto* top = topWindow ? static_cast<GtkWidget*>(topWindow->GetHandle()) : nullptr;
    if (!w || !top)
        return r;
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    gtk_widget_translate_coordinates(w, top, 0, 0, &r.x, &r.y);
    r.width = a.width;
    r.height = a.height;
    return r;
}

WindowRect clientRectInTopLevel(wxWindow* window) {
    WindowRect area = rectInTopLevel(window);
    const wxPoint origin = window->GetClientAreaOrigin();
    area.x += origin.x;
    area.y += origin.y;
    area.width = window->GetClientSize().x;
    area.height = window->GetClientSize().y;
    return area;
}

// The pane a control scrolls in: its nearest holder below the top-level window that scrolls up
// and down (a settings column lower than its controls), or null.
wxScrolledWindow* scrolledPaneOf(wxWindow* c) {
    for (wxWindow* p = c->GetParent(); p && !p->IsTopLevel(); p = p->GetParent())
        if (auto* pane = dynamic_cast<wxScrolledWindow*>(p)) {
            int unitX = 0, unitY = 0;
            pane->GetScrollPixelsPerUnit(&unitX, &unitY);
            if (unitY > 0)
                return pane;
        }
    return nullptr;
}

// The whole area a pane scrolls over, in its top-level window's coordinates as the pane stands
// scrolled now: its controls lie in it, shown or a scroll away.
WindowRect scrolledAreaInTopLevel(wxScrolledWindow* pane) {
    const WindowRect shown = clientRectInTopLevel(pane);
    const wxPoint origin = pane->CalcScrolledPosition(wxPoint(0, 0));
    const wxSize area = pane->GetVirtualSize();
    // A pane that scrolls up and down only shows its area's whole width: what lies past it is
    // cut off.
    int unitX = 0, unitY = 0;
    pane->GetScrollPixelsPerUnit(&unitX, &unitY);
    return {shown.x + origin.x, shown.y + origin.y,
            unitX > 0 ? std::max(area.x, shown.width) : shown.width,
            unitY > 0 ? std::max(area.y, shown.height) : shown.height};
}

bool contains(const WindowRect& outer, const WindowRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

int shownRows(wxWindow* c) {
    if (auto* grid = dynamic_cast<wxGrid*>(c)) {
        const int row = grid->GetNumberRows() > 0 ? grid->GetRowSize(0) : grid->GetDefaultRowSize();
        return row > 0 ? grid->GetGridWindow()->GetClientSize().y / row : -1;
    }
    if (auto* list = dynamic_cast<wxListCtrl*>(c))
        return list->InReportView() || list->HasFlag(wxLC_LIST) ? list->GetCountPerPage() : -1;
    if (auto* box = dynamic_cast<wxListBox*>(c))
        return box->GetCountPerPage();
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(c)) {
        // The generic tree's line: the font's height, four pixels and two more below 30.
        int line = tree->GetCharHeight() + 6;
        if (wxTreeItemId first = tree->GetFirstVisibleItem(); first.IsOk()) {
            wxRect r;
            if (tree->GetBoundingRect(first, r) && r.height > 0)
                line = r.height;
        }
        return tree->GetClientSize().y / line;
    }
    return -1;
}

WindowRect serverSizeOf(wxWindow* top) {
    GtkWidget* widget = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    GdkWindow* g = widget ? gtk_widget_get_window(widget) : nullptr;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!g || !GDK_IS_X11_WINDOW(g) ||
        !XGetGeometry(GDK_WINDOW_XDISPLAY(g), GDK_WINDOW_XID(g), &root, &x, &y, &width, &height,
                      &border, &depth))
        return {};
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

} // namespace fptest
