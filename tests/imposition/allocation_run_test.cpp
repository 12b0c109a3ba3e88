// The calculation road of the engine: parameters, job data and pages in, the layout of
// signatures, sheets and placed objects out, on the signature path and in phases.
#include "imposition/impo_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "imposition/impo_util.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"

namespace {

// n pages of w x h points, trim box inset by 10 (a bleed of 10 round each page).
PagesMetaDataRec runPages(int n, double w = 595, double h = 842) {
    PagesMetaDataRec pages;
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double media[4] = {0, 0, w + 20, h + 20};
        const double trim[4] = {10, 10, w + 10, h + 10};
        std::copy(media, media + 4, p.mediaBox);
        std::copy(media, media + 4, p.cropBox);
        std::copy(media, media + 4, p.bleedBox);
        std::copy(trim, trim + 4, p.trimBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

// Default parameters with a medium of w x h and the page size from the documents.
RIRI::ImpoDataIn& runParams(RIRI::ImpoDataIn& in, double w, double h) {
    in.setDefault();
    ImpoLayoutParams& L = in.params().PrintLayout;
    for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        m.dimension[0] = w;
        m.dimension[1] = h;
        const double a[4] = {0, 0, w, h};
        std::copy(a, a + 4, m.printableArea);
    }
    L.Media.Body.dimension[0] = w;
    L.Media.Body.dimension[1] = h;
    L.vMasterPages[0].pagePositionMode = 3;
    return in;
}

void utilBox(const double* r, double a, double b, double c, double d) {
    EXPECT_DOUBLE_EQ(r[0], a);
    EXPECT_DOUBLE_EQ(r[1], b);
    EXPECT_DOUBLE_EQ(r[2], c);
    EXPECT_DOUBLE_EQ(r[3], d);
}

// A saddle-stitched folio of 2 x 1 cells, two-sided: outer form N and 1, inner form 2 and
// N - 1.
void runFolio(ImpoLayoutParams& L) {
    L.pageDistributionType = PageDistribution::kSaddleStitched;
    L.FoldingSchema.numberUpX = 2;
    L.FoldingSchema.numberUpY = 1;
    L.spreadType = 2;
    const int32_t ords[4] = {3, 0, 1, 2};
    for (int k = 0; k < 4; ++k)
        L.FoldingSchema.pages[k + 1].index = ords[k];
}

// Every content object, front then back, as "sheet side page tx ty a d".
std::string runPlacements(const ImpoOutputRec& out) {
    std::string s;
    const ImpoSignatureRec& sig = !out.PrintLayout.Sig.vSheets.empty()
                                      ? out.PrintLayout.Sig
                                      : out.PrintLayout.vSignatures.at(0);
    int n = 0;
    for (const ImpoSheetRec& sheet : sig.vSheets) {
        ++n;
        for (int side = 0; side < 2; ++side)
            for (const PlacedObjectRec& po :
                 (side == 0 ? sheet.Front : sheet.Back).vPlacedObjects) {
                if (po.markFlag != 0)
                    continue;
                char b[160];
                std::snprintf(b, sizeof b, "%d %c %d %g %g %g %g\n", n, side ? 'B' : 'F',
                              po.Details.resolvedPage, po.ctm[4], po.ctm[5], po.ctm[0], po.ctm[3]);
                s += b;
            }
    }
    return s;
}

} // namespace

// 2 x 2 consecutive n-up on the phase path: each press-sheet cell takes the next page in
// reading order (top row first), the trim box of each page at its cell's corner.
TEST(AllocationRun, TwoByTwoConsecutiveInReadingOrder) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 1684);
    ImpoLayoutParams& L = in.params().PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.stepDocsX = 2;
    L.stepDocsY = 2;
    L.sequentialStepRepeat = 0;
    ImpoDataRec params = in.params();
    JobDataRec job;
    PagesMetaDataRec pages = runPages(8);
    RIRI::ImpoDataOut out;
    out.result().viewScale = 1;
    EXPECT_EQ(RIRI::calculateImposition(params, job, pages, out), 0);
    const ImpoOutputRec& r = out.result();
    EXPECT_EQ(r.resultState, 1);
    EXPECT_EQ(runPlacements(r), "1 F 0 -10 832 1 1\n1 F 1 585 832 1 1\n1 F 2 -10 -10 1 1\n"
                                "1 F 3 585 -10 1 1\n2 F 4 -10 832 1 1\n2 F 5 585 832 1 1\n"
                                "2 F 6 -10 -10 1 1\n2 F 7 585 -10 1 1\n");
    ASSERT_EQ(r.PrintLayout.vSignatures.size(), 1u);
    EXPECT_EQ(r.PrintLayout.vSignatures[0].mediaName, L"SIG001");
    EXPECT_EQ(r.PrintLayout.Sig.mediaName, L"Invalid");
    EXPECT_EQ(r.PrintLayout.Sig.numSheets, -1);
    EXPECT_EQ(r.sidesCode, 1);
    // The pages and parameters come back as they went in.
    EXPECT_EQ(pages.vPages.size(), 8u);
    EXPECT_EQ(params.PrintLayout.stepDocsX, 2);
    EXPECT_DOUBLE_EQ(params.PrintLayout.ExposingWindow.width, 28346);
    // Consecutive work runs in phases as perfect binding of a 1 x 1 schema, and says so.
    EXPECT_EQ(params.PrintLayout.pageDistributionType, PageDistribution::kPerfectBound);
    EXPECT_EQ(params.PrintLayout.FoldingSchema.numberUpX, 1);
    EXPECT_EQ(params.PrintLayout.FoldingSchema.pages.size(), 2u);
}

// Sequential step and repeat: press sheet 1 holds folding sheets 0, 2, 4, 6, sheet 2 the
// odd ones; with both repeat switches every press sheet repeats one page in all its cells.
TEST(AllocationRun, StepAndRepeatForms) {
    struct Case {
        const char* what;
        int pages;
        bool sequential, alongX, alongY;
        std::vector<std::vector<int>> sheets; // pages in cell order: top left first
    };
    const Case cases[] = {
        {"sequential", 8, true, false, false, {{0, 2, 4, 6}, {1, 3, 5, 7}}},
        {"in order", 8, false, false, false, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"seven: the last cell stays empty", 7, false, false, false, {{0, 1, 2, 3}, {4, 5, 6}}},
        {"one page per press sheet",
         3,
         false,
         true,
         true,
         {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}}},
        {"along the rows", 4, false, true, false, {{0, 0, 1, 1}, {2, 2, 3, 3}}},
        {"down the columns", 4, false, false, true, {{0, 1, 0, 1}, {2, 3, 2, 3}}},
    };
    for (const Case& c : cases) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 1684);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = L.stepDocsY = 2;
        L.sequentialStepRepeat = c.sequential;
        L.stepRepeatX = c.alongX;
        L.stepRepeatY = c.alongY;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(c.pages);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        const ImpoSignatureRec& sig = out.result().PrintLayout.vSignatures.at(0);
        ASSERT_EQ(sig.vSheets.size(), c.sheets.size()) << c.what;
        for (std::size_t k = 0; k < c.sheets.size(); ++k) {
            // Cells by their corner: top left, top right, bottom left, bottom right.
            std::vector<int> got;
            for (double y : {832.0, -10.0})
                for (double x : {-10.0, 585.0})
                    for (const PlacedObjectRec& po : sig.vSheets[k].Front.vPlacedObjects)
                        if (po.markFlag == 0 && po.ctm[4] == x && po.ctm[5] == y)
                            got.push_back(po.Details.resolvedPage);
            EXPECT_EQ(got, c.sheets[k]) << c.what << ", sheet " << k + 1;
        }
    }
}

// Saddle-stitched booklets on the signature path (no step and repeat): the folio nests its
// sheets; 18 pages are filled up with two blank pages to 20, which leave the job again.
TEST(AllocationRun, SaddleStitchedBooklets) {
    struct Case {
        int pages;
        const char* order; // sheet side page, as runPlacements writes them
    };
    const Case cases[] = {
        {8, "1 F 7 -10 -10 1 1\n1 F 0 585 -10 1 1\n1 B 1 -10 -10 1 1\n1 B 6 585 -10 1 1\n"
            "2 F 5 -10 -10 1 1\n2 F 2 585 -10 1 1\n2 B 3 -10 -10 1 1\n2 B 4 585 -10 1 1\n"},
        {18, "1 F -1 0 0 1 1\n1 F 0 585 -10 1 1\n1 B 1 -10 -10 1 1\n1 B -1 595 0 1 1\n"
             "2 F 17 -10 -10 1 1\n2 F 2 585 -10 1 1\n2 B 3 -10 -10 1 1\n2 B 16 585 -10 1 1\n"
             "3 F 15 -10 -10 1 1\n3 F 4 585 -10 1 1\n3 B 5 -10 -10 1 1\n3 B 14 585 -10 1 1\n"
             "4 F 13 -10 -10 1 1\n4 F 6 585 -10 1 1\n4 B 7 -10 -10 1 1\n4 B 12 585 -10 1 1\n"
             "5 F 11 -10 -10 1 1\n5 F 8 585 -10 1 1\n5 B 9 -10 -10 1 1\n5 B 10 585 -10 1 1\n"},
    };
    for (const Case& c : cases) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        ImpoLayoutParams& L = in.params().PrintLayout;
        runFolio(L);
        L.stepDocsX = L.stepDocsY = 0;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(c.pages);
        RIRI::ImpoDataOut out;
        jttest::TraceCapture trace;
        EXPECT_EQ(RIRI::calculateImposition(params, job, pages, out), 0);
        EXPECT_EQ(runPlacements(out.result()), c.order) << c.pages;
        EXPECT_EQ(out.result().sidesCode, 3);
        EXPECT_EQ(pages.vPages.size(), static_cast<std::size_t>(c.pages));
        EXPECT_EQ(trace.has(L"Adding 2 virtual pages to match the F4 Schema."), c.pages == 18);
        EXPECT_EQ(trace.has(L"Removed virtual pages."), c.pages == 18);
    }
}

// The run's own decisions: no layout wanted, print ranges it does not support, grids that
// would divide by zero, a template job without master pages, and saddle schemas larger than
// the job.
TEST(AllocationRun, TicketsTheRunRefusesOrTolerates) {
    {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        ImpoDataRec params = in.params();
        JobDataRec job;
        job.tiffContent = 1;
        PagesMetaDataRec pages = runPages(4);
        RIRI::ImpoDataOut out;
        out.result().viewMode = 2;
        EXPECT_EQ(RIRI::calculateImposition(params, job, pages, out), 1);
        EXPECT_EQ(out.result().resultState, -1);
        EXPECT_EQ(out.result().viewMode, 2);
        EXPECT_TRUE(out.result().PrintLayout.vSignatures.empty());
    }
    {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        in.params().PrintLayout.stepDocsX = in.params().PrintLayout.stepDocsY = 0;
        ImpoDataRec params = in.params();
        JobDataRec job;
        job.printRangeMode = 0;
        job.vPrintRanges = {{1, 2}};
        PagesMetaDataRec pages = runPages(4);
        pages.segmented = 1;
        pages.vSegmentStarts = {1, 3};
        RIRI::ImpoDataOut out;
        jttest::TraceCapture trace;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_TRUE(trace.has(L"Page Print Range(s) are not supported for VDP... "));
        EXPECT_TRUE(out.result().PrintLayout.Sig.vSheets.empty());
        ASSERT_EQ(out.result().PrintLayout.vSignatures.size(), 1u);
        EXPECT_TRUE(out.result().PrintLayout.vSignatures[0].vSheets.empty());
    }
    struct Bad {
        const char* what;
        void (*set)(ImpoLayoutParams&);
    };
    const Bad bad[] = {
        {"a schema of no columns", [](ImpoLayoutParams& L) { L.FoldingSchema.numberUpX = 0; }},
        {"a step grid of no rows",
         [](ImpoLayoutParams& L) {
             L.stepDocsX = 2;
             L.stepDocsY = -3;
         }},
        {"three sides", [](ImpoLayoutParams& L) { L.spreadType = 3; }},
        {"a huge step grid",
         [](ImpoLayoutParams& L) {
             L.stepDocsX = 100000;
             L.stepDocsY = 100000;
         }},
        {"a gap that is not a number",
         [](ImpoLayoutParams& L) {
             L.stepDocsFlag = 1;
             L.stepDocsGutter[0] = std::nan("");
         }},
    };
    for (const Bad& b : bad) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        b.set(in.params().PrintLayout);
        ImpoDataRec params = in.params();
        const ImpoDataRec before = params;
        JobDataRec job;
        PagesMetaDataRec pages = runPages(4);
        RIRI::ImpoDataOut out;
        try {
            RIRI::calculateImposition(params, job, pages, out);
            ADD_FAILURE() << b.what << " was accepted";
        } catch (const RIRI::UPException& e) {
            EXPECT_STREQ(e.what(), "Job Ticket Parameter are invalid or incomplete") << b.what;
            EXPECT_STREQ(e.typeName(), "RIRI::UPException::VIZIVEZCL_ERROR") << b.what;
        }
        // A failed run leaves the caller's records as they were.
        EXPECT_EQ(params.PrintLayout.stepDocsX, before.PrintLayout.stepDocsX) << b.what;
        EXPECT_EQ(pages.vPages.size(), 4u) << b.what;
    }
    {
        // A template job asking for more pages than any job holds.
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        in.params().templateCreationMode = 1;
        in.params().templateCreationPages = 2000000000;
        in.params().PrintLayout.vMasterPages[0].size[0] = 595;
        in.params().PrintLayout.vMasterPages[0].size[1] = 842;
        in.params().PrintLayout.vMasterPages[0].sizeName = L"Custom";
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages;
        RIRI::ImpoDataOut out;
        EXPECT_THROW(RIRI::calculateImposition(params, job, pages, out), RIRI::UPException);
    }
    {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        in.params().templateCreationMode = 1;
        in.params().PrintLayout.vMasterPages.clear();
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages;
        RIRI::ImpoDataOut out;
        EXPECT_THROW(RIRI::calculateImposition(params, job, pages, out), std::out_of_range);
    }
}

// The page groups of alternative parameter sets: a set without ranges takes the pages left
// over by whole sheets, for the run only.
TEST(AllocationRun, AlternativeParameterGroups) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 1684);
    ImpoLayoutParams& L = in.params().PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.FoldingSchema.numberUpX = L.FoldingSchema.numberUpY = 2;
    L.spreadType = 2;
    L.stepDocsX = L.stepDocsY = 1;
    ImpoLayoutParams alternative = L;
    alternative.LayoutRef.name = L"Rest";
    in.params().vAlternativeLayouts = {alternative};
    ImpoDataRec params = in.params();
    JobDataRec job;
    PagesMetaDataRec pages = runPages(10);
    RIRI::ImpoDataOut out;
    jttest::TraceCapture trace;
    RIRI::calculateImposition(params, job, pages, out);
    EXPECT_TRUE(params.vAlternativeLayouts[0].LayoutRef.pageRanges.empty());
    EXPECT_EQ(pages.vPages.size(), 10u);
    // Group 0 (pages 1 to 8) and group 1 (9 and 10, named after their set) are both imposed.
    std::set<int> seen;
    int rest = 0;
    for (const ImpoSignatureRec& sig : out.result().PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets) {
            for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back})
                for (const PlacedObjectRec& po : s->vPlacedObjects)
                    if (po.markFlag == 0 && po.Details.resolvedPage >= 0) {
                        seen.insert(po.Details.resolvedPage);
                        if (sheet.Info.layoutName == L"Rest")
                            ++rest;
                    }
        }
    EXPECT_EQ(seen.size(), 10u) << trace.all();
    EXPECT_GE(rest, 2);
}

// Back on front: the press sheet ends one-sided, the backs' pages moved beside the fronts'.
TEST(AllocationRun, BackOnFrontEndsOneSided) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 842);
    ImpoLayoutParams& L = in.params().PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.backOnFront = 1;
    L.stepDocsX = L.stepDocsY = 1;
    ImpoDataRec params = in.params();
    JobDataRec job;
    PagesMetaDataRec pages = runPages(4);
    RIRI::ImpoDataOut out;
    RIRI::calculateImposition(params, job, pages, out);
    const ImpoOutputRec& r = out.result();
    EXPECT_EQ(r.sidesCode, 1);
    const ImpoSignatureRec& sig = r.PrintLayout.vSignatures.at(0);
    ASSERT_FALSE(sig.vSheets.empty());
    for (const ImpoSheetRec& sheet : sig.vSheets) {
        EXPECT_TRUE(sheet.Back.vPlacedObjects.empty());
        int contents = 0;
        for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects)
            contents += po.markFlag == 0;
        EXPECT_EQ(contents, 2);
    }
}

// The phase driver's normalising: automatic rotation, centred media, and a roll cut to the
// content in a second pass.
TEST(AllocationRun, RotationCentringAndRollFit) {
    struct Turn {
        double w, h;
        int32_t rotation;
    };
    for (const Turn& t : {Turn{1020, 720, 3}, Turn{720, 1020, 0}, Turn{5000, 5000, 0}}) {
        RIRI::ImpoDataIn in;
        runParams(in, t.w, t.h);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.FoldingSchema.rotate = 4;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(2);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_EQ(params.PrintLayout.FoldingSchema.rotate, t.rotation) << t.w << " x " << t.h;
    }
    struct Centre {
        double x;
        bool traced;
    };
    for (const Centre& c : {Centre{50, true}, Centre{100.4, false}}) {
        RIRI::ImpoDataIn in;
        runParams(in, 800, 842);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.Media.flag = 1;
        L.ExposingWindow.width = 1000;
        L.ExposingWindow.x = c.x;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(1);
        RIRI::ImpoDataOut out;
        jttest::TraceCapture trace;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_EQ(trace.has(L"The automatically calculated horizontal position of the media is "
                            L"different from the given value."),
                  c.traced);
        EXPECT_EQ(trace.has(L"Proceeding with calculated Position X: 100"), c.traced);
        EXPECT_DOUBLE_EQ(params.PrintLayout.ExposingWindow.x, c.x);
    }
    {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 28352);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = 2;
        L.stepDocsY = 1;
        L.Media.theMConfigInfo.vMediaTypes[0].flag = 1;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(4);
        RIRI::ImpoDataOut out;
        jttest::TraceCapture trace;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_EQ(trace.count(
                      L"Recalculate the Layout with new media size: width = 1190 height = 862 ..."),
                  1)
            << trace.all();
        EXPECT_TRUE(trace.has(L"Setting Roll segment width = 1190 height = 862"));
        EXPECT_DOUBLE_EQ(params.LayoutModification.rollSegment[1],
                         862); // the pages with their bleed
        // The media of the parameters end as they were.
        EXPECT_DOUBLE_EQ(params.PrintLayout.Media.theMConfigInfo.vMediaTypes[0].dimension[1],
                         28352);
        EXPECT_EQ(params.PrintLayout.Media.theMConfigInfo.vMediaTypes[0].flag, 1);
        EXPECT_EQ(out.result().PrintLayout.vSignatures.at(0).vSheets.size(), 2u);
    }
}

// A template-based job: the ticket's own layout, one sheet of four page slots (two a side).
// Its layout is imposed once, the job's first pages into its slots; the result keeps its
// signatures and counts its sheets.
TEST(AllocationRun, TemplateJobOnTheTicketsOwnLayout) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 842);
    ImpoDataRec& P = in.params();
    P.impoMethod = 2;
    P.Template.Template.name = L"EmbeddedLayout";
    P.Template.Template.identifier = L"-1";
    P.Template.Data.templateType = L"FromT";
    P.Template.Data.maxOrd = 3;
    P.Template.Data.flag = 0;
    ImpoSheetRec t;
    t.Info.media.dimensionX = 1190;
    t.Info.media.dimensionY = 842;
    for (int o = 0; o < 4; ++o) {
        PlacedObjectRec slot;
        slot.ord = o;
        slot.ctm[4] = (o % 2) * 595;
        const double r[4] = {slot.ctm[4], 0, slot.ctm[4] + 595, 842};
        std::copy(r, r + 4, slot.rect);
        (o < 2 ? t.Front : t.Back).vPlacedObjects.push_back(slot);
    }
    P.Template.Data.Sig.vSheets = {t};
    ImpoDataRec params = P;
    JobDataRec job;
    PagesMetaDataRec pages = runPages(10);
    RIRI::ImpoDataOut out;
    jttest::TraceCapture trace;
    EXPECT_EQ(RIRI::calculateImposition(params, job, pages, out), 0);
    const ImpoOutputRec& r = out.result();
    EXPECT_EQ(r.resultState, 1);
    EXPECT_EQ(r.sidesCode, 3);
    EXPECT_TRUE(trace.has(L"Layout is unpopulated.")) << trace.all();
    ASSERT_EQ(r.PrintLayout.vSignatures.size(), 1u) << trace.all();
    const ImpoSignatureRec& sig = r.PrintLayout.vSignatures[0];
    EXPECT_EQ(sig.vSheets.size(), 1u);
    EXPECT_EQ(r.lastSheetIndex, r.sheetCount - 1);
    std::vector<int> placed;
    for (const ImpoSheetRec& sheet : sig.vSheets)
        for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back})
            for (const PlacedObjectRec& po : s->vPlacedObjects)
                if (po.markFlag == 0)
                    placed.push_back(po.ord);
    EXPECT_EQ(placed, (std::vector<int>{0, 1, 2, 3}));
}

// Finishing a signature: the surface numbers of the information text, a cut mark that falls
// on another cell's cut block, the boxes of a surface, the order of its objects, and a
// control strip snapped to whole patches inside the content.
TEST(AllocationRun, FinalizingASignature) {
    RIRI::ImpoParameterDataIn input;
    input.parameters.setDefault();
    ImpoLayoutParams& L = input.parameters.params().PrintLayout;
    L.spreadType = 2;
    L.Marks.ColorBar.Bar.secondName = L"strip.pdf";
    L.Marks.ColorBar.Bar.fieldSize[0] = 14.173;
    RIRI::ImpoAllocateScheme s;
    ImpoSignatureRec sig;
    ImpoSheetRec sheet;
    const double scb[4] = {0, 0, 600, 700};
    std::copy(scb, scb + 4, sheet.Front.surfaceRect);
    std::copy(scb, scb + 4, sheet.Front.printableArea);
    sheet.Front.vCutBlocks = {{50, 0, 300, 700}, {300, 0, 550, 700}};
    auto object = [](int mark, int kind, std::array<double, 4> clip, int block = -1) {
        PlacedObjectRec po;
        po.markFlag = mark;
        po.Details.markKind = kind;
        std::copy(clip.begin(), clip.end(), po.clipRect);
        po.cutBlockIndex = block;
        return po;
    };
    sheet.Front.vPlacedObjects = {
        object(1, 5, {0, 100, 600, 120}),      // the control strip
        object(0, 0, {50, 0, 300, 700}),       // two pages
        object(1, 0, {290, 650, 310, 660}, 0), // a cut mark of cell 0 on cell 1's block
        object(0, 0, {300, 0, 550, 700}),
        object(1, 0, {40, 690, 60, 700}, 0), // a cut mark on its own block only
        object(1, 4, {10, 10, 100, 20}),     // the information text
    };
    sig.vSheets = {sheet, sheet};
    sig.numSheets = 2;
    ImpoOutputRec out;
    s.pressSheets().result().sidesCode = 1; // one side: the backs are not finished
    EXPECT_EQ(s.FinalizeSignature(input, sig, out), 1);
    for (int i = 0; i < 2; ++i) {
        const ImpoSurfaceRec& F = sig.vSheets[static_cast<std::size_t>(i)].Front;
        utilBox(F.contentBox, 50, 0, 550, 700);
        // Contents first, then the marks other than strips, then the strips.
        ASSERT_EQ(F.vPlacedObjects.size(), 5u);
        EXPECT_EQ(F.vPlacedObjects[0].markFlag, 0);
        EXPECT_EQ(F.vPlacedObjects[1].markFlag, 0);
        EXPECT_EQ(F.vPlacedObjects[2].Details.markKind, 0);
        EXPECT_DOUBLE_EQ(F.vPlacedObjects[2].clipRect[0], 40);
        const PlacedObjectRec& text = F.vPlacedObjects[3];
        EXPECT_EQ(text.Details.markKind, 4);
        EXPECT_EQ(text.Details.pageInFile, 2 * i); // two sides a sheet
        const PlacedObjectRec& strip = F.vPlacedObjects[4];
        EXPECT_EQ(strip.Details.markKind, 5);
        // Clipped to 50..550, then onto whole patches counted from the surface's origin.
        const double w = 14.173;
        const double k1 = std::trunc(50 / w);
        EXPECT_NEAR(strip.clipRect[0], 50 - (50 - k1 * w), 1e-9);
        const double k2 = std::trunc(550 / w) + 1;
        EXPECT_NEAR(strip.clipRect[2], 550 - (550 - k2 * w + 0.2), 1e-9);
        utilBox(F.freeArea, 0, 0, 600, 700);
    }
    // A strip squeezed to nothing by the content is dropped; a patch width of 0 skips the snap.
    L.Marks.ColorBar.Bar.fieldSize[0] = 0;
    ImpoSignatureRec narrow;
    ImpoSheetRec one = sheet;
    one.Front.vPlacedObjects = {object(0, 0, {50, 0, 300, 700}), object(1, 7, {400, 0, 500, 10}),
                                object(1, 5, {0, 100, 600, 120})};
    narrow.vSheets = {one};
    narrow.numSheets = 1;
    s.FinalizeSignature(input, narrow, out);
    const ImpoSurfaceRec& F = narrow.vSheets[0].Front;
    ASSERT_EQ(F.vPlacedObjects.size(), 2u);
    utilBox(F.vPlacedObjects[1].clipRect, 50, 100, 300, 120);
}

// The press-sheet layout of three two-sided folding sheets on a 2 x 2 grid: a virtual job of
// 24 positions, the front columns turned 90 and 270 degrees in turn.
TEST(AllocationRun, PressSheetLayoutOfFoldingSheets) {
    RIRI::ImpoParameterDataIn input;
    runParams(input.parameters, 1190, 1684);
    ImpoLayoutParams& L = input.parameters.params().PrintLayout;
    L.spreadType = 2;
    L.stepDocsX = L.stepDocsY = 2;
    L.FoldingSchema.rotate = 1;
    L.FoldingSchema.alternateRotation = 1;
    L.stepDocsGutter[0] = 7; // only between columns
    RIRI::ImpoAllocateScheme s;
    s.commonInit(input);
    ImpoOutputRec out;
    const ImpoDataRec before = input.parameters.params();
    EXPECT_EQ(s.runCalculatePressSheetLayout(input, out, 842, 595, 3), 1);
    const ImpoOutputRec& layout = s.pressSheetLayout().result();
    ASSERT_EQ(layout.PrintLayout.Sig.vSheets.size(), 3u);
    int positions = 0;
    for (const ImpoSheetRec& sheet : layout.PrintLayout.Sig.vSheets)
        for (const ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back})
            for (const PlacedObjectRec& po : surface->vPlacedObjects)
                positions += po.markFlag == 0;
    EXPECT_EQ(positions, 24);
    // A quarter turn one way (b = 1) in the first column, the other way (b = -1) in the
    // second; the pages of the virtual job are 595 x 842 after the turn.
    std::set<double> turns;
    for (const PlacedObjectRec& po : layout.PrintLayout.Sig.vSheets[0].Front.vPlacedObjects)
        if (po.markFlag == 0)
            turns.insert(po.ctm[1]);
    EXPECT_EQ(turns, (std::set<double>{-1, 1}));
    // The phase puts back what it borrowed.
    EXPECT_EQ(input.parameters.params().PrintLayout.stepDocsX, before.PrintLayout.stepDocsX);
    EXPECT_EQ(input.parameters.params().PrintLayout.vMasterPages.size(), 1u);
    EXPECT_TRUE(input.content.pages().vPages.empty());
}

// Press sheets: a print range that leaves out the second press sheet still counts it, and
// back on front with the back side selected ends with every object on the back.
TEST(AllocationRun, PressSheetsByPrintRangeAndSides) {
    {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 1684);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = L.stepDocsY = 2;
        L.sequentialStepRepeat = 0;
        ImpoDataRec params = in.params();
        JobDataRec job;
        job.printRangeMode = 2;
        job.vPrintRanges = {{1, 1}, {3, -1}};
        PagesMetaDataRec pages = runPages(12);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        const ImpoSignatureRec& sig = out.result().PrintLayout.vSignatures.at(0);
        ASSERT_EQ(sig.vSheets.size(), 2u);
        std::set<int> first, second;
        for (const PlacedObjectRec& po : sig.vSheets[0].Front.vPlacedObjects)
            first.insert(po.Details.resolvedPage);
        for (const PlacedObjectRec& po : sig.vSheets[1].Front.vPlacedObjects)
            second.insert(po.Details.resolvedPage);
        EXPECT_EQ(first, (std::set<int>{0, 1, 2, 3}));
        EXPECT_EQ(second, (std::set<int>{8, 9, 10, 11}));
    }
    {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.spreadType = 2;
        L.backOnFront = 1;
        ImpoDataRec params = in.params();
        JobDataRec job;
        job.printRangeSurfaces = 1;
        PagesMetaDataRec pages = runPages(2);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        const ImpoSignatureRec& sig = out.result().PrintLayout.vSignatures.at(0);
        ASSERT_FALSE(sig.vSheets.empty());
        EXPECT_TRUE(sig.vSheets[0].Front.vPlacedObjects.empty());
        EXPECT_FALSE(sig.vSheets[0].Back.vPlacedObjects.empty());
        EXPECT_EQ(out.result().sidesCode, 2);
    }
}

// Creep on a saddle-stitched booklet of eight: the outer sheet stays, the pages of the sheet
// nested inside it move half the creep value towards the spine (x = 595), front and back.
TEST(AllocationRun, SaddleStitchCreep) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 842);
    ImpoLayoutParams& L = in.params().PrintLayout;
    runFolio(L);
    L.stepDocsX = L.stepDocsY = 0;
    L.creepMode = L"value";
    L.creepValue = 2;
    ImpoDataRec params = in.params();
    JobDataRec job;
    PagesMetaDataRec pages = runPages(8);
    RIRI::ImpoDataOut out;
    RIRI::calculateImposition(params, job, pages, out);
    EXPECT_EQ(runPlacements(out.result()),
              "1 F 7 -10 -10 1 1\n1 F 0 585 -10 1 1\n1 B 1 -10 -10 1 1\n1 B 6 585 -10 1 1\n"
              "2 F 5 -9 -10 1 1\n2 F 2 584 -10 1 1\n2 B 3 -9 -10 1 1\n2 B 4 584 -10 1 1\n");
}

// On the signature path the side selection of the print range gives the sides code: the back
// only is 2, and the backs are then not finished (their objects stay as calculated).
TEST(AllocationRun, SideSelectionOfTheSignaturePath) {
    for (int32_t selection : {0, 1, 2}) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        ImpoLayoutParams& L = in.params().PrintLayout;
        runFolio(L);
        L.stepDocsX = L.stepDocsY = 0;
        ImpoDataRec params = in.params();
        JobDataRec job;
        job.printRangeSurfaces = selection;
        PagesMetaDataRec pages = runPages(8);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_EQ(out.result().sidesCode, selection == 0 ? 1 : selection == 1 ? 2 : 3);
        const ImpoSheetRec& sheet = out.result().PrintLayout.vSignatures.at(0).vSheets.at(0);
        const double* back = sheet.Back.allObjectsBox;
        const bool finished = back[2] > back[0];
        EXPECT_EQ(finished, selection == 2) << selection;
    }
}

// Work and tumble: the backs of the press-sheet layout are turned by 180 degrees.
TEST(AllocationRun, WorkAndTumbleTurnsTheBacks) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 842);
    ImpoLayoutParams& L = in.params().PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.spreadAxis = 1;
    L.stepDocsX = 2;
    L.stepDocsY = 1;
    ImpoDataRec params = in.params();
    JobDataRec job;
    PagesMetaDataRec pages = runPages(4);
    RIRI::ImpoDataOut out;
    RIRI::calculateImposition(params, job, pages, out);
    const ImpoSignatureRec& sig = out.result().PrintLayout.vSignatures.at(0);
    ASSERT_FALSE(sig.vSheets.empty());
    int turned = 0, upright = 0;
    for (const ImpoSheetRec& sheet : sig.vSheets) {
        for (const PlacedObjectRec& po : sheet.Back.vPlacedObjects)
            turned += po.markFlag == 0 && po.ctm[0] == -1 && po.ctm[3] == -1;
        for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects)
            upright += po.markFlag == 0 && po.ctm[0] == 1 && po.ctm[3] == 1;
    }
    EXPECT_EQ(turned, 2);
    EXPECT_EQ(upright, 2);
}

// A PDF mark outside the exposing window is moved into it, and the mark documents and their
// marks sheet are read again for the moved position.
TEST(AllocationRun, MarksMovedIntoTheWindowAreReadAgain) {
    for (double x : {-50.0, 20.0}) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.ExposingWindow.width = 1190;
        L.ExposingWindow.height = 842;
        ImpoMarkRec mark;
        mark.PieceInfo.vRects = {{0, 0, 1, 1}, {0, 0, 100, 20}};
        mark.positionFront[0] = x;
        mark.positionFront[1] = 10;
        L.Marks.vPDFMarks = {mark};
        L.vReferencedFiles.resize(1); // what an earlier read left
        L.numReferencedFiles = 1;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(1);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_DOUBLE_EQ(params.PrintLayout.Marks.vPDFMarks[0].positionFront[0], x < 0 ? 0 : x);
        EXPECT_EQ(params.PrintLayout.vReferencedFiles.size(), x < 0 ? 0u : 1u) << x;
    }
}

// The press sheets' cut blocks are the cells of the press-sheet layout.
TEST(AllocationRun, PressSheetCutBlocksAreTheCells) {
    RIRI::ImpoDataIn in;
    runParams(in, 1190, 1684);
    ImpoLayoutParams& L = in.params().PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.stepDocsX = L.stepDocsY = 2;
    ImpoDataRec params = in.params();
    JobDataRec job;
    PagesMetaDataRec pages = runPages(4);
    RIRI::ImpoDataOut out;
    RIRI::calculateImposition(params, job, pages, out);
    const ImpoSheetRec& sheet = out.result().PrintLayout.vSignatures.at(0).vSheets.at(0);
    std::set<std::array<double, 4>> blocks(sheet.Front.vCutBlocks.begin(),
                                           sheet.Front.vCutBlocks.end());
    const std::set<std::array<double, 4>> cells = {
        {0, 0, 595, 842}, {595, 0, 1190, 842}, {0, 842, 595, 1684}, {595, 842, 1190, 1684}};
    EXPECT_EQ(blocks, cells);
}

// Every press sheet's cut blocks are its cells, and the press sheets come out the same whether
// the press-sheet layout keeps the cells of all its sheets or, as the phase run has it, those
// of its first sheet only (the others as cut blocks): in order, along the rows, sequential,
// one folding sheet per press sheet, a saddle-stitched folio and work and tumble.
TEST(AllocationRun, PressSheetsOfALayoutKeptAsCutBlocks) {
    struct Case {
        const char* what;
        int pages;
        bool folio, sequential, alongX, alongY, tumble;
    };
    const Case cases[] = {
        {"in order", 11, false, false, false, false, false},
        {"along the rows", 9, false, false, true, false, false},
        {"sequential", 13, false, true, false, false, false},
        {"one per press sheet", 5, false, false, true, true, false},
        {"folio", 24, true, false, false, false, false},
        {"work and tumble", 10, false, false, false, false, true},
    };
    // Every sheet's cut blocks and objects as text.
    auto describe = [](const ImpoOutputRec& r) {
        std::string s;
        char b[200];
        for (const ImpoSheetRec& sheet : r.PrintLayout.Sig.vSheets)
            for (const ImpoSurfaceRec* side : {&sheet.Front, &sheet.Back}) {
                std::snprintf(b, sizeof b, "sheet %d %ls\n", sheet.sheetNumber,
                              side->surfaceName.c_str());
                s += b;
                for (const ImpoRect& c : side->vCutBlocks) {
                    std::snprintf(b, sizeof b, " block %g %g %g %g\n", c[0], c[1], c[2], c[3]);
                    s += b;
                }
                for (const PlacedObjectRec& po : side->vPlacedObjects) {
                    std::snprintf(b, sizeof b, " %d %d %d %d %g %g %g %g %g %g %g %g\n",
                                  po.markFlag, po.Details.resolvedPage, po.positionIndex,
                                  po.foldingSheet, po.ctm[0], po.ctm[3], po.ctm[4], po.ctm[5],
                                  po.clipRect[0], po.clipRect[1], po.clipRect[2], po.clipRect[3]);
                    s += b;
                }
            }
        return s;
    };
    for (const Case& c : cases) {
        std::string made[2];
        std::vector<std::set<std::array<double, 4>>> blocks;
        for (int kept = 0; kept < 2; ++kept) {
            RIRI::ImpoParameterDataIn input;
            runParams(input.parameters, 1190, 1684);
            ImpoLayoutParams& L = input.parameters.params().PrintLayout;
            if (c.folio) {
                runFolio(L);
                L.stepDocsX = 1;
                L.stepDocsY = 2;
            } else {
                // Consecutive work as the phase run makes it: a 1 x 1 schema, perfect bound.
                L.pageDistributionType = PageDistribution::kPerfectBound;
                L.FoldingSchema.numberUpX = L.FoldingSchema.numberUpY = 1;
                L.FoldingSchema.pages.clear();
                L.FoldingSchema.pages[1].index = 0;
                L.FoldingSchema.pages[2].index = 1;
                L.stepDocsX = 2;
                L.stepDocsY = c.tumble ? 1 : 2;
            }
            if (c.tumble) {
                L.spreadType = 2;
                L.spreadAxis = 1;
            }
            L.sequentialStepRepeat = c.sequential;
            L.stepRepeatX = c.alongX;
            L.stepRepeatY = c.alongY;
            input.content.pages() = runPages(c.pages);
            RIRI::ImpoAllocateScheme s;
            s.commonInit(input);
            ImpoOutputRec out;
            double w = 0, h = 0;
            int32_t count = 0;
            s.runCalculateFoldingSheetSize(input, out, w, h);
            s.runCreateFoldingSheets(input, out, w, h, count);
            s.layoutCellsAsCutBlocks = kept != 0;
            s.runCalculatePressSheetLayout(input, out, w, h, count);
            s.populatePressSheets(input, out);
            const ImpoOutputRec& r = s.pressSheets().result();
            made[kept] = describe(r);
            if (kept == 0)
                continue;
            for (const ImpoSheetRec& sheet : r.PrintLayout.Sig.vSheets)
                blocks.emplace_back(sheet.Front.vCutBlocks.begin(), sheet.Front.vCutBlocks.end());
        }
        EXPECT_EQ(made[1], made[0]) << c.what;
        ASSERT_GE(blocks.size(), 2u) << c.what;
        // The cells of a grid on the medium of 1190 x 1684: two columns of 595 (or one folio
        // of 1190) and rows of 842; the one row of work and tumble centred ((1684 - 842) / 2).
        using Cells = std::set<std::array<double, 4>>;
        const Cells cells = c.folio    ? Cells{{0, 0, 1190, 842}, {0, 842, 1190, 1684}}
                            : c.tumble ? Cells{{0, 421, 595, 1263}, {595, 421, 1190, 1263}}
                                       : Cells{{0, 0, 595, 842},
                                               {595, 0, 1190, 842},
                                               {0, 842, 595, 1684},
                                               {595, 842, 1190, 1684}};
        for (std::size_t k = 0; k < blocks.size(); ++k)
            EXPECT_EQ(blocks[k], cells) << c.what << ", press sheet " << k + 1;
    }
}

// A folding sheet with a gripper lip of 20: the lip widens the folding sheet to 615 and its
// pages start after it, on the front for mode 1 (the front page moves right by 20, its back
// stays behind it) and on the back for mode 2 (the lip lies right of the front page, and the
// back page, after the lip seen from the back, still lies behind it).
TEST(AllocationRun, GripperLipShiftsTheFirstColumn) {
    std::string got[3];
    for (int32_t mode = 0; mode < 3; ++mode) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 842);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.spreadType = 2;
        L.stepDocsX = L.stepDocsY = 1;
        L.signatureMarginMode = L"custom";
        L.FoldingSchema.gripper = mode;
        L.FoldingSchema.gripperMargin = 20;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(2);
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        got[mode] = runPlacements(out.result());
    }
    EXPECT_EQ(got[0], "1 F 0 -10 -10 1 1\n1 B 1 585 -10 1 1\n");
    EXPECT_EQ(got[1], "1 F 0 10 -10 1 1\n1 B 1 565 -10 1 1\n");
    EXPECT_EQ(got[2], got[0]);
}

// Each calculation starts afresh: switches a media dry pass left off (no objects, no media
// decided) are on again, and the back-side mode follows the sides and back on front.
TEST(AllocationRun, CalculationStartValues) {
    for (const uint8_t backOnFront : {uint8_t(0), uint8_t(1)}) {
        RIRI::ImpoParameterDataIn input;
        runParams(input.parameters, 1190, 842);
        ImpoLayoutParams& L = input.parameters.params().PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.spreadType = 2;
        L.backOnFront = backOnFront;
        input.content.pages() = runPages(2);
        RIRI::ImpoAllocateScheme s;
        s.commonInit(input);
        s.produce = false;
        s.bodyPass = false;
        s.populate = false;
        ImpoOutputRec out;
        ASSERT_TRUE(s.run(input, out));
        EXPECT_EQ(s.backSideMode, backOnFront ? 2 : 1);
        EXPECT_EQ(s.markCounter, -1);
        const ImpoSignatureRec& sig = out.PrintLayout.Sig;
        ASSERT_EQ(sig.vSheets.size(), 1u);
        EXPECT_EQ(sig.vSheets[0].Info.mediaName, L"Body");
        // Both surfaces got their page, centred on the medium.
        EXPECT_EQ(runPlacements(out), "1 F 0 287.5 -10 1 1\n1 B 0 287.5 -10 1 1\n");
    }
}

// The media fit is bounded: a page proof on a roll is cut to its content in two
// recalculations; a run that has already recalculated its media (as one whose size kept
// moving would have) stops at the fourth pass with a WARNING and keeps the last layout.
TEST(AllocationRun, MediaFitStopsAfterFourPasses) {
    struct Case {
        int32_t passesBefore;
        int recalculations;
        int warnings;
    };
    for (const Case& c : {Case{0, 2, 0}, Case{2, 1, 1}, Case{3, 0, 1}}) {
        RIRI::ImpoParameterDataIn input;
        runParams(input.parameters, 1190, 28352);
        ImpoLayoutParams& L = input.parameters.params().PrintLayout;
        for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes)
            m.flag = 1; // a roll, its length open
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = L.stepDocsY = 1;
        L.pageProofer = 1;
        input.content.pages() = runPages(3);
        RIRI::ImpoAllocateScheme s;
        s.commonInit(input);
        s.recalculating = c.passesBefore > 0;
        s.mediaFitPasses = c.passesBefore;
        ImpoOutputRec out;
        jttest::TraceCapture trace;
        EXPECT_EQ(s.runPhases(input, out), 6);
        EXPECT_EQ(trace.count(L"Recalculate the Layout with new media size"), c.recalculations)
            << c.passesBefore;
        EXPECT_EQ(trace.count(L"The media size did not settle after 4 passes; keeping the last "
                              L"layout",
                              L"WARNING"),
                  c.warnings)
            << c.passesBefore;
        EXPECT_FALSE(s.pressSheets().result().PrintLayout.Sig.vSheets.empty());
    }
}
