#pragma once

#include <cstring>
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

// Pages first to last (from 1) in one pdfinfo run; pdfinfo names only the pages the file has.
inline std::vector<ReaderPage> readerPages(const std::filesystem::path& file, int first = 1,
                                           int last = 99999) {
    const RunResult r = runProgram({"pdfinfo", "-box", "-f", std::to_string(first), "-l",
                                    std::to_string(last), file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<ReaderPage> pages;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string label;
        int at = 0;
        // "Page    1 TrimBox: ..." for a page range.
        if (!(words >> label) || label != "Page" || !(words >> at >> label) || at < first)
            continue;
        if (pages.size() < static_cast<size_t>(at - first + 1))
            pages.resize(static_cast<size_t>(at - first + 1));
        ReaderPage& p = pages[static_cast<size_t>(at - first)];
        std::vector<double> v(4);
        if (label == "rot:")
            words >> p.rotate;
        else if (label.size() > 4 && label.compare(label.size() - 4, 4, "Box:") == 0 &&
                 words >> v[0] >> v[1] >> v[2] >> v[3])
            p.boxes[label.substr(0, label.size() - 1)] = v;
    }
    return pages;
}

inline ReaderPage readerPage(const std::filesystem::path& file, int page) {
    std::vector<ReaderPage> pages = readerPages(file, page, page);
    return pages.empty() ? ReaderPage() : pages.front();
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

// Sets entries of page (from 1) of the file in place as another producer writes them (pikepdf):
// a box by name with four numbers, "Rotate" with one.
inline void writePageEntries(const std::filesystem::path& file, int page,
                             const std::map<std::string, std::vector<double>>& entries) {
    static const char* const script = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
page = pdf.pages[int(sys.argv[2]) - 1].obj
for entry in sys.argv[3:]:
    key, values = entry.split('=')
    numbers = [float(v) for v in values.split(',')]
    page[pikepdf.Name('/' + key)] = int(numbers[0]) if key == 'Rotate' else pikepdf.Array(numbers)
pdf.save(sys.argv[1])
)";
    std::vector<std::string> argv{python3(), "-c", script, file.string(), std::to_string(page)};
    for (const auto& [key, values] : entries) {
        std::ostringstream entry;
        entry << key << "=";
        for (size_t i = 0; i < values.size(); ++i)
            entry << (i ? "," : "") << values[i];
        argv.push_back(entry.str());
    }
    const RunResult r = runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// Where pdftotext -bbox finds the first word of page (from 1) that is the given text: xMin yMin
// xMax yMax from the shown page's top left corner; empty when there is none.
inline std::vector<double> readerWordBox(const std::filesystem::path& file, int page,
                                         const std::string& word) {
    const std::string n = std::to_string(page);
    const RunResult r = runProgram({"pdftotext", "-bbox", "-f", n, "-l", n, file.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string tail = ">" + word + "</word>";
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<word ") == std::string::npos || line.find(tail) == std::string::npos)
            continue;
        std::vector<double> box;
        for (const char* key : {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""}) {
            const size_t at = line.find(key);
            if (at == std::string::npos)
                break;
            box.push_back(std::stod(line.substr(at + std::strlen(key))));
        }
        if (box.size() == 4)
            return box;
    }
    return {};
}

} // namespace fptest
