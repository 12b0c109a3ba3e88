// The booleans of graphics with an inner contour, against cairo filling the same rings by the
// fill rule (tests/graphics/fill_rule_oracle.py): a path painted nonzero or even-odd, normalised
// by its rule as the page parser does, or left as items, which combine even-odd.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/obj_graphic.h"
#include "graphics/support/graphic_rings.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace graphicstest;

namespace {

struct Oracle {
    int missing = -1, extra = -1;
    double far = -1;
};

void writeRings(std::ostringstream& out, const char* part, const Rings& rings) {
    out << part << "\n";
    for (const Ring& r : rings) {
        for (const auto& [x, y] : r)
            out << x << " " << y << " ";
        out << "\n";
    }
}

struct Case {
    std::string name;
    const char* rule;
    int op;
    Rings a, b, result;
};

// One oracle run over all cases; by case name.
std::map<std::string, Oracle> rasterCompare(const std::vector<Case>& cases) {
    fptest::TempDir dir;
    std::ostringstream text;
    text.precision(12);
    for (const Case& c : cases) {
        text << "case " << c.name << " " << c.rule << " " << c.op << "\n";
        writeRings(text, "A", c.a);
        writeRings(text, "B", c.b);
        writeRings(text, "R", c.result);
    }
    const auto data = dir / "cases.txt";
    fptest::writeFile(data, text.str());
    const fptest::RunResult run = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/fill_rule_oracle.py").string(),
         data.string()});
    std::map<std::string, Oracle> out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::istringstream lines(run.out);
    std::string name;
    Oracle o;
    while (lines >> name >> o.missing >> o.extra >> o.far)
        out[name] = o;
    return out;
}

ObjRef<ObjGraphic> combined(const Rings& a, const Rings& b, int op, const char* treatment) {
    auto ga = graphicOf(a), gb = graphicOf(b);
    const std::string t = treatment;
    if (t != "items") {
        const bool nonzero = t == "nonzero";
        EXPECT_EQ(ga->normalize({.nonzero = nonzero}), 0);
        EXPECT_EQ(gb->normalize({.nonzero = nonzero}), 0);
    }
    ObjGraphic* out = nullptr;
    EXPECT_EQ(ga->booleanOp(*gb, static_cast<ObjGraphic::Combine>(op), &out), 0);
    return ObjRef<ObjGraphic>::adopt(out);
}

} // namespace

class ObjGraphicFillRuleTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

// A star with an inner star running the same way as its outline, or against it, and a star
// across the inner one: under the nonzero rule the same-way inner star adds to the filled area
// and the other cuts a hole; under the even-odd rule, and as plain items, both cut a hole. On
// the finer grid (under a millimetre) and at page size alike.
TEST_F(ObjGraphicFillRuleTest, InnerContoursFillByTheirRule) {
    std::vector<Case> cases;
    for (const double r : {400.0, 20000.0}) {
        for (const bool sameWay : {true, false}) {
            std::mt19937 rng(41);
            const Ring outline = starRing(rng, 0, 0, r, 12, true);
            const Ring inner = starRing(rng, 0, 0, 0.3 * r, 7, sameWay);
            const Ring across = starRing(rng, 0.25 * r, 0.1 * r, 0.45 * r, 9, true);
            const Rings a = {outline, inner}, b = {across};
            for (const char* treatment : {"nonzero", "evenodd", "items"}) {
                for (int op = 0; op < 3; ++op) {
                    Case c;
                    c.name = std::string(treatment) + "/" + (sameWay ? "same" : "against") + "/r" +
                             std::to_string(int(r)) + "/op" + std::to_string(op);
                    c.rule = std::string(treatment) == "nonzero" ? "nonzero" : "evenodd";
                    c.op = op;
                    c.a = a;
                    c.b = b;
                    ObjRef<ObjGraphic> result = combined(a, b, op, treatment);
                    c.result = result ? ringsOf(*result) : Rings{};
                    cases.push_back(c);
                }
            }
        }
    }
    const std::map<std::string, Oracle> got = rasterCompare(cases);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = got.find(c.name);
        ASSERT_NE(found, got.end());
        // Pixels of about 1/1000 of the operands' extent; an inner star taken by the wrong
        // rule is some ten thousand pixels apart.
        EXPECT_LE(found->second.missing, 4);
        EXPECT_LE(found->second.extra, 4);
    }
}

// A difference on the finer grid that the clean-up leaves without its thin wedges (a spike of
// the piece almost along one of the cutter's) gets them back as bands 24 micrometres to either
// side of the dropped line: nothing of the true region is lost, and what the result has beyond
// it stays within that reach. That is all the result has over the region, here 9 % of it.
TEST_F(ObjGraphicFillRuleTest, SliversOfTheFinerGridComeBackWithinTheirBand) {
    // A spike of the piece, from (161, 125), runs within a few micrometres of one of the
    // cutter's, from (138, 113).
    const Ring piece = {{499, 330}, {481, 161}, {304, 197}, {161, 125}, {150, 283},
                        {85, 401},  {144, 565}, {300, 442}, {438, 462}, {499, 330}};
    const Ring cutter = {{405, 300}, {439, 390}, {380, 476}, {279, 444}, {132, 494}, {159, 341},
                         {211, 274}, {138, 113}, {286, 202}, {353, 185}, {395, 239}, {405, 300}};
    std::vector<Case> cases;
    Case c;
    c.name = "spike";
    c.rule = "nonzero";
    c.op = 2;
    c.a = {piece};
    c.b = {cutter};
    ObjRef<ObjGraphic> result = combined(c.a, c.b, 2, "items");
    ASSERT_TRUE(result);
    c.result = ringsOf(*result);
    cases.push_back(c);
    const std::map<std::string, Oracle> got = rasterCompare(cases);
    ASSERT_EQ(got.count("spike"), 1u);
    const Oracle& o = got.at("spike");
    EXPECT_LE(o.missing, 4);
    EXPECT_GT(o.extra, 0);
    // 24 micrometres and a pixel (half a micrometre here).
    EXPECT_LE(o.far, 25);
}
