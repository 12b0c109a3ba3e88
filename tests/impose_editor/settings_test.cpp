// The editor's catalogues over factory and working files written here: order of the entries,
// the limits, the writers, saving (checked with xmllint), the files of older releases and the
// migration of millimetre files, read again in a second run.
#include "impose_editor/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "impose_editor/impo_alert.h"
#include "jobticket/support/trace_capture.h"
#include "support/test_support.h"
#include "view/qvx_system.h"

namespace {

namespace fs = std::filesystem;

// Lengths here are whole micrometres that the getters hand out in millimetres, so Width="210000"
// reads as 210.0; the colour bar's decimals come back unscaled. The tests count these entries in
// their totals (one scheme, one page size, two papers, one window, one bar), so adding one here
// shifts the expected sizes below. The two papers share a height of 350 and differ only in width,
// which lets the width limit be tested by itself.
const char* kFactory = R"(<?xml version="1.0" encoding="UTF-8"?>
<IVSettings Version="103">
  <FOLDINGSCHEMA>
    <SCHEMA Name="F4-1 2x1" Description="One fold" Columns="2" Rows="1">
      <ELEM Ordinal="3" Orientation="0"/><ELEM Ordinal="0" Orientation="0"/>
    </SCHEMA>
  </FOLDINGSCHEMA>
  <PAGESIZES><ELEM Name="A4" Width="210000" Height="297000"/></PAGESIZES>
  <PAPERSIZES>
    <ELEM Name="35x50" Width="500000" Height="350000"/>
    <ELEM Name="wide" Width="600000" Height="350000"/>
  </PAPERSIZES>
  <EXPWINSIZES><ELEM Name="QP 74" Width="525000" Height="459000"/></EXPWINSIZES>
  <COLORBARS><ELEM Name="ZUD_DensityStrip" Width="14.173" Height="22.677" Repeat="1"/></COLORBARS>
</IVSettings>
)";

// The settings over a plug-in folder and a configuration folder of the test's own.
class SettingsFiles : public ::testing::Test {
protected:
    // Only paths, the environment and the alert sink are set here. Settings::Instance() reads the
    // files when it first makes the object, so each test has to write its factory and working
    // files before that call.
    void SetUp() override {
        fs::create_directories(base_.path());
        fs::create_directories(config_.path());
        savedBase_ = QVXSystem::Instance().GetBasePath();
        QVXSystem::Instance().SetBasePath(OSPath(base_.path().wstring()));
        // The value is copied into a string at once, because the setenv below may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv("KV_STD_USERDATA"))
            savedUser_ = old;
        setenv("KV_STD_USERDATA", config_.path().c_str(), 1);
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
    }
    // Exit() drops the object so that the next test's Instance() reads that test's own files. The
    // sink has to go as well: its lambda holds this, which dies with the fixture.
    void TearDown() override {
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        QVXSystem::Instance().SetBasePath(savedBase_);
        // An empty savedUser_ means the variable was unset or empty before the test; in both cases
        // it is removed.
        if (savedUser_.empty())
            unsetenv("KV_STD_USERDATA");
        else
            setenv("KV_STD_USERDATA", savedUser_.c_str(), 1);
    }

    void factory(const std::string& text = kFactory) {
        fptest::writeFile(base_.path() / "TOXSettings21.xml", text);
    }
    // The name parameter lets a test put down a file under another release's name; the text is
    // written as given, so broken XML is possible too.
    void working(const std::string& text, const char* name = "TOXSettings21.xml") {
        fptest::writeFile(config_.path() / name, text);
    }
    fs::path workingPath() const { return config_.path() / "TOXSettings21.xml"; }
    // A second run of the plug-in: the object saved, deleted and made again.
    Settings* rerun() {
        // Exit() deletes the object, so a pointer from an earlier Instance() call is dead after
        // this. Callers must go on with the returned one, as in s = rerun().
        Settings::Instance()->Save();
        Settings::Exit();
        return Settings::Instance();
    }
    // The limits go in as width, then height, while the entries that come out hold the height in
    // first and the width in second. The defaults lie far above the papers used here, so a call
    // without limits returns the whole list, the user's entries in front.
    static std::vector<SizeSetting> paper(Settings* s, double maxW = 9877.8, double maxH = 9877.8) {
        std::vector<SizeSetting> out;
        s->GetPaperSizes(out, maxW, maxH);
        return out;
    }

    fptest::TempDir base_;
    fptest::TempDir config_;
    // Collects what the error sink receives. It lives as long as the fixture, so a test that loops
    // over several loads clears it before each one.
    std::vector<std::wstring> alerts_;
    OSPath savedBase_;
    std::string savedUser_;
};

TEST_F(SettingsFiles, ListsUserEntriesBeforeFactoryEntries) {
    factory();
    // One user entry per section, apart from the empty EXPWINSIZES. The width in hexadecimal
    // checks that both notations are read, and UserBar is there to be ignored.
    working(R"(<IVSettings Version="103">
      <FOLDINGSCHEMA><SCHEMA Name="Mine" Description="d" Columns="1" Rows="1">
        <ELEM Ordinal="0" Orientation="2"/></SCHEMA></FOLDINGSCHEMA>
      <PAGESIZES><ELEM Name="Card" Width="85000" Height="55000"/></PAGESIZES>
      <PAPERSIZES><ELEM Name="Own" Width="0x7A120" Height="350000"/></PAPERSIZES>
      <EXPWINSIZES/>
      <COLORBARS><ELEM Name="UserBar" Width="1" Height="1" Repeat="0"/></COLORBARS>
    </IVSettings>)");
    Settings* s = Settings::Instance();
    EXPECT_TRUE(s->IsLoaded());
    EXPECT_TRUE(alerts_.empty());

    std::vector<SchemaSetting> schemes;
    s->GetFoldingSchemas(schemes);
    ASSERT_EQ(schemes.size(), 2u);
    EXPECT_EQ(schemes[0].name, L"Mine");
    EXPECT_TRUE(schemes[0].userDefined);
    // Each pair is the ordinal followed by the orientation, so Ordinal="0" Orientation="2" becomes
    // {0, 2}.
    EXPECT_EQ(schemes[0].positions, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_EQ(schemes[1].name, L"F4-1 2x1");
    EXPECT_FALSE(schemes[1].userDefined);
    EXPECT_EQ(schemes[1].columns, 2);
    // Positions keep the order of the ELEM lines: 3 stays before 0 and is not sorted.
    EXPECT_EQ(schemes[1].positions, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {0, 0}}));

    std::vector<SizeSetting> pages;
    s->GetPageSizes(pages);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, L"Card");
    EXPECT_DOUBLE_EQ(pages[0].first, 85.0); // page sizes: width first
    EXPECT_DOUBLE_EQ(pages[1].second, 297.0);

    // Paper sizes hold the height first; 0x7A120 is 500000 micrometres.
    std::vector<SizeSetting> sheets = paper(s);
    // One sheet of the user's and the two of the factory.
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, L"Own");
    EXPECT_DOUBLE_EQ(sheets[0].first, 350.0);
    EXPECT_DOUBLE_EQ(sheets[0].second, 500.0);

    // Colour bars come from the factory file only.
    std::vector<ColorBarSetting> bars;
    s->GetColorBars(bars);
    // A single bar shows that UserBar from the working file was left out.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].name, L"ZUD_DensityStrip");
    EXPECT_DOUBLE_EQ(bars[0].width, 14.173);
    EXPECT_TRUE(bars[0].repeat);
}

TEST_F(SettingsFiles, PaperAndWindowSizesStayWithinTheMaxima) {
    factory();
    Settings* s = Settings::Instance();
    // The limits are inclusive and both must hold. 500 by 350 still admits 35x50, 499.9 loses it
    // by a tenth of a millimetre, and a height of 349 rejects both papers although 600 would be
    // wide enough for either.
    struct Case {
        double maxWidth, maxHeight;
        std::vector<std::wstring> names;
    } cases[] = {
        {9877.8, 9877.8, {L"35x50", L"wide"}},
        {500, 350, {L"35x50"}},
        {499.9, 350, {}},
        {600, 349, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        std::vector<std::wstring> names;
        for (const SizeSetting& e : paper(s, c.maxWidth, c.maxHeight))
            names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
    std::vector<SizeSetting> windows;
    s->GetExpWinSizes(windows, 525, 459);
    ASSERT_EQ(windows.size(), 1u);
    // The vector still holds the entry of the call before, so this also checks that the getter
    // empties its output before filling it. A width limit of 524 is one millimetre short of the
    // 525 of QP 74.
    s->GetExpWinSizes(windows, 524, 459);
    EXPECT_TRUE(windows.empty());
}

TEST_F(SettingsFiles, MissingOrBrokenFactoryFileRefusesJobsAndSavesNothing) {
    // The empty string stands for a missing file: nothing is written for it. The other three are
    // written and cannot be parsed.
    for (const char* text : {"", "<IVSettings Version=\"103\"><PAGESIZES>", "<", "not xml"}) {
        SCOPED_TRACE(text);
        alerts_.clear();
        // Takes away the file of the round before, so that every round starts without one.
        fs::remove(base_.path() / "TOXSettings21.xml");
        if (*text)
            factory(text);
        // The capture has to exist before Instance(), since the file is parsed during that call
        // and its message would otherwise be missed.
        jttest::TraceCapture trace;
        Settings* s = Settings::Instance();
        EXPECT_FALSE(s->IsLoaded());
        EXPECT_EQ(alerts_.size(), 1u);
        std::vector<ColorBarSetting> bars;
        s->GetColorBars(bars);
        EXPECT_TRUE(bars.empty());
        // Even an explicit Save() must leave the configuration folder without a working file while
        // the factory file could not be loaded.
        s->Save();
        EXPECT_FALSE(fs::exists(workingPath()));
        if (*text)
            EXPECT_TRUE(trace.has(L"Error during parsing: ")) << trace.all();
        // Without this the next round would get the same object back and never read its own file.
        // TearDown calls Exit() once more, when no object is left.
        Settings::Exit();
    }
}

TEST_F(SettingsFiles, SavesOnlyUserEntriesAsValidXml) {
    factory();
    Settings* s = Settings::Instance();
    std::vector<SizeSetting> sheets = paper(s);
    // The height of 450 comes first, then the width of 640.5. The umlaut and the multiplication
    // sign test the encoding in both directions, and the last member marks the entry as the
    // user's, which decides whether it is saved.
    SizeSetting own{L"Büttenbogen 45×64", 450.0, 640.5, true};
    sheets.insert(sheets.begin(), own);
    s->SetPaperSizes(sheets);
    SchemaSetting scheme{L"Z-fold", L"Leporello", true, 3, 1, {{5, 0}, {0, 0}, {1, 2}}};
    s->SetFoldingSchemas({scheme});
    // The only entry is flagged as not the user's, so nothing of it may reach the file; after the
    // second run the window list holds just QP 74.
    s->SetExpWinSizes({SizeSetting{L"factory", 1, 1, false}});
    s->Save();
    ASSERT_TRUE(fs::exists(workingPath()));
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", workingPath().string()}).exitCode, 0);
    const std::string text = fptest::readFile(workingPath());
    // Millimetres are written back as whole micrometres: 640.5 * 1000 gives 640500.
    EXPECT_NE(text.find("Width=\"640500\""), std::string::npos) << text;
    EXPECT_NE(text.find("Height=\"450000\""), std::string::npos) << text;
    // The list passed to SetPaperSizes contained the factory's papers too, so their absence shows
    // that the writer filters by the flag and not by position.
    EXPECT_EQ(text.find("35x50"), std::string::npos) << text;
    EXPECT_EQ(text.find("COLORBARS"), std::string::npos) << text;

    s = rerun();
    std::vector<SizeSetting> again = paper(s);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].name, own.name);
    EXPECT_DOUBLE_EQ(again[0].first, 450.0);
    EXPECT_DOUBLE_EQ(again[0].second, 640.5);
    std::vector<SchemaSetting> schemes;
    s->GetFoldingSchemas(schemes);
    ASSERT_EQ(schemes.size(), 2u);
    EXPECT_EQ(schemes[0].description, L"Leporello");
    EXPECT_EQ(schemes[0].positions, scheme.positions);
    std::vector<SizeSetting> windows;
    s->GetExpWinSizes(windows, 9877.8, 9877.8);
    EXPECT_EQ(windows.size(), 1u); // only the factory's

    // A list of factory entries only empties the section.
    s->SetPaperSizes({again[1], again[2]});
    s = rerun();
    EXPECT_EQ(paper(s).size(), 2u);
}

// A user who keeps the settings in a folder of their own and links them into the configuration
// folder: a save writes the linked file with its mode, and the link stays (readlink, stat,
// xmllint).
TEST_F(SettingsFiles, ASaveThroughALinkWritesTheLinkedFileWithItsMode) {
    factory();
    const fptest::TempDir kept;
    const fs::path real = kept / "TOXSettings21.xml";
    // Each call is a complete run: load, put the sheet in front, save, delete. The second call
    // therefore has to read the first sheet through the link before it can write both.
    auto addSheet = [this](SizeSetting own) {
        Settings* s = Settings::Instance();
        std::vector<SizeSetting> sheets = paper(s);
        sheets.insert(sheets.begin(), own);
        s->SetPaperSizes(sheets);
        s->Save();
        Settings::Exit();
    };
    addSheet({L"Büttenbogen 45×64", 450.0, 640.5, true});
    ASSERT_TRUE(fs::exists(workingPath()));
    // The first run has made an ordinary file; it is moved away and linked back between the runs,
    // while no Settings object exists. A rename works only within one file system, so both
    // temporary folders must be on the same one.
    fs::rename(workingPath(), real);
    // 0640 differs from the 0644 a new file gets under the usual umask of 022, so a file created
    // afresh in its place would show up in the stat check.
    fs::permissions(real, fs::perms(0640));
    fs::create_symlink(real, workingPath());
    addSheet({L"Karton 70×100", 700.0, 1000.0, true});
    // readlink prints a target only for a symbolic link. Had the save renamed a new file over the
    // link, the output would be empty.
    EXPECT_EQ(fptest::runProgram({"readlink", workingPath().string()}).out, real.string() + "\n");
    EXPECT_EQ(fptest::runProgram({"stat", "-c", "%a %F", real.string()}).out,
              "640 regular file\n");
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", real.string()}).exitCode, 0);
    const std::string text = fptest::readFile(real);
    // The first width was saved before the link existed, the second through it; finding both
    // proves that the second run read the linked file as well as writing it.
    EXPECT_NE(text.find("Width=\"640500\""), std::string::npos) << text;
    EXPECT_NE(text.find("Width=\"1000000\""), std::string::npos) << text;
    EXPECT_EQ(std::distance(fs::directory_iterator(config_.path()), fs::directory_iterator()), 1)
        << "nothing is left beside the link";
}

// Files before version 103 held millimetres; 101 and 102 are migrated once (every size
// section), 100 is discarded, 103 is read as it stands. Each file is read twice in the first
// run and once more in a second run after saving: the values never scale again.
TEST_F(SettingsFiles, MigratesOlderWorkingFilesOnce) {
    // The same digits are read in all four versions. In 101 and 102 a width of 210 means
    // millimetres and stays 210; in 103 it means micrometres and gives 0.21.
    struct Case {
        int version;
        bool kept;
        double paperHeight, paperWidth, pageWidth, pageHeight;
    } cases[] = {
        {100, false, 0, 0, 0, 0},
        {101, true, 350, 500, 210, 297},
        {102, true, 350, 500, 210, 297},
        {103, true, 0.35, 0.5, 0.21, 0.297},
    };
    factory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        working("<IVSettings Version=\"" + std::to_string(c.version) +
                "\"><PAGESIZES><ELEM Name=\"P\" Width=\"210\" Height=\"297\"/></PAGESIZES>"
                "<PAPERSIZES><ELEM Name=\"S\" Width=\"500\" Height=\"350\"/></PAPERSIZES>"
                "<EXPWINSIZES><ELEM Name=\"W\" Width=\"500\" Height=\"350\"/></EXPWINSIZES>"
                "</IVSettings>");
        Settings* s = Settings::Instance();
        // The version reported is that of the file as found, even when its entries were migrated
        // or discarded.
        EXPECT_EQ(s->UserVersion(), c.version);
        // Runs 0 and 1 ask the same object twice, which would reveal a getter that scales its own
        // data. Run 2 saves and loads again, which would reveal a file scaled a second time: 210
        // would come back as 210000.
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            if (run == 2)
                s = rerun();
            std::vector<SizeSetting> pages, sheets, windows;
            s->GetPageSizes(pages);
            s->GetPaperSizes(sheets, 9877.8, 9877.8);
            s->GetExpWinSizes(windows, 9877.8, 9877.8);
            if (!c.kept) {
                EXPECT_EQ(pages.size(), 1u); // the factory's A4
                EXPECT_EQ(sheets.size(), 2u);
                continue;
            }
            ASSERT_EQ(pages.size(), 2u);
            ASSERT_EQ(sheets.size(), 3u);
            ASSERT_EQ(windows.size(), 2u);
            EXPECT_DOUBLE_EQ(pages[0].first, c.pageWidth);
            EXPECT_DOUBLE_EQ(pages[0].second, c.pageHeight);
            EXPECT_DOUBLE_EQ(sheets[0].first, c.paperHeight);
            EXPECT_DOUBLE_EQ(sheets[0].second, c.paperWidth);
            // Window sizes hold the width in second, as paper sizes do.
            EXPECT_DOUBLE_EQ(windows[0].second, c.paperWidth);
        }
        // This is the file that rerun() saved in the last round. The discarded version 100 gets
        // there too, because its continue comes after that call.
        const std::string text = fptest::readFile(workingPath());
        EXPECT_NE(text.find("Version=\"103\""), std::string::npos) << text;
        if (c.version == 101 || c.version == 102) {
            EXPECT_NE(text.find("Width=\"500000\""), std::string::npos) << text;
            EXPECT_NE(text.find("Height=\"297000\""), std::string::npos) << text;
        }
        Settings::Exit();
    }
}

// An old file's sizes beyond what micrometres can hold in 64 bits stay at the ends of the range
// when they are migrated (they once wrapped round to other, even negative, sizes); the sizes
// beside them migrate as usual.
TEST_F(SettingsFiles, MigrationKeepsHugeSizesAtTheEndsOfTheRange) {
    factory();
    // The limit is 9223372036854775807. 9223372036854776 * 1000 passes it and is clamped, while
    // 9223372036854775 * 1000 = 9223372036854775000 just fits and must come out exact.
    working(R"(<IVSettings Version="101"><PAGESIZES>
        <ELEM Name="max" Width="9223372036854775807" Height="-9223372036854775808"/>
        <ELEM Name="over" Width="9223372036854776" Height="-9223372036854776"/>
        <ELEM Name="edge" Width="9223372036854775" Height="-9223372036854775"/>
        <ELEM Name="A4" Width="210" Height="297"/></PAGESIZES></IVSettings>)");
    Settings* s = Settings::Instance();
    s->Save();
    const std::string text = fptest::readFile(workingPath());
    struct Row {
        const char* name;
        const char* width;
        const char* height;
    } rows[] = {
        {"max", "9223372036854775807", "-9223372036854775808"},
        {"over", "9223372036854775807", "-9223372036854775808"},
        {"edge", "9223372036854775000", "-9223372036854775000"},
        {"A4", "210000", "297000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string name = std::string("Name=\"") + r.name + "\"";
        const size_t named = text.find(name);
        ASSERT_NE(named, std::string::npos) << text;
        // Searches back from the name to the start of its element, so the check does not depend on
        // the order in which the writer puts the attributes.
        const size_t at = text.rfind("<ELEM", named);
        const std::string entry = text.substr(at, text.find("/>", at) - at);
        EXPECT_NE(entry.find(std::string("Width=\"") + r.width + "\""), std::string::npos) << entry;
        EXPECT_NE(entry.find(std::string("Height=\"") + r.height + "\""), std::string::npos)
            << entry;
    }
    std::vector<SizeSetting> pages;
    rerun()->GetPageSizes(pages);
    // Four migrated entries and the factory's A4. The user's A4 at index 3 has the same name, and
    // neither replaces the other.
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_DOUBLE_EQ(pages[0].first, 9223372036854775807.0 / 1000);
    EXPECT_DOUBLE_EQ(pages[1].second, -9223372036854775808.0 / 1000);
    EXPECT_DOUBLE_EQ(pages[3].first, 210);
    EXPECT_DOUBLE_EQ(pages[3].second, 297);
}

TEST_F(SettingsFiles, TakesOverThePreviousReleasesFile) {
    factory();
    working(
        R"(<IVSettings Version="103"><PAGESIZES><ELEM Name="Old" Width="100000" Height="100000"/></PAGESIZES></IVSettings>)",
        "TOXSettings20.xml");
    Settings* s = Settings::Instance();
    // No Save() has been called yet: making the object is enough to create the file under the
    // current name.
    EXPECT_TRUE(fs::exists(workingPath()));
    std::vector<SizeSetting> pages;
    s->GetPageSizes(pages);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, L"Old");
}

TEST_F(SettingsFiles, BrokenWorkingFileStartsEmptyAndIsReplacedOnSave) {
    factory();
    // Here the empty string is written as an empty file, unlike in the factory test. From the
    // second round on, the broken text overwrites the valid file that the round before saved.
    for (const char* text : {"", "<IVSettings Version=\"103\"><PAGESIZES>", "\x01\x02"}) {
        SCOPED_TRACE(text);
        working(text);
        Settings* s = Settings::Instance();
        // Loading counts as successful as long as the factory file is readable; a broken working
        // file only means no user entries.
        EXPECT_TRUE(s->IsLoaded());
        std::vector<SizeSetting> pages;
        s->GetPageSizes(pages);
        EXPECT_EQ(pages.size(), 1u);
        s->Save();
        EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", workingPath().string()}).exitCode, 0);
        const std::string saved = fptest::readFile(workingPath());
        // Sections are written even when they hold no entries.
        EXPECT_NE(saved.find("<FOLDINGSCHEMA"), std::string::npos) << saved;
        Settings::Exit();
    }
    EXPECT_TRUE(alerts_.empty());
}

// Works without the fixture and without a Settings object: it looks at the file in the source tree
// as text, so it proves that the strings occur, not which section they stand in.
TEST(ImpositionSettingsFile, ShippedFactoryFileIsValidAndHoldsTheDefaultsEntries) {
    const fs::path file = fptest::sourceDir() / "resources/TOXSettings21.xml";
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", file.string()}).exitCode, 0);
    const std::string text = fptest::readFile(file);
    for (const char* needed : {"Version=\"103\"", "Name=\"F4-1 2x1\"", "Name=\"35x50\"",
                               "Name=\"A4\"", "Name=\"QP 74\"", "<COLORBARS>"})
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
}

} // namespace
