// Render oracle of the graphics tests: two content streams on pages of their own, checked with
// qpdf and rendered by mutool and pdftoppm, must give the same pixels apart from edge pixels.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace graphicstest {

// Adds test failures when the renders differ beyond edge pixels (pixels whose 3x3
// neighbourhood in the expected render is not uniform).
void expectSameRender(const std::string& expected, const std::string& actual, double width,
                      double height);

// The same for two pages of one file (fonts and resources of their own), with at most
// `allowed` pixels apart beyond the edges (rotated glyphs meet the renderers' own rounding).
void expectSamePages(const std::filesystem::path& pdf, int pageA, int pageB, int allowed = 0);

// Box of the dark pixels of a page rendered by mutool at 144 dpi (x0, y0, x1, y1 from the top
// left; all -1 for a blank page).
std::array<int, 4> inkBounds(const std::filesystem::path& pdf, int page);

} // namespace graphicstest
