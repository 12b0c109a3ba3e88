// Operations over a mark file that a host error stops: a host error raised at each call of a host
// entry the operation makes (the in-process host's raiseAtCall), and what the operation answers,
// what it reports, and what the document saves as (tests/support/same_objects.py over qpdf --json).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "colormatch/cmm_page.h"
#include "core/raised_calls.h"
#include "marks_replacer/pdf_sheet.h"
#include "pdf/doc/trap_ink.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

bool reports204(const AnyInfo& info) {
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        info.getMessage(i, &severity, &code);
        if (code == 204 && severity == kInfoError)
            return true;
    }
    return false;
}

// One operation over page 0 of the mark document, as its caller makes it; its answer.
using Operation = std::function<bool(PDFTool& marks, PDFSheet& sheet)>;

struct Case {
    const char* what;
    const char* entry;
    Operation run;
};

bool readPageInks(PDFTool& marks, PDFSheet&) {
    int32_t count = 0;
    std::vector<TrapInk> inks;
    const double densities[4] = {0.61, 0.76, 0.16, 1.7};
    return marks.readInks(0, &count, &inks, densities, PDFTool::OwnInkTable::Completed);
}

bool dropOtherIntents(PDFTool& marks, PDFSheet& sheet) {
    sheet.printIntent = 1;
    const double media[4] = {0, 0, 1000, 700};
    PlacedPDF mark(marks.getSourcePath(), 0, PlacedPDF::Kind::Mark, SheetSide::Front, nullptr,
                   media, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    mark.document = &marks;
    return sheet.filterMarksByIntent(mark);
}

class HostErrorAnswers : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        registerColorMatchEngine();
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
             input().string(),
             R"({"pages":[{"size":[1000,700],"rects":[{"rect":[0,0,10,10],"ink":"S1"}],)"
             R"("forms":[{"text":"Plate mark","x":50,"y":600,"intent":"Plate"},)"
             R"({"text":"Proof mark","x":50,"y":500,"intent":"Proof"}]}]})"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    void TearDown() override { fphost::disarmRaise(); }
    std::filesystem::path input() const { return dir_ / "marks.pdf"; }
    std::filesystem::path saved() const { return dir_ / "saved.pdf"; }

    struct Outcome {
        bool answer = false;
        bool reported = false;
        int calls = 0;
    };
    // The operation over a fresh reading of the mark file, the entry's nth call raising (0:
    // none), the document saved afterwards.
    Outcome runRaising(const Case& c, int nth) {
        AnyInfo info;
        PDFSheet sheet(FilePath(), FilePath((dir_ / "sheet.pdf").c_str()),
                       FilePath(dir_.path().c_str()), &info, FilePath(), 0);
        PDFTool marks(FilePath(input().c_str()), FilePath(saved().c_str()),
                      FilePath(dir_.path().c_str()), &info, nullptr, nullptr, FilePath());
        EXPECT_NE(marks.getPDDoc(), nullptr);
        Outcome o;
        EXPECT_TRUE(fphost::raiseAtCall(c.entry, nth));
        o.answer = c.run(marks, sheet);
        o.calls = fphost::armedCalls();
        fphost::disarmRaise();
        o.reported = reports204(info);
        // What the document holds now, written by a save that the run's error does not refuse.
        info.clear();
        std::filesystem::remove(saved());
        EXPECT_TRUE(marks.save(PDFTool::Save::Full));
        return o;
    }

    fptest::TempDir dir_;
};

} // namespace

// Every call of the entry that raises makes the operation answer its failure with message 204,
// and the document saves with the objects it was read with; the run without an error answers
// success and reports nothing.
TEST_F(HostErrorAnswers, AHostErrorFailsTheOperationAndLeavesTheDocumentAsItWas) {
    const Case cases[] = {
        {"the page's inks", "PDDocAcquirePage", readPageInks},
        {"marks of the other print intent", "PDDocAcquirePage", dropOtherIntents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome clean = runRaising(c, 0);
        EXPECT_TRUE(clean.answer);
        EXPECT_FALSE(clean.reported);
        ASSERT_GT(clean.calls, 0);
        for (int nth = 1; nth <= clean.calls; ++nth) {
            SCOPED_TRACE("raised at call " + std::to_string(nth) + " of " +
                         std::to_string(clean.calls));
            const Outcome o = runRaising(c, nth);
            EXPECT_FALSE(o.answer);
            EXPECT_TRUE(o.reported);
            EXPECT_EQ(fptest::sameObjects(input(), saved()), "same\n");
        }
    }
}
