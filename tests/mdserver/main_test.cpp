// mdserver's command line: its help and its man page, made from one table of options; an
// option it does not know is refused with exit code 2 and a pointer to the help.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

std::string mdserverPath() {
    return (fptest::binaryDir() / "mdserver" / "mdserver").string();
}

} // namespace

TEST(MDServerMain, TheHelpAndTheManPageNameEveryOption) {
    const auto help = fptest::runProgram({mdserverPath(), "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.out;
    EXPECT_EQ(help.out.rfind("usage: mdserver [options]\n", 0), 0u) << help.out;
    const auto man = fptest::runProgram({mdserverPath(), "--man"});
    EXPECT_EQ(man.exitCode, 0) << man.out;
    for (const char* option :
         {"--port", "--bind", "--data", "--users", "--log", "--workers", "--connections",
          "--peer-connections", "--head-timeout", "--logon-delay", "--max-ids", "--version",
          "--impl-namespace", "--omit-type", "--fault", "--drop", "--slow", "--help", "--man"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(std::string(" ") + option + " "), std::string::npos) << help.out;
        std::string roff;
        for (char c : std::string(option))
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.out.find(roff), std::string::npos) << man.out;
    }
    // The build installs the same page, and groff reads it without a warning.
    const std::filesystem::path installed =
        fptest::binaryDir() / "share" / "man" / "man1" / "mdserver.1";
    EXPECT_EQ(fptest::readFile(installed), man.out);
    if (fptest::haveProgram("groff")) {
        const auto lint =
            fptest::runProgram({"groff", "-man", "-Tutf8", "-ww", "-z", installed.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out;
        EXPECT_EQ(lint.out, "");
    }
    const auto wrong = fptest::runProgram({mdserverPath(), "--nope"});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.out;
    EXPECT_NE(
        wrong.out.find("mdserver: unknown argument --nope (mdserver --help lists the options)"),
        std::string::npos)
        << wrong.out;
}
