// A simple font dictionary of the graphics tests, ready for a program to be embedded: WinAnsi
// codes 32 to 126 at a width of 600 (the program's widths replace them) and a descriptor.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/support/font_test_support.h"

namespace graphicstest {

void describeSimpleFont(CosDoc doc, fonttest::FontDict& f);

// A Type 3 font of 1000-unit glyphs whose codes 65, 66, ... name the glyphs in order, each of
// the width; a procedure that is empty text leaves its name without a CharProcs entry.
CosObj type3Font(CosDoc c, double width,
                 const std::vector<std::pair<const char*, std::string>>& glyphs);

} // namespace graphicstest
