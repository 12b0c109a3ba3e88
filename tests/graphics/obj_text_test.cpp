// Text objects of embedded fonts: their outlines written as filled paths, their text written
// back natively and as a clip render in mutool and pdftoppm like the page's own text; bounds
// hold the rendered ink; written pages pass qpdf --check. Every branch of the TrueType
// character map decision is drawn against both renderers.
#include "graphics/obj_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/support/graphics_render.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace fonttest;

namespace {

class TextContext : public ObjOutputContext {
public:
    ObjOutputState st;
    PDFLineState line;
    TextContext() { line.reset(); }
    ObjOutputState& state() override { return st; }
    PDFLineState& lineState() override { return line; }
    bool saveState() override { return true; }
    void restoreState() override {}
    int32_t inkCount() const override { return 0; }
    const char* inkName(int32_t) const override { return ""; }
    const char* inkSpaceName(int32_t) const override { return nullptr; }
    void processPositions(int32_t p[4]) const override { p[0] = 0, p[1] = 1, p[2] = 2, p[3] = 3; }
    bool processOnly() const override { return true; }
    bool overprintStates(ExtGStatePairs) override { return true; }
    const char* overprintName(bool on) const override { return on ? "go1" : "go0"; }
    const char* overprintModeName(bool m1) const override { return m1 ? "go3" : "go2"; }
    const char* colourSpaceFor(const int16_t*, double*, int32_t*, bool, bool, bool,
                               bool*) override {
        return nullptr;
    }
    const char* processSpace(int32_t) override { return nullptr; }
};

std::string contentOf(PDFContentBuf& buf) {
    return std::string(buf.data(), size_t(buf.totalWritten()));
}

// A file's pages as mutool (0) and pdftoppm (1) draw them.
struct RenderedPagesPair {
    graphicstest::RenderedPages mutool, pdftoppm;
    RenderedPagesPair(const fs::path& pdf, int pages)
        : mutool(pdf, pages, 0), pdftoppm(pdf, pages, 1) {}
    const graphicstest::RenderedPages& operator[](int r) const {
        return r == 0 ? mutool : pdftoppm;
    }
};

void setPage(TestDoc& doc, int index, CosObj font, const std::string& content) {
    CosObj page = doc.page(index);
    CosObj res = CosNewDict(doc.cos(), false, 2);
    CosObj fonts = CosNewDict(doc.cos(), false, 1);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(res, "Font", fonts);
    CosDictPutKeyString(page, "Resources", res);
    CosDictPutKeyString(page, "Contents", stream(doc.cos(), content, dict(doc.cos())));
}

// A document with an embedded font under /F1, its PDFFont and a font set that knows it,
// with the program's own widths.
struct EmbeddedFont {
    TestDoc d;
    FontDict f;
    std::unique_ptr<PDFFont> font;
    ObjRef<ObjFontSet> set;
    ObjFont* of = nullptr;
    AnyInfo info;

    EmbeddedFont(const char* file, const char* subtype, int pages)
        : d(pages), f(d.cos(), subtype, "EmbedMe") {
        graphicstest::describeSimpleFont(d.cos(), f);
        font = std::make_unique<PDFFont>(ASAtomFromString("F1"), f.dict);
        if (!font->embedFontFile(file))
            return;
        set = ObjRef<ObjFontSet>::adopt(new ObjFontSet(
            nullptr, &info, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
        of = set->addFont(font.get(), &info, MissingFonts::Reported, UnusableFonts::Reported);
        if (of && of->outlinesOk() && of->updateWidths(32, 126))
            font->readWidths();
    }

    PDFTextState state(double size, double x, double y) const {
        PDFTextState s;
        s.setFont(size, font.get());
        const double m[6] = {1, 0, 0, 1, x, y};
        s.setMatrix(m);
        return s;
    }
    ObjRef<ObjText> text(const std::string& bytes, const PDFTextState& s) {
        return ObjRef<ObjText>::adopt(
            new ObjText(*set, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
                        s, ObjText::Glyphs::Loaded));
    }
};

struct FontCase {
    const char* file;
    const char* subtype;
};

class TextObjects : public ::testing::TestWithParam<FontCase> {
protected:
    static void SetUpTestSuite() { bindHost(); }
};

TEST_P(TextObjects, OutlinesNativeTextAndClipsRenderLikeThePage) {
    const FontCase c = GetParam();
    if (!fs::exists(c.file))
        GTEST_SKIP() << c.file;
    fptest::TempDir dir;
    EmbeddedFont e(c.file, c.subtype, 7);
    ASSERT_NE(e.of, nullptr);
    ASSERT_TRUE(e.of->outlinesOk()) << e.info.count();
    EXPECT_EQ(e.info.count(), 0);
    EXPECT_GT(e.font->widths[int('H')], 300);
    TestDoc& d = e.d;
    FontDict& f = e.f;
    PDFFont& font = *e.font;
    ObjRef<ObjFontSet>& set = e.set;

    // Page 1: the source text: a Tj line and a TJ line with spacing and scaling.
    const std::string source =
        "BT /F1 48 Tf 1 0 0 1 40 600 Tm (Hamburgefonts) Tj ET\n"
        "BT /F1 36 Tf 2 Tc 8 Tw 90 Tz 1 0 0 1 40 450 Tm [(Wor) -250 (ld is) 120 ( round)] TJ ET\n";
    setPage(d, 0, f.dict, source);

    PDFTextState s1;
    s1.setFont(48, &font);
    const double m1[6] = {1, 0, 0, 1, 40, 600};
    s1.setMatrix(m1);
    const std::string line1 = "Hamburgefonts";
    ObjRef<ObjText> t =
        ObjRef<ObjText>::adopt(new ObjText(*set, reinterpret_cast<const uint8_t*>(line1.data()),
                                           int32_t(line1.size()), s1, ObjText::Glyphs::Loaded));
    PDFTextState s2;
    s2.setFont(36, &font);
    s2.charSpacing = 2;
    s2.wordSpacing = 8;
    s2.scaling = 90;
    const double m2[6] = {1, 0, 0, 1, 40, 450};
    s2.setMatrix(m2);
    const char* runs[] = {"Wor", "ld is", " round"};
    const double adjust[] = {0, -250, 120};
    t->appendText(*set, reinterpret_cast<const uint8_t*>(runs[0]), 3, s2,
                  ObjText::Append::NewObject, ObjText::Glyphs::Loaded);
    for (int i = 1; i < 3; ++i) {
        s2.pendingAdjustment = adjust[i];
        t->appendText(*set, reinterpret_cast<const uint8_t*>(runs[i]),
                      int32_t(std::strlen(runs[i])), s2, ObjText::Append::ToLastObject,
                      ObjText::Glyphs::Loaded);
    }
    t->updateBounds();
    ASSERT_TRUE(t->hasOutline());
    EXPECT_EQ(t->charCount(), 13 + 14);
    EXPECT_NEAR(t->fontSize(), 48, 1e-9);

    // Page 2: the outline as a filled path.
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(t->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(outline);
    PDFContentBuf p2(nullptr, 1 << 22);
    ASSERT_TRUE(
        outline->writePath(p2, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline));
    ASSERT_TRUE(p2.Write("f\n"));
    setPage(d, 1, f.dict, contentOf(p2));

    // Page 3: the text written back with text operators.
    TextContext ctx;
    PDFContentBuf p3(nullptr, 1 << 22);
    ASSERT_TRUE(t->beginOutput(p3, ctx, {.fill = true, .forceNative = true}, 0));
    ASSERT_TRUE(t->writeTextRuns(p3, ctx));
    ASSERT_TRUE(t->endOutput(p3, ctx, {.fill = true, .forceNative = true}));
    setPage(d, 2, f.dict, contentOf(p3));

    // Page 4: the text as a clip, the page filled through it.
    TextContext clipCtx;
    PDFContentBuf p4(nullptr, 1 << 22);
    ASSERT_TRUE(p4.Write("q\n"));
    ASSERT_TRUE(t->writeClip(p4, clipCtx, ObjMask::TextClip::AsText));
    ASSERT_TRUE(p4.Write("0 0 612 792 re f\nQ\n"));
    setPage(d, 3, f.dict, contentOf(p4));

    // Pages 5 to 7: the same under a pending transform (rotated, scaled and moved).
    ObjTrfm r;
    r.rotate(0, 0, 0.3, ObjTrfm::Applied::After);
    r.scale(0, 0, 0.8, 0.8, ObjTrfm::Applied::After);
    r.translate(40000, -20000, ObjTrfm::Applied::After);
    ObjTrfm points = r;
    points.micronsToPoints();
    char cm[200];
    std::snprintf(cm, sizeof cm, "q %.6f %.6f %.6f %.6f %.6f %.6f cm\n", points.m00, points.m10,
                  points.m01, points.m11, points.tx, points.ty);
    setPage(d, 4, f.dict, std::string(cm) + source + "Q\n");
    ObjRef<ObjText> moved = ObjRef<ObjText>::adopt(static_cast<ObjText*>(t->clone()));
    moved->transform(r, EmptyItems::Kept);
    moved->updateBounds();
    ObjRef<ObjGraphic> movedOutline =
        ObjRef<ObjGraphic>::adopt(moved->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(movedOutline);
    PDFContentBuf p6(nullptr, 1 << 22);
    ASSERT_TRUE(
        movedOutline->writePath(p6, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline));
    ASSERT_TRUE(p6.Write("f\n"));
    setPage(d, 5, f.dict, contentOf(p6));
    TextContext movedCtx;
    PDFContentBuf p7(nullptr, 1 << 22);
    ASSERT_TRUE(moved->beginOutput(p7, movedCtx, {.fill = true, .forceNative = true}, 0));
    ASSERT_TRUE(moved->writeTextRuns(p7, movedCtx));
    ASSERT_TRUE(moved->endOutput(p7, movedCtx, {.fill = true, .forceNative = true}));
    const std::string native = contentOf(p7);
    EXPECT_EQ(native.rfind("q\n", 0), 0u) << native;
    setPage(d, 6, f.dict, native);

    const fs::path pdf = dir / "text.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    for (int page : {2, 3, 4})
        graphicstest::expectSamePages(pdf, 1, page);
    for (int page : {6, 7})
        graphicstest::expectSamePages(pdf, 5, page, 4);

    // The bounds hold the rendered ink within a pixel (144 dpi, y from the top).
    const std::array<int, 4> ink = graphicstest::inkBounds(pdf, 1);
    ASSERT_GE(ink[0], 0);
    const ObjRect* b = t->bounds();
    ASSERT_NE(b, nullptr);
    const double k = 144.0 / 72 * 72 / 25400; // pixels per micrometre
    EXPECT_LE(b->x0 * k, ink[0] + 1);
    EXPECT_GE(b->x1 * k, ink[2] - 1);
    EXPECT_GE(b->y1 * k, 792 * 2 - ink[1] - 1);
    EXPECT_LE(b->y0 * k, 792 * 2 - ink[3] + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, TextObjects,
    ::testing::Values(FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "TrueType"},
                      FontCase{"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", "Type1"},
                      FontCase{"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf",
                               "Type1"}));

class TextEdges : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bindHost(); }
    static constexpr const char* kFont = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    void SetUp() override {
        if (!fs::exists(kFont))
            GTEST_SKIP() << kFont;
        e = std::make_unique<EmbeddedFont>(kFont, "Type1", 1);
        ASSERT_NE(e->of, nullptr);
    }
    std::string runs(ObjText& t, bool clip = false) {
        TextContext ctx;
        PDFContentBuf buf(nullptr, 1 << 20);
        EXPECT_TRUE(clip ? t.writeClip(buf, ctx, ObjMask::TextClip::AsText)
                         : t.writeTextRuns(buf, ctx));
        return contentOf(buf);
    }
    std::unique_ptr<EmbeddedFont> e;
};

TEST_F(TextEdges, UnknownFontAndRenderModes) {
    PDFFont other(ASAtomFromString("F9"), FontDict(e->d.cos(), "Type1", "Helvetica").dict);
    PDFTextState s;
    s.setFont(12, &other);
    ObjRef<ObjText> t = ObjRef<ObjText>::adopt(new ObjText(
        *e->set, reinterpret_cast<const uint8_t*>("abc"), 3, s, ObjText::Glyphs::Loaded));
    EXPECT_EQ(t->strings().count(), 0);
    EXPECT_EQ(t->charCount(), 0);
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(t->textBounds());
    EXPECT_FALSE(b);
    EXPECT_FALSE(t->isSmall(0, 0));
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(t->toGraphic(OutlineJoin::Unite));
    EXPECT_FALSE(g);
    const bool filled[8] = {true, false, true, false, true, false, true, false};
    const bool stroked[8] = {false, true, true, false, false, true, true, false};
    for (int mode = 0; mode < 8; ++mode) {
        t->state.renderMode = int16_t(mode);
        EXPECT_EQ(t->isFilled(), filled[mode]) << mode;
        EXPECT_EQ(t->isStroked(), stroked[mode]) << mode;
    }
}

TEST_F(TextEdges, RunsAdjustmentsAndRenderModes) {
    PDFTextState s = e->state(20, 10, 10);
    ObjRef<ObjText> t = e->text("AB", s);
    s.pendingAdjustment = -250;
    t->appendText(*e->set, reinterpret_cast<const uint8_t*>("CD"), 2, s,
                  ObjText::Append::ToLastObject, ObjText::Glyphs::Loaded);
    s.pendingAdjustment = 12.5;
    t->appendText(*e->set, reinterpret_cast<const uint8_t*>("E"), 1, s,
                  ObjText::Append::ToLastObject, ObjText::Glyphs::Loaded);
    s.pendingAdjustment = 3;
    t->appendText(*e->set, reinterpret_cast<const uint8_t*>("F"), 1, s,
                  ObjText::Append::ToLastObject, ObjText::Glyphs::Loaded);
    const std::string out = runs(*t);
    EXPECT_NE(out.find("[(AB)-250(CD)12.5(E)3(F)] TJ\n"), std::string::npos) << out;
    ObjRef<ObjText> one = e->text("Hi", s);
    EXPECT_NE(runs(*one).find("(Hi) Tj\n"), std::string::npos);

    // Begin and end: no q/Q without a transform; no Tr when the mode is already there.
    TextContext ctx;
    PDFContentBuf buf(nullptr, 1 << 20);
    ctx.textState().renderMode = 2;
    ctx.textState().unsetMask = 0;
    ASSERT_TRUE(one->beginOutput(buf, ctx, {.fill = true, .forceNative = true}, 0.5));
    ASSERT_TRUE(one->endOutput(buf, ctx, {.fill = true, .forceNative = true}));
    const std::string text = contentOf(buf);
    EXPECT_EQ(text.find(" Tr"), std::string::npos) << text;
    EXPECT_EQ(text.find("q\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BT\n"), std::string::npos);
    EXPECT_NE(text.find("ET\n"), std::string::npos);
}

TEST_F(TextEdges, ClipsWithTransformsEndWithTheInverseAndSingularOnesAreEmpty) {
    PDFTextState s = e->state(20, 10, 10);
    ObjRef<ObjText> t = e->text("AB", s);
    ObjTrfm r;
    r.scale(0, 0, 2, 3, ObjTrfm::Applied::After);
    t->transform(r, EmptyItems::Kept);
    const std::string out = runs(*t, true);
    EXPECT_NE(out.find("7 Tr\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Q\n"), std::string::npos) << out;
    EXPECT_NE(out.find("0.5 0 0 0.33333333 0 0 cm\n"), std::string::npos) << out;

    // A pending transform without an inverse: an empty clip, the matrix left as it is.
    ObjRef<ObjText> flat = e->text("AB", s);
    ObjTrfm singular(1, 2, 0, 2, 4, 0);
    flat->transform(singular, EmptyItems::Kept);
    TextContext ctx;
    PDFContentBuf buf(nullptr, 1 << 20);
    ASSERT_TRUE(flat->writeClip(buf, ctx, ObjMask::TextClip::AsText));
    const std::string clip = contentOf(buf);
    EXPECT_EQ(clip.find("cm"), std::string::npos) << clip;
    EXPECT_NE(clip.find("W n"), std::string::npos) << clip;
    const double* m = ctx.matrix();
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[3], 1);
}

TEST_F(TextEdges, RegroupMergesRunsThatContinueEachOther) {
    // A single object: adjustments -120 merge into the run before, -151 stays.
    PDFTextState s = e->state(10, 0, 0);
    ObjRef<ObjText> t = e->text("AB", s);
    s.pendingAdjustment = -120;
    t->appendText(*e->set, reinterpret_cast<const uint8_t*>("CD"), 2, s,
                  ObjText::Append::ToLastObject, ObjText::Glyphs::Loaded);
    s.pendingAdjustment = -151;
    t->appendText(*e->set, reinterpret_cast<const uint8_t*>("EF"), 2, s,
                  ObjText::Append::ToLastObject, ObjText::Glyphs::Loaded);
    ObjRef<ObjList> out = ObjRef<ObjList>::adopt(new ObjList());
    EXPECT_FALSE(t->regroup(*out));
    EXPECT_EQ(out->count(), 0);
    EXPECT_EQ(t->strings().count(), 2);

    // Chains whose second object starts 0.2 units after the first one's end merge; 0.3 not.
    for (const double gap : {0.2, 0.3}) {
        SCOPED_TRACE(gap);
        PDFTextState a = e->state(10, 0, 0);
        ObjRef<ObjText> head = e->text("AB", a);
        PDFTextState end = a;
        end.showText(reinterpret_cast<const unsigned char*>("AB"), 2);
        PDFTextState b = e->state(10, end.textMatrix[4] + gap, 0);
        head->appendText(*e->set, reinterpret_cast<const uint8_t*>("CD"), 2, b,
                         ObjText::Append::NewObject, ObjText::Glyphs::Loaded);
        ObjRef<ObjList> list = ObjRef<ObjList>::adopt(new ObjList());
        EXPECT_TRUE(head->regroup(*list));
        ASSERT_EQ(list->count(), gap < 0.25 ? 1 : 2);
        EXPECT_EQ(head->next(), nullptr);
    }
}

TEST_F(TextEdges, SameGeometryAndAnchors) {
    PDFTextState s = e->state(10, 100, 100);
    ObjRef<ObjText> a = e->text("Anchor", s);
    ObjRef<ObjText> b = e->text("Anchor", s);
    for (const double shift : {0.4, 0.6}) {
        ObjTrfm ta(1000, 2000), tb(1000 + shift, 2000);
        ObjRef<ObjText> x = ObjRef<ObjText>::adopt(static_cast<ObjText*>(a->clone()));
        ObjRef<ObjText> y = ObjRef<ObjText>::adopt(static_cast<ObjText*>(b->clone()));
        x->transform(ta, EmptyItems::Kept);
        y->transform(tb, EmptyItems::Kept);
        x->updateBounds();
        y->updateBounds();
        EXPECT_EQ(x->isSameGeometry(*y, nullptr, 0), shift < 0.5) << shift;
    }
    // Right-aligned horizontal text: a tenth of the box in from the right edge.
    a->textFlags = 2;
    double x = 0, y = 0;
    ASSERT_TRUE(a->anchorPoint(&x, &y));
    a->updateBounds();
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(a->textBounds());
    ASSERT_TRUE(box);
    EXPECT_NEAR(x, box->x1 - (box->x1 - box->x0) / 10, 1.0);
}

// A TrueType font dictionary showing code 128 only: the encoding by name, as Differences
// naming Adieresis for 128, or none (null); symbolic or not.
CosObj cmapFont(CosDoc c, const char* encoding, bool symbolic) {
    FontDict f(c, "TrueType", "CmapFont");
    if (encoding && std::strcmp(encoding, "Differences") == 0)
        f.put("Encoding", diffEncoding(c, nullptr, mixed(c, {128, "Adieresis"})));
    else if (encoding)
        f.put("Encoding", name(c, encoding));
    f.put("FirstChar", integer(c, 128))
        .put("LastChar", integer(c, 128))
        .put("Widths", numbers(c, {1000}));
    CosObj desc = f.descriptor();
    CosDictPutKeyString(desc, "Flags", integer(c, symbolic ? 4 : 32));
    CosDictPutKeyString(desc, "FontBBox", numbers(c, {-200, -300, 1200, 1000}));
    CosDictPutKeyString(desc, "FontName", name(c, "CmapFont"));
    CosDictPutKeyString(desc, "ItalicAngle", integer(c, 0));
    CosDictPutKeyString(desc, "Ascent", integer(c, 900));
    CosDictPutKeyString(desc, "Descent", integer(c, -300));
    CosDictPutKeyString(desc, "CapHeight", integer(c, 700));
    CosDictPutKeyString(desc, "StemV", integer(c, 80));
    return f.dict;
}

constexpr const char* kCode128Page = "BT /F1 200 Tf 1 0 0 1 40 60 Tm <80> Tj ET\n";

void smallPage(TestDoc& d, int index, CosObj font, const std::string& content) {
    setPage(d, index, font, content);
    CosDictPutKeyString(d.page(index), "MediaBox", numbers(d.cos(), {0, 0, 300, 300}));
}

// The TrueType character map decision drawn branch by branch: for a program holding one kind
// of table (Mac byte, trimmed or segments, Windows byte, Unicode, symbol at F000), symbolic or
// not, under WinAnsi, MacRoman, Differences or no encoding, the outline of code 128 written as
// a filled path and the page's own text are drawn by mutool and pdftoppm and each is matched
// against the renderer's drawing of the candidates: the Euro (WinAnsi's 128), Adieresis (Mac
// Roman's 128, and the Differences'), and glyph 0, the box a table that cannot answer gives.
// Where a renderer's own choice differs from the decision, the table records its choice.
struct CmapCase {
    const char* file;
    // By symbolic (0, 1) and encoding (WinAnsi, MacRoman, Differences, none): the glyph of the
    // decision, then the glyph mutool and pdftoppm draw for the page's text.
    const char* ours[2];
    const char* mutool[2];
    const char* pdftoppm[2];
};

// Names the row in test listings instead of its bytes.
void PrintTo(const CmapCase& c, std::ostream* os) {
    *os << c.file;
}

class CmapBranches : public ::testing::TestWithParam<CmapCase> {
protected:
    static void SetUpTestSuite() { bindHost(); }
};

TEST_P(CmapBranches, OutlineOfEachBranchRendersLikeThePage) {
    const CmapCase& k = GetParam();
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejavu))
        GTEST_SKIP() << dejavu;
    fptest::TempDir dir;
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/cmap_variants.py").string(),
         dejavu, dir.path().string(), "matrix"});
    ASSERT_EQ(made.exitCode, 0) << made.out;

    // The candidates as the renderers draw them: the Unicode table under WinAnsi, MacRoman and
    // no encoding (code 128 is not a Unicode value the table holds) in a font that is not
    // symbolic.
    const char* const glyphs = "EA0";
    const fs::path refPdf = dir / "candidates.pdf";
    {
        TestDoc ref(3);
        const char* encodings[] = {"WinAnsiEncoding", "MacRomanEncoding", nullptr};
        std::vector<std::unique_ptr<PDFFont>> keep;
        for (int i = 0; i < 3; ++i) {
            CosObj font = cmapFont(ref.cos(), encodings[i], false);
            keep.push_back(std::make_unique<PDFFont>(ASAtomFromString("F1"), font));
            ASSERT_TRUE(keep.back()->embedFontFile((dir / "unicode.ttf").c_str()));
            smallPage(ref, i, font, kCode128Page);
        }
        ref.save(refPdf);
    }
    const RenderedPagesPair refs(refPdf, 3);
    for (int r = 0; r < 2; ++r)
        for (int i = 1; i <= 3; ++i)
            for (int j = i + 1; j <= 3; ++j)
                ASSERT_GT(refs[r].apart(i, j), 0) << refs[r].rendererName() << " " << i << j;
    // The candidate a page matches beyond edge pixels ('?' for none).
    auto drawn = [&](int r, const graphicstest::RenderedPages& pages, int page) {
        for (int i = 0; i < 3; ++i)
            if (refs[r].apart(i + 1, pages, page) == 0)
                return glyphs[i];
        return '?';
    };

    const char* const encodings[] = {"WinAnsiEncoding", "MacRomanEncoding", "Differences", nullptr};
    for (int symbolic = 0; symbolic < 2; ++symbolic) {
        for (int e = 0; e < 4; ++e) {
            SCOPED_TRACE(testing::Message() << k.file << (symbolic ? " symbolic " : " ")
                                            << (encodings[e] ? encodings[e] : "no encoding"));
            TestDoc d(2);
            CosObj dict = cmapFont(d.cos(), encodings[e], symbolic);
            PDFFont font(ASAtomFromString("F1"), dict);
            ASSERT_TRUE(font.embedFontFile((dir / k.file).c_str()));
            AnyInfo info;
            ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(new ObjFontSet(
                nullptr, &info, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
            ObjFont* of =
                set->addFont(&font, &info, MissingFonts::Reported, UnusableFonts::Reported);
            ASSERT_NE(of, nullptr);
            ASSERT_TRUE(of->outlinesOk());
            PDFTextState s;
            s.setFont(200, &font);
            const double m[6] = {1, 0, 0, 1, 40, 60};
            s.setMatrix(m);
            ObjRef<ObjText> t = ObjRef<ObjText>::adopt(new ObjText(
                *set, reinterpret_cast<const uint8_t*>("\x80"), 1, s, ObjText::Glyphs::Loaded));
            ObjRef<ObjGraphic> outline =
                ObjRef<ObjGraphic>::adopt(t->toGraphic(OutlineJoin::Unite));
            ASSERT_TRUE(outline);
            PDFContentBuf buf(nullptr, 1 << 20);
            ASSERT_TRUE(outline->writePath(buf, ObjMask::Orient::ByNesting,
                                           ObjMask::OwnOperators::MayOutline));
            ASSERT_TRUE(buf.Write("f\n"));
            smallPage(d, 0, dict, kCode128Page);
            smallPage(d, 1, dict, contentOf(buf));
            const fs::path pdf = dir / "branch.pdf";
            d.save(pdf);
            EXPECT_EQ(qpdfCheck(pdf), "");

            const RenderedPagesPair pages(pdf, 2);
            for (int r = 0; r < 2; ++r) {
                SCOPED_TRACE(pages[r].rendererName());
                const char want = k.ours[symbolic][e];
                const char rendered = (r == 0 ? k.mutool : k.pdftoppm)[symbolic][e];
                // The outline is the decision's glyph, the page's text the renderer's.
                EXPECT_EQ(drawn(r, pages[r], 2), want);
                EXPECT_EQ(drawn(r, pages[r], 1), rendered);
                if (want == rendered)
                    EXPECT_EQ(pages[r].apart(1, 2), 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CmapBranches,
    ::testing::Values(
        // Mac tables answer through Mac Roman codes: WinAnsi 128 is Mac Roman 219.
        // pdftoppm's Mac Roman has the currency sign at 219, finds no code for the Euro and
        // draws glyph 0.
        CmapCase{"macbyte.ttf", {"EAAA", "AAAA"}, {"EAAA", "AAAA"}, {"0AAA", "AAAA"}},
        CmapCase{"mactrim.ttf", {"EAAA", "AAAA"}, {"EAAA", "AAAA"}, {"0AAA", "AAAA"}},
        CmapCase{"macseg.ttf", {"EAAA", "AAAA"}, {"EAAA", "AAAA"}, {"0AAA", "AAAA"}},
        // The Windows byte table serves WinAnsi only. mutool takes it for any encoding;
        // pdftoppm reads it only without an encoding.
        CmapCase{"winbyte.ttf", {"E000", "E000"}, {"EEEE", "EEEE"}, {"000E", "000E"}},
        // Unicode by the encoding's meaning; a symbolic font asks for the code itself, then
        // for the WinAnsi code of its glyph name. mutool asks a symbolic font only for the
        // code; pdftoppm reads the encoding's meaning for it too.
        CmapCase{"unicode.ttf", {"EAA0", "0AA0"}, {"EAA0", "0000"}, {"EAA0", "EAA0"}},
        // The symbol table at U+F000 + code serves symbolic fonts only; both renderers take it
        // whatever the flags say.
        CmapCase{"symbol.ttf", {"0000", "EEEE"}, {"EEEE", "EEEE"}, {"EEEE", "EEEE"}}),
    [](const testing::TestParamInfo<CmapCase>& p) {
        const std::string n = p.param.file;
        return n.substr(0, n.find('.'));
    });

} // namespace
