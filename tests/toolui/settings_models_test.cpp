// The global settings file and its options, and the module-wide colour-table list with
// "ColorTable21.prefs": files made here in a user-data folder of the test's own, read back and
// compared, damaged files left on disk as they were.
#include "toolui/settings_file.h"

#include <arpa/inet.h>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/xml_part.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_color.h"
#include "core/host.h"
#include "core/in_process_tables.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_color_book_cache.h"
#include "masterdata/md_query.h"
#include "masterdata/md_server_peer.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_data.h"
#include "toolui/report_list.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui_environment.h"

using fptest::OwnEnvironment;
using fptest::UserData;

namespace {

// A user-data folder and plug-in folder of the test's own with the settings read from them;
// the settings are unloaded (and written) when the object goes.
class SettingsFixture {
public:
    // An empty text still makes the Config folder but leaves it without a settings file, so the
    // settings start from nothing. The file has to be in place before ReadSettings below, since
    // that call fills the settings object the tests then ask.
    explicit SettingsFixture(const std::string& settingsText = std::string(),
                             bool write = true)
        : own_(plugin_.path().string()) {
        if (write) {
            std::filesystem::create_directories(config());
            if (!settingsText.empty())
                fptest::writeFile(config() / "Folioprep21.prefs", settingsText);
        }
        ReadSettings("Folioprep21.prefs");
    }
    // The body runs before the members are destroyed, so the settings are written while the
    // temporary folders still exist.
    ~SettingsFixture() { WriteSettings(); }
    SettingsFixture(const SettingsFixture&) = delete;
    SettingsFixture& operator=(const SettingsFixture&) = delete;

    std::filesystem::path user() const { return user_.path(); }
    std::filesystem::path config() const { return user_.path() / "Config"; }
    std::filesystem::path pool() const { return user_.path() / "ColorTables"; }

private:
    // Declaration order matters. own_ is built from the path of plugin_, so plugin_ has to stand
    // before it, and the reverse order of destruction takes the environment away before the
    // folders.
    UserData user_;
    fptest::TempDir plugin_;
    OwnEnvironment own_;
};

// No settings object and a key that is not stored both give "<missing>", which keeps an absent key
// apart from one stored with an empty value. The text is returned as a string of its own, so it
// stays valid when the settings change later.
std::string settingsValue(const char* key) {
    const char* value = nullptr;
    if (!GlobalSettings() || GlobalSettings()->GetString(key, &value) != ConfigFile::kOk)
        return "<missing>";
    return value;
}

// A colour table of the pool whose name is its file name's stem.
void writeColorTable(const std::filesystem::path& folder, const std::string& stem) {
    // The one colour carries the stem too: "a" gives the file "a.xml" with the colour "a Red".
    fptest::writeFile(folder / (stem + ".xml"),
                      "<ColorTable Name=\"" + stem + "\">\n<Color Name=\"" + stem +
                          " Red\" CMYK=\"0 1 1 0\"/>\n</ColorTable>\n");
}

// A loop-back port that was free a moment ago and on which nothing listens.
int closedPort() {
    // The port in the zeroed address is 0, so bind lets the system choose a free one and
    // getsockname tells which. The socket is closed without ever listening, so a later connection
    // to that port is refused at once instead of waiting for a time-out.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Stays the answer when bind or getsockname fails.
    int port = 9;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Gives the list's file names in list order, without ".xml", with "-" added to a table not in use:
// "b-" is table "b" switched off. A null list gives no names, so a comparison fails with a
// readable difference instead of a crash.
std::vector<std::string> tableNames(const ColorBookList* list) {
    std::vector<std::string> names;
    for (int i = 0; list && i < list->count(); ++i)
        names.push_back(list->at(i)->fileName() + (list->isEnabled(i) ? "" : "-"));
    return names;
}

} // namespace

TEST(SettingsFile, JpegQualityIsClampedAndDefaultsTo90) {
    struct Case {
        const char* text;
        int quality;
    };
    // Numbers are brought into 1 to 100: 0 and -4 become 1, 250 becomes 100. A missing key and a
    // value that is no number give 90; "abc" is therefore not read as 0, which would have come out
    // as 1.
    const Case cases[] = {{"JPEGQ=0\n", 1},   {"JPEGQ=-4\n", 1}, {"JPEGQ=250\n", 100},
                          {"JPEGQ=75\n", 75}, {"OTHER=1\n", 90}, {"JPEGQ=abc\n", 90}};
    EXPECT_EQ(GetJpegQuality(), 90); // without settings
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsFixture settings(c.text);
        EXPECT_EQ(GetJpegQuality(), c.quality);
    }
}

TEST(SettingsFile, TheIccProfileFolderFallsBackToTheInstallationsAndItsDefaultIsNotStored) {
    SettingsFixture settings("JPEGQ=80\n");
    fptest::TempDir other;
    // Taken before any folder is set, so it is the default that the later steps must fall back to.
    const std::string fallback = ToolEnvironment::Get()->ICCProfileFolder();
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(GetICCProfileFolder(), fallback);

    // An existing folder without a separator is stored with one.
    SetICCProfileFolder(other.path().c_str());
    EXPECT_EQ(settingsValue("CMM_ICC"), other.path().string() + "/");
    EXPECT_EQ(GetICCProfileFolder(), other.path().string() + "/");
    // A missing folder changes nothing.
    SetICCProfileFolder((other.path() / "gone").c_str());
    EXPECT_EQ(settingsValue("CMM_ICC"), other.path().string() + "/");
    // A key of its own that names a missing folder gives the default, not "CMM_ICC".
    GlobalSettings()->SetString("SPOT_ICC", (other.path() / "gone/").c_str());
    EXPECT_EQ(GetICCProfileFolder("SPOT_ICC"), fallback);
    // This key is not stored at all, so the answer is the folder under "CMM_ICC". "SPOT_ICC" above
    // is stored but names a missing folder, and that goes straight to the default.
    EXPECT_EQ(GetICCProfileFolder("NO_SUCH_KEY"), other.path().string() + "/");
    // The default folder removes the key.
    SetICCProfileFolder(fallback.c_str());
    EXPECT_EQ(settingsValue("CMM_ICC"), "<missing>");
    // "CMM_ICC" has just been removed, so the folder found next can only come from "SPOT_ICC"
    // itself.
    SetICCProfileFolder(other.path().c_str(), "SPOT_ICC");
    EXPECT_EQ(GetICCProfileFolder("SPOT_ICC"), other.path().string() + "/");
}

// A chooser of a profile to open starts where profiles are: the folder it is given when that
// holds some (at any depth) or names one, else the user's profile folder, else the installed
// profiles (a fresh user's folder is empty).
TEST(SettingsFile, AProfileChooserStartsWhereProfilesAre) {
    SettingsFixture settings("JPEGQ=80\n");
    fptest::TempDir mine, other;
    // The user's folder is set but holds no profile yet, so the chooser has to pass over it until
    // "House.icc" is written near the end.
    SetICCProfileFolder(mine.path().c_str());
    // The installation's profiles: one, there while the test runs.
    const std::string installed = ToolEnvironment::Get()->InstalledICCProfileFolder();
    ASSERT_FALSE(installed.empty());
    std::filesystem::create_directories(installed);
    const std::filesystem::path shipped = std::filesystem::path(installed) / "Shipped.icc";
    fptest::writeFile(shipped, "profile bytes");
    // Removes the profile at the end of the test, also when an ASSERT returns early. The
    // error_code form of remove does not throw on a file-system error, which matters in a
    // destructor.
    struct Removed {
        std::filesystem::path file;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } removed{shipped};
    const std::string empty = other.path().string();
    // A file of another kind does not make this a folder of profiles: the next two checks still
    // expect the installation's.
    fptest::writeFile(other.path() / "notes.txt", "not a profile");
    // Nothing in the user's folder nor in the one given: the installation's.
    EXPECT_EQ(ProfileChooserFolder(empty), installed);
    EXPECT_EQ(ProfileChooserFolder(""), installed);
    // A profile's path: its own folder, whatever it holds besides.
    EXPECT_EQ(ProfileChooserFolder(shipped.string()), shipped.parent_path().string());
    // A folder holding a profile below it is kept.
    std::filesystem::create_directories(other.path() / "press");
    // The upper-case ending and the subfolder are both part of the check: the search goes below
    // the given folder and takes "ICM" like "icm".
    fptest::writeFile(other.path() / "press" / "Proof.ICM", "profile bytes");
    EXPECT_EQ(ProfileChooserFolder(empty), empty);
    // The user's folder, once it holds one, comes before the installation's.
    fptest::writeFile(mine.path() / "House.icc", "profile bytes");
    // With an empty argument the search begins at the user's folder. The answer has the separator
    // at its end that SetICCProfileFolder stored.
    EXPECT_EQ(ProfileChooserFolder(""), GetICCProfileFolder());
}

TEST(SettingsFile, WrittenToTheConfigurationFolderAndReadBackEqualInAnyNumberLocale) {
    // Kept outside the block so that the text can be checked after the fixture has gone and the
    // number locale is back to "C".
    std::string written;
    {
        SettingsFixture settings("UIVERSION=21.00.018\n");
        EXPECT_STREQ(GetSettingsFilePath(),
                     (settings.config() / "Folioprep21.prefs").c_str());
        // A second read only renames the file; the settings object stays.
        ConfigFile* first = GlobalSettings();
        EXPECT_TRUE(ReadSettings("Folioprep21.prefs"));
        EXPECT_EQ(GlobalSettings(), first);
        // German writes 12.5 as "12,5", so a writer or reader that followed the locale would spoil
        // the value. setlocale gives null where this locale is not installed; the test then runs
        // in the locale it had, and there is nothing to set back.
        const char* old = setlocale(LC_NUMERIC, "de_DE.UTF-8");
        GlobalSettings()->SetDouble("GEO_WIDTH", 12.5);
        GlobalSettings()->SetLong("JPEGQ", 70);
        // This also unloads the settings, so the read below takes its values from the disk and not
        // from memory. The pointer kept in first must not be used from here on.
        WriteSettings();
        written = fptest::readFile(settings.config() / "Folioprep21.prefs");
        EXPECT_TRUE(ReadSettings("Folioprep21.prefs"));
        double width = 0;
        EXPECT_EQ(GlobalSettings()->GetDouble("GEO_WIDTH", width), ConfigFile::kOk);
        // 12.5 has an exact binary form, so plain equality is right and any loss on the way
        // through the text would show.
        EXPECT_EQ(width, 12.5);
        EXPECT_EQ(GetJpegQuality(), 70);
        if (old)
            setlocale(LC_NUMERIC, "C");
    }
    EXPECT_NE(written.find("GEO_WIDTH=12.5"), std::string::npos) << written;
}

TEST(SettingsFile, AFileThatDoesNotReadOrEndsWithoutKeysStaysOnDiskByteForByte) {
    static const char kBinary[] = "UIVERSION=20.05\n\0\x01\xff garbage";
    // The length is given because the bytes contain a zero: built from the pointer alone, the
    // string would end after the first line. The minus one drops only the terminator that the
    // compiler adds.
    const std::string binary(kBinary, sizeof kBinary - 1);
    struct Case {
        const char* what;
        std::string bytes;
        // Whether the reader must treat the bytes as damaged. Blank lines hold no key but are no
        // damage, so that file gets no copy set aside.
        bool damaged;
    };
    // A file cut short ends inside its last line: in a value or in a key.
    const Case cases[] = {{"binary", binary, true},
                          {"only blanks", "   \n\n", false},
                          {"cut in a value", "UIVERSION=20.05\nJPEGQ=7", true},
                          {"cut in a key", "UIVERSION=20.05\nJPE", true},
                          {"a line without '='", "UIVERSION=20.05\nJPEGQ\nX=1\n", true}};
    // The cut files are the subtle ones. "JPEGQ=7" without a line end reads like a good line but
    // may be the start of "JPEGQ=75", so a last line without its end condemns the whole file. The
    // intact "UIVERSION=20.05" before it is not used either, which the expected default of 2100
    // shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::path file;
        {
            SettingsFixture settings(c.bytes);
            file = settings.config() / "Folioprep21.prefs";
            // The damaged file gives the defaults; its bytes are kept aside whole.
            EXPECT_EQ(GetUIVersion(), 2100);
            EXPECT_EQ(GetJpegQuality(), 90);
            const std::filesystem::path aside = settings.config() / "Folioprep21.prefs.damaged";
            EXPECT_EQ(std::filesystem::exists(aside), c.damaged);
            if (c.damaged) {
                EXPECT_EQ(fptest::readFile(aside), c.bytes);
                // Gives the settings something to write. In the undamaged case nothing is set, so
                // there are no keys and the write below must leave the blank file as it is.
                GlobalSettings()->SetLong("JPEGQ", 50);
            }
            WriteSettings();
            // What is written in its place holds what was set since, not the damaged keys.
            const std::string written = fptest::readFile(file);
            if (c.damaged) {
                EXPECT_NE(written.find("JPEGQ=50\n"), std::string::npos) << written;
                // The old key would appear here if any line of the damaged file had reached the
                // settings object.
                EXPECT_EQ(written.find("UIVERSION"), std::string::npos) << written;
                // Read a second time because the write in between must not touch the copy set
                // aside.
                EXPECT_EQ(fptest::readFile(aside), c.bytes);
            } else {
                EXPECT_EQ(written, c.bytes);
            }
        }
    }
    // A settings "file" that is a folder is not replaced either.
    SettingsFixture settings;
    // The default fixture wrote no settings file, so this name is still free for a folder.
    const std::filesystem::path folder = settings.config() / "Folioprep21.prefs";
    // Unloads the settings first. While they are loaded, ReadSettings would only take over the
    // file name and would not look at the folder.
    WriteSettings();
    // The inner folder makes a replacement visible: it would be gone if the write had removed the
    // folder to put a file there.
    std::filesystem::create_directories(folder / "inside");
    ReadSettings("Folioprep21.prefs");
    GlobalSettings()->SetLong("JPEGQ", 50);
    WriteSettings();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}

TEST(SettingsFile, TextBufferConversionsOfTheAnsiCodePage) {
    // "Grün" in UTF-8 and in Windows-1252.
    EXPECT_STREQ(ConvertToTextBuffer("Gr\xc3\xbcn"), "Gr\xfcn");
    // The way back: the single byte 0xFC becomes the two bytes 0xC3 0xBC.
    EXPECT_STREQ(ToUtf8TextBuffer("Gr\xfcn"), "Gr\xc3\xbcn");
    EXPECT_STREQ(ConvertToTextBuffer(nullptr), "");
    // Only a path without an ending of its own gets a slash. A drive's colon and a backslash count
    // as endings, so "C:" and "C:\old\" come back as they were.
    EXPECT_EQ(WithFolderSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(WithFolderSeparator("C:"), "C:");
    EXPECT_EQ(WithFolderSeparator("C:\\old\\"), "C:\\old\\");
}

// The host's language setting as the text tables' index. Each host configuration needs a host
// of its own, so the host is replaced in a child process and the answers come back in a pipe.
TEST(SettingsFile, TheHostsLanguageSettingsGiveTheTextTablesIndex) {
    struct Case {
        const char* setting;
        int index;
    };
    // A code counts in all capitals or all small letters, but not mixed: "DEU" and "deu" give 1,
    // "Deu" gives 0. Three letters decide, so "DEUTSCH" is also 1. An unknown code, an empty one
    // and one that is too short give 0, the index of "ENU".
    const Case cases[] = {
        {"ENU", 0},  {"DEU", 1},  {"GER", 1},  {"ESP", 2},     {"SPA", 2},  {"FRA", 3},
        {"FRE", 3},  {"ITA", 4},  {"JPN", 5},  {"CHS", 6},     {"CHT", 6},  {"CHN", 6},
        {"KOR", 7},  {"POR", 8},  {"PTB", 8},  {"RUS", 9},     {"THA", 10}, {"tha", 10},
        {"ROM", 11}, {"RUM", 11}, {"RON", 11}, {"HUN", 12},    {"deu", 1},  {"Deu", 0},
        {"NLD", 0},  {"", 0},     {"X", 0},    {"DEUTSCH", 1}, {"hun", 12}};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child starts with a copy of this process and can replace its host as often as it likes;
    // the parent's host, which the other tests go on using, is not touched.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string answers;
        for (const Case& c : cases) {
            fphost::HostConfig config;
            config.headless = true;
            config.uiLanguage = c.setting;
            fphost::Host::reset(config);
            // The tables are bound again after each reset, so the language is asked of the new
            // host and not through what was bound for the one before.
            fphost::bindInProcessTables();
            // One line for each case, in the order of the cases, which is how the parent matches
            // answers to settings.
            answers += std::to_string(GetHostLanguage()) + "\n";
        }
        // With 29 cases of at most three bytes each, all answers stay under 90 bytes. That fits
        // into a pipe at once, so a single write is enough and a short count means failure.
        const bool sent = write(fds[1], answers.data(), answers.size()) ==
                          static_cast<ssize_t>(answers.size());
        // _exit leaves without running the exit handlers and static destructors copied from the
        // parent, and without a second report from the test framework. The status is all the
        // parent learns of a failed write.
        _exit(sent ? 0 : 1);
    }
    // The parent must give up its own writing end: as long as one is open, the read below would
    // never see the end of the data and would wait for ever.
    close(fds[1]);
    std::string answers;
    char buffer[256];
    // Reads until the child has closed its end, and before waiting for it, so that the child
    // cannot be stuck on a full pipe while the parent waits for its exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        answers.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Start of the current answer line. A missing line stops the test below instead of comparing
    // the remaining cases with the wrong text.
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.setting + "\"");
        const std::size_t end = answers.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(answers.substr(at, end - at), std::to_string(c.index));
        at = end + 1;
    }
}

TEST(ColorTableList, TheUsersOrderIsKeptUnlessTheSettingsDescribeHalfThePoolOrLess) {
    struct Case {
        const char* what;
        std::vector<std::string> stored; // in the settings' order, "-" at the end: not in use
        std::vector<std::string> expected;
    };
    // The pool has ten tables. Six known names are more than half, so the stored order holds; five
    // are exactly half and do not count. In the last case "gone", "../c" and "/etc/passwd" find
    // nothing, but the other six names do, so the order stays. Table "c" is not reached through
    // its path and follows with the rest. Sorting goes by byte value, so capitals come before
    // small letters: E, H, J, a.
    const Case cases[] = {
        {"six of ten: the order and flags stay, the rest follows in file order",
         {"J", "b-", "H", "a", "E-", "c"},
         {"J", "b-", "H", "a", "E-", "c", "d", "f", "g", "i"}},
        {"five of ten: sorted, every table in use",
         {"J", "b-", "H", "a", "E-"},
         {"E", "H", "J", "a", "b", "c", "d", "f", "g", "i"}},
        {"a missing table, a stored name in other letters and a path are skipped",
         {"J", "gone", "B", "../c", "H", "a", "e", "/etc/passwd", "D.XML"},
         {"J", "b", "H", "a", "E", "d", "c", "f", "g", "i"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFixture settings("JPEGQ=90\n");
        for (const char* stem : {"a", "b", "c", "d", "E", "f", "g", "H", "i", "J"})
            writeColorTable(settings.pool(), stem);
        // Never listed unless the settings name it.
        fptest::writeFile(settings.pool() / "SCVarnish", "<ColorTable Name=\"V\">\n"
                                                         "<Color Name=\"V\" CMYK=\"0 0 0 0\"/>\n"
                                                         "</ColorTable>\n");
        // Builds the stored form with numbers from 1. For "b-" in second place this gives
        // "CTAB_T2=b" and "CTAB_U2=0"; a table in use gets no "CTAB_U" line, since use is the
        // default.
        std::string prefs = "CTAB_NUM=" + std::to_string(c.stored.size()) + "\n";
        for (size_t i = 0; i < c.stored.size(); ++i) {
            std::string name = c.stored[i];
            // A lone "-" is taken as a name, so that removing the mark cannot leave an empty one.
            const bool off = name.back() == '-' && name.size() > 1;
            if (off)
                name.pop_back();
            prefs += "CTAB_T" + std::to_string(i + 1) + "=" + name + "\n";
            if (off)
                prefs += "CTAB_U" + std::to_string(i + 1) + "=0\n";
        }
        // Written after the fixture has read its settings, which is early enough: the list is made
        // from this file at the first GetColorTableList.
        fptest::writeFile(settings.config() / "ColorTable21.prefs", prefs + "CTAB_LABP=1\n");
        const ColorBookList* list = GetColorTableList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(tableNames(list), c.expected);
        // Index 0 follows "CTAB_LABP", which is stored here. Index 1 has no key in this file and
        // is on by default.
        EXPECT_TRUE(list->preferLab(0));
        EXPECT_TRUE(list->preferLab(1));
        EXPECT_EQ(GetColorTableList(), list); // made once
    }
}

TEST(ColorTableList, TheSettingsWrittenAtUnloadReadBackToTheSameList) {
    std::vector<std::string> before;
    fptest::TempDir keep;
    {
        SettingsFixture settings("JPEGQ=90\n");
        // The last literal is in two parts because "b" and "e" are hexadecimal digits: written in
        // one, they would be read as part of the escape before them.
        for (const char* stem : {"Alpha", "Beta", "Gamma", "\xc3\x9c" "bersee"})
            writeColorTable(settings.pool(), stem);
        // An old file: names in Windows-1252 find their UTF-8 files.
        fptest::writeFile(settings.config() / "ColorTable21.prefs",
                          "CTAB_NUM=3\nCTAB_T1=Gamma\nCTAB_T2=\xdc" "bersee\nCTAB_U2=0\n"
                          "CTAB_T3=Alpha.XML\n");
        // Three of the four tables are described, which is more than half, so the stored order
        // holds and "Beta" comes last. "Alpha.XML" finds "Alpha.xml" although its ending is given
        // and in other letters.
        ColorBookList* list = GetColorTableList();
        ASSERT_NE(list, nullptr);
        before = tableNames(list);
        EXPECT_EQ(before, (std::vector<std::string>{"Gamma", "\xc3\x9c" "bersee-", "Alpha",
                                                   "Beta"}));
        // Takes "Beta" from the last place to the first: Beta, Gamma, Übersee, Alpha. Übersee is
        // now third, so its number in the file must change from 2 to 3, and its flag must move
        // with it.
        list->move(3, 0);
        before = tableNames(list);
        // Writes the table list along with the settings and unloads both, so list must not be used
        // after this line. The names are now stored in UTF-8, whatever the old file used.
        WriteSettings();
        const std::string written = fptest::readFile(settings.config() / "ColorTable21.prefs");
        EXPECT_NE(written.find("CTAB_NUM=4\n"), std::string::npos) << written;
        EXPECT_NE(written.find("CTAB_T3=\xc3\x9c" "bersee\nCTAB_U3=0\n"), std::string::npos)
            << written;
        ReadSettings("Folioprep21.prefs");
        EXPECT_EQ(tableNames(GetColorTableList()), before);
    }
}

TEST(ColorTableList, ThePoolFolderSettingAndItsDefault) {
    SettingsFixture settings("JPEGQ=90\n");
    fptest::TempDir other;
    writeColorTable(settings.pool(), "Local");
    writeColorTable(other.path(), "Elsewhere");
    EXPECT_EQ(GetColorPoolFolder(), settings.pool().string() + "/");
    EXPECT_EQ(tableNames(GetColorTableList()), std::vector<std::string>{"Local"});
    // A change through the model has to reach the module-wide list: the list made for the old pool
    // may not be handed out again.
    DialogData model;
    model.SetColorPoolFolder(other.path().c_str());
    EXPECT_EQ(settingsValue("COL_POOL"), other.path().string() + "/");
    EXPECT_EQ(tableNames(GetColorTableList()), std::vector<std::string>{"Elsewhere"});
    EXPECT_FALSE(IsMasterDataColorPool());
    // A missing folder changes nothing; the default folder removes the key.
    model.SetColorPoolFolder((other.path() / "gone").c_str());
    EXPECT_EQ(settingsValue("COL_POOL"), other.path().string() + "/");
    model.SetColorPoolFolder(settings.pool().c_str());
    EXPECT_EQ(settingsValue("COL_POOL"), "<missing>");
    EXPECT_EQ(tableNames(GetColorTableList()), std::vector<std::string>{"Local"});
    // A pool named in the settings but gone gives the default pool.
    WriteSettings();
    // Done between the unload and the next read. Any earlier, and WriteSettings would have written
    // the loaded settings over this text.
    fptest::writeFile(settings.config() / "Folioprep21.prefs",
                      "COL_POOL=" + (other.path() / "gone").string() + "/\n");
    ReadSettings("Folioprep21.prefs");
    EXPECT_EQ(GetColorPoolFolder(), settings.pool().string() + "/");
}

TEST(ColorTableList, MatchingStoredNamesToFileNames) {
    struct Case {
        const char* name;
        const char* file;
        bool matches;
    };
    // Letter case does not count. The file's ".xml" may be missing from the stored name, but not
    // the other way round: the name "HKS K.xml" does not find a file "HKS K". Only that exact
    // ending is left out, so "HKS K.xmlx" does not match, and a name that is just the beginning of
    // another does not either.
    const Case cases[] = {{"HKS K", "HKS K.xml", true}, {"hks k", "HKS K.XML", true},
                          {"HKS K", "hks k", true},     {"HKS", "HKS K.xml", false},
                          {"HKS K.xml", "HKS K", false}, {"HKS K", "HKS K.xmlx", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.file);
        EXPECT_EQ(MatchesTableFileName(c.name, c.file), c.matches);
    }
}

TEST(ColorTableList, AnUnreachableServerSwitchesMasterDataOffAndTheLocalPoolIsUsed) {
    SettingsFixture settings("PRTSER=127.0.0.1\nMDSUSE=0\n");
    // A log-on of the user's own and a port on which nothing listens: the connection is refused.
    const std::string logon = (settings.user() / "logon").string();
    // The log-on is complete, so the failure tested here comes from the connection and not from a
    // missing user.
    ASSERT_TRUE(mdsWriteLogonFile(logon, "alice", "secret"));
    // These values hold for the whole process and are put back by the last two lines. Between here
    // and there use EXPECT and not ASSERT: an ASSERT would return early and leave the changed port
    // and log-on to the tests that follow.
    const std::string oldLogon = MDSSettings::cacheLogonFile();
    const int oldPort = MDSSettings::defaultServerPort();
    MDSSettings::setCacheLogonFile(logon);
    MDSSettings::setDefaultServerPort(closedPort());
    writeColorTable(settings.pool(), "Local");
    DialogData model;
    EXPECT_FALSE(IsMasterDataUsed());
    EXPECT_EQ(GetMasterDataServer(), "127.0.0.1");
    // Switching on tries the server first and answers whether that worked. A refusal leaves
    // "MDSUSE" at 0 and no source behind.
    EXPECT_FALSE(model.SetMasterDataUse(true));
    EXPECT_EQ(settingsValue("MDSUSE"), "0");
    EXPECT_EQ(MasterDataSource(), nullptr);
    EXPECT_TRUE(model.SetMasterDataUse(false));
    // The same name changes nothing.
    EXPECT_TRUE(model.SetMasterDataServer("127.0.0.1"));
    EXPECT_EQ(settingsValue("PRTSER"), "127.0.0.1");
    // Used but unreachable: the tables of the pool, and "MDSUSE" off again.
    GlobalSettings()->SetLong("MDSUSE", 1);
    // The key was set directly because the model would have refused to switch on. The load is
    // therefore what finds the server silent, falls back to the pool and clears the key.
    EXPECT_EQ(tableNames(model.LoadColorTable()), std::vector<std::string>{"Local"});
    EXPECT_FALSE(IsMasterDataUsed());
    // A server change while master data is off answers true; an empty name removes the key.
    EXPECT_TRUE(model.SetMasterDataServer("Other"));
    EXPECT_EQ(settingsValue("PRTSER"), "Other");
    // Server names are compared without regard to letter case, so "other" is the name already
    // stored and its spelling stays "Other".
    EXPECT_TRUE(model.SetMasterDataServer("other"));
    EXPECT_EQ(settingsValue("PRTSER"), "Other");
    EXPECT_TRUE(model.SetMasterDataServer(""));
    EXPECT_EQ(settingsValue("PRTSER"), "<missing>");
    // Without a server name there is nothing to connect to.
    EXPECT_FALSE(ConnectMasterData());
    MDSSettings::setCacheLogonFile(oldLogon);
    MDSSettings::setDefaultServerPort(oldPort);
}

namespace {

// Our master-data server with two colour books in the tool set's order (the second not in use)
// and a log-on of its user; the service access the test edits the server with.
class MasterDataPeer {
public:
    // server_ is already built when the body runs, so its port is known here, and the old port and
    // log-on file have been saved by the member initialisers. A failure cannot be returned from a
    // constructor: it is recorded, and ready() stays false for the test to ask.
    MasterDataPeer() {
        fptest::useFreeReceiverPorts();
        MDSSettings::setDefaultServerPort(server_.port());
        EXPECT_TRUE(mdsWriteLogonFile(logon(), fptest::MDServerProcess::kUser,
                                      fptest::MDServerProcess::kPassword));
        MDSSettings::setCacheLogonFile(logon());
        EXPECT_TRUE(MDServiceAccess::init(MDServiceAccess::XMLParser::Left).ok());
        MDServiceAccess::getService("127.0.0.1", server_.port(), fptest::MDServerProcess::kUser,
                                    fptest::MDServerProcess::kPassword, "test", admin_);
        if (!admin_) {
            ADD_FAILURE() << "no service of our server: " << server_.log();
            return;
        }
        // The identifiers are given by the stored books, so both books have to exist before the
        // order that refers to them can be filled.
        const std::string solid = addBook("Pantone Solid", {"Red 032"});
        const std::string hks = addBook("HKS Selection", {"HKS 43"});
        MDDataPtr order;
        EXPECT_TRUE(admin_->create("ColorBookOrder", order).ok());
        order->setAttribute("Name", "DunmerelleColorBookOrder");
        // The items are created in the order of this list, and that is the order the tests expect
        // the tables in. The second is stored as not active and shows up as "HKS Selection-".
        for (const auto& [id, active] : {std::pair{solid, true}, std::pair{hks, false}}) {
            MDS_SERVICE_ERROR e;
            MDElementPtr item;
            order->createElement(e, "ColorBookOrderItem", item);
            if (!item.as<MDColorBookOrderItem>()) {
                ADD_FAILURE() << "no order item";
                return;
            }
            item.as<MDColorBookOrderItem>()->setColorBookID(id);
            item.as<MDColorBookOrderItem>()->setActive(active);
        }
        // The only place where ready_ becomes true, so each early return above leaves it false.
        ready_ = admin_->update(order).ok();
    }
    // The service handle goes first, while the service access is still initialised. The code under
    // test may have initialised it as well, so the loop runs until the count is zero and the next
    // test starts afresh. The settings changed in the constructor are put back after that.
    ~MasterDataPeer() {
        admin_.reset();
        while (MDServiceAccess::initCount() > 0)
            MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
        MDSSettings::setDefaultServerPort(oldPort_);
        MDSSettings::setReceiverPortRange(31273, 31306);
        MDSSettings::setCacheLogonFile(oldLogon_);
    }
    MasterDataPeer(const MasterDataPeer&) = delete;
    MasterDataPeer& operator=(const MasterDataPeer&) = delete;

    bool ready() const { return ready_; }
    IMDService& admin() { return *admin_; }
    std::string logon() const { return (dir_.path() / "logon").string(); }
    // Name and colours are set on the local item and reach the server together with the update.
    // The identifier is read after that, and the caller uses it to refer to the book.
    std::string addBook(const std::string& name, const std::vector<std::string>& colors) {
        MDDataPtr item;
        EXPECT_TRUE(admin_->create("ColorBook", item).ok());
        item.as<MDColorBook>()->setName(name);
        for (const std::string& color : colors)
            addColor(item, color);
        EXPECT_TRUE(admin_->update(item).ok());
        std::string id;
        item->getID(id);
        return id;
    }
    // Changes only the item in memory; the caller has to send it with update. The Lab values are
    // the same for each colour, since the tests compare names only.
    static void addColor(MDDataPtr& book, const std::string& name) {
        MDS_SERVICE_ERROR e;
        MDElementPtr color;
        book.as<MDColorBook>()->addColor(e, color);
        color.as<MDColor>()->setName(name);
        color.as<MDColor>()->setLab({40, 20, -30});
    }
    // Fetches the book by name from the server, so a change is made on its current state. Anything
    // but exactly one match is recorded as a failure, and no match gives an empty pointer.
    MDDataPtr serverBook(const std::string& name) {
        std::vector<MDDataPtr> books;
        admin_->query("ColorBook", MDQueryPtr(new MDAttributeQuery("Name", name)), books);
        EXPECT_EQ(books.size(), 1u) << name;
        return books.empty() ? MDDataPtr() : books[0];
    }
    // Each table as "name: colour, colour" with "-" after the name of one not in use.
    static std::vector<std::string> tables(ColorBookList* list) {
        std::vector<std::string> out;
        for (int i = 0; list && i < list->count(); ++i) {
            ColorBookFile* book = list->at(i);
            std::string line = book->getName() + (list->isEnabled(i) ? ":" : "-:");
            // The book itself keeps the place in the walk, so nextColor continues from the last
            // call and null ends it. Both calls must be given the same options. A colour without a
            // name appears as "?".
            for (const SColor* c = book->firstColor({.preferLab = false, .decodeNames = false}); c;
                 c = book->nextColor({.preferLab = false, .decodeNames = false}))
                line += std::string(" ") + (c->getName() ? c->getName() : "?");
            out.push_back(line);
        }
        return out;
    }

private:
    fptest::TempDir dir_;
    fptest::MDServerProcess server_;
    IMDServicePtr admin_;
    bool ready_ = false;
    // Initialised before the constructor's body, which overwrites both settings; read any later,
    // these would hold the test's own values.
    const std::string oldLogon_ = MDSSettings::cacheLogonFile();
    const int oldPort_ = MDSSettings::defaultServerPort();
};

} // namespace

// With master data on, the tool set's order on the server is the list; a later session asks the
// server whether its tables changed and loads them again when they did.
TEST(ColorTableList, TheServersTablesAreTheListAndALaterSessionBringsTheirChanges) {
    struct Case {
        const char* what;
        // Runs between two sessions, when no client of the first is left.
        std::function<void(MasterDataPeer&)> change;
        std::vector<std::string> later;
    };
    const std::vector<std::string> first = {"Pantone Solid: Red 032", "HKS Selection-: HKS 43"};
    const std::vector<Case> cases = {
        {"nothing changed", [](MasterDataPeer&) {}, first},
        {"a colour added",
         [](MasterDataPeer& server) {
             MDDataPtr book = server.serverBook("Pantone Solid");
             MasterDataPeer::addColor(book, "Blue 072");
             // ASSERT_TRUE leaves only this function, not the test; the comparison after the
             // second load then fails as well.
             ASSERT_TRUE(server.admin().update(book).ok());
         },
         {"Pantone Solid: Red 032 Blue 072", "HKS Selection-: HKS 43"}},
        {"a table renamed",
         [](MasterDataPeer& server) {
             MDDataPtr book = server.serverBook("HKS Selection");
             book.as<MDColorBook>()->setName("HKS Auswahl");
             ASSERT_TRUE(server.admin().update(book).ok());
         },
         {"Pantone Solid: Red 032", "HKS Auswahl-: HKS 43"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a server of its own, so that no change reaches the next case. It is
        // declared before the settings and therefore outlives them.
        MasterDataPeer server;
        ASSERT_TRUE(server.ready());
        // The Lab flags of the master-data list are its own keys, not those of the pool.
        SettingsFixture settings(
            "PRTSER=127.0.0.1\nMDSUSE=1\nMDS_LABP=1\nMDS_LABO=0\nCTAB_LABP=0\nCTAB_LABO=1\n");
        writeColorTable(settings.pool(), "Local");
        DialogData model;
        ColorBookList* list = model.LoadColorTable();
        ASSERT_TRUE(list);
        EXPECT_TRUE(IsMasterDataUsed());
        ASSERT_TRUE(MasterDataSource());
        EXPECT_EQ(list, MasterDataSource()->list());
        EXPECT_EQ(GetColorTableList(), list);
        EXPECT_EQ(MasterDataPeer::tables(list), first);
        // 1 and 0 are the "MDS_" values; the "CTAB_" keys say the opposite, so a mix-up of the two
        // pairs would turn both checks round.
        EXPECT_TRUE(list->preferLab(0));
        EXPECT_FALSE(list->preferLab(1));
        // The same session keeps its list.
        EXPECT_EQ(model.LoadColorTable(), list);

        // The session ends (the plug-in unloads), the server changes, a new session starts.
        CloseMasterData();
        EXPECT_EQ(MasterDataSource(), nullptr);
        // Closing leaves the list's flags in the settings, where the next session finds them.
        EXPECT_EQ(settingsValue("MDS_LABP"), "1");
        EXPECT_EQ(settingsValue("MDS_LABO"), "0");
        c.change(server);
        // The first list went with the closed source, so the pointer has to be taken anew.
        list = model.LoadColorTable();
        ASSERT_TRUE(list);
        // Shows that the tables were loaded from the server and not taken from elsewhere after a
        // failed load.
        EXPECT_FALSE(MasterDataLoadFailed());
        EXPECT_EQ(MasterDataPeer::tables(list), c.later);
        EXPECT_TRUE(list->preferLab(0));
        EXPECT_FALSE(list->preferLab(1));
        EXPECT_TRUE(IsMasterDataUsed());
        model.DetachDocument();
    }
}

// Switching master data on and the server name while the server answers: the source is made
// by the switch, kept for the same name in other letter case, made again for another name.
TEST(ColorTableList, SwitchingToAServerThatAnswersAndBackToThePool) {
    MasterDataPeer server;
    ASSERT_TRUE(server.ready());
    SettingsFixture settings("PRTSER=localhost\nMDSUSE=0\n");
    writeColorTable(settings.pool(), "Local");
    DialogData model;
    const std::vector<std::string> served = {"Pantone Solid: Red 032", "HKS Selection-: HKS 43"};
    EXPECT_EQ(tableNames(model.LoadColorTable()), std::vector<std::string>{"Local"});
    EXPECT_EQ(MasterDataSource(), nullptr);

    EXPECT_TRUE(model.SetMasterDataUse(true));
    EXPECT_EQ(settingsValue("MDSUSE"), "1");
    // Kept only to compare addresses below: the same address means that no new source was made.
    ColorBookServer* source = MasterDataSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(MasterDataPeer::tables(model.LoadColorTable()), served);
    EXPECT_TRUE(model.SetMasterDataServer("LOCALHOST"));
    EXPECT_EQ(MasterDataSource(), source);
    EXPECT_EQ(settingsValue("PRTSER"), "localhost");

    // The same machine, but a different name, and the name is what decides: the source is made
    // again.
    EXPECT_TRUE(model.SetMasterDataServer("127.0.0.1"));
    EXPECT_EQ(settingsValue("PRTSER"), "127.0.0.1");
    // Only its presence is checked. Comparing with the old address would prove nothing, since a
    // new object may be placed where the old one was.
    ASSERT_TRUE(MasterDataSource());
    EXPECT_EQ(MasterDataPeer::tables(model.LoadColorTable()), served);
    EXPECT_TRUE(IsMasterDataUsed());

    EXPECT_TRUE(model.SetMasterDataUse(false));
    EXPECT_EQ(settingsValue("MDSUSE"), "0");
    EXPECT_EQ(tableNames(model.LoadColorTable()), std::vector<std::string>{"Local"});
}

namespace {

// A model whose document object works on the bound host document.
class RunModel : public DialogData {
public:
    // The checks of the base class reach the document object through this call, so CanRun and
    // CheckRun work on the tool opened here. It is null until openTool.
    PDFTool* GetPDFTool() const override { return tool_.get(); }
    void openTool(PDDoc doc) {
        tool_ = std::make_unique<PDFTool>(doc, FilePath(), &toolInfo_, nullptr, nullptr,
                                          FilePath());
    }

private:
    // Must stand before tool_, which is given its address: members go in reverse order, so the
    // tool is destroyed while this object still exists.
    AnyInfo toolInfo_;
    std::unique_ptr<PDFTool> tool_;
};

// Ghostscript's pages, and qpdf's copy of them that may not be changed.
struct RunFiles {
    fptest::TempDir dir;
    std::string plain = (dir.path() / "plain.pdf").string();
    std::string locked = (dir.path() / "locked.pdf").string();
    RunFiles() {
        EXPECT_EQ(fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                      "-sDEVICE=pdfwrite", "-sOutputFile=" + plain, "-c",
                                      "showpage showpage showpage"})
                      .exitCode,
                  0);
        // Works on the file the first program made, so the order of the two calls is fixed. The
        // copy can be opened and read, but its permissions forbid changes.
        EXPECT_EQ(fptest::runProgram({"qpdf", "--encrypt", "", "owner", "256", "--modify=none",
                                      "--", plain, locked})
                      .exitCode,
                  0);
    }
};

// Gives null when the file does not open. The path object is needed only for the call and is
// released here; the document belongs to the caller.
PDDoc openHostDocument(const std::string& file) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDoc doc = PDDocOpen(path, fs, nullptr, true);
    ASFileSysReleasePath(fs, path);
    return doc;
}

} // namespace

TEST(SettingsModel, ARunIsRefusedOnADocumentThatMayNotBeChanged) {
    WINDOWTEST_NEED_HOST(); // a page view is a window
    RunFiles files;
    struct Case {
        const char* what;
        std::string file;
        bool runs;
    };
    const Case cases[] = {{"plain", files.plain, true}, {"no modify rights", files.locked, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDDoc pd = openHostDocument(c.file);
        ASSERT_NE(pd, nullptr);
        AVDoc doc = AVDocOpenFromPDDoc(pd, nullptr);
        // Declared before the model, which is bound to it, so that it is destroyed after the
        // model.
        ToolRunContext run(GetStringTable());
        RunModel model;
        EXPECT_TRUE(model.AttachDocument(&run, doc));
        model.InitPageRange(model.GetNumPages());
        EXPECT_EQ(model.GetNumPages(), 3);
        // Binding a protected document warns once.
        EXPECT_EQ(run.info()->warnings(), c.runs ? 0 : 1);
        model.openTool(pd);
        // CanRun is asked first, then CheckRun twice. CheckRun also reports the reason for a
        // refusal, and the same reason twice must still count as one error.
        EXPECT_EQ(model.CanRun(), c.runs);
        EXPECT_EQ(model.CheckRun(), c.runs);
        EXPECT_EQ(model.CheckRun(), c.runs); // merged, not repeated
        EXPECT_EQ(run.info()->errors(), c.runs ? 0 : 1);
        if (!c.runs) {
            int severity = -1;
            uint16_t code = 0;
            // The warning from binding the document came earlier, so the refusal is the last
            // message.
            const int last = run.info()->count() - 1;
            run.info()->getMessage(last, &severity, &code);
            EXPECT_EQ(code, 224);
            EXPECT_EQ(severity, kInfoError);
        }
        // Page points beyond the host's fixed-point range are clamped before they are handed
        // over.
        const double far[2] = {40000, 10}, edge[2] = {32767, 10};
        // Each pair starts with different numbers, so outputs that were never written would not
        // compare equal. The fixed-point type has 16 bits before the point, sign included, so
        // 32767 is its largest whole number and 40000 must end at the same place as the edge.
        int x1 = 0, y1 = 0, x2 = 1, y2 = 1;
        model.PageToDevice(far, x1, y1);
        model.PageToDevice(edge, x2, y2);
        EXPECT_EQ(x1, x2);
        EXPECT_EQ(y1, y2);
        double px = 0, py = 0;
        int dx = 0, dy = 0;
        const double point[2] = {100, 200};
        model.PageToDevice(point, dx, dy);
        model.DeviceToPage(dx, dy, px, py);
        // Device coordinates are whole pixels, so the way there and back loses a fraction; the
        // tolerance allows for that rounding.
        EXPECT_NEAR(px, 100, 1.5);
        EXPECT_NEAR(py, 200, 1.5);
        // The model lets go of the document before it is closed below.
        model.DetachDocument();
        AVDocClose(doc, true);
    }
}

TEST(SettingsModel, SetNamesAreFileNamesOfTheSetFolderOnly) {
    SettingsFixture settings("JPEGQ=90\n");
    DialogData model;
    struct Case {
        const char* name;
        bool taken;
    };
    // A name has to be a single file name: either kind of slash refuses it, and so do "." and
    // "..", which name folders. Spaces and letters outside ASCII are allowed.
    const Case cases[] = {{"Gold", true},        {"../Gold", false}, {"/etc/passwd", false},
                          {"a\\b", false},        {"..", false},      {".", false},
                          {"Gr\xc3\xbcn 2", true}, {"sub/x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = model.setNames().size();
        EXPECT_EQ(model.SelectSetByName(c.name), c.taken);
        // Each accepted name is a new one, so the list grows by one. A refused name must not leave
        // an entry behind.
        EXPECT_EQ(model.setNames().size(), before + (c.taken ? 1 : 0));
        if (c.taken)
            EXPECT_EQ(model.GetCurrentSetName(), c.name);
    }
    // Nothing given: nothing changes, and the answer is true.
    EXPECT_TRUE(model.SelectSetByName(""));
    // This is the last name the loop had accepted; neither the refused "sub/x" after it nor the
    // empty name has replaced it.
    EXPECT_EQ(model.GetCurrentSetName(), "Gr\xc3\xbcn 2");
    // The log folder takes existing folders only, with a separator.
    const std::string before = model.logFolder;
    model.SetLogFolder((settings.user() / "gone").c_str());
    // A missing folder leaves the old value instead of clearing it.
    EXPECT_EQ(model.logFolder, before);
    model.SetLogFolder(settings.config().c_str());
    EXPECT_EQ(model.logFolder, settings.config().string() + "/");
}

TEST(SettingsModel, AnAllPagesRunOfAVariableDataDocumentCoversItsFirstRecord) {
    WINDOWTEST_NEED_HOST(); // a page view is a window
    PDDoc pd = PDDocCreate();
    // Each page goes in after the page with the given index, and -1 puts the first one at the
    // front. The box is 612 by 792 points in 16.16 fixed point, hence the shifts. Creating a page
    // hands over a reference, which is released at once.
    for (int i = 0; i < 10; ++i)
        PDPageRelease(PDDocCreatePage(pd, i - 1, ASFixedRect{0, 792 << 16, 612 << 16, 0}));
    AVDoc doc = AVDocOpenFromPDDoc(pd, nullptr);
    RunModel model;
    ToolRunContext run(GetStringTable());
    ASSERT_TRUE(model.AttachDocument(&run, doc));
    model.InitPageRange(model.GetNumPages());
    model.openTool(pd);
    // Records of pages 1-2, 3-7 and 8-10.
    ASSERT_TRUE(model.GetPDFTool()->createDPartRoot());
    // Ranges count from zero and include both ends, so pages 1-2 are (0, 1). The root has to exist
    // before the first range is added.
    ASSERT_TRUE(model.GetPDFTool()->addDPartRange(0, 1));
    ASSERT_TRUE(model.GetPDFTool()->addDPartRange(2, 6));
    ASSERT_TRUE(model.GetPDFTool()->addDPartRange(7, 9));
    model.SetRecordTree(model.GetPDFTool()->readDPartTree());
    ASSERT_NE(model.recordTree(), nullptr);
    struct Case {
        const char* what;
        const char* pages; // none: all pages
        bool asSelected;
        int first, last;
    };
    // For "all pages" the first record, indexes 0 to 1, stands in for the ten pages unless the
    // range is asked for as selected. Pages chosen by the user are not narrowed: "3-5" gives 2 to
    // 4 although no record has exactly those pages.
    const Case cases[] = {{"all pages", nullptr, false, 0, 1},
                          {"all pages as selected", nullptr, true, 0, 9},
                          {"pages 3 to 5", "3-5", false, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Going through zero pages first starts each case with a fresh range, so "3-5" or a mode
        // from another case cannot carry over.
        model.InitPageRange(0);
        model.InitPageRange(10);
        model.SetPageRangeMode(1);
        if (c.pages)
            EXPECT_TRUE(model.SetPageRangeText(c.pages));
        PageRange out(0, 0);
        model.GetRunPageRange(out, c.asSelected ? DialogData::RecordRange::AsSelected
                                                : DialogData::RecordRange::FirstRecord);
        EXPECT_EQ(out.first(), c.first);
        EXPECT_EQ(out.last(), c.last);
        EXPECT_EQ(out.mode(), 1);
    }
    // Detaching also drops the record tree, which the next line checks. It has to come before the
    // document is closed.
    model.DetachDocument();
    EXPECT_EQ(model.recordTree(), nullptr);
    AVDocClose(doc, true);
}

TEST(ColorTableList, TheMessageListSaysWhenTheServerDoesNotAnswer) {
    WINDOWTEST_NEED_HOST(); // its message list is a window
    SettingsFixture settings("PRTSER=127.0.0.1\nMDSUSE=1\n");
    auto* table = new FPStringTable();
    // The English texts are needed because the test compares the full wording of a message.
    table->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                0);
    SetStringTable(table); // the environment of the fixture owns it
    const std::string logon = (settings.user() / "logon").string();
    ASSERT_TRUE(mdsWriteLogonFile(logon, "alice", "secret"));
    const std::string oldLogon = MDSSettings::cacheLogonFile();
    const int oldPort = MDSSettings::defaultServerPort();
    MDSSettings::setCacheLogonFile(logon);
    MDSSettings::setDefaultServerPort(closedPort());
    writeColorTable(settings.pool(), "Local");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "messages");
    // The list is a child of the frame and is deleted with it; only the frame is destroyed by hand
    // at the end.
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(900, 100),
                                wxLC_REPORT | wxLC_NO_HEADER);
    list->InsertColumn(0, wxEmptyString);
    list->SetColumnWidth(0, 880);
    {
        // The block ends the model, the run context and the message list before the frame goes,
        // since they work on its list control.
        ReportWxList messages(list);
        ToolRunContext run(table);
        run.reportList = &messages;
        DialogData model;
        // There is no document here. Attaching the run context alone is enough for the model to
        // find the message list.
        model.AttachDocument(&run, nullptr);
        const std::wstring failed =
            L"The master-data server 127.0.0.1 does not answer; the colour tables of the local "
            L"colour pool are used.";
        // The status line is taken away again; the failure stays.
        EXPECT_EQ(tableNames(model.LoadColorTable()), std::vector<std::string>{"Local"});
        // Exactly one row: a status line left over from the attempt would make it two.
        ASSERT_EQ(messages.GetRowCount(), 1);
        EXPECT_EQ(messages.GetRowText(0), failed);
        EXPECT_FALSE(IsMasterDataUsed());
        // Master data off: no lines.
        messages.Clear();
        // The failed load has switched master data off, so this one goes straight to the pool and
        // has nothing to report.
        model.LoadColorTable();
        EXPECT_EQ(messages.GetRowCount(), 0);
        messages.AddText(kReportInfo, L"earlier", ReportRepeat::Add);
        // The failure is still known after the second, silent load and can be reported again. It
        // takes the place of the earlier line instead of being added below it.
        model.ReportMasterDataFailure();
        ASSERT_EQ(messages.GetRowCount(), 1);
        EXPECT_EQ(messages.GetRowText(0), failed);
        model.DetachDocument();
    }
    frame->Destroy();
    MDSSettings::setCacheLogonFile(oldLogon);
    MDSSettings::setDefaultServerPort(oldPort);
}
