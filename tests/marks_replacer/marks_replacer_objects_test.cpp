// Content and mark objects of a surface onto the sheet document, the variant test and the
// version table's amounts; objects written by lxml.
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using JDF::KElement;
using JDF::WString;

namespace {

// pageIndex is what the Ord of an object is matched against, filePage is the page inside the file.
// The remaining fields keep their defaults, and the tests set the ones they need.
XMR_RunListEntry entryOf(const std::string& url, int pageIndex, int filePage) {
    XMR_RunListEntry e;
    e.fileURL = WString(url);
    e.pageIndex = pageIndex;
    e.filePage = filePage;
    return e;
}

// A test calls load() first: it creates the document that object() reads and the sheet that
// placed() looks into.
class Objects : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        mr_.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
    }
    // A job whose root holds the objects (JSON array body) and a version table.
    void load(const std::string& objects, const std::string& versionTable = "") {
        // The objects become children of one Surface. The KVX:VersionTable resource and its link
        // are written only when a table is passed, and the table must carry the ID "vt" for the
        // link to find it.
        doc_ = xmrtest::loadJob(
            dir_.path(),
            R"({"elements": [{"tag": "Surface", "children": [)" + objects + "]}]" +
                (versionTable.empty() ? std::string()
                                      : R"(, "resources": [)" + versionTable +
                                            R"(], "links": [{"name": "KVX:VersionTable",
                                            "rRef": "vt", "usage": "Input"}])") +
                "}",
            mr_);
        // Reads the linked resources into mr_, so the version table is known before amounts are
        // looked up.
        mr_.getParamsFromJDFNode();
        mr_.m_PDFSheet = std::make_unique<PDFSheet>(FilePath(), FilePath(),
                                                    FilePath(dir_.path().c_str()), &info_,
                                                    FilePath(), 0);
        const double box[4] = {0, 0, 1000, 700};
        mr_.m_PDFSheet->setup(nullptr, box, 1, nullptr);
    }
    // Counts from 0 in the order of the JSON array.
    KElement object(int i) const {
        return doc_.GetJDFRoot().GetElement(u"Surface").GetChildElements()[i];
    }
    // Counts in the order of insertion. There is no range check, so the tests assert the number of
    // placed objects first.
    const PlacedPDF& placed(size_t i) const { return *mr_.m_PDFSheet->placedObjects()[i]; }

    fptest::TempDir dir_;
    // Must stay above mr_, whose sheet holds this address and therefore has to be destroyed first.
    AnyInfo info_;
    MarksReplacer mr_;
    JDF::JDFDoc doc_;
};

} // namespace

// The first object sets nearly everything and its entry adds the rest; the second sets little and
// refers to an empty page, which shows the fallbacks.
TEST_F(Objects, ContentObjectTakesItsPageEntryAndTheJobsValues) {
    load(R"({"tag": "ContentObject", "attrs": {"CTM": "0 1 -1 0 500 20", "ClipBox": "10 20 300 400",
              "Ord": "4", "OrdID": "7", "LayerID": "2", "KVX:PageOrientation": "90",
              "KVX:AssemblyIDs": "A2 A1", "KVX:AssemblyFB": "back", "KVX:Variant": "V1",
              "KVX:Comment": "own comment"}},
            {"tag": "ContentObject", "attrs": {"CTM": "1 0 0 1 0 0", "Ord": "5",
              "DescriptiveName": "Title page"}})",
         R"({"tag": "KVX:VersionTable", "attrs": {"ID": "vt", "Amount": "900"}, "children": [
              {"tag": "Product", "attrs": {"Name": "Article X", "Amount": "1200"}}]})");
    // Runs parallel to m_sectionNumbers: the position of an assembly here picks its section number
    // there.
    mr_.m_assemblyIDs = {u"A1", u"A2"};
    mr_.m_sectionNumbers = {u"1", u"2"};
    // Page index 4 answers the object with Ord 4, although the entry comes first in
    // m_contentObjects; the page taken from the file is 3.
    XMR_RunListEntry a = entryOf("file:///jobs/Brochure.v2.pdf", 4, 3);
    a.articleName = u"Article X";
    a.articleID = u"AX";
    a.trimBox = u"10 10 585 832";
    a.mediaBox = u"0 0 595 842";
    a.creator = u"ReportLab";
    a.sourceJobID = u"SJ-9";
    a.separationsKnown = true;
    // Only two of the four inks are used here, so the result with four inks at the end must come
    // from the second entry.
    a.cmykUsage = {false, true, false, true};
    XMR_RunListEntry b = entryOf("file:///res/System/EmptyPages/Blank_A4.pdf", 5, 2);
    b.comment = u"entry comment";
    mr_.m_contentObjects = {a, b};
    ASSERT_EQ(mr_.insertContentObject(object(0), SheetSide::Front, KElement()), 0);
    ASSERT_EQ(mr_.insertContentObject(object(1), SheetSide::Back, KElement()), 0);
    ASSERT_EQ(mr_.m_PDFSheet->placedObjects().size(), 2u);
    const PlacedPDF& p = placed(0);
    EXPECT_EQ(p.file.narrow(), "/jobs/Brochure.v2.pdf");
    EXPECT_EQ(p.page, 3);
    EXPECT_FALSE(p.mark);
    EXPECT_TRUE(p.front);
    // Only the last extension is cut off, and ".v2" stays.
    EXPECT_STREQ(p.documentName(), L"Brochure.v2");
    EXPECT_STREQ(p.posName(), L"5");  // no DescriptiveName: the page index + 1
    EXPECT_STREQ(p.comment(), L"own comment");
    EXPECT_STREQ(p.pageObjID(), L"SJ-9");
    // Taken from OrdID 7, not from Ord 4, which only finds the entry.
    EXPECT_EQ(p.order, 7);
    EXPECT_EQ(p.layoutID, 2);
    EXPECT_EQ(p.foldingID, 4);      // second assembly, back side
    // The object lists "A2 A1" and the first name decides: A2 is second in m_assemblyIDs, so the
    // section is the second one, "2".
    EXPECT_STREQ(p.sectionNo(), L"2");
    EXPECT_EQ(p.rotation(), 270);
    EXPECT_EQ(p.amount, 1200);      // by the article name
    // An ASSERT, because the pointer is read on the next line.
    ASSERT_NE(p.pageTrimBox(), nullptr);
    EXPECT_EQ(p.pageTrimBox()[2], 585);
    EXPECT_STREQ(p.creator(), L"ReportLab");
    EXPECT_STREQ(p.articleID(), L"AX");
    EXPECT_EQ(p.clip()[3], 400);
    // The empty-pages file: no file, page 0; the table's own amount.
    const PlacedPDF& q = placed(1);
    EXPECT_TRUE(q.file.empty());
    EXPECT_EQ(q.page, 0);
    EXPECT_EQ(q.documentName(), nullptr);
    EXPECT_STREQ(q.posName(), L"Title page");
    EXPECT_STREQ(q.comment(), L"entry comment");
    EXPECT_EQ(q.pageTrimBox(), nullptr);
    EXPECT_EQ(q.amount, 900);
    // The empty page counts as placed, unlike the placeholder for a missing page in the next test.
    EXPECT_EQ(mr_.m_placedOnSheet, 2);
    // The second object adds an empty string to both lists, so their positions stay in step with
    // the placed objects.
    EXPECT_EQ(mr_.m_articleIDs, (JDF::vWString{u"AX", u""}));
    EXPECT_EQ(mr_.m_variants, (JDF::vWString{u"V1", u""}));
    // b's separations are unknown and it has no placement index: all four inks.
    EXPECT_EQ(mr_.m_processInksUsed, (std::array<bool, 4>{true, true, true, true}));
}

// No entries are set, so Ord 8 finds no page. A placeholder is then expected unless the object is
// hidden or blank pages are off.
TEST_F(Objects, MissingPagesBecomePlaceholdersUnlessHiddenOrSwitchedOff) {
    load(R"({"tag": "ContentObject", "attrs": {"CTM": "1 0 0 1 10 10", "Ord": "8", "OrdID": "3"}},
            {"tag": "ContentObject", "attrs": {"CTM": "1 0 0 1 10 10", "Ord": "8",
              "KVX:HiddenBy": "0"}},
            {"tag": "ContentObject", "attrs": {"Ord": "8"}})");
    jttest::TraceCapture trace;
    ASSERT_EQ(mr_.insertContentObject(object(0), SheetSide::Front, KElement()), 0);
    ASSERT_EQ(mr_.m_PDFSheet->placedObjects().size(), 1u);
    EXPECT_TRUE(placed(0).file.empty());
    // Built from OrdID: 3 + 1 = 4. The Ord of 8 plays no part in it.
    EXPECT_STREQ(placed(0).posName(), L"4"); // order number + 1
    EXPECT_EQ(placed(0).order, 3);
    EXPECT_EQ(mr_.m_placedOnSheet, 0);
    EXPECT_TRUE(trace.has(L"Inserting empty ContentObject: LayerID: 0,   Ord: 8,   OrdID: 3"));
    // Hidden objects are passed over with a result of 0; the count checked below shows that
    // nothing was added.
    ASSERT_EQ(mr_.insertContentObject(object(1), SheetSide::Front, KElement()), 0);
    mr_.m_useBlankPages = false;
    ASSERT_EQ(mr_.insertContentObject(object(0), SheetSide::Front, KElement()), 0);
    EXPECT_EQ(mr_.m_PDFSheet->placedObjects().size(), 1u);
    // A missing matrix is an error, while a missing page is not.
    EXPECT_EQ(mr_.insertContentObject(object(2), SheetSide::Front, KElement()),
              XMR_AUTO_IMPOSITION);
    EXPECT_EQ(trace.count(L"ContentObject: no CTM attribute available.", L"INFO"), 1);
}

// The first object carries both pairs of attributes with different numbers, so the values found on
// the sheet tell which pair was used.
TEST_F(Objects, MarkObjectsPreferTheirOwnMatrixAndClip) {
    load(R"({"tag": "MarkObject", "attrs": {"KVX:XMR_CTM": "1 0 0 1 5 5", "CTM": "1 0 0 1 9 9",
              "KVX:XMR_ClipBox": "0 0 100 50", "ClipBox": "0 0 1 1", "Ord": "1"}},
            {"tag": "MarkObject", "attrs": {"CTM": "1 0 0 1 9 9"}},
            {"tag": "MarkObject", "attrs": {"CTM": "1 0 0 1 9 9", "Ord": "6"}},
            {"tag": "MarkObject", "attrs": {"Ord": "1"}})");
    mr_.m_markObjects = {entryOf("file:///jobs/marks.pdf", 1, 2)};
    ASSERT_EQ(mr_.insertMarkObject(object(0), SheetSide::Back, KElement()), 0);
    EXPECT_EQ(mr_.insertMarkObject(object(1), SheetSide::Back, KElement()), 0); // no Ord
    EXPECT_EQ(mr_.insertMarkObject(object(2), SheetSide::Back, KElement()), 0); // no entry
    // Only the missing matrix is an error; without an Ord or an entry the mark is left out and the
    // result is still 0.
    EXPECT_EQ(mr_.insertMarkObject(object(3), SheetSide::Back, KElement()), XMR_AUTO_IMPOSITION);
    ASSERT_EQ(mr_.m_PDFSheet->placedObjects().size(), 1u);
    const PlacedPDF& m = placed(0);
    EXPECT_TRUE(m.mark);
    EXPECT_FALSE(m.front);
    EXPECT_EQ(m.page, 2);
    // Marks take no part in the page order, so the value is -1 even though Ord is 1.
    EXPECT_EQ(m.order, -1);
    // The horizontal shift: 5 comes from KVX:XMR_CTM, 9 would be the plain CTM. The clip below
    // likewise shows 100 and not 1.
    EXPECT_EQ(m.matrix()[4], 5);
    EXPECT_EQ(m.clip()[2], 100);
    EXPECT_EQ(m.file.narrow(), "/jobs/marks.pdf");
    EXPECT_EQ(mr_.m_placedOnSheet, 1);
}

TEST_F(Objects, VariantsAndAmounts) {
    load(R"({"tag": "ContentObject", "attrs": {"KVX:Variant": "V1"}},
            {"tag": "ContentObject", "attrs": {"KVX:Variant": ""}},
            {"tag": "ContentObject"})",
         R"({"tag": "KVX:VersionTable", "attrs": {"ID": "vt"}, "children": [
              {"tag": "KVX:Version", "children": [
                {"tag": "Product", "attrs": {"Name": "Sub", "Amount": "300"}},
                {"tag": "Product", "attrs": {"Name": "NoAmount"}}]}]})");
    // An object is refused only if it names a variant, a current variant is set, and the two
    // differ.
    struct Variant {
        int object;
        const char* current;
        bool accepted;
    } variants[] = {{0, "", true},  {0, "V1", true}, {0, "V2", false},
                    {1, "V2", true}, {2, "V2", true}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::to_string(v.object) + v.current);
        EXPECT_EQ(MarksReplacer::checkContentObject(object(v.object), WString(v.current)),
                  v.accepted);
    }
    XMR_RunListEntry entry;
    EXPECT_EQ(mr_.getAmount(object(0), entry), -1); // no own amount anywhere
    // The name is found although the Product sits one level deeper, inside a KVX:Version.
    mr_.m_subProductName = u"Sub";
    EXPECT_EQ(mr_.getAmount(object(0), entry), 300);
    // The article name is tried first. Its product exists but has no amount, so the sub-product's
    // 300 is used.
    entry.articleName = u"NoAmount";
    EXPECT_EQ(mr_.getAmount(object(0), entry), 300); // an article without amount falls back
    mr_.m_versionTable = KElement();
    // The sub-product name is still set, but without a table there is nothing to look it up in,
    // and -1 stands for no amount.
    EXPECT_EQ(mr_.getAmount(object(0), entry), -1);
}

TEST_F(Objects, TransparencyCheckOnlyForErrorAndWarning) {
    load("");
    struct AuditCount {
        int n = 0;
    } audits;
    // The lambda has no captures so that it fits the callback member, and reaches the counter
    // through the data pointer.
    mr_.m_auditCB = [](const char*, int, std::int64_t, const WString&, int,
                       const std::vector<WString>&, void* data) {
        ++static_cast<AuditCount*>(data)->n;
    };
    mr_.m_auditData = &audits;
    const double box[4] = {0, 0, 500, 500};
    // Gives the check a page to look at.
    ASSERT_EQ(mr_.m_PDFSheet->createPage(box, -1), 0);
    // "error" in lower case is there as a spelling that is not one of the three policies.
    for (const char* policy : {"OK", "Warning", "Error", "error"}) {
        SCOPED_TRACE(policy);
        mr_.m_transparencyPolicy = policy;
        // An opaque page passes every policy.
        EXPECT_TRUE(mr_.checkTransparencies(SheetSide::Front));
    }
    // Counted over the whole loop: none of the four rounds may report anything.
    EXPECT_EQ(audits.n, 0);
}
