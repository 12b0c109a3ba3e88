// The page-box engine's drawing into pages: box frames with their size label, rulers with
// distance labels, crop and registration marks with room made for them; labels read by
// pdftotext -bbox, lines by mutool trace, boxes by pdfinfo -box.
#include "settings/trfm_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "base/fixed_point.h"
#include "color/s_color.h"
#include "pdf/doc/page_range.h"
#include "settings/pagebox_fixture.h"

using namespace pageboxtest;
namespace fs = std::filesystem;

namespace {

constexpr double kMM = 72 / 25.4;

PageRange firstPage(int count = 1) {
    return PageRange(count, PageRange::kPageList, 0, 0, 0);
}

// The words pdftotext -bbox finds on page 1 with their lower-left corners (PDF points).
struct Word {
    std::string text;
    double x, y;
};
std::vector<Word> words(const fs::path& file) {
    const auto r = fptest::runProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", file.string(),
                                       "-"});
    std::vector<Word> out;
    std::string page = r.out;
    double height = 0;
    std::smatch m;
    if (std::regex_search(page, m, std::regex("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")))
        height = std::stod(m[2]);
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                          "yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), word);
         it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[5], std::stod((*it)[1]), height - std::stod((*it)[4])});
    return out;
}

std::string joined(const std::vector<Word>& ws) {
    std::string s;
    for (const Word& w : ws)
        s += (s.empty() ? "" : " ") + w.text;
    return s;
}

// The x (vertical lines) or y (horizontal lines) positions in PDF points, rounded to 0.01, of
// the straight segments of the paths mutool trace reports stroked on page 1.
std::set<double> linePositions(const fs::path& file, bool vertical) {
    const auto r = fptest::runProgram({"mutool", "trace", file.string(), "1"});
    std::set<double> out;
    // mutool's device space starts at the top left of the MediaBox; pdfinfo tells where that is.
    const Rect mb = pdfinfoBox(file, 1, "MediaBox");
    if (mb.size() != 4)
        return out;
    const std::regex path("<stroke_path[^>]* transform=\"([^\"]*)\">([\\s\\S]*?)</stroke_path>");
    const std::regex point("<(moveto|lineto) x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\"/>|<closepath/>");
    for (auto p = std::sregex_iterator(r.out.begin(), r.out.end(), path);
         p != std::sregex_iterator(); ++p) {
        double t[6];
        std::istringstream ts((*p)[1].str());
        for (double& v : t)
            ts >> v;
        const std::string body = (*p)[2];
        double startX = 0, startY = 0, lastX = 0, lastY = 0;
        auto segment = [&](double x0, double y0, double x1, double y1) {
            // Device space of mutool (origin top left of the MediaBox) back to PDF points.
            const double ax = t[0] * x0 + t[2] * y0 + t[4] + mb[0];
            const double ay = mb[3] - (t[1] * x0 + t[3] * y0 + t[5]);
            const double bx = t[0] * x1 + t[2] * y1 + t[4] + mb[0];
            const double by = mb[3] - (t[1] * x1 + t[3] * y1 + t[5]);
            if (vertical && std::fabs(ax - bx) < 0.01 && std::fabs(ay - by) > 1)
                out.insert(std::round(ax * 100) / 100);
            if (!vertical && std::fabs(ay - by) < 0.01 && std::fabs(ax - bx) > 1)
                out.insert(std::round(ay * 100) / 100);
        };
        for (auto q = std::sregex_iterator(body.begin(), body.end(), point);
             q != std::sregex_iterator(); ++q) {
            if ((*q)[1].matched) {
                const double x = std::stod((*q)[2]), y = std::stod((*q)[3]);
                if ((*q)[1] == "moveto") {
                    startX = x;
                    startY = y;
                } else {
                    segment(lastX, lastY, x, y);
                }
                lastX = x;
                lastY = y;
            } else {
                segment(lastX, lastY, startX, startY);
                lastX = startX;
                lastY = startY;
            }
        }
    }
    return out;
}

SColor processBlack() {
    const double k[4] = {0, 0, 0, 1};
    return SColor("Black", 4, 4, k, 0);
}

} // namespace

TEST(TrfmMarks, FramesOfAnA4PageWithBleedCarryTheirSizes) {
    BoxDoc d;
    d.put(0, "MediaBox", {0, 0, 595.276 + 40 * kMM, 841.89 + 40 * kMM});
    d.put(0, "TrimBox", {20 * kMM, 20 * kMM, 20 * kMM + 595.276, 20 * kMM + 841.89});
    d.put(0, "BleedBox", {15 * kMM, 15 * kMM, 25 * kMM + 595.276, 25 * kMM + 841.89});
    SColor black = processBlack();
    TrfmTool t;
    EXPECT_EQ(t.drawBoxFramesOnRange(&d.tool, firstPage(), &black, 1, 0.5, 2, kUnitMM, "Helvetica",
                                     8, {.trim = true, .bleed = true}),
              1);
    const fs::path file = d.save("frames.pdf");
    EXPECT_EQ(doctest::checkAll(file), "");
    const auto ws = words(file);
    EXPECT_EQ(joined(ws), "Trim 210.0 x 297.0 mm Bleed 220.0 x 307.0 mm");
    ASSERT_FALSE(ws.empty());
    // Above the BleedBox, where the MediaBox leaves room for it.
    EXPECT_NEAR(ws[0].x, 15 * kMM + 0.3 * 8 + 0.25, 1.0);
    EXPECT_GT(ws[0].y, 25 * kMM + 841.89);
    const auto xs = linePositions(file, true);
    EXPECT_TRUE(xs.count(std::round(20 * kMM * 100) / 100)) << ::testing::PrintToString(xs);
    EXPECT_TRUE(xs.count(std::round(15 * kMM * 100) / 100)) << ::testing::PrintToString(xs);
    // The frames go with the contents undo.
    EXPECT_EQ(t.writeBoxes(&d.tool), 0);
    EXPECT_EQ(joined(words(d.save("undone.pdf"))), "");
}

TEST(TrfmMarks, ATinyFontDrawsTheFramesWithoutALabel) {
    BoxDoc d;
    d.put(0, "TrimBox", {50, 50, 500, 700});
    SColor black = processBlack();
    TrfmTool t;
    const double trim[4] = {50, 50, 500, 700}, media[4] = {0, 0, 612, 792};
    EXPECT_TRUE(t.drawBoxFrames(&d.tool, 0, &black, 1, 1, 0, "Helvetica", 1, kUnitMM,
                                {.trim = true, .media = true}, trim, trim, media));
    const fs::path file = d.save("frames.pdf");
    EXPECT_EQ(joined(words(file)), "");
    const auto xs = linePositions(file, true);
    EXPECT_TRUE(xs.count(50) && xs.count(500)) << ::testing::PrintToString(xs);
}

TEST(TrfmMarks, RulersMeasureTheirDistancesAndFillTheRest) {
    struct Case {
        const char* name;
        bool repeat;
        int sideMode;
        std::set<double> lines; // mm from the box's left edge
        std::string labels;
    } cases[] = {
        {"from the left", false, 0, {10, 30}, "10 20 70"},
        {"from the left, repeated", true, 0, {10, 30, 40, 60, 70, 90}, "10 20 10 20 10 20 10"},
        {"from the right", false, 1, {70, 90}, "70 20 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDoc d;
        const double x0 = 50;
        d.put(0, "TrimBox", {x0, 100, x0 + 100 * kMM, 100 + 100 * kMM});
        SColor black = processBlack();
        const double distances[2] = {10, 20};
        TrfmTool::RulerParams rp;
        rp.colour = &black;
        rp.unit = kUnitMM;
        rp.lineWidth = 0.1;
        rp.fontName = "Helvetica";
        rp.fontSize = 6;
        rp.xCount = 2;
        rp.xDistances = distances;
        rp.repeatX = c.repeat;
        rp.xSideMode = c.sideMode;
        TrfmTool t;
        EXPECT_EQ(t.drawRulersOnRange(&d.tool, firstPage(), rp, 3), 1);
        const fs::path file = d.save("rulers.pdf");
        std::set<double> want;
        for (double mm : c.lines)
            want.insert(std::round((x0 + mm * kMM) * 100) / 100);
        EXPECT_EQ(linePositions(file, true), want);
        auto ws = words(file);
        std::sort(ws.begin(), ws.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
        // Labels stand by the y axis ("70" of a ruler from the right is at the left end).
        EXPECT_EQ(joined(ws), c.labels);
    }
}

TEST(TrfmMarks, StepsOfHalfAPointOrLessDrawNothing) {
    BoxDoc d;
    d.put(0, "TrimBox", {100, 100, 300, 300});
    SColor black = processBlack();
    const double distances[2] = {0.4, 50};
    TrfmTool::RulerParams rp;
    rp.colour = &black;
    rp.xCount = 2;
    rp.xDistances = distances;
    rp.yCount = 1;
    rp.yDistances = distances + 1;
    rp.repeatY = true;
    TrfmTool t;
    EXPECT_EQ(t.drawRulersOnRange(&d.tool, firstPage(), rp, 3), 1);
    const fs::path file = d.save("rulers.pdf");
    EXPECT_EQ(linePositions(file, true), (std::set<double>{150}));
    EXPECT_EQ(linePositions(file, false), (std::set<double>{150, 200, 250}));
}

TEST(TrfmMarks, CropMarksMakeRoomBeyondATrimBoxThatFillsTheCropBox) {
    BoxDoc d(2);
    for (int p = 0; p < 2; ++p) {
        d.put(p, "CropBox", {20, 20, 520, 720});
        d.put(p, "TrimBox", {20, 20, 520, 720});
    }
    SColor black = processBlack();
    TrfmTool t;
    TrfmTool::MarksParams mp;
    mp.cropColour = &black;
    mp.cropOffset = 3 * kMM;
    mp.cropLength = 5 * kMM;
    mp.registerColour = nullptr;
    const std::string before = maskedJson(d.save("before.pdf"));
    EXPECT_EQ(t.addPrintersMarks(&d.tool, firstPage(2), mp), 1);
    const fs::path file = d.save("marks.pdf");
    EXPECT_EQ(doctest::checkAll(file), "");
    expectRect(pdfinfoBox(file, 1, "MediaBox"), {20 - 8 * kMM, 20 - 8 * kMM, 520 + 8 * kMM,
                                                 720 + 8 * kMM},
               0.01);
    EXPECT_FALSE(d.has(0, "CropBox"));
    expectRect(pdfinfoBox(file, 1, "TrimBox"), {20, 20, 520, 720}, 0.01);
    // Eight lines: two at each TrimBox corner.
    const auto xs = linePositions(file, true), ys = linePositions(file, false);
    EXPECT_EQ(xs, (std::set<double>{20, 520}));
    EXPECT_EQ(ys, (std::set<double>{20, 720}));
    expectRect(pdfinfoBox(file, 2, "CropBox"), {20, 20, 520, 720}, 0.01);
    EXPECT_EQ(t.writeBoxes(&d.tool), 1);
    EXPECT_EQ(maskedJson(d.save("undone.pdf")), before);
}

TEST(TrfmMarks, OldRegistrationMarksGoBeforeNewOnesAreDrawnOnARotatedPage) {
    BoxDoc d;
    d.put(0, "TrimBox", {50, 50, 562, 742});
    CosDictPutKeyString(d.doc.page(0), "Rotate", costest::integer(d.doc.cos(), 90));
    const double all[4] = {1, 1, 1, 1};
    doctest::addSeparationSpace(d.doc, 0, "CSA", "All", all);
    // An old mark outside the TrimBox and a registration-coloured square inside it.
    doctest::setContents(d.doc, 0,
                         "/CSA cs 1 scn 10 10 20 20 re f 100 100 30 30 re f 0 g 200 200 9 9 re f\n");
    SColor registration;
    registration.setName("All");
    TrfmTool t;
    TrfmTool::MarksParams mp;
    mp.registerColour = &registration;
    mp.registerOffset = 3;
    mp.registerSize = 12;
    mp.makeRoom = true;
    mp.removeOld = true;
    EXPECT_EQ(t.addPrintersMarks(&d.tool, firstPage(), mp), 1);
    EXPECT_EQ(d.tool.getPageRotate(0), 0);
    const fs::path file = d.save("marks.pdf");
    EXPECT_EQ(doctest::checkAll(file), "");
    // Upright now: page point (x, y) went to (y, 612 - x), pixel (y, x) at 72 dpi.
    expectRect(d.box(0, "MediaBox"), {0, 0, 792, 612});
    const auto gray = doctest::renderGray(file, 1, 72);
    ASSERT_EQ(gray.width, 792);
    EXPECT_EQ(gray.at(20, 20), 255);  // the old mark outside the TrimBox went
    EXPECT_LT(gray.at(115, 115), 128); // the registration square inside it stays
    EXPECT_LT(gray.at(204, 204), 128); // the black square
    // The new mark's cross on the left side: 3 pt off the TrimBox, 12 pt long.
    const auto xs = linePositions(file, true);
    EXPECT_TRUE(xs.count(50 - 3 - 6)) << ::testing::PrintToString(xs);
}
