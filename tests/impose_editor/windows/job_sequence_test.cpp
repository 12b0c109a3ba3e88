// Jobs one after the other in one host session: a job opened beside the session's first job,
// or after it was closed, prints the information text the first one printed (the words and
// their places on the submitted sheets, pdftotext -bbox), with the same font. The session's
// first job stores the information text's font keys empty until it closes.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;

struct Word {
    std::string text;
    double x, y;
};

// Words of pdftotext -bbox on each page with their centres.
std::vector<std::vector<Word>> words(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<Word>> pages;
    const std::regex page("<page width="),
        word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
             "([^<]*)</word>");
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page))
            pages.emplace_back();
        else if (std::regex_search(line, m, word) && !pages.empty())
            pages.back().push_back({m[5], (std::stod(m[1]) + std::stod(m[3])) / 2,
                                    (std::stod(m[2]) + std::stod(m[4])) / 2});
    }
    return pages;
}

class JobSequence : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return 2; });
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 24)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
        pdf_ = dir_.path() / "Doc.pdf";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf_.string()}).exitCode, 0);
    }
    void TearDown() override {
        for (Job* job : open_)
            close(job);
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        fptest::pumpWindows();
    }

    Job* open() {
        auto* res = new JobResStd({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
        auto* job =
            new Job(GetAcrobatFrame(), nullptr, res, L"Doc", wxPoint(80, 80), wxSize(1000, 800));
        job->Open();
        open_.push_back(job);
        EXPECT_TRUE(fptest::showAndSettle(job));
        EXPECT_TRUE(fptest::waitForWindows([&] { return !job->GetSheetView()->FitPending(); }));
        fptest::pumpWindows();
        return job;
    }
    // Closed by the user, answering no to the save question.
    void close(Job* job) {
        std::erase(open_, job);
        job->Close(true);
        fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; });
    }
    // The information text put on through the sheet view's menu over the first placed page.
    void informationTextOn(Job* job) {
        ImposedView* view = job->GetSheetView();
        GEVGraficObject* o = view->FindObject(L"PlacedPage", L"PlacedOrd", 1);
        ASSERT_NE(o, nullptr);
        GEVRect d;
        view->get_DC().PageToDeviceRect(o->GetBounds(), d);
        const wxPoint at = job->ScreenToClient(
            view->ClientToScreen(wxPoint(int(d.x + d.width * 0.3), int(d.y + d.height * 0.2))));
        job->ContextMenuAt(at, MenuDisplay::BuiltOnly);
        job->ContextCommand(QVXProperties::Instance().GetId("IDS_MN_INFOTEXT"));
        ASSERT_EQ(job->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod,
                  L"InfoLine");
    }
    // The sheets submitted into a folder of their own, one file.
    fs::path submit(Job* job, const std::string& folder) {
        SubmitSettings settings;
        fs::create_directories(dir_.path() / folder);
        settings.outputFolder = OSPath((dir_.path() / folder).wstring());
        EXPECT_TRUE(job->Submit(settings, {}));
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_.path() / folder))
            files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }

    impotest::EditorFolders dir_;
    fs::path pdf_;
    std::vector<Job*> open_;
    std::vector<std::wstring> alerts_;
};

TEST_F(JobSequence, TheNextJobPrintsTheInformationTextAsTheFirst) {
    struct Case {
        const char* name;
        bool firstStaysOpen;
    };
    const Case cases[] = {{"beside the first", true}, {"after the first closed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a session of its own: its preferences start empty.
        Preferences::Exit();
        Job* first = open();
        informationTextOn(first);
        const std::wstring font = first->GetJobRes()->impoData.PrintLayout.Marks.InfoText.font;
        EXPECT_FALSE(font.empty());
        const auto alone = words(submit(first, std::string(c.name) + " first"));
        if (!c.firstStaysOpen)
            close(first);

        Job* next = open();
        EXPECT_EQ(next->GetJobRes()->impoData.PrintLayout.Marks.InfoText.font, font);
        informationTextOn(next);
        const auto sheets = words(submit(next, std::string(c.name) + " next"));
        ASSERT_EQ(sheets.size(), alone.size());
        ASSERT_EQ(sheets.size(), 2u);
        for (size_t p = 0; p < sheets.size(); ++p) {
            SCOPED_TRACE("sheet side " + std::to_string(p));
            bool named = false;
            for (const Word& w : sheets[p])
                named = named || w.text == "Doc";
            EXPECT_TRUE(named);
            ASSERT_EQ(sheets[p].size(), alone[p].size());
            for (size_t k = 0; k < sheets[p].size(); ++k) {
                // The line's date and time may have moved on between the two submits; their
                // digits are of one width, so every word keeps its place.
                if (sheets[p][k].text.find_first_of("0123456789") == std::string::npos)
                    EXPECT_EQ(sheets[p][k].text, alone[p][k].text);
                EXPECT_NEAR(sheets[p][k].x, alone[p][k].x, 0.01);
                EXPECT_NEAR(sheets[p][k].y, alone[p][k].y, 0.01);
            }
        }
        while (!open_.empty())
            close(open_.back());
    }
    EXPECT_TRUE(alerts_.empty());
}

} // namespace
