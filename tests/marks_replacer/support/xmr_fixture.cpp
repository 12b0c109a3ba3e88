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
    EXPECT_EQ(r.exitCode, 0) << r.out;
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

} // namespace xmrtest
