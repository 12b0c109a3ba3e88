// Signatures: sub-jobs of segmented jobs, a signature per sub-job, reiterations of a template,
// embedded layouts, the media dry pass, and values that would divide by zero or loop.
#include "imposition/impo_allocate_scheme.h"

#include <gtest/gtest.h>

#include "jobticket/page_distribution.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"

namespace {

// Runs the signature calculation on N-up layouts and on templates and compares the pages that end
// up in each signature. A test fills the scheme and its parameters with nUp or template4, adjusts
// single fields, and passes pages built here with optional sub-job starts, which are page numbers
// counted from 1. The sheet number and the sub-job sheet go in as variables starting at 1, and the
// sheet number is advanced by the calculation. pagesOfSignature then flattens the result into page
// numbers. The scheme has its own segmented flag, which a test must set in addition to the one on
// the pages.
PagesMetaDataRec segmentedPages(int n, std::vector<int32_t> starts) {
    PagesMetaDataRec pages;
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, 200, 280};
        std::copy(b, b + 4, p.cropBox);
        std::copy(b, b + 4, p.trimBox);
        pages.vPages.push_back(p);
    }
    pages.vSegmentStarts = std::move(starts);
    // Looks at the member and not at the parameter, which has just been moved from.
    pages.segmented = !pages.vSegmentStarts.empty();
    return pages;
}

// A 2-up consecutive N-up layout, one-sided.
void nUp(RIRI::ImpoAllocateScheme& s, ImpoDataRec& params, int pages) {
    s.impoMethod = 1;
    s.runPhase = 3;
    s.pageDistributionType = PageDistribution::kConsecutive;
    s.unpopulatedEmbeddedLayout = true;
    s.gridX = 2;
    s.gridY = 1;
    s.sides = 1;
    s.pageCount = s.cellsToFill = pages;
    // Rounds up: 5 pages give 4 / 2 + 1 = 3 sheets. For 0 pages the division -1 / 2 truncates to
    // 0, so the result is 1 and not 0.
    s.sheetCount = (pages - 1) / 2 + 1;
    // Two cells of 210 side by side fill the grid's width of 420, and one row fills its height of
    // 297.
    s.cellWidth = 210;
    s.cellHeight = 297;
    const double box[4] = {0, 0, 420, 297};
    std::copy(box, box + 4, s.gridRect);
    std::copy(box, box + 4, params.PrintLayout.spreadBox);
    params.PrintLayout.vMasterPages = {ImpoMasterPage()};
    params.PrintLayout.vMasterPages[0].pagePositionMode = 3;
}

// A template of one sheet with page slots 0 to 3 (two on each side).
void template4(RIRI::ImpoAllocateScheme& s, ImpoDataRec& params) {
    // Page count and reiterations are left out here. A segmented run works them out for each
    // sub-job; a test without segments has to set them itself.
    s.impoMethod = 2;
    s.runPhase = 3;
    s.sides = 2;
    s.pagesPerReiteration = 4;
    ImpoSheetRec t;
    for (int o = 0; o < 4; ++o) {
        PlacedObjectRec slot;
        slot.ord = o;
        (o < 2 ? t.Front : t.Back).vPlacedObjects.push_back(slot);
    }
    params.Template.Data.Sig.vSheets = {t};
    // The highest ord in the template, so it must stay one below pagesPerReiteration when the
    // number of slots changes.
    params.Template.Data.maxOrd = 3;
    params.Template.Data.templateType = L"FromT";
}

// Walks the sheets in order, front before back, and adds 1 to turn indexes into page numbers.
// Comparing the result therefore checks the order of the pages too, and slots left empty do not
// show up.
std::vector<int> pagesOfSignature(const ImpoSignatureRec& sig) {
    std::vector<int> out;
    for (const ImpoSheetRec& sh : sig.vSheets)
        for (const ImpoSurfaceRec* s : {&sh.Front, &sh.Back})
            for (const PlacedObjectRec& po : s->vPlacedObjects)
                out.push_back(po.ord + 1);
    return out;
}

} // namespace

TEST(Signatures, InvalidateAndPrepare) {
    ImpoSignatureRec sig;
    sig.vSheets.resize(2);
    RIRI::ImpoAllocateScheme::InvalidateSignature(sig);
    EXPECT_EQ(sig.mediaName, L"Invalid");
    EXPECT_EQ(sig.numSheets, -1);
    EXPECT_TRUE(sig.vSheets.empty());
    RIRI::ImpoAllocateScheme s;
    // Starting from the invalidated signature shows that the preparation overwrites the invalid
    // name and the count of -1.
    s.PrepareSignature(sig);
    EXPECT_EQ(sig.mediaName, L"Body");
    EXPECT_EQ(sig.numSheets, 0);
    EXPECT_EQ(sig.scaledPages, 0);
}

TEST(Signatures, SubJobsOfSegmentedJobs) {
    struct Case {
        const char* what;
        int method;
        int options; // bit value 2: a signature per sub-job
        std::vector<int32_t> starts;
        // One inner list for each expected signature, in page numbers from 1.
        std::vector<std::vector<int>> signatures;
    };
    // A sub-job ends before the next start, and the last one at the end of the job: {1, 4, 9} over
    // 12 pages gives 3, 5 and 4 pages. In the last row each sub-job has 6 pages, which take two
    // reiterations of 4 slots; the two slots left over add nothing to the list.
    const Case cases[] = {
        {"N-up, one signature", 1, 0, {1, 5, 9}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
        {"N-up, a signature per sub-job", 1, 2, {1, 5, 9}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
        {"N-up, uneven sub-jobs", 1, 2, {1, 4, 9}, {{1, 2, 3}, {4, 5, 6, 7, 8}, {9, 10, 11, 12}}},
        {"template, a signature per sub-job", 2, 2, {1, 5, 9}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
        {"template, one signature", 2, 0, {1, 7}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        if (c.method == 1)
            nUp(s, params, 12);
        else
            template4(s, params);
        // The choice of a signature per sub-job is read from the parameters, not from the scheme.
        params.optionsFlags = c.options;
        s.segmented = true;
        JobDataRec job;
        const PagesMetaDataRec pages = segmentedPages(12, c.starts);
        std::vector<ImpoSignatureRec> list;
        int32_t sheetNumber = 1, subJobSheet = 1;
        jttest::TraceCapture trace;
        ASSERT_TRUE(s.CalculateSignatures(params, job, pages, list, sheetNumber, subJobSheet));
        std::vector<std::vector<int>> got;
        for (const ImpoSignatureRec& sig : list)
            got.push_back(pagesOfSignature(sig));
        EXPECT_EQ(got, c.signatures);
        EXPECT_EQ(s.signatureCounter, static_cast<int>(c.signatures.size()));
        // The start index has moved past all sub-jobs, so it equals the number of pages however
        // they were divided.
        EXPECT_EQ(s.absoluteOrd, 12);
        // Both rows that match end with the sub-job of pages 9 to 12: 4 pages at 2 to a sheet make
        // 2 sheets.
        if (c.method == 1 && c.options == 2) {
            EXPECT_TRUE(trace.has(L"Placing 4 Pages from 3. sub-job on 2 Sheet(s)"));
        }
    }
}

TEST(Signatures, ReiterationsEmbeddedLayoutsAndEmptySignatures) {
    {
        // 10 pages on a template of 4 slots: 3 reiterations, the last half empty.
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        template4(s, params);
        // A segmented job with the single start 1 is one sub-job of all pages, and lets the
        // calculation derive the reiterations: 10 pages over 4 slots round up to 3.
        s.segmented = true;
        JobDataRec job;
        std::vector<ImpoSignatureRec> list;
        int32_t sheetNumber = 1, subJobSheet = 1;
        ASSERT_TRUE(s.CalculateSignatures(params, job, segmentedPages(10, {1}), list, sheetNumber,
                                          subJobSheet));
        EXPECT_EQ(s.reiterations, 3);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].numSheets, 3);
        EXPECT_EQ(pagesOfSignature(list[0]).size(), 10u);
        // Three sheets were numbered 1 to 3, so the next free number is 4.
        EXPECT_EQ(sheetNumber, 4);
    }
    {
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        template4(s, params);
        // Not segmented, so these two are given by hand. They ask for 3 reiterations as above, yet
        // the embedded layout stops after its first sheet.
        s.pageCount = 10;
        s.reiterations = 3;
        s.embeddedLayout = true;
        JobDataRec job;
        ImpoSignatureRec sig;
        int32_t sheetNumber = 1, subJobSheet = 1;
        jttest::TraceCapture trace;
        s.CalculateSignature(params, job, segmentedPages(10, {}), sig, sheetNumber, subJobSheet);
        EXPECT_EQ(sig.vSheets.size(), 1u);
        EXPECT_TRUE(trace.has(L"Stopping reiteration of embedded Layout"));
    }
    {
        // No pages: no sheet is accepted and no signature appended.
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        nUp(s, params, 0);
        // One sheet is still attempted, which shows that it is dropped for having no pages and not
        // because the loop never ran.
        s.sheetCount = 1;
        JobDataRec job;
        std::vector<ImpoSignatureRec> list;
        int32_t sheetNumber = 1, subJobSheet = 1;
        jttest::TraceCapture trace;
        // An empty job counts as success: the result is true although nothing is appended.
        EXPECT_TRUE(s.CalculateSignatures(params, job, segmentedPages(0, {}), list, sheetNumber,
                                          subJobSheet));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(s.signatureCounter, 0);
        EXPECT_TRUE(trace.has(L"No Pages to assign to the Signature"));
    }
}

TEST(Signatures, MediaDryPassKeepsThePagesAndDecidesTheMedia) {
    // Lays out the same 4 pages with the view mode on or off. The lambda returns a value, so it
    // can use EXPECT but not ASSERT, which returns without one.
    auto run = [](bool view) {
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        nUp(s, params, 4);
        s.viewMode = view ? 2 : 0;
        s.bodyPass = true;
        // A reference, so that the lines below change the parameters passed to the calculation.
        ImpoMediaRec& media = params.PrintLayout.Media;
        media.theMConfigInfo.vMediaTypes.resize(2);
        media.theMConfigInfo.vMediaTypes[0].dimension[0] = 420;
        media.theMConfigInfo.vMediaTypes[0].dimension[1] = 297;
        media.theMConfigInfo.vMediaTypes[1].dimension[0] = 430;
        media.theMConfigInfo.vMediaTypes[1].dimension[1] = 297;
        media.theMAssign[0] = 1; // the cover is larger
        JobDataRec job;
        PagesMetaDataRec pages = segmentedPages(4, {});
        // Page 4 is the second page of sheet 2. Its type 3 leads through the assignment above to
        // the larger entry, index 1.
        pages.vPages[3].mediaType = 3;
        ImpoSignatureRec sig;
        int32_t sheetNumber = 1, subJobSheet = 1;
        s.CalculateSignature(params, job, pages, sig, sheetNumber, subJobSheet);
        EXPECT_EQ(s.mediaDiffers, view);
        return sig;
    };
    const ImpoSignatureRec plain = run(false), viewed = run(true);
    // The dry pass must leave the page counters as it found them; otherwise the viewed run would
    // start with later pages.
    EXPECT_EQ(pagesOfSignature(viewed), pagesOfSignature(plain));
    ASSERT_EQ(viewed.vSheets.size(), 2u);
    // Pages 3 and 4 share this sheet, and the cover type of page 4 decides for both.
    EXPECT_EQ(viewed.vSheets[1].Info.mediaName, L"Cover");
    EXPECT_EQ(viewed.vSheets[0].Info.mediaName, L"Body");
}

TEST(Signatures, ValuesThatDivideOrLoopAreRefused) {
    struct Case {
        const char* what;
        int method;
        std::vector<int32_t> starts;
        // Breaks a single value of a scheme that is otherwise valid.
        void (*spoil)(RIRI::ImpoAllocateScheme&);
    };
    // Zero pages per reiteration would be a divisor, and a grid without rows has 0 cells to a
    // sheet. The starts 9 and 5 would give a sub-job of -4 pages, and 1 << 30 sheets for 12 pages
    // would keep the loop going.
    const Case cases[] = {
        {"no pages per reiteration", 2, {1}, [](RIRI::ImpoAllocateScheme& s) { s.pagesPerReiteration = 0; }},
        {"segment starts going back", 1, {1, 9, 5}, [](RIRI::ImpoAllocateScheme&) {}},
        {"a sheet count far beyond the pages", 1, {}, [](RIRI::ImpoAllocateScheme& s) { s.sheetCount = 1 << 30; }},
        {"a grid of no rows", 1, {}, [](RIRI::ImpoAllocateScheme& s) { s.gridY = 0; }},
    };
    for (const Case& c : cases) {
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        if (c.method == 1)
            nUp(s, params, 12);
        else
            template4(s, params);
        s.segmented = !c.starts.empty();
        // Has to follow the setup, which would otherwise write over the spoiled value.
        c.spoil(s);
        JobDataRec job;
        ImpoSignatureRec sig;
        int32_t sheetNumber = 1, subJobSheet = 1;
        EXPECT_THROW(s.CalculateSignature(params, job, segmentedPages(12, c.starts), sig,
                                          sheetNumber, subJobSheet),
                     RIRI::UPException)
            << c.what;
    }
}
