#include "view/gev_screen_dc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <wx/image.h>

#include "view/gev_bitmap.h"
#include "view/view_toolkit.h"

namespace {

const GEVColor kRed{255, 0, 0, 255};
const GEVColor kWhite{255, 255, 255, 255};

bool sameRGB(const GEVColor& a, const GEVColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class ScreenDC : public ::testing::Test {
protected:
    void SetUp() override {
        VIEWTEST_NEED_TOOLKIT();
        dc = std::make_unique<GEVScreenDC>();
        dc->ResizeBuffers(400, 300);
        dc->SetBackground(kWhite);
        dc->SelectLayer(2);
    }
    std::unique_ptr<GEVScreenDC> dc;
};

} // namespace

TEST_F(ScreenDC, FilledRectangleLiesWhereTheMatricesPutIt) {
    struct Case {
        double zoom, scrollX, scrollY;
    };
    const GEVRect page{0.5, 0.75, 1.25, 0.8};
    for (const Case& c :
         {Case{0.5, 0, 0}, Case{1, 0, 0}, Case{3.7, 0, 0}, Case{1, 13, 27}, Case{3.7, 101, 55}}) {
        SCOPED_TRACE(c.zoom);
        SCOPED_TRACE(c.scrollX);
        dc->SetZoom(c.zoom);
        dc->set_ScrollOffset(c.scrollX, c.scrollY);
        dc->SelectLayer(2);
        dc->set_FillStyle({1, kRed});
        dc->set_LineStyle({0, 1, kRed});
        dc->DrawRect(page);
        // The test's own arithmetic: device = page x 72 x zoom - scroll.
        const double s = 72 * c.zoom;
        // Pixels wholly inside run from the rounded-up left edge to the rounded-down right edge.
        const int left = int(std::ceil(page.x * s - c.scrollX));
        const int top = int(std::ceil(page.y * s - c.scrollY));
        const int right = int(std::floor((page.x + page.width) * s - c.scrollX));
        const int bottom = int(std::floor((page.y + page.height) * s - c.scrollY));
        const int midX = (left + right) / 2;
        const int midY = (top + bottom) / 2;
        struct Probe {
            int x, y;
            bool inside;
        };
        const Probe probes[] = {
            {left, midY, true},       {left - 2, midY, false},   {right - 1, midY, true},
            {right + 1, midY, false}, {midX, top, true},         {midX, top - 2, false},
            {midX, bottom - 1, true}, {midX, bottom + 1, false},
        };
        for (const Probe& p : probes) {
            if (p.x < 0 || p.y < 0 || p.x >= 400 || p.y >= 300) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
            EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, p.x, p.y), p.inside ? kRed : kWhite));
        }
    }
}

TEST_F(ScreenDC, NoLineAndNoFillDrawNothing) {
    dc->set_FillStyle({0, kRed});
    dc->set_LineStyle({0, 1, kRed});
    dc->DrawRect({0, 0, 2, 2});
    dc->DrawEllipse({1, 1}, 0.5, 0.5, 0, 360);
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 36, 36), kWhite));
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 72, 72), kWhite));
}

TEST_F(ScreenDC, OverlayStartsAsACopyOfTheContentAndLeavesItAlone) {
    dc->set_FillStyle({1, kRed});
    dc->set_LineStyle({0, 1, kRed});
    dc->DrawRect({0, 0, 1, 1});
    dc->SelectLayer(1);
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(1, 36, 36), kRed));
    dc->set_FillStyle({1, GEVColor{0, 0, 255, 255}});
    dc->DrawRect({2, 2, 1, 1});
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(1, 180, 180), GEVColor{0, 0, 255, 255}));
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 180, 180), kWhite));
    std::unique_ptr<wxImage> shot(dc->Snapshot(200, 200));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetWidth(), 200);
    EXPECT_EQ(shot->GetRed(36, 36), 255);
    EXPECT_EQ(shot->GetBlue(180, 180), 255);
    // Selecting the content layer clears it to the background.
    dc->SelectLayer(2);
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 36, 36), kWhite));
}

TEST_F(ScreenDC, PolygonVerticesAreWholePageUnits) {
    dc->set_FillStyle({1, kRed});
    dc->set_LineStyle({0, 1, kRed});
    // (0.9, 0.9) .. (2.9, 2.9) is drawn as (0, 0) .. (2, 2).
    dc->DrawPolygon({{0.9, 0.9}, {2.9, 0.9}, {2.9, 2.9}, {0.9, 2.9}},
                    GEVDeviceContext::Outline::Closed);
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 10, 10), kRed));
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 150, 150), kWhite));
}

TEST_F(ScreenDC, KeyColourIsTransparentAndAlphaBlends) {
    wxImage image(4, 2, false);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 2; ++y) {
            if (x < 2) {
                image.SetRGB(x, y, 252, 242, 247); // the key colour
            } else {
                image.SetRGB(x, y, 0, 0, 0);
            }
        }
    }
    // 4 x 2 pixels over 2 x 1 inches at zoom 1: 36 device pixels per picture pixel.
    dc->DrawImage(image, {0, 0, 2, 1}, 255);
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 30, 30), kWhite));
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 110, 30), GEVColor{0, 0, 0, 255}));
    dc->SelectLayer(2);
    dc->DrawImage(image, {0, 0, 2, 1}, 120);
    const GEVColor half = dc->GetLayerPixel(2, 110, 30);
    EXPECT_NEAR(half.red, 255 - 120, 2);
}

TEST_F(ScreenDC, ClipRectangleLimitsDrawing) {
    dc->SetClipRect({0, 0, 1, 1});
    dc->set_FillStyle({1, kRed});
    dc->set_LineStyle({0, 1, kRed});
    dc->DrawRect({0, 0, 3, 3});
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 36, 36), kRed));
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 100, 100), kWhite));
    dc->ResetClip();
    dc->DrawRect({0, 0, 3, 3});
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 100, 100), kRed));
}

TEST_F(ScreenDC, ClipPathLimitsDrawingToItsSubpaths) {
    // At zoom 1 an inch is 72 pixels: a triangle (0, 0) (144, 0) (0, 144) and a square
    // (180, 36) .. (216, 72), two subpaths of one clip.
    const GEVPoint points[] = {{0, 0}, {2, 0}, {0, 2}, {2.5, 0.5}, {3, 0.5}, {3, 1}, {2.5, 1}};
    const int kinds[] = {12, 13, 13, 12, 13, 13, 13};
    dc->SetClipPath(points, kinds, 7);
    dc->set_FillStyle({1, kRed});
    dc->set_LineStyle({0, 1, kRed});
    dc->DrawRect({0, 0, 5, 4});
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case& c : {Case{20, 20, true}, Case{100, 30, true}, Case{30, 100, true},
                          Case{80, 80, false}, Case{120, 120, false}, Case{198, 54, true},
                          Case{230, 54, false}, Case{198, 90, false}, Case{160, 20, false}}) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.y);
        EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, c.x, c.y), c.inside ? kRed : kWhite));
    }
    dc->ResetClip();
    dc->DrawRect({0, 0, 5, 4});
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 120, 120), kRed));
}

TEST_F(ScreenDC, ShadowFallsRightAndBelowAndFadesOutward) {
    // At zoom 3.7 an inch is 266.4 pixels: the rectangle covers x 66.6 .. 333 and y 66.6 ..
    // 226.4; the shadow is a thirtieth of its shorter side wide (0.02 inch, 5.3 pixels).
    dc->SetZoom(3.7);
    dc->set_ScrollOffset(0, 0);
    dc->SelectLayer(2);
    dc->DrawShadow({0.25, 0.25, 1, 0.6});
    auto grey = [&](int x, int y) { return int(dc->GetLayerPixel(2, x, y).red); };
    // Inside the rectangle and beyond the shadow nothing is drawn.
    EXPECT_EQ(grey(200, 150), 255);
    EXPECT_EQ(grey(345, 150), 255);
    EXPECT_EQ(grey(200, 240), 255);
    // Left of and above the rectangle: no shadow.
    EXPECT_EQ(grey(60, 150), 255);
    EXPECT_EQ(grey(200, 60), 255);
    // The right and bottom strips darken next to the edge and lighten outward.
    EXPECT_LT(grey(334, 150), 230);
    EXPECT_LT(grey(334, 150), grey(337, 150));
    EXPECT_LT(grey(200, 227), 230);
    EXPECT_LT(grey(200, 227), grey(200, 230));
    // The shadow is grey: no colour.
    const GEVColor c = dc->GetLayerPixel(2, 334, 150);
    EXPECT_EQ(c.red, c.green);
    EXPECT_EQ(c.green, c.blue);
}

TEST_F(ScreenDC, TextIsMeasuredInPageUnits) {
    GEVFont font;
    font.size = 36;
    dc->set_Font(font);
    double w1 = 0, h1 = 0, extra = 0;
    dc->MeasureText(L"WWWW", w1, h1, extra);
    double w2 = 0, h2 = 0;
    dc->SetZoom(2);
    dc->MeasureText(L"WWWW", w2, h2, extra);
    EXPECT_GT(w1, 0.5);
    EXPECT_NEAR(w1, w2, 0.05); // page units do not change with the zoom
    EXPECT_NEAR(h1, h2, 0.05);
    double we = 1, he = 0;
    dc->MeasureText(L"", we, he, extra);
    EXPECT_DOUBLE_EQ(we, 0);
    dc->SetZoom(1);
    dc->DrawText({0.5, 0.5}, L"WWWW");
    int dark = 0;
    for (int x = 36; x < 36 + int(w1 * 72); ++x) {
        for (int y = 36; y < 36 + int(h1 * 72); ++y) {
            dark += dc->GetLayerPixel(2, x, y).red < 128;
        }
    }
    EXPECT_GT(dark, 50);
}

TEST(GEVBitmap, RowsGreyAndKeyColour) {
    GEVBitmap bmp(3, 2, GEVColor{255, 0, 0, 255}, GEVColor{252, 242, 247, 255});
    EXPECT_EQ(bmp.RowBytes(), 12);
    int bpp = 0, row = 0, total = 0;
    std::unique_ptr<uint8_t[]> bits(bmp.GetBits(bpp, row, total));
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(total, 24);
    EXPECT_EQ(bits[0], 0);   // blue
    EXPECT_EQ(bits[2], 255); // red
    uint8_t gray[6];
    ASSERT_TRUE(bmp.GetGrayPixels(gray));
    EXPECT_EQ(gray[0], 76);

    const uint8_t palette[256 * 3] = {0, 255, 0, 0, 0, 255};
    const uint8_t idx[6] = {0, 1, 0, 1, 0, 1};
    ASSERT_TRUE(bmp.SetPalettePixels(idx, palette));
    ASSERT_TRUE(bmp.GetGrayPixels(gray));
    EXPECT_EQ(gray[0], 150);
    EXPECT_EQ(gray[1], 28);

    const uint8_t in[6] = {0, 10, 20, 30, 40, 255};
    ASSERT_TRUE(bmp.SetGrayPixels(in, GEVBitmap::GrayLevels::Inverted));
    ASSERT_TRUE(bmp.GetGrayPixels(gray));
    EXPECT_EQ(gray[0], 255);
    EXPECT_EQ(gray[1], 245);
    EXPECT_EQ(gray[5], 0);
    uint8_t rgb[18];
    ASSERT_TRUE(bmp.GetRGBPixels(rgb));
    EXPECT_EQ(rgb[3], 245);
}

TEST_F(ScreenDC, BitmapDrawsItsKeyColourTransparent) {
    const GEVColor key{252, 242, 247, 255};
    GEVBitmap bmp(2, 1, kWhite, key);
    // Left pixel key, right pixel blue; rows are blue, green, red.
    uint8_t* rows = bmp.GetHDC();
    ASSERT_NE(rows, nullptr);
    rows[0] = 247;
    rows[1] = 242;
    rows[2] = 252;
    rows[3] = 255;
    rows[4] = 0;
    rows[5] = 0;
    bmp.CreateGdiplusBitmap();
    EXPECT_EQ(bmp.GetHDC(), nullptr);
    dc->set_FillStyle({1, kRed});
    dc->set_LineStyle({0, 1, kRed});
    dc->DrawRect({0, 0, 2, 1});
    bmp.Draw(*dc, {0, 0, 2, 1}, 255);
    EXPECT_TRUE(sameRGB(dc->GetLayerPixel(2, 30, 30), kRed));
    const GEVColor right = dc->GetLayerPixel(2, 110, 30);
    EXPECT_TRUE(sameRGB(right, GEVColor{0, 0, 255, 255}))
        << int(right.red) << " " << int(right.green) << " " << int(right.blue);
}

// A text is drawn where MeasureText puts it, at every zoom, font size and object matrix scale:
// the dark pixels the text leaves in the buffer reach from the measured box's left edge to its
// right within the room a glyph's own side bearing leaves. The measure was taken unscaled at
// sixteen times the size, which came out 4 px wider than a 12-point row drawn, and the text was
// drawn a fifth of its height left of its box; a scaled object matrix measured the text in the
// wrong units.
TEST_F(ScreenDC, TextIsDrawnWhereItIsMeasured) {
    struct Case {
        double zoom, objectScale, size;
    };
    const Case cases[] = {{1, 1, 12},   {1, 1, 18},     {1.5, 1, 12}, {2, 1, 9},
                          {1, 2, 12},   {0.75, 1.5, 16}, {3, 1, 8},   {1, 0.5, 30}};
    dc->ResizeBuffers(900, 200);
    for (const Case& c : cases) {
        for (const wchar_t* text : {L"Geöffnete Dokumente", L"HIH"}) {
            SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << ", object scale "
                                              << c.objectScale << ", size " << c.size);
            dc->SetZoom(c.zoom);
            GEVMatrix object;
            object.a = object.d = c.objectScale;
            dc->set_Matrix(object);
            dc->SelectLayer(2);
            GEVFont font;
            font.size = c.size;
            font.color = GEVColor{0, 0, 0, 255};
            dc->set_Font(font);
            double w = 0, h = 0, extra = 0;
            dc->MeasureText(text, w, h, extra);
            const GEVPoint at{0.2, 0.6};
            dc->DrawText(at, text);
            GEVRect box;
            dc->PageToDeviceRect({at.x, at.y, w, h}, box);
            int left = 1 << 30, right = -1;
            for (int y = 0; y < dc->BufferHeight(); ++y)
                for (int x = 0; x < dc->BufferWidth(); ++x)
                    if (dc->GetLayerPixel(2, x, y).red < 160) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                    }
            ASSERT_GE(right, 0);
            ASSERT_LT(box.x + box.width, dc->BufferWidth());
            // "H" stands a tenth of the size in from its box on either side, "G" and "e" less.
            const double bearing = 0.1 * c.size * c.zoom * c.objectScale + 1;
            EXPECT_GE(left, box.x - 1);
            EXPECT_LE(left, box.x + bearing);
            EXPECT_LE(right, box.x + box.width + 1);
            EXPECT_GE(right, box.x + box.width - bearing);
        }
    }
    dc->set_Matrix(GEVMatrix());
}
