// A top-level window that follows the sizes GTK gives its controls.
//
// The toolkit measures a GTK control once, when it is created, before GTK styled it: entries,
// choices and check boxes come out a few pixels lower than GTK draws them (an entry 27 px where
// GTK needs 34 at 96 dpi), and the toolkit keeps that first measure, so windows fitted to it lose
// rows of their lists. Its later measures of a shown entry are no better: they follow the size
// the entry was given and grow on each layout. Each control is measured once more by GTK's own
// least size (its size request set aside) with its window realized; where that is more, the
// window lays itself out anew, and a window lower or narrower than its controls then need grows
// to that, as far as the screen's work area has room.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

typedef struct _GtkWidget GtkWidget;
class wxFrame;
class wxTopLevelWindow;
class wxWindow;

// GTK's own least size of a control (0 x 0 for one GTK does not show), without the size request
// the toolkit set (GTK never answers less than a request). Measuring changes nothing: it may be
// asked in every layout.
wxSize ToolkitLeastSize(const wxWindow& control);

// What a window that follows the toolkit's sizes does besides, each time GTK laid it out:
// `fitted` after its controls were measured, `grown` when it asked for a larger size (when the
// window manager may place it anew).
struct ToolkitSizeHooks {
    std::function<void()> fitted;
    std::function<void()> grown;
};

// From now on the shown top-level window holding the drop-down list (a GtkComboBox) fits itself
// to the list's entries (DialogWxBasic::FitToGrownLists) each time the list is given entries or
// another is chosen in it, for the list's life.
void HearListEntries(GtkWidget* list);

// GTK keeps the widest width a drop-down list's cells were ever measured at, whichever
// entries are left: the list is measured anew at its next layout.
void MeasureListAnew(GtkWidget* list);

// The room a top-level window has on its screen: the display's work area less a window
// manager's frame, where the window is shown and framed (wxDefaultSize without a display).
wxSize RoomOnItsScreen(wxTopLevelWindow* window);

// Measures the controls of a window not yet shown (the window is realized for it) and fits the
// window to those measures, to be laid out with them once shown: a window placed now is placed
// at the size it will keep.
void MeasureBeforeShowing(wxTopLevelWindow* window);

// From now on every top-level window fitted to its sizer is fitted to it once more as GTK shows
// it, in the styles GTK then works out and before GTK takes its size, and the fits its windows
// asked for (FitAsGtkShows) run there: it is mapped at the size it keeps. Shown, it fits itself
// to longer entries its drop-down lists are given (DialogWxBasic::FitToGrownLists) at each of
// its layouts. Once, as the toolkit starts.
void FitWindowsAsGtkShowsThem();

// From now on `fit` runs each time GTK shows the top-level window holding `window`: after GTK
// worked out the styles and the toolkit measured anew the controls whose sizes follow them,
// before GTK takes the window's size. A window that fits itself, or the window holding it, to
// its controls' measures is then mapped at the size it keeps, not fitted again just after
// mapping. The fit lives as long as the window.
void FitAsGtkShows(wxWindow* window, std::function<void()> fit);

// The same, and `fit` runs after each size the window is given too, once that size's layout is
// done (a page whose controls change their measures later, a notebook page first shown).
void FitOnEachSize(wxWindow* window, const std::function<void()>& fit);

// From now on the frame's least width is what its tool bar needs to show every tool on the bar
// itself: narrower, GTK moves the last tools into the bar's overflow menu. The toolkit's best
// size of a bar is GTK's least width, the overflow arrow's alone; the bar is measured as the
// window's controls are, with the window realized.
void KeepToolBarWhole(wxFrame* frame);

// From now on, for the window's life, each layout GTK makes of it measures the controls not
// measured so far (those of a notebook page first shown, controls added later) as above. Without
// a `grown` hook a window that grew is kept whole on its screen (KeepPlacedAtEachSize).
void FollowToolkitSizes(wxTopLevelWindow* window, ToolkitSizeHooks hooks = {});

// The frame reports (configure events) of a shown window at which it is placed again on its
// screen: those that follow a showing, as many as asked (a window manager places and frames a
// new window by rules of its own), and a few for each new size its frame takes later. A window
// grows long after showing (a page of a book chosen, a row opened, a list filled), and the
// screen gives a new size only after it was asked for: placed as it asks, the window is placed
// at its old frame, and a manager that leaves a client's own resize alone lets the grown frame
// reach past the screen's foot. A size taken while a pointer button is held is the user's (a
// drag of the frame), never placed.
class PlacingReports {
public:
    // The next `reports` reports place the window, whatever its size.
    void PlaceFor(int reports) { left_ = reports; }
    // Whether the shown window is to be placed at this report of its frame.
    bool Due(wxTopLevelWindow* window);
    bool Due(GtkWidget* window);

private:
    // The frame's size at the last report it was placed for.
    wxSize placed_;
    int left_ = 0;
};

// From now on, for the window's life, the window is kept whole on its screen
// (DialogWxBasic::KeepOnDisplay) at the reports PlacingReports places it for. Each dialog and
// frame the toolkit shows is, from its first showing (FitWindowsAsGtkShowsThem), unless it
// places itself; so are the file and folder choosers, which GTK lays out on its own (sized from
// its fonts alone, 1096 x 822 at 96 dpi, whatever the screen's size).
void KeepPlacedAtEachSize(wxTopLevelWindow* window);

// The window places itself at its frame's reports: KeepPlacedAtEachSize leaves it alone.
void PlacesItself(wxTopLevelWindow* window);
