// The engine's data sets: what invalidate, setDefault and validate do to their records, the
// job-ticket read of DataParser::get from a ticket written here (checked with xmllint) and the
// trace set-up of the engine base.
#include "imposition/impo_engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "infra/dbg_client.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// A job of two content documents (b.pdf in two ranges), sheets 1 to 3 and 6 to the end as
// the print range, two copies and a job name.
std::string contentTicket(const fs::path& dir) {
    // Each leaf is one Run partition of the document list. The attributes are pasted in as given,
    // so b.pdf can carry Pages while a.pdf goes without, and the URL is built from dir so that it
    // points at the test's own files.
    auto leaf = [&](const char* run, const std::string& attributes, const char* file) {
        return std::string("<RunList Run=\"") + run + "\" Status=\"Available\" " + attributes +
               "><LayoutElement><FileSpec URL=\"file://" + (dir / file).string() +
               "\"/></LayoutElement></RunList>";
    };
    // Ranges are 0-based "first ~ last" pairs in which -1 stands for the end: Pages "0 ~ 1 4 ~ -1"
    // means pages 1 to 2 and 5 to the end. The reading test below compares against these exact
    // values, so both must change together.
    return ticket("<ResourcePool><RunList ID=\"d\" Class=\"Parameter\" PartIDKeys=\"Run\" "
                  "KVX:SheetsPN=\"0 ~ 2 5 ~ -1\">" +
                      leaf("1", "", "a.pdf") + leaf("2", "Pages=\"0 ~ 1 4 ~ -1\"", "b.pdf") +
                      "</RunList></ResourcePool><ResourceLinkPool><RunListLink rRef=\"d\" "
                      "Usage=\"Input\" ProcessUsage=\"Document\"/></ResourceLinkPool>",
                  "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" "
                  "DescriptiveName=\"Brochure\"");
}

} // namespace

TEST(RiriDataSets, InvalidateAndDefaultsOfTheJobTicketData) {
    {
        // The generic reset alone leaves every count and the print range unset.
        RIRI::DataIn base;
        base.invalidate();
        const JobDataRec& b = base.jobData();
        EXPECT_EQ(b.documentCount, -1);
        EXPECT_EQ(b.copies, -1);
        EXPECT_EQ(b.printRangeMode, -1);
        EXPECT_EQ(b.printRangeSurfaces, -1);
    }
    // The imposition parameters' reset ends in their defaults, the job data's among them.
    RIRI::ImpoDataIn in;
    // Having defaults filled in does not make the set valid: get reports false here although the
    // print range mode is already 0.
    EXPECT_FALSE(in.get());
    // This reference is held through setDefault, validate and invalidate, so they have to change
    // the record in place; a record moved elsewhere would leave the checks below reading a dead
    // one.
    JobDataRec& r = in.jobData();
    EXPECT_EQ(r.documentCount, -1);
    EXPECT_EQ(r.copies, -1);
    EXPECT_EQ(r.printRangeMode, 0);
    EXPECT_EQ(r.printRangeSurfaces, 2);
    r.pagePlacement = L"0 ~ 3";
    r.vDocuments.resize(2);
    r.documentCount = 2;
    r.tiffContent = 1;
    r.jobTicketPath = OSPath(L"/jobs/a.jdf");
    r.vPrintRanges = {{1, 2}};
    r.jobName = L"Job";
    // The fields filled above fall into two groups: setDefault clears the print ranges and the job
    // name, but keeps the documents, their count, the TIFF flag and the ticket path, which
    // invalidate clears further down.
    in.setDefault();
    // Defaults keep what was read from documents.
    EXPECT_EQ(r.printRangeMode, 0);
    EXPECT_EQ(r.printRangeSurfaces, 2);
    EXPECT_TRUE(r.vPrintRanges.empty());
    EXPECT_TRUE(r.jobName.empty());
    EXPECT_EQ(r.vDocuments.size(), 2u);
    EXPECT_EQ(r.documentCount, 2);
    EXPECT_EQ(r.tiffContent, 1);
    EXPECT_EQ(r.jobTicketPath.getPath(), L"/jobs/a.jdf");
    EXPECT_TRUE(in.validate());
    in.invalidate();
    EXPECT_FALSE(in.get());
    EXPECT_TRUE(r.vDocuments.empty());
    EXPECT_EQ(r.documentCount, -1);
    EXPECT_EQ(r.tiffContent, 0);
    EXPECT_TRUE(r.jobTicketPath.getPath().empty());
    EXPECT_EQ(r.pagePlacement, L"0 ~ 3"); // invalidate leaves the page placement
}

// Segment starts may repeat but not fall: 1, 5, 5, 9 passes, while 1, 9, 5 fails because 5 comes
// after 9. Having no segments and no pages is still valid and merely warns.
TEST(RiriDataSets, JobContentSegmentsMustNotGoBack) {
    TraceCapture trace;
    struct Case {
        std::vector<int32_t> starts;
        int pages;
        bool valid;
    } cases[] = {{{1, 5, 5, 9}, 4, true}, {{1, 9, 5}, 4, false}, {{}, 0, true}};
    for (const Case& c : cases) {
        RIRI::ImpoJobDataIn content;
        EXPECT_FALSE(content.get());
        EXPECT_EQ(content.pages().state, -1);
        content.setDefault();
        // The state goes from -1 to 1 with setDefault, before any page is there; whether the
        // content may be used is decided by validate, whose answer get then repeats.
        EXPECT_EQ(content.pages().state, 1);
        content.pages().vSegmentStarts = c.starts;
        content.pages().vPages.resize(static_cast<std::size_t>(c.pages));
        EXPECT_EQ(content.validate(), c.valid);
        EXPECT_EQ(content.get(), c.valid);
    }
    // The capture spans all three cases, so a count of one also shows that the other two did not
    // give this warning.
    EXPECT_EQ(trace.count(L"Found invalid Job Segmentation!", L"WARNING"), 1);
    EXPECT_EQ(trace.count(L"No pages to impose!", L"WARNING"), 1);
}

// Validity is remembered rather than worked out anew: once validate has succeeded it stays true
// until invalidate, even if the signatures are gone by then.
TEST(RiriDataSets, AResultIsValidWithASignatureOrAPrintLayoutSheet) {
    RIRI::ImpoDataOut out;
    EXPECT_FALSE(out.validate());
    out.result().PrintLayout.vSignatures.resize(1);
    EXPECT_TRUE(out.validate());
    // Losing its sheets without invalidate leaves it valid; invalidate empties it.
    out.result().PrintLayout.vSignatures.clear();
    EXPECT_TRUE(out.validate());
    out.result().vFiles.resize(2);
    // The count is a field of its own beside the vector, so invalidate has to reset both or they
    // would disagree.
    out.result().numFiles = 2;
    out.result().PrintLayout.Sig.vSheets.resize(1);
    out.invalidate();
    EXPECT_FALSE(out.get());
    EXPECT_TRUE(out.result().vFiles.empty());
    EXPECT_EQ(out.result().numFiles, 0);
    EXPECT_TRUE(out.result().PrintLayout.Sig.vSheets.empty());
    // Unlike a successful validate, setDefault does not turn an emptied result into a valid one.
    out.setDefault();
    EXPECT_FALSE(out.get());
}

TEST(RiriDataSets, TheEngineKnowsItsInputAndItsMethods) {
    RIRI::ZovuZarovo engine(false, 0, L"", OSPath(L"/jobs"));
    // The methods object points back at its engine, so this must be the address of this very
    // object.
    EXPECT_EQ(engine.methods().engine, &engine);
    EXPECT_EQ(engine.methods().value, 0);
    EXPECT_EQ(engine.methods().output().sheetNumber, 1);
    EXPECT_EQ(engine.input().path.getPath(), L"/jobs");
    EXPECT_FALSE(engine.input().parameters.get());
    EXPECT_FALSE(engine.input().content.get());
    EXPECT_TRUE(engine.input().content.parser().switches[1]);
    EXPECT_EQ(engine.methods().output().writer().shortValue, 1);
}

TEST(RiriDataParser, TheJobTicketDataOfAnOpenTicket) {
    fptest::TempDir dir;
    for (const char* name : {"a.pdf", "b.pdf"})
        fptest::writeFile(dir / name, "%PDF-1.4\n");
    const fs::path file = writeTicket(dir.path(), "job.jdf", contentTicket(dir.path()));
    // The ticket is checked as XML first, so that a failure further down is not mistaken for a
    // fault in the text built above.
    ASSERT_EQ(xmllintProblems(file), "");
    KvPDF_Reader reader;
    ASSERT_EQ(reader.openJT(OSPath(file.wstring()), WString()), 1);
    RIRI::DataParser parser;
    JobDataRec r;
    TraceCapture trace;
    DBG::DBG_Client2::instance().setLevelMask(DBG::DBG_Client2::instance().getLevel() |
                                              DBG::LEVEL_TEST);
    EXPECT_EQ(parser.get(reader, r, RIRI::DataParser::Documents::Read), 0);
    // One entry is made per page range, not per file: a.pdf gives one and b.pdf two, pages 1 to 2
    // and 5 to the end. The open end -1 is kept as it is while the other numbers go up by one.
    ASSERT_EQ(r.vDocuments.size(), 3u);
    EXPECT_EQ(r.documentCount, 3);
    EXPECT_EQ(fs::path(r.vDocuments[0].localPathText).filename(), "a.pdf");
    EXPECT_EQ(r.vDocuments[1].pageRanges, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
    EXPECT_EQ(r.vDocuments[2].pageRanges, (std::vector<std::pair<int32_t, int32_t>>{{5, -1}}));
    // The page placement keeps the ticket's own 0-based text, unlike the ranges of the documents.
    EXPECT_EQ(r.pagePlacement, L"0 ~ 1 4 ~ -1");
    EXPECT_EQ(r.tiffContent, 0);
    EXPECT_EQ(r.printRangeMode, 0);
    // The ticket's 0-based sheets, counted from 1 as the engine counts them.
    EXPECT_EQ(r.vPrintRanges, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {6, -1}}));
    EXPECT_GT(trace.count(L"FileSpec = >file://"), 0);

    // Read again without the documents: the ranges are appended, the documents kept.
    r.vDocuments[0].localPathText.clear();
    // The path emptied above must be filled in again although the document entries are kept. With
    // two ranges from each read there are now four, so a caller that wants only the latest must
    // clear the list first.
    EXPECT_EQ(parser.get(reader, r, RIRI::DataParser::Documents::Kept), 0);
    EXPECT_EQ(r.vDocuments.size(), 3u);
    EXPECT_FALSE(r.vDocuments[0].localPathText.empty());
    EXPECT_EQ(r.vPrintRanges.size(), 4u);
    EXPECT_GT(trace.count(L"-> "), 0);
}

TEST(RiriBaseEngine, TheApplicationNameOfTheTrace) {
    DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
    // The trace client is shared by the whole process, so its level mask is saved here and put
    // back before the last check.
    const std::uint32_t before = client.getLevel();
    struct Case {
        const wchar_t* given;
        const char* traced;
    } cases[] = {{L"NATIVE", "RIRI"}, {L"native", "native"}, {L"Imposer", "Imposer"}};
    // The name is compared with regard to case: "NATIVE" is traced as "RIRI", but "native" passes
    // through unchanged.
    for (const Case& c : cases) {
        RIRI::BaseEngine engine(true, static_cast<int32_t>(DBG::LEVEL_ERROR), c.given);
        EXPECT_EQ(engine.debugLevel(), static_cast<int32_t>(DBG::LEVEL_ERROR));
        EXPECT_NE(client.getLevel() & DBG::LEVEL_ERROR, 0u);
        EXPECT_EQ(client.applicationName(), c.traced);
    }
    // Without enable nothing changes.
    client.setLevelMask(before);
    RIRI::BaseEngine quiet(false, 0, L"Other");
    // "Imposer" is left over from the last case of the loop, so that case has to stay last.
    EXPECT_EQ(client.applicationName(), "Imposer");
    EXPECT_EQ(client.getLevel(), before);
}
