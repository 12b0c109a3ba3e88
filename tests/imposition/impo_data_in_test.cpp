// The checks and repairs of the imposition parameters before a run: media assignments, the
// spread box, back-on-front of one-sided work, grid limits by page distribution, master pages,
// complete templates and the method selector.
#include "imposition/impo_data_sets.h"

#include <gtest/gtest.h>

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
        {"media assignments out of range", [](ImpoDataRec& r) {
             const int32_t a[3] = {5, -1, 7};
             std::copy(a, a + 3, r.PrintLayout.Media.theMAssign);
         }, true, L"Validation Media Assignment (Media.theMAssign) failed! Set default: 2",
         [](const ImpoDataRec& r) {
             EXPECT_EQ(r.PrintLayout.Media.theMAssign[0], 1);
             EXPECT_EQ(r.PrintLayout.Media.theMAssign[1], 2);
             EXPECT_EQ(r.PrintLayout.Media.theMAssign[2], 7);
         }},
        {"one media type", [](ImpoDataRec& r) {
             r.PrintLayout.Media.numMediaTypes = 1;
             const int32_t a[3] = {0, 1, 2};
             std::copy(a, a + 3, r.PrintLayout.Media.theMAssign);
         }, true, nullptr, [](const ImpoDataRec& r) {
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(r.PrintLayout.Media.theMAssign[i], 0);
         }},
        {"an empty spread box", [](ImpoDataRec& r) { std::fill(r.PrintLayout.spreadBox, r.PrintLayout.spreadBox + 4, 0.0); },
         true, L"Found invalid Spread Box: 0,0,0,0 -> forcing 'FromPDF' mode.",
         [](const ImpoDataRec& r) { EXPECT_EQ(r.PrintLayout.fromPDFMode, 1); }},
        {"one-sided work and back on front", [](ImpoDataRec& r) {
             r.PrintLayout.spreadType = 1;
             r.PrintLayout.backOnFront = 1;
         }, true, nullptr, [](const ImpoDataRec& r) { EXPECT_EQ(r.PrintLayout.backOnFront, 0); }},
        {"a consecutive grid too wide", [](ImpoDataRec& r) {
             r.PrintLayout.pageDistributionType = 1;
             r.PrintLayout.numberUpX = 25;
             r.PrintLayout.numberUpY = 3;
         }, true, L"Found Nx > 20 for Page Distribution Type Consecutive! -> Restricted Nx to 20",
         [](const ImpoDataRec& r) {
             EXPECT_EQ(r.PrintLayout.numberUpX, 20);
             EXPECT_EQ(r.PrintLayout.numberUpY, 3);
         }},
        {"a saddle grid of no columns", [](ImpoDataRec& r) {
             r.PrintLayout.pageDistributionType = 3;
             r.PrintLayout.numberUpX = 0;
             r.PrintLayout.numberUpY = 1;
         }, false, L"Found invalid Nx <= 0", nullptr},
        {"a perfect-bound grid of no columns passes", [](ImpoDataRec& r) {
             r.PrintLayout.pageDistributionType = 2;
             r.PrintLayout.numberUpX = 0;
         }, true, nullptr, nullptr},
        {"no master pages", [](ImpoDataRec& r) { r.PrintLayout.vMasterPages.clear(); }, false,
         L"No Master Pages defined (vMasterPages.empty())", nullptr},
        {"a complete template of unknown type", [](ImpoDataRec& r) {
             r.impoMethod = 2;
             r.Template.Template.identifier = L"t1";
             r.Template.Template.name = L"Template";
             r.Template.Data.Sig.vSheets.resize(1);
             r.Template.Data.templateType = L"Unknown";
         }, true, L": Template Type unknown! -> Setting it to 'From Template'",
         [](const ImpoDataRec& r) { EXPECT_EQ(r.Template.Data.templateType, L"FromT"); }},
        {"a template without identifier", [](ImpoDataRec& r) {
             r.impoMethod = 2;
             r.Template.Template.name = L"Template";
         }, false, L"Number of Sheets in Signature(s): 0", nullptr},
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
