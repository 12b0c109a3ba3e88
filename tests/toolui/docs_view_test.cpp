// The documents tree in the in-process host with windows: document and page nodes over files
// written here (one page or all, the thumbnail scale of the first page, rotated pages drawn
// upright without changing the document, a first page without width, a damaged file), the
// folders and favourites read back from the XML preferences (xmllint), and the documents view
// in a plain frame: drops, the tooltip after a rest, clicks, removal, and its window check.
#include "toolui/docs_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "infra/trace_recorder.h"
#include "support/docs_rows.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/doc_container.h"
#include "toolui/dlg_page_properties.h"
#include "toolui/docs_dnd.h"
#include "toolui/go_node_doc.h"
#include "toolui/go_node_folder.h"
#include "toolui/tool_environment.h"
#include "view/qvx_system.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_tool_tip.h"

namespace {

// A page of width x height points, turned by rotate.
struct PageSpec {
    int width;
    int height;
    int rotate = 0;
};

std::string writePdf(const std::filesystem::path& path, const std::vector<PageSpec>& pages) {
    PDDoc doc = PDDocCreate();
    for (const PageSpec& p : pages) {
        PDPage page = PDDocCreatePage(doc, PDDocGetNumPages(doc) - 1,
                                      ASFixedRect{0, p.height << 16, p.width << 16, 0});
        if (p.rotate)
            PDPageSetRotate(page, static_cast<PDRotate>(p.rotate));
        // Red in the upper left quarter, blue along the bottom: shows how the page stands.
        const std::string w = std::to_string(p.width);
        const std::string content = "1 0 0 rg 0 " + std::to_string(p.height / 2) + " " +
                                    std::to_string(p.width / 2) + " " +
                                    std::to_string(p.height / 2) + " re f 0 0 1 rg 0 0 " + w +
                                    " " + std::to_string(p.height / 4) + " re f\n";
        CosDoc cos = PDDocGetCosDoc(doc);
        ASStm mem = ASMemStmRdOpen(content.data(), content.size());
        CosObj stream = CosNewStream(cos, true, mem, 0, false, CosNewDict(cos, false, 1),
                                     CosNewNull(), -1);
        ASStmClose(mem);
        CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"), stream);
        PDPageRelease(page);
    }
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), path.string().c_str(), nullptr);
    PDDocSave(doc, PDSaveFull, name, fs, nullptr, nullptr);
    ASFileSysReleasePath(fs, name);
    PDDocClose(doc);
    return path.string();
}

std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Writes down the view's messages.
struct Messages : GEVNotify {
    void Event(const std::wstring& text, int a, int, int) override {
        log += text + L":" + std::to_wstring(a) + L" ";
    }
    std::wstring take() {
        std::wstring out;
        out.swap(log);
        return out;
    }
    std::wstring log;
};

// Preferences of the test's own, documents written into a folder of its own.
class DocsTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        Preferences::Exit();
        Preferences::SetConfigFolder((dir_.path() / "config").string());
        std::filesystem::create_directories(dir_.path() / "config");
        // The tree's icons from the installed image folder, as the plug-in sets it.
        savedImages_ = QVXSystem::Instance().GetImagePath();
        QVXSystem::Instance().SetImagePath(
            OSPath(OSPath(wide(ToolEnvironment::Get()->PluginFolder())), L"FPImages21"));
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        Preferences::Exit();
        Preferences::SetConfigFolder("");
        QVXSystem::Instance().SetImagePath(savedImages_);
    }
    std::string pdf(const std::string& name, const std::vector<PageSpec>& pages) {
        return writePdf(dir_ / name, pages);
    }
    // The stored list under a key of the preferences file, in file order.
    std::vector<std::string> storedList(const std::string& key) {
        EXPECT_TRUE(Preferences::Instance()->Save());
        const std::string file = Preferences::Instance()->path();
        std::vector<std::string> out;
        if (!fptest::haveProgram("xmllint"))
            return out;
        const fptest::RunResult r = fptest::runProgram(
            {"xmllint", "--xpath", "//" + key + "/Element/@Value", file});
        // Each attribute prints as ' Value="..."'.
        size_t at = 0;
        while ((at = r.out.find("Value=\"", at)) != std::string::npos) {
            at += 7;
            const size_t end = r.out.find('"', at);
            out.push_back(r.out.substr(at, end - at));
            at = end;
        }
        return out;
    }

    fptest::TempDir dir_;
    OSPath savedImages_;
};

// A plain frame holding a documents view.
struct ViewFrame {
    explicit ViewFrame(GEVNotify* target,
                       DocsView::FavoritesNode favorites = DocsView::FavoritesNode::Shown) {
        frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "Documents", wxDefaultPosition,
                            wxSize(320, 520));
        view = new DocsView(frame, target, favorites);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        fptest::showAndSettle(frame);
    }
    ~ViewFrame() {
        frame->Destroy();
        fptest::pumpWindows();
    }
    // Sends a toolkit mouse event at a page point.
    void mouse(wxEventType type, const GEVPoint& p, bool shift = false, bool control = false) {
        GEVPoint d;
        view->get_DC().PageToDevicePoint(p, d);
        wxMouseEvent e(type);
        e.SetEventObject(view);
        e.m_x = static_cast<int>(d.x);
        e.m_y = static_cast<int>(d.y);
        e.m_shiftDown = shift;
        e.m_controlDown = control;
        view->GetEventHandler()->ProcessEvent(e);
    }
    // Moves the real pointer to a page point (the toolkit then sends its own motion), so that
    // the events the window system makes when a tooltip appears agree with the position.
    bool warp(const GEVPoint& p) {
        GEVPoint d;
        view->get_DC().PageToDevicePoint(p, d);
        view->WarpPointer(static_cast<int>(d.x), static_cast<int>(d.y));
        GEVPoint now;
        const bool arrived = fptest::waitForWindows([&] {
            view->GetMousePagePos(now);
            GEVPoint back;
            view->get_DC().PageToDevicePoint(now, back);
            return int(back.x + 0.5) == int(d.x) && int(back.y + 0.5) == int(d.y);
        });
        // The window system may only have said that the pointer entered: the move itself.
        mouse(wxEVT_MOTION, p);
        return arrived;
    }
    // The centre of a node's row, in page units.
    static GEVPoint centre(GONode* n) {
        GEVRect r;
        n->UniteBounds(r);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    wxFrame* frame;
    DocsView* view;
};

TEST_F(DocsTreeTest, DocumentNodesShowTheFirstPageOrAllAtTheFirstPagesScale) {
    const std::string file = pdf("mixed.pdf", {{595, 842}, {300, 400}, {842, 595}});
    ViewFrame f(nullptr);
    DocContainer c;
    const int index = c.AddPath(OSPath(wide(file)), ListedAs::Document);
    GONodeContext& ctx = f.view->Context();
    GEVFont style;
    style.size = 12;
    GONodeDoc node(ctx, style, &c, index, GONodeDoc::PageNodes::FirstPage);
    EXPECT_EQ(node.Kind(), L"DocNode");
    EXPECT_EQ(node.Label() != nullptr, true);
    int count = 0;
    node.FirstChild()->CountPageNodes(count);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(node.expanded);
    auto* first = static_cast<GONodePage*>(node.FirstChild());
    EXPECT_EQ(first->Prop(L"Ord"), 1);
    EXPECT_DOUBLE_EQ(first->BitmapScale(), 250.0 / 595.0);
    EXPECT_NEAR(first->PageRect().width, 595 / 72.0 * 0.15, 1e-12);
    EXPECT_DOUBLE_EQ(first->PageRect().x, -0.25);
    // All pages after a scale change: the scale of the old first page and the expanded state
    // stay; every page renders at the first page's pixels per point.
    first->ScaleBy(ctx, 2.0);
    node.ToggleExpanded(ctx);
    node.CreatePageNodes(ctx, index, GONodeDoc::PageNodes::AllPages);
    EXPECT_TRUE(node.expanded);
    std::vector<GONode*> pages;
    node.FirstChild()->CollectByKind(pages, L"PageNode");
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        auto* p = static_cast<GONodePage*>(pages[i]);
        EXPECT_EQ(p->Prop(L"Ord"), int(i) + 1);
        EXPECT_EQ(p->Prop(L"Rec"), 0);
        EXPECT_DOUBLE_EQ(p->ThumbScale(), 0.3);
        EXPECT_DOUBLE_EQ(p->BitmapScale(), 250.0 / 595.0);
    }
    EXPECT_NEAR(static_cast<GONodePage*>(pages[1])->PageRect().width, 300 / 72.0 * 0.3, 1e-12);
}

TEST_F(DocsTreeTest, RotatedPagesStandUprightAndTheDocumentStaysAsItWas) {
    const std::string file = pdf("turned.pdf", {{200, 500, 90}, {200, 500, 270}, {0, 500}});
    ViewFrame f(nullptr);
    DocContainer c;
    const int index = c.AddPath(OSPath(wide(file)), ListedAs::Document);
    PDDoc doc = c.GetPDDoc(index);
    ASSERT_NE(doc, nullptr);
    const ASInt32 flags = PDDocGetFlags(doc);
    GEVFont style;
    GONodeDoc node(f.view->Context(), style, &c, index, GONodeDoc::PageNodes::AllPages);
    std::vector<GONode*> pages;
    node.FirstChild()->CollectByKind(pages, L"PageNode");
    ASSERT_EQ(pages.size(), 3u);
    // A quarter turn swaps the box's sides for the thumbnail.
    auto* p0 = static_cast<GONodePage*>(pages[0]);
    EXPECT_NEAR(p0->PageRect().width, 500 / 72.0 * 0.15, 1e-12);
    EXPECT_NEAR(p0->PageRect().height, 200 / 72.0 * 0.15, 1e-12);
    EXPECT_DOUBLE_EQ(p0->BitmapScale(), 250.0 / 500.0);
    // The pages keep their rotation; the document is not marked changed.
    for (int i = 0; i < 2; ++i) {
        PDPage page = PDDocAcquirePage(doc, i);
        EXPECT_EQ(PDPageGetRotate(page), i == 0 ? 90 : 270);
        PDPageRelease(page);
    }
    EXPECT_EQ(PDDocGetFlags(doc), flags);
    // The render matrices turn the page clockwise by its rotation.
    double m[6];
    GONodePage::ThumbMatrix(90, 2.0, m);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, -2, 2, 0, 0, 0}));
    GONodePage::ThumbMatrix(270, 2.0, m);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, 2, -2, 0, 0, 0}));
    GONodePage::ThumbMatrix(180, 2.0, m);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{-2, 0, 0, -2, 0, 0}));
}

// A thumbnail is the page a reader shows: a crop box past the media is cut to it, turned
// upright.
TEST_F(DocsTreeTest, ThumbnailsAreThePagesAReaderShows) {
    const std::string file = pdf("past.pdf", {{300, 400, 0}, {300, 400, 90}});
    // pdfinfo widens a crop box wider or higher than the media to the whole media: these stay
    // below its sides.
    fptest::writePageEntries(file, 1, {{"CropBox", {-20, -30, 250, 350}}});
    fptest::writePageEntries(file, 2, {{"CropBox", {-40, 20, 250, 420}}});
    ViewFrame f(nullptr);
    DocContainer c;
    const int index = c.AddPath(OSPath(wide(file)), ListedAs::Document);
    ASSERT_NE(c.GetPDDoc(index), nullptr);
    GEVFont style;
    GONodeDoc node(f.view->Context(), style, &c, index, GONodeDoc::PageNodes::AllPages);
    std::vector<GONode*> pages;
    node.FirstChild()->CollectByKind(pages, L"PageNode");
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const fptest::ReaderPage shown = fptest::readerPage(file, i + 1);
        const std::vector<double>& crop = shown.boxes.at("CropBox");
        const bool turned = shown.rotate % 180 != 0;
        const double w = crop[2] - crop[0], h = crop[3] - crop[1];
        auto* page = static_cast<GONodePage*>(pages[static_cast<size_t>(i)]);
        EXPECT_NEAR(page->PageRect().width, (turned ? h : w) / 72.0 * 0.15, 1e-9);
        EXPECT_NEAR(page->PageRect().height, (turned ? w : h) / 72.0 * 0.15, 1e-9);
    }
}

// Red, blue, white or something else, for comparing two renderings by regions.
char colourClass(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (r > 200 && g < 80 && b < 80)
        return 'R';
    if (b > 200 && r < 80 && g < 80)
        return 'B';
    if (r > 230 && g > 230 && b > 230)
        return 'W';
    return '?';
}

TEST_F(DocsTreeTest, TurnedPagesShowAsMutoolDrawsThem) {
    if (!fptest::haveProgram("mutool"))
        GTEST_SKIP() << "no mutool";
    for (int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        const std::string file =
            pdf("turn" + std::to_string(rotate) + ".pdf", {{420, 595, rotate}});
        ViewFrame f(nullptr, DocsView::FavoritesNode::Hidden);
        DocContainer c;
        f.view->SetDocContainer(&c, L"VSDocs");
        ASSERT_TRUE(f.view->AddFile(ListedAs::Document, wide(file)));
        f.view->UpdateLayout();
        auto* page = static_cast<GONodePage*>(f.view->Root()->FirstChild());
        ASSERT_NE(page, nullptr);
        GEVRect thumb, device;
        page->GetThumbRect(thumb);
        f.view->get_DC().PageToDeviceRect(thumb, device);
        const wxPoint origin = f.view->GetScreenPosition() - f.frame->GetScreenPosition();
        // Where the thumbnail stands in the frame's own image.
        auto at = [&](const fptest::WindowImage& img, double fx, double fy) {
            const int x = origin.x + int(device.x + device.width * fx);
            const int y = origin.y + int(device.y + device.height * fy);
            return img.at(x, y);
        };
        // A grid of probes away from the edges of the coloured areas (at a quarter, a half and
        // three quarters of either side).
        const double steps[] = {0.12, 0.4, 0.6, 0.88};
        auto classes = [&](const std::function<uint32_t(double, double)>& pixel) {
            std::string out;
            for (double fy : steps)
                for (double fx : steps)
                    out += colourClass(pixel(fx, fy));
            return out;
        };
        fptest::WindowImage shown;
        std::string ours;
        // The first paint shows the white frame only; the thumbnail comes with a later one.
        ASSERT_TRUE(fptest::waitForWindows([&] {
            f.view->Refresh();
            shown = fptest::drawWindow(f.frame);
            ours = classes([&](double fx, double fy) { return at(shown, fx, fy); });
            return ours.find('B') != std::string::npos;
        })) << ours;
        const std::string png = (dir_ / ("turn" + std::to_string(rotate) + ".png")).string();
        ASSERT_EQ(fptest::runProgram({"mutool", "draw", "-q", "-w",
                                      std::to_string(int(device.width)), "-o", png, file, "1"})
                      .exitCode,
                  0);
        wxImage drawn(png, wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(drawn.IsOk());
        const std::string theirs = classes([&](double fx, double fy) {
            const int x = int(drawn.GetWidth() * fx), y = int(drawn.GetHeight() * fy);
            return (uint32_t(drawn.GetRed(x, y)) << 16) | (uint32_t(drawn.GetGreen(x, y)) << 8) |
                   drawn.GetBlue(x, y);
        });
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ours.find('?'), std::string::npos) << ours;
    }
}

TEST_F(DocsTreeTest, AFirstPageWithoutWidthDividesNothing) {
    const std::string file = pdf("thin.pdf", {{0, 500}, {400, 500}});
    ViewFrame f(nullptr);
    DocContainer c;
    const int index = c.AddPath(OSPath(wide(file)), ListedAs::Document);
    GEVFont style;
    GONodeDoc node(f.view->Context(), style, &c, index, GONodeDoc::PageNodes::AllPages);
    std::vector<GONode*> pages;
    node.FirstChild()->CollectByKind(pages, L"PageNode");
    ASSERT_EQ(pages.size(), 2u);
    // The next page with a width sets the pixels per point.
    for (GONode* n : pages)
        EXPECT_DOUBLE_EQ(static_cast<GONodePage*>(n)->BitmapScale(), 250.0 / 400.0);
}

TEST_F(DocsTreeTest, ADamagedFileGivesANodeWithoutPages) {
    const std::string good = pdf("good.pdf", {{300, 300}});
    const std::string bytes = fptest::readFile(good);
    fptest::writeFile(dir_ / "damaged.pdf", bytes.substr(0, bytes.size() / 3));
    ViewFrame f(nullptr);
    fptest::TraceRecorder trace;
    DocContainer c;
    const int index = c.AddPath(OSPath(wide((dir_ / "damaged.pdf").string())), ListedAs::Document);
    GEVFont style;
    GONodeDoc node(f.view->Context(), style, &c, index, GONodeDoc::PageNodes::AllPages);
    EXPECT_EQ(node.FirstChild(), nullptr);
    EXPECT_EQ(node.Knob(), nullptr);
    EXPECT_GE(trace.count(L"Cannot open "), 1u);
    // Drawing it and opening it in the host do nothing.
    node.Draw(f.view->Context(), GEVRect());
    EXPECT_EQ(node.OpenInAcrobat(), 0);
}

TEST_F(DocsTreeTest, ContextMenusOfDocumentsOpenInTheHost) {
    const std::string file = pdf("menu.pdf", {{300, 300}});
    ViewFrame f(nullptr);
    DocContainer c;
    const int listed = c.AddPath(OSPath(wide(file)), ListedAs::Document);
    PDDoc shown = PDDocCreate();
    PDPageRelease(PDDocCreatePage(shown, -1, ASFixedRect{0, 100 << 16, 100 << 16, 0}));
    const int open = c.Add(shown, HostView::Open, "/tmp/shown.pdf");
    GEVFont style;
    QVXProperties& texts = QVXProperties::Instance();
    // Commands are told apart by the ids of their keys: every key must be in the table.
    for (const char* key : {"IDS_DLG_REMOVE", "IDS_DLG_OPENINACROBAT", "IDS_MN_PROPERTIES",
                            "IDS_MN_ADD"})
        EXPECT_NE(texts.GetId(key), 0) << key;
    struct Case {
        int index;
        bool menu;
        std::vector<int> items;
    };
    const Case cases[] = {
        {listed, true, {texts.GetId("IDS_DLG_REMOVE"), texts.GetId("IDS_DLG_OPENINACROBAT")}},
        {open, true, {texts.GetId("IDS_DLG_REMOVE")}},
        {open, false, {}},
    };
    for (const Case& k : cases) {
        GONodeDoc node(f.view->Context(), style, &c, k.index, GONodeDoc::PageNodes::FirstPage);
        node.menu = k.menu;
        QVXPopupMenu menu(f.view);
        node.BuildMenu(*f.view, 0, menu);
        std::vector<int> ids;
        for (wxMenuItem* item : menu.Menu().GetMenuItems())
            ids.push_back(item->GetId());
        EXPECT_EQ(ids, k.items) << "index " << k.index << " menu " << k.menu;
    }
    c.CloseAll();
    PDDocClose(shown);
}

TEST_F(DocsTreeTest, APageNodeOpensThePagePropertiesOfItsPage) {
    const std::string file = pdf("props.pdf", {{300, 300}, {400, 500, 270}});
    ViewFrame f(nullptr, DocsView::FavoritesNode::Hidden);
    DocContainer c;
    f.view->SetDocContainer(&c, L"VSDocs");
    ASSERT_TRUE(f.view->AddFile(ListedAs::Document, wide(file)));
    f.view->UpdateLayout();
    auto* second = static_cast<GONodePage*>(f.view->Root()->FirstChild()->NextSibling());
    ASSERT_NE(second, nullptr);
    QVXProperties& texts = QVXProperties::Instance();
    QVXPopupMenu menu(f.view);
    second->BuildMenu(*f.view, 0, menu);
    std::vector<int> ids;
    for (wxMenuItem* item : menu.Menu().GetMenuItems())
        ids.push_back(item->GetId());
    EXPECT_EQ(ids, (std::vector<int>{texts.GetId("IDS_DLG_OPENINACROBAT"),
                                     texts.GetId("IDS_MN_PROPERTIES")}));
    // The dialog comes up modal for page 2; closing it ends the command.
    std::string title;
    std::function<void()> closeWhenShown = [&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<DlgPageProperties*>(w); d && d->IsModal()) {
                title = d->GetTitle().ToStdString();
                d->EndModal(wxID_OK);
                return;
            }
        wxTheApp->CallAfter(closeWhenShown);
    };
    wxTheApp->CallAfter(closeWhenShown);
    EXPECT_TRUE(second->OnMenuCommand(*f.view, 0, texts.GetId("IDS_MN_PROPERTIES")));
    EXPECT_FALSE(title.empty());
    // Without its document the command does nothing.
    c.Release(0);
    EXPECT_EQ(c.Count(), 0);
}

TEST_F(DocsTreeTest, AFileShownInTheHostFromItsNodeStaysOpenAfterTheTreeGivesItBack) {
    const std::string file = pdf("show.pdf", {{300, 300}, {300, 300}});
    ViewFrame f(nullptr);
    DocContainer c;
    const int index = c.AddPath(OSPath(wide(file)), ListedAs::Document);
    GEVFont style;
    auto* node = new GONodeDoc(f.view->Context(), style, &c, index, GONodeDoc::PageNodes::AllPages);
    auto* second = static_cast<GONodePage*>(node->FirstChild()->NextSibling());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->OpenInAcrobat(), 1);
    PDDoc doc = c.GetPDDoc(index);
    AVDoc av = AVDocFromPDDoc(doc);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(AVPageViewGetPageNum(AVDocGetPageView(av)), 1);
    delete node->Remove();
    c.Release(index);
    fptest::pumpWindows();
    EXPECT_EQ(AVDocFromPDDoc(doc), av) << "the view still shows it";
    EXPECT_EQ(PDDocGetNumPages(doc), 2);
    AVDocClose(av, true);
    fptest::pumpWindows();
}

TEST_F(DocsTreeTest, FavouritesAreStoredInNodeOrderUnderTheToolsKeys) {
    const std::string a = pdf("a.pdf", {{300, 300}});
    std::filesystem::create_directories(dir_ / "sub");
    const std::string b = writePdf(dir_ / "sub" / "b.pdf", {{300, 300}});
    const std::string gone = pdf("gone.pdf", {{300, 300}});
    ViewFrame f(nullptr);
    GEVFont style;
    struct Case {
        const wchar_t* tool;
        const char* listKey;
        const wchar_t* folderKey;
    };
    for (const Case& k : {Case{L"PA", "Favorites", L"PADocPath"},
                          Case{L"DA", "DAFavorites", L"DADocPath"}}) {
        SCOPED_TRACE(k.listKey);
        DocContainer c;
        GONodeContext& ctx = f.view->Context();
        {
            GONodeFavorites fav(ctx, L"Favourites", style, &c, k.tool);
            EXPECT_EQ(fav.ListKey(), wide(k.listKey));
            EXPECT_EQ(fav.FolderKey(), k.folderKey);
            EXPECT_EQ(fav.FirstChild(), nullptr);
            fav.AddFavoritePaths(ctx, {wide(b), wide(gone), wide(a)});
            EXPECT_TRUE(fav.expanded);
            EXPECT_EQ(fav.LastFolder(), wide(dir_.path().string()));
            // A path that is a favourite already gets a second node, which is stored too.
            fav.AddFavoritePaths(ctx, {wide(a)});
            EXPECT_EQ(c.entries[c.AddPath(OSPath(wide(a)), ListedAs::Favorite)].uses, 1);
            EXPECT_EQ(storedList(k.listKey), (std::vector<std::string>{b, gone, a, a}));
            while (fav.FirstChild())
                delete fav.FirstChild()->Remove();
        }
        c.CloseAll();
        // Read back in stored order; a file that is gone is skipped.
        std::filesystem::remove(gone);
        DocContainer again;
        GONodeFavorites fav(ctx, L"Favourites", style, &again, k.tool);
        std::vector<std::wstring> shown;
        for (GONode* n = fav.FirstChild(); n; n = n->NextSibling())
            shown.push_back(again.GetPath(n->Prop(L"Doc")));
        EXPECT_EQ(shown, (std::vector<std::wstring>{wide(b), wide(a), wide(a)}));
        fav.SaveFavorites();
        EXPECT_EQ(storedList(k.listKey), (std::vector<std::string>{b, a, a}));
        while (fav.FirstChild())
            delete fav.FirstChild()->Remove();
        writePdf(gone, {{300, 300}});
    }
}

TEST_F(DocsTreeTest, TheOpenDocumentsFolderHoldsTheOpenDocumentsWithoutMenus) {
    ViewFrame f(nullptr);
    GEVFont style;
    DocContainer empty;
    GONodeOpenDocs none(f.view->Context(), L"Open", style, &empty);
    EXPECT_EQ(none.Kind(), L"OpenDocsNode");
    EXPECT_EQ(none.FirstChild(), nullptr);
    EXPECT_EQ(none.Knob(), nullptr);
    PDDoc shown = PDDocCreate();
    PDPageRelease(PDDocCreatePage(shown, -1, ASFixedRect{0, 100 << 16, 100 << 16, 0}));
    DocContainer c;
    c.AddPath(OSPath(L"/nowhere/listed.pdf"), ListedAs::Document);
    c.Add(shown, HostView::Open, "/tmp/open.pdf");
    {
        GONodeOpenDocs open(f.view->Context(), L"Open", style, &c);
        ASSERT_NE(open.FirstChild(), nullptr);
        EXPECT_EQ(open.FirstChild()->NextSibling(), nullptr);
        EXPECT_EQ(open.FirstChild()->Prop(L"Doc"), 1);
        EXPECT_FALSE(static_cast<GONodeDoc*>(open.FirstChild())->menu);
        EXPECT_NE(open.Knob(), nullptr);
        while (open.FirstChild())
            delete open.FirstChild()->Remove();
    }
    c.CloseAll();
    PDDocClose(shown);
}

TEST_F(DocsTreeTest, DropsAddFilesAndFavouritesWithOneMessage) {
    const std::string a = pdf("a.pdf", {{300, 300}});
    const std::string b = pdf("b.pdf", {{300, 300}, {300, 300}});
    fptest::writeFile(dir_ / "broken.pdf", "not a PDF");
    Messages messages;
    ViewFrame f(&messages);
    DocContainer c;
    f.view->CreateRootNodes(&c, L"PADocPath");
    ASSERT_NE(f.view->Favorites(), nullptr);
    messages.take();
    // Dragging over the favourites folder selects it; dropping there makes favourites.
    GEVPoint fav = ViewFrame::centre(f.view->Favorites());
    GEVPoint d;
    f.view->get_DC().PageToDevicePoint(fav, d);
    DocsDnDFile target(f.view);
    EXPECT_EQ(target.OnDragOver(int(d.x), int(d.y), wxDragCopy), wxDragCopy);
    EXPECT_TRUE(f.view->IsDropToFavorites());
    wxArrayString files;
    files.Add(wxString(a));
    files.Add(wxString(b));
    EXPECT_TRUE(target.OnDropFiles(int(d.x), int(d.y), files));
    EXPECT_EQ(messages.take(), L"AddDestDoc:0 ");
    EXPECT_TRUE(c.GetFavoriteFlag(0));
    EXPECT_TRUE(c.GetFavoriteFlag(1));
    EXPECT_FALSE(f.view->IsDropToFavorites()) << "the drop deselects";
    // The same files again: nothing added, nothing said.
    target.OnDragOver(int(d.x), int(d.y), wxDragCopy);
    EXPECT_FALSE(target.OnDropFiles(int(d.x), int(d.y), files));
    EXPECT_EQ(messages.take(), L"");
    // Dropped elsewhere: a listed document; a file that does not open is taken out again.
    target.OnDragOver(0, 0, wxDragCopy);
    files.Clear();
    files.Add(wxString((dir_ / "broken.pdf").string()));
    EXPECT_FALSE(target.OnDropFiles(0, 0, files));
    EXPECT_EQ(messages.take(), L"");
    EXPECT_EQ(storedList("Favorites"), (std::vector<std::string>{a, b}));
}

// A grid of the document assembly tool that writes down what reaches it.
struct FakeGrid : DADropGrid {
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
        log += "over ";
        return wxDragMove;
    }
    void OnDropFilesOnList(wxCoord, wxCoord, const wxArrayString& files) override {
        log += "files" + std::to_string(files.size()) + " ";
    }
    void SetDragRow(int row) override { log += "row" + std::to_string(row) + " "; }
    bool OnDropIdMap(const void* data, size_t size) override {
        log += "ids" + std::to_string(size) + " ";
        return takes;
    }
    std::string log;
    bool takes = true;
};

// An "IdMap" drop whose data the toolkit delivers (or not).
struct DeliveredIdMap : DnDDAIdMap {
    using DnDDAIdMap::DnDDAIdMap;
    bool GetData() override {
        if (!deliver)
            return false;
        static const char block[] = "0;1;2";
        idMap_->SetData(sizeof block, block);
        return true;
    }
    bool deliver = true;
};

TEST(DocsDropTargetsTest, TheDocumentAssemblyGridGetsFilesAndIdMaps) {
    FakeGrid grid;
    DocsDnDFile files(&grid);
    EXPECT_EQ(files.OnDragOver(3, 4, wxDragCopy), wxDragMove) << "the grid answers";
    wxArrayString names;
    names.Add("/x/a.pdf");
    EXPECT_TRUE(files.OnDropFiles(3, 4, names));
    EXPECT_EQ(grid.log, "over files1 row-1 ");
    grid.log.clear();
    auto* ids = new DeliveredIdMap(&grid);
    std::unique_ptr<DeliveredIdMap> own(ids);
    EXPECT_EQ(ids->OnDragOver(1, 1, wxDragCopy), wxDragCopy) << "the default, after feedback";
    EXPECT_EQ(ids->OnData(1, 1, wxDragCopy), wxDragCopy);
    grid.takes = false;
    EXPECT_EQ(ids->OnData(1, 1, wxDragCopy), wxDragNone);
    ids->deliver = false;
    EXPECT_EQ(ids->OnData(1, 1, wxDragCopy), wxDragNone);
    EXPECT_EQ(grid.log, "over ids6 ids6 ");
}

TEST_F(DocsTreeTest, ClicksSelectNodesOfOneKind) {
    const std::string a = pdf("a.pdf", {{300, 300}, {300, 300}, {300, 300}});
    const std::string b = pdf("b.pdf", {{300, 300}});
    Messages messages;
    ViewFrame f(&messages, DocsView::FavoritesNode::Hidden);
    DocContainer c;
    f.view->SetDocContainer(&c, L"VSDocs");
    ASSERT_TRUE(f.view->AddFile(ListedAs::Document, wide(a)));
    ASSERT_TRUE(f.view->AddFile(ListedAs::Document, wide(b)));
    f.view->UpdateLayout();
    GONode* docA = f.view->Root();
    ASSERT_NE(docA, nullptr);
    EXPECT_TRUE(docA->expanded) << "a view without folders shows a file's pages";
    std::vector<GONode*> pages;
    docA->FirstChild()->CollectByKind(pages, L"PageNode");
    ASSERT_EQ(pages.size(), 3u);
    GONode* docB = docA->NextSibling();
    ASSERT_NE(docB, nullptr);
    messages.take();
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(docA));
    EXPECT_TRUE(docA->selected);
    EXPECT_EQ(messages.take(), L"DocsViewButtDown:0 ");
    // A page with a document as the anchor: with a modifier nothing changes.
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(pages[1]), true);
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(pages[1]), false, true);
    EXPECT_TRUE(docA->selected);
    EXPECT_FALSE(pages[1]->selected);
    // Without one it selects the page; Shift extends over pages only.
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(pages[0]));
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(pages[2]), true);
    EXPECT_FALSE(docA->selected);
    for (GONode* p : pages)
        EXPECT_TRUE(p->selected);
    std::map<std::wstring, int> props;
    f.view->CollectPageNodes(props);
    EXPECT_EQ(props[L"Ord"], 1) << "the first selected page in tree order";
    // Control flips one.
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(pages[1]), false, true);
    EXPECT_FALSE(pages[1]->selected);
    EXPECT_TRUE(pages[2]->selected);
    // The knob collapses the document and clears the selection below it.
    GEVPoint knob = docA->Position();
    knob.x -= 0.15;
    knob.y += docA->RowRect().height * 0.5;
    f.mouse(wxEVT_LEFT_DOWN, knob);
    EXPECT_FALSE(docA->expanded);
    EXPECT_FALSE(pages[0]->selected);
    // Removing the selected files: messages, and the root moves on.
    f.mouse(wxEVT_LEFT_DOWN, ViewFrame::centre(docA));
    messages.take();
    f.view->DeleteSelectedDoc();
    EXPECT_EQ(messages.take(), L"SelectedDocDelete:0 ");
    EXPECT_EQ(f.view->Root(), docB);
    EXPECT_EQ(c.GetPath(0), L"");
}

TEST_F(DocsTreeTest, TheHostsDocumentsAreListedButNotCompareReports) {
    auto makeDoc = [](int compareVersion) {
        PDDoc doc = PDDocCreate();
        PDPage page = PDDocCreatePage(doc, -1, ASFixedRect{0, 100 << 16, 100 << 16, 0});
        if (compareVersion) {
            CosDoc cos = PDDocGetCosDoc(doc);
            CosObj compare = CosNewDict(cos, false, 1);
            CosDictPut(compare, ASAtomFromString("Version"),
                       CosNewInteger(cos, false, compareVersion));
            CosObj tools = CosNewDict(cos, false, 1);
            CosDictPut(tools, ASAtomFromString("Compare"), compare);
            CosDictPut(PDPageGetCosObj(page), ASAtomFromString("KRVS_Tools"), tools);
        }
        PDPageRelease(page);
        return doc;
    };
    PDDoc plain = makeDoc(0), report = makeDoc(21);
    AVDoc plainView = AVDocOpenFromPDDoc(plain, nullptr);
    AVDoc reportView = AVDocOpenFromPDDoc(report, nullptr);
    fptest::pumpWindows();
    {
        Messages messages;
        ViewFrame f(&messages, DocsView::FavoritesNode::Hidden);
        DocContainer c;
        f.view->CreateRootNodes(&c, L"PADocPath");
        std::vector<PDDoc> listed;
        for (int i = 0; i < c.Count(); ++i)
            listed.push_back(c.entries[i].document);
        EXPECT_EQ(listed, std::vector<PDDoc>{plain});
        c.CloseAll();
    }
    AVDocClose(reportView, true);
    AVDocClose(plainView, true);
    fptest::pumpWindows();
}

TEST_F(DocsTreeTest, DocumentsOpenInTheHostStayWhenTheSelectionIsRemoved) {
    const std::string file = pdf("file.pdf", {{300, 300}});
    PDDoc shown = PDDocCreate();
    PDPageRelease(PDDocCreatePage(shown, -1, ASFixedRect{0, 100 << 16, 100 << 16, 0}));
    AVDoc av = AVDocOpenFromPDDoc(shown, nullptr);
    fptest::pumpWindows();
    Messages messages;
    {
        ViewFrame f(&messages, DocsView::FavoritesNode::Hidden);
        DocContainer c;
        f.view->SetDocContainer(&c, L"VSDocs");
        f.view->AddDoc(av);
        ASSERT_TRUE(f.view->AddFile(ListedAs::Document, wide(file)));
        f.view->UpdateLayout();
        std::vector<GONode*> docs;
        f.view->Root()->CollectByKind(docs, L"DocNode");
        ASSERT_EQ(docs.size(), 2u);
        for (GONode* d : docs)
            d->selected = true;
        messages.take();
        f.view->DeleteSelectedDoc();
        EXPECT_EQ(messages.take(), L"SelectedDocDelete:0 ");
        docs.clear();
        f.view->Root()->CollectByKind(docs, L"DocNode");
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(c.entries[docs[0]->Prop(L"Doc")].document, shown);
        // The host closes it: its node goes, the container gives its reference back.
        f.view->RemoveDoc(av);
        EXPECT_EQ(f.view->Root(), nullptr);
        EXPECT_EQ(messages.take(), L"SelectedDocDelete:0 ");
    }
    EXPECT_EQ(AVDocFromPDDoc(shown), av);
    AVDocClose(av, true);
    PDDocRelease(shown);
    fptest::pumpWindows();
}

TEST_F(DocsTreeTest, TheTooltipShowsTheFolderAfterTheMouseRested) {
    std::filesystem::create_directories(dir_ / "tipfolder");
    const std::string file = writePdf(dir_ / "tipfolder" / "tip.pdf", {{300, 300}});
    Messages messages;
    ViewFrame f(&messages, DocsView::FavoritesNode::Hidden);
    DocContainer c;
    f.view->SetDocContainer(&c, L"VSDocs");
    ASSERT_TRUE(f.view->AddFile(ListedAs::Document, wide(file)));
    f.view->UpdateLayout();
    GONode* doc = f.view->Root();
    const GEVPoint at = ViewFrame::centre(doc);
    DocsTip& tip = f.view->Tip();
    ASSERT_TRUE(f.warp(at));
    ASSERT_TRUE(fptest::waitForWindows([&] { return tip.IsArmed() || tip.IsShown(); }));
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(tip.Text(), wide((dir_ / "tipfolder").string()));
    EXPECT_EQ(f.view->ActiveHandler(), static_cast<GEVEventHandler*>(&tip));
    ASSERT_TRUE(fptest::waitForWindows([&] { return tip.IsShown(); }));
    ASSERT_NE(tip.Window(), nullptr);
    EXPECT_EQ(tip.Window()->Label()->GetLabel().Trim().Trim(false),
              wxString((dir_ / "tipfolder").string()));
    // A press while it shows: the tree takes it as its own and the view is its handler again.
    f.mouse(wxEVT_LEFT_DOWN, at);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_TRUE(doc->selected);
    EXPECT_EQ(messages.take(), L"DocsViewButtDown:0 ");
    EXPECT_EQ(f.view->ActiveHandler(), static_cast<GEVEventHandler*>(f.view));
    // Ending while nothing shows answers false; Escape ends a shown tip.
    EXPECT_FALSE(tip.EndHandler(*f.view, HandlerEnd::Cancelled));
    GEVPoint moved{at.x + 0.05, at.y};
    ASSERT_TRUE(f.warp(moved));
    ASSERT_TRUE(fptest::waitForWindows([&] { return tip.IsShown(); }));
    GEVKeyRecord escape;
    escape.code = kGEVKeyEscape;
    EXPECT_TRUE(tip.OnKeyDown(*f.view, escape));
    EXPECT_FALSE(tip.IsShown());
    // The pointer leaving the view takes a shown tip away, as a desktop's tips go (it stayed
    // over the rows until the pointer came back).
    ASSERT_TRUE(f.warp(at));
    ASSERT_TRUE(fptest::waitForWindows([&] { return tip.IsShown(); }));
    f.view->WarpPointer(f.view->GetClientSize().x + 40, 10);
    EXPECT_TRUE(fptest::waitForWindows([&] { return !tip.IsShown(); }));
    EXPECT_EQ(f.view->ActiveHandler(), static_cast<GEVEventHandler*>(f.view));
}

TEST(DocsTipTest, AClickReachesTheListenerInThousandths) {
    if (!fptest::windowHostReady())
        GTEST_SKIP() << "no display";
    Messages listener;
    ViewFrame f(nullptr, DocsView::FavoritesNode::Hidden);
    DocsTip tip;
    tip.SetTip(L"/x", {0, 0, 1, 1});
    tip.Attach(*f.view, &listener);
    tip.OnButtonDown(*f.view, {-0.0015, 2.5}, 0);
    EXPECT_EQ(listener.take(), L"DocsTipButtonDown:-1 ");
    EXPECT_FALSE(tip.IsArmed());
    tip.compare = true;
    tip.Attach(*f.view, &listener);
    tip.OnButtonDown(*f.view, {0.25, 0}, 0);
    EXPECT_EQ(listener.take(), L"DocsCompTipButtonDown:250 ");
    // Near the visible area's right edge the tip ends even inside the row.
    GEVRect visible;
    f.view->get_VisibleRect(visible);
    tip.SetTip(L"/x", {0, 0, visible.x + visible.width + 1, 1});
    tip.Attach(*f.view, &listener);
    tip.OnMouseMove(*f.view, {visible.x + visible.width - 0.01, 0.5}, 0);
    EXPECT_FALSE(tip.IsArmed());
    tip.Attach(*f.view, &listener);
    tip.OnMouseMove(*f.view, {visible.x + visible.width - 0.02, 0.5}, 0);
    EXPECT_TRUE(tip.IsArmed());
    tip.EndHandler(*f.view, HandlerEnd::Cancelled);
}

// Each row's text is drawn where the view measured it, at 96 and 144 dpi (DocsTree.At144Dpi),
// in English and German: in the view's own drawn image the text's ink (numpy) reaches from the
// measured box's left edge to its right edge within two pixels. The view measured a text
// unscaled at sixteen times its size, 4 px wider than a 12-point row was drawn, and drew it a
// fifth of its height left of its box.
TEST_F(DocsTreeTest, EachRowsTextIsDrawnWhereItWasMeasured) {
    const std::string a = pdf("Herbstkatalog Druckfreigabe.pdf", {{595, 842}});
    const std::string b = pdf("Flyer.pdf", {{420, 595}});
    const char* dpi = std::getenv("FP_TEST_DPI");
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::optional<fptest::GermanTexts> texts;
        if (german)
            texts.emplace();
        DocContainer c;
        auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "Documents", wxDefaultPosition,
                                  wxSize(800, 400));
        auto* view = new DocsView(frame, nullptr, DocsView::FavoritesNode::Shown);
        view->CreateRootNodes(&c, L"PADocPath");
        view->AddFile(ListedAs::Favorite, wide(a));
        view->AddFile(ListedAs::Document, wide(b));
        view->UpdateLayout();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(fptest::showAndSettle(frame));
        fptest::pumpWindows();
        const std::vector<fptest::DocsRowInk> rows = fptest::docsRowsInk(
            frame, fptest::windowImageFile(std::string("docs_view_rows_") +
                                           (german ? "DEU_" : "ENU_") + (dpi ? dpi : "96")));
        // Favourites, its document, the open documents, the flyer.
        ASSERT_EQ(rows.size(), 4u);
        for (const fptest::DocsRowInk& r : rows) {
            SCOPED_TRACE(r.text);
            EXPECT_NEAR(r.inkLeft, r.measured.x, 2);
            EXPECT_NEAR(r.inkRight, r.measured.x + r.measured.width, 2);
        }
        frame->Destroy();
        fptest::pumpWindows();
    }
}

TEST_F(DocsTreeTest, AFrameHoldingADocumentsViewPassesTheWindowCheck) {
    const std::string a = pdf("Brochure.pdf", {{595, 842}, {595, 842}});
    const std::string b = pdf("Flyer.pdf", {{420, 595, 90}});
    DocContainer c;
    DocsView* view = nullptr;
    fptest::WindowCheck check;
    check.name = "docs_view";
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&] {
            auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "Documents",
                                      wxDefaultPosition, wxSize(320, 520));
            view = new DocsView(frame, nullptr, DocsView::FavoritesNode::Shown);
            view->CreateRootNodes(&c, L"PADocPath");
            view->AddFile(ListedAs::Favorite, wide(a));
            view->AddFile(ListedAs::Document, wide(b));
            view->SetDropTarget(new DocsDnDFile(view));
            // The favourite shows all its pages.
            GONode* brochure = view->Favorites()->FirstChild();
            brochure->ToggleExpanded(view->Context());
            view->OnNodeToggled(brochure);
            // The turned flyer stands upright.
            GONode* flyer = view->OpenDocs()->NextSibling();
            flyer->ToggleExpanded(view->Context());
            view->OnNodeToggled(flyer);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(view, 1, wxEXPAND);
            frame->SetSizer(sizer);
            return frame;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_FALSE(report.images.empty());
}

} // namespace
