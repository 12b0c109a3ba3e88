// The optimisation page operations without the graphic object model: with no PageGraphics
// registered they fail with a message and leave pages alone; stroke thinning, which needs no
// geometry, against a stand-in registration. Outlines, masks and shrunk fills are checked with
// the model itself in the graphics tests.
#include "pdf/doc/pdf_tool_x.h"

#include <gtest/gtest.h>

#include "color/s_col_table.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Answers every geometric question with a failure.
class NoGeometry : public PageGraphics {
public:
    std::unique_ptr<TextOutliner> newTextOutliner(AnyInfo*, const char*, const char*) override {
        return nullptr;
    }
    std::unique_ptr<PageArea> areaOfPath(const PagePath&, const double*, FillRule) override {
        return nullptr;
    }
    std::unique_ptr<PageArea> areaOfRect(const double*, const double*) override { return nullptr; }
    int combine(const PageArea&, const PageArea&, Combine, std::unique_ptr<PageArea>&) override {
        return 4;
    }
    int offset(const PageArea&, double, OffsetWay, Corners, std::unique_ptr<PageArea>&) override {
        return 4;
    }
    int rasterize(const PageArea&, double, PageMaskBits&) override { return 4; }
};

struct Registered {
    explicit Registered(PageGraphics* g) { registerPageGraphics(g); }
    ~Registered() { registerPageGraphics(nullptr); }
};

const char* const kPage = "0 0 0 1 k 0 0 0 1 K 0.5 w 10 10 m 100 10 l S 0 0 100 100 re f\n";

} // namespace

TEST(PDFToolXOptimize, WithoutPageGraphicsEveryOperationFailsAndPagesStay) {
    bindHost();
    registerPageGraphics(nullptr);
    TestDoc d(1);
    setContents(d, 0, kPage);
    const std::string before = contentText(d.page(0));
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    SColTable inks;
    inks.addProcessColors();
    EXPECT_FALSE(tool.outlineText(0, 0, {.type1 = true, .trueType = true, .fontFile3 = true},
                                  nullptr, nullptr));
    EXPECT_FALSE(tool.outlinePageText(0, nullptr, nullptr,
                                      {.type1 = true, .trueType = true, .fontFile3 = true}));
    EXPECT_EQ(tool.rasterizeSmallFills(0, 0, nullptr, 200, 200, 300), 0);
    EXPECT_EQ(tool.thinDarkObjects(0, 0, 0.1, 0, inks, nullptr, nullptr), 0);
    EXPECT_EQ(tool.thinPageDarkObjects(0, 0.1, 0, inks), 0);
    EXPECT_EQ(codes(info), (std::vector<int>{3, 3, 3, 3, 3})) << messages(info);
    EXPECT_EQ(contentText(d.page(0)), before);
}

TEST(PDFToolXOptimize, DarkStrokesLoseTheAmountInTheirOwnUnits) {
    bindHost();
    NoGeometry none;
    Registered reg(&none);
    SColTable inks;
    inks.addProcessColors();
    struct Case {
        const char* content;
        double amount;
        double threshold;
        int changed;
        const char* expected; // in the written content
        const char* later;    // after it (may be null)
    };
    const Case cases[] = {
        // 0.5 thinned by 0.1; the light stroke after it keeps its 0.5.
        {"0 0 0 1 K 0.5 w 10 10 m 100 10 l S 0 0 0 0.05 K 10 20 m 100 20 l S\n", 0.1, 0.5, 1,
         "0.4 w", "0.5 w"},
        {"0 0 0 1 K 0.5 w 10 10 m 100 10 l S 10 20 m 100 20 l S\n", 0.1, 0.5, 2, "0.4 w", nullptr},
        // An amount below 0.02 changes nothing; a stroke no wider than the amount neither.
        {"0 0 0 1 K 0.5 w 10 10 m 100 10 l S\n", 0.01, 0.5, 0, nullptr, nullptr},
        {"0 0 0 1 K 0.08 w 10 10 m 100 10 l S\n", 0.1, 0.5, 0, nullptr, nullptr},
        // Light strokes stay under the density threshold.
        {"0 0 0 0.05 K 0.5 w 10 10 m 100 10 l S\n", 0.1, 0.5, 0, nullptr, nullptr},
        // Scaled by 2 both ways: half the amount in its own units.
        {"q 2 0 0 2 0 0 cm 0 0 0 1 K 0.5 w 10 10 m 100 10 l S Q\n", 0.1, 0.5, 1, "0.45 w", nullptr},
        // Scaled one way only: left alone.
        {"q 2 0 0 1 0 0 cm 0 0 0 1 K 0.5 w 10 10 m 100 10 l S Q\n", 0.1, 0.5, 0, nullptr, nullptr},
        // Gray 0 is black, gray 1 white.
        {"0 G 0.5 w 10 10 m 100 10 l S\n", 0.1, 0.5, 1, "0.4 w", nullptr},
        {"1 G 0.5 w 10 10 m 100 10 l S\n", 0.1, 0.5, 0, nullptr, nullptr},
        // Clips are never thinned.
        {"0 0 0 1 K 0.5 w 0 0 50 50 re W n 10 10 m 100 10 l S\n", 0.1, 0.5, 1, "0.4 w", nullptr},
    };
    fptest::TempDir dir;
    bool checked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TestDoc d(1);
        setContents(d, 0, c.content);
        const std::string before = contentText(d.page(0));
        AnyInfo info;
        PDFToolX tool(d.pd(), FilePath(), &info, "");
        EXPECT_EQ(tool.thinDarkObjects(0, -1, c.amount, c.threshold, inks, nullptr, nullptr),
                  c.changed)
            << messages(info);
        EXPECT_FALSE(info.hasErrors()) << messages(info);
        const std::string after = contentText(d.page(0));
        if (!c.expected) {
            EXPECT_EQ(after, before);
            continue;
        }
        const size_t at = after.find(c.expected);
        EXPECT_NE(at, std::string::npos) << after;
        if (c.later) {
            EXPECT_NE(after.find(c.later, at), std::string::npos) << after;
        }
        if (checked)
            continue;
        checked = true;
        const fs::path file = dir / "thin.pdf";
        d.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

TEST(PDFToolXOptimize, AFailedGeometryLeavesFillsAndUnparsablePagesReportError200) {
    bindHost();
    NoGeometry none;
    Registered reg(&none);
    SColTable inks;
    inks.addProcessColors();
    TestDoc d(2);
    setContents(d, 0, "0 0 0 1 k 0 0 100 100 re f\n");
    setContents(d, 1, "q q BT ET\n(broken) Tj Q\n");
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    const std::string before = contentText(d.page(0));
    EXPECT_EQ(tool.thinPageDarkObjects(0, 0.2, 0.5, inks), 0);
    EXPECT_EQ(tool.rasterizeSmallFills(0, 0, nullptr, 200, 200, 300), 0);
    EXPECT_EQ(contentText(d.page(0)), before);
    EXPECT_FALSE(info.hasErrors()) << messages(info);
    const std::string broken = contentText(d.page(1));
    EXPECT_EQ(tool.thinPageDarkObjects(1, 0.2, 0.5, inks), 0);
    EXPECT_EQ(codes(info), (std::vector<int>{200})) << messages(info);
    EXPECT_EQ(contentText(d.page(1)), broken);
}
