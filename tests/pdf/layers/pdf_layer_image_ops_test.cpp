// The image layers' sample operations: inks taken out of image samples (judged by Ghostscript's
// plates), blankness, colour-key masks of unpainted samples, colour-space replacement,
// re-encoding and the inline layer's own sample rewrites.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/image_pages.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_xobj_layer.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using layerstest::runPass;
using Plates = contenttest::InkPlates;
using namespace costest;

namespace {

// Each number becomes one byte, so callers keep to 0 to 255 and larger values would lose their
// high bits. Appending byte by byte also keeps zeros, which a C string literal would end at.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// A 4 x 4 CMYK image of varied samples.
CosObj cmykRamp(CosDoc c) {
    // Sixteen pixels of four bytes each, different in every channel so that a mixed-up component
    // or pixel shows on the plates. The last one, i = 15, is 240, 15, 88 and 180: the yellow is
    // 600 modulo 256.
    std::string cmyk;
    for (int i = 0; i < 16; ++i)
        cmyk += bytes({i * 16, 255 - i * 16, (i * 40) % 256, i % 4 * 60});
    return imageStream(c, name(c, "DeviceCMYK"), 4, 4, 8, cmyk);
}

// Images side by side: a CMYK XObject, a CMYK inline image, a Spot1 XObject, an Indexed CMYK
// XObject, a 2-bit DeviceN (Cyan, Magenta) inline image and a gray XObject.
const char* const kImagePage =
    "q 80 0 0 80 10 10 cm /ImC Do Q "
    "q 80 0 0 80 110 10 cm BI /W 2 /H 2 /BPC 8 /CS /CMYK /F /AHx ID "
    "c0200010 00a04020 3000c040 10101080 > EI Q "
    "q 80 0 0 80 210 10 cm /ImS Do Q q 80 0 0 80 310 10 cm /ImI Do Q "
    "q 80 0 0 80 10 110 cm BI /W 5 /H 2 /BPC 2 /CS /DN0 /F /AHx ID 1b6c90 e4c6c0 > EI Q "
    "q 80 0 0 80 110 110 cm /ImG Do Q";

// Enters everything that kImagePage names. The reference page and the page of each case are both
// filled here and so start out equal.
void addImageResources(ContentPage& page) {
    CosDoc c = page.cos();
    CosDictPutKeyString(page.category("XObject"), "ImC", cmykRamp(c));
    std::string spot;
    // The tints run evenly over the whole range, from 0 to 15 * 17 = 255.
    for (int i = 0; i < 16; ++i)
        spot += static_cast<char>(i * 17);
    CosDictPutKeyString(page.category("XObject"), "ImS",
                        imageStream(c, deviceNSpace(c, {"Spot1"}), 4, 4, 8, spot));
    // Two palette entries of four CMYK bytes make the 8 bytes below. Here the inks are in the
    // palette and not in the samples, which are only the indexes 0 and 1.
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayInsert(indexed, 0, name(c, "Indexed"));
    CosArrayInsert(indexed, 1, name(c, "DeviceCMYK"));
    CosArrayInsert(indexed, 2, integer(c, 1));
    CosArrayInsert(indexed, 3,
                   CosNewString(c, false, bytes({40, 200, 0, 10, 0, 60, 120, 0}).data(), 8));
    CosDictPutKeyString(page.category("XObject"), "ImI",
                        imageStream(c, indexed, 2, 2, 8, bytes({0, 1, 1, 0})));
    // The inline DeviceN image names its space, and that name is looked up in the page's
    // ColorSpace resources.
    CosDictPutKeyString(page.category("ColorSpace"), "DN0", deviceNSpace(c, {"Cyan", "Magenta"}));
    page.addGrayImage("ImG", 2, 2, bytes({0, 80, 160, 240}));
}

// Runs the separation with five flags in the order Cyan, Magenta, Yellow, Black, Spot1, where 1
// keeps the ink and 0 removes it. The count passed on is fixed at 5, so a shorter list would be
// read past its end.
bool separate(PDFPage& m, ContentPage& p, std::initializer_list<ASInt16> keep) {
    // The atoms are static but made on the first call, and by then the caller's page exists and
    // has started the host.
    static const ASAtom inks[5] = {ASAtomFromString("Cyan"), ASAtomFromString("Magenta"),
                                   ASAtomFromString("Yellow"), ASAtomFromString("Black"),
                                   ASAtomFromString("Spot1")};
    static const double alternates[20] = {1, 0, 0, 0, 0, 1, 0, 0,   0, 0,
                                          1, 0, 0, 0, 0, 1, 0, 0.5, 1, 0};
    std::vector<ASInt16> flags(keep);
    return m.separateInks(p.cos(), p.page(), nullptr, inks, flags.data(), alternates, 5,
                          PDFPage::Knockout::Off, 0.0, 0, PDFPage::KeptSpace::KeptInks,
                          PDFLayerList::Coverage::Ignored, 0);
}

// The image layers of a parsed page, in order.
struct ParsedPage {
    // Parses the page and gathers its image layers for tests that call them directly, without
    // storing. Parsing is tried only if the page could be set. The caller checks ok before it
    // relies on the list.
    explicit ParsedPage(ContentPage& page) : model(nullptr, 1, 1) {
        ok = model.setPage(page.page()) && model.parseContents(page.contents());
        for (PDFLayer* l = model.layers()->first; l; l = l->next)
            if (l->getImageInfo())
                images.push_back(l);
    }
    PDFPage model;
    bool ok = false;
    // These point into the model's own layer list, so they last only as long as this object.
    std::vector<PDFLayer*> images;
};

// Anything that isn't an array, such as a missing Mask, gives an empty list. The comparison then
// fails with a readable message.
std::vector<int> integers(CosObj array) {
    std::vector<int> out;
    if (CosObjGetType(array) != CosArray)
        return out;
    for (ASTArraySize i = 0; i < CosArrayLength(array); ++i)
        out.push_back(CosIntegerValue(CosArrayGet(array, i)));
    return out;
}

} // namespace

// Separating inks rewrites image samples: the kept plates stay, the removed ones are empty.
TEST(PDFLayerImageOps, SeparatingInksFromImagesLeavesThePlatesTiffsepPredicts) {
    fptest::TempDir dir;
    ContentPage original(kImagePage);
    addImageResources(original);
    original.save(dir / "original.pdf");
    const Plates before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "before");
    // Each ink must be clearly present before the passes, or an empty plate afterwards would mean
    // nothing.
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black", "Spot1"}) {
        ASSERT_TRUE(before.count(ink)) << ink;
        EXPECT_GT(contenttest::largestInk(before.at(ink)), 20) << ink;
    }
    struct Case {
        const char* name;
        std::initializer_list<ASInt16> keep;
        std::vector<std::string> kept, empty;
    };
    // In each row the two lists together name all five inks, so no plate goes unchecked.
    const Case cases[] = {
        {"remove Cyan", {0, 1, 1, 1, 1}, {"Magenta", "Yellow", "Black", "Spot1"}, {"Cyan"}},
        {"remove Spot1 and Black",
         {1, 1, 1, 0, 0},
         {"Cyan", "Magenta", "Yellow"},
         {"Spot1", "Black"}},
        {"remove Magenta", {1, 0, 1, 1, 1}, {"Cyan", "Yellow", "Black", "Spot1"}, {"Magenta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass replaces images in the page's resources, so each case needs a newly built page.
        ContentPage page(kImagePage);
        addImageResources(page);
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) { return separate(m, page, c.keep); }));
        const auto file = dir / "after.pdf";
        page.save(file);
        EXPECT_EQ(qpdfCheck(file), "");
        const Plates after =
            contenttest::inkPlates(file, 1, dir / ("after-" + std::string(c.name)));
        for (const std::string& ink : c.kept) {
            ASSERT_TRUE(after.count(ink)) << ink;
            // One level is allowed for rounding.
            EXPECT_LE(contenttest::inkDifference(after.at(ink), before.at(ink)), 1) << ink;
        }
        for (const std::string& ink : c.empty) {
            const int left = after.count(ink) ? contenttest::largestInk(after.at(ink)) : 0;
            EXPECT_EQ(left, 0) << ink;
        }
        // The original image objects stay for other users.
        CosObj xobjects = page.category("XObject");
        // ImC is read again under its old name. A pass that had rewritten the shared object in
        // place would have given it another colour space.
        PDFXImage kept(ASAtomFromString("ImC"), CosDictGetKeyString(xobjects, "ImC"), nullptr);
        EXPECT_EQ(kept.colorSpace()->kind(), PDFCSpace::kDeviceCMYK);
    }
}

// An RGB image cannot lose single process inks: the pass stops and nothing is stored.
TEST(PDFLayerImageOps, RGBImageCannotLoseSingleProcessInks) {
    ContentPage page("q 80 0 0 80 10 10 cm /ImR Do Q");
    CosDoc c = page.cos();
    CosDictPutKeyString(page.category("XObject"), "ImR",
                        imageStream(c, name(c, "DeviceRGB"), 1, 1, 8, bytes({255, 0, 0})));
    const std::string before = streamData(page.contents());
    // Only Cyan is to go. The red pixel has no sample that holds cyan alone, so the pass has to
    // give up.
    EXPECT_FALSE(runPass(page, [&](PDFPage& m) { return separate(m, page, {0, 1, 1, 1, 1}); }));
    EXPECT_EQ(streamData(page.contents()), before);
}

// An inline case: a 2-bit DeviceN (Cyan, Magenta) image of width 5 losing Magenta keeps
// Cyan packed two bytes a row; losing both leaves one zero pixel in the target space.
TEST(PDFLayerImageOps, InlineSamplesLoseTheirComponentsPacked) {
    // A row has 5 pixels of two 2-bit samples, 20 bits, and is padded to 3 bytes. The byte 1b is
    // 00 01 10 11 in bits: cyan 0 and magenta 1, then cyan 2 and magenta 3.
    const char* content = "q 80 0 0 80 10 110 cm BI /W 5 /H 2 /BPC 2 /CS /DN0 /F /AHx ID "
                          "1b6c90 e4c6c0 > EI Q";
    // With a count of 1 only Magenta is removed; with 2 both inks go and nothing of the image's
    // own space is left.
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        // Atoms only once the page has started the host.
        ContentPage page(content);
        const ASAtom magenta = ASAtomFromString("Magenta"),
                     both[2] = {ASAtomFromString("Cyan"), magenta};
        CosDoc c = page.cos();
        CosDictPutKeyString(page.category("ColorSpace"), "DN0",
                            deviceNSpace(c, {"Cyan", "Magenta"}));
        // DN0 has to be in the resources before this point, because the parsing looks up the
        // image's colour space there.
        ParsedPage parsed(page);
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.images.size(), 1u);
        // The cast holds because the only image on the page is an inline one.
        auto* image = static_cast<PDFIImaLayer*>(parsed.images[0]);
        PDFCSpace none, kept;
        const ASAtom noneName = ASAtomFromString("None"), yellow = ASAtomFromString("Yellow");
        const double zero[1] = {0}, one[1] = {1};
        // The two targets differ in their colorant, so the name Yellow in the second case shows
        // that the image went to the kept space and not to the other one.
        none.makeDeviceN(c, ASAtomNull, 1, &noneName, zero, zero, zero, zero);
        kept.makeDeviceN(c, ASAtomNull, 1, &yellow, zero, zero, one, zero);
        PDFColorConversion cv{c,       page.resources(),
                              nullptr, count == 1 ? &magenta : both,
                              count,   &none,
                              &kept,   false,
                              0,       0,
                              false};
        // The layer is converted in memory. Nothing is stored, so the checks below read the
        // layer's own attributes and data.
        ASSERT_TRUE(image->convertColors(cv));
        const ImageAttrs& a = image->attrs();
        PDFCSpace space;
        ASSERT_TRUE(pdfImageColorSpace(a, space));
        ASSERT_EQ(space.components(), 1);
        ASAtom names[32];
        ASSERT_TRUE(space.getColorants(names));
        if (count == 1) {
            EXPECT_EQ(std::string(ASAtomGetString(names[0])), "Cyan");
            EXPECT_EQ(a.bits, 2);
            // Five 2-bit samples take 10 bits, padded to 2 bytes a row, and two rows make 4.
            EXPECT_EQ(a.length, 4u);
            // Cyan samples of 1b6c90 / e4c6c0: 0 2 1 3 2 | 3 1 3 1 3.
            EXPECT_EQ(image->data(), std::vector<unsigned char>({0x27, 0x80, 0xDD, 0xC0}));
        } else {
            EXPECT_EQ(std::string(ASAtomGetString(names[0])), "Yellow");
            // No component is left to tell pixels apart, so one pixel with the value 0 is enough
            // for the whole image.
            EXPECT_EQ(a.width, 1);
            EXPECT_EQ(a.height, 1);
            EXPECT_EQ(a.bits, 8);
            EXPECT_EQ(image->data(), std::vector<unsigned char>({0}));
        }
    }
}

// Blankness, colour-key masks and colour-space replacement on the image layers of one page.
TEST(PDFLayerImageOps, ImageQuestionsAndMasks) {
    const char* content =
        "q 10 0 0 10 0 0 cm /W0 Do Q q 10 0 0 10 0 0 cm /C0 Do Q q 10 0 0 10 0 0 cm /C1 Do Q "
        "q 10 0 0 10 0 0 cm /R0 Do Q q 10 0 0 10 0 0 cm /C2 Do Q q 10 0 0 10 0 0 cm /I0 Do Q "
        "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /CMYK /D [0 0 0 0 0 0 0 0] /F /AHx ID "
        "ffffffff > EI Q "
        "q 10 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID fffe > EI Q";
    ContentPage page(content);
    CosDoc c = page.cos();
    CosObj x = page.category("XObject");
    page.addGrayImage("W0", 2, 1, bytes({255, 255}));
    // A single step of yellow out of 255 is already paint, so this image isn't white.
    CosDictPutKeyString(x, "C0",
                        imageStream(c, name(c, "DeviceCMYK"), 1, 1, 8, bytes({0, 0, 1, 0})));
    // The Decode array turns the samples round: 255 means no ink and 0 means full ink. The image
    // is therefore solid, and the key for unpainted samples is 255 in each component.
    CosDictPutKeyString(x, "C1",
                        imageStream(c, name(c, "DeviceCMYK"), 1, 1, 8, bytes({0, 0, 0, 0}),
                                    numbers(c, {1, 0, 1, 0, 1, 0, 1, 0})));
    CosDictPutKeyString(x, "R0", imageStream(c, name(c, "DeviceRGB"), 1, 1, 8, bytes({0, 0, 0})));
    // The first component decodes from 1 down to 0.5 and can't reach 0. No sample value means "no
    // ink", so there is nothing a mask could name.
    CosDictPutKeyString(x, "C2",
                        imageStream(c, name(c, "DeviceCMYK"), 1, 1, 8, bytes({9, 9, 9, 9}),
                                    numbers(c, {1, 0.5, 0, 1, 0, 1, 0, 1})));
    // Both palette entries are zero ink, so the image is white whichever index a pixel uses.
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayInsert(indexed, 0, name(c, "Indexed"));
    CosArrayInsert(indexed, 1, name(c, "DeviceCMYK"));
    CosArrayInsert(indexed, 2, integer(c, 1));
    CosArrayInsert(indexed, 3, CosNewString(c, false, bytes({0, 0, 0, 0, 0, 0, 0, 0}).data(), 8));
    CosDictPutKeyString(x, "I0", imageStream(c, indexed, 2, 1, 8, bytes({0, 1})));

    ParsedPage parsed(page);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.images.size(), 8u);
    // The rows follow the order in which the content draws the images, because the loop below
    // pairs them by index.
    struct Case {
        const char* name;
        bool white;
        bool canMask;
        int masks;            // maskWhitePixels' answer
        // A low and a high sample value for each component, so a CMYK image has eight numbers. An
        // empty list goes with an answer of 0.
        std::vector<int> key; // the Mask written
    };
    const Case cases[] = {
        {"gray 255", true, true, 0, {}},
        {"CMYK with 1/255 yellow", false, true, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"CMYK Decode 1 0", false, true, 1, {255, 255, 255, 255, 255, 255, 255, 255}},
        {"RGB", false, true, 0, {}},
        {"CMYK Decode 1 0.5", false, true, 0, {}},
        {"Indexed over zero CMYK", true, true, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"inline CMYK Decode 0", true, false, 0, {}},
        {"inline gray 254", false, false, 0, {}},
    };
    for (size_t i = 0; i < parsed.images.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        PDFLayer* l = parsed.images[i];
        EXPECT_EQ(l->isWhiteImage(), k.white);
        EXPECT_EQ(l->canMaskWhite(), k.canMask);
        // This call changes the layer when it succeeds, so the two questions above are asked
        // first. The colour-space checks after the loop work on the layers as it leaves them.
        EXPECT_EQ(l->maskWhitePixels(false), k.masks);
        if (k.masks) {
            // The cast holds because only images drawn with Do have an expected answer of 1. The
            // two inline images answer 0.
            auto* xima = static_cast<PDFXImaLayer*>(l);
            EXPECT_EQ(integers(pdfDictGet(xima->object(), "Mask")), k.key);
            // A copy carries the mask; the page's own image keeps painting every sample.
            EXPECT_NE(std::string(ASAtomGetString(xima->name())).find("mw"), std::string::npos);
            // The key is in raw sample units, so a value such as 255 fits only if the copy still
            // has 8 bits a component.
            EXPECT_EQ(xima->attrs().bits, 8);
        }
    }
    // Colour spaces of as many components replace the image's; other counts are refused.
    PDFCSpace gray(PDFCSpace::kDeviceGray), rgb(PDFCSpace::kDeviceRGB);
    PDFCSpace spot(ASAtomNull, deviceNSpace(c, {"Spot1"}));
    // Image 1 has four components and RGB has three, so the samples couldn't be read in the new
    // space.
    EXPECT_FALSE(parsed.images[1]->replaceImageColorSpace(c, rgb));
    // Gray and Spot1 both have one component, so the samples can stay as they are while the space
    // is replaced.
    EXPECT_TRUE(parsed.images[0]->replaceImageColorSpace(c, spot));
    PDFCSpace out;
    ASSERT_TRUE(parsed.images[0]->getImageColorSpace(out));
    EXPECT_EQ(out.kind(), PDFCSpace::kSeparation);
    EXPECT_TRUE(parsed.images[7]->replaceImageColorSpace(c, spot));
    ASSERT_TRUE(parsed.images[7]->getImageColorSpace(out));
    EXPECT_EQ(out.kind(), PDFCSpace::kSeparation);
    // The inline CMYK image has four components and gray has one, so inline images follow the same
    // rule.
    EXPECT_FALSE(parsed.images[6]->replaceImageColorSpace(c, gray));
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    // This depends on the loop above: image 5 began with one component, its palette index, and
    // accepts CMYK only after the masking has given it four.
    EXPECT_TRUE(parsed.images[5]->replaceImageColorSpace(c, cmyk)); // expanded by its mask
}

// Re-encoding and colour-key conversion keep the look; the page stores and renders as before.
TEST(PDFLayerImageOps, RecompressAndColorKeyConversionRenderAsBefore) {
    const char* content = "q 80 0 0 80 10 10 cm /ImC Do Q q 80 0 0 80 110 10 cm /ImK Do Q";
    // Fills the reference page and the page under test in the same way, so any difference in
    // rendering comes from the pass.
    auto build = [](ContentPage& page) {
        CosDoc c = page.cos();
        CosDictPutKeyString(page.category("XObject"), "ImC", cmykRamp(c));
        // Three palette entries: red, blue and green, 9 bytes in all.
        CosObj indexed = CosNewArray(c, false, 4);
        CosArrayInsert(indexed, 0, name(c, "Indexed"));
        CosArrayInsert(indexed, 1, name(c, "DeviceRGB"));
        CosArrayInsert(indexed, 2, integer(c, 2));
        CosArrayInsert(indexed, 3,
                       CosNewString(c, false, bytes({255, 0, 0, 0, 0, 255, 0, 255, 0}).data(), 9));
        CosObj extra = dict(c);
        // The colour key hides index 1. The rows are 0 1 2 and 2 1 0, so the middle pixel of each
        // row is transparent and no blue is seen.
        CosDictPutKeyString(extra, "Mask", numbers(c, {1, 1}));
        CosDictPutKeyString(page.category("XObject"), "ImK",
                            imageStream(c, indexed, 3, 2, 8, bytes({0, 1, 2, 2, 1, 0}), extra));
    };
    fptest::TempDir dir;
    ContentPage original(content);
    build(original);
    original.save(dir / "before.pdf");
    ContentPage page(content);
    build(page);
    ASSERT_TRUE(runPass(page, [&](PDFPage& m) {
        PDFLayer* images[2] = {};
        int n = 0;
        for (PDFLayer* l = m.layers()->first; l; l = l->next)
            if (l->getKind() == PDFLayer::kXIma && n < 2)
                images[n++] = l;
        // The count is tested first, so the two pointers are used only when both were found. They
        // are in drawing order: ImC is encoded again and ImK has its key converted.
        return n == 2 && images[0]->recompress(1, 100) && images[1]->convertColorKeyMask(nullptr);
    }));
    page.save(dir / "after.pdf");
    EXPECT_EQ(qpdfCheck(dir / "after.pdf"), "");
    CosObj x = page.category("XObject");
    CosObj c0 = CosDictGetKeyString(x, "ImC");
    EXPECT_EQ(std::string(ASAtomGetString(CosNameValue(pdfDictGet(c0, "Filter")))), "FlateDecode");
    CosObj k0 = CosDictGetKeyString(x, "ImK");
    // The two-number key has become a mask image of its own, so the hidden pixels no longer depend
    // on sample values.
    EXPECT_EQ(CosObjGetType(pdfDictGet(k0, "Mask")), CosStream);
    // An Indexed space is an array. A plain name here shows that the palette was expanded into the
    // samples.
    EXPECT_EQ(CosObjGetType(pdfDictGet(k0, "ColorSpace")), CosName);
    EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 0);
}
