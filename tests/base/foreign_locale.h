// Switches the process to a German UTF-8 locale (comma as decimal point) for one scope, so
// tests can show that formatting and conversions ignore the process locale. The locale is
// compiled once with localedef into a temporary folder; false when that is impossible.
#pragma once

#include "support/test_support.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fptest {

// The compiled locale is kept in the build folder (shared by the test processes); it is built
// in a fresh folder and renamed into place, so parallel tests never see half of it.
inline bool foreignLocaleAvailable() {
    static int state = -1;
    if (state < 0) {
        state = 0;
        std::filesystem::path root =
            binaryDir().empty() ? std::filesystem::temp_directory_path() : binaryDir();
        const std::filesystem::path dir = root / "test_locales";
        const std::filesystem::path loc = dir / "de_DE.UTF-8";
        std::error_code ec;
        if (!std::filesystem::exists(loc / "LC_NUMERIC", ec)) {
            std::filesystem::create_directories(dir, ec);
            TempDir work;
            if (runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8",
                            (work.path() / "de_DE.UTF-8").string()})
                    .exitCode <= 1)
                std::filesystem::rename(work.path() / "de_DE.UTF-8", loc, ec);
        }
        setenv("LOCPATH", dir.c_str(), 1);
        state = std::setlocale(LC_ALL, "de_DE.UTF-8") ? 1 : 0;
        std::setlocale(LC_ALL, "C");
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
