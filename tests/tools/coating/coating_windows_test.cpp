// The coating tool's windows in the in-process host (Xvfb): the batch dialog and the palette
// page pass the window check at their default sizes (also with texts a third longer); the
// batch layout holds the controls of its description in tab order; the batch dialog shows and
// writes the command's record as the command reads it; Apply on the page and Shift-apply over a
// chosen file give what `fphost batch KRVS_BATCH_Varnish_21` gives; clicks and drags in the page
// view add and remove forms by their modifiers (tiffsep's coating plate), with undo.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/coating_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/coating/dlg_coating.h"
#include "tools/coating/dlg_coating_batch.h"
#include "tools/coating/pdf_batch_varnish.h"
#include "tools/coating/rc_coating_batch.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder of the test's own with the English texts.
class CoatWinSetup {
public:
    CoatWinSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
    }
    ~CoatWinSetup() { WriteSettings(); }

private:
    fptest::UserData user_;
    fptest::OwnEnvironment own_;
};

void coatWinCheck(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// Shows the dialog over the record and presses OK (or Cancel) after the steps.
template <typename Steps>
int coatWinRun(VarnishBatchParams& record, bool ok, Steps&& steps) {
    auto* dialog = new DlgCoatingBatch(GetAcrobatFrame(), &record);
    int result = 0;
    dialog->CallAfter([&] {
        steps(*dialog);
        fptest::clickButton(ok ? static_cast<wxWindow*>(dialog->m_btnOK)
                               : static_cast<wxWindow*>(dialog->m_btnCancel));
    });
    result = dialog->ShowModal();
    dialog->Destroy();
    fptest::pumpWindows();
    return result;
}

} // namespace

TEST(CoatingWindows, TheBatchDialogPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    CoatWinSetup s;
    VarnishBatchParams record;
    fptest::WindowCheck check;
    check.name = "dlg_coating_batch";
    check.resize = false;
    const auto report = fptest::checkWindow(
        [&] { return new DlgCoatingBatch(GetAcrobatFrame(), &record); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GE(report.controls, 30);
}

TEST(CoatingWindows, TheBatchLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCCoatingBatch layout(GetAcrobatFrame());
    struct Row {
        wxWindow* control;
        const char* kind;
        int id; // 0: any
        const char* label;
    };
    const Row rows[] = {
        {layout.m_lblVarnishColor, "wxStaticText", 0, "Lackfarbe?"},
        {layout.m_lblEdges, "wxStaticText", 0, "Raender?"},
        {layout.m_lblColorValue, "wxStaticText", 0, "Farbwert?"},
        {layout.m_pctColorValue, "wxTextCtrl", 3000, "100.0"},
        {layout.m_bmpColor, "wxStaticBitmap", 0, ""},
        {layout.m_choiceVarnishColor, "wxChoice", 3002, ""},
        {layout.m_lineColor, "wxStaticLine", 0, ""},
        {layout.m_choiceEdgeMode, "wxChoice", 3003, ""},
        {layout.m_lenEdgeWidth, "wxTextCtrl", 3004, "0,12"},
        {layout.m_choiceEdgeUnit, "wxChoice", 3005, ""},
        {layout.m_lblLineJoin, "wxStaticText", 0, "Form?"},
        {layout.m_choiceLineJoin, "wxChoice", 3009, ""},
        {layout.m_lineTop, "wxStaticLine", 0, ""},
        {layout.m_lblObjects, "wxStaticText", 0, "Objekte?"},
        {layout.m_chkFullPage, "wxCheckBox", 3010, "Ganze Seite?"},
        {layout.m_lblRegion, "wxStaticText", 0, "Bereich?"},
        {layout.m_choiceRegion, "wxChoice", 3011, ""},
        {layout.m_chkBackground, "wxCheckBox", 3012, "Hintergrund?"},
        {layout.m_chkText, "wxCheckBox", 3013, "Text?"},
        {layout.m_chkGraphic, "wxCheckBox", 3014, "Grafik?"},
        {layout.m_chkBitmap, "wxCheckBox", 3015, "Bitmap?"},
        {layout.m_chkImage, "wxCheckBox", 3016, "Bild?"},
        {layout.m_chkBlend, "wxCheckBox", 3017, "Farbverlauf?"},
        {layout.m_lineObjects, "wxStaticLine", 0, ""},
        {layout.m_lblColors, "wxStaticText", 0, "Farben?"},
        {layout.m_choiceColors, "wxChoice", 3018, ""},
        {layout.m_lblFrom, "wxStaticText", 0, "von?"},
        {layout.m_pctFrom, "wxTextCtrl", 3019, ""},
        {layout.m_lblTo, "wxStaticText", 0, "bis?"},
        {layout.m_pctTo, "wxTextCtrl", 3020, ""},
        {layout.m_lineBottom, "wxStaticLine", 0, ""},
        {layout.m_btnOK, "wxButton", wxID_OK, "OK?"},
        {layout.m_btnCancel, "wxButton", wxID_CANCEL, "Abbrechen?"},
    };
    const wxWindowList& children = layout.GetChildren();
    ASSERT_EQ(children.GetCount(), std::size(rows));
    auto it = children.begin();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(*it++, r.control);
        EXPECT_TRUE(r.control->IsKindOf(wxClassInfo::FindClass(r.kind))) << r.kind;
        if (r.id)
            EXPECT_EQ(r.control->GetId(), r.id);
        if (auto* entry = dynamic_cast<wxTextCtrl*>(r.control))
            EXPECT_EQ(entry->GetValue().utf8_string(), r.label);
        else if (*r.label)
            EXPECT_EQ(r.control->GetLabel().utf8_string(), r.label);
    }
    EXPECT_EQ(layout.GetDefaultItem(), layout.m_btnOK);
    EXPECT_EQ(layout.m_choiceColors->GetCount(), 0u);
}

TEST(CoatingWindows, TheBatchDialogShowsAndWritesTheRecord) {
    WINDOWTEST_NEED_HOST();
    CoatWinSetup s;
    // Graphics alone as 0x4 shows checked and is stored as 0x5; a shrink switched to exact
    // stores 0.
    VarnishBatchParams record;
    record.fullPage = false;
    record.objectKinds = 0x4;
    record.spread = -0.5;
    record.separation = "Magenta";
    EXPECT_EQ(coatWinRun(record, true,
                         [](DlgCoatingBatch& d) {
                             EXPECT_TRUE(d.m_chkGraphic->GetValue());
                             EXPECT_EQ(d.m_choiceEdgeMode->GetSelection(), 1);
                             EXPECT_NEAR(d.m_lenEdgeWidth->heldValue(), 0.5, 1e-9);
                             EXPECT_EQ(d.m_choiceColors->GetSelection(), 3);
                             EXPECT_DOUBLE_EQ(d.m_pctTo->maxValue(), 100);
                             EXPECT_TRUE(d.m_chkText->IsEnabled());
                             fptest::pickChoice(d.m_choiceEdgeMode, 0);
                             EXPECT_FALSE(d.m_lenEdgeWidth->IsEnabled());
                         }),
              wxID_OK);
    EXPECT_EQ(record.objectKinds, 0x5);
    EXPECT_EQ(record.spread, 0);
    EXPECT_EQ(record.separation, "Magenta");

    // An unknown filter selects all colours; spread from exact at 0 starts at 0.05 points.
    VarnishBatchParams other;
    other.separation = "Orange";
    EXPECT_EQ(coatWinRun(other, true,
                         [](DlgCoatingBatch& d) {
                             EXPECT_EQ(d.m_choiceColors->GetSelection(), 0);
                             EXPECT_DOUBLE_EQ(d.m_pctTo->maxValue(), 999);
                             // Full page keeps the kinds and limits, disabled.
                             EXPECT_FALSE(d.m_chkText->IsEnabled());
                             EXPECT_FALSE(d.m_pctFrom->IsEnabled());
                             fptest::pickChoice(d.m_choiceEdgeMode, 2);
                             EXPECT_NEAR(d.m_lenEdgeWidth->heldValue(), 0.05, 1e-9);
                             coatWinCheck(d.m_chkFullPage, false);
                             EXPECT_TRUE(d.m_chkText->IsEnabled());
                         }),
              wxID_OK);
    EXPECT_EQ(other.separation, "");
    EXPECT_NEAR(other.spread, 0.05, 1e-9);
    EXPECT_FALSE(other.fullPage);
    EXPECT_NEAR(other.minimum, 0.003, 1e-9);
    EXPECT_NEAR(other.maximum, 9.999, 1e-9);

    // Cancel after changes leaves the record as it was.
    VarnishBatchParams kept;
    const VarnishBatchParams before = kept;
    EXPECT_EQ(coatWinRun(kept, false,
                         [](DlgCoatingBatch& d) {
                             coatWinCheck(d.m_chkFullPage, false);
                             coatWinCheck(d.m_chkText, true);
                             fptest::pickChoice(d.m_choiceColors, 1);
                             fptest::pickChoice(d.m_choiceRegion, 0);
                         }),
              wxID_CANCEL);
    EXPECT_EQ(kept.fullPage, before.fullPage);
    EXPECT_EQ(kept.objectKinds, before.objectKinds);
    EXPECT_EQ(kept.separation, before.separation);
    EXPECT_EQ(kept.pageBox, before.pageBox);
}

namespace {

std::string coatWinScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fptest::python3(),
                                     (fptest::sourceDir() / "tests/coating/coating_pages.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// qpdf's JSON after QDF renumbering, the /ID and dates masked.
std::string coatWinJson(const fs::path& file) {
    fptest::TempDir dir;
    const fs::path qdf = dir.path() / "q.pdf";
    fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable", "--static-id", file.string(),
                        qdf.string()});
    return settingstest::runPython(R"(
import sys, json, re, subprocess
out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--json-stream-data=inline',
                      sys.argv[1]], capture_output=True, text=True).stdout
text = json.dumps(json.loads(out)['qpdf'][1], sort_keys=True)
text = re.sub(r'D:\d{14}[^"]*', 'D:date', text)
print(re.sub(r'"/ID": \[[^\]]*\]', '"/ID": []', text))
)",
                                   {qdf.string()});
}

// The coating plate's inked pixels of page 1 at 300 dpi.
long coatWinPlate(const fs::path& pdf, const fs::path& dir) {
    std::istringstream in(coatWinScript({"plates", pdf.string(), dir.string(), "300"}));
    std::string page, ink, digest;
    long n = 0;
    while (in >> page >> ink >> n >> digest)
        if (page == "1" && ink == "Varnish")
            return n;
    return 0;
}

// A user folder of the test's own with the coating ink table, and a bound document view.
class CoatPageSetup {
public:
    explicit CoatPageSetup(const fs::path& document)
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fs::create_directories(user_.path() / "ColorTables");
        fptest::writeFile(user_.path() / "Config" / "Folioprep21.prefs", "");
        SColTable table(2);
        const double cmyk[4] = {0.1, 0, 0.5, 0};
        table.add(std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1));
        ConfigFile file;
        table.writeConfig(file);
        file.SetLong("InkTypeSet", 1);
        EXPECT_EQ(file.Write((user_.path() / "ColorTables" / "SCVarnish").c_str()),
                  ConfigFile::kOk);
        ReadSettings("Folioprep21.prefs");
        run.reportList = &list;
        view = std::make_unique<settingstest::HostView>(document);
        SetCurrentDocument(view->view());
    }
    ~CoatPageSetup() {
        SetCurrentDocument(nullptr);
        view.reset();
        WriteSettings();
    }
    fs::path user() const { return user_.path(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    std::unique_ptr<settingstest::HostView> view;
    fptest::MessageLines list;
    ToolRunContext run{nullptr};
};

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct CoatPageHost {
    explicit CoatPageHost(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Coating", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgCoating(run, dialog, sizer, 0);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~CoatPageHost() {
        if (dialog) {
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    CoatPageHost(const CoatPageHost&) = delete;
    CoatPageHost& operator=(const CoatPageHost&) = delete;
    wxDialog* dialog = nullptr;
    DlgCoating* panel = nullptr;
};

} // namespace

TEST(CoatingWindows, ThePalettePagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    CoatPageSetup s(dir / "shapes.pdf");
    fptest::WindowCheck check;
    check.name = "dlg_coating";
    // The check destroys the dialog, and with it the page, which detaches its model.
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* host = new CoatPageHost(&s.run);
            host->panel->EnterPage();
            host->dialog->Fit();
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr;
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GE(report.controls, 45);
}

TEST(CoatingWindows, ApplyAndShiftApplyGiveTheBatchCommandsFile) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    const fs::path input = dir / "five.pdf";
    const fs::path bound = dir / "bound.pdf";
    fs::copy_file(input, bound);
    const fs::path chosen = dir / "chosen" / "five.pdf";
    fs::create_directories(chosen.parent_path());
    fs::copy_file(input, chosen);
    const fs::path panelOut = dir / "panel.pdf";
    CoatPageSetup s(bound);
    {
        CoatPageHost host(&s.run);
        ASSERT_TRUE(host.panel->EnterPage());
        CoatingData* model = host.panel->GetData();
        ASSERT_EQ(model->coatingInk(), "Varnish");
        fptest::pickChoice(host.panel->m_choiceRegion, 3);
        fptest::pickChoice(host.panel->m_choicePageRange, 1);
        ASSERT_TRUE(host.panel->m_btnApply->IsEnabled());
        EXPECT_FALSE(host.panel->m_btnRemove->IsEnabled());
        fptest::clickButton(host.panel->m_btnApply);
        s.view->saveCopy(panelOut);
        EXPECT_TRUE(host.panel->m_btnRemove->IsEnabled()) << s.list.all();
        // Shift-apply over a chosen file (the file dialog answered by its seam).
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths = {chosen.wstring()};
            return a;
        });
        host.panel->ApplyCoating(true);
        DialogWxFile::SetAnswerSeam(nullptr);
        EXPECT_NE(s.list.all().find("IDS_VarnObjCreatedN 5"), std::string::npos) << s.list.all();
        host.panel->LeavePage();
    }
    const fs::path params = dir / "params.txt";
    std::ofstream(params) << "VarnishCName = Varnish\n";
    const auto r = fptest::runProgram(
        {"env", "KV_STD_USERDATA=" + s.user().string(),
         (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Varnish_21",
         "--params", params.string(), "-o", (dir / "out").string(), input.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string batched = coatWinJson(dir / "out" / "five.pdf");
    ASSERT_FALSE(batched.empty());
    EXPECT_EQ(coatWinJson(chosen), batched);
    // The bound document is saved from the host's view: its own objects equal the file's only
    // in what they show, so the plates are compared.
    EXPECT_EQ(coatWinPlate(panelOut, dir.path()), coatWinPlate(dir / "out" / "five.pdf", dir.path()));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
}

TEST(CoatingWindows, ClicksAndDragsFollowTheirModifiersAndTheCursorSaysSo) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    CoatPageSetup s(dir / "shapes.pdf");
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    DlgCoating* p = host.panel;
    CoatingData* model = p->GetData();
    auto device = [&](double x, double y) {
        const double pt[2] = {x, y};
        int dx = 0, dy = 0;
        model->PageToDevice(pt, dx, dy);
        return std::pair<int, int>(dx, dy);
    };
    auto rectOf = [&](double x0, double y0, double x1, double y1) {
        const auto a = device(x0, y0), b = device(x1, y1);
        AVDevRect r{};
        r.left = std::min(a.first, b.first);
        r.right = std::max(a.first, b.first);
        r.top = std::min(a.second, b.second);
        r.bottom = std::max(a.second, b.second);
        return r;
    };
    // The cursor of each modifier value.
    struct CursorCase {
        int modifiers;
        int cursor;
    };
    for (const CursorCase& c : {CursorCase{0, 806}, {1, 806}, {4, 807}, {8, 807}, {12, 807},
                                {5, 806}})
        EXPECT_EQ(p->CursorFor(c.modifiers), c.cursor) << c.modifiers;
    // A click on the disc, a drag around the Gold rectangle (0 and Shift), a drawn rectangle
    // with Shift and Ctrl, then removals with Ctrl, Alt and both.
    const auto disc = device(200, 200);
    EXPECT_EQ(p->ClickAction(disc.first, disc.second, 0, nullptr), 1) << s.list.all();
    AVDevRect gold = rectOf(170, 30, 270, 110);
    EXPECT_EQ(p->ClickAction(gold.left, gold.top, 0, &gold), 1) << s.list.all();
    AVDevRect drawn = rectOf(20, 260, 60, 290);
    EXPECT_EQ(p->ClickAction(drawn.left, drawn.top, 1 | 4, &drawn), 1) << s.list.all();
    const fs::path made = dir / "made.pdf";
    s.view->saveCopy(made);
    const long coated = coatWinPlate(made, dir.path());
    const double px = std::pow(300 / 72.0, 2);
    const double expected = (M_PI * 40 * 40 + 80 * 60 + 40 * 30) * px;
    EXPECT_NEAR(coated, expected, expected * 0.01);
    // Modifier 2 (no such gesture) does nothing.
    EXPECT_EQ(p->ClickAction(disc.first, disc.second, 2, nullptr), 0);
    const auto drawnPoint = device(40, 275);
    EXPECT_EQ(p->ClickAction(drawnPoint.first, drawnPoint.second, 4, nullptr), 1);
    EXPECT_EQ(p->ClickAction(disc.first, disc.second, 8, nullptr), 1);
    AVDevRect all = rectOf(0, 0, 300, 300);
    EXPECT_EQ(p->ClickAction(all.left, all.top, 12, &all), 1);
    const fs::path cleared = dir / "cleared.pdf";
    s.view->saveCopy(cleared);
    EXPECT_EQ(coatWinPlate(cleared, dir.path()), 0);
    EXPECT_NE(s.list.all().find("IDS_VarnObjRemoved"), std::string::npos) << s.list.all();
    // Undo brings the last removal back.
    EXPECT_TRUE(p->m_btnUndo->IsEnabled());
    fptest::clickButton(p->m_btnUndo);
    const fs::path undone = dir / "undone.pdf";
    s.view->saveCopy(undone);
    EXPECT_GT(coatWinPlate(undone, dir.path()), 0);
    p->LeavePage();
}
