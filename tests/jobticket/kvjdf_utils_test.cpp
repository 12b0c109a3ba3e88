// Resource lookups, partition expansion, run-list classification and labels, paths and URLs.
#include "jobticket/kvjdf_utils.h"

#include <gtest/gtest.h>

#include "jdf/jdf_parser.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
using JDF::WString;

namespace {

// Wraps the two fragments in a ticket with one resource pool and one link pool. Either may be
// empty, as in the run-list classification test, which passes no resources.
JDF::JDFDoc parse(const std::string& pool, const std::string& links) {
    return JDF::JDFParser().ParseString(ticket("<ResourcePool>" + pool + "</ResourcePool>" +
                                               "<ResourceLinkPool>" + links +
                                               "</ResourceLinkPool>"));
}

// A media tree with two levels of partitions: signature S1 holds sheets A and B, S2 holds sheet C.
// The %s takes the PartUsage value and is filled in by media().
const char* kMedia =
    "<Media ID=\"M\" Class=\"Consumable\" Status=\"Available\" PartIDKeys=\"SignatureName "
    "SheetName\" PartUsage=\"%s\"><Media SignatureName=\"S1\"><Media SheetName=\"A\"/>"
    "<Media SheetName=\"B\"/></Media><Media SignatureName=\"S2\"><Media SheetName=\"C\"/>"
    "</Media></Media>";

std::string media(const char* usage) {
    // snprintf cuts the text at 511 characters without an error, so a longer template needs a
    // larger buffer or the ticket ends in broken XML.
    char buf[512];
    std::snprintf(buf, sizeof buf, kMedia, usage);
    return buf;
}

// Writes an element as "sheet/signature" from inherited attributes, so that its level in the tree
// shows: sheet A gives "A/S1", the signature node above it "/S1" and the root "/".
std::vector<std::string> sheetNames(const JDF::vElement& v) {
    std::vector<std::string> out;
    for (const JDF::KElement& e : v)
        out.push_back(JDF::JDFResource(e).GetInheritedAttribute("SheetName").getUTF8() + "/" +
                      JDF::JDFResource(e).GetInheritedAttribute("SignatureName").getUTF8());
    return out;
}

} // namespace

// The expected lists hold the matched node followed by its descendants, parents first. Selecting
// S1 gives "/S1", "A/S1", "B/S1", and a Part without keys matches the root and so the whole tree.
// With Implicit usage an unknown sheet Z falls back to the nearest existing node, "/S1". An Output
// link in the ticket does not count when Input is asked for.
TEST(KvJDF_Utils, SelectsThePartitionsALinkNames) {
    struct Case {
        const char* name;
        std::string pool;
        std::string links;
        const char* usage;
        std::vector<std::string> expected;
    } cases[] = {
        {"no input link",
         media("Explicit"),
         "<MediaLink rRef=\"M\" Usage=\"Output\"/>",
         "Input",
         {}},
        {"explicit, one signature",
         media("Explicit"),
         "<MediaLink rRef=\"M\" Usage=\"Input\"><Part SignatureName=\"S1\"/></MediaLink>",
         "Input",
         {"/S1", "A/S1", "B/S1"}},
        {"implicit, unknown sheet",
         media("Implicit"),
         "<MediaLink rRef=\"M\" Usage=\"Input\"><Part SignatureName=\"S1\" SheetName=\"Z\"/>"
         "</MediaLink>",
         "Input",
         {"/S1"}},
        {"part without keys",
         media("Implicit"),
         "<MediaLink rRef=\"M\" Usage=\"Input\"><Part/></MediaLink>",
         "Input",
         {"/", "/S1", "A/S1", "B/S1", "/S2", "C/S2"}},
        {"another output link",
         media("Explicit"),
         "<MediaLink rRef=\"M\" Usage=\"Input\"><Part SignatureName=\"S2\"/></MediaLink>"
         "<MediaLink rRef=\"M\" Usage=\"Output\"/>",
         "Input",
         {"/S2"}},
        {"missing target",
         media("Explicit"),
         "<MediaLink rRef=\"none\" Usage=\"Input\"/>",
         "Input",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JDF::JDFDoc doc = parse(c.pool, c.links);
        JDF::vElement v = KvJDF_GetSelectedPartitions(doc, "Media", "", c.usage);
        EXPECT_EQ(sheetNames(v), c.expected);
        // The single-resource lookup must agree with the list: null when the list is empty,
        // otherwise its last element. For S1 that is sheet B, not the signature node. The root
        // lookup climbs back to the element that carries the ID.
        JDF::JDFResource r = KvJDF_GetResource(doc, "Media", "", c.usage);
        EXPECT_EQ(r.isNull(), c.expected.empty());
        if (!r.isNull()) {
            EXPECT_EQ(r, JDF::JDFResource(v.back()));
            EXPECT_EQ(KvJDF_GetRootResource(doc, "Media", "", c.usage).GetID(), WString("M"));
        }
    }
}

TEST(KvJDF_Utils, StrictExpansionRefusesUnmatchedPartitions) {
    JDF::JDFDoc doc =
        parse(media("Implicit"), "<MediaLink rRef=\"M\" Usage=\"Input\"><Part SignatureName=\"S1\" "
                                 "SheetName=\"Z\"/></MediaLink>");
    JDF::JDFResourceLink link(doc.GetJDFRoot().GetResourceLinkPool().GetElement("MediaLink"));
    // The vector starts with one null element, so finding it empty after the refused call proves
    // that the function clears its output even when it returns false.
    JDF::vElement out{JDF::KElement()};
    EXPECT_FALSE(
        KvJDF_GetPartitionLeaves(&out, link, link.GetLinkRoot(), {.expand = true, .strict = true}));
    EXPECT_TRUE(out.empty());
    // The same link without strict succeeds: sheet Z does not exist, so the expansion settles for
    // the signature node S1.
    EXPECT_TRUE(KvJDF_GetPartitionLeaves(&out, link, link.GetLinkRoot(), {.expand = true}));
    EXPECT_EQ(sheetNames(out), std::vector<std::string>{"/S1"});
    EXPECT_FALSE(KvJDF_GetPartitionLeaves(nullptr, link, link.GetLinkRoot(), {.expand = true}));
}

TEST(KvJDF_Utils, ClassifiesRunListLinks) {
    // ProcessUsage outranks KVX:ElementKind: with both "Document" and "Layout" the link is a
    // document run list, while "Layout" alone makes it a marks list. A link with neither counts as
    // a document. IsPage="false" adds the non-page answer without taking the document one away, so
    // the four answers do not exclude one another.
    struct Case {
        const char* attributes;
        bool pagePool, marks, document, nonPage;
    } cases[] = {
        {"ProcessUsage=\"PagePool\"", true, false, false, false},
        {"ProcessUsage=\"Marks\"", false, true, false, false},
        {"ProcessUsage=\"Document\" KVX:ElementKind=\"Layout\"", false, false, true, false},
        {"KVX:ElementKind=\"Layout\"", false, true, false, false},
        {"IsPage=\"false\"", false, false, true, true},
        {"", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        JDF::JDFDoc doc = parse("", std::string("<RunListLink rRef=\"x\" ") + c.attributes + "/>");
        JDF::KElement link = doc.GetJDFRoot().GetResourceLinkPool().GetElement("RunListLink");
        EXPECT_EQ(KvJDF_IsPagePoolRunList(link), c.pagePool);
        EXPECT_EQ(KvJDF_IsMarksRunList(link), c.marks);
        EXPECT_EQ(KvJDF_IsDocumentRunList(link), c.document);
        EXPECT_EQ(KvJDF_IsNonPageRunList(link), c.nonPage);
    }
}

TEST(KvJDF_Utils, LabelsARunListByFilesAndPages) {
    // Builds one run partition. The URL serves as the Run key as well as the file address, and an
    // empty pages text leaves the Pages attribute out altogether rather than writing an empty one.
    auto run = [](const char* url, const char* pages) {
        return std::string("<RunList Run=\"") + url + "\" Status=\"Available\"" +
               (*pages ? std::string(" Pages=\"") + pages + "\"" : std::string()) +
               "><LayoutElement><FileSpec URL=\"" + url + "\"/></LayoutElement></RunList>";
    };
    // Pages in the ticket count from 0 and in the label from 1, so "0~3" and "6" become "1-4,7".
    // Two runs of one file share a single name with their pages joined, different files are joined
    // by an underscore, and a run without Pages adds no numbers. The name is the decoded file name
    // without folder and extension.
    struct Case {
        std::string runs;
        const char* label;
    } cases[] = {
        {run("file:///jobs/a.pdf", "0~3") + run("file:///jobs/a.pdf", "6"), "a_1-4,7"},
        {run("file:///jobs/a%20b.pdf", ""), "a b"},
        {run("file:///jobs/a.pdf", "") + run("file:///jobs/b.pdf", ""), "a_b"},
        {run("file:///C:/Jobs/x.pdf", "2"), "x_3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JDF::JDFDoc doc = parse("<RunList ID=\"R\" Class=\"Parameter\" Status=\"Available\" "
                                "PartIDKeys=\"Run\">" +
                                    c.runs + "</RunList>",
                                "<RunListLink rRef=\"R\" Usage=\"Input\"/>");
        EXPECT_EQ(KvJDF_GetRunListLabel(doc.GetJDFRoot()), WString(c.label));
    }
    JDF::JDFIntegerRangeList list("0~3 6 9~9");
    // The second argument is added to the numbers: 0~3 becomes 1-4 and 6 becomes 7. The range 9~9
    // has equal ends and is written as the single number 10.
    EXPECT_EQ(KvJDF_FormatRangeList(list, 1, u'-', u','), WString("1-4,7,10"));
    // A zero range separator gives an empty string, not a list without ranges.
    EXPECT_EQ(KvJDF_FormatRangeList(list, 1, 0, u','), WString());
}

TEST(KvJDF_Utils, PathsBecomeUtf8FileUrlsAndComeBack) {
    struct Case {
        const char* path;
        const char* url;
        const char* back; // "" when the path comes back unchanged
    } cases[] = {
        {"C:\\Jobs\\A B.pdf", "file:///C:/Jobs/A%20B.pdf", ""},
        {"\\\\srv\\share\\x#1.pdf", "file://srv/share/x%231.pdf", ""},
        {"/tmp/x", "file:///tmp/x", ""},
        {"sub/x.pdf", "sub/x.pdf", ""},
        {"/jobs/50% off.pdf", "file:///jobs/50%25%20off.pdf", ""},
        {"/jobs/\xc3\xa4rger.pdf", "file:///jobs/%C3%A4rger.pdf", ""},
        {"/jobs/\xe4\xb8\xad\xe6\x96\x87/a.pdf", "file:///jobs/%E4%B8%AD%E6%96%87/a.pdf", ""},
        {"/a/b.pdf", "file:///a/b.pdf", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KvJDF_Path2URLBytes(c.path), c.url);
        EXPECT_EQ(KvJDF_Path2URL(WString(c.path)), WString(c.url));
        // The two KvPDF_Base calls rewrite the string in place, so the second one works on the URL
        // the first one left and the pair forms a round trip.
        WString s(c.path);
        KvPDF_Base::PlatformPath2URL(s);
        EXPECT_EQ(s, WString(c.url));
        KvPDF_Base::URL2PlatformPath(s);
        EXPECT_EQ(s, WString(*c.back ? c.back : c.path));
    }
    struct Back {
        const char* url;
        const char* path;
    } back[] = {
        {"FILE://srv/share/x.pdf", "\\\\srv\\share\\x.pdf"},
        {"file:/C/x.pdf", "/C/x.pdf"},
        {"file://C:\\x%20y.pdf", "C:\\x%20y.pdf"},
        {"file:///jobs/%E4.pdf", "/jobs/\xc3\xa4.pdf"}, // not UTF-8: the byte's character
        {"file:///jobs/100%%.pdf", "/jobs/100%.pdf"},
        {"file:///jobs/%4", "/jobs/%4"},
        {"http://host/x.pdf", "http://host/x.pdf"},
    };
    for (const Back& b : back) {
        SCOPED_TRACE(b.url);
        EXPECT_EQ(KvJDF_URL2Path(WString(b.url)), WString(b.path));
    }
    // The fourth argument picks the form of the escape. With 7 the output stops at the character
    // to be escaped, with 0 the escape text is put in front of it, and with -1 it takes its place.
    EXPECT_EQ(KvJDF_EscapeBytes("a b", " ", "%", 7, 2, 33, 127), "a");
    EXPECT_EQ(KvJDF_EscapeBytes("a b", " ", "#", 0, 2, 33, 127), "a# b");
    EXPECT_EQ(KvJDF_EscapeBytes("a b", " ", "#", -1, 2, 33, 127), "a#b");
    // Base 10 with three digits writes the byte 1 as "001". The list of characters to escape is
    // empty here, so it is the lower bound of 33 that makes the byte count as one to escape.
    EXPECT_EQ(KvJDF_EscapeBytes("a\x01", "", "%", 10, 3, 33, 127), "a%001");
}

// Python's quote works on the UTF-8 bytes of its argument, which makes it an independent reference
// for the escapes. With safe='/:' punctuation such as @ ( + [ ; ? is escaped too, so a change to
// the set of characters left plain shows up here.
TEST(KvJDF_Utils, UrlsEqualPythonsQuoteOfTheUtf8Path) {
    const char* paths[] = {"/jobs/a b.pdf",
                           "/jobs/x#1.pdf",
                           "/jobs/50%.pdf",
                           "/jobs/\xc3\x84rger \xc3\xbc.pdf",
                           "/jobs/\xe4\xb8\xad\xe6\x96\x87.pdf",
                           "/jobs/@home/(1)+[2]=;!$&'*,?.pdf"};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        // The script uses sys.stdout.write because print would add a newline and the exact
        // comparison below would fail.
        fptest::RunResult quoted = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys,urllib.parse;sys.stdout.write('file://'+urllib.parse.quote(sys.argv[1],"
             "safe='/:'))",
             p});
        ASSERT_EQ(quoted.exitCode, 0);
        const std::string url = KvJDF_Path2URLBytes(p);
        EXPECT_EQ(url, quoted.out);
        fptest::RunResult unquoted = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys,urllib.parse;sys.stdout.write(urllib.parse.unquote(sys.argv[1][7:]))",
             url});
        EXPECT_EQ(unquoted.out, p);
        EXPECT_EQ(KvJDF_URL2Path(WString::fromUTF8(url)).getUTF8(), p);
    }
}
