/*
 * Writes stamped lines to one output that the whole process shares, and holds back what exceeds
 * the rate. Opening and writing take the same mutex, so lines from several threads do not mix and
 * the output cannot change in the middle of one. Before any opening, lines go to standard error.
 */
#include "md_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = stderr;
    std::chrono::steady_clock::time_point second;
    int lines = 0;
    long long dropped = 0;
};

LogState& logState() {
    static LogState s;
    return s;
}

constexpr int kLogLinesPerSecond = 50;

void writeStamped(std::FILE* f, const std::string& line) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(f, "%s mdserver: %s\n", stamp, line.c_str());
    std::fflush(f);
}

} // namespace

void mdLogOpen(const std::string& path) {
    LogState& s = logState();
    std::lock_guard<std::mutex> g(s.mutex);
    if (path.empty()) {
        s.file = stderr;
        return;
    }
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        throw std::runtime_error("cannot open the log " + path);
    s.file = f;
}

void mdLog(const std::string& line) {
    LogState& s = logState();
    std::lock_guard<std::mutex> g(s.mutex);
    const auto now = std::chrono::steady_clock::now();
    // The second runs from the first line after the last one ended, not by the wall clock, whose
    // changes do not matter here.
    if (now - s.second >= std::chrono::seconds(1)) {
        s.second = now;
        s.lines = 0;
        if (s.dropped > 0) {
            writeStamped(s.file, std::to_string(s.dropped) + " log lines left out");
            s.dropped = 0;
            // The notice takes one of the 50 places, leaving 49. It waits for the next call of
            // mdLog, as no timer writes it.
            ++s.lines;
        }
    }
    if (s.lines >= kLogLinesPerSecond) {
        ++s.dropped;
        return;
    }
    ++s.lines;
    writeStamped(s.file, line);
}

std::string mdLogQuote(std::string_view text) {
    std::string out = "\"";
    std::size_t n = 0;
    for (unsigned char c : text) {
        // Counts bytes of the input, so escapes, four characters each, can make the result longer
        // than 200.
        if (++n > 200) {
            out += "...";
            break;
        }
        // A line feed becomes \x0a; bytes from 0x80 up pass unchanged.
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
