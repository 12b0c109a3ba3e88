// fphost loading the real plug-in module, and going on without a plug-in it cannot use.
#include <gtest/gtest.h>
#include <string>

#include "support/test_support.h"

namespace {

std::string fphostPath() {
    return (fptest::binaryDir() / "bin" / "fphost").string();
}
std::string pluginPath() {
    return (fptest::binaryDir() / "plug_ins" / "folioprep21.so").string();
}

} // namespace

TEST(FphostPlugin, LoadsTheRealModuleAndReportsBoundTables) {
    auto r = fptest::runProgram({fphostPath(), "--headless", "--plugin", pluginPath()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("plug-in loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("extension: KRVS:Folioprep21"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("handshake version: 0x20000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tables bound: 13"), std::string::npos) << r.out;
}

TEST(FphostPlugin, FindsThePluginInItsPlugInsFolder) {
    auto r = fptest::runProgram({fphostPath(), "--headless"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("plug-in loaded: " + pluginPath()), std::string::npos) << r.out;
}

TEST(FphostPlugin, MissingOrBrokenModuleLeavesTheHostRunning) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "broken.so", "this is not a shared object");
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {(dir / "absent.so").string(), "cannot load plug-in"},
        {(dir / "broken.so").string(), "cannot load plug-in"},
        // A real shared object without the entry point.
        {"/lib/x86_64-linux-gnu/libz.so.1", "no PlugInMain entry"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = fptest::runProgram({fphostPath(), "--headless", "--plugin", c.path});
        EXPECT_EQ(r.exitCode, 1) << r.out; // reported, not crashed
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("fphost: headless mode"), std::string::npos);
    }
}
