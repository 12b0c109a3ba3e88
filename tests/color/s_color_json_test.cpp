/*
 * Checks that inks and ink tables survive being saved as JSON and read again, that unusable input
 * leaves no broken ink, and that the XML form of a table is escaped and well formed. The helpers
 * chain ink to tree to text to tree to ink, so comparisons cover the real text and not just the
 * tree in memory. Reading from a parsed object is lenient: it replaces, shortens or skips what it
 * cannot use. Reading from a file is strict: it refuses such content, leaves the table without
 * inks and can name the offending key. The tests share no objects, but one lowers the file-size
 * limit of the whole process and has to restore it before anything else writes.
 */
#include "color/s_color.h"

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "color/s_col_table.h"
#include "support/test_support.h"

namespace {

// The buffer is allocated at the upper bound the tree reports and then cut to the count that write
// returns. A negative count means the write failed and gives an empty string, so a caller can tell
// a failed save by testing for emptiness.
std::string jsonText(const JSONObject& json) {
    std::string text(size_t(json.getMaxTextLength()), '\0');
    int64_t n = json.write(text.data(), int64_t(text.size()), JSONLayout::LineBreaks);
    text.resize(n < 0 ? 0 : size_t(n));
    return text;
}

// The tree is moved out because the parser is destroyed on return; from then on the caller owns
// it. Tests that go on to dereference a doubtful result assert on the pointer first.
std::unique_ptr<JSONObject> parse(const std::string& text) {
    JSONParser parser(text);
    return std::move(parser.root);
}

// The same index is used for writing and reading, so texts are encoded and decoded alike. The
// parsed tree dies when this returns, so the ink must not depend on it afterwards.
SColor roundTrip(const SColor& ink, int lang = 99) {
    std::string text = jsonText(*ink.toJSON(lang));
    auto json = parse(text);
    return SColor(json.get(), lang);
}

} // namespace

// An ink built without a component list saves no CMYK member and still compares equal after
// reading. The cases then check which codes survive the text form and which fall back to 0.
TEST(SColorJSON, WritesOnlyWhatDiffersAndReadsItBack) {
    SColor cyan("Cyan", 0, 0, nullptr, -1);
    EXPECT_EQ(jsonText(*cyan.toJSON(99)).find("CMYK"), std::string::npos);
    EXPECT_TRUE(roundTrip(cyan).isEqual(cyan));

    struct Case {
        const char* name;
        int purpose;
        int type;
        int output;
        int readPurpose;
        int readType;
        int readOutput;
    };
    // The last three columns are the expected codes after reading. Purposes 147, 8 and 104 return
    // unchanged, purpose 1 returns as 0, and type 4 returns as 0 while type 5 is kept.
    const Case cases[] = {
        {"partial cutting", 147, 0, 0, 147, 0, 0},
        {"printing", 1, 0, 0, 0, 0, 0},
        {"special ink", 8, 0, 0, 8, 0, 0},
        {"opacity type", 0, 4, 0, 0, 0, 0},
        {"dieline", 104, 5, 0, 104, 5, 0},
        {"output magenta stays 4", 0, 0, 4, 0, 0, 4},
        {"ignore", 0, 0, 2, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double cmyk[4] = {0.1, 0.2, 0.3, 0.4};
        SColor ink("Spot 1", c.type, 4, cmyk, 1.25);
        ink.setPurpose(c.purpose);
        // The JSON writer keeps codes 3..6 (setOutput would turn them into aliases).
        auto json = ink.toJSON(99);
        if (c.output) {
            // The member is removed first so that the tree holds a single Output whatever the ink
            // wrote itself. The name put in its place is what the reader has to turn back into a
            // code: Magenta into 4, Ignore into 2.
            json->entries.erase(JSONString(std::wstring_view(L"Output")));
            json->insert(L"Output", std::make_unique<JSONString>(
                                        std::wstring_view(c.output == 4 ? L"Magenta" : L"Ignore")));
        }
        auto reparsed = parse(jsonText(*json));
        SColor back(reparsed.get(), 99);
        EXPECT_EQ(back.getPurpose(), c.readPurpose);
        EXPECT_EQ(back.getType(), c.readType);
        EXPECT_EQ(back.getOutput(), c.readOutput);
        // Density and components are compared exactly, without a tolerance, so the writer must
        // give enough digits for a double such as 0.1 to come back as the same value.
        EXPECT_EQ(back.getNeutralDensity(), 1.25);
        EXPECT_EQ(std::vector<double>(back.getComponents(), back.getComponents() + 4),
                  std::vector<double>(cmyk, cmyk + 4));
    }
}

// Covers the Lab, RGB, gray and seven-component models, plus an ink with its optional attributes
// set. isEqual does most of the comparing; single getters are checked where the value read differs
// from the one given or deserves its own message.
TEST(SColorJSON, ModelsAttributesAndTextsRoundTrip) {
    const double white[3] = {0.95, 1.0, 1.09};
    const double lab[3] = {50, 20, -30};
    SColor labInk("Lab ink", white, lab, 0, -1, nullptr, nullptr);
    SColor back = roundTrip(labInk);
    EXPECT_TRUE(back.IsLab());
    EXPECT_EQ(back.getLabParams()[0], 0.9642); // the white point is not part of the form
    EXPECT_EQ(back.getComponent(1), 20);

    const double rgb[3] = {0.2, 0.4, 0.6};
    // The name mixes a byte above 127 with characters that are special in markup, and the alias
    // below contains quotes, which JSON has to escape. Losing any of them would make isEqual fail.
    SColor full("Gr\xfcn & <Co>", 2, 3, rgb, -1);
    full.setAlias("Alias \"q\"");
    full.setOverprint(1);
    full.setLayer(1);
    full.setIntent(7);
    full.setScreening("Round 150 lpi");
    full.setCalibration("Cal");
    const double bg[4] = {0, 0, 0, 0.2};
    full.setCMYKBG(bg, 0, 1);
    // The new ink is never deleted here: Adopted passes its ownership to the ink that receives it.
    full.setCreateColor(new SColor("Create", 0, 0, nullptr, -1), SColor::Kept::Adopted);
    full.setTableName("Book \xe4");
    SColor fullBack = roundTrip(full);
    EXPECT_TRUE(fullBack.isEqual(full));
    EXPECT_STREQ(fullBack.getScreening(), "Round 150 lpi");
    // Backslash sequences in the texts are decoded when written.
    SColor escaped("E", 0, 0, nullptr, -1);
    // The C++ literal holds real backslashes: a, backslash, t, b, blank, backslash, q. After the
    // round trip the first pair has become a tab, and the second, which is no known escape, has
    // lost its backslash.
    escaped.setCalibration("a\\tb \\q");
    EXPECT_STREQ(roundTrip(escaped).getCalibration(), "a\tb q");
    EXPECT_STREQ(fullBack.getTableName(), "Book \xe4");

    // The vector is a temporary that ends with this declaration, yet the ink is used on the next
    // line, so the constructor has to take the value over and not keep the pointer.
    SColor gray("Gray", 0, 1, std::vector<double>{0.3}.data(), -1);
    EXPECT_TRUE(roundTrip(gray).isEqual(gray));

    // Only the last of the seven components is set, so a reader that stops early or shifts the
    // order gives a different ink.
    const double seven[7] = {0, 0, 0, 0, 0, 0, 1};
    SColor blue("Seven", 0, 7, seven, -1);
    EXPECT_TRUE(roundTrip(blue).isEqual(blue));
}

// Unusable values must still give an ink with components and a defined CMYK colour, never an empty
// one or one filled halfway.
TEST(SColorJSON, BadValuesLeaveNoHalfMadeInk) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<double> cmyk;
    };
    // The third column is the CMYK expected after the bad value is dropped. Ink S falls back to 1
    // 0 1 0, while the ink named Magenta gets 0 1 0 0, so the name decides the fallback. In the
    // case with an object under CMYK, the reader moves on to RGB, where 1 1 1 is white and gives
    // four zeros.
    const Case cases[] = {
        {"strings in CMYK", R"({"Name":"S","CMYK":[1,"x",0,0]})", {1, 0, 1, 0}},
        {"empty CMYK", R"({"Name":"S","CMYK":[]})", {1, 0, 1, 0}},
        {"next key used", R"({"Name":"S","CMYK":{},"RGB":[1,1,1]})", {0, 0, 0, 0}},
        {"Lab of two", R"({"Name":"Magenta","Lab":[1,2]})", {0, 1, 0, 0}},
        {"infinite CMYK", R"({"Name":"S","CMYK":[1e999,0,0,0]})", {1, 0, 1, 0}},
        {"too many values",
         R"({"Name":"S","DevN":[)" + std::string(40 * 2, ' ') + "]}",
         {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto json = parse(c.json);
        SColor ink(json.get(), 99);
        double cmyk[4];
        ink.getCMYK(cmyk);
        EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), c.cmyk);
        EXPECT_GT(ink.getComponentCount(), 0);
    }
    // Builds a list of 40 values alternating 0 and 1. An ink holds at most 32 components, so this
    // reader keeps 32 of them; the file reader refuses such a list instead.
    std::string many = R"({"Name":"S","DevN":[)";
    for (int i = 0; i < 40; ++i)
        many += (i ? "," : "") + std::to_string(i % 2);
    many += "]}";
    auto json = parse(many);
    SColor ink(json.get(), 99);
    EXPECT_EQ(ink.getComponentCount(), 32);

    // A density beyond the range of a double (it parses as infinite) is not taken, so the ink
    // can be saved again: the JSON form holds no infinite number.
    auto huge = parse(R"({"Name":"S","ND":2e308,"CMYK":[0,1,0,0]})");
    // The largest finite double is about 1.8e308, so 2e308 overflows when parsed.
    SColor dense(huge.get(), 99);
    EXPECT_TRUE(std::isfinite(dense.getNeutralDensity()));
    const std::string saved = jsonText(*dense.toJSON(99));
    // jsonText gives an empty string when the writer fails, so this is the check that the ink
    // could be saved at all.
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(parse(saved));
}

// The table is written once and then read by this program and by independent JSON parsers, so an
// error made alike in writer and reader would still show.
TEST(SColTableJSON, TablesRoundTripThroughFilesAndOracles) {
    fptest::TempDir dir;
    SColTable t;
    t.addProcessColors();
    t.add(std::make_unique<SColor>("PANTONE 185 C", 0, 4,
                                   std::vector<double>{0, 0.9, 0.8, 0}.data(), -1));
    SColTable colorants;
    colorants.add(std::make_unique<SColor>("Spot A", 0, 0, nullptr, -1));
    colorants.add(std::make_unique<SColor>("Spot B", 0, 0, nullptr, -1));
    // The two component values, 0.5 and 1, belong to Spot A and Spot B in that order. Adding this
    // ink is also what gives the table a process table of two entries, which is checked after
    // reading.
    t.add(std::make_unique<SColor>("Mix", 0, std::vector<double>{0.5, 1}.data(), &colorants, -1));
    // The two switches get opposite values, so a writer or reader that confused them would fail
    // the checks below.
    t.AutoAlias = true;
    t.AliasTrim = false;
    FilePath path((dir / "inks.json").c_str());
    ASSERT_TRUE(t.writeJSON(path));

    // Starts false, so the constructor has to report success itself. The failure checks further
    // down start from true for the same reason.
    bool ok = false;
    SColTable back(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back.isEqual(t));
    EXPECT_TRUE(back.AutoAlias);
    EXPECT_FALSE(back.AliasTrim);
    ASSERT_NE(back.getProcessTable(), nullptr);
    EXPECT_EQ(back.getProcessTable()->getCount(), 2);

    // The process colours take indexes 0 to 3, PANTONE 185 C is 4 and Mix is 5, which makes 6
    // inks. The path then goes through the nested ColorTable to the second colorant. The exit code
    // is checked first, with the output shown, because a missing key ends the script with an
    // exception.
    auto py = fptest::runProgram(
        {fptest::python3(), "-c",
         "import json,sys; d=json.load(open(sys.argv[1]))['ColorTable']; "
         "print(len(d['Colors']), d['Colors'][5]['DevNCols']['ColorTable']['Colors'][1]['Name'])",
         (dir / "inks.json").string()});
    EXPECT_EQ(py.exitCode, 0) << py.out;
    EXPECT_EQ(py.out, "6 Spot B\n");
    // jq is optional and its check is skipped where it is not installed; the Python check above
    // always runs.
    if (fptest::haveProgram("jq")) {
        auto jq = fptest::runProgram(
            {"jq", "-r", ".ColorTable.Colors[4].CMYK | length", (dir / "inks.json").string()});
        EXPECT_EQ(jq.out, "4\n");
    }

    for (const char* bad : {"", "not json", "[1,2]", "{\"ColorTable\": 3}"}) {
        SCOPED_TRACE(bad);
        fptest::writeFile(dir / "bad.json", bad);
        bool good = true;
        SColTable none(FilePath((dir / "bad.json").c_str()), &good);
        EXPECT_EQ(none.getCount(), 0);
        // Only the texts without a brace must be reported as failures. For the object whose
        // ColorTable is a number, the test asks just that no ink is read.
        if (std::string(bad).find('{') == std::string::npos) {
            EXPECT_FALSE(good);
        }
    }
    bool missing = true;
    SColTable none(FilePath((dir / "missing.json").c_str()), &missing);
    EXPECT_FALSE(missing);
    // Entries of "Colors" that are not ink objects make no ink.
    auto json = parse(R"({"Colors":[1,"x",{"Name":"Only"},null]})");
    // This object has Colors at its top level, without the ColorTable wrapper that other tests
    // pass to the same constructor; both shapes are read. Of the four entries, only the third is
    // an object and becomes an ink.
    SColTable skipped(json.get(), 99);
    ASSERT_EQ(skipped.getCount(), 1);
    EXPECT_STREQ(skipped.at(0)->getName(), "Only");
}

TEST(SColTableJSON, CodePageOfTheLanguageIndex) {
    SColTable t;
    // In code page 1251 the bytes C0 and E1 are the letters U+0410 and U+0431. Read as Latin-1
    // they would be different letters, so a wrong code page changes the text.
    t.add(std::make_unique<SColor>("\xc0\xe1", 0, 0, nullptr, -1)); // Cyrillic in 1251
    auto json = t.toJSON(8);
    std::string text = jsonText(*json);
    EXPECT_NE(text.find("\"CSet\":8"), std::string::npos) << text;
    auto parsed = parse(text);
    // The caller does not pass index 8 here, yet the name returns as its two original bytes.
    // Reading the same tree with index 4 gives the UTF-8 form instead: D0 90 for U+0410 and D0 B1
    // for U+0431.
    SColTable back(parsed.get(), 99);
    ASSERT_EQ(back.getCount(), 1);
    EXPECT_STREQ(back.at(0)->getName(), "\xc0\xe1");
    SColTable utf8(parsed.get(), 4);
    EXPECT_STREQ(utf8.at(0)->getName(), "\xd0\x90\xd0\xb1");
}

// The exact attribute texts are compared, including their order and number of decimals, so a
// change of format in the writer shows up here even if the XML stays well formed.
TEST(SColTableXML, WritesAnEscapedTableThatXmllintAccepts) {
    fptest::TempDir dir;
    SColTable t;
    t.addProcessColors();
    t.add(std::make_unique<SColor>("Blau & Gr\xfcn", 0, 4, std::vector<double>{1, 0.5, 0, 0}.data(),
                                   1.2));
    const double rgb[3] = {1, 0, 0};
    // The type and purpose are set as codes but written as words: type 1 becomes Transparent and
    // purpose 2 becomes Coating.
    auto red = std::make_unique<SColor>("Red <1>", 1, 3, rgb, -1);
    red->setPurpose(2);
    red->setOverprint(0);
    t.add(std::move(red));
    t.add(std::make_unique<SColor>("Gray \"q\"", 0, 1, std::vector<double>{0.5}.data(), -1));
    // The path has no extension, so the writer appends .xml to the file name, while the Name
    // attribute stays plain table.
    FilePath path((dir / "table").c_str());
    ASSERT_TRUE(t.writeXML(path, SColor::XMLNames::ToUtf8));
    std::string xml = fptest::readFile(dir / "table.xml");
    EXPECT_NE(xml.find("Name=\"table\""), std::string::npos);
    // The single byte FC becomes the UTF-8 pair C3 BC and the ampersand becomes an entity.
    // Components are written with three decimals, the density with four.
    EXPECT_NE(xml.find("Name=\"Blau &amp; Gr\xc3\xbcn\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("CMYK=\"1.000 0.500 0.000 0.000\" "), std::string::npos);
    EXPECT_NE(xml.find("RGB=\"1.000 0.000 0.000\" Name=\"Red &lt;1&gt;\" "
                       "Opacity=\"Transparent\" Overprint=\"Overprint\" Purpose=\"Coating\" />"),
              std::string::npos)
        << xml;
    // The gray ink has one component, 0.5, and is written as CMYK with black 0.500 and the other
    // three at zero.
    EXPECT_NE(xml.find("CMYK=\"0.000 0.000 0.000 0.500\" Name=\"Gray &quot;q&quot;\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("Density=\"1.2000\""), std::string::npos);
    if (fptest::haveProgram("xmllint")) {
        // With --noout xmllint prints nothing but errors, and without a schema it checks
        // well-formedness only.
        auto r = fptest::runProgram({"xmllint", "--noout", (dir / "table.xml").string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    // A path ending in .xml names the table without the extension.
    FilePath named((dir / "Named.XML").c_str());
    ASSERT_TRUE(t.writeXML(named, SColor::XMLNames::ToUtf8));
    EXPECT_NE(fptest::readFile(dir / "Named.XML").find("Name=\"Named\""), std::string::npos);
}

// A write that fails part way (the file-size limit stands in for a full disk) leaves the former
// table whole and no temporary file beside it, in both file forms.
TEST(SColTableJSON, AFailedWriteLeavesTheFormerFileWhole) {
    fptest::TempDir dir;
    SColTable small(1);
    small.add(std::make_unique<SColor>("Gold", 0, 4, std::vector<double>{0, 0.2, 0.8, 0.1}.data(),
                                       -1));
    // Each ink needs more than ten bytes for its name and four components, so 400 of them exceed
    // the 4000-byte limit set below in either format.
    SColTable large(400);
    for (int i = 0; i < 400; ++i)
        large.add(std::make_unique<SColor>(("Spot " + std::to_string(i)).c_str(), 0, 4,
                                           std::vector<double>{0.1, 0.2, 0.3, 0.4}.data(), -1));
    for (const char* name : {"inks.json", "inks.xml"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = dir / name;
        const bool json = std::string(name).find(".json") != std::string::npos;
        auto write = [&](SColTable& t) {
            return json ? t.writeJSON(FilePath(file.c_str()))
                        : t.writeXML(FilePath(file.c_str()), SColor::XMLNames::ToUtf8);
        };
        ASSERT_TRUE(write(small));
        const std::string before = fptest::readFile(file);
        // The small table has to fit under the limit; otherwise a failed write would not show that
        // size was the cause.
        ASSERT_LT(before.size(), 4000u);
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Starting from a copy keeps the hard limit as it was. Only the soft limit is lowered, and
        // an unprivileged process may raise that again up to the hard one.
        struct rlimit limit = old;
        limit.rlim_cur = 4000;
        // The default action of SIGXFSZ ends the process. When it is ignored, the write beyond the
        // limit fails with an error instead, which the table writer can report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool written = write(large);
        // Restored before any expectation runs, because the limit applies to the whole process,
        // including any file the test output goes to.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_EQ(fptest::readFile(file), before);
        int files = 0;
        // Counts names that begin with the target name, so the table itself gives 1 and a leftover
        // with a suffix added would give 2. The directory is shared by both rounds, but inks.json
        // does not begin with inks.xml and is not counted in the second.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            files += e.path().filename().string().rfind(name, 0) == 0 ? 1 : 0;
        EXPECT_EQ(files, 1);
    }
}

// A DevN ink's colorants are separations: a colorant table inside a colorant table is not read.
// Each level was also copied into its table's process model, which the saved set holds beside
// the colorants, so every save and read of nested tables doubled them per level (a set of a few
// kilobytes filled the memory).
TEST(SColTableJSON, ColorantTablesInsideColorantTablesAreNotRead) {
    // Wraps from the inside out: each round puts the ink so far first in the colorant table of a
    // new DevN ink, with Black beside it. A depth of 2 gives DevN1 holding DevN0 and Black, and
    // DevN0 holding Spot and Black.
    auto nested = [](int depth) {
        std::string ink = R"({"Name":"Spot","CMYK":[0,0.5,0.5,0.2]})";
        for (int i = 0; i < depth; ++i)
            ink = R"({"Name":"DevN)" + std::to_string(i) + R"(","DevN":[0.5,0.5],)"
                  R"("DevNCols":{"ColorTable":{"Colors":[)" + ink + R"(,{"Name":"Black"}]}}})";
        return R"({"ColorTable":{"Colors":[)" + ink + "]}}";
    };
    auto json = parse(nested(2));
    ASSERT_TRUE(json);
    SColTable table(json.get(), 99);
    ASSERT_EQ(table.getCount(), 1);
    const SColTable* colorants = table.at(0)->getColorants();
    ASSERT_NE(colorants, nullptr);
    ASSERT_EQ(colorants->getCount(), 2);
    EXPECT_STREQ(colorants->at(0)->getName(), "DevN0");
    EXPECT_STREQ(colorants->at(1)->getName(), "Black");
    // DevN0 stays as a colorant with components of its own; only its inner table is dropped.
    EXPECT_EQ(colorants->at(0)->getColorants(), nullptr);
    EXPECT_GT(colorants->at(0)->getComponentCount(), 0);

    // Deep nesting reads to the same one level, and so does its saved form.
    auto deep = parse(nested(60));
    ASSERT_TRUE(deep);
    SColTable read(deep.get(), 99);
    auto saved = parse(jsonText(*read.toJSON(99)));
    ASSERT_TRUE(saved);
    SColTable again(saved.get(), 99);
    // The second table comes from the saved form of the first, so this also shows that saving and
    // reading again does not bring a deeper level back.
    for (const SColTable* t : {&read, &again}) {
        ASSERT_EQ(t->getCount(), 1);
        ASSERT_NE(t->at(0)->getColorants(), nullptr);
        EXPECT_EQ(t->at(0)->getColorants()->at(0)->getColorants(), nullptr);
    }
}

// A JSON table file is judged by the key form's rules before it is read: what the key form
// refuses, a member of another type than its reader takes, a name it does not know and a list
// of another length refuse the file, naming the member; the process colours, colorant tables
// and create colours are judged alike. A table the tool writes reads.
TEST(SColTableJSON, AFileTheKeyFormWouldRefuseIsRefusedNamingTheMember) {
    fptest::TempDir dir;
    // The ink text follows a comma after the name, so it must hold at least one member. The
    // optional second text is placed beside Colors and so becomes members of the table, not of the
    // ink.
    auto table = [](const std::string& ink, const std::string& rest = "") {
        return R"({"ColorTable":{"Colors":[{"Name":"Silver",)" + ink + "}]" +
               (rest.empty() ? "" : "," + rest) + "}}";
    };
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += (i ? "," : "") + std::string("0.5");
    struct Case {
        const char* what;
        std::string text;
        const char* fault; // empty: reads
    };
    // Keys are named at two levels. A wrong type, an unknown name or a Lab or background list of
    // the wrong length is reported at the member, such as Colors/0/ND. Too many components, or a
    // component or density that parses as infinite, is reported at the ink, Colors/0. The closing
    // quote in those expected texts keeps them from matching a deeper path.
    const Case cases[] = {
        {"an output no ink takes", table(R"("CMYK":[0.2,0,0,0.4],"Output":"Everywhere")"),
         "key \"ColorTable/Colors/0/Output\": \"Everywhere\" is not an output mode"},
        {"more components than an ink holds", table(R"("DevN":[)" + forty + "]"),
         "key \"ColorTable/Colors/0\": "},
        {"a component beyond any number", table(R"("CMYK":[1e999,0,0,0])"),
         "key \"ColorTable/Colors/0\": "},
        {"components that are no numbers", table(R"("CMYK":[1,"x",0,0])"),
         "key \"ColorTable/Colors/0/CMYK\": [...] is not a list of numbers"},
        {"a density that is text", table(R"("CMYK":[0,0,0,1],"ND":"0.5")"),
         "key \"ColorTable/Colors/0/ND\": \"0.5\" is not a number"},
        {"a density beyond any number", table(R"("CMYK":[0,0,0,1],"ND":-1e999)"),
         "key \"ColorTable/Colors/0\": "},
        {"a purpose beyond its field", table(R"("CMYK":[0,0,0,1],"Purpose":1e300)"),
         "key \"ColorTable/Colors/0/Purpose\""},
        {"a purpose no table names", table(R"("CMYK":[0,0,0,1],"Purpose":"Glitter")"),
         "key \"ColorTable/Colors/0/Purpose\""},
        {"an unknown intent", table(R"("CMYK":[0,0,0,1],"RI":"Vivid")"),
         "key \"ColorTable/Colors/0/RI\""},
        {"an unknown type", table(R"("CMYK":[0,0,0,1],"Type":"Metallic")"),
         "key \"ColorTable/Colors/0/Type\""},
        {"a Lab value of two", table(R"("Lab":[50,0])"), "key \"ColorTable/Colors/0/Lab\""},
        {"a background of two", table(R"("CMYK":[0,0,0,1],"CMYKBG":[1,2])"),
         "key \"ColorTable/Colors/0/CMYKBG\""},
        {"a name that is no text", R"({"ColorTable":{"Colors":[{"Name":5}]}})",
         "key \"ColorTable/Colors/0/Name\": 5 is not a text"},
        {"an ink that is no dictionary", R"({"ColorTable":{"Colors":[5]}})",
         "key \"ColorTable/Colors/0\" is no dictionary"},
        {"a switch that is a number", table(R"("CMYK":[0,0,0,1])", R"("AutoAlias":1)"),
         "key \"ColorTable/AutoAlias\": 1 is not a boolean"},
        {"a default output no ink takes", table(R"("CMYK":[0,0,0,1])", R"("Output":"Nowhere")"),
         "key \"ColorTable/Output\""},
        {"a language that is no number", table(R"("CMYK":[0,0,0,1])", R"("CSet":"de")"),
         "key \"ColorTable/CSet\""},
        {"a process colour beyond any number",
         table(R"("CMYK":[0,0,0,1])",
               R"("ProcessColors":{"Colors":[{"Name":"Cyan","CMYK":[1e999,0,0,0]}]})"),
         "key \"ColorTable/ProcessColors/Colors/0\": "},
        {"a colorant of an unknown output",
         table(R"("DevN":[0.5,0.5],"DevNCols":{"Colors":[{"Name":"A","Output":"Loud"}]})"),
         "key \"ColorTable/Colors/0/DevNCols/Colors/0/Output\""},
        {"a create colour of an unknown type",
         table(R"("CMYK":[0,0,0,1],"Create":{"Name":"C","Type":"Shiny"})"),
         "key \"ColorTable/Colors/0/Create/Type\""},
        {"a well-formed ink",
         table(R"("CMYK":[0.2,0,0,0.4],"Output":"Process","Type":"Opaque","ND":0.4,)"
               R"("Purpose":3,"RI":"Perceptual","Layer":"Version","CMYKBG":[0,0,0,0,1,1])",
               R"("AutoAlias":true,"CSet":1)"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = dir / "table.json";
        fptest::writeFile(file, c.text);
        bool ok = false;
        std::string fault;
        SColTable read(FilePath(file.c_str()), &ok, &fault);
        EXPECT_EQ(ok, !*c.fault) << fault;
        // The expected text is searched as a fragment, so a case may give just the key and leave
        // the rest of the message open.
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // A refused file must leave no inks at all, not even those read before the fault was met.
        EXPECT_EQ(read.getCount(), *c.fault ? 0 : 1);
    }
    // A table the tool writes reads.
    SColTable written(5);
    const double silver[4] = {0.2, 0, 0, 0.4};
    auto ink = std::make_unique<SColor>("Silver", 0, 4, silver, 0.4);
    ink->setOutput(1);
    written.add(std::move(ink));
    written.addProcessColors();
    const std::filesystem::path file = dir / "written.json";
    ASSERT_TRUE(written.writeJSON(FilePath(file.c_str())));
    bool ok = false;
    std::string fault;
    SColTable read(FilePath(file.c_str()), &ok, &fault);
    EXPECT_TRUE(ok) << fault;
    EXPECT_EQ(read.getCount(), written.getCount());
}
