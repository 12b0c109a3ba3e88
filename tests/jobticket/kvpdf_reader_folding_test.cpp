// Folding schemas and master pages read from a ticket: the schema and its pages, the single
// page a ticket without schema stands for, and master pages with their size policies. Tickets
// are written here and checked with xmllint.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// The starting values are ones that the tickets below don't contain, so a field that the reader
// leaves alone can be told from one it sets.
struct Schema {
    WString name = WString("before");
    int across = -1, down = -1, rotation = -1, gripper = -1;
    double gutterX = -1, gutterY = -1, gripperMargin = -1;
    bool alternate = false, autoGaps = false, result = false;
};

class ReaderFolding : public testing::Test {
protected:
    // Returns void because the ASSERT macros of googletest need that. A failed ASSERT ends this
    // helper but not the test that called it.
    void open(const std::string& resources, const std::string& links) {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "fo" + std::to_string(count_++) + ".jdf",
            ticket("<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" + links +
                       "</ResourceLinkPool>",
                   "Type=\"Combined\""));
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    // The reader fills the fields by reference, and result holds its return value: whether the
    // ticket has a schema.
    Schema schema() {
        Schema s;
        s.result = reader_.hasJT_FoldingSchema(s.name, s.across, s.down, s.gutterX, s.gutterY,
                                               s.rotation, s.alternate, s.autoGaps, s.gripper,
                                               s.gripperMargin);
        return s;
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

// The links refer to the resources by ID: "lp" is set by prep(), "fs" has to be set in the schema
// passed to open().
const char* const kPrepLink = "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>";
const char* const kFoldLink = "<KVX:FoldingSchemaLink rRef=\"fs\" Usage=\"Input\"/>";

std::string prep(const std::string& body) {
    return "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\">" + body +
           "</LayoutPreparationParams>";
}

} // namespace

// The outer element describes the sheet and its children, partitioned by PageNumber, are the
// pages. NumberUp gives across and then down; the line break between its numbers separates them as
// a blank would.
TEST_F(ReaderFolding, TheSchemaAndItsPages) {
    open("<KVX:FoldingSchema ID=\"fs\" Class=\"Parameter\" PartIDKeys=\"PageNumber\" "
         "DescriptiveName=\"F8-7\" KVX:NumberUp=\"4\n2\" KVX:Gutter=\"5 7.5\" KVX:Rotate=\"2\" "
         "KVX:AlternateRotation=\"true\" KVX:AutoGaps=\"false\" KVX:Gripper=\"1\" "
         "KVX:GripperMargin=\"12\">"
         "<KVX:FoldingSchema PageNumber=\"1\" Ord=\"0\" CTM=\"1 0 0 1 10 20\" "
         "KVX:MasterPageIndex=\"0\"/>"
         "<KVX:FoldingSchema PageNumber=\"2\" Ord=\"5\" CTM=\"-1 0 0 -1 300 400\"/>"
         "</KVX:FoldingSchema>",
         kFoldLink);
    const Schema s = schema();
    EXPECT_TRUE(s.result);
    EXPECT_EQ(s.name, WString("F8-7"));
    EXPECT_EQ(s.across, 4);
    EXPECT_EQ(s.down, 2);
    EXPECT_EQ(s.gutterY, 7.5);
    EXPECT_EQ(s.rotation, 2);
    EXPECT_TRUE(s.alternate);
    EXPECT_FALSE(s.autoGaps);
    EXPECT_EQ(s.gripper, 1);
    EXPECT_EQ(s.gripperMargin, 12);
    ASSERT_EQ(reader_.getJT_NumFoldingSchemaPages(), 2);
    int page = -1, order = -1, master = -9;
    std::array<double, 6> m{};
    // The index counts from 0 and is not the PageNumber: index 1 is page 2.
    EXPECT_TRUE(reader_.getJT_FoldingSchemaPage(1, page, order, m.data(), master));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(order, 5);
    EXPECT_EQ(m, (std::array<double, 6>{-1, 0, 0, -1, 300, 400}));
    // The second page has no MasterPageIndex, so the argument keeps the value it came with.
    // Callers have to set a default first.
    EXPECT_EQ(master, -9);
    // An index at the count changes nothing.
    page = -1;
    // The return value is true here as well, so it can't serve to detect the end; the loop has to
    // be bounded by getJT_NumFoldingSchemaPages().
    EXPECT_TRUE(reader_.getJT_FoldingSchemaPage(2, page, order, m.data(), master));
    EXPECT_EQ(page, -1);
    // "false" and a schema without partitions: one page, the resource itself.
    open("<KVX:FoldingSchema ID=\"fs\" Class=\"Parameter\" KVX:Rotate=\"false\" Ord=\"3\"/>",
         kFoldLink);
    // KVX:Rotate takes a number or a boolean word, and "false" is read as 0 instead of leaving the
    // -1.
    EXPECT_EQ(schema().rotation, 0);
    EXPECT_EQ(reader_.getJT_NumFoldingSchemaPages(), 1);
    EXPECT_TRUE(reader_.getJT_FoldingSchemaPage(0, page, order, m.data(), master));
    EXPECT_EQ(order, 3);
}

TEST_F(ReaderFolding, WithoutSchemaASinglePage) {
    // defaults tells whether the reader sets the values of a single page or leaves the arguments
    // as they were.
    struct Case {
        const char* label;
        std::string resources, links;
        bool defaults;
        int rotation;
    };
    // Rotate90 gives 3 and Rotate270 gives 1. A FitPolicy without RotatePolicy lets the cell turn,
    // which makes 4 of the first; NoRotate keeps the 3. Without layout preparation the other
    // values are set but the rotation stays at -1.
    const Case cases[] = {
        {"a page cell turned by 90 that may turn", prep("<PageCell Rotate=\"Rotate90\"><FitPolicy/></PageCell>"),
         kPrepLink, true, 4},
        {"a page cell that may not turn",
         prep("<PageCell Rotate=\"Rotate90\"><FitPolicy RotatePolicy=\"NoRotate\"/></PageCell>"),
         kPrepLink, true, 3},
        {"turned by 270", prep("<PageCell Rotate=\"Rotate270\"/>"), kPrepLink, true, 1},
        {"no layout preparation", "", "", true, -1},
        {"an external template changes nothing",
         prep("<KVX:ExternalImpositionTemplate/><PageCell Rotate=\"Rotate90\"/>"), kPrepLink,
         false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.resources, c.links);
        const Schema s = schema();
        // The result is false with and without defaults, so it is across, 1 or still -1, that
        // tells the two apart.
        EXPECT_FALSE(s.result);
        EXPECT_EQ(s.rotation, c.rotation);
        EXPECT_EQ(s.across, c.defaults ? 1 : -1);
        EXPECT_EQ(s.autoGaps, c.defaults);
        EXPECT_EQ(s.name, c.defaults ? WString() : WString("before"));
    }
}

TEST_F(ReaderFolding, MasterPages) {
    TraceCapture trace;
    open("<KVX:MasterPage ID=\"mp\" Class=\"Parameter\" PartIDKeys=\"PageNumber\">"
         "<KVX:MasterPage PageNumber=\"1\" DescriptiveName=\"A4\" KVX:Size=\"595 842\" "
         "KVX:SizeName=\"A4\" KVX:SizePolicy=\"Fit\" KVX:ExtraSpace=\"1 2 3 4\" "
         "KVX:SwapExtraSpaceForEvenPages=\"true\" KVX:SwapLeftRightForEvenPages=\"false\" "
         "KVX:SwapTopBottomForEvenPages=\"true\" KVX:Bleed=\"3\"/>"
         "<KVX:MasterPage PageNumber=\"2\" KVX:SizePolicy=\"Scale\" KVX:ExtraSpace=\"1 2 3\"/>"
         "</KVX:MasterPage>",
         "<KVX:MasterPageLink rRef=\"mp\" Usage=\"Input\"/>");
    EXPECT_TRUE(reader_.hasJT_MasterPages());
    ASSERT_EQ(reader_.getJT_NumMasterPages(), 2);
    WString name, sizeName;
    double w = -1, h = -1, bleed = -1;
    // The second page is read into the same variables, so what it lacks shows up as the values of
    // the first.
    std::array<double, 4> extra{-1, -1, -1, -1};
    int policy = -1;
    // Each flag starts as the opposite of what is expected, so both must really be written.
    bool swapLR = true, swapTB = false;
    EXPECT_TRUE(reader_.getJT_MasterPage(0, name, w, h, sizeName, policy, extra.data(), swapLR,
                                         swapTB, bleed));
    EXPECT_EQ(name, WString("A4"));
    EXPECT_EQ(w, 595);
    EXPECT_EQ(h, 842);
    // The policy is stored as a number: Fit gives 2, Scale gives 3.
    EXPECT_EQ(policy, 2);
    EXPECT_EQ(extra, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(swapLR); // the later attribute wins
    EXPECT_TRUE(swapTB);
    EXPECT_EQ(bleed, 3);
    // This page has no KVX:Size and three numbers in KVX:ExtraSpace where four are needed. Neither
    // ends the reading: the policy is still set, while the size and the extra space stay as the
    // first page left them.
    EXPECT_TRUE(reader_.getJT_MasterPage(1, name, w, h, sizeName, policy, extra.data(), swapLR,
                                         swapTB, bleed));
    EXPECT_EQ(policy, 3);
    EXPECT_EQ(extra, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(w, 595);
    // The number at the end of the message is how many values were found: 3 for the short list, 0
    // for the missing attribute.
    EXPECT_GT(trace.count(L"KVX:ExtraSpace: bad size (expected 4) : 3", L"WARNING"), 0);
    EXPECT_GT(trace.count(L"KVX:Size: bad size (expected 2) : 0", L"WARNING"), 0);
    open("", "");
    EXPECT_FALSE(reader_.hasJT_MasterPages());
    EXPECT_EQ(reader_.getJT_NumMasterPages(), 0);
}
