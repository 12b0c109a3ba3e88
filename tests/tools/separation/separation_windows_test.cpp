// The separation tool's windows in the in-process host (Xvfb) on documents that ReportLab drew
// and pikepdf gave /SeparationInfo: the palette page and the create-separations dialog pass the
// window check (also with texts a third longer); the layouts hold their controls in tab order;
// the page lists sets and separations, enables its buttons by the document and selects rows by
// clicks; Create through the dialog cuts the pages into sets of the ticked colours (pikepdf reads
// them back); a double click renames a separation on every page; Composite, then Separate.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "base/tool_factories.h"
#include "color/s_color.h"
#include "settings/sep_colour_list.h"
#include "settings/separation_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_dialogs.h"
#include "toolui/kvui_grid.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "tools/separation/dlg_sepa_create.h"
#include "tools/separation/dlg_separation.h"

namespace fs = std::filesystem;

namespace {

// argv[1]: output; argv[2]: "sets" (three sets of four pages Cyan..Black, then a CMYK composite
// page) or "plain" (eight gray pages without separation information).
const char* const kSepWinPages = R"(
import sys, pikepdf
from reportlab.pdfgen import canvas
out, kind = sys.argv[1], sys.argv[2]
c = canvas.Canvas(out, pagesize=(288, 216))
n = 12 if kind == 'sets' else 8
for i in range(n):
    c.setFillGray(0)
    c.rect(20 + 10 * (i % 4), 20, 100, 60, stroke=0, fill=1)
    c.showPage()
if kind == 'sets':
    c.setFillColorCMYK(0.5, 0, 0.2, 0)
    c.rect(40, 40, 100, 100, stroke=0, fill=1)
    c.showPage()
c.save()
if kind != 'sets':
    sys.exit(0)
pdf = pikepdf.open(out, allow_overwriting_input=True)
inks = [('Cyan', [1, 0, 0, 0]), ('Magenta', [0, 1, 0, 0]), ('Yellow', [0, 0, 1, 0]),
        ('Black', [0, 0, 0, 1])]
for s in range(3):
    group = [pdf.pages[4 * s + j].obj for j in range(4)]
    for j in range(4):
        name, cmyk = inks[j]
        fn = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1],
                               C0=[0, 0, 0, 0], C1=cmyk, N=1))
        space = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/' + name),
                               pikepdf.Name.DeviceCMYK, fn])
        group[j].SeparationInfo = pikepdf.Dictionary(Pages=pikepdf.Array(group),
            DeviceColorant=pikepdf.Name('/' + name), ColorSpace=space)
pdf.save(out)
)";

// Per page: its plate and the size of its set, "-" without separation information.
const char* const kSepWinInfo = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
out = []
for p in pdf.pages:
    info = p.obj.get('/SeparationInfo')
    out.append('-' if info is None else '%s/%d' % (str(info.DeviceColorant)[1:], len(info.Pages)))
print(' '.join(out))
)";

// The program's texts over a user-data folder of the test's own and a document view that is
// current; the palette page in a dialog as the palette holds it.
class SepWinSetup {
public:
    explicit SepWinSetup(const char* kind) : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        EXPECT_EQ(settingstest::runPython(kSepWinPages, {file.string(), kind}), "");
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
    }
    // A copy of the file, over the plug-in folder given (its installed profiles).
    SepWinSetup(const fs::path& source, const std::string& pluginFolder) : own_(pluginFolder) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        fs::copy_file(source, file, fs::copy_options::overwrite_existing);
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
    }
    ~SepWinSetup() {
        close();
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    DlgSeparation* open() {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Separations", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgSeparation(&run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
        return panel;
    }
    void close() {
        if (!dialog)
            return;
        panel->ShowTool(false);
        dialog->Destroy();
        fptest::pumpWindows();
        dialog = nullptr;
    }
    std::string info() {
        const fs::path out = dir.path() / "saved.pdf";
        view->saveCopy(out);
        std::string text = settingstest::runPython(kSepWinInfo, {out.string()});
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    std::string cell(int row, int col) const {
        if (col == 1)
            if (auto* r = dynamic_cast<MyColRenderer*>(panel->m_gridSeparations->GetCellRenderer(row, 1))) {
                const std::wstring text = r->text();
                r->DecRef();
                return wxString(text).utf8_string();
            }
        return panel->m_gridSeparations->GetCellValue(row, col).utf8_string();
    }
    void click(int row, bool ctrl, bool shift) {
        wxGrid* grid = panel->m_gridSeparations;
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, 1, -1, -1, true,
                          wxKeyboardState(ctrl, shift));
        grid->GetEventHandler()->ProcessEvent(event);
        // The grid's own handling: it shows the page's selection (and reports the ranges,
        // from which the page reads the rows back).
        const wxArrayInt rows = panel->selectedRows();
        grid->ClearSelection();
        for (int r : rows)
            grid->SelectRow(r, true);
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "seps.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{GetStringTable()};
    wxDialog* dialog = nullptr;
    DlgSeparation* panel = nullptr;
};

} // namespace

TEST(SeparationWindows, ThePageAndTheCreateDialogPassTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    SepWinSetup s("sets");
    EXPECT_NE(GetPalettePanelFactory(DlgSeparation::kPaletteIndex), nullptr);
    fptest::WindowCheck page;
    page.name = "dlg_separation";
    page.mayDrawNothing = {"grid"};
    auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            s.open();
            wxWindow* dialog = s.dialog;
            s.dialog = nullptr; // the check destroys it
            return dialog;
        },
        page);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GE(report.controls, 7);
    fptest::WindowCheck create;
    create.name = "dlg_sepa_create";
    SeparationData model;
    ASSERT_TRUE(model.AttachDocument(&s.run, s.view->view()));
    report = fptest::checkWindow([&] { return new DlgSepaCreate(GetAcrobatFrame(), &model); },
                                 create);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GE(report.controls, 50);
    model.DetachDocument();
}

TEST(SeparationWindows, TheLayoutsHoldTheirControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCSeparationMain main(GetAcrobatFrame());
    ASSERT_EQ(main.GetChildren().GetCount(), 1u);
    EXPECT_EQ(main.GetChildren().front(), static_cast<wxWindow*>(main.m_panel));
    const wxWindowList& inner = main.m_panel->GetChildren();
    const wxWindow* expected[] = {main.m_gridSeparations, main.m_btnGoToPage, main.m_btnCreate,
                                  main.m_btnAutomatic,    main.m_btnRegroup,  main.m_btnReseparate,
                                  main.m_btnComposite};
    ASSERT_EQ(inner.GetCount(), std::size(expected));
    auto it = inner.begin();
    for (const wxWindow* w : expected)
        EXPECT_EQ(*it++, w);
    for (int id = 3400; id <= 3405; ++id)
        EXPECT_NE(main.m_panel->FindWindow(id), nullptr) << id;
    EXPECT_EQ(main.m_btnGoToPage->GetLabel(), "Seite anzeigen?");
    RCSepaCreate create(GetAcrobatFrame(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                        wxSize(442, 432));
    // 15 heading, process and header controls, 8 rows of 7, OK and Cancel.
    EXPECT_EQ(create.GetChildren().GetCount(), 15u + 56u + 2u);
    EXPECT_EQ(create.m_chkCyan->GetId(), 3406);
    EXPECT_EQ(create.m_chkBlack->GetId(), 3409);
    EXPECT_EQ(create.m_chkSpot1->GetId(), 3410);
    EXPECT_EQ(create.m_chkSpot8->GetId(), 3417);
    EXPECT_EQ(create.m_btnOK->GetId(), wxID_OK);
    EXPECT_EQ(create.m_btnCancel->GetId(), wxID_CANCEL);
    EXPECT_FALSE(create.m_chkSpot1->GetValue());
    EXPECT_TRUE(create.m_txtSpot1->GetValue().empty());
}

// The list's inks of a composite page are the process plates Ghostscript's tiffsep inks on a
// page of every colour family ("C", "M", "Y", "K" in that order), printing to the installed press
// profiles (a CalGray goes onto the black plate, where tiffsep converts it into all four inks).
TEST(SeparationWindows, TheListsInksAreThePlatesTiffsepInksInEveryColourFamily) {
    WINDOWTEST_NEED_HOST();
    const fptest::ColourFamilyPages families;
    ASSERT_FALSE(families.pages().empty()) << families.why();
    for (const auto& page : families.pages()) {
        SCOPED_TRACE(page.name);
        std::string expected;
        std::istringstream plates(page.plates);
        for (std::string plate; plates >> plate;)
            expected += plate == "Black" ? 'K' : plate[0];
        SepWinSetup s(page.file, (fptest::binaryDir() / "plug_ins").string());
        s.open();
        const std::string inks = s.cell(0, 1);
        std::string shown;
        // The summary leads: the process letters, then "+n" spots and their names.
        for (char c : inks)
            if (std::strchr("CMYK", c))
                shown += c;
            else
                break;
        EXPECT_EQ(shown, expected) << "[" << inks << "]";
    }
}

TEST(SeparationWindows, ThePageListsSetsEnablesAndSelects) {
    WINDOWTEST_NEED_HOST();
    SepWinSetup s("sets");
    DlgSeparation* p = s.open();
    wxGrid* grid = p->m_gridSeparations;
    ASSERT_EQ(grid->GetNumberRows(), 13);
    const std::string page = AppText("IDS_STAT_PAGE");
    const char* const plates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(s.cell(row, 0), row % 4 ? " " : page + " " + std::to_string(row / 4 + 1));
        EXPECT_EQ(s.cell(row, 1), std::to_string(row + 1) + " " + plates[row % 4]);
    }
    // The composite page is a set of its own with its inks.
    EXPECT_EQ(s.cell(12, 0), page + " 4");
    EXPECT_NE(s.cell(12, 1).find("C"), std::string::npos) << s.cell(12, 1);
    // Nothing selected: no Go to page, no Regroup; Composite and Separate possible.
    EXPECT_FALSE(p->m_btnGoToPage->IsEnabled());
    EXPECT_FALSE(p->m_btnRegroup->IsEnabled());
    EXPECT_TRUE(p->m_btnComposite->IsEnabled());
    EXPECT_TRUE(p->m_btnReseparate->IsEnabled());
    EXPECT_TRUE(p->m_btnCreate->IsEnabled());
    EXPECT_FALSE(p->m_btnAutomatic->IsEnabled());
    struct Case {
        const char* what;
        int row;
        bool ctrl, shift;
        const char* rows;
        int anchor;
    };
    const Case cases[] = {
        {"a click", 2, false, false, "2", 2},
        {"Ctrl adds", 5, true, false, "2 5", 5},
        {"Ctrl on a selected row takes it away and clears the anchor", 5, true, false, "2", -1},
        {"Shift then ranges from row 0", 3, false, true, "0 1 2 3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.click(c.row, c.ctrl, c.shift);
        std::string rows;
        for (int r : p->selectedRows())
            rows += (rows.empty() ? "" : " ") + std::to_string(r);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(p->anchorRow(), c.anchor);
    }
    EXPECT_TRUE(p->m_btnGoToPage->IsEnabled());
    EXPECT_TRUE(p->m_btnRegroup->IsEnabled());
    // A double click with several rows selected opens nothing; on one separation page it
    // renames that separation on every page.
    int shown = 0;
    DlgSeparation::SetDialogSeams(nullptr, [&](DialogChangeColor& d) {
        ++shown;
        d.workColour().setName("Cyan 2");
        const double cmyk[4] = {0.9, 0.1, 0, 0};
        d.workColour().setCMYK(cmyk);
        return static_cast<int>(kResultOK);
    });
    p->EditSeparation();
    EXPECT_EQ(shown, 0);
    s.click(4, false, false);
    p->EditSeparation();
    EXPECT_EQ(shown, 1);
    DlgSeparation::SetDialogSeams(nullptr, nullptr);
    EXPECT_EQ(s.cell(0, 1), "1 Cyan 2");
    EXPECT_EQ(s.cell(8, 1), "9 Cyan 2");
    EXPECT_EQ(s.info().substr(0, 24), "Cyan 2/4 Magenta/4 Yello");
    // A double click on the composite page opens nothing.
    s.click(12, false, false);
    p->EditSeparation();
    EXPECT_EQ(shown, 1);
    // Composite makes one page per set; Separate then gives the plates back.
    fptest::clickButton(p->m_btnComposite);
    EXPECT_EQ(grid->GetNumberRows(), 4);
    EXPECT_FALSE(p->m_btnComposite->IsEnabled());
    fptest::clickButton(p->m_btnReseparate);
    EXPECT_GE(grid->GetNumberRows(), 12);
    EXPECT_TRUE(p->m_btnComposite->IsEnabled());
    // Leaving empties the list and disables every button; entering again shows it anew.
    p->ShowTool(false);
    EXPECT_FALSE(p->m_btnCreate->IsEnabled());
    EXPECT_EQ(s.cell(0, 0), "");
    p->ShowTool(true);
    EXPECT_EQ(s.cell(0, 0), page + " 1");
}

TEST(SeparationWindows, CreateCutsThePagesIntoSetsOfTheTickedColours) {
    WINDOWTEST_NEED_HOST();
    SepWinSetup s("plain");
    DlgSeparation* p = s.open();
    SeparationData* model = p->GetData();
    ASSERT_NE(model->plateChoice(), nullptr);
    // A fresh installation: the process colours on, eight spot rows off and disabled.
    {
        DlgSepaCreate d(p, model);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(d.processBox(i)->GetValue());
        EXPECT_EQ(d.processBox(3)->GetLabel(), "Black");
        for (int r = 0; r < DlgSepaCreate::kSpotRows; ++r) {
            EXPECT_FALSE(d.spotBox(r)->GetValue());
            EXPECT_FALSE(d.spotName(r)->IsEnabled());
            EXPECT_EQ(d.spotName(r)->GetValue(), "Spot" + std::to_string(r + 1));
        }
        EXPECT_EQ(d.spotValue(0, 0)->GetText(), "100.0");
        // A row switched on is enabled; nothing ticked disables OK.
        d.spotBox(0)->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, 3410);
        tick.SetEventObject(d.spotBox(0));
        d.GetEventHandler()->ProcessEvent(tick);
        EXPECT_TRUE(d.spotName(0)->IsEnabled());
        for (int i = 0; i < 4; ++i)
            d.processBox(i)->SetValue(false);
        d.spotBox(0)->SetValue(false);
        d.GetEventHandler()->ProcessEvent(tick);
        EXPECT_FALSE(d.m_btnOK->IsEnabled());
    }
    // A typed value is stored at once and survives Cancel.
    DlgSeparation::SetDialogSeams(
        [](DlgSepaCreate& d) {
            d.spotValue(0, 1)->ChangeValue("50");
            d.spotValue(0, 1)->SetModified(true);
            fptest::sendKillFocus(d.spotValue(0, 1));
            return static_cast<int>(kResultCancel);
        },
        nullptr);
    fptest::clickButton(p->m_btnCreate);
    std::string name;
    double cmyk[4] = {};
    model->plateChoice()->getEntry(4, name, cmyk);
    EXPECT_NEAR(cmyk[1], 0.5, 1e-9);
    EXPECT_EQ(s.info(), "- - - - - - - -");
    // Only Black and the first spot row, named anew: four sets of two pages.
    DlgSeparation::SetDialogSeams(
        [](DlgSepaCreate& d) {
            for (int i = 0; i < 3; ++i)
                d.processBox(i)->SetValue(false);
            d.spotBox(0)->SetValue(true);
            d.spotName(0)->ChangeValue("Varnish");
            d.CallAfter([&d] {
                wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
                press.SetEventObject(d.m_btnOK);
                d.m_btnOK->GetEventHandler()->ProcessEvent(press);
            });
            return d.ShowModal();
        },
        nullptr);
    fptest::clickButton(p->m_btnCreate);
    DlgSeparation::SetDialogSeams(nullptr, nullptr);
    EXPECT_EQ(s.info(), "Black/2 Varnish/2 Black/2 Varnish/2 Black/2 Varnish/2 Black/2 Varnish/2");
    EXPECT_EQ(s.cell(0, 0), AppText("IDS_STAT_PAGE") + " 1");
    EXPECT_EQ(s.cell(1, 0), " ");
    EXPECT_EQ(s.cell(1, 1), "2 Varnish");
}

TEST(SeparationWindows, TypedNamesAreCutAtACharacterWithinTheNameField) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        std::wstring typed;
        size_t bytes;
    };
    const Case cases[] = {
        {L"Gold", 4},
        {std::wstring(200, L'x'), 127},
        {std::wstring(126, L'x') + L"\u00e9\u00e9", 127}, // one byte each in Windows-1252
    };
    for (const Case& c : cases) {
        const std::string stored = DlgSepaCreate::StoredName(wxString(c.typed));
        EXPECT_EQ(stored.size(), c.bytes);
    }
    EXPECT_EQ(DlgSepaCreate::StoredName(wxString(L"Gr\u00fcn")), "Gr\xfcn");
}
