// The tool environment: its folders, the images of every image id as the installation holds
// them, the default profiles, and the text table of a language with its English fallback.
#include "toolui/tool_environment.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/image_names.h"
#include "toolui_environment.h"
#include "toolui/settings_file.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

using fptest::OwnEnvironment;
using fptest::UserData;

TEST(ToolEnvironment, FoldersOfTheUserDataFolderEndWithASeparatorAndAreMade) {
    // UserData comes first because its constructor points KV_STD_USERDATA at a temporary folder,
    // and every expected path below starts from that folder. Declared before the environment, it
    // also outlives it.
    UserData user;
    ToolEnvironment env("/opt/plugin");
    const std::string root = user.path().string() + "/";
    // The path went in without a trailing separator and comes back with one, so a file name can be
    // appended directly.
    EXPECT_EQ(env.PluginFolder(), "/opt/plugin/");
    EXPECT_EQ(env.UserDataFolder(), root);
    EXPECT_EQ(env.SettingsRoot(), root);
    EXPECT_EQ(env.ConfigFolder(), root + "Config/");
    EXPECT_EQ(env.ICCProfileFolder(), root + "ICCProfiles/");
    EXPECT_EQ(env.LogFolder(), root + "Logs/");
    EXPECT_EQ(env.IconDocument(), root + "Config/Icons.pdf");
    // The folders are checked after the getters have run, so the test does not depend on whether
    // the constructor or a getter makes them.
    for (const char* folder : {"Config", "ICCProfiles", "Logs"})
        EXPECT_TRUE(std::filesystem::is_directory(user.path() / folder)) << folder;
    // The program folder is the running program's (here the test's).
    EXPECT_EQ(env.HostFolder(),
              std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
    // The on-demand folder is made once; a second name keeps the first.
    EXPECT_EQ(env.OnDemandFolder(), "");
    env.EnsureSubFolder("ColorTables");
    env.EnsureSubFolder("Other");
    EXPECT_EQ(env.OnDemandFolder(), root + "ColorTables/");
    EXPECT_TRUE(std::filesystem::is_directory(user.path() / "ColorTables"));
    // A later name must not leave a stray directory behind, besides not changing the stored path.
    EXPECT_FALSE(std::filesystem::exists(user.path() / "Other"));
    EXPECT_EQ(ToolEnvironment::PathSeparator(), '/');
}

TEST(ToolEnvironment, DefaultProfilesAreTheNamedOnesElseTheFirstOfTheirFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> rgbFiles;
        std::vector<std::string> cmykFiles;
        const char* rgb;
        const char* cmyk;
    };
    // In the second case the files are written in the reverse of the expected order, so a lookup
    // that took them in creation order would return zeta.icc and fail.
    const Case cases[] = {
        {"both named",
         {"ECI_RGB.icc", "a.icc"},
         {"ISOcoatedsb.icc"},
         "rgb/ECI_RGB.icc",
         "cmyk/ISOcoatedsb.icc"},
        {"first in sorted order",
         {"zeta.icc", "Beta.icc"},
         {"b.icc", "a.icc"},
         "rgb/Beta.icc",
         "cmyk/a.icc"},
        {"folders empty", {}, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh user folder for each case keeps the profiles of one case from being found in the
        // next.
        UserData user;
        // Only the first pair spells its type; the second braces take the type deduced from it, so
        // the order of the two matters to the compiler.
        for (const auto& [folder, files] : {std::pair{"rgb", c.rgbFiles}, {"cmyk", c.cmykFiles}}) {
            // This runs for an empty file list too, so the last case meets folders that exist but
            // hold nothing.
            std::filesystem::create_directories(user.path() / "ICCProfiles" / folder);
            for (const std::string& f : files)
                fptest::writeFile(user.path() / "ICCProfiles" / folder / f, "profile");
        }
        // The profiles must be on disk before the environment is made, whether it looks for them
        // at once or when asked.
        ToolEnvironment env("/opt/plugin");
        // Expected names are relative to ICCProfiles and keep the subfolder, as in "rgb/Beta.icc";
        // an empty string means no profile was found.
        EXPECT_EQ(env.DefaultRGBProfile(), c.rgb);
        EXPECT_EQ(env.DefaultCMYKProfile(), c.cmyk);
    }
}

TEST(ToolEnvironment, ImageNamesByIdUnderThePluginsImageFolder) {
    ToolEnvironment env("/opt/plugin");
    EXPECT_STREQ(env.GetImageName(416), "/opt/plugin/FPImages21/16x16_RefreshDis.png");
    // An id without an image gives the bare folder, not null, so a caller cannot tell a missing
    // image by a null check.
    EXPECT_STREQ(env.GetImageName(139), "/opt/plugin/FPImages21/");
    EXPECT_STREQ(env.GetImageName(202), "/opt/plugin/FPImages21/SelAll.ico");
    // Ids 202 and 260 share one file, so file names are not unique keys of the table.
    EXPECT_STREQ(env.GetImageName(260), "/opt/plugin/FPImages21/SelAll.ico");
    EXPECT_STREQ(ImageFileName(501), "16x16_status_ball_b_sym.png");
    EXPECT_STREQ(ImageFileName(0), "");
    EXPECT_STREQ(ImageFileName(801), "C32_SizeWE.png");
    EXPECT_STREQ(ImageFileName(806), "C32_CoatCreate.png");
    EXPECT_STREQ(ImageFileName(808), "C32_CoatInk.png");
    EXPECT_STREQ(ImageFileName(809), "C32_Pipette.png");
    // The table size is pinned: adding or removing an image entry means changing this number as
    // well.
    EXPECT_EQ(std::size(kImageNames), 157u);
}

TEST(ToolEnvironment, EveryImageIdNamesAnInstalledFileThatLoadsInItsFormat) {
    WINDOWTEST_NEED_HOST();
    const std::filesystem::path images = fptest::binaryDir() / "plug_ins" / "FPImages21";
    for (const ImageName& e : kImageNames) {
        SCOPED_TRACE(e.file);
        // A missing file ends the test here, since the header and bitmap checks below would only
        // repeat that failure.
        ASSERT_TRUE(std::filesystem::is_regular_file(images / e.file));
        // ".ico" files are Windows icons, the others PNG, as the image loader reads them.
        const std::string head = fptest::readFile(images / e.file).substr(0, 8);
        // The icon header contains zero bytes, so the expected string needs its explicit length of
        // 4; without it the literal would end at its first byte. The PNG signature takes all 8
        // bytes read.
        if (std::string(e.file).ends_with(".ico"))
            EXPECT_EQ(head.substr(0, 4), std::string("\0\0\1\0", 4));
        else
            EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
        const wxBitmap bitmap = DialogWxBasic::LoadToolBitmap(e.id);
        EXPECT_TRUE(bitmap.IsOk());
        EXPECT_GE(bitmap.GetWidth(), 9);
    }
    // Id 139 has no file name, so the loader must return an invalid bitmap and not some substitute
    // picture.
    EXPECT_FALSE(DialogWxBasic::LoadToolBitmap(139).IsOk());
}

TEST(ToolEnvironment, TextTableOfTheLanguageElseEnglish) {
    fptest::TempDir plugin;
    std::filesystem::create_directories(plugin / "Locale");
    fptest::writeFile(plugin / "Locale" / "Folioprep21.0_ENU.properties",
                      "IDS_STAT_HELP=Help\nIDS_STAT_PAGE=Page\n");
    fptest::writeFile(plugin / "Locale" / "Folioprep21.0_CHS.properties",
                      "IDS_STAT_HELP=\\u5E2E\\u52A9\n");
    struct Case {
        const char* code;
        const char* help;
        int langIndex;
    };
    // The index belongs to the table actually loaded, not to the language asked for: ITA falls
    // back to the English file and therefore reports 0.
    const Case cases[] = {
        {"CHS", "\xE5\xB8\xAE\xE5\x8A\xA9", 6}, // CHT arrives here mapped to CHS
        {"ITA", "Help", 0},                     // no Italian table: the English one
        {"ENU", "Help", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The constructor clears the current table and the destructor deletes the one loaded here,
        // so a failed load cannot pass on the text of the previous case.
        OwnEnvironment own(plugin.path().string());
        LoadStringTable(c.code);
        ASSERT_NE(GetStringTable(), nullptr);
        EXPECT_EQ(AppText("IDS_STAT_HELP"), c.help);
        EXPECT_EQ(GetStringTable()->langIndex(), c.langIndex);
        // A key the table lacks gives the placeholder.
        EXPECT_EQ(AppText("IDS_NO_SUCH_KEY"), "X");
    }
    // Without a plug-in folder no table is made.
    OwnEnvironment none("");
    // The guard has just set the table to null, so this shows that the load leaves it null and
    // that AppText copes without a table, giving the same placeholder as for an unknown key.
    LoadStringTable("ENU");
    EXPECT_EQ(GetStringTable(), nullptr);
    EXPECT_EQ(AppText("IDS_STAT_HELP"), "X");
}

namespace {
// key -> text of an installed language file (no value of ours continues on a second line).
std::map<std::string, std::string> installedTexts(const char* code) {
    std::map<std::string, std::string> texts;
    const std::string text = fptest::readFile(fptest::binaryDir() / "plug_ins" / "Locale" /
                                              (std::string("Folioprep21.0_") + code + ".properties"));
    size_t at = 0;
    while (at < text.size()) {
        // The last line may lack its newline; then end is the text's size, at becomes size + 1 and
        // the loop stops.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // The position moves on before the skips below, otherwise a comment or empty line would be
        // read forever.
        at = end + 1;
        // The split is at the first '=', so a value may contain further ones. Nothing is trimmed
        // or decoded: escapes stay as written in the file.
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        texts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return texts;
}
} // namespace

// A German host gets German texts: the German file holds every text of the English one, with the
// same conversions, count groups and escapes, and both tables read it.
TEST(ToolEnvironment, TheGermanTableHoldsEveryEnglishTextAndIsLoadedForAGermanHost) {
    const auto english = installedTexts("ENU");
    const auto german = installedTexts("DEU");
    // With no English texts the loop below would check nothing and still pass.
    ASSERT_FALSE(english.empty());
    // Matches numbered places such as %1 as well as printf conversions such as %d, %ls or %.2f,
    // and the literal %%.
    const std::regex conversion(R"(%(\d+|[-+#0]*\d*(\.\d+)?(l|ll|h)?[diouxXeEfgGsScp%]))");
    auto kinds = [&](const std::string& text) {
        // A multiset counts repeats but ignores order, so a translation may move its conversions
        // but not drop or double one. "%d {Seite|Seiten} gedreht." yields %d, { and |.
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion);
             it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        for (const char* mark : {"{", "|", "&&", "\\n"})
            for (size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + 1))
                found.insert(mark);
        return found;
    };
    for (const auto& [key, text] : english) {
        SCOPED_TRACE(key);
        const auto it = german.find(key);
        // This must be fatal, because the next check reads through the iterator.
        ASSERT_NE(it, german.end());
        EXPECT_EQ(kinds(it->second), kinds(text)) << text << " / " << it->second;
    }
    // The loop found every English key in German; equal sizes then rule out extra German keys.
    EXPECT_EQ(german.size(), english.size());
    // Single-byte text: what is not ASCII is written as escapes of its code.
    for (const auto& [key, text] : german)
        for (unsigned char c : text)
            EXPECT_LT(c, 0x80) << key;

    OwnEnvironment own((fptest::binaryDir() / "plug_ins").string());
    // The third text is split after \x9C because a hex escape takes in all hex digits that follow,
    // and the "be" of "berdrucken" would be two more.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"IDS_BUTT_CANCEL", "Abbrechen"},
                 {"IDS_STAT_UNCHANGED", "Unver\xC3\xA4ndert"},
                 {"IDS_OBJ_CMYK_OVPRINT", "CMYK-\xC3\x9C" "berdrucken"},
                 {"IDS_GeoRotaDone", "%d {Seite|Seiten} gedreht."}};
    LoadStringTable("DEU");
    ASSERT_NE(GetStringTable(), nullptr);
    EXPECT_EQ(GetStringTable()->langIndex(), 1);
    for (const auto& c : cases)
        EXPECT_EQ(AppText(c.key), c.text) << c.key;
    // The base path lives in a process-wide singleton and is put back by hand below. The checks in
    // between are EXPECTs, so a failure does not skip the restoring; an ASSERT would.
    const OSPath savedBase = QVXSystem::Instance().GetBasePath();
    OSPath base;
    base.assign(ToolEnvironment::Get()->PluginFolder());
    QVXSystem::Instance().SetBasePath(base);
    QVXProperties::Instance().Load(L"DEU");
    EXPECT_EQ(QVXProperties::Instance().LoadedLanguage(), L"DEU");
    for (const auto& c : cases)
        EXPECT_EQ(QVXProperties::Instance().GetWxString(c.key).utf8_string(), c.text) << c.key;
    // Loading English replaces the German texts, and also leaves the shared singleton in English
    // for the tests that follow.
    QVXProperties::Instance().Load(L"ENU");
    EXPECT_EQ(QVXProperties::Instance().GetWxString("IDS_BUTT_CANCEL").utf8_string(), "Cancel");
    QVXSystem::Instance().SetBasePath(savedBase);
    LoadStringTable("ENU");
    EXPECT_EQ(AppText("IDS_BUTT_CANCEL"), "Cancel");
}

TEST(SettingsFile, ReadOnceWrittenBackAndTheUserInterfaceVersion) {
    UserData user;
    fptest::TempDir plugin;
    OwnEnvironment own(plugin.path().string());
    fptest::writeFile(user.path() / "Folioprep21.prefs", "UIVERSION=20.05.001\nJPEGQ=80\n");
    EXPECT_EQ(GlobalSettings(), nullptr);
    // Without settings the version is 2100, the same value that a plain "21" gives below.
    EXPECT_EQ(GetUIVersion(), 2100);
    ASSERT_TRUE(ReadSettings("Folioprep21.prefs"));
    ASSERT_NE(GlobalSettings(), nullptr);
    // The version is major * 100 + minor, and the third part is ignored: "20.05.001" gives 20 *
    // 100 + 5 = 2005.
    EXPECT_EQ(GetUIVersion(), 2005);
    EXPECT_STREQ(GetSettingsFilePath(), (user.path() / "Config" / "Folioprep21.prefs").c_str());
    GlobalSettings()->SetString("UIVERSION", "21.10");
    EXPECT_EQ(GetUIVersion(), 2110);
    GlobalSettings()->SetString("UIVERSION", "21");
    // A missing minor part counts as 0.
    EXPECT_EQ(GetUIVersion(), 2100);
    WriteSettings();
    // Writing also drops the settings object, so pointers from GlobalSettings() must not be kept
    // across WriteSettings().
    EXPECT_EQ(GlobalSettings(), nullptr);
    // The file at the user-data folder's root that earlier releases wrote is read once; the
    // settings go to the configuration folder.
    EXPECT_NE(fptest::readFile(user.path() / "Config" / "Folioprep21.prefs").find("UIVERSION=21"),
              std::string::npos);
    // The old file stays byte for byte as it was, although the version was changed in memory.
    EXPECT_EQ(fptest::readFile(user.path() / "Folioprep21.prefs"),
              "UIVERSION=20.05.001\nJPEGQ=80\n");
    // The shared text buffer takes any length cut to its size.
    const std::string longText(5000, 'a');
    // One place of the buffer goes to the terminating null. The input has to be longer than the
    // buffer for this check to hold.
    EXPECT_EQ(std::string(CopyToTextBuffer(longText.c_str())).size(), kTextBufferSize - 1);
    EXPECT_STREQ(CopyToTextBuffer(nullptr), "");
}
