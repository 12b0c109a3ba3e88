// fphost loading the real plug-in module, and going on without a plug-in it cannot use.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "in_process_session.h"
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
    auto r =
        fptest::runProgram({fphostPath(), "--headless", "--verbose", "--plugin", pluginPath()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("plug-in loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("extension: KRVS:Folioprep21"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("handshake version: 0x20000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tables bound: 13"), std::string::npos) << r.out;
}

// Headless, the host says which plug-in it loaded and which document it opened, in two lines;
// the tables, the handshake and the registrations come with --verbose.
TEST(FphostPlugin, AHeadlessRunSaysTwoLinesAndTheRestWhenVerbose) {
    fptest::TempDir dir;
    const std::string document = (dir / "sample.pdf").string();
    ASSERT_EQ(fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), document})
                  .exitCode,
              0);
    auto r = fptest::runProgram({fphostPath(), "--headless", document});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "plug-in loaded: " + pluginPath() + "\ndocument opened: " + document +
                         " (4 pages)\n");
    r = fptest::runProgram({fphostPath(), "--headless", "--verbose", document});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* line : {"fphost: headless mode", "plug-in loaded: ", "tables bound: 13",
                             "batch command  KRVS_BATCH_CMM_21", "document opened: "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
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
        auto r = fptest::runProgram({fphostPath(), "--headless", "--verbose", "--plugin", c.path});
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

    auto loaded =
        fptest::runProgram({"/usr/bin/env", "LD_DEBUG=files", fphostPath(), "batch", "--list"});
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
    auto alone = fptest::runProgram(
        {fphostPath(), "batch", "--plugin", (dir / "folioprep21.so").string(), "--list"});
    EXPECT_EQ(alone.exitCode, 0) << alone.out;
    for (const char* command :
         {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Spot_21", "KRVS_BATCH_Trap_21", "KRVS_BATCH_Varnish_21"})
        EXPECT_NE(alone.out.find(command), std::string::npos) << alone.out;
}

// A start that reads no ticket loads no XML library: the plug-in module names neither Xerces-C
// nor what only the ticket and master-data code needs (objdump), and neither a headless start
// over a document nor the batch commands' list opens the XML module or Xerces-C (LD_DEBUG). The
// XML module names Xerces-C and binds to the plug-in; the windows module names the XML module,
// so a start with windows has it.
TEST(FphostPlugin, AStartThatReadsNoTicketLoadsNoXmlLibrary) {
    const std::string xmlModule =
        (fptest::binaryDir() / "plug_ins" / "folioprep21_xml.so").string();
    const std::string windowsModule =
        (fptest::binaryDir() / "plug_ins" / "folioprep21_windows.so").string();
    const char* xmlLibraries[] = {"libxerces-c", "libcurl", "libicuuc", "libgsoap", "libtiff"};
    auto plugin = fptest::runProgram({"objdump", "-p", pluginPath()});
    ASSERT_EQ(plugin.exitCode, 0) << plugin.out;
    ASSERT_NE(plugin.out.find("NEEDED"), std::string::npos) << plugin.out;
    auto xml = fptest::runProgram({"objdump", "-p", xmlModule});
    ASSERT_EQ(xml.exitCode, 0) << xml.out;
    EXPECT_NE(xml.out.find("NEEDED               libxerces-c"), std::string::npos) << xml.out;
    EXPECT_NE(xml.out.find("NEEDED               folioprep21.so"), std::string::npos) << xml.out;
    auto windows = fptest::runProgram({"objdump", "-p", windowsModule});
    ASSERT_EQ(windows.exitCode, 0) << windows.out;
    EXPECT_NE(windows.out.find("NEEDED               folioprep21_xml.so"), std::string::npos)
        << windows.out;

    fptest::TempDir dir;
    const std::string document = (dir / "sample.pdf").string();
    auto made = fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), document});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    struct Start {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } starts[] = {
        {"headless over a document", {fphostPath(), "--headless", document}, "document opened"},
        {"the batch commands' list", {fphostPath(), "batch", "--list"}, "KRVS_BATCH_Spot_21"},
    };
    for (auto& start : starts) {
        SCOPED_TRACE(start.what);
        std::vector<std::string> args = {"/usr/bin/env", "LD_DEBUG=files"};
        args.insert(args.end(), start.args.begin(), start.args.end());
        auto loaded = fptest::runProgram(args);
        EXPECT_EQ(loaded.exitCode, 0) << loaded.out;
        EXPECT_NE(loaded.out.find(start.says), std::string::npos) << loaded.out;
        EXPECT_NE(loaded.out.find("folioprep21.so"), std::string::npos) << loaded.out;
        EXPECT_EQ(loaded.out.find("folioprep21_xml.so"), std::string::npos) << loaded.out;
        for (const char* lib : xmlLibraries) {
            SCOPED_TRACE(lib);
            EXPECT_EQ(plugin.out.find(lib), std::string::npos) << plugin.out;
            EXPECT_EQ(loaded.out.find(lib), std::string::npos);
        }
    }
}

// The XML module opens the first time its part is asked for: a spot-colour batch run whose
// settings use master data makes the server's colour books, which the XML module holds. With the
// module there, the dynamic loader opens it and Xerces-C during the run (LD_DEBUG); without it,
// the run still converts the file and reports the module it could not load. Either way the
// unreachable server switches master data off in the settings file.
TEST(FphostPlugin, TheXmlModuleOpensWhenMasterDataIsFirstAskedFor) {
    fptest::TempDir dir;
    // A page filled with a spot colour, by Ghostscript.
    fptest::writeFile(dir / "spot.ps", "%!PS\n[/Separation (PANTONE 123 C) /DeviceCMYK "
                                       "{dup 0 exch 0.24 mul exch 0.94 mul 0}] setcolorspace\n"
                                       "1 setcolor 100 100 200 200 rectfill showpage\n");
    const std::string document = (dir / "spot.pdf").string();
    auto made =
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + document, (dir / "spot.ps").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The installation without the XML module: everything else of the plug-in's folder.
    std::filesystem::create_directories(dir / "alone");
    for (const auto& entry : std::filesystem::directory_iterator(fptest::binaryDir() / "plug_ins"))
        if (entry.path().filename() != "folioprep21_xml.so")
            std::filesystem::create_symlink(entry.path(), dir / "alone" / entry.path().filename());

    struct Case {
        const char* what;
        std::string plugin;
        bool xmlModule;
    } cases[] = {
        {"beside the XML module", pluginPath(), true},
        {"without the XML module", (dir / "alone" / "folioprep21.so").string(), false},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto home = dir / ("config" + std::to_string(++n));
        const auto settings = home / "Korvantis" / "Folioprep" / "Config" / "Folioprep21.prefs";
        std::filesystem::create_directories(settings.parent_path());
        fptest::writeFile(settings, "PRTSER=127.0.0.1\nMDSUSE=1\n");
        const auto out = dir / ("out" + std::to_string(n));
        std::filesystem::create_directories(out);
        auto run = fptest::runProgram({"/usr/bin/env", "-u", "KV_STD_USERDATA",
                                       "XDG_CONFIG_HOME=" + home.string(), "LD_DEBUG=files",
                                       fphostPath(), "batch", "KRVS_BATCH_Spot_21", "--plugin",
                                       c.plugin, document, "-o", out.string()});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_NE(run.out.find("1 of 1 files done, 0 failed"), std::string::npos) << run.out;
        EXPECT_TRUE(std::filesystem::exists(out / "spot.pdf"));
        EXPECT_EQ(run.out.find("file=" + (fptest::binaryDir() / "plug_ins" / "folioprep21_xml.so")
                                             .string()) != std::string::npos,
                  c.xmlModule)
            << run.out;
        EXPECT_EQ(run.out.find("libxerces-c") != std::string::npos, c.xmlModule);
        EXPECT_EQ(run.out.find("cannot load the XML module") != std::string::npos, !c.xmlModule)
            << run.out;
        EXPECT_NE(fptest::readFile(settings).find("MDSUSE=0"), std::string::npos)
            << fptest::readFile(settings);
    }
}

namespace {

// fphost with the real plug-in and windows over the sample document, its own user folder, the
// environment changed by `env` ("NAME=value" sets, "-NAME" unsets), ending after a short script;
// its report verbose (the mode, the language and the menu items the plug-in registered).
fptest::RunResult runWithWindows(const fptest::TempDir& dir, const std::vector<std::string>& env,
                                 const std::vector<std::string>& options = {}) {
    const std::string document = (dir / "sample.pdf").string();
    if (!std::filesystem::exists(document))
        fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), document});
    fptest::writeFile(dir / "zoom.txt", "zoom 100\n");
    std::vector<std::string> args = {"/usr/bin/env", "-u", "LANGUAGE"};
    for (const std::string& e : env) {
        if (e[0] == '-') {
            args.push_back("-u");
            args.push_back(e.substr(1));
        } else {
            args.push_back(e);
        }
    }
    args.push_back("KV_STD_USERDATA=" + (dir / "user").string());
    args.push_back(fphostPath());
    args.push_back("--verbose");
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& a : {std::string("--script"), (dir / "zoom.txt").string(),
                                 std::string("--exit-after-script"), document})
        args.push_back(a);
    return fptest::runProgram(args);
}

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

} // namespace

// A start with windows says nothing of the toolkits: the plug-in's toolkit starting inside the
// host's GTK made GTK warn about a locale request it came too late for.
TEST(FphostPlugin, AStartWithWindowsWritesNoToolkitWarning) {
    if (!haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir dir;
    auto r = runWithWindows(dir, {"-LC_ALL", "-LC_MESSAGES", "LANG=C.UTF-8"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: window mode"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("plug-in loaded"), std::string::npos) << r.out;
    for (const char* noise : {"Gtk-WARNING", "Gtk-CRITICAL", "GLib-", "Gdk-", "setlocale"})
        EXPECT_EQ(r.out.find(noise), std::string::npos) << noise << " in\n" << r.out;
}

// The host's language is the locale's (LC_ALL, else LC_MESSAGES, else LANG) unless --language
// names one; the plug-in's menu shows it.
TEST(FphostPlugin, TheLanguageIsTheLocalesUnlessTheCommandLineNamesOne) {
    if (!haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::vector<std::string> options;
        const char* code;
        const char* menuItem;
    };
    const Case cases[] = {
        {"LANG German",
         {"-LC_ALL", "-LC_MESSAGES", "LANG=de_DE.UTF-8"},
         {},
         "DEU",
         "\"Seitenmontage\""},
        {"LC_MESSAGES over LANG",
         {"-LC_ALL", "LC_MESSAGES=de_AT.UTF-8", "LANG=en_GB.UTF-8"},
         {},
         "DEU",
         "\"Seitenmontage\""},
        {"LC_ALL over both",
         {"LC_ALL=C.UTF-8", "LC_MESSAGES=de_DE.UTF-8", "LANG=de_DE.UTF-8"},
         {},
         "ENU",
         "\"Page Assembly\""},
        {"the C locale", {"-LC_ALL", "-LC_MESSAGES", "-LANG"}, {}, "ENU", "\"Page Assembly\""},
        {"--language over the locale",
         {"-LC_ALL", "-LC_MESSAGES", "LANG=de_DE.UTF-8"},
         {"--language", "ENU"},
         "ENU",
         "\"Page Assembly\""},
        {"--language DEU in an English locale",
         {"-LC_ALL", "-LC_MESSAGES", "LANG=en_US.UTF-8"},
         {"--language", "DEU"},
         "DEU",
         "\"Seitenmontage\""},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = runWithWindows(dir, c.env, c.options);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("language ") + c.code + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("KRVS:PageAssMenu21 ") + c.menuItem), std::string::npos)
            << r.out;
    }
}

namespace {

// A toplevel's place on the screen as the X server has it: its own rectangle and, once its
// window manager framed it, the frame's.
struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    int left = -1, right = -1, top = -1, bottom = -1; // the frame's borders; -1: not framed yet
    int frameTop() const { return y - top; }
    int frameBottom() const { return y + height + bottom; }
};

std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << p.width << "x" << p.height << "+" << p.x << "+" << p.y << " frame " << p.left
              << "," << p.right << "," << p.top << "," << p.bottom;
}

// The shown window of the process whose title matches `title` (a regular expression), read with
// xdotool, xwininfo and xprop; false when there is none.
bool placedWindow(int pid, const std::string& title, Placed& p) {
    auto found = fptest::runProgram({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     std::to_string(pid), "--name", title});
    const std::string id = found.out.substr(0, found.out.find('\n'));
    if (found.exitCode != 0 || id.empty())
        return false;
    auto info = fptest::runProgram({"xwininfo", "-id", id});
    auto number = [&](const char* label) {
        const size_t at = info.out.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.out.c_str() + at + strlen(label));
    };
    p.x = number("Absolute upper-left X:");
    p.y = number("Absolute upper-left Y:");
    p.width = number("Width:");
    p.height = number("Height:");
    auto extents = fptest::runProgram({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
    const size_t eq = extents.out.find(" = ");
    p.left = p.right = p.top = p.bottom = -1;
    if (eq != std::string::npos)
        std::sscanf(extents.out.c_str() + eq + 3, "%d, %d, %d, %d", &p.left, &p.right, &p.top,
                    &p.bottom);
    return info.exitCode == 0 && p.width > 0;
}

} // namespace

// Under a window manager (openbox) the document window's frame opens below the main window's
// frame, so its title bar covers no part of the toolbars, and stays on the screen; in English at
// 96 dpi and in German with the fonts 1.5 times as large.
TEST(FphostPlugin, TheDocumentWindowOpensBelowTheMainWindowsFrameUnderAWindowManager) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        if (!fptest::haveProgram(tool))
            GTEST_SKIP() << "needs " << tool;
    struct Case {
        const char* language;
        const char* fontScale;
    };
    for (const Case& c : {Case{"ENU", "1"}, Case{"DEU", "1.5"}}) {
        SCOPED_TRACE(c.language);
        const char* shared = std::getenv("DISPLAY");
        const std::string sharedDisplay = shared ? shared : "";
        constexpr int kScreenHeight = 1200;
        std::optional<shelltest::PrivateDesktop> desktop(std::in_place, 1600, kScreenHeight);
        ASSERT_TRUE(desktop->ready());
        fptest::TempDir dir;
        const std::string document = (dir / "sample.pdf").string();
        fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), document});
        fptest::BackgroundRun host({"/usr/bin/env", "KV_STD_USERDATA=" + (dir / "user").string(),
                                    std::string("GDK_DPI_SCALE=") + c.fontScale, fphostPath(),
                                    "--language", c.language, document},
                                   dir / "output.txt");
        Placed main, doc;
        auto placedApart = [&] {
            return placedWindow(host.pid(), "^fphost$", main) && main.top >= 0 &&
                   placedWindow(host.pid(), "^sample\\.pdf$", doc) && doc.top >= 0 &&
                   doc.frameTop() >= main.frameBottom();
        };
        EXPECT_TRUE(host.waitFor(placedApart)) << "main " << main << ", document " << doc << "\n"
                                               << host.output();
        EXPECT_GT(main.top, 0) << "no frame: no window manager";
        EXPECT_LE(doc.frameBottom(), kScreenHeight) << doc;
        kill(host.pid(), SIGTERM);
        EXPECT_EQ(host.endingSignal(), SIGTERM) << host.output();
        desktop.reset();
        setenv("DISPLAY", sharedDisplay.c_str(), 1);
    }
}
