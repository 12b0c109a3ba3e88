// Settings files written by the Windows builds hold "\" paths and drive letters. The trapping
// and coating models read them: a folder that does not exist here falls back to the model's own
// default, one that does exist stays as the text it is (a name holding a "\" included), profile
// names of the colour matching get "/" separators, and what is written back reads back equal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/config_file.h"
#include "color/cmm_para.h"
#include "settings/coating_data.h"
#include "settings/settings_fixture.h"
#include "settings/trap_data.h"
#include "support/test_support.h"
#include "toolui/settings_file.h"

namespace fs = std::filesystem;
using settingstest::Settings;

namespace {

// Replaces "@" in a case's text by the folder the case made its folders in.
std::string oldpAt(std::string text, const fs::path& folder) {
    const std::string base = folder.string();
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + base.size()))
        text.replace(at, 1, base);
    return text;
}

} // namespace

TEST(OldSettingsPaths, TheTrapLogFolderAndColourMatchingProfiles) {
    struct Case {
        const char* what;
        const char* folderMade;     // made under the case's folder first, "" for none
        const char* storedFolder;   // "TRAP_LOGDIR" as the old file holds it
        const char* expectedFolder; // "" for the default log folder
    } cases[] = {
        {"a drive letter", "", "C:\\Folioprep\\Logs\\", ""},
        {"a network share", "", "\\\\server\\prepress\\Logs", ""},
        {"a drive-relative folder", "", "D:Logs", ""},
        {"an existing folder whose name holds a backslash", "old\\logs", "@/old\\logs",
         "@/old\\logs/"},
        {"an existing folder ending in a backslash needs no separator", "ends\\", "@/ends\\",
         "@/ends\\"},
        {"an existing folder in the local form", "plain", "@/plain", "@/plain/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        if (*c.folderMade)
            fs::create_directories(dir.path() / c.folderMade);
        const std::string stored = oldpAt(c.storedFolder, dir.path());
        Settings settings("TRAP_LOGDIR=" + stored + "\nTRAP_SET=sub\\alpha\n");
        // The old colour matching names its profiles relative to the profile folder.
        fs::create_directories(settings.user() / "ICCProfiles" / "rgb");
        fs::create_directories(settings.user() / "ICCProfiles" / "cmyk");
        fs::copy_file("/usr/share/color/icc/colord/ECI-RGBv2.icc",
                      settings.user() / "ICCProfiles" / "rgb" / "ECI-RGBv2.icc");
        fs::copy_file("/usr/share/color/icc/ghostscript/default_cmyk.icc",
                      settings.user() / "ICCProfiles" / "cmyk" / "press.icc");
        fptest::writeFile(settings.config() / TrapData::kColourSetFile,
                          "CMM_VERS=1\n"
                          "RGB_IMAGE_PROFILE=rgb\\ECI-RGBv2.icc\n"
                          "OUT_PROFILE=cmyk\\press.icc\n"
                          "CMYK_IMAGE_PROFILE=C:\\Profiles\\gone.icc\n"
                          "CMYK_PROFILE=cmyk\\press.icc\n");
        fs::create_directories(settings.user() / TrapData::kSetFolder);
        for (const char* name : {"alpha", "defaultSet"})
            fptest::writeFile(settings.user() / TrapData::kSetFolder / name, "");
        const std::string expected = *c.expectedFolder ? oldpAt(c.expectedFolder, dir.path())
                                                       : (settings.user() / "Logs").string() + "/";
        const std::string profiles = GetICCProfileFolder();
        {
            TrapData model;
            EXPECT_EQ(model.logFolder, expected);
            // A set name with a folder part names no set of the list.
            EXPECT_EQ(model.GetCurrentSetName(), "defaultSet");
            const CmmPara* para = model.colorMatching();
            ASSERT_NE(para, nullptr);
            ASSERT_NE(para->profileNameOf(CmmPara::kRGBImage), nullptr);
            EXPECT_STREQ(para->profileNameOf(CmmPara::kRGBImage), "rgb/ECI-RGBv2.icc");
            EXPECT_EQ(fs::path(para->profilePathOf(CmmPara::kRGBImage)),
                      fs::path(profiles) / "rgb" / "ECI-RGBv2.icc");
            EXPECT_TRUE(fs::is_regular_file(para->profilePathOf(CmmPara::kOutput)));
            EXPECT_EQ(fs::path(para->defaultProfile), fs::path(profiles) / "cmyk" / "press.icc");
            // A drive path that is not here stays a name: the run reports it missing.
            EXPECT_STREQ(para->profileNameOf(CmmPara::kCMYKImage), "C:/Profiles/gone.icc");
            EXPECT_STREQ(para->profilePathOf(CmmPara::kCMYKImage), "C:/Profiles/gone.icc");
            model.SaveTrapSettings();
        }
        EXPECT_EQ(Settings::value("TRAP_LOGDIR"), expected);
        EXPECT_EQ(Settings::value("TRAP_SET"), "defaultSet");
        const std::string written = fptest::readFile(settings.config() / TrapData::kColourSetFile);
        EXPECT_EQ(written.find('\\'), std::string::npos) << written;
        TrapData again;
        EXPECT_EQ(again.logFolder, expected);
        ASSERT_NE(again.colorMatching(), nullptr);
        EXPECT_STREQ(again.colorMatching()->profileNameOf(CmmPara::kRGBImage), "rgb/ECI-RGBv2.icc");
        EXPECT_STREQ(again.colorMatching()->profileNameOf(CmmPara::kCMYKImage),
                     "C:/Profiles/gone.icc");
    }
}

TEST(OldSettingsPaths, TheCoatingTemplateFolderAndFile) {
    struct Case {
        const char* what;
        const char* made;           // files made under the case's folder ("" none)
        const char* storedFolder;   // "COAT_TEMPL" as the old file holds it
        const char* storedFile;     // "COAT_FILE"
        const char* inStandard;     // a file put in "VarnishTemplates" first ("" none)
        const char* expectedFolder; // "" for "VarnishTemplates" of the user data
        const char* expectedFile;
    } cases[] = {
        {"a drive letter, the default folder empty", "", "C:\\Varnish\\Forms\\", "gloss.pdf", "",
         "", CoatingData::kDefaultTemplate},
        {"a network share, the file found in the default folder", "", "\\\\srv\\forms\\",
         "gloss.pdf", "gloss.pdf", "", "gloss.pdf"},
        {"an existing folder whose name holds a backslash", "old\\forms/matt.pdf", "@/old\\forms",
         "matt.pdf", "", "@/old\\forms/", "matt.pdf"},
        {"an existing folder ending in a backslash", "forms\\/matt.pdf", "@/forms\\", "matt.pdf",
         "", "@/forms\\", "matt.pdf"},
        {"a file name with a Windows folder part is no plain name", "forms/matt.pdf", "@/forms",
         "sub\\matt.pdf", "", "@/forms/", "matt.pdf"},
        {"a drive path as the file", "forms/a.pdf", "@/forms", "C:\\forms\\a.pdf", "", "@/forms/",
         "a.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        if (*c.made) {
            const fs::path file = dir.path() / c.made;
            fs::create_directories(file.parent_path());
            fptest::writeFile(file, "%PDF-1.4\n");
        }
        Settings settings("COAT_TEMPL=" + oldpAt(c.storedFolder, dir.path()) +
                          "\nCOAT_FILE=" + c.storedFile + "\n");
        const fs::path standard = settings.user() / CoatingData::kTemplateFolder;
        if (*c.inStandard) {
            fs::create_directories(standard);
            fptest::writeFile(standard / c.inStandard, "%PDF-1.4\n");
        }
        const std::string folder =
            *c.expectedFolder ? oldpAt(c.expectedFolder, dir.path()) : standard.string() + "/";
        {
            CoatingData model;
            EXPECT_EQ(model.templateFolder(), folder);
            EXPECT_EQ(model.templateFile(), c.expectedFile);
            EXPECT_EQ(CoatingData::TemplatePath(model.templateFolder(), model.templateFile()),
                      folder + c.expectedFile);
            model.WriteSettings();
        }
        EXPECT_EQ(Settings::value("COAT_TEMPL"), folder);
        EXPECT_EQ(Settings::value("COAT_FILE"), c.expectedFile);
        CoatingData again;
        EXPECT_EQ(again.templateFolder(), folder);
        EXPECT_EQ(again.templateFile(), c.expectedFile);
    }
}
