// The message catalogue: loading, language fallback and placeholders.
#include "jobticket/get_text.h"

#include <gtest/gtest.h>

#include "jdf/jdf_parser.h"

using JDF::WString;

namespace {

// The catalogue holds the awkward cases on purpose: a key given twice, two texts for one language,
// a text without a language, a property without a key, and a key without texts in a second group.
JDF::JDFDoc catalogue() {
    JDF::JDFParser parser;
    parser.m_eraseEmpty = false; // the blanks between placeholders are part of the texts
    return parser.ParseString(
        "<Messages><properties>"
        "<property key=\"missing\"><text xml:lang=\"en\">File <Arg n=\" 1 \"/> missing</text>"
        "<text xml:lang=\"de\">Datei <Arg n=\"1\"/> fehlt<!-- note --></text>"
        "<text xml:lang=\"de\">zweite</text><text>neutral <b>bold</b><![CDATA[cdata]]></text>"
        "</property>"
        "<property key=\"missing\"><text>later</text></property>"
        "<property key=\"args\"><text>{0}|\\{0}|{1}|<Arg n=\"\"/></text></property>"
        "<property><text>no key</text></property>"
        "</properties><properties><property key=\"second\"/></properties></Messages>");
}

} // namespace

TEST(GetText, FindsTextsWithLanguageFallback) {
    JDF::JDFDoc doc = catalogue();
    int status = -1;
    KJDF::GetText text(status, doc.GetRoot());
    EXPECT_EQ(status, 0);
    // Result 0 means a text was found; with 3 the key itself is handed back. The first of several
    // equal keys or languages wins, so "later" and "zweite" never show. Languages are
    // case-sensitive: "DE" misses "de" and gets the neutral text, of which only the direct
    // characters count, not the child element or the CDATA.
    struct Case {
        const char* key;
        const char* language;
        int result;
        const char* text;
    } cases[] = {
        {"missing", "en", 0, "File {1} missing"},
        {"missing", "de", 0, "Datei {1} fehlt"},
        {"missing", "de_AT_x", 0, "Datei {1} fehlt"},
        {"missing", "DE", 0, "neutral "},
        {"missing", "", 0, "neutral "},
        {"second", "", 3, "second"},
        {"unknown", "en", 3, "unknown"},
        {"", "", 0, "no key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "/" + c.language);
        WString out;
        EXPECT_EQ(text.getMessage(c.key, out, c.language), c.result);
        EXPECT_EQ(out, WString(c.text));
    }
    WString lang("de_AT_x");
    std::vector<WString> steps;
    // Each step cuts the part after the last underscore; the empty language is the last step,
    // after which the call returns false.
    while (text.nextLanguage(lang))
        steps.push_back(lang);
    EXPECT_EQ(steps, (std::vector<WString>{"de_AT", "de", ""}));
}

TEST(GetText, FillsPlaceholdersInIndexOrder) {
    JDF::JDFDoc doc = catalogue();
    int status = -1;
    KJDF::GetText text(status, doc.GetRoot());
    WString out;
    EXPECT_EQ(text.getMessage("args", out, ""), 0);
    // Without parameters the placeholders and the backslash stay as they are, and an Arg with an
    // empty number adds nothing.
    EXPECT_EQ(out, WString("{0}|\\{0}|{1}|"));
    KJDF::ParmList parms;
    parms.add("A{1}");
    parms.add("B");
    // Index 0 is filled first, giving "A{1}|\\{0}|{1}|"; index 1 then also fills the {1} that the
    // first value brought in. The escaped placeholder only loses its backslash.
    EXPECT_EQ(text.getMessage("args", out, parms, "en"), 0);
    EXPECT_EQ(out, WString("AB|{0}|B|"));
    EXPECT_EQ(parms.getParameter(2), WString());
    EXPECT_EQ(parms.getParameter(-1), WString());
    WString self("{0}{0}");
    // The search must go on behind the inserted text: the replacement contains the pattern and
    // would otherwise be found again without end.
    text.replaceString(self, "{0}", "{0}x");
    EXPECT_EQ(self, WString("{0}x{0}x"));
}

// A catalogue whose elements carry a namespace prefix reads as the plain one: its placeholders
// were once dropped while the texts around them were found.
TEST(GetText, APrefixedCatalogueReadsAsThePlainOne) {
    JDF::JDFParser parser;
    parser.m_eraseEmpty = false;
    JDF::JDFDoc doc = parser.ParseString(
        "<m:Messages xmlns:m=\"urn:test:messages\"><m:properties><m:property key=\"missing\">"
        "<m:text xml:lang=\"en\">File <m:Arg n=\" 1 \"/> missing</m:text></m:property>"
        "</m:properties></m:Messages>");
    int status = -1;
    KJDF::GetText text(status, doc.GetRoot());
    EXPECT_EQ(status, 0);
    WString out;
    EXPECT_EQ(text.getMessage("missing", out, "en"), 0);
    EXPECT_EQ(out, WString("File {1} missing"));
}

TEST(GetText, ABadCatalogueGivesAnEmptyOne) {
    int status = -1;
    // A null root and a root without a properties element both give status 2. An empty properties
    // element is valid and gives 0, and each lookup in it then fails with 3.
    KJDF::GetText none(status, JDF::KElement());
    EXPECT_EQ(status, 2);
    JDF::JDFDoc empty = JDF::JDFParser().ParseString("<M><properties/></M>");
    KJDF::GetText text(status, empty.GetRoot());
    EXPECT_EQ(status, 0);
    WString out;
    EXPECT_EQ(text.getMessage("x", out, ""), 3);
    JDF::JDFDoc other = JDF::JDFParser().ParseString("<M><other/></M>");
    KJDF::GetText text2(status, other.GetRoot());
    EXPECT_EQ(status, 2);
}
