/*
 * Checks the parts of PDFTool that help a reader find the way through a document: embedded files,
 * page labels, links, the open action and form field values, and also the estimate of the file
 * size. The tests call the tool, then follow the Cos dictionaries from the catalog or page to the
 * entry that was written. Several save the result too and have checkAll, qpdf or pdfdetach read
 * it. Trees that lead back to themselves are built by hand to make sure that the walk ends with an
 * error code instead of running on.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// The tool is declared last because it is constructed from the other two members and must be
// destroyed before them.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj catalog() { return CosDocGetRoot(doc.cos()); }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// Puts a zero byte in front of each character, which is right for ASCII only: "a" becomes FE FF 00
// 61. The zero is appended as a char, since a string literal would end at it and add nothing.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFE\xFF";
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

// A names array alternates between key and value, so the step of 2 picks out the keys.
std::vector<std::string> keys(CosObj names) {
    std::vector<std::string> out;
    for (int i = 0; i < CosArrayLength(names); i += 2)
        out.push_back(stringValue(CosArrayGet(names, i)));
    return out;
}

} // namespace

TEST(PDFToolNavigation, AttachmentsOfOneNameAreNumberedInOrder) {
    fptest::TempDir dir;
    // The temporary stream closes at the end of the statement, so the 20 bytes are on disk before
    // embedFile reads them.
    std::ofstream(dir / "report.pdf") << "%PDF-1.4 not really\n";
    Fixture f(1);
    const FilePath report((dir / "report.pdf").c_str());
    ASSERT_TRUE(f.tool.embedFile(report, "report.pdf.bak", nullptr, nullptr, nullptr));
    ASSERT_TRUE(f.tool.embedFile(report, "report.pdf", "application/pdf", "D:20260101", nullptr));
    // The second file of this name also changes the first: the earlier one becomes "report.pdf
    // (1)" and the new one "report.pdf (2)".
    ASSERT_TRUE(f.tool.embedFile(report, "report.pdf", nullptr, nullptr, nullptr));
    ASSERT_TRUE(f.tool.embedFile(report, "a.txt", nullptr, nullptr, nullptr));
    CosObj names = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(f.catalog(), "Names"), "EmbeddedFiles"), "Names");
    // The keys of a name tree must be sorted, whatever the order of the calls. The numbered names
    // come before "report.pdf.bak" because a blank (20) sorts before a dot (2E).
    EXPECT_EQ(keys(names),
              (std::vector<std::string>{utf16("a.txt"), utf16("report.pdf (1)"),
                                        utf16("report.pdf (2)"), utf16("report.pdf.bak")}));
    // Index 3 is the value of the second pair, so the file of "report.pdf (1)". Its file name
    // stays without the number, and its date is the one passed to the call that first used this
    // name.
    CosObj fileSpec = CosArrayGet(names, 3);
    EXPECT_EQ(stringValue(CosDictGetKeyString(fileSpec, "F")), "report.pdf");
    CosObj stream = CosDictGetKeyString(CosDictGetKeyString(fileSpec, "EF"), "F");
    EXPECT_EQ(streamData(stream), "%PDF-1.4 not really\n");
    CosObj params = CosDictGetKeyString(stream, "Params");
    EXPECT_EQ(pdfGetInt(CosDictGetKeyString(params, "Size")), 20);
    EXPECT_EQ(stringValue(CosDictGetKeyString(params, "ModDate")), "D:20260101");
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    auto r = fptest::runProgram({"pdfdetach", "-list", (dir / "out.pdf").string()});
    EXPECT_NE(r.out.find("4 embedded files"), std::string::npos) << r.out;
    r = fptest::runProgram({"qpdf", "--list-attachments", (dir / "out.pdf").string()});
    for (const char* key : {"a.txt", "report.pdf (1)", "report.pdf (2)", "report.pdf.bak"})
        EXPECT_NE(r.out.find(std::string(key) + " -> "), std::string::npos) << r.out;

    Fixture g(1);
    EXPECT_FALSE(
        g.tool.embedFile(FilePath((dir / "missing").c_str()), "x", nullptr, nullptr, nullptr));
    // A file that can't be read gives false and message 53.
    EXPECT_EQ(codes(g.info), std::vector<int>{53});
}

TEST(PDFToolNavigation, NameTreesWithKidsAreFlattenedFirst) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    // Makes a leaf with a single pair. Its key is a plain byte string, as other programs may write
    // it, not the UTF-16 that embedFile uses.
    auto leaf = [&](const char* key) {
        CosObj l = dict(c, true);
        CosObj n = CosNewArray(c, false, 2);
        CosArrayPut(n, 0, CosNewString(c, false, key, static_cast<ASTArraySize>(strlen(key))));
        CosArrayPut(n, 1, dict(c, true));
        CosDictPutKeyString(l, "Names", n);
        return l;
    };
    CosObj tree = dict(c, true);
    CosObj kids = CosNewArray(c, false, 2);
    CosArrayPut(kids, 0, leaf("b.txt"));
    CosArrayPut(kids, 1, leaf("d.txt"));
    CosDictPutKeyString(tree, "Kids", kids);
    CosObj names = dict(c, true);
    CosDictPutKeyString(names, "EmbeddedFiles", tree);
    CosDictPutKeyString(f.catalog(), "Names", names);
    fptest::TempDir dir;
    std::ofstream(dir / "c.txt") << "c";
    ASSERT_TRUE(
        f.tool.embedFile(FilePath((dir / "c.txt").c_str()), "c.txt", nullptr, nullptr, nullptr));
    // The pairs of both leaves move up into the root, which then has Names and no Kids.
    EXPECT_FALSE(CosDictKnownKeyString(tree, "Kids"));
    // The UTF-16 key lands between the two plain ones, so keys are compared by their text. By raw
    // bytes its leading FE would have put it behind "d.txt".
    EXPECT_EQ(keys(CosDictGetKeyString(tree, "Names")),
              (std::vector<std::string>{"b.txt", utf16("c.txt"), "d.txt"}));
    // A tree whose kid leads back to it ends with an error.
    Fixture g(1);
    // The dictionary is its own kid, the shortest possible loop.
    CosObj loop = dict(g.doc.cos(), true);
    CosObj loopKids = CosNewArray(g.doc.cos(), false, 1);
    CosArrayPut(loopKids, 0, loop);
    CosDictPutKeyString(loop, "Kids", loopKids);
    CosObj n2 = dict(g.doc.cos(), true);
    CosDictPutKeyString(n2, "EmbeddedFiles", loop);
    CosDictPutKeyString(g.catalog(), "Names", n2);
    EXPECT_FALSE(
        g.tool.embedFile(FilePath((dir / "c.txt").c_str()), "c.txt", nullptr, nullptr, nullptr));
    EXPECT_EQ(codes(g.info), std::vector<int>{3});
}

TEST(PDFToolNavigation, PageLabels) {
    fptest::TempDir dir;
    Fixture f(8);
    ASSERT_TRUE(f.tool.addPageLabel(0, 1, "D", nullptr));
    ASSERT_TRUE(f.tool.addPageLabel(0, 3, "r", nullptr)); // replaces the range at 0
    ASSERT_TRUE(f.tool.addPageLabel(6, 28, "A", "App-"));
    struct Case {
        int page;
        std::wstring text;
    };
    // Numbers run on from the start of their range. Page 0 is 3 and page 5 is 3 + 5 = 8, so
    // "viii". Page 6 starts a new range at 28; letters double after 26, so 27 is AA, 28 is BB and
    // 29 is CC, unlike the AB that spreadsheet columns would give.
    const Case cases[] = {{0, L"iii"}, {5, L"viii"}, {6, L"App-BB"}, {7, L"App-CC"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.page);
        std::wstring text;
        ASSERT_TRUE(f.tool.getPageLabelText(k.page, text, 64));
        EXPECT_EQ(text, k.text);
    }
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    auto r =
        fptest::runProgram({"qpdf", "--json", "--json-key=pagelabels", (dir / "out.pdf").string()});
    // Both ranges must be in the saved file, and the style r shows that the second call for page 0
    // took effect there.
    EXPECT_NE(r.out.find("\"/St\": 28"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"/S\": \"/r\""), std::string::npos) << r.out;

    // A number tree whose kid leads back to it ends with an error.
    Fixture g(2);
    CosObj labels = dict(g.doc.cos(), true);
    CosObj kids = CosNewArray(g.doc.cos(), false, 1);
    CosArrayPut(kids, 0, labels);
    CosDictPutKeyString(labels, "Kids", kids);
    CosDictPutKeyString(g.catalog(), "PageLabels", labels);
    std::wstring text;
    EXPECT_FALSE(g.tool.getPageLabelText(1, text, 64));
    EXPECT_EQ(codes(g.info), std::vector<int>{3});
}

TEST(PDFToolNavigation, LinksOpenActionAndFieldValues) {
    fptest::TempDir dir;
    makePdf(dir / "a.pdf", 2);
    makePdf(dir / "b.pdf", 3);
    ToolOnFile a(dir / "a.pdf", dir / "a-out.pdf");
    ToolOnFile b(dir / "b.pdf");
    const double rect[4] = {10.4, 10.5, 100, 50};
    // Without a second tool the link stays within the document and gets a Dest, which is of the
    // FitR kind even though no target rectangle is passed.
    ASSERT_TRUE(a.tool->addLinkAnnot(0, rect, 1, nullptr, nullptr));
    const double target[4] = {100, 100, 200, 200};
    // Page 2 exists only in the other document, which has three pages. The link therefore becomes
    // an action that names that file, relative to this one.
    ASSERT_TRUE(a.tool->addLinkAnnot(0, rect, 2, target, b.tool.get()));
    ASSERT_TRUE(a.tool->setOpenActionFit(1));
    CosDoc c = a.tool->getCosDoc();
    CosObj page = PDPageGetCosObj(PDDocAcquirePage(a.tool->getPDDoc(), 0));
    CosObj widget = dict(c, true);
    CosDictPutKeyString(widget, "Type", name(c, "Annot"));
    CosDictPutKeyString(widget, "Subtype", name(c, "Widget"));
    CosDictPutKeyString(widget, "FT", name(c, "Tx"));
    CosDictPutKeyString(widget, "T", CosNewString(c, false, "Approved", 8));
    CosDictPutKeyString(widget, "Rect", numbers(c, {0, 0, 10, 10}));
    // The Annots array exists because addLinkAnnot made it. The widget is appended, so the links
    // keep the indices 0 and 1 used below.
    CosObj annots = CosDictGetKeyString(page, "Annots");
    CosArrayInsert(annots, CosArrayLength(annots), widget);
    const char* fields[2] = {"Other", "Approved"};
    const std::u16string values[2] = {u"x", u"Jürgen"};
    // Returns the number of fields filled. No field is called "Other", so that pair is passed over
    // and the answer is 1.
    EXPECT_EQ(a.tool->setFieldValues(0, 2, fields, values), 1);
    // The length is given because the text contains zero bytes: 2 for the byte order mark and 6
    // characters of 2 bytes make 14.
    EXPECT_EQ(stringValue(CosDictGetKeyString(widget, "V")),
              std::string("\xFE\xFF\0J\0\xFC\0r\0g\0e\0n", 14));
    CosObj link = CosArrayGet(annots, 0);
    EXPECT_EQ(nameList(CosArrayGet(CosDictGetKeyString(link, "Dest"), 1)),
              std::vector<std::string>{"FitR"});
    CosObj action = CosDictGetKeyString(CosArrayGet(annots, 1), "A");
    EXPECT_EQ(stringValue(CosDictGetKeyString(action, "F")), "b.pdf");
    // The target rectangle widened by 50 within the crop box.
    CosObj d = CosDictGetKeyString(action, "D");
    std::vector<int> fitR;
    // The first two entries of the destination are the page and the FitR name, so the rectangle
    // takes the indices 2 to 5. Here 100 - 50 gives 50 and 200 + 50 gives 250.
    for (int i = 2; i < 6; ++i)
        fitR.push_back(pdfGetInt(CosArrayGet(d, i)));
    EXPECT_EQ(fitR, (std::vector<int>{50, 50, 250, 250}));
    ASSERT_TRUE(a.tool->save(PDFTool::Save::Full));
    EXPECT_EQ(checkAll(dir / "a-out.pdf"), "");
    const std::string json = qpdfJson(dir / "a-out.pdf");
    EXPECT_NE(json.find("/GoToR"), std::string::npos) << json.substr(0, 2000);
    EXPECT_NE(json.find("/FitR"), std::string::npos);
    EXPECT_GT(a.tool->getFileSize(), 0);
}

// Compares the estimate with the real size for 1, 20 and 300 pages, so that both the fixed part of
// a file and the part that grows with the pages have to be about right.
TEST(PDFToolNavigation, FileSizeEstimateFollowsTheWrittenFile) {
    fptest::TempDir dir;
    for (int pages : {1, 20, 300}) {
        SCOPED_TRACE(pages);
        const fs::path file = dir / ("p" + std::to_string(pages) + ".pdf");
        makePdf(file, pages);
        ToolOnFile t(file);
        ASSERT_NE(t.tool->getPDDoc(), nullptr);
        const double estimate = static_cast<double>(t.tool->estimateFileSize());
        const double actual = static_cast<double>(fs::file_size(file));
        // The estimate may be off by a fifth of the real size in either direction.
        EXPECT_NEAR(estimate, actual, 0.2 * actual);
        EXPECT_FALSE(t.info.hasErrors());
    }
}
