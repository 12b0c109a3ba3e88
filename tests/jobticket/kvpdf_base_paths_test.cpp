// URI resolution next to the ticket and the two conversion callbacks.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "infra/uri_resolver.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

// The ticket sits in jobs with one PDF beside it and another in the folder above, while jobs/sub
// stays empty. A result therefore shows which folder the lookup used.
TEST(KvPDF_Base, ResolvesFileUrlsNextToTheTicket) {
    fptest::TempDir dir;
    fs::create_directories(dir / "jobs" / "sub");
    const fs::path ticketFile = writeTicket(dir / "jobs", "t.jdf", ticket(""));
    fptest::writeFile(dir / "jobs" / "label a.pdf", "%PDF-1.4\n");
    fptest::writeFile(dir / "up.pdf", "%PDF-1.4\n");
    KvPDF_Base base;
    ASSERT_EQ(base.openJT(OSPath(ticketFile.wstring()), KvPDF_Base::IfMissing::Fail), 1);
    struct Case {
        std::string uri;
        std::string searchPath;
        bool ok;
        std::string path; // expected result
    } cases[] = {
        {"", "", true, ""},
        {"http://example.invalid/x.pdf", "", true, "http://example.invalid/x.pdf"},
        // A relative URL names a file beside the ticket, as JDF resolves it (it was handed
        // on as it stood and opened from the working folder); escapes are decoded.
        {"plain/name.pdf", "", true, (dir / "jobs" / "plain" / "name.pdf").string()},
        {"plain/a%20b.pdf?x#y", "", true, (dir / "jobs" / "plain" / "a b.pdf").string()},
        {"rel.pdf", (dir / "jobs" / "sub").string(), true,
         (dir / "jobs" / "sub" / "rel.pdf").string()},
        {KvJDF_Path2URLBytes((dir / "jobs" / "label a.pdf").string()), "", true,
         (dir / "jobs" / "label a.pdf").string()},
        // Not at its absolute place: found in the ticket's folder, then in its parent.
        {"file:///elsewhere/label%20a.pdf", "", true, (dir / "jobs" / "label a.pdf").string()},
        {"file:///elsewhere/up.pdf", "", true, (dir / "jobs" / ".." / "up.pdf").string()},
        {"file:///elsewhere/label%20a.pdf", (dir / "jobs" / "sub").string(), true,
         (dir / "jobs" / "label a.pdf").string()},
        {"file:///elsewhere/none.pdf", "", false, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        TraceCapture trace;
        // The marker text shows what happens to the output on failure: the last row expects false
        // with the marker still in place, so a caller's old value survives.
        WString path("unchanged");
        EXPECT_EQ(base.resolveURI(WString(c.uri), WString(c.searchPath), path), c.ok);
        // An existing file is compared by identity, since one file can be spelt in several ways:
        // jobs/../up.pdf and jobs/sub/../../up.pdf are equal here but not as text. fs::equivalent
        // needs a file that exists, so the other rows, such as the web address or
        // jobs/sub/rel.pdf, are compared as text.
        if (c.ok && fs::exists(c.path)) {
            EXPECT_TRUE(fs::equivalent(path.getUTF8(), c.path)) << path;
        } else {
            EXPECT_EQ(path, WString(c.path));
        }
        EXPECT_EQ(trace.count(L"Failed to resolve URI: ", L"ERROR"), c.ok ? 0 : 1);
    }
}

TEST(KvPDF_Base, ConversionCallbacksAlwaysAnswerTrue) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "m.pdf", "%PDF-1.4\n");
    VVURIResolver resolver(WString(dir.path().string()), VVURIResolver::Downloads::Kept);
    struct Case {
        std::string url;
        std::string path;
    } cases[] = {
        {"/plain/path.pdf", "/plain/path.pdf"},
        {KvJDF_Path2URLBytes((dir / "m.pdf").string()), (dir / "m.pdf").string()},
        {"file:///nowhere/none.pdf", "preset"},
    };
    for (const Case& c : cases) {
        // Set anew for each row, because the last one expects it back: a file URL that leads
        // nowhere leaves the output as it was although the callback answers true. A caller can't
        // tell this from the return value.
        WString out("preset");
        EXPECT_TRUE(KvPDFURL2PathCB(WString(c.url), out, &resolver));
        EXPECT_EQ(out, WString(c.path));
    }
    WString url;
    // The bytes C3 A4 are one letter in UTF-8, and each byte gets its own escape. The blank turns
    // into %20 and the slashes stay.
    EXPECT_TRUE(KvPDFPath2URLCB(WString("/a b/\xc3\xa4.pdf"), url));
    EXPECT_EQ(url, WString("file:///a%20b/%C3%A4.pdf"));
}
