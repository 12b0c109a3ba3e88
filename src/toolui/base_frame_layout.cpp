/*
 * Turns plain numbers, rectangles and preference values into texts, commands and window positions
 * without touching a window. PlaceToolWindow leads the placement path: it picks the host's
 * rectangle or the stored one and hands it to FitWindowRectToDisplay, which either recognises a
 * maximised window or moves the rectangle onto a display. What carries over between openings is
 * the caller's placed flag and the preferences, where the read helpers store a default in place of
 * a value they reject.
 */
#include "toolui/base_frame_layout.h"

#include <algorithm>
#include <cstdio>

#include "base/preferences.h"

namespace BaseFrameLayout {

int PageBoxWidth(int pageCount) {
    if (pageCount < 1000)
        return 28;
    if (pageCount < 10000)
        return 36;
    return 42;
}

std::string PageCountLabel(int pageCount) {
    int digits = 3;
    if (pageCount >= 1000)
        digits = pageCount < 10000 ? 4 : static_cast<int>(std::to_string(pageCount).size());
    // The doubled percent sign survives the first pass, so 3 digits give " /  %3d", and the second
    // pass turns 42 into " /   42".
    char format[32];
    std::snprintf(format, sizeof format, " /  %%%dd", digits);
    char text[64];
    std::snprintf(text, sizeof text, format, pageCount);
    return text;
}

std::string PageStatusLabel(int pageCount) {
    char text[48];
    std::snprintf(text, sizeof text, " /  %d ", pageCount);
    return text;
}

int PageFromEntry(int typed, int pageCount) {
    // An invalid entry comes as INT_MIN: compare before subtracting so nothing wraps.
    if (typed < 1 || typed > pageCount)
        return -1;
    return typed - 1;
}

// The order of the tests decides. With rw 1, rh 0.97, dx -5 and dy -20 the first three fail and
// the shrunken height gives kFitHeight. When no test matches, the smaller fraction wins and a tie
// goes to the width.
int ChooseFitCommand(double rw, double rh, double dx, double dy) {
    if (rw < 0.95 || rh < 0.95)
        return 0;
    double ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (rw >= 1 && rh >= rw && ax >= ay)
        return kFitWidth;
    if (rh >= 1 && rw >= rh && ax <= ay)
        return kFitHeight;
    if (rw < 1 && dx < 0)
        return kFitWidth;
    if (rh < 1 && dy < 0)
        return kFitHeight;
    return rh < rw ? kFitHeight : kFitWidth;
}

int KeyPrefixIndex(const std::wstring& prefix) {
    // The order is fixed: PlaceToolWindow tests for index 7, and the callers' placement flags are
    // kept by these indexes.
    static const wchar_t* const kPrefixes[kPrefixCount] = {L"PA",  L"SK",  L"BC", L"VDP",
                                                           L"CMP", L"VER", L"VV", L"DA"};
    for (int i = 0; i < kPrefixCount; ++i)
        if (prefix == kPrefixes[i])
            return i;
    return -1;
}

// A frame 100, 100, 500, 400 with borders 8, 30, 8, 8 gives x 92, y 70, width 416 and height 338.
WindowRect HostPlacement(const Rect& a, const Rect& b) {
    return {a.left - b.left, a.top - b.top, a.width() + b.left + b.right,
            a.height() + b.top + b.bottom};
}

WindowRect MaximisedWindowRect(const std::vector<Rect>& displays, const WindowRect& current) {
    if (displays.empty())
        return current;
    const Rect& first = displays.front();
    return {first.left - 8, first.top - 8, first.width() + 16, first.height() + 16};
}

bool FitWindowRectToDisplay(WindowRect& r, const std::vector<Rect>& displays, const Rect& centre) {
    if (displays.empty())
        return false;
    const Rect& first = displays.front();
    // Compared before any fitting, which would shrink the oversized rectangle and lose the mark. A
    // display of 0, 0, 1920, 1040 matches only -8, -8, 1936, 1056.
    if (r == MaximisedWindowRect(displays, r))
        return true;
    auto overlap = [&](const Rect& d) {
        long w = std::min(r.x + r.width, d.right) - std::max(r.x, d.left);
        long h = std::min(r.y + r.height, d.bottom) - std::max(r.y, d.top);
        return w > 0 && h > 0 ? w * h : 0L;
    };
    const Rect* holder = nullptr;
    long best = 0;
    for (const Rect& d : displays) {
        long o = overlap(d);
        // Strictly greater, so on equal overlap the earlier display keeps the window.
        if (o > best) {
            best = o;
            holder = &d;
        }
    }
    if (!holder) {
        r.x = centre.left + (centre.width() - r.width) / 2;
        r.y = centre.top + (centre.height() - r.height) / 2;
        // The display under the centred window's midpoint takes it; the first display stands in
        // when the midpoint lies on none.
        int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        holder = &first;
        for (const Rect& d : displays)
            if (cx >= d.left && cx < d.right && cy >= d.top && cy < d.bottom) {
                holder = &d;
                break;
            }
    }
    // Shrinking must come before the clamps: std::clamp needs its lower bound not to exceed the
    // upper one, which holds only once the size fits.
    r.width = std::min(r.width, holder->width());
    r.height = std::min(r.height, holder->height());
    r.x = std::clamp(r.x, holder->left, holder->right - r.width);
    r.y = std::clamp(r.y, holder->top, holder->bottom - r.height);
    return false;
}

int ReadIntPref(Preferences* prefs, const std::wstring& key, int defaultValue, int minimum) {
    PREFInt pref;
    bool found = pref.Init(key, prefs);
    int value = found ? pref.Get() : defaultValue;
    // A value below the minimum becomes the default, not the minimum: for WindowX, -21 turns into
    // 100 while -20 stays.
    if (!found || value < minimum) {
        value = defaultValue;
        pref.Set(value);
    }
    return value;
}

std::wstring ReadTextPref(Preferences* prefs, const std::wstring& key,
                          const std::wstring& defaultValue) {
    PREFString pref;
    bool found = pref.Init(key, prefs);
    std::wstring value = found ? pref.Get() : std::wstring();
    if (value.empty()) {
        value = defaultValue;
        pref.Set(value);
    }
    return value;
}

void WriteIntPref(Preferences* prefs, const std::wstring& key, int value) {
    PREFInt pref;
    pref.Init(key, prefs);
    pref.Set(value);
}

void WriteTextPref(Preferences* prefs, const std::wstring& key, const std::wstring& value) {
    PREFString pref;
    pref.Init(key, prefs);
    pref.Set(value);
}

Placement PlaceToolWindow(const std::wstring& prefix, Preferences* prefs, bool& placed,
                          const Rect& a, const Rect& b, const std::vector<Rect>& displays,
                          double displayScale) {
    Placement out;
    const WindowRect host = HostPlacement(a, b);
    int index = KeyPrefixIndex(prefix);
    if (index < 0) {
        // An unknown prefix reads no preferences and leaves the flag alone; a scale of 1.5 gives a
        // 900 pixel square.
        int side = static_cast<int>(600 * displayScale);
        out.rect = {100, 100, side, side};
    } else if (!placed) {
        // First opening since the plug-in was loaded: over the host's document window.
        out.rect = host;
        placed = true;
    } else {
        // The minimum of -20 lets through the -8 of a window stored as maximised on a display that
        // starts at 0.
        out.rect.x = ReadIntPref(prefs, prefix + L"WindowX", 100, -20);
        out.rect.y = ReadIntPref(prefs, prefix + L"WindowY", 100, -20);
        out.rect.width = ReadIntPref(prefs, prefix + L"WindowWidth", 400, 400);
        out.rect.height = ReadIntPref(prefs, prefix + L"WindowHeight", 600, 600);
        // For "DA", a rectangle equal to all four defaults counts as nothing stored.
        if (index == 7 && out.rect == WindowRect{100, 100, 400, 600})
            out.rect = host;
    }
    if (out.rect.y < 0 && out.rect == host) {
        // A maximised host window reaches above the screen: take its frame as it is.
        out.rect = {a.left, 0, a.width(), a.bottom};
        // Returning here skips the display fitting, so maximise stays false.
        out.direct = true;
        return out;
    }
    Rect centre = displays.empty() ? a : displays.front();
    if (a.width() > 0 && a.height() > 0)
        centre = a;
    out.maximise = FitWindowRectToDisplay(out.rect, displays, centre);
    return out;
}

} // namespace BaseFrameLayout
