// The imposition editor's menu items executed as the host's menu bar executes them, in the
// in-process host with windows, the plug-in and the editor: "KRVS:NewLayout21" opens a new job
// whose frame the idle procedure shows, saved as a ticket through its tool and closed with its
// close box (no frame left); "KRVS:OpenLayout21" opens that ticket; "KRVS:AssignStdLayout21"
// and "KRVS:AssignLayout21" give the active document one frame however often they run; the
// job's sheets, written by its submit tool and opened in the host, turn into their layout pages
// and back through "KRVS:LayoutPages21"; quitting the host closes every job; a session leaves no
// private folder of the job tickets in the temporary folder, whether its job submits or fails.
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res.h"
#include "impose_editor/job_submit.h"
#include "infra/os_path.h"
#include "jobticket/renderer_params_rec.h"
#include "pdf/cos/acr_util.h"
#include "pdf/doc/pdf_tool.h"
#include "shell/in_process_session.h"
#include "support/test_support.h"
#include "toolui/host_menus.h"
#include "views/view_state.h"

namespace {

namespace fs = std::filesystem;

// Executes the host's menu item as the menu bar does; false when it has no such enabled item.
bool runMenuItem(const char* name) {
    AVMenuItem item = FindMenuItem(nullptr, name, nullptr);
    if (!item)
        return false;
    const bool enabled = AVMenuItemIsEnabled(item);
    if (enabled)
        AVMenuItemExecute(item);
    AVMenuItemRelease(item);
    return enabled;
}

bool menuItemMarked(const char* name) {
    AVMenuItem item = FindMenuItem(nullptr, name, nullptr);
    if (!item)
        return false;
    const bool marked = AVMenuItemIsMarked(item);
    AVMenuItemRelease(item);
    return marked;
}

// The editor's frames the toolkit still has (a destroyed frame leaves the list at idle time).
std::vector<Job*> frames() {
    std::vector<Job*> out;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* job = dynamic_cast<Job*>(w))
            out.push_back(job);
    return out;
}

size_t pendingIdle() {
    size_t n = 0;
    for (auto& p : fphost::Views::instance().idleProcs)
        n += p->removed ? 0 : 1;
    return n;
}

// Runs the host's loop and the toolkit's events until done holds; false after 60 seconds.
bool waitFor(const std::function<bool()>& done) {
    const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }
    return true;
}

// The one shown frame after a menu item: the idle procedure that shows it has run.
Job* shownJob() {
    Job* job = nullptr;
    waitFor([&] {
        const std::vector<Job*> all = frames();
        job = all.size() == 1 && all[0]->IsShown() ? all[0] : nullptr;
        return job && pendingIdle() == 0;
    });
    return job;
}

void tool(Job* job, int id) {
    wxCommandEvent e(wxEVT_TOOL, id);
    e.SetEventObject(job);
    job->ProcessWindowEvent(e);
}

// Submits the job as the submit dialog would with all sheets in one file in out.
void submitInto(Job* job, const fs::path& out) {
    Job::SetSubmitPrompt([&](Job&, SubmitSettings& settings, SubmitChoices& choices) {
        settings.outputFolder = OSPath(out.wstring());
        choices.oneFile = true;
        return true;
    });
    tool(job, Job::kSubmit);
    Job::SetSubmitPrompt({});
}

} // namespace

TEST(ImpositionEditorMenu, ItemsOpenJobsAsTheUserDoesAndClosedJobsLeaveNoFrame) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const fs::path pdf = user / "Leaflet.pdf";
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 40)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string()}).exitCode, 0);
    const fs::path ticket = user / "tickets" / "Saved.jdf";
    const fs::path out = user / "out";
    fs::create_directories(ticket.parent_path());
    fs::create_directories(out);
    // The editor's factory catalogues beside the in-process plug-in, as beside the module.
    const fs::path exe = fs::canonical("/proc/self/exe").parent_path();
    std::error_code ec;
    fs::create_symlink(fptest::binaryDir() / "plug_ins" / "TOXSettings21.xml",
                       exe / "TOXSettings21.xml", ec);

    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf.string(), [&](std::ostream& report, AVDoc doc) {
            report << "doc=" << (doc != nullptr) << "\n";
            if (!doc)
                return;
            int alerts = 0;
            ImpoAlert::SetErrorSink([&](const std::wstring&) { ++alerts; });
            // Close questions: "No".
            ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&,
                                        const std::wstring&, const std::wstring&) { return 2; });
            std::wstring chosen;
            ImpoAlert::SetFileChooser([&](wxWindow*, const std::wstring&, const std::wstring&,
                                          const std::wstring&, std::wstring& path) {
                path = chosen;
                return !chosen.empty();
            });
            JobFactory* factory = JobFactory::Instance();

            // A new layout, saved as a ticket through the tool, closed by its close box.
            report << "new.ran=" << runMenuItem("KRVS:NewLayout21") << "\n";
            Job* job = shownJob();
            report << "new.shown=" << (job != nullptr) << "\n";
            report << "new.jobs=" << factory->GetNumJobs() << "\n";
            if (job) {
                Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
                    path = ticket.wstring();
                    return true;
                });
                tool(job, Job::kSaveAs);
                Job::SetSavePathPrompt({});
                report << "new.saved=" << fs::exists(ticket) << "\n";
                job->Close();
                report << "new.closed=" << waitFor([] { return frames().empty(); })
                       << factory->GetNumJobs() << "\n";
            }

            // The ticket opened again; cancelling the chooser opens nothing.
            chosen.clear();
            runMenuItem("KRVS:OpenLayout21");
            waitFor([] { return pendingIdle() == 0; });
            report << "open.cancelled=" << frames().size() << factory->GetNumJobs() << "\n";
            chosen = ticket.wstring();
            report << "open.ran=" << runMenuItem("KRVS:OpenLayout21") << "\n";
            job = shownJob();
            report << "open.ticket="
                   << (job ? fs::path(job->GetJobRes()->GetJTPath().getPath()).string() : "")
                   << "\n";
            if (job) {
                job->Close();
                report << "open.closed=" << waitFor([] { return frames().empty(); })
                       << factory->GetNumJobs() << "\n";
            }

            // The active document's job: one frame, raised again by both assign items.
            chosen.clear();
            report << "assign.ran=" << runMenuItem("KRVS:AssignStdLayout21") << "\n";
            job = shownJob();
            report << "assign.forDoc=" << (job && factory->FindJobByAVDoc(doc) == job) << "\n";
            runMenuItem("KRVS:AssignStdLayout21");
            runMenuItem("KRVS:AssignLayout21");
            waitFor([] { return pendingIdle() == 0; });
            report << "assign.again=" << frames().size() << factory->GetNumJobs()
                   << (shownJob() == job) << "\n";

            // Its sheets through the submit tool, opened in the host: layout pages and back.
            if (job)
                submitInto(job, out);
            std::vector<fs::path> sheets;
            for (const auto& e : fs::directory_iterator(out))
                sheets.push_back(e.path());
            report << "submit.files=" << sheets.size() << "\n";
            if (sheets.size() == 1) {
                AVDoc sheetDoc = fphost::openDocumentThroughTable(sheets[0].string());
                shelltest::pump();
                PDDoc pd = sheetDoc ? AVDocGetPDDoc(sheetDoc) : nullptr;
                report << "sheets.pages=" << (pd ? PDDocGetNumPages(pd) : -1) << "\n";
                report << "layout.ran=" << runMenuItem("KRVS:LayoutPages21") << "\n";
                shelltest::pump();
                report << "layout.pages=" << (pd ? PDDocGetNumPages(pd) : -1) << "\n";
                report << "layout.marked=" << menuItemMarked("KRVS:LayoutPages21") << "\n";
                report << "back.ran=" << runMenuItem("KRVS:LayoutPages21") << "\n";
                shelltest::pump();
                report << "back.pages=" << (pd ? PDDocGetNumPages(pd) : -1) << "\n";
                report << "back.marked=" << menuItemMarked("KRVS:LayoutPages21") << "\n";
                if (sheetDoc)
                    AVDocClose(sheetDoc, true);
                shelltest::pump();
            }

            // Quitting the host closes every job: no frame stays.
            fphost::requestQuit();
            report << "quit.closed=" << waitFor([] { return frames().empty(); })
                   << factory->GetNumJobs() << "\n";
            report << "alerts=" << alerts << "\n";
            ImpoAlert::SetErrorSink({});
            ImpoAlert::SetChoiceSink({});
            ImpoAlert::SetFileChooser({});
        });
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["running"], "1");
    ASSERT_EQ(r["doc"], "1");
    EXPECT_EQ(r["new.ran"], "1");
    EXPECT_EQ(r["new.shown"], "1");
    EXPECT_EQ(r["new.jobs"], "1");
    EXPECT_EQ(r["new.saved"], "1");
    EXPECT_EQ(r["new.closed"], "10");
    EXPECT_EQ(r["open.cancelled"], "00");
    EXPECT_EQ(r["open.ran"], "1");
    EXPECT_EQ(r["open.ticket"], ticket.string());
    EXPECT_EQ(r["open.closed"], "10");
    EXPECT_EQ(r["assign.ran"], "1");
    EXPECT_EQ(r["assign.forDoc"], "1");
    EXPECT_EQ(r["assign.again"], "111");
    EXPECT_EQ(r["submit.files"], "1");
    // The default fold of four pages: one sheet, front and back, two pages a side.
    EXPECT_EQ(r["sheets.pages"], "2");
    EXPECT_EQ(r["layout.ran"], "1");
    EXPECT_EQ(r["layout.pages"], "4");
    EXPECT_EQ(r["layout.marked"], "1");
    EXPECT_EQ(r["back.ran"], "1");
    EXPECT_EQ(r["back.pages"], "2");
    EXPECT_EQ(r["back.marked"], "0");
    EXPECT_EQ(r["quit.closed"], "10");
    EXPECT_EQ(r["alerts"], "0");
    EXPECT_EQ(r["after.idle"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
}

namespace {

// Four A4 pages numbered P1 to P4 (ReportLab).
const char* const kLeaflet = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 40)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";

} // namespace

// A session's imposition job, submitted or failing, leaves no private folder of the job tickets
// in the temporary folder. The session ends by _exit, as a host that ends without its exit
// handlers: the plug-in's unload removes the folder (the sheets' mark files were left in it).
TEST(ImpositionEditorMenu, ASubmittedOrFailedJobLeavesNoPrivateFolderBehind) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* what;
        bool submits;
    };
    const Case cases[] = {{"submitted", true}, {"failed: no output folder", false}};
    const fs::path exe = fs::canonical("/proc/self/exe").parent_path();
    std::error_code ec;
    fs::create_symlink(fptest::binaryDir() / "plug_ins" / "TOXSettings21.xml",
                       exe / "TOXSettings21.xml", ec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir user;
        const fs::path pdf = user / "Leaflet.pdf";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", kLeaflet, pdf.string()}).exitCode,
                  0);
        const fs::path out = user / (c.submits ? "out" : "missing");
        if (c.submits)
            fs::create_directories(out);
        auto r = shelltest::runInProcessSession(
            user.path().string(), pdf.string(), [&](std::ostream& report, AVDoc doc) {
                if (!doc)
                    return;
                int alerts = 0;
                ImpoAlert::SetErrorSink([&](const std::wstring&) { ++alerts; });
                ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&,
                                            const std::wstring&,
                                            const std::wstring&) { return 2; });
                // A file the job looks for and does not find: the question is cancelled, and
                // counts.
                ImpoAlert::SetMissingFilePrompt(
                    [&](const std::wstring& name, std::wstring&, std::wstring&) {
                        report << "missing=" << fs::path(name).string() << "\n";
                        ++alerts;
                        return 1006;
                    });
                runMenuItem("KRVS:AssignStdLayout21");
                Job* job = shownJob();
                report << "shown=" << (job != nullptr) << "\n";
                report << "asked=" << alerts << "\n";
                if (job)
                    submitInto(job, out);
                report << "sheets=" << (fs::is_directory(out) && !fs::is_empty(out)) << "\n";
                // The folder the job's code made, and the job's files in it.
                const fs::path folder = fs::path(jobTicketPrivateFolder().nativePath());
                report << "folder=" << folder.parent_path().string() << "\n";
                report << "during=" << fs::is_directory(folder) << "\n";
                int files = 0;
                for (const auto& e : fs::directory_iterator(folder, ec))
                    files += e.is_regular_file();
                report << "files=" << (files > 0) << "\n";
                fphost::requestQuit();
                waitFor([] { return frames().empty(); });
                report << "alerts=" << (alerts > 0) << "\n";
                ImpoAlert::SetErrorSink({});
                ImpoAlert::SetChoiceSink({});
                ImpoAlert::SetMissingFilePrompt({});
            });
        ASSERT_EQ(r["exit"], "0");
        EXPECT_EQ(r["shown"], "1");
        EXPECT_EQ(r["asked"], "0") << r["missing"];
        EXPECT_EQ(r["sheets"], c.submits ? "1" : "0");
        EXPECT_EQ(r["alerts"], c.submits ? "0" : "1");
        // The job kept its files in its folder, and the session took the folder with it.
        EXPECT_EQ(r["during"], "1");
        if (c.submits)
            EXPECT_EQ(r["files"], "1");
        EXPECT_FALSE(r["folder"].empty());
        EXPECT_FALSE(fs::exists(r["folder"]));
    }
}

// The host started on a file named relative to its working folder ("fphost booklet.pdf", as
// the user's guide gives it): Assign Standard Layout writes the sheets of that file without
// asking for it (the question once asked for "/booklet.pdf", the host making the file URL
// "file:///booklet.pdf"), and the document's path that the other tools read (the document
// services' host path of the compare, report, versioning, assembly and 3D tools and the
// processing log, the URL and the path the imposition editor takes) names the file, also once
// the working folder has changed.
TEST(ImpositionEditorMenu, ARelativeArgumentNamesTheFileInTheWorkingFolder) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const fs::path work = fs::canonical(user.path()) / "work";
    fs::create_directories(work);
    const std::string booklet = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(419.5276, 595.2756))
for i in range(1, 9):
    c.setFont("Helvetica", 40)
    c.drawCentredString(210, 298, "P%d" % i)
    c.showPage()
c.save()
)";
    ASSERT_EQ(fptest::runProgram(
                  {fptest::python3(), "-c", booklet, (work / "booklet.pdf").string()})
                  .exitCode,
              0);
    const fs::path out = fs::canonical(user.path()) / "out";
    fs::create_directories(out);
    const fs::path exe = fs::canonical("/proc/self/exe").parent_path();
    std::error_code ec;
    fs::create_symlink(fptest::binaryDir() / "plug_ins" / "TOXSettings21.xml",
                       exe / "TOXSettings21.xml", ec);
    const std::string file = (work / "booklet.pdf").string();
    auto r = shelltest::runInProcessSession(
        user.path().string(), "", [&](std::ostream& report, AVDoc) {
            // Opened by its name in the working folder, as the host opens its argument; the
            // session's own files are found from the test's folder, which is given back.
            const fs::path testFolder = fs::current_path();
            fs::current_path(work);
            AVDoc doc = fphost::openDocumentThroughTable("booklet.pdf");
            shelltest::pump();
            fs::current_path(testFolder);
            report << "doc=" << (doc != nullptr) << "\n";
            if (!doc)
                return;
            int asked = 0;
            ImpoAlert::SetMissingFilePrompt([&](const std::wstring& name, std::wstring&,
                                                std::wstring&) {
                report << "asked=" << fs::path(name).string() << "\n";
                ++asked;
                return 1006;
            });
            ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&,
                                        const std::wstring&, const std::wstring&) { return 2; });
            // The paths the tools read, now that the working folder has changed.
            PDDoc pd = AVDocGetPDDoc(doc);
            FilePath hostPath;
            report << "hostPath=" << (getHostDocPath(pd, hostPath) ? hostPath.narrow() : "")
                   << "\n";
            ASPathName name = ASFileAcquirePathName(PDDocGetFile(pd));
            char* url = ASFileSysURLFromPath(ASGetDefaultFileSys(), name);
            report << "url=" << (url ? url : "") << "\n";
            if (url)
                ASfree(url);
            OSPath editorPath;
            ACRUtil::GetOSPathFromASPathName(ASGetDefaultFileSys(), name, editorPath);
            report << "editorPath=" << editorPath.toString() << "\n";
            ASFileSysReleasePath(ASGetDefaultFileSys(), name);

            runMenuItem("KRVS:AssignStdLayout21");
            Job* job = shownJob();
            report << "shown=" << (job != nullptr) << "\n";
            if (job)
                submitInto(job, out);
            report << "asked.count=" << asked << "\n";
            fphost::requestQuit();
            waitFor([] { return frames().empty(); });
            ImpoAlert::SetMissingFilePrompt({});
            ImpoAlert::SetChoiceSink({});
        });
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["doc"], "1");
    EXPECT_EQ(r["hostPath"], file);
    EXPECT_EQ(r["url"], "file://" + file);
    EXPECT_EQ(r["editorPath"], file);
    EXPECT_EQ(r["shown"], "1");
    EXPECT_EQ(r["asked.count"], "0") << r["asked"];
    // The sheets hold the file's eight pages (pdftotext), on sheets of their own size.
    std::vector<fs::path> sheets;
    for (const auto& e : fs::directory_iterator(out))
        sheets.push_back(e.path());
    ASSERT_EQ(sheets.size(), 1u);
    const fptest::RunResult text = fptest::runProgram({"pdftotext", sheets[0].string(), "-"});
    for (int i = 1; i <= 8; ++i)
        EXPECT_NE(text.out.find("P" + std::to_string(i)), std::string::npos) << i;
}
