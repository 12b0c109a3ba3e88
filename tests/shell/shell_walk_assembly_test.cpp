// The laptop walk through the dialogs Page Assembly's documents tree opens: the page range that
// a drag of a document or a page onto a target of the page view asks for, and a page's
// properties from the tree's context menu. The gestures are real pointer input (xdotool on the
// session's own screen), so the toolkit's drag and drop and its menus run as they run for a user.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell_walk.h"
#include "support/shown_area.h"
#include "support/test_support.h"

using namespace shellwalk;

namespace {

// Pointer input played on the session's screen by xdotool; whether it ran.
bool pointerInput(const std::vector<std::string>& steps) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return fptest::runProgram(argv).exitCode == 0;
}

// A point of a window's own drawing on the screen (the window manager frames the window around
// its client area, which the drawing shows).
struct ScreenPoint {
    int x = 0, y = 0;
};
ScreenPoint onScreen(wxWindow* top, int x, int y) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle())), &ox,
                          &oy);
    return {ox + x, oy + y};
}

// The bounding box of the largest patch of white (a page as the view draws it) in the area of
// the drawing, in the drawing's coordinates; empty when there is none.
Box whitePatch(cairo_surface_t* drawn, const fptest::WindowRect& r) {
    const int stride = cairo_image_surface_get_stride(drawn);
    const int width = cairo_image_surface_get_width(drawn);
    const int height = cairo_image_surface_get_height(drawn);
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(width, r.x + r.width), y1 = std::min(height, r.y + r.height);
    auto white = [&](int x, int y) {
        return (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff) ==
               0xffffff;
    };
    std::vector<char> seen(static_cast<size_t>(width) * height, 0);
    Box best;
    long bestArea = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (seen[y * width + x] || !white(x, y))
                continue;
            long area = 0;
            int left = x, right = x, top = y, bottom = y;
            std::vector<std::pair<int, int>> stack = {{x, y}};
            seen[y * width + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++area;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, std::pair{px - 1, py},
                                             std::pair{px, py + 1}, std::pair{px, py - 1}})
                    if (nx >= x0 && ny >= y0 && nx < x1 && ny < y1 && !seen[ny * width + nx] &&
                        white(nx, ny)) {
                        seen[ny * width + nx] = 1;
                        stack.emplace_back(nx, ny);
                    }
            }
            if (area > bestArea) {
                bestArea = area;
                best = {left, top, right - left + 1, bottom - top + 1};
            }
        }
    return best;
}

// Where the window draws its largest white patch inside the area (a page, a document's icon, a
// knob), in the window's coordinates; empty when there is none.
Box whiteDrawnIn(wxWindow* top, const fptest::WindowRect& area) {
    cairo_surface_t* drawn = drawnWindow(top);
    const Box patch = whitePatch(drawn, area);
    cairo_surface_destroy(drawn);
    return patch;
}

// The bounding box of what the window draws inside the area other than the area's first
// pixel's colour (its background), in the window's coordinates; empty when nothing.
Box inkDrawnIn(wxWindow* top, const fptest::WindowRect& area) {
    cairo_surface_t* drawn = drawnWindow(top);
    const int stride = cairo_image_surface_get_stride(drawn);
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff;
    };
    const int x1 = std::min(cairo_image_surface_get_width(drawn), area.x + area.width);
    const int y1 = std::min(cairo_image_surface_get_height(drawn), area.y + area.height);
    Box ink;
    if (area.x >= 0 && area.y >= 0 && area.x < x1 && area.y < y1) {
        const uint32_t background = pixel(area.x, area.y);
        int left = x1, right = -1, top = y1, bottom = -1;
        for (int y = area.y; y < y1; ++y)
            for (int x = area.x; x < x1; ++x)
                if (pixel(x, y) != background) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right >= 0)
            ink = {left, top, right - left + 1, bottom - top + 1};
    }
    cairo_surface_destroy(drawn);
    return ink;
}

ScreenPoint centreOnScreen(wxWindow* top, const Box& b) {
    return onScreen(top, b.x + b.width / 2, b.y + b.height / 2);
}

// Whether the widget is `outer` or lies inside it (a window's events reach its inner widget).
bool within(GtkWidget* w, GtkWidget* outer) {
    return w && outer && (w == outer || gtk_widget_is_ancestor(w, outer));
}

// What the toolkit heard of a drag while it lives: the presses of the first button on the
// drag's source window and where the source last heard the pointer (on the screen), as the
// plug-in's own handlers hear them, and from GTK's signals the drag begun, where it last passed
// over the target widget (on the screen), the drop and the drag's end. `heard` keeps the last
// events GDK handed GTK, for a report when a step fails.
class DragSeen {
public:
    DragSeen(wxWindow* source, GtkWidget* target) : source_(source), target_(target) {
        // The press and the moves as the source's handlers hear them, which start its drag.
        source_->Bind(wxEVT_LEFT_DOWN, &DragSeen::onPress, this);
        source_->Bind(wxEVT_MOTION, &DragSeen::onMotion, this);
        // A source that hears moves as hints (the toolkit asks for them, the plug-in drops the
        // hint as its windows map) loses the moves after one until its reader asks for more,
        // which the toolkit's handler does not do. Asked here, as a hint's reader should, each
        // move the walk plays reaches the source (a hand's stream of moves keeps some coming
        // whoever asks).
        hook(
            "motion-notify-event", +[](GSignalInvocationHint*, guint, const GValue* v, gpointer d) {
                auto* self = static_cast<DragSeen*>(d);
                auto* e = static_cast<GdkEventMotion*>(g_value_get_boxed(&v[1]));
                if (e && e->is_hint &&
                    within(GTK_WIDGET(g_value_get_object(&v[0])),
                           static_cast<GtkWidget*>(self->source_->GetHandle())))
                    gdk_event_request_motions(e);
                return gboolean(TRUE);
            });
        // A jump onto the source from elsewhere reaches it as its entry, with no move.
        hook(
            "enter-notify-event", +[](GSignalInvocationHint*, guint, const GValue* v, gpointer d) {
                auto* self = static_cast<DragSeen*>(d);
                const auto* e = static_cast<const GdkEventCrossing*>(g_value_get_boxed(&v[1]));
                if (e && within(GTK_WIDGET(g_value_get_object(&v[0])),
                                static_cast<GtkWidget*>(self->source_->GetHandle())))
                    self->moved = {int(e->x_root), int(e->y_root)};
                return gboolean(TRUE);
            });
        hook(
            "drag-begin", +[](GSignalInvocationHint*, guint, const GValue*, gpointer d) {
                static_cast<DragSeen*>(d)->begun = true;
                return gboolean(TRUE);
            });
        hook(
            "drag-motion", +[](GSignalInvocationHint*, guint, const GValue* v, gpointer d) {
                auto* self = static_cast<DragSeen*>(d);
                GtkWidget* over = GTK_WIDGET(g_value_get_object(&v[0]));
                if (!within(over, self->target_))
                    return gboolean(TRUE);
                GtkWidget* top = gtk_widget_get_toplevel(over);
                int x = 0, y = 0, ox = 0, oy = 0;
                gtk_widget_translate_coordinates(over, top, g_value_get_int(&v[2]),
                                                 g_value_get_int(&v[3]), &x, &y);
                if (GdkWindow* w = gtk_widget_get_window(top))
                    gdk_window_get_origin(w, &ox, &oy);
                self->over = {ox + x, oy + y};
                return gboolean(TRUE);
            });
        hook(
            "drag-drop", +[](GSignalInvocationHint*, guint, const GValue*, gpointer d) {
                static_cast<DragSeen*>(d)->dropped = true;
                return gboolean(TRUE);
            });
        hook(
            "drag-end", +[](GSignalInvocationHint*, guint, const GValue*, gpointer d) {
                static_cast<DragSeen*>(d)->ended = true;
                return gboolean(TRUE);
            });
        gdk_event_handler_set(&DragSeen::handEvent, this, nullptr);
    }
    ~DragSeen() {
        source_->Unbind(wxEVT_LEFT_DOWN, &DragSeen::onPress, this);
        source_->Unbind(wxEVT_MOTION, &DragSeen::onMotion, this);
        gdk_event_handler_set(
            +[](GdkEvent* e, gpointer) { gtk_main_do_event(e); }, nullptr, nullptr);
        for (const auto& [signal, id] : hooks_)
            g_signal_remove_emission_hook(signal, id);
        g_type_class_unref(eventTypes_);
    }
    DragSeen(const DragSeen&) = delete;
    DragSeen& operator=(const DragSeen&) = delete;

    // The next move reaches the source even where a hint before it stood unanswered (heard
    // by a window that never asked for more): asking the pointer's place asks for it.
    void askForMoves() const {
        if (GdkWindow* w = gtk_widget_get_window(static_cast<GtkWidget*>(source_->GetHandle())))
            gdk_window_get_device_position(
                w, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(w))),
                nullptr, nullptr, nullptr);
    }

    int presses = 0;
    ScreenPoint moved{-1, -1}, over{-1, -1};
    bool begun = false, dropped = false, ended = false;
    std::vector<std::string> heard;

private:
    void onPress(wxMouseEvent& e) {
        e.Skip();
        ++presses;
        onMotion(e);
    }
    void onMotion(wxMouseEvent& e) {
        e.Skip();
        const wxPoint p = source_->ClientToScreen(e.GetPosition());
        moved = {p.x, p.y};
    }
    static void handEvent(GdkEvent* e, gpointer d) {
        auto* self = static_cast<DragSeen*>(d);
        const GdkEventType type = e->type;
        if (type != GDK_EXPOSE && type != GDK_DAMAGE && type != GDK_PROPERTY_NOTIFY) {
            gpointer owner = nullptr;
            if (e->any.window)
                gdk_window_get_user_data(e->any.window, &owner);
            const GEnumValue* name = g_enum_get_value(self->eventTypes_, type);
            std::string text = std::string(name ? name->value_nick : "?") + "@" +
                               (owner ? G_OBJECT_TYPE_NAME(owner) : "-");
            if (type == GDK_MOTION_NOTIFY || type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE)
                text += "(" + std::to_string(int(e->button.x_root)) + "," +
                        std::to_string(int(e->button.y_root)) + ")" +
                        (type == GDK_MOTION_NOTIFY && e->motion.is_hint ? "h" : "");
            self->heard.push_back(text);
            if (self->heard.size() > 40)
                self->heard.erase(self->heard.begin());
        }
        gtk_main_do_event(e);
    }
    void hook(const char* name, GSignalEmissionHook f) {
        const guint signal = g_signal_lookup(name, GTK_TYPE_WIDGET);
        hooks_.emplace_back(signal, g_signal_add_emission_hook(signal, 0, f, this, nullptr));
    }
    wxWindow* source_;
    GtkWidget* target_;
    GEnumClass* eventTypes_ = static_cast<GEnumClass*>(g_type_class_ref(GDK_TYPE_EVENT_TYPE));
    std::vector<std::pair<guint, gulong>> hooks_;
};

// A drag with the first pointer button from `from` on the source window to `to` on the target
// widget, played as a user makes it, each step once the toolkit heard the one before: the
// pointer moved onto the source until the source heard it there, pressed until the source
// heard the press, moved on a few pixels at a time (each move heard where it went) until the
// drag begins, moved onto the target until the target heard the drag there, released until the
// drag ended. The drag and the drop run loops of their own (the drop asks with a dialog), so
// the steps run from the loop's timer. Each move is one jump of the pointer: where the source
// hears moves as hints, of the moves that arrive together only the first reaches it.
// A step the toolkit did not hear within a while is played again, which is sound because a
// gesture not heard had no effect: a move is played again from a pixel to one side or the
// other (a jump to where the pointer already is makes no event); a press is let go first, and made
// again a little above or below, so a late one cannot pair with the next into a double click (which
// only selects); a release is played again (one without a press makes nothing). "ended", or the
// step it stopped at and what the toolkit had heard by then; `replayed` names each step played
// again.
std::string dragWithThePointer(wxWindow* source, GtkWidget* target, const ScreenPoint& from,
                               const ScreenPoint& to, std::string& replayed) {
    enum Step { Onto, Press, Begin, Over, Release, Ended, Failed };
    static constexpr const char* kStepNames[] = {"onto",    "press", "begin", "over",
                                                 "release", "ended", "failed"};
    struct Steps {
        ScreenPoint from, to;
        DragSeen seen;
        Step step = Onto;
        // Where the step's move goes, and where its jump now aims (a pixel aside when played
        // again); whether the jump was played.
        ScreenPoint at{-1, -1}, aim{-1, -1};
        bool played = false;
        int polls = 0, tries = 0, presses = 0, pressTries = 0;
        std::string failed, replayed;
    } s{from,
        to,
        DragSeen(source, target),
        Onto,
        from,
        // From a pixel aside: the pointer may rest on the place already.
        {from.x - 1, from.y}};
    const guint timer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            // Polls of 20 ms a step waits for what it played before it plays it again, and how
            // often it plays it.
            constexpr int kPatience = 100, kPressPatience = 250, kTries = 10;
            auto* s = static_cast<Steps*>(data);
            auto jump = [](const ScreenPoint& p) {
                return pointerInput({"mousemove", std::to_string(p.x), std::to_string(p.y)});
            };
            auto heardAt = [](const ScreenPoint& a, const ScreenPoint& b) {
                return a.x == b.x && a.y == b.y;
            };
            auto go = [&](Step step, const ScreenPoint& at) {
                s->step = step;
                s->at = s->aim = at;
                s->played = false;
                s->polls = s->tries = 0;
            };
            auto fail = [&](const std::string& why) {
                s->failed = why + " at " + kStepNames[s->step];
                s->step = Failed;
            };
            // Plays the step's move, each jump once the one before was heard; true once heard
            // at s->at (`heard`: where the toolkit last heard the pointer). A jump not heard
            // within a while is played again from a pixel to one side, then the other.
            auto move = [&](const ScreenPoint& heard) {
                if (!s->played) {
                    s->played = true;
                    s->seen.askForMoves();
                    if (!jump(s->aim))
                        fail("no pointer input");
                } else if (heardAt(heard, s->aim)) {
                    if (heardAt(s->aim, s->at))
                        return true;
                    s->aim = s->at;
                    s->played = false;
                    s->polls = 0;
                } else if (++s->polls > kPatience) {
                    s->replayed += std::string(kStepNames[s->step]) + " ";
                    s->aim = {s->at.x + (s->tries % 2 ? 1 : -1), s->at.y};
                    s->played = false;
                    s->polls = 0;
                    if (++s->tries > kTries)
                        fail("move not heard");
                }
                return false;
            };
            switch (s->step) {
            case Onto:
                if (move(s->seen.moved)) {
                    s->presses = s->seen.presses;
                    go(Press, s->at);
                }
                break;
            case Press:
                if (!s->played) {
                    s->played = true;
                    if (!pointerInput({"mousedown", "1"}))
                        fail("no pointer input");
                } else if (s->seen.presses > s->presses) {
                    go(Begin, {s->at.x + 4, s->at.y});
                } else if (++s->polls > kPressPatience) {
                    s->replayed += "press ";
                    pointerInput({"mouseup", "1"});
                    gint apart = 5;
                    g_object_get(gtk_settings_get_default(), "gtk-double-click-distance", &apart,
                                 nullptr);
                    const int tries = ++s->pressTries;
                    const int shift = (tries % 2 ? 1 : -1) * (apart + 1) * ((tries + 1) / 2);
                    // From a pixel aside: the pointer rests where the press was played.
                    go(Onto, {s->from.x, s->from.y + shift});
                    s->aim.x -= 1;
                    if (tries > kTries)
                        fail("press not heard");
                }
                break;
            case Begin:
                if (s->seen.begun) {
                    go(Over, s->to);
                } else if (move(s->seen.moved)) {
                    // Heard there, and no drag yet: on a little further.
                    if (s->at.x - s->from.x >= 40)
                        fail("no drag begun");
                    else
                        go(Begin, {s->at.x + 4, s->at.y});
                }
                break;
            case Over:
                if (move(s->seen.over))
                    go(Release, s->at);
                break;
            case Release:
                if (!s->played) {
                    s->played = true;
                    if (!pointerInput({"mouseup", "1"}))
                        fail("no pointer input");
                } else if (s->seen.ended) {
                    go(Ended, s->at);
                } else if (!s->seen.dropped && ++s->polls > kPatience) {
                    s->replayed += "release ";
                    s->played = false;
                    s->polls = 0;
                    if (++s->tries > kTries)
                        fail("release not heard");
                }
                break;
            case Ended:
            case Failed:
                break;
            }
            return s->step == Ended || s->step == Failed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        &s);
    pumpUntil([&] { return s.step == Ended || s.step == Failed; }, 120000);
    if (s.step != Ended && s.step != Failed)
        g_source_remove(timer);
    replayed = s.replayed;
    if (s.step == Ended)
        return "ended";
    // A drag left held ends, so the session can go on.
    pointerInput({"mouseup", "1"});
    pumpUntil([&] { return s.seen.ended || !s.seen.begun; }, 20000);
    const DragSeen& seen = s.seen;
    std::string heard;
    for (const std::string& h : seen.heard)
        heard += " " + h;
    if (s.failed.empty())
        s.failed = std::string("no end at ") + kStepNames[s.step];
    return "stopped (" + s.failed + ", tries " + std::to_string(s.tries) + ", presses tried " +
           std::to_string(s.pressTries) + ", presses " + std::to_string(seen.presses) + ", moved " +
           std::to_string(seen.moved.x) + "," + std::to_string(seen.moved.y) + " for " +
           std::to_string(s.at.x) + "," + std::to_string(s.at.y) + ", begun " +
           std::to_string(seen.begun) + ", over " + std::to_string(seen.over.x) + "," +
           std::to_string(seen.over.y) + " for " + std::to_string(s.to.x) + "," +
           std::to_string(s.to.y) + ", dropped " + std::to_string(seen.dropped) + ", grab " +
           (gtk_grab_get_current() ? G_OBJECT_TYPE_NAME(gtk_grab_get_current()) : "none") +
           ") heard:" + heard;
}

// The window made the active one before a gesture, as a user's first click makes it: the window
// manager can take a press into a window that is not active for itself, and the window never
// hears it. Whether it is active.
bool activeForInput(GtkWidget* w) {
    if (!gtk_window_is_active(GTK_WINDOW(w)))
        gtk_window_present(GTK_WINDOW(w));
    return pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(w)) && loopGoesQuiet(); }, 20000);
}

// The context menu's items the walk picks, in the host's language.
const char* propertiesLabel(const std::string& language) {
    return language == "DEU" ? "Eigenschaften..." : "Properties...";
}

} // namespace

// A walk through the dialogs Page Assembly's documents tree opens, on a laptop's screen
// (1366 x 768 under a window manager), at 96 and 144 dpi, in English and German, one session
// each, over the open document as the tree shows it:
// - the page range (DlgPageRange) for the document's row dragged with the pointer onto the
//   target at the centre of the page view's page, which asks for the range of pages to place;
// - the same for the first page's thumbnail (the row unfolded by a click on its knob), which
//   asks where to place the one page;
// - the page's properties (DlgPageProperties): a right click on the thumbnail, then Properties.
// Each dialog is the plug-in's own (its type is read), lies whole in the work area, settles, is
// drawn to build/window_images/walk_<case>_<dialog>.png and has every control in reach.
TEST(ShellUI, PageAssemblysTreeDialogsOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (!fptest::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc, const Box& area) {
            const std::string stem = walkImageStem(c);
            auto walkStep = [&](const std::string& key, const std::function<void()>& step) {
                walkStepOpening(out, area, stem, key, step);
            };
            GtkWidget* w = openToolWindow("KRVS:PageAssMenu21");
            out << "window=" << (w != nullptr) << "\n";
            if (!w)
                return;
            wxWindow* top = wxOf(w);
            wxWindow* tree = findOfType(top, "DocsView");
            wxWindow* view = findOfType(top, "PADestView");
            out << "views=" << (tree && view) << "\n";
            if (!tree || !view)
                return;
            auto* viewWidget = static_cast<GtkWidget*>(view->GetHandle());
            pumpUntil([&] { return settledForAFrame(top); }, 20000);
            // The open document's row in the tree (its icon the white in it, the tree's pages
            // folded), and the target at the centre of the page the view shows.
            const fptest::WindowRect treeArea = fptest::rectInTopLevel(tree);
            const Box icon = whiteDrawnIn(top, treeArea);
            const Box page = whiteDrawnIn(top, fptest::rectInTopLevel(view));
            out << "icon=" << boxText(icon) << "\npage=" << boxText(page) << "\n";
            if (icon.width < 4 || page.width < 40)
                return;
            const ScreenPoint target = centreOnScreen(top, page);
            // The document dragged: the range of its pages to place.
            std::string reached, replayed;
            out << "active.page-assembly-page-range=" << activeForInput(w) << "\n";
            walkStep("page-assembly-page-range", [&] {
                reached = dragWithThePointer(tree, viewWidget, centreOnScreen(top, icon), target,
                                             replayed);
            });
            out << "drag.page-assembly-page-range=" << reached << "\n";
            out << "replayed.page-assembly-page-range=" << replayed << "\n";
            // Its pages unfolded by a click on the knob left of its icon (what the row draws
            // there): the first page's thumbnail is then the tree's largest white.
            const Box knob = inkDrawnIn(
                top, {treeArea.x, icon.y, std::max(0, icon.x - 2 - treeArea.x), icon.height});
            out << "knob=" << boxText(knob) << "\n";
            if (knob.width < 1)
                return;
            const ScreenPoint onKnob = centreOnScreen(top, knob);
            out << "active.knob=" << activeForInput(w) << "\n";
            // The pointer goes on out of the tree: resting on the document's row, it would
            // raise the row's tip over the thumbnail below.
            pointerInput({"mousemove", std::to_string(onKnob.x), std::to_string(onKnob.y), "click",
                          "1", "mousemove", std::to_string(target.x), std::to_string(target.y)});
            Box thumb;
            pumpUntil(
                [&] {
                    thumb = whiteDrawnIn(top, treeArea);
                    return thumb.height > 2 * icon.height;
                },
                20000);
            writeDrawnPng(w, stem + "page-assembly-tree.png");
            out << "thumbnail=" << boxText(thumb) << "\n";
            if (thumb.height <= 2 * icon.height)
                return;
            const ScreenPoint onThumb = centreOnScreen(top, thumb);
            // One page dragged: where to place it.
            out << "active.page-assembly-one-page=" << activeForInput(w) << "\n";
            walkStep("page-assembly-one-page", [&] {
                reached = dragWithThePointer(tree, viewWidget, onThumb, target, replayed);
            });
            out << "drag.page-assembly-one-page=" << reached << "\n";
            out << "replayed.page-assembly-one-page=" << replayed << "\n";
            // The page's properties from its context menu.
            out << "active.page-assembly-page-properties=" << activeForInput(w) << "\n";
            walkStep("page-assembly-page-properties", [&] {
                MenuPick item(propertiesLabel(c.language));
                pointerInput({"mousemove", std::to_string(onThumb.x), std::to_string(onThumb.y),
                              "click", "3"});
                pumpUntil([&] { return item.outcome() != "no menu" && loopGoesQuiet(); }, 20000);
                out << "menu.page-assembly-page-properties=" << item.outcome() << "\n";
            });
            closeToolWindow(w);
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        ASSERT_EQ(r["window"], "1") << "Page Assembly did not open";
        ASSERT_EQ(r["views"], "1") << "no documents tree or page view";
        ASSERT_NE(r["thumbnail"], "") << "no page thumbnail (document " << r["icon"] << ", knob "
                                      << r["knob"] << ", page " << r["page"] << ")";
        for (const char* key : {"page-assembly-page-range", "knob", "page-assembly-one-page",
                                "page-assembly-page-properties"})
            EXPECT_EQ(r[std::string("active.") + key], "1") << key << ": the window is not active";
        for (const char* key : {"page-assembly-page-range", "page-assembly-one-page"}) {
            EXPECT_EQ(r[std::string("drag.") + key], "ended") << key;
            // Said, not failed: a step played again is how the walk rides out a loaded machine.
            if (const std::string again = r[std::string("replayed.") + key]; !again.empty())
                std::cout << c.name << " " << key << ": played again: " << again << std::endl;
        }
        EXPECT_EQ(r["menu.page-assembly-page-properties"], "picked");
        expectDialogWalkedWhole(r, "page-assembly-page-range", "DlgPageRange");
        expectDialogWalkedWhole(r, "page-assembly-one-page", "DlgPageRange");
        expectDialogWalkedWhole(r, "page-assembly-page-properties", "DlgPageProperties");
    }
}

namespace {

// Pointer input played by xdotool while the loop runs on; `done` (when given) is set once it
// ended.
void pointerInputMeanwhile(const std::vector<std::string>& steps, bool* done) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    GPid pid = 0;
    if (!g_spawn_async(nullptr, args.data(), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, nullptr)) {
        if (done)
            *done = true;
        return;
    }
    g_child_watch_add(
        pid,
        +[](GPid child, gint, gpointer flag) {
            g_spawn_close_pid(child);
            if (flag)
                *static_cast<bool*>(flag) = true;
        },
        done);
}

// The loop busy for `ms` from 40 ms on, as a press that redraws a large document keeps it: the
// hand's moves meanwhile wait in the queue.
void busyShortlyFor(int ms) {
    static int busyMs = 0;
    busyMs = ms;
    g_timeout_add(
        40,
        +[](gpointer) -> gboolean {
            g_usleep(gulong(busyMs) * 1000);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// What the documents tree's own handlers heard of the pointer (the moves as the tool's handler
// hears them, on the screen) and GTK's drag signals of the gesture.
struct TreeHeard {
    explicit TreeHeard(wxWindow* tree) : tree_(tree) {
        tree_->Bind(wxEVT_MOTION, &TreeHeard::onMotion, this);
        for (const char* name : {"drag-begin", "drag-end"}) {
            const guint signal = g_signal_lookup(name, GTK_TYPE_WIDGET);
            bool* flag = std::string(name) == "drag-begin" ? &begun : &ended;
            hooks_.emplace_back(signal, g_signal_add_emission_hook(
                                            signal, 0,
                                            +[](GSignalInvocationHint*, guint, const GValue*,
                                                gpointer f) {
                                                *static_cast<bool*>(f) = true;
                                                return gboolean(TRUE);
                                            },
                                            flag, nullptr));
        }
    }
    ~TreeHeard() {
        tree_->Unbind(wxEVT_MOTION, &TreeHeard::onMotion, this);
        for (const auto& [signal, id] : hooks_)
            g_signal_remove_emission_hook(signal, id);
    }
    TreeHeard(const TreeHeard&) = delete;
    TreeHeard& operator=(const TreeHeard&) = delete;

    int moves = 0;
    wxPoint last{-1, -1};
    bool begun = false, ended = false;

private:
    void onMotion(wxMouseEvent& e) {
        e.Skip();
        ++moves;
        last = tree_->ClientToScreen(e.GetPosition());
    }
    wxWindow* tree_;
    std::vector<std::pair<guint, gulong>> hooks_;
};

} // namespace

// Page Assembly's documents tree hears where the pointer went while the window was busy (a
// large document's redraw after a press, a loaded machine): GDK handed the tree one move of
// such a run and dropped the rest, the last with it. A quick run of moves over the tree ends
// where the tree last heard the pointer (its rows' tips and highlight follow it); a drag made
// from the document's row at once after the press (16 px with the button held, then the hand
// still) begins (it never did: the tree heard 1 to 4 px of it, below the drag threshold).
TEST(ShellUI, PageAssemblysTreeHearsTheMovesMadeWhileItWasBusy) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (!fptest::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    // The pointer's way does not change with the scale or the language.
    const LaptopCase& c = kLaptopCases[0];
    auto body = [&](std::ostream& out, AVDoc, const Box&) {
        GtkWidget* w = openToolWindow("KRVS:PageAssMenu21");
        wxWindow* top = w ? wxOf(w) : nullptr;
        wxWindow* tree = top ? findOfType(top, "DocsView") : nullptr;
        out << "tree=" << (tree != nullptr) << "\n";
        if (!tree)
            return;
        pumpUntil([&] { return settledForAFrame(top); }, 20000);
        const fptest::WindowRect area = fptest::rectInTopLevel(tree);
        const Box icon = whiteDrawnIn(top, area);
        out << "icon=" << boxText(icon) << "\n";
        if (icon.width < 4)
            return;
        const ScreenPoint from = centreOnScreen(top, icon);
        const ScreenPoint treeEnd = onScreen(top, area.x + area.width, area.y);
        auto rest = [&](const ScreenPoint& p) {
            // From a pixel aside: a jump to where the pointer is makes no move.
            pointerInput({"mousemove", std::to_string(p.x - 1), std::to_string(p.y)});
            pointerInput({"mousemove", std::to_string(p.x), std::to_string(p.y)});
            pumpUntil([] { return loopGoesQuiet(); }, 20000);
        };
        const int kBusyMs = 300;
        // Twenty moves of 2 px along the document's row.
        {
            rest(from);
            TreeHeard heard(tree);
            const int endX = std::min(from.x + 40, treeEnd.x - 4);
            std::vector<std::string> steps;
            for (int i = 1; i <= 20; ++i)
                steps.insert(steps.end(),
                             {"mousemove", std::to_string(from.x + (endX - from.x) * i / 20),
                              std::to_string(from.y), "sleep", "0.005"});
            bool played = false;
            busyShortlyFor(kBusyMs);
            pointerInputMeanwhile(steps, &played);
            pumpUntil([&] { return played; }, 20000);
            pumpUntil([&] { return heard.last.x == endX; }, 5000);
            out << "hover.moves=" << heard.moves << "\n";
            out << "hover.last=" << heard.last.x << "," << heard.last.y << "\n";
            out << "hover.end=" << endX << "," << from.y << "\n";
        }
        // The drag: the button pressed on the row, 16 moves of 1 px.
        {
            rest(from);
            TreeHeard heard(tree);
            std::vector<std::string> steps = {"mousedown", "1", "sleep", "0.02"};
            for (int i = 1; i <= 16; ++i)
                steps.insert(steps.end(), {"mousemove", std::to_string(from.x + i),
                                           std::to_string(from.y), "sleep", "0.005"});
            struct Gesture {
                TreeHeard* heard;
                bool played = false, released = false;
                gint64 deadline = 0;
            } g{&heard};
            busyShortlyFor(kBusyMs);
            pointerInputMeanwhile(steps, &g.played);
            // A drag runs a loop of its own inside the tree's handler: the gesture ends from a
            // timer, once the drag began or plainly will not (the drag cancelled, the button
            // let go).
            g_timeout_add(
                20,
                +[](gpointer data) -> gboolean {
                    auto* g = static_cast<Gesture*>(data);
                    if (!g->played)
                        return G_SOURCE_CONTINUE;
                    const gint64 now = g_get_monotonic_time();
                    if (g->deadline == 0)
                        g->deadline = now + 5 * G_USEC_PER_SEC;
                    if (!g->heard->begun && now < g->deadline)
                        return G_SOURCE_CONTINUE;
                    pointerInputMeanwhile({"key", "Escape", "mouseup", "1"}, &g->released);
                    return G_SOURCE_REMOVE;
                },
                &g);
            pumpUntil([&] { return g.released; }, 30000);
            pumpUntil([&] { return !heard.begun || heard.ended; }, 20000);
            out << "drag.moves=" << heard.moves << "\n";
            out << "drag.heard=" << heard.last.x - from.x << "\n";
            out << "drag.begun=" << heard.begun << "\n";
            out << "drag.ended=" << heard.ended << "\n";
        }
        closeToolWindow(w);
    };
    std::map<std::string, std::string> r;
    Box area;
    ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
    ASSERT_EQ(r["tree"], "1") << "no documents tree";
    ASSERT_NE(r["icon"], "") << "no document's row in the tree";
    EXPECT_EQ(r["hover.last"], r["hover.end"]) << r["hover.moves"] << " moves heard";
    EXPECT_EQ(r["drag.begun"], "1") << r["drag.moves"] << " moves heard, the last "
                                    << r["drag.heard"] << " px from the press";
    EXPECT_EQ(r["drag.begun"], r["drag.ended"]);
}
