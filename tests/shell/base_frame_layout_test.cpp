/*
 * Checks the tool frames' layout helpers through tables of inputs and expected results, then the
 * placing of tool windows from stored preferences. The placement tests share a fixture that gives
 * each test its own preferences folder. They store a position and size under a key prefix, call
 * PlaceToolWindow and compare the rectangle, and some also read the keys back. Throughout, a Rect
 * holds left, top, right and bottom, while a WindowRect holds x, y, width and height.
 */
#include "toolui/base_frame_layout.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/preferences.h"
#include "support/test_support.h"

using namespace BaseFrameLayout;

// The box widens at 1000 and again at 10000 pages. The label right-aligns the count in three
// places, so 0 gets two more blanks than 999, while the status text is unpadded and ends in a
// blank.
TEST(BaseFrameLayout, PageBoxWidthAndLabels) {
    struct Case {
        int pages, width;
        const char* label;
        const char* status;
    };
    const Case cases[] = {
        {0, 28, " /    0", " /  0 "},
        {1, 28, " /    1", " /  1 "},
        {999, 28, " /  999", " /  999 "},
        {1000, 36, " /  1000", " /  1000 "},
        {9999, 36, " /  9999", " /  9999 "},
        {10000, 42, " /  10000", " /  10000 "},
        {123456, 42, " /  123456", " /  123456 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        EXPECT_EQ(PageBoxWidth(c.pages), c.width);
        EXPECT_EQ(PageCountLabel(c.pages), c.label);
        EXPECT_EQ(PageStatusLabel(c.pages), c.status);
    }
}

// Typed pages count from 1 and results from 0, so 5 of 10 gives 4; -1 means no such page. The
// INT_MIN row matters because subtracting 1 before the range check would overflow.
TEST(BaseFrameLayout, TypedPageNeverOverflows) {
    struct Case {
        int typed, pages, page;
    };
    const Case cases[] = {
        {1, 1, 0},         {5, 10, 4},        {10, 10, 9},
        {11, 10, -1},      {0, 10, -1},       {-3, 10, -1},
        {INT_MIN, 10, -1}, {INT_MAX, 10, -1}, {INT_MAX, INT_MAX, INT_MAX - 1},
        {1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(PageFromEntry(c.typed, c.pages), c.page);
    }
}

TEST(BaseFrameLayout, FitCommandAfterAViewChange) {
    struct Case {
        double rw, rh, dx, dy;
        int command;
    };
    // The columns are the visible fractions of the page's width and height, the horizontal and
    // vertical change, and the command, where 0 stands for none.
    const Case cases[] = {
        {0.94, 1.0, 10, 0, 0},          // too little of the page visible: nothing
        {1.0, 0.94, 10, 0, 0},          //
        {1.0, 1.0, 10, 0, kFitWidth},   // all visible, horizontal change
        {1.0, 1.0, 0, 10, kFitHeight},  // all visible, vertical change
        {1.0, 1.2, 5, 5, kFitWidth},    // height to spare, equal changes
        {1.2, 1.0, 5, 5, kFitHeight},   // width to spare, equal changes
        {0.97, 1.1, -4, 0, kFitWidth},  // narrower than the page and shrinking horizontally
        {1.1, 0.97, 0, -4, kFitHeight}, // lower than the page and shrinking vertically
        {0.97, 0.96, 3, 3, kFitHeight}, // neither: the smaller fraction decides
        {0.96, 0.97, 3, 3, kFitWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rw << " " << c.rh << " " << c.dx << " " << c.dy);
        EXPECT_EQ(ChooseFitCommand(c.rw, c.rh, c.dx, c.dy), c.command);
    }
}

// A prefix must match whole and in its exact case: "da" and "CMPX" give -1 although "DA" and "CMP"
// are known.
TEST(BaseFrameLayout, KeyPrefixes) {
    const std::pair<const wchar_t*, int> cases[] = {
        {L"PA", 0}, {L"SK", 1}, {L"BC", 2},  {L"VDP", 3}, {L"CMP", 4},   {L"VER", 5},
        {L"VV", 6}, {L"DA", 7}, {L"da", -1}, {L"", -1},   {L"CMPX", -1},
    };
    for (const auto& [prefix, index] : cases)
        EXPECT_EQ(KeyPrefixIndex(prefix), index) << std::wstring(prefix).size();
}

TEST(BaseFrameLayout, DisplayFit) {
    const std::vector<Rect> displays = {{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}};
    const Rect host{100, 50, 1100, 850};
    struct Case {
        WindowRect in;
        bool maximised;
        WindowRect out;
    };
    // The display with the larger overlap wins. At x 1700 a 400 wide window has 220 on the first
    // display and 180 on the second, so it moves left to 1920 - 400 = 1520. At 1800 only 120 are
    // on the first, so it moves right to 1920. The centred case uses the host's middle (600, 450),
    // less half of 400 x 200.
    const Case cases[] = {
        {{-8, -8, 1936, 1056}, true, {-8, -8, 1936, 1056}},    // the maximised rectangle
        {{200, 100, 800, 600}, false, {200, 100, 800, 600}},   // already visible
        {{1700, 100, 400, 300}, false, {1520, 100, 400, 300}}, // mostly on the first
        {{1800, 100, 400, 300}, false, {1920, 100, 400, 300}}, // mostly on the second
        {{3000, 900, 400, 300}, false, {2800, 724, 400, 300}}, // moved into the second
        {{100, 100, 2500, 2000}, false, {0, 0, 1920, 1040}},   // shrunk into the first
        {{5000, 5000, 400, 200}, false, {400, 350, 400, 200}}, // on no display: centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.x << "," << c.in.y);
        // The fit changes its argument in place, so it gets a copy; the return value only tells
        // whether the rectangle stands for a maximised window.
        WindowRect r = c.in;
        EXPECT_EQ(FitWindowRectToDisplay(r, displays, host), c.maximised);
        EXPECT_EQ(r, c.out);
    }
    // A frame the toolkit reports maximised (under GTK it fills the work area exactly) is
    // stored so that it comes back maximised.
    WindowRect gtkMaximised = MaximisedWindowRect(displays, {0, 0, 1920, 1040});
    // The stored form reaches 8 beyond the work area on each side: 1920 + 16 = 1936 and 1040 + 16
    // = 1056.
    EXPECT_EQ(gtkMaximised, (WindowRect{-8, -8, 1936, 1056}));
    EXPECT_TRUE(FitWindowRectToDisplay(gtkMaximised, displays, host));
    WindowRect workArea{0, 0, 1920, 1040};
    // The bare work area does not count as maximised, which is why the conversion above is needed
    // before storing.
    EXPECT_FALSE(FitWindowRectToDisplay(workArea, displays, host));
    // With no displays to compare against, the values come back unchanged.
    EXPECT_EQ(MaximisedWindowRect({}, {5, 6, 7, 8}), (WindowRect{5, 6, 7, 8}));
}

namespace {

// Preferences is shared by the whole process, so each test has to end it and set its folder anew.
class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Preferences::Exit();
        Preferences::SetConfigFolder((dir.path() / "config").string());
        prefs = Preferences::Instance();
    }
    // Runs before the member dir is destroyed, so the preferences end while their folder still
    // exists.
    void TearDown() override {
        Preferences::Exit();
        Preferences::SetConfigFolder("");
    }
    void store(const std::wstring& prefix, int x, int y, int w, int h) {
        WriteIntPref(prefs, prefix + L"WindowX", x);
        WriteIntPref(prefs, prefix + L"WindowY", y);
        WriteIntPref(prefs, prefix + L"WindowWidth", w);
        WriteIntPref(prefs, prefix + L"WindowHeight", h);
    }
    // INT_MIN marks a key that cannot be read, a value no test here stores.
    int stored(const std::wstring& key) {
        PREFInt i;
        return i.Init(key, prefs) ? i.Get() : INT_MIN;
    }
    fptest::TempDir dir;
    Preferences* prefs = nullptr;
    const std::vector<Rect> displays = {{0, 0, 1920, 1040}};
    const Rect hostFrame{50, 40, 1250, 940};
    const Rect noBorders{};
};

} // namespace

// While the flag is false the host's rectangle wins over the stored one: 1250 - 50 = 1200 wide,
// 940 - 40 = 900 high. That call sets the flag, so the second one reads the stored values.
TEST_F(WindowStateTest, FirstOpeningUsesTheHostWindowThenTheSavedValues) {
    store(L"CMP", 300, 200, 900, 700);
    bool placed = false;
    Placement p = PlaceToolWindow(L"CMP", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_TRUE(placed);
    EXPECT_EQ(p.rect, (WindowRect{50, 40, 1200, 900}));
    p = PlaceToolWindow(L"CMP", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_EQ(p.rect, (WindowRect{300, 200, 900, 700}));
    EXPECT_FALSE(p.maximise);
}

TEST_F(WindowStateTest, StoredValuesTakeTheirLimitsAndDefaults) {
    struct Case {
        int x, y, w, h;
        WindowRect rect;
    };
    // Each value is judged by itself: in the second row x, width and height fall back to 100, 400
    // and 600, while y keeps its valid 0.
    const Case cases[] = {
        {-20, -20, 400, 600, {0, 0, 400, 600}}, // -20 stays; the display fit moves it in
        {-21, 0, 399, 599, {100, 0, 400, 600}}, // below the limits: the defaults
        {10, 10, 800, 900, {10, 10, 800, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        store(L"PA", c.x, c.y, c.w, c.h);
        // Already true, so the stored values are read instead of the host's rectangle.
        bool placed = true;
        Placement p = PlaceToolWindow(L"PA", prefs, placed, hostFrame, noBorders, displays, 1.0);
        EXPECT_EQ(p.rect, c.rect);
    }
    // The defaults were written back.
    EXPECT_EQ(stored(L"PAWindowX"), 10);
    store(L"PA", -21, 0, 399, 599);
    bool placed = true;
    PlaceToolWindow(L"PA", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_EQ(stored(L"PAWindowX"), 100);
    EXPECT_EQ(stored(L"PAWindowWidth"), 400);
    EXPECT_EQ(stored(L"PAWindowHeight"), 600);
    // A missing key is created with its default.
    placed = true;
    PlaceToolWindow(L"SK", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_EQ(stored(L"SKWindowY"), 100);
}

TEST_F(WindowStateTest, DocumentAssemblyAndUnknownPrefixes) {
    bool placed = true;
    // Exactly the defaults: over the host window instead.
    Placement p = PlaceToolWindow(L"DA", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_EQ(p.rect, (WindowRect{50, 40, 1200, 900}));
    // One value off the defaults, x 120, is enough to keep the stored place.
    store(L"DA", 120, 100, 400, 600);
    p = PlaceToolWindow(L"DA", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_EQ(p.rect, (WindowRect{120, 100, 400, 600}));
    // An unknown prefix neither sets the flag nor creates keys.
    bool untouched = false;
    p = PlaceToolWindow(L"XY", prefs, untouched, hostFrame, noBorders, displays, 1.5);
    EXPECT_FALSE(untouched);
    EXPECT_EQ(p.rect, (WindowRect{100, 100, 900, 900}));
    EXPECT_EQ(stored(L"XYWindowX"), INT_MIN);
}

// The top moves from -30 to 0 while the bottom stays at 1044, so the height is 1044; the left edge
// keeps its -4 and the width is 1924 + 4 = 1928.
TEST_F(WindowStateTest, HostWindowAboveTheScreenIsTakenDirectly) {
    const Rect frame{-4, -30, 1924, 1044};
    const Rect borders{4, 4, 4, 4};
    bool placed = false;
    Placement p = PlaceToolWindow(L"VER", prefs, placed, frame, borders, displays, 1.0);
    EXPECT_TRUE(p.direct);
    EXPECT_EQ(p.rect, (WindowRect{-4, 0, 1928, 1044}));
}

TEST_F(WindowStateTest, MaximisedRectangleIsRecognised) {
    // An x of -8 is within the lower limit of -20, so the values reach the display fit unreplaced
    // and are recognised there.
    store(L"VV", -8, -8, 1936, 1056);
    bool placed = true;
    Placement p = PlaceToolWindow(L"VV", prefs, placed, hostFrame, noBorders, displays, 1.0);
    EXPECT_TRUE(p.maximise);
}

TEST_F(WindowStateTest, TextKeysTakeTheirDefault) {
    EXPECT_EQ(ReadTextPref(prefs, L"CMPUnit", L"mm"), L"mm");
    WriteTextPref(prefs, L"CMPUnit", L"inch");
    EXPECT_EQ(ReadTextPref(prefs, L"CMPUnit", L"mm"), L"inch");
    // An empty stored text counts as missing, so the default returns.
    WriteTextPref(prefs, L"CMPUnit", L"");
    EXPECT_EQ(ReadTextPref(prefs, L"CMPUnit", L"mm"), L"mm");
}
