// The image layer's tools: tinted copies (colour layers, coverage masks), one-ink extracts,
// images split into one image per ink, joined pre-separated images and their names, vignettes
// of image strips, and the image reports' record. Split and joined pages are checked with
// pdfimages and Ghostscript's separations.
#include "trapping/image_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// The layer's coating form by a filter of one ink and range, on no page.
Layer* tintBy(Layer& layer, int32_t flags, LayerColor* coating, LayerColor* knockOut,
              double distance, int32_t mode, const char* ink, double lowest, double highest) {
    // The filter lives only for this call and is passed by reference. The test owns the layer that
    // comes back, so each caller adopts it into an ObjRef.
    CoatingFilter filter(ink, lowest, highest, nullptr, CosNewNull());
    return layer.tint(flags, coating, knockOut, distance, mode, filter);
}

// A page with images placed by their own content, read as the tools read pages.
struct ImagePage {
    // Members are destroyed in reverse order, so the page goes before the info it was given a
    // pointer to and before the document it was read from.
    TestDoc doc{1};
    AnyInfo info;
    ObjRef<Page> page;
    CosObj xobjects;

    // Builds the page's resources before there is any content. The XObject dictionary stays at
    // hand, so that add() can fill it and a test can look names up in it after the layers have
    // changed.
    ImagePage() {
        bindHost();
        xobjects = dict(doc.cos());
        CosObj res = dict(doc.cos());
        pdfDictPut(res, "XObject", xobjects);
        pdfDictPut(doc.page(0), "Resources", res);
    }
    // An image drawn by the content must be added before read(), which parses the content and its
    // Do operators. One added later is seen only by a search of the resources, as in
    // ImageInfoInPoints.
    void add(const char* name, CosObj image) { pdfDictPut(xobjects, name, image); }
    // Gives page 0 its content and parses it into layers. The page is built from the document as
    // it stands now, so images and graphics states must already be in the resources.
    void read(const std::string& content) {
        pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), content, CosNewNull()));
        page = ObjRef<Page>::adopt(new Page(doc.pd(), 0, &info, nullptr, nullptr,
                                            Page::Thumbs::Kept, ObjText::Glyphs::Skipped,
                                            Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        // A fatal assertion in a helper leaves the helper alone: the calling test goes on, with
        // the failure recorded.
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    }
    // Walks the root group's own children afresh at each call, in list order, so the result
    // follows a merge: three images before it, one after. The pointers are borrowed from the page.
    std::vector<Layer*> layers() const {
        std::vector<Layer*> out;
        for (Layer* l = page->root()->first(); l; l = l->next())
            out.push_back(l);
        return out;
    }
    // at() throws when the page has fewer layers than asked for, which fails the test instead of
    // reading past the end.
    ImageLayer* image(size_t i) const {
        Layer* l = layers().at(i);
        EXPECT_TRUE(l->isImageLayer());
        return static_cast<ImageLayer*>(l);
    }
};

// Samples from 0 to 255 across each row, all rows alike, with the components interleaved and each
// shifted by 60, wrapping at 256. With w = 16 the step is 255 / 15 = 17: 0, 17, 34 and so on. The
// max() keeps a width of 1 from dividing by zero.
std::string ramp(int w, int h, int components) {
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                s.push_back(char((x * 255 / std::max(1, w - 1) + c * 60) % 256));
    return s;
}

// Adopts the new colour's first reference. The tests hand the bare pointer to tint() and later
// compare pointers, so the ObjRef must stay alive until then.
ObjRef<LayerColor> cmyk(double c, double m, double y, double k) {
    return ObjRef<LayerColor>::adopt(new LayerColor(c, m, y, k, ASAtomNull));
}

} // namespace

// Tints one single-ink image four ways: with its whole range, with half of it, by an ink it lacks,
// and with an offset. Colour a is the coating and b the knock-out, so the colour of a result tells
// which way was taken.
TEST(ImageTools, TintMakesOutlinesAndCoverageMasks) {
    ImagePage p;
    CosObj sep = separationSpace(p.doc.cos(), "Gold", {0, 0.3, 0.9, 0.1});
    // Sixteen samples a row make exactly two bytes of a one-bit mask, so the rows compared below
    // have no padding bits.
    p.add("Im1", imageStream(p.doc.cos(), sep, 16, 8, 8, ramp(16, 8, 1)));
    p.read("q 160 0 0 80 100 100 cm /Im1 Do Q\n");
    ImageLayer* image = p.image(0);
    ObjRef<LayerColor> a = cmyk(1, 0, 0, 0), b = cmyk(0, 0, 0, 0);

    // The whole range: a colour layer on the image's outline.
    ObjRef<Layer> whole =
        ObjRef<Layer>::adopt(tintBy(*image, 0x20, a.get(), b.get(), 0, 0, "Gold", 0, 1));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isColorLayer());
    // Compares pointers: the layer must carry the very colour object passed in, not an equal one.
    EXPECT_EQ(whole->getLayerColor(), a.get());

    // Half the range and more: a stencil mask of the samples at 50 % and above.
    ObjRef<Layer> part =
        ObjRef<Layer>::adopt(tintBy(*image, 0x20, a.get(), b.get(), 0, 0, "Gold", 0.5, 1));
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->isImageLayer());
    auto* mask = static_cast<ImageLayer*>(part.get());
    EXPECT_TRUE(mask->isImageMask());
    CosObj stencil = mask->getCosObject();
    ASSERT_EQ(CosObjGetType(stencil), CosStream);
    EXPECT_EQ(CosIntegerValue(pdfDictGet(stencil, "Width")), 16);
    EXPECT_EQ(CosIntegerValue(pdfDictGet(stencil, "BitsPerComponent")), 1);
    const std::string bits = streamData(stencil);
    // Rows are rounded up to whole bytes: (16 + 7) / 8 = 2 bytes, times 8 rows, is 16.
    ASSERT_EQ(bits.size(), size_t((16 + 7) / 8 * 8));
    // The ramp passes 50 % at the ninth sample: each row is 8 bits clear, 8 set, and the set
    // bits paint (Decode [1 0]).
    std::string rows;
    // Sample 7 is 7 * 17 = 119, or 47 % of 255, and sample 8 is 136, or 53 %, so the change falls
    // on the byte boundary. The length 2 must be given, as the literal begins with a zero byte
    // that would otherwise end it.
    for (int y = 0; y < 8; ++y)
        rows += std::string("\x00\xff", 2);
    EXPECT_EQ(bits, rows);
    EXPECT_EQ(pdfGetNumber(CosArrayGet(pdfDictGet(stencil, "Decode"), 0)), 1);
    // rfind() from position 0 can match only at the start, so this asks whether the name begins
    // with "IM".
    EXPECT_EQ(std::string(ASAtomGetString(mask->getResourceName())).rfind("IM", 0), 0u);

    // An ink the image does not use: the other colour.
    ObjRef<Layer> other =
        ObjRef<Layer>::adopt(tintBy(*image, 0x20, a.get(), b.get(), 0, 0, "Cyan", 0, 1));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getLayerColor(), b.get());
    // An offset grows the colour layer.
    ObjRef<Layer> grown =
        ObjRef<Layer>::adopt(tintBy(*image, 0x20, a.get(), b.get(), 700, 0, "Gold", 0, 1));
    ASSERT_TRUE(grown);
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(grown->getBBox());
    ObjRef<ObjRect> own = ObjRef<ObjRect>::adopt(image->getBBox());
    ASSERT_TRUE(box && own);
    // Offset and boxes share one unit, the micrometre. An offset of 700 must move the left edge
    // out by more than 500, which leaves some slack for how the outline is grown.
    EXPECT_LT(box->x0, own->x0 - 500);
}

TEST(ImageTools, ImageMasksAreRecolouredNeverOffset) {
    ImagePage p;
    // One byte a row. In a stencil mask with the default Decode a 0 bit paints, so \x81 paints the
    // six middle samples and \xff none: a 6 by 6 square inside an unpainted border. The data holds
    // no zero byte, which would end the string early.
    p.read("0 0 0 1 k q 80 0 0 80 100 100 cm BI /W 8 /H 8 /IM true /BPC 1 ID "
           "\xff\x81\x81\x81\x81\x81\x81\xff EI Q\n");
    ImageLayer* mask = p.image(0);
    ASSERT_TRUE(mask->isImageMask());
    ObjRef<LayerColor> a = cmyk(0, 1, 0, 0), b = cmyk(0, 0, 0, 0);
    // Taken before the tint, so that a change made to the mask itself would show too.
    ObjRef<ObjRect> before = ObjRef<ObjRect>::adopt(mask->getBBox());
    // The offset of 2000, two millimetres, is there to be ignored: the left and right edges
    // checked below may move by 1 at most.
    ObjRef<Layer> t =
        ObjRef<Layer>::adopt(tintBy(*mask, 0x40, a.get(), b.get(), 2000, 0, "Black", 0, 1));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->isImageLayer());
    EXPECT_EQ(t->getLayerColor(), a.get());
    ObjRef<ObjRect> after = ObjRef<ObjRect>::adopt(t->getBBox());
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->x0, before->x0, 1);
    EXPECT_NEAR(after->x1, before->x1, 1);

    // One-ink extracts: DeviceGray 0 is full black, inverted it is none.
    ImagePage g;
    g.read("0 g q 80 0 0 80 100 100 cm BI /W 8 /H 8 /IM true /BPC 1 ID "
           "\xff\x81\x81\x81\x81\x81\x81\xff EI Q\n");
    PDFCSpace black;
    black.makeProcess(g.doc.cos(), ASAtomNull, 8, nullptr, CosStorage::Indirect);
    CosObj res = pdfDictGet(g.doc.page(0), "Resources");
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        ObjRef<Layer> e = ObjRef<Layer>::adopt(g.image(0)->extractColorant(
            black, ASAtomFromString("Black"), res,
            invert ? Layer::TintSense::Inverted : Layer::TintSense::AsInk, nullptr));
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->getLayerColor());
        // Components count in ten-thousandths: 10000 is full ink and 0 none.
        EXPECT_EQ(e->getLayerColor()->component(0), invert ? 0 : 10000);
    }
}

// Splits a DeviceN image of three components. "None" marks no plate, so two images are expected,
// in the order of the colour space.
TEST(ImageTools, SplitSeparationsOverprintsAllButTheFirst) {
    ImagePage p;
    CosObj space = deviceNSpace(p.doc.cos(), {"Cyan", "None", "Spot1"});
    p.add("Im1", imageStream(p.doc.cos(), space, 12, 6, 8, ramp(12, 6, 3)));
    p.read("q 120 0 0 60 100 100 cm /Im1 Do Q\n");
    ObjList parts;
    ASSERT_TRUE(p.image(0)->splitSeparations(parts));
    ASSERT_EQ(parts.count(), 2);
    std::vector<std::string> inks;
    std::vector<bool> overprint;
    for (int i = 0; i < parts.count(); ++i) {
        auto* l = static_cast<ImageLayer*>(parts.at(i));
        inks.push_back(colorantsOf(l->getCosObject()).at(0));
        // A part without a graphics state counts as not overprinting.
        overprint.push_back(l->gstate() && l->gstate()->overprint(PaintSide::Fill));
    }
    EXPECT_EQ(inks, (std::vector<std::string>{"Cyan", "Spot1"}));
    // The first part may knock out what lies under it. A later one without overprint would erase
    // the inks of the parts painted before it.
    EXPECT_EQ(overprint, (std::vector<bool>{false, true}));
}

TEST(ImageTools, SplitPagesSeparateAsTheImage) {
    // A CMYK image split into four Separation images painted in overprint: pdfimages lists
    // them and Ghostscript's plates stay those of the image.
    fptest::TempDir work;
    const fs::path before = work / "cmyk.pdf", after = work / "split.pdf";
    {
        TestDoc doc(1);
        CosObj image =
            imageStream(doc.cos(), CosNewName(doc.cos(), false, ASAtomFromString("DeviceCMYK")), 24,
                        16, 8, ramp(24, 16, 4));
        placeImage(doc.cos(), doc.page(0), image);
        doc.save(before);
    }
    {
        bindHost();
        // Reads the saved file back, so the split works on the same page that the plates are later
        // compared with.
        TestDoc doc(before);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        Layer* image = page->root()->first();
        ASSERT_TRUE(image && image->isImageLayer());
        ObjList parts;
        ASSERT_TRUE(image->splitSeparations(parts));
        ASSERT_EQ(parts.count(), 4);
        // The page becomes the four images.
        LayerGroup* root = page->root();
        // Appended in the order of the split, because the first part knocks out and has to be
        // painted before the overprinting ones.
        for (int i = 0; i < parts.count(); ++i)
            root->append(static_cast<Layer*>(parts.at(i)));
        root->remove(image);
        // Puts the changed layers back into the page's content. Without this step the saved file
        // would still draw the single image.
        ASSERT_TRUE(page->writeContents(PageViews::Kept));
        doc.save(after);
    }
    EXPECT_EQ(qpdfCheck(after), "");
    const auto list = fptest::runProgram({"pdfimages", "-list", after.string()});
    ASSERT_EQ(list.exitCode, 0) << list.out;
    const auto rows = fptest::numberRows(list.out);
    // Counts the rows whose colour column reads "sep" in the list of pdfimages. The blanks on both
    // sides keep longer words from matching.
    int separations = 0;
    for (const std::string& line : {list.out})
        for (size_t at = line.find(" sep "); at != std::string::npos;
             at = line.find(" sep ", at + 1))
            ++separations;
    EXPECT_EQ(separations, 4) << list.out;
    for (const auto& [ink, largest] : plateDifferences(before, after, work.path())) {
        SCOPED_TRACE(ink);
        EXPECT_GE(largest, 0);
        EXPECT_LE(largest, 2);
    }
}

// Merges images of one ink each, lying on the same spot, and checks the name of the result. Names
// that share their letters keep them once, so Im12 and Im13 give Im12+13; A and B have no number
// to shorten to and are joined whole.
TEST(ImageTools, OverprintedSeparationsJoinUnderOneName) {
    struct Case {
        std::vector<std::string> names;
        std::string joined;
    } cases[] = {
        {{"Im12", "Im13"}, "Im12+13"},
        {{"A", "B"}, "A+B"},
        // The second join tries Im12+13+Im14 first, then the shorter name.
        {{"Im12", "Im13", "Im14"}, "Im12+13+14"},
    };
    // One ink for each image, taken by its index, so a case can have three names at most.
    const char* inks[] = {"Gold", "Blue", "Green"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        ImagePage p;
        CosObj op = dict(p.doc.cos());
        pdfDictPut(op, "OP", CosNewBoolean(p.doc.cos(), false, true));
        // "op" governs fills and images, "OP" strokes. The images here depend on the lower-case
        // one.
        pdfDictPut(op, "op", CosNewBoolean(p.doc.cos(), false, true));
        CosObj states = dict(p.doc.cos());
        pdfDictPut(states, "GOP", op);
        pdfDictPut(pdfDictGet(p.doc.page(0), "Resources"), "ExtGState", states);
        std::string content;
        for (size_t i = 0; i < c.names.size(); ++i) {
            CosObj space = separationSpace(p.doc.cos(), inks[i], {0.3 * double(i), 0.3, 0.9, 0});
            p.add(c.names[i].c_str(), imageStream(p.doc.cos(), space, 8, 8, 8, ramp(8, 8, 1)));
            // The first image is painted without /GOP and knocks out; the others overprint it.
            // Each q and Q pair confines the state and the matrix to its own image.
            content += std::string("q ") + (i ? "/GOP gs " : "") + "80 0 0 80 100 100 cm /" +
                       c.names[i] + " Do Q\n";
        }
        p.read(content);
        fptest::TempDir work;
        // Saved before the merge, as the reference for the plates of the joined page.
        p.doc.save(work / "separate.pdf");
        ASSERT_EQ(p.layers().size(), c.names.size());
        p.page->mergeLayers({.split = false, .merge = true});
        ASSERT_EQ(p.layers().size(), 1u);
        EXPECT_EQ(std::string(ASAtomGetString(p.layers()[0]->getResourceName())), c.joined);
        // The joined image must also stand in the page's own resources under the new name, since
        // the rewritten content draws it by that name.
        EXPECT_EQ(CosObjGetType(pdfDictGet(p.xobjects, c.joined.c_str())), CosStream);
        // The joined image prints as the separate ones did.
        ASSERT_TRUE(p.page->writeContents(PageViews::Kept));
        p.doc.save(work / "joined.pdf");
        EXPECT_EQ(qpdfCheck(work / "joined.pdf"), "");
        const auto plates =
            plateDifferences(work / "separate.pdf", work / "joined.pdf", work.path());
        // One plate for each ink: a join that lost an ink or brought in another would change the
        // count.
        EXPECT_EQ(plates.size(), c.names.size());
        for (const auto& [ink, largest] : plates) {
            SCOPED_TRACE(ink);
            EXPECT_GE(largest, 0);
            EXPECT_LE(largest, 1);
        }
    }
}

TEST(ImageTools, ImageStripsAsVignetteSteps) {
    struct Case {
        // Samples, not points: every strip is placed 100 by 10 points, so the first three cases
        // differ in nothing but their sample counts. One sample across either way makes a strip;
        // 21 by 21 does not.
        int w, h;
        double gap; // points between the strips
        bool step;
    } cases[] = {
        {20, 1, 0, true},
        {1, 20, 0, true},
        {21, 21, 0, false},
        // Far apart with aligned edges: the union box is far beyond their areas.
        {20, 1, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " gap " +
                     std::to_string(c.gap));
        ImagePage p;
        CosObj gray = CosNewName(p.doc.cos(), false, ASAtomFromString("DeviceGray"));
        // Two flat greys, 128 and 130 of 255, close enough to be neighbouring steps of a vignette.
        p.add("S1",
              imageStream(p.doc.cos(), gray, c.w, c.h, 8, std::string(size_t(c.w * c.h), '\x80')));
        p.add("S2",
              imageStream(p.doc.cos(), gray, c.w, c.h, 8, std::string(size_t(c.w * c.h), '\x82')));
        // The first strip reaches from y 100 to 110, so a gap of 0 makes them touch. A gap of 200
        // starts the second at 310: the union box is 100 by 220, or 22000 square points, against
        // 2000 for the two strips.
        char content[256];
        std::snprintf(content, sizeof content,
                      "q 100 0 0 10 100 100 cm /S1 Do Q q 100 0 0 10 100 %g cm /S2 Do Q\n",
                      110 + c.gap);
        p.read(content);
        ASSERT_EQ(p.layers().size(), 2u);
        ObjList run;
        ObjRect* box = nullptr;
        bool sameColour = true, sameOverprint = true;
        // The distance is 20 points turned into micrometres, about 7056.
        EXPECT_EQ(p.layers()[0]->isBlendStep(p.layers()[1], 2500, run, &box, 20 * 25400 / 72.0, 1,
                                             &sameColour, &sameOverprint),
                  c.step);
        // The box handed back through the pointer belongs to the test, which gives it up once per
        // case.
        Object::Release(box);
    }
}

TEST(ImageTools, ImageInfoInPoints) {
    ImagePage p;
    CosObj rgb = CosNewName(p.doc.cos(), false, ASAtomFromString("DeviceRGB"));
    p.add("Im1", imageStream(p.doc.cos(), rgb, 10, 5, 8, ramp(10, 5, 3)));
    p.read("q 100 0 0 50 20 30 cm /Im1 Do Q\n");
    std::unique_ptr<PDFImageInfo> info(p.image(0)->makeImageInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 10);
    EXPECT_EQ(info->height, 5);
    EXPECT_EQ(info->bits, 8);
    EXPECT_EQ(info->colorSpace.kind(), PDFCSpace::kDeviceRGB);
    // The matrix stays in points as the content gave it, unlike the layers' boxes, which are in
    // micrometres.
    EXPECT_NEAR(info->matrix[0], 100, 1e-6);
    EXPECT_NEAR(info->matrix[3], 50, 1e-6);
    EXPECT_NEAR(info->matrix[4], 20, 1e-6);
    EXPECT_NEAR(info->matrix[5], 30, 1e-6);
    double x = 0, y = 0;
    info->getResolution(&x, &y);
    // Ten samples over 100 points are 10 / (100 / 72) = 7.2 to the inch.
    EXPECT_NEAR(x, 7.2, 1e-6);
    // An equal image under Dup1 is found; the first name without an image ends the search.
    PDFCSpace space(ASAtomNull, rgb);
    // 0xFFFF is the answer for no match: Dup1, the first name tried, does not exist yet.
    EXPECT_EQ(p.image(0)->findSameImageName(space, "Dup"), ASAtom(0xFFFF));
    // Equal to Im1 in size, colour space and samples, but a stream of its own, so the match has to
    // come from comparing the images. It is added after the page was read and must still be found.
    p.add("Dup1", imageStream(p.doc.cos(), rgb, 10, 5, 8, ramp(10, 5, 3)));
    EXPECT_EQ(p.image(0)->findSameImageName(space, "Dup"), ASAtomFromString("Dup1"));
}
