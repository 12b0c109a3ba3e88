// The laptop walk through the windows a run over data brings: the barcode editor's gauge while
// its replacement writes the records of a CSV file into files, and the spot-colour tool's
// exports of its multicolour analysis over a document whose spot inks a Lab table describes.
// Each is reached as a user reaches it, in the real plug-in module under a window manager on a
// laptop's screen, with a fresh user folder.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "shell_walk.h"
#include "views/view_state.h"
#include "support/test_support.h"

using namespace shellwalk;

namespace {

// Four spot inks side by side (Ghostscript), which the Lab table below names.
constexpr const char* kSpotInks = R"(%!PS
<< /PageSize [595 842] >> setpagedevice
[/Separation /Gold /DeviceCMYK {0 exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}] setcolorspace
1 setcolor 40 600 100 100 rectfill
[/Separation /Silver /DeviceCMYK {0 0 0 4 -1 roll 0.3 mul}] setcolorspace
1 setcolor 160 600 100 100 rectfill
[/Separation /Copper /DeviceCMYK {0 exch dup 0.5 mul exch dup 0.7 mul exch 0.2 mul}] setcolorspace
1 setcolor 280 600 100 100 rectfill
[/Separation /Violet /DeviceCMYK {dup 0.6 mul exch 0.9 mul 0 0}] setcolorspace
1 setcolor 400 600 100 100 rectfill
showpage
)";

// The inks' Lab values as the spot tool saves a table (one far outside the press's gamut).
constexpr const char* kLabTable = R"({"ColorTable": {"Colors": [
  {"Name": "Gold", "Lab": [75, 5, 70]},
  {"Name": "Silver", "Lab": [70, 0, -2]},
  {"Name": "Copper", "Lab": [50, 35, 40]},
  {"Name": "Violet", "Lab": [30, 60, -90]}]}})";

// Three records of names and codes, as a spreadsheet exports them.
constexpr const char* kRecords = "Name;Code\nAnna;400638133393\nBernd;400638133394\n"
                                 "Clara;400638133395\n";

// Ids of the windows' own controls and tools (their layouts and tool bars).
constexpr int kAddTool = 510;
constexpr int kMarkSourceEntry = 1098;
constexpr int kBarcodeContent = 1012;
constexpr int kReplaceApply = 1137;
constexpr int kSpotSetChoice = 3531;
constexpr int kAnalysisProfile = 3540;
constexpr int kAnalysisMeasuringExport = 3545;
constexpr int kAnalysisExport = 3549;
constexpr int kSpotTool = 4;

// The entry under the page of type `page` with the id, its book turned to it; null without.
wxTextCtrl* entryOn(wxWindow* top, const char* page, int id) {
    wxWindow* holder = findOfType(top, page);
    auto* entry =
        holder ? dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, holder)) : nullptr;
    if (entry)
        showInBooks(top, entry);
    return entry;
}

// The choice's item that holds `text`, -1 when none does.
int itemHolding(wxChoice* choice, const std::string& text) {
    for (unsigned i = 0; choice && i < choice->GetCount(); ++i)
        if (choice->GetString(i).utf8_string().find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// The windows a run over data brings, on a laptop's screen (1366 x 768 under a window manager),
// at 96 and 144 dpi, in English and German, one session each with a fresh user folder:
// - the barcode editor: a CSV file typed as its marks' source, a barcode of its "Code" field
//   added, then the replacement page's Apply, whose gauge window is looked at as it shows while
//   the run holds the loop; the files it writes are read by qpdf and pdfinfo;
// - the spot-colour tool: a Lab table of the document's inks chosen as its set, the analysis
//   page over the installed six-colour profile (typed, as a user names it), a colour picked in
//   its grid, then the measuring export and the colour export.
// Each window lies whole in the work area, settles, is drawn to
// build/window_images/walk_<case>_<window>.png and has every control in reach.
TEST(ShellUI, TheWindowsOfARunOverDataOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir made;
    fptest::writeFile((made / "inks.ps").string(), kSpotInks);
    const fs::path inks = made / "Inks.pdf";
    const fptest::RunResult written =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-o", inks.string(), (made / "inks.ps").string()});
    ASSERT_EQ(written.exitCode, 0) << written.out;
    const fs::path records = made / "records.csv";
    fptest::writeFile(records.string(), kRecords);
    const fs::path sixColours =
        fptest::binaryDir() / "plug_ins/profiles/Multicolor/MC6_Ave-PT1_OG_300K98G50.icc";
    ASSERT_TRUE(fs::exists(sixColours)) << sixColours;

    const std::vector<std::string> keys = {"barcode-replace-gauge", "spot-measuring-export",
                                           "spot-colour-export"};
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc doc, const Box& area) {
            const std::string stem = walkImageStem(c);
            auto look = [&](GtkWidget* w, const std::string& key) {
                out << "opened." << key << "=1\n";
                lookAtWalkWindow(out, area, stem, w, key);
            };
            auto quiet = [] { pumpUntil([] { return loopGoesQuiet(); }, 30000); };

            // The barcode editor: the records typed as its source, a barcode of their codes,
            // then the replacement's run.
            if (GtkWidget* w = openFramedToolWindow("KRVS:BarcodeMenu21")) {
                wxWindow* top = wxOf(w);
                wxTextCtrl* source = entryOn(top, "DlgMark", kMarkSourceEntry);
                out << "control.barcode-source=" << (source != nullptr) << "\n";
                if (source) {
                    quiet();
                    typeInto(source, wxString::FromUTF8(records.string()));
                }
                wxTextCtrl* content = entryOn(top, "DlgDynBarCode", kBarcodeContent);
                out << "control.barcode-content=" << (content != nullptr) << "\n";
                if (content) {
                    quiet();
                    typeInto(content, "$[Code]");
                }
                out << "tool.barcode-add=" << clickFrameTool(w, kAddTool) << "\n";
                quiet();
                wxWindow* replace = findOfType(top, "DlgVDPReplace");
                wxWindow* apply =
                    replace ? wxWindow::FindWindowById(kReplaceApply, replace) : nullptr;
                // The gauge shows under the page only while the page is on the screen.
                if (apply) {
                    showInBooks(top, apply);
                    pumpUntil([&] { return replace->IsShownOnScreen() && loopGoesQuiet(); },
                              30000);
                }
                out << "shown.barcode-replace=" << (replace && replace->IsShownOnScreen())
                    << "\n";
                out << "enabled.barcode-replace-gauge=" << (apply && apply->IsEnabled()) << "\n";
                if (apply && apply->IsEnabled()) {
                    WhileTheRunHoldsTheLoop gauge(
                        {"DialogWxGauge"}, [&](GtkWidget* g) { look(g, "barcode-replace-gauge"); });
                    click(apply);
                    quiet();
                }
                // What the run wrote beside the document, read by qpdf and pdfinfo.
                int files = 0, pages = 0, sound = 0;
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(fs::path(doc->path).parent_path(), ec)) {
                    if (e.path().filename().string().rfind("doc_r", 0) != 0)
                        continue;
                    ++files;
                    const fptest::RunResult checked =
                        fptest::runProgram({"qpdf", "--check", e.path().string()});
                    sound += checked.exitCode == 0;
                    const fptest::RunResult info =
                        fptest::runProgram({"pdfinfo", e.path().string()});
                    const size_t at = info.out.find("Pages:");
                    if (at != std::string::npos)
                        pages += std::atoi(info.out.c_str() + at + 6);
                }
                out << "replaced.files=" << files << "\nreplaced.sound=" << sound
                    << "\nreplaced.pages=" << pages << "\n";
                closeFramedToolWindow(w);
                fphost::AVDocBringToFront(doc);
                pump();
            }

            // The spot-colour tool over the Lab table, its analysis over six colours.
            const char* user = std::getenv("KV_STD_USERDATA");
            fs::create_directories(fs::path(user ? user : "") / "SpotSets");
            fptest::writeFile((fs::path(user ? user : "") / "SpotSets" / "Lab inks.json").string(),
                              kLabTable);
            GtkWidget* palette = nullptr;
            int shownTool = -1;
            showPaletteAfter(palette, shownTool, kSpotTool);
            wxWindow* paletteTop = palette ? wxOf(palette) : nullptr;
            wxWindow* inkList = paletteTop ? findOfType(paletteTop, "PnlSpotColor") : nullptr;
            auto* sets = inkList ? dynamic_cast<wxChoice*>(
                                       wxWindow::FindWindowById(kSpotSetChoice, inkList))
                                 : nullptr;
            const int labSet = itemHolding(sets, "Lab inks");
            out << "control.spot-set=" << (labSet >= 0) << "\n";
            if (labSet >= 0) {
                showInBooks(paletteTop, sets);
                quiet();
                choose(sets, labSet);
                quiet();
            }
            wxWindow* analysis = paletteTop ? findOfType(paletteTop, "PnlSpotAnalyze") : nullptr;
            wxTextCtrl* profile =
                paletteTop ? entryOn(paletteTop, "PnlSpotAnalyze", kAnalysisProfile) : nullptr;
            out << "control.spot-profile=" << (profile != nullptr) << "\n";
            if (profile) {
                quiet();
                typeInto(profile, wxString::FromUTF8(sixColours.string()));
                quiet();
                out << "profile.spot-analysis=" << profile->GetValue().utf8_string() << "\n";
            }
            wxGrid* grid = analysis ? firstGrid(analysis) : nullptr;
            out << "rows.spot-analysis=" << (grid ? grid->GetNumberRows() : -1) << "\n";
            if (grid && grid->GetNumberRows() > 0) {
                clickRow(grid, 0, false);
                quiet();
            }
            for (const auto& [key, id] : {std::pair<std::string, int>{"spot-measuring-export",
                                                                       kAnalysisMeasuringExport},
                                          {"spot-colour-export", kAnalysisExport}}) {
                wxWindow* button = analysis ? wxWindow::FindWindowById(id, analysis) : nullptr;
                out << "enabled." << key << "=" << (button && button->IsEnabled()) << "\n";
                if (!button || !button->IsEnabled())
                    continue;
                openLookAndClose([&] { click(button); }, framedOnTheDesktop,
                                 [&](GtkWidget* shown) { look(shown, key); });
                quiet();
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area, inks));
        for (const char* control : {"barcode-source", "barcode-content", "spot-set",
                                    "spot-profile"})
            EXPECT_EQ(r[std::string("control.") + control], "1") << control << ": no such control";
        EXPECT_EQ(r["tool.barcode-add"], "1");
        EXPECT_EQ(r["shown.barcode-replace"], "1");
        // The run wrote each record's page, into files qpdf finds sound.
        EXPECT_NE(r["replaced.files"], "0");
        EXPECT_EQ(r["replaced.sound"], r["replaced.files"]);
        EXPECT_EQ(r["replaced.pages"], "3");
        // The six-colour profile taken, the four inks each a row of the analysis.
        EXPECT_NE(r["profile.spot-analysis"].find("MC6_Ave"), std::string::npos)
            << r["profile.spot-analysis"];
        EXPECT_EQ(r["rows.spot-analysis"], "4");
        for (const std::string& key : keys) {
            EXPECT_EQ(r["enabled." + key], "1") << key << ": its control is disabled";
            EXPECT_NO_FATAL_FAILURE(expectWalkedWhole(r, key));
        }
    }
}
