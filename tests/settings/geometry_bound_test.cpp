// The geometry model bound to documents of the host made by ReportLab and pikepdf: every page
// normalised at binding (rotation and /UserUnit baked in, CropBoxes equal to the MediaBox
// removed), the boxes of the current page, page labels in the message list, and the pairing
// patterns of real page counts.
#include "settings/geometry_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/fixed_point.h"
#include "settings/geometry_fixture.h"
#include "settings/message_capture.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace fs = std::filesystem;
using settingstest::HostView;

namespace {

using geotest::editWithPikepdf;

// Per page: /Rotate, /UserUnit, the MediaBox and whether a CropBox is present.
std::string pageGeometry(const fs::path& file) {
    return settingstest::runPython(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "for p in pdf.pages:\n"
        "    o = p.obj\n"
        "    print(int(o.get('/Rotate', 0)), float(o.get('/UserUnit', 1)),\n"
        "          [round(float(v), 2) for v in o.MediaBox], '/CropBox' in o)\n",
        {file.string()});
}

struct BoundGeometry {
    explicit BoundGeometry(int pages, const std::string& edits = std::string()) {
        EXPECT_TRUE(settingstest::makeNumberedPages(file, pages));
        if (!edits.empty()) {
            EXPECT_TRUE(editWithPikepdf(file, edits));
        }
        view = std::make_unique<HostView>(file);
        model = std::make_unique<GeometryData>();
        bound = model->AttachDocument(&m.run, view->view());
    }
    ~BoundGeometry() {
        if (model) {
            model->DetachDocument();
        }
    }
    fs::path save(const std::string& name) {
        const fs::path out = dir.path() / name;
        view->saveCopy(out);
        return out;
    }
    settingstest::Settings settings;
    fptest::TempDir dir;
    fs::path file = dir.path() / "pages.pdf";
    settingstest::CapturedRun m;
    std::unique_ptr<HostView> view;
    std::unique_ptr<GeometryData> model;
    bool bound = false;
};

} // namespace

TEST(GeometryBound, BindingTurnsPagesUprightAppliesUserUnitsAndDropsRedundantCropBoxes) {
    WINDOWTEST_NEED_HOST();
    BoundGeometry g(3, "pdf.pages[0].obj.Rotate = 90\n"
                       "pdf.pages[1].obj.UserUnit = 2\n"
                       "pdf.pages[1].obj.MediaBox = [0, 0, 300, 400]\n"
                       "pdf.pages[2].obj.CropBox = [0.05, 0, 612, 792.05]\n");
    ASSERT_TRUE(g.bound);
    EXPECT_EQ(pageGeometry(g.save("bound.pdf")),
              "0 1.0 [0.0, 0.0, 792.0, 612.0] False\n"
              "0 1.0 [0.0, 0.0, 600.0, 800.0] False\n"
              "0 1.0 [0.0, 0.0, 612.0, 792.0] False\n");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", g.save("checked.pdf").string()}).exitCode,
              0);
    // The current page's boxes in the unit (millimetres).
    EXPECT_NEAR(g.model->pageBoxes[0][2], 792 * 25.4 / 72, 1e-6);
    EXPECT_NEAR(g.model->pageBoxes[3][3], 612 * 25.4 / 72, 1e-6);
    ASSERT_TRUE(g.model->SetCurrentPage(1));
    EXPECT_NEAR(g.model->pageBoxes[0][3], 800 * 25.4 / 72, 1e-6);
    // Changing to the page already current refreshes nothing.
    g.model->pageBoxes[0][3] = 1;
    EXPECT_FALSE(g.model->SetCurrentPage(1));
    EXPECT_EQ(g.model->pageBoxes[0][3], 1);
}

TEST(GeometryBound, APageLabelOtherThanThePageNumberIsShown) {
    WINDOWTEST_NEED_HOST();
    BoundGeometry g(3, "from pikepdf import Dictionary, Name, Array\n"
                       "pdf.Root.PageLabels = Dictionary(Nums=Array([0, Dictionary(S=Name.r),"
                       " 2, Dictionary(S=Name.D, St=3)]))\n");
    ASSERT_TRUE(g.bound);
    EXPECT_EQ(g.m.messages.text(), "1 Page label: i\n");
    g.model->SetCurrentPage(1);
    EXPECT_EQ(g.m.messages.text(), "1 Page label: ii\n");
    // Page 3 is labelled 3: nothing to say.
    g.model->SetCurrentPage(2);
    EXPECT_EQ(g.m.messages.text(), "");
}

TEST(GeometryBound, PairingPatternsOfRealPageCounts) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        int pages;
        int splitMode;
        int section;
        const char* sequential;
        const char* booklet;
    } cases[] = {
        {7, 1, 1024, "1-2,3-4,5-6,7", "6-1,2-5,4-3,7"},
        {11, 1, 1024, "1-2,3-4,..,9-10,11", "10-1,2-9,..,5-6,11"},
        {40, 1, 16, "1-2,3-4,..,39-40", "16-1,2-15,32-17,..."},
        {5, 0, 1024, "1-2,3-4,..,9-10", "10-1,2-9,..,6-5"},
        {2, 0, 1024, "1-2,3-4", "4-1,2-3"},
        {1, 2, 1024, "1", "1"},
    };
    for (const Case& c : cases) {
        BoundGeometry g(c.pages);
        ASSERT_TRUE(g.bound);
        g.model->splitMode = c.splitMode;
        g.model->sectionPages = c.section;
        EXPECT_STREQ(g.model->GetPairPattern(0), c.sequential) << c.pages;
        EXPECT_STREQ(g.model->GetPairPattern(1), c.booklet) << c.pages;
        // Bound: two parts side by side pair as well.
        EXPECT_TRUE(g.model->PairingApplies());
    }
}
