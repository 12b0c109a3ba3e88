// Window tests of the plug-in's own windows: an in-process host with windows (run under Xvfb)
// whose tables are bound for the plug-in's code and whose main window the toolkit adopts as the
// plug-in does (AcrobatFrame), the installed texts and images, and the check that every panel
// and dialog passes:
//
//   checkWindow(make, {"dlg_change_color"}) builds the window with `make`, shows it (a window it
//   shows must settle at the size GTK mapped it at: one that changes size just after mapping was
//   placed, and first drawn, at the old size) and looks at it at its default size, at its smallest
//   and at a large size, once more built with texts a third longer, and once in German at the same
//   three sizes. At each stage it draws the window into its own image (gtk_widget_draw, never a
//   screen grab, which another window could cover) and finds every control mapped, inside its
//   parent and the window, drawing over no other control (a label's text drawn past its allocation
//   counts), drawing something, and not smaller than what it shows (labels, buttons and choices
//   their best size, the text of labels, check boxes and radio buttons as their own font draws it,
//   text entries their text, bitmaps their bitmap, list and grid columns their headings and the
//   texts of their cells, lists, trees and grids at least four rows). Each stage's image is written
//   to <build>/window_images/<name>_<stage>.png.
//
// Every wait is for a condition (mapped, the size taken, no event pending), never for a time;
// the deadline of 60 seconds only turns a window that never settles into a failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/shown_area.h"

class wxGrid;
class wxTextCtrl;
class wxWindow;
class wxTopLevelWindow;
class wxString;

namespace fptest {

// Whether the window host runs, and whether a display was given at all. Without a display the
// program's environment binds the host headless (as `fphost batch` runs), so its cases that open
// no window run as they do under Xvfb and its window cases skip (WINDOWTEST_NEED_HOST).
bool windowHostReady();
bool windowDisplayGiven();
// For programs without the test environment (benchmarks): the window host on the display in
// DISPLAY, started once (true when it runs), and its end.
bool startWindowHost();
void stopWindowHost();
// The extension the test program's code registers its host objects under.
void* windowHostExtension();

// The host's menu item of that name: whether it is there and on.
bool hostMenuItemOn(const char* name);
// Runs the host's menu item of that name, as the menu bar would, when it is there and on;
// whether it was.
bool runHostMenuItem(const char* name);
// Whether a tool's Edit-menu command (a ToolEditMenu index) is in the menu bar: the tool's own
// item, or the host's item of the command carrying the tool's procedures.
bool editCommandInMenu(int index);
// Runs that command as the menu bar would, when it is in the menu and on; whether it was.
bool runEditCommand(int index);

// Runs the main context and the toolkit's pending events until nothing is pending.
void pumpWindows();
// Runs them until `done` holds; false when it still does not after 60 seconds.
bool waitForWindows(const std::function<bool()>& done);

struct WindowCheck {
    // Stem of the image files; empty writes none.
    std::string name;
    // Build the window a second time with texts a third longer.
    bool longerTexts = true;
    // Build it once more in German (GermanTexts).
    bool german = true;
    // Check its smallest and a large size too (off for windows of a fixed size).
    bool resize = true;
    // Labels still holding layout placeholders ("MyLabel", "OK?") or text-table keys ("IDS_")
    // count as problems; off for a layout shown without its owner.
    bool rejectPlaceholders = true;
    // List and grid columns at least as wide as their headings.
    bool headings = true;
    // List and grid columns as wide as the texts of their cells.
    bool cellTexts = true;
    // Rows every list, tree and grid shows at least, at every stage.
    int leastRows = 4;
    // Controls that may legitimately draw nothing (window names).
    std::vector<std::string> mayDrawNothing;
};

struct WindowCheckReport {
    std::vector<std::string> problems;
    std::vector<std::string> images;
    int controls = 0; // controls looked at in the default stage
    bool ok() const { return problems.empty(); }
    std::string text() const;
};

// make returns the window (a top-level window, or a child whose top-level window is checked),
// not yet shown; the check shows it and destroys it afterwards.
WindowCheckReport checkWindow(const std::function<wxWindow*()>& make, const WindowCheck& check);

// The stage check alone, on a shown top-level window as it is now.
void checkShownWindow(wxTopLevelWindow* top, const std::string& stage, const WindowCheck& check,
                      WindowCheckReport& report);
// Each shown pane of the window that scrolls up and down and is lower than what it holds, scrolled
// to its end in turn: the stage check there ("<stage>_scrolled", then "_scrolled_2", ...), and
// whether the pane's last control (the lowest) shows whole in the window's own drawing. Each pane
// goes back to its start; the count of panes that scrolled is returned.
int checkScrolledPanesAtTheirEnds(wxTopLevelWindow* top, const std::string& stage,
                                  const WindowCheck& check, WindowCheckReport& report);
// Shows the window (if needed) and waits until it is mapped at the size it asked for.
bool showAndSettle(wxTopLevelWindow* top);
// Resizes and waits until the window took the size the toolkit allows it.
bool resizeAndSettle(wxTopLevelWindow* top, int width, int height);

// The window's own drawing as 0xRRGGBB pixels (width x height) at window coordinates.
struct WindowImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool writePng(const std::string& path) const;
};
WindowImage drawWindow(wxTopLevelWindow* top);
// Where an image of that stem goes: <build>/window_images/<name>.png (the folder made).
std::string windowImageFile(const std::string& name);
// The dark pixels (its text) the window's image shows in a grid cell, where the cell lies
// wholly inside the grid's visible cells; -1 where part of it is hidden (below the rows the grid
// shows, under a scroll bar).
int gridCellInk(const WindowImage& image, wxGrid* grid, int row, int col);
// How a view drew a page beside mutool's drawing of a saved file's page at the view's
// resolution: the share of the page's pixels (its crop box at `page` in the window's image) whose
// largest channel differs by more than 8 (tests/support/view_matches_render.py, numpy); -1
// when they could not be compared. A page drawn blank, or one still showing what an undo took
// off it, differs over its marks.
double shareDifferingFromRender(const WindowImage& image, const WindowRect& page,
                                const std::string& pdf, int pageNumber, double dpi);

// Language files with every text a third longer (the text's own characters repeated after it,
// printf conversions kept), written from the installed ones into a folder of their own; while
// a LongerTexts lives, the plug-in's text table and the view framework's tables are those.
class LongerTexts {
public:
    LongerTexts();
    ~LongerTexts();
    LongerTexts(const LongerTexts&) = delete;
    LongerTexts& operator=(const LongerTexts&) = delete;

    // A text a third longer, as the files hold it.
    static std::string lengthen(const std::string& text);

private:
    std::string folder_;
    void* previousTable_ = nullptr;
};

// The German user interface while a GermanTexts lives: the plug-in's and the view framework's
// German texts where the installation holds them (English where it does not), and the
// toolkit's own German (stock buttons such as "Abbrechen", file and colour pickers) from its
// installed translations.
class GermanTexts {
public:
    GermanTexts();
    ~GermanTexts();
    GermanTexts(const GermanTexts&) = delete;
    GermanTexts& operator=(const GermanTexts&) = delete;

private:
    std::string language_;
    bool hadLanguage_ = false;
    std::string messages_;
    void* previousTable_ = nullptr;
};

// Simulated input, through the toolkit's events (never SetValue): each character goes to the
// control as its char event, and one its handlers let through is inserted as the native entry
// would insert it (backspace and delete remove). Returns how many characters were refused.
int typeInto(wxTextCtrl* entry, const wxString& text);
// A paste: the entry's selection replaced by the text, which the user then edited.
void pasteInto(wxTextCtrl* entry, const wxString& text);
// One char event; true when the control's handlers let it through.
bool sendChar(wxWindow* control, int keyCode, int modifiers = 0);
// Key down (and up) events of a key.
void sendKey(wxWindow* control, int keyCode, int modifiers = 0);
// A key pressed and released while `focus` has the focus in its window, as the keyboard sends
// it: through GTK to the window's focus, so the toolkit hands it on as with a real key (the
// top-level window hears it first). `keyval` is a GDK key value (GDK_KEY_z), `modifiers` GDK's
// (GDK_CONTROL_MASK).
void pressKeyIn(wxWindow* focus, unsigned keyval, unsigned modifiers = 0);
// The focus leaves the control (its kill-focus event).
void sendKillFocus(wxWindow* control);
// A click of a button (its command event).
void clickButton(wxWindow* button);
// The user picks item n of a choice (the selection and its command event).
void pickChoice(wxWindow* choice, int n);

} // namespace fptest

// Begins a window test: skipped without a display; a display given on which the host or the
// toolkit did not start fails it (a skip would count a broken run as passed).
#define WINDOWTEST_NEED_HOST()                                                                     \
    do {                                                                                           \
        if (!fptest::windowHostReady()) {                                                          \
            if (!fptest::windowDisplayGiven())                                                     \
                GTEST_SKIP() << "needs a display (run under xvfb-run)";                            \
            FAIL() << "the window host did not start on the display (see standard error)";         \
        }                                                                                          \
    } while (false)
