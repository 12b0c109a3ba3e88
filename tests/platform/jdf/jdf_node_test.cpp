#include "jdf/jdf_node.h"

#include "jdf/exception.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_parser.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace JDF;

TEST(JDFNode, AddsResourcesWithLinksAndFindsThem) {
    JDFDoc doc(JDFDoc::kJDF);
    JDFNode root = doc.GetJDFRoot();
    ASSERT_FALSE(root.isNull());
    root.SetType("Product");
    JDFNode imposition = root.AddJDFNode("Imposition");
    JDFResource layout = imposition.AddResource("Layout", "Parameter", "Input");
    JDFResource surface = imposition.AddResource("RunList", "Parameter", "Output");
    EXPECT_NE(layout.GetID(), surface.GetID());
    EXPECT_NE(layout.GetID(), imposition.GetID());
    EXPECT_EQ(layout.GetResourceClass(), WString("Parameter"));
    EXPECT_THROW(imposition.AddResource("X", "Parameter", "Sideways"), IllegalArgumentException);

    ASSERT_EQ(root.GetChildJDFNodes().size(), 1u);
    std::vector<JDFResourceLink> links = imposition.GetResourceLinks("Layout");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].GetUsage(), WString("Input"));
    EXPECT_EQ(links[0].GetLinkedResourceName(), WString("Layout"));
    EXPECT_EQ(links[0].GetTarget(), layout);
    EXPECT_EQ(imposition.GetResourceLinks().size(), 2u);

    // Written and read back, the structure is the same; xmllint reads it.
    fptest::TempDir dir;
    WString path((dir / "job.jdf").string());
    doc.Write2File(path);
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", path.getUTF8()}).exitCode, 0);
    JDFDoc back = JDFParser().ParseFile(path);
    JDFNode node = back.GetJDFRoot().GetChildJDFNodes().at(0);
    EXPECT_EQ(node.GetType(), WString("Imposition"));
    EXPECT_EQ(node.GetResourceLinks("RunList").at(0).GetTarget().GetID(), surface.GetID());
}

TEST(JDFResource, FindsResourcesOfAncestorsAndPartitions) {
    JDFDoc doc = JDFParser().ParseString(
        "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"n1\" Type=\"Product\">"
        "<ResourcePool><Layout ID=\"L1\" Class=\"Parameter\" PartIDKeys=\"SheetName Side\">"
        "<Layout SheetName=\"S1\"><Layout Side=\"Front\"/></Layout><Layout SheetName=\"S2\"/>"
        "</Layout></ResourcePool>"
        "<JDF ID=\"n2\" Type=\"Imposition\"><ResourceLinkPool>"
        "<LayoutLink rRef=\"L1\" Usage=\"Input\"/><MediaLink rRef=\"missing\" Usage=\"Input\"/>"
        "</ResourceLinkPool></JDF></JDF>");
    JDFNode child = doc.GetJDFRoot().GetChildJDFNodes().at(0);
    JDFResource layout = child.GetResourceLinks("Layout").at(0).GetTarget();
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(layout.GetID(), WString("L1"));
    std::vector<WString> keys = layout.GetPartIDKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], WString("Side"));
    EXPECT_EQ(layout.GetPartitions().size(), 2u);
    EXPECT_TRUE(child.GetResourceLinks("Media").at(0).GetTarget().isNull());
    EXPECT_TRUE(child.GetResourcePool().isNull());
    EXPECT_TRUE(JDFDoc(JDFDoc::kJMF).GetJDFRoot().isNull());
}

// A prefix bound for lookups finds its namespace's elements and attributes whatever prefix the
// document binds to it, or the default namespace; names as written read as before, and another
// namespace's name stays another. Tickets from order systems bind the editor's extensions so.
TEST(KElement, ABoundPrefixFindsItsNamespaceUnderAnyPrefix) {
    const char* const ns = "urn:test:ext";
    BindLookupPrefix("X", ns);
    struct Case {
        const char* what;
        const char* xml;
        bool found;
        const char* written; // the attribute's name in the text after SetAttribute
    } cases[] = {
        {"the prefix itself", "<R xmlns:X='urn:test:ext'><X:E X:A='1'/></R>", true, "X:A"},
        {"another prefix", "<R xmlns:k='urn:test:ext'><k:E k:A='1'/></R>", true, "k:A"},
        {"a default namespace", "<R xmlns:k='urn:test:ext'><E xmlns='urn:test:ext' k:A='1'/></R>",
         true, "k:A"},
        {"the prefix bound elsewhere", "<R xmlns:X='urn:other'><X:E X:A='1'/></R>", true, "X:A"},
        {"another namespace", "<R xmlns:k='urn:other'><k:E k:A='1'/></R>", false, "X:A"},
        {"an unprefixed attribute", "<R xmlns:k='urn:test:ext'><k:E A='1'/></R>", false, "X:A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JDFDoc doc = JDFParser().ParseString(c.xml);
        const KElement root = doc.GetRoot();
        ASSERT_FALSE(root.isNull());
        const KElement e = root.GetElement("X:E");
        if (std::string(c.what) == "an unprefixed attribute") {
            ASSERT_FALSE(e.isNull());
            EXPECT_FALSE(e.HasAttribute("X:A"));
            continue;
        }
        EXPECT_EQ(!e.isNull(), c.found);
        EXPECT_EQ(root.GetChildElements("X:E").size(), c.found ? 1u : 0u);
        if (!c.found)
            continue;
        EXPECT_TRUE(e.HasName("X:E"));
        EXPECT_TRUE(e.HasAttribute("X:A"));
        EXPECT_EQ(e.GetAttribute("X:A"), WString("1"));
        EXPECT_EQ(e.GetIntAttribute("X:A"), 1);
        KElement edited = e;
        edited.SetAttribute("X:A", "2");
        EXPECT_EQ(e.GetAttribute("X:A"), WString("2"));
        // Rewritten where it stands: one attribute, under the document's own prefix.
        const std::vector<WString> names = e.GetAttributeNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), WString(c.written)), 1);
        EXPECT_EQ(names.size(), std::string(c.what) == "a default namespace" ? 2u : 1u);
        edited.RemoveAttribute("X:A");
        EXPECT_FALSE(e.HasAttribute("X:A"));
    }
    // Unbound, only the name as written is found.
    BindLookupPrefix("X", WString());
    JDFDoc doc = JDFParser().ParseString("<R xmlns:k='urn:test:ext'><k:E k:A='1'/></R>");
    EXPECT_TRUE(doc.GetRoot().GetElement("X:E").isNull());
    EXPECT_TRUE(doc.GetRoot().GetElement("k:E").HasAttribute("k:A"));
    EXPECT_FALSE(doc.GetRoot().GetElement("k:E").HasAttribute("X:A"));
}
