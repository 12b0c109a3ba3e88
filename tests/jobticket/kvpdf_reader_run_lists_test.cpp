// The run-list page map the reader's open builds: content and marks run lists, Pages,
// FirstPage with SkipPage and NPage, LogicalPage, file indexes, surfaces, skipped partitions
// and the bound on logical pages. Tickets are written here and checked with xmllint.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// One run-list partition: its attributes and file.
std::string part(const std::string& attributes, const std::string& url = "file:///c/a.pdf") {
    return "<RunList Status=\"Available\" " + attributes + ">" +
           (url.empty() ? std::string() :
                          "<LayoutElement><FileSpec URL=\"" + url + "\"/></LayoutElement>") +
           "</RunList>";
}

// A run list partitioned by Run around the partitions, linked with the link attributes.
std::string runList(const std::string& id, const std::vector<std::string>& parts) {
    std::string body = "<RunList ID=\"" + id + "\" Class=\"Parameter\" PartIDKeys=\"Run\">";
    int n = 0;
    for (const std::string& p : parts)
        body += p.substr(0, 9) + "Run=\"R" + std::to_string(++n) + "\" " + p.substr(9);
    return body + "</RunList>";
}

std::string runListLink(const std::string& id, const std::string& attributes) {
    return "<RunListLink rRef=\"" + id + "\" Usage=\"Input\" " + attributes + "/>";
}

using Entries = std::vector<std::pair<int, int>>; // (file, page) per logical page

Entries entries(const PageDocTable& t) {
    Entries out;
    for (int32_t i = 0; i < t.count(); ++i)
        out.emplace_back(t.getDocument(i), t.getPage(i));
    return out;
}

class ReaderRunLists : public testing::Test {
protected:
    void open(const std::string& resources, const std::string& links) {
        const fs::path file =
            writeTicket(dir_.path(), "rl" + std::to_string(count_++) + ".jdf",
                        ticket("<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" +
                                   links + "</ResourceLinkPool>",
                               "Type=\"Combined\""));
        ASSERT_EQ(xmllintProblems(file), "");
        reader_.closeJT();
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        ASSERT_TRUE(reader_.pageDocTables);
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

} // namespace

TEST_F(ReaderRunLists, ContentPartitionsEnterTheirPages) {
    struct Case {
        const char* label;
        std::vector<std::string> parts;
        Entries content;
    };
    const Case cases[] = {
        {"whole documents: page 0 and the last page",
         {part(""), part("", "file:///c/b.pdf")},
         {{0, 0}, {0, -1}, {1, 0}, {1, -1}}},
        {"two ranges once", {part("Pages=\"0 ~ 4 7 ~ 9\"")},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 7}, {0, 8}, {0, 9}}},
        {"a range to the end enters nothing", {part("Pages=\"0 ~ -1\""), part("")},
         {{1, 0}, {1, -1}}},
        {"a range running down enters nothing", {part("Pages=\"5 ~ 3 1\"")}, {{0, 1}}},
        {"LogicalPage places the partition", {part("Pages=\"2\" LogicalPage=\"3\""), part("Pages=\"4\"")},
         {{-1, -1}, {-1, -1}, {-1, -1}, {0, 2}, {1, 4}}},
        {"FirstPage with SkipPage and NPage", {part("FirstPage=\"1\" SkipPage=\"1\" NPage=\"6\"")},
         {{0, 1}, {0, 3}, {0, 5}}},
        {"FirstPage without NPage enters nothing", {part("FirstPage=\"0\""), part("Pages=\"1\"")},
         {{1, 1}}},
        {"FirstPage at NPage enters nothing", {part("FirstPage=\"6\" NPage=\"6\"")}, {}},
        {"unavailable and preseparated partitions enter nothing",
         {"<RunList Status=\"Unavailable\" Pages=\"0\"><LayoutElement><FileSpec "
          "URL=\"file:///c/u.pdf\"/></LayoutElement></RunList>",
          part("Pages=\"1\" IsPage=\"false\""), part("Pages=\"2\"")},
         {{0, 2}}},
        {"a partition without file enters no page", {part("Pages=\"0\"", ""), part("Pages=\"1\"")},
         {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(runList("D", c.parts), runListLink("D", "ProcessUsage=\"Document\""));
        EXPECT_EQ(entries(reader_.pageDocTables->content), c.content);
        EXPECT_EQ(reader_.pageDocTables->marks.count(), 0);
    }
}

TEST_F(ReaderRunLists, MarksFilesCountApartFromContentFiles) {
    // Marks walked first start at 0, and so does the document run list after them; two marks
    // partitions of one file share its index while there is one marks run list.
    open(runList("M", {part("Pages=\"0\"", "file:///m/marks.pdf"),
                       part("Pages=\"1\"", "file:///m/marks.pdf"),
                       part("Pages=\"0\"", "file:///m/other.pdf")}) +
             runList("D", {part("Pages=\"0 ~ 1\"")}),
         runListLink("M", "ProcessUsage=\"Marks\"") +
             runListLink("D", "ProcessUsage=\"Document\""));
    EXPECT_EQ(entries(reader_.pageDocTables->marks), (Entries{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(entries(reader_.pageDocTables->content), (Entries{{0, 0}, {0, 1}}));
    // With a second marks link every marks partition is a file of its own.
    open(runList("M", {part("Pages=\"0\"", "file:///m/marks.pdf"),
                       part("Pages=\"1\"", "file:///m/marks.pdf")}) +
             runList("N", {part("Pages=\"0\"", "file:///m/n.pdf")}),
         runListLink("N", "ProcessUsage=\"Marks\"") + runListLink("M", "ProcessUsage=\"Marks\""));
    EXPECT_EQ(entries(reader_.pageDocTables->marks), (Entries{{0, 0}, {1, 0}, {2, 1}}));
    // A run list of no kind is skipped with a message; one that is also an output only as marks.
    TraceCapture trace;
    open(runList("P", {part("Pages=\"0\"")}) + runList("O", {part("Pages=\"3\"")}),
         runListLink("P", "ProcessUsage=\"PagePool\"") +
             runListLink("O", "ProcessUsage=\"Document\"") +
             "<RunListLink rRef=\"O\" Usage=\"Output\"/>");
    EXPECT_TRUE(trace.count(L"ProcessUsage = \"PagePool\" (no Document,Pages,Marks!)", L"VERBOSE") > 0);
    EXPECT_EQ(reader_.pageDocTables->content.count(), 0);
}

TEST_F(ReaderRunLists, SurfacesAndTheLogicalPageBound) {
    TraceCapture trace;
    open("<RunList ID=\"D\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName Side\">"
         "<RunList SignatureName=\"S1\"><RunList SheetName=\"F1\">" +
             part("Side=\"Front\" Pages=\"0\"") + part("Side=\"Back\" Pages=\"1\"") +
             part("Side=\"Back\" Pages=\"2\"", "") +
             "</RunList></RunList><RunList SignatureName=\"S2\"><RunList SheetName=\"F2\">" +
             part("Side=\"Up\" Pages=\"3\"") + "</RunList></RunList></RunList>",
         runListLink("D", "ProcessUsage=\"Document\""));
    const SheetSideList& s = reader_.pageDocTables->sheetSides;
    ASSERT_EQ(s.count(), 3);
    EXPECT_EQ(s.signatureName(0) + "/" + s.sheetName(0) + "/" + s.side(0), "S1/F1/Front");
    EXPECT_EQ(s.signatureName(1) + "/" + s.sheetName(1) + "/" + s.side(1), "S1/F1/Back");
    EXPECT_EQ(s.signatureName(2) + "/" + s.sheetName(2) + "/" + s.side(2), "S2/F2/???");
    // Every partition with a file is a content file of its own.
    EXPECT_EQ(entries(reader_.pageDocTables->content), (Entries{{0, 0}, {1, 1}, {2, 3}}));
    // Positions beyond the bound enter nothing and are named; huge page counts do not loop.
    open(runList("D", {part("Pages=\"0\" LogicalPage=\"2000000000\""),
                       part("FirstPage=\"0\" NPage=\"2000000000\" LogicalPage=\"0\""),
                       part("Pages=\"5\"")}),
         runListLink("D", "ProcessUsage=\"Document\""));
    EXPECT_EQ(trace.count(L"reaches beyond logical page", L"WARNING"), 2);
    EXPECT_EQ(entries(reader_.pageDocTables->content), (Entries{{2, 5}}));
    // FirstPage and SkipPage without NPage: an ERROR, nothing entered.
    open(runList("D", {part("FirstPage=\"0\" SkipPage=\"2\"")}),
         runListLink("D", "ProcessUsage=\"Document\""));
    EXPECT_GT(trace.count(L"Cannot handle skipPage != 0 with i_NumPagesRepresentedInJDF == -1!",
                          L"ERROR"),
              0);
    EXPECT_EQ(reader_.pageDocTables->content.count(), 0);
}
