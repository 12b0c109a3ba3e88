// The versioning tool's test documents, made in the set-up with ReportLab: leaflets of shared
// CMYK art with the language's text in the spot ink "Text Black" (or in process Black), and
// helpers around them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace verstest {

struct LeafletSpec {
    std::string file;          // name in the folder
    std::string language;      // the text painted in "Text Black"
    int pages = 2;
    double width = 595.276;    // A4
    double height = 841.89;
    bool moved = false;        // the orange box of page 2 moved by 40 pt
    // The text in process Black, overprinting (a second line over the blue box), and a box in
    // the spot ink "Gold" beside the art: a language pair of which only the Black plate differs.
    bool processText = false;
};

// Writes the leaflets into the folder; false when ReportLab failed.
bool makeLeaflets(const std::filesystem::path& folder, const std::vector<LeafletSpec>& leaflets);
// A PDF of one page per ink: a box filled with the named spot ink of the given CMYK alternate
// (name "": a process CMYK box); false on failure.
struct SpotBox {
    std::string name;
    double c, m, y, k;
};
bool makeInkPage(const std::filesystem::path& file, const std::vector<SpotBox>& boxes);

// The image folder of the installed plug-in, as the shell sets it, for the life of the object.
class ToolImages {
public:
    ToolImages();
    ~ToolImages();
    ToolImages(const ToolImages&) = delete;
    ToolImages& operator=(const ToolImages&) = delete;

private:
    std::wstring saved_;
};

fptest::RunResult python(const std::string& script, const std::vector<std::string>& args);

} // namespace verstest
