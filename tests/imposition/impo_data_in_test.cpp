// The checks and repairs of the imposition parameters before a run: media assignments, the
// spread box, back-on-front of one-sided work, grid limits by page distribution, master pages,
// complete templates and the method selector.
#include "imposition/impo_data_sets.h"

#include <gtest/gtest.h>

#include "jobticket/page_distribution.h"
#include "jobticket/support/trace_capture.h"

namespace {

void prepareNUp(RIRI::ImpoDataIn& in) {
    ImpoDataRec& r = in.params();
    r.impoMethod = 1;
    const double box[4] = {0, 0, 1000, 700};
    std::copy(box, box + 4, r.PrintLayout.spreadBox);
    r.PrintLayout.vMasterPages = {ImpoMasterPage()};
    r.PrintLayout.Media.numMediaTypes = 4;
}

} // namespace

TEST(ImpoDataInValidate, RepairsAndVerdicts) {
    struct Case {
        const char* what;
        void (*set)(ImpoDataRec&);
        bool valid;
        const wchar_t* message; // a record that must be written
        void (*check)(const ImpoDataRec&);
    };
    const Case cases[] = {
        {"media assignments out of range",
         [](ImpoDataRec& r) {
             const int32_t a[3] = {5, -1, 7};
             std::copy(a, a + 3, r.PrintLayout.Media.theMAssign);
         },
         true, L"Validation Media Assignment (Media.theMAssign) failed! Set default: 2",
         [](const ImpoDataRec& r) {
             EXPECT_EQ(r.PrintLayout.Media.theMAssign[0], 1);
             EXPECT_EQ(r.PrintLayout.Media.theMAssign[1], 2);
             EXPECT_EQ(r.PrintLayout.Media.theMAssign[2], 7);
         }},
        {"one media type",
         [](ImpoDataRec& r) {
             r.PrintLayout.Media.numMediaTypes = 1;
             const int32_t a[3] = {0, 1, 2};
             std::copy(a, a + 3, r.PrintLayout.Media.theMAssign);
         },
         true, nullptr,
         [](const ImpoDataRec& r) {
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(r.PrintLayout.Media.theMAssign[i], 0);
         }},
        {"an empty spread box",
         [](ImpoDataRec& r) {
             std::fill(r.PrintLayout.spreadBox, r.PrintLayout.spreadBox + 4, 0.0);
         },
         true, L"Found invalid Spread Box: 0,0,0,0 -> forcing 'FromPDF' mode.",
         [](const ImpoDataRec& r) { EXPECT_EQ(r.PrintLayout.fromPDFMode, 1); }},
        {"one-sided work and back on front",
         [](ImpoDataRec& r) {
             r.PrintLayout.spreadType = 1;
             r.PrintLayout.backOnFront = 1;
         },
         true, nullptr, [](const ImpoDataRec& r) { EXPECT_EQ(r.PrintLayout.backOnFront, 0); }},
        {"a consecutive grid too wide",
         [](ImpoDataRec& r) {
             r.PrintLayout.pageDistributionType = PageDistribution::kConsecutive;
             r.PrintLayout.numberUpX = 25;
             r.PrintLayout.numberUpY = 3;
         },
         true, L"Found Nx > 20 for Page Distribution Type Consecutive! -> Restricted Nx to 20",
         [](const ImpoDataRec& r) {
             EXPECT_EQ(r.PrintLayout.numberUpX, 20);
             EXPECT_EQ(r.PrintLayout.numberUpY, 3);
         }},
        {"a saddle grid of no columns",
         [](ImpoDataRec& r) {
             r.PrintLayout.pageDistributionType = PageDistribution::kSaddleStitched;
             r.PrintLayout.numberUpX = 0;
             r.PrintLayout.numberUpY = 1;
         },
         false, L"Found invalid Nx <= 0", nullptr},
        {"a perfect-bound grid of no columns passes",
         [](ImpoDataRec& r) {
             r.PrintLayout.pageDistributionType = PageDistribution::kPerfectBound;
             r.PrintLayout.numberUpX = 0;
         },
         true, nullptr, nullptr},
        {"no master pages", [](ImpoDataRec& r) { r.PrintLayout.vMasterPages.clear(); }, false,
         L"No Master Pages defined (vMasterPages.empty())", nullptr},
        {"a complete template of unknown type",
         [](ImpoDataRec& r) {
             r.impoMethod = 2;
             r.Template.Template.identifier = L"t1";
             r.Template.Template.name = L"Template";
             r.Template.Data.Sig.vSheets.resize(1);
             r.Template.Data.templateType = L"Unknown";
         },
         true, L": Template Type unknown! -> Setting it to 'From Template'",
         [](const ImpoDataRec& r) { EXPECT_EQ(r.Template.Data.templateType, L"FromT"); }},
        {"a template without identifier",
         [](ImpoDataRec& r) {
             r.impoMethod = 2;
             r.Template.Template.name = L"Template";
         },
         false, L"Number of Sheets in Signature(s): 0", nullptr},
        {"method 3", [](ImpoDataRec& r) { r.impoMethod = 3; }, false, L"Invalid Method Selector",
         nullptr},
        {"method 0", [](ImpoDataRec& r) { r.impoMethod = 0; }, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RIRI::ImpoDataIn in;
        prepareNUp(in);
        c.set(in.params());
        jttest::TraceCapture trace;
        EXPECT_EQ(in.validate(), c.valid);
        EXPECT_EQ(in.get(), c.valid);
        if (c.message) {
            EXPECT_TRUE(trace.has(c.message)) << trace.all();
        }
        if (c.check) {
            c.check(in.params());
        }
    }
}

TEST(ImpoDataInDefaults, AFreshDataSetHoldsTheEnginesStartingLayout) {
    RIRI::ImpoDataIn in;
    EXPECT_FALSE(in.get());
    EXPECT_EQ(in.get_impoMethod(), 1);
    const ImpoDataRec& r = in.params();
    const ImpoLayoutParams& L = r.PrintLayout;
    ASSERT_EQ(L.vMasterPages.size(), 1u);
    EXPECT_EQ(L.vMasterPages[0].name, L"Default");
    EXPECT_EQ(L.vMasterPages[0].sizeName, L"FromPDF");
    EXPECT_EQ(L.vMasterPages[0].pagePositionMode, 5);
    ASSERT_EQ(L.Media.theMConfigInfo.vMediaTypes.size(), 3u);
    EXPECT_EQ(L.Media.numMediaTypes, 3);
    for (const MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        EXPECT_EQ(m.Resource.name, L"ProofOpenMediaSize");
        EXPECT_EQ(m.Resource.identifier, L"-1");
        EXPECT_EQ(m.dimension[0], 28346.0);
        EXPECT_EQ(m.dimension[1], 141732.0);
        EXPECT_EQ(m.printableArea[3], 141732.0);
    }
    EXPECT_EQ(L.pageDistributionType, PageDistribution::kPerfectBound);
    EXPECT_EQ(L.pageDistributionMode, 1);
    EXPECT_EQ(L.signatureMarginMode, L"center");
    EXPECT_EQ(L.spreadType, 1);
    EXPECT_EQ(L.numberUpX, 1);
    EXPECT_EQ(L.FoldingSchema.numberUpY, 1);
    EXPECT_EQ(L.creepMode, L"off");
    EXPECT_EQ(L.fromPDFMode, 1);
    EXPECT_EQ(L.MarksRef.name, L"_Internal_Use_VIZZudZ_Template_01");
    EXPECT_EQ(L.customNumberUp[0], -1);
    EXPECT_EQ(L.sequentialStepRepeat, 1);
    EXPECT_EQ(L.Marks.cutMarkOWL[0], 8.0);
    EXPECT_EQ(L.Marks.collatingMarkOWL[2], 5.0);
    EXPECT_EQ(L.Marks.sheetLayOWL[1], 30.0);
    EXPECT_EQ(L.Marks.InfoText.rotation, 1); // 90 degrees as a quarter turn
    EXPECT_EQ(L.Marks.InfoText.font, L"Helvetica-Bold");
    EXPECT_EQ(L.Marks.InfoText.Content.dateFormat, L"MM/DD/YY");
    EXPECT_EQ(L.Marks.InfoText.Content.sideBySide, 1);
    EXPECT_EQ(L.Marks.ColorBar.Bar.name, L"ZUD_DensityStrip");
    EXPECT_EQ(L.Marks.ColorPickerStrip.fieldTexts[3], L"-");
    EXPECT_EQ(L.Marks.PullLay.size[0], -1.0);
    EXPECT_EQ(L.Marks.registerMarkMode, -1);
    EXPECT_EQ(L.Marks.registerMarkValues[2], -1.0);
    EXPECT_EQ(L.Marks.registerMarkScale, 1.0);
    EXPECT_EQ(r.Template.Data.templateType, L"FromT");
    EXPECT_EQ(r.Template.creepMode, L"off");
}

TEST(ImpoDataInDefaults, InvalidateRestoresDefaultsAndKeepsTheRunsOwnMembers) {
    RIRI::ImpoDataIn in;
    in.validate();
    ASSERT_TRUE(in.get());
    ImpoDataRec& r = in.params();
    r.impoMethod = 2;
    r.PrintLayout.vMasterPages.clear();
    r.PrintLayout.Marks.vPDFMarks.resize(2);
    r.PrintLayout.FoldingSchema.pages[1] = FoldingPagePos();
    r.Template.Data.Sig.vSheets.resize(3);
    r.vAlternativeLayouts.resize(2);
    r.vProcessColors = {L"Cyan"};
    r.calculatedPageCount = 12;
    in.invalidate();
    EXPECT_FALSE(in.get());
    EXPECT_EQ(r.impoMethod, 1);
    EXPECT_EQ(r.PrintLayout.vMasterPages.size(), 1u);
    EXPECT_TRUE(r.PrintLayout.Marks.vPDFMarks.empty());
    EXPECT_TRUE(r.PrintLayout.FoldingSchema.pages.empty());
    EXPECT_TRUE(r.Template.Data.Sig.vSheets.empty());
    EXPECT_EQ(r.vAlternativeLayouts.size(), 2u);
    EXPECT_EQ(r.vProcessColors.size(), 1u);
    EXPECT_EQ(r.calculatedPageCount, 12);
}

TEST(ImpoDataOutSet, ResetAndVerdicts) {
    RIRI::ImpoDataOut out;
    ImpoOutputRec& r = out.result();
    EXPECT_FALSE(out.get());
    EXPECT_EQ(r.viewScale, 1.0);
    EXPECT_EQ(r.resultState, -1);
    {
        jttest::TraceCapture trace;
        EXPECT_FALSE(out.validate());
        EXPECT_TRUE(trace.has(L"Validation failed!")) << trace.all();
    }
    r.PrintLayout.vSignatures.resize(1);
    EXPECT_TRUE(out.validate());
    // Losing the sheets without a reset keeps the verdict.
    r.PrintLayout.vSignatures.clear();
    EXPECT_TRUE(out.validate());

    r.viewMode = 2;
    r.viewScale = 0.5;
    r.SelectedSurfaceVariants[1] = L"German";
    r.sheetSelection = L"Alt";
    r.resultState = 2;
    r.PrintLayout.Sig.vSheets.resize(2);
    r.PrintLayout.Sig.numSheets = 2;
    r.vFiles.resize(3);
    r.numFiles = 3;
    r.PDFTrimBox[2] = 595;
    out.invalidate();
    EXPECT_FALSE(out.get());
    EXPECT_EQ(r.viewMode, 2);
    EXPECT_EQ(r.viewScale, 0.5);
    EXPECT_EQ(r.SelectedSurfaceVariants.size(), 1u);
    EXPECT_EQ(r.sheetSelection, L"Alt");
    EXPECT_EQ(r.resultState, -1);
    EXPECT_TRUE(r.PrintLayout.Sig.vSheets.empty());
    EXPECT_EQ(r.PrintLayout.Sig.numSheets, -1);
    EXPECT_EQ(r.numFiles, 0);
    EXPECT_EQ(r.PDFTrimBox[2], 0.0);
}
