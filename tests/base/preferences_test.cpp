/*
 * Checks the Preferences singleton and the typed handles bound to it, whose values are kept as
 * elements of an XML file. The fixture gives each test a configuration folder of its own, from
 * which the first Instance() call loads the document. A handle's Init ties it to a key and tells
 * whether the key was already there; Get and Set then work on the document in memory. Save writes
 * the file and Exit drops the singleton, so a test that wants to read from disk must write the
 * file before Instance() or call Exit first.
 */
#include "base/preferences.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infra/os_path.h"
#include "support/test_support.h"

namespace {

// A fresh preferences singleton over a temporary configuration folder.
class PreferencesTest : public ::testing::Test {
protected:
    // Exit comes first so that no singleton from an earlier test stays bound to another folder.
    void SetUp() override {
        Preferences::Exit();
        Preferences::SetConfigFolder((dir.path() / "config").string());
    }
    void TearDown() override {
        Preferences::Exit();
        Preferences::SetConfigFolder("");
    }
    std::string file() const { return (dir.path() / "config" / "RaviVadero21.prefs").string(); }
    // xmllint ends its output with a newline, which would spoil a comparison of the value.
    std::string xmllint(const std::string& xpath) {
        auto r = fptest::runProgram({"xmllint", "--xpath", xpath, file()});
        while (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }
    fptest::TempDir dir;
};

} // namespace

TEST_F(PreferencesTest, NewKeyGetsItsDefaultAndIsSaved) {
    Preferences* prefs = Preferences::Instance();
    ASSERT_TRUE(prefs->isUsable());
    EXPECT_EQ(Preferences::Instance(), prefs);
    PREFInt i;
    // False means the key was not in the file; the handle is bound all the same, so Set below
    // takes effect.
    EXPECT_FALSE(i.Init(L"PATransparency", prefs));
    EXPECT_EQ(i.Get(), 0);
    i.Set(255);
    PREFString s;
    EXPECT_FALSE(s.Init(L"PAClipTo", prefs));
    s.Set(L"IDS_DLG_PP_CROPBOX");
    ASSERT_TRUE(prefs->Save());
    if (!fptest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    EXPECT_EQ(xmllint("string(/IVPreferences/PATransparency/@Value)"), "255");
    EXPECT_EQ(xmllint("string(/IVPreferences/PAClipTo/@Value)"), "IDS_DLG_PP_CROPBOX");
}

TEST_F(PreferencesTest, ValuesSurviveAnExitAndReload) {
    {
        Preferences* prefs = Preferences::Instance();
        PREFString s;
        s.Init(L"Name", prefs);
        s.Set(L"gr\u00fc\u00df \u4e2d\U0001F600 <&>\"");
        PREFDouble d;
        d.Init(L"Scale", prefs);
        d.Set(1234567.0);
        ASSERT_TRUE(prefs->Save());
        // Forces the next Instance() to read the file, so the values below come from disk and not
        // from memory.
        Preferences::Exit();
    }
    EXPECT_FALSE(Preferences::Exists());
    std::string bytes = fptest::readFile(file());
    EXPECT_NE(bytes.find("UTF-8"), std::string::npos);
    EXPECT_NE(bytes.find("gr\xc3\xbc\xc3\x9f"), std::string::npos);
    Preferences* prefs = Preferences::Instance();
    PREFString s;
    EXPECT_TRUE(s.Init(L"Name", prefs));
    EXPECT_EQ(s.Get(), L"gr\u00fc\u00df \u4e2d\U0001F600 <&>\"");
    PREFDouble d;
    EXPECT_TRUE(d.Init(L"Scale", prefs));
    // Doubles are stored with six significant digits, so 1234567 comes back as 1234570.
    EXPECT_DOUBLE_EQ(d.Get(), 1234570.0);
}

TEST_F(PreferencesTest, IntegersReadWithBaseZero) {
    fptest::writeFile(file(), "");
    std::filesystem::create_directories(dir.path() / "config");
    fptest::writeFile(file(), "<IVPreferences><A Value=\"0x1F\"/><B Value=\"010\"/>"
                              "<C Value=\"abc\"/><D/></IVPreferences>");
    Preferences* prefs = Preferences::Instance();
    struct Case {
        const wchar_t* key;
        int32_t value;
    };
    // Base 0 takes the base from the prefix: 0x1F is 31 and 010 is octal 8. Text without digits
    // and a missing Value both read as 0, yet the key counts as found.
    for (const Case& c : {Case{L"A", 31}, Case{L"B", 8}, Case{L"C", 0}, Case{L"D", 0}}) {
        SCOPED_TRACE(testing::Message() << c.value);
        PREFInt i;
        EXPECT_TRUE(i.Init(c.key, prefs));
        EXPECT_EQ(i.Get(), c.value);
    }
}

TEST_F(PreferencesTest, FirstElementInDocumentOrderIsBound) {
    std::filesystem::create_directories(dir.path() / "config");
    fptest::writeFile(file(), "<IVPreferences><G><K Value=\"deep\"/></G><K Value=\"flat\"/>"
                              "</IVPreferences>");
    // The nested K comes first in document order, so it wins over the one directly under the root.
    PREFString s;
    EXPECT_TRUE(s.Init(L"K", Preferences::Instance()));
    EXPECT_EQ(s.Get(), L"deep");
}

TEST_F(PreferencesTest, StringListsReplaceAndAppend) {
    Preferences* prefs = Preferences::Instance();
    PREFStringArray list;
    EXPECT_FALSE(list.Init(L"Favorites", prefs));
    list.Set({L"/a.pdf", L"/b c.pdf", L"/\u00e4.pdf"});
    std::vector<std::wstring> got = {L"keep1", L"keep2"};
    // Get appends to what the vector holds, so callers wanting the list alone clear it first.
    list.Get(got);
    EXPECT_EQ(got, (std::vector<std::wstring>{L"keep1", L"keep2", L"/a.pdf", L"/b c.pdf",
                                              L"/\u00e4.pdf"}));
    list.Set({L"only"});
    got.clear();
    list.Get(got);
    EXPECT_EQ(got, std::vector<std::wstring>{L"only"});
    list.Set({L"x", L"y", L"z"});
    ASSERT_TRUE(prefs->Save());
    if (!fptest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    // Both the written length and the elements follow the last Set, after the list went from three
    // entries to one and back.
    EXPECT_EQ(xmllint("string(/IVPreferences/Favorites/@Len)"), "3");
    EXPECT_EQ(xmllint("count(/IVPreferences/Favorites/Element)"), "3");
}

TEST_F(PreferencesTest, ListLengthIsNeverRead) {
    std::filesystem::create_directories(dir.path() / "config");
    fptest::writeFile(file(), "<IVPreferences><L Len=\"5\"><Element Value=\"1\"/>"
                              "<Element Value=\"2\"/></L></IVPreferences>");
    PREFStringArray list;
    EXPECT_TRUE(list.Init(L"L", Preferences::Instance()));
    std::vector<std::wstring> got;
    list.Get(got);
    // Two elements are present, so two come back, whatever Len claims.
    EXPECT_EQ(got, (std::vector<std::wstring>{L"1", L"2"}));
}

TEST_F(PreferencesTest, MalformedFileIsReportedAndReplacedByDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not closed", "<IVPreferences><A Value=\"1\">"},
        {"garbage", "this is not xml"},
        {"empty", ""},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE IVPreferences [<!ENTITY e SYSTEM "
         "\"file:///etc/passwd\">]><IVPreferences><A Value=\"&e;\"/></IVPreferences>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without Exit the singleton of the previous case would stay and the new bytes would not
        // be read.
        Preferences::Exit();
        std::filesystem::create_directories(dir.path() / "config");
        fptest::writeFile(file(), c.bytes);
        Preferences* prefs = nullptr;
        ASSERT_NO_THROW(prefs = Preferences::Instance());
        EXPECT_TRUE(prefs->wasMalformed());
        PREFInt i;
        EXPECT_FALSE(i.Init(L"A", prefs));
        EXPECT_EQ(i.Get(), 0);
        EXPECT_TRUE(std::filesystem::exists(file() + ".bad"));
        // Saving puts a readable document in place of the malformed one, as the reload below
        // shows.
        EXPECT_TRUE(prefs->Save());
        Preferences::Exit();
        EXPECT_FALSE(Preferences::Instance()->wasMalformed());
    }
}

TEST_F(PreferencesTest, KeysThatAreNoXmlNamesStayUnbound) {
    PREFInt i;
    // An XML name cannot start with a digit or contain spaces, so no element can carry this key
    // and the handle ignores Set.
    EXPECT_FALSE(i.Init(L"1 bad key", Preferences::Instance()));
    EXPECT_FALSE(i.isBound());
    i.Set(5);
    EXPECT_EQ(i.Get(), 0);
}

TEST_F(PreferencesTest, FolderThatCannotBeCreatedKeepsTheDocumentInMemory) {
    fptest::writeFile(dir.path() / "file", "x");
    // The parent is a regular file, so the folder cannot be made; values still live in memory, but
    // Save fails.
    Preferences::SetConfigFolder((dir.path() / "file" / "config").string());
    Preferences* prefs = Preferences::Instance();
    EXPECT_FALSE(prefs->isUsable());
    PREFInt i;
    i.Init(L"A", prefs);
    i.Set(3);
    EXPECT_EQ(i.Get(), 3);
    EXPECT_FALSE(prefs->Save());
}

TEST_F(PreferencesTest, PathListsKeepOtherChildren) {
    std::filesystem::create_directories(dir.path() / "config");
    fptest::writeFile(file(), "<IVPreferences><P Len=\"1\"><!--note--><Element Value=\"/old\"/>"
                              "<Other/></P></IVPreferences>");
    Preferences* prefs = Preferences::Instance();
    PREFOSPathArray paths;
    EXPECT_TRUE(paths.Init(L"P", prefs));
    // Set replaces the Element children only; the comment and the other element stay in the saved
    // file.
    paths.Set({OSPath(L"/jobs/a.pdf"), OSPath(L"/jobs/\u00e4 b.pdf"), OSPath(L"/c")});
    std::vector<OSPath> got;
    paths.Get(got);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].getPath(), L"/jobs/\u00e4 b.pdf");
    ASSERT_TRUE(prefs->Save());
    std::string bytes = fptest::readFile(file());
    EXPECT_NE(bytes.find("note"), std::string::npos);
    EXPECT_NE(bytes.find("<Other"), std::string::npos);
    EXPECT_EQ(bytes.find("/old"), std::string::npos);
}
