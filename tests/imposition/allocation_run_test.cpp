// The calculation road of the engine: parameters, job data and pages in, the layout of
// signatures, sheets and placed objects out, on the signature path and in phases.
#include "imposition/impo_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "imposition/impo_util.h"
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

// A saddle-stitched folio of 2 x 1 cells, two-sided: outer form N and 1, inner form 2 and
// N - 1.
void runFolio(ImpoLayoutParams& L) {
    L.pageDistributionType = 3;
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
                              po.Details.resolvedPage, po.ctm[4], po.ctm[5], po.ctm[0],
                              po.ctm[3]);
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
    L.pageDistributionType = 1;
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
        {"one page per press sheet", 3, false, true, true, {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}}},
        {"along the rows", 4, false, true, false, {{0, 0, 1, 1}, {2, 2, 3, 3}}},
        {"down the columns", 4, false, false, true, {{0, 1, 0, 1}, {2, 3, 2, 3}}},
    };
    for (const Case& c : cases) {
        RIRI::ImpoDataIn in;
        runParams(in, 1190, 1684);
        ImpoLayoutParams& L = in.params().PrintLayout;
        L.pageDistributionType = 1;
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
        {"a step grid of no rows", [](ImpoLayoutParams& L) {
             L.stepDocsX = 2;
             L.stepDocsY = -3;
         }},
        {"three sides", [](ImpoLayoutParams& L) { L.spreadType = 3; }},
        {"a huge step grid", [](ImpoLayoutParams& L) {
             L.stepDocsX = 100000;
             L.stepDocsY = 100000;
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
    L.pageDistributionType = 1;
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
    L.pageDistributionType = 1;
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
        L.pageDistributionType = 1;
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
        L.pageDistributionType = 1;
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
        L.pageDistributionType = 1;
        L.stepDocsX = 2;
        L.stepDocsY = 1;
        L.Media.theMConfigInfo.vMediaTypes[0].flag = 1;
        ImpoDataRec params = in.params();
        JobDataRec job;
        PagesMetaDataRec pages = runPages(4);
        RIRI::ImpoDataOut out;
        jttest::TraceCapture trace;
        RIRI::calculateImposition(params, job, pages, out);
        EXPECT_EQ(trace.count(L"Recalculate the Layout with new media size: width = 1190 height = 862 ..."), 1)
            << trace.all();
        EXPECT_TRUE(trace.has(L"Setting Roll segment width = 1190 height = 862"));
        EXPECT_DOUBLE_EQ(params.LayoutModification.rollSegment[1], 862); // the pages with their bleed
        // The media of the parameters end as they were.
        EXPECT_DOUBLE_EQ(params.PrintLayout.Media.theMConfigInfo.vMediaTypes[0].dimension[1], 28352);
        EXPECT_EQ(params.PrintLayout.Media.theMConfigInfo.vMediaTypes[0].flag, 1);
        EXPECT_EQ(out.result().PrintLayout.vSignatures.at(0).vSheets.size(), 2u);
    }
}
