// The register control tool's test documents (register_docs.py: double-sided pages with trim
// boxes inside their crop boxes, register crosses and a spot ink; a copy with rotated pages; a
// single page) and helpers to open them in the in-process host and save sheet windows.
#pragma once

#include <filesystem>
#include <string>

#include "fpsdk/calls.h"
#include "support/test_support.h"

namespace regtest {

std::filesystem::path scriptPath(const char* name);

struct RegisterDocs {
    RegisterDocs();
    fptest::TempDir dir;
    std::filesystem::path sides = dir / "sides.pdf";
    std::filesystem::path rotated = dir / "rotated.pdf";
    std::filesystem::path single = dir / "single.pdf";
    bool made = false;
};

// The box corners of every page as the fixture made them (points, x1 y1 x2 y2).
inline constexpr double kCrop[4] = {5, 5, 195, 295};
inline constexpr double kFrontTrim[4] = {20, 25, 170, 275};
inline constexpr double kBackTrim[4] = {30, 35, 180, 285};

AVDoc openDoc(const std::filesystem::path& file);
int openDocCount();
// Saves the window's document to the file and closes the window.
void saveAndClose(AVDoc view, const std::filesystem::path& file);
// `mutool trace` of every page, without the line naming the file (the trace holds no dates).
std::string traceOf(const std::filesystem::path& file);

} // namespace regtest
