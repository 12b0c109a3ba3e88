// The editor model's test environment.
#include "editor_fixture.h"

#include <cstdlib>

#include "base/preferences.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/settings.h"
#include "infra/dbg_client.h"
#include "pdf/cos/support/cos_host.h"
#include "view/qvx_properties.h"

namespace impotest {

namespace fs = std::filesystem;

// Gives each editor test folders and dialog answers of its own, then drives jobs through the real
// submit code and checks what lands on disk. SetUp redirects process-wide state (base path,
// user-data variable, preferences folder, alert callbacks) and TearDown puts it back, so the two
// have to stay in step. A test makes a source PDF with one of the page makers, gets its content
// from openContent, which fills the job's page list, and passes both to submitJob or checks a
// refusal with expectRefused.
void EditorEnvironment::SetUp() {
    costest::bindHost();
    // Static, so the table is read once per process and later tests reuse the one the singleton
    // holds.
    static bool tableRead = false;
    if (!tableRead) {
        // A new table reads German first (the installed German file, where the base folder
        // holds one): the editor's messages are checked in English.
        QVXProperties::Instance().Load(L"ENU");
        QVXProperties::Instance().STReadLangFile(
            (fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str());
        tableRead = true;
    }
    base_ = dir_.path() / "plug_ins";
    config_ = dir_.path() / "config";
    fs::create_directories(base_);
    fs::create_directories(config_);
    fs::copy_file(fptest::sourceDir() / "resources/TOXSettings21.xml", base_ / "TOXSettings21.xml");
    // Read before the next line overwrites it; TearDown has no other source for the old path.
    savedBase_ = QVXSystem::Instance().GetBasePath();
    QVXSystem::Instance().SetBasePath(OSPath(base_.wstring()));
    // The value is copied because setenv may invalidate the pointer getenv returned. An unset
    // variable leaves savedUser_ empty, which TearDown takes as the sign to unset it again.
    if (const char* old = std::getenv("KV_STD_USERDATA"))
        savedUser_ = old;
    setenv("KV_STD_USERDATA", config_.c_str(), 1);
    // The preferences are read again from this test's folder: keys an earlier test stored
    // (window geometry, the information text's font) are not this one's.
    savedPreferences_ = Preferences::ConfigFolder();
    JobFactory::Exit();
    Preferences::Exit();
    Preferences::SetConfigFolder(config_.string());
    Settings::Exit();
    // The callbacks capture this fixture but are held by ImpoAlert, which outlives it, so TearDown
    // has to replace them before the fixture is destroyed.
    ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
    ImpoAlert::SetMissingFilePrompt(
        [this](const std::wstring& name, std::wstring& file, std::wstring& folder) {
            asked_.push_back(name);
            if (answers_.empty())
                return ImpoAlert::kCancel;
            // Copied, not referenced: pop_front destroys the element while its file and answer are
            // still needed.
            MissingAnswer a = answers_.front();
            answers_.pop_front();
            file = fs::path(a.file).wstring();
            // The folder is derived from the file: "/tmp/a/b.pdf" gives the folder "/tmp/a".
            folder = fs::path(a.file).parent_path().wstring();
            return a.answer;
        });
    ImpoAlert::SetChoiceSink([this](const std::wstring& m, const std::wstring&, const std::wstring&,
                                    const std::wstring&) {
        questions_.push_back(m);
        if (choices_.empty())
            return 1;
        const int c = choices_.front();
        choices_.pop_front();
        return c;
    });
    ImpoAlert::SetFileChooser([this](wxWindow*, const std::wstring&, const std::wstring&,
                                     const std::wstring&, std::wstring& path) {
        if (chosenFile_.empty())
            return false;
        path = fs::path(chosenFile_).wstring();
        return true;
    });
}

void EditorEnvironment::TearDown() {
    JobFactory::Exit();
    Settings::Exit();
    Preferences::Exit();
    Preferences::SetConfigFolder(savedPreferences_);
    // Empty functions drop the lambdas that point to this fixture.
    ImpoAlert::SetErrorSink({});
    ImpoAlert::SetMissingFilePrompt({});
    ImpoAlert::SetChoiceSink({});
    ImpoAlert::SetFileChooser({});
    QVXSystem::Instance().SetBasePath(savedBase_);
    if (savedUser_.empty())
        unsetenv("KV_STD_USERDATA");
    else
        setenv("KV_STD_USERDATA", savedUser_.c_str(), 1);
}

std::unique_ptr<JobContent> openContent(JobRes& job, bool shown) {
    auto content = std::make_unique<JobContent>();
    content->Init(&job);
    // The page list goes from the content into the job, and this has to happen before a
    // calculation that places those pages.
    std::vector<PageMetaData> pages;
    content->GetPagesmetaData(pages);
    ImpoCalc calc;
    calc.ConvertPagesMetaData(pages, job);
    // The calculator is local, so its result is dropped here; the run counts only for what it
    // leaves behind in the job.
    if (shown)
        calc.UpdateResultData(job, {}, 0, ImpoCalc::kSheetViewRun, ImpoCalc::kOutputSheets,
                              ImpoCalc::kBothSides);
    return content;
}

Submitted submitJob(JobRes& job, JobContent& content, const SubmitSettings& settings,
                    const SubmitChoices& choices) {
    Submitted out;
    std::vector<OSPath> written;
    out.ok = JobSubmit::Run(job, content, {}, settings, choices, {}, out.error, &written);
    // Files are collected before the outcome is looked at, so a failed run still reports what it
    // wrote and expectRefused can object to it. A qpdf complaint is a non-fatal failure, so the
    // remaining files are checked too.
    for (const OSPath& f : written) {
        out.files.push_back(f.getPath());
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", f.nativePath()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
    if (!out.ok)
        return out;
    // The output run once more for its placed objects: the same parameters and surfaces give
    // the same sheets.
    const int32_t kept = job.jobData.printRangeSurfaces;
    // The calculation takes the job and not the submit settings, so the surfaces are lent to the
    // job for this run and put back afterwards.
    job.jobData.printRangeSurfaces = settings.surfaces;
    ImpoCalc again;
    again.UpdateResultData(job, {}, 0, ImpoCalc::kOutputRun, ImpoCalc::kOutputSheets,
                           ImpoCalc::kBothSides);
    // Copied out, as the calculator ends with this function.
    out.result = *again.GetResultData();
    job.jobData.printRangeSurfaces = kept;
    return out;
}

Submitted submitJob(JobRes& job, JobContent& content, const fs::path& folder,
                    SubmitSettings settings, const SubmitChoices& choices) {
    fs::create_directories(folder);
    // The settings came by value, so the caller's own output folder is unchanged.
    settings.outputFolder = OSPath(folder.wstring());
    return submitJob(job, content, settings, choices);
}

void expectRefused(bool ok, const std::wstring& message, const std::string& expected,
                   const std::vector<fs::path>& files, const fs::path& out) {
    EXPECT_FALSE(ok);
    const std::string said = DBG::toNarrow(message);
    // A substring match: an empty expected text would accept any message.
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
}

namespace {

// Numbered pages by ReportLab, their trim filled in pure green where asked.
void numberedPages(const fs::path& file, int count, double width, double height, double bleed,
                   bool green) {
    // The page size includes the bleed. A 200 x 100 page with bleed 10 gets the trim box 10 10 190
    // 90, and its green fill is 180 x 80; with bleed 0 neither box is set. The invariant flag
    // keeps dates out of the file, so equal arguments give equal bytes.
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
out, n, w, h, b, green = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6] == "1"
c = canvas.Canvas(out, pagesize=(w, h), invariant=1)
for i in range(1, n + 1):
    if green:
        c.setFillColorRGB(0, 1, 0)
        c.rect(b, b, w - 2 * b, h - 2 * b, stroke=0, fill=1)
        c.setFillColorRGB(0, 0, 0)
    c.setFont("Helvetica", 24)
    c.drawCentredString(w / 2, h / 2, "P%d" % i)
    if b > 0:
        c.setTrimBox((b, b, w - b, h - b))
        c.setBleedBox((0, 0, w, h))
    c.showPage()
c.save()
)";
    // The order has to match the script's sys.argv[1] to [6].
    const fptest::RunResult r = fptest::runProgramOnce(
        {fptest::python3(), "-c", script, file.string(), std::to_string(count),
         std::to_string(width), std::to_string(height), std::to_string(bleed), green ? "1" : "0"},
        file);
    // A fatal failure leaves only this helper; the calling test runs on.
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

} // namespace

void makeNumberedPdf(const fs::path& file, int count, double width, double height, double bleed) {
    numberedPages(file, count, width, height, bleed, false);
}

void makeGreenPages(const fs::path& file, int count, double width, double height, double bleed) {
    numberedPages(file, count, width, height, bleed, true);
}

void makeRecordsPdf(const fs::path& file, const std::string& counts) {
    std::vector<int> runs;
    for (size_t at = 0; at < counts.size();) {
        size_t used = 0;
        runs.push_back(std::stoi(counts.substr(at), &used));
        // Steps over the digits and one separator. For "12,3" the first number uses 2 characters,
        // so the next starts at 3. Text without a number there makes stoi throw.
        at += used + 1;
    }
    const fptest::RunResult r = fptest::writeNumberedRunsPdf(file, runs, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// The start point is moved left by the bearing and half the ink width: on a 200-point page,
// bearing 2 and width 30 start the text at 83, so its ink spans 85 to 115 around 100. Cairo counts
// y downwards, but half the height is the same from either edge.
void makeCairoNumberedPdf(const fs::path& file, int count, double width, double height) {
    // The number's baseline at half the height and its middle at half the width, as
    // ReportLab's centred string puts it.
    const std::string script = R"(
import sys
import cairo
out, n, w, h = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
s = cairo.PDFSurface(out, w, h)
c = cairo.Context(s)
for i in range(1, n + 1):
    c.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    c.set_font_size(24)
    text = "P%d" % i
    e = c.text_extents(text)
    c.move_to(w / 2 - e.x_bearing - e.width / 2, h / 2)
    c.show_text(text)
    c.show_page()
s.finish()
)";
    const fptest::RunResult r = fptest::runProgramOnce(
        {fptest::python3(), "-c", script, file.string(), std::to_string(count),
         std::to_string(width), std::to_string(height)},
        file);
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

} // namespace impotest
