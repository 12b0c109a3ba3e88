#include "toolui/layout_support.h"

#include <wx/control.h>

#include <algorithm>

wxSize LayoutMinSize(const wxWindow& control, const LayoutSize& size, const wxSize& best) {
    wxSize content = best;
    if (size.bound == LayoutBound::Text) {
        // The entry's frame around the text, as the toolkit adds it.
        auto* entry = dynamic_cast<const wxControl*>(&control);
        content.x = size.fits.empty() || !entry ? 0 : entry->GetSizeFromText(size.fits).x;
    }
    wxSize out = best;
    if (size.designer.x != wxDefaultCoord)
        out.x = std::max(size.designer.x, content.x);
    else if (size.bound == LayoutBound::Text && !size.fits.empty())
        out.x = std::max(best.x, content.x);
    if (size.designer.y != wxDefaultCoord)
        out.y = std::max(size.designer.y, best.y);
    return out;
}
