#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fptest {

// A page box as pdfinfo -box shows it (page from 1): x0 y0 x1 y1, cut to the media as readers
// cut it; four zeros when pdfinfo does not name it.
inline std::vector<double> readerPageBox(const std::filesystem::path& file, int page,
                                         const std::string& box) {
    const std::string n = std::to_string(page);
    const RunResult r = runProgram({"pdfinfo", "-box", "-f", n, "-l", n, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        // "Page    1 TrimBox: ..." for a page range, "TrimBox: ..." for a single page.
        if (label == "Page") {
            int at = 0;
            words >> at >> label;
        }
        std::vector<double> v(4);
        if (label == box + ":" && words >> v[0] >> v[1] >> v[2] >> v[3])
            return v;
    }
    ADD_FAILURE() << "pdfinfo names no " << box << " on page " << page << ":\n" << r.out;
    return std::vector<double>(4, 0.0);
}

} // namespace fptest
