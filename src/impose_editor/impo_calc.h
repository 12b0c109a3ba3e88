// ImpoCalc: one imposition of a job through the engine. It owns the engine's output data set,
// fills the run settings of the result, lays the job out on copies of the job's records
// (copied back only after success), lets the writer make the result's mark files and
// collects the mark documents again. Failures are TException with a user text, or
// IVException.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jobticket/impo_output_rec.h"
#include "jobticket/impo_sheet_rec.h"

class JobRes;
namespace RIRI {
class ImpoDataOut;
}

class ImpoCalc {
public:
    ImpoCalc();
    virtual ~ImpoCalc();
    ImpoCalc(const ImpoCalc&) = delete;
    ImpoCalc& operator=(const ImpoCalc&) = delete;

    ImpoOutputRec* GetResultData();
    // Lets the result go (an empty one stays), its memory given back.
    void ReleaseResultData();
    // The sheets of all signatures of the result.
    size_t CountSheets();
    // The delivered pages into the job's page metadata: print-range mode 1 keeps only pages in
    // the ranges; record starts become 1-based segment starts of the kept list.
    void ConvertPagesMetaData(const std::vector<PageMetaData>& pages, JobRes& job);
    // The run's mode: bit 0 set for the sheet view's own calculation (mirrored view).
    enum RunMode : int32_t { kSheetViewRun = 1, kOutputRun = 2 };
    // What an output writes: sheets, folding sheets (output scope 1) or a print range per sheet
    // (output scope 2).
    enum OutputKind : int32_t { kOutputSheets = 1, kOutputFoldingSheets = 2, kOutputPerSheet = 4 };
    // The sides shown: the front or the back alone, or both.
    enum SideOption : int32_t { kFrontSide = 1, kBackSide = 2, kBothSides = 3 };
    // variantIndex: the sheet offset; mode a RunMode, outputKind an OutputKind, layoutOption a
    // SideOption (other values as the job carries them: no side, no output scope).
    void UpdateResultData(JobRes& job, const std::map<int32_t, std::wstring>& variants,
                          int32_t variantIndex, int32_t mode, int32_t outputKind,
                          int32_t layoutOption);

    bool runFlag = true;

    // Tests only: called as each run starts, before the run touches the job; what it throws
    // leaves the run unchanged, as a failure of a host call or an allocation would.
    using RunProbe = std::function<void()>;
    static void SetRunProbe(RunProbe probe);

private:
    std::unique_ptr<RIRI::ImpoDataOut> output_;
};
