// The allocation object itself, the checks and preparation of the input before every
// calculation (commonInit) and the signature run: the run parameters of one layout set from
// the parameters, the job content and the page list (the pages and the cell map in
// impo_allocate_run_pages.cpp, the sheet's geometry and counts in impo_allocate_run_sheet.cpp),
// then the signature(s) calculated into the output record.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

ImpoAllocateScheme::ImpoAllocateScheme()
    : foldingSheets_(std::make_unique<ImpoDataOut>()),
      pressSheetLayout_(std::make_unique<ImpoDataOut>()),
      pressSheets_(std::make_unique<ImpoDataOut>()) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::ImpoAllocateScheme");
}

ImpoAllocateScheme::~ImpoAllocateScheme() {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::~ImpoAllocateScheme");
}

namespace {

// The one virtual page of a job made from the template alone: the first master page with its
// bleed round it, in the four process colours.
PageMetaData runTemplateCreationPage(const ImpoLayoutParams& L) {
    // The boxes start at the outer edge of the bleed. A 210 x 297 master page with a bleed of 3
    // gets the trim box 3, 3, 213, 300 and the outer box 0, 0, 216, 303.
    const ImpoMasterPage& mp = impoAt(L.vMasterPages, 0);
    const double w = mp.size[0], h = mp.size[1], b = mp.bleed;
    PageMetaData p;
    p.pageNumber = 1;
    p.documentNumber = 0;
    const double trim[4] = {b, b, w + b, h + b};
    const double all[4] = {0, 0, w + 2 * b, h + 2 * b};
    std::copy(trim, trim + 4, p.trimBox);
    // The other boxes share the outer rectangle, so the bleed belongs to the page and is not
    // cropped from it.
    for (double* box : {p.mediaBox, p.cropBox, p.bleedBox, p.spareBox})
        std::copy(all, all + 4, box);
    const wchar_t* names[4] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
    for (int i = 0; i < 4; ++i) {
        ImpoColorant c;
        c.name = names[i];
        c.alias = L"virtual Color";
        c.colorType = 1;
        c.componentCount = 4;
        // Each colorant sets the one component at its own index to full: Cyan the first, Black the
        // fourth.
        c.colorValues[i] = 1.0;
        p.vColorants.push_back(c);
    }
    return p;
}

} // namespace

// Prepares the input in place: the page list, the spread box and the folding schema may differ
// afterwards from what the caller passed. Invalid parameters throw, while invalid content is only
// logged and the calculation may go on.
void ImpoAllocateScheme::commonInit(ImpoParameterDataIn& input) {
    constexpr const char* kName = "ImpoAllocateScheme::commonInit";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& P = input.parameters.params();
    ImpoLayoutParams& L = P.PrintLayout;
    JobDataRec& job = input.parameters.jobData();
    PagesMetaDataRec& pages = input.content.pages();

    // The template's page replaces whatever pages the content had. This is not the temporary
    // change that restorePages takes back, as no copy is kept here.
    if (P.templateCreationMode) {
        PageMetaData page = runTemplateCreationPage(L);
        pages.vPages.clear();
        pages.vPages.push_back(std::move(page));
    }

    phase = 0;
    status = 6;
    layoutGiven = false;
    sheetCounter = 0;
    placedPages[0] = placedPages[1] = 0;
    pressSheetCounter = 0;
    L.FoldingSchema.spareInt = 0;

    const std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    double w = L.Media.Body.dimension[0], h = L.Media.Body.dimension[1];
    // The first configured media type takes precedence over the body's own dimensions, which serve
    // only when the list is empty.
    if (!types.empty()) {
        w = types[0].dimension[0];
        h = types[0].dimension[1];
    }
    // The swap must come before the spread box is filled: media of 700 x 1000 then gives the box
    // 0, 0, 1000, 700.
    if (L.spreadOrientation)
        std::swap(w, h);
    const double spread[4] = {0, 0, w, h};
    std::copy(spread, spread + 4, L.spreadBox);

    const int32_t T = L.pageDistributionType;
    // The name is only used in the trace below. The listed bindings take their page positions from
    // a named folding schema, any other one is reported as built-in.
    const std::wstring schema =
        (T == PageDistribution::kPerfectBound || T == PageDistribution::kSaddleStitched ||
         T == PageDistribution::kPerfectBoundSecond ||
         T == PageDistribution::kSaddleStitchedSecond || T == PageDistribution::kManual)
            ? L.FoldingSchema.name
            : L"built-in";
    if (P.impoMethod != 2)
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  "Imposing " << pages.vPages.size() << " Pages of Job >" << job.jobName
                              << "< Binding '" << T << "' - Schema '" << schema << "'");

    // TIFF content skips both checks. Otherwise each part is validated only when it is not already
    // marked valid, and its state is read again afterwards to see the result.
    if (!job.tiffContent) {
        if (!input.parameters.get())
            input.parameters.validate();
        if (!input.parameters.get())
            throwEngineError(kInvalidTicketParameters, kName, __LINE__);
        if (!input.content.get())
            input.content.validate();
        if (!input.content.get())
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Job Content Parameter are invalid or incomplete");
    }
}

// The order of the steps matters. The layout and method are taken first because mapSchemaCells
// reads them, and segmentJob needs the page count that includes the blanks. Both ways out below
// put the page list back, since blanks may have been added to the caller's own record.
bool ImpoAllocateScheme::run(ImpoParameterDataIn& input, ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& P = input.parameters.params();
    ImpoLayoutParams& L = P.PrintLayout;
    JobDataRec& job = input.parameters.jobData();
    PagesMetaDataRec& pages = input.content.pages();
    runPhase = phase;

    resetRun(P, output);
    takeLayoutAndDocuments(P, job, output);
    takeMethodAndPrintRange(P, job);
    SavedPages saved;
    // missing is the number of blanks the schema lacks, even when none are added. Ten
    // saddle-stitched pages on a schema of eight give 6: with filling up, pageCount becomes 16,
    // without it stays 10.
    const int32_t missing = mapSchemaCells(P, pages, saved);
    pageCount = static_cast<int32_t>(pages.vPages.size());
    // A working copy, because segmentJob may clear it while the page record keeps its own flag.
    segmented = pages.segmented != 0;

    // Print ranges that the job's kind does not take end the run with no signature.
    const int32_t k = printRange.mode;
    // With a given layout mapSchemaCells has set the mode to -1, so neither test applies.
    const char* unsupported = nullptr;
    if ((k == 0 || k == 1) && !printRange.ranges.empty() && segmented)
        unsupported = "Page Print Range(s) are not supported for VDP... ";
    else if (k == 3 && !printRange.ranges.empty() && !segmented)
        unsupported = "Instance Print Range(s) are not supported for non-VDP... ";
    // The result is true although nothing was imposed: the caller recognizes this case by the
    // invalid signature and the empty list, not by a failure.
    if (unsupported) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, unsupported);
        InvalidateSignature(output.PrintLayout.Sig);
        output.PrintLayout.vSignatures.clear();
        restorePages(pages, saved);
        return true;
    }

    // Must come before the stacking, which looks up its page order through the map built here,
    // including the -1 entries that stand for blanks before a segment.
    segmentJob(P, pages);
    if (stackDepth >= 0 && phase != 3 && !layoutGiven)
        stackCutPages(L, pages, saved);
    placeGridOnSheet(L);
    chooseSides(P, L, output);
    pageGeometry(L, pages, output);
    countCells(L, missing);
    if (impoMethod == 2)
        templateDistributionOf(P);
    cellMarkReference(L);
    viewTransforms(output);

    const bool ok = calculate(P, job, pages, output);
    // The output's layers and files are filled in only after a successful calculation, but the
    // pages are restored either way.
    if (ok)
        takeResultFiles(P, output);
    restorePages(pages, saved);
    return ok;
}

// Brings the per-run state back to its start values, so nothing from an earlier run of the same
// object carries over. It traces under the name of run, as the other steps do.
void ImpoAllocateScheme::resetRun(const ImpoDataRec& P, const ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    // Provisional: takeLayoutAndDocuments clears it again when the ticket has no layout of its
    // own.
    layoutPopulated = P.Template.Data.flag != 0;
    sheetCounter = 0;
    placedPages[0] = placedPages[1] = 0;
    // These stay at one for a given layout or an empty schema, since mapSchemaCells replaces them
    // only when the schema has pages.
    cellsPerMapSheet = pagesPerMapSheet = markerCell = 1;
    cellNumber = 1;
    absoluteOrd = 0;
    subJobIndex = 0;
    perSubJobSignatures = false;

    // The surface variants.
    variantMap = output.SelectedSurfaceVariants;
    layerVariants = P.Template.Data.vLayers;
    // Layers without a selection are reported as using first variants, a selection is reported by
    // its size, and with neither there is nothing to report.
    if (!layerVariants.empty() && variantMap.empty())
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "No Surface Variants selected - will impose the first variant of each "
                  "surface...");
    else if (!variantMap.empty())
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  variantMap.size() << " surface Actions will be applied...");
}

void ImpoAllocateScheme::takeLayoutAndDocuments(const ImpoDataRec& P, const JobDataRec& job,
                                                ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    // The ticket's own layout as the template.
    layoutGiven =
        P.Template.Template.name == L"EmbeddedLayout" && P.Template.Template.identifier == L"-1";
    // Both the name and the identifier must match. The populated flag counts only for such a
    // layout, so any other template has it cleared, whatever its data says.
    if (layoutGiven) {
        if (!layoutPopulated)
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Layout is unpopulated.");
    } else {
        layoutPopulated = false;
    }
    embeddedLayout = layoutGiven;
    unpopulatedEmbeddedLayout = layoutGiven && !layoutPopulated;

    output.vDocuments = job.vDocuments;
    output.numDocuments = static_cast<int32_t>(job.vDocuments.size());
    documentsDiffer = false;
    // Comparing neighbours is enough: if any two addresses in the list differ, some neighbouring
    // pair differs too, as in A, A, B. No document or a single one leaves the flag false.
    for (std::size_t i = 1; i < job.vDocuments.size(); ++i)
        if (job.vDocuments[i].url != job.vDocuments[i - 1].url)
            documentsDiffer = true;
}

// Copies the settings into members that later steps may change for this run: mapSchemaCells can
// turn the binding into perfect bound and set the print range mode to -1. It therefore has to run
// before that step.
void ImpoAllocateScheme::takeMethodAndPrintRange(const ImpoDataRec& P, const JobDataRec& job) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    const ImpoLayoutParams& L = P.PrintLayout;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Imposition Method: " << P.impoMethod);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "-- Imposition ...");
    stepGaps[0] = L.stepDocsGutter[0];
    stepGaps[1] = L.stepDocsGutter[1];
    impoMethod = P.impoMethod;
    pageDistributionType = L.pageDistributionType;
    sides = L.spreadType;
    printRange.mode = job.printRangeMode;
    printRange.ranges = job.vPrintRanges;
    printRange.surfaces = job.printRangeSurfaces;
}

bool ImpoAllocateScheme::calculate(ImpoDataRec& P, JobDataRec& job, PagesMetaDataRec& pages,
                                   ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    // Start values. A media dry pass of an earlier calculation leaves the sheet switches off;
    // each calculation starts producing objects and deciding the sheets' media again.
    markCounter = -1;
    produce = true;
    bodyPass = true;
    populate = true;
    output.sheetCount = 1;
    output.lastSheetIndex = 0;
    signatureCounter = 1;

    // The result goes to one of two places. A given layout fills the list of signatures and
    // invalidates the single one; otherwise the list is emptied and the single signature is
    // calculated, with any nonzero return taken as success.
    if (layoutGiven) {
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Calculating Signatures for an Imposition Layout... ");
        InvalidateSignature(output.PrintLayout.Sig);
        return CalculateSignatures(P, job, pages, output.PrintLayout.vSignatures, output.sheetCount,
                                   signatureCounter);
    }
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Calculating a Signature for an Imposition PrintLayout... ");
    output.PrintLayout.vSignatures.clear();
    return CalculateSignature(P, job, pages, output.PrintLayout.Sig, output.sheetCount,
                              signatureCounter) != 0;
}

void ImpoAllocateScheme::takeResultFiles(const ImpoDataRec& P, ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    const ImpoLayoutParams& L = P.PrintLayout;
    DBG_TRACE(DBG::LEVEL_TEST, kName, "-- Done");
    output.PrintLayout.vLayers = P.Template.Data.vLayers;
    // Template files go in before the layout's referenced files, after whatever the list already
    // holds. Two of the first and three of the second make numFiles 5.
    output.vFiles.insert(output.vFiles.end(), P.Template.Data.vFiles.begin(),
                         P.Template.Data.vFiles.end());
    output.vFiles.insert(output.vFiles.end(), L.vReferencedFiles.begin(), L.vReferencedFiles.end());
    output.numFiles =
        static_cast<int32_t>(P.Template.Data.vFiles.size() + L.vReferencedFiles.size());
}

void ImpoAllocateScheme::restorePages(PagesMetaDataRec& pages, SavedPages& saved) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    // A copy exists only if mapSchemaCells or stackCutPages added blanks; otherwise the list was
    // never changed. Clearing the flag keeps the moved-from copy from being used again.
    if (saved.saved) {
        pages = std::move(saved.pages);
        saved.saved = false;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Removed virtual pages.");
    }
    // Cleared in every case, because its indices may point at blanks that are no longer in the
    // list.
    pageMap.clear();
}

} // namespace RIRI
