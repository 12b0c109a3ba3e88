// Graphics read from and written to PDF arrays of polygons: a table of shapes round-trips
// within 1/65536 point plus the micrometre rounding; written arrays pass qpdf --check and show
// the numbers in qpdf --json.
#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/obj_trfm.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

CosObj polygonArray(CosDoc doc, const std::vector<std::vector<double>>& polygons) {
    CosObj outer = CosNewArray(doc, false, 4);
    for (const auto& p : polygons) {
        CosObj a = CosNewArray(doc, false, ASTArraySize(p.size()));
        for (double v : p)
            CosArrayPut(a, CosArrayLength(a), pdfNewNumber(doc, v));
        CosArrayPut(outer, CosArrayLength(outer), a);
    }
    return outer;
}

std::vector<std::vector<double>> readBack(CosObj outer) {
    std::vector<std::vector<double>> out;
    for (ASTArraySize i = 0; i < CosArrayLength(outer); ++i) {
        CosObj a = CosArrayGet(outer, i);
        std::vector<double> v;
        for (ASTArraySize k = 0; k < CosArrayLength(a); ++k)
            v.push_back(pdfGetNumber(CosArrayGet(a, k)));
        out.push_back(v);
    }
    return out;
}

class PolygonArrays : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bindHost(); }
};

TEST_F(PolygonArrays, ShapesRoundTrip) {
    struct Case {
        const char* label;
        std::vector<std::vector<double>> in;
        std::vector<std::vector<double>> out; // expected points written back
        int boxes;
    };
    const Case cases[] = {
        {"rectangle read as a box",
         {{0, 0, 100, 0, 100, 50, 0, 50}},
         {{0, 0, 100, 0, 100, 50, 0, 50}},
         1},
        {"triangle",
         {{10.5, 20.25, 300.125, 40, 150, 500.75}},
         {{10.5, 20.25, 300.125, 40, 150, 500.75}},
         0},
        {"odd count reads the complete pairs",
         {{0, 0, 10, 0, 10, 10, 5}},
         {{0, 0, 10, 0, 10, 10}},
         0},
        {"empty array", {}, {}, 0},
        {"beyond 32767 points", {{0, 0, 40000, 0, 40000, 100}}, {{0, 0, 32767, 0, 32767, 100}}, 0},
    };
    TestDoc d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(
            new ObjGraphic(polygonArray(d.cos(), c.in), ObjGraphic::PolygonRead::AsStored));
        ASSERT_EQ(g->itemCount(), int32_t(c.in.size()));
        if (c.boxes) {
            ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(g->itemAt(0)->asBox(ItemCopy::Shared));
            ASSERT_TRUE(box);
            EXPECT_NEAR(std::fabs(box->w), 35278, 1);
            EXPECT_NEAR(std::fabs(box->h), 17639, 1);
        }
        const auto back = readBack(g->writePolygons(d.cos(), CosStorage::Direct));
        ASSERT_EQ(back.size(), c.out.size());
        for (size_t i = 0; i < back.size(); ++i) {
            ASSERT_EQ(back[i].size(), c.out[i].size());
            // Rotation of the start point is allowed: find the first expected point.
            const size_t n = back[i].size() / 2;
            size_t shift = 0;
            for (size_t s = 0; s < n; ++s)
                if (std::fabs(back[i][2 * s] - c.out[i][0]) < 0.01 &&
                    std::fabs(back[i][2 * s + 1] - c.out[i][1]) < 0.01)
                    shift = s;
            for (size_t k = 0; k < n; ++k) {
                const size_t j = (k + shift) % n;
                const double tolerance = 1.0 / 65536 + 0.5 * POINTS_PER_MICRON;
                EXPECT_NEAR(back[i][2 * j], c.out[i][2 * k], tolerance) << k;
                EXPECT_NEAR(back[i][2 * j + 1], c.out[i][2 * k + 1], tolerance) << k;
            }
        }
    }
}

TEST_F(PolygonArrays, NonNumbersAndNonArrays) {
    TestDoc d;
    CosObj outer = CosNewArray(d.cos(), false, 3);
    CosObj p = CosNewArray(d.cos(), false, 6);
    CosArrayPut(p, 0, name(d.cos(), "x"));
    CosArrayPut(p, 1, integer(d.cos(), 0));
    CosArrayPut(p, 2, integer(d.cos(), 10));
    CosArrayPut(p, 3, integer(d.cos(), 0));
    CosArrayPut(p, 4, integer(d.cos(), 10));
    CosArrayPut(p, 5, integer(d.cos(), 10));
    CosArrayPut(outer, 0, name(d.cos(), "skipped"));
    CosArrayPut(outer, 1, p);
    ObjRef<ObjGraphic> g =
        ObjRef<ObjGraphic>::adopt(new ObjGraphic(outer, ObjGraphic::PolygonRead::Normalised));
    ASSERT_EQ(g->itemCount(), 1);
    const auto back = readBack(g->writePolygons(d.cos(), CosStorage::Direct));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].size(), 6u);
    ObjRef<ObjGraphic> none = ObjRef<ObjGraphic>::adopt(
        new ObjGraphic(name(d.cos(), "n"), ObjGraphic::PolygonRead::AsStored));
    EXPECT_EQ(none->itemCount(), 0);
}

TEST_F(PolygonArrays, WrittenArraysPassQpdf) {
    TestDoc d;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
        polygonArray(d.cos(), {{0, 0, 100, 0, 100, 50, 0, 50}, {200, 200, 260.5, 210, 230, 300}}),
        ObjGraphic::PolygonRead::Normalised));
    ASSERT_EQ(g->itemCount(), 2);
    CosObj written = g->writePolygons(d.cos(), CosStorage::Indirect);
    CosDictPutKeyString(d.page(0), "TrapZones", written);
    fptest::TempDir dir;
    const auto pdf = dir / "polygons.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    const fptest::RunResult json = fptest::runProgram({"qpdf", "--json", pdf.string()});
    ASSERT_EQ(json.exitCode, 0) << json.out;
    EXPECT_NE(json.out.find("260.5"), std::string::npos);
    EXPECT_NE(json.out.find("100"), std::string::npos);
}

} // namespace
