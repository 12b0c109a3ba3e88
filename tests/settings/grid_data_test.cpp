// The least grid model: grid lines laid out along each axis of a page box (order, repetition,
// mirrored pages, the closing line), grid sets in micrometres read back equal, and grid marks
// written outside the TrimBox of a ReportLab page (qpdf --check).
#include "settings/grid_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/fixed_point.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/geometry_data.h"
#include "settings/geometry_fixture.h"
#include "settings/message_capture.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace fs = std::filesystem;

namespace {

// The x positions (mm from the CropBox's left edge) of the vertical lines of page `page`.
std::vector<double> verticalLines(const GridData& grid, PDFTool& tool, int page) {
    std::vector<double> xs;
    // The callback sees the lines of both axes as boxes. A vertical line has no width, so x0
    // equals x1 exactly, and horizontal lines drop out here.
    grid.ForEachPageBox(
        &tool, page,
        [&](double x0, double, double x1, double) {
            if (x0 == x1)
                xs.push_back(std::round(x0 * 1000) / 1000);
            return true;
        },
        3, kUnitMM, GridData::LineY::FromCropBottom);
    return xs;
}

} // namespace

TEST(GridDataLines, DistancesAreLaidOutByOrderRepetitionAndMirroredPages) {
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings;
    fptest::TempDir dir;
    // Points per millimetre, since the page is built in points while distances and results are in
    // millimetres: 210 mm becomes about 595.28 points.
    const double mm = 72 / 25.4;
    const fs::path file = dir.path() / "a4.pdf";
    ASSERT_TRUE(geotest::makePages(file, "[(" + std::to_string(210 * mm) + ", " +
                                             std::to_string(297 * mm) + ", None)] * 2"));
    settingstest::HostView view(file);
    AnyInfo info;
    PDFTool tool(view.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    // Distances and expected lines are in millimetres, the lines counted from the left edge in the
    // order they are reported. Order 0 steps from the left, 1 from the right, 2 from both in turn.
    // With {10, 20} in turn on a 210 mm page, the first line is at 10, the second at 210 - 20 =
    // 190, and the closing step from the left reaches that same 190. A repeated 50 runs on to 250,
    // the first line past the edge, and gets no closing line.
    struct Case {
        const char* what;
        std::vector<double> distances;
        int order;
        bool repeat;
        int mirror;
        int page;
        std::vector<double> lines;
    } cases[] = {
        {"none positive: only the closing step, on the edge", {}, 0, false, 0, 0, {}},
        {"a zero step in between", {10, 0, 10}, 0, false, 0, 0, {10, 20}},
        {"alternating, closing on the right line", {10, 20}, 2, false, 0, 0, {10, 190, 190}},
        {"repeated past the box", {50}, 0, true, 0, 0, {50, 100, 150, 200, 250}},
        // The closing step lands on the far edge: no line.
        {"from the right", {30}, 1, false, 0, 0, {180}},
        {"mirrored on the first page", {30}, 0, false, 1, 0, {180}},
        {"not mirrored on the second page", {30}, 0, false, 1, 1, {30}},
        // The skipped step still counts for the alternation: 10 mm from the right.
        {"half a point is no step", {0.1, 10}, 2, false, 0, 0, {200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridData grid;
        for (size_t i = 0; i < c.distances.size(); ++i)
            grid.xDistances[i] = c.distances[i];
        grid.xOrder = c.order;
        grid.xRepeat = c.repeat;
        grid.xMirror = c.mirror;
        // The count reaches up to the last distance in use, so the zero in {10, 0, 10} is counted
        // and gives 3, although it draws no line.
        EXPECT_EQ(grid.GetXCount(), static_cast<int>(c.distances.size()));
        const std::vector<double> got = verticalLines(grid, tool, c.page);
        // A fatal check, because the loop below indexes both vectors by the same position.
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.lines[i], 0.01) << i;
    }
}

TEST(GridDataSets, SetsAreMicrometresAndUnitsConvert) {
    settingstest::Settings settings;
    fs::create_directories(settings.user() / "GridSets");
    GridData a;
    // A fraction of a micrometre, there to be lost: 10.0004 mm is 10000.4 micrometres and is
    // stored as 10000.
    a.xDistances[0] = 10.0004;
    a.yDistances[2] = 5;
    a.xRepeat = true;
    a.yOrder = 2;
    a.xMirror = 1;
    // No set of this name exists yet, so selecting it saves the current values as a new file,
    // which is read back below.
    ASSERT_TRUE(a.SelectSetByName("Folds"));
    ConfigFile keys;
    ASSERT_EQ(keys.Read((settings.user() / "GridSets" / "Folds").c_str()), ConfigFile::kOk);
    int32_t v = 0;
    EXPECT_EQ(keys.GetLong("X1", v), ConfigFile::kOk);
    EXPECT_EQ(v, 10000);
    // Find returns Count() for a key that is not there. Y1 is zero and is left out of the file,
    // while Y3 keeps its own number rather than moving up.
    EXPECT_EQ(keys.Find("Y1"), keys.Count());
    EXPECT_EQ(keys.GetLong("Y3", v), ConfigFile::kOk);
    EXPECT_EQ(v, 5000);
    GridData b;
    ASSERT_TRUE(b.SelectSet(b.FindSet("Folds")));
    // 10 and not 10.0004 shows that the value came through the file.
    EXPECT_NEAR(b.xDistances[0], 10, 1e-9);
    EXPECT_TRUE(b.xRepeat);
    EXPECT_EQ(b.yOrder, 2);
    EXPECT_EQ(b.GetYCount(), 3);
    // Changing the unit converts the distances already held: 5 mm becomes about 0.19685 inch.
    b.SetLengthUnit(kUnitInch);
    EXPECT_NEAR(b.yDistances[2], 5 / 25.4, 1e-12);
    GridData inch;
    // The unit is set before the distance, so the 1 below means one inch from the start. The file
    // still holds micrometres, hence 25400.
    inch.SetLengthUnit(kUnitInch);
    inch.xDistances[0] = 1;
    ASSERT_TRUE(inch.SelectSetByName("Inch"));
    ConfigFile inchKeys;
    ASSERT_EQ(inchKeys.Read((settings.user() / "GridSets" / "Inch").c_str()), ConfigFile::kOk);
    EXPECT_EQ(inchKeys.GetLong("X1", v), ConfigFile::kOk);
    EXPECT_EQ(v, 25400);
}

TEST(GeometrySets, TheSpecialEntriesOfThePageBoxListAreBuiltInNames) {
    settingstest::Settings settings;
    settingstest::CapturedRun m;
    GeometryData g;
    g.AttachDocument(&m.run, nullptr);
    for (const char* name : {"Custom", "content box", "AUTOMATIC", "Document"})
        EXPECT_TRUE(g.IsFactorySet(name)) << name;
    // One letter more than a built-in name, so matching a prefix is not enough.
    EXPECT_FALSE(g.IsFactorySet("Documents"));
    g.DetachDocument();
}

TEST(GridDataMarks, GridMarksGoOutsideTheTrimBoxAndTheFileStaysClean) {
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "page.pdf";
    ASSERT_TRUE(geotest::makePages(file, "[(300, 400, None)] * 2"));
    ASSERT_TRUE(geotest::editWithPikepdf(file, "for p in pdf.pages:\n"
                                               "    p.obj.TrimBox = [50, 50, 250, 350]\n"));
    settingstest::HostView view(file);
    AnyInfo info;
    PDFTool tool(view.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    GridData grid;
    // The unit has to be points before the distances are set. Both lines are measured from the
    // TrimBox, which starts at 50, so 100 puts them at 150.
    grid.SetLengthUnit(kUnitPoint);
    grid.xDistances[0] = 100;
    grid.yDistances[0] = 100;
    const std::string before = doctest::contentText(PDPageGetCosObj(PDDocAcquirePage(view.pd(), 0)));
    // The marks start 8 points outside the TrimBox and are 12 long. Below it they run from 50 - 8
    // = 42 down to 30, above it from 350 + 8 = 358 up to 370.
    ASSERT_TRUE(grid.AddGridMarks(&tool, PageRange(2, PageRange::kPageList, 0, 1, 0), nullptr, 8,
                                  12, 0.5, 3));
    const std::string after = doctest::contentText(PDPageGetCosObj(PDDocAcquirePage(view.pd(), 0)));
    // The vertical line at x = 150: marks below and above the TrimBox, twice (white under).
    EXPECT_NE(after.find("150.00 30.00 m 150.00 42.00 l"), std::string::npos) << after;
    EXPECT_NE(after.find("150.00 358.00 m 150.00 370.00 l"), std::string::npos);
    // The horizontal line at y = 150 gets its mark left of the TrimBox by the same sums.
    EXPECT_NE(after.find("30.00 150.00 m 42.00 150.00 l"), std::string::npos);
    EXPECT_NE(after, before);
    const fs::path out = dir.path() / "marked.pdf";
    view.saveCopy(out);
    EXPECT_TRUE(geotest::qpdfClean(out));
}
