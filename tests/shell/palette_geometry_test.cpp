#include "shell/palette_geometry.h"

#include <gtest/gtest.h>

#include "base/config_file.h"
#include "base/object.h"

namespace {

// A palette whose layout measured 342 high with a 300-high splitter of panes 200 and 96.
PaletteGeometry defaults(double dpi = 96, bool russian = false) {
    PaletteGeometry g;
    g.InitDefaults(PaletteGeometry::DisplayScale(dpi), russian, 342, 300, 200, 96);
    return g;
}

ObjRef<ConfigFile> settings(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    for (auto& [k, v] : pairs)
        cfg->SetString(k, v);
    return cfg;
}

} // namespace

TEST(PaletteGeometry, DefaultsAt96And144Dpi) {
    PaletteGeometry g = defaults(96);
    EXPECT_EQ(g.s, 1.0);
    EXPECT_EQ(g.W0, 550);
    EXPECT_EQ(g.m[0], 330);
    EXPECT_EQ(g.F0, 42);
    EXPECT_EQ(g.T, 4);
    EXPECT_EQ(defaults(96, true).W0, 570);

    PaletteGeometry h = defaults(144);
    EXPECT_DOUBLE_EQ(h.s, 1.35);
    EXPECT_EQ(h.W0, 742);
    EXPECT_EQ(defaults(144, true).W0, 769);
    EXPECT_EQ(h.B, 398);
    EXPECT_EQ(h.L0, 67);
    EXPECT_EQ(h.maxPaneHeight, 945);
    EXPECT_EQ(h.maxListHeight, 135);
    EXPECT_EQ(h.minWidth, 786);
    EXPECT_EQ(h.maxWidth, 1124);
    const int expectedMin[10] = {445, 398, 398, 398, 546, 408, 418, 398, 398, 454};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(h.m[i], expectedMin[i]) << i;
    EXPECT_EQ(PaletteGeometry::DisplayScale(100), 1.0);
}

TEST(PaletteGeometry, NoStoredKeysShowPageZeroWithAllTools) {
    PaletteGeometry g = defaults();
    auto p = g.LoadWindowState(nullptr, -1);
    EXPECT_EQ(p.page, 0);
    EXPECT_EQ(p.width, 550);
    EXPECT_EQ(p.height, 330 + g.T + g.F0 + g.L0);
    EXPECT_EQ(p.x, -1);
    for (bool c : p.checks)
        EXPECT_TRUE(c);
}

TEST(PaletteGeometry, StoredKeysAreReadWithTheirLimits) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> keys;
        int requested;
        int page, width, L, p1, h2, x;
    };
    const Case cases[] = {
        {"page from DlgTBIdx", {{"DlgTBIdx", "3"}}, -1, 3, 550, 50, 295, 391, -1},
        {"DlgTBIdx out of range", {{"DlgTBIdx", "12"}}, -1, 0, 550, 50, 295, 391, -1},
        {"requested page overrides", {{"DlgTBIdx", "3"}}, 5, 5, 550, 50, 295, 391, -1},
        {"bad requested page", {{"DlgTBIdx", "4"}}, 17, 4, 550, 50, 295, 391, -1},
        {"width equal to W0 ignored", {{"DlgWt", "550"}}, -1, 0, 550, 50, 295, 391, -1},
        {"width inside", {{"DlgWt", "700"}}, -1, 0, 700, 50, 295, 391, -1},
        {"width 2 W0 ignored", {{"DlgWt", "1100"}}, -1, 0, 550, 50, 295, 391, -1},
        {"ten sash numbers ignored",
         {{"DlgSash", "80 400 400 400 400 400 400 400 400 400"}},
         -1,
         0,
         550,
         50,
         295,
         391,
         -1},
        {"sash list clamped low",
         {{"DlgSash", "30 400 400 400 400 400 400 400 400 400 400"}},
         -1,
         0,
         550,
         50,
         400,
         496,
         -1},
        {"sash list clamped high",
         {{"DlgSash", "500 400 900 400 400 400 400 400 400 400 400"}},
         -1,
         0,
         550,
         100,
         700,
         496,
         -1},
        {"smaller sash ignored",
         {{"DlgSash", "60 100 100 100 100 100 100 100 100 100 100"}},
         -1,
         0,
         550,
         60,
         295,
         391,
         -1},
        {"stored heights",
         {{"DlgHt", "500 500 500 500 500 500 500 500 500 900"}},
         -1,
         0,
         550,
         50,
         295,
         500,
         -1},
        {"heights of nine ignored",
         {{"DlgHt", "500 500 500 500 500 500 500 500 500"}},
         -1,
         0,
         550,
         50,
         295,
         391,
         -1},
        {"position", {{"DlgXY", "10 -20"}}, -1, 0, 550, 50, 295, 391, 10},
        {"half position", {{"DlgXY", "10"}}, -1, 0, 550, 50, 295, 391, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteGeometry g = defaults();
        auto cfg = settings(c.keys);
        auto p = g.LoadWindowState(cfg.get(), c.requested);
        EXPECT_EQ(p.page, c.page);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(g.L, c.L);
        EXPECT_EQ(g.p[1], c.p1);
        EXPECT_EQ(g.h[2], c.h2); // 295 + 4 + 50 + 42 by default
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.height, g.p[p.page] + g.T + g.F0 + g.L);
    }
}

TEST(PaletteGeometry, CheckFlags) {
    struct Case {
        const char* text;
        bool checks[10];
    };
    const Case cases[] = {
        {"0 0 0 0 0 0 0 0 0 0", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1 0 1 0 0 0 0 1 0 1", {1, 0, 1, 0, 0, 0, 0, 1, 0, 1}},
        {"0 1 0 0 0 0 0 0 0", {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PaletteGeometry g = defaults();
        auto cfg = settings({{"DlgCheck", c.text}});
        auto p = g.LoadWindowState(cfg.get(), -1);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(p.checks[i], c.checks[i]) << i;
    }
}

TEST(PaletteGeometry, SavedStateReadsBack) {
    PaletteGeometry g = defaults();
    g.LoadWindowState(nullptr, -1);
    g.RememberPageLayout(2, 420, 80);
    auto cfg = settings({});
    std::vector<bool> checks = {true, false, true, true, true, true, true, true, false, true};
    g.SaveWindowState(*cfg, 100, 50, 640, 2, checks);
    const char* v = nullptr;
    cfg->GetString("DlgCheck", &v);
    EXPECT_STREQ(v, "1 0 1 1 1 1 1 1 0 1");
    cfg->GetString("DlgSash", &v);
    EXPECT_STREQ(v, "80 330 295 420 295 405 305 315 295 295 351");

    PaletteGeometry back = defaults();
    auto p = back.LoadWindowState(cfg.get(), -1);
    EXPECT_EQ(p.page, 2);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(back.p[2], 420);
    EXPECT_EQ(back.L, 80);
    EXPECT_EQ(p.height, 420 + back.T + back.F0 + 80);
    EXPECT_FALSE(p.checks[1]);

    // A minimised palette (far off the screen) keeps the stored position and width.
    g.SaveWindowState(*cfg, -32000, -32000, 160, 2, checks);
    cfg->GetString("DlgXY", &v);
    EXPECT_STREQ(v, "100 50");
    cfg->GetString("DlgWt", &v);
    EXPECT_STREQ(v, "640");
}

TEST(PaletteGeometry, PageSwitchResizesOnlyBeyondSixteenPixels) {
    PaletteGeometry g = defaults();
    g.LoadWindowState(nullptr, 0);
    g.h[3] = 510;
    g.h[4] = 600;
    auto keep = g.ApplyPageLayout(0, 3, 500);
    EXPECT_FALSE(keep.resize);
    EXPECT_EQ(g.h[0], 500);
    EXPECT_EQ(keep.sash, g.p[3]);
    auto grow = g.ApplyPageLayout(3, 4, 500);
    EXPECT_TRUE(grow.resize);
    EXPECT_EQ(grow.height, 600);
    EXPECT_EQ(grow.minHeight, g.T + g.F0 + g.L0 + g.m[4]);
    // A palette the user made taller keeps its height on a page with a smaller one.
    auto taller = g.ApplyPageLayout(4, 3, 800);
    EXPECT_FALSE(taller.resize);
    EXPECT_EQ(g.h[4], 800);
    EXPECT_EQ(taller.sash, g.p[3]);
    // Below the page's minimum the palette grows to it even when close to the stored height.
    g.h[5] = 300;
    auto tooSmall = g.ApplyPageLayout(-1, 5, 300);
    EXPECT_TRUE(tooSmall.resize);
    EXPECT_EQ(tooSmall.height, g.T + g.F0 + g.L0 + g.m[5]);
}

TEST(PaletteGeometry, SizeChangeMovesTheSashByTheRules) {
    struct Case {
        const char* name;
        int dH, S;
        std::optional<int> X;
        int F;
        bool atMin;
        int Lh;
        std::optional<int> P;
    };
    const int B = 295;
    const Case cases[] = {
        {"no grow answer", 100, 300, std::nullopt, 40, false, 60, std::nullopt},
        {"grow: both need, more than both", 100, 300, 30, 40, false, 60, 330},
        {"grow: page needs nothing, list scrolls", 100, 300, 0, 40, false, 60, -2},
        {"grow: nobody needs", 100, 300, -5, -5, false, 60, std::nullopt},
        {"grow: between", 60, 300, 30, 40, false, 60, 320},
        {"grow: less than the list", 30, 300, 30, 40, false, 60, std::nullopt},
        {"grow: only page needs, more", 100, 300, 30, -10, false, 60, 330},
        {"grow: only page needs, less", 20, 300, 30, -10, false, 60, 330},
        {"shrink at minimum list", -20, 300, 30, 40, true, 50, 280},
        {"shrink: list has room", -20, 300, 30, -30, false, 60, -2},
        {"shrink: page has room", -20, 300, -40, 10, false, 60, 280},
        {"shrink: both have room together", -20, 300, -18, -10, false, 60, 290},
        {"shrink: page has some room", -20, 300, -5, 10, false, 60, 295},
        {"shrink: list big enough", -20, 300, 5, 10, false, 60, -2},
        {"shrink: list small", -20, 300, 5, 10, false, 40, 314},
        {"shrink: small list, floor B", -20, 200, 5, 10, false, 40, B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaletteGeometry::SashForSize(c.dH, c.S, c.X, c.F, c.atMin, c.Lh, B), c.P);
    }
}
