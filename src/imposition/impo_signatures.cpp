// Signatures of a layout: the job's sub-jobs walked one after the other, the sheets each needs
// calculated (N-up) or the template's sheets reiterated, with a dry pass that decides the
// media of every sheet first when the job's media differ in size.
#include "imposition/impo_allocate_scheme.h"

#include <cmath>
#include <string>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"

namespace RIRI {

namespace {


// One filled side is enough, so a sheet whose back alone carries pages still counts as used.
bool hasObjects(const ImpoSheetRec& sheet) {
    return !sheet.Front.vPlacedObjects.empty() || !sheet.Back.vPlacedObjects.empty();
}

} // namespace

// Puts -1 into the counts, the media index and the head's dimensions, so a signature not yet
// calculated can't pass for an empty one, whose counts are 0. Lists and names from an earlier use
// go too.
int32_t ImpoAllocateScheme::InvalidateSignature(ImpoSignatureRec& signature) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::InvalidateSignature");
    signature.numSheets = signature.numSurfaces = -1;
    signature.scaledPages = signature.firstScaledPage = -1;
    signature.mediaIndex = -1;
    signature.mediaName = L"Invalid";
    signature.Head.dimensionX = signature.Head.dimensionY = -1.0;
    signature.vSheets.clear();
    signature.secondName.clear();
    signature.vColorants.clear();
    return 1;
}

// Goes through InvalidateSignature first to drop everything old, then sets only the counts to 0.
// The head's dimensions and the media index therefore stay at -1 until the sheets are calculated.
int32_t ImpoAllocateScheme::PrepareSignature(ImpoSignatureRec& signature) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::PrepareSignature");
    InvalidateSignature(signature);
    signature.numSheets = signature.numSurfaces = 0;
    signature.scaledPages = signature.firstScaledPage = 0;
    signature.mediaIndex = -1;
    signature.mediaName = L"Body";
    signature.vSheets.clear();
    return 1;
}

// Yields either one signature per sub-job (segmented work with bit 2 of optionsFlags set) or one
// signature for the whole job. Progress is held in members: CalculateSignature moves subJobIndex
// and absoluteOrd on, and the next call resumes from there. sheetNumber runs on through all
// signatures.
bool ImpoAllocateScheme::CalculateSignatures(const ImpoDataRec& params, const JobDataRec& job,
                                             const PagesMetaDataRec& pages,
                                             std::vector<ImpoSignatureRec>& list,
                                             int32_t& sheetNumber, int32_t& subJobSheet) {
    constexpr const char* kName = "ImpoAllocateScheme::CalculateSignatures";
    DBG_TRACE_SCOPE(kName);
    const std::size_t subJobs = pages.vSegmentStarts.size();
    if (segmented && (params.optionsFlags & 2)) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  "Placing " << pages.vPages.size() << " Pages, aggregated in " << subJobs
                             << " sub-jobs to create " << subJobs
                             << " separate Signature(s) for a Layout");
        // Must be set before the first call: it makes doneWithSubJobs stop after a single sub-job.
        // Otherwise the first signature would swallow all of them.
        perSubJobSignatures = true;
        do {
            ImpoSignatureRec signature;
            PrepareSignature(signature);
            if (!CalculateSignature(params, job, pages, signature, sheetNumber, subJobSheet))
                return false;
            // A sub-job that gave no sheet leaves no entry in the list and does not use up a
            // signature number.
            if (!signature.vSheets.empty()) {
                list.push_back(std::move(signature));
                ++signatureCounter;
            }
        } while (static_cast<std::size_t>(subJobIndex) < subJobs);
        return true;
    }
    ImpoSignatureRec signature;
    // The result is kept apart from the list: a job that yields no sheet adds no signature, yet
    // the call still succeeds.
    const int32_t result =
        CalculateSignature(params, job, pages, signature, sheetNumber, subJobSheet);
    if (!signature.vSheets.empty()) {
        list.push_back(std::move(signature));
        ++signatureCounter;
    }
    return result != 0;
}

namespace {
// Shared by the helpers below, so their traces and errors are reported under CalculateSignature,
// whichever of them raised them.
constexpr const char* kSignatureName = "ImpoAllocateScheme::CalculateSignature";
} // namespace

// Segment starts are page numbers counted from 1, and a sub-job ends where the next one starts.
// With 10 pages and starts 1, 5, 8 the counts are 4, 3 and 3.
int64_t ImpoAllocateScheme::subJobPageCount(const PagesMetaDataRec& pages, std::size_t i) const {
    const int64_t total = static_cast<int64_t>(pages.vPages.size());
    const std::vector<int32_t>& starts = pages.vSegmentStarts;
    const int64_t start = impoAt(starts, static_cast<long long>(i));
    // The last sub-job has no successor, so it ends at a start one past the last page: 11 - 8 = 3
    // in a job of 10 pages.
    const int64_t next = i + 1 < starts.size() ? starts[i + 1] : total + 1;
    // The count is checked against the pages not yet consumed: after a first sub-job of 4 pages
    // out of 10, absoluteOrd is 4 and at most 6 may follow. A count of 0 passes.
    const int64_t N = next - start;
    // Sub-jobs that could never be placed, or whose sheets could not be counted, are refused
    // before a sheet is built.
    if (N < 0 || N > total - absoluteOrd)
        throwEngineError(kInvalidTicketParameters, kSignatureName, __LINE__);
    return N;
}

// Sets mediaDiffers, which decides whether the sheet loops run their dry pass. Each of the three
// assigned media is compared with media type 0, not with one another.
void ImpoAllocateScheme::checkSheetMedia(const ImpoMediaRec& media) {
    const int32_t* a = media.theMAssign;
    // With all three assignments at type 0 there is nothing to compare. mediaDiffers then keeps
    // the value it had before.
    if (viewMode == 0 || (a[0] == 0 && a[1] == 0 && a[2] == 0))
        return;
    const std::vector<MediaTypeRec>& types = media.theMConfigInfo.vMediaTypes;
    const MediaTypeRec& first = impoAt(types, 0);
    mediaDiffers = false;
    for (int i = 0; i < 3; ++i) {
        const MediaTypeRec& other = impoAt(types, a[i]);
        // Only whole units count: 595.2 and 595.9 are the same size, 595.9 and 596.1 are not.
        if (std::trunc(first.dimension[0]) != std::trunc(other.dimension[0]) ||
            std::trunc(first.dimension[1]) != std::trunc(other.dimension[1]))
            mediaDiffers = true;
    }
}

// Expects subJobIndex to have been advanced already. Unsegmented work is done after one round, and
// so is a call that builds the signature of a single sub-job.
bool ImpoAllocateScheme::doneWithSubJobs(const PagesMetaDataRec& pages) const {
    return !segmented || static_cast<std::size_t>(subJobIndex) >= pages.vSegmentStarts.size() ||
           perSubJobSignatures;
}

// Fills one signature by the method of the job: 2 repeats the template's sheets, any other value
// calculates a grid. Both helpers take up the sub-jobs at subJobIndex and leave it behind the last
// one they handled.
int32_t ImpoAllocateScheme::CalculateSignature(const ImpoDataRec& params, const JobDataRec& job,
                                               const PagesMetaDataRec& pages,
                                               ImpoSignatureRec& signature, int32_t& sheetNumber,
                                               int32_t& subJobSheet) {
    constexpr const char* kName = kSignatureName;
    DBG_TRACE_SCOPE(kName);
    PrepareSignature(signature);
    const int64_t total = static_cast<int64_t>(pages.vPages.size());
    // A job without pages is reported but goes on; TIFF content is exempt from the message.
    if (!job.tiffContent && total == 0)
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "No Pages to assign to the Signature");
    if (impoMethod == 2) {
        calculateReiteratedSheets(params, job, pages, signature, sheetNumber, subJobSheet);
        // Counted from the list and not from the reiterations, because sheets that stayed empty
        // were skipped.
        signature.numSheets = static_cast<int32_t>(signature.vSheets.size());
    } else {
        calculateGridSheets(params, job, pages, signature, sheetNumber, subJobSheet);
    }
    return 1;
}

// Runs through the template's sheets as often as the pages of a sub-job need. Unsegmented work
// takes one round with the pageCount and reiterations that were set before the call.
void ImpoAllocateScheme::calculateReiteratedSheets(const ImpoDataRec& params, const JobDataRec& job,
                                                   const PagesMetaDataRec& pages,
                                                   ImpoSignatureRec& signature,
                                                   int32_t& sheetNumber, int32_t& subJobSheet) {
    constexpr const char* kName = kSignatureName;
    const int64_t total = static_cast<int64_t>(pages.vPages.size());
    const std::vector<int32_t>& starts = pages.vSegmentStarts;
    const std::vector<ImpoSheetRec>& tsheets = params.Template.Data.Sig.vSheets;
    const int32_t t = static_cast<int32_t>(tsheets.size());
    // Guards the division by pagesPerReiteration below.
    if (pagesPerReiteration < 1)
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    if (!perSubJobSignatures) {
        if (segmented)
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Placing " << total << " Pages, aggregated in " << starts.size()
                                 << " sub-jobs to create reiterated Signature(s) (each "
                                    "containing "
                                 << t << " Sheet(s) ) to create one 'fully expanded' Signature");
        else
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Placing " << total << " Pages on " << reiterations
                                 << " reiterated Signature(s) (each containing " << t
                                 << " Sheet(s) ) to create one 'fully expanded' Signature");
    }
    for (;;) {
        if (segmented) {
            // Sheets are numbered twice: subJobSheet starts again at 1 with each sub-job, while
            // sheetNumber runs on through the output.
            subJobSheet = 1;
            const int64_t N = subJobPageCount(pages, static_cast<std::size_t>(subJobIndex));
            pageCount = static_cast<int32_t>(N);
            // Rounds up: with 4 pages per reiteration, 8 pages take 7 / 4 + 1 = 2 and 10 pages
            // take 9 / 4 + 1 = 3. For 0 pages the division truncates to 0, so one reiteration
            // still runs unless pagesPerReiteration is 1.
            reiterations = (pageCount - 1) / pagesPerReiteration + 1;
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Placing " << N << " Pages from " << subJobIndex + 1 << ". sub-job on "
                                 << reiterations
                                 << " reiterated Signature(s) to fill up the final Signature...");
        }
        checkSheetMedia(params.PrintLayout.Media);
        for (currentReiteration = 0; currentReiteration < reiterations; ++currentReiteration) {
            for (int32_t j = 0; j < t; ++j) {
                // A new record for each template sheet, so the objects tested by hasObjects can
                // only come from this reiteration.
                ImpoSheetRec sheet;
                sheet.outputSheetNumber = sheetNumber;
                sheet.sheetNumber = subJobSheet;
                subJobSheetNumber = subJobSheet;
                if (viewMode != 0 && mediaDiffers) {
                    // The dry pass works on the same sheet record as the real one, which is how
                    // its findings reach it. Both flags must be back before the second call, or
                    // that would produce nothing either.
                    produce = false;
                    bodyPass = true;
                    ReiterateSheet(j, params, job, pages, sheet);
                    produce = true;
                    bodyPass = false;
                }
                ReiterateSheet(j, params, job, pages, sheet);
                if (!hasObjects(sheet)) {
                    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                              "Reiterated Signature ("
                                  << currentReiteration
                                  << ") couldn't be filled with any job pages -> Skipping this "
                                     "Sheet...");
                } else if (PushBackSheet(signature, sheet)) {
                    // Both numbers advance only for a sheet that was really added, so skipped
                    // sheets leave no gap in the numbering.
                    ++sheetNumber;
                    ++subJobSheet;
                }
            }
            // An embedded layout is run through once, however many reiterations were calculated.
            // The break leaves only this loop; the sub-job is still closed below.
            if (embeddedLayout) {
                DBG_TRACE(DBG::LEVEL_TEST, kName, "Stopping reiteration of embedded Layout");
                break;
            }
        }
        // Moves past all pages of the sub-job, placed or not, since subJobPageCount measures the
        // next one against what is left.
        absoluteOrd += pageCount;
        ++subJobIndex;
        if (doneWithSubJobs(pages))
            break;
    }
}

// Works out how many cells, and from them how many sheets, a sub-job fills, then calculates the
// sheets in order. Unsegmented work skips that part and relies on the counts and cursors set
// before the call.
void ImpoAllocateScheme::calculateGridSheets(const ImpoDataRec& params, const JobDataRec& job,
                                             const PagesMetaDataRec& pages,
                                             ImpoSignatureRec& signature, int32_t& sheetNumber,
                                             int32_t& subJobSheet) {
    constexpr const char* kName = kSignatureName;
    const int64_t total = static_cast<int64_t>(pages.vPages.size());
    const std::vector<int32_t>& starts = pages.vSegmentStarts;
    // Keeps Z at 1 or more, as it is a divisor below.
    if (gridX < 1 || gridY < 1 || sides < 1 || sides > 2)
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    // Counts the columns that differ in content: a gridX of 4 gives 4 with a columnStep of 1, but
    // 1 with a step of 0, where all columns repeat the same page. Rows work alike.
    const int32_t cols = (gridX - 1) * columnStep + 1;
    const int32_t rows = (gridY - 1) * rowStep + 1;
    const int64_t Z = int64_t(gridX) * gridY * sides;
    if (!perSubJobSignatures) {
        if (segmented)
            DBG_TRACE(
                DBG::LEVEL_INFO, kName,
                "Placing " << total << " Pages, aggregated in " << starts.size()
                           << " sub-jobs to create Sheet(s) for a 'fully expanded' Signature");
        else
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Placing " << total << " Pages on " << sheetCount
                                 << " Sheet(s) to create a 'fully expanded' Signature");
    }
    for (;;) {
        if (segmented) {
            subJobSheet = 1;
            const int64_t N = subJobPageCount(pages, static_cast<std::size_t>(subJobIndex));
            pageCount = static_cast<int32_t>(N);
            // A saddle-stitched record fills whole folding sheets, blank at its end.
            const int32_t slots = saddleRecordSlots(pageCount);
            // Repeated pages take several cells each. On a 4 x 2 grid with columnStep 0 and
            // rowStep 1, cols is 1 and rows is 2, so 10 slots fill 8 * 10 / 2 = 40 cells. Without
            // repeats F equals the slots.
            const int64_t F = int64_t(gridY) * gridX * slots / (int64_t(cols) * rows);
            cellsToFill = static_cast<int32_t>(F);
            // Rounds up to whole sheets: 40 cells on a two-sided 4 x 2 grid (Z = 16) need 39 / 16
            // + 1 = 3.
            sheetCount = static_cast<int32_t>((F - 1) / Z + 1);
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Placing " << N << " Pages from " << subJobIndex + 1 << ". sub-job on "
                                 << sheetCount << " Sheet(s) to fill up the final Signature...");
            // Only the second counter starts again with the sub-job; placedPages[0] runs on across
            // them.
            placedPages[1] = 0;
            column = row = side = sheetIndex = 0;
            cellNumber = 1;
            firstHalfCursor_ = 0;
            // The two cursors start at opposite ends of the record, at 0 and 7 for 8 slots. It
            // counts slots and not pages, so the blanks at the end are included.
            secondHalfCursor_ = slots - 1;
            highestFirstHalf_ = 0;
            lowestSecondHalf_ = slots - 1;
            lastSheetIndex_ = 0;
        }
        // The places of the job (its pages, and the blanks its page map adds) bound the sheets.
        if (sheetCount < 0 || sheetCount > std::max<int64_t>(total, pageCount) + 1)
            throwEngineError(kInvalidTicketParameters, kName, __LINE__);
        checkSheetMedia(params.PrintLayout.Media);
        // Room for the sub-job's sheets at once (a sheet record is large: growing by doubling
        // would leave up to half the list unused).
        std::vector<ImpoSheetRec>& made = signature.vSheets;
        const std::size_t wanted = made.size() + static_cast<std::size_t>(sheetCount);
        // At least doubles the capacity when it must grow, so that many small sub-jobs don't move
        // the whole list each time: a full list of 10 that needs one more gets room for 20, not
        // 11.
        if (made.capacity() < wanted)
            made.reserve(std::max(wanted, 2 * made.capacity()));
        // One record serves all sheets of the sub-job, and the loop renews only its numbers.
        // Anything else that must not carry over to the next sheet has to be reset by the calls it
        // is passed to.
        ImpoSheetRec sheet;
        for (int32_t k = 0; k < sheetCount; ++k) {
            sheetIndex = k;
            sheet.outputSheetNumber = sheetNumber;
            sheet.sheetNumber = subJobSheet;
            subJobSheetNumber = subJobSheet;
            if (viewMode != 0 && mediaDiffers) {
                // The dry pass only decides the media: every running value it moves is put
                // back, the cell number too, so the real pass places the same pages.
                const int32_t saved[3] = {placedPages[0], placedPages[1], cellNumber};
                produce = false;
                bodyPass = true;
                CalculateSheet(params, job, pages, sheet);
                placedPages[0] = saved[0];
                placedPages[1] = saved[1];
                cellNumber = saved[2];
                // The position is set to the start and not to a saved value: the real pass begins
                // at the first cell of the front.
                column = row = side = 0;
                produce = true;
                bodyPass = false;
            }
            CalculateSheet(params, job, pages, sheet);
            // No test for empty sheets here, unlike in the reiterated case; the result of
            // PushBackSheet alone decides whether the numbers advance.
            if (PushBackSheet(signature, sheet)) {
                ++sheetNumber;
                ++subJobSheet;
            }
        }
        // For a sub-job this adds its pages and not its slots, as the blanks that fill up a
        // folding sheet are no pages of the job.
        absoluteOrd += pageCount;
        ++subJobIndex;
        if (doneWithSubJobs(pages))
            break;
    }
}

} // namespace RIRI
