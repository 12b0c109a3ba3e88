// The varnish 3D viewer's window in the in-process host with windows: the factory's one-viewer
// rule and the launch for a given document, closing with the document, the page following the
// host, contents changes reloading at the next activation, the document read back unchanged,
// the mouse-mode tools and drags judged from the 3D view's own image, the reset flight on the
// timer, the window checks of the frame and the export dialog, and an export from the dialog
// read back by qpdf and pdfimages.
#include "tools/varnish3d/varn_frame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "base/any_info.h"
#include "base/preferences.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/varnish3d/dlg_varnish.h"
#include "tools/varnish3d/dlg_vv_content.h"
#include "tools/varnish3d/dlg_vv_layer.h"
#include "tools/varnish3d/varn_factory.h"
#include "tools/varnish3d/varn_view.h"
#include "tools/varnish3d/view3d_data.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace {

// Three pages: process inks above, a "Gloss Varnish" field, a foil and an embossing ink
// below and a die line round the page; the page number in black on each.
const char* const kViewerPages = R"(
from reportlab.lib.colors import CMYKColorSep
for n in range(3):
    c.setFillColorCMYK(0, 1, 1, 0)
    c.rect(72, 432, 216, 288, stroke=0, fill=1)
    c.setFillColorCMYK(1, 0, 0, 0)
    c.rect(324, 432, 216, 288, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0, 0, 0, 0.3, spotName='Gloss Varnish'))
    c.rect(72, 72, 288, 360, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0, 0.2, 0.6, 0, spotName='Gold Foil'))
    c.rect(380, 300, 120, 100, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0, 0.2, 0.6, 0, spotName='Emboss'))
    c.rect(360, 144, 144, 120, stroke=0, fill=1)
    c.setStrokeColor(CMYKColorSep(1, 0, 1, 0, spotName='Dieline'))
    c.setLineWidth(1)
    c.rect(36, 36, 540, 720, stroke=1, fill=0)
    c.setFillColorCMYK(0, 0, 0, 1)
    c.setFont('Helvetica', 30)
    c.drawString(80, 740, 'Page %d' % (n + 1))
    c.showPage()
)";

bool varnHaveContext() {
    Folioprep3D::IDocMgr* m = View3DDocMgr(View3DMgr::MadeIfNone);
    return m && m->MaxTextureEdge() > 0;
}

#define VARNFRAME_NEED_CONTEXT()                                                                   \
    do {                                                                                           \
        if (!varnHaveContext())                                                                    \
            GTEST_SKIP() << "no EGL rendering context: "                                           \
                         << View3DDocMgr(View3DMgr::MadeIfNone)->ContextProblem();                 \
    } while (false)

std::wstring varnWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// A document open in a host view that a test may close itself.
struct OpenDoc {
    PDDoc pd = nullptr;
    AVDoc view = nullptr;
    explicit OpenDoc(const fs::path& file) {
        pd = settingstest::openHostDocument(file);
        if (pd)
            view = AVDocOpenFromPDDoc(pd, nullptr);
    }
    ~OpenDoc() { close(); }
    void close() {
        if (view)
            AVDocClose(view, true);
        view = nullptr;
    }
};

// The 3D view's own picture: the frame the model presented into the view's device context.
struct ViewImage {
    int width = 0, height = 0;
    std::vector<GEVColor> pixels;
    GEVColor at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The largest difference of one channel between the two pictures.
    int distance(const ViewImage& o) const {
        if (o.width != width || o.height != height)
            return 256;
        int d = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            d = std::max({d, std::abs(pixels[i].red - o.pixels[i].red),
                          std::abs(pixels[i].green - o.pixels[i].green),
                          std::abs(pixels[i].blue - o.pixels[i].blue)});
        return d;
    }
};

class VarnFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        Preferences::Exit();
        Preferences::SetConfigFolder((dir.path() / "prefs").string());
        fs::create_directories(dir.path() / "prefs");
        savedImages_ = QVXSystem::Instance().GetImagePath();
        QVXSystem::Instance().SetImagePath(
            OSPath(OSPath(varnWide(ToolEnvironment::Get()->PluginFolder())), L"FPImages21"));
        // The resources the build installs beside the plug-in.
        toolSet = PrepareView3DToolSet((dir.path() / "user").string(),
                                       (fptest::binaryDir() / "plug_ins" / "Coating").string());
        ASSERT_FALSE(toolSet.empty());
        fileA = dir.path() / "viewer_a.pdf";
        fileB = dir.path() / "viewer_b.pdf";
        ASSERT_TRUE(settingstest::runReportLab(kViewerPages, fileA));
        ASSERT_TRUE(settingstest::makeNumberedPages(fileB, 2));
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        DlgVVExport::SetAnswerSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
        for (VarnFrame* f : VarnFactory::Instance()->Frames())
            f->CloseFrame();
        fptest::pumpWindows();
        Preferences::Exit();
        Preferences::SetConfigFolder("");
        QVXSystem::Instance().SetImagePath(savedImages_);
    }

    VarnFrame* launch(AVDoc doc) {
        VarnFrame* f = VarnFactory::Instance()->CreateFrame(doc, toolSet);
        EXPECT_NE(f, nullptr);
        if (f) {
            // As wide as the host's window: the sheet's fields in view beside the panel (the
            // frame opens over its document, whose window may be narrower).
            f->SetSize(wxSize(1000, f->GetSize().GetHeight()));
            f->ShowFrame();
            EXPECT_TRUE(fptest::showAndSettle(f));
            fptest::pumpWindows();
            // The pointer over the view, as a user's is when the wheel turns there (the frame
            // opens over its document, wherever the pointer rests).
            VarnView* v = f->View();
            v->WarpPointer(v->GetClientSize().GetWidth() / 2, v->GetClientSize().GetHeight() / 2);
            EXPECT_TRUE(fptest::waitForWindows([&] { return v->IsMouseInside(); }));
        }
        return f;
    }
    // Runs body on a frame opened over doc, in English and then in German, and closes it.
    void inEnglishAndGerman(AVDoc doc, const std::function<void(VarnFrame*, bool german)>& body) {
        for (bool german : {false, true}) {
            SCOPED_TRACE(german ? "German" : "English");
            std::unique_ptr<fptest::GermanTexts> texts;
            if (german)
                texts = std::make_unique<fptest::GermanTexts>();
            VarnFrame* f = launch(doc);
            ASSERT_NE(f, nullptr);
            body(f, german);
            f->CloseFrame();
            fptest::pumpWindows();
        }
    }

    // Repaints the view and takes the frame the model drew into it.
    static ViewImage picture(VarnFrame* f) {
        VarnView* v = f->View();
        const int before = v->FramesDrawn();
        v->Redraw(GEVRect());
        v->Update();
        EXPECT_TRUE(fptest::waitForWindows([&] { return v->FramesDrawn() > before; }));
        ViewImage img;
        int x = 0, y = 0;
        v->get_DC().GetClientRect(x, y, img.width, img.height);
        img.width = std::min(img.width, v->get_DC().BufferWidth());
        for (int row = 0; row < img.height; ++row)
            for (int col = 0; col < img.width; ++col)
                img.pixels.push_back(v->get_DC().GetLayerPixel(0, col, row));
        return img;
    }

    // A mouse event at a view pixel, through the view's own event handling.
    static void mouse(VarnView* v, wxEventType type, int x, int y, int mods, bool left) {
        wxMouseEvent e(type);
        e.SetEventObject(v);
        e.SetId(v->GetId());
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left;
        e.m_controlDown = (mods & 4) != 0;
        e.m_shiftDown = (mods & 3) != 0;
        e.m_altDown = (mods & 8) != 0;
        if (type == wxEVT_MOUSEWHEEL) {
            e.m_wheelRotation = -120;
            e.m_wheelDelta = 120;
            e.m_linesPerAction = 3;
        }
        v->GetEventHandler()->ProcessEvent(e);
    }
    static void drag(VarnView* v, int mods) {
        const wxSize s = v->GetClientSize();
        const int x = s.GetWidth() / 2, y = s.GetHeight() / 2;
        mouse(v, wxEVT_LEFT_DOWN, x, y, mods, true);
        mouse(v, wxEVT_MOTION, x + 40, y + 25, mods, true);
        mouse(v, wxEVT_MOTION, x + 80, y + 50, mods, true);
        mouse(v, wxEVT_LEFT_UP, x + 80, y + 50, mods, false);
        fptest::pumpWindows();
    }
    // The reset flight run to its end through the model.
    static void resetCamera(VarnFrame* f) {
        View3DData* m = f->Model();
        m->StartAnimation(0);
        uint8_t done = 0;
        for (int i = 0; i < 100 && !done; ++i)
            m->StepAnimation(0.05, done);
        m->StopAnimation();
    }

    fptest::TempDir dir;
    std::string toolSet;
    fs::path fileA, fileB;
    OSPath savedImages_;
};

TEST_F(VarnFrameTest, LaunchShowsTheGivenDocumentAndKeepsOneViewer) {
    OpenDoc a(fileA), b(fileB);
    ASSERT_TRUE(a.view && b.view);
    // B's view is the active one: the viewer still shows the document it was launched for.
    ASSERT_EQ(AVAppGetActiveDoc(), b.view);
    VarnFactory* factory = VarnFactory::Instance();
    EXPECT_EQ(factory->FindFrameByPDDoc(a.pd), nullptr);
    VarnFrame* first = launch(a.view);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPDDoc(), a.pd);
    EXPECT_EQ(first->GetAVDoc(), a.view);
    EXPECT_EQ(first->GetPageCount(), 3);
    EXPECT_EQ(factory->FindFrameByPDDoc(a.pd), first);
    EXPECT_TRUE(first->GetTitle().EndsWith(" - viewer_a.pdf")) << first->GetTitle();
    // The shipped "Coating" resources came into the tool set.
    EXPECT_TRUE(fs::exists(fs::path(toolSet) / "Coating" / "MaterialResources" / "Materials.txt"))
        << toolSet;
    EXPECT_TRUE(fs::is_directory(fs::path(toolSet) / "config"));

    // A second document: the first viewer closes, the list holds the new one only.
    const uint32_t firstId = first->id();
    VarnFrame* second = launch(b.view);
    ASSERT_NE(second, nullptr);
    fptest::pumpWindows();
    EXPECT_EQ(BaseFrame::FromId(firstId), nullptr);
    ASSERT_EQ(factory->Frames().size(), 1u);
    EXPECT_EQ(factory->Frames()[0], second);
    EXPECT_EQ(factory->FindFrameByPDDoc(a.pd), nullptr);
    EXPECT_EQ(factory->FindFrameByPDDoc(b.pd), second);
    // A frame the list does not hold is forgotten without effect.
    factory->VarnFrameDeleted(first);
    EXPECT_EQ(factory->Frames().size(), 1u);
}

TEST_F(VarnFrameTest, ClosingTheDocumentClosesTheViewerAndLeavesTheDocumentAsItWas) {
    OpenDoc a(fileA), b(fileB);
    const fs::path before = dir.path() / "before.pdf", after = dir.path() / "after.pdf";
    auto save = [&](const fs::path& to) {
        ASFileSys fsys = ASGetDefaultFileSys();
        ASPathName path =
            ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), to.c_str(), nullptr);
        PDDocSaveParams params{};
        params.size = sizeof params;
        params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
        params.newPath = path;
        params.fileSys = fsys;
        PDDocSaveWithParams(a.pd, &params);
        ASFileSysReleasePath(fsys, path);
    };
    auto objects = [](const std::string& json) { return json.substr(0, json.find("\"trailer\"")); };
    save(before);
    const std::string json = objects(doctest::qpdfJson(before));
    ASSERT_FALSE(json.empty());
    const bool dirty = PDDocGetFlags(a.pd) & PDDocNeedsSave;

    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    // Used: a page change and the layer messages.
    f->GoToPage(1);
    f->Event(L"UpdateLayers", 0, 0, 0);
    f->Event(L"RefreshLayers", 0, 0, 0);
    picture(f);
    // Closing another document leaves the viewer open.
    const uint32_t id = f->id();
    b.close();
    fptest::pumpWindows();
    ASSERT_EQ(BaseFrame::FromId(id), f);
    // The frame's document read back equal, its flag as before.
    EXPECT_EQ(bool(PDDocGetFlags(a.pd) & PDDocNeedsSave), dirty);
    save(after);
    EXPECT_EQ(objects(doctest::qpdfJson(after)), json);
    // Closed by its own close request, the viewer leaves the document as it was too.
    f->Close(true);
    fptest::pumpWindows();
    EXPECT_EQ(BaseFrame::FromId(id), nullptr);
    EXPECT_EQ(bool(PDDocGetFlags(a.pd) & PDDocNeedsSave), dirty);
    save(after);
    EXPECT_EQ(objects(doctest::qpdfJson(after)), json);
    // Closing its document closes a viewer and empties the factory's list.
    f = launch(a.view);
    ASSERT_NE(f, nullptr);
    const uint32_t second = f->id();
    a.close();
    fptest::pumpWindows();
    EXPECT_EQ(BaseFrame::FromId(second), nullptr);
    EXPECT_TRUE(VarnFactory::Instance()->Frames().empty());
}

TEST_F(VarnFrameTest, PageFollowsTheHostAndAContentsChangeReloadsAtTheNextActivation) {
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    View3DData* m = f->Model();
    EXPECT_EQ(m->GetPage(), 0);
    // The host view goes to page 3: the viewer shows it, the host stays there.
    AVPageViewGoTo(AVDocGetPageView(a.view), 2);
    fptest::pumpWindows();
    EXPECT_EQ(m->GetPage(), 2);
    EXPECT_EQ(f->GetCurrentPage(), 2);
    EXPECT_EQ(AVPageViewGetPageNum(AVDocGetPageView(a.view)), 2);
    // The viewer's own page tool moves the host view.
    f->GoToPage(1);
    EXPECT_EQ(m->GetPage(), 1);
    EXPECT_EQ(AVPageViewGetPageNum(AVDocGetPageView(a.view)), 1);

    // A contents change of another page marks nothing; of the shown page it waits for the
    // next activation.
    PDPage other = PDDocAcquirePage(a.pd, 0);
    PDPageNotifyContentsDidChange(other);
    PDPageRelease(other);
    fptest::pumpWindows();
    EXPECT_FALSE(m->IsReloadPending());
    PDPage shown = PDDocAcquirePage(a.pd, 1);
    PDPageNotifyContentsDidChange(shown);
    PDPageRelease(shown);
    fptest::pumpWindows();
    EXPECT_TRUE(m->IsReloadPending());
    wxActivateEvent activate(wxEVT_ACTIVATE, true, f->GetId());
    activate.SetEventObject(f);
    f->GetEventHandler()->ProcessEvent(activate);
    fptest::pumpWindows();
    EXPECT_FALSE(m->IsReloadPending());
}

TEST_F(VarnFrameTest, MouseModeToolsSwapTheirImagesAndSetTheHandlersTool) {
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    wxToolBar* bar = f->ToolBar();
    ASSERT_NE(bar, nullptr);
    for (int id : {501, 502, 505, 602, 603, 604, 605, 606, 607, 521})
        EXPECT_NE(bar->FindById(id), nullptr) << id;
    auto shows = [&](int tool, int entry) {
        return bar->FindById(tool)->GetNormalBitmap().ConvertToImage().GetData()[24 * 3 * 12 +
                                                                                 36] ==
               f->ToolImage(entry).ConvertToImage().GetData()[24 * 3 * 12 + 36];
    };
    EXPECT_EQ(f->ModeIndex(), 4);
    EXPECT_EQ(f->Handler()->tool, 0);
    EXPECT_TRUE(shows(606, 4)) << "rotate starts selected";
    struct Case {
        int tool, index, handlerTool, selectedEntry, normalOfOld;
    };
    const Case cases[] = {
        {605, 3, 1, 3, 9}, {605, 3, 1, 3, 8}, {604, 2, 2, 2, 8}, {606, 4, 0, 4, 7}};
    int oldTool = 606;
    for (const Case& c : cases) {
        f->OnToolId(c.tool);
        EXPECT_EQ(f->ModeIndex(), c.index) << c.tool;
        EXPECT_EQ(f->Handler()->tool, c.handlerTool) << c.tool;
        EXPECT_TRUE(shows(c.tool, c.selectedEntry)) << c.tool;
        if (oldTool != c.tool)
            EXPECT_TRUE(shows(oldTool, c.normalOfOld)) << oldTool;
        oldTool = c.tool;
    }
    // Help follows the notebook's page.
    wxNotebook* book = f->SidePanel()->m_notebook;
    EXPECT_EQ(f->GetHelpId(), "ID_ShowEffects_Layers");
    book->SetSelection(1);
    fptest::pumpWindows();
    EXPECT_EQ(f->GetHelpId(), "ID_ShowEffects_Properties");
    book->SetSelection(0);
}

TEST_F(VarnFrameTest, DragsMoveTheCameraAsTheirModifiersAndToolSay) {
    VARNFRAME_NEED_CONTEXT();
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    VarnView* v = f->View();
    const ViewImage initial = picture(f);
    ASSERT_GT(initial.width, 100);
    // A click without motion moves nothing.
    const wxSize s = v->GetClientSize();
    mouse(v, wxEVT_LEFT_DOWN, s.GetWidth() / 2, s.GetHeight() / 2, 0, true);
    mouse(v, wxEVT_LEFT_UP, s.GetWidth() / 2, s.GetHeight() / 2, 0, false);
    EXPECT_EQ(picture(f).distance(initial), 0);

    // The drag of each navigation with the tool alone deciding.
    ViewImage byTool[3];
    for (int tool = 0; tool < 3; ++tool) {
        resetCamera(f);
        f->Handler()->tool = tool;
        drag(v, 0);
        byTool[tool] = picture(f);
        EXPECT_GT(byTool[tool].distance(initial), 40) << "tool " << tool;
    }
    EXPECT_GT(byTool[0].distance(byTool[1]), 40);
    EXPECT_GT(byTool[1].distance(byTool[2]), 40);
    // Ctrl zooms, else Shift moves, else Alt rotates, whatever the tool.
    struct Case {
        int tool, mods, expected;
    };
    const Case cases[] = {{0, 4 | 16, 2}, {1, 4 | 16, 2}, {0, 3, 1},         {2, 3, 1},
                          {2, 8, 0},      {1, 8, 0},      {1, 4 | 16 | 3, 2}};
    for (const Case& c : cases) {
        resetCamera(f);
        f->Handler()->tool = c.tool;
        drag(v, c.mods);
        EXPECT_LE(picture(f).distance(byTool[c.expected]), 3)
            << "tool " << c.tool << " modifiers " << c.mods;
    }

    // A wheel step during a drag changes nothing; one after it moves the camera.
    resetCamera(f);
    const ViewImage still = picture(f);
    mouse(v, wxEVT_LEFT_DOWN, s.GetWidth() / 2, s.GetHeight() / 2, 0, true);
    mouse(v, wxEVT_MOUSEWHEEL, s.GetWidth() / 2, s.GetHeight() / 2, 0, true);
    EXPECT_EQ(picture(f).distance(still), 0);
    mouse(v, wxEVT_LEFT_UP, s.GetWidth() / 2, s.GetHeight() / 2, 0, false);
    mouse(v, wxEVT_MOUSEWHEEL, s.GetWidth() / 2, s.GetHeight() / 2, 0, false);
    EXPECT_GT(picture(f).distance(still), 10);
}

TEST_F(VarnFrameTest, AWheelStepThatReachesTheFrameActsOnTheView) {
    VARNFRAME_NEED_CONTEXT();
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    const ViewImage before = picture(f);
    // In frame coordinates: the view begins behind the sash.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(f);
    wheel.m_x = f->Splitter()->GetSashPosition() + f->Splitter()->GetSashSize() +
                f->View()->GetClientSize().GetWidth() / 2;
    wheel.m_y = f->View()->GetClientSize().GetHeight() / 2;
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    f->OnMouseWheel(wheel);
    EXPECT_GT(picture(f).distance(before), 10);
}

TEST_F(VarnFrameTest, ResetToolFliesBackOnTheTimerAndAPressStopsIt) {
    VARNFRAME_NEED_CONTEXT();
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    const ViewImage initial = picture(f);
    drag(f->View(), 0);
    ASSERT_GT(picture(f).distance(initial), 40);
    f->OnToolId(VarnFrame::kToolReset);
    EXPECT_TRUE(f->Handler()->Animating());
    EXPECT_TRUE(f->Handler()->timerWanted);
    ASSERT_TRUE(fptest::waitForWindows([&] { return !f->Handler()->Animating(); }));
    EXPECT_FALSE(f->Model()->IsAnimationRunning());
    EXPECT_LE(picture(f).distance(initial), 3);

    // Pressed twice: started, then stopped at once.
    drag(f->View(), 0);
    f->OnToolId(VarnFrame::kToolReset);
    f->OnToolId(VarnFrame::kToolReset);
    EXPECT_FALSE(f->Handler()->Animating());
    EXPECT_FALSE(f->Model()->IsAnimationRunning());
    // A button press during the flight ends it before the navigation begins.
    f->OnToolId(VarnFrame::kToolReset);
    ASSERT_TRUE(f->Handler()->Animating());
    const wxSize s = f->View()->GetClientSize();
    mouse(f->View(), wxEVT_LEFT_DOWN, s.GetWidth() / 2, s.GetHeight() / 2, 0, true);
    EXPECT_FALSE(f->Handler()->Animating());
    mouse(f->View(), wxEVT_LEFT_UP, s.GetWidth() / 2, s.GetHeight() / 2, 0, false);
}

TEST_F(VarnFrameTest, HidingTheFoilInkOnTheLayerPageRemovesItsHighlight) {
    VARNFRAME_NEED_CONTEXT();
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    DlgVVContent* page = f->SidePanel()->Content();
    View3DData* m = f->Model();
    auto foilRow = [&] { return m->GetInkTable()->indexOf("Gold Foil"); };
    auto click = [&](int col) {
        wxGridEvent e(page->m_gridLayers->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, page->m_gridLayers,
                      foilRow(), col, 5, 5, true, wxKeyboardState());
        page->m_gridLayers->GetEventHandler()->ProcessEvent(e);
    };
    click(1);
    if (m->GetInk(foilRow())->getPurpose() != kKindFoil)
        fptest::pickChoice(page->m_choiceKind,
                           page->m_choiceKind->FindString(page->GetCategoryName(kKindFoil)));
    ASSERT_EQ(m->GetInk(foilRow())->getPurpose(), kKindFoil);
    const ViewImage shown = picture(f);
    click(0);
    ASSERT_FALSE(m->IsInkLayer(foilRow()));
    const ViewImage hidden = picture(f);
    EXPECT_GT(shown.distance(hidden), 20);
    // What changed lies in one part of the sheet: the foil's field, not the whole view.
    int left = hidden.width, right = -1, top = hidden.height, bottom = -1;
    for (int y = 0; y < hidden.height; ++y)
        for (int x = 0; x < hidden.width; ++x) {
            const GEVColor a1 = shown.at(x, y), b1 = hidden.at(x, y);
            if (std::max({std::abs(a1.red - b1.red), std::abs(a1.green - b1.green),
                          std::abs(a1.blue - b1.blue)}) > 20) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, left);
    EXPECT_LT(double(right - left + 1) * (bottom - top + 1), 0.15 * hidden.width * hidden.height);
    click(0);
    EXPECT_LE(picture(f).distance(shown), 2) << "shown again, the highlight is back";
}

TEST_F(VarnFrameTest, SidePanelRelaysPagesSashesAndHelp) {
    OpenDoc a(fileA);
    // A stored sash of 99 comes back as 200 (or the side panel's own width when wider).
    {
        PREFInt width;
        width.Init(L"VVDocsViewWidth", Preferences::Instance());
        width.Set(99);
    }
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    EXPECT_GE(f->Splitter()->GetSashPosition(), 200);
    EXPECT_GE(f->GetSize().GetHeight(), 600);
    DlgVarnish* side = f->SidePanel();
    DlgVVContent* layers = side->Content();
    DlgVVLayer* materials = side->Properties();

    // The main sash moved by 60: the layer grid's name column takes the width change.
    ASSERT_TRUE(
        fptest::resizeAndSettle(f, f->GetSize().GetWidth() + 200, f->GetSize().GetHeight()));
    wxGrid* grid = layers->m_gridLayers;
    const int column =
        DialogWxBasic::GetGridFillColumnWidth(grid, 0) - grid->GetColSize(0) - grid->GetColSize(2);
    const int sash = f->Splitter()->GetSashPosition();
    f->Splitter()->SetSashPosition(sash + 60, true);
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, f->Splitter());
    moved.SetSashPosition(sash + 60);
    f->Splitter()->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(grid->GetColSize(1), column + 60);
    fptest::pumpWindows();
    // The inner sash at the same place passes nothing on.
    const int inner = side->InnerSash();
    wxSplitterEvent same(wxEVT_SPLITTER_SASH_POS_CHANGED, side->m_splitter);
    same.SetSashPosition(inner);
    const int before = layers->m_gridLayers->GetColSize(1);
    side->m_splitter->GetEventHandler()->ProcessEvent(same);
    EXPECT_EQ(layers->m_gridLayers->GetColSize(1), before);

    // Switching pages: a pending rename is committed first, the message list is emptied.
    side->RunContext()->info()->addMessageUTF8(kInfoError, 1, "an earlier note", kInfoMergeEqual);
    side->RunContext()->ShowMessages(-1);
    ASSERT_GT(side->Messages()->GetRowCount(), 0);
    side->m_notebook->SetSelection(1);
    fptest::pumpWindows();
    EXPECT_EQ(side->Messages()->GetRowCount(), 0);
    EXPECT_EQ(f->GetHelpId(), "ID_ShowEffects_Properties");
    View3DData* m = f->Model();
    const long emboss =
        materials->m_listKinds->FindItem(-1, materials->GetCategoryName(kKindEmbossing));
    ASSERT_GE(emboss, 0);
    materials->m_listKinds->SetItemState(emboss, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    const int count = m->GetMaterialCount(kKindEmbossing);
    fptest::clickButton(materials->m_buttonNew);
    ASSERT_EQ(m->GetMaterialCount(kKindEmbossing), count + 1);
    ASSERT_NE(materials->m_listMaterials->GetEditControl(), nullptr);
    materials->m_listMaterials->GetEditControl()->SetValue("Pressed logo");
    materials->m_listMaterials->GetEditControl()->MarkDirty();
    side->m_notebook->SetSelection(0);
    fptest::pumpWindows();
    EXPECT_STREQ(m->GetMaterialName(kKindEmbossing, count), "Pressed logo");
    EXPECT_EQ(f->GetHelpId(), "ID_ShowEffects_Layers");
    // The layer page's menu learnt the new material when it came to the front.
    bool listed = false;
    for (wxMenuItem* item : layers->KindMenu()->GetMenuItems())
        if (wxMenu* sub = item->GetSubMenu())
            for (size_t i = 0; i < sub->GetMenuItemCount(); ++i)
                listed = listed || sub->FindItemByPosition(i)->GetItemLabelText() == "Pressed logo";
    EXPECT_TRUE(listed);
}

TEST_F(VarnFrameTest, ExportDialogShowsTheStoredTemplateAndCancelsWithItsCloseBox) {
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    View3DData* m = f->Model();
    ASSERT_GE(m->GetTemplateCount(), 3);
    m->SetTemplateIndex(2);
    auto* d = new DlgVVExport(f, m);
    EXPECT_EQ(d->m_choiceTemplate->GetCount(), unsigned(m->GetTemplateCount()));
    EXPECT_EQ(d->m_choiceTemplate->GetSelection(), 2);
    EXPECT_EQ(d->m_choiceTemplate->GetStringSelection(), wxString::FromUTF8(m->GetTemplateName(2)));
    fptest::pickChoice(d->m_choiceTemplate, 0);
    EXPECT_EQ(m->GetTemplateIndex(), 0) << "stored at once";
    DlgVVExport::SetAnswerSeam([](DlgVVExport& dialog) {
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog.GetId());
        close.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(close);
        return 0;
    });
    EXPECT_EQ(d->Run(), 5101);
    // A cancelled file chooser keeps the dialog open: the seam's own answer stands.
    DialogWxFile::SetAnswerSeam([](wxDialog&) { return DialogWxFile::Answer{}; });
    DlgVVExport::SetAnswerSeam([](DlgVVExport& dialog) {
        fptest::clickButton(dialog.m_buttonSave);
        return 77;
    });
    EXPECT_EQ(d->Run(), 77);
    EXPECT_TRUE(d->Target().empty() || !d->Target().exists() || d->Target().getFileName().empty())
        << "no file was chosen";
    d->Destroy();
    fptest::pumpWindows();
}

TEST_F(VarnFrameTest, AfterTheModelIsGoneTheViewAndHandlerDoNothing) {
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    VarnEventHandler* h = f->Handler();
    VarnView* v = f->View();
    h->DetachModel();
    v->ForgetModel();
    const int frames = v->FramesDrawn();
    EXPECT_FALSE(h->OnMouseMove(*v, GEVPoint{1, 1}, 0));
    EXPECT_FALSE(h->OnMouseWheel(*v, GEVPoint{1, 1}, GEVEventHandler::Wheel::Down, 0));
    GEVKeyRecord alt;
    alt.code = WXK_ALT;
    EXPECT_TRUE(h->OnKeyUp(*v, alt));
    GEVKeyRecord other;
    other.code = 'A';
    EXPECT_FALSE(h->OnKeyUp(*v, other));
    EXPECT_FALSE(h->OnKeyDown(*v, alt));
    v->Redraw(GEVRect());
    fptest::pumpWindows();
    EXPECT_EQ(v->FramesDrawn(), frames);
}

// The document's eight inks (four process inks, a varnish, a foil, an embossing ink and a die
// line) are more than the layer grid's height shows: the rows past it scroll into view behind a
// scroll bar that is there as the window opens, not an overlay bar that shows only under the
// pointer (the varnish and the foil were hidden with no sign of being there).
TEST_F(VarnFrameTest, TheLayerGridShowsAScrollBarForTheInksItCannotShow) {
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    wxGrid* grid = f->SidePanel()->Content()->m_gridLayers;
    ASSERT_EQ(grid->GetNumberRows(), 8);
    const wxRect last = grid->CellToRect(grid->GetNumberRows() - 1, 0);
    EXPECT_GT(last.GetBottom() + 1, grid->GetGridWindow()->GetClientSize().y);
    auto* scrolled = static_cast<GtkWidget*>(grid->GetHandle());
    ASSERT_TRUE(scrolled && GTK_IS_SCROLLED_WINDOW(scrolled));
    EXPECT_FALSE(gtk_scrolled_window_get_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled)));
    GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(fptest::waitForWindows([&] { return gtk_widget_get_mapped(bar) != 0; }));
    // The window's own image shows the bar's slider beside the rows: dark pixels where the bar
    // lies, as the window opens.
    const fptest::WindowImage image = fptest::drawWindow(f);
    GtkAllocation place{};
    gtk_widget_get_allocation(bar, &place);
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(bar, static_cast<GtkWidget*>(f->GetHandle()), 0, 0,
                                                 &x0, &y0));
    ASSERT_GE(place.width, 4);
    int dark = 0;
    for (int y = std::max(y0, 0); y < std::min(y0 + place.height, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + place.width, image.width); ++x) {
            const uint32_t p = image.at(x, y);
            dark += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 160 ? 1 : 0;
        }
    EXPECT_GT(dark, place.width * 8) << "the scroll bar draws no slider";
    f->CloseFrame();
    fptest::pumpWindows();
}

// Four inks at least show whole, their names drawn, above the grid's bar: the grid showed three
// rows and the varnish lay under the bar. In English and German (and at 144 dpi, where the
// suite runs it once more).
TEST_F(VarnFrameTest, TheLayerGridShowsFourInksWhole) {
    OpenDoc a(fileA);
    inEnglishAndGerman(a.view, [&](VarnFrame* f, bool german) {
        wxGrid* grid = f->SidePanel()->Content()->m_gridLayers;
        ASSERT_GE(grid->GetNumberRows(), 5);
        const fptest::WindowImage image = fptest::drawWindow(f);
        image.writePng(
            fptest::windowImageFile(german ? "varnish_layer_grid_german" : "varnish_layer_grid"));
        for (int row = 0; row < 4; ++row)
            EXPECT_GT(fptest::gridCellInk(image, grid, row, 1), 0)
                << "row " << row << " \"" << grid->GetCellValue(row, 1).utf8_string() << "\"";
    });
}

// The layer page as it opens shows the ink the grid selects (its kind in the kind choice, not
// empty choices under a selected row), and a taller window gives its height to the page, whose
// grid then shows every ink, not to an empty band of message list below it.
TEST_F(VarnFrameTest, TheLayerPageShowsItsSelectedInkAndGrowsWithTheWindow) {
    OpenDoc a(fileA);
    inEnglishAndGerman(a.view, [&](VarnFrame* f, bool german) {
        DlgVVContent* page = f->SidePanel()->Content();
        wxGrid* grid = page->m_gridLayers;
        ASSERT_GE(grid->GetNumberRows(), 5);
        const wxArrayInt rows = grid->GetSelectedRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(page->Selection(), std::vector<int>{rows[0]});
        EXPECT_FALSE(page->m_choiceKind->GetStringSelection().empty());
        const SColor* ink = f->Model()->GetInk(rows[0]);
        ASSERT_NE(ink, nullptr);
        EXPECT_EQ(page->m_choiceKind->GetStringSelection(),
                  page->GetCategoryName(ink->getPurpose()));
        const wxSize before = f->GetSize();
        const int listBefore = f->SidePanel()->m_listMessages->GetSize().y;
        ASSERT_TRUE(fptest::resizeAndSettle(f, before.x, before.y + 300));
        const fptest::WindowImage image = fptest::drawWindow(f);
        image.writePng(fptest::windowImageFile(german ? "varnish_layer_page_taller_german"
                                                      : "varnish_layer_page_taller"));
        EXPECT_LE(f->SidePanel()->m_listMessages->GetSize().y, listBefore + 10);
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            EXPECT_GT(fptest::gridCellInk(image, grid, row, 1), 0)
                << "row " << row << " \"" << grid->GetCellValue(row, 1).utf8_string() << "\"";
    });
}

TEST_F(VarnFrameTest, FrameAndExportDialogPassTheWindowCheck) {
    OpenDoc a(fileA);
    for (bool longer : {false, true}) {
        std::unique_ptr<fptest::LongerTexts> texts;
        if (longer)
            texts = std::make_unique<fptest::LongerTexts>();
        VarnFrame* f = launch(a.view);
        ASSERT_NE(f, nullptr);
        fptest::WindowCheckReport report;
        const std::string stem = longer ? "varnish_frame_longer" : "varnish_frame";
        fptest::checkShownWindow(f, stem + "_default", fptest::WindowCheck{stem}, report);
        // The material page, as the user brings it to the front.
        f->SidePanel()->m_notebook->SetSelection(1);
        // Its controls take their sizes once shown, and the window lays itself out with them.
        ASSERT_TRUE(fptest::showAndSettle(f));
        fptest::checkShownWindow(f, stem + "_properties", fptest::WindowCheck{stem}, report);
        f->SidePanel()->m_notebook->SetSelection(0);
        fptest::pumpWindows();
        const wxSize least = f->GetMinSize();
        ASSERT_TRUE(fptest::resizeAndSettle(f, least.GetWidth(), least.GetHeight()));
        fptest::checkShownWindow(f, stem + "_smallest", fptest::WindowCheck{stem}, report);
        EXPECT_TRUE(report.ok()) << report.text();
        // Both notebook pages are there.
        EXPECT_EQ(f->SidePanel()->m_notebook->GetPageCount(), 2u);
        const fptest::WindowCheckReport dialog = fptest::checkWindow(
            [&] { return new DlgVVExport(f, f->Model()); },
            fptest::WindowCheck{longer ? "varnish_export_longer" : "varnish_export", false});
        EXPECT_TRUE(dialog.ok()) << dialog.text();
        f->CloseFrame();
        fptest::pumpWindows();
    }
}

TEST_F(VarnFrameTest, ExportFromTheDialogWritesTheSceneAndOpensItWhenAsked) {
    VARNFRAME_NEED_CONTEXT();
    OpenDoc a(fileA);
    VarnFrame* f = launch(a.view);
    ASSERT_NE(f, nullptr);
    picture(f);
    const fs::path target = dir.path() / "scene.pdf";
    // Cancel: no export, but the check box's new value is kept.
    const bool wasOpen = f->Model()->IsOpenInHost();
    DlgVVExport::SetAnswerSeam([&](DlgVVExport& d) {
        d.m_checkOpen->SetValue(!wasOpen);
        wxCommandEvent check(wxEVT_CHECKBOX, 3835);
        check.SetEventObject(d.m_checkOpen);
        check.SetInt(!wasOpen);
        d.m_checkOpen->GetEventHandler()->ProcessEvent(check);
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, d.GetId());
        close.SetEventObject(&d);
        d.GetEventHandler()->ProcessEvent(close);
        return 0;
    });
    f->OnToolId(505);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(f->Model()->IsOpenInHost(), !wasOpen);

    // Save as: the chooser answers the target; the export opens in the host when asked.
    f->Model()->SetOpenInHost(true);
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer answer;
        answer.result = wxID_OK;
        answer.paths = {target.wstring()};
        return answer;
    });
    DlgVVExport::SetAnswerSeam([&](DlgVVExport& d) {
        EXPECT_TRUE(d.m_checkOpen->GetValue());
        wxCommandEvent save(wxEVT_BUTTON, 5100);
        save.SetEventObject(d.m_buttonSave);
        d.m_buttonSave->GetEventHandler()->ProcessEvent(save);
        return 0;
    });
    int docsBefore = 0;
    static ASCallback count = ASCallbackCreateProto(+[](AVDoc, void* data) -> ASBool {
        ++*static_cast<int*>(data);
        return true;
    });
    AVAppEnumDocs(count, &docsBefore);
    f->OnToolId(505);
    ASSERT_TRUE(fs::exists(target));
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", target.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const fptest::RunResult images = fptest::runProgram({"pdfimages", "-list", target.string()});
    EXPECT_NE(images.out.find("1024  1024"), std::string::npos) << images.out;
    int docsAfter = 0;
    AVAppEnumDocs(count, &docsAfter);
    EXPECT_EQ(docsAfter, docsBefore + 1) << "the export opened in a host view";
}

} // namespace
