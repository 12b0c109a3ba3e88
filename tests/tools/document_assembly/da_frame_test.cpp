// The document assembly window through its factory in the in-process host (Xvfb): the window
// check at its default size and with texts a third longer, one window at a time, the montage
// it starts with (none, an ordinary document, an assembled one, hostile stored montages), the
// sash rules, the messages of its panes and the preferences it keeps.
#include "tools/document_assembly/da_factory.h"

#include <gtest/gtest.h>

#include <wx/splitter.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "da_fixture.h"
#include "pdf/cos/cos_access.h"
#include "support/docs_rows.h"
#include "support/shown_area.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_docs_view.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/da_pnl_list.h"
#include "tools/document_assembly/da_preview.h"
#include "tools/document_assembly/da_preview_nodes.h"
#include "toolui/doc_container.h"
#include "toolui/docs_dnd.h"
#include "toolui/go_node.h"
#include "toolui/id_map_drag.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "toolui/go_node_doc.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace {

AVDoc openView(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fsys, file.string().c_str());
    doc = AVDocOpenFromFile(name, fsys, nullptr);
    ASFileSysReleasePath(fsys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

void closeViews() {
    std::vector<AVDoc> docs;
    static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
        static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
        return true;
    });
    AVAppEnumDocs(proc, &docs);
    for (AVDoc d : docs)
        AVDocClose(d, true);
}

void setPref(const wchar_t* key, int value) {
    PREFInt p;
    p.Init(key, Preferences::Instance());
    p.Set(value);
}

class DAFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ASSERT_TRUE(src().made);
        closeViews();
    }
    void TearDown() override {
        for (DAFrame* f : DAFactory::Instance()->Frames())
            f->CloseFrame();
        fptest::pumpWindows();
        closeViews();
        fptest::pumpWindows();
    }
    static datest::Sources& src() {
        static datest::Sources sources;
        return sources;
    }
    DAFrame* open() {
        DAFrame* f = DAFactory::Instance()->CreateFrame();
        f->ShowFrame();
        EXPECT_TRUE(fptest::showAndSettle(f));
        fptest::pumpWindows();
        return f;
    }
    fptest::TempDir dir_;
    // The test's own user data, in force from before SetUp to after TearDown.
    datest::OwnUserData user_;
};

TEST_F(DAFrameTest, TheWindowShowsEveryControlAtItsDefaultSizeAlsoWithLongerTexts) {
    AVDoc view = openView(src().a);
    ASSERT_NE(view, nullptr);
    fptest::WindowCheck check;
    check.name = "da_frame";
    check.headings = true;
    check.cellTexts = true;
    check.mayDrawNothing = {"listCtrl"};
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            DAFrame* f = DAFactory::Instance()->CreateFrame();
            f->ShowFrame();
            return f;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    fptest::pumpWindows();
}

// The documents tree opens wide enough for its rows in English and German, at 96 and 144 dpi:
// in the window's own image each row's text (of the tree and of the preview beside it) is drawn
// to its measured end, short of its view's edge ("Geöffnete Dokumente" was cut at 144 dpi in
// the tree's 200 pixels).
TEST_F(DAFrameTest, TheWindowShowsItsTreesRowsWhole) {
    // The rows' pictures from the installed image folder, as the plug-in sets it: they stand
    // before the texts.
    const OSPath savedImages = QVXSystem::Instance().GetImagePath();
    const std::string plugin = ToolEnvironment::Get()->PluginFolder();
    QVXSystem::Instance().SetImagePath(
        OSPath(OSPath(std::wstring(plugin.begin(), plugin.end())), L"FPImages21"));
    struct Restore {
        OSPath images;
        ~Restore() { QVXSystem::Instance().SetImagePath(images); }
    } restore{savedImages};
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::optional<fptest::GermanTexts> texts;
        if (german)
            texts.emplace();
        ASSERT_NE(openView(src().a), nullptr);
        DAFrame* f = open();
        EXPECT_EQ(fptest::docsRowsFault(f, "da_tree_rows_", german, 1), "");
        f->CloseFrame();
        fptest::pumpWindows();
        closeViews();
        fptest::pumpWindows();
    }
}

TEST_F(DAFrameTest, OneWindowAtATimeWithTheMontageOfTheActiveDocument) {
    // No active document: an empty montage.
    DAFrame* f = open();
    EXPECT_EQ(f->Montage()->Count(), 0);
    EXPECT_EQ(f->GetPDDoc(), nullptr);
    EXPECT_EQ(DAFactory::Instance()->FindFrameByPDDoc(nullptr), f);
    EXPECT_EQ(f->Montage()->Papers().GetName(0),
              QVXProperties::Instance().GetString("IDS_DLG_DEFAULT"));
    // A second window replaces the first.
    AVDoc view = openView(src().g);
    ASSERT_NE(view, nullptr);
    DAFrame* g = open();
    fptest::pumpWindows();
    ASSERT_EQ(DAFactory::Instance()->Frames().size(), 1u);
    EXPECT_EQ(DAFactory::Instance()->GetFrame(), g);
    ASSERT_EQ(g->Montage()->Count(), 1);
    EXPECT_EQ(g->GetPDDoc(), AVDocGetPDDoc(view));
    EXPECT_EQ(g->List()->m_grid->GetCellValue(0, 0), "G.pdf");

    // An assembled document opens with its stored montage.
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    m.InsertFile(FilePath(src().a.c_str()), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
    m.InsertFile(FilePath(src().r.c_str()), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
    const fs::path assembled = dir_ / "assembled.pdf";
    ASSERT_TRUE(m.CreateDocument(FilePath(assembled.c_str()), nullptr, nullptr));
    closeViews();
    AVDoc shown = openView(assembled);
    ASSERT_NE(shown, nullptr);
    DAFrame* h = open();
    ASSERT_EQ(h->Montage()->Count(), 2);
    EXPECT_EQ(h->List()->m_grid->GetCellValue(1, 0), "R.pdf");
    // Closing reports to the factory, which forgets the window.
    h->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(DAFactory::Instance()->GetFrame(), nullptr);
}

TEST_F(DAFrameTest, HostileStoredMontagesOpenTheWindowWithTheirMessages) {
    const fs::path fifo = dir_ / "fifo.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const char* plant = R"PY(
import sys, pikepdf
p = pikepdf.open(sys.argv[1])
s = pikepdf.Stream(p, sys.argv[3].encode())
s.KRVSLen = -5
p.pages[0].obj.KRVS_Tools = p.make_indirect(pikepdf.Dictionary(DocMontage=p.make_indirect(s)))
p.save(sys.argv[2])
)PY";
    const std::string text = "NumParts=1000000000\nFile_0=" + fifo.string() +
                             "\nNumPages_0=2\nPaper_0=99\nNPaper_0=40\nPapers_0=1,\n";
    const fs::path pdf = dir_ / "hostile.pdf";
    const auto r = datest::python(plant, {src().brochure.string(), pdf.string(), text});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    AVDoc view = openView(pdf);
    ASSERT_NE(view, nullptr);
    DAFrame* f = open();
    ASSERT_EQ(f->Montage()->Count(), 1);
    EXPECT_FALSE(f->Montage()->Part(0)->HasDocument());
    EXPECT_EQ(f->List()->m_grid->GetCellTextColour(0, 0), *wxRED);
    ASSERT_GE(f->List()->Messages()->GetRowCount(), 1);
    EXPECT_NE(f->List()->Messages()->GetRowText(0).find(L"fifo.pdf"), std::wstring::npos);
}

TEST_F(DAFrameTest, SashesFollowThePreferencesAndTheWindowSize) {
    setPref(L"DADocsViewWidth", 90);
    PREFInt vertical;
    vertical.Init(L"DAVerticalView", Preferences::Instance());
    vertical.Set(300);
    DAFrame* f = open();
    EXPECT_EQ(f->DocsViewWidth(), 200);
    const int h = f->GetSize().y;
    // The outer pane keeps its least height of 230.
    EXPECT_EQ(f->OuterSplitter()->GetSashPosition(), std::max(230, std::min(200, h - 230)));
    // Growing the window by 50 moves the outer sash by 50; the list keeps its height. (It opens
    // as high as the host's document window, the whole work area here: it is made lower first,
    // as a window is not made larger than its screen's work area.)
    ASSERT_TRUE(fptest::resizeAndSettle(f, f->GetSize().x, f->GetSize().y - 100));
    fptest::pumpWindows();
    const int sash = f->OuterSplitter()->GetSashPosition();
    ASSERT_TRUE(fptest::resizeAndSettle(f, f->GetSize().x, f->GetSize().y + 50));
    fptest::pumpWindows();
    EXPECT_EQ(f->OuterSplitter()->GetSashPosition(), sash + 50);
    f->CloseFrame();
    fptest::pumpWindows();
    PREFInt stored;
    stored.Init(L"DADocsViewWidth", Preferences::Instance());
    EXPECT_EQ(stored.Get(), sash + 50);
    // A stored top of 600 in a window of height h gives the top min(600, h - 230).
    setPref(L"DADocsViewWidth", 600);
    DAFrame* g = open();
    const int gh = g->GetSize().y;
    EXPECT_EQ(g->OuterSplitter()->GetSashPosition(), std::max(230, std::min(600, gh - 230)));
}

// The preview wraps its rows of pages at its own width as the window and the tree's sash change
// it: the window predicted the preview's width from its own change, where the view still had
// its old one. At each width no page of the expanded part is cut at the preview's right edge, and
// a wider preview takes no more rows (a narrower one no fewer).
TEST_F(DAFrameTest, ThePreviewsRowsFollowItsWidth) {
    AVDoc view = openView(src().a);
    ASSERT_NE(view, nullptr);
    DAFrame* f = open();
    ASSERT_GT(f->Montage()->Count(), 0);
    f->Montage()->Part(0)->SetExpanded(true);
    DAPreView* p = f->Preview();
    p->Rebuild();
    // Pages three times as large as the window's default: their rows wrap at these widths.
    const double scale = GONodePagePart::PreviewScale();
    p->SetPreviewScale(3 * scale);
    fptest::pumpWindows();
    const char* dpi = std::getenv("FP_TEST_DPI");
    // The preview's right-most pixel column in its own drawing shows no page's white paper:
    // no page is cut there.
    auto edgeShowsNoPage = [&](const std::string& image) {
        p->RedrawAll();
        fptest::pumpWindows();
        const fptest::WindowImage img = fptest::drawWindow(f);
        img.writePng(fptest::windowImageFile(image));
        const fptest::WindowRect at = fptest::rectInTopLevel(p);
        const int x = at.x + std::min(at.width, p->GetClientSize().x) - 1;
        for (int y = at.y; y < at.y + std::min(at.height, p->GetClientSize().y); ++y)
            if (img.at(x, y) == 0xFFFFFF)
                return false;
        return true;
    };
    auto lastRow = [&] {
        double y = 0;
        for (GONodeDocPart* part : p->PartNodes()) {
            std::vector<GONode*> pages;
            part->CollectByKind(pages, L"PageNodePart");
            for (GONode* n : pages)
                y = std::max(y, static_cast<GONodePagePart*>(n)->Position().y);
        }
        return y;
    };
    const wxSize opened = f->GetSize();
    struct Step {
        const char* name;
        int wider;
        // The tree's sash moved by this much (to the right: the preview narrower).
        int sash;
    };
    const Step steps[] = {{"wider", 300, 0}, {"as opened", 0, 0}, {"sash right", 0, 120},
                          {"wider, sash right", 300, 120}, {"sash back", 300, 0}};
    const int sash = f->InnerSplitter()->GetSashPosition();
    double rowsBefore = -1;
    int widthBefore = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(fptest::resizeAndSettle(f, opened.x + step.wider, opened.y));
        if (f->InnerSplitter()->GetSashPosition() != sash + step.sash) {
            f->InnerSplitter()->SetSashPosition(sash + step.sash);
            wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, f->InnerSplitter());
            moved.SetSashPosition(sash + step.sash);
            moved.SetEventObject(f->InnerSplitter());
            f->InnerSplitter()->GetEventHandler()->ProcessEvent(moved);
        }
        const std::string image = std::string("document_assembly_preview_") + (dpi ? dpi : "96") +
                                  "_" + std::to_string(&step - steps);
        EXPECT_TRUE(fptest::waitForWindows([&] { return edgeShowsNoPage(image); }))
            << "a page is cut at the preview's edge";
        const int width = p->GetClientSize().x;
        const double rows = lastRow();
        if (widthBefore > 0 && width > widthBefore + 100) {
            EXPECT_LE(rows, rowsBefore) << "a wider preview took more rows";
        }
        if (widthBefore > 0 && width < widthBefore - 100) {
            EXPECT_GE(rows, rowsBefore) << "a narrower preview took fewer rows";
        }
        widthBefore = width;
        rowsBefore = rows;
    }
    p->SetPreviewScale(scale);
}

TEST_F(DAFrameTest, SelectedDocumentsAndPagesOfTheTreeBecomeParts) {
    AVDoc a = openView(src().a);
    AVDoc g = openView(src().g);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(g, nullptr);
    DAFrame* f = open();
    DADocsView* tree = f->Docs();
    DAMontage* m = f->Montage();
    const int before = m->Count();
    std::vector<GONode*> docs;
    tree->Root()->CollectByKind(docs, L"DocNode");
    GONode* nodeA = nullptr;
    GONode* nodeG = nullptr;
    for (GONode* n : docs) {
        PDDoc d = tree->Container()->GetPDDoc(n->Prop(L"Doc", -1));
        if (d == AVDocGetPDDoc(a))
            nodeA = n;
        if (d == AVDocGetPDDoc(g))
            nodeG = n;
    }
    ASSERT_NE(nodeA, nullptr);
    ASSERT_NE(nodeG, nullptr);
    auto pagesOf = [&](GONode* docNode) {
        docNode->expanded = true;
        tree->OnNodeToggled(docNode);
        // From the first child: collecting from the node itself walks on to the next documents.
        std::vector<GONode*> pages;
        if (GONode* first = docNode->FirstChild())
            first->CollectByKind(pages, L"PageNode");
        return pages;
    };
    // A document node alone: the whole document.
    tree->DeselectAll();
    nodeA->selected = true;
    EXPECT_EQ(tree->AddSelectionToMontage(), 1);
    ASSERT_EQ(m->Count(), before + 1);
    EXPECT_EQ(std::string(m->Part(before)->Selection().format().get()), "1-7");
    // Pages 2 and 5 of A and page 3 of G: one part each, in tree order, only they selected.
    const auto pagesA = pagesOf(nodeA);
    const auto pagesG = pagesOf(nodeG);
    ASSERT_GE(pagesA.size(), 5u);
    ASSERT_GE(pagesG.size(), 3u);
    tree->DeselectAll();
    for (GONode* n : pagesA)
        n->selected = n->Prop(L"Ord") == 2 || n->Prop(L"Ord") == 5;
    for (GONode* n : pagesG)
        n->selected = n->Prop(L"Ord") == 3;
    EXPECT_EQ(tree->AddSelectionToMontage(), 2);
    ASSERT_EQ(m->Count(), before + 3);
    EXPECT_EQ(std::string(m->Part(before + 1)->Selection().format().get()), "2,5");
    EXPECT_EQ(std::string(m->Part(before + 2)->Selection().format().get()), "3");
    for (int i = 0; i < m->Count(); ++i)
        EXPECT_EQ(m->Part(i)->Selected(), i > before) << i;
    // The add button does the same for the tree's selection and fills the list.
    tree->DeselectAll();
    nodeG->selected = true;
    f->UpdateAddButton();
    fptest::clickButton(f->FindWindow(603));
    EXPECT_EQ(m->Count(), before + 4);
    EXPECT_EQ(f->List()->m_grid->GetNumberRows(), before + 4);
}

TEST_F(DAFrameTest, MessagesOfThePanesAsATable) {
    DAFrame* f = open();
    // The preview follows the montage: a part added by the list shows after "Refresh".
    ASSERT_NE(f->Preview(), nullptr);
    const size_t parts = f->Preview()->PartNodes().size();
    EXPECT_EQ(parts, static_cast<size_t>(f->Montage()->Count()));
    f->Montage()->InsertFileAt(FilePath(src().a.c_str()), f->Montage()->Count());
    f->Event(L"Refresh", 0, 0, 0);
    ASSERT_EQ(f->Preview()->PartNodes().size(), parts + 1);
    GONodeDocPart* added = f->Preview()->PartNode(static_cast<int>(parts));
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added->FirstChild(), nullptr);
    auto* page = static_cast<GONodePagePart*>(added->FirstChild());
    const double perScale = page->PageRect().width / page->Scale();
    f->Event(L"ScalePreview", f->PreviewSizeIndex() == 2 ? 0 : 2, 0, 0);
    f->Event(L"ScalePreview", 2, 0, 0);
    EXPECT_EQ(f->PreviewSizeIndex(), 2);
    EXPECT_DOUBLE_EQ(f->PreviewScale(), 0.25);
    // Thumbnails take the new scale in place.
    EXPECT_DOUBLE_EQ(page->Scale(), 0.25);
    EXPECT_NEAR(page->PageRect().width, perScale * 0.25, 1e-9);
    f->Event(L"ScalePreview", 7, 0, 0);
    EXPECT_EQ(f->PreviewSizeIndex(), 2);
    f->Event(L"No such message", 0, 0, 0);
    EXPECT_EQ(f->LastUnknownMessage(), L"No such message");
    f->List()->AddMessageW(0, L"x");
    f->Event(L"ClearReport", 0, 0, 0);
    EXPECT_EQ(f->List()->Messages()->GetRowCount(), 0);
    // A failed document of the tree names its path in the message.
    f->Event(L"OpenInDocsViewFailed", 99, 0, 0);
    EXPECT_EQ(f->List()->Messages()->GetRowCount(), 1);
    // Papers are written where the window keeps them.
    f->Montage()->Papers().SetName(5, L"Blau");
    f->Event(L"SavePapers", 0, 0, 0);
    DAPaperTable back;
    ASSERT_TRUE(back.ReadFile(f->PapersFile()));
    EXPECT_EQ(back.GetName(5), L"Blau");
    f->Montage()->Papers().SetName(5, L"Blue");
    f->Event(L"SavePapers", 0, 0, 0);
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_EQ(DAFactory::Instance()->GetFrame(), nullptr);
}

// Presses on a view by the view's own mouse events (device point, Ctrl or not).
void pressAt(QVXView* view, const GEVRect& r, bool ctrl) {
    GEVPoint device;
    view->get_DC().PageToDevicePoint({r.x + r.width / 2, r.y + r.height / 2}, device);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetEventObject(view);
        e.m_x = int(device.x);
        e.m_y = int(device.y);
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        e.SetControlDown(ctrl);
        e.SetRawControlDown(ctrl);
        view->GetEventHandler()->ProcessEvent(e);
    }
}

GEVRect rowOf(GONode* n) {
    GEVRect r = n->RowRect();
    r.x += n->Position().x;
    r.y += n->Position().y;
    return r;
}

// Drags out of the documents tree and the preview, through the window's drag starters: a press
// on a tree page runs the "IdMap" drag of that page while the list takes ids; a press that
// drops nothing keeps only the pressed page; Ctrl adds pages; the selected pages dropped on a
// row of the list become one part behind that row; a preview part dropped on the list is
// copied behind the drop row. After every drag the list takes files again.
TEST_F(DAFrameTest, DragsOutOfTheTreeAndThePreviewOntoTheListAddParts) {
    AVDoc a = openView(src().a);
    ASSERT_NE(a, nullptr);
    DAFrame* f = open();
    DADocsView* tree = f->Docs();
    DAMontage* m = f->Montage();
    ASSERT_EQ(m->Count(), 1);
    GONode* nodeA = nullptr;
    std::vector<GONode*> docs;
    tree->Root()->CollectByKind(docs, L"DocNode");
    for (GONode* n : docs)
        if (tree->Container()->GetPDDoc(n->Prop(L"Doc", -1)) == AVDocGetPDDoc(a))
            nodeA = n;
    ASSERT_NE(nodeA, nullptr);
    const int index = nodeA->Prop(L"Doc");
    nodeA->expanded = true;
    tree->OnNodeToggled(nodeA);
    tree->UpdateLayout();
    fptest::pumpWindows();
    auto page = [&](int ord) {
        return tree->Root()->FindByKindAndProps(L"PageNode", L"Doc", index, L"Ord", ord);
    };
    ASSERT_NE(page(2), nullptr);
    ASSERT_NE(page(5), nullptr);
    auto boundsOf = [](GONode* n) {
        GEVRect r;
        n->UniteBounds(r);
        return r;
    };
    auto selectedOrds = [&] {
        std::vector<int> out;
        std::vector<GONode*> sel;
        tree->Root()->CollectSelected(sel);
        for (GONode* n : sel)
            out.push_back(n->Kind() == L"PageNode" ? n->Prop(L"Ord") : 0);
        return out;
    };
    wxWindow* gridWindow = f->List()->m_grid->GetGridWindow();
    struct Drag {
        int runs = 0;
        std::map<std::wstring, int> ids;
        bool live = false;
        bool listTookIds = false;
        int dropRow = -1; // -1: released without a drop
        wxDragResult result = wxDragNone;
    } drag;
    f->runDrag = [&](wxCustomDataObject& data) {
        ++drag.runs;
        drag.ids.clear();
        drag.live = IdMapDrag::Read(data.GetData(), data.GetSize(), drag.ids);
        auto* target = dynamic_cast<DnDDAIdMap*>(gridWindow->GetDropTarget());
        drag.listTookIds = target != nullptr;
        if (!target || drag.dropRow < 0)
            return;
        const wxRect cell = f->List()->m_grid->CellToRect(drag.dropRow, 0);
        const wxPoint at(cell.x + 5, cell.y + cell.height / 2);
        target->OnDragOver(at.x, at.y, wxDragCopy);
        drag.result = target->Deliver(at.x, at.y, data.GetData(), data.GetSize(), wxDragCopy);
    };
    auto tookFilesAgain = [&] {
        return dynamic_cast<DocsDnDFile*>(gridWindow->GetDropTarget()) != nullptr;
    };

    struct Press {
        int ord;
        bool ctrl;
        int dropRow;
        std::vector<int> selectedAfter;
        int partsAfter;
    };
    const Press presses[] = {
        {2, false, -1, {2}, 1},   // a press released in place selects the page
        {5, true, -1, {2, 5}, 1}, // Ctrl adds the page
        {5, false, -1, {5}, 1},   // a plain press on a selected page, no drop: only it
        {2, true, -1, {2, 5}, 1}, // both again
        {2, false, 0, {2}, 2},    // dragged onto row 0: one part of pages 2 and 5
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(testing::Message() << "page " << p.ord << (p.ctrl ? " ctrl" : ""));
        drag.dropRow = p.dropRow;
        const int runs = drag.runs;
        pressAt(tree, boundsOf(page(p.ord)), p.ctrl);
        EXPECT_EQ(drag.runs, runs + 1);
        EXPECT_TRUE(drag.live);
        EXPECT_EQ(drag.ids[L"Doc"], index);
        EXPECT_EQ(drag.ids[L"Ord"], p.ord);
        EXPECT_TRUE(drag.listTookIds);
        EXPECT_TRUE(tookFilesAgain());
        if (p.dropRow < 0)
            EXPECT_EQ(selectedOrds(), p.selectedAfter);
        EXPECT_EQ(m->Count(), p.partsAfter);
    }
    EXPECT_EQ(drag.result, wxDragCopy);
    ASSERT_EQ(m->Count(), 2);
    EXPECT_EQ(m->Part(1)->Doc(), AVDocGetPDDoc(a));
    EXPECT_EQ(std::string(m->Part(1)->Selection().format().get()), "2,5");
    EXPECT_EQ(f->List()->m_grid->GetNumberRows(), 2);
    // The data of a finished drag is refused.
    const IdMapDragData stale = IdMapDrag::Make(index, 2, 1);
    EXPECT_FALSE(f->List()->m_grid->OnDropIdMap(&stale, sizeof stale));

    // The preview's first part row dropped on row 1: a copy of it behind row 1.
    fptest::pumpWindows();
    ASSERT_EQ(f->Preview()->PartNodes().size(), 2u);
    drag.dropRow = 1;
    drag.result = wxDragNone;
    const int runs = drag.runs;
    pressAt(f->Preview(), rowOf(f->Preview()->PartNode(0)), false);
    EXPECT_EQ(drag.runs, runs + 1);
    EXPECT_TRUE(drag.live);
    EXPECT_EQ(drag.ids[L"Doc"], 0);
    EXPECT_EQ(drag.ids[L"Ord"], 0);
    EXPECT_TRUE(drag.listTookIds);
    EXPECT_EQ(drag.result, wxDragCopy);
    EXPECT_TRUE(tookFilesAgain());
    EXPECT_TRUE(fptest::waitForWindows([&] { return f->Preview()->PartNodes().size() == 3u; }));
    ASSERT_EQ(m->Count(), 3);
    EXPECT_EQ(std::string(m->Part(0)->Selection().format().get()), "1-7");
    EXPECT_EQ(std::string(m->Part(1)->Selection().format().get()), "2,5");
    EXPECT_EQ(std::string(m->Part(2)->Selection().format().get()), "1-7");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->Part(i)->Selected(), i == 2) << i;
    EXPECT_EQ(f->List()->m_grid->GetNumberRows(), 3);
    // A preview part released without a drop changes nothing.
    drag.dropRow = -1;
    pressAt(f->Preview(), rowOf(f->Preview()->PartNode(2)), false);
    fptest::pumpWindows();
    EXPECT_EQ(m->Count(), 3);
}

// The window's context menu goes by where it is asked: over a preview part the part's items,
// whose command reaches that part; over a document the tree added from a file the remove item,
// whose command takes the document out of the tree; elsewhere no menu. Moving the tree's sash
// rescales the tree's thumbnails with the width.
TEST_F(DAFrameTest, ContextMenuCommandsGoToTheViewUnderThePointAndTheSashScalesThumbnails) {
    AVDoc a = openView(src().a);
    ASSERT_NE(a, nullptr);
    DAFrame* f = open();
    DADocsView* tree = f->Docs();
    QVXProperties& texts = QVXProperties::Instance();
    auto clientOf = [&](QVXView* view, const GEVRect& r) {
        GEVPoint device;
        view->get_DC().PageToDevicePoint({r.x + r.width / 2, r.y + r.height / 2}, device);
        return f->ScreenToClient(view->ClientToScreen(wxPoint(int(device.x), int(device.y))));
    };
    // The preview's part row.
    ASSERT_EQ(f->Montage()->Count(), 1);
    ASSERT_EQ(f->Preview()->PartNodes().size(), 1u);
    QVXPopupMenu* menu = f->ContextMenuAt(clientOf(f->Preview(), rowOf(f->Preview()->PartNode(0))),
                                          MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->HasItem(texts.GetId("IDS_DLG_RESET")));
    EXPECT_TRUE(menu->HasItem(texts.GetId("IDS_DLG_INVERT_DOC")));
    EXPECT_FALSE(menu->HasItem(texts.GetId("IDS_DLG_REMOVE")));
    EXPECT_FALSE(f->Montage()->Part(0)->Inverse());
    f->OnMenuId(texts.GetId("IDS_DLG_INVERT_DOC"));
    EXPECT_TRUE(f->Montage()->Part(0)->Inverse());
    // A document added from a file: removable from the tree.
    ASSERT_TRUE(tree->AddFile(ListedAs::Document, src().g.wstring()));
    tree->UpdateLayout();
    fptest::pumpWindows();
    int index = -1;
    for (int i = 0; i < tree->Container()->Count(); ++i)
        if (tree->Container()->GetBaseName(i) == L"G.pdf" ||
            tree->Container()->GetPath(i) == src().g.wstring())
            index = i;
    ASSERT_GE(index, 0);
    GONode* nodeG = tree->Root()->FindByKindAndProps(L"DocNode", L"Doc", index, L"Doc", index);
    ASSERT_NE(nodeG, nullptr);
    tree->EnsureVisible(nodeG);
    fptest::pumpWindows();
    menu = f->ContextMenuAt(clientOf(tree, rowOf(nodeG)), MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->HasItem(texts.GetId("IDS_DLG_REMOVE")));
    EXPECT_TRUE(menu->HasItem(texts.GetId("IDS_DLG_OPENINACROBAT"))); // not open in the host
    EXPECT_FALSE(menu->HasItem(texts.GetId("IDS_DLG_RESET")));
    f->OnMenuId(texts.GetId("IDS_DLG_REMOVE"));
    EXPECT_EQ(tree->Root()->FindByKindAndProps(L"DocNode", L"Doc", index, L"Doc", index),
              nullptr);
    EXPECT_TRUE(f->Montage()->Part(0)->Inverse()); // the montage keeps its part
    // Over the list: no menu of the views.
    menu = f->ContextMenuAt(f->ScreenToClient(f->List()->GetScreenPosition() + wxPoint(5, 5)),
                            MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Menu().GetMenuItemCount(), 0u);

    // The sash: 150 pixels wider, larger thumbnails; back, smaller; wider again, the same.
    GONode* nodeA = nullptr;
    std::vector<GONode*> docs;
    tree->Root()->CollectByKind(docs, L"DocNode");
    for (GONode* n : docs)
        if (tree->Container()->GetPDDoc(n->Prop(L"Doc", -1)) == AVDocGetPDDoc(a))
            nodeA = n;
    ASSERT_NE(nodeA, nullptr);
    nodeA->expanded = true;
    tree->OnNodeToggled(nodeA);
    tree->UpdateLayout();
    fptest::pumpWindows();
    auto thumb = [&] {
        auto* first = dynamic_cast<GONodePage*>(
            tree->Root()->FindByKindAndProps(L"PageNode", L"Doc", nodeA->Prop(L"Doc"), L"Ord", 1));
        return first ? first->ThumbScale() : 0.0;
    };
    auto moveSashTo = [&](int pos) {
        wxSplitterEvent e(wxEVT_SPLITTER_SASH_POS_CHANGED, f->InnerSplitter());
        e.SetSashPosition(pos);
        f->InnerSplitter()->GetEventHandler()->ProcessEvent(e);
        f->InnerSplitter()->SetSashPosition(pos, true);
        fptest::pumpWindows();
    };
    moveSashTo(200);
    const double before = thumb();
    ASSERT_GT(before, 0);
    moveSashTo(350);
    const double wider = thumb();
    EXPECT_GT(wider, before * 1.2);
    moveSashTo(200);
    const double narrower = thumb();
    EXPECT_LT(narrower, wider / 1.2);
    // Within what a vertical scroll bar coming or going takes from the tree's width.
    EXPECT_NEAR(narrower, before, before * 0.1);
    moveSashTo(350);
    EXPECT_NEAR(thumb(), wider, wider * 0.02);
}

// After a sash move the documents tree's thumbnails fit its new width, narrower and back: in
// the window's image they end as far short of the tree's edge as before, at 96 and 144 dpi. The
// sash's notice comes while the tree has its old width, and a scale chosen there from that
// width and the move was not the one of the width the tree then took.
TEST_F(DAFrameTest, TheTreesThumbnailsFitItsWidthAfterTheSashMoves) {
    ASSERT_NE(openView(src().a), nullptr);
    DAFrame* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(fptest::showFirstDocumentsPages(f, f->Docs()));
    const char* dpi = std::getenv("FP_TEST_DPI");
    for (const int by : {-50, 50}) {
        SCOPED_TRACE(by);
        EXPECT_EQ(
            fptest::sashMoveThumbnailsFault(
                f, f->InnerSplitter(), f->Docs(), by,
                fptest::windowImageFile(std::string("da_tree_thumbnails_") + (dpi ? dpi : "96") +
                                        (by < 0 ? "_narrower" : "_back"))),
            "");
    }
    f->CloseFrame();
    fptest::pumpWindows();
    closeViews();
}

// With enough open documents that the tree shows its vertical scroll bar, each row's text is
// still drawn whole, in German at 144 dpi (and 96): the tree's width counts the bar's.
TEST_F(DAFrameTest, TheTreesRowsShowWholeBesideItsScrollBar) {
    std::optional<fptest::GermanTexts> texts;
    texts.emplace();
    for (int n = 0; n < 30; ++n) {
        const fs::path copy = dir_.path() / ("Teil_" + std::to_string(n) + ".pdf");
        fs::copy_file(src().a, copy, fs::copy_options::overwrite_existing);
        ASSERT_NE(openView(copy), nullptr);
    }
    DAFrame* f = open();
    ASSERT_NE(f, nullptr);
    f->Docs()->ScrollTo({0, 0}, QVXView::ScrollPoint::AtTopLeft);
    fptest::pumpWindows();
    GEVRect extent;
    f->Docs()->GetExtent(extent);
    EXPECT_GT(f->Docs()->get_DC().PageToDeviceLenY(extent.height), f->Docs()->GetClientSize().y);
    EXPECT_EQ(fptest::docsRowsFault(f, "da_tree_rows_bar_", true, 1), "");
    f->CloseFrame();
    fptest::pumpWindows();
    closeViews();
}

} // namespace
