/*
 * Tests the round trip in which PDFTool takes the pages placed on imposed sheets out as pages of
 * their own and then builds the sheets again. The Imposed fixture puts source pages on the sheets;
 * extractImposedPages replaces the sheets by those pages and fills the tables dicts, count,
 * sheetIndex and names, which replaceImposedPages needs back as they were filled. Refused and
 * aborted runs are checked by the pages left in the document. The remaining tests cover the CIP3
 * text kept in a page's PieceInfo, cut into a front and a back part, and the merging of PieceInfo
 * from one page into another.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = ImposedJob::kPages;

// Sheets made with our own page placement; each placement is a "Sheet" entry naming its form.
struct Imposed : ImposedJob {
    // The content string paints a 5 by 5 yellow square at (690, 490), in the top right corner of a
    // 700 by 500 sheet. The placements below reach x = 660 and y = 450 at most, so they never
    // cover it and a rebuilt sheet has to bring it back by itself.
    explicit Imposed(int sheetCount)
        : ImposedJob(sheetCount, 700, 500, "0 0 1 0 k 690 490 5 5 re f\n") {}

    // Lists the keys of the sheet's XObject resources in the order pdfEntries gives them. place
    // compares two such lists to find a new form, and the tests use the list for the number and
    // the order of the forms.
    std::vector<std::string> formNames(int sheet) {
        CosObj xs =
            CosDictGetKeyString(CosDictGetKeyString(sheets.page(sheet), "Resources"), "XObject");
        std::vector<std::string> out;
        for (const PDFEntry& e : pdfEntries(xs))
            out.push_back(ASAtomGetString(CosNameValue(e.key)));
        return out;
    }

    // Page `order` of the source at x on the sheet. As an imposition program does, the sheet
    // entry is added first; the placement names its form in the sheet's last entry.
    void place(int sheet, int order, double x, int layer = 0) {
        // The form's name is chosen by the tool, so it is found by comparing the names before and
        // after the placement. The function returns void because the ASSERT macros below leave it
        // with a plain return.
        const std::vector<std::string> before = formNames(sheet);
        CosDoc c = sheets.cos();
        CosObj e = dict(c);
        CosDictPutKeyString(e, "Mark", CosNewBoolean(c, false, false));
        CosDictPutKeyString(e, "Order", integer(c, order));
        CosDictPutKeyString(e, "LayID", integer(c, layer));
        CosObj a = entries[static_cast<size_t>(sheet)];
        // Inserting at the array's length appends, which makes this the sheet's last entry at the
        // moment of the placement. A placement made before the insertion would find the wrong
        // entry or none.
        CosArrayInsert(a, CosArrayLength(a), e);
        // The clip is 300 wide and 400 high with its lower left corner at (x, 50). With x = 20 and
        // x = 360, the values used below, the two clips span 20 to 320 and 360 to 660 and do not
        // overlap.
        const double clip[4] = {x, 50, x + 300, 450};
        // A pure shift without scaling or rotation, so an extracted page can be compared pixel by
        // pixel with its source page.
        const double m[6] = {1, 0, 0, 1, x, 50};
        ASSERT_TRUE(tool.placePageDefault(sheet, &sourceTool, order, clip, m, nullptr, nullptr,
                                          nullptr, PDFTool::kCopyCacheAsIs, nullptr));
        std::string added;
        for (const std::string& n : formNames(sheet))
            if (std::find(before.begin(), before.end(), n) == before.end())
                added = n;
        ASSERT_FALSE(added.empty());
        // The entry was made without an XObject key, so a name found here was written by the
        // placement. It has to be the very form that was added to the resources.
        CosObj named = CosDictGetKeyString(e, "XObject");
        ASSERT_EQ(CosObjGetType(named), CosName);
        ASSERT_EQ(std::string(ASAtomGetString(CosNameValue(named))), added);
    }
};

// Mean absolute gray difference per pixel. Empty images or images of different size give 255, the
// largest 8-bit difference, so they fail every threshold used here; the test for empty images also
// keeps the division away from zero.
double meanDiff(const Gray& a, const Gray& b) {
    if (a.pixels.empty() || a.pixels.size() != b.pixels.size())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / static_cast<double>(a.pixels.size());
}

// Source pages 2 and 0 go on sheet 0, pages 1 and 3 on sheet 1. The order of placing thus differs
// from the page order, and the test can tell which of the two the extraction follows.
TEST(ImposedSheets, ExtractAndRebuildKeepTheSheets) {
    Imposed job(2);
    job.place(0, 2, 20);
    job.place(0, 0, 360);
    job.place(1, 1, 20);
    job.place(1, 3, 360);
    // A printer's mark entry: its form stays on the sheet, no page is made for it.
    addForm(job.sheets, 1, "Mark1", "0 g 0 0 10 10 re f\n", CosNewNull());
    // The mark entry carries Mark = true, where place writes false, and has no Order. It follows
    // the two placements in the entries of sheet 1.
    CosObj mark = dict(job.sheets.cos());
    CosDictPutKeyString(mark, "Mark", CosNewBoolean(job.sheets.cos(), false, true));
    CosDictPutKeyString(mark, "XObject", name(job.sheets.cos(), "Mark1"));
    CosArrayInsert(job.entries[1], CosArrayLength(job.entries[1]), mark);
    const fs::path before = job.dir / "sheets.pdf";
    // Saved now because the extraction changes the document itself; this copy is what the rebuilt
    // sheets are compared with at the end.
    saveCopy(job.tool, before);

    CosObj dicts[2];
    // count goes in as the capacity of sheetIndex and names and comes back as the number of placed
    // pages. dicts is separate and has one slot per sheet.
    int32_t count = 8, sheetIndex[8];
    ASAtom names[8];
    ASSERT_TRUE(job.tool.extractImposedPages(2, dicts, &count, sheetIndex, names, nullptr, nullptr))
        << messages(job.info);
    ASSERT_EQ(count, kPages);
    // Four pages, not six: the two sheets have left the document and only the placed pages remain.
    ASSERT_EQ(job.tool.numPages(), kPages);
    // The tables are sorted by source page: pages 0 and 2 came from sheet 0, pages 1 and 3 from
    // sheet 1, hence 0, 1, 0, 1. In the order of placing it would read 0, 0, 1, 1. The slot after
    // the last page holds -1.
    EXPECT_EQ(std::vector<int32_t>(sheetIndex, sheetIndex + 5),
              (std::vector<int32_t>{0, 1, 0, 1, -1}));
    // The name table is closed in the same way, with 0xFFFF in the slot after the last form name.
    EXPECT_EQ(names[4], static_cast<ASAtom>(0xFFFF));
    const fs::path placed = job.dir / "placed.pdf";
    saveCopy(job.tool, placed);
    EXPECT_EQ(checkAll(placed), "");
    // Because the pages come out in source order, placed page k is compared with source page k.
    // renderGray counts pages from 1, hence k + 1.
    for (int k = 0; k < kPages; ++k)
        EXPECT_LT(
            meanDiff(renderGray(placed, k + 1, 72), renderGray(job.dir / "source.pdf", k + 1, 72)),
            1.0)
            << k;

    // The tables go back exactly as the extraction left them, with the returned count of 4 and not
    // the capacity of 8.
    ASSERT_TRUE(
        job.tool.replaceImposedPages(2, dicts, count, sheetIndex, names, nullptr, nullptr, nullptr))
        << messages(job.info);
    ASSERT_EQ(job.tool.numPages(), 2);
    const fs::path rebuilt = job.dir / "rebuilt.pdf";
    saveCopy(job.tool, rebuilt);
    EXPECT_EQ(checkAll(rebuilt), "");
    // The comparison covers the whole sheet, so a lost mark, corner square or placement would all
    // count towards the difference.
    for (int s = 0; s < 2; ++s)
        EXPECT_LT(meanDiff(renderGray(rebuilt, s + 1, 72), renderGray(before, s + 1, 72)), 0.5)
            << s;
}

// The tables describe two placed pages while the document has three by the time of the rebuild, so
// the call is refused with message 1641.
TEST(ImposedSheets, RebuildingAChangedDocumentFails) {
    Imposed job(1);
    job.place(0, 0, 20);
    job.place(0, 1, 360);
    CosObj dicts[1];
    int32_t count = 4, sheetIndex[4];
    ASAtom names[4];
    ASSERT_TRUE(
        job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, nullptr));
    const double box[4] = {0, 0, 100, 100};
    // The new page goes in after index 1, behind both placed pages, and so gets index 2.
    job.tool.createPage(box, 1);
    EXPECT_FALSE(job.tool.replaceImposedPages(1, dicts, count, sheetIndex, names, nullptr, nullptr,
                                              nullptr));
    EXPECT_EQ(codes(job.info), std::vector<int>{1641});
    // The placed pages and the caller's page stay, in their places.
    ASSERT_EQ(job.tool.numPages(), 3);
    // The third number of the MediaBox is its right edge. The value 100 comes from the box given
    // to createPage and identifies the caller's page.
    EXPECT_EQ(pdfGetInt(CosArrayGet(CosDictGetKeyString(job.sheets.page(2), "MediaBox"), 2)), 100);
}

// The caller counts the document's pages again after a page was inserted: the tables hold
// one entry fewer than the pages given. The page past them has no place on a sheet; the call
// is refused before it reads beyond the tables, and the document keeps its pages.
TEST(ImposedSheets, APagePastTheTablesIsRefused) {
    Imposed job(1);
    job.place(0, 0, 20);
    job.place(0, 1, 360);
    CosObj dicts[1];
    int32_t count = 4, sheetIndex[4];
    ASAtom names[4];
    ASSERT_TRUE(
        job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, nullptr));
    ASSERT_EQ(count, 2);
    const double box[4] = {0, 0, 100, 100};
    job.tool.createPage(box, 1);
    const int32_t pages = job.tool.numPages();
    ASSERT_EQ(pages, 3);
    // The last argument tells how many entries the tables hold, here 2, while the page count
    // passed is 3. The page count agrees with the document, so only the table size can reveal the
    // mismatch.
    EXPECT_FALSE(job.tool.replaceImposedPages(1, dicts, pages, sheetIndex, names, nullptr, nullptr,
                                              nullptr, count));
    EXPECT_EQ(codes(job.info), std::vector<int>{1641});
    ASSERT_EQ(job.tool.numPages(), 3);
    EXPECT_EQ(pdfGetInt(CosArrayGet(CosDictGetKeyString(job.sheets.page(2), "MediaBox"), 2)), 100);
    // Tables that hold every page go back as before.
    job.info.clear();
    // Removes the caller's page at index 2, which brings the document back to the two pages the
    // tables describe. The tables themselves are reused, so the refused call must have left them
    // usable.
    job.tool.deletePages(2, 2);
    EXPECT_TRUE(job.tool.replaceImposedPages(1, dicts, count, sheetIndex, names, nullptr, nullptr,
                                             nullptr, count))
        << messages(job.info);
    EXPECT_EQ(job.tool.numPages(), 1);
}

TEST(ImposedSheets, AnAbortedRunLeavesTheDocumentAsItWas) {
    Imposed job(1);
    job.place(0, 0, 20);
    job.place(0, 1, 360);
    // Counts how often the tool asks whether to stop. The callback raises it before comparing, so
    // the first question is answered no and the second yes.
    int asked = 0;
    // Stops before the second placed page is made.
    AnyAbort abort([](void* d) -> uint16_t { return ++*static_cast<int*>(d) >= 2; }, &asked);
    CosObj dicts[1];
    int32_t count = 4, sheetIndex[4];
    ASAtom names[4];
    EXPECT_FALSE(
        job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, &abort));
    // count went in as 4; an aborted run resets it to 0, so the caller does not take unfilled
    // table entries for pages.
    EXPECT_EQ(count, 0);
    ASSERT_EQ(job.tool.numPages(), 1);
    EXPECT_EQ(job.formNames(0).size(), 2u);

    // Rebuilding stopped after the forms are stored: no sheet is left, the placed pages stay.
    count = 4;
    // The same job is extracted once more after the abort, this time to the end. count had to be
    // set again because it is the capacity on the way in.
    ASSERT_TRUE(
        job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, nullptr));
    // The counter still holds the questions of the first run. Without the reset the late callback
    // would stop at its first question, before any form was stored.
    asked = 0;
    AnyAbort late([](void* d) -> uint16_t { return ++*static_cast<int*>(d) >= 3; }, &asked);
    EXPECT_FALSE(
        job.tool.replaceImposedPages(1, dicts, count, sheetIndex, names, nullptr, nullptr, &late));
    // Both pages are the placed ones. A finished rebuild would leave one page, and a sheet left
    // over from the aborted run would make three.
    EXPECT_EQ(job.tool.numPages(), 2);
}

// Three independent cases, each with its own job in its own block, because extraction changes the
// document.
TEST(ImposedSheets, SheetsWithoutUsableInformation) {
    {
        // No forms at all: nothing to do, nothing changed.
        Imposed job(1);
        CosObj dicts[1];
        int32_t count = 4, sheetIndex[4];
        ASAtom names[4];
        EXPECT_TRUE(
            job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, nullptr));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(job.tool.numPages(), 1);
    }
    {
        // An entry naming a form the sheet lacks: every form of the sheet, in resource order.
        Imposed job(1);
        job.place(0, 1, 20);
        job.place(0, 0, 360);
        // Overwrites the name that place had checked, so the first entry no longer leads to a
        // form.
        CosDictPutKeyString(CosArrayGet(job.entries[0], 0), "XObject",
                            name(job.sheets.cos(), "Missing"));
        // Has to be read before the extraction, which takes the sheet and its resources out of the
        // document.
        const std::vector<std::string> forms = job.formNames(0);
        CosObj dicts[1];
        int32_t count = 4, sheetIndex[4];
        ASAtom names[4];
        ASSERT_TRUE(
            job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, nullptr));
        EXPECT_EQ(count, 2);
        ASSERT_EQ(forms.size(), 2u);
        for (size_t k = 0; k < forms.size(); ++k)
            EXPECT_EQ(std::string(ASAtomGetString(names[k])), forms[k]) << k;
        EXPECT_EQ(job.tool.numPages(), 2);
    }
    {
        // More placed forms than the caller's arrays hold: error 1640, nothing changed.
        Imposed job(1);
        job.place(0, 0, 20);
        job.place(0, 1, 360);
        CosObj dicts[1];
        // Room for one page while two are placed. The message list must hold 1640 alone, and the
        // sheet stays the document's only page.
        int32_t count = 1, sheetIndex[1];
        ASAtom names[1];
        EXPECT_FALSE(
            job.tool.extractImposedPages(1, dicts, &count, sheetIndex, names, nullptr, nullptr));
        EXPECT_EQ(codes(job.info), std::vector<int>{1640});
        EXPECT_EQ(job.tool.numPages(), 1);
    }
}

// A small CIP3 text with the parts a split has to tell apart: a head with the sheet name, a front
// block, a back block, and an end that both sides share.
const std::string kCIP3 = "%!PS-Adobe-3.0\n"
                          "% /CIP3AdmSheetName (Sheet 7) def\n"
                          "% CIP3BeginSheet\n"
                          "% CIP3BeginFront\nfront data\n"
                          "% CIP3BeginBack\nback data\n"
                          "% CIP3EndSheet\ntrailer\n";

// Stores the text as a stream under PieceInfo, KRVS_CIP3, Private, KRVS_CIP3Data. The page's whole
// PieceInfo is replaced, so anything it held before is gone.
void addCIP3(TestDoc& doc, int page, const std::string& text) {
    CosDoc c = doc.cos();
    CosObj priv = dict(c);
    CosDictPutKeyString(priv, "KRVS_CIP3Data", stream(c, text, dict(c)));
    CosObj cip3 = dict(c);
    CosDictPutKeyString(cip3, "LastModified", CosNewString(c, false, "D:2024", 6));
    CosDictPutKeyString(cip3, "Private", priv);
    CosObj piece = dict(c);
    CosDictPutKeyString(piece, "KRVS_CIP3", cip3);
    CosDictPutKeyString(doc.page(page), "PieceInfo", piece);
}

// Reads the current text back along the path addCIP3 writes. After a split this is the part for
// one side.
std::string cip3Text(TestDoc& doc, int page) {
    return streamData(CosDictGetKeyString(
        CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(doc.page(page), "PieceInfo"), "KRVS_CIP3"),
            "Private"),
        "KRVS_CIP3Data"));
}

TEST(ImposedSheets, CIP3DataSplitsBetweenFrontAndBack) {
    AnyInfo info;
    TestDoc doc(3);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    addCIP3(doc, 0, kCIP3);
    // The side is marked inside the brackets of the sheet name: (Sheet 7) becomes (Sheet 7#F) for
    // the front and (Sheet 7#B) for the back. The string is therefore cut right before the closing
    // bracket.
    const std::string head = "%!PS-Adobe-3.0\n% /CIP3AdmSheetName (Sheet 7";
    const std::string middle = ") def\n% CIP3BeginSheet\n";
    const std::string frontText =
        head + "#F" + middle + "% CIP3BeginFront\nfront data\n" + "% CIP3EndSheet\ntrailer\n";
    const std::string backText =
        head + "#B" + middle + "% CIP3BeginBack\nback data\n" + "% CIP3EndSheet\ntrailer\n";
    // The back two pages on: its predecessor has no CIP3 data.
    ASSERT_TRUE(tool.splitSheetCIP3(2, PDFTool::SheetSide::Back)) << messages(info);
    // Page 2 was given no text of its own. What it holds now was made from the text of page 0,
    // reached past page 1, which has none.
    EXPECT_EQ(cip3Text(doc, 2), backText);
    ASSERT_TRUE(tool.splitSheetCIP3(0, PDFTool::SheetSide::Front));
    EXPECT_EQ(cip3Text(doc, 0), frontText);
    // Again: from the kept original, not from the front part.
    ASSERT_TRUE(tool.splitSheetCIP3(0, PDFTool::SheetSide::Front));
    EXPECT_EQ(cip3Text(doc, 0), frontText);
    CosObj priv = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "PieceInfo"), "KRVS_CIP3"), "Private");
    // After two front splits the whole text is still there under its own key, which is what lets a
    // split be repeated.
    EXPECT_EQ(streamData(CosDictGetKeyString(priv, "KRVS_CIP3Orig")), kCIP3);

    TestDoc bad(2);
    PDFTool badTool(bad.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    // Here the back block comes before the front block, and such a text is refused.
    addCIP3(bad, 0, "% CIP3BeginBack\nx\n% CIP3BeginFront\ny\n% CIP3EndSheet\n");
    EXPECT_FALSE(badTool.splitSheetCIP3(0, PDFTool::SheetSide::Front));
    EXPECT_FALSE(badTool.splitSheetCIP3(1, PDFTool::SheetSide::Front)); // the last page has no back
}

TEST(ImposedSheets, AMarkPageKeepsTheSideItIsPlacedOn) {
    AnyInfo info;
    TestDoc doc(2);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    addCIP3(doc, 0, kCIP3);
    const std::string head = "%!PS-Adobe-3.0\n% /CIP3AdmSheetName (Sheet 7";
    const std::string middle = ") def\n% CIP3BeginSheet\n";
    // Back, then front: each time from the whole text, which stays under its own key.
    ASSERT_TRUE(tool.selectMarkCIP3Side(0, PDFTool::SheetSide::Back)) << messages(info);
    EXPECT_EQ(cip3Text(doc, 0), head + "#B" + middle + "% CIP3BeginBack\nback data\n" +
                                    "% CIP3EndSheet\ntrailer\n");
    // The current text holds only the back part at this point. The front part can be produced only
    // because the call starts from the kept whole text.
    ASSERT_TRUE(tool.selectMarkCIP3Side(0, PDFTool::SheetSide::Front));
    EXPECT_EQ(cip3Text(doc, 0), head + "#F" + middle + "% CIP3BeginFront\nfront data\n" +
                                    "% CIP3EndSheet\ntrailer\n");
    // No CIP3 text, or one without both sides: nothing changes.
    EXPECT_FALSE(tool.selectMarkCIP3Side(1, PDFTool::SheetSide::Front));
    addCIP3(doc, 1, "% CIP3BeginFront\nonly\n");
    EXPECT_FALSE(tool.selectMarkCIP3Side(1, PDFTool::SheetSide::Front));
    EXPECT_EQ(cip3Text(doc, 1), "% CIP3BeginFront\nonly\n");
    // The refusals above return false without leaving a message.
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(ImposedSheets, PieceInfoCopiesWithoutImpositionEntries) {
    AnyInfo info;
    TestDoc a(1), b(1);
    PDFTool ta(a.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    PDFTool tb(b.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    CosObj piece = dict(b.cos());
    // Every source entry has the value 1 and the target's own entry the value 2, so the value
    // tells which page an entry came from.
    for (const char* key : {"KRVS_Vendra", "KRVS_COLORANT", "Other", "Mine"})
        CosDictPutKeyString(piece, key, integer(b.cos(), 1));
    CosDictPutKeyString(b.page(0), "PieceInfo", piece);
    CosObj own = dict(a.cos());
    CosDictPutKeyString(own, "Mine", integer(a.cos(), 2));
    CosDictPutKeyString(a.page(0), "PieceInfo", own);
    // Copies from tb into ta. Mine exists on both sides and keeps the target's 2, Other is added,
    // and the two KRVS_ entries are left out.
    ASSERT_TRUE(ta.copyPagePieceInfo(0, tb, 0, PDFTool::ImpositionInfo::Dropped));
    CosObj result = CosDictGetKeyString(a.page(0), "PieceInfo");
    EXPECT_EQ(pdfGetInt(CosDictGetKeyString(result, "Mine")), 2);
    EXPECT_EQ(pdfGetInt(CosDictGetKeyString(result, "Other")), 1);
    EXPECT_FALSE(CosDictKnownKeyString(result, "KRVS_Vendra"));
    EXPECT_FALSE(CosDictKnownKeyString(result, "KRVS_COLORANT"));
    // A target page that was given no PieceInfo; with Kept the KRVS_Vendra entry is carried over
    // as well.
    TestDoc c(1);
    PDFTool tc(c.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    ASSERT_TRUE(tc.copyPagePieceInfo(0, tb, 0, PDFTool::ImpositionInfo::Kept));
    EXPECT_TRUE(CosDictKnownKeyString(CosDictGetKeyString(c.page(0), "PieceInfo"), "KRVS_Vendra"));
}

} // namespace
