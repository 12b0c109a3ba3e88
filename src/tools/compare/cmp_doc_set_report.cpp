// The compare set's report runs: page pairs over two ranges through the report tool's compare
// report, and the one-page report of a result file's difference raster.
#include "tools/compare/cmp_doc_set.h"

#include <cstdio>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/compare_report_service.h"

namespace {

// The run's list gets what the set held from before, and the set starts the run clean: an old
// error (a source that did not open) is shown once instead of blocking every later report.
void cmpHandOverMessages(AnyInfo& from, AnyInfo& to) {
    to.append(from);
    from.clear();
}

void cmpOpenInHost(const std::string& path) {
    // An exception raised by the host ends in the empty handler: the report is already saved, so a
    // failure to show it does not fail the run. A return added between DURING and HANDLER would
    // leave the host's exception frame on its stack.
    DURING
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fs, path.c_str());
    if (name) {
        AVDocOpenFromFile(name, fs, nullptr);
        ASFileSysReleasePath(fs, name);
    }
    HANDLER
    END_HANDLER
}

} // namespace

// Derives the path from document A's file name and current page. Both writers and the frame's
// RunReport call it, so they agree on the path. The result is empty when A is not there or has no
// path, and the writers take that as a failure.
std::string CMPDocSet::ReportPath(const FilePath& reportFolder) const {
    FilePath pathA;
    if (!docA_ || !docA_->getPath(pathA) || pathA.empty())
        return std::string();
    FilePath name = pathA.getFileName();
    name.removeExtension();
    FilePath report = reportFolder;
    report.addSeparator();
    report.append(name);
    char suffix[32];
    // Pages count from 0 in the set and from 1 in the name: plan.pdf at pageA_ 4 gives
    // plan_p5.pdf.
    std::snprintf(suffix, sizeof suffix, "_p%d.pdf", pageA_ + 1);
    report.appendUtf8(suffix);
    return report.getUtf8();
}

// Walks both ranges in step, adds the pages of each compared pair to one report document and saves
// that once at the end. True means the file was saved.
bool CMPDocSet::WriteReport(int strength, double resolution, IgnoredInks ignored,
                            const CompareReportOptions& options, ResolutionUnit unit,
                            const PageRange& rangeA, const PageRange& rangeB,
                            const FilePath& reportFolder, AnyProgress* progress, AnyAbort* abort,
                            ReportAfter after, AnyInfo& runInfo) {
    cmpHandOverMessages(info_, runInfo);
    if (!docA_ || !docB_)
        return false;
    std::unique_ptr<CompareReportWriter> writer = NewCompareReportWriter();
    const std::string path = ReportPath(reportFolder);
    if (!writer || path.empty()) {
        runInfo.addMessage(kInfoError, 57, path.empty() ? "report" : path.c_str(), kInfoAddNew);
        return false;
    }
    // A resolution per centimetre is turned into one per inch first: 100 goes in as 254.
    writer->init(strength, boxKind_,
                 unit == ResolutionUnit::PerCentimetre ? resolution * 2.54 : resolution, ignored);
    // The report's own list: what the run handed over must not read as this run's failure.
    AnyInfo reportInfo;
    PDFTool report(FilePath(), FilePath(path.c_str()), docA_->getTempFolder(), &reportInfo,
                   abort, progress, docA_->getResourceFolder());
    // Without a usable output document no pair is compared, and its errors reach the caller
    // through runInfo.
    if (reportInfo.hasErrors()) {
        runInfo.append(reportInfo);
        return false;
    }
    SColTable* inks = GetColors();
    const int32_t b = progress ? progress->spanBegin : 0;
    const int32_t e = progress ? progress->spanEnd : 100;
    const int n = std::max(1, int(rangeA.count()));
    bool lastOk = false;
    int k = 0;
    // The range that runs out first ends the run: five pages against three give three pairs.
    for (int32_t u = rangeA.first(), v = rangeB.first(); u >= 0 && v >= 0;
         u = rangeA.nextPage(u), v = rangeB.nextPage(v), ++k) {
        // An abort seen here leaves lastOk as the previous pair set it, so pairs already written
        // still go to the save. Before the first pair it is false and nothing is saved.
        if (abort && abort->isAborted())
            break;
        if (progress) {
            // Each pair gets its share of the caller's span: from 0 to 100 with three pages in A,
            // the second pair runs from 33 to 66. The 64-bit product keeps a wide span from
            // overflowing.
            progress->spanBegin = int32_t(b + int64_t(e - b) * k / n);
            progress->spanEnd = int32_t(b + int64_t(e - b) * (k + 1) / n);
        }
        lastOk = writer->comparePages(*docA_, u, *docB_, v, inks, progress, abort) &&
                 writer->writePages(report, options, k == 0);
        // One failed pair gives up the whole report, pages written earlier included.
        if (!lastOk)
            break;
    }
    if (progress) {
        progress->spanBegin = b;
        progress->spanEnd = e;
    }
    const bool saved = lastOk && report.numPages() > 0 && report.save(PDFTool::Save::Full);
    runInfo.append(reportInfo);
    cmpHandOverMessages(info_, runInfo);
    if (saved && after == ReportAfter::Opened)
        cmpOpenInHost(path);
    return saved;
}

bool CMPDocSet::WriteResultReport(int width, int height, const uint8_t* diffRaster, int threshold,
                                  const CompareReportOptions& options, const FilePath& reportFolder,
                                  AnyProgress* progress, AnyAbort* abort, ReportAfter after,
                                  AnyInfo& runInfo) {
    cmpHandOverMessages(info_, runInfo);
    if (!docA_ || !docB_ || !diffRaster || width <= 0 || height <= 0)
        return false;
    const double w = boxA_[2] - boxA_[0], h = boxA_[3] - boxA_[1];
    if (!(w > 0) || !(h > 0)) {
        // A mean resolution over an empty box would divide by zero.
        runInfo.addMessage(kInfoError, 1, "The compared box is empty", kInfoAddNew);
        return false;
    }
    std::unique_ptr<CompareReportWriter> writer = NewCompareReportWriter();
    const std::string path = ReportPath(reportFolder);
    if (!writer || path.empty()) {
        runInfo.addMessage(kInfoError, 57, path.empty() ? "report" : path.c_str(), kInfoAddNew);
        return false;
    }
    // The resolution is the mean of both axes, half of 72 * pixels / points from each: 1700 by
    // 2200 pixels over 612 by 792 points give 100 + 100 = 200.
    writer->init(4, boxKind_, height * 36 / h + width * 36 / w, IgnoredInks{});
    writer->setThresholds(threshold, threshold);
    AnyInfo* previous = docA_->getInfo();
    const bool compared = writer->compareRaster(*docA_, pageA_, *docB_, pageB_, width, height,
                                                diffRaster, boxA_, GetColors(), progress, abort);
    const bool written = compared && writer->writeReportFile(path.c_str(), options);
    // Document A's own list is emptied into the run's too, whether or not the report was written.
    if (previous)
        cmpHandOverMessages(*previous, runInfo);
    if (written && after == ReportAfter::Opened)
        cmpOpenInHost(path);
    return written;
}
