// What a control shows of itself in its window: its rectangle there, and the rows a list, a
// tree or a grid shows. Shared by the window check of single windows and the host sessions that
// look at placed tool windows.
#pragma once

class wxScrolledWindow;
class wxWindow;

namespace fptest {

// A control's rectangle in its top-level window's coordinates (its GTK allocation).
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowRect rectInTopLevel(wxWindow* control);
// The client area a window gives its children, in its top-level window's coordinates.
WindowRect clientRectInTopLevel(wxWindow* window);
bool contains(const WindowRect& outer, const WindowRect& inner);
// The pane a control scrolls in: its nearest holder below its top-level window that scrolls up
// and down (a settings column lower than its controls), or null.
wxScrolledWindow* scrolledPaneOf(wxWindow* control);
// The whole area a pane scrolls over, in its top-level window's coordinates as the pane stands
// scrolled now: its controls lie in it, shown or a scroll away.
WindowRect scrolledAreaInTopLevel(wxScrolledWindow* pane);

// The size of the window's own X window as the X server has it (a window manager's frame
// aside): GDK records a size asked for just before mapping only when the server's answer comes.
// 0 x 0 for a window not realized.
WindowRect serverSizeOf(wxWindow* top);

// How many whole rows the control shows in its visible area (a row cut at the foot does not
// count); -1 for controls that show no rows (an icon list, a button).
int shownRows(wxWindow* c);

} // namespace fptest
