// Shading layers: whitening, colour picking, copies into another document, renaming before an
// edit and the shading entered by the write - judged by renders against pages written by hand.
#include "pdf/layers/pdf_shade_layer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// An axial DeviceCMYK shading from white at x0 to c1 at x1, extended both ways (so that it
// fills its clip).
CosObj axial(CosDoc doc, double x0, double x1, std::initializer_list<double> c1) {
    // The dictionary is indirect, so several names and layers can refer to one object and the
    // tests can tell with CosObjEqual whether it is still the same one.
    CosObj sh = CosNewDict(doc, true, 5);
    CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
    CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, "DeviceCMYK"));
    // The axis is level, so the colour depends on x alone. From 20 to 120 with a cyan end of 0.8,
    // x = 70 gives 0.4.
    CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {x0, 0, x1, 0}));
    CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(doc, {0, 0, 0, 0}, c1));
    CosObj extend = CosNewArray(doc, false, 2);
    CosArrayInsert(extend, 0, CosNewBoolean(doc, false, true));
    CosArrayInsert(extend, 1, CosNewBoolean(doc, false, true));
    CosDictPutKeyString(sh, "Extend", extend);
    return sh;
}

// Both squares use Sh0 in the same page space. With an axis from 20 to 120 the first shows the
// ramp and the second, starting at 150, only the extended end colour. The green below shows
// wherever a shading fails to paint.
const char kPage[] = "0 1 0 rg 0 0 300 300 re f q 20 20 100 100 re W n /Sh0 sh Q "
                     "q 150 20 100 100 re W n /Sh0 sh Q";

// Parses a page and collects its shading layers in page order. The pointers belong to the model
// and must not be used after it is gone. Failures here do not stop the test, so tests that index
// the list should first look at its size.
struct Model {
    explicit Model(ContentPage& page) : model(nullptr, 1, 1) {
        EXPECT_TRUE(model.setPage(page.page()));
        EXPECT_TRUE(model.parseContents(page.contents())) << model.errorText();
        for (PDFLayer* l = model.layers()->first; l; l = l->next)
            if (l->getKind() == PDFLayer::kShade)
                shadings.push_back(l);
    }
    // Writes the layers back as the page's contents, taking edits made through the collected
    // pointers with them. Buffer and state stack serve this one write.
    bool store(ContentPage& page) {
        model.reset();
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        return model.storeContents(page.cos(), page.page(), buffer, output);
    }
    PDFPage model;
    std::vector<PDFLayer*> shadings;
};

// Renders both pages and returns how far they differ. Only the page under test is checked for
// valid structure, since the other is written by hand.
int renderDifference(ContentPage& got, ContentPage& want) {
    fptest::TempDir dir;
    got.save(dir / "got.pdf");
    want.save(dir / "want.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "got.pdf"), "");
    return layerstest::renderDifference(dir / "got.pdf", dir / "want.pdf", 1, "rgb");
}

} // namespace

TEST(PDFShadeLayer, RemoveFillPaintsWhiteUnderAFreshNameOthersKeepTheirs) {
    ContentPage page(kPage);
    CosObj sh0 = axial(page.cos(), 20, 120, {0.8, 0.4, 0, 0});
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh0);
    // The first name of the stem is bound to another shading already.
    CosObj other = axial(page.cos(), 0, 50, {0, 1, 0, 0});
    CosDictPutKeyString(page.category("Shading"), "KRVSx1", other);
    // The reference paints the first square white instead of leaving it out. Leaving it out would
    // show the green background, which is not what removeFill promises.
    ContentPage reference("0 1 0 rg 0 0 300 300 re f 1 g 20 20 100 100 re f "
                          "q 150 20 100 100 re W n /Sh0 sh Q");
    CosDictPutKeyString(reference.category("Shading"), "Sh0",
                        axial(reference.cos(), 20, 120, {0.8, 0.4, 0, 0}));
    {
        Model m(page);
        ASSERT_EQ(m.shadings.size(), 2u);
        // Both layers use Sh0, so the white has to come from a new shading for this layer.
        // Changing Sh0 itself would whiten the second square too.
        m.shadings[0]->removeFill();
        ASSERT_TRUE(m.store(page));
    }
    const std::string stored = costest::streamData(page.contents());
    // KRVSx1 is taken, so the next number is used. Binding the white shading to the taken name
    // would replace a shading that belongs to the page.
    EXPECT_NE(stored.find("/KRVSx2 sh"), std::string::npos) << stored;
    EXPECT_NE(stored.find("/Sh0 sh"), std::string::npos) << stored;
    CosObj shadings = page.category("Shading");
    // The old names must still lead to the very same objects.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(shadings, "Sh0"), sh0));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(shadings, "KRVSx1"), other));
    EXPECT_EQ(renderDifference(page, reference), 0);
}

TEST(PDFShadeLayer, ColourUnderAPoint) {
    struct Case {
        const char* name;
        const char* content;
        double x;
        double cyan;
    };
    // Cyan is 0.8 * (x - 20) / 100 in user space, so 119 gives 0.792 and stays just inside the
    // clip. Under the matrix, page x = 100 is user x = 50, which gives 0.8 * 0.3 = 0.24.
    const Case cases[] = {
        {"start", "q 20 20 100 100 re W n /Sh0 sh Q", 20, 0},
        {"middle", "q 20 20 100 100 re W n /Sh0 sh Q", 70, 0.4},
        {"end", "q 20 20 100 100 re W n /Sh0 sh Q", 119, 0.792},
        {"under a matrix", "q 2 0 0 1 0 0 cm 10 20 50 100 re W n /Sh0 sh Q", 100, 0.24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        CosDictPutKeyString(page.category("Shading"), "Sh0",
                            axial(page.cos(), 20, 120, {0.8, 0.4, 0, 0}));
        Model m(page);
        ASSERT_EQ(m.shadings.size(), 1u);
        // The point is in page space as 16.16 fixed numbers, and its y of 60 lies inside the clip
        // in each case.
        const ASFixed point[2] = {static_cast<ASFixed>(c.x * 65536), 60 << 16};
        PDFCSpace space;
        ASFixed values[32] = {};
        // The layer returns itself when it paints the point, and fills in the colour space and the
        // values. Magenta ends at 0.4 against 0.8 for cyan, so it is half of cyan everywhere.
        ASSERT_EQ(m.shadings[0]->getColorAt(space, values, point, nullptr, nullptr, 0),
                  m.shadings[0]);
        EXPECT_EQ(space.kind(), PDFCSpace::kDeviceCMYK);
        EXPECT_NEAR(values[0] / 65536.0, c.cyan, 0.01);
        EXPECT_NEAR(values[1] / 65536.0, c.cyan / 2, 0.01);
        // The extended shading would reach this point, but the clip does not, so the layer gives
        // no colour.
        const ASFixed outside[2] = {280 << 16, 280 << 16};
        EXPECT_EQ(m.shadings[0]->getColorAt(space, values, outside, nullptr, nullptr, 0), nullptr);
    }
}

TEST(PDFShadeLayer, CopiedIntoAnotherDocumentRendersAsBefore) {
    ContentPage page(kPage);
    CosObj sh0 = axial(page.cos(), 20, 120, {0.8, 0.4, 0, 0});
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh0);
    fptest::TempDir dir;
    page.save(dir / "before.pdf");
    struct Case {
        const char* name;
        bool equalThere;
        const char* key;
    };
    for (const Case& c :
         {Case{"copied under sc1", false, "sc1"}, Case{"equal Sh1 reused", true, "Sh1"}}) {
        SCOPED_TRACE(c.name);
        Model m(page);
        costest::TestDoc other;
        CosDoc od = other.cos();
        CosObj target = CosNewDict(od, true, 2);
        // In this case the target already holds a shading of equal content under another name. The
        // layers must take over that name, not add a second copy.
        if (c.equalThere) {
            CosObj dict = CosNewDict(od, true, 1);
            CosDictPutKeyString(dict, "Sh1", pdfCopyObject(od, sh0));
            CosDictPutKeyString(target, "Shading", dict);
        }
        PDFFontSet fonts(4);
        // The copy comes before the write, because the stream must use the names that the target
        // dictionary gives. Two layers share Sh0, yet only one entry may appear.
        m.model.layers()->copyResourcesTo(page.resources(), target, &fonts);
        CosObj shadings = CosDictGetKeyString(target, "Shading");
        EXPECT_EQ(pdfDictSize(shadings), 1);
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(shadings, c.key)), CosDict);
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        PDFLayer::WriteContext ctx{target, &buffer, &output, nullptr};
        CosObj stream = m.model.layers()->writeStream(od, CosNewDict(od, false, 1), ctx);
        ASSERT_EQ(CosObjGetType(stream), CosStream);
        // The write finds the shading already in place and adds no further entry.
        EXPECT_EQ(pdfDictSize(shadings), 1);
        // The target dictionary becomes the page's resources, so a wrong name in the stream would
        // show up as a missing shading in the render.
        CosDictPutKeyString(other.page(0), "Resources", target);
        CosDictPutKeyString(other.page(0), "Contents", stream);
        other.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 0);
        // The other document is declared after the model and so is destroyed before it. The model
        // is reset while both documents still exist.
        m.model.reset();
    }
}

TEST(PDFShadeLayer, MadeUniqueBeforeAnEditTheOtherUseKeepsTheOriginal) {
    ContentPage page(kPage);
    CosObj sh0 = axial(page.cos(), 20, 120, {0.8, 0.4, 0, 0});
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh0);
    {
        Model m(page);
        // Both layers draw from one dictionary, so the copy must be made before the edit, or the
        // change would recolour both squares.
        ASSERT_TRUE(m.shadings[0]->makeResourceUnique());
        // The cast holds because Model collects only layers of the shading kind.
        auto* layer = static_cast<PDFShadeLayer*>(m.shadings[0]);
        EXPECT_FALSE(CosObjEqual(layer->shading(), sh0));
        // The own copy is edited: its function ends in magenta instead of cyan.
        CosDictPutKeyString(
            layer->shading(), "Function",
            contenttest::exponentialFunction(page.cos(), {0, 0, 0, 0}, {0, 0.8, 0, 0}));
        ASSERT_TRUE(m.store(page));
    }
    // The copy is written under a name made from the old one, while Sh0 stays bound to the
    // original object for the second square.
    const std::string stored = costest::streamData(page.contents());
    EXPECT_NE(stored.find("/Sh0x1 sh"), std::string::npos) << stored;
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page.category("Shading"), "Sh0"), sh0));
    // A stands for the edited copy with its magenta end. The second square still shows the end
    // colour of the unedited Sh0.
    ContentPage reference("0 1 0 rg 0 0 300 300 re f q 20 20 100 100 re W n /A sh Q "
                          "q 150 20 100 100 re W n /Sh0 sh Q");
    CosDictPutKeyString(reference.category("Shading"), "Sh0",
                        axial(reference.cos(), 20, 120, {0.8, 0.4, 0, 0}));
    CosDictPutKeyString(reference.category("Shading"), "A",
                        axial(reference.cos(), 20, 120, {0, 0.8, 0, 0}));
    EXPECT_EQ(renderDifference(page, reference), 0);
}

namespace {

// Builds a shading without extension. For the axial type the axis runs from x = 10 to 90, so the
// outer strips of a 100 wide page stay unpainted. A null function is left out.
CosObj shadingDict(CosDoc doc, int type, CosObj space, CosObj function) {
    CosObj sh = CosNewDict(doc, true, 5);
    CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, type));
    CosDictPutKeyString(sh, "ColorSpace", space);
    if (type == 2)
        CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {10, 0, 90, 0}));
    if (CosObjGetType(function) != CosNull)
        CosDictPutKeyString(sh, "Function", function);
    return sh;
}

// A stitching function over two exponential parts meeting at 0.5.
CosObj peak(CosDoc doc, std::initializer_list<double> zero, std::initializer_list<double> top) {
    CosObj f = CosNewDict(doc, false, 5);
    CosDictPutKeyString(f, "FunctionType", costest::integer(doc, 3));
    CosDictPutKeyString(f, "Domain", costest::numbers(doc, {0, 1}));
    CosObj parts = CosNewArray(doc, false, 2);
    CosArrayInsert(parts, 0, contenttest::exponentialFunction(doc, zero, top));
    CosArrayInsert(parts, 1, contenttest::exponentialFunction(doc, top, zero));
    CosDictPutKeyString(f, "Functions", parts);
    CosDictPutKeyString(f, "Bounds", costest::numbers(doc, {0.5}));
    // Each half of the domain is stretched to the full 0 to 1 of its part: 0.25 becomes 0.5 of the
    // rising part, and 0.75 becomes 0.5 of the falling one.
    CosDictPutKeyString(f, "Encode", costest::numbers(doc, {0, 1, 0, 1}));
    return f;
}

// A free-form triangle mesh (type 4, one byte per field) in DeviceCMYK.
CosObj triangle(CosDoc doc, const std::vector<std::array<int, 4>>& colours) {
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "ShadingType", costest::integer(doc, 4));
    CosDictPutKeyString(attrs, "ColorSpace", costest::name(doc, "DeviceCMYK"));
    CosDictPutKeyString(attrs, "BitsPerCoordinate", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "BitsPerFlag", costest::integer(doc, 8));
    // Coordinate bytes stand for themselves, and colour bytes are scaled to 0 to 1, so 128 gives
    // about 0.5.
    CosDictPutKeyString(attrs, "Decode",
                        costest::numbers(doc, {0, 255, 0, 255, 0, 1, 0, 1, 0, 1, 0, 1}));
    const int corners[3][2] = {{0, 0}, {100, 0}, {50, 100}};
    std::string data;
    for (int v = 0; v < 3; ++v) {
        // Flag 0 starts a new triangle. The zero has to be added as a character, since a string
        // literal would end at it and add nothing. Each vertex takes 1 + 2 + 4 = 7 bytes.
        data += '\0';
        data += static_cast<char>(corners[v][0]);
        data += static_cast<char>(corners[v][1]);
        for (int k = 0; k < 4; ++k)
            data += static_cast<char>(colours[v][k]);
    }
    return costest::stream(doc, data, attrs);
}

} // namespace

// The inked components of a shading layer agree with the plates Ghostscript separates it into:
// a flag is set exactly where the plate of that component carries ink.
TEST(PDFShadeLayer, UsedComponentsAreThePlatesItInks) {
    struct Case {
        const char* name;
        std::function<CosObj(CosDoc)> make;
        std::vector<const char*> plates; // per component; null: no plate to judge by
        std::vector<int> want;
    };
    const std::vector<const char*> cmyk = {"Cyan", "Magenta", "Yellow", "Black"};
    const Case cases[] = {
        {"axial CMYK ramp",
         [](CosDoc d) {
             return shadingDict(
                 d, 2, costest::name(d, "DeviceCMYK"),
                 contenttest::exponentialFunction(d, {0, 0, 0, 0}, {0.8, 0.4, 0, 0}));
         },
         cmyk,
         {1, 1, 0, 0}},
        {"yellow only between the ends",
         [](CosDoc d) {
             // Yellow is 0 at both ends and 0.6 in the middle, so looking at the end colours alone
             // would miss it.
             return shadingDict(d, 2, costest::name(d, "DeviceCMYK"),
                                peak(d, {0, 0, 0, 0}, {0, 0, 0.6, 0}));
         },
         cmyk,
         {0, 0, 1, 0}},
        {"spot tints",
         [](CosDoc d) {
             return shadingDict(d, 2, contenttest::separationSpace(d, "Spot", {0, 0.5, 1, 0}),
                                contenttest::exponentialFunction(d, {0.2}, {0.6}));
         },
         {"Spot"},
         {1}},
        {"white gray",
         [](CosDoc d) {
             // Gray 1 is white and leaves the black plate empty, so the component counts as unused
             // although the shading paints.
             return shadingDict(d, 2, costest::name(d, "DeviceGray"),
                                contenttest::exponentialFunction(d, {1}, {1}));
         },
         {"Black"},
         {0}},
        {"gray ramp to white",
         [](CosDoc d) {
             // The ramp starts at gray 0.5, which puts ink on the black plate even though it ends
             // in white.
             return shadingDict(d, 2, costest::name(d, "DeviceGray"),
                                contenttest::exponentialFunction(d, {0.5}, {1}));
         },
         {"Black"},
         {1}},
        {"mesh in magenta and black",
         [](CosDoc d) {
             // One corner is white, one has magenta and one black. Cyan and yellow are zero at all
             // three corners, so blending between them cannot bring any in.
             return triangle(d, {{0, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 0, 255}});
         },
         cmyk,
         {0, 1, 0, 1}},
        {"RGB: every component",
         [](CosDoc d) {
             // In RGB each component is reported as used, even for plain white, and there is no
             // plate of the same name to compare with.
             return shadingDict(d, 2, costest::name(d, "DeviceRGB"),
                                contenttest::exponentialFunction(d, {1, 1, 1}, {1, 1, 1}));
         },
         {nullptr, nullptr, nullptr},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage page("q 0 0 100 100 re W n /Sh0 sh Q");
        // The page is cut to the size of the clip, so the plates cover just the shading.
        CosDictPutKeyString(page.pageObj(), "MediaBox",
                            costest::numbers(page.cos(), {0, 0, 100, 100}));
        CosDictPutKeyString(page.category("Shading"), "Sh0", c.make(page.cos()));
        Model m(page);
        ASSERT_EQ(m.shadings.size(), 1u);
        ASUns8 flags[PDFCSpace::kMaxComponents] = {};
        // A shading paints as a fill, so the question about the stroke side is answered with
        // false.
        EXPECT_FALSE(m.shadings[0]->getUsedComponents(flags, PaintSide::Stroke));
        ASSERT_TRUE(m.shadings[0]->getUsedComponents(flags, PaintSide::Fill));
        page.save(dir / "page.pdf");
        const auto plates = contenttest::inkPlates(dir / "page.pdf", 1, dir / "p", 36);
        for (size_t i = 0; i < c.want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(flags[i], c.want[i]);
            if (!c.plates[i])
                continue;
            const auto it = plates.find(c.plates[i]);
            // A plate that is absent counts as one without ink, so both outcomes agree with a flag
            // of 0.
            const bool inked = it != plates.end() && contenttest::largestInk(it->second) > 0;
            EXPECT_EQ(inked, c.want[i] != 0) << c.plates[i];
        }
    }
}
