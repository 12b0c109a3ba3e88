/*
 * Builds small documents, divides their pages into records under the catalog's DPartRoot, and
 * checks the result both as a tree read back and as raw Cos objects. A structure starts with
 * createDPartRoot and one range call per record, or with splitIntoRecords, which does it all in
 * one call; readDPartTree then gives a fresh tree. Some tests alter the objects between writing
 * and reading. The catalog's metadata packet carries the PDF/VT identification and is checked
 * alongside, partly with xmllint and exiftool.
 */
#include "pdf/doc/dpart_node.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_collector.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// The tool is given pointers to doc and info, so both are declared before it: members are built in
// that order and destroyed in reverse. Messages from the tool land in info.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj catalog() { return CosDocGetRoot(doc.cos()); }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

std::vector<std::pair<int, int>> ranges(const DPartNode& node) {
    // Room for at least one pair keeps data() pointing at real storage when the node has no
    // ranges. A pair is first page, last page, both included.
    std::vector<int32_t> pairs(2 * static_cast<size_t>(std::max(node.countRanges(), 1)));
    const int n = node.listPageRanges(pairs.data());
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    return out;
}

std::vector<std::pair<int, int>> recordRanges(DPartNode& tree) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < tree.countRecords(); ++i) {
        int32_t f = -1, l = -1;
        tree.getRecord(i)->getRecordRange(&f, &l);
        out.emplace_back(f, l);
    }
    return out;
}

std::string metadataOf(Fixture& f) {
    return streamData(CosDictGetKeyString(f.catalog(), "Metadata"));
}

// xmllint's verdict on the text ("" when well-formed).
std::string xmllint(const std::string& text) {
    fptest::TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(dir / "m.xml") << text;
    auto r = fptest::runProgram({"xmllint", "--noout", (dir / "m.xml").string()});
    return r.exitCode == 0 ? "" : r.out;
}

} // namespace

TEST(DPartNode, SplittingWritesRecordsThatReadBack) {
    fptest::TempDir dir;
    Fixture f(10);
    {
        PDFCollector collector(f.doc.pd(), FilePath(dir.path().c_str()), &f.info);
        ASSERT_TRUE(collector.splitIntoRecords(3));
    }
    CosObj root = CosDictGetKeyString(f.catalog(), "DPartRoot");
    EXPECT_EQ(nameList(CosDictGetKeyString(root, "NodeNameList")),
              (std::vector<std::string>{"root", "record"}));
    // A one-page record has Start and no End.
    EXPECT_FALSE(CosDictKnownKeyString(CosDictGetKeyString(f.doc.page(9), "DPart"), "End"));
    EXPECT_TRUE(f.tool.isPDFVT());
    std::unique_ptr<DPartNode> tree = f.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->countRecords(), 4);
    // Ten pages by three leave a last record of one page, which is why the smallest size below is
    // 1 and the records count as unequal.
    EXPECT_EQ(recordRanges(*tree),
              (std::vector<std::pair<int, int>>{{0, 2}, {3, 5}, {6, 8}, {9, 9}}));
    EXPECT_EQ(tree->countPages(), 10);
    int32_t min = 0, max = 0;
    tree->getPagesPerRecord(&min, &max);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 3);
    EXPECT_TRUE(tree->hasUnequalRecords());
    EXPECT_EQ(tree->findRecordOfPage(4), tree->getRecord(1));
    // A page past the end is answered with the last record, while a record index past the end
    // gives null.
    EXPECT_EQ(tree->findRecordOfPage(42), tree->getRecord(3));
    EXPECT_EQ(tree->getRecord(4), nullptr);

    const std::string xmp = metadataOf(f);
    EXPECT_EQ(xmllint(xmp), "");
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    auto r = fptest::runProgram({"exiftool", "-xmp:all", "-s", (dir / "out.pdf").string()});
    EXPECT_NE(r.out.find("GTS_PDFVTVersion"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PDF/VT-1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GTS_PDFVTModDate"), std::string::npos) << r.out;
    EXPECT_EQ(
        atomText(CosDictGetKeyString(CosDictGetKeyString(f.catalog(), "Metadata"), "Subtype")),
        "XML");
}

TEST(DPartNode, OneRecordIsReadAsNoneWithoutStrippingTheDocument) {
    Fixture f(3);
    ASSERT_TRUE(f.tool.createDPartRoot());
    ASSERT_TRUE(f.tool.addDPartRange(0, 2));
    // A single record over the whole document reads as no tree. That is not an error: the objects
    // and the metadata stay, and info stays empty.
    EXPECT_EQ(f.tool.readDPartTree(), nullptr);
    EXPECT_TRUE(CosDictKnownKeyString(f.catalog(), "DPartRoot"));
    EXPECT_NE(metadataOf(f).find("PDF/VT-1"), std::string::npos);
    EXPECT_EQ(f.info.count(), 0);
    // Without any hierarchy the document is one record as well.
    Fixture plain(2);
    EXPECT_EQ(plain.tool.readDPartTree(), nullptr);
}

TEST(DPartNode, RecordsOfSeveralRunsAndMergedRanges) {
    Fixture f(8);
    ASSERT_TRUE(f.tool.createDPartRoot());
    const int32_t two[4] = {0, 1, 2, 3};
    ASSERT_TRUE(f.tool.addDPartRanges(2, two));
    ASSERT_TRUE(f.tool.addDPartRange(4, 5));
    const int32_t again[4] = {6, 6, 7, 7};
    ASSERT_TRUE(f.tool.addDPartRanges(2, again));
    // Each call adds one record, however many runs it has. A record of several runs gets a level
    // of leaves below it, and the name list gains subdoc.
    EXPECT_EQ(nameList(CosDictGetKeyString(CosDictGetKeyString(f.catalog(), "DPartRoot"),
                                           "NodeNameList")),
              (std::vector<std::string>{"root", "record", "subdoc"}));
    std::unique_ptr<DPartNode> tree = f.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->countRecords(), 3);
    // Adjacent sibling leaves stay two ranges.
    EXPECT_EQ(ranges(*tree->getRecord(0)), (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}}));
    std::vector<int32_t> pages(static_cast<size_t>(tree->getRecord(2)->countPages()));
    EXPECT_EQ(tree->getRecord(2)->listPages(pages.data()), 2);
    EXPECT_EQ(pages, (std::vector<int32_t>{6, 7}));
}

TEST(DPartNode, AnOwnRangeContinuingItsLastChildIsMerged) {
    Fixture f(4);
    CosDoc c = f.doc.cos();
    ASSERT_TRUE(f.tool.createDPartRoot());
    ASSERT_TRUE(f.tool.addDPartRange(0, 1));
    const int32_t runs[4] = {2, 2, 3, 3};
    ASSERT_TRUE(f.tool.addDPartRanges(2, runs));
    // The record node of pages 2..3 covers page 3 itself, after its child of page 2.
    CosObj parts = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(f.catalog(), "DPartRoot"), "DPartRootNode"),
        "DParts");
    // DParts is an array of arrays: the first index picks an inner array and the second a child in
    // it, here the second record.
    CosObj record = CosArrayGet(CosArrayGet(parts, 0), 1);
    CosObj leaves = CosArrayGet(CosDictGetKeyString(record, "DParts"), 0);
    CosArrayRemoveNth(leaves, 1);
    // Start without End makes the record's own range page 3 alone. It continues the child's page
    // 2, so the reader gives 2 to 3 as one range.
    CosDictPutKeyString(record, "Start", f.doc.page(3));
    (void)c;
    std::unique_ptr<DPartNode> tree = f.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(ranges(*tree->getRecord(1)), (std::vector<std::pair<int, int>>{{2, 3}}));
}

TEST(DPartNode, InsertingAPageFirstInEveryRecord) {
    fptest::TempDir dir;
    Fixture f(6);
    ASSERT_TRUE(f.tool.splitIntoRecords(3));
    std::unique_ptr<DPartNode> tree = f.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    const double media[4] = {0, 0, 200, 300};
    const double trim[4] = {10, 10, 190, 290};
    // Each record grows from three pages to four, so the second one now starts at page 4 instead
    // of 3. The tree in hand is updated along with the document.
    EXPECT_EQ(tree->insertPageInRecords(media, -1, trim, nullptr), 2);
    EXPECT_EQ(f.tool.numPages(), 8);
    EXPECT_EQ(recordRanges(*tree), (std::vector<std::pair<int, int>>{{0, 3}, {4, 7}}));
    // The tree read anew agrees, and Start names the new pages.
    std::unique_ptr<DPartNode> again = f.tool.readDPartTree();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(recordRanges(*again), (std::vector<std::pair<int, int>>{{0, 3}, {4, 7}}));
    double box[4];
    EXPECT_TRUE(f.tool.getPageBox(4, "TrimBox", box));
    EXPECT_EQ(box[2], 190);
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}

TEST(DPartNode, CyclesEndWithAnError) {
    Fixture f(4);
    ASSERT_TRUE(f.tool.splitIntoRecords(2));
    CosObj node =
        CosDictGetKeyString(CosDictGetKeyString(f.catalog(), "DPartRoot"), "DPartRootNode");
    CosObj inner = CosArrayGet(CosDictGetKeyString(node, "DParts"), 0);
    // The first record now has the root node's own children array as its children, so going down
    // from it leads back to itself. Reading must stop, give no tree and report code 3 once.
    CosDictPutKeyString(CosArrayGet(inner, 0), "DParts", CosDictGetKeyString(node, "DParts"));
    EXPECT_EQ(f.tool.readDPartTree(), nullptr);
    EXPECT_EQ(codes(f.info), std::vector<int>{3});
}

TEST(DPartNode, TheSecondInnerArrayStartsAtRecord8193) {
    Fixture f(1);
    ASSERT_TRUE(f.tool.createDPartRoot());
    // One page is enough, since the same range may be added repeatedly. An inner array holds 8192
    // nodes, so the record at index 8192 lands at index 0 of the second one.
    for (int i = 0; i < 8193; ++i)
        ASSERT_TRUE(f.tool.addDPartRange(0, 0));
    CosObj parts = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(f.catalog(), "DPartRoot"), "DPartRootNode"),
        "DParts");
    ASSERT_EQ(CosArrayLength(parts), 2);
    EXPECT_EQ(CosArrayLength(CosArrayGet(parts, 0)), 8192);
    EXPECT_EQ(CosArrayLength(CosArrayGet(parts, 1)), 1);
}

TEST(DPartNode, MetadataPacketsAreEditedInPlace) {
    // The filler puts 70,000 characters in the middle of the packet; searching for it whole after
    // an edit shows that none of it was cut or lost.
    const std::string filler(70000, 'x');
    const std::string big =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "      <rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "         <dc:format>application/pdf</dc:format>\n"
        "         <dc:source>" +
        filler +
        "</dc:source>\n"
        "      </rdf:Description>\n"
        "   </rdf:RDF>\n"
        "</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    Fixture f(2);
    ASSERT_TRUE(f.tool.setMetadata(big.data(), big.size()));
    ASSERT_TRUE(f.tool.writePDFVTMetadata());
    const std::string xmp = metadataOf(f);
    EXPECT_EQ(xmllint(xmp), "");
    EXPECT_NE(xmp.find(filler), std::string::npos);
    // find returns npos, the largest value, when the tag is missing, so this also fails if no
    // identification was written.
    EXPECT_LT(xmp.find("pdfvtid:GTS_PDFVTVersion"), xmp.find("<dc:format>"));
    EXPECT_TRUE(std::regex_search(
        xmp, std::regex("<pdfvtid:GTS_PDFVTModDate>[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}"
                        "(Z|[+-][0-9]{2}:[0-9]{2})</pdfvtid:GTS_PDFVTModDate>")));
    // An identified packet is left alone.
    ASSERT_TRUE(f.tool.writePDFVTMetadata());
    // The texts are equal to the last byte, so the modification date isn't renewed either.
    EXPECT_EQ(metadataOf(f), xmp);
    // Removing the structure takes only the identification out.
    ASSERT_TRUE(f.tool.removePDFVTStructure());
    const std::string after = metadataOf(f);
    EXPECT_EQ(after.find("pdfvtid"), std::string::npos);
    EXPECT_NE(after.find(filler), std::string::npos);
    EXPECT_EQ(xmllint(after), "");
    EXPECT_FALSE(CosDictKnownKeyString(f.catalog(), "DPartRoot"));
}

TEST(DPartNode, RecordFormsRepeatOnEveryRecord) {
    Fixture f(6);
    ASSERT_TRUE(f.tool.splitIntoRecords(3));
    const double rect[4] = {0, 0, 20, 20}, color[3] = {1, 0, 0};
    for (int p = 0; p < 6; ++p) {
        PDPage page = PDDocAcquirePage(f.doc.pd(), p);
        pdfAddNoteAnnot(page, 0, "KRVS:Trap", "t", 1, "c", 1, rect, 0, nullptr, nullptr, color, 1,
                        NoteBorder::Solid, NotePrint::Off);
        PDPageRelease(page);
        CosObj pi = dict(f.doc.cos());
        CosDictPutKeyString(pi, "Foreign", dict(f.doc.cos()));
        CosDictPutKeyString(f.doc.page(p), "PieceInfo", pi);
    }
    std::unique_ptr<DPartNode> tree = f.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    // Positions count from 0 within each record: position 1 is page 0 + 1 = 1 and page 3 + 1 = 4.
    // When its last annotation goes, the page loses the Annots key too, which is what the check
    // looks at.
    EXPECT_TRUE(f.tool.removeRecordAnnots(tree.get(), 1, "KRVS:Trap"));
    std::vector<bool> has;
    for (int p = 0; p < 6; ++p)
        has.push_back(CosDictKnownKeyString(f.doc.page(p), "Annots"));
    EXPECT_EQ(has, (std::vector<bool>{true, false, true, true, false, true}));
    // Positions 2 to 2 are the last page of each three-page record, pages 2 and 5. Foreign was the
    // sole entry there, and the whole PieceInfo key goes with it.
    EXPECT_TRUE(f.tool.removeRecordPageMetadata(tree.get(), 2, 2, PDFTool::PieceInfo::Foreign));
    has.clear();
    for (int p = 0; p < 6; ++p)
        has.push_back(CosDictKnownKeyString(f.doc.page(p), "PieceInfo"));
    EXPECT_EQ(has, (std::vector<bool>{true, true, false, true, true, false}));
}
