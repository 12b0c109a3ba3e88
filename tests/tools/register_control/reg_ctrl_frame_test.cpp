// The register control window in the in-process host under Xvfb: the view's page objects (order,
// positions, trim boxes meeting through their matrices, rotated pages shown upright without
// turning the document), the view's own image showing the back page through the front, the
// bottom row's controls driven by simulated events, the settings kept across a reopen, the
// window check at the default size and with texts a third longer, and the PDF output equal to
// the headless sheet writer's.
#include "tools/register_control/reg_ctrl_frame.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statbmp.h>

#include <cmath>
#include <regex>
#include <vector>

#include "base/preferences.h"
#include "infra/os_path.h"
#include "pdf/doc/pdf_tool.h"
#include "register_fixture.h"
#include "support/reader_boxes.h"
#include "support/window_check.h"
#include "tools/register_control/reg_ctrl_factory.h"
#include "tools/register_control/reg_ctrl_pdf_out.h"
#include "tools/register_control/reg_ctrl_view.h"
#include "toolui/tool_environment.h"
#include "view/gev_command_target.h"
#include "view/gev_device_context.h"
#include "view/qvx_properties.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_percent_ctrl.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;
using regtest::kBackTrim;
using regtest::kCrop;
using regtest::kFrontTrim;

namespace {

std::wstring regWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// A box of the page's own space (points) through the object's matrix: view inches.
GEVRect throughMatrix(GEVGraficObject* o, const double box[4]) {
    const GEVMatrix& m = o->get_Matrix();
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 4; ++i) {
        GEVPoint p{box[(i & 1) ? 2 : 0] / 72, box[(i & 2) ? 3 : 1] / 72}, q;
        m.TransformPoint(p, q);
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

class RegCtrlFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ASSERT_TRUE(docs_.made);
        Preferences::Exit();
        Preferences::SetConfigFolder((docs_.dir / "config").string());
        fs::create_directories(docs_.dir / "config");
        savedImages_ = QVXSystem::Instance().GetImagePath();
        QVXSystem::Instance().SetImagePath(
            OSPath(OSPath(regWide(ToolEnvironment::Get()->PluginFolder())), L"FPImages21"));
        savedUnit_ = QVXSystem::Instance().GetUnit();
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        for (RegCtrlFrame* f : RegCtrlFactory::Instance()->Frames())
            f->CloseFrame();
        fptest::pumpWindows();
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
        QVXSystem::Instance().SetUnit(savedUnit_);
    }
    AVDoc open(const fs::path& file) {
        AVDoc d = regtest::openDoc(file);
        EXPECT_NE(d, nullptr) << file;
        fptest::pumpWindows();
        return d;
    }
    RegCtrlFrame* launch(AVDoc doc) {
        RegCtrlFrame* f = RegCtrlFactory::Instance()->CreateFrame(doc);
        EXPECT_NE(f, nullptr);
        if (f) {
            f->ShowFrame();
            EXPECT_TRUE(fptest::showAndSettle(f));
            fptest::pumpWindows();
        }
        // Lengths typed in points.
        QVXSystem::Instance().SetUnit(L"pt");
        return f;
    }
    std::vector<GoSKPage*> pages(RegCtrlView* view) {
        std::vector<GoSKPage*> out;
        for (GEVGraficObject* o : view->Objects())
            if (auto* p = dynamic_cast<GoSKPage*>(o))
                out.push_back(p);
        return out;
    }
    // The colour the view drew at a point of its page space (view inches).
    // The colour the view shows at a point of its page space, as its own drawing left it (no
    // redraw asked here: what the window's controls redrew is what is read).
    uint32_t viewPixel(RegCtrlFrame* f, const GEVPoint& at) {
        fptest::pumpWindows();
        const fptest::WindowImage img = fptest::drawWindow(f);
        GEVRect device;
        f->View()->get_DC().PageToDeviceRect({at.x, at.y, 0, 0}, device);
        const fptest::WindowRect r = fptest::rectInTopLevel(f->View());
        const int x = r.x + int(device.x), y = r.y + int(device.y);
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return 0xFFFFFFFF;
        return img.at(x, y);
    }

    regtest::RegisterDocs docs_;
    OSPath savedImages_;
    std::wstring savedUnit_;
};

TEST_F(RegCtrlFrameTest, PageObjectsComeInPairOrderWithTheirTrimBoxesMeeting) {
    AVDoc doc = open(docs_.sides);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    RegCtrlView* view = f->View();
    struct Case {
        int side, mirror;
        double shift;
        std::vector<std::pair<int, bool>> order; // page (1-based), front
    };
    const Case cases[] = {
        {0, 0, 0, {{2, false}, {1, true}, {4, false}, {3, true}}},
        {1, 1, 0.25, {{1, false}, {2, true}, {3, false}, {4, true}}},
        {2, 2, 0, {{2, false}, {1, true}, {1, false}, {2, true}, {4, false}, {3, true},
                   {3, false}, {4, true}}},
        {2, 1, 0.5, {{2, false}, {1, true}, {1, false}, {2, true}, {4, false}, {3, true},
                     {3, false}, {4, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " mirror " + std::to_string(c.mirror));
        view->SetSideMode(c.side);
        view->SetMirrorMode(c.mirror);
        view->SetVerticalShift(c.shift);
        view->Rebuild();
        const auto objects = pages(view);
        ASSERT_EQ(objects.size(), c.order.size());
        double top = 0.5;
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i]->PageIndex() + 1, c.order[i].first) << i;
            EXPECT_EQ(objects[i]->IsFront(), c.order[i].second) << i;
            EXPECT_EQ(objects[i]->get_Name(), L"SKPage");
            EXPECT_EQ(objects[i]->Properties()[L"Ord"], objects[i]->PageIndex() + 1);
            EXPECT_FALSE(objects[i]->selectable);
        }
        for (size_t i = 0; i + 1 < objects.size(); i += 2) {
            GoSKPage* back = objects[i];
            GoSKPage* front = objects[i + 1];
            // The front page's CropBox at the pair's place, pairs stacked 0.5 inch apart.
            const GEVRect fb = front->GetBounds();
            EXPECT_NEAR(fb.x, 0.5, 1e-9);
            EXPECT_NEAR(fb.y, top, 1e-9);
            EXPECT_NEAR(fb.width, 190 / 72.0, 1e-9);
            top += back->GetBounds().height + 0.5;
            // The back page's trim box lies on the front page's, lowered by the shift only when
            // turned head to foot.
            const bool frontOdd = front->PageIndex() % 2 == 0;
            const GEVRect ft = throughMatrix(front, frontOdd ? kFrontTrim : kBackTrim);
            const GEVRect bt = throughMatrix(back, frontOdd ? kBackTrim : kFrontTrim);
            const double shift = c.mirror == 1 ? c.shift : 0;
            EXPECT_NEAR(bt.x, ft.x, 1e-9);
            EXPECT_NEAR(bt.y, ft.y - shift, 1e-9);
            EXPECT_NEAR(bt.width, ft.width, 1e-9);
            EXPECT_NEAR(bt.height, ft.height, 1e-9);
            // Turned: left and right (mode 0) or top and bottom (mode 1) exchanged.
            const GEVMatrix& m = back->get_Matrix();
            EXPECT_EQ(m.a < 0, c.mirror == 0);
            EXPECT_EQ(m.d > 0, c.mirror == 1);
        }
    }
    // Page 1's front object is what ShowPage looks for; a page index past the pairs finds none.
    EXPECT_NE(view->FindObject(L"SKPage", L"Ord", 1), nullptr);
    EXPECT_EQ(view->FindObject(L"SKPage", L"Ord", 5), nullptr);
}

// The view shows the pages a reader shows: a crop box past the media is cut to it.
TEST_F(RegCtrlFrameTest, PagesAreShownAsAReaderShowsThem) {
    const fs::path file = docs_.dir / "past.pdf";
    fs::copy_file(docs_.sides, file, fs::copy_options::overwrite_existing);
    fptest::writePageEntries(file, 1, {{"CropBox", {-20, -30, 180, 320}}});
    const std::vector<double> crop = fptest::readerPageBox(file, 1, "CropBox");
    AVDoc doc = open(file);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    const auto objects = pages(f->View());
    ASSERT_GE(objects.size(), 2u);
    GoSKPage* front = objects[1];
    ASSERT_EQ(front->PageIndex(), 0);
    EXPECT_NEAR(front->PageBox().width, (crop[2] - crop[0]) / 72, 1e-6);
    EXPECT_NEAR(front->PageBox().height, (crop[3] - crop[1]) / 72, 1e-6);
}

TEST_F(RegCtrlFrameTest, RotatedPagesAreShownUprightAndTheDocumentStaysAsItWas) {
    AVDoc doc = open(docs_.rotated);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    RegCtrlView* view = f->View();
    view->SetMirrorMode(2);
    view->Rebuild();
    const auto objects = pages(view);
    ASSERT_EQ(objects.size(), 4u);
    // Page 2 is turned by 180: its upright trim is (20, 15, 170, 265); laid onto page 1's.
    const GEVRect ft = throughMatrix(objects[1], kFrontTrim);
    const GEVRect bt = throughMatrix(objects[0], kBackTrim);
    EXPECT_NEAR(bt.x, ft.x, 1e-9);
    EXPECT_NEAR(bt.y, ft.y, 1e-9);
    // Page 3 stands upright across: 290 wide, 190 high.
    EXPECT_NEAR(objects[3]->GetBounds().width, 290 / 72.0, 1e-9);
    EXPECT_NEAR(objects[3]->GetBounds().height, 190 / 72.0, 1e-9);
    PDDoc pd = AVDocGetPDDoc(doc);
    EXPECT_EQ(PDDocGetFlags(pd) & PDDocNeedsSave, 0);
    AnyInfo info;
    PDFTool tool(pd, FilePath("/tmp"), &info, nullptr, nullptr, FilePath());
    EXPECT_EQ(tool.getPageRotate(1), 180);
    EXPECT_EQ(tool.getPageRotate(2), 90);
}

// In each turn chosen in the window, the front page shows the back page through at the slider's
// transparency: at a point of page 2's blue block (its own points 130, 195), where page 1 has
// its grey trim, the view draws the grey alone when opaque and half grey, half blue at 255.
TEST_F(RegCtrlFrameTest, TheBackPageShowsThroughTheFrontAtTheTransparency) {
    AVDoc doc = open(docs_.sides);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    RegCtrlView* view = f->View();
    auto channels = [](uint32_t c) {
        return std::vector<int>{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
    };
    auto slide = [&](int value) {
        f->Slider()->SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, RegCtrlFrame::kSlider);
        moved.SetEventObject(f->Slider());
        moved.SetInt(value);
        f->Slider()->GetEventHandler()->ProcessEvent(moved);
    };
    const double a = 127 / 255.0;
    const int want[3] = {int(a * 230 + (1 - a) * 26), int(a * 230 + (1 - a) * 51),
                         int(a * 230 + (1 - a) * 217)};
    const char* turns[] = {"head to head", "head to foot", "not turned"};
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turns[turn]);
        fptest::pickChoice(f->TurnChoice(), turn);
        slide(0);
        const auto objects = pages(view);
        ASSERT_GE(objects.size(), 2u);
        ASSERT_FALSE(objects[0]->IsFront());
        GEVPoint at;
        objects[0]->get_Matrix().TransformPoint({130 / 72.0, 195 / 72.0}, at);
        // Opaque: the front's grey alone.
        EXPECT_TRUE(fptest::waitForWindows([&] {
            const auto c = channels(viewPixel(f, at));
            return std::abs(c[0] - 230) < 12 && std::abs(c[2] - 230) < 12;
        })) << std::hex << viewPixel(f, at);
        slide(255);
        for (GoSKPage* p : pages(view))
            if (p->IsFront())
                EXPECT_EQ(p->Alpha(), 127);
        EXPECT_TRUE(fptest::waitForWindows([&] {
            const auto c = channels(viewPixel(f, at));
            return std::abs(c[0] - want[0]) < 16 && std::abs(c[1] - want[1]) < 16 &&
                   std::abs(c[2] - want[2]) < 16;
        })) << std::hex << viewPixel(f, at);
        const fptest::WindowImage img = fptest::drawWindow(f);
        img.writePng(fptest::windowImageFile("register_control_transparent_" +
                                             std::to_string(turn)));
    }
}

// The view opens fitted to the window and stays fitted as the window is sized after it opened
// (a window manager's placing, the user's dragging), larger and smaller (it needed the fit
// button): each time its zoom is the one the fit gives at that size. A zoom chosen in the window
// stays through a resize.
TEST_F(RegCtrlFrameTest, TheViewOpensFittedAndStaysFittedWhenTheWindowIsSized) {
    AVDoc doc = open(docs_.sides);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    RegCtrlView* view = f->View();
    // Fitted: the pages' zoom extent fills the visible part in one direction, within it in the
    // other.
    auto fitted = [&] {
        GEVRect v, e;
        view->get_VisibleRect(v);
        view->GetZoomExtent(e);
        return v.width > 0 && v.height > 0 &&
               std::abs(std::max(e.width / v.width, e.height / v.height) - 1) < 0.01;
    };
    const wxSize opened = f->GetSize();
    const wxSize sizes[] = {opened, {opened.x + 300, opened.y + 200}, {opened.x, opened.y - 150}};
    for (const wxSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        ASSERT_TRUE(fptest::resizeAndSettle(f, size.x, size.y));
        EXPECT_TRUE(fptest::waitForWindows(fitted)) << view->get_DC().get_Zoom();
    }
    view->ZoomTo(2);
    fptest::pumpWindows();
    const double chosen = view->get_DC().get_Zoom();
    ASSERT_TRUE(fptest::resizeAndSettle(f, opened.x + 100, opened.y));
    fptest::pumpWindows();
    EXPECT_DOUBLE_EQ(view->get_DC().get_Zoom(), chosen);
}

TEST_F(RegCtrlFrameTest, TheBottomRowDrivesTheViewAndItsSettingsOutliveTheWindow) {
    AVDoc doc = open(docs_.sides);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    // First opening: front on top, head to head, transparency 0, page numbers, no shift.
    EXPECT_EQ(f->SideCode(), 0);
    EXPECT_EQ(f->TurnCode(), 0);
    EXPECT_EQ(f->Slider()->GetValue(), 0);
    EXPECT_EQ(f->Percent()->wxTextCtrl::GetValue(), "0%");
    EXPECT_TRUE(f->PageNumbersShown());
    EXPECT_FALSE(f->Shift()->IsShown());
    EXPECT_FALSE(f->ShiftIcon()->IsShown());
    fptest::WindowCheck check;
    check.name = "register_control_frame";
    check.longerTexts = false;
    check.resize = false;
    fptest::WindowCheckReport report;
    fptest::checkShownWindow(f, "default", check, report);
    EXPECT_TRUE(report.ok()) << report.text();
    // The turn choice: the shift controls only head to foot.
    struct Turn {
        int pick;
        bool shiftShown;
    } turns[] = {{1, true}, {2, false}, {1, true}, {0, false}};
    for (const Turn& t : turns) {
        fptest::pickChoice(f->TurnChoice(), t.pick);
        EXPECT_EQ(f->TurnCode(), t.pick);
        EXPECT_EQ(f->View()->MirrorMode(), t.pick);
        EXPECT_EQ(f->Shift()->IsShown(), t.shiftShown) << t.pick;
        EXPECT_EQ(f->ShiftIcon()->IsShown(), t.shiftShown) << t.pick;
    }
    fptest::pickChoice(f->SideChoice(), 2);
    EXPECT_EQ(f->View()->SideMode(), 2);
    EXPECT_EQ(f->View()->Objects().size(), 8u);
    // 50 % typed: the slider at 127; the slider at 255 shows 100 %.
    f->Percent()->SetFocus();
    f->Percent()->SelectAll();
    fptest::typeInto(f->Percent(), "50");
    fptest::sendKillFocus(f->Percent());
    EXPECT_EQ(f->Slider()->GetValue(), 127);
    EXPECT_EQ(f->View()->Transparency(), 127);
    f->Slider()->SetValue(255);
    wxCommandEvent moved(wxEVT_SLIDER, RegCtrlFrame::kSlider);
    moved.SetEventObject(f->Slider());
    f->Slider()->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(f->Percent()->wxTextCtrl::GetValue(), "100%");
    // 36 points of shift: half an inch.
    fptest::pickChoice(f->TurnChoice(), 1);
    f->Shift()->SetFocus();
    f->Shift()->SelectAll();
    fptest::typeInto(f->Shift(), "36");
    fptest::sendKillFocus(f->Shift());
    EXPECT_DOUBLE_EQ(f->VerticalShift(), 0.5);
    EXPECT_DOUBLE_EQ(f->View()->VerticalShift(), 0.5);
    // Page numbers off.
    fptest::clickButton(f->PageNumberButton());
    EXPECT_FALSE(f->PageNumbersShown());
    for (GoSKPage* p : pages(f->View()))
        if (p->IsFront())
            EXPECT_FALSE(p->ShowLabel());
    f->CloseFrame();
    fptest::pumpWindows();
    EXPECT_TRUE(RegCtrlFactory::Instance()->Frames().empty());
    // Reopened: what was set comes back.
    RegCtrlFrame* again = launch(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Slider()->GetValue(), 255);
    EXPECT_DOUBLE_EQ(again->VerticalShift(), 0.5);
    double shown = 0;
    EXPECT_TRUE(QVXLenCtrl::ParseLength(again->Shift()->wxTextCtrl::GetValue().ToStdString(),
                                        QVXSystem::Instance().GetUnit(), shown));
    EXPECT_NEAR(shown, 36, 0.01);
    EXPECT_FALSE(again->PageNumbersShown());
}

// An object under the click that takes commands: what it heard.
class RegCommandProbe : public GEVGraficObject, public GEVCommandTarget {
public:
    explicit RegCommandProbe(const GEVRect& r) {
        SetName(L"Probe");
        SetBounds(r);
        selectable = true;
    }
    void Draw(GEVDeviceContext&, const GEVRect&) override {}
    GEVGraficObject* OnContextOpened(GEVDeviceContext&, const GEVPoint&, int) override {
        ++opened;
        return this;
    }
    bool DoCommand(QVXView&, const GEVPoint&, int command) override {
        heard.push_back(command);
        return true;
    }
    int opened = 0;
    std::vector<int> heard;
};

// The zoom items are the frame's; the view adds none of its own (its pages take no commands),
// and any other command reaches the object under the click that takes commands.
TEST_F(RegCtrlFrameTest, TheContextMenuHasTheZoomItemsAndOtherCommandsReachTheObjectUnderIt) {
    AVDoc doc = open(docs_.sides);
    ASSERT_NE(doc, nullptr);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    RegCtrlView* view = f->View();
    QVXProperties& texts = QVXProperties::Instance();
    const GEVRect page = pages(view)[1]->GetBounds();
    const GEVPoint at{page.x + page.width / 2, page.y + page.height / 2};
    GEVPoint device;
    view->get_DC().PageToDevicePoint(at, device);
    const wxPoint client =
        f->ScreenToClient(view->ClientToScreen(wxPoint(int(device.x), int(device.y))));
    wxMenu* menu = f->ContextMenuAt(client, MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_NE(menu->FindItem(texts.GetId("IDS_MN_ZOOMIN")), nullptr);
    EXPECT_NE(menu->FindItem(texts.GetId("IDS_MN_LASTVIEW")), nullptr);
    // Nothing under the click takes a command: the command goes nowhere.
    EXPECT_FALSE(view->OnMenuCommand(at, texts.GetId("IDS_MN_PROPERTIES")));
    auto* probe = new RegCommandProbe({at.x - 0.1, at.y - 0.1, 0.2, 0.2});
    view->AddGraficObject(probe, GEVGoList::Stacking::OnTop);
    f->ContextMenuAt(client, MenuDisplay::BuiltOnly);
    EXPECT_EQ(probe->opened, 1);
    f->OnMenuId(texts.GetId("IDS_MN_PROPERTIES"));
    ASSERT_EQ(probe->heard.size(), 1u);
    EXPECT_EQ(probe->heard[0], texts.GetId("IDS_MN_PROPERTIES"));
    // The zoom item stays the frame's.
    f->OnMenuId(texts.GetId("IDS_MN_LASTVIEW"));
    EXPECT_EQ(probe->heard.size(), 1u);
}

TEST_F(RegCtrlFrameTest, LongerTextsStillFitTheWindow) {
    AVDoc doc = open(docs_.sides);
    ASSERT_NE(doc, nullptr);
    fptest::WindowCheck check;
    check.name = "register_control_frame_checked";
    check.resize = false;
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* { return RegCtrlFactory::Instance()->CreateFrame(doc); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST_F(RegCtrlFrameTest, OutputEqualsTheHeadlessSheetsAndAFivePageDocumentGivesTwoOrFour) {
    AVDoc doc = open(docs_.sides);
    RegCtrlFrame* f = launch(doc);
    ASSERT_NE(f, nullptr);
    fptest::pickChoice(f->TurnChoice(), 1);
    f->Shift()->SetFocus();
    f->Shift()->SelectAll();
    fptest::typeInto(f->Shift(), "18");
    fptest::sendKillFocus(f->Shift());
    f->Slider()->SetValue(90);
    wxCommandEvent moved(wxEVT_SLIDER, RegCtrlFrame::kSlider);
    moved.SetEventObject(f->Slider());
    f->Slider()->GetEventHandler()->ProcessEvent(moved);
    for (int side : {0, 2}) {
        SCOPED_TRACE(side);
        fptest::pickChoice(f->SideChoice(), side);
        ASSERT_TRUE(f->WriteSheets());
        ASSERT_NE(f->LastOutput(), nullptr);
        EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(f->LastOutput())), side == 2 ? 4 : 2);
        const fs::path fromFrame = docs_.dir / "frame.pdf", headless = docs_.dir / "headless.pdf";
        regtest::saveAndClose(f->LastOutput(), fromFrame);
        RegCtrlPDFOut writer;
        writer.SetInfoTexts(QVXSystem::Instance().GetProductName(),
                            QVXSystem::Instance().GetProductVersion(), L"_sides.pdf");
        ASSERT_TRUE(writer.Create(AVDocGetPDDoc(doc), {}, side, 1, 90, 18));
        regtest::saveAndClose(writer.SheetView(), headless);
        fptest::pumpWindows();
        const std::string a = regtest::traceOf(fromFrame), b = regtest::traceOf(headless);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
        const auto info = fptest::runProgram({"pdfinfo", fromFrame.string()});
        EXPECT_NE(info.out.find("_sides.pdf"), std::string::npos) << info.out;
    }
}

} // namespace
