// Render oracle of the graphics tests: two content streams on pages of their own, checked with
// qpdf and rendered by mutool and pdftoppm, must give the same pixels apart from edge pixels.
#pragma once

#include <string>

namespace graphicstest {

// Adds test failures when the renders differ beyond edge pixels (pixels whose 3x3
// neighbourhood in the expected render is not uniform).
void expectSameRender(const std::string& expected, const std::string& actual, double width,
                      double height);

} // namespace graphicstest
