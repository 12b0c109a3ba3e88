#include "toolui/scrolled_column.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include "toolui/toolkit_sizes.h"

namespace {

// A few rows of controls: the least a column shows of itself, whatever the window's height.
constexpr int kLeastHeightDip = 120;

} // namespace

bool ScrolledColumn::whole_ = false;

ScrolledColumn::ScrolledColumn(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxTAB_TRAVERSAL | wxBORDER_NONE, name) {
    // Up and down only: the column is never narrower than it needs.
    SetScrollRate(0, FromDIP(10));
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
}

void ScrolledColumn::Hold(wxWindow* column) {
    column_ = column;
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(column, 1, wxEXPAND, 0);
    SetSizer(box, true);
}

void ScrolledColumn::Refit() {
    InvalidateBestSize();
    FitInside();
    Layout();
}

int ScrolledColumn::BarWidth() const {
    // GTK's bars are drawn over the content (overlay scrolling, the default): they take no room.
    // Where they take room, the column keeps it always, whether it scrolls or not: a least width
    // that followed the window's height would change as the window is resized.
    auto* own = GTK_SCROLLED_WINDOW(GetHandle());
    gboolean overlay = own && gtk_scrolled_window_get_overlay_scrolling(own);
    GtkSettings* settings = gtk_settings_get_default();
    if (overlay && settings &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "gtk-overlay-scrolling")) {
        gboolean wanted = TRUE;
        g_object_get(settings, "gtk-overlay-scrolling", &wanted, nullptr);
        overlay = wanted;
    }
    if (overlay)
        return 0;
    if (auto* bar = GTK_WIDGET(m_scrollBar[ScrollDir_Vert])) {
        int least = 0;
        gtk_widget_get_preferred_width(bar, &least, nullptr);
        if (least > 0)
            return least;
    }
    return std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
}

wxSize ScrolledColumn::DoGetBestSize() const {
    if (!column_)
        return wxScrolledWindow::DoGetBestSize();
    const wxSize column = column_->GetEffectiveMinSize();
    return wxSize(column.x + BarWidth(), column.y);
}

wxSize ScrolledColumn::GetMinSize() const {
    const wxSize own = wxScrolledWindow::GetMinSize();
    if (!column_)
        return own;
    const wxSize column = column_->GetEffectiveMinSize();
    wxSize least(column.x + BarWidth(),
                 whole_ ? column.y : std::min(column.y, FromDIP(kLeastHeightDip)));
    least.IncTo(own);
    return least;
}

bool ShowScrolledColumnsWhole(wxTopLevelWindow* window) {
    if (!window || window->IsMaximized() || window->IsFullScreen() || wxDisplay::GetCount() == 0)
        return false;
    std::vector<ScrolledColumn*> panes;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
            if (c->IsTopLevel() || !c->IsShown())
                continue;
            if (auto* pane = dynamic_cast<ScrolledColumn*>(c))
                panes.push_back(pane);
            walk(c);
        }
    };
    walk(window);
    if (panes.empty())
        return false;
    // The client height the window's controls need with every column whole (each pane's
    // cached best sizes up to the window measured anew, and again after).
    auto clientNeed = [&] {
        for (ScrolledColumn* pane : panes)
            pane->InvalidateBestSize();
        if (wxSizer* sizer = window->GetSizer())
            return sizer->GetMinSize().y;
        int need = 0;
        for (wxWindow* c : window->GetChildren())
            if (c->IsShown() && !c->IsTopLevel() && !dynamic_cast<wxToolBar*>(c) &&
                !dynamic_cast<wxStatusBar*>(c))
                need = std::max(need, c->GetEffectiveMinSize().y);
        return need;
    };
    ScrolledColumn::whole_ = true;
    const int wholeNeed = clientNeed();
    ScrolledColumn::whole_ = false;
    clientNeed();
    const wxSize now = window->GetSize();
    int height = now.y + wholeNeed - window->GetClientSize().y;
    if (const wxSize room = RoomOnItsScreen(window); room.y > 0)
        height = std::min(height, room.y);
    if (const wxSize most = window->GetMaxSize(); most.y > 0)
        height = std::min(height, most.y);
    if (height <= now.y)
        return false;
    window->SetSize(now.x, height);
    return true;
}
