/*
 * Shows a text label near the mouse: the constructor picks a parent window, measures the padded
 * text and lets Placement choose the spot, while Show and the destructor do nothing if a null
 * owner left no label.
 */
#include "view/qvx_tool_tip.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "view/qvx_dlg_util.h"

// Centres the text on the mouse and lifts it three and a half text heights, unless that comes too
// near the left or top edge. Mouse (300,200), window (100,50) and text 80 by 16 give (160,94);
// with the mouse at y 100 the lift gives -6, so y becomes 40.
wxPoint QVXToolTip::Placement(const wxPoint& mouse, const wxPoint& window, const wxSize& text) {
    const int w = text.GetWidth(), h = text.GetHeight();
    int x = 8;
    if (w / 2 < mouse.x - window.x - 8)
        x = mouse.x - w / 2 - window.x;
    int y = mouse.y - (7 * h) / 2 - window.y;
    if (h >= y)
        y = mouse.y - window.y - 10;
    return wxPoint(x, y);
}

QVXToolTip::QVXToolTip(wxWindow* owner, const wxString& text) {
    if (!owner)
        return;
    const wxString shown = " " + text + " ";
    wxWindow* top = wxGetTopLevelParent(owner->GetParent() ? owner->GetParent() : owner);
    // The label's parent: the window just below the top-level window on the owner's chain (the
    // top-level window itself when the owner sits directly in it).
    wxWindow* parent = owner->GetParent() ? owner->GetParent() : owner;
    while (parent && parent->GetParent() && parent->GetParent() != top)
        parent = parent->GetParent();
    if (!parent || parent == top || !parent->GetParent())
        parent = top ? top : owner;
    wxSize extent;
    {
        // Measured in the font the label gets below, or the centring would be off.
        wxClientDC dc(top ? top : owner);
        dc.SetFont(GetDialogFont(DialogWeight::Normal));
        extent = dc.GetTextExtent(shown);
    }
    const wxPoint at =
        Placement(wxGetMousePosition(), top ? top->GetPosition() : wxPoint(0, 0), extent);
    label_ = new wxStaticText(parent, wxID_ANY, shown, at, wxDefaultSize, 0, "staticText");
    label_->SetFont(GetDialogFont(DialogWeight::Normal));
    label_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    label_->Show();
}

QVXToolTip::~QVXToolTip() {
    if (label_) {
        label_->Hide();
        label_->Destroy();
    }
}

void QVXToolTip::Show(bool show) {
    if (label_)
        label_->Show(show);
}
