// The page-box engine on files made by ReportLab and Ghostscript and opened in the host: rotated
// pages, boxes inherited from the page tree (qpdf keeps them there), a right-to-left reading
// direction; boxes read back by pdfinfo -box, the text by pdftotext, files checked by qpdf,
// mutool and Ghostscript.
#include <gtest/gtest.h>

#include "base/fixed_point.h"
#include "color/s_color.h"
#include "pdf/doc/page_range.h"
#include "settings/page_box_set.h"
#include "settings/pagebox_fixture.h"
#include "settings/settings_fixture.h"

using namespace pageboxtest;
namespace fs = std::filesystem;

namespace {

constexpr double kMM = 72 / 25.4;

// Three A4 pages made by ReportLab (the second turned by 90 degrees), each naming itself.
fs::path reportLabPages(const fptest::TempDir& dir) {
    const fs::path file = dir / "reportlab.pdf";
    const bool made = settingstest::runReportLab(
        "c.setPageSize((595.276, 841.89))\n"
        "for i in range(3):\n"
        "    if i == 1:\n"
        "        c.setPageRotation(90)\n"
        "    else:\n"
        "        c.setPageRotation(0)\n"
        "    c.setFont('Helvetica', 30)\n"
        "    c.drawString(100, 400, 'Sheet %d' % (i + 1))\n"
        "    c.showPage()\n",
        file);
    EXPECT_TRUE(made);
    return file;
}

} // namespace

TEST(TrfmFiles, TrimBoxesWithAdjustmentAndCropMarksOnReportLabPages) {
    fptest::TempDir dir;
    const fs::path source = reportLabPages(dir);
    doctest::ToolOnFile t(source);
    ASSERT_EQ(t.tool->numPages(), 3);
    ASSERT_EQ(t.tool->getPageRotate(1), 90);
    PageBoxSet set;
    set.setAdjustFlags(PageBoxSet::MediaAdjust::AroundBleed, PageBoxSet::BleedAdjust::AroundTrim);
    const PageRange range(3, PageRange::kPageList, 0, 2, 0);
    const double trim[4] = {20, 20, 190, 277}; // mm
    EXPECT_EQ(set.setBoxOnRange(t.tool.get(), range, "TrimBox", kUnitMM, trim,
                                PageBoxSet::BoxValue::Given, PageBoxSet::MediaGrowth::Extended),
              3);
    const double k[4] = {0, 0, 0, 1};
    SColor black("Black", 4, 4, k, 0);
    TrfmTool marks;
    TrfmTool::MarksParams mp;
    mp.cropColour = &black;
    mp.cropOffset = 3 * kMM;
    mp.cropLength = 10 * kMM;
    EXPECT_EQ(marks.addPrintersMarks(t.tool.get(), range, mp), 3);
    const fs::path out = dir / "out.pdf";
    doctest::saveCopy(*t.tool, out);
    EXPECT_EQ(doctest::checkAll(out), "");
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const Rect trimBox = pdfinfoBox(out, page, "TrimBox");
        const Rect media = pdfinfoBox(out, page, "MediaBox");
        ASSERT_EQ(trimBox.size(), 4u);
        ASSERT_EQ(media.size(), 4u);
        // The marks needed 13 mm beside the TrimBox: more than the 8 mm of the adjustment.
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(trimBox[i] - media[i], 13 * kMM, 0.02);
            EXPECT_NEAR(media[i + 2] - trimBox[i + 2], 13 * kMM, 0.02);
        }
        // The turned page is upright now: its TrimBox lies across.
        EXPECT_NEAR(trimBox[2] - trimBox[0], (page == 2 ? 257 : 170) * kMM, 0.02);
    }
    // The turned page was put upright, its text with it.
    const auto text = fptest::runProgram({"pdftotext", "-f", "2", "-l", "2", out.string(), "-"});
    EXPECT_NE(text.out.find("Sheet 2"), std::string::npos);
    EXPECT_EQ(t.tool->getPageRotate(1), 0);
}

TEST(TrfmFiles, InheritedBoxesOfAGhostscriptFileAndItsUndo) {
    fptest::TempDir dir;
    const fs::path made = dir / "gs.pdf";
    ASSERT_TRUE(doctest::ghostscriptPdf("<< /PageSize [500 400] >> setpagedevice\n"
                                        "0 0 1 setrgbcolor 100 100 200 100 rectfill showpage\n"
                                        "0 1 0 setrgbcolor 50 50 100 100 rectfill showpage\n",
                                        made));
    // The page tree holds a common MediaBox and CropBox; the pages have none of their own.
    const fs::path source = dir / "inherited.pdf";
    const std::string script = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
root = pdf.Root.Pages
root.MediaBox = pikepdf.Array([0, 0, 500, 400])
root.CropBox = pikepdf.Array([10, 10, 490, 390])
for p in pdf.pages:
    for key in ("/MediaBox", "/CropBox"):
        if key in p.obj:
            del p.obj[key]
pdf.save(sys.argv[2])
)";
    ASSERT_NE(settingstest::runPython(script + "print('ok')", {made.string(), source.string()}),
              "");
    doctest::ToolOnFile t(source);
    ASSERT_EQ(t.tool->numPages(), 2);
    const fs::path before = dir / "before.pdf";
    doctest::saveCopy(*t.tool, before);
    TrfmTool tool;
    EXPECT_EQ(tool.removeRedundantCropBoxes(t.tool.get()), 0);
    // Shifting the boxes of page 2 moves its own copies; page 1 keeps the inherited ones.
    ASSERT_TRUE(tool.shiftBoxes(t.tool.get(), 1, 5, 5, kUnitMM, TrfmTool::Snapshot::TakenFirst));
    const fs::path shifted = dir / "shifted.pdf";
    doctest::saveCopy(*t.tool, shifted);
    expectRect(pdfinfoBox(shifted, 2, "CropBox"), {10 - 5 * kMM, 10 - 5 * kMM, 490 - 5 * kMM,
                                                   390 - 5 * kMM},
               0.01);
    expectRect(pdfinfoBox(shifted, 1, "CropBox"), {10, 10, 490, 390}, 0.01);
    EXPECT_EQ(tool.writeBoxes(t.tool.get()), 1);
    const fs::path undone = dir / "undone.pdf";
    doctest::saveCopy(*t.tool, undone);
    expectRect(pdfinfoBox(undone, 2, "CropBox"), {10, 10, 490, 390}, 0.01);
    expectRect(pdfinfoBox(undone, 2, "MediaBox"), {0, 0, 500, 400}, 0.01);
    EXPECT_EQ(tool.writeBoxes(t.tool.get()), 0);
    EXPECT_EQ(doctest::checkAll(undone), "");
}
