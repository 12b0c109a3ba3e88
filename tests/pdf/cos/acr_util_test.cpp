/*
 * Checks how ACRUtil turns host URLs into encoded wide ones, URLs back into paths, and paths into
 * their canonical form. Each test first creates a Utf8Ctype, which must live as long as the
 * conversions, since they read non-ASCII names under its character type.
 */
#include "pdf/cos/acr_util.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "infra/os_path.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

// Host texts are UTF-8 here: the tests run the conversion under a UTF-8 character type.
struct Utf8Ctype {
    // The name is copied before the second call, because setlocale may overwrite the string it
    // returned. The setting holds for the whole process, hence the restore.
    Utf8Ctype() : saved(setlocale(LC_CTYPE, nullptr)) { setlocale(LC_CTYPE, "C.UTF-8"); }
    ~Utf8Ctype() { setlocale(LC_CTYPE, saved.c_str()); }
    std::string saved;
};

} // namespace

TEST(ACRUtil, EncodeHostURLRewritesAndEncodes) {
    Utf8Ctype utf8;
    struct Case {
        const char* host;
        const wchar_t* url;
    };
    const Case cases[] = {
        {"file:///C|/jobs/a.pdf", L"file:///C:/jobs/a.pdf"},
        {"file://///server/share/a b.pdf", L"file://server/share/a%20b.pdf"},
        {"file:///C|/x/////y", L"file:///C:/x/////y"},
        {"file:///tmp/\xc3\xa4.pdf", L"file:///tmp/%C3%A4.pdf"},
        {"file:///tmp/tab\tx", L"file:///tmp/tab%09x"},
        {"-._~/:", L"-._~/:"},
        {"a #?&=b", L"a%20%23%3F%26%3Db"},
        {"file:///tmp/100%.pdf", L"file:///tmp/100%25.pdf"},
        {"file:///tmp/a%20b.pdf", L"file:///tmp/a%2520b.pdf"},
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The old text shows that the output is replaced, even by an empty result.
        std::wstring out = L"old";
        ACRUtil::EncodeHostURL(c.host, out);
        EXPECT_EQ(out, c.url);
    }
}

// A percent sign in a file name is plain text: "a%20b.pdf" is encoded as "a%2520b.pdf", and
// decoding once must give "%20" back, not a space.
TEST(ACRUtil, FileNamesWithPercentRoundTrip) {
    Utf8Ctype utf8;
    fptest::TempDir dir;
    for (const char* name : {"100%.pdf", "a%20b.pdf", "plain.pdf", "gr\xc3\xbc\xc3\x9f e.pdf"}) {
        SCOPED_TRACE(name);
        std::string path = (dir / name).string();
        fptest::writeFile(path, "x");
        std::wstring url;
        ACRUtil::EncodeHostURL(("file://" + path).c_str(), url);
        OSPath back;
        ACRUtil::GetOSPathFromURL(back, url);
        EXPECT_EQ(back.toString(), path);
    }
}

// The host's canonical form of a path keeps every character and needs no file.
TEST(ACRUtil, CanonicalOSPathRoundTripsThroughTheHostsURL) {
    Utf8Ctype utf8;
    costest::bindHost();
    struct Case {
        std::wstring path, canonical;
    } cases[] = {
        {L"/jobs/Flyer.pdf", L"/jobs/Flyer.pdf"},
        {L"/jobs/a b/100%.pdf", L"/jobs/a b/100%.pdf"},
        {L"/tmp/grüße.pdf", L"/tmp/grüße.pdf"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"old";
        ACRUtil::CanonicalOSPath(c.path, out);
        EXPECT_EQ(out, c.canonical);
    }
}
