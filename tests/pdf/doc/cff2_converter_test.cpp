#include "pdf/doc/cff2_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

constexpr double kMm = 72.0 / 25.4;

std::string dieFile(const std::string& header, const std::string& body,
                    const std::string& subs = "") {
    return "$BOF\nV2\nORDER\nEND\nMAIN,Test\n" + header + body + "END\n" + subs + "$EOF\n";
}

struct Converted {
    explicit Converted(const std::string& text, double width = -1) {
        bindHost();
        tool = std::make_unique<PDFTool>(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
        converter = std::make_unique<CFF2Converter>(text.data(), text.size());
        valid = converter->isValid();
        ok = valid && converter->convert(*tool, width);
    }
    CosObj page(int n) {
        PDPage p = PDDocAcquirePage(tool->getPDDoc(), n);
        CosObj obj = PDPageGetCosObj(p);
        PDPageRelease(p);
        return obj;
    }
    std::string content(int n) { return contentText(page(n)); }
    std::vector<double> mediaBox(int n) {
        double b[4] = {0, 0, 0, 0};
        pdfGetNumberArray(pdfDictGet(page(n), "MediaBox"), b);
        return {b[0], b[1], b[2], b[3]};
    }
    fs::path save() {
        const fs::path file = dir / "die.pdf";
        saveCopy(*tool, file);
        return file;
    }
    fptest::TempDir dir;
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
    std::unique_ptr<CFF2Converter> converter;
    bool valid = false;
    bool ok = false;
};

// Points of the first stroked path (m, l, c operands) of the content.
std::vector<std::pair<double, double>> pathPoints(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(text);
    std::vector<double> stack;
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (end && *end == '\0') {
            stack.push_back(v);
            continue;
        }
        if (token == "m" || token == "l" || token == "c")
            for (size_t i = 0; i + 1 < stack.size(); i += 2)
                points.push_back({stack[i], stack[i + 1]});
        if (token == "S" && !points.empty())
            break;
        stack.clear();
    }
    return points;
}

} // namespace

TEST(CFF2Converter, AcceptsOnlyFramedTextsWithAMainBlock) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {dieFile("UM\n", "L,1,1,0,0,0,10,10\n"), true},
        {dieFile("UM\n", "L,1,1,0,0,0,10,10\n") + "  \r\n\t", true},
        {"$BOF\nMAIN\nEND\n$EOF\n123456789", false},              // not $EOF last
        {"$BOF\nMAIN,,,,,,,,,,,,,,END\n$EOF", true},              // 31 bytes
        {"$BOF\nMAIN,,,,,,,,,,,,,END\n$EOF", false},              // 30 bytes
        {"$BOF\nSUB,X\nL,1,1,0,0,0,1,1\nEND\nMAINX\n$EOF", true}, // MAIN after the start
        {"$BOF\nSUB,X\nL,1,1,0,0,0,1,1\nEND\nNOMAIN\nEOF", false},
        {"XBOF\nMAIN\nL,1,1,0,0,0,10,10\nEND\n$EOF\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFF2Converter converter(c.text.data(), c.text.size());
        EXPECT_EQ(converter.isValid(), c.valid);
    }
}

TEST(CFF2Converter, LinesInMillimetresAndInchesLandWhereTheFilePutsThem) {
    struct Case {
        const char* unit;
        double inch; // file units per inch
    } cases[] = {{"UM", 25.4}, {"UI", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Inches written in the file's unit: a 4 x 3 inch sheet, a black line (type 99) across
        // at 1 inch, a vertical one at 2 inches in blank-separated form, and a record "L 1 ...".
        char body[512];
        const double u = c.inch;
        std::snprintf(body, sizeof body,
                      "%s\nLL,0,0\nUR,%g,%g\nSCALE,1,1\nL,2,99,0,%g,%g,%g,%g\nL 1 1 0 0 0 1 1\n"
                      "L,2 99 0 %g %g %g %g\nT,1,99,0,%g,%g,0,10,0\nAB\n",
                      c.unit, 4 * u, 3 * u, 0.5 * u, 1 * u, 3.5 * u, 1 * u, 2 * u, 0.5 * u, 2 * u,
                      2.5 * u, 0.2 * u, 0.2 * u);
        Converted d(dieFile("", body));
        ASSERT_TRUE(d.valid);
        ASSERT_TRUE(d.ok) << messages(d.info);
        EXPECT_EQ(d.converter->mainPage(), 0);
        const std::vector<double> box = d.mediaBox(0);
        EXPECT_NEAR(box[2], 4 * 72, 0.01);
        EXPECT_NEAR(box[3], 3 * 72, 0.01);
        const std::string content = d.content(0);
        // Text heights are millimetres whatever the unit.
        EXPECT_NE(content.find("/F1 28.35 Tf"), std::string::npos) << content;
        EXPECT_NE(content.find("2 w\n"), std::string::npos);
        EXPECT_EQ(content.find("1 1 m"), std::string::npos); // "L 1" is no record
        const fs::path file = d.save();
        EXPECT_EQ(checkAll(file), "");
        // pdftoppm at 72 dpi: one pixel a point.
        fptest::runProgram({"pdftoppm", "-r", "72", "-gray", "-singlefile", file.string(),
                            (d.dir / "p").string()});
        std::ifstream in(d.dir / "p.pgm", std::ios::binary);
        std::string magic;
        int w = 0, h = 0, maxval = 0;
        in >> magic >> w >> h >> maxval;
        in.get();
        std::vector<unsigned char> px(size_t(w) * h);
        in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
        ASSERT_TRUE(in);
        auto at = [&](double x, double y) { // inches, y up
            const int col = int(x * 72), row = int(h - y * 72);
            return int(px[size_t(row) * w + col]);
        };
        EXPECT_LT(at(2.0, 1.0), 100); // on the horizontal line
        EXPECT_LT(at(2.0, 2.0), 100); // on the vertical one
        EXPECT_GT(at(3.0, 2.0), 200); // beside both
        EXPECT_GT(at(1.0, 2.5), 200);
    }
}

TEST(CFF2Converter, ScaleFactorsApplyToTheirAxes) {
    struct Case {
        const char* scale;
        double sx, sy;
    } cases[] = {{"SCALE,2,3\n", 2, 3}, {"SCALE,0,2\n", 1, 2}, {"SCALE 2 2\n", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Converted d(dieFile(std::string("UM\n") + c.scale, "L,1,1,0,10,10,20,15\n"));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.converter->scaleX(), c.sx);
        EXPECT_EQ(d.converter->scaleY(), c.sy);
        const auto points = pathPoints(d.content(0));
        ASSERT_EQ(points.size(), 2u);
        EXPECT_NEAR(points[0].first, 10 * kMm * c.sx, 0.006);
        EXPECT_NEAR(points[0].second, 10 * kMm * c.sy, 0.006);
        EXPECT_NEAR(points[1].first, 20 * kMm * c.sx, 0.006);
        EXPECT_NEAR(points[1].second, 15 * kMm * c.sy, 0.006);
    }
}

// A number that is not finite, or lies beyond the format's range once unit and scale apply,
// refuses the file at its line before a page is made; line types beyond 0..99 of any size are
// line type 0.
TEST(CFF2Converter, NumbersNotFiniteOrBeyondTheRangeRefuseTheFileAtTheirLine) {
    const std::string sub = "SUB,X\nL,1,1,0,0,0,1,1\nEND\n";
    struct Case {
        std::string header, body, subs;
        int line; // 0: converts
        const char* says = "";
    } cases[] = {
        {"UM\nUR,1e308,100\n", "L,1,1,0,0,0,10,10\n", "", 7, "beyond the format's range"},
        {"UM\nLL,-1e30,0\n", "L,1,1,0,0,0,10,10\n", "", 7, "beyond the format's range"},
        {"UM\nSCALE,1e300,-1\n", "L,1,1,0,0,0,10,10\n", "", 7, "a scale is beyond"},
        {"UM\nSCALE,inf,1\n", "L,1,1,0,0,0,10,10\n", "", 7, "not finite"},
        {"UM\n", "L,1,1,0,0,0,10,10\nL,1,1,0,0,0,nan,10\n", "", 8, "not finite"},
        {"UM\n", "L,1,1,0,0,0,1e300,10\n", "", 7, "beyond the format's range"},
        {"UM\n", "L,inf,1,0,0,0,10,10\n", "", 7, "not finite"},
        {"UM\n", "A,1,1,0,0,0,0,0,1e10,0,1\n", "", 7, "beyond the format's range"},
        {"UM\n", "T,1,1,0,0,0,0,1e9,0\nText\n", "", 7, "beyond the format's range"},
        {"UM\n", "C,X,0,0,0,1e9,1\n", sub, 7, "a scale is beyond"},
        {"UM\n", "C,X,0,0,1e300,1,1\n", sub, 0},
        {"UM\n", "L,1,1e300,0,0,0,10,10\nL,1,-1e300,0,0,0,10,20\n", "", 0},
        {"UM\n", "L,1,1,0,-11000,0,11000,10\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + c.body);
        Converted d(dieFile(c.header, c.body, c.subs));
        ASSERT_TRUE(d.valid);
        EXPECT_EQ(d.ok, c.line == 0);
        EXPECT_EQ(d.converter->failedLine(), c.line);
        EXPECT_NE(d.converter->failure().find(c.says), std::string::npos)
            << d.converter->failure();
        if (c.line) {
            EXPECT_EQ(PDDocGetNumPages(d.tool->getPDDoc()), 0);
            continue;
        }
        // What converts stays inside the host's numbers, checked by an outside reader.
        const std::vector<double> box = d.mediaBox(0);
        for (double v : box)
            EXPECT_LT(std::fabs(v), 32767);
        EXPECT_EQ(qpdfCheck(d.save()), "");
    }
    // Line types of any size draw in line type 0's ink.
    Converted d(dieFile("UM\n", "L,1,1e300,0,0,0,10,10\n"));
    ASSERT_TRUE(d.ok);
    ASSERT_NE(d.converter->lineTypeInk(0), nullptr);
    EXPECT_STREQ(d.converter->lineTypeInk(0)->getName(), "CFF2-Color");
}

TEST(CFF2Converter, ArcsRunTheirWayAndFailedCutsAreStillDrawn) {
    // Centre (50, 50) mm, radius 20 mm; start east, end north.
    struct Case {
        const char* record;
        double midAngle;  // degrees at which the path's middle lies
        double endRadius; // expected distance of the middle from the centre
        bool fullCircle;
    } cases[] = {
        {"A,1,1,0,70,50,50,70,50,50,1\n", 45, 20, false},
        {"A,1,1,0,70,50,50,70,50,50,-1\n", 225, 20, false},
        {"A,1,1,0,70,50,70,50,50,50,1\n", -1, 20, true},
        // End far off the start's circle: the cut fails and the arc is drawn from its centre.
        {"A,1,1,0,90,50,50,52,50,50,1\n", 45, 21, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Converted d(dieFile("UM\n", c.record));
        ASSERT_TRUE(d.ok);
        const auto points = pathPoints(d.content(0));
        ASSERT_GE(points.size(), 4u) << d.content(0);
        SCOPED_TRACE(d.content(0));
        const double cx = 50 * kMm, cy = 50 * kMm;
        if (c.fullCircle) {
            EXPECT_NEAR(points.front().first, points.back().first, 0.02);
            EXPECT_NEAR(points.front().second, points.back().second, 0.02);
            continue;
        }
        // The anchor nearest the expected middle angle lies on the arc.
        const double a = c.midAngle * M_PI / 180;
        const double mx = cx + c.endRadius * kMm * std::cos(a);
        const double my = cy + c.endRadius * kMm * std::sin(a);
        double best = 1e9;
        // Points of the path in order: anchors every third after the first.
        for (size_t i = 0; i < points.size(); i += 3)
            best = std::min(best, std::hypot(points[i].first - mx, points[i].second - my));
        // A Bezier's own middle is checked where no anchor lies there.
        for (size_t i = 0; i + 3 < points.size(); i += 3) {
            const auto& p0 = points[i];
            const auto& p1 = points[i + 1];
            const auto& p2 = points[i + 2];
            const auto& p3 = points[i + 3];
            const double bx = (p0.first + 3 * p1.first + 3 * p2.first + p3.first) / 8;
            const double by = (p0.second + 3 * p1.second + 3 * p2.second + p3.second) / 8;
            best = std::min(best, std::hypot(bx - mx, by - my));
        }
        if (c.endRadius == 20) {
            EXPECT_LT(best, 0.005 * kMm);
            // Every cubic's middle lies on the circle.
            for (size_t i = 0; i + 3 < points.size(); i += 3) {
                const double bx = (points[i].first + 3 * points[i + 1].first +
                                   3 * points[i + 2].first + points[i + 3].first) /
                                  8;
                const double by = (points[i].second + 3 * points[i + 1].second +
                                   3 * points[i + 2].second + points[i + 3].second) /
                                  8;
                EXPECT_NEAR(std::hypot(bx - cx, by - cy), 20 * kMm, 0.005 * kMm);
            }
        } else {
            // From 40 mm east round the short way to 2 mm north.
            ASSERT_EQ(points.size(), 4u);
            const double bx =
                (points[0].first + 3 * points[1].first + 3 * points[2].first + points[3].first) / 8;
            const double by = (points[0].second + 3 * points[1].second + 3 * points[2].second +
                               points[3].second) /
                              8;
            EXPECT_GT(bx, cx);
            EXPECT_GT(by, cy);
            EXPECT_NEAR(points.back().first, 50 * kMm, 0.01);
            EXPECT_NEAR(points.back().second, 52 * kMm, 0.01);
        }
        EXPECT_NEAR(points.front().first, (c.record[8] == '7' ? 70 : 90) * kMm, 0.01);
    }
}

TEST(CFF2Converter, NestedSubroutinesFindTheirFormsAndCyclesFail) {
    const std::string subs = "SUB,OUTER\nC,INNER,0,0,0,1,1\nL,1,99,0,0,0,0,10\nEND\n"
                             "SUB,INNER\nL,1,99,0,0,0,10,0\nEND\n";
    Converted d(dieFile("UM\nLL,0,0\nUR,100,100\n", "C,OUTER,50,50,90,1,1\n", subs));
    ASSERT_TRUE(d.ok) << messages(d.info);
    CosObj resources = pdfDictGet(d.page(0), "Resources");
    CosObj outer = pdfDictGet(pdfDictGet(resources, "XObject"), "OUTER");
    ASSERT_EQ(CosObjGetType(outer), CosStream);
    CosObj inner = pdfDictGet(pdfDictGet(pdfDictGet(outer, "Resources"), "XObject"), "INNER");
    ASSERT_EQ(CosObjGetType(inner), CosStream);
    // The outer form's box holds the inner form's drawing.
    double bbox[4];
    ASSERT_EQ(pdfGetNumberArray(pdfDictGet(CosStreamDict(outer), "BBox"), bbox), 4);
    EXPECT_GE(bbox[2], 10 * kMm - 0.6);
    // Both subroutines get pages of their own after the main page.
    // OUTER gets a page of its own; INNER, 1 point high, does not.
    EXPECT_EQ(d.tool->numPages(), 2);
    EXPECT_EQ(d.converter->madePages(), (std::vector<int32_t>{0, 1}));
    const fs::path file = d.save();
    EXPECT_EQ(checkAll(file), "");
    // Rotated by 90 degrees about (50, 50) mm: the inner line runs up from there.
    const Gray g = renderGray(file, 1, 72);
    ASSERT_GT(g.width, 0);
    const int x = int(50 * kMm), y = g.height - int(55 * kMm);
    EXPECT_LT(g.at(x, y), 100);
    EXPECT_GT(g.at(x + 10, y), 200);

    Converted cycle(dieFile("UM\n", "C,A,0,0,0,1,1\n",
                            "SUB,A\nC,B,0,0,0,1,1\nEND\nSUB,B\nC,A,0,0,0,1,1\nEND\n"));
    EXPECT_TRUE(cycle.valid);
    EXPECT_FALSE(cycle.ok);
    Converted missing(dieFile("UM\n", "C,NONE,0,0,0,1,1\n"));
    EXPECT_FALSE(missing.ok);
}

TEST(CFF2Converter, StoresTheFileAsReadWithItsInks) {
    const std::string text = dieFile("UM\n", "L,1,1,0,0,0,10,10\nL,1,150,0,0,0,5,5\n");
    Converted d(text);
    ASSERT_TRUE(d.ok);
    CosObj tools = pdfDictGet(d.page(0), "KRVS_Tools");
    CosObj stored = pdfDictGet(tools, "CFF2");
    std::vector<char> data;
    ASSERT_TRUE(pdfReadStreamData(stored, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    EXPECT_EQ(stringValue(pdfDictGet(CosStreamDict(stored), "Version")), "21.00.018");
    CosObj cd = pdfDictGet(tools, "CD");
    EXPECT_TRUE(pdfDictKnown(cd, "CFF2-Cutting"));
    EXPECT_TRUE(pdfDictKnown(cd, "CFF2-Color")); // line type 150 is drawn as 0
    const std::string content = d.content(0);
    EXPECT_NE(content.find("/cs0 CS"), std::string::npos);
    // Read back from the stored stream, the same geometry comes out.
    double matrix[6];
    CFF2Converter again(stored, matrix);
    EXPECT_TRUE(again.isValid());
    EXPECT_EQ(matrix[0], 1);
    ASSERT_TRUE(again.convert(*d.tool, 0.5));
    const std::string second = d.content(again.mainPage());
    EXPECT_NE(second.find("0.5 w"), std::string::npos);
    EXPECT_EQ(pathPoints(second), pathPoints(content));
}
