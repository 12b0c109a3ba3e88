// Jobs opened in the in-process host with windows over files that arrive broken: a ".prd" file
// without a job id, one naming a ticket that is not there, a ticket that is not XML or is cut
// short, a ticket over a content file the host cannot open, one cut short or one moved away, and
// a ticket whose PDF mark file is gone; a job whose file is gone writes no sheet. The dialogs are
// the real ones (the host's alert note, the editor's message box and its missing-file question),
// each answered by script once it is on the screen; each case shows its one text, then the
// frame shows the job or no frame is left, and no file is changed.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/tool_factories.h"
#include "impose_editor/dlg_missing_file.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "infra/dbg_client.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"
#include "views/view_state.h"

namespace {

namespace fs = std::filesystem;

// Plays the user at the dialogs a job's opening shows: the host's alert notes, the editor's
// message boxes and its missing-file question. Each is answered once it is on the screen, from
// inside its own modal loop (OK, OK, Cancel), and what it said is kept in the order shown.
class AlertScript : public wxEventFilter {
public:
    AlertScript() { wxEvtHandler::AddFilter(this); }
    ~AlertScript() override {
        wxEvtHandler::RemoveFilter(this);
        fphost::Views::instance().alertAnswers.clear();
    }
    AlertScript(const AlertScript&) = delete;
    AlertScript& operator=(const AlertScript&) = delete;

    // The host's next alert note is answered OK.
    void answerHostNote() {
        fphost::whenAlertShown([this] {
            said.push_back("host: " + fphost::openAlertText());
            EXPECT_TRUE(fphost::answerOpenAlert());
        });
    }

    int FilterEvent(wxEvent& event) override {
        // Only a modal dialog waits for an answer (a progress dialog runs beside the work).
        if (event.GetEventType() == wxEVT_INIT_DIALOG)
            if (auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog);
                dialog && dialog->IsModal())
                answerWhenShown(dialog);
        return Event_Skip;
    }

    std::vector<std::string> said;

private:
    void answerWhenShown(wxDialog* dialog) {
        wxTheApp->CallAfter([this, dialog] {
            if (!wxTopLevelWindows.Find(dialog) || !dialog->IsModal())
                return;
            if (!dialog->IsShownOnScreen()) {
                answerWhenShown(dialog);
                return;
            }
            if (auto* alert = dynamic_cast<QVXDlgAlert*>(dialog)) {
                said.push_back("editor: " + DBG::toNarrow(alert->message));
                fptest::clickButton(alert->firstButton);
            } else if (auto* missing = dynamic_cast<DlgMissingFile*>(dialog)) {
                said.push_back("missing: " + missing->m_pathField->GetValue().utf8_string());
                fptest::clickButton(missing->m_cancelButton);
            } else {
                said.push_back("other: " + dialog->GetTitle().utf8_string());
                dialog->EndModal(wxID_CANCEL);
            }
        });
    }
};

class JobAlerts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
    }
    void TearDown() override {
        JobFactory::Exit();
        Settings::Exit();
        fptest::pumpWindows();
    }

    // Numbered pages, their streams compressed by qpdf, damaged as kind says ("" leaves them).
    fs::path pages(const std::string& name, const std::string& damage) {
        const fs::path plain = dir_.path() / (name + "-plain.pdf"),
                       packed = dir_.path() / (name + "-packed.pdf"),
                       pdf = dir_.path() / (name + ".pdf");
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 9):
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
        EXPECT_EQ(fptest::runProgram({fptest::python3(), "-c", script, plain.string()}).exitCode,
                  0);
        EXPECT_EQ(
            fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                plain.string(), damage.empty() ? pdf.string() : packed.string()})
                .exitCode,
            0);
        if (!damage.empty())
            EXPECT_EQ(fptest::runProgram({fptest::python3(), support("damage_pdf.py"), damage,
                                          packed.string(), pdf.string()})
                          .exitCode,
                      0);
        return pdf;
    }
    // A saddle-stitched two-up ticket over the content, as an order system writes it.
    fs::path ticketOver(const fs::path& pdf) {
        const fs::path ticket = fs::path(pdf).replace_extension(".jdf");
        EXPECT_EQ(fptest::runProgram({fptest::python3(), support("fold_ticket.py"), ticket.string(),
                                      pdf.string(), "Saddle", "595.2756", "841.8898", "1417.3228",
                                      "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"})
                      .exitCode,
                  0);
        return ticket;
    }
    fs::path prd(const std::string& name, const std::string& text) {
        const fs::path file = dir_.path() / (name + ".prd");
        fptest::writeFile(file, text);
        return file;
    }
    static std::string support(const char* script) {
        return (fptest::sourceDir() / "tests/impose_editor/support" / script).string();
    }

    impotest::EditorFolders dir_;
};

// The reason the ticket reader gives for a file that is not XML, after its line and column.
const char* const kNotXml =
    ", line 1, column 1: the file is not XML, it holds no element where the ticket should begin)";

// What was said is the text, or begins with it when the text stops at ", line " (a ticket cut
// short stops where the cut lies), followed by the reason.
void expectSaid(const std::string& said, const std::string& text) {
    const std::string line = ", line ";
    if (text.size() < line.size() || text.compare(text.size() - line.size(), line.size(), line)) {
        EXPECT_EQ(said, text);
        return;
    }
    EXPECT_EQ(said.rfind(text, 0), 0u) << said;
    EXPECT_NE(said.find(": the file ends before its elements are closed, it is cut short)"),
              std::string::npos)
        << said;
}

std::string propertyText(const char* key, const fs::path& path = {}) {
    std::string text = DBG::toNarrow(QVXProperties::Instance().GetString(key));
    if (size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path.string());
    return text;
}

// Each broken job opened as the shell opens a ".prd" file (the editor's hooks, then the frame
// shown): the one dialog it shows and its text, answered by script; then the frame with the
// job's sheets, or no frame at all; the files stay byte for byte.
TEST_F(JobAlerts, ABrokenJobSaysSoOnceAndOpensOrLeavesNoFrame) {
    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    ASSERT_NE(hooks, nullptr);
    struct Case {
        const char* name;
        // Writes the job's files and returns its ".prd" file and the text the user must see.
        std::function<std::pair<fs::path, std::string>()> make;
        bool hostNote; // the host's own note, not the editor's
        bool opens;
        // What the editor says when the opened job is submitted and writes nothing (a file the
        // sheets need is gone); empty: the sheets are written.
        std::string refused = {};
    };
    const Case cases[] = {
        {"a parameter file without a job id",
         [&] {
             const fs::path ticket = ticketOver(pages("NoId", ""));
             return std::make_pair(prd("NoId", "JOBNAME=NoId\nJTPATH=" + ticket.string() + "\n"),
                                   "editor: " + propertyText("IDS_ERR_UNKNOWN"));
         },
         false, false},
        {"a parameter file naming a missing ticket",
         [&] {
             const fs::path ticket = dir_.path() / "Gone.jdf";
             return std::make_pair(
                 prd("Gone", "JOBNAME=Gone\nJOBID=7\nJTPATH=" + ticket.string() + "\n"),
                 "editor: " + propertyText("IDS_ERR_OPEN_FILE", ticket));
         },
         false, false},
        {"a ticket that is not XML",
         [&] {
             const fs::path ticket = dir_.path() / "Text.jdf";
             fptest::writeFile(ticket, "Job: Brochure, 16 pages, saddle stitched\n");
             return std::make_pair(
                 prd("Text", "JOBNAME=Text\nJOBID=5\nJTPATH=" + ticket.string() + "\n"),
                 // The ticket reader's own message, with the file and why.
                 "editor: Fatal error in the Parser: invalid document structure (" +
                     ticket.string() + kNotXml);
         },
         false, false},
        {"a ticket cut short",
         [&] {
             const fs::path ticket = ticketOver(pages("Short", ""));
             const std::string whole = fptest::readFile(ticket);
             fptest::writeFile(ticket, whole.substr(0, whole.size() / 2));
             return std::make_pair(
                 prd("Short", "JOBNAME=Short\nJOBID=6\nJTPATH=" + ticket.string() + "\n"),
                 // Where it stops depends on the cut: the file and its line begin the text.
                 "editor: Fatal error in the Parser: unexpected end of input (" + ticket.string() +
                     ", line ");
         },
         false, false},
        {"content the host cannot open",
         [&] {
             const fs::path ticket = ticketOver(pages("Header", "header"));
             return std::make_pair(
                 prd("Header", "JOBNAME=Header\nJOBID=8\nJTPATH=" + ticket.string() + "\n"),
                 std::string("host: "));
         },
         true, false},
        {"content cut short",
         [&] {
             const fs::path pdf = pages("Cut", "truncated");
             const fs::path ticket = ticketOver(pdf);
             return std::make_pair(
                 prd("Cut", "JOBNAME=Cut\nJOBID=9\nJTPATH=" + ticket.string() + "\n"),
                 "editor: " + propertyText("IDS_ERR_REPAIREDFILE", pdf));
         },
         false, true},
        {"a missing PDF mark file",
         [&] {
             const fs::path pdf = pages("Marked", "");
             const fs::path mark = pages("Mark", "");
             const fs::path ticket = dir_.path() / "Marked.jdf";
             {
                 JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
                 ImpoParam param;
                 param.Init(&job);
                 const double at[2] = {1, 1};
                 param.AddPDFMark(OSPath(mark.wstring()), at);
                 job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
             }
             fs::remove(mark);
             return std::make_pair(
                 prd("Marked", "JOBNAME=Marked\nJOBID=10\nJTPATH=" + ticket.string() + "\n"),
                 // The question names the file by its ticket's URL, escapes decoded.
                 "missing: file://" + mark.string());
         },
         // The sheets would lack the mark: nothing is written, and the user hears which file.
         false, true, propertyText("IDS_ERR_SUBMIT_NOPDFMARK", dir_.path() / "Mark.pdf")},
        {"a missing content file, the question cancelled",
         [&] {
             const fs::path pdf = pages("Moved", "");
             const fs::path ticket = ticketOver(pdf);
             fs::rename(pdf, dir_.path() / "Elsewhere.pdf");
             return std::make_pair(
                 prd("Moved", "JOBNAME=Moved\nJOBID=11\nJTPATH=" + ticket.string() + "\n"),
                 "missing: file://" + pdf.string());
         },
         // The frame shows the job on placeholder pages; its sheets would have none of the
         // job's pages.
         false, true, propertyText("IDS_ERR_SUBMIT_NODOC", dir_.path() / "Moved.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertScript script;
        const auto [file, text] = c.make();
        ASSERT_TRUE(script.said.empty()) << script.said[0];
        // The job's files as they were before the open.
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.is_regular_file())
                files.emplace_back(entry.path(), fptest::readFile(entry.path()));
        if (c.hostNote)
            script.answerHostNote();
        void* opened = hooks->OnOpenFromFile(GetAcrobatFrame(), file.wstring().c_str());
        if (opened)
            hooks->ShowJob(opened);
        ASSERT_EQ(script.said.size(), 1u) << (script.said.empty() ? "" : script.said[1]);
        if (c.hostNote) {
            EXPECT_EQ(script.said[0].rfind(text, 0), 0u) << script.said[0];
            EXPECT_NE(script.said[0].find("damaged"), std::string::npos) << script.said[0];
        } else {
            expectSaid(script.said[0], text);
        }
        EXPECT_TRUE(fphost::Views::instance().alertAnswers.empty()) << "a note not shown";
        EXPECT_EQ(opened != nullptr, c.opens);
        EXPECT_EQ(JobFactory::Instance()->GetNumJobs(), c.opens ? 1u : 0u);
        if (opened) {
            auto* job = static_cast<Job*>(opened);
            EXPECT_TRUE(fptest::waitForWindows([&] { return job->IsShownOnScreen(); }));
            EXPECT_GT(job->GetSheetView()->GetSurfaceCount(), 0);
            // Submitted: the sheets are written whole and nothing is asked or said again; or
            // nothing is written and the editor says why, once.
            const fs::path out = dir_.path() / (file.stem().string() + "-out");
            fs::create_directories(out);
            SubmitSettings settings;
            settings.outputFolder = OSPath(out.wstring());
            EXPECT_EQ(job->Submit(settings, {}), c.refused.empty());
            if (!c.refused.empty()) {
                ASSERT_EQ(script.said.size(), 2u);
                EXPECT_EQ(script.said[1], "editor: " + c.refused);
            }
            size_t written = 0;
            for (const auto& entry : fs::directory_iterator(out)) {
                ++written;
                const fptest::RunResult check =
                    fptest::runProgram({"qpdf", "--check", entry.path().string()});
                EXPECT_EQ(check.exitCode, 0) << check.out;
            }
            EXPECT_EQ(written, c.refused.empty() ? 1u : 0u);
            job->GetJobRes()->modified = 0;
            JobFactory::Instance()->DeleteJob(job);
        }
        // No job frame is left.
        EXPECT_TRUE(fptest::waitForWindows([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<Job*>(w))
                    return false;
            return true;
        }));
        EXPECT_EQ(script.said.size(), c.refused.empty() ? 1u : 2u);
        for (const auto& [path, bytes] : files)
            EXPECT_EQ(fptest::readFile(path), bytes) << path;
    }
}

// The same through the open command (a ticket chosen in its file dialog): a ticket that is not
// XML is named by the reader's message, content the host cannot open by the host's note; one
// dialog each, and no frame is left.
TEST_F(JobAlerts, TheOpenCommandOverABrokenTicketOrContentLeavesNoFrame) {
    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    ASSERT_NE(hooks, nullptr);
    const fs::path text = dir_.path() / "Text.jdf";
    fptest::writeFile(text, "Job: Brochure, 16 pages, saddle stitched\n");
    const fs::path header = ticketOver(pages("Header", "header"));
    struct Case {
        const char* name;
        fs::path ticket;
        bool hostNote;
        std::string said;
    } cases[] = {
        {"a ticket that is not XML", text, false,
         "editor: Fatal error in the Parser: invalid document structure (" + text.string() +
             kNotXml},
        {"content the host cannot open", header, true, "host: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = fptest::readFile(c.ticket);
        AlertScript script;
        if (c.hostNote)
            script.answerHostNote();
        ImpoAlert::SetFileChooser([&](wxWindow*, const std::wstring&, const std::wstring&,
                                      const std::wstring&, std::wstring& path) {
            path = c.ticket.wstring();
            return true;
        });
        void* opened = hooks->OnOpenJT(GetAcrobatFrame());
        ImpoAlert::SetFileChooser({});
        EXPECT_EQ(opened, nullptr);
        ASSERT_EQ(script.said.size(), 1u);
        EXPECT_EQ(script.said[0].rfind(c.said, 0), 0u) << script.said[0];
        if (c.hostNote)
            EXPECT_NE(script.said[0].find("damaged"), std::string::npos) << script.said[0];
        else
            expectSaid(script.said[0], c.said);
        EXPECT_EQ(JobFactory::Instance()->GetNumJobs(), 0u);
        EXPECT_TRUE(fptest::waitForWindows([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<Job*>(w))
                    return false;
            return true;
        }));
        EXPECT_EQ(fptest::readFile(c.ticket), bytes);
    }
}

} // namespace
