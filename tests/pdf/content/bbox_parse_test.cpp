#include "pdf/content/bbox_parse.h"

#include <cmath>
#include <regex>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

struct Box {
    double left, bottom, right, top;
};

Box measure(ContentPage& page, ASInt32 lineWidth, const char* filter = nullptr,
            Box* marks = nullptr) {
    BBoxParse walker(nullptr, lineWidth);
    if (filter) {
        const ASAtom a = ASAtomFromString(filter);
        walker.setColorants(&a, 1);
    }
    EXPECT_TRUE(walker.setPage(page.page()));
    EXPECT_TRUE(walker.parseContents(page.contents())) << walker.errorText();
    walker.reset();
    const ASFixed* b = walker.contentBox();
    if (marks) {
        const ASFixed* m = walker.markBox();
        *marks = {m[0] / 65536.0, m[3] / 65536.0, m[2] / 65536.0, m[1] / 65536.0};
    }
    return {b[0] / 65536.0, b[3] / 65536.0, b[2] / 65536.0, b[1] / 65536.0};
}

void expectBox(const Box& got, const Box& want, double tolerance) {
    EXPECT_NEAR(got.left, want.left, tolerance);
    EXPECT_NEAR(got.bottom, want.bottom, tolerance);
    EXPECT_NEAR(got.right, want.right, tolerance);
    EXPECT_NEAR(got.top, want.top, tolerance);
}

} // namespace

TEST(BBoxParse, MeasuresPaintedContentWithinItsClips) {
    struct Case {
        const char* content;
        ASInt32 lineWidth;
        Box want;
    };
    const Case cases[] = {
        {"10 10 100 50 re f", 0, {10, 10, 110, 60}},
        {"q 0 0 50 50 re W n 10 10 100 50 re f Q", 0, {10, 10, 50, 50}},
        {"q 0 0 50 50 re W n 200 200 10 10 re f Q 5 5 1 1 re f", 0, {5, 5, 6, 6}},
        {"2 w 0 100 m 100 100 l S", 1, {0, 99, 101, 101}}, // clamped to the page
        {"2 w 0 100 m 100 100 l S 0 0 m 0 0 l f 300 300 m 301 301 l S", 0, {0, 100, 301, 301}},
        {"2 w 10 M 100 100 m 200 100 l 150 200 l h S", 1, {95, 95, 205, 205}},
        {"q 2 0 0 2 10 10 cm /Im0 Do Q", 0, {10, 10, 12, 12}},
        {"/Fm0 Do", 0, {0, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ContentPage page(c.content);
        page.addForm("Fm0", "0 0 100 100 re f", CosNewNull(), "0 0 20 20");
        page.addGrayImage("Im0", 1, 1, std::string("\x80", 1));
        expectBox(measure(page, c.lineWidth), c.want, 0.001);
    }
}

TEST(BBoxParse, TextModesFiltersAndMarkLines) {
    ContentPage page("BT /F1 10 Tf 3 Tr 100 100 Td (abc) Tj ET 0 0 10 10 re f");
    page.addHelvetica("F1");
    expectBox(measure(page, 0), {0, 0, 10, 10}, 0.001);
    // Clipping text narrows the clip only at ET.
    page.setContent("BT /F1 10 Tf 7 Tr 100 100 Td (abc) Tj ET 0 0 612 792 re f");
    const Box clipped = measure(page, 0);
    EXPECT_GT(clipped.left, 98); // the font box reaches 1.66 left of the origin
    EXPECT_LT(clipped.right, 130);
    // Filter Black: white gray does not count, half gray does.
    page.setContent("1 g 0 0 50 50 re f 0.5 g 100 100 10 10 re f");
    expectBox(measure(page, 0, "Black"), {100, 100, 110, 110}, 0.001);
    // Registration hairlines in the outer thirds give the mark box.
    CosObj all = CosNewArray(page.cos(), false, 4);
    CosArrayInsert(all, 0, costest::name(page.cos(), "Separation"));
    CosArrayInsert(all, 1, costest::name(page.cos(), "All"));
    CosArrayInsert(all, 2, costest::name(page.cos(), "DeviceCMYK"));
    CosObj fn = CosNewDict(page.cos(), false, 4);
    CosDictPutKeyString(fn, "FunctionType", costest::integer(page.cos(), 2));
    CosDictPutKeyString(fn, "Domain", page.numbers("0 1"));
    CosDictPutKeyString(fn, "C0", page.numbers("0 0 0 0"));
    CosDictPutKeyString(fn, "C1", page.numbers("1 1 1 1"));
    CosDictPutKeyString(fn, "N", costest::integer(page.cos(), 1));
    CosArrayInsert(all, 3, fn);
    CosDictPutKeyString(page.category("ColorSpace"), "Reg", all);
    page.setContent("/Reg CS 1 SC 0.25 w 20 10 m 20 40 l S 22 10 m 22 40 l S "
                    "580 750 m 580 780 l S 578 750 m 578 780 l S");
    Box marks;
    measure(page, 0, nullptr, &marks);
    EXPECT_NEAR(marks.left, 22, 0.001);
    EXPECT_NEAR(marks.right, 578, 0.001);
}

TEST(BBoxParse, AgreesWithGhostscriptsBoundingBox) {
    const char* contents[] = {
        "0.3 0.5 0.2 rg 72 100 300 200 re f 100 400 m 300 600 l 500 420 l h f",
        "q 50 50 300 300 re W n 0 0 1 rg 0 0 612 792 re f Q 0 g 400 400 20 20 re f",
        "q 200 0 0 100 150 300 cm /Im0 Do Q q 1 0 0 1 20 600 cm /Fm0 Do Q",
        "q 2 w 100 100 m 500 100 l S Q",
    };
    fptest::TempDir dir;
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        ContentPage page(content);
        page.addForm("Fm0", "0 0 1 rg 0 0 100 100 re f", CosNewNull(), "0 0 50 50");
        page.addGrayImage("Im0", 2, 2, std::string("\x10\x20\x30\x40", 4));
        const Box ours = measure(page, 1);
        const auto file = dir / "bbox.pdf";
        page.save(file);
        const auto r = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", file.string()});
        std::smatch m;
        const std::regex hires("%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
        ASSERT_TRUE(std::regex_search(r.out, m, hires)) << r.out;
        const Box gs{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
        // A butt-capped stroke ends at its end points; ours adds half the width everywhere.
        const bool stroke = std::string(content).find(" S") != std::string::npos;
        if (stroke) {
            EXPECT_NEAR(ours.bottom, gs.bottom, 0.5);
            EXPECT_NEAR(ours.top, gs.top, 0.5);
        } else {
            expectBox(ours, gs, 0.5);
        }
    }
}
