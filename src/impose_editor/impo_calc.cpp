// The imposition run of the editor.
#include "impose_editor/impo_calc.h"

#include <string>
#include <utility>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "base/text_with_name.h"
#include "impose_editor/job_res.h"
#include "imposition/impo_allocate_scheme.h"
#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "infra/dbg_client.h"
#include "jobticket/up_exception.h"
#include "view/qvx_properties.h"

namespace {

constexpr const char* kRun = "ImpoCalc::UpdateResultData";

[[noreturn]] void runFailure(const char* key, const std::wstring& logged) {
    DBG_TRACE(DBG::LEVEL_ERROR, kRun, logged);
    std::string text;
    StringAssignWide(text, QVXProperties::Instance().GetString(key));
    throw TException(text, kRun, __LINE__, "TException");
}

// A PDF mark whose file cannot be opened is the user's to put right: the message names the mark
// and its file, and the frame shows it as it stands.
[[noreturn]] void markFileFailure(const RIRI::MarkFileException& e) {
    DBG_TRACE(DBG::LEVEL_ERROR, kRun, e.what());
    std::string text;
    StringAssignWide(text,
                     TextWithValues(QVXProperties::Instance().GetString("IDS_ERR_PDFMARKFILE"),
                                    {std::to_wstring(e.markIndex() + 1), e.file()}));
    throw IVException(IVException::USER_MESSAGE, text, kRun, __LINE__);
}

std::wstring runEngineText(const RIRI::UPException& e) {
    return DBG::toWide(std::string(e.typeName() ? e.typeName() : "") + ": " + e.what());
}

ImpoCalc::RunProbe& runProbe() {
    static ImpoCalc::RunProbe probe;
    return probe;
}

} // namespace

void ImpoCalc::SetRunProbe(RunProbe probe) {
    runProbe() = std::move(probe);
}

ImpoCalc::ImpoCalc() : output_(std::make_unique<RIRI::ImpoDataOut>()) {
    DBG_TRACE_SCOPE("ImpoCalc::ImpoCalc");
}

ImpoCalc::~ImpoCalc() {
    DBG_TRACE_SCOPE("ImpoCalc::~ImpoCalc");
    output_.reset();
    DBG_TRACE(DBG::LEVEL_TEST, "ImpoCalc::~ImpoCalc", "ImpoCalc object deleted");
}

ImpoOutputRec* ImpoCalc::GetResultData() {
    DBG_TRACE_SCOPE("ImpoCalc::GetResultData");
    return &output_->result();
}

void ImpoCalc::ReleaseResultData() {
    DBG_TRACE_SCOPE("ImpoCalc::ReleaseResultData");
    output_->result() = ImpoOutputRec();
}

size_t ImpoCalc::CountSheets() {
    size_t n = 0;
    for (const ImpoSignatureRec& sig : output_->result().PrintLayout.vSignatures)
        n += sig.vSheets.size();
    return n;
}

void ImpoCalc::ConvertPagesMetaData(const std::vector<PageMetaData>& pages, JobRes& job) {
    DBG_TRACE_SCOPE("ImpoCalc::ConvertPagesMetaData");
    PagesMetaDataRec& rec = job.pagesMetaData;
    rec.vPages.clear();
    rec.vSegmentStarts.clear();
    const JobDataRec& data = job.jobData;
    int32_t kept = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (data.printRangeMode == 1) {
            const int32_t n = static_cast<int32_t>(i) + 1;
            bool inRange = false;
            for (const auto& [first, last] : data.vPrintRanges)
                if (n >= first && n <= last) {
                    inRange = true;
                    break;
                }
            if (!inRange)
                continue;
        }
        rec.vPages.push_back(pages[i]);
        ++kept;
        if (pages[i].segmentStart)
            rec.vSegmentStarts.push_back(kept);
    }
    rec.segmented = rec.vSegmentStarts.empty() ? 0 : 1;
}

void ImpoCalc::UpdateResultData(JobRes& job, const std::map<int32_t, std::wstring>& variants,
                                int32_t variantIndex, int32_t mode, int32_t outputKind,
                                int32_t layoutOption) {
    DBG_TRACE_SCOPE(kRun);
    if (runProbe())
        runProbe()();
    job.impoData.templateCreationMode = job.jobData.vDocuments.empty() ? 1 : 0;
    ImpoOutputRec& result = output_->result();
    result.viewMode = (mode & kSheetViewRun) ? 1 : 2;
    result.viewScale = 1.0;
    result.sideDistance = 36.0;
    result.sheetNumber = variantIndex + 1;
    result.displayFlag = 1;
    result.displayKind = layoutOption == kFrontSide || layoutOption == kBackSide ? layoutOption : 0;
    result.outputScope = outputKind == kOutputFoldingSheets ? 1
                         : outputKind == kOutputPerSheet    ? 2
                                                            : 0;
    result.SelectedSurfaceVariants = variants;
    result.keepMarksInMemory = runFlag ? 1 : 0;

    try {
        RIRI::ImpoParameterDataIn input;
        input.parameters.params() = job.impoData;
        input.parameters.jobData() = job.jobData;
        // The pages are lent to the run, which gives them back as it took them (a copy of a
        // long job's records is not held beside them), and come back also when it throws.
        input.content.pages() = std::move(job.pagesMetaData);
        struct PagesBack {
            PagesMetaDataRec& job;
            PagesMetaDataRec& lent;
            ~PagesBack() { job = std::move(lent); }
        } pagesBack{job.pagesMetaData, input.content.pages()};
        output_->invalidate();
        {
            RIRI::ImpoAllocateScheme scheme;
            scheme.SetLayoutInstructions(input, result);
        }
        // Consecutive and cut work run as a one-up perfect binding: that stand-in is the run's,
        // not the job's (taken over, a sequential job was saved as "Perfect" without its
        // folding scheme).
        const ImpoLayoutParams& own = job.impoData.PrintLayout;
        const int32_t type = own.pageDistributionType;
        const FoldingSchemaRec schema = own.FoldingSchema;
        job.impoData = std::move(input.parameters.params());
        if (type == 0 || type == 1 || type == 4 || type == 5) {
            ImpoLayoutParams& back = job.impoData.PrintLayout;
            back.pageDistributionType = type;
            back.FoldingSchema.numberUpX = schema.numberUpX;
            back.FoldingSchema.numberUpY = schema.numberUpY;
            back.FoldingSchema.pages = schema.pages;
        }
        job.jobData = std::move(input.parameters.jobData());
    } catch (const RIRI::UPException& e) {
        runFailure("IDS_ERR_CALCIMPOSITION", runEngineText(e));
    } catch (...) {
        runFailure("IDS_ERR_CALCIMPOSITION",
                   L"Unknown error when calling <RIRI::MyZovuZarovo.processJob>");
    }

    job.CloseMarkDocs();
    // The layout step builds the result afresh and carries only the display settings over; the
    // writer must still see the run flag, or the mark documents go to files nobody opens and the
    // sheets are written without their cut, fold and register marks.
    result.keepMarksInMemory = runFlag ? 1 : 0;

    try {
        RIRI::ImpoDataWriter writer;
        writer.put(OSPath(), &job.impoData, &job.jobData, &result,
                   {.useJDFWriter = true,
                    .writeResult = true,
                    .createMarks = true,
                    .marksLayer = 1,
                    .appe = 1});
    } catch (const RIRI::MarkFileException& e) {
        markFileFailure(e);
    } catch (const RIRI::UPException& e) {
        const std::wstring logged = L"Error while creating result data - " + runEngineText(e);
        DBG_TRACE(DBG::LEVEL_ERROR, kRun, logged);
        throw IVException(IVException::UNKNOWN, DBG::toNarrow(logged), kRun, __LINE__);
    } catch (...) {
        runFailure("IDS_ERR_CREATESLUGLINE",
                   L"Unknown error when calling <RIRI::ImpoDataOut.m_Writer.put>");
    }

    job.UpdMarkDocVec();
}
