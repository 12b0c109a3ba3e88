// Job information read from a ticket: job name, copies from three sources, the job comment
// and the settings of the job-information line in the current and the older form, and the
// cover assignment of the trays. Tickets are written here and checked with xmllint.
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

// Unlike a ticket with one fixed resource, these tests choose both the resources and the links to
// them, so a test can leave a resource unlinked or combine several sources in one ticket.
class ReaderJobInfo : public testing::Test {
protected:
    // Resources and links go into separate pools of the same ticket. The root attributes have a
    // default, which is replaced just where a test needs a JobID.
    void open(const std::string& resources, const std::string& links,
              const std::string& rootAttributes = "Type=\"Combined\"") {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "ji" + std::to_string(count_++) + ".jdf",
            ticket("<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" + links +
                       "</ResourceLinkPool>",
                   rootAttributes));
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    // Builds the resource alone and adds no link to it. A caller that wants it used as an input
    // must also pass link() with the same name and ID to open().
    static std::string linked(const std::string& name, const std::string& id,
                              const std::string& attributes, const std::string& body = "") {
        return "<" + name + " ID=\"" + id + "\" Class=\"Parameter\" " + attributes + ">" + body +
               "</" + name + ">";
    }
    // The link element's name is the resource's name with Link appended, so Component with ID m
    // gives a ComponentLink whose rRef is m.
    static std::string link(const std::string& name, const std::string& id) {
        return "<" + name + "Link rRef=\"" + id + "\" Usage=\"Input\"/>";
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

} // namespace

TEST_F(ReaderJobInfo, JobNameAndCopies) {
    // Lives through the whole test, because the message of the ProofingParams case is looked up
    // after the loop, when further tickets have been read.
    TraceCapture trace;
    // The first CustomerInfo counts, even without a name.
    open("<CustomerInfo ID=\"c1\" Class=\"Parameter\"/>"
         "<CustomerInfo ID=\"c2\" Class=\"Parameter\" CustomerJobName=\"Later\"/>",
         "");
    EXPECT_EQ(reader_.getJT_JobName(), WString());
    // The link list is empty, so the job name must be found without a link to the CustomerInfo.
    // The escaped ampersand comes back as a plain one.
    open("<CustomerInfo ID=\"c1\" Class=\"Parameter\" CustomerJobName=\"Flyer &amp; Co\"/>", "");
    EXPECT_EQ(reader_.getJT_JobName(), WString("Flyer & Co"));

    struct Case {
        const char* label;
        std::string resources, links;
        uint32_t expected;
    };
    const std::string component = "<Component ID=\"m\" Class=\"Quantity\" Amount=\"3.7\"/>";
    const std::string interpreting = linked("InterpretingParams", "i", "KVX:Copies=\"2\"");
    const std::string proofing = linked("ProofingParams", "p", "KVX:Copies=\"5\"");
    // Each later source overrides the earlier ones: Component alone gives 3 from 3.7,
    // InterpretingParams makes it 2 and ProofingParams 5. Unusable counts leave the caller's 99.
    // The huge one is 4294967296, one above the largest uint32_t; wrapped around it would be 0, so
    // 99 shows that it was rejected and not cut.
    const Case cases[] = {
        {"no source keeps the caller's value", "", "", 99},
        {"the Component's Amount, truncated", component, link("Component", "m"), 3},
        {"then InterpretingParams", component + interpreting,
         link("Component", "m") + link("InterpretingParams", "i"), 2},
        {"then ProofingParams", component + interpreting + proofing,
         link("Component", "m") + link("InterpretingParams", "i") + link("ProofingParams", "p"),
         5},
        {"negative counts are absent",
         "<Component ID=\"m\" Class=\"Quantity\" Amount=\"-4\"/>" +
             linked("InterpretingParams", "i", "KVX:Copies=\"-2\""),
         link("Component", "m") + link("InterpretingParams", "i"), 99},
        {"infinite and huge counts are absent",
         "<Component ID=\"m\" Class=\"Quantity\" Amount=\"INF\"/>" +
             linked("InterpretingParams", "i", "KVX:Copies=\"4294967296\""),
         link("Component", "m") + link("InterpretingParams", "i"), 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.resources, c.links);
        uint32_t copies = 99;
        // The return value is 1 even when no source was found, so copies alone tells the caller
        // whether there was a count.
        EXPECT_EQ(reader_.getJT_NumCopies(copies), 1);
        EXPECT_EQ(copies, c.expected);
    }
    EXPECT_TRUE(trace.count(L"iNumCopy from ProofingParams/@KVX:Copies: 5", L"INFO") > 0);
    // A count that is no integer is the layer's conversion error.
    open(linked("InterpretingParams", "i", "KVX:Copies=\"2.5\""), link("InterpretingParams", "i"));
    uint32_t copies = 1;
    // A fraction in KVX:Copies throws, whereas the Component's Amount of 3.7 above is cut to 3:
    // the two sources are converted by different rules.
    EXPECT_THROW(reader_.getJT_NumCopies(copies), JDF::IllegalArgumentException);
    open(linked("InterpretingParams", "i", "KVX:Copies=\"two\""), link("InterpretingParams", "i"));
    EXPECT_THROW(reader_.getJT_NumCopies(copies), JDF::IllegalArgumentException);
}

TEST_F(ReaderJobInfo, TheJobCommentAndTheInformationLine) {
    // Current form: the "JobField" mark parameters; the older JobField is not read.
    open(linked("LayoutPreparationParams", "lp", "",
                "<KVX:MarkParams KVX:Type=\"ColorControlStrip\"/>"
                "<KVX:MarkParams KVX:Type=\"JobField\" KVX:UserText=\"Proof 2\" "
                "KVX:CMMInfo=\"true\"/>"
                "<JobField ShowList=\"JobName\" UserText=\"old\"/>"),
         link("LayoutPreparationParams", "lp"));
    ImpoInfoLineRec line;
    // The ticket does not mention this flag. It is preset to true so that the expected false
    // proves that the reader clears it.
    line.showProoferProfile = true;
    EXPECT_EQ(reader_.getJT_JobComment(line), WString("Proof 2"));
    EXPECT_EQ(line.commentText, L"Proof 2");
    EXPECT_TRUE(line.showUserText);
    EXPECT_TRUE(line.showCMMInfo);
    EXPECT_FALSE(line.showProoferProfile);
    // The older JobField lists JobName, so true here would mean that it had been read beside the
    // current form.
    EXPECT_FALSE(line.showJobName);
    // Mark parameters of another type only: nothing but the proofer flag changes.
    open(linked("LayoutPreparationParams", "lp", "",
                "<KVX:MarkParams KVX:Type=\"ColorControlStrip\"/>"
                "<JobField ShowList=\"JobName\" UserText=\"old\"/>"),
         link("LayoutPreparationParams", "lp"));
    line = ImpoInfoLineRec();
    line.showProoferProfile = true;
    EXPECT_EQ(reader_.getJT_JobComment(line), WString());
    // MarkParams of another type are enough to shut out the older JobField. Its JobName and its
    // text stay unused, though no current job field stands in for them.
    EXPECT_FALSE(line.showProoferProfile);
    EXPECT_FALSE(line.showJobName);
    // Older form: the ShowList switches its items, the rest comes from the job.
    open(linked("LayoutPreparationParams", "lp", "",
                "<JobField ShowList=\"JobName KVX:JobNumber Unknown KVX:CMMInfo "
                "ScreeningFamily FriendlyName\" UserText=\"Old comment\"/>") +
             linked("ColorSpaceConversionParams", "cs", "",
                    "<FileSpec URL=\"file:///profiles/ISOcoated_v2.icc\"/>") +
             linked("ProofingParams", "pp", "ProofRenderingIntent=\"Perceptual\"",
                    "<FileSpec ResourceUsage=\"Other\" URL=\"file:///x/other.icc\"/>"
                    "<FileSpec ResourceUsage=\"ProoferProfile\" URL=\"file:///p/Epson.icc\"/>") +
             linked("ScreeningParams", "sp", "",
                    "<ScreenSelector/><ScreenSelector ScreeningFamily=\"AM 150\"/>"
                    "<ScreenSelector ScreeningFamily=\"FM\"/>") +
             "<Device ID=\"dv\" Class=\"Implementation\" FriendlyName=\"Press 4\"/>",
         link("LayoutPreparationParams", "lp") + link("ColorSpaceConversionParams", "cs") +
             link("ProofingParams", "pp") + link("ScreeningParams", "sp") + link("Device", "dv"),
         "Type=\"Combined\" JobID=\"J-67\"");
    line = ImpoInfoLineRec();
    // Preset to true because ShowList does not name the resolution: the older form must switch off
    // what the list leaves out, not just switch on what it names.
    line.showResolution = true;
    EXPECT_EQ(reader_.getJT_JobComment(line), WString("Old comment"));
    // ShowList items are accepted with and without the KVX prefix, and the item Unknown is passed
    // over without an error.
    EXPECT_TRUE(line.showJobName && line.showJobNumber && line.showCMMInfo &&
                line.showScreeningFamily && line.showFriendlyName);
    EXPECT_FALSE(line.showResolution || line.showUserText || line.showSheetName);
    EXPECT_TRUE(line.showProoferProfile);
    EXPECT_EQ(line.itemSeparator, L" * ");
    EXPECT_EQ(line.jobNumberText, L"J-67");
    // The parts are joined with the item separator. Of each profile URL just the file name is
    // kept, and the proofer profile is the FileSpec whose ResourceUsage says so, although another
    // FileSpec stands before it.
    EXPECT_EQ(line.profileText, L"Press Profile = ISOcoated_v2.icc * Proofer Profile = Epson.icc"
                                L" * Proof Rendering Intent = Perceptual");
    // The first ScreenSelector has no family and is skipped; the second supplies AM 150 and the
    // third no longer counts.
    EXPECT_EQ(line.screeningFamilyText, L"AM 150");
    EXPECT_EQ(line.deviceName, L"Press 4");
    // A family already in the record stays.
    line.screeningFamilyText = L"kept";
    // Reads the same ticket into the same record. The ticket still offers AM 150, so the kept text
    // shows that the family is filled in just when the record has none.
    reader_.getJT_JobComment(line);
    EXPECT_EQ(line.screeningFamilyText, L"kept");
    // A JobField without ShowList changes nothing, even with its UserText.
    open(linked("LayoutPreparationParams", "lp", "", "<JobField UserText=\"x\"/>"),
         link("LayoutPreparationParams", "lp"));
    line = ImpoInfoLineRec();
    line.showResolution = true;
    EXPECT_EQ(reader_.getJT_JobComment(line), WString());
    // Contrast with the ShowList case above, where the same preset was cleared. The empty
    // separator confirms that the record was not filled at all.
    EXPECT_TRUE(line.showResolution);
    EXPECT_TRUE(line.itemSeparator.empty());
    // "KVX:CMMInfo" that is no boolean: the layer's error.
    open(linked("LayoutPreparationParams", "lp", "",
                "<KVX:MarkParams KVX:Type=\"JobField\" KVX:CMMInfo=\"yes\"/>"),
         link("LayoutPreparationParams", "lp"));
    EXPECT_THROW(reader_.getJT_JobComment(line), JDF::IllegalArgumentException);
}

TEST_F(ReaderJobInfo, CoverTraysAndTheValuesKeptAsSet) {
    struct Case {
        const char* label;
        std::string leaves;
        int32_t expected;
    };
    // Builds one partition of the DigitalPrintingParams with its tray. The extra text lands among
    // the attributes, which is how the cases add SheetIndex and RunTags.
    const auto leaf = [](const char* sheet, const char* tray, const char* extra = "") {
        return std::string("<DigitalPrintingParams SheetName=\"") + sheet + "\" " + extra +
               "><Media><Location LocationName=\"" + tray + "\"/></Media>" +
               "</DigitalPrintingParams>";
    };
    // In the expected value the first sheet, index 0, from Media1 counts 1 and the last, index -1,
    // adds 2, so "0 ~ -1" gives 3. When Media2 also claims the last sheet the 2 is dropped and 1
    // remains. Leaves with RunTags are left out, and if no other leaf remains the caller's 77
    // stays. A leaf without a tray does take part and resets the value to 0.
    const Case cases[] = {
        {"first and last from Media1", leaf("A", "Media1", "SheetIndex=\"0 ~ -1\""), 3},
        {"the last also from another tray",
         leaf("A", "Media1", "SheetIndex=\"0 ~ -1\"") + leaf("B", "Media2", "SheetIndex=\"-1\""),
         1},
        {"a leaf with RunTags contributes nothing",
         leaf("A", "Media1", "SheetIndex=\"0\"") +
             leaf("B", "Media2", "SheetIndex=\"0\" RunTags=\"cover\""),
         1},
        {"only RunTags leaves keep the caller's value",
         leaf("A", "Media1", "SheetIndex=\"0\" RunTags=\"cover\""), 77},
        {"a leaf without tray rewrites the value", "<DigitalPrintingParams SheetName=\"A\"/>", 0},
        // An order system names the tray once, on the resource; every sheet's leaf takes it.
        {"the tray of the enclosing partition",
         "<Media><Location LocationName=\"Media1\"/></Media>"
         "<DigitalPrintingParams SheetName=\"A\" SheetIndex=\"0 ~ -1\"/>",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // PartIDKeys names SheetName as the partition key, and the leaves that the cases build
        // carry that attribute.
        open(linked("DigitalPrintingParams", "dp", "PartIDKeys=\"SheetName\"", c.leaves),
             link("DigitalPrintingParams", "dp"));
        int32_t mode = 77;
        EXPECT_EQ(reader_.getJT_MAssignCover(mode), 1);
        EXPECT_EQ(mode, c.expected);
    }
    // The ticket of the last case is still open. These four getters report success and leave their
    // arguments alone, so the sums below must still be 4 + 5 + 6 = 15 and 10 + 20 = 30.
    int32_t cover = 4, insert = 5, trimMode = 6;
    double w = 10, h = 20;
    EXPECT_EQ(reader_.getJT_MAssignCoverMedium(cover), 1);
    EXPECT_EQ(reader_.getJT_MAssignInsert(insert), 1);
    EXPECT_EQ(reader_.getJT_PDFTrimSize(w, h), 1);
    EXPECT_EQ(reader_.getJT_PDFTrimSizeMode(trimMode), 1);
    EXPECT_EQ(cover + insert + trimMode, 15);
    EXPECT_EQ(w + h, 30);
}
