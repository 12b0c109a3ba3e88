// The laptop walk's report, export, progress and alert dialogs: each reached from its tool
// window as a user reaches it, over documents the test writes, on a 1366 x 768 screen under a
// window manager at 96 and 144 dpi, in English and German.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpcbox.h>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "in_process_session.h"
#include "shell_walk.h"
#include "support/test_support.h"

using namespace shellwalk;

namespace {

// The folder a file chooser shows.
std::string chooserFolder(GtkWidget* w) {
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
    const std::string text = folder ? folder : "";
    g_free(folder);
    return text;
}

// The ICC profiles directly in a folder.
int profilesIn(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    if (!folder.empty())
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string ext = e.path().extension().string();
            n += ext == ".icc" || ext == ".icm" || ext == ".ICC" || ext == ".ICM";
        }
    return n;
}

// The width GTK gave the window's gauge, 0 when it holds none.
int gaugeWidth(GtkWidget* w) {
    wxWindow* top = wxOf(w);
    wxWindow* gauge = top ? wxWindow::FindWindowByName("gauge", top) : nullptr;
    return gauge ? rectInWindow(static_cast<GtkWidget*>(gauge->GetHandle())).width : 0;
}

// Every static text below w, in the order the window made them.
void staticTexts(wxWindow* w, std::vector<wxStaticText*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (auto* text = dynamic_cast<wxStaticText*>(c))
            out.push_back(text);
        staticTexts(c, out);
    }
}

// The last severity choice of a check page (its checks in the order the page made them).
wxBitmapComboBox* lastSeverityChoice(wxWindow* page) {
    wxBitmapComboBox* last = nullptr;
    for (wxWindow* c : page->GetChildren())
        if (auto* choice = dynamic_cast<wxBitmapComboBox*>(c))
            last = choice;
    return last;
}

void chooseSeverity(wxBitmapComboBox* choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent chosen(wxEVT_COMBOBOX, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

// A click on a label, as the toolkit reports its release to the label's handlers.
void clickLabel(wxWindow* label) {
    wxMouseEvent released(wxEVT_LEFT_UP);
    released.SetEventObject(label);
    released.SetId(label->GetId());
    label->GetEventHandler()->ProcessEvent(released);
}

// A help popup closed as a user closes it: a click on its text.
bool closedByAClickOnItsText(GtkWidget* w) {
    wxWindow* tip = wxOf(w);
    std::vector<wxStaticText*> texts;
    if (tip)
        staticTexts(tip, texts);
    if (texts.empty())
        return false;
    clickLabel(texts.front());
    return true;
}

// GTK's own dialog (a file chooser) ended by its Cancel button, as a user ends it.
bool cancelledByItsButton(GtkWidget* w) {
    if (!GTK_IS_DIALOG(w))
        return false;
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
    return true;
}

// Shown on the screen: a popup without a window manager's frame counts once it is mapped.
bool shownOnTheScreen(GtkWidget* w) {
    return w && gtk_widget_get_mapped(w) && gtk_widget_get_window(w) &&
           gdk_window_is_viewable(gtk_widget_get_window(w));
}

} // namespace

// The dialogs of the tool windows' reports and exports and the progress and alert a user meets
// on the way, each reached as a user reaches it: the comparison's report settings over two open
// documents (with the alert a page list it cannot read brings), the 3D preview's export, document
// assembly's papers, and the register sheets' progress while they are written. Each frame lies
// whole in the work area, settles, has every control in reach, and draws itself to
// build/window_images/walk_<case>_<window>.png. The fresh user's profile chooser opens where
// profiles are, and the progress gauge is wider at 144 dpi than at 96, as the text is.
TEST(ShellUI, TheReportExportAndProgressDialogsOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir made;
    // The second document the comparison pairs with the first.
    const fs::path second = made / "second.pdf";
    fptest::writeFile(second.string(), pdfOfSize(2, 595, 842));
    // Two versions of one leaflet.
    const fs::path versionEN = made / "leaflet_EN.pdf";
    fptest::writeFile(versionEN.string(), pdfOfSize(1, 595, 842));
    fptest::writeFile((made / "leaflet_DE.pdf").string(), pdfOfSize(1, 595, 842));
    // The progress dialog's gauge as GTK laid it out at 96 dpi, by language.
    std::map<std::string, int> gaugeAt96;
    const std::vector<std::string> keys = {"compare-report", "compare-report-pages-alert",
                                           "preview-3d-export", "document-assembly-papers",
                                           "register-control-progress"};
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc doc, const Box& area) {
            const std::string stem = walkImageStem(c);
            auto look = [&](GtkWidget* w, const std::string& key) {
                lookAtWalkWindow(out, area, stem, w, key);
                if (GTK_IS_FILE_CHOOSER(w))
                    out << "folder." << key << "=" << chooserFolder(w) << "\n";
            };
            // A dialog a click in the window opens, looked at and then ended as `end` ends it
            // (else cancelled).
            auto dialogOf = [&](const std::string& key, const std::function<bool()>& clickIt,
                                const std::function<bool(GtkWidget*)>& end = {}) {
                bool clicked = false;
                const bool opened =
                    openLookAndClose([&] { clicked = clickIt(); }, framedOnTheDesktop,
                                     [&](GtkWidget* w) { look(w, key); }, end);
                out << "clicked." << key << "=" << clicked << "\n";
                out << "opened." << key << "=" << opened << "\n";
                pumpUntil([] { return loopGoesQuiet(); }, 20000);
            };

            // The comparison pairs the front document with the other open one.
            AVDoc other = fphost::openDocumentThroughTable(second.string());
            pumpUntil([&] { return other && framedOnTheDesktop(other->window); });
            fphost::AVDocBringToFront(doc);
            pump();
            if (GtkWidget* compare = openFramedToolWindow("KRVS:PDFCompareMenu21")) {
                // The report's settings; a page list it cannot read, left, brings the alert.
                dialogOf(
                    "compare-report", [&] { return clickFrameTool(compare, 505); },
                    [&](GtkWidget* shown) {
                        wxWindow* dialog = wxOf(shown);
                        auto* pages =
                            dialog ? dynamic_cast<wxChoice*>(wxWindow::FindWindowById(1407, dialog))
                                   : nullptr;
                        auto* list =
                            dialog
                                ? dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(1408, dialog))
                                : nullptr;
                        if (!pages || !list)
                            return false;
                        choose(pages, 1);
                        const bool alerted = openLookAndClose(
                            [&] { typeInto(list, "7-x"); }, framedOnTheDesktop,
                            [&](GtkWidget* w) { look(w, "compare-report-pages-alert"); });
                        out << "clicked.compare-report-pages-alert=" << list->IsEnabled() << "\n";
                        out << "opened.compare-report-pages-alert=" << alerted << "\n";
                        return false;
                    });
                closeFramedToolWindow(compare);
            }
            fphost::AVDocBringToFront(doc);
            pump();
            if (GtkWidget* preview = openFramedToolWindow("KRVS:PDF3DViewMenu21")) {
                dialogOf("preview-3d-export", [&] { return clickFrameTool(preview, 505); });
                closeFramedToolWindow(preview);
            }
            if (GtkWidget* assembly = openFramedToolWindow("KRVS:DocAssMenu21")) {
                dialogOf("document-assembly-papers", [&] {
                    wxWindow* papers = wxWindow::FindWindowById(1615, wxOf(assembly));
                    if (!papers || !papers->IsEnabled())
                        return false;
                    click(papers);
                    return true;
                });
                closeFramedToolWindow(assembly);
            }
            // Two versions of a leaflet, named as versions are: the versioning window compares
            // them, then its report asks for its settings.
            AVDoc english = fphost::openDocumentThroughTable(versionEN.string());
            pumpUntil([&] { return english && framedOnTheDesktop(english->window); });
            if (GtkWidget* choice = openFramedToolWindow("KRVS:Versioning21")) {
                const std::set<GtkWidget*> withChoice = shownToplevels();
                pressVersionContinue();
                GtkWidget* versioning = nullptr;
                pumpUntil(
                    [&] {
                        versioning = newToolWindow(withChoice);
                        return versioning && wxOf(versioning) && framedOnTheDesktop(versioning);
                    },
                    30000);
                wxWindow* top = versioning ? wxOf(versioning) : nullptr;
                wxWindow* compare = top ? wxWindow::FindWindowById(3716, top) : nullptr;
                out << "versions.compared=" << (compare && compare->IsEnabled()) << "\n";
                if (compare && compare->IsEnabled()) {
                    out << "alerts.versions.compared=" << closingWhatOpens([&] { click(compare); })
                        << "\n";
                    pumpUntil([] { return loopGoesQuiet(); }, 60000);
                }
                dialogOf("versioning-report", [&] {
                    wxWindow* report = top ? wxWindow::FindWindowById(3717, top) : nullptr;
                    if (!report || !report->IsEnabled())
                        return false;
                    click(report);
                    return true;
                });
                closeFramedToolWindow(versioning);
                closeFramedToolWindow(choice);
            }
            fphost::AVDocBringToFront(doc);
            pump();
            // The preflight editor from the report tool's page: a check's help, and the file
            // choosers of its profile and of Save As.
            GtkWidget* palette = nullptr;
            int shownTool = 0;
            showPaletteAfter(palette, shownTool, 0);
            wxWindow* paletteTop = palette ? wxOf(palette) : nullptr;
            wxWindow* edit =
                paletteTop ? pageControl(paletteTop, {"", 0, "PnlRepReport", 2107, 0}) : nullptr;
            out << "clicked.preflight-editor=" << (edit && edit->IsEnabled()) << "\n";
            if (edit)
                openLookAndClose(
                    [&] { click(edit); }, framedOnTheDesktop,
                    [&](GtkWidget* shown) {
                        wxWindow* editor = wxOf(shown);
                        if (!editor)
                            return;
                        pumpUntil([&] { return wholeIn(area, frameOf(shown)) && loopGoesQuiet(); },
                                  20000);
                        wxWindow* pdfx = findOfType(editor, "PnlRepParaPDFX");
                        if (!pdfx)
                            return;
                        showInBooks(editor, pdfx);
                        pumpUntil([] { return loopGoesQuiet(); }, 20000);
                        std::vector<wxStaticText*> labels;
                        staticTexts(pdfx, labels);
                        bool tipped = false;
                        for (wxStaticText* label : labels) {
                            if (tipped)
                                break;
                            tipped = openLookAndClose(
                                [&] { clickLabel(label); }, shownOnTheScreen,
                                [&](GtkWidget* w) { look(w, "preflight-editor-tip"); },
                                closedByAClickOnItsText);
                        }
                        out << "clicked.preflight-editor-tip=" << !labels.empty() << "\n";
                        out << "opened.preflight-editor-tip=" << tipped << "\n";
                        // The output intent's check on (its severity past "ignore") offers
                        // the chooser of the profile it must not name.
                        dialogOf(
                            "preflight-editor-profile-chooser",
                            [&] {
                                wxBitmapComboBox* severity = lastSeverityChoice(pdfx);
                                if (severity && severity->GetCount() > 2)
                                    chooseSeverity(severity, 2);
                                wxWindow* browse = wxWindow::FindWindowById(2147, pdfx);
                                if (!browse || !browse->IsEnabled())
                                    return false;
                                click(browse);
                                return true;
                            },
                            cancelledByItsButton);
                        dialogOf(
                            "preflight-editor-save-as",
                            [&] {
                                wxWindow* saveAs = wxWindow::FindWindowById(2131, editor);
                                if (!saveAs || !saveAs->IsEnabled())
                                    return false;
                                click(saveAs);
                                return true;
                            },
                            cancelledByItsButton);
                    });
            // The register sheets written: their progress looked at while the run waits.
            if (GtkWidget* registers = openFramedToolWindow("KRVS:RegCtrlMenu21")) {
                WhileTheRunHoldsTheLoop progress({"DlgProgress"}, [&](GtkWidget* w) {
                    look(w, "register-control-progress");
                    out << "gauge.register-control-progress=" << gaugeWidth(w) << "\n";
                });
                const bool clicked = clickFrameTool(registers, 505);
                pumpUntil([] { return loopGoesQuiet(); }, 60000);
                out << "clicked.register-control-progress=" << clicked << "\n";
                out << "opened.register-control-progress=" << progress.looked().count("DlgProgress")
                    << "\n";
                closeFramedToolWindow(registers);
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        // The versions compared without an alert: the report has results to write.
        EXPECT_EQ(r["versions.compared"], "1");
        EXPECT_EQ(r["alerts.versions.compared"], "0");
        EXPECT_EQ(r["clicked.preflight-editor"], "1");
        for (const std::string& key : keys) {
            EXPECT_EQ(r["clicked." + key], "1") << key << ": its control is missing or disabled";
            ASSERT_NO_FATAL_FAILURE(expectWalkedWhole(r, key));
        }
        // A fresh user's profile folder is empty: the chooser shows the installed profiles.
        const std::string folder = r["folder.preflight-editor-profile-chooser"];
        EXPECT_GT(profilesIn(folder), 0) << "the profile chooser opened on " << folder;
        // The gauge grows with the text at 144 dpi, as the dialog around it does.
        const int gauge = std::atoi(r["gauge.register-control-progress"].c_str());
        EXPECT_GT(gauge, 0) << r["gauge.register-control-progress"];
        if (c.dpi == 96)
            gaugeAt96[c.language] = gauge;
        else
            EXPECT_GE(gauge * 100, gaugeAt96[c.language] * 130)
                << "the gauge is " << gauge << " px wide, " << gaugeAt96[c.language] << " at 96 dpi";
    }
}
