// Readings of written sheet files by independent tools: pdftotext -bbox words and pdfinfo -box
// media boxes, page by page.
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
// The page order psbook gives a document of that many pages folded in signatures of that many
// (written as a PostScript file of empty pages in folder); 0 for a blank page psbook adds.
std::vector<int> psbookOrder(const std::filesystem::path& folder, int pages, int signature);

} // namespace impotest
