// The rules of the window tools' common frame that need no window: page-box sizes and texts,
// the typed page number, the fit command after a view change, and the placement of a tool
// window from the host's window and the XML preferences.
#pragma once

#include <climits>
#include <string>
#include <vector>

class Preferences;

namespace BaseFrameLayout {

// Tool-bar command ids of the tool frames.
enum : int {
    kToolBar = 500,
    kPrevPage = 501,
    kNextPage = 502,
    kPageBox = 503,
    kTemplate = 504,
    kPDFOut = 505,
    kZoomWindow = 506,
    kLastView = 507,
    kFitWidth = 508,
    kFitHeight = 509,
    kAdd = 510,
    kDelete = 511,
    kRotate = 512,
    kTapeMeasure = 513,
    kUnitChoice = 514,
    kAuxLineChoice = 515,
    kAutoStart = 519,
    kRestart = 520,
    kHelp = 521,
};

// Width of the page box for a document of n pages: 28, 36 from 1000 pages, 42 from 10000.
int PageBoxWidth(int pageCount);
// " /  " and n right-aligned in 3 digits below 1000, 4 below 10000, else its own digits.
std::string PageCountLabel(int pageCount);
// " /  n " (after the page count changed).
std::string PageStatusLabel(int pageCount);

// The 0-based page a typed value (1-based; INT_MIN for an invalid text) names, or -1 when it
// lies outside 0 .. pageCount - 1. No arithmetic can overflow on any value.
int PageFromEntry(int typed, int pageCount);

// 508 (fit width), 509 (fit height) or 0 (nothing) after the visible part of a page view
// changed: rw and rh are the visible fractions of the page's width and height, dx and dy the
// change of the visible size.
int ChooseFitCommand(double rw, double rh, double dx, double dy);

// Index of a window tool's key prefix ("PA", "SK", "BC", "VDP", "CMP", "VER", "VV", "DA"),
// -1 for any other text.
int KeyPrefixIndex(const std::wstring& prefix);
inline constexpr int kPrefixCount = 8;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// The host document window's frame A and its border widths B as a tool window's rectangle.
WindowRect HostPlacement(const Rect& frame, const Rect& borders);

// Makes a stored rectangle visible on the displays (client areas; the first is the primary).
// True, leaving it unchanged, when it is the first display's client area grown by 8 pixels on
// every side (a maximised window). Otherwise a rectangle on no display is centred over `centre`
// (the host's document window, or the primary display), then moved and where needed shrunk into
// the client area of the display that holds it; false.
bool FitWindowRectToDisplay(WindowRect& r, const std::vector<Rect>& displays, const Rect& centre);
// The rectangle stored for a frame the toolkit reports maximised: the first display's client
// area grown by 8 pixels on every side, which FitWindowRectToDisplay reads back as maximised.
// `current` (the frame's own rectangle) when there is no display.
WindowRect MaximisedWindowRect(const std::vector<Rect>& displays, const WindowRect& current);

// Where a tool window opens. Reads and, for missing or too small values, writes back the
// "<prefix>WindowX/Y/Width/Height" keys; `placed` is the tool's placement flag (set here).
struct Placement {
    WindowRect rect;
    bool maximise = false;
    // Size the frame directly (the host window reaches above the screen).
    bool direct = false;
};
Placement PlaceToolWindow(const std::wstring& prefix, Preferences* prefs, bool& placed,
                          const Rect& hostFrame, const Rect& hostBorders,
                          const std::vector<Rect>& displays, double displayScale);

// Integer key with a default for a missing value or one below `minimum` (written back).
int ReadIntPref(Preferences* prefs, const std::wstring& key, int defaultValue, int minimum);
// Text key with a default for a missing or empty value (written back).
std::wstring ReadTextPref(Preferences* prefs, const std::wstring& key,
                          const std::wstring& defaultValue);
void WriteIntPref(Preferences* prefs, const std::wstring& key, int value);
void WriteTextPref(Preferences* prefs, const std::wstring& key, const std::wstring& value);

} // namespace BaseFrameLayout
