// An order system's ticket opened in the job frame and saved from it: saved as it was opened,
// by Save and by Save As, it is the order system's file byte for byte (cmp); saved after an edit
// of the signature's margin or of the layout, its NumberUp is still the order system's two-up
// (xmllint --xpath) and it reopens with the edit.
#include "impose_editor/job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "impose_editor/impo_alert.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "impose_editor/windows/job_frames.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

namespace fs = std::filesystem;

std::string xpath(const fs::path& file, const std::string& expression) {
    std::string out = fptest::runProgram({"xmllint", "--xpath", expression, file.string()}).out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

bool same(const fs::path& a, const fs::path& b) {
    return fptest::runProgram({"cmp", a.string(), b.string()}).exitCode == 0;
}

class OrderTicketFrame : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        const fs::path pdf = dir_.path() / "Pages.pdf";
        ASSERT_TRUE(impotest::makeEightPages(pdf));
        // Two-up perfect-bound work on a 1300 x 950 pt sheet, the values on the signature's
        // partition, the NumberUp on the sheet's, an audit of the order desk's.
        ticket_ = dir_.path() / "Order.jdf";
        fptest::writeFile(
            ticket_,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"n0\" Version=\"1.4\" "
            "Status=\"Ready\" JobID=\"H1\" Type=\"Combined\" "
            "Types=\"LayoutPreparation Imposition\">\n"
            "  <AuditPool><Created ID=\"a1\" AgentName=\"OrderDesk\" "
            "TimeStamp=\"2026-12-01T10:00:00+01:00\"/></AuditPool>\n"
            "  <ResourcePool>\n"
            "    <LayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
            "PartIDKeys=\"SignatureName SheetName\"><LayoutPreparationParams "
            "SignatureName=\"Sig001\" PageDistributionScheme=\"Perfect\" "
            "Sides=\"TwoSidedFlipY\"><ImageShift ShiftFront=\"40 30\" PositionX=\"None\" "
            "PositionY=\"None\"/><LayoutPreparationParams SheetName=\"S1\" NumberUp=\"2 1\"/>"
            "</LayoutPreparationParams></LayoutPreparationParams>\n"
            "    <Media ID=\"r2\" Class=\"Consumable\" Status=\"Available\" "
            "Dimension=\"1300 950\"/>\n"
            "    <RunList ID=\"r3\" Class=\"Parameter\" Status=\"Available\" Pages=\"0~7\" "
            "NPage=\"8\"><LayoutElement><FileSpec URL=\"file://" +
                pdf.string() +
                "\" MimeType=\"application/pdf\"/></LayoutElement></RunList>\n"
                "  </ResourcePool>\n"
                "  <ResourceLinkPool><LayoutPreparationParamsLink rRef=\"r1\" "
                "Usage=\"Input\"><Part SignatureName=\"Sig001\" SheetName=\"S1\"/>"
                "</LayoutPreparationParamsLink><MediaLink rRef=\"r2\" Usage=\"Input\"/>"
                "<RunListLink rRef=\"r3\" Usage=\"Input\" ProcessUsage=\"Document\"/>"
                "</ResourceLinkPool>\n"
                "</JDF>\n");
        fs::copy_file(ticket_, dir_.path() / "Given.jdf");
    }
    void TearDown() override {
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        Job::SetSavePathPrompt({});
        fptest::pumpWindows();
    }

    Job* openFrame() {
        return impotest::openJobFrame(
            new JobResStd({OSPath(ticket_.wstring()), 1, JobResStd::kJobTicket}), L"Order");
    }
    static void closeFrame(Job* job) { impotest::closeJobFrame(job); }

    impotest::EditorFolders dir_;
    fs::path ticket_;
    std::vector<std::wstring> alerts_;
};

} // namespace

TEST_F(OrderTicketFrame, SavedAsOpenedItIsTheOrderSystemsFileAndEditedItKeepsItsNumberUp) {
    const fs::path given = dir_.path() / "Given.jdf";
    Job* job = openFrame();
    ASSERT_EQ(job->GetJobRes()->impoData.PrintLayout.signatureMargin[0], 40);
    ASSERT_TRUE(job->Save(false));
    EXPECT_TRUE(same(ticket_, given)) << "Save of the job as opened";
    const fs::path copy = dir_.path() / "Copy.jdf";
    Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
        path = copy.wstring();
        return true;
    });
    ASSERT_TRUE(job->Save(true));
    EXPECT_TRUE(same(copy, given)) << "Save As of the job as opened";
    EXPECT_TRUE(same(ticket_, given));
    // An edit of the margin, as the parameter tab makes it.
    job->GetJobRes()->impoData.PrintLayout.signatureMargin[0] = 70;
    job->BroadcastParamsModified();
    ASSERT_TRUE(job->Save(false));
    EXPECT_FALSE(same(copy, given)) << "the edit was not written";
    EXPECT_EQ(xpath(copy, "string(//*[local-name()='LayoutPreparationParams'][@SheetName='S1']/"
                          "@NumberUp)"),
              "2 1");
    EXPECT_EQ(xpath(copy, "count(//*[local-name()='FoldingSchema'])"), "0");
    EXPECT_EQ(xpath(copy, "string(//*[local-name()='ImageShift']/@ShiftFront)"), "70 30");
    // An edit of the layout (the gutter between stepped documents) writes the editor's layout
    // whole: NumberUp still the sheet's two pages across, the editor's grid apart, its centred
    // pages in a fit policy JDF readers know. It was "1 1" and "Tile".
    job->GetJobRes()->impoData.PrintLayout.stepDocsGutter[0] = 12;
    job->BroadcastParamsModified();
    ASSERT_TRUE(job->Save(false));
    EXPECT_EQ(xpath(copy, "string(//*[local-name()='LayoutPreparationParams'][@SheetName='S1']/"
                          "@NumberUp)"),
              "2 1");
    EXPECT_EQ(xpath(copy, "count(//*[local-name()='LayoutPreparationParams']/@NumberUp)"), "1");
    EXPECT_EQ(xpath(copy, "string(//*[local-name()='LayoutPreparationParams']/@*[local-name()="
                          "'SignatureGrid'])"),
              "1 1");
    EXPECT_EQ(xpath(copy, "string(//*[local-name()='FitPolicy']/@SizePolicy)"), "ClipToMaxPage");
    EXPECT_TRUE(alerts_.empty());
    closeFrame(job);
    JobResStd again({OSPath(copy.wstring()), 1, JobResStd::kJobTicket});
    const ImpoLayoutParams& L = again.impoData.PrintLayout;
    EXPECT_EQ(L.signatureMargin[0], 70);
    EXPECT_EQ(L.stepDocsGutter[0], 12);
    EXPECT_EQ(L.numberUpX, 1);
    EXPECT_EQ(L.FoldingSchema.numberUpX, 2);
    ASSERT_FALSE(L.vMasterPages.empty());
    EXPECT_EQ(L.vMasterPages.front().pagePositionMode, 5);
}
