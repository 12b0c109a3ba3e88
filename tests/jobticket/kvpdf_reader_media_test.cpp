// The media configuration read from a ticket: the number of media types, their names and sizes
// by partition, by position and by tray, roll material and the fallbacks. Tickets are written
// here and checked with xmllint.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "jdf/exception.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

struct Size {
    double width = 0, height = 0, windowWidth = 0, windowHeight = 0, offsetX = -1, offsetY = -1;
    WString windowName, windowSizeName;
    bool centre = false;
    int roll = 0;
    bool ok = false;
};

class ReaderMedia : public testing::Test {
protected:
    // The media with input links that count for the layout preparation (index 0).
    void open(const std::string& media, int links) {
        reader_.closeJT();
        std::string linkText;
        for (int i = 0; i < links; ++i)
            linkText += "<MediaLink rRef=\"m" + std::to_string(i) +
                        "\" Usage=\"Input\" CombinedProcessIndex=\"0\"/>";
        const fs::path file = writeTicket(
            dir_.path(), "me" + std::to_string(count_++) + ".jdf",
            ticket("<ResourcePool>" + media + "</ResourcePool><ResourceLinkPool>" + linkText +
                       "</ResourceLinkPool>",
                   "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""));
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    Size size(int n) {
        Size s;
        s.ok = reader_.getJT_MConfigMediaSize_At(n, s.width, s.height, s.windowWidth,
                                                 s.windowHeight, s.offsetX, s.offsetY,
                                                 s.windowName, s.windowSizeName, s.centre, s.roll);
        return s;
    }
    int count() {
        int n = -7;
        const int r = reader_.getJT_MConfigNumMediaTypes(n);
        EXPECT_TRUE(r == n || (r == 0 && n == -7));
        return r == 0 ? n : r;
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

std::string medium(int i, const std::string& attributes, const std::string& body = "") {
    return "<Media ID=\"m" + std::to_string(i) + "\" Class=\"Consumable\" Status=\"Available\" " +
           attributes + ">" + body + "</Media>";
}

std::string tray(const char* name) {
    return std::string("<Location LocationName=\"") + name + "\"/>";
}

} // namespace

TEST_F(ReaderMedia, MediaTypesByPosition) {
    open(medium(0, "Brand=\"Plate A\" Dimension=\"500 700\"") +
             medium(1, "Brand=\"Plate B\" Dimension=\"720 1020\" KVX:ExpWinSize=\"800 1100\" "
                       "KVX:ExpWinOffset=\"10 20\" KVX:ExpWinDescriptiveName=\"Window\" "
                       "KVX:ExpWinSizeName=\"B1\" KVX:CenterMediaInExposingWindow=\"true\"") +
             medium(2, "MediaUnit=\"Roll\" Dimension=\"0 0\""),
         3);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(reader_.getJT_MConfigMediaTypeResName_At(1), WString("Plate B"));
    const Size b = size(1);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.width, 720);
    EXPECT_EQ(b.height, 1020);
    EXPECT_EQ(b.windowWidth, 800);
    EXPECT_EQ(b.windowHeight, 1100);
    EXPECT_EQ(b.offsetX, 10);
    EXPECT_EQ(b.offsetY, 20);
    EXPECT_EQ(b.windowName, WString("Window"));
    EXPECT_EQ(b.windowSizeName, WString("B1"));
    EXPECT_TRUE(b.centre);
    EXPECT_EQ(b.roll, 0);
    // Zero sizes are roll material of about ten metres.
    TraceCapture trace;
    const Size roll = size(2);
    EXPECT_EQ(roll.width, 28352);
    EXPECT_EQ(roll.height, 28352);
    EXPECT_EQ(roll.windowWidth, 0);
    EXPECT_EQ(roll.roll, 1);
    EXPECT_GT(trace.count(L"Dimension X = 0 -> Set Media to 'Roll material'", L"INFO"), 0);
    EXPECT_GT(trace.count(L"Dimension Y = 0 -> Set Media to 'Roll material'", L"INFO"), 0);
    // The three readers that read nothing.
    double a = 1, b2 = 2, c = 3, d = 4;
    EXPECT_EQ(reader_.getJT_MConfigMediaImArea_At(0, a, b2, c, d), 1);
    EXPECT_EQ(a + b2 + c + d, 10);
    EXPECT_TRUE(reader_.getJT_MConfigMediaTypeResID_At(0).empty());
    EXPECT_TRUE(reader_.getJT_MConfigMediaTypeResPath_At(0).empty());
}

TEST_F(ReaderMedia, TraysNameTheirMediaType) {
    // The tray "Media1" names index 1 and wins over the position when it comes later; a medium
    // with a tray is never matched by position in the name reader, but is in the size reader.
    open(medium(0, "Brand=\"First\" Dimension=\"100 100\"") +
             medium(1, "Brand=\"Second\" Dimension=\"200 200\" MediaUnit=\"Roll\"", tray("Media0")) +
             medium(2, "Brand=\"Third\" Dimension=\"300 300\" MediaUnit=\"Roll\"", tray("Media1")),
         3);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(reader_.getJT_MConfigMediaTypeResName_At(1), WString("Third"));
    EXPECT_EQ(reader_.getJT_MConfigMediaTypeResName_At(0), WString("Second"));
    Size s = size(1);
    EXPECT_EQ(s.width, 300);
    // The position match of index 1 ran the roll check; the tray match does not.
    EXPECT_EQ(s.roll, 1);
    s = size(2);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.roll, 1);
    open(medium(0, "Dimension=\"100 100\"") +
             medium(1, "Dimension=\"200 200\"", tray("Media2")) +
             medium(2, "Dimension=\"300 300\" MediaUnit=\"Roll\"", tray("Tray")),
         3);
    s = size(2);
    EXPECT_EQ(s.width, 300); // the position match
    EXPECT_EQ(s.roll, 1);
    s = size(0);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.roll, 0);
}

TEST_F(ReaderMedia, PartitionedMedia) {
    TraceCapture trace;
    open("<Media ID=\"m0\" Class=\"Consumable\" Status=\"Available\" PartIDKeys=\"RunTags\" "
         "SheetIndex=\"0 ~ -1\" Dimension=\"600 800\" KVX:ExpWinOffset=\"5 6\">"
         "<Media RunTags=\"Media0\" Brand=\"Paper 0\" Dimension=\"400 500\"/>"
         "<Media RunTags=\"Media1\" Brand=\"Paper 1\" MediaUnit=\"Roll\"/></Media>",
         1);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(reader_.getJT_MConfigMediaTypeResName_At(1), WString("Paper 1"));
    Size s = size(0);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.width, 400);
    EXPECT_EQ(s.offsetX, 5); // inherited from the resource
    // A partition without its own Dimension inherits the resource's.
    s = size(1);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.width, 600);
    EXPECT_EQ(s.roll, 1);
    EXPECT_EQ(trace.count(L"has no Dimension!", L"WARNING"), 0);
    // No partition for the index: the resource itself, with a warning.
    s = size(5);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.width, 600);
    EXPECT_EQ(s.roll, 0);
    EXPECT_GT(trace.count(L"Media patition 5 has no Dimension! Trying to read from Media "
                          L"Resource...",
                          L"WARNING"),
              0);
    // Without Dimension anywhere: false, sizes as the caller passed them.
    open("<Media ID=\"m0\" Class=\"Consumable\" Status=\"Available\" PartIDKeys=\"RunTags\" "
         "><Media RunTags=\"Media0\"/></Media>",
         1);
    s = size(0);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.width, 0);
    EXPECT_GT(trace.count(L"Media Resource has no Dimension!", L"WARNING"), 0);
    // Partitioned without RunTags or SheetIndex on the resource: no media types.
    open("<Media ID=\"m0\" Class=\"Consumable\" Status=\"Available\" PartIDKeys=\"SheetName\">"
         "<Media SheetName=\"A\"/></Media>",
         1);
    EXPECT_EQ(count(), -7);
    // A window value that is no pair: the layer's error.
    open(medium(0, "Dimension=\"100 100\" KVX:ExpWinSize=\"100\""), 1);
    EXPECT_THROW(size(0), JDF::Exception);
    open(medium(0, "Dimension=\"100 100\" KVX:CenterMediaInExposingWindow=\"yes\""), 1);
    EXPECT_THROW(size(0), JDF::Exception);
}
