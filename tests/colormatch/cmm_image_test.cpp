// Images of process colorants gathered into CMYK, images of pages that hold one process
// plate, and images that paint no ink. Oracles: lcms2's transicc, qpdf/mutool/Ghostscript
// checks, Ghostscript's tiffsep plates.
#include <gtest/gtest.h>

#include "color/colorant_map.h"
#include "color/s_color.h"
#include "colormatch/cmm_test_support.h"
#include "pdf/cos/pdf_ximage.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// A process colorant whose tint transform paints a little of another ink: the gathering goes
// by the colorant's name, not by its tint transform.
std::array<double, 4> processOf(const char* colorant) {
    const std::string n(colorant);
    return {n == "Cyan" ? 0.9 : 0.1, n == "Magenta" ? 0.9 : 0, n == "Yellow" ? 0.9 : 0,
            n == "Black" ? 0.9 : 0};
}

std::vector<double> bytes(const std::string& s) {
    std::vector<double> v;
    for (unsigned char c : s)
        v.push_back(c / 255.0);
    return v;
}

} // namespace

TEST(CMMImages, ProcessColorantImagesGoThroughTheCMYKImageProfile) {
    const std::string cmyk = gsProfile("ps_cmyk.icc");
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::string samples; // one pixel
        bool partCMM;
        std::vector<double> asCMYK; // the pixel gathered in C, M, Y, K order
    };
    const Case cases[] = {
        {"DeviceN in another order", {"Black", "Cyan", "Magenta", "Yellow"},
         std::string("\x20\xc0\x40\x80", 4), false, bytes(std::string("\xc0\x40\x80\x20", 4))},
        {"Separation under partCMM", {"Magenta"}, std::string("\x99", 1), true,
         {0, 0x99 / 255.0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.partCMM = c.partCMM;
        e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
        std::vector<std::array<double, 4>> defs;
        for (const char* n : c.colorants)
            defs.push_back(processOf(n));
        CosObj image = imageStream(d, 1, 1, spotSpace(d, c.colorants, defs), c.samples);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 1);
        CosObj converted = resourceOf(e.doc, 0, "XObject", "Im0");
        EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
        const auto want = transicc(cmyk, fogra(), 1, c.asCMYK, true);
        const auto got = bytes(streamData(converted));
        ASSERT_EQ(got.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], want[k], 1.0 / 255 + 0.006) << k;
        // The source image is left as it was.
        EXPECT_EQ(streamData(image), c.samples);
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(image, "ColorSpace")), CosArray);
        const fs::path file = e.dir / "process.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

TEST(CMMImages, PagesOfOneProcessPlateTakeThatPlatesInk) {
    struct Case {
        const char* plate;
        int channel;
    };
    const Case cases[] = {{"Cyan", 0}, {"Black", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plate);
        Engine e(2);
        CosDoc d = e.doc.cos();
        const std::string rgb("\xff\x00\x00\x20\x60\xa0", 6);
        // The plate page and a composite page; each has its own image.
        CosObj plateImage = imageStream(d, 2, 1, name(d, "DeviceRGB"), rgb);
        CosObj grayImage = imageStream(d, 1, 1, name(d, "DeviceGray"), std::string("\x80", 1));
        CosObj composite = imageStream(d, 2, 1, name(d, "DeviceRGB"), rgb);
        CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, c.plate));
        resourcesWith(e.doc, 0, "XObject", "Im0", plateImage);
        resourcesWith(e.doc, 0, "XObject", "Im1", grayImage);
        resourcesWith(e.doc, 1, "XObject", "Im0", composite);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q q 10 0 0 10 0 200 cm /Im1 Do Q\n");
        setContents(e.doc, 1, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
        EXPECT_EQ(e.images, 2);
        bool warned = false;
        for (int i = 0; i < e.info.count(); ++i) {
            int s = 0;
            uint16_t code = 0;
            e.info.getMessage(i, &s, &code);
            warned = warned || code == 1008;
        }
        EXPECT_TRUE(warned) << messages(e.info);
        CosObj onPlate = resourceOf(e.doc, 0, "XObject", "Im0");
        EXPECT_EQ(atomText(CosDictGetKeyString(onPlate, "ColorSpace")), "DeviceGray");
        const auto gray = bytes(streamData(onPlate));
        ASSERT_EQ(gray.size(), 2u);
        for (int px = 0; px < 2; ++px) {
            const auto cmyk =
                transicc(kSRGB, fogra(), 1, {bytes(rgb)[3 * px], bytes(rgb)[3 * px + 1],
                                             bytes(rgb)[3 * px + 2]});
            EXPECT_NEAR(gray[px], 1 - cmyk[c.channel], 1.0 / 255 + 0.006) << px;
        }
        // The plate page's gray image stays; the composite page's image is CMYK.
        EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Im1"), grayImage));
        EXPECT_EQ(atomText(CosDictGetKeyString(resourceOf(e.doc, 1, "XObject", "Im0"),
                                               "ColorSpace")),
                  "DeviceCMYK");
        const fs::path file = e.dir / "plate.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

TEST(CMMImages, ImagesPaintingNoInkArePaintedAgainAtTintZero) {
    struct Case {
        const char* label;
        const char* space;            // "None", "RGB", "All"
        std::vector<const char*> map; // process inks the colorant map drops
        bool allMap;
        const char* ink;              // the result's colorant
        bool blank;                   // samples at tint 0
        double cyanUnder;             // cyan plate under the image, rendered
    };
    const Case cases[] = {
        {"all None", "None", {}, false, "Black", true, 0},
        {"all None, black mapped", "None", {"Black"}, false, "Yellow", true, 0},
        {"process dropped", "RGB", {"Cyan", "Magenta", "Yellow", "Black"}, false, "All", true, 0},
        {"All mapped to Black", "All", {}, true, "Black", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (!c.map.empty()) {
            ColorantMap map(4);
            for (const char* p : c.map)
                map.add(ColorantMapEntry(SColor(p, 0, 0, nullptr, -1),
                                         SColor("None", 0, 0, nullptr, -1), 1, nullptr, 0));
            e.para.colorantMap = map;
        }
        e.para.allMap = c.allMap;
        const std::string space(c.space);
        CosObj image;
        if (space == "RGB")
            image = imageStream(d, 2, 1, name(d, "DeviceRGB"), std::string("\xff\x00\x00\x00\x00\xff", 6));
        else if (space == "All")
            image = imageStream(d, 2, 1, spotSpace(d, {"All"}, {{1, 1, 1, 1}}),
                                std::string("\x40\xc0", 2));
        else
            image = imageStream(d, 2, 1, spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}}),
                                std::string("\x40\xc0\x10\x20", 4));
        // A soft mask with a Matte: moved over, without the Matte.
        CosObj smask = imageStream(d, 2, 1, name(d, "DeviceGray"), std::string("\xff\xff", 2));
        CosDictPutKeyString(smask, "Matte", numbers(d, {0, 0}));
        if (space != "All")
            CosDictPutKeyString(image, "SMask", smask);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0,
                    "0.6 0 0 0 k 0 0 200 200 re f q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 1);
        CosObj made = resourceOf(e.doc, 0, "XObject", "Im0");
        CosObj result = CosDictGetKeyString(made, "ColorSpace");
        ASSERT_EQ(CosObjGetType(result), CosArray);
        EXPECT_EQ(atomText(CosArrayGet(result, 0)), "Separation");
        EXPECT_EQ(colorantNames(result), std::vector<std::string>{c.ink});
        PDFXImage x(ASAtomNull, made, nullptr);
        if (c.blank) {
            std::vector<ASUns8> samples(x.attrs().length);
            ASSERT_TRUE(x.readSamples(samples.data()));
            for (ASUns8 v : samples)
                EXPECT_EQ(v, 0);
            CosObj movedMask = CosDictGetKeyString(made, "SMask");
            ASSERT_EQ(CosObjGetType(movedMask), CosStream);
            EXPECT_FALSE(CosDictKnownKeyString(movedMask, "Matte"));
            EXPECT_TRUE(CosDictKnownKeyString(smask, "Matte"));
        } else {
            EXPECT_EQ(streamData(made), std::string("\x40\xc0", 2));
        }
        EXPECT_FALSE(CosDictKnownKeyString(made, "KRVS_OP"));
        const fs::path file = e.dir / "noink.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = platesAt(file, e.dir.path(), {{12, 371}});
        ASSERT_EQ(p.count("Cyan"), 1u);
        EXPECT_NEAR(p.at("Cyan")[0], c.cyanUnder, 2.5 / 255);
    }
}

TEST(CMMImages, ViewAlternatesFollowTheConversion) {
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
        SCOPED_TRACE(key);
        Engine e;
        CosDoc d = e.doc.cos();
        // 4 x 2 RGB pixels; the view alternate holds 2 x 1 (each the average of a 2 x 2 block).
        const std::string rgb("\xff\x00\x00\xff\x00\x00\x00\x00\xff\x00\x00\xff"
                              "\xff\x00\x00\xff\x00\x00\x00\x00\xff\x00\x00\xff",
                              24);
        CosObj image = imageStream(d, 4, 2, name(d, "DeviceRGB"), rgb);
        CosObj view = imageStream(d, 2, 1, name(d, "DeviceRGB"),
                                  std::string("\xff\x00\x00\x00\x00\xff", 6));
        CosDictPutKeyString(image, key, view);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj made = resourceOf(e.doc, 0, "XObject", "Im0");
        EXPECT_EQ(atomText(CosDictGetKeyString(made, "ColorSpace")), "DeviceCMYK");
        CosObj alt = CosDictGetKeyString(made, "KRVS_ViewAlternate");
        ASSERT_EQ(CosObjGetType(alt), CosStream);
        EXPECT_EQ(atomText(CosDictGetKeyString(alt, "ColorSpace")), "DeviceCMYK");
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(alt, "Width")), 2);
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(alt, "Height")), 1);
        PDFXImage x(ASAtomNull, alt, nullptr);
        std::vector<ASUns8> samples(x.attrs().length);
        ASSERT_TRUE(x.readSamples(samples.data()));
        ASSERT_EQ(samples.size(), 8u);
        const std::vector<std::vector<double>> px = {{1, 0, 0}, {0, 0, 1}};
        for (int p = 0; p < 2; ++p) {
            const auto want = transicc(kSRGB, fogra(), 1, px[p]);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(samples[4 * p + k] / 255.0, want[k], 1.0 / 255 + 0.006) << p << k;
        }
        // The source keeps its own alternate.
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(image, key), view));
        const fs::path file = e.dir / "view.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// An 8-bit Indexed image over DeviceGray becomes a plain gray image and then follows the gray
// rules: painted as black where the set paints gray as black.
TEST(CMMImages, IndexedGrayImagesBecomeGrayImages) {
    for (bool ovpGray : {false, true}) {
        SCOPED_TRACE(ovpGray);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.ovpGray = ovpGray;
        CosObj indexed = CosNewArray(d, false, 4);
        CosArrayPut(indexed, 0, name(d, "Indexed"));
        CosArrayPut(indexed, 1, name(d, "DeviceGray"));
        CosArrayPut(indexed, 2, integer(d, 1));
        CosArrayPut(indexed, 3, CosNewString(d, false, "\x20\xe0", 2));
        CosObj image = imageStream(d, 3, 1, indexed, std::string("\x00\x01\x01", 3));
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 1);
        CosObj made = resourceOf(e.doc, 0, "XObject", "Im0");
        CosObj space = CosDictGetKeyString(made, "ColorSpace");
        PDFXImage x(ASAtomNull, made, nullptr);
        std::vector<ASUns8> samples(x.attrs().length);
        ASSERT_TRUE(x.readSamples(samples.data()));
        EXPECT_EQ(std::string(samples.begin(), samples.end()), std::string("\x20\xe0\xe0", 3));
        if (ovpGray) {
            ASSERT_EQ(CosObjGetType(space), CosArray);
            EXPECT_EQ(colorantNames(space), std::vector<std::string>{"Black"});
        } else {
            EXPECT_EQ(atomText(space), "DeviceGray");
        }
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(image, "ColorSpace"), indexed));
        const fs::path file = e.dir / "indexed.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A DeviceN image keeps the channels of the colorants that paint: None channels and a colorant
// named a second time go, the soft mask's Matte follows, and the source stays as it was.
TEST(CMMImages, DeviceNImagesDropChannelsThatPaintNothing) {
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        int bits;
        std::string samples; // two pixels
        std::vector<std::string> result;
        std::string kept;
        std::vector<double> matte, keptMatte;
        double goldLeft; // Gold ink of the left pixel
    };
    const Case cases[] = {
        {"None among spots",
         {"Gold", "None", "Silver"},
         8,
         std::string("\x10\x20\x30\x50\x60\x70", 6),
         {"Gold", "Silver"},
         std::string("\x10\x30\x50\x70", 4),
         {0.1, 0.2, 0.3},
         {0.1, 0.3},
         0x10 / 255.0},
        {"one spot beside None, 4 bits",
         {"None", "Gold"},
         4,
         std::string("\x3a\x5c", 2),
         {"Gold"},
         std::string("\xac", 1),
         {0.5, 0.25},
         {0.25},
         10 / 15.0},
        // Repeated colorants are merged (the largest value) by the split of such spaces; the
        // Matte of the old colorants goes.
        {"a repeated spot beside None",
         {"Gold", "None", "Gold"},
         8,
         std::string("\x10\x20\x40\x90\x20\x50", 6),
         {"Gold"},
         std::string("\x40\x90", 2),
         {0.1, 0.2, 0.3},
         {},
         0x40 / 255.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        std::vector<std::array<double, 4>> defs;
        for (const char* n : c.colorants)
            defs.push_back({0, std::string(n) == "Gold" ? 0.3 : 0.1, 0.9, 0});
        CosObj space = spotSpace(d, c.colorants, defs);
        CosObj image = imageStream(d, 2, 1, space, c.samples);
        CosDictPutKeyString(image, "BitsPerComponent", integer(d, c.bits));
        CosObj smask = imageStream(d, 2, 1, name(d, "DeviceGray"), std::string("\xff\xff", 2));
        CosObj matteIn = CosNewArray(d, false, static_cast<ASTArraySize>(c.matte.size()));
        for (size_t i = 0; i < c.matte.size(); ++i)
            CosArrayPut(matteIn, static_cast<ASTArraySize>(i), CosNewDouble(d, false, c.matte[i]));
        CosDictPutKeyString(smask, "Matte", matteIn);
        CosDictPutKeyString(image, "SMask", smask);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 1);
        CosObj made = resourceOf(e.doc, 0, "XObject", "Im0");
        ASSERT_FALSE(CosObjEqual(made, image));
        CosObj result = CosDictGetKeyString(made, "ColorSpace");
        ASSERT_EQ(CosObjGetType(result), CosArray);
        EXPECT_EQ(atomText(CosArrayGet(result, 0)),
                  c.result.size() == 1 ? "Separation" : "DeviceN");
        EXPECT_EQ(colorantNames(result), c.result);
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(made, "BitsPerComponent")),
                  c.keptMatte.empty() ? 8 : c.bits);
        EXPECT_EQ(streamData(made), c.kept);
        CosObj madeMask = CosDictGetKeyString(made, "SMask");
        ASSERT_EQ(CosObjGetType(madeMask), CosStream);
        CosObj matte = CosDictGetKeyString(madeMask, "Matte");
        if (c.keptMatte.empty())
            EXPECT_EQ(CosObjGetType(matte), CosNull);
        else
            ASSERT_EQ(CosArrayLength(matte), static_cast<int>(c.keptMatte.size()));
        for (size_t i = 0; i < c.keptMatte.size(); ++i)
            EXPECT_NEAR(pdfGetNumber(CosArrayGet(matte, static_cast<int>(i))), c.keptMatte[i],
                        1e-4);
        EXPECT_FALSE(CosDictKnownKeyString(made, "KRVSCMMDone"));
        // The source image keeps its space, samples and dictionary.
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(image, "ColorSpace"), space));
        EXPECT_EQ(streamData(image), c.samples);
        EXPECT_FALSE(CosDictKnownKeyString(image, "KRVS_Ext"));
        EXPECT_EQ(CosArrayLength(CosDictGetKeyString(smask, "Matte")),
                  static_cast<int>(c.matte.size()));
        const fs::path file = e.dir / "dropped.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Rendered (without the soft mask: Ghostscript paints spot images under a Matte
        // blank): the spot keeps its plate.
        CosDictRemoveKeyString(made, "SMask");
        const fs::path plain = e.dir / "dropped-plain.pdf";
        e.doc.save(plain);
        const auto p = platesAt(plain, e.dir.path(), {{12, 371}});
        ASSERT_EQ(p.count("Gold"), 1u);
        EXPECT_NEAR(p.at("Gold")[0], c.goldLeft, 2.5 / 255);
    }
}

// An image is painted with the overprint it asks for, not with the one the content rewrite left
// in force for what came before: its own state's overprint (unless the set knocks out), the black
// rule's forced overprint, or none. Under overprint an image that paints no ink leaves the
// content; one of the set's process colorants overprinting keeps its plates.
TEST(CMMImages, PaintedImagesTakeTheirOwnOverprint) {
    const std::string cmyk = gsProfile("ps_cmyk.icc");
    struct Case {
        const char* label;
        const char* before; // content between the Gold background and the image
        const char* image;  // "RGB", "None", "Magenta"
        bool blackOvp;
        int blackLimit;
        bool colorKO;
        bool partCMM;
        bool painted;       // the image's Do stays in the content
        const char* result; // the image's space afterwards (device name or first colorant)
        double goldUnder;   // Gold plate under the image, rendered
    };
    const Case cases[] = {
        {"after black overprinted by the black rule", "0 0 0 1 k 300 300 50 50 re f", "RGB", true,
         9500, false, false, true, "DeviceCMYK", 0},
        {"the state's overprint", "/GS0 gs", "RGB", false, 10000, false, false, true, "DeviceCMYK",
         0.7},
        {"the state's overprint, colours knock out", "/GS0 gs", "RGB", false, 10000, true, false,
         true, "DeviceCMYK", 0},
        {"no ink under the state's overprint", "/GS0 gs", "None", false, 10000, false, false, false,
         nullptr, 0.7},
        {"no ink, overprint forced by the black rule", "", "None", true, 100, false, false, true,
         "Black", 0.7},
        // Overprinting, it is not gathered into CMYK by name: its tint transform takes it.
        {"process colorant overprinting under partCMM", "/GS0 gs", "Magenta", false, 10000, false,
         true, true, "DeviceCMYK", 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = c.blackOvp;
        e.para.blackLimit = static_cast<int16_t>(c.blackLimit);
        e.para.colorKO = c.colorKO;
        e.para.partCMM = c.partCMM;
        e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(d, {"Gold"}, {{0, 0.3, 0.9, 0}}));
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        const std::string kind(c.image);
        CosObj image;
        if (kind == "RGB")
            image = imageStream(d, 1, 1, name(d, "DeviceRGB"), std::string("\x20\x80\xe0", 3));
        else if (kind == "None")
            image =
                imageStream(d, 1, 1, spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}}),
                            std::string("\x40\xc0", 2));
        else
            image = imageStream(d, 1, 1, spotSpace(d, {"Magenta"}, {{0.1, 0.9, 0, 0}}),
                                std::string("\x99", 1));
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0,
                    std::string("/CS0 cs 0.7 scn 0 0 200 200 re f ") + c.before +
                        " q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string text = contentText(e.doc.page(0));
        EXPECT_EQ(text.find("/Im0 Do") != std::string::npos, c.painted) << text;
        if (c.result) {
            CosObj space =
                CosDictGetKeyString(resourceOf(e.doc, 0, "XObject", "Im0"), "ColorSpace");
            const auto names = colorantNames(space);
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names[0], c.result);
        }
        EXPECT_FALSE(CosDictKnownKeyString(resourceOf(e.doc, 0, "XObject", "Im0"), "KRVS_OP"));
        EXPECT_FALSE(CosDictKnownKeyString(image, "KRVS_OP"));
        const fs::path file = e.dir / "overprint.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = platesAt(file, e.dir.path(), {{12, 371}});
        ASSERT_EQ(p.count("Gold"), 1u);
        EXPECT_NEAR(p.at("Gold")[0], c.goldUnder, 2.5 / 255);
        if (kind == "Magenta") {
            const auto want = transicc(cmyk, fogra(), 1, {0.06, 0.54, 0, 0}, true);
            const auto got = bytes(streamData(resourceOf(e.doc, 0, "XObject", "Im0")));
            ASSERT_EQ(got.size(), 4u);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[k], 1.0 / 255 + 0.006) << k;
        }
    }
}

namespace {

// Files the run left in its folder.
std::vector<std::string> leftFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& f : fs::directory_iterator(dir))
        if (f.path().filename().string().rfind("CMMImage_", 0) == 0)
            out.push_back(f.path().filename().string());
    return out;
}

} // namespace

// A converted image beyond the whole-image limit is built through a temporary file in runs of
// rows: the same samples as in memory (view alternate included), and no file stays behind; rows
// that repeat the row before them (stretches of them between single rows) take its converted
// bytes, the same as converted each. A file that cannot be made leaves the image as it was,
// with the write error.
TEST(CMMImages, LargeImagesGoThroughATemporaryFile) {
    struct Case {
        const char* label;
        bool platePage;
        bool repeatedRows;
    };
    const Case cases[] = {{"composite page", false, false},
                          {"cyan plate page", true, false},
                          {"rows repeated, composite page", false, true},
                          {"rows repeated, cyan plate page", true, true}};
    // 64 x 48 RGB pixels in a pattern of their own (or rows repeated in stretches of 1 to 9),
    // and a 16 x 12 view alternate.
    std::string rgb;
    auto pattern = [&](bool repeatedRows) {
        rgb.clear();
        for (int y = 0; y < 48; ++y) {
            const int r = repeatedRows ? (y < 9 ? 0 : y < 10 ? 9 : y < 30 ? 10 : y) : y;
            for (int x = 0; x < 64; ++x)
                rgb +=
                    {static_cast<char>(x * 4), static_cast<char>(r * 5), static_cast<char>(x * r)};
        }
    };
    pattern(false);
    auto convert = [&](bool platePage, int64_t limit, Engine& e) {
        CosDoc d = e.doc.cos();
        CosObj image = imageStream(d, 64, 48, name(d, "DeviceRGB"), rgb);
        CosDictPutKeyString(image, "KRVS_ViewAlternate",
                            imageStream(d, 16, 12, name(d, "DeviceRGB"), rgb.substr(0, 576)));
        if (platePage)
            CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, "Cyan"));
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        CMMPage::setWholeImageLimit(limit);
        const bool ok = e.run();
        CMMPage::setWholeImageLimit(0);
        return ok;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pattern(c.repeatedRows);
        Engine inMemory, throughFile;
        ASSERT_TRUE(convert(c.platePage, 0, inMemory)) << messages(inMemory.info);
        // 1000 bytes: every run of a few rows goes to the file.
        ASSERT_TRUE(convert(c.platePage, 1000, throughFile)) << messages(throughFile.info);
        EXPECT_EQ(messages(throughFile.info), messages(inMemory.info));
        EXPECT_EQ(throughFile.images, 1);
        CosObj a = resourceOf(inMemory.doc, 0, "XObject", "Im0");
        CosObj b = resourceOf(throughFile.doc, 0, "XObject", "Im0");
        EXPECT_EQ(atomText(CosDictGetKeyString(b, "ColorSpace")),
                  c.platePage ? "DeviceGray" : "DeviceCMYK");
        EXPECT_EQ(streamData(b).size(), 64u * 48 * (c.platePage ? 1 : 4));
        EXPECT_EQ(streamData(b), streamData(a));
        // The file holds the run encoder's bytes, written piece by piece: those of the whole.
        EXPECT_EQ(atomText(CosDictGetKeyString(b, "Filter")), "FlateDecode");
        EXPECT_TRUE(streamData(b, cosOpenRaw) == streamData(a, cosOpenRaw))
            << "stored bytes differ";
        CosObj viewA = CosDictGetKeyString(a, "KRVS_ViewAlternate");
        CosObj viewB = CosDictGetKeyString(b, "KRVS_ViewAlternate");
        ASSERT_EQ(CosObjGetType(viewB), CosObjGetType(viewA));
        if (CosObjGetType(viewA) == CosStream)
            EXPECT_EQ(streamData(viewB), streamData(viewA));
        EXPECT_EQ(leftFiles(throughFile.dir.path()), std::vector<std::string>{});
        const fs::path file = throughFile.dir / "large.pdf";
        throughFile.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }

    // The run's folder does not exist: no file is made, the image stays, with warning 57.
    pattern(false);
    Engine e;
    CosDoc d = e.doc.cos();
    CosObj image = imageStream(d, 64, 48, name(d, "DeviceRGB"), rgb);
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
    const std::string missing = (e.dir / "missing").string();
    CMMPage page(&e.tool, missing.c_str(), &e.info, nullptr, nullptr);
    CMMPage::setWholeImageLimit(1000);
    int32_t images = -1;
    EXPECT_TRUE(page.convertPages(&e.para, &images, 0, 0, nullptr, CMMPage::InkDefinitions::Table,
                                  nullptr, CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr));
    CMMPage::setWholeImageLimit(0);
    EXPECT_EQ(images, 0);
    const auto got = codes(e.info);
    EXPECT_NE(std::find(got.begin(), got.end(), 57), got.end()) << messages(e.info);
    EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Im0"), image));
    EXPECT_EQ(streamData(image), rgb);
    EXPECT_FALSE(fs::exists(missing));
}

namespace {

std::string rawStreamData(CosObj s) {
    return streamData(s, cosOpenRaw);
}

} // namespace

// Large images are converted and Flate-encoded on worker threads: the stored bytes equal those
// of the single-threaded run, byte for byte, for any number of threads; the file passes the
// outside checks.
TEST(CMMImages, WorkerThreadsWriteTheSingleThreadedBytes) {
    struct Case {
        const char* label;
        const char* space;
        int components, bits, width, height;
        bool invertRed; // Decode [1 0 0 1 0 1]
        bool platePage;
        bool cmykProfile; // the set's CMYK image profile converts DeviceCMYK
        std::vector<const char*> spots; // a Separation/DeviceN of these colorants instead
    };
    const Case cases[] = {
        {"8-bit RGB", "DeviceRGB", 3, 8, 700, 420, false, false, false},
        {"16-bit RGB, inverted red", "DeviceRGB", 3, 16, 300, 200, true, false, false},
        {"4-bit RGB", "DeviceRGB", 3, 4, 501, 300, false, false, false},
        {"8-bit CMYK through its image profile", "DeviceCMYK", 4, 8, 400, 300, false, false,
         true},
        {"8-bit RGB on the cyan plate page", "DeviceRGB", 3, 8, 640, 400, false, true, false},
        {"8-bit DeviceN of two spots", nullptr, 2, 8, 600, 400, false, false, false,
         {"Gold", "Teal"}},
        {"16-bit Separation, inverted", nullptr, 1, 16, 500, 300, true, false, false, {"Gold"}},
        {"2-bit DeviceN of three spots", nullptr, 3, 2, 700, 300, false, false, false,
         {"Gold", "Teal", "Rubine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Samples with colours repeated across rows and some of their own.
        const size_t rowBytes = (size_t(c.width) * c.components * c.bits + 7) / 8;
        std::string samples(rowBytes * size_t(c.height), '\0');
        for (size_t i = 0; i < samples.size(); ++i) {
            const size_t y = i / rowBytes, x = i % rowBytes;
            samples[i] = static_cast<char>((x * 7 + (y / 3) * 13 + (x * y % 17 == 0 ? y : 0)) & 255);
        }
        auto convert = [&](Engine& e, int64_t limit, int threads) {
            CosDoc d = e.doc.cos();
            if (c.cmykProfile)
                e.para.setProfile(gsProfile("ps_cmyk.icc").c_str(), nullptr, CmmPara::kCMYKImage,
                                  CmmPara::ProfileCheck::None);
            // The set maps the spots to process.
            e.para.spotMap = !c.spots.empty();
            std::vector<std::array<double, 4>> inks;
            for (size_t k = 0; k < c.spots.size(); ++k)
                inks.push_back({0.1 * double(k), 0.5, 1 - 0.3 * double(k), 0.05});
            CosObj image = c.spots.empty() ? imageStream(d, c.width, c.height, c.space, samples)
                                           : imageStream(d, c.width, c.height,
                                                         spotSpace(d, c.spots, inks), samples);
            CosDictPutKeyString(image, "BitsPerComponent", integer(d, c.bits));
            if (c.invertRed)
                CosDictPutKeyString(image, "Decode",
                                    c.components == 1 ? numbers(d, {1, 0})
                                                      : numbers(d, {1, 0, 0, 1, 0, 1}));
            if (c.platePage)
                CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, "Cyan"));
            resourcesWith(e.doc, 0, "XObject", "Im0", image);
            setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
            CMMPage::setThreadedImageLimit(limit, threads);
            const bool ok = e.run();
            CMMPage::setThreadedImageLimit(0);
            return ok;
        };
        Engine single;
        ASSERT_TRUE(convert(single, INT64_MAX, 1)) << messages(single.info);
        EXPECT_EQ(single.images, 1);
        CosObj want = resourceOf(single.doc, 0, "XObject", "Im0");
        const size_t outComponents = c.platePage ? 1 : 4;
        ASSERT_EQ(streamData(want).size(), size_t(c.width) * c.height * outComponents);
        const std::string wantRaw = rawStreamData(want);
        for (int threads : {3, 8}) {
            SCOPED_TRACE(threads);
            Engine threaded;
            ASSERT_TRUE(convert(threaded, 1, threads)) << messages(threaded.info);
            EXPECT_EQ(messages(threaded.info), messages(single.info));
            EXPECT_EQ(threaded.images, 1);
            CosObj got = resourceOf(threaded.doc, 0, "XObject", "Im0");
            EXPECT_EQ(atomText(CosDictGetKeyString(got, "ColorSpace")),
                      c.platePage ? "DeviceGray" : "DeviceCMYK");
            EXPECT_EQ(atomText(CosDictGetKeyString(got, "Filter")), "FlateDecode");
            const std::string raw = rawStreamData(got);
            EXPECT_EQ(raw.size(), wantRaw.size());
            EXPECT_TRUE(raw == wantRaw) << "stored bytes differ";
            EXPECT_TRUE(streamData(got) == streamData(want)) << "samples differ";
            const fs::path file = threaded.dir / "threaded.pdf";
            threaded.doc.save(file);
            EXPECT_EQ(checkAll(file), "");
        }
    }
}

// Samples the set's JPEG encoder is to take are not Flate-encoded first; an image the encoder
// refuses (wider than JPEG allows) is kept Flate-encoded, with the warning, whole and readable.
TEST(CMMImages, AnImageTheJPEGEncoderRefusesIsKeptAsFlate) {
    // Wider than JPEG's 65,500 pixels, within the 65,536 an image may have.
    const int width = 65530;
    std::string rgb;
    for (int x = 0; x < width; ++x)
        rgb += {static_cast<char>(x & 255), static_cast<char>(x >> 8 & 255), '\x40'};
    Engine e;
    e.para.filter = 2;
    CosDoc d = e.doc.cos();
    resourcesWith(e.doc, 0, "XObject", "Im0", imageStream(d, width, 1, "DeviceRGB", rgb));
    setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_NE(messages(e.info).find("JPEG encoding failed, kept as Flate"), std::string::npos)
        << messages(e.info);
    CosObj converted = resourceOf(e.doc, 0, "XObject", "Im0");
    EXPECT_EQ(atomText(CosDictGetKeyString(converted, "Filter")), "FlateDecode");
    EXPECT_EQ(streamData(converted).size(), size_t(width) * 4);
    // qpdf decodes every stream.
    const fs::path file = e.dir / "refused.pdf";
    e.doc.save(file);
    const auto check = fptest::runProgram({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

// A large 8-bit gray image converts each of its 256 values once and takes its pixels from them:
// every pixel is lcms2's colour for its value (through the Decode), and the bytes are those a
// small image of the same values gets pixel by pixel.
TEST(CMMImages, EightBitGrayImagesTakeEachValuesColour) {
    struct Case {
        const char* label;
        bool inverted; // Decode [1 0]
    };
    for (const Case& c : {Case{"plain", false}, Case{"Decode [1 0]", true}}) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        const std::string gray = gsProfile("default_gray.icc");
        e.para.setProfile(gray.c_str(), nullptr, CmmPara::kGrayImage, CmmPara::ProfileCheck::None);
        const int width = 128, height = 64; // beyond the size converted pixel by pixel
        std::string large(size_t(width) * height, '\0'), small(256, '\0');
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>((i * 7 + i / width) % 256);
        for (int v = 0; v < 256; ++v)
            small[size_t(v)] = static_cast<char>(v);
        CosObj big = imageStream(d, width, height, "DeviceGray", large);
        CosObj few = imageStream(d, 16, 16, "DeviceGray", small);
        for (CosObj image : {big, few})
            if (c.inverted) {
                CosObj decode = CosNewArray(d, false, 2);
                CosArrayPut(decode, 0, integer(d, 1));
                CosArrayPut(decode, 1, integer(d, 0));
                CosDictPutKeyString(image, "Decode", decode);
            }
        resourcesWith(e.doc, 0, "XObject", "Im0", big);
        resourcesWith(e.doc, 0, "XObject", "Im1", few);
        setContents(e.doc, 0, "q 128 0 0 64 0 0 cm /Im0 Do Q q 16 0 0 16 0 100 cm /Im1 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 2);
        const std::string got = streamData(resourceOf(e.doc, 0, "XObject", "Im0"));
        const std::string byPixel = streamData(resourceOf(e.doc, 0, "XObject", "Im1"));
        ASSERT_EQ(got.size(), large.size() * 4);
        ASSERT_EQ(byPixel.size(), small.size() * 4);
        std::vector<std::vector<double>> values;
        for (int v = 0; v < 256; ++v)
            values.push_back({(c.inverted ? 255 - v : v) / 255.0});
        const auto want = transiccRows(gray, IccForm::Bytes, fogra(), IccForm::Percent, 1, values);
        ASSERT_EQ(want.size(), 256u);
        for (size_t i = 0; i < large.size(); ++i) {
            const size_t v = static_cast<unsigned char>(large[i]);
            ASSERT_EQ(got.substr(4 * i, 4), byPixel.substr(4 * v, 4)) << i;
            for (size_t k = 0; k < 4; ++k)
                ASSERT_NEAR(static_cast<unsigned char>(got[4 * i + k]) / 255.0, want[v][k],
                            1.0 / 255 + 0.006)
                    << i << " " << k;
        }
        const fs::path file = e.dir / "gray8.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}
