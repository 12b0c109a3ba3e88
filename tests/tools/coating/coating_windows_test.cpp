// The coating tool's windows in the in-process host (Xvfb): the batch dialog and the palette
// page pass the window check at their default sizes (also with texts a third longer); the
// batch layout holds the controls of its description in tab order; the batch dialog shows and
// writes the command's record as the command reads it; Apply on the page and Shift-apply over a
// chosen file give what `fphost batch KRVS_BATCH_Varnish_21` gives; clicks and drags in the page
// view add and remove forms by their modifiers (tiffsep's coating plate), with undo; outlines
// drawn and reshaped from the right-click menu with clicks, drags and keys played into the page
// view as real events, and the host's Edit-menu Undo and Redo, each seen in the file and in the
// page view's own drawn image; opened over pages it coated and walked, it leaves the document as
// it was.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "settings/coating_data.h"
#include "settings/settings_fixture.h"
#include "shell/script_files.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/coating/dlg_coating.h"
#include "tools/coating/dlg_coating_batch.h"
#include "tools/coating/pdf_batch_varnish.h"
#include "tools/coating/rc_coating_batch.h"
#include "tools/coating/rc_coating_main.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/dlg_help.h"
#include "toolui/host_menus.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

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
    const auto report =
        fptest::checkWindow([&] { return new DlgCoatingBatch(GetAcrobatFrame(), &record); }, check);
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

// The palette page's layout: the controls on the inner panel in tab order with their class,
// id and placeholder label, and Apply its default button.
TEST(CoatingWindows, ThePalettePageLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCCoatingMain layout(GetAcrobatFrame());
    struct Row {
        wxWindow* control;
        const char* kind;
        bool (*isKind)(wxWindow*);
        int id; // 0: any
        const char* label;
    };
    auto text = +[](wxWindow* w) { return dynamic_cast<wxStaticText*>(w) != nullptr; };
    auto percent = +[](wxWindow* w) { return dynamic_cast<KVUIPercentCtrl*>(w) != nullptr; };
    auto length = +[](wxWindow* w) { return dynamic_cast<KVUILenCtrl*>(w) != nullptr; };
    auto integer = +[](wxWindow* w) { return dynamic_cast<KVUIIntCtrl*>(w) != nullptr; };
    auto entry = +[](wxWindow* w) { return dynamic_cast<wxTextCtrl*>(w) != nullptr; };
    auto bitmapButton = +[](wxWindow* w) { return dynamic_cast<wxBitmapButton*>(w) != nullptr; };
    auto button = +[](wxWindow* w) { return dynamic_cast<wxButton*>(w) != nullptr; };
    auto choice = +[](wxWindow* w) { return dynamic_cast<wxChoice*>(w) != nullptr; };
    auto line = +[](wxWindow* w) { return dynamic_cast<wxStaticLine*>(w) != nullptr; };
    auto check = +[](wxWindow* w) { return dynamic_cast<wxCheckBox*>(w) != nullptr; };
    const Row rows[] = {
        {layout.m_lblVarnishColor, "wxStaticText", text, 0, "Lackfarbe?"},
        {layout.m_lblEdges, "wxStaticText", text, 0, "Raender?"},
        {layout.m_lblColorValue, "wxStaticText", text, 0, "Farbwert?"},
        {layout.m_pctColorValue, "KVUIPercentCtrl", percent, 3000, "100.0%"},
        {layout.m_btnSwatch, "wxBitmapButton", bitmapButton, 3001, ""},
        {layout.m_choiceVarnishColor, "wxChoice", choice, 3002, ""},
        {layout.m_lineColor, "wxStaticLine", line, 0, ""},
        {layout.m_choiceEdgeMode, "wxChoice", choice, 3003, ""},
        {layout.m_lenEdgeWidth, "KVUILenCtrl", length, 3004, ""},
        {layout.m_choiceEdgeUnit, "wxChoice", choice, 3005, ""},
        {layout.m_btnNewColor, "wxButton", button, 3006, "Neu"},
        {layout.m_btnEditColor, "wxButton", button, 3007, "Edit"},
        {layout.m_btnDeleteColor, "wxButton", button, 3008, "Delete"},
        {layout.m_lblLineJoin, "wxStaticText", text, 0, "Form?"},
        {layout.m_choiceLineJoin, "wxChoice", choice, 3009, ""},
        {layout.m_lineTop, "wxStaticLine", line, 0, ""},
        {layout.m_lblObjects, "wxStaticText", text, 0, "Objekte?"},
        {layout.m_chkFullPage, "wxCheckBox", check, 3010, "Ganze Seite?"},
        {layout.m_lblRegion, "wxStaticText", text, 0, "Bereich?"},
        {layout.m_choiceRegion, "wxChoice", choice, 3011, ""},
        {layout.m_chkBackground, "wxCheckBox", check, 3012, "Hintergrund?"},
        {layout.m_chkText, "wxCheckBox", check, 3013, "Text?"},
        {layout.m_chkGraphic, "wxCheckBox", check, 3014, "Grafik?"},
        {layout.m_chkBitmap, "wxCheckBox", check, 3015, "Bitmap?"},
        {layout.m_chkImage, "wxCheckBox", check, 3016, "Bild?"},
        {layout.m_chkBlend, "wxCheckBox", check, 3017, "Farbverlauf?"},
        {layout.m_lineObjects, "wxStaticLine", line, 0, ""},
        {layout.m_lblColors, "wxStaticText", text, 0, "Farben?"},
        {layout.m_choiceColors, "wxChoice", choice, 3018, ""},
        {layout.m_lblFrom, "wxStaticText", text, 0, "von?"},
        {layout.m_pctFrom, "KVUIPercentCtrl", percent, 3019, ""},
        {layout.m_lblTo, "wxStaticText", text, 0, "bis?"},
        {layout.m_pctTo, "KVUIPercentCtrl", percent, 3020, ""},
        {layout.m_linePages, "wxStaticLine", line, 0, ""},
        {layout.m_lblPageFrom, "wxStaticText", text, 0, "From?"},
        {layout.m_intPageFrom, "KVUIIntCtrl", integer, 0, ""},
        {layout.m_lblPageTo, "wxStaticText", text, 0, "To?"},
        {layout.m_intPageTo, "KVUIIntCtrl", integer, 0, ""},
        {layout.m_txtPageList, "wxTextCtrl", entry, 0, ""},
        {layout.m_choicePageRange, "wxChoice", choice, 3021, ""},
        {layout.m_btnTemplate, "wxButton", button, 3022, "Vorlage...?"},
        {layout.m_btnLoad, "wxButton", button, 3023, "Laden...?"},
        {layout.m_btnCopy, "wxButton", button, 3024, "Kopieren?"},
        {layout.m_btnInvert, "wxButton", button, 3025, "Invertieren?"},
        {layout.m_btnUndo, "wxButton", button, 3026, "Undo...?"},
        {layout.m_btnRedo, "wxButton", button, 3027, "Redo...?"},
        {layout.m_btnRemove, "wxButton", button, 3028, "Entfernen?"},
        {layout.m_btnApply, "wxButton", button, 3029, "Erzeugen?"},
    };
    ASSERT_NE(layout.m_panel, nullptr);
    EXPECT_EQ(layout.m_panel->GetParent(), &layout);
    const wxWindowList& children = layout.m_panel->GetChildren();
    ASSERT_EQ(children.GetCount(), std::size(rows));
    auto it = children.begin();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.label);
        ASSERT_NE(r.control, nullptr);
        EXPECT_EQ(*it++, r.control);
        EXPECT_TRUE(r.isKind(r.control));
        if (r.id)
            EXPECT_EQ(r.control->GetId(), r.id);
        if (auto* e = dynamic_cast<wxTextCtrl*>(r.control))
            EXPECT_EQ(e->GetValue().utf8_string(), r.label);
        else if (*r.label)
            EXPECT_EQ(r.control->GetLabel().utf8_string(), r.label);
    }
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(layout.m_btnApply));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetDefaultItem(), layout.m_btnApply);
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
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/coating/coating_pages.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// qpdf's JSON after QDF renumbering, the /ID and dates masked.
std::string coatWinJson(const fs::path& file) {
    fptest::TempDir dir;
    const fs::path qdf = dir.path() / "q.pdf";
    fptest::runProgram(
        {"qpdf", "--qdf", "--object-streams=disable", "--static-id", file.string(), qdf.string()});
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

// A coating ink table ("SCVarnish") of one transparent ink, as the tool writes it.
void coatWinWriteInkTable(const fs::path& file, const char* ink, const double cmyk[4]) {
    SColTable table(2);
    table.add(std::make_unique<SColor>(ink, kColorTransparent, 4, cmyk, -1));
    ConfigFile config;
    table.writeConfig(config);
    config.SetLong("InkTypeSet", 1);
    EXPECT_EQ(config.Write(file.c_str()), ConfigFile::kOk);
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
        const double cmyk[4] = {0.1, 0, 0.5, 0};
        coatWinWriteInkTable(user_.path() / "ColorTables" / "SCVarnish", "Varnish", cmyk);
        ReadSettings("Folioprep21.prefs");
        run.reportList = &list;
        view = std::make_unique<settingstest::HostView>(document);
        ToolDocument::Follow(view->view());
    }
    ~CoatPageSetup() {
        ToolDocument::Follow(nullptr);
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
    const fs::path other = dir / "shapes.pdf";
    const fs::path chosen = dir / "chosen" / "five.pdf",
                   chosenOther = dir / "chosen" / "shapes.pdf";
    fs::create_directories(chosen.parent_path());
    fs::copy_file(input, chosen);
    fs::copy_file(other, chosenOther);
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
        // Shift-apply over two chosen files (the file dialog answered by its seam).
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths = {chosen.wstring(), chosenOther.wstring()};
            return a;
        });
        host.panel->ApplyCoating(RunTarget::ChosenFiles);
        DialogWxFile::SetAnswerSeam(nullptr);
        // One count per file.
        EXPECT_NE(s.list.all().find("IDS_VarnObjCreatedN 5"), std::string::npos) << s.list.all();
        EXPECT_NE(s.list.all().find("IDS_VarnObjCreated 1"), std::string::npos) << s.list.all();
        host.panel->LeavePage();
    }
    const fs::path params = dir / "params.txt";
    std::ofstream(params) << "VarnishCName = Varnish\n";
    const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + s.user().string(),
                                       (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                       "KRVS_BATCH_Varnish_21", "--params", params.string(), "-o",
                                       (dir / "out").string(), input.string(), other.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string batched = coatWinJson(dir / "out" / "five.pdf");
    ASSERT_FALSE(batched.empty());
    EXPECT_EQ(coatWinJson(chosen), batched);
    const std::string batchedOther = coatWinJson(dir / "out" / "shapes.pdf");
    ASSERT_FALSE(batchedOther.empty());
    EXPECT_EQ(coatWinJson(chosenOther), batchedOther);
    // The bound document is saved from the host's view: its own objects equal the file's only
    // in what they show, so the plates are compared.
    EXPECT_EQ(coatWinPlate(panelOut, dir.path()),
              coatWinPlate(dir / "out" / "five.pdf", dir.path()));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
}

// A new user: an empty user folder over an installation whose coating ink table holds "Gloss"
// alone. The window reads that table, as the batch command does: "Gloss" is the ink chosen (not
// the window's stand-in for an empty table), Apply lays it over the page's objects, and the
// batch command over the same folders gives the same coating plate (tiffsep) and the same ink
// (its alternate colour as pikepdf reads it).
TEST(CoatingWindows, ANewUsersApplyCoatsWithTheInstallationsInkTableAsTheBatchDoes) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    const fs::path input = dir / "five.pdf";
    const fs::path bound = dir / "bound.pdf";
    fs::copy_file(input, bound);
    const fs::path panelOut = dir / "panel.pdf";
    const double gloss[4] = {0.3, 0, 0, 0.1};
    coatWinWriteInkTable(dir / "SCVarnish", "Gloss", gloss);
    const fs::path plugin = fptest::pluginWith(
        dir / "installed", {{"ColorTables/SCVarnish", fptest::readFile(dir / "SCVarnish")}});
    {
        fptest::UserData fresh;
        fptest::OwnEnvironment own(plugin.parent_path().string());
        const fs::path user = fresh.path();
        LoadStringTable("ENU");
        ReadSettings("Folioprep21.prefs");
        EXPECT_FALSE(fs::exists(user / "ColorTables" / CoatingData::kInkFile));
        {
            settingstest::HostView view(bound);
            ToolDocument::Follow(view.view());
            fptest::MessageLines list;
            ToolRunContext run(GetStringTable());
            run.reportList = &list;
            CoatPageHost host(&run);
            ASSERT_TRUE(host.panel->EnterPage());
            CoatingData* model = host.panel->GetData();
            EXPECT_EQ(model->coatingInk(), "Gloss") << list.all();
            EXPECT_EQ(host.panel->m_choiceVarnishColor->GetStringSelection(), "Gloss");
            fptest::pickChoice(host.panel->m_choiceRegion, 3);
            fptest::pickChoice(host.panel->m_choicePageRange, 1);
            ASSERT_TRUE(host.panel->m_btnApply->IsEnabled());
            fptest::clickButton(host.panel->m_btnApply);
            view.saveCopy(panelOut);
            host.panel->LeavePage();
            ToolDocument::Follow(nullptr);
        }
        WriteSettings();
        const fs::path params = dir / "params.txt";
        std::ofstream(params) << "VarnishCName = Gloss\n";
        const auto r =
            fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(),
                                (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                "KRVS_BATCH_Varnish_21", "--plugin", plugin.string(), "--params",
                                params.string(), "-o", (dir / "out").string(), input.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
    const std::string plates =
        coatWinScript({"plates", panelOut.string(), dir.path().string(), "300"});
    EXPECT_NE(plates.find(" Gloss "), std::string::npos) << plates;
    EXPECT_EQ(plates, coatWinScript({"plates", (dir / "out" / "five.pdf").string(),
                                     dir.path().string(), "300"}));
    const std::string looks = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
found, seen = set(), set()
def walk(o):
    if isinstance(o, (pikepdf.Dictionary, pikepdf.Stream, pikepdf.Array)):
        if o.is_indirect:
            if o.objgen in seen:
                return
            seen.add(o.objgen)
        if isinstance(o, pikepdf.Array):
            if len(o) == 4 and o[0] == '/Separation' and o[1] == '/Gloss':
                f = o[3]
                found.add(str(o[2]) + ' ' + (f.read_bytes().decode('latin-1') if isinstance(f, pikepdf.Stream)
                          else ' '.join('%.3f' % float(v) for v in f.get('/C1', []))))
            for v in o:
                walk(v)
        else:
            for k in o.keys():
                if k != '/Parent':
                    walk(o[k])
for page in pdf.pages:
    walk(page.obj)
print('\n'.join(sorted(found)))
)";
    const std::string panelLooks = settingstest::runPython(looks, {panelOut.string()});
    EXPECT_FALSE(panelLooks.empty());
    EXPECT_EQ(panelLooks, settingstest::runPython(looks, {(dir / "out" / "five.pdf").string()}));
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
    for (const CursorCase& c :
         {CursorCase{0, 806}, {1, 806}, {4, 807}, {8, 807}, {12, 807}, {5, 806}})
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

namespace {

// Answers the host's popup menu once it is mapped: notes which entries are enabled and where the
// menu opened (relative to the page view's window), then activates entry `choose` (0-based) or,
// with -1, takes the menu down without a choice.
class CoatMenuAnswer {
public:
    explicit CoatMenuAnswer(int choose) : choose_(choose) {
        signal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(signal_, 0, &CoatMenuAnswer::mapped, this, nullptr);
    }
    ~CoatMenuAnswer() { g_signal_remove_emission_hook(signal_, hook_); }
    CoatMenuAnswer(const CoatMenuAnswer&) = delete;
    CoatMenuAnswer& operator=(const CoatMenuAnswer&) = delete;

    bool shown = false;
    std::string enabled; // one character per entry: "1" enabled, "0" not
    int menuX = 0;       // the menu's left edge in the page view's window

private:
    static gboolean mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* self = static_cast<CoatMenuAnswer*>(data);
        GtkWidget* w = GTK_WIDGET(g_value_get_object(&params[0]));
        if (w == fphost::Views::instance().activePopup && !self->shown) {
            self->shown = true;
            g_idle_add(&CoatMenuAnswer::answer, self);
        }
        return TRUE;
    }
    static gboolean answer(gpointer data) {
        auto* self = static_cast<CoatMenuAnswer*>(data);
        GtkWidget* popup = fphost::Views::instance().activePopup;
        if (!popup)
            return G_SOURCE_REMOVE;
        GList* items = gtk_container_get_children(GTK_CONTAINER(popup));
        for (GList* i = items; i; i = i->next)
            self->enabled += gtk_widget_get_sensitive(GTK_WIDGET(i->data)) ? '1' : '0';
        if (GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(popup))) {
            int x = 0, y = 0;
            gdk_window_get_origin(top, &x, &y);
            self->menuX = x;
        }
        if (self->choose_ >= 0)
            gtk_menu_shell_activate_item(GTK_MENU_SHELL(popup),
                                         GTK_WIDGET(g_list_nth_data(items, self->choose_)), TRUE);
        else
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(popup));
        g_list_free(items);
        return G_SOURCE_REMOVE;
    }
    int choose_;
    guint signal_ = 0;
    gulong hook_ = 0;
};

// The host's Edit-menu command of the tool, executed as the menu bar would; false when the
// command is not in the menu.
bool coatWinEditCommand(int index, bool run) {
    if (!fptest::editCommandInMenu(index))
        return false;
    if (run)
        fptest::runEditCommand(index);
    return true;
}

// The share (0..1) of the pixels of a page rectangle that are not paper white in the view's
// own drawn image, after the view drew what was invalidated (nothing is invalidated here: what
// the tool did not ask to be redrawn stays as it was drawn).
double coatWinShownInk(AVPageView view, CoatingData* model, double x0, double y0, double x1,
                       double y1) {
    AVPageViewDrawNow(view);
    fptest::pumpWindows();
    cairo_surface_t* shown = fphost::PageView::from(view).shownImage();
    if (!shown)
        return -1;
    cairo_surface_flush(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const int w = cairo_image_surface_get_width(shown);
    const int h = cairo_image_surface_get_height(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    const double a[2] = {x0, y0}, b[2] = {x1, y1};
    int ax = 0, ay = 0, bx = 0, by = 0;
    model->PageToDevice(a, ax, ay);
    model->PageToDevice(b, bx, by);
    long inked = 0, all = 0;
    for (int y = std::max(0, std::min(ay, by)); y <= std::min(h - 1, std::max(ay, by)); ++y)
        for (int x = std::max(0, std::min(ax, bx)); x <= std::min(w - 1, std::max(ax, bx)); ++x) {
            uint32_t v = 0;
            std::memcpy(&v, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            ++all;
            inked += (v & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        }
    return all ? double(inked) / double(all) : -1;
}

// The lines of a script (tests' scripted input) played into the page view as real events.
void coatWinPlay(AVPageView view, const std::string& lines) {
    std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
    std::string error;
    ASSERT_TRUE(fphost::parseScript(lines + "\n", parsed, error)) << error;
    std::vector<fphost::ScriptEvent> events;
    for (auto& [kind, e] : parsed)
        events.push_back(e);
    fphost::playEvents(view, events);
    fptest::pumpWindows();
}

} // namespace

// A shortcut typed with Shift into the document window leaves no Shift held: Apply and Remove
// then act on the open document (tiffsep's plate comes and goes) and ask for no files.
TEST(CoatingWindows, AShortcutsShiftIsNotHeldAtTheNextApply) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    CoatPageSetup s(dir / "shapes.pdf");
    AVPageView pageView = AVDocGetPageView(s.view->view());
    ASSERT_NE(pageView, nullptr);
    GtkWidget* area = fphost::PageView::from(pageView).area();
    ASSERT_TRUE(fphost::iterateUntil(
        [&] { return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr); }));
    int chooserShown = 0;
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        ++chooserShown;
        return DialogWxFile::Answer{.result = wxID_CANCEL};
    });
    {
        CoatPageHost host(&s.run);
        ASSERT_TRUE(host.panel->EnterPage());
        fptest::pickChoice(host.panel->m_choiceRegion, 3);
        // Redo's shortcut, then a plain Shift+key the tool leaves.
        coatWinPlay(pageView, "key z ctrl shift\nkey x shift");
        EXPECT_EQ(AVSysGetModifiers(), 0u);
        fptest::clickButton(host.panel->m_btnApply);
        EXPECT_EQ(chooserShown, 0);
        const fs::path coated = dir / "coated.pdf";
        s.view->saveCopy(coated);
        EXPECT_GT(coatWinPlate(coated, dir.path()), 0) << s.list.all();
        coatWinPlay(pageView, "key z ctrl shift");
        ASSERT_TRUE(host.panel->m_btnRemove->IsEnabled());
        fptest::clickButton(host.panel->m_btnRemove);
        EXPECT_EQ(chooserShown, 0);
        const fs::path removed = dir / "removed.pdf";
        s.view->saveCopy(removed);
        EXPECT_EQ(coatWinPlate(removed, dir.path()), 0) << s.list.all();
        host.panel->LeavePage();
    }
    DialogWxFile::SetAnswerSeam(nullptr);
}

TEST(CoatingWindows, OutlinesAreDrawnAndReshapedFromTheRightClickMenu) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    CoatPageSetup s(dir / "shapes.pdf");
    AVPageView pageView = AVDocGetPageView(s.view->view());
    ASSERT_NE(pageView, nullptr);
    gtk_window_resize(GTK_WINDOW(s.view->view()->window), 700, 700);
    GtkWidget* area = fphost::PageView::from(pageView).area();
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(pageView, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.bottom - a.top > 320;
    }));
    fphost::Views::instance().popupGrabWaitMs = 60000;
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    DlgCoating* p = host.panel;
    CoatingData* model = p->GetData();
    auto device = [&](double x, double y) {
        const double pt[2] = {x, y};
        int dx = 0, dy = 0;
        model->PageToDevice(pt, dx, dy);
        return std::to_string(dx) + " " + std::to_string(dy);
    };
    auto play = [&](const std::string& lines) { coatWinPlay(pageView, lines); };
    // A right click at a page point, the menu answered with entry `entry` (1-based; 0 none).
    auto rightClick = [&](double x, double y, int entry) {
        auto answer = std::make_unique<CoatMenuAnswer>(entry - 1);
        play("rclick " + device(x, y));
        EXPECT_TRUE(answer->shown);
        return answer;
    };
    const fs::path plateDir = dir / "plates";
    fs::create_directories(plateDir);
    auto plate = [&](const char* name) {
        const fs::path out = dir / name;
        s.view->saveCopy(out);
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", out.string()}).exitCode, 0);
        return coatWinPlate(out, plateDir);
    };
    // The pixels tiffsep inks for a polygon of page points as the page view's whole device
    // units give them back (Ghostscript inks every pixel a shape touches: half a pixel more
    // along the outline).
    const double k = 300 / 72.0;
    // The coating's traced path (mutool trace) against the polygon the page view's device
    // units give back: symmetric difference over its area.
    auto tracedApart = [&](const char* name,
                           const std::vector<std::pair<double, double>>& corners) {
        std::vector<std::string> args = {
            fptest::python3(), (fptest::sourceDir() / "tests/coating/producer_pages.py").string(),
            "outline", (dir / name).string()};
        for (const auto& [x, y] : corners) {
            const double pt[2] = {x, y};
            int dx = 0, dy = 0;
            model->PageToDevice(pt, dx, dy);
            double u = 0, v = 0;
            model->DeviceToPage(dx, dy, u, v);
            args.push_back(std::to_string(u) + "," + std::to_string(v));
        }
        const auto r = fptest::runProgram(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.exitCode == 0 ? std::stod(r.out) : 1.0;
    };
    auto inked = [&](const std::vector<std::pair<double, double>>& corners) {
        double area = 0, perimeter = 0;
        std::vector<std::pair<double, double>> pts;
        for (const auto& [x, y] : corners) {
            const double pt[2] = {x, y};
            int dx = 0, dy = 0;
            model->PageToDevice(pt, dx, dy);
            double u = 0, v = 0;
            model->DeviceToPage(dx, dy, u, v);
            pts.emplace_back(u * k, v * k);
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            const auto& a = pts[i];
            const auto& b = pts[(i + 1) % pts.size()];
            area += a.first * b.second - b.first * a.second;
            perimeter += std::hypot(b.first - a.first, b.second - a.second);
        }
        return std::abs(area) / 2 + perimeter / 2;
    };

    // Idle over empty paper: draw, undo and redo as their buttons allow, nothing to reshape; the
    // menu opens 25 units left of the click.
    {
        const auto idle = rightClick(220, 130, 0);
        EXPECT_EQ(idle->enabled, "00101000100010");
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(area), &originX, &originY);
        const double at[2] = {220, 130};
        int dx = 0, dy = 0;
        model->PageToDevice(at, dx, dy);
        EXPECT_NEAR(idle->menuX - originX, dx - 25, 2);
    }
    // Keys belong to the host while no outline is open.
    EXPECT_FALSE(p->OnKeyDown(pageView, 13, 0));

    // What the view shows of the outline's place (inside it, and its edge from corner to
    // corner): paper before anything is drawn.
    auto inside = [&] { return coatWinShownInk(pageView, model, 205, 125, 265, 145); };
    auto edge = [&] { return coatWinShownInk(pageView, model, 210, 120, 260, 120); };
    EXPECT_EQ(inside(), 0);
    EXPECT_EQ(edge(), 0);

    // Entry 5 opens a new outline: four corners, closed on the first, accepted with Enter.
    rightClick(220, 130, DlgCoating::kMenuDraw);
    ASSERT_NE(model->polygonEditor(), nullptr) << s.list.all();
    EXPECT_TRUE(p->QuickHelpMode());
    EXPECT_FALSE(p->m_btnApply->IsEnabled());
    EXPECT_NE(s.list.all().find("IDS_OBJ_PATH_CREA_MSG"), std::string::npos) << s.list.all();
    {
        // Editing: accept, cancel, zooms and the quick start; no second outline.
        const auto editing = rightClick(220, 130, DlgCoating::kMenuQuickStart);
        EXPECT_EQ(editing->enabled, "11000000111111");
        ASSERT_NE(p->quickStart(), nullptr);
        EXPECT_TRUE(p->quickStart()->IsShown());
        EXPECT_EQ(rightClick(220, 130, 0)->enabled.back(), '0') << "the quick start is shown";
    }
    play("click " + device(200, 120) + "\nclick " + device(270, 120) + "\nclick " +
         device(270, 150) + "\nclick " + device(200, 150) + "\ndblclick " + device(200, 120));
    // The open outline is drawn along its edges; its inside is still paper.
    EXPECT_GT(edge(), 0.9);
    EXPECT_EQ(inside(), 0);
    // The outline's own undo in the Edit menu takes the closing back, redo gives it again.
    EXPECT_TRUE(coatWinEditCommand(ToolEditMenu::kUndo, true));
    EXPECT_TRUE(coatWinEditCommand(ToolEditMenu::kRedo, true));
    play("key enter");
    EXPECT_EQ(model->polygonEditor(), nullptr);
    EXPECT_EQ(p->quickStart(), nullptr) << "accepting closes the quick start";
    EXPECT_TRUE(p->m_btnApply->IsEnabled());
    const double drawn = inked({{200, 120}, {270, 120}, {270, 150}, {200, 150}});
    EXPECT_NEAR(plate("drawn.pdf"), drawn, drawn * 0.01) << s.list.all();
    EXPECT_LT(tracedApart("drawn.pdf", {{200, 120}, {270, 120}, {270, 150}, {200, 150}}), 0.005);
    // The view shows the new form over all its inside.
    EXPECT_EQ(inside(), 1);

    // The page's Undo and Redo from the host's Edit menu, in the file and in the view.
    EXPECT_TRUE(coatWinEditCommand(ToolEditMenu::kUndo, true));
    EXPECT_EQ(inside(), 0);
    EXPECT_EQ(edge(), 0);
    EXPECT_EQ(plate("undone.pdf"), 0);
    EXPECT_TRUE(coatWinEditCommand(ToolEditMenu::kRedo, true));
    EXPECT_EQ(inside(), 1);
    EXPECT_NEAR(plate("redone.pdf"), drawn, drawn * 0.01);
    // The host's own Edit > Undo and Redo (Ctrl+Z, Ctrl+Shift+Z) do the same.
    EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
    EXPECT_EQ(inside(), 0);
    EXPECT_EQ(plate("host_undone.pdf"), 0);
    EXPECT_TRUE(fptest::runHostMenuItem("Redo"));
    EXPECT_EQ(inside(), 1);
    EXPECT_NEAR(plate("host_redone.pdf"), drawn, drawn * 0.01);

    // Entry 4 reshapes the form under the click: its outline is in the editor, a corner is
    // dragged outwards and the change accepted from the menu.
    {
        const auto over = rightClick(235, 135, DlgCoating::kMenuReshape);
        EXPECT_EQ(over->enabled.substr(0, 5), "00111") << over->enabled;
    }
    ASSERT_NE(model->polygonEditor(), nullptr) << s.list.all();
    EXPECT_NE(s.list.all().find("IDS_OBJ_PATH_EDIT_MSG"), std::string::npos) << s.list.all();
    play("drag " + device(270, 150) + " " + device(280, 160) + " 6");
    rightClick(235, 135, DlgCoating::kMenuAccept);
    EXPECT_EQ(model->polygonEditor(), nullptr);
    // The rectangle with its upper right corner moved by (10, 10).
    const double reshaped = inked({{200, 120}, {270, 120}, {280, 160}, {200, 150}});
    EXPECT_NEAR(plate("reshaped.pdf"), reshaped, reshaped * 0.01) << s.list.all();
    EXPECT_LT(tracedApart("reshaped.pdf", {{200, 120}, {270, 120}, {280, 160}, {200, 150}}), 0.005);
    // The view: the form reaches into the corner's new place; beyond the new edge, paper.
    EXPECT_EQ(coatWinShownInk(pageView, model, 271, 152, 274, 154), 1);
    EXPECT_EQ(coatWinShownInk(pageView, model, 282, 140, 290, 165), 0);

    // A new outline cancelled with Esc leaves the page as it was.
    rightClick(100, 280, DlgCoating::kMenuDraw);
    ASSERT_NE(model->polygonEditor(), nullptr);
    play("click " + device(60, 270) + "\nclick " + device(120, 270) + "\nclick " +
         device(120, 290) + "\ndblclick " + device(60, 270));
    EXPECT_GT(coatWinShownInk(pageView, model, 65, 270, 115, 270), 0.9);
    play("key escape");
    EXPECT_EQ(model->polygonEditor(), nullptr);
    // The cancelled outline's lines are gone from the view, nothing was coated there.
    EXPECT_EQ(coatWinShownInk(pageView, model, 55, 265, 125, 295), 0);
    EXPECT_NEAR(plate("cancelled.pdf"), reshaped, reshaped * 0.01);

    // Leaving the page with an outline open cancels it and closes the quick start; no
    // Edit-menu command of the tool stays behind.
    rightClick(100, 280, DlgCoating::kMenuDraw);
    rightClick(100, 280, DlgCoating::kMenuQuickStart);
    ASSERT_NE(p->quickStart(), nullptr);
    p->LeavePage();
    EXPECT_EQ(p->quickStart(), nullptr);
    EXPECT_FALSE(coatWinEditCommand(ToolEditMenu::kUndo, false));
    EXPECT_FALSE(coatWinEditCommand(ToolEditMenu::kRedo, false));
    // And the host's own items are off again.
    EXPECT_FALSE(fptest::hostMenuItemOn("Undo"));
    EXPECT_FALSE(fptest::hostMenuItemOn("Redo"));
}

namespace {

// The pixels (0xRRGGBB) of a page rectangle in the view's own drawn image, after the view drew
// what was invalidated.
std::vector<uint32_t> coatWinShown(AVPageView view, CoatingData* model, double x0, double y0,
                                   double x1, double y1) {
    AVPageViewDrawNow(view);
    fptest::pumpWindows();
    std::vector<uint32_t> out;
    cairo_surface_t* shown = fphost::PageView::from(view).shownImage();
    if (!shown)
        return out;
    cairo_surface_flush(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const int w = cairo_image_surface_get_width(shown);
    const int h = cairo_image_surface_get_height(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    const double a[2] = {x0, y0}, b[2] = {x1, y1};
    int ax = 0, ay = 0, bx = 0, by = 0;
    model->PageToDevice(a, ax, ay);
    model->PageToDevice(b, bx, by);
    for (int y = std::max(0, std::min(ay, by)); y <= std::min(h - 1, std::max(ay, by)); ++y)
        for (int x = std::max(0, std::min(ax, bx)); x <= std::min(w - 1, std::max(ax, bx)); ++x) {
            uint32_t v = 0;
            std::memcpy(&v, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            out.push_back(v & 0xFFFFFF);
        }
    return out;
}

} // namespace

// The page-view gestures played into the view as real events (the host's routing, the panel's
// drag loop and the modifiers of the events themselves), each judged in the view's own drawn
// image: a click on the disc and a drag round the Gold rectangle coat them, Shift and Ctrl draw
// a rectangle on paper, Ctrl on the disc takes its form away, Ctrl and Alt over the page take
// every form away, and the panel's Undo and Redo bring the last removal back and take it again
// (a drag from the top down gave a changed area upside down, which the undo did not redraw).
TEST(CoatingWindows, GesturesPlayedIntoThePageViewAreSeenInItsDrawing) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    CoatPageSetup s(dir / "shapes.pdf");
    AVPageView pageView = AVDocGetPageView(s.view->view());
    ASSERT_NE(pageView, nullptr);
    gtk_window_resize(GTK_WINDOW(s.view->view()->window), 700, 700);
    GtkWidget* area = fphost::PageView::from(pageView).area();
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(pageView, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.bottom - a.top > 320;
    }));
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    DlgCoating* p = host.panel;
    CoatingData* model = p->GetData();
    auto device = [&](double x, double y) {
        const double pt[2] = {x, y};
        int dx = 0, dy = 0;
        model->PageToDevice(pt, dx, dy);
        return std::to_string(dx) + " " + std::to_string(dy);
    };
    auto play = [&](const std::string& lines) { coatWinPlay(pageView, lines); };
    auto disc = [&] { return coatWinShown(pageView, model, 162, 162, 238, 238); };
    auto gold = [&] { return coatWinShown(pageView, model, 182, 42, 258, 98); };
    auto paper = [&] { return coatWinShownInk(pageView, model, 23, 263, 57, 287); };
    const std::vector<uint32_t> discBefore = disc(), goldBefore = gold();
    ASSERT_FALSE(discBefore.empty());
    EXPECT_EQ(paper(), 0);

    play("click " + device(200, 200));
    const std::vector<uint32_t> discCoated = disc();
    EXPECT_NE(discCoated, discBefore) << s.list.all();
    EXPECT_EQ(gold(), goldBefore);
    play("drag " + device(170, 30) + " " + device(270, 110) + " 6");
    EXPECT_NE(gold(), goldBefore) << s.list.all();
    EXPECT_EQ(disc(), discCoated);
    play("drag " + device(20, 260) + " " + device(60, 290) + " 6 shift ctrl");
    EXPECT_EQ(paper(), 1) << s.list.all();
    const fs::path made = dir / "made.pdf";
    s.view->saveCopy(made);
    const double px = std::pow(300 / 72.0, 2);
    const double expected = (M_PI * 40 * 40 + 80 * 60 + 40 * 30) * px;
    EXPECT_NEAR(coatWinPlate(made, dir.path()), expected, expected * 0.01);

    // Ctrl on the disc: its form goes, the view shows the disc as before.
    play("click " + device(200, 200) + " ctrl");
    EXPECT_EQ(disc(), discBefore);
    EXPECT_EQ(paper(), 1);
    // Ctrl and Alt dragged over the whole page: every form goes.
    play("drag " + device(2, 2) + " " + device(298, 298) + " 8 ctrl alt");
    EXPECT_EQ(gold(), goldBefore);
    EXPECT_EQ(paper(), 0);
    const fs::path cleared = dir / "cleared.pdf";
    s.view->saveCopy(cleared);
    EXPECT_EQ(coatWinPlate(cleared, dir.path()), 0);
    // Undo brings the last removal back, in the view as on the plate.
    ASSERT_TRUE(p->m_btnUndo->IsEnabled());
    fptest::clickButton(p->m_btnUndo);
    EXPECT_EQ(paper(), 1);
    EXPECT_NE(gold(), goldBefore);
    EXPECT_EQ(disc(), discBefore);
    const fs::path undone = dir / "undone.pdf";
    s.view->saveCopy(undone);
    const double left = (80 * 60 + 40 * 30) * px;
    EXPECT_NEAR(coatWinPlate(undone, dir.path()), left, left * 0.01);
    // Redo takes them away again, and the view follows.
    ASSERT_TRUE(p->m_btnRedo->IsEnabled());
    fptest::clickButton(p->m_btnRedo);
    EXPECT_EQ(paper(), 0);
    EXPECT_EQ(gold(), goldBefore);
    p->LeavePage();
}

// Apply on the current page, then Undo from the panel's button, and Apply then Remove: each
// time the saved page is the input's again as qpdf reads it (its content, its resources without
// the coating ink's space, no "KRVS_Tools" record); Redo gives the coated page back. The host's
// own Edit > Undo and Redo (Ctrl+Z, Ctrl+Shift+Z) are on only while there is a step to take.
// A run over more pages than the current one keeps no history: Undo stays off.
TEST(CoatingWindows, ApplyThenUndoOrRemoveGivesThePageBackAsItWas) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    const fs::path input = dir / "shapes.pdf";
    const fs::path bound = dir / "bound.pdf";
    fs::copy_file(input, bound);
    const std::string original = fptest::qpdfPages(input);
    ASSERT_FALSE(original.empty());
    CoatPageSetup s(bound);
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    DlgCoating* p = host.panel;
    auto saved = [&](const char* name) {
        const fs::path out = dir / name;
        s.view->saveCopy(out);
        return fptest::qpdfPages(out);
    };
    EXPECT_FALSE(fptest::hostMenuItemOn("Undo"));
    EXPECT_FALSE(fptest::hostMenuItemOn("Redo"));
    fptest::pickChoice(p->m_choicePageRange, 0);
    fptest::clickButton(p->m_btnApply);
    const std::string coated = saved("coated.pdf");
    EXPECT_NE(coated, original);
    EXPECT_GT(coatWinPlate(dir / "coated.pdf", dir.path()), 0);
    ASSERT_TRUE(p->m_btnUndo->IsEnabled()) << s.list.all();
    EXPECT_FALSE(p->m_btnRedo->IsEnabled());
    EXPECT_TRUE(fptest::hostMenuItemOn("Undo"));
    EXPECT_FALSE(fptest::hostMenuItemOn("Redo"));
    fptest::clickButton(p->m_btnUndo);
    EXPECT_EQ(saved("undone.pdf"), original);
    EXPECT_FALSE(p->m_btnUndo->IsEnabled());
    EXPECT_FALSE(fptest::hostMenuItemOn("Undo"));
    ASSERT_TRUE(p->m_btnRedo->IsEnabled());
    EXPECT_TRUE(fptest::runHostMenuItem("Redo"));
    EXPECT_EQ(saved("redone.pdf"), coated);
    // A second Apply over the coated page, undone twice from the host's item.
    fptest::clickButton(p->m_btnApply);
    EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
    EXPECT_EQ(saved("undone_second.pdf"), coated);
    EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
    EXPECT_EQ(saved("undone_both.pdf"), original);

    // Remove of the coating takes out what Apply added.
    fptest::clickButton(p->m_btnApply);
    ASSERT_TRUE(p->m_btnRemove->IsEnabled());
    fptest::clickButton(p->m_btnRemove);
    EXPECT_EQ(saved("removed.pdf"), original);
    EXPECT_EQ(coatWinPlate(dir / "removed.pdf", dir.path()), 0);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", (dir / "removed.pdf").string()}).exitCode, 0);
    p->LeavePage();
}

// Apply on the first page, and over all pages, of each file of the producers' archives
// (tests/support/producer_files.py: Ghostscript, cairo, ReportLab, pdfTeX placing another PDF's
// page, Pillow, img2pdf, qpdf, MuPDF, the encrypted copies aside; office_files.py: LibreOffice
// Writer and Draw; forms_luatex_files.py: LuaTeX placing another PDF's page, pikepdf's nested,
// bare and shared forms and inherited resources), then Remove, from the panel: every page holds
// again what it held when the panel found it, as qpdf --json reads it, and so does the whole
// document (same_objects.py from the trailer: no resource, record or key left behind).
TEST(CoatingWindows, RemoveGivesBackEveryProducersPagesAsApplyFoundThem) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir files;
    int coated = 0, tried = 0;
    for (const char* script : {"producer_files.py", "office_files.py", "forms_luatex_files.py"})
        for (const fs::path& file :
             shelltest::unpackedScriptFiles(script, files.path() / fs::path(script).stem())) {
            const std::string name = file.filename().string();
            if (name.rfind("qpdf_rc4", 0) == 0 || name.rfind("qpdf_aes", 0) == 0)
                continue;
            for (const int range : {0, 1}) { // the current page, all pages
                SCOPED_TRACE(name + (range ? " all pages" : " current page"));
                ++tried;
                fptest::TempDir dir;
                const fs::path bound = dir / "bound.pdf";
                fs::copy_file(file, bound);
                CoatPageSetup s(bound);
                CoatPageHost host(&s.run);
                ASSERT_TRUE(host.panel->EnterPage());
                DlgCoating* p = host.panel;
                s.view->saveCopy(dir / "before.pdf");
                fptest::pickChoice(p->m_choicePageRange, range);
                fptest::clickButton(p->m_btnApply);
                if (p->m_btnRemove->IsEnabled()) {
                    ++coated;
                    fptest::clickButton(p->m_btnRemove);
                }
                s.view->saveCopy(dir / "removed.pdf");
                p->LeavePage();
                EXPECT_EQ(fptest::qpdfPages(dir / "removed.pdf"),
                          fptest::qpdfPages(dir / "before.pdf"));
                EXPECT_EQ(fptest::sameObjects(dir / "before.pdf", dir / "removed.pdf"), "same\n");
            }
        }
    EXPECT_EQ(coated, tried); // every page of these files has objects to coat
}

// The document window's title marks unsaved changes on each step a user takes: Apply marks
// it and Undo back to the page as opened takes the mark away again; the host's File > Save takes
// it away, an Undo after the save marks it (the page is no longer what the file holds), and a
// Redo back to what was saved takes it away. Each unmarked state's saved copy holds the file's
// objects (same_objects.py over qpdf), and then the close asks nothing.
TEST(CoatingWindows, TheWindowTitleMarksUnsavedChangesThroughApplyUndoRedoAndSave) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    const fs::path bound = dir / "marked.pdf";
    fs::copy_file(dir / "shapes.pdf", bound);
    const std::string original = fptest::qpdfPages(bound);
    CoatPageSetup s(bound);
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    DlgCoating* p = host.panel;
    AVDoc d = s.view->view();
    ASSERT_TRUE(d && d->window);
    auto shows = [&](const std::string& want) {
        auto title = [&] {
            const char* t = gtk_window_get_title(GTK_WINDOW(d->window));
            return std::string(t ? t : "");
        };
        return fphost::iterateUntil([&] { return title() == want; }) ? want : title();
    };
    // A copy saved beside the file holds the file's objects, renumbered or not.
    auto holdsTheFile = [&] {
        const fs::path copy = dir / "copy.pdf";
        s.view->saveCopy(copy);
        const fs::path script = fptest::sourceDir() / "tests" / "support" / "same_objects.py";
        return fptest::runProgram(
                   {fptest::python3(), script.string(), bound.string(), copy.string()})
                   .exitCode == 0;
    };
    EXPECT_EQ(shows("marked.pdf"), "marked.pdf");
    fptest::pickChoice(p->m_choicePageRange, 0);
    fptest::clickButton(p->m_btnApply);
    EXPECT_EQ(shows("*marked.pdf"), "*marked.pdf");
    EXPECT_FALSE(holdsTheFile());
    ASSERT_TRUE(fptest::runHostMenuItem("Undo"));
    EXPECT_EQ(shows("marked.pdf"), "marked.pdf");
    EXPECT_TRUE(holdsTheFile());
    ASSERT_TRUE(fptest::runHostMenuItem("Redo"));
    EXPECT_EQ(shows("*marked.pdf"), "*marked.pdf");
    ASSERT_TRUE(fptest::runHostMenuItem("Save"));
    EXPECT_EQ(shows("marked.pdf"), "marked.pdf");
    const std::string coated = fptest::qpdfPages(bound);
    EXPECT_NE(coated, original);
    EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
    EXPECT_EQ(shows("*marked.pdf"), "*marked.pdf");
    EXPECT_FALSE(holdsTheFile());
    EXPECT_TRUE(fptest::runHostMenuItem("Redo"));
    EXPECT_EQ(shows("marked.pdf"), "marked.pdf");
    EXPECT_TRUE(holdsTheFile());
    ASSERT_TRUE(fptest::runHostMenuItem("Save"));
    EXPECT_EQ(shows("marked.pdf"), "marked.pdf");
    EXPECT_EQ(fptest::qpdfPages(bound), coated);
    ASSERT_TRUE(p->m_btnUndo->IsEnabled());
    fptest::clickButton(p->m_btnUndo);
    EXPECT_EQ(shows("*marked.pdf"), "*marked.pdf");
    p->LeavePage();
}

TEST(CoatingWindows, ARunOverAllPagesKeepsNoHistory) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    const fs::path input = dir / "five.pdf";
    const fs::path bound = dir / "bound.pdf";
    fs::copy_file(input, bound);
    CoatPageSetup s(bound);
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    DlgCoating* p = host.panel;
    fptest::pickChoice(p->m_choicePageRange, 1);
    fptest::clickButton(p->m_btnApply);
    EXPECT_TRUE(p->m_btnRemove->IsEnabled()) << s.list.all();
    EXPECT_FALSE(p->m_btnUndo->IsEnabled());
    EXPECT_FALSE(fptest::hostMenuItemOn("Undo"));
    // Remove over all pages gives every page back.
    fptest::clickButton(p->m_btnRemove);
    const fs::path removed = dir / "removed.pdf";
    s.view->saveCopy(removed);
    const std::string original = fptest::qpdfPages(input);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(fptest::qpdfPages(removed), original);
    p->LeavePage();
}

// Opened over pages it coated, followed through them by the host and left again, the palette
// page sees its coating (Remove is on) and leaves the document as it was: no unsaved mark, and
// a saved copy holds the coated file's objects under qpdf --json.
TEST(CoatingWindows, OpenedOverItsCoatingWalkingThePagesAndLeavingChangesNothing) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    coatWinScript({"make", dir.path().string()});
    const fs::path bound = dir / "bound.pdf";
    fs::copy_file(dir / "five.pdf", bound);
    const fs::path coated = dir / "coated.pdf";
    {
        CoatPageSetup s(bound);
        CoatPageHost host(&s.run);
        ASSERT_TRUE(host.panel->EnterPage());
        fptest::pickChoice(host.panel->m_choicePageRange, 1);
        fptest::clickButton(host.panel->m_btnApply);
        host.panel->LeavePage();
        s.view->saveCopy(coated);
    }
    ASSERT_GT(coatWinPlate(coated, dir.path()), 0);
    const fs::path again = dir / "again.pdf";
    fs::copy_file(coated, again);
    CoatPageSetup s(again);
    CoatPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    EXPECT_TRUE(host.panel->m_btnRemove->IsEnabled()) << s.list.all();
    PDDoc doc = s.view->pd();
    for (int page : {1, 2, 4, 3, 0}) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
        fptest::pumpWindows();
        EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    }
    host.panel->LeavePage();
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path walked = dir / "walked.pdf";
    s.view->saveCopy(walked);
    EXPECT_EQ(fptest::sameObjects(coated, walked), "same\n");
}
