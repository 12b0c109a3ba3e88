// Switches the process to a German UTF-8 locale (comma as decimal point) for one scope, so
// tests can show that formatting and conversions ignore the process locale. The locale is
// compiled once with localedef into a temporary folder; false when that is impossible.
#pragma once

#include "support/test_support.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace fptest {

inline bool foreignLocaleAvailable() {
    static int state = -1;
    if (state < 0) {
        static TempDir dir;
        state = 0;
        if (runProgram(
                {"localedef", "-i", "de_DE", "-f", "UTF-8", (dir.path() / "de_DE.UTF-8").string()})
                .exitCode <= 1) {
            setenv("LOCPATH", dir.path().c_str(), 1);
            const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
            state = old ? 1 : 0;
            std::setlocale(LC_ALL, "C");
        }
    }
    return state == 1;
}

class ForeignLocale {
public:
    ForeignLocale() : active_(foreignLocaleAvailable() && std::setlocale(LC_ALL, "de_DE.UTF-8")) {}
    ~ForeignLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return active_; }

private:
    bool active_;
};

} // namespace fptest
