// The compare window in the in-process host with windows: its layouts at the default size
// (window check, PNGs under the build folder), the display modes by buttons and keys judged
// from the view's own drawing (identical pages white in mode 3, the patch dark in mode 3 and
// red in mode 5), the colour list switching an ink off, closing B and A, a result file opened
// by the sidecar opener, and a report written from the frame.
#include "tools/compare/cmp_frame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/config_file.h"
#include "base/preferences.h"
#include "color/s_col_table.h"
#include "compare_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/docs_rows.h"
#include "support/resize_steps.h"
#include "support/window_check.h"
#include "tools/compare/cmp_config_file.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_docs_view.h"
#include "tools/compare/cmp_factory.h"
#include "tools/compare/cmp_report.h"
#include "tools/compare/cmp_report_settings.h"
#include "tools/compare/cmp_view.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/go_node.h"
#include "toolui/ink_set_names.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"
#include "trapping/layer_color.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"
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
    // carries along its bottom edge spans the page's width. The view draws on its own time.
    bool locatePage(CMPFrame* f) {
        return fptest::waitForWindows([&] { return findPage(f); });
    }
    bool findPage(CMPFrame* f) {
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

// A settings file of the test's own, in a user-data folder of its own, written back and let go
// at the end.
struct CmpOwnSettings {
    CmpOwnSettings() {
        LoadStringTable("ENU");
        std::filesystem::create_directories(user.path() / "Config");
        read = ReadSettings("Folioprep21.prefs") && GlobalSettings() &&
               std::string(GetSettingsFilePath()).rfind(user.path().string(), 0) == 0;
    }
    ~CmpOwnSettings() { WriteSettings(); }
    fptest::UserData user;
    fptest::OwnEnvironment own{ToolEnvironment::Get()->PluginFolder()};
    bool read = false;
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
    // The page keys as the view reads them: Page Down and Down turn on, Page Up and Up back,
    // and nothing before the first page.
    struct Key {
        int code;
        int page;
    } keys[] = {{WXK_PAGEDOWN, 1}, {WXK_DOWN, 2}, {WXK_PAGEUP, 1}, {WXK_UP, 0}, {WXK_UP, 0}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.code);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = k.code;
        f->HandleKey(key);
        fptest::pumpWindows();
        EXPECT_EQ(f->GetCurrentPage(), k.page);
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
    // The readout under the mouse at the patch: transicc's Lab difference in the reports' rule,
    // of the colours as the window holds them in 8 bits.
    {
        const auto lab = cmptest::labOf({{pair_.patchA[0], pair_.patchA[1], pair_.patchA[2]},
                                         {pair_.patchB[0], pair_.patchB[1], pair_.patchB[2]}});
        ASSERT_EQ(lab.size(), 2u);
        double d2 = 0;
        for (int k = 0; k < 3; ++k) {
            const double s = k == 0 ? 255.0 / 100 : 1;
            const double e = (std::round(lab[0][k] * s) - std::round(lab[1][k] * s)) *
                             (k == 0 ? 100.0 / 255.0 : 1.0);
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
        // One step of the map apart at most: the colour module's 8-bit Lab of the view's pixels
        // may differ from transicc's by a level.
        const std::wstring shown = f->View()->Readout().Readout();
        EXPECT_NEAR(std::wcstod(shown.c_str(), nullptr), byte * 100 / 255, 100.0 / 255 + 1e-9)
            << "readout " << std::string(shown.begin(), shown.end()) << ", " << expected;
        f->View()->ActiveHandler()->OnButtonUp(*f->View(), at, 0);
        EXPECT_FALSE(f->View()->Readout().Pressed());
    }
    // The click picked the patch too: its three inks fill the list until it is reset.
    EXPECT_FALSE(f->ListMode());
    EXPECT_EQ(f->ColorGrid()->GetNumberRows(), 4);
    EXPECT_EQ(f->ColorCellText(1, 0), L"Red");
    EXPECT_EQ(f->ColorCellText(3, 1), L"Blue");
    ASSERT_NE(f->ListMenuAt(wxPoint(10, 10), MenuDisplay::BuiltOnly), nullptr);
    f->OnMenuId(CMPFrame::kListReset);
    EXPECT_TRUE(f->ListMode());
    fptest::clickButton(f->ModeButton(4));
    const auto red = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60; };
    EXPECT_TRUE(shows(f, 100, 70, red)) << std::hex << viewPixel(f, 100, 70);
    // Mode A: the spot patch is there, and gone once its ink is switched off in the list.
    fptest::clickButton(f->ModeButton(0));
    EXPECT_TRUE(shows(f, 145, 155, [](uint32_t c) { return !cmpWhite(c); }));
    int spotRow = -1;
    for (int r = 0; r < f->ColorGrid()->GetNumberRows(); ++r)
        if (f->ColorCellText(r, 1).find(L"PANTONE 185 C") != std::wstring::npos)
            spotRow = r;
    ASSERT_GE(spotRow, 0);
    EXPECT_TRUE(f->RowShown(spotRow));
    f->ToggleColorRow(spotRow);
    EXPECT_FALSE(f->RowShown(spotRow));
    EXPECT_TRUE(shows(f, 145, 155, cmpWhite)) << std::hex << viewPixel(f, 145, 155);
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("compare_frame_patch")));
}

// A partner of A whose page 2 carries only the spot ink, on the place of A's CMYK patch (and
// so no process ink).
const char* kCmpSpotPartner = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColorSep
c = canvas.Canvas(sys.argv[1], pagesize=(200, 200))
for n in range(4):
    if n != 1:
        c.setFillColorRGB(0.85, 0.85, 0.85)
        c.rect(0, 0, 200, 12, stroke=0, fill=1)
    else:
        c.setFillColor(CMYKColorSep(0, 0.9, 0.8, 0, spotName='PANTONE 185 C', density=1))
        c.rect(20, 130, 50, 50, stroke=0, fill=1)
    c.showPage()
c.save()
)PY";

std::wstring cmpText(const char* key) {
    return wxString::FromUTF8(InkText(GetStringTable(), key, "")).ToStdWstring();
}

TEST_F(CMPFrameTest, TheListShowsTheInksOfAPointOfBothPagesAndItsMenuReturnsToTheInkGroups) {
    const fs::path c = pair_.dir / "S.pdf";
    ASSERT_EQ(cmptest::runPython(kCmpSpotPartner, {c.string()}).exitCode, 0);
    fptest::writeFile(pair_.a.string() + ".ptl", "NUMBERORIGINALS=1\nORIG0=" + c.string() +
                                                     "\nNUMBERPAGES=4\nPAGE0=0 : 0\n");
    AVDoc a = openDoc(pair_.a);
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    AVPageViewGoTo(AVDocGetPageView(a), 1);
    fptest::pumpWindows();
    ASSERT_EQ(f->DocSet()->pageB(), 1);
    // List mode: the process group with the marks' titles, then the spot group; A uses the
    // process inks, the partner only the spot ink.
    const int p = f->DocSet()->CountProcess();
    ASSERT_GE(p, 1);
    ASSERT_EQ(f->DocSet()->CountSpot(), 1);
    const int fixedAndInks = CMPFrame::kFixedImages + f->DocSet()->GetColors()->getCount();
    EXPECT_EQ(f->ImageCount(), fixedAndInks);
    EXPECT_EQ(f->ColorGrid()->GetNumberCols(), 4);
    EXPECT_EQ(f->ColorCellText(0, 1), cmpText("IDS_DLG_CMYK_COLS"));
    EXPECT_EQ(f->ColorCellText(0, 2), L"[1]");
    EXPECT_EQ(f->ColorCellText(0, 3), L"[2]");
    EXPECT_EQ(f->ColorCellText(p + 1, 1), cmpText("IDS_DLG_NORMAL_COLS"));
    EXPECT_EQ(f->ColorCellText(p + 1, 2), L"");
    EXPECT_EQ(f->ColorCellText(p + 2, 1), L"PANTONE 185 C");
    for (int r = 1; r <= p; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(f->ColorCellImage(r, 0), CMPFrame::kImageCheckOn);
        EXPECT_GE(f->ColorCellImage(r, 1), CMPFrame::kFixedImages);
        EXPECT_EQ(f->ColorCellImage(r, 2), CMPFrame::kImageMemberYes);
        EXPECT_EQ(f->ColorCellImage(r, 3), CMPFrame::kImageMemberNo);
    }
    EXPECT_EQ(f->ColorCellImage(p + 2, 2), CMPFrame::kImageMemberYes);
    EXPECT_EQ(f->ColorCellImage(p + 2, 3), CMPFrame::kImageMemberYes);
    // A group row switches its whole group; an ink row its ink and the group's box follows.
    f->ToggleColorRow(0);
    EXPECT_FALSE(f->DocSet()->AllProcessShown());
    for (int r = 0; r <= p; ++r)
        EXPECT_EQ(f->ColorCellImage(r, 0), CMPFrame::kImageCheckOff) << r;
    f->ToggleColorRow(1);
    EXPECT_TRUE(f->RowShown(1));
    EXPECT_EQ(f->RowShown(0), p == 1);
    // The group row of a group not all shown switches it all on.
    f->ToggleColorRow(0);
    EXPECT_TRUE(f->DocSet()->AllProcessShown());
    EXPECT_EQ(f->ListMenuAt(wxPoint(5, 5), MenuDisplay::BuiltOnly),
              nullptr); // nothing to reset in list mode
    // The page sizes in the A and B buttons' tips, in the frame's unit.
    EXPECT_EQ(f->ModeTooltip(0), cmpText("IDS_TT_ORIGDOC") + L": 70.6 x 70.6 mm");
    EXPECT_EQ(f->ModeTooltip(1), cmpText("IDS_TT_COMPDOC") + L": 70.6 x 70.6 mm");
    ASSERT_NE(f->UnitChoice(), nullptr);
    f->UnitChoice()->SetSelection(2);
    f->UpdateModeTooltips();
    EXPECT_EQ(f->ModeTooltip(0), cmpText("IDS_TT_ORIGDOC") + L": 2.8 x 2.8 inch");
    f->UnitChoice()->SetSelection(0);

    // A click on A's CMYK patch: four inks of A, the one spot ink of the partner.
    const double* box = f->DocSet()->boxA();
    auto clickAt = [&](double x, double y, int modifiers) {
        const GEVPoint at{0.5 + (x - box[0]) / 72, 0.5 + (box[3] - y) / 72};
        f->View()->ActiveHandler()->OnButtonDown(*f->View(), at, modifiers);
        f->View()->ActiveHandler()->OnButtonUp(*f->View(), at, modifiers);
        fptest::pumpWindows();
    };
    for (int round = 0; round < 3; ++round)
        clickAt(45, 155, 0);
    EXPECT_FALSE(f->ListMode());
    ASSERT_EQ(f->ColorGrid()->GetNumberCols(), 2);
    ASSERT_EQ(f->ColorGrid()->GetNumberRows(), 5);
    EXPECT_EQ(f->ColorCellText(0, 0), L"  " + cmpText("IDS_CMM_UsesCMYK") + L" (120%)");
    EXPECT_EQ(f->ColorCellImage(0, 0), CMPFrame::kImageKnockOut);
    EXPECT_EQ(f->ColorCellText(0, 1), cmpText("IDS_CMM_UsesSeparation"));
    const wchar_t* const process[4] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(f->ColorCellText(r, 0), process[r - 1]);
    EXPECT_EQ(f->ColorCellText(1, 1), L"PAN 185 C");
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(f->ColorCellText(r, 1), L"") << r;
        EXPECT_EQ(f->ColorCellImage(r, 1), -1) << r;
    }
    // The swatches are the inks' colours: cyan is no red, the spot ink is red.
    auto centre = [&](int row, int col) {
        const wxImage img = f->ListImage(f->ColorCellImage(row, col)).ConvertToImage();
        return wxColour(img.GetRed(img.GetWidth() / 2, img.GetHeight() / 2),
                        img.GetGreen(img.GetWidth() / 2, img.GetHeight() / 2),
                        img.GetBlue(img.GetWidth() / 2, img.GetHeight() / 2));
    };
    EXPECT_LT(centre(1, 0).Red(), 100);
    EXPECT_GT(centre(1, 0).Blue(), 150);
    EXPECT_GT(centre(1, 1).Red(), 150);
    EXPECT_LT(centre(1, 1).Green(), 100);
    EXPECT_EQ(f->ImageCount(), CMPFrame::kFixedImages + 5);
    // The summary's percentage rounds each process component on its own: 100 + 50 + 0 + 0.
    {
        ObjRef<LayerColor> mixed = ObjRef<LayerColor>::adopt(
            new LayerColor(1.0, 0.5, 0.0049, 0.0, ASAtomFromString("RelativeColorimetric")));
        ASSERT_EQ(mixed->component(2), 49);
        f->SetPointColorCell(mixed.get(), 1, Overprint::On);
        EXPECT_EQ(f->ColorCellText(0, 1), cmpText("IDS_CMM_UsesCMYK") + L" (150%)");
        EXPECT_EQ(f->ColorCellImage(0, 1), CMPFrame::kImageOverprint);
    }
    // Alt picks below: nothing but the page there.
    clickAt(45, 155, 8);
    EXPECT_EQ(f->ColorGrid()->GetNumberRows(), 1);
    EXPECT_FALSE(f->ListMode());
    clickAt(45, 155, 0);
    EXPECT_TRUE(fptest::waitForWindows([&] { return f->ColorGrid()->GetNumberRows() == 5; }));
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("compare_frame_point")));
    // The list's menu holds the reset, which brings the groups back with the fixed images.
    wxMenu* menu = f->ListMenuAt(wxPoint(5, 5), MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->FindItem(CMPFrame::kListReset), nullptr);
    EXPECT_EQ(menu->FindItem(CMPFrame::kListReset)->GetItemLabelText().ToStdWstring(),
              cmpText("IDS_DLG_RESET"));
    f->OnMenuId(CMPFrame::kListReset);
    EXPECT_TRUE(f->ListMode());
    EXPECT_EQ(f->ColorGrid()->GetNumberCols(), 4);
    EXPECT_EQ(f->ImageCount(), fixedAndInks);
    EXPECT_EQ(f->ColorCellText(p + 2, 1), L"PANTONE 185 C");
}

TEST_F(CMPFrameTest, TheSplittersKeepTheColourListsRowsAndOnlyTheNameColumnFollowsTheMouse) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    wxGrid* grid = f->ColorGrid();
    // At the default size the list shows at least five rows, or all it has.
    const int rows = grid->GetNumberRows();
    ASSERT_GE(rows, 2);
    EXPECT_TRUE(fptest::waitForWindows(
        [&] { return grid->IsVisible(std::min(rows, 5) - 1, 1, true); }))
        << grid->GetSize().GetHeight();
    EXPECT_TRUE(fptest::drawWindow(f).writePng(fptest::windowImageFile("compare_frame_list")));
    // The sash for a few rows, or none, is that of five, for many that of ten.
    const int rowHeight = grid->GetDefaultRowSize();
    auto sashFor = [&](int n) {
        if (grid->GetNumberRows() > 0)
            grid->DeleteRows(0, grid->GetNumberRows());
        if (n > 0)
            grid->AppendRows(n);
        return f->ComputeListSash();
    };
    EXPECT_EQ(sashFor(3), sashFor(5));
    // An empty list (no documents compared yet) keeps the room of its least rows too.
    EXPECT_EQ(sashFor(0), sashFor(5));
    EXPECT_EQ(sashFor(12), sashFor(10));
    EXPECT_EQ(sashFor(5) - sashFor(6), rowHeight);
    f->UpdateColorList();
    // A double click on the sash gives the list its rows again.
    f->SideSplitter()->SetSashPosition(f->SideSplitter()->GetSashPosition() - 40);
    // (never above the document lists' least height)
    const int wanted = std::max(f->ComputeListSash(), f->SideSplitter()->GetMinimumPaneSize());
    wxSplitterEvent dclick(wxEVT_SPLITTER_DOUBLECLICKED, f->SideSplitter());
    f->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(f->SideSplitter()->GetSashPosition(), wanted);
    // Growing the window by 50 pixels moves the sash by as much: the list keeps its height.
    const int sash = f->SideSplitter()->GetSashPosition();
    f->SetSize(f->GetSize() + wxSize(0, 50));
    EXPECT_TRUE(fptest::waitForWindows(
        [&] { return f->SideSplitter()->GetSashPosition() == sash + 50; }))
        << f->SideSplitter()->GetSashPosition() << " " << sash;
    // The columns fill the list; only the names' column can be dragged.
    auto widths = [&] {
        int sum = 0;
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            sum += grid->GetColSize(c);
        return sum;
    };
    EXPECT_TRUE(fptest::waitForWindows([&] {
        return widths() == DialogWxBasic::GetGridFillColumnWidth(grid, 0);
    })) << widths();
    const int check = grid->GetColSize(0);
    grid->SetColSize(0, check + 30);
    wxGridSizeEvent drag(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 0);
    grid->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(grid->GetColSize(0), check);
    grid->SetColSize(1, 90);
    wxGridSizeEvent name(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 1);
    grid->GetEventHandler()->ProcessEvent(name);
    EXPECT_EQ(grid->GetColSize(1), 90);
    // The compare view's context menu: zoom window and last view, which it then runs.
    const wxRect view = f->View()->GetScreenRect();
    QVXProperties& texts = QVXProperties::Instance();
    wxMenu* menu = f->ContextMenuAt(f->ScreenToClient(view.GetPosition() + wxPoint(20, 20)),
                                    MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->FindItem(texts.GetId("IDS_MN_ZOOMIN")), nullptr);
    EXPECT_NE(menu->FindItem(texts.GetId("IDS_MN_LASTVIEW")), nullptr);
    GEVEventHandler* standing = f->View()->ActiveHandler();
    f->OnMenuId(texts.GetId("IDS_MN_ZOOMIN"));
    EXPECT_NE(f->View()->ActiveHandler(), standing);
    // Over a documents list: that list's own items.
    const wxRect docs = f->DocsB()->GetScreenRect();
    menu = f->ContextMenuAt(
        f->ScreenToClient(docs.GetPosition() + wxPoint(docs.width / 2, docs.height - 5)),
        MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(menu->GetMenuItemCount(), 0u);
    EXPECT_EQ(menu->FindItem(texts.GetId("IDS_MN_ZOOMIN")), nullptr);
}

// The page shown whole stays whole as the window changes size, also after a fit to the page's
// width or height: the window chose a fit command from the view's size before the change, so a
// wider window fitted a width-fitted page to its width again and cut it at the view's foot. At
// each size the view's edges show no paper and page A is drawn as mutool draws it, at 96 and
// 144 dpi.
TEST_F(CMPFrameTest, ThePageStaysWholeAsTheWindowChangesSize) {
    AVDoc a = openDoc(pair_.a);
    openDoc(pair_.b);
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    CMPView* v = f->View();
    // Opened low enough that the wider view is wider than the page's shape and the higher one
    // not: a fit to the width there was too high for it.
    const wxSize least = f->GetMinSize();
    const wxSize opened(std::max(least.x, 1000), std::max(least.y, 700));
    // Page A's crop box in the window's image.
    auto pageInImage = [&] {
        GEVRect device;
        v->get_DC().PageToDeviceRect(v->Page()->GetBounds(), device);
        const fptest::WindowRect at = fptest::rectInTopLevel(v);
        return fptest::WindowRect{
            at.x + int(std::lround(std::min(device.x, device.x + device.width))),
            at.y + int(std::lround(std::min(device.y, device.y + device.height))),
            int(std::lround(std::fabs(device.width))), int(std::lround(std::fabs(device.height)))};
    };
    fptest::resizeThroughSteps(
        f, v, opened, "compare_resized", [&](bool width) { f->FitView(width); },
        [&](const std::string& image) {
            v->RedrawAll();
            v->Update();
            fptest::pumpWindows();
            const fptest::WindowImage img = fptest::drawWindow(f);
            img.writePng(fptest::windowImageFile(image));
            if (!v->Page())
                return -1.0;
            return fptest::shareDifferingFromRender(img, pageInImage(), pair_.a.string(), 1,
                                                    72.0 * v->get_DC().get_Zoom());
        },
        // The view's white is the page's: the page's frame line and its marks show it whole.
        [&](const fptest::WindowImage& img) {
            return v->Page() && fptest::pageDrawnWholeInside(img, v, pageInImage());
        });
}

TEST_F(CMPFrameTest, TheWindowTakesOverTheHostsZoomWhenTheHostShowsLittleOfThePage) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    // At 800 % the host's window shows well below three quarters of the 200-point page.
    AVPageViewZoomTo(AVDocGetPageView(a), AVZoomNoVary, ASFloatToFixed(8.0));
    fptest::pumpWindows();
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(fptest::waitForWindows([&] {
        return std::abs(f->View()->get_DC().get_Zoom() - 8.0) < 1e-6;
    })) << f->View()->get_DC().get_Zoom();
    f->CloseFrame();
    fptest::pumpWindows();
    // The host showing the whole page: the window shows its whole page.
    AVPageViewZoomTo(AVDocGetPageView(a), AVZoomFitPage, 0);
    fptest::pumpWindows();
    f = launch(a);
    ASSERT_NE(f, nullptr);
    GEVRect visible, extent;
    f->View()->get_VisibleRect(visible);
    f->View()->GetExtent(extent);
    EXPECT_LT(f->View()->get_DC().get_Zoom(), 8.0);
    EXPECT_GE(visible.width + 1e-6, extent.width - 1.0);
}

// A wheel turn that reaches the frame scrolls the compare view, as one over the view does.
TEST_F(CMPFrameTest, AWheelTurnAtTheFrameScrollsTheView) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    AVPageViewZoomTo(AVDocGetPageView(a), AVZoomNoVary, ASFloatToFixed(8.0));
    fptest::pumpWindows();
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(fptest::waitForWindows([&] {
        return std::abs(f->View()->get_DC().get_Zoom() - 8.0) < 1e-6;
    }));
    GEVRect before;
    f->View()->get_VisibleRect(before);
    const wxPoint over = f->ScreenToClient(
        f->View()->ClientToScreen(wxPoint(f->View()->GetClientSize().x / 2,
                                          f->View()->GetClientSize().y / 2)));
    // The view takes wheel turns only while the mouse is over it.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(f->View());
    f->View()->GetEventHandler()->ProcessEvent(enter);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(f);
    wheel.m_x = over.x;
    wheel.m_y = over.y;
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    f->GetEventHandler()->ProcessEvent(wheel);
    fptest::pumpWindows();
    GEVRect after;
    f->View()->get_VisibleRect(after);
    EXPECT_NE(after.y, before.y);
    EXPECT_DOUBLE_EQ(after.x, before.x);
    f->CloseFrame();
    fptest::pumpWindows();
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
    // The report goes into the test's own folder, never a shared one.
    CmpOwnSettings own;
    ASSERT_TRUE(own.read);
    GlobalSettings()->SetString("CoRepRFo", pair_.dir.path().string().c_str());
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->DocSet()->docB(), nullptr);
    // As tool 505 with Shift held: the stored settings, no dialog.
    f->RunReport(false);
    ASSERT_FALSE(f->LastReport().empty());
    ASSERT_TRUE(fs::exists(f->LastReport()));
    EXPECT_EQ(fs::path(f->LastReport()).parent_path(), pair_.dir.path());
    EXPECT_EQ(costest::qpdfCheck(f->LastReport()), "");
    fs::remove(f->LastReport());
}

// The Return key pressed with the focus in `field`, as the display delivers it to the window.
void cmpPressReturn(wxTopLevelWindow* top, wxWindow* field) {
    field->SetFocus();
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Return, &keys,
                                      &n);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top->GetHandle())));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = GDK_KEY_Return;
        e->key.hardware_keycode = n > 0 ? guint16(keys[0].keycode) : 36;
        gdk_event_set_device(e, keyboard);
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
    g_free(keys);
}

// Plays the user at the report settings dialog once it is up: `act` runs with it from inside
// its modal loop (a click or the Return key on the native window, as the user gives them).
struct CmpReportDialogPlayer {
    std::function<void(CMPReport*)> act;
    int acted = 0;
    guint source = 0;
    explicit CmpReportDialogPlayer(std::function<void(CMPReport*)> a) : act(std::move(a)) {
        source = g_timeout_add(30, &CmpReportDialogPlayer::poll, this);
    }
    ~CmpReportDialogPlayer() { g_source_remove(source); }
    static gboolean poll(gpointer data) {
        auto* self = static_cast<CmpReportDialogPlayer*>(data);
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CMPReport*>(w); d && d->IsShown() && d->IsModal() &&
                                                       gtk_widget_get_mapped(d->GetHandle())) {
                // A dialog that stays after many tries is closed, so the run ends failing.
                if (++self->acted > 50)
                    gtk_button_clicked(GTK_BUTTON(d->FindWindow(5101)->GetHandle()));
                else
                    self->act(d);
                break;
            }
        return G_SOURCE_CONTINUE;
    }
};

TEST_F(CMPFrameTest, TheReportDialogsOKWritesTheReportForEitherPageChoiceAndOnReturn) {
    CmpOwnSettings own;
    ASSERT_TRUE(own.read);
    GlobalSettings()->SetString("CoRepRFo", pair_.dir.path().string().c_str());
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->DocSet()->docB(), nullptr);
    struct Case {
        const char* name;
        int pages; // the page choice: current page, page list
        bool returnKey;
    };
    for (const Case& c : {Case{"OK, current page", 0, false}, Case{"OK, page list", 1, false},
                          Case{"Return", 0, true}}) {
        SCOPED_TRACE(c.name);
        CmpReportDialogPlayer player([&](CMPReport* d) {
            if (d->FindWindow(1407) && static_cast<wxChoice*>(d->FindWindow(1407))->GetSelection() != c.pages)
                fptest::pickChoice(d->FindWindow(1407), c.pages);
            if (c.returnKey)
                cmpPressReturn(d, d->FindWindow(1410));
            else
                gtk_button_clicked(GTK_BUTTON(d->FindWindow(5100)->GetHandle()));
        });
        f->RunReport(true);
        EXPECT_GE(player.acted, 1);
        EXPECT_LE(player.acted, 50);
        ASSERT_FALSE(f->LastReport().empty());
        ASSERT_TRUE(fs::exists(f->LastReport()));
        EXPECT_EQ(costest::qpdfCheck(f->LastReport()), "");
        fs::remove(f->LastReport());
    }
    // Cancel writes nothing.
    CmpReportDialogPlayer cancel(
        [](CMPReport* d) { gtk_button_clicked(GTK_BUTTON(d->FindWindow(5101)->GetHandle())); });
    f->RunReport(true);
    EXPECT_TRUE(f->LastReport().empty() || !fs::exists(f->LastReport()));
}

TEST_F(CMPFrameTest, TheReportSettingsDialogShowsItsControlsAndKeepsItsRules) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    fptest::WindowCheck check;
    check.name = "compare_report_dialog";
    const auto report = fptest::checkWindow(
        [&] { return new CMPReport(f, f->DocSet(), CMPReport::Source::Documents); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    CMPReport dialog(f, f->DocSet(), CMPReport::Source::Documents);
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

TEST_F(CMPFrameTest, TheReportDialogsChoosersSetTheFolderAndTheTemplateThatAreThenStored) {
    CmpOwnSettings own;
    ASSERT_TRUE(own.read) << GetSettingsFilePath();
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    const fs::path folder = pair_.dir / "reports";
    fs::create_directories(folder);
    const fs::path templ = copyOf(pair_.b, "template.pdf");
    CMPReport dialog(f, f->DocSet(), CMPReport::Source::Documents);
    struct Asked {
        wxString title, folder, name;
        bool folderDialog = false;
    } asked;
    DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
        asked.title = d.GetTitle();
        if (auto* dir = dynamic_cast<wxDirDialog*>(&d)) {
            asked.folderDialog = true;
            asked.folder = dir->GetPath();
            asked.title = dir->GetMessage();
            return DialogWxFile::Answer{wxID_OK, {cmpWide(folder.string())}};
        }
        auto& file = dynamic_cast<wxFileDialog&>(d);
        asked.title = file.GetMessage();
        asked.folder = file.GetDirectory();
        asked.name = file.GetFilename();
        return DialogWxFile::Answer{wxID_OK, {cmpWide(templ.string())}};
    });
    QVXDlgUtil texts;
    fptest::clickButton(dialog.FindWindow(1411));
    EXPECT_TRUE(asked.folderDialog);
    EXPECT_EQ(asked.title, texts.GetText("IDS_RepDirSelect"));
    auto trimmed = [](std::string p) {
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        return p;
    };
    EXPECT_EQ(trimmed(dialog.settings.reportFolder), folder.string());
    fptest::clickButton(dialog.FindWindow(1413));
    EXPECT_EQ(asked.title, texts.GetText("IDS_RepTemplSelect"));
    EXPECT_EQ(dialog.settings.templateFile, templ.string());
    // A second choice starts where the template is.
    fptest::clickButton(dialog.FindWindow(1413));
    EXPECT_EQ(trimmed(asked.folder.utf8_string()), pair_.dir.path().string());
    EXPECT_EQ(asked.name, "template.pdf");
    DialogWxFile::SetAnswerSeam(nullptr);
    // Stored with the report's other settings, and read back by the next dialog.
    dialog.SaveSettings();
    CMPReport next(f, f->DocSet(), CMPReport::Source::Documents);
    EXPECT_EQ(trimmed(next.settings.reportFolder), folder.string());
    EXPECT_EQ(next.settings.templateFile, templ.string());
    WriteSettings();
    EXPECT_NE(fptest::readFile(own.user.path() / "Config" / "Folioprep21.prefs").find("CoRepBgP"),
              std::string::npos);
}

TEST_F(CMPFrameTest, AClickOnADocumentListsTipReachesThatList) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    // The tip over a document's row stands for the row: a click on it selects the document.
    for (bool partner : {true, false}) {
        SCOPED_TRACE(partner);
        CMPDocsView* docs = partner ? f->DocsB() : f->DocsA();
        std::vector<GONode*> rows;
        docs->Root()->CollectByKind(rows, L"DocNode");
        ASSERT_FALSE(rows.empty());
        GONode* row = rows.back();
        GEVRect r;
        row->UniteBounds(r);
        docs->Root()->DeselectAll(docs->Context());
        ASSERT_FALSE(row->selected);
        f->Event(partner ? L"DocsCompTipButtonDown" : L"DocsTipButtonDown",
                 int((r.x + r.width / 2) * 1000), int((r.y + r.height / 2) * 1000), 0);
        EXPECT_TRUE(row->selected);
    }
}

namespace {

// The rows of a rectangle of the window's image that hold dark pixels (text), from the first to
// the last; 0 when none.
int inkHeight(const fptest::WindowImage& img, int x0, int y0, int x1, int y1) {
    int first = -1, last = -1;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
            const uint32_t p = img.at(x, y);
            const int brightest =
                std::max({int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)});
            if (brightest < 110) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// The document lists' texts are as large as the window's other texts at 96 and 144 dpi: the
// lists drew theirs in pixels of their own, the same at 144 dpi as at 96, beside labels half as
// large again. Measured in the window's own image: the text of each list's "Open documents"
// row against the "Compare within" label's (both reach from a capital to a descender).
TEST_F(CMPFrameTest, TheDocumentListsTextsFollowTheScreensTextSize) {
    AVDoc a = openDoc(pair_.a);
    openDoc(copyOf(pair_.a, "C.pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    const wxString withinText = QVXDlgUtil().GetText("IDS_DLG_COMPARE_WITHIN");
    wxWindow* within = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
            auto* label = dynamic_cast<wxStaticText*>(c);
            if (label && label->GetLabel() == withinText)
                within = label;
            find(c);
        }
    };
    find(f);
    ASSERT_NE(within, nullptr);
    fptest::pumpWindows();
    const fptest::WindowImage img = fptest::drawWindow(f);
    const char* dpi = std::getenv("FP_TEST_DPI");
    img.writePng(fptest::windowImageFile(std::string("compare_lists_text_") + (dpi ? dpi : "96")));
    const fptest::WindowRect at = fptest::rectInTopLevel(within);
    const int label = inkHeight(img, at.x, at.y, at.x + at.width, at.y + at.height);
    ASSERT_GT(label, 0);
    for (CMPDocsView* docs : {f->DocsA(), f->DocsB()}) {
        SCOPED_TRACE(docs == f->DocsA() ? "document A's list" : "the partner list");
        std::vector<GONode*> folders;
        docs->Root()->CollectByKind(folders, L"OpenDocsNode");
        ASSERT_FALSE(folders.empty());
        GEVRect row, device;
        folders.front()->UniteBounds(row);
        docs->get_DC().PageToDeviceRect(row, device);
        const fptest::WindowRect view = fptest::rectInTopLevel(docs);
        // Right of the folder's picture, which is about as wide as the row is high.
        const int x0 = view.x + int(device.x + 1.5 * device.height);
        const int y0 = view.y + int(device.y) - 2;
        const int text = inkHeight(img, x0, y0, view.x + int(device.x + device.width) + 2,
                                   view.y + int(device.y + device.height) + 2);
        EXPECT_GE(text, label * 0.8) << text << " px beside " << label << " px";
        EXPECT_LE(text, label * 1.25) << text << " px beside " << label << " px";
    }
}

// Both document lists open wide enough for their rows in English and German, at 96 and 144 dpi:
// in the window's own image each row's text is drawn to its measured end, short of its list's
// edge ("Geöffnete Dokumente" was cut at 144 dpi, its lists sharing a pane of 200 pixels).
TEST_F(CMPFrameTest, TheDocumentListsShowTheirRowsWhole) {
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::optional<fptest::GermanTexts> texts;
        if (german)
            texts.emplace();
        AVDoc a = openDoc(pair_.a);
        openDoc(copyOf(pair_.a, "C.pdf"));
        CMPFrame* f = launch(a);
        ASSERT_NE(f, nullptr);
        fptest::pumpWindows();
        EXPECT_EQ(fptest::docsRowsFault(f, "compare_list_rows_", german, 2), "");
        f->CloseFrame();
        fptest::pumpWindows();
        for (AVDoc d : opened_)
            if (open(d))
                AVDocClose(d, true);
        opened_.clear();
        fptest::pumpWindows();
    }
}

namespace {

// The tools of the window's tool bars without room on their bar: those GTK moved into the bar's
// overflow menu and those reaching past the window's right edge, each by its tip.
void findToolBars(GtkWidget* w, std::vector<GtkToolbar*>& out) {
    if (GTK_IS_TOOLBAR(w)) {
        out.push_back(GTK_TOOLBAR(w));
    } else if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l; l = l->next)
            findToolBars(GTK_WIDGET(l->data), out);
        g_list_free(children);
    }
}

std::string toolsWithoutRoom(wxTopLevelWindow* top) {
    auto* w = static_cast<GtkWidget*>(top->GetHandle());
    std::vector<GtkToolbar*> bars;
    findToolBars(w, bars);
    std::string hidden;
    for (GtkToolbar* bar : bars)
        for (int i = 0; i < gtk_toolbar_get_n_items(bar); ++i) {
            GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, i));
            if (GTK_IS_SEPARATOR_TOOL_ITEM(item) || !gtk_widget_get_visible(item))
                continue;
            if (gtk_widget_get_child_visible(item)) {
                GtkAllocation a{};
                gtk_widget_get_allocation(item, &a);
                int right = 0, y = 0;
                gtk_widget_translate_coordinates(item, w, a.width, 0, &right, &y);
                if (right <= gtk_widget_get_allocated_width(w))
                    continue;
            }
            std::string name = G_OBJECT_TYPE_NAME(item);
            if (gchar* tip = gtk_widget_get_tooltip_text(item)) {
                name += std::string(" \"") + tip + "\"";
                g_free(tip);
            }
            hidden += name + "; ";
        }
    if (!hidden.empty() && !bars.empty()) {
        int least = 0, natural = 0;
        gtk_widget_get_preferred_width(GTK_WIDGET(bars.front()), &least, &natural);
        hidden += "(window " + std::to_string(gtk_widget_get_allocated_width(w)) + " px, bar " +
                  std::to_string(gtk_widget_get_allocated_width(GTK_WIDGET(bars.front()))) +
                  " px, its tools " + std::to_string(natural) + " px)";
    }
    return hidden;
}

} // namespace

// Every tool of the bar shows on the bar itself after the window grew to it: in English from
// its default size, then in German from the size the English window left behind, its bar 11 px
// longer at 144 dpi. The window grows a second time once shown, as GTK measures the shown bar
// a pixel longer; a layout of its own at its old size then lost that growth now and then, and
// the help went into the bar's overflow menu. Each round starts from a user folder of its own
// with both document lists filled, as a user opens the window.
TEST_F(CMPFrameTest, EveryToolShowsOnTheBarInEnglishThenInGerman) {
    for (int round = 0; round < 4; ++round) {
        Preferences::Exit();
        const fs::path config = pair_.dir / ("config_bar_" + std::to_string(round));
        fs::create_directories(config);
        Preferences::SetConfigFolder(config.string());
        for (const bool german : {false, true}) {
            SCOPED_TRACE(std::string(german ? "German" : "English") + ", round " +
                         std::to_string(round));
            std::optional<fptest::GermanTexts> texts;
            if (german)
                texts.emplace();
            AVDoc a = openDoc(pair_.a);
            openDoc(copyOf(pair_.a, "C.pdf"));
            CMPFrame* f = launch(a);
            ASSERT_NE(f, nullptr);
            std::string hidden;
            const bool whole = fptest::waitForWindows([&] {
                hidden = toolsWithoutRoom(f);
                return hidden.empty();
            });
            EXPECT_TRUE(whole) << hidden;
            f->CloseFrame();
            fptest::pumpWindows();
            for (AVDoc d : opened_)
                if (open(d))
                    AVDocClose(d, true);
            opened_.clear();
            fptest::pumpWindows();
        }
    }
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

// After a sash move the documents lists' thumbnails fit their new width, narrower and back: in
// the window's image they end as far short of each list's edge as before, at 96 and 144 dpi. The
// sash's notice comes while the lists have its old width, and a scale chosen there from that
// width and the move was not the one of the width the lists then took.
TEST_F(CMPFrameTest, TheListsThumbnailsFitTheirWidthAfterTheSashMoves) {
    AVDoc a = openDoc(pair_.a);
    openDoc(pair_.b);
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    const char* dpi = std::getenv("FP_TEST_DPI");
    for (DocsView* docs : {static_cast<DocsView*>(f->DocsA()), static_cast<DocsView*>(f->DocsB())})
        ASSERT_TRUE(fptest::showFirstDocumentsPages(f, docs));
    for (const int by : {-50, 50}) {
        SCOPED_TRACE(by);
        EXPECT_EQ(
            fptest::sashMoveThumbnailsFault(
                f, f->MainSplitter(), f->DocsA(), by,
                fptest::windowImageFile(std::string("compare_list_thumbnails_") +
                                        (dpi ? dpi : "96") + (by < 0 ? "_narrower" : "_back"))),
            "");
        // The other list, as wide, ends its thumbnails as far short of its edge.
        const fptest::WindowImage image = fptest::drawWindow(f);
        EXPECT_NEAR(fptest::thumbnailsGap(image, f->DocsB()),
                    fptest::thumbnailsGap(image, f->DocsA()),
                    std::ceil(0.2 * (dpi ? std::atoi(dpi) : 96)));
    }
    f->CloseFrame();
    fptest::pumpWindows();
}

// Each pane keeps its own least width as the main sash is pushed to either end: toward the
// documents it stops at the control panel's need, toward the page at the view's least, past
// where the panel's need would have held the view, and at each end the panel's buttons show
// whole in the window's image, at 96 and 144 dpi. One least for both panes, the panel's, held
// the view as wide as the panel.
TEST_F(CMPFrameTest, TheSashStopsAtEachPanesOwnLeastWidth) {
    AVDoc a = openDoc(pair_.a);
    openDoc(pair_.b);
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    const char* dpi = std::getenv("FP_TEST_DPI");
    wxSplitterWindow* splitter = f->MainSplitter();
    const int panel = f->SideSplitter()->GetMinSize().x;
    ASSERT_GT(panel, splitter->GetMinimumPaneSize());
    for (const bool towardPage : {false, true}) {
        SCOPED_TRACE(towardPage ? "toward the page" : "toward the documents");
        splitter->SetSashPosition(towardPage ? splitter->GetClientSize().x - 1 : 1);
        fptest::pumpWindows();
        wxWindow* pane = towardPage ? splitter->GetWindow2() : splitter->GetWindow1();
        const int need = towardPage ? splitter->GetMinimumPaneSize() : panel;
        EXPECT_TRUE(fptest::waitForWindows([&] { return pane->GetSize().x <= need + 2; }))
            << pane->GetSize().x << " px, its need " << need;
        EXPECT_GE(pane->GetSize().x, need);
        const fptest::WindowImage image = fptest::drawWindow(f);
        image.writePng(fptest::windowImageFile(std::string("compare_sash_") + (dpi ? dpi : "96") +
                                               (towardPage ? "_page" : "_documents")));
        // The panel's buttons lie whole inside it.
        const fptest::WindowRect side = fptest::rectInTopLevel(f->SideSplitter());
        for (wxWindow* c : f->SideSplitter()->GetWindow2()->GetChildren()) {
            if (!c->IsShown() || !dynamic_cast<wxButton*>(c))
                continue;
            const fptest::WindowRect b = fptest::rectInTopLevel(c);
            EXPECT_LE(b.x + b.width, side.x + side.width) << c->GetLabel();
        }
    }
    f->CloseFrame();
    fptest::pumpWindows();
}

// With enough documents that the lists show their vertical scroll bars, each row's text is
// still drawn whole in German at 144 dpi (and 96): the bar takes its width from the rows' room.
TEST_F(CMPFrameTest, TheDocumentListsShowTheirRowsWholeBesideAScrollBar) {
    std::optional<fptest::GermanTexts> texts;
    texts.emplace();
    AVDoc a = openDoc(copyOf(pair_.a, "Teil_A.pdf"));
    for (int n = 0; n < 14; ++n)
        openDoc(copyOf(pair_.a, "Teil_" + std::to_string(n) + ".pdf"));
    CMPFrame* f = launch(a);
    ASSERT_NE(f, nullptr);
    fptest::pumpWindows();
    // (Each list from its top, where its folder's row is.)
    for (DocsView* docs : {static_cast<DocsView*>(f->DocsA()), static_cast<DocsView*>(f->DocsB())})
        docs->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    fptest::pumpWindows();
    // The rows reach past a list's height: its bar is there.
    int barred = 0;
    for (DocsView* docs :
         {static_cast<DocsView*>(f->DocsA()), static_cast<DocsView*>(f->DocsB())}) {
        GEVRect extent;
        docs->GetExtent(extent);
        barred += docs->get_DC().PageToDeviceLenY(extent.height) > docs->GetClientSize().y;
    }
    EXPECT_GE(barred, 1);
    EXPECT_EQ(fptest::docsRowsFault(f, "compare_list_rows_bar_", true, 2), "");
    f->CloseFrame();
    fptest::pumpWindows();
}
