// The optimise settings record and its set file: the file's fixed text form, reading over a
// record whose flags were cleared (what a missing key leaves), the name tables and the JSON
// model's conversions of values of another type.
#include "pdf/doc/optimize_para.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/file_path.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Reading leaves a flag alone when its key is missing, and several flags are true by default.
// Starting with them off means a flag that the reader skipped stays false and fails the
// comparison, where a default record would hide the miss.
OptimizePara cleared() {
    OptimizePara p;
    p.clearFlags();
    return p;
}

// The length is passed along with the bytes, so an empty string reaches the parser as size 0.
bool parse(OptimizePara& p, const std::string& text) {
    return p.parseText(text.data(), text.size());
}

FilePath pathOf(const fs::path& p) {
    return FilePath(p.string().c_str());
}

} // namespace

TEST(OptimizePara, TheDefaultFileTextIsWrittenWholeInItsFixedForm) {
    // Members in the order of their keys' code units; a line break after the comma before each
    // later member whose value is a string or an object, and one before the closing brace of an
    // object that got such a break; numbers in their shortest form; no other white space.
    const std::string expected = "{\"Optimize\":{\"Bitmap\":{\"Filter\":\"Fax\",\n"
                                 "\"Mode\":\"Nearest\",\"Refilter\":true,\"Resample\":false,"
                                 "\"Reso\":1200,\"Thresh\":1800\n"
                                 "},\n"
                                 "\"ColorIma\":{\"Filter\":\"Zip\",\n"
                                 "\"Mode\":\"Bicubic\",\"Quality\":90,\"Refilter\":true,"
                                 "\"Resample\":true,\"Reso\":300,\"Thresh\":450\n"
                                 "},\n"
                                 "\"Content\":{\"Clip\":false,\n"
                                 "\"ClipBox\":\"CropBox\",\"Invisible\":true,\n"
                                 "\"OutBox\":\"CropBox\",\"Outside\":true\n"
                                 "},\n"
                                 "\"Convert\":{\"Density\":0,\"On\":false,\"Reso\":1200,"
                                 "\"Size\":20},\n"
                                 "\"Document\":{\"AlternateImages\":false,"
                                 "\"OutputIntent\":false,\"PrivateData\":false,"
                                 "\"ThirdPartyComments\":false,\"Thumbnails\":false,"
                                 "\"TovanexComments\":false},\n"
                                 "\"GrayIma\":{\"Filter\":\"Zip\",\n"
                                 "\"Mode\":\"Bicubic\",\"Quality\":90,\"Refilter\":true,"
                                 "\"Resample\":true,\"Reso\":300,\"Thresh\":450\n"
                                 "},\n"
                                 "\"Shrink\":{\"Density\":1.5,\"On\":false,\"Width\":0.1},\n"
                                 "\"Text\":{\"OpenType\":false,\"TrueType\":false,"
                                 "\"Type1\":false}\n"
                                 "}}";
    // The whole text is compared, so a changed default, a new key or a moved line break fails here
    // just as a wrong number format does. A change of the record's defaults has to be carried over
    // into the expected string.
    EXPECT_EQ(OptimizePara().toText(), expected);
    // The set file holds exactly these bytes: no byte-order mark, no terminating NUL.
    fptest::TempDir dir;
    const fs::path file = dir / "Default";
    ASSERT_TRUE(OptimizePara().writeFile(pathOf(file)));
    // Comparing with the same string as above ties the file to toText(): whatever writeFile adds
    // or drops shows up as a difference in the bytes.
    EXPECT_EQ(fptest::readFile(file), expected);
}

TEST(OptimizePara, NumbersAreWrittenInFourDecimalsWithoutTrailingZeros) {
    // Rounding comes first and the zeros are cut afterwards: 0.123456 becomes 0.1235, 2.00004
    // becomes 2.0000 and then "2", and 1e-5 becomes 0.0000 and then "0".
    struct Case {
        double value;
        const char* text;
    } cases[] = {{300, "300"},   {0.1, "0.1"},         {0, "0"},
                 {12.5, "12.5"}, {0.123456, "0.1235"}, {2.00004, "2"},
                 {1e-5, "0"},    {-0.25, "-0.25"},     {1234.5678, "1234.5678"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OptimizePara p;
        // The field is set directly because reading holds this number to 3 to 1440. Through the
        // parser, 0, 0.1, 1e-5 and -0.25 would all turn into 3 and the format of small and
        // negative numbers could not be tested.
        p.convertSize = c.value;
        const std::string text = p.toText();
        // The key before the number and the brace after it pin the match to the end of the Convert
        // group. Without the closing part, "0.1" would also be found at the start of "0.1235".
        EXPECT_NE(text.find(std::string("\"Reso\":1200,\"Size\":") + c.text + "},"),
                  std::string::npos)
            << text;
    }
}

TEST(OptimizePara, EveryFieldRoundTripsAndEqualityComparesThemAll) {
    // The values set here differ from the defaults and lie inside the ranges that reading
    // enforces. A number outside its range would be moved on the way back and the round trip would
    // fail for that reason alone.
    OptimizePara e;
    // Codes travel as names. 7 is written as "Bessel" and looked up again on reading, so this also
    // checks that both directions of the name table agree.
    e.colorMode = 7;
    e.grayFilter = 5;
    e.bitmapFilter = 3;
    e.outBox = 4;
    e.clipBox = 0;
    e.shrinkWidth = 0.25;
    e.grayQuality = 35;
    e.removePrivateData = true;
    e.textOpenType = true;
    e.bitmapResample = true;
    OptimizePara back = cleared();
    ASSERT_TRUE(parse(back, e.toText()));
    EXPECT_TRUE(back.isEqual(e));
    // The default record, written and read over cleared flags, is the default again.
    OptimizePara d = cleared();
    ASSERT_TRUE(parse(d, OptimizePara().toText()));
    EXPECT_TRUE(d.isEqual(OptimizePara()));

    OptimizePara other(e);
    EXPECT_FALSE(other.differs(e));
    // 20 plus 1e-9 is still written as "20", so a comparison by text would call the records equal.
    // The difference has to be found in the stored doubles.
    other.convertSize += 1e-9;
    EXPECT_TRUE(other.differs(e));
    other.copyFrom(e);
    EXPECT_TRUE(other.isEqual(e));
    other.setDefaults();
    EXPECT_TRUE(other.isEqual(OptimizePara()));
}

TEST(OptimizePara, ReadingTakesWhatIsPresentAndKeepsTheRest) {
    // The base record is neither cleared nor default throughout: a target of 150 instead of 300
    // and box code 3 instead of the crop box. A reader that reset untouched fields to their
    // defaults would therefore be caught.
    OptimizePara numbers = cleared();
    numbers.colorReso = 150;
    numbers.outBox = 3;
    struct Case {
        const char* what;
        const char* text;
        // The function is applied to a second copy of the base record and the two records are
        // compared whole, so a case also fails when the reading changed some field that it does
        // not name.
        void (*expect)(OptimizePara&); // what the reading changed over `numbers`
    } cases[] = {
        {"one flag in its group", R"({"Optimize":{"Text":{"Type1":true}}})",
         [](OptimizePara& p) { p.textType1 = true; }},
        {"groups at the root", R"({"Text":{"Type1":true},"Shrink":{"Width":0.5}})",
         [](OptimizePara& p) {
             // Without a usable "Optimize" object the groups are looked up in the root. The same
             // fallback serves the later case where "Optimize" is the number 7 and the Text group
             // beside it still takes effect.
             p.textType1 = true;
             p.shrinkWidth = 0.5;
         }},
        {"a root array", "[1,2,3]", [](OptimizePara&) {}},
        {"a root number", "42", [](OptimizePara&) {}},
        {"groups of no tool", R"({"Trap":{"Width":3}})", [](OptimizePara&) {}},
        {"an Optimize that is no object", R"({"Optimize":7,"Text":{"TrueType":true}})",
         [](OptimizePara& p) { p.textTrueType = true; }},
        {"unknown keys", R"({"Optimize":{"ColorIma":{"Sharpen":true,"Reso":72}}})",
         [](OptimizePara& p) { p.colorReso = 72; }},
        // Names are exact: case matters, and an unknown name or a value of no string is 0.
        {"a mode in other case", R"({"Optimize":{"ColorIma":{"Mode":"bicubic"}}})",
         [](OptimizePara& p) { p.colorMode = 0; }},
        {"filters", R"({"Optimize":{"GrayIma":{"Filter":"Auto"},"Bitmap":{"Filter":"Zap"}}})",
         [](OptimizePara& p) { p.grayFilter = p.bitmapFilter = 0; }},
        {"boxes", R"({"Optimize":{"Content":{"OutBox":"MediaBox","ClipBox":"cropbox"}}})",
         [](OptimizePara& p) { p.outBox = p.clipBox = 0; }},
        {"an empty box", R"({"Optimize":{"Content":{"OutBox":""}}})",
         [](OptimizePara& p) { p.outBox = 0; }},
        {"a box as a number", R"({"Optimize":{"Content":{"OutBox":2}}})",
         [](OptimizePara& p) { p.outBox = 0; }},
        {"a trim box", R"({"Optimize":{"Content":{"ClipBox":"TrimBox"}}})",
         [](OptimizePara& p) { p.clipBox = 3; }},
        // Values of another type through the accessors.
        {"quality rounds half away", R"({"Optimize":{"ColorIma":{"Quality":89.5}}})",
         [](OptimizePara& p) { p.colorQuality = 90; }},
        {"quality as true", R"({"Optimize":{"GrayIma":{"Quality":true}}})",
         [](OptimizePara& p) { p.grayQuality = 1; }},
        {"a flag as a number", R"({"Optimize":{"Shrink":{"On":2},"Convert":{"On":0}}})",
         [](OptimizePara& p) { p.shrinkOn = true; }},
        {"a number as a flag", R"({"Optimize":{"Shrink":{"Width":true}}})",
         [](OptimizePara& p) { p.shrinkWidth = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptimizePara read = numbers;
        // Success means that the text was well-formed JSON, not that it held a setting. "[1,2,3]"
        // and "42" therefore return true and leave the record as it was.
        ASSERT_TRUE(parse(read, c.text));
        OptimizePara expected = numbers;
        c.expect(expected);
        EXPECT_TRUE(read.isEqual(expected)) << read.toText();
    }
    // Broken JSON is the other outcome: a text cut off after the colon and an empty text both
    // return false, and the record must come out without a partial change.
    OptimizePara kept = numbers;
    EXPECT_FALSE(parse(kept, "{\"Optimize\":"));
    EXPECT_FALSE(parse(kept, ""));
    EXPECT_TRUE(kept.isEqual(numbers));
}

TEST(OptimizePara, NumbersReadAreHeldToThePagesRanges) {
    // The text of one group's key, the field and what it holds afterwards over the defaults
    // (in-range values stay; a number that is not finite keeps the default).
    struct Case {
        const char* group;
        const char* key;
        // The value is kept as JSON text and pasted in without quotes. That lets 1e999, which is
        // too large for a double, reach the parser exactly as a file could hold it.
        const char* value;
        // A plain function pointer is enough because the lambdas below capture nothing. The two
        // qualities are converted to double there so that one comparison serves the whole table.
        double (*field)(const OptimizePara&);
        double expected;
    };
    auto colourReso = [](const OptimizePara& p) { return p.colorReso; };
    auto colourThresh = [](const OptimizePara& p) { return p.colorThresh; };
    auto bitmapThresh = [](const OptimizePara& p) { return p.bitmapThresh; };
    auto greyQuality = [](const OptimizePara& p) { return double(p.grayQuality); };
    auto colourQuality = [](const OptimizePara& p) { return double(p.colorQuality); };
    auto width = [](const OptimizePara& p) { return p.shrinkWidth; };
    auto density = [](const OptimizePara& p) { return p.shrinkDensity; };
    auto convertReso = [](const OptimizePara& p) { return p.convertReso; };
    auto convertDensity = [](const OptimizePara& p) { return p.convertDensity; };
    auto size = [](const OptimizePara& p) { return p.convertSize; };
    // A finite number outside its range moves to the nearest limit, so a Reso of 2 becomes 8 and
    // 99999 becomes 2400. An infinite one is ignored instead: 1e999 leaves 300, not 2400.
    const Case cases[] = {
        {"ColorIma", "Reso", "2", colourReso, 8},
        {"ColorIma", "Reso", "8", colourReso, 8},
        {"ColorIma", "Reso", "72", colourReso, 72},
        {"ColorIma", "Reso", "99999", colourReso, 2400},
        {"ColorIma", "Reso", "1e999", colourReso, 300},
        {"ColorIma", "Reso", "-1e999", colourReso, 300},
        // Thresholds within the target (300) to ten times it.
        {"ColorIma", "Thresh", "100", colourThresh, 300},
        {"ColorIma", "Thresh", "3000", colourThresh, 3000},
        {"ColorIma", "Thresh", "3001", colourThresh, 3000},
        {"ColorIma", "Thresh", "1e999", colourThresh, 450},
        {"Bitmap", "Thresh", "20000", bitmapThresh, 10000},
        {"GrayIma", "Quality", "0", greyQuality, 1},
        {"GrayIma", "Quality", "-5", greyQuality, 1},
        {"GrayIma", "Quality", "100", greyQuality, 100},
        {"GrayIma", "Quality", "250", greyQuality, 100},
        {"ColorIma", "Quality", "1e999", colourQuality, 90},
        {"ColorIma", "Quality", "55.4", colourQuality, 55},
        {"Shrink", "Width", "0", width, 0.1},
        {"Shrink", "Width", "5", width, 1},
        {"Shrink", "Density", "0", density, 0.001},
        {"Shrink", "Density", "11", density, 10},
        {"Convert", "Reso", "1", convertReso, 8},
        {"Convert", "Reso", "600", convertReso, 600},
        {"Convert", "Reso", "10000", convertReso, 9999},
        {"Convert", "Density", "-1", convertDensity, 0},
        {"Convert", "Size", "1", size, 3},
        {"Convert", "Size", "2000", size, 1440},
        {"Convert", "Size", "1e999", size, OptimizePara().convertSize},
    };
    for (const Case& c : cases) {
        // For the first case this builds {"Optimize":{"ColorIma":{"Reso":2}}}, one key in one
        // group.
        const std::string text = std::string(R"({"Optimize":{")") + c.group + R"(":{")" + c.key +
                                 R"(":)" + c.value + "}}}";
        SCOPED_TRACE(text);
        // A fresh record supplies the target for the threshold cases. With 300, the colour
        // threshold may run from 300 to 3000. The bitmap target of 1200 would allow 12000, yet
        // 20000 ends at 10000, so a fixed upper limit applies as well.
        OptimizePara read;
        ASSERT_TRUE(parse(read, text));
        EXPECT_DOUBLE_EQ(c.field(read), c.expected);
    }
    // The threshold is held to the target read with it.
    OptimizePara both;
    // Ten times the new target of 100 is 1000, so 2000 is cut to 1000. Measured against the
    // default target of 300 it would have been allowed to stay, which is how the test tells the
    // two apart.
    ASSERT_TRUE(parse(both, R"({"Optimize":{"GrayIma":{"Reso":100,"Thresh":2000}}})"));
    EXPECT_DOUBLE_EQ(both.grayReso, 100);
    EXPECT_DOUBLE_EQ(both.grayThresh, 1000);
}

TEST(OptimizePara, CodesOutsideTheTablesAreWrittenAsTheirFallbackNames) {
    OptimizePara p;
    // These codes are assigned directly because reading turns an unknown name into 0 and so cannot
    // produce them. Writing must cope with them without going past the end of a name table.
    p.colorMode = 9;
    p.grayFilter = 6;
    p.clipBox = 7;
    const std::string text = p.toText();
    // The group name is part of the search since both image groups have Filter and Mode keys. The
    // fallbacks differ by table: an unknown mode becomes "None", an unknown filter "Auto" and an
    // unknown box an empty string.
    EXPECT_NE(text.find("\"ColorIma\":{\"Filter\":\"Zip\",\n\"Mode\":\"None\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"GrayIma\":{\"Filter\":\"Auto\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"ClipBox\":\"\""), std::string::npos) << text;
    // A mode read in other case comes back as "None".
    OptimizePara q;
    ASSERT_TRUE(parse(q, R"({"Optimize":{"ColorIma":{"Mode":"BICUBIC"}}})"));
    // The other two groups still hold "Nearest" and "Bicubic", so a "None" in the text can come
    // only from the colour group.
    EXPECT_NE(q.toText().find("\"Mode\":\"None\""), std::string::npos);
    EXPECT_STREQ(resampleModeName(0), "None");
    EXPECT_STREQ(resampleModeName(6), "Gaussian");
    EXPECT_EQ(resampleModeFromName("Bessel"), 7);
    EXPECT_EQ(resampleModeFromName("None"), 0);
    EXPECT_STREQ(pageBoxName(0), "MediaBox");
    EXPECT_EQ(pageBoxFromName("ArtBox"), 4);
    EXPECT_EQ(pageBoxFromName("MediaBox"), 0);
}

TEST(OptimizePara, SetFilesReadWholeOrNotAtAllAndWriteInPlace) {
    fptest::TempDir dir;
    OptimizePara saved;
    // Two settings away from their defaults make the file differ from a default one, so a reader
    // that merely restored the defaults would not pass.
    saved.textTrueType = true;
    saved.convertSize = 12.5;
    const fs::path file = dir / "Press";
    ASSERT_TRUE(saved.writeFile(pathOf(file)));
    EXPECT_EQ(fptest::readFile(file), saved.toText());
    OptimizePara read = cleared();
    ASSERT_TRUE(read.readFile(pathOf(file)));
    EXPECT_TRUE(read.isEqual(saved));

    // Missing, empty, blank and broken files fail and leave the record as it was.
    struct Case {
        const char* name;
        const char* bytes; // null: no file
        const char* why;
    } cases[] = {
        {"missing", nullptr, "not readable"},
        {"empty", "", "empty"},
        {"blank", "  \n", "line"},
        {"broken", "{\"Optimize\":{\"Text\":{\"Type1\":tru", "line 1, column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null and the empty string are separate cases. Null creates no file and gives the message
        // about an unreadable file, while "" creates a file of zero bytes that can be opened but
        // holds nothing to parse.
        if (c.bytes)
            fptest::writeFile(dir / c.name, c.bytes);
        // The copy starts from the saved record, not from the defaults, so a failed read that
        // resets the record is noticed as well as one that fills it halfway.
        OptimizePara kept = saved;
        std::string why;
        EXPECT_FALSE(kept.readFile(pathOf(dir / c.name), &why));
        // Only a fragment of the message is compared, which leaves its wording free. For the
        // broken file the fragment requires a position with line and column.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(kept.isEqual(saved));
    }
    // A file of no usable key reads and changes nothing.
    fptest::writeFile(dir / "other", "{\"Trap\":{}}");
    OptimizePara other = saved;
    EXPECT_TRUE(other.readFile(pathOf(dir / "other")));
    EXPECT_TRUE(other.isEqual(saved));

    // A file that cannot be written fails and the old contents stay.
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fptest::writeFile(locked / "Set", "old");
    // The folder loses its write permission while the file in it keeps its own. Read and search
    // permission remain, so the old contents can still be read back below.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = ::access(locked.c_str(), W_OK) == 0; // root writes anyway
    if (!writable) {
        EXPECT_FALSE(saved.writeFile(pathOf(locked / "Set")));
        EXPECT_EQ(fptest::readFile(locked / "Set"), "old");
    }
    // The permission has to come back before the test ends: while the folder is read-only, an
    // ordinary user cannot delete the file inside it.
    fs::permissions(locked, fs::perms::owner_all);
    // A missing parent folder is an error and is not created on the way.
    EXPECT_FALSE(saved.writeFile(pathOf(dir / "no-folder" / "Set")));
}
