// The spot-colour tool's multicolour analysis page and its export dialog in the in-process host
// (Xvfb), on a document made in the test whose spot inks take Lab values from a set: the window
// checks, the grid against the model and a numpy CIEDE2000, the sort and Lab-column cases, the
// selection rules, the enabling, typed recipes, optimising, the CGATS export read back by a
// small Python reader, and Apply printing the recipes on the six plates of the press profile
// (Ghostscript tiffsep).
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/multicolor_analysis.h"
#include "settings/report_preferences.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolkit_sizes.h"
#include "toolui/toolui_environment.h"
#include "tools/spot/dlg_spot.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "tools/spot/dlg_spot_exp_mrvlx.h"
#include "tools/spot/pnl_spot_analyze.h"

namespace fs = std::filesystem;

namespace {

fs::path analysisProfile(const char* relative) {
    return fptest::binaryDir() / "plug_ins" / "profiles" / relative;
}
const char* const kSixColours = "Multicolor/MC6_Ave-PT1_OG_300K98G50.icc";
const char* const kPressCmyk = "press/ECI Offset 2009/ISOcoated_v2_eci.icc";

// Five spot inks painted side by side; the set gives four of them Lab values (one far outside
// the press gamut), the fifth keeps its CMYK alternate only.
std::string analysisPages() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
                          "Cu": ["Copper", [0, 0.5, 0.7, 0.2]], "Vi": ["Violet", [0.6, 0.9, 0, 0]],
                          "Pl": ["Plain", [0.3, 0.3, 0, 0]]},
              "pages": [{"res": ["Au", "Ag", "Cu", "Vi", "Pl"],
                         "paint": [["Au", [1], [40, 600, 100, 100]],
                                   ["Ag", [1], [160, 600, 100, 100]],
                                   ["Cu", [1], [280, 600, 100, 100]],
                                   ["Vi", [1], [400, 600, 100, 100]],
                                   ["Pl", [1], [40, 400, 100, 100]]]}]})";
}

struct LabInk {
    const char* name;
    double lab[3];
};
const LabInk kLabInks[] = {{"Gold", {75, 5, 70}},
                           {"Silver", {70, 0, -2}},
                           {"Copper", {50, 35, 40}},
                           {"Violet", {30, 60, -90}}};

class AnalysisSetup {
public:
    explicit AnalysisSetup(const char* profile = kSixColours)
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fs::create_directories(user_.path() / SpotData::kSetFolder);
        ReadSettings("Folioprep21.prefs");
        spottest::installPressProfile();
        GlobalSettings()->SetString("SpotICC", analysisProfile(profile).c_str());
        EXPECT_TRUE(spottest::writePages(file, analysisPages()));
        SColTable set(4);
        const double white[3] = {0.9642, 1, 0.8249};
        const double range[4] = {-128, 127, -128, 127};
        const double black[3] = {0, 0, 0};
        for (const LabInk& ink : kLabInks)
            set.add(std::make_unique<SColor>(ink.name, white, ink.lab, 0, -1, range, black));
        EXPECT_TRUE(SpotHandler::writeTableFile(
            set, (user_.path() / SpotData::kSetFolder / "lab.json").c_str()));
        model.LoadSetNames();
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        run = std::make_unique<ToolRunContext>(GetStringTable());
        run->reportList = &list;
        attached = model.AttachDocument(run.get(), view->view()) &&
                   model.SelectSet(model.FindSet("lab.json"));
    }
    ~AnalysisSetup() {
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
    PnlSpotAnalyze* open() {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Multicolour", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel = new PnlSpotAnalyze(dialog, &model);
        sizer->Add(panel, 1, wxEXPAND);
        dialog->SetSizer(sizer);
        dialog->SetSize(640, 420);
        panel->EnterPage();
        return panel;
    }
    KVUIGrid* grid() const { return panel->m_gridAnalysis; }
    // Column 0: the name its colour renderer draws.
    std::string cell(int row, int col) const {
        if (col == 0) {
            wxGridCellRenderer* r = panel->m_gridAnalysis->GetCellRenderer(row, 0);
            auto* colour = dynamic_cast<MyColRenderer*>(r);
            const std::string text = colour ? wxString(colour->text()).utf8_string() : "";
            r->DecRef();
            return text;
        }
        return panel->m_gridAnalysis->GetCellValue(row, col).utf8_string();
    }
    // The names of the grid's rows, in grid order.
    std::string names() const {
        std::string out;
        for (int r = 0; r < grid()->GetNumberRows(); ++r)
            out += (r ? "," : "") + cell(r, 0);
        return out;
    }
    std::string selection() const {
        std::string out;
        for (int r : panel->selectedRows())
            out += (out.empty() ? "" : ",") + std::to_string(r);
        return out;
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "inks.pdf";
    std::unique_ptr<settingstest::HostView> view;
    // Made once the texts are loaded, so that its messages are sentences.
    std::unique_ptr<ToolRunContext> run;
    fptest::MessageLines list;
    SpotData model;
    bool attached = false;
    wxDialog* dialog = nullptr;
    PnlSpotAnalyze* panel = nullptr;
};

} // namespace

TEST(SpotAnalysis, ThePageAndTheExportDialogPassTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    fptest::WindowCheck check;
    check.name = "pnl_spot_analyze";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Multicolour",
                                        wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            auto* page = new PnlSpotAnalyze(dialog, &s.model);
            sizer->Add(page, 1, wxEXPAND);
            dialog->SetSizer(sizer);
            page->EnterPage();
            page->ClickRow(0, ControlKey::Up, ShiftKey::Up);
            dialog->Fit();
            // As the palette fits its pages, the page is fitted as GTK shows it: GTK's entries
            // take their height only then.
            FitAsGtkShows(dialog, [dialog] { dialog->Fit(); });
            dialog->Bind(wxEVT_DESTROY, [page](wxWindowDestroyEvent& e) {
                if (e.GetWindow() == page->GetParent())
                    page->LeavePage();
                e.Skip();
            });
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GT(report.controls, 20);

    fptest::WindowCheck exportCheck;
    exportCheck.name = "dlg_spot_exp_mrvlx";
    exportCheck.resize = false;
    DlgSpotExpMrvlx::SetShowSeam([](DlgSpotExpMrvlx&) { return 0; });
    const auto exported = fptest::checkWindow(
        [&]() -> wxWindow* { return new DlgSpotExpMrvlx(GetAcrobatFrame(), &s.model); },
        exportCheck);
    DlgSpotExpMrvlx::SetShowSeam(nullptr);
    EXPECT_TRUE(exported.ok()) << exported.text();
}

TEST(SpotAnalysis, TheLayoutsHoldTheirControlsWithTheirIds) {
    WINDOWTEST_NEED_HOST();
    RCExpMrvlx dialog(GetAcrobatFrame());
    const wxWindowList& children = dialog.GetChildren();
    ASSERT_EQ(children.GetCount(), 4u);
    auto it = children.begin();
    EXPECT_EQ(*it++, static_cast<wxWindow*>(dialog.m_lblCondition));
    EXPECT_EQ(*it++, static_cast<wxWindow*>(dialog.m_choiceCondition));
    EXPECT_EQ(*it++, static_cast<wxWindow*>(dialog.m_btnSaveAs));
    EXPECT_EQ(*it++, static_cast<wxWindow*>(dialog.m_btnCancel));
    EXPECT_EQ(dialog.m_btnSaveAs->GetId(), 5100);
    EXPECT_EQ(dialog.m_btnCancel->GetId(), 5101);
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_btnSaveAs);
    RCSpotAnalyze page(GetAcrobatFrame());
    const std::pair<wxWindow*, int> ids[] = {
        {page.m_txtProfile, 3540}, {page.m_btnProfile, 3541},  {page.m_choiceIntent, 3542},
        {page.m_chkBPC, 3543},     {page.m_btnReport, 3544},   {page.m_btnMeasure, 3545},
        {page.m_btnReset, 3546},   {page.m_choiceSeps, 3547},  {page.m_btnOptimize, 3548},
        {page.m_btnExport, 3549},  {page.m_btnApply, 3550}};
    for (const auto& [control, id] : ids)
        EXPECT_EQ(control->GetId(), id);
    EXPECT_EQ(page.m_gridAnalysis->GetNumberCols(), 3);
    EXPECT_EQ(page.m_gridAnalysis->GetName(), "KVUIGrid");
}

// Entering starts the analysis: one row per ink with Lab values (Plain has none), the six inks
// of the profile over their entries, the recipe label, and each row's dE00 as a numpy
// CIEDE2000 (checked on published pairs first) computes it from the Lab values shown.
TEST(SpotAnalysis, EnteringFillsTheGridAsTheAnalysisComputesIt) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    s.model.analysisColumns[1] = PnlSpotAnalyze::kLabWidth;
    PnlSpotAnalyze* p = s.open();
    const SColTable* sources = s.model.analysis().sources();
    ASSERT_NE(sources, nullptr);
    ASSERT_NE(s.model.analysis().results(), nullptr);
    EXPECT_EQ(s.grid()->GetNumberRows(), 4);
    EXPECT_EQ(s.grid()->GetNumberCols(), 4);
    EXPECT_EQ(s.names().find("Plain"), std::string::npos);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(p->inkEntry(i)->IsShown()) << i;
    for (int i = 6; i < PnlSpotAnalyze::kInkEntries; ++i)
        EXPECT_FALSE(p->inkEntry(i)->IsShown()) << i;
    EXPECT_TRUE(p->WantsOwnTool());
    // C M Y K and the two further inks, each under the last digit of a "%5.1lf " value.
    EXPECT_EQ(s.grid()->GetColLabelValue(2).utf8_string(), "    C     M     Y     K    S1    S2");
    EXPECT_EQ(s.grid()->GetColLabelValue(3).utf8_string(), "dE00");
    EXPECT_EQ(s.grid()->GetColLabelValue(1).utf8_string(), AppText("IDS_CMM_UsesLab"));
    std::ostringstream pairs;
    for (int r = 0; r < 4; ++r) {
        double a[3], b[3];
        ASSERT_TRUE(sources->at(r)->getLab(a));
        ASSERT_TRUE(s.model.analysis().results()->at(r)->getLab(b));
        pairs << a[0] << ' ' << a[1] << ' ' << a[2] << ' ' << b[0] << ' ' << b[1] << ' ' << b[2]
              << ' ' << s.cell(r, 3) << '\n';
        // Each recipe value is shown with one decimal, six of them.
        std::istringstream recipe(s.cell(r, 2));
        int values = 0;
        for (double v; recipe >> v;)
            ++values;
        EXPECT_EQ(values, 6);
    }
    const fs::path input = s.dir.path() / "pairs.txt";
    std::ofstream(input) << pairs.str();
    EXPECT_EQ(settingstest::runPython(R"(
import sys, numpy as np
def de00(l1, l2):
    L1, a1, b1 = l1; L2, a2, b2 = l2
    C1, C2 = np.hypot(a1, b1), np.hypot(a2, b2)
    G = 0.5 * (1 - np.sqrt(((C1 + C2) / 2) ** 7 / (((C1 + C2) / 2) ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1 = np.degrees(np.arctan2(b1, a1p)) % 360
    h2 = np.degrees(np.arctan2(b2, a2p)) % 360
    dL, dC = L2 - L1, C2p - C1p
    dh = h2 - h1
    if C1p * C2p == 0: dh = 0
    elif dh > 180: dh -= 360
    elif dh < -180: dh += 360
    dH = 2 * np.sqrt(C1p * C2p) * np.sin(np.radians(dh / 2))
    Lm, Cm = (L1 + L2) / 2, (C1p + C2p) / 2
    hm = h1 + h2
    if C1p * C2p != 0:
        if abs(h1 - h2) <= 180: hm = (h1 + h2) / 2
        elif h1 + h2 < 360: hm = (h1 + h2 + 360) / 2
        else: hm = (h1 + h2 - 360) / 2
    T = 1 - 0.17 * np.cos(np.radians(hm - 30)) + 0.24 * np.cos(np.radians(2 * hm)) \
        + 0.32 * np.cos(np.radians(3 * hm + 6)) - 0.20 * np.cos(np.radians(4 * hm - 63))
    dT = 30 * np.exp(-((hm - 275) / 25) ** 2)
    Rc = 2 * np.sqrt(Cm ** 7 / (Cm ** 7 + 25.0 ** 7))
    SL = 1 + 0.015 * (Lm - 50) ** 2 / np.sqrt(20 + (Lm - 50) ** 2)
    SC, SH = 1 + 0.045 * Cm, 1 + 0.015 * Cm * T
    RT = -np.sin(np.radians(2 * dT)) * Rc
    return np.sqrt((dL / SL) ** 2 + (dC / SC) ** 2 + (dH / SH) ** 2 + RT * (dC / SC) * (dH / SH))
# Published pairs (Sharma, Wu and Dalal): the reader is right before it judges.
for l1, l2, d in [((50, 2.6772, -79.7751), (50, 0, -82.7485), 2.0425),
                  ((50, -1.3802, -84.2814), (50, 0, -82.7485), 1.0),
                  ((50, 2.5, 0), (73, 25, -18), 27.1492),
                  ((90.8027, -2.0831, 1.441), (91.1528, -1.6435, 0.0447), 1.4441)]:
    assert abs(de00(l1, l2) - d) < 1e-4, (l1, l2, de00(l1, l2))
bad = []
for line in open(sys.argv[1]):
    v = [float(x) for x in line.split()]
    if abs(de00(v[0:3], v[3:6]) - v[6]) > 0.006: bad.append((v, de00(v[0:3], v[3:6])))
print(bad)
)",
                                      {input.string()}),
              "[]\n");
    // The text colour follows the thresholds; Violet lies far outside the press gamut.
    for (int r = 0; r < 4; ++r) {
        const double d = s.model.GetDeltaE(r);
        const wxColour expected = d <= s.model.analysis().lowerLimit   ? wxColour(0, 128, 0)
                                  : d <= s.model.analysis().upperLimit ? wxColour(220, 180, 40)
                                                                       : wxColour(255, 0, 0);
        EXPECT_EQ(s.grid()->GetCellTextColour(r, 3), expected) << s.cell(r, 0);
    }
    // Leaving drops the analysis and its messages.
    p->LeavePage();
    EXPECT_EQ(s.model.analysis().sources(), nullptr);
    EXPECT_FALSE(p->WantsOwnTool());
}

TEST(SpotAnalysis, ColumnLabelsSortAndTheLabColumnComesAndGoes) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    s.model.analysisColumns[1] = 0;
    s.model.analysis().sortOrder = 0;
    PnlSpotAnalyze* p = s.open();
    ASSERT_EQ(s.grid()->GetNumberCols(), 3);
    EXPECT_EQ(p->ColumnOfKind(PnlSpotAnalyze::kKindRecipe), 1);
    EXPECT_EQ(p->ColumnOfKind(PnlSpotAnalyze::kKindDeltaE), 2);
    const std::string standard = s.names();
    auto differences = [&] {
        std::vector<double> out;
        for (int r = 0; r < s.grid()->GetNumberRows(); ++r)
            out.push_back(s.model.GetDeltaE(r));
        return out;
    };
    struct Case {
        const char* what;
        int column; // -1: the Delta E column
        bool changes;
        int mode;
    };
    const Case cases[] = {{"another label while unsorted", 0, false, 0},
                          {"the Delta E label sorts descending", -1, true, 2},
                          {"a second click reverses", -1, true, 1},
                          {"a third click reverses again", -1, true, 2},
                          {"another label brings the standard order back", 0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int column = c.column < 0 ? p->ColumnOfKind(PnlSpotAnalyze::kKindDeltaE) : c.column;
        EXPECT_EQ(p->SortByColumnLabel(column), c.changes);
        EXPECT_EQ(s.model.analysis().sortOrder, c.mode);
        EXPECT_EQ(s.grid()->markerIndex, c.mode);
        const std::vector<double> d = differences();
        if (c.mode == 2)
            EXPECT_TRUE(std::is_sorted(d.rbegin(), d.rend()));
        else if (c.mode == 1)
            EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
        else
            EXPECT_EQ(s.names(), standard);
        // The rows shown are the model's rows.
        for (int r = 0; r < s.grid()->GetNumberRows(); ++r)
            EXPECT_EQ(s.cell(r, 0), s.model.analysis().sources()->at(r)->getName());
    }
    // The header menu shows the Lab item ticked exactly while the column exists.
    wxMenu* menu = p->PrepareHeaderMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsChecked(PnlSpotAnalyze::kLabMenuItem));
    menu->Check(PnlSpotAnalyze::kLabMenuItem, true);
    wxCommandEvent choose(wxEVT_MENU, PnlSpotAnalyze::kLabMenuItem);
    p->GetEventHandler()->ProcessEvent(choose);
    ASSERT_EQ(s.grid()->GetNumberCols(), 4);
    EXPECT_EQ(s.grid()->GetColLabelValue(1).utf8_string(), AppText("IDS_CMM_UsesLab"));
    EXPECT_EQ(s.grid()->markedColumn, 3);
    EXPECT_GT(s.model.analysisColumns[1], 0);
    double lab[3];
    ASSERT_TRUE(s.model.analysis().sources()->at(0)->getLab(lab));
    EXPECT_EQ(s.cell(0, 1), wxString::Format("%6.1lf %5.1lf %5.1lf", lab[0], lab[1], lab[2]).utf8_string());
    EXPECT_TRUE(p->PrepareHeaderMenu()->IsChecked(PnlSpotAnalyze::kLabMenuItem));
    p->ShowLabColumn(false);
    EXPECT_EQ(s.grid()->GetNumberCols(), 3);
    EXPECT_EQ(s.model.analysisColumns[1], 0);
    EXPECT_EQ(s.grid()->GetColLabelValue(2).utf8_string(), "dE00");
    EXPECT_EQ(s.grid()->markedColumn, 2);
}

// The selection list follows the grid's rules; the commands are enabled by its length.
TEST(SpotAnalysis, SelectionRulesAndEnabling) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotAnalyze* p = s.open();
    EXPECT_FALSE(p->m_btnApply->IsEnabled());
    EXPECT_FALSE(p->m_btnOptimize->IsEnabled());
    EXPECT_TRUE(p->m_btnReport->IsEnabled());
    EXPECT_TRUE(p->m_btnProfile->IsEnabled());
    // Shift with an empty list selects from row 0.
    p->ClickRow(2, ControlKey::Up, ShiftKey::Held);
    EXPECT_EQ(s.selection(), "0,1,2");
    p->ClickRow(3, ControlKey::Up, ShiftKey::Up);
    EXPECT_EQ(s.selection(), "3");
    p->ClickRow(1, ControlKey::Held, ShiftKey::Up);
    EXPECT_EQ(s.selection(), "3,1");
    EXPECT_EQ(p->currentRow(), 1);
    for (wxWindow* w : std::initializer_list<wxWindow*>{p->m_btnApply, p->m_btnMeasure, p->m_btnReset,
                                                        p->m_btnOptimize, p->m_btnExport})
        EXPECT_TRUE(w->IsEnabled()) << w->GetId();
    // The current row's recipe is in the entries, its colour in the swatch.
    const SColor* current = s.model.analysis().results()->at(1);
    EXPECT_NEAR(p->inkEntry(0)->GetValue(), current->getComponent(0) * 100, 0.051);
    // After a refresh the list is ascending: the current row is the highest.
    p->UpdateValues();
    EXPECT_EQ(s.selection(), "1,3");
    EXPECT_EQ(p->currentRow(), 3);
    // Ctrl on a selected row takes it out.
    p->ClickRow(3, ControlKey::Held, ShiftKey::Up);
    EXPECT_EQ(s.selection(), "1");
    // Arrow keys: down from 1, up twice (the second from row 0 is left to the grid).
    EXPECT_TRUE(p->MoveSelection(RowStep::Down));
    EXPECT_EQ(s.selection(), "2");
    EXPECT_TRUE(p->MoveSelection(RowStep::Up));
    EXPECT_TRUE(p->MoveSelection(RowStep::Up));
    EXPECT_EQ(s.selection(), "0");
    EXPECT_FALSE(p->MoveSelection(RowStep::Up));
    p->ClickRow(3, ControlKey::Up, ShiftKey::Up);
    EXPECT_FALSE(p->MoveSelection(RowStep::Down));
    p->SelectAllRows();
    EXPECT_EQ(s.selection(), "0,1,2,3");
}

// The measuring export is enabled for one to eight rows only, which needs more colours than the
// document has: the analysis gets twelve sources of its own.
TEST(SpotAnalysis, TheMeasuringExportTakesOneToEightColours) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotAnalyze* p = s.open();
    SColTable many(12);
    const double white[3] = {0.9642, 1, 0.8249};
    const double range[4] = {-128, 127, -128, 127};
    const double black[3] = {0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        const double lab[3] = {40 + i * 3.0, 10.0 - i, 20.0};
        many.add(std::make_unique<SColor>(("Ink " + std::to_string(i)).c_str(), white, lab, 0, -1,
                                          range, black));
    }
    s.model.analysis().CollectSources(many);
    ASSERT_TRUE(s.model.SetPressProfile(analysisProfile(kSixColours).c_str(),
                                        SpotData::ProfileMessages::Quiet));
    p->UpdateValues();
    ASSERT_EQ(s.grid()->GetNumberRows(), 12);
    for (int n : {1, 8, 9}) {
        SCOPED_TRACE(n);
        p->ClickRow(0, ControlKey::Up, ShiftKey::Up);
        for (int r = 1; r < n; ++r)
            p->ClickRow(r, ControlKey::Held, ShiftKey::Up);
        EXPECT_EQ(p->m_btnMeasure->IsEnabled(), n <= 8);
        EXPECT_TRUE(p->m_btnOptimize->IsEnabled());
        EXPECT_TRUE(p->m_btnExport->IsEnabled());
    }
}

// Optimising never raises a row's difference; a typed ink value changes the recipe and its
// simulated Lab; leaving and entering again drops both.
TEST(SpotAnalysis, OptimiseTypedValuesAndLeavingDropsThem) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    s.model.analysis().sortOrder = 0;
    PnlSpotAnalyze* p = s.open();
    std::map<std::string, double> before;
    for (int r = 0; r < 4; ++r)
        before[s.cell(r, 0)] = s.model.GetDeltaE(r);
    p->SelectAllRows();
    fptest::clickButton(p->m_btnOptimize);
    int closer = 0;
    for (int r = 0; r < 4; ++r) {
        const double after = s.model.GetDeltaE(r);
        EXPECT_LE(after, before[s.cell(r, 0)] + 1e-9) << s.cell(r, 0);
        closer += after < before[s.cell(r, 0)] - 1e-6 ? 1 : 0;
        // At most four inks (the default) carry ink.
        const SColor* c = s.model.analysis().results()->at(r);
        int inked = 0;
        for (int k = 0; k < c->getComponentCount(); ++k)
            inked += c->getComponent(k) > 0 ? 1 : 0;
        EXPECT_LE(inked, 4) << s.cell(r, 0);
    }
    EXPECT_GT(closer, 0);
    // A typed value replaces ink 1 of the current row and its Lab is simulated again.
    p->ClickRow(0, ControlKey::Up, ShiftKey::Up);
    const std::string name = s.cell(0, 0);
    double labBefore[3];
    s.model.analysis().results()->at(0)->getLab(labBefore);
    p->inkEntry(1)->ChangeValue("80");
    p->inkEntry(1)->SetModified(true);
    fptest::sendKillFocus(p->inkEntry(1));
    const SColor* edited = s.model.analysis().results()->at(0);
    EXPECT_NEAR(edited->getComponent(1), 0.8, 1e-9);
    double labAfter[3];
    edited->getLab(labAfter);
    EXPECT_GT(std::fabs(labAfter[1] - labBefore[1]) + std::fabs(labAfter[0] - labBefore[0]), 1.0);
    EXPECT_NE(s.cell(0, 2).find(" 80.0 "), std::string::npos) << s.cell(0, 2);
    // Without a current row a typed value is discarded.
    s.grid()->ClearSelection();
    p->UpdateValues();
    p->inkEntry(2)->ChangeValue("50");
    p->inkEntry(2)->SetModified(true);
    fptest::sendKillFocus(p->inkEntry(2));
    EXPECT_TRUE(p->inkEntry(2)->wxTextCtrl::GetValue().IsEmpty());
    p->LeavePage();
    p->EnterPage();
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(s.model.GetDeltaE(r), before[s.cell(r, 0)], 1e-9) << s.cell(r, 0);
}

// Intent and compensation recompute the recipes; a typed profile that does not exist is
// replaced by the current one; a four-ink profile hides the surplus ink entries.
TEST(SpotAnalysis, ProfileIntentAndCompensation) {
    WINDOWTEST_NEED_HOST();
    // The CMYK press profile has tables of its own per intent.
    AnalysisSetup s(kPressCmyk);
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotAnalyze* p = s.open();
    fptest::pickChoice(p->m_choiceIntent, 0);
    EXPECT_EQ(s.model.analysis().intent, 0);
    EXPECT_FALSE(p->m_chkBPC->IsEnabled());
    const int recipe = p->ColumnOfKind(PnlSpotAnalyze::kKindRecipe);
    auto recipes = [&] {
        std::string out;
        for (int r = 0; r < s.grid()->GetNumberRows(); ++r)
            out += s.cell(r, recipe) + "|";
        return out;
    };
    const std::string absolute = recipes();
    fptest::pickChoice(p->m_choiceIntent, 2);
    EXPECT_EQ(s.model.analysis().intent, 2);
    EXPECT_TRUE(p->m_chkBPC->IsEnabled());
    EXPECT_NE(recipes(), absolute);
    p->m_chkBPC->SetValue(true);
    wxCommandEvent box(wxEVT_CHECKBOX, 3543);
    box.SetEventObject(p->m_chkBPC);
    p->GetEventHandler()->ProcessEvent(box);
    EXPECT_TRUE(s.model.analysis().blackPointCompensation);
    EXPECT_EQ(s.model.analysis().EffectiveIntent(), 7);
    fptest::pickChoice(p->m_choiceSeps, 0);
    EXPECT_EQ(s.model.analysis().maxInks, 2);
    // A typed path of no file: the entry shows the current profile again.
    const std::string current = s.model.GetSpotProfile();
    p->m_txtProfile->ChangeValue((s.dir.path() / "none.icc").string());
    p->m_txtProfile->SetModified(true);
    fptest::sendKillFocus(p->m_txtProfile);
    EXPECT_EQ(p->m_txtProfile->GetValue().utf8_string(), current);
    EXPECT_EQ(s.model.GetSpotProfile(), current);
    // Four inks of the CMYK profile shown; the six-colour profile shows two more, and back.
    EXPECT_TRUE(p->inkEntry(3)->IsShown());
    EXPECT_FALSE(p->inkEntry(4)->IsShown());
    EXPECT_EQ(s.grid()->GetColLabelValue(recipe).utf8_string(), "    C     M     Y     K");
    const std::string six = analysisProfile(kSixColours).string();
    p->m_txtProfile->ChangeValue(six);
    p->m_txtProfile->SetModified(true);
    fptest::sendKillFocus(p->m_txtProfile);
    EXPECT_EQ(s.model.GetSpotProfile(), six);
    EXPECT_TRUE(p->inkEntry(5)->IsShown());
    EXPECT_FALSE(p->inkEntry(6)->IsShown());
    p->m_txtProfile->ChangeValue(current);
    p->m_txtProfile->SetModified(true);
    fptest::sendKillFocus(p->m_txtProfile);
    EXPECT_TRUE(p->inkEntry(3)->IsShown());
    EXPECT_FALSE(p->inkEntry(4)->IsShown());
    EXPECT_FALSE(p->inkEntry(5)->IsShown());
    // Two profiles through the chooser: the one of fewer bad rows is kept.
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths = {analysisProfile(kPressCmyk).wstring(), analysisProfile(kSixColours).wstring()};
        return a;
    });
    fptest::clickButton(p->m_btnProfile);
    DialogWxFile::SetAnswerSeam(nullptr);
    EXPECT_FALSE(s.model.GetSpotProfile().empty());
    EXPECT_EQ(p->m_txtProfile->GetValue().utf8_string(), s.model.GetSpotProfile());
}

// The export dialog: first use starts empty with condition 0; Cancel and the close box end it
// without a file; Save As writes the marked colours and the paper, which a small CGATS reader
// finds one row per patch; a stored path starts the next save in its folder; a file that cannot
// be written is reported and not remembered.
TEST(SpotAnalysis, TheExportDialogWritesTheChosenRecipes) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    GlobalSettings()->Remove("MCTestform");
    GlobalSettings()->Remove("MCLabMeasure");
    PnlSpotAnalyze* p = s.open();
    p->ClickRow(0, ControlKey::Up, ShiftKey::Up);
    p->ClickRow(2, ControlKey::Held, ShiftKey::Up);
    std::vector<std::pair<std::wstring, std::wstring>> starts;
    fs::path target = s.dir.path() / "form.txt";
    DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
        auto& f = dynamic_cast<wxFileDialog&>(d);
        starts.emplace_back(f.GetDirectory().ToStdWstring(), f.GetFilename().ToStdWstring());
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back(target.wstring());
        return a;
    });
    int step = 0;
    DlgSpotExpMrvlx::SetShowSeam([&](DlgSpotExpMrvlx& d) {
        EXPECT_EQ(d.m_choiceCondition->GetCount(), 4u);
        if (step == 0) {
            EXPECT_EQ(d.m_choiceCondition->GetSelection(), 0);
            // The close box ends it like Cancel.
            d.Close();
            EXPECT_EQ(d.result(), 5101);
            return d.result();
        }
        fptest::pickChoice(d.m_choiceCondition, 2);
        fptest::clickButton(d.m_btnSaveAs);
        return d.result();
    });
    fptest::clickButton(p->m_btnMeasure);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(starts.empty());
    step = 1;
    fptest::clickButton(p->m_btnMeasure);
    ASSERT_TRUE(fs::exists(target));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].first, L"");
    int32_t condition = -1;
    ASSERT_EQ(GlobalSettings()->GetLong("MCLabMeasure", condition), ConfigFile::kOk);
    EXPECT_EQ(condition, 2);
    const std::string text = fptest::readFile(target);
    const std::string rows = settingstest::runPython(R"(
import sys
lines = [l.strip() for l in open(sys.argv[1], encoding='latin-1')]
fields = lines[lines.index('BEGIN_DATA_FORMAT') + 1].split()
data = lines[lines.index('BEGIN_DATA') + 1:lines.index('END_DATA')]
names = []
for row in data:
    parts = row.split()
    assert len(parts) >= len(fields), row
    names.append(parts[fields.index('COLOR_NAME')].strip('"'))
print(len(data), ','.join(names))
)",
                                                     {target.string()});
    const std::string first = s.model.analysis().sources()->at(0)->getName();
    const std::string third = s.model.analysis().sources()->at(2)->getName();
    EXPECT_EQ(rows, "3 " + first + "," + third + ",Substrate\n") << text;
    // The next start is the folder and name of this file.
    target = s.dir.path() / "missing" / "form.txt";
    fptest::clickButton(p->m_btnMeasure);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].first, s.dir.path().wstring());
    EXPECT_EQ(starts[1].second, L"form.txt");
    // That file could not be written: error 57 with its path, and the stored path stays.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(s.list.all().find(target.string()), std::string::npos) << s.list.all();
    const char* stored = nullptr;
    ASSERT_EQ(GlobalSettings()->GetString("MCTestform", &stored), ConfigFile::kOk);
    EXPECT_EQ(std::string(stored), (s.dir.path() / "form.txt").string());
    DlgSpotExpMrvlx::SetShowSeam(nullptr);
    DialogWxFile::SetAnswerSeam(nullptr);
}

// Export hands copies of the chosen recipes to the colour-table editor in export mode.
TEST(SpotAnalysis, ExportCopiesTheRecipesIntoTheTableEditor) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotAnalyze* p = s.open();
    p->ClickRow(1, ControlKey::Up, ShiftKey::Up);
    p->ClickRow(0, ControlKey::Held, ShiftKey::Up);
    std::vector<std::string> handed;
    int mode = -1;
    PnlSpotAnalyze::SetTableSeam([&](DlgSpotCTable& d) {
        mode = d.mode();
        for (int i = 0; d.callerTable() && i < d.callerTable()->getCount(); ++i)
            handed.push_back(d.callerTable()->at(i)->getName());
        return 5100;
    });
    fptest::clickButton(p->m_btnExport);
    PnlSpotAnalyze::SetTableSeam(nullptr);
    EXPECT_EQ(mode, 3);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], s.cell(1, 0));
    EXPECT_EQ(handed[1], s.cell(0, 0));
}

// Apply hands the chosen recipes to the engine and runs: the applied rows leave the grid, the
// engine's row of the ink prints its recipe, every other row is printed on its own plate, and
// Ghostscript's tiffsep finds no plate of the applied ink but the recipe's six values on the six
// plates of the press where it was.
TEST(SpotAnalysis, ApplyHandsTheRecipesToTheEngineAndRuns) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    PnlSpotAnalyze* p = s.open();
    int gold = -1;
    for (int r = 0; r < s.grid()->GetNumberRows(); ++r)
        if (s.cell(r, 0) == "Gold")
            gold = r;
    ASSERT_GE(gold, 0);
    p->ClickRow(gold, ControlKey::Up, ShiftKey::Up);
    const SColor* recipe = s.model.analysis().results()->at(gold);
    std::vector<double> values;
    for (int k = 0; k < recipe->getComponentCount(); ++k)
        values.push_back(recipe->getComponent(k));
    ASSERT_EQ(values.size(), 6u);
    fptest::clickButton(p->m_btnApply);
    EXPECT_EQ(s.grid()->GetNumberRows(), 3);
    EXPECT_EQ(s.names().find("Gold"), std::string::npos);
    EXPECT_EQ(s.model.analysis().sources()->find("Gold"), nullptr);
    SpotHandler* e = s.model.engine();
    const SColor* row = e->rowColor(e->findColor("Gold"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getOutput(), kOutputProcess);
    ASSERT_EQ(row->getComponentCount(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(row->getComponent(k), values[size_t(k)], 1e-9) << k;
    for (const char* other : {"Silver", "Copper", "Violet", "Plain"})
        EXPECT_EQ(e->rowColor(e->findColor(other))->getOutput(), kOutputSeparate) << other;
    // The container of the recipe for the run, read back by lcms2's own tool.
    const fs::path container =
        fs::path(GetICCProfileFolder() + "SpotcolorContainer") / "Gold.icc";
    EXPECT_TRUE(fs::is_regular_file(container)) << container;
    EXPECT_EQ(fptest::runProgram({"sh", "-c", "echo 100 | transicc -n -i'" + container.string() +
                                                  "' -o'*Lab'"})
                  .exitCode,
              0);
    const fs::path out = s.dir.path() / "applied.pdf";
    s.view->saveCopy(out);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", out.string()}).exitCode, 0);
    const std::string plates = settingstest::runPython(R"(
import sys, glob, subprocess, tempfile
import numpy as np
from PIL import Image
out = tempfile.mkdtemp()
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-r36', '-sDEVICE=tiffsep',
                '-sOutputFile=' + out + '/p.tif', sys.argv[1]], check=True)
rows = []
for f in sorted(glob.glob(out + '/p(*).tif')):
    name = f[f.index('(') + 1:f.rindex(')')]
    a = 255 - np.asarray(Image.open(f).convert('L'), dtype=int)
    # The Gold square: x 40..140, y 600..700 of 792 points at 36 dpi.
    rows.append('%s:%d' % (name, int(np.median(a[51:91, 25:60]))))
print(' '.join(rows))
)",
                                                       {out.string()});
    // The recipe's six values on the six plates of the press (tiffsep's 8-bit steps), and the
    // other inks on their own plates.
    std::map<std::string, int> atGold;
    std::istringstream words(plates);
    std::string word;
    while (words >> word)
        atGold[word.substr(0, word.find(':'))] = std::stoi(word.substr(word.find(':') + 1));
    const char* const press[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(atGold.count(press[k])) << plates;
        EXPECT_NEAR(atGold[press[k]], values[size_t(k)] * 255, 2) << press[k] << " " << plates;
    }
    for (const char* other : {"Copper", "Plain", "Silver", "Violet"}) {
        ASSERT_TRUE(atGold.count(other)) << plates;
        EXPECT_EQ(atGold[other], 0) << other;
    }
    EXPECT_EQ(atGold.count("Gold"), 0u) << plates;
}

// The report button writes the analysis's report to the report folder under the document's
// name: qpdf accepts it, and pdftotext shows the column heads, one line per colour with the
// name, the Lab values, the recipe and the difference as the page shows them, then one legend
// line per profile ink and the sum line.
TEST(SpotAnalysis, TheReportButtonWritesTheReportOfTheRows) {
    WINDOWTEST_NEED_HOST();
    AnalysisSetup s;
    ASSERT_TRUE(s.attached) << s.list.all();
    const fs::path locale = fs::path(ToolEnvironment::Get()->PluginFolder()) / "Locale";
    fs::create_directories(locale);
    fs::copy_file(fptest::sourceDir() / "resources/Locale/Report_ENU.properties",
                  locale / "Report_ENU.properties", fs::copy_options::overwrite_existing);
    LoadReportPreferences();
    const fs::path reports = s.dir.path() / "reports";
    fs::create_directories(reports);
    SetReportDirectory(reports.c_str());
    s.model.analysisColumns[1] = PnlSpotAnalyze::kLabWidth;
    PnlSpotAnalyze* p = s.open();
    const int rows = s.grid()->GetNumberRows();
    ASSERT_EQ(rows, 4);
    ASSERT_EQ(s.grid()->GetNumberCols(), 4);
    ASSERT_TRUE(p->m_btnReport->IsEnabled());
    // What the page shows of each row: name, Lab, recipe and difference.
    std::vector<std::string> names;
    std::vector<std::vector<double>> shown;
    for (int r = 0; r < rows; ++r) {
        names.push_back(s.cell(r, 0));
        std::istringstream cells(s.cell(r, 1) + " " + s.cell(r, 2) + " " + s.cell(r, 3));
        shown.emplace_back();
        for (double v; cells >> v;)
            shown.back().push_back(v);
    }
    fptest::clickButton(p->m_btnReport);
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(reports))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u) << s.list.all();
    EXPECT_EQ(written[0].filename(), "inks_rep1.pdf");
    // The host shows the report: it is closed again here.
    if (AVDoc report = AVAppGetActiveDoc(); report && report != s.view->view())
        AVDocClose(report, true);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", written[0].string()}).exitCode, 0);
    const std::string text =
        fptest::runProgram({"pdftotext", "-layout", written[0].string(), "-"}).out;
    // Each line as its words.
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        lines.emplace_back();
        for (std::string w; words >> w;)
            lines.back().push_back(w);
    }
    const std::vector<std::string> heads = {"L", "a", "b", "C", "M", "Y", "K", "S1", "S2", "dE00"};
    EXPECT_EQ(std::count(lines.begin(), lines.end(), heads), 1) << text;
    const SColTable* results = s.model.analysis().results();
    const SColTable* sources = s.model.analysis().sources();
    ASSERT_TRUE(results && sources);
    ASSERT_EQ(results->getCount(), rows);
    const int channels = s.model.analysis().channelCount();
    ASSERT_EQ(channels, 6);
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(names[r]);
        std::vector<std::vector<double>> found;
        for (const auto& words : lines)
            if (!words.empty() && words[0] == names[r]) {
                found.emplace_back();
                for (std::size_t w = 1; w < words.size(); ++w)
                    found.back().push_back(std::stod(words[w]));
            }
        ASSERT_EQ(found.size(), 1u) << text;
        const std::vector<double>& numbers = found[0];
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(3 + channels + 1));
        // The page's texts and the report's round alike.
        EXPECT_EQ(numbers, shown[r]);
        double lab[3];
        ASSERT_TRUE(sources->at(r)->getLab(lab));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(numbers[k], lab[k], 0.051) << k;
        for (int k = 0; k < channels; ++k)
            EXPECT_NEAR(numbers[3 + k], results->at(r)->getComponent(k) * 100, 0.051) << k;
        EXPECT_NEAR(numbers.back(), s.model.analysis().GetColorDifference(r), 0.0051);
    }
    // The legend: one line per ink of the profile, each with the profile's description.
    const SColTable* inks = s.model.analysis().profileInks();
    ASSERT_TRUE(inks);
    std::istringstream description(s.model.analysis().profileDescription());
    std::vector<std::string> legend;
    for (std::string w; description >> w;)
        legend.push_back(w);
    ASSERT_FALSE(legend.empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), legend), inks->getCount()) << text;
    int bad = 0, middling = 0;
    double sum = 0;
    s.model.analysis().CountDifferences(bad, middling, sum);
    char line[128];
    std::snprintf(line, sizeof line, "(dE00): %.2f; %d bad, %d middling", sum, bad, middling);
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("Tovanex Multicolor Report"), std::string::npos);
    // The page is still bound to the document.
    EXPECT_TRUE(p->m_btnReport->IsEnabled());
    UnloadReportPreferences();
}
