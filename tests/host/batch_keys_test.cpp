// A batch command's key table: parameters files read against it (each value what its key takes,
// bounds other keys set, keys given twice, NUL bytes, empty values, required keys), and the
// help, Markdown and man page made from it.
#include <gtest/gtest.h>

#include <string>

#include "batch/batch_keys.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "support/test_support.h"

using namespace fphost;

namespace {

// A table with a key of each kind and each bound, as the plug-in's commands give them.
BatchCommandDescription sampleDesc() {
    using T = BatchKeyDescription::Type;
    BatchCommandDescription cmdDesc;
    cmdDesc.name = "SAMPLE";
    cmdDesc.summary = "does a sample thing";
    cmdDesc.described = true;
    auto key = [](const char* name, T type, const char* value) {
        BatchKeyDescription k;
        k.name = name;
        k.type = type;
        k.text = std::string("what ") + name + " does";
        // A null value means the key has no default, and defaultValue then stays as it was
        // constructed.
        if (value)
            k.defaultValue = value;
        return k;
    };
    // The one required key, and so the one without a default. When it is missing, the refusal
    // quotes choices and found, and proposes "Ink = Varnish" as the line to write.
    BatchKeyDescription ink = key("Ink", T::kName, nullptr);
    ink.required = true;
    ink.choices = "an ink of the table";
    ink.found = {"Varnish", "Gloss"};
    // "Varnish" is exactly 7 bytes long, so the accepted cases sit on the limit; "VarnishLong" has
    // 11 and is refused.
    ink.maxBytes = 7;
    BatchKeyDescription box = key("Box", T::kName, "TrimBox");
    box.names = {"MediaBox", "TrimBox"};
    BatchKeyDescription filter = key("Filter", T::kName, "All");
    filter.names = {"All", "Cyan"};
    // Both bounds are included: 0 is taken, while -1 and 1001 are refused.
    BatchKeyDescription tint = key("Tint", T::kInteger, "1000");
    tint.min = 0;
    tint.max = 1000;
    BatchKeyDescription low = key("Low", T::kInteger, "3");
    low.min = 0;
    low.max = 9999;
    // The rule is written on Low alone but works from both sides, and defaults take part in it:
    // with Low left out, High = 2 is refused because Low's default is 3.
    low.atMost = "High";
    // A cap names another key, the values of it that switch the cap on, and the limit. With Filter
    // = Cyan, High = 1001 is refused although its own maximum is 9999.
    low.caps = {{"Filter", {"Cyan"}, 1000}};
    BatchKeyDescription high = key("High", T::kInteger, "9999");
    high.min = 0;
    high.max = 9999;
    high.caps = low.caps;
    // The order of the table shows in messages: the refusal of an unknown key lists "Ink" and
    // "Box" first.
    cmdDesc.keys = {ink, box, filter, tint, low, high, key("Flag", T::kBoolean, "0")};
    return cmdDesc;
}

} // namespace

TEST(BatchKeys, ParametersFilesAreReadAgainstTheKeyTable) {
    using namespace std::string_literals;
    Host::reset();
    fptest::TempDir dir;
    const BatchCommandDescription cmdDesc = sampleDesc();
    struct Case {
        // A std::string, because some cases hold NUL bytes. Their literals carry the s suffix,
        // which keeps the full length; a plain C string would end at the first NUL.
        std::string lines;
        const char* refusal; // null: taken
    } cases[] = {
        {"Ink = Varnish\n", nullptr},
        {"# a comment\n\nInk = \"Varnish\"\nBox = MediaBox\nTint = 0\nFlag = true\n", nullptr},
        {"Ink = Varnish\nLow = 1000\nHigh = 1000\nFilter = Cyan\n", nullptr},
        {"Ink = Varnish\nTint = 1001\n",
         ":2: \"Tint\" takes a whole number from 0 to 1000, not 1001"},
        {"Ink = Varnish\nTint = -1\n", "not -1"},
        {"Ink = Varnish\nTint = 2147483648\n", "not 2147483648"},
        {"Ink = Varnish\nTint = 5x\n", "not 5x"},
        {"Ink = Varnish\nBox = banana\n", "\"Box\" takes one of MediaBox or TrimBox, not banana"},
        {"Ink = Varnish\nFlag = yes\n", "\"Flag\" takes a boolean (1, 0, true or false), not yes"},
        {"Ink = Varnish\nBox =\n",
         "\"Box\" takes one of MediaBox or TrimBox, not an empty value; leave the key out for its "
         "default \"TrimBox\""},
        {"Ink =\n", "\"Ink\" takes a name, not an empty value"},
        {"Ink = Varnish\nInk = junk\n", ":2: \"Ink\" is given twice (first on line 1)"},
        {"Ink = Var\0nish\n"s, ":1: the line of \"Ink\" holds a NUL byte"},
        {"Ink = VarnishLong\n", "\"Ink\" takes a name of at most 7 bytes, not a name of 11 bytes"},
        {"Ink = Varnish\nInc = 2\n",
         ": \"Inc\" is not a parameter of SAMPLE; it has \"Ink\", \"Box\""},
        {"Ink = Varnish\nFilter = Cyan\nHigh = 1001\n",
         ":3: \"High\" takes at most 1000 while \"Filter\" is Cyan, not 1001"},
        {"Ink = Varnish\nLow = 500\nHigh = 400\n", ":2: \"Low\" (500) is above \"High\" (400)"},
        {"Ink = Varnish\nHigh = 2\n", ":2: \"High\" (2) is below \"Low\" (3, its default)"},
        {"Tint = 5\n",
         "SAMPLE needs \"Ink\", what Ink does (an ink of the table; found: Varnish or "
         "Gloss): give it in a --params file, as Ink = Varnish"},
        {"Ink Varnish\n", ":1: expected key = value"},
        // As editors on Windows and old Macs save text: the byte order mark belongs to no key,
        // and a lone CR ends a line as CR LF does.
        {"\xEF\xBB\xBFInk = Varnish\n", nullptr},
        {"\xEF\xBB\xBF# a comment\r\nInk = Varnish\r\nTint = 5\r\n", nullptr},
        {"Ink = Varnish\rTint = 5\rFlag = 1", nullptr},
        {"Ink = Varnish\r\rTint = 1001\r",
         ":3: \"Tint\" takes a whole number from 0 to 1000, not 1001"},
        {"\xFF\xFEI\0n\0k\0 \0=\0"s, ": the file is UTF-16 text; save it as UTF-8"},
        {"\xFE\xFF\0I\0n\0k"s, ": the file is UTF-16 text; save it as UTF-8"},
        {"Ink = Gr\xFCn\n", ":1: the line of \"Ink\" is not UTF-8 text; save the file as UTF-8"},
        {"Ink = Varnish\nBox = \xC0\xAF\n", ":2: the line of \"Box\" is not UTF-8 text"},
        {"Ink = Varnish\nBox = Gr\xC3\xBCn\n",
         ":2: \"Box\" takes one of MediaBox or TrimBox, not Gr\xC3\xBCn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        fptest::writeFile(dir / "p.txt", c.lines);
        std::string error;
        ASCab cab = readParamsFile((dir / "p.txt").string(), cmdDesc, error);
        if (!c.refusal) {
            ASSERT_NE(cab, nullptr) << error;
            // The accepted cases all set Ink to Varnish, so one check serves them. It also shows
            // that quotes, a byte order mark and a CR do not end up in the key or the value.
            EXPECT_EQ(ASCabGetType(cab, "Ink"), kASValueString);
            EXPECT_STREQ(ASCabGetString(cab, "Ink"), "Varnish");
            // A cabinet that was returned is the caller's to destroy; a refusal returns null and
            // leaves nothing to free.
            ASCabDestroy(cab);
            continue;
        }
        EXPECT_EQ(cab, nullptr);
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the path of the file.
        EXPECT_EQ(error.rfind((dir / "p.txt").string(), 0), 0u) << error;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
    fptest::writeFile(dir / "p.txt", "Ink = Gloss\nTint = 250\nFlag = 1\n");
    std::string error;
    ASCab cab = readParamsFile((dir / "p.txt").string(), cmdDesc, error);
    ASSERT_NE(cab, nullptr) << error;
    // The fallbacks, -1 here and false for Flag, differ from the expected values, so an entry that
    // is missing fails the check.
    EXPECT_EQ(ASCabGetInt(cab, "Tint", -1), 250);
    EXPECT_TRUE(ASCabGetBool(cab, "Flag", false));
    // Three lines give three entries: Box, Filter, Low and High have defaults but are not filled
    // in.
    EXPECT_EQ(ASCabNumEntries(cab), 3); // the defaults stay the command's
    ASCabDestroy(cab);
    // Needs only the table, not a file, so the text starts with the command's name where
    // readParamsFile puts the path first.
    EXPECT_EQ(missingRequiredKeys(cmdDesc).rfind("SAMPLE needs \"Ink\"", 0), 0u);
}

// The help, the Markdown table and the man page say the same of each key: its type, default
// and what it takes; groff reads the man page without a warning.
TEST(BatchKeys, HelpMarkdownAndManPageAreMadeFromTheTable) {
    const BatchCommandDescription cmdDesc = sampleDesc();
    // The help is printed to a FILE, so it goes through a temporary one, which must be rewound
    // before reading and is deleted when closed.
    FILE* f = std::tmpfile();
    printBatchHelp(f, cmdDesc);
    std::rewind(f);
    std::string help;
    // An int, so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        help.push_back(char(c));
    std::fclose(f);
    const std::string markdown = batchKeysMarkdown(cmdDesc);
    const std::string man = batchCommandsMan({cmdDesc});
    // The summary "does a sample thing" gains a capital and a full stop. The limits of a key are
    // looked for in two pieces, so a line break after "while" does not matter.
    for (const char* says : {"Does a sample thing.", "  Ink (name, required)",
                             "  Low (integer, default 3)", "takes: 0 to 9999; at most 1000 while",
                             "Filter is Cyan; not above High", "  0  every file done"})
        EXPECT_NE(help.find(says), std::string::npos) << says << "\n" << help;
    for (const char* says :
         {"| `Ink` | name | (required) | an ink of the table; at most 7 bytes |",
          "| `Box` | name | `TrimBox` | one of MediaBox or TrimBox | what Box does |",
          "| `Flag` | boolean | `0` | 1, 0, true or false |"})
        EXPECT_NE(markdown.find(says), std::string::npos) << says << "\n" << markdown;
    for (const char* says : {".SS SAMPLE\nDoes a sample thing.\n",
                             ".TP\n.B Tint\ninteger, default "
                             "\\fB1000\\fR; takes 0 to 1000.",
                             ".SH EXIT STATUS\n"})
        EXPECT_NE(man.find(says), std::string::npos) << says << "\n" << man;
    // The text checks above have already run, so without groff only the syntax check is left out.
    if (!fptest::haveProgram("groff"))
        GTEST_SKIP() << "groff is not installed";
    fptest::TempDir dir;
    // A title line and a NAME section go in front, so that groff reads a whole page.
    fptest::writeFile(dir / "t.1", ".TH T 1\n.SH NAME\nt \\- test\n" + man);
    // -z suppresses the formatted page and -ww turns on all warnings, so whatever is printed is a
    // complaint. The output is checked besides the exit code because groff can warn and still end
    // with 0.
    auto r = fptest::runProgram({"groff", "-man", "-Tutf8", "-ww", "-z", (dir / "t.1").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
}
