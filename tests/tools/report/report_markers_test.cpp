// The report tool's document markers over pikepdf documents opened in the in-process host: the
// two version readers, and the relinking of a report PDF to the document the user came from,
// by run identifier or by a broken link of the same file name (pikepdf reads the link back).
#include "tools/report/report_markers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/tool_factories.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;

namespace {

// argv: out, marker ("Report", "Informer" or "none"), version, run id (or "none"), link.
const char* const kMarkerDocument = R"PY(
import sys, pikepdf
from pikepdf import Dictionary, Name, String
out, marker, version, run, link = sys.argv[1:6]
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 200))
page = pdf.pages[0].obj
if marker != 'none':
    entry = Dictionary(Version=String(version))
    if link:
        entry.File = String(link)
    page.KRVS_Tools = Dictionary({'/' + marker: entry})
if run != 'none':
    pdf.Root.PieceInfo = Dictionary(KRVS_Tools=Dictionary(Private=Dictionary(PrfID=int(run))))
pdf.save(out)
)PY";

// Runs the script in Python to write the PDF to out, then hands out back so the call can be
// nested. "none" as marker leaves out the page entry, so version and link are ignored; "none" as
// run leaves out PieceInfo. An empty link writes no File key. A failed script is recorded with
// EXPECT, so the test carries on.
fs::path markerDocument(const fs::path& out, const std::string& marker, const std::string& version,
                        const std::string& run, const std::string& link = std::string()) {
    const auto r = reporttest::python(kMarkerDocument, {out.string(), marker, version, run, link});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// The report's "File" link as an absolute path.
const char* const kMarkerLink = R"PY(
import sys, os, pikepdf
pdf = pikepdf.open(sys.argv[1])
f = str(pdf.pages[0].obj.KRVS_Tools.Informer.get('/File', ''))
if f.startswith('.'):
    f = os.path.normpath(os.path.join(os.path.dirname(sys.argv[1]), f))
print(f)
)PY";

// Reads the link back through pikepdf. A stored link that starts with a dot is resolved against
// the report's own folder; another is returned as stored. The report must carry an Informer entry
// on its first page, or the script fails.
std::string markerLink(const fs::path& report) {
    const auto r = reporttest::python(kMarkerLink, {report.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Cuts the newline that print appends; a failed script may leave nothing to cut.
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

} // namespace

TEST(ReportMarkers, VersionsAreTheLeadingDigitsOfTheMarker) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    // Each reader looks at its own marker only, so "21.00.018" under Report gives 21 and 0. "v21"
    // gives 0 because it doesn't start with a digit.
    struct Case {
        const char* marker;
        const char* version;
        int report;
        int informer;
    } cases[] = {{"Report", "21.00.018", 21, 0},
                 {"Informer", "21.00.018", 0, 21},
                 {"Report", "v21", 0, 0},
                 {"Informer", "7", 0, 7},
                 {"none", "", 0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marker) + " " + c.version);
        const fs::path file =
            markerDocument(dir / ("m" + std::to_string(++n) + ".pdf"), c.marker, c.version, "none");
        settingstest::HostView view(file);
        // The readers return 0 for a null view, so without this stop a failed open would pass the
        // cases that expect 0.
        ASSERT_NE(view.view(), nullptr);
        EXPECT_EQ(GetReportVersion(view.view()), c.report);
        EXPECT_EQ(GetInformerVersion(view.view()), c.informer);
    }
    EXPECT_EQ(GetReportVersion(nullptr), 0);
    EXPECT_EQ(GetInformerVersion(nullptr), 0);
    // The document watcher reaches them through its hooks.
    EXPECT_EQ(GetReportDocumentHooks().reportVersion, &GetReportVersion);
    EXPECT_NE(GetReportDocumentHooks().link, nullptr);
}

TEST(ReportMarkers, AReportIsRelinkedToTheDocumentItWasMadeFor) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    fs::create_directories(dir / "moved");
    // The "old" folder is never created, which makes this link broken while its file name is still
    // job.pdf.
    const std::string stale = (dir / "old" / "job.pdf").string();
    const std::string existing = (dir / "other.pdf").string();
    // The target has to be on disk for the link to count as existing.
    markerDocument(dir / "other.pdf", "none", "", "none");
    struct Case {
        const char* what;
        std::string checkedRun;
        std::string reportRun;
        std::string link;
        const char* checkedName;
        bool relinked;
    } cases[] = {
        {"equal run identifiers relink even over an existing link", "77", "77", existing, "job.pdf",
         true},
        {"different run identifiers do not", "77", "78", stale, "job.pdf", false},
        {"without identifiers a broken link of the same name is relinked", "none", "none", stale,
         "job.pdf", true},
        {"... one of another name is not", "none", "none", stale, "else.pdf", false},
        {"... and an existing link stays", "none", "none", existing, "other.pdf", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The report and its saved copy have the same names in each case, so each case gets a
        // numbered folder, such as moved/3.
        const fs::path folder = dir / "moved" / std::to_string(++n);
        fs::create_directories(folder);
        const fs::path checked =
            markerDocument(folder / c.checkedName, "Report", "21.00.018", c.checkedRun);
        const fs::path report =
            markerDocument(folder / "job_rep1.pdf", "Informer", "21.00.018", c.reportRun, c.link);
        {
            settingstest::HostView checkedView(checked);
            settingstest::HostView reportView(report);
            EXPECT_EQ(
                RelinkReportDocument(reportView.view(), checkedView.view(), dir.path().c_str()),
                c.relinked);
            // Switching from a document to itself changes nothing.
            EXPECT_FALSE(
                RelinkReportDocument(reportView.view(), reportView.view(), dir.path().c_str()));
            // The flag must stay clear even in the cases where the link was rewritten.
            EXPECT_EQ(PDDocGetFlags(reportView.pd()) & PDDocNeedsSave, 0);
            // The new link is only in the open document, so a copy is written for pikepdf to read.
            // It goes beside the report so that a relative link resolves to the same place.
            reportView.saveCopy(folder / "saved.pdf");
        }
        // In the third case old/job.pdf becomes moved/3/job.pdf. Where nothing is relinked, the
        // original string must come back unchanged.
        EXPECT_EQ(markerLink(folder / "saved.pdf"), c.relinked ? checked.string() : c.link);
    }
}
