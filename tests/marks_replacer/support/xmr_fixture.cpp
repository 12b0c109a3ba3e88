#include "marks_replacer/support/xmr_fixture.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace xmrtest {

std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& json) {
    const std::filesystem::path out = dir / name;
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(), "write",
         out.string(), json});
    EXPECT_EQ(r.exitCode, 0) << r.out << json;
    const fptest::RunResult lint =
        fptest::runProgram({"xmllint", "--noout", "--nonet", out.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    return out;
}

JDF::JDFDoc parseTicket(const std::filesystem::path& file) {
    JDF::JDFDoc doc;
    EXPECT_TRUE(doc.Parse(JDF::WString(file.string()))) << file;
    return doc;
}

JDF::JDFDoc loadJob(const std::filesystem::path& dir, const std::string& json,
                    MarksReplacer& replacer) {
    static int counter = 0;
    JDF::JDFDoc doc =
        parseTicket(writeTicket(dir, "job" + std::to_string(++counter) + ".jdf", json));
    replacer.m_node = doc.GetJDFRoot();
    replacer.resetParams();
    return doc;
}

std::filesystem::path writePages(const std::filesystem::path& file, int n) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(), "pages",
         file.string(), std::to_string(n)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    return file;
}

bool fileUrlToPath(const JDF::WString& url, JDF::WString& path, void*) {
    if (!url.startsWith(u"file://"))
        return false;
    path = url.substr(7);
    return true;
}

} // namespace xmrtest
