// Runs from the optimise panel that do not end well: cancelled half-way, failing on an image
// stream that does not decode, and over chosen files one of which cannot be written. Every
// document open in the host stays as it was (qpdf --json of a copy saved before and after,
// IDs and dates masked), a file that was not optimised whole stays byte for byte, and the
// report list says what happened.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "graphics/document_resampler.h"
#include "settings/optimize_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/optimise/dlg_optimize.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/progress_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;

namespace {

FPStringTable* outcomeEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// ReportLab: a 600 x 600 RGB image over 200 x 200 points (216 pixels per inch) and a line of
// text; then (pikepdf) an output intent, and with broken an RGB image of 400 x 400 over
// 300 x 100 points (96 per inch, below every threshold) whose ASCIIHex data fail at their
// first byte (data that end after some bytes are read padded with 0), so that re-encoding it to
// Zip cannot read it.
const char* const kOutcomePage = R"(
from reportlab.lib.utils import ImageReader
from PIL import Image
big = Image.new('RGB', (600, 600))
big.putdata([(x % 256, y % 256, (x * y) % 256) for y in range(600) for x in range(600)])
c.drawImage(ImageReader(big), 50, 500, 200, 200)
c.drawString(100, 100, 'page 1')
c.showPage()
)";

const char* const kOutcomeExtras = R"(
import sys, pikepdf
N = pikepdf.Name
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
pdf.Root.OutputIntents = pikepdf.Array([pikepdf.Dictionary(Type=N.OutputIntent, S=N.GTS_PDFX,
    OutputConditionIdentifier=pikepdf.String('FOGRA39'))])
if sys.argv[2] == 'broken':
    page = pdf.pages[0]
    bad = pdf.make_stream(b'zz00ff00ff00ff>', Type=N.XObject, Subtype=N.Image, Width=400,
                          Height=400, BitsPerComponent=8, ColorSpace=N.DeviceRGB,
                          Filter=N.ASCIIHexDecode)
    page.Resources.XObject[N('/Broken')] = bad
    page.contents_add(pdf.make_stream(b'q 300 0 0 100 150 300 cm /Broken Do Q'))
# Written as they are: qpdf would otherwise take the data apart.
pdf.save(sys.argv[1], compress_streams=False, stream_decode_level=pikepdf.StreamDecodeLevel.none)
print('ok')
)";

// qpdf's JSON of the file with the trailer's IDs, its /Size and the dates masked. /Size counts
// the object numbers in use or freed: objects a run made and that went again when the
// document was put back leave their numbers free, every object stays as it was.
std::string outcomeObjects(const fs::path& file) {
    const fptest::RunResult r =
        fptest::runProgram({"qpdf", "--json", "--json-key=qpdf", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = std::regex_replace(r.out, std::regex("\"/ID\": \\[[^\\]]*\\]"), "ID");
    out = std::regex_replace(out, std::regex("\"/Size\": [0-9]+"), "SIZE");
    return std::regex_replace(out, std::regex("D:[0-9]{14}[^\"]*"), "DATE");
}

// The panel over the current one of two open documents ("bound.pdf" and "other.pdf", both of
// the page above), in a dialog of its own as the palette holds it.
class OutcomeSetup {
public:
    explicit OutcomeSetup(const char* kind) : own_(ToolEnvironment::Get()->PluginFolder()) {
        installDocumentResampler();
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        EXPECT_TRUE(settingstest::runReportLab(kOutcomePage, bound));
        EXPECT_EQ(settingstest::runPython(kOutcomeExtras, {bound.string(), kind}), "ok\n");
        fs::copy_file(bound, other);
        otherView = std::make_unique<settingstest::HostView>(other);
        view = std::make_unique<settingstest::HostView>(bound);
        ToolDocument::Follow(view->view());
        run.reportList = &list;
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Optimise Document");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgOptimize(&run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
        // The state of both documents before the run, as a save would write them.
        view->saveCopy(dir.path() / "bound-before.pdf");
        otherView->saveCopy(dir.path() / "other-before.pdf");
    }
    ~OutcomeSetup() {
        panel->ShowTool(false);
        dialog->Destroy();
        fptest::pumpWindows();
        ToolDocument::Follow(nullptr);
        view.reset();
        otherView.reset();
        WriteSettings();
    }
    // Both open documents are as they were before the run.
    void expectDocumentsAsTheyWere() {
        view->saveCopy(dir.path() / "bound-after.pdf");
        otherView->saveCopy(dir.path() / "other-after.pdf");
        for (const char* name : {"bound", "other"}) {
            SCOPED_TRACE(name);
            const std::string before =
                outcomeObjects(dir.path() / (std::string(name) + "-before.pdf"));
            EXPECT_FALSE(before.empty());
            EXPECT_TRUE(before == outcomeObjects(dir.path() / (std::string(name) + "-after.pdf")))
                << "the document changed";
        }
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path bound = dir.path() / "bound.pdf";
    fs::path other = dir.path() / "other.pdf";
    std::unique_ptr<settingstest::HostView> otherView, view;
    fptest::MessageLines list;
    ToolRunContext run{outcomeEnglish()};
    wxDialog* dialog = nullptr;
    DlgOptimize* panel = nullptr;
};

// The record of the runs: the default set with the output intent removed and colour images
// resampled to 72 above 100 pixels per inch, so that the run changes the document step by step.
void setRecord(DlgOptimize* panel) {
    OptimizePara* p = panel->GetData()->editParams();
    ASSERT_NE(p, nullptr);
    p->removeOutputIntent = true;
    p->colorReso = 72;
    p->colorThresh = 100;
    fptest::pickChoice(panel->m_rangeChoice, 1);
}

// Asks the run to stop once the progress passes the value (the user's Escape in the window).
struct StopAt : ProgressCtrl {
    StopAt(ToolRunContext* run, int value) : run(run), value(value) {}
    void SetValue(int v) override {
        if (v > value && !stopped) {
            stopped = true;
            run->RequestAbort();
        }
    }
    ToolRunContext* run;
    int value;
    bool stopped = false;
};

} // namespace

TEST(OptimiseRunOutcome, ACancelledApplyLeavesEveryOpenDocumentAsItWas) {
    WINDOWTEST_NEED_HOST();
    // Cancelled once the progress passes a point: after the output intent went (before the
    // content step), and in the images step after the page content was rewritten (the
    // content and images steps share the span after the first 5 %).
    struct Case {
        int stopAfter;
        const char* lastStep;
    } cases[] = {{0, "Removing the output intent"}, {55, "Resampling and recompressing images"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        OutcomeSetup s("plain");
        setRecord(s.panel);
        StopAt stop(&s.run, c.stopAfter);
        s.run.progressCtrl = &stop;
        fptest::clickButton(s.panel->m_applyButton);
        s.run.progressCtrl = nullptr;
        EXPECT_TRUE(stop.stopped);
        const std::string all = s.list.all();
        EXPECT_NE(all.find(c.lastStep), std::string::npos) << all;
        EXPECT_NE(all.find("2 IDS_EXECUTION_ABORTED"), std::string::npos) << all;
        EXPECT_NE(all.find("IDS_OPTI_RunUndone"), std::string::npos) << all;
        EXPECT_EQ(PDDocGetFlags(s.view->pd()) & (PDDocNeedsSave | PDDocIsModified), 0)
            << "the document counts as unchanged";
        s.expectDocumentsAsTheyWere();
        // The same run not cancelled changes the document.
        s.list.lines.clear();
        fptest::clickButton(s.panel->m_applyButton);
        s.view->saveCopy(s.dir.path() / "done.pdf");
        EXPECT_EQ(outcomeObjects(s.dir.path() / "done.pdf").find("/OutputIntents"),
                  std::string::npos);
        EXPECT_EQ(s.list.all().find("IDS_OPTI_RunUndone"), std::string::npos) << s.list.all();
        EXPECT_NE(PDDocGetFlags(s.view->pd()) & PDDocNeedsSave, 0);
    }
}

TEST(OptimiseRunOutcome, AnApplyThatFailsOnABrokenImageLeavesEveryOpenDocumentAsItWas) {
    WINDOWTEST_NEED_HOST();
    OutcomeSetup s("broken");
    setRecord(s.panel);
    fptest::clickButton(s.panel->m_applyButton);
    const std::string all = s.list.all();
    // The steps before the failing one ran, the failure is reported and the document kept.
    EXPECT_NE(all.find("Removing the output intent"), std::string::npos) << all;
    EXPECT_NE(all.find("recompressImage"), std::string::npos) << all;
    EXPECT_NE(all.find("IDS_OPTI_RunUndone"), std::string::npos) << all;
    s.expectDocumentsAsTheyWere();
}

TEST(OptimiseRunOutcome, AChosenFileWhoseCopyCannotBeWrittenStaysAsItWas) {
    WINDOWTEST_NEED_HOST();
    OutcomeSetup s("plain");
    setRecord(s.panel);
    // A chosen file whose optimised copy cannot be written: its folder is read-only, and since
    // root writes there anyway, files may not grow beyond 4 KiB while the run saves (the
    // write fails as on a full disk).
    const fs::path locked = s.dir.path() / "locked";
    fs::create_directories(locked);
    const fs::path kept = locked / "kept.pdf";
    fs::copy_file(s.other, kept);
    const std::string bytes = fptest::readFile(kept);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths = {kept.wstring()};
        return a;
    });
    s.panel->RunOptimize(RunTarget::ChosenFiles);
    DialogWxFile::SetAnswerSeam(nullptr);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(fptest::readFile(kept), bytes);
    EXPECT_NE(s.list.all().find("kept.pdf"), std::string::npos) << s.list.all();
    for (const auto& entry : fs::directory_iterator(locked))
        EXPECT_EQ(entry.path().filename(), "kept.pdf") << "no scratch file is left";
    s.expectDocumentsAsTheyWere();
}

TEST(OptimiseRunOutcome, AFileListCancelledInItsFirstFileSavesNoFile) {
    WINDOWTEST_NEED_HOST();
    OutcomeSetup s("plain");
    setRecord(s.panel);
    // Cancelled after the first file's output intent went: that file is not saved, the next
    // one not run.
    const fs::path open = s.dir.path() / "open";
    fs::create_directories(open);
    const fs::path first = open / "first.pdf", second = open / "second.pdf";
    fs::copy_file(s.other, first);
    fs::copy_file(s.other, second);
    const std::string firstBytes = fptest::readFile(first);
    StopAt stop(&s.run, 0);
    s.run.progressCtrl = &stop;
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths = {first.wstring(), second.wstring()};
        return a;
    });
    s.panel->RunOptimize(RunTarget::ChosenFiles);
    DialogWxFile::SetAnswerSeam(nullptr);
    s.run.progressCtrl = nullptr;
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(s.list.all().find("2 IDS_EXECUTION_ABORTED"), std::string::npos) << s.list.all();
    EXPECT_EQ(fptest::readFile(first), firstBytes);
    EXPECT_EQ(fptest::readFile(second), firstBytes);
    s.expectDocumentsAsTheyWere();
}

TEST(OptimiseRunOutcome, AChosenFileOpenInTheHostIsOptimisedOnDiskAndItsDocumentStaysAsItWas) {
    WINDOWTEST_NEED_HOST();
    OutcomeSetup s("plain");
    setRecord(s.panel);
    // The same run over a copy nobody has open: what the file must become.
    const fs::path alone = s.dir.path() / "alone";
    fs::create_directories(alone);
    const fs::path copy = alone / "other.pdf";
    fs::copy_file(s.other, copy);
    for (const fs::path& chosen : {copy, s.other}) {
        SCOPED_TRACE(chosen.string());
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths = {chosen.wstring()};
            return a;
        });
        s.panel->RunOptimize(RunTarget::ChosenFiles);
        DialogWxFile::SetAnswerSeam(nullptr);
    }
    const std::string optimised = outcomeObjects(copy);
    EXPECT_NE(optimised, outcomeObjects(s.dir.path() / "other-before.pdf")) << "the run did nothing";
    EXPECT_TRUE(outcomeObjects(s.other) == optimised)
        << "the open file was not written as a file nobody has open";
    EXPECT_EQ(PDDocGetFlags(s.otherView->pd()) & PDDocNeedsSave, 0);
    s.expectDocumentsAsTheyWere();
}
