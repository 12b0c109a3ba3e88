/*
 * Builds PDFToolX tools in four ways, checks the limit of the scratch buffer, and runs CFF2 die
 * data through the sheet import, the converter and the layer assignment. The messages gathered in
 * AnyInfo tell whether a call went through without errors. The two die tests look first at the Cos
 * objects in memory, then save a copy and check that file, one of them down to rendered pixels. In
 * each test bindHost comes before the first tool.
 */
#include "pdf/doc/pdf_tool_x.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/cff2_converter.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

TEST(PDFToolX, EveryConstructorGetsADocumentAndTheScratchBuffer) {
    fptest::TempDir dir;
    makePdf(dir / "a.pdf", 3);
    bindHost();
    AnyInfo info;
    {
        PDFToolX onFile(FilePath((dir / "a.pdf").c_str()), FilePath((dir / "b.pdf").c_str()),
                        FilePath(dir.path().c_str()), &info);
        ASSERT_NE(onFile.getPDDoc(), nullptr);
        EXPECT_EQ(onFile.numPages(), 3);
        EXPECT_GE(contentBufferSize(), CONTENT_BUFFER_STEP);
        {
            PDFToolX shared(onFile);
            EXPECT_EQ(shared.getPDDoc(), onFile.getPDDoc());
            EXPECT_EQ(shared.getInfo(), &info);
            EXPECT_EQ(shared.getTempFolder().narrow(), dir.path().string());
        }
        // The shared tool left the document open for its owner.
        EXPECT_EQ(onFile.numPages(), 3);
    }
    {
        PDFToolX made(nullptr, FilePath(), &info, "/res");
        ASSERT_NE(made.getPDDoc(), nullptr);
        EXPECT_EQ(made.getResourceFolder().narrow(), "/res");
    }
    TestDoc held(2);
    {
        // The document belongs to held, so the tool must leave it open when it goes; the page
        // count read after this scope depends on that.
        PDFToolX over(held.pd(), FilePath(), &info, "");
        EXPECT_EQ(over.numPages(), 2);
    }
    EXPECT_EQ(PDDocGetNumPages(held.pd()), 2);
    EXPECT_FALSE(info.hasErrors()) << messages(info);
}

TEST(PDFToolX, ScratchNeedsAboveTheLimitFailWithAMessage) {
    bindHost();
    AnyInfo info;
    PDFToolX tool(nullptr, FilePath(), &info, "");
    // Earlier tests may have grown the buffer, so the test works from its present size instead of
    // a fixed one. Asking for exactly that size succeeds without a message.
    const int64_t before = contentBufferSize();
    EXPECT_TRUE(tool.reserveScratch(before, "Op"));
    EXPECT_TRUE(info.hasErrors() == false);
    EXPECT_FALSE(tool.reserveScratch(CONTENT_BUFFER_LIMIT + 1, "Op"));
    EXPECT_EQ(codes(info), (std::vector<int>{4})) << messages(info);
    EXPECT_NE(messages(info).find("Op: content above 640 MiB"), std::string::npos);
    EXPECT_GE(contentBufferSize(), before); // never shrinks, the old block stays
}

namespace {

// The main line runs from (10,10) to (90,10) mm. The C row places subroutine S1 at (20,20), so its
// diagonal ends up between (20,20) and (40,40).
const char kDie[] = "$BOF\nV2\nORDER\nEND\nMAIN,Die\nUM\nLL,0,0\nUR,100,100\n"
                    "L,1,99,0,10,10,90,10\nC,S1,20,20,0,1,1\nEND\n"
                    "SUB,S1\nL,1,1,0,0,0,20,20\nEND\n$EOF\n";

CosObj pageObj(PDFTool& tool, int n) {
    PDPage p = PDDocAcquirePage(tool.getPDDoc(), n);
    CosObj obj = PDPageGetCosObj(p);
    PDPageRelease(p);
    return obj;
}

// The shift goes into the stream's own Matrix in points, while the die data stays in millimetres.
// The length is sizeof kDie - 1 because the terminating zero is not part of the data.
CosObj dieStream(CosDoc c, double dx, double dy) {
    CosObj dict = CosNewDict(c, false, 2);
    CosDictPutKeyString(dict, "Matrix", numbers(c, {1, 0, 0, 1, dx, dy}));
    ASStm mem = ASMemStmRdOpen(kDie, sizeof kDie - 1);
    CosObj s = CosNewStream(c, true, mem, 0, false, dict, CosNewNull(), sizeof kDie - 1);
    ASStmClose(mem);
    return s;
}

} // namespace

TEST(PDFToolX, SheetDieLinesArePlacedAndTheirPagesGoAgain) {
    fptest::TempDir dir;
    bindHost();
    AnyInfo info;
    PDFToolX tool(nullptr, FilePath(), &info, "");
    const double sheet[4] = {0, 0, 400, 400};
    ASSERT_EQ(tool.createPage(sheet, -1), 0);
    CosDoc c = tool.getCosDoc();
    CosObj data = CosNewDict(c, false, 1);
    CosObj streams = CosNewArray(c, false, 2);
    CosArrayInsert(streams, 0, dieStream(c, 0, 0));
    CosArrayInsert(streams, 1, dieStream(c, 0, 200));
    CosDictPutKeyString(data, "CFF2", streams);
    CosObj vendra = CosNewDict(c, false, 1);
    CosDictPutKeyString(vendra, "Private", data);
    CosObj piece = CosNewDict(c, false, 1);
    CosDictPutKeyString(piece, "KRVS_Vendra", vendra);
    // The import finds the streams from the page through PieceInfo, KRVS_Vendra, Private and CFF2,
    // so this chain must be complete before the call.
    CosDictPutKeyString(pageObj(tool, 0), "PieceInfo", piece);

    ASSERT_TRUE(tool.importSheetCFF2(0));
    // The conversion's main and subroutine pages are gone again.
    EXPECT_EQ(tool.numPages(), 1);
    // The array moves unchanged from CFF2 to CFFX, so the streams are kept while a later import no
    // longer meets the key.
    EXPECT_FALSE(pdfDictKnown(data, "CFF2"));
    EXPECT_TRUE(CosObjEqual(pdfDictGet(data, "CFFX"), streams));
    // A second import finds nothing.
    ASSERT_TRUE(tool.importSheetCFF2(0));
    EXPECT_EQ(tool.numPages(), 1);
    EXPECT_FALSE(info.hasErrors()) << messages(info);

    saveCopy(tool, dir / "sheet.pdf");
    EXPECT_EQ(checkAll(dir / "sheet.pdf"), "");
    // At 72 dpi one pixel is one point, and rows count from the top: 10 mm is 28.3 points, so the
    // lower line is read at row 371 and the upper one at row 171.
    const Gray g = renderGray(dir / "sheet.pdf", 1, 72);
    ASSERT_EQ(g.width, 400);
    const double mm = 72 / 25.4;
    // Both die lines: the black line at y = 10 mm, once as placed and once 200 points up.
    EXPECT_LT(g.at(int(50 * mm), int(400 - 10 * mm)), 100);
    EXPECT_LT(g.at(int(50 * mm), int(400 - 10 * mm - 200)), 100);
    // At x = 50 mm and y = 20 mm the sheet must be empty: S1's diagonal has already ended at x =
    // 40 mm.
    EXPECT_GT(g.at(int(50 * mm), int(400 - 20 * mm)), 200);
}

TEST(PDFToolX, CFF2InksBecomeLayersAndPagesWithoutThemAreCleared) {
    fptest::TempDir dir;
    bindHost();
    AnyInfo info;
    PDFToolX tool(nullptr, FilePath(), &info, "");
    const std::string die =
        std::string("$BOF\nMAIN,X\nUM\nL,1,1,0,10,10,90,10\n") + "L,1,5,0,10,20,90,20\nEND\n$EOF\n";
    CFF2Converter converter(die.data(), die.size());
    // Line type 5 gets its ink before convert runs; type 1 has none set here and comes out as
    // Cutting.
    converter.setLineTypeInk(5, "CFF2Special", nullptr, nullptr);
    ASSERT_TRUE(converter.convert(tool, -1));
    const double blank[4] = {0, 0, 100, 100};
    ASSERT_EQ(tool.createPage(blank, 0), 1);
    ASSERT_TRUE(tool.assignCFF2Layers(0, PDFToolX::PageWithoutCFF2::Kept));
    CosObj properties =
        pdfDictGet(PDPageGetCosResources(PDDocAcquirePage(tool.getPDDoc(), 0)), "Properties");
    ASSERT_EQ(CosObjGetType(properties), CosDict);
    EXPECT_EQ(stringValue(pdfDictGet(pdfDictGet(properties, "cff1"), "Name")),
              "Tovanex CFF2 - Cutting");
    EXPECT_EQ(stringValue(pdfDictGet(pdfDictGet(properties, "cff2"), "Name")),
              "Tovanex - CFF2Special");
    const std::string content = contentText(pageObj(tool, 0));
    EXPECT_NE(content.find("/OC /cff1 BDC"), std::string::npos) << content;
    EXPECT_NE(content.find("/OC /cff2 BDC"), std::string::npos);
    // Done once: a second call finds the layers and changes nothing.
    ASSERT_TRUE(tool.assignCFF2Layers(0, PDFToolX::PageWithoutCFF2::Kept));
    EXPECT_EQ(contentText(pageObj(tool, 0)), content);
    // A page without CFF2 inks is emptied only when asked.
    ASSERT_TRUE(tool.assignCFF2Layers(1, PDFToolX::PageWithoutCFF2::Emptied));
    // Emptied removes the Contents key itself; no empty stream stays behind.
    EXPECT_FALSE(pdfDictKnown(pageObj(tool, 1), "Contents"));
    EXPECT_FALSE(info.hasErrors()) << messages(info);
    saveCopy(tool, dir / "layers.pdf");
    EXPECT_EQ(checkAll(dir / "layers.pdf"), "");
}
