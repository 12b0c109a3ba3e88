// The process colour walker's plate flags against Ghostscript's plates, its edge cases, and
// image coverage against the largest ink sum of the plates.
#include "pdf/content/cmyk_parse.h"

#include <gtest/gtest.h>

#include "pdf/content/image_coverage.h"
#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// CS0: Separation Spot1; CS1: DeviceN [Spot1 Spot2]; GS0: op true, OPM 1; GS1: op true, OPM 0.
void addResources(ContentPage& page) {
    CosDoc doc = page.cos();
    CosObj sep = CosNewArray(doc, false, 4);
    CosArrayInsert(sep, 0, costest::name(doc, "Separation"));
    CosArrayInsert(sep, 1, costest::name(doc, "Spot1"));
    CosArrayInsert(sep, 2, costest::name(doc, "DeviceCMYK"));
    CosArrayInsert(sep, 3, contenttest::exponentialFunction(doc, {0, 0, 0, 0}, {0, 1, 0, 0}));
    CosDictPutKeyString(page.category("ColorSpace"), "CS0", sep);
    CosObj names = CosNewArray(doc, false, 2);
    CosArrayInsert(names, 0, costest::name(doc, "Spot1"));
    CosArrayInsert(names, 1, costest::name(doc, "Spot2"));
    CosObj calc = costest::stream(doc, "{pop pop 0 0 0 1}", [&] {
        CosObj d = CosNewDict(doc, false, 3);
        CosDictPutKeyString(d, "FunctionType", costest::integer(doc, 4));
        CosDictPutKeyString(d, "Domain", costest::numbers(doc, {0, 1, 0, 1}));
        CosDictPutKeyString(d, "Range", costest::numbers(doc, {0, 1, 0, 1, 0, 1, 0, 1}));
        return d;
    }());
    CosObj devn = CosNewArray(doc, false, 4);
    CosArrayInsert(devn, 0, costest::name(doc, "DeviceN"));
    CosArrayInsert(devn, 1, names);
    CosArrayInsert(devn, 2, costest::name(doc, "DeviceCMYK"));
    CosArrayInsert(devn, 3, calc);
    CosDictPutKeyString(page.category("ColorSpace"), "CS1", devn);
    for (int opm : {1, 0}) {
        CosObj gs = CosNewDict(doc, false, 3);
        CosDictPutKeyString(gs, "op", CosNewBoolean(doc, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(doc, false, true));
        CosDictPutKeyString(gs, "OPM", costest::integer(doc, opm));
        CosDictPutKeyString(page.category("ExtGState"), opm ? "GS0" : "GS1", gs);
    }
}

struct Flags {
    bool c, m, y, k, spot1, white, on, off, ok;
};

Flags walk(ContentPage& page, bool knockout) {
    const ASAtom watched[1] = {ASAtomFromString("Spot1")};
    CMYKParse walker(watched, 1, knockout);
    walker.watchOverprint = true;
    EXPECT_TRUE(walker.setPage(page.page()));
    Flags f{};
    f.ok = walker.parseContents(page.contents());
    if (!f.ok)
        ADD_FAILURE() << walker.errorCode() << " " << walker.errorText();
    f.c = walker.usesCyan;
    f.m = walker.usesMagenta;
    f.y = walker.usesYellow;
    f.k = walker.usesBlack;
    f.spot1 = walker.watchedFound[0];
    f.white = walker.whitePaint;
    f.on = walker.overprintOn;
    f.off = walker.overprintOff;
    walker.reset();
    return f;
}

std::string text(const Flags& f) {
    std::string s;
    for (auto [on, c] : {std::pair{f.c, 'C'},
                         {f.m, 'M'},
                         {f.y, 'Y'},
                         {f.k, 'K'},
                         {f.spot1, 'S'},
                         {f.white, 'W'},
                         {f.on, '+'},
                         {f.off, '-'}})
        if (on)
            s += c;
    return s;
}

} // namespace

TEST(CMYKParse, FlagsOfSmallPages) {
    struct Case {
        const char* name;
        const char* content;
        bool knockout;
        const char* flags; // C M Y K, S(pot1), W(hite), + overprint on, - overprint off
    };
    const Case cases[] = {
        {"white gray", "1 g 0 0 10 10 re f", false, "W-"},
        {"white gray, knockout", "1 g 0 0 10 10 re f", true, "CMYKW-"},
        {"black overprinted, OPM 1", "/GS0 gs 0 0 0 1 k 0 0 10 10 re f", true, "K+"},
        {"black overprinted, OPM 0", "/GS1 gs 0 0 0 1 k 0 0 10 10 re f", true, "CMYK+"},
        {"spot at tint 0", "/CS0 cs 0 scn 0 0 10 10 re f", false, "W-"},
        {"spot in a DeviceN with another ink", "/CS1 cs 0 1 scn 0 0 10 10 re f", false, "S-"},
        {"stroked text", "BT /F1 12 Tf 1 Tr 0 0.5 0 0 K (a) Tj ET", false, "M-"},
        {"RGB red", "1 0 0 rg 0 0 10 10 re f", false, "CMYK-"},
        // The same form under another inherited colour paints another plate.
        {"form under two colours", "0 0 0 1 k /Fm0 Do 1 0 0 0 k /Fm0 Do", false, "CK-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        addResources(page);
        page.addHelvetica("F1");
        page.addForm("Fm0", "0 0 10 10 re f");
        const Flags f = walk(page, c.knockout);
        EXPECT_TRUE(f.ok);
        EXPECT_EQ(text(f), c.flags);
    }
}

TEST(CMYKParse, EarlyStopIsNoErrorButARealErrorStays) {
    const ASAtom none[1] = {ASAtomNull};
    {
        // Everything is known after the first paint: the bad operator after it is never read.
        ContentPage page("1 1 1 1 k 0 0 10 10 re f 1 2 3 bad");
        CMYKParse walker(none, 0, false);
        ASSERT_TRUE(walker.setPage(page.page()));
        EXPECT_TRUE(walker.parseContents(page.contents()));
        EXPECT_EQ(walker.errorCode(), 0);
    }
    {
        ContentPage page("1 0 0 0 k 0 0 10 10 re f 1 2 (3) 4 k 0 0 0 1 k 0 0 5 5 re f");
        CMYKParse walker(none, 0, false);
        ASSERT_TRUE(walker.setPage(page.page()));
        EXPECT_FALSE(walker.parseContents(page.contents()));
        EXPECT_NE(walker.errorCode(), 0);
    }
}

// The process flags agree with which tiffsep plates hold ink.
TEST(CMYKParse, PlateFlagsAgreeWithGhostscript) {
    const char* pages[] = {
        "0.5 0 0.3 0 k 10 10 100 100 re f",
        "0.4 g 10 10 100 100 re f 0 0.2 0 0 K 5 w 200 200 50 50 re S",
        "BT /F1 40 Tf 0 0 1 0 k 50 50 Td (Ink) Tj ET /CS0 cs 0.5 scn 300 300 50 50 re f",
        "q 100 0 0 100 10 10 cm /Im0 Do Q",
    };
    for (const char* content : pages) {
        SCOPED_TRACE(content);
        ContentPage page(content);
        addResources(page);
        page.addHelvetica("F1");
        page.addGrayImage("Im0", 2, 2, "\x10\x80\xc0\xff");
        fptest::TempDir dir;
        page.save(dir / "p.pdf");
        const auto plates = contenttest::inkPlates(dir / "p.pdf", 1, dir / "plates");
        auto inked = [&](const char* ink) {
            auto it = plates.find(ink);
            return it != plates.end() &&
                   *std::max_element(it->second.begin(), it->second.end()) > 0;
        };
        const Flags f = walk(page, false);
        EXPECT_EQ(f.c, inked("Cyan"));
        EXPECT_EQ(f.m, inked("Magenta"));
        EXPECT_EQ(f.y, inked("Yellow"));
        EXPECT_EQ(f.k, inked("Black"));
        EXPECT_EQ(f.spot1, inked("Spot1"));
    }
}

TEST(ImageCoverage, MeasuresTheLargestInkSum) {
    struct Case {
        const char* name;
        const char* space; // DeviceCMYK, DeviceGray, CyanNone, Lab, IndexedCMYK
        int width, bits;
        std::string data;
        const char* decode; // "" for none
        double threshold;
        double coverage;
        int counted;
    };
    const Case cases[] = {
        {"CMYK full pixel", "DeviceCMYK", 2, 8, std::string("\xff\xff\xff\xff\x10\x00\x00\x00", 8),
         "", 3.0, 4.0, 1},
        {"gray darkest 0", "DeviceGray", 3, 8, std::string("\xff\x00\x80", 3), "", 0, 1.0, 3},
        {"gray white", "DeviceGray", 2, 8, std::string("\xff\xff", 2), "", 0.5, 0.0, 0},
        {"Cyan and None", "CyanNone", 1, 8, std::string("\x80\xff", 2), "", 0, 128 / 255.0, 1},
        {"1-bit inverted", "DeviceGray", 8, 1, std::string("\x01", 1), "1 0", 0, 1.0, 8},
        {"Lab", "Lab", 1, 8, std::string("\x00\x80\x80", 3), "", 0, 0.0, 0},
        {"4-bit Indexed CMYK", "IndexedCMYK", 2, 4, std::string("\x01", 1), "", 0, 2.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        costest::TestDoc doc;
        CosDoc cd = doc.cos();
        PDFCSpace space;
        const std::string kind = c.space;
        if (kind == "DeviceCMYK") {
            space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        } else if (kind == "DeviceGray") {
            space.setDeviceSpace(PDFCSpace::kDeviceGray);
        } else if (kind == "CyanNone") {
            CosObj names = CosNewArray(cd, false, 2);
            CosArrayInsert(names, 0, costest::name(cd, "Cyan"));
            CosArrayInsert(names, 1, costest::name(cd, "None"));
            CosObj a = CosNewArray(cd, false, 4);
            CosArrayInsert(a, 0, costest::name(cd, "DeviceN"));
            CosArrayInsert(a, 1, names);
            CosArrayInsert(a, 2, costest::name(cd, "DeviceCMYK"));
            CosArrayInsert(a, 3, CosNewNull());
            space.read(ASAtomNull, a);
        } else if (kind == "Lab") {
            CosObj d = CosNewDict(cd, false, 1);
            CosDictPutKeyString(d, "WhitePoint", costest::numbers(cd, {0.9642, 1, 0.8249}));
            CosObj a = CosNewArray(cd, false, 2);
            CosArrayInsert(a, 0, costest::name(cd, "Lab"));
            CosArrayInsert(a, 1, d);
            space.read(ASAtomNull, a);
        } else {
            // Entry 0 empty, entry 1 C and K full.
            CosObj a = CosNewArray(cd, false, 4);
            CosArrayInsert(a, 0, costest::name(cd, "Indexed"));
            CosArrayInsert(a, 1, costest::name(cd, "DeviceCMYK"));
            CosArrayInsert(a, 2, costest::integer(cd, 1));
            CosArrayInsert(a, 3, CosNewString(cd, false, "\x00\x00\x00\x00\xff\x00\x00\xff", 8));
            space.read(ASAtomNull, a);
        }
        ImageAttrs attrs;
        pdfInitImageAttrs(&attrs);
        attrs.width = c.width;
        attrs.height = 1;
        attrs.bits = c.bits;
        attrs.length = static_cast<ASUns32>(c.data.size());
        if (*c.decode) {
            attrs.hasDecode = true;
            attrs.decode[0] = std::string(c.decode) == "1 0" ? 65536 : 0;
            attrs.decode[1] = std::string(c.decode) == "1 0" ? 0 : 65536;
        }
        ImageCoverage coverage(attrs, space, reinterpret_cast<const unsigned char*>(c.data.data()));
        ASInt32 counted = -1;
        EXPECT_NEAR(coverage.measure(c.threshold, &counted), c.coverage, 1e-9);
        EXPECT_EQ(counted, c.counted);
    }
}

// An image XObject's coverage equals the largest per-pixel ink sum of Ghostscript's plates
// rendered at the image's own resolution.
TEST(ImageCoverage, AgreesWithTheLargestPlateSum) {
    ContentPage page("q 8 0 0 8 100 100 cm /Im0 Do Q");
    CosDoc doc = page.cos();
    std::string samples;
    for (int i = 0; i < 64; ++i) {
        const unsigned char px[4] = {
            static_cast<unsigned char>(i * 4), static_cast<unsigned char>(255 - i * 3),
            static_cast<unsigned char>(i * 2), static_cast<unsigned char>((i * 37) % 256)};
        samples.append(reinterpret_cast<const char*>(px), 4);
    }
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "Height", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "ColorSpace", costest::name(doc, "DeviceCMYK"));
    CosObj image = costest::stream(doc, samples, attrs);
    CosDictPutKeyString(page.category("XObject"), "Im0", image);
    fptest::TempDir dir;
    page.save(dir / "p.pdf");
    const auto plates = contenttest::inkPlates(dir / "p.pdf", 1, dir / "plates", 72);
    int largest = 0;
    const size_t pixels = plates.at("Cyan").size();
    for (size_t i = 0; i < pixels; ++i) {
        int sum = 0;
        for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"})
            sum += plates.at(ink)[i];
        largest = std::max(largest, sum);
    }
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    ASSERT_TRUE(
        pdfReadImageAttrs(image, page.resources(), page.resources(), ImageDict::XObject, &a));
    PDFCSpace space(PDFCSpace::kDeviceCMYK);
    ImageCoverage coverage(a, space, ASAtomFromString("Im0"), image);
    EXPECT_NEAR(coverage.measure(0, nullptr), largest / 255.0, 4.0 / 255);
}
