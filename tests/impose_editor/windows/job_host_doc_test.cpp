// Jobs over documents open in the host and the factory's other roads in the in-process host
// under Xvfb: a job made for a viewed document is found again by that document, follows the
// pages the host inserts and deletes (the sheets written afterwards hold the new pages, read by
// pdftotext) and picks out the page the host shows; assigning a ticket or cancelling it; a
// frame from a parameter file; closing every job with the save question of each; and a submit
// from a shown frame whose sheets cannot be written.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "base/tool_factories.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "infra/dbg_client.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/progress_ctrl.h"
#include "view/cached_bitmap.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;

// Pages showing "<prefix><n>" in their middle, drawn by ReportLab.
void makePages(const fs::path& pdf, int count, const std::string& prefix) {
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, int(sys.argv[2]) + 1):
    c.setFont("Helvetica", 40)
    c.drawCentredString(297, 420, "%s%d" % (sys.argv[3], i))
    c.showPage()
c.save()
)";
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c", script, pdf.string(), std::to_string(count), prefix});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// A folded 2-up ticket over the content file, as a print shop's system writes it.
void makeTicket(const fs::path& ticket, const fs::path& pdf) {
    const std::string support = (fptest::sourceDir() / "tests/impose_editor/support").string();
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), support + "/fold_ticket.py", ticket.string(), pdf.string(), "Saddle",
         "595.2756", "841.8898", "1417.3228", "992.126", "F4-1 2x1", "2", "1",
         "[[3,0],[0,0],[1,0],[2,0]]"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// The words pdftotext reads in every file of a folder.
std::multiset<std::string> wordsIn(const fs::path& folder) {
    std::multiset<std::string> words;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fptest::RunResult r =
            fptest::runProgram({"pdftotext", entry.path().string(), "-"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::istringstream in(r.out);
        for (std::string w; in >> w;)
            words.insert(w);
    }
    return words;
}

size_t fileCount(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

AVDoc openView(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name = ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"),
                                              file.string().c_str(), nullptr);
    doc = AVDocOpenFromFile(name, fsys, nullptr);
    ASFileSysReleasePath(fsys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

PDDoc openDoc(const fs::path& file) {
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.string().c_str(), nullptr);
    PDDoc doc = PDDocOpen(name, fsys, nullptr, true);
    ASFileSysReleasePath(fsys, name);
    return doc;
}

bool anyFrameLeft() {
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<Job*>(w))
            return true;
    return false;
}

bool progressShown() {
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<DlgProgress*>(w) && w->IsShown())
            return true;
    return false;
}

// The host's page-change notification, heard as the shell hears it.
std::vector<PDDoc> g_changed;
void recordPagesChanged(PDDoc doc, PDOperation, ASInt32, ASInt32, ASInt32, void*) {
    g_changed.push_back(doc);
}
// Whether a shown progress dialog stands while the sheets are saved; from the save numbered
// g_limitFromSave on (0: none), files of this process stop at 2 kB.
std::vector<bool> g_progressAtSave;
size_t g_limitFromSave = 1;
void recordSave(PDDoc, void*) {
    g_progressAtSave.push_back(progressShown());
    if (g_progressAtSave.size() == g_limitFromSave) {
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 2048;
        setrlimit(RLIMIT_FSIZE, &small);
    }
}

// The signal the file-size limit sends is ignored, and the limit lifted again, for one scope.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

class TinyBitmap : public PageBitmap {
public:
    int width() const override { return 2; }
    int height() const override { return 2; }
};

class JobHostDocument : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([this](const std::wstring& message, const std::wstring& first,
                                        const std::wstring& second, const std::wstring& third) {
            questions_.push_back(message);
            buttons_.push_back({first, second, third});
            if (choices_.empty())
                return 3;
            const int c = choices_.front();
            choices_.pop_front();
            return c;
        });
        ImpoAlert::SetFileChooser([this](wxWindow*, const std::wstring&, const std::wstring&,
                                         const std::wstring&, std::wstring& path) {
            if (chosen_.empty())
                return false;
            path = chosen_.front().wstring();
            chosen_.pop_front();
            return true;
        });
    }
    void TearDown() override {
        if (JobFactory* f = JobFactory::Instance()) {
            choices_.clear();
            for (size_t i = 0; i < f->GetNumJobs(); ++i)
                choices_.push_back(2);
            f->DeleteAllJobs();
        }
        for (AVDoc d : views_)
            if (!AVDocIsDead(d))
                AVDocClose(d, true);
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        ImpoAlert::SetFileChooser({});
        fptest::pumpWindows();
    }
    std::wstring text(const char* key) { return QVXProperties::Instance().GetString(key); }

    impotest::EditorFolders dir_;
    std::vector<std::wstring> alerts_;
    std::vector<std::wstring> questions_;
    std::vector<std::vector<std::wstring>> buttons_;
    std::deque<int> choices_;
    std::deque<fs::path> chosen_;
    std::vector<AVDoc> views_;
};

TEST_F(JobHostDocument, AJobOverAViewedDocumentFollowsItsPageChanges) {
    const fs::path pdf = dir_.path() / "Viewed.pdf", extra = dir_.path() / "Extra.pdf";
    makePages(pdf, 4, "P");
    makePages(extra, 1, "X");
    AVDoc view = openView(pdf);
    ASSERT_NE(view, nullptr);
    views_.push_back(view);
    PDDoc viewed = AVDocGetPDDoc(view);
    JobFactory* factory = JobFactory::Instance();
    Job* job = factory->OnOpenNewJob(GetAcrobatFrame(), view, JobFactory::Layout::Standard);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(factory->GetNumJobs(), 1u);
    EXPECT_TRUE(alerts_.empty());
    // Found by the view and by its document; another document has no job.
    EXPECT_EQ(factory->FindJobByAVDoc(view), job);
    EXPECT_EQ(factory->FindJobByPDDoc(viewed), job);
    PDDoc other = openDoc(extra);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(factory->FindJobByPDDoc(other), nullptr);
    EXPECT_EQ(factory->FindJobByAVDoc(nullptr), nullptr);
    job->Show(true);
    ASSERT_TRUE(fptest::waitForWindows([&] { return job->IsShownOnScreen(); }));

    // Asked again for the same document, with or without assigning: the same frame, raised.
    EXPECT_EQ(factory->OnOpenNewJob(GetAcrobatFrame(), view, JobFactory::Layout::Chosen), job);
    EXPECT_EQ(factory->OnOpenNewJob(GetAcrobatFrame(), view, JobFactory::Layout::Standard), job);
    EXPECT_EQ(factory->GetNumJobs(), 1u);
    EXPECT_TRUE(questions_.empty());

    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    ASSERT_NE(hooks, nullptr);
    EXPECT_TRUE(hooks->HasJobFor(viewed));
    EXPECT_FALSE(hooks->HasJobFor(other));
    ASCallback heard = ASCallbackCreateProto(recordPagesChanged);
    AVAppRegisterNotification(PDDocDidChangePagesNSEL, nullptr, heard, nullptr);
    g_changed.clear();

    // The host shows the third page; a page is inserted after the last one.
    AVPageViewGoTo(AVDocGetPageView(view), 2);
    ASSERT_EQ(AVPageViewGetPageNum(AVDocGetPageView(view)), 2);
    job->GetJobRes()->modified = 0;
    PDDocInsertPages(viewed, 3, other, 0, 1, 0);
    ASSERT_EQ(g_changed, std::vector<PDDoc>{viewed});
    hooks->OnPagesDidChange(viewed);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(job->GetJobRes()->modified, 1);
    // The page the host shows is the one picked out on the sheets.
    const GOPlacedObject* picked = job->GetSheetView()->SelectedPlacedPage();
    ASSERT_NE(picked, nullptr) << "the host's page is selected on the sheets";
    EXPECT_EQ(picked->Placed().ord, 2);

    const fs::path first = dir_.path() / "out1", second = dir_.path() / "out2";
    fs::create_directories(first);
    fs::create_directories(second);
    SubmitSettings settings;
    settings.outputFolder = OSPath(first.wstring());
    SubmitChoices choices;
    ASSERT_TRUE(job->Submit(settings, choices));
    EXPECT_EQ(wordsIn(first), (std::multiset<std::string>{"P1", "P2", "P3", "P4", "X1"}));

    // The first page deleted: the sheets lose it.
    g_changed.clear();
    PDDocDeletePages(viewed, 0, 0);
    ASSERT_EQ(g_changed, std::vector<PDDoc>{viewed});
    hooks->OnPagesDidChange(viewed);
    settings.outputFolder = OSPath(second.wstring());
    ASSERT_TRUE(job->Submit(settings, choices));
    EXPECT_EQ(wordsIn(second), (std::multiset<std::string>{"P2", "P3", "P4", "X1"}));
    EXPECT_TRUE(alerts_.empty());
    AVAppUnregisterNotification(PDDocDidChangePagesNSEL, nullptr, heard, nullptr);
    ASCallbackDestroy(heard);

    // A closed document's page bitmaps leave the cache, the others' stay.
    CachedBitmap* cache = CachedBitmap::Instance();
    ASSERT_NE(cache, nullptr);
    const size_t before = cache->size();
    CachedBmpEntry mine, theirs;
    mine.doc = viewed;
    mine.page = 1;
    theirs.doc = other;
    theirs.page = 1;
    cache->Keep(mine, std::make_unique<TinyBitmap>());
    cache->Keep(theirs, std::make_unique<TinyBitmap>());
    ASSERT_EQ(cache->size(), before + 2);
    hooks->OnPDDocDidClose(viewed);
    EXPECT_EQ(cache->size(), before + 1);
    for (size_t i = 0; i < cache->size(); ++i)
        EXPECT_NE(cache->entry(i).doc, viewed);
    cache->RemoveBmp(other);
    PDDocClose(other);
    // The job stays open over its document.
    EXPECT_EQ(factory->FindJobByAVDoc(view), job);

    // The view closed and the file opened again: the host hands back the document the job
    // still holds, with its changed pages, so the job is found by the new view.
    AVDocClose(view, true);
    EXPECT_EQ(factory->FindJobByPDDoc(viewed), job);
    AVDoc again = openView(pdf);
    ASSERT_NE(again, nullptr);
    views_.push_back(again);
    EXPECT_EQ(AVDocGetPDDoc(again), viewed);
    EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(again)), 4);
    EXPECT_EQ(factory->OnOpenNewJob(GetAcrobatFrame(), again, JobFactory::Layout::Standard), job);
    EXPECT_EQ(factory->GetNumJobs(), 1u);
}

// Assigning a ticket to a viewed document: the chosen ticket's layout over the document; a
// cancelled choice asks whether to go on with the standard layout, and the first answer
// leaves no job.
TEST_F(JobHostDocument, AssigningATicketOrCancellingIt) {
    const fs::path pdf = dir_.path() / "Assigned.pdf", ticket = dir_.path() / "Order.jdf",
                   ticketPdf = dir_.path() / "Order.pdf";
    makePages(pdf, 4, "P");
    makePages(ticketPdf, 4, "Q");
    makeTicket(ticket, ticketPdf);
    AVDoc view = openView(pdf);
    ASSERT_NE(view, nullptr);
    views_.push_back(view);
    JobFactory* factory = JobFactory::Instance();

    // Cancelled, then the first answer (Cancel): no job, no frame.
    choices_ = {1};
    Job* job = factory->OnOpenNewJob(GetAcrobatFrame(), view, JobFactory::Layout::Chosen);
    EXPECT_EQ(job, nullptr);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], text("IDS_NOTE_ONCANCELASSIGN"));
    EXPECT_EQ(buttons_[0], (std::vector<std::wstring>{text("IDS_DLG_CANCEL"),
                                                      text("IDS_MN_ASSIGNSTDJT"), L""}));
    EXPECT_EQ(factory->GetNumJobs(), 0u);
    EXPECT_EQ(factory->FindJobByAVDoc(view), nullptr);
    EXPECT_TRUE(fptest::waitForWindows([] { return !anyFrameLeft(); }));

    // Cancelled, then the standard layout: the job stays over the document.
    choices_ = {2};
    job = factory->OnOpenNewJob(GetAcrobatFrame(), view, JobFactory::Layout::Chosen);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(factory->GetNumJobs(), 1u);
    EXPECT_EQ(factory->FindJobByAVDoc(view), job);
    EXPECT_EQ(job->GetJobRes()->impoData.PrintLayout.FoldingSchema.name, L"F4-1 2x1");
    // The cancelled job's number is not given again.
    EXPECT_EQ(job->GetJobRes()->jobNumber, 2);
    factory->DeleteJob(job);
    EXPECT_EQ(factory->GetNumJobs(), 0u);
    EXPECT_TRUE(fptest::waitForWindows([] { return !anyFrameLeft(); }));

    // A ticket chosen: its layout, the viewed document as the content, the job modified.
    chosen_ = {ticket};
    job = factory->OnOpenNewJob(GetAcrobatFrame(), view, JobFactory::Layout::Chosen);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(questions_.size(), 2u) << "nothing asked";
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(factory->FindJobByAVDoc(view), job);
    ASSERT_EQ(job->GetJobRes()->jobData.vDocuments.size(), 1u);
    EXPECT_EQ(job->GetJobRes()->jobData.vDocuments[0].url, pdf.wstring());
    EXPECT_EQ(job->GetJobRes()->modified, 1);
    EXPECT_EQ(job->GetJobRes()->jobNumber, 3);
    EXPECT_GT(job->GetSheetView()->GetSurfaceCount(), 0);
    const fs::path out = dir_.path() / "out";
    fs::create_directories(out);
    SubmitSettings settings;
    settings.outputFolder = OSPath(out.wstring());
    // The frame is not shown: its output runs without a progress dialog.
    ASSERT_FALSE(job->IsShown());
    ASCallback saving = ASCallbackCreateProto(recordSave);
    AVAppRegisterNotification(PDDocWillSaveNSEL, nullptr, saving, nullptr);
    g_progressAtSave.clear();
    g_limitFromSave = 0;
    ASSERT_TRUE(job->Submit(settings, SubmitChoices{}));
    AVAppUnregisterNotification(PDDocWillSaveNSEL, nullptr, saving, nullptr);
    ASCallbackDestroy(saving);
    EXPECT_EQ(g_progressAtSave, std::vector<bool>{false});
    EXPECT_EQ(wordsIn(out), (std::multiset<std::string>{"P1", "P2", "P3", "P4"}));
}

// A parameter file handed over by the order system opens a frame over its ticket; one that
// cannot be read opens none.
TEST_F(JobHostDocument, AFrameFromAParameterFile) {
    const fs::path pdf = dir_.path() / "Brochure.pdf", ticket = dir_.path() / "Brochure.jdf",
                   prd = dir_.path() / "Brochure.prd", bad = dir_.path() / "Bad.prd";
    makePages(pdf, 4, "P");
    makeTicket(ticket, pdf);
    fptest::writeFile(prd, "JOBNAME=Brochure\nJOBID=17\nJTPATH=" + ticket.string() + "\n");
    JobFactory* factory = JobFactory::Instance();
    Job* job = factory->OnOpenFromFile(GetAcrobatFrame(), OSPath(prd.wstring()));
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(factory->GetNumJobs(), 1u);
    EXPECT_EQ(job->GetJobRes()->title, L"Layout preview: Brochure");
    EXPECT_FALSE(job->CanSave());
    EXPECT_GT(job->GetSheetView()->GetSurfaceCount(), 0);
    job->Show(true);
    ASSERT_TRUE(fptest::waitForWindows([&] { return job->IsShownOnScreen(); }));

    fptest::writeFile(bad, "JOBNAME=Bad\nJTPATH=" + ticket.string() + "\n");
    EXPECT_EQ(factory->OnOpenFromFile(GetAcrobatFrame(), OSPath(bad.wstring())), nullptr);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(factory->GetNumJobs(), 1u);
    // Closing it asks nothing: a parameter-file job is never saved.
    job->GetJobRes()->modified = 1;
    factory->DeleteAllJobs();
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(fptest::waitForWindows([] { return !anyFrameLeft(); }));
}

// The frame a parameter file opens, at the factory's size, with every control visible in its
// own drawing, its sheets drawn.
TEST_F(JobHostDocument, AFrameFromAParameterFileShowsEveryControl) {
    const fs::path pdf = dir_.path() / "Preview.pdf", ticket = dir_.path() / "Preview.jdf",
                   prd = dir_.path() / "Preview.prd";
    makePages(pdf, 4, "P");
    makeTicket(ticket, pdf);
    fptest::writeFile(prd, "JOBNAME=Preview\nJOBID=3\nJTPATH=" + ticket.string() + "\n");
    JobFactory* factory = JobFactory::Instance();
    fptest::WindowCheck check;
    check.name = "impose_job_frame_from_parameter_file";
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&]() -> wxWindow* {
            Job* job = factory->OnOpenFromFile(GetAcrobatFrame(), OSPath(prd.wstring()));
            // The check destroys the frame itself: the factory lets it go.
            if (job)
                factory->JobDeleted(job);
            return job;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GT(report.controls, 0);
    EXPECT_TRUE(alerts_.empty());
}

// Closing every job asks the save question of each modified one in turn: the first is saved
// (its ticket rewritten), the second is not (its ticket byte for byte).
TEST_F(JobHostDocument, ClosingAllJobsAsksEachModifiedJob) {
    const fs::path pdf = dir_.path() / "Doc.pdf", a = dir_.path() / "A.jdf",
                   b = dir_.path() / "B.jdf";
    makePages(pdf, 4, "P");
    makeTicket(a, pdf);
    makeTicket(b, pdf);
    const std::string aBytes = fptest::readFile(a), bBytes = fptest::readFile(b);
    JobFactory* factory = JobFactory::Instance();
    chosen_ = {a, b};
    Job* first = factory->OnOpenJT(GetAcrobatFrame());
    Job* second = factory->OnOpenJT(GetAcrobatFrame());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(factory->GetNumJobs(), 2u);
    // An edit the ticket holds: a save of one it cannot hold leaves the ticket as it was.
    for (Job* job : {first, second}) {
        job->GetJobRes()->impoData.PrintLayout.signatureMargin[0] += 10;
        job->Event(L"ParamsModified", 0, 0, 0);
        ASSERT_EQ(job->GetJobRes()->modified, 1);
    }
    choices_ = {1, 2};
    factory->DeleteAllJobs();
    EXPECT_EQ(factory->GetNumJobs(), 0u);
    ASSERT_EQ(questions_.size(), 2u);
    for (const std::wstring& q : questions_)
        EXPECT_EQ(q.find(L"%s"), std::wstring::npos);
    // Closed by the factory, a job can be saved or not, never kept.
    for (const std::vector<std::wstring>& b : buttons_)
        EXPECT_EQ(b, (std::vector<std::wstring>{text("IDS_DLG_YES"), text("IDS_DLG_NO"), L""}));
    EXPECT_NE(questions_[0].find(L"A.jdf"), std::wstring::npos) << DBG::toNarrow(questions_[0]);
    EXPECT_NE(questions_[1].find(L"B.jdf"), std::wstring::npos) << DBG::toNarrow(questions_[1]);
    EXPECT_NE(fptest::readFile(a), aBytes);
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", a.string()}).exitCode, 0);
    EXPECT_EQ(fptest::readFile(b), bBytes);
    EXPECT_TRUE(fptest::waitForWindows([] { return !anyFrameLeft(); }));
}

// The sheets of a shown frame cannot be written (the file-size limit stops the save): the
// progress dialog stood during the save and is gone, the print range is the job's again, the
// user is told which file failed, and no file is left in the folder.
TEST_F(JobHostDocument, ASubmitThatCannotWriteSaysWhichFile) {
    const fs::path pdf = dir_.path() / "Doc.pdf", ticket = dir_.path() / "Sheets.jdf",
                   out = dir_.path() / "out";
    makePages(pdf, 12, "P");
    makeTicket(ticket, pdf);
    fs::create_directories(out);
    chosen_ = {ticket};
    Job* job = JobFactory::Instance()->OnOpenJT(GetAcrobatFrame());
    ASSERT_NE(job, nullptr);
    job->Show(true);
    ASSERT_TRUE(fptest::waitForWindows([&] { return job->IsShownOnScreen(); }));
    JobRes* res = job->GetJobRes();
    const int32_t modeBefore = res->jobData.printRangeMode;
    const auto rangesBefore = res->jobData.vPrintRanges;

    SubmitSettings settings;
    settings.outputFolder = OSPath(out.wstring());
    settings.printRangeKind = 2;
    settings.printRange = L"1-4";
    ASCallback saving = ASCallbackCreateProto(recordSave);
    AVAppRegisterNotification(PDDocWillSaveNSEL, nullptr, saving, nullptr);
    g_progressAtSave.clear();
    g_limitFromSave = 1;
    bool ok = true;
    {
        FileSizeLimit limit;
        ok = job->Submit(settings, SubmitChoices{});
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_progressAtSave, std::vector<bool>{true}) << "the progress stood during the save";
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(res->jobData.printRangeMode, modeBefore);
    EXPECT_EQ(res->jobData.vPrintRanges, rangesBefore);
    ASSERT_EQ(alerts_.size(), 1u);
    std::wstring expected = text("IDS_ERR_SAVESHEETS");
    ASSERT_NE(expected.find(L"%s"), std::wstring::npos);
    expected.replace(expected.find(L"%s"), 2, (out / "Sheets-FB.pdf").wstring());
    EXPECT_EQ(alerts_[0].substr(0, expected.size()), expected) << DBG::toNarrow(alerts_[0]);
    EXPECT_EQ(fileCount(out), 0u) << "nothing half-written";

    // One file per sheet, and the second sheet's save fails: the first sheet's file stays, the
    // user hears of the second, and no later sheet is tried.
    ASSERT_GE(job->GetSheetView()->GetResult().PrintLayout.vSignatures.at(0).vSheets.size(), 3u);
    const fs::path perSheet = dir_.path() / "per-sheet";
    fs::create_directories(perSheet);
    settings.outputFolder = OSPath(perSheet.wstring());
    settings.printRangeKind = 0;
    settings.printRange.clear();
    SubmitChoices sheets;
    sheets.oneFile = false;
    alerts_.clear();
    g_progressAtSave.clear();
    g_limitFromSave = 2;
    {
        FileSizeLimit limit;
        ok = job->Submit(settings, sheets);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_progressAtSave.size(), 2u) << "the third sheet is not tried";
    EXPECT_FALSE(progressShown());
    ASSERT_EQ(fileCount(perSheet), 1u);
    const fs::path kept = fs::directory_iterator(perSheet)->path();
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", kept.string()}).exitCode, 0);
    ASSERT_EQ(alerts_.size(), 1u);
    const std::wstring lead = text("IDS_ERR_SAVESHEETS");
    const std::wstring named = lead.substr(0, lead.find(L"%s")) + perSheet.wstring() + L"/Sheets-FB";
    EXPECT_EQ(alerts_[0].rfind(named, 0), 0u) << DBG::toNarrow(alerts_[0]);
    EXPECT_EQ(alerts_[0].find(kept.filename().wstring()), std::wstring::npos)
        << "the failed file is named, not the written one";
    AVAppUnregisterNotification(PDDocWillSaveNSEL, nullptr, saving, nullptr);
    ASCallbackDestroy(saving);

    // Without the limit the same submit writes the sheets.
    alerts_.clear();
    settings.outputFolder = OSPath(out.wstring());
    EXPECT_TRUE(job->Submit(settings, SubmitChoices{}));
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(fileCount(out), 1u);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", (out / "Sheets-FB.pdf").string()}).exitCode,
              0);
}

} // namespace
