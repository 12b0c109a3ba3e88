// Scripted input: clicks, drags and keys played into a page view as real GDK events, so the
// host's event routing, the tools' click handlers and their drag loops run as with a user.
//
// Script lines ("#" comments): press X Y [shift] [ctrl] [alt] | move X Y | release X Y |
// click X Y [mods] | rclick X Y [mods] (the right button) | dblclick X Y | drag X1 Y1 X2 Y2 [STEPS]
// [mods] | key NAME [mods] (left, right, up, down, delete, escape, tab, enter, or one character) |
// page N | zoom PERCENT. Coordinates are the page view's device space.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/av_types.h"

namespace fphost {

struct ScriptEvent {
    enum Kind { Press, Move, Release, DoublePress, Key } kind;
    AVDevCoord x = 0, y = 0;
    unsigned button = 1; // of presses and releases
    unsigned keyval = 0;
    ASUns32 modifiers = 0;
};

// Puts the events into the page view's event queue and runs the main context until all were
// handled. Raises genErrNoUI without a display, genErrBadParm for a view without a window.
void playEvents(AVPageView pageView, const std::vector<ScriptEvent>& events);

// Parses a script; false with `error` naming the line when a line is not understood.
bool parseScript(const std::string& text, std::vector<std::pair<std::string, ScriptEvent>>& out,
                 std::string& error);

// Plays a script into the page view of the active document.
bool playScript(const std::string& text, std::string& error);
bool playScriptFile(const std::string& path, std::string& error);

} // namespace fphost
