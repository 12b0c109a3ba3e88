/*
 * Checks that KeySetCheck takes a KEY=value text only when it fits a table of rules, and that the
 * fault names the key or line to blame. One rule table serves all cases of the main test, and each
 * case is parsed into a fresh ConfigFile. A second test covers a file that does not open and the
 * sentence built from a fault.
 */
#include "base/key_set_check.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config_file.h"

namespace {

// VERS and PROFILE are required, so a case about another key must supply both or it is refused for
// the wrong reason. The other keys may be absent. The range 1 to 1 lets VERS be nothing but 1, and
// ANY has no bounds but must be finite.
const KeyRule kRules[] = {
    numberRule("VERS", 1, 1, KeyNeed::Required),
    numberRule("LIMIT", 0, 10000),
    flagRule("FLAG"),
    fileNameRule("PROFILE", KeyNeed::Required),
    fileNameRule("OTHER"),
    realRule("WIDTH", 1, 10),
    finiteRule("ANY"),
};

} // namespace

TEST(KeySetCheck, RefusesWhatTheRulesDoNotTakeNamingTheKey) {
    using namespace std::string_literals;
    // The s suffix takes the length from the literal. Without it the string would end at the first
    // NUL and the NUL cases would test a shorter text.
    struct Case {
        std::string bytes;
        bool ok;
        const char* fault; // part of the fault text
    };
    // Bounds are inclusive: 10000 passes and 10001 does not. An empty value is fine for the
    // optional name OTHER, counts as missing for the required PROFILE, and is refused for the
    // number LIMIT. 0x4 would lie within WIDTH's range but is refused for its form. LIMIT=95
    // without a line end is refused although 95 is in range, since a longer number may have been
    // cut.
    const Case cases[] = {
        {"VERS=1\nPROFILE=press.icc\n", true, ""},
        // Blanks around a number, blank lines, keys without rules and an empty optional name.
        {"\n VERS= 1 \nPROFILE=press.icc\nUNKNOWN=x\nOTHER=\n\n", true, ""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=+10000\nFLAG=0\n", true, ""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=99999999999999999999\n", false,
         "key \"LIMIT\": \"99999999999999999999\" is not a whole number from 0 to 10000"},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=-1\n", false, "key \"LIMIT\""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=10001\n", false, "key \"LIMIT\""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=nan\n", false, "key \"LIMIT\": \"nan\""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=12abc\n", false, "key \"LIMIT\""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=1.5\n", false, "key \"LIMIT\""},
        {"VERS=1\nPROFILE=press.icc\nLIMIT=\n", false, "key \"LIMIT\""},
        {"VERS=1\nPROFILE=press.icc\nFLAG=2\n", false,
         "key \"FLAG\": \"2\" is not a whole "
         "number from 0 to 1"},
        {"VERS=2\nPROFILE=press.icc\n", false, "key \"VERS\""},
        {"PROFILE=press.icc\n", false, "key \"VERS\" is missing"},
        {"VERS=1\n", false, "key \"PROFILE\" is missing"},
        {"VERS=1\nPROFILE=\n", false, "key \"PROFILE\" is missing"},
        {"VERS=1\nPROFILE=/\n", false, "key \"PROFILE\" is missing"},
        {"VERS=1\nPROFILE=../../../../etc/passwd\n", false,
         "key \"PROFILE\": \"../../../../etc/passwd\" is not a plain file name"},
        {"VERS=1\nPROFILE=/etc/passwd\n", false, "key \"PROFILE\""},
        {"VERS=1\nPROFILE=sub\\press.icc\n", false, "key \"PROFILE\""},
        {"VERS=1\nPROFILE=C:press.icc\n", false, "key \"PROFILE\""},
        {"VERS=1\nPROFILE=..\n", false, "key \"PROFILE\""},
        {"VERS=1\nPROFILE=press.icc\nOTHER=a/b.icc\n", false, "key \"OTHER\""},
        {"VERS=1\nPROFILE=press.icc\nWIDTH=2.5\nANY=-1e30\n", true, ""},
        {"VERS=1\nPROFILE=press.icc\nWIDTH=10.0001\n", false,
         "key \"WIDTH\": \"10.0001\" is not a number from 1 to 10"},
        {"VERS=1\nPROFILE=press.icc\nWIDTH=nan\n", false, "key \"WIDTH\""},
        {"VERS=1\nPROFILE=press.icc\nWIDTH=0x4\n", false, "key \"WIDTH\""},
        {"VERS=1\nPROFILE=press.icc\nWIDTH=2,5\n", false, "key \"WIDTH\""},
        {"VERS=1\nPROFILE=press.icc\nANY=1e999\n", false,
         "key \"ANY\": \"1e999\" is not a finite number"},
        {"VERS=1\nPROFILE=press.icc\nANY=inf\n", false, "key \"ANY\""},
        // Cut short: the last line has no line end, whatever it holds.
        {"VERS=1\nPROFILE=press.icc\nLIMIT=95", false,
         "key \"LIMIT\": the file ends inside its line (cut short)"},
        {"VERS=1\nPROFILE=press.icc\nLIM", false, "line 3 \"LIM\" has no '='"},
        {"VERS=1\nPROFILE=press.icc\ngarbage\nFLAG=1\n", false, "line 3 \"garbage\" has no '='"},
        // A key of a rule given twice, the second time with garbage; keys without rules may.
        {"VERS=1\nPROFILE=press.icc\nLIMIT=5\nLIMIT=junk\n", false,
         "key \"LIMIT\" is given 2 times"},
        {"VERS=1\nPROFILE=press.icc\nUNKNOWN=a\nUNKNOWN=b\n", true, ""},
        // A NUL byte would cut the value short.
        {"VERS=1\nPROFILE=press.icc\nLIMIT=5\0junk\n"s, false,
         "key \"LIMIT\": a NUL byte inside the line"},
        {"VERS=1\nPROFILE=press.icc\n\0\n"s, false, "line 3: a NUL byte inside the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Both are new for each case, so no key or fault of an earlier text carries over.
        ConfigFile file;
        std::string fault;
        EXPECT_EQ(KeySetCheck::parse(c.bytes, file, kRules, &fault), c.ok) << fault;
        // Searching for an empty string succeeds at position 0, so accepted cases pass here
        // whatever the fault holds.
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}

TEST(KeySetCheck, AFileThatDoesNotOpenIsRefused) {
    ConfigFile file;
    std::string fault;
    EXPECT_FALSE(KeySetCheck::read("/nonexistent/set", file, kRules, &fault));
    EXPECT_EQ(fault, "the file does not open");
    // refusal() puts the name in quotes and joins the fault with a comma; the fault itself stays
    // as it was.
    EXPECT_EQ(KeySetCheck::refusal("Mine", fault), "\"Mine\", the file does not open");
}
