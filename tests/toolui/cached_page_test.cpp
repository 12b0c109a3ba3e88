/*
 * Renders pages through CachedPage and holds the pixels against the host's own render and against
 * mutool's render of the same or of a changed file. A ToolDoc opens the document and its tool, a
 * Request turns a crop box and zoom into size, rectangle and matrix, update() passes both to the
 * cache, and pixels() turns the result into a Picture for comparison. The bool from update tells a
 * render (true) from an answer out of the cache (false), which the tolerance test relies on. Most
 * tests also take the document's state before and after, since a render may change the document
 * only for its own duration.
 */
#include "toolui/cached_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "jobticket/support/trace_capture.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/support/render_oracles.h"
#include "view/gev_bitmap.h"

namespace fs = std::filesystem;
using rendertest::Picture;

namespace {

// A document opened in the host with a tool over it.
struct ToolDoc {
    // Members are destroyed in reverse order, so the directory and info, both given to the tool,
    // have to be declared ahead of it to outlive it.
    fptest::TempDir dir;
    AnyInfo info;
    PDDoc doc;
    std::unique_ptr<PDFTool> tool;
    explicit ToolDoc(const fs::path& file) : doc(rendertest::openDocument(file)) {
        // A document that did not open leaves the tool null as well; the tests assert on doc
        // before they call update, which passes the tool on.
        if (doc)
            tool = std::make_unique<PDFTool>(doc, FilePath(dir.path().c_str()), &info, nullptr,
                                             nullptr, FilePath());
    }
    ~ToolDoc() {
        // The tool was built on the open document, so it has to go before the document is closed;
        // left to the member's own destruction it would go after PDDocClose.
        tool.reset();
        if (doc)
            PDDocClose(doc);
    }
};

// A request for the crop box at a zoom: the matrix puts the box's lower left at pixel (0, 0).
struct Request {
    int width = 0, height = 0;
    ASFixedRect rect{};
    ASFixedMatrix matrix{};
    // Sizes are rounded to the nearest pixel: a box 200 by 260 at zoom 1.5 asks for 300 by 390,
    // and a width of 100.5 pixels becomes 101.
    Request(PDDoc doc, int pageIndex, double zoom) {
        double box[4];
        rendertest::cropBox(doc, pageIndex, box);
        width = int((box[2] - box[0]) * zoom + 0.5);
        height = int((box[3] - box[1]) * zoom + 0.5);
        // Converts to 16.16 fixed point. The cast cuts towards zero, so half a unit is added away
        // from zero first: 1.5 gives 98304, and -0.9 gives -58982.4 - 0.5, cut to -58982.
        auto fx = [](double v) { return ASFixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
        // The box runs left, bottom, right, top while the rectangle wants left, top, right,
        // bottom, hence the indexes 0, 3, 2, 1.
        rect = {fx(box[0]), fx(box[3]), fx(box[2]), fx(box[1])};
        // The offsets are scaled too, since they apply after the zoom: with a left edge of 10 at
        // zoom 2, x = 10 maps to 10 * 2 - 20 = 0.
        matrix = {fx(zoom), 0, 0, fx(zoom), fx(-box[0] * zoom), fx(-box[1] * zoom)};
    }
};

// The cache's pixel copy (rows bottom first) as a picture (top first).
Picture pixels(CachedPage& page, int width, int height) {
    // With no pixels in the cache the picture stays empty, with width and height 0.
    Picture p;
    const uint8_t* rgb = page.GetRGBData();
    if (!rgb)
        return p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Source rows are packed at three bytes a pixel with no padding. In a picture 200 wide
            // and 260 high, y = 0 reads row 259, and y = 259 with x = 5 reads byte 15.
            const uint8_t* q = rgb + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
            p.pixels[size_t(y) * size_t(width) + size_t(x)] =
                (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2];
        }
    return p;
}

// The defaults ask for the plain page: no colour table, paper or overlay, and the output intent
// hidden. A paper, where given, is three components.
bool update(CachedPage& cache, ToolDoc& d, int pageIndex, const Request& r,
            SColTable* colors = nullptr, const double* paper = nullptr, PDFTool* overlay = nullptr,
            int overlayPage = 0, double dx = 0, double dy = 0, double scale = 1,
            CachedPage::PDFXInfo pdfxInfo = CachedPage::PDFXInfo::Hidden) {
    // The parameter order differs from the wrapper's: pdfxInfo comes before the paper here but
    // last in the wrapper.
    return cache.update(d.tool.get(), pageIndex, r.width, r.height, r.rect, r.matrix, colors,
                        pdfxInfo, paper, overlay, overlayPage, dx, dy, scale);
}

// A copy changed by support/render_copies.py.
fs::path changedCopy(const fs::path& dir, const std::vector<std::string>& args) {
    // The first argument is both the operation and the name of the result, so two copies made with
    // the same operation in one directory would overwrite each other. For "paper" the script gets
    // the operation, the full path of the source page, dir/paper.pdf and then the remaining
    // arguments unchanged.
    const fs::path out = dir / (args[0] + ".pdf");
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/toolui/support/render_copies.py").string(),
        args[0], rendertest::pageFile(args[1].c_str()).string(), out.string()};
    // Needs at least two arguments, the operation and the source file; with fewer, begin() + 2
    // would lie past the end.
    argv.insert(argv.end(), args.begin() + 2, args.end());
    const fptest::RunResult r = fptest::runProgram(argv);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    // After a failed run the path is still returned and the caller goes on with it.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

} // namespace

// The render gives the host's own pixels at the request's matrix and mutool's within a looser
// tolerance; the document and its needs-saving flag stay as they were.
TEST(CachedPage, RendersTheHostsPixelsAndLeavesTheDocument) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* file;
        int pageIndex;
        double zoom;
    };
    for (const Case& c : {Case{"cairo_mix.pdf", 0, 1.0}, Case{"rl_spots.pdf", 0, 1.5},
                          Case{"rl_spots.pdf", 2, 1.0}, Case{"gs_shade.pdf", 0, 2.0}}) {
        SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.pageIndex));
        ToolDoc d(rendertest::pageFile(c.file));
        ASSERT_NE(d.doc, nullptr);
        // The state is taken before the first render, so that whatever the render leaves behind
        // shows up as a difference.
        const std::string before = rendertest::documentState(d.doc, d.dir.path());
        const Request r(d.doc, c.pageIndex, c.zoom);
        CachedPage cache;
        EXPECT_TRUE(update(cache, d, c.pageIndex, r));
        const Picture drawn = pixels(cache, r.width, r.height);
        const rendertest::Difference own =
            rendertest::compare(drawn, rendertest::hostRender(d.doc, c.pageIndex, c.zoom), 24);
        EXPECT_LT(own.mean, 0.5) << own.text();
        // mutool counts pages from 1 and the host from 0, hence the + 1. Two renderers do not
        // agree pixel for pixel, so the mean may reach 6 here against 0.5 for the host's own
        // picture.
        const rendertest::Difference other = rendertest::compare(
            drawn, rendertest::mutoolRender(rendertest::pageFile(c.file), c.pageIndex + 1, c.zoom),
            64);
        EXPECT_LT(other.mean, 6.0) << other.text();
        EXPECT_LT(other.farShare, 0.03) << other.text();
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, d.dir.path())));
        EXPECT_FALSE(rendertest::needsSave(d.doc));
    }
}

// Requests within 66 fixed units of the linear part and 655 of the offsets and the rectangle
// are served from the cache.
TEST(CachedPage, CurrencyTolerances) {
    WINDOWTEST_NEED_HOST();
    ToolDoc d(rendertest::pageFile("cairo_mix.pdf"));
    ASSERT_NE(d.doc, nullptr);
    const Request base(d.doc, 0, 1.0);
    struct Case {
        const char* what;
        void (*change)(Request&);
        bool renders;
    };
    // The changes are in 1/65536 units and lie on both sides of the limits: 66 is about a
    // thousandth and 655 about a hundredth. So a + 60 is still served and d + 70 renders, h + 50
    // is served and h + 700 renders. The pixel size has no tolerance at all.
    const Case cases[] = {
        {"same", [](Request&) {}, false},
        {"h + 50", [](Request& r) { r.matrix.h += 50; }, false},
        {"h + 700", [](Request& r) { r.matrix.h += 700; }, true},
        {"a + 60", [](Request& r) { r.matrix.a += 60; }, false},
        {"d + 70", [](Request& r) { r.matrix.d += 70; }, true},
        {"rect left + 600", [](Request& r) { r.rect.left += 600; }, false},
        {"rect top + 700", [](Request& r) { r.rect.top += 700; }, true},
        {"one pixel wider", [](Request& r) { ++r.width; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new cache for each case, so that the change is measured against the base request and
        // not against the previous case's.
        CachedPage cache;
        ASSERT_TRUE(update(cache, d, 0, base));
        Request changed = base;
        c.change(changed);
        // Built after the first render, so only the second request can be counted. The counted
        // render fails, but update answers true for a failed render too, so the expected answer is
        // the same as for a good one.
        rendertest::FailingHostRender counting(false);
        EXPECT_EQ(update(cache, d, 0, changed), c.renders);
        EXPECT_EQ(rendertest::FailingHostRender::calls(), c.renders ? 1 : 0);
    }
    // The same request twice with the host's real render in place: the first one renders, the
    // second is served.
    CachedPage other;
    ASSERT_TRUE(update(other, d, 0, base));
    EXPECT_FALSE(update(other, d, 0, base));
    // A cache that was never updated has no pixels to give.
    CachedPage empty;
    EXPECT_EQ(empty.GetRGBData(), nullptr);
}

// Paper colour, hidden inks and an overlay page show what mutool draws of a copy changed the
// same way; the page's /Contents and /Resources are exactly as before.
TEST(CachedPage, PaperHiddenInksAndOverlayShowTheChangedCopy) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const double paper[3] = {1.0, 0.9, 0.6};
    {
        SCOPED_TRACE("paper");
        ToolDoc d(rendertest::pageFile("cairo_mix.pdf"));
        ASSERT_NE(d.doc, nullptr);
        const std::string before = rendertest::documentState(d.doc, d.dir.path());
        const Request r(d.doc, 0, 1.0);
        CachedPage cache;
        ASSERT_TRUE(update(cache, d, 0, r, nullptr, paper));
        // The copy gets the same three components as the paper array, so both pictures show the
        // page on the same ground.
        const fs::path copy =
            changedCopy(dir.path(), {"paper", "cairo_mix.pdf", "0", "1", "0.9", "0.6"});
        const rendertest::Difference diff = rendertest::compare(
            pixels(cache, r.width, r.height), rendertest::mutoolRender(copy, 1, 1.0), 64);
        EXPECT_LT(diff.mean, 6.0) << diff.text();
        EXPECT_LT(diff.farShare, 0.03) << diff.text();
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, d.dir.path())));
        EXPECT_FALSE(rendertest::needsSave(d.doc));
    }
    {
        SCOPED_TRACE("hidden ink");
        ToolDoc d(rendertest::pageFile("rl_spots.pdf"));
        ASSERT_NE(d.doc, nullptr);
        // Set before the state is taken. The other blocks check that a clear flag stays clear;
        // this one checks that a set flag is not cleared when the page is put back.
        PDDocSetFlags(d.doc, PDDocNeedsSave);
        const std::string before = rendertest::documentState(d.doc, d.dir.path());
        const Request r(d.doc, 0, 1.0);
        SColTable inks;
        const double orange[4] = {0, 0.8, 0.9, 0};
        auto ink = std::make_unique<SColor>("Signal Orange", 0, 4, orange, 0.0);
        // The ignore output is what hides the ink; its CMYK values play no part in the expected
        // picture, which comes from a copy without the ink.
        ink->setOutput(kOutputIgnore);
        inks.add(std::move(ink));
        CachedPage cache;
        ASSERT_TRUE(update(cache, d, 0, r, &inks));
        const Picture drawn = pixels(cache, r.width, r.height);
        const fs::path copy =
            changedCopy(dir.path(), {"hide", "rl_spots.pdf", "0", "Signal Orange"});
        const rendertest::Difference diff =
            rendertest::compare(drawn, rendertest::mutoolRender(copy, 1, 1.0), 64);
        EXPECT_LT(diff.mean, 6.0) << diff.text();
        EXPECT_LT(diff.farShare, 0.03) << diff.text();
        // Where only the spot ink was, the page is white now; the cyan fill still shows.
        EXPECT_EQ(drawn.at(250, 260 - 150), 0xFFFFFFu);
        // Picture rows count from the top: in a picture 260 high, a spot 40 above the bottom is on
        // row 260 - 40 = 220, and the one 150 above it on row 110.
        EXPECT_NE(drawn.at(40, 260 - 40), 0xFFFFFFu);
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, d.dir.path())));
        EXPECT_TRUE(rendertest::needsSave(d.doc));
    }
    {
        SCOPED_TRACE("inks printed as they are");
        ToolDoc d(rendertest::pageFile("rl_spots.pdf"));
        ASSERT_NE(d.doc, nullptr);
        const std::string before = rendertest::documentState(d.doc, d.dir.path());
        const Request r(d.doc, 0, 1.0);
        SColTable inks;
        const double orange[4] = {0, 0.8, 0.9, 0};
        auto spot = std::make_unique<SColor>("Signal Orange", 0, 4, orange, 0.0);
        spot->setOutput(kOutputSeparate);
        inks.add(std::move(spot));
        // Cyan carries the orange values here, so a render that recoloured inks from the table
        // would not match the plain one. Neither output hides an ink, so the two pictures have to
        // be identical, with a mean of exactly 0.
        auto process = std::make_unique<SColor>("Cyan", 0, 4, orange, 0.0);
        process->setOutput(kOutputProcess);
        inks.add(std::move(process));
        // Two caches, so that both pictures come from a render of their own and neither can be
        // served from the other's.
        CachedPage plain, withTable;
        ASSERT_TRUE(update(plain, d, 0, r));
        ASSERT_TRUE(update(withTable, d, 0, r, &inks));
        EXPECT_EQ(rendertest::compare(pixels(plain, r.width, r.height),
                                      pixels(withTable, r.width, r.height), 0)
                      .mean,
                  0.0);
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, d.dir.path())));
    }
    {
        SCOPED_TRACE("overlay");
        ToolDoc d(rendertest::pageFile("cairo_mix.pdf"));
        ToolDoc over(rendertest::pageFile("gs_shade.pdf"));
        ASSERT_NE(d.doc, nullptr);
        ASSERT_NE(over.doc, nullptr);
        const Request r(d.doc, 0, 1.0);
        CachedPage cache;
        // Page 0 of the second document goes over the page, moved by 20 in both directions at
        // scale 1. The changed copy below is built with the same page and offsets.
        ASSERT_TRUE(update(cache, d, 0, r, nullptr, nullptr, over.tool.get(), 0, 20, 20, 1.0));
        const fs::path copy = changedCopy(
            dir.path(), {"overlay", "cairo_mix.pdf", "0",
                         rendertest::pageFile("gs_shade.pdf").string(), "0", "20", "20"});
        const rendertest::Difference diff = rendertest::compare(
            pixels(cache, r.width, r.height), rendertest::mutoolRender(copy, 1, 1.0), 64);
        EXPECT_LT(diff.mean, 6.0) << diff.text();
        EXPECT_LT(diff.farShare, 0.03) << diff.text();
    }
}

// The output intent of a PDF/X file is out of the render (unless kept) and back afterwards.
TEST(CachedPage, OutputIntentIsHiddenOnlyForTheRender) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path pdfx = changedCopy(dir.path(), {"pdfx", "gs_shade.pdf"});
    for (CachedPage::PDFXInfo keep : {CachedPage::PDFXInfo::Hidden, CachedPage::PDFXInfo::Kept}) {
        SCOPED_TRACE(keep == CachedPage::PDFXInfo::Kept ? "kept" : "hidden");
        ToolDoc d(pdfx);
        ASSERT_NE(d.doc, nullptr);
        const std::string before = rendertest::documentState(d.doc, d.dir.path());
        const Request r(d.doc, 0, 1.0);
        CachedPage cache;
        // The output intent setting is the last parameter, so the defaults before it have to be
        // written out.
        ASSERT_TRUE(update(cache, d, 0, r, nullptr, nullptr, nullptr, 0, 0, 0, 1, keep));
        // The same bound holds for both settings: this page's pixels are expected to stay near the
        // host's whether the intent is hidden or kept.
        EXPECT_LT(rendertest::compare(pixels(cache, r.width, r.height),
                                      rendertest::hostRender(d.doc, 0, 1.0), 24)
                      .mean,
                  0.5);
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, d.dir.path())));
        EXPECT_FALSE(rendertest::needsSave(d.doc));
    }
}

// A failing host render (answered or raised) still leaves a bitmap of the requested size,
// answers true, traces the error, and every preparation is put back.
TEST(CachedPage, AFailedRenderKeepsABitmapAndPutsEverythingBack) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    // A PDF/X copy of a page with spot inks, so that hiding the intent, hiding an ink and painting
    // the paper are all prepared in one render and all have to be undone.
    const fs::path pdfx = changedCopy(dir.path(), {"pdfx", "rl_spots.pdf"});
    for (bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "raised" : "answered");
        ToolDoc d(pdfx);
        ASSERT_NE(d.doc, nullptr);
        const std::string before = rendertest::documentState(d.doc, d.dir.path());
        const Request r(d.doc, 0, 1.0);
        SColTable inks;
        const double orange[4] = {0, 0.8, 0.9, 0};
        auto ink = std::make_unique<SColor>("Signal Orange", 0, 4, orange, 0.0);
        ink->setOutput(kOutputIgnore);
        inks.add(std::move(ink));
        const double paper[3] = {0.9, 0.9, 0.8};
        // Has to exist before the update, or the error would be traced with nobody listening.
        jttest::TraceCapture trace;
        CachedPage cache;
        {
            // The failure lasts only for this block; the checks after it run with the host's
            // render back in place.
            rendertest::FailingHostRender failing(raise);
            EXPECT_TRUE(update(cache, d, 0, r, &inks, paper));
        }
        ASSERT_NE(cache.bitmap(), nullptr);
        EXPECT_EQ(int(cache.bitmap()->Width()), r.width);
        EXPECT_EQ(int(cache.bitmap()->Height()), r.height);
        EXPECT_NE(cache.GetRGBData(), nullptr);
        // Exactly one error line for each failed render, whether the host answered an error or
        // raised one.
        EXPECT_EQ(trace.count(L"MyPageDrawContentsToDevice failed, error code = ", L"ERROR"), 1)
            << trace.all();
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, d.dir.path())));
        EXPECT_FALSE(rendertest::needsSave(d.doc));
        // The failure goes to the trace only; nothing is added to the info object the tool was
        // given.
        EXPECT_EQ(d.info.count(), 0);
    }
}
