// Which images the image step takes and how: images of kinds the set has no image profile for
// stay as they are and mark the page's process inks, soft masks of other images are left
// alone, images of separated pages of any plate are converted with that page's plate, a
// split that only renames colorants leaves the samples as they are, and an image left as it is
// is tried once however many pages show it.
// Oracles: lcms2's transicc, the progress values, Ghostscript's tiffsep, qpdf --json and the
// qpdf/mutool/Ghostscript checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/any_progress.h"
#include "color/colorant_map.h"
#include "color/s_color.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

std::vector<double> unit(const std::string& s) {
    std::vector<double> v;
    for (unsigned char c : s)
        v.push_back(c / 255.0);
    return v;
}

CosObj iccSpace(CosDoc d, const std::string& file, int n) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, n));
    CosObj icc = CosNewArray(d, false, 2);
    CosArrayPut(icc, 0, name(d, "ICCBased"));
    CosArrayPut(icc, 1, stream(d, fptest::readFile(file), attrs));
    return icc;
}

CosObj indexedOver(CosDoc d, const char* base, const std::string& lookup) {
    CosObj indexed = CosNewArray(d, false, 4);
    CosArrayPut(indexed, 0, name(d, "Indexed"));
    CosArrayPut(indexed, 1, name(d, base));
    CosArrayPut(indexed, 2, integer(d, 1));
    CosArrayPut(indexed, 3, CosNewString(d, false, lookup.data(), lookup.size()));
    return indexed;
}

bool warned(const AnyInfo& info, int code) {
    const auto all = codes(info);
    return std::find(all.begin(), all.end(), code) != all.end();
}

std::vector<double> numbersOf(CosObj array) {
    std::vector<double> v;
    for (int i = 0; CosObjGetType(array) == CosArray && i < CosArrayLength(array); ++i) {
        v.push_back(pdfGetNumber(CosArrayGet(array, i)));
    }
    return v;
}

void expectNumbers(CosObj array, const std::vector<double>& want) {
    const std::vector<double> got = numbersOf(array);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1.0 / 65536) << i;
}

// The colorant map that prints the black of gray and CMYK as Teal, tint for tint.
ColorantMap blackAsTeal() {
    ColorantMap map(4);
    const double teal[4] = {0.8, 0, 0.3, 0};
    map.add(ColorantMapEntry(SColor("Black", 0, 0, nullptr, -1), SColor("Teal", 0, 4, teal, -1), 1,
                             nullptr, 0));
    return map;
}

} // namespace

// An image whose kind has no image profile in the set is left out of the step: it stays the
// very object it was and its page prints it with its process inks (black alone for gray). Kinds
// with a profile, a page default space, or a gray lookup are converted.
TEST(CMMImageSet, ImagesWithoutAProfileStayAndMarkTheirInks) {
    const std::string rgb("\xff\x00\x00\x20\x60\xa0", 6);
    struct Case {
        const char* label;
        const char* kind;     // "RGB", "Gray", "CMYK", "IndexedRGB", "RGB+DefaultRGB", with
                              // "+SMask" a soft mask
        bool rgbImageProfile; // the set's RGB image slot used
        bool converted;
        std::array<uint8_t, 4> flags; // C, M, Y, K of the page
    };
    const Case cases[] = {
        {"RGB, no RGB image profile", "RGB", false, false, {1, 1, 1, 1}},
        {"gray, no gray image profile", "Gray", true, false, {0, 0, 0, 1}},
        {"CMYK, no CMYK image profile", "CMYK", true, false, {1, 1, 1, 1}},
        {"Indexed over RGB, no RGB image profile", "IndexedRGB", false, false, {1, 1, 1, 1}},
        {"RGB under the page's DefaultRGB", "RGB+DefaultRGB", false, true, {1, 1, 1, 1}},
        // In the step for their soft masks, left as they are: the same inks.
        {"RGB with a soft mask, no RGB image profile", "RGB+SMask", false, false, {1, 1, 1, 1}},
        {"gray with a soft mask, no gray image profile", "Gray+SMask", true, false, {0, 0, 0, 1}},
        {"RGB with an RGB image profile", "RGB", true, true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (!c.rgbImageProfile)
            e.para.setProfile(nullptr, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        const std::string kind(c.kind);
        CosObj image;
        if (kind.rfind("Gray", 0) == 0)
            image = imageStream(d, 2, 1, "DeviceGray", std::string("\x40\xc0", 2));
        else if (kind == "CMYK")
            image = imageStream(d, 1, 1, "DeviceCMYK", std::string("\x10\x20\x30\x40", 4));
        else if (kind == "IndexedRGB")
            image = imageStream(d, 2, 1, indexedOver(d, "DeviceRGB", rgb), std::string("\x00\x01", 2));
        else
            image = imageStream(d, 2, 1, "DeviceRGB", rgb);
        if (kind == "RGB+DefaultRGB")
            resourcesWith(e.doc, 0, "ColorSpace", "DefaultRGB", iccSpace(d, kSRGB, 3));
        if (kind.find("+SMask") != std::string::npos)
            CosDictPutKeyString(image, "SMask",
                                imageStream(d, 2, 1, "DeviceGray", std::string("\x80\xff", 2)));
        const std::string samples = streamData(image);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj now = resourceOf(e.doc, 0, "XObject", "Im0");
        EXPECT_EQ(e.images, c.converted ? 1 : 0);
        const std::array<uint8_t, 4> flags = {e.flags[0], e.flags[1], e.flags[2], e.flags[3]};
        EXPECT_EQ(flags, c.flags);
        if (c.converted) {
            EXPECT_EQ(atomText(CosDictGetKeyString(now, "ColorSpace")), "DeviceCMYK");
            const auto want = transicc(kSRGB, fogra(), 1, unit(rgb.substr(0, 3)));
            const auto got = unit(streamData(now));
            ASSERT_EQ(got.size(), 8u);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[k], 1.0 / 255 + 0.006) << k;
        } else {
            EXPECT_TRUE(CosObjEqual(now, image));
            EXPECT_EQ(streamData(now), samples);
        }
        const fs::path file = e.dir / "kinds.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
        EXPECT_EQ(qpdfJson(file).find("KRVS"), std::string::npos);
    }
}

// Images left out of the step take no progress step; one without a profile that has a soft
// mask stays in the step (and stays as it is).
TEST(CMMImageSet, ImagesLeftOutTakeNoProgressStep) {
    struct Case {
        const char* label;
        bool rgbImageProfile;
        bool softMask; // on the second image
        std::vector<int32_t> tail; // progress after the first quarter, the run's last included
        int images;
    };
    const Case cases[] = {
        {"both converted", true, false, {62, 100, 100}, 2},
        {"both left out", false, false, {100}, 0},
        {"the one with a soft mask stays", false, true, {100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (!c.rgbImageProfile)
            e.para.setProfile(nullptr, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        CosObj first = imageStream(d, 1, 1, "DeviceRGB", std::string("\x10\x80\xf0", 3));
        CosObj second = imageStream(d, 1, 1, "DeviceRGB", std::string("\xf0\x80\x10", 3));
        if (c.softMask)
            CosDictPutKeyString(second, "SMask",
                                imageStream(d, 1, 1, "DeviceGray", std::string("\x80", 1)));
        resourcesWith(e.doc, 0, "XObject", "Im0", first);
        resourcesWith(e.doc, 0, "XObject", "Im1", second);
        setContents(e.doc, 0, "q 10 0 0 10 0 0 cm /Im0 Do Q q 10 0 0 10 20 0 cm /Im1 Do Q\n");
        std::vector<int32_t> values;
        AnyProgress progress(
            nullptr, nullptr, nullptr,
            [](int32_t v, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(v); },
            &values, 100);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, &progress);
        int32_t images = 0;
        ASSERT_TRUE(page.convertPages(&e.para, &images, 0, 0, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        EXPECT_EQ(images, c.images);
        const auto quarter = std::find(values.rbegin(), values.rend(), 25);
        ASSERT_NE(quarter, values.rend());
        EXPECT_EQ(std::vector<int32_t>(quarter.base(), values.end()), c.tail);
    }
}

// A gray image that is another image's soft mask is not converted even where the page paints it
// as an image of its own: it keeps DeviceGray and its bytes, and the converted image keeps it
// as its soft mask.
TEST(CMMImageSet, SoftMasksOfOtherImagesAreNotConverted) {
    for (const bool grayProfile : {true, false}) {
        SCOPED_TRACE(grayProfile ? "gray image profile" : "gray painted as black");
        Engine e;
        CosDoc d = e.doc.cos();
        if (grayProfile)
            e.para.setProfile(gsProfile("default_gray.icc").c_str(), nullptr, CmmPara::kGrayImage,
                              CmmPara::ProfileCheck::None);
        else
            e.para.ovpGray = true;
        const std::string rgb("\xff\x00\x00\x20\x60\xa0", 6), alpha("\x40\xc0", 2);
        CosObj mask = imageStream(d, 2, 1, "DeviceGray", alpha);
        CosObj image = imageStream(d, 2, 1, "DeviceRGB", rgb);
        CosDictPutKeyString(image, "SMask", mask);
        // A plain gray image beside them is converted as usual.
        CosObj gray = imageStream(d, 2, 1, "DeviceGray", alpha);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        resourcesWith(e.doc, 0, "XObject", "Mask", mask);
        resourcesWith(e.doc, 0, "XObject", "Im1", gray);
        setContents(e.doc, 0,
                    "q 100 0 0 100 0 0 cm /Im0 Do Q q 100 0 0 100 0 200 cm /Mask Do Q "
                    "q 100 0 0 100 200 0 cm /Im1 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 2);
        CosObj converted = resourceOf(e.doc, 0, "XObject", "Im0");
        EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(converted, "SMask"), mask));
        EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Mask"), mask));
        EXPECT_EQ(atomText(CosDictGetKeyString(mask, "ColorSpace")), "DeviceGray");
        EXPECT_EQ(streamData(mask), alpha);
        EXPECT_FALSE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Im1"), gray));
        const fs::path file = e.dir / "softmask.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A separated page of a plate other than the four process plates has its images converted as
// a composite page's are (without splits); its gray and Indexed images stay, and the step warns
// that images of separated pages were converted.
TEST(CMMImageSet, PagesOfOtherPlatesConvertTheirImages) {
    Engine e(2);
    CosDoc d = e.doc.cos();
    const std::string rgb("\xff\x00\x00\x20\x60\xa0", 6);
    CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, "Orange"));
    CosObj image = imageStream(d, 2, 1, "DeviceRGB", rgb);
    CosObj gray = imageStream(d, 1, 1, "DeviceGray", std::string("\x80", 1));
    CosObj indexed = imageStream(d, 2, 1, indexedOver(d, "DeviceRGB", rgb), std::string("\x00\x01", 2));
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    resourcesWith(e.doc, 0, "XObject", "Im1", gray);
    resourcesWith(e.doc, 0, "XObject", "Im2", indexed);
    setContents(e.doc, 0,
                "q 100 0 0 100 0 0 cm /Im0 Do Q q 10 0 0 10 0 200 cm /Im1 Do Q "
                "q 100 0 0 100 200 0 cm /Im2 Do Q\n");
    setContents(e.doc, 1, "0 0 1 rg 0 0 10 10 re f\n");
    ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
    EXPECT_EQ(e.images, 1);
    EXPECT_TRUE(warned(e.info, 1008)) << messages(e.info);
    CosObj onPlate = resourceOf(e.doc, 0, "XObject", "Im0");
    EXPECT_EQ(atomText(CosDictGetKeyString(onPlate, "ColorSpace")), "DeviceCMYK");
    const auto got = unit(streamData(onPlate));
    ASSERT_EQ(got.size(), 8u);
    for (int px = 0; px < 2; ++px) {
        const auto want = transicc(kSRGB, fogra(), 1, unit(rgb.substr(3 * px, 3)));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[4 * px + k], want[k], 1.0 / 255 + 0.006) << px << " " << k;
    }
    EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Im1"), gray));
    EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Im2"), indexed));
    const fs::path file = e.dir / "spotplate.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// A spot image whose colorant the colorant map only prints as another ink keeps its samples
// byte for byte (depth, Decode and encoding too); only its space names the other ink, and the
// ink's plate carries the image. The source stays for pages outside the run.
TEST(CMMImageSet, ASplitThatOnlyRenamesKeepsTheSamples) {
    struct Case {
        const char* label;
        int bits;
        std::string samples; // 8 pixels wide, one row
        bool decode;         // [1 0]
    };
    const Case cases[] = {
        {"1 bit", 1, std::string("\xf0", 1), false},
        {"8 bits, inverted Decode", 8, std::string("\x00\x00\x00\x00\xff\xff\xff\xff", 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotMap = true;
        e.para.spotNames = {"Gold"};
        ColorantMap map(4);
        const double teal[4] = {0.8, 0, 0.3, 0};
        map.add(ColorantMapEntry(SColor("Gold", 0, 0, nullptr, -1), SColor("Teal", 0, 4, teal, -1),
                                 1, nullptr, 0));
        e.para.colorantMap = map;
        CosObj image = imageStream(d, 8, 1, goldSpace(d), c.samples);
        CosDictPutKeyString(image, "BitsPerComponent", integer(d, c.bits));
        if (c.decode)
            CosDictPutKeyString(image, "Decode", numbers(d, {1, 0}));
        const CosObj goldSpace = CosDictGetKeyString(image, "ColorSpace");
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 400 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 1);
        CosObj made = resourceOf(e.doc, 0, "XObject", "Im0");
        ASSERT_FALSE(CosObjEqual(made, image));
        EXPECT_EQ(colorantNames(CosDictGetKeyString(made, "ColorSpace")),
                  std::vector<std::string>{"Teal"});
        EXPECT_EQ(streamData(made, cosOpenRaw), c.samples);
        EXPECT_FALSE(CosDictKnownKeyString(made, "Filter"));
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(made, "BitsPerComponent")), c.bits);
        EXPECT_EQ(CosDictKnownKeyString(made, "Decode"), c.decode);
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(image, "ColorSpace"), goldSpace));
        EXPECT_EQ(streamData(image, cosOpenRaw), c.samples);
        const fs::path file = e.dir / "renamed.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Left half full ink, right half none (x in 36 dpi pixels of the 400 pt wide image).
        const auto p = platesAt(file, e.dir.path(), {{10, 380}, {190, 380}});
        ASSERT_EQ(p.count("Teal"), 1u);
        EXPECT_NEAR(p.at("Teal")[0], 1, 2.5 / 255);
        EXPECT_NEAR(p.at("Teal")[1], 0, 2.5 / 255);
        if (p.count("Gold")) {
            EXPECT_NEAR(p.at("Gold")[0], 0, 2.5 / 255);
        }
    }
}

// A gray image whose black the colorant map only prints as another ink becomes an image of that
// ink: the same samples, depth and encoding, the Decode pair turned round (the ink's tint is
// 1 - gray). Its view alternate follows on a copy; the source and its alternate stay for pages
// outside the run, and the page prints the image on that ink's plate alone.
TEST(CMMImageSet, AGrayImageWhoseBlackIsRenamedBecomesAnImageOfThatInk) {
    struct Case {
        const char* label;
        int bits;
        std::string samples; // 8 pixels wide, one row: left half 0, right half full
        std::vector<double> decode, wantDecode;
        std::array<double, 2> teal; // ink left, right
    };
    const std::string bytes8("\x00\x00\x00\x00\xff\xff\xff\xff", 8);
    const Case cases[] = {
        {"8 bits", 8, bytes8, {}, {1, 0}, {1, 0}},
        {"8 bits, inverted Decode", 8, bytes8, {1, 0}, {0, 1}, {0, 1}},
        {"1 bit", 1, std::string("\x0f", 1), {}, {1, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.colorantMap = blackAsTeal();
        CosObj image = imageStream(d, 8, 1, "DeviceGray", c.samples);
        CosDictPutKeyString(image, "BitsPerComponent", integer(d, c.bits));
        if (!c.decode.empty())
            CosDictPutKeyString(image, "Decode", numbers(d, {c.decode[0], c.decode[1]}));
        CosObj view = imageStream(d, 2, 1, "DeviceGray", std::string("\x00\xff", 2));
        CosDictPutKeyString(image, "KRVS_ViewAlternate", view);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 400 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, 1);
        CosObj made = resourceOf(e.doc, 0, "XObject", "Im0");
        ASSERT_FALSE(CosObjEqual(made, image));
        EXPECT_EQ(atomText(CosArrayGet(CosDictGetKeyString(made, "ColorSpace"), 0)), "Separation");
        EXPECT_EQ(colorantNames(CosDictGetKeyString(made, "ColorSpace")),
                  std::vector<std::string>{"Teal"});
        EXPECT_EQ(streamData(made, cosOpenRaw), c.samples);
        EXPECT_FALSE(CosDictKnownKeyString(made, "Filter"));
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(made, "BitsPerComponent")), c.bits);
        expectNumbers(CosDictGetKeyString(made, "Decode"), c.wantDecode);
        CosObj madeView = CosDictGetKeyString(made, "KRVS_ViewAlternate");
        ASSERT_EQ(CosObjGetType(madeView), CosStream);
        EXPECT_FALSE(CosObjEqual(madeView, view));
        EXPECT_EQ(colorantNames(CosDictGetKeyString(madeView, "ColorSpace")),
                  std::vector<std::string>{"Teal"});
        expectNumbers(CosDictGetKeyString(madeView, "Decode"), {1, 0});
        // The source and its alternate are as they were.
        EXPECT_EQ(atomText(CosDictGetKeyString(image, "ColorSpace")), "DeviceGray");
        expectNumbers(CosDictGetKeyString(image, "Decode"), c.decode);
        EXPECT_EQ(atomText(CosDictGetKeyString(view, "ColorSpace")), "DeviceGray");
        EXPECT_FALSE(CosDictKnownKeyString(view, "Decode"));
        // Teal alone: no process plate noted for the page.
        EXPECT_EQ(std::vector<uint8_t>(e.flags.begin(), e.flags.begin() + 4),
                  (std::vector<uint8_t>{0, 0, 0, 0}));
        const fs::path file = e.dir / "grayink.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // As qpdf reads the saved page: no gray image left, nothing of the run's marks.
        const std::string tree = pageTree(file, 0);
        EXPECT_EQ(tree.find("/DeviceGray"), std::string::npos) << tree;
        EXPECT_EQ(tree.find("KRVS_OP"), std::string::npos);
        EXPECT_NE(tree.find("/Teal"), std::string::npos);
        const auto p = platesAt(file, e.dir.path(), {{10, 380}, {190, 380}});
        ASSERT_EQ(p.count("Teal"), 1u);
        EXPECT_NEAR(p.at("Teal")[0], c.teal[0], 2.5 / 255);
        EXPECT_NEAR(p.at("Teal")[1], c.teal[1], 2.5 / 255);
        ASSERT_EQ(p.count("Black"), 1u);
        EXPECT_NEAR(p.at("Black")[0], 0, 2.5 / 255);
        EXPECT_NEAR(p.at("Black")[1], 0, 2.5 / 255);
    }
}

// An image shown by several pages is tried once: one the step cannot read is reported once and
// every page keeps naming it, overprinting or not; one it converts is replaced by the same
// converted image on every page.
TEST(CMMImageSet, AnImageLeftAsItIsIsTriedOnce) {
    struct Case {
        const char* label;
        bool overprint;
        bool unknownFilter;
        bool converted;
    };
    const Case cases[] = {
        {"image of a filter nobody decodes", false, true, false},
        {"overprinting image of a filter nobody decodes", true, true, false},
        {"cyan image, converted (control)", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(3);
        CosDoc d = e.doc.cos();
        e.para.partCMM = true;
        e.para.setProfile(gsProfile("ps_cmyk.icc").c_str(), nullptr, CmmPara::kCMYKImage,
                          CmmPara::ProfileCheck::None);
        CosObj image = imageStream(d, 2, 1, spotSpace(d, {"Cyan"}, {{1, 0, 0, 0}}),
                                   std::string("\x40\xc0", 2));
        if (c.unknownFilter)
            CosDictPutKeyString(image, "Filter", name(d, "NoSuchDecode"));
        CosObj state = dict(d);
        CosDictPutKeyString(state, "OP", CosNewBoolean(d, false, c.overprint));
        CosDictPutKeyString(state, "op", CosNewBoolean(d, false, c.overprint));
        for (int p = 0; p < 3; ++p) {
            resourcesWith(e.doc, p, "XObject", "Im0", image);
            resourcesWith(e.doc, p, "ExtGState", "GS0", state);
            setContents(e.doc, p, "/GS0 gs q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        }
        ASSERT_TRUE(e.run(0, 2)) << messages(e.info);
        EXPECT_EQ(e.images, c.converted ? 1 : 0);
        const auto all = codes(e.info);
        EXPECT_EQ(std::count(all.begin(), all.end(), 1007), c.unknownFilter ? 1 : 0)
            << messages(e.info);
        CosObj first = resourceOf(e.doc, 0, "XObject", "Im0");
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            CosObj now = resourceOf(e.doc, p, "XObject", "Im0");
            EXPECT_TRUE(CosObjEqual(now, first));
            EXPECT_EQ(CosObjEqual(now, image), !c.converted);
            if (c.converted) {
                EXPECT_EQ(atomText(CosDictGetKeyString(now, "ColorSpace")), "DeviceCMYK");
            } else {
                EXPECT_EQ(colorantNames(CosDictGetKeyString(now, "ColorSpace")),
                          std::vector<std::string>{"Cyan"});
            }
        }
        const fs::path file = e.dir / "shared.pdf";
        e.doc.save(file);
        if (!c.unknownFilter) {
            EXPECT_EQ(checkAll(file), "");
        }
        EXPECT_EQ(qpdfJson(file).find("KRVS"), std::string::npos);
    }
}

// Images of pages of one plate take the tint scale and the final colour fixes as those of
// composite pages do, and an 8-bit gray lookup becomes a plain gray image there too.
TEST(CMMImageSet, ImagesOfPlatePagesTakeTheTintScaleAndGrayLookups) {
    const double scaled = std::round(0.95 * 65536) / 65536;
    struct Case {
        const char* label;
        const char* plate;
        const char* kind; // "Gold", "RGB", "IndexedGray"
        int16_t tintScale;
        std::string space;          // of the image on the page after the run
        std::vector<double> decode; // after the run (empty: none)
        bool changed;
    };
    const Case cases[] = {
        {"spot image on a spot plate's page", "Orange", "Gold", 9500, "Gold", {0, scaled}, true},
        {"spot image, no tint scale", "Orange", "Gold", 10000, "Gold", {}, false},
        {"RGB image on a spot plate's page",
         "Orange",
         "RGB",
         9500,
         "DeviceCMYK",
         {0, scaled, 0, scaled, 0, scaled, 0, scaled},
         true},
        {"RGB image on the cyan plate's page: its gray channel is not scaled",
         "Cyan",
         "RGB",
         9500,
         "DeviceGray",
         {},
         true},
        {"gray lookup on the cyan plate's page", "Cyan", "IndexedGray", 10000, "DeviceGray", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotTintScale = c.tintScale;
        CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, c.plate));
        const std::string kind(c.kind);
        CosObj image;
        if (kind == "Gold")
            image = imageStream(d, 2, 1, goldSpace(d),
                                std::string("\x40\xc0", 2));
        else if (kind == "RGB")
            image = imageStream(d, 2, 1, "DeviceRGB", std::string("\xff\x00\x00\x20\x60\xa0", 6));
        else
            image = imageStream(d, 2, 1, indexedOver(d, "DeviceGray", std::string("\x20\xe0", 2)),
                                std::string("\x00\x01", 2));
        const std::string samples = streamData(image);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.images, c.changed ? 1 : 0);
        EXPECT_EQ(warned(e.info, 1008), c.changed) << messages(e.info);
        CosObj now = resourceOf(e.doc, 0, "XObject", "Im0");
        EXPECT_EQ(CosObjEqual(now, image), !c.changed);
        EXPECT_EQ(colorantNames(CosDictGetKeyString(now, "ColorSpace")),
                  std::vector<std::string>{c.space});
        expectNumbers(CosDictGetKeyString(now, "Decode"), c.decode);
        if (kind == "Gold") {
            EXPECT_EQ(streamData(now), samples);
        } else if (kind == "IndexedGray") {
            EXPECT_EQ(streamData(now), std::string("\x20\xe0", 2));
        }
        // The source is left for pages outside the run.
        EXPECT_FALSE(CosDictKnownKeyString(image, "Decode"));
        EXPECT_EQ(streamData(image), samples);
        const fs::path file = e.dir / "plate.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}
