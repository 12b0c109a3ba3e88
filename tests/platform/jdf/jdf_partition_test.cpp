// Partitions, partition-aware layout access, run lists and the rRef index.
#include "jdf/jdf_layout.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_run_list.h"

#include "jdf/exception.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_parser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JDF;

namespace {

JDFDoc parse(const std::string& body) {
    return JDFParser().ParseString("<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
                                   "ID=\"n1\" Type=\"Product\"><ResourcePool>" +
                                   body + "</ResourcePool></JDF>");
}

JDFResource resource(const JDFDoc& doc, int i = 0) {
    return JDFResource(doc.GetJDFRoot().GetResourcePool().GetChildElements().at(i));
}

} // namespace

TEST(JDFResource, FindsPartitionsLeavesAndInheritedValues) {
    JDFDoc doc =
        parse("<Media ID=\"M\" Class=\"Consumable\" Status=\"Available\" "
              "PartIDKeys=\"SignatureName SheetName\" Dimension=\"10 20\">"
              "<Media SignatureName=\"S1\"><Media SheetName=\"A\" Dimension=\"1 2\"/>"
              "<Media SheetName=\"B\"/></Media>"
              "<Media SignatureName=\"S2\" Brand=\"X\"><Media SheetName=\"A\"/></Media></Media>");
    JDFResource root = resource(doc);
    EXPECT_EQ(root.GetLeaves().size(), 3u);
    EXPECT_EQ(root.GetLeaves(true).size(), 6u);
    struct Case {
        const char* sig;
        const char* sheet;
        JDFResource::EnumPartUsage usage;
        const char* dimension; // "" for null
    } cases[] = {
        {"S1", "A", JDFResource::PartUsage_Explicit, "1 2"},
        {"S1", "B", JDFResource::PartUsage_Explicit, "10 20"},
        {"S2", "A", JDFResource::PartUsage_Explicit, "10 20"},
        {"S2", "B", JDFResource::PartUsage_Explicit, ""},
        {"S2", "B", JDFResource::PartUsage_Implicit, "10 20"},
        {"S3", "A", JDFResource::PartUsage_Explicit, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sig) + "/" + c.sheet);
        JDFAttributeMap map{{"SignatureName", c.sig}, {"SheetName", c.sheet}};
        JDFResource p = root.GetPartition(map, c.usage);
        if (*c.dimension == 0) {
            EXPECT_TRUE(p.isNull());
            continue;
        }
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.GetInheritedAttribute("Dimension"), WString(c.dimension));
    }
    JDFResource s2a = root.GetPartition({{"SignatureName", "S2"}, {"SheetName", "A"}});
    EXPECT_EQ(s2a.GetInheritedAttribute("Brand"), WString("X"));
    EXPECT_FALSE(s2a.HasAttribute("Brand"));
    EXPECT_EQ(s2a.GetPartMap().size(), 2u);
    EXPECT_EQ(s2a.GetResourceRoot(), root);
    EXPECT_EQ(s2a.GetID(), WString("M"));
    EXPECT_EQ(s2a.GetStatus(), WString("Available"));

    // New partitions join the keys; an existing one is found again.
    JDFResource s3 = root.GetCreatePartition("SignatureName", "S3");
    EXPECT_EQ(root.GetCreatePartition("SignatureName", "S3"), s3);
    JDFResource run = s3.AddPartition("Run", "R1");
    EXPECT_EQ(root.GetAttribute("PartIDKeys"), WString("SignatureName SheetName Run"));
    EXPECT_EQ(run.GetInheritedAttribute("SignatureName"), WString("S3"));
}

TEST(JDFResourceLink, SelectsPartitionsByItsParts) {
    JDFDoc doc = parse("<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName\">"
                       "<Layout SignatureName=\"S1\"/><Layout SignatureName=\"S2\"/></Layout>");
    JDFNode root = doc.GetJDFRoot();
    JDFResourceLink link = root.LinkResource(resource(doc), true);
    EXPECT_EQ(link.GetTargetVector().size(), 1u);
    EXPECT_EQ(link.GetTarget(), resource(doc));
    link.AppendElement("Part").SetAttribute("SignatureName", "S2");
    link.AppendElement("Part").SetAttribute("SignatureName", "S2");
    ASSERT_EQ(link.GetTargetVector().size(), 1u);
    EXPECT_EQ(link.GetTarget().GetAttribute("SignatureName"), WString("S2"));
    link.SetCombinedProcessIndex(JDFIntegerList("0 2"));
    EXPECT_EQ(link.GetAttribute("CombinedProcessIndex"), WString("0 2"));
}

TEST(JDFResource, LinksComeFromTheIndexAndFollowEdits) {
    JDFDoc doc = parse("<RunList ID=\"R\" Class=\"Parameter\"/>");
    JDFNode root = doc.GetJDFRoot();
    JDFResource runList = resource(doc);
    EXPECT_TRUE(runList.GetLinks().empty());
    JDFResourceLink a = root.LinkResource(runList, true);
    JDFNode child = root.AddJDFNode("Imposition");
    JDFResourceLink b = child.LinkResource(runList, false);
    ASSERT_EQ(runList.GetLinks().size(), 2u);
    EXPECT_EQ(runList.GetLinks()[1], b);
    KElement ref = child.AppendElement("Sub").RefElement(runList);
    EXPECT_EQ(ref.GetNodeName(), WString("RunListRef"));
    EXPECT_EQ(runList.GetLinks("*").size(), 3u);
    child.DeleteNode();
    ASSERT_EQ(runList.GetLinks().size(), 1u);
    EXPECT_EQ(runList.GetLinks()[0], a);
    a.SetAttribute("rRef", "other");
    EXPECT_TRUE(runList.GetLinks().empty());
}

TEST(JDFLayout, ReadsPartitionedAndNestedForms) {
    struct Case {
        const char* body;
        int signatures;
        int sheetsOfFirst;
        int surfacesOfFirst;
    } cases[] = {
        {"<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName Side\">"
         "<Layout SignatureName=\"S1\"><Layout SheetName=\"A\"><Layout Side=\"Front\"/>"
         "<Layout Side=\"Back\"/></Layout><Layout SheetName=\"B\"/></Layout>"
         "<Layout SignatureName=\"S2\"/></Layout>",
         2, 2, 2},
        {"<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SheetName Side\">"
         "<Layout SheetName=\"A\"><Layout Side=\"Front\"/></Layout></Layout>",
         1, 1, 1},
        {"<Layout ID=\"L\" Class=\"Parameter\"><Signature Name=\"S\"><Sheet Name=\"A\">"
         "<Surface Side=\"Front\"/><Surface Side=\"Back\"/></Sheet><Sheet/></Signature>"
         "</Layout>",
         1, 2, 2},
        {"<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName\">"
         "<Layout SignatureName=\"S\"/></Layout>",
         1, 0, 0},
        {"<Layout ID=\"L\" Class=\"Parameter\"/>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        JDFDoc doc = parse(c.body);
        JDFLayout layout(resource(doc));
        ASSERT_EQ(layout.NumSignatures(), c.signatures);
        if (!c.signatures)
            continue;
        JDFSignature sig = layout.GetSignature(0);
        EXPECT_EQ(sig.NumSheets(), c.sheetsOfFirst);
        if (c.sheetsOfFirst) {
            EXPECT_EQ(sig.GetSheet(0).NumSurfaces(), c.surfacesOfFirst);
        }
        EXPECT_TRUE(layout.GetSignature(c.signatures).isNull());
    }
}

TEST(JDFRunList, AddsPdfRunsWithFileSpecs) {
    JDFDoc doc = parse("<RunList ID=\"R\" Class=\"Parameter\" PartIDKeys=\"TileID\">"
                       "<RunList TileID=\"1\"/></RunList>");
    JDFRunList tile(resource(doc).GetPartitions().at(0));
    JDFRunList r1 = tile.AddPDF("file:///tmp/a.pdf", 0, 0);
    JDFRunList r2 = tile.AddPDF("file:///tmp/b.pdf", 0, 2);
    EXPECT_EQ(r1.GetAttribute("Run"), WString("R1"));
    EXPECT_EQ(r2.GetAttribute("Run"), WString("R2"));
    EXPECT_EQ(r2.GetFileURL(), WString("file:///tmp/b.pdf"));
    EXPECT_EQ(r2.GetNPage(), 3);
    EXPECT_EQ(r2.GetInheritedAttribute("TileID"), WString("1"));
    EXPECT_EQ(resource(doc).GetAttribute("PartIDKeys"), WString("TileID Run"));
    EXPECT_TRUE(tile.GetFileURL().empty());
}

TEST(KElement, TypedAttributesAreStrict) {
    JDFDoc doc(JDFDoc::kJDF);
    KElement e = doc.GetRoot();
    e.SetAttribute("B", "yes");
    e.SetAttribute("N", "1.5pt");
    e.SetAttribute("I", "12");
    EXPECT_THROW(e.GetBoolAttribute("B"), IllegalArgumentException);
    EXPECT_THROW(e.GetRealAttribute("N"), IllegalArgumentException);
    EXPECT_EQ(e.GetIntAttribute("I"), 12);
    EXPECT_TRUE(e.GetBoolAttribute("Absent", WString(), true));
    e.SetBoolAttribute("B", false);
    EXPECT_FALSE(e.GetBoolAttribute("B"));
    EXPECT_THROW(e.SetRealAttribute("N", std::nan("")), IllegalArgumentException);
    EXPECT_EQ(e.GetAttribute("N"), WString("1.5pt"));
    KElement a = e.GetCreateElement("X", WString(), 1);
    KElement b = e.GetCreateElement("X", WString(), 1);
    EXPECT_EQ(e.GetChildElements("X").size(), 2u);
    EXPECT_EQ(e.GetCreateElement("X", WString(), 1), b);
    EXPECT_NE(a, b);
    KElement copy = e.CopyElement(a, a);
    EXPECT_TRUE(copy.IsEqual(a));
    EXPECT_NE(copy, a);
    EXPECT_EQ(e.GetChildElements("X").size(), 3u);
}

TEST(KElement, RewrittenAttributesReadAndWriteTheirLastValue) {
    JDFDoc doc = JDFParser().ParseString(
        "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:K=\"urn:k\" ID=\"n1\" "
        "K:Box=\"0 0 1 1\" Empty=\"\"><Child Ord=\"1\"/></JDF>");
    KElement root = doc.GetRoot();
    // Shorter, longer, equal, empty and back: each read gives the value written last.
    for (const char* v : {"0 0 2 2", "0 0 841.8897637795276 595.2755905511812", "0 0 2 2", "",
                          "1 2 3 4"}) {
        SCOPED_TRACE(v);
        root.SetAttribute("K:Box", v, "urn:k");
        root.SetAttribute("Empty", v);
        EXPECT_EQ(root.GetAttribute("K:Box", "urn:k"), WString(v));
        EXPECT_EQ(root.GetAttribute("Empty"), WString(v));
    }
    // A removed attribute comes back through the full path; a deleted child stays readable
    // through its handle.
    KElement child = root.GetElement("Child");
    child.RemoveAttribute("Ord");
    EXPECT_FALSE(child.HasAttribute("Ord"));
    child.SetAttribute("Ord", "7");
    KElement kept = child;
    child.DeleteNode();
    EXPECT_EQ(kept.GetAttribute("Ord"), WString("7"));
    const std::string text = doc.Write2String();
    EXPECT_NE(text.find("K:Box=\"1 2 3 4\""), std::string::npos) << text;
    EXPECT_NE(text.find("Empty=\"1 2 3 4\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Child"), std::string::npos) << text;
}

TEST(JDFResource, CollapseMovesUpWhatEveryPartitionShares) {
    JDFDoc doc = JDFParser().ParseString(
        "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:KVX=\"urn:x-test:kvx\" ID=\"n1\">"
        "<ResourcePool><ColorantControl ID=\"C\" Class=\"Parameter\" PartIDKeys=\"SignatureName "
        "Side\"><ColorantControl SignatureName=\"S1\" ProcessColorModel=\"DeviceCMYK\" "
        "KVX:Agent=\"a\"><ColorantControl Side=\"Front\" Status=\"Available\"/>"
        "<ColorantControl Side=\"Back\" Status=\"Available\"/></ColorantControl>"
        "<ColorantControl SignatureName=\"S2\" ProcessColorModel=\"DeviceCMYK\" KVX:Agent=\"b\">"
        "<ColorantControl Side=\"Front\" Status=\"Draft\"/></ColorantControl>"
        "</ColorantControl></ResourcePool></JDF>");
    JDFResource root = resource(doc);
    root.Collapse();
    EXPECT_EQ(root.GetAttribute("ProcessColorModel"), "DeviceCMYK");
    EXPECT_FALSE(root.GetPartitions()[0].HasAttribute("ProcessColorModel"));
    // Values that differ stay where they are, at every level; keys never move.
    EXPECT_EQ(root.GetPartitions()[0].GetAttribute("KVX:Agent"), "a");
    EXPECT_EQ(root.GetPartitions()[0].GetAttribute("Status"), "Available");
    EXPECT_FALSE(root.GetPartitions()[0].GetPartitions()[0].HasAttribute("Status"));
    // A lone child partition gives all it has (but its key) to its parent.
    EXPECT_EQ(root.GetPartitions()[1].GetAttribute("Status"), "Draft");
    EXPECT_EQ(root.GetPartitions()[1].GetPartitions()[0].GetAttribute("Side"), "Front");
    EXPECT_FALSE(root.HasAttribute("SignatureName"));
    const std::string text = doc.Write2String();
    EXPECT_EQ(JDFParser().ParseString(text).isNull(), false) << text;
}

TEST(KElement, DeclaresAPrefixWithoutRedefiningXmlns) {
    JDFDoc doc = JDFParser().ParseString("<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"/>");
    JDFNode root = doc.GetJDFRoot();
    root.SetAttribute("xmlns:KVX", "urn:x-test:kvx", "http://www.w3.org/2000/xmlns/");
    root.SetAttribute("KVX:ToolType", "PageProofer", "urn:x-test:kvx");
    const std::string text = doc.Write2String();
    EXPECT_EQ(text.find("xmlns:xmlns"), std::string::npos) << text;
    JDFDoc again = JDFParser().ParseString(text);
    ASSERT_FALSE(again.isNull()) << text;
    EXPECT_EQ(again.GetJDFRoot().GetAttribute("KVX:ToolType"), "PageProofer");
}
