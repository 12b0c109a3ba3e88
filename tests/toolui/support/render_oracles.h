// Oracles of the page-rendering tests: pages made by independent producers, the host's own
// render at a matrix, mutool's render, pixel comparison, the document's state as qpdf reads it,
// and a host render that fails on demand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fpsdk/calls.h"

namespace rendertest {

// The folder of the pages of support/render_pages.py, made once per test program.
const std::filesystem::path& pageFolder();
std::filesystem::path pageFile(const char* name);

// Opens a file in the host (null when it cannot); the caller closes it.
PDDoc openDocument(const std::filesystem::path& file);

// 0xRRGGBB pixels, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Turned a quarter clockwise (as a viewer shows a page of /Rotate 90).
    Picture turnedClockwise() const;
};

// The host's own render (PDPageDrawContentsToMemory) of a page's crop box at zoom (pixels per
// point) on white, its /Rotate left aside; the picture is empty when the host fails.
Picture hostRender(PDDoc doc, int pageIndex, double zoom);
// mutool's render of a page (1-based) at 72 x zoom dpi, its /Rotate applied.
Picture mutoolRender(const std::filesystem::path& file, int page, double zoom);
// The page's crop box x0, y0, x1, y1 in points.
void cropBox(PDDoc doc, int pageIndex, double box[4]);

struct Difference {
    double mean = 0;     // mean absolute difference per channel
    double farShare = 0; // share of pixels with a channel differing more than the limit
    std::string text() const;
};
// Sizes must agree (else mean and share are 1e9).
Difference compare(const Picture& a, const Picture& b, int limit);

// The document saved as a copy and read by qpdf --json (the trailer's /ID left out, as every
// save writes a new one), with its needs-saving flag.
std::string documentState(PDDoc doc, const std::filesystem::path& folder);
bool needsSave(PDDoc doc);
// Equal states, else where they part.
::testing::AssertionResult sameState(const std::string& before, const std::string& after);

// While it lives, the host's page render raises a host error (throw) or answers the failure
// code (-2) instead of drawing.
class FailingHostRender {
public:
    explicit FailingHostRender(bool raise);
    ~FailingHostRender();
    FailingHostRender(const FailingHostRender&) = delete;
    FailingHostRender& operator=(const FailingHostRender&) = delete;
    // Calls that reached the failing render.
    static int calls();

private:
    HFT saved_;
};

} // namespace rendertest
