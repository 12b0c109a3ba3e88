// The job frame of a job's resources, opened and closed as the window tests drive it, and the
// pages its jobs impose.
#pragma once

#include <wx/gdicmn.h>

#include <filesystem>
#include <string>

#include "impose_editor/job.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace impotest {

// Eight A4 pages by ReportLab, each showing "P" and its number in the middle.
inline bool makeEightPages(const std::filesystem::path& file) {
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 9):
    c.setFont("Helvetica", 24)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
    return fptest::runProgram({fptest::python3(), "-c", script, file.string()}).exitCode == 0;
}

// The frame of res (which it owns), opened and shown until it settles.
inline Job* openJobFrame(JobRes* res, const wchar_t* title) {
    auto* job = new Job(GetAcrobatFrame(), nullptr, res, title, wxPoint(80, 80), wxSize(1000, 800));
    job->Open();
    EXPECT_TRUE(fptest::showAndSettle(job));
    return job;
}

// Closed without the save question.
inline void closeJobFrame(Job* job) {
    job->GetJobRes()->modified = 0;
    job->Close(true);
    fptest::pumpWindows();
}

} // namespace impotest
