// The document list panel in a frame of its own in the in-process host (Xvfb): the window
// check of the panel and of the paper dialog (default size, texts a third longer), the layout's
// controls and tab order as a table, the grid's columns and their preferences, cell edits,
// menu commands, moves, keys, drops, document sets, papers, and Create from the panel against
// the headless assembly of the same montage.
#include "tools/document_assembly/da_pnl_list.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <regex>

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "base/preferences.h"
#include "da_fixture.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_grid.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/dlg_papers.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/id_map_drag.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "view/gev_event_handler.h"

namespace fs = std::filesystem;

namespace {

struct Recorder : GEVNotify {
    void Event(const std::wstring& text, int a, int, int) override {
        events.push_back(wxString(text).ToStdString() + "(" + std::to_string(a) + ")");
    }
    std::vector<std::string> events;
    bool has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

FilePath pathOf(const fs::path& p) {
    return FilePath(p.c_str());
}

// A frame that holds the panel over a montage.
struct PanelFrame {
    PanelFrame(DAMontage* montage, Recorder* recorder) {
        frame =
            new wxFrame(nullptr, wxID_ANY, "Document list", wxDefaultPosition, wxSize(1000, 420));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel = new DAPnlList(frame, recorder, montage);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The list pane of the window is at least as large as the panel asks.
        sizer->SetSizeHints(frame);
        const wxSize least = frame->GetSize();
        frame->SetSize(std::max(least.x, 1000), std::max(least.y, 420));
    }
    wxFrame* frame = nullptr;
    DAPnlList* panel = nullptr;
};

class DAPnlListTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ASSERT_TRUE(src().made);
        // Column preferences of earlier tests do not reach this one.
        PREFString visible, widths;
        visible.Init(L"DAColVisible", Preferences::Instance());
        visible.Set(L"1 1 1 1 1 1 1 1 0 1 1 0");
        widths.Init(L"DAColWid", Preferences::Instance());
        widths.Set(L"0 0 0 0 0 0 0 0 0 0 0 0");
    }
    void TearDown() override {
        DialogWxFile::SetAnswerSeam(nullptr);
        DlgPapers::SetColourSeam(nullptr);
        if (shown_)
            shown_->Destroy();
        // The assembled documents the tests showed.
        std::vector<AVDoc> docs;
        static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
            static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
            return true;
        });
        AVAppEnumDocs(proc, &docs);
        for (AVDoc d : docs)
            AVDocClose(d, true);
        fptest::pumpWindows();
    }
    static datest::Sources& src() {
        static datest::Sources sources;
        return sources;
    }
    void fill(DAMontage& m, int copies = 1) {
        for (int i = 0; i < copies; ++i) {
            m.InsertFile(pathOf(src().a), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
            m.InsertFile(pathOf(src().r), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
            m.InsertFile(pathOf(src().g), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
        }
    }
    DAPnlList* show(DAMontage& m) {
        PanelFrame pf(&m, &recorder_);
        shown_ = pf.frame;
        EXPECT_TRUE(fptest::showAndSettle(pf.frame));
        pf.panel->Init();
        fptest::pumpWindows();
        return pf.panel;
    }
    void selectOnly(DAMontage& m, std::initializer_list<int> rows, DAPnlList* p) {
        for (int i = 0; i < m.Count(); ++i)
            m.Part(i)->SetSelected(std::find(rows.begin(), rows.end(), i) != rows.end());
        p->ShowSelection();
    }
    Recorder recorder_;
    wxFrame* shown_ = nullptr;
    fptest::TempDir dir_;
    // The test's own user data, in force from before SetUp to after TearDown.
    datest::OwnUserData user_;
};

TEST_F(DAPnlListTest, ThePanelShowsEveryControlAtItsDefaultSizeAlsoWithLongerTexts) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    fptest::WindowCheck check;
    check.name = "da_pnl_list";
    check.headings = true;
    check.cellTexts = true;
    check.mayDrawNothing = {"listCtrl"};
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            PanelFrame pf(&m, &recorder_);
            pf.panel->Init();
            return pf.frame;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST_F(DAPnlListTest, TheLayoutsControlsAndTabOrderAsATable) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    DAPnlList* p = show(m);
    struct Row {
        const char* cls;
        int id;
        const char* name;
        const char* key; // label key, or "" for none checked
        const char* more;
    };
    const Row rows[] = {
        {"DAGrid", -1, "grid", "", ""},
        {"KVUITextPathCtrl", 1600, "text", "", ""},
        {"wxButton", 1601, "button", "", ""},
        {"wxBitmapButton", 1602, "button", "", ""},
        {"wxBitmapButton", 1603, "button", "", ""},
        {"wxBitmapButton", 1604, "button", "", ""},
        {"wxBitmapButton", 1605, "button", "", ""},
        {"wxChoice", 1606, "choice", "", ""},
        {"wxButton", 1607, "button", "IDS_BUTT_DELETE", ""},
        {"wxButton", 1608, "button", "IDS_BUTT_ADD_PT", ""},
        {"wxStaticText", -1, "staticText", "IDS_DLG_IP_LAYOUTLABEL", ""},
        {"wxBitmapButton", 1609, "button", "", ""},
        {"wxBitmapButton", 1610, "button", "", ""},
        {"wxStaticText", -1, "staticText", "IDS_STAT_PREVIEWIMAGE", ""},
        {"wxChoice", 1611, "choice", "", ""},
        {"wxStaticText", -1, "staticText", "IDS_STAT_TEMPLATE", ""},
        {"wxChoice", 1612, "choice", "", ""},
        {"wxButton", 1613, "button", "IDS_BUTT_SAVE_PT", ""},
        {"wxButton", 1614, "button", "IDS_BUTT_REMOVE", ""},
        {"wxButton", 1615, "button", "IDS_DLG_PAPER", "..."},
        {"wxButton", 1616, "button", "IDS_BUTT_CREATE", "..."},
        {"wxListCtrl", -1, "listCtrl", "", ""},
    };
    QVXDlgUtil texts;
    const wxWindowList& children = p->GetChildren();
    ASSERT_EQ(children.size(), std::size(rows));
    size_t i = 0;
    for (wxWindow* w : children) {
        const Row& r = rows[i++];
        EXPECT_TRUE(w->GetClassInfo()->IsKindOf(wxClassInfo::FindClass(r.cls)) ||
                    std::string(r.cls) == "DAGrid" || std::string(r.cls) == "KVUITextPathCtrl")
            << i << " " << r.cls;
        if (r.id > 0)
            EXPECT_EQ(w->GetId(), r.id) << i;
        EXPECT_EQ(w->GetName(), r.name) << i;
        if (*r.key)
            EXPECT_EQ(w->GetLabel(), texts.GetText(r.key) + r.more) << i;
    }
    EXPECT_NE(dynamic_cast<DAGrid*>(p->m_grid), nullptr);
    EXPECT_EQ(p->m_choicePreview->GetCount(), 3u);
    EXPECT_EQ(p->m_choiceUnit->GetCount(), 4u);
    // Nothing listed: only add is enabled among the part commands.
    EXPECT_TRUE(p->m_buttonAdd->IsEnabled());
    EXPECT_FALSE(p->m_buttonDelete->IsEnabled());
    EXPECT_FALSE(p->m_buttonCreate->IsEnabled());
    EXPECT_FALSE(p->m_buttonSaveSet->IsEnabled());
}

TEST_F(DAPnlListTest, ColumnsFollowTheirPreferencesAndTheLayout) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    {
        PREFString visible, widths;
        visible.Init(L"DAColVisible", Preferences::Instance());
        visible.Set(L"0 0 0 0 0 0 0 0 0 0 0 0");
        widths.Init(L"DAColWid", Preferences::Instance());
        widths.Set(L"19 20 0 0 0 0 0 0 0 0 0 0");
    }
    DAPnlList* p = show(m);
    // All zeros hide only 8 and 11; widths below 20 take the defaults.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(p->ColumnShown(c), c != 8 && c != 11) << c;
    EXPECT_EQ(p->m_grid->GetNumberCols(), 11);
    EXPECT_EQ(p->ColumnWidth(0), 300);
    EXPECT_EQ(p->ColumnWidth(1), 20);
    QVXDlgUtil texts;
    const char* const labels[] = {"IDS_DLG_FILENAME",   "IDS_STAT_PAGES",     "IDS_STAT_FORMAT",
                                  "IDS_STAT_SELECTION", "IDS_STAT_REGION",    "IDS_STAT_TWOSIDED",
                                  "IDS_STAT_EVENNUM",   "IDS_STAT_SEPASHEET", "IDS_STAT_EMPTYPAGES",
                                  "IDS_MN_INSERT1"};
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(p->m_grid->GetColLabelValue(g), texts.GetText(labels[g])) << g;
    EXPECT_EQ(p->m_grid->GetColLabelValue(10), "");
    // One-sided layout drops the two-sided column: 9 is then grid column 7 and back.
    p->SwitchLayout();
    EXPECT_FALSE(p->ColumnShown(5));
    EXPECT_EQ(p->GridColumn(9), 7);
    EXPECT_EQ(p->LogicalColumn(7), 9);
    EXPECT_EQ(p->m_grid->GetColLabelValue(p->GridColumn(9)), texts.GetText("IDS_STAT_EMPTYPAGES"));
    p->SwitchLayout();
    EXPECT_TRUE(p->ColumnShown(5));
    // The column-label menu shows the register text at least as wide as its label.
    p->OnMenuCommand(60);
    EXPECT_TRUE(p->ColumnShown(8));
    EXPECT_EQ(p->m_grid->GetColLabelValue(p->GridColumn(8)), texts.GetText("IDS_STAT_SEPATEXT"));
    EXPECT_GE(p->m_grid->GetColSize(p->GridColumn(8)), 30);
    p->OnMenuCommand(61);
    EXPECT_TRUE(p->ColumnShown(11));
    EXPECT_EQ(p->m_grid->GetNumberCols(), 13);
    p->OnClose();
    PREFString visible;
    ASSERT_TRUE(visible.Init(L"DAColVisible", Preferences::Instance()));
    EXPECT_EQ(visible.Get(), L"1 1 1 1 1 1 1 1 1 1 1 1");
}

TEST_F(DAPnlListTest, RowsShowThePartsAndCellEditsChangeThemAsATable) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    DAPnlList* p = show(m);
    wxGrid* g = p->m_grid;
    ASSERT_EQ(g->GetNumberRows(), 3);
    EXPECT_EQ(g->GetCellValue(0, 0), "A.pdf");
    EXPECT_EQ(g->GetCellValue(0, 1), "7");
    EXPECT_EQ(g->GetCellValue(0, 2), "99 x 134 mm");
    EXPECT_EQ(g->GetCellValue(0, 4), "1-7");
    EXPECT_TRUE(g->IsReadOnly(1, p->GridColumn(3)));
    EXPECT_EQ(g->GetCellBackgroundColour(1, 1), wxColour(215, 215, 230));

    struct Edit {
        int row;
        int logical;
        const char* text;
        std::function<bool(DADocPart&)> holds;
        const char* event;
    };
    const Edit edits[] = {
        {0, 4, "2-4,6", [](DADocPart& d) { return d.SelectedCount() == 4; }, "ContentDidChange(0)"},
        {0, 9, "250", [](DADocPart& d) { return d.BlankCount() == 100; }, "ContentDidChange(0)"},
        {0, 9, "-3", [](DADocPart& d) { return d.BlankCount() == 0; }, "ContentDidChange(0)"},
        {0, 9, "", [](DADocPart& d) { return d.BlankCount() == 0; }, "ContentDidChange(0)"},
        {2, 10, "2", [](DADocPart& d) { return d.InsertCount() == 2; }, "ContentDidChange(2)"},
    };
    for (const Edit& e : edits) {
        recorder_.events.clear();
        const int col = p->GridColumn(e.logical);
        g->SetCellValue(e.row, col, e.text);
        wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_CHANGED, g, e.row, col);
        g->GetEventHandler()->ProcessEvent(ev);
        EXPECT_TRUE(e.holds(*m.Part(e.row))) << e.text;
        EXPECT_TRUE(recorder_.has(e.event)) << e.text;
    }
    EXPECT_EQ(g->GetCellValue(0, p->GridColumn(4)), "2-4,6");
    // Choice cells apply the chosen entry at once.
    struct Pick {
        int row;
        int logical;
        wxString text;
        std::function<bool(DADocPart&)> holds;
        const char* event;
    };
    const Pick picks[] = {
        {0, 3, p->SelectionText(1),
         [](DADocPart& d) { return d.Selection().mode() == PageRange::kEvenPages; },
         "ContentDidChange(0)"},
        {0, 5, p->NoText(), [](DADocPart& d) { return d.OneSided(); }, "ContentDidChange(0)"},
        {0, 6, p->NoText(), [](DADocPart& d) { return !d.PadToEven(); }, "ContentDidChange(0)"},
        {2, 7, p->SeparatorText(2),
         [](DADocPart& d) { return d.SeparatorKind() == DADocPart::kRegisterSheet; }, "Refresh(2)"},
    };
    for (const Pick& e : picks) {
        recorder_.events.clear();
        g->SetGridCursor(e.row, p->GridColumn(e.logical));
        wxCommandEvent ev(wxEVT_COMBOBOX, wxID_ANY);
        ev.SetString(e.text);
        p->GetEventHandler()->ProcessEvent(ev);
        EXPECT_TRUE(e.holds(*m.Part(e.row))) << e.text;
        EXPECT_TRUE(recorder_.has(e.event)) << e.text;
    }
    // A paper of another colour for a part.
    p->ShowOptionalColumn(11, true);
    recorder_.events.clear();
    EXPECT_TRUE(p->ApplyCellValue(1, p->GridColumn(11), p->PaperText(4)));
    EXPECT_EQ(m.Part(1)->PartPaper(), 4);
    EXPECT_TRUE(recorder_.has("PaperDidChange(1)"));
    p->FillGrid(1);
    EXPECT_EQ(g->GetCellValue(1, p->GridColumn(11)), p->PaperText(4));
}

TEST_F(DAPnlListTest, MenusMovesKeysAndSelectionClicks) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m, 2);
    m.RemovePart(5);
    ASSERT_EQ(m.Count(), 5);
    std::vector<DADocPart*> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(m.Part(i));
    DAPnlList* p = show(m);
    selectOnly(m, {0, 2}, p);
    EXPECT_FALSE(p->m_buttonUp->IsEnabled());
    EXPECT_FALSE(p->m_buttonTop->IsEnabled());
    p->MoveSelected(1603);
    EXPECT_EQ(m.Part(0), order[0]);
    EXPECT_EQ(m.Part(1), order[2]);
    selectOnly(m, {1, 3}, p);
    // Parts now 0, 2, 1, 3, 4 by their first places; move 1 and 3 to the bottom.
    std::vector<DADocPart*> now;
    for (int i = 0; i < 5; ++i)
        now.push_back(m.Part(i));
    p->MoveSelected(1605);
    const std::vector<DADocPart*> want = {now[0], now[2], now[4], now[1], now[3]};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.Part(i), want[i]) << i;

    // The page-selection menu: both the selection and the page-list cells follow.
    selectOnly(m, {0}, p);
    p->OnMenuCommand(20);
    EXPECT_EQ(m.Part(0)->Selection().mode(), PageRange::kEvenPages);
    EXPECT_EQ(p->m_grid->GetCellValue(0, p->GridColumn(3)), p->SelectionText(1));
    p->OnMenuCommand(24); // two blank pages
    EXPECT_EQ(m.Part(0)->BlankCount(), 2);
    EXPECT_EQ(p->m_grid->GetCellValue(0, p->GridColumn(9)), "2");
    EXPECT_TRUE(recorder_.has("Refresh(0)"));
    p->OnMenuCommand(10);
    EXPECT_EQ(m.Count(), 6);

    // Keys: Down selects only the row after the last selected one.
    selectOnly(m, {1, 2}, p);
    fptest::sendKey(p->m_grid, WXK_DOWN);
    EXPECT_EQ(p->SelectedRows(), std::vector<int>{3});
    fptest::sendKey(p->m_grid, WXK_UP);
    EXPECT_EQ(p->SelectedRows(), std::vector<int>{2});
    // Shift-click from an anchor beyond the rows selects from row 0.
    selectOnly(m, {}, p);
    p->SetAnchorToLastSelected();
    EXPECT_EQ(p->AnchorRow(), -1);
    EXPECT_TRUE(p->SelectByClick(3, ControlKey::Up, ShiftKey::Held));
    EXPECT_EQ(p->SelectedRows(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(p->SelectByClick(5, ControlKey::Up, ShiftKey::Up));
    EXPECT_EQ(p->SelectedRows(), std::vector<int>{5});
    EXPECT_TRUE(recorder_.has("SelectInView(0)"));
    // Deleting empties the selection.
    p->DeleteSelectedParts();
    EXPECT_EQ(m.Count(), 5);
    EXPECT_TRUE(p->SelectedRows().empty());
}

TEST_F(DAPnlListTest, DroppedFilesKeepTheirOrderAndAFailedOneIsReported) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    m.InsertFile(pathOf(src().brochure), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
    m.InsertFile(pathOf(src().small), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
    DAPnlList* p = show(m);
    std::ofstream(dir_ / "bad.pdf") << "%PDF-1.4 nothing\n";
    const wxRect row2 = p->m_grid->CellToRect(2, 0);
    wxArrayString files;
    files.Add(wxString::FromUTF8(src().a.string()));
    files.Add(wxString::FromUTF8((dir_ / "bad.pdf").string()));
    files.Add(wxString::FromUTF8(src().g.string()));
    files.Add(wxString::FromUTF8((dir_ / "notes.txt").string()));
    p->DropFiles(wxPoint(5, row2.GetTop() + 2), files);
    ASSERT_EQ(m.Count(), 7);
    EXPECT_EQ(m.Part(3)->Path().getFileName().getUtf8(), "A.pdf");
    EXPECT_EQ(m.Part(4)->Path().getFileName().getUtf8(), "G.pdf");
    ASSERT_EQ(p->Messages()->GetRowCount(), 1);
    EXPECT_NE(p->Messages()->GetRowText(0).find(L"bad.pdf"), std::wstring::npos);
    EXPECT_TRUE(p->Messages()->HasLevel(2));
    EXPECT_TRUE(recorder_.has("Refresh(0)"));
    // Documents from the tree dropped on an empty grid select nothing and still ask the frame.
    DAMontage empty(static_cast<PDDoc>(nullptr), FilePath());
    PanelFrame pf(&empty, &recorder_);
    pf.panel->Init();
    recorder_.events.clear();
    pf.panel->DropIdMap(wxPoint(5, 30));
    EXPECT_TRUE(recorder_.has("DoDropFiles(0)"));
    // Through the grid: only a block of the live drag is taken.
    const uint64_t token = IdMapDrag::Begin();
    const IdMapDragData live = IdMapDrag::Make(0, 1, token);
    recorder_.events.clear();
    EXPECT_TRUE(pf.panel->m_grid->OnDropIdMap(&live, sizeof live));
    EXPECT_TRUE(recorder_.has("DoDropFiles(0)"));
    IdMapDrag::End(token);
    recorder_.events.clear();
    EXPECT_FALSE(pf.panel->m_grid->OnDropIdMap(&live, sizeof live));
    EXPECT_FALSE(pf.panel->m_grid->OnDropIdMap(&live, 3));
    EXPECT_TRUE(recorder_.events.empty());
    pf.frame->Destroy();
}

TEST_F(DAPnlListTest, DocumentSetsAreSavedChosenAddedAndRemoved) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    DAPnlList* p = show(m);
    const std::string sets = p->DocSetsFolder();
    ASSERT_TRUE(fs::is_directory(sets));
    for (const auto& e : fs::directory_iterator(sets))
        fs::remove(e.path());
    p->FillDocSetChoice();
    const fs::path target = fs::path(sets) / "brochures.set";
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        return DialogWxFile::Answer{wxID_OK, {FilePath(target.c_str()).wide()}};
    });
    p->SaveDocSet(DAPnlList::SetSaving::Interactive, ShiftKey::Up);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(p->m_choiceSet->GetStringSelection(), "brochures.set");
    EXPECT_EQ(p->m_choiceSet->GetCount(), 3u);
    // Outside the folder: refused with a message, nothing written.
    const fs::path outside = dir_ / "elsewhere.set";
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        return DialogWxFile::Answer{wxID_OK, {FilePath(outside.c_str()).wide()}};
    });
    p->SaveDocSet(DAPnlList::SetSaving::Interactive, ShiftKey::Up);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(p->Messages()->GetRowCount(), 1);

    m.RemovePart(0);
    p->FillGrid(-1);
    p->SelectDocSet(1, ShiftKey::Up);
    EXPECT_EQ(m.Count(), 3);
    p->SelectDocSet(1, ShiftKey::Held);
    EXPECT_EQ(m.Count(), 6);
    p->SelectDocSet(0, ShiftKey::Up);
    EXPECT_EQ(m.Count(), 6);
    p->m_choiceSet->SetSelection(1);
    p->SelectDocSet(1, ShiftKey::Up);
    p->RemoveDocSet();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(p->m_choiceSet->GetCount(), 2u);
    // Closing with parts writes "DocSet.ini"; the last entry reads it back.
    p->OnClose();
    const std::string docset = ToolEnvironment::Get()->ConfigFolder() + "DocSet.ini";
    ASSERT_TRUE(fs::exists(docset));
    p->SelectDocSet(static_cast<int>(p->m_choiceSet->GetCount()) - 1, ShiftKey::Up);
    EXPECT_EQ(m.Count(), 3);
}

std::string maskedRecords(const fs::path& pdf) {
    std::string out;
    for (const auto& r : datest::pageRecords(pdf)) {
        for (const auto& [k, v] : r.docPart)
            out += k + "=" + v + " ";
        out += "\n";
    }
    return out;
}

// A shown top-level window of the host or the plug-in with that title.
bool hostWindowTitled(const char* title) {
    bool found = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), title) == 0 &&
            gtk_widget_get_visible(GTK_WIDGET(l->data)))
            found = true;
    g_list_free(all);
    return found;
}

TEST_F(DAPnlListTest, CreateFromThePanelWritesWhatTheMontageWritesHeadless) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    m.Part(0)->SetBlankCount(1);
    m.SetSeparator(2, DADocPart::kRegisterSheet);
    m.Part(2)->SetRegisterText(L"#N#");
    DAPnlList* p = show(m);
    const fs::path fromPanel = dir_ / "panel.pdf";
    wxString askedFolder;
    DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
        askedFolder = dynamic_cast<wxFileDialog&>(d).GetDirectory();
        return DialogWxFile::Answer{wxID_OK, {FilePath(fromPanel.c_str()).wide()}};
    });
    recorder_.events.clear();
    fptest::clickButton(p->m_buttonCreate);
    ASSERT_TRUE(fs::exists(fromPanel));
    EXPECT_TRUE(recorder_.has("DoIconize(0)"));
    // The new document's window is titled with the file it was saved as, not "Untitled".
    EXPECT_TRUE(fptest::waitForWindows([] { return hostWindowTitled("panel.pdf"); }));
    EXPECT_FALSE(hostWindowTitled("Untitled"));
    EXPECT_EQ(fs::path(askedFolder.utf8_str().data()).lexically_normal(),
              (src().a.parent_path() / "").lexically_normal());
    const fs::path headless = dir_ / "headless.pdf";
    ASSERT_TRUE(m.CreateDocument(pathOf(headless), nullptr, nullptr));
    EXPECT_EQ(datest::qpdfCheck(fromPanel), "");
    EXPECT_EQ(maskedRecords(fromPanel), maskedRecords(headless));
    const auto count = datest::pageRecords(headless).size();
    for (size_t n = 1; n <= count; ++n)
        EXPECT_EQ(datest::pageTrace(fromPanel, static_cast<int>(n)),
                  datest::pageTrace(headless, static_cast<int>(n)))
            << n;
    EXPECT_EQ(datest::storedMontage(fromPanel), datest::storedMontage(headless));
    // A cancelled dialog creates nothing and does not iconize.
    DialogWxFile::SetAnswerSeam([&](wxDialog&) { return DialogWxFile::Answer{0, {}}; });
    recorder_.events.clear();
    fptest::clickButton(p->m_buttonCreate);
    EXPECT_FALSE(recorder_.has("DoIconize(0)"));
}

TEST_F(DAPnlListTest, ThePaperDialogEditsACopyThatThePanelTakesOver) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    fptest::WindowCheck check;
    check.name = "da_dlg_papers";
    const auto report =
        fptest::checkWindow([&] { return new DlgPapers(nullptr, m.Papers()); }, check);
    EXPECT_TRUE(report.ok()) << report.text();

    DlgPapers dialog(nullptr, m.Papers());
    wxGrid* g = dialog.m_grid;
    EXPECT_EQ(g->GetNumberRows(), 12);
    EXPECT_EQ(g->GetRowLabelValue(11), "12");
    QVXDlgUtil texts;
    const wxString quality = texts.GetText("IDS_STAT_QUALITY");
    EXPECT_EQ(g->GetColLabelValue(1), quality + " / " + texts.GetText("IDS_STAT_DESCRIPTION"));
    EXPECT_TRUE(g->IsReadOnly(0, 1));
    EXPECT_TRUE(g->IsReadOnly(0, 0));
    EXPECT_EQ(g->GetCellValue(4, 1), "Red");
    g->SetCellValue(4, 1, "Rot sehr lang " + wxString('x', 300));
    wxGridEvent changed(g->GetId(), wxEVT_GRID_CELL_CHANGED, g, 4, 1);
    g->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(dialog.Papers().GetName(4).size(), 314u);
    EXPECT_EQ(m.Papers().GetName(4), L"Red");
    // Row 0 and the name column open no colour dialog; row 3's colour cell does.
    int asked = 0;
    DlgPapers::SetColourSeam([&](wxColourDialog& d) {
        ++asked;
        d.GetColourData().SetColour(wxColour(127, 0, 255));
        return wxID_OK;
    });
    EXPECT_FALSE(dialog.ChooseColour(0, 0));
    EXPECT_FALSE(dialog.ChooseColour(3, 1));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(dialog.ChooseColour(3, 0));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.Papers().GetRaw(3)[0], 4980);
    EXPECT_EQ(dialog.Papers().GetRaw(3)[2], 10000);
    // Column 0 snaps back to 20 pixels.
    g->SetColSize(0, 60);
    wxGridSizeEvent sized(g->GetId(), wxEVT_GRID_COL_SIZE, g, 0);
    g->GetEventHandler()->ProcessEvent(sized);
    EXPECT_EQ(g->GetColSize(0), 20);

    DAPnlList* p = show(m);
    recorder_.events.clear();
    p->ApplyPapers(dialog.Papers());
    EXPECT_TRUE(recorder_.has("SavePapers(0)"));
    EXPECT_TRUE(recorder_.has("Refresh(0)"));
    EXPECT_EQ(m.Papers().GetName(4).substr(0, 3), L"Rot");
    EXPECT_TRUE(p->PaperText(4).StartsWith("5 - Rot"));
    recorder_.events.clear();
    p->ApplyPapers(m.Papers());
    EXPECT_TRUE(recorder_.events.empty());
}

// The add and replace buttons ask through the file dialog: the add dialog (several files, the
// stored documents folder) inserts the chosen PDF files behind the selected part in their order
// and passes over other files; the replace dialog (one file, the part's own folder) puts the
// chosen file in the selected part; cancelled, neither changes the montage.
TEST_F(DAPnlListTest, TheAddAndReplaceDialogsChangeTheMontageOnlyWhenConfirmed) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    DAPnlList* p = show(m);
    std::ofstream(dir_ / "notes.txt") << "not a PDF\n";
    PREFString folder;
    folder.Init(L"DADocs", Preferences::Instance());
    folder.Set(FilePath(dir_.path().c_str()).wide());
    struct Asked {
        long style = 0;
        wxString directory;
        int times = 0;
    } asked;
    auto answer = [&](int result, std::vector<fs::path> files) {
        DialogWxFile::SetAnswerSeam([&asked, result, files](wxDialog& d) {
            auto& dialog = dynamic_cast<wxFileDialog&>(d);
            asked.style = dialog.GetWindowStyle();
            asked.directory = dialog.GetDirectory();
            ++asked.times;
            DialogWxFile::Answer a{result, {}};
            for (const fs::path& f : files)
                a.paths.push_back(FilePath(f.c_str()).wide());
            return a;
        });
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < m.Count(); ++i)
            out.push_back(m.Part(i)->Path().getFileName().getUtf8());
        return out;
    };
    using Names = std::vector<std::string>;
    selectOnly(m, {0}, p);
    // Cancelled: nothing.
    answer(0, {src().brochure});
    fptest::clickButton(p->m_buttonAdd);
    EXPECT_EQ(asked.times, 1);
    EXPECT_NE(asked.style & wxFD_MULTIPLE, 0);
    EXPECT_EQ(names(), (Names{"A.pdf", "R.pdf", "G.pdf"}));
    // Confirmed: the PDF files behind part 0, in the chosen order.
    selectOnly(m, {0}, p);
    answer(wxID_OK, {src().brochure, dir_ / "notes.txt", src().small});
    fptest::clickButton(p->m_buttonAdd);
    EXPECT_EQ(asked.times, 2);
    EXPECT_EQ(fs::path(asked.directory.utf8_string()) / "", dir_.path() / "");
    EXPECT_EQ(names(), (Names{"A.pdf", "brochure.pdf", "a.pdf", "R.pdf", "G.pdf"}));
    EXPECT_EQ(p->m_grid->GetNumberRows(), 5);
    EXPECT_TRUE(recorder_.has("Refresh(0)"));

    // Replace the part in row 3 (R.pdf): the dialog opens in the part's folder.
    selectOnly(m, {3}, p);
    answer(0, {src().g});
    fptest::clickButton(p->m_buttonChange);
    EXPECT_EQ(asked.times, 3);
    EXPECT_EQ(asked.style & wxFD_MULTIPLE, 0);
    EXPECT_EQ(fs::path(asked.directory.utf8_string()) / "", src().r.parent_path() / "");
    EXPECT_EQ(names()[3], "R.pdf");
    selectOnly(m, {3}, p);
    answer(wxID_OK, {src().g});
    fptest::clickButton(p->m_buttonChange);
    EXPECT_EQ(asked.times, 4);
    EXPECT_EQ(names(), (Names{"A.pdf", "brochure.pdf", "a.pdf", "G.pdf", "G.pdf"}));
    EXPECT_EQ(m.Part(3)->SourcePageCount(), 3);
    EXPECT_EQ(p->m_grid->GetCellValue(3, 0), "G.pdf");
}

// A drag over the grid marks the row under it (the row a drop there goes to) and, held at the
// edge of a row that is only partly shown, scrolls, but at most once a second.
TEST_F(DAPnlListTest, ADragOverTheGridMarksTheDropRowAndScrollsAtMostOnceASecond) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m, 10);
    DAPnlList* p = show(m);
    DAGrid* grid = p->m_grid;
    ASSERT_EQ(grid->GetNumberRows(), 30);
    grid->Scroll(0, 0);
    fptest::pumpWindows();
    auto deviceTop = [&](int row) {
        int x = 0, y = 0;
        grid->CalcScrolledPosition(0, grid->CellToRect(row, 0).GetTop(), &x, &y);
        return y;
    };
    const int rowHeight = grid->GetRowSize(0);
    // The drag enters over row 0 while row 2 is selected: row 0 is marked.
    selectOnly(m, {2}, p);
    grid->dragOverRow = -1;
    const int x = 20;
    grid->OnDragOver(x, deviceTop(0) + rowHeight / 2, wxDragCopy);
    EXPECT_EQ(grid->dragOverRow, 0);
    // The middle of row 1: marked; moving within it changes nothing.
    grid->OnDragOver(x, deviceTop(1) + rowHeight / 2, wxDragCopy);
    EXPECT_EQ(grid->dragOverRow, 1);
    grid->OnDragOver(x, deviceTop(1) + rowHeight / 2 + 2, wxDragCopy);
    EXPECT_EQ(grid->dragOverRow, 1);
    ASSERT_EQ(grid->GetSelectedRows().size(), 1u);
    EXPECT_EQ(grid->GetSelectedRows()[0], 1);
    // A drop there goes to the marked row.
    p->DropIdMap(grid->lastDragPoint);
    for (int i = 0; i < m.Count(); ++i)
        EXPECT_EQ(m.Part(i)->Selected(), i == 1) << i;

    // Rows of three scroll units and a grid window two thirds of a unit past a whole unit:
    // whatever whole units the grid scrolls by, its bottom cuts a row with 10 or more pixels
    // of it shown.
    int unitX = 0, unit = 0;
    grid->GetScrollPixelsPerUnit(&unitX, &unit);
    ASSERT_GT(unit, 0);
    grid->SetDefaultRowSize(3 * unit, true);
    auto height = [&] { return grid->GetGridWindow()->GetClientSize().y; };
    const int shownRows = height() / (3 * unit);
    ASSERT_GT(shownRows, 2);
    grid->SetColLabelSize(grid->GetColLabelSize() + (height() % unit) - unit * 2 / 3);
    grid->ForceRefresh();
    fptest::pumpWindows();
    ASSERT_GE(height() % unit, unit / 2);
    auto cutRow = [&] {
        for (int r = 0; r < grid->GetNumberRows(); ++r)
            if (deviceTop(r) >= 0 && !grid->IsVisible(r, 0, true))
                return deviceTop(r) < height() - 5 ? r : -1;
        return -1;
    };
    int cut = cutRow();
    ASSERT_GT(cut, 1) << "the grid shows every row";
    auto viewStart = [&] {
        int vx = 0, vy = 0;
        grid->GetViewStart(&vx, &vy);
        return vy;
    };
    const int start = viewStart();
    const int edge = deviceTop(cut) + 2;
    EXPECT_FALSE(grid->scrollNoted);
    grid->OnDragOver(x, edge, wxDragCopy);
    EXPECT_TRUE(grid->scrollNoted);
    EXPECT_GT(viewStart(), start);
    const int scrolled = viewStart();
    const auto noted = grid->scrollTime;
    // Held at the new edge row within the second: no further scroll.
    const int next = cutRow();
    ASSERT_GE(next, 0);
    grid->OnDragOver(x, deviceTop(next) + 2, wxDragCopy);
    if (std::chrono::steady_clock::now() - noted < std::chrono::milliseconds(900)) {
        EXPECT_EQ(viewStart(), scrolled);
        EXPECT_TRUE(grid->scrollNoted);
    }
    // The note goes only once more than a second has passed; then the next movement scrolls.
    EXPECT_TRUE(fptest::waitForWindows([&] {
        const int row = cutRow();
        if (row >= 0)
            grid->OnDragOver(x, deviceTop(row) + 2, wxDragCopy);
        return !grid->scrollNoted;
    }));
    EXPECT_GT(std::chrono::steady_clock::now() - noted, std::chrono::seconds(1));
    EXPECT_EQ(viewStart(), scrolled);
    const int row = cutRow();
    ASSERT_GE(row, 0);
    grid->OnDragOver(x, deviceTop(row) + 2, wxDragCopy);
    EXPECT_GT(viewStart(), scrolled);
}

// Tab and Shift-Tab in the grid move the cursor over the read-only columns (file name, pages,
// output pages, the filler) and stop at the first and last column; the row of a part of
// several pages, whose page selection is editable.
TEST_F(DAPnlListTest, TabMovesTheCursorOverReadOnlyCellsUpToTheEnds) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    fill(m);
    DAPnlList* p = show(m);
    DAGrid* grid = p->m_grid;
    const int last = grid->GetNumberCols() - 1;
    ASSERT_EQ(last, 10); // logical columns 8 and 11 hidden, the filler last
    for (int c : {0, 1, 2, 10})
        ASSERT_TRUE(grid->IsReadOnly(0, c)) << c;
    for (int c = 3; c < 10; ++c)
        ASSERT_FALSE(grid->IsReadOnly(0, c)) << c;
    struct Case {
        int from;
        bool shift;
        int to;
    };
    const Case cases[] = {
        {3, false, 4}, {4, true, 3}, {3, true, 0}, {0, true, 0},
        {0, false, 3}, {9, false, 10}, {10, false, 10}, {10, true, 9},
    };
    for (const Case& c : cases) {
        grid->SetGridCursor(0, c.from);
        wxGridEvent e(grid->GetId(), wxEVT_GRID_TABBING, grid, 0, c.from, -1, -1, true,
                      wxKeyboardState(false, c.shift, false, false));
        grid->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(grid->GetGridCursorCol(), c.to) << c.from << (c.shift ? " shift" : "");
        EXPECT_EQ(grid->GetGridCursorRow(), 0);
    }
}

} // namespace
