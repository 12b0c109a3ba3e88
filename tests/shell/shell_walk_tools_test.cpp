// The laptop walk through the dialogs the tool windows open themselves: the barcode editor's
// step and repeat (its context menu over a barcode added there) and its colour dialog, Page
// Assembly's colour and colour strip dialogs, and the imposition editor's submit and view-mode
// dialogs and its question for a file a ticket names that is not there, and the PDF/VT window
// over a document without records. Each is reached as a user reaches it, in the real plug-in
// module under a window manager on a laptop's screen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/host.h"
#include "shell_walk.h"
#include "support/test_support.h"
#include "views/view_state.h"

using namespace shellwalk;
namespace fs = std::filesystem;

namespace {

// The context menu a right click at the control's centre asks for, as the toolkit sends it.
void contextMenuOver(wxWindow* control) {
    const wxSize size = control->GetClientSize();
    wxContextMenuEvent asked(wxEVT_CONTEXT_MENU, control->GetId(),
                             control->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
    asked.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(asked);
}

// A tool of the frame's tool bar clicked, if the bar offers it enabled; whether it did.
bool clickFrameTool(wxWindow* frame, int id) {
    auto* f = dynamic_cast<wxFrame*>(frame);
    wxToolBar* bar = f ? f->GetToolBar() : nullptr;
    if (!bar || !bar->FindById(id) || !bar->GetToolEnabled(id))
        return false;
    wxCommandEvent clicked(wxEVT_TOOL, id);
    clicked.SetEventObject(bar);
    frame->ProcessWindowEvent(clicked);
    return true;
}

// A content document: four A4 pages numbered P1 to P4 (ReportLab); a marks document of one
// sheet-sized page with a cut mark.
constexpr const char* kPages = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 40)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
m = canvas.Canvas(sys.argv[2], pagesize=(1250, 900))
m.line(10, 10, 10, 30)
m.showPage()
m.save()
)";

// A ticket as an order system writes it: two-up perfect-bound work on a 1300 x 950 pt sheet,
// its content RunList naming a file by URL.
std::string misTicket(const std::string& url) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"n0\" Version=\"1.3\" "
           "Status=\"Ready\" JobID=\"H1\" Type=\"Combined\" "
           "Types=\"LayoutPreparation Imposition\">\n<ResourcePool>\n"
           "<LayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
           "PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\" NumberUp=\"2 1\"/>\n"
           "<Media ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Dimension=\"1300 950\"/>\n"
           "<RunList ID=\"r3\" Class=\"Parameter\" Status=\"Available\" Pages=\"0~7\" "
           "LogicalPage=\"0\" NPage=\"8\"><LayoutElement><FileSpec URL=\"" +
           url +
           "\" MimeType=\"application/pdf\"/></LayoutElement></RunList>\n"
           "</ResourcePool>\n<ResourceLinkPool>\n"
           "<LayoutPreparationParamsLink rRef=\"r1\" Usage=\"Input\"/>\n"
           "<MediaLink rRef=\"r2\" Usage=\"Input\"/>\n"
           "<RunListLink rRef=\"r3\" Usage=\"Input\" ProcessUsage=\"Document\"/>\n"
           "</ResourceLinkPool>\n</JDF>\n";
}

// The context menus' items the walk picks, in the host's language.
struct MenuLabels {
    const char* addBarcode;
    const char* stepAndRepeat;
    const char* addColourStrip;
};
MenuLabels labelsIn(const std::string& language) {
    if (language == "DEU")
        return {"Hinzufügen...", "Vervielfältigen...", "Farbkontrollstreifen hinzufügen..."};
    return {"Add...", "Step and repeat...", "Add colour strip..."};
}

// Ids of the windows' own controls and tools (their layouts and tool bars).
constexpr int kBarcodeBarColourButton = 1046;
constexpr int kPageAssemblyColourButton = 1010;
constexpr int kImpositionSubmitTool = 503;
constexpr int kImpositionViewModeTool = 510;

} // namespace

// A walk through the dialogs the tool windows open themselves, on a laptop's screen (1366 x 768
// under a window manager), at 96 and 144 dpi, in English and German, one session each:
// - the barcode editor: a barcode added from the view's context menu, then step and repeat from
//   the same menu over it, and the bar's colour dialog from its colour page;
// - Page Assembly: the colour dialog of its geometry page and the colour strip dialog from the
//   page view's context menu;
// - the imposition editor: the submit dialog of a job over the open document (Assign Standard
//   Layout), the view-mode dialog of a fixed-layout ticket opened through Open Job Ticket, and
//   the question for a file an order system's ticket names that is not there (and whatever
//   follows it once cancelled);
// - the PDF/VT window over a document without records (its controls that build them).
// Each dialog is the plug-in's own (its type is read), lies whole in the work area, settles, is
// drawn to build/window_images/walk_<case>_<dialog>.png and has every control in reach.
TEST(ShellUI, TheToolWindowsOwnDialogsOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir made;
    const fs::path content = made / "Leaflet.pdf", marks = made / "Marks.pdf";
    const fptest::RunResult written = fptest::runProgram(
        {fptest::python3(), "-c", kPages, content.string(), marks.string()});
    ASSERT_EQ(written.exitCode, 0) << written.out;
    // The order system's ticket names a content file that is not there.
    const fs::path gone = made / "Gone Brochure.pdf";
    const fs::path misTicketFile = made / "Order.jdf";
    fptest::writeFile(misTicketFile.string(),
                      misTicket("file://" + made.path().string() + "/Gone%20Brochure.pdf"));
    ASSERT_FALSE(fs::exists(gone));
    // A fixed layout: one sheet, two pages a side, the marks page under each side.
    std::string json = "[{";
    for (int side = 0; side < 2; ++side) {
        json += side ? ",\"Back\":[" : "\"Front\":[";
        for (int k = 0; k < 2; ++k) {
            const int x = k == 0 ? 20 : 625, y = 29;
            json += "{\"ord\":" + std::to_string(2 * side + k) + ",\"ctm\":[1,0,0,1," +
                    std::to_string(x) + "," + std::to_string(y) + "],\"clip\":[" +
                    std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 595) +
                    "," + std::to_string(y + 842) + "]},";
        }
        json += "{\"ord\":0,\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}]";
    }
    json += "}]";
    const fs::path templateTicket = made / "Fixed.jdf";
    const fptest::RunResult ticketWritten = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
         templateTicket.string(), content.string(), "4", marks.string(), "1250", "900", json});
    ASSERT_EQ(ticketWritten.exitCode, 0) << ticketWritten.out;
    // Both tickets are well-formed XML to an outside reader.
    for (const fs::path& t : {misTicketFile, templateTicket}) {
        const fptest::RunResult read = fptest::runProgram({"xmllint", "--noout", t.string()});
        ASSERT_EQ(read.exitCode, 0) << t << ": " << read.out;
    }

    // The dialogs, under their keys, with the plug-in's type each must be.
    const std::vector<std::pair<std::string, std::string>> dialogs = {
        {"barcode-step-and-repeat", "StepAndRepeat"},
        {"barcode-colour", "DlgBkgColor"},
        {"page-assembly-colour", "DlgBkgColor"},
        {"page-assembly-colour-strip", "PADlgColStrip"},
        {"imposition-submit", "DlgSubmit"},
        {"imposition-view-mode", "DlgViewMode"},
        {"imposition-missing-file", "DlgMissingFile"},
        {"pdfvt-without-records", "DlgPDFVT"},
    };
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        const MenuLabels labels = labelsIn(c.language);
        auto body = [&](std::ostream& out, AVDoc doc, const Box& area) {
            const std::string stem = walkImageStem(c);
            std::set<std::string> looked;
            auto look = [&](GtkWidget* w, const std::string& key) {
                looked.insert(key);
                lookAtWalkDialog(out, area, stem, w, key);
            };
            // One dialog from a step: the first window it opens is looked at under key, any
            // that follow under key-then-N.
            auto walkStep = [&](const std::string& key, const std::function<void()>& step) {
                walkStepOpening(out, area, stem, key, step,
                                [&](const std::string& shown) { looked.insert(shown); });
            };
            auto backToDocument = [&] {
                fphost::AVDocBringToFront(doc);
                pump();
            };

            // A dialog from a button of the window's page of type `page`, the page turned to
            // first, as a user picks it.
            auto buttonStep = [&](const std::string& key, wxWindow* top, const char* page,
                                  int id) {
                wxWindow* holder = findOfType(top, page);
                wxWindow* button = holder ? wxWindow::FindWindowById(id, holder) : nullptr;
                out << "control." << key << "=" << (button != nullptr) << "\n";
                if (!button)
                    return;
                showInBooks(top, button);
                pumpUntil([&] { return loopGoesQuiet(); }, 20000);
                out << "enabled." << key << "=" << button->IsEnabled() << "\n";
                walkStep(key, [&] { click(button); });
            };
            // A dialog from an item of the context menu over the window's view of type `view`
            // (none for a menu item that opens no dialog).
            auto menuStep = [&](const std::string& key, wxWindow* top, const char* view,
                                const char* label, bool opens = true) {
                wxWindow* over = findOfType(top, view);
                out << "control." << key << "=" << (over != nullptr) << "\n";
                if (!over)
                    return;
                std::string picked;
                auto pick = [&] {
                    MenuPick item(label);
                    contextMenuOver(over);
                    pumpUntil([&] { return item.outcome() != "no menu" && loopGoesQuiet(); },
                              20000);
                    picked = item.outcome();
                };
                if (opens)
                    walkStep(key, pick);
                else
                    pick();
                out << "menu." << key << "=" << picked << "\n";
            };

            // The barcode editor: a barcode added at the view's centre, step and repeat over
            // it, the bar's colour.
            if (GtkWidget* w = openToolWindow("KRVS:BarcodeMenu21")) {
                wxWindow* top = wxOf(w);
                menuStep("barcode-add", top, "BarcodeView", labels.addBarcode, false);
                menuStep("barcode-step-and-repeat", top, "BarcodeView", labels.stepAndRepeat);
                buttonStep("barcode-colour", top, "DlgColor", kBarcodeBarColourButton);
                closeToolWindow(w);
                backToDocument();
            }

            // Page Assembly: the geometry page's colour, and a colour strip on the page view.
            if (GtkWidget* w = openToolWindow("KRVS:PageAssMenu21")) {
                wxWindow* top = wxOf(w);
                buttonStep("page-assembly-colour", top, "PnlPAGeom", kPageAssemblyColourButton);
                menuStep("page-assembly-colour-strip", top, "PADestView", labels.addColourStrip);
                closeToolWindow(w);
                backToDocument();
            }

            // The imposition editor: the submit dialog of the open document's job.
            if (GtkWidget* w = openToolWindow("KRVS:AssignStdLayout21")) {
                bool clicked = false;
                walkStep("imposition-submit",
                         [&] { clicked = clickFrameTool(wxOf(w), kImpositionSubmitTool); });
                out << "tool.imposition-submit=" << clicked << "\n";
                closeToolWindow(w);
                backToDocument();
            }
            // A fixed layout's ticket, chosen in Open Job Ticket's file chooser: its view mode.
            {
                OpenDialogAnswer answer(templateTicket.string());
                if (GtkWidget* w = openToolWindow("KRVS:OpenLayout21")) {
                    const std::set<GtkWidget*> before = shownToplevels();
                    const bool clicked = clickFrameTool(wxOf(w), kImpositionViewModeTool);
                    out << "tool.imposition-view-mode=" << clicked << "\n";
                    GtkWidget* shown = nullptr;
                    if (clicked)
                        pumpUntil([&] { return (shown = newDialog(before)) != nullptr; }, 20000);
                    if (shown) {
                        look(shown, "imposition-view-mode");
                        gtk_window_close(GTK_WINDOW(shown));
                        pumpUntil([&] { return !shownToplevels().count(shown); }, 20000);
                    }
                    closeToolWindow(w);
                    backToDocument();
                }
            }
            // The PDF/VT window over a document without records: what builds them.
            walkStep("pdfvt-without-records", [&] {
                executeItem("KRVS:PDFVTCtrlMenu21");
                pumpUntil([&] { return looked.count("pdfvt-without-records") > 0; }, 20000);
            });
            backToDocument();
            // The order system's ticket whose content file is gone: the question for it, and
            // what follows once it is cancelled.
            {
                OpenDialogAnswer answer(misTicketFile.string());
                const std::set<GtkWidget*> before = shownToplevels();
                const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
                walkStep("imposition-missing-file", [&] {
                    executeItem("KRVS:OpenLayout21");
                    // The job, if one opens, shows from the host's idle time.
                    pumpUntil([&] { return idleWorkDone(idleBefore) && loopGoesQuiet(); },
                              30000);
                });
                for (GtkWidget* left : shownToplevels())
                    if (!before.count(left))
                        closeToolWindow(left);
                backToDocument();
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area, content));
        for (const char* key : {"barcode-add", "barcode-step-and-repeat", "barcode-colour",
                                "page-assembly-colour", "page-assembly-colour-strip"})
            EXPECT_EQ(r[std::string("control.") + key], "1") << key << ": no such control";
        EXPECT_EQ(r["menu.barcode-add"], "picked");
        EXPECT_EQ(r["menu.barcode-step-and-repeat"], "picked");
        EXPECT_EQ(r["enabled.barcode-colour"], "1");
        EXPECT_EQ(r["enabled.page-assembly-colour"], "1");
        EXPECT_EQ(r["menu.page-assembly-colour-strip"], "picked");
        EXPECT_EQ(r["tool.imposition-submit"], "1");
        EXPECT_EQ(r["tool.imposition-view-mode"], "1");
        // What a dialog opens after it closes is walked as well.
        for (const auto& [key, type] : dialogs)
            expectDialogWalkedWhole(r, key, type);
        std::cout << c.name << ": after the missing file's question, "
                  << r["following.imposition-missing-file"] << " more window(s)" << std::endl;
    }
}
