#include "views/gtk/display_open.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fphost {

namespace {

// Plug-ins' toolkits start inside the host's GTK: wxWidgets asks GTK as it starts to leave the
// locale alone, which only a program that has not opened GTK yet can ask, and GTK warns on
// every start. The host has set the locale itself by then, so what was asked holds already:
// that one warning is dropped, every other message written as GLib writes it.
GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count,
                          gpointer data) {
    if (level & G_LOG_LEVEL_WARNING) {
        const char* domain = nullptr;
        const char* message = nullptr;
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
                domain = static_cast<const char*>(fields[i].value);
            else if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
                message = static_cast<const char*>(fields[i].value);
        }
        if (domain && message && std::strcmp(domain, "Gtk") == 0 &&
            g_str_has_prefix(message, "gtk_disable_setlocale()"))
            return G_LOG_WRITER_HANDLED;
    }
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

bool openToolkitDisplay(const char* who, const char* without) {
    // GLib takes a writer once per process, before the first message.
    static const bool writerSet = [] {
        g_log_set_writer_func(&writeLog, nullptr, nullptr);
        return true;
    }();
    (void)writerSet;
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
    int tries = 0;
    int why = 0; // the last failure's error
    bool started = false;
    for (;;) {
        errno = 0;
        started = gtk_init_check(nullptr, nullptr);
        ++tries;
        if (started)
            break;
        why = errno;
        if (g_get_monotonic_time() >= until)
            break;
        g_usleep(20 * 1000);
    }
    // The toolkit says nothing when the display will not open (the X library reports only a
    // server's refusal): the connection's error is the likeliest why.
    const char* display = std::getenv("DISPLAY");
    if (!started)
        std::fprintf(stderr,
                     "%s: the window toolkit did not start: cannot open the display \"%s\" "
                     "(%d tries)%s%s; %s\n",
                     who, display ? display : "", tries, why ? ": " : "",
                     why ? std::strerror(why) : "", without);
    else if (tries > 1)
        std::fprintf(stderr, "%s: the display \"%s\" opened at try %d (%s before)\n", who,
                     display ? display : "", tries, why ? std::strerror(why) : "no error given");
    std::fflush(stderr);
    return started;
}

} // namespace fphost
