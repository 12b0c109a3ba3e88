// What the editor tells the user when something fails, text for text: an IVException shown by
// its kind through the factory, a missing content document named by its path, and a job
// ticket that is missing or does not read, opened through the open command: one message each,
// no job left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/job_document.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "view/qvx_properties.h"
#include "views/view_state.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

// The language table's text for key with its first "%s" replaced by path.
std::wstring tableText(const char* key, const std::wstring& path = {}) {
    std::wstring text = QVXProperties::Instance().GetString(key);
    if (size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, path);
    return text;
}

class EditorMessages : public EditorEnvironment {
protected:
    void TearDown() override {
        JobFactory::Exit();
        EditorEnvironment::TearDown();
    }
};

// The kind decides: the message itself for the user, nothing when the user was told already,
// the generic text for anything else (also a kind no code throws). A message meant for the
// user is read as UTF-8, and bytes that are not UTF-8 are still shown, one character each.
TEST_F(EditorMessages, AnExceptionIsShownByItsKind) {
    const std::wstring unknown = tableText("IDS_ERR_UNKNOWN");
    ASSERT_FALSE(unknown.empty());
    ASSERT_NE(unknown, L"IDS_ERR_UNKNOWN") << "the language table was not read";
    struct Case {
        const char* what;
        int32_t kind;
        std::string message;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"internal", IVException::UNKNOWN, "JobTicket invalid", {unknown}},
        {"for the user",
         IVException::USER_MESSAGE,
         "Fatal error in the Parser: invalid document structure",
         {L"Fatal error in the Parser: invalid document structure"}},
        {"for the user, UTF-8",
         IVException::USER_MESSAGE,
         "Bogen \xc3\xbc\x62\x65r A3 \xe2\x80\x93 5",
         {L"Bogen \u00fcber A3 \u2013 5"}},
        {"for the user, not UTF-8", IVException::USER_MESSAGE, "Ma\xdf \xff", {L"Ma\u00df \u00ff"}},
        {"already told",
         IVException::ALREADY_INFORMED,
         "Unexpected Exception when calling PDDocOpen",
         {}},
        {"a kind above the known ones", 7, "seven", {unknown}},
        {"a negative kind", -1, "minus one", {unknown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        const IVException e(c.kind, c.message, "EditorMessages", __LINE__);
        JobFactory::ReportIVException(e);
        EXPECT_EQ(alerts_, c.shown);
    }
}

// A content document that is not there: one alert naming the path as it was given, no
// exception, no host document; the document stands in as a placeholder.
TEST_F(EditorMessages, AMissingContentDocumentIsNamedByItsPath) {
    const std::wstring open = QVXProperties::Instance().GetString("IDS_ERR_OPEN_FILE");
    ASSERT_NE(open.find(L"%s"), std::wstring::npos);
    // A folder that is there, its name not ASCII (UTF-8 on disk).
    fs::create_directories(dir_.path() / "Auftr\xc3\xa4ge 2026");
    const std::wstring base = dir_.path().wstring();
    const std::wstring cases[] = {
        base + L"/Gone.pdf",
        base + L"/Auftr\u00e4ge 2026/Brosch\u00fcre A4.pdf",
        base + L"/no/such/folder/Book.pdf",
    };
    for (const std::wstring& path : cases) {
        SCOPED_TRACE(DBG::toNarrow(path));
        alerts_.clear();
        JobPDFDocument doc;
        EXPECT_NO_THROW(doc.Open(path));
        EXPECT_EQ(alerts_, std::vector<std::wstring>{tableText("IDS_ERR_OPEN_FILE", path)});
        EXPECT_EQ(doc.GetPDDoc(), nullptr);
        EXPECT_EQ(doc.GetPath(), path);
        EXPECT_TRUE(doc.IsChangeable());
    }
}

// A content document the host will not open: the host's words alone ("The file is not a PDF
// file, or is damaged beyond repair.") named neither the file nor why; the note gives the
// file's path and the reason its first bytes tell.
TEST_F(EditorMessages, AContentFileThatIsNoPDFIsNamedWithTheReason) {
    const fs::path text = dir_.path() / "Order.pdf", empty = dir_.path() / "Empty.pdf",
                   broken = dir_.path() / "Broken.pdf";
    fptest::writeFile(text, "Job: Brochure, 16 pages, saddle stitched\n");
    fptest::writeFile(empty, "");
    fptest::writeFile(broken, "%PDF-1.7\n" + std::string(2000, 'x') + "\n%%EOF\n");
    const struct {
        fs::path file;
        const char* reason;
    } cases[] = {
        {text, "It does not begin with a PDF header (%PDF-)."},
        {empty, "The file is empty."},
        {broken, "Neither its cross-reference table nor its objects could be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::vector<std::string>& shown = fphost::Views::instance().alertsShown;
        const size_t before = shown.size();
        JobPDFDocument doc;
        try {
            doc.Open(c.file.wstring());
        } catch (const IVException& e) {
            EXPECT_EQ(e.kind(), IVException::ALREADY_INFORMED);
        }
        EXPECT_EQ(doc.GetPDDoc(), nullptr);
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back(), DBG::toNarrow(tableText("IDS_ERR_OPEN_FILE", c.file.wstring())) +
                                    ". The file is not a PDF file, or is damaged beyond repair. " +
                                    c.reason);
    }
}

// The open command over a ticket that is missing or does not read: the one message the ticket
// reader's caller forms (the missing file by its path) or the reader's own message as it
// stands, and no job. The reader's message is the same from the job resources directly.
TEST_F(EditorMessages, ATicketThatCannotBeReadSaysWhyAndOpensNoJob) {
    const fs::path missing = dir_.path() / "Gone.jdf";
    const fs::path text = dir_.path() / "Text.jdf";
    fptest::writeFile(text, "Job: Brochure, 16 pages, saddle stitched\n");
    // A ticket the project writes, cut in the middle.
    const fs::path whole = dir_.path() / "Whole.jdf";
    JobResStd({OSPath(), 1, JobResStd::kNewLayout}).SaveJTAs(OSPath(whole.wstring()), nullptr);
    const std::string written = fptest::readFile(whole);
    ASSERT_GT(written.size(), 100u);
    const fs::path cut = dir_.path() / "Cut.jdf";
    // Cut inside an attribute value about the middle, wherever the tags fall.
    fptest::writeFile(cut, written.substr(0, written.find("=\"", written.size() / 2) + 2));
    // The parser's own words named neither the file nor why: the message now gives both, with
    // the line and column where the parser stopped.
    struct Case {
        const char* what;
        fs::path ticket;
        std::wstring shown;
    } cases[] = {
        {"missing", missing, tableText("IDS_ERR_OPEN_FILE", missing.wstring())},
        {"not XML", text,
         L"Fatal error in the Parser: invalid document structure (" + text.wstring() +
             L", line 1, column 1: the file is not XML, it holds no element where the ticket "
             L"should begin)"},
        {"cut short", cut, L""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = fs::exists(c.ticket) ? fptest::readFile(c.ticket) : "";
        try {
            JobResStd job({OSPath(c.ticket.wstring()), 1, JobResStd::kJobTicket});
            ADD_FAILURE() << "the ticket was read";
        } catch (const IVException& e) {
            EXPECT_EQ(e.kind(), IVException::USER_MESSAGE);
            std::wstring message;
            WStringAssignMultiByte(message, e.getText());
            if (c.shown.empty()) {
                // Where it ends depends on the cut: the file, its last line and the reason.
                const std::wstring start = L"Fatal error in the Parser: unexpected end of input (" +
                                           cut.wstring() + L", line ";
                EXPECT_EQ(message.substr(0, start.size()), start);
                const std::wstring reason =
                    L": the file ends before its elements are closed, it is cut short)";
                EXPECT_NE(message.find(reason), std::wstring::npos) << DBG::toNarrow(message);
                c.shown = message;
            }
            EXPECT_EQ(message, c.shown);
        }
        alerts_.clear();
        chosenFile_ = c.ticket.string();
        EXPECT_EQ(JobFactory::Instance()->OnOpenJT(nullptr), nullptr);
        EXPECT_EQ(alerts_, std::vector<std::wstring>{c.shown});
        EXPECT_EQ(JobFactory::Instance()->GetNumJobs(), 0u);
        EXPECT_EQ(fs::exists(c.ticket) ? fptest::readFile(c.ticket) : "", before);
    }
}

} // namespace
