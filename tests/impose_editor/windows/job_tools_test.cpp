// The job frame's tool bar in the in-process host: its tools in order for a job over content,
// one without content and one the frame only views; an icon that does not load named in the
// trace; the tools sent as tool events (help topic through the shell, fit width, save, save as,
// submit); and the close question shown as the real message box, answered on its buttons.
#include "impose_editor/job.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "impose_editor/dlg_submit.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "jobticket/support/trace_capture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/base_frame.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

namespace fs = std::filesystem;

// The shell's side of the help command, recording the topics asked for.
class HelpRecorder : public ToolFrameShell {
public:
    void ShowHelpPage(const char* helpId) override { topics.push_back(helpId ? helpId : "-"); }
    std::vector<std::string> topics;
};

// The tool bar as one line: tool ids, "|" for a separator, "~" for the stretchable space.
std::string toolLine(wxToolBar* bar) {
    std::string out;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* t = bar->GetToolByPos(static_cast<int>(i));
        if (!out.empty())
            out += ' ';
        if (t->IsStretchableSpace())
            out += '~';
        else if (t->IsSeparator())
            out += '|';
        else
            out += std::to_string(t->GetId());
    }
    return out;
}

class JobTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, int(sys.argv[2]) + 1):
    c.setFont("Helvetica", 24)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
        pdf_ = dir_.path() / "Doc.pdf";
        ASSERT_EQ(
            fptest::runProgram({fptest::python3(), "-c", script, pdf_.string(), "4"}).exitCode, 0);
        eight_ = dir_.path() / "Eight.pdf";
        ASSERT_EQ(
            fptest::runProgram({fptest::python3(), "-c", script, eight_.string(), "8"}).exitCode,
            0);
    }
    void TearDown() override {
        closeJob();
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        Job::SetSavePathPrompt({});
        Job::SetSubmitPrompt({});
        BaseFrame::SetShell(nullptr);
        fptest::pumpWindows();
    }

    void open(JobResStd* res) {
        job_ = new Job(GetAcrobatFrame(), nullptr, res, L"Doc", wxPoint(80, 80), wxSize(1000, 800));
        job_->Open();
        ASSERT_TRUE(fptest::showAndSettle(job_));
        ASSERT_TRUE(fptest::waitForWindows([&] { return !job_->GetSheetView()->FitPending(); }));
        fptest::pumpWindows();
    }
    void openOverContent() {
        open(new JobResStd({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument}));
    }
    void closeJob() {
        if (!job_)
            return;
        job_->GetJobRes()->modified = 0;
        job_->Close(true);
        fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job_) == nullptr; });
        job_ = nullptr;
    }

    // A template job over the four pages: one sheet and a marks file of one page per surface.
    JobResStd* templateJob() {
        const fs::path marks = dir_.path() / "marks.pdf";
        EXPECT_EQ(fptest::runProgram({fptest::python3(), "-c",
                                      "import sys\nfrom reportlab.pdfgen import canvas\n"
                                      "c = canvas.Canvas(sys.argv[1], pagesize=(1250, 900))\n"
                                      "for i in range(2):\n"
                                      "    c.rect(5, 5, 1240, 890)\n    c.showPage()\n"
                                      "c.save()\n",
                                      marks.string()})
                      .exitCode,
                  0);
        const double w = 595.2756, h = 841.8898;
        auto placement = [&](int ord, double x) {
            const std::string X = std::to_string(x), Y = std::to_string(29.0);
            return "{\"ord\":" + std::to_string(ord) + ",\"ctm\":[1,0,0,1," + X + "," + Y +
                   "],\"clip\":[" + X + "," + Y + "," + std::to_string(x + w) + "," +
                   std::to_string(29.0 + h) + "]}";
        };
        const std::string json = "[{\"Front\":[" + placement(3, 20) + "," + placement(0, 30 + w) +
                                 "],\"Back\":[" + placement(1, 20) + "," + placement(2, 30 + w) +
                                 "]}]";
        const fs::path ticket = dir_.path() / "Template.jdf";
        const fptest::RunResult written = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             ticket.string(), pdf_.string(), "4", marks.string(), "1250", "900", json});
        EXPECT_EQ(written.exitCode, 0) << written.out;
        auto* res = new JobResStd({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        EXPECT_EQ(res->impoData.impoMethod, 2);
        return res;
    }

    // A tool as a click sends it: a tool event from the tool bar, reaching the frame.
    void tool(int id) {
        wxToolBar* bar = job_->GetToolBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->FindById(id), nullptr) << "tool " << id;
        wxCommandEvent e(wxEVT_TOOL, id);
        e.SetEventObject(bar);
        bar->ProcessWindowEvent(e);
    }

    impotest::EditorFolders dir_;
    fs::path pdf_, eight_;
    Job* job_ = nullptr;
    std::vector<std::wstring> alerts_;
};

// The tools in their order; the save and submit group only for jobs the frame edits, the
// documents tool only with content, the view-mode tool instead of the parameters tool for a
// job the frame only views. Every tool has its 24-pixel icon and its tool tip.
TEST_F(JobTools, TheToolBarHoldsTheToolsOfTheJobKind) {
    struct Case {
        const char* name;
        std::function<JobResStd*()> make;
        const char* tools;
    };
    const Case cases[] = {
        {"over content",
         [&] {
             return new JobResStd({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
         },
         "501 502 503 | 504 507 505 506 | 509 508 | 511 | 513 ~ 514"},
        {"without content",
         [] {
             return new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
         },
         "501 502 503 | 504 507 505 506 | 509 | 511 | 513 ~ 514"},
        {"viewed only", [&] { return templateJob(); },
         "504 507 505 506 | 509 508 | 510 | 513 ~ 514"},
    };
    const std::map<int, const char*> tips = {
        {501, "IDS_TT_SAVE"},      {502, "IDS_TT_SAVEAS"},      {503, "IDS_TT_SUBMIT"},
        {504, "IDS_TT_ZOOMWIN"},   {507, "IDS_TT_LASTVIEW"},    {505, "IDS_TT_FITWIDTH"},
        {506, "IDS_TT_FITHEIGHT"}, {509, "IDS_TT_TAPEMEASURE"}, {508, "IDS_TT_DOCUMENTVIEW"},
        {510, "IDS_TT_VIEWMODE"},  {511, "IDS_TT_IMPOSE"},      {514, "IDS_STAT_HELP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.make());
        wxToolBar* bar = job_->GetToolBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(toolLine(bar), c.tools);
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* t = bar->GetToolByPos(static_cast<int>(i));
            if (t->IsSeparator() || t->IsStretchableSpace() || t->IsControl())
                continue;
            SCOPED_TRACE(t->GetId());
            EXPECT_TRUE(t->GetNormalBitmap().IsOk());
            EXPECT_EQ(t->GetNormalBitmap().GetWidth(), 24);
            EXPECT_EQ(t->GetShortHelp().ToStdWstring(),
                      QVXProperties::Instance().GetString(tips.at(t->GetId())));
            EXPECT_FALSE(t->GetShortHelp().empty());
        }
        // The unit choice holds the four units.
        const wxToolBarToolBase* unit = bar->FindById(Job::kUnitChoice);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->IsControl());
        auto* choice = dynamic_cast<wxChoice*>(unit->GetControl());
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->GetCount(), 4u);
        closeJob();
    }
    EXPECT_TRUE(alerts_.empty());
}

// When an icon is missing no tool is added (the frame still works) and the trace names the
// file that did not load.
TEST_F(JobTools, AnIconThatDoesNotLoadIsNamed) {
    const fs::path images = dir_.path() / "images";
    fs::create_directories(images);
    const fs::path shipped = fptest::binaryDir() / "plug_ins" / "FPImages21";
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "T24_FitWidth.png")
            fs::copy_file(e.path(), images / e.path().filename());
    QVXSystem::Instance().SetImagePath(OSPath(images.wstring()));
    {
        jttest::TraceCapture trace;
        openOverContent();
        EXPECT_EQ(trace.count(L"T24_FitWidth.png", L"ERROR"), 1) << trace.all();
        EXPECT_EQ(trace.count(L"T24_Save.png", L"ERROR"), 0);
    }
    QVXSystem::Instance().SetImagePath(OSPath(shipped.wstring()));
    EXPECT_EQ(job_->GetToolBar()->GetToolsCount(), 0u);
    EXPECT_NE(job_->GetSheetView()->FindObject(L"PlacedPage", L"PlacedOrd", 1), nullptr);
}

// Help shows the editor's topic through the shell's help service.
TEST_F(JobTools, HelpShowsTheEditorsTopic) {
    HelpRecorder shell;
    BaseFrame::SetShell(&shell);
    openOverContent();
    tool(Job::kHelp);
    EXPECT_EQ(shell.topics, std::vector<std::string>{"ID_ImpositionEditor"});
}

// Fit width shows the whole width of the drawn sheets and fills the view's width with it;
// fit height does the same for their height.
TEST_F(JobTools, FitWidthShowsTheWholeSheetWidth) {
    openOverContent();
    ImposedView* view = job_->GetSheetView();
    // The sheets as drawn: the union of the surfaces' boxes.
    GEVRect sheets = view->FindObject(L"Surface", L"Surface", 0)->GetBounds();
    for (int s = 1; GEVGraficObject* o = view->FindObject(L"Surface", L"Surface", s); ++s) {
        const GEVRect b = o->GetBounds();
        const double x0 = std::min(sheets.x, b.x), y0 = std::min(sheets.y, b.y);
        const double x1 = std::max(sheets.x + sheets.width, b.x + b.width),
                     y1 = std::max(sheets.y + sheets.height, b.y + b.height);
        sheets = {x0, y0, x1 - x0, y1 - y0};
    }
    struct Case {
        int tool;
        bool width;
    };
    for (const Case c :
         {Case{Job::kFitWidth, true}, Case{Job::kFitHeight, false}, Case{Job::kFitWidth, true}}) {
        SCOPED_TRACE(c.tool);
        // Zoomed in first, so the tool has something to do.
        view->ZoomTo(2);
        view->ZoomTo(2);
        GEVRect before;
        view->get_VisibleRect(before);
        ASSERT_LT(before.width, sheets.width);
        tool(c.tool);
        fptest::pumpWindows();
        GEVRect v;
        view->get_VisibleRect(v);
        if (c.width) {
            EXPECT_LE(v.x, sheets.x + 0.5);
            EXPECT_GE(v.x + v.width, sheets.x + sheets.width - 0.5);
            EXPECT_LT(v.width, sheets.width * 1.25) << "the width fills the view";
        } else {
            EXPECT_LE(v.y, sheets.y + 0.5);
            EXPECT_GE(v.y + v.height, sheets.y + sheets.height - 0.5);
            EXPECT_LT(v.height, sheets.height * 1.25) << "the height fills the view";
        }
    }
}

// Save, save as and submit as tool events: a job over a host document has no ticket yet, so
// save asks for a path; then save writes that ticket in place, save as asks again; submit
// asks for its settings and writes the sheets.
TEST_F(JobTools, SaveSaveAsAndSubmitReachTheFrameAsToolEvents) {
    openOverContent();
    std::vector<fs::path> targets = {dir_.path() / "First", dir_.path() / "Second.jdf"};
    int asked = 0, cancelled = 0;
    Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
        if (asked >= static_cast<int>(targets.size()))
            return ++cancelled, false;
        path = targets[asked++].wstring();
        return true;
    });
    job_->GetJobRes()->modified = 1;
    tool(Job::kSave);
    EXPECT_EQ(asked, 1);
    const fs::path first = dir_.path() / "First.jdf";
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", first.string()}).exitCode, 0);
    EXPECT_EQ(job_->GetJobRes()->modified, 0);
    const auto stamp = fs::last_write_time(first);
    // Save again: in place, no question.
    fs::last_write_time(first, stamp - std::chrono::hours(1));
    job_->GetJobRes()->modified = 1;
    tool(Job::kSave);
    EXPECT_EQ(asked, 1);
    EXPECT_GT(fs::last_write_time(first), stamp - std::chrono::hours(1));
    tool(Job::kSaveAs);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(fs::exists(targets[1]));
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", targets[1].string()}).exitCode, 0);
    // Save as cancelled writes nothing and the job keeps its unsaved changes, so closing it
    // still asks.
    job_->GetJobRes()->modified = 1;
    const auto files = std::distance(fs::directory_iterator(dir_.path()), {});
    tool(Job::kSaveAs);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(job_->GetJobRes()->modified, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), files);

    const fs::path out = dir_.path() / "out";
    fs::create_directories(out);
    int submits = 0;
    Job::SetSubmitPrompt([&](Job&, SubmitSettings& s, SubmitChoices& c) {
        ++submits;
        s.outputFolder = OSPath(out.wstring());
        c.oneFile = true;
        return true;
    });
    tool(Job::kSubmit);
    EXPECT_EQ(submits, 1);
    std::vector<fs::path> written;
    for (const auto& e : fs::directory_iterator(out))
        written.push_back(e.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", written[0].string()}).exitCode, 0);
    EXPECT_TRUE(alerts_.empty());
}

// The close question of a modified job is the real message box, answered on its buttons once
// it is on the screen: Cancel keeps the frame and the job modified, No closes without saving,
// Yes saves the ticket and closes.
TEST_F(JobTools, TheCloseQuestionIsAnsweredOnItsButtons) {
    struct Case {
        const char* name;
        int button; // 1 Yes, 2 No, 3 Cancel
        bool closes;
        bool saves;
    };
    const Case cases[] = {
        {"cancel", 3, false, false}, {"no", 2, true, false}, {"yes", 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openOverContent();
        const fs::path ticket = dir_.path() / (std::string(c.name) + ".jdf");
        Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
            path = ticket.wstring();
            return true;
        });
        job_->GetJobRes()->modified = 1;
        std::wstring shown;
        int buttons = 0;
        bool answered = false;
        // Acts once the question runs modally, as the user does.
        std::function<void()> act = [&] {
            QVXDlgAlert* dlg = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<QVXDlgAlert*>(w);
                    d && d->IsModal() && d->IsShownOnScreen())
                    dlg = d;
            if (!dlg) {
                wxTheApp->CallAfter(act);
                return;
            }
            answered = true;
            shown = dlg->message;
            buttons = (dlg->firstButton && dlg->firstButton->IsShown()) +
                      (dlg->secondButton && dlg->secondButton->IsShown()) +
                      (dlg->thirdButton && dlg->thirdButton->IsShown());
            fptest::clickButton(c.button == 1   ? dlg->firstButton
                                : c.button == 2 ? dlg->secondButton
                                                : dlg->thirdButton);
        };
        wxTheApp->CallAfter(act);
        const bool closed = job_->Close(false);
        EXPECT_TRUE(answered);
        EXPECT_EQ(buttons, 3);
        EXPECT_NE(shown.find(L"Doc"), std::wstring::npos) << "the question names the job";
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(fs::exists(ticket), c.saves);
        if (c.saves)
            EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", ticket.string()}).exitCode, 0);
        if (c.closes) {
            EXPECT_TRUE(
                fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job_) == nullptr; }));
            job_ = nullptr;
        } else {
            fptest::pumpWindows();
            ASSERT_NE(wxTopLevelWindows.Find(job_), nullptr);
            EXPECT_EQ(job_->GetJobRes()->modified, 1);
            closeJob();
        }
    }
    EXPECT_TRUE(alerts_.empty());
}

// The separation colour spaces the sheet file's pages use, by name, as pikepdf reads them.
std::string separations(const fs::path& pdf) {
    const std::string script = R"(
import sys, pikepdf
names = set()
def walk(res, seen):
    if res is None or res.objgen in seen and res.objgen != (0, 0):
        return
    seen.add(res.objgen)
    cs = res.get("/ColorSpace")
    if cs is not None:
        for k, v in cs.items():
            if isinstance(v, pikepdf.Array) and len(v) > 1 and v[0] == "/Separation":
                names.add(str(v[1])[1:])
    xo = res.get("/XObject")
    if xo is not None:
        for k, v in xo.items():
            walk(v.get("/Resources"), seen)
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    walk(page.obj.get("/Resources"), set())
print(",".join(sorted(names)))
)";
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The submit tool shows its dialog; what the user chooses there is what the output does: the
// folder, one file or one per sheet, the marks colour (marks in the registration colour "All"
// or in black), the output shown in the host; a folder that does not exist is named and
// nothing is written. Each dialog is answered on its controls once it is on the screen.
TEST_F(JobTools, SubmitWritesWhatItsDialogChose) {
    open(new JobResStd({OSPath(eight_.wstring()), 1, JobResStd::kHostDocument}));
    struct Case {
        const char* name;
        bool oneFile, inHost;
        int marks;
        bool folderExists;
        int files;     // sheet files written
        int pages;     // pages of all of them
        bool allMarks; // the marks in the registration colour
    };
    const Case cases[] = {
        {"one file, marks in all plates", true, false, 0, true, 1, 4, true},
        {"a file per sheet, marks in black", false, false, 1, true, 2, 4, false},
        {"shown in the host", true, true, 0, true, 0, 0, false},
        {"a folder that is not there", true, false, 0, false, 0, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_.path() / ("out" + std::to_string(++n));
        if (c.folderExists)
            fs::create_directories(out);
        alerts_.clear();
        const ASInt32 docsBefore = AVAppGetNumDocs();
        bool answered = false;
        std::function<void()> act = [&] {
            DlgSubmit* dlg = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<DlgSubmit*>(w);
                    d && d->IsModal() && d->IsShownOnScreen())
                    dlg = d;
            if (!dlg) {
                wxTheApp->CallAfter(act);
                return;
            }
            answered = true;
            dlg->m_folderText->SelectAll();
            fptest::typeInto(dlg->m_folderText, out.wstring());
            dlg->m_oneFile->SetValue(c.oneFile);
            dlg->m_inHost->SetValue(c.inHost);
            dlg->m_proofColor->SetValue(false);
            dlg->m_marksColour->SetSelection(c.marks);
            fptest::clickButton(dlg->m_buttonOK);
        };
        wxTheApp->CallAfter(act);
        tool(Job::kSubmit);
        EXPECT_TRUE(answered);
        fptest::pumpWindows();
        std::vector<fs::path> written;
        if (fs::exists(out))
            for (const auto& e : fs::directory_iterator(out))
                written.push_back(e.path());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(static_cast<int>(written.size()), c.files);
        int pages = 0;
        for (const fs::path& f : written) {
            EXPECT_EQ(fptest::runProgram({"qpdf", "--check", f.string()}).exitCode, 0);
            const fptest::RunResult count =
                fptest::runProgram({"qpdf", "--show-npages", f.string()});
            pages += std::atoi(count.out.c_str());
            const std::string seps = separations(f);
            EXPECT_EQ(seps.find("All") != std::string::npos, c.allMarks) << seps;
        }
        EXPECT_EQ(pages, c.pages);
        if (c.inHost) {
            ASSERT_EQ(AVAppGetNumDocs(), docsBefore + 1);
            AVDoc shown = AVAppGetActiveDoc();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(PDDocGetFile(AVDocGetPDDoc(shown)), nullptr);
            EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(shown)), 4);
            AVDocClose(shown, true);
        } else {
            EXPECT_EQ(AVAppGetNumDocs(), docsBefore);
        }
        if (c.folderExists) {
            EXPECT_TRUE(alerts_.empty());
        } else {
            ASSERT_EQ(alerts_.size(), 1u);
            EXPECT_NE(alerts_[0].find(out.wstring()), std::wstring::npos)
                << DBG::toNarrow(alerts_[0]);
        }
        // The print range is the job's again after the output.
        EXPECT_TRUE(job_->GetJobRes()->jobData.vPrintRanges.empty());
    }
}

// The assign-pages field takes a page list once the user typed it and the field loses the
// focus (or Apply is pressed): the sheets then hold only those pages. A field left without an
// edit, or a text that is no page list, changes nothing; an emptied field clears the list.
TEST_F(JobTools, AssignFieldIsAppliedWhenItLosesTheFocus) {
    open(new JobResStd({OSPath(eight_.wstring()), 1, JobResStd::kHostDocument}));
    ImposedView* view = job_->GetSheetView();
    auto* field = wxDynamicCast(job_->FindWindow(Job::kAssignText), wxTextCtrl);
    ASSERT_NE(field, nullptr);
    auto* apply = wxDynamicCast(job_->FindWindow(Job::kApply), wxButton);
    ASSERT_NE(apply, nullptr);
    tool(Job::kToggleDocuments);
    ASSERT_TRUE(fptest::waitForWindows([&] { return field->IsShownOnScreen(); }));
    auto placed = [&] {
        int count = 0;
        for (int ord = 1; ord <= 8; ++ord)
            count += view->FindObject(L"PlacedPage", L"PlacedOrd", ord) != nullptr;
        return count;
    };
    const JobDataRec& data = job_->GetJobRes()->jobData;
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    ASSERT_EQ(placed(), 8);
    // Focus moves as the user moves it: into the field, then to the sheet view.
    auto leave = [&](bool byApply) {
        if (byApply) {
            fptest::clickButton(apply);
        } else {
            view->SetFocus();
            EXPECT_TRUE(fptest::waitForWindows([&] { return wxWindow::FindFocus() == view; }));
        }
        fptest::pumpWindows();
    };
    auto enter = [&] {
        field->SetFocus();
        EXPECT_TRUE(fptest::waitForWindows([&] { return wxWindow::FindFocus() == field; }));
    };
    struct Case {
        const char* name;
        const char* typed; // null: focus in and out without an edit
        bool byApply;
        Ranges ranges;
        int placed;
    };
    const Case cases[] = {
        {"left without an edit", nullptr, false, {}, 8},
        {"a page list", "1-4", false, {{1, 4}}, 4},
        {"not a page list", "1-2-3", false, {{1, 4}}, 4},
        {"pages and a single page", "2-3, 6", false, {{2, 3}, {6, 6}}, 3},
        {"by the Apply button", "5-8", true, {{5, 8}}, 4},
        {"emptied", "", false, {}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter();
        if (c.typed) {
            field->SelectAll();
            if (*c.typed)
                fptest::typeInto(field, c.typed);
            else
                fptest::typeInto(field, wxString(wxUniChar(WXK_BACK)));
        }
        leave(c.byApply);
        EXPECT_EQ(data.vPrintRanges, c.ranges);
        EXPECT_TRUE(fptest::waitForWindows([&] { return placed() == c.placed; }))
            << placed() << " placed";
    }
    EXPECT_EQ(job_->GetJobRes()->modified, 0) << "assigning pages is no edit of the job";
    EXPECT_TRUE(alerts_.empty());
}

} // namespace
