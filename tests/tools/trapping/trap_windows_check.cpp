// The trapping tool's palette page in the in-process host (Xvfb): it passes the window check at
// its default, smallest and a large size and with longer texts; the ink grid and the set and
// page-range controls drive the model through the toolkit's events; Apply traps the bound
// document, and Shift-apply a chosen file, as `fphost batch KRVS_BATCH_Trap_21` does with the
// same set, and Remove gives the pages back as qpdf reads them; the batch dialog writes the
// command's record only on OK; the trap editor follows clicks and drags played into the page
// view as real events; opened over pages it trapped, its editor on every page leaves the document
// as it was.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/cmm_para.h"
#include "fpsdk/calls.h"
#include "pdf/cos/support/cos_host.h"
#include "settings/settings_fixture.h"
#include "settings/trap_data.h"
#include "shell/script_files.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/trapping/dlg_trap.h"
#include "tools/trapping/dlg_trap_batch.h"
#include "tools/trapping/dlg_trap_para.h"
#include "tools/trapping/pdf_batch_trap.h"
#include "tools/trapping/pnl_trap_auto.h"
#include "tools/trapping/pnl_trap_cmm.h"
#include "tools/trapping/pnl_trap_edit.h"
#include "tools/trapping/pnl_trap_general.h"
#include "tools/trapping/pnl_trap_para_black.h"
#include "tools/trapping/pnl_trap_para_doc.h"
#include "tools/trapping/pnl_trap_para_geom.h"
#include "tools/trapping/pnl_trap_para_rules.h"
#include "toolui/acrobat_frame.h"
#include "toolui/batch_dialog.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/host_menus.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/rc_alternate_view.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/trap_ui_handler.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// Cyan beside magenta, small black text and a thin spot line on each page (ReportLab).
bool trapWinPages(const fs::path& out, int pages) {
    return settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColorSep\n"
        "gold = CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1)\n"
        "for i in range(" +
            std::to_string(pages) +
            "):\n"
            "    c.setFillColorCMYK(0.6, 0, 0, 0)\n"
            "    c.rect(100, 400, 150, 150, stroke=0, fill=1)\n"
            "    c.setFillColorCMYK(0, 1, 0, 0)\n"
            "    c.rect(250, 400, 150, 150, stroke=0, fill=1)\n"
            "    c.setFillColorCMYK(0, 0, 0, 1)\n"
            "    c.setFont('Helvetica', 6)\n"
            "    c.drawString(120, 470, 'small black text %d' % i)\n"
            "    c.setStrokeColor(gold)\n"
            "    c.setLineWidth(0.3)\n"
            "    c.line(100, 380, 400, 380)\n"
            "    c.showPage()\n",
        out);
}

// The installed texts and images, a user folder of the test's own with a colour matching that
// does nothing (the batch command reads the same), and a bound document view.
class TrapWinSetup {
public:
    explicit TrapWinSetup(const fs::path& document = {})
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fptest::writeFile(user_.path() / "Config" / "Folioprep21.prefs", "");
        ReadSettings("Folioprep21.prefs");
        CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
        ConfigFile file;
        para.writeConfig(file);
        EXPECT_EQ(file.Write((user_.path() / "Config" / TrapData::kColourSetFile).c_str()),
                  ConfigFile::kOk);
        run.reportList = &list;
        if (!document.empty()) {
            view = std::make_unique<settingstest::HostView>(document);
            ToolDocument::Follow(view->view());
        }
    }
    ~TrapWinSetup() {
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
struct TrapPageHost {
    explicit TrapPageHost(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Trapping", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgTrap(run, dialog, sizer, 0);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~TrapPageHost() {
        if (dialog) {
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    TrapPageHost(const TrapPageHost&) = delete;
    TrapPageHost& operator=(const TrapPageHost&) = delete;
    wxDialog* dialog = nullptr;
    DlgTrap* panel = nullptr;
};

// The grid's editor committing a typed text: the cell takes it and the grid reports the change.
void trapWinEditCell(wxGrid* grid, int row, int col, const wxString& text) {
    const wxString old = grid->GetCellValue(row, col);
    grid->SetCellValue(row, col, text);
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, col);
    changed.SetString(old);
    grid->ProcessWindowEvent(changed);
}

// A left click on a cell with the modifiers (Ctrl, Shift).
void trapWinClickCell(wxGrid* grid, int row, int col, bool ctrl = false, bool shift = false) {
    wxKeyboardState keys(ctrl, shift, false, false);
    wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col, -1, -1, true,
                      keys);
    grid->ProcessWindowEvent(click);
    // The grid's own handling of a click that was let through: the row, added with Ctrl.
    if (click.IsAllowed())
        grid->SelectRow(row, ctrl);
}

// qpdf's JSON of the file after qpdf's QDF renumbering, the /ID and dates masked.
std::string trapWinJson(const fs::path& file) {
    fptest::TempDir dir;
    const fs::path qdf = dir.path() / "q.pdf";
    const auto made = fptest::runProgram(
        {"qpdf", "--qdf", "--object-streams=disable", "--static-id", file.string(), qdf.string()});
    EXPECT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.out;
    return settingstest::runPython(R"(
import sys, json, re, subprocess
out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--json-stream-data=inline',
                      sys.argv[1]], capture_output=True, text=True).stdout
d = json.loads(out)
text = json.dumps(d['qpdf'][1], sort_keys=True)
text = re.sub(r'D:\d{14}[^"]*', 'D:date', text)
text = re.sub(r'"/ID": \[[^\]]*\]', '"/ID": []', text)
text = text.replace('Tovanex Trap Editor', 'Trap Editor')
print(text)
)",
                                   {qdf.string()});
}

// Each page's decoded content streams, hashed.
std::string trapWinStreams(const fs::path& file) {
    return settingstest::runPython(R"(
import sys, hashlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    data = b''.join(c.read_bytes() for c in ([p.Contents] if isinstance(p.Contents, pikepdf.Stream) else p.Contents))
    print(hashlib.md5(data).hexdigest())
)",
                                   {file.string()});
}

// The device point of a page point in the model's page view.
std::pair<int, int> trapWinDevice(TrapData* model, double x, double y) {
    const double point[2] = {x, y};
    int dx = 0, dy = 0;
    model->PageToDevice(point, dx, dy);
    return {dx, dy};
}

// The view's own drawn image as it stands, no redraw asked: the pixels (0xRRGGBB) of one row
// between x1 and x2.
std::vector<uint32_t> trapWinShownRow(AVPageView view, int y, int x1, int x2) {
    cairo_surface_t* shown = fphost::PageView::from(view).shownImage();
    cairo_surface_flush(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const int width = cairo_image_surface_get_width(shown);
    const int height = cairo_image_surface_get_height(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    std::vector<uint32_t> row;
    if (y < 0 || y >= height)
        return row;
    for (int x = std::max(x1, 0); x <= std::min(x2, width - 1); ++x) {
        uint32_t v = 0;
        std::memcpy(&v, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
        row.push_back(v & 0xFFFFFF);
    }
    return row;
}

// The view's own drawn image after a redraw: the pixels of one row between x1 and x2.
std::vector<uint32_t> trapWinRow(AVPageView view, int y, int x1, int x2) {
    AVPageViewInvalidateRect(view, nullptr);
    AVPageViewDrawNow(view);
    return trapWinShownRow(view, y, x1, x2);
}

// The decoded content of the document's first page as it stands in memory (a save would end the
// editing: the tool leaves the Edit page before a document is saved).
std::string trapWinPageContent(PDDoc doc) {
    PDPage page = PDDocAcquirePage(doc, 0);
    CosObj contents = CosDictGet(PDPageGetCosObj(page), ASAtomFromString("Contents"));
    PDPageRelease(page);
    if (CosObjGetType(contents) != CosArray)
        return costest::streamData(contents);
    std::string all;
    for (ASInt32 i = 0; i < CosArrayLength(contents); ++i)
        all += costest::streamData(CosArrayGet(contents, i)) + "\n";
    return all;
}

// A click on a check box: its new state and the event the toolkit sends.
void trapWinTick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// Typing a new text into an entry and leaving it.
void trapWinRetype(wxTextCtrl* entry, const wxString& text) {
    entry->SelectAll();
    fptest::typeInto(entry, text);
    fptest::sendKillFocus(entry);
}

// A set model of the process inks with new parameters, in the length unit.
ObjRef<TrapData> trapWinSetModel(int unit) {
    ObjRef<TrapData> model = ObjRef<TrapData>::adopt(new TrapData());
    model->SetTrapSet(std::make_unique<TrapColor>(), std::make_unique<TrapParams>());
    model->SetLengthUnit(unit);
    return model;
}

// The editor shown modally on the host frame, acted on once it runs; its result.
int trapWinParaRun(TrapData* model, const std::function<void(DlgTrapPara&)>& act) {
    auto* dialog = new DlgTrapPara(GetAcrobatFrame(), model);
    dialog->CallAfter([dialog, &act] { act(*dialog); });
    const int result = dialog->ShowModal();
    dialog->Destroy();
    fptest::pumpWindows();
    return result;
}

// Whether the host's menu bar holds the tool's Edit-menu command.
bool trapWinHasEditCommand(int index) {
    return fptest::editCommandInMenu(index);
}

// The band in which both plates carry ink along the row at page height y, in pixels at 720 dpi
// (Ghostscript's tiffsep plates; a dark pixel carries ink).
int trapWinBothInkBand(const fs::path& pdf, const char* a, const char* b, double y) {
    fptest::TempDir dir;
    const auto gs =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffsep",
                            "-r720", "-o", (dir.path() / "s.tif").string(), pdf.string()});
    EXPECT_EQ(gs.exitCode, 0) << gs.out;
    // Ghostscript paints every pixel an edge touches: the band carries up to one pixel more on
    // each side, one on average, which the answer leaves out.
    const std::string out = settingstest::runPython(
        "import sys, numpy\n"
        "from PIL import Image\n"
        "a = numpy.asarray(Image.open(sys.argv[1]))\n"
        "b = numpy.asarray(Image.open(sys.argv[2]))\n"
        "row = a.shape[0] - 1 - int(float(sys.argv[3]) * 10)\n"
        "print(int(((a[row] < 128) & (b[row] < 128)).sum()) - 1)\n",
        {(dir.path() / (std::string("s(") + a + ").tif")).string(),
         (dir.path() / (std::string("s(") + b + ").tif")).string(), std::to_string(y)});
    return out.empty() ? -1 : std::stoi(out);
}

// The window check of the palette page with one of its pages shown; the controls it found.
int trapWinCheckPage(TrapWinSetup& s, const char* name, int page) {
    fptest::WindowCheck check;
    check.name = name;
    check.mayDrawNothing = {"grid"};
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* host = new TrapPageHost(&s.run);
            host->panel->EnterPage();
            host->panel->SetSelection(page);
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr;
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    return report.controls;
}

// The pure-green runs of a row: their widths, left to right.
std::vector<int> trapWinGreenRuns(const std::vector<uint32_t>& row) {
    std::vector<int> runs;
    int run = 0;
    for (uint32_t v : row) {
        if (v == 0x00FF00u) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run)
        runs.push_back(run);
    return runs;
}

} // namespace

TEST(TrapWindows, ThePalettePagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "two.pdf";
    ASSERT_TRUE(trapWinPages(doc, 2));
    TrapWinSetup s(doc);
    EXPECT_GT(trapWinCheckPage(s, "dlg_trap_automatic", DlgTrap::kAutomaticPage), 15);
}

TEST(TrapWindows, TheInkGridDrivesTheSetsInkTable) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "one.pdf";
    ASSERT_TRUE(trapWinPages(doc, 1));
    TrapWinSetup s(doc);
    TrapPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    PnlTrapAuto* page = host.panel->automaticPage();
    ASSERT_NE(model->setColors(), nullptr) << s.list.all();
    TrapColor* colors = model->setColors();
    KVUIGrid* grid = page->m_gridColors;
    ASSERT_EQ(grid->GetNumberRows(), colors->count());
    ASSERT_GE(colors->count(), 4);
    const int cyan = colors->indexOf("Cyan");
    ASSERT_GE(cyan, 0);
    struct Case {
        int col;
        const char* typed;
        const char* shown;
        double stored;
    };
    const Case cases[] = {
        {2, "0", "0.001", 0.001}, {2, "12", "10.000", 10}, {2, "0,5", "0.500", 0.5},
        {3, "0", "1", 0.01},      {4, "0", "1", 0.01},     {5, "1500", "1000", 10},
        {5, "29", "29", 0.29},    {3, "150", "100", 1},    {4, "37", "37", 0.37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.col));
        page->m_btnSaveColors->Enable(false);
        trapWinEditCell(grid, cyan, c.col, c.typed);
        EXPECT_EQ(grid->GetCellValue(cyan, c.col), c.shown);
        const double stored = c.col == 2   ? colors->inkDensity(cyan)
                              : c.col == 3 ? colors->stepLimitOf(cyan)
                              : c.col == 4 ? colors->colorScaleOf(cyan)
                                           : colors->widthScaleOf(cyan);
        EXPECT_NEAR(stored, c.stored, 1e-9);
        EXPECT_TRUE(page->m_btnSaveColors->IsEnabled());
    }
    // Process inks keep their type; the type texts map to their codes, the die line to 5.
    EXPECT_TRUE(grid->IsReadOnly(cyan, 1));
    EXPECT_EQ(page->TypeCodeOfText(wxString::FromUTF8(AppText("IDS_DieLine"))), 5);
    EXPECT_EQ(page->TypeCodeOfText(wxString::FromUTF8(AppText("IDS_Opaque"))), 2);
    EXPECT_EQ(page->TypeCodeOfText("no such type"), 0);
    // A non-process ink (the spot of the page) takes the die-line type as code 5.
    int other = -1;
    for (int i = 0; i < colors->count(); ++i)
        if (std::string(colors->inkName(i)) != "Cyan" &&
            std::string(colors->inkName(i)) != "Magenta" &&
            std::string(colors->inkName(i)) != "Yellow" &&
            std::string(colors->inkName(i)) != "Black")
            other = i;
    if (other >= 0) {
        EXPECT_FALSE(grid->IsReadOnly(other, 1));
        trapWinEditCell(grid, other, 1, wxString::FromUTF8(AppText("IDS_DieLine")));
        EXPECT_EQ(colors->inkType(other), 5);
        EXPECT_EQ(grid->GetCellValue(other, 1), wxString::FromUTF8(AppText("IDS_DieLine")));
    }

    // Up and down follow the lowest selected row, whatever order the rows were clicked in.
    const int last = colors->count() - 1;
    trapWinClickCell(grid, 0, 0);
    EXPECT_FALSE(page->m_btnColUp->IsEnabled());
    EXPECT_TRUE(page->m_btnColDown->IsEnabled());
    trapWinClickCell(grid, last, 0);
    EXPECT_TRUE(page->m_btnColUp->IsEnabled());
    EXPECT_FALSE(page->m_btnColDown->IsEnabled());
    trapWinClickCell(grid, 2, 0);
    trapWinClickCell(grid, 1, 0, true);
    EXPECT_EQ(page->anchorRow(), 1);
    const std::string second = colors->inkName(1);
    const std::string third = colors->inkName(2);
    const std::string first = colors->inkName(0);
    fptest::clickButton(page->m_btnColUp);
    EXPECT_EQ(colors->inkName(0), second);
    EXPECT_EQ(colors->inkName(1), third);
    EXPECT_EQ(colors->inkName(2), first);
    EXPECT_TRUE(grid->IsInSelection(0, 0));
    EXPECT_TRUE(grid->IsInSelection(1, 0));
    EXPECT_FALSE(page->m_btnColUp->IsEnabled());
    fptest::clickButton(page->m_btnColDown);
    EXPECT_EQ(colors->inkName(0), first);
    EXPECT_EQ(colors->inkName(1), second);
    // Shift with no anchor selects from the first row.
    host.panel->LeavePage();
    ASSERT_TRUE(host.panel->EnterPage());
    page = host.panel->automaticPage();
    // Binding again reads the set anew: the table is a new object.
    colors = model->setColors();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(page->anchorRow(), -1);
    trapWinClickCell(grid, 2, 0, false, true);
    EXPECT_EQ(page->selectedRows().size(), 3u);

    // A standard ink set gives the process densities; the customer item shows the table's own.
    fptest::pickChoice(page->m_choiceInkSet, 1);
    EXPECT_EQ(colors->InkSet, 1);
    const double euroCyan = colors->inkDensity(colors->indexOf("Cyan"));
    fptest::pickChoice(page->m_choiceInkSet, 3);
    EXPECT_EQ(colors->InkSet, 3);
    fptest::pickChoice(page->m_choiceInkSet, 0);
    EXPECT_EQ(page->m_choiceInkSet->GetSelection(), 3);
    fptest::pickChoice(page->m_choiceInkSet, 1);
    EXPECT_DOUBLE_EQ(colors->inkDensity(colors->indexOf("Cyan")), euroCyan);

    // Saving writes the table into the set file, which reads back equal.
    ASSERT_TRUE(page->m_btnSaveColors->IsEnabled());
    fptest::clickButton(page->m_btnSaveColors);
    EXPECT_FALSE(page->m_btnSaveColors->IsEnabled());
    std::unique_ptr<TrapColor> read;
    std::unique_ptr<TrapParams> params;
    const fs::path file = s.user() / TrapData::kSetFolder / model->GetCurrentSetName();
    ASSERT_TRUE(loadTrapSet(file.c_str(), read, params)) << file;
    // The file holds every ink of the table (the process inks always), in the table's order.
    int previous = -1;
    for (int i = 0; i < colors->count(); ++i) {
        SCOPED_TRACE(colors->inkName(i));
        const int j = read->indexOf(colors->inkName(i));
        ASSERT_GT(j, previous);
        previous = j;
        EXPECT_EQ(read->inkType(j), colors->inkType(i));
        EXPECT_NEAR(read->inkDensity(j), colors->inkDensity(i), 1e-6);
        EXPECT_NEAR(read->stepLimitOf(j), colors->stepLimitOf(i), 1e-6);
        EXPECT_NEAR(read->colorScaleOf(j), colors->colorScaleOf(i), 1e-6);
        EXPECT_NEAR(read->widthScaleOf(j), colors->widthScaleOf(i), 1e-6);
    }
    EXPECT_EQ(read->InkSet, colors->InkSet);
    host.panel->LeavePage();
}

TEST(TrapWindows, PageRangeAndSetChoice) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "five.pdf";
    ASSERT_TRUE(trapWinPages(doc, 5));
    TrapWinSetup s(doc);
    fs::create_directories(s.user() / TrapData::kSetFolder);
    TrapColor table;
    TrapParams wide;
    wide.WidthX = wide.WidthY = 400;
    ASSERT_TRUE(saveTrapSet((s.user() / TrapData::kSetFolder / "Wide").c_str(), table, wide));
    TrapPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    PnlTrapAuto* page = host.panel->automaticPage();
    const int count = static_cast<int>(model->setNames().size());
    ASSERT_GE(count, 1);
    // The last item is the set stored in the document: this one has none, so the choice stays.
    ASSERT_EQ(static_cast<int>(page->m_choiceSets->GetCount()), count + 1);
    EXPECT_EQ(page->m_choiceSets->GetString(count), wxString::FromUTF8(AppText("IDS_FromFile")));
    const int before = model->currentSet();
    fptest::pickChoice(page->m_choiceSets, count);
    EXPECT_EQ(model->currentSet(), before);
    EXPECT_EQ(page->m_choiceSets->GetSelection(), before);
    const int wideIndex = model->FindSet("Wide");
    ASSERT_GE(wideIndex, 0);
    fptest::pickChoice(page->m_choiceSets, wideIndex);
    EXPECT_EQ(model->GetCurrentSetName(), "Wide");
    ASSERT_NE(model->setParams(), nullptr);
    EXPECT_DOUBLE_EQ(model->setParams()->WidthX, 400);
    EXPECT_TRUE(page->m_btnDeleteSet->IsEnabled());
    EXPECT_TRUE(page->m_choiceInkSet->IsEnabled());

    // Page range: the list item opens the entries; a first page beyond the last moves the last
    // to the document's end, a last page below the first moves the first to the start.
    fptest::pickChoice(page->m_choiceRange, 4);
    ASSERT_TRUE(model->SetPageInterval(1, 2));
    page->EnterPage();
    struct Case {
        bool fromEntry;
        const char* typed;
        int first, last;
    };
    const Case cases[] = {
        {true, "4", 3, 4}, {false, "2", 0, 1}, {true, "2", 1, 1}, {false, "5", 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        KVUIIntCtrl* entry = c.fromEntry ? page->m_intFrom : page->m_intTo;
        entry->SelectAll();
        fptest::typeInto(entry, c.typed);
        fptest::sendKillFocus(entry);
        EXPECT_EQ(model->pageRange().first(), c.first);
        EXPECT_EQ(model->pageRange().last(), c.last);
        EXPECT_EQ(page->m_intFrom->GetValue(), c.first + 1);
        EXPECT_EQ(page->m_intTo->GetValue(), c.last + 1);
    }
    // "All" keeps the interval typed last.
    fptest::pickChoice(page->m_choiceRange, 1);
    EXPECT_EQ(model->pageRange().mode(), 1);
    // Nothing is trapped yet: Remove stays off, Apply is on.
    EXPECT_FALSE(page->m_btnRemove->IsEnabled());
    EXPECT_TRUE(page->m_btnApply->IsEnabled());
    host.panel->LeavePage();
    EXPECT_FALSE(page->m_btnApply->IsEnabled());
}

TEST(TrapWindows, ApplyAndShiftApplyGiveTheBatchCommandsFilesAndRemoveRestoresTheStreams) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path input = dir.path() / "three.pdf";
    ASSERT_TRUE(trapWinPages(input, 3));
    const fs::path panelOut = dir.path() / "panel.pdf";
    const fs::path removed = dir.path() / "removed.pdf";
    const fs::path chosen = dir.path() / "chosen" / "three.pdf";
    fs::create_directories(chosen.parent_path());
    fs::copy_file(input, chosen);
    TrapWinSetup s(input);
    const fs::path user = s.user();
    {
        fs::create_directories(user / TrapData::kSetFolder);
        TrapColor table;
        TrapParams wide;
        wide.WidthX = wide.WidthY = 400;
        ASSERT_TRUE(saveTrapSet((user / TrapData::kSetFolder / "Wide").c_str(), table, wide));
        TrapPageHost host(&s.run);
        ASSERT_TRUE(host.panel->EnterPage());
        TrapData* model = host.panel->GetData();
        PnlTrapAuto* page = host.panel->automaticPage();
        // The batch command notes the traps on every page; the preferences ask the same of
        // the panel.
        model->annotations = true;
        fptest::pickChoice(page->m_choiceSets, model->FindSet("Wide"));
        ASSERT_EQ(model->GetCurrentSetName(), "Wide");
        fptest::pickChoice(page->m_choiceRange, 1);
        ASSERT_TRUE(page->m_btnApply->IsEnabled());
        fptest::clickButton(page->m_btnApply);
        s.view->saveCopy(panelOut);
        EXPECT_TRUE(page->m_btnRemove->IsEnabled()) << s.list.all();
        fptest::clickButton(page->m_btnRemove);
        s.view->saveCopy(removed);
        // Shift-apply over a chosen file (the file dialog answered by its seam).
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths = {chosen.wstring()};
            return a;
        });
        page->RunAction(PnlTrapAuto::TrapAction::Apply, RunTarget::ChosenFiles);
        DialogWxFile::SetAnswerSeam(nullptr);
        host.panel->LeavePage();
    }
    const fs::path params = dir.path() / "params.txt";
    std::ofstream(params) << "TrapSet = Wide\nSpotMap = 0\n";
    const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(),
                                       (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                       "KRVS_BATCH_Trap_21", "--params", params.string(), "-o",
                                       (dir.path() / "out").string(), input.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path batched = dir.path() / "out" / "three.pdf";
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", removed.string()}).exitCode, 0);
    const std::string ours = trapWinJson(panelOut);
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(ours == trapWinJson(batched)) << "the panel's run differs from the batch run";
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", chosen.string()}).exitCode, 0);
    EXPECT_TRUE(trapWinJson(chosen) == trapWinJson(batched)) << "the file run differs";
    const std::string original = trapWinStreams(input);
    ASSERT_FALSE(original.empty());
    EXPECT_NE(trapWinStreams(panelOut), original);
    EXPECT_EQ(trapWinStreams(removed), original);
    // Remove gives every page back as qpdf reads it: content, resources (no trap colour
    // spaces, forms or graphics states) and records, but for the inks' descriptions and order
    // ("CD", "TO"), which untrapping keeps in the page's record for the other tools.
    const std::string removedPages = fptest::qpdfPages(removed, false, "/CD,/TO");
    EXPECT_EQ(removedPages, fptest::qpdfPages(input));
    EXPECT_NE(fptest::qpdfPages(removed), removedPages) << "the inks' descriptions stay";
}

// Apply over all pages of each file of the producers' archives (tests/support/producer_files.py:
// Ghostscript, cairo, ReportLab, pdfTeX placing another PDF's page, Pillow, img2pdf, qpdf, MuPDF,
// the encrypted copies aside; office_files.py: LibreOffice; forms_luatex_files.py: LuaTeX placing
// another PDF's page, pikepdf's forms), then Remove, from the panel with the set its first attach makes:
// every page holds again what it held, as qpdf --json reads it (the inks' descriptions "CD" and
// "TO" aside, which untrapping keeps for the other tools). With a colour page that converts
// nothing that is the file as opened; for a new user, whose colour matching turns grey RGB into
// grey and gives overprinting states their mode, it is the file as that matching alone leaves it.
TEST(TrapWindows, RemoveGivesBackEveryProducersPagesAsApplyFoundThem) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir files;
    std::vector<fs::path> producers;
    for (const char* script : {"producer_files.py", "office_files.py", "forms_luatex_files.py"})
        for (const fs::path& f :
             shelltest::unpackedScriptFiles(script, files.path() / fs::path(script).stem()))
            producers.push_back(f);
    const struct {
        const char* what;
        bool newUser;
    } cases[] = {{"a colour page that converts nothing", false}, {"a new user", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int trapped = 0;
        for (const fs::path& file : producers) {
            const std::string name = file.filename().string();
            if (name.rfind("qpdf_rc4", 0) == 0 || name.rfind("qpdf_aes", 0) == 0)
                continue;
            SCOPED_TRACE(name);
            fptest::TempDir dir;
            const fs::path expected = dir.path() / "expected.pdf";
            const fs::path removed = dir.path() / "removed.pdf";
            std::optional<TrapWinSetup> own;
            std::optional<fptest::UserData> fresh;
            std::optional<fptest::OwnEnvironment> installed;
            std::unique_ptr<settingstest::HostView> view;
            fptest::MessageLines list;
            ToolRunContext run(GetStringTable());
            run.reportList = &list;
            if (c.newUser) {
                fresh.emplace();
                installed.emplace((fptest::binaryDir() / "plug_ins").string());
                LoadStringTable("ENU");
                ReadSettings("Folioprep21.prefs");
                view = std::make_unique<settingstest::HostView>(file);
                ToolDocument::Follow(view->view());
            } else {
                own.emplace(file);
            }
            settingstest::HostView& shown = c.newUser ? *view : *own->view;
            ToolRunContext& context = c.newUser ? run : own->run;
            bool anyTrapped = false;
            {
                TrapPageHost host(&context);
                ASSERT_TRUE(host.panel->EnterPage());
                TrapData* model = host.panel->GetData();
                PnlTrapAuto* page = host.panel->automaticPage();
                if (c.newUser) {
                    // What the colour matching alone makes of the file, on a copy of its own.
                    settingstest::HostView copy(file);
                    AnyInfo info;
                    PDFTrap tool(copy.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                                 FilePath());
                    ASSERT_TRUE(model->ColorMatchPages(&tool, 0, PDDocGetNumPages(copy.pd()) - 1));
                    copy.saveCopy(expected);
                } else {
                    shown.saveCopy(expected);
                }
                fptest::pickChoice(page->m_choiceRange, 1);
                ASSERT_TRUE(page->m_btnApply->IsEnabled());
                fptest::clickButton(page->m_btnApply);
                anyTrapped = model->AnySelectedPageTrapped();
                if (anyTrapped) {
                    ASSERT_TRUE(page->m_btnRemove->IsEnabled());
                    fptest::clickButton(page->m_btnRemove);
                    EXPECT_FALSE(model->AnySelectedPageTrapped());
                }
                shown.saveCopy(removed);
                host.panel->LeavePage();
            }
            if (c.newUser) {
                ToolDocument::Follow(nullptr);
                view.reset();
                WriteSettings();
            }
            if (!anyTrapped)
                continue; // nothing of two inks meets on its pages: Apply left them alone
            ++trapped;
            EXPECT_EQ(fptest::qpdfPages(removed, false, "/CD,/TO"), fptest::qpdfPages(expected));
        }
        // Ghostscript's, pdfTeX's and (once its RGB greys are grey) cairo's pages trap.
        EXPECT_GE(trapped, c.newUser ? 7 : 4);
    }
}

// Apply tells the host that the current page's contents were replaced: its view draws the page
// again at once, so the drawn image shows the traps as a fresh drawing does, with no redraw
// asked. Over all pages with the view on the second page as well, which gives the batch
// command's document.
TEST(TrapWindows, ApplyShowsTheCurrentPagesTrapsInTheHostsViewAtOnce) {
    WINDOWTEST_NEED_HOST();
    const struct {
        const char* what;
        int range; // the page-range choice: the current page, all pages
        int current;
    } cases[] = {{"current page", 0, 0}, {"all pages, the view on page 2", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        const fs::path doc = dir.path() / "two.pdf";
        ASSERT_TRUE(trapWinPages(doc, 2));
        TrapWinSetup s(doc);
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), c.current);
        fs::create_directories(s.user() / TrapData::kSetFolder);
        TrapColor table;
        TrapParams wide;
        wide.WidthX = wide.WidthY = 2000;
        ASSERT_TRUE(saveTrapSet((s.user() / TrapData::kSetFolder / "Wide").c_str(), table, wide));
        TrapPageHost host(&s.run);
        ASSERT_TRUE(host.panel->EnterPage());
        TrapData* model = host.panel->GetData();
        PnlTrapAuto* page = host.panel->automaticPage();
        ASSERT_EQ(model->pageRange().current(), c.current);
        model->annotations = true; // as the batch command notes its traps
        fptest::pickChoice(page->m_choiceSets, model->FindSet("Wide"));
        ASSERT_EQ(model->GetCurrentSetName(), "Wide");
        fptest::pickChoice(page->m_choiceRange, c.range);
        AVPageView view = model->pageView();
        ASSERT_EQ(AVPageViewGetPageNum(view), c.current);
        // A row through both squares, across the edge where cyan meets magenta.
        const auto [x1, y] = trapWinDevice(model, 200, 475);
        const auto [x2, y2] = trapWinDevice(model, 300, 475);
        const auto [edge, y3] = trapWinDevice(model, 250, 475);
        const std::vector<uint32_t> before = trapWinRow(view, y, x1, x2);
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(page->m_btnApply->IsEnabled());
        fptest::clickButton(page->m_btnApply);
        ASSERT_TRUE(model->IsCurrentPageTrapped()) << s.list.all();
        EXPECT_TRUE(fptest::waitForWindows([&] {
            return trapWinShownRow(view, y, x1, x2) != before;
        })) << "the view still shows the page without its traps";
        const std::vector<uint32_t> shown = trapWinShownRow(view, y, x1, x2);
        EXPECT_EQ(shown, trapWinRow(view, y, x1, x2)) << "not what a fresh drawing shows";
        // What changed is the trap along the edge: no wider than the set's width in pixels.
        const double width =
            std::abs(trapWinDevice(model, 250 + wide.WidthX * 72 / 25400, 475).first - edge);
        int changed = 0;
        for (size_t i = 0; i < shown.size() && i < before.size(); ++i) {
            if (shown[i] == before[i])
                continue;
            ++changed;
            EXPECT_LE(std::abs(x1 + int(i) - edge), width + 2) << "pixel " << x1 + int(i);
        }
        EXPECT_GE(changed, int(width) - 1);
        host.panel->LeavePage();
        if (c.range != 1)
            continue;
        // All pages trapped from the panel: the batch command's document with the same set.
        const fs::path panelOut = dir.path() / "panel.pdf";
        s.view->saveCopy(panelOut);
        const fs::path params = dir.path() / "params.txt";
        std::ofstream(params) << "TrapSet = Wide\nSpotMap = 0\n";
        const auto r = fptest::runProgram(
            {"env", "KV_STD_USERDATA=" + s.user().string(),
             (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Trap_21",
             "--params", params.string(), "-o", (dir.path() / "out").string(), doc.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string ours = trapWinJson(panelOut);
        ASSERT_FALSE(ours.empty());
        EXPECT_TRUE(ours == trapWinJson(dir.path() / "out" / "two.pdf"))
            << "the panel's run differs from the batch run";
    }
}

// Apply on pages with images from cairo (RGB, converted into CMYK before trapping) and
// Ghostscript (CMYK, a spot ink, an inline image and an image mask) gives the batch command's
// document too.
TEST(TrapWindows, ApplyOnCairoAndGhostscriptPagesWithImagesGivesTheBatchCommandsFile) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const auto made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/tools/trapping/image_pages.py").string(),
         dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const struct {
        const char* name;
        bool toCMYK;
    } cases[] = {{"cairo_images.pdf", true}, {"gs_images.pdf", false}};
    for (const auto& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        const fs::path input = dir.path() / name;
        const fs::path bound = dir.path() / (std::string("bound_") + name);
        const fs::path panelOut = dir.path() / (std::string("panel_") + name);
        fs::copy_file(input, bound, fs::copy_options::overwrite_existing);
        TrapWinSetup s(bound);
        const fs::path user = s.user();
        if (c.toCMYK) {
            // The colour matching the panel and the batch command both read: RGB into the
            // press profile.
            CmmPara para(GetICCProfileFolder().c_str(), "/usr/share/color/icc/sRGB.icc",
                         "/usr/share/color/icc/ghostscript/default_cmyk.icc", 2, 2, false, 0,
                         nullptr);
            for (int slot : {CmmPara::kOutput, CmmPara::kRGBImage, CmmPara::kRGBGraphic})
                para.profileUse[size_t(slot)] = true;
            ConfigFile file;
            para.writeConfig(file);
            ASSERT_EQ(file.Write((user / "Config" / TrapData::kColourSetFile).c_str()),
                      ConfigFile::kOk);
        }
        {
            fs::create_directories(user / TrapData::kSetFolder);
            TrapColor table;
            TrapParams wide;
            wide.WidthX = wide.WidthY = 400;
            ASSERT_TRUE(saveTrapSet((user / TrapData::kSetFolder / "Wide").c_str(), table, wide));
            TrapPageHost host(&s.run);
            ASSERT_TRUE(host.panel->EnterPage());
            TrapData* model = host.panel->GetData();
            PnlTrapAuto* page = host.panel->automaticPage();
            model->annotations = true;
            fptest::pickChoice(page->m_choiceSets, model->FindSet("Wide"));
            ASSERT_EQ(model->GetCurrentSetName(), "Wide");
            fptest::pickChoice(page->m_choiceRange, 1);
            ASSERT_TRUE(page->m_btnApply->IsEnabled());
            fptest::clickButton(page->m_btnApply);
            EXPECT_TRUE(model->IsCurrentPageTrapped()) << s.list.all();
            s.view->saveCopy(panelOut);
            host.panel->LeavePage();
        }
        const fs::path params = dir.path() / "params.txt";
        std::ofstream(params) << "TrapSet = Wide\nSpotMap = 0\n";
        const fs::path outDir = dir.path() / "out";
        const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(),
                                           (fptest::binaryDir() / "bin" / "fphost").string(),
                                           "batch", "KRVS_BATCH_Trap_21", "--params",
                                           params.string(), "-o", outDir.string(), input.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path batched = outDir / name;
        for (const fs::path& f : {panelOut, batched})
            EXPECT_EQ(fptest::runProgram({"qpdf", "--check", f.string()}).exitCode, 0) << f;
        EXPECT_NE(trapWinStreams(batched), trapWinStreams(input)) << "no traps were made";
        // The bound copy has its own name: the JSON is compared with the batch output's.
        const std::string ours = trapWinJson(panelOut);
        ASSERT_FALSE(ours.empty());
        EXPECT_TRUE(ours == trapWinJson(batched)) << "the panel's run differs from the batch run";
    }
}

// Hostile set files picked in the choice end as the read error naming the file, with the set
// chosen before still current and the file as it was; a colour matching into a profile that
// is missing ends as an error of the run with the document as it was.
TEST(TrapWindows, BadSetFilesAndMissingProfilesEndAsMessagesAndLeaveTheDocument) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path input = dir.path() / "one.pdf";
    ASSERT_TRUE(trapWinPages(input, 1));
    const fs::path bound = dir.path() / "bound.pdf";
    fs::copy_file(input, bound);
    TrapWinSetup s(bound);
    const fs::path sets = s.user() / TrapData::kSetFolder;
    fs::create_directories(sets);
    TrapColor table;
    TrapParams wide;
    wide.WidthX = wide.WidthY = 400;
    ASSERT_TRUE(saveTrapSet((sets / "Wide").c_str(), table, wide));
    const struct {
        const char* name;
        std::string content;
    } hostile[] = {
        {"Binary", std::string("\0\xff\xfe\x01TRAP\0\x80\n\x7f", 13)},
        {"Cut.json", "{ \"Trap\": { \"Rules\": [1, 2,"},
        {"NotAList.json", "[\"Trap\", 400]"},
    };
    for (const auto& h : hostile)
        fptest::writeFile(sets / h.name, h.content);
    // The colour matching goes into a press profile that is not there.
    CmmPara para(GetICCProfileFolder().c_str(), "/usr/share/color/icc/sRGB.icc",
                 (dir.path() / "gone" / "press.icc").c_str(), 2, 2, false, 0, nullptr);
    para.profileUse[CmmPara::kOutput] = true;
    ConfigFile colourSet;
    para.writeConfig(colourSet);
    ASSERT_EQ(colourSet.Write((s.user() / "Config" / TrapData::kColourSetFile).c_str()),
              ConfigFile::kOk);

    // The messages in the English texts.
    ToolRunContext run(GetStringTable());
    run.reportList = &s.list;
    TrapPageHost host(&run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    PnlTrapAuto* page = host.panel->automaticPage();
    const int wideIndex = model->FindSet("Wide");
    ASSERT_GE(wideIndex, 0);
    fptest::pickChoice(page->m_choiceSets, wideIndex);
    ASSERT_EQ(model->GetCurrentSetName(), "Wide");
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.name);
        const int index = model->FindSet(h.name);
        ASSERT_GE(index, 0) << "the set is listed";
        s.list.Clear();
        fptest::pickChoice(page->m_choiceSets, index);
        EXPECT_NE(s.list.all().find((sets / h.name).string()), std::string::npos) << s.list.all();
        EXPECT_EQ(model->GetCurrentSetName(), "Wide");
        EXPECT_EQ(page->m_choiceSets->GetSelection(), wideIndex);
        ASSERT_NE(model->setParams(), nullptr);
        EXPECT_DOUBLE_EQ(model->setParams()->WidthX, 400);
        EXPECT_EQ(fptest::readFile(sets / h.name), h.content) << "the file stays as it was";
    }
    // Apply: the matching fails before any trap is made.
    s.list.Clear();
    fptest::pickChoice(page->m_choiceRange, 1);
    ASSERT_TRUE(page->m_btnApply->IsEnabled());
    fptest::clickButton(page->m_btnApply);
    EXPECT_NE(s.list.all().find((dir.path() / "gone" / "press.icc").string()), std::string::npos)
        << s.list.all();
    EXPECT_FALSE(model->IsCurrentPageTrapped());
    EXPECT_FALSE(page->m_btnRemove->IsEnabled());
    const fs::path after = dir.path() / "after.pdf";
    s.view->saveCopy(after);
    EXPECT_EQ(trapWinStreams(after), trapWinStreams(input));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", after.string()}).exitCode, 0);
    host.panel->LeavePage();
}

namespace {

// Runs the batch dialog over the record as the command's settings step does; `user` acts on
// the modal dialog (picks, ticks) and ends it with the button.
bool trapWinBatch(TrapBatchParams& record, int button,
                  const std::function<void(DlgTrapBatch&)>& user) {
    RegisterBatchDialogMaker(BatchDialogKind::Trapping, &MakeTrapBatchDialog);
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<DlgTrapBatch*>(w);
            if (!dialog || !dialog->IsModal())
                continue;
            if (user)
                user(*dialog);
            fptest::clickButton(dialog->FindWindow(button));
        }
    });
    const bool ok = RunBatchDialog(BatchDialogKind::Trapping, &record);
    RegisterBatchDialogMaker(BatchDialogKind::Trapping, nullptr);
    return ok;
}

} // namespace

TEST(TrapWindows, TheBatchDialogWritesTheRecordOnlyOnOk) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    const fs::path sets = s.user() / TrapData::kSetFolder;
    fs::create_directories(sets);
    TrapColor table;
    TrapParams params;
    const std::string longName = "Wide " + std::string(150, 'w');
    for (const std::string& name : {std::string("Wide"), std::string("Narrow")})
        ASSERT_TRUE(saveTrapSet((sets / name).c_str(), table, params));
    {
        fptest::WindowCheck check;
        check.name = "dlg_trap_batch";
        check.resize = false;
        TrapBatchParams record;
        const auto report = fptest::checkWindow(
            [&] { return new DlgTrapBatch(GetAcrobatFrame(), &record); }, check);
        EXPECT_TRUE(report.ok()) << report.text();
    }
    ASSERT_TRUE(saveTrapSet((sets / longName).c_str(), table, params));
    struct Case {
        const char* what;
        std::string stored;
        int button;
        int pick; // set choice item, -1 none
        int spotMap;
        bool tick;
        bool answer;
        std::string nameAfter;
    };
    const Case cases[] = {
        {"a name differing in case selects the listed set", "wIDE", 5100, -1, -1, false, true,
         "Wide"},
        {"Cancel leaves the record", "Wide", 5101, 0, 0, true, false, "Wide"},
        {"a missing name falls back to the first set", "Gone", 5100, -1, -1, false, true, ""},
        {"an empty name counts as missing", "", 5101, -1, -1, false, false, ""},
        {"the chosen set, mapping and options", "Wide", 5100, 1, 1, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrapBatchParams record;
        record.setName = c.stored;
        record.useJobTicket = true;
        std::string shown;
        std::string picked;
        const bool ok = trapWinBatch(record, c.button, [&](DlgTrapBatch& d) {
            shown = d.m_choiceSets->GetStringSelection().utf8_string();
            if (c.pick >= 0) {
                fptest::pickChoice(d.m_choiceSets, c.pick);
                picked = d.m_choiceSets->GetStringSelection().utf8_string();
                EXPECT_EQ(d.model()->GetCurrentSetName(), picked);
            }
            if (c.spotMap >= 0)
                fptest::pickChoice(d.m_choiceSpotMap, c.spotMap);
            if (c.tick) {
                for (wxCheckBox* box : {d.m_chkRetrap, d.m_chkSheetFlat}) {
                    box->SetValue(!box->GetValue());
                    wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
                    tick.SetEventObject(box);
                    box->GetEventHandler()->ProcessEvent(tick);
                }
            }
        });
        EXPECT_EQ(ok, c.answer);
        EXPECT_TRUE(record.useJobTicket);
        if (c.stored == "wIDE") {
            EXPECT_EQ(shown, "Wide");
        }
        if (!c.answer) {
            EXPECT_EQ(record.setName, c.stored);
            EXPECT_EQ(record.spotMap, 2);
            EXPECT_FALSE(record.retrap);
            EXPECT_FALSE(record.sheetFlat);
        } else if (!c.nameAfter.empty()) {
            EXPECT_EQ(record.setName, c.nameAfter);
        } else if (c.pick >= 0) {
            // Written whole, however long the set's file name.
            EXPECT_EQ(record.setName, picked);
            EXPECT_EQ(record.spotMap, c.spotMap);
            EXPECT_TRUE(record.retrap);
            EXPECT_TRUE(record.sheetFlat);
        } else {
            EXPECT_EQ(record.setName, shown);
            EXPECT_FALSE(shown.empty());
        }
    }
    // The long name, picked, goes into the record whole.
    TrapBatchParams record;
    record.setName = longName;
    ASSERT_TRUE(trapWinBatch(record, 5100, nullptr));
    EXPECT_EQ(record.setName, longName);
}

TEST(TrapWindows, TheEditPagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "one.pdf";
    ASSERT_TRUE(trapWinPages(doc, 1));
    TrapWinSetup s(doc);
    EXPECT_GT(trapWinCheckPage(s, "dlg_trap_edit", DlgTrap::kEditPage), 40);
}

TEST(TrapWindows, TheEditPagesGroupLabelsShowTheirWholeTexts) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    TrapPageHost host(&s.run);
    PnlTrapEdit* page = host.panel->editPage();
    ASSERT_NE(page, nullptr);
    // The group column grows to its labels: none is cut short with its text in a tool tip.
    const struct {
        wxControl* control;
        const char* shown;
    } cases[] = {
        {page->m_chkHideTraps, "Traps"},
        {page->m_chkTransparent, "Transparent"},
        {page->m_chkHighlightAll, "All traps"},
        {page->m_chkCheckSingle, "Check single trap"},
        {page->m_chkCheckOverprint, "Check overprint"},
        {page->m_radioAll, "All traps"},
        {page->m_radioPairs, "Same colour pairs"},
        {page->m_radioSingle, "Single trap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(c.control->GetLabel(), c.shown);
        EXPECT_EQ(c.control->GetToolTip(), nullptr);
    }
}

TEST(TrapWindows, ThePreferencesPagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    EXPECT_GT(trapWinCheckPage(s, "dlg_trap_preferences", DlgTrap::kPreferencesPage), 10);
}

TEST(TrapWindows, ThePreferencesPageStoresWhatItReadAndWhatWasChosen) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    TrapPageHost host(&s.run);
    TrapData* model = host.panel->GetData();
    struct Case {
        int16_t coverage, scale;
        bool paperA4;
        int shownItem;
        bool shownSoft;
    };
    // Stored values that no item shows stay as they were when the page is left untouched.
    const Case cases[] = {{100, 100, true, 0, false},
                          {50, 250, false, 1, true},
                          {15, 800, true, 7, true},
                          {100, 180, true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coverage) + " " + std::to_string(c.scale));
        model->previewCoverage = c.coverage;
        model->previewWidthScale = c.scale;
        model->paperA4 = c.paperA4;
        PnlTrapGeneral page(host.panel->m_notebook, model);
        EXPECT_EQ(page.m_choiceTrapWidth->GetSelection(), c.shownItem);
        EXPECT_EQ(page.m_chkSoften->GetValue(), c.shownSoft);
        EXPECT_EQ(page.m_choicePaper->GetSelection(), c.paperA4 ? 0 : 1);
        page.LeavePage();
        EXPECT_EQ(model->previewCoverage, c.coverage);
        EXPECT_EQ(model->previewWidthScale, c.scale);
        EXPECT_EQ(model->paperA4, c.paperA4);
    }
    // Chosen values are stored: the first paper, dimming (15) and 300 %.
    model->previewCoverage = 50;
    model->previewWidthScale = 250;
    model->paperA4 = false;
    model->logDays = 10;
    PnlTrapGeneral page(host.panel->m_notebook, model);
    fptest::pickChoice(page.m_choicePaper, 0);
    fptest::pickChoice(page.m_choiceTrapWidth, 2);
    trapWinTick(page.m_chkSoften, false);
    trapWinTick(page.m_chkSoften, true);
    EXPECT_EQ(model->previewCoverage, 50);
    trapWinTick(page.m_chkSoften, false);
    page.m_intDays->SelectAll();
    fptest::typeInto(page.m_intDays, "-3");
    page.LeavePage();
    EXPECT_TRUE(model->paperA4);
    EXPECT_EQ(model->previewWidthScale, 300);
    EXPECT_EQ(model->previewCoverage, 100);
    EXPECT_EQ(model->logDays, -3);
    // The log rows follow the write-log box, which opens and closes the log at once.
    model->logOn = false;
    PnlTrapGeneral logPage(host.panel->m_notebook, model);
    EXPECT_FALSE(logPage.m_intDays->IsEnabled());
    EXPECT_FALSE(logPage.m_btnBrowse->IsEnabled());
    trapWinTick(logPage.m_chkWriteLog, true);
    EXPECT_TRUE(model->logOn);
    EXPECT_TRUE(logPage.m_intDays->IsEnabled());
    EXPECT_TRUE(logPage.m_choicePaper->IsEnabled());
    trapWinTick(logPage.m_chkWriteLog, false);
    EXPECT_FALSE(model->logOn);
    EXPECT_FALSE(logPage.m_txtLogFolder->IsEnabled());
    EXPECT_TRUE(logPage.m_chkAnnotation->IsEnabled());
}

TEST(TrapWindows, TheColourPagePassesTheWindowCheckAndStoresTheConversion) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    EXPECT_GT(trapWinCheckPage(s, "dlg_trap_colour_management", DlgTrap::kColourPage), 8);

    TrapPageHost host(&s.run);
    TrapData* model = host.panel->GetData();
    CmmPara* para = model->colorMatching();
    ASSERT_NE(para, nullptr);
    const std::string srgb = "/usr/share/color/icc/sRGB.icc";
    ASSERT_TRUE(fs::exists(srgb));
    {
        PnlTrapCMM page(host.panel->m_notebook, model);
        EXPECT_STREQ(page.GetHelpId(), "ID_TrapEditor_ClrMngmnt");
        // A profile outside the profile folder is kept by its full path; the convert box
        // decides every in-use flag.
        page.m_txtRGB->SelectAll();
        fptest::typeInto(page.m_txtRGB, wxString::FromUTF8(srgb));
        page.m_txtCMYK->SelectAll();
        fptest::typeInto(page.m_txtCMYK, "");
        page.m_txtCMYK->Clear();
        trapWinTick(page.m_chkConvert, true);
        trapWinTick(page.m_chkRemoveEmbedded, false);
        trapWinTick(page.m_chkCalGray, true);
        page.LeavePage();
        EXPECT_STREQ(para->profilePathOf(CmmPara::kRGBImage), srgb.c_str());
        EXPECT_STREQ(para->profilePathOf(CmmPara::kRGBGraphic), srgb.c_str());
        EXPECT_EQ(para->profilePathOf(CmmPara::kOutput), nullptr);
        EXPECT_TRUE(para->profileUse[CmmPara::kOutput]);
        EXPECT_TRUE(para->profileUse[CmmPara::kRGBImage]);
        EXPECT_FALSE(para->ignoreCMYK);
        EXPECT_TRUE(para->ignoreGray);
        trapWinTick(page.m_chkConvert, false);
        page.LeavePage();
        for (int slot : {CmmPara::kOutput, CmmPara::kRGBImage, CmmPara::kRGBGraphic})
            EXPECT_FALSE(para->profileUse[size_t(slot)]) << slot;
        EXPECT_STREQ(para->profilePathOf(CmmPara::kRGBImage), srgb.c_str());
    }
    // A page built later shows what was stored.
    PnlTrapCMM again(host.panel->m_notebook, model);
    EXPECT_FALSE(again.m_chkConvert->GetValue());
    EXPECT_TRUE(again.m_chkCalGray->GetValue());
    EXPECT_EQ(again.m_txtRGB->GetValue(), wxString::FromUTF8(srgb));
    // A browse starts beside the entry's profile and takes the chosen one.
    std::wstring startFolder;
    DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
        if (auto* f = dynamic_cast<wxFileDialog*>(&d))
            startFolder = f->GetDirectory().ToStdWstring();
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back(L"/usr/share/color/icc/Gray.icc");
        return a;
    });
    fptest::clickButton(again.m_btnRGB);
    DialogWxFile::SetAnswerSeam(nullptr);
    EXPECT_EQ(startFolder, L"/usr/share/color/icc/");
    EXPECT_EQ(again.m_txtRGB->GetValue(), "/usr/share/color/icc/Gray.icc");
}

// A new user: an empty user folder over the installation the build makes. The colour page
// names the installation's profiles by their names, the set is the installation's, and Apply
// converts the RGB square into CMYK before it traps (mutool trace of the saved page: no
// DeviceRGB); the batch command over the same user folder, reading the colour set the window
// stored, gives the same file.
TEST(TrapWindows, ANewUsersApplyFindsTheInstallationsProfilesAndSetAsTheBatchDoes) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path input = dir.path() / "rgb.pdf";
    ASSERT_TRUE(settingstest::runReportLab("c.setFillColorRGB(0, 0, 1)\n"
                                           "c.rect(100, 400, 150, 150, stroke=0, fill=1)\n"
                                           "c.setFillColorCMYK(0, 0, 1, 0)\n"
                                           "c.rect(250, 400, 150, 150, stroke=0, fill=1)\n"
                                           "c.showPage()\n",
                                           input));
    // The page's own content: the note a run leaves draws in RGB.
    auto families = [](const fs::path& file) { return fptest::pageColourFamilies(file); };
    ASSERT_EQ(families(input), "DeviceRGB DeviceCMYK ");
    const fs::path panelOut = dir.path() / "panel.pdf";
    {
        fptest::UserData fresh;
        fptest::OwnEnvironment own((fptest::binaryDir() / "plug_ins").string());
        const fs::path user = fresh.path();
        LoadStringTable("ENU");
        ReadSettings("Folioprep21.prefs");
        ASSERT_TRUE(fs::is_empty(user / "ICCProfiles"));
        const std::string installed = ToolEnvironment::Get()->InstalledICCProfileFolder();
        {
            settingstest::HostView view(input);
            ToolDocument::Follow(view.view());
            fptest::MessageLines list;
            ToolRunContext run(GetStringTable());
            run.reportList = &list;
            TrapPageHost host(&run);
            ASSERT_TRUE(host.panel->EnterPage());
            TrapData* model = host.panel->GetData();
            {
                PnlTrapCMM page(host.panel->m_notebook, model);
                page.m_txtRGB->SelectAll();
                fptest::typeInto(page.m_txtRGB, "sRGB.icc");
                page.m_txtCMYK->SelectAll();
                fptest::typeInto(page.m_txtCMYK, "FOGRA39_coated.icc");
                trapWinTick(page.m_chkConvert, true);
                page.LeavePage();
            }
            const CmmPara* para = model->colorMatching();
            ASSERT_NE(para, nullptr);
            ASSERT_NE(para->profilePathOf(CmmPara::kOutput), nullptr);
            EXPECT_EQ(para->profilePathOf(CmmPara::kOutput), installed + "FOGRA39_coated.icc");
            EXPECT_STREQ(para->profileNameOf(CmmPara::kOutput), "FOGRA39_coated.icc");
            ASSERT_NE(para->profilePathOf(CmmPara::kRGBImage), nullptr);
            EXPECT_EQ(para->profilePathOf(CmmPara::kRGBImage), installed + "sRGB.icc");
            PnlTrapAuto* page = host.panel->automaticPage();
            const int set = model->FindSet("defaultSet");
            ASSERT_GE(set, 0) << "the installation's set is listed";
            fptest::pickChoice(page->m_choiceSets, set);
            ASSERT_EQ(model->GetCurrentSetName(), "defaultSet");
            model->annotations = true;
            fptest::pickChoice(page->m_choiceRange, 1);
            ASSERT_TRUE(page->m_btnApply->IsEnabled());
            fptest::clickButton(page->m_btnApply);
            EXPECT_TRUE(model->IsCurrentPageTrapped()) << list.all();
            view.saveCopy(panelOut);
            host.panel->LeavePage();
            ToolDocument::Follow(nullptr);
        }
        WriteSettings();
        // The batch command over the same user folder, while it lives.
        ASSERT_TRUE(fs::exists(user / "Config" / TrapData::kColourSetFile));
        const fs::path params = dir.path() / "params.txt";
        std::ofstream(params) << "TrapSet = defaultSet\nSpotMap = 0\n";
        const auto r = fptest::runProgram(
            {"env", "KV_STD_USERDATA=" + user.string(),
             (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Trap_21",
             "--params", params.string(), "-o", (dir.path() / "out").string(), input.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    EXPECT_EQ(families(panelOut), "DeviceCMYK ");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
    const fs::path batched = dir.path() / "out" / "rgb.pdf";
    EXPECT_EQ(families(batched), "DeviceCMYK ");
    EXPECT_TRUE(trapWinJson(panelOut) == trapWinJson(batched))
        << "the panel's run differs from the batch run";
}

TEST(TrapWindows, TintCellsShowAndReadTheirTexts) {
    const struct {
        int tint;
        PnlTrapEdit::Tint kind;
        const char* shown;
    } shown[] = {{9950, PnlTrapEdit::Tint::Exact, " 100"},
                 {9949, PnlTrapEdit::Tint::Exact, "  99"},
                 {9949, PnlTrapEdit::Tint::Approximate, " ~99"},
                 {51, PnlTrapEdit::Tint::Exact, "   1"},
                 {50, PnlTrapEdit::Tint::Exact, "   0"},
                 {-1, PnlTrapEdit::Tint::Exact, "   -"},
                 {-2, PnlTrapEdit::Tint::Exact, ""},
                 {10001, PnlTrapEdit::Tint::Exact, "   ?"},
                 {6000, PnlTrapEdit::Tint::Exact, "  60"}};
    for (const auto& c : shown)
        EXPECT_EQ(PnlTrapEdit::TintText(c.tint, c.kind), c.shown) << c.tint;
    const struct {
        const char* text;
        int value;
    } parsed[] = {{"", -2},     {"   -", -1}, {"-", -1},  {" ?", 10001}, {"?", 10001},
                  {" ~99", 99}, {"150", 150}, {"-5", -5}, {"  42x", 42}, {"abc", 10001}};
    for (const auto& c : parsed)
        EXPECT_EQ(PnlTrapEdit::ParseTintText(c.text), c.value) << c.text;
    const struct {
        int kind, sub;
        const char* name;
    } kinds[] = {{0, 0, "Graphic"}, {0, 1, " Text"},  {0, 2, "Stroke"}, {1, 0, "Blend"},
                 {4, 0, "Image"},   {6, 0, "Bitmap"}, {9, 0, "CpDot"},  {11, 0, "?"}};
    for (const auto& c : kinds)
        EXPECT_STREQ(PnlTrapEdit::GetObjectKindName(c.kind, c.sub), c.name);
}

TEST(TrapWindows, TheEditorSelectsFramesDeletesAndUndoesTraps) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "one.pdf";
    ASSERT_TRUE(trapWinPages(doc, 1));
    TrapWinSetup s(doc);
    TrapPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    PnlTrapAuto* automatic = host.panel->automaticPage();
    ASSERT_TRUE(automatic->m_btnApply->IsEnabled());
    fptest::clickButton(automatic->m_btnApply);
    ASSERT_TRUE(model->IsCurrentPageTrapped()) << s.list.all();
    const fs::path trapped = dir.path() / "trapped.pdf";
    s.view->saveCopy(trapped);
    const std::string trappedJson = trapWinJson(trapped);

    // A click on the Automatic page moves to the Edit page and selects the cyan square.
    AVPageView view = model->pageView();
    ASSERT_NE(view, nullptr);
    const auto [cx, cy] = trapWinDevice(model, 150, 450);
    EXPECT_TRUE(host.panel->OnClick(view, cx, cy, 0, 1));
    ASSERT_EQ(host.panel->GetSelection(), DlgTrap::kEditPage);
    PnlTrapEdit* page = host.panel->editPage();
    ASSERT_TRUE(model->IsTrapEditorOpen());
    ASSERT_TRUE(model->HasCurrentTrap());
    EXPECT_EQ(page->m_lblObjectKind->GetLabel(), "Graphic");
    TrapColor* table = model->workingColors();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(page->m_gridColors->GetNumberRows(), table->count());
    const int cyan = table->indexOf("Cyan");
    ASSERT_GE(cyan, 0);
    EXPECT_EQ(page->m_gridColors->GetCellValue(cyan, 2), "  60");
    EXPECT_EQ(page->m_gridColors->GetCellValue(cyan, 1), "Cyan");
    EXPECT_FALSE(s.list.all().empty());

    // The described object alone: a frame of width 2 on each side of the square.
    const auto [lx, ly] = trapWinDevice(model, 100, 475);
    const auto [rx, ry] = trapWinDevice(model, 250, 475);
    const std::vector<int> one = trapWinGreenRuns(trapWinRow(view, ly, lx - 20, rx + 20));
    ASSERT_GE(one.size(), 2u) << s.list.all();
    EXPECT_EQ(one.front(), 2);
    EXPECT_EQ(one.back(), 2);
    // Everything selected: one frame of width 2 round the union, none between the squares.
    fptest::clickButton(page->m_btnSelectAll);
    ASSERT_TRUE(model->trapEditor()->AllSelected());
    double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    ASSERT_GT(model->trapEditor()->SelectedBounds(bx1, by1, bx2, by2), 0);
    const auto [ux1, uy] = trapWinDevice(model, bx1, 475);
    const auto [ux2, uy2] = trapWinDevice(model, bx2, 475);
    const int left = std::min(ux1, ux2), right = std::max(ux1, ux2);
    const std::vector<uint32_t> row = trapWinRow(view, uy, left - 3, right + 3);
    // The union's edges: runs of width 2 through its left and right device columns.
    const auto runThrough = [&](int x) {
        const auto green = [&](int at) {
            return at >= left - 3 && at <= right + 3 && row[size_t(at - (left - 3))] == 0x00FF00u;
        };
        if (!green(x))
            return 0;
        int from = x, to = x;
        while (green(from - 1))
            --from;
        while (green(to + 1))
            ++to;
        return to - from + 1;
    };
    EXPECT_EQ(runThrough(left), 2);
    EXPECT_EQ(runThrough(right - 1), 2);
    // Inside the union no frame of the other selected objects (the small text lies there): only
    // the described object's (width 2) and neighbour's (width 1) frames.
    const std::vector<int> all = trapWinGreenRuns(row);
    EXPECT_EQ(all, (std::vector<int>{2, 2, 1, 2, 2, 1}));
    const auto [tx1, ty1] = trapWinDevice(model, 115, 471.5);
    const auto [tx2, ty2] = trapWinDevice(model, 240, 471.5);
    const std::vector<uint32_t> textRow = trapWinRow(view, ty1, tx1, tx2);
    EXPECT_EQ(std::count(textRow.begin(), textRow.end(), 0x00FF00u), 0);
    // With one object fewer selected (the model's toggle, modifier 4, on the magenta square)
    // each selected object gets its own thin frame: the text's edges show in that row.
    const auto [sx, sy] = trapWinDevice(model, 300, 500);
    fphost::Views::instance().modifiers = 4;
    host.panel->OnClick(view, sx, sy, 0, 1);
    fphost::Views::instance().modifiers = 0;
    ASSERT_FALSE(model->trapEditor()->AllSelected());
    const std::vector<uint32_t> framed = trapWinRow(view, ty1, tx1, tx2);
    EXPECT_EQ(trapWinGreenRuns(framed), (std::vector<int>{1, 1}));

    // A click on empty page area keeps what the description and the list show.
    const auto [ex, ey] = trapWinDevice(model, 500, 100);
    host.panel->OnClick(view, cx, cy, 0, 1);
    const wxString shownTint = page->m_gridColors->GetCellValue(cyan, 2);
    host.panel->OnClick(view, ex, ey, 0, 1);
    EXPECT_EQ(page->m_gridColors->GetCellValue(cyan, 2), shownTint);

    // Deleting the square's traps changes the page; undo gives it back, redo again.
    host.panel->OnClick(view, cx, cy, 0, 1);
    page->m_radioAll->SetValue(true);
    wxCommandEvent mode(wxEVT_RADIOBUTTON, page->m_radioAll->GetId());
    mode.SetEventObject(page->m_radioAll);
    page->m_radioAll->ProcessWindowEvent(mode);
    EXPECT_EQ(model->highlightMode, 2);
    const std::string before = trapWinPageContent(s.view->pd());
    EXPECT_NE(before.find("KRVS_Trap"), std::string::npos);
    ASSERT_TRUE(page->m_btnDelete->IsEnabled()) << s.list.all();
    fptest::clickButton(page->m_btnDelete);
    const std::string afterDelete = trapWinPageContent(s.view->pd());
    EXPECT_EQ(afterDelete.find("KRVS_Trap"), std::string::npos);
    // Undo writes the page with the trap again, from the editor's reading of the trapped page,
    // with the rectangles as the page gave them; redo and undo repeat it exactly.
    ASSERT_TRUE(page->m_btnUndo->IsEnabled());
    fptest::clickButton(page->m_btnUndo);
    const std::string undone = trapWinPageContent(s.view->pd());
    EXPECT_NE(undone.find("/KRVS_Trap << /W 0.250 /D 0 /M 1 /T 1 /B 0 /S [ 0.6 1 0 0 0 ]"),
              std::string::npos)
        << undone;
    ASSERT_TRUE(page->m_btnRedo->IsEnabled());
    fptest::clickButton(page->m_btnRedo);
    EXPECT_EQ(trapWinPageContent(s.view->pd()), afterDelete);
    fptest::clickButton(page->m_btnUndo);
    EXPECT_EQ(trapWinPageContent(s.view->pd()), undone);

    // A page-view click while properties are edited changes nothing; Cancel ends the editing.
    host.panel->OnClick(view, cx, cy, 0, 1);
    if (page->m_btnDescribe->IsEnabled()) {
        fptest::clickButton(page->m_btnDescribe);
        EXPECT_TRUE(page->IsPropertyEditing());
        EXPECT_TRUE(page->m_btnOK->IsEnabled());
        EXPECT_FALSE(page->m_btnDelete->IsEnabled());
        const int number = model->GetCurrentTrapNumber();
        host.panel->OnClick(view, ex, ey, 0, 1);
        EXPECT_EQ(model->GetCurrentTrapNumber(), number);
        fptest::clickButton(page->m_btnCancel);
        EXPECT_FALSE(page->IsPropertyEditing());
    }
    // A save ends the editing: the Automatic page is shown, the written file is sound and
    // holds the traps given back by undo.
    const fs::path saved = dir.path() / "saved.pdf";
    s.view->saveCopy(saved);
    EXPECT_EQ(host.panel->GetSelection(), DlgTrap::kAutomaticPage);
    EXPECT_FALSE(model->IsTrapEditorOpen());
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
    EXPECT_NE(trapWinJson(saved).find("\"/Trapped\": \"/True\""), std::string::npos);
    EXPECT_NE(trappedJson.find("\"/Trapped\": \"/True\""), std::string::npos);
    host.panel->LeavePage();
}

TEST(TrapWindows, TheSetEditorPassesTheWindowCheckOnEachPage) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    ObjRef<TrapData> model = trapWinSetModel(0);
    const char* names[4] = {"dlg_trap_para_geometry", "dlg_trap_para_rules", "dlg_trap_para_black",
                            "dlg_trap_para_document"};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(names[page]);
        fptest::WindowCheck check;
        check.name = names[page];
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* dialog = new DlgTrapPara(GetAcrobatFrame(), model.get());
                dialog->m_notebook->SetSelection(static_cast<size_t>(page));
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 8);
    }
}

TEST(TrapWindows, TheGeometryAndRulesPagesWriteWhatTheyShow) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    ObjRef<TrapData> model = trapWinSetModel(2);
    TrapParams* p = model->setParams();
    TrapColor* c = model->setColors();
    {
        // A new set: bevel with the limit off at 5.00, widths of 100 micrometres, split 200 %.
        DlgTrapPara dialog(GetAcrobatFrame(), model.get());
        PnlTrapParaGeom* geom = dialog.geometryPage();
        EXPECT_EQ(geom->m_choiceJoin->GetSelection(), 0);
        EXPECT_FALSE(geom->m_dblLimit->IsEnabled());
        EXPECT_EQ(geom->m_dblLimit->GetText(), "5.00");
        EXPECT_EQ(geom->m_lenWidthX->GetText(), "0.2835");
        EXPECT_EQ(geom->m_pctLineSplit->GetText(), "200.0%");
        // Miter stores the limit shown; a new x width copies into y, clamped to 15 points.
        fptest::pickChoice(geom->m_choiceJoin, 2);
        EXPECT_TRUE(geom->m_dblLimit->IsEnabled());
        trapWinRetype(geom->m_lenWidthX, "20");
        EXPECT_EQ(geom->m_lenWidthX->GetText(), "15.0");
        EXPECT_EQ(geom->m_lenWidthY->GetText(), "15.0");
        trapWinRetype(geom->m_lenWidthY, "0.01");
        EXPECT_EQ(geom->m_lenWidthY->GetText(), "0.05");
        geom->LeavePage();
        EXPECT_TRUE(p->Cangle);
        EXPECT_DOUBLE_EQ(p->Miter, 5);
        EXPECT_NEAR(p->WidthX, 15 * 352.77777777777777, 1e-6);
        EXPECT_NEAR(p->WidthY, 0.05 * 352.77777777777777, 1e-6);
        // Round keeps the limit, bevel sets 1.
        fptest::pickChoice(geom->m_choiceJoin, 1);
        geom->LeavePage();
        EXPECT_FALSE(p->Cangle);
        EXPECT_DOUBLE_EQ(p->Miter, 5);
        fptest::pickChoice(geom->m_choiceJoin, 0);
        geom->LeavePage();
        EXPECT_TRUE(p->Cangle);
        EXPECT_DOUBLE_EQ(p->Miter, 1);
        // Switching the unit shows the same widths in inches and changes no stored value.
        const double x = p->WidthX;
        fptest::pickChoice(geom->m_choiceUnit, 3);
        EXPECT_EQ(model->lengthUnit(), 3);
        geom->LeavePage();
        EXPECT_NEAR(p->WidthX, x, 1e-9);
    }
    {
        // The rules of a new set; objects trapped from a stored 2 come back as 7.
        c->ImageToObject = 2;
        DlgTrapPara dialog(GetAcrobatFrame(), model.get());
        PnlTrapParaRules* rules = dialog.rulesPage();
        EXPECT_EQ(rules->m_pctStepLimit->GetText(), "25.0%");
        EXPECT_EQ(rules->m_pctCenterLimit->GetText(), "100.0%");
        EXPECT_TRUE(rules->m_chkObjects->GetValue());
        EXPECT_FALSE(rules->m_chkImages->GetValue());
        EXPECT_EQ(rules->m_choiceDirection->GetSelection(), 2);
        EXPECT_FALSE(rules->m_chkLevel2->GetValue());
        trapWinTick(rules->m_chkLevel2, true);
        trapWinRetype(rules->m_pctStepLimit, "0.5");
        EXPECT_EQ(rules->m_pctStepLimit->GetText(), "1.0%");
        trapWinRetype(rules->m_pctCenterLimit, "0");
        rules->LeavePage();
        EXPECT_EQ(c->ImageToObject, 7);
        EXPECT_FALSE(c->udnFlag);
        EXPECT_DOUBLE_EQ(c->StepLimit, 0.01);
        EXPECT_DOUBLE_EQ(c->SlidingLimit, 0);
    }
    // The DeviceN choice survives a saved set in both forms; the JSON holds it only when off.
    fptest::TempDir dir;
    const fs::path json = dir.path() / "set.json";
    const fs::path keys = dir.path() / "set";
    ASSERT_TRUE(saveTrapSet(json.c_str(), *c, *p));
    ASSERT_TRUE(saveTrapSet(keys.c_str(), *c, *p));
    for (const fs::path& f : {json, keys}) {
        std::unique_ptr<TrapColor> readColors;
        std::unique_ptr<TrapParams> readParams;
        ASSERT_TRUE(loadTrapSet(f.c_str(), readColors, readParams)) << f;
        EXPECT_FALSE(readColors->udnFlag) << f;
        EXPECT_TRUE(readColors->isEqual(*c)) << f;
        EXPECT_TRUE(readParams->isEqual(*p)) << f;
    }
    EXPECT_EQ(settingstest::runPython("import json, sys\n"
                                      "d = json.load(open(sys.argv[1]))\n"
                                      "def find(o):\n"
                                      "    if isinstance(o, dict):\n"
                                      "        if 'UseDeviceN' in o: return o['UseDeviceN']\n"
                                      "        for v in o.values():\n"
                                      "            r = find(v)\n"
                                      "            if r is not None: return r\n"
                                      "    return None\n"
                                      "print(find(d))\n",
                                      {json.string()}),
              "False\n");
    c->udnFlag = true;
    ASSERT_TRUE(saveTrapSet(json.c_str(), *c, *p));
    EXPECT_EQ(fptest::readFile(json).find("UseDeviceN"), std::string::npos);
}

TEST(TrapWindows, TheStepLimitFollowsOnlyTheInksThatFollowedTheSet) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    ObjRef<TrapData> model = trapWinSetModel(0);
    TrapColor* c = model->setColors();
    ASSERT_GE(c->count(), 2);
    c->setInkLimits(1, 0.40, c->colorScaleOf(1));
    c->setInkLimits(2, 0.253, c->colorScaleOf(2));
    DlgTrapPara dialog(GetAcrobatFrame(), model.get());
    PnlTrapParaRules* rules = dialog.rulesPage();
    trapWinRetype(rules->m_pctStepLimit, "30");
    trapWinRetype(rules->m_pctStepLimit, "35");
    rules->LeavePage();
    EXPECT_NEAR(c->StepLimit, 0.35, 1e-9);
    EXPECT_NEAR(c->stepLimitOf(0), 0.35, 1e-9);
    EXPECT_NEAR(c->stepLimitOf(1), 0.40, 1e-9);
    EXPECT_NEAR(c->stepLimitOf(2), 0.35, 1e-9);
}

TEST(TrapWindows, TheBlackAndDocumentPagesKeepWhatTheyRead) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    ObjRef<TrapData> model = trapWinSetModel(0);
    TrapParams* p = model->setParams();
    TrapColor* c = model->setColors();
    p->BlackFontSize = 0;
    p->OpStroke = false;
    p->OpStrokeWidth = 352425;
    p->LineWidth = 25400;
    p->MaxContentSize = 2621440;
    p->MaxTrapTime = 600;
    p->CheckContentSize = 1;
    p->CheckTrapTime = 2;
    {
        DlgTrapPara dialog(GetAcrobatFrame(), model.get());
        PnlTrapParaBlack* black = dialog.blackPage();
        EXPECT_FALSE(black->m_chkText->GetValue());
        EXPECT_FALSE(black->m_dblTextSize->IsEnabled());
        trapWinTick(black->m_chkText, true);
        EXPECT_TRUE(black->m_dblTextSize->IsEnabled());
        EXPECT_EQ(black->m_dblTextSize->GetText(), "12.0");
        // The lines a ticked box proposes: 0.7 mm shown, 705.5556 micrometres stored.
        trapWinTick(black->m_chkLines, true);
        EXPECT_EQ(black->m_lenLineWidth->GetText(), "0.7");
        EXPECT_EQ(
            black->m_lblLineWidth->GetLabel(),
            wxString::FromUTF8(FormatWithText(AppText("IDS_PARA_OverprintStrokes").c_str(), "mm")));
        trapWinRetype(black->m_pctBlackColor, "0");
        EXPECT_EQ(black->m_pctBlackColor->GetText(), "1.0%");
        trapWinRetype(black->m_pctLineScale, "2000");
        EXPECT_EQ(black->m_pctLineScale->GetText(), "1000.0%");
        // Thin lines take lengths up to 999 points (the default black line), in the tool's unit.
        trapWinRetype(black->m_lenLineLimit, "400");
        EXPECT_EQ(black->m_lenLineLimit->GetText(), "352.425");
        black->LeavePage();
        EXPECT_DOUBLE_EQ(p->BlackFontSize, 12);
        EXPECT_TRUE(p->OpStroke);
        EXPECT_NEAR(p->OpStrokeWidth, 705.5556, 1e-4);
        EXPECT_DOUBLE_EQ(c->BlackColorLimit, 0.01);
        EXPECT_DOUBLE_EQ(p->LineScale, 10);
        EXPECT_NEAR(p->LineWidth, 352425, 1e-6);
        black->LeavePage();
        EXPECT_NEAR(p->LineWidth, 352425, 1e-6);
        trapWinTick(black->m_chkText, false);
        black->LeavePage();
        EXPECT_DOUBLE_EQ(p->BlackFontSize, 0);

        // Untouched, the document page stores what it read: 2.5 MB and two severities.
        PnlTrapParaDoc* doc = dialog.documentPage();
        EXPECT_EQ(doc->m_dblContent->GetText(), "2.5");
        EXPECT_EQ(doc->m_txtTime->GetValue(), "10:00");
        EXPECT_TRUE(doc->m_chkContent->GetValue());
        EXPECT_FALSE(doc->m_chkObjects->GetValue());
        EXPECT_EQ(doc->m_comboMode->GetSelection(), 1);
        EXPECT_FALSE(doc->m_intObjects->IsEnabled());
        doc->LeavePage();
        EXPECT_EQ(p->MaxContentSize, 2621440u);
        EXPECT_EQ(p->CheckContentSize, 1);
        EXPECT_EQ(p->CheckTrapTime, 2);
        EXPECT_EQ(p->CheckObjectNumber, 0);
        // Switched and edited, the values follow the page.
        trapWinTick(doc->m_chkObjects, true);
        EXPECT_TRUE(doc->m_intObjects->IsEnabled());
        trapWinRetype(doc->m_intObjects, "50");
        EXPECT_EQ(doc->m_intObjects->GetValue(), 100);
        doc->m_txtTime->SelectAll();
        fptest::typeInto(doc->m_txtTime, "2:75");
        trapWinRetype(doc->m_dblContent, "14");
        doc->LeavePage();
        EXPECT_EQ(p->MaxContentSize, 14680064u);
        EXPECT_EQ(p->MaxObjectNumber, 100u);
        EXPECT_EQ(p->MaxTrapTime, 195u);
        EXPECT_EQ(p->CheckContentSize, 2);
        EXPECT_EQ(p->CheckObjectNumber, 2);
        EXPECT_EQ(p->CheckTrapTime, 2);
        // Clearing every switch turns the exceeded row off.
        for (wxCheckBox* box : {doc->m_chkContent, doc->m_chkObjects, doc->m_chkTime})
            trapWinTick(box, false);
        EXPECT_FALSE(doc->m_comboMode->IsEnabled());
        doc->LeavePage();
        EXPECT_EQ(p->CheckContentSize + p->CheckObjectNumber + p->CheckTrapTime, 0);
    }
    const struct {
        const char* text;
        uint32_t seconds;
    } times[] = {{"1:30", 90},
                 {"90", 5400},
                 {":30", 0},
                 {"abc", 0},
                 {"2:75", 195},
                 {"-5", 0},
                 {"99999999999:00", 2147483647u},
                 {"35791395:00", 2147483647u}};
    for (const auto& t : times)
        EXPECT_EQ(PnlTrapParaDoc::ParseTrapTime(t.text), t.seconds) << t.text;
}

TEST(TrapWindows, TheSetEditorsButtonsSaveCancelAndUndo) {
    WINDOWTEST_NEED_HOST();
    TrapWinSetup s;
    const fs::path sets = s.user() / TrapData::kSetFolder;
    fs::create_directories(sets);
    {
        TrapColor table;
        TrapParams params;
        ASSERT_TRUE(saveTrapSet((sets / "Mine").c_str(), table, params));
    }
    std::vector<std::string> messages;
    int answer = kResultNo;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return answer;
    });
    ObjRef<TrapData> model = ObjRef<TrapData>::adopt(new TrapData());
    model->LoadSetNames(TrapData::kSetFolder);
    ASSERT_TRUE(model->SelectSet(model->FindSet("Mine")));
    ASSERT_EQ(model->GetCurrentSetName(), "Mine");
    const double width = model->setParams()->WidthX;
    // Nothing changed: Cancel closes at once and asks nothing.
    EXPECT_EQ(
        trapWinParaRun(model.get(), [](DlgTrapPara& d) { fptest::clickButton(d.m_btnCancel); }),
        DlgTrapPara::kCancel);
    EXPECT_TRUE(messages.empty());
    // A change declined on Cancel is undone.
    auto widen = [](DlgTrapPara& d) { trapWinRetype(d.geometryPage()->m_lenWidthX, "1"); };
    EXPECT_EQ(trapWinParaRun(model.get(),
                             [&](DlgTrapPara& d) {
                                 widen(d);
                                 fptest::clickButton(d.m_btnCancel);
                             }),
              DlgTrapPara::kCancel);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_DOUBLE_EQ(model->setParams()->WidthX, width);
    // Escape asks the same question; accepted, the set is saved in place.
    answer = kResultYes;
    EXPECT_EQ(trapWinParaRun(model.get(),
                             [&](DlgTrapPara& d) {
                                 widen(d);
                                 wxKeyEvent escape(wxEVT_CHAR);
                                 escape.m_keyCode = WXK_ESCAPE;
                                 d.OnChar(escape);
                             }),
              DlgTrapPara::kCancel);
    EXPECT_EQ(messages.size(), 2u);
    {
        std::unique_ptr<TrapColor> readColors;
        std::unique_ptr<TrapParams> readParams;
        ASSERT_TRUE(loadTrapSet((sets / "Mine").c_str(), readColors, readParams))
            << fptest::readFile(sets / "Mine") << s.list.all() << model->GetSettingsFolder();
        EXPECT_NEAR(readParams->WidthX, 1000, 1e-6);
    }
    // Save As into another folder, or under a built-in name, writes nothing.
    fptest::TempDir other;
    for (const fs::path& target : {other.path() / "Elsewhere", sets / "DEFAULTSET"}) {
        SCOPED_TRACE(target.string());
        DialogWxFile::SetAnswerSeam([target](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths.push_back(target.wstring());
            return a;
        });
        DlgTrapPara dialog(GetAcrobatFrame(), model.get());
        EXPECT_FALSE(dialog.SaveAs());
        EXPECT_FALSE(fs::exists(target));
    }
    // Save As in the set folder makes the new name current.
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back((sets / "Copy").wstring());
        return a;
    });
    EXPECT_EQ(
        trapWinParaRun(model.get(), [](DlgTrapPara& d) { fptest::clickButton(d.m_btnSaveAs); }),
        DlgTrapPara::kSaveAs);
    DialogWxFile::SetAnswerSeam(nullptr);
    EXPECT_EQ(model->GetCurrentSetName(), "Copy");
    EXPECT_TRUE(fs::exists(sets / "Copy"));
    // A built-in set cannot be saved in place.
    // (The base's selection only: the model's own would write the set under that name.)
    ASSERT_TRUE(model->DialogData::SelectSetByName("defaultSet"));
    {
        DlgTrapPara dialog(GetAcrobatFrame(), model.get());
        EXPECT_FALSE(dialog.m_btnSave->IsEnabled());
    }
    KVFPMessageDlg::SetAnswerSeam(nullptr);
}

// The alternate-view dialog's layout as its dialog builds it: the controls in creation order with
// their ids, OK the default button from the start, and focus leaving either entry reaching the
// handler with the entry's id while the focus change goes on.
TEST(TrapWindows, TheAlternateViewLayoutHoldsItsControlsAndConnections) {
    WINDOWTEST_NEED_HOST();
    struct Recording : RCAlternateView {
        explicit Recording(wxWindow* parent)
            : RCAlternateView(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {}
        void OnKillFocus(wxFocusEvent& event) override {
            ids.push_back(event.GetId());
            event.Skip();
        }
        std::vector<int> ids;
    };
    auto* d = new Recording(GetAcrobatFrame());
    EXPECT_EQ(d->GetName(), "dialog");
    const std::vector<std::pair<wxWindow*, int>> order = {
        {d->m_checkCalculate, 3600}, {d->m_checkRemove, 3601}, {d->m_valueResolution, 3602},
        {d->m_valueThreshold, 3603}, {d->m_choiceUnit, 3604},  {d->m_buttonOK, 5100},
        {d->m_buttonCancel, 5101}};
    for (const auto& [w, id] : order)
        EXPECT_EQ(w->GetId(), id);
    // Creation order is the tab order: each control follows the previous one among the children.
    const wxWindowList& children = d->GetChildren();
    int previous = -1;
    for (wxWindow* w :
         {static_cast<wxWindow*>(d->m_labelFound), static_cast<wxWindow*>(d->m_labelHeading),
          static_cast<wxWindow*>(d->m_checkCalculate), static_cast<wxWindow*>(d->m_checkRemove),
          static_cast<wxWindow*>(d->m_labelSubsample), static_cast<wxWindow*>(d->m_valueResolution),
          static_cast<wxWindow*>(d->m_labelThreshold), static_cast<wxWindow*>(d->m_valueThreshold),
          static_cast<wxWindow*>(d->m_choiceUnit), static_cast<wxWindow*>(d->m_buttonOK),
          static_cast<wxWindow*>(d->m_buttonCancel)}) {
        const int at = children.IndexOf(w);
        EXPECT_GT(at, previous);
        previous = at;
    }
    EXPECT_EQ(d->m_choiceUnit->GetCount(), 0u);
    EXPECT_GE(d->m_labelSubsample->GetSize().GetWidth(), 110);
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    fptest::sendKillFocus(d->m_valueResolution);
    fptest::sendKillFocus(d->m_valueThreshold);
    EXPECT_EQ(d->ids, (std::vector<int>{3602, 3603}));
    d->Destroy();
    fptest::pumpWindows();
}

TEST(TrapWindows, TheEditorChangesATrapsWidthAndEditsItsOutline) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "one.pdf";
    ASSERT_TRUE(trapWinPages(doc, 1));
    TrapWinSetup s(doc);
    TrapPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    fptest::clickButton(host.panel->automaticPage()->m_btnApply);
    ASSERT_TRUE(model->IsCurrentPageTrapped()) << s.list.all();
    const fs::path trapped = dir.path() / "trapped.pdf";
    s.view->saveCopy(trapped);
    // The run's trap: the band where cyan and magenta both print, as wide as the set's width.
    const double setWidth = model->setParams()->WidthX / 25400.0 * 720;
    EXPECT_NEAR(trapWinBothInkBand(trapped, "Cyan", "Magenta", 475), setWidth, 1.0);

    AVPageView view = model->pageView();
    const auto [cx, cy] = trapWinDevice(model, 240, 475);
    host.panel->OnClick(view, cx, cy, 0, 1);
    PnlTrapEdit* page = host.panel->editPage();
    ASSERT_EQ(host.panel->GetSelection(), DlgTrap::kEditPage);
    page->m_radioSingle->SetValue(true);
    wxCommandEvent single(wxEVT_RADIOBUTTON, page->m_radioSingle->GetId());
    single.SetEventObject(page->m_radioSingle);
    page->m_radioSingle->ProcessWindowEvent(single);
    ASSERT_EQ(model->highlightMode, 0);
    ASSERT_TRUE(model->trapEditor() && model->trapEditor()->descr().trap) << s.list.all();

    // A right click is the host's while no outline is edited.
    EXPECT_FALSE(page->OnRightClick(view, cx, cy, 0, 1));
    // The outline: Undo and Redo come into the Edit menu and go again with Cancel.
    ASSERT_TRUE(page->m_btnOutline->IsEnabled());
    fptest::clickButton(page->m_btnOutline);
    EXPECT_TRUE(page->IsOutlineEditing());
    EXPECT_TRUE(trapWinHasEditCommand(ToolEditMenu::kUndo));
    EXPECT_TRUE(trapWinHasEditCommand(ToolEditMenu::kRedo));
    EXPECT_TRUE(page->m_btnCancel->IsEnabled());
    EXPECT_FALSE(page->m_btnDelete->IsEnabled());
    EXPECT_FALSE(PnlTrapEdit::MenuCommandEnabled(page, 1)); // nothing to undo yet
    EXPECT_TRUE(PnlTrapEdit::MenuCommandEnabled(page, 5));  // zoom out
    fptest::clickButton(page->m_btnCancel);
    EXPECT_FALSE(page->IsOutlineEditing());
    EXPECT_FALSE(trapWinHasEditCommand(ToolEditMenu::kUndo));
    // Leaving the page while an outline is edited takes the commands out as well.
    fptest::clickButton(page->m_btnOutline);
    ASSERT_TRUE(page->IsOutlineEditing());
    host.panel->SetSelection(DlgTrap::kAutomaticPage);
    EXPECT_FALSE(model->IsOutlineEditorOpen());
    EXPECT_FALSE(trapWinHasEditCommand(ToolEditMenu::kUndo));
    EXPECT_FALSE(trapWinHasEditCommand(ToolEditMenu::kRedo));

    // Properties: the described trap made 1 mm wide in both directions.
    host.panel->OnClick(view, cx, cy, 0, 1);
    ASSERT_TRUE(page->m_btnDescribe->IsEnabled());
    fptest::clickButton(page->m_btnDescribe);
    ASSERT_TRUE(page->IsPropertyEditing());
    EXPECT_FALSE(page->m_btnOutline->IsEnabled());
    // The direction button turns while editing only.
    const int direction = page->trapDirection();
    fptest::clickButton(page->m_btnDirection);
    EXPECT_NE(page->trapDirection(), direction);
    while (page->trapDirection() != direction)
        fptest::clickButton(page->m_btnDirection);
    page->m_lenWidth->SelectAll();
    fptest::typeInto(page->m_lenWidth, "1");
    fptest::sendKillFocus(page->m_lenWidth);
    EXPECT_EQ(page->m_lenHeight->GetValue(), page->m_lenWidth->GetValue());
    s.list.Clear();
    fptest::clickButton(page->m_btnOK);
    EXPECT_FALSE(page->IsPropertyEditing());
    EXPECT_NE(s.list.all().find(FormatWithInteger(AppText("IDS_NewTrapS").c_str(), 1)),
              std::string::npos)
        << s.list.all();
    // A mitred trap shows its own limit when its properties are edited again.
    host.panel->OnClick(view, cx, cy, 0, 1);
    ASSERT_TRUE(page->m_btnDescribe->IsEnabled());
    fptest::clickButton(page->m_btnDescribe);
    fptest::pickChoice(page->m_choiceJoin, 2);
    page->m_dblLimit->SelectAll();
    fptest::typeInto(page->m_dblLimit, "3");
    fptest::sendKillFocus(page->m_dblLimit);
    fptest::clickButton(page->m_btnOK);
    host.panel->OnClick(view, cx, cy, 0, 1);
    fptest::clickButton(page->m_btnDescribe);
    ASSERT_TRUE(page->IsPropertyEditing());
    EXPECT_EQ(page->m_choiceJoin->GetSelection(), 2);
    EXPECT_EQ(page->m_dblLimit->GetText(), "3.00");
    fptest::clickButton(page->m_btnCancel);
    host.panel->SetSelection(DlgTrap::kAutomaticPage);
    const fs::path wide = dir.path() / "wide.pdf";
    s.view->saveCopy(wide);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", wide.string()}).exitCode, 0);
    EXPECT_NE(trapWinJson(wide), trapWinJson(trapped));
    EXPECT_NEAR(trapWinBothInkBand(wide, "Cyan", "Magenta", 475), 1 / 25.4 * 720, 1.0);
    host.panel->LeavePage();
}

// The editor driven as a user drives it: clicks, a ctrl-click and a rectangle drag played into
// the page view as real events go through the host's routing to the panel. What they select is
// judged from the selection frames in the view's own drawn image and from the model; Delete,
// and Undo and Redo from the host's Edit menu, change the page's contents.
TEST(TrapWindows, TheEditorFollowsClicksAndDragsPlayedIntoThePageView) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path doc = dir.path() / "one.pdf";
    ASSERT_TRUE(trapWinPages(doc, 1));
    TrapWinSetup s(doc);
    AVPageView view = AVDocGetPageView(s.view->view());
    ASSERT_NE(view, nullptr);
    gtk_window_resize(GTK_WINDOW(s.view->view()->window), 800, 900);
    GtkWidget* area = fphost::PageView::from(view).area();
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(view, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.bottom - a.top > 600;
    }));
    TrapPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    ASSERT_EQ(model->pageView(), view);
    fptest::clickButton(host.panel->automaticPage()->m_btnApply);
    ASSERT_TRUE(model->IsCurrentPageTrapped()) << s.list.all();
    auto at = [&](double x, double y) {
        const auto [dx, dy] = trapWinDevice(model, x, y);
        return std::to_string(dx) + " " + std::to_string(dy);
    };
    auto play = [&](const std::string& lines) {
        std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
        std::string error;
        ASSERT_TRUE(fphost::parseScript(lines + "\n", parsed, error)) << error;
        std::vector<fphost::ScriptEvent> events;
        for (auto& [kind, e] : parsed)
            events.push_back(e);
        fphost::playEvents(view, events);
        fptest::pumpWindows();
    };
    // The frames along the row through the squares, and along the row through the text.
    const auto [lx, ly] = trapWinDevice(model, 80, 475);
    const auto [rx, ry] = trapWinDevice(model, 420, 475);
    const auto [tx1, ty] = trapWinDevice(model, 115, 471.5);
    const auto [tx2, ty2] = trapWinDevice(model, 240, 471.5);
    auto squaresRow = [&] { return trapWinRow(view, ly, lx, rx); };
    auto textRow = [&] { return trapWinRow(view, ty, tx1, tx2); };
    // The width of the green run through the device column of page x in the squares' row.
    auto frameAt = [&](double x) {
        const std::vector<uint32_t> row = squaresRow();
        const int at = trapWinDevice(model, x, 475).first - lx;
        auto green = [&](int i) {
            return i >= 0 && i < static_cast<int>(row.size()) && row[size_t(i)] == 0x00FF00u;
        };
        int width = 0;
        for (int i = at - 3; i <= at + 3; ++i)
            width += green(i) ? 1 : 0;
        return width;
    };
    EXPECT_TRUE(trapWinGreenRuns(squaresRow()).empty());

    // A click on the Automatic page opens the editor on the cyan square: its frame is 2 wide,
    // its neighbour's (magenta) 1.
    play("click " + at(150, 450));
    ASSERT_EQ(host.panel->GetSelection(), DlgTrap::kEditPage);
    PnlTrapEdit* page = host.panel->editPage();
    ASSERT_TRUE(model->IsTrapEditorOpen());
    ASSERT_TRUE(model->HasCurrentTrap()) << s.list.all();
    EXPECT_EQ(page->m_lblObjectKind->GetLabel(), "Graphic");
    EXPECT_EQ(frameAt(100), 2);
    EXPECT_EQ(frameAt(400), 1);
    const int cyanNumber = model->GetCurrentTrapNumber();

    // A click on the magenta square describes that one instead.
    play("click " + at(325, 500));
    EXPECT_NE(model->GetCurrentTrapNumber(), cyanNumber);
    EXPECT_EQ(frameAt(100), 1);
    EXPECT_EQ(frameAt(400), 2);

    // A drag round everything selects what Select all selects, and draws the same frames.
    play("drag " + at(60, 360) + " " + at(440, 580) + " 8");
    ASSERT_NE(model->trapEditor(), nullptr);
    EXPECT_TRUE(model->trapEditor()->AllSelected()) << s.list.all();
    model->DescribeSelection(TrapData::Description::Full);
    const int dragged = model->selectionCount;
    const std::vector<uint32_t> draggedRow = squaresRow();
    EXPECT_FALSE(trapWinGreenRuns(draggedRow).empty());
    fptest::clickButton(page->m_btnSelectAll);
    model->DescribeSelection(TrapData::Description::Full);
    EXPECT_EQ(model->selectionCount, dragged);
    EXPECT_EQ(squaresRow(), draggedRow);
    // Inside the union no frame of the text, which is selected with the rest.
    EXPECT_TRUE(trapWinGreenRuns(textRow()).empty());
    // Ctrl takes the magenta square out of the selection: each selected object gets its own
    // frame, the text's two edges among them.
    play("click " + at(300, 500) + " ctrl");
    EXPECT_FALSE(model->trapEditor()->AllSelected());
    EXPECT_EQ(trapWinGreenRuns(textRow()).size(), 2u);
    // A drag over empty paper selects nothing and keeps the description.
    play("click " + at(150, 450));
    const wxString shown = page->m_lblObjectKind->GetLabel();
    play("drag " + at(480, 80) + " " + at(560, 150) + " 4");
    EXPECT_EQ(page->m_lblObjectKind->GetLabel(), shown);

    // Delete the square's traps; Undo and Redo of the host's Edit menu.
    play("click " + at(150, 450));
    page->m_radioAll->SetValue(true);
    wxCommandEvent mode(wxEVT_RADIOBUTTON, page->m_radioAll->GetId());
    mode.SetEventObject(page->m_radioAll);
    page->m_radioAll->ProcessWindowEvent(mode);
    const std::string before = trapWinPageContent(s.view->pd());
    ASSERT_NE(before.find("KRVS_Trap"), std::string::npos);
    ASSERT_TRUE(page->m_btnDelete->IsEnabled()) << s.list.all();
    fptest::clickButton(page->m_btnDelete);
    const std::string deleted = trapWinPageContent(s.view->pd());
    EXPECT_EQ(deleted.find("KRVS_Trap"), std::string::npos);
    ASSERT_TRUE(page->m_btnUndo->IsEnabled());
    fptest::clickButton(page->m_btnUndo);
    const std::string undone = trapWinPageContent(s.view->pd());
    EXPECT_NE(undone.find("KRVS_Trap"), std::string::npos);
    // The undone traps are the editor's again: a click on the square finds them.
    play("click " + at(150, 450));
    EXPECT_TRUE(model->HasCurrentTrap());
    EXPECT_EQ(frameAt(100), 2);

    // Highlighting every trap (in the third highlight colour, cyan, which no ink of the page
    // shows on screen) draws the traps along the edge into the view; unticked, they go.
    model->highlight[9] = 2;
    auto highlighted = [&] {
        AVPageViewDrawNow(view);
        fptest::pumpWindows();
        int n = 0;
        for (double y = 420; y <= 530; y += 10)
            for (uint32_t v :
                 trapWinRow(view, trapWinDevice(model, 0, y).second,
                            trapWinDevice(model, 244, y).first, trapWinDevice(model, 256, y).first))
                n += ((v >> 16) & 0xFF) < 60 && ((v >> 8) & 0xFF) > 200 && (v & 0xFF) > 200;
        return n;
    };
    // The traps are a quarter point wide: four times the size shows them.
    AVPageViewZoomTo(view, AVZoomNoVary, 4 << 16);
    fptest::pumpWindows();
    {
        const auto [ax, ay] = trapWinDevice(model, 240, 535);
        const auto [bx, by] = trapWinDevice(model, 260, 415);
        const AVDevRect edge{ax, ay, bx, by};
        AVPageViewScrollToRect(view, &edge, false, false, 10);
        fptest::pumpWindows();
    }
    EXPECT_EQ(highlighted(), 0);
    ASSERT_TRUE(page->m_chkHighlightAll->IsEnabled());
    trapWinTick(page->m_chkHighlightAll, true);
    EXPECT_GT(highlighted(), 0);
    trapWinTick(page->m_chkHighlightAll, false);
    EXPECT_EQ(highlighted(), 0);
    AVPageViewZoomTo(view, AVZoomNoVary, 1 << 16);
    fptest::pumpWindows();

    // The outline of the trap along the edge: its upper corner dragged up and right, the drag
    // undone and redone from the host's Edit menu, and the outline accepted into the page.
    play("click " + at(240, 475));
    page->m_radioSingle->SetValue(true);
    wxCommandEvent single(wxEVT_RADIOBUTTON, page->m_radioSingle->GetId());
    single.SetEventObject(page->m_radioSingle);
    page->m_radioSingle->ProcessWindowEvent(single);
    ASSERT_TRUE(model->trapEditor() && model->trapEditor()->descr().trap) << s.list.all();
    ASSERT_TRUE(page->m_btnOutline->IsEnabled());
    fptest::clickButton(page->m_btnOutline);
    ASSERT_TRUE(page->IsOutlineEditing());
    EXPECT_FALSE(PnlTrapEdit::MenuCommandEnabled(page, 1));
    const std::string unshaped = trapWinPageContent(s.view->pd());
    // The first press hands the trap's outline to the editor, which shows it; the drag then
    // takes the corner along.
    play("click " + at(250, 550));
    play("drag " + at(250, 550) + " " + at(262, 566) + " 6");
    EXPECT_TRUE(PnlTrapEdit::MenuCommandEnabled(page, 1)) << "the drag is the outline's to undo";
    EXPECT_TRUE(fptest::runEditCommand(ToolEditMenu::kUndo));
    EXPECT_FALSE(PnlTrapEdit::MenuCommandEnabled(page, 1));
    EXPECT_TRUE(fptest::runEditCommand(ToolEditMenu::kRedo));
    ASSERT_TRUE(page->m_btnOK->IsEnabled());
    fptest::clickButton(page->m_btnOK);
    EXPECT_FALSE(page->IsOutlineEditing());
    const std::string reshaped = trapWinPageContent(s.view->pd());
    EXPECT_NE(reshaped, unshaped);
    host.panel->SetSelection(DlgTrap::kAutomaticPage);
    const fs::path saved = dir.path() / "reshaped.pdf";
    s.view->saveCopy(saved);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
    // Above the squares, where the corner went, cyan and magenta now print together.
    EXPECT_GT(trapWinBothInkBand(saved, "Cyan", "Magenta", 556), 0);
    host.panel->LeavePage();
}

// Opened over pages it trapped, the palette page and its editor, opened on each page by a click
// on the trapped square, read the stored traps and leave the document as it was: no unsaved
// mark, and a saved copy holds the trapped file's objects under qpdf --json.
TEST(TrapWindows, OpenedOverItsTrapsTheEditorOnEveryPageChangesNothing) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path input = dir.path() / "two.pdf";
    ASSERT_TRUE(trapWinPages(input, 2));
    const fs::path trapped = dir.path() / "trapped.pdf";
    {
        TrapWinSetup s(input);
        TrapPageHost host(&s.run);
        ASSERT_TRUE(host.panel->EnterPage());
        PnlTrapAuto* automatic = host.panel->automaticPage();
        fptest::pickChoice(automatic->m_choiceRange, 1);
        ASSERT_TRUE(automatic->m_btnApply->IsEnabled());
        fptest::clickButton(automatic->m_btnApply);
        host.panel->LeavePage();
        s.view->saveCopy(trapped);
    }
    const fs::path again = dir.path() / "again.pdf";
    fs::copy_file(trapped, again);
    TrapWinSetup s(again);
    TrapPageHost host(&s.run);
    ASSERT_TRUE(host.panel->EnterPage());
    TrapData* model = host.panel->GetData();
    PDDoc doc = s.view->pd();
    for (int page : {0, 1, 0}) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
        fptest::pumpWindows();
        EXPECT_TRUE(model->IsCurrentPageTrapped()) << s.list.all();
        AVPageView view = model->pageView();
        ASSERT_NE(view, nullptr);
        const auto [cx, cy] = trapWinDevice(model, 150, 450);
        EXPECT_TRUE(host.panel->OnClick(view, cx, cy, 0, 1));
        ASSERT_EQ(host.panel->GetSelection(), DlgTrap::kEditPage);
        EXPECT_TRUE(model->HasCurrentTrap()) << s.list.all();
        fptest::pumpWindows();
        EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    }
    host.panel->LeavePage();
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path walked = dir.path() / "walked.pdf";
    s.view->saveCopy(walked);
    EXPECT_EQ(fptest::sameObjects(trapped, walked), "same\n");
}
