// The assembly preview and its nodes in the in-process host (Xvfb) over A.pdf (7 pages, CropBox
// 290 x 390 pt) and R.pdf: page nodes per position with their labels, numbers, colours and
// register graphic; the context menu's items and commands on the montage; tool tips; the wrap
// rule; the rendered thumbnail against pdftoppm's rendering of the same page.
#include "tools/document_assembly/da_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <wx/frame.h>

#include "da_fixture.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/da_paper_table.h"
#include "tools/document_assembly/da_preview_nodes.h"
#include "view/cached_bitmap.h"
#include "view/gev_page_bitmap.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace fs = std::filesystem;

namespace {

struct Sink : GEVNotify {
    void Event(const std::wstring& text, int, int, int) override { messages.push_back(text); }
    std::vector<std::wstring> messages;
};

int idOf(const char* key) {
    return QVXProperties::Instance().GetId(key);
}

std::vector<GONodePagePart*> pagesOf(GONode* part) {
    std::vector<GONodePagePart*> out;
    for (GONode* c = part ? part->FirstChild() : nullptr; c; c = c->NextSibling())
        out.push_back(dynamic_cast<GONodePagePart*>(c));
    return out;
}

class DAPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ASSERT_TRUE(src().made);
        GONodePagePart::PreviewScale() = 0.15;
        montage_ = std::make_unique<DAMontage>(static_cast<PDDoc>(nullptr), FilePath());
        frame_ = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(900, 600));
        view_ = new DAPreView(frame_, &sink_, montage_.get());
        frame_->Show();
        fptest::pumpWindows();
    }
    void TearDown() override {
        if (frame_)
            frame_->Destroy();
        fptest::pumpWindows();
        montage_.reset();
    }
    static datest::Sources& src() {
        static datest::Sources sources;
        return sources;
    }
    DADocPart* add(const fs::path& file) {
        const int at = montage_->InsertFileAt(FilePath(file.c_str()), montage_->Count());
        return montage_->Part(at);
    }
    GONodeDocPart* node(int i) { return view_->PartNode(i); }
    // Right-clicks the node and returns the menu's command ids.
    std::vector<int> menuOf(GONode* n) {
        menu_ = std::make_unique<QVXPopupMenu>(view_);
        GEVRect r = n->RowRect();
        if (auto* page = dynamic_cast<GONodePagePart*>(n))
            r = page->GetPageRect();
        else
            r.x += n->Position().x, r.y += n->Position().y;
        point_ = {r.x + r.width * 0.5, r.y + r.height * 0.5};
        view_->OnContextMenu(point_, *menu_);
        std::vector<int> ids;
        for (wxMenuItem* item : menu_->Menu().GetMenuItems())
            ids.push_back(item->GetId());
        return ids;
    }
    bool command(GONode* n, const char* key, int offset = 0) {
        menuOf(n);
        return view_->OnMenuCommand(point_, idOf(key) + offset);
    }

    std::unique_ptr<DAMontage> montage_;
    wxFrame* frame_ = nullptr;
    DAPreView* view_ = nullptr;
    Sink sink_;
    std::unique_ptr<QVXPopupMenu> menu_;
    GEVPoint point_;
};

TEST_F(DAPreviewTest, PageNodesFollowThePositionsOfTheirPart) {
    DADocPart* a = add(src().a);
    ASSERT_NE(a, nullptr);
    a->SetBlankCount(5); // 7 pages + 5 blanks: 12 positions
    a->SetInsertCount(2);
    a->SetExpanded(true);
    DADocPart* reg = add(src().a);
    montage_->SetSeparator(1, DADocPart::kRegisterSheet);
    reg->SetExpanded(false);
    view_->Build(L"DADocs");
    ASSERT_EQ(view_->PartNodes().size(), 2u);

    // Expanded: 14 nodes labelled 1/12 to 14/12; only the 12 output pages get numbers.
    const auto pages = pagesOf(node(0));
    ASSERT_EQ(pages.size(), 14u);
    for (int i = 0; i < 14; ++i) {
        // Insert sheets continue the count but show no position label.
        EXPECT_EQ(pages[i]->LabelText(), std::to_wstring(i + 1) + L"/12") << i;
        EXPECT_EQ(pages[i]->Label() != nullptr, i < 12) << i;
        EXPECT_EQ(pages[i]->NumberLabel() != nullptr, i < 12) << i;
        EXPECT_EQ(pages[i]->selectable, i < 12) << i;
    }
    EXPECT_EQ(node(0)->Label()->GetBounds().width > 0, true);
    // Blank pages are numbered on red, source pages on black.
    EXPECT_EQ(pages[0]->NumberColour(), (GEVColor{0, 0, 0, 120}));
    EXPECT_EQ(pages[8]->NumberColour(), (GEVColor{255, 0, 0, 120}));
    // The page rectangle is the CropBox in inches at the preview scale.
    EXPECT_NEAR(pages[0]->PageRect().width, 290.0 / 72 * 0.15, 1e-9);
    EXPECT_NEAR(pages[0]->PageRect().height, 390.0 / 72 * 0.15, 1e-9);
    EXPECT_NEAR(pages[0]->RenderScale(), 250.0 / 290.0, 1e-9);

    // Collapsed with a register sheet: the sheet and one page labelled 1/1.
    auto collapsed = pagesOf(node(1));
    ASSERT_EQ(collapsed.size(), 2u);
    GONodePagePart* sheet = collapsed[0];
    EXPECT_FALSE(sheet->selectable);
    EXPECT_EQ(sheet->NumberLabel(), nullptr);
    EXPECT_EQ(sheet->Label(), nullptr);
    ASSERT_NE(sheet->Register(), nullptr);
    EXPECT_EQ(collapsed[1]->LabelText(), L"1/1");
    // Expanding builds every position: 1/8 to 8/8 (7 pages padded to even).
    node(1)->ToggleExpanded(view_->Context());
    view_->OnNodeToggled(node(1));
    EXPECT_TRUE(reg->Expanded());
    collapsed = pagesOf(node(1));
    ASSERT_EQ(collapsed.size(), 9u);
    EXPECT_EQ(collapsed[8]->LabelText(), L"8/8");
    EXPECT_EQ(collapsed[8]->NumberColour(), (GEVColor{0, 255, 0, 120})); // the filler
    // The second part's pages continue the numbering behind the first's 12 (and its inserts).
    const std::wstring third = collapsed[3]->NumberLabel()->Text();
    EXPECT_EQ(third, std::to_wstring(3 + reg->FirstOutputPage()));
    reg->SetFirstOutputPage(10);
    node(1)->UpdatePageNumbers(view_->Context());
    EXPECT_EQ(pagesOf(node(1))[3]->NumberLabel()->Text(), L"13");

    // Colours: exactly white has no overlay, a trace of grey has one at alpha 125.
    montage_->Papers().SetColour(4, 1.0, 1.0, 1.0);
    montage_->Papers().SetColour(5, 1.0, 1.0, 0.999);
    a->SetPaper(0, 4);
    a->SetPaper(1, 5);
    node(0)->UpdatePaperColours(view_->Context());
    EXPECT_EQ(pages[0]->Overlay(), nullptr);
    ASSERT_NE(pages[1]->Overlay(), nullptr);
    GEVColor c;
    ASSERT_TRUE(pages[1]->PaperOverlayColour(c));
    EXPECT_EQ(c, (GEVColor{255, 255, 255, 125}));
}

TEST_F(DAPreviewTest, TheRegisterSheetAndTurnedPages) {
    DADocPart* r = add(src().r);
    ASSERT_NE(r, nullptr);
    montage_->SetSeparator(0, DADocPart::kRegisterSheet);
    r->SetExpanded(true);
    view_->Build(L"DADocs");
    auto pages = pagesOf(node(0));
    ASSERT_GE(pages.size(), 2u);
    const GORect* paper = pages[0]->Paper();
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(pages[0]->Register(), nullptr);
    EXPECT_EQ(pages[0]->LabelText(), L"");
    // The page's own /Rotate 90 stands the 200 x 300 box on its side; a further quarter turn
    // of the position swaps the rectangle back.
    const GEVRect before = pages[1]->PageRect();
    r->RotatePage(0, 90);
    view_->Rebuild();
    pages = pagesOf(node(0));
    EXPECT_NEAR(pages[1]->PageRect().width, before.height, 1e-9);
    EXPECT_NEAR(pages[1]->PageRect().height, before.width, 1e-9);
    // The page's own quarter turn and the extra one: a half turn of the bitmap.
    EXPECT_EQ(r->GetRotation(0), 180);
    double m[6];
    pages[1]->BitmapMatrix(m);
    EXPECT_NEAR(m[0], -pages[1]->RenderScale(), 1e-9);
    EXPECT_NEAR(m[3], -pages[1]->RenderScale(), 1e-9);
    EXPECT_NEAR(m[1], 0, 1e-9);
}

TEST_F(DAPreviewTest, MenusOfPartsAndPages) {
    DADocPart* a = add(src().a);
    a->SetBlankCount(1);
    a->SetExpanded(true);
    view_->Build(L"DADocs");
    const auto pages = pagesOf(node(0));
    ASSERT_EQ(pages.size(), 8u); // 7 pages and a blank
    auto has = [](const std::vector<int>& ids, const char* key, int offset = 0) {
        return std::find(ids.begin(), ids.end(), idOf(key) + offset) != ids.end();
    };
    const auto first = menuOf(pages[0]);
    EXPECT_TRUE(has(first, "IDS_M_Select"));
    EXPECT_TRUE(has(first, "IDS_DLG_REMOVE"));
    EXPECT_FALSE(has(first, "IDS_STAT_SPLIT")); // the source's first page
    EXPECT_TRUE(has(first, "IDS_STAT_ROTA", 2));
    EXPECT_TRUE(has(first, "IDS_STAT_PAPER"));
    EXPECT_FALSE(has(first, "IDS_GeoEmptyPageAfter"));
    // The paper sub-menu holds the twelve papers by number and name.
    wxMenuItem* sub = menu_->Menu().FindItem(idOf("IDS_STAT_PAPER"));
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->GetSubMenu(), nullptr);
    EXPECT_EQ(sub->GetSubMenu()->GetMenuItemCount(), 12u);
    EXPECT_TRUE(menu_->HasItem(idOf("IDS_STAT_TYPE") + 11));
    const auto last = menuOf(pages[6]);
    EXPECT_TRUE(has(last, "IDS_STAT_SPLIT"));
    EXPECT_TRUE(has(last, "IDS_GeoEmptyPageAfter"));
    const auto blank = menuOf(pages[7]);
    EXPECT_FALSE(has(blank, "IDS_M_Select"));
    EXPECT_TRUE(has(blank, "IDS_DLG_REMOVE"));
    const auto part = menuOf(node(0));
    EXPECT_TRUE(has(part, "IDS_DLG_RESET"));
    EXPECT_TRUE(has(part, "IDS_DLG_INVERT_DOC"));
    EXPECT_TRUE(has(part, "IDS_STAT_ROTA", 1));
    // The command ids stay apart from each other's and the blank-page command's.
    EXPECT_NE(idOf("IDS_STAT_ROTA") + 1, idOf("IDS_GeoEmptyPageAfter"));
    EXPECT_NE(idOf("IDS_STAT_ROTA") + 2, idOf("IDS_GeoEmptyPageAfter"));
    // Two pages selected: no split.
    pages[3]->selected = true;
    pages[4]->selected = true;
    menuOf(pages[4]);
    EXPECT_FALSE(menu_->HasItem(idOf("IDS_STAT_SPLIT")));
}

TEST_F(DAPreviewTest, CommandsEditTheMontageAndRebuild) {
    DADocPart* a = add(src().a);
    DADocPart* b = add(src().a);
    a->SetExpanded(true);
    b->SetExpanded(true);
    // New parts come selected; the clicks here choose the targets.
    a->SetSelected(false);
    b->SetSelected(false);
    view_->Build(L"DADocs");
    // Select on two pages of one part and one of another keeps exactly those pages.
    pagesOf(node(0))[1]->selected = true;
    pagesOf(node(0))[3]->selected = true;
    pagesOf(node(1))[5]->selected = true;
    menu_ = std::make_unique<QVXPopupMenu>(view_);
    ASSERT_TRUE(view_->OnMenuCommand({0, 0}, idOf("IDS_M_Select")));
    EXPECT_EQ(a->SelectedCount(), 2);
    EXPECT_EQ(a->GetSourcePage(0), 1);
    EXPECT_EQ(a->GetSourcePage(1), 3);
    EXPECT_EQ(b->SelectedCount(), 1);
    EXPECT_EQ(b->GetSourcePage(0), 5);
    EXPECT_EQ(sink_.messages.back(), L"UpdateList");

    // Reset brings all pages back; Remove on one drops it.
    ASSERT_TRUE(command(node(0), "IDS_DLG_RESET"));
    EXPECT_EQ(a->SelectedCount(), 7);
    ASSERT_TRUE(command(pagesOf(node(0))[2], "IDS_DLG_REMOVE"));
    EXPECT_EQ(a->SelectedCount(), 6);
    EXPECT_EQ(a->GetSourcePage(2), 3);

    // Remove on the separator sheet and on an insert sheet.
    montage_->SetSeparator(1, DADocPart::kInsertSheet);
    b->SetInsertCount(2);
    view_->Rebuild();
    ASSERT_TRUE(command(pagesOf(node(1))[0], "IDS_DLG_REMOVE"));
    EXPECT_EQ(b->SeparatorKind(), DADocPart::kNoSeparator);
    EXPECT_EQ(b->InsertCount(), 2);
    auto bPages = pagesOf(node(1));
    ASSERT_EQ(bPages.size(), 2u + 2u); // one page padded to two, two inserts
    ASSERT_TRUE(command(bPages.back(), "IDS_DLG_REMOVE"));
    EXPECT_EQ(b->InsertCount(), 1);
    // Blank page behind the last selected page, then removed again.
    ASSERT_TRUE(command(pagesOf(node(1))[0], "IDS_GeoEmptyPageAfter"));
    EXPECT_EQ(b->BlankCount(), 1);
    ASSERT_TRUE(command(pagesOf(node(1))[1], "IDS_DLG_REMOVE"));
    EXPECT_EQ(b->BlankCount(), 0);

    // Split at the third position of the first part.
    ASSERT_TRUE(command(pagesOf(node(0))[2], "IDS_STAT_SPLIT"));
    ASSERT_EQ(montage_->Count(), 3);
    EXPECT_EQ(montage_->Part(0)->SelectedCount(), 2);
    EXPECT_EQ(montage_->Part(1)->SelectedCount(), 4);
    EXPECT_EQ(view_->PartNodes().size(), 3u);

    // Rotating a part by 180 twice brings every position back.
    ASSERT_TRUE(command(node(2), "IDS_STAT_ROTA", 1));
    EXPECT_EQ(montage_->Part(2)->GetRotation(0), 180);
    ASSERT_TRUE(command(node(2), "IDS_STAT_ROTA", 1));
    EXPECT_EQ(montage_->Part(2)->GetRotation(0), 0);
    ASSERT_TRUE(command(pagesOf(node(2))[0], "IDS_STAT_ROTA", 0));
    EXPECT_EQ(montage_->Part(2)->GetRotation(0), 90);
    // Invert toggles the order; the arrow follows.
    ASSERT_TRUE(command(node(0), "IDS_DLG_INVERT_DOC"));
    EXPECT_TRUE(montage_->Part(0)->Inverse());
    EXPECT_TRUE(node(0)->ArrowIsPrev());
}

TEST_F(DAPreviewTest, PapersRecolourInPlaceAndTipsNameThem) {
    DADocPart* a = add(src().a);
    a->SetExpanded(true);
    montage_->Papers().SetName(2, L"glossy coated");
    montage_->Papers().SetColour(2, 0.5, 0.8, 1.0);
    view_->Build(L"DADocs");
    GONode* before = pagesOf(node(0))[1];
    // The same colour (Standard and Custom are both white): no repaint, no rebuild.
    ASSERT_TRUE(command(before, "IDS_STAT_TYPE", 8));
    EXPECT_EQ(a->GetPaper(1), 8);
    EXPECT_EQ(pagesOf(node(0))[1], before);
    EXPECT_EQ(pagesOf(node(0))[1]->Overlay(), nullptr);
    // Another colour on a page: recoloured in place, still no rebuild.
    ASSERT_TRUE(command(before, "IDS_STAT_TYPE", 2));
    EXPECT_EQ(a->GetPaper(1), 2);
    EXPECT_EQ(pagesOf(node(0))[1], before);
    ASSERT_NE(pagesOf(node(0))[1]->Overlay(), nullptr);
    // The tip of that page, turned by 90.
    ASSERT_TRUE(command(before, "IDS_STAT_ROTA", 0));
    const std::wstring rota = QVXProperties::Instance().GetString("IDS_STAT_ROTA");
    EXPECT_EQ(view_->PageTipText(pagesOf(node(0))[1]),
              L"3 - glossy coated - " + rota + L": +90\u00b0");
    view_->OnMouseMove(*view_, {pagesOf(node(0))[1]->GetPageRect().x + 0.01,
                               pagesOf(node(0))[1]->GetPageRect().y + 0.01}, 0);
    EXPECT_EQ(view_->LastTip(), L"3 - glossy coated - " + rota + L": +90\u00b0");
    // A register sheet's paper is that of every register sheet.
    add(src().a);
    montage_->SetSeparator(0, DADocPart::kRegisterSheet);
    montage_->SetSeparator(1, DADocPart::kRegisterSheet);
    montage_->Part(1)->SetExpanded(true);
    view_->Rebuild();
    ASSERT_TRUE(command(pagesOf(node(0))[0], "IDS_STAT_TYPE", 2));
    EXPECT_EQ(montage_->Part(0)->SeparatorPaper(), 2);
    EXPECT_EQ(montage_->Part(1)->SeparatorPaper(), 2);
}

TEST_F(DAPreviewTest, ButtonDownMirrorsTheSelectionAndRowsWrapAtTheLimit) {
    DADocPart* a = add(src().a);
    add(src().a);
    a->SetExpanded(true);
    view_->Build(L"DADocs");
    view_->FitPagesToWidth(0);
    GONode* page = pagesOf(node(1)).empty() ? nullptr : pagesOf(node(1))[0];
    ASSERT_NE(page, nullptr);
    const GEVRect r = static_cast<GONodePagePart*>(page)->GetPageRect();
    sink_.messages.clear();
    view_->OnButtonDown(*view_, {r.x + r.width * 0.5, r.y + r.height * 0.5}, 0);
    EXPECT_FALSE(montage_->Part(0)->Selected());
    EXPECT_TRUE(montage_->Part(1)->Selected());
    ASSERT_GE(sink_.messages.size(), 2u);
    EXPECT_EQ(sink_.messages.front(), L"DAPreViewButtDown");
    EXPECT_EQ(sink_.messages.back(), L"UpdateListSelection");

    // The list's selection comes back into the tree.
    montage_->Part(0)->SetSelected(true);
    montage_->Part(0)->SetExpanded(false);
    view_->Rebuild();
    view_->SelectMarkedParts();
    EXPECT_TRUE(node(0)->selected);
    EXPECT_TRUE(node(0)->expanded);

    // Every page ends before the wrap limit or opens a row; the last page of a part ends its
    // row, so the next part starts below.
    const double limit = view_->WrapLimitFor(0);
    const auto pages = pagesOf(node(0));
    for (GONodePagePart* p : pages) {
        EXPECT_DOUBLE_EQ(p->WrapLimit(), limit);
        EXPECT_TRUE(p->Position().x + p->RowRect().width <= limit || p->Position().x == 0.6)
            << p->Position().x;
    }
    const GONodePagePart* lastPage = pages.back();
    EXPECT_GT(node(1)->Position().y, lastPage->Position().y + lastPage->RowRect().height);
    // Narrower window: more rows.
    const double rows = pages.back()->Position().y;
    frame_->SetSize(wxSize(400, 600));
    fptest::pumpWindows();
    view_->FitPagesToWidth(0);
    EXPECT_GT(pagesOf(node(0)).back()->Position().y, rows);
}

TEST_F(DAPreviewTest, ThumbnailsAreTheSourcePagesAsPdftoppmRendersThem) {
    DADocPart* a = add(src().a);
    a->SetExpanded(true);
    view_->Build(L"DADocs");
    view_->FitPagesToWidth(0);
    GONodePagePart* page = pagesOf(node(0))[2];
    // The first paint asks for the render, the next one draws it.
    const auto image = [&] {
        view_->Refresh();
        view_->Update();
        fptest::pumpWindows();
    };
    double m[6];
    page->BitmapMatrix(m);
    const BmpTransform t{m[0], m[1], m[2], m[3], m[4], m[5]};
    CachedBmpEntry entry;
    for (int i = 0; i < 20 && CachedBitmap::Instance()->FindCachedBmp(entry, a->Doc(), 3, t) != 2;
         ++i)
        image();
    ASSERT_EQ(CachedBitmap::Instance()->FindCachedBmp(entry, a->Doc(), 3, t), 2);
    auto* bitmap = dynamic_cast<GEVPageBitmap*>(entry.bitmap);
    ASSERT_NE(bitmap, nullptr);
    const int w = bitmap->width(), h = bitmap->height();
    EXPECT_NEAR(w, 250, 1);
    std::vector<uint8_t> gray(static_cast<size_t>(w) * h);
    ASSERT_TRUE(bitmap->bitmap().GetGrayPixels(gray.data()));

    // pdftoppm at the same size of the page's CropBox.
    fptest::TempDir dir;
    const fs::path stem = dir / "p3";
    const auto run = fptest::runProgram({"pdftoppm", "-gray", "-f", "3", "-l", "3", "-singlefile",
                                         "-scale-to-x", std::to_string(w), "-scale-to-y",
                                         std::to_string(h), src().a.string(), stem.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    std::ifstream in(stem.string() + ".pgm", std::ios::binary);
    std::string magic;
    int pw = 0, ph = 0, max = 0;
    in >> magic >> pw >> ph >> max;
    in.get();
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    std::vector<uint8_t> ref(static_cast<size_t>(w) * h);
    in.read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size()));
    // Rows of the bitmap run either way up; the better match counts. The page is mostly white,
    // so the dark pixels of the text are compared: antialiasing may move a few of them.
    int dark = 0;
    for (uint8_t v : ref)
        dark += v < 128;
    ASSERT_GT(dark, 50);
    auto mismatches = [&](bool flip) {
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int yy = flip ? h - 1 - y : y;
                count += (gray[size_t(yy) * w + x] < 128) != (ref[size_t(y) * w + x] < 128);
            }
        return count;
    };
    const int best = std::min(mismatches(false), mismatches(true));
    EXPECT_LT(best, dark / 4) << "dark " << dark;
}

} // namespace
