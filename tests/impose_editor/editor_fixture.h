// The imposition editor model's test environment: the in-process host bound, the language
// table read, a plug-in folder of the test's own holding the shipped factory settings, a
// configuration folder of its own, and recorders in place of the alerts and questions.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "impose_editor/job_content.h"
#include "impose_editor/job_submit.h"
#include "jobticket/impo_output_rec.h"
#include "support/test_support.h"
#include "view/qvx_system.h"

namespace impotest {

class EditorEnvironment : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One answer of the missing-file question: 1005 with the file to use, or 1006.
    struct MissingAnswer {
        int answer;
        std::string file;
    };

    fptest::TempDir dir_;
    std::filesystem::path base_;
    std::filesystem::path config_;
    std::vector<std::wstring> alerts_;
    // Names the missing-file question was asked with, and the answers it gives in order
    // (cancel once they run out).
    std::vector<std::wstring> asked_;
    std::deque<MissingAnswer> answers_;
    // Answers of the choice question (the first button once they run out) and the questions.
    std::deque<int> choices_;
    std::vector<std::wstring> questions_;
    // The file the file dialog chooses; empty: cancelled.
    std::string chosenFile_;

private:
    OSPath savedBase_;
    std::string savedUser_;
    std::string savedPreferences_;
};

// The job's content as the frame opens it: its documents opened and their pages handed to the
// job's page list; shown, the sheet view's own calculation runs once too, as on the screen.
std::unique_ptr<JobContent> openContent(JobRes& job, bool shown = false);

// The submit command's output run over the job's content, as JobSubmit::Run does it for the
// frame, with the files it wrote (each must pass qpdf --check) and the result of the output
// run once more with the same parameters and surfaces: the placed objects the files show.
struct Submitted {
    bool ok = false;
    std::wstring error;
    std::vector<std::filesystem::path> files;
    ImpoOutputRec result;
};
Submitted submitJob(JobRes& job, JobContent& content, const SubmitSettings& settings,
                    const SubmitChoices& choices = {});
// The same into a folder (made when missing) with the settings' other values.
Submitted submitJob(JobRes& job, JobContent& content, const std::filesystem::path& folder,
                    SubmitSettings settings = {}, const SubmitChoices& choices = {});

// A run refused before anything was written: not done, its message holding `expected`, no file
// written and its output folder empty or never made.
void expectRefused(bool ok, const std::wstring& message, const std::string& expected,
                   const std::vector<std::filesystem::path>& files,
                   const std::filesystem::path& out);

// Numbered pages made by ReportLab: count pages of width x height points, each showing its
// number in the middle, with a trim box inset by bleed points.
void makeNumberedPdf(const std::filesystem::path& file, int count, double width = 595.2756,
                     double height = 841.8898, double bleed = 0);
// The same pages with their trim (inset by bleed) filled in pure green, the number in black.
void makeGreenPages(const std::filesystem::path& file, int count, double width, double height,
                    double bleed);
// Numbered A4 pages by ReportLab in records of the given page counts ("4,4,4"), each record's
// first page marked by a top-level bookmark, as variable-data documents mark them.
void makeRecordsPdf(const std::filesystem::path& file, const std::string& counts);
// The same numbered pages drawn by cairo (its PDF surface, its own font subsets).
void makeCairoNumberedPdf(const std::filesystem::path& file, int count, double width = 595.2756,
                          double height = 841.8898);

} // namespace impotest
