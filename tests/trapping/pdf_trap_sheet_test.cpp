// Imposed sheets are trapped through their placed pages: two sheets of two placed pages each
// (cyan beside magenta), the first sheet trapped. Its placed pages' forms gain the traps, the
// second sheet's do not; the document keeps its two sheets, passes qpdf --check and the second
// sheet renders as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace fs = std::filesystem;

namespace {

// Places source page `order` at x on the sheet. As an imposition program does, the sheet
// entry is added first; the placement names its form in the sheet's last entry.
void placeOnSheet(doctest::ImposedJob& job, int sheet, int order, double x) {
    CosDoc c = job.sheets.cos();
    CosObj e = costest::dict(c);
    CosDictPutKeyString(e, "Mark", CosNewBoolean(c, false, false));
    CosDictPutKeyString(e, "Order", costest::integer(c, order));
    CosDictPutKeyString(e, "LayID", costest::integer(c, 0));
    CosObj a = job.entries[size_t(sheet)];
    CosArrayInsert(a, CosArrayLength(a), e);
    const double clip[4] = {x, 50, x + 300, 450};
    const double m[6] = {1, 0, 0, 1, x, 50};
    ASSERT_TRUE(job.tool.placePageDefault(sheet, &job.sourceTool, order, clip, m, nullptr, nullptr,
                                          nullptr, PDFTool::kCopyCacheAsIs, nullptr));
    ASSERT_EQ(CosObjGetType(CosDictGetKeyString(e, "XObject")), CosName);
}

// Every placed form of the sheet, decoded.
std::string formsText(costest::TestDoc& doc, int sheet) {
    CosObj xs = pdfDictGet(pdfDictGet(doc.page(sheet), "Resources"), "XObject");
    std::string all;
    for (const PDFEntry& e : pdfEntries(xs))
        if (CosObjGetType(e.value) == CosStream)
            all += costest::streamData(e.value);
    return all;
}

} // namespace

TEST(PDFTrapSheets, ASheetIsTrappedThroughItsOwnPlacedPages) {
    doctest::ImposedJob job(2, 700, 500, "0 0 1 0 k 690 490 5 5 re f\n");
    for (int i = 0; i < doctest::ImposedJob::kPages; ++i)
        doctest::setContents(job.source, i,
                             "0.5 0 0 0 k 20 " + std::to_string(20 + 10 * i) +
                                 " 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n");
    placeOnSheet(job, 0, 0, 20);
    placeOnSheet(job, 0, 1, 360);
    placeOnSheet(job, 1, 2, 20);
    placeOnSheet(job, 1, 3, 360);
    const fs::path before = job.dir / "before.pdf";
    doctest::saveCopy(job.tool, before);
    ASSERT_EQ(formsText(job.sheets, 0).find("/KRVS_Trap"), std::string::npos);

    PDFTrap trap(job.sheets.pd(), FilePath(job.dir.path().c_str()), &job.info, nullptr, nullptr,
                 FilePath());
    TrapColor table;
    TrapParams params;
    EXPECT_TRUE(
        trap.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr))
        << doctest::messages(job.info);
    EXPECT_FALSE(job.info.hasErrors()) << doctest::messages(job.info);
    ASSERT_EQ(job.tool.numPages(), 2);
    // Both placed pages of the first sheet hold their trap; the second sheet's hold none.
    const std::string first = formsText(job.sheets, 0);
    size_t marks = 0;
    for (size_t p = first.find("/KRVS_Trap"); p != std::string::npos;
         p = first.find("/KRVS_Trap", p + 1))
        ++marks;
    EXPECT_EQ(marks, 2u) << first << doctest::messages(job.info);
    EXPECT_EQ(formsText(job.sheets, 1).find("/KRVS_Trap"), std::string::npos);
    const fs::path after = job.dir / "after.pdf";
    doctest::saveCopy(job.tool, after);
    EXPECT_EQ(doctest::checkAll(after), "");
    EXPECT_LT(doctest::meanDiff(doctest::renderGray(after, 2, 72).pixels,
                                doctest::renderGray(before, 2, 72).pixels),
              0.5);
}

// A run stopped at any point, the put-back of the placed pages included, leaves the two sheets:
// the first either trapped through its placed pages or as it was, the second as it was, the
// document sound.
TEST(PDFTrapSheets, AStopAnywhereLeavesTheSheets) {
    struct Counter {
        int polls = 0;
        int stopAt = 0; // 0: never
    };
    auto make = [](doctest::ImposedJob& job) {
        for (int i = 0; i < doctest::ImposedJob::kPages; ++i)
            doctest::setContents(job.source, i,
                                 "0.5 0 0 0 k 20 " + std::to_string(20 + 10 * i) +
                                     " 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n");
        placeOnSheet(job, 0, 0, 20);
        placeOnSheet(job, 0, 1, 360);
        placeOnSheet(job, 1, 2, 20);
        placeOnSheet(job, 1, 3, 360);
    };
    auto poll = [](void* data) -> uint16_t {
        auto* c = static_cast<Counter*>(data);
        ++c->polls;
        return c->stopAt > 0 && c->polls >= c->stopAt;
    };
    int total = 0;
    {
        doctest::ImposedJob job(2, 700, 500, "0 0 1 0 k 690 490 5 5 re f\n");
        make(job);
        Counter c;
        AnyAbort never(poll, &c);
        PDFTrap trap(job.sheets.pd(), FilePath(job.dir.path().c_str()), &job.info, &never,
                     nullptr, FilePath());
        TrapColor table;
        TrapParams params;
        ASSERT_TRUE(trap.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked,
                                    PageViews::Kept, nullptr));
        total = c.polls;
    }
    ASSERT_GT(total, 2);
    for (int k = 1; k <= total; ++k) {
        SCOPED_TRACE("stopped at poll " + std::to_string(k) + " of " + std::to_string(total));
        doctest::ImposedJob job(2, 700, 500, "0 0 1 0 k 690 490 5 5 re f\n");
        make(job);
        const fs::path before = job.dir / "before.pdf";
        doctest::saveCopy(job.tool, before);
        const std::string sheet0 = formsText(job.sheets, 0);
        const std::string sheet1 = formsText(job.sheets, 1);
        Counter c;
        c.stopAt = k;
        AnyAbort stop(poll, &c);
        PDFTrap trap(job.sheets.pd(), FilePath(job.dir.path().c_str()), &job.info, &stop,
                     nullptr, FilePath());
        TrapColor table;
        TrapParams params;
        trap.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr);
        ASSERT_EQ(job.tool.numPages(), 2) << doctest::messages(job.info);
        const std::string first = formsText(job.sheets, 0);
        EXPECT_TRUE(first == sheet0 || first.find("/KRVS_Trap") != std::string::npos);
        EXPECT_EQ(formsText(job.sheets, 1), sheet1);
        const fs::path after = job.dir / "after.pdf";
        doctest::saveCopy(job.tool, after);
        EXPECT_EQ(doctest::checkAll(after), "");
        EXPECT_LT(doctest::meanDiff(doctest::renderGray(after, 2, 72).pixels,
                                    doctest::renderGray(before, 2, 72).pixels),
                  0.5);
    }
}
