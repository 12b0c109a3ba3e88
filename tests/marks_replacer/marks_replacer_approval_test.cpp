// 3D previews embedded into the sheet (listed by pdfdetach) and the approval size check.
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using JDF::WString;

namespace {

struct AuditLog {
    std::vector<std::pair<std::string, int>> messages;
};

// The data pointer must be the AuditLog that SetUp stores in m_auditData, since the cast is
// unchecked. Only the message id and type are kept, as these are what the tests compare.
void recordApprovalAudit(const char*, int, std::int64_t, const WString& id, int type,
                         const std::vector<WString>&, void* data) {
    static_cast<AuditLog*>(data)->messages.emplace_back(id.getUTF8(), type);
}

// load() reads a job into mr_, takes the parameters from it and gives mr_ a new one-page sheet, so
// a test can call it once per case. Audit messages reach log_ through the callback; log_ is
// declared before mr_ and therefore outlives the pointer to it.
class Approval : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        mr_.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        mr_.m_auditCB = recordApprovalAudit;
        mr_.m_auditData = &log_;
    }
    void load(const std::string& json) {
        doc_ = xmrtest::loadJob(dir_.path(), json, mr_);
        // Comes after loadJob, which gives mr_ the job that the parameters are read from.
        mr_.getParamsFromJDFNode();
        mr_.m_PDFSheet = std::make_unique<PDFSheet>(
            FilePath(xmrtest::writePages(dir_ / "sheet.pdf", 1).c_str()),
            FilePath((dir_ / "out.pdf").c_str()), FilePath(dir_.path().c_str()), &info_,
            FilePath(), 0);
    }
    // Three partitions: A1 and A2 share previewA, A2 alone has previewB, and A3 has no preview.
    // The URLs go into the JSON unescaped, so they must not contain quotes or backslashes.
    std::string assemblyJob(const std::string& previewA, const std::string& previewB) {
        return R"({"resources": [{"tag": "Assembly", "attrs": {"ID": "as", "PartIDKeys": "AssemblyIDs"},
            "children": [
              {"tag": "Assembly", "attrs": {"AssemblyIDs": "A1 A2"}, "children": [
                {"tag": "Preview", "attrs": {"URL": ")" + previewA + R"("}}]},
              {"tag": "Assembly", "attrs": {"AssemblyIDs": "A2"}, "children": [
                {"tag": "Preview", "attrs": {"URL": ")" + previewB + R"("}}]},
              {"tag": "Assembly", "attrs": {"AssemblyIDs": "A3"}}]}],
            "links": [{"name": "Assembly", "rRef": "as", "usage": "Input"}]})";
    }

    fptest::TempDir dir_;
    AnyInfo info_;
    AuditLog log_;
    MarksReplacer mr_;
    JDF::JDFDoc doc_;
};

} // namespace

TEST_F(Approval, PreviewsOfTheSheetsArticlesAreEmbeddedOnce) {
    const std::string preview = "file://" + xmrtest::writePages(dir_ / "box3d.pdf", 1).string();
    load(assemblyJob(preview, preview));
    // A2 matches two partitions and A1 one of them, all leading to the same file, which must be
    // embedded once. A3 has no preview and A9 no partition; neither is an error, as the empty
    // audit log at the end confirms.
    mr_.m_articleIDs = {u"A2", u"A1", u"A3", u"A9"};
    ASSERT_EQ(mr_.insert3DPreviews(), 0);
    ASSERT_TRUE(mr_.m_PDFSheet->save(PDFTool::Save::Full));
    const fptest::RunResult list =
        fptest::runProgram({"pdfdetach", "-list", (dir_ / "out.pdf").string()});
    ASSERT_EQ(list.exitCode, 0) << list.out;
    EXPECT_NE(list.out.find("1 embedded files"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("box3d.pdf"), std::string::npos) << list.out;
    // The name-tree key is the attachment's name.
    const fptest::RunResult keys =
        fptest::runProgram({"qpdf", "--list-attachments", (dir_ / "out.pdf").string()});
    EXPECT_NE(keys.out.find("3D-Preview -> "), std::string::npos) << keys.out;
    EXPECT_TRUE(log_.messages.empty());
}

TEST_F(Approval, PreviewsMustBeLocalPDFFiles) {
    // This file exists, so it gets past the check for a missing file and fails only on opening,
    // which has its own audit id.
    fptest::writeFile(dir_ / "note.txt", "not a PDF");
    struct Case {
        const char* label;
        std::string url;
        const char* audit;
    } cases[] = {
        {"missing", "file://" + (dir_ / "none.pdf").string(), "KVXCommon.Error.InFile.NotFound"},
        {"not a PDF", "file://" + (dir_ / "note.txt").string(), "KVXCommon.Error.File.Open"},
        {"remote", "http://example.invalid/p.pdf", "KVXCommon.Error.InFile.NotFound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared before load(), so a message raised while loading would also break the count of
        // one below.
        log_.messages.clear();
        load(assemblyJob(c.url, c.url));
        // A1 occurs only in the first partition, so one URL is tried and one message is expected.
        mr_.m_articleIDs = {u"A1"};
        EXPECT_EQ(mr_.insert3DPreviews(), XMR_FILE_MISSING);
        ASSERT_EQ(log_.messages.size(), 1u);
        EXPECT_EQ(log_.messages[0], std::make_pair(std::string(c.audit), 4));
    }
    // No article met on the sheet: nothing to do.
    load(assemblyJob("file:///none", "file:///none"));
    EXPECT_EQ(mr_.insert3DPreviews(), 0);
}

TEST_F(Approval, FileSizeLimitFollowsItsPolicy) {
    const std::filesystem::path big = dir_ / "big.pdf";
    fptest::writeFile(big, "%PDF-1.4\n");
    // One byte more than 3 MiB: 3145729 bytes exceed a limit of 3 (3145728) and stay below a limit
    // of 4. Only the length matters here, so the file is a header followed by padding.
    std::filesystem::resize_file(big, 3 * 1048576 + 1);
    struct Case {
        const char* attrs;
        bool result;
        int auditType; // 0: none
    } cases[] = {
        {R"("KVX:RemoteFileSizeLimit": "3", "KVX:RemoteFileSizePolicy": "Error")", false, 4},
        {R"("KVX:RemoteFileSizeLimit": "3", "KVX:RemoteFileSizePolicy": "Warning")", true, 3},
        {R"("KVX:RemoteFileSizeLimit": "4", "KVX:RemoteFileSizePolicy": "Error")", true, 0},
        {R"("KVX:RemoteFileSizeLimit": "3", "KVX:RemoteFileSizePolicy": "OK")", true, 0},
        {R"("KVX:RemoteFileSizeLimit": "3", "KVX:RemoteFileSizePolicy": "error")", true, 0},
        {R"("KVX:RemoteFileSizeLimit": "3")", true, 0},
        {R"("KVX:RemoteFileSizePolicy": "Error")", true, 0},
        {R"("KVX:RemoteFileSizeLimit": "2000000", "KVX:RemoteFileSizePolicy": "Error")", true, 0},
    };
    // Error refuses the file and logs type 4, while Warning logs type 3 and lets it pass. The
    // policy is case-sensitive, so "error" has no effect, and a limit or a policy alone does
    // nothing. A limit of 2000000 comes to 2097152000000 bytes, more than 32 bits hold, and the
    // file still passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        log_.messages.clear();
        // A new job for each case keeps the limit or policy of the previous case from carrying
        // over into one that leaves it out.
        load(std::string(R"({"resources": [{"tag": "ApprovalParams", "attrs": {"ID": "ap", )") +
             c.attrs + R"(}}], "links": [{"name": "ApprovalParams", "rRef": "ap", "usage": "Input"}]})");
        EXPECT_EQ(mr_.checkFileSizeForApproval(big.c_str()), c.result);
        if (c.auditType) {
            ASSERT_EQ(log_.messages.size(), 1u);
            EXPECT_EQ(log_.messages[0], std::make_pair(std::string("ApprovalFileSizeLimit"),
                                                       c.auditType));
        } else {
            EXPECT_TRUE(log_.messages.empty());
        }
    }
    // The last case's job is still loaded, so a file that does not exist passes even under the
    // policy Error.
    EXPECT_TRUE(mr_.checkFileSizeForApproval((dir_ / "none.pdf").c_str()));
}
