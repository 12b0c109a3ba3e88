// Spread parameters read from a ticket: Sides of the LayoutPreparationParams and "KVX:Sides" of
// the ProofingParams, the spread box of the job's medium, and the orientation. Tickets are
// written here and checked with xmllint.
#include "jobticket/kvpdf_reader.h"
#include "jobticket/up_exception.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

class ReaderSpread : public testing::Test {
protected:
    void open(const std::string& resources, const std::string& links) {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "sp" + std::to_string(count_++) + ".jdf",
            ticket("<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" + links +
                       "</ResourceLinkPool>",
                   "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""));
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

std::string preparation(const char* sides) {
    return std::string("<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Sides=\"") + sides +
           "\"/>";
}
std::string proofing(const char* sides) {
    return std::string("<ProofingParams ID=\"pp\" Class=\"Parameter\" KVX:Sides=\"") + sides +
           "\"/>";
}
const char* const kPreparationLink = "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>";
const char* const kProofingLink = "<ProofingParamsLink rRef=\"pp\" Usage=\"Input\"/>";

} // namespace

TEST_F(ReaderSpread, SidesGiveTypeAndAxis) {
    struct Case {
        const char* label;
        std::string resources, links;
        int32_t type, axis; // 9: the caller's value
        const wchar_t* warning;
    };
    const Case cases[] = {
        {"two-sided about x", preparation("TwoSidedFlipX"), kPreparationLink, 2, 1, nullptr},
        {"the proofing value wins", preparation("OneSidedFront") + proofing("TwoSidedFlipY"),
         std::string(kPreparationLink) + kProofingLink, 2, 0, nullptr},
        {"one-sided front", preparation("OneSidedFront"), kPreparationLink, 1, 0, nullptr},
        {"one-sided, the standard's name", preparation("OneSided"), kPreparationLink, 1, 0,
         nullptr},
        {"an unknown proofing text keeps the layout value",
         preparation("TwoSidedFlipX") + proofing("Duplex"),
         std::string(kPreparationLink) + kProofingLink, 2, 1,
         L"Unsupported 'Sides' attribute found: Duplex"},
        {"no Sides anywhere", "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\"/>",
         kPreparationLink, 9, 9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TraceCapture trace;
        open(c.resources, c.links);
        int32_t type = 9, axis = 9, orientation = 7;
        EXPECT_EQ(reader_.getJT_SpreadType(type), 1);
        EXPECT_EQ(reader_.getJT_SpreadAxis(axis), 1);
        EXPECT_EQ(reader_.getJT_SpreadOri(orientation), 1);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(axis, c.axis);
        EXPECT_EQ(orientation, 0);
        if (c.warning)
            EXPECT_GT(trace.count(c.warning, L"WARNING"), 0);
    }
}

// Sides of the layout the engine cannot print (back-side printing, "Unknown") refuse the job
// with the value: imposed as some other work they gave two-sided sheets.
TEST_F(ReaderSpread, SidesTheEngineCannotPrintRefuseTheJob) {
    for (const char* sides : {"OneSidedBackFlipX", "OneSidedBackFlipY", "Unknown"}) {
        SCOPED_TRACE(sides);
        TraceCapture trace;
        open(preparation(sides), kPreparationLink);
        int32_t type = 9;
        try {
            reader_.getJT_SpreadType(type);
            ADD_FAILURE() << "the sides were taken";
        } catch (const RIRI::UPException& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Unsupported 'Sides' attribute found: ") + sides);
        }
        EXPECT_EQ(type, 9);
        EXPECT_GT(trace.count(L"Unsupported 'Sides' attribute found", L"WARNING"), 0);
    }
}

TEST_F(ReaderSpread, TheSpreadBoxComesFromTheFirstTraysMedium) {
    struct Case {
        const char* label;
        std::string media, links;
        std::array<double, 4> box; // -1: the caller's box
    };
    const auto medium = [](const char* id, const char* attributes, const char* body = "") {
        return std::string("<Media ID=\"") + id + "\" Class=\"Consumable\" Status=\"Available\" " +
               attributes + ">" + body + "</Media>";
    };
    const auto input = [](const char* id) {
        return std::string("<MediaLink rRef=\"") + id +
               "\" Usage=\"Input\" CombinedProcessIndex=\"0\"/>";
    };
    const std::array<double, 4> kept = {-1, -1, -1, -1};
    const Case cases[] = {
        {"the last medium without location",
         medium("a", "Dimension=\"500 700\"") + medium("b", "Dimension=\"720 1020\""),
         input("a") + input("b"), {0, 0, 720, 1020}},
        {"Media1 does not qualify, Media0 does",
         medium("a", "Dimension=\"500 700\"", "<Location LocationName=\"Media0\"/>") +
             medium("b", "Dimension=\"720 1020\"", "<Location LocationName=\"Media1\"/>"),
         input("a") + input("b"), {0, 0, 500, 700}},
        {"partitioned media: leaves of the first tray that are available",
         "<Media ID=\"p\" Class=\"Consumable\" PartIDKeys=\"SheetName\">"
         "<Media SheetName=\"A\" Status=\"Available\" Brand=\"X\" RunTags=\"Media0 cover\" "
         "Dimension=\"300 400\"/>"
         "<Media SheetName=\"B\" Status=\"Draft\" Dimension=\"900 900\"/>"
         "<Media SheetName=\"C\" Status=\"Available\" Brand=\"Y\" Dimension=\"800 800\"/>"
         "</Media>",
         input("p"), {0, 0, 300, 400}},
        {"no medium keeps the box", "", "", kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.media, c.links);
        std::array<double, 4> box = kept;
        EXPECT_EQ(reader_.getJT_SpreadBox(box[0], box[1], box[2], box[3]), 1);
        EXPECT_EQ(box, c.box);
    }
}
