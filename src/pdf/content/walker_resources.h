// Resource look-ups the colour walkers share: a page's default colour spaces and the pattern
// object of a colour's pattern name.
#pragma once

#include <memory>

#include "pdf/content/pdf_parse.h"

// The page's DefaultCMYK, DefaultRGB and DefaultGray spaces (each reset, then read when
// present).
void readPageDefaultSpaces(PDPage page, std::unique_ptr<PDFCSpace>& cmyk,
                           std::unique_ptr<PDFCSpace>& rgb, std::unique_ptr<PDFCSpace>& gray);
// The pattern object of a name: the innermost level's resources first, then the page's.
CosObj findPatternResource(const PDFParse& parser, ASAtom name);
