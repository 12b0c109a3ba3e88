#include "toolui/go_bg_page.h"

#include <gtest/gtest.h>

#include <string>

#include "support/window_check.h"
#include "toolui/support/render_oracles.h"
#include "view/cached_bitmap.h"
#include "view/gev_screen_dc.h"

using rendertest::Picture;

namespace {

struct OpenPage {
    PDDoc doc;
    explicit OpenPage(const char* name)
        : doc(rendertest::openDocument(rendertest::pageFile(name))) {}
    ~OpenPage() {
        if (doc) {
            CachedBitmap::Instance()->RemoveBmp(doc);
            PDDocClose(doc);
        }
    }
};

// What the object draws into a view of the given size at the zoom.
Picture drawObject(GoBGPage& object, int width, int height, double zoom) {
    GEVScreenDC dc;
    dc.ResizeBuffers(width, height);
    dc.SetBackground(GEVColor{255, 255, 255, 255});
    dc.SelectLayer(2);
    dc.SetZoom(zoom);
    // A cached page is drawn in the paint after the one that rendered it.
    object.Draw(dc, GEVRect{0, 0, double(width), double(height)});
    dc.RepaintFlags() = 0;
    object.Draw(dc, GEVRect{0, 0, double(width), double(height)});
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

} // namespace

// A page is placed by its crop box (the media box when it has none) with its top-left corner at
// the position, drawn upright: a /Rotate is baked into the page first.
TEST(GoBGPage, PlacesThePageUprightByItsBox) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* file;
        int pageIndex;
        double width, height; // points, as shown
        const char* what;
    };
    const Case cases[] = {
        {"cairo_mix.pdf", 0, 300, 240, "no CropBox: the MediaBox"},
        {"rl_spots.pdf", 1, 320, 260, "/Rotate 90"},
        {"rl_spots.pdf", 2, 250, 200, "crop box off the origin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPage d(c.file);
        ASSERT_NE(d.doc, nullptr);
        const Picture mutool =
            rendertest::mutoolRender(rendertest::pageFile(c.file), c.pageIndex + 1, 1.0);
        PDPage before = PDDocAcquirePage(d.doc, c.pageIndex);
        const int rotate = PDPageGetRotate(before);
        PDPageRelease(before);
        GoBGPage object(GEVPoint{0, 0}, d.doc, c.pageIndex, "CropBox");
        EXPECT_EQ(object.get_Name(), L"DestPage");
        EXPECT_NEAR(object.pageBounds().width * 72, c.width, 1e-6);
        EXPECT_NEAR(object.pageBounds().height * 72, c.height, 1e-6);
        // Shown upright, the document left as it was.
        PDPage page = PDDocAcquirePage(d.doc, c.pageIndex);
        EXPECT_EQ(PDPageGetRotate(page), rotate);
        EXPECT_FALSE(PDDocGetFlags(d.doc) & PDDocNeedsSave);
        PDPageRelease(page);
        // Its bounds in the view: from the position, page height down.
        EXPECT_NEAR(object.GetBounds().x, 0, 1e-9);
        EXPECT_NEAR(object.GetBounds().y, 0, 1e-9);
        EXPECT_NEAR(object.GetBounds().height, c.height / 72, 1e-9);
        const Picture drawn = drawObject(object, int(c.width), int(c.height), 1.0);
        // The page frame lies on the outermost pixels; the comparison looks inside it.
        const Picture host = rendertest::hostRender(d.doc, c.pageIndex, 1.0);
        auto crop = [](const Picture& p) {
            Picture out;
            out.width = p.width - 4;
            out.height = p.height - 4;
            for (int y = 2; y < p.height - 2; ++y)
                for (int x = 2; x < p.width - 2; ++x)
                    out.pixels.push_back(p.at(x, y));
            return out;
        };
        // The host draws the page in its own space: the same pixels where it is not turned.
        if (rotate == 0) {
            const rendertest::Difference own = rendertest::compare(crop(drawn), crop(host), 24);
            EXPECT_LT(own.mean, 0.5) << own.text();
        }
        const rendertest::Difference other = rendertest::compare(crop(drawn), crop(mutool), 64);
        EXPECT_LT(other.mean, 6.0) << other.text();
        EXPECT_LT(other.farShare, 0.03) << other.text();
    }
}

// Pages below 500 square inches at the view's zoom go through the bitmap cache, larger ones
// render for the update area alone.
TEST(GoBGPage, LargePagesAreRenderedDirectly) {
    WINDOWTEST_NEED_HOST();
    const GEVRect letter{0, 0, 8.5, 11};
    struct Case {
        double zoom;
        bool cached;
    };
    for (const Case& c : {Case{0.5, true}, Case{2.31, true}, Case{2.32, false}, Case{3, false}})
        EXPECT_EQ(GoBGPage::UsesCache(letter, c.zoom), c.cached) << c.zoom;

    PDDoc doc = PDDocCreate();
    const ASFixedRect box{0, 792 << 16, 612 << 16, 0};
    PDPageRelease(PDDocCreatePage(doc, -1, box));
    {
        GoBGPage object(GEVPoint{0, 0}, doc, 0, "CropBox");
        const size_t before = CachedBitmap::Instance()->size();
        drawObject(object, 200, 200, 0.25);
        EXPECT_EQ(CachedBitmap::Instance()->size(), before + 1);
        drawObject(object, 200, 200, 2.5);
        EXPECT_EQ(CachedBitmap::Instance()->size(), before + 1);
    }
    CachedBitmap::Instance()->RemoveBmp(doc);
    PDDocClose(doc);
}
