// The compare window in the in-process host with windows: its layouts at the default size
// (window check, PNGs under the build folder), the display modes by buttons and keys judged
// from the view's own drawing (identical pages white in mode 3, the patch dark in mode 3 and
// red in mode 5), the colour list switching an ink off, closing B and A, a result file opened
// by the sidecar opener, and a report written from the frame.
#include "tools/compare/cmp_frame.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/config_file.h"
#include "base/preferences.h"
#include "compare_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/window_check.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_factory.h"
#include "tools/compare/cmp_report.h"
#include "tools/compare/cmp_report_settings.h"
#include "tools/compare/cmp_view.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/tool_environment.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace {

std::wstring cmpWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class CMPFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ASSERT_TRUE(pair_.made);
        Preferences::Exit();
        Preferences::SetConfigFolder((pair_.dir / "config").string());
        fs::create_directories(pair_.dir / "config");
        savedImages_ = QVXSystem::Instance().GetImagePath();
        QVXSystem::Instance().SetImagePath(
            OSPath(OSPath(cmpWide(ToolEnvironment::Get()->PluginFolder())), L"FPImages21"));
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        for (CMPFrame* f : CMPFactory::Instance()->Frames())
            f->CloseFrame();
        fptest::pumpWindows();
        // Every document, the reports the window opened included.
        std::vector<AVDoc> all;
        static ASCallback collect = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
            static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
            return true;
        });
        AVAppEnumDocs(collect, &all);
        for (AVDoc d : all)
            AVDocClose(d, true);
        fptest::pumpWindows();
        Preferences::Exit();
        Preferences::SetConfigFolder("");
        QVXSystem::Instance().SetImagePath(savedImages_);
    }
    static bool open(AVDoc d) {
        struct Probe {
            AVDoc want;
            bool found = false;
        } probe{d};
        static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
            auto* p = static_cast<Probe*>(data);
            p->found = p->found || doc == p->want;
            return true;
        });
        AVAppEnumDocs(proc, &probe);
        return probe.found;
    }
    AVDoc openDoc(const fs::path& file) {
        AVDoc d = cmptest::openInHost(file);
        EXPECT_NE(d, nullptr) << file;
        opened_.push_back(d);
        fptest::pumpWindows();
        return d;
    }
    CMPFrame* launch(AVDoc a) {
        CMPFrame* f = CMPFactory::Instance()->CreateFrame(a, FilePath());
        EXPECT_NE(f, nullptr);
        if (f) {
            f->ShowFrame();
            EXPECT_TRUE(fptest::showAndSettle(f));
            fptest::pumpWindows();
        }
        return f;
    }
    // Finds page A in the view's own drawing of display mode 1: the grey bar every test page
    // carries along its bottom edge spans the page's width.
    bool locatePage(CMPFrame* f) {
        f->View()->RedrawAll();
        f->View()->Update();
        fptest::pumpWindows();
        const fptest::WindowImage img = fptest::drawWindow(f);
        const fptest::WindowRect r = fptest::rectInTopLevel(f->View());
        int left = img.width, right = -1, bottom = -1;
        for (int y = r.y; y < std::min(img.height, r.y + r.height); ++y)
            for (int x = r.x; x < std::min(img.width, r.x + r.width); ++x) {
                const uint32_t c = img.at(x, y);
                const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
                if (red == green && green == blue && red >= 205 && red <= 225) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        if (right <= left)
            return false;
        pageLeft_ = left;
        pageBottom_ = bottom + 1;
        scale_ = double(right - left + 1) / 200;
        return true;
    }
    // The colour the view drew at a point of page A (upright points), after locatePage.
    uint32_t viewPixel(CMPFrame* f, double x, double y) {
        f->View()->RedrawAll();
        f->View()->Update();
        fptest::pumpWindows();
        const fptest::WindowImage img = fptest::drawWindow(f);
        const int px = pageLeft_ + int(x * scale_), py = pageBottom_ - int(y * scale_);
        lastPixel_ = {px, py};
        if (px < 0 || py < 0 || px >= img.width || py >= img.height)
            return 0xFFFFFFFF;
        return img.at(px, py);
    }
    // The view comes to show a colour the test wants at the point (it repaints on its own time).
    bool shows(CMPFrame* f, double x, double y, const std::function<bool(uint32_t)>& wanted) {
        return fptest::waitForWindows([&] { return wanted(viewPixel(f, x, y)); });
    }
    fs::path copyOf(const fs::path& file, const std::string& name) {
        const fs::path to = pair_.dir / name;
        fs::copy_file(file, to, fs::copy_options::overwrite_existing);
        return to;
    }

    cmptest::ComparePair pair_;
    std::vector<AVDoc> opened_;
    OSPath savedImages_;
    std::pair<int, int> lastPixel_;
    int pageLeft_ = 0, pageBottom_ = 0;
    double scale_ = 1;
};

bool cmpWhite(uint32_t c) {
    return ((c >> 16) & 0xFF) > 240 && ((c >> 8) & 0xFF) > 240 && (c & 0xFF) > 240;
}

} // namespace

TEST_F(CMPFrameTest, TheWindowPairsTwoDocumentsShowsTheModesAndClosesWithItsDocuments) {
    AVDoc a = openDoc(pair_.a);
    AVDoc c = openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->DocSet()->docB(), nullptr);
    EXPECT_EQ(f->DocSet()->pdDocB(), AVDocGetPDDoc(c));
    EXPECT_FALSE(f->SinglePageLayout());
    EXPECT_TRUE(f->GetTitle().EndsWith(" - A.pdf")) << f->GetTitle();
    fptest::WindowCheck check;
    check.name = "compare_frame";
    check.longerTexts = false; // the frame is checked at its size; texts a third longer below
    check.resize = false;
    fptest::WindowCheckReport report;
    fptest::checkShownWindow(f, "default", check, report);
    EXPECT_TRUE(report.ok()) << report.text();
    // Equal pages: nothing in the difference modes.
    struct Mode {
        int button;
        int display;
    } modes[] = {{CMPFrame::kModeGrey, 3}, {CMPFrame::kModeHighlight, 5}, {CMPFrame::kModeB, 2},
                 {CMPFrame::kModeA, 1}};
    ASSERT_TRUE(locatePage(f));
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.display);
        fptest::clickButton(f->ModeButton(m.button - CMPFrame::kModeA));
        EXPECT_EQ(f->DocSet()->viewMode(), m.display);
        if (m.display >= 3)
            EXPECT_TRUE(shows(f, 60, 120, cmpWhite)) << std::hex << viewPixel(f, 60, 120);
    }
    // Page keys 2 to 5 as the view sends them.
    f->Event(L"ChangeViewByKey", 51, 0, 0);
    EXPECT_EQ(f->ViewModeIndex(), 2);
    f->Event(L"ChangeViewByKey", 49, 0, 0);
    EXPECT_EQ(f->ViewModeIndex(), 0);
    // Closing B drops it; closing A closes the window.
    AVDocClose(c, true);
    fptest::pumpWindows();
    EXPECT_EQ(f->DocSet()->docB(), nullptr);
    EXPECT_EQ(f->DocSet()->viewMode(), 1);
    EXPECT_FALSE(f->ModeButton(1)->IsEnabled());
    f->Event(L"ChangeViewByKey", 51, 0, 0);
    EXPECT_EQ(f->ViewModeIndex(), 0);
    AVDocClose(a, true);
    fptest::pumpWindows();
    EXPECT_TRUE(CMPFactory::Instance()->Frames().empty());
    EXPECT_FALSE(CMPFactory::Instance()->HasFrames());
}

TEST_F(CMPFrameTest, ThePatchIsDarkInModeThreeRedInModeFiveAndAnInkSwitchedOffLeavesThePage) {
    fptest::writeFile(pair_.a.string() + ".ptl",
                      "NUMBERORIGINALS=1\nORIG0=" + pair_.b.string() +
                          "\nNUMBERPAGES=4\nPAGE0=0 : 0\n");
    AVDoc a = openDoc(pair_.a);
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->DocSet()->docB(), nullptr);
    // The host turns to page 2: B follows by the list.
    AVPageViewGoTo(AVDocGetPageView(a), 1);
    fptest::pumpWindows();
    ASSERT_EQ(f->DocSet()->pageA(), 1);
    ASSERT_EQ(f->DocSet()->pageB(), 1);
    ASSERT_TRUE(locatePage(f));
    fptest::clickButton(f->ModeButton(2));
    const auto darkPatch = [](uint32_t c) { return ((c >> 16) & 0xFF) < 160; };
    EXPECT_TRUE(shows(f, 100, 70, darkPatch)) << std::hex << viewPixel(f, 100, 70);
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("compare_frame_mode3")));
    EXPECT_TRUE(shows(f, 30, 60, cmpWhite));
    // The readout under the mouse at the patch: transicc's Lab distance in the reports' rule.
    {
        const auto lab = cmptest::labOf({{pair_.patchA[0], pair_.patchA[1], pair_.patchA[2]},
                                         {pair_.patchB[0], pair_.patchB[1], pair_.patchB[2]}});
        ASSERT_EQ(lab.size(), 2u);
        double d2 = 0;
        for (int k = 0; k < 3; ++k) {
            const double s = k == 0 ? 255.0 / 100 : 1;
            const double e = std::round(lab[0][k] * s) - std::round(lab[1][k] * s);
            d2 += e * e;
        }
        const double d = std::sqrt(d2);
        const double byte = d >= 204 ? 255 : std::trunc(d * 1.25 + 0.5);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%4.1f", byte * 100 / 255);
        const double* box = f->DocSet()->boxA();
        const GEVPoint at{0.5 + (100 - box[0]) / 72, 0.5 + (box[3] - 70) / 72};
        f->View()->ActiveHandler()->OnButtonDown(*f->View(), at, 0);
        EXPECT_TRUE(f->View()->Readout().Pressed());
        f->View()->DrawHandler();
        EXPECT_EQ(f->View()->Readout().Readout(), cmpWide(expected));
        f->View()->ActiveHandler()->OnButtonUp(*f->View(), at, 0);
        EXPECT_FALSE(f->View()->Readout().Pressed());
    }
    fptest::clickButton(f->ModeButton(4));
    const auto red = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60; };
    EXPECT_TRUE(shows(f, 100, 70, red)) << std::hex << viewPixel(f, 100, 70);
    // Mode A: the spot patch is there, and gone once its ink is switched off in the list.
    fptest::clickButton(f->ModeButton(0));
    EXPECT_TRUE(shows(f, 145, 155, [](uint32_t c) { return !cmpWhite(c); }));
    int spotRow = -1;
    for (int r = 0; r < f->ColorGrid()->GetNumberRows(); ++r)
        if (f->ColorGrid()->GetCellValue(r, 1).Contains("PANTONE 185 C"))
            spotRow = r;
    ASSERT_GE(spotRow, 0);
    EXPECT_TRUE(f->RowShown(spotRow));
    f->ToggleColorRow(spotRow);
    EXPECT_FALSE(f->RowShown(spotRow));
    EXPECT_TRUE(shows(f, 145, 155, cmpWhite)) << std::hex << viewPixel(f, 145, 155);
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("compare_frame_patch")));
}

TEST_F(CMPFrameTest, EveryControlStaysVisibleWithTextsAThirdLonger) {
    fptest::LongerTexts longer;
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    fptest::WindowCheck check;
    check.name = "compare_frame_longer";
    check.longerTexts = false;
    check.resize = false;
    fptest::WindowCheckReport report;
    fptest::checkShownWindow(f, "longer", check, report);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST_F(CMPFrameTest, TwoOnePageDocumentsGiveTheSinglePageLayout) {
    const char* kOnePage = R"PY(
import sys
from reportlab.pdfgen import canvas
for path in sys.argv[1:]:
    c = canvas.Canvas(path, pagesize=(300, 200))
    c.setFillColorRGB(0.2, 0.4, 0.8); c.rect(20, 20, 100, 60, stroke=0, fill=1)
    c.showPage(); c.save()
)PY";
    const fs::path one = pair_.dir / "one.pdf", two = pair_.dir / "two.pdf";
    ASSERT_EQ(cmptest::runPython(kOnePage, {one.string(), two.string()}).exitCode, 0);
    AVDoc a = openDoc(one);
    openDoc(two);
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->SinglePageLayout());
    fptest::WindowCheck check;
    check.name = "compare_frame_single";
    check.longerTexts = false;
    check.resize = false;
    fptest::WindowCheckReport report;
    fptest::checkShownWindow(f, "default", check, report);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST_F(CMPFrameTest, AResultFileOpensTheWindowOnItsSurfacesInTheHighlightMode) {
    const char* kSeparations = R"PY(
import sys
from PIL import Image
d = sys.argv[1]
for name, v in (('a', 200), ('b', 40)):
    img = Image.new('RGB', (200, 100), (0, 0, 0))
    for y in range(20, 40):
        for x in range(30, 80):
            img.putpixel((x, y), (v, 0, 0))
    img.save(d + '/cyan_' + name + '.png')
)PY";
    ASSERT_EQ(cmptest::runPython(kSeparations, {pair_.dir.path().string()}).exitCode, 0);
    const fs::path ptc = pair_.dir / "job.pdf.ptc";
    fptest::writeFile(ptc, "MediaBox=0 0 144 72\nNumColors=1\nName0=Cyan\nCMYK0=100 0 0 0\n"
                           "Select0=true\nPNGA0=" +
                               (pair_.dir / "cyan_a.png").string() +
                               "\nPNGB0=" + (pair_.dir / "cyan_b.png").string() + "\n");
    OpenCompareResultFile(nullptr, cmpWide(ptc.string()).c_str());
    fptest::pumpWindows();
    ASSERT_EQ(CMPFactory::Instance()->Frames().size(), 1u);
    CMPFrame* f = CMPFactory::Instance()->Frames()[0];
    ASSERT_TRUE(f->HasResultFile());
    EXPECT_EQ(f->ViewModeIndex(), 4);
    EXPECT_EQ(f->DocSet()->viewMode(), 5);
    EXPECT_TRUE(fptest::showAndSettle(f));
    fptest::pumpWindows();
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("compare_frame_result")));
    // The view computed the difference raster from the masks, and it holds the block.
    EXPECT_GE(f->View()->Page()->Computations(), 1);
    f->ResultFile()->BuildDiffMask(200, 100, f->DocSet()->boxA(), nullptr);
    EXPECT_NEAR(f->ResultFile()->GetDiffPercent(50, 30), 160 * 100.0 / 255, 1e-9);
    f->CloseFrame();
    fptest::pumpWindows();
    // A file without a second surface: the reader's messages, and no window.
    fptest::writeFile(ptc, "MediaBox=0 0 144 72\nNumColors=1\nName0=Cyan\nPNGA0=" +
                               (pair_.dir / "missing.png").string() + "\n");
    std::string shown;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& dlg) {
        shown = dlg.GetMessage().ToStdString();
        return 5100;
    });
    OpenCompareResultFile(nullptr, cmpWide(ptc.string()).c_str());
    KVFPMessageDlg::SetAnswerSeam(nullptr);
    fptest::pumpWindows();
    EXPECT_TRUE(CMPFactory::Instance()->Frames().empty());
    EXPECT_NE(shown.find("missing.png"), std::string::npos) << shown;
}

TEST_F(CMPFrameTest, TheReportToolWritesAReportQpdfAccepts) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->DocSet()->docB(), nullptr);
    // As tool 505 with Shift held: the stored settings, no dialog.
    f->RunReport(false);
    ASSERT_FALSE(f->LastReport().empty());
    ASSERT_TRUE(fs::exists(f->LastReport()));
    EXPECT_EQ(costest::qpdfCheck(f->LastReport()), "");
    fs::remove(f->LastReport());
}

TEST_F(CMPFrameTest, TheReportSettingsDialogShowsItsControlsAndKeepsItsRules) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    fptest::WindowCheck check;
    check.name = "compare_report_dialog";
    const auto report =
        fptest::checkWindow([&] { return new CMPReport(f, f->DocSet(), false); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    CMPReport dialog(f, f->DocSet(), false);
    // The stored defaults: medium precision, 150 dpi, A4, mm.
    EXPECT_EQ(dialog.settings.precision, 2);
    EXPECT_EQ(dialog.settings.resolution, 150);
    auto* unit = static_cast<wxChoice*>(dialog.FindWindow(1405));
    auto* resolution = static_cast<wxChoice*>(dialog.FindWindow(1401));
    fptest::pickChoice(resolution, 2);
    EXPECT_EQ(dialog.settings.resolution, 225);
    // A change of unit keeps the position: 225 dpi becomes 90 lcm.
    fptest::pickChoice(unit, 1);
    EXPECT_EQ(dialog.settings.resolution, 90);
    EXPECT_EQ(resolution->GetStringSelection(), "90");
    // Page lists: OK only for equal counts.
    fptest::pickChoice(dialog.FindWindow(1407), 1);
    auto* pagesB = static_cast<wxTextCtrl*>(dialog.FindWindow(1409));
    EXPECT_TRUE(pagesB->IsEnabled());
    pagesB->SetFocus();
    fptest::typeInto(pagesB, "-");
    pagesB->SelectAll();
    fptest::pasteInto(pagesB, "1-2");
    fptest::sendKillFocus(pagesB);
    EXPECT_EQ(dialog.pagesB.count(), 2);
    EXPECT_FALSE(dialog.FindWindow(5100)->IsEnabled());
}

TEST(CompareReportSettings, TheCoRepKeysAsATable) {
    fptest::TempDir dir;
    struct Case {
        const char* file;
        int precision;
        double resolution;
        bool a4;
        int lengthUnit;
        int resolutionUnit;
        bool folderStored;
    } cases[] = {
        {"", 2, 150, true, 0, 0, false},
        {"CoRepStr=4\nCoRepRes=300.0000\nCoRepPap=0\nCoRepLUn=3\nCoRepRUn=1\n", 4, 300, false,
         3, 1, false},
        {"CoRepStr=9\nCoRepRes=x\nCoRepLUn=-2\n", 4, 150, true, 0, 0, false},
        {"CoRepRFo=@DIR@\n", 2, 150, true, 0, 0, true},
        {"CoRepRFo=/no/such/folder\n", 2, 150, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text = c.file;
        if (const size_t at = text.find("@DIR@"); at != std::string::npos)
            text.replace(at, 5, dir.path().string());
        ConfigFile file;
        std::vector<char> bytes(text.begin(), text.end());
        bytes.push_back(0);
        ASSERT_EQ(file.Parse(bytes.data(), int32_t(text.size())), 0);
        CompareReportSettings s;
        LoadCompareReportSettings(&file, s, "/default/folder", "/default/template.pdf");
        EXPECT_EQ(s.precision, c.precision);
        EXPECT_EQ(s.resolution, c.resolution);
        EXPECT_EQ(s.a4, c.a4);
        EXPECT_EQ(s.lengthUnit, c.lengthUnit);
        EXPECT_EQ(s.resolutionUnit, c.resolutionUnit);
        EXPECT_EQ(s.reportFolder, c.folderStored ? dir.path().string() : "/default/folder");
        // Stored again: a folder equal to the default is no key.
        SaveCompareReportSettings(&file, s, "/default/folder", "/default/template.pdf");
        const char* stored = nullptr;
        EXPECT_EQ(file.GetString("CoRepRFo", &stored) == 0, c.folderStored);
        EXPECT_NE(file.GetString("CoRepBgP", &stored), 0);
        double r = 0;
        EXPECT_EQ(file.GetDouble("CoRepRes", r), 0);
        EXPECT_EQ(r, c.resolution);
    }
}
