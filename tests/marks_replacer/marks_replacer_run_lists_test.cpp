// The job's run lists: finding them, expanding their elements into page entries (files made
// with ReportLab and checked with qpdf) and the empty-pages test.
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using JDF::WString;

namespace {

struct AuditLog {
    std::vector<std::pair<std::string, int>> messages;
};

// The data pointer is cast back without a check, so m_auditData must point to an AuditLog wherever
// this callback is set. Only the message id and its type are kept.
void recordRunListAudit(const char*, int, std::int64_t, const JDF::WString& id, int type,
                        const std::vector<JDF::WString>&, void* data) {
    static_cast<AuditLog*>(data)->messages.emplace_back(id.getUTF8(), type);
}

// The three run lists are the same in every job and only the links differ, so a link alone decides
// which list is found. The argument is a comma-separated series of JSON objects without the
// enclosing brackets.
std::string runListLinks(const std::string& links) {
    return R"({"resources": [{"tag": "RunList", "attrs": {"ID": "rd"}},
        {"tag": "RunList", "attrs": {"ID": "rk"}}, {"tag": "RunList", "attrs": {"ID": "rm"}}],
        "links": [)" + links + "]}";
}

} // namespace

TEST(MarksReplacerRunLists, FindsTheDocumentAndMarksRunLists) {
    fptest::TempDir dir;
    // The sequence and the tool decide whether a job may do without marks. An empty document or
    // marks id stands for a null element, and a null error means that nothing may be audited. In
    // "no document" the list rd is linked as Output and does not count, and rm is not stored
    // either, although its link is valid. In "no marks" the document list found before the failure
    // is kept.
    struct Case {
        const char* label;
        std::string links;
        const char* sequence;
        const char* tool;
        int code;
        const char* document;
        const char* marks;
        const wchar_t* error;
    } cases[] = {
        {"both", R"({"name": "RunList", "rRef": "rm", "usage": "Input", "processUsage": "Marks"},
                   {"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"})",
         "", "", 0, "rd", "rm", nullptr},
        {"page kind fallback",
         R"({"name": "RunList", "rRef": "rk", "usage": "Input", "attrs": {"KVX:ElementKind": "Page"}},
            {"name": "RunList", "rRef": "rm", "usage": "Input", "processUsage": "Marks"})",
         "", "", 0, "rk", "rm", nullptr},
        {"no document", R"({"name": "RunList", "rRef": "rd", "usage": "Output", "processUsage": "Document"},
            {"name": "RunList", "rRef": "rm", "usage": "Input", "processUsage": "Marks"})",
         "", "", 2, "", "", L"JDF error: No 'Document' input RunList available."},
        {"no marks", R"({"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"})",
         "ImpositionProof", "", 2, "rd", "", L"JDF error: No 'Marks' input RunList available."},
        {"no marks for a page print",
         R"({"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"})",
         "PagePrint", "", 0, "rd", "", nullptr},
        {"no marks for the reuse combiner",
         R"({"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"})",
         "", "ReuseCombiner", 0, "rd", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new object and a new log for each case keep the run lists and messages of one case out
        // of the next.
        MarksReplacer mr;
        AuditLog log;
        mr.m_auditCB = recordRunListAudit;
        mr.m_auditData = &log;
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), runListLinks(c.links), mr);
        mr.m_sequenceType = c.sequence;
        mr.m_toolType = c.tool;
        jttest::TraceCapture trace;
        EXPECT_EQ(mr.getRunLists(), c.code);
        EXPECT_EQ(mr.m_documentRunList.isNull() ? ""
                                                : mr.m_documentRunList.GetAttribute(u"ID").getUTF8(),
                  c.document);
        EXPECT_EQ(mr.m_marksRunList.isNull() ? "" : mr.m_marksRunList.GetAttribute(u"ID").getUTF8(),
                  c.marks);
        // A missing list is reported twice, once in the trace and once through the audit callback,
        // and each report comes exactly once.
        if (c.error) {
            EXPECT_EQ(trace.count(c.error, L"ERROR"), 1);
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages[0], std::make_pair(std::string("KVXCommon.Error.JDF.NoInputRunList"), 4));
        } else {
            EXPECT_TRUE(log.messages.empty());
        }
    }
}

namespace {

// A Document run list (ID "rd") of partitions by Run, each given as a JSON object body of
// attributes and children (the FileSpec URL is filled in from "url").
struct Part {
    // Attributes as JSON pairs without braces; they are placed after the generated Run attribute.
    std::string attrs;
    // An empty URL leaves out the whole LayoutElement, not just its FileSpec.
    std::string url;
    // Further child objects, separated by commas, which follow the LayoutElement.
    std::string children;
};

// Builds the JSON by joining strings, so commas are written only between items that exist. Two
// parts become the partitions r1 and r2 below the list rd.
std::string documentJob(const std::vector<Part>& parts) {
    std::string kids;
    int n = 0;
    for (const Part& p : parts) {
        // The old value of n is tested and the raised one is used for the name: the first part
        // sees 0, gets no comma and is called r1.
        const bool first = n++ == 0;
        kids += std::string(first ? "" : ",") + R"({"tag": "RunList", "attrs": {"Run": "r)" +
                std::to_string(n) + "\"" + (p.attrs.empty() ? "" : ", ") + p.attrs +
                R"(}, "children": [)";
        if (!p.url.empty())
            kids += R"({"tag": "LayoutElement", "children": [{"tag": "FileSpec",
                       "attrs": {"URL": ")" + p.url + R"("}}]})" +
                    (p.children.empty() ? "" : ",");
        kids += p.children + "]}";
    }
    return R"({"resources": [{"tag": "RunList", "attrs": {"ID": "rd", "PartIDKeys": "Run"},
        "children": [)" + kids + R"(]}], "links": [{"name": "RunList", "rRef": "rd",
        "usage": "Input", "processUsage": "Document"}]})";
}

struct Entries {
    JDF::JDFDoc doc;
    std::vector<XMR_RunListEntry> list;
};

} // namespace

// Turns short part descriptions into page entries of real PDF files. A part passes through
// documentJob, is loaded as a job, is found by getRunLists as the Document list and is expanded by
// getPlacedObjects. The files have four pages and one page, and the expected counts and indices
// rest on these numbers.
class RunListEntries : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        four_ = "file://" + xmrtest::writePages(dir_ / "four.pdf", 4).string();
        one_ = "file://" + xmrtest::writePages(dir_ / "one.pdf", 1).string();
        mr_.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        mr_.m_auditCB = recordRunListAudit;
        mr_.m_auditData = &log_;
    }
    // The job is kept in a member, so it outlives the call while mr_ still holds elements of it.
    // The entries are returned as a copy of m_contentObjects.
    std::vector<XMR_RunListEntry> expand(const std::vector<Part>& parts) {
        doc_ = xmrtest::loadJob(dir_.path(), documentJob(parts), mr_);
        // documentJob links no Marks list. getRunLists accepts that for a PagePrint, while an
        // ImpositionProof would end with code 2.
        mr_.m_sequenceType = u"PagePrint"; // a job without marks
        EXPECT_EQ(mr_.getRunLists(), XMR_OK);
        mr_.getPlacedObjects(mr_.m_documentRunList, mr_.m_contentObjects);
        return mr_.m_contentObjects;
    }

    fptest::TempDir dir_;
    MarksReplacer mr_;
    AuditLog log_;
    JDF::JDFDoc doc_;
    std::string four_, one_;
};

TEST_F(RunListEntries, PagesRangesPlacementIndicesAndPageIndices) {
    const std::vector<XMR_RunListEntry> e = expand({
        {R"("Pages": "0 ~ 3", "KVX:PgPlIdx": "7 8", "KVX:Comment": "c1")", four_, ""},
        {R"("Pages": "3 ~ 1", "KVX:PgPlIdx": "20 ~ 22")", four_, ""},
        {R"("Pages": "-1")", four_, ""},
        {"", one_, ""},
    });
    // The first part has four pages but only two placement indices, so pages 2 and 3 get -1. "3 ~
    // 1" runs backwards and pairs 3, 2, 1 with 20, 21, 22. "-1" counts from the end and means page
    // 3 of four. A part without Pages takes the file's only page. The page index runs on through
    // all parts, from 0 to 8.
    struct Want {
        int filePage, placement, pageIndex;
    } want[] = {{0, 7, 0},  {1, 8, 1},  {2, -1, 2}, {3, -1, 3}, {3, 20, 4},
                {2, 21, 5}, {1, 22, 6}, {3, -1, 7}, {0, -1, 8}};
    ASSERT_EQ(e.size(), std::size(want));
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].filePage, want[i].filePage);
        EXPECT_EQ(e[i].placementIndex, want[i].placement);
        EXPECT_EQ(e[i].pageIndex, want[i].pageIndex);
        // The first three parts give 4 + 3 + 1 = 8 entries from the four-page file; the ninth
        // comes from the other one.
        EXPECT_EQ(e[i].fileURL.getUTF8(), i < 8 ? four_ : one_);
    }
    EXPECT_EQ(e[0].comment, "c1");
    EXPECT_FALSE(e[8].separationsKnown); // no Pages: no separation information
    EXPECT_TRUE(mr_.m_useBlankPages);
}

TEST_F(RunListEntries, HostilePageListsAreCappedAtTheFilesPageCount) {
    jttest::TraceCapture trace;
    const std::vector<XMR_RunListEntry> e = expand({
        {R"("Pages": "0 ~ 2000000000")", four_, ""},
        {R"("Pages": "", "KVX:TotalPages": "2000000000")", four_, ""},
        {R"("Pages": "", "KVX:TotalPages": "2")", four_, ""},
        {R"("Pages": "")", four_, ""},
    });
    // The range of two billion pages and the equally large total are both cut to the file's 4
    // pages. A total of 2 lies below the page count and is used as it is. An empty Pages without a
    // total gives no entry, so the sum is 10.
    ASSERT_EQ(e.size(), 4u + 4u + 2u);
    EXPECT_EQ(e[3].filePage, 3);
    EXPECT_EQ(e[7].filePage, 3);
    EXPECT_EQ(e[9].filePage, 1);
    EXPECT_EQ(e[9].pageIndex, 9);
    // Two parts are cut, but this warning is expected only once.
    EXPECT_EQ(trace.count(L"capped at 4", L"WARNING"), 1);
}

TEST_F(RunListEntries, LogicalPagesStatusAndMissingFiles) {
    // Leaves without LogicalPage contribute nothing once one leaf has it.
    std::vector<XMR_RunListEntry> e = expand({
        {R"("LogicalPage": "10", "Pages": "0 1")", four_, ""},
        {R"("Pages": "2")", four_, ""},
        {R"("LogicalPage": "4", "Status": "Draft")", one_, ""},
        {R"("LogicalPage": "5", "Status": "Rejected")", "", ""}, // no LayoutElement: skipped
    });
    // The first part gives logical pages 10 and 11, counting up from its LogicalPage. The Draft
    // part still gives an entry, with index 4. Entries stay in the order of the parts and are not
    // sorted by logical page.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].pageIndex, 10);
    EXPECT_EQ(e[1].pageIndex, 11);
    EXPECT_EQ(e[2].pageIndex, 4);

    // The file exists here; the status Unavailable alone makes the expansion throw.
    doc_ = xmrtest::loadJob(dir_.path(), documentJob({{R"("Status": "Unavailable")", four_, ""}}),
                            mr_);
    mr_.m_sequenceType = u"PagePrint";
    // The run list has to be looked up again after each load, because the stored element belongs
    // to the earlier job.
    ASSERT_EQ(mr_.getRunLists(), XMR_OK);
    try {
        mr_.getPlacedObjects(mr_.m_documentRunList, mr_.m_contentObjects);
        ADD_FAILURE() << "no exception";
    } catch (const XMR_Exception& ex) {
        EXPECT_EQ(ex.code(), XMR_NO_SURFACE_FILE);
    }
    // The log is shared by all jobs of this test, so only its last message belongs to this
    // failure.
    EXPECT_EQ(log_.messages.back(),
              std::make_pair(std::string("KVXCommon.Error.JDF.WrongParametersGiven"), 4));

    // This URL can be mapped to a path, but no file was written there. That is an error, unlike a
    // URL that cannot be mapped at all, which still gives entries.
    const std::string missing = "file://" + (dir_ / "missing.pdf").string();
    doc_ = xmrtest::loadJob(dir_.path(), documentJob({{R"("Pages": "0")", missing, ""}}), mr_);
    mr_.m_sequenceType = u"PagePrint";
    ASSERT_EQ(mr_.getRunLists(), XMR_OK);
    jttest::TraceCapture trace;
    try {
        mr_.getPlacedObjects(mr_.m_documentRunList, mr_.m_contentObjects);
        ADD_FAILURE() << "no exception";
    } catch (const XMR_Exception& ex) {
        EXPECT_EQ(ex.code(), XMR_FILE_MISSING);
    }
    EXPECT_EQ(log_.messages.back(),
              std::make_pair(std::string("KVXCommon.Error.InFile.NotFound"), 4));
    // The URL is widened character by character, which gives the right text for ASCII paths only.
    EXPECT_EQ(trace.count(L"Unable to open file: " + std::wstring(missing.begin(), missing.end()),
                          L"ERROR"),
              1);
}

TEST_F(RunListEntries, FilePageInformationSeparationsAndFlags) {
    // The same long text is the OIInfo of both parts. The first part also has a PrProf, which
    // wins, and the second has none, so the long text is used.
    const std::string longProfile(200, 'O');
    const std::vector<XMR_RunListEntry> e = expand({
        {R"("Pages": "0 1", "KVX:SourceJobID": "SJ-1", "KVX:ArticleName": "Art",
            "KVX:ArticleID": "A-1", "KVX:UseBlankPages": "false")",
         four_,
         R"({"tag": "KVX:FilePageCommon", "children": [
               {"tag": "SeparationSpec", "attrs": {"Name": "Black"}}]},
            {"tag": "KVX:FilePage", "attrs": {"Page": "1", "MediaBox": "0 0 595 842",
               "TrimBox": "10 10 585 832", "Creator": "ReportLab", "Title": "T",
               "PrProf": "Short profile", "OIInfo": ")" + longProfile + R"("},
             "children": [{"tag": "Info", "attrs": {"CreationDate": "D:20260101",
               "ModDate": "D:20260102"}}, {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}}]})"},
        {R"("Pages": "2")", four_,
         R"({"tag": "KVX:FilePage", "attrs": {"Page": "0", "MediaBox": "0 0 1 1",
               "OIInfo": ")" + longProfile + R"("}})"},
    });
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].sourceJobID, "SJ-1");
    // One part with a source job ID is enough to set the flag for the whole job.
    EXPECT_TRUE(mr_.m_sourceJobFlag);
    // The first part's "false" holds, although the second part does not have the attribute.
    EXPECT_FALSE(mr_.m_useBlankPages);
    EXPECT_EQ(e[0].articleID, "A-1");
    EXPECT_EQ(e[0].mediaBox, "0 0 595 842"); // the first FilePage element serves every page
    EXPECT_EQ(e[0].trimBox, "10 10 585 832");
    EXPECT_EQ(e[0].outputProfile, "Short profile"); // a long OIInfo keeps the shorter PrProf
    EXPECT_EQ(e[0].creationDate, "D:20260101");
    // Page 0: Black in common, no own separations; page 1: Black and Cyan.
    EXPECT_TRUE(e[0].separationsKnown);
    // The first flag stands for Cyan and the last for Black. Page 0 gets Black from the common
    // element only, and page 1 adds its own Cyan.
    EXPECT_EQ(e[0].cmykUsage, (std::array<bool, 4>{false, false, false, true}));
    EXPECT_EQ(e[1].cmykUsage, (std::array<bool, 4>{true, false, false, true}));
    // MediaBox without TrimBox is not taken; an empty PrProf takes the long OIInfo.
    EXPECT_TRUE(e[2].mediaBox.empty());
    EXPECT_EQ(e[2].outputProfile.getUTF8(), longProfile);
    EXPECT_FALSE(e[2].separationsKnown); // page 2 has no separations listed
}

TEST_F(RunListEntries, UnmappedURLsStillMakeEntries) {
    // Takes away the mapping that SetUp installed, so that no URL can be turned into a path.
    mr_.setURL2PathCallback(nullptr, nullptr);
    jttest::TraceCapture trace;
    // "0 ~ 2" stands for pages 0, 1 and 2, with no file page count to limit it.
    const std::vector<XMR_RunListEntry> e =
        expand({{R"("Pages": "0 ~ 2")", "http://example.invalid/a.pdf", ""}});
    EXPECT_EQ(e.size(), 3u); // the file cannot be counted: the ticket's list stands
    EXPECT_GE(trace.count(L"No URL2Path mapping!", L"ERROR"), 1);
}

TEST(MarksReplacerRunLists, EmptyPagesFiles) {
    // Slashes and backslashes may be mixed in one path. The folders must be System and then
    // EmptyPages, and the file name must begin with Blank_, all in this spelling; upper and lower
    // case count. An extension is not needed. An empty path and a null pointer are both no
    // empty-pages file.
    struct Case {
        const wchar_t* path;
        bool empty;
    } cases[] = {{L"/res/System/EmptyPages/Blank_A4.pdf", true},
                 {L"C:\\res\\System\\EmptyPages\\Blank_A4.pdf", true},
                 {L"/res/System\\EmptyPages/Blank_", true},
                 {L"/res/system/emptypages/Blank_A4.pdf", false},
                 {L"/res/System/EmptyPages/blank_A4.pdf", false},
                 {L"/res/EmptyPages/Blank_A4.pdf", false},
                 {L"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(MarksReplacer::isEmptyPagesFile(c.path), c.empty);
    }
    EXPECT_FALSE(MarksReplacer::isEmptyPagesFile(static_cast<const wchar_t*>(nullptr)));
}
