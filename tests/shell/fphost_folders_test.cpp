// The folders a run of fphost writes: with the user's data folder set, every command keeps out
// of a read-only home folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder under root, as paths relative to it, sorted.
std::vector<std::string> treeOf(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec))
        out.push_back(fs::relative(it->path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Each command a user runs, with HOME a read-only folder, KV_STD_USERDATA set, and of the XDG
// folders only the cache's (the libraries' caches, fontconfig's among them) and the
// configuration's (the host's own window settings) set: each exits 0, the home folder stays
// empty, the data folder gets the user's sets and settings and the crash handler's folder,
// nothing of the plug-in's goes to the XDG folders, results go where -o says and temporary
// files into TMPDIR. As root the home's mode stops no write: the home's emptiness is the check.
TEST(FphostFolders, EachCommandKeepsOutOfAReadOnlyHomeWhenTheDataFolderIsSet) {
    fptest::TempDir dir;
    const fs::path home = dir / "home", user = dir / "user", tmp = dir / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmp);
    const fs::path sample = dir / "sample.pdf";
    ASSERT_EQ(
        fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), sample.string()})
            .exitCode,
        0);
    fptest::writeFile(dir / "varnish.txt", "VarnishCName = Varnish\n");
    fptest::writeFile(dir / "script.txt", "");
    ASSERT_EQ(::chmod(home.c_str(), 0555), 0);
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    const std::string in = sample.string();
    auto out = [&](const char* name) { return (dir / "out" / name).string(); };
    const std::vector<std::vector<std::string>> commands = {
        {"--version"},
        {"--help"},
        {"--headless", in},
        {"batch", "--list"},
        {"batch", "--reference", "man"},
        {"batch", "KRVS_BATCH_CMM_21", "--help"},
        {"batch", "KRVS_BATCH_CMM_21", "-o", out("cmm"), in},
        {"batch", "KRVS_BATCH_Spot_21", "-o", out("spot"), in},
        {"batch", "KRVS_BATCH_Trap_21", "-o", out("trap"), in},
        {"batch", "KRVS_BATCH_Varnish_21", "--params", (dir / "varnish.txt").string(), "-o",
         out("varnish"), in},
    };
    std::vector<std::vector<std::string>> all = commands;
    // With windows where there is a display: the document opens, the script plays, the run
    // ends.
    if (std::getenv("DISPLAY"))
        all.push_back({"--script", (dir / "script.txt").string(), "--exit-after-script", in});
    for (const std::vector<std::string>& args : all) {
        std::vector<std::string> argv{"/usr/bin/env",
                                      "-u",
                                      "XDG_DATA_HOME",
                                      "-u",
                                      "XDG_STATE_HOME",
                                      "-u",
                                      "KV_STD_LOGFILES",
                                      "HOME=" + home.string(),
                                      "KV_STD_USERDATA=" + user.string(),
                                      "TMPDIR=" + tmp.string(),
                                      "XDG_CACHE_HOME=" + (dir / "cache").string(),
                                      "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                      fphost};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string line;
        for (const std::string& a : args)
            line += " " + a;
        SCOPED_TRACE(line);
        const fptest::RunResult r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(treeOf(home), std::vector<std::string>{});
    }
    ::chmod(home.c_str(), 0755);
    for (const char* kept : {"Config", "ColorSets", "TrappingSets", "Logs/_Exceptions"})
        EXPECT_TRUE(fs::is_directory(user / kept)) << kept;
    for (const char* result : {"cmm", "spot", "trap", "varnish"})
        EXPECT_TRUE(fs::exists(dir / "out" / result / "sample.pdf")) << result;
    // The host's own window settings follow the XDG rules; nothing of the plug-in's is there.
    for (const std::string& entry : treeOf(dir / "config"))
        EXPECT_TRUE(entry == "fphost" || entry == "fphost/settings") << entry;
    // The XDG folders are made only by what keeps something there.
    std::vector<std::string> top;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        if (e.path().filename() != "cache" && e.path().filename() != "config")
            top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    const std::vector<std::string> made = {"home", "out",  "sample.pdf", "script.txt",
                                           "tmp",  "user", "varnish.txt"};
    EXPECT_EQ(top, made);
    // What a run keeps in the temporary folder goes with it; the trace viewer's private folder
    // stands in for a runtime folder the session has none of.
    std::vector<std::string> kept = treeOf(tmp);
    std::erase(kept, "folioprep-runtime-" + std::to_string(::getuid()));
    EXPECT_EQ(kept, std::vector<std::string>{});
}

// The XDG rules take absolute paths only: a relative XDG_CONFIG_HOME or XDG_DATA_HOME is
// ignored, so a run in any folder puts the user's data folder and the crash folder under the
// home, and makes nothing in the folder it runs in.
TEST(FphostFolders, ARelativeXdgFolderIsIgnored) {
    fptest::TempDir dir;
    const fs::path home = dir / "home", work = dir / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    const fs::path sample = work / "sample.pdf";
    ASSERT_EQ(
        fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), sample.string()})
            .exitCode,
        0);
    const std::string command =
        "cd '" + work.string() +
        "' && exec /usr/bin/env -u KV_STD_USERDATA -u KV_STD_LOGFILES -u DISPLAY "
        "XDG_CONFIG_HOME=config XDG_DATA_HOME=data HOME='" +
        home.string() + "' '" + (fptest::binaryDir() / "bin" / "fphost").string() +
        "' batch KRVS_BATCH_CMM_21 -o out sample.pdf";
    const fptest::RunResult r = fptest::runProgram({"/bin/sh", "-c", command});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> made;
    for (const fs::directory_entry& e : fs::directory_iterator(work))
        made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"out", "sample.pdf"}));
    EXPECT_TRUE(fs::is_directory(home / ".config/Korvantis/Folioprep/ColorSets"));
    EXPECT_TRUE(fs::is_directory(home / ".local/share/Korvantis/LogFiles/_Exceptions"));
}
