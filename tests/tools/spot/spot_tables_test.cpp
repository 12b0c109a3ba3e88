// The spot-colour tool's colour-tables page and its test chart dialog in the in-process host
// (Xvfb), over a colour pool of the test's own: the window checks, the rows of the list, the
// enabling and selection cases, moves, use flags, copy, rename and delete as the pool's files
// and "ColorTable21.prefs" keep them, the chart settings of the dialog key by key, and a chart
// created through the page that qpdf accepts.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/tool_run_context.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"
#include "tools/spot/dlg_spot_testchart.h"
#include "tools/spot/pnl_spot_table.h"
#include "tools/spot/rc_spot_table.h"

namespace fs = std::filesystem;

namespace {

void tablesWrite(const fs::path& pool, const std::string& file, const std::string& name,
                 int colours) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"" + name +
                      "\">\n";
    for (int i = 0; i < colours; ++i)
        xml += "<Color Name=\"" + name + " " + std::to_string(i + 1) +
               "\" CMYK=\"0.1 0.2 0.3 0.4\"/>\n";
    xml += "</ColorTable>\n";
    fptest::writeFile(pool / file, xml);
}

// Five user tables A..E with 1..5 colours, the page in a dialog, entered.
class TablesSetup {
public:
    TablesSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        ReleaseColorTableList(ColorTableSettings::Discarded);
        pool = fs::path(GetColorPoolFolder());
        fs::create_directories(pool);
        int n = 1;
        for (const char* name : {"A", "B", "C", "D", "E"})
            tablesWrite(pool, name, name, n++);
        ReleaseColorTableList(ColorTableSettings::Discarded);
    }
    ~TablesSetup() {
        if (dialog) {
            page->LeavePage();
            dialog->Destroy();
            fptest::pumpWindows();
        }
        PnlSpotTable::SetSeams(nullptr, nullptr);
        ReleaseColorTableList(ColorTableSettings::Discarded);
        WriteSettings();
    }
    PnlSpotTable* open() {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Colour tables", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        page = new PnlSpotTable(dialog, &model);
        sizer->Add(page, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
        page->EnterPage();
        return page;
    }
    std::string names() const {
        std::string out;
        for (int r = 0; r < page->m_gridTables->GetNumberRows(); ++r)
            out += page->m_gridTables->GetCellValue(r, 0).utf8_string();
        return out;
    }
    std::string selection() const {
        std::string out;
        for (int r : page->selectedRows())
            out += (out.empty() ? "" : ",") + std::to_string(r);
        return out;
    }
    void select(std::initializer_list<int> rows) {
        bool first = true;
        for (int r : rows) {
            page->ClickRow(r, first ? ControlKey::Up : ControlKey::Held, ShiftKey::Up);
            first = false;
        }
    }
    // The order and use flags as the list reads them back from "ColorTable21.prefs".
    std::string stored() {
        ReleaseColorTableList(ColorTableSettings::Discarded);
        ColorBookList* list = GetColorTableList();
        std::string out;
        for (int i = 0; list && i < list->count(); ++i)
            out += list->at(i)->getName() + (list->isEnabled(i) ? "+" : "-");
        return out;
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fs::path pool;
    SpotData model;
    wxDialog* dialog = nullptr;
    PnlSpotTable* page = nullptr;
};

} // namespace

TEST(SpotTables, ThePageAndTheChartDialogPassTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    TablesSetup s;
    fptest::WindowCheck check;
    check.name = "pnl_spot_table";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Colour tables",
                                        wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            auto* page = new PnlSpotTable(dialog, &s.model);
            sizer->Add(page, 1, wxEXPAND);
            dialog->SetSizerAndFit(sizer);
            page->EnterPage();
            page->ClickRow(1, ControlKey::Up, ShiftKey::Up);
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    fptest::WindowCheck chart;
    chart.name = "dlg_spot_testchart";
    chart.resize = false;
    const auto charted = fptest::checkWindow(
        [&]() -> wxWindow* { return new DlgSpotTestchart(GetAcrobatFrame(), &s.model, 0); },
        chart);
    EXPECT_TRUE(charted.ok()) << charted.text();
}

TEST(SpotTables, RowsEnablingAndSelection) {
    WINDOWTEST_NEED_HOST();
    TablesSetup s;
    PnlSpotTable* p = s.open();
    wxGrid* grid = p->m_gridTables;
    ASSERT_EQ(grid->GetNumberRows(), 5);
    EXPECT_EQ(s.names(), "ABCDE");
    EXPECT_EQ(grid->GetCellValue(2, 1).utf8_string(), AppText("IDS_CMBO_YES_LOW"));
    EXPECT_EQ(grid->GetCellValue(2, 2).utf8_string(), "CMYK");
    EXPECT_EQ(grid->GetCellValue(2, 3).utf8_string(), "3");
    EXPECT_FALSE(grid->IsReadOnly(2, 0));
    EXPECT_TRUE(grid->IsReadOnly(2, 2));
    EXPECT_EQ(p->m_choiceProcess->GetString(0).utf8_string(), "CMYK");
    struct Case {
        const char* what;
        std::vector<int> rows;
        bool top, down, chart, edit, copy, remove;
    };
    const Case cases[] = {
        {"nothing", {}, false, false, false, false, false, false},
        {"the first row", {0}, false, true, true, true, true, true},
        {"rows 0 and 2", {0, 2}, false, true, false, false, false, true},
        {"the last row", {4}, true, false, true, true, true, true},
        {"rows 1 and 3", {1, 3}, true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rows.empty()) {
            p->ClickRow(0, ControlKey::Up, ShiftKey::Up);
            p->ClickRow(0, ControlKey::Held, ShiftKey::Up);
        }
        bool first = true;
        for (int r : c.rows) {
            p->ClickRow(r, first ? ControlKey::Up : ControlKey::Held, ShiftKey::Up);
            first = false;
        }
        ASSERT_EQ(p->selectedRows().size(), c.rows.size());
        EXPECT_EQ(p->m_btnTop->IsEnabled(), c.top);
        EXPECT_EQ(p->m_btnUp->IsEnabled(), c.top);
        EXPECT_EQ(p->m_btnDown->IsEnabled(), c.down);
        EXPECT_EQ(p->m_btnBottom->IsEnabled(), c.down);
        EXPECT_EQ(p->m_btnChart->IsEnabled(), c.chart);
        EXPECT_EQ(p->m_btnEdit->IsEnabled(), c.edit);
        EXPECT_EQ(p->m_btnCopy->IsEnabled(), c.copy);
        EXPECT_EQ(p->m_btnDelete->IsEnabled(), c.remove);
        EXPECT_TRUE(p->m_btnNew->IsEnabled());
        EXPECT_FALSE(p->m_btnRefresh->IsEnabled());
    }
    // Shift after a click on row 4 selects 1..4 from row 1; Ctrl on a selected row takes it out.
    grid->ClearSelection();
    p->ClickRow(4, ControlKey::Up, ShiftKey::Up);
    p->ClickRow(1, ControlKey::Up, ShiftKey::Held);
    EXPECT_EQ(s.selection(), "1,2,3,4");
    p->ClickRow(2, ControlKey::Held, ShiftKey::Up);
    EXPECT_EQ(s.selection(), "1,3,4");
    EXPECT_FALSE(grid->IsInSelection(2, 0));
    // Arrow keys from the first selected row.
    EXPECT_TRUE(p->MoveSelection(RowStep::Up));
    EXPECT_EQ(s.selection(), "0");
    EXPECT_FALSE(p->MoveSelection(RowStep::Up));
    // The context menu: none without a selection, Rename only for one row.
    p->ClickRow(0, ControlKey::Held, ShiftKey::Up);
    EXPECT_EQ(p->PrepareMenu(), nullptr);
    s.select({1, 2});
    ASSERT_NE(p->PrepareMenu(), nullptr);
    EXPECT_FALSE(p->PrepareMenu()->IsEnabled(PnlSpotTable::kRenameItem));
    s.select({1});
    EXPECT_TRUE(p->PrepareMenu()->IsEnabled(PnlSpotTable::kRenameItem));
}

// Moves keep their rows selected and reach "ColorTable21.prefs"; so do the use flags.
TEST(SpotTables, MovesAndUseFlagsPersist) {
    WINDOWTEST_NEED_HOST();
    TablesSetup s;
    PnlSpotTable* p = s.open();
    struct Case {
        const char* what;
        std::vector<int> rows;
        int button;
        const char* order;
        const char* after;
    };
    const Case cases[] = {
        {"down with rows 0 and 2", {0, 2}, 3564, "BADCE", "1,3"},
        {"bottom with rows 1 and 2", {1, 2}, 3565, "BCEAD", "3,4"},
        {"top with rows 3 and 4", {3, 4}, 3562, "ADBCE", "0,1"},
        {"up with row 2", {2}, 3563, "ABDCE", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->m_gridTables->ClearSelection();
        bool first = true;
        for (int r : c.rows) {
            p->ClickRow(r, first ? ControlKey::Up : ControlKey::Held, ShiftKey::Up);
            first = false;
        }
        fptest::clickButton(p->FindWindow(c.button));
        EXPECT_EQ(s.names(), c.order);
        EXPECT_EQ(s.selection(), c.after);
        for (int r : p->selectedRows())
            EXPECT_TRUE(p->m_gridTables->IsInSelection(r, 0)) << r;
    }
    // Rows 0 and 1 (A, B) unused through the menu.
    s.select({0, 1});
    wxCommandEvent unused(wxEVT_MENU, PnlSpotTable::kUnusedItem);
    p->GetEventHandler()->ProcessEvent(unused);
    EXPECT_EQ(p->m_gridTables->GetCellValue(0, 1).utf8_string(), AppText("IDS_CMBO_NO_LOW"));
    // The Lab choices are list flags.
    fptest::pickChoice(p->m_choiceOutput, 1);
    EXPECT_TRUE(GetColorTableList()->preferLab(1));
    p->LeavePage();
    EXPECT_EQ(s.stored(), "A-B-D+C+E+");
    EXPECT_TRUE(GetColorTableList()->preferLab(1));
    EXPECT_FALSE(GetColorTableList()->preferLab(0));
    s.dialog->Destroy();
    s.dialog = nullptr;
    fptest::pumpWindows();
}

// Copy makes "<name>_1" after the row and selects it; a rename to a plain new name renames the
// file, one to another table's name changes nothing; Delete removes the file without asking.
TEST(SpotTables, CopyRenameAndDeleteChangeThePoolFiles) {
    WINDOWTEST_NEED_HOST();
    TablesSetup s;
    PnlSpotTable* p = s.open();
    s.select({1});
    fptest::clickButton(p->m_btnCopy);
    EXPECT_EQ(p->m_gridTables->GetNumberRows(), 6);
    EXPECT_EQ(p->m_gridTables->GetCellValue(2, 0).utf8_string(), "B_1");
    EXPECT_EQ(s.selection(), "2");
    EXPECT_TRUE(fs::exists(s.pool / "B_1.xml") || fs::exists(s.pool / "B_1"));
    EXPECT_EQ(p->m_gridTables->GetCellValue(2, 3).utf8_string(), "2");
    // Rename C (row 3) to "Renamed".
    p->ApplyCellValue(0, 3, "Renamed");
    EXPECT_FALSE(fs::exists(s.pool / "C"));
    EXPECT_TRUE(fs::exists(s.pool / "Renamed") || fs::exists(s.pool / "Renamed.xml"));
    // A name another table's file has: nothing changes.
    p->ApplyCellValue(0, 4, "A");
    EXPECT_TRUE(fs::exists(s.pool / "D"));
    EXPECT_EQ(fptest::readFile(s.pool / "A").find("D 1"), std::string::npos);
    // A name with a separator is refused by the model.
    p->ApplyCellValue(0, 4, "../escaped");
    EXPECT_TRUE(fs::exists(s.pool / "D"));
    EXPECT_FALSE(fs::exists(s.pool.parent_path() / "escaped"));
    // Delete E, the last row.
    s.select({5});
    fptest::clickButton(p->m_btnDelete);
    EXPECT_FALSE(fs::exists(s.pool / "E"));
    EXPECT_EQ(p->m_gridTables->GetNumberRows(), 5);
    EXPECT_TRUE(p->selectedRows().empty());
}

// The chart settings of the dialog, key by key, and a chart made through the page.
TEST(SpotTables, TheChartDialogKeepsItsSettingsAndThePageMakesTheChart) {
    WINDOWTEST_NEED_HOST();
    TablesSetup s;
    ConfigFile* settings = GlobalSettings();
    for (const char* key : {"SpotPrW", "SpotPrH", "SpotPhW", "SpotPhD", "SpotTS", "SpotUNames",
                            "SpotISIS", "SpotULab", "SpotOpTc", "SpotTcFd"})
        settings->Remove(key);
    s.model.SetLengthUnit(0);
    auto* d = new DlgSpotTestchart(GetAcrobatFrame(), &s.model, 0);
    auto shown = [](KVUIDbleCtrl* e) { return e->GetValue(); };
    EXPECT_NEAR(shown(d->m_dblWidth), 210, 0.05);
    EXPECT_NEAR(shown(d->m_dblHeight), 297, 0.05);
    EXPECT_NEAR(shown(d->m_dblPatch), 6, 0.005);
    EXPECT_NEAR(shown(d->m_dblDistance), 3, 0.05);
    EXPECT_NEAR(shown(d->m_dblText), 4, 0.05);
    EXPECT_EQ(d->m_choiceLabel->GetSelection(), 1);
    EXPECT_TRUE(d->m_chkIsis->GetValue());
    EXPECT_TRUE(d->m_chkLab->GetValue());
    EXPECT_TRUE(d->m_chkOpen->GetValue());
    EXPECT_FALSE(d->m_dblDistance->IsEnabled());
    EXPECT_FALSE(d->m_choiceLabel->IsEnabled());
    EXPECT_FALSE(d->m_dblText->IsEnabled());
    // A typed value is clamped by the model and shown as stored.
    struct Typed {
        const char* what;
        KVUIDbleCtrl* entry;
        const char* text;
        double shown;
    };
    for (const Typed& t : {Typed{"a patch below the chart reader's", d->m_dblPatch, "1", 6},
                           Typed{"a width above the chart reader's", d->m_dblWidth, "400", 330}}) {
        SCOPED_TRACE(t.what);
        t.entry->ChangeValue(t.text);
        t.entry->SetModified(true);
        fptest::sendKillFocus(t.entry);
        EXPECT_NEAR(shown(t.entry), t.shown, 0.05);
    }
    // Plain layout: the patch size goes back to its default; distances and labels enabled.
    d->m_chkIsis->SetValue(false);
    wxCommandEvent off(wxEVT_CHECKBOX, 3599);
    off.SetEventObject(d->m_chkIsis);
    d->GetEventHandler()->ProcessEvent(off);
    EXPECT_NEAR(shown(d->m_dblPatch), 12, 0.005);
    EXPECT_TRUE(d->m_dblDistance->IsEnabled());
    for (const Typed& t : {Typed{"a patch below the plain layout's", d->m_dblPatch, "1", 5},
                           Typed{"a negative distance", d->m_dblDistance, "-2", 0},
                           Typed{"a width of 400 mm", d->m_dblWidth, "400", 400}}) {
        SCOPED_TRACE(t.what);
        t.entry->ChangeValue(t.text);
        t.entry->SetModified(true);
        fptest::sendKillFocus(t.entry);
        EXPECT_NEAR(shown(t.entry), t.shown, 0.05);
    }
    d->m_dblText->ChangeValue("0.5");
    d->m_dblText->SetModified(true);
    fptest::sendKillFocus(d->m_dblText);
    EXPECT_NEAR(s.model.GetLabelSize(), 1, 1e-9);
    // Chart reader again: 6 mm patches and the width clamped to 330 mm.
    d->m_chkIsis->SetValue(true);
    wxCommandEvent on(wxEVT_CHECKBOX, 3599);
    on.SetEventObject(d->m_chkIsis);
    d->GetEventHandler()->ProcessEvent(on);
    EXPECT_NEAR(shown(d->m_dblPatch), 6, 0.005);
    EXPECT_NEAR(shown(d->m_dblWidth), 330, 0.05);
    // Inches: A4 as 8.3 x 11.7.
    s.model.SetPageWidth(210 * 72 / 25.4);
    fptest::pickChoice(d->m_choiceUnit, 3);
    EXPECT_EQ(d->m_dblWidth->wxTextCtrl::GetValue().utf8_string(), "8.3");
    EXPECT_EQ(d->m_dblHeight->wxTextCtrl::GetValue().utf8_string(), "11.7");
    fptest::pickChoice(d->m_choiceUnit, 0);
    fptest::pickChoice(d->m_choiceLabel, 5);
    EXPECT_EQ(s.model.GetNameOption(), 5);
    // Cancelling the file dialog keeps the dialog open; confirming ends it with the path.
    std::wstring proposed;
    int answer = wxID_CANCEL;
    const fs::path chart = s.pool.parent_path() / "chart.pdf";
    DialogWxFile::SetAnswerSeam([&](wxDialog& f) {
        proposed = dynamic_cast<wxFileDialog&>(f).GetFilename().ToStdWstring();
        DialogWxFile::Answer a;
        a.result = answer;
        a.paths.push_back(chart.wstring());
        return a;
    });
    fptest::clickButton(d->m_btnSaveAs);
    EXPECT_TRUE(d->outputPath().empty());
    EXPECT_EQ(proposed, L"A.pdf");
    answer = wxID_OK;
    fptest::clickButton(d->m_btnSaveAs);
    EXPECT_EQ(d->outputPath(), chart.string());
    EXPECT_EQ(d->GetReturnCode(), 5100);
    DialogWxFile::SetAnswerSeam(nullptr);
    d->Destroy();

    // Through the page: the chart of table C in the plain layout, not opened. The enter-tool
    // callback binds the model, as the tool's palette page does.
    s.model.SetISISLayout(false);
    s.model.SetOpenTestChart(false);
    s.model.SetLabelSize(6);
    const fs::path job = s.pool.parent_path() / "job.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(job, 1));
    settingstest::HostView view(job);
    ToolRunContext run(GetStringTable());
    struct Bind {
        SpotData* model;
        ToolRunContext* run;
        AVDoc doc;
        int calls = 0;
    } bind{&s.model, &run, view.view()};
    int messages = 0;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
        ++messages;
        return 5100;
    });
    PnlSpotTable* p = s.open();
    p->SetEnterToolCallback(
        [](void* b) {
            auto* e = static_cast<Bind*>(b);
            ++e->calls;
            e->model->AttachDocument(e->run, e->doc);
        },
        &bind);
    s.select({2});
    PnlSpotTable::SetSeams(nullptr, [&](DlgSpotTestchart& dialog) {
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths.push_back(chart.wstring());
            return a;
        });
        fptest::clickButton(dialog.m_btnSaveAs);
        DialogWxFile::SetAnswerSeam(nullptr);
        return dialog.GetReturnCode();
    });
    fptest::clickButton(p->m_btnChart);
    ASSERT_TRUE(fs::exists(chart));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", chart.string()}).exitCode, 0);
    // The title, and one label per colour (pdftotext may join a label's words).
    const std::string text = fptest::runProgram({"pdftotext", chart.string(), "-"}).out;
    EXPECT_NE(text.find("Testchart - C"), std::string::npos) << text;
    std::string joined;
    for (char ch : text)
        if (ch != ' ')
            joined += ch;
    for (const char* name : {"C1", "C2", "C3"})
        EXPECT_NE(joined.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(bind.calls, 1);
    EXPECT_EQ(messages, 0);
    KVFPMessageDlg::SetAnswerSeam(nullptr);
    const char* folder = nullptr;
    ASSERT_EQ(settings->GetString("SpotTcFd", &folder), ConfigFile::kOk);
    EXPECT_EQ(fs::path(folder), chart.parent_path());
    s.page->LeavePage();
    s.dialog->Destroy();
    s.dialog = nullptr;
    fptest::pumpWindows();
    s.model.DetachDocument();
}

// A colour pool below a "Master Data" folder is the master-data server's: New, Copy and Delete
// are disabled, and a copy, rename or deletion asked for all the same writes, renames and
// removes no file there; the pool's files stay as they were.
TEST(SpotTables, APoolBelowMasterDataIsNeverWritten) {
    WINDOWTEST_NEED_HOST();
    TablesSetup s;
    const fs::path master = s.user_.path() / "Master Data" / "Tables";
    fs::create_directories(master);
    tablesWrite(master, "Served", "Served", 2);
    tablesWrite(master, "Other", "Other", 1);
    SetColorPoolSetting(master.c_str());
    ReleaseColorTableList(ColorTableSettings::Discarded);
    ASSERT_EQ(fs::path(GetColorPoolFolder()), master / "");
    auto files = [&] {
        std::string out;
        for (const auto& entry : fs::directory_iterator(master))
            out += entry.path().filename().string() + "=" + fptest::readFile(entry.path()) + ";";
        return out;
    };
    const std::string before = files();
    PnlSpotTable* p = s.open();
    ASSERT_EQ(p->m_gridTables->GetNumberRows(), 2);
    s.select({0});
    EXPECT_FALSE(p->m_btnNew->IsEnabled());
    EXPECT_FALSE(p->m_btnCopy->IsEnabled());
    EXPECT_FALSE(p->m_btnDelete->IsEnabled());
    EXPECT_TRUE(p->m_btnEdit->IsEnabled());
    // Asked directly, the model refuses each.
    p->CopyTable();
    p->ApplyCellValue(0, 0, "Renamed");
    s.select({1});
    p->DeleteTables();
    EXPECT_EQ(p->m_gridTables->GetNumberRows(), 2);
    EXPECT_EQ(files(), before);
}
