// Flattening forms dissolves them into the page without changing its look: clashing resource
// names get names of their own, clips inside a form end with it, and the BBox still clips.
#include "pdf/layers/pdf_form_layer.h"

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

CosObj font(CosDoc doc, const char* base) {
    CosObj f = CosNewDict(doc, true, 4);
    CosDictPutKeyString(f, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(f, "Subtype", costest::name(doc, "Type1"));
    CosDictPutKeyString(f, "BaseFont", costest::name(doc, base));
    return f;
}

// Builds an axial shading along x from 0 to 100. The function runs from white to `c1` with
// exponent 1, so colours change linearly: with `c1` {1, 0, 0}, x = 75 gives (1, 0.25, 0.25). The
// pattern has no Matrix, so its coordinates follow the content stream that uses it, and a form
// dissolved into the page must keep its gradient where the form was placed.
CosObj shadingPattern(CosDoc doc, std::initializer_list<double> c1) {
    CosObj fn = CosNewDict(doc, false, 5);
    CosDictPutKeyString(fn, "FunctionType", costest::integer(doc, 2));
    CosDictPutKeyString(fn, "Domain", costest::numbers(doc, {0, 1}));
    CosDictPutKeyString(fn, "C0", costest::numbers(doc, {1, 1, 1}));
    CosDictPutKeyString(fn, "C1", costest::numbers(doc, c1));
    CosDictPutKeyString(fn, "N", costest::integer(doc, 1));
    CosObj sh = CosNewDict(doc, false, 4);
    CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
    CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, "DeviceRGB"));
    CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    CosObj p = CosNewDict(doc, true, 2);
    CosDictPutKeyString(p, "PatternType", costest::integer(doc, 2));
    CosDictPutKeyString(p, "Shading", sh);
    return p;
}

// Runs the whole trip on the page in place: parse, flatten, write back. The checks are EXPECTs, so
// a failed step is reported and the run goes on to return the count from flattenForms.
int flattenAndStore(ContentPage& page) {
    PDFPage model(nullptr, 1, 1);
    EXPECT_TRUE(model.setPage(page.page()));
    EXPECT_TRUE(model.parseContents(page.contents())) << model.errorText();
    const int n = model.flattenForms(page.page());
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    // The written content takes the place of the page's own; the tests read the result back
    // through `page.contents()` and by saving the page again.
    EXPECT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
    return n;
}

} // namespace

TEST(PDFFormFlatten, RendersAsBeforeWithClashingNamesAndInnerClips) {
    struct Case {
        const char* name;
        const char* content;
        // When true, the form binds CS0, F1 and P0 to other objects than the page does, so the
        // same names clash once both share one content stream.
        bool formsOwnResources;
        const char* group; // "I", "K" or "" (none)
        // Counts placements, not forms: the first case draws Fm0 twice and expects 2.
        int flattened;
    };
    // Cases that flatten end with a page fill outside the form's inner clip, so a clip that leaked
    // would erase it. In the scaled case the clip 10..90 becomes x 70..230, y 420..580, while the
    // fill covers 20..80 both ways.
    const Case cases[] = {
        {"own resources, placed twice",
         "q 1 0 0 1 100 100 cm /Fm0 Do Q /CS0 cs 1 sc 400 100 50 50 re f /F1 12 Tf BT 400 50 Td "
         "(Page) Tj ET /Fm0 Do 0 1 0 rg 300 300 100 100 re f",
         true, "", 2},
        {"shared resources, matrix and clip", "/Fm0 Do 0 0 1 rg 50 50 300 300 re f", false, "", 1},
        {"nested in a scaled placement", "q 2 0 0 2 50 400 cm /Fm0 Do Q 0 1 0 rg 20 20 60 60 re f",
         true, "", 1},
        {"isolated group stays", "/Fm0 Do 0 1 0 rg 300 300 100 100 re f", true, "I", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        CosDoc doc = page.cos();
        CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                            contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
        CosDictPutKeyString(page.category("Font"), "F1", font(doc, "Helvetica"));
        CosDictPutKeyString(page.category("Pattern"), "P0", shadingPattern(doc, {0, 1, 0}));
        // Stays null in the shared case, where CS0, F1 and P0 are bound in the page's categories
        // alone.
        CosObj res = CosNewNull();
        // The text, spot fill and gradient come before the clip. The last fill reaches from -50 to
        // 250 but shows just within 10..90, and no q/Q in the form itself ends that clip or the
        // blue colour.
        const char* inner = "/CS0 cs 1 sc 0 0 50 50 re f BT /F1 20 Tf 0 60 Td (Fm) Tj ET "
                            "/Pattern cs /P0 scn 50 0 50 50 re f "
                            "10 10 80 80 re W n 0 0 1 rg -50 -50 300 300 re f";
        if (c.formsOwnResources) {
            res = CosNewDict(doc, false, 4);
            CosObj cs = CosNewDict(doc, false, 1), fonts = CosNewDict(doc, false, 1),
                   patterns = CosNewDict(doc, false, 1);
            CosDictPutKeyString(cs, "CS0",
                                contenttest::separationSpace(doc, "Spot2", {1, 0, 0, 0}));
            CosDictPutKeyString(fonts, "F1", font(doc, "Courier"));
            CosDictPutKeyString(patterns, "P0", shadingPattern(doc, {1, 0, 0}));
            CosDictPutKeyString(res, "ColorSpace", cs);
            CosDictPutKeyString(res, "Font", fonts);
            CosDictPutKeyString(res, "Pattern", patterns);
        }
        CosObj form = page.addForm("Fm0", inner, res);
        // This matrix moves the form by 300 and 500, so its first square, 0 0 50 50, lands at 300
        // 500. Flattening has to carry the shift into the page, as no form is left to hold it.
        if (!c.formsOwnResources)
            CosDictPutKeyString(CosStreamDict(form), "Matrix",
                                costest::numbers(doc, {1, 0, 0, 1, 300, 500}));
        if (*c.group) {
            CosObj g = CosNewDict(doc, false, 3);
            CosDictPutKeyString(g, "S", costest::name(doc, "Transparency"));
            // The case's string is itself the key set to true. An isolated group is composited
            // apart from its backdrop, so the test expects it to stay a form.
            CosDictPutKeyString(g, c.group, CosNewBoolean(doc, false, true));
            CosDictPutKeyString(CosStreamDict(form), "Group", g);
        }
        fptest::TempDir dir;
        // Saved before flattening, since that changes this same page and the rendering to compare
        // with would be gone.
        page.save(dir / "before.pdf");
        EXPECT_EQ(flattenAndStore(page), c.flattened);
        const std::string stored = costest::streamData(page.contents());
        // Checks both directions: no Do may remain once forms were flattened, and the isolated
        // group must still be drawn by one.
        EXPECT_EQ(stored.find(" Do") == std::string::npos, c.flattened > 0) << stored;
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 0)
            << stored;
    }
}

// The form's resources move into the page under the form's name as prefix; a prefixed name the
// page already binds to another object takes a numbered fallback (colour spaces, ExtGStates and
// fonts alike), so no layer is pointed at the page's object.
TEST(PDFFormFlatten, PrefixedNamesBoundElsewhereTakeANumberedFallback) {
    // The page draws the form first and then uses Fm0CS0, Fm0GS0 and Fm0F1 itself, the very names
    // that prefixing CS0, GS0 and F1 with Fm0 would give.
    ContentPage page("/Fm0 Do /Fm0CS0 cs 1 sc 300 300 50 50 re f /Fm0GS0 gs "
                     "BT /Fm0F1 12 Tf 300 200 Td (Page) Tj ET");
    CosDoc doc = page.cos();
    CosDictPutKeyString(page.category("ColorSpace"), "Fm0CS0",
                        contenttest::separationSpace(doc, "Spot3", {0, 0, 1, 0}));
    CosDictPutKeyString(page.category("Font"), "Fm0F1", font(doc, "Times-Roman"));
    CosObj pageGS = CosNewDict(doc, false, 1);
    CosDictPutKeyString(pageGS, "LW", costest::integer(doc, 1));
    CosDictPutKeyString(page.category("ExtGState"), "Fm0GS0", pageGS);
    CosObj res = CosNewDict(doc, false, 3);
    CosObj cs = CosNewDict(doc, false, 1), fonts = CosNewDict(doc, false, 1),
           gs = CosNewDict(doc, false, 1);
    CosDictPutKeyString(cs, "CS0", contenttest::separationSpace(doc, "Spot2", {1, 0, 0, 0}));
    CosDictPutKeyString(fonts, "F1", font(doc, "Courier"));
    CosObj formGS = CosNewDict(doc, false, 1);
    // Width 6 against the page's 1: the form strokes a diagonal line, so a layer pointed at the
    // page's Fm0GS0 would draw it visibly thinner.
    CosDictPutKeyString(formGS, "LW", costest::integer(doc, 6));
    CosDictPutKeyString(gs, "GS0", formGS);
    CosDictPutKeyString(res, "ColorSpace", cs);
    CosDictPutKeyString(res, "Font", fonts);
    CosDictPutKeyString(res, "ExtGState", gs);
    page.addForm("Fm0",
                 "/GS0 gs /CS0 cs 1 sc 0 0 50 50 re f 0 0 m 80 80 l S "
                 "BT /F1 20 Tf 0 60 Td (Fm) Tj ET",
                 res);
    fptest::TempDir dir;
    page.save(dir / "before.pdf");
    EXPECT_EQ(flattenAndStore(page), 1);
    const std::string stored = costest::streamData(page.contents());
    // The names stop before the number, so the search accepts whichever number the fallback took.
    for (const char* name : {"/Fm0CS0N", "/Fm0GS0N", "/Fm0F1N"})
        EXPECT_NE(stored.find(name), std::string::npos) << name << "\n" << stored;
    // The page's own entries still mean what they meant.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page.category("ExtGState"), "Fm0GS0"), pageGS));
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 0)
        << stored;
}
