// The versioning window in the in-process host with windows (Xvfb), over ReportLab leaflets (EN,
// and DE whose orange box on page 2 moved): Continue in the start dialog opens it on the
// prepared model; the window check at its default size and with texts a third longer (PNGs
// under the build folder); the display types by the view's keys, judged from the page object's
// renders and the window's own drawing (type 7 of equal base parts is white, of page 2 not);
// page keys at the first page, the left width rule, start again and closing; a ".ptv" job opens
// the window directly, without start again, and over a job after its cleanup it writes no file.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/tool_factories.h"
#include "color/s_col_table.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/version_options.h"
#include "support/docs_rows.h"
#include "support/reader_boxes.h"
#include "support/resize_steps.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/versioning/dlg_version.h"
#include "tools/versioning/vers_dlg_para.h"
#include "tools/versioning/vers_dlg_selection.h"
#include "tools/versioning/vers_docs_view.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/vers_factory.h"
#include "tools/versioning/vers_frame.h"
#include "tools/versioning/vers_view.h"
#include "tools/versioning/version_data.h"
#include "toolui/acrobat_frame.h"
#include "toolui/base_frame_layout.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/go_node.h"
#include "toolui/tool_run_context.h"
#include "versioning_fixture.h"
#include "view/qvx_properties.h"

namespace fs = std::filesystem;

namespace {

class VersFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        costest::bindHost();
        ASSERT_TRUE(
            verstest::makeLeaflets(folder_, {{"Leaflet_DE.pdf", "DE", 2, 595.276, 841.89, true},
                                             {"Leaflet_EN.pdf", "EN"}}));
        SetVersionFrameOpener(&OpenVersionFrame);
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        VersFactory::Instance()->Exit();
        fptest::pumpWindows();
    }
    VersionData* model(const fs::path& folder) {
        auto* m = new VersionData();
        m->InitSettings();
        m->documentFolder = folder.string() + "/";
        return m;
    }
    VersionData* model() { return model(folder_); }
    // Through the start dialog: every file of the folder selected, Continue.
    VersFrame* openThroughDialog(const fs::path& folder = fs::path()) {
        ShowVersionDialog(model(folder.empty() ? folder_ : folder));
        DlgVersion* d = GetVersionDialog();
        EXPECT_NE(d, nullptr);
        if (!d)
            return nullptr;
        EXPECT_TRUE(fptest::showAndSettle(d));
        wxListCtrl* files = d->m_listFiles;
        for (long r = 0; r < files->GetItemCount(); ++r)
            files->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        d->EnableControls();
        fptest::clickButton(d->m_buttonContinue);
        fptest::pumpWindows();
        const std::vector<VersFrame*> frames = VersFactory::Instance()->Frames();
        EXPECT_EQ(frames.size(), 1u);
        if (frames.size() != 1)
            return nullptr;
        EXPECT_TRUE(fptest::showAndSettle(frames[0]));
        return frames[0];
    }
    // The page object comes to draw the display type (the view paints on its own time).
    static bool drawsType(VersFrame* f, int type) {
        return fptest::waitForWindows([&] {
            f->View()->RedrawAll();
            f->View()->Update();
            fptest::pumpWindows();
            return f->View()->Page()->ShownType() == type;
        });
    }
    // The share of white pixels the window drew inside the page (its frame line left out).
    static double whiteShare(VersFrame* f) {
        const fptest::WindowImage img = fptest::drawWindow(f);
        const fptest::WindowRect r = fptest::rectInTopLevel(f->View());
        GEVRect device;
        f->View()->get_DC().PageToDeviceRect(f->View()->Page()->GetBounds(), device);
        const int x0 = r.x + int(std::min(device.x, device.x + device.width)) + 2;
        const int y0 = r.y + int(std::min(device.y, device.y + device.height)) + 2;
        const int x1 = x0 + int(std::abs(device.width)) - 4,
                  y1 = y0 + int(std::abs(device.height)) - 4;
        long white = 0, all = 0;
        for (int y = std::max(y0, r.y); y < std::min({img.height, y1, r.y + r.height}); ++y)
            for (int x = std::max(x0, r.x); x < std::min({img.width, x1, r.x + r.width}); ++x) {
                ++all;
                white += img.at(x, y) == 0xFFFFFF ? 1 : 0;
            }
        return all ? double(white) / double(all) : -1;
    }
    // The window's drawing settles on a share of white that passes; before GTK has allocated
    // the view, a drawing of it comes out blank.
    static bool whiteShareComesTo(VersFrame* f, const std::function<bool(double)>& holds) {
        return fptest::waitForWindows([&] {
            f->View()->RedrawAll();
            f->View()->Update();
            fptest::pumpWindows();
            return holds(whiteShare(f));
        });
    }
    // Where the page's orange shows, as fractions of the page's width and height from its top
    // left corner (-1 without orange).
    static std::pair<double, double> orangeInView(VersFrame* f) {
        const fptest::WindowImage img = fptest::drawWindow(f);
        const fptest::WindowRect r = fptest::rectInTopLevel(f->View());
        GEVRect device;
        f->View()->get_DC().PageToDeviceRect(f->View()->Page()->GetBounds(), device);
        const double x0 = r.x + std::min(device.x, device.x + device.width);
        const double y0 = r.y + std::min(device.y, device.y + device.height);
        const double w = std::abs(device.width), h = std::abs(device.height);
        double sx = 0, sy = 0, n = 0;
        for (int y = int(y0); y < int(y0 + h) && y < img.height; ++y)
            for (int x = int(x0); x < int(x0 + w) && x < img.width; ++x) {
                const uint32_t p = img.at(x, y);
                const int red = (p >> 16) & 255, green = (p >> 8) & 255, blue = p & 255;
                if (red > 200 && green > 60 && green < 160 && blue < 80)
                    sx += x, sy += y, ++n;
            }
        if (n == 0)
            return {-1, -1};
        return {(sx / n - x0) / w, (sy / n - y0) / h};
    }
    // The window check of the stage the test brought the window to (it neither lengthens the
    // texts nor resizes); writes "<name>_<stage>.png" and returns the faults, empty when none.
    static std::string shownFaults(VersFrame* f, const std::string& name, const char* stage,
                                   bool german) {
        fptest::WindowCheck check;
        check.name = name;
        check.longerTexts = false;
        check.german = german;
        check.resize = false;
        fptest::WindowCheckReport report;
        fptest::checkShownWindow(f, stage, check, report);
        return report.ok() ? std::string() : report.text();
    }
    static void pressKey(VersFrame* f, int code) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        f->HandleKey(key);
    }
    fptest::TempDir dir_;
    fs::path folder_ = dir_ / "set";
    verstest::ToolImages images_;
};

} // namespace

TEST_F(VersFrameTest, ContinueOpensTheWindowOnThePreparedModelWithItsDisplayTypes) {
    VersFrame* f = openThroughDialog();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetVersionDialog(), nullptr) << "the dialog closed";
    ASSERT_NE(f->Data(), nullptr);
    ASSERT_NE(f->Data()->engine(), nullptr);
    EXPECT_EQ(f->Data()->engine()->count(), 2);
    EXPECT_NE(f->GetPDDoc(), nullptr);
    EXPECT_EQ(f->GetPageCount(), 2);
    EXPECT_TRUE(f->GetTitle().StartsWith("Tovanex Folioprep 2021 - ")) << f->GetTitle();
    EXPECT_TRUE(f->GetTitle().EndsWith(".pdf")) << f->GetTitle();
    // Started from a folder: the window can go back to the start dialog.
    EXPECT_NE(f->ToolBar()->FindById(BaseFrameLayout::kRestart), nullptr);
    ASSERT_TRUE(drawsType(f, 1));
    // The master's thumbnails with the current page marked.
    std::map<std::wstring, int> marked;
    f->DocumentsView()->CollectPageNodes(marked);
    EXPECT_EQ(marked[L"Ord"], 1);
    GONode* masterNode = f->DocumentsView()->Root()
                             ? f->DocumentsView()->Root()->FindByKindAndProp(L"DocNode", L"Doc", 0)
                             : nullptr;
    ASSERT_NE(masterNode, nullptr);
    EXPECT_NE(masterNode->FindByKindAndProp(L"PageNode", L"Ord", 2), nullptr) << "every page";
    // The digit keys choose the display type; 0 is no display type.
    const struct {
        int key, type;
    } keys[] = {{'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'8', 8}, {'0', 8}, {'1', 1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        pressKey(f, k.key);
        EXPECT_EQ(f->Data()->GetDisplayType(), k.type);
        EXPECT_TRUE(drawsType(f, k.type));
        if (k.type <= 6)
            EXPECT_TRUE(f->View()->Page()->HasRender(k.type));
    }
    // Type 7 on page 1: the two base parts are equal, so the difference is white.
    pressKey(f, '7');
    ASSERT_TRUE(drawsType(f, 7));
    GoVersionPage* page = f->View()->Page();
    ASSERT_GT(page->DiffWidth(), 0);
    const size_t n = size_t(page->DiffWidth()) * size_t(page->DiffHeight());
    EXPECT_EQ(*std::max_element(page->Difference(), page->Difference() + n), 0);
    EXPECT_TRUE(whiteShareComesTo(f, [](double s) { return s == 1.0; })) << whiteShare(f);
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("versioning_frame_type7")));
    // Page up on the first page changes nothing; page down goes to page 2, whose moved box
    // shows in the difference.
    f->Event(L"ChangePageByKey", 3, 0, 0);
    EXPECT_EQ(f->GetCurrentPage(), 0);
    f->Event(L"ChangePageByKey", 4, 0, 0);
    EXPECT_EQ(f->GetCurrentPage(), 1);
    // Page Up and Page Down as the view reads them.
    pressKey(f, WXK_PAGEUP);
    EXPECT_EQ(f->GetCurrentPage(), 0);
    pressKey(f, WXK_PAGEDOWN);
    EXPECT_EQ(f->GetCurrentPage(), 1);
    f->DocumentsView()->CollectPageNodes(marked);
    EXPECT_EQ(marked[L"Ord"], 2);
    ASSERT_TRUE(fptest::waitForWindows([&] {
        f->View()->RedrawAll();
        f->View()->Update();
        fptest::pumpWindows();
        const size_t m = size_t(page->DiffWidth()) * size_t(page->DiffHeight());
        return page->ShownType() == 7 && m > 0 &&
               *std::max_element(page->Difference(), page->Difference() + m) > 6;
    }));
    EXPECT_TRUE(whiteShareComesTo(f, [](double s) { return s > 0 && s < 0.99; })) << whiteShare(f);
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("versioning_frame_page2")));
    // Type 8 shows the same difference through the highlight palette.
    pressKey(f, '8');
    ASSERT_TRUE(drawsType(f, 8));
    EXPECT_TRUE(page->HasDifferenceImage(8));
    EXPECT_EQ(page->Palette()[3 * 6], 255);
    EXPECT_EQ(page->Palette()[3 * 7 + 1], 0) << "red from 7 on";
    // Another highlight colour: the palette and the image again, the renders kept.
    f->Data()->highlightColourIndex = 1;
    ASSERT_TRUE(fptest::waitForWindows([&] {
        f->Event(L"UpdatePage", 0, 0, 0);
        f->View()->Update();
        fptest::pumpWindows();
        return page->Palette()[3 * 7 + 1] == 255 && page->ShownType() == 8;
    }));
    EXPECT_TRUE(page->HasRender(5));
    EXPECT_TRUE(page->HasRender(6));
    EXPECT_EQ(page->Palette()[3 * 7], 0);
    EXPECT_EQ(page->Palette()[3 * 7 + 1], 255) << "green";
    EXPECT_TRUE(page->HasDifferenceImage(8));
    // Closing: the factory lists no window any more.
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
}

// The ink list shows four inks whole, their names drawn, above its bar (it showed about one and
// a half). In English and German, at 96 dpi and (where the suite runs it again) at 144.
TEST_F(VersFrameTest, TheInkGridShowsFourInksWhole) {
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::unique_ptr<fptest::GermanTexts> texts;
        if (german)
            texts = std::make_unique<fptest::GermanTexts>();
        VersFrame* f = openThroughDialog();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(drawsType(f, 1));
        wxGrid* grid = f->Parameters()->m_inkGrid;
        ASSERT_GE(grid->GetNumberRows(), 4);
        const fptest::WindowImage image = fptest::drawWindow(f);
        image.writePng(
            fptest::windowImageFile(german ? "versioning_ink_grid_german" : "versioning_ink_grid"));
        for (int row = 0; row < 4; ++row)
            EXPECT_GT(fptest::gridCellInk(image, grid, row, 0), 0)
                << "row " << row << " \"" << grid->GetCellValue(row, 0).utf8_string() << "\"";
        f->CloseFrame();
        fptest::pumpWindows();
    }
}

// The page shown whole stays whole as the window changes size, also after a fit to the page's
// width or height: the window chose a fit command from the view's size before the change. At
// each size the view's edges show no paper and the page's rectangle is drawn over (none of it
// left in the view's grey), at 96 and 144 dpi.
TEST_F(VersFrameTest, ThePageStaysWholeAsTheWindowChangesSize) {
    VersFrame* f = openThroughDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(drawsType(f, 1));
    VersView* v = f->View();
    // (Above the least height the panel comes to ask for once its lists are measured.)
    const wxSize least = f->GetMinSize();
    const wxSize opened(std::max(least.x, 1000), std::max(least.y, 1000));
    fptest::resizeThroughSteps(
        f, v, opened, "versioning_resized", [&](bool width) { f->FitView(width); },
        [&](const std::string& image) {
            v->RedrawAll();
            v->Update();
            fptest::pumpWindows();
            const fptest::WindowImage img = fptest::drawWindow(f);
            img.writePng(fptest::windowImageFile(image));
            if (!v->Page())
                return -1.0;
            // The share of the page's rectangle (inside its frame line) in the view's grey.
            GEVRect device;
            v->get_DC().PageToDeviceRect(v->Page()->GetBounds(), device);
            const fptest::WindowRect at = fptest::rectInTopLevel(v);
            const int x0 = at.x + int(std::ceil(std::min(device.x, device.x + device.width))) + 2;
            const int y0 = at.y + int(std::ceil(std::min(device.y, device.y + device.height))) + 2;
            const int x1 = x0 + int(std::fabs(device.width)) - 4,
                      y1 = y0 + int(std::fabs(device.height)) - 4;
            long grey = 0, all = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    ++all;
                    grey += x < 0 || y < 0 || x >= img.width || y >= img.height ||
                            img.at(x, y) == 0x787878;
                }
            return all > 0 ? double(grey) / double(all) : -1.0;
        });
    f->CloseFrame();
    fptest::pumpWindows();
}

TEST_F(VersFrameTest, TheWindowShowsEveryControlAtItsDefaultSizeAlsoWithLongerTexts) {
    for (bool longer : {false, true}) {
        SCOPED_TRACE(longer);
        std::unique_ptr<fptest::LongerTexts> texts;
        if (longer)
            texts = std::make_unique<fptest::LongerTexts>();
        VersFrame* f = openThroughDialog();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(drawsType(f, 1));
        EXPECT_GE(f->GetSize().GetHeight(), 700);
        // (Each stage is a window of its own here.)
        EXPECT_EQ(shownFaults(f, longer ? "versioning_frame_longer" : "versioning_frame_default",
                              "default", true),
                  "");
        f->CloseFrame();
        fptest::pumpWindows();
    }
}

// The selection panel's version row names the compared version, and a set with none (one
// document) shows no row: its "Version" label stood alone at the column's foot before. In the
// window's own image the named version is drawn beside its label.
TEST_F(VersFrameTest, TheVersionRowShowsWhereThereIsAVersionToCompare) {
    const fs::path one = dir_ / "one";
    ASSERT_TRUE(verstest::makeLeaflets(one, {{"Leaflet_DE.pdf", "DE"}}));
    const struct {
        fs::path folder;
        const char* stem;
        const char* compared; // "" without a row
    } cases[] = {{one, "versioning_frame_one_document", ""},
                 {folder_, "versioning_frame_two_documents", "Leaflet_EN.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        VersFrame* f = openThroughDialog(c.folder);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(drawsType(f, 1));
        VersDlgSelection* s = f->Selection();
        ASSERT_NE(s, nullptr);
        const bool row = *c.compared != 0;
        EXPECT_EQ(s->m_sideLabel->IsShownOnScreen(), row);
        EXPECT_EQ(s->m_sideName->IsShownOnScreen(), row);
        EXPECT_FALSE(s->m_sideGrid->IsShownOnScreen());
        if (row) {
            EXPECT_EQ(s->m_sideName->GetLabel().ToStdString(), c.compared);
            // Dark pixels of the name's text inside its place in the window's drawing.
            const fptest::WindowImage img = fptest::drawWindow(f);
            const fptest::WindowRect r = fptest::rectInTopLevel(s->m_sideName);
            int ink = 0;
            for (int y = std::max(0, r.y); y < std::min(img.height, r.y + r.height); ++y)
                for (int x = std::max(0, r.x); x < std::min(img.width, r.x + r.width); ++x) {
                    const uint32_t p = img.at(x, y);
                    ink += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 100 ? 1 : 0;
                }
            EXPECT_GT(ink, 20) << "the compared version's name is not drawn";
        }
        EXPECT_EQ(shownFaults(f, c.stem, "default", true), "");
        f->CloseFrame();
        fptest::pumpWindows();
    }
}

// The documents tree shows its rows whole in English and German, at 96 and 144 dpi: in the
// window's own image each row's text is drawn to its measured end, short of the tree's edge.
TEST_F(VersFrameTest, TheDocumentsTreeShowsItsRowsWhole) {
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::optional<fptest::GermanTexts> texts;
        if (german)
            texts.emplace();
        VersFrame* f = openThroughDialog();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(drawsType(f, 1));
        EXPECT_EQ(fptest::docsRowsFault(f, "versioning_tree_rows_", german, 1), "");
        f->CloseFrame();
        fptest::pumpWindows();
    }
}

TEST_F(VersFrameTest, StartAgainHandsTheModelBackToTheDialogAndTheLeftWidthIsBounded) {
    const struct {
        int preferred, left;
    } widths[] = {{100, 175}, {169, 175}, {170, 170}, {250, 250}, {400, 300}};
    for (const auto& w : widths)
        EXPECT_EQ(VersFrame::LeftWidthFor(w.preferred), w.left) << w.preferred;
    VersFrame* f = openThroughDialog();
    ASSERT_NE(f, nullptr);
    EXPECT_GE(f->Splitter()->GetSashPosition(), 170);
    EXPECT_LE(f->Splitter()->GetSashPosition(), 300);
    f->BackToStart();
    fptest::pumpWindows();
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
    DlgVersion* d = GetVersionDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->data(), nullptr);
    EXPECT_EQ(d->m_listFiles->GetItemCount(), 2) << "the set read again from its folder";
    // Continue again opens a new window.
    fptest::clickButton(d->m_buttonContinue);
    fptest::pumpWindows();
    ASSERT_EQ(VersFactory::Instance()->Frames().size(), 1u);
    // With a start dialog open already, start again lets the window's model go with its
    // documents and the dialog keeps its own.
    f = VersFactory::Instance()->Frames()[0];
    ShowVersionDialog(model());
    DlgVersion* open = GetVersionDialog();
    ASSERT_NE(open, nullptr);
    VersionData* kept = open->data();
    f->BackToStart();
    fptest::pumpWindows();
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
    EXPECT_EQ(GetVersionDialog(), open);
    EXPECT_EQ(open->data(), kept);
}

TEST_F(VersFrameTest, AVersionDescriptionOpensTheWindowWithoutStartAgain) {
    SidecarOpener open = GetSidecarOpener(".ptv");
    ASSERT_NE(open, nullptr);
    const fs::path ptv = dir_ / "job.pdf.ptv";
    fptest::writeFile(ptv, "NumVersion=2\nNumFiles=2\nNumPages=2\nFile1=" +
                               (folder_ / "Leaflet_EN.pdf").string() + "\nFile2=" +
                               (folder_ / "Leaflet_DE.pdf").string() + "\nV1=1\nV2=2\n");
    const std::string path = ptv.string();
    const std::wstring wide(path.begin(), path.end());
    open(nullptr, wide.c_str());
    fptest::pumpWindows();
    EXPECT_EQ(GetVersionDialog(), nullptr);
    const std::vector<VersFrame*> frames = VersFactory::Instance()->Frames();
    ASSERT_EQ(frames.size(), 1u);
    VersFrame* f = frames[0];
    EXPECT_TRUE(f->Data()->engine()->fromDescription());
    EXPECT_EQ(f->ToolBar()->FindById(BaseFrameLayout::kRestart), nullptr);
    EXPECT_NE(f->ToolBar()->FindById(BaseFrameLayout::kHelp), nullptr);
    ASSERT_TRUE(drawsType(f, 1));
    // Without changed version parts closing asks nothing.
    EXPECT_FALSE(f->Data()->CanCleanUp());
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
}

// The page frame is the compared box as a reader shows it: a trim box past the media is cut.
TEST_F(VersFrameTest, ThePageIsTheTrimBoxAReaderShows) {
    const fs::path past = dir_ / "past";
    ASSERT_TRUE(verstest::makeLeaflets(past, {{"Past_DE.pdf", "DE"}, {"Past_EN.pdf", "EN"}}));
    for (const char* name : {"Past_DE.pdf", "Past_EN.pdf"})
        for (int page : {1, 2})
            fptest::writePageEntries(past / name, page, {{"TrimBox", {-30, 40, 640, 900}}});
    const std::vector<double> trim = fptest::readerPageBox(past / "Past_DE.pdf", 1, "TrimBox");
    VersFrame* f = openThroughDialog(past);
    ASSERT_NE(f, nullptr);
    const GEVRect bounds = f->View()->Page()->GetBounds();
    EXPECT_NEAR(bounds.width, (trim[2] - trim[0]) / 72, 1e-3);
    EXPECT_NEAR(bounds.height, (trim[3] - trim[1]) / 72, 1e-3);
    f->CloseFrame();
    fptest::pumpWindows();
}

TEST_F(VersFrameTest, TurnedPagesAreShownUpright) {
    // Two leaflets whose pages carry /Rotate 90 (ReportLab lays the page's own space on its
    // side, landscape, so that it shows portrait): the orange box near the top left corner of
    // the page as written, so near the top right corner as the page is shown.
    const fs::path turned = dir_ / "turned";
    fs::create_directories(turned);
    const char* script = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
for path, language in ((sys.argv[1], 'EN'), (sys.argv[2], 'DE')):
    c = canvas.Canvas(path, pagesize=(595.276, 841.89))
    for p in range(2):
        c.setPageRotation(90)
        c.setFillColor(CMYKColor(0.8, 0.1, 0, 0))
        c.rect(300, 100, 250, 150, fill=1, stroke=0)
        c.setFillColor(CMYKColor(0, 0.6, 0.9, 0))
        c.rect(40, 450, 160, 120, fill=1, stroke=0)
        c.setFillColor(CMYKColorSep(0, 0, 0, 1, spotName='Text Black', density=1))
        c.setFont('Helvetica', 24)
        c.drawString(60, 400, '%s %d' % (language, p + 1))
        c.showPage()
    c.save()
)PY";
    const fs::path en = turned / "Turned_EN.pdf", de = turned / "Turned_DE.pdf";
    ASSERT_EQ(verstest::python(script, {en.string(), de.string()}).exitCode, 0);
    // The independent view of the page: pdftoppm turns it by its /Rotate.
    const fs::path ppm = dir_ / "turned_ref";
    ASSERT_EQ(fptest::runProgram({"pdftoppm", "-r", "20", "-f", "1", "-l", "1", "-singlefile",
                                  en.string(), ppm.string()})
                  .exitCode,
              0);
    const std::string data = fptest::readFile(dir_ / "turned_ref.ppm");
    int w = 0, h = 0, max = 0, used = 0;
    ASSERT_EQ(std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
    ASSERT_LT(w, h) << "shown portrait";
    double sx = 0, sy = 0, n = 0;
    const unsigned char* px = reinterpret_cast<const unsigned char*>(data.data()) + used + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* q = px + 3 * (size_t(y) * size_t(w) + size_t(x));
            if (q[0] > 200 && q[1] > 60 && q[1] < 160 && q[2] < 80)
                sx += x, sy += y, ++n;
        }
    ASSERT_GT(n, 0);
    const double refX = sx / n / w, refY = sy / n / h;
    EXPECT_GT(refX, 0.6);
    EXPECT_LT(refY, 0.4);

    VersFrame* f = openThroughDialog(turned);
    ASSERT_NE(f, nullptr);
    const GEVRect bounds = f->View()->Page()->GetBounds();
    EXPECT_NEAR(bounds.width, 595.276 / 72, 1e-6) << "the landscape box on its side";
    EXPECT_NEAR(bounds.height, 841.89 / 72, 1e-6);
    // Every picture of the page upright, where the independent render has it.
    for (int type : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(type);
        pressKey(f, '0' + type);
        ASSERT_TRUE(drawsType(f, type));
        const auto [x, y] = orangeInView(f);
        EXPECT_NEAR(x, refX, 0.05);
        EXPECT_NEAR(y, refY, 0.05);
    }
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("versioning_frame_turned")));
    // The base parts of equal pages are still equal.
    pressKey(f, '7');
    ASSERT_TRUE(drawsType(f, 7));
    GoVersionPage* page = f->View()->Page();
    const size_t m = size_t(page->DiffWidth()) * size_t(page->DiffHeight());
    ASSERT_GT(m, 0u);
    EXPECT_EQ(*std::max_element(page->Difference(), page->Difference() + m), 0);
    f->CloseFrame();
    fptest::pumpWindows();
}

// A description job after its cleanup: the version files hold their parts and the parts' stored
// version record, the base files are as they were. Opened over it, walked through its pages and
// display types and closed, the window asks nothing and writes no file.
TEST_F(VersFrameTest, OpenedOverACleanedUpJobWalkingItAndClosingChangesNoFile) {
    const fs::path job = dir_ / "job";
    const std::vector<std::string> names = {"en.pdf", "de.pdf", "base_a.pdf", "base_b.pdf"};
    ASSERT_TRUE(verstest::makeLeaflets(
        job, {{names[0], "EN"}, {names[1], "DE"}, {names[2], "BaseA"}, {names[3], "BaseB"}}));
    const fs::path ptv = job / "job.pdf.ptv";
    std::string keys = "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\nNameV1=EN\nNameV2=DE\n"
                       "V1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n";
    for (size_t n = 0; n < names.size(); ++n)
        keys += "File" + std::to_string(n + 1) + "=" + (job / names[n]).string() + "\n";
    fptest::writeFile(ptv, keys);
    {
        AnyInfo info;
        VersEngine engine{&info, FilePath(job.c_str())};
        SColTable inks{20};
        ASSERT_TRUE(engine.readDescription(FilePath(ptv.c_str())));
        ASSERT_TRUE(engine.checkPageCounts());
        ASSERT_TRUE(engine.collectInks(&inks));
        engine.dropUnselected();
        ASSERT_GE(engine.assignRoles(), 0);
        ASSERT_TRUE(engine.prepareAll(0, 1, &inks, VersionOptions(0, 0, 1.0, 1, 0, 0, 0), nullptr,
                                      nullptr, VersEngine::VersionParts::Kept));
        ASSERT_TRUE(engine.writeBackVersionParts(nullptr, nullptr));
    }
    // The version files carry the record a processed part is known by.
    const auto stored = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf, sys\n"
         "for path in sys.argv[1:]:\n"
         "    pdf = pikepdf.open(path)\n"
         "    tools = pdf.pages[0].obj.get('/KRVS_Tools')\n"
         "    print(tools is not None and '/Version' in tools)\n",
         (job / names[0]).string(), (job / names[1]).string()});
    ASSERT_EQ(stored.out, "True\nTrue\n");
    std::vector<std::string> before;
    for (const std::string& n : names)
        before.push_back(fptest::readFile(job / n));

    SidecarOpener open = GetSidecarOpener(".ptv");
    ASSERT_NE(open, nullptr);
    const std::string path = ptv.string();
    const std::wstring wide(path.begin(), path.end());
    open(nullptr, wide.c_str());
    fptest::pumpWindows();
    const std::vector<VersFrame*> frames = VersFactory::Instance()->Frames();
    ASSERT_EQ(frames.size(), 1u);
    VersFrame* f = frames[0];
    // A job with a base file opens on the base parts' comparison.
    ASSERT_TRUE(drawsType(f, f->Data()->GetDisplayType()));
    for (int key : {'3', '7'}) {
        SCOPED_TRACE(key);
        pressKey(f, key);
        ASSERT_TRUE(drawsType(f, key - '0'));
        f->Event(L"ChangePageByKey", 4, 0, 0);
        EXPECT_EQ(f->GetCurrentPage(), 1);
        ASSERT_TRUE(drawsType(f, key - '0'));
        f->Event(L"ChangePageByKey", 3, 0, 0);
        EXPECT_EQ(f->GetCurrentPage(), 0);
    }
    EXPECT_FALSE(f->Data()->CanCleanUp());
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
    for (size_t n = 0; n < names.size(); ++n)
        EXPECT_EQ(fptest::readFile(job / names[n]), before[n]) << names[n];
}

// The window's least size is what its controls need, whatever size it opened at or was given:
// resized down to it, up, wider and back, the least stays as it was, and at the least size every
// control shows whole in the window's image. The settings pane's least was once the height its
// sash was placed at, taken from the window's height at opening.
TEST_F(VersFrameTest, TheLeastSizeStaysAsTheWindowIsResizedDownAndUp) {
    VersFrame* f = openThroughDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(drawsType(f, 1));
    const wxSize least = f->GetMinSize();
    const wxSize opened = f->GetSize();
    const char* dpi = std::getenv("FP_TEST_DPI");
    const struct {
        const char* name;
        wxSize size;
    } steps[] = {
        {"least", least},       {"taller", {least.x, opened.y}}, {"wider", {opened.x, least.y}},
        {"least again", least}, {"as opened", opened},           {"least at last", least},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        f->SetSize(step.size);
        EXPECT_TRUE(fptest::waitForWindows(
            [&] { return f->GetSize() == step.size || f->GetMinSize() != least; }));
        fptest::pumpWindows();
        EXPECT_EQ(f->GetMinSize(), least)
            << "at " << f->GetSize().x << " x " << f->GetSize().y << " the least is "
            << f->GetMinSize().x << " x " << f->GetMinSize().y;
        EXPECT_EQ(f->GetSize(), step.size);
    }
    ASSERT_TRUE(fptest::resizeAndSettle(f, least.x, least.y));
    EXPECT_EQ(shownFaults(f, std::string("versioning_least_") + (dpi ? dpi : "96"), "least", false),
              "");
    f->CloseFrame();
    fptest::pumpWindows();
}

// After a sash move the documents tree's thumbnails fit its new width, narrower and back: in
// the window's image they end as far short of the tree's edge as before, at 96 and 144 dpi. The
// sash's notice comes while the tree has its old width, and a scale chosen there from that
// width and the move was not the one of the width the tree then took.
TEST_F(VersFrameTest, TheTreesThumbnailsFitItsWidthAfterTheSashMoves) {
    VersFrame* f = openThroughDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(drawsType(f, 1));
    ASSERT_TRUE(fptest::showFirstDocumentsPages(f, f->DocumentsView()));
    const char* dpi = std::getenv("FP_TEST_DPI");
    // (From its least width: wider, then back.)
    for (const int by : {50, -50}) {
        SCOPED_TRACE(by);
        EXPECT_EQ(fptest::sashMoveThumbnailsFault(
                      f, f->Splitter(), f->DocumentsView(), by,
                      fptest::windowImageFile(std::string("versioning_tree_thumbnails_") +
                                              (dpi ? dpi : "96") + (by > 0 ? "_wider" : "_back"))),
                  "");
    }
    f->CloseFrame();
    fptest::pumpWindows();
}

// Each pane of the window keeps its own least width as the sash is pushed to either end: toward
// the documents the sash stops at the selection panel's need, toward the page at the settings'
// (beside a view), and at each end every control shows whole in the window's image, at 96 and
// 144 dpi. One least for both panes, the documents pane's, let the sash cut the settings at a
// larger text size.
TEST_F(VersFrameTest, TheSashStopsAtEachPanesOwnLeastWidth) {
    VersFrame* f = openThroughDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(drawsType(f, 1));
    const char* dpi = std::getenv("FP_TEST_DPI");
    wxSplitterWindow* splitter = f->Splitter();
    wxWindow* right = splitter->GetWindow2();
    const struct {
        const char* name;
        bool towardPage;
    } ends[] = {{"toward the documents", false}, {"toward the page", true}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        splitter->SetSashPosition(end.towardPage ? splitter->GetClientSize().x - 1 : 1);
        fptest::pumpWindows();
        wxWindow* pane = end.towardPage ? right : splitter->GetWindow1();
        // The sash goes as far as the other pane's need allows, no farther.
        // (toward the page: the settings and a view of 160 px at the screen's scale)
        const int need = end.towardPage ? f->Parameters()->GetEffectiveMinSize().x +
                                              int(160 * DialogWxBasic::GetDisplayScale())
                                        : f->Selection()->GetBestSize().x;
        EXPECT_TRUE(fptest::waitForWindows([&] { return pane->GetSize().x <= need + 2; }))
            << pane->GetSize().x << " px, its need " << need;
        EXPECT_GE(pane->GetSize().x, need);
        EXPECT_EQ(shownFaults(f,
                              std::string("versioning_sash_") + (dpi ? dpi : "96") +
                                  (end.towardPage ? "_page" : "_documents"),
                              "end", false),
                  "");
    }
    f->CloseFrame();
    fptest::pumpWindows();
}
