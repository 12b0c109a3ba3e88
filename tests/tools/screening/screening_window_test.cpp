// The screening tool's windows in the in-process host (under Xvfb): the palette page with both
// notebook pages and the parameter dialog pass the window check (default size, smallest, large,
// texts a third longer; images under <build>/window_images), the dialog's controls and tab order,
// its catalogue filters and read-only sets, the edit page's object screening by the host's
// modifier values, and a Shift-apply over chosen files judged by pikepdf and qpdf; opened over
// pages it screened and walked, it leaves the document as it was.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "settings/screen_list_file.h"
#include "settings/screen_selection.h"
#include "settings/message_capture.h"
#include "settings/screening_data.h"
#include "settings/settings_fixture.h"
#include "shell/script_files.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "tools/screening/dlg_screen_para.h"
#include "tools/screening/dlg_screening.h"
#include "tools/screening/pnl_screen_edit.h"
#include "tools/screening/pnl_screen_settings.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

const char* const kWinCatalogue = R"(<?xml version="1.0"?>
<ScreenList><Screenings Name="c">
<Screening Name="Velour Classic">
 <Dotshapes Default="KVX_MultiDot_24x24_B"><Dotshape Name="Round"/><Dotshape Name="KVX_MultiDot_24x24_B"/></Dotshapes>
 <Angles Default="Magenta"><Angle Color="Cyan" Angle="165"/><Angle Color="Magenta" Angle="45"/><Angle Color="Yellow" Angle="0"/><Angle Color="Black" Angle="105"/></Angles>
 <Rulings>
  <Ruling lpcm="48" lpi="120"><Recorder Name="Setter A" Resolutions="1270,2540"/><Recorder Name="Setter B" Resolutions="2400"/></Ruling>
  <Ruling lpcm="60" lpi="150"><Recorder Name="Setter A" Resolutions="2540"/><Recorder Name="Setter B" Resolutions="2400"/></Ruling>
  <Ruling lpcm="70" lpi="175"><Recorder Name="Setter A" Resolutions="2540"/></Ruling>
 </Rulings>
 <MinDots><MinDot Mm="20"><Recorder Name="Setter A" Resolutions="2540"/></MinDot><MinDot Mm="22"><Recorder Name="Setter A" Resolutions="1270,2540"/></MinDot></MinDots>
</Screening>
<Screening Name="Stochastic" Type="FM">
 <Dotshapes><Dotshape Name="Stoch"/></Dotshapes>
 <Angles><Angle Color="Black" Angle="0"/></Angles>
 <Rulings><Ruling Mm="20"><Recorder Name="Setter B" Resolutions="2400"/></Ruling><Ruling Mm="30"/></Rulings>
</Screening>
<Screening Name="Plain">
 <Dotshapes><Dotshape Name="Round"/></Dotshapes>
 <Angles Default="Black"><Angle Color="Black" Angle="45"/><Angle Color="Spot 1" Angle="7.5"/></Angles>
 <Rulings><Ruling lpcm="40" lpi="100"/><Ruling lpcm="54" lpi="133"/></Rulings>
 <MinDots Optional="true"><MinDot Mm="10"/><MinDot Mm="15"/></MinDots>
</Screening>
</Screenings></ScreenList>
)";

// Squares, a spot square, an image and a line of text; two spot inks make six grid rows.
const char* const kWinPage = R"PY(
from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.lib.colors import CMYKColorSep, CMYKColor
gold = CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1)
silver = CMYKColorSep(0.1, 0.1, 0.1, 0.2, spotName='Silver', density=1)
for n in range(2):
    c.setFillColor(CMYKColor(1, 0, 0, 0))
    c.rect(50, 50, 100, 100, stroke=0, fill=1)
    c.setFillColor(gold)
    c.rect(200, 50, 100, 100, stroke=0, fill=1)
    c.setFillColor(silver)
    c.rect(200, 200, 100, 100, stroke=0, fill=1)
    c.drawImage(ImageReader(Image.new('CMYK', (8, 8), (0, 255, 0, 0))), 350, 50, 50, 50)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont('Helvetica', 24)
    c.drawString(50, 600, 'Page %d' % (n + 1))
    c.showPage()
)PY";

// Per page and painting kind, the HalftoneName of the type-5 halftone it is painted under.
const char* const kWinWalk = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
out = []
for i, page in enumerate(pdf.pages):
    states = page.Resources.get('/ExtGState', {})
    xobjects = page.Resources.get('/XObject', {})
    current, stack, seen = 'none', [], set()
    for operands, op in pikepdf.parse_content_stream(page):
        op = str(op)
        if op == 'q': stack.append(current)
        elif op == 'Q': current = stack.pop() if stack else current
        elif op == 'gs':
            gs = states.get(operands[0])
            if gs is not None and '/HT' in gs:
                ht = gs.HT
                current = str(ht.get('/HalftoneName', '')) if isinstance(ht, pikepdf.Dictionary) else str(ht)
        elif op in ('Tj', 'TJ'): seen.add('text ' + current)
        elif op in ('f', 'F', 'f*'): seen.add('path ' + current)
        elif op == 'Do': seen.add('image ' + current)
    tools = page.obj.get('/KRVS_Tools')
    out.append('page %d %s' % (i + 1, 'record' if tools is not None and '/Screening' in tools else 'norecord'))
    out += sorted('  ' + s for s in seen)
print('\n'.join(out))
)PY";

const char* const kWinForeign = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
ht = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Halftone, HalftoneType=1,
    Frequency=85, Angle=45, SpotFunction=pikepdf.Name.Round, HalftoneName=pikepdf.String('Press')))
gs = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, HT=ht))
res = page.obj.Resources
if '/ExtGState' not in res: res.ExtGState = pikepdf.Dictionary()
res.ExtGState['/GSForeign'] = gs
page.contents_add(pikepdf.Stream(pdf, b'/GSForeign gs'), prepend=True)
pdf.save(sys.argv[2])
)PY";

// A user-data folder of the test's own over the program's plug-in folder (real texts and
// images), with the catalogue and two stored sets, and a document view that is current.
class WinSetup {
public:
    // foreign: the first page's content runs under a halftone of another program.
    explicit WinSetup(bool foreign = false) : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fptest::writeFile(user_.path() / "Config" / "ScreenList.xml", kWinCatalogue);
        ReadSettings("Folioprep21.prefs");
        const fs::path sets = user_.path() / "ScreeningSets";
        fs::create_directories(sets);
        ScreenListFile catalogue((user_.path() / "Config" / "ScreenList.xml").c_str());
        ScreenHandler handler(nullptr, sets.c_str(), catalogue.screenings(), nullptr);
        const int fine = handler.newEntry(catalogue.screenings(), -1);
        EXPECT_TRUE(handler.saveEntry(fine, "Fine"));
        const int coarse = handler.newEntry(catalogue.screenings(), fine);
        handler.params(coarse)->set(ScreeningParams::Modulation::AM, nullptr, "Round", 48, 120, 0,
                                    22);
        EXPECT_TRUE(handler.saveEntry(coarse, "Coarse"));
        EXPECT_TRUE(settingstest::runReportLab(kWinPage, file));
        if (foreign) {
            const fs::path plain = dir.path() / "plain.pdf";
            fs::rename(file, plain);
            settingstest::runPython(kWinForeign, {plain.string(), file.string()});
        }
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        run.reportList = nullptr;
    }
    ~WinSetup() {
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // The document closed and another one opened and made current, as a user opening a file.
    void reopen(const fs::path& other) {
        ToolDocument::Follow(nullptr);
        view.reset();
        fptest::pumpWindows();
        view = std::make_unique<settingstest::HostView>(other);
        ToolDocument::Follow(view->view());
    }
    fs::path user() const { return user_.path(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "page.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{nullptr};
};

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct PageHost {
    explicit PageHost(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Screening Selector", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgScreening(run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
    }
    wxDialog* dialog = nullptr;
    DlgScreening* panel = nullptr;
};

std::string winWalk(const fs::path& file) {
    return settingstest::runPython(kWinWalk, {file.string()});
}

int winCount(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(ScreeningWindows, ThePalettePageWithBothPagesPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    ASSERT_NE(s.view->view(), nullptr);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        fptest::WindowCheck check;
        check.name = page == 0 ? "dlg_screening_edit" : "dlg_screening_settings";
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* host = new PageHost(&s.run);
                host->panel->m_notebook->SetSelection(static_cast<size_t>(page));
                wxWindow* dialog = host->dialog;
                delete host;
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 10);
    }
}

TEST(ScreeningWindows, TheParameterDialogPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    for (bool many : {false, true}) {
        SCOPED_TRACE(many);
        fptest::WindowCheck check;
        check.name = many ? "dlg_screen_para_inks" : "dlg_screen_para";
        // The colour cells are drawn by the grid; its own test of drawing may see nothing.
        check.mayDrawNothing = {"grid"};
        const int entry = many ? 0 : model->handler()->newEntry(nullptr, 1);
        if (!many) {
            // Five inks: the defaults of the catalogue without the document's spot inks.
            SColTable* inks = model->handler()->inks(entry);
            inks->remove("Gold");
            inks->remove("Silver");
        }
        const auto report = fptest::checkWindow(
            [&] { return new DlgScreenPara(GetAcrobatFrame(), model.get(), entry, many); }, check);
        EXPECT_TRUE(report.ok()) << report.text();
        if (!many)
            model->handler()->removeEntry(entry);
    }
    model->DetachDocument();
}

TEST(ScreeningWindows, TheParameterLayoutsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCScreeningPara layout(GetAcrobatFrame());
    struct Control {
        const char* cls;
        int id;
        const char* label;
    };
    const Control expected[] = {
        {"wxStaticText", -1, "Name?"},         {"wxTextCtrl", 3300, ""},
        {"wxStaticText", -1, "Rastersystem?"}, {"wxChoice", 3301, ""},
        {"wxStaticText", -1, "Punktform?"},    {"wxChoice", 3302, ""},
        {"wxStaticText", -1, "Frequenz?"},     {"wxChoice", 3303, ""},
        {"wxStaticText", -1, "lpi?"},          {"wxChoice", 3304, ""},
        {"wxStaticText", -1, "lcm?"},          {"wxCheckBox", 3305, "Punktgroesse?"},
        {"wxChoice", 3306, ""},                {"wxStaticText", -1, "mikrometer?"},
        {"wxStaticText", -1, "Filter?"},       {"wxStaticText", -1, "Rekorder?"},
        {"wxChoice", 3307, ""},                {"wxStaticText", -1, "Aufloesung?"},
        {"wxChoice", 3308, ""},                {"wxStaticText", -1, "lpi?"},
        {"wxGrid", -1, ""},                    {"wxButton", 3309, "Reset?"},
        {"wxButton", 3310, "Automatisch?"},    {"wxButton", 3311, "Okay?"},
        {"wxButton", wxID_CANCEL, "Abbrechen?"},
    };
    std::vector<wxWindow*> children(layout.GetChildren().begin(), layout.GetChildren().end());
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(children[i]->IsKindOf(wxClassInfo::FindClass(expected[i].cls)))
            << children[i]->GetClassInfo()->GetClassName();
        if (expected[i].id != -1)
            EXPECT_EQ(children[i]->GetId(), expected[i].id);
        if (*expected[i].label)
            EXPECT_EQ(children[i]->GetLabel(), expected[i].label);
    }
    // As built: every choice empty, the dot-size box ticked, five empty rows of three columns.
    EXPECT_TRUE(layout.m_chkFeatureSize->GetValue());
    EXPECT_EQ(layout.m_choiceSystem->GetCount(), 0u);
    EXPECT_EQ(layout.m_gridAngles->GetNumberRows(), 5);
    EXPECT_EQ(layout.m_gridAngles->GetNumberCols(), 3);
    EXPECT_EQ(layout.m_gridAngles->GetRowLabelSize(), 0);
    EXPECT_EQ(layout.m_btnOK->GetId(), 3311);
}

TEST(ScreeningWindows, TheParameterDialogFollowsTheCatalogue) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    ScreenHandler* handler = model->handler();
    ASSERT_EQ(handler->count(), 2);
    const int entry = handler->newEntry(model->catalogue(), 1); // a copy of "Fine"
    {
        DlgScreenPara dialog(GetAcrobatFrame(), model.get(), entry, false);
        // A new entry starts unnamed: OK waits for a name.
        EXPECT_EQ(dialog.m_txtName->GetValue(), wxString::FromUTF8(AppText("IDS_CMBO_UNKNOWN")));
        EXPECT_FALSE(dialog.m_btnOK->IsEnabled());
        EXPECT_EQ(dialog.m_choiceSystem->GetCount(), 3u);
        EXPECT_EQ(dialog.m_choiceSystem->GetStringSelection(), "Velour Classic");
        // The two ruling choices are parallel: item i of both is one ruling.
        EXPECT_EQ(dialog.m_choiceLcm->GetStringSelection(), "60");
        EXPECT_EQ(dialog.m_choiceLpi->GetStringSelection(), "150");
        fptest::pickChoice(dialog.m_choiceLpi, 2);
        EXPECT_EQ(dialog.m_choiceLcm->GetSelection(), 2);
        EXPECT_EQ(dialog.params()->linesPerCm(), 70);
        EXPECT_EQ(dialog.params()->linesPerInch(), 175);
        // A required minimum dot: the box ticked and fixed.
        EXPECT_TRUE(dialog.m_chkFeatureSize->GetValue());
        EXPECT_FALSE(dialog.m_chkFeatureSize->IsEnabled());
        // Names: another entry's name, "document" and a path are refused; case counts.
        struct Name {
            const char* text;
            bool ok;
        };
        for (const Name& n : {Name{"Fine", false}, Name{"fine", true}, Name{"document", false},
                              Name{"Document", true}, Name{"../x", false}, Name{"", false}}) {
            SCOPED_TRACE(n.text);
            dialog.m_txtName->ChangeValue(n.text);
            fptest::sendKillFocus(dialog.m_txtName);
            dialog.m_txtName->MarkDirty();
            fptest::sendKillFocus(dialog.m_txtName);
            EXPECT_EQ(dialog.m_btnOK->IsEnabled(), n.ok);
            EXPECT_EQ(dialog.m_txtName->GetForegroundColour() == *wxRED, !n.ok);
        }
        // The screens: rows 0..4 never offer "Default"; a further ink never the default screen.
        ASSERT_GE(dialog.inks()->getCount(), 6);
        EXPECT_EQ(dialog.ScreenItemsForRow(0).Index("Default"), wxNOT_FOUND);
        EXPECT_EQ(dialog.ScreenItemsForRow(4).Index("Default"), wxNOT_FOUND);
        const wxString defaultScreen = dialog.m_gridAngles->GetCellValue(0, 2);
        EXPECT_EQ(defaultScreen, "Magenta (45.0)");
        EXPECT_EQ(dialog.ScreenItemsForRow(5).Index(defaultScreen), wxNOT_FOUND);
        EXPECT_NE(dialog.ScreenItemsForRow(5).Index("Default"), wxNOT_FOUND);
        // A further ink screened like Cyan; then Cyan becomes the default screen: the ink turns
        // to "Default".
        dialog.SetScreenCell(5, "Cyan (165.0)");
        ASSERT_NE(dialog.inks()->at(5)->getAlias(), nullptr);
        EXPECT_STREQ(dialog.inks()->at(5)->getAlias(), "Cyan");
        dialog.SetScreenCell(0, "Cyan (165.0)");
        EXPECT_EQ(dialog.inks()->at(5)->getOutput(), kOutputIgnore);
        EXPECT_EQ(dialog.m_gridAngles->GetCellValue(5, 2), "Default");
        // The recorder filter narrows rulings and dot sizes by resolution.
        const int setterB = dialog.m_choiceRecorder->FindString("Setter B");
        ASSERT_NE(setterB, wxNOT_FOUND);
        fptest::pickChoice(dialog.m_choiceRecorder, setterB);
        EXPECT_EQ(*model->recorderFilter(), "Setter B");
        EXPECT_TRUE(dialog.m_choiceResolution->IsEnabled());
        ASSERT_EQ(dialog.m_choiceResolution->GetCount(), 2u); // all, 2400
        fptest::pickChoice(dialog.m_choiceResolution, 1);
        EXPECT_EQ(model->resolutionFilter, 2400);
        EXPECT_EQ(dialog.m_choiceLcm->GetCount(), 2u); // 48 and 60 only
        // The FM system: no rulings, the dot size fixed, no screens to edit.
        const int fm = dialog.m_choiceSystem->FindString("Stochastic");
        ASSERT_NE(fm, wxNOT_FOUND);
        fptest::pickChoice(dialog.m_choiceSystem, fm);
        EXPECT_EQ(dialog.m_choiceLpi->GetCount(), 0u);
        EXPECT_FALSE(dialog.m_choiceLpi->IsEnabled());
        EXPECT_TRUE(dialog.m_chkFeatureSize->GetValue());
        EXPECT_FALSE(dialog.m_chkFeatureSize->IsEnabled());
        EXPECT_EQ(dialog.m_choiceFeatureSize->GetCount(), 1u); // 20 µm at 2400 dpi
        EXPECT_FALSE(dialog.m_btnReset->IsEnabled());
        EXPECT_FALSE(dialog.m_gridAngles->IsEnabled());
        EXPECT_TRUE(dialog.params()->isFM());
        EXPECT_EQ(dialog.params()->featureSize(), 20);
    }
    handler->removeEntry(entry);
    model->SetRecorderFilter(nullptr);
    model->resolutionFilter = 0;
    {
        // An optional minimum dot of 0: unticked, the choice disabled, the dot stays 0.
        const int plain = handler->newEntry(model->catalogue(), 1);
        ASSERT_TRUE(handler->paramsFromCatalogue(model->catalogue(), "Plain",
                                                 *handler->params(plain), *handler->inks(plain)));
        handler->params(plain)->set(ScreeningParams::Modulation::AM, nullptr, nullptr, 54, 133, 0,
                                    0);
        DlgScreenPara dialog(GetAcrobatFrame(), model.get(), plain, false);
        EXPECT_EQ(dialog.m_choiceSystem->GetStringSelection(), "Plain");
        EXPECT_FALSE(dialog.m_chkFeatureSize->GetValue());
        EXPECT_TRUE(dialog.m_chkFeatureSize->IsEnabled());
        EXPECT_FALSE(dialog.m_choiceFeatureSize->IsEnabled());
        EXPECT_EQ(dialog.params()->minDot(), 0);
        // "Spot 1 (7.5)" names the colour Spot: the text is cut at its first blank.
        dialog.SetScreenCell(1, "Spot 1 (7.5)");
        ASSERT_NE(dialog.inks()->at(1)->getAlias(), nullptr);
        EXPECT_STREQ(dialog.inks()->at(1)->getAlias(), "Spot");
        handler->removeEntry(plain);
    }
    // Saved and saved again: OK writes the set file of the typed name.
    {
        const int fresh = handler->count();
        SetScreeningParaRunner([](DlgScreenPara& d) {
            d.m_txtName->ChangeValue("Mine");
            d.m_txtName->MarkDirty();
            fptest::sendKillFocus(d.m_txtName);
            fptest::clickButton(d.m_btnOK);
            return d.GetReturnCode();
        });
        EXPECT_EQ(ShowScreeningParaDialog(GetAcrobatFrame(), model.get(), 3315, 1), 3311);
        ASSERT_EQ(handler->count(), fresh + 1);
        SetScreeningParaRunner(nullptr);
        EXPECT_EQ(handler->name(fresh), "Mine");
        EXPECT_TRUE(fs::exists(s.user() / "ScreeningSets" / "Mine"));
        ScreenHandler reread(nullptr, (s.user() / "ScreeningSets").c_str(), nullptr, nullptr);
        const int back = reread.findName("Mine");
        ASSERT_GE(back, 0);
        EXPECT_TRUE(*reread.params(back) == *handler->params(fresh));
    }
    // Cancel of a new set leaves the entries as they were.
    const int before = handler->count();
    SetScreeningParaRunner([](DlgScreenPara& d) {
        fptest::clickButton(d.m_btnCancel);
        return static_cast<int>(wxID_CANCEL);
    });
    EXPECT_EQ(ShowScreeningParaDialog(GetAcrobatFrame(), model.get(), 3315, -1), wxID_CANCEL);
    SetScreeningParaRunner(nullptr);
    EXPECT_EQ(handler->count(), before);
    model->DetachDocument();
}

TEST(ScreeningWindows, ObjectScreeningAndRunsOverFiles) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    PageHost host(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    ScreeningData* model = host.panel->GetData();
    ASSERT_NE(model->handler(), nullptr);
    PnlScreenEdit* edit = host.panel->editPage();
    // Nothing selected: the set choice shows "no screening" and is disabled.
    EXPECT_EQ(edit->m_choiceSelection->GetSelection(), 1);
    EXPECT_FALSE(edit->m_choiceSelection->IsEnabled());
    EXPECT_FALSE(edit->m_btnDetails->IsEnabled());
    AVPageView pageView = AVDocGetPageView(s.view->view());
    auto device = [&](double x, double y, int& dx, int& dy) {
        const ASFixedPoint p{static_cast<ASFixed>(x * 65536), static_cast<ASFixed>(y * 65536)};
        AVDevCoord h = 0, v = 0;
        AVPageViewPointToDevice(pageView, &p, &h, &v);
        dx = h;
        dy = v;
    };
    auto click = [&](double x, double y, int modifiers) {
        model->OpenSelectionPage();
        int dx = 0, dy = 0;
        device(x, y, dx, dy);
        edit->SelectByClick(dx, dy, modifiers, PnlScreenEdit::Click::AtPoint, AVDevRect{});
    };
    auto selected = [&]() {
        ScreenSelection::Counts c;
        model->selection()->describeSelection(c);
        return c.images + c.paths + c.texts;
    };
    click(100, 100, 0); // the cyan square
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(edit->m_btnSameColour->IsEnabled());
    click(250, 100, 1); // Shift adds the gold square
    EXPECT_EQ(selected(), 2);
    EXPECT_FALSE(edit->m_btnSameColour->IsEnabled());
    click(100, 100, 4); // Ctrl takes the cyan square away
    EXPECT_EQ(selected(), 1);
    click(375, 75, 8); // any other value replaces the selection
    EXPECT_EQ(selected(), 1);
    // A dragged rectangle over both lower squares, cleared first.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    device(40, 160, x0, y0);
    device(310, 40, x1, y1);
    model->OpenSelectionPage();
    edit->SelectByClick(x0, y0, 0, PnlScreenEdit::Click::Dragged, AVDevRect{x0, y0, x1, y1});
    EXPECT_EQ(selected(), 2);
    // Assign "Coarse" (item 2) to the two squares; the page is written on commit.
    fptest::pickChoice(edit->m_choiceSelection, 2);
    EXPECT_TRUE(edit->m_btnDetails->IsEnabled());
    EXPECT_TRUE(model->IsObjectEditOpen());
    ASSERT_TRUE(model->CommitPage());
    const fs::path objects = s.dir.path() / "objects.pdf";
    s.view->saveCopy(objects);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", objects.string()}).exitCode, 0);
    const std::string walk = winWalk(objects);
    EXPECT_EQ(winCount(walk, "FreqLPCM=\"48\""), 1) << walk; // both squares share one state
    EXPECT_EQ(winCount(walk, "path KRVS"), 1) << walk;
    // The other objects of the page keep the default screen; the second page is untouched.
    EXPECT_EQ(winCount(walk, "text KRVS"), 0) << walk;
    EXPECT_EQ(winCount(walk.substr(walk.find("page 2")), "/Default"), 0) << walk;

    // Page screening: default "Fine", texts "Coarse"; over a chosen file and the open document.
    fptest::pickChoice(edit->m_choiceDefault, 1);
    edit->m_chkText->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, edit->m_chkText->GetId());
    tick.SetEventObject(edit->m_chkText);
    edit->m_chkText->GetEventHandler()->ProcessEvent(tick);
    fptest::pickChoice(edit->m_choiceText, 0);
    EXPECT_TRUE(model->flag(ScreeningData::kTextSet));
    EXPECT_EQ(model->setIndex(ScreeningData::kTextSet), 0);
    const fs::path copy = s.dir.path() / "copy.pdf";
    const fs::path same = s.dir.path() / "same.pdf";
    fs::copy_file(s.file, copy);
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths = {copy.wstring()};
        return a;
    });
    edit->ApplyScreening(RunTarget::ChosenFiles);
    DialogWxFile::SetAnswerSeam(nullptr);
    edit->ApplyScreening(RunTarget::BoundDocument);
    s.view->saveCopy(same);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", copy.string()}).exitCode, 0);
    const std::string fileWalk = winWalk(copy);
    EXPECT_EQ(fileWalk, winWalk(same));
    EXPECT_EQ(winCount(fileWalk, "norecord"), 0) << fileWalk;
    EXPECT_EQ(winCount(fileWalk, "text KRVS: ScreenSystem=\"Velour Classic\" SpotFunction=\"Round\""),
              2)
        << fileWalk;
    // Remove takes every screening away, and says so even when there was none.
    edit->RemoveAllScreening();
    edit->RemoveAllScreening();
    host.panel->ShowTool(false);
    host.dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ScreeningWindows, TheSettingsPageListsAndDeletesSets) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    PageHost host(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    host.panel->m_notebook->SetSelection(1);
    fptest::pumpWindows();
    PnlScreenSettings* page = host.panel->settingsPage();
    ASSERT_EQ(page->m_listSets->GetItemCount(), 2);
    EXPECT_EQ(page->m_listSets->GetItemText(1, 0), "Fine");
    EXPECT_TRUE(page->m_listSets->GetItemText(1, 1).StartsWith("150 / Velour Classic"));
    // The unit: lines per centimetre.
    fptest::pickChoice(page->m_choiceUnit, 1);
    EXPECT_TRUE(page->m_listSets->GetItemText(1, 1).StartsWith("60 / Velour Classic"));
    fptest::pickChoice(page->m_choiceUnit, 0);
    EXPECT_FALSE(page->m_btnEdit->IsEnabled());
    // A typed path that names no catalogue is refused; the one in use is shown again.
    const wxString before = page->m_txtCatalogue->GetValue();
    page->m_txtCatalogue->ChangeValue((s.dir.path() / "none.xml").string());
    page->m_txtCatalogue->MarkDirty();
    fptest::sendKillFocus(page->m_txtCatalogue);
    EXPECT_EQ(page->m_txtCatalogue->GetValue(), before);
    // Delete: a set file that does not delete keeps its row.
    const fs::path coarse = s.user() / "ScreeningSets" / "Coarse";
    fs::remove(coarse);
    fs::create_directories(coarse / "x");
    page->m_listSets->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_TRUE(page->m_btnDelete->IsEnabled());
    page->DeleteSet();
    EXPECT_EQ(page->m_listSets->GetItemCount(), 2);
    fs::remove_all(coarse);
    page->DeleteSet();
    EXPECT_EQ(page->m_listSets->GetItemCount(), 1);
    EXPECT_EQ(page->m_listSets->GetItemText(0, 0), "Fine");
    EXPECT_EQ(host.panel->GetData()->handler()->count(), 1);
    host.panel->ShowTool(false);
    host.dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ScreeningWindows, ShowingAPageWithForeignScreeningChangesNothing) {
    WINDOWTEST_NEED_HOST();
    WinSetup s(true);
    settingstest::CapturedMessages messages;
    s.run.reportList = &messages;
    PageHost host(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    ScreeningData* model = host.panel->GetData();
    ASSERT_NE(model->handler(), nullptr);
    EXPECT_TRUE(model->handler()->hasForeignHalftones());
    host.panel->editPage()->UpdateControls(ControlsUpdate::Full);
    EXPECT_NE(messages.text().find("1 IDS_SCR_FOREIGN_FOUND"), std::string::npos)
        << messages.text();
    // The document still carries the foreign halftone: only Apply and Remove take it out.
    EXPECT_TRUE(model->handler()->hasForeignHalftones());
    const fs::path shown = s.dir.path() / "shown.pdf";
    s.view->saveCopy(shown);
    EXPECT_NE(settingstest::runPython(kWinWalk, {shown.string()}).find("path Press"),
              std::string::npos);
    const std::string names = settingstest::runPython(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "print(str(pdf.pages[0].Resources.ExtGState.GSForeign.HT.HalftoneName))\n",
        {shown.string()});
    EXPECT_EQ(names, "Press\n");
    host.panel->editPage()->RemoveAllScreening();
    EXPECT_FALSE(model->handler()->hasForeignHalftones());
    EXPECT_NE(messages.text().find("0 IDS_SCR_ALL_REMOVED"), std::string::npos)
        << messages.text();
    host.panel->ShowTool(false);
    s.run.reportList = nullptr;
    host.dialog->Destroy();
    fptest::pumpWindows();
}

// Clicks and drags played into the host's page view as real events reach the edit page, which
// follows the drag and selects by the modifier value.
TEST(ScreeningWindows, MouseClicksAndDragsInThePageViewSelectObjects) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    AVPageView pageView = AVDocGetPageView(s.view->view());
    ASSERT_NE(pageView, nullptr);
    gtk_window_resize(GTK_WINDOW(s.view->view()->window), 900, 1000);
    GtkWidget* area = fphost::PageView::from(pageView).area();
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(pageView, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.bottom - a.top > 600;
    }));
    PageHost host(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    ScreeningData* model = host.panel->GetData();
    auto device = [&](double x, double y) {
        const ASFixedPoint p{static_cast<ASFixed>(x * 65536), static_cast<ASFixed>(y * 65536)};
        AVDevCoord h = 0, v = 0;
        AVPageViewPointToDevice(pageView, &p, &h, &v);
        return std::to_string(h) + " " + std::to_string(v);
    };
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
    auto selected = [&]() {
        if (!model->IsObjectEditOpen())
            return -1;
        ScreenSelection::Counts c;
        model->selection()->describeSelection(c);
        return c.images + c.paths + c.texts;
    };
    struct Case {
        const char* what;
        std::string line;
        int selected;
    };
    const Case cases[] = {
        {"a click on the cyan square", "click " + device(100, 100), 1},
        {"Shift adds the gold square", "click " + device(250, 100) + " shift", 2},
        {"Ctrl takes the cyan square away", "click " + device(100, 100) + " ctrl", 1},
        {"a drag over both lower squares, cleared first",
         "drag " + device(40, 160) + " " + device(310, 40) + " 6", 2},
        {"Ctrl drags the gold square out", "drag " + device(190, 160) + " " + device(310, 40) +
                                               " 6 ctrl", 1},
        {"Shift drags the silver square in", "drag " + device(190, 310) + " " + device(310, 190) +
                                                 " 6 shift", 2},
        {"a plain click elsewhere replaces", "click " + device(375, 75), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.line);
        EXPECT_EQ(selected(), c.selected);
    }
    host.panel->ShowTool(false);
    host.dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ScreeningWindows, DetailsOfASetInUseAreReadOnly) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    model->setSetIndex(ScreeningData::kDefaultSet, 0);
    EXPECT_GT(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
    ASSERT_FALSE(model->handler()->isUnusedSet(0));
    {
        DlgScreenPara dialog(GetAcrobatFrame(), model.get(), 0, true);
        EXPECT_TRUE(dialog.readOnly());
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 dialog.m_txtName, dialog.m_choiceSystem, dialog.m_choiceDotShape,
                 dialog.m_choiceLpi, dialog.m_choiceLcm, dialog.m_choiceFeatureSize,
                 dialog.m_choiceRecorder, dialog.m_choiceResolution, dialog.m_chkFeatureSize,
                 dialog.m_btnReset, dialog.m_btnAutomatic, dialog.m_btnOK})
            EXPECT_FALSE(w->IsEnabled()) << w->GetName();
        EXPECT_TRUE(dialog.m_btnCancel->IsEnabled());
        EXPECT_FALSE(dialog.m_gridAngles->IsEditable());
    }
    // A set the document does not use can be edited.
    DlgScreenPara other(GetAcrobatFrame(), model.get(), 1, true);
    EXPECT_FALSE(other.readOnly());
    EXPECT_TRUE(other.m_btnOK->IsEnabled());
    model->DetachDocument();
}

// Apply over the pages from the edit page's button, then Remove: each saved page is the
// input's again as qpdf reads it (its content streams' data, its resources and no "KRVS_Tools"
// record), and mutool draws it alike: no graphics state that held only the screen is left, nor
// a "gs" naming it.
TEST(ScreeningWindows, ApplyThenRemoveGivesThePagesBackAsTheyWere) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    const std::string original = fptest::qpdfPages(s.file, true);
    ASSERT_FALSE(original.empty());
    PageHost host(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    PnlScreenEdit* edit = host.panel->editPage();
    fptest::pickChoice(edit->m_choiceDefault, 1);
    ASSERT_TRUE(edit->m_btnApply->IsEnabled());
    fptest::clickButton(edit->m_btnApply);
    const fs::path applied = s.dir.path() / "applied.pdf";
    s.view->saveCopy(applied);
    const std::string screened = winWalk(applied);
    EXPECT_EQ(winCount(screened, "norecord"), 0) << screened;
    EXPECT_NE(fptest::qpdfPages(applied, true), original);
    ASSERT_TRUE(edit->m_btnRemove->IsEnabled());
    fptest::clickButton(edit->m_btnRemove);
    const fs::path removed = s.dir.path() / "removed.pdf";
    s.view->saveCopy(removed);
    EXPECT_EQ(fptest::qpdfPages(removed, true), original);
    EXPECT_EQ(fptest::qpdfPages(removed), fptest::qpdfPages(s.file));
    const auto states = [](const std::string& pages) {
        size_t n = 0;
        for (size_t at = pages.find(" gs"); at != std::string::npos; at = pages.find(" gs", at + 1))
            ++n;
        return n;
    };
    EXPECT_GT(states(fptest::qpdfPages(applied)), states(fptest::qpdfPages(s.file)));
    EXPECT_EQ(states(fptest::qpdfPages(removed)), states(fptest::qpdfPages(s.file)));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", removed.string()}).exitCode, 0);
    // A second Apply after the Remove screens the pages as the first did.
    fptest::clickButton(edit->m_btnApply);
    const fs::path again = s.dir.path() / "again.pdf";
    s.view->saveCopy(again);
    EXPECT_EQ(winWalk(again), screened);
    host.panel->ShowTool(false);
    host.dialog->Destroy();
    fptest::pumpWindows();
}

// Apply on the current page, and over all pages, of each file of the producers' archives
// (tests/support/producer_files.py: Ghostscript, cairo, ReportLab, pdfTeX placing another PDF's
// page, Pillow, img2pdf, qpdf, MuPDF, the encrypted copies aside; office_files.py: LibreOffice
// Writer and Draw; forms_luatex_files.py: LuaTeX placing another PDF's page, pikepdf's nested,
// bare and shared forms and inherited resources), then Remove, from the panel: every page holds
// again what it held when the panel found it, as qpdf --json reads it, and so does the whole
// document (same_objects.py from the trailer: no resource, record or key left behind).
TEST(ScreeningWindows, RemoveGivesBackEveryProducersPagesAsApplyFoundThem) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir files;
    int screened = 0;
    for (const char* script : {"producer_files.py", "office_files.py", "forms_luatex_files.py"})
        for (const fs::path& file :
             shelltest::unpackedScriptFiles(script, files.path() / fs::path(script).stem())) {
            const std::string name = file.filename().string();
            if (name.rfind("qpdf_rc4", 0) == 0 || name.rfind("qpdf_aes", 0) == 0)
                continue;
            for (const int range : {0, 1}) { // the current page, all pages
                SCOPED_TRACE(name + (range ? " all pages" : " current page"));
                WinSetup s;
                s.reopen(file);
                const fs::path before = s.dir.path() / "before.pdf";
                const fs::path removed = s.dir.path() / "removed.pdf";
                s.view->saveCopy(before);
                PageHost host(&s.run);
                ASSERT_TRUE(fptest::showAndSettle(host.dialog));
                PnlScreenEdit* edit = host.panel->editPage();
                fptest::pickChoice(edit->m_choicePageRange, range);
                fptest::pickChoice(edit->m_choiceDefault, 1);
                ASSERT_TRUE(edit->m_btnApply->IsEnabled());
                fptest::clickButton(edit->m_btnApply);
                if (edit->m_btnRemove->IsEnabled()) {
                    ++screened;
                    fptest::clickButton(edit->m_btnRemove);
                }
                s.view->saveCopy(removed);
                host.panel->ShowTool(false);
                host.dialog->Destroy();
                fptest::pumpWindows();
                EXPECT_EQ(fptest::qpdfPages(removed), fptest::qpdfPages(before));
                EXPECT_EQ(fptest::sameObjects(before, removed), "same\n");
            }
        }
    EXPECT_GE(screened, 90);
}

// A new user: an empty user folder over the installation the build makes. The user's
// configuration folder starts with the installed catalogue; a set made from its first screening
// is listed by the edit page, and Apply over the pages paints every object under that set's
// halftone (pikepdf reads the pages' states and their gs), with the page's screening record.
TEST(ScreeningWindows, ANewUsersSetFromTheInstalledCatalogueScreensThePages) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "page.pdf";
    ASSERT_TRUE(settingstest::runReportLab(kWinPage, file));
    fptest::UserData fresh;
    fptest::OwnEnvironment own((fptest::binaryDir() / "plug_ins").string());
    LoadStringTable("ENU");
    ReadSettings("Folioprep21.prefs");
    const fs::path catalogueFile = fresh.path() / "Config" / "ScreenList.xml";
    ASSERT_EQ(fptest::readFile(catalogueFile),
              fptest::readFile(fptest::binaryDir() / "plug_ins" / "Config" / "ScreenList.xml"));
    {
        const fs::path sets = fresh.path() / "ScreeningSets";
        fs::create_directories(sets);
        ScreenListFile catalogue(catalogueFile.c_str());
        ScreenHandler handler(nullptr, sets.c_str(), catalogue.screenings(), nullptr);
        const int entry = handler.newEntry(catalogue.screenings(), -1);
        ASSERT_GE(entry, 0);
        ASSERT_TRUE(handler.saveEntry(entry, "Mine"));
    }
    const fs::path applied = dir.path() / "applied.pdf";
    {
        settingstest::HostView view(file);
        ToolDocument::Follow(view.view());
        ToolRunContext run{nullptr};
        PageHost host(&run);
        ASSERT_TRUE(fptest::showAndSettle(host.dialog));
        PnlScreenEdit* edit = host.panel->editPage();
        const int mine = edit->m_choiceDefault->FindString("Mine");
        ASSERT_GE(mine, 0);
        fptest::pickChoice(edit->m_choiceDefault, mine);
        ASSERT_TRUE(edit->m_btnApply->IsEnabled());
        fptest::clickButton(edit->m_btnApply);
        view.saveCopy(applied);
        host.panel->ShowTool(false);
        host.dialog->Destroy();
        fptest::pumpWindows();
        ToolDocument::Follow(nullptr);
    }
    WriteSettings();
    const std::string walk = winWalk(applied);
    EXPECT_EQ(winCount(walk, "page "), 2) << walk;
    EXPECT_EQ(winCount(walk, " record"), 2) << walk;
    EXPECT_EQ(winCount(walk, " none"), 0) << walk;
    // The program's own halftones, named "KRVS:...", over each kind on both pages.
    for (const char* kind : {"  path KRVS:", "  text KRVS:", "  image KRVS:"})
        EXPECT_EQ(winCount(walk, kind), 2) << kind << "\n" << walk;
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", applied.string()}).exitCode, 0);
}

// Opened over pages it screened, followed through them by the host and closed, the palette page
// finds its own halftones and leaves the document as it was: no unsaved mark, and a
// saved copy holds the screened file's objects under qpdf --json.
TEST(ScreeningWindows, OpenedOverItsScreeningWalkingThePagesAndClosingChangesNothing) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    const fs::path applied = s.dir.path() / "applied.pdf";
    {
        PageHost host(&s.run);
        ASSERT_TRUE(fptest::showAndSettle(host.dialog));
        PnlScreenEdit* edit = host.panel->editPage();
        fptest::pickChoice(edit->m_choiceDefault, 1);
        ASSERT_TRUE(edit->m_btnApply->IsEnabled());
        fptest::clickButton(edit->m_btnApply);
        s.view->saveCopy(applied);
        host.panel->ShowTool(false);
        host.dialog->Destroy();
        fptest::pumpWindows();
    }
    const std::string screened = winWalk(applied);
    ASSERT_EQ(winCount(screened, "norecord"), 0) << screened;
    const fs::path again = s.dir.path() / "again.pdf";
    fs::copy_file(applied, again);
    s.reopen(again);
    PDDoc doc = s.view->pd();
    PageHost host(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    PnlScreenEdit* edit = host.panel->editPage();
    for (int page : {1, 0, 1, 0}) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
        fptest::pumpWindows();
        edit->UpdateControls(ControlsUpdate::Full);
        ASSERT_NE(host.panel->GetData()->handler(), nullptr);
        EXPECT_TRUE(host.panel->GetData()->handler()->hasOwnHalftones());
        EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    }
    host.panel->ShowTool(false);
    host.dialog->Destroy();
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path walked = s.dir.path() / "walked.pdf";
    s.view->saveCopy(walked);
    EXPECT_EQ(fptest::sameObjects(applied, walked), "same\n");
}

// Apply over text in every render mode (0 to 7) in Helvetica at two sizes, an embedded TrueType
// font, a CID TrueType font and a Type 3 font in the modes readers draw it alike (0 to 3, one
// colour; tests/shell/text_modes.py makes the pages and reads the results), on the open document
// with one set for everything and with texts in a set of their own, and over a chosen file: every
// page gets its screening, and the screened page keeps its words and their boxes (pdftotext
// -bbox), paints its text as the input did (mutool trace) and leaves every plate as it was
// (Ghostscript's tiffsep, numpy). The Type 3 text readers draw apart (type3.pdf) is refused with
// the batch commands' text, and the document or file stays as it was.
TEST(ScreeningWindows, ApplyOverTextInEveryRenderModeKeepsItsWordsAndPlates) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path script = fptest::sourceDir() / "tests" / "shell" / "text_modes.py";
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    const auto made = fptest::runProgram({fptest::python3(), script.string(), "make", in.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const struct Way {
        const char* name;
        bool ownTextSet;
        RunTarget target;
    } ways[] = {{"one set", false, RunTarget::BoundDocument},
                {"texts in a set of their own", true, RunTarget::BoundDocument},
                {"a chosen file", true, RunTarget::ChosenFiles}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const fs::path out = dir.path() / way.name;
        fs::create_directories(out);
        for (const char* name :
             {"helv.pdf", "big.pdf", "ttf.pdf", "cid.pdf", "type3_alike.pdf", "type3.pdf"}) {
            SCOPED_TRACE(name);
            const bool refused = !std::strcmp(name, "type3.pdf");
            WinSetup s;
            s.reopen(in / name);
            // The refused file's run shows the English texts.
            settingstest::CapturedRun english;
            PageHost host(refused ? &english.run : &s.run);
            ASSERT_TRUE(fptest::showAndSettle(host.dialog));
            PnlScreenEdit* edit = host.panel->editPage();
            fptest::pickChoice(edit->m_choiceDefault, 1);
            edit->m_chkText->SetValue(way.ownTextSet);
            wxCommandEvent tick(wxEVT_CHECKBOX, edit->m_chkText->GetId());
            tick.SetEventObject(edit->m_chkText);
            edit->m_chkText->GetEventHandler()->ProcessEvent(tick);
            if (way.ownTextSet)
                fptest::pickChoice(edit->m_choiceText, 0);
            ASSERT_TRUE(edit->m_btnApply->IsEnabled());
            if (way.target == RunTarget::ChosenFiles) {
                fs::copy_file(in / name, out / name);
                DialogWxFile::SetAnswerSeam([&](wxDialog&) {
                    DialogWxFile::Answer a;
                    a.result = wxID_OK;
                    a.paths = {(out / name).wstring()};
                    return a;
                });
                edit->ApplyScreening(RunTarget::ChosenFiles);
                DialogWxFile::SetAnswerSeam(nullptr);
            } else {
                fptest::clickButton(edit->m_btnApply);
                s.view->saveCopy(out / name);
            }
            // What the panel shows of the run (hiding it clears the list).
            const std::string said = english.messages.text();
            host.panel->ShowTool(false);
            host.dialog->Destroy();
            fptest::pumpWindows();
            if (refused) {
                EXPECT_NE(said.find("page 2: (AB BA) Tj (Type 3 text in render mode 1, its glyph "
                                    "/A taking fill and stroke colours set apart, which readers "
                                    "take apart)"),
                          std::string::npos)
                    << said;
                EXPECT_EQ(fptest::sameObjects(in / name, out / name), "same\n");
                continue;
            }
            const std::string screened = winWalk(out / name);
            // Of type3_alike.pdf's four pages, mode 3 paints no text.
            const bool alike = !std::strcmp(name, "type3_alike.pdf");
            EXPECT_EQ(winCount(screened, "norecord"), 0) << screened;
            EXPECT_EQ(winCount(screened, "record"), alike ? 4 : 8) << screened;
            if (way.ownTextSet)
                EXPECT_GE(winCount(screened, "text KRVS"), alike ? 3 : 6) << screened;
        }
        const auto checked = fptest::runProgram(
            {fptest::python3(), script.string(), "check", in.string(), out.string(), "screening"});
        ASSERT_EQ(checked.exitCode, 0) << checked.out;
        EXPECT_EQ(checked.out, "");
    }
}
