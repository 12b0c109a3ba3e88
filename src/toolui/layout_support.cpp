#include "toolui/layout_support.h"

#include <gtk/gtk.h>
#include <wx/bmpcbox.h>
#include <wx/control.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/toolkit_sizes.h"

namespace {

// The width that shows `text` whole in a GTK entry: the text in the entry's font, the entry's
// padding and border and a caret. GTK's preferred size (what the toolkit's own measure asks) grows
// with the size the entry was last given, so a measure from it widens the entry at every layout.
int LayoutEntryTextWidth(const wxControl& entry, const wxString& text) {
    auto* widget = static_cast<GtkWidget*>(entry.GetHandle());
    if (!widget || !GTK_IS_ENTRY(widget) || GTK_IS_SPIN_BUTTON(widget))
        return entry.GetSizeFromText(text).x;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding{}, border{};
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    const int caret = 2;
    return entry.GetTextExtent(text).x + padding.left + padding.right + border.left + border.right +
           caret;
}

// GTK's own least size of a spin button (its entry node and the +/- pair) and of a bitmap combo
// box (its picture, text and arrow), which the toolkit's best size understates: given less, GTK
// draws the control cut at its left edge.
wxSize LayoutNativeLeast(const wxWindow& control) {
    auto* widget = static_cast<GtkWidget*>(control.GetHandle());
    const bool combo = dynamic_cast<const wxBitmapComboBox*>(&control) && GTK_IS_COMBO_BOX(widget);
    if (!widget || !(GTK_IS_SPIN_BUTTON(widget) || combo))
        return wxSize(0, 0);
    return ToolkitLeastSize(control);
}

// The height of a horizontal GTK scroll bar that takes its room (as the lists' bars that stay
// do), asked once of a bar of the toolkit's own and of its metric: a list's own bar answers
// only once it is shown, and a least height that grows after its window was fitted would not
// be kept.
int LayoutScrollBarHeight() {
    static const int height = [] {
        GtkWidget* bar = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, nullptr);
        g_object_ref_sink(bar);
        int natural = 0;
        gtk_widget_get_preferred_height(bar, nullptr, &natural);
        g_object_unref(bar);
        // A bar that stays is drawn with its trough, as high as the toolkit's metric says.
        return std::max(natural, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y));
    }();
    return height;
}

// The border the toolkit draws around the window, one side.
int LayoutBorderWidth(const wxWindow& window) {
    switch (window.GetBorder()) {
    case wxBORDER_NONE:
        return 0;
    case wxBORDER_SIMPLE:
        return 1;
    default:
        return 2;
    }
}

// The height of a line of text in the font, measured through the window's own text layout:
// the toolkit's character height answers for a default font until the window is shown.
int LayoutTextHeight(const wxWindow& window, const wxFont& font) {
    int width = 0, height = 0;
    window.GetTextExtent("Xg", &width, &height, nullptr, nullptr, font.IsOk() ? &font : nullptr);
    return height;
}

// LayoutLeastSize's measures under way (on the toolkit's thread).
int g_measuringLeast = 0;

// Every window under `window` that holds others measures itself afresh from them: a splitter or
// a panel without a sizer keeps its last best size. A plain control keeps its own, which may be
// GTK's measure of it (toolkit_sizes.h): measured anew, a shown entry would answer the size it
// was last given.
void LayoutForgetBestSizes(wxWindow& window) {
    if (window.GetChildren().empty())
        return;
    window.InvalidateBestSize();
    for (wxWindow* c : window.GetChildren())
        if (!c->IsTopLevel())
            LayoutForgetBestSizes(*c);
}

} // namespace

bool LayoutMeasuringLeast() {
    return g_measuringLeast > 0;
}

int LayoutModestWidth(const wxWindow& control, int best) {
    const int kCharacters = 16;
    const int modest = kCharacters * control.GetCharWidth();
    return best > 0 ? std::min(best, modest) : modest;
}

namespace {

// The plain GTK controls under `window` with their best sizes as they stand.
void LayoutPlainControls(wxWindow& window, std::vector<std::pair<wxWindow*, wxSize>>& out) {
    for (wxWindow* c : window.GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (c->IsOfStandardClass() && c->GetChildren().empty())
            out.emplace_back(c, c->GetBestSize());
        LayoutPlainControls(*c, out);
    }
}

} // namespace

wxSize LayoutLeastSize(wxWindow& window) {
    // A plain control counts at GTK's own least width: the toolkit's best width of a shown one
    // follows the width it was last given (a choice stretched across its pane), so a pane
    // measured by it could never be narrower than it is.
    std::vector<std::pair<wxWindow*, wxSize>> plain;
    LayoutPlainControls(window, plain);
    for (const auto& [control, best] : plain)
        if (const wxSize least = ToolkitLeastSize(*control); least.x > 0)
            control->CacheBestSize(wxSize(least.x, best.y));
    ++g_measuringLeast;
    LayoutForgetBestSizes(window);
    wxSize out = window.GetEffectiveMinSize();
    if (wxSizer* sizer = window.GetSizer())
        out = window.ClientToWindowSize(sizer->GetMinSize());
    --g_measuringLeast;
    for (const auto& [control, best] : plain)
        control->CacheBestSize(best);
    // The sizes kept meanwhile are the modest ones: measured again, as laid out.
    LayoutForgetBestSizes(window);
    return out;
}

int LayoutRowsHeight(const wxWindow& control, int rows) {
    if (rows <= 0)
        return 0;
    wxWindow& window = const_cast<wxWindow&>(control);
    const int text = LayoutTextHeight(control, control.GetFont());
    // A horizontal bar, where the columns outgrow the width, takes its height from the rows.
    const int frame = 2 * LayoutBorderWidth(control) + LayoutScrollBarHeight();
    if (auto* grid = dynamic_cast<const wxGrid*>(&control)) {
        // A row: the cell font's line and the grid's eight pixels (its default row height,
        // which it takes once shown); rows its owner made taller (swatches) at their height.
        int row = std::max(grid->GetDefaultRowSize(),
                           LayoutTextHeight(control, grid->GetDefaultCellFont()) + 8);
        if (grid->GetNumberRows() > 0)
            row = std::max(row, grid->GetRowSize(0));
        return grid->GetColLabelSize() + rows * row + frame;
    }
    if (auto* list = dynamic_cast<const wxListCtrl*>(&control)) {
        // The generic list's line on GTK: the font's height and six pixels, or its small images'.
        int line = text + 6;
        if (wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL)) {
            int w = 0, h = 0;
            if (images->GetImageCount() > 0 && images->GetSize(0, w, h))
                line = std::max(line, h + 6);
        }
        // A list that holds rows says how high they are drawn.
        if (wxRect first; list->GetItemCount() > 0 && list->GetItemRect(0, first))
            line = std::max(line, first.height);
        const bool heading = list->InReportView() && !list->HasFlag(wxLC_NO_HEADER);
        const int header = heading ? wxRendererNative::Get().GetHeaderButtonHeight(&window) : 0;
        return header + rows * line + frame;
    }
    if (dynamic_cast<const wxTreeCtrl*>(&control))
        // The generic tree's line: the font's height, four pixels and two more below 30.
        return rows * (text + 6) + frame;
    if (dynamic_cast<const wxListBox*>(&control)) {
        // A GTK list row: the text and its cell's padding above and below.
        auto* widget = static_cast<GtkWidget*>(window.GetHandle());
        int padding = 8;
        if (widget && GTK_IS_SCROLLED_WINDOW(widget))
            if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(widget));
                view && GTK_IS_TREE_VIEW(view))
                if (GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0)) {
                    int height = 0;
                    gtk_tree_view_column_cell_get_size(column, nullptr, nullptr, nullptr, nullptr,
                                                       &height);
                    padding = std::max(padding, height - text + 2);
                }
        return rows * (text + padding) + frame;
    }
    return 0;
}

wxSize LayoutMinSize(const wxWindow& control, const LayoutSize& size, const wxSize& best) {
    wxSize content = best;
    if (size.bound == LayoutBound::Text) {
        // The entry's frame around the text, as the toolkit adds it.
        auto* entry = dynamic_cast<const wxControl*>(&control);
        content.x = size.fits.empty() || !entry ? 0 : LayoutEntryTextWidth(*entry, size.fits);
    }
    wxSize out = best;
    int designerWidth = size.designer.x;
    int designerHeight = size.designer.y;
    // A numeric entry widens its created width on screens above 100 dpi (by dpi / 96 x 0.9,
    // truncated); its created width is the designer's.
    if (designerWidth != wxDefaultCoord && dynamic_cast<const KVUINumberCtrl*>(&control))
        designerWidth = static_cast<int>(designerWidth * DialogWxBasic::GetDisplayScale());
    // A gauge shows no text, so its best size stays the same at any text resolution: its
    // designer size grows by the same scale, or it would be a sliver beside larger text.
    if (dynamic_cast<const wxGauge*>(&control)) {
        const double scale = DialogWxBasic::GetDisplayScale();
        if (designerWidth != wxDefaultCoord)
            designerWidth = static_cast<int>(designerWidth * scale);
        if (designerHeight != wxDefaultCoord)
            designerHeight = static_cast<int>(designerHeight * scale);
    }
    if (size.designer.x != wxDefaultCoord)
        out.x = std::max(designerWidth, content.x);
    else if (size.bound == LayoutBound::Text && !size.fits.empty())
        out.x = std::max(best.x, content.x);
    if (size.designer.y != wxDefaultCoord)
        out.y = std::max(designerHeight, best.y);
    if (size.bound == LayoutBound::Best) {
        const wxSize least = LayoutNativeLeast(control);
        out.x = std::max(out.x, least.x);
        out.y = std::max(out.y, least.y);
    }
    out.y = std::max(out.y, LayoutRowsHeight(control, size.rows));
    return out;
}
