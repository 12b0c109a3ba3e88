// Parameter-set import and export between a user-data folder of the test's own and exchange
// folders: what is copied (diff -r judges), kept or replaced, self-copies, links, and the two
// settings keys.
#include "settings/im_ex_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "base/config_file.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;

namespace {

void writeIn(const fs::path& file, const std::string& text) {
    // The parent folders are made first, so a test can name a deep path without preparing it.
    fs::create_directories(file.parent_path());
    fptest::writeFile(file, text);
}

// Every category's folder with a file, a sub-folder and some beside them that no category
// names.
void fillUserData(const fs::path& user) {
    // These names have to match the model's FolderNames(), eleven in all. A folder missing here
    // would make the tree comparisons of the export test fail, as there would be nothing to
    // compare.
    const char* folders[] = {"PreflightSets", "PageBoxSets", "GridSets", "SplitSets",
                             "ColorSets",     "SpotSets",    "ColorTables", "ICCProfiles",
                             "VarnishTemplates", "TrappingSets", "ScreeningSets"};
    for (const char* f : folders) {
        writeIn(user / f / (std::string(f) + ".set"), std::string("set of ") + f + "\n");
        writeIn(user / f / "sub" / "inner.txt", std::string("inner ") + f + "\n");
    }
    writeIn(user / "Logs" / "run.log", "not a set\n");
    writeIn(user / "Config" / "ColorTable21.prefs", "CTAB_N=1\nCTAB_T0=Gold.xml\n");
}

bool sameTree(const fs::path& a, const fs::path& b) {
    // diff exits with 0 for equal trees, 1 for differences and 2 for trouble such as a missing
    // folder, so a tree that was not copied counts as different.
    return fptest::runProgram({"diff", "-r", a.string(), b.string()}).exitCode == 0;
}

} // namespace

TEST(ImExData, ExportCopiesEveryCategoryAndTheTableSettingsAndImportBringsThemBack) {
    // The run context reaches the host for its abort and progress.
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings("JPEGQ=90\n");
    const fs::path user = settings.user();
    fillUserData(user);
    fptest::TempDir exchange;
    ToolRunContext run(GetStringTable());
    ImExData model;
    // The loops below run over this list and would pass without checking anything if it were
    // empty.
    ASSERT_EQ(model.FolderNames().size(), 11u);
    model.SetExchangeFolder(exchange.path().c_str());
    // The model adds the closing slash to a folder given without one.
    EXPECT_EQ(model.exchangeFolder(), exchange.path().string() + "/");
    ASSERT_TRUE(model.Export(&run));
    const fs::path out = exchange.path() / "Folioprep";
    for (const std::string& name : model.FolderNames()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sameTree(user / name, out / name));
    }
    EXPECT_FALSE(fs::exists(out / "Logs"));
    // Config is no category folder, yet this one file of it travels with the sets.
    EXPECT_EQ(fptest::readFile(out / "Config" / "ColorTable21.prefs"),
              fptest::readFile(user / "Config" / "ColorTable21.prefs"));

    // Into an empty user-data folder the import brings back what was exported.
    settingstest::Settings fresh("JPEGQ=90\n");
    // A second model, built once the fresh settings are in place, so that the import writes to
    // their user-data folder and not to the one exported from.
    ImExData back;
    back.SetExchangeFolder(exchange.path().c_str());
    ASSERT_TRUE(back.Import(&run));
    for (const std::string& name : back.FolderNames()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sameTree(out / name, fresh.user() / name));
    }
    EXPECT_EQ(fptest::readFile(fresh.user() / "Config" / "ColorTable21.prefs"),
              fptest::readFile(out / "Config" / "ColorTable21.prefs"));
}

TEST(ImExData, TheExchangeFolderAndItsFolioprepSubFolder) {
    // The run context reaches the host for its abort and progress.
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings("JPEGQ=90\n");
    fillUserData(settings.user());
    fptest::TempDir exchange;
    ToolRunContext run(GetStringTable());
    struct Case {
        const char* folder;
        const char* expectedRoot; // where the sets land, relative to the exchange folder
    };
    // A folder whose name begins with "Folioprep" takes the sets directly, also with more text
    // after it. "MyFolioprep" merely ends with the word, so it gets a sub-folder like any other
    // name.
    const Case cases[] = {{"plain", "plain/Folioprep"},
                          {"Folioprep", "Folioprep"},
                          {"Folioprep 2026", "Folioprep 2026"},
                          {"MyFolioprep", "MyFolioprep/Folioprep"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ImExData model;
        model.SetExchangeFolder((exchange.path() / c.folder).c_str());
        ASSERT_TRUE(model.Export(&run));
        EXPECT_TRUE(sameTree(settings.user() / "SpotSets",
                             exchange.path() / c.expectedRoot / "SpotSets"));
    }
    // An exchange folder without a "Folioprep" sub-folder is read directly.
    writeIn(exchange.path() / "direct" / "SpotSets" / "new.set", "direct\n");
    // The file new.set is not in the user data beforehand, so its text can come from nowhere but
    // the folder read directly.
    ImExData model;
    model.SetExchangeFolder((exchange.path() / "direct").c_str());
    ASSERT_TRUE(model.Import(&run));
    EXPECT_EQ(fptest::readFile(settings.user() / "SpotSets" / "new.set"), "direct\n");
}

TEST(ImExData, AnImportKeepsOrReplacesFilesOfTheSameName) {
    // The run context reaches the host for its abort and progress.
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings("JPEGQ=90\n");
    const fs::path user = settings.user();
    fillUserData(user);
    fptest::TempDir exchange;
    ToolRunContext run(GetStringTable());
    const fs::path in = exchange.path() / "Folioprep";
    // One file that clashes with the user's own and, next, one that is new to it, which tells
    // keeping apart from replacing.
    writeIn(in / "ColorSets" / "ColorSets.set", "from the exchange\n");
    writeIn(in / "ColorSets" / "added.set", "added\n");
    // Keeping has to run first. It leaves the user's file as it was and adds added.set, giving one
    // written and one kept. Replacing then finds both names present and writes both. The other way
    // round, the user's text would already be gone when the keeping pass looks for it.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        ImExData model;
        model.replaceExisting = replace;
        model.SetExchangeFolder(exchange.path().c_str());
        ASSERT_TRUE(model.Import(&run));
        EXPECT_EQ(fptest::readFile(user / "ColorSets" / "ColorSets.set"),
                  replace ? "from the exchange\n" : "set of ColorSets\n");
        EXPECT_EQ(fptest::readFile(user / "ColorSets" / "added.set"), "added\n");
        // The exchange folder has no such file, and the import leaves the user's copy in place: it
        // merges and does not mirror.
        EXPECT_EQ(fptest::readFile(user / "ColorSets" / "sub" / "inner.txt"), "inner ColorSets\n");
        // The report counts the two files: both written, or the one of the same name kept.
        EXPECT_EQ(model.lastCopy().outcome, ImExData::Outcome::kCopied);
        EXPECT_EQ(model.lastCopy().written, replace ? 2 : 1);
        EXPECT_EQ(model.lastCopy().kept, replace ? 0 : 1);
        // For an import the reported folder is the one the sets were read from, with its closing
        // slash.
        EXPECT_EQ(model.lastCopy().folder, in.string() + "/");
    }
    // A category switched off is left alone.
    writeIn(in / "SpotSets" / "SpotSets.set", "other\n");
    ImExData model;
    // Replacing is on by default, so the differing file written above would overwrite the user's
    // if this flag did not hold it back.
    model.spotSets = false;
    model.SetExchangeFolder(exchange.path().c_str());
    ASSERT_TRUE(model.Import(&run));
    EXPECT_EQ(fptest::readFile(user / "SpotSets" / "SpotSets.set"), "set of SpotSets\n");
}

TEST(ImExData, SelfCopiesAndLinksCopyNothing) {
    // The run context reaches the host for its abort and progress.
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings("JPEGQ=90\n");
    const fs::path user = settings.user();
    fillUserData(user);
    fptest::TempDir other;
    fs::create_symlink(user, other.path() / "alias");
    ToolRunContext run(GetStringTable());
    ImExData model;
    const std::string root = user.string();
    struct Case {
        const char* what;
        std::string source, target;
    };
    // Source and target overlap when they are the same folder or when either lies inside the
    // other. Comparing the text of the paths does not find this: "/./" and the alias spell the
    // same folder differently, so the paths have to be resolved first.
    const Case cases[] = {
        {"the same text", root, root},
        {"the same folder spelt otherwise", root + "/", root + "/./"},
        {"target inside the source", root, root + "/ColorSets/inner"},
        {"source inside the target", root + "/GridSets", root},
        {"through a link", root, (other.path() / "alias").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(model.CopySetFolders(c.source, c.target, &run));
        EXPECT_EQ(model.lastCopy().outcome, ImExData::Outcome::kOverlap);
        EXPECT_EQ(model.lastCopy().written, 0);
    }
    // The refusal comes before the target folder is made, so nothing is left behind.
    EXPECT_FALSE(fs::exists(user / "ColorSets" / "inner"));
    // Exporting into the user-data folder itself is refused as well.
    model.SetExchangeFolder(root.c_str());
    // The sets would go to a "Folioprep" folder inside the source, which is the case of a target
    // within the source again.
    EXPECT_FALSE(model.Export(&run));
    EXPECT_FALSE(fs::exists(user / "Folioprep"));

    // Links inside the tree and linked category folders are not followed.
    fptest::TempDir outside;
    writeIn(outside.path() / "secret.txt", "outside\n");
    fs::create_symlink(outside.path(), user / "PreflightSets" / "linked-folder");
    fs::create_symlink(outside.path() / "secret.txt", user / "PreflightSets" / "linked-file");
    // This link points back at its own ancestor. A copy that followed it would go round in
    // circles.
    fs::create_symlink(user / "PreflightSets", user / "PreflightSets" / "sub" / "loop");
    // The real folder has to go first, because a link cannot be created under a name that is
    // taken.
    fs::remove_all(user / "TrappingSets");
    fs::create_symlink(outside.path(), user / "TrappingSets");
    fptest::TempDir exchange;
    model.SetExchangeFolder(exchange.path().c_str());
    // Links are passed over and do not make the export fail, and the ordinary files beside them
    // are still copied.
    ASSERT_TRUE(model.Export(&run));
    const fs::path out = exchange.path() / "Folioprep";
    EXPECT_TRUE(fs::exists(out / "PreflightSets" / "PreflightSets.set"));
    EXPECT_FALSE(fs::exists(out / "PreflightSets" / "linked-folder"));
    EXPECT_FALSE(fs::exists(out / "PreflightSets" / "linked-file"));
    EXPECT_FALSE(fs::exists(out / "PreflightSets" / "sub" / "loop"));
    EXPECT_FALSE(fs::exists(out / "TrappingSets" / "secret.txt"));
}

TEST(ImExData, TheFlagsAndTheFolderAreStoredWhenTheModelGoes) {
    settingstest::Settings settings("JPEGQ=90\n");
    {
        // The inner block ends the model's life before the keys are read, since its destructor is
        // what stores them.
        ImExData model;
        EXPECT_EQ(model.FlagText(), "1 1 1 1 1 1 1 1 1 1");
        // The default folder sits beside the user-data folder.
        std::string user = settings.user().string();
        // The suffix is joined to the folder's name without a slash between, which gives a
        // sibling: "/a/user" would become "/a/userBackup/".
        EXPECT_EQ(model.exchangeFolder(), user + "Backup/");
        model.replaceExisting = false;
        model.spotSets = false;
        model.screeningSets = false;
        // A folder that ends in a backslash is kept as given, with no slash added.
        model.SetExchangeFolder("C:\\Exchange\\");
        ImExData copy(model);
        EXPECT_TRUE(copy.IsEqual(model));
        // Changes the copy alone. Locals are destroyed in reverse order, so the copy and the clone
        // go before the model, and the stored flags are the model's: the one for ICC profiles
        // stays 1.
        copy.iccProfiles = false;
        EXPECT_FALSE(copy.IsEqual(model));
        std::unique_ptr<DialogData> clone(model.Clone());
        EXPECT_TRUE(clone->IsEqual(model));
    }
    // The first flag is replaceExisting, the fifth spotSets and the tenth screeningSets, the three
    // switched off above.
    EXPECT_EQ(settingstest::Settings::value("IMEX_Flg9"), "0 1 1 1 0 1 1 1 1 0");
    EXPECT_EQ(settingstest::Settings::value("IMEX_Path"), "C:\\Exchange\\");
    {
        ImExData model;
        EXPECT_EQ(model.FlagText(), "0 1 1 1 0 1 1 1 1 0");
        EXPECT_FALSE(model.replaceExisting);
        EXPECT_EQ(model.exchangeFolder(), "C:\\Exchange\\");
    }
    // Any other length is ignored.
    for (const char* stored : {"0 0 0", "0 0 0 0 0 0 0 0 0 0 ", "0000000000000000000"}) {
        SCOPED_TRACE(stored);
        // Set anew in each round before the model is built, because the constructor reads the key
        // and the previous round's model stored its own flags when it went.
        GlobalSettings()->SetString("IMEX_Flg9", stored);
        ImExData model;
        EXPECT_EQ(model.FlagText(), std::string(stored).size() == 19 ? "0 0 0 0 0 0 0 0 0 0"
                                                                      : "1 1 1 1 1 1 1 1 1 1");
        model.SetExchangeFolder("/tmp/x:");
        // A closing colon also counts as the end of a folder, so no slash follows it.
        EXPECT_EQ(model.exchangeFolder(), "/tmp/x:");
    }
}
