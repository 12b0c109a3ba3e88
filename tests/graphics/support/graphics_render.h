// Render oracle of the graphics tests: two content streams on pages of their own, checked with
// qpdf and rendered by mutool and pdftoppm, must give the same pixels apart from edge pixels.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace graphicstest {

// Adds test failures when the renders differ beyond edge pixels (pixels whose 3x3
// neighbourhood in the expected render is not uniform).
void expectSameRender(const std::string& expected, const std::string& actual, double width,
                      double height);

// The same for two pages of one file (fonts and resources of their own), with at most
// `allowed` pixels apart beyond the edges (rotated glyphs meet the renderers' own rounding).
void expectSamePages(const std::filesystem::path& pdf, int pageA, int pageB, int allowed = 0);

// The pages of a file as one renderer draws them (gray, 144 dpi; 0 mutool, 1 pdftoppm), for
// comparing many pairs, also across files, with one render of each page.
class RenderedPages {
public:
    RenderedPages(const std::filesystem::path& pdf, int pages, int renderer);
    ~RenderedPages();
    RenderedPages(const RenderedPages&) = delete;
    RenderedPages& operator=(const RenderedPages&) = delete;
    // Pixels of `other`'s page b that differ from page a beyond a's edge pixels; -1 when either
    // page did not render or the sizes differ. Pages count from 1.
    int apart(int a, const RenderedPages& other, int b) const;
    int apart(int a, int b) const { return apart(a, *this, b); }
    const char* rendererName() const;

private:
    struct Pages;
    std::unique_ptr<Pages> pages_;
    int renderer_;
};

// Box of the dark pixels of a page rendered by mutool at 144 dpi (x0, y0, x1, y1 from the top
// left; all -1 for a blank page).
std::array<int, 4> inkBounds(const std::filesystem::path& pdf, int page);

} // namespace graphicstest
