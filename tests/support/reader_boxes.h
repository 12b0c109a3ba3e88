#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fptest {

// What pdfinfo -box reads of a page (from 1): its boxes by name ("MediaBox" ... "ArtBox"), x0 y0 x1
// y1 cut to the media as readers cut them, and its rotation (-1 when pdfinfo names none).
struct ReaderPage {
    std::map<std::string, std::vector<double>> boxes;
    int rotate = -1;
};

inline ReaderPage readerPage(const std::filesystem::path& file, int page) {
    const std::string n = std::to_string(page);
    const RunResult r = runProgram({"pdfinfo", "-box", "-f", n, "-l", n, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ReaderPage p;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        // "Page    1 TrimBox: ..." for a page range.
        if (label == "Page") {
            int at = 0;
            words >> at >> label;
        }
        std::vector<double> v(4);
        if (label == "rot:")
            words >> p.rotate;
        else if (label.size() > 4 && label.compare(label.size() - 4, 4, "Box:") == 0 &&
                 words >> v[0] >> v[1] >> v[2] >> v[3])
            p.boxes[label.substr(0, label.size() - 1)] = v;
    }
    return p;
}

// One box of that page; four zeros when pdfinfo does not name it.
inline std::vector<double> readerPageBox(const std::filesystem::path& file, int page,
                                         const std::string& box) {
    const ReaderPage p = readerPage(file, page);
    if (const auto found = p.boxes.find(box); found != p.boxes.end())
        return found->second;
    ADD_FAILURE() << "pdfinfo names no " << box << " on page " << page << " of " << file;
    return std::vector<double>(4, 0.0);
}

} // namespace fptest
