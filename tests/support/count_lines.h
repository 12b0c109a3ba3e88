// The count lines of a run's messages, as the batch command prints them and as a tool panel's
// message list holds them: "Page N: " where the line names its page, then the count's own words
// ("Colours of page content and forms converted: 2", "3 objects converted. 1 of them an image.",
// "No objects trapped.", "Varnish objects: 25"), times and file names left out, in the run's
// order. A panel run and the batch command over one file give the same list.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fptest {

inline std::vector<std::string> countLines(const std::string& messages) {
    static const std::regex page(R"(Page (\d+): )");
    static const std::regex count(
        R"((Colours of page content and forms converted: \d+)"
        R"(|Shadings converted: \d+)"
        R"(|Colour spaces converted: \d+)"
        R"(|Form-field and annotation appearances converted: \d+)"
        R"(|\d+ objects? converted\. \d+ of them (?:an image|images)\.)"
        R"(|No objects converted)"
        R"(|\d+ objects? trapped)"
        R"(|No objects trapped)"
        R"(|Varnish objects: \d+))");
    std::vector<std::string> out;
    std::istringstream in(messages);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, count))
            continue;
        std::smatch p;
        const std::string on = std::regex_search(line, p, page) ? "Page " + p[1].str() + ": " : "";
        out.push_back(on + m[1].str());
    }
    return out;
}

} // namespace fptest
