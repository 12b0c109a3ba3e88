// Colour picking on a page with marks: the colours are those of the page without its marks,
// the visible object first and the ones below on resuming; the page stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/any_info.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// A cyan page, a circle of 60 % "Spot Red" around (300, 400) and a magenta rectangle mark
// over the circle's centre.
struct PickPage {
    // The tool is built from the document, the directory and the info, so it's declared after them
    // and destroyed before them.
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc{1};
    PDFTool tool;
    explicit PickPage(const std::string& extra = "")
        : tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        bindHost();
        CosDoc cos = doc.cos();
        // The four numbers are the CMYK colour of the full ink. A pick reports them unscaled with
        // the tint apart: 0.80 and 0.90 at 0.60, not 0.48 and 0.54.
        CosObj sep = separationSpace(cos, "Spot Red", {0, 0.8, 0.9, 0});
        CosObj spaces = dict(cos);
        pdfDictPut(spaces, "CS0", sep);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "ColorSpace", spaces);
        pdfDictPut(doc.page(0), "Resources", resources);
        // Control point distance for a quarter circle of radius 50, about 27.6; four such curves
        // make the circle.
        const double k = 0.5523 * 50;
        char circle[512];
        std::snprintf(circle, sizeof circle,
                      "350 400 m 350 %g %g 450 300 450 c %g 450 250 %g 250 400 c 250 %g %g 350 "
                      "300 350 c %g 350 350 %g 350 400 c h f\n",
                      400 + k, 300 + k, 300 - k, 400 + k, 400 - k, 300 - k, 300 + k, 400 - k);
        // Painted from the bottom up: the cyan page, the circle, then whatever the test adds.
        const std::string content =
            "1 0 0 0 k 0 0 612 792 re f\n/CS0 cs 0.6 scn\n" + std::string(circle) + extra;
        pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
    }
};

// An unnamed colour gives an empty name, so its text starts with a space.
std::string describe(const MarkColor& c) {
    char t[160];
    std::snprintf(t, sizeof t, "%s %.2f %.2f %.2f %.2f @%.2f", c.GetStoredName(), c.cyan(),
                  c.magenta(), c.yellow(), c.black(), c.tint());
    return t;
}

} // namespace

TEST(FormsPDFManager, PickColor) {
    PickPage p;
    PagePDFManager m(p.tool, 0);
    const double magenta[4] = {0, 1, 0, 0};
    // Moves the 40 by 40 rectangle to 280..320 and 380..420, which centres it on (300, 400).
    const double at[6] = {1, 0, 0, 1, 280, 380};
    ASSERT_GE(m.AddRectangle(40, 40, at, MarkColor(magenta), 1.0), 0);
    const std::string contentsBefore =
        streamData(CosArrayGet(pdfDictGet(p.doc.page(0), "Contents"),
                               CosArrayLength(pdfDictGet(p.doc.page(0), "Contents")) - 1));
    // Adding the mark may have set the flag; clearing it makes the check at the end speak for
    // PickColor alone.
    PDDocClearFlags(p.doc.pd(), PDDocNeedsSave);

    constexpr auto kTop = FormsPDFManager::HitFrom::Top;
    constexpr auto kBelowLastHit = FormsPDFManager::HitFrom::BelowLastHit;
    // The order matters: a BelowLastHit case goes on from the hit of the case before it. The point
    // (262, 362) is about 53.7 from the centre, outside the radius of 50 but within the circle's
    // box.
    struct Case {
        const char* what;
        double x, y;
        FormsPDFManager::HitFrom from;
        const char* want;
    } cases[] = {
        {"the spot circle under the mark", 300, 400, kTop, "Spot Red 0.00 0.80 0.90 0.00 @0.60"},
        {"below it, the cyan page", 300, 400, kBelowLastHit, " 1.00 0.00 0.00 0.00 @1.00"},
        {"nothing further below", 300, 400, kBelowLastHit, " 0.00 0.00 0.00 0.00 @1.00"},
        {"beside the circle, inside its box", 262, 362, kTop, " 1.00 0.00 0.00 0.00 @1.00"},
        {"page corner", 10, 10, kTop, " 1.00 0.00 0.00 0.00 @1.00"},
        {"off the page", 700, 900, kTop, " 0.00 0.00 0.00 0.00 @1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as magenta, a result no case expects, so a pick that leaves the colour untouched
        // fails.
        MarkColor color(magenta);
        EXPECT_TRUE(m.PickColor(c.x, c.y, c.from, color));
        EXPECT_EQ(describe(color), c.want);
    }
    // The marks are back and the document is not marked changed.
    CosObj contents = pdfDictGet(p.doc.page(0), "Contents");
    EXPECT_EQ(streamData(CosArrayGet(contents, CosArrayLength(contents) - 1)), contentsBefore);
    // The mark's resource name must still lead to the very same object, not to a copy, hence the
    // comparison of IDs.
    CosObj xobjects = pdfDictGet(pdfDictGet(p.doc.page(0), "Resources"), "XObject");
    EXPECT_EQ(CosObjGetID(pdfDictGet(xobjects, ASAtomGetString(m.list()->form(0)->name()))),
              CosObjGetID(m.list()->form(0)->object()));
    EXPECT_EQ(PDDocGetFlags(p.doc.pd()) & PDDocNeedsSave, 0);

    // A model built again answers the same.
    m.FreeColorData();
    MarkColor color;
    EXPECT_TRUE(m.PickColor(300, 400, FormsPDFManager::HitFrom::Top, color));
    EXPECT_EQ(describe(color), "Spot Red 0.00 0.80 0.90 0.00 @0.60");
}

TEST(FormsPDFManager, PickColorOnAnUnreadablePage) {
    // The bad operator comes after the valid painting, so the page fails as a whole even though
    // the circle was already drawn.
    PickPage p("1 2 (3) 4 k\n"); // "k" with a string among its operands
    PagePDFManager m(p.tool, 0);
    const double magenta[4] = {0, 1, 0, 0};
    MarkColor color(magenta);
    // The colour is reset just as for a point off the page, where the call returns true; only the
    // return value and the recorded error tell the two apart.
    EXPECT_FALSE(m.PickColor(300, 400, FormsPDFManager::HitFrom::Top, color));
    EXPECT_EQ(describe(color), " 0.00 0.00 0.00 0.00 @1.00");
    EXPECT_TRUE(m.info().hasErrors());
    EXPECT_FALSE(m.BuildColorPage());
}
