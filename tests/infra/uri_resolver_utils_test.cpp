/*
 * Holds URL unescaping and splitting, the mapping of share paths, the search through folders and
 * plain transfers to fixed results. Where Python's urllib follows the same rules, a python3
 * process supplies the expected values; the cases that differ from it carry their expected text in
 * the code. The searches work on files made in a temporary folder and are judged by the result,
 * the output path and the recorded trace. Two tests change state of the whole process, the share
 * table and the current folder, and put it back before they end.
 */
#include "infra/uri_resolver_utils.h"

#include "infra/os_path.h"
#include "support/test_support.h"
#include "trace_recorder.h"

#include "jdf/file.h"
#include "jdf/url.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using JDF::WString;

namespace {

// Passes args to the script as sys.argv[1:] and returns its output split into lines, without the
// line ends. A failing script is only an EXPECT here, so the caller still gets a result, perhaps
// too short, and must check its size before indexing.
std::vector<std::string> pythonLines(const std::string& script,
                                     const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fptest::python3(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(URIResolverUtils, UnescapesLikePythonsUnquote) {
    // Python's unquote as the oracle for the cases where both agree by design.
    const std::vector<std::string> inputs = {
        "plain",  "a%20b",        "%41%42%43", "caf%C3%A9", "%e2%82%ac", "%2Fx%2f",
        "50%",    "%4",           "%G1x",      "100%zz",    "%C3",       "a+b",
        "%7e%7E", "%F0%9F%98%80", "x%2",       "%ff%fe%fd",
    };
    std::vector<std::string> expected =
        pythonLines("import sys,urllib.parse\n"
                    "for a in sys.argv[1:]: print(urllib.parse.unquote(a, errors='replace').encode("
                    "'unicode_escape').decode())",
                    inputs);
    ASSERT_EQ(expected.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        std::wstring ours = URIResolverUtils::unescape(WString(inputs[i])).getWide();
        std::string escaped;
        for (wchar_t c : ours) {
            char buf[16];
            if (c < 0x80 && c >= 0x20 && c != '\\')
                escaped += static_cast<char>(c);
            else if (c == '\\')
                escaped += "\\\\";
            else if (c < 0x100)
                snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c)), escaped += buf;
            else if (c < 0x10000)
                snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c)), escaped += buf;
            else
                snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c)), escaped += buf;
        }
        EXPECT_EQ(escaped, expected[i]);
    }
}

TEST(URIResolverUtils, UnescapeKeepsItsOwnRulesForPercentAndZero) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    // A doubled percent sign becomes one and what follows is not decoded again, so "%%41" gives
    // "%41" where Python gives "%A". An escaped zero stays as written, and so does a lone percent
    // sign.
    const Case cases[] = {{L"100%%", L"100%"}, {L"%00x", L"%00x"}, {L"%%41", L"%41"}, {L"%", L"%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(JDF::WString(c.in).getUTF8());
        EXPECT_EQ(URIResolverUtils::unescape(std::wstring(c.in)), std::wstring(c.out));
    }
}

TEST(URIResolverUtils, SplitsUrlsLikePythonsUrlsplit) {
    const std::vector<std::string> urls = {
        "http://example.org/x/y/a.pdf",     "http://server:6321/MasterDataService-J/a?x=1",
        "file:///tmp/jobs/a%20b.pdf",       "file://localhost/C:/jobs/a.pdf",
        "file://server/share/dir/a.pdf",    "http://server",
        "http://u@h:8080/p/q?r=s&t=u#frag", "https://h/",
    };
    std::vector<std::string> expected = pythonLines(
        "import sys,urllib.parse\n"
        "for a in sys.argv[1:]:\n"
        "  u=urllib.parse.urlsplit(a)\n"
        "  print('|'.join([u.scheme,u.hostname or '',str(u.port if u.port else -1),u.path,"
        "u.query]))",
        urls);
    ASSERT_EQ(expected.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        JDF::URL u{WString(urls[i])};
        std::string ours = u.getProtocol().getUTF8() + "|" + u.getHost().getUTF8() + "|" +
                           std::to_string(u.getPort()) + "|" + u.getPath().getUTF8() + "|" +
                           u.getQuery().getUTF8();
        EXPECT_EQ(ours, expected[i]);
    }
}

TEST(URIResolverUtils, MapsUncPathsOfLocalSharesOnly) {
    // The table is shared by the whole process. The loop below uses EXPECT, not ASSERT, so that a
    // wrong mapping still reaches the line that restores it.
    std::vector<OSShare> saved = OSPath::getShareTable();
    OSPath::setShareTable({{L"data", L"/srv/data", 0}, {L"print", L"/srv/print", 1}});
    std::wstring me(URIResolverUtils::getComputerName().getWide());
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    // Host and share are matched without regard to case, and only the part naming them is
    // replaced: the rest keeps its own separators, hence "/srv/data\\x\\y". An entry with 1 as its
    // last field, a foreign host, an unknown share or an empty share name leaves the path
    // unchanged.
    const Case cases[] = {
        {L"\\\\localhost\\data\\x\\y", L"/srv/data\\x\\y"},
        {L"//LOCALHOST/DATA/x/y", L"/srv/data/x/y"},
        {L"//" + me + L"/data/a.pdf", L"/srv/data/a.pdf"},
        {L"//localhost/data", L"/srv/data"},
        {L"//localhost/print/a", L"//localhost/print/a"},
        {L"//otherhost/data/a", L"//otherhost/data/a"},
        {L"//localhost/missing/a", L"//localhost/missing/a"},
        {L"//localhost//a", L"//localhost//a"},
        {L"//a/b", L"//a/b"},
        {L"/srv/plain", L"/srv/plain"},
        {L"\\\\x", L"\\\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(JDF::WString(c.in).getUTF8());
        EXPECT_EQ(URIResolverUtils::getLocalPath(WString(c.in)).getWide(), c.out);
    }
    OSPath::setShareTable(saved);
}

TEST(URIResolverUtils, SearchesFoldersAndTheLastFolderWins) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "base/y");
    std::filesystem::create_directories(dir / "S");
    fptest::writeFile(dir / "base/y/a.pdf", "base");
    fptest::writeFile(dir / "S/a.pdf", "S");
    fptest::writeFile(dir / "a b.pdf", "file");
    std::vector<WString> folders = {WString((dir / "base").string()),
                                    WString((dir / "S").string())};
    fptest::TraceRecorder trace(DBG::DEFAULT_LEVEL_MASK | DBG::LEVEL_DEBUG);
    WString path;
    // In base the full path x/y/a.pdf is missing, then y/a.pdf is found with the leading folder
    // dropped. The search still goes on to S, whose a.pdf replaces that hit.
    EXPECT_TRUE(URIResolverUtils::resolveURIusingSearchPathes("http://h/x/y/a.pdf", folders, path));
    EXPECT_EQ(path, WString((dir / "S/a.pdf").string()));
    EXPECT_EQ(trace.count(L"base/x/y/a.pdf not existing!"), 1u);
    EXPECT_EQ(trace.count(L"base/y/a.pdf exists!"), 1u);

    std::string fileUrl = "file://" + (dir / "a%20b.pdf").string();
    // A file URL needs no search folder: its own path is unescaped and found directly.
    EXPECT_TRUE(URIResolverUtils::resolveURIusingSearchPathes(WString(fileUrl), {}, path));
    EXPECT_EQ(path, WString((dir / "a b.pdf").string()));

    trace.clear();
    // A URL without a path fails silently, while a relative URI and a drive path each leave their
    // own message.
    EXPECT_FALSE(URIResolverUtils::resolveURIusingSearchPathes("http://server", folders, path));
    EXPECT_TRUE(trace.records().empty());
    EXPECT_FALSE(URIResolverUtils::resolveURIusingSearchPathes("rel/a.pdf", folders, path));
    EXPECT_EQ(trace.count(L"Invalid relative URI 'rel/a.pdf'!"), 1u);
    EXPECT_FALSE(URIResolverUtils::resolveURIusingSearchPathes("C:\\a.pdf", folders, path));
    EXPECT_EQ(trace.count(L"Malformed URL Exception! URI='C:\\a.pdf'"), 1u);
}

TEST(URIResolverUtils, NeverClimbsOutOfTheSearchFolders) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "base");
    fptest::writeFile(dir / "secret.pdf", "outside");
    // The wanted file lies just above the only search folder, so one step up would reach it. The
    // URIs write that step plainly, with escaped dots, with escaped slashes and with an escaped
    // backslash.
    std::vector<WString> folders = {WString((dir / "base").string())};
    for (const char* uri : {"http://h/../secret.pdf", "http://h/%2e%2e/secret.pdf",
                            "http://h/x/..%2F..%2Fsecret.pdf", "http://h/x/..%5csecret.pdf"}) {
        SCOPED_TRACE(uri);
        WString path;
        EXPECT_FALSE(URIResolverUtils::resolveURIusingSearchPathes(uri, folders, path));
        EXPECT_TRUE(path.empty());
    }
}

TEST(URIResolverUtils, DriveFormFileUrlsLoseTheirLeadingSlash) {
    // "C:/jobs" is an ordinary relative folder name here; the drive rule still applies.
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "C:/jobs");
    fptest::writeFile(dir / "C:/jobs/a b.pdf", "x");
    std::filesystem::path saved = std::filesystem::current_path();
    // Without its slash the path is relative, so it is looked up from the current folder. That
    // folder is restored before the checks and before the temporary folder is deleted.
    std::filesystem::current_path(dir.path());
    WString path;
    bool found = URIResolverUtils::resolveURIusingSearchPathes("file://localhost/C:/jobs/a%20b.pdf",
                                                               {"/nonexistent"}, path);
    std::filesystem::current_path(saved);
    EXPECT_TRUE(found);
    EXPECT_EQ(path, WString((dir / "C:/jobs/a b.pdf").string()));
}

TEST(URIResolverUtils, FailedTransfersTraceTheirCause) {
    fptest::TempDir dir;
    fptest::TraceRecorder trace;
    const WString target((dir / "out.pdf").string());
    // The text before the colon is a drive letter, not a protocol, so the transfer fails and must
    // leave no target file behind.
    EXPECT_FALSE(URIResolverUtils::transfer("C:\\a.pdf", target));
    EXPECT_FALSE(JDF::File(target).exists());
    EXPECT_EQ(trace.count(L"Malformed URL Exception! no protocol"), 1u);
    // Tried locally first, then as a download into a temporary file: both traced, and the
    // temporary file is gone.
    trace.clear();
    const auto r = URIResolverUtils::transfer("C:\\a.pdf", "fp", WString(dir.path().string()),
                                              URIResolverUtils::FileURLs::InPlace);
    EXPECT_TRUE(r.path.empty());
    EXPECT_FALSE(r.downloaded);
    EXPECT_EQ(trace.count(L"Malformed URL Exception! no protocol"), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Nothing listens on port 1: the connection fails at once.
    trace.clear();
    EXPECT_FALSE(URIResolverUtils::transfer("http://127.0.0.1:1/a.pdf", target));
    EXPECT_EQ(trace.count(L"failed to transfer URL 'http://127.0.0.1:1/a.pdf'! "), 1u);
}
