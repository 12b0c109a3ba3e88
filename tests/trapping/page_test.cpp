// The trapping page model as the colour pickers read it: which object a point hits (outlines,
// fill rules, stroke widths, clips, forms and their matrices), in which order, and the colour
// painted there.
#include "trapping/page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "trapping/support/messages.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// Contents and test points are in points, while hits and colours are asked for in micrometres, so
// both coordinates are multiplied by this before they reach the page.
constexpr double kUm = Page::kMicrometresPerPoint;

// One page with the content and, when given, resources.
struct ContentPage {
    TestDoc doc{1};
    // The default null object fails the dictionary check, so the page's Resources entry is then
    // left as the new document has it.
    explicit ContentPage(const std::string& content, CosObj resources = CosNewNull()) {
        CosObj page = doc.page(0);
        pdfDictPut(page, "Contents", stream(doc.cos(), content, CosNewNull()));
        if (CosObjGetType(resources) == CosDict)
            pdfDictPut(page, "Resources", resources);
    }
};

// A page as the tools read it: one layer per painted object, forms opened.
struct ToolPage {
    // Must stay declared before page: members are initialised in the order of declaration, and the
    // constructor hands the address of info to the new Page. Errors are not checked here, so each
    // test looks at info itself.
    AnyInfo info;
    ObjRef<Page> page;
    explicit ToolPage(PDDoc doc)
        : page(ObjRef<Page>::adopt(new Page(doc, 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                                            ObjText::Glyphs::Skipped, Page::Contents::Parsed,
                                            Page::Shapes::AsDrawn, 2))) {}
    // The leaves from the topmost down.
    std::vector<Layer*> leaves() const {
        // Walking back from the last leaf gives the reverse of painting order, since what is
        // painted later lies on top. A page without a root gives an empty list.
        std::vector<Layer*> out;
        for (Layer* l = page->root() ? page->root()->lastLeaf() : nullptr; l; l = l->previousLeaf())
            out.push_back(l);
        return out;
    }
    // The index (0 = topmost) of the leaf hit at the point in points, -1 for none.
    int firstHit(double x, double y) const {
        // The hit comes back as a layer pointer. Looking it up in leaves() turns it into a place
        // in the stacking order, which a case can state as a plain number.
        Layer* hit = page->topmostHit(x * kUm, y * kUm, 0.001, nullptr);
        const std::vector<Layer*> all = leaves();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == hit)
                return int(i);
        // Reached when nothing was hit, because the list holds no null pointer to match.
        return -1;
    }
    ObjRef<LayerColor> colourAt(double x, double y) const {
        // The same point first picks the layer and is then passed to that layer for its colour. A
        // miss gives an empty reference, so callers assert the result before using it.
        Layer* hit = page->topmostHit(x * kUm, y * kUm, 0.001, nullptr);
        return hit ? ObjRef<LayerColor>::adopt(
                         hit->getTrapColor(x * kUm, y * kUm, Layer::ImageSample::FromView))
                   : ObjRef<LayerColor>();
    }
};

// Bezier circle around (cx, cy).
std::string circle(double cx, double cy, double r) {
    // Distance of the control points that makes a cubic curve follow a quarter circle, close to
    // 4/3 * (sqrt(2) - 1). With r = 50 it is about 27.6, so the first quarter around (200, 200)
    // leaves (250, 200) through the control point (250, 227.6).
    const double k = 0.5523 * r;
    // Room for 26 numbers of at most 13 characters each in %g form, with their spaces and
    // operators. The path ends in "h" without a painting operator; the caller appends one.
    char t[512];
    std::snprintf(t, sizeof t,
                  "%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g "
                  "%g %g %g c h\n",
                  cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r,
                  cy + k, cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r,
                  cx + r, cy - k, cx + r, cy);
    return t;
}

} // namespace

TEST(TrappingPage, WhatAPointHits) {
    // Points are chosen just either side of an edge. The corner (155, 155) is inside the circle's
    // box but about 63.6 from its centre, beyond the radius of 50. A stroke 10 wide along y = 100
    // covers 95 to 105, so 104 hits and 106 misses; doubled by the matrix it covers 90 to 110, and
    // 108 hits.
    struct Case {
        const char* what;
        std::string content;
        double x, y;
        // At (300, 300) the small square painted last is missed and the large one below it
        // answers, hence 1 rather than 0.
        int hit; // index of the layer hit, topmost first; -1 none
    } cases[] = {
        {"circle centre", "0 0 0 1 k " + circle(200, 200, 50) + "f\n", 200, 200, 0},
        {"circle's box corner", "0 0 0 1 k " + circle(200, 200, 50) + "f\n", 155, 155, -1},
        {"even-odd hole", "1 0 0 0 k 100 100 200 200 re 150 150 100 100 re f*\n", 200, 200, -1},
        {"even-odd ring", "1 0 0 0 k 100 100 200 200 re 150 150 100 100 re f*\n", 120, 120, 0},
        {"non-zero hole filled", "1 0 0 0 k 100 100 200 200 re 150 150 100 100 re f\n", 200, 200,
         0},
        {"stroke within its width", "10 w 100 100 m 300 100 l S\n", 200, 104, 0},
        {"stroke beside its width", "10 w 100 100 m 300 100 l S\n", 200, 106, -1},
        {"stroke scaled by the matrix", "q 2 0 0 2 0 0 cm 10 w 50 50 m 150 50 l S Q\n", 200, 108,
         0},
        {"clipped away", "q 0 0 100 100 re W n 0 1 0 0 k 0 0 300 300 re f Q\n", 150, 150, -1},
        {"inside the clip", "q 0 0 100 100 re W n 0 1 0 0 k 0 0 300 300 re f Q\n", 50, 50, 0},
        {"topmost first", "1 0 0 0 k 0 0 400 400 re f 0 1 0 0 k 100 100 50 50 re f\n", 120, 120, 0},
        {"below the top one", "1 0 0 0 k 0 0 400 400 re f 0 1 0 0 k 100 100 50 50 re f\n", 300, 300,
         1},
        {"unpainted path", "100 100 50 50 re n\n", 120, 120, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bindHost();
        ContentPage p(c.content);
        ToolPage page(p.doc.pd());
        // Without this stop, a page that failed to read and held no layers could satisfy the cases
        // that expect -1.
        ASSERT_FALSE(page.info.hasErrors()) << messagesOf(page.info);
        EXPECT_EQ(page.firstHit(c.x, c.y), c.hit);
    }
}

TEST(TrappingPage, FormsOpenedWithTheirMatrices) {
    bindHost();
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Form"));
    pdfDictPut(attrs, "BBox", numbers(cos, {0, 0, 20, 20}));
    // The form's matrix applies first, then the page's "cm": the corner (10, 10) goes to (120,
    // 120) and then to (170, 120).
    pdfDictPut(attrs, "Matrix", numbers(cos, {2, 0, 0, 2, 100, 100}));
    CosObj form = stream(cos, "0 0 1 0 k 0 0 10 10 re f\n", attrs);
    CosObj xobjects = dict(cos);
    pdfDictPut(xobjects, "Fm1", form);
    CosObj resources = dict(cos);
    pdfDictPut(resources, "XObject", xobjects);
    pdfDictPut(doc.page(0), "Resources", resources);
    pdfDictPut(doc.page(0), "Contents", stream(cos, "q 1 0 0 1 50 0 cm /Fm1 Do Q\n", CosNewNull()));
    ToolPage page(doc.pd());
    ASSERT_FALSE(page.info.hasErrors()) << messagesOf(page.info);
    // The square covers 150..170 x 100..120 on the page.
    EXPECT_EQ(page.firstHit(160, 110), 0);
    // This point would lie in the square if the page's shift by 50 were lost.
    EXPECT_EQ(page.firstHit(105, 105), -1);
    // Inside the form's box, which reaches x = 190 on the page, but outside the square painted in
    // it: the box alone must not count as a hit.
    EXPECT_EQ(page.firstHit(175, 110), -1);
    ObjRef<LayerColor> c = page.colourAt(160, 110);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->space().kind(), PDFCSpace::kDeviceCMYK);
    EXPECT_EQ(c->count(), 4);
    // Components are in ten-thousandths, so the operand 1 for yellow, the third ink, reads as
    // 10000.
    EXPECT_EQ(c->component(2), 10000);
    EXPECT_EQ(c->component(0), 0);
}

TEST(TrappingPage, ColoursAtAPoint) {
    bindHost();
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    // A Separation over CMYK and a Lab space.
    CosObj sep = separationSpace(cos, "Spot Red", {0, 0.8, 0.9, 0});
    CosObj labDict = dict(cos);
    // No Range is given, so the format's default of -100 to 100 applies and the a and b values
    // used below stay as written.
    pdfDictPut(labDict, "WhitePoint", numbers(cos, {0.9505, 1, 1.089}));
    CosObj lab = CosNewArray(cos, false, 2);
    CosArrayPut(lab, 0, name(cos, "Lab"));
    CosArrayPut(lab, 1, labDict);
    CosObj spaces = dict(cos);
    pdfDictPut(spaces, "CS0", sep);
    pdfDictPut(spaces, "CS1", lab);
    CosObj resources = dict(cos);
    pdfDictPut(resources, "ColorSpace", spaces);
    pdfDictPut(doc.page(0), "Resources", resources);
    pdfDictPut(doc.page(0), "Contents",
               stream(cos,
                      "/CS0 cs 0.5 scn 0 0 100 100 re f\n"
                      "/CS1 cs 50 -20 30 scn 200 0 100 100 re f\n"
                      "0.2 0.4 0.6 rg 1 0 0 RG 20 w 400 0 100 100 re B\n",
                      CosNewNull()));
    ToolPage page(doc.pd());
    ASSERT_FALSE(page.info.hasErrors()) << messagesOf(page.info);
    // The fill and the stroke of "B" are two layers.
    ASSERT_EQ(page.leaves().size(), 4u);
    struct Case {
        const char* what;
        double x, y;
        PDFCSpace::Kind kind;
        // The scale depends on the space: tints and RGB values are multiplied by 10000, Lab values
        // by 100. So 5000 is a tint of 0.5 in the first case and a lightness of 50 in the second.
        std::vector<int> components;
    } cases[] = {
        {"separation at half", 50, 50, PDFCSpace::kSeparation, {5000}},
        {"Lab in hundredths", 250, 50, PDFCSpace::kLab, {5000, -2000, 3000}},
        {"fill inside", 450, 50, PDFCSpace::kDeviceRGB, {2000, 4000, 6000}},
        {"stroke outside the fill", 395, 50, PDFCSpace::kDeviceRGB, {10000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stroke 20 wide on the edge x = 400 covers 390 to 410. The point at 395 therefore
        // meets the stroke alone, and the one at 450 is well clear of it.
        ObjRef<LayerColor> color = page.colourAt(c.x, c.y);
        ASSERT_TRUE(color);
        EXPECT_EQ(color->space().kind(), c.kind);
        std::vector<int> got;
        // Collecting as many values as the colour reports lets the comparison catch a wrong count
        // as well as a wrong value.
        for (int i = 0; i < color->count(); ++i)
            got.push_back(color->component(i));
        EXPECT_EQ(got, c.components);
    }
}

TEST(TrappingPage, BrokenContentIsAMessage) {
    bindHost();
    // "k" with a string among its operands: the content cannot be read.
    ContentPage p("0 0 1 0 k 0 0 10 10 re f 1 2 (3) 4 k 0 0 5 5 re f\n");
    ToolPage page(p.doc.pd());
    // The first square is well formed, yet the later fault must still be reported.
    EXPECT_TRUE(page.info.hasErrors());
}

namespace {

// The samples of a binary PGM or PPM file as bytes, with its size and channels; empty when the
// file is not one.
struct NetPixmap {
    int width = 0, height = 0, channels = 0;
    std::string samples;
};

NetPixmap readNetPixmap(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    NetPixmap p;
    in >> magic >> p.width >> p.height >> maxValue;
    // Exactly one whitespace byte parts the header from the samples. Skipping more could swallow a
    // first sample whose value happens to be a space or a line break.
    in.get();
    // A file that cannot be opened leaves magic empty and ends here too. A maximum of 255 means
    // one byte per sample, which the size check below relies on.
    if ((magic != "P5" && magic != "P6") || maxValue != 255)
        return {};
    p.channels = magic == "P5" ? 1 : 3;
    // Stream buffer iterators take raw bytes; formatted reading would drop samples that look like
    // whitespace.
    p.samples.assign(std::istreambuf_iterator<char>(in), {});
    if (p.samples.size() != size_t(p.width) * p.height * p.channels)
        return {};
    return p;
}

} // namespace

TEST(TrappingPage, AnImagesColourIsTheSamplePdfimagesExtracts) {
    // An RGB image of 8 bits and a gray one of 4 bits, random samples, one pixel per point:
    // the colour at every pixel's centre against the pixel pdfimages writes.
    bindHost();
    fptest::TempDir work;
    // A fixed seed gives the same samples in each run, so a failure can be repeated.
    std::mt19937 random(53);
    const struct {
        const char* space;
        int channels, bits, w, h;
    } cases[] = {{"DeviceRGB", 3, 8, 7, 5}, {"DeviceGray", 1, 4, 6, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        TestDoc doc(1);
        // Each row is padded to whole bytes: 7 RGB pixels of 8 bits take 168 bits or 21 bytes, 6
        // gray pixels of 4 bits take 24 bits or 3 bytes.
        const int rowBits = c.w * c.channels * c.bits;
        std::string data(size_t((rowBits + 7) / 8 * c.h), '\0');
        for (char& b : data)
            b = char(random() & 0xff);
        placeImage(doc.cos(), doc.page(0),
                   imageStream(doc.cos(), name(doc.cos(), c.space), c.w, c.h, c.bits, data));
        const auto file = work.path() / (std::string(c.space) + ".pdf");
        doc.save(file);
        const auto prefix = work.path() / c.space;
        const auto run = fptest::runProgram({"pdfimages", file.string(), prefix.string()});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        // Gray below 8 bits comes out as a PPM of three equal channels.
        NetPixmap pixels = readNetPixmap(prefix.string() + "-000.pgm");
        // Zero channels is the reader's sign for a file that is absent or not usable.
        if (pixels.channels == 0)
            pixels = readNetPixmap(prefix.string() + "-000.ppm");
        // If neither file could be read the width is 0 and the test ends here, before any sample
        // is indexed.
        ASSERT_EQ(pixels.width, c.w);
        ASSERT_EQ(pixels.height, c.h);
        ASSERT_GE(pixels.channels, c.channels);
        TestDoc saved(file);
        ToolPage page(saved.pd());
        ASSERT_FALSE(page.info.hasErrors()) << messagesOf(page.info);
        int wrong = 0;
        for (int row = 0; row < c.h; ++row)
            for (int col = 0; col < c.w; ++col) {
                // Image rows run from the top while page coordinates run upwards: with 5 rows, row
                // 0 is read at y = 4.5 and row 4 at y = 0.5. The half point aims at the pixel's
                // centre, away from its neighbours.
                ObjRef<LayerColor> colour = page.colourAt(col + 0.5, c.h - row - 0.5);
                ASSERT_TRUE(colour);
                ASSERT_EQ(colour->count(), c.channels);
                for (int i = 0; i < c.channels; ++i) {
                    // Where char is signed, a sample of 200 would otherwise become -56.
                    const int sample = uint8_t(
                        pixels.samples[size_t((row * c.w + col) * pixels.channels + i)]);
                    // Brings the byte to ten-thousandths, rounded: 128 gives 5020. The comparison
                    // below allows a difference of 1 for rounding.
                    const int expected = int(sample * 10000.0 / 255 + 0.5);
                    // The count goes up for each mismatch, but only the first four are printed.
                    if (std::abs(colour->component(i) - expected) > 1 && ++wrong < 5)
                        ADD_FAILURE() << "pixel " << col << "," << row << " component " << i
                                      << ": " << colour->component(i) << ", pdfimages "
                                      << sample;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}
