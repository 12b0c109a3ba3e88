// The hand-made hostile pages of hostile_pages.py and what every run that reads them says:
// the text after "page 1: " of the refusal (message 200), empty for a page that passes.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fptest {

struct HostilePage {
    const char* file;
    std::string says;
};

inline const std::string kTooDeepText =
    "Number of nested Form XObjects is exceeding the limit of 40";
inline const std::string kLoopText = "The content draws itself in a loop: ";

inline const HostilePage kHostilePages[] = {
    {"self.pdf", kLoopText + "/Fx draws itself"},
    {"abba.pdf", kLoopText + "/A draws itself through /B"},
    {"pattern.pdf", kLoopText + "/P1 draws itself"},
    {"type3.pdf", kLoopText + "the glyph /a of /T3 draws itself"},
    {"smask.pdf", kLoopText + "the soft mask of /G1 draws itself"},
    {"annot.pdf", kLoopText + "the appearance of annotation 1 draws itself"},
    {"deep50.pdf", kTooDeepText},
    {"saves.pdf", "q (limit reached)"},
    {"bomb.pdf", "a content stream decodes to more than 64 MB and more than 50 times its stored "
                 "size (a compression bomb)"},
    {"deep39.pdf", ""},
    {"shared.pdf", ""},
};

// The damaged files of hostile_pages.py ("damaged") and the one verdict every run gives each:
// refused, saying after "The page content could not be read: " the page and the damage; or
// done, the repair said.
struct DamagedPage {
    const char* file;
    std::string says;      // empty: done
    bool repaired = false; // done, with a repair said
};

inline const DamagedPage kDamagedPages[] = {
    {"arrays.pdf", "page 1: [ (an array inside an array)"},
    {"missingcs.pdf", "page 1: ColorSpace Resource /CS0 missing"},
    {"flate.pdf", "page 1: A stream's data is damaged"},
    {"formflate.pdf", "page 1: A stream's data is damaged"},
    {"cut90.pdf", "page 136: A stream's data is damaged"},
    {"xref.pdf", "", true},
    {"cut90small.pdf", "", true},
};

// Writes the hostile pages (or, with damaged, the damaged ones) into dir.
inline RunResult makeHostilePages(const std::filesystem::path& dir, bool damaged = false) {
    std::vector<std::string> argv = {
        python3(), (sourceDir() / "tests/support/hostile_pages.py").string(), dir.string()};
    if (damaged)
        argv.push_back("damaged");
    return runProgram(argv);
}

// Writes the Flate bomb image, imagebomb.pdf, into dir.
inline RunResult makeImageBomb(const std::filesystem::path& dir) {
    return runProgram({python3(), (sourceDir() / "tests/support/hostile_pages.py").string(),
                       dir.string(), "images"});
}

// Both sets in dir, and every file of them with its verdict ("page 1: " before a hostile page's
// text): what every run that reads page content gives.
inline std::vector<DamagedPage> makeEveryHostilePage(const std::filesystem::path& dir) {
    const RunResult hostile = makeHostilePages(dir), damaged = makeHostilePages(dir, true);
    EXPECT_EQ(hostile.exitCode, 0) << hostile.out;
    EXPECT_EQ(damaged.exitCode, 0) << damaged.out;
    std::vector<DamagedPage> all;
    for (const HostilePage& h : kHostilePages)
        all.push_back({h.file, h.says.empty() ? "" : "page 1: " + h.says});
    all.insert(all.end(), std::begin(kDamagedPages), std::end(kDamagedPages));
    return all;
}

// What qpdf reads of a saved file, its stream data as stored (damaged data too) and the
// trailer's /ID left out: equal for a document no run changed.
inline std::string qpdfState(const std::filesystem::path& file) {
    return runProgram({python3(), "-c",
                       "import json, subprocess, sys\n"
                       "r = subprocess.run(['qpdf', '--json=2', '--json-stream-data=inline',\n"
                       "    '--decode-level=none', sys.argv[1]], capture_output=True)\n"
                       "j = json.loads(r.stdout)\n"
                       "for part in j['qpdf']:\n"
                       "    t = part.get('trailer') if isinstance(part, dict) else None\n"
                       "    if t and 'value' in t:\n"
                       "        t['value'].pop('/ID', None)\n"
                       "print(json.dumps(j, sort_keys=True))\n",
                       file.string()})
        .out;
}

// Equal texts, else where they part (a long text would bury the failure).
inline ::testing::AssertionResult sameText(const std::string& before, const std::string& after) {
    if (before == after)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    const size_t from = at > 100 ? at - 100 : 0;
    return ::testing::AssertionFailure()
           << "the texts part at " << at << ": before ..." << before.substr(from, 240)
           << "... after ..." << after.substr(from, 240) << "...";
}

} // namespace fptest
