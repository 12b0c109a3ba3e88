// Readings of written sheet files by independent tools: pdftotext -bbox words, pdfinfo -box
// media boxes and mutool trace's painted paths, page by page, and the pages they are read over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace impotest {

// A word of pdftotext -bbox: its text, the centre of its box and the box, y measured from the
// top.
struct Word {
    std::string text;
    double x, y;
    double box[4] = {0, 0, 0, 0};
};
std::vector<std::vector<Word>> wordsPerPage(const std::filesystem::path& pdf);
std::vector<std::vector<double>> mediaBoxes(const std::filesystem::path& pdf);
// pdftotext's text of one page (1-based), words separated by blanks.
std::string pageText(const std::filesystem::path& pdf, int page);
// A rectangle in points, y from the top of the sheet as pdftotext gives it.
struct Rect {
    double x1, y1, x2, y2;
};
// What support/sheet_ink.py reads from one sheet page (1-based): the sheet's size, the green
// trims of the content pages as far as their clips let them show (mutool trace), every other
// painted path, and the ink pixels of marks inside and outside the trims (mutool draw).
struct SheetInk {
    double width = 0, height = 0;
    std::vector<Rect> trims, marks;
    long inkInside = -1, inkOutside = -1;
};
SheetInk readInk(const std::filesystem::path& pdf, int page);
// The dark pixels (grey below half) mutool draw renders at 72 dpi inside r on one sheet page
// (1-based): what of a text pdftotext finds there its clips let print.
long darkPixelsIn(const std::filesystem::path& pdf, int page, const Rect& r);
// The page order psbook gives a document of that many pages folded in signatures of that many
// (written as a PostScript file of empty pages in folder); 0 for a blank page psbook adds.
std::vector<int> psbookOrder(const std::filesystem::path& folder, int pages, int signature);

} // namespace impotest
