// Type 3 glyph procedures run into outlines, and the clip state they are cut by: each glyph's
// outline box against the geometry its procedure paints, in hundredths of glyph units.
#include "graphics/type3_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/clip_state.h"
#include "graphics/obj_char.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_text.h"
#include "graphics/support/graphics_render.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/pdf_font.h"
#include "support/test_support.h"

using namespace costest;
using graphicstest::type3Font;

namespace {

struct Box {
    double x0, y0, x1, y1;
};

struct Glyph {
    // ok says whether the procedure could be taken as a glyph, and the rest is reported
    // independently: an empty procedure is ok without an outline, and a coloured image mask fails
    // with hasImage set. box stays zero without an outline.
    bool ok = false;
    bool hasImage = false;
    bool hasOutline = false;
    Box box{};
};

Glyph runGlyph(const std::string& procedure) {
    bindHost();
    TestDoc d;
    CosDoc c = d.cos();
    CosObj font = dict(c, true);
    CosDictPutKeyString(font, "Type", name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", name(c, "Type3"));
    CosDictPutKeyString(font, "Resources", dict(c));
    CosObj proc = stream(c, procedure, dict(c));
    Glyph g;
    ObjRef<ObjChar> glyph =
        ObjRef<ObjChar>::adopt(new ObjChar(font, proc, 500, &g.ok, ObjChar::Outline::Normalised));
    g.hasImage = glyph->hasImage;
    if (ObjGraphic* outline = glyph->outline()) {
        g.hasOutline = true;
        outline->updateBounds();
        // getBounds gives a reference that must be released. The numbers are copied out first,
        // since glyph and document end with this function.
        if (ObjRect* r = outline->getBounds()) {
            g.box = {r->x0, r->y0, r->x1, r->y1};
            Object::Release(r);
        }
    }
    return g;
}

void expectBox(const Box& got, const Box& want, double tolerance) {
    EXPECT_NEAR(got.x0, want.x0, tolerance);
    EXPECT_NEAR(got.y0, want.y0, tolerance);
    EXPECT_NEAR(got.x1, want.x1, tolerance);
    EXPECT_NEAR(got.y1, want.y1, tolerance);
}

// Returns a new reference for the caller to adopt. The bounds are brought up to date here, so the
// shape can be compared by its box at once.
ObjGraphic* rect(double x0, double y0, double x1, double y1) {
    auto* g = new ObjGraphic(ObjRect(x0, y0, x1, y1));
    g->updateBounds();
    return g;
}

} // namespace

TEST(Type3Parse, GlyphProceduresGiveTheOutlinesTheyPaint) {
    // d1 declares a shape whose colour operators are ignored, so the red one passes. d0 keeps its
    // own colours: black can be reduced to an outline, red cannot.
    struct Case {
        const char* label;
        std::string procedure;
        bool ok;
        bool outline;
        // Expected boxes follow from the painting. A line at y 100 with width 20 covers 90 to 110,
        // hence 9000 to 11000, and its butt caps end at x 100 and 400. Doubling by cm also doubles
        // the width: 180 to 220. The clip to 300 cuts the square from 100 to 500 down to 100 to
        // 300.
        Box box;
    } cases[] = {
        {"a shape-only glyph takes any colour",
         "500 0 0 0 500 700 d1 1 0 0 rg 0 0 500 700 re f",
         true,
         true,
         {0, 0, 50000, 70000}},
        {"a coloured glyph in red fails", "500 0 d0 1 0 0 rg 0 0 500 700 re f", false, false, {}},
        {"a coloured glyph in black",
         "500 0 d0 0 g 0 0 500 700 re f",
         true,
         true,
         {0, 0, 50000, 70000}},
        {"text fails", "500 0 d0 BT /F1 10 Tf (a) Tj ET", false, false, {}},
        {"a stroked open line gives the stroke's outline",
         "500 0 d0 0 G 20 w 100 100 m 400 100 l S",
         true,
         true,
         {10000, 9000, 40000, 11000}},
        {"the line width scales with the matrix",
         "500 0 d0 0 G 2 0 0 2 0 0 cm 20 w 100 100 m 400 100 l S",
         true,
         true,
         {20000, 18000, 80000, 22000}},
        {"a clip cuts the fill",
         "500 0 d0 0 g 0 0 300 300 re W n 100 100 400 400 re f",
         true,
         true,
         {10000, 10000, 30000, 30000}},
        {"after Q the clip is gone",
         "500 0 d0 0 g q 0 0 300 300 re W n Q 100 100 400 400 re f",
         true,
         true,
         {10000, 10000, 50000, 50000}},
        {"a stroke across a 1000-unit glyph keeps its far end",
         "500 0 d0 0 G 20 w 100 100 m 900 100 l S",
         true,
         true,
         {10000, 9000, 90000, 11000}},
        {"an empty procedure", "500 0 d0", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Glyph g = runGlyph(c.procedure);
        EXPECT_EQ(g.ok, c.ok);
        EXPECT_EQ(g.hasOutline, c.outline);
        EXPECT_FALSE(g.hasImage);
        // A failed glyph has no box to compare. Testing g.hasOutline again keeps a lost outline
        // from also failing on four corners. The tolerance of 60 is 0.6 of a glyph unit.
        if (c.outline && g.hasOutline)
            expectBox(g.box, c.box, 60);
    }
}

TEST(Type3Parse, AnImageMaskIsTracedUpright) {
    // 8 x 8 samples: the lower half of the rows (the top of the image) paints.
    std::string samples;
    // A row is one byte, eight samples of one bit, and in an image mask a 0 sample paints. Adding
    // a char keeps the zero bytes; a string literal would end at them.
    for (int row = 0; row < 8; ++row)
        samples += row < 4 ? '\x00' : '\xff';
    // The matrix stretches the unit square over 8 by 8 glyph units, one per sample. Image rows run
    // from the top down, so rows 0 to 3 cover y 8 to 4, which is 800 to 400 in hundredths.
    const Glyph g = runGlyph("500 0 0 0 800 800 d1 8 0 0 8 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 "
                             "ID " +
                             samples + "\nEI");
    EXPECT_TRUE(g.ok);
    EXPECT_TRUE(g.hasImage);
    ASSERT_TRUE(g.hasOutline);
    // The first rows are the image's top: glyph units 4 to 8 in y.
    expectBox(g.box, {0, 400, 800, 800}, 10);
    const Glyph coloured = runGlyph(
        "500 0 d0 1 0 0 rg 8 0 0 8 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " + samples + "\nEI");
    EXPECT_FALSE(coloured.ok);
    EXPECT_TRUE(coloured.hasImage);
}

TEST(ClipState, RedundantClipsAreLeftOut) {
    const ObjRect page(0, 0, 1000, 1000);
    ClipState clip(2);
    EXPECT_EQ(clip.capacity(), 5);
    // A clip that holds the page restricts nothing: no set is made.
    ObjRef<ObjGraphic> big = ObjRef<ObjGraphic>::adopt(rect(-10, -10, 1010, 1010));
    clip.addClip(big.get(), &page);
    EXPECT_EQ(clip.current(), nullptr);
    EXPECT_EQ(clip.clipBBox(), nullptr);
    // The same rectangle twice is one shape; a smaller one replaces it; a larger one after the
    // smaller is not added.
    ObjRef<ObjGraphic> a = ObjRef<ObjGraphic>::adopt(rect(100, 100, 600, 600));
    ObjRef<ObjGraphic> a2 = ObjRef<ObjGraphic>::adopt(rect(100, 100, 600, 600));
    ObjRef<ObjGraphic> inner = ObjRef<ObjGraphic>::adopt(rect(200, 200, 400, 400));
    clip.addClip(a.get(), &page);
    clip.addClip(a2.get(), &page);
    ASSERT_NE(clip.current(), nullptr);
    EXPECT_EQ(clip.current()->count(), 1);
    clip.addClip(inner.get(), &page);
    EXPECT_EQ(clip.current()->count(), 1);
    // The set holds the very shape that was added, and the wider a is gone. Adding a again changes
    // nothing, because inner already lies inside it.
    EXPECT_EQ(clip.current()->at(0), inner.get());
    clip.addClip(a.get(), &page);
    EXPECT_EQ(clip.current()->count(), 1);
    // An overlapping one joins; the box is their common part. A disjoint one empties the box.
    ObjRef<ObjGraphic> side = ObjRef<ObjGraphic>::adopt(rect(300, 0, 900, 300));
    // side and inner overlap without one holding the other, so both stay. Their common part is x
    // 300 to 400 and y 200 to 300.
    clip.addClip(side.get(), &page);
    EXPECT_EQ(clip.current()->count(), 2);
    ObjRect* box = clip.clipBBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::vector<double>({box->x0, box->y0, box->x1, box->y1}),
              std::vector<double>({300, 200, 400, 300}));
    Object::Release(box);
    ObjRef<ObjGraphic> far = ObjRef<ObjGraphic>::adopt(rect(800, 800, 900, 900));
    clip.addClip(far.get(), &page);
    // Null stands for an empty common part as well as for no clip at all, as at the start of this
    // test, so null alone does not tell the two apart.
    EXPECT_EQ(clip.clipBBox(), nullptr);
}

TEST(ClipState, SavedSetsFollowQAndQ) {
    ClipState clip(20);
    ObjRef<ObjGraphic> a = ObjRef<ObjGraphic>::adopt(rect(0, 0, 100, 100));
    // No clip saved and restored stays no clip.
    clip.push();
    clip.addClip(a.get(), nullptr);
    ASSERT_NE(clip.current(), nullptr);
    clip.pop();
    EXPECT_EQ(clip.current(), nullptr);
    clip.addClip(a.get(), nullptr);
    clip.push();
    ObjRef<ObjGraphic> b = ObjRef<ObjGraphic>::adopt(rect(50, 50, 200, 200));
    clip.addClip(b.get(), nullptr);
    // b joins the current set alone. The set saved by push has to stay untouched, or the count
    // after pop would be 2 instead of 1.
    EXPECT_EQ(clip.current()->count(), 2);
    clip.pop();
    EXPECT_EQ(clip.current()->count(), 1);
    clip.pop(); // a Q without its q
    EXPECT_EQ(clip.current()->count(), 1);
    // Deep nesting grows the stack in steps of 20.
    for (int i = 0; i < 25; ++i)
        clip.push();
    // A depth of 25 also shows that the unmatched pop did not count below zero, which would leave
    // 24 here. 25 levels exceed the first 20, so the room grows to 40.
    EXPECT_EQ(clip.depth(), 25);
    EXPECT_EQ(clip.capacity(), 40);
    for (int i = 0; i < 25; ++i)
        clip.pop();
    EXPECT_EQ(clip.current()->count(), 1);
    clip.reset();
    EXPECT_EQ(clip.current(), nullptr);
}

TEST(Type3Parse, TheFontObjectRunsTheProcedureOfACode) {
    bindHost();
    TestDoc d;
    CosDoc c = d.cos();
    CosObj font =
        type3Font(c, 600, {{"square", "600 0 0 0 500 500 d1 0 0 500 500 re f"}, {"nothing", ""}});
    PDFFont pdf(ASAtomFromString("T3"), font);
    ObjRef<ObjFont> of = ObjRef<ObjFont>::adopt(new ObjFont(&pdf));
    of->loadOutlines(nullptr, nullptr, MissingFonts::Silent, UnusableFonts::Silent);
    const uint8_t square = 65, missing = 66;
    // The procedures answer to codes from 65 in the order listed, which the string ABC in the next
    // test uses too. The pointers from getChar are not released here, unlike the box from
    // getBounds.
    ObjChar* g = of->getChar(&square, 1, ObjChar::Outline::Normalised);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->outline(), nullptr);
    g->outline()->updateBounds();
    ObjRect* r = g->outline()->getBounds();
    ASSERT_NE(r, nullptr);
    expectBox({r->x0, r->y0, r->x1, r->y1}, {0, 0, 50000, 50000}, 60);
    Object::Release(r);
    // A name without a procedure is an empty glyph carrying the width.
    ObjChar* empty = of->getChar(&missing, 1, ObjChar::Outline::Normalised);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->outline(), nullptr);
    EXPECT_FALSE(of->hasBitmapGlyph(&square, 1));
}

// Text in a Type 3 font whose glyphs fill through a clip, stroke a curve and paint an image
// mask: its outline, written as a filled path, renders like the text itself.
TEST(Type3Parse, TextOutlinesRenderLikeTheFontsOwnGlyphs) {
    bindHost();
    fptest::TempDir dir;
    TestDoc d(2);
    CosDoc c = d.cos();
    std::string rows;
    // Rows alternate between painting the right and the left four samples, so the blocks of
    // neighbouring rows meet only at a corner.
    for (int i = 0; i < 8; ++i)
        rows += i % 2 ? "\x0f" : "\xf0";
    CosObj font = type3Font(
        c, 900,
        {{"clipped", "900 0 0 0 800 800 d1 q 0 0 m 800 0 l 0 800 l h W n 0 0 800 800 re f Q"},
         {"curve", "900 0 0 0 800 800 d1 60 w 1 J 100 100 m 100 700 700 700 700 100 c S"},
         {"mask", "900 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " +
                      rows + "\nEI Q"}});
    auto setPage = [&](int index, const std::string& content) {
        CosObj res = dict(c);
        CosObj fonts = dict(c);
        CosDictPutKeyString(fonts, "F1", font);
        CosDictPutKeyString(res, "Font", fonts);
        CosDictPutKeyString(d.page(index), "Resources", res);
        CosDictPutKeyString(d.page(index), "Contents", stream(c, content, dict(c)));
    };
    // Size 96 and origin 60 500 are repeated in the text state below; the two pages can coincide
    // only if both agree.
    setPage(0, "BT /F1 96 Tf 1 0 0 1 60 500 Tm (ABC) Tj ET");

    PDFFont pdf(ASAtomFromString("F1"), font);
    ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(
        new ObjFontSet(nullptr, nullptr, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
    ASSERT_NE(set->addFont(&pdf, nullptr, MissingFonts::Silent, UnusableFonts::Silent), nullptr);
    PDFTextState s;
    s.setFont(96, &pdf);
    const double m[6] = {1, 0, 0, 1, 60, 500};
    s.setMatrix(m);
    ObjRef<ObjText> text = ObjRef<ObjText>::adopt(
        new ObjText(*set, reinterpret_cast<const uint8_t*>("ABC"), 3, s, ObjText::Glyphs::Loaded));
    text->updateBounds();
    ASSERT_TRUE(text->hasOutline());
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(text->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(outline);
    PDFContentBuf path(nullptr, 1 << 20);
    // writePath gives the contours without painting them, hence the f written after it. That
    // operator fills by the nonzero rule, under which a hole stays open only if its contour runs
    // against the outer one, so the direction by nesting matters.
    ASSERT_TRUE(
        outline->writePath(path, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline));
    ASSERT_TRUE(path.Write("f\n"));
    setPage(1, std::string(path.data(), size_t(path.totalWritten())));
    const auto file = dir / "type3.pdf";
    d.save(file);
    EXPECT_EQ(qpdfCheck(file), "");
    // mutool draws the outline exactly like the glyphs; pdftoppm paints Type 3 glyphs through its
    // glyph cache, whose image-mask and curve pixels differ along about 230 edge-near pixels.
    graphicstest::expectSamePages(file, 1, 2, 300);
}
