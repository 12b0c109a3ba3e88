// A plain text label shown near the mouse as a tool tip, in the window below the owner's
// top-level window.
#pragma once

#include <wx/stattext.h>
#include <wx/window.h>

class QVXToolTip {
public:
    QVXToolTip(wxWindow* owner, const wxString& text);
    virtual ~QVXToolTip();
    QVXToolTip(const QVXToolTip&) = delete;
    QVXToolTip& operator=(const QVXToolTip&) = delete;

    void Show(bool show);
    wxStaticText* Label() { return label_; }

    // Where the label goes, in the top-level window's coordinates: the mouse and the window's
    // position on the screen and the text's extent.
    static wxPoint Placement(const wxPoint& mouse, const wxPoint& window, const wxSize& text);

private:
    wxStaticText* label_ = nullptr;
};
