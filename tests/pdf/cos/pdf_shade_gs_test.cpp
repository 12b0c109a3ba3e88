// Shadings judged by Ghostscript: the area colours of function-based, axial and radial shadings
// against the mean of Ghostscript's gray rendering over the same rectangle, and the plates
// (tiffsep) of converted, extracted and reduced copies against the plates of the source that
// the colour mapping predicts.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/gray_probe.h"
#include "pdf/cos/support/image_pages.h"
#include "pdf/cos/support/shade_support.h"
#include "support/test_support.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// Serves both as the page size in points and as the size of the gray rendering in pixels, so one
// pixel covers one point. meanOver relies on this.
constexpr int kSide = 100;

// Used for Extend: the first value continues the colour before the start, the second beyond the
// end.
CosObj bools(CosDoc c, bool a, bool b) {
    CosObj e = CosNewArray(c, false, 2);
    CosArrayPut(e, 0, CosNewBoolean(c, false, a));
    CosArrayPut(e, 1, CosNewBoolean(c, false, b));
    return e;
}

// Page 0 becomes kSide x kSide points painted by the shading.
void shadingPage(TestDoc& d, CosObj shading) {
    CosDoc c = d.cos();
    CosObj page = d.page(0);
    CosDictPutKeyString(page, "MediaBox", numbers(c, {0, 0, kSide, kSide}));
    CosObj shadings = dict(c);
    CosDictPutKeyString(shadings, "Sh0", shading);
    CosObj res = dict(c);
    CosDictPutKeyString(res, "Shading", shadings);
    // Replaces the page's whole Resources. On a reopened document this takes the earlier shading
    // off the page, so that only the new one is painted.
    CosDictPutKeyString(page, "Resources", res);
    // The sh operator fills the current clip, and with no clip set that is the whole page.
    CosDictPutKeyString(page, "Contents", stream(c, "/Sh0 sh\n", dict(c)));
}

// Mean gray (0..1) of the pixels whose centres lie inside the rectangle (default space).
double meanOver(const std::vector<int>& px, double x0, double y0, double x1, double y1) {
    double sum = 0;
    int n = 0;
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col) {
            // Image rows run downwards and PDF y upwards: row 0 has its centre at y = 99.5 and row
            // 99 at y = 0.5.
            const double x = col + 0.5, y = kSide - (row + 0.5);
            if (x > x0 && x < x1 && y > y0 && y < y1) {
                sum += px[static_cast<size_t>(row) * kSide + col];
                ++n;
            }
        }
    // A rectangle without a pixel centre gives -1, which no real mean can equal, so an empty
    // sample cannot pass for a match.
    return n ? sum / n / 255 : -1;
}

} // namespace

TEST(PDFShadeGhostscript, AreaColoursOfTypes1To3MatchTheRenderedMean) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    struct Case {
        const char* what;
        int type;
        // The area colour samples the rectangle: an 11 x 11 grid (type 1); 11 values of t
        // spread evenly whatever share of the rectangle lies beyond the axis ends (type 2); 11
        // rings, each with the colour of its outer circle (type 3). Worst seen: 0.004, 0.026
        // and 0.105 (the 45 x 5 strip).
        double tolerance;
    } cases[] = {{"function-based (3x + y) / 4", 1, 0.01},
                 {"axial 0.1 to 0.9, extended", 2, 0.03},
                 {"radial from the centre, extended", 3, 0.11}};
    // A square well inside, the whole page, a block reaching past the axis end at x = 90, and a
    // thin strip of 45 x 5 points.
    const double rects[][4] = {
        {20, 10, 60, 50}, {0, 0, 100, 100}, {70, 60, 95, 90}, {5, 40, 50, 45}};
    fptest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path file = dir / ("type" + std::to_string(k.type) + ".pdf");
        TestDoc d;
        CosDoc c = d.cos();
        CosObj s = CosNewDict(c, true, 6);
        CosDictPutKeyString(s, "ShadingType", integer(c, k.type));
        CosDictPutKeyString(s, "ColorSpace", name(c, "DeviceGray"));
        if (k.type == 1) {
            // (3x + y) / 4 over the unit square, scaled onto the page by the matrix.
            CosObj fd = CosNewDict(c, false, 3);
            CosDictPutKeyString(fd, "FunctionType", integer(c, 4));
            CosDictPutKeyString(fd, "Domain", numbers(c, {0, 1, 0, 1}));
            CosDictPutKeyString(fd, "Range", numbers(c, {0, 1}));
            // The stack starts as x y; exch brings x to the top, so the program computes y + 3x
            // and divides by 4. For the rectangle from (20, 10) to (60, 50) the centre (0.4, 0.3)
            // gives 0.375, which is also the mean, because the function is linear.
            CosDictPutKeyString(s, "Function", stream(c, "{exch 3 mul add 4 div}", fd));
            CosDictPutKeyString(s, "Domain", numbers(c, {0, 1, 0, 1}));
            CosDictPutKeyString(s, "Matrix", numbers(c, {kSide, 0, 0, kSide, 0, 0}));
        } else {
            CosDictPutKeyString(s, "Function", expFunc(c, {0.1}, {0.9}));
            CosDictPutKeyString(s, "Coords",
                                k.type == 2 ? numbers(c, {10, 0, 90, 0})
                                            : numbers(c, {50, 50, 0, 50, 50, 50}));
            // Needed because the rectangles reach outside the shading proper: x below 10 or above
            // 90 on the axis, and the page corners beyond radius 50. Without it those pixels would
            // stay unpainted.
            CosDictPutKeyString(s, "Extend", bools(c, true, true));
        }
        shadingPage(d, s);
        d.save(file);
        ASSERT_EQ(qpdfCheck(file), "");
        const std::vector<int> px = renderGray(file, kSide, kSide);
        ASSERT_EQ(px.size(), size_t(kSide) * kSide);
        // The shading is taken from the saved file, so the library and Ghostscript judge the same
        // stored object.
        TestDoc back(file);
        CosObj saved = CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(back.page(0), "Resources"), "Shading"), "Sh0");
        std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, saved));
        ASSERT_TRUE(shade && shade->isValid());
        for (const auto& r : rects) {
            SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3]);
            double color[32] = {};
            // The call gets local copies while the mean uses r, so both work on the same rectangle
            // even if the call changes its arguments.
            double x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
            ASSERT_TRUE(shade->getAreaColor(color, x0, y0, x1, y1));
            EXPECT_NEAR(color[0], meanOver(px, r[0], r[1], r[2], r[3]), k.tolerance);
        }
    }
}

namespace {

// Spot1 and Magenta mapped onto Black and Magenta of DeviceCMYK (in and out may be one array).
void spotToBlack(const double* in, double* out, ASInt32) {
    // Both inputs are saved first: with a shared array, out[0] = 0 would wipe the spot value
    // before it reached out[3].
    const double spot = in[0], magenta = in[1];
    out[0] = 0;
    out[1] = magenta;
    out[2] = 0;
    out[3] = spot;
}

// The shadings of the plate test, all over DeviceN [Spot1 Magenta].
CosObj twoInkShading(CosDoc c, int type) {
    CosObj space = deviceNSpace(c, {"Spot1", "Magenta"});
    if (type == 1) {
        // A sampled function of two inputs over the unit square, scaled onto the page: the
        // corners (0,0), (1,0), (0,1), (1,1) in the order the samples are stored.
        const std::string samples = {'\xff', '\x00', '\x00', '\xff',
                                     '\x80', '\x40', '\xc8', '\xc8'};
        CosObj fd = CosNewDict(c, false, 6);
        CosDictPutKeyString(fd, "FunctionType", integer(c, 0));
        CosDictPutKeyString(fd, "Domain", numbers(c, {0, 1, 0, 1}));
        CosDictPutKeyString(fd, "Range", numbers(c, {0, 1, 0, 1}));
        // Two samples in each direction with two 8-bit outputs need 2 * 2 * 2 = 8 bytes, the
        // length of samples. The first input varies fastest.
        CosDictPutKeyString(fd, "Size", numbers(c, {2, 2}));
        CosDictPutKeyString(fd, "BitsPerSample", integer(c, 8));
        CosObj s = CosNewDict(c, true, 6);
        CosDictPutKeyString(s, "ShadingType", integer(c, 1));
        CosDictPutKeyString(s, "ColorSpace", space);
        CosDictPutKeyString(s, "Domain", numbers(c, {0, 1, 0, 1}));
        CosDictPutKeyString(s, "Matrix", numbers(c, {kSide, 0, 0, kSide, 0, 0}));
        CosDictPutKeyString(s, "Function", stream(c, samples, fd));
        return s;
    }
    if (type == 2 || type == 3) {
        CosObj s = CosNewDict(c, true, 6);
        CosDictPutKeyString(s, "ShadingType", integer(c, type));
        CosDictPutKeyString(s, "ColorSpace", space);
        // The inks start and end at different values, so a copy that swapped them would show on
        // the plates.
        CosDictPutKeyString(s, "Function", expFunc(c, {0, 0.2}, {1, 0.9}));
        // The diagonal axis spans the page exactly. The radial circles have different centres, and
        // the page corners lie about 71 points from (50, 50), beyond the outer radius of 60, so
        // they depend on Extend.
        CosDictPutKeyString(s, "Coords",
                            type == 2 ? numbers(c, {0, 0, 100, 100})
                                      : numbers(c, {40, 60, 5, 50, 50, 60}));
        CosDictPutKeyString(s, "Extend", bools(c, true, true));
        return s;
    }
    if (type >= 5) {
        // The page's square as a lattice of two rows (5), a Coons patch (6) or a tensor patch
        // (7): 12-bit coordinates, 8-bit inks, corners in the order each type reads them.
        BitWriter w;
        // 4095 is the largest 12-bit value, which Decode maps to 100 points. 1365 and 2730 are its
        // exact thirds, so the control points are evenly spaced and the patch edges are straight.
        const uint32_t m = 4095, t1 = 1365, t2 = 2730;
        const uint32_t corners[4][2] = {{255, 0}, {0, 255}, {200, 200}, {128, 64}};
        auto point = [&](uint32_t x, uint32_t y) {
            w.put(x, 12);
            w.put(y, 12);
        };
        auto inks = [&](int k) {
            w.put(corners[k][0], 8);
            w.put(corners[k][1], 8);
        };
        if (type == 5) {
            // The bottom row and then the top row, two vertices each, to agree with VerticesPerRow
            // 2. Vertex i takes the inks of corner i.
            const uint32_t pts[4][2] = {{0, 0}, {m, 0}, {0, m}, {m, m}};
            for (int i = 0; i < 4; ++i) {
                point(pts[i][0], pts[i][1]);
                inks(i);
                w.align();
            }
        } else {
            // Flag 0 starts a new patch that shares no edge, so all 12 boundary points and all
            // four corner colours must follow.
            w.put(0, 8); // patches take 8-bit flags here
            // The boundary runs up the left side, along the top, down the right side and back
            // along the bottom. Every third point is a corner, and the inks written after the
            // points follow the same order: (0, 0), (0, m), (m, m), (m, 0).
            const uint32_t edge[12][2] = {{0, 0}, {0, t1}, {0, t2}, {0, m}, {t1, m}, {t2, m},
                                          {m, m}, {m, t2}, {m, t1}, {m, 0}, {t2, 0}, {t1, 0}};
            for (const auto& q : edge)
                point(q[0], q[1]);
            if (type == 7) {
                // The inner points lie on the same even grid as the edge, so the tensor patch
                // covers the square without distortion.
                const uint32_t inner[4][2] = {{t1, t1}, {t1, t2}, {t2, t2}, {t2, t1}};
                for (const auto& q : inner)
                    point(q[0], q[1]);
            }
            for (int k = 0; k < 4; ++k)
                inks(k);
            w.align();
        }
        CosObj a = CosNewDict(c, false, 8);
        CosDictPutKeyString(a, "ShadingType", integer(c, type));
        CosDictPutKeyString(a, "ColorSpace", space);
        // A lattice mesh has no flags in its records; the row length takes their place.
        if (type == 5)
            CosDictPutKeyString(a, "VerticesPerRow", integer(c, 2));
        else
            CosDictPutKeyString(a, "BitsPerFlag", integer(c, 8));
        CosDictPutKeyString(a, "BitsPerCoordinate", integer(c, 12));
        CosDictPutKeyString(a, "BitsPerComponent", integer(c, 8));
        // One pair each for x and y, then one for each ink, which turns the byte 255 into a full
        // tint.
        CosDictPutKeyString(a, "Decode", numbers(c, {0, 100, 0, 100, 0, 1, 0, 1}));
        return stream(c, w.bytes, a);
    }
    // Type 4 with BitsPerFlag 2 and 12-bit coordinates: two triangles over the page.
    BitWriter w;
    // Three vertices make a triangle, and the two triangles meet along the diagonal from (4095, 0)
    // to (0, 4095). The repeated vertices carry the same inks in both, so the colour does not jump
    // at the seam.
    const uint32_t pts[6][2] = {{0, 0}, {4095, 0}, {0, 4095}, {4095, 0}, {4095, 4095}, {0, 4095}};
    const uint32_t inks[6][2] = {{255, 0}, {0, 255}, {128, 64}, {0, 255}, {200, 200}, {128, 64}};
    for (int i = 0; i < 6; ++i) {
        // Flag 0 on each vertex makes both triangles stand alone. A record has 2 + 12 + 12 + 8 + 8
        // = 42 bits, and align moves the next one to a byte boundary, so it takes 6 bytes.
        w.put(0, 2);
        w.put(pts[i][0], 12);
        w.put(pts[i][1], 12);
        w.put(inks[i][0], 8);
        w.put(inks[i][1], 8);
        w.align();
    }
    CosObj a = CosNewDict(c, false, 8);
    CosDictPutKeyString(a, "ShadingType", integer(c, 4));
    CosDictPutKeyString(a, "ColorSpace", space);
    CosDictPutKeyString(a, "BitsPerFlag", integer(c, 2));
    CosDictPutKeyString(a, "BitsPerCoordinate", integer(c, 12));
    CosDictPutKeyString(a, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(a, "Decode", numbers(c, {0, 100, 0, 100, 0, 1, 0, 1}));
    return stream(c, w.bytes, a);
}

} // namespace

TEST(PDFShadeGhostscript, CopiesGiveThePlatesTheMappingPredicts) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    fptest::TempDir dir;
    for (int type : {1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(type);
        const fs::path source = dir / ("source" + std::to_string(type) + ".pdf");
        {
            // This document lives only in the inner block; the copies below start from the saved
            // file.
            TestDoc d;
            shadingPage(d, twoInkShading(d.cos(), type));
            d.save(source);
        }
        enum Op { kConvert, kExtract, kRemove };
        // The renames let a source plate be compared with a copy's plate of another name. A plate
        // found only in the source is expected under a key such as "only-first Spot1" with a
        // negative value.
        struct Copy {
            const char* what;
            Op op;
            std::string renames;               // the source's plates named as the copy's
            std::map<std::string, int> absent; // the source's plates the copy lacks
        } copies[] = {
            {"converted to CMYK, Spot1 onto Black", kConvert, "Spot1=Black", {}},
            {"Magenta extracted", kExtract, "", {{"only-first Spot1", -1}}},
            {"Spot1 removed", kRemove, "", {{"only-first Spot1", -1}}},
        };
        int n = 0;
        for (const Copy& copy : copies) {
            SCOPED_TRACE(copy.what);
            // The counter moves on here, so the first copy of type 1 is copy1-0.pdf and its plates
            // go to plates1-1. The type and the number keep the names apart within the one
            // directory.
            const fs::path file =
                dir / ("copy" + std::to_string(type) + "-" + std::to_string(n++) + ".pdf");
            {
                // Each copy starts from the source file read anew, so no operation sees changes
                // made by the one before.
                TestDoc d(source);
                CosDoc c = d.cos();
                CosObj res = CosDictGetKeyString(d.page(0), "Resources");
                std::unique_ptr<PDFShade> s(PDFShade::create(
                    ASAtomNull, CosDictGetKeyString(CosDictGetKeyString(res, "Shading"), "Sh0")));
                ASSERT_TRUE(s && s->isValid());
                std::unique_ptr<PDFShade> made;
                if (copy.op == kConvert) {
                    PDFCSpace cmyk(ASAtomFromString("DeviceCMYK"), CosNewNull());
                    // Spot1 lands on black and Magenta stays: the tints (1, 0.9) become (0, 0.9,
                    // 0, 1).
                    made.reset(s->convert(&cmyk, spotToBlack, 0, PDFFunc::Mapping::Approximate));
                } else if (copy.op == kExtract) {
                    CosObj sep = CosNewArray(c, false, 4);
                    CosArrayPut(sep, 0, name(c, "Separation"));
                    CosArrayPut(sep, 1, name(c, "Magenta"));
                    CosArrayPut(sep, 2, name(c, "DeviceCMYK"));
                    CosArrayPut(sep, 3, expFunc(c, {0, 0, 0, 0}, {0, 1, 0, 0}));
                    PDFCSpace magenta(ASAtomNull, sep);
                    made.reset(s->extractColorant(magenta));
                } else {
                    // One entry for each colorant in the order of the DeviceN space: 1 drops
                    // Spot1, 0 keeps Magenta.
                    const ASInt16 drop[2] = {1, 0};
                    made.reset(s->removeColorants(drop));
                }
                ASSERT_TRUE(made);
                shadingPage(d, made->object());
                d.save(file);
            }
            ASSERT_EQ(qpdfCheck(file), "");
            std::map<std::string, int> diff = plateDifferences(
                source, file, dir / ("plates" + std::to_string(type) + "-" + std::to_string(n)),
                copy.renames);
            // Magenta survives in every copy, so its plate must have been looked at. Without this
            // check an empty result would pass the loops below.
            ASSERT_EQ(diff.count("Magenta"), 1u);
            for (const auto& [ink, d] : diff) {
                // A negative value marks a plate without a counterpart, not a difference, and is
                // accepted only when the case lists it.
                if (d < 0) {
                    EXPECT_EQ(copy.absent.count(ink), 1u) << ink;
                    continue;
                }
                EXPECT_LE(d, 1) << ink;
            }
            // The opposite direction: a copy that wrongly kept Spot1 would not report the plate as
            // missing and has to fail here.
            for (const auto& [ink, d] : copy.absent)
                EXPECT_EQ(diff.count(ink), 1u) << ink;
        }
    }
}
