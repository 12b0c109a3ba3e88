// A simple font dictionary of the graphics tests, ready for a program to be embedded: WinAnsi
// codes 32 to 126 at a width of 600 (the program's widths replace them) and a descriptor.
#pragma once

#include "pdf/fonts/support/font_test_support.h"

namespace graphicstest {

void describeSimpleFont(CosDoc doc, fonttest::FontDict& f);

} // namespace graphicstest
