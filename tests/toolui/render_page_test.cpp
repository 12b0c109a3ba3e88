#include "toolui/render_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "jobticket/support/trace_capture.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/support/render_oracles.h"
#include "view/cached_bitmap.h"
#include "view/gev_screen_dc.h"

#include <wx/image.h>

namespace fs = std::filesystem;
using rendertest::Picture;

namespace {

// A screen context whose device pixels show the page's crop box from (0, 0) at the zoom:
// the object matrix turns the page's inches (y up) into the view's (y down).
// Counts the pictures drawn into it.
class CountingDC : public GEVScreenDC {
public:
    void DrawImage(const wxImage& image, const GEVRect& r, int alpha) override {
        ++images;
        GEVScreenDC::DrawImage(image, r, alpha);
    }
    int images = 0;
};

struct PageContext {
    CountingDC dc;
    int width = 0, height = 0;
    double box[4] = {};

    PageContext(PDDoc doc, int pageIndex, double zoom) {
        rendertest::cropBox(doc, pageIndex, box);
        width = int((box[2] - box[0]) * zoom + 0.5);
        height = int((box[3] - box[1]) * zoom + 0.5);
        dc.ResizeBuffers(width, height);
        dc.SetBackground(GEVColor{255, 255, 255, 255});
        dc.SelectLayer(2);
        dc.SetZoom(zoom);
        GEVMatrix m;
        m.d = -1;
        m.e = -box[0] / 72.0;
        m.f = box[3] / 72.0;
        dc.set_Matrix(m);
    }
    GEVRect crop() const {
        return {box[0] / 72.0, box[1] / 72.0, (box[2] - box[0]) / 72.0, (box[3] - box[1]) / 72.0};
    }
    Picture picture() {
        Picture p;
        p.width = width;
        p.height = height;
        p.pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const GEVColor c = dc.GetLayerPixel(2, x, y);
                p.pixels[size_t(y) * size_t(width) + size_t(x)] =
                    (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
            }
        return p;
    }
};

bool near(uint32_t a, uint32_t b, int limit) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > limit)
            return false;
    return true;
}

struct OpenDoc {
    PDDoc doc;
    explicit OpenDoc(const char* name)
        : doc(rendertest::openDocument(rendertest::pageFile(name))) {}
    ~OpenDoc() {
        if (doc) {
            CachedBitmap::Instance()->RemoveBmp(doc);
            PDDocClose(doc);
        }
    }
};

struct PageCase {
    const char* file;
    int pageIndex;
    bool rotated; // /Rotate 90: the viewer shows it turned
    const char* what;
};

const PageCase kPages[] = {
    {"cairo_mix.pdf", 0, false, "cairo: text, picture, gradient, translucency"},
    {"rl_spots.pdf", 0, false, "ReportLab: spot colour and CMYK"},
    {"rl_spots.pdf", 1, true, "ReportLab: /Rotate 90"},
    {"rl_spots.pdf", 2, false, "ReportLab: crop box off the origin"},
    {"gs_shade.pdf", 0, false, "Ghostscript: shadings, CMYK picture, text"},
};

} // namespace

// Direct and cached drawing give the host's own pixels of the crop box at the same matrix,
// and mutool's within a looser tolerance (its own anti-aliasing and rotation).
TEST(RenderPage, DirectAndCachedDrawingShowTheHostsRender) {
    WINDOWTEST_NEED_HOST();
    for (const PageCase& c : kPages) {
        for (double zoom : {1.0, 1.5}) {
            SCOPED_TRACE(std::string(c.what) + " at zoom " + std::to_string(zoom));
            OpenDoc d(c.file);
            ASSERT_NE(d.doc, nullptr);
            const Picture host = rendertest::hostRender(d.doc, c.pageIndex, zoom);
            ASSERT_FALSE(host.pixels.empty());
            Picture mutool =
                rendertest::mutoolRender(rendertest::pageFile(c.file), c.pageIndex + 1, zoom);
            ASSERT_FALSE(mutool.pixels.empty());
            for (RenderPage::PageCache cache :
                 {RenderPage::PageCache::Bypass, RenderPage::PageCache::Use}) {
                SCOPED_TRACE(cache == RenderPage::PageCache::Use ? "cached" : "direct");
                PageContext ctx(d.doc, c.pageIndex, zoom);
                RenderPage render;
                render.deferCacheDraw = false;
                render.DrawPage(ctx.dc, d.doc, c.pageIndex + 1, ctx.crop(), 255, cache);
                const Picture drawn = ctx.picture();
                const rendertest::Difference own = rendertest::compare(drawn, host, 24);
                EXPECT_LT(own.mean, 0.5) << own.text();
                EXPECT_LT(own.farShare, 0.002) << own.text();
                const Picture shown = c.rotated ? drawn.turnedClockwise() : drawn;
                const rendertest::Difference other = rendertest::compare(shown, mutool, 64);
                EXPECT_LT(other.mean, 6.0) << other.text();
                EXPECT_LT(other.farShare, 0.03) << other.text();
            }
        }
    }
}

// An update rectangle inside the page renders only that area, at its place.
TEST(RenderPage, DirectDrawingOfAPartLiesWhereThePageHasIt) {
    WINDOWTEST_NEED_HOST();
    OpenDoc d("cairo_mix.pdf");
    ASSERT_NE(d.doc, nullptr);
    const Picture host = rendertest::hostRender(d.doc, 0, 1.0);
    PageContext ctx(d.doc, 0, 1.0);
    RenderPage render;
    // Points 100..200 x 40..160 of the page (y up).
    const GEVRect part{100 / 72.0, 40 / 72.0, 100 / 72.0, 120 / 72.0};
    EXPECT_GT(render.DrawPageDirect(ctx.dc, d.doc, 1, part, 255), 0);
    const Picture drawn = ctx.picture();
    int inside = 0, outsideDrawn = 0;
    for (int y = 0; y < ctx.height; ++y)
        for (int x = 0; x < ctx.width; ++x) {
            const int py = ctx.height - y; // page y of the pixel row's top
            const bool in = x >= 101 && x < 199 && py > 41 && py < 159;
            const bool out = x < 99 || x > 201 || py < 39 || py > 161;
            // A gradient may round one step apart where its render starts elsewhere.
            if (in)
                inside += near(drawn.at(x, y), host.at(x, y), 4);
            if (out)
                outsideDrawn += drawn.at(x, y) != 0xFFFFFF;
        }
    EXPECT_EQ(inside, 98 * 117);
    EXPECT_EQ(outsideDrawn, 0);
}

// A second draw at the same zoom is served by the cache; deferred drawing waits for the next
// paint; without the cache nothing is rendered during a deferred paint.
TEST(RenderPage, CacheHitsSubstitutesAndDeferredPaints) {
    WINDOWTEST_NEED_HOST();
    OpenDoc d("rl_spots.pdf");
    ASSERT_NE(d.doc, nullptr);
    jttest::TraceCapture trace;
    PageContext ctx(d.doc, 0, 1.0);
    RenderPage render; // defers by default
    render.DrawPage(ctx.dc, d.doc, 1, ctx.crop(), 255, RenderPage::PageCache::Use);
    EXPECT_EQ(ctx.dc.RepaintFlags() & 2, 2); // drawn in a later paint
    EXPECT_EQ(ctx.picture().at(60, 200), 0xFFFFFFu);
    const size_t entries = CachedBitmap::Instance()->size();
    ctx.dc.RepaintFlags() = 0;
    {
        // The second paint draws the cached bitmap; the host is not asked again.
        rendertest::FailingHostRender failing(false);
        render.DrawPage(ctx.dc, d.doc, 1, ctx.crop(), 255, RenderPage::PageCache::Use);
        EXPECT_EQ(rendertest::FailingHostRender::calls(), 0);
    }
    EXPECT_EQ(CachedBitmap::Instance()->size(), entries);
    EXPECT_EQ(ctx.dc.RepaintFlags(), 0);
    const Picture host = rendertest::hostRender(d.doc, 0, 1.0);
    EXPECT_LT(rendertest::compare(ctx.picture(), host, 24).mean, 0.5);

    // Another zoom during a deferred paint: the bitmap of zoom 1 stands in, nothing renders.
    PageContext zoomed(d.doc, 0, 2.0);
    zoomed.dc.RepaintFlags() = 2;
    {
        rendertest::FailingHostRender failing(false);
        render.DrawPage(zoomed.dc, d.doc, 1, zoomed.crop(), 255, RenderPage::PageCache::Bypass);
        render.DrawPage(zoomed.dc, d.doc, 1, zoomed.crop(), 255, RenderPage::PageCache::Use);
        EXPECT_EQ(rendertest::FailingHostRender::calls(), 0);
    }
    EXPECT_EQ(CachedBitmap::Instance()->size(), entries);
    // The stand-in covers the page: the spot-colour rectangle shows at its place.
    const Picture big = zoomed.picture();
    EXPECT_NE(big.at(2 * 200, 2 * (260 - 130)), 0xFFFFFFu);
    EXPECT_EQ(trace.count(L"MyPageDrawContentsToDevice failed"), 0);
}

// A failing host render (answered or raised) still draws the page background, traces one
// error and leaves the document as it was, its needs-saving flag included.
TEST(RenderPage, AFailedRenderDrawsTheBackgroundTracesAndLeavesTheDocument) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    for (bool modifiedBefore : {false, true}) {
        OpenDoc d("gs_shade.pdf");
        ASSERT_NE(d.doc, nullptr);
        if (modifiedBefore)
            PDDocSetFlags(d.doc, PDDocNeedsSave);
        const std::string before = rendertest::documentState(d.doc, dir.path());
        for (bool raise : {false, true}) {
            SCOPED_TRACE(std::string(raise ? "raised" : "answered") +
                         (modifiedBefore ? ", modified before" : ""));
            PageContext ctx(d.doc, 0, 1.0);
            jttest::TraceCapture trace;
            RenderPage render;
            int result = 1;
            {
                rendertest::FailingHostRender failing(raise);
                result = render.DrawPageDirect(ctx.dc, d.doc, 1, ctx.crop(), 255);
                EXPECT_EQ(rendertest::FailingHostRender::calls(), 1);
            }
            EXPECT_LT(result, 1);
            EXPECT_EQ(trace.count(L"MyPageDrawContentsToDevice failed, error code = " +
                                      std::to_wstring(result),
                                  L"ERROR"),
                      1)
                << trace.all();
            // The background bitmap was drawn; being the key colour, it shows what lies below.
            EXPECT_EQ(ctx.dc.images, 1);
            for (uint32_t p : ctx.picture().pixels)
                ASSERT_EQ(p, 0xFFFFFFu);
            EXPECT_EQ(rendertest::needsSave(d.doc), modifiedBefore);
        }
        EXPECT_TRUE(rendertest::sameState(before, rendertest::documentState(d.doc, dir.path())));
    }
}

// A missing page and an empty update rectangle draw nothing and never throw.
TEST(RenderPage, NoPageAndEmptyAreas) {
    WINDOWTEST_NEED_HOST();
    OpenDoc d("cairo_mix.pdf");
    ASSERT_NE(d.doc, nullptr);
    PageContext ctx(d.doc, 0, 1.0);
    RenderPage render;
    jttest::TraceCapture trace;
    EXPECT_LT(render.DrawPageDirect(ctx.dc, d.doc, 9, ctx.crop(), 255), 1);
    EXPECT_EQ(trace.count(L"error code = -2", L"ERROR"), 1);
    EXPECT_EQ(render.DrawPageDirect(ctx.dc, d.doc, 1, GEVRect{1, 1, 0, 0}, 255), 0);
    render.deferCacheDraw = false;
    render.DrawPage(ctx.dc, d.doc, 9, ctx.crop(), 255, RenderPage::PageCache::Use);
    for (uint32_t p : ctx.picture().pixels)
        ASSERT_EQ(p, 0xFFFFFFu);
}

// With a marks manager, the placed mark forms are out of the render and back afterwards, also
// when the render fails.
TEST(RenderPage, MarkFormsAreHiddenOnlyWhileThePageRenders) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    OpenDoc d("cairo_mix.pdf");
    ASSERT_NE(d.doc, nullptr);
    AnyInfo info;
    PDFTool tool(d.doc, FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    PagePDFManager marks(tool, 0);
    const double magenta[4] = {0, 1, 0, 0};
    // A magenta mark over the white corner at 240..290 x 100..150.
    const double at[6] = {1, 0, 0, 1, 240, 100};
    ASSERT_GE(marks.AddRectangle(50, 50, at, MarkColor(magenta), 1.0), 0);
    const std::string withMarks = rendertest::documentState(d.doc, dir.path());
    const bool flag = rendertest::needsSave(d.doc);
    auto markShown = [&](const Picture& p) { return p.at(265, 240 - 125) != 0xFFFFFFu; };
    {
        PageContext ctx(d.doc, 0, 1.0);
        RenderPage plain;
        plain.DrawPageDirect(ctx.dc, d.doc, 1, ctx.crop(), 255);
        EXPECT_TRUE(markShown(ctx.picture()));
    }
    for (RenderPage::PageCache cache :
         {RenderPage::PageCache::Bypass, RenderPage::PageCache::Use}) {
        SCOPED_TRACE(cache == RenderPage::PageCache::Use ? "cached" : "direct");
        CachedBitmap::Instance()->RemoveBmp(d.doc);
        PageContext ctx(d.doc, 0, 1.0);
        RenderPage render;
        render.deferCacheDraw = false;
        render.marks = &marks;
        render.DrawPage(ctx.dc, d.doc, 1, ctx.crop(), 255, cache);
        EXPECT_FALSE(markShown(ctx.picture()));
        EXPECT_TRUE(rendertest::sameState(withMarks, rendertest::documentState(d.doc, dir.path())));
        EXPECT_EQ(rendertest::needsSave(d.doc), flag);
    }
    {
        PageContext ctx(d.doc, 0, 1.0);
        RenderPage render;
        render.marks = &marks;
        rendertest::FailingHostRender failing(true);
        render.DrawPage(ctx.dc, d.doc, 1, ctx.crop(), 255, RenderPage::PageCache::Bypass);
    }
    EXPECT_TRUE(rendertest::sameState(withMarks, rendertest::documentState(d.doc, dir.path())));
}
