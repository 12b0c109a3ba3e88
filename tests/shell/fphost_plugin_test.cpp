// fphost loading the real plug-in module, and going on without a plug-in it cannot use.
#include <gtest/gtest.h>
#include <filesystem>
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

// A start without a display loads no window toolkit: the plug-in module names none of its
// libraries (objdump), the dynamic loader opens none of them (LD_DEBUG), and the batch commands
// are there with the windows module absent. The windows module names the toolkit and binds to
// the plug-in.
TEST(FphostPlugin, AStartWithoutADisplayLoadsNoWindowToolkit) {
    const std::string windowsModule =
        (fptest::binaryDir() / "plug_ins" / "folioprep21_windows.so").string();
    const char* toolkit[] = {"libwx", "libgtk", "libgdk", "libcairo", "libEGL", "libGLES"};
    auto plugin = fptest::runProgram({"objdump", "-p", pluginPath()});
    ASSERT_EQ(plugin.exitCode, 0) << plugin.out;
    ASSERT_NE(plugin.out.find("NEEDED"), std::string::npos) << plugin.out;
    auto windows = fptest::runProgram({"objdump", "-p", windowsModule});
    ASSERT_EQ(windows.exitCode, 0) << windows.out;
    EXPECT_NE(windows.out.find("libwx_gtk3u_core"), std::string::npos) << windows.out;
    EXPECT_NE(windows.out.find("NEEDED               folioprep21.so"), std::string::npos)
        << windows.out;

    auto loaded = fptest::runProgram({"/usr/bin/env", "LD_DEBUG=files", fphostPath(), "batch",
                                      "--list"});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.out;
    EXPECT_NE(loaded.out.find("KRVS_BATCH_CMM_21"), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("folioprep21.so"), std::string::npos) << loaded.out;
    EXPECT_EQ(loaded.out.find("folioprep21_windows.so"), std::string::npos) << loaded.out;
    for (const char* lib : toolkit) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(plugin.out.find(lib), std::string::npos) << plugin.out;
        EXPECT_EQ(loaded.out.find(lib), std::string::npos);
    }

    fptest::TempDir dir;
    std::filesystem::copy_file(pluginPath(), dir / "folioprep21.so");
    auto alone = fptest::runProgram({fphostPath(), "batch", "--plugin",
                                     (dir / "folioprep21.so").string(), "--list"});
    EXPECT_EQ(alone.exitCode, 0) << alone.out;
    for (const char* command : {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Spot_21", "KRVS_BATCH_Trap_21",
                                "KRVS_BATCH_Varnish_21"})
        EXPECT_NE(alone.out.find(command), std::string::npos) << alone.out;
}
