// The spot-colour tool's ink-list page in the in-process host (Xvfb) on a document made in the
// test: the window check at its default size (also with texts a third longer), the rows as the
// engine holds them, the optional columns, the table commands and the ink edits through the
// page's handlers and menus, the picked colour of a click in the page view (through the host's
// scripted input as well), undo and redo of a converted image by the keys, and the column
// fitting.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/multicolor_analysis.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/ink_set_names.h"
#include "toolui/kvui_grid.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "base/tool_factories.h"
#include "tools/spot/dlg_spot.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "tools/spot/pnl_spot_color.h"
#include "tools/spot/pnl_spot_prefs.h"
#include "trapping/layer_color.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// Page 1: Gold and a blank-edged " Rim" painted, a DeviceN of None and Spot1, a Silver image;
// Copper only declared. Page 2: Silver.
std::string inkListPages() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
                          "Cu": ["Copper", [0, 0.5, 0.7, 0.2]], "Ri": [" Rim", [0.3, 0, 0, 0]],
                          "Dn": [["None", "Spot1"], [[0, 0, 0, 0], [0, 1, 0, 0]]]},
              "images": {"Im1": {"space": "Ag", "w": 2, "h": 2, "data": "ff804000"}},
              "pages": [{"res": ["Au", "Ag", "Cu", "Ri", "Dn"], "images": ["Im1"],
                         "paint": [["Au", [1], [40, 600, 100, 100]],
                                   ["Ri", [0.5], [200, 600, 100, 100]],
                                   ["Dn", [0.5, 0.8], [360, 600, 100, 100]],
                                   ["image", "Im1", [200, 400, 100, 100]]]},
                        {"res": ["Ag"], "paint": [["Ag", [1], [40, 600, 100, 100]]]}]})";
}

// The program's texts and images over a user-data folder of the test's own, the document
// bound to the model, and the page in a dialog as the tool's notebook holds it.
class InkListSetup {
public:
    explicit InkListSetup(const std::string& pages = inkListPages())
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        prepare();
        EXPECT_TRUE(spottest::writePages(file, pages));
        bind();
    }
    // A copy of the file, over the plug-in folder given (its installed profiles).
    InkListSetup(const fs::path& source, const std::string& pluginFolder) : own_(pluginFolder) {
        prepare();
        fs::copy_file(source, file, fs::copy_options::overwrite_existing);
        bind();
    }
    void prepare() {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fs::create_directories(user_.path() / SpotData::kSetFolder);
        ReadSettings("Folioprep21.prefs");
        spottest::installPressProfile();
    }
    void bind() {
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        run.reportList = &list;
        attached = model.AttachDocument(&run, view->view());
    }
    ~InkListSetup() {
        if (dialog) {
            panel->LeavePage();
            dialog->Destroy();
            fptest::pumpWindows();
        }
        model.DetachDocument();
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // The page in its dialog, entered.
    PnlSpotColor* open() {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel = new PnlSpotColor(dialog, &model);
        sizer->Add(panel, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
        panel->EnterPage();
        return panel;
    }
    SpotHandler* engine() const { return model.engine(); }
    int rowOf(const char* name) const { return engine()->findColor(name); }
    std::string cell(int row, int col) const {
        return panel->m_gridColors->GetCellValue(row, col).utf8_string();
    }
    void select(std::initializer_list<int> rows) {
        panel->m_gridColors->ClearSelection();
        for (int r : rows)
            panel->m_gridColors->SelectRow(r, true);
        panel->ReadGridSelection();
        panel->UpdateControls(ControlsUpdate::Partial);
    }
    std::string lastLine() const { return list.lines.empty() ? "" : list.lines.back(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "inks.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{GetStringTable()};
    fptest::MessageLines list;
    SpotData model;
    bool attached = false;
    wxDialog* dialog = nullptr;
    PnlSpotColor* panel = nullptr;
};

} // namespace

// An ink name keeps the bytes it was read as: a UTF-8 name (as Ghostscript writes one) and a
// Latin-1 one show as the same letters, a name committed as it was shown stays the ink's, and
// a plate chosen by its shown name is that plate, bytes and all.
TEST(SpotInkList, NamesOfEitherEncodingShowAndKeepTheirBytes) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s(R"({"spaces": {"Un": ["Gr\u00c3\u00bcn 1", [0, 1, 0, 0]],
                                  "La": ["Gr\u00fcn 2", [1, 0, 0, 0]],
                                  "De": ["Bl\u00e4u 3", [0, 0, 1, 0]]},
                       "pages": [{"res": ["Un", "La", "De"],
                                  "paint": [["Un", [1], [40, 600, 100, 100]],
                                            ["La", [1], [200, 600, 100, 100]]]}]})");
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    const int utf8 = s.rowOf("Gr\xc3\xbcn 1"), latin = s.rowOf("Gr\xfcn 2");
    const int declared = s.rowOf("Bl\xe4u 3");
    ASSERT_GE(utf8, 4);
    ASSERT_GE(latin, 4);
    ASSERT_GE(declared, 4);
    EXPECT_EQ(s.cell(utf8, 1), "Gr\xc3\xbcn 1");
    EXPECT_EQ(s.cell(latin, 1), "Gr\xc3\xbcn 2");
    EXPECT_EQ(s.cell(declared, 1), "Bl\xc3\xa4u 3");
    // The declared ink's name (editable) committed as shown stays its own.
    p->SetName(declared, p->m_gridColors->GetCellValue(declared, 1));
    EXPECT_STREQ(s.engine()->rowColor(s.rowOf("Bl\xe4u 3"))->getName(), "Bl\xe4u 3");
    EXPECT_LT(s.rowOf("Bl\xc3\xa4u 3"), 0);
    // The UTF-8 ink printed onto the Latin-1 plate, chosen by its shown name.
    p->SetOutput(utf8, wxString::FromUTF8("Gr\xc3\xbcn 2"));
    EXPECT_STREQ(s.engine()->rowColor(s.rowOf("Gr\xc3\xbcn 1"))->getAlias(), "Gr\xfcn 2");
}

// The process rows mark as used ("+" in the swatch column) the plates Ghostscript's tiffsep inks
// on a page of every colour family, printing to the installed press profiles (a CalGray goes
// onto the black plate, where tiffsep converts it into all four inks).
TEST(SpotInkList, TheProcessRowsAreThePlatesTiffsepInksInEveryColourFamily) {
    WINDOWTEST_NEED_HOST();
    const fptest::ColourFamilyPages families;
    ASSERT_FALSE(families.pages().empty()) << families.why();
    for (const auto& page : families.pages()) {
        SCOPED_TRACE(page.name);
        InkListSetup s(page.file, (fptest::binaryDir() / "plug_ins").string());
        ASSERT_TRUE(s.attached) << s.list.all();
        PnlSpotColor* p = s.open();
        std::string shown;
        for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
            const int row = s.rowOf(ink);
            ASSERT_GE(row, 0) << ink;
            wxGridCellRenderer* r = p->m_gridColors->GetCellRenderer(row, PnlSpotColor::kColSwatch);
            auto* swatch = dynamic_cast<MyColRenderer*>(r);
            ASSERT_NE(swatch, nullptr);
            if (swatch->text() == L"+")
                shown += (shown.empty() ? "" : " ") + std::string(ink);
            r->DecRef();
        }
        EXPECT_EQ(shown, page.plates);
    }
}

TEST(SpotInkList, ThePagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    fptest::WindowCheck check;
    check.name = "pnl_spot_color";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours",
                                        wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            auto* page = new PnlSpotColor(dialog, &s.model);
            sizer->Add(page, 1, wxEXPAND);
            dialog->SetSizerAndFit(sizer);
            page->EnterPage();
            page->LeavePage();
            // Gold in focus: its recipe shows in the detail page.
            const int gold = s.model.engine()->findColor("Gold");
            page->m_gridColors->SelectRow(gold);
            page->ReadGridSelection();
            page->ShowDetails(gold);
            dialog->Fit();
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GT(report.controls, 15);
}

TEST(SpotInkList, RowsShowTheEngineAndTheOptionalColumnsMove) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    wxGrid* grid = p->m_gridColors;
    SpotHandler* e = s.engine();
    ASSERT_EQ(grid->GetNumberRows(), e->rowCount());
    // Entering twice does nothing the second time; the set choice shows the model's set.
    EXPECT_TRUE(p->EnterPage());
    EXPECT_EQ(p->m_choiceSets->GetSelection(), s.model.currentSet() + 2);
    // Default widths: overprint and recipe shown, intent hidden.
    EXPECT_EQ(grid->GetNumberCols(), 8);
    EXPECT_EQ(grid->GetColSize(0), 25);
    EXPECT_EQ(grid->GetColSize(2), 18);
    const int gold = s.rowOf("Gold"), rim = s.rowOf(" Rim"), copper = s.rowOf("Copper");
    ASSERT_GE(gold, 4);
    ASSERT_GE(rim, 4);
    ASSERT_GE(copper, 4);
    // A painted ink with a plate is green and cannot be renamed; an ink the document only
    // declares has the default colour; an ink that only the table holds is red. " Rim" prints
    // onto "Rim" by the trimming rule: its name shows between apostrophes and its type cell is
    // empty and read-only.
    struct Row {
        int row;
        const char* name;
        wxColour colour;
        bool readOnlyName;
        std::string output, source, type;
    };
    const int table = e->newColor(" Edge ", -1);
    p->FillList(-1);
    const std::string normal = AppText("IDS_Normal");
    for (const Row& r :
         {Row{gold, "Gold", wxColour(0, 128, 0), true, AppText("IDS_CMM_OUTPUT"),
              AppText("IDS_CMM_PDFDoc"), normal},
          Row{rim, "' Rim'", wxColour(0, 0, 255), true, "Rim", AppText("IDS_CMM_Alias"), ""},
          Row{copper, "Copper", grid->GetDefaultCellTextColour(), false, AppText("IDS_CMM_OUTPUT"),
              AppText("IDS_CMM_PDFDoc"), normal},
          Row{table, "' Edge '", wxColour(255, 0, 0), false, AppText("IDS_CMM_OUTPUT"),
              AppText("IDS_CMM_Local"), normal}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.cell(r.row, 1), r.name);
        EXPECT_EQ(grid->GetCellTextColour(r.row, 1).GetRGB(), r.colour.GetRGB())
            << grid->GetCellTextColour(r.row, 1).GetAsString().utf8_string();
        EXPECT_EQ(grid->IsReadOnly(r.row, 1), r.readOnlyName);
        EXPECT_EQ(s.cell(r.row, 3), r.output);
        EXPECT_EQ(s.cell(r.row, 4), r.source);
        EXPECT_EQ(s.cell(r.row, 5), r.type);
    }
    EXPECT_TRUE(grid->IsReadOnly(rim, 5));
    EXPECT_EQ(s.cell(rim, 7), "");
    const std::string fromPdf = AppText("IDS_CMM_FROM_PDF");
    // The process inks' sources and types cannot be changed.
    EXPECT_TRUE(grid->IsReadOnly(0, 4));
    EXPECT_TRUE(grid->IsReadOnly(0, 5));
    // The summary line: rows, inks used, plates.
    p->ShowColorSummary(PnlSpotColor::InfoLines::Removed);
    const int used = e->usedInks()->getCount();
    EXPECT_EQ(s.lastLine(), "0 " + std::to_string(e->rowCount()) + " inks, " +
                                std::to_string(used) + " used on the pages, " +
                                std::to_string(e->plateCount()) + " plates");
    // Showing the intent column gives 9 columns in the order overprint, recipe, intent.
    p->ShowColumn(12, true);
    ASSERT_EQ(grid->GetNumberCols(), 9);
    EXPECT_EQ(grid->GetColLabelValue(6).utf8_string(), AppText("IDS_STAT_OVPRINT"));
    EXPECT_EQ(grid->GetColLabelValue(7).utf8_string(), AppText("IDS_STAT_RECIPE"));
    EXPECT_EQ(grid->GetColLabelValue(8).utf8_string(), AppText("IDS_CMM_RendInt"));
    EXPECT_EQ(s.model.colorColumns[6] > 0, true);
    // Hiding overprint moves recipe and intent to 6 and 7, relabelled; the texts follow.
    p->ShowColumn(10, false);
    ASSERT_EQ(grid->GetNumberCols(), 8);
    EXPECT_EQ(grid->GetColLabelValue(6).utf8_string(), AppText("IDS_STAT_RECIPE"));
    EXPECT_EQ(grid->GetColLabelValue(7).utf8_string(), AppText("IDS_CMM_RendInt"));
    EXPECT_EQ(s.cell(gold, 6), AppText("IDS_CMM_UsesCMYK"));
    EXPECT_EQ(s.cell(gold, 7), fromPdf);
    EXPECT_EQ(s.model.colorColumns[4], 0);
    // Shown again it stands at 6.
    p->ShowColumn(10, true);
    ASSERT_EQ(grid->GetNumberCols(), 9);
    EXPECT_EQ(grid->GetColLabelValue(6).utf8_string(), AppText("IDS_STAT_OVPRINT"));
    // Only intent shown: it sits at 6 and takes the seventh width.
    p->ShowColumn(10, false);
    p->ShowColumn(11, false);
    ASSERT_EQ(grid->GetNumberCols(), 7);
    EXPECT_EQ(p->GridColumnOf(PnlSpotColor::kColIntent), 6);
    EXPECT_EQ(grid->GetColSize(6), s.model.colorColumns[6]);
    EXPECT_EQ(s.cell(gold, 6), fromPdf);
    // The menus of the choice lists.
    std::unique_ptr<wxMenu> intents(p->BuildChoiceMenu(PnlSpotColor::kIntentList));
    EXPECT_EQ(intents->GetMenuItemCount(), 4u);
    EXPECT_NE(intents->FindItem(212), nullptr);
    EXPECT_NE(intents->FindItem(215), nullptr);
    std::unique_ptr<wxMenu> recipe(p->BuildChoiceMenu(PnlSpotColor::kRecipeList));
    EXPECT_EQ(recipe->FindItem(219), nullptr);
    EXPECT_EQ(recipe->GetMenuItemCount(), 3u);
    // Without a document the page empties its grid and disables its buttons.
    s.model.DetachDocument();
    p->UpdateValues(PnlSpotColor::InfoLines::Removed);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{p->m_btnApply, p->m_btnNew,
                                                        p->m_btnImport, p->m_btnReset,
                                                        p->m_btnSave, p->m_btnApplyObject})
        EXPECT_FALSE(w->IsEnabled()) << w->GetLabel();
}

TEST(SpotInkList, CommandsAndEditsChangeTheEngine) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    wxGrid* grid = p->m_gridColors;
    SpotHandler* e = s.engine();
    const int rows = e->rowCount();
    // New without a selection: NewColor, then NewColor1, each selected alone, red (table only).
    fptest::clickButton(p->m_btnNew);
    ASSERT_EQ(e->rowCount(), rows + 1);
    const int first = s.rowOf("NewColor");
    ASSERT_GE(first, 0);
    EXPECT_EQ(p->selectedRows().size(), 1u);
    EXPECT_EQ(p->selectedRows()[0], first);
    EXPECT_EQ(grid->GetCellTextColour(first, 1), wxColour(255, 0, 0));
    s.select({});
    fptest::clickButton(p->m_btnNew);
    const int second = s.rowOf("NewColor1");
    ASSERT_GE(second, 0);
    EXPECT_EQ(grid->GetNumberRows(), rows + 2);
    // New with a row selected copies that ink.
    const int gold = s.rowOf("Gold");
    s.select({gold});
    fptest::clickButton(p->m_btnNew);
    const int copy = s.rowOf("NewColor2");
    ASSERT_GE(copy, 0);
    double a[4] = {}, b[4] = {};
    e->rowColor(gold)->getCMYK(a);
    e->rowColor(copy)->getCMYK(b);
    EXPECT_NEAR(a[2], b[2], 1e-9);
    // Renaming onto another row's name is refused but makes the row local.
    const int copper = s.rowOf("Copper");
    p->SetName(copper, "Gold");
    EXPECT_STREQ(e->rowColor(copper)->getName(), "Copper");
    EXPECT_EQ(e->row(copper)->source, SpotRow::kLocal);
    // Remove: rows selected in the order NewColor1, NewColor (descending removal).
    s.select({});
    grid->SelectRow(second, true);
    grid->SelectRow(first, true);
    p->ReadGridSelection();
    p->UpdateControls(ControlsUpdate::Partial);
    EXPECT_TRUE(p->m_btnRemove->IsEnabled());
    fptest::clickButton(p->m_btnRemove);
    EXPECT_LT(s.rowOf("NewColor"), 0);
    EXPECT_LT(s.rowOf("NewColor1"), 0);
    EXPECT_GE(s.rowOf("NewColor2"), 0);
    EXPECT_EQ(grid->GetNumberRows(), e->rowCount());
    // A used document ink cannot be removed.
    s.select({s.rowOf("Gold")});
    EXPECT_FALSE(p->m_btnRemove->IsEnabled());
    // The cell menu: the output submenu offers every other plate under an id of its own range,
    // so no target reaches the source or type handlers; Process is off for a process ink.
    const int copperRow = s.rowOf("Copper"), goldRow = s.rowOf("Gold");
    s.select({copperRow});
    wxMenu* menu = p->PrepareCellMenu();
    wxMenu* outputs = menu->FindChildItem(20)->GetSubMenu();
    int goldId = -1;
    for (size_t i = 3; i < outputs->GetMenuItemCount(); ++i) {
        wxMenuItem* item = outputs->FindItemByPosition(i);
        EXPECT_GE(item->GetId(), PnlSpotColor::kTargetBase);
        EXPECT_NE(item->GetItemLabelText(), "Copper");
        if (item->GetItemLabelText() == "Gold")
            goldId = item->GetId();
    }
    ASSERT_EQ(goldId, PnlSpotColor::kTargetBase + goldRow);
    EXPECT_TRUE(outputs->IsEnabled(101));
    p->ApplyMenuChoice(goldId, "Gold");
    EXPECT_STREQ(e->rowColor(copperRow)->getAlias(), "Gold");
    EXPECT_EQ(s.cell(copperRow, 3), "Gold");
    EXPECT_EQ(s.cell(copperRow, 5), "");
    // An alias row keeps its type whatever is chosen.
    const int type = e->rowColor(copperRow)->getType();
    p->SetType(copperRow, wxString::FromUTF8(AppText("IDS_DieLine")));
    EXPECT_EQ(e->rowColor(copperRow)->getType(), type);
    // Back to its own plate through the output code.
    p->ApplyMenuChoice(100, wxString::FromUTF8(AppText("IDS_CMM_OUTPUT")));
    EXPECT_EQ(e->rowColor(copperRow)->getAlias(), nullptr);
    // The die-line type (position 4) is code 5.
    p->SetType(copperRow, wxString::FromUTF8(AppText("IDS_DieLine")));
    EXPECT_EQ(e->rowColor(copperRow)->getType(), 5);
    // Process on a process ink: the item is disabled and the output stays.
    s.select({0});
    menu = p->PrepareCellMenu();
    EXPECT_FALSE(menu->FindChildItem(20)->GetSubMenu()->IsEnabled(101));
    EXPECT_FALSE(menu->IsEnabled(21));
    const int cyanOutput = e->rowColor(0)->getOutput();
    p->SetOutput(0, wxString::FromUTF8(AppText("IDS_CMM_PROCESS")));
    EXPECT_EQ(e->rowColor(0)->getOutput(), cyanOutput);
    // A process ink's output choices hold no Process and never its own name.
    p->SetOutputChoices(0);
    EXPECT_EQ(p->outputChoices().Index(wxString::FromUTF8(AppText("IDS_CMM_PROCESS"))), wxNOT_FOUND);
    EXPECT_EQ(p->outputChoices().Index("Cyan"), wxNOT_FOUND);
    // The global source for an ink no book knows keeps the source and says so.
    const int copy2 = s.rowOf("NewColor2");
    const int before = e->row(copy2)->source;
    p->SetSource(copy2, wxString::FromUTF8(AppText("IDS_CMM_Global")));
    EXPECT_EQ(e->row(copy2)->source, before);
    EXPECT_NE(s.list.all().find("IDS_SpotColNotFound"), std::string::npos) << s.list.all();
    // A recipe value: Lab stored as typed, CMYK divided by 100.
    s.select({copy2});
    p->ShowDetails(copy2);
    EXPECT_TRUE(p->m_percentRecipe1->IsEnabled());
    p->m_percentRecipe3->ChangeValue("40");
    p->m_percentRecipe3->SetModified(true);
    fptest::sendKillFocus(p->m_percentRecipe3);
    EXPECT_NEAR(e->rowColor(copy2)->getComponent(2), 0.4, 1e-6);
    p->SetRecipeModel(copy2, wxString::FromUTF8(AppText("IDS_CMM_UsesLab")));
    ASSERT_TRUE(e->rowColor(copy2)->IsLab());
    p->m_percentRecipe2->ChangeValue("40");
    p->m_percentRecipe2->SetModified(true);
    fptest::sendKillFocus(p->m_percentRecipe2);
    EXPECT_NEAR(e->rowColor(copy2)->getComponent(1), 40, 1e-6);
    // The detail panes are empty and disabled with two rows selected.
    s.select({copy2, copperRow});
    p->ShowDetails(-1);
    EXPECT_FALSE(p->m_percentRecipe1->IsEnabled());
    // The deposit pane: the box gives the ink a deposit of factor 1.
    s.select({copperRow});
    p->m_notebook->SetSelection(2);
    EXPECT_TRUE(p->m_chkDeposit->IsEnabled());
    p->m_chkDeposit->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, 3518);
    tick.SetEventObject(p->m_chkDeposit);
    tick.SetInt(1);
    p->m_chkDeposit->GetEventHandler()->ProcessEvent(tick);
    ASSERT_NE(e->rowColor(copperRow)->getCMYKBG(), nullptr);
    EXPECT_NEAR(e->getDepositFactor(copperRow), 1.0, 1e-9);
    EXPECT_TRUE(p->m_percentDeposit->IsEnabled());
    // Reset empties the table: the local inks go, the document rows stay.
    fptest::clickButton(p->m_btnReset);
    EXPECT_LT(s.rowOf("NewColor2"), 0);
    EXPECT_GE(s.rowOf("Copper"), 0);
    EXPECT_EQ(grid->GetNumberRows(), e->rowCount());
}

TEST(SpotInkList, APickShowsTheColourAndTheKeysUndoAndRedo) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    ASSERT_TRUE(fptest::showAndSettle(s.dialog));
    AVPageView pageView = AVDocGetPageView(s.view->view());
    ASSERT_NE(pageView, nullptr);
    auto device = [&](double x, double y, int& dx, int& dy) {
        const ASFixedPoint pt{static_cast<ASFixed>(x * 65536), static_cast<ASFixed>(y * 65536)};
        AVDevCoord h = 0, v = 0;
        AVPageViewPointToDevice(pageView, &pt, &h, &v);
        dx = h;
        dy = v;
    };
    struct Case {
        const char* what;
        double x, y;
        std::string line;
    };
    const Case cases[] = {
        {"the Gold square", 90, 650, "Gold: 100.0%"},
        {"the DeviceN square shows Spot1 alone", 410, 650, "Spot1: 80.0%"},
        {"nothing hit: CMYK zero", 560, 100, "C: 0.0% M: 0.0% Y: 0.0% K: 0.0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int dx = 0, dy = 0;
        device(c.x, c.y, dx, dy);
        s.list.lines.clear();
        EXPECT_TRUE(p->ShowPickedColor(pageView, dx, dy, 0));
        ASSERT_FALSE(s.list.lines.empty());
        EXPECT_EQ(s.lastLine().rfind("0 " + c.line, 0), 0u) << s.lastLine();
    }
    // A click played into the page view as a real event reaches the page.
    {
        int dx = 0, dy = 0;
        device(90, 650, dx, dy);
        std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
        std::string error;
        ASSERT_TRUE(fphost::parseScript("click " + std::to_string(dx) + " " + std::to_string(dy) +
                                            "\n",
                                        parsed, error))
            << error;
        std::vector<fphost::ScriptEvent> events;
        for (auto& [kind, e] : parsed)
            events.push_back(e);
        s.list.lines.clear();
        fphost::playEvents(pageView, events);
        fptest::pumpWindows();
        EXPECT_NE(s.list.all().find("Gold: 100.0%"), std::string::npos) << s.list.all();
    }
    // The Silver image picked and converted: Ctrl+Z undoes, Ctrl+Shift+Z redoes one step.
    s.engine()->rowColor(s.rowOf("Silver"))->setOutput(1);
    int dx = 0, dy = 0;
    device(250, 450, dx, dy);
    p->ShowPickedColor(pageView, dx, dy, 0);
    ASSERT_TRUE(p->m_btnApplyObject->IsEnabled()) << s.list.all();
    EXPECT_FALSE(p->HandleUndoKey('Z', ControlKey::Held, ShiftKey::Up));
    fptest::clickButton(p->m_btnApplyObject);
    ASSERT_TRUE(p->CanUndo());
    EXPECT_FALSE(p->HandleUndoKey('Z', ControlKey::Up, ShiftKey::Up));
    EXPECT_FALSE(p->HandleUndoKey('Z', ControlKey::Held,
                                  ShiftKey::Held)); // nothing to redo: nothing undone either
    EXPECT_TRUE(p->CanUndo());
    EXPECT_TRUE(p->HandleUndoKey('Z', ControlKey::Held, ShiftKey::Up));
    EXPECT_FALSE(p->CanUndo());
    EXPECT_TRUE(p->CanRedo());
    EXPECT_TRUE(p->HandleUndoKey('Z', ControlKey::Held, ShiftKey::Held));
    EXPECT_TRUE(p->CanUndo());
    EXPECT_FALSE(p->CanRedo());
    // The popup opens 25 pixels left of clicks from x 26 on.
    EXPECT_EQ(PnlSpotColor::PopupX(20), 20);
    EXPECT_EQ(PnlSpotColor::PopupX(100), 75);
}

namespace {

// Answers the next host popup menu when it is mapped: notes which entries are enabled ("1" or
// "0" each) and activates entry `choose` (0-based).
class InkListMenuAnswer {
public:
    explicit InkListMenuAnswer(int choose) : choose_(choose) {
        signal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(signal_, 0, &InkListMenuAnswer::mapped, this, nullptr);
    }
    ~InkListMenuAnswer() { g_signal_remove_emission_hook(signal_, hook_); }
    InkListMenuAnswer(const InkListMenuAnswer&) = delete;
    InkListMenuAnswer& operator=(const InkListMenuAnswer&) = delete;

    bool shown = false;
    std::string enabled;

private:
    static gboolean mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* self = static_cast<InkListMenuAnswer*>(data);
        if (GTK_WIDGET(g_value_get_object(&params[0])) == fphost::Views::instance().activePopup &&
            !self->shown) {
            self->shown = true;
            g_idle_add(&InkListMenuAnswer::answer, self);
        }
        return TRUE;
    }
    static gboolean answer(gpointer data) {
        auto* self = static_cast<InkListMenuAnswer*>(data);
        GtkWidget* popup = fphost::Views::instance().activePopup;
        if (!popup)
            return G_SOURCE_REMOVE;
        GList* items = gtk_container_get_children(GTK_CONTAINER(popup));
        for (GList* i = items; i; i = i->next)
            self->enabled += gtk_widget_get_sensitive(GTK_WIDGET(i->data)) ? '1' : '0';
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(popup),
                                     GTK_WIDGET(g_list_nth_data(items, self->choose_)), TRUE);
        g_list_free(items);
        return G_SOURCE_REMOVE;
    }
    int choose_;
    guint signal_ = 0;
    gulong hook_ = 0;
};

} // namespace

// Ctrl+Z and Ctrl+Shift+Z typed on the palette as real key events and into the page view through
// the host's scripted input (the Edit menu's shortcuts), and the page view's right-click menu
// played through the host's scripted input, undo and redo the conversion of a
// picked object: the document is as before the conversion after each undo and as after it after
// each redo (qpdf's JSON); the menu enables only what can be done.
TEST(SpotInkList, TheHostsKeysAndRightClickMenuUndoAndRedoAConversion) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    ASSERT_TRUE(fptest::showAndSettle(s.dialog));
    AVPageView pageView = AVDocGetPageView(s.view->view());
    ASSERT_NE(pageView, nullptr);
    fphost::Views::instance().popupGrabWaitMs = 60000;
    const ASFixedPoint silver{static_cast<ASFixed>(250 * 65536), static_cast<ASFixed>(450 * 65536)};
    AVDevCoord dx = 0, dy = 0;
    AVPageViewPointToDevice(pageView, &silver, &dx, &dy);
    auto play = [&](const std::string& line) {
        std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
        std::string error;
        ASSERT_TRUE(fphost::parseScript(line + "\n", parsed, error)) << error;
        std::vector<fphost::ScriptEvent> events;
        for (auto& [kind, e] : parsed)
            events.push_back(e);
        fphost::playEvents(pageView, events);
        fptest::pumpWindows();
    };
    int saves = 0;
    auto json = [&] {
        const fs::path out = s.dir.path() / ("state" + std::to_string(++saves) + ".pdf");
        s.view->saveCopy(out);
        return spottest::qpdfJson(out);
    };
    const std::string before = json();
    s.engine()->rowColor(s.rowOf("Silver"))->setOutput(1);
    p->ShowPickedColor(pageView, dx, dy, 0);
    ASSERT_TRUE(p->m_btnApplyObject->IsEnabled()) << s.list.all();
    fptest::clickButton(p->m_btnApplyObject);
    ASSERT_TRUE(p->CanUndo());
    const std::string after = json();
    ASSERT_NE(after, before);

    // The keys, typed on the palette.
    p->m_gridColors->SetFocus();
    fptest::pumpWindows();
    wxUIActionSimulator keys;
    keys.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(fptest::waitForWindows([&] { return p->CanRedo(); }));
    EXPECT_FALSE(p->CanUndo());
    EXPECT_EQ(json(), before);
    keys.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(fptest::waitForWindows([&] { return p->CanUndo(); }));
    EXPECT_FALSE(p->CanRedo());
    EXPECT_EQ(json(), after);

    // The same keys typed into the page view reach the Edit menu's Undo and Redo of the page.
    play("key z ctrl");
    EXPECT_TRUE(p->CanRedo());
    EXPECT_FALSE(p->CanUndo());
    EXPECT_EQ(json(), before);
    play("key z ctrl shift");
    EXPECT_TRUE(p->CanUndo());
    EXPECT_FALSE(p->CanRedo());
    EXPECT_EQ(json(), after);

    struct Case {
        const char* what;
        int entry;
        const char* enabled;
        bool undone;
    };
    const Case cases[] = {{"Undo from the menu", 0, "10", true},
                          {"Redo from the menu", 1, "01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InkListMenuAnswer answer(c.entry);
        play("rclick " + std::to_string(dx) + " " + std::to_string(dy));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(answer.enabled, c.enabled);
        EXPECT_EQ(p->CanRedo(), c.undone);
        EXPECT_EQ(json(), c.undone ? before : after);
    }
}

TEST(SpotInkList, ColumnWidthsFollowTheGridAndNeverAllVanish) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    ASSERT_TRUE(fptest::showAndSettle(s.dialog));
    // A grid narrower than its fixed columns: the defaults.
    p->UpdatePage(-10000, DialogBasic::kIsCurrentPage);
    const int defaults[7] = {105, 77, 45, 67, 67, 45, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s.model.colorColumns[i], defaults[i]) << i;
    // Stored widths that sum to 0 start from the defaults, fitted to the grid.
    for (int& w : s.model.colorColumns)
        w = 0;
    p->ApplyColumnWidths();
    p->UpdatePage(DialogBasic::kNoWidthChange, DialogBasic::kIsCurrentPage);
    int sum = 0;
    for (int w : s.model.colorColumns)
        sum += w;
    EXPECT_GT(sum, 0);
    EXPECT_GT(s.model.colorColumns[0], 0);
    EXPECT_EQ(p->m_gridColors->GetColSize(1), s.model.colorColumns[0]);
    // In a grid narrower than the defaults need in the dialog font, the labels of the name,
    // target, source and type columns still fit (the grid scrolls instead).
    s.dialog->SetSize(420, s.dialog->GetSize().y);
    ASSERT_TRUE(fptest::showAndSettle(s.dialog));
    std::copy(std::begin(defaults), std::end(defaults), s.model.colorColumns);
    p->ApplyColumnWidths();
    p->UpdatePage(DialogBasic::kNoWidthChange, DialogBasic::kIsCurrentPage);
    wxClientDC dc(p->m_gridColors);
    dc.SetFont(p->m_gridColors->GetLabelFont());
    for (int col : {1, 3, 4, 5}) {
        const wxString label = p->m_gridColors->GetColLabelValue(col);
        EXPECT_LE(dc.GetTextExtent(label).x + 4, p->m_gridColors->GetColSize(col)) << label;
    }
}

TEST(SpotInkList, GrayAndProcessValuesAreFormatted) {
    WINDOWTEST_NEED_HOST();
    LayerColor gray(0.25, ASAtomNull);
    EXPECT_EQ(FormatColorValues(gray).utf8_string(), "K: 75.0%");
    LayerColor cmyk(0.1, 0.2, 0.3, 0.4, ASAtomNull);
    EXPECT_EQ(FormatColorValues(cmyk).utf8_string(), "C: 10.0% M: 20.0% Y: 30.0% K: 40.0%");
    LayerColor rgb(1.0, 0.5, 0.0, ASAtomNull);
    EXPECT_EQ(FormatColorValues(rgb).utf8_string(), "R: 100.0% G: 50.0% B: 0.0%");
}

// Apply on the page runs the current set over the bound document as the batch command does
// over the file: the same document (qpdf --json, IDs masked), which qpdf --check accepts.
TEST(SpotInkList, ApplyGivesWhatTheBatchCommandGives) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    // The set: Silver to Process, Copper ignored.
    SColTable set(2);
    const double silver[4] = {0.2, 0, 0, 0.4};
    auto ag = std::make_unique<SColor>("Silver", 0, 4, silver, -1);
    ag->setOutput(1);
    set.add(std::move(ag));
    const double copper[4] = {0, 0.5, 0.6, 0.2};
    auto cu = std::make_unique<SColor>("Copper", 0, 4, copper, -1);
    cu->setOutput(2);
    set.add(std::move(cu));
    ASSERT_TRUE(SpotHandler::writeTableFile(
        set, (s.user_.path() / SpotData::kSetFolder / "press.json").c_str()));
    s.model.LoadSetNames();
    PnlSpotColor* p = s.open();
    const fs::path original = s.dir.path() / "original.pdf";
    fs::copy_file(s.file, original);
    p->FillSetChoice();
    const int position = s.model.FindSet("press.json") + 2;
    fptest::pickChoice(p->m_choiceSets, position);
    ASSERT_EQ(s.model.currentSet(), position - 2);
    EXPECT_TRUE(p->m_btnDeleteSet->IsEnabled());
    EXPECT_EQ(s.cell(s.rowOf("Silver"), 3), AppText("IDS_CMM_PROCESS"));
    EXPECT_EQ(s.cell(s.rowOf("Silver"), 4), AppText("IDS_CMM_Local"));
    ASSERT_TRUE(s.model.IsWholeDocumentSelected());
    fptest::clickButton(p->m_btnApply);
    // The rows are read again: Copper is gone from the pages.
    EXPECT_EQ(p->m_gridColors->GetNumberRows(), s.engine()->rowCount());
    const fs::path ours = s.dir.path() / "ours.pdf";
    s.view->saveCopy(ours);
    const fs::path params = s.dir.path() / "params.txt";
    std::ofstream(params) << "SpotSet = press.json\n";
    const auto r = fptest::runProgram(
        {"env", "KV_STD_USERDATA=" + s.user_.path().string(),
         (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Spot_21",
         "--params", params.string(), "-o", (s.dir.path() / "out").string(), original.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path batched = s.dir.path() / "out" / "original.pdf";
    const std::string json = spottest::qpdfJson(ours);
    ASSERT_FALSE(json.empty());
    EXPECT_NE(json, spottest::qpdfJson(original));
    EXPECT_EQ(json, spottest::qpdfJson(batched));
    for (const fs::path& f : {ours, batched}) {
        const auto check = fptest::runProgram({"qpdf", "--check", f.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}

// A new user: an empty user folder (no profile, no set of the user's own) over the installation
// the build makes. The page lists the installation's "Default" set and reads its inks through the
// installation's press profile, saying nothing is missing; Apply with it gives the document the
// batch command gives over the same folder (qpdf --json), which qpdf --check accepts.
TEST(SpotInkList, ANewUsersApplyWithTheInstalledSetGivesWhatTheBatchCommandGives) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, inkListPages()));
    const fs::path original = dir.path() / "original.pdf";
    fs::copy_file(file, original);
    const fs::path ours = dir.path() / "ours.pdf";
    fs::path user;
    {
        fptest::UserData fresh;
        fptest::OwnEnvironment own((fptest::binaryDir() / "plug_ins").string());
        user = fresh.path();
        LoadStringTable("ENU");
        ReadSettings("Folioprep21.prefs");
        EXPECT_FALSE(fs::exists(user / SpotData::kSetFolder / "Default"));
        EXPECT_EQ(GetDefaultCMYKProfilePath(), ToolEnvironment::Get()->InstalledICCProfileFolder() +
                                                   "press/ECI Offset 2009/ISOcoated_v2_eci.icc");
        settingstest::HostView view(file);
        ToolDocument::Follow(view.view());
        fptest::MessageLines list;
        ToolRunContext run{GetStringTable()};
        run.reportList = &list;
        {
            SpotData model;
            ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
            auto* dialog =
                new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours", wxDefaultPosition,
                             wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            auto* p = new PnlSpotColor(dialog, &model);
            sizer->Add(p, 1, wxEXPAND);
            dialog->SetSizerAndFit(sizer);
            p->EnterPage();
            p->FillSetChoice();
            const int set = model.FindSet("Default");
            ASSERT_GE(set, 0);
            EXPECT_TRUE(model.IsInstalledSet("Default"));
            fptest::pickChoice(p->m_choiceSets, set + 2);
            ASSERT_EQ(model.currentSet(), set);
            ASSERT_TRUE(model.IsWholeDocumentSelected());
            fptest::clickButton(p->m_btnApply);
            view.saveCopy(ours);
            p->LeavePage();
            dialog->Destroy();
            fptest::pumpWindows();
            model.DetachDocument();
        }
        ToolDocument::Follow(nullptr);
        WriteSettings();
        // No error: a profile or set the window looked for only in the user's folder is said.
        for (const std::string& line : list.lines)
            EXPECT_NE(line.rfind("2 ", 0), 0u) << list.all();
        // The batch command over the same user folder.
        const fs::path params = dir.path() / "params.txt";
        std::ofstream(params) << "SpotSet = Default\n";
        const auto r = fptest::runProgram(
            {"env", "KV_STD_USERDATA=" + user.string(),
             (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Spot_21",
             "--params", params.string(), "-o", (dir.path() / "out").string(), original.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    const fs::path batched = dir.path() / "out" / "original.pdf";
    const std::string json = spottest::qpdfJson(ours);
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json, spottest::qpdfJson(batched));
    for (const fs::path& f : {ours, batched}) {
        const auto check = fptest::runProgram({"qpdf", "--check", f.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}

// Import through the colour-table editor: a new colour adds a row and says so; colours that
// exist already only update their rows and add no line.
TEST(SpotInkList, ImportAddsNewInksAndUpdatesKnownOnes) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    struct Case {
        std::vector<const char*> names;
        int added;
    };
    for (const Case& c : {Case{{"Teal", "Gold"}, 1}, Case{{"Teal"}, 0}}) {
        SCOPED_TRACE(c.names.front());
        PnlSpotColor::SetTableDialogSeam([&](DlgSpotCTable& dialog) {
            SColTable* table = dialog.callerTable();
            for (const char* name : c.names) {
                const double v[4] = {0.6, 0, 0.3, 0};
                table->add(std::make_unique<SColor>(name, 0, 4, v, -1));
            }
            return static_cast<int>(kResultOK);
        });
        const int rows = s.engine()->rowCount();
        s.list.lines.clear();
        fptest::clickButton(p->m_btnImport);
        PnlSpotColor::SetTableDialogSeam(nullptr);
        EXPECT_EQ(s.engine()->rowCount(), rows + c.added);
        EXPECT_EQ(s.list.all().find("0 1 ink imported") != std::string::npos, c.added > 0)
            << s.list.all();
        EXPECT_GE(s.rowOf("Teal"), 0);
        EXPECT_EQ(p->m_gridColors->GetNumberRows(), s.engine()->rowCount());
    }
}

// Rows chosen with the mouse and the arrow keys, and an edited cell reaching the engine.
TEST(SpotInkList, ClicksKeysAndCellEditsSelectAndChangeRows) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotColor* p = s.open();
    ASSERT_TRUE(fptest::showAndSettle(s.dialog));
    wxGrid* grid = p->m_gridColors;
    auto click = [&](int row, int modifiers) {
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, 0, -1, -1, true,
                          wxKeyboardState((modifiers & 2) != 0, (modifiers & 1) != 0));
        grid->GetEventHandler()->ProcessEvent(event);
        fptest::pumpWindows();
        // The grid's own handling of the click: it shows the page's selection.
        grid->ClearSelection();
        for (int r : p->selectedRows())
            grid->SelectRow(r, true);
    };
    auto rows = [&] {
        std::string out;
        for (int r : p->selectedRows())
            out += (out.empty() ? "" : " ") + std::to_string(r);
        return out;
    };
    struct Case {
        const char* what;
        int row, modifiers;
        const char* selected;
    };
    const Case cases[] = {
        {"a plain click", 2, 0, "2"},
        {"Ctrl adds a row", 4, 2, "2 4"},
        {"Ctrl on a selected row takes it away", 2, 2, "4"},
        {"Shift adds the range from the anchor", 6, 1, "4 2 3 5 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(c.row, c.modifiers);
        EXPECT_EQ(rows(), c.selected);
    }
    // The anchor beyond the last row: a Shift range starts at row 0.
    grid->ClearSelection();
    fptest::pumpWindows();
    const int last = grid->GetNumberRows() - 1;
    click(last, 0);
    s.engine()->newColor("Extra", -1);
    p->FillList(-1);
    grid->DeleteRows(grid->GetNumberRows() - 2, 2);
    p->ReadGridSelection();
    grid->ClearSelection();
    click(1, 1);
    EXPECT_EQ(rows(), "0 1");
    p->FillList(-1);
    // Down and Up move the single selection.
    click(3, 0);
    wxKeyEvent down(wxEVT_KEY_UP);
    down.m_keyCode = WXK_DOWN;
    p->OnGridKeyUp(down);
    EXPECT_EQ(rows(), "4");
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_UP;
    p->OnGridKeyUp(up);
    p->OnGridKeyUp(up);
    EXPECT_EQ(rows(), "2");
    // A type cell edited to Opaque reaches the engine and makes the row local.
    const int gold = s.rowOf("Gold");
    grid->SetCellValue(gold, 5, wxString::FromUTF8(AppText("IDS_Opaque")));
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, gold, 5);
    grid->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(s.engine()->rowColor(gold)->getType(), 2);
    EXPECT_EQ(s.engine()->row(gold)->source, SpotRow::kLocal);
    EXPECT_EQ(rows(), "2"); // the selection array is the click's; the grid shows the edited row
    EXPECT_TRUE(grid->IsInSelection(gold, 0));
}

// The tool's palette page (tool 4) holds the ink list, binds the model to the active document
// when shown (once) and detaches it when left; it passes the window check.
TEST(SpotInkList, TheToolPageBindsTheDocumentWhileShown) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    s.model.DetachDocument();
    EXPECT_NE(GetPalettePanelFactory(DlgSpot::kPaletteIndex), nullptr);
    struct Host {
        explicit Host(ToolRunContext* run) {
            dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours", wxDefaultPosition,
                                  wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            dialog->SetSizer(sizer);
            panel = new DlgSpot(run, dialog, sizer);
            panel->ShowTool(true);
            dialog->Fit();
        }
        wxDialog* dialog = nullptr;
        DlgSpot* panel = nullptr;
    };
    {
        Host host(&s.run);
        SpotData* model = host.panel->GetData();
        ASSERT_NE(model->documentView(), nullptr);
        ASSERT_NE(model->engine(), nullptr);
        PnlSpotColor* inks = host.panel->inkListPage();
        EXPECT_EQ(host.panel->GetPage(-1), static_cast<wxWindow*>(inks));
        EXPECT_TRUE(inks->entered());
        EXPECT_EQ(inks->m_gridColors->GetNumberRows(), model->engine()->rowCount());
        // Entering again binds nothing anew.
        SpotHandler* engine = model->engine();
        host.panel->EnterPage();
        EXPECT_EQ(model->engine(), engine);
        host.panel->ShowTool(false);
        EXPECT_EQ(model->documentView(), nullptr);
        EXPECT_FALSE(inks->entered());
        host.dialog->Destroy();
        fptest::pumpWindows();
    }
    fptest::WindowCheck check;
    check.name = "dlg_spot";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            Host host(&s.run);
            return host.dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

// The defaults page: the thresholds keep their order and ranges, the boxes reach the model when
// the page is left, the process set follows the choice, an unreachable server is switched off
// again with its error line; the page passes the window check inside the tool's notebook.
TEST(SpotInkList, TheDefaultsPageSetsTheModel) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotPrefs page(GetAcrobatFrame(), &s.model);
    page.EnterPage();
    MulticolorAnalysis& a = s.model.analysis();
    a.lowerLimit = 3.0;
    a.upperLimit = 6.0;
    page.UpdateValues();
    struct Case {
        const char* what;
        wxTextCtrl* entry;
        const char* typed;
        double* stored;
        double expected;
    };
    const Case cases[] = {
        {"a warning at the error limit", page.m_dblWarning, "6.0", &a.lowerLimit, 5.9},
        {"an error at the warning limit", page.m_dblError, "5.9", &a.upperLimit, 6.0},
        {"a decimal comma", page.m_dblWarning, "2,5", &a.lowerLimit, 2.5},
        {"an error at the warning limit", page.m_dblError, "2.5", &a.upperLimit, 2.6},
        {"0 % below its range", page.m_pctZero, "0.05", &a.lowCut, 0.001},
        {"100 % below its range", page.m_pctOne, "85", &a.highCut, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.entry->ChangeValue(c.typed);
        c.entry->SetModified(true);
        fptest::sendKillFocus(c.entry);
        EXPECT_NEAR(*c.stored, c.expected, 1e-9);
    }
    EXPECT_EQ(page.m_pctOne->GetValue(), 90.0);
    // An entry that was not edited changes nothing.
    a.lowerLimit = 1.0;
    fptest::sendKillFocus(page.m_dblWarning);
    EXPECT_EQ(a.lowerLimit, 1.0);
    // The boxes and choices take effect when the page is left.
    const bool trim = s.model.localTable()->AliasTrim;
    page.m_chkTrim->SetValue(!trim);
    page.m_chkUseTables->SetValue(true);
    page.m_choiceTarget->SetSelection(2);
    page.m_choiceFormula->SetSelection(1);
    page.m_chkRound->SetValue(true);
    EXPECT_EQ(s.model.localTable()->AliasTrim, trim);
    page.LeavePage();
    EXPECT_EQ(s.model.localTable()->AliasTrim, !trim);
    EXPECT_TRUE(s.model.localTable()->UseTables);
    EXPECT_EQ(s.model.localTable()->output, 2);
    EXPECT_EQ(s.engine()->rowColor(s.rowOf("Gold"))->getOutput(), 2);
    EXPECT_FALSE(a.useCIEDE2000);
    EXPECT_TRUE(a.wholePercent);
    // Six colours from the choice: the preference table's process set is CMYKOG, shown as
    // entry 1 with no fourth entry; the ink list then offers the set's model. The six-colour
    // profile is the one the build generates.
    const fs::path mc6 = fs::path(GetICCProfileFolder()) / "Multicolor";
    fs::create_directories(mc6);
    fs::copy_file(fptest::binaryDir() / "plug_ins/profiles/Multicolor/MC6_Ave-PT1_OG_300K98G50.icc",
                  mc6 / "MC6_Ave-PT1_OG_300K98G50.icc", fs::copy_options::overwrite_existing);
    fptest::pickChoice(page.m_choiceProcess, 1);
    const SColTable* set = s.model.localTable()->getProcessTable();
    ASSERT_NE(set, nullptr) << s.list.all();
    EXPECT_TRUE(set->isProcessCMYKOG());
    EXPECT_EQ(page.m_choiceProcess->GetSelection(), 1);
    EXPECT_EQ(page.m_choiceProcess->GetCount(), 3u);
    PnlSpotColor* inks = s.open();
    EXPECT_EQ(inks->m_choiceRecipeModel->GetCount(), 4u);
    std::unique_ptr<wxMenu> recipe(inks->BuildChoiceMenu(PnlSpotColor::kRecipeList));
    EXPECT_NE(recipe->FindItem(219), nullptr);
    inks->LeavePage();
    inks->EnterPage();
    EXPECT_EQ(inks->m_choiceRecipeModel->GetCount(), 4u);
    fptest::pickChoice(page.m_choiceProcess, 0);
    // An unreachable server: switched off again, with its error line.
    page.m_txtServer->ChangeValue("127.0.0.1:9");
    page.m_chkServer->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, 3551);
    tick.SetEventObject(page.m_chkServer);
    tick.SetInt(1);
    page.GetEventHandler()->ProcessEvent(tick);
    EXPECT_FALSE(page.m_chkServer->GetValue());
    EXPECT_TRUE(page.m_txtFolder->IsEnabled());
    EXPECT_EQ(s.lastLine().rfind("2 The master-data server 127.0.0.1:9 does not answer", 0), 0u)
        << s.list.all();
}

TEST(SpotInkList, TheDefaultsPagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    InkListSetup s;
    s.model.DetachDocument();
    fptest::WindowCheck check;
    check.name = "dlg_spot_defaults";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours",
                                        wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            dialog->SetSizer(sizer);
            auto* panel = new DlgSpot(&s.run, dialog, sizer);
            panel->ShowTool(true);
            panel->m_notebook->SetSelection(1);
            dialog->Fit();
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GT(report.controls, 25);
}
