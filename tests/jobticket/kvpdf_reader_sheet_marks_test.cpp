// Sheet mark parameters and the dynamic marks file read from a ticket: the selection bits, the
// geometry of each mark kind, format marks, and the "DynamicMarks" file with its failures.
// Tickets and files are written here and checked with xmllint.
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

struct Marks {
    int flags = -1;
    std::array<double, 3> cut{-1, -1, -1}, fold{-1, -1, -1}, cutBlock{-1, -1, -1},
        collating{-1, -1, -1}, sheetLay{-1, -1, -1};
    int collatingMode = -1;
    DynamicMarksContents dynamic;
};

class ReaderSheetMarks : public testing::Test {
protected:
    Marks read(const std::string& attributes, const std::string& body = "") {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "sm" + std::to_string(count_++) + ".jdf",
            preparationTicket(attributes, body));
        EXPECT_EQ(xmllintProblems(file), "");
        EXPECT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        Marks m;
        EXPECT_TRUE(reader_.getJT_SignatureMarkMode(m.flags, m.cut.data(), m.fold.data(),
                                                    m.cutBlock.data(), m.collating.data(),
                                                    m.collatingMode, m.sheetLay.data(),
                                                    m.dynamic));
        return m;
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

} // namespace

TEST_F(ReaderSheetMarks, SelectionAndGeometry) {
    TraceCapture trace;
    Marks m = read("FrontMarkList=\"CutMark SheetLay Other\" KVX:CutMarkOWL=\"1 2 3\" "
                   "KVX:FoldMarkOWL=\"4 5\" KVX:SheetLayOWL=\"7\n8\t9\" "
                   "KVX:CollatingMarkMode=\"2\"");
    EXPECT_EQ(m.flags, 17);
    EXPECT_EQ(m.cut, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(m.fold, (std::array<double, 3>{-1, -1, -1}));
    EXPECT_EQ(m.sheetLay, (std::array<double, 3>{7, 8, 9}));
    EXPECT_EQ(m.collatingMode, 2);
    EXPECT_GT(trace.count(L"KVX:FoldMarkOWL: bad size (expected 3) : 2", L"WARNING"), 0);
    // Format marks of the page cell replace the list and the first cut number.
    m = read("FrontMarkList=\"CutMark FoldMark\" KVX:CutMarkOWL=\"1 2 3\"",
             "<PageCell MarkList=\"KVX:FormatMark\"/><KVX:FormatMarks KVX:Position=\"12.5 3\"/>");
    EXPECT_EQ(m.flags, 1);
    EXPECT_EQ(m.cut, (std::array<double, 3>{12.5, 2, 3}));
    // An empty page-cell list keeps the front list.
    m = read("FrontMarkList=\"FoldMark CollatingMark CutblockCutMark\"",
             "<PageCell MarkList=\"\"/>");
    EXPECT_EQ(m.flags, 14);
    // Nothing given: the caller's values.
    m = read("");
    EXPECT_EQ(m.flags, -1);
    EXPECT_EQ(m.collatingMode, -1);
}

TEST_F(ReaderSheetMarks, TheDynamicMarksFile) {
    const fs::path marks = writeTicket(
        dir_.path(), "DynamicMarks.xml",
        "<?xml version=\"1.0\"?><DynamicMarks>"
        "<JobName Default=\"Folder A\" Variable=\"$[JobName] $[Job] $[J]\"/>"
        "<OnlyVariable Variable=\"$[X]\"/>"
        "<Sheet Default=\"1 of 4\"/></DynamicMarks>");
    ASSERT_EQ(xmllintProblems(marks), "");
    Marks m = read("KVX:DynamicMarksURL=\"file://" + marks.string() + "\"");
    EXPECT_EQ(m.dynamic.uri, L"file://" + marks.wstring());
    ASSERT_EQ(m.dynamic.marks.size(), 2u);
    EXPECT_EQ(m.dynamic.marks[0].name, L"JobName");
    EXPECT_EQ(m.dynamic.marks[0].defaultValues, (std::vector<std::wstring>{L"Folder", L"A"}));
    EXPECT_EQ(m.dynamic.marks[0].variableValues,
              (std::vector<std::wstring>{L"$[JobName]", L"$[Job]", L"$[J]"}));
    EXPECT_EQ(m.dynamic.marks[1].name, L"Sheet");
    EXPECT_TRUE(m.dynamic.marks[1].variableValues.empty());

    // The failures leave the list as it was and answer false.
    TraceCapture trace;
    const fs::path other = writeTicket(dir_.path(), "other.xml", "<Marks><A Default=\"x\"/></Marks>");
    const fs::path broken = writeTicket(dir_.path(), "broken.xml", "<DynamicMarks><A");
    struct Case {
        std::wstring uri;
        std::wstring message;
    };
    const Case cases[] = {
        {L"file://otherhost/x.xml", L"Failed to resolve URI: file://otherhost/x.xml"},
        {L"file://" + (dir_ / "missing.xml").wstring(), L""},
        {L"file://" + dir_.path().wstring(), L""},
        {L"file://" + broken.wstring(), L"Failed to parse: " + broken.wstring()},
        {L"file://" + other.wstring(),
         L"File: " + other.wstring() + L" does not contain a 'DynamicMarks' element!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WString(c.uri).getUTF8());
        DynamicMarksContents contents = m.dynamic;
        contents.uri = c.uri;
        EXPECT_FALSE(reader_.getJT_DynamicMarksContents(contents));
        EXPECT_EQ(contents.marks.size(), 2u);
        if (!c.message.empty()) {
            EXPECT_GT(trace.count(c.message, L"ERROR"), 0);
        }
    }
}
