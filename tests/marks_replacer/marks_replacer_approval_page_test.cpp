// The approval page: a ReportLab acceptance form filled and appended, or the sheet written as
// split files under the remote size limit, each with its own form (fields read by pikepdf).
#include <gtest/gtest.h>

#include <tuple>

#include "base/any_info.h"
#include "marks_replacer/marks_replacer.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

// Each test calls approval() to load a job that names the form, then sheetOf() to give the
// replacer an open sheet, then sets the remaining job fields by hand and calls insertApprovalPage.
// Members are destroyed in reverse order of declaration, so dir_ and info_ outlive mr_, whose
// PDFSheet holds a pointer to info_ and works on files in dir_.
class ApprovalPage : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        form_ = dir_ / "form.pdf";
        forms({"form", form_.string()});
        mr_.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        mr_.m_tempDir = dir_.path().string();
    }
    // Runs xmr_forms.py, whose first argument picks what it does: "form", "sheets" or "fields". A
    // failed run is recorded with EXPECT only, so the caller still goes on with whatever output
    // there was.
    std::string forms(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {
            fptest::python3(),
            (fptest::sourceDir() / "tests/marks_replacer/support/xmr_forms.py").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const fptest::RunResult r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    }
    // The job's ApprovalParams (attributes as JSON body) with the acceptance form.
    void approval(const std::string& attrs) {
        // The attrs text is spliced in directly after the ID value, so it must be empty or begin
        // with a comma.
        doc_ = xmrtest::loadJob(
            dir_.path(),
            R"J({"resources": [{"tag": "ApprovalParams", "attrs": {"ID": "ap")J" + attrs +
                R"J(}, "children": [{"tag": "FileSpec", "attrs": {"ResourceUsage":
                "KVX:AcceptanceForm", "URL": "file://)J" + form_.string() + R"J("}}]}],
                "links": [{"name": "ApprovalParams", "rRef": "ap", "usage": "Input"}]})J",
            mr_);
        // Set by hand because this fixture does not call getParamsFromJDFNode. It is taken from
        // the job just loaded, so a second approval() in one test replaces the limit and policy of
        // the first.
        mr_.m_approvalParams = mr_.m_jdfUtil.getInputResources(mr_.m_node, u"ApprovalParams")[0];
    }
    void sheetOf(int pages, int kbytes) {
        const std::filesystem::path source = dir_ / "pages.pdf";
        forms({"sheets", source.string(), std::to_string(pages), std::to_string(kbytes)});
        const std::string out = (dir_ / "Sheet.pdf").string();
        mr_.m_PDFSheet = std::make_unique<PDFSheet>(FilePath(source.c_str()),
                                                    FilePath(out.c_str()),
                                                    FilePath(dir_.path().c_str()), &info_,
                                                    FilePath(), 0);
        // Kept equal to the sheet's own output path. The tests expect names built on that path,
        // such as Sheet_1.pdf and the KVXOriginalFileName field.
        mr_.m_outputFileText = JDF::WString(out);
    }

    fptest::TempDir dir_;
    std::filesystem::path form_;
    AnyInfo info_;
    MarksReplacer mr_;
    JDF::JDFDoc doc_;
};

} // namespace

TEST_F(ApprovalPage, TheFormIsFilledAndAppended) {
    approval("");
    sheetOf(3, 1);
    mr_.m_sequenceType = u"SendBookletPDF";
    mr_.m_jobID = u"J-66";
    mr_.m_productName = u"Salt & Pepper";
    mr_.m_productFileName = u"file:///jobs/j66.jdf";
    mr_.m_surfaceIDList = u"s1,s2,";
    ASSERT_TRUE(mr_.insertApprovalPage({}));
    // Without a size limit in the job no split file is listed; the form goes into the sheet
    // itself, so three pages become four.
    EXPECT_TRUE(mr_.m_approvalList.empty());
    EXPECT_EQ(mr_.m_PDFSheet->numPages(), 4);
    // The fields are read from the file by another program, so the sheet has to be saved first.
    ASSERT_TRUE(mr_.m_PDFSheet->save(PDFTool::Save::Full));
    const std::string out = (dir_ / "Sheet.pdf").string();
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const std::string fields = forms({"fields", out});
    // Each expected line ends in a newline, so the match covers the end of the value: "s1,s2,"
    // must have lost its trailing comma. PagesOriginal counts from 0 and leaves out the appended
    // form page, which would be 3. In the subject the ampersand becomes %26 while spaces stay.
    for (const std::string& line : std::vector<std::string>{
             "KVXJobURL=file:///jobs/j66.jdf\n",
          "EmailSubject=RemoteProofEmailSubject JobCode = J-66, JobName = Salt %26 Pepper\n",
          "EmailTransfer=true\n", "PagesOriginal=0,1,2\n", "LayoutIdentification=s1,s2\n",
          "KVXOriginalFileName=file://" + out + "\n"})
        EXPECT_NE(fields.find(line), std::string::npos) << line << fields;
}

TEST_F(ApprovalPage, ASheetAboveTheLimitIsSplitTwoPagesAFile) {
    // Three pages of 450 KiB under a limit of 1 MiB: pages 1-2, then page 3.
    approval(R"J(, "KVX:RemoteFileSizeLimit": "1", "KVX:RemoteFileSizePolicy": "Warning")J");
    // Two pages take 900 KiB, which fits in 1024; a third would make 1350, so it opens a second
    // file.
    sheetOf(3, 450);
    mr_.m_sequenceType = u"SendImposedPDF";
    // The surfaces behind the pages, as the surface generation records them.
    const auto surface = [](const char16_t* sheet, const char16_t* side, const char16_t* id) {
        return MarksReplacer::SurfacePageEntry{
            {{u"SignatureName", u"Sig1"}, {u"SheetName", sheet}, {u"Side", side}}, id};
    };
    // The key is the zero-based page index in the sheet, the same numbering that PagesOriginal
    // uses.
    mr_.m_pageSurfaces[0] = surface(u"S1", u"Front", u"s1");
    mr_.m_pageSurfaces[1] = surface(u"S1", u"Back", u"s2");
    mr_.m_pageSurfaces[2] = surface(u"S2", u"Front", u"s3");
    ASSERT_TRUE(mr_.insertApprovalPage({}));
    // ASSERT rather than EXPECT, as the lines below index both entries.
    ASSERT_EQ(mr_.m_approvalList.size(), 2u);
    const std::string first = (dir_ / "Sheet_1.pdf").string();
    const std::string second = (dir_ / "Sheet_2.pdf").string();
    EXPECT_EQ(FilePath(mr_.m_approvalList[0].path.c_str()).narrow(), first);
    EXPECT_EQ(mr_.m_approvalList[0].pages, (std::vector<int>{0, 1}));
    // The indices refer to the whole sheet, not to the split file: the second file's first page is
    // listed as 2.
    EXPECT_EQ(mr_.m_approvalList[1].pages, (std::vector<int>{2}));
    // The page counts include the form added to each file: two sheet pages and the form make 3,
    // one and the form make 2.
    for (const auto& [file, pages, count] :
         {std::tuple{first, "0,1", "3\n"}, std::tuple{second, "2", "2\n"}}) {
        EXPECT_EQ(costest::qpdfCheck(file), "");
        // The limit is checked on the finished file, form included.
        EXPECT_LT(std::filesystem::file_size(file), 1048576u);
        EXPECT_EQ(fptest::runProgram({"qpdf", "--show-npages", file}).out, count);
        EXPECT_NE(forms({"fields", file}).find(std::string("PagesOriginal=") + pages + "\n"),
                  std::string::npos);
    }
    // Each file names the surfaces of its own pages, and which split file it is.
    const std::string firstFields = forms({"fields", first});
    const std::string secondFields = forms({"fields", second});
    // In KVXPartMap a comma separates the pages and a semicolon the keys of one page. Split counts
    // from 1, unlike the page indices.
    for (const auto& [fields, line] : std::vector<std::pair<std::string, std::string>>{
             {firstFields, "LayoutIdentification=s1,s2\n"},
             {firstFields, "KVXPartMap=SignatureName=Sig1;SheetName=S1;Side=Front,"
                           "SignatureName=Sig1;SheetName=S1;Side=Back;Split=1\n"},
             {secondFields, "LayoutIdentification=s3\n"},
             {secondFields, "KVXPartMap=SignatureName=Sig1;SheetName=S2;Side=Front;Split=2\n"}})
        EXPECT_NE(fields.find(line), std::string::npos) << line << fields;
    // Policy Error with a page that alone passes the limit: no split file is left.
    approval(R"J(, "KVX:RemoteFileSizeLimit": "1", "KVX:RemoteFileSizePolicy": "Error")J");
    // The first run left both files behind; they are removed so that the existence check below
    // speaks for the second run alone.
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    sheetOf(2, 1200);
    mr_.m_sequenceType = u"SendImposedPDF";
    EXPECT_FALSE(mr_.insertApprovalPage({}));
    // The list held two entries after the first run, so this also shows that they do not survive
    // into a failed one.
    EXPECT_TRUE(mr_.m_approvalList.empty());
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST_F(ApprovalPage, AMissingFormFailsWithoutFiles) {
    // form_ has to change before approval(), which builds the form's URL from it.
    form_ = dir_ / "missing.pdf";
    approval("");
    sheetOf(1, 1);
    mr_.m_sequenceType = u"SendImposedPDF";
    EXPECT_FALSE(mr_.insertApprovalPage({}));
    // The failure leaves the sheet with its single page; nothing was appended.
    EXPECT_EQ(mr_.m_PDFSheet->numPages(), 1);
}

TEST_F(ApprovalPage, AFormOpenInTheHostIsFilledFromItsFileAndItsDocumentStaysAsItWas) {
    // The user has the form open; the run fills the form's fields before it appends its page.
    costest::TestDoc user(form_);
    const std::filesystem::path before = dir_ / "user-before.pdf";
    // The baseline is saved before the run, and both copies go through the same script, so any
    // difference in fields comes from the run.
    user.save(before);
    const std::string beforeFields = forms({"fields", before.string()});
    approval("");
    sheetOf(2, 1);
    mr_.m_sequenceType = u"SendBookletPDF";
    mr_.m_jobID = u"J-67";
    ASSERT_TRUE(mr_.insertApprovalPage({}));
    ASSERT_TRUE(mr_.m_PDFSheet->save(PDFTool::Save::Full));
    // Read before the next save, which could itself change the flag. A clear flag means the run
    // did not mark the open document as modified.
    EXPECT_EQ(PDDocGetFlags(user.pd()) & PDDocNeedsSave, 0);
    const std::filesystem::path after = dir_ / "user-after.pdf";
    user.save(after);
    EXPECT_EQ(forms({"fields", after.string()}), beforeFields) << "the user's form was filled";
    const std::string out = (dir_ / "Sheet.pdf").string();
    EXPECT_EQ(costest::qpdfCheck(out), "");
    // The values did reach the output, so the unchanged user document is not simply the result of
    // a form left unfilled.
    EXPECT_NE(forms({"fields", out}).find("PagesOriginal=0,1\n"), std::string::npos);
}
