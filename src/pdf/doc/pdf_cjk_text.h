// One line of CJK text of any characters (PDFTool's line lists cannot hold a code with a zero
// byte, which UCS-2 gives every Latin letter).
#pragma once

#include <cstdint>
#include <string_view>

class FilePath;
class PDFTool;
class SColor;

// Appends text (UTF-16) to the page in the font of script (the language index: 6 Chinese,
// 5 Japanese, 7 Korean) taken from the CJK font file, as PDFTool::addCJKTextToContents does.
bool addCJKTextLine(PDFTool& tool, int32_t page, SColor* ink, int script,
                    const FilePath& fontFile, const double* size, std::u16string_view text,
                    const double* x, const double* y, const double* tint);
