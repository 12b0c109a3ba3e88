// A damaged "Folioprep21.prefs" told to the user once, through the host's own note at its first
// idle after start-up (never during the plug-in's start), with the file kept aside and the
// defaults used; a good file gives no note. Headless and in batch runs the note is on standard
// error of the real host; with windows the note is a modal the test answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "in_process_session.h"
#include "shell/plugin_main.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

struct PrefsCase {
    const char* what;
    std::string bytes;
    const char* fault; // how the note says what is wrong; null: a good file
};

const std::vector<PrefsCase>& prefsCases() {
    static const std::vector<PrefsCase> cases = {
        {"cut short", "UIVERSION=20.05\nJPEGQ=7", "(cut short)"},
        {"a line without '='", "UIVERSION=20.05\nJPEGQ\nX=1\n", "line 2 \"JPEGQ\" has no '='"},
        {"a zero byte", std::string("UIVERSION=20.05\n\0JPEGQ=7\n", 25), "a zero byte"},
        {"good", "UIVERSION=20.05\nJPEGQ=7\n", nullptr},
    };
    return cases;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

fs::path writePrefs(const fptest::TempDir& user, const std::string& bytes) {
    fs::create_directories(user / "Config");
    const fs::path prefs = user / "Config" / "Folioprep21.prefs";
    fptest::writeFile(prefs, bytes);
    return prefs;
}

// What a run left: the note once when the file was damaged, the file's bytes kept whole beside
// it, and nothing of the kind for a good file, which stays in use.
void checkNoteAndFile(const PrefsCase& c, const std::string& out, const fs::path& prefs) {
    const fs::path aside = prefs.string() + ".damaged";
    if (!c.fault) {
        EXPECT_EQ(out.find("is damaged"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(aside));
        // Read as good: written back with its keys (and what the tools added).
        EXPECT_NE(fptest::readFile(prefs).find("UIVERSION=20.05\n"), std::string::npos);
        return;
    }
    const std::string head = "The settings file " + prefs.string() + " is damaged (";
    EXPECT_EQ(occurrences(out, head), 1u) << out;
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string note = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(note.find(c.fault), std::string::npos) << note;
    EXPECT_NE(note.find("It was kept as " + aside.string() + "."), std::string::npos) << note;
    EXPECT_NE(note.find("The default settings are used."), std::string::npos) << note;
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(fptest::readFile(aside), c.bytes);
}

} // namespace

TEST(SettingsNote, TheRealHostHeadlessAndInBatchPrintsItOnceOnStandardError) {
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    const std::vector<std::vector<std::string>> runs = {{fphost, "--headless"},
                                                        {fphost, "batch", "--list"}};
    for (const auto& run : runs) {
        for (const PrefsCase& c : prefsCases()) {
            SCOPED_TRACE(run.back() + std::string(": ") + c.what);
            fptest::TempDir user;
            const fs::path prefs = writePrefs(user, c.bytes);
            std::vector<std::string> argv = {"env", "XDG_CONFIG_HOME=" + user.path().string(),
                                             "KV_STD_USERDATA=" + user.path().string()};
            argv.insert(argv.end(), run.begin(), run.end());
            const auto r = fptest::runProgram(argv);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            checkNoteAndFile(c, r.out, prefs);
        }
    }
}

// With windows the note is the host's modal: none is open while the plug-in starts, one opens at
// the first idle. Two answers wait, so that a second note would be counted instead of hanging.
TEST(SettingsNote, WithWindowsTheNoteOpensAtTheFirstIdleNotDuringStart) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "no display";
    for (const PrefsCase& c : prefsCases()) {
        SCOPED_TRACE(c.what);
        fptest::TempDir user;
        const fs::path prefs = writePrefs(user, c.bytes);
        auto report = shelltest::runChildSession(user.path().string(), [](std::ostream& r) {
            shelltest::linkResources();
            fphost::Host::reset();
            fphost::Views::reset(true);
            fphost::Views& views = fphost::Views::instance();
            for (int i = 0; i < 2; ++i)
                fphost::whenAlertShown([] { fphost::answerOpenAlert(); });
            fphost::PlugIn plugin =
                fphost::PlugIn::start(&PlugInMain, "folioprep21 (in-process)", views.mainWindow);
            r << "running=" << (plugin.state() == fphost::PlugIn::State::Running) << "\n";
            r << "atStart=" << views.alertsShown.size() << "\n";
            fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
            shelltest::pump();
            r << "shown=" << views.alertsShown.size() << "\n";
            std::string notes;
            for (const std::string& note : views.alertsShown)
                notes += note + "\n";
            // One line per note: the report's lines are key=value.
            for (char& ch : notes)
                if (ch == '\n')
                    ch = '|';
            r << "notes=" << notes << "\n";
            shelltest::unloadAndReport(r, plugin);
        });
        EXPECT_EQ(report["exit"], "0");
        EXPECT_EQ(report["running"], "1");
        EXPECT_EQ(report["atStart"], "0");
        EXPECT_EQ(report["shown"], c.fault ? "1" : "0") << report["notes"];
        EXPECT_EQ(report["after.idle"], "0");
        std::string notes = report["notes"];
        for (char& ch : notes)
            if (ch == '|')
                ch = '\n';
        checkNoteAndFile(c, notes, prefs);
    }
}
