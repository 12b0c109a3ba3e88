// Partitions, partition-aware layout access, run lists and the rRef index.
#include "jdf/jdf_layout.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_run_list.h"

#include "jdf/exception.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <xercesc/dom/DOM.hpp>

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

namespace {

// The elements that refer to id, in document order, as the DOM's own walk of every element
// lists them.
std::vector<xercesc::DOMElement*> referringByWalk(const JDFDoc& doc, const WString& id) {
    std::vector<xercesc::DOMElement*> out;
    xercesc::DOMNodeList* all =
        doc.GetJDFRoot().GetOwnerDocument()->getElementsByTagName(u"*");
    for (XMLSize_t i = 0; i < all->getLength(); ++i) {
        auto* e = static_cast<xercesc::DOMElement*>(all->item(i));
        const xercesc::DOMAttr* a = e->getAttributeNode(u"rRef");
        if (a && WString(a->getValue()) == id)
            out.push_back(e);
    }
    return out;
}

std::vector<xercesc::DOMElement*> referringByLinks(const JDFResource& r) {
    std::vector<xercesc::DOMElement*> out;
    for (const JDFResourceLink& l : r.GetLinks("*"))
        out.push_back(l.GetDOMElement());
    return out;
}

} // namespace

// The index is kept through every edit that moves references instead of being built again: after
// each one the links of every resource are the elements the DOM's walk finds, in its order, for
// references made out of order, moved between resources, copied in before others or from
// another document, replaced, brought in from a detached copy, and removed with their subtree.
TEST(JDFResource, LinksStayInDocumentOrderThroughEveryEdit) {
    JDFDoc doc = parse("<RunList ID=\"R\" Class=\"Parameter\"/><Media ID=\"M\" "
                       "Class=\"Consumable\"/>");
    JDFDoc other = parse("<RunList ID=\"R\" Class=\"Parameter\"/>");
    JDFNode root = doc.GetJDFRoot();
    const JDFResource runList = resource(doc, 0);
    const JDFResource media = resource(doc, 1);
    std::vector<JDFNode> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(root.AddJDFNode("Imposition"));
    const JDFResourceLink foreign = other.GetJDFRoot().LinkResource(resource(other), true);
    ASSERT_TRUE(runList.GetLinks().empty()); // the index is built now, before the edits
    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    KElement detached;
    const Edit edits[] = {
        {"a link in the middle", [&] { nodes[3].LinkResource(runList, true); }},
        {"one before it", [&] { nodes[1].LinkResource(runList, true); }},
        {"one after it", [&] { nodes[5].LinkResource(runList, false); }},
        {"the first one, below the root", [&] { root.LinkResource(runList, true); }},
        {"a reference inside a node",
         [&] { nodes[2].AppendElement("Sub").RefElement(runList); }},
        {"a link moved to the media",
         [&] { nodes[3].GetElement("ResourceLinkPool").GetElement("").SetAttribute("rRef", "M"); }},
        {"a link moved back", [&] {
             nodes[3].GetElement("ResourceLinkPool").GetElement("").SetAttribute("rRef", "R");
         }},
        {"a node copied in before another", [&] { root.CopyElement(nodes[5], nodes[0]); }},
        {"a link copied from another document",
         [&] { nodes[4].GetCreateResourceLinkPool().CopyElement(foreign); }},
        {"a detached copy given a reference, then put in place of a node", [&] {
             detached = nodes[1].CloneDetached();
             detached.AppendElement("Sub").RefElement(media);
             nodes[1].ReplaceWith(detached);
         }},
        {"a reference's attribute removed",
         [&] { nodes[2].GetElement("Sub").GetElement("").RemoveAttribute("rRef"); }},
        {"a node deleted", [&] { nodes[3].DeleteNode(); }},
        {"a pool removed", [&] { nodes[5].RemoveChild(nodes[5].GetElement("ResourceLinkPool")); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.run();
        EXPECT_EQ(referringByLinks(runList), referringByWalk(doc, "R"));
        EXPECT_EQ(referringByLinks(media), referringByWalk(doc, "M"));
    }
    EXPECT_EQ(referringByWalk(doc, "R").size(), 4u);
    EXPECT_EQ(referringByWalk(doc, "M").size(), 1u);
}

namespace {

// The first partition of r whose SheetName is value, as a walk of its children finds it.
xercesc::DOMElement* firstByWalk(const JDFResource& r, const std::u16string& value) {
    for (const KElement& k : r.GetChildElements(r.GetNodeName()))
        if (k.HasAttribute("SheetName") && k.GetAttribute("SheetName").str() == value)
            return k.GetDOMElement();
    return nullptr;
}

} // namespace

// Partitions are found through an index kept by the edits: after each one, the partition asked
// for is the first of its value among the children, for values given to new, bare and existing
// partitions, values that come twice, removed values, partitions deleted or copied in ahead, and
// a child of another name; a value nobody has makes a partition at the end.
TEST(JDFResource, PartitionsAskedForAreTheFirstOfTheirValueThroughEveryEdit) {
    JDFDoc doc = parse("<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SheetName\"/>");
    JDFResource layout = resource(doc);
    std::vector<JDFResource> made;
    for (const char* v : {"A", "B", "C", "D"})
        made.push_back(layout.GetCreatePartition("SheetName", v));
    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    const Edit edits[] = {
        {"asked again", [&] { layout.GetCreatePartition("SheetName", "B"); }},
        {"a value given twice, later", [&] { made[3].SetAttribute("SheetName", "B"); }},
        {"the first of a value moved away", [&] { made[1].SetAttribute("SheetName", "E"); }},
        {"a value removed", [&] { made[2].RemoveAttribute("SheetName"); }},
        {"a bare partition given a taken value",
         [&] { layout.AppendElement("Layout").SetAttribute("SheetName", "A"); }},
        {"a bare partition given a new value",
         [&] { layout.AppendElement("Layout").SetAttribute("SheetName", "F"); }},
        {"a partition copied in ahead of the others",
         [&] { layout.CopyElement(made[3], made[0]); }},
        {"the first partition deleted", [&] { made[0].DeleteNode(); }},
        {"a child of another name with a value",
         [&] { layout.AppendElement("Other").SetAttribute("SheetName", "G"); }},
        {"a partition's child given a value",
         [&] { made[1].AppendElement("Layout").SetAttribute("SheetName", "C"); }},
    };
    const std::u16string values[] = {u"A", u"B", u"C", u"D", u"E", u"F"};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.run();
        for (const std::u16string& v : values) {
            xercesc::DOMElement* first = firstByWalk(layout, v);
            if (first)
                EXPECT_EQ(layout.GetCreatePartition("SheetName", WString(v)).GetDOMElement(), first)
                    << "value " << WString(v);
        }
    }
    const std::size_t before = layout.GetPartitions().size();
    JDFResource g = layout.GetCreatePartition("SheetName", "G");
    EXPECT_EQ(layout.GetPartitions().size(), before + 1);
    EXPECT_EQ(layout.GetPartitions().back(), g);
    EXPECT_EQ(firstByWalk(layout, u"G"), g.GetDOMElement());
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
