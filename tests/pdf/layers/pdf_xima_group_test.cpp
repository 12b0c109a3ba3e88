// Image groups: built from single-ink images (each plate of Ghostscript's separations carries
// its member's samples), read back with stale counts corrected, and held to 32 members.
#include "pdf/layers/pdf_xima_group.h"

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/cos_access.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// An 8-bit 2 x 2 image in a Separation of the ink.
CosObj inkImage(CosDoc doc, const char* ink, const std::string& samples) {
    // Width 2, height 2, 8 bits and one ink come to exactly 4 bytes, so samples must hold 4 bytes,
    // the top row first.
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "Type", costest::name(doc, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(doc, 2));
    CosDictPutKeyString(attrs, "Height", costest::integer(doc, 2));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
    // The ink's CMYK equivalent: Cyan gives 1 0 0 0, Magenta 0 1 0 0, and an ink of another name
    // falls to pure black, 0 0 0 1.
    const bool cyan = std::string(ink) == "Cyan", magenta = std::string(ink) == "Magenta";
    CosDictPutKeyString(
        attrs, "ColorSpace",
        contenttest::separationSpace(
            doc, ink, {cyan ? 1.0 : 0.0, magenta ? 1.0 : 0.0, 0, !cyan && !magenta ? 1.0 : 0.0}));
    return costest::stream(doc, samples, attrs);
}

std::string contentOf(CosObj form) {
    return costest::streamData(form);
}

} // namespace

TEST(PDFXImaGroup, ThreeInksDrawOnTheirOwnPlates) {
    ContentPage page("q 200 0 0 200 100 100 cm /G0 Do Q");
    CosDoc doc = page.cos();
    // The length 4 is passed explicitly because a string built from the bare literal would end at
    // its \x00 byte.
    const std::string samples[3] = {std::string("\x00\x40\x80\xff", 4),
                                    std::string("\xff\x80\x40\x00", 4),
                                    std::string("\x20\x20\xe0\xe0", 4)};
    const char* inks[3] = {"Cyan", "Magenta", "Black"};
    std::vector<std::unique_ptr<PDFXImage>> images;
    for (int i = 0; i < 3; ++i)
        images.push_back(std::make_unique<PDFXImage>(ASAtomFromString("Im"),
                                                     inkImage(doc, inks[i], samples[i]), nullptr));
    // A group made from one image has no form yet, so its object is null. A single add with Now is
    // enough to build the form, and it includes the member added with Later.
    PDFXImaGroup group(*images[0]);
    EXPECT_EQ(CosObjGetType(group.object()), CosNull);
    ASSERT_TRUE(group.addImage(images[1].get(), PDFXImage::GroupForm::Later));
    ASSERT_TRUE(group.addImage(images[2].get(), PDFXImage::GroupForm::Now));
    ASSERT_EQ(CosObjGetType(group.object()), CosStream);
    // The first member is drawn before GS1 is set and the others after it. One gs is enough, since
    // the state stays in force until the form ends.
    EXPECT_EQ(contentOf(group.object()), "/I01 Do\n/GS1 gs\n/I02 Do\n/I03 Do\n");
    CosObj info = pdfDictGet(group.object(), "KRVS_Image");
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(info, "NumIma")), 3);
    PDFCSpace space(ASAtomNull, CosDictGetKeyString(info, "ColorSpace"));
    ASSERT_EQ(space.kind(), PDFCSpace::kDeviceN);
    ASSERT_EQ(space.components(), 3);
    // The space the group reports and the one read back from the stored dictionary must agree.
    EXPECT_TRUE(group.colorSpace()->isEqual(space));
    EXPECT_EQ(group.attrs().width, 2);

    // The page content already calls for /G0, so the form has to be in the resources under that
    // name before the page is saved.
    CosDictPutKeyString(page.category("XObject"), "G0", group.object());
    fptest::TempDir dir;
    page.save(dir / "p.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "p.pdf"), "");
    // At 72 dpi each image pixel covers 100 x 100 device pixels: the plate at a pixel's centre
    // holds that member's sample.
    const auto plates = contenttest::inkPlates(dir / "p.pdf", 1, dir / "plates", 72);
    const int width = 612, height = 792;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(inks[i]);
        const auto& plate = plates.at(inks[i]);
        ASSERT_EQ(plate.size(), static_cast<size_t>(width * height));
        for (int py = 0; py < 2; ++py)
            for (int px = 0; px < 2; ++px) {
                // The centres of the image's pixels lie at x 150 and 250. Image rows run downwards
                // from y 300 and so do the rows of the plate: py 0 gives 792 - 250 - 1 = 541, py 1
                // gives 792 - 150 - 1 = 641.
                const int x = 100 + 50 + px * 100;
                const int y = height - (100 + 150 - py * 100) - 1;
                // char may be signed, and \xff would then compare as -1 instead of 255.
                EXPECT_NEAR(plate[y * width + x],
                            static_cast<unsigned char>(samples[i][py * 2 + px]), 1);
            }
    }
    // If there is no Yellow plate, a single zero pixel takes its place and the check holds.
    EXPECT_EQ(contenttest::largestInk(plates.count("Yellow") ? plates.at("Yellow")
                                                             : std::vector<unsigned char>{0}),
              0);
}

TEST(PDFXImaGroup, ReadingCorrectsAStaleGroupAndHoldsTheLimit) {
    costest::TestDoc doc;
    CosDoc c = doc.cos();
    // Stores a group form whose stated count can differ from the number of images in its
    // resources. The form's own content is empty, so the members can only be found through the
    // XObject dictionary.
    auto storedGroup = [&](int members, int stated, const std::string& prefix) {
        CosObj xobjects = CosNewDict(c, false, members);
        for (int i = 0; i < members; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d", i + 1);
            // Cyan and Magenta take turns, so from three members on an ink occurs more than once.
            CosDictPut(xobjects, ASAtomFromString((prefix + name).c_str()),
                       inkImage(c, i % 2 ? "Magenta" : "Cyan", std::string(4, '\x10')));
        }
        CosObj res = CosNewDict(c, false, 1);
        CosDictPutKeyString(res, "XObject", xobjects);
        CosObj info = CosNewDict(c, false, 1);
        CosDictPutKeyString(info, "NumIma", costest::integer(c, stated));
        CosObj attrs = CosNewDict(c, false, 4);
        CosDictPutKeyString(attrs, "Subtype", costest::name(c, "Form"));
        CosDictPutKeyString(attrs, "Resources", res);
        CosDictPutKeyString(attrs, "KRVS_Image", info);
        return costest::stream(c, "", attrs);
    };
    {
        CosObj form = storedGroup(3, 2, "I");
        // Reading the group corrects the form's own dictionary: NumIma goes from 2 to 3 and a
        // ColorSpace appears that was not stored. The members are Cyan, Magenta, Cyan, and the
        // repeated ink still counts as a component.
        PDFXImaGroup group(ASAtomFromString("G"), form);
        EXPECT_EQ(group.memberCount(), 3);
        CosObj info = pdfDictGet(form, "KRVS_Image");
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(info, "NumIma")), 3);
        PDFCSpace space(ASAtomNull, CosDictGetKeyString(info, "ColorSpace"));
        EXPECT_EQ(space.components(), 3); // one colorant per member
        // Equal members make equal groups, whatever their streams.
        PDFXImaGroup again(ASAtomFromString("G"), form);
        // build makes a new form object, so the two groups differ as Cos objects and are equal
        // only by their members.
        ASSERT_TRUE(again.build());
        EXPECT_FALSE(CosObjEqual(again.object(), form));
        EXPECT_TRUE(group.isSameImage(&again));
    }
    {
        // Members with long names are written whole.
        const std::string prefix(300, 'L');
        // Each name is 302 characters long, so the first three lines of the form's content alone
        // take 307 + 8 + 307 = 622 bytes, and none of it may be cut.
        CosObj form = storedGroup(3, 3, prefix);
        PDFXImaGroup group(ASAtomFromString("G"), form);
        ASSERT_EQ(group.memberCount(), 3);
        ASSERT_TRUE(group.build());
        const std::string content = contentOf(group.object());
        EXPECT_NE(content.find("/" + prefix + "01 Do\n/GS1 gs\n/" + prefix + "02 Do\n"),
                  std::string::npos);
    }
    {
        // 33 members: no group; a 33rd added member is refused.
        PDFXImaGroup tooMany(ASAtomFromString("G"), storedGroup(33, 33, "I"));
        // A group over the limit is refused as a whole; it is not cut down to its first 32
        // members.
        EXPECT_EQ(tooMany.memberCount(), 0);
        PDFXImaGroup full(ASAtomFromString("G"), storedGroup(32, 32, "I"));
        ASSERT_EQ(full.memberCount(), 32);
        PDFXImage extra(ASAtomFromString("X"), inkImage(c, "Cyan", std::string(4, '\x01')),
                        nullptr);
        // The refused image must leave the full group as it was.
        EXPECT_FALSE(full.addImage(&extra, PDFXImage::GroupForm::Now));
        EXPECT_EQ(full.memberCount(), 32);
    }
    {
        // One image: its own space, no DeviceN.
        PDFXImage one(ASAtomFromString("X"), inkImage(c, "Cyan", std::string(4, '\x01')), nullptr);
        // A group of one can be built too. GS1 is still set after its only member.
        PDFXImaGroup group(one);
        ASSERT_TRUE(group.build());
        EXPECT_EQ(group.colorSpace()->kind(), PDFCSpace::kSeparation);
        EXPECT_EQ(contentOf(group.object()), "/I01 Do\n/GS1 gs\n");
    }
}
