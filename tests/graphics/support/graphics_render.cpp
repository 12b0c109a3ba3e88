/*
 * Compares PDF pages by their pixels. An external renderer writes a page as a binary gray PGM,
 * readPgm loads it into a Gray, and differences counts the pixels that disagree away from edges.
 * expectSameRender first builds two PDFs from content streams, while expectSamePages and inkBounds
 * draw pages of an existing file, and RenderedPages keeps its renders in memory for repeated
 * comparison. Sizes have to be found equal before differences is called, and the reference image
 * goes first.
 */
#include "graphics/support/graphics_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pdf/content/support/content_page.h"
#include "support/test_support.h"

namespace graphicstest {

namespace {

struct Gray {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

Gray readPgm(const std::string& data) {
    Gray g;
    int maxval = 0, consumed = 0;
    if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &maxval, &consumed) != 3)
        return g;
    // The %n count ends after the maximum value, and a single whitespace byte separates it from
    // the pixels. For "P5 2 2 255" and a newline, consumed is 10 and the pixels start at 11.
    const size_t start = size_t(consumed) + 1;
    // Truncated data gives an empty Gray, whose width of 0 callers take as no render.
    if (data.size() < start + size_t(g.w) * size_t(g.h))
        return Gray{};
    g.px.assign(data.begin() + long(start), data.begin() + long(start) + long(g.w) * g.h);
    return g;
}

// Pixels of b that differ from a by more than a quarter of the range away from a's edges.
int differences(const Gray& a, const Gray& b) {
    // Both images are indexed with a's width and height, so b must have the same size. Edges are
    // looked for in a alone, so the order of arguments matters: a line present only in b, on a
    // blank part of a, is counted in full.
    int bad = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const int va = a.px[size_t(y * a.w + x)], vb = b.px[size_t(y * a.w + x)];
            // A gap of 64 still passes and 65 does not. If a is 0 and b is 100, the pixel counts
            // when a's neighbours are 0 too, but not when one of them is 255.
            if (std::abs(va - vb) <= 64)
                continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // Neighbours outside the image are skipped, so a corner pixel is judged by its
                    // three real neighbours.
                    if (xx < 0 || yy < 0 || xx >= a.w || yy >= a.h)
                        continue;
                    edge = std::abs(int(a.px[size_t(yy * a.w + xx)]) - va) > 64;
                }
            bad += !edge;
        }
    return bad;
}

// Page `page` of the file rendered in gray at 144 dpi by mutool (0) or pdftoppm (1).
Gray renderPage(const std::string& file, int page, int renderer, const std::string& out) {
    fptest::RunResult run;
    std::string pgm;
    const std::string p = std::to_string(page);
    if (renderer == 0) {
        run = fptest::runProgram(
            {"mutool", "draw", "-q", "-r", "144", "-c", "gray", "-o", out + ".pgm", file, p});
        pgm = out + ".pgm";
    } else {
        // pdftoppm takes a file name prefix, and -singlefile makes it append just the extension
        // without a page number; mutool is given the full name.
        run = fptest::runProgram(
            {"pdftoppm", "-r", "144", "-gray", "-f", p, "-l", p, "-singlefile", file, out});
        pgm = out + ".pgm";
    }
    EXPECT_EQ(run.exitCode, 0) << run.out;
    return readPgm(fptest::readFile(pgm));
}

} // namespace

// Defined here so that the header does not need Gray.
struct RenderedPages::Pages {
    std::vector<Gray> page;
};

RenderedPages::RenderedPages(const std::filesystem::path& pdf, int pages, int renderer)
    : pages_(std::make_unique<Pages>()), renderer_(renderer) {
    fptest::TempDir dir;
    // A page that fails to render still takes its place, so page i stays at index i - 1, as apart
    // expects.
    for (int i = 1; i <= pages; ++i)
        pages_->page.push_back(
            renderPage(pdf.string(), i, renderer, (dir / ("p" + std::to_string(i))).string()));
}

// Defaulted here because unique_ptr can delete Pages only where the type is complete.
RenderedPages::~RenderedPages() = default;

int RenderedPages::apart(int a, const RenderedPages& other, int b) const {
    if (a < 1 || b < 1 || a > int(pages_->page.size()) || b > int(other.pages_->page.size()))
        return -1;
    const Gray& ga = pages_->page[size_t(a - 1)];
    const Gray& gb = other.pages_->page[size_t(b - 1)];
    // Keeps "cannot compare" (-1) distinct from "no difference" (0), and guards the shared
    // indexing in differences.
    if (ga.w == 0 || ga.w != gb.w || ga.h != gb.h)
        return -1;
    return differences(ga, gb);
}

const char* RenderedPages::rendererName() const {
    return renderer_ == 0 ? "mutool" : "pdftoppm";
}

void expectSamePages(const std::filesystem::path& pdf, int pageA, int pageB, int allowed) {
    fptest::TempDir dir;
    for (int r = 0; r < 2; ++r) {
        const Gray a =
            renderPage(pdf.string(), pageA, r, (dir / ("a" + std::to_string(r))).string());
        const Gray b =
            renderPage(pdf.string(), pageB, r, (dir / ("b" + std::to_string(r))).string());
        // These assertions leave the function, so a failed or differently sized render with mutool
        // means pdftoppm is not tried.
        ASSERT_GT(a.w, 0);
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        EXPECT_LE(differences(a, b), allowed)
            << (r == 0 ? "mutool" : "pdftoppm") << " pages " << pageA << " and " << pageB;
    }
}

std::array<int, 4> inkBounds(const std::filesystem::path& pdf, int page) {
    fptest::TempDir dir;
    const Gray g = renderPage(pdf.string(), page, 0, (dir / "ink").string());
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            // Values up to 128 count as ink.
            if (g.px[size_t(y * g.w + x)] > 128)
                continue;
            // The first dark pixel sets both corners, since a minimum against -1 would stay at -1.
            // Corners are inclusive: a single pixel at (5, 7) gives 5, 7, 5, 7, so the width is x1
            // - x0 + 1.
            if (box[0] < 0) {
                box = {x, y, x, y};
            } else {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
        }
    return box;
}

void expectSameRender(const std::string& expected, const std::string& actual, double width,
                      double height) {
    fptest::TempDir dir;
    char box[100];
    std::snprintf(box, sizeof box, "0 0 %g %g", width, height);
    const std::string files[2] = {(dir / "expected.pdf").string(), (dir / "actual.pdf").string()};
    for (int i = 0; i < 2; ++i) {
        contenttest::ContentPage page(i == 0 ? expected : actual);
        // The page size is in points, and at 144 dpi each point becomes two pixels: a width of 200
        // renders 400 pixels wide.
        CosDictPut(page.pageObj(), ASAtomFromString("MediaBox"), page.numbers(box));
        page.save(files[i]);
        const std::string check = costest::qpdfCheck(files[i]);
        EXPECT_EQ(check, "") << files[i];
    }
    struct Renderer {
        const char* name;
        std::vector<std::string> argv;
        std::string out;
    };
    for (int r = 0; r < 2; ++r) {
        Gray g[2];
        for (int i = 0; i < 2; ++i) {
            const std::string out =
                (dir / ("r" + std::to_string(r) + "_" + std::to_string(i))).string();
            fptest::RunResult run;
            std::string pgm;
            if (r == 0) {
                run = fptest::runProgram({"mutool", "draw", "-q", "-r", "144", "-c", "gray", "-o",
                                          out + ".pgm", files[i], "1"});
                pgm = out + ".pgm";
            } else {
                run = fptest::runProgram({"pdftoppm", "-r", "144", "-gray", files[i], out});
                // Without -singlefile, pdftoppm appends the page number to the prefix.
                pgm = out + "-1.pgm";
            }
            ASSERT_EQ(run.exitCode, 0) << run.out;
            g[i] = readPgm(fptest::readFile(pgm));
            ASSERT_GT(g[i].w, 0) << pgm;
        }
        ASSERT_EQ(g[0].w, g[1].w);
        ASSERT_EQ(g[0].h, g[1].h);
        // The expected render is passed first, so its edges decide which pixels are forgiven.
        EXPECT_EQ(differences(g[0], g[1]), 0) << (r == 0 ? "mutool" : "pdftoppm");
    }
}

} // namespace graphicstest
