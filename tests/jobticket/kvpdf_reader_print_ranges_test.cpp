// Print ranges read from the job's document run lists: the mode, the number of ranges and each
// range, with the run lists and leaves that do not count. Tickets are written here and checked
// with xmllint.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "jdf/exception.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// The fields start at -9, a value no case expects from a ticket. A getter that returns 1 but finds
// nothing to report leaves it in place, so "not written" can be told from a mode or count of 0.
struct PrintRanges {
    int32_t mode = -9, sheetSurfaces = -9, count = -9;
    std::vector<std::pair<int32_t, int32_t>> ranges; // index 0..2, starting from (0, -1)
};

class ReaderPrintRanges : public testing::Test {
protected:
    // Writes a ticket, opens it and asks for the mode, the count and three ranges. One reader
    // serves every case in turn, so the previous ticket is closed first, and count_ gives each
    // ticket its own file name.
    PrintRanges read(const std::string& resources, const std::string& links) {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "pr" + std::to_string(count_++) + ".jdf",
            ticket("<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" + links +
                       "</ResourceLinkPool>",
                   "Type=\"Combined\""));
        EXPECT_EQ(xmllintProblems(file), "");
        EXPECT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        PrintRanges r;
        EXPECT_EQ(reader_.getJT_PrintRangeMode(r.mode, r.sheetSurfaces), 1);
        EXPECT_EQ(reader_.getJT_NumPrintRanges(r.count), 1);
        // Declared outside the loop on purpose: an index past the last range returns 1 and leaves
        // both numbers alone, so the range before it shows again. "0 ~ 3 5" gives (0, 3), (5, 5)
        // and (5, 5); with no range at all (0, -1) comes back three times.
        int32_t first = 0, last = -1;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(reader_.getJT_PrintRange(i, first, last), 1);
            r.ranges.emplace_back(first, last);
        }
        return r;
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

// The attributes are pasted into the tag as they are, so they must be well-formed XML. The default
// element names one PDF; the multi-set cases pass another.
std::string runList(const std::string& id, const std::string& attributes,
                    const std::string& element = "<LayoutElement><FileSpec URL=\"file:///a.pdf\"/>"
                                                 "</LayoutElement>") {
    return "<RunList ID=\"" + id + "\" Class=\"Parameter\" Status=\"Available\" " + attributes +
           ">" + element + "</RunList>";
}

std::string rangesLink(const std::string& id, const std::string& attributes = "") {
    return "<RunListLink rRef=\"" + id + "\" Usage=\"Input\" " + attributes + "/>";
}

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

} // namespace

TEST_F(ReaderPrintRanges, ModesCountsAndRanges) {
    struct Case {
        const char* label;
        std::string resources, links;
        int32_t mode, sheetSurfaces, count;
        Ranges ranges;
    };
    const std::string multiSet =
        "<LayoutElement ElementType=\"MultiSet\"><FileSpec URL=\"file:///a.pdf\"/></LayoutElement>";
    // A -9 marks a value the getter must not write. In the case with both Sets and Pages, index 0
    // is answered by the one set (8, 8), and index 1 by the second page range (3, 4), not the
    // first; the count stays 1, that of the sets. In the case with two run lists the later link
    // decides mode, count and ranges together, without merging.
    const Case cases[] = {
        {"sheets SN", runList("d", "KVX:SheetsSN=\"0 ~ 3 5\" KVX:SheetSurfaces=\"2\""), rangesLink("d"),
         2, 2, 2, {{0, 3}, {5, 5}, {5, 5}}},
        {"sheets PN", runList("d", "KVX:SheetsPN=\"1 ~ -1\""), rangesLink("d"), 0, -9, 1,
         {{1, -1}, {1, -1}, {1, -1}}},
        {"pages only: no mode and no count", runList("d", "Pages=\"0 ~ 3 5 7 ~ 9\""), rangesLink("d"),
         -9, -9, -9, {{0, 3}, {5, 5}, {7, 9}}},
        {"sets of a multi-set run list", runList("d", "Sets=\"0 ~ 1 4\"", multiSet), rangesLink("d"), 3,
         -9, 2, {{0, 1}, {4, 4}, {4, 4}}},
        {"a multi-set run list with sheets PN is mode 0",
         runList("d", "Sets=\"2\" KVX:SheetsPN=\"0\"", multiSet), rangesLink("d"), 0, -9, 1,
         {{2, 2}, {2, 2}, {2, 2}}},
        {"sets answer first, pages beyond them", runList("d", "Sets=\"8\" Pages=\"0 ~ 1 3 ~ 4\""),
         rangesLink("d"), -9, -9, 1, {{8, 8}, {3, 4}, {3, 4}}},
        {"marks run lists are ignored", runList("d", "KVX:SheetsPN=\"0\""),
         rangesLink("d", "ProcessUsage=\"Marks\""), -9, -9, -9, {{0, -1}, {0, -1}, {0, -1}}},
        {"a run list another process makes is ignored", runList("d", "KVX:SheetsPN=\"0\""),
         rangesLink("d") + "<RunListLink rRef=\"d\" Usage=\"Output\"/>", -9, -9, -9,
         {{0, -1}, {0, -1}, {0, -1}}},
        {"unavailable and preseparated leaves are ignored",
         "<RunList ID=\"d\" Class=\"Parameter\" PartIDKeys=\"Run\">"
         "<RunList Run=\"a\" Status=\"Unavailable\" KVX:SheetsPN=\"0\"/>"
         "<RunList Run=\"b\" Status=\"Available\" IsPage=\"false\" KVX:SheetsPN=\"1\"/>"
         "<RunList Run=\"c\" Status=\"Draft\" KVX:SheetsSN=\"6\"/></RunList>",
         rangesLink("d"), 2, -9, 1, {{6, 6}, {6, 6}, {6, 6}}},
        {"the last run list wins",
         runList("d", "KVX:SheetsPN=\"0 ~ 1\"") + runList("e", "KVX:SheetsSN=\"3 4 5\""),
         rangesLink("d") + rangesLink("e"), 2, -9, 3, {{3, 3}, {4, 4}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PrintRanges r = read(c.resources, c.links);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.sheetSurfaces, c.sheetSurfaces);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.ranges, c.ranges);
    }
}

TEST_F(ReaderPrintRanges, NotesAndMalformedLists) {
    TraceCapture trace;
    // The capture above must exist before this call, since the message is written while the ticket
    // is read. The results are not needed here.
    read(runList("d", "Pages=\"0\""), rangesLink("d"));
    EXPECT_GT(trace.count(L"No Pages, Sets, KVX:SheetsPN or KVX:SheetsSN", L"TEST"), 0);
    reader_.closeJT();
    const fs::path file = writeTicket(
        dir_.path(), "bad.jdf",
        ticket("<ResourcePool>" + runList("d", "KVX:SheetsPN=\"0 ~ x\" KVX:SheetSurfaces=\"two\"") +
                   "</ResourcePool><ResourceLinkPool>" + rangesLink("d") + "</ResourceLinkPool>",
               "Type=\"Combined\""));
    // The ticket is opened by hand because read() expects every getter to return 1. Opening
    // succeeds all the same: the bad lists are noticed when their values are asked for.
    ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    int32_t mode = 0, surfaces = 0, count = 0, first = 0, last = 0;
    EXPECT_THROW(reader_.getJT_PrintRangeMode(mode, surfaces), JDF::Exception);
    EXPECT_THROW(reader_.getJT_NumPrintRanges(count), JDF::Exception);
    // Index 0 throws too, although the list "0 ~ x" begins with a good number: no part of a
    // malformed list is handed out.
    EXPECT_THROW(reader_.getJT_PrintRange(0, first, last), JDF::Exception);
}
