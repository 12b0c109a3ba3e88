#include "views/gtk/display_open.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fphost {

bool openToolkitDisplay(const char* who, const char* without) {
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
