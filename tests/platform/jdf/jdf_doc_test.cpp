#include "jdf/jdf_doc.h"

#include "jdf/exception.h"
#include "jdf/input_stream.h"
#include "jdf/jdf_parser.h"
#include "jdf/output_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace JDF;

TEST(JDFDoc, CreatesAnEmptyJmfAndWritesValidXml) {
    JDFDoc doc(JDFDoc::kJMF);
    JDFJMF jmf = doc.GetJMFRoot();
    ASSERT_FALSE(jmf.isNull());
    EXPECT_EQ(jmf.GetNamespaceURI(), WString(kJDFNamespace));
    EXPECT_TRUE(jmf.GetMessages().empty());
    EXPECT_TRUE(doc.GetJDFRoot().isNull());
    jmf.SetSenderID("Folioprep");
    jmf.SetAttribute("KVX:Auth", "1000abc", "http://example.com/kvx");
    KElement q = jmf.AppendElement("Query");
    q.SetAttribute("Type", "KnownMessages");

    fptest::TempDir dir;
    WString path((dir / "a.jmf").string());
    doc.Write2File(path);
    auto r = fptest::runProgram({"xmllint", "--noout", "--nonet", path.getUTF8()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    auto x = fptest::runProgram({"xmllint", "--xpath",
                                 "string(/*[local-name()='JMF']/@*[local-name()='Auth' and "
                                 "namespace-uri()='http://example.com/kvx'])",
                                 path.getUTF8()});
    EXPECT_EQ(x.out, "1000abc\n");
}

TEST(JDFParser, ParsesAndGivesNamespacedAttributeAccess) {
    std::string xml = "<?xml version=\"1.0\"?>\n<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
                      "xmlns:KVX=\"urn:kvx\" Version=\"1.3\" SenderID=\"A\" KVX:Auth=\"x\">\n"
                      "  <Signal Type=\"Status\"/>\n</JMF>";
    JDFDoc doc = JDFParser().ParseString(xml);
    JDFJMF jmf = doc.GetJMFRoot();
    ASSERT_FALSE(jmf.isNull());
    EXPECT_EQ(jmf.GetAttribute("KVX:Auth"), WString("x"));
    EXPECT_EQ(jmf.GetAttribute("KVX:Auth", "urn:kvx"), WString("x"));
    EXPECT_EQ(jmf.GetAttribute("Auth", "urn:other", "def"), WString("def"));
    std::vector<WString> names = jmf.GetAttributeNames();
    EXPECT_EQ(names.size(), 5u);
    jmf.RemoveAttribute("KVX:Auth");
    EXPECT_FALSE(jmf.HasAttribute("KVX:Auth"));
    // White-space text between elements is dropped.
    ASSERT_EQ(jmf.GetMessages().size(), 1u);
    EXPECT_EQ(jmf.GetElement("Signal").GetAttribute("Type"), WString("Status"));
    EXPECT_EQ(jmf.GetDOMElement()->getFirstChild(), jmf.GetElement("Signal").GetDOMElement());
}

// Text of white space alone goes wherever it stands (between elements, as an element's only
// content, beside CDATA, from character references); text with anything else in it stays
// whole, blanks and all, and CDATA stays as written. Without erasing, every text stays.
TEST(JDFParser, DropsTextOfWhiteSpaceAloneAndKeepsTheRest) {
    const std::string root = R"(<JDF xmlns="http://www.CIP4.org/JDFSchema_1_1">)";
    struct Case {
        const char* name;
        std::string body;     // the root's content as written
        std::string erased;   // the root's content after a parse that erases blanks
    };
    const Case cases[] = {
        {"indented", "\n  <A>\n    <B/>\n  </A>\n", "<A><B/></A>"},
        {"tabs and CR LF", "\r\n\t<A/>\t\r\n<B/>\r\n", "<A/><B/>"},
        {"only content", "<A>   </A><B>\n</B>", "<A/><B/>"},
        {"character references", "<A>&#x20;&#9;&#10;</A>", "<A/>"},
        {"text with a word", "<A>  x  </A>\n<B>a<C/> <D/>b</B>", "<A>  x  </A><B>a<C/><D/>b</B>"},
        {"beside CDATA", "<A> <![CDATA[ ]]> </A><B><![CDATA[x]]></B>",
         "<A><![CDATA[ ]]></A><B><![CDATA[x]]></B>"},
        {"a reference in words", "<A> &amp; </A>", "<A> &amp; </A>"},
        {"comment between blanks", "<A> <!-- c --> </A>", "<A><!-- c --></A>"},
    };
    auto content = [&](const std::string& text) {
        const std::size_t open = text.find('>', text.find("<JDF")) + 1;
        return text.substr(open, text.rfind("</JDF>") - open);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = root + c.body + "</JDF>";
        EXPECT_EQ(content(JDFParser().ParseString(xml).Write2String()), c.erased);
        JDFParser keeping;
        keeping.m_eraseEmpty = false;
        std::string kept = c.body;
        // The writer gives character references as the characters they stand for.
        for (auto [ref, ch] : {std::pair{"&#x20;", " "}, {"&#9;", "\t"}, {"&#10;", "\n"}})
            for (std::size_t at; (at = kept.find(ref)) != std::string::npos;)
                kept.replace(at, std::strlen(ref), ch);
        for (std::size_t at; (at = kept.find('\r')) != std::string::npos;)
            kept.erase(at, 1);
        EXPECT_EQ(content(keeping.ParseString(xml).Write2String()), kept);
    }
    // The same through a file, the road tickets take.
    fptest::TempDir dir;
    const std::filesystem::path file = dir / "indented.jdf";
    fptest::writeFile(file, root + cases[0].body + "</JDF>");
    JDFDoc doc;
    ASSERT_TRUE(doc.Parse(WString(file.string())));
    EXPECT_EQ(content(doc.Write2String()), cases[0].erased);
}

TEST(JDFParser, RefusesNonXmlDoctypesAndEntities) {
    const char* bad[] = {
        "",
        "not xml at all",
        "<JMF>",
        "<?xml version=\"1.0\"?>",
        "<!DOCTYPE JMF [<!ENTITY a \"aaaa\">]><JMF>&a;</JMF>",
        "<!DOCTYPE JMF SYSTEM \"file:///etc/passwd\"><JMF/>",
        "<JMF>&ext;</JMF>",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(JDFParser().ParseString(b), ParseException);
    }
    JDFParser small;
    small.m_maxBytes = 10;
    ByteArrayInputStream in("<JMF>0123456789</JMF>", 21);
    EXPECT_THROW(small.Parse(in), ParseException);
}

TEST(JDFParser, RefusesElementsNestedDeeperThanItsLimit) {
    auto nested = [](int depth, const std::string& filler) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>" + filler;
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    JDFParser limited;
    limited.m_maxDepth = 4;
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {nested(4, ""), true},
        {nested(5, ""), false},
        {nested(4, "<b/><c x='>'/>"), true},
        {nested(3, "<!-- <a><a> --><![CDATA[<a><a>]]><?pi <a> ?>"), true},
        {"<a x=\"/\"><a><a><a><a/></a></a></a></a>", true},
        {"<a x=\"/\"><a><a><a><a></a></a></a></a></a>", false},
        {"<a>" + nested(2, "") + nested(3, "") + "</a>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.accepted) {
            EXPECT_NO_THROW(limited.ParseString(c.text));
        } else {
            try {
                limited.ParseString(c.text);
                ADD_FAILURE() << "no exception";
            } catch (const ParseException& e) {
                EXPECT_NE(e.getMessage().getUTF8().find("nested deeper than 4"), std::string::npos);
            }
        }
    }
    EXPECT_NO_THROW(JDFParser().ParseString(nested(500, "")));
}

TEST(JDFParser, RefusesTextsBeyondItsNodeBound) {
    JDFParser limited;
    limited.m_maxNodes = 5;
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"<a><b/><c/><d/><e/></a>", true},
        {"<a><b/><c/><d/><e/><f/></a>", false},
        {"<a x='1' y=\"2\"><b z='='/></a>", true}, // '=' inside a value is no attribute
        {"<a x='1' y='2'><b z='3'/><c/></a>", false},
        {"<a><!-- <b/><c/><d/><e/><f/> --></a>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.accepted) {
            EXPECT_NO_THROW(limited.ParseString(c.text));
        } else {
            try {
                limited.ParseString(c.text);
                ADD_FAILURE() << "no exception";
            } catch (const ParseException& e) {
                EXPECT_NE(e.getMessage().getUTF8().find("more than 5 elements and attributes"),
                          std::string::npos);
            }
        }
    }
}

// The bounds are checked by one scan that stops at the bound: a million levels, or a million
// attributes on one element, are refused by the scan's own messages, never by the parser.
TEST(CheckXMLBounds, StopsAtTheFirstBoundBroken) {
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    std::string wide = "<a";
    for (int i = 0; i < 1000000; ++i)
        wide += " a" + std::to_string(i) + "=''";
    wide += "/>";
    struct Case {
        const std::string* text;
        XMLBounds bounds;
        const char* message; // null: within the bounds
    } cases[] = {
        {&deep, {0, 64, 0}, "nested deeper than 64 levels"},
        {&deep, {0, 0, 1000}, "more than 1000 elements and attributes"},
        {&deep, {1000, 64, 1000}, "larger than 1000 bytes"},
        {&wide, {0, 64, 100000}, "more than 100000 elements and attributes"},
        {&wide, {0, 2, 0}, nullptr},
        {&deep, {0, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        if (!c.message) {
            EXPECT_NO_THROW(checkXMLBounds(*c.text, c.bounds));
            continue;
        }
        try {
            checkXMLBounds(*c.text, c.bounds);
            ADD_FAILURE() << "no exception";
        } catch (const ParseException& e) {
            EXPECT_NE(e.getMessage().getUTF8().find(c.message), std::string::npos)
                << e.getMessage().getUTF8();
        }
    }
}

TEST(JDFParser, ParsesTheRootStartTagAlone) {
    JDFParser parser;
    struct Case {
        const char* text;
        const char* attribute; // value of x on the root, or null: refused
    } cases[] = {
        {"<?xml version=\"1.0\"?><!-- c --><JMF x=\"a>b\"><broken", "a>b"},
        {"<JMF x='1'/>", "1"},
        {"<JMF\n x=\"2\"\n>", "2"},
        {"<!-- only a comment -->", nullptr},
        {"<JMF x=\"3\"", nullptr},
        {"<JMF x=\"<\">", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.attribute) {
            JDFDoc doc = parser.ParseRootStartTag(c.text);
            EXPECT_EQ(doc.GetRoot().GetAttribute("x"), WString(c.attribute));
            EXPECT_TRUE(doc.GetRoot().GetChildElements().empty());
        } else {
            EXPECT_THROW(parser.ParseRootStartTag(c.text), ParseException);
        }
    }
}

TEST(KElement, NullHandlesThrowInsteadOfCrashing) {
    KElement none;
    EXPECT_TRUE(none.isNull());
    EXPECT_THROW(none.GetAttribute("a"), Exception);
    EXPECT_THROW(none.SetAttribute("a", "b"), Exception);
    JDFDoc empty;
    EXPECT_TRUE(empty.GetRoot().isNull());
    EXPECT_TRUE(empty.GetJMFRoot().isNull());
    EXPECT_THROW(empty.Write2String(), IOException);
}

TEST(JDFParser, SurvivesDamagedDocuments) {
    const std::string base =
        "<?xml version=\"1.0\"?><JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
        "xmlns:KVX=\"urn:k\" KVX:Auth=\"x\"><Signal Type=\"A\">t&amp;</Signal>"
        "<!-- c --><![CDATA[x]]></JMF>";
    std::mt19937 rng(99);
    int parsed = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string s = base;
        std::size_t at = rng() % s.size();
        if (rng() % 2)
            s.insert(at, 1, "<>&;\"'!?[]/:x\xc3"[rng() % 15]);
        else
            s.erase(at, 1 + rng() % 6);
        try {
            JDFDoc d = JDFParser().ParseString(s);
            ASSERT_FALSE(d.GetRoot().isNull());
            ++parsed;
        } catch (const ParseException&) {
        }
    }
    EXPECT_GT(parsed, 0);
}

namespace {

class RecordingHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override { ++warnings; }
    void error(const xercesc::SAXParseException& e) override {
        ++errors;
        last = WString(e.getMessage());
    }
    void fatalError(const xercesc::SAXParseException& e) override {
        ++fatals;
        last = WString(e.getMessage());
    }
    void resetErrors() override { warnings = errors = fatals = 0; }
    int warnings = 0, errors = 0, fatals = 0;
    WString last;
};

} // namespace

TEST(JDFDoc, ParsesFilesAndReportsThroughTheErrorHandler) {
    fptest::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool parsed;
        int fatals;
    } cases[] = {
        {"good", "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"a\"/>", true, 0},
        {"doctype-file",
         "<?xml version=\"1.0\"?><!DOCTYPE JDF [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<JDF>&x;</JDF>",
         false, 1},
        {"doctype-url", "<!DOCTYPE JDF SYSTEM \"http://127.0.0.1:9/x.dtd\"><JDF/>", false, 1},
        {"nested-entities",
         "<!DOCTYPE JDF [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><JDF>&b;</JDF>", false,
         1},
        {"malformed", "<JDF><Layout></JDF>", false, 1},
        {"deep", std::string(100000, '\0'), false, 1},
        {"empty", "", false, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "deep") {
            c.text.clear();
            for (int i = 0; i < 100000; ++i)
                c.text += "<a>";
        }
        WString path((dir / (std::string(c.name) + ".jdf")).string());
        fptest::writeFile(path.getUTF8(), c.text);
        RecordingHandler handler;
        JDFDoc doc;
        EXPECT_EQ(doc.Parse(path, false, true, true, &handler), c.parsed);
        EXPECT_EQ(handler.fatals, c.fatals) << handler.last;
        EXPECT_EQ(doc.isNull(), !c.parsed);
        JDFDoc quiet;
        EXPECT_EQ(quiet.Parse(path), c.parsed);
    }
    RecordingHandler handler;
    JDFDoc doc;
    EXPECT_FALSE(doc.Parse(WString((dir / "missing.jdf").string()), false, true, true, &handler));
    EXPECT_EQ(handler.fatals, 0);
}

TEST(JDFDoc, WritesFilesWholeOrNotAtAll) {
    fptest::TempDir dir;
    JDFDoc doc(JDFDoc::kJDF);
    doc.GetJDFRoot().SetAttribute("ID", "first");
    const std::string target = (dir / "t.jdf").string();
    ASSERT_TRUE(doc.Write2File(WString(target)));
    const std::string before = fptest::readFile(target);
    doc.GetJDFRoot().SetAttribute("ID", "second");
    // A folder that cannot be written: the old file stays as it was, no temporary remains.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    const bool wrote = doc.Write2File(WString(target));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (geteuid() != 0) {
        EXPECT_FALSE(wrote);
        EXPECT_EQ(fptest::readFile(target), before);
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(doc.Write2File(WString((dir / "no" / "such" / "folder.jdf").string())));
}

// A ticket far larger than the writer's buffer goes to its file as the serialiser gives it:
// the same bytes as the text form, read back whole by xmllint.
TEST(JDFDoc, ALargeTicketIsWrittenAsItsText) {
    fptest::TempDir dir;
    JDFDoc doc(JDFDoc::kJDF);
    KElement root = doc.GetJDFRoot();
    for (int i = 0; i < 5000; ++i) {
        KElement e = root.AppendElement("Comment");
        e.SetAttribute("ID", WString("c") + WString::valueOf(static_cast<long long>(i)));
        e.SetAttribute("Name", "\u00e4 & <\u20ac>");
    }
    const std::string target = (dir / "large.jdf").string();
    ASSERT_TRUE(doc.Write2File(WString(target)));
    const std::string written = fptest::readFile(target);
    EXPECT_GT(written.size(), std::size_t{1} << 17);
    EXPECT_EQ(written, doc.Write2String(true));
    auto r =
        fptest::runProgram({"xmllint", "--nonet", "--xpath",
                            "count(/*[local-name()='JDF']/*[local-name()='Comment'])", target});
    EXPECT_EQ(r.out, "5000\n");
    auto last = fptest::runProgram(
        {"xmllint", "--nonet", "--xpath",
         "string(/*[local-name()='JDF']/*[local-name()='Comment'][5000]/@Name)", target});
    EXPECT_EQ(last.out, "\u00e4 & <\u20ac>\n");
}
