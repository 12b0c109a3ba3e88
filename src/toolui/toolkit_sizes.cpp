#include "toolui/toolkit_sizes.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/nativewin.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "toolui/dialog_wx_basic.h"
#include "toolui/scrolled_column.h"

namespace {

GtkWidget* widgetOf(wxWindow* window) {
    return static_cast<GtkWidget*>(window->GetHandle());
}

// The mark of a control measured with its window realized: once is what it needs.
constexpr const char* kMeasured = "fp-measured";
// The mark of a window measured before showing, to be laid out once shown.
constexpr const char* kLayoutDue = "fp-layout-due";
// The mark of a window whose controls are to be measured again as GTK shows it.
constexpr const char* kStyledMeasure = "fp-styled-measure";
// The mark of a frame whose least width holds its whole tool bar.
constexpr const char* kToolBarWhole = "fp-tool-bar-whole";
// The fit a window makes of itself as GTK shows it, kept on its GTK widget.
constexpr const char* kFitAsShown = "fp-fit-as-shown";
// The placing of a window kept whole on its screen at each new size, kept on its GTK widget.
constexpr const char* kPlacedAtEachSize = "fp-placed-at-each-size";
// The mark of a window that places itself at its frame's reports.
constexpr const char* kPlacesItself = "fp-places-itself";
// The mark of a window that fits itself to its drop-down lists' entries at each layout.
constexpr const char* kFitsToItsLists = "fp-fits-to-its-lists";
// The mark of a drop-down list whose entries its window hears of.
constexpr const char* kHeard = "fp-entries-heard";

// Raises a control's best size to GTK's own least size of it; whether that changed it.
bool RaiseToToolkitLeast(wxWindow* c) {
    const wxSize before = c->GetBestSize();
    wxSize best = before;
    best.IncTo(ToolkitLeastSize(*c));
    if (best == before)
        return false;
    c->CacheBestSize(best);
    // The panels round it measured themselves from the old size.
    if (wxWindow* parent = c->GetParent())
        parent->InvalidateBestSize();
    return true;
}

// A GTK container's least size takes in its children's requests, which are the sizes the
// toolkit gave them: only plain controls are measured.
bool IsPlainControl(const wxWindow* c) {
    return c->IsOfStandardClass() && c->GetChildren().empty();
}

// Raises each GTK control's best size not measured so far to GTK's own least size of it. The
// toolkit measures a control once, when it is created, before GTK styled it (an entry 27 px high
// where GTK draws it in 34 at 96 dpi), and its later measures of a shown entry follow the size it
// was given, growing on each layout; GTK's least size, its size request set aside, is neither.
// Shown, only the controls GTK mapped are measured; whether a measure changed. Controls of the
// toolkit's own drawing measure themselves from their fonts and keep theirs.
bool MeasureControlsAgain(wxWindow* window, bool shown) {
    bool changed = false;
    for (wxWindow* c : window->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (IsPlainControl(c)) {
            GtkWidget* widget = widgetOf(c);
            if ((!shown || gtk_widget_get_mapped(widget)) &&
                !g_object_get_data(G_OBJECT(widget), kMeasured)) {
                g_object_set_data(G_OBJECT(widget), kMeasured, widget);
                changed = RaiseToToolkitLeast(c) || changed;
            }
        }
        changed = MeasureControlsAgain(c, shown) || changed;
    }
    return changed;
}

// Every plain control measured again, measured before or not: once GTK has worked out the
// styles set on them since they were made.
bool MeasureStyledControls(wxWindow* window) {
    bool changed = false;
    for (wxWindow* c : window->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (IsPlainControl(c))
            changed = RaiseToToolkitLeast(c) || changed;
        changed = MeasureStyledControls(c) || changed;
    }
    return changed;
}

// Brings each GTK widget's style up to date with the styles set on it (the toolkit gives a
// control its font as a style of its own). GTK works out a changed style only when it lays the
// window out, so that in a window not yet shown the controls still measure with their old fonts:
// the tool bar's page box one pixel narrower at 144 dpi than once shown, and a frame fitted to
// its whole bar grew a second time. Looking a style up works it out and passes it on to the
// widget's texts.
void StylesUpToDate(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
    if (font) {
        const PangoFontDescription* used =
            pango_context_get_font_description(gtk_widget_get_pango_context(widget));
        if (!used || !pango_font_description_equal(font, used))
            g_signal_emit_by_name(widget, "style-updated");
        pango_font_description_free(font);
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { StylesUpToDate(child); },
            nullptr);
}

// The tool bars of a window not yet shown, in the fonts they show with: a frame that keeps its
// whole bar is as wide as the bar measures now.
void ToolBarStylesUpToDate(wxWindow* window) {
    for (wxWindow* c : window->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (dynamic_cast<wxToolBar*>(c))
            StylesUpToDate(widgetOf(c));
        else
            ToolBarStylesUpToDate(c);
    }
}

// Every sizer of the window, outer ones first: a panel whose own size stays lays out its
// controls only when asked.
void LayOutAll(wxWindow* window) {
    if (window->GetSizer())
        window->Layout();
    for (wxWindow* c : window->GetChildren())
        if (!c->IsTopLevel())
            LayOutAll(c);
}

// The width a tool bar needs to show every tool on itself: GTK's natural width of the bar, and
// what the toolkit's wrapping of it (a handle box) adds to its least width.
int ToolBarWidth(wxToolBar* bar) {
    GtkWidget* outer = widgetOf(bar);
    GtkWidget* inner = outer;
    while (inner && !GTK_IS_TOOLBAR(inner))
        inner = GTK_IS_BIN(inner) ? gtk_bin_get_child(GTK_BIN(inner)) : nullptr;
    if (!inner)
        return 0;
    int outerLeast = 0, least = 0, natural = 0;
    gtk_widget_get_preferred_width(outer, &outerLeast, nullptr);
    gtk_widget_get_preferred_width(inner, &least, &natural);
    return natural + std::max(0, outerLeast - least);
}

// The window's size that gives its controls what they need.
wxSize NeededSize(wxTopLevelWindow* top) {
    wxSize client(0, 0);
    if (wxSizer* sizer = top->GetSizer())
        client = sizer->GetMinSize();
    else
        for (wxWindow* c : top->GetChildren())
            if (c->IsShown() && !c->IsTopLevel() && !dynamic_cast<wxToolBar*>(c) &&
                !dynamic_cast<wxStatusBar*>(c))
                client.IncTo(c->GetEffectiveMinSize());
    if (auto* frame = dynamic_cast<wxFrame*>(top);
        frame && g_object_get_data(G_OBJECT(widgetOf(top)), kToolBarWhole))
        if (wxToolBar* bar = frame->GetToolBar(); bar && bar->IsShown())
            client.x = std::max(client.x, ToolBarWidth(bar));
    return top->ClientToWindowSize(client);
}

// The room the window has on its screen: the work area less a window manager's frame.
wxSize Room(wxTopLevelWindow* top) {
    const int index = wxDisplay::GetFromWindow(top);
    wxSize room = wxDisplay(static_cast<unsigned>(index == wxNOT_FOUND ? 0 : index))
                      .GetClientArea()
                      .GetSize();
    if (GdkWindow* w = gtk_widget_get_window(widgetOf(top)); w && gdk_window_is_visible(w)) {
        const wxSize now = top->GetSize();
        GdkRectangle f{};
        gdk_window_get_frame_extents(w, &f);
        if (f.width >= now.x && f.height >= now.y)
            room -= wxSize(f.width - now.x, f.height - now.y);
    }
    return room;
}

// Raises the window's least size to what its controls need and grows it to that where it is
// lower; whether it asked for a new size.
bool GrowToNeeds(wxTopLevelWindow* top) {
    if (top->IsMaximized() || top->IsFullScreen() || wxDisplay::GetCount() == 0)
        return false;
    wxSize needed = NeededSize(top);
    needed.DecTo(Room(top));
    if (const wxSize most = top->GetMaxSize(); most != wxDefaultSize)
        needed.DecToIfSpecified(most);
    const wxSize now = top->GetSize();
    if (now.x >= needed.x && now.y >= needed.y)
        return false;
    wxSize least = top->GetMinSize();
    least.IncTo(needed);
    if (least != top->GetMinSize())
        top->SetMinSize(least);
    wxSize size = now;
    size.IncTo(needed);
    top->SetSize(size);
    return true;
}

// Whether GTK's layout of the shown window is the one the toolkit asked for: a size asked and
// not yet given, or a window manager still taking the window in (it passes through sizes of its
// own, below the least size), is no size to grow from.
bool AtItsSize(wxTopLevelWindow* top) {
    GtkWidget* w = widgetOf(top);
    GdkWindow* window = gtk_widget_get_window(w);
    if (!gtk_widget_get_mapped(w) || !window)
        return false;
    const wxSize now = top->GetSize();
    const wxSize least = top->GetMinSize();
    if (now.x < least.x || now.y < least.y)
        return false;
    // The toolkit's size takes in a window manager's frame, GTK's allocation does not.
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    const int decorX = frame.width - gdk_window_get_width(window);
    const int decorY = frame.height - gdk_window_get_height(window);
    return gtk_widget_get_allocated_width(w) + decorX == now.x &&
           gtk_widget_get_allocated_height(w) + decorY == now.y;
}

// Whether a shown control's allocation on the screen is not the size the toolkit gave it.
bool ControlsOutOfStep(wxWindow* window) {
    bool any = false;
    for (wxWindow* c : window->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShown())
            continue;
        GtkWidget* widget = widgetOf(c);
        if (widget && gtk_widget_get_mapped(widget)) {
            GtkAllocation given{};
            gtk_widget_get_allocation(widget, &given);
            if (given.width != c->GetSize().x || given.height != c->GetSize().y)
                any = true;
        }
        any = ControlsOutOfStep(c) || any;
    }
    return any;
}

struct Follower {
    wxTopLevelWindow* window;
    ToolkitSizeHooks hooks;
    bool pending = false;
    // Layouts of its own made in a row for controls out of step: a control GTK keeps at another
    // size than asked is not laid out again and again.
    int ownLayouts = 0;
    // The size the window was last fitted at: the hooks' own moves lay the window out again,
    // which must not start them over.
    wxSize fitted = wxDefaultSize;
};

void FitAgain(Follower* f) {
    f->pending = false;
    wxTopLevelWindow* top = f->window;
    if (!top->IsShown())
        return;
    GObject* widget = G_OBJECT(widgetOf(top));
    const bool due = g_object_get_data(widget, kLayoutDue) != nullptr;
    g_object_set_data(widget, kLayoutDue, nullptr);
    const bool ch = MeasureControlsAgain(top, true) || due;
    if (ch)
        LayOutAll(top);
    // Without a hook of its own, the grown window is placed at the report of its new size
    // (KeepPlacedAtEachSize): placed now it would be placed at its old frame.
    bool grew = false;
    if (AtItsSize(top) && GrowToNeeds(top)) {
        grew = true;
        if (f->hooks.grown)
            f->hooks.grown();
    }
    if (f->hooks.fitted && (ch || grew || top->GetSize() != f->fitted)) {
        f->fitted = top->GetSize();
        f->hooks.fitted();
    }
    // GTK can leave controls the toolkit sized at their old allocations with no layout to come
    // (the compare window's panes at 144 dpi under a window manager, its colour list then cut
    // by its panel): once the hooks' own moves are done, the window is laid out once more at
    // the size it stands at. Not while a size it asked for is still to come: laid out at its
    // old size then, GTK can drop the new one, and a frame grown to its whole tool bar stays a
    // pixel short of it with its last tools in the bar's overflow menu.
    top->CallAfter([f] {
        if (!f->window->IsShown() || !AtItsSize(f->window))
            return;
        const int kMostOwnLayouts = 3;
        const bool out = ControlsOutOfStep(f->window);
        if (out && f->ownLayouts < kMostOwnLayouts) {
            GtkWidget* w = widgetOf(f->window);
            GtkAllocation given{};
            gtk_widget_get_allocation(w, &given);
            gtk_widget_size_allocate(w, &given);
        }
        f->ownLayouts = out ? f->ownLayouts + 1 : 0;
    });
}

// Each fit as shown held by the window or its children, outer ones first.
void CollectFitsAsShown(wxWindow* window, std::vector<const std::function<void()>*>& fits) {
    if (GtkWidget* widget = widgetOf(window))
        if (auto* fit = static_cast<const std::function<void()>*>(
                g_object_get_data(G_OBJECT(widget), kFitAsShown)))
            fits.push_back(fit);
    for (wxWindow* c : window->GetChildren())
        if (!c->IsTopLevel())
            CollectFitsAsShown(c, fits);
}

// The window about to be mapped, its styles worked out: the controls whose measures follow
// the styles are measured anew, as the toolkit would do only once the window is mapped, and
// the fits run with those measures.
void RunFitsAsShown(wxTopLevelWindow* top) {
    std::vector<const std::function<void()>*> fits;
    CollectFitsAsShown(top, fits);
    if (fits.empty())
        return;
    top->GTKSizeRevalidate();
    for (const std::function<void()>* fit : fits)
        (*fit)();
}

// The window kept whole on its screen at the reports its placing is due at: the toolkit's
// window `window`, or GTK's own (`window` null) placed through GTK.
void KeepPlaced(GtkWidget* widget, wxTopLevelWindow* window) {
    GObject* object = G_OBJECT(widget);
    if (g_object_get_data(object, kPlacesItself) || g_object_get_data(object, kPlacedAtEachSize))
        return;
    auto* placing = new PlacingReports;
    g_object_set_data_full(
        object, kPlacedAtEachSize, placing,
        +[](gpointer data) { delete static_cast<PlacingReports*>(data); });
    g_signal_connect(widget, "configure-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                         auto* top = static_cast<wxTopLevelWindow*>(data);
                         auto* at = static_cast<PlacingReports*>(
                             g_object_get_data(G_OBJECT(w), kPlacedAtEachSize));
                         if (at && at->Due(w)) {
                             if (top)
                                 DialogWxBasic::KeepOnDisplay(top);
                             else
                                 DialogWxBasic::KeepOnDisplay(w);
                         }
                         return FALSE;
                     }),
                     window);
}

// A window's fit to its drop-down lists, due once the events now queued are handled.
struct ListsFitDue {
    wxTopLevelWindow* window;
    bool pending = false;
};

// The fit of the top-level window holding `widget` to its lists made due, once however often
// it is asked before it runs.
void FitToListsSoon(GtkWidget* widget) {
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    auto* due = top ? static_cast<ListsFitDue*>(g_object_get_data(G_OBJECT(top), kFitsToItsLists))
                    : nullptr;
    if (!due || due->pending)
        return;
    due->pending = true;
    due->window->CallAfter([due] {
        due->pending = false;
        DialogWxBasic::FitToGrownLists(due->window);
    });
}

// From now on, once each layout GTK makes of the shown window is done, the window fits itself
// to the entries its drop-down lists were given since (DialogWxBasic::FitToGrownLists), and
// so it does when a list it holds is given entries (HearListEntries), however the window's
// code fills it.
void FitToItsListsAtEachLayout(wxTopLevelWindow* window) {
    GObject* object = G_OBJECT(widgetOf(window));
    // The host's own window, which the toolkit only adopts, lays itself out.
    if (dynamic_cast<wxNativeContainerWindow*>(window) ||
        g_object_get_data(object, kFitsToItsLists))
        return;
    g_object_set_data_full(
        object, kFitsToItsLists, new ListsFitDue{window},
        +[](gpointer data) { delete static_cast<ListsFitDue*>(data); });
    g_signal_connect(object, "size-allocate",
                     G_CALLBACK(+[](GtkWidget* w, GdkRectangle*, gpointer) { FitToListsSoon(w); }),
                     nullptr);
}

} // namespace

wxSize ToolkitLeastSize(const wxWindow& control) {
    auto* widget = static_cast<GtkWidget*>(control.GetHandle());
    if (!widget || !gtk_widget_get_visible(widget))
        return wxSize(0, 0);
    // The widget's own measure, as GTK's sizing asks it, without the size request GTK would add:
    // clearing the request and setting it back queues a new layout of the window each time, and
    // the controls are measured in every layout.
    GtkWidgetClass* type = GTK_WIDGET_GET_CLASS(widget);
    int width = 0, height = 0, natural = 0;
    type->get_preferred_width(widget, &width, &natural);
    type->get_preferred_height(widget, &height, &natural);
    int extraX = gtk_widget_get_margin_start(widget) + gtk_widget_get_margin_end(widget);
    int extraY = gtk_widget_get_margin_top(widget) + gtk_widget_get_margin_bottom(widget);
    if (GTK_IS_CONTAINER(widget)) {
        const int border = static_cast<int>(gtk_container_get_border_width(GTK_CONTAINER(widget)));
        extraX += 2 * border;
        extraY += 2 * border;
    }
    return wxSize(width + extraX, height + extraY);
}

void MeasureListAnew(GtkWidget* list) {
    GtkWidget* cells = gtk_bin_get_child(GTK_BIN(list));
    GtkCellAreaContext* measured = nullptr;
    if (GTK_IS_CELL_VIEW(cells))
        g_object_get(cells, "cell-area-context", &measured, nullptr);
    if (measured) {
        gtk_cell_area_context_reset(measured);
        g_object_unref(measured);
    }
}

void HearListEntries(GtkWidget* list) {
    if (!list || !GTK_IS_COMBO_BOX(list) || g_object_get_data(G_OBJECT(list), kHeard))
        return;
    g_object_set_data(G_OBJECT(list), kHeard, list);
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list));
    if (!model)
        return;
    // The list's window may not lay itself out anew for an entry (GTK asks the windows round a
    // control for a layout only up to one already waiting for its own): the entries are heard
    // from the list's own rows. Heard as long as the list lives.
    auto heard = G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gpointer w) {
        FitToListsSoon(static_cast<GtkWidget*>(w));
    });
    g_signal_connect_object(model, "row-inserted", heard, list, GConnectFlags(0));
    g_signal_connect_object(model, "row-changed", heard, list, GConnectFlags(0));
    // An entry taken out: a list widened for it goes back. GTK keeps the widest width its
    // list's cells were measured at, whichever entries are left: measured anew.
    g_signal_connect_object(model, "row-deleted",
                            G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, gpointer w) {
                                auto* list = static_cast<GtkWidget*>(w);
                                MeasureListAnew(list);
                                FitToListsSoon(list);
                            }),
                            list, GConnectFlags(0));
    g_signal_connect(list, "changed",
                     G_CALLBACK(+[](GtkComboBox* w, gpointer) { FitToListsSoon(GTK_WIDGET(w)); }),
                     nullptr);
}

wxSize RoomOnItsScreen(wxTopLevelWindow* window) {
    return window && wxDisplay::GetCount() > 0 ? Room(window) : wxDefaultSize;
}

void MeasureBeforeShowing(wxTopLevelWindow* window) {
    if (!window || window->IsShown())
        return;
    GtkWidget* widget = widgetOf(window);
    gtk_widget_realize(widget);
    ToolBarStylesUpToDate(window);
    // Laid out only once shown: panes not yet at their sizes would squeeze their scroll bars.
    if (MeasureControlsAgain(window, false))
        g_object_set_data(G_OBJECT(widget), kLayoutDue, widget);
    GrowToNeeds(window);
    // GTK works out the styles set on controls since they were made (the toolkit's fonts of a
    // panel) only as it shows the window, or in a layout a busy machine reaches after the window
    // is mapped: measured in the old fonts, the barcode editor mapped 100 px lower than its
    // controls then needed and grew once shown. Showing, GTK asks the window to check its size
    // after the styles and before mapping it: the controls are measured again there, once.
    if (g_object_get_data(G_OBJECT(widget), kStyledMeasure))
        return;
    const gulong id = g_signal_connect(
        widget, "check-resize", G_CALLBACK(+[](GtkContainer* container, gpointer data) {
            auto* top = static_cast<wxTopLevelWindow*>(data);
            const auto handler = static_cast<gulong>(reinterpret_cast<uintptr_t>(
                g_object_get_data(G_OBJECT(container), kStyledMeasure)));
            g_object_set_data(G_OBJECT(container), kStyledMeasure, nullptr);
            if (handler)
                g_signal_handler_disconnect(container, handler);
            // The toolkit drops the best sizes it cached, and measures its controls anew, once
            // the window is mapped (an entry 34 px high measured 41 or 44 then, a label 17 px
            // measured 13): it does that here instead, and the measures that follow are the
            // ones the window keeps.
            top->GTKSizeRevalidate();
            MeasureStyledControls(top);
            // The window's own fits as GTK shows it follow these measures.
            RunFitsAsShown(top);
            GrowToNeeds(top);
            // Its scrolled columns whole where the screen has room, in these measures too.
            ShowScrolledColumnsWhole(top);
        }),
        window);
    g_object_set_data(G_OBJECT(widget), kStyledMeasure,
                      reinterpret_cast<gpointer>(static_cast<uintptr_t>(id)));
}

void FitWindowsAsGtkShowsThem() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Showing a window, GTK works out its styles, then asks it to check its size (the size it
    // maps it at), then maps it. A window fitted to its sizer while hidden was fitted in the
    // styles and texts it had then; the toolkit fits it again only after mapping it, so that it
    // was mapped, and placed by a window manager, at the old size and changed size at once. It
    // is fitted again here instead, before its size is taken: the toolkit's own second fit then
    // finds nothing left to do.
    g_signal_add_emission_hook(
        g_signal_lookup("check-resize", GTK_TYPE_CONTAINER), 0,
        +[](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
            auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
            if (!GTK_IS_WINDOW(widget) || !gtk_widget_get_visible(widget) ||
                gtk_widget_get_mapped(widget))
                return TRUE;
            bool toolkits = false;
            for (wxWindowList::compatibility_iterator n = wxTopLevelWindows.GetFirst();
                 n && !toolkits; n = n->GetNext())
                if (auto* top = dynamic_cast<wxTopLevelWindow*>(n->GetData());
                    top && top->GetHandle() == widget) {
                    toolkits = true;
                    // Shown, it grows whenever its controls need: kept whole on its screen at
                    // each new size.
                    KeepPlacedAtEachSize(top);
                    // Its drop-down lists given longer entries later, it grows to them.
                    FitToItsListsAtEachLayout(top);
                    // A window measured before showing is measured again, fitted and grown to
                    // its controls by its own handler, which runs after this hook.
                    if (!g_object_get_data(G_OBJECT(widget), kStyledMeasure)) {
                        top->GTKUpdateClientSizeIfNecessary();
                        RunFitsAsShown(top);
                    }
                }
            // GTK's own file and folder choosers, which the toolkit keeps no top-level window
            // for, are kept whole on the screen at each size too.
            if (!toolkits && GTK_IS_FILE_CHOOSER(widget))
                KeepPlaced(widget, nullptr);
            return TRUE;
        },
        nullptr, nullptr);
}

void FitAsGtkShows(wxWindow* window, std::function<void()> fit) {
    if (window && fit)
        g_object_set_data_full(
            G_OBJECT(widgetOf(window)), kFitAsShown, new std::function<void()>(std::move(fit)),
            +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void FitOnEachSize(wxWindow* window, const std::function<void()>& fit) {
    if (!window || !fit)
        return;
    FitAsGtkShows(window, fit);
    window->Bind(wxEVT_SIZE, [window, fit](wxSizeEvent& event) {
        window->CallAfter(fit);
        event.Skip();
    });
}

void KeepToolBarWhole(wxFrame* frame) {
    if (frame)
        g_object_set_data(G_OBJECT(widgetOf(frame)), kToolBarWhole, frame);
}

void FollowToolkitSizes(wxTopLevelWindow* window, ToolkitSizeHooks hooks) {
    if (!window)
        return;
    if (!hooks.grown)
        KeepPlacedAtEachSize(window);
    auto* follower = new Follower{window, std::move(hooks)};
    // Each layout GTK makes of the window, the size it gives and any control's new request
    // alike, comes to the toplevel; the measures follow once the layout is done. The follower
    // lives as long as the window's GTK widget, a measure queued on the window as long as the
    // window.
    g_signal_connect_data(
        widgetOf(window), "size-allocate",
        G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
            auto* f = static_cast<Follower*>(data);
            if (f->pending)
                return;
            f->pending = true;
            f->window->CallAfter([f] { FitAgain(f); });
        }),
        follower, +[](gpointer data, GClosure*) { delete static_cast<Follower*>(data); },
        GConnectFlags(0));
}

bool PlacingReports::Due(wxTopLevelWindow* window) {
    return window && Due(widgetOf(window));
}

bool PlacingReports::Due(GtkWidget* window) {
    GdkWindow* shown = window ? gtk_widget_get_window(window) : nullptr;
    if (!shown || !gdk_window_is_visible(shown))
        return false;
    GdkRectangle f{};
    gdk_window_get_frame_extents(shown, &f);
    if (f.width <= 1 || f.height <= 1)
        return false;
    const wxSize size(f.width, f.height);
    if (left_ <= 0) {
        if (size == placed_)
            return false;
        placed_ = size;
        if (DialogWxBasic::PointerButtonHeld(window))
            return false;
        left_ = 2;
    }
    placed_ = size;
    --left_;
    return true;
}

void KeepPlacedAtEachSize(wxTopLevelWindow* window) {
    if (window)
        KeepPlaced(widgetOf(window), window);
}

void PlacesItself(wxTopLevelWindow* window) {
    if (window)
        g_object_set_data(G_OBJECT(widgetOf(window)), kPlacesItself, window);
}
