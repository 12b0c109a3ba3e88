// The hand-made hostile pages of hostile_pages.py and what every run that reads them says:
// the text after "page 1: " of the refusal (message 200), empty for a page that passes.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fptest {

struct HostilePage {
    const char* file;
    std::string says;
};

inline const std::string kTooDeepText =
    "Number of nested Form XObjects is exceeding the limit of 40";

inline const HostilePage kHostilePages[] = {
    {"self.pdf", kTooDeepText + " (/Fx draws itself)"},
    {"abba.pdf", kTooDeepText + " (/A draws itself through /B)"},
    {"pattern.pdf", kTooDeepText + " (/P1 draws itself)"},
    {"type3.pdf", kTooDeepText + " (the glyph /a of /T3 draws itself)"},
    {"smask.pdf", kTooDeepText + " (the soft mask of /G1 draws itself)"},
    {"annot.pdf", kTooDeepText + " (the appearance of annotation 1 draws itself)"},
    {"deep50.pdf", kTooDeepText},
    {"saves.pdf", "q (limit reached)"},
    {"deep39.pdf", ""},
    {"shared.pdf", ""},
};

// Writes the hostile pages (or, with damaged, the damaged ones) into dir.
inline RunResult makeHostilePages(const std::filesystem::path& dir, bool damaged = false) {
    std::vector<std::string> argv = {
        python3(), (sourceDir() / "tests/support/hostile_pages.py").string(), dir.string()};
    if (damaged)
        argv.push_back("damaged");
    return runProgram(argv);
}

} // namespace fptest
