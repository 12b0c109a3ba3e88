// PDFToolX's optimisation page operations over the object model's page graphics: outlined text
// renders like the text (mutool and pdftoppm) and pdffonts lists no font on its page; small
// dark fills become 1-bit image masks (pdfimages); dark fills shrink by half the amount on
// every side. Every file written passes qpdf --check.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "color/s_col_table.h"
#include "graphics/obj_font.h"
#include "graphics/obj_page_graphics.h"
#include "graphics/support/graphics_render.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/outline_text_layers.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"
#include "pdf/layers/pdf_path_layer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace fonttest;

namespace {

// Fonts of the host system. The tests that load one of them skip when the file is absent, so a
// machine without these font packages reports skips instead of failures.
const char* const kType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An embedded simple font with the program's own widths; the null object when it cannot be
// embedded.
CosObj embeddedFont(TestDoc& d, const char* file, const char* subtype) {
    // The dictionary behind f is both the input of the embedding and the return value, so it has
    // to be complete before PDFFont is built over it.
    FontDict f(d.cos(), subtype, "EmbedMe");
    graphicstest::describeSimpleFont(d.cos(), f);
    PDFFont font(ASAtomFromString("F1"), f.dict);
    if (!font.embedFontFile(file))
        return CosNewNull();
    AnyInfo info;
    // The set exists only for this function. It is the way to an ObjFont over the embedded
    // program, and that object's outlines give the widths.
    ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(
        new ObjFontSet(nullptr, &info, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
    ObjFont* of = set->addFont(&font, &info, MissingFonts::Reported, UnusableFonts::Reported);
    // Codes 32 to 126 are printable ASCII, which covers each string the tests show with a font
    // from here. A font whose outlines cannot be read is given up before its widths are asked for.
    if (!of || !of->outlinesOk() || !of->updateWidths(32, 126))
        return CosNewNull();
    return f.dict;
}

// Replaces the page's Resources and Contents outright, so entries such as XObject have to be added
// after this call. The index counts from 0. A null font object gives a page without a Font entry,
// which the tests with plain paths use.
void setPage(TestDoc& d, int index, CosObj font, const std::string& content) {
    CosObj page = d.page(index);
    CosObj res = CosNewDict(d.cos(), false, 2);
    if (CosObjGetType(font) == CosDict) {
        CosObj fonts = CosNewDict(d.cos(), false, 1);
        CosDictPutKeyString(fonts, "F1", font);
        CosDictPutKeyString(res, "Font", fonts);
    }
    // Resources is stored even when it is empty, so there is a dictionary to look XObject up in
    // later.
    CosDictPutKeyString(page, "Resources", res);
    CosDictPutKeyString(page, "Contents", stream(d.cos(), content, dict(d.cos())));
}

// Reads Contents as a single stream, the form setPage stores. Taken before and after a call, the
// string shows whether the tool rewrote the page.
std::string contentOf(TestDoc& d, int index) {
    return streamData(pdfDictGet(d.page(index), "Contents"));
}

// Keeps only the output and drops the exit code, so a tool that fails shows up through missing
// text in the checks that follow.
std::string run(const std::vector<std::string>& argv) {
    return fptest::runProgram(argv).out;
}

// Font lines pdffonts lists for one page (1-based).
int fontsOnPage(const fs::path& pdf, int page) {
    // The same number as first and last page limits pdffonts to that page. It counts pages from 1,
    // while contentOf and setPage count from 0.
    const std::string out =
        run({"pdffonts", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string()});
    std::istringstream in(out);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        ++n;
    // Three lines of output give 1 font and the bare header gives 0. No output at all gives -2,
    // which equals none of the expected counts, so a failed run cannot pass for a page without
    // fonts.
    return n - 2; // two header lines
}

// The x y pairs of the path operators of the content (re gives its corners).
std::vector<std::array<double, 2>> pathPoints(const std::string& content) {
    // Content streams put operands before their operator, so numbers are collected until a token
    // that is not a number arrives, and that token decides what they mean.
    std::vector<std::array<double, 2>> points;
    std::istringstream in(content);
    std::vector<double> operands;
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        // A token is a number only if strtod consumed all of it. For "re" or "f" it stops at the
        // first letter, and the token goes on to be treated as an operator.
        if (end && *end == 0) {
            operands.push_back(v);
            continue;
        }
        if (token == "re" && operands.size() >= 4) {
            // The last four operands are x, y, width and height. "100 100 10 10 re" gives the
            // points (100, 100) and (110, 110), two opposite corners, which is enough for a
            // bounding box.
            const double* r = &operands[operands.size() - 4];
            points.push_back({r[0], r[1]});
            points.push_back({r[0] + r[2], r[1] + r[3]});
        } else if (token == "m" || token == "l" || token == "c" || token == "v" || token == "y") {
            // Control points of curves are taken along with end points, so a box built from the
            // result can be larger than the curve itself, though not smaller.
            for (size_t i = 0; i + 1 < operands.size(); i += 2)
                points.push_back({operands[i], operands[i + 1]});
        }
        // Other operators have to drop their operands too. Otherwise "0 0 0 1 k 100 100 m" would
        // yield the points (0, 0) and (0, 1) from the colour before the real one.
        operands.clear();
    }
    return points;
}

// Binds the host and installs the page graphics once per test suite instead of once per test.
// OutlinedText inherits both functions, and as it is a suite of its own, gtest runs them again for
// it.
class PageOptimize : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bindHost();
        installPageGraphics();
    }
    // The registration is global, so it is taken back for whatever suite runs next in the same
    // process.
    static void TearDownTestSuite() { registerPageGraphics(nullptr); }
};

// The subtype goes into the font dictionary and has to fit the kind of program in the file.
struct FontCase {
    const char* file;
    const char* subtype;
};

class OutlinedText : public PageOptimize, public ::testing::WithParamInterface<FontCase> {};

} // namespace

// The first page stays as it is and serves as the reference for the second, which is outlined.
// Equal rendering alone would not show that the text is gone, hence the checks on the content and
// on the font list.
TEST_P(OutlinedText, RendersAsTheTextAndLeavesNoFont) {
    const FontCase c = GetParam();
    if (!fs::exists(c.file))
        GTEST_SKIP() << c.file;
    fptest::TempDir dir;
    TestDoc d(2);
    CosObj font = embeddedFont(d, c.file, c.subtype);
    ASSERT_EQ(CosObjGetType(font), CosDict);
    // Tj and TJ lines, text under a scale, stroked text, a clip over two strings filled after
    // the block, invisible text, and a path after scaled text that keeps the scale.
    const std::string content =
        "BT /F1 40 Tf 1 0 0 1 40 700 Tm (Hamburgefonts) Tj ET\n"
        "BT /F1 30 Tf 2 Tc 8 Tw 90 Tz 1 0 0 1 40 640 Tm [(Wor) -250 (ld is) 120 ( round)] TJ ET\n"
        "q 0.5 0 0 0.5 40 500 cm BT /F1 60 Tf 0 0 Td (Scaled) Tj ET 0 0 m 100 0 l 100 20 l f Q\n"
        "q 2 0 0 2 0 0 cm 1 0 0 RG 0.5 w BT /F1 20 Tf 1 Tr 20 200 Td (Stroke) Tj ET Q\n"
        "q BT /F1 50 Tf 7 Tr 40 250 Td (Cl) Tj 60 0 Td (ip) Tj ET 0 0 1 rg 0 200 612 120 re f Q\n"
        "BT /F1 30 Tf 3 Tr 40 150 Td (Invisible) Tj ET\n";
    // Both pages share one font dictionary and the same content, so a difference in rendering can
    // only come from the outlining.
    setPage(d, 0, font, content);
    setPage(d, 1, font, content);
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    // The page range counts from 0 and includes both ends, so this touches just the second page.
    // Both font kinds are switched on because the same body runs for either parameter.
    ASSERT_TRUE(tool.outlineText(1, 1, {.type1 = true, .trueType = true}, nullptr, nullptr))
        << info.count();
    EXPECT_FALSE(info.hasErrors());
    const std::string outlined = contentOf(d, 1);
    // This covers the invisible string as well: text in render mode 3 paints nothing, but its Tj
    // must go too or the page would still need the font.
    EXPECT_EQ(outlined.find("Tj"), std::string::npos) << outlined;
    EXPECT_EQ(outlined.find("TJ"), std::string::npos) << outlined;
    // The source content has no W operator. This one comes from the text in render mode 7, whose
    // outlines have to become a clip path that is ended without painting.
    EXPECT_NE(outlined.find("W n"), std::string::npos) << outlined;
    const fs::path pdf = dir / "outlined.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    // Pages count from 1 here, and the last argument is the tolerance of the comparison.
    graphicstest::expectSamePages(pdf, 1, 2, 6);
    // The reference page must still list its font; without this check, the zero for the other page
    // could just mean that the font was lost from the whole file.
    EXPECT_EQ(fontsOnPage(pdf, 1), 1);
    EXPECT_EQ(fontsOnPage(pdf, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, OutlinedText,
                         ::testing::Values(FontCase{kType1, "Type1"},
                                           FontCase{kTrueType, "TrueType"}));

// Two reasons for leaving text alone are told apart: a font kind that was not chosen, which is
// silent, and a chosen font without a usable program, which gives a warning.
TEST_F(PageOptimize, OnlyTheChosenFontKindsAndReadableFontsAreOutlined) {
    if (!fs::exists(kTrueType))
        GTEST_SKIP() << kTrueType;
    TestDoc d(2);
    CosObj font = embeddedFont(d, kTrueType, "TrueType");
    ASSERT_EQ(CosObjGetType(font), CosDict);
    setPage(d, 0, font, "BT /F1 40 Tf 40 700 Td (TrueType) Tj ET\n");
    // A font that is not embedded and that no folder holds.
    CosObj missing = FontDict(d.cos(), "Type1", "NoSuchFont").dict;
    setPage(d, 1, missing, "BT /F1 40 Tf 40 700 Td (Missing) Tj ET\n");
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    // The content is compared as a whole, so a refused page has to keep its exact stream data and
    // not merely something that looks the same.
    const std::string before = contentOf(d, 0);
    // The font on this page is TrueType, the one kind left out here. The next call on the same
    // page chooses it and succeeds, so the refusal came from the choice and not from the font.
    EXPECT_FALSE(tool.outlinePageText(0, nullptr, nullptr, {.type1 = true, .fontFile3 = true}));
    EXPECT_EQ(contentOf(d, 0), before);
    EXPECT_TRUE(tool.outlinePageText(0, nullptr, nullptr, {.trueType = true}));
    EXPECT_EQ(contentOf(d, 0).find("Tj"), std::string::npos);

    const std::string kept = contentOf(d, 1);
    // The dictionary says Type1 and that kind is chosen, so the choice lets the font through and
    // only the lack of a program stops the outlining.
    EXPECT_FALSE(tool.outlinePageText(1, nullptr, nullptr, {.type1 = true}));
    EXPECT_EQ(contentOf(d, 1), kept);
    // Exactly one message after three calls: neither the refusal by kind nor the successful
    // outlining on the first page reported anything.
    ASSERT_EQ(info.count(), 1);
    int severity = -1;
    uint16_t code = 0;
    const char* text = info.getMessage(0, &severity, &code);
    EXPECT_EQ(code, 303);
    EXPECT_EQ(severity, kInfoWarning);
    EXPECT_STREQ(text, "NoSuchFont");
    // A warning raises the count but does not make hasErrors true.
    EXPECT_FALSE(info.hasErrors());
}

// Follows the masks from the return value through the page resources and the content to the
// written file, and finally compares the ink of a mask with that of the path it replaced.
TEST_F(PageOptimize, SmallDarkFillsBecomeImageMasks) {
    fptest::TempDir dir;
    TestDoc d(2);
    auto star = [](double cx, double cy, double r) {
        std::string s;
        char buf[64];
        for (int i = 0; i < 5; ++i) {
            // Each step turns by 4/5 of pi, or 144 degrees, starting at the top, so five points
            // joined in this order make a star whose lines cross. The crossings matter because f
            // and f* fill such a shape differently.
            const double a = M_PI / 2 + i * 4 * M_PI / 5;
            std::snprintf(buf, sizeof buf, "%.3f %.3f %s\n", cx + r * std::cos(a),
                          cy + r * std::sin(a), i == 0 ? "m" : "l");
            s += buf;
        }
        return s + "h\n";
    };
    // A dark star 3 points across, the same star 5 points across, a light small square and a
    // stroked small square.
    const std::string content = "0 0 0 1 k\n" + star(100, 600, 1.5) + "f\n" + star(200, 600, 2.5) +
                                "f\n0 0 0 0.1 k 300 600 3 3 re f\n0 0 0 1 K 400 600 3 3 re S\n";
    // Only the first of these four objects qualifies. The star of radius 2.5 is 2 * 2.5 * cos 18°
    // = 4.76 points wide and so above the limit of 4, the third is too light and the last is
    // stroked, not filled.
    setPage(d, 0, CosNewNull(), content);
    // The same star under both fill rules, so that each of them has to be turned into a mask.
    setPage(d, 1, CosNewNull(),
            "0 0 0 1 k\n" + star(100, 600, 1.5) + "f*\n" + star(150, 600, 1.5) + "f\n");
    SColTable inks;
    // The process inks must be in the table before the first call, which uses it to judge how dark
    // a fill is.
    inks.addProcessColors();
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    EXPECT_EQ(tool.rasterizeSmallFills(0, 0.5, &inks, 4, 4, 600), 1);
    // With a threshold of 0 and no ink table, both small stars are taken.
    EXPECT_EQ(tool.rasterizeSmallFills(1, 0, nullptr, 4, 4, 600), 2);
    EXPECT_FALSE(info.hasErrors());
    CosObj xobjects = pdfDictGet(pdfDictGet(d.page(1), "Resources"), "XObject");
    // The empty Resources dictionary had no XObject entry, so the tool has to create it. The names
    // are numbered within a page: this page has HIM1 and HIM2, and the other one starts at HIM1
    // again.
    EXPECT_EQ(CosObjGetType(pdfDictGet(xobjects, "HIM1")), CosStream);
    EXPECT_EQ(CosObjGetType(pdfDictGet(xobjects, "HIM2")), CosStream);
    EXPECT_NE(contentOf(d, 0).find("/HIM1 Do"), std::string::npos) << contentOf(d, 0);

    const fs::path pdf = dir / "masks.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    const std::string list = run({"pdfimages", "-list", pdf.string()});
    std::istringstream in(list);
    std::string line;
    int masks = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string page, num, type, width, height, color, comp, bpc;
        // Reads the leading columns of the pdfimages table. The header and the dashed line below
        // it parse as well, but their third word is no image type, so the next test drops them.
        f >> page >> num >> type >> width >> height >> color >> comp >> bpc;
        // Ordinary images and soft masks are let through on purpose, so that an object written in
        // the wrong form fails the check below instead of being passed over.
        if (type != "smask" && type != "image" && type != "stencil")
            continue;
        EXPECT_EQ(type, "stencil") << line;
        // The star of radius 1.5 is 2 * 1.5 * cos 18° = 2.85 points wide, which makes 23.8 pixels
        // at 600 dpi and explains the 24 expected for the width.
        EXPECT_EQ(bpc, "1") << line;
        // 3 points at 600 dpi: about 25 pixels.
        EXPECT_NEAR(std::stoi(width), 24, 3) << line;
        ++masks;
    }
    // One mask from the first page and two from the second.
    EXPECT_EQ(masks, 3) << list;
    // The mask covers the star: the page's ink stays where it was.
    TestDoc e(2);
    // A new document with nothing but the one star on each page, so the ink bounds of a page are
    // those of the star. The first page gets the mask and the second keeps the path.
    setPage(e, 0, CosNewNull(), "0 0 0 1 k\n" + star(100, 600, 1.5) + "f\n");
    setPage(e, 1, CosNewNull(), "0 0 0 1 k\n" + star(100, 600, 1.5) + "f\n");
    PDFToolX other(e.pd(), FilePath(), &info, "");
    EXPECT_EQ(other.rasterizeSmallFills(0, 0, nullptr, 4, 4, 600), 1);
    e.save(pdf);
    const std::array<int, 4> raster = graphicstest::inkBounds(pdf, 1);
    const std::array<int, 4> vector = graphicstest::inkBounds(pdf, 2);
    ASSERT_GE(vector[0], 0);
    // 144 dpi; the star's thin tips darken a pixel apart between the two.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(raster[k], vector[k], 2) << k;
}

// Three squares with sides of 10 units: a dark one, a light one that must stay, and a dark one
// under a scale of 2, which shows that the amount is measured on the page and not in the units of
// the path.
TEST_F(PageOptimize, DarkFillsShrinkByHalfTheAmountOnEverySide) {
    fptest::TempDir dir;
    TestDoc d(1);
    setPage(d, 0, CosNewNull(),
            "0 0 0 1 k 100 100 10 10 re f*\n0 0 0 0.1 k 200 100 10 10 re f\n"
            "q 2 0 0 2 0 0 cm 0 0 0 1 k 150 150 10 10 re f Q\n");
    SColTable inks;
    inks.addProcessColors();
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    // An amount of 0.2 moves each side inwards by 0.1 point. The light square, at 0.1 black, is
    // below the threshold of 0.5, so two of the three fills are counted.
    EXPECT_EQ(tool.thinDarkObjects(0, 0, 0.2, 0.5, inks, nullptr, nullptr), 2);
    EXPECT_FALSE(info.hasErrors());
    const std::string out = contentOf(d, 0);
    // The source has one f*, on the first square, and its thinned replacement has to be painted
    // with another operator.
    EXPECT_EQ(out.find("f*"), std::string::npos) << out;
    // The first path: 100.1..109.9; the light square stays; the scaled one shrinks by 0.05
    // in its own units.
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    std::istringstream in(out);
    std::string segment, line;
    while (std::getline(in, line)) {
        // Lines are gathered up to the next fill operator, so the points found in a segment belong
        // to one fill however many lines its path takes.
        segment += line + "\n";
        // The fill operator may stand on a line of its own or at the end of a line that also holds
        // the path, as it does for the light square in the source.
        if (line == "f" || line == "f*" ||
            (line.size() > 2 && line.substr(line.size() - 2) == " f")) {
            std::vector<std::array<double, 2>> pts = pathPoints(segment);
            segment.clear();
            if (pts.empty())
                continue;
            // An inverted box: the first point replaces all four values, whatever its coordinates.
            Box b{1e9, 1e9, -1e9, -1e9};
            for (auto& p : pts) {
                b.x0 = std::min(b.x0, p[0]);
                b.y0 = std::min(b.y0, p[1]);
                b.x1 = std::max(b.x1, p[0]);
                b.y1 = std::max(b.y1, p[1]);
            }
            boxes.push_back(b);
        }
    }
    // Has to stop the test on a mismatch, because the loop below reads three boxes by index.
    ASSERT_EQ(boxes.size(), 3u) << out;
    const Box want[3] = {
        {100.1, 100.1, 109.9, 109.9}, {200, 100, 210, 110}, {150.05, 150.05, 159.95, 159.95}};
    // The tolerance of 0.005 is a tenth of the smallest expected shift, 0.05. A square that was
    // not thinned, or a scaled one moved by 0.1 in its own units, is therefore told apart.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(boxes[size_t(i)].x0, want[i].x0, 0.005);
        EXPECT_NEAR(boxes[size_t(i)].y0, want[i].y0, 0.005);
        EXPECT_NEAR(boxes[size_t(i)].x1, want[i].x1, 0.005);
        EXPECT_NEAR(boxes[size_t(i)].y1, want[i].y1, 0.005);
    }
    const fs::path pdf = dir / "thin.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
}

// A shrunk outline that does not fit the scratch buffer (its limit lowered from 640 MiB) fails
// the page with error 4: the square thinned before it is not stored either.
TEST_F(PageOptimize, AThinnedFillBeyondTheScratchLimitLeavesThePageAsItWas) {
    std::string content = "0 0 0 1 k 100 100 10 10 re f\n0 0 0 1 k\n";
    // Ten rings of 100 points each: their shrunk outline needs more than 16 KiB of path text.
    for (int r = 0; r < 10; ++r) {
        // Ring centres are 40 apart and the radius is 15, which leaves gaps of 10, so the rings do
        // not overlap. They are subpaths of one path with a single f at the end and thus count as
        // one fill.
        for (int i = 0; i < 100; ++i) {
            const double a = 2 * M_PI * i / 100;
            std::ostringstream p;
            p << 300 + 40 * r + 15 * std::cos(a) << " " << 400 + 15 * std::sin(a)
              << (i == 0 ? " m\n" : " l\n");
            content += p.str();
        }
        content += "h\n";
    }
    content += "f\n";
    TestDoc d(1);
    setPage(d, 0, CosNewNull(), content);
    const std::string before = contentOf(d, 0);
    SColTable inks;
    inks.addProcessColors();
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    // 16384 bytes for 1000 points leave about 16 bytes a point, too little for two coordinates
    // with decimals and an operator. The small square fits easily, so it is thinned before the
    // failure.
    const int64_t previous = limitPathBufferForTest(16384);
    const int32_t thinned = tool.thinPageDarkObjects(0, 0.2, 0.5, inks);
    // The limit is global. It is put back right after the call and before any check, as a failing
    // ASSERT leaves the test at once and would hand the low limit on to later tests.
    limitPathBufferForTest(previous);
    // The square that had already been thinned is not counted either, in line with the unchanged
    // content.
    EXPECT_EQ(thinned, 0);
    EXPECT_EQ(contentOf(d, 0), before);
    ASSERT_GE(info.count(), 1);
    int severity = 0;
    uint16_t code = 0;
    // The failure is expected as the last message; others may stand before it.
    info.getMessage(info.count() - 1, &severity, &code);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(severity, kInfoError);
    // A separate collector, because the first one holds the error and its hasErrors would stay
    // true.
    AnyInfo again;
    PDFToolX whole(d.pd(), FilePath(), &again, "");
    // The square and the group of rings. That both are found also shows that the failed run left
    // the page usable.
    EXPECT_EQ(whole.thinPageDarkObjects(0, 0.2, 0.5, inks), 2);
    EXPECT_FALSE(again.hasErrors());
}

// The first page is the reference, the second is outlined, and the third lies in the requested
// range but is not reached because of the abort.
TEST_F(PageOptimize, FormsAndEmptyClipsAreOutlinedAndAbortStopsTheRun) {
    if (!fs::exists(kType1))
        GTEST_SKIP() << kType1;
    fptest::TempDir dir;
    TestDoc d(3);
    CosObj font = embeddedFont(d, kType1, "Type1");
    ASSERT_EQ(CosObjGetType(font), CosDict);
    // A form showing text with its own font resources, drawn twice; a clip of spaces only,
    // which hides what follows it.
    CosObj formRes = CosNewDict(d.cos(), false, 1);
    CosObj formFonts = CosNewDict(d.cos(), false, 1);
    // The form brings its own F1, so its text has to be resolved through the form's resources and
    // not through those of the page.
    CosDictPutKeyString(formFonts, "F1", font);
    CosDictPutKeyString(formRes, "Font", formFonts);
    CosObj attrs = dict(d.cos());
    CosDictPutKeyString(attrs, "Type", name(d.cos(), "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(d.cos(), "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d.cos(), {0, 0, 400, 100}));
    CosDictPutKeyString(attrs, "Resources", formRes);
    CosObj form = stream(d.cos(), "BT /F1 36 Tf 10 20 Td (In a form) Tj ET\n", attrs);
    // The form is drawn at full size and at 0.8. The spaces in render mode 7 add no outline, so
    // the clip is empty and must hide the blue fill of the whole page; if the clip were dropped,
    // blue would cover everything. The green rectangle follows Q and has to show.
    const std::string content = "q 1 0 0 1 40 600 cm /Fm1 Do Q q 0.8 0 0 0.8 60 450 cm /Fm1 Do Q\n"
                                "q BT /F1 30 Tf 7 Tr 40 300 Td (   ) Tj ET 0 0 1 rg 0 0 612 792 "
                                "re f Q\n0 1 0 rg 40 100 200 100 re f\n";
    for (int i = 0; i < 3; ++i) {
        setPage(d, i, font, content);
        CosObj xobjects = CosNewDict(d.cos(), false, 1);
        CosDictPutKeyString(xobjects, "Fm1", form);
        // The three pages share one form object, so changing that object in place would change the
        // pages that are not outlined too.
        CosDictPutKeyString(pdfDictGet(d.page(i), "Resources"), "XObject", xobjects);
    }
    // The abort query stops after the first page of the run.
    struct Stop {
        // Counts the queries through the pointer and already answers with a stop at the first one.
        static uint16_t ask(void* n) { return ++*static_cast<int*>(n) >= 1; }
    };
    int asked = 0;
    AnyAbort abort(Stop::ask, &asked);
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    // The result is false although one page was changed, so it tells that the run was cut short,
    // not that nothing happened.
    EXPECT_FALSE(tool.outlineText(1, 2, {.type1 = true}, &abort, nullptr));
    EXPECT_FALSE(info.hasErrors());
    // One query only: after the stop the tool neither goes on nor asks again.
    EXPECT_EQ(asked, 1);
    // The page finished before the query keeps its outlines; the page after it is untouched.
    EXPECT_EQ(contentOf(d, 1).find("Tj"), std::string::npos) << contentOf(d, 1);
    EXPECT_NE(contentOf(d, 2).find("Tj"), std::string::npos);
    const fs::path pdf = dir / "forms.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    graphicstest::expectSamePages(pdf, 1, 2, 4);
    EXPECT_EQ(fontsOnPage(pdf, 2), 0);
    // The form the other pages show keeps its font.
    EXPECT_EQ(fontsOnPage(pdf, 1), 1);
    EXPECT_EQ(fontsOnPage(pdf, 3), 1);
}

// An outline that does not fit the scratch buffer (its limit lowered from 640 MiB) fails the
// page with error 4, and the page keeps all its text: the short text outlined before the long
// one was refused is not stored either.
TEST_F(PageOptimize, AnOutlineBeyondTheScratchLimitLeavesThePageAsItWas) {
    if (!fs::exists(kType1))
        GTEST_SKIP() << kType1;
    TestDoc d(1);
    CosObj font = embeddedFont(d, kType1, "Type1");
    ASSERT_EQ(CosObjGetType(font), CosDict);
    // The first string is short enough for the lowered limit and the second is not, so the failure
    // comes when part of the page has already been converted.
    setPage(d, 0, font,
            "BT /F1 20 Tf 40 700 Td (Hi) Tj ET\n"
            "BT /F1 20 Tf 40 600 Td (A longer line whose outline has many points) Tj ET\n");
    const std::string before = contentOf(d, 0);
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    const int64_t previous = limitPathBufferForTest(16384);
    const bool changed = tool.outlinePageText(0, nullptr, nullptr, {.type1 = true});
    // Restored before the checks for the same reason as in the thinning test: an ASSERT may leave
    // the function.
    limitPathBufferForTest(previous);
    EXPECT_FALSE(changed);
    EXPECT_EQ(contentOf(d, 0), before);
    ASSERT_GE(info.count(), 1);
    int severity = 0;
    uint16_t code = 0;
    info.getMessage(info.count() - 1, &severity, &code);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(severity, kInfoError);
    // With the limit back the same page is outlined whole.
    AnyInfo again;
    // A new tool with its own collector, so the earlier error does not count in the check at the
    // end.
    PDFToolX whole(d.pd(), FilePath(), &again, "");
    EXPECT_TRUE(whole.outlinePageText(0, nullptr, nullptr, {.type1 = true}));
    EXPECT_EQ(contentOf(d, 0).find("Tj"), std::string::npos);
    EXPECT_FALSE(again.hasErrors());
}

// The program is put into the font dictionary by hand here, as a bare CFF table, instead of
// through embedFontFile.
TEST_F(PageOptimize, BareType1CProgramsAreOutlinedAsFontFile3) {
    const char* otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!fs::exists(otf))
        GTEST_SKIP() << otf;
    fptest::TempDir dir;
    const fs::path cff = dir / "font.cff";
    // An OpenType file wraps the CFF program in a table. fontTools cuts that table out, since a
    // Type1C stream holds the bare program without the wrapper.
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\n"
         "open(sys.argv[2], 'wb').write(TTFont(sys.argv[1]).getTableData('CFF '))",
         otf, cff.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    TestDoc d(2);
    FontDict f(d.cos(), "Type1", "EmbedMe");
    graphicstest::describeSimpleFont(d.cos(), f);
    CosObj attrs = dict(d.cos());
    // The Subtype on the stream tells a reader which format FontFile3 holds, as the key itself is
    // used for several.
    CosDictPutKeyString(attrs, "Subtype", name(d.cos(), "Type1C"));
    CosDictPutKeyString(f.descriptor(), "FontFile3", stream(d.cos(), fptest::readFile(cff), attrs));
    {
        // This block only completes f.dict: the outlines supply the widths, and the wrapper
        // objects are gone before the pages use the dictionary.
        PDFFont font(ASAtomFromString("F1"), f.dict);
        // Shows that a program under FontFile3 is recognised as embedded even though embedFontFile
        // was not called.
        ASSERT_TRUE(font.embedded);
        AnyInfo info;
        ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(new ObjFontSet(
            nullptr, &info, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
        ObjFont* of = set->addFont(&font, &info, MissingFonts::Reported, UnusableFonts::Reported);
        ASSERT_TRUE(of && of->outlinesOk()) << info.count();
        ASSERT_TRUE(of->updateWidths(32, 126));
    }
    const std::string content = "BT /F1 40 Tf 40 700 Td (Bare Type1C) Tj 0 -60 Td [(Ke) 80 "
                                "(rning)] TJ ET\n";
    setPage(d, 0, f.dict, content);
    setPage(d, 1, f.dict, content);
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    // The first call must leave the page as text, as the second one needs something to outline.
    // fontFile3 alone is enough although the dictionary's Subtype is Type1, so the choice goes by
    // how the program is stored.
    EXPECT_FALSE(tool.outlinePageText(1, nullptr, nullptr, {.trueType = true}));
    EXPECT_TRUE(tool.outlinePageText(1, nullptr, nullptr, {.fontFile3 = true}));
    EXPECT_FALSE(info.hasErrors());
    const fs::path pdf = dir / "type1c.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    graphicstest::expectSamePages(pdf, 1, 2, 4);
    EXPECT_EQ(fontsOnPage(pdf, 2), 0);
}

// Builds layers straight from a text state, without a page or a tool, and checks the paint flags
// for the render modes.
TEST_F(PageOptimize, ReportTextLayersFillAndClipEvenOdd) {
    if (!fs::exists(kType1))
        GTEST_SKIP() << kType1;
    TestDoc d(1);
    CosObj dictFont = embeddedFont(d, kType1, "Type1");
    ASSERT_EQ(CosObjGetType(dictFont), CosDict);
    PDFFont font(ASAtomFromString("F1"), dictFont);
    AnyInfo info;
    std::unique_ptr<TextOutliner> outliner =
        pageGraphics()->newTextOutliner(&info, nullptr, nullptr);
    PDFTextState s;
    s.setFont(12, &font);
    // The text is passed as bytes with an explicit length, the 6 used in the calls below.
    const unsigned char* text = reinterpret_cast<const unsigned char*>("Report");
    struct Case {
        int mode;
        ASInt32 flags;
    };
    // Mode 0 fills and gives 8, mode 1 strokes and gives 2, mode 7 clips and gives 32. Mode 6 does
    // all three, and its 42 is the sum 8 + 2 + 32.
    for (const Case& c : {Case{0, 8}, Case{1, 2}, Case{7, 32}, Case{6, 42}}) {
        SCOPED_TRACE(c.mode);
        s.renderMode = int16_t(c.mode);
        std::unique_ptr<PDFPathLayer> layer(createReportTextLayer(*outliner, text, 6, s, &info));
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->paintFlags(), c.flags);
        // A layer could carry the right flags and still be empty; the number of points shows that
        // the glyphs were really outlined.
        EXPECT_GT(layer->getPointCount(), 20);
    }
    // No glyph source: no layer.
    PDFFont missing(ASAtomFromString("F2"), FontDict(d.cos(), "Type1", "NoSuchFont").dict);
    // Only the font changes. The render mode is still 6 from the last case, so the missing layer
    // is due to the font.
    s.setFont(12, &missing);
    EXPECT_FALSE(createReportTextLayer(*outliner, text, 6, s, &info));
}

TEST_F(PageOptimize, TextCairoEmbedsIncludingCIDKeyedCFFIsOutlined) {
    // Subsets as cairo writes them: TrueType, Type 1C and, for the CJK font, a Type0 font over
    // a CID-keyed CFF program; the same drawing on two pages.
    fptest::TempDir dir;
    const fs::path source = dir / "cairo.pdf";
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, cairo\n"
         "s = cairo.PDFSurface(sys.argv[1], 612, 792)\n"
         "c = cairo.Context(s)\n"
         "for page in range(2):\n"
         "    y = 80\n"
         "    for fam in ['DejaVu Sans', 'Nimbus Sans', 'Noto Sans CJK JP']:\n"
         "        c.select_font_face(fam)\n"
         "        c.set_font_size(28)\n"
         "        c.move_to(40, y)\n"
         "        c.show_text('Hamburg \\u6f22\\u5b57' if 'CJK' in fam else 'Hamburgefonts')\n"
         "        y += 60\n"
         "    s.show_page()\n"
         "s.finish()\n",
         source.string()});
    // Python without its cairo module ends here with a skip, and the output tells why.
    if (r.exitCode != 0)
        GTEST_SKIP() << r.out;
    const std::string fonts = run({"pdffonts", source.string()});
    // Without a CID-keyed CFF font on the machine, the case this test is named for would not
    // occur, so it is skipped instead of passing for the wrong reason.
    if (fonts.find("CID Type 0C") == std::string::npos)
        GTEST_SKIP() << "no CID-keyed CFF font installed:\n" << fonts;
    TestDoc d(source);
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    EXPECT_TRUE(tool.outlinePageText(1, nullptr, nullptr,
                                     {.type1 = true, .trueType = true, .fontFile3 = true}));
    EXPECT_FALSE(info.hasErrors());
    // Stricter than the check for errors: no warning about any of the three fonts is accepted.
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "outlined.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    // pdftoppm rasterises the subset glyphs with its own font engine: a few more pixels apart.
    graphicstest::expectSamePages(pdf, 1, 2, 12);
    // One font for each family in the script.
    EXPECT_EQ(fontsOnPage(pdf, 1), 3);
    EXPECT_EQ(fontsOnPage(pdf, 2), 0);
}

TEST_F(PageOptimize, TextGhostscriptEmbedsIsOutlined) {
    // Subsets as Ghostscript's pdfwrite writes them from Type 1 programs: Type 1C with
    // WinAnsiEncoding (accented letters of a font re-encoded to ISO Latin 1 among them) and, for
    // the symbol font, an encoding of Differences; shown plainly, with extra letter and word
    // spacing (TJ adjustments) and rotated, beside a stroked charpath (written as paths). The
    // same page twice.
    fptest::TempDir dir;
    const fs::path ps = dir / "text.ps";
    // The raw string hands the octal escapes on to PostScript unread; \311, for example, is É in
    // ISO Latin 1. The copied font drops its FID entry, which definefont does not accept in a new
    // font.
    fptest::writeFile(ps, R"(%!PS
/latin /NimbusRoman-Italic findfont dup length dict begin
  { 1 index /FID ne { def } { pop pop } ifelse } forall
  /Encoding ISOLatin1Encoding def currentdict end definefont pop
2 {
  /NimbusSans-Regular findfont 32 scalefont setfont 40 720 moveto (Hamburgefonts) show
  /latin findfont 30 scalefont setfont 40 660 moveto (\311t\351 \340 Z\374rich, na\357ve) show
  /StandardSymbolsPS findfont 30 scalefont setfont 40 600 moveto (abgdp\245\326) show
  /NimbusSans-Bold findfont 24 scalefont setfont
  40 540 moveto 2 0 (Spaced out) ashow 40 500 moveto 8 0 32 (and wide words) widthshow
  gsave 300 300 translate 25 rotate 0 0 moveto /latin findfont 36 scalefont setfont (R\366tated)
  show grestore
  gsave 1 0 0 setrgbcolor 0.8 setlinewidth 40 120 moveto
  /NimbusSans-Bold findfont 48 scalefont setfont (Stroked) false charpath stroke grestore
  showpage
} repeat
)");
    const fs::path source = dir / "gs.pdf";
    const fptest::RunResult r =
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + source.string(), ps.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string fonts = run({"pdffonts", source.string()});
    // Makes sure the input really holds the kind of program this test is about.
    ASSERT_NE(fonts.find("Type 1C"), std::string::npos) << fonts;
    // The number of fonts is taken from the source file, so the later comparison does not depend
    // on how Ghostscript splits its subsets.
    const int sourceFonts = fontsOnPage(source, 1);
    // Four fonts are shown as text: the regular and bold sans, the re-encoded italic and the
    // symbols. The stroked charpath adds none.
    ASSERT_GE(sourceFonts, 4) << fonts;
    TestDoc d(source);
    AnyInfo info;
    PDFToolX tool(d.pd(), FilePath(), &info, "");
    EXPECT_TRUE(tool.outlinePageText(1, nullptr, nullptr,
                                     {.type1 = true, .trueType = true, .fontFile3 = true}));
    EXPECT_FALSE(info.hasErrors());
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "outlined.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    graphicstest::expectSamePages(pdf, 1, 2, 12);
    // The untouched page keeps exactly the fonts it came with.
    EXPECT_EQ(fontsOnPage(pdf, 1), sourceFonts);
    EXPECT_EQ(fontsOnPage(pdf, 2), 0);
}
