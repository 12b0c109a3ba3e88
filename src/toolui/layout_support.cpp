#include "toolui/layout_support.h"

#include <gtk/gtk.h>
#include <wx/bmpcbox.h>
#include <wx/control.h>

#include <algorithm>

#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_number_ctrl.h"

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
    return entry.GetTextExtent(text).x + padding.left + padding.right + border.left +
           border.right + caret;
}

// GTK's own least size of a spin button (its entry node and the +/- pair) and of a bitmap combo
// box (its picture, text and arrow), which the toolkit's best size understates: given less, GTK
// draws the control cut at its left edge. The size request the toolkit set is taken away while
// GTK measures, since GTK never answers less than a request.
wxSize LayoutNativeLeast(const wxWindow& control) {
    auto* widget = static_cast<GtkWidget*>(control.GetHandle());
    const bool combo = dynamic_cast<const wxBitmapComboBox*>(&control) && GTK_IS_COMBO_BOX(widget);
    if (!widget || !(GTK_IS_SPIN_BUTTON(widget) || combo))
        return wxSize(0, 0);
    int requestWidth = -1, requestHeight = -1;
    gtk_widget_get_size_request(widget, &requestWidth, &requestHeight);
    gtk_widget_set_size_request(widget, -1, -1);
    int width = 0, height = 0;
    gtk_widget_get_preferred_width(widget, &width, nullptr);
    gtk_widget_get_preferred_height(widget, &height, nullptr);
    gtk_widget_set_size_request(widget, requestWidth, requestHeight);
    return wxSize(width, height);
}

} // namespace

wxSize LayoutMinSize(const wxWindow& control, const LayoutSize& size, const wxSize& best) {
    wxSize content = best;
    if (size.bound == LayoutBound::Text) {
        // The entry's frame around the text, as the toolkit adds it.
        auto* entry = dynamic_cast<const wxControl*>(&control);
        content.x = size.fits.empty() || !entry ? 0 : LayoutEntryTextWidth(*entry, size.fits);
    }
    wxSize out = best;
    int designerWidth = size.designer.x;
    // A numeric entry widens its created width on screens above 100 dpi (by dpi / 96 x 0.9,
    // truncated); its created width is the designer's.
    if (designerWidth != wxDefaultCoord && dynamic_cast<const KVUINumberCtrl*>(&control))
        designerWidth = static_cast<int>(designerWidth * DialogWxBasic::GetDisplayScale());
    if (size.designer.x != wxDefaultCoord)
        out.x = std::max(designerWidth, content.x);
    else if (size.bound == LayoutBound::Text && !size.fits.empty())
        out.x = std::max(best.x, content.x);
    if (size.designer.y != wxDefaultCoord)
        out.y = std::max(size.designer.y, best.y);
    if (size.bound == LayoutBound::Best) {
        const wxSize least = LayoutNativeLeast(control);
        out.x = std::max(out.x, least.x);
        out.y = std::max(out.y, least.y);
    }
    return out;
}
