/*
 * Runs PDFTool against small documents and checks what it writes into the Info dictionary, the
 * catalog and the page dictionaries: document texts and dates, PDF/X labels, output intents,
 * private entries and the link to a report file. Tests either wrap a document held in memory with
 * a tool, or write a PDF to a temporary folder and open the tool on that. They plant Cos objects
 * by hand, call the tool and read the same dictionaries back. Where a file is saved as well,
 * outside programs or checkAll read it, so that an error shared by the tool and the test helpers
 * still shows.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Binds a tool to a document in memory. The member order matters: the tool takes the address of
// info and the PD document of doc while it is constructed, so both must be declared before it.
// Members are destroyed in reverse, so the tool also goes before the things it points to.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj root() { return CosDocGetRoot(doc.cos()); }
    CosObj info_() { return CosDocGetInfoDict(doc.cos()); }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// The length comes from strlen, so a text with a zero byte inside would be cut there. UTF-16
// strings can't be made with this helper.
CosObj str(CosDoc c, const char* text) {
    return CosNewString(c, false, text, static_cast<ASTArraySize>(std::strlen(text)));
}

// Builds an output intent of the PDF/X kind. The profile stream holds just the three bytes "icc"
// and no component count, so the DeviceCMYK alternate is what can yield the 4 components expected
// further down. Without a profile the intent still counts as a PDF/X intent, which the
// "twointents" case uses.
CosObj gtsIntent(CosDoc c, bool withProfile) {
    CosObj intent = dict(c);
    CosDictPutKeyString(intent, "Type", name(c, "OutputIntent"));
    CosDictPutKeyString(intent, "S", name(c, "GTS_PDFX"));
    CosDictPutKeyString(intent, "OutputConditionIdentifier", str(c, "FOGRA39"));
    if (withProfile) {
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "Alternate", name(c, "DeviceCMYK"));
        CosDictPutKeyString(intent, "DestOutputProfile", stream(c, "icc", attrs));
    }
    return intent;
}

// Replaces the whole OutputIntents entry rather than adding to it, so a test can call it again to
// go from one set of intents to another.
void setIntents(Fixture& f, std::vector<CosObj> intents) {
    CosObj a = CosNewArray(f.doc.cos(), false, 2);
    for (size_t i = 0; i < intents.size(); ++i)
        CosArrayPut(a, static_cast<ASTArraySize>(i), intents[i]);
    CosDictPutKeyString(f.root(), "OutputIntents", a);
}

// The result of getPDFXVersion is dropped and the buffer starts uninitialised, so this relies on
// the call ending the text with a zero even when there is no version.
std::string pdfxVersion(Fixture& f) {
    char text[32];
    f.tool.getPDFXVersion(text);
    return text;
}

} // namespace

TEST(PDFToolMetadata, DocInfoKeepsTheCreationDate) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosDictPutKeyString(f.info_(), "CreationDate", str(c, "D:19990101"));
    // The empty producer must leave no Producer entry behind, as opposed to an entry with an empty
    // string. The creation date planted above must survive, while ModDate is written anew.
    ASSERT_TRUE(f.tool.setDocInfo("Folioprep", "", nullptr));
    EXPECT_EQ(stringValue(CosDictGetKeyString(f.info_(), "Creator")), "Folioprep");
    EXPECT_FALSE(CosDictKnownKeyString(f.info_(), "Producer"));
    EXPECT_EQ(stringValue(CosDictGetKeyString(f.info_(), "CreationDate")), "D:19990101");
    // regex_match has to cover the whole string, so the date is "D:" and exactly twelve digits,
    // year to minute, with no seconds and no time zone.
    EXPECT_TRUE(std::regex_match(stringValue(CosDictGetKeyString(f.info_(), "ModDate")),
                                 std::regex("D:[0-9]{12}")));
    // A document without a creation date gets one, in the same form as ModDate.
    Fixture g(1);
    ASSERT_TRUE(g.tool.setDocInfo(nullptr, nullptr, "T"));
    EXPECT_TRUE(std::regex_match(stringValue(CosDictGetKeyString(g.info_(), "CreationDate")),
                                 std::regex("D:[0-9]{12}")));
}

TEST(PDFToolMetadata, DocInfoTextsBeyondAsciiAreWrittenAsUnicodeTextStrings) {
    Fixture f(1);
    // The characters are chosen by their UTF-8 length: two bytes, three bytes, and four for the
    // printer. The last one, U+1F5A8, lies beyond 16 bits and needs the surrogate pair D83D DDA8
    // in UTF-16, so a conversion that handles single units only would fail here.
    const std::string title =
        "_S\xC3\xA4ge \xC3\x9C \xE2\x82\xAC \xF0\x9F\x96\xA8.pdf"; // ä Ü € and a printer
    ASSERT_TRUE(f.tool.setDocInfo("Folioprep", nullptr, title.c_str()));
    EXPECT_EQ(stringValue(CosDictGetKeyString(f.info_(), "Creator")), "Folioprep");
    // FE FF is the byte order mark that makes a PDF text string big-endian UTF-16. The plain ASCII
    // creator checked above is stored without it.
    EXPECT_EQ(stringValue(CosDictGetKeyString(f.info_(), "Title")).substr(0, 2), "\xFE\xFF");
    fptest::TempDir dir;
    const fs::path file = dir / "info.pdf";
    saveCopy(f.tool, file);
    const fptest::RunResult info = fptest::runProgram({"pdfinfo", file.string()});
    ASSERT_EQ(info.exitCode, 0) << info.out;
    // pdfinfo pads its labels to its longest one.
    auto line = [&](const std::string& label) {
        // When the label is missing, the next two searches start from npos or from a position that
        // wrapped around. Their results don't matter, because the return tests for npos before it
        // takes a substring. For an empty value the search for a non-blank stops at the line end,
        // which gives an empty string.
        const size_t at = info.out.find(label + ":");
        const size_t end = info.out.find('\n', at);
        const size_t from = info.out.find_first_not_of(' ', at + label.size() + 1);
        return at == std::string::npos ? std::string() : info.out.substr(from, end - from);
    };
    EXPECT_EQ(line("Title"), title) << info.out;
    EXPECT_EQ(line("Creator"), "Folioprep") << info.out;
    // Text in the ANSI code page (Windows-1252), as the wide tools hand it, reads as its
    // characters.
    ASSERT_TRUE(f.tool.setDocInfo("Cr\xE9\x80teur", nullptr, nullptr));
    saveCopy(f.tool, file);
    const fptest::RunResult ansi = fptest::runProgram({"pdfinfo", file.string()});
    EXPECT_NE(ansi.out.find("Cr\xC3\xA9\xE2\x82\xACteur\n"), std::string::npos) << ansi.out;
}

// Each case starts from a file that meets the conditions for PDF/X and varies the PDF version, the
// allowed levels, the present label or one obstacle. The expected label then tells which level was
// picked, or that the old label was taken away.
TEST(PDFToolMetadata, PDFXDecisionTable) {
    struct Case {
        const char* name;
        const char* version; // PDF version forced on the file
        // A set of bits for the levels allowed: 1 is X-3, 2 is X-1a and 4 is X-4, so 6 allows X-1a
        // and X-4 while 7 allows all three.
        int levels;
        const char* current; // GTS_PDFXVersion before, or null
        const char* change;  // what breaks conformance, or null
        const char* label;   // expected label ("" when removed)
    };
    // With all levels allowed, version 1.4 leads to X-1a and 1.5 to X-4. A present label of an
    // allowed level wins over that choice: with 6 and X-4 present the result stays X-4, and an
    // X-3:2002 label is renewed as X-3:2003. Version 1.5 with levels 3 has no level left, so the
    // X-1a label goes, and 1.7 loses its label even though X-4 is allowed.
    const Case cases[] = {
        {"1.5, all levels", "1.5", 7, nullptr, nullptr, "PDF/X-4"},
        {"1.4, all levels", "1.4", 7, nullptr, nullptr, "PDF/X-1a:2003"},
        {"1.4, current X-3", "1.4", 7, "PDF/X-3:2002", nullptr, "PDF/X-3:2003"},
        {"1.4, X-3 only", "1.4", 1, nullptr, nullptr, "PDF/X-3:2003"},
        {"1.4, X-4 only", "1.4", 4, nullptr, nullptr, "PDF/X-4"},
        {"1.4, X-4 allowed, current X-4", "1.4", 6, "PDF/X-4", nullptr, "PDF/X-4"},
        {"1.5 without X-4", "1.5", 3, "PDF/X-1a:2003", nullptr, ""},
        {"1.7", "1.7", 7, "PDF/X-4", nullptr, ""},
        {"outlines count -3", "1.4", 7, "PDF/X-1a:2003", "outlines", ""},
        {"outlines count 0", "1.4", 7, nullptr, "outlines0", "PDF/X-1a:2003"},
        {"open action", "1.4", 7, "PDF/X-1a:2003", "openaction", ""},
        {"two PDF/X intents", "1.4", 7, "PDF/X-1a:2003", "twointents", ""},
        {"no title", "1.4", 7, "PDF/X-1a:2003", "notitle", ""},
    };
    fptest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // All cases share one path. The tool on it is local to the loop body, so it is gone before
        // the next round writes the file again.
        const fs::path file = dir / "in.pdf";
        makePdf(file, 1, k.version);
        ToolOnFile t(file);
        PDFTool& tool = *t.tool;
        CosDoc c = tool.getCosDoc();
        CosObj root = CosDocGetRoot(c);
        CosObj info = CosDocGetInfoDict(c);
        CosObj a = CosNewArray(c, false, 2);
        CosArrayPut(a, 0, gtsIntent(c, true));
        CosDictPutKeyString(root, "OutputIntents", a);
        // Only the presence of these entries matters, which is why even the title can be a date
        // string. The "notitle" case takes one away again and expects the label to be lost.
        for (const char* key : {"Title", "CreationDate", "ModDate"})
            CosDictPutKeyString(info, key, str(c, "D:202601011200"));
        // Set by hand so that the result doesn't depend on working the value out from the pages,
        // which has its own test.
        CosDictPutKeyString(info, "Trapped", name(c, "False"));
        if (k.current)
            CosDictPutKeyString(info, "GTS_PDFXVersion", str(c, k.current));
        const std::string change = k.change ? k.change : "";
        // A prefix test, true for both "outlines" and "outlines0". The first gets a count of -3
        // and costs the document its label; the second gets 0, which is treated as having no
        // outlines.
        if (change.rfind("outlines", 0) == 0) {
            CosObj o = dict(c, true);
            CosDictPutKeyString(o, "Count", integer(c, change == "outlines" ? -3 : 0));
            CosDictPutKeyString(root, "Outlines", o);
        } else if (change == "openaction") {
            CosDictPutKeyString(root, "OpenAction", numbers(c, {0}));
        } else if (change == "twointents") {
            // The array is already in the catalog, and the insertion reaches it there because the
            // handle stands for that same array. The second intent has no profile, yet it still
            // breaks the rule of a single PDF/X intent.
            CosArrayInsert(a, 1, gtsIntent(c, false));
        } else if (change == "notitle") {
            CosDictRemoveKeyString(info, "Title");
        }
        // An empty label stands for two results at once: makePDFX returns false, and a version
        // that was there before is removed, so the text read back is empty.
        EXPECT_EQ(tool.makePDFX(k.levels), *k.label != 0);
        char text[32];
        tool.getPDFXVersion(text);
        EXPECT_EQ(std::string(text), k.label);
    }
}

// Leaves Trapped out of the Info dictionary, unlike the table above, so makePDFX has to supply the
// value itself. The label and the value are then read from the saved file as well.
TEST(PDFToolMetadata, PDFXSetsTrappedFromThePages) {
    fptest::TempDir dir;
    makePdf(dir / "in.pdf", 2, "1.4");
    ToolOnFile t(dir / "in.pdf", dir / "out.pdf");
    CosDoc c = t.tool->getCosDoc();
    CosObj info = CosDocGetInfoDict(c);
    CosObj a = CosNewArray(c, false, 1);
    CosArrayPut(a, 0, gtsIntent(c, true));
    CosDictPutKeyString(CosDocGetRoot(c), "OutputIntents", a);
    for (const char* key : {"Title", "CreationDate", "ModDate"})
        CosDictPutKeyString(info, key, str(c, "D:202601011200"));
    // Untrapped pages without colour-matching data count as printing four process inks.
    EXPECT_TRUE(t.tool->makePDFX(2));
    EXPECT_EQ(atomText(CosDictGetKeyString(info, "Trapped")), "False");
    ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    // The changes so far live in the open document, so exiftool can see them only after the full
    // save to out.pdf.
    auto r = fptest::runProgram(
        {"exiftool", "-s", "-GTS_PDFXVersion", "-Trapped", (dir / "out.pdf").string()});
    EXPECT_NE(r.out.find("PDF/X-1a:2003"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("False"), std::string::npos) << r.out;
}

TEST(PDFToolMetadata, OutputIntentsCountedCopiedAndParked) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    // The count has three kinds of answer: -1 without any output intents, 0 when there are intents
    // but none for PDF/X, and otherwise the number of components of the profile.
    EXPECT_EQ(f.tool.getOutputIntentComponents(), -1);
    EXPECT_FALSE(f.tool.hasOutputIntents());
    CosObj other = gtsIntent(c, true);
    // Overwrites the subtype and nothing else, so the answer 0 depends on the subtype alone; the
    // profile is the same as in the intent that gives 4.
    CosDictPutKeyString(other, "S", name(c, "ISO_PDFE1"));
    setIntents(f, {other});
    EXPECT_EQ(f.tool.getOutputIntentComponents(), 0);
    setIntents(f, {gtsIntent(c, true)});
    EXPECT_EQ(f.tool.getOutputIntentComponents(), 4);

    // Hiding parks intents, metadata and version; restoring brings them back.
    CosDictPutKeyString(f.root(), "Metadata", stream(c, "<x/>", dict(c)));
    CosDictPutKeyString(f.info_(), "GTS_PDFXVersion", str(c, "PDF/X-4"));
    // Parking renames the keys by putting KRVS in front, so Metadata becomes KRVSMetadata. The
    // objects stay in the file but are no longer found under their standard names, hence the -1
    // below, until restorePDFXInfo renames them back.
    EXPECT_TRUE(f.tool.hidePDFXInfo());
    EXPECT_FALSE(CosDictKnownKeyString(f.root(), "OutputIntents"));
    EXPECT_TRUE(CosDictKnownKeyString(f.root(), "KRVSMetadata"));
    EXPECT_TRUE(CosDictKnownKeyString(f.info_(), "KRVSGTS_PDFXVersion"));
    EXPECT_EQ(f.tool.getOutputIntentComponents(), -1);
    f.tool.restorePDFXInfo();
    EXPECT_EQ(pdfxVersion(f), "PDF/X-4");
    EXPECT_TRUE(CosDictKnownKeyString(f.root(), "Metadata"));
    EXPECT_EQ(f.tool.getOutputIntentComponents(), 4);

    // Metadata alone is no PDF/X information: hiding returns false and must leave the entry under
    // its own name. The same document then receives the intents of the first one.
    Fixture empty(1);
    CosDictPutKeyString(empty.root(), "Metadata",
                        stream(empty.doc.cos(), "<x/>", dict(empty.doc.cos())));
    EXPECT_FALSE(empty.tool.hidePDFXInfo());
    EXPECT_TRUE(CosDictKnownKeyString(empty.root(), "Metadata"));
    EXPECT_TRUE(empty.tool.copyOutputIntents(f.tool));
    EXPECT_EQ(empty.tool.getOutputIntentComponents(), 4);
    // The answer depends on the source. The receiving document has an intent of its own, but there
    // is nothing to copy, so the call returns false.
    Fixture none(1);
    EXPECT_FALSE(f.tool.copyOutputIntents(none.tool));
}

TEST(PDFToolMetadata, ForeignPieceInfoAndMetadataRemoval) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    // Gives the owner both a PieceInfo with one empty dictionary for each key and a Metadata
    // stream. The returned handle lets the test look into the PieceInfo after the tool has changed
    // it.
    auto pieceInfo = [&](CosObj owner, std::initializer_list<const char*> keys) {
        CosObj pi = dict(c);
        for (const char* k : keys)
            CosDictPutKeyString(pi, k, dict(c));
        CosDictPutKeyString(owner, "PieceInfo", pi);
        CosDictPutKeyString(owner, "Metadata", stream(c, "<x/>", dict(c)));
        return pi;
    };
    CosObj docInfo = pieceInfo(f.root(), {"KRVS_Tools", "Illustrator"});
    pieceInfo(f.doc.page(0), {"Foreign"});
    CosObj page1 = pieceInfo(f.doc.page(1), {"KRVS_Tag", "Foreign"});
    // Keys that start with KRVS_ are the tool's own and survive; others are foreign and go.
    // Metadata is removed in either case.
    ASSERT_TRUE(f.tool.removeDocMetadata(PDFTool::PieceInfo::Foreign));
    EXPECT_FALSE(CosDictKnownKeyString(f.root(), "Metadata"));
    EXPECT_TRUE(CosDictKnownKeyString(docInfo, "KRVS_Tools"));
    EXPECT_FALSE(CosDictKnownKeyString(docInfo, "Illustrator"));
    // The two numbers are the first and the last page, both included: 0 and 1 reach both pages
    // here, and 1 and 1 further down reach just the second.
    ASSERT_TRUE(f.tool.removePageMetadata(0, 1, PDFTool::PieceInfo::Foreign));
    // This page had only a foreign key, so the emptied PieceInfo is removed too instead of staying
    // as an empty dictionary.
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "PieceInfo"));
    EXPECT_TRUE(CosDictKnownKeyString(page1, "KRVS_Tag"));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "Metadata"));
    // With All, the tool's own KRVS_Tag no longer keeps the PieceInfo alive.
    ASSERT_TRUE(f.tool.removePageMetadata(1, 1, PDFTool::PieceInfo::All));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "PieceInfo"));
}

TEST(PDFToolMetadata, ColorantInformationOfAPage) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    addSeparationSpace(f.doc, 0, "CS0", "PANTONE 871 C", gold);
    addSeparationSpace(f.doc, 0, "CS1", "Lack", gold);
    auto names = [&](std::initializer_list<const char*> texts) {
        CosObj a = CosNewArray(c, false, 4);
        int i = 0;
        for (const char* t : texts)
            CosArrayPut(a, i++, name(c, t));
        return a;
    };
    // Without colorant information on the page the call returns false and must leave the table as
    // it was. This has to run before the PieceInfo is planted below.
    SColTable untouched;
    EXPECT_FALSE(f.tool.applyColorantInfo(0, untouched));
    EXPECT_EQ(untouched.getCount(), 0);
    CosObj priv = dict(c);
    CosDictPutKeyString(priv, "KRVS_ColorantNames",
                        names({"Cyan", "Black", "PANTONE 871 U", "Lack"}));
    // Lists one name fewer than the names above, and in another order, so the test can tell which
    // list decides what.
    CosDictPutKeyString(priv, "KRVS_ColorantOrder", names({"Black", "Cyan", "PANTONE 871 U"}));
    CosObj colorant = dict(c);
    CosDictPutKeyString(colorant, "Private", priv);
    CosObj pi = dict(c);
    CosDictPutKeyString(pi, "KRVS_COLORANT", colorant);
    CosDictPutKeyString(f.doc.page(0), "PieceInfo", pi);
    SColTable table;
    ASSERT_TRUE(f.tool.applyColorantInfo(0, table));
    std::vector<std::string> got;
    for (int i = 0; i < table.getCount(); ++i)
        got.push_back(std::string(table.at(i)->getName()) + ":" +
                      std::to_string(table.at(i)->getOutput()));
    // The rows follow the list of names, not the order list. The entry ending in "871 U" finds the
    // page's separation ending in "871 C" and takes over the page's spelling. The three names
    // found in the order list get output 0, while "Lack", which is missing from it, gets 2.
    EXPECT_EQ(got, (std::vector<std::string>{"Cyan:0", "Black:0", "PANTONE 871 C:0", "Lack:2"}));
}

TEST(PDFToolMarkers, ColorantNamesWithoutBookSuffix) {
    struct Case {
        const char* name;
        int length;
    };
    // The length covers the name up to its suffix. In the first case that is 7 letters, a blank
    // and 3 digits, so 11, and the longer suffix CVC changes nothing. "HKS 12 K" gives 3 + 1 + 2 =
    // 6. "PANTO 12 C" keeps all 10 characters because its first word isn't a known book, even
    // though it ends like one.
    const Case cases[] = {
        {"PANTONE 300 C", 11}, {"PANTONE 300 CVC", 11}, {"PANTONE 300", 11},
        {"HKS 12 K", 6},       {"PANTO 12 C", 10},      {"Gold", 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(pdfColorantNameLength(k.name), k.length);
    }
    TestDoc doc(1);
    CosObj a = CosNewArray(doc.cos(), false, 1);
    CosArrayPut(a, 0, name(doc.cos(), "PANTONE 300 U"));
    // The list holds the U variant, so a match means that suffixes are ignored, in lower case too.
    // The rest is compared with regard to case, which is why the last spelling fails.
    EXPECT_TRUE(pdfInDottedNameList(a, "PANTONE 300 C"));
    EXPECT_TRUE(pdfInDottedNameList(a, "PANTONE 300 c"));
    EXPECT_FALSE(pdfInDottedNameList(a, "Pantone 300 C"));
    EXPECT_TRUE(pdfIsForeignKey(ASAtomFromString("Illustrator")));
    EXPECT_FALSE(pdfIsForeignKey(ASAtomFromString("KRVS_Tools")));
}

TEST(PDFToolMarkers, DocumentAndPageMarkers) {
    fptest::TempDir dir;
    Fixture f(2);
    CosDoc c = f.doc.cos();
    // A null key selects a default entry, which stays apart from "JobID": both numbers can be read
    // back afterwards. A key that was never set reads as -1.
    ASSERT_TRUE(f.tool.setDocID(42, nullptr));
    ASSERT_TRUE(f.tool.setDocID(7, "JobID"));
    EXPECT_EQ(f.tool.getPrivateDocInt(-1, nullptr), 42);
    EXPECT_EQ(f.tool.getPrivateDocInt(-1, "JobID"), 7);
    EXPECT_EQ(f.tool.getPrivateDocInt(-1, "Other"), -1);
    ASSERT_TRUE(f.tool.setPageOPCData(1, "first", 5));
    // The second call replaces the data of the first; the stream read below holds just "second".
    // Pages count from 0, so page 2 of this two-page document is refused.
    ASSERT_TRUE(f.tool.setPageOPCData(1, "second", 6));
    EXPECT_FALSE(f.tool.setPageOPCData(2, "x", 1));
    CosObj opc = CosDictGetKeyString(
        CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(f.doc.page(1), "PieceInfo"), "KRVS_OPC"),
            "Private"),
        "KRVS_OPC");
    EXPECT_EQ(streamData(opc), "second");
    f.tool.setPageTag(0, "Cover");
    std::string tag;
    EXPECT_TRUE(f.tool.getPageTag(0, tag));
    EXPECT_EQ(tag, "Cover");
    // A sheet page carries marks in two places: a Sheet entry in KRVS_Tools directly on the page,
    // and KRVS_Vendra in its PieceInfo. Both are planted, and after removeSheetMarks the page must
    // no longer count as a sheet.
    CosObj tools = dict(c);
    CosDictPutKeyString(tools, "Sheet", dict(c));
    CosDictPutKeyString(f.doc.page(1), "KRVS_Tools", tools);
    // This PieceInfo exists only because setPageOPCData created it above, so these lines can't
    // move ahead of those calls.
    CosObj pi = CosDictGetKeyString(f.doc.page(1), "PieceInfo");
    CosDictPutKeyString(pi, "KRVS_Vendra", dict(c));
    EXPECT_EQ(f.tool.isSheetPage(1), 1);
    f.tool.removeSheetMarks(1);
    EXPECT_EQ(f.tool.isSheetPage(1), 0);
    EXPECT_FALSE(f.tool.isPDFVT());
    CosObj dpartRoot = dict(c);
    CosDictPutKeyString(dpartRoot, "RecordLevel", integer(c, 1));
    CosDictPutKeyString(CosDocGetRoot(c), "DPartRoot", dpartRoot);
    EXPECT_TRUE(f.tool.isPDFVT());
    // Longer than the buffer on purpose. Of the 40 characters 31 fit next to the closing zero, and
    // the call still reports success.
    std::string big(40, 'x');
    CosDictPutKeyString(CosDocGetInfoDict(c), "GTS_PDFXVersion", str(c, big.c_str()));
    char text[32];
    EXPECT_TRUE(f.tool.getPDFXVersion(text));
    EXPECT_EQ(std::string(text), big.substr(0, 31));
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}

TEST(PDFToolMarkers, ReportFileAndItsLinks) {
    fptest::TempDir dir;
    makePdf(dir / "doc.pdf", 1);
    ToolOnFile t(dir / "doc.pdf");
    PDFTool& tool = *t.tool;
    CosDoc c = tool.getCosDoc();
    CosObj page = PDPageGetCosObj(PDDocAcquirePage(tool.getPDDoc(), 0));
    CosObj informer = dict(c);
    CosDictPutKeyString(informer, "File", str(c, "./old.pdf"));
    CosObj tools = dict(c);
    CosDictPutKeyString(tools, "Informer", informer);
    CosDictPutKeyString(page, "KRVS_Tools", tools);
    CosObj annots = CosNewArray(c, false, 2);
    // One link points to the present report file and one to another file, to tell following links
    // from rewriting all of them.
    for (const char* target : {"./old.pdf", "./elsewhere.pdf"}) {
        CosObj action = dict(c);
        CosDictPutKeyString(action, "S", name(c, "Launch"));
        CosDictPutKeyString(action, "F", str(c, target));
        CosObj link = dict(c, true);
        CosDictPutKeyString(link, "Subtype", name(c, "Link"));
        CosDictPutKeyString(link, "Rect", numbers(c, {0, 0, 10, 10}));
        CosDictPutKeyString(link, "A", action);
        CosArrayInsert(annots, CosArrayLength(annots), link);
    }
    CosDictPutKeyString(page, "Annots", annots);
    // Starts as true so that the false expected below proves the call has set it.
    bool params = true;
    EXPECT_TRUE(tool.hasInformer(&params));
    EXPECT_FALSE(params);
    // The new path is absolute, but the document stores it relative to its own folder, as
    // "./new.pdf". Only the link whose target equalled the old report file follows. No new.pdf is
    // ever created here, so the call must not depend on the file being there.
    ASSERT_TRUE(
        tool.setInformerFile(FilePath((dir / "new.pdf").c_str()), PDFTool::ReportLinks::Followed));
    auto f = [&](int i) {
        return stringValue(
            CosDictGetKeyString(CosDictGetKeyString(CosArrayGet(annots, i), "A"), "F"));
    };
    EXPECT_EQ(f(0), "./new.pdf");
    EXPECT_EQ(f(1), "./elsewhere.pdf");
    std::string file;
    // Reading goes the other way and turns the stored relative name into a full path again.
    ASSERT_TRUE(tool.getInformerFile(file));
    EXPECT_EQ(file, (dir / "new.pdf").string());
}

// Passes 0 as levels, which leaves the choice to the colours the pages paint with. CMYK and gray
// allow X-1a, Lab needs X-3 and RGB rules out both.
TEST(PDFToolMetadata, PDFXLevelFromThePageContent) {
    struct Case {
        const char* name;
        std::vector<std::string> pages; // page contents; "Lab" paints in a Lab space CS0
        const char* label;              // expected label ("" when not conforming)
        // Message codes expected from the tool. RGB fails without a message, since not conforming
        // is an ordinary answer; the page with a string among the operands of k can't be read and
        // reports 200.
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"CMYK and gray",
         {"0 0 0 1 k 0 0 10 10 re f\n", "0.5 g 0 0 10 10 re f\n"},
         "PDF/X-1a:2003",
         {}},
        {"Lab on the second page",
         {"0 0 0 1 k 0 0 10 10 re f\n", "/CS0 cs 50 0 0 sc 0 0 10 10 re f\n"},
         "PDF/X-3:2003",
         {}},
        {"RGB", {"0 0 0 1 k 0 0 10 10 re f\n", "1 0 0 rg 0 0 10 10 re f\n"}, "", {}},
        {"unreadable page",
         {"0 g 0 0 10 10 re f 1 2 (3) 4 k 0 0 5 5 re f\n", "0 0 0 1 k 0 0 10 10 re f\n"},
         "",
         {200}},
    };
    fptest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path made = dir / "made.pdf", file = dir / "in.pdf";
        {
            TestDoc doc(static_cast<int>(k.pages.size()));
            CosDoc c = doc.cos();
            for (size_t p = 0; p < k.pages.size(); ++p) {
                const int page = static_cast<int>(p);
                setContents(doc, page, k.pages[p]);
                CosDictPutKeyString(doc.page(page), "TrimBox", numbers(c, {10, 10, 500, 700}));
                CosObj lab = CosNewArray(c, false, 2);
                CosArrayPut(lab, 0, name(c, "Lab"));
                CosObj params = dict(c);
                CosDictPutKeyString(params, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
                CosArrayPut(lab, 1, params);
                // Every page gets the Lab space, even those that never select it. The first case
                // still comes out as X-1a, so it is painting with a space that counts, not having
                // it among the resources.
                CosDictPutKeyString(pageCategory(doc, page, "ColorSpace"), "CS0", lab);
            }
            doc.save(made);
        }
        // The choice of level depends on the PDF version, so the file is brought to 1.4, where
        // X-1a and X-3 are possible.
        fptest::runProgram({"qpdf", "--force-version=1.4", made.string(), file.string()});
        ToolOnFile t(file);
        CosDoc c = t.tool->getCosDoc();
        CosObj info = CosDocGetInfoDict(c);
        CosObj a = CosNewArray(c, false, 1);
        CosArrayPut(a, 0, gtsIntent(c, true));
        CosDictPutKeyString(CosDocGetRoot(c), "OutputIntents", a);
        for (const char* key : {"Title", "CreationDate", "ModDate"})
            CosDictPutKeyString(info, key, str(c, "D:202601011200"));
        CosDictPutKeyString(info, "Trapped", name(c, "True"));
        // An older label, so each case shows a change: it is either replaced by a 2003 one or
        // removed.
        CosDictPutKeyString(info, "GTS_PDFXVersion", str(c, "PDF/X-1a:2001"));
        EXPECT_EQ(t.tool->makePDFX(0), *k.label != 0);
        char text[32];
        t.tool->getPDFXVersion(text);
        EXPECT_EQ(std::string(text), k.label);
        EXPECT_EQ(codes(t.info), k.codes) << messages(t.info);
    }
}
