// The trapping tool's trap editor on ReportLab pages trapped by the model and bound in the host:
// opening without a preview, selection by click and by rectangle, deletion with undo and redo
// judged on saved copies (pikepdf counts the trap marks), the preview switches, reopening on a
// page change, the outline editor's own undo, and the highlight colours.
#include "settings/trap_data.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/fp_string_table.h"
#include "color/cmm_para.h"
#include "base/config_file.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"
#include "views/gtk/page_view.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

FPStringTable* trapEdEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// Cyan beside magenta beside yellow on every page: two trapped edges per page.
bool trapEdMakePages(const fs::path& out, int pages) {
    return settingstest::runReportLab(
        "for i in range(" + std::to_string(pages) +
            "):\n"
            "    c.setFillColorCMYK(0.6, 0, 0, 0)\n"
            "    c.rect(100, 400, 150, 150, stroke=0, fill=1)\n"
            "    c.setFillColorCMYK(0, 1, 0, 0)\n"
            "    c.rect(250, 400, 150, 150, stroke=0, fill=1)\n"
            "    c.setFillColorCMYK(0, 0, 1, 0)\n"
            "    c.rect(400, 400, 100, 150, stroke=0, fill=1)\n"
            "    c.showPage()\n",
        out);
}

void trapEdNoMatching(const Settings& s) {
    CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
    ConfigFile file;
    para.writeConfig(file);
    fs::create_directories(s.config());
    file.Write((s.config() / TrapData::kColourSetFile).c_str());
}

// The trap marks in the contents of page 1 of the file.
int trapEdMarks(const fs::path& file) {
    const std::string out = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
p = pdf.pages[0]
c = p.Contents
data = c.read_bytes() if isinstance(c, pikepdf.Stream) else b''.join(s.read_bytes() for s in c)
print(data.count(b'/KRVS_Trap '))
)",
                                                    {file.string()});
    return out.empty() ? -1 : std::stoi(out);
}

} // namespace

TEST(TrapDataEditor, HighlightColoursAreStoredInTenThousandthsAndShownInverted) {
    Settings settings;
    TrapData model;
    const double rgb[3] = {0.5, 0.25, 1};
    model.SetHighlightColour(1, rgb, 1, TrapData::Highlight::MakeCurrent);
    EXPECT_EQ(model.highlight[3], 5000);
    EXPECT_EQ(model.highlight[4], 2500);
    EXPECT_EQ(model.highlight[5], 10000);
    EXPECT_EQ(model.highlight[9], 1);
    const double byte[3] = {255, 0, 127.5};
    model.SetHighlightColour(2, byte, 255, TrapData::Highlight::KeepCurrent);
    EXPECT_EQ(model.highlight[6], 10000);
    EXPECT_EQ(model.highlight[8], 5000);
    EXPECT_EQ(model.highlight[9], 1);
    double out[3];
    model.GetHighlightColour(out, 100);
    EXPECT_DOUBLE_EQ(out[0], 50);
    EXPECT_DOUBLE_EQ(out[1], 25);
    model.SetPreviewSwitch1(true);
    model.GetHighlightColour(out, 100);
    EXPECT_DOUBLE_EQ(out[0], 50);
    EXPECT_DOUBLE_EQ(out[1], 75);
    EXPECT_DOUBLE_EQ(out[2], 0);
    int kind = 0, sub = 0;
    model.GetViewValues(kind, sub);
    EXPECT_EQ(kind, 11);
    EXPECT_EQ(sub, 3);
}

TEST(TrapDataEditor, SelectDeleteUndoRedoAndReopenOnAnotherPage) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapEdNoMatching(settings);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "two.pdf";
    ASSERT_TRUE(trapEdMakePages(file, 2));
    HostView view(file);
    ToolRunContext run(trapEdEnglish());
    TrapData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    model.SetPageRangeText("1-2");
    ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages));
    const fs::path trapped = dir.path() / "trapped.pdf";
    view.saveCopy(trapped);
    const int marks = trapEdMarks(trapped);
    ASSERT_GE(marks, 2);

    // Opened with every switch off: no preview.
    ASSERT_TRUE(model.StartTrapEditor());
    auto* engine = static_cast<PDFTrap*>(model.GetPDFTool());
    EXPECT_FALSE(engine->isPreviewShown());
    EXPECT_TRUE(model.ShowsStoredTraps());
    // A click on the magenta square makes it the current layer, a colour layer.
    const double magenta[2] = {325, 475};
    int x = 0, y = 0;
    model.PageToDevice(magenta, x, y);
    model.SelectTrapAt(x, y, 0);
    ASSERT_TRUE(model.HasCurrentTrap());
    int kind = -1, sub = -1;
    model.GetViewValues(kind, sub);
    EXPECT_EQ(kind, 0);
    EXPECT_GT(model.GetCurrentTrapNumber(), 0);
    // A rectangle round all three squares selects what selecting all selects.
    model.SelectAllTraps();
    model.DescribeSelection(TrapData::Description::Full);
    const int all = model.selectionCount;
    EXPECT_GE(all, 2);
    const double lowLeft[2] = {90, 390}, upRight[2] = {510, 560};
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    model.PageToDevice(lowLeft, x1, y1);
    model.PageToDevice(upRight, x2, y2);
    model.SelectTrapsInRect(x1, y1, x2, y2, 0);
    model.DescribeSelection(TrapData::Description::Full);
    EXPECT_EQ(model.selectionCount, all);
    EXPECT_EQ(model.selectionTints(0).size(), size_t(model.workingColors()->count()));

    // Deleting the selected layers' traps, then undo and redo, each written into the page.
    model.highlightMode = 2;
    EXPECT_FALSE(model.CanUndo());
    ASSERT_TRUE(model.DeleteSelectedTraps());
    const fs::path deleted = dir.path() / "deleted.pdf";
    view.saveCopy(deleted);
    EXPECT_EQ(trapEdMarks(deleted), 0);
    EXPECT_TRUE(model.CanUndo());
    ASSERT_TRUE(model.Undo());
    EXPECT_TRUE(model.CanRedo());
    const fs::path undone = dir.path() / "undone.pdf";
    view.saveCopy(undone);
    EXPECT_EQ(trapEdMarks(undone), marks);
    ASSERT_TRUE(model.Redo());
    const fs::path redone = dir.path() / "redone.pdf";
    view.saveCopy(redone);
    EXPECT_EQ(trapEdMarks(redone), 0);
    ASSERT_TRUE(model.Undo());

    // A switch that turns the preview on; the page change closes and reopens the editor with
    // the switches kept.
    model.SetPreviewSwitch1(true);
    EXPECT_TRUE(engine->isPreviewShown());
    ASSERT_TRUE(model.SetCurrentPage(1));
    EXPECT_TRUE(model.IsTrapEditorOpen());
    EXPECT_EQ(model.editorSwitches[0], 1);
    EXPECT_EQ(engine->pageModelIndex(), 1);
    EXPECT_TRUE(engine->isPreviewShown());

    // With the outline editor open, undo and redo are the outline's.
    model.SetPreviewSwitch1(false);
    model.SelectAllTraps();
    model.StepTrap(1);
    ASSERT_TRUE(model.StartOutlineEditor());
    EXPECT_FALSE(model.CanUndo());
    model.Undo();
    ASSERT_TRUE(model.StopOutlineEditor(EditEnd::Cancelled));
    EXPECT_FALSE(model.IsOutlineEditorOpen());

    ASSERT_TRUE(model.StopTrapEditor(TrapData::EditorSwitches::Cleared));
    EXPECT_EQ(model.editorSwitches[0], 0);
    EXPECT_FALSE(engine->isPreviewShown());
    const fs::path closed = dir.path() / "closed.pdf";
    view.saveCopy(closed);
    EXPECT_EQ(trapEdMarks(closed), marks);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", closed.string()}).exitCode, 0);
    model.DetachDocument();
}

// The contents of page 1 of a saved file, decoded.
std::string trapEdContents(const fs::path& file) {
    return settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
c = pdf.pages[0].Contents
data = c.read_bytes() if isinstance(c, pikepdf.Stream) else b''.join(s.read_bytes() for s in c)
sys.stdout.write(data.decode('latin-1'))
)",
                                   {file.string()});
}

// An edit and its undo leave the page's outlines as the run wrote them, however often, and each
// cycle leaves the page byte for byte as the run wrote it: reading a page widens its rectangles
// by 1 um for the shape operations, and that widening is not written back (a rectangle grew by
// about 0.003 pt with each cycle).
TEST(TrapDataEditor, AnEditAndItsUndoLeaveThePageAsTheRunWroteIt) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapEdNoMatching(settings);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "one.pdf";
    ASSERT_TRUE(trapEdMakePages(file, 1));
    HostView view(file);
    ToolRunContext run(trapEdEnglish());
    TrapData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages));
    const fs::path trapped = dir.path() / "trapped.pdf";
    view.saveCopy(trapped);
    const std::string written = trapEdContents(trapped);
    ASSERT_NE(written.find("/KRVS_Trap"), std::string::npos) << written;
    // The painted outlines: every line that ends in "re".
    auto rectangles = [](const std::string& text) {
        std::string lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.size() > 3 && line.compare(line.size() - 3, 3, " re") == 0)
                lines += line + "\n";
        return lines;
    };
    EXPECT_NE(rectangles(written).find("400 400 100 150 re"), std::string::npos) << written;
    std::string firstCycle;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(model.StartTrapEditor());
        model.SelectAllTraps();
        ASSERT_TRUE(model.DeleteSelectedTraps());
        ASSERT_TRUE(model.Undo());
        ASSERT_TRUE(model.StopTrapEditor(TrapData::EditorSwitches::Cleared));
        const fs::path undone = dir.path() / ("undone" + std::to_string(cycle) + ".pdf");
        view.saveCopy(undone);
        const std::string now = trapEdContents(undone);
        EXPECT_EQ(rectangles(now), rectangles(written));
        // Nothing painted changes, so nothing is added either: the first cycle wrote an
        // overprint-mode state between the two traps that the second trap set anew.
        EXPECT_EQ(now, written);
        if (cycle == 0)
            firstCycle = now;
        else
            EXPECT_EQ(now, firstCycle);
    }
    model.DetachDocument();
}

// The highlight and the preview are seen in the view's own shown image: the traps along the
// edge between cyan and magenta in the highlight colour (green), which the page does not have.
TEST(TrapDataEditor, HighlightAndPreviewAreDrawnInTheView) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapEdNoMatching(settings);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "one.pdf";
    ASSERT_TRUE(trapEdMakePages(file, 1));
    HostView view(file);
    ToolRunContext run(trapEdEnglish());
    TrapData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages));
    AVPageView pageView = model.pageView();
    ASSERT_NE(pageView, nullptr);
    AVPageViewZoomTo(pageView, AVZoomNoVary, 4 << 16);
    fptest::pumpWindows();
    // Green pixels in a band around the cyan/magenta edge (x = 250 points, y 400..550).
    auto greenAtEdge = [&]() {
        AVPageViewDrawNow(pageView);
        fptest::pumpWindows();
        cairo_surface_t* shown = fphost::PageView::from(pageView).shownImage();
        if (!shown)
            return -1;
        cairo_surface_flush(shown);
        const int stride = cairo_image_surface_get_stride(shown);
        const int w = cairo_image_surface_get_width(shown);
        const int h = cairo_image_surface_get_height(shown);
        const unsigned char* data = cairo_image_surface_get_data(shown);
        const double a[2] = {246, 420}, b[2] = {254, 530};
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        model.PageToDevice(a, x0, y0);
        model.PageToDevice(b, x1, y1);
        int count = 0;
        for (int y = std::max(0, std::min(y0, y1)); y <= std::min(h - 1, std::max(y0, y1)); ++y)
            for (int x = std::max(0, std::min(x0, x1)); x <= std::min(w - 1, std::max(x0, x1)); ++x) {
                uint32_t v = 0;
                std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
                const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, bl = v & 0xFF;
                count += g > 200 && r < 80 && bl < 80 ? 1 : 0;
            }
        return count;
    };
    ASSERT_EQ(greenAtEdge(), 0);
    ASSERT_TRUE(model.StartTrapEditor());
    EXPECT_EQ(greenAtEdge(), 0); // no switch on: nothing drawn
    model.SelectAllTraps();
    model.highlightMode = 2;
    model.SetHighlight(true);
    EXPECT_GT(greenAtEdge(), 0);
    model.SetHighlight(false);
    EXPECT_EQ(greenAtEdge(), 0);
    model.SetPreviewSwitch1(true);
    EXPECT_GT(greenAtEdge(), 0) << "preview";
    model.SetPreviewSwitch1(false);
    ASSERT_TRUE(model.StopTrapEditor(TrapData::EditorSwitches::Cleared));
    EXPECT_EQ(greenAtEdge(), 0);
    model.DetachDocument();
}
