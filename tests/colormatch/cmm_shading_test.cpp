// Shadings of process colorants (gathered into CMYK, read as gray from their black, converted
// in place beside spots) and shadings that paint no ink (painted again at tint 0 of a plate).
// Oracles: lcms2's transicc, qpdf/mutool/Ghostscript checks, Ghostscript's tiffsep plates.
#include <gtest/gtest.h>

#include <memory>

#include "color/colorant_map.h"
#include "color/s_color.h"
#include "colormatch/cmm_test_support.h"
#include "pdf/cos/pdf_shade.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// Takes a vector, so colours whose component count changes from one case to the next can go
// straight into C0 and C1. The array and its numbers are direct objects, held inside the
// dictionary that receives them.
CosObj numberArray(CosDoc d, const std::vector<double>& v) {
    CosObj a = CosNewArray(d, false, static_cast<ASTArraySize>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        CosArrayPut(a, static_cast<ASTArraySize>(i), CosNewDouble(d, false, v[i]));
    return a;
}

// An axial shading from c0 to c1 over x 0..100 in the given space.
CosObj axialShading(CosDoc d, CosObj space, const std::vector<double>& c0,
                    const std::vector<double>& c1) {
    // An exponential function with N 1 is a straight line: component k at t is C0[k] + t * (C1[k]
    // - C0[k]). From 0.2 to 0.8 the value at t 0.5 is 0.5. C0 and C1 must have as many entries as
    // the space has components.
    CosObj fn = dict(d);
    CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
    CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
    CosDictPutKeyString(fn, "C0", numberArray(d, c0));
    CosDictPutKeyString(fn, "C1", numberArray(d, c1));
    CosDictPutKeyString(fn, "N", integer(d, 1));
    CosObj sh = dict(d, true);
    CosDictPutKeyString(sh, "ShadingType", integer(d, 2));
    CosDictPutKeyString(sh, "ColorSpace", space);
    // The axis runs along x from 0 to 100, and with no Domain in the shading t goes from 0 to 1,
    // so t is x / 100. There is no Extend entry either, so nothing is painted before x 0 or past x
    // 100.
    CosDictPutKeyString(sh, "Coords", numbers(d, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    return sh;
}

// Evaluates the shading's colour function at t without rendering, so a test can compare exact
// numbers at the ends (t 0 and 1) or between them. It returns the first n components; n must not
// exceed PDFShade::kMaxComponents, the size of the buffer it copies from.
std::vector<double> colourAt(CosObj shading, double t, int n) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shading));
    EXPECT_TRUE(shade);
    // The output starts at zero, so a shading that can't be created gives zeros after the recorded
    // failure instead of stray memory. A test that expects zeros therefore still fails, through
    // the expectation above.
    double in[1] = {t}, out[PDFShade::kMaxComponents] = {};
    if (shade)
        shade->evalColor(in, out);
    return std::vector<double>(out, out + n);
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    // The sizes must match before the loop indexes both vectors. A fatal assertion in a helper
    // leaves just the helper, so the calling test goes on to its next check.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

} // namespace

// Runs an axial shading of process colorants through the engine for each row and compares the
// colours at both ends with the same values sent through transicc. Rows with an empty `through`
// check the opposite: the space and the colours must come out as they went in.
TEST(CMMShadings, ProcessColorantShadingsGoThroughTheProcessProfiles) {
    const std::string cmyk = gsProfile("ps_cmyk.icc"), gray = gsProfile("default_gray.icc");
    // The slots say which source profiles are set and `shadings` is the count the engine must
    // report. The colours c0 and c1 follow the order of `colorants`, while `through` is in C, M,
    // Y, K order.
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::vector<double> c0, c1;
        bool cmykSlot, graySlot, partCMM;
        int shadings;
        std::vector<std::string> result;
        // The source colour gathered as CMYK (or gray) for transicc, per end; empty: unchanged.
        std::vector<std::vector<double>> through;
        // Chooses the source profile given to transicc, gray or CMYK, and with it transicc's last
        // argument, which is true for the CMYK input.
        bool fromGray;
    };
    // In the first row Black 0.1, Cyan 0.2, Magenta 0.3, Yellow 0.4 must be gathered as CMYK {0.2,
    // 0.3, 0.4, 0.1}. With two colorants the absent inks count as 0, so Magenta 0.2 and Black 0.5
    // give {0, 0.2, 0, 0.5}. Black read as gray is inverted: tint 0.2 is gray 0.8, and tint 0.9 is
    // gray 0.1.
    const std::vector<Case> cases = {
        {"process DeviceN in another order",
         {"Black", "Cyan", "Magenta", "Yellow"},
         {0.1, 0.2, 0.3, 0.4},
         {0.9, 0.7, 0.1, 0.0},
         true, false, false, 1,
         {"DeviceCMYK"},
         {{0.2, 0.3, 0.4, 0.1}, {0.7, 0.1, 0.0, 0.9}},
         false},
        {"two process colorants under partCMM",
         {"Magenta", "Black"},
         {0.2, 0.5},
         {1.0, 0.1},
         true, false, true, 1,
         {"DeviceCMYK"},
         {{0, 0.2, 0, 0.5}, {0, 1.0, 0, 0.1}},
         false},
        {"two process colorants stay without partCMM",
         {"Magenta", "Black"},
         {0.2, 0.5},
         {1.0, 0.1},
         true, false, false, 0,
         {"Magenta", "Black"},
         {},
         false},
        {"process DeviceN stays without a CMYK profile",
         {"Cyan", "Magenta", "Yellow", "Black"},
         {0.1, 0.2, 0.3, 0.4},
         {0.9, 0.7, 0.1, 0.0},
         false, false, false, 0,
         {"Cyan", "Magenta", "Yellow", "Black"},
         {},
         false},
        {"black separation through the gray profile",
         {"Black"},
         {0.2},
         {0.9},
         false, true, false, 1,
         {"DeviceCMYK"},
         {{0.8}, {0.1}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new engine per row gives fresh settings, document and counters, so a profile set for
        // one row can't make the next one convert.
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.partCMM = c.partCMM;
        // Without this profile the CMYK rows have no source to convert from, which is what the row
        // that stays without a CMYK profile relies on.
        if (c.cmykSlot)
            e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        if (c.graySlot)
            e.para.setProfile(gray.c_str(), nullptr, CmmPara::kGrayGraphic,
                              CmmPara::ProfileCheck::None);
        // Gives each colorant full strength of its own ink as its CMYK alternate: Magenta becomes
        // {0, 1, 0, 0}.
        std::vector<std::array<double, 4>> defs;
        for (const char* n : c.colorants)
            defs.push_back({std::string(n) == "Cyan" ? 1.0 : 0, std::string(n) == "Magenta" ? 1.0 : 0,
                            std::string(n) == "Yellow" ? 1.0 : 0, std::string(n) == "Black" ? 1.0 : 0});
        CosObj space = spotSpace(d, c.colorants, defs);
        resourcesWith(e.doc, 0, "Shading", "Sh0", axialShading(d, space, c.c0, c.c1));
        setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
        // A fatal assertion here ends the whole test, so the remaining rows don't run; the trace
        // label tells which row stopped it.
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.shadings, c.shadings);
        // The shading is fetched again through the page's resources, because the run may put a new
        // object there and leave the one built above as it was.
        CosObj sh = resourceOf(e.doc, 0, "Shading", "Sh0");
        EXPECT_EQ(colorantNames(CosDictGetKeyString(sh, "ColorSpace")), c.result);
        // This key must not be left in the shading once the run is over, or it would end up in the
        // saved file.
        EXPECT_FALSE(pdfDictKnown(sh, "KRVSCMMDone"));
        // The index doubles as the function's parameter: entry 0 is checked at t 0 against c0's
        // conversion, entry 1 at t 1 against c1's.
        for (size_t end = 0; end < c.through.size(); ++end) {
            SCOPED_TRACE(end);
            const auto want = transicc(c.fromGray ? gray : cmyk, fogra(), 1, c.through[end],
                                       !c.fromGray);
            expectNear(colourAt(sh, double(end), 4), want, 0.01);
        }
        // Nothing was converted here, so the end colour must equal c1 far more tightly than the
        // 0.01 allowed for a conversion through profiles.
        if (c.through.empty())
            expectNear(colourAt(sh, 1, int(c.c1.size())), c.c1, 1e-4);
        const fs::path file = e.dir / "process.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// Mixes a spot with the four process inks in an order that isn't C, M, Y, K. The process values
// must be converted and put back in their own positions, while the spot's component and the order
// of the names stay as they were.
TEST(CMMShadings, ProcessValuesBesideSpotsConvertInPlace) {
    const std::string cmyk = gsProfile("ps_cmyk.icc");
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKGraphic, CmmPara::ProfileCheck::None);
    e.para.spotMap = false;
    // The positions set here decide the index juggling below: Yellow is 0, Gold 1, Cyan 2, Magenta
    // 3 and Black 4.
    CosObj space = spotSpace(d, {"Yellow", "Gold", "Cyan", "Magenta", "Black"},
                             {{0, 0, 1, 0}, {0, 0.3, 0.9, 0.1}, {1, 0, 0, 0}, {0, 1, 0, 0},
                              {0, 0, 0, 1}});
    const std::vector<double> c0 = {0.3, 0.25, 0.6, 0.1, 0.2}, c1 = {0.0, 1.0, 0.2, 0.8, 0.5};
    resourcesWith(e.doc, 0, "Shading", "Sh0", axialShading(d, space, c0, c1));
    setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_EQ(e.shadings, 1);
    CosObj sh = resourceOf(e.doc, 0, "Shading", "Sh0");
    EXPECT_EQ(colorantNames(CosDictGetKeyString(sh, "ColorSpace")),
              (std::vector<std::string>{"Yellow", "Gold", "Cyan", "Magenta", "Black"}));
    for (int end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        const auto& c = end ? c1 : c0;
        // Reorders the source to C, M, Y, K before the lookup. For c0 that is {0.6, 0.1, 0.3,
        // 0.2}, with Gold's 0.25 left out. The result is picked with the same indices 2, 3, 0, 4;
        // a different order on either side would compare one ink with another.
        const auto want = transicc(cmyk, fogra(), 1, {c[2], c[3], c[0], c[4]}, true);
        const auto got = colourAt(sh, end, 5);
        expectNear({got[2], got[3], got[0], got[4]}, want, 0.01);
        // The spot keeps its value and its plate.
        EXPECT_NEAR(got[1], c[1], 1.0 / 255);
    }
    const fs::path file = e.dir / "inplace.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// Covers shadings whose inks all vanish, either because the colorants are None or because the
// colorant map drops them. The engine must replace the space with one Separation and paint it at
// 0, which still erases what lies below unless overprint is on. Both the dictionaries and the
// rendered cyan plate are checked.
TEST(CMMShadings, ShadingsPaintingNoInkArePaintedAgainAtTintZero) {
    struct Case {
        const char* label;
        bool pattern;
        bool rgb;                     // an RGB shading (else all None)
        std::vector<const char*> map; // process inks the colorant map drops
        bool blackOvp;
        const char* ink;              // the plate painted at tint 0, null: unchanged
        bool overprint;               // the pattern overprints
        // Cyan plate under the shading, rendered; -1: not looked at (Ghostscript paints a
        // shading pattern without its own ExtGState).
        double cyanUnder;
    };
    // The replacement ink is Black until the map drops it; then it is Yellow, and with the four
    // process inks dropped it is All. The expected cyan of 0 means the 0.6 ground was knocked out,
    // although the plate painted is a different one.
    const Case cases[] = {
        {"all None resource", false, false, {}, false, "Black", false, 0},
        {"all None pattern", true, false, {}, false, "Black", false, 0},
        {"all None pattern, black overprint", true, false, {}, true, "Black", true, -1},
        {"black mapped: yellow plate", false, false, {"Black"}, false, "Yellow", false, 0},
        {"all process dropped: All", false, true, {"Cyan", "Magenta", "Yellow", "Black"}, false,
         "All", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        // Mapping an ink to None is how a row drops it. The map is left unset for rows that drop
        // nothing.
        if (!c.map.empty()) {
            ColorantMap map(4);
            for (const char* p : c.map)
                map.add(ColorantMapEntry(SColor(p, 0, 0, nullptr, -1),
                                         SColor("None", 0, 0, nullptr, -1), 1, nullptr, 0));
            e.para.colorantMap = map;
        }
        e.para.blackOvp = c.blackOvp;
        e.para.blackLimit = 100;
        // Both None colorants have an alternate without ink, so neither the space nor its
        // alternate has a mark to make.
        CosObj space = c.rgb ? name(d, "DeviceRGB")
                             : spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
        // The tints are deliberately not zero: at t 0.5 the None shading holds 0.6 and 0.65. The 0
        // expected later must therefore come from the engine and can't be left over from the
        // input.
        CosObj sh = c.rgb ? axialShading(d, space, {1, 0, 0}, {0, 0, 1})
                          : axialShading(d, space, {0.2, 0.3}, {1, 1});
        // Lays a 60 percent cyan ground under the shading, larger than the shading's square. Its
        // value on the cyan plate later tells a knockout (0) from an overprint (0.6).
        std::string content = "0.6 0 0 0 k 0 0 200 200 re f\n";
        if (c.pattern) {
            CosObj pattern = dict(d, true);
            CosDictPutKeyString(pattern, "PatternType", integer(d, 2));
            CosDictPutKeyString(pattern, "Shading", sh);
            resourcesWith(e.doc, 0, "Pattern", "P0", pattern);
            content += "/Pattern cs /P0 scn 0 0 100 100 re f\n";
        } else {
            resourcesWith(e.doc, 0, "Shading", "Sh0", sh);
            content += "q 0 0 100 100 re W n /Sh0 sh Q\n";
        }
        setContents(e.doc, 0, content);
        ASSERT_TRUE(e.run()) << messages(e.info);
        // A pattern holds its shading one level down, so the object to inspect is reached by a
        // different path in the two kinds of row. The pattern itself is kept as well, because its
        // overprint sits in its own ExtGState.
        CosObj painted = sh;
        CosObj pattern = CosNewNull();
        if (c.pattern) {
            pattern = resourceOf(e.doc, 0, "Pattern", "P0");
            painted = CosDictGetKeyString(pattern, "Shading");
        } else {
            painted = resourceOf(e.doc, 0, "Shading", "Sh0");
        }
        CosObj result = CosDictGetKeyString(painted, "ColorSpace");
        EXPECT_EQ(colorantNames(result), std::vector<std::string>{c.ink});
        // A Separation array holds its family name at index 0 and its colorant at index 1, so this
        // rules out a DeviceN with a single colorant.
        EXPECT_EQ(atomText(CosArrayGet(result, 0)), "Separation");
        EXPECT_NEAR(colourAt(painted, 0.5, 1)[0], 0, 1e-6);
        // Neither the shading on the page nor the object built by the test may carry this key
        // after the run.
        EXPECT_FALSE(pdfDictKnown(painted, "KRVS_OP"));
        EXPECT_FALSE(pdfDictKnown(sh, "KRVS_OP"));
        if (c.pattern) {
            CosObj gs = CosDictGetKeyString(pattern, "ExtGState");
            // True just when the pattern has an ExtGState dictionary whose OP is true. A missing
            // ExtGState or a missing OP counts as no overprint, so rows that knock out need
            // neither.
            EXPECT_EQ(CosObjGetType(gs) == CosDict && CosDictKnownKeyString(gs, "OP") &&
                          CosBooleanValue(CosDictGetKeyString(gs, "OP")),
                      c.overprint);
        }
        const fs::path file = e.dir / "noink.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Rendered: what lies below is knocked out, or kept under an overprinting pattern.
        const auto p = platesAt(file, e.dir.path(), {{25, 371}});
        // Checked first because at() throws when the plate is absent, which would hide the reason
        // for the failure.
        ASSERT_EQ(p.count("Cyan"), 1u);
        // A negative expectation skips the comparison; the others allow 2.5 steps of an 8-bit
        // plate.
        if (c.cyanUnder >= 0)
            EXPECT_NEAR(p.at("Cyan")[0], c.cyanUnder, 2.5 / 255);
    }
}

namespace {

// Builds an [/ICCBased stream] array from a profile on disk. The count n must match the profile's
// own colour space, 1 for gray and 3 for RGB, since it is written as N without looking at the
// bytes.
CosObj iccSpace(CosDoc d, const char* file, int n) {
    std::string bytes = fptest::readFile(file);
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, n));
    CosObj icc = CosNewArray(d, false, 2);
    CosArrayPut(icc, 0, name(d, "ICCBased"));
    CosArrayPut(icc, 1, stream(d, bytes, attrs));
    return icc;
}

} // namespace

// Under the ignore options an ICC-based space is read as the device space of its kind: its
// colours go through the set's profile for that kind, not the embedded one; a space that does
// not convert otherwise still gets the device space (one level down too).
TEST(CMMShadings, IgnoreOptionsReadICCSpacesAsDeviceSpaces) {
    // An RGB profile that differs from sRGB, so the first two rows expect different CMYK values
    // from the same source numbers. The file has to be present on the machine running the test.
    const char* adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    const std::string gray = gsProfile("default_gray.icc");
    struct Case {
        const char* label;
        bool ignoreRGB, ignoreGray;
        // A null here also selects the spot form of the test, which uses a Separation over ICC
        // gray instead of a bare ICC space.
        const char* through; // the profile the colours go through; null: not converted
        const char* result;  // the shading's and image's space, or their alternate
    };
    const Case cases[] = {
        {"embedded profile", false, false, adobe, "DeviceCMYK"},
        {"ignoreRGB", true, false, kSRGB, "DeviceCMYK"},
        {"ignoreGray, spot alternate", false, true, nullptr, "DeviceGray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.ignoreRGB = c.ignoreRGB;
        e.para.ignoreGray = c.ignoreGray;
        // Lists Gold as a named spot, so the last row keeps its ink and only the alternate below
        // it can change.
        e.para.spotMap = true;
        e.para.spotNames = {"Gold"};
        const bool spot = c.through == nullptr;
        CosObj space;
        if (spot) {
            // A kept spot over an ICC gray alternate.
            space = CosNewArray(d, false, 4);
            CosArrayPut(space, 0, name(d, "Separation"));
            CosArrayPut(space, 1, name(d, "Gold"));
            CosArrayPut(space, 2, iccSpace(d, gray.c_str(), 1));
            // The tint transform goes from gray 1 (white) at tint 0 down to gray 0.3 at tint 1.
            // Its one output fits the ICC gray alternate and DeviceGray alike, so the alternate
            // can be swapped without touching the function.
            CosObj fn = dict(d);
            CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
            CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
            CosDictPutKeyString(fn, "C0", numbers(d, {1}));
            CosDictPutKeyString(fn, "C1", numbers(d, {0.3}));
            CosDictPutKeyString(fn, "N", integer(d, 1));
            CosArrayPut(space, 3, fn);
        } else {
            space = iccSpace(d, adobe, 3);
        }
        const std::vector<double> c0 = spot ? std::vector<double>{0.2}
                                            : std::vector<double>{0.3, 0.8, 0.1};
        const std::vector<double> c1 = spot ? std::vector<double>{0.9}
                                            : std::vector<double>{0.9, 0.2, 0.6};
        resourcesWith(e.doc, 0, "Shading", "Sh0", axialShading(d, space, c0, c1));
        CosObj imageAttrs = dict(d);
        CosDictPutKeyString(imageAttrs, "Type", name(d, "XObject"));
        CosDictPutKeyString(imageAttrs, "Subtype", name(d, "Image"));
        CosDictPutKeyString(imageAttrs, "Width", integer(d, 1));
        CosDictPutKeyString(imageAttrs, "Height", integer(d, 1));
        CosDictPutKeyString(imageAttrs, "BitsPerComponent", integer(d, 8));
        CosDictPutKeyString(imageAttrs, "ColorSpace", space);
        // The pixel repeats c0 in 8 bits: 0x4d, 0xcc, 0x1a are 77, 204 and 26 of 255, about 0.30,
        // 0.80 and 0.10, and 0x33 is exactly 0.2. The image and the start of the shading thus test
        // nearly the same colour.
        const std::string pixel = spot ? std::string("\x33", 1) : std::string("\x4d\xcc\x1a", 3);
        CosObj image = stream(d, pixel, imageAttrs);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0,
                    "q 0 0 100 100 re W n /Sh0 sh Q q 100 0 0 100 200 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        // Both counts are 1 in the spot row too, so replacing just the alternate counts as
        // handling the object.
        EXPECT_EQ(e.shadings, 1);
        EXPECT_EQ(e.images, 1);
        CosObj sh = resourceOf(e.doc, 0, "Shading", "Sh0");
        CosObj im = resourceOf(e.doc, 0, "XObject", "Im0");
        for (CosObj made : {sh, im}) {
            CosObj result = CosDictGetKeyString(made, "ColorSpace");
            if (spot) {
                // The alternate can be read at index 2 only if the Separation array survived, so
                // its type is settled first.
                ASSERT_EQ(CosObjGetType(result), CosArray);
                EXPECT_EQ(atomText(CosArrayGet(result, 1)), "Gold");
                EXPECT_EQ(atomText(CosArrayGet(result, 2)), c.result);
            } else {
                EXPECT_EQ(atomText(result), c.result);
            }
        }
        // The sources keep their own spaces.
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(image, "ColorSpace"), space));
        if (!spot) {
            for (int end = 0; end < 2; ++end) {
                SCOPED_TRACE(end);
                expectNear(colourAt(sh, end, 4), transicc(c.through, fogra(), 1, end ? c1 : c0),
                           0.01);
            }
            const std::string samples = streamData(im);
            // One pixel of 8-bit CMYK is four bytes where the RGB source had three. The size must
            // hold before the loop reads four samples.
            ASSERT_EQ(samples.size(), 4u);
            const auto want = transicc(c.through, fogra(), 1,
                                       {0x4d / 255.0, 0xcc / 255.0, 0x1a / 255.0});
            // The bytes are read as unsigned, since a plain char may turn values above 127
            // negative. The tolerance is one 8-bit step plus 0.006 for differences between the two
            // conversions.
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(static_cast<unsigned char>(samples[k]) / 255.0, want[k],
                            1.0 / 255 + 0.006);
        } else {
            // A new alternate doesn't alter the tints, so the sample data must be byte for byte
            // the same.
            EXPECT_EQ(streamData(im), pixel);
        }
        const fs::path file = e.dir / "ignore.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// Patch meshes whose corners lie far apart in colour: converted corners blended bilinearly
// would leave the converted colours inside; the patches are split (exactly) before conversion
// and come out as tensor patches.
TEST(CMMShadings, LargePatchesAreSplitBeforeConversion) {
    // A full Coons record is 1 flag, 12 points and 4 colours, or 37 bytes; a full tensor record
    // has 16 points, or 45 bytes. The second tensor record has flag 1, so it takes four points and
    // two colours from the edge at x 128 of the patch before it. That leaves 12 points and 2
    // colours, 31 bytes.
    struct Case {
        const char* label;
        int type;
        // Each record: flag, then points (x, y in 0..255 of the page), then colours (r, g, b).
        std::vector<std::vector<int>> records;
    };
    const Case cases[] = {
        {"Coons patch with curved edges",
         6,
         {{0,   20, 20,  5,   92,  35,  163, 20,  235, 92,  250, 163, 235, 235, 235, 235, 163,
           250, 92,  235, 20,  163, 20,  92,  5,   255, 0,   0,   0,   255, 255, 255, 255, 0,
           0,   0,   255}}},
        {"tensor patches sharing an edge",
         7,
         {{0,   20,  20,  56,  20, 92,  20,  128, 20,  128, 92,  128, 163, 128, 235,
           92,  235, 56,  235, 20, 235, 20,  163, 20,  92,  56,  92,  92,  92,  92,
           163, 56,  163, 255, 0,  0,   0,   255, 255, 255, 255, 0,   0,   0,   255},
          {1,   164, 235, 199, 235, 235, 235, 235, 163, 235, 92,  235, 20,  199, 20,  164, 20,
           164, 92,  164, 163, 199, 163, 199, 92,  255, 0,   255, 0,   255, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        std::string data;
        // Flags, coordinates and components are 8 bits wide, so each number becomes one byte and
        // no record needs padding. Changing one of the widths below would break this packing.
        for (const auto& r : c.records)
            for (int v : r)
                data += static_cast<char>(v);
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "ShadingType", integer(d, c.type));
        CosDictPutKeyString(attrs, "ColorSpace", name(d, "DeviceRGB"));
        CosDictPutKeyString(attrs, "BitsPerCoordinate", integer(d, 8));
        CosDictPutKeyString(attrs, "BitsPerComponent", integer(d, 8));
        CosDictPutKeyString(attrs, "BitsPerFlag", integer(d, 8));
        // Maps the byte range onto a 612 by 792 page: x 20 lands at 20 / 255 * 612 = 48, and 255
        // reaches the far edge. The last three pairs leave the colours in 0..1.
        CosDictPutKeyString(attrs, "Decode", numbers(d, {0, 612, 0, 792, 0, 1, 0, 1, 0, 1}));
        resourcesWith(e.doc, 0, "Shading", "Sh0", stream(d, data, attrs));
        setContents(e.doc, 0, "/Sh0 sh\n");
        // Saved before the run, because the reference image is made from the unconverted RGB
        // patches and the run changes the document.
        const fs::path src = e.dir / "patch-src.pdf";
        e.doc.save(src);
        ASSERT_EQ(checkAll(src), "");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.shadings, 1);
        CosObj converted = resourceOf(e.doc, 0, "Shading", "Sh0");
        // Type 7 is expected for the Coons input as well. The wider coordinates leave room for
        // split points between the source's 8-bit steps: halfway from 20 to 5 is 12.5, which a
        // byte can't hold.
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(converted, "ShadingType")), 7);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(converted, "BitsPerCoordinate")), 32);
        EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
        const fs::path ours = e.dir / "patch.pdf";
        e.doc.save(ours);
        ASSERT_EQ(checkAll(ours), "");
        const fs::path rgb = e.dir / "src.tif", ref = e.dir / "ref.tif", our = e.dir / "our.tif";
        // The reference renders the RGB patches first and then converts each pixel, so it has no
        // error from blending converted corners. Our file goes the other way, converted first and
        // rendered straight to CMYK. Both use relative colorimetric intent (-t 1) and the same
        // output profile, so the difference left is mainly in the blending.
        ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", rgb.string(), src.string()}).exitCode, 0);
        ASSERT_EQ(fptest::runProgram(
                      {"tificc", "-i", kSRGB, "-o", fogra(), "-t", "1", rgb.string(), ref.string()})
                      .exitCode,
                  0);
        ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", our.string(), ours.string()}).exitCode, 0);
        const auto [mean, p99] = deltaE(fogra(), ref, our, rgb);
        std::printf("%s: against tificc mean %.3f p99 %.3f\n", c.label, mean, p99);
        // The mean bounds the overall error and p99 the worse areas, so a fault confined to a
        // small part of a patch can't disappear in the average.
        EXPECT_LE(mean, 1.0);
        EXPECT_LE(p99, 3.0);
    }
}

// The per-page plate flags of the run (cyan, magenta, yellow, black in use) hold the plates the
// page's shadings paint in the spaces they end in.
TEST(CMMShadings, PlateFlagsHoldWhatShadingsPaint) {
    // `plates` lists cyan, magenta, yellow and black, 1 for in use. The gray row shows that the
    // flags follow the result: with ovpGray set, the gray shading ends as black alone and the
    // other three stay 0.
    struct Case {
        const char* label;
        bool pattern;
        bool gray; // a DeviceGray shading painted as black, else an RGB one
        std::vector<uint8_t> plates;
    };
    const Case cases[] = {
        {"RGB shading", false, false, {1, 1, 1, 1}},
        {"RGB shading pattern", true, false, {1, 1, 1, 1}},
        {"gray shading as black", false, true, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.ovpGray = true;
        // The RGB shading runs from red to blue, and its converted colours are expected to need
        // all four plates.
        CosObj sh = c.gray ? axialShading(d, name(d, "DeviceGray"), {0.2}, {0.9})
                           : axialShading(d, name(d, "DeviceRGB"), {1, 0, 0}, {0, 0, 1});
        if (c.pattern) {
            CosObj pattern = dict(d, true);
            CosDictPutKeyString(pattern, "PatternType", integer(d, 2));
            CosDictPutKeyString(pattern, "Shading", sh);
            resourcesWith(e.doc, 0, "Pattern", "P0", pattern);
            setContents(e.doc, 0, "/Pattern cs /P0 scn 0 0 100 100 re f\n");
        } else {
            resourcesWith(e.doc, 0, "Shading", "Sh0", sh);
            setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
        }
        ASSERT_TRUE(e.run()) << messages(e.info);
        // The page under test is the first one, so its flags are the first four entries.
        EXPECT_EQ(std::vector<uint8_t>(e.flags.begin(), e.flags.begin() + 4), c.plates);
    }
}

// A shading on a page that holds one separated plate is converted only for a gray target (a
// plate page is gray content already).
TEST(CMMShadings, ShadingsOfSeparatedPagesConvertOnlyToGray) {
    // The expected count is 2 for the gray target because the page holds one shading as a resource
    // and another inside a pattern. With the CMYK target both must keep DeviceRGB.
    struct Case {
        const char* label;
        bool grayTarget;
        int shadings;
        const char* result;
    };
    const Case cases[] = {{"CMYK target", false, 0, "DeviceRGB"},
                          {"gray target", true, 2, "DeviceGray"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (c.grayTarget)
            e.para.setProfile(gsProfile("default_gray.icc").c_str(), nullptr, CmmPara::kOutput,
                              CmmPara::ProfileCheck::None);
        // Marks the page as holding the cyan plate alone; the rest of the page is ordinary RGB, so
        // this entry is what stops the CMYK conversion.
        CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, "Cyan"));
        resourcesWith(e.doc, 0, "Shading", "Sh0",
                      axialShading(d, name(d, "DeviceRGB"), {1, 0, 0}, {0, 0, 1}));
        CosObj pattern = dict(d, true);
        CosDictPutKeyString(pattern, "PatternType", integer(d, 2));
        CosDictPutKeyString(pattern, "Shading",
                            axialShading(d, name(d, "DeviceRGB"), {0, 1, 0}, {1, 1, 0}));
        resourcesWith(e.doc, 0, "Pattern", "P0", pattern);
        // The pattern fills a square above the first shading, so both are in use on the page and
        // both come before the engine.
        setContents(e.doc, 0,
                    "q 0 0 100 100 re W n /Sh0 sh Q /Pattern cs /P0 scn 0 100 100 100 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.shadings, c.shadings);
        CosObj sh = resourceOf(e.doc, 0, "Shading", "Sh0");
        CosObj inPattern = CosDictGetKeyString(resourceOf(e.doc, 0, "Pattern", "P0"), "Shading");
        EXPECT_EQ(atomText(CosDictGetKeyString(sh, "ColorSpace")), c.result);
        EXPECT_EQ(atomText(CosDictGetKeyString(inPattern, "ColorSpace")), c.result);
        const fs::path file = e.dir / "plate.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A DeviceN result paints with its real colorants only: None colorants leave the space and
// every colour, whether the shading converts or not; repeated colorants are merged (the
// largest value) by the split of such spaces before.
TEST(CMMShadings, DeviceNResultsDropColorantsThatPaintNothing) {
    const std::string cmyk = gsProfile("ps_cmyk.icc");
    // `c0` and `c1` match `colorants`, None included, while `spots0` and `spots1` match `result`
    // after any process inks. In the repeated row Gold has 0.2 and 0.9 at the start, so the merged
    // value is 0.9; at the end 0.3 and 0.95 give 0.95.
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::vector<double> c0, c1;
        bool cmykSlot;
        std::vector<std::string> result;
        bool processInPlace; // the first four are C, M, Y, K converted in place
        // The result's values of the other colorants at either end.
        std::vector<double> spots0, spots1;
    };
    const std::vector<Case> cases = {
        {"None among spots",
         {"Gold", "None", "Silver"},
         {0.2, 0.5, 0.4},
         {0.8, 0.1, 0.7},
         false,
         {"Gold", "Silver"},
         false,
         {0.2, 0.4},
         {0.8, 0.7}},
        {"one spot beside None",
         {"None", "Gold"},
         {0.6, 0.3},
         {0.2, 0.9},
         false,
         {"Gold"},
         false,
         {0.3},
         {0.9}},
        {"a repeated spot beside None",
         {"Gold", "None", "Gold"},
         {0.2, 0.5, 0.9},
         {0.3, 0.1, 0.95},
         false,
         {"Gold"},
         false,
         {0.9},
         {0.95}},
        {"process values in place beside None",
         {"Cyan", "Magenta", "Yellow", "Black", "None", "Gold"},
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         {0.9, 0.7, 0.1, 0.0, 0.2, 0.25},
         true,
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         true,
         {0.6},
         {0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (c.cmykSlot)
            e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        std::vector<std::array<double, 4>> defs;
        for (const char* n : c.colorants) {
            const std::string s(n);
            // Gold gets the alternate {0, 0.3, 1, 0.1}, and None and Silver get {0.2, 0.3, 0,
            // 0.1}. None thus has an alternate with ink, which must not show up in the result.
            defs.push_back({s == "Cyan"   ? 1.0
                            : s == "Gold" ? 0.0
                                          : 0.2,
                            s == "Magenta" ? 1.0 : 0.3, s == "Yellow" || s == "Gold" ? 1.0 : 0,
                            s == "Black" ? 1.0 : 0.1});
        }
        CosObj space = spotSpace(d, c.colorants, defs);
        CosObj source = axialShading(d, space, c.c0, c.c1);
        resourcesWith(e.doc, 0, "Shading", "Sh0", source);
        setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        // The count is 1 even in the rows without a CMYK profile: dropping a colorant rewrites the
        // shading although no colour is converted.
        EXPECT_EQ(e.shadings, 1);
        CosObj sh = resourceOf(e.doc, 0, "Shading", "Sh0");
        CosObj result = CosDictGetKeyString(sh, "ColorSpace");
        ASSERT_EQ(CosObjGetType(result), CosArray);
        // A single remaining colorant must come out as a Separation, and two or more as a DeviceN.
        EXPECT_EQ(atomText(CosArrayGet(result, 0)),
                  c.result.size() == 1 ? "Separation" : "DeviceN");
        EXPECT_EQ(colorantNames(result), c.result);
        // The source keeps its space.
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(source, "ColorSpace"), space));
        // Skips the four process values when they lead the result, so index k in the result
        // matches index k - 4 in the spot lists. Otherwise the spots start at 0.
        const size_t first = c.processInPlace ? 4 : 0;
        for (int end = 0; end < 2; ++end) {
            SCOPED_TRACE(end);
            const auto& in = end ? c.c1 : c.c0;
            const auto& spots = end ? c.spots1 : c.spots0;
            const auto got = colourAt(sh, end, int(c.result.size()));
            if (c.processInPlace)
                expectNear({got[0], got[1], got[2], got[3]},
                           transicc(cmyk, fogra(), 1, {in[0], in[1], in[2], in[3]}, true), 0.01);
            for (size_t k = first; k < c.result.size(); ++k)
                EXPECT_NEAR(got[k], spots[k - first], 1.0 / 255) << k;
        }
        const fs::path file = e.dir / "dropped.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Rendered: the spots keep their plates at the shading's middle colour.
        const auto p = platesAt(file, e.dir.path(), {{25, 371}});
        for (size_t k = first; k < c.result.size(); ++k) {
            const std::string& plate = c.result[k];
            ASSERT_EQ(p.count(plate), 1u) << plate;
            // The plate is compared with the mean of the two ends, 0.5 for Gold going from 0.2 to
            // 0.8. This holds for the merged Gold too: its second entry is the larger at both
            // ends, so the maximum is still a straight line, with 0.925 in the middle.
            EXPECT_NEAR(p.at(plate)[0], (c.spots0[k - first] + c.spots1[k - first]) / 2, 0.03)
                << plate;
        }
    }
}

// A shading that paints no ink: under the state's overprint it leaves the content; when the
// black rule forces its overprint it is painted at tint 0 of a plate, overprinting what lies
// below; otherwise at tint 0, knocking out.
TEST(CMMShadings, ShadingsPaintingNoInkTakeTheirOwnOverprint) {
    // `before` is content placed between the ground and the shading, `painted` says whether the sh
    // operator must survive, and `cyanUnder` is what the 0.6 ground should show afterwards.
    struct Case {
        const char* label;
        const char* before;
        bool blackOvp;
        bool painted;
        double cyanUnder;
    };
    const Case cases[] = {
        {"knocking out", "", false, true, 0},
        {"under the state's overprint", "/GS0 gs", false, false, 0.6},
        {"overprint forced by the black rule", "", true, true, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = c.blackOvp;
        e.para.blackLimit = 100;
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
        // Lower-case op sets overprint for painting other than strokes, which covers sh. The
        // resource is present in each row, but takes effect just where the content selects it.
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        CosObj space = spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
        resourcesWith(e.doc, 0, "Shading", "Sh0", axialShading(d, space, {0.2, 0.3}, {1, 1}));
        // The ground is filled before the state is set, so overprint applies to the shading and
        // not to the ground.
        setContents(e.doc, 0,
                    std::string("0.6 0 0 0 k 0 0 200 200 re f ") + c.before +
                        " q 0 0 100 100 re W n /Sh0 sh Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string text = contentText(e.doc.page(0));
        // The two rows that keep 0.6 cyan get there differently: under the state's overprint the
        // operator is gone from the content, while with the forced overprint it is still there and
        // paints Black at 0. The plate alone couldn't tell them apart.
        EXPECT_EQ(text.find("/Sh0 sh") != std::string::npos, c.painted) << text;
        CosObj sh = resourceOf(e.doc, 0, "Shading", "Sh0");
        EXPECT_FALSE(CosDictKnownKeyString(sh, "KRVS_OP"));
        // The replacement space is expected just where the shading is still painted; the row whose
        // operator was removed makes no claim about its resource.
        if (c.painted)
            EXPECT_EQ(colorantNames(CosDictGetKeyString(sh, "ColorSpace")),
                      std::vector<std::string>{"Black"});
        const fs::path file = e.dir / "overprint.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = platesAt(file, e.dir.path(), {{25, 371}});
        ASSERT_EQ(p.count("Cyan"), 1u);
        EXPECT_NEAR(p.at("Cyan")[0], c.cyanUnder, 2.5 / 255);
    }
}
