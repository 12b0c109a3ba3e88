// mdserver's command line: its help and its man page, made from one table of options; an
// option it does not know is refused with exit code 2 and a pointer to the help.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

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
          "--peer-connections", "--head-timeout", "--logon-delay", "--session-idle",
          "--user-sessions", "--password-work", "--max-ids", "--version", "--impl-namespace",
          "--omit-type", "--fault", "--drop", "--slow", "--help", "--man"}) {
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
    // The exit codes in both.
    EXPECT_NE(help.out.find("\nexit codes:\n"), std::string::npos) << help.out;
    for (const char* code : {"0", "1", "2"})
        EXPECT_NE(help.out.find(std::string("\n  ") + code + "   "), std::string::npos) << code;
    EXPECT_NE(man.out.find(".SH EXIT STATUS\n.TP\n.B 0\n"), std::string::npos) << man.out;
    // --version alone answers as programs do; with a value it sets the interface version, which
    // the session tests read.
    const auto version = fptest::runProgram({mdserverPath(), "--version"});
    EXPECT_EQ(version.exitCode, 0) << version.out;
    EXPECT_EQ(version.out.rfind("mdserver ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
    const auto badVersion = fptest::runProgram({mdserverPath(), "--version", "1"});
    EXPECT_EQ(badVersion.exitCode, 2) << badVersion.out;
    EXPECT_NE(badVersion.out.find("--version wants MAJOR.MINOR"), std::string::npos);
    const auto wrong = fptest::runProgram({mdserverPath(), "--nope"});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.out;
    EXPECT_NE(
        wrong.out.find("mdserver: unknown argument --nope (mdserver --help lists the options)"),
        std::string::npos)
        << wrong.out;
}

// A value an option does not take is refused before the server starts, naming what it takes.
TEST(MDServerMain, ValuesTheOptionsDoNotTakeAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--port"}, "--port wants N"},
        {{"--port", "eighty"}, "bad value for --port"},
        {{"--session-idle", "0"}, "--session-idle wants seconds, at least 1"},
        {{"--user-sessions", "0"}, "--user-sessions wants at least 1"},
        {{"--user-sessions", "-3"}, "--user-sessions wants at least 1"},
        {{"--password-work", "9"}, "--password-work wants 10 to 20"},
        {{"--password-work", "21"}, "--password-work wants 10 to 20"},
        {{"--logon-delay", "250"}, "--logon-delay wants MS:MAXMS[:GRACE]"},
        {{"--fault", "getByID:1"}, "--fault wants OP:CALL:NUMBER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> command{mdserverPath()};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const auto r = fptest::runProgram(command);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(std::string("mdserver: ") + c.said), std::string::npos) << r.out;
    }
}

// The server's folders and its one warning: run with HOME read-only and the user's data folder
// set, it keeps its store in that folder's "mdserver" and writes nothing into the home; a data
// folder found open to others (0755) is narrowed to its owner, and it says so; an address that
// is not this machine's loopback (one it cannot bind, here) is warned of before anything else,
// as passwords travel in clear there, while the loopback ones are not.
TEST(MDServerMain, ItsFoldersAreItsOwnersAndAnOpenAddressIsWarnedOf) {
    namespace fs = std::filesystem;
    fptest::TempDir dir;
    const fs::path home = dir / "home", user = dir / "user";
    fs::create_directories(home);
    fs::create_directories(user / "mdserver");
    fs::permissions(user / "mdserver", fs::perms(0755), fs::perm_options::replace);
    fs::permissions(home, fs::perms(0555), fs::perm_options::replace);
    {
        fptest::BackgroundRun server({"/usr/bin/env", "-u", "XDG_DATA_HOME", "-u",
                                      "XDG_CONFIG_HOME", "HOME=" + home.string(),
                                      "KV_STD_USERDATA=" + user.string(), mdserverPath(),
                                      "--port", "0"},
                                     dir / "server.out");
        ASSERT_TRUE(server.waitFor([&] {
            return server.output().find("listening on") != std::string::npos;
        })) << server.output();
        kill(server.pid(), SIGTERM);
        EXPECT_EQ(server.endingSignal(), 0) << server.output();
        EXPECT_NE(server.output().find("mdserver: the data folder " + (user / "mdserver").string() +
                                       " was open to others: now 0700, its owner's only"),
                  std::string::npos)
            << server.output();
        EXPECT_EQ(server.output().find("warning"), std::string::npos) << server.output();
    }
    fs::permissions(home, fs::perms(0755), fs::perm_options::replace);
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_EQ(fs::status(user / "mdserver").permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_TRUE(fs::exists(user / "mdserver" / "masterdata.sqlite"));

    const fptest::RunResult open =
        fptest::runProgram({mdserverPath(), "--bind", "192.0.2.1", "--port", "0", "--data",
                            (dir / "open").string()});
    EXPECT_EQ(open.exitCode, 1) << open.out;
    EXPECT_EQ(open.out.rfind("mdserver: warning: listening on 192.0.2.1, not this machine's "
                             "loopback: the server speaks plain HTTP, so passwords travel in "
                             "clear over the network\n",
                             0),
              0u)
        << open.out;
}
