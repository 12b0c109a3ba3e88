// The optimise tool's palette page in the in-process host (under Xvfb): the window check of the
// page with its document, images and text pages (default size, smallest, large, texts a third
// longer; images under <build>/window_images), the layouts' controls and tab order, the pages'
// controls against the record (the images page's thresholds kept above their targets, its codes
// and the resolution unit), the switch to "User" after an edit, the page-range entries, a set
// file that does not read, Apply on the bound document and Shift-Apply over chosen files against
// the tool data's own run on a copy (qpdf --json with IDs and dates masked, qpdf --check,
// pdfimages -list), Save with its error messages offered again until it writes or is cancelled
// (with Shift over the current set's file), and Remove with its question.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "graphics/document_resampler.h"
#include "settings/optimize_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/support/message_lines.h"
#include "tools/optimise/dlg_optimize.h"
#include "tools/optimise/pnl_opti_doc.h"
#include "tools/optimise/pnl_opti_ima.h"
#include "tools/optimise/pnl_opti_text.h"

namespace fs = std::filesystem;

namespace {

// The English texts of the installation, for the run context's messages.
FPStringTable* optWinEnglish() {
    // The lambda runs once, on the first call, and the table is kept for the rest of the process.
    // Each OptSetup hands the same pointer to its run context, so it must not be deleted between
    // tests.
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        // The texts come from the source tree, so the messages compared in the tests follow this
        // properties file and need no installed program.
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// Two pages (ReportLab); page 1 holds a 600 x 600 RGB image over 200 x 200 points (216 per inch).
const char* const kPages = R"(
from reportlab.lib.utils import ImageReader
from PIL import Image
big = Image.new('RGB', (600, 600))
big.putdata([(x % 256, y % 256, (x * y) % 256) for y in range(600) for x in range(600)])
for i in range(2):
    if i == 0:
        c.drawImage(ImageReader(big), 50, 500, 200, 200)
    c.drawString(100, 100, 'page %d' % (i + 1))
    c.showPage()
)";

// A user-data folder of the test's own over the program's plug-in folder (real texts), with a
// two-page document whose view is current (none with noDocument).
class OptSetup {
public:
    // user_ is declared before own_, so the test's user-data folder is in place when the plug-in
    // folder is read from the environment and passed on to own_. The PDF is made even with
    // noDocument; then only view stays null, and such a test must not use s.view.
    explicit OptSetup(bool noDocument = false) : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        EXPECT_TRUE(settingstest::runReportLab(kPages, file));
        if (!noDocument) {
            view = std::make_unique<settingstest::HostView>(file);
            ToolDocument::Follow(view->view());
        }
        // The context keeps a pointer to the member list, through which the tests read the
        // reports. list is declared above run and therefore outlives it.
        run.reportList = &list;
    }
    // The followed document is cleared before the view goes, otherwise ToolDocument would still
    // refer to a closed view. The settings are written in the body, while user_ and own_ still
    // exist, since members are destroyed only after it.
    ~OptSetup() {
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // Nothing here creates this folder. A test that needs a set file in it before the panel opens
    // makes the folder itself.
    fs::path sets() const { return user_.path() / "OptimizeSets"; }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    // Built from dir, so dir has to stay declared above it. The same order removes the temporary
    // folder after the path and the view that use it.
    fs::path file = dir.path() / "pages.pdf";
    std::unique_ptr<settingstest::HostView> view;
    fptest::MessageLines list;
    ToolRunContext run{optWinEnglish()};
};

// The user types a text into an entry and leaves it.
void typeAndLeave(wxTextCtrl* entry, const char* text) {
    // Selecting everything makes the paste replace the old text instead of adding to it; with an
    // empty text the entry is emptied. The entry is marked dirty as after typing, and the
    // kill-focus event is the point at which the pages take the value over, so it comes last.
    entry->SetFocus();
    entry->SelectAll();
    fptest::pasteInto(entry, text);
    entry->MarkDirty();
    fptest::sendKillFocus(entry);
}

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct PageHost {
    // Builds the dialog around the panel: the sizer belongs to the dialog before the panel gets
    // it, and the tool is entered before Fit, so that the size is taken from the filled page. A
    // test declares its PageHost after its OptSetup; the panel then leaves the document before the
    // view is closed.
    explicit PageHost(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Optimise Document", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgOptimize(run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~PageHost() {
        // A null dialog means that the window was handed to somebody else, and then nothing is
        // left or destroyed here. Otherwise the tool is left first, while its document still
        // exists. Destroy() may only queue the deletion of a top-level window, so the events are
        // pumped to carry it out before the test goes on.
        if (dialog) {
            panel->ShowTool(false);
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    wxDialog* dialog = nullptr;
    DlgOptimize* panel = nullptr;
};

// The user ticks or clears a check box (its value and its command event).
void toggle(wxCheckBox* box, bool on) {
    // SetValue sends no event of its own in wxWidgets, so the page would not notice the change.
    // The event is built by hand and processed at once, which lets the caller check the record on
    // the next line.
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// One expected child window. An id of -1 and an empty label mean that the id or the label is not
// compared.
struct Control {
    const char* cls;
    int id;
    const char* label;
};

// Compares the direct children only, in the order of the child list. That is the order of
// creation, which wxWidgets also uses for tabbing unless it is changed, so a moved constructor
// call in a layout shows up here.
void expectControls(wxWindow* window, const std::vector<Control>& expected) {
    std::vector<wxWindow*> children(window->GetChildren().begin(), window->GetChildren().end());
    // The count must hold before the loop indexes both lists with the same i. A wrong count ends
    // this helper, not the test that called it.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        // The class is looked up by name in the wxWidgets run-time class table. IsKindOf also
        // accepts derived classes, so a number entry passes as "wxTextCtrl".
        EXPECT_TRUE(children[i]->IsKindOf(wxClassInfo::FindClass(expected[i].cls)))
            << children[i]->GetClassInfo()->GetClassName();
        if (expected[i].id != -1)
            EXPECT_EQ(children[i]->GetId(), expected[i].id);
        if (*expected[i].label)
            EXPECT_EQ(children[i]->GetLabel().utf8_string(), expected[i].label);
    }
}

// qpdf's JSON of the file with the trailer's IDs and the dates masked.
std::string maskedObjects(const fs::path& file) {
    // Only the "qpdf" key is asked for, which holds the objects and the trailer. Two files written
    // at different moments can then be compared as text once the parts that change from run to run
    // are masked.
    const fptest::RunResult r =
        fptest::runProgram({"qpdf", "--json", "--json-key=qpdf", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The match runs from the key to the first closing bracket, line breaks included, so both ID
    // strings go at once.
    std::string out = std::regex_replace(r.out, std::regex("\"/ID\": \\[[^\\]]*\\]"), "ID");
    // Fourteen digits after "D:" are the date and time. The rest up to the closing quote goes too,
    // so that a zone offset does not remain.
    return std::regex_replace(out, std::regex("D:[0-9]{14}[^\"]*"), "DATE");
}

// Turns the table of pdfimages into one short line per image, so that a test can compare with a
// fixed text. A row beginning "1 0 image 200 200 rgb 3 8 image" becomes "200x200 image". The word
// "image" at the end is what pdfimages prints for data without an image codec of its own, "jpeg"
// for JPEG data.
std::string imageList(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::string out;
    size_t line = 0;
    for (size_t start = 0; start < r.out.size();) {
        // A last line without a newline gives npos: substr then takes the rest, and start jumps to
        // the end of the text, which ends the loop.
        const size_t end = r.out.find('\n', start);
        const std::string l = r.out.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? r.out.size() : end + 1;
        // The first two lines are the column heads and the rule under them.
        if (++line <= 2 || l.empty())
            continue;
        // The scan widths of 31 leave room for the terminating zero in these buffers.
        char type[32] = {0}, color[32] = {0}, enc[32] = {0};
        int page = 0, num = 0, w = 0, h = 0, comp = 0, bpc = 0;
        // All nine leading columns must be read for the row to count; the columns after them are
        // ignored.
        if (std::sscanf(l.c_str(), "%d %d %31s %d %d %31s %d %d %31s", &page, &num, type, &w, &h,
                        color, &comp, &bpc, enc) == 9)
            out += std::to_string(w) + "x" + std::to_string(h) + " " + enc + "\n";
    }
    return out;
}

} // namespace

TEST(OptimiseWindows, ThePalettePageWithItsDocumentPagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    fptest::WindowCheck check;
    check.name = "dlg_optimize_document";
    // The check gets a function that builds the window instead of a finished window. The builder
    // works with s, so s must stay alive until checkWindow returns.
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            // The host is only a helper for building. With its dialog pointer cleared, its
            // destructor leaves the tool entered and the window intact, and the panel lives on as
            // a child of the dialog.
            auto* host = new PageHost(&s.run);
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr; // the check destroys it
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    // Guards against a check that walked an empty window. The main layout has 14 children and the
    // document page 11, so more than 20 must be met.
    EXPECT_GT(report.controls, 20);
}

TEST(OptimiseWindows, TheLayoutsHoldTheirControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    {
        // The layout is built bare, without DlgOptimize, so the labels are the ones in its own
        // code, not the texts the running palette shows. The ids must stay unique and in this
        // sequence for the checks below.
        RCOptiMain layout(GetAcrobatFrame());
        expectControls(&layout, {
                                    {"wxAuiNotebook", -1, ""},
                                    {"wxStaticText", -1, "Einstellungen?"},
                                    {"wxChoice", 3923, ""},
                                    {"wxChoice", 3924, ""},
                                    {"wxStaticLine", -1, ""},
                                    {"wxStaticText", -1, "from?"},
                                    {"wxTextCtrl", 3925, ""},
                                    {"wxStaticText", -1, "to?"},
                                    {"wxTextCtrl", 3926, ""},
                                    {"wxTextCtrl", 3927, ""},
                                    {"wxChoice", 3928, ""},
                                    {"wxButton", 3929, "Entfernen?"},
                                    {"wxButton", 3930, "Save...?"},
                                    {"wxButton", 3931, "Apply?"},
                                });
        EXPECT_TRUE(layout.m_separator->IsVertical());
        // "choice", "text" and "check" are the default window names of wxWidgets; a layout that
        // passed a name of its own would fail here.
        EXPECT_EQ(layout.m_setChoice->GetName(), "choice");
        EXPECT_EQ(layout.m_fromPage->GetName(), "text");
    }
    {
        RCOptiDoc layout(GetAcrobatFrame());
        expectControls(&layout, {
                                    {"wxCheckBox", 3900, "PDF/X-Output-Intent entfernen?"},
                                    {"wxCheckBox", 3901, "Unsichtbare Objekte entfernen?"},
                                    {"wxCheckBox", 3902, "Alternative Bilder entfernen?"},
                                    {"wxCheckBox", 3903, "Objekte entfernen außerhalb?"},
                                    {"wxChoice", 3904, ""},
                                    {"wxCheckBox", 3905, "Miniaturbilder entfernen?"},
                                    {"wxCheckBox", 3906, "Objekte beschneiden auf?"},
                                    {"wxChoice", 3907, ""},
                                    {"wxCheckBox", 3908, "Private Daten entfernen?"},
                                    {"wxCheckBox", 3909, "PDF-Kommentare entfernen?"},
                                    {"wxCheckBox", 3910, "Sonstige PDF-Kommentare entfernen?"},
                                });
        EXPECT_EQ(layout.m_removeOutputIntentCheck->GetName(), "check");
    }
}

TEST(OptimiseWindows, TheDocumentPageEditsTheRecordAndAnEditSwitchesToUser) {
    // Runs through the life of an edit: "Default" is loaded, the first change moves the selection
    // to "User", later ones stay there, and going back to "Default" restores its values while the
    // edits remain in the "User" file.
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    // params() is null when no document is bound, and the record is dereferenced throughout the
    // test.
    ASSERT_NE(data->params(), nullptr);
    const int defaultSet = data->FindSet("Default");
    const int userSet = data->FindSet("User");
    // The index is compared with the number of sets before it is used, because a name that is not
    // found gives no usable index.
    ASSERT_LT(userSet, static_cast<int>(data->setNames().size()));
    // Right after entering: "Default" current under its text, "User" under "Custom".
    EXPECT_EQ(panel->m_setChoice->GetSelection(), defaultSet);
    EXPECT_EQ(panel->m_setChoice->GetString(static_cast<unsigned>(defaultSet)), "Default");
    // The name of the set stays "User" for FindSet and for the file. Only the text in the choice
    // differs, so a set must be looked up in the data, not by the shown string.
    EXPECT_EQ(panel->m_setChoice->GetString(static_cast<unsigned>(userSet)), "Custom");
    EXPECT_FALSE(panel->m_removeButton->IsEnabled());
    EXPECT_TRUE(panel->m_applyButton->IsEnabled());
    EXPECT_EQ(panel->m_notebook->GetPageText(0), "Document");

    PnlOptiDoc* page = panel->documentPage();
    // A notification while the record equals the set as loaded switches nothing.
    DlgOptimize::OnParaChanged(panel);
    EXPECT_EQ(data->currentSet(), defaultSet);

    // Each check box against its field of the record.
    struct Case {
        wxCheckBox* box;
        // A pointer to member lets one loop read the field of whichever record is current at that
        // moment. A plain pointer to the field could go stale when a set is loaded.
        bool OptimizePara::*field;
    };
    const Case cases[] = {
        {page->m_removeOutputIntentCheck, &OptimizePara::removeOutputIntent},
        {page->m_removeInvisibleCheck, &OptimizePara::removeInvisible},
        {page->m_removeAlternatesCheck, &OptimizePara::removeAlternateImages},
        {page->m_removeOutsideCheck, &OptimizePara::removeOutside},
        {page->m_removeThumbnailsCheck, &OptimizePara::removeThumbnails},
        {page->m_clipCheck, &OptimizePara::clipObjects},
        {page->m_removePrivateCheck, &OptimizePara::removePrivateData},
        {page->m_removeTovanexCommentsCheck, &OptimizePara::removeTovanexComments},
        {page->m_removeThirdPartyCheck, &OptimizePara::removeThirdPartyComments},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->GetId());
        // The box is switched to the opposite of its present value, so the loop needs no knowledge
        // of the defaults, and each pass is a real change.
        const bool was = data->params()->*c.field;
        EXPECT_EQ(c.box->GetValue(), was);
        toggle(c.box, !was);
        EXPECT_EQ(data->params()->*c.field, !was);
        // Only the first pass starts from "Default". From the second on "User" is already current,
        // and the switch could not be seen any more.
        if (first) {
            // The first edit selects "User" without loading its file: the value stays.
            EXPECT_EQ(data->currentSet(), userSet);
            EXPECT_EQ(panel->m_setChoice->GetSelection(), userSet);
            first = false;
        }
    }
    // The box choices follow their switches; switching off keeps the stored box.
    toggle(page->m_removeOutsideCheck, true);
    EXPECT_TRUE(page->m_outBoxChoice->IsEnabled());
    // Two different boxes are picked one after the other, so at least one of the picks changes the
    // stored value, whatever the default is. The 0 is then what must survive when the switch goes
    // off.
    fptest::pickChoice(page->m_outBoxChoice, 4);
    EXPECT_EQ(data->params()->outBox, 4);
    fptest::pickChoice(page->m_outBoxChoice, 0);
    EXPECT_EQ(data->params()->outBox, 0);
    toggle(page->m_removeOutsideCheck, false);
    EXPECT_FALSE(page->m_outBoxChoice->IsEnabled());
    EXPECT_EQ(data->params()->outBox, 0);
    toggle(page->m_clipCheck, true);
    EXPECT_TRUE(page->m_clipBoxChoice->IsEnabled());
    // This value is looked for again at the end of the test, after a round trip through the "User"
    // file.
    fptest::pickChoice(page->m_clipBoxChoice, 3);
    EXPECT_EQ(data->params()->clipBox, 3);
    EXPECT_EQ(data->currentSet(), userSet);

    // Back to "Default": the page shows its values again.
    fptest::pickChoice(panel->m_setChoice, defaultSet);
    EXPECT_EQ(data->currentSet(), defaultSet);
    // A default-constructed record holds the same values as the "Default" set, so no numbers need
    // repeating here.
    const OptimizePara defaults;
    EXPECT_EQ(page->m_removeOutsideCheck->GetValue(), defaults.removeOutside);
    EXPECT_EQ(page->m_clipCheck->GetValue(), defaults.clipObjects);
    EXPECT_EQ(page->m_clipBoxChoice->GetSelection(), defaults.clipBox);
    ASSERT_NE(panel->savedPara(), nullptr);
    // savedPara() is the copy an edit is compared with. It must follow each load, or the next
    // notification would see a difference where nothing was edited.
    EXPECT_TRUE(panel->savedPara()->isEqual(*data->params()));
    // The edits went to the "User" file when "Default" was selected.
    EXPECT_TRUE(data->SelectSet(userSet));
    EXPECT_EQ(data->params()->clipBox, 3);
}

TEST(OptimiseWindows, ThePageRangeEntriesClampAndAnEmptiedEntryKeepsThePage) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    // On the two-page document this gives pages 0 to 1 in the record. The record counts pages from
    // 0, the entries show them from 1.
    fptest::pickChoice(panel->m_rangeChoice, 1); // all pages
    ASSERT_EQ(data->pageRange().first(), 0);
    ASSERT_EQ(data->pageRange().last(), 1);
    struct Case {
        KVUIIntCtrl* entry;
        const char* text;
        int first, last; // 1-based, as shown
    };
    // The rows build on each other. The range starts as 1-2; "2" in the first entry makes it 2-2;
    // "1" in the last entry then lies before the first page and pulls it along to 1-1. The two
    // emptied entries leave 1-1, and the final "2" opens the range to 1-2 again. Changing the
    // order changes the expected numbers.
    const Case cases[] = {
        {panel->m_fromPage, "2", 2, 2},
        {panel->m_toPage, "1", 1, 1},  // before the first: the first page becomes 1
        {panel->m_toPage, "", 1, 1},   // emptied: the stored page stays
        {panel->m_fromPage, "", 1, 1},
        {panel->m_toPage, "2", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.entry->GetId()));
        c.entry->SetFocus();
        c.entry->SelectAll();
        fptest::pasteInto(c.entry, c.text);
        c.entry->MarkDirty();
        fptest::sendKillFocus(c.entry);
        EXPECT_EQ(data->pageRange().first(), c.first - 1);
        EXPECT_EQ(data->pageRange().last(), c.last - 1);
        // Both entries are checked on each row, because an edit in one may move the other, and an
        // emptied entry must show its page again.
        EXPECT_EQ(panel->m_fromPage->GetValue(), c.first);
        EXPECT_EQ(panel->m_toPage->GetValue(), c.last);
    }
}

TEST(OptimiseWindows, AnUnreadableSetLeavesThePagesAsTheyWere) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    fs::create_directories(s.sets());
    // The text breaks off inside the object, so it is no valid JSON. The file is written before
    // the panel opens, so that the panel finds it when it lists the sets; its content matters only
    // when the set is picked.
    fptest::writeFile(s.sets() / "broken", "{\n  \"Optimize\": {,,\n");
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    const int broken = data->FindSet("broken");
    ASSERT_LT(broken, static_cast<int>(data->setNames().size()));
    EXPECT_EQ(panel->m_setChoice->GetString(static_cast<unsigned>(broken)), "broken");
    const bool shown = panel->documentPage()->m_removeInvisibleCheck->GetValue();
    // Cleared so that a line found below comes from picking the set, not from opening the page.
    s.list.lines.clear();
    fptest::pickChoice(panel->m_setChoice, broken);
    // The report must name the file with its full path, which tells the user which set could not
    // be read.
    EXPECT_NE(s.list.all().find((s.sets() / "broken").string()), std::string::npos)
        << s.list.all();
    // A failed load must not put half-read values into the page.
    EXPECT_EQ(panel->documentPage()->m_removeInvisibleCheck->GetValue(), shown);
    // The set is no reserved one: it may be removed.
    EXPECT_TRUE(panel->m_removeButton->IsEnabled());
}

TEST(OptimiseWindows, WithoutADocumentApplyIsOffAndThePageChangesNothing) {
    WINDOWTEST_NEED_HOST();
    // With true there is no view, so the panel is entered without a document and its data has no
    // record.
    OptSetup s(true);
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    EXPECT_FALSE(panel->m_applyButton->IsEnabled());
    PnlOptiDoc* page = panel->documentPage();
    // Called directly, to show that the page can be refreshed without a record. Both box choices
    // are off then, as there is no stored switch to follow.
    page->ShowData();
    EXPECT_FALSE(page->m_outBoxChoice->IsEnabled());
    EXPECT_FALSE(page->m_clipBoxChoice->IsEnabled());
    const int current = panel->GetData()->currentSet();
    // The handler runs as for a user's click, but finds no record to write to. It must return
    // without selecting "User".
    toggle(page->m_clipCheck, true);
    EXPECT_EQ(panel->GetData()->currentSet(), current);
}

// The framework's tool-active question gets the panel's own answer: its tool data is bound.
TEST(OptimiseWindows, ThePanelIsActiveWhileItsToolDataIsBound) {
    WINDOWTEST_NEED_HOST();
    // Both states are run, because an answer that was constantly true or constantly false would
    // pass one of them.
    for (const bool noDocument : {false, true}) {
        SCOPED_TRACE(noDocument ? "no document" : "a document");
        OptSetup s(noDocument);
        PageHost host(&s.run);
        DlgOptimize* panel = host.panel;
        // Entered on a document, the tool data is bound to it; without one it is not.
        EXPECT_EQ(panel->IsToolEngaged(), !noDocument);
        EXPECT_EQ(panel->IsToolActive(), panel->IsToolEngaged());
        // After leaving, the two answers are compared with each other and not with a fixed value.
        // The tool is then entered again, so that the ShowTool(false) in the destructor of
        // PageHost meets an entered tool as usual.
        panel->ShowTool(false);
        EXPECT_EQ(panel->IsToolActive(), panel->IsToolEngaged());
        panel->ShowTool(true);
    }
}

// Compares two ways to the same result: the panel's Apply button on the open document, and a bare
// OptimizeData with the same record on a copy. If the outputs differ, the panel passed on
// something else than the record and range it showed.
TEST(OptimiseWindows, ApplyGivesWhatTheToolDataGivesACopyWithTheSameSet) {
    WINDOWTEST_NEED_HOST();
    // Installed before the run, as the record below asks for resampling.
    installDocumentResampler();
    OptSetup s;
    const fs::path copy = s.dir.path() / "copy.pdf";
    // The copy is taken before the panel touches the document, so both runs start from the same
    // bytes.
    fs::copy_file(s.file, copy);
    // Declared outside the blocks, because it carries the record from the panel's run to the
    // second one after the panel is gone.
    OptimizePara used;
    {
        PageHost host(&s.run);
        DlgOptimize* panel = host.panel;
        OptimizeData* data = panel->GetData();
        PnlOptiDoc* page = panel->documentPage();
        toggle(page->m_removeThumbnailsCheck, true);
        toggle(page->m_removePrivateCheck, true);
        // The images page's values, as that page would set them.
        OptimizePara* p = data->editParams();
        p->colorResample = true;
        // The image has 216 pixels per inch, above the threshold of 100, so it is reduced: 200
        // points at 72 per inch are 200 pixels, which gives the "200x200" expected below.
        p->colorReso = 72;
        p->colorThresh = 100;
        p->colorMode = 3;
        p->colorFilter = 1;
        fptest::pickChoice(panel->m_rangeChoice, 1);
        // Copied just before the click, so that it holds exactly what Apply starts with.
        used = *data->params();
        fptest::clickButton(panel->m_applyButton);
        // The steps begun, then what was done: the last line.
        ASSERT_FALSE(s.list.lines.empty());
        EXPECT_EQ(s.list.lines.back(), "0 2 pages of pages.pdf optimised.") << s.list.all();
        // Saved while the panel is still open; the second block works with a view and data of its
        // own.
        s.view->saveCopy(s.dir.path() / "panel.pdf");
    }
    {
        settingstest::HostView view(copy);
        OptimizeData model;
        ASSERT_TRUE(model.AttachDocument(&s.run, view.view()));
        *model.editParams() = used;
        // The same pages as the panel's choice of all pages, since the document has two. It is
        // written as the user would, counted from 1.
        model.SetPageRangeText("1-2");
        EXPECT_TRUE(model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages));
        view.saveCopy(s.dir.path() / "model.pdf");
        // Detached while its view still exists. The view is declared first and so is also
        // destroyed after the model.
        model.DetachDocument();
    }
    const fs::path panelOut = s.dir.path() / "panel.pdf", modelOut = s.dir.path() / "model.pdf";
    EXPECT_EQ(imageList(panelOut), "200x200 image\n");
    // qpdf ends with 0 only when it found neither errors nor warnings.
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
    const std::string a = maskedObjects(panelOut), b = maskedObjects(modelOut);
    // Two failed conversions would both give an empty text and compare as equal, so the content is
    // checked first.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(OptimiseWindows, ThePalettePageWithItsTextPagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    fptest::WindowCheck check;
    check.name = "dlg_optimize_text";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* host = new PageHost(&s.run);
            // The page is selected before the dialog is handed over, so the check meets the text
            // page in front instead of the document page.
            host->panel->m_notebook->SetSelection(DlgOptimize::kTextPage);
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr;
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST(OptimiseWindows, TheTextLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    // The bare layout again: "MyLabel?" stands where the running page shows a unit such as "mm".
    RCOptiText layout(GetAcrobatFrame());
    expectControls(&layout, {
                                {"wxStaticText", -1, "Text?"},
                                {"wxStaticText", -1, "Text in Grafiken konvertieren?"},
                                {"wxCheckBox", 3917, "Type1 (Postscript)?"},
                                {"wxCheckBox", 3918, "TrueType?"},
                                {"wxCheckBox", 3919, "OpenType?"},
                                {"wxStaticText", -1, "Grafik?"},
                                {"wxCheckBox", 3920, "Grafiken absparen?"},
                                {"wxTextCtrl", -1, ""},
                                {"wxStaticText", -1, "MyLabel?"},
                                {"wxStaticText", -1, "wenn neutrale Dichte ueber?"},
                                {"wxTextCtrl", -1, ""},
                                {"wxCheckBox", 3921, "Kleine Grafiken in Bitmaps wandeln?"},
                                {"wxTextCtrl", -1, ""},
                                {"wxStaticText", -1, "MyLabel?"},
                                {"wxStaticText", -1, "wenn neutrale Dichte ueber?"},
                                {"wxTextCtrl", -1, ""},
                                {"wxStaticText", -1, "Aufloesung?"},
                                {"wxTextCtrl", -1, ""},
                                {"wxChoice", 3922, ""},
                            });
    EXPECT_TRUE(layout.m_resolutionCtrl->HasFlag(wxTE_RIGHT));
    // The layout leaves the choice empty; filling it is the work of the page.
    EXPECT_EQ(layout.m_resolutionUnitChoice->GetCount(), 0u);
}

TEST(OptimiseWindows, TheTextPageShowsAndStoresTheRecordInItsUnits) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    // The length unit belongs to the panel, not to this page. It is picked first because the texts
    // below are written in it.
    fptest::pickChoice(panel->m_unitChoice, 0); // mm
    PnlOptiText* page = panel->textPage();
    page->ShowData();
    // The default set in millimetres.
    EXPECT_EQ(page->m_restrictWidthCtrl->GetText(), "0.035");
    EXPECT_EQ(page->m_toBitmapSizeCtrl->GetText(), "7.056");
    EXPECT_EQ(page->m_restrictDensityCtrl->GetText(), "1.5");
    EXPECT_EQ(page->m_toBitmapDensityCtrl->GetText(), "0.0");
    EXPECT_EQ(page->m_resolutionCtrl->GetText(), "1200");
    EXPECT_EQ(page->m_restrictUnitLabel->GetLabel(), "mm");
    // Off by default: the entries of both groups are disabled, the unit choice is not.
    EXPECT_FALSE(page->m_restrictWidthCtrl->IsEnabled());
    EXPECT_FALSE(page->m_resolutionCtrl->IsEnabled());
    EXPECT_TRUE(page->m_resolutionUnitChoice->IsEnabled());

    const int userSet = data->FindSet("User");
    // The boxes switch their groups on. The first of them also makes the record differ from
    // "Default", which selects "User".
    toggle(page->m_restrictCheck, true);
    toggle(page->m_toBitmapCheck, true);
    EXPECT_EQ(data->currentSet(), userSet);
    EXPECT_TRUE(page->m_restrictWidthCtrl->IsEnabled());
    EXPECT_TRUE(page->m_resolutionCtrl->IsEnabled());
    for (auto [box, field] : {std::pair{page->m_type1Check, &OptimizePara::textType1},
                              std::pair{page->m_trueTypeCheck, &OptimizePara::textTrueType},
                              std::pair{page->m_openTypeCheck, &OptimizePara::textOpenType}}) {
        toggle(box, true);
        EXPECT_TRUE(data->params()->*field);
    }

    // Entries: typed text, unit and the value stored (points, pixels per inch).
    struct Case {
        KVUINumberCtrl* entry;
        int lengthUnit;
        const char* text;
        double OptimizePara::*field;
        double stored;
    };
    // The unit indexes are 0 for millimetres, 2 for points and 3 for inches. One millimetre is 72
    // / 25.4 = 2.83 points, above the upper bound of 1 for the width, so 1 is stored; one inch is
    // stored as 72. A density of 0 is raised to 0.001, and the unreadable "x" keeps the 2.25 of
    // the row before it, so these two rows must stay together.
    const Case cases[] = {
        {page->m_restrictWidthCtrl, 2, "5", &OptimizePara::shrinkWidth, 1},     // clamped
        {page->m_restrictWidthCtrl, 0, "1", &OptimizePara::shrinkWidth, 1},     // 2.83 pt
        {page->m_restrictWidthCtrl, 2, "0.5", &OptimizePara::shrinkWidth, 0.5},
        {page->m_toBitmapSizeCtrl, 2, "1", &OptimizePara::convertSize, 3},      // clamped
        {page->m_toBitmapSizeCtrl, 3, "1", &OptimizePara::convertSize, 72},
        {page->m_restrictDensityCtrl, 2, "0", &OptimizePara::shrinkDensity, 0.001},
        {page->m_toBitmapDensityCtrl, 2, "2.25", &OptimizePara::convertDensity, 2.25},
        {page->m_toBitmapDensityCtrl, 2, "x", &OptimizePara::convertDensity, 2.25}, // kept
        {page->m_resolutionCtrl, 2, "100", &OptimizePara::convertReso, 300},    // built range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The unit is picked before typing, because the text is read in the unit that is current
        // when the entry is left.
        fptest::pickChoice(panel->m_unitChoice, c.lengthUnit);
        c.entry->SetFocus();
        c.entry->SelectAll();
        fptest::pasteInto(c.entry, c.text);
        c.entry->MarkDirty();
        fptest::sendKillFocus(c.entry);
        EXPECT_NEAR(data->params()->*c.field, c.stored, 1e-9);
    }

    // A picked unit changes the range and shows the resolution in it; no switch of the set.
    fptest::pickChoice(panel->m_setChoice, data->FindSet("Default"));
    const int defaultSet = data->currentSet();
    fptest::pickChoice(page->m_resolutionUnitChoice, 1);
    // The resolution unit is a matter of display and no part of the set, so picking it must not
    // look like an edit.
    EXPECT_EQ(data->currentSet(), defaultSet);
    EXPECT_EQ(data->resolutionUnit(), 1);
    EXPECT_EQ(page->m_resolutionCtrl->GetText(), "472.4"); // 1200 / 2.54
    // The bound of 8 per inch follows the unit: 8 / 2.54 is about 3.15 per cm.
    EXPECT_NEAR(page->m_resolutionCtrl->minValue(), 8 / 2.54, 1e-9);
    fptest::pickChoice(page->m_resolutionUnitChoice, 0);
    EXPECT_NEAR(page->m_resolutionCtrl->minValue(), 8, 1e-9);
    // "Default" has this switch off, and its entries are disabled with it, so it is ticked before
    // the resolution is typed.
    toggle(page->m_toBitmapCheck, true);
    page->m_resolutionCtrl->SetFocus();
    page->m_resolutionCtrl->SelectAll();
    // The same text was raised to 300 earlier. Since a unit has been picked the range starts at 8,
    // so 100 is now stored as typed.
    fptest::pasteInto(page->m_resolutionCtrl, "100");
    page->m_resolutionCtrl->MarkDirty();
    fptest::sendKillFocus(page->m_resolutionCtrl);
    EXPECT_NEAR(data->params()->convertReso, 100, 1e-9);
    // A unit set elsewhere (the images page shares it): the range follows when the page shows.
    data->SetResolutionUnit(1);
    page->ShowData();
    EXPECT_EQ(page->m_resolutionUnitChoice->GetSelection(), 1);
    EXPECT_NEAR(page->m_resolutionCtrl->maxValue(), 9999 / 2.54, 1e-9);
    EXPECT_EQ(page->m_resolutionCtrl->GetText(), "39.4");
}

TEST(OptimiseWindows, ThePalettePageWithItsImagesPagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    fptest::WindowCheck check;
    check.name = "dlg_optimize_images";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* host = new PageHost(&s.run);
            // As with the text page, the images page is brought to the front before the window is
            // given away.
            host->panel->m_notebook->SetSelection(DlgOptimize::kImagesPage);
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr;
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST(OptimiseWindows, TheNotebookHoldsDocumentImagesAndTextPagesInThisOrder) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    wxAuiNotebook* book = host.panel->m_notebook;
    // The count is asserted before the pages are fetched by index. The constants of DlgOptimize
    // are the positions in the notebook, so a page inserted in between needs new constants as
    // well.
    ASSERT_EQ(book->GetPageCount(), 3u);
    EXPECT_EQ(book->GetPage(DlgOptimize::kDocumentPage), host.panel->documentPage());
    EXPECT_EQ(book->GetPage(DlgOptimize::kImagesPage), host.panel->imagesPage());
    EXPECT_EQ(book->GetPage(DlgOptimize::kTextPage), host.panel->textPage());
    EXPECT_EQ(book->GetPageText(DlgOptimize::kImagesPage), "Images");
    EXPECT_STREQ(host.panel->imagesPage()->GetHelpId(), "ID_Optimize_Images");
}

TEST(OptimiseWindows, TheImagesLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCOptiImage layout(GetAcrobatFrame());
    std::vector<Control> expected;
    // Each group is given by its heading and the id of its first box; the second box has the next
    // id, for example 3911 and 3912. That way the repeated rows are written once.
    const std::pair<const char*, int> groups[] = {
        {"Farbbilder?", 3911}, {"Graustufenbilder?", 3913}, {"Monochrombilder?", 3915}};
    for (const auto& [heading, id] : groups) {
        expected.push_back({"wxStaticText", -1, heading});
        expected.push_back({"wxCheckBox", id, "Neu berechnen?"});
        expected.push_back({"wxChoice", -1, ""});
        expected.push_back({"wxStaticText", -1, "...herunter auf?"});
        expected.push_back({"wxTextCtrl", -1, ""});
        expected.push_back({"wxStaticText", -1, "...wenn ueber?"});
        expected.push_back({"wxTextCtrl", -1, ""});
        expected.push_back({"wxCheckBox", id + 1, "Komprimieren?"});
        expected.push_back({"wxChoice", -1, ""});
        // The monochrome group has no quality row. The list comes to 11 + 11 + 9 entries and the
        // unit choice, 32 in all.
        if (id != 3915) {
            expected.push_back({"wxStaticText", -1, "Qualität?"});
            expected.push_back({"wxTextCtrl", -1, ""});
        }
    }
    expected.push_back({"wxChoice", -1, ""});
    expectControls(&layout, expected);
    // As in the text layout, the entries are put in by the page, not by the layout.
    for (wxChoice* choice : {layout.m_colourResampleChoice, layout.m_greyCompressionChoice,
                             layout.m_bitmapCompressionChoice, layout.m_unitChoice})
        EXPECT_EQ(choice->GetCount(), 0u);
    EXPECT_TRUE(layout.m_colourTargetCtrl->HasFlag(wxTE_RIGHT));
    EXPECT_EQ(layout.m_colourQualityCtrl->GetName(), "text");
    EXPECT_EQ(layout.m_bitmapCompressCheck->GetName(), "check");
    // expectControls accepts any kind of text entry here, so the real class of the object is asked
    // for separately.
    EXPECT_TRUE(dynamic_cast<KVUIPercentCtrl*>(layout.m_greyQualityCtrl) != nullptr);
    // The unit choice sits at the right end of the last row, spanning its two last columns.
    auto* table = dynamic_cast<wxGridBagSizer*>(
        layout.GetSizer()->GetItem(size_t(0))->GetSizer()->GetItem(size_t(1))->GetSizer());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->IsColGrowable(2));
    wxGBSizerItem* heading = table->FindItem(layout.m_greyLabel);
    ASSERT_NE(heading, nullptr);
    // Grid positions are row and column, counted from 0: the grey heading starts the fourth row
    // and covers the first three columns.
    EXPECT_EQ(heading->GetPos(), wxGBPosition(3, 0));
    EXPECT_EQ(heading->GetSpan(), wxGBSpan(1, 3));
    EXPECT_EQ(table->FindItem(layout.m_bitmapThresholdCtrl)->GetPos(), wxGBPosition(7, 5));
    EXPECT_EQ(table->FindItemAtPosition(wxGBPosition(8, 4))->GetSpan(), wxGBSpan(1, 2));
}

TEST(OptimiseWindows, TheImagesPageKeepsEachThresholdAboveItsTarget) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    PnlOptiIma* page = panel->imagesPage();
    // The unit is fixed to pixels per inch and the page refreshed, because all ranges and texts
    // below are written per inch.
    data->SetResolutionUnit(0);
    page->ShowData();
    // The default set: targets 300, 300, 1200; thresholds within the target to ten times it.
    struct Range {
        KVUIDbleCtrl* entry;
        const char* text;
        double least, most;
    };
    // The target entries go from 8 to 2400. A threshold goes from its target to ten times that:
    // 300 to 3000 for colour and grey. For monochrome ten times 1200 would be 12000, which is cut
    // to the general bound of 10000.
    for (const Range& r : {Range{page->m_colourTargetCtrl, "300", 8, 2400},
                           Range{page->m_colourThresholdCtrl, "450", 300, 3000},
                           Range{page->m_greyThresholdCtrl, "450", 300, 3000},
                           Range{page->m_bitmapTargetCtrl, "1200", 8, 2400},
                           Range{page->m_bitmapThresholdCtrl, "1800", 1200, 10000}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.entry->GetText(), r.text);
        EXPECT_NEAR(r.entry->minValue(), r.least, 1e-9);
        EXPECT_NEAR(r.entry->maxValue(), r.most, 1e-9);
    }
    // Counts the page's notifications and passes them on to the panel.
    struct Told {
        DlgOptimize* panel;
        int count = 0;
    } tell{panel};
    int& told = tell.count;
    // This replaces the notification the page had. Without passing the call on to OnParaChanged
    // the panel would not switch to "User", which is checked after the loop.
    page->SetChangeNotification(
        [](void* t) {
            auto* tell = static_cast<Told*>(t);
            ++tell->count;
            DlgOptimize::OnParaChanged(tell->panel);
        },
        &tell);

    // Typed text, entry, and the record's target and threshold (pixels per inch) afterwards.
    struct Case {
        KVUIDbleCtrl* entry;
        const char* text;
        double OptimizePara::*target;
        double OptimizePara::*threshold;
        double storedTarget, storedThreshold;
    };
    // Each row starts from what the row before left. Colour goes from 300/450 to 600/900, then the
    // threshold to 6000, exactly ten times the target. That makes the ratio 10, so a target of
    // 2000 asks for 20000 and gets 10000. Grey: 5000 is cut to 2400 and the threshold becomes 2400
    // x 1.5 = 3600; a threshold of 100 is raised to the target. Monochrome: 2 is raised to 8, with
    // 12 as threshold, and "x" changes neither.
    const Case cases[] = {
        // The threshold keeps its ratio 1.5 to the target.
        {page->m_colourTargetCtrl, "600", &OptimizePara::colorReso, &OptimizePara::colorThresh,
         600, 900},
        {page->m_colourThresholdCtrl, "6000", &OptimizePara::colorReso,
         &OptimizePara::colorThresh, 600, 6000},
        // Ten times 2000 is beyond the threshold's bound.
        {page->m_colourTargetCtrl, "2000", &OptimizePara::colorReso, &OptimizePara::colorThresh,
         2000, 10000},
        {page->m_greyTargetCtrl, "5000", &OptimizePara::grayReso, &OptimizePara::grayThresh, 2400,
         3600},
        {page->m_greyThresholdCtrl, "100", &OptimizePara::grayReso, &OptimizePara::grayThresh,
         2400, 2400},
        {page->m_bitmapTargetCtrl, "2", &OptimizePara::bitmapReso, &OptimizePara::bitmapThresh, 8,
         12},
        {page->m_bitmapThresholdCtrl, "x", &OptimizePara::bitmapReso,
         &OptimizePara::bitmapThresh, 8, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int before = told;
        typeAndLeave(c.entry, c.text);
        EXPECT_NEAR(data->params()->*c.target, c.storedTarget, 1e-9);
        EXPECT_NEAR(data->params()->*c.threshold, c.storedThreshold, 1e-9);
        // One notification for each entry left, also when a target moves its threshold along and
        // when the text could not be read.
        EXPECT_EQ(told, before + 1);
    }
    EXPECT_EQ(page->m_colourThresholdCtrl->GetText(), "10000");
    EXPECT_EQ(data->currentSet(), data->FindSet("User"));

    // A stored target of 0 (a shared set file) gives no ratio: the threshold stays.
    data->editParams()->colorReso = 0;
    data->editParams()->colorThresh = 500;
    typeAndLeave(page->m_colourTargetCtrl, "100");
    EXPECT_NEAR(data->params()->colorReso, 100, 1e-9);
    EXPECT_NEAR(data->params()->colorThresh, 500, 1e-9);

    // The unit: 300 per inch shows as 118.1 per cm, the ranges follow; nothing is told.
    fptest::pickChoice(panel->m_setChoice, data->FindSet("Default"));
    page->ShowData();
    // Counted from here, because the steps above have already raised the counter.
    told = 0;
    fptest::pickChoice(page->m_unitChoice, 1);
    EXPECT_EQ(data->resolutionUnit(), 1);
    EXPECT_EQ(page->m_colourTargetCtrl->GetText(), "118.1");
    // The bounds 8, 2400 and 10000 per inch divided by 2.54.
    EXPECT_NEAR(page->m_colourTargetCtrl->minValue(), 3.149606299212598, 1e-12);
    EXPECT_NEAR(page->m_colourTargetCtrl->maxValue(), 944.8818897637796, 1e-12);
    EXPECT_NEAR(page->m_bitmapThresholdCtrl->maxValue(), 3937.007874015748, 1e-12);
    // An entry in the unit is stored per inch.
    typeAndLeave(page->m_greyThresholdCtrl, "200");
    // 200 per cm x 2.54 = 508 per inch, between the target of 300 and its tenfold, so nothing is
    // cut.
    EXPECT_NEAR(data->params()->grayThresh, 508, 1e-9);
    // The entry just left was counted; the second change of the unit starts again from zero.
    told = 0;
    fptest::pickChoice(page->m_unitChoice, 0);
    EXPECT_EQ(page->m_colourTargetCtrl->GetText(), "300");
    EXPECT_EQ(told, 0);
    // The text page shares the unit.
    data->SetResolutionUnit(1);
    panel->textPage()->ShowData();
    EXPECT_EQ(panel->textPage()->m_resolutionUnitChoice->GetSelection(), 1);
    data->SetResolutionUnit(0);
}

TEST(OptimiseWindows, TheImagesPageChoicesAndBoxesStoreTheirCodes) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    PnlOptiIma* page = panel->imagesPage();
    page->ShowData();
    const wxArrayString& tips = page->compressionTips();
    // The number is asserted because the table below uses the tips by index up to 4.
    ASSERT_EQ(tips.size(), 5u);
    EXPECT_TRUE(tips[0].empty());
    EXPECT_EQ(page->m_colourResampleChoice->GetCount(), 4u);
    EXPECT_EQ(page->m_bitmapResampleChoice->GetCount(), 1u);
    EXPECT_EQ(page->m_bitmapCompressionChoice->GetString(0), "CCITT fax");
    EXPECT_EQ(page->m_unitChoice->GetString(1), "lcm");

    // A cleared box disables the quality row of its group. With both boxes ticked, the state of
    // the row depends on the picked compression alone.
    toggle(page->m_greyCompressCheck, true);
    toggle(page->m_colourCompressCheck, true);
    // Choice, entry picked, the field and its code, whether the group's quality row is on,
    // and the choice's tip afterwards (an index of the tips, -1: no check).
    struct Case {
        wxChoice* choice;
        int entry;
        int32_t OptimizePara::*field;
        int code;
        KVUIPercentCtrl* quality;
        bool qualityOn;
        int tip;
    };
    // The position in a choice is not the stored code. The resampling entries 0 to 3 stand for the
    // codes 1, 5, 4 and 2, the compression entries 0 to 3 for 5, 0, 2 and 1. The monochrome
    // choices have lists of their own: entry 0 of the compression is code 4 with tip 4, entry 1 is
    // code 1 and shares tip 3 with the colour entry of the same code. A new entry needs its code,
    // its tip and its quality state here.
    const Case cases[] = {
        {page->m_colourResampleChoice, 0, &OptimizePara::colorMode, 1, nullptr, false, -1},
        {page->m_colourResampleChoice, 1, &OptimizePara::colorMode, 5, nullptr, false, -1},
        {page->m_greyResampleChoice, 2, &OptimizePara::grayMode, 4, nullptr, false, -1},
        {page->m_greyResampleChoice, 3, &OptimizePara::grayMode, 2, nullptr, false, -1},
        {page->m_bitmapResampleChoice, 0, &OptimizePara::bitmapMode, 2, nullptr, false, -1},
        {page->m_colourCompressionChoice, 3, &OptimizePara::colorFilter, 1,
         page->m_colourQualityCtrl, false, 3},
        {page->m_colourCompressionChoice, 0, &OptimizePara::colorFilter, 5,
         page->m_colourQualityCtrl, true, 0},
        {page->m_colourCompressionChoice, 1, &OptimizePara::colorFilter, 0,
         page->m_colourQualityCtrl, true, 1},
        {page->m_greyCompressionChoice, 2, &OptimizePara::grayFilter, 2, page->m_greyQualityCtrl,
         true, 2},
        {page->m_greyCompressionChoice, 3, &OptimizePara::grayFilter, 1, page->m_greyQualityCtrl,
         false, 3},
        {page->m_bitmapCompressionChoice, 0, &OptimizePara::bitmapFilter, 4, nullptr, false, 4},
        {page->m_bitmapCompressionChoice, 1, &OptimizePara::bitmapFilter, 1, nullptr, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " " + std::to_string(c.code));
        fptest::pickChoice(c.choice, c.entry);
        EXPECT_EQ(data->params()->*c.field, c.code);
        // Null for the choices that have no influence on a quality row.
        if (c.quality)
            EXPECT_EQ(c.quality->IsEnabled(), c.qualityOn);
        if (c.tip >= 0)
            EXPECT_EQ(c.choice->GetToolTipText(), tips[c.tip]);
    }
    EXPECT_EQ(data->currentSet(), data->FindSet("User"));

    // Each box against its field; a cleared box disables its group's controls.
    struct Box {
        wxCheckBox* box;
        bool OptimizePara::*field;
        wxWindow* follower;
    };
    // One control of each group stands for the rest. The followers are of different kinds, an
    // entry, a label and choices, as a cleared box has to disable all of these.
    for (const Box& b : {Box{page->m_colourResampleCheck, &OptimizePara::colorResample,
                             page->m_colourThresholdCtrl},
                         Box{page->m_colourCompressCheck, &OptimizePara::colorRefilter,
                             page->m_colourCompressionChoice},
                         Box{page->m_greyResampleCheck, &OptimizePara::grayResample,
                             page->m_greyDownToLabel},
                         Box{page->m_greyCompressCheck, &OptimizePara::grayRefilter,
                             page->m_greyCompressionChoice},
                         Box{page->m_bitmapResampleCheck, &OptimizePara::bitmapResample,
                             page->m_bitmapResampleChoice},
                         Box{page->m_bitmapCompressCheck, &OptimizePara::bitmapRefilter,
                             page->m_bitmapCompressionChoice}}) {
        SCOPED_TRACE(b.box->GetId());
        // Cleared first and ticked afterwards, so both directions are run whatever the set holds,
        // and all six boxes are on when the loop ends.
        toggle(b.box, false);
        EXPECT_FALSE(data->params()->*b.field);
        EXPECT_FALSE(b.follower->IsEnabled());
        toggle(b.box, true);
        EXPECT_TRUE(data->params()->*b.field);
    }
    EXPECT_TRUE(page->m_bitmapCompressionChoice->IsEnabled());

    // A quality is stored as a whole number.
    typeAndLeave(page->m_greyQualityCtrl, "85.7");
    EXPECT_EQ(data->params()->grayQuality, 85);
    EXPECT_NEAR(page->m_greyQualityCtrl->GetAbsoluteValue(), 85, 1e-9);
    // Above the range of a percentage, so the upper bound of 100 is stored.
    typeAndLeave(page->m_greyQualityCtrl, "250");
    EXPECT_EQ(data->params()->grayQuality, 100);

    // Codes without an entry of their own: "None" shows the automatic entry with the quality
    // row on, monochrome codes outside the choice keep its selection; the codes stay.
    OptimizePara* p = data->editParams();
    p->colorFilter = 3;
    p->colorRefilter = true;
    p->bitmapMode = 5;
    p->bitmapFilter = 2;
    // Puts the selection on entry 0 in a known way, which also writes that entry's code 4 into the
    // record. The next line therefore sets the code 2 again, so that ShowData meets a code for
    // which the choice has no entry.
    fptest::pickChoice(page->m_bitmapCompressionChoice, 0);
    p->bitmapFilter = 2;
    page->ShowData();
    // Code 3 borrows the entry of code 0 for display. Showing the page must not write that code
    // back, which the last three checks make sure of.
    EXPECT_EQ(page->m_colourCompressionChoice->GetSelection(), 1);
    EXPECT_EQ(page->m_colourCompressionChoice->GetToolTipText(), tips[1]);
    EXPECT_TRUE(page->m_colourQualityCtrl->IsEnabled());
    EXPECT_EQ(page->m_bitmapCompressionChoice->GetSelection(), 0);
    EXPECT_EQ(data->params()->colorFilter, 3);
    EXPECT_EQ(data->params()->bitmapMode, 5);
    EXPECT_EQ(data->params()->bitmapFilter, 2);
}

TEST(OptimiseWindows, WithoutADocumentTheImagesPageShowsNoRecord) {
    WINDOWTEST_NEED_HOST();
    OptSetup s(true);
    PageHost host(&s.run);
    PnlOptiIma* page = host.panel->imagesPage();
    // The point of the test: every step below has to work with a null record.
    ASSERT_EQ(host.panel->GetData()->params(), nullptr);
    page->ShowData();
    EXPECT_FALSE(page->m_colourQualityCtrl->IsEnabled());
    EXPECT_FALSE(page->m_greyQualityLabel->IsEnabled());
    // The ranges are set even without a record; 2400 is the upper bound of a target per inch.
    EXPECT_NEAR(page->m_colourTargetCtrl->maxValue(), 2400, 1e-9);
    // A box, a choice and an entry are used in turn, since each has its own way to the record.
    // None of them may create one.
    toggle(page->m_colourResampleCheck, false);
    fptest::pickChoice(page->m_colourCompressionChoice, 2);
    typeAndLeave(page->m_colourTargetCtrl, "100");
    EXPECT_EQ(host.panel->GetData()->params(), nullptr);
}

TEST(OptimiseWindows, ApplyWithTheImagesPageSetGivesWhatTheToolDataGives) {
    WINDOWTEST_NEED_HOST();
    // As in the other Apply test the resampler is installed first; here the values come in through
    // the controls of the images page instead of editParams().
    installDocumentResampler();
    OptSetup s;
    const fs::path copy = s.dir.path() / "copy.pdf";
    fs::copy_file(s.file, copy);
    OptimizePara used;
    {
        PageHost host(&s.run);
        DlgOptimize* panel = host.panel;
        OptimizeData* data = panel->GetData();
        PnlOptiIma* page = panel->imagesPage();
        panel->m_notebook->SetSelection(DlgOptimize::kImagesPage);
        page->ShowData();
        // The image has 216 pixels per inch: down to 72 (threshold 108), bicubic, JPEG.
        if (!page->m_colourResampleCheck->GetValue())
            toggle(page->m_colourResampleCheck, true);
        if (!page->m_colourCompressCheck->GetValue())
            toggle(page->m_colourCompressCheck, true);
        fptest::pickChoice(page->m_colourResampleChoice, 1);
        // The threshold follows with the ratio 1.5 of the default set: 72 x 1.5 = 108. The image's
        // 216 per inch lie above it, so it is resampled.
        typeAndLeave(page->m_colourTargetCtrl, "72");
        // Entry 2 is stored as code 2. It is one of the entries with a quality, which is typed
        // next.
        fptest::pickChoice(page->m_colourCompressionChoice, 2);
        typeAndLeave(page->m_colourQualityCtrl, "80");
        EXPECT_NEAR(data->params()->colorThresh, 108, 1e-9);
        EXPECT_EQ(data->params()->colorFilter, 2);
        EXPECT_EQ(data->params()->colorQuality, 80);
        fptest::pickChoice(panel->m_rangeChoice, 1);
        used = *data->params();
        fptest::clickButton(panel->m_applyButton);
        s.view->saveCopy(s.dir.path() / "panel.pdf");
    }
    {
        settingstest::HostView view(copy);
        OptimizeData model;
        ASSERT_TRUE(model.AttachDocument(&s.run, view.view()));
        *model.editParams() = used;
        model.SetPageRangeText("1-2");
        EXPECT_TRUE(model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages));
        view.saveCopy(s.dir.path() / "model.pdf");
        model.DetachDocument();
    }
    const fs::path panelOut = s.dir.path() / "panel.pdf", modelOut = s.dir.path() / "model.pdf";
    // 600 pixels x 72 / 216 = 200. "jpeg" shows that the picked compression was applied, and not
    // only the size.
    EXPECT_EQ(imageList(panelOut), "200x200 jpeg\n");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
    EXPECT_EQ(maskedObjects(panelOut), maskedObjects(modelOut));
}

namespace {

// Answers the file dialogs in turn (an empty path cancels) and keeps the messages shown.
struct Answers {
    // Both seams are static and hold a lambda with this object's address. So only one Answers may
    // be alive at a time, and it must not be copied or moved while it is installed.
    Answers() {
        DialogWxFile::SetAnswerSeam([this](wxDialog&) {
            DialogWxFile::Answer a;
            ++asked;
            // An empty entry and a question beyond the end of the list both leave the answer
            // unset, which counts as cancelled. Code that asks again and again therefore comes to
            // an end in a test instead of hanging.
            if (next < files.size() && !files[next].empty()) {
                a.result = wxID_OK;
                a.paths = files[next];
            }
            ++next;
            return a;
        });
        // The text is kept for the test and the same reply is given to each message until reply is
        // changed. Nothing waits for a user.
        KVFPMessageDlg::SetAnswerSeam([this](KVFPMessageDlg& dialog) {
            messages.push_back(dialog.GetMessage().utf8_string());
            return reply;
        });
    }
    // Without this the dialogs of a later step would call into a destroyed object.
    ~Answers() {
        DialogWxFile::SetAnswerSeam(nullptr);
        KVFPMessageDlg::SetAnswerSeam(nullptr);
    }
    std::vector<std::vector<std::wstring>> files;
    size_t next = 0;
    int asked = 0;
    int reply = wxID_OK;
    std::vector<std::string> messages;
};

std::string optWinText(const char* key) {
    // Takes the text by its key from the table OptSetup loaded, so the checks do not depend on the
    // wording.
    return AppText(key);
}

} // namespace

TEST(OptimiseWindows, ShiftApplyOverChosenFilesGivesWhatTheToolDataGivesEachFile) {
    WINDOWTEST_NEED_HOST();
    installDocumentResampler();
    OptSetup s;
    const fs::path chosen = s.dir.path() / "chosen";
    fs::create_directories(chosen);
    const fs::path a = chosen / "a.pdf", b = chosen / "b.pdf", model = s.dir.path() / "m.pdf";
    // Three equal copies: two for the panel and one for the tool data alone.
    for (const fs::path& f : {a, b, model})
        fs::copy_file(s.file, f);
    // The objects before any run. As a and b are copies of this file, it also serves to show that
    // a cancelled dialog left them alone.
    const std::string boundBefore = maskedObjects(s.file);
    OptimizePara used;
    {
        PageHost host(&s.run);
        DlgOptimize* panel = host.panel;
        PnlOptiIma* page = panel->imagesPage();
        page->ShowData();
        if (!page->m_colourResampleCheck->GetValue())
            toggle(page->m_colourResampleCheck, true);
        // The default ratio of 1.5 gives a threshold of 150, below the image's 216 per inch.
        typeAndLeave(page->m_colourTargetCtrl, "100");
        fptest::pickChoice(panel->m_rangeChoice, 1);
        used = *panel->GetData()->params();
        {
            // Cancelled: nothing runs.
            Answers answers;
            // One empty answer cancels the dialog. The block ends before the next Answers is made,
            // because the destructor of this one clears the seams and would switch off the
            // other's.
            answers.files = {{}};
            panel->RunOptimize(RunTarget::ChosenFiles);
            EXPECT_EQ(answers.asked, 1);
        }
        EXPECT_EQ(maskedObjects(a), boundBefore);
        Answers answers;
        // One answer with two paths: the dialog is asked once for all files, not once for each.
        answers.files = {{a.wstring(), b.wstring()}};
        s.list.lines.clear();
        panel->RunOptimize(RunTarget::ChosenFiles);
        EXPECT_EQ(answers.asked, 1);
        // Each file closes with what was done to it and that it was saved.
        EXPECT_EQ(s.list.count("0 2 pages of a.pdf optimised and saved."), 1) << s.list.all();
        EXPECT_EQ(s.list.count("0 2 pages of b.pdf optimised and saved."), 1) << s.list.all();
        // The bound document is not the chosen files'.
        s.view->saveCopy(s.dir.path() / "bound.pdf");
    }
    {
        // The tool data alone, bound to a document of its own, over the same kind of file.
        const fs::path other = s.dir.path() / "other.pdf";
        // RunFiles is called on data bound to some document. That one is a separate copy, so that
        // m.pdf is changed only as a chosen file.
        fs::copy_file(s.file, other);
        settingstest::HostView view(other);
        OptimizeData data;
        ASSERT_TRUE(data.AttachDocument(&s.run, view.view()));
        *data.editParams() = used;
        data.SetPageRangeText("1-2");
        // The result is read from m.pdf itself afterwards; no saveCopy is needed, because the run
        // writes the file.
        data.RunFiles({model.string()}, FileRange::AllPages);
        data.DetachDocument();
    }
    // 600 pixels over 200 points: 216 per inch, down to 100.
    for (const fs::path& f : {a, b}) {
        SCOPED_TRACE(f.string());
        // 600 x 100 / 216 = 277.8, rounded to 278.
        EXPECT_EQ(imageList(f), "278x278 image\n");
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", f.string()}).exitCode, 0);
    }
    EXPECT_EQ(maskedObjects(a), maskedObjects(model));
    EXPECT_EQ(imageList(s.dir.path() / "bound.pdf"), "600x600 image\n");
}

TEST(OptimiseWindows, SaveOffersTheDialogAgainAfterEachErrorUntilItWritesOrIsCancelled) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    const fs::path sets = s.sets();
    const fs::path elsewhere = s.dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // A folder where the set's file would go: the write cannot replace it.
    fs::create_directories(sets / "Blocked" / "inside");
    // A value to recognise the record by, when it is read back from the file at the end.
    data->editParams()->colorQuality = 42;
    {
        Answers answers;
        // One answer for each way out of the loop's body: a folder other than that of the sets,
        // two reserved names in another case than "User" and "Default", a file that cannot be
        // written, and a good name. Hence five dialogs but only four messages.
        answers.files = {{(elsewhere / "Mine").wstring()},
                         {(sets / "user").wstring()},
                         {(sets / "DEFAULT").wstring()},
                         {(sets / "Blocked").wstring()},
                         {(sets / "Mine").wstring()}};
        panel->SaveSet(DlgOptimize::SetSave::AsNamed);
        EXPECT_EQ(answers.asked, 5);
        ASSERT_EQ(answers.messages.size(), 4u);
        EXPECT_EQ(answers.messages[0], optWinText("IDS_PARA_WrongDir"));
        EXPECT_EQ(answers.messages[1], optWinText("IDS_GEOReservedName"));
        EXPECT_EQ(answers.messages[2], optWinText("IDS_GEOReservedName"));
        EXPECT_EQ(answers.messages[3], "The file could not be written: Blocked");
    }
    // The refused places must be untouched: no file elsewhere, and the folder in the way still
    // with its content.
    EXPECT_FALSE(fs::exists(elsewhere / "Mine"));
    EXPECT_TRUE(fs::is_directory(sets / "Blocked" / "inside"));
    ASSERT_TRUE(fs::exists(sets / "Mine"));
    // The saved set becomes the current one, in the data and in the choice.
    EXPECT_EQ(data->GetCurrentSetName(), "Mine");
    EXPECT_EQ(panel->m_setChoice->GetStringSelection(), "Mine");
    // The state of the buttons is brought up to date by UpdateControls, which the test calls
    // itself before it looks.
    panel->UpdateControls(ControlsUpdate::Full);
    EXPECT_TRUE(panel->m_removeButton->IsEnabled());
    ASSERT_NE(panel->savedPara(), nullptr);
    // The record as written is now the one an edit is compared with.
    EXPECT_EQ(panel->savedPara()->colorQuality, 42);
    OptimizePara read;
    // Read with a record of its own straight from the disk, so the check does not depend on what
    // the panel remembers.
    EXPECT_TRUE(read.readFile(FilePath((sets / "Mine").string().c_str())));
    EXPECT_EQ(read.colorQuality, 42);

    // Cancelled at once: nothing is written, no message.
    {
        Answers answers;
        answers.files = {{}};
        panel->SaveSet(DlgOptimize::SetSave::AsNamed);
        EXPECT_EQ(answers.asked, 1);
        EXPECT_TRUE(answers.messages.empty());
    }
}

TEST(OptimiseWindows, ShiftSaveWritesTheUsersOwnSetWithoutADialog) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    const fs::path sets = s.sets();
    {
        // A reserved set is current: Shift shows the dialog all the same.
        Answers answers;
        // Right after entering, "Default" is current, and a reserved set is not written over.
        // After this answer "Mine" is current, which the second half of the test needs.
        answers.files = {{(sets / "Mine").wstring()}};
        panel->SaveSet(DlgOptimize::SetSave::OverCurrent);
        EXPECT_EQ(answers.asked, 1);
    }
    ASSERT_EQ(data->GetCurrentSetName(), "Mine");
    // Written into the record without a notification, so "Mine" stays the current set.
    data->editParams()->grayQuality = 33;
    {
        Answers answers;
        // No answers are listed; a dialog that came up all the same would be cancelled and
        // counted.
        panel->SaveSet(DlgOptimize::SetSave::OverCurrent);
        EXPECT_EQ(answers.asked, 0);
        EXPECT_TRUE(answers.messages.empty());
    }
    OptimizePara read;
    ASSERT_TRUE(read.readFile(FilePath((sets / "Mine").string().c_str())));
    EXPECT_EQ(read.grayQuality, 33);
    // The file cannot be replaced: one message, then the dialog (cancelled here), never a loop.
    fs::remove(sets / "Mine");
    fs::create_directories(sets / "Mine" / "inside");
    data->editParams()->grayQuality = 34;
    {
        Answers answers;
        answers.files = {{}};
        panel->SaveSet(DlgOptimize::SetSave::OverCurrent);
        EXPECT_EQ(answers.asked, 1);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0], "The file could not be written: Mine");
    }
    EXPECT_TRUE(fs::is_directory(sets / "Mine" / "inside"));
}

TEST(OptimiseWindows, RemoveAsksAndDeletesTheSetFileWhileReservedSetsStay) {
    WINDOWTEST_NEED_HOST();
    OptSetup s;
    fs::create_directories(s.sets());
    OptimizePara mine;
    mine.colorQuality = 55;
    // Written before the panel opens, so that the set is in its list from the start.
    ASSERT_TRUE(mine.writeFile(FilePath((s.sets() / "Mine").string().c_str())));
    PageHost host(&s.run);
    DlgOptimize* panel = host.panel;
    OptimizeData* data = panel->GetData();
    // Reserved: the button is off and a call removes nothing.
    EXPECT_FALSE(panel->m_removeButton->IsEnabled());
    {
        // Installed although no question is expected: if one came, it would be recorded and not
        // wait for a user.
        Answers answers;
        panel->RemoveSet();
        EXPECT_TRUE(answers.messages.empty());
    }
    EXPECT_TRUE(fs::exists(s.sets() / "Default"));
    const int at = data->FindSet("Mine");
    ASSERT_LT(at, static_cast<int>(data->setNames().size()));
    fptest::pickChoice(panel->m_setChoice, at);
    // 55 on the images page shows that picking the set loaded its file and refreshed a page that
    // is not in front.
    EXPECT_NEAR(panel->imagesPage()->m_colourQualityCtrl->GetAbsoluteValue(), 55, 1e-9);
    EXPECT_TRUE(panel->m_removeButton->IsEnabled());
    // Taken before the questions, to see that "No" leaves the list as it is and "Yes" shortens it
    // by one.
    const unsigned items = panel->m_setChoice->GetCount();
    {
        // No: the set stays.
        Answers answers;
        // The button is clicked here instead of calling RemoveSet, so the way from the button to
        // the question is covered too.
        answers.reply = wxID_NO;
        fptest::clickButton(panel->m_removeButton);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0], "Delete the parameter set \"Mine\"?");
    }
    EXPECT_TRUE(fs::exists(s.sets() / "Mine"));
    EXPECT_EQ(panel->m_setChoice->GetCount(), items);
    {
        Answers answers;
        answers.reply = wxID_YES;
        fptest::clickButton(panel->m_removeButton);
        EXPECT_EQ(answers.messages.size(), 1u);
    }
    EXPECT_FALSE(fs::exists(s.sets() / "Mine"));
    EXPECT_EQ(panel->m_setChoice->GetCount(), items - 1);
    EXPECT_EQ(panel->m_setChoice->FindString("Mine"), wxNOT_FOUND);
    // Deleting a set moves the indexes behind it. The choice and the data must agree on the new
    // index, or the next pick would load another set than the one shown.
    EXPECT_EQ(panel->m_setChoice->GetSelection(), data->currentSet());
    // The neighbouring set is loaded and shown, and it is what an edit is compared with.
    ASSERT_NE(panel->savedPara(), nullptr);
    EXPECT_TRUE(panel->savedPara()->isEqual(*data->params()));
    // Compared with the record and not with a number, because which neighbour is loaded depends on
    // the order of the sets.
    EXPECT_NEAR(panel->imagesPage()->m_colourQualityCtrl->GetAbsoluteValue(),
                data->params()->colorQuality, 1e-9);
}
