#include "jobticket/support/ticket_fixture.h"

#include <gtest/gtest.h>

namespace jttest {

std::string ticket(const std::string& body, const std::string& rootAttributes) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JDF xmlns=\"") + kJDFNS +
           "\" xmlns:KVX=\"" + kKVX + "\" ID=\"root\" Version=\"1.3\" " + rootAttributes + ">" +
           body + "</JDF>\n";
}

std::string runTickets(const std::vector<std::string>& args) {
    std::vector<std::string> argv{
        fptest::python3(), (fptest::sourceDir() / "tests/jobticket/support/tickets.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& text) {
    std::filesystem::path p = dir / name;
    fptest::writeFile(p, text);
    return p;
}

std::string xmllintProblems(const std::filesystem::path& file) {
    fptest::RunResult r = fptest::runProgram({"xmllint", "--noout", "--nonet", file.string()});
    return r.exitCode == 0 && r.out.empty() ? std::string()
                                            : r.out + "(exit " + std::to_string(r.exitCode) + ")";
}

std::string canonicalForm(const std::filesystem::path& file,
                          const std::vector<std::string>& dropAttributes) {
    std::vector<std::string> args{"c14n", file.string()};
    args.insert(args.end(), dropAttributes.begin(), dropAttributes.end());
    return runTickets(args);
}

} // namespace jttest
