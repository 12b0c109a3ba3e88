// The compare tool's test documents, made in the set-up: document A of four 200 x 200 pt pages
// (ReportLab: RGB, CMYK and spot art, text) and B equal but for a red square moved by 5 mm
// (page 1), a patch of a known Lab distance (page 2), an edited word (page 3, with a spot
// patch) and no page 4;
// a ".ptl" page list beside A; rotated copies of both (pikepdf); and helpers to open them in
// the in-process host.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "support/test_support.h"

namespace cmptest {

struct ComparePair {
    ComparePair();
    fptest::TempDir dir;
    std::filesystem::path a = dir / "A.pdf";
    std::filesystem::path b = dir / "B.pdf";
    std::filesystem::path aRotated = dir / "A_rot.pdf";
    std::filesystem::path bRotated = dir / "B_rot.pdf";
    // The patch colours of page 2 (RGB 0..255) and their Lab distance by transicc.
    int patchA[3] = {51, 153, 102};
    int patchB[3] = {220, 60, 40};
    bool made = false;
};

// The document open in the host (null when it did not open).
AVDoc openInHost(const std::filesystem::path& file);
void closeInHost(AVDoc doc);

// Lab (D50, as transicc's *Lab) of sRGB colours, one per row.
std::vector<std::vector<double>> labOf(const std::vector<std::vector<int>>& rgb);

// The python of the system with the arguments.
fptest::RunResult runPython(const std::string& script, const std::vector<std::string>& args);

} // namespace cmptest
