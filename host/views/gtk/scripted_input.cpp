/*
 * Turns script text into mouse and key steps and plays them through GDK's event handling, so that
 * widgets meet them as input. The whole text is parsed before anything is played, so a line that
 * is not understood leaves the view untouched. The steps are then gathered into batches of events;
 * a page or zoom step first plays out the batch before it, so the events on either side meet the
 * view as it stood at their place in the script. Each batch is drained before the next step runs.
 */
#include "views/gtk/scripted_input.h"

#include <fstream>
#include <sstream>

#include "core/host.h"
#include "core/host_entries.h"
#include "views/gtk/page_view.h"

namespace fphost {

namespace {

// Bits other than the three tested here are dropped; shift with alt, for example, gives
// GDK_SHIFT_MASK | GDK_MOD1_MASK.
guint gdkState(ASUns32 m) {
    guint s = 0;
    if (m & AV_SHIFT)
        s |= GDK_SHIFT_MASK;
    if (m & AV_CONTROL)
        s |= GDK_CONTROL_MASK;
    if (m & AV_OPTION)
        s |= GDK_MOD1_MASK;
    return s;
}

// The caller frees the event. gdk_event_free drops a reference to the window, so the event must be
// given one of its own here.
GdkEvent* newEvent(GdkEventType type, GdkWindow* window, GdkDevice* device) {
    GdkEvent* e = gdk_event_new(type);
    e->any.window = GDK_WINDOW(g_object_ref(window));
    e->any.send_event = TRUE;
    gdk_event_set_device(e, device);
    return e;
}

// Returns 0 for an unknown name, which parseScript takes as a reason to refuse the line. Names
// match by exact case: "left" is found, "Left" is not and is too long for the single-character
// case. A character that takes several UTF-8 bytes also ends at 0.
unsigned keyvalOf(const std::string& name) {
    static const std::pair<const char*, unsigned> names[] = {
        {"left", GDK_KEY_Left}, {"right", GDK_KEY_Right},   {"up", GDK_KEY_Up},
        {"down", GDK_KEY_Down}, {"delete", GDK_KEY_Delete}, {"escape", GDK_KEY_Escape},
        {"tab", GDK_KEY_Tab},   {"enter", GDK_KEY_Return},
    };
    for (auto& [n, k] : names)
        if (name == n)
            return k;
    // The cast keeps a byte above 127 from turning into a negative number, and so into a huge code
    // point.
    if (name.size() == 1)
        return gdk_unicode_to_keyval(static_cast<unsigned char>(name[0]));
    return 0;
}

} // namespace

void playEvents(AVPageView pageView, const std::vector<ScriptEvent>& events) {
    Views& v = Views::instance();
    v.requireUI();
    PageView& pv = PageView::from(pageView);
    GtkWidget* area = pv.area();
    if (!area)
        fphost::raise(genErrBadParm);
    // A widget has no GdkWindow before it is realized, and the events below need the windows of
    // both the area and its toplevel.
    gtk_widget_realize(gtk_widget_get_toplevel(area));
    gtk_widget_realize(area);
    GdkWindow* window = gtk_widget_get_window(area);
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(area));
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    GdkDevice* keyboard = gdk_seat_get_keyboard(seat);
    // Key events are sent to the toplevel, which passes them on to its focus widget; without the
    // focus the area would not get them.
    gtk_widget_grab_focus(area);
    guint32 time = GDK_CURRENT_TIME;
    // Whether button 1 is held. It starts as false on each call, so a press and the moves that
    // belong to it have to come in one batch.
    bool down = false;
    for (const ScriptEvent& se : events) {
        GdkEvent* e = nullptr;
        switch (se.kind) {
        case ScriptEvent::Press:
        case ScriptEvent::DoublePress:
        case ScriptEvent::Release:
            e = newEvent(se.kind == ScriptEvent::Release ? GDK_BUTTON_RELEASE
                         : se.kind == ScriptEvent::Press ? GDK_BUTTON_PRESS
                                                         : GDK_2BUTTON_PRESS,
                         window, pointer);
            e->button.x = se.x;
            e->button.y = se.y;
            e->button.button = se.button;
            e->button.time = time;
            // The state tells what was held before this event, so `down` changes only afterwards.
            // In a click, the press carries no button mask and the release carries
            // GDK_BUTTON1_MASK.
            e->button.state = gdkState(se.modifiers) | (down ? GDK_BUTTON1_MASK : 0);
            down = se.kind != ScriptEvent::Release && se.button == 1;
            break;
        case ScriptEvent::Move:
            e = newEvent(GDK_MOTION_NOTIFY, window, pointer);
            e->motion.x = se.x;
            e->motion.y = se.y;
            e->motion.time = time;
            e->motion.state = gdkState(se.modifiers) | (down ? GDK_BUTTON1_MASK : 0);
            if (!down) {
                // The toolkit holds queued motion for its next frame, which an idle window may
                // not draw: a hover is handed to the widget at once, after what came before.
                iterateUntil(
                    [] { return !gdk_events_pending() && !g_main_context_pending(nullptr); });
                gtk_main_do_event(e);
                // This event has been handled already; it is freed here and must not reach the
                // gdk_event_put below as well.
                gdk_event_free(e);
                continue;
            }
            break;
        case ScriptEvent::Key:
            e = newEvent(GDK_KEY_PRESS, top, keyboard);
            e->key.keyval = se.keyval;
            e->key.state = gdkState(se.modifiers);
            e->key.time = time;
            break;
        }
        // The queue takes a copy, so this one is still ours to free.
        gdk_event_put(e);
        gdk_event_free(e);
    }
    // Returns once no event is queued and no main loop source is ready. A timeout that is not yet
    // due does not count as pending.
    iterateUntil([] { return !gdk_events_pending() && !g_main_context_pending(nullptr); });
}

// Each step is tagged "event", "page" or "zoom". Steps are appended to `out`, which keeps those of
// the earlier lines when a later one fails.
bool parseScript(const std::string& text, std::vector<std::pair<std::string, ScriptEvent>>& out,
                 std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // The comment is cut off before the words are split; a line left blank by this is skipped
        // but still counted in `n`.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream ls(line);
        std::string cmd;
        if (!(ls >> cmd))
            continue;
        std::vector<std::string> words;
        for (std::string w; ls >> w;)
            words.push_back(w);
        ASUns32 mods = 0;
        std::vector<long> nums;
        std::string name;
        bool bad = false;
        // Modifiers, numbers and one name are sorted out wherever they stand, so "click shift 10
        // 20" equals "click 10 20 shift". A second name makes the line bad.
        for (const std::string& w : words) {
            if (w == "shift")
                mods |= AV_SHIFT;
            else if (w == "ctrl")
                mods |= AV_CONTROL;
            else if (w == "alt")
                mods |= AV_OPTION;
            else {
                char* end = nullptr;
                long v = std::strtol(w.c_str(), &end, 10);
                // The whole word must be a number: "12" and "-3" are, while "12a" is taken as a
                // name.
                if (end && *end == 0 && !w.empty())
                    nums.push_back(v);
                else if (name.empty())
                    name = w;
                else
                    bad = true;
            }
        }
        auto ev = [&](ScriptEvent::Kind k, long x, long y) {
            ScriptEvent e{k};
            e.x = static_cast<AVDevCoord>(x);
            e.y = static_cast<AVDevCoord>(y);
            e.modifiers = mods;
            out.push_back({"event", e});
        };
        if (cmd == "rclick" && nums.size() == 2 && name.empty() && !bad) {
            ev(ScriptEvent::Press, nums[0], nums[1]);
            ev(ScriptEvent::Release, nums[0], nums[1]);
            // `ev` makes button 1 events, so the press and release just added are changed to the
            // right button.
            out[out.size() - 2].second.button = 3;
            out[out.size() - 1].second.button = 3;
        } else if ((cmd == "press" || cmd == "move" || cmd == "release" || cmd == "dblclick" ||
                    cmd == "click") &&
                   nums.size() == 2 && name.empty() && !bad) {
            if (cmd == "press" || cmd == "click")
                ev(ScriptEvent::Press, nums[0], nums[1]);
            if (cmd == "move")
                ev(ScriptEvent::Move, nums[0], nums[1]);
            // The closing release comes from the test below, which click and release share.
            if (cmd == "dblclick") {
                ev(ScriptEvent::Press, nums[0], nums[1]);
                ev(ScriptEvent::Release, nums[0], nums[1]);
                ev(ScriptEvent::DoublePress, nums[0], nums[1]);
            }
            if (cmd == "release" || cmd == "click" || cmd == "dblclick")
                ev(ScriptEvent::Release, nums[0], nums[1]);
        } else if (cmd == "drag" && (nums.size() == 4 || nums.size() == 5) && name.empty() &&
                   !bad) {
            // At least one step, since the count is a divisor below and the last move has to reach
            // the end point.
            long steps = nums.size() == 5 ? std::max(1L, nums[4]) : 8;
            ev(ScriptEvent::Press, nums[0], nums[1]);
            // Multiplying before dividing keeps rounding from adding up: "drag 0 0 10 0 4" moves
            // to x = 2, 5, 7 and 10.
            for (long i = 1; i <= steps; ++i)
                ev(ScriptEvent::Move, nums[0] + (nums[2] - nums[0]) * i / steps,
                   nums[1] + (nums[3] - nums[1]) * i / steps);
            ev(ScriptEvent::Release, nums[2], nums[3]);
        } else if (cmd == "key" && nums.empty() && !name.empty() && keyvalOf(name) && !bad) {
            ScriptEvent e{ScriptEvent::Key};
            e.keyval = keyvalOf(name);
            e.modifiers = mods;
            out.push_back({"event", e});
        } else if ((cmd == "page" || cmd == "zoom") && nums.size() == 1 && name.empty() && !bad) {
            // The event only carries the number in `x`; playScript goes by the tag and ignores the
            // kind.
            ScriptEvent e{ScriptEvent::Move};
            e.x = static_cast<AVDevCoord>(nums[0]);
            out.push_back({cmd, e});
        } else {
            error = "line " + std::to_string(n) + ": not understood: " + line;
            return false;
        }
    }
    return true;
}

// Parsing comes first, so a faulty script is reported even without a display or a document.
bool playScript(const std::string& text, std::string& error) {
    std::vector<std::pair<std::string, ScriptEvent>> steps;
    if (!parseScript(text, steps, error))
        return false;
    Views& v = Views::instance();
    if (!v.hasUI()) {
        error = "scripted input needs a display";
        return false;
    }
    if (!v.activeDoc || !v.activeDoc->view) {
        error = "no document window to play into";
        return false;
    }
    AVPageView pv = v.activeDoc->view->handle();
    try {
        std::vector<ScriptEvent> batch;
        for (auto& [kind, e] : steps) {
            if (kind == "event") {
                batch.push_back(e);
                continue;
            }
            // Runs even with an empty batch, which still lets pending work finish before the view
            // changes.
            playEvents(pv, batch);
            batch.clear();
            // Scripts count pages from 1 and the view from 0. Zoom percent becomes 16.16 fixed
            // point, multiplied in 64 bits against overflow: 150 gives 150 * 65536 / 100 = 98304,
            // which is 1.5.
            if (kind == "page")
                AVPageViewGoTo(pv, e.x - 1);
            else
                AVPageViewZoomTo(pv, AVZoomNoVary, static_cast<ASFixed>(e.x * 65536LL / 100));
        }
        // Plays the events after the last page or zoom step.
        playEvents(pv, batch);
    } catch (const ASHostError& e) {
        // Steps played before the error keep their effect.
        char text[256];
        ASGetErrorString(e.code(), text, sizeof text);
        error = text;
        return false;
    }
    return true;
}

bool playScriptFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return playScript(ss.str(), error);
}

} // namespace fphost
