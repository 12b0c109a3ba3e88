// Inline images met by the content rewrite: stencil masks paint the converted fill colour,
// Indexed arrays convert their lookup, gray paints the Black plate, and the overprint they are
// painted with goes before them. Oracles: lcms2's transicc, qpdf/mutool checks, Ghostscript's
// tiffsep plates.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <regex>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// Content text that may hold zero bytes.
template <size_t N>
std::string bytesOf(const char (&text)[N]) {
    // N counts the NUL that ends the literal, so N - 1 keeps just the written bytes. "\x00\x01"
    // has N == 3 and gives two bytes; std::string(text) would stop at the first zero and give
    // none.
    return std::string(text, N - 1);
}

// Bound to page 0. Tests that work on another page have to call resourceOf with their own page
// index.
CosObj colorSpaceEntry(TestDoc& doc, const char* key) {
    return resourceOf(doc, 0, "ColorSpace", key);
}

} // namespace

// The page is run through the engine, then its content is read back as text: the fill before the
// mask must be the CMYK that transicc gives for the same RGB.
TEST(CMMInlineImages, StencilMasksPaintTheConvertedFillColour) {
    struct Case {
        const char* label;
        const char* content;
        // Has to repeat the operands of rg in content, because it is the input of the transicc
        // oracle and nothing derives one from the other.
        std::vector<double> rgb; // the fill, 0..1
    };
    const Case cases[] = {
        {"after rg", "1 0 0 rg\nBI /IM true /W 1 /H 1 ID \x80 EI\n", {1, 0, 0}},
        {"decode and bits spelled out",
         "0 0 1 rg\nBI /W 1 /H 1 /ImageMask true /BPC 1 /D [1 0] ID \x80 EI\n",
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const size_t bi = out.find("BI");
        ASSERT_NE(bi, std::string::npos) << out;
        // Cutting the text at BI proves the order as well as the value: a fill written after the
        // image would leave this list empty and fail the count of one.
        const auto fills = colours(out.substr(0, bi), "k");
        ASSERT_EQ(fills.size(), 1u) << out;
        const auto want = transicc(kSRGB, fogra(), 1, c.rgb);
        ASSERT_EQ(want.size(), 4u);
        // 1.5 / 255 is about 0.0059, one and a half steps of an 8-bit value, which leaves room for
        // rounding on both sides of the comparison.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fills[0][k], want[k], 1.5 / 255) << out;
        // The RGB operator has to be replaced, not merely followed by a CMYK one.
        EXPECT_EQ(out.find(" rg"), std::string::npos) << out;
        // The mask paints the plates of its fill.
        for (int k = 0; k < 4; ++k) {
            // A plate without ink in the expected colour is left unchecked, so a flag set there
            // does not fail the test.
            if (want[k] > 0.001) {
                EXPECT_NE(e.flags[k], 0) << k;
            }
        }
        const fs::path file = e.dir / "mask.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

TEST(CMMInlineImages, IndexedArraysConvertTheirLookup) {
    Engine e;
    // The first sample is a zero byte. Without bytesOf the content would end right after "ID " and
    // hold neither samples nor EI.
    setContents(e.doc, 0,
                bytesOf("q 20 0 0 10 0 0 cm\nBI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <ff00000000ff>] "
                        "ID \x00\x01 EI Q\n"));
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = contentText(e.doc.page(0));
    // An Indexed image always becomes an image XObject of the page.
    EXPECT_EQ(out.find("BI"), std::string::npos) << out;
    std::smatch m;
    // The match in m holds iterators into out, so out has to be a named string that outlives every
    // use of m[1].
    ASSERT_TRUE(std::regex_search(out, m, std::regex("/(IIma[0-9]*) Do"))) << out;
    CosObj image = resourceOf(e.doc, 0, "XObject", m[1].str().c_str());
    ASSERT_EQ(CosObjGetType(image), CosStream);
    CosObj space = CosDictGetKeyString(image, "ColorSpace");
    ASSERT_EQ(CosObjGetType(space), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(space, 0)), "Indexed");
    EXPECT_EQ(atomText(CosArrayGet(space, 1)), "DeviceCMYK");
    ASTArraySize len = 0;
    // The lookup is binary and may hold zero bytes, so its size has to come from len and not from
    // a search for a terminator.
    const char* lookup = CosStringValue(CosArrayGet(space, 3), &len);
    // Two entries of four CMYK bytes make 8; an unconverted RGB lookup would still have 6.
    ASSERT_EQ(len, 8);
    const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
    const auto blue = transicc(kSRGB, fogra(), 1, {0, 0, 1});
    for (int k = 0; k < 4; ++k) {
        // char may be signed, in which case a byte above 0x7f would turn negative. The cast comes
        // before the division so that 0xff gives 1.0.
        EXPECT_NEAR(static_cast<unsigned char>(lookup[k]) / 255.0, red[k], 1.5 / 255);
        EXPECT_NEAR(static_cast<unsigned char>(lookup[4 + k]) / 255.0, blue[k], 1.5 / 255);
    }
    const fs::path file = e.dir / "indexed.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
    const std::string trace = fptest::runProgram({"mutool", "trace", file.string()}).out;
    // Reads the colour spaces as another PDF library sees them in the saved file, which also
    // catches an RGB space that the checks on the objects above would miss.
    EXPECT_EQ(trace.find("colorspace=\"DeviceRGB"), std::string::npos) << trace;
}

// With a CMYK source profile of another press, a converted lookup is CMYK of the target: it is
// not taken for a CMYK lookup of that press and converted a second time.
TEST(CMMInlineImages, IndexedArraysConvertTheirLookupOnce) {
    // Serves two roles: the source profile set in the engine for CMYK, and the profile given to
    // transicc for the CMYK case.
    const std::string press = gsProfile("ps_cmyk.icc");
    struct Case {
        const char* label;
        const char* base;   // the inline array's base and lookup
        std::string source; // the profile the lookup's colours are in
        // Passed on to transicc to say that the input has four CMYK components; false goes with
        // the three RGB ones.
        bool cmyk;
        // Must be the bytes of base divided by 255. In the CMYK case 00ff0000 is {0, 1, 0, 0} and
        // 99000000 starts with 153 / 255 = 0.6.
        std::vector<double> first, second; // the lookup's colours, 0..1
    };
    const Case cases[] = {
        {"RGB base", "/RGB 1 <ff00000000ff>", kSRGB, false, {1, 0, 0}, {0, 0, 1}},
        {"CMYK base", "/CMYK 1 <00ff000099000000>", press, true, {0, 1, 0, 0}, {0.6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        // Image and graphic CMYK get the same press profile, so the expected colours hold
        // whichever of the two kinds the lookup is converted as, and a second pass through either
        // would shift them.
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
        // The samples are built with an explicit length of 2 because they begin with a zero byte;
        // as a plain literal they would add nothing to the content.
        setContents(e.doc, 0,
                    std::string("q 20 0 0 10 0 0 cm\nBI /W 2 /H 1 /BPC 8 /CS [/I ") + c.base +
                        "] ID " + std::string("\x00\x01", 2) + " EI Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("/(IIma[0-9]*) Do"))) << out;
        CosObj image = resourceOf(e.doc, 0, "XObject", m[1].str().c_str());
        ASSERT_EQ(CosObjGetType(image), CosStream);
        CosObj space = CosDictGetKeyString(image, "ColorSpace");
        ASSERT_EQ(CosObjGetType(space), CosArray);
        EXPECT_EQ(atomText(CosArrayGet(space, 1)), "DeviceCMYK");
        ASTArraySize len = 0;
        const char* lookup = CosStringValue(CosArrayGet(space, 3), &len);
        ASSERT_EQ(len, 8);
        // The oracle makes one pass from source to target. A lookup converted twice would match
        // this only by chance, which is how the test tells once from twice.
        const auto first = transicc(c.source, fogra(), 1, c.first, c.cmyk);
        const auto second = transicc(c.source, fogra(), 1, c.second, c.cmyk);
        ASSERT_EQ(first.size(), 4u);
        ASSERT_EQ(second.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(static_cast<unsigned char>(lookup[k]) / 255.0, first[k], 1.5 / 255) << k;
            EXPECT_NEAR(static_cast<unsigned char>(lookup[4 + k]) / 255.0, second[k], 1.5 / 255)
                << k;
        }
        // The count stays at one although the inline image has been written out as an XObject;
        // counting that object again would give 2.
        EXPECT_EQ(e.images, 1);
        const fs::path file = e.dir / "indexed-once.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

TEST(CMMInlineImages, GrayPaintsTheBlackPlateAlone) {
    // The plate values below come from Ghostscript, so the test is skipped as a whole instead of
    // running half of its checks.
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "gs missing";
    struct Case {
        const char* label;
        // With the name in use, the engine has to move on to cb2. Reusing cb1 would replace the
        // Gold space under content that may refer to it.
        bool cb1Taken; // "cb1" already names another space
        const char* expectName;
    };
    const Case cases[] = {{"fresh", false, "cb1"}, {"cb1 taken", true, "cb2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        e.para.ovpGray = true;
        CosDoc cos = e.doc.cos();
        if (c.cb1Taken)
            resourcesWith(e.doc, 0, "ColorSpace", "cb1",
                          spotSpace(cos, {"Gold"}, {{0, 0.3, 1, 0}}));
        // The matrix stretches the single pixel over 600 x 800 units, so the point (100, 100)
        // sampled later lies well inside the image.
        setContents(e.doc, 0, "q 600 0 0 800 0 0 cm\nBI /W 1 /H 1 /BPC 8 /CS /G ID \x40 EI Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        EXPECT_NE(out.find(std::string("/CS /") + c.expectName), std::string::npos) << out;
        // Gray counts light and a Separation tint counts ink. The reversed Decode turns one into
        // the other while the sample byte can stay 0x40.
        EXPECT_NE(out.find("/D [ 1 0 ]"), std::string::npos) << out;
        CosObj black = colorSpaceEntry(e.doc, c.expectName);
        ASSERT_EQ(CosObjGetType(black), CosArray);
        EXPECT_EQ(colorantNames(black), std::vector<std::string>{"Black"});
        // The flags run in the order C, M, Y, K, so index 3 is Black; the sum on the next line
        // covers the other three.
        EXPECT_EQ(e.flags[3], 1);
        EXPECT_EQ(e.flags[0] + e.flags[1] + e.flags[2], 0);
        const fs::path file = e.dir / "gray.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        fptest::TempDir sep;
        const auto plates = platesAt(file, sep.path(), {{100, 100}});
        ASSERT_TRUE(plates.count("Black")) << out;
        // Sample 0x40 is a gray of 64 / 255 = 0.251, so the Black plate has to carry 1 - 0.251 =
        // 0.749 ink.
        EXPECT_NEAR(plates.at("Black")[0], 1 - 0x40 / 255.0, 2.0 / 255);
        for (const char* p : {"Cyan", "Magenta", "Yellow"}) {
            // A plate that is absent from the map counts as empty, just like one that is present
            // and reads about 0.
            if (plates.count(p)) {
                EXPECT_NEAR(plates.at(p)[0], 0, 1.0 / 255) << p;
            }
        }
    }
}

TEST(CMMInlineImages, OverprintIsDecidedBeforeTheImage) {
    struct Case {
        const char* label;
        bool colorKO;
        // When false, no graphics state of the engine may appear before the image; the page's own
        // GS0 is enough.
        bool expectKnockout; // a state with op false goes before the image
    };
    const Case cases[] = {{"colour knockout", true, true}, {"state kept", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        e.para.colorKO = c.colorKO;
        CosDoc cos = e.doc.cos();
        // The page itself turns overprint off for strokes (OP) and fills (op), so both cases start
        // from the same known state.
        CosObj gs = dict(cos);
        CosDictPutKeyString(gs, "Type", name(cos, "ExtGState"));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(cos, false, true));
        CosDictPutKeyString(gs, "op", CosNewBoolean(cos, false, true));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        setContents(e.doc, 0,
                    bytesOf("/GS0 gs\nBI /W 1 /H 1 /BPC 8 /CS /RGB ID \xff\x00\x00 EI\n"));
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const size_t bi = out.find("BI");
        ASSERT_NE(bi, std::string::npos) << out;
        std::smatch m;
        // A named copy is needed since m points into it. It ends at BI, so a state written after
        // the image, too late to affect it, is not found.
        const std::string head = out.substr(0, bi);
        // The pattern asks for a lower-case go and digits, so the /GS0 gs that the page had from
        // the start does not match.
        const bool written = std::regex_search(head, m, std::regex("/(go[0-9]+) gs"));
        EXPECT_EQ(written, c.expectKnockout) << out;
        if (written) {
            CosObj state = resourceOf(e.doc, 0, "ExtGState", m[1].str().c_str());
            EXPECT_FALSE(CosBooleanValue(CosDictGetKeyString(state, "op"))) << out;
        }
    }
}

namespace {

// An Indexed space over base with the lookup as a string, or as a stream when asStream.
CosObj indexedSpace(CosDoc c, CosObj base, int hival, const std::string& lookup,
                    bool asStream = false) {
    // The array is [/Indexed base hival lookup]. hival is the highest index, not the count: 1
    // means two entries, and lookup must then hold twice as many bytes as base has components.
    // Nothing here checks that.
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Indexed"));
    CosArrayPut(a, 1, base);
    CosArrayPut(a, 2, integer(c, hival));
    CosArrayPut(
        a, 3,
        asStream ? stream(c, lookup, dict(c))
                 : CosNewString(c, false, lookup.data(), static_cast<ASTArraySize>(lookup.size())));
    return a;
}

// Gives the same bytes for a lookup held as a string or as a stream, so tests can compare contents
// apart from the form.
std::string lookupBytes(CosObj indexed) {
    CosObj l = CosArrayGet(indexed, 3);
    if (CosObjGetType(l) == CosString) {
        ASTArraySize n = 0;
        const char* s = CosStringValue(l, &n);
        return std::string(s, static_cast<size_t>(n));
    }
    return streamData(l);
}

} // namespace

// Lookups of Indexed resources: neutral ones become gray, spots follow their colorants, gray
// paints the Black plate, and a lookup keeps its form (a string, or a stream).
TEST(CMMIndexed, LookupsFollowTheSetsRules) {
    struct Case {
        const char* label;
        std::function<void(CmmPara&)> set;
        // A factory and not an object, because the base has to be created in the document of the
        // case's own Engine, which does not exist until the loop below runs.
        std::function<CosObj(CosDoc)> base;
        std::string lookup;
        bool asStream;
        std::string wantBase; // the base's name, or the one colorant of a Separation base
        // Returns one value per component of the converted base, so the size of its result also
        // tells how wide a lookup entry should be.
        std::function<std::vector<double>(int entry)> want; // 0..1 per component of the result
    };
    // The channels of both entries lie at most two steps apart (80 81 80 and 20 20 22), near
    // enough to neutral for the gray case. The red byte serves as the expected gray: 0x80 gives
    // 0.502.
    const std::string rgb("\x80\x81\x80\x20\x20\x22", 6);
    // Both entries have K alone. 0x40 gives a gray of 1 - 64 / 255 = 0.749 and 0xff gives 0. The
    // length is explicit because the string starts with zeros.
    const std::string cmyk("\x00\x00\x00\x40\x00\x00\x00\xff", 8);
    const std::string colour("\xff\x00\x00\x00\x00\xff", 6);
    // Several want lambdas hold references to the three strings above, which therefore have to be
    // declared before this table and live as long as it does.
    const Case cases[] = {
        {"neutral RGB to gray",
         [](CmmPara& p) {
             p.toGrayRGB = true;
             p.rgbDelta = 100;
         },
         [](CosDoc c) { return name(c, "DeviceRGB"); }, rgb, false, "DeviceGray",
         [&](int e) {
             return std::vector<double>{static_cast<unsigned char>(rgb[3 * e]) / 255.0};
         }},
        {"black-only CMYK to gray", [](CmmPara& p) { p.toGrayCMYK = true; },
         [](CosDoc c) { return name(c, "DeviceCMYK"); }, cmyk, true, "DeviceGray",
         [&](int e) {
             return std::vector<double>{1 - static_cast<unsigned char>(cmyk[4 * e + 3]) / 255.0};
         }},
        {"RGB stream through the profiles", [](CmmPara&) {},
         [](CosDoc c) { return name(c, "DeviceRGB"); }, colour, true, "DeviceCMYK",
         [&](int e) {
             return transicc(kSRGB, fogra(), 1,
                             {static_cast<unsigned char>(colour[3 * e]) / 255.0,
                              static_cast<unsigned char>(colour[3 * e + 1]) / 255.0,
                              static_cast<unsigned char>(colour[3 * e + 2]) / 255.0});
         }},
        {"spot through its alternate", [](CmmPara& p) { p.spotMap = true; },
         [](CosDoc c) {
             return spotSpace(c, {"Gold"}, {{0, 0.4, 1, 0.2}});
         },
         std::string("\x00\xff", 2), false, "DeviceCMYK",
         [](int e) {
             // The two tints are 0x00 and 0xff, that is 0 and 1, so the entry number itself can
             // stand for the tint: entry 0 has no ink, entry 1 the full look of Gold.
             return std::vector<double>{0, 0.4 * e, 1.0 * e, 0.2 * e};
         }},
        {"gray paints the Black plate", [](CmmPara& p) { p.ovpGray = true; },
         [](CosDoc c) { return name(c, "DeviceGray"); }, std::string("\x00\xc0", 2), false, "Black",
         [](int e) { return std::vector<double>{e ? 1 - 0xc0 / 255.0 : 1.0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        c.set(e.para);
        CosDoc cos = e.doc.cos();
        resourcesWith(e.doc, 0, "ColorSpace", "CS0",
                      indexedSpace(cos, c.base(cos), 1, c.lookup, c.asStream));
        setContents(e.doc, 0, "/CS0 cs 1 sc 0 0 100 100 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj space = colorSpaceEntry(e.doc, "CS0");
        ASSERT_EQ(CosObjGetType(space), CosArray);
        CosObj base = CosArrayGet(space, 1);
        // A device space is a plain name, while the Black plate is a space array that has to be
        // compared by its colorants.
        if (CosObjGetType(base) == CosName)
            EXPECT_EQ(atomText(base), c.wantBase);
        else
            EXPECT_EQ(colorantNames(base), std::vector<std::string>{c.wantBase});
        // The inverted lookup of the Black plate is always a new stream.
        const bool wantStream = c.asStream || c.wantBase == "Black";
        EXPECT_EQ(CosObjGetType(CosArrayGet(space, 3)), wantStream ? CosStream : CosString);
        const std::string got = lookupBytes(space);
        const size_t n = c.want(0).size();
        // Two entries before and after: hival stays 1 and just the width changes, for example from
        // 3 to 4 bytes per entry for RGB to CMYK.
        ASSERT_EQ(got.size(), 2 * n);
        for (int entry = 0; entry < 2; ++entry) {
            // For the Black plate, entry 1 holds gray 0xc0 and the inverted byte must be 255 - 192
            // = 63, or 0.247.
            const auto want = c.want(entry);
            for (size_t k = 0; k < n; ++k)
                EXPECT_NEAR(static_cast<unsigned char>(got[entry * n + k]) / 255.0, want[k],
                            1.5 / 255)
                    << entry << " " << k;
        }
        const fs::path file = e.dir / "indexed.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// On a page of one process plate an Indexed image keeps that plate's ink as a gray lookup;
// an Indexed shading's lookup converts like a resource's.
TEST(CMMIndexed, PlatePagesAndShadingsConvertTheLookup) {
    const std::string colour("\xff\x00\x00\x20\x60\xa0", 6);
    // Two pages in one run: page 0 becomes a plate page, page 1 stays an ordinary one, so the same
    // lookup has to come out in two different forms.
    Engine e(2);
    CosDoc d = e.doc.cos();
    CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, "Cyan"));
    // The image and the shading get separate Indexed arrays built from the same bytes, so
    // converting one cannot change what the other starts from.
    CosObj image = imageStream(d, 2, 1, indexedSpace(d, name(d, "DeviceRGB"), 1, colour),
                               std::string("\x00\x01", 2));
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
    CosObj shading = dict(d);
    CosDictPutKeyString(shading, "ShadingType", integer(d, 2));
    CosDictPutKeyString(shading, "ColorSpace", indexedSpace(d, name(d, "DeviceRGB"), 1, colour));
    CosDictPutKeyString(shading, "Coords", numbers(d, {0, 0, 100, 0}));
    CosObj fn = dict(d);
    CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
    CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(d, {0}));
    CosDictPutKeyString(fn, "C1", numbers(d, {1}));
    CosDictPutKeyString(fn, "N", integer(d, 1));
    CosDictPutKeyString(shading, "Function", fn);
    resourcesWith(e.doc, 1, "Shading", "Sh0", shading);
    setContents(e.doc, 1, "/Sh0 sh\n");
    ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
    // The full conversion of one lookup entry through the profiles. The plate page is held against
    // its Cyan component alone, the shading against all four.
    const auto cmykOf = [&](int entry) {
        return transicc(kSRGB, fogra(), 1,
                        {static_cast<unsigned char>(colour[3 * entry]) / 255.0,
                         static_cast<unsigned char>(colour[3 * entry + 1]) / 255.0,
                         static_cast<unsigned char>(colour[3 * entry + 2]) / 255.0});
    };
    CosObj onPlate = resourceOf(e.doc, 0, "XObject", "Im0");
    CosObj plateSpace = CosDictGetKeyString(onPlate, "ColorSpace");
    ASSERT_EQ(CosObjGetType(plateSpace), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(plateSpace, 1)), "DeviceGray");
    const std::string gray = lookupBytes(plateSpace);
    // One gray byte per entry is left of three RGB bytes, and the index samples of the image still
    // fit.
    ASSERT_EQ(gray.size(), 2u);
    // Gray is light, so the byte is 1 minus the Cyan ink of the entry: ink 0.25 would be stored as
    // 0.75, about byte 191.
    for (int entry = 0; entry < 2; ++entry)
        EXPECT_NEAR(static_cast<unsigned char>(gray[entry]) / 255.0, 1 - cmykOf(entry)[0],
                    1.5 / 255)
            << entry;
    CosObj shaded = resourceOf(e.doc, 1, "Shading", "Sh0");
    CosObj shadeSpace = CosDictGetKeyString(shaded, "ColorSpace");
    ASSERT_EQ(CosObjGetType(shadeSpace), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(shadeSpace, 1)), "DeviceCMYK");
    const std::string lookup = lookupBytes(shadeSpace);
    ASSERT_EQ(lookup.size(), 8u);
    for (int entry = 0; entry < 2; ++entry)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(static_cast<unsigned char>(lookup[4 * entry + k]) / 255.0, cmykOf(entry)[k],
                        1.5 / 255);
    const fs::path file = e.dir / "plate.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// Inline images of process colorants go through the graphics profiles: a Black separation as
// gray, process colorants gathered into CMYK (absent plates 0).
TEST(CMMInlineImages, ProcessColorantsGoThroughTheGraphicsProfiles) {
    const std::string gray = gsProfile("default_gray.icc"), press = gsProfile("ps_cmyk.icc");
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        // One byte per colorant, in the order of colorants and not in CMYK order.
        std::string pixel;
        // A tint counts ink while the gray profile expects light, hence the 1 - 0x40 / 255 = 0.749
        // handed to it for the Black separation.
        std::function<std::vector<double>()> want; // 0..1 CMYK of the converted pixel
    };
    const Case cases[] = {
        {"Black separation through the gray profile",
         {"Black"},
         std::string("\x40", 1),
         [&] { return transicc(gray, fogra(), 1, {1 - 0x40 / 255.0}); }},
        {"Black and Cyan gathered into CMYK",
         {"Black", "Cyan"},
         std::string("\x40\x80", 2),
         [&] {
             // The pixel 40 80 is Black then Cyan. Put in CMYK order with the two absent plates at
             // 0, it becomes {0.502, 0, 0, 0.251}.
             return transicc(press, fogra(), 1, {0x80 / 255.0, 0, 0, 0x40 / 255.0}, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        // The profiles are set for the graphic kinds and not for the image kinds, since that is
        // the pair the expected values are computed from.
        e.para.setProfile(gray.c_str(), nullptr, CmmPara::kGrayGraphic,
                          CmmPara::ProfileCheck::None);
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
        e.para.partCMM = true;
        CosDoc cos = e.doc.cos();
        std::vector<std::array<double, 4>> looks;
        // The alternate look of a colorant is full ink on the plate of its own name: Cyan is {1,
        // 0, 0, 0} and Black {0, 0, 0, 1}.
        for (const char* n : c.colorants)
            looks.push_back(
                {std::string(n) == "Cyan" ? 1.0 : 0, 0, 0, std::string(n) == "Black" ? 1.0 : 0});
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(cos, c.colorants, looks));
        // Large enough to leave the content as an image XObject once converted.
        const int side = 400;
        // All 160000 pixels are equal, and their bytes 0x40 and 0x80 hold neither white space nor
        // the letters EI, so the data cannot look like the end of the image.
        std::string samples;
        for (int i = 0; i < side * side; ++i)
            samples += c.pixel;
        setContents(e.doc, 0,
                    "q 100 0 0 100 0 0 cm\nBI /W " + std::to_string(side) + " /H " +
                        std::to_string(side) + " /BPC 8 /CS /CS0 ID " + samples + " EI Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        std::smatch m;
        // A failure prints just the start of the content, which could otherwise bring hundreds of
        // thousands of sample bytes into the log.
        ASSERT_TRUE(std::regex_search(out, m, std::regex("/(IIma[0-9]*) Do")))
            << out.substr(0, 200);
        CosObj image = resourceOf(e.doc, 0, "XObject", m[1].str().c_str());
        EXPECT_EQ(atomText(CosDictGetKeyString(image, "ColorSpace")), "DeviceCMYK");
        const std::string data = streamData(image);
        // Four bytes for each of 400 x 400 pixels, 640000 in all, whether the source had one
        // colorant or two.
        ASSERT_EQ(data.size(), size_t(side) * side * 4);
        const auto want = c.want();
        ASSERT_EQ(want.size(), 4u);
        // The first pixel is enough, as the source pixels are all the same.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(static_cast<unsigned char>(data[k]) / 255.0, want[k], 1.5 / 255) << k;
        const fs::path file = e.dir / "process.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A Separation/DeviceN base loses its None colorants and every lookup entry their bytes; the
// indices stay, so content and samples paint as before (tiffsep plates) and the image stays a
// valid Indexed image (pdfimages).
TEST(CMMIndexed, NoneColorantsLeaveTheBase) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("pdfimages"))
        GTEST_SKIP() << "gs or pdfimages missing";
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        // Each entry has one byte per colorant, Nones included, in the order of colorants.
        std::string lookup; // two entries
        bool asImage;       // an image XObject's space, else a ColorSpace resource
        std::vector<std::string> wantColorants;
        // The lookup without the None bytes. For None, Gold, None, Silver the entries 01 02 03 04
        // and 05 80 07 40 keep their second and fourth bytes: 02 04 and 80 40. With nothing but
        // Nones one byte per entry remains, because the space needs at least one colorant.
        std::string wantLookup;
        std::map<std::string, double> plates; // entry 1 as tiffsep shows it
    };
    // None gets a look without ink, so the alternates of the mixed spaces depend on the spots
    // alone.
    const std::array<double, 4> gold{0, 0.3, 1, 0}, silver{0.2, 0, 0, 0.3}, none{0, 0, 0, 0};
    const Case cases[] = {
        {"one spot and None", {"Gold", "None"}, std::string("\x10\xee\xc0\x33", 4), false,
         {"Gold"}, std::string("\x10\xc0", 2), {{"Gold", 0xc0 / 255.0}}},
        {"image, Nones among two spots", {"None", "Gold", "None", "Silver"},
         std::string("\x01\x02\x03\x04\x05\x80\x07\x40", 8), true, {"Gold", "Silver"},
         std::string("\x02\x04\x80\x40", 4), {{"Gold", 0x80 / 255.0}, {"Silver", 0x40 / 255.0}}},
        {"all None keeps one", {"None", "None"}, std::string("\x11\x22\x33\x44", 4), false,
         {"None"}, std::string("\x11\x33", 2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc cos = e.doc.cos();
        std::vector<std::array<double, 4>> cmyk;
        for (const char* n : c.colorants)
            cmyk.push_back(std::string(n) == "Gold"     ? gold
                           : std::string(n) == "Silver" ? silver
                                                        : none);
        CosObj indexed = indexedSpace(cos, spotSpace(cos, c.colorants, cmyk), 1, c.lookup);
        if (c.asImage) {
            // Both samples are index 1, so the whole image paints the second entry, the same one
            // that 1 sc picks in the resource cases.
            resourcesWith(e.doc, 0, "XObject", "Im0",
                          imageStream(cos, 2, 1, indexed, std::string("\x01\x01", 2)));
            setContents(e.doc, 0, "q 600 0 0 800 0 0 cm /Im0 Do Q\n");
        } else {
            resourcesWith(e.doc, 0, "ColorSpace", "CS0", indexed);
            setContents(e.doc, 0, "/CS0 cs 1 sc 0 0 600 800 re f\n");
        }
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj space = c.asImage
                           ? CosDictGetKeyString(resourceOf(e.doc, 0, "XObject", "Im0"), "ColorSpace")
                           : colorSpaceEntry(e.doc, "CS0");
        ASSERT_EQ(CosObjGetType(space), CosArray);
        EXPECT_EQ(colorantNames(CosArrayGet(space, 1)), c.wantColorants);
        // Compared byte for byte, without a tolerance: tints are moved here, not converted, so no
        // rounding can excuse a difference.
        EXPECT_EQ(lookupBytes(space), c.wantLookup);
        const fs::path file = e.dir / "none.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        if (c.asImage) {
            auto list = fptest::runProgram({"pdfimages", "-list", file.string()});
            ASSERT_EQ(list.exitCode, 0);
            // The columns are width 2, height 1, colour index, one component and 8 bits, so the
            // image still stores one index byte per pixel.
            EXPECT_TRUE(std::regex_search(list.out, std::regex("image +2 +1 +index +1 +8")))
                << list.out;
        }
        fptest::TempDir sep;
        const auto plates = platesAt(file, sep.path(), {{100, 100}});
        for (const auto& [plate, want] : c.plates) {
            ASSERT_TRUE(plates.count(plate)) << plate;
            EXPECT_NEAR(plates.at(plate)[0], want, 2.0 / 255) << plate;
        }
        // If Gold were painted through its alternate {0, 0.3, 1, 0}, Magenta and Yellow would show
        // ink here. For the case of Nones alone, where plates is empty, this is the one check of
        // what gets painted.
        for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"}) {
            if (plates.count(process)) {
                EXPECT_NEAR(plates.at(process)[0], 0, 1.0 / 255) << process;
            }
        }
    }
}
